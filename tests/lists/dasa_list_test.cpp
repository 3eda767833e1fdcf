#include "lists_fixture.h"

#include "core/astro_math.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/string_lists.h"
#include "lists/dasa_list.h"

#include <string>
#include <vector>

namespace {

class DasaListTest : public ListsTest {
protected:
  DasaListTest()
  {
    // Ayanamsa 0 at the base moment used below.
    Settings().CurrentAyanamsa.SetEpoch(2000);
    Settings().CurrentAyanamsa.SetValueAtEpoch(0);
  }
  static constexpr double kBase = 2451544.5;  // 1.1.2000 0h UT

  struct TLine {
    std::string From, To;
    int Dasa = 0, Bhukti = 0, Antaram = 0;
  };
  // The period lines (after the four leading lines).
  static std::vector<TLine> Lines(TStringList& list)
  {
    std::vector<TLine> lines;
    for (int i = 4; i < list.GetCount(); ++i) {
      const std::string& s = list.Get(i);
      TLine l;
      TMarkupPiece a, b;
      EXPECT_TRUE(ReadMarkupPiece(s, 0, a));
      l.From = s.substr(a.TextStart, a.TextLength);
      const size_t second = s.find(static_cast<char>(kMarkupPiece), a.End);
      EXPECT_TRUE(ReadMarkupPiece(s, second, b));
      l.To = s.substr(b.TextStart, b.TextLength);
      std::vector<int> lords;
      for (size_t k = b.End; k + 1 < s.size(); ++k)
        if (static_cast<uint8_t>(s[k]) == kMarkupPoint) lords.push_back(static_cast<uint8_t>(s[++k]));
      EXPECT_EQ(lords.size(), 3u) << s;
      if (lords.size() == 3) l.Dasa = lords[0], l.Bhukti = lords[1], l.Antaram = lords[2];
      lines.push_back(l);
    }
    return lines;
  }
};

}  // namespace

TEST_F(DasaListTest, LordsAtBirthFromTheSiderealMoon)
{
  ASSERT_NEAR(Settings().CurrentAyanamsa.GetValueAt(kBase), 0, 1e-9);
  // Moon 0°: Ketu throughout, from the birth moment itself.
  const double moment = kBase + 0.4;
  TDasaPosition p = DasaAtBirth(Settings().CurrentAyanamsa.GetValueAt(moment), moment);
  EXPECT_EQ(DasaLordCode(p.Dasa), 14);
  EXPECT_EQ(p.Bhukti, p.Dasa);
  EXPECT_EQ(p.Antaram, p.Dasa);
  EXPECT_NEAR(p.Begin, moment, 1e-9);

  // 100°: Saturn with half of its 19 years left.
  p = DasaAtBirth(100, kBase);
  EXPECT_EQ(DasaLordCode(p.Dasa), 7);
  double end = p.Begin;
  const int saturn = p.Dasa;
  while (p.Dasa == saturn) {
    end += p.Length();
    p.Step();
  }
  EXPECT_NEAR(end - kBase, 9.5 * 365.25, 1e-6);

  // 200°: Jupiter from the start of its dasa.
  p = DasaAtBirth(200, kBase);
  EXPECT_EQ(DasaLordCode(p.Dasa), 6);
  EXPECT_EQ(p.Antaram, p.Dasa);
  EXPECT_NEAR(p.Begin, kBase, 1e-9);
}

