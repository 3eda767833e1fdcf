// The chart window's position list, its derived charts, house menus, display
// commands, full screen, export and hot keys, driven through the real main
// window with scripted dialogs.
#include "calc/astro/house_systems.h"
#include "calc/horoscope.h"
#include "calc/kinds/derived.h"
#include "calc/points.h"
#include "chart/graf_form.h"
#include "chart/hit_objects.h"
#include "chart/my_canvas.h"
#include "core/canvas.h"
#include "core/file_services.h"
#include "core/format.h"
#include "chart/wmf_device.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/settings_display.h"
#include "core/tab_list.h"
#include "core/texts.h"
#include "data/output_services.h"
#include "formula/position_columns.h"
#include "formula/ui/script_prompts.h"
#include "shell/aspect_orb_dialog.h"
#include "core/ui/dialog_helpers.h"
#include "shell/file_dialog.h"
#include "shell/status_bar.h"
#include "shell/tool_bar.h"
#include "tests/core/rtf_desktop.h"
#include "tests/output/rtf_lines.h"
#include "tests/shell/chart_window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QStackedWidget>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace {

// Catches the addresses the program hands to the desktop, so that no outside program starts during
// a test. QDesktopServices::setUrlHandler finds the slot by its name "open", which is why the
// class needs Q_OBJECT and why the slot's name and its QUrl parameter must stay. The class is
// defined in a source file, so the .moc include further down has to stay too.
class UrlCatcher : public QObject {
  Q_OBJECT
public:
  // The addresses in the order they were opened. The tests check the size as well as the content,
  // since the number of entries tells whether an export opened its document once, twice or not at
  // all.
  std::vector<QUrl> Urls;
public slots:
  void open(const QUrl& url) { Urls.push_back(url); }
};

// Splits a markup line of the position list into its cells. ScanMarkupCell returns where the cell
// beginning at pos ends; the one character there is the separator and belongs to no cell. An empty
// line gives one empty cell, so the result holds at least one element and index 0 can be read
// without a check.
std::vector<std::string> Cells(const std::string& line)
{
  std::vector<std::string> cells;
  size_t pos = 0;
  while (true) {
    bool complete = true;
    const size_t end = ScanMarkupCell(line, pos, complete);
    cells.push_back(line.substr(pos, end - pos));
    // An end at or past the line's length marks the last cell. The test must come after the push,
    // or the last cell would be lost, and before pos moves on, since substr throws for a start
    // beyond the length.
    if (end >= line.size()) break;
    pos = end + 1;
  }
  return cells;
}

// --- Position list ---------------------------------------------------------

TEST_F(ChartCommandsTest, PositionListStartsWithTheHousesThenThePoints)
{
  // The columns are a setting shared by all charts and are read while the window fills its list,
  // so they are cleared before the chart opens. Set afterwards, they would show only after another
  // FillPositionList.
  Display().Columns = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  THorBasis* h = chart->GetChartHoroscope(0);
  ASSERT_EQ(h->GetHouseSystem(), 1);
  const std::vector<std::string> lines = chart->PositionLines();
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[0].substr(0, 2), "\x15U");
  EXPECT_NE(lines[0].find("Placidus"), std::string::npos);
  // A list line for a point or axis begins with the byte 1A and then the point's list position as
  // a raw byte: 0D is 13, the MC, 0C is 12, the AC, and 01 is the Sun. The other tests find the
  // line of a point by this second byte.
  EXPECT_EQ(lines[1].substr(0, 2), std::string("\x1a\x0d", 2)) << "MC";
  EXPECT_EQ(Cells(lines[2])[0], "11");
  EXPECT_EQ(Cells(lines[3])[0], "12");
  EXPECT_EQ(lines[4].substr(0, 2), std::string("\x1a\x0c", 2)) << "AC";
  EXPECT_EQ(Cells(lines[5])[0], "2");
  EXPECT_EQ(Cells(lines[6])[0], "3");
  // No header while houses show and no speed column is on; the Sun follows.
  EXPECT_EQ(lines[7].substr(0, 2), std::string("\x1a\x01", 2));
  // 2000-01-01 18:00 UT at 16.37 E, 48.21 N: mean sidereal time 6.6645 h at
  // 0h (6.656306 h on JD 2445700.5 plus 0.0657098242 h a day for 5844 days),
  // plus 18 h x 1.0027379093, is 0.7138 h at Greenwich, 1.8051 h local, so
  // RAMC = 27.0770 degrees. With the mean obliquity 23.4393:
  // tan MC = tan RAMC / cos eps gives MC = 29.1265 = 29 deg 07' 35" Aries;
  // cot AC = -(sin RAMC cos eps + tan lat sin eps) / cos RAMC gives
  // AC = 134.0940 = 14 deg 05' 38" Leo. The list rounds to whole minutes.
  EXPECT_NE(lines[1].find("29\xC2\xB0" "08'\x18\x01"), std::string::npos) << lines[1];
  // The literal is split after the degree sign because a hex escape takes in every hex digit that
  // follows it: written in one piece, B0 and the minutes 06 would be read as a single escape. The
  // byte after 18 is the sign's number, 5 for Leo as it is 1 for Aries above.
  EXPECT_NE(lines[4].find("14\xC2\xB0" "06'\x18\x05"), std::string::npos) << lines[4];
  // Each point line holds one shown point; AC and MC are cusps here.
  for (size_t i = 7; i < lines.size(); ++i) {
    // ASSERT rather than EXPECT, because the second byte means a list position only in a line that
    // begins with 1A.
    ASSERT_EQ(lines[i][0], '\x1a') << i;
    EXPECT_NE(lines[i][1], 12);
    EXPECT_NE(lines[i][1], 13);
  }
  EXPECT_GT(chart->PositionTabs().GetCount(), 1) << "the columns were measured";
}

// Filling the list also corrects the setting: FillPositionList takes out of Display().Columns the
// bits that the horoscope cannot serve and leaves the others. The same four bits are therefore
// tried with a timed horoscope, which keeps them, and then with the time taken away, after which
// pcDial alone remains.
TEST_F(ChartCommandsTest, ColumnsThatCannotApplyLeaveTheSetting)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  Display().Columns = pcDeclination | pcSidereal | pcRhythm | pcDial;
  chart->FillPositionList();
  EXPECT_EQ(Display().Columns, pcDeclination | pcSidereal | pcRhythm | pcDial) << "a timed radix keeps them";
  // Two cells stand in a point line without any extra column, as the last check of this test shows
  // with Columns at 0; each of the four columns adds one more.
  EXPECT_EQ(Cells(chart->PositionLines()[7]).size(), 2u + 4u);

  // A place horoscope (no time) has no declination, Ayanamsa or rhythm.
  chart->GetChartHoroscope(0)->SetTimeKnown(false);
  chart->FillPositionList();
  EXPECT_EQ(Display().Columns, pcDial);
  // The column menu shows them disabled and unticked.
  chart->SpalteClick(nullptr);
  EXPECT_FALSE(chart->ColumnItem(pcDeclination)->isEnabled());
  EXPECT_FALSE(chart->ColumnItem(pcDeclination, true)->isEnabled());
  EXPECT_TRUE(chart->ColumnItem(pcDial)->isChecked());
  EXPECT_FALSE(chart->ColumnItem(pcSecondHoroscope)->isEnabled()) << "one horoscope";
  // An item click inverts its bit and refills.
  chart->ColumnItem(pcDial)->trigger();
  // The unsuitable bits were already dropped from the setting, not merely hidden. Inverting pcDial
  // therefore leaves 0 and not the three columns asked for at the start.
  EXPECT_EQ(Display().Columns, 0);
  EXPECT_EQ(Cells(chart->PositionLines()[7]).size(), 2u);
}

TEST_F(ChartCommandsTest, WithoutHousesOrAxesTheHeaderLineStandsFirst)
{
  Display().Columns = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->menHaussystClick(0, 17);
  ASSERT_FALSE(chart->GetChartHoroscope(0)->Houses().HasAxes());
  const std::vector<std::string> lines = chart->PositionLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "\t") << "the header line";
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i][0], '\x1a') << "only point lines";
}

TEST_F(ChartCommandsTest, RetrogradeMarksOnlyWithDailyMotions)
{
  Display().Columns = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  THorBasis* h = chart->GetChartHoroscope(0);
  // The length is given explicitly and must match the six bytes: 15, L, 17, 01, 15 and l. The mark
  // is expected directly behind the two bytes that name the point.
  const std::string mark("\x15L\x17\x01\x15l", 6);
  int retrograde = -1;
  // Takes the first retrograde point among the positions 1 to 10. PlanetObject can return null for
  // a position, so it is tested before it is used; retrograde stays -1 when nothing is found,
  // which the assertion below catches.
  for (int pos = 1; pos < 11 && retrograde < 0; ++pos)
    if (h->PlanetObject(pos) && h->PlanetObject(pos)->IsRetrograde()) retrograde = pos;
  ASSERT_GE(retrograde, 0) << "Saturn was retrograde at the start of 2000";
  // Finds a point's line by its position byte instead of a fixed index, so the helper does not
  // depend on how many house lines come first. It reads the list anew on each call and so sees the
  // latest filling; without a match it returns an empty string.
  auto lineOf = [&](int pos) {
    for (const std::string& line : chart->PositionLines())
      if (line[0] == '\x1a' && line[1] == static_cast<char>(pos)) return line;
    return std::string();
  };
  // The planet's motion stays the same in both halves of the test. SpeedsMeaningful alone decides
  // whether the mark is written, and since it is set directly on the horoscope, the list has to be
  // filled again by hand each time.
  h->SpeedsMeaningful = 1;
  chart->FillPositionList();
  EXPECT_EQ(lineOf(retrograde).substr(2, mark.size()), mark);
  EXPECT_EQ(lineOf(1).find(mark), std::string::npos) << "the Sun is never retrograde";
  h->SpeedsMeaningful = 0;
  chart->FillPositionList();
  EXPECT_EQ(lineOf(retrograde).find(mark), std::string::npos);
}

TEST_F(ChartCommandsTest, RefillingWithTheSameLineCountKeepsTheTopLine)
{
  Display().Columns = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  QListWidget* list = chart->PositionList();
  // The list is made too low for its lines, as otherwise there would be nothing to scroll and the
  // top line could not move. The events are processed first so that the new height is in force
  // when the list scrolls.
  list->setFixedHeight(80);
  QApplication::processEvents();
  list->scrollToItem(list->item(6), QAbstractItemView::PositionAtTop);
  QApplication::processEvents();
  const int top = list->indexAt(QPoint(1, 1)).row();
  // The start must lie below the first line. With row 0 on top, a refill that jumps back to the
  // beginning would go unnoticed; indexAt gives row -1 where no line is.
  ASSERT_GT(top, 0);
  chart->FillPositionList();
  QApplication::processEvents();
  EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), top);
}

TEST_F(ChartCommandsTest, TheDialColumnOfALowLongitudeStartsWithABlankForASmallDial)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  THorBasis* h = chart->GetChartHoroscope(0);
  Display().Columns = pcDial;
  for (double axis : {2.0, 4.0}) {
    Parameter()->Main.Midpoints.AxisOrb = axis;
    chart->FillPositionList();
    int checked = 0;
    for (const std::string& line : chart->PositionLines()) {
      // Keeps the lines of the positions 1 to 10 and passes over the house line and the cusps,
      // whose second byte lies outside that range.
      if (line[0] != '\x1a' || line[1] < 1 || line[1] > 10) continue;
      const double longitude = h->PlanetLongitude(line[1]);
      const std::vector<std::string> cells = Cells(line);
      ASSERT_EQ(cells.size(), 3u);
      const bool blank = cells[2].substr(0, 1) == " ";
      const std::string plain = FormatPositionColumn(h, line[1], pcDial);
      // The two sides are compared as truth values, so the check fails both when a needed blank is
      // missing and when one stands where it should not.
      EXPECT_EQ(blank && cells[2].substr(1) == plain, axis <= 3.6 && longitude < 100) << axis << " " << longitude;
      ++checked;
    }
    // Every check inside the loop would pass if no line came through the filter, so at least one
    // line must have been examined for each axis orb.
    EXPECT_GT(checked, 0);
  }
  Save(Main->grab().toImage(), "chart_window_dial_column.png");
}

