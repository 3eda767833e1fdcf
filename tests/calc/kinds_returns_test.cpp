// The derived-kind base (birth time of its own, direction and key) and the
// return kinds: solar, lunar, lunation and Personar returns.

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "calc/aaf_format.h"
#include "calc/horoscope_record.h"
#include "calc/kinds_derived.h"
#include "core/astro_math.h"
#include "horoscope_fixture.h"

namespace {

constexpr double kJd1986 = 2446636.0497;  // 1986 July 30
constexpr double kMunichLon = 11.5755, kMunichLat = 48.1372;

// Settings with the data-entry defaults a test chooses.
class TEntrySettings : public TDefaultHoroscopeSettings {
 public:
  // Starts from the built-in defaults, so a test sets only the fields it is about.
  TEntryDefaults Entry = TDefaultHoroscopeSettings().EntryDefaults();
  TEntryDefaults EntryDefaults() const override { return Entry; }
};

class DerivedKindTest : public HoroscopeTest {
 protected:
  void SetUp() override {
    HoroscopeTest::SetUp();
    entry_.Selection.fill(true);
    SetHoroscopeSettings(&entry_);
  }
  TEntrySettings entry_;
};

// A horoscope file record and an AAF record, written and read back.
TARec StoredRecord(THorBasis& h) {
  TARec rec;
  h.StoreToArec(rec);
  return rec;
}

// Writes the horoscope as AAF text and parses that text again, so the reader sees lines and not
// the chunk the writer built. A carriage return and a line feed each end a line; the empty piece
// between the two is dropped.
std::unique_ptr<TChunkHead> ReparsedAaf(THorBasis& h) {
  std::unique_ptr<TChunkHead> head;
  h.StoreToAaf(head);
  std::vector<std::string> lines;
  std::string text = AafRecordText(*head);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return ParseAafRecord(lines);
}

// --- the derived-kind base ---------------------------------------------------

TEST_F(DerivedKindTest, BirthTimeIsItsOwnObjectAndItsChangeRecomputes) {
  THorErgBasis h(10);
  EXPECT_EQ(h.DerivedKind, 1);
  EXPECT_EQ(h.AgeFlag, 1);
  // Birth and event have separate time objects, while the place is one shared object, so changing
  // the place changes it for both.
  EXPECT_NE(&h.GetBirthTime(), &h.GetTime());
  EXPECT_EQ(&h.GetBirthOrt(), &h.GetOrt());

  h.GetTime().SetJulianDay(kJd1986);
  h.GetBirthTime().SetJulianDay(kJd1986 - 9000);
  // Marked as stored after the times are set, so that the 0 checked below can come only from
  // SetBirthTime.
  h.SetStored(1);
  EXPECT_DOUBLE_EQ(h.GetTime().GetJulianDay(), kJd1986);
  // Positions belong to the event, so moving the birth by 1000 days must leave the Sun where it
  // was.
  const double before = h.PlanetLongitude(1);
  CEphTime birth;
  birth.SetJulianDay(kJd1986 - 8000);
  h.SetBirthTime(birth);
  EXPECT_EQ(h.IsStored(), 0) << "a new birth time marks the horoscope changed";
  EXPECT_DOUBLE_EQ(h.GetBirthTime().GetJulianDay(), kJd1986 - 8000);
  EXPECT_DOUBLE_EQ(h.PlanetLongitude(1), before) << "the event moment stands";
}

struct TClearCase {
  int kind;
  int expectedDirection;
  std::uint32_t expectedKey;
};

class DerivedClearTest : public DerivedKindTest, public ::testing::WithParamInterface<TClearCase> {};

// Each kind picks its own values from the entry defaults: 5 the solar arc, 11 the lunar arc, 7 and
// 35 the primary, 8 the tertiary and 14 the Multi values. Kind 6 takes a direction and ends with
// key 1; kinds 1 and 10 end with 1 for both.
TEST_P(DerivedClearTest, ClearTakesDirectionAndKeyOfTheKindFromTheSettings) {
  entry_.Entry.SolarArcDirection = -1;
  entry_.Entry.SolarArcKey = 2;
  entry_.Entry.LunarArcDirection = 1;
  entry_.Entry.LunarArcKey = 2;
  entry_.Entry.PrimaryDirection = -1;
  entry_.Entry.PrimaryKey = 3;
  entry_.Entry.TertiaryDirection = -1;
  entry_.Entry.TertiaryKey = 4;
  entry_.Entry.MultiDirection = 7;  // not a direction: +1
  entry_.Entry.MultiKey = 5;
  entry_.Entry.SecondaryDirection = -1;
  const TClearCase& c = GetParam();
  THorErgBasis h(c.kind);
  // A value that no case expects, so Clear has to overwrite it to pass.
  h.SetKey(99);
  h.Clear();
  EXPECT_EQ(h.GetDirection(), c.expectedDirection) << "kind " << c.kind;
  EXPECT_EQ(h.GetKey(), c.expectedKey) << "kind " << c.kind;
  EXPECT_EQ(h.DerivedKind, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DerivedClearTest,
                         ::testing::Values(TClearCase{5, -1, 2}, TClearCase{11, 1, 2}, TClearCase{7, -1, 3},
                                           TClearCase{35, -1, 3}, TClearCase{8, -1, 4}, TClearCase{14, 1, 5},
                                           TClearCase{6, -1, 1}, TClearCase{1, 1, 1}, TClearCase{10, 1, 1}));

TEST_F(DerivedKindTest, ConverseTitleCarriesRExceptForTransits) {
  struct {
    int kind;
    int direction;
    int width;
    // Width 0 asks for the full title and -1 for the short form, which has no R even though the
    // direction is converse. Kinds 10, 13 and 32 carry no R at direction -1.
    const char* title;
  } cases[] = {
      {5, -1, 0, "R-Sonnenbogen"}, {5, 1, 0, "Sonnenbogen"}, {5, -1, -1, "Sb"},
      {10, -1, 0, "Transit"},      {13, -1, 0, "Pränatal"},  {32, -1, 0, "Solar-Zyklus"},
      {6, -1, 5, "R-Se.."},
  };
  for (const auto& c : cases) {
    THorErgBasis h(c.kind);
    h.SetDirection(c.direction);
    EXPECT_EQ(h.GetKindTitle(c.width), c.title) << "kind " << c.kind << " width " << c.width;
  }
}

TEST_F(DerivedKindTest, TakeOverBaseTakesTheBirthAndSetsTheEventToTheClockTime) {
  entry_.Time.SetJulianDay(kJd1986 + 5000);
  auto radix = Radix(kJd1986, kMunichLon, kMunichLat, 3);
  radix->SetNames("Anna", "Meier");
  THorErgBasis h(10);
  h.TakeOverBase(*radix);
  EXPECT_DOUBLE_EQ(h.GetBirthTime().GetJulianDay(), kJd1986);
  EXPECT_DOUBLE_EQ(h.GetTime().GetJulianDay(), kJd1986 + 5000);
  EXPECT_DOUBLE_EQ(h.GetOrt().GetLongitude(), kMunichLon);
  EXPECT_EQ(h.GetHouseSystem(), 3);
  EXPECT_EQ(h.DisplayName(), "Anna Meier");
  EXPECT_EQ(h.DerivedKind, 1);
}

TEST_F(DerivedKindTest, AssignCopiesBirthDirectionAndKeyButNotFromARadix) {
  THorErgBasis source(5);
  source.GetBirthTime().SetJulianDay(kJd1986);
  source.GetTime().SetJulianDay(kJd1986 + 100);
  source.SetDirection(-1);
  source.SetKey(2);
  THorErgBasis target(5);
  target.Assign(source);
  EXPECT_DOUBLE_EQ(target.GetBirthTime().GetJulianDay(), kJd1986);
  EXPECT_DOUBLE_EQ(target.GetTime().GetJulianDay(), kJd1986 + 100);
  EXPECT_EQ(target.GetDirection(), -1);
  EXPECT_EQ(target.GetKey(), 2u);
  EXPECT_TRUE(target.SameParameters(source));
  // The copied birth time is hooked: changing it marks the copy changed.
  target.GetBirthTime().SetJulianDay(kJd1986 + 1);
  EXPECT_EQ(target.IsStored(), 0);

  auto radix = Radix(kJd1986 - 50, kMunichLon, kMunichLat);
  THorErgBasis fromRadix(5);
  // Assigning a radix copies its time into the event and leaves the birth time cleared. To get the
  // birth from a radix, a caller has to use TakeOverBase.
  fromRadix.Assign(*radix);
  EXPECT_DOUBLE_EQ(fromRadix.GetTime().GetJulianDay(), kJd1986 - 50);
  CEphTime cleared;
  cleared.Clear();
  EXPECT_DOUBLE_EQ(fromRadix.GetBirthTime().GetJulianDay(), cleared.GetJulianDay())
      << "a radix has no birth time of its own to copy";
  EXPECT_FALSE(fromRadix.SameParameters(*radix));
}

// One signed byte holds both values: the sign is the direction and the size is the key, so
// direction -1 with key 6 is stored as -6 and read back as -1 and 6. A key of 0 would leave no
// sign to read.
TEST_F(DerivedKindTest, RecordByte332HoldsDirectionTimesKey) {
  struct {
    int direction;
    std::uint32_t key;
    std::int8_t byte;
  } cases[] = {{1, 1, 1}, {-1, 1, -1}, {-1, 2, -2}, {1, 5, 5}, {-1, 6, -6}};
  for (const auto& c : cases) {
    THorErgBasis h(5);
    h.SetDirection(c.direction);
    h.SetKey(c.key);
    const TARec rec = StoredRecord(h);
    EXPECT_EQ(static_cast<std::int8_t>(rec[kArecKindByte]), c.byte);
    THorErgBasis back(5);
    // Set to the opposite first, so the direction can match only if the record supplied it.
    back.SetDirection(-c.direction);
    back.InitFromArec(rec);
    EXPECT_EQ(back.GetDirection(), c.direction) << int{c.byte};
    EXPECT_EQ(back.GetKey(), c.key) << int{c.byte};
    EXPECT_EQ(StoredRecord(back), rec);
  }
}

// In the cases with an empty text a key or direction of 1 is left out of the record, so the reader
// must take a missing value as 1. Kind 14 writes the letters O and W for variants 4 and 5 and the
// number for variant 2.
TEST_F(DerivedKindTest, AafNamedValuesCarryDirectionAndKeyOfTheKind) {
  struct {
    int kind;
    int direction;
    std::uint32_t key;
    const char* name;
    const char* text;  // "" when the value is absent
  } cases[] = {
      {5, -1, 2, "VelSun", "VelSunRadix"},   {5, 1, 1, "VelSun", ""},
      {11, -1, 2, "VelMoon", "VelMoonRadix"}, {7, 1, 2, "Primaer-Key", "1GradProJahr"},
      {34, -1, 1, "Direction", "-1"},         {6, 1, 1, "Direction", ""},
      {14, 1, 4, "Multi", "O"},               {14, 1, 5, "Multi", "W"},
      {14, 1, 2, "Multi", "2"},               {14, -1, 3, "Direction", "-1"},
      {8, -1, 5, "Tertiaer-Key", "TD24"},
      {8, 1, 6, "Tertiaer-Key", "Tertiaer-2"},
  };
  for (const auto& c : cases) {
    THorErgBasis h(c.kind);
    h.SetDirection(c.direction);
    h.SetKey(c.key);
    std::unique_ptr<TChunkHead> head = ReparsedAaf(h);
    EXPECT_EQ(head->GetChunkNamedValue(kAafInfo, "Sub"), "1");
    EXPECT_EQ(head->GetChunkNamedValue(kAafInfo, c.name), c.text) << "kind " << c.kind;
    THorErgBasis back(c.kind);
    // The opposite direction is set beforehand, so a record without a Direction value has to bring
    // it back to 1 and not leave it alone.
    back.SetDirection(-c.direction);
    back.InitFromAaf(*head);
    EXPECT_EQ(back.GetDirection(), c.direction) << "kind " << c.kind;
    EXPECT_EQ(back.GetKey(), c.key) << "kind " << c.kind;
  }
}

// An unknown text gives key 1 and does not fail the read, as "anything" and "x" show. The longer
// word "west" is accepted for W and gives 5.
TEST_F(DerivedKindTest, AafTextsAreReadTrimmedAndWithoutRegardToCase) {
  struct {
    int kind;
    const char* values;
    int direction;
    std::uint32_t key;
  } cases[] = {
      {5, "Direction= -1 ,VelSun=velsunradix", -1, 2},
      {11, "VelMoon=anything", 1, 1},
      {14, "Multi=west", 1, 5},
      {14, "Multi=x", 1, 1},
      {8, "Tertiaer-Key=td12", 1, 4},
  };
  for (const auto& c : cases) {
    // The record is put together by hand from a header line and one info chunk, to try spellings
    // other than those the cases above write.
    auto head = ParseAafRecord({"#A93:*,*,*,1.1.1990,12:00,Ort,D", std::string("#INFO_DALVOS:") + c.values});
    THorErgBasis h(c.kind);
    h.InitFromAaf(*head);
    EXPECT_EQ(h.GetDirection(), c.direction) << c.values;
    EXPECT_EQ(h.GetKey(), c.key) << c.values;
  }
}

}  // namespace
