/*
 * Carries the settings of the map, the lists and the time graph between their structs and the INI
 * file, one section for each routine. A routine first sets ini.Section, which the keys after it
 * depend on, and then hands over its fields with key, default and often a range. The caller has
 * set ini.Mode beforehand; the same calls then read, write or reset, so a key and its default
 * stand in one place for all three. Only the time graph branches on the mode itself, because its
 * line lists are tidied after reading and thinned out before writing.
 */
#include "core/settings_lists.h"

#include "core/file_services.h"
#include "core/settings_exchange.h"

namespace {

// Radius and distance of the map's place filter, as its dialog takes them.
constexpr double kMaxPlaceKm = 10000;

const char* const kAllPoints = "So,Mo,Me,Ve,Ma,Ju,Sa,Ur,Ne,Pl,Ra,AC,MC";
const char* const kRunning = "So,Me,Ve,Ma,Ju,Sa,Ur,Ne,Pl,Ra";
const char* const kAspects = "Konj,Opp,Quad,Trig,Sext";

// The prefix goes in front of both keys, so "Transit-" gives "Transit-Tage-Vorher" and
// "Transit-Tage-Nachher", while the empty default gives the plain keys. Both counts may be
// negative, down to -kMaxPeriodDays.
void ExchangeDays(TMyIniFile& ini, int32_t& before, int32_t& after, int32_t defBefore,
                  int32_t defAfter, const std::string& prefix = "")
{
  ExchangeRange(ini, prefix + "Tage-Vorher", before, -kMaxPeriodDays, kMaxPeriodDays, defBefore);
  ExchangeRange(ini, prefix + "Tage-Nachher", after, -kMaxPeriodDays, kMaxPeriodDays, defAfter);
}

// A group of flags whose keys are a prefix joined to each "#"-separated name;
// the defaults are the "1" and "0" characters at the same position.
template <size_t N>
void ExchangeFlagGroup(TMyIniFile& ini, const std::string& prefix, const std::string& names,
                       const char* defaults, std::array<bool, N>& flags)
{
  // The loop stops at the shorter of the array and the name list. The defaults are indexed without
  // a check of their length, so the string needs a character for each flag reached. With prefix
  // "Breite" and "001", only "BreiteS-nein-P-nein" is on by default.
  std::vector<std::string> list = SplitHashNames(names);
  for (size_t i = 0; i < N && i < list.size(); ++i)
    ini.ExchangeBool(prefix + list[i], flags[i], defaults[i] == '1');
}

}  // namespace

// Keys are part of the file format: renaming one here makes existing files lose that setting,
// while the names of the struct fields can change freely.
void ExchangeCartographySettings(TMyIniFile& ini, TCartographySettings& s)
{
  ini.Section = "Kartografie";
  ExchangePlanetSelection(ini, "Linien", s.Lines, kAllPoints);
  // The field counts the names from 1, so their order in this text fixes the meaning of Kind: 1 is
  // Schwickert, 6 is LocalSpace. A new kind belongs at the end.
  s.Kind = static_cast<uint16_t>(ini.ExchangeChoice(
      "Typ", s.Kind, 1, "Schwickert,Lewis,Relokation,Geogram,Geogram-b0,LocalSpace"));
  ExchangeRange(ini, "Projektion", s.Projection, 0, 1, 1);
  // The defaults span the whole earth, from -180 to 180 degrees of longitude and -90 to 90 of
  // latitude. Each edge is held to its range on its own, without regard to the opposite edge.
  ini.ExchangeDouble("LMin", s.LongitudeMin, -180, -180, 180);
  ini.ExchangeDouble("LMax", s.LongitudeMax, 180, -180, 180);
  ini.ExchangeDouble("BMin", s.LatitudeMin, -90, -90, 90);
  ini.ExchangeDouble("BMax", s.LatitudeMax, 90, -90, 90);
  ini.ExchangeSmallInt("Ausschnitt", s.Detail, -1);
  ini.ExchangeShortInt("Zusatzfenster", s.SideWindow, -1);
  ini.ExchangeByte("Infozeile", s.InfoLine, 0);
  ini.ExchangeBool("Koordinatengitter", s.Grid, true);
  ini.ExchangeBool("MC-Linien", s.McLines, true);
  ini.ExchangeBool("Hauptstädte", s.Capitals, true);
  ini.ExchangeRect("WndInfo", s.InfoWindow);
  ini.ExchangeRect("WndRelokation", s.RelocationWindow);
  ini.ExchangeRect("WndParan", s.ParanWindow);
  // These five lines stand in for the list when it is reset; each is one complete text that keeps
  // its own commas.
  ExchangeLineList(ini, "Linie", s.ExtraLines,
                   {"0,<pl{so}> <asp(4)>,so+120", "0,<pl{so}> <asp(4)>,so-120", "0,15°<Tkz(1)>,15",
                    "0,15°<Tkz(7)>,15Waa", "0,test,AC+So-Mo"});
  ini.ExchangeDouble("OrtsRadius", s.PlaceRadius, 20, 0, kMaxPlaceKm);
  ini.ExchangeDouble("OrtsAbstand", s.PlaceDistance, 20, 0, kMaxPlaceKm);
  // The least number of inhabitants of a place shown; no place has a billion.
  ExchangeRange(ini, "OrtsGroesse", s.PlaceSize, 0, 1000000000, 1000000);
  ini.ExchangeByte("OrtsFlags", s.PlaceFlags, 1);
}

