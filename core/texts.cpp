/*
 * Supplies the program's fixed German texts by number, plus sign abbreviations and messages about
 * ephemeris files. At compile time kTexts is spread into kIndex, an array with one slot per
 * number, which GetStringFromRes reads directly. The name functions check their argument, add the
 * base number of their block and go through GetStringFromRes, so the numbering of kTexts must stay
 * in step with these offsets. The two abbreviation functions cut their results out of strings of
 * their own. Functions that find nothing return an empty string.
 */
#include "core/texts.h"

#include <array>
#include <string_view>

#include "core/log.h"

namespace {

// Pairs a text with the number it is asked for by; text points to a string literal, so nothing has
// to be freed.
struct NumberedText
{
  uint16_t number;
  const char* text;
};

// The numbers are what counts, not the order of the rows, since BuildIndex files each text under
// its number. Blocks reached through an offset must keep consecutive numbers, or a name function
// would return its neighbour's text. Some rows are lists with empty fields between commas;
// removing a comma would shift the fields after it.
constexpr NumberedText kTexts[] = {
  // Zodiac signs 1..12
  {15, "Widder"},
  {16, "Stier"},
  {17, "Zwilling"},
  {18, "Krebs"},
  {19, "Löwe"},
  {20, "Jungfrau"},
  {21, "Waage"},
  {22, "Skorpion"},
  {23, "Schütze"},
  {24, "Steinbock"},
  {25, "Wassermann"},
  {26, "Fische"},
  // Zone names
  {28, "GMT"},
  {29, "LMT"},
  // Long point names, 30 + point code
  {30, "0°Widder"},
  {31, "Sonne"},
  {32, "Mond"},
  {33, "Merkur"},
  {34, "Venus"},
  {35, "Mars"},
  {36, "Jupiter"},
  {37, "Saturn"},
  {38, "Uranus"},
  {39, "Neptun"},
  {40, "Pluto"},
  {41, "Rahu"},
  {42, "AC"},
  {43, "MC"},
  {44, "Ketu"},
  {45, "RahuT"},
  {46, "KetuT"},
  {47, "Futu"},
  {48, "Fort"},
  {49, "Chiron"},
  {50, "Ceres"},
  {51, "Pallas"},
  {52, "Juno"},
  {53, "Vesta"},
  {54, "Lilith"},
  {55, "Isis"},
  {56, "Vulcan"},
  {57, "Vertex"},
  {58, "Codescendent"},
  {59, "Cupido"},
  {60, "Hades"},
  {61, "Zeus"},
  {62, "Kronos"},
  {63, "Apollon"},
  {64, "Admetos"},
  {65, "Vulkanus"},
  {66, "Poseidon"},
  {67, "Links-Punkt"},
  {68, "Rechts-Punkt"},
  {69, "Ausl.-Punkt"},
  {70, "DC"},
  {71, "IC"},
  {72, "RaMe"},
  {73, "RaVe"},
  {74, "RaMa"},
  {75, "RaJu"},
  {76, "RaSa"},
  {77, "RaUr"},
  {78, "RaNe"},
  {79, "RaPl"},
  {80, "KeMe"},
  {81, "KeVe"},
  {82, "KeMa"},
  {83, "KeJu"},
  {84, "KeSa"},
  {85, "KeUr"},
  {86, "KeNe"},
  {87, "KePl"},
  {88, "H1"},
  {89, "H2"},
  {90, "H3"},
  {91, "H4"},
  {92, "H5"},
  {93, "H6"},
  {94, "H7"},
  {95, "H8"},
  {96, "H9"},
  {97, "H10"},
  {98, "H11"},
  {99, "H12"},
  {100, "Erde"},
  {101, "Formel0"},
  {102, "Formel1"},
  {103, "Formel2"},
  {104, "Formel3"},
  {105, "Formel4"},
  {106, "Formel5"},
  {107, "Formel6"},
  {108, "Formel7"},
  {109, "Formel8"},
  {110, "Formel9"},
  {111, "Formel10"},
  {112, "Formel11"},
  {113, "Formel12"},
  {114, "Formel13"},
  {115, "Formel14"},
  {116, "Formel15"},
  {117, "Formel16"},
  {118, "Formel17"},
  {119, "Formel18"},
  {120, "Formel19"},
  {121, "Formel20"},
  {122, "Lebenszeit-Punkt"},
  {123, "AC_v"},
  {124, "MC_v"},
  {125, "MC_h"},
  {126, "AC_h"},
  {127, "Sonne_p"},
  {128, "Mond_p"},
  {129, "Merkur_p"},
  {130, "Venus_p"},
  {131, "Mars_p"},
  {132, "Jupiter_p"},
  {133, "Saturn_p"},
  {134, "Uranus_p"},
  {135, "Neptun_p"},
  {136, "Pluto_p"},
  {137, "Rahu_p"},
  {138, "AC_p"},
  {139, "MC_p"},
  {140, "Sonne1"},
  {141, "Mond1"},
  {142, "Merkur1"},
  {143, "Venus1"},
  {144, "Mars1"},
  {145, "Jupiter1"},
  {146, "Saturn1"},
  {147, "Uranus1"},
  {148, "Neptun1"},
  {149, "Pluto1"},
  {150, "Rahu1"},
  {151, "AC1"},
  {152, "MC1"},
  {153, "Sonne2"},
  {154, "Mond2"},
  {155, "Merkur2"},
  {156, "Venus2"},
  {157, "Mars2"},
  {158, "Jupiter2"},
  {159, "Saturn2"},
  {160, "Uranus2"},
  {161, "Neptun2"},
  {162, "Pluto2"},
  {163, "Rahu2"},
  {164, "AC2"},
  {165, "MC2"},
  {166, "Mutationspunkt"},
  {167, "Substanzpunkt"},
  // Short point names, 168 + point code
  {168, "WID"},
  {169, "So"},
  {170, "Mo"},
  {171, "Me"},
  {172, "Ve"},
  {173, "Ma"},
  {174, "Ju"},
  {175, "Sa"},
  {176, "Ur"},
  {177, "Ne"},
  {178, "Pl"},
  {179, "Ra"},
  {180, "AC"},
  {181, "MC"},
  {182, "Ke"},
  {183, "RaT"},
  {184, "KeT"},
  {185, "Fu"},
  {186, "Fo"},
  {187, "Ch"},
  {188, "Ce"},
  {189, "Pa"},
  {190, "Jn"},
  {191, "Vs"},
  {192, "Li"},
  {193, "Is"},
  {194, "Vc"},
  {195, "Vx"},
  {196, "Co"},
  {197, "Cu"},
  {198, "Ha"},
  {199, "Ze"},
  {200, "Kr"},
  {201, "Ap"},
  {202, "Ad"},
  {203, "Vu"},
  {204, "Po"},
  {205, "Lp"},
  {206, "Rp"},
  {207, "A"},
  {208, "DC"},
  {209, "IC"},
  {210, "RMe"},
  {211, "RVe"},
  {212, "RMa"},
  {213, "RJu"},
  {214, "RSa"},
  {215, "RUr"},
  {216, "RNe"},
  {217, "RPl"},
  {218, "KMe"},
  {219, "KVe"},
  {220, "KMa"},
  {221, "KJu"},
  {222, "KSa"},
  {223, "KUr"},
  {224, "KNe"},
  {225, "KPl"},
  {226, "H1"},
  {227, "H2"},
  {228, "H3"},
  {229, "H4"},
  {230, "H5"},
  {231, "H6"},
  {232, "H7"},
  {233, "H8"},
  {234, "H9"},
  {235, "H10"},
  {236, "H11"},
  {237, "H12"},
  {238, "Er"},
  {239, "F0"},
  {240, "F1"},
  {241, "F2"},
  {242, "F3"},
  {243, "F4"},
  {244, "F5"},
  {245, "F6"},
  {246, "F7"},
  {247, "F8"},
  {248, "F9"},
  {249, "F10"},
  {250, "F11"},
  {251, "F12"},
  {252, "F13"},
  {253, "F14"},
  {254, "F15"},
  {255, "F16"},
  {256, "F17"},
  {257, "F18"},
  {258, "F19"},
  {259, "F20"},
  {260, "Lz"},
  {261, "ACv"},
  {262, "MCv"},
  {263, "MCh"},
  {264, "ACh"},
  {265, "SoP"},
  {266, "MoP"},
  {267, "MeP"},
  {268, "VeP"},
  {269, "MaP"},
  {270, "JuP"},
  {271, "SaP"},
  {272, "UrP"},
  {273, "NeP"},
  {274, "PlP"},
  {275, "RaP"},
  {276, "ACp"},
  {277, "MCp"},
  {278, "So1"},
  {279, "Mo1"},
  {280, "Me1"},
  {281, "Ve1"},
  {282, "Ma1"},
  {283, "Ju1"},
  {284, "Sa1"},
  {285, "Ur1"},
  {286, "Ne1"},
  {287, "Pl1"},
  {288, "Ra1"},
  {289, "AC1"},
  {290, "MC1"},
  {291, "So2"},
  {292, "Mo2"},
  {293, "Me2"},
  {294, "Ve2"},
  {295, "Ma2"},
  {296, "Ju2"},
  {297, "Sa2"},
  {298, "Ur2"},
  {299, "Ne2"},
  {300, "Pl2"},
  {301, "Ra2"},
  {302, "AC2"},
  {303, "MC2"},
  {304, "Mu"},
  {305, "Su"},
  // House systems 1..24
  {308, "Placidus"},
  {309, "GOH"},
  {310, "Zodiakal"},
  {311, "Equal definiert"},
  {312, "Regiomontan"},
  {313, "AC-Häuser"},
  {314, "MC-Häuser"},
  {315, "Sonnen-Häuser"},
  {316, "Mond-Häuser"},
  {317, "Knoten-Häuser"},
  {318, "Campanus"},
  {319, "Topozentrisch"},
  {320, "Morinus"},
  {321, "Meridian"},
  {322, "Erdhäuser"},
  {323, "Hauptachsen"},
  {324, "ohne Häuser"},
  {325, "SVH Häuser"},
  {326, "Equaldef"},
  {327, "Vehlow(AC)"},
  {328, "Vehlow(So)"},
  {329, "Alcabitius"},
  {330, "Porphyrios"},
  {331, "Azimuth-Hs"},
  // Time units, singular then plural
  {332, "Jahr"},
  {333, "Monat"},
  {334, "Woche"},
  {335, "Tag"},
  {336, "Stunde"},
  {337, "Minute"},
  {338, "Sekunde"},
  {339, "Jahre"},
  {340, "Monate"},
  {341, "Wochen"},
  {342, "Tage"},
  {343, "Stunden"},
  {344, "Minuten"},
  {345, "Sekunden"},
  // Directory settings, file mask, chart layouts, place file
  {347, "Verzeichnisse"},
  {348, "HoroskopDateien"},
  {349, "DAT"},
  {350, "BackupDateien"},
  {351, "BAK"},
  {352, "Parameter"},
  {353, "WPARAM"},
  {354, "Grafikdefinitionen"},
  {355, "WGRAFDEF"},
  {356, "AspektOrben"},
  {357, "WASPORB"},
  {358, "ParameterX"},
  {359, "WPARAM"},
  {360, "Ephemeriden"},
  {361, "EPHEM"},
  {362, "Text-Dateien"},
  {363, "WTEXT"},
  {364, "Quendal55"},
  {365, "QD_55"},
  {366, "DateiMaske"},
  {367, "*.DAT"},
  {368, "Grafikdefinitionen"},
  {370, "klassik aspekt  modern  teiler  neben   neben   mundan  ayanamsadoppel  modernd teilerd doppel  xxgrad  fixstern"},
  {374, "ORTE.DTX"},
  // Chart-layout files and window-state sections
  {379, "Global"},
  {380, "Attribute"},
  {381, "Klassik,Aspekt,Klein,Mundan,Teiler,Modern,XXGrad,Ayanamsa,Doppel,Teiler_Dop,Modern_Dop,Fixstern"},
  {382, "FontSizeXY"},
  {383, "CenterFace,,,,Ayanamsa,Horoskop2,,Horoskop3,,Indisch1"},
  {384, "Beschriftung"},
  {385, "AnzMinMax"},
  {386, ",,Egypt,Chaldean,Ayanamsa,Horoskop2,,Horoskop3"},
  {387, "GradPos"},
  {388, "CenterFace,SideWay,,,Ayanamsa,Horoskop2,,Horoskop3,,Indisch1"},
  {389, ",,,,,Horoskop2,,Horoskop3"},
  {390, "Spitze,Roman,Haussyst2,Rhythmus,AC-MC,Horoskop2,,Horoskop3,Pfeil"},
  {391, ",,,,Ayanamsa,Horoskop2,,Horoskop3,Pfeil,Indisch1"},
  {392, "Abstand"},
  {393, ",,,,Ayanamsa,Horoskop2,,Horoskop3"},
  {394, "CenterFace,,,Tangential,,,,,Achse,Aufrecht"},
  {395, "Kreis"},
  {396, "Anzahl"},
  {397, "Striche"},
  {398, "Symbol"},
  {399, "RefSymbol"},
  {400, "Funktionen"},
  {401, "Position"},
  {402, "Orientierung"},
  {403, "TierKreise"},
  {404, "GradKreise"},
  {405, "PlanetenSaetze"},
  {406, "FixsternKreise"},
  {407, "HaeuserSysteme"},
  {408, "AchsenSaetze"},
  {409, "GradStrichKreise"},
  {410, "Kreise"},
  {411, "Beschriftung"},
  {412, "Fenster"},
  {413, "Notizen"},
  {414, "Grafik"},
  {415, "Astronomische Details"},
  {416, "Dialoge"},
  {417, "Horoskop-Liste"},
  {418, "Quadrat"},
  {419, "Links,MitteH,Rechts,Oben,MitteV,Horoskop2,Unten,Horoskop3"},
  {420, "Text"},
  {421, "Texte"},
  // Message-box buttons
  {454, "&Ok"},
  {455, "&Abbrechen"},
  {456, "&Ja"},
  {457, "&Nein"},
  {458, "&Wiederholen"},
  {459, "&Abbruch"},
  {460, "&Ignorieren"},
  {461, "&Hilfe"},
  // Colour settings and rulers of the angles
  {462, "Zeichenfarbe"},
  {463, "Horoskop-Hintergrund"},
  {464, "Lingrf-Hintergrund"},
  {465, "AKG-Hintergrund"},
  {466, "AKG-Meer"},
  {467, "AKG-Wasser"},
  {468, "AKG-Länder"},
  {469, "AKG-Orte"},
  {470, "Herrscher-von-1"},
  {471, "Herrscher-von-4"},
  {472, "Herrscher-von-7"},
  {473, "Herrscher-von-10"},
};

// Must be at least the highest number in kTexts, as it sets the size of the index. A row with a
// higher number would write past the array, which the compiler rejects because kIndex is a
// constant expression.
constexpr uint16_t kLastNumber = 473;

constexpr std::array<const char*, kLastNumber + 1> BuildIndex()
{
  // The braces set every slot to null, and null later marks a number without a text, such as 27 or
  // 306. If a number appeared twice, the later row would win.
  std::array<const char*, kLastNumber + 1> index{};
  for (const auto& t : kTexts)
    index[t.number] = t.text;
  return index;
}

constexpr auto kIndex = BuildIndex();

// Number of UTF-8 bytes of the character starting with lead byte c.
size_t Utf8Length(unsigned char c)
{
  // The high bits of a lead byte give the length: "ö" starts with 0xC3, and 0xC3 & 0xE0 is 0xC0,
  // so it takes two bytes.
  if (c < 0x80)
    return 1;
  if ((c & 0xE0) == 0xC0)
    return 2;
  if ((c & 0xF0) == 0xE0)
    return 3;
  // Everything else counts as four bytes, continuation bytes included, so the caller must stand at
  // the start of a character.
  return 4;
}

} // namespace

