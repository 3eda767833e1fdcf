/*
 * Holds the one current shell pointer, which starts at a do-nothing object so that ShellServices
 * can always return a reference.
 */
#include "core/shell_services.h"

namespace {

class TNoShell : public IShellServices {
public:
  void ShowContextHelp(int) override {}
  bool ExecuteNotesLogDialog(std::string&) override { return false; }
};

TNoShell gNoShell;
IShellServices* gShell = &gNoShell;

}  // namespace

IShellServices& ShellServices() { return *gShell; }

void SetShellServices(IShellServices* shell) { gShell = shell ? shell : &gNoShell; }
