#pragma once
// What the core asks of the main window. The application shell implements
// this interface and installs it at start; until then, and in tests, the calls
// go to a stand-in that does nothing (or to a test's fake).

#include <string>
#include <vector>

class IShellServices {
public:
  virtual ~IShellServices() = default;
  // The help topic of a help context (the main window's context-help button
  // handler); nothing happens for context 0.
  virtual void ShowContextHelp(int helpContext) = 0;
  // The save dialog for the notes log ("Dateiname für Notiz-Protokoll"); true
  // when the user confirmed a name, which is then in fileName.
  virtual bool ExecuteNotesLogDialog(std::string& fileName) = 0;
};

// The installed shell, never null (a stand-in that does nothing when none is installed).
IShellServices& ShellServices();
// Installs the shell (null puts the stand-in back); the caller keeps ownership.
void SetShellServices(IShellServices* shell);

// A fake for tests: records the calls and answers from its fields.
class TFakeShellServices : public IShellServices {
public:
  std::vector<int> HelpRequests;
  int NotesLogDialogs = 0;
  bool NotesLogAnswer = false;
  std::string NotesLogFileName;

  void ShowContextHelp(int helpContext) override { HelpRequests.push_back(helpContext); }
  bool ExecuteNotesLogDialog(std::string& fileName) override
  {
    ++NotesLogDialogs;
    if (NotesLogAnswer) fileName = NotesLogFileName;
    return NotesLogAnswer;
  }
};
