// A horoscope written into a file record or an AAF record and read back.
#include "tests/calc/aaf_text.h"
#include "calc/horoscope_exchange.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc/horoscope_record.h"
#include "core/parse.h"
#include "horoscope_fixture.h"

namespace {

struct TBirthCase {
  const char* label;
  const char* first;
  const char* surname;
  const char* zone;  // "LMT": local mean time at the place
  double offset;     // UT = local + offset
  int day, month, year;
  std::uint8_t calendar;  // 1 Julian, 2 Gregorian
  double localHour;       // whole minutes, so the record holds it exactly
  double longitude, latitude;
  int houseSystem;
  bool helio;
};

class ExchangeTest : public HoroscopeTest {
 protected:
  std::unique_ptr<THorBasis> Make(const TBirthCase& c) {
    auto h = std::make_unique<THorBasis>(0);
    h->Clear();
    h->SetNames(c.first, c.surname);
    h->SetNotiz("Zwilling, Angabe der Mutter");
    h->SetSource("Geburtsurkunde Standesamt Köln");
    h->SetCode(1, "AB");
    h->SetCode(4, "xyz");
    h->GetOrt().SetName("Göttingen");
    h->GetOrt().CountryCode = "D";
    h->GetOrt().SizeCode = 60;
    h->GetOrt().SetLongitude(c.longitude);
    h->GetOrt().SetLatitude(c.latitude);
    CEphTime& t = h->GetTime();
    t.SetDate(c.day, c.month, c.year);
    t.SetCalendar(c.calendar);
    t.SetLocalHour(c.localHour);
    if (std::string(c.zone) == "LMT") {
      t.SetLMTLongitude(c.longitude);
      t.SetZoneName("LMT");
    } else {
      t.SetZoneName(c.zone);
      t.SetZoneOffset(c.offset);
    }
    h->SetHouseSystem(c.houseSystem);
    h->RecordFlag = 1;
    h->NoteNumber = 12;
    if (c.helio) {
      h->HelioDefault = 1;
      h->SetHeliocentric(true);
    }
    h->SetStored(1);
    return h;
  }
  // A fresh horoscope as the kind factory makes it for the record's kind.
  std::unique_ptr<THorBasis> Reader(const TARec& rec) {
    auto h = std::make_unique<THorBasis>(0);
    h->Clear();
    if (ArecGetInt16(rec, kArecKind) == 27) {
      h->HelioDefault = 1;
      h->SetPlaceKnown(false);
    }
    return h;
  }
};

std::vector<TBirthCase> BirthCases() {
  std::vector<TBirthCase> cases = {
      {"TwoPartName", "Anna Maria", "Meier", "MEZ", -1.0, 14, 3, 1979, 2, 0.5, 9.93, 51.53, 1, false},
      {"LongNamesRaiseVersion", "Friederike Wilhelmine", "Müller-Lüdenscheidt", "MEZ", -1.0, 1, 1, 2000, 2, 12.0,
       13.4, 52.5, 1, false},
      {"FourCharacterZone", "Juan", "García", "AEST", -10.0, 5, 11, 1965, 2, 7.25, 151.2, -33.87, 1, false},
      {"LocalMeanTime", "Karl", "Gauß", "LMT", 0.0, 30, 4, 1777, 2, 6.0, 10.0, 51.9, 1, false},
      {"WestAndSouth", "Pedro", "Silva", "BRT", 3.0, 20, 8, 1970, 2, 15.5, -43.2, -22.9, 4, false},
      {"JulianDate", "Martin", "Luther", "LMT", 0.0, 10, 11, 1483, 1, 23.0, 11.55, 51.53, 6, false},
      {"Heliocentric", "", "Helios", "GMT", 0.0, 1, 1, 2000, 2, 12.0, 0.0, 0.0, 1, true},
  };
  // Every house-system code on one birth.
  for (int code = 0; code <= 24; ++code)
    cases.push_back({"HouseSystem", "Erika", "Mustermann", "MEZ", -1.0, 12, 6, 1985, 2, 14.5, 7.0, 48.5, code, false});
  return cases;
}

TEST_F(ExchangeTest, RecordStoredFilledAndStoredAgainKeepsItsBytes) {
  for (const TBirthCase& c : BirthCases()) {
    SCOPED_TRACE(std::string(c.label) + " house " + std::to_string(c.houseSystem));
    auto original = Make(c);
    TARec first;
    original->StoreToArec(first);
    EXPECT_EQ(original->DataPresent, 1);

    auto read = Reader(first);
    read->InitFromArec(first);
    TARec second;
    read->StoreToArec(second);
    EXPECT_EQ(first, second);

    // What the reader holds is the horoscope that was stored.
    EXPECT_EQ(read->GetVorname() + "|" + read->GetNachname(), std::string(c.first) + "|" + c.surname);
    EXPECT_EQ(read->GetTime().GetZoneName(), c.zone);
    EXPECT_EQ(read->GetTime().GetDateCode(), original->GetTime().GetDateCode());
    EXPECT_DOUBLE_EQ(read->GetTime().GetLocalHour(), c.localHour);
    EXPECT_NEAR(read->GetTime().GetJulianDay(), original->GetTime().GetJulianDay(), 1e-7);
    EXPECT_NEAR(read->GetTime().GetZoneOffset(), original->GetTime().GetZoneOffset(), 1e-5);
    EXPECT_EQ(read->GetHouseSystem(), c.helio ? 17 : original->GetHouseSystem());
    EXPECT_EQ(read->GetNotiz(), original->GetNotiz());
    EXPECT_EQ(read->GetSource(), original->GetSource());
    EXPECT_EQ(read->GetCode(4), "xyz");
    EXPECT_EQ(read->RecordFlag, 1);
    EXPECT_EQ(read->NoteNumber, 12);
    EXPECT_EQ(ArecGetInt16(first, kArecKind), c.helio ? 27 : 0);
    if (!c.helio) {
      EXPECT_EQ(read->GetOrt().GetName(), "Göttingen");
      EXPECT_NEAR(read->GetOrt().GetLongitude(), c.longitude, 1e-4);
      EXPECT_NEAR(read->GetOrt().GetLatitude(), c.latitude, 1e-4);
      // The chart is taken from the record, not computed again.
      EXPECT_NEAR(read->HouseCusp(1), original->HouseCusp(1), 1e-4);
      EXPECT_NEAR(read->PlanetLongitude(2), original->PlanetLongitude(2), 1e-4);
      EXPECT_FALSE(read->HousesDirty());
    }
  }
}

// A first name without surname is kept in the single-text form; read back
// it is split at its last word, and from then on the record keeps the
// two-part form: the display name never changes.
TEST_F(ExchangeTest, SingleTextNameReadsBackAsTheSameDisplayName) {
  auto original = Make({"", "Maria Theresia", "", "MES", -2.0, 2, 7, 1990, 2, 23.75, 9.93, 51.53, 1, false});
  TARec first;
  original->StoreToArec(first);
  EXPECT_EQ(first[0], 14);  // a short string: the single-text form

  auto read = Reader(first);
  read->InitFromArec(first);
  EXPECT_EQ(read->GetVorname(), "Maria");
  EXPECT_EQ(read->GetNachname(), "Theresia");
  EXPECT_EQ(read->DisplayName(), "Maria Theresia");

  TARec second;
  read->StoreToArec(second);
  auto again = Reader(second);
  again->InitFromArec(second);
  TARec third;
  again->StoreToArec(third);
  EXPECT_EQ(second, third);
}

// Records of dates that no ephemeris file covers still read and store
// unchanged: the chart comes from the record and is not computed.
TEST_F(ExchangeTest, RecordOfBcYearFilledAndStoredKeepsItsBytes) {
  TArecData d;
  d.First = "Gaius Iulius";
  d.Surname = "Caesar";
  d.Place = "Roma";
  d.Country = "I";
  d.Zone = "LMT";
  d.LocalDay = 15;
  d.LocalMonth = 3;
  d.LocalYear = -44;
  d.LocalHour = 11.0;
  d.Longitude = 12.5;
  d.Latitude = 41.9;
  // 15 March 44 BC (Julian) begins at Julian day 1705425.5; local mean time at
  // 12.5 degrees east is 50 minutes ahead of UT.
  d.DayJd = 1705425.5;
  d.BirthDayJd = 1705425.5;
  d.UtHour = 11.0 - 50.0 / 60.0;
  d.BirthUtHour = d.UtHour;
  d.HouseSystem = 1;
  for (std::size_t i = 0; i < 11; ++i) d.Longitudes[i] = 17.5 * static_cast<double>(i + 1);
  for (std::size_t i = 0; i < 6; ++i) d.Cusps[i] = 120.0 + 30.0 * static_cast<double>(i);
  d.Speeds[1] = 13.25;
  d.SunDistance = 0.9951;
  TARec first;
  StoreArecData(d, first);

  auto read = Reader(first);
  read->InitFromArec(first);
  EXPECT_EQ(read->GetTime().GetYear(), -44);
  EXPECT_EQ(read->GetTime().GetCalendar(), 1);
  EXPECT_NEAR(read->GetTime().GetZoneOffset(), -50.0 / 60.0, 1e-6);
  TARec second;
  read->StoreToArec(second);
  EXPECT_EQ(first, second);
}

// --- AAF -------------------------------------------------------------------------

// The record as another program would read it from the file: written out as
// text and parsed again.

std::vector<std::string> ValuesOf(TChunkHead& head, std::uint8_t type) {
  std::vector<std::string> values;
  for (TChunk* c = &head; c != nullptr; c = c->Next())
    if (c->Type() == type)
      for (int i = 1; i <= c->ValueCount(); ++i) values.push_back(c->GetValue(i));
  return values;
}

int ChunksOf(TChunkHead& head, std::uint8_t type) {
  int n = 0;
  for (TChunk* c = &head; c != nullptr; c = c->Next()) n += c->Type() == type ? 1 : 0;
  return n;
}

TEST_F(ExchangeTest, AafRecordWrittenAndReadGivesTheSameHoroscope) {
  std::vector<TBirthCase> cases = BirthCases();
  cases.resize(6);  // the births without the heliocentric chart and the house systems
  // The house systems that have a word of their own in the format.
  for (int code : {2, 3, 5, 6, 12, 13, 14, 20, 22, 23, 24})
    cases.push_back({"HouseSystem", "Erika", "Mustermann", "MEZ", -1.0, 12, 6, 1985, 2, 14.5, 7.0, 48.5, code, false});
  for (const TBirthCase& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " house " + std::to_string(c.houseSystem));
    auto original = Make(c);
    auto head = ThroughAafText(*original);
    ASSERT_TRUE(head);
    EXPECT_FALSE(head->IsFaultyRecord());
    EXPECT_EQ(head->GetHorKind(), 0);

    auto read = std::make_unique<THorBasis>(0);
    read->Clear();
    read->InitFromAaf(*head);
    EXPECT_EQ(read->GetVorname(), c.first);
    EXPECT_EQ(read->GetNachname(), c.surname);
    EXPECT_EQ(read->GetTime().GetDateCode(), original->GetTime().GetDateCode());
    EXPECT_NEAR(read->GetTime().GetLocalHour(), c.localHour, 1e-9);
    EXPECT_FALSE(read->GetTime().GetTimeUnknown());
    EXPECT_EQ(read->GetTime().GetZoneName(), c.zone);
    // The moment travels as a Julian day of five decimals (0.864 s); the
    // zone offset follows from it.
    EXPECT_NEAR(read->GetTime().GetJulianDay(), original->GetTime().GetJulianDay(), 0.5e-5);
    EXPECT_NEAR(read->GetTime().GetZoneOffset(), original->GetTime().GetZoneOffset(), 0.5e-5 * 24);
    EXPECT_EQ(read->GetOrt().GetName(), "Göttingen");
    EXPECT_EQ(read->GetOrt().CountryCode, "D");
    EXPECT_NEAR(read->GetOrt().GetLongitude(), c.longitude, 1.0 / 3600);
    EXPECT_NEAR(read->GetOrt().GetLatitude(), c.latitude, 1.0 / 3600);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(read->GetCode(i), original->GetCode(i)) << i;
    EXPECT_EQ(read->GetNotiz(), original->GetNotiz());
    EXPECT_EQ(read->GetSource(), original->GetSource());
    EXPECT_EQ(read->GetHouseSystem(), c.houseSystem);
    EXPECT_EQ(read->DataPresent, 1);
    // Positions are computed afresh and agree with the original's.
    EXPECT_NEAR(read->PlanetLongitude(2), original->PlanetLongitude(2), 1e-3);
    EXPECT_NEAR(read->HouseCusp(10), original->HouseCusp(10), 3e-3);
  }
}