std::string GetStringFromRes(uint16_t number)
{
  // The range test has to come first, because a 16-bit number can lie far beyond the index.
  if (number <= kLastNumber && kIndex[number])
    return kIndex[number];
  // Number 0 gives an empty text silently; any other number without a text is logged, so a wrong
  // offset in a caller shows up there.
  if (number != 0)
    LogMsg(1, "GetStringFromRes(" + std::to_string(number) + ")");
  return {};
}

std::string SignName(int sign)
{
  // Without this test 0 and 13 would ask for numbers 14 and 27, which have no text, and add a log
  // entry.
  if (sign < 1 || sign > 12)
    return {};
  return GetStringFromRes(static_cast<uint16_t>(14 + sign));
}

// Looks up the German abbreviation of a sign as three characters, not three bytes. Sign 5 searches
// for "#5#", stops at the first of its three entries and takes "L", "ö" and "w", four bytes in
// all. This counting requires the literal to be stored as UTF-8.
std::string SignAbbrev3(int sign)
{
  // The first entry of a number wins; the other spellings of Leo stand for
  // readers of the same list elsewhere.
  static constexpr std::string_view kList =
    "#1#Wid#2#Sti#3#Zwi#4#Kre#5#Löw#5#LÖW#5#Loe#6#Jun#7#Waa#8#Sko#9#Sch#10#Ste#11#Was#12#Fis#";
  if (sign < 1 || sign > 12)
    return {};
  // The mark on both sides keeps the numbers apart: "#1#" does not match inside "#11#" or "#12#".
  std::string key = "#" + std::to_string(sign) + "#";
  size_t pos = kList.find(key);
  // Each sign from 1 to 12 has an entry, so this is reached only if one is removed from the list.
  if (pos == std::string_view::npos)
    return {};
  pos += key.size();
  size_t end = pos;
  // Moves end by whole characters, so the cut never falls inside "ö" or "Ö".
  for (int chars = 0; chars < 3 && end < kList.size(); ++chars)
    end += Utf8Length(static_cast<unsigned char>(kList[end]));
  return std::string(kList.substr(pos, end - pos));
}

