/*
 * Passes blocks of program settings through an INI object, pairing each key with a struct field
 * and a default. The mode of that object decides the direction, so one list of keys serves them
 * all. Each function sets ini.Section before its first key, because the section is state that the
 * calls after it share. Corrections at the end of a function wait for ModeSetsValues, so the
 * caller's values are adjusted just in modes that fill them. The texts menu differs: it acts in
 * read mode alone and fills a menu instead of a struct.
 */
#include "core/settings_output.h"

#include "core/file_services.h"
#include "core/settings_exchange.h"
#include "core/text_services.h"
#include "core/texts.h"
#include "core/texts_menu.h"

void ExchangeTextsMenu(TMyIniFile& ini, const std::string& textFolder, TTextsMenuHost* menu)
{
  ini.Section = "Texte";
  if (ini.Mode != kIniRead || !menu) return;
  // Counts up only when an item is inserted, so skipped lines leave no gaps: the first accepted
  // line goes to position 2, the next to 3.
  int position = 2;
  for (const std::string& line : ini.ReadSectionValues(ini.Section)) {
    // The first "=" divides the line, so "A=B=C" gives the caption "A" and the file text "B=C".
    // Lines without "=" are passed over.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string file = NormalizeText(line.substr(eq + 1), kNormRemoveBlanks | kNormUpper);
    if (file.empty() || FindFileNoCase(textFolder, file).empty()) continue;
    menu->InsertTextItem(position++, line.substr(0, eq), file);
  }
}

namespace {
// A margin or distance of the printed page, in centimetres: more than any paper.
constexpr double kMaxMarginCm = 50;
}  // namespace

void ExchangeMidpointSettings(TMyIniFile& ini, TMidpointSettings& s)
{
  ini.Section = "Halbsummen";
  ini.ExchangeByte("Darstellung", s.View, 1);
  ini.ExchangeByte("PaarDarstellung", s.PairView, 0);
  ini.ExchangeBool("Sortierung", s.Sorted, false);
  ini.ExchangeDouble("Achsen", s.AxisOrb, 4, 0, 360);
  ini.ExchangeDouble("Orbis", s.Orb, 0.5, 0, 30);
  ini.ExchangeText("Formel", s.Formula, "So");
  // Leaves the struct as the caller had it in modes that do not fill it.
  if (!ModeSetsValues(ini)) return;
  // The range passed above admits 0, but an orb up to 0.001 is replaced by the default: 0 becomes
  // 4 here, while 0.002 stays.
  if (s.AxisOrb <= 0.001) s.AxisOrb = 4;
  if (s.Orb <= 0.001) s.Orb = 0.5;
}

void ExchangeOverallListSettings(TMyIniFile& ini, TOverallListSettings& s)
{
  ini.Section = "Gesamtliste";
  ExchangeRange(ini, "Teiler", s.Divisor, 1, 360, 1);
  // The order of these names fixes which Show element and which digit of kDefaults belong to a
  // key: index 0 is "ShowPlaneten" with the default true. Reordering the names would attach stored
  // values to other fields.
  std::vector<std::string> names = SplitHashNames(
      "Planeten#Häuser#Aspektstellen#Halbsummen#Sensitive Punkte#Gruppenschicksalspunkte#"
      "Fixsterne#");
  static const char kDefaults[] = "1110000";
  // Both sizes bound the loop; Show has seven elements, which also keeps the index inside the
  // seven digits of kDefaults.
  for (size_t i = 0; i < s.Show.size() && i < names.size(); ++i)
    ini.ExchangeBool("Show" + names[i], s.Show[i], kDefaults[i] == '1');
  ini.ExchangeBool("Sortierung", s.Sorted, true);
  ini.ExchangeBool("Zweispaltig", s.TwoColumns, true);
}

void ExchangePairWindowSettings(TMyIniFile& ini, TPairWindowSettings& s)
{
  ini.Section = "Paar-Fenster";
  ini.ExchangeBool("Heliozentrisch", s.Heliocentric, false);
}