TEST_F(DasaListTest, BhuktisLastTheProductOfTheirLordsAndCyclesRepeat)
{
  // The bhukti of Saturn within Jupiter: 16 · 19 / 120 years.
  TDasaPosition p = DasaAtBirth(200, kBase);
  while (DasaLordCode(p.Bhukti) != 7) p.Step();
  double length = 0;
  const int bhukti = p.Bhukti;
  while (p.Bhukti == bhukti) {
    length += p.Length();
    p.Step();
  }
  EXPECT_NEAR(length, 16.0 * 19 / 120 * 365.25, 1e-6);

  TStringList a, b;
  std::string caption;
  const double start = kBase + 3000.3, end = start + 800;
  WriteDasaList(a, caption, 123.4, kBase, start, end);
  EXPECT_EQ(caption, DatumStr(4, start) + "  -  " + DatumStr(4, end));
  WriteDasaList(b, caption, 123.4, kBase, start + 43830, end + 43830);
  const auto la = Lines(a), lb = Lines(b);
  ASSERT_EQ(la.size(), lb.size());
  ASSERT_GT(la.size(), 3u);
  for (size_t i = 0; i < la.size(); ++i) {
    EXPECT_EQ(la[i].Dasa, lb[i].Dasa);
    EXPECT_EQ(la[i].Bhukti, lb[i].Bhukti);
    EXPECT_EQ(la[i].Antaram, lb[i].Antaram);
  }
  // The first line starts at the list start, the last ends at its end.
  EXPECT_EQ(la.front().From, DatumStr(4, start).substr(0, 6));
  EXPECT_EQ(la.back().To, DatumStr(4, end));
  // Consecutive lines follow the scheme.
  TDasaPosition q = DasaAtBirth(123.4, kBase);
  while (DasaLordCode(q.Dasa) != la[0].Dasa || DasaLordCode(q.Bhukti) != la[0].Bhukti || DasaLordCode(q.Antaram) != la[0].Antaram) q.Step();
  for (size_t i = 1; i < la.size(); ++i) {
    q.Step();
    EXPECT_EQ(DasaLordCode(q.Antaram), la[i].Antaram);
  }
  EXPECT_NE(a.Get(3).find("Von - Bis : Dasa Bhukti Antaram"), std::string::npos);
  EXPECT_NE(a.Get(0).find("Ayanamsa : "), std::string::npos);
  EXPECT_EQ(a.Get(2), "");
}

TEST_F(DasaListTest, OneDriverStepFromTheBirthMoment)
{
  PinToday(10, 1, 2000);
  Settings().Main.Dasa.DaysBefore = 9;  // the list starts at 1.1.2000
  Settings().Main.Dasa.DaysAfter = 400;
  TEventListEngine engine;
  engine.Radix = Radix(kBase + 0.75);  // 18h UT
  engine.ListType = ltDasa;
  engine.InitListPeriod(ltDasa, 2);
  engine.RunListCalculation(0);
  engine.RunToEnd();
  const TListState& s = engine.State(ltDasa);
  EXPECT_EQ(s.Step, s.End - s.Start + 1);
  TObjectList& list = engine.Result(ltDasa);
  ASSERT_GT(list.GetCount(), 5);
  // The period reads the last day the settings name; the list ends with it.
  EXPECT_EQ(engine.PeriodText, DatumStr(4, TodayJD() - 9) + "  -  " + DatumStr(4, TodayJD() + 400));
  // The antaram at birth began at the birth moment's elapsed part, not at
  // 0h of the birth day: the periods agree with those of the moment.
  const TDasaPosition birth = DasaAtBirth(engine.Radix->PlanetLongitude(2), kBase + 0.75);
  TDasaPosition p = birth;
  double end = p.Begin + p.Length();
  while (end <= s.Start) {
    p.Step();
    end += p.Length();
  }
  const auto lines = Lines(list);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().To, DatumStr(4, end - ((end - 0.5) - std::floor(end - 0.5))));
  EXPECT_EQ(lines.front().Antaram, DasaLordCode(p.Antaram));
}

TEST_F(DasaListTest, NegativePeriodIsRepaired)
{
  Settings().Main.Dasa.DaysBefore = -10;
  Settings().Main.Dasa.DaysAfter = 5;
  RepairDasaSettings();
  EXPECT_EQ(Settings().Main.Dasa.DaysBefore, 5);
  EXPECT_EQ(Settings().Main.Dasa.DaysAfter, 180);
}

// A list that ends with the end of a day shows that day as its last, in the
// period and on its last line, and lists the antaram that begins on it.
TEST_F(DasaListTest, ListEndingAtTheEndOfADayShowsThatDay)
{
  TDasaPosition p = DasaAtBirth(123.4, kBase);
  while (p.Begin + p.Length() < kBase + 5000 || FracPart(p.Begin + p.Length() - 0.5) < 0.25) {
    p.Begin += p.Length();
    p.Step();
  }
  const double change = p.Begin + p.Length();  // after 6h UT of its day
  const double day = std::floor(change - 0.5) + 0.5;
  const double start = day - 100;
  TStringList lines;
  std::string caption;
  WriteDasaList(lines, caption, 123.4, kBase, start, day + 1);
  EXPECT_EQ(caption, DatumStr(4, start) + "  -  " + DatumStr(4, day));
  EXPECT_NE(lines.Get(1).find(MakeMarkupTag(2, DatumStr(4, day))), std::string::npos);
  const auto all = Lines(lines);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all.back().From, DatumStr(4, day).substr(0, 6)) << "the antaram of the last day";
  EXPECT_EQ(all.back().To, DatumStr(4, day));
  EXPECT_EQ(all[all.size() - 2].To, DatumStr(4, day));
}