void ExchangeFileListSettings(TMyIniFile& ini, TFileListSettings& s)
{
  ini.Section = "Horoskop-Liste";
  // ExchangeRange passes the one-byte field through an int32_t and casts the result back; the
  // range 0 to 2 keeps that cast from cutting anything off.
  ExchangeRange(ini, "DirektionsRichtung", s.DirectionSense, 0, 2, 0);
  ini.ExchangeBool("direktSensPktLaufend", s.DirectSensitiveRunning, false);
  ini.ExchangeBool("direktSensPktRadix", s.DirectSensitiveRadix, false);
  ExchangeRange(ini, "Dateityp", s.FileType, 1, 2, 1);
  ini.ExchangeSmallInt("SortKey", s.SortKey, 0);
  ini.ExchangeDouble("SortTeiler", s.SortDivisor, 1, -360, 360);
  ini.ExchangeBool("SortCaseSensitiv", s.SortCaseSensitive, false);
  ini.ExchangeBool("SortReverse", s.SortReverse, false);
  ini.ExchangeSmallInt("AAF-LPOS", s.AafPlacePosition, 1);
  // A chunk of an exchange record holds at most the 39 points of the table.
  ExchangeRange(ini, "AAF-LPOS-Länge", s.AafPlaceLength, 1, 40, 20);
}

void ExchangeTraditionSettings(TMyIniFile& ini, TTraditionSettings& s)
{
  ini.Section = "Traditional";
  ExchangePlanetSelection(ini, "Planeten", s.Planets, "So,Mo,Me,Ve,Ma,Ju,Sa,Ra,AC,MC");
  ini.ExchangeBool("Position", s.Position, true);
  ini.ExchangeBool("Qualitäten", s.Qualities, true);
  ini.ExchangeBool("Punktewertung", s.Scores, true);
  ini.ExchangeBool("Antiscien", s.Antiscia, true);
  ini.ExchangeBool("neue Herrscher", s.NewRulers, false);
  ini.ExchangeBool("Almutene", s.Almutens, true);
  ExchangeRange(ini, "Triplicität", s.Triplicity, 0, 2, 0);
  ExchangeRange(ini, "Terms", s.Terms, 0, 1, 0);
}

// Takes the file-list block as well, because the direction sense has a single field for two
// sections. It therefore has to run after ExchangeFileListSettings, or that routine would
// overwrite the value read here.
void ExchangeEventSettings(TMyIniFile& ini, TEventSettings& s, TFileListSettings& fileList)
{
  ini.Section = "Auslösungen";
  // Transits, directions and rhythm share one section, so each passes its own prefix to keep the
  // day keys apart. All three default to 5 days before and 180 after.
  ExchangeDays(ini, s.TransitDaysBefore, s.TransitDaysAfter, 5, 180, "Transit-");
  ini.ExchangeDouble("Transitorbis", s.TransitOrb, 1, 0, 180);
  ini.ExchangeBool("Transit-Positionen", s.TransitPositions, false);
  ExchangePlanetSelection(ini, "Transit-GrundHorskop", s.TransitRadix, kAllPoints);
  ExchangePlanetSelection(ini, "Transit-LaufendePunkte", s.TransitRunning, kRunning);
  ExchangeDays(ini, s.DirectionDaysBefore, s.DirectionDaysAfter, 5, 180, "Direktion-");
  ini.ExchangeSmallInt("Direktion", s.Direction, 0);
  ExchangeRange(ini, "DirektionsRichtung", fileList.DirectionSense, 0, 2, 0);
  ExchangePlanetSelection(ini, "Direktion-GrundHorskop", s.DirectionRadix, kAllPoints);
  ExchangePlanetSelection(ini, "Direktion-LaufendePunkte", s.DirectionRunning, kRunning);
  ExchangeDays(ini, s.RhythmDaysBefore, s.RhythmDaysAfter, 5, 180, "Rhythmus-");
  ini.ExchangeBool("Planeten-Auslösungen", s.PlanetEvents, true);
  ini.ExchangeBool("Gruppenschicksalspunkte", s.GroupDestinyPoints, true);
  ini.ExchangeBool("Aspekt-Auslösungen", s.AspectEvents, false);
  ini.ExchangeBool("Alle-Phasen", s.AllPhases, false);
}