TEST_F(ExchangeTest, AafReadingKeepsEveryLineOfTheComment) {
  auto original = Make(BirthCases()[0]);
  original->LongNoteFlag = 1;
  original->LongNote = "Erste Zeile\r\nzweite Zeile";
  auto head = ThroughAafText(*original);
  auto read = std::make_unique<THorBasis>(0);
  read->Clear();
  read->InitFromAaf(*head);
  EXPECT_EQ(read->GetNotiz(), "Erste Zeile");
  EXPECT_EQ(read->LongNoteFlag, 1);
  auto again = ThroughAafText(*read);
  EXPECT_EQ(again->GetComment(), "Erste Zeile\r\nzweite Zeile");
}

// The whole note goes into the comment, whether it came from an exchange
// record (with the comment flag) or from the notes file of a data file.
TEST_F(ExchangeTest, AafWriterTakesTheWholeNoteWhicheverFileItCameFrom) {
  struct Case {
    const char* label;
    std::uint8_t flag;
    const char* longNote;
    const char* comment;
  };
  const Case cases[] = {
      {"FromAnExchangeRecord", 1, "eins\r\nzwei\r\ndrei", "eins\r\nzwei\r\ndrei"},
      {"FromANotesFile", 0, "eins\r\nzwei\r\ndrei", "eins\r\nzwei\r\ndrei"},
      {"OnlyTheShortNote", 0, "", "Zwilling, Angabe der Mutter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto h = Make(BirthCases()[0]);
    h->LongNoteFlag = c.flag;
    h->LongNote = c.longNote;
    auto head = ThroughAafText(*h);
    EXPECT_EQ(head->GetComment(), c.comment);
  }
}

// What the format would read otherwise: a surname with the mark of a
// deleted record, a year that the reader would take for one of the 1900s.
TEST_F(ExchangeTest, AafValuesThatTheFormatWouldMisreadComeBackAsWritten) {
  struct Case {
    const char* surname;
    int year;
    std::uint8_t calendar;
  };
  settings_.AafLpos = 0;  // the ephemeris files do not reach back to these years
  const Case cases[] = {{"#Meier", 1960, 2}, {"#", 1960, 2},  {"Meier", 50, 1},  {"Meier", 10, 1},
                        {"Meier", 99, 1},    {"Meier", 5, 1}, {"Meier", -50, 1}, {"Meier", 100, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.surname) + " " + std::to_string(c.year));
    TBirthCase birth = BirthCases()[0];
    birth.surname = c.surname;
    birth.year = c.year;
    birth.calendar = c.calendar;
    auto h = Make(birth);
    auto head = ThroughAafText(*h);
    EXPECT_FALSE(head->IsDeletedRecord());
    EXPECT_FALSE(head->IsFaultyRecord());
    auto read = std::make_unique<THorBasis>(0);
    read->Clear();
    read->InitFromAaf(*head);
    EXPECT_EQ(read->GetNachname(), c.surname);
    EXPECT_EQ(read->GetTime().GetDateCode(), h->GetTime().GetDateCode());
  }
}

