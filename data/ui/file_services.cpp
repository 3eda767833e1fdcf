#include "data/ui/file_commands.h"
#include "data/ui/file_search_formula.h"

namespace {
IFileCommands* g_commands = nullptr;
ISearchFormula* g_formula = nullptr;
}  // namespace

IFileCommands& FileCommands()
{
  static IFileCommands standIn;
  return g_commands ? *g_commands : standIn;
}

void SetFileCommands(IFileCommands* commands) { g_commands = commands; }

ISearchFormula& SearchFormula()
{
  static ISearchFormula standIn;
  return g_formula ? *g_formula : standIn;
}

void SetSearchFormula(ISearchFormula* formula) { g_formula = formula; }