// Works through the plot files, formula lines and planet lines in turn, giving each list to its
// hook once the exchange has filled it. An empty hook is skipped, and the list then stays as
// exchanged.
void ExchangeTimeGraphSettings(TMyIniFile& ini, TTimeGraphSettings& s,
                               const std::string& textFolder, const TTimeGraphListHooks& hooks)
{
  ini.Section = "Lineargrafik";
  ExchangeDays(ini, s.DaysBefore, s.DaysAfter, 5, 180);
  ini.ExchangeSmallInt("Berechnung", s.Calculation, 10);
  ExchangeRange(ini, "Richtung", s.Direction, 0, 1, 0);
  ini.ExchangeShortInt("ShowZusatzfenster", s.ShowSideWindow, -1);
  ini.ExchangeRect("Zusatzfenster", s.SideWindow);
  // A negative divisor turns the value axis over.
  ExchangeRange(ini, "Teiler", s.Divisor, -360, 360, 1);
  ini.ExchangeDouble("Wiederholung", s.Repetition, 0, 0, 360);
  ExchangeLineList(ini, "Dateien", s.PlotFiles, {});
  // Pruning follows the exchange and is left out on writing, so saving the settings does not drop
  // entries from the list in memory.
  if (ModeSetsValues(ini) && hooks.DeleteMissingFiles) hooks.DeleteMissingFiles(s.PlotFiles);
  ExchangeLineList(ini, "Linie", s.FormulaLines, {});
  if (ModeSetsValues(ini) && hooks.DeleteEmptyLines) hooks.DeleteEmptyLines(s.FormulaLines);
  // Four lines for the running points and five for the radix, which also has the moon. They are
  // built once, on the first call, and shared by the later ones.
  static const std::vector<std::string> kRunningLines = {
      "1,<Pl{So}>,Sonne,2,0,255", "1,<Pl{Me}>,Merkur,,,", "1,<Pl{Ve}>,Venus,,,",
      "1,<Pl{Ma}>,Mars,,,"};
  static const std::vector<std::string> kRadixLines = {
      "1,<Pl{So}>,Sonne,2,0,255", "1,<Pl{Mo}>,Mond,2,0,16711680", "1,<Pl{Me}>,Merkur,,,",
      "1,<Pl{Ve}>,Venus,,,", "1,<Pl{Ma}>,Mars,,,"};
  // The hooks change the list they are given, so writing hands them copies. Called on
  // s.RunningLines directly, DeleteDefaultLines would take lines away from the graph in use each
  // time the settings are saved.
  if (ini.Mode == kIniWrite) {
    // Only lines with settings of their own are stored; the lists in memory
    // stay whole, the rest is rebuilt from the planet table on reading.
    std::vector<std::string> running = s.RunningLines, radix = s.RadixLines;
    if (hooks.DeleteDefaultLines) {
      hooks.DeleteDefaultLines(running);
      hooks.DeleteDefaultLines(radix);
    }
    ExchangeLineList(ini, "Laufende", running, kRunningLines);
    ExchangeLineList(ini, "Radix", radix, kRadixLines);
  } else {
    ExchangeLineList(ini, "Laufende", s.RunningLines, kRunningLines);
    ExchangeLineList(ini, "Radix", s.RadixLines, kRadixLines);
    // Reading gets back the shortened lists that writing stored, so the hook has to complete them
    // from the point table. A reset skips this and keeps exactly the default lines copied above.
    if (ini.Mode == kIniRead && hooks.BuildFromPointTable) {
      hooks.BuildFromPointTable(s.RunningLines);
      hooks.BuildFromPointTable(s.RadixLines);
    }
  }
  ini.ExchangeText("PlotVerzeichnis", s.PlotFolder, textFolder);
  // A folder that no longer exists is replaced by the text folder after reading or a reset.
  // Writing stores the path as it stands, even if the folder is out of reach at that moment.
  if (ModeSetsValues(ini) && !DirExists(s.PlotFolder)) s.PlotFolder = textFolder;
  ini.ExchangeBool("Show-X-Grid", s.ShowXGrid, true);
  ini.ExchangeBool("Show-Y-Grid", s.ShowYGrid, true);
  // Set in all modes, so the graph sees the flag after a save too.
  s.Fresh = true;
}