// A file record holds no control character in its texts: one that came with
// a value of an exchange file becomes a blank, a tab stays only in the note.
TEST_F(ExchangeTest, RecordTextsLoseControlCharacters) {
  auto h = Make(BirthCases()[0]);
  h->SetNames("An\nna", "Mei\ter");
  h->SetNotiz("a\tb\r\nc");
  h->SetSource("Ur\x01kunde");
  h->SetCode(2, "x\ry");
  h->GetOrt().SetName("Berlin\r\nX");
  h->GetOrt().CountryCode = "D\r\n";
  TARec rec;
  h->StoreToArec(rec);
  EXPECT_TRUE(IsRecordWellFormed(rec));
  const TArecData d = ReadArecData(rec);
  EXPECT_EQ(d.First, "An na");
  EXPECT_EQ(d.Surname, "Mei er");
  EXPECT_EQ(d.Note, "a\tb  c");
  EXPECT_EQ(d.Source, "Ur kunde");
  EXPECT_EQ(d.Codes[1], "x y");
  EXPECT_EQ(d.Place, "Berlin  X");
  EXPECT_EQ(d.Country, "D  ");
}

struct TPositionCase {
  const char* label;
  int lpos, length;
  bool timeUnknown;
  int chunks;           // -1: one chunk per started group of `length` values
  bool axesWritten;
};

