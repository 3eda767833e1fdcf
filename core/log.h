#pragma once
// The log interface. Calls and their texts stand throughout the program, but
// the sink discards everything: the program writes no log. Level 1 is the
// quiet level; a call with level 1 returns at once.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

void LogMsg(uint8_t level, std::string_view text);
void LogMsgIf(uint8_t level, bool suppress, std::string_view text);

// The part of a file variable that a file-operation trace shows.
struct TLogFileRef
{
  intptr_t handle = 0;
  std::string_view name;
};

// Trace of a file operation: 1 reset, 2 rewrite, 3 close; 0 does nothing.
// Only while file-operation tracing is on and the level is not 1.
void LogFileOp(uint8_t level, const TLogFileRef& file, int operation, int number);

// File-operation tracing is on while the settings object lives.
void SetLogFileOpTracing(bool on);
bool LogFileOpTracing();

// Returns the level; writes nothing. kind is 1 on entry, -1 on exit.
uint8_t TraceEnter(uint8_t level, int kind, std::string_view routine);
// Events 1 and 2: resize, 3: activation of the horoscope-file window.
void TraceFormEvent(uint8_t level, const void* form, int event, const void* sender);
void LogNote(uint8_t level, int kind, std::string_view text);
void ConstsShutdownHook();

// The sink receives every text that passes the level test. By default it
// discards; tests install their own to see what would have been written.
using TLogSink = std::function<void(std::string_view)>;
TLogSink SetLogSink(TLogSink sink);
