#pragma once
// The formula language as the file search uses it (data/ui/file_search_formula.h).

// Installs the formula language's implementation for the file search.
void InstallSearchFormula();