TEST_F(ExchangeTest, AafPositionLinesFollowTheSettings) {
  const TPositionCase cases[] = {
      {"SunToNodeByDefault", 1, 20, false, 1, false},
      {"NoPositions", 0, 20, false, 0, false},
      {"FirstValueOpensItsOwnLineBelowTheLimit", 2, 30, false, -1, true},
      {"EveryPositionLimitTwenty", 2, 20, false, -1, true},
      {"LimitBelowOneGivesEachValueALine", 2, 0, false, -2, true},
      {"TimeUnknownLeavesOutTheAxes", 2, 20, true, -1, false},
  };
  for (const TPositionCase& c : cases) {
    SCOPED_TRACE(c.label);
    settings_.AafLpos = c.lpos;
    settings_.AafLposLength = c.length;
    auto h = Make(BirthCases()[0]);
    h->GetTime().SetTimeUnknown(c.timeUnknown);
    std::unique_ptr<TChunkHead> head;
    h->StoreToAaf(head);
    const std::vector<std::string> values = ValuesOf(*head, kAafLpos);
    const int n = static_cast<int>(values.size());
    const int expected = c.chunks == -1 ? (n + c.length - 1) / c.length : (c.chunks == -2 ? n : c.chunks);
    EXPECT_EQ(ChunksOf(*head, kAafLpos), expected);
    if (c.lpos == 1) {
      ASSERT_EQ(n, 11);
      EXPECT_EQ(values.back().substr(0, 2), "NN");
    }
    if (c.lpos == 2) {
      EXPECT_GT(n, 20);
    }
    if (n > 0) {
      EXPECT_EQ(values.front().substr(0, 2), "So");
      // The Sun in the compact English form, parsed back.
      double sun = -1;
      std::int32_t error = 1;
      ParseZodiacPosTextEn(values.front().substr(2), sun, error);
      EXPECT_EQ(error, 0);
      EXPECT_NEAR(sun, h->PlanetLongitude(1), 1.0 / 60);
    }
    bool axes = false;
    for (const std::string& v : values) axes = axes || v.rfind("AC", 0) == 0 || v.rfind("MC", 0) == 0;
    EXPECT_EQ(axes, c.axesWritten);
    if (c.timeUnknown) {
      EXPECT_EQ(head->GetValue(5), "*");
    }
  }
}

