/*
 * Runs the pass over the main INI file and holds its first blocks, from the clock to the
 * data-entry defaults. ExchangeMainSettings sets the mode once and calls the blocks in file order;
 * each sets its section and exchanges its fields. Where the exchange calls alone do not suffice, a
 * block adds steps by mode: repairs after reading or a reset, explicit defaults, or the removal of
 * keys on writing. Most of these steps use the value just exchanged, so they have to stay behind
 * that call. The host supplies folders and optional callbacks through TSettingsServices.
 */
#include "core/settings_main.h"

#include "core/file_services.h"
#include "core/settings_exchange.h"
#include "core/text_services.h"

#include <algorithm>

// Name and coordinates of the place are reached through getters and setters, so they pass through
// local variables that are stored back afterwards; the country code is a plain field and is
// exchanged directly.
void ExchangeClockSettings(TMyIniFile& ini, TClockSettings& s)
{
  ini.Section = "Uhrparameter";
  ExchangeTextMax(ini, "Name", s.Name, "Uhr <Datum:2> <Zeit:1>", 40);
  std::string name = s.Place.GetName();
  ExchangeTextMax(ini, "Ort", name, "München", 20);
  s.Place.SetName(name);
  ExchangeTextMax(ini, "Land", s.Place.CountryCode, "D", 5);
  double longitude = s.Place.GetLongitude(), latitude = s.Place.GetLatitude();
  ini.ExchangeLongitude("Laenge", longitude, 11.65);
  ini.ExchangeLatitude("Breite", latitude, 48.138889);
  // A reset assigns the coordinates itself, with the same numbers as the defaults above. This has
  // to come before the setters, which store whatever the two variables hold.
  if (ini.Mode == kIniDefaults) {
    longitude = 11.65;
    latitude = 48.138889;
  }
  s.Place.SetLongitude(longitude);
  s.Place.SetLatitude(latitude);
  // Either key in the file marks a zone the user chose. The exchange below fills in "MES" and -2
  // when the keys are absent, so afterwards the values alone would not show whether the file had
  // them.
  if (ini.Mode == kIniRead)
    s.ZoneFixed = ini.ValueExists(ini.Section, "ZonenName") || ini.ValueExists(ini.Section, "ZonenZeit");
  else if (ini.Mode == kIniDefaults)
    s.ZoneFixed = false;
  // A zone that is not fixed is removed from the file, so the next reading finds neither key and
  // leaves ZoneFixed false. The default offset -2 follows UT = local time + offset: 14:00 on the
  // clock is 12:00 UT.
  if (ini.Mode != kIniWrite || s.ZoneFixed) {
    ExchangeTextMax(ini, "ZonenName", s.ZoneName, "MES", 5);
    ini.ExchangeDouble("ZonenZeit", s.ZoneOffset, -2, -kMaxZoneHours, kMaxZoneHours);
  } else if (!ini.IsWriteBlocked()) {
    ini.DeleteKey(ini.Section, "ZonenName");
    ini.DeleteKey(ini.Section, "ZonenZeit");
  }
  ini.ExchangeHouseSystemDefault("Haussystem", s.HouseSystem, 1);
  ini.ExchangeBool("StatuszeilenUhr", s.StatusBarClock, true);
  ini.ExchangeBool("TransitMitUhrZone", s.TransitsUseClockZone, false);
  ini.ExchangeWord("Wartezeit", s.WaitSeconds, 10);
}

void ExchangeSearchSettings(TMyIniFile& ini, TSearchSettings& s)
{
  ini.Section = "Recherche";
  ini.ExchangeText("Suchtext", s.Text, "");
  ExchangeRange(ini, "SuchfeldNr", s.FieldNo, 0, 5, 0);
  ExchangeRange(ini, "SuchformelNr", s.FormulaNo, 0, 5, 0);
  ini.ExchangeBool("SuchCaseSensitiv", s.CaseSensitive, false);
  ExchangeRange(ini, "SuchenIn", s.SearchIn, 0, 3, 0);
  ExchangeRange(ini, "Treffer", s.Hits, 0, 2, 0);
  ExchangeRange(ini, "SuchenSeite", s.Page, 0, 3, 0);
  static const std::vector<std::string> kFormulas = {"Herr(H1) in H1", "So in H1", "So in H1",
                                                     "So in WID", "So Kon Mo"};
  if (ini.Mode == kIniDefaults) s.Formulas.Lines = kFormulas;
  ini.ExchangeValueList("Formel", s.Formulas.Lines, kFormulas);
  // A negative limit means no cut, and it is tested before the cast, which would turn -1 into a
  // huge number. With a limit of 3, five formulas become the first three; a shorter list is not
  // padded.
  if (ModeSetsValues(ini) && s.Formulas.Limit >= 0 &&
      s.Formulas.Lines.size() > static_cast<size_t>(s.Formulas.Limit))
    s.Formulas.Lines.resize(static_cast<size_t>(s.Formulas.Limit));
}

