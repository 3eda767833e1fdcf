/*
 * Checks the fixed texts looked up by number and the functions that turn codes into names. The
 * number lookup is run over the whole 16-bit range for presence and then at sample numbers for
 * content, while points, signs and house systems go through their own functions. Input outside a
 * range is expected to give an empty string, not an error.
 */
#include "core/texts.h"

#include <gtest/gtest.h>

#include <set>

TEST(NumberedTexts, ExactlyTheDefinedNumbersHaveTexts)
{
  // 375 to 378 count as gaps because their messages contain a file name and come from
  // EphemerisFileError instead.
  std::set<int> gaps = {27, 306, 307, 346, 369, 371, 372, 373, 375, 376, 377, 378};
  for (int n = 422; n <= 453; ++n)
    gaps.insert(n);
  int count = 0;
  // An int counter, because a uint16_t would wrap from 65535 to 0 and the loop would not end.
  for (int n = 0; n <= 65535; ++n) {
    bool defined = n >= 15 && n <= 473 && !gaps.count(n);
    EXPECT_EQ(!GetStringFromRes(static_cast<uint16_t>(n)).empty(), defined) << n;
    count += defined;
  }
  // 15 to 473 are 459 numbers; 12 single gaps and the 32 from 422 to 453 leave 415.
  EXPECT_EQ(count, 415);
}