TEST_F(ExchangeTest, AafRecordOfUnknownPlaceWritesStars) {
  auto h = Make(BirthCases()[0]);
  h->SetPlaceKnown(false);
  std::unique_ptr<TChunkHead> head;
  h->StoreToAaf(head);
  EXPECT_EQ(head->GetValue(6), "*");
  EXPECT_EQ(head->GetValue(7), "*");
  TChunk* b93 = head->Next();
  ASSERT_NE(b93, nullptr);
  EXPECT_EQ(b93->Type(), kAafB93);
  EXPECT_EQ(b93->GetValue(2), "*");
  EXPECT_EQ(b93->GetValue(3), "*");
  EXPECT_NE(b93->GetValue(1), "*");
}

TEST_F(ExchangeTest, AafBirthModeWritesNoNamesAndOwnModeNoFurtherChunks) {
  auto h = Make(BirthCases()[0]);
  std::unique_ptr<TChunkHead> head;
  WriteAafHoroscopeChunks(kAafSub, "SUB1_SO", acmBirth, head, *h);
  EXPECT_EQ(head->Key(), "SUB1_SO");
  EXPECT_EQ(head->Type(), kAafSub);
  EXPECT_EQ(head->GetValue(1), "*");
  EXPECT_EQ(head->GetValue(2), "*");
  EXPECT_EQ(head->GetValue(6), "Göttingen");
  EXPECT_EQ(ChunksOf(*head, kAafB93), 1);
  EXPECT_EQ(ChunksOf(*head, kAafCom) + ChunksOf(*head, kAafLpos) + ChunksOf(*head, kAafHpos), 0);

  // The variable's chain is rewritten, not appended to.
  WriteAafHoroscopeChunks(kAafA93, "", acmOwn, head, *h);
  EXPECT_EQ(head->Key(), "A93");
  EXPECT_EQ(head->GetValue(1), "Meier");
  EXPECT_EQ(ChunksOf(*head, kAafB93), 1);
}

TEST_F(ExchangeTest, AafValuesKeepTheirPlaceWhateverTheText) {
  auto h = Make(BirthCases()[0]);
  h->SetNames("  ", "Meier, jun.");
  h->GetOrt().SetName(" ");
  h->SetCode(2, "a,b");
  auto head = ThroughAafText(*h);
  EXPECT_FALSE(head->IsFaultyRecord());
  EXPECT_EQ(head->ValueCount(), 7);
  EXPECT_EQ(head->GetValue(1), "Meier; jun.");
  EXPECT_EQ(head->GetValue(2), "*");
  EXPECT_EQ(head->GetValue(6), "*");
  EXPECT_EQ(head->GetIndexCode(2), "a;b");
  EXPECT_EQ(head->GetIndexCode(3), "");
}

// A stand-in for the place database.
class TFakePlaces : public IAafPlaceLookup {
 public:
  TAafPlaceAnswer Answer;
  std::string AskedName, AskedCountry;
  TAafPlaceAnswer LookUpPlace(const std::string& name, const std::string& country, const CTime&) override {
    AskedName = name;
    AskedCountry = country;
    return Answer;
  }
};