// --- Derived charts, houses, display ----------------------------------------

TEST_F(ChartCommandsTest, DerivedChartButtonsShowRemoveAndReplaceTheSecondHoroscope)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  // The argument is the kind number of the derived chart and matches what GetKind returns for it:
  // 1 for the solar return and 2 for the lunar one.
  QToolButton* solar = chart->DerivedButton(1);
  QToolButton* lunar = chart->DerivedButton(2);
  solar->click();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  EXPECT_EQ(chart->GetChartHoroscope(1)->GetKind(), 1) << "a solar return";
  EXPECT_TRUE(solar->isChecked());
  // Julian day 2451545.0 is noon UT on 1 January 2000, so the added 0.25 is 18:00 UT, the radix's
  // own moment. The return keeps it as its birth time.
  EXPECT_EQ(chart->GetChartHoroscope(1)->GetBirthTime().GetJulianDay(), 2451545.25) << "the radix's base data";
  solar->click();
  EXPECT_EQ(chart->HoroscopeCount(), 1) << "up again: gone";
  solar->click();
  lunar->click();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  EXPECT_EQ(chart->GetChartHoroscope(1)->GetKind(), 2);
  EXPECT_FALSE(solar->isChecked()) << "the redraw sets the buttons from the kind";
  EXPECT_TRUE(lunar->isChecked());
  // The exchange swaps the two horoscopes.
  THorBasis* radix = chart->GetChartHoroscope(0);
  chart->sbTauschClick();
  EXPECT_EQ(chart->GetChartHoroscope(1), radix);
  Save(Main->grab().toImage(), "chart_window_lunar.png");
}

// "Doppel-Bild", "Paar-Aspekte" and "Paar-Halbsummen" are off while the pair
// they work on is missing: the active chart's two horoscopes, else the pair
// memories.
TEST_F(ChartCommandsTest, PairCommandsAreOffWhileTheHoroscopesTheyNeedAreMissing)
{
  // The three items get their enabled state when the menu is about to show. The helper therefore
  // emits aboutToShow before it reads them; without that it would report the state of an earlier
  // opening. Its digits stand for double picture, pair aspects and pair midpoints, in that order.
  QMenu* menu = Main->findChild<QMenu*>("menPaarbearbeitung");
  ASSERT_NE(menu, nullptr);
  const auto shown = [&] {
    emit menu->aboutToShow();
    std::string on;
    for (const char* name : {"menDoppelBild", "menPaarAspekte", "menPaarHalbsummen"})
      on += Main->Action(name)->isEnabled() ? '1' : '0';
    return on;
  };
  TGrafForm* chart = Open(Person("Anna", "Muster"), Person("Bert", "Beispiel"));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(shown(), "111") << "the chart's own pair";
  chart->close();
  // Lets the closing finish, so that the search for a chart window below no longer finds the one
  // just closed and the commands have the pair memories alone to go by.
  QApplication::processEvents();
  ASSERT_EQ(Main->FindChildWindow(fcActiveOrLast, ckChart), nullptr);
  EXPECT_EQ(shown(), "000") << "both pair memories are empty";
  // The shortcut is tried as well as the menu items: a command that is off must not open a pair
  // window by its key either.
  QTest::keyClick(Main.get(), Qt::Key_F8, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(Main->FindChildWindow(fcActiveOrLast, ckPair), nullptr);

  chart = Open(Person("Anna", "Muster"));
  EXPECT_EQ(shown(), "000");
  // Storing a horoscope in a pair memory and telling the main window about it are two steps.
  // UpdateMenuState is told which memory changed.
  Main->HandOver().Store(gsPairA, Person("Anna", "A"));
  Main->UpdateMenuState(mePairMemoryA);
  EXPECT_EQ(shown(), "000") << "memory B is empty";
  Main->HandOver().Store(gsPairB, Person("Bert", "B"));
  Main->UpdateMenuState(mePairMemoryB);
  EXPECT_EQ(shown(), "100") << "the chart of one horoscope gives no pair; its double picture takes the memories";
  Main->Action("menDoppelBild")->trigger();
  QApplication::processEvents();
  auto* twin = dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOnly, ckChart));
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->HoroscopeCount(), 2);
  // The double picture puts both memories into the chart, so the active chart now holds a pair of
  // its own and the two other commands come on with it.
  EXPECT_EQ(shown(), "111");
}

// The number that counts is the one in the entry's text, not its place in the list: "Navamsha (9)"
// gives the DivisionalNumber 9 and "Shashtiamsha (60)" gives 60, although the box has only 16
// entries.
TEST_F(ChartCommandsTest, TheDivisionalBoxTakesTheNumberInBrackets)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  QComboBox* box = chart->IndianBox();
  ASSERT_EQ(box->count(), 16);
  EXPECT_FALSE(box->isEnabled()) << "a wheel";
  Parameter()->Main.Layouts.Files[0] = "indisch";
  // The chart decides while it draws whether the layout is a Vedic one. The new layout name alone
  // changes nothing; DrawChart enables the box and exchanges the two tool bars. The name is a
  // shared setting and is emptied again at the end.
  chart->DrawChart();
  EXPECT_TRUE(box->isEnabled()) << "a Vedic chart";
  EXPECT_FALSE(chart->IndianToolBar()->isHidden());
  EXPECT_TRUE(chart->ToolBar()->isHidden());
  box->setCurrentIndex(box->findText("Navamsha (9)"));
  chart->cbIndischChange();
  EXPECT_EQ(chart->GetChartHoroscope(0)->DivisionalNumber, 9);
  box->setCurrentIndex(box->findText("Shashtiamsha (60)"));
  chart->cbIndischChange();
  EXPECT_EQ(chart->GetChartHoroscope(0)->DivisionalNumber, 60);
  Save(Main->grab().toImage(), "chart_window_vedic.png");
  Parameter()->Main.Layouts.Files[0] = "";
}

TEST_F(ChartCommandsTest, ComparisonCuspsOfAnotherSystemAndOffForTheOwnOne)
{
  Display().Columns = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  THorBasis* h = chart->GetChartHoroscope(0);
  // The expected cusps come from the horoscope itself: it is switched to system 5, its twelve
  // cusps are copied, and it goes back to system 1. That must happen before the comparison is
  // asked for, because the test also shows that the comparison leaves the horoscope's own system
  // at 1.
  h->SetHouseSystem(5);
  std::array<double, 12> regio{};
  for (int c = 1; c <= 12; ++c) regio[static_cast<size_t>(c - 1)] = h->HouseCusp(c);
  h->SetHouseSystem(1);

  chart->menHaussyst2Click(5);
  // A reference to the one shared record, not a copy, so the checks after the second menu click
  // see the new state without fetching it again.
  const TComparisonCusps& record = ComparisonCusps();
  EXPECT_TRUE(record.Active);
  EXPECT_EQ(record.System, 5);
  EXPECT_EQ(record.Column, pcComparisonCusps) << "no other column was on";
  EXPECT_TRUE(Display().Columns & pcComparisonCusps);
  for (int c = 0; c < 12; ++c) EXPECT_DOUBLE_EQ(record.Cusps[static_cast<size_t>(c)], regio[static_cast<size_t>(c)]);
  EXPECT_EQ(h->GetHouseSystem(), 1) << "the horoscope keeps its own system";
  EXPECT_NE(chart->PositionLines()[0].find(HouseSystemName(5)), std::string::npos);
  chart->UpdateHouseMenuChecks(2);
  // A house menu item carries its system as a negative number, so system 5 is the item with -5.
  // Comparing every item with this condition also proves that no second one is ticked.
  for (QAction* a : chart->HouseMenu(2)->actions()) EXPECT_EQ(a->isChecked(), a->data().toInt() == -5);

  // The own system switches the comparison off.
  chart->menHaussyst2Click(1);
  // Choosing system 1, which the horoscope already has, would compare the cusps with themselves.
  // It is taken as switching off: the record becomes inactive, its system goes to 17 and the
  // column's bit leaves the setting.
  EXPECT_FALSE(record.Active);
  EXPECT_EQ(record.System, 17);
  EXPECT_FALSE(Display().Columns & pcComparisonCusps) << "the next filling removes the column";
}

// The prompt offers the formula stored last. An empty answer leaves the house system as it was,
// while "So" is evaluated as the Sun's place, becomes the start of house 1 under system 19 and is
// stored as the next proposal.
TEST_F(ChartCommandsTest, EqualHousesFromAFormulaAndAnEmptyAnswerChangesNothing)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  THorBasis* h = chart->GetChartHoroscope(0);
  std::string prompt, preset;
  AnswerPrompt("", &prompt, &preset);
  chart->menEqualDefClick(0);
  EXPECT_EQ(prompt, "Start-Wert beim AC:");
  EXPECT_EQ(preset, Parameter()->Main.Entry.EqualAscendant);
  EXPECT_EQ(h->GetHouseSystem(), 1);
  AnswerPrompt("So");
  chart->menEqualDefClick(0);
  EXPECT_EQ(h->GetHouseSystem(), 19);
  EXPECT_EQ(Parameter()->Main.Entry.EqualAscendant, "So");
  EXPECT_NEAR(h->HouseCusp(1), h->PlanetLongitude(1), 1e-6) << "the first cusp on the Sun";
}

TEST_F(ChartCommandsTest, HypotheticalPointsTwiceRestoreTheSelection)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->activateWindow();
  Main->MdiArea()->setActiveSubWindow(chart);
  const auto before = Display().Chart1Points;
  // The table maps list positions to point codes, and the selection is indexed by position. The
  // position holding code 29 is therefore looked up rather than assumed, in the range from 14 to
  // 39.
  int cupido = -1;
  for (int pos = 14; pos < 40; ++pos)
    if (Parameter()->PlanetTable[static_cast<size_t>(pos)] == 29) cupido = pos;
  ASSERT_GE(cupido, 0) << "the planet table lists Cupido";
  Key(chart, Qt::Key_F5, Qt::AltModifier);
  EXPECT_NE(Display().Chart1Points, before);
  // The switch has to reach both places: the display's selection and the horoscope shown, which
  // answers IsPointSelected from its own state.
  EXPECT_EQ(chart->GetChartHoroscope(0)->IsPointSelected(cupido), Display().Chart1Points[static_cast<size_t>(cupido)] != 0);
  Key(chart, Qt::Key_F5, Qt::AltModifier);
  // The selection may have changed its length while the points were switched. A copy is cut or
  // filled with zeros to the old length before the comparison, so that the values decide and not
  // the size.
  auto after = Display().Chart1Points;
  after.resize(before.size());
  EXPECT_EQ(after, before);
}

