#include "core/settings_exchange.h"

#include "core/format.h"
#include "core/parse.h"
#include "core/texts.h"
#include "core/text_services.h"

namespace {

void ExchangeCoordinate(TMyIniFile& ini, const std::string& key, double& degrees, double def,
                        bool longitude)
{
  switch (ini.Mode) {
  case kIniRead: {
    std::string text = ini.ReadString(ini.Section, key, "");
    double v = 0;
    int32_t error = 1;
    if (!text.empty()) {
      if (longitude) ParseLongitudeText(text, v, error);
      else ParseLatitudeText(text, v, error);
    }
    degrees = error == 0 ? v : def;
    break;
  }
  case kIniWrite: {
    std::string text = longitude ? FormatLongitude(degrees) : FormatLatitude(degrees);
    ini.ExchangeString(key, text, text, 20);
    break;
  }
  default: break;
  }
}

std::string FoldedSystemName(const std::string& text)
{
  return NormalizeText(FoldAccentsToAscii(text), kNormRemoveBlanks | kNormUpper);
}

}  // namespace

void ExchangeLongitude(TMyIniFile& ini, const std::string& key, double& degrees, double def)
{
  ExchangeCoordinate(ini, key, degrees, def, true);
}

void ExchangeLatitude(TMyIniFile& ini, const std::string& key, double& degrees, double def)
{
  ExchangeCoordinate(ini, key, degrees, def, false);
}

void ExchangeHouseSystem(TMyIniFile& ini, const std::string& key, int32_t& number, int32_t def)
{
  switch (ini.Mode) {
  case kIniRead: {
    std::string folded = FoldedSystemName(ini.ReadString(ini.Section, key, HouseSystemName(def)));
    number = 0;
    if (folded.empty()) break;
    for (int s = 1; s <= 24; ++s)
      if (FoldedSystemName(HouseSystemName(s)) == folded) {
        number = s;
        break;
      }
    break;
  }
  case kIniWrite: ini.ExchangeString(key, HouseSystemName(number), "", 40); break;
  default: break;
  }
}

void ExchangeHouseSystemDefault(TMyIniFile& ini, const std::string& key, int32_t& number,
                                int32_t def)
{
  if (number == 0) number = def;
  ExchangeHouseSystem(ini, key, number, def);
  if (number == 0) number = def != 0 ? def : 1;
}

void ExchangeTextMax(TMyIniFile& ini, const std::string& key, std::string& text,
                     const std::string& def, int maxLength)
{
  text = ini.ExchangeString(key, text, def, maxLength);
}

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
  std::vector<std::string> scratch = defaults;
  ini.ExchangeNumberedList(prefix, list, scratch);
}