void ExchangeCalendarListSettings(TMyIniFile& ini, TCalendarListSettings& s)
{
  ini.Section = "Kalenderliste";
  ExchangeDays(ini, s.DaysBefore, s.DaysAfter, 5, 180);
  ini.ExchangeBool("Ingresse", s.Ingresses, true);
  ini.ExchangeBool("Rückläufigkeit", s.Stations, true);
  ini.ExchangeBool("Heliozentrisch", s.Heliocentric, false);
  ini.ExchangeBool("Finsternisse", s.Eclipses, false);
  ExchangePlanetSelection(ini, "LaufendePunkte", s.RunningPoints, kRunning);
  ExchangePlanetSelection(ini, "Aspektplaneten", s.AspectPlanets, kRunning);
  ini.ExchangeText("Aspekte", s.Aspects, kAspects);
}

void ExchangeProgressionListSettings(TMyIniFile& ini, TProgressionListSettings& s)
{
  ini.Section = "Progressionsliste";
  ExchangeDays(ini, s.DaysBefore, s.DaysAfter, 5, 180);
  ini.ExchangeBool("Ingresse", s.Ingresses, true);
  ini.ExchangeBool("Rückläufigkeit", s.Stations, true);
  ini.ExchangeBool("Häuser", s.Houses, false);
  ini.ExchangeBool("Finsternisse", s.Eclipses, false);
  ExchangePlanetSelection(ini, "LaufendePunkte", s.RunningPoints, kRunning);
  ini.ExchangeText("Aspekte", s.Aspects, kAspects);
}

void ExchangePrimaryListSettings(TMyIniFile& ini, TPrimaryListSettings& s)
{
  ini.Section = "Primärliste";
  // Unlike the other lists, this one starts at the reference date and looks 3650 days ahead, about
  // ten years.
  ExchangeDays(ini, s.DaysBefore, s.DaysAfter, 0, 3650);
  ExchangePlanetSelection(ini, "Signifikatoren", s.Significators, "So,Mo,Me,Ve,Ma,Ju,Sa,AC,MC");
  ExchangePlanetSelection(ini, "Promissoren", s.Promissors, "So,Mo,Me,Ve,Ma,Ju,Sa,AC,MC");
  ini.ExchangeText("Aspekte", s.Aspects, kAspects);
  // The names, the digits and the array go together by position: nine names, nine digits, nine
  // flags. The first digit turns on "CalcPlacidus" and leaves the other eight off. A name added
  // here needs a digit and a larger array in the struct.
  ExchangeFlagGroup(ini, "Calc",
                    "Placidus#Kühr#Topozentrisch#Regiomontanus#Goldmayer#Porphyrius#Alcabitius#"
                    "GOH#Azimut#",
                    "100000000", s.Methods);
  ExchangeFlagGroup(ini, "Key", "Ptolemäus#Naibod#DieiMotu#Kündig#WahreZeit#Sonnenlänge#Cardano#Wöllner#",
                    "10000000", s.Keys);
  ExchangeFlagGroup(ini, "Breite", "S-ja-P1-ja#S-ja-P-nein#S-nein-P-nein#", "001", s.Latitudes);
  // With "11" both "RichtungDirekt" and "RichtungConvers" are on by default.
  ExchangeFlagGroup(ini, "Richtung", "Direkt#Convers#", "11", s.Directions);
  ExchangeRange(ini, "AspektBreite", s.AspectLatitude, 0, 2, 0);
  ini.ExchangeBool("MondEigenbewegung", s.MoonOwnMotion, false);
}

void ExchangeDasaListSettings(TMyIniFile& ini, TDasaListSettings& s)
{
  ini.Section = "Dasa-Liste";
  ExchangeDays(ini, s.DaysBefore, s.DaysAfter, 5, 180);
}

void ExchangeAxisContactSettings(TMyIniFile& ini, TAxisContactSettings& s)
{
  ini.Section = "Achsen-Kontakte";
  // Days from today.
  ExchangeRange(ini, "Datum", s.Date, -kMaxPeriodDays, kMaxPeriodDays, 0);
  // The defaults 0 and 24 cover the whole day.
  ini.ExchangeDouble("Start-Zeit", s.StartHour, 0, 0, 24);
  ini.ExchangeDouble("Stop-Zeit", s.StopHour, 24, 0, 24);
  ini.ExchangeBool("ACMC", s.AcMc, true);
  ini.ExchangeBool("DCIC", s.DcIc, false);
  ini.ExchangeBool("Häuser", s.Houses, false);
  ini.ExchangeBool("Zeichenwechsel", s.SignChanges, false);
  ExchangePlanetSelection(ini, "Aspektplaneten", s.AspectPlanets, kRunning);
  ini.ExchangeText("Aspekte", s.Aspects, "Konj,Opp,Quad");
}
