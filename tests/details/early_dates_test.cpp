// A birth before the ephemeris files of the outer planets, in an exchange
// file of another program, opened as a user opens it: the details window
// shows what the chart window shows of it, leaves out the points the chart
// leaves out and says once which they are, in the chart's words.
#include "chart/graf_form.h"
#include "details/line_views.h"
#include "tests/calc/astro/sphere_reference.h"
#include "tests/core/keep_picture.h"
#include "details/table_pages.h"
#include "tests/details/details_fixture.h"
#include "tests/shell/chart_window_fixture.h"

#include <QAction>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Jupiter to Pluto come from the files that begin later.
const std::set<int> kLeftOut = {6, 7, 8, 9, 10};

class DetailsEarlyDatesTest : public DetailsTest {
protected:
  // "Öffnen" of an exchange file holding two births in Rome, of 1 July 300
  // and of 1 January 400.
  IFileWindow* OpenEarlyRecords()
  {
    const std::string path = Home.File("frueh.aaf");
    WriteBytes(path, "#A93:Iulius,Gaius,*,1.7.300,12:00,Roma,I\r\n#B93:*,41n54,12e29,0hE00,0\r\n\r\n"
                     "#A93:Aurelius,Marcus,*,1.1.400,12:00,Roma,I\r\n#B93:*,41n54,12e29,0hE00,0\r\n\r\n");
    IFileWindow* file = OpenFile(path);
    EXPECT_TRUE(file && file->Datei() && file->Datei()->Count() == 2);
    return file;
  }
  TGrafForm* Chart() { return dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart)); }
  TTextForm* Details() { return dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails)); }
  void Choose(const char* action)
  {
    Main->Action(action)->trigger();
    QApplication::processEvents();
  }
  std::vector<std::string> TakeMessages()
  {
    std::vector<std::string> said;
    for (const TMessageLayout& m : Dialogs->Messages) said.push_back(m.Message);
    Dialogs->Messages.clear();
    return said;
  }
  // A longitude as the page shows it: "12°34'56"" and the sign's glyph.
  static std::optional<double> ShownLongitude(const std::string& cell)
  {
    const size_t sign = cell.find("<S ");
    if (sign == std::string::npos) return std::nullopt;
    return (std::stoi(cell.substr(sign + 3)) - 1) * 30.0 + Sexagesimal(cell.substr(0, sign));
  }
  // The longitudes of "Astr.Details" by point code: the point rows, and the
  // AC and MC of the house block.
  static std::map<int, double> AstroLongitudes(TTextForm& form)
  {
    std::map<int, double> shown;
    const TLines& lines = form.ListPage(dpAstro)->Lines();
    for (const auto& [start, code] : {std::pair{"\004AC:", 12}, std::pair{"\004MC:", 13}})
      if (const std::string* line = FindLine(lines, start))
        if (const std::optional<double> longitude = ShownLongitude(Cells(*line).at(1))) shown[code] = *longitude;
    const std::string* header = FindLine(lines, "\005Pl");
    if (!header) return shown;
    const std::vector<std::string> columns = Cells(*header);
    const size_t at = std::find(columns.begin(), columns.end(), "Länge") - columns.begin();
    for (const std::string& line : lines) {
      const std::vector<std::string> cells = Cells(line);
      std::string first = cells[0];
      std::erase_if(first, [](char c) { return static_cast<uint8_t>(c) < 0x20; });
      if (first.rfind("<P ", 0) != 0 || at >= cells.size()) continue;
      if (const std::optional<double> longitude = ShownLongitude(cells[at])) shown[std::stoi(first.substr(3))] = *longitude;
    }
    return shown;
  }
  // The points a page shows: the glyphs of its lines; on "Traditional" the
  // glyph that begins each row (the others are the rulers of its place).
  static std::set<int> ShownPoints(TTextForm& form, int page)
  {
    std::vector<std::string> lines;
    const auto add = [&](const TStringList& list) {
      for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.Get(i));
    };
    if (TLineListView* list = form.ListPage(page)) lines = list->Lines();
    else if (TColumnView* columns = form.ColumnPage(page)) add(columns->Lines());
    else if (page == dpElemente) add(form.ElementPage()->Store());
    else if (page == dpTraditional) add(form.TraditionPage()->Table().Lines());
    std::set<int> codes;
    for (const std::string& line : lines) {
      const size_t end = page == dpTraditional ? std::min<size_t>(line.size(), 2) : line.size();
      for (size_t i = 0; i + 1 < end; ++i)
        if (static_cast<uint8_t>(line[i]) == kMarkupPoint) codes.insert(static_cast<uint8_t>(line[i + 1]));
    }
    return codes;
  }
};

