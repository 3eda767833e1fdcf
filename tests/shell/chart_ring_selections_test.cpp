// The point selections of a chart window's two rings: the inner ring draws
// the points of "Innen-Horoskop", the outer ring those of "Außen-Horoskop",
// however its horoscope got there (a double-click in the file window, the
// pair memories and "Doppel-Bild", the chart's derived-chart buttons, the
// entry dialog's "Grafik", paging through the file window) and whatever the
// ring held before. What a ring draws is read from the symbols the chart
// registered for the mouse.
#include "data/ui/data_entry_dialog.h"
#include "shell/planet_selection_dialog.h"
#include "shell/tool_bar.h"
#include "tests/core/keep_picture.h"
#include "tests/shell/sample_file_fixture.h"

#include <QTabBar>

#include <array>
#include <random>
#include <set>

namespace {

// Rows of the sample file.
constexpr int kAnna = 0;
constexpr int kClara = 2;
constexpr int kDavid = 3;
constexpr int kRows = 8;

using TPoints = std::set<int>;

std::string Text(const TPoints& points)
{
  std::string text;
  for (const int p : points) text += std::to_string(p) + " ";
  return text;
}

class RingSelectionsTest : public SampleFileTest {
protected:
  RingSelectionsTest()
  {
    Dialogs->DialogHandlers["TdlgEingabe"] = [](QObject* object) {
      auto* d = qobject_cast<TdlgEingabe*>(object);
      d->btGrafikClick();
      return d->result();
    };
  }

  // The list positions whose symbols a ring of the chart draws (1 the inner,
  // 2 the outer ring). Position 0 follows the layout, not the selection.
  static TPoints Drawn(TGrafForm& chart, int ring)
  {
    QApplication::processEvents();
    TPoints points;
    for (int i = 0; i < chart.HitList().Count(); ++i) {
      auto* o = dynamic_cast<TGrafPlanObject*>(chart.HitList().Items(i));
      if (o && o->PointIndex == ring && o->Item.PointIndex != 0) points.insert(o->Item.PointIndex);
    }
    return points;
  }
  // The positions 1..39 a selection holds.
  static TPoints Selected(const std::vector<uint8_t>& selection)
  {
    TPoints points;
    for (int p = 1; p < static_cast<int>(selection.size()) && p < 40; ++p)
      if (selection[static_cast<size_t>(p)]) points.insert(p);
    return points;
  }
  // What the two rings of a window opened afresh for the horoscopes draw.
  std::array<TPoints, 2> FreshRings(TGrafForm& like, std::unique_ptr<THorBasis> inner,
                                    std::unique_ptr<THorBasis> outer)
  {
    auto* fresh = dynamic_cast<TGrafForm*>(ChartWindowFactory()(Area(), std::move(inner), std::move(outer)));
    EXPECT_NE(fresh, nullptr);
    if (!fresh) return {};
    fresh->setGeometry(like.geometry());
    const std::array<TPoints, 2> rings = {Drawn(*fresh, 1), Drawn(*fresh, 2)};
    for (int n = 0; n < fresh->HoroscopeCount(); ++n) fresh->GetChartHoroscope(n)->SetStored(1);
    fresh->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Activate(&like);
    return rings;
  }
  // The chart shows the pair as a window opened afresh for it: the same
  // symbols in both rings, the same picture and list.
  void ExpectFreshPair(TGrafForm& chart, const std::string& path)
  {
    const std::array<TPoints, 2> fresh =
        FreshRings(chart, Copy(chart.GetChartHoroscope(0)), Copy(chart.GetChartHoroscope(1)));
    EXPECT_EQ(Text(Drawn(chart, 1)), Text(fresh[0])) << path << ": the inner ring";
    EXPECT_EQ(Text(Drawn(chart, 2)), Text(fresh[1])) << path << ": the outer ring";
    ExpectShows(chart, Copy(chart.GetChartHoroscope(0)), Copy(chart.GetChartHoroscope(1)), path);

  }

