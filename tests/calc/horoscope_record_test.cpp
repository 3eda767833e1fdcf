/*
 * Checks the fixed-size binary horoscope record, byte by byte and by round trips. NewYearRadix
 * supplies a filled TArecData, which StoreArecData packs into a TARec and ReadArecData unpacks;
 * other tests write single fields straight into a record. Names, source and note compete for
 * space: in version 13 long names and sources use bytes that hold note text in version 12, so
 * tests of those set kArecVersion before they store. The rest covers the rotation used for files,
 * the plausibility check and the fallback record.
 */
#include "calc/horoscope_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "calc/global_data.h"

namespace {

// Returns ints so that a failed comparison prints numbers. The range is not checked: from + count
// must stay within the record.
std::vector<int> Bytes(const TARec& rec, std::size_t from, std::size_t count) {
  return std::vector<int>(rec.Bytes.begin() + static_cast<std::ptrdiff_t>(from),
                          rec.Bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// A radix on 1.1.2000 at 0:30 MEZ (offset -1), 8°15' west.
TArecData NewYearRadix() {
  TArecData d;
  d.First = "Anna";
  d.Surname = "Meier";
  d.Note = "Notiz";
  d.Source = "Hebamme";
  d.Place = "Irgendwo";
  d.Zone = "MEZ";
  d.Country = "D";
  d.SizeClass = 60;
  d.DayJd = 2451544.5;
  d.BirthDayJd = 2451544.5;
  d.Kind = 0;
  d.HouseSystem = 1;
  d.LocalDay = 1;
  d.LocalMonth = 1;
  d.LocalYear = 2000;
  d.LocalHour = 0.5;
  // UT is local time plus the zone offset: 0.5 - 1 = -0.5. The day number stays on the local day,
  // and the negative hour carries the step back over midnight.
  d.UtHour = -0.5;
  d.BirthUtHour = -0.5;
  d.Longitude = -8.25;
  d.Latitude = 51.5;
  for (std::size_t i = 0; i < 11; ++i) {
    d.Longitudes[i] = 30.0 * static_cast<double>(i) + 1.25;
    d.Speeds[i] = i == 1 ? 13.5 : (i == 4 ? -0.25 : 0.75);
  }
  for (std::size_t i = 0; i < 6; ++i) d.Cusps[i] = 100.0 + 25.0 * static_cast<double>(i);
  for (std::size_t i = 0; i < 9; ++i) d.Latitudes[i] = -4.5 + static_cast<double>(i);
  d.SunDistance = 0.98335;
  d.NoteNumber = 7;
  return d;
}

TEST(HoroscopeRecord, StoresGoldenBytesOfNewYearRadix) {
  TARec rec;
  StoreArecData(NewYearRadix(), rec);
  // Real48 with the exponent first: 0x96 is 150, less the bias of 129 gives 2^21 = 2097152. The
  // mantissa follows from low to high byte; 0x15A162 / 2^23 is about 0.168987, and 1.168987 *
  // 2097152 gives the day number 2451544.5.
  EXPECT_EQ(Bytes(rec, 177, 6), (std::vector<int>{0x96, 0x00, 0x00, 0x62, 0xA1, 0x15}));
  EXPECT_EQ(Bytes(rec, 319, 3), (std::vector<int>{0xA0, 0xF9, 0xEC}));
  EXPECT_EQ(Bytes(rec, 195, 4), (std::vector<int>{0x01, 0x01, 0xD0, 0x07}));
  EXPECT_EQ(rec[333], 13);
  EXPECT_EQ(Bytes(rec, 202, 3), (std::vector<int>{0xD0, 0xDD, 0xE7}));
  EXPECT_EQ(Bytes(rec, 167, 4), (std::vector<int>{3, 'M', 'E', 'Z'}));
  EXPECT_EQ(Bytes(rec, 189, 6), (std::vector<int>{0, 0, 1, 0, 1, 0}));
  EXPECT_EQ(rec[331], 0);
  const TArecData back = ReadArecData(rec);
  EXPECT_DOUBLE_EQ(back.Longitude, -8.25);
  EXPECT_DOUBLE_EQ(back.UtHour, -0.5);
  EXPECT_DOUBLE_EQ(back.DayJd, 2451544.5);
  EXPECT_NEAR(back.SunDistance, 0.98335, 1.0 / 300000.0);
  EXPECT_DOUBLE_EQ(back.Speeds[1], 13.5);
  EXPECT_DOUBLE_EQ(back.Speeds[4], -0.25);
}

struct RoundTripCase {
  const char* label;
  void (*change)(TArecData&);
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.label; }

class RecordRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Store, read, store again: the second record must be byte for byte the first,
// so a horoscope that is loaded and saved unchanged never alters its file.
TEST_P(RecordRoundTrip, StoreReadStoreGivesSameBytes) {
  TArecData d = NewYearRadix();
  GetParam().change(d);
  TARec first;
  StoreArecData(d, first);
  // The second record is built from what was read, not from d, so a value that reading alters
  // shows up as a changed byte.
  TArecData back = ReadArecData(first);
  // A heliocentric chart reads as system 17 and writes system 3 again.
  if (back.Kind == 27) back.HouseSystem = 3;
  TARec second;
  StoreArecData(back, second);
  EXPECT_EQ(Bytes(first, 0, kARecSize), Bytes(second, 0, kARecSize));
}

INSTANTIATE_TEST_SUITE_P(
    Horoscopes, RecordRoundTrip,
    testing::Values(
        RoundTripCase{"TwoPartName", [](TArecData&) {}},
        RoundTripCase{"LongTwoPartName",
                      [](TArecData& d) {
                        d.First = "Maximiliane Josefa";
                        d.Surname = "Müller-Lüdenscheidt";
                      }},
        RoundTripCase{"SingleTextName",
                      [](TArecData& d) {
                        d.First = "";
                        d.Surname = "Maria Theresia von Habsburg";
                      }},
        RoundTripCase{"FourCharacterZone", [](TArecData& d) { d.Zone = "MESZ"; }},
        RoundTripCase{"LocalMeanTime",
                      [](TArecData& d) {
                        d.Zone = "LMT";
                        // Local mean time differs from UT by longitude / 15. At 8.25 degrees west
                        // UT is 0.55 h ahead, which gives 1.05.
                        d.UtHour = 0.5 + 8.25 / 15.0;
                      }},
        RoundTripCase{"WestAndSouth",
                      [](TArecData& d) {
                        d.Longitude = -122.4;
                        d.Latitude = -33.9;
                      }},
        RoundTripCase{"BcYearJulianDate",
                      [](TArecData& d) {
                        d.LocalYear = -44;
                        d.LocalMonth = 3;
                        d.LocalDay = 15;
                        d.DayJd = 1705426.5;
                        d.BirthDayJd = 1705426.5;
                      }},
        RoundTripCase{"JulianCalendarDate",
                      [](TArecData& d) {
                        d.LocalYear = 1500;
                        d.DayJd = 2268923.5;
                      }},
        RoundTripCase{"HeliocentricKind",
                      [](TArecData& d) {
                        d.Kind = 27;
                        d.HouseSystem = 3;
                      }},
        RoundTripCase{"LongSourceAndCodes",
                      [](TArecData& d) {
                        d.Source = "Geburtsurkunde des Standesamts";
                        d.Codes = {"A", "BC", "DEF", "", "ÄÖÜ", "x"};
                      }},
        RoundTripCase{"UtHourPastMidnight",
                      [](TArecData& d) {
                        d.LocalHour = 23.75;
                        // The hour runs past 24 while the day number stays, the counterpart of
                        // -0.5 in the base radix. Wrapping it to 1.75 on reading would lose a day.
                        d.UtHour = 25.75;
                      }}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.label); });

TEST(HoroscopeRecord, EveryHouseSystemReadsBack) {
  for (std::int16_t code = 0; code <= 24; ++code) {
    TArecData d = NewYearRadix();
    d.HouseSystem = code;
    TARec rec;
    StoreArecData(d, rec);
    // The heliocentric kind code forces system 17, every other kind keeps it.
    EXPECT_EQ(ReadArecData(rec).HouseSystem, code);
  }
  TArecData helio = NewYearRadix();
  helio.Kind = 27;
  helio.HouseSystem = 3;
  TARec rec;
  StoreArecData(helio, rec);
  EXPECT_EQ(ReadArecData(rec).HouseSystem, 17);
}

TEST(HoroscopeRecord, ZoneNameKeepsFourthLetterInLengthByte) {
  TARec rec;
  // The field has four bytes. Three letters leave room for a length byte; a four-letter name puts
  // its last letter there instead. The two can be told apart because a letter's code is far above
  // 3.
  ArecSetZoneName(rec, "MESZ");
  EXPECT_EQ(Bytes(rec, 167, 4), (std::vector<int>{'Z', 'M', 'E', 'S'}));
  EXPECT_EQ(ArecGetZoneName(rec), "MESZ");
  ArecSetZoneName(rec, "GMT");
  EXPECT_EQ(Bytes(rec, 167, 4), (std::vector<int>{3, 'G', 'M', 'T'}));
  EXPECT_EQ(ArecGetZoneName(rec), "GMT");
}

TEST(HoroscopeRecord, TextsAreStoredInOemCodePage) {
  TARec rec;
  // The length counts characters of the OEM page: ö takes two bytes in UTF-8 but the single byte
  // 0x94 here, so it is 4 and not 5.
  ArecSetString(rec, kArecPlace, 20, "Köln");
  EXPECT_EQ(Bytes(rec, 146, 5), (std::vector<int>{4, 'K', 0x94, 'l', 'n'}));
  EXPECT_EQ(ArecGetString(rec, kArecPlace, 20), "Köln");
}

struct NameCase {
  const char* first;
  const char* surname;
  std::size_t keptFirst;
  std::size_t keptSurname;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << "names of " << std::string(c.first).size() << " and " << std::string(c.surname).size() << " bytes keep "
      << c.keptFirst << " and " << c.keptSurname;
}

class RecordNameLengths : public testing::TestWithParam<NameCase> {};

TEST_P(RecordNameLengths, ShortensBothNamesToTheArea) {
  const NameCase& c = GetParam();
  TARec rec;
  // With version 13 set beforehand, the test sees the shortening alone and not the change of
  // version.
  rec[kArecVersion] = 13;
  StoreRecordName(rec, c.first, c.surname);
  const TRecordName name = SplitRecordName(rec);
  EXPECT_EQ(name.First, std::string(c.first).substr(0, c.keptFirst));
  EXPECT_EQ(name.Surname, std::string(c.surname).substr(0, c.keptSurname));
}

// NameCase keeps bare pointers, so the strings behind them need static lifetime. 41 characters is
// one more than both names may have together.
const std::string k41(41, 'S');
const std::string k41b(41, 'F');

// Names that are too long share 40 characters: 4 + 36, 20 + 20 and 2 + 38. In the third case the
// two-letter first name stays whole and the surname alone is cut.
INSTANTIATE_TEST_SUITE_P(Names, RecordNameLengths,
                         testing::Values(NameCase{"FFFFFFFFFF", k41.c_str(), 4, 36},
                                         NameCase{k41b.c_str(), k41.c_str(), 20, 20},
                                         NameCase{"FF", k41.c_str(), 2, 38},
                                         NameCase{"Anna", "Meier", 4, 5}));

TEST(HoroscopeRecord, FirstNameAloneIsSplitAsSingleText) {
  TARec rec;
  rec[kArecVersion] = 13;
  StoreRecordName(rec, "Maria Theresia", "");
  EXPECT_EQ(rec[0], 14);
  const TRecordName name = SplitRecordName(rec);
  EXPECT_EQ(name.First, "Maria");
  EXPECT_EQ(name.Surname, "Theresia");
}

// A space at the split point is dropped, while an apostrophe stays with the first part. The hyphen
// in Jean-Luc does not split because the space comes later. The ü has to count as a letter, or
// Müller would be cut inside. Without any split point the whole text is the surname.
TEST(HoroscopeRecord, SplitsFullNameAtLastNonWordCharacter) {
  const struct {
    const char* text;
    const char* first;
    const char* surname;
  } cases[] = {
      {"Anna Maria Meier", "Anna Maria", "Meier"},
      {"Meier", "", "Meier"},
      {"Jean-Luc Picard", "Jean-Luc", "Picard"},
      {"O'Brien", "O'", "Brien"},
      {"Anna Müller", "Anna", "Müller"},
  };
  for (const auto& c : cases) {
    const TRecordName name = SplitFullName(c.text);
    EXPECT_EQ(name.First, c.first) << c.text;
    EXPECT_EQ(name.Surname, c.surname) << c.text;
  }
}

TEST(HoroscopeRecord, EmptyNameOverAnOldNameReadsEmpty) {
  TARec rec;
  rec[kArecVersion] = 13;
  StoreRecordName(rec, "Anna", "Meier");
  StoreRecordName(rec, "", "");
  const TRecordName name = SplitRecordName(rec);
  EXPECT_EQ(name.First, "");
  EXPECT_EQ(name.Surname, "");
}

TEST(HoroscopeRecord, TwoPartNameOfVersion12UsesOnlyPartOne) {
  TARec rec;
  rec[kArecVersion] = 12;
  const std::string raw = std::string("Meier") + '\0' + "Anna";  // no second NUL
  std::copy(raw.begin(), raw.end(), rec.Bytes.begin());
  // The X would turn up in the name if a version 12 record were read by the rules of version 13.
  rec[kArecName2] = 'X';  // note text of an old record, not a name
  const TRecordName name = SplitRecordName(rec);
  EXPECT_EQ(name.Surname, "Meier");
  EXPECT_EQ(name.First, "Anna");
}

TEST(HoroscopeRecord, LongSourceRaisesVersion12AndHandsBackTheNote) {
  TARec rec;
  rec[kArecVersion] = 12;
  const std::string note(50, 'n');
  ArecSetString(rec, kArecNote, 79, note);
  const std::string source = "Geburtsurkunde 12345";  // 20
  // The first 20 characters fill the source field; the other five go to byte 81 as a text with its
  // own length byte. That is note space in version 12, so the call raises the version, returns the
  // former note whole and leaves 38 of its 50 characters in the record.
  const std::string former = SetRecordSource(rec, source + "ABCDE");
  EXPECT_EQ(former, note);
  EXPECT_EQ(rec[kArecVersion], 13);
  EXPECT_EQ(rec[kArecNote], 38);
  EXPECT_EQ(Bytes(rec, 81, 6), (std::vector<int>{5, 'A', 'B', 'C', 'D', 'E'}));
  EXPECT_EQ(GetRecordSource(rec), source + "ABCDE");
  EXPECT_EQ(SplitRecordName(rec).First, "");
}

// 11 + 10 = 21 characters need the second name area and so force version 13. Eva Ott fits without
// it, and the empty result says that no note was displaced.
TEST(HoroscopeRecord, LongNameRaisesVersion12AndHandsBackTheNote) {
  TARec rec;
  rec[kArecVersion] = 12;
  const std::string note(75, 'n');
  ArecSetString(rec, kArecNote, 79, note);
  // The whole former note comes back, not only its first 70 characters.
  EXPECT_EQ(StoreRecordName(rec, "Maximiliane", "Mustermann"), note);
  EXPECT_EQ(rec[kArecVersion], 13);
  EXPECT_EQ(SplitRecordName(rec).Surname, "Mustermann");
  EXPECT_EQ(SplitRecordName(rec).First, "Maximiliane");
  // A short name leaves an old record as it is.
  TARec old;
  old[kArecVersion] = 12;
  EXPECT_EQ(StoreRecordName(old, "Eva", "Ott"), "");
  EXPECT_EQ(old[kArecVersion], 12);
  EXPECT_EQ(SetRecordSource(old, "kurz"), "");
  EXPECT_EQ(old[kArecVersion], 12);
}

TEST(HoroscopeRecord, RotatedRecordReadsBackIdentical) {
  TARec plain;
  StoreArecData(NewYearRadix(), plain);
  plain[kArecRotation] = 7;
  // The first 330 bytes turn left by the count: stored[i] is plain[(i + 7) % 330], so stored[329]
  // is plain[6]. The ten bytes after them stay in place.
  const TARec stored = RotateRecordForFile(plain);
  EXPECT_EQ(stored[0], plain[7]);
  EXPECT_EQ(stored[329], plain[6]);
  EXPECT_EQ(Bytes(stored, 330, 10), Bytes(plain, 330, 10));
  EXPECT_EQ(UnrotateRecordFromFile(stored), plain);
  // A count of 1 means no rotation, not a turn by one byte.
  plain[kArecRotation] = 1;
  EXPECT_EQ(RotateRecordForFile(plain), plain);
}

TEST(HoroscopeRecord, WellFormedChecksRejectBrokenFields) {
  TARec good;
  StoreArecData(NewYearRadix(), good);
  // Has to hold first, or a rejection below could come from the base record and not from the
  // spoiled field.
  ASSERT_TRUE(IsRecordWellFormed(good));
  const struct {
    const char* label;
    void (*spoil)(TARec&);
  } cases[] = {
      {"note length", [](TARec& r) { r[kArecNote] = 80; }},
      {"note control", [](TARec& r) { r[kArecNote + 1] = 12; }},
      {"source length", [](TARec& r) { r[kArecSource] = 21; }},
      {"place control", [](TARec& r) { r[kArecPlace + 1] = 5; }},
      {"country length", [](TARec& r) { r[kArecCountry] = 5; }},
      {"code length", [](TARec& r) { r[kArecCode1 + 20] = 4; }},
      {"kind", [](TARec& r) { ArecSetInt16(r, kArecKind, -1); }},
      {"house", [](TARec& r) { ArecSetInt16(r, kArecHouse, -2); }},
      {"day", [](TARec& r) { r[kArecLocalDay] = 32; }},
      {"month", [](TARec& r) { r[kArecLocalMonth] = 13; }},
      {"year", [](TARec& r) { ArecSetInt16(r, kArecLocalYear, 3001); }},
      {"day number", [](TARec& r) { ArecSetReal48(r, kArecBirthDay, 2817153.0); }},
  };
  for (const auto& c : cases) {
    TARec rec = good;
    c.spoil(rec);
    EXPECT_FALSE(IsRecordWellFormed(rec)) << c.label;
  }
  TARec tab = good;
  tab[kArecNote + 1] = 9;  // a tab is allowed in the note
  EXPECT_TRUE(IsRecordWellFormed(tab));
}

TEST(HoroscopeRecord, FallbackRecordIsRadixOfJune1985) {
  TARec rec;
  // The 0xEE filling exposes bytes that DefaultChartRecord leaves alone; the closing check wants
  // zeros in the last ten.
  rec.Bytes.fill(0xEE);
  DefaultChartRecord(rec);
  EXPECT_TRUE(IsRecordWellFormed(rec));
  const TArecData d = ReadArecData(rec);
  EXPECT_EQ(d.Kind, 0);
  EXPECT_EQ(d.HouseSystem, 1);
  EXPECT_DOUBLE_EQ(d.DayJd, 2446217.5);
  EXPECT_DOUBLE_EQ(d.BirthDayJd, 2446217.5);
  EXPECT_EQ(d.LocalDay, 1);
  EXPECT_EQ(d.LocalMonth, 6);
  EXPECT_EQ(d.LocalYear, 1985);
  EXPECT_EQ(d.Longitude, 0.0);
  EXPECT_EQ(d.Latitude, 0.0);
  EXPECT_EQ(d.Zone, "MES");
  EXPECT_EQ(d.Country, "D   ");
  EXPECT_EQ(rec[kArecSize], 122);
  EXPECT_EQ(ArecGetInt16(rec, kArecSunDistance), 379);
  EXPECT_EQ(rec[kArecVersion], 0);
  // The name is a single text, so byte 0 is its length; a two-part name would have a letter here.
  EXPECT_GE(rec[0], 1);
  EXPECT_LE(rec[0], 20);
  EXPECT_EQ(Bytes(rec, 330, 10), std::vector<int>(10, 0));
}

}  // namespace
