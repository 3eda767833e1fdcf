#pragma once
// The compiler of interpretation texts. A text source (OEM code page, lines
// ended by CR LF or by LF alone) mixes text passages with condition formulas
// ("#"), comments ("%"), directives ("@") and star texts ("*"); it is
// compiled into a compiled text file beside it (formula/text_file_records.h)
// and, when it holds event blocks, an event index file. A source is compiled
// again only when its compiled file is missing, out of date, incomplete or
// damaged.
//
// Text records point back into the source by byte offsets. A source whose
// lines end with CR LF gets the offsets the stored format has always had; in
// a source whose lines end with LF alone the offsets are the true ones (the
// line feed directly after the last character), so that the evaluator reads
// exactly the bytes of the passage in either case.
//
// Errors are reported in an error box (dialog service) and fail the
// compilation, leaving no compiled file:
//   1 "Fehler : Fortsetzungszeile fehlt\r\n%s Zeile:%d"
//   2 "Fehler in Datei %s Zeile: %d. Die Formel ist zu lang!"
//   3 "Fehler in Datei %s Zeile: %d Spalte: %d"
//   4 "In Datei %s fehlt das Ende des Ereignisblockes"

#include <cstdint>
#include <string>

#include "formula/text_file_records.h"

class ITextRunHost;

// What one compilation tells its caller.
struct TTextCompileInfo {
  bool MainSource = true;        // input: a main source, not a sub-source of an event block
  bool HasEventBlocks = false;
  std::string IndexName;         // the event index file's name, at most 12 characters
  bool HasEventCalls = false;    // call directives inside event blocks
  bool HasCalls = false;         // call or chain directives
  bool CompiledNow = false;
  uint32_t CompiledDate = 0;     // file date stamp of an up-to-date compiled file
  // The last error (0 none) and where it was; the box has been shown.
  int Error = 0;
  int ErrorLine = 0;
  int ErrorColumn = 0;
  std::string ErrorText;
};

// Compiles the source and every sub-source its event blocks call, when
// needed, and rebuilds the event index file. compiledName receives the
// compiled file's name. baseDirectory and textPath serve only to find
// sub-sources. False when anything failed (a box has said why, except for a
// source that cannot be read).
bool CompileTextFile(const std::string& sourceName, std::string& compiledName, const std::string& baseDirectory,
                     const std::string& textPath, ITextRunHost* host = nullptr, TTextCompileInfo* info = nullptr);

// Compiles one source (main or sub-source) without its sub-sources; info
// says which (MainSource) and receives the result. Up to date: true, nothing
// written.
bool CompileOneTextFile(const std::string& sourceName, std::string& compiledName, TTextCompileInfo& info,
                        ITextRunHost* host = nullptr);

// The first existing file of: base directory + name, base directory + text
// path + name, text path + name, text directory + name, text directory +
// text path + name, the name itself. Empty when none exists or name is empty.
// Directories may come with or without their trailing separator.
std::string FindTextFile(const std::string& name, const std::string& baseDirectory, const std::string& textPath);
// The directory of a file name with its trailing separator ("" for none).
std::string TextFileDirectory(const std::string& fileName);

// The compiled name beside the source (TEST.SRC: TEST.XRC, then TEST.X01 to
// TEST.X97 when a name belongs to another source that still exists) and
// whether it is up to date; header receives the stored header when it is,
// the fields of a new one otherwise. False with an empty name when the
// source cannot be read or no name is free.
bool FindCompiledFile(const std::string& sourceName, std::string& compiledName, TCompiledHeader& header,
                      TTextCompileInfo& info);

// The directory of source + sideName.
std::string EventSideFileName(const std::string& sourceName, const std::string& sideName);
// The file name of name in the directory of otherName.
std::string PlaceInDirectoryOf(const std::string& name, const std::string& otherName);