TEST_F(ChartCommandsTest, NextAndPreviousEntriesOfTheFileWindow)
{
  TFakeFile* file = FileWindowWith({"Erste", "Zweite"});
  // Starts on the last of the two entries, so that one test covers both directions: Ctrl+Right has
  // nowhere to go and must leave the very same horoscope object, and Ctrl+Left moves to index 0
  // and loads "Erste".
  file->Index = 1;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  THorBasis* shown = chart->GetChartHoroscope(0);
  Key(chart, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(chart->GetChartHoroscope(0), shown) << "the last entry stays";
  EXPECT_EQ(file->Index, 1);
  Key(chart, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(file->Index, 0);
  ASSERT_NE(chart->GetChartHoroscope(0), nullptr);
  EXPECT_EQ(chart->GetChartHoroscope(0)->GetNachname(), "Erste");
}

// The step from 1 to 2 asks for a start. "12" is taken as a cycle, "1.2.1990" as a date, and text
// that is neither still switches to 2 with both values at 0. An empty answer leaves the display at
// 1, yet the start cycle goes from 7 to 0.
TEST_F(ChartCommandsTest, RhythmDisplayPromptTakesACycleADateOrNeither)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  struct TCase {
    std::string Answer;
    int Display;
    int Cycle;
    bool Date;
  };
  const std::vector<TCase> cases = {
      {"12", 2, 12, false}, {"1.2.1990", 2, 0, true}, {"Unsinn", 2, 0, false}, {"", 1, 0, false},
  };
  for (const TCase& c : cases) {
    // Each key press changes these three settings, so every case puts them back first. The cycle 7
    // also serves as the value the prompt must offer.
    Display().RhythmDisplay = 1;
    Display().RhythmStartCycle = 7;
    Display().RhythmStartDate = 0;
    std::string preset;
    AnswerPrompt(c.Answer, nullptr, &preset);
    Key(chart, Qt::Key_P, Qt::ShiftModifier);
    EXPECT_EQ(preset, "7") << "the start cycle offered";
    EXPECT_EQ(Display().RhythmDisplay, c.Display) << c.Answer;
    EXPECT_EQ(Display().RhythmStartCycle, c.Cycle) << c.Answer;
    if (c.Date) {
      double jd = 0;
      int32_t error = 0;
      // The expected day comes from the same reader of date texts, so the two values can be
      // compared for exact equality.
      DateTextToJD("1.2.1990", jd, error);
      EXPECT_EQ(Display().RhythmStartDate, jd);
    } else {
      EXPECT_EQ(Display().RhythmStartDate, 0) << c.Answer;
    }
  }
  // From 2 the next step switches the display off without a prompt.
  Display().RhythmDisplay = 2;
  Dialogs->Dialogs.clear();
  Key(chart, Qt::Key_P, Qt::ShiftModifier);
  EXPECT_EQ(Display().RhythmDisplay, 0);
  EXPECT_TRUE(Dialogs->Dialogs.empty());
}

TEST_F(ChartCommandsTest, ChartFunctionsAndTheirLayouts)
{
  Display().Function = 0;
  Display().Layout = 1;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  // Cleared after the window is open, so that the flags 64 and 8 found after the key press must
  // come from switching the aspect function on.
  Display().AspectFlags = 0;
  Key(chart, Qt::Key_F4, Qt::ShiftModifier);
  EXPECT_EQ(Display().Function, 1);
  EXPECT_EQ(Display().Layout, 2) << "Klassik became Aspekt";
  EXPECT_EQ(Display().AspectFlags, 64 | 8);
  EXPECT_TRUE(chart->EditItem("menAspekteF")->isChecked());
  Key(chart, Qt::Key_F4, Qt::ShiftModifier);
  EXPECT_EQ(Display().Function, 0) << "the key toggles";
  EXPECT_EQ(Display().Layout, 1);
  chart->EditItem("menHalbsummeF")->trigger();
  EXPECT_EQ(Display().Function, 2);
  EXPECT_EQ(Display().Method, 5);
  EXPECT_TRUE(Display().Columns & pcDial);
  // The house rotation needs its dialog confirmed.
  Dialogs->DialogHandlers["TdlgHausWahl"] = [](QObject*) { return int(mrCancel); };
  chart->EditItem("menHausDrehungF")->trigger();
  EXPECT_EQ(Display().Function, 2);
  EXPECT_TRUE(chart->EditItem("menHalbsummeF")->isChecked());
  EXPECT_FALSE(chart->EditItem("menHausDrehungF")->isChecked());
  Dialogs->DialogHandlers["TdlgHausWahl"] = [](QObject*) { return int(mrOk); };
  chart->EditItem("menHausDrehungF")->trigger();
  EXPECT_EQ(Display().Function, 5);
  chart->EditItem("menKeineFunktionF")->trigger();
  EXPECT_EQ(Display().Function, 0);
}

// The point aspect lends the Aries point to the free point while it draws;
// back at the aspect lines the Aries point stands at 0° again, in the
// horoscope and as the symbol the wheel draws.
TEST_F(ChartCommandsTest, ThePointAspectLeavesTheAriesPointWhereItWas)
{
  // The layouts 3 and 4 are tried one after the other, each with a window of its own that is
  // closed at the end of the pass. SCOPED_TRACE adds the layout to a failure message.
  for (const int layout : {3, 4}) {
    SCOPED_TRACE(layout);
    Display().Function = 1;
    Display().Layout = static_cast<uint8_t>(layout);
    TGrafForm* chart = Open(Person("Anna", "Muster"));
    ASSERT_NE(chart, nullptr);
    THorBasis* h = chart->GetChartHoroscope(0);
    // Looks for the symbol of list position 0 in the inner ring, ring 1. The pointer leads into
    // the chart's hit list, so it is looked up again after a redraw instead of being kept; null
    // means that the layout draws no such symbol.
    auto aries = [&]() -> const CAusgleichItem* {
      for (int i = 0; i < chart->HitList().Count(); ++i)
        if (auto* o = dynamic_cast<TGrafPlanObject*>(chart->HitList().Items(i)); o && o->Item.PointIndex == 0 && o->PointIndex == 1)
          return &o->Item;
      return nullptr;
    };
    ASSERT_NE(aries(), nullptr) << "the layout shows the Aries point";
    EXPECT_NEAR(aries()->Longitude, 0, 1e-9);
    chart->EditItem("menPunktAspektF")->trigger();
    ASSERT_EQ(Display().Function, 3);
    // The free point is the Sun (the formula "So"), near 280° on 1 January 2000.
    chart->DrawChart();
    chart->EditItem("menAspekteF")->trigger();
    ASSERT_EQ(Display().Function, 1);
    // Two places have to be right after this redraw: the longitude in the horoscope and the one
    // held by the symbol, which is what the wheel shows.
    chart->DrawChart();
    EXPECT_NEAR(h->PlanetLongitude(0), 0, 1e-9);
    EXPECT_TRUE(h->IsPointSelected(0));
    ASSERT_NE(aries(), nullptr);
    EXPECT_NEAR(aries()->Longitude, 0, 1e-9) << "the wheel draws the Aries point at 0°";
    chart->close();
    QApplication::processEvents();
  }
}

// The digit picks the orb button of a ring or pair, so Alt+2 does nothing with one horoscope. What
// Alt+1 opens depends on the function: the aspect orbs with function 1 and the point aspect's
// dialog with function 3.
TEST_F(ChartCommandsTest, AltDigitsOpenTheOrbsOfThePageAndADoubleClickOnSolarTheEntry)
{
  Display().Method = 0;
  Display().Function = 1;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  Dialogs->Dialogs.clear();
  Key(chart, Qt::Key_2, Qt::AltModifier);
  EXPECT_TRUE(Dialogs->Dialogs.empty()) << "one horoscope has one orb button";
  Key(chart, Qt::Key_1, Qt::AltModifier);
  EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{"TdlgAspektOrben"});
  Display().Function = 3;
  Dialogs->Dialogs.clear();
  Key(chart, Qt::Key_1, Qt::AltModifier);
  EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{"TdlgPunktAspekt"});

  Dialogs->Dialogs.clear();
  QTest::mouseDClick(chart->DerivedButton(1), Qt::LeftButton);
  QApplication::processEvents();
  // Counted instead of compared with the whole list: the double-click must open the entry dialog
  // exactly once, even though it reaches the button as more than one mouse event.
  EXPECT_EQ(std::count(Dialogs->Dialogs.begin(), Dialogs->Dialogs.end(), "TdlgEingabe"), 1);
  Display().Function = 0;
}

TEST_F(ChartCommandsTest, TheTitleBoxOfADirectionChoosesItsDirection)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->DerivedButton(5)->click();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  ASSERT_TRUE(chart->TitleBoxActive(1)) << "a solar arc's title box answers a click";
  auto* arc = dynamic_cast<THorErgBasis*>(chart->GetChartHoroscope(1));
  ASSERT_NE(arc, nullptr);
  const double sunBefore = arc->PlanetLongitude(1);
  // The title boxes are given in the paint box's own coordinates, so the click goes there. Index 1
  // is the box of the second horoscope, here the solar arc.
  QTest::mouseClick(chart->PaintBox(), Qt::LeftButton, {}, chart->TitleBoxes()[1].center());
  QMenu* menu = chart->DirectionMenu();
  QAction* progressiv = menu->findChild<QAction*>("menProgressiv");
  QAction* regressiv = menu->findChild<QAction*>("menRegressiv");
  EXPECT_EQ(progressiv->isChecked(), arc->GetDirection() == 1);
  EXPECT_EQ(regressiv->isChecked(), arc->GetDirection() == -1);
  menu->hide();
  const int before = arc->GetDirection();
  (before == 1 ? regressiv : progressiv)->trigger();
  EXPECT_EQ(arc->GetDirection(), -before);
  // std::remainder brings the difference into the range from -180 to 180, so a step across 0
  // degrees counts with its real size: from 359 to 1 it is 2 degrees and not 358.
  EXPECT_GT(std::fabs(std::remainder(arc->PlanetLongitude(1) - sunBefore, 360.0)), 1) << "recomputed";
}

TEST_F(ChartCommandsTest, PrintAndPointSelectionKeysReachTheMainWindowsDialogs)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  Dialogs->Dialogs.clear();
  Key(chart, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(std::count(Dialogs->Dialogs.begin(), Dialogs->Dialogs.end(), "QPrintDialog"), 1);
  Dialogs->Dialogs.clear();
  Key(chart, Qt::Key_F2, Qt::AltModifier);
  EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{"TdlgPlanetenAuswahl"});
  // With the file window active Alt+F2 is the main window's save.
  TFakeFile* file = Add<TFakeFile>("Datei");
  Dialogs->Dialogs.clear();
  QTest::keyClick(file, Qt::Key_F2, Qt::AltModifier);
  QApplication::processEvents();
  EXPECT_EQ(std::count(Dialogs->Dialogs.begin(), Dialogs->Dialogs.end(), "TdlgPlanetenAuswahl"), 0);
}

// --- Full screen --------------------------------------------------------------

TEST_F(ChartCommandsTest, FullScreenHidesTheMainWindowsBarsAndEscapeAsksAboutTheClock)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  // Hidden beforehand on purpose. Leaving full screen must bring back the state from before, and a
  // bar that was already hidden shows the difference between restoring and simply showing
  // everything.
  Main->StatusPanel()->hide();
  chart->menVollbildClick();
  EXPECT_TRUE(chart->FullScreen());
  EXPECT_TRUE(Main->menuBar()->isHidden());
  EXPECT_TRUE(Main->StatusPanel()->isHidden());
  EXPECT_TRUE(Main->ToolPanel()->isHidden());
  EXPECT_TRUE(chart->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(chart->isMaximized());

  // A running clock: Yes stops it, the window stays in full screen.
  chart->GetChartHoroscope(0)->RunningClock = 1;
  // With a running clock, Escape first asks. The answer Yes uses up this key press for stopping
  // the clock, and since no clock runs any more, the second Escape leaves full screen without a
  // question.
  Dialogs->Answers = {mrYes};
  Key(chart, Qt::Key_Escape, Qt::NoModifier);
  ASSERT_FALSE(Dialogs->Messages.empty());
  EXPECT_EQ(Dialogs->Messages.back().Message, "Soll die Uhr angehalten werden?");
  EXPECT_FALSE(chart->HasRunningClock());
  EXPECT_TRUE(chart->FullScreen());
  Key(chart, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_FALSE(chart->FullScreen());
  EXPECT_FALSE(Main->menuBar()->isHidden());
  EXPECT_TRUE(Main->StatusPanel()->isHidden()) << "as it was before";
  EXPECT_FALSE(Main->ToolPanel()->isHidden());
  EXPECT_FALSE(chart->windowFlags() & Qt::FramelessWindowHint);

  // Another child's activation leaves full screen.
  Main->StatusPanel()->show();
  chart->menVollbildClick();
  ASSERT_TRUE(chart->FullScreen());
  Add<TFakeFile>("Datei");
  EXPECT_FALSE(chart->FullScreen());
  EXPECT_FALSE(Main->StatusPanel()->isHidden());
}

// --- Export -------------------------------------------------------------------

struct TWmfRecord {
  uint16_t Function;
  // The parameters in the order of the file. For an ellipse that is bottom, right, top, left, the
  // reverse of the usual order, which Circles has to allow for.
  std::vector<int16_t> Params;
};

// Reads the records of a placeable metafile. Each starts with a 32-bit size, counted in 16-bit
// words and including its own three header words, then the function word, then the parameters. An
// ellipse of size 7 thus has 4 parameters. Reading ends after the end record, at a size below 3,
// or when fewer than 6 bytes are left.
std::vector<TWmfRecord> ReadRecords(const QByteArray& bytes)
{
  std::vector<TWmfRecord> records;
  // Metafile words are stored low byte first. The bytes go through uint8_t because a plain char
  // may be signed, and a value above 127 would then spoil the high byte.
  auto word = [&](int at) { return static_cast<uint16_t>(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8)); };
  // The records begin behind two headers: 22 bytes of the placeable one and 18 bytes of the
  // standard one.
  int pos = 22 + 18;
  while (pos + 6 <= bytes.size()) {
    const uint32_t size = word(pos) | (uint32_t(word(pos + 2)) << 16);
    TWmfRecord r;
    r.Function = word(pos + 4);
    for (uint32_t i = 3; i < size && pos + 2 * int(i) + 1 < bytes.size(); ++i)
      r.Params.push_back(static_cast<int16_t>(word(pos + 2 * int(i))));
    records.push_back(r);
    // A size of 0 would leave pos where it is and repeat the same record without end. The record
    // is added before this test, so the end record is part of the result.
    if (size < 3 || r.Function == kWmfEof) break;
    pos += 2 * int(size);
  }
  return records;
}