void ExchangeWindowSettings(TMyIniFile& ini, TWindowSettings& s, const TSettingsServices& services)
{
  ini.Section = "Fenster";
  ini.ExchangeBool("DetailOffen", s.DetailsWithChart, true);
  ini.ExchangeOrdinal<uint8_t>("EditorDarstelung", s.FileWindowView, 3, 0, 3);
  ini.ExchangeOrdinal<int32_t>("DetailSeite", s.DetailsPage, 11, 0, 1);
  // Must be exchanged before "LetzteDatei", since the option decides whether the remembered name
  // is cleared and which default it gets. With the option off, the name is emptied on writing as
  // well.
  ini.ExchangeBool("AutoDateiÖffnen", s.ReopenLastFile, true);
  ini.ExchangeBool("DiskretSchalter", s.Discreet, false);
  ini.ExchangeBool("Funktionsleiste", s.ToolBar, true);
  // Without the reopen option nothing is remembered of the last file.
  if (!s.ReopenLastFile) s.LastFile.clear();
  ini.ExchangeText("LetzteDatei", s.LastFile,
                   s.ReopenLastFile ? services.HoroscopeFolder + "BEISPIEL.DAT" : std::string());
  // The check below looks only at the last entry of SetAside, so no other exchange may come
  // between it and this call.
  ExchangeRange(ini, "DateiPosition", s.LastFilePosition, 0, 32767, 0);
  // The file window keeps its frame under the same key ("Datei" and
  // "Position"): a rectangle there is the window's place, no damaged number.
  if (!ini.SetAside.empty() && ini.SetAside.back().Key == "DateiPosition" &&
      ini.SetAside.back().Written.find(',') != std::string::npos)
    ini.SetAside.pop_back();
}

namespace {

// An empty line does not count as dashes. Without the first test it would, because the search
// finds nothing there either, and blank header lines would be dropped.
bool OnlyDashes(const std::string& line)
{
  return !line.empty() && line.find_first_not_of('-') == std::string::npos;
}

}  // namespace

void ExchangeNotesSettings(TMyIniFile& ini, TNotesSettings& s, const TSettingsServices& services)
{
  ini.Section = "Notizen";
  ini.ExchangeText("NotizProtokoll", s.JournalFile, services.ProgramFolder);
  // Clearing an unusable path comes before the question below, which is asked only when the path
  // is empty. The user is thus asked both for a missing path and for one that no longer works.
  if (ModeSetsValues(ini) && !FileExistsOrCreatable(s.JournalFile)) s.JournalFile.clear();
  ini.ExchangeBool("HatNotizProtokoll", s.HasJournal, false);
  if (ini.Mode == kIniRead && s.JournalFile.empty() && s.HasJournal && services.AskNotesJournalFile)
    s.JournalFile = services.AskNotesJournalFile();
  // The list begins with an empty line on purpose; OnlyDashes keeps such lines.
  std::vector<std::string> defaults = {"",
                                       "Name :\t<Name>",
                                       "Datum :\t<Datum:0>",
                                       "Zeit :\t<Zeit:1> <Zone>",
                                       "Ort :\t<Ort>",
                                       "Quelle :\t<Quelle>"};
  ExchangeLineList(ini, "Zeile", s.HeaderLines, defaults);
  // Dash lines go first, then the list is cut to 11. Twelve lines with one of dashes therefore
  // keep all eleven others; in the opposite order the last would be lost.
  if (ini.Mode == kIniRead) {
    s.HeaderLines.erase(std::remove_if(s.HeaderLines.begin(), s.HeaderLines.end(), OnlyDashes),
                        s.HeaderLines.end());
    if (s.HeaderLines.size() > 11) s.HeaderLines.resize(11);
  }
  ini.ExchangeBool("Umbruch", s.WordWrap, true);
}