  // A key as the user types it into the window that has the focus.
  void Type(int key, Qt::KeyboardModifiers modifiers)
  {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : Main.get(), static_cast<Qt::Key>(key), modifiers);
    QApplication::processEvents();
  }
  // The file window's row chosen, then Ctrl+A or Ctrl+B.
  void ToPairMemory(IFileWindow* file, int row, bool a)
  {
    ClickRow(file, row);
    Type(a ? Qt::Key_A : Qt::Key_B, Qt::ControlModifier);
  }
  // The file window, then Ctrl+F9 ("&Doppel-Bild").
  void DoublePicture(IFileWindow* file)
  {
    Activate(file->MdiWindow());
    Type(Qt::Key_F9, Qt::ControlModifier);
  }
  // The chart's "Planeten": on a page ("ein/aus" or "Innen-Horoskop" 0,
  // "Außen-Horoskop" 1) the point at a list position switched, OK.
  void SwitchPoint(TGrafForm& chart, int page, int position, QString* caption = nullptr, QString* hint = nullptr)
  {
    Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [page, position, caption, hint](QObject* o) {
      auto& d = *qobject_cast<TdlgPlanetenAuswahl*>(o);
      d.TabbedNotebook1->setCurrentIndex(page);
      if (caption) *caption = d.TabbedNotebook1->tabText(page);
      if (hint) *hint = d.Toggle(position)->toolTip();
      d.Toggle(position)->click();
      d.btOkClick();
      return d.result();
    };
    Activate(&chart);
    chart.ToolButton("sbPlaneten")->click();
    QApplication::processEvents();
  }
  static int PositionOf(int code)
  {
    for (int p = 1; p < CParameter::kPlanetTableSize; ++p)
      if (Parameter()->PlanetTable[static_cast<size_t>(p)] == code) return p;
    return -1;
  }
};

}  // namespace

// Clara's chart with her transit, "Außen-Horoskop" without Mercury, and the
// pair memories Clara and David shown with Ctrl+F9 in that window: David's
// ring draws the outer selection (no Mercury, his AC and MC), as in a
// window opened afresh for the pair.
TEST_F(RingSelectionsTest, APairShownInAWindowUsedBeforeDrawsTheOuterSelectionOnItsOuterRing)
{
  const std::vector<uint8_t> outerAtStart = Display().Chart2Points;
  IFileWindow* file = nullptr;
  TGrafForm* chart = ChartFromSample(file, kClara);
  ASSERT_NE(chart, nullptr);
  ToPairMemory(file, kClara, true);
  ToPairMemory(file, kDavid, false);
  auto* bar = Main->findChild<TToolPanel*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->Edit1->text().startsWith(QString::fromStdString(Record(file, kClara)->DisplayName())));
  EXPECT_TRUE(bar->Edit2->text().startsWith(QString::fromStdString(Record(file, kDavid)->DisplayName())));
  DoubleClickRow(file, kClara);
  ASSERT_EQ(ChartWindow(), chart);

  chart->ToolButton("sbTransit")->click();
  QApplication::processEvents();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  const int mercury = PositionOf(3);
  ASSERT_GT(mercury, 0);
  QString caption, hint;
  SwitchPoint(*chart, 1, mercury, &caption, &hint);
  EXPECT_EQ(caption, QString::fromUtf8("Außen-Horoskop"));
  EXPECT_EQ(hint, "Merkur");
  ASSERT_EQ(Display().Chart2Points[static_cast<size_t>(mercury)], 0);
  EXPECT_EQ(Drawn(*chart, 2).count(mercury), 0u) << "the transit drops Mercury";

  DoublePicture(file);
  ASSERT_EQ(ChartWindow(), chart) << "the window used before shows the pair";
  EXPECT_EQ(chart->windowTitle().toStdString(),
            "Horoskop : " + Record(file, kClara)->DisplayName() + " - " + Record(file, kDavid)->DisplayName());
  const TPoints outer = Drawn(*chart, 2);
  EXPECT_EQ(outer.count(mercury), 0u) << "David's Mercury is off in the outer selection";
  EXPECT_EQ(outer.count(12), 1u) << "David's AC is on in the outer selection";
  EXPECT_EQ(outer.count(13), 1u) << "David's MC is on in the outer selection";
  EXPECT_EQ(Text(outer), Text(Selected(Display().Chart2Points)));
  EXPECT_EQ(Text(Drawn(*chart, 1)), Text(Selected(Display().Chart1Points)));
  ExpectFreshPair(*chart, "Ctrl+F9");
  KeepPicture(*Main, "pair_outer_selection");
  Display().Chart2Points = outerAtStart;
}