// Ellipse records as (centre x, centre y, radius x).
std::vector<std::array<int, 3>> Circles(const std::vector<TWmfRecord>& records)
{
  // Worked example: the parameters 4050, 4050, 1050, 1050 are bottom, right, top and left, which
  // gives the centre (2550, 2550) and the radius 1500. The radius is taken from the width alone.
  std::vector<std::array<int, 3>> circles;
  for (const TWmfRecord& r : records)
    if (r.Function == kWmfEllipse && r.Params.size() == 4)
      circles.push_back({(r.Params[3] + r.Params[1]) / 2, (r.Params[2] + r.Params[0]) / 2, (r.Params[1] - r.Params[3]) / 2});
  return circles;
}

TEST_F(ChartCommandsTest, GrafikSpeichernWritesAPlaceableMetafileOfTheWheel)
{
  Display().Layout = 1;
  Display().Function = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  const QString path = QString::fromStdString(Home.File("chart.wmf"));
  Dialogs->DialogHandlers["HorSaveDialog"] = [](QObject*) { return int(mrCancel); };
  Key(chart, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(std::count(Dialogs->Dialogs.begin(), Dialogs->Dialogs.end(), "HorSaveDialog"), 1);
  EXPECT_FALSE(QFile::exists(path)) << "Cancel writes nothing";

  // Plays the user's part in the dialog: the name goes into the main window's save dialog, where
  // the export reads it, and the result OK lets the export go on.
  Dialogs->DialogHandlers["HorSaveDialog"] = [this, path](QObject*) {
    Main->SaveDialog()->FileName = path;
    return int(mrOk);
  };
  chart->EditItem("menGrafikSpeichern")->trigger();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_GT(bytes.size(), 40);
  auto word = [&](int at) { return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8)); };
  EXPECT_EQ(word(0) | (uint32_t(word(2)) << 16), kWmfPlaceableKey);
  // In the placeable header the key fills bytes 0 to 3 and the bounding box follows from byte 6 as
  // left, top, right, bottom. Bytes 10 and 12 are therefore the right and the bottom edge.
  EXPECT_EQ(word(10), 5100);
  EXPECT_EQ(word(12), 5100);
  // A set, so that a circle drawn more than once counts once. The centre is half of 5100, with 2
  // units allowed for rounding, and a radius of at most 2500 keeps a margin of 50 on each side.
  std::set<int> radii;
  for (const auto& c : Circles(ReadRecords(bytes)))
    if (std::abs(c[0] - 2550) <= 2 && std::abs(c[1] - 2550) <= 2) radii.insert(c[2]);
  EXPECT_GE(radii.size(), 6u) << "the layout's circles around the centre";
  for (int r : radii) EXPECT_LE(r, 2500);
}

TEST_F(ChartCommandsTest, SideBySideMetafileWheelsMeetTheCorners)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"), Person("Bert", "Beispiel"));
  ASSERT_NE(chart, nullptr);
  chart->SetSideBySide(true);
  const std::string path = Home.File("pair.wmf");
  ASSERT_TRUE(chart->WriteMetafile(path, 5100));
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // From (5000 - 0.707 x 50) / 1.707 = 2908.4. Wheel 1 starts at the margin of 50 and its centre
  // is 50 + 1454 = 1504; wheel 2 ends at 5050, so it starts at 2142 and its centre is 3596. These
  // are the centres looked for below.
  EXPECT_EQ(SideBySideWheelSize(50, 5000), 2908);
  int first = 0, second = 0;
  for (const auto& c : Circles(ReadRecords(file.readAll()))) {
    // Wheel 1 from 50 to 2958, wheel 2 from 2142 to 5050.
    if (std::abs(c[0] - (50 + 1454)) <= 2 && std::abs(c[1] - (50 + 1454)) <= 2) {
      ++first;
      EXPECT_LE(c[2], 1454);
    }
    if (std::abs(c[0] - (2142 + 1454)) <= 2 && std::abs(c[1] - (2142 + 1454)) <= 2) {
      ++second;
      EXPECT_LE(c[2], 1454);
    }
  }
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);
}

// Takes the place of the document exporter and notes what the chart window gives it. The notes go
// into a TLog that the test owns, because the exporter belongs to the caller of the factory and
// need not exist any more when the test looks at the result.
class TRecordingRtf : public IRtfExport {
public:
  struct TLog {
    std::string File, Title, Metafile;
    QByteArray Picture;  // the metafile's bytes as the exporter found them
    std::vector<std::string> Lines;
    bool Closed = false;
  };
  explicit TRecordingRtf(TLog& log) : Log_(log) {}
  bool Open(const std::string& fileName, const std::string& title) override
  {
    Log_.File = fileName;
    Log_.Title = title;
    return true;
  }
  // The picture goes into the document here, as the real exporter embeds it.
  void Chart(THorBasis&, const std::string& metafileName) override
  {
    // The metafile is read here, during the call. A check made after the export could not count on
    // the file still being there, since the picture file is temporary.
    Log_.Metafile = metafileName;
    QFile f(QString::fromStdString(metafileName));
    if (f.open(QIODevice::ReadOnly)) Log_.Picture = f.readAll();
  }
  void Line(const std::string& markup, const TTabListe&) override { Log_.Lines.push_back(markup); }
  // Writes a tiny document under the name received in Open, so that a real file stands there when
  // its address goes to the desktop.
  void Close() override
  {
    QFile f(QString::fromStdString(Log_.File));
    if (f.open(QIODevice::WriteOnly)) f.write("{\\rtf1}");
    Log_.Closed = true;
  }

private:
  TLog& Log_;
};

TEST_F(ChartCommandsTest, RtfExportWritesTheChartAndEveryListLineAlsoWithThePanelHidden)
{
  TRecordingRtf::TLog log;
  // The factory is shared by the whole program. The installed one is kept and put back after the
  // export, because the replacement holds a reference to this test's local log.
  const TRtfExportFactory installed = RtfExportFactory();
  RtfExportFactory() = [&log] { return std::make_unique<TRecordingRtf>(log); };
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "open");
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->Positionskasten1Click(true);
  ASSERT_TRUE(chart->PositionPanel()->isHidden());
  {
    const TRtfDesktop desktop(true);
    chart->ToolButton("sbWord")->click();
  }
  RtfExportFactory() = installed;
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_EQ(log.Title, "Anna Muster");
  EXPECT_TRUE(log.Closed);
  // The comparison covers every line and its order, with the panel hidden: the export takes the
  // list from the chart and not from what is visible on the screen.
  EXPECT_EQ(log.Lines, chart->PositionLines());
  EXPECT_GT(log.Lines.size(), 10u);
  ASSERT_FALSE(log.Metafile.empty());
  EXPECT_TRUE(QString::fromStdString(log.Metafile).endsWith(".wmf"));
  // The next check reads bytes 10 and 11, the right edge in the placeable header. The box ends
  // with byte 13, so 14 bytes are the least that hold it.
  ASSERT_GE(log.Picture.size(), 14);
  const QByteArray& bytes = log.Picture;
  EXPECT_EQ(uint8_t(bytes[10]) | (uint8_t(bytes[11]) << 8), 6640) << "the export size";
  EXPECT_FALSE(Main->MetafileExportMode()) << "the flag is cleared";
  ASSERT_EQ(catcher.Urls.size(), 1u);
  EXPECT_EQ(catcher.Urls[0].toLocalFile().toStdString(), log.File);
}

TEST_F(ChartCommandsTest, TheInstalledRtfExportWritesADocumentWithThePictureAndTheList)
{
  ASSERT_TRUE(RtfExportFactory()) << "the program installs its exporter";
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "open");
  Display().Columns = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  const QDir temp(QString::fromStdString(PrivateTempDir()));
  // The names present before the exports. The comparison at the end is with this list and not with
  // an empty folder, so files that were there already do no harm.
  const QStringList picturesBefore = temp.entryList({"*.wmf", "*.WMF"}, QDir::Files);
  {
    const TRtfDesktop desktop(true);
    chart->ToolButton("sbWord")->click();
  }
  // A desktop without a program for RTF documents opens nothing: the user
  // is told so and where the document was written.
  {
    const TRtfDesktop desktop(false);
    chart->ToolButton("sbWord")->click();
  }
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  const std::string told = Dialogs->Messages[0].Message;
  EXPECT_NE(told.find("RTF-Dateien ist kein Programm eingerichtet"), std::string::npos) << told;
  // The path is the last line of the message, so the text behind the last line break is taken. The
  // file is then opened to prove that the document was written although nothing could show it.
  const QString written = QString::fromStdString(told.substr(told.rfind('\n') + 1));
  EXPECT_TRUE(QFileInfo(written).fileName().startsWith(QStringLiteral("DVS"))) << told;
  QFile unopened(written);
  ASSERT_TRUE(unopened.open(QIODevice::ReadOnly)) << told;
  EXPECT_TRUE(unopened.readAll().contains("Anna Muster"));
  // Two exports ran, but one address arrived: it belongs to the first, made while the desktop had
  // a program for such documents.
  ASSERT_EQ(catcher.Urls.size(), 1u);
  QFile file(catcher.Urls[0].toLocalFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray rtf = file.readAll();
  EXPECT_TRUE(rtf.startsWith("{\\rtf"));
  EXPECT_TRUE(rtf.contains("\\pict")) << "the chart picture";
  EXPECT_TRUE(rtf.contains("Placidus")) << "the house-system line of the list";
  EXPECT_TRUE(rtf.contains("Anna Muster"));
  // The picture lives on inside the document; its file is not left behind.
  EXPECT_EQ(temp.entryList({"*.wmf", "*.WMF"}, QDir::Files), picturesBefore);
}

