// Which points the details and pair windows show: on a fresh install the
// chart's point selection, and after the user chose points with
// "Planetenauswahl" that choice, also after the next start.
#include "calc/global_data.h"
#include "core/display_settings.h"
#include "core/settings_display.h"
#include "details/line_views.h"
#include "details/pair_form.h"
#include "shell/planet_selection_dialog.h"
#include "tests/details/details_fixture.h"

#include <QMenu>
#include <QToolButton>

namespace {

class PointSelectionTest : public DetailsTest {
protected:
  PointSelectionTest() : Kept(Display().Chart1Points) {}
  // The next start reads what this one wrote; the next test finds it as it was.
  ~PointSelectionTest() override
  {
    if (Main) Display().Chart1Points = Kept;
  }
  static TDisplaySettings& Display() { return DisplayStateOf(*Parameter())->Display; }

  // The chart of W in a chart window, and a menu command on it.
  TTextForm* FromChart(const char* action)
  {
    Main->ShowChartWindow(W(), nullptr);
    QApplication::processEvents();
    Main->Action(action)->trigger();
    QApplication::processEvents();
    auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
    if (form) form->resize(900, 640);
    QApplication::processEvents();
    return form;
  }
  // Rows of the astronomical page whose first cell is a point's glyph, by code.
  static std::vector<int> PointRows(const std::vector<std::string>& lines)
  {
    std::vector<int> codes;
    for (const std::string& line : lines) {
      std::string first = Cells(line)[0];
      std::erase_if(first, [](char c) { return static_cast<uint8_t>(c) < 0x20; });
      if (first.rfind("<P ", 0) == 0) codes.push_back(std::stoi(first.substr(3)));
    }
    return codes;
  }
  static int ColumnLineCount(TTextForm& form, int page) { return form.ColumnPage(page)->Lines().GetCount(); }

  std::vector<uint8_t> Kept;
};

// A fresh install shows the chart's default points ("So" to "Ra", "Ch" and
// "Li" of section "PlanetenAnzeige") on every page that lists points.
TEST_F(PointSelectionTest, FromTheFirstStartThePagesShowTheChartsPoints)
{
  TTextForm* form = FromChart("menSpeculum");
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->CurrentPage(), dpAstro);
  ASSERT_NE(form->Horoscope(), nullptr);
  const std::vector<int> rows = PointRows(form->ListPage(dpAstro)->Lines());
  for (int code : {1, 2, 10, 11})
    EXPECT_NE(std::find(rows.begin(), rows.end(), code), rows.end()) << "point " << code << " on Astr.Details";
  for (int position : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
    EXPECT_TRUE(form->Horoscope()->IsPointSelected(position)) << position;
  EXPECT_FALSE(form->Horoscope()->IsPointSelected(12)) << "AC is not among the defaults";

  Main->Action("menAspekte")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(form->CurrentPage(), dpAspekte);
  EXPECT_GT(ColumnLineCount(*form, dpAspekte), 2) << "aspects between the points";
  Main->Action("menHalbsummen")->trigger();
  QApplication::processEvents();
  EXPECT_GT(ColumnLineCount(*form, dpHalbsummen), 2) << "midpoints of the points";
  Main->Action("menGesamtliste")->trigger();
  QApplication::processEvents();
  const std::vector<std::string>& total = form->ListPage(dpGesamtliste)->Lines();
  int pointLines = 0;
  for (const std::string& line : total) pointLines += PlainText(line).find("<P 1>") != std::string::npos;
  EXPECT_GT(pointLines, 0) << "the Sun in the total list";
  Save(*form, "details_fresh_total_list.png");

  // The pair window of the pair memories.
  GlobalData()->Store(gsPairA, W());
  GlobalData()->Store(gsPairB, W());
  emit Main->findChild<QMenu*>("menPaarbearbeitung")->aboutToShow();
  Main->Action("menPaarAspekte")->trigger();
  QApplication::processEvents();
  auto* pair = dynamic_cast<TPaarForm*>(Main->FindChildWindow(fcActiveOrLast, ckPair));
  ASSERT_NE(pair, nullptr);
  for (THorBasis* h : {pair->HoroscopeA(), pair->HoroscopeB()}) {
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->IsPointSelected(1));
    EXPECT_TRUE(h->IsPointSelected(10));
  }
  Save(*pair, "pair_fresh.png");
}

// The user switches AC on with "Planetenauswahl" of the details window; the
// choice stays for the next start.
TEST_F(PointSelectionTest, TheUsersChoiceIsKeptForTheNextStart)
{
  TTextForm* form = FromChart("menSpeculum");
  ASSERT_NE(form, nullptr);
  ASSERT_FALSE(form->Horoscope()->IsPointSelected(12));
  bool shown = false;
  Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [&](QObject* o) {
    auto* d = qobject_cast<TdlgPlanetenAuswahl*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return static_cast<int>(mrCancel);
    shown = true;
    d->FormShow();
    EXPECT_TRUE(d->Toggle(1)->isChecked()) << "the dialog starts from the points shown";
    EXPECT_FALSE(d->Toggle(12)->isChecked());
    d->Toggle(12)->click();
    d->btOkClick();
    return static_cast<int>(mrOk);
  };
  QToolButton* points = nullptr;
  for (QToolButton* b : Main->findChildren<QToolButton*>("sbPlaneten2"))
    if (b->isVisible()) points = b;
  ASSERT_NE(points, nullptr);
  points->click();
  QApplication::processEvents();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(form->Horoscope()->IsPointSelected(12)) << "the window shows AC at once";
  const std::vector<int> rows = PointRows(form->ListPage(dpAstro)->Lines());
  EXPECT_NE(std::find(rows.begin(), rows.end(), 12), rows.end()) << "AC on Astr.Details";

  // The next start.
  Main.reset();
  Main = std::make_unique<TMainForm>();
  const int32_t word = Main->TimerJobs().JobWord();
  Main->TimerJobs().SetJobWord(word < 0 ? -(-word & ~tjStartUp) : word & ~tjStartUp);
  Main->show();
  QApplication::processEvents();
  form = FromChart("menSpeculum");
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Horoscope()->IsPointSelected(12)) << "AC is still chosen";
  EXPECT_TRUE(form->Horoscope()->IsPointSelected(1));
}

}  // namespace