// Ctrl+Right and Ctrl+Left with a pair: the next person's transit, and
// persons paged beside Anna, each ring keeps its own selection.
TEST_F(RingSelectionsTest, PagingAPairKeepsEachRingsSelection)
{
  const std::vector<uint8_t> innerAtStart = Display().Chart1Points, outerAtStart = Display().Chart2Points;
  IFileWindow* file = nullptr;
  TGrafForm* chart = ChartFromSample(file, kClara);
  ASSERT_NE(chart, nullptr);
  chart->ToolButton("sbTransit")->click();
  QApplication::processEvents();
  SwitchPoint(*chart, 1, PositionOf(3));
  SwitchPoint(*chart, 0, PositionOf(2));
  Activate(chart);
  Key(chart, Qt::Key_Right, Qt::ControlModifier);
  ASSERT_EQ(chart->GetChartHoroscope(0)->DisplayName(), Record(file, kDavid)->DisplayName());
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  EXPECT_EQ(Text(Drawn(*chart, 1)), Text(Selected(Display().Chart1Points))) << "David";
  EXPECT_EQ(Text(Drawn(*chart, 2)), Text(Selected(Display().Chart2Points))) << "David's transit";
  ExpectFreshPair(*chart, "a transit paged");

  // Clara beside Anna from the pair memories, then the next persons.
  ToPairMemory(file, kClara, true);
  ToPairMemory(file, kAnna, false);
  DoublePicture(file);
  ASSERT_EQ(ChartWindow(), chart);
  ClickRow(file, kClara);
  for (const int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) {
    Activate(chart);
    Key(chart, key, Qt::ControlModifier);
    const std::string path = "paged to " + chart->GetChartHoroscope(0)->DisplayName();
    ASSERT_EQ(chart->HoroscopeCount(), 2) << path;
    EXPECT_EQ(chart->GetChartHoroscope(1)->DisplayName(), Record(file, kAnna)->DisplayName()) << path;
    EXPECT_EQ(Text(Drawn(*chart, 1)), Text(Selected(Display().Chart1Points))) << path;
    EXPECT_EQ(Text(Drawn(*chart, 2)), Text(Selected(Display().Chart2Points))) << path;
    ExpectFreshPair(*chart, path);
  }
  Display().Chart1Points = innerAtStart;
  Display().Chart2Points = outerAtStart;
}