// The chart's list in a document: at the start and with every column the
// user can add through the column menu, every tab stop lies inside the text
// width (the screen's stops, taken over, ran past it and wrapped the lines).
TEST_F(ChartCommandsTest, TheRtfExportKeepsTheListsTabStopsInsideTheTextWidthWithEveryColumn)
{
  ASSERT_TRUE(RtfExportFactory()) << "the program installs its exporter";
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "open");
  Display().Columns = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  QStringList documents;
  // The same window is exported twice, first with no extra column and then with all those its
  // horoscope allows, so the second document also has the wider list.
  for (const bool everyColumn : {false, true}) {
    if (everyColumn)
      for (uint16_t bit : {pcDeclination, pcDial, pcSidereal, pcDistance, pcSpeed, pcRhythm, pcSpeedPercent, pcMundane}) {
        QAction* item = chart->ColumnItem(bit);
        ASSERT_NE(item, nullptr);
        // A click inverts a column, so an item that is already ticked is left alone; triggering it
        // would take the column out again.
        if (item->isEnabled() && !item->isChecked()) item->trigger();
      }
    QApplication::processEvents();
    {
      const TRtfDesktop desktop(true);
      chart->ToolButton("sbWord")->click();
    }
    // Each pass must add exactly one address. Since documents grows at the end of the pass, its
    // size plus one is the number expected here, and back() is this pass's document.
    ASSERT_EQ(catcher.Urls.size(), documents.size() + 1u);
    const QString name = catcher.Urls.back().toLocalFile();
    SCOPED_TRACE(name.toStdString());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString rtf = QString::fromLatin1(f.readAll());
    const TRtfWidths widths = RtfWidths(rtf);
    ASSERT_GT(widths.Text, 0);
    EXPECT_GT(widths.WidestStop, 0) << "no tab stops";
    EXPECT_LE(widths.WidestStop, widths.Text) << "a tab stop beyond the text width";
    documents << name;
  }
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_GT(Cells(chart->PositionLines()[7]).size(), 6u) << "the columns were added";
}

// --- Keys -----------------------------------------------------------------------

TEST_F(ChartCommandsTest, KeysActInTheChartWhenItIsActiveElseInTheMainWindow)
{
  struct TCase {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    std::function<bool(TGrafForm*)> ChartActed;
    std::string MainDialog;  // a dialog the main window's command runs, when it has one
  };
  // For Ctrl+O and Ctrl+B a function tells whether the chart acted: a second horoscope of kind 1
  // or 5 must have appeared. Ctrl+H and Ctrl+S open a dialog instead, so their entry is null and
  // they are checked by the dialog's name below.
  const std::vector<TCase> cases = {
      {Qt::Key_O, Qt::ControlModifier,
       [](TGrafForm* c) { return c->HoroscopeCount() == 2 && c->GetChartHoroscope(1)->GetKind() == 1; },
       "HorOpenDialog"},
      {Qt::Key_B, Qt::ControlModifier,
       [](TGrafForm* c) { return c->HoroscopeCount() == 2 && c->GetChartHoroscope(1)->GetKind() == 5; }, ""},
      {Qt::Key_H, Qt::ControlModifier, nullptr, "TdlgGetInteger"},
      {Qt::Key_S, Qt::ControlModifier, nullptr, "HorSaveDialog"},
  };
  for (const TCase& c : cases) {
    TGrafForm* chart = Open(Person("Anna", "Muster"));
    ASSERT_NE(chart, nullptr);
    Dialogs->Dialogs.clear();
    Key(chart, c.Key, c.Modifiers);
    if (c.ChartActed) {
      EXPECT_TRUE(c.ChartActed(chart)) << c.Key;
    }
    if (c.Key == Qt::Key_H) {
      EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{"TdlgGetInteger"});
    }
    if (c.Key == Qt::Key_S) {
      EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{"HorSaveDialog"}) << "the metafile dialog";
    }
    if (c.Key == Qt::Key_O) {
      EXPECT_TRUE(Dialogs->Dialogs.empty()) << "no Open dialog";
    }
    // With the file window active the main window's command runs.
    TFakeFile* file = Add<TFakeFile>("Datei");
    // QPointer turns null when its window is deleted. The key may lead to a window being closed,
    // so both are checked through these guards before they are used or closed.
    QPointer<QMdiSubWindow> guardFile(file), guardChart(chart);
    const int before = chart->HoroscopeCount();
    Dialogs->Dialogs.clear();
    QTest::keyClick(file, static_cast<Qt::Key>(c.Key), c.Modifiers);
    QApplication::processEvents();
    ASSERT_TRUE(guardChart);
    EXPECT_EQ(chart->HoroscopeCount(), before) << c.Key;
    if (!c.MainDialog.empty() && c.Key == Qt::Key_O) {
      EXPECT_EQ(std::count(Dialogs->Dialogs.begin(), Dialogs->Dialogs.end(), c.MainDialog), 1) << c.Key;
    }
    // The number dialog belongs to the chart's Ctrl+H. With the file window active it must stay
    // away for each of the keys, even though a chart is still open behind it.
    EXPECT_EQ(std::count(Dialogs->Dialogs.begin(), Dialogs->Dialogs.end(), "TdlgGetInteger"), 0) << c.Key;
    if (guardFile) guardFile->close();
    if (guardChart) guardChart->close();
    QApplication::processEvents();
  }
}


// --- Methods ------------------------------------------------------------------

TEST_F(ChartCommandsTest, TheSameMethodTwiceSwitchesItOff)
{
  Display().Method = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->MethodMenu()->findChild<QAction*>("menEreignis")->trigger();
  EXPECT_EQ(Display().Method, 2);
  // The page number is not the method number: method 2 stands on page 1, while method 5 below has
  // page 5. Page 0 is the one shown when no method is on.
  EXPECT_EQ(chart->MethodNotebook()->currentIndex(), 1);
  EXPECT_EQ(chart->MouseMode(), 1) << "dragging";
  EXPECT_EQ(chart->MethodNotebook()->findChild<QGroupBox*>("gbErgKorr")->title(), "Ereignis");
  EXPECT_TRUE(chart->MethodMenu()->findChild<QAction*>("menEreignis")->isChecked());
  EXPECT_FALSE(chart->MethodNotebook()->isHidden());
  chart->MethodMenu()->findChild<QAction*>("menEreignis")->trigger();
  EXPECT_EQ(Display().Method, 0);
  EXPECT_EQ(chart->MethodNotebook()->currentIndex(), 0);
  EXPECT_EQ(chart->MouseMode(), 0);
  EXPECT_FALSE(chart->MethodMenu()->findChild<QAction*>("menEreignis")->isChecked());
  // Rhythm asks for the rhythm column, midpoints for their function.
  chart->MethodeClick(4);
  EXPECT_TRUE(Display().Columns & 256 || !chart->GetChartHoroscope(0)->Houses().HasCusps());
  chart->MethodeClick(5);
  EXPECT_EQ(Display().Function, 2);
  EXPECT_EQ(chart->MethodNotebook()->currentIndex(), 5);
}

TEST_F(ChartCommandsTest, AgeIntervalAndRhythmFieldsRefuseWhatTheyMust)
{
  Display().Method = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->DerivedButton(10)->click();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  chart->MethodeClick(2);
  auto* age = dynamic_cast<QLineEdit*>(chart->MethodField("edAlter0"));
  ASSERT_TRUE(age->isEnabled()) << "a transit carries a birth time";
  const double birth = chart->GetChartHoroscope(1)->GetBirthTime().GetJulianDay();
  const double clock = Parameter()->ClockTime.GetJulianDay();
  // The age field counts years of 365.25 days. The helper below types the present age plus some
  // days, with eight decimals, which is fine enough for the tolerance of 1e-4 days.
  const double years = (clock - birth) / 365.25;
  auto setAge = [&](double days) {
    age->setText(QString::number(years + days / 365.25, 'f', 8));
    chart->ctrlMethodeChange(age);
  };
  // The age is shown rounded, so a small difference is not taken as a new entry: one day leaves
  // the clock time alone, two days are beyond the limit of 1.9 and move it, and the transit with
  // it.
  setAge(1);
  EXPECT_DOUBLE_EQ(Parameter()->ClockTime.GetJulianDay(), clock) << "one day is within 1.9 days";
  setAge(2);
  EXPECT_NEAR(Parameter()->ClockTime.GetJulianDay(), clock + 2, 1e-4);
  EXPECT_NEAR(chart->GetChartHoroscope(1)->GetTime().GetJulianDay(), clock + 2, 1e-4) << "the transit follows";

  auto* interval = dynamic_cast<QLineEdit*>(chart->MethodField("edIntervall0"));
  Display().EventStep = 1;
  // Pairs the refused 0.05 with the accepted 0.06, to hold the lower limit on both sides. A
  // refused value leaves the setting at 1 and the field is written anew from it.
  interval->setText("0.05");
  chart->ctrlMethodeChange(interval);
  EXPECT_EQ(Display().EventStep, 1);
  EXPECT_EQ(interval->text(), "1.0") << "the field shows the setting again";
  interval->setText("0.06");
  chart->ctrlMethodeChange(interval);
  EXPECT_DOUBLE_EQ(Display().EventStep, 0.06);

  chart->MethodeClick(4);
  Display().RhythmSign = 1;
  Display().RhythmNumber = 1;
  chart->SetupMethodPage();
  auto* rhythm = dynamic_cast<QLineEdit*>(chart->MethodField("edRhythmus"));
  // A minus does not mean the direction -1 but the opposite of the present one. Here it turns 1
  // into -1; further down "-10000" turns -1 back into 1. The number itself is stored without its
  // sign.
  rhythm->setText("-3");
  chart->ctrlMethodeChange(rhythm);
  EXPECT_EQ(Display().RhythmSign, -1) << "the other direction";
  EXPECT_EQ(Display().RhythmNumber, 3);
  EXPECT_EQ(dynamic_cast<QToolButton*>(chart->MethodField("sbLR"))->text(), "R");
  rhythm->setText("0.05");
  chart->ctrlMethodeChange(rhythm);
  EXPECT_EQ(Display().RhythmNumber, 3);
  // Beyond the most a house is divided into, either way, or no number at
  // all: refused like a number too small, the field shows the setting again.
  const QString shown = rhythm->text();
  // Some of these texts carry a minus, so the direction is checked too: a refused entry must
  // change neither the number nor the direction.
  for (const char* typed : {"10000.5", "1e300", "-1e300", "2114695808", "-20000", "inf", "nan"}) {
    rhythm->setText(typed);
    chart->ctrlMethodeChange(rhythm);
    EXPECT_EQ(Display().RhythmNumber, 3) << typed;
    EXPECT_EQ(Display().RhythmSign, -1) << typed;
    EXPECT_EQ(rhythm->text().toStdString(), shown.toStdString()) << typed;
  }
  rhythm->setText("-10000");
  chart->ctrlMethodeChange(rhythm);
  EXPECT_EQ(Display().RhythmNumber, 10000) << "the most, in the other direction again";
  EXPECT_EQ(Display().RhythmSign, 1);

  // The unit's spin button stops at the ends of the list.
  Display().RhythmUnit = 7;
  chart->SetupMethodPage();
  dynamic_cast<QToolButton*>(chart->MethodField("sbRhythmusDown"))->click();
  EXPECT_EQ(Display().RhythmUnit, 7);
  dynamic_cast<QToolButton*>(chart->MethodField("sbRhythmusUp"))->click();
  EXPECT_EQ(Display().RhythmUnit, 6);
}

