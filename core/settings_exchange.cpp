/*
 * Adds a defaults mode to the exchanges of planet selections and line lists, beside a text
 * exchange with a length limit and a splitter for names joined by "#".
 */
#include "core/settings_exchange.h"

#include "core/text_services.h"

void ExchangeTextMax(TMyIniFile& ini, const std::string& key, std::string& text,
                     const std::string& def, int maxLength)
{
  text = ini.ExchangeString(key, text, def, maxLength);
}

// A closing "#" adds no empty name: "a#b#" gives "a" from 0 and "b" from 2, then start is 4, the
// size, and the loop ends. Empty input gives an empty list.
std::vector<std::string> SplitHashNames(const std::string& names)
{
  std::vector<std::string> r;
  size_t start = 0;
  while (start < names.size()) {
    size_t hash = names.find('#', start);
    if (hash == std::string::npos) hash = names.size();
    r.push_back(names.substr(start, hash - start));
    start = hash + 1;
  }
  return r;
}

void ExchangePlanetSelection(TMyIniFile& ini, const std::string& key,
                             std::vector<uint8_t>& selection, const std::string& defaultNames)
{
  if (ini.Mode != kIniDefaults) {
    ini.ExchangePlanetSet(key, selection, defaultNames);
    return;
  }
  // Commas around both the list and the name let only whole names match, so "A" is not found in
  // ",AC,MC,".
  std::string names = "," + NormalizeText(defaultNames, kNormRemoveBlanks | kNormUpper) + ",";
  selection.assign(TMyIniFile::kPlanetTableSize, 0);
  for (int pos = 0; pos < TMyIniFile::kPlanetTableSize; ++pos) {
    std::string name = TMyIniFile::PlanetTableShortName ? TMyIniFile::PlanetTableShortName(pos)
                                                        : std::string();
    name = NormalizeText(name, kNormRemoveBlanks | kNormUpper);
    if (!name.empty() && names.find("," + name + ",") != std::string::npos) selection[pos] = 1;
  }
}

void ExchangeLineList(TMyIniFile& ini, const std::string& prefix, std::vector<std::string>& list,
                      const std::vector<std::string>& defaults)
{
  if (ini.Mode == kIniDefaults) {
    list = defaults;
    return;
  }
  // The call gets a copy, so the caller's defaults stay unchanged.
  std::vector<std::string> scratch = defaults;
  ini.ExchangeNumberedList(prefix, list, scratch);
}