// Clara's chart with her solar return (Ctrl+O), the rings exchanged with
// Alt+F8: each horoscope takes the selection of the ring it moves to, and
// keeps it when the inner ring is paged (Ctrl+Left) or the outer
// one gets a transit (Ctrl+T).
TEST_F(RingSelectionsTest, ExchangedRingsShowTheirOwnSelections)
{
  IFileWindow* file = nullptr;
  TGrafForm* chart = ChartFromSample(file, kClara);
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(Selected(Display().Chart1Points), Selected(Display().Chart2Points));
  Activate(chart);
  Key(chart, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  ASSERT_EQ(chart->GetChartHoroscope(1)->GetKind(), 1);
  Activate(chart);
  Key(chart, Qt::Key_F8, Qt::AltModifier);
  ASSERT_EQ(chart->GetChartHoroscope(0)->GetKind(), 1) << "the solar return is inside";
  EXPECT_EQ(Text(Drawn(*chart, 1)), Text(Selected(Display().Chart1Points))) << "the solar return inside";
  EXPECT_EQ(Text(Drawn(*chart, 2)), Text(Selected(Display().Chart2Points))) << "Clara outside";
  ExpectFreshPair(*chart, "Alt+F8");
  const struct {
    int Key;
    const char* Name;
  } keys[] = {{Qt::Key_Left, "Ctrl+Left"}, {Qt::Key_T, "Ctrl+T"}};
  for (const auto& key : keys) {
    Activate(chart);
    Key(chart, key.Key, Qt::ControlModifier);
    ASSERT_EQ(chart->HoroscopeCount(), 2) << key.Name;
    EXPECT_EQ(Text(Drawn(*chart, 1)), Text(Selected(Display().Chart1Points))) << key.Name;
    EXPECT_EQ(Text(Drawn(*chart, 2)), Text(Selected(Display().Chart2Points))) << key.Name;
    ExpectFreshPair(*chart, key.Name);
  }
}

// Clara and David exchanged with Alt+F8; a double-click on David hands him
// to the inner ring, which already holds him: he shows the inner selection
// there.
TEST_F(RingSelectionsTest, AHoroscopeHandedToTheRingHoldingItTakesThatRingsSelection)
{
  IFileWindow* file = SampleFile();
  ASSERT_NE(file, nullptr);
  ToPairMemory(file, kClara, true);
  ToPairMemory(file, kDavid, false);
  DoublePicture(file);
  TGrafForm* chart = ChartWindow();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  ASSERT_NE(Selected(Display().Chart1Points), Selected(Display().Chart2Points));
  Activate(chart);
  Key(chart, Qt::Key_F8, Qt::AltModifier);
  ASSERT_EQ(chart->GetChartHoroscope(0)->DisplayName(), Record(file, kDavid)->DisplayName());
  THorBasis* david = chart->GetChartHoroscope(0);

  DoubleClickRow(file, kDavid);
  ASSERT_EQ(ChartWindow(), chart);
  ASSERT_EQ(chart->HoroscopeCount(), 1);
  EXPECT_EQ(chart->GetChartHoroscope(0), david) << "the window keeps the horoscope it holds";
  EXPECT_EQ(Text(Drawn(*chart, 1)), Text(Selected(Display().Chart1Points)));
  ExpectShows(*chart, Record(file, kDavid), nullptr, "double-click on the person held");
}

// Seeded sequences of what a user does with one chart window: a point of
// either ring switched in "Planeten", persons to the pair memories, a
// double-click in the file window, Ctrl+F9, a derived-chart button or its
// key, the entry dialog's solar return with "Grafik", paging, the rings
// exchanged with Alt+F8. After every step ring k draws exactly the points of
// selection k.
TEST_F(RingSelectionsTest, EachRingDrawsItsOwnSelectionWhateverTheUserDoes)
{
  const std::vector<uint8_t> innerAtStart = Display().Chart1Points, outerAtStart = Display().Chart2Points;
  IFileWindow* file = nullptr;
  TGrafForm* chart = ChartFromSample(file, kClara);
  ASSERT_NE(chart, nullptr);
  const char* const derived[] = {"sbTransit", "sbSolar", "sbSekundaer"};
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Display().Chart1Points = innerAtStart;
    Display().Chart2Points = outerAtStart;
    std::array<TPoints, 2> model = {Selected(innerAtStart), Selected(outerAtStart)};
    ToPairMemory(file, pick(kRows), true);
    ToPairMemory(file, pick(kRows), false);
    DoubleClickRow(file, pick(kRows));
    ASSERT_EQ(ChartWindow(), chart);
    for (int step = 0; step < 20; ++step) {
      std::string path = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": ";
      switch (pick(10)) {
        case 0:
        case 1: {
          const int page = chart->HoroscopeCount() == 2 ? pick(2) : 0;
          const int position = 1 + pick(15);
          SwitchPoint(*chart, page, position);
          TPoints& ring = model[static_cast<size_t>(page)];
          if (!ring.erase(position)) ring.insert(position);
          path += "point " + std::to_string(position) + " of ring " + std::to_string(page + 1);
          break;
        }
        case 2: {
          const bool a = pick(2) == 0;
          const int row = pick(kRows);
          ToPairMemory(file, row, a);
          path += std::string(a ? "Ctrl+A" : "Ctrl+B") + " on row " + std::to_string(row);
          break;
        }
        case 3: {
          const int row = pick(kRows);
          DoubleClickRow(file, row);
          path += "double-click on row " + std::to_string(row);
          break;
        }
        case 4:
          DoublePicture(file);
          path += "Ctrl+F9";
          break;
        case 5: {
          const char* button = derived[pick(3)];
          Activate(chart);
          chart->ToolButton(button)->click();
          QApplication::processEvents();
          path += button;
          break;
        }
        case 6:
          Trigger(chart, "menSolar");
          path += "Solar… Grafik";
          break;
        case 7: {
          const struct {
            int Key;
            const char* Name;
          } keys[] = {{Qt::Key_T, "Ctrl+T"}, {Qt::Key_O, "Ctrl+O"}, {Qt::Key_2, "Ctrl+2"}};
          const auto& key = keys[pick(3)];
          Activate(chart);
          Key(chart, key.Key, Qt::ControlModifier);
          path += key.Name;
          break;
        }
        case 8:
          Activate(chart);
          Key(chart, Qt::Key_F8, Qt::AltModifier);
          path += "Alt+F8";
          break;
        default: {
          const bool next = pick(2) == 0;
          Activate(chart);
          Key(chart, next ? Qt::Key_Right : Qt::Key_Left, Qt::ControlModifier);
          path += next ? "Ctrl+Right" : "Ctrl+Left";
          break;
        }
      }
      ASSERT_EQ(ChartWindow(), chart) << path;
      ASSERT_GE(chart->HoroscopeCount(), 1) << path;
      ASSERT_LE(chart->HoroscopeCount(), 2) << path;
      ASSERT_FALSE(chart->SideBySide()) << path;
      EXPECT_EQ(Text(Drawn(*chart, 1)), Text(model[0])) << path << ": the inner ring";
      if (chart->HoroscopeCount() == 2) {
        EXPECT_EQ(Text(Drawn(*chart, 2)), Text(model[1])) << path << ": the outer ring";
      }
    }
  }
  Display().Chart1Points = innerAtStart;
  Display().Chart2Points = outerAtStart;
}