std::string SignAbbrevEn(int sign)
{
  static constexpr std::string_view kList = "ArTaGeCnLeViLiScSgCpAqPi";
  if (sign < 1 || sign > 12)
    return {};
  // Every abbreviation is two plain ASCII letters, so the offset follows from the sign: sign 5
  // starts at 2 * 4 = 8 and gives "Le". An entry of another length would shift all those after it.
  return std::string(kList.substr(static_cast<size_t>(2 * (sign - 1)), 2));
}

// Code 0 gives text 30, "0°Widder", and code 10 gives text 40, "Pluto". The highest code, 137,
// ends at 167; 138 would already run into the short names, which start at 168.
std::string PlanetName(PointCode code)
{
  if (code > 137)
    return {};
  return GetStringFromRes(static_cast<uint16_t>(30 + code));
}

// Uses the same codes as PlanetName with another base, so both blocks must list the points in the
// same order: code 10 gives 178, "Pl". A new point needs a row in each block and a higher limit in
// both functions.
std::string PlanetShort(PointCode code)
{
  if (code > 137)
    return {};
  return GetStringFromRes(static_cast<uint16_t>(168 + code));
}

std::string HouseSystemName(int system)
{
  if (system < 1 || system > 24)
    return {};
  // System 1 is text 308, "Placidus", and 24 is text 331; 25 would already return "Jahr" from the
  // time units.
  return GetStringFromRes(static_cast<uint16_t>(307 + system));
}

// Numbers 375 to 378 are left out of kTexts because their messages need the file name put in;
// asking GetStringFromRes for them would only log the number and return an empty text. Other
// numbers give an empty string here without a log entry.
std::string EphemerisFileError(int number, const std::string& fileName)
{
  switch (number) {
  case 375: return "lrz_file_posit: file " + fileName + " does not exist";
  case 376: return "lrz_file_posit: fseek error " + fileName;
  case 377: return "chi_file_posit: file " + fileName + " does not exist";
  case 378: return "chi_file_posit: fseek error " + fileName;
  default: return {};
  }
}