void ExchangeDetailFontSettings(TMyIniFile& ini, TDetailFontSettings& s)
{
  ini.Section = "Fonts";
  static const int32_t kSizes[3] = {12, 10, 8};
  // The index becomes part of the key, so the fonts are stored as "Name0" to "Name2" with sizes
  // 12, 10 and 8 by default.
  for (int i = 0; i < 3; ++i) {
    std::string n = std::to_string(i);
    ExchangeTextMax(ini, "Name" + n, s.Names[i], "Arial", 20);
    ExchangeRange(ini, "Größe" + n, s.Sizes[i], 1, TMyIniFile::kMaxFontSize, kSizes[i]);
    if (ModeSetsValues(ini)) {
      if (s.Names[i].empty()) s.Names[i] = "Arial";
      if (s.Sizes[i] == 0) s.Sizes[i] = kSizes[i];
    }
  }
  ini.ExchangeBool("Heliozentrisch", s.Heliocentric, false);
  ExchangeRange(ini, "spSort", s.SensitivePointSort, 1, 4, 2);
  ExchangeRange(ini, "asSort", s.AspectPositionSort, 1, 3, 1);
  ini.ExchangeDouble("FixMinGroesse", s.FixedStarMinMagnitude, 0, -kMaxMagnitude, kMaxMagnitude);
  ini.ExchangeDouble("FixMaxBreite", s.FixedStarMaxLatitude, 90, 0, 90);
}

void ExchangeLayoutFileSettings(TMyIniFile& ini, TLayoutFileSettings& s)
{
  ini.Section = "Grafikdefinitionen";
  // Keys, file names and s.Files are matched by index, so all three need the same length and
  // order.
  static const char* const kKeys[14] = {"Klassik", "Aspekt",   "Modern",   "Teiler", "Mini",
                                        "Neben",   "Mundan",   "Ayanamsa", "Doppel", "Modern-D",
                                        "Teiler-D", "MiniD",   "XXGrad",   "Fixstern"};
  static const char* const kFiles[14] = {"klassik0", "aspekt",  "modern",   "teiler1", "klassik2",
                                         "neben",    "mundan",  "ayanams0", "doppel",  "modernd",
                                         "teilerd",  "doppel",  "xxgrad",   "fixstern"};
  for (int i = 0; i < 14; ++i) ini.ExchangeTrimmedText(kKeys[i], s.Files[i], kFiles[i]);
}

namespace {

// A direction is +1 or -1; anything else becomes +1.
void FixDirection(int8_t& d)
{
  if (d != 1 && d != -1) d = 1;
}

}  // namespace