TEST(NumberedTexts, GroupsStartAndEndWhereTheirNumbersSay)
{
  struct Case { int number; const char* text; } cases[] = {
    {15, "Widder"}, {19, "Löwe"}, {23, "Schütze"}, {26, "Fische"}, {28, "GMT"}, {29, "LMT"},
    {30, "0°Widder"}, {167, "Substanzpunkt"}, {168, "WID"}, {305, "Su"},
    {308, "Placidus"}, {331, "Azimuth-Hs"}, {332, "Jahr"}, {338, "Sekunde"}, {339, "Jahre"},
    {345, "Sekunden"}, {347, "Verzeichnisse"}, {348, "HoroskopDateien"}, {349, "DAT"},
    {364, "Quendal55"}, {365, "QD_55"}, {366, "DateiMaske"}, {367, "*.DAT"},
    {368, "Grafikdefinitionen"}, {374, "ORTE.DTX"}, {379, "Global"},
    {386, ",,Egypt,Chaldean,Ayanamsa,Horoskop2,,Horoskop3"}, {411, "Beschriftung"},
    {412, "Fenster"}, {415, "Astronomische Details"}, {417, "Horoskop-Liste"},
    {419, "Links,MitteH,Rechts,Oben,MitteV,Horoskop2,Unten,Horoskop3"}, {421, "Texte"},
    {454, "&Ok"}, {461, "&Hilfe"}, {462, "Zeichenfarbe"}, {468, "AKG-Länder"},
    {473, "Herrscher-von-10"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetStringFromRes(static_cast<uint16_t>(c.number)), c.text) << c.number;

  // Fourteen chart style names of eight characters each.
  const std::string styles = GetStringFromRes(370);
  // Fatal on failure, since substr throws when its start lies beyond the end. The names have no
  // separator, so index 7 is found at byte 56.
  ASSERT_EQ(styles.size(), 14u * 8);
  EXPECT_EQ(styles.substr(7 * 8, 8), "ayanamsa");
  EXPECT_EQ(styles.substr(13 * 8, 8), "fixstern");
}

TEST(NumberedTexts, PointNamesFollowTheirCodes)
{
  struct Case { int code; const char* name; const char* shortName; } cases[] = {
    {0, "0°Widder", "WID"},       {1, "Sonne", "So"},        {10, "Pluto", "Pl"},
    {11, "Rahu", "Ra"},           {18, "Fort", "Fo"},        {22, "Juno", "Jn"},
    {28, "Codescendent", "Co"},   {36, "Poseidon", "Po"},    {39, "Ausl.-Punkt", "A"},
    {41, "IC", "IC"},             {42, "RaMe", "RMe"},       {49, "RaPl", "RPl"},
    {50, "KeMe", "KMe"},          {57, "KePl", "KPl"},       {58, "H1", "H1"},
    {69, "H12", "H12"},           {70, "Erde", "Er"},        {71, "Formel0", "F0"},
    {91, "Formel20", "F20"},      {92, "Lebenszeit-Punkt", "Lz"}, {96, "AC_h", "ACh"},
    {97, "Sonne_p", "SoP"},       {107, "Rahu_p", "RaP"},    {109, "MC_p", "MCp"},
    {110, "Sonne1", "So1"},       {122, "MC1", "MC1"},       {123, "Sonne2", "So2"},
    {135, "MC2", "MC2"},          {136, "Mutationspunkt", "Mu"}, {137, "Substanzpunkt", "Su"},
    {138, "", ""},                {255, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlanetName(static_cast<PointCode>(c.code)), c.name) << c.code;
    EXPECT_EQ(PlanetShort(static_cast<PointCode>(c.code)), c.shortName) << c.code;
  }
}

TEST(NumberedTexts, SignAndHouseSystemNamesOutsideTheirRangesAreEmpty)
{
  const char* abbrev3[] = {"Wid", "Sti", "Zwi", "Kre", "Löw", "Jun",
                           "Waa", "Sko", "Sch", "Ste", "Was", "Fis"};
  const char* abbrevEn[] = {"Ar", "Ta", "Ge", "Cn", "Le", "Vi", "Li", "Sc", "Sg", "Cp", "Aq", "Pi"};
  for (int n = 1; n <= 12; ++n) {
    EXPECT_EQ(SignAbbrev3(n), abbrev3[n - 1]) << n;
    EXPECT_EQ(SignAbbrevEn(n), abbrevEn[n - 1]) << n;
    // Signs count from 1 and their texts from 15, so sign 1 is text 15 and sign 12 is text 26.
    EXPECT_EQ(SignName(n), GetStringFromRes(static_cast<uint16_t>(14 + n)));
  }
  EXPECT_EQ(SignName(5), "Löwe");
  EXPECT_EQ(HouseSystemName(17), "ohne Häuser");
  EXPECT_EQ(HouseSystemName(5), "Regiomontan");
  for (int bad : {-1, 0, 13}) {
    EXPECT_EQ(SignName(bad), "");
    EXPECT_EQ(SignAbbrev3(bad), "");
    EXPECT_EQ(SignAbbrevEn(bad), "");
  }
  EXPECT_EQ(HouseSystemName(0), "");
  EXPECT_EQ(HouseSystemName(25), "");
}

TEST(NumberedTexts, EphemerisFileMessagesNameTheFile)
{
  EXPECT_EQ(EphemerisFileError(375, "LRZ5_24"), "lrz_file_posit: file LRZ5_24 does not exist");
  EXPECT_EQ(EphemerisFileError(376, "LRZ5_24"), "lrz_file_posit: fseek error LRZ5_24");
  EXPECT_EQ(EphemerisFileError(377, "CHI_24"), "chi_file_posit: file CHI_24 does not exist");
  EXPECT_EQ(EphemerisFileError(378, "CHI_24"), "chi_file_posit: fseek error CHI_24");
  // The neighbours 374 and 379 have fixed texts of their own, yet this function must not return
  // them.
  EXPECT_EQ(EphemerisFileError(374, "x"), "");
  EXPECT_EQ(EphemerisFileError(379, "x"), "");
}

TEST(NumberedTexts, PointCodesSurviveByteStrings)
{
  std::string bytes;
  for (int c = 0; c <= 157; ++c)
    bytes += PlanetChar(static_cast<PointCode>(c));
  // Plain char may be signed and give a negative number for bytes above 127, so the byte is cast
  // before decoding.
  for (int c = 0; c <= 157; ++c)
    EXPECT_EQ(PlanetFromByte(static_cast<uint8_t>(bytes[static_cast<size_t>(c)])), c);
  // Ordinals are the code minus 138, so 157 gives 19.
  EXPECT_EQ(ExtraPointOrd(138), 0);
  EXPECT_EQ(ExtraPointOrd(157), 19);
  EXPECT_EQ(ExtraPointFromOrd(19), 157);
  EXPECT_EQ(ExtraPointFromOrd(0), 138);
}
