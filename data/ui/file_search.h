#pragma once
// The file search of the horoscope-file window: over the open file, over all
// horoscope files below the horoscope folder or over chosen files, by a text
// field of the records or by a formula.

#include <string>
#include <vector>

class CHorDatei;
class TEditForm;

// The horoscope files below a folder: its "*.dat" files, then its "*.aaf"
// files (either in any case), then those of its sub-folders (names that begin
// with "." are left out), breadth first. A folder reached twice (through a
// link) is searched once.
std::vector<std::string> CollectHoroscopeFiles(const std::string& folder);

// What one search looks for.
struct TSearchRequest {
  bool Formula = false;      // a formula page: the compiled search formula decides
  int Field = 0;             // the text page's field (TdlgRecherche::sf...)
  bool CaseSensitive = false;
  std::string Text;          // as prepared for the comparison (folded unless case-sensitive)
};

// Folds accents and upper-cases, as the search compares.
std::string FoldSearchText(const std::string& text);
// Whether record n of the file matches.
bool MatchRecord(CHorDatei& file, int n, const TSearchRequest& request);

// The search dialog on its page, then the search.
void RunFileSearch(TEditForm& window, int page);