void ExchangePageSettings(TMyIniFile& ini, TPageSettings& s)
{
  ini.Section = "Seiteneinstellung";
  // The choices count from 1 in the order of the list, so a stored number depends on that order
  // and new words belong at the end.
  s.Orientation = ini.ExchangeChoice("Ausrichtung", s.Orientation, 1, "Hoch,Quer,2Spalten");
  s.MapOrientation = ini.ExchangeChoice("AkgAusrichtung", s.MapOrientation, 2, "Hoch,Quer");
  s.TimeGraphOrientation =
      ini.ExchangeChoice("LgfAusrichtung", s.TimeGraphOrientation, 2, "Hoch,Quer");
  static const char* const kMarginKeys[7] = {"RandOben",    "RandUnten",   "RandLinks",
                                             "RandRechts",  "AbstandKopf", "AbstandFuss",
                                             "SpaltenAbstand"};
  static const double kMargins[7] = {1.5, 2, 2.5, 2.5, 1.25, 1.25, 2};
  // Keys, defaults and s.Margins run in parallel: index 4 ties "AbstandKopf" to 1.25 and
  // Margins[4]. A change of order has to be made in all three.
  for (int i = 0; i < 7; ++i) ini.ExchangeDouble(kMarginKeys[i], s.Margins[i], kMargins[i], 0, kMaxMarginCm);
  ini.ExchangeText("KopfZeile", s.Header, "");
  ini.ExchangeText("FussZeile", s.Footer, "");
  ini.ExchangeText("User", s.User, "");
  ini.ExchangeText("Adresse", s.Address, "");
  ini.ExchangeBool("Farbdruck", s.ColourPrint, true);
  ini.ExchangeBool("Notiz mit Chart", s.NoteWithChart, true);
  ini.ExchangeByte("Umrahmung", s.Frame, 0);
  ini.ExchangeBool("IstOrben", s.WithOrbs, false);
  ini.ExchangeBool("Kopfkasten", s.HeaderBox, true);
  ini.ExchangeBool("Textzeile", s.TextLine, true);
  ini.ExchangeByte("Positionskasten", s.PositionBox, 1);
  ini.ExchangeText("FontName", s.FontName, "Arial");
  ExchangeRange(ini, "FontGröße", s.FontSize, 1, TMyIniFile::kMaxFontSize, 10);
  if (!ModeSetsValues(ini)) return;
  if (s.Orientation == 0 || s.Orientation > 3) s.Orientation = 1;
  // The map and the time graph have no two-column choice, so a 3 that is valid for Orientation
  // falls back to 2 here.
  if (s.MapOrientation != 1 && s.MapOrientation != 2) s.MapOrientation = 2;
  if (s.TimeGraphOrientation != 1 && s.TimeGraphOrientation != 2) s.TimeGraphOrientation = 2;
  if (s.Frame > 2) s.Frame = 0;
  if (s.PositionBox > 2) s.PositionBox = 1;
}

void ExchangeAstronomicalDetailSettings(TMyIniFile& ini, TAstronomicalDetailSettings& s)
{
  // The section name is a text resource, so the place of these keys in the INI file follows the
  // wording of that resource.
  ini.Section = GetStringFromRes(415);
  static const char* const kColumns =
      "Länge,Breite,Dekl,RectAsc,MD-MC,MD-IC,AD-Phi,SDA,SNA,AD_phi,AO-DO,Polhöhe,Horizont,Azimut";
  static const char* const kKeys[3] = {"Grad-genau", "Minuten-genau", "Sekunden-genau"};
  // The three keys share one list of columns, so a bit means the same column at each precision.
  // The default 15 sets the four lowest bits.
  for (int i = 0; i < 3; ++i) ini.ExchangeFlags(kKeys[i], s.Precision[i], kColumns, 15);
  ini.ExchangeFlags("EinzelDaten", s.SingleData,
                    "Zivil,JD,UT,SidTime,SidTime00,RAMC,RAMC00,Delta_T,Ekliptik", 255);
  ini.ExchangeBool("HausSpitzen", s.HouseCusps, true);
  ini.ExchangeHouseSystem("Haussystem", s.HouseSystem, 0);
  // Runs after the exchange, so defaults mode ends with house system 0 whatever the call above
  // left in the field.
  if (ini.Mode == kIniDefaults) s.HouseSystem = 0;
  ini.ExchangeBool("12Spitzen", s.TwelveCusps, false);
}

// The field Extra is not touched here in any mode and keeps the value the caller gave it.
void ExchangeAspectListSettings(TMyIniFile& ini, TAspectListSettings& s)
{
  ini.Section = "Aspekte";
  ini.ExchangeBool("Treppe", s.Staircase, true);
  ini.ExchangeBool("GegenAchse", s.OppositeAxis, false);
  ini.ExchangeBool("IstOrben", s.WithOrbs, true);
  ini.ExchangeBool("Positionen", s.Positions, true);
}

void ExchangeRecentFilesMax(TMyIniFile& ini, int32_t& count)
{
  ini.Section = "Fenster";
  // The recent-files list holds at most 255 entries.
  ExchangeRange(ini, "FileMenuMax", count, 1, 255, 4);
}

void ExchangeAspectOrbSetNames(TMyIniFile& ini, TAspectOrbSetNames& s)
{
  ini.Section = "Aspektorben";
  static const char* const kKeys[7] = {"Radix",   "Horary",   "Rhythmus", "Punkt-Aspekt",
                                       "Partner", "Ereignis", "Deutung"};
  static const char* const kNames[7] = {"KLASSIK",  "UHR",     "RHYTHMUS", "P_ASPEKT",
                                        "PAAR_ASP", "RAD_ERG", "DEUTUNG"};
  for (int i = 0; i < 7; ++i) {
    s.Names[i] = ini.ExchangeTrimmedString(kKeys[i], s.Names[i], kNames[i], 8);
    // An empty name is replaced by the default of its own group: index 3 gets "P_ASPEKT".
    if (ModeSetsValues(ini) && s.Names[i].empty()) s.Names[i] = kNames[i];
  }
}
