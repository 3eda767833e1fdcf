// Sensitive points: the definition grammar of pars.ini, compiling and
// evaluating day and night formulas, the cache record of pars.x32, and when
// the cache is read, rebuilt or refused.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/exceptions.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "formula/formula_entry.h"
#include "formula/sensitive_points.h"
#include "formula_fixture.h"

namespace {

// Checks the sensitive points from the definition line through compiling and evaluating to the
// cache file. A definition is parsed first, which leaves it uncompiled; evaluating needs a
// horoscope set in the point, and SetUp supplies one day chart and one night chart to choose
// between the two formulas. The list tests put pars.ini and pars.x32 into the same folder and tell
// from Rebuilt whether the points came from the cache or from the ini. File times decide there
// too, so the order of writing and ageing files matters.
class SensitivePointsTest : public FormulaTest {
 protected:
  void SetUp() override
  {
    FormulaTest::SetUp();
    Params = std::make_unique<CParameter>();
    Params->Folders[dfParameter] = Folder() + "/";
    // Greenwich on 1 June 2000: the Sun stands high at noon and below the
    // horizon at midnight.
    Day = Chart(DateToJD(1, 6, 2000, 2) + 0.5);
    // The same Julian day without the added half is midnight, twelve hours before the day chart.
    Night = Chart(DateToJD(1, 6, 2000, 2));
    ASSERT_EQ(Day->IsDayChart(), 1);
    ASSERT_EQ(Night->IsDayChart(), -1);
  }
  void TearDown() override
  {
    Params.reset();
    FreeSharedFormel();
    FormulaTest::TearDown();
  }

  std::string Folder() const { return Dir.path().toStdString(); }
  std::string IniPath() const { return Folder() + "/pars.ini"; }
  std::string CachePath() const { return Folder() + "/pars.x32"; }
  static std::unique_ptr<THorBasis> Chart(double jd)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->GetOrt().SetLatitude(51.48);
    h->GetTime().SetJulianDay(jd);
    h->SetStored(1);
    return h;
  }
  // Bytes go out unchanged, without text mode, so line ends and code page characters reach the
  // file exactly as given.
  void WriteFile(const std::string& path, const std::string& bytes)
  {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  std::string ReadFile(const std::string& path)
  {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
  }
  // Makes the file older than now by the seconds.
  static void Age(const std::string& path, int seconds)
  {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds));
  }
  void WriteIni(const std::string& section)
  {
    WriteFile(IniPath(), "[sensitive Punkte]\r\n" + section);
    // The ini is set back by 100 seconds so that a cache written next is clearly newer, whatever
    // the resolution of the file times.
    Age(IniPath(), 100);
  }

  std::unique_ptr<CParameter> Params;
  std::unique_ptr<THorBasis> Day;
  std::unique_ptr<THorBasis> Night;
};

TEST_F(SensitivePointsTest, DefinitionLinesGiveNameSelectionAndFormulas)
{
  struct TCase {
    const char* Line;
    bool Kept;
    const char* Name;
    uint8_t Selected;
    const char* DayFormula;
    const char* NightFormula;
  };
  // The first field may be the asterisk, or empty, as the selection mark; then day and night
  // formula follow. Any other first field is already the day formula. So ",SO" gives SO for the
  // day, and ",,SO" leaves the day empty and gives SO for the night. A backslash keeps a comma
  // inside a formula, and a night formula equal to the day formula is dropped.
  const TCase cases[] = {
      {"Glück = *,SO+MO,SO-MO", true, "Glück", 1, "SO+MO", "SO-MO"},
      {"Gleich=SO+MO, SO+MO", true, "Gleich", 0, "SO+MO", ""},
      {"Haus=HAUS(SO\\,1),MO", true, "Haus", 0, "HAUS(SO,1)", "MO"},
      {"Komma=,SO", true, "Komma", 0, "SO", ""},
      {"Zwei=,,SO", true, "Zwei", 0, "", "SO"},
      {"  Leer  =  SO  ", true, "Leer", 0, "SO", ""},
      {"Ohne Gleichheitszeichen", false, "", 0, "", ""},
      {"; Kommentar=SO", false, "", 0, "", ""},
      {"[Abschnitt]=SO", false, "", 0, "", ""},
      {"", false, "", 0, "", ""},
  };
  for (const TCase& c : cases) {
    TSensitiverPunkt p;
    EXPECT_EQ(p.ParseDefinition(c.Line), c.Kept) << c.Line;
    // For a refused line the remaining columns of the table have no meaning.
    if (!c.Kept) continue;
    EXPECT_EQ(p.GetName(), c.Name) << c.Line;
    EXPECT_EQ(p.IsSelected(), c.Selected) << c.Line;
    EXPECT_EQ(p.TagFormel(), c.DayFormula) << c.Line;
    EXPECT_EQ(p.NachtFormel(), c.NightFormula) << c.Line;
    // Parsing compiles nothing; it marks both formulas as still to be compiled, even where one is
    // empty.
    EXPECT_EQ(p.State(), spCompileBoth) << c.Line;
  }
}