// The rhythm field counts time units per house: a plain decimal number,
// typed with a comma or a point, the sign giving the direction. What it
// shows reads back as the very value it shows, from the smallest to the
// largest the settings keep.
TEST_F(ChartCommandsTest, TheRhythmFieldReadsAndShowsADecimalCountOfUnits)
{
  Display().Method = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->MethodMenu()->findChild<QAction*>("menRhythmus")->trigger();
  ASSERT_EQ(Display().Method, 4);
  auto* rhythm = dynamic_cast<QLineEdit*>(chart->MethodField("edRhythmus"));
  ASSERT_NE(rhythm, nullptr);
  // Types the text key by key over the selected old one and finishes with Return, so the entry
  // passes through the field as a user's would, including whatever the field does with single
  // characters.
  const auto type = [&](const QString& text) {
    rhythm->setFocus();
    rhythm->selectAll();
    QTest::keyClicks(rhythm, text);
    QTest::keyClick(rhythm, Qt::Key_Return);
  };
  struct Typed {
    const char* Text;
    double Number;
    int Sign;
    const char* Shown;
  };
  // The direction is carried from row to row, so the order matters: "-7,5" turns 1 into -1, the
  // unsigned rows after it keep -1, and "-30" turns it back to 1. The field shows the number with
  // a point and without a sign.
  const Typed cases[] = {
      {"7,5", 7.5, 1, "7.5"},       {"3600", 3600, 1, "3600"},   {"1000", 1000, 1, "1000"},
      {"12.25", 12.25, 1, "12.25"}, {"-7,5", 7.5, -1, "7.5"},    {"0,1", 0.1, -1, "0.1"},
      {"10000", 10000, -1, "10000"}, {" 2,75 ", 2.75, -1, "2.75"}, {"-30", 30, 1, "30"},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.Text);
    // Put back to 5 before each row, a value that no row types, so that a match must come from the
    // entry just made and not from the row before.
    Display().RhythmNumber = 5;
    chart->SetupMethodPage();
    type(QString::fromUtf8(c.Text));
    EXPECT_EQ(Display().RhythmNumber, c.Number);
    EXPECT_EQ(Display().RhythmSign, c.Sign);
    EXPECT_EQ(rhythm->text().toStdString(), c.Shown);
  }
  // Shown and typed again, every value stays what it was: seeded values
  // across the whole range, read back by the standard reader.
  std::mt19937 random(8123);
  // The exponent is drawn evenly, not the value. From -1 to 4 it covers 0.1 to 10000, with as many
  // values between 0.1 and 1 as between 1000 and 10000; a fixed seed gives the same sequence in
  // every run.
  std::uniform_real_distribution<double> exponent(-1, 4);
  for (int i = 0; i < 200; ++i) {
    const double value = std::pow(10.0, exponent(random));
    SCOPED_TRACE(value);
    Display().RhythmNumber = value;
    Display().RhythmSign = 1;
    chart->SetupMethodPage();
    const std::string shown = rhythm->text().toStdString();
    char* end = nullptr;
    // Compared for exact equality: the shown text must have enough digits to name this very
    // double. The next check makes sure that the reader used the whole text and did not stop at a
    // foreign character.
    EXPECT_EQ(std::strtod(shown.c_str(), &end), value) << shown;
    EXPECT_EQ(*end, '\0') << shown;
    type(rhythm->text());
    EXPECT_EQ(Display().RhythmNumber, value);
    EXPECT_EQ(Display().RhythmSign, 1);
    EXPECT_EQ(rhythm->text().toStdString(), shown);
  }
}

// --- Mouse ----------------------------------------------------------------------

TEST_F(ChartMouseTest, DraggingTheTransitMoonAsksForItsPlaceAndMovesTheEventTime)
{
  TGrafForm* chart = PairWithTransit();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  THorBasis* transit = chart->GetChartHoroscope(1);
  // The arguments are the list position and then the ring: 2, 2 is the Moon in the outer ring. A
  // negative x stands for a symbol that is not drawn.
  const QPoint moon = SymbolPoint(chart, 2, 2);
  ASSERT_GE(moon.x(), 0) << "the transit Moon is drawn";
  const double moonBefore = transit->PlanetLongitude(2);
  // Ten degrees further on, brought back below 360: from 355 degrees the target is 5.
  const double target = std::fmod(moonBefore + 10, 360);
  std::string prompt, preset;
  AnswerPrompt(FormatZodiacPos(1, 0, target), &prompt, &preset);
  QWidget* box = chart->PaintBox();
  QTest::mousePress(box, Qt::LeftButton, {}, moon);
  QTest::mouseMove(box, Turned(chart, moon, -4));
  QTest::mouseMove(box, Turned(chart, moon, -8));
  QTest::mouseRelease(box, Qt::LeftButton, {}, Turned(chart, moon, -8));
  // The release only arranges for the prompt; it appears once events are processed. Asked directly
  // inside the mouse handler, it would keep that handler waiting for the answer.
  EXPECT_TRUE(prompt.empty()) << "the prompt waits until the mouse event is over";
  QApplication::processEvents();
  EXPECT_EQ(prompt, "Methode \"Ereignis\"; setze Mo.C auf :");
  EXPECT_EQ(preset, FormatZodiacPos(1, 0, chart->HitList().PickLongitude)) << "the dropped position";
  EXPECT_NEAR(std::remainder(transit->PlanetLongitude(2) - target, 360.0), 0, 0.02) << "the event time moved";
  // The Moon covers about 13 degrees a day, so 10 degrees take roughly three quarters of a day,
  // well above the bound of 0.3.
  EXPECT_GT(std::fabs(transit->GetTime().GetJulianDay() - 2451545.25), 0.3);
}

TEST_F(ChartMouseTest, AMoonDraggedOutOfTheCircleAsksAtOnceAndAnImpossiblePlaceIsReported)
{
  TGrafForm* chart = PairWithTransit();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  const QPoint moon = SymbolPoint(chart, 2, 1);
  ASSERT_GE(moon.x(), 0);
  std::string prompt;
  // The radix Moon does not follow the event time: no time puts it elsewhere.
  AnswerPrompt("Mo+90", &prompt);
  // The answer for the message that reports the impossible place. It has to be ready before the
  // mouse moves, because the prompt and the message come in the middle of the drag.
  Dialogs->Answers = {mrOk};
  QWidget* box = chart->PaintBox();
  QTest::mousePress(box, Qt::LeftButton, {}, moon);
  QTest::mouseMove(box, Turned(chart, moon, 3));
  QTest::mouseMove(box, QPoint(box->width() - 1, 1));
  QApplication::processEvents();
  EXPECT_EQ(prompt, "Methode \"Ereignis\"; setze Mo auf :") << "out of the circle the drag ends at once";
  ASSERT_FALSE(Dialogs->Messages.empty());
  EXPECT_EQ(Dialogs->Messages.back().Message, "Mo kann nicht auf Mo+90 geschoben werden (Methode Ereignis!)");
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(box->width() - 1, 1));
}

TEST_F(ChartMouseTest, SideBySideNothingIsPickedAndAMidpointClickNamesThePoint)
{
  TGrafForm* chart = PairWithTransit();
  chart->SetSideBySide(true);
  // The drag needs a symbol from the hit list, and side by side that list stays empty. This is why
  // the mouse movement that follows leads to no prompt.
  EXPECT_EQ(chart->HitList().Count(), 0);
  std::string prompt;
  AnswerPrompt("", &prompt);
  QWidget* box = chart->PaintBox();
  const QPoint p = chart->Wheels()[0].center() + QPoint(chart->Wheels()[0].width() / 3, 0);
  QTest::mousePress(box, Qt::LeftButton, {}, p);
  QTest::mouseMove(box, p + QPoint(0, 10));
  QTest::mouseRelease(box, Qt::LeftButton, {}, p + QPoint(0, 10));
  QApplication::processEvents();
  EXPECT_TRUE(prompt.empty()) << "nothing to drag";

  // The single wheel has to be back before a symbol can be looked up, since its drawing fills the
  // hit list again. The formula is then set to "Ma", so that "So" at the end can only come from
  // the click on the Sun.
  chart->SetSideBySide(false);
  chart->MethodeClick(5);
  Parameter()->Main.Midpoints.Formula = "Ma";
  const QPoint sun = SymbolPoint(chart, 1, 1);
  ASSERT_GE(sun.x(), 0);
  QTest::mouseClick(box, Qt::LeftButton, {}, sun);
  auto* field = dynamic_cast<QLineEdit*>(chart->MethodField("edPunktHS"));
  EXPECT_EQ(field->text(), "So");
  EXPECT_EQ(Parameter()->Main.Midpoints.Formula, "So") << "the field was applied";
}

// --- Picture --------------------------------------------------------------------

TEST_F(ChartCommandsTest, APictureOfTheWindowWithItsPositionList)
{
  Display().Columns = pcDeclination | pcSpeed;
  auto h = Person("Clara", "Beispiel");
  h->GetOrt().SetLongitude(11.58);
  h->GetOrt().SetLatitude(48.14);
  h->GetTime().SetJulianDay(2433300.0);
  // Place and time were changed directly on the horoscope, so everything is computed anew before
  // the window takes it over.
  h->RecomputePlanets(cwEverything);
  TGrafForm* chart = Open(std::move(h));
  ASSERT_NE(chart, nullptr);
  chart->showMaximized();
  QApplication::processEvents();
  chart->FillPositionList();
  QApplication::processEvents();
  const QImage picture = chart->grab().toImage();
  Save(picture, "chart_window_positions.png");
  // geometry() is relative to the parent, here the position panel. Adding the panel's place gives
  // coordinates in the chart window, the same in which the paint box lies.
  const QRect list = chart->PositionList()->geometry().translated(chart->PositionPanel()->pos());
  EXPECT_GE(list.left(), chart->PaintBox()->geometry().right()) << "the list stands beside the chart";
  EXPECT_GT(chart->PositionList()->count(), 10);
  EXPECT_FALSE(chart->ToolBar()->isHidden());

  // What the picture shows: the list's lines as dark text on the list's
  // ground, and the wheel's rim where it crosses the wheel's middle.
  const auto dark = [&picture](const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (picture.valid(x, y) && qGray(picture.pixel(x, y)) < 128) ++n;
    return n;
  };
  QListWidget* positions = chart->PositionList();
  for (int row : {0, 1, 7}) {
    const QRect item = positions->visualItemRect(positions->item(row));
    ASSERT_TRUE(positions->viewport()->rect().contains(item)) << "line " << row << " is in view";
    // An item's rectangle is given in the viewport's coordinates, the picture in those of the
    // chart window, so the corner is carried over before pixels are counted.
    const QRect shown(positions->viewport()->mapTo(chart, item.topLeft()), item.size());
    EXPECT_GT(dark(shown), 20) << "the text of line " << row;
  }
  const QRect wheel = chart->Wheels()[0].translated(chart->PaintBox()->mapTo(chart, QPoint(0, 0)));
  const int middle = wheel.center().y();
  EXPECT_GT(dark(QRect(wheel.left() - 2, middle - 3, 6, 7)), 0) << "the rim on the left";
  EXPECT_GT(dark(QRect(wheel.right() - 3, middle - 3, 6, 7)), 0) << "the rim on the right";
  // The strip from 12 to 5 pixels left of the wheel must be empty. Without it, a dark ground would
  // also satisfy the two rim checks above.
  EXPECT_EQ(dark(QRect(wheel.left() - 12, middle - 3, 8, 7)), 0) << "nothing left of the rim";
}

}  // namespace

#include "chart_window_commands_test.moc"

// --- Gaps: orb group, help, calendar, second horoscope's houses, pop-up --------

TEST_F(ChartCommandsTest, TheOrbButtonChoosesTheGroupFromTheDrawnAspectSets)
{
  Display().Method = 0;
  Display().Function = 1;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  int shownGroup = -1;
  // Notes which group the dialog was opened for and cancels, so the orbs themselves stay unchanged
  // between the cases.
  Dialogs->DialogHandlers["TdlgAspektOrben"] = [&shownGroup](QObject* object) {
    shownGroup = dynamic_cast<TdlgAspektOrben*>(object)->Group();
    return int(mrCancel);
  };
  QToolButton* orbs = chart->ToolButton("sbAspOrb");
  ASSERT_TRUE(orbs->isEnabled()) << "the aspect function is on";
  Display().AspectFlags = 8;
  orbs->click();
  EXPECT_EQ(shownGroup, chart->GetAspectGroup(0, 0)) << "one horoscope: its own group";

  chart->DerivedButton(10)->click();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  const int inner = chart->GetAspectGroup(0, 0), outer = chart->GetAspectGroup(1, 1), cross = chart->GetAspectGroup(0, 1);
  // The cross group must differ from both others, or the cases below could not tell whether the
  // right one was chosen.
  ASSERT_NE(outer, cross);
  ASSERT_NE(inner, cross);
  // Bit 8 stands for the cross aspects, 2 for those of the outer and 1 for those of the inner
  // horoscope, and the first one set in this order decides the group. With 64 alone none of them
  // is drawn; the button then adds 8, which makes 72.
  struct Case {
    uint8_t Flags;
    int Group;
    uint8_t FlagsAfter;
  } cases[] = {
      {8 | 2 | 1, cross, 8 | 2 | 1},
      {2 | 1, outer, 2 | 1},
      {1, inner, 1},
      {64, cross, 64 | 8},  // nothing of the pair drawn: the cross aspects are switched on
  };
  for (const Case& c : cases) {
    Display().AspectFlags = c.Flags;
    // Set back to a value that is no group, so a click that opens no dialog is noticed instead of
    // passing with the group of the case before.
    shownGroup = -1;
    orbs->click();
    EXPECT_EQ(shownGroup, c.Group) << int(c.Flags);
    EXPECT_EQ(Display().AspectFlags, c.FlagsAfter) << int(c.Flags);
  }
  Display().AspectFlags = 72;
  Display().Function = 0;
}

