#pragma once
// The main window's side of the file window's call-backs (data/ui/file_commands.h).

#include <memory>

class IFileCommands;
class TMainForm;

std::unique_ptr<IFileCommands> MakeMainFileCommands(TMainForm& form);