TEST_F(SensitivePointsTest, CompiledStateAndTheFormulaOfDayAndNight)
{
  struct TCase {
    const char* Line;
    uint8_t State;
    int DayPoint;    // the point the day chart reads; 0 for none (-1)
    int NightPoint;
  };
  // One bad formula fails the whole point: E yields nothing by day although SO alone would
  // compile, and F fails because the day formula is missing. B counts as day only, since its equal
  // night formula was dropped, and so reads point 1 in both charts.
  const TCase cases[] = {
      {"A=*,SO,MO", spDayAndNight, 1, 2},
      {"B=SO,SO", spDayOnly, 1, 1},
      {"C=SO", spDayOnly, 1, 1},
      {"D=SO+", spFailed, 0, 0},
      {"E=SO,MO+", spFailed, 0, 0},
      {"F=,,MO", spFailed, 0, 0},
  };
  for (const TCase& c : cases) {
    TSensitiverPunkt p;
    ASSERT_TRUE(p.ParseDefinition(c.Line));
    EXPECT_EQ(p.CompileFormulas(), c.State == spDayAndNight || c.State == spDayOnly) << c.Line;
    EXPECT_EQ(p.State(), c.State) << c.Line;
    for (THorBasis* h : {Day.get(), Night.get()}) {
      p.Horoscope = h;
      const int point = h == Day.get() ? c.DayPoint : c.NightPoint;
      if (point == 0) {
        // A failed point answers -1, which is no longitude, and gives empty texts.
        EXPECT_EQ(p.Evaluate(), -1) << c.Line;
        EXPECT_EQ(p.GetValueText(), "") << c.Line;
        EXPECT_EQ(p.GetActiveFormel(), "") << c.Line;
      } else {
        EXPECT_NEAR(p.Evaluate(), h->PlanetLongitude(point), 1e-9) << c.Line;
        EXPECT_FALSE(p.GetValueText().empty()) << c.Line;
      }
    }
  }
  TSensitiverPunkt p;
  ASSERT_TRUE(p.ParseDefinition("A=SO,MO"));
  p.Horoscope = Night.get();
  // CompileFormulas was not called for this point, so the compiled form read next is made on
  // demand.
  EXPECT_EQ(p.GetActiveFormel(), "MO");
  // The braces give the two bytes 26 and 2. Round brackets would mean 26 copies of the character
  // 2.
  EXPECT_EQ(p.GetActiveDarst(), (std::string{26, 2}));
  // Without a horoscope there is neither day nor night to choose, and the result is again -1.
  p.Horoscope = nullptr;
  EXPECT_EQ(p.Evaluate(), -1);
  // A changed day formula compiles the day formula alone.
  p.SetTagFormel("ME");
  EXPECT_EQ(p.State(), spCompileDay);
  // The value of ME shows that the pending day formula is compiled by Evaluate itself.
  p.Horoscope = Day.get();
  EXPECT_NEAR(p.Evaluate(), Day->PlanetLongitude(3), 1e-9);
}