TEST_F(ChartCommandsTest, HelpButtonsShowTheChartWindowsHelp)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  // Collects the help topics from the messages about the absent help file. The messages add up
  // over the test, so the second button is expected to give two entries.
  auto shown = [this] {
    std::vector<int> contexts;
    for (const TMessageLayout& m : Dialogs->Messages)
      if (m.Message == "Es ist keine Hilfedatei installiert.") contexts.push_back(m.HelpContext);
    return contexts;
  };
  chart->ToolButton("sbHelp")->click();
  EXPECT_EQ(shown(), std::vector<int>{901});
  chart->ToolButton("sbHelp1")->click();
  EXPECT_EQ(shown(), (std::vector<int>{901, 901}));
  // F1 on a field of the method page asks for the same topic.
  chart->MethodeClick(2);
  QWidget* date = chart->MethodField("edDatum0");
  EXPECT_EQ(HelpContextOf(date), 901);
  EXPECT_EQ(HelpContextOf(chart->PaintBox()), 901);
}

TEST_F(ChartCommandsTest, TheDateFieldTakesTheCalendarOfItsText)
{
  Display().Method = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->MethodeClick(2);
  auto* date = dynamic_cast<QLineEdit*>(chart->MethodField("edDatum0"));
  ASSERT_NE(date, nullptr);
  // The part of the day since 0h. The field holds only a date, so entering one must keep this
  // part, and it is added to the day in the checks below.
  const double hour = Parameter()->ClockTime.GetJulianDay() - Parameter()->ClockTime.GetJulianDay0h();
  struct Case {
    const char* Text;
    uint8_t Calendar;
    // The letter at the end chooses the calendar and is not shown again. 1 March 1500 lies ten
    // days apart in the Julian and the Gregorian calendar, so a mistaken calendar would be far
    // outside the tolerance of 1e-6.
    const char* Shown;
  } cases[] = {
      {"1.3.1500J", 1, " 1. 3.1500"},
      {"1.3.1500G", 2, " 1. 3.1500"},
      {"24.12.1999", 2, "24.12.1999"},
  };
  for (const Case& c : cases) {
    double jd = 0;
    int32_t error = 0;
    DateTextToJD(c.Text, jd, error);
    ASSERT_EQ(error, 0) << c.Text;
    date->setText(c.Text);
    chart->ctrlMethodeChange(date);
    EXPECT_EQ(Parameter()->ClockTime.GetCalendar(), c.Calendar) << c.Text;
    EXPECT_NEAR(Parameter()->ClockTime.GetJulianDay(), jd + hour, 1e-6) << c.Text << ": the day, the hour kept";
    EXPECT_EQ(date->text().toStdString(), c.Shown) << c.Text << ": the field shows the day as typed";
  }
}

// Each horoscope has its own house menu, and the formula is worked out in the horoscope the menu
// belongs to: "Mo" puts the transit's first cusp on the transit's Moon, not on that of the radix.
TEST_F(ChartCommandsTest, EqualHousesOfTheSecondHoroscopeLeaveTheFirstAlone)
{
  Display().Method = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->DerivedButton(10)->click();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  THorBasis* radix = chart->GetChartHoroscope(0);
  THorBasis* transit = chart->GetChartHoroscope(1);
  const int radixSystem = radix->GetHouseSystem();
  QAction* equal = chart->HouseMenu(1)->findChild<QAction*>("menEqualDef2Hor");
  ASSERT_NE(equal, nullptr);
  AnswerPrompt("Mo");
  equal->trigger();
  EXPECT_EQ(transit->GetHouseSystem(), 19);
  EXPECT_NEAR(transit->HouseCusp(1), transit->PlanetLongitude(2), 1e-6) << "the first cusp on its own Moon";
  EXPECT_EQ(radix->GetHouseSystem(), radixSystem);
}

TEST_F(ChartCommandsTest, AltEnterAndThePopUpOpenTheChartDefinitionAndSwitchOptions)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  Dialogs->Dialogs.clear();
  Key(chart, Qt::Key_Return, Qt::AltModifier);
  EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{"TdlgGrafikParams"});
  QMenu* pop = chart->PopupMenu();
  pop->findChild<QAction*>("menGrafikparameter")->trigger();
  // The list is not cleared between the key and the menu item, so two entries mean that each of
  // the two ways opened the dialog once.
  EXPECT_EQ(Dialogs->Dialogs.size(), 2u);
  EXPECT_EQ(Dialogs->Dialogs.back(), "TdlgGrafikParams");
  EXPECT_EQ(chart->EditItem("menGrafikdefinition")->text(), "&Grafikdefinition...");

  // Each option item flips its setting and shows it ticked the next time.
  struct Case {
    const char* Item;
    // A pointer to the member lets one loop read each setting through Display(). The item is
    // triggered twice, so the shared setting ends as it began.
    bool TDisplaySettings::*Member;
  } cases[] = {{"menRetro", &TDisplaySettings::ShowRetrograde},
               {"menZeitzonen", &TDisplaySettings::ShowZone},
               {"menWochentage", &TDisplaySettings::ShowWeekday},
               {"menPlanHour", &TDisplaySettings::HourRuler}};
  for (const Case& c : cases) {
    const bool before = Display().*c.Member;
    pop->findChild<QAction*>(c.Item)->trigger();
    EXPECT_NE(Display().*c.Member, before) << c.Item;
    chart->popGrafikPopup();
    EXPECT_EQ(pop->findChild<QAction*>(c.Item)->isChecked(), Display().*c.Member) << c.Item;
    pop->findChild<QAction*>(c.Item)->trigger();
    EXPECT_EQ(Display().*c.Member, before) << c.Item;
  }

  // The save items: only for a horoscope not stored yet; saving asks once.
  chart->DerivedButton(10)->click();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  chart->GetChartHoroscope(0)->SetStored(1);
  chart->GetChartHoroscope(1)->SetStored(0);
  chart->popGrafikPopup();
  EXPECT_FALSE(pop->findChild<QAction*>("menHoroskopspeichern")->isEnabled());
  QAction* save2 = pop->findChild<QAction*>("menHoroskop2speichern");
  ASSERT_TRUE(save2->isEnabled());
  // Even the answer No marks the horoscope as stored. The mark thus means that the question is
  // settled, which turns the save item off.
  Dialogs->Answers = {mrNo};
  save2->trigger();
  EXPECT_TRUE(chart->GetChartHoroscope(1)->IsStored()) << "not asked again when the window closes";
  chart->popGrafikPopup();
  EXPECT_FALSE(save2->isEnabled());
}

TEST_F(ChartMouseTest, TheWindowStaysWhileItsTimeSearchRuns)
{
  TGrafForm* chart = PairWithTransit();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  const QPoint moon = SymbolPoint(chart, 2, 2);
  ASSERT_GE(moon.x(), 0);
  // Turns null when the window is deleted, which is how the test can ask about the window's life
  // without touching freed memory.
  QPointer<TGrafForm> alive(chart);
  bool triedDuringSearch = false;
  // The prompt's answer also asks the window to close; the request comes
  // through while the search lets events through.
  Dialogs->DialogHandlers["TdlgInput"] = [chart, &triedDuringSearch](QObject* object) {
    auto* dialog = dynamic_cast<TdlgInput*>(object);
    dialog->edInput->setText(QString::fromStdString(FormatZodiacPos(1, 0, 105.0)));
    // The closing is queued, not called here: it runs at the next processing of events, and that
    // happens inside the search that the prompt's answer starts. The flag proves that it really
    // came at that moment.
    QMetaObject::invokeMethod(
        chart,
        [chart, &triedDuringSearch] {
          triedDuringSearch = chart->Searching();
          chart->close();
        },
        Qt::QueuedConnection);
    return int(mrOk);
  };
  QWidget* box = chart->PaintBox();
  QTest::mousePress(box, Qt::LeftButton, {}, moon);
  QTest::mouseMove(box, Turned(chart, moon, -4));
  QTest::mouseMove(box, Turned(chart, moon, -8));
  QTest::mouseRelease(box, Qt::LeftButton, {}, Turned(chart, moon, -8));
  QApplication::processEvents();
  // processEvents does not carry out a deferred deletion here, so it is asked for explicitly.
  // Otherwise a window already marked for deletion would still look alive below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(triedDuringSearch) << "the close request came during the search";
  ASSERT_TRUE(alive) << "the window was not freed under its search";
  EXPECT_FALSE(alive->Searching());
  EXPECT_TRUE(alive->isVisible());
}

