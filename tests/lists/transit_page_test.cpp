// The transit page as the user opens it from "&Transitliste" over a chart.
#include "tests/lists/ausl_form_fixture.h"
#include "tests/markup_cells.h"

#include "calc/aspects.h"

#include <string>
#include <tuple>
#include <vector>

namespace {

// The points and the aspect of a line as the page shows them: the running
// point in the "Transit" column, then the aspect, then the radix point.
struct TShownTransit {
  std::string Start;  // the span's first day
  int Radix, Running, Aspect;
};

int SymbolNumber(const std::string& cell, const char* kind)
{
  const size_t at = cell.find(std::string("<") + kind + " ");
  return at == std::string::npos ? -1 : std::stoi(cell.substr(at + 3));
}

// "&Transitliste" over a chart of the period's first day in Berlin, 0h UT:
// 05.03.2025, today (10.03.2025) less five days.
TAuslForm* OpenTransitsOfThePeriodsFirstDay(TMainForm& main)
{
  std::unique_ptr<THorBasis> h = MakeHoroscope(0);
  h->SetNames("Anfang", "Periode");
  h->GetOrt().SetLongitude(13.4);
  h->GetOrt().SetLatitude(52.5);
  h->GetTime().SetJulianDay(2460739.5);
  h->SetStored(1);
  main.ShowChartWindow(std::move(h), nullptr);
  QApplication::processEvents();
  main.Action("menTransitliste")->trigger();
  return TAuslForm::Instance();
}

}  // namespace

// A chart of the period's first day, 0h UT: every running point starts the
// period in conjunction with its own radix place, and the slow ones in
// aspects to each other's, so many spans begin in the same sample. Lines of
// one moment are ordered by the radix point, then the running point, then
// the aspect: Pluto's sextile to radix Mercury comes before Mercury's to
// radix Pluto, and Neptune's conjunction with radix Neptune before the
// node's.
TEST_F(AuslFormTest, TransitsOfOneMomentByRadixPointRunningPointAndAspect)
{
  Dialogs->DialogHandlers[kDialog] = [](QObject*) { return static_cast<int>(mrOk); };
  Parameter()->Main.Events.TransitDaysBefore = 5;
  Parameter()->Main.Events.TransitDaysAfter = 3;
  TAuslForm* form = OpenTransitsOfThePeriodsFirstDay(*Main);
  ASSERT_NE(form, nullptr);
  Settle(form);
  ASSERT_FALSE(form->Engine.Running());

  // The spans: their first day stands before " - ".
  std::vector<TShownTransit> spans;
  for (const std::string& item : form->Model(ltTransit)->Items()) {
    const std::vector<std::string> cells = Cells(item);
    if (cells.size() < 5 || cells[0].size() < 3 || cells[0].compare(cells[0].size() - 3, 3, " - ") != 0) continue;
    spans.push_back({cells[0], SymbolNumber(cells[4], "P"), SymbolNumber(cells[2], "P"), SymbolNumber(cells[3], "A")});
  }
  ASSERT_GT(spans.size(), 10u);
  bool crossed = false, sameRadix = false;
  for (size_t i = 1; i < spans.size(); ++i) {
    const TShownTransit& a = spans[i - 1];
    const TShownTransit& b = spans[i];
    if (a.Start != b.Start) continue;
    SCOPED_TRACE(b.Start);
    EXPECT_TRUE(std::tie(a.Radix, a.Running, a.Aspect) < std::tie(b.Radix, b.Running, b.Aspect))
        << "radix/running/aspect " << a.Radix << "/" << a.Running << "/" << a.Aspect << " before " << b.Radix << "/"
        << b.Running << "/" << b.Aspect;
    sameRadix = sameRadix || a.Radix == b.Radix;
    for (size_t j = 0; j < i; ++j)
      crossed = crossed || (spans[j].Start == b.Start && spans[j].Radix < b.Radix && spans[j].Running > b.Running);
  }
  EXPECT_TRUE(crossed) << "a pair of one moment whose running points stand in the other order";
  EXPECT_TRUE(sameRadix) << "a pair of one moment with the same radix point";
}

// With the mirror point switched on by an orb in the event set and a
// transit orb of three degrees, several running points stand to a radix
// point in an aspect and in the mirror point from the period's first sample
// on. Lines of one moment and one pair of points go by the aspect's code:
// the plain aspect before the mirror point.
TEST_F(AuslFormTest, TransitsOfOnePairInOneMomentByAspect)
{
  Dialogs->DialogHandlers[kDialog] = [](QObject*) { return static_cast<int>(mrOk); };
  Parameter()->Main.Events.TransitDaysBefore = 5;
  Parameter()->Main.Events.TransitDaysAfter = 3;
  Parameter()->Main.Events.TransitOrb = 3;
  CAspekte* set = GlobalAspectSet();
  ASSERT_NE(set, nullptr);
  set->SelectGroup(agEreignis);
  for (int k = 1; k <= set->Count(); ++k)
    if (set->Aspect(k)->Kind == akMirror) set->SetAspectOrb(k, 1);
  ASSERT_TRUE(set->SaveSetByName(set->CurrentSetName));
  TAuslForm* form = OpenTransitsOfThePeriodsFirstDay(*Main);
  ASSERT_NE(form, nullptr);
  Settle(form);
  ASSERT_FALSE(form->Engine.Running());

  const int mirrorSymbol = GetAspectSymbol(acMirror);
  std::vector<TShownTransit> spans;
  for (const std::string& item : form->Model(ltTransit)->Items()) {
    const std::vector<std::string> cells = Cells(item);
    if (cells.size() < 5 || cells[0].size() < 3 || cells[0].compare(cells[0].size() - 3, 3, " - ") != 0) continue;
    spans.push_back({cells[0], SymbolNumber(cells[4], "P"), SymbolNumber(cells[2], "P"), SymbolNumber(cells[3], "A")});
  }
  int pairs = 0;
  for (size_t i = 1; i < spans.size(); ++i) {
    const TShownTransit& a = spans[i - 1];
    const TShownTransit& b = spans[i];
    if (a.Start != b.Start || a.Radix != b.Radix || a.Running != b.Running) continue;
    ++pairs;
    EXPECT_NE(a.Aspect, mirrorSymbol) << b.Start << " " << a.Radix << "/" << a.Running;
    EXPECT_EQ(b.Aspect, mirrorSymbol) << b.Start << " " << a.Radix << "/" << a.Running;
  }
  EXPECT_GE(pairs, 2);
}
