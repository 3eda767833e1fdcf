// The calendar page as the user opens it from "&Kalenderliste" and sorts it
// with its toggle "Sortieren".
#include "tests/lists/ausl_form_fixture.h"
#include "tests/markup_cells.h"

#include "lists/calendar_list.h"

#include <QTest>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

class CalendarPageTest : public AuslFormTest {};

// The points a calendar line names in its positions column ("<P n>:"),
// the first one the event's own point; an aspect (its glyph in the aspect
// column) stands under both its points, every other event under the first.
std::vector<int> GroupsOf(const std::string& line)
{
  std::vector<int> points;
  bool aspect = false;
  for (const std::string& cell : Cells(line)) {
    int code = 0;
    char colon = 0;
    if (std::sscanf(cell.c_str(), "<P %d>%c", &code, &colon) == 2 && colon == ':' &&
        cell == "<P " + std::to_string(code) + ">:")
      points.push_back(code);
    aspect = aspect || cell.rfind("<A ", 0) == 0;
  }
  if (!aspect && points.size() > 1) points.resize(1);
  return points;
}

// Day and UT clock time of a line, for comparing in time order.
std::tuple<int, int, int, std::string> MomentOf(const std::string& line)
{
  const std::vector<std::string> cells = Cells(line);
  int day = 0, month = 0, year = 0;
  if (cells.size() < 3 || std::sscanf(cells[1].c_str(), "%d.%d.%d", &day, &month, &year) != 3) return {};
  return {year, month, day, cells[2]};
}

}  // namespace

// Two months of the sky with every kind of event: ingresses, Mercury's and
// Venus' stations, the eclipses of March 2025 and the aspects. Sorted by
// planet, the page lists every line of the time-ordered list under its
// point, the points in code order (the Sun, the Moon, Mercury, ...), each
// group in time order, an aspect under both its points; released, it
// computes the list in time order again.
TEST_F(CalendarPageTest, SortedByPlanetEveryLineUnderItsPointsInTimeOrder)
{
  CalendarOfEverything(0, 60);
  Dialogs->DialogHandlers["dlgMundan"] = [](QObject*) { return static_cast<int>(mrOk); };
  OpenChart();
  Main->Action("menMundanliste")->trigger();
  TAuslForm* form = TAuslForm::Instance();
  ASSERT_NE(form, nullptr);
  Settle(form);
  ASSERT_EQ(form->ListType(), ltCalendar);
  ASSERT_FALSE(form->Engine.Running());
  const std::vector<std::string> byTime = form->Model(ltCalendar)->Items();
  ASSERT_GT(byTime.size(), 20u);

  // Under each point, the lines that name it, in the order of time.
  std::map<int, std::vector<std::string>> groups;
  int aspects = 0, eclipses = 0, stations = 0, ingresses = 0;
  for (size_t i = 2; i < byTime.size(); ++i) {
    const std::string plain = PlainText(byTime[i]);
    if (i > 2) EXPECT_LE(MomentOf(byTime[i - 1]), MomentOf(byTime[i])) << plain;
    const std::vector<int> points = GroupsOf(byTime[i]);
    ASSERT_FALSE(points.empty()) << plain;
    for (int p : points) groups[p].push_back(PlainText(byTime[i]));
    aspects += points.size() == 2;
    eclipses += plain.find("Ecl.") != std::string::npos;
    stations += plain.find(">r ") != std::string::npos || plain.find(">d ") != std::string::npos;
    for (const std::string& cell : Cells(byTime[i])) ingresses += cell.rfind("<S ", 0) == 0;
  }
  EXPECT_GT(aspects, 10);
  EXPECT_EQ(eclipses, 2);
  EXPECT_GE(stations, 3);
  EXPECT_GT(ingresses, 3);
  ASSERT_GT(groups.size(), 8u);
  std::vector<std::string> expected = {PlainText(byTime[0]), PlainText(byTime[1])};
  for (const auto& [point, lines] : groups) expected.insert(expected.end(), lines.begin(), lines.end());

  auto* sort = form->findChild<QToolButton*>("sbSort2");
  ASSERT_NE(sort, nullptr);
  QTest::mouseClick(sort, Qt::LeftButton);
  ASSERT_TRUE(sort->isChecked());
  std::vector<std::string> sorted;
  for (const std::string& line : form->Model(ltCalendar)->Items()) sorted.push_back(PlainText(line));
  EXPECT_EQ(sorted.size(), expected.size());
  for (size_t i = 0; i < expected.size() || i < sorted.size(); ++i)
    EXPECT_EQ(i < sorted.size() ? sorted[i] : "", i < expected.size() ? expected[i] : "") << "line " << i;

  QTest::mouseClick(sort, Qt::LeftButton);
  Settle(form);
  EXPECT_FALSE(sort->isChecked());
  EXPECT_EQ(form->Model(ltCalendar)->Items(), byTime);
}