// Every checkable item of the window's menus and pop-ups, clicked as a user
// clicks it (Qt has switched the check mark before the item reports the
// click), then the menu opened again: the setting, the panel or the horoscope
// changed, and the check mark shows it.
TEST_F(ChartCommandsTest, EveryCheckableItemChangesWhatItsCheckMarkShows)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->DerivedButton(10)->click();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  THorBasis* inner = chart->GetChartHoroscope(0);
  THorBasis* outer = chart->GetChartHoroscope(1);
  // A known start for the rows of the house menus, whose items are checked against the system of
  // the inner or outer horoscope.
  inner->SetHouseSystem(1);
  // The two functions that ask for their start values are confirmed.
  for (const char* dialog : {"TdlgRegSyst", "TdlgHausWahl"})
    Dialogs->DialogHandlers[dialog] = [](QObject*) { return int(mrOk); };

  // A row: the item, the menus to open (outermost first), the state it
  // shows, and for an item of a group the value that checks it (toggles: -1).
  struct TRow {
    QAction* Item;
    std::vector<QMenu*> Menus;
    std::function<int()> State;
    int Value;
  };
  std::vector<TRow> rows;
  QMenu* edit = chart->EditMenu();
  QMenu* pop = chart->PopupMenu();
  const auto panel = [chart] { return chart->PositionPanel()->isHidden() ? 0 : 1; };
  const auto full = [chart] { return chart->FullScreen() ? 1 : 0; };
  rows.push_back({chart->EditItem("menVollbild"), {edit}, full, -1});
  rows.push_back({pop->findChild<QAction*>("menVollbild1"), {pop}, full, -1});
  rows.push_back({pop->findChild<QAction*>("menPositionskasten1"), {pop}, panel, -1});
  rows.push_back({chart->EditItem("menPositionskasten"), {edit}, panel, -1});
  rows.push_back({chart->EditItem("menWerkzeuge"), {edit}, [chart] { return chart->ToolBar()->isHidden() ? 0 : 1; }, -1});
  // Five rows stand before these, so rows.size() - 5 runs from 0 for the first name to 5 for the
  // last, the values of Display().Function. A row added above, or another order of the names,
  // would shift them.
  for (const char* name : {"menKeineFunktionF", "menAspekteF", "menHalbsummeF", "menPunktAspektF",
                           "menDominantenVerkettungF", "menHausDrehungF"})
    rows.push_back({chart->EditItem(name), {edit}, [] { return int(Display().Function); },
                    static_cast<int>(rows.size()) - 5});
  // The methods are numbered from 1 in the order of the menu. Each row captures its number by
  // value while it is counted up; every item is treated as a toggle, since choosing a method again
  // switches it off.
  int method = 0;
  for (QAction* a : chart->MethodMenu()->actions())
    rows.push_back({a, {edit, chart->MethodMenu()}, [m = ++method] { return Display().Method == m ? 1 : 0; }, -1});
  // The columns appear in a menu and in a pop-up, and both sets are tried. An item carries its bit
  // as a negative number, so the sign is turned before the bit is tested.
  for (bool popup : {false, true})
    for (QAction* a : (popup ? chart->ColumnPopup() : chart->ColumnMenu())->actions())
      if (a->isCheckable())
        rows.push_back({a,
                        popup ? std::vector<QMenu*>{chart->ColumnPopup()} : std::vector<QMenu*>{edit, chart->ColumnMenu()},
                        [bit = -a->data().toInt()] { return (Display().Columns & bit) ? 1 : 0; }, -1});
  for (int which : {0, 1})
    for (QAction* a : chart->HouseMenu(which)->actions())
      // "E&qual-Def." asks for its formula first; its own test answers it.
      if (a->isCheckable() && a->data().toInt() != -19)
        rows.push_back({a, {edit, chart->HouseMenu(which)},
                        [h = which ? outer : inner] { return h->GetHouseSystem(); }, -a->data().toInt()});
  // While the comparison is off, the state reads 17, so the item carrying -17 is the one expected
  // to be ticked then.
  for (QAction* a : chart->HouseMenu(2)->actions())
    rows.push_back({a, {edit, chart->HouseMenu(2)},
                    [] { return ComparisonCusps().Active ? int(ComparisonCusps().System) : 17; }, -a->data().toInt()});

  // Opening a menu refreshes its items. The outer menu comes first, as when a user goes through
  // them.
  const auto open = [](const std::vector<QMenu*>& menus) {
    for (QMenu* m : menus) emit m->aboutToShow();
  };
  int tried = 0;
  for (const TRow& r : rows) {
    ASSERT_NE(r.Item, nullptr);
    open(r.Menus);
    // The state of an item can depend on the rows before it, so this is asked only now and not
    // while the table is built. The count at the end guards against a run in which almost
    // everything was skipped.
    if (!r.Item->isEnabled() || !r.Item->isVisible()) continue;
    ++tried;
    const QString name = r.Item->objectName().isEmpty() ? r.Item->text() : r.Item->objectName();
    const int before = r.State();
    EXPECT_EQ(r.Item->isChecked(), r.Value < 0 ? before != 0 : before == r.Value) << name.toStdString();
    r.Item->trigger();
    QApplication::processEvents();
    const int after = r.State();
    open(r.Menus);
    if (r.Value < 0) {
      EXPECT_NE(after, before) << name.toStdString();
      EXPECT_EQ(r.Item->isChecked(), after != 0) << name.toStdString();
      // A second click puts it back.
      r.Item->trigger();
      QApplication::processEvents();
      open(r.Menus);
      EXPECT_EQ(r.State(), before) << name.toStdString();
      EXPECT_EQ(r.Item->isChecked(), before != 0) << name.toStdString();
    } else {
      // Choosing the comparison of the system the inner horoscope already has switches the
      // comparison off, so in that menu the value may differ after the click; the check mark still
      // has to agree with the state reached.
      EXPECT_EQ(r.Item->isChecked(), after == r.Value) << name.toStdString();
      EXPECT_TRUE(after == r.Value || r.Menus.back() == chart->HouseMenu(2))
          << name.toStdString() << ": the comparison of the own system is off";
    }
  }
  EXPECT_GT(tried, 40);
}

// Both ways of exchanging the two horoscopes tell the main window which one is
// now inner: the kinds computed from it need its place and time.
TEST_F(ChartCommandsTest, ExchangedHoroscopesSetTheMainMenuForTheNewInnerOne)
{
  // The two actions stand for the kinds computed from the inner horoscope's time. They are read
  // without opening a menu, so the exchange itself must have updated them.
  const auto derivedKindsOn = [&] {
    return Main->Action("menTransit")->isEnabled() && Main->Action("menSolar")->isEnabled();
  };
  const std::vector<std::pair<const char*, std::function<void(TGrafForm*)>>> ways = {
      {"menu item", [](TGrafForm* chart) { chart->EditItem("menHoroskopeTauschen")->trigger(); }},
      {"tool button", [](TGrafForm* chart) { chart->ToolButton("sbTausch")->click(); }},
  };
  for (const auto& [way, exchange] : ways) {
    auto place = Person("Ort", "Wien", true, 26);
    // The case rests on the second horoscope having no known time: only then can the main menu
    // tell which of the two is the inner one.
    ASSERT_FALSE(place->IsTimeKnown());
    TGrafForm* chart = Open(Person("Anna", "Radix"), std::move(place));
    ASSERT_EQ(chart->HoroscopeCount(), 2);
    ASSERT_TRUE(derivedKindsOn()) << way;
    exchange(chart);
    EXPECT_EQ(chart->GetChartHoroscope(0)->DisplayName(), "Ort Wien") << way;
    EXPECT_FALSE(derivedKindsOn()) << way << ": a place has no time";
    exchange(chart);
    EXPECT_EQ(chart->GetChartHoroscope(0)->DisplayName(), "Anna Radix") << way;
    EXPECT_TRUE(derivedKindsOn()) << way;
    chart->close();
    QApplication::processEvents();
  }
}

// The title box of every direction and progression (and of no other derived
// chart) answers a click with the direction menu; turning a secondary
// progression backward renames its box.
TEST_F(ChartCommandsTest, TheTitleBoxesOfDirectionsAndProgressionsTurnThemBackward)
{
  struct TKind {
    int Kind;
    const char* Name;
    bool Directed;
  };
  const TKind kinds[] = {{1, "solar", false},      {2, "lunar", false},     {10, "transit", false},
                         {5, "solar arc", true}, {6, "secondary", true}, {9, "degree direction", true}};
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  for (const TKind& k : kinds) {
    SCOPED_TRACE(k.Name);
    // A click on a ticked button would remove the second horoscope, so the button is pressed only
    // when its kind is not shown yet.
    if (!chart->DerivedButton(k.Kind)->isChecked()) chart->DerivedButton(k.Kind)->click();
    QApplication::processEvents();
    ASSERT_EQ(chart->HoroscopeCount(), 2);
    ASSERT_EQ(chart->GetChartHoroscope(1)->GetKind(), k.Kind);
    ASSERT_EQ(chart->TitleBoxActive(1), k.Directed);
    if (!k.Directed) continue;
    auto* derived = dynamic_cast<THorErgBasis*>(chart->GetChartHoroscope(1));
    ASSERT_NE(derived, nullptr);
    const std::string before = derived->GetFullKindTitle(255);
    const QRect box = chart->TitleBoxes()[1];
    // The box as drawn before the turn. It is copied because the chart redraws its picture; the
    // later comparison takes the box's new rectangle, which may have another size with another
    // title.
    const QImage title = chart->Picture().copy(box);
    QTest::mouseClick(chart->PaintBox(), Qt::LeftButton, {}, box.center());
    QMenu* menu = chart->DirectionMenu();
    menu->hide();
    QAction* regressiv = menu->findChild<QAction*>("menRegressiv");
    QAction* progressiv = menu->findChild<QAction*>("menProgressiv");
    ASSERT_TRUE(progressiv->isChecked()) << "forward at first";
    regressiv->trigger();
    QApplication::processEvents();
    EXPECT_EQ(derived->GetDirection(), -1);
    EXPECT_NE(derived->GetFullKindTitle(255), before);
    EXPECT_FALSE(chart->Picture().copy(chart->TitleBoxes()[1]) == title) << "the box shows the backward title";
    if (k.Kind == 6) Save(chart->Picture(), "secondary_backward.png");
  }
}

// The form round the paint box takes the chart's background colour.
TEST_F(ChartCommandsTest, TheFormBesideTheChartHasTheChartsBackground)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  const int32_t before = DisplayStateOf(*Parameter())->Colours.Slots[41];
  for (const int32_t colour : {0x3366CC, 0x00FFFF}) {
    DisplayStateOf(*Parameter())->Colours.Slots[41] = colour;
    chart->showNormal();
    // Much higher than wide, so that the square paint box cannot fill the window and a strip of
    // the form stays visible below it.
    chart->resize(640, 900);
    chart->RefreshViews();
    QApplication::processEvents();
    const QImage window = chart->grab().toImage();
    const QWidget* box = chart->PaintBox();
    const QRect paint(box->mapTo(chart, QPoint(0, 0)), box->size());
    // Below the square paint box, left of the position panel.
    const QPoint below(paint.left() + 5, paint.bottom() + 10);
    ASSERT_LT(below.y(), window.height());
    // The slot keeps red in the lowest byte and blue in the third. 0x3366CC is therefore red CC,
    // green 66 and blue 33, and 0x00FFFF is yellow; a mix-up of red and blue would show with
    // either colour.
    const QColor expected(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    EXPECT_EQ(window.pixelColor(below).name().toStdString(), expected.name().toStdString());
    EXPECT_EQ(chart->Picture().pixelColor(1, chart->Picture().height() - 2).name().toStdString(),
              expected.name().toStdString());
  }
  DisplayStateOf(*Parameter())->Colours.Slots[41] = before;
}

// Side by side, the inner horoscope's wheel touches the chart square's top
// left corner and the outer's its bottom right corner, k = (s - 0.707 m) /
// 1.707 wide: two wheels m apart along the diagonal.
TEST_F(ChartCommandsTest, SideBySideWheelsTouchOppositeCornersOfTheChartSquare)
{
  TGrafForm* chart = Open(Person("Anna", "Muster"), Person("Bernd", "Muster"));
  ASSERT_NE(chart, nullptr);
  chart->showNormal();
  chart->resize(900, 700);
  chart->SetSideBySide(true);
  QApplication::processEvents();
  ASSERT_TRUE(chart->SideBySide());
  const QImage p = chart->Picture();
  Save(p, "side_by_side.png");
  // The top right corner lies outside both wheels, which sit at the top left and the bottom right,
  // so its colour serves as the ground against which a pixel counts as drawn.
  const QRgb background = p.pixel(p.width() - 1, 0);
  const int m = chart->Margin(), s = chart->ChartSize();
  const int k = static_cast<int>(std::lround((s - 0.707 * m) / 1.707));
  auto drawn = [&](int x, int y) { return x >= 0 && y >= 0 && x < p.width() && y < p.height() && p.pixel(x, y) != background; };
  // The extreme drawn pixels along a row or a column, between two bounds.
  auto firstInRow = [&](int y, int from, int to, int step) {
    for (int x = from; x != to; x += step)
      if (drawn(x, y)) return x;
    return -1;
  };
  auto firstInColumn = [&](int x, int from, int to, int step) {
    for (int y = from; y != to; y += step)
      if (drawn(x, y)) return y;
    return -1;
  };
  // On the row or column through its centre a circle reaches furthest out, so the first drawn
  // pixel there is its edge. Wheel 1 begins at m, and the last pixel of wheel 2 is m + s - 1,
  // because the square starts at m and is s wide.
  const int c1 = m + k / 2, c2 = m + s - k / 2;  // the wheels' centres
  EXPECT_NEAR(firstInRow(c1, 0, c1, 1), m, 1) << "wheel 1's left edge";
  EXPECT_NEAR(firstInColumn(c1, 0, c1, 1), m, 1) << "wheel 1's top edge";
  EXPECT_NEAR(firstInRow(c2, p.width() - 1, c2, -1), m + s - 1, 1) << "wheel 2's right edge";
  EXPECT_NEAR(firstInColumn(c2, p.height() - 1, c2, -1), m + s - 1, 1) << "wheel 2's bottom edge";
  // Left of wheel 2 at its centre's height lie only the inner horoscope's boxes, near the left edge.
  EXPECT_NEAR(firstInRow(c2, m + s - k - 20, c2, 1), m + s - k, 1) << "wheel 2's left edge";
}
