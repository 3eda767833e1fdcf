#pragma once
// Starting other programs and opening documents.
//
// A program is always started directly with its argument list; no shell ever
// sees a command line, so the text of an argument cannot turn into a second
// command.

#include <functional>
#include <string>
#include <vector>

// Polled while a started program runs; returning true ends the wait and the program.
using CancelCheck = std::function<bool()>;

// Starts program with its arguments in the current folder and waits for its
// end. Returns its exit code; -1 when it cannot be started, when it crashed,
// and when the wait was cancelled (the program is then killed). The Windows
// show state has no counterpart here and is ignored.
int RunAndWait(const std::string& program, const std::vector<std::string>& args, int show,
               const CancelCheck& cancel = nullptr);

// The same for a command line as the user writes it: split into the program
// and its arguments at blanks, with double quotes grouping (a quote doubled
// inside quotes stands for itself); -1 for an empty command line.
int RunAndWait(const std::string& commandLine, int show, const CancelCheck& cancel = nullptr);

// The same in the given folder, which the program starts in; the program's
// own current folder stays as it is.
int RunAndWaitIn(const std::string& folder, const std::string& commandLine, int show,
                 const CancelCheck& cancel = nullptr);

// Splits a command line as RunAndWait does.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Opens the document in the program the desktop associates with it. False
// when the file does not exist or no program took it.
bool ShellOpen(const std::string& fileName);
// Whether the desktop names a program for the file's type. A desktop hands
// such a file to its opener and reports success even when nothing opens it;
// where the desktop cannot be asked, the answer is true and opening tells.
bool DesktopHasApplication(const std::string& fileName);
// The desktop entry ("libreoffice-writer.desktop") that opens files of the
// MIME type; empty when there is none or the desktop cannot be asked.
std::string DesktopApplicationForType(const std::string& mimeType);
// Opens a document written for the user; where the desktop has no program
// for it or cannot start one, tells the user so and where the document lies.
bool OpenDocumentOrTell(const std::string& fileName);