TEST_F(SensitivePointsTest, FormulasWhoseCompiledFormDoesNotFitTheCacheFail)
{
  // 52 points need a reference table of 260 bytes: cut to 255 it would no
  // longer read.
  std::string formula = "SO";
  // Each SO gets its own entry of five bytes in the reference table, repeated or not, so 52 of
  // them make 52 * 5 = 260.
  for (int i = 1; i < 52; ++i) formula += "+SO";
  TSensitiverPunkt p;
  ASSERT_TRUE(p.ParseDefinition("Lang=" + formula));
  EXPECT_FALSE(p.CompileFormulas());
  EXPECT_EQ(p.State(), spFailed);
  p.Horoscope = Day.get();
  EXPECT_EQ(p.Evaluate(), -1);
  TSensitiverPunkt shorter;
  // Nine characters fewer are three times "+SO", which leaves 49 points and 49 * 5 = 245 bytes,
  // within the limit of 255.
  ASSERT_TRUE(shorter.ParseDefinition("Kurz=" + formula.substr(0, formula.size() - 9)));
  EXPECT_TRUE(shorter.CompileFormulas());
}

TEST_F(SensitivePointsTest, PlainPositionCompilesItsOwnList)
{
  int error = 0;
  // Another formula is compiled first, so a result left over from it would show up in the value of
  // the plain position below.
  CheckFormel("SO + MO", error);
  TSensitiverPunkt p;
  ASSERT_TRUE(p.ParseDefinition("Fest=12Wid30"));
  ASSERT_TRUE(p.CompileFormulas());
  p.Horoscope = Day.get();
  // 12 degrees 30 minutes in the first sign are 12 + 30/60 = 12.5.
  EXPECT_DOUBLE_EQ(p.Evaluate(), 12.5);
}

TEST_F(SensitivePointsTest, CacheRecordInItsBytes)
{
  TSensitiverPunkt p;
  ASSERT_TRUE(p.ParseDefinition("Glück=*,SO+MO"));
  std::string record;
  // Writing compiles a pending point first, which is why the record below already carries
  // spDayOnly and a compiled list.
  p.WriteToCache(record);
  std::string list, references;
  ASSERT_EQ(CompileNumericFormel("SO+MO", list, references), 0);
  const std::string darst = {26, 1, '+', 26, 2};
  // A length field is four bytes, low byte first, and holds the length plus one. An empty string
  // is therefore stored as 1.
  const auto len = [](size_t n) {
    return std::string{static_cast<char>(n + 1), 0, 0, 0};
  };
  // The head has 8 bytes with the state at 4 and the selection at 5, then nine length fields of 4
  // bytes, 8 + 36 = 44 in all. The strings follow, each behind its own length byte, and the four
  // empty night strings are left out. The name is in the Windows code page, and its literal is
  // split because the c after FC would be read as another hex digit.
  const std::string expected = std::string{0, 0, 0, 0, spDayOnly, 1, 0, 0} + len(5) + len(5) + len(list.size()) +
                               len(10) + len(darst.size()) + len(0) + len(0) + len(0) + len(0) +
                               "\x05Gl\xFC" "ck" + "\x05SO+MO" + static_cast<char>(list.size()) + list + "\x0A" +
                               references + "\x05" + darst;
  EXPECT_EQ(record, expected);
  // Each reference takes five bytes with the number of the point in the third. The length 10 is
  // given because the zero bytes would otherwise end the string early.
  EXPECT_EQ(references, std::string("\xFF\xFF\x01\x00\x00\xFF\xFF\x02\x00\x00", 10));

  TSensitiverPunkt back;
  size_t pos = 0;
  ASSERT_TRUE(back.ReadFromCache(record, pos));
  // The position ends behind the record, where a following one would start.
  EXPECT_EQ(pos, record.size());
  EXPECT_EQ(back.GetName(), "Glück");
  EXPECT_EQ(back.TagDarst(), darst);
  EXPECT_EQ(back.State(), spDayOnly);
  EXPECT_EQ(back.IsSelected(), 1);

  // With a night formula the night strings follow.
  TSensitiverPunkt night;
  ASSERT_TRUE(night.ParseDefinition("N=SO,MO"));
  std::string both;
  night.WriteToCache(both);
  pos = 0;
  TSensitiverPunkt nightBack;
  ASSERT_TRUE(nightBack.ReadFromCache(both, pos));
  EXPECT_EQ(nightBack.NachtFormel(), "MO");
  EXPECT_EQ(nightBack.State(), spDayAndNight);
  nightBack.Horoscope = Night.get();
  // The point read back evaluates its stored night list, here the Moon.
  EXPECT_NEAR(nightBack.Evaluate(), Night->PlanetLongitude(2), 1e-9);

  // A control character typed into a name is kept as a blank: the cache
  // refuses records that hold one.
  TSensitiverPunkt typed;
  typed.SetName("Tab\tName");
  typed.SetTagFormel("SO");
  std::string typedRecord;
  typed.WriteToCache(typedRecord);
  TSensitiverPunkt typedBack;
  pos = 0;
  ASSERT_TRUE(typedBack.ReadFromCache(typedRecord, pos));
  EXPECT_EQ(typedBack.GetName(), "Tab Name");
}