TEST_F(ExchangeTest, AafRecordWithoutCoordinatesTakesPlaceAndZoneFromTheLookUp) {
  const std::vector<std::string> lines = {"#A93:Meier,Anna,*,15.1.2024,13:00,Ein sehr langer Ortsname am See,D",
                                          "#B93:*,*,*,*,*"};
  struct TCase {
    const char* label;
    bool installed;
    bool found;
    const char* place;
    double longitude;
    const char* zone;
    double offset;
  };
  const TCase cases[] = {
      {"Found", true, true, "Seeort", 13.4, "MEZ", -1.0},
      {"NotFoundStillSetsTheZone", true, false, "Ein sehr langer Ortsname am See", 0.0, "", 0.0},
      {"NoDatabase", false, false, "Ein sehr langer Ortsname am See", 0.0, "", 0.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    TFakePlaces places;
    places.Answer.PlaceFound = c.found;
    if (c.found) {
      places.Answer.Name = "Seeort";
      places.Answer.Country = "D";
      places.Answer.Longitude = 13.4;
      places.Answer.Latitude = 52.5;
    }
    places.Answer.ZoneName = c.zone;
    places.Answer.ZoneOffset = c.offset;
    SetAafPlaceLookup(c.installed ? &places : nullptr);
    auto head = ParseAafRecord(lines);
    auto h = std::make_unique<THorBasis>(0);
    h->Clear();
    h->GetTime().SetZoneName("XYZ");
    h->GetTime().SetZoneOffset(5.0);
    h->InitFromAaf(*head);
    SetAafPlaceLookup(nullptr);
    if (c.installed) {
      EXPECT_EQ(places.AskedName, "Ein sehr langer Orts");  // cut to 20 characters
      EXPECT_EQ(places.AskedCountry, "D");
    }
    EXPECT_EQ(h->GetOrt().GetName(), c.place);
    EXPECT_DOUBLE_EQ(h->GetOrt().GetLongitude(), c.longitude);
    EXPECT_EQ(h->GetTime().GetZoneName(), c.zone);
    EXPECT_DOUBLE_EQ(h->GetTime().GetZoneOffset(), c.offset);
    EXPECT_NEAR(h->GetTime().GetJulianDay(), 2460324.5 + (13.0 + c.offset) / 24.0, 1e-9);
  }
}

// Before the first zone of its country a place kept its own mean time: the
// offset is that of its longitude, not the first zone's.
TEST_F(ExchangeTest, AafRecordOfLocalMeanTimeTakesTheOffsetOfItsLongitude) {
  TFakePlaces places;
  places.Answer.PlaceFound = true;
  places.Answer.Name = "München";
  places.Answer.Country = "D";
  places.Answer.Longitude = 11.5755;
  places.Answer.Latitude = 48.1372;
  places.Answer.ZoneName = "LMT";
  places.Answer.ZoneOffset = -1.0;  // the first zone of the country
  SetAafPlaceLookup(&places);
  auto head = ParseAafRecord({"#A93:Meier,Anna,*,1.6.1850,12:00,München,D", "#B93:*,*,*,*,*"});
  auto h = std::make_unique<THorBasis>(0);
  h->Clear();
  h->InitFromAaf(*head);
  SetAafPlaceLookup(nullptr);
  EXPECT_EQ(h->GetTime().GetZoneName(), "LMT");
  EXPECT_NEAR(h->GetTime().GetZoneOffset(), -11.5755 / 15.0, 1e-9);
}

TEST_F(ExchangeTest, AafRecordWithoutTimeReadsNoonWithTheUnknownMark) {
  auto head = ParseAafRecord({"#A93:Meier,Anna,*,15.1.2024,*,Ort,D", "#B93:*,52n30,13e24,-1:00,*"});
  auto h = std::make_unique<THorBasis>(0);
  h->Clear();
  h->InitFromAaf(*head);
  EXPECT_TRUE(h->GetTime().GetTimeUnknown());
  EXPECT_DOUBLE_EQ(h->GetTime().GetLocalHour(), 12.0);
  EXPECT_NEAR(h->GetOrt().GetLatitude(), 52.5, 1e-9);
  EXPECT_NEAR(h->GetOrt().GetLongitude(), 13.4, 1e-9);
  // Without its time the birth has no houses, as in a data file.
  EXPECT_EQ(h->GetHouseSystem(), hsOhneHaeuser);
}

// A record keeps reading as it always did when its texts are beyond what the
// data entry takes: a day the month lacks, arc minutes of 60 or more. A clock
// time of 60 minutes is no clock time: that record is faulty.
TEST_F(ExchangeTest, AafRecordOfAnImpossibleDayOrSixtyArcMinutesIsReadAsBefore) {
  EXPECT_TRUE(ParseAafRecord({"#A93:Meier,Anna,*,31.2.1999,12:60,Ort,D", "#B93:*,52n75,13e60,-1:00,*"})->IsFaultyRecord());
  auto head = ParseAafRecord({"#A93:Meier,Anna,*,31.2.1999,13:00,Ort,D", "#B93:*,52n75,13e60,-1:00,*"});
  ASSERT_NE(head, nullptr);
  EXPECT_FALSE(head->IsFaultyRecord());
  EXPECT_TRUE(head->PassesStructureCheck());
  auto h = std::make_unique<THorBasis>(0);
  h->Clear();
  h->InitFromAaf(*head);
  // 3 March 1999, 13:00 local time
  EXPECT_NEAR(h->GetTime().GetJulianDay() - h->GetTime().GetZoneOffset() / 24, 2451241.0 + 1.0 / 24, 1e-9);
  EXPECT_NEAR(h->GetOrt().GetLatitude(), 53.25, 1e-9);
  EXPECT_NEAR(h->GetOrt().GetLongitude(), 14.0, 1e-9);
}

}  // namespace