// The chart of the birth of 300 lists Sun to Mars and says once that
// Jupiter to Pluto are left out. "Liste" -> "Speculum", from the chart, from
// the file window and from the data file the exchange file is saved as,
// opens the details window on "Astr.Details": its point rows are those of
// the chart's list, each at the chart's longitude, and one message names the
// same points as the chart's with the same reason. The other pages of the
// menu show without those points and say nothing more.
TEST_F(DetailsEarlyDatesTest, TheDetailsLeaveOutWhatTheChartLeavesOutAndSaySoOnce)
{
  IFileWindow* file = OpenEarlyRecords();
  ASSERT_NE(file, nullptr);
  ClickRow(file, 0);
  Choose("menHoroskop");
  TGrafForm* chart = Chart();
  ASSERT_NE(chart, nullptr);
  std::map<int, double> charted;
  for (const std::string& line : chart->PositionLines())
    if (line.size() > 2 && static_cast<uint8_t>(line[0]) == kMarkupPoint)
      if (const std::optional<double> longitude = ListedLongitude(line)) charted[static_cast<uint8_t>(line[1])] = *longitude;
  for (int code = 1; code <= 5; ++code) ASSERT_TRUE(charted.count(code)) << PlanetName(code) << " in the chart";
  for (const int code : kLeftOut) ASSERT_FALSE(charted.count(code)) << PlanetName(code) << " left out of the chart";
  const std::vector<std::string> chartSaid = TakeMessages();
  ASSERT_EQ(chartSaid.size(), 1u);
  const std::string& chartMessage = chartSaid[0];

  // "Speculum" with the window in front; the details window opens afresh.
  const auto speculumFrom = [&](QMdiSubWindow* window, const char* source) {
    SCOPED_TRACE(source);
    if (TTextForm* old = Details()) {
      delete old;
      QApplication::processEvents();
    }
    Activate(window);
    try {
      Choose("menSpeculum");
    } catch (const std::exception& e) {
      FAIL() << "the menu command let out: " << e.what();
    }
    TTextForm* form = Details();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->CurrentPage(), dpAstro);
    ASSERT_NE(form->Horoscope(), nullptr);
    EXPECT_EQ(form->Horoscope()->DisplayName(), "Gaius Iulius");

    const std::map<int, double> shown = AstroLongitudes(*form);
    std::set<int> shownCodes, chartCodes;
    for (const auto& [code, longitude] : shown) shownCodes.insert(code);
    for (const auto& [code, longitude] : charted) chartCodes.insert(code);
    EXPECT_EQ(shownCodes, chartCodes) << "the chart's points, no more, no fewer";
    for (const auto& [code, longitude] : shown) {
      if (!charted.count(code)) continue;
      // The chart shows the minute, the details the second.
      EXPECT_LT(sphere::Separation(longitude, charted[code]), 1.0 / 60) << PlanetName(code) << " at " << longitude;
    }
    for (const int code : kLeftOut) EXPECT_FALSE(ShownPoints(*form, dpAstro).count(code)) << PlanetName(code) << " on Astr.Details";

    const std::vector<std::string> said = TakeMessages();
    ASSERT_EQ(said.size(), 1u) << "one word on the points left out";
    // The same names and the same reason as the chart's.
    EXPECT_EQ(said[0].substr(0, said[0].find(';')), chartMessage.substr(0, chartMessage.find(';'))) << said[0];
    EXPECT_EQ(said[0].substr(said[0].find('\n')), chartMessage.substr(chartMessage.find('\n'))) << said[0];
    EXPECT_NE(said[0].find("die Details zeigen sie nicht"), std::string::npos) << said[0];
    KeepPicture(*Main, QStringLiteral("details_year300_") + source);

    // The other pages, chosen from the menu while the details window is in
    // front; the sensitive points and the fixed stars name no point of the
    // horoscope on a first start.
    const struct {
      const char* Action;
      int Page;
      bool ShowsPoints;
    } pages[] = {{"menAspekte", dpAspekte, true},          {"menAspektstellen", dpAspektliste, true},
                 {"menHalbsummen", dpHalbsummen, true},    {"menElemente", dpElemente, true},
                 {"menTraditional", dpTraditional, true},  {"menSensitivePunkte", dpSensitive, false},
                 {"menFixsternliste", dpFixsterne, false}, {"menGesamtliste", dpGesamtliste, true},
                 {"menSpeculum", dpAstro, true}};
    for (const auto& page : pages) {
      SCOPED_TRACE(page.Action);
      try {
        Choose(page.Action);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "the menu command let out: " << e.what();
        continue;
      }
      ASSERT_EQ(form, Details());
      EXPECT_EQ(form->CurrentPage(), page.Page);
      const std::set<int> points = ShownPoints(*form, page.Page);
      EXPECT_EQ(!points.empty(), page.ShowsPoints);
      for (const int code : kLeftOut) EXPECT_FALSE(points.count(code)) << PlanetName(code) << " on the page";
      if (page.Page == dpTraditional) {
        // A ruler left out has no place, so no mutual reception ("m") with it.
        TStringList& rows = form->TraditionPage()->Table().Lines();
        for (int i = 0; i < rows.GetCount(); ++i)
          for (const int code : kLeftOut)
            EXPECT_EQ(rows.Get(i).find(PointSymbol(code) + "\tm"), std::string::npos) << PlainText(rows.Get(i));
      }
      EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
    }
  };
  speculumFrom(chart, "the chart");
  speculumFrom(file->MdiWindow(), "the file window");

  // The same horoscope handed to the window again says nothing more;
  // another birth beyond the same file is told again.
  Activate(chart);
  Choose("menSpeculum");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
  ClickRow(file, 1);
  Choose("menSpeculum");
  ASSERT_NE(Details(), nullptr);
  EXPECT_EQ(Details()->Horoscope()->DisplayName(), "Marcus Aurelius");
  const std::vector<std::string> said = TakeMessages();
  ASSERT_EQ(said.size(), 1u);
  for (const int code : kLeftOut) EXPECT_NE(said[0].find(PlanetName(code)), std::string::npos) << said[0];

  // The exchange file saved as a data file, whose record holds 0 for the
  // points left out, and the entry opened from there.
  const std::string data = Home.File("frueh.DAT");
  Dialogs->DialogHandlers["HorSaveDialog"] = [this, data](QObject*) {
    Main->SaveDialog()->FileName = QString::fromStdString(data);
    return 1;
  };
  Activate(file->MdiWindow());
  Choose("menSpeichernunter");
  IFileWindow* stored = OpenFile(data);
  ASSERT_TRUE(stored && stored->Datei() && stored->Datei()->GetFileName() == data);
  ClickRow(stored, 0);
  // Meanwhile the details window followed the entries, and said so of each
  // birth; nothing else was said.
  for (const std::string& word : TakeMessages())
    EXPECT_NE(word.find("für den Zeitpunkt dieses Horoskops nicht berechnet"), std::string::npos) << word;
  speculumFrom(stored->MdiWindow(), "the data file");
}

}  // namespace