// Exchanges the keys with few range limits and then repairs the values in memory, where rules such
// as "1 or 10" can be expressed.
void ExchangeEntryDefaults(TMyIniFile& ini, TEntryDefaults& s, const TSettingsServices& services)
{
  ini.Section = "Eingabe-Maske";
  ExchangeRange(ini, "CombinOrt", s.CombinPlace, 0, 1, 0);
  ini.ExchangeShortInt("Sekundär-Richtung", s.SecondaryDirection, 1);
  ini.ExchangeShortInt("Sobo-Richtung", s.SolarArcDirection, 1);
  ini.ExchangeByte("Sobo-Schlüssel", s.SolarArcKey, 1);
  ini.ExchangeShortInt("Mobo-Richtung", s.LunarArcDirection, 1);
  ini.ExchangeByte("Mobo-Schlüssel", s.LunarArcKey, 1);
  ini.ExchangeShortInt("Primär-Richtung", s.PrimaryDirection, 1);
  ini.ExchangeByte("Primär-Schlüssel", s.PrimaryKey, 1);
  ini.ExchangeByte("Tertiär-Schlüssel", s.TertiaryKey, 1);
  ini.ExchangeByte("Tertiär-Art", s.TertiaryKind, 0);
  ini.ExchangeDouble("GradDir-Schlüssel", s.DegreeDirectionKey, 0, -kMaxDegreeKey, kMaxDegreeKey);
  ini.ExchangeByte("SVH-FixAchse", s.SvhFixedAxis, 1);
  ini.ExchangeText("Equaler-AC", s.EqualAscendant, "AC");
  ini.ExchangeShortInt("Multi-Richtung", s.MultiDirection, 1);
  ini.ExchangeByte("Multi-Schlüssel", s.MultiKey, 1);
  ini.ExchangeText("Multi-3-Start", s.MultiStart, "0Wid");
  // Writing ends here: the repairs are for values that were read or reset.
  if (!ModeSetsValues(ini)) return;
  FixDirection(s.SecondaryDirection);
  FixDirection(s.SolarArcDirection);
  FixDirection(s.LunarArcDirection);
  FixDirection(s.PrimaryDirection);
  FixDirection(s.MultiDirection);
  // One rule for three fields, applied through pointers: 1 and 2 stay, while 0 or 3 becomes 1.
  for (uint8_t* key : {&s.SolarArcKey, &s.LunarArcKey, &s.PrimaryKey})
    if (*key == 0 || *key > 2) *key = 1;
  if (s.TertiaryKey == 0 || s.TertiaryKey > 6) s.TertiaryKey = 1;
  if (s.TertiaryKind > 1) s.TertiaryKind = 0;
  // Zero is the default given above, so a reset ends with 1. The test uses the absolute value, so
  // -0.5 stays and 0.0005 becomes 1.
  if (std::abs(s.DegreeDirectionKey) < 0.001) s.DegreeDirectionKey = 1;
  if (s.SvhFixedAxis != 1 && s.SvhFixedAxis != 10) s.SvhFixedAxis = 1;
  if (s.MultiKey < 1 || s.MultiKey > 5) s.MultiKey = 1;
  // Any result but 0 means the formula is not valid, and the start falls back to its default.
  if (services.CheckFormula && services.CheckFormula(s.MultiStart) != 0) s.MultiStart = "0Wid";
}

// The mode stays set in ini after the pass; nothing here restores the earlier one.
void ExchangeMainSettings(TMyIniFile& ini, uint8_t mode, TMainSettings& s,
                          const TSettingsServices& services)
{
  ini.Mode = mode;
  ExchangeClockSettings(ini, s.Clock);
  ExchangeSearchSettings(ini, s.Search);
  ExchangeWindowSettings(ini, s.Windows, services);
  ExchangeNotesSettings(ini, s.Notes, services);
  ExchangeDetailFontSettings(ini, s.Fonts);
  ExchangeLayoutFileSettings(ini, s.Layouts);
  ExchangeEntryDefaults(ini, s.Entry, services);
  ExchangeCartographySettings(ini, s.Cartography);
  // Must stay ahead of ExchangeEventSettings, which exchanges the same direction field again.
  ExchangeFileListSettings(ini, s.FileList);
  ExchangeTraditionSettings(ini, s.Tradition);
  ExchangeEventSettings(ini, s.Events, s.FileList);
  ExchangeTimeGraphSettings(ini, s.TimeGraph, services.TextFolder, services.TimeGraph);
  ExchangeCalendarListSettings(ini, s.Calendar);
  ExchangeProgressionListSettings(ini, s.Progressions);
  ExchangePrimaryListSettings(ini, s.Primary);
  ExchangeDasaListSettings(ini, s.Dasa);
  ExchangeAxisContactSettings(ini, s.AxisContacts);
  ExchangeTextsMenu(ini, services.TextFolder, services.TextsMenu);
  ExchangeMidpointSettings(ini, s.Midpoints);
  ExchangeOverallListSettings(ini, s.OverallList);
  ExchangePairWindowSettings(ini, s.PairWindow);
  ExchangePageSettings(ini, s.Page);
  ExchangeAstronomicalDetailSettings(ini, s.AstronomicalDetails);
  ExchangeAspectListSettings(ini, s.AspectLists);
  // Fills a field of the window block, so s.Windows is complete only after this call.
  ExchangeRecentFilesMax(ini, s.Windows.RecentFilesMax);
  ExchangeAspectOrbSetNames(ini, s.AspectOrbs);
}