TEST_F(SensitivePointsTest, DamagedCacheRecordsAreRefused)
{
  TSensitiverPunkt p;
  ASSERT_TRUE(p.ParseDefinition("A=SO+MO,MO"));
  std::string good;
  p.WriteToCache(good);
  // The head takes 44 bytes, the name A with its length byte 2, SO+MO with its length byte 6, and
  // the length byte of the list 1, so the list starts at 53.
  const size_t lisp = 44 + 2 + 6 + 1;  // the first byte of the day list
  struct TCase {
    const char* What;
    std::function<void(std::string&)> Damage;
  };
  // Offsets 8 and 9 are the low bytes of the first length field, and 0 and 2 there make 512.
  // Offset 44 is the length byte of the name, 45 its only character and 4 the state. Forty bytes
  // are less than the head of 44.
  const TCase cases[] = {
      {"cut", [](std::string& s) { s.resize(s.size() - 1); }},
      {"head cut", [](std::string& s) { s.resize(40); }},
      {"string over 255", [](std::string& s) { s[8] = 0; s[9] = 2; }},
      {"length byte disagrees", [](std::string& s) { s[44] = 3; }},
      {"control character in the name", [](std::string& s) { s[45] = 7; }},
      {"list that does not read", [lisp](std::string& s) { s[lisp] = 29; }},
      {"unknown state", [](std::string& s) { s[4] = 9; }},
  };
  for (const TCase& c : cases) {
    // Each case damages its own copy, so the faults do not add up.
    std::string bytes = good;
    c.Damage(bytes);
    TSensitiverPunkt back;
    size_t pos = 0;
    EXPECT_FALSE(back.ReadFromCache(bytes, pos)) << c.What;
  }
}

TEST_F(SensitivePointsTest, NoFilesNoPoints)
{
  TSensitivePunkteListe list;
  // Missing files count as an empty list, not as an error, and no cache is created for it.
  EXPECT_NO_THROW(list.LoadAllPoints());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(CachePath()));
}

