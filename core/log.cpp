#include "core/log.h"

#include <utility>

namespace {

bool g_fileOpTracing = false;

TLogSink& Sink()
{
  static TLogSink sink = [](std::string_view) {};
  return sink;
}

void Write(std::string_view text)
{
  if (Sink())
    Sink()(text);
}

} // namespace

void LogMsg(uint8_t level, std::string_view text)
{
  if (level == 1)
    return;
  Write(text);
}

void LogMsgIf(uint8_t level, bool suppress, std::string_view text)
{
  if (level == 1 || suppress)
    return;
  Write(text);
}

void LogFileOp(uint8_t level, const TLogFileRef& file, int operation, int number)
{
  if (!g_fileOpTracing || level == 1)
    return;
  const char* op = nullptr;
  switch (operation) {
  case 1: op = "reset   "; break;
  case 2: op = "rewrite "; break;
  case 3: op = "close   "; break;
  default: return;
  }
  std::string text = op;
  text += std::to_string(number);
  text += ' ';
  text += std::to_string(file.handle);
  text += ' ';
  text += file.name;
  Write(text);
}

void SetLogFileOpTracing(bool on)
{
  g_fileOpTracing = on;
}

bool LogFileOpTracing()
{
  return g_fileOpTracing;
}

uint8_t TraceEnter(uint8_t level, int, std::string_view)
{
  return level;
}

void TraceFormEvent(uint8_t, const void*, int, const void*) {}

void LogNote(uint8_t, int, std::string_view) {}

void ConstsShutdownHook() {}

TLogSink SetLogSink(TLogSink sink)
{
  return std::exchange(Sink(), std::move(sink));
}
