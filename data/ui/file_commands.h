#pragma once
// The main window's file commands that the horoscope-file window and its
// dialogs call: the file dialogs, opening a file from the recent list, the
// chart command and the font command. The main window installs its
// implementation; until then a stand-in cancels every dialog and does nothing.

#include <string>
#include <vector>

class IFileCommands {
public:
  virtual ~IFileCommands() = default;
  // The file dialogs; an empty answer (or false) means cancelled.
  virtual std::string ExecuteCopyToFileDialog() { return {}; }
  virtual std::string ExecuteSearchHitsDialog() { return {}; }
  virtual std::string ExecuteSaveToFileDialog() { return {}; }
  virtual bool ExecuteSearchFilesDialog(std::vector<std::string>& /*names*/) { return false; }
  // Opens a file in the file window as the recent-file list does.
  virtual void OpenRecentFile(const std::string& /*name*/) {}
  // The chart of the current horoscope (double click on an entry).
  virtual void ChartCommand() {}
  // The font command: false when the user cancelled.
  virtual bool FontCommand(std::string& /*family*/, int& /*points*/) { return false; }
};

IFileCommands& FileCommands();
// The caller keeps ownership; nullptr puts the stand-in back.
void SetFileCommands(IFileCommands* commands);