namespace {

// Julian day of a Gregorian date at an hour of Universal Time, after the
// integer formula of Fliegel and Van Flandern.
double GregorianJulianDay(int year, int month, int day, double hours) {
  const int a = (14 - month) / 12;
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  const long dayNumber = day + (153 * m + 2) / 5 + 365L * y + y / 4 - y / 100 + y / 400 - 32045;
  return static_cast<double>(dayNumber) - 0.5 + hours / 24.0;
}

// An offset east of Greenwich (hours, whole minutes) in one of the spellings
// other programs write: "5W", "5hw00", "05hw00", "5:30E", "0h40e".
std::string ZoneSpelling(double east, int form) {
  const char big = east < 0 ? 'W' : 'E';
  const char small = east < 0 ? 'w' : 'e';
  const int minutes = static_cast<int>(std::lround(std::fabs(east) * 60));
  const int h = minutes / 60, m = minutes % 60;
  char mm[3];
  std::snprintf(mm, sizeof mm, "%02d", m);
  char hh[3];
  std::snprintf(hh, sizeof hh, "%02d", h);
  switch (form % 5) {
    case 0: return m == 0 ? std::to_string(h) + big : std::to_string(h) + ":" + mm + big;
    case 1: return std::to_string(h) + "h" + small + mm;
    case 2: return std::string(hh) + "h" + small + mm;
    case 3: return std::to_string(h) + ":" + mm + big;
    default: return std::to_string(h) + "h" + mm + small;
  }
}

}  // namespace

// Records without a Julian day: the moment is the clock time less the zone
// and the summer hour of the coordinate line, over seeded random dates,
// clock times, zones of whole quarter hours from 12 west to 14 east, every
// spelling and both daylight-saving flags.
TEST_F(ExchangeTest, AafRecordWithoutJulianDayTakesTheZoneAndSummerHourOfItsLine) {
  std::mt19937 random(80);
  for (int n = 0; n < 400; ++n) {
    const int year = std::uniform_int_distribution<int>(1700, 2099)(random);
    const int month = std::uniform_int_distribution<int>(1, 12)(random);
    const int day = std::uniform_int_distribution<int>(1, 28)(random);
    const int minute = std::uniform_int_distribution<int>(0, 24 * 60 - 1)(random);
    const double east = std::uniform_int_distribution<int>(-48, 56)(random) / 4.0;
    const int summer = std::uniform_int_distribution<int>(0, 1)(random);
    const std::string zone = ZoneSpelling(east, n);
    char clock[8];
    std::snprintf(clock, sizeof clock, "%d:%02d", minute / 60, minute % 60);
    const std::string a93 = "#A93:Zufall,Nr" + std::to_string(n) + ",*," + std::to_string(day) + "." +
                            std::to_string(month) + "." + std::to_string(year) + "," + clock + ",Ort,X";
    const std::string b93 = "#B93:*,40n43,74w00," + zone + "," + std::to_string(summer);
    SCOPED_TRACE(a93 + " " + b93);
    auto head = ParseAafRecord({a93, b93});
    ASSERT_TRUE(head->PassesStructureCheck());
    auto h = std::make_unique<THorBasis>(0);
    h->Clear();
    h->InitFromAaf(*head);
    const double ut = minute / 60.0 - east - summer;
    EXPECT_NEAR(h->GetTime().GetJulianDay(), GregorianJulianDay(year, month, day, ut), 1e-8);
    EXPECT_NEAR(h->GetTime().GetZoneOffset(), -(east + summer), 1e-9);
    EXPECT_NEAR(h->GetTime().GetLocalHour(), minute / 60.0, 1e-9);
  }
}