TEST_F(SensitivePointsTest, NewerIniIsRebuiltThenOnlyTheSelectedPointsLoad)
{
  // pars.ini is a settings file in the Windows code page.
  WriteIni("Gl\xFC" "ck=*,SO+MO,SO-MO\r\nZweiter=MO\r\n; Kommentar\r\nDritter=*,ME\r\n");
  TSensitivePunkteListe list;
  // The cache does not exist yet, so the list is built from the ini. The list keeps the two
  // selected points, while the cache receives all three, as LoadAllPoints shows below without
  // rebuilding.
  list.LoadSelectedPoints();
  EXPECT_TRUE(list.Rebuilt());
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetPoint(0)->GetName(), "Glück");
  EXPECT_EQ(list.GetPoint(1)->GetName(), "Dritter");
  // The definition line is put together again from the point, with the asterisk and without the
  // blanks.
  EXPECT_EQ(list.Line(0), "Glück=*,SO+MO,SO-MO");
  list.LoadSelectedPoints();
  EXPECT_FALSE(list.Rebuilt());
  EXPECT_EQ(list.Count(), 2);
  list.LoadAllPoints();
  EXPECT_FALSE(list.Rebuilt());
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetPoint(1)->GetName(), "Zweiter");
  EXPECT_EQ(list.GetPoint(0)->State(), spDayAndNight);
  // pars.ini changed after the cache: built anew.
  WriteFile(IniPath(), "[sensitive Punkte]\r\nNeu=SA\r\n");
  list.LoadAllPoints();
  EXPECT_TRUE(list.Rebuilt());
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetPoint(0)->GetName(), "Neu");
}

TEST_F(SensitivePointsTest, CutOrBrokenCacheIsRebuiltFromTheIni)
{
  WriteIni("A=*,SO\r\nB=MO\r\n");
  TSensitivePunkteListe list;
  list.LoadAllPoints();
  ASSERT_EQ(list.Count(), 2);
  const std::string cache = ReadFile(CachePath());
  struct TCase {
    const char* What;
    std::string Bytes;
  };
  std::string broken = cache;
  // Head 44, name A 2, formula SO 3 and the length byte of the list 1 put the first byte of the
  // list at 50.
  broken[44 + 2 + 3 + 1] = 5;  // the first byte of A's compiled list
  const TCase cases[] = {{"cut", cache.substr(0, cache.size() - 3)}, {"broken list", broken}};
  for (const TCase& c : cases) {
    // The damaged file is newer than the ini, which was set back in time, so its content and not
    // its date has to cause the rebuild.
    WriteFile(CachePath(), c.Bytes);
    list.LoadAllPoints();
    EXPECT_TRUE(list.Rebuilt()) << c.What;
    ASSERT_EQ(list.Count(), 2) << c.What;
    list.GetPoint(0)->Horoscope = Day.get();
    EXPECT_NEAR(list.GetPoint(0)->Evaluate(), Day->PlanetLongitude(1), 1e-9) << c.What;
    // The rebuilt file equals the first one byte for byte, since the records hold nothing that
    // depends on the moment of writing.
    EXPECT_EQ(ReadFile(CachePath()), cache) << c.What;
  }
}

TEST_F(SensitivePointsTest, CacheWithoutIniKeepsItsPointsAndAFailedWriteKeepsTheOldCache)
{
  std::vector<std::unique_ptr<TSensitiverPunkt>> points;
  for (const char* line : {"Eins=SO", "Zwei=*,MO,SA"}) {
    points.push_back(std::make_unique<TSensitiverPunkt>());
    ASSERT_TRUE(points.back()->ParseDefinition(line));
  }
  // No pars.ini exists in this test, so the cache is the sole source and must not be treated as
  // outdated.
  WriteSensitivePointCache({points[0].get(), points[1].get()});
  TSensitivePunkteListe list;
  list.LoadAllPoints();
  EXPECT_FALSE(list.Rebuilt());
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetPoint(1)->NachtFormel(), "SA");
  list.LoadSelectedPoints();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetPoint(0)->GetName(), "Zwei");

  const std::string before = ReadFile(CachePath());
  Params->Folders[dfParameter] = Folder() + "/fehlt/nicht/da/";
  // The folder does not exist. The failure comes out as an exception, and the file already in the
  // proper folder is not touched.
  EXPECT_THROW(WriteSensitivePointCache({points[0].get()}), EInOutError);
  Params->Folders[dfParameter] = Folder() + "/";
  EXPECT_EQ(ReadFile(CachePath()), before);
}

}  // namespace