// A record without coordinates whose place the database does not know: the
// horoscope has no place (not 0° 0°), also after a turn to heliocentric and
// back and in a copy, and is written back with the record's place name and
// country and without coordinates; without a zone the record had, also
// without Julian day and zone. Read again, it is the same horoscope.
TEST_F(ExchangeTest, AafRecordOfAPlaceNotFoundHasNoPlaceAndWritesBackWhatItSaid) {
  struct TCase {
    const char* a93;
    const char* b93;
    int notFound;
    double julianDay;
    const char* writtenB93;
  };
  const TCase cases[] = {
      {"#A93:Meier,Anna,*,15.1.2024,13:00,Qxyzzyhausen,D", "#B93:*,*,*,*,*", 2, 2460325.041667, "*,*,*,*,*"},
      {"#A93:Doe,John,*,17.4.2024,8:00,New York,ZZ", "#B93:*,*,*,5W,1", 1, 2460418.0, "2460418.00000,*,*, 4hW00:00,*"},
      {"#A93:Doe,Jane,*,17.4.2024,8:00,*,*", "#B93:2460418.00000,*,*,*,*", 1, 2460418.0,
       "2460418.00000,*,*, 4hW00:00,*"},
  };
  TFakePlaces places;  // finds nothing
  SetAafPlaceLookup(&places);
  // The record read into a fresh radix, which has no place.
  const auto readWithoutPlace = [](TChunkHead& record, const TCase& c) {
    auto h = std::make_unique<THorBasis>(0);
    h->Clear();
    h->InitFromAaf(record);
    EXPECT_EQ(h->PlaceNotFound, c.notFound);
    EXPECT_FALSE(h->IsPlaceKnown());
    EXPECT_NEAR(h->GetTime().GetJulianDay(), c.julianDay, 1e-6);
    return h;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.a93);
    auto head = ParseAafRecord({c.a93, c.b93});
    auto h = readWithoutPlace(*head, c);
    h->SetHeliocentric(true);
    h->SetHeliocentric(false);
    EXPECT_FALSE(h->IsPlaceKnown());
    auto copy = std::make_unique<THorBasis>(0);
    copy->Assign(*h);
    EXPECT_FALSE(copy->IsPlaceKnown());

    auto written = ThroughAafText(*copy);
    EXPECT_EQ(written->GetValue(6), head->GetValue(6));
    EXPECT_EQ(written->GetValue(7), head->GetValue(7));
    TChunk* b93 = written->Next();
    ASSERT_NE(b93, nullptr);
    EXPECT_EQ(b93->Text(), c.writtenB93);
    auto again = readWithoutPlace(*written, c);
    for (THorBasis* x : {h.get(), copy.get(), again.get()}) x->SetStored(1);
  }
  SetAafPlaceLookup(nullptr);
}

// A written record says the same moment by its date, clock time and zone as
// by its Julian day, in either calendar on either side of the reform: read
// without the Julian day, it gives the moment back. Seeded random dates from
// 1000 to 2099, each kept in the Julian or the Gregorian calendar.
TEST_F(ExchangeTest, AafDateOfEitherCalendarReadsBackWithoutTheJulianDay) {
  std::mt19937 random(1918);
  for (int n = 0; n < 300; ++n) {
    auto h = Make(BirthCases()[0]);
    CEphTime& t = h->GetTime();
    const int year = std::uniform_int_distribution<int>(1000, 2099)(random);
    const int month = std::uniform_int_distribution<int>(1, 12)(random);
    const int day = std::uniform_int_distribution<int>(1, 28)(random);
    const std::uint8_t calendar = std::uniform_int_distribution<int>(1, 2)(random);
    t.SetDate(day, month, year);
    t.SetCalendar(calendar);
    t.SetLocalHour(std::uniform_int_distribution<int>(0, 24 * 60 - 1)(random) / 60.0);
    const double julianDay = t.GetJulianDay();
    auto head = ThroughAafText(*h);
    SCOPED_TRACE(head->GetValue(4) + " calendar " + std::to_string(calendar));
    TChunk* b93 = head->Next();
    ASSERT_NE(b93, nullptr);
    b93->SetValue(1, "*");
    auto back = std::make_unique<THorBasis>(0);
    back->Clear();
    back->InitFromAaf(*head);
    EXPECT_NEAR(back->GetTime().GetJulianDay(), julianDay, 1e-6);
    EXPECT_EQ(back->GetTime().GetCalendar(), calendar);
    h->SetStored(1);
    back->SetStored(1);
  }
}
