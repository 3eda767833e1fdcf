// The file search by formula as the user runs it from the file window, over
// the shipped sample after the real start and over a larger file: "Markiere
// alle Treffer" and "Alle Treffer in Datei kopieren" test every record, the
// selected one too, "Suche nächsten Treffer" goes on after the selected one,
// each against a meaning of the formula worked out by hand from the
// longitudes the records keep; a formula the search refuses names the
// compiler's reason.
#include "data/ui/file_window_fixture.h"

#include "calc/astro/ephemeris.h"
#include "core/astro_math.h"
#include "core/display_settings.h"
#include "core/settings_display.h"
#include "core/texts.h"
#include "core/ui/message_form.h"
#include "tests/shell/year300_reference.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>

namespace {

using TLongitudes = std::array<double, 11>;  // points 1 to 11 (index 0 is the Sun)

// A condition of the search and its meaning from a record's longitudes.
struct TCondition {
  std::string Formula;
  std::function<bool(const TLongitudes&)> Holds;
};

// The arc from a forward to b holds x: a itself, b not.
bool InArc(double x, double a, double b) { return Norm360(b - a) > Norm360(x - a); }

const char* const kPoint[] = {"", "SO", "MO", "ME", "VE", "MA", "JU", "SA", "UR", "NE", "PL"};
const char* const kSign[] = {"",         "Widder",   "Stier",    "Zwillinge", "Krebs",      "Löwe",  "Jungfrau",
                             "Waage",    "Skorpion", "Schütze",  "Steinbock", "Wassermann", "Fische"};

// The two conditions of the complaint, then seeded ones: a point in a sign,
// in an arc after another point or between two degrees, beyond a degree,
// before another point, and pairs of them joined by "and" and "or".
std::vector<TCondition> Conditions(unsigned seed, int count)
{
  std::mt19937 random(seed);
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<TCondition> out;
  out.push_back({"MO IN [SO : SO + 180]", [](const TLongitudes& l) { return InArc(l[1], l[0], l[0] + 180); }});
  out.push_back({"SO IN Fische", [](const TLongitudes& l) { return InArc(l[0], 330, 360); }});
  const auto single = [&]() -> TCondition {
    const int p = 1 + pick(10);
    const int q = 1 + pick(10);
    switch (pick(5)) {
      case 0: {
        const int sign = 1 + pick(12);
        return {std::string(kPoint[p]) + " IN " + kSign[sign],
                [p, sign](const TLongitudes& l) { return InArc(l[p - 1], 30.0 * (sign - 1), 30.0 * sign); }};
      }
      case 1: {
        const int arc = 10 + pick(340);
        return {std::string(kPoint[p]) + " IN [" + kPoint[q] + " : " + kPoint[q] + " + " + std::to_string(arc) + "]",
                [p, q, arc](const TLongitudes& l) { return InArc(l[p - 1], l[q - 1], l[q - 1] + arc); }};
      }
      case 2: {
        const int a = pick(360), b = pick(360);
        return {std::string(kPoint[p]) + " IN [" + std::to_string(a) + " : " + std::to_string(b) + "]",
                [p, a, b](const TLongitudes& l) { return InArc(l[p - 1], a, b); }};
      }
      case 3: {
        const int degree = pick(360);
        return {std::string(kPoint[p]) + " > " + std::to_string(degree),
                [p, degree](const TLongitudes& l) { return l[p - 1] > degree; }};
      }
      default:
        return {std::string(kPoint[p]) + " < " + kPoint[q], [p, q](const TLongitudes& l) { return l[p - 1] < l[q - 1]; }};
    }
  };
  while (static_cast<int>(out.size()) < count) {
    const TCondition a = single();
    if (pick(3) != 0) {
      out.push_back(a);
      continue;
    }
    const TCondition b = single();
    if (pick(2) == 0)
      out.push_back({"(" + a.Formula + ") and (" + b.Formula + ")",
                     [a, b](const TLongitudes& l) { return a.Holds(l) && b.Holds(l); }});
    else
      out.push_back({"(" + a.Formula + ") or (" + b.Formula + ")",
                     [a, b](const TLongitudes& l) { return a.Holds(l) || b.Holds(l); }});
  }
  return out;
}

class FileSearchFormulaTest : public FileWindowTest {
protected:
  static void SavePicture(const QImage& image, const char* name)
  {
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
      image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
  }

  // The file window of the shipped sample, opened by the program's start.
  TEditForm* SampleWindow() { return dynamic_cast<TEditForm*>(SampleFile()); }

  // The search dialog on the page "Freie Formel" with the formula typed,
  // "Suchen in" and "Treffer" chosen, and OK, as the user does it.
  void Script(const std::string& formula, int in, int hits) { ScriptSearchDialog({2, formula, -1, -1, in, hits}); }

  // The longitudes every record of the file keeps, read from its bytes.
  static std::vector<TLongitudes> RecordLongitudes(const std::string& path)
  {
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    std::vector<TLongitudes> out;
    const qsizetype size = kARecSize;
    for (qsizetype at = 0; at + size <= bytes.size(); at += size) {
      TARec rec;
      std::memcpy(rec.Bytes.data(), bytes.constData() + at, kARecSize);
      out.push_back(ReadArecData(rec).Longitudes);
    }
    return out;
  }

  static std::vector<int> Matching(const TCondition& c, const std::vector<TLongitudes>& records, int from = 0)
  {
    std::vector<int> out;
    for (int n = from; n < static_cast<int>(records.size()); ++n)
      if (c.Holds(records[static_cast<size_t>(n)])) out.push_back(n);
    return out;
  }

  static void ClearMarks(CHorDatei& f)
  {
    for (int n = 0; n <= f.LastPosition(); ++n) f.SetState(n, hsMarked, ssClear);
  }

  // Runs the search from the window as the user does (Alt+F7).
  void Search(TEditForm* w, const std::string& formula, int in, int hits)
  {
    Script(formula, in, hits);
    Key(w, Qt::Key_F7, Qt::AltModifier);
  }

  // "Alle Treffer in Datei kopieren" into a new file; the names it holds.
  std::vector<std::string> CopyHits(TEditForm* w, const std::string& formula, int in)
  {
    const std::string hits = Home.File("treffer" + std::to_string(++HitsFiles_) + ".DAT");
    Commands.HitsTarget = hits;
    Dialogs->Answers = {mrYes, mrCancel};  // create it; do not open it
    Search(w, formula, in, 2);
    std::vector<std::string> names;
    auto f = OpenHorDatei(hits, 0);
    EXPECT_NE(f, nullptr);
    for (int n = 0; f && n <= f->LastPosition(); ++n) names.push_back(f->GetFullName(n));
    return names;
  }

  std::vector<std::string> Names(CHorDatei& f, const std::vector<int>& records)
  {
    std::vector<std::string> out;
    for (int n : records) out.push_back(f.GetFullName(n));
    return out;
  }

  // The searches of every kind for each condition from every start record
  // (from the window as it opened first, then each record selected), each
  // against the records the condition holds for.
  void SweepConditions(TEditForm* w, const std::vector<TCondition>& conditions, const std::vector<int>& starts,
                       bool click)
  {
    CHorDatei& file = *w->Datei();
    const std::vector<TLongitudes> records = RecordLongitudes(file.GetFileName());
    ASSERT_EQ(static_cast<int>(records.size()), file.Count());
    std::mt19937 random(7514);
    for (const TCondition& c : conditions) {
      SCOPED_TRACE(c.Formula);
      const std::vector<int> all = Matching(c, records);
      for (int start : starts) {
        SCOPED_TRACE("from record " + std::to_string(start));
        if (start >= 0) {
          if (click) ClickRow(w, start);
          else w->SetItemIndex(start);
        }
        const int selected = w->GetItemIndex();
        ClearMarks(file);
        Search(w, c.Formula, 0, 1);
        EXPECT_EQ(Marked(file), all);
        EXPECT_EQ(w->GetItemIndex(), selected);
        EXPECT_TRUE(TakeMessages().empty());
        ClearMarks(file);

        const std::vector<int> after = Matching(c, records, selected + 1);
        Search(w, c.Formula, 0, 0);
        if (after.empty()) {
          EXPECT_EQ(w->GetItemIndex(), selected);
          EXPECT_EQ(TakeMessages(), std::vector<std::string>{"\"" + c.Formula + "\" nicht gefunden"});
        } else {
          EXPECT_EQ(w->GetItemIndex(), after.front());
          EXPECT_TRUE(TakeMessages().empty());
          if (click && selected >= 0) ClickRow(w, selected);
          else w->SetItemIndex(selected);
        }
      }
      // Copying: all hits, and of the marked records those that hold.
      EXPECT_EQ(CopyHits(w, c.Formula, 0), Names(file, all));
      TakeMessages();
      std::vector<int> marked, expected;
      for (int n = 0; n <= file.LastPosition(); ++n) {
        if (random() % 2 == 0) continue;
        file.SetState(n, hsMarked, ssSet);
        marked.push_back(n);
        if (c.Holds(records[static_cast<size_t>(n)])) expected.push_back(n);
      }
      if (marked.empty()) continue;
      EXPECT_EQ(CopyHits(w, c.Formula, 3), Names(file, expected));
      EXPECT_EQ(Marked(file), marked);
      TakeMessages();
      ClearMarks(file);
    }
  }

  void ClickRow(TEditForm* w, int row) { MainFormTest::ClickRow(w, row); }

private:
  int HitsFiles_ = 0;
};

// The shipped sample after the real start: Anna Beispiel (record 0) has her
// Sun at 23 degrees Pisces and her Moon in the half after the Sun.
TEST_F(FileSearchFormulaTest, EveryRecordOfTheSampleIsSearchedForMarkingAndCopyingAllHits)
{
  TEditForm* w = SampleWindow();
  ASSERT_NE(w, nullptr);
  const std::vector<TLongitudes> records = RecordLongitudes(w->Datei()->GetFileName());
  ASSERT_EQ(records.size(), 8u);
  EXPECT_NEAR(records[0][0], 353, 1) << "Anna's Sun";
  // At the first open, Anna (the selected record) is marked with the rest.
  const TCondition moonAfterSun = Conditions(7501, 1)[0];
  Search(w, moonAfterSun.Formula, 0, 1);
  EXPECT_EQ(Marked(*w->Datei()), Matching(moonAfterSun, records));
  // The list draws the number of a marked record in green, Anna's too.
  QApplication::processEvents();
  const QImage list = w->List()->viewport()->grab().toImage();
  for (int n = 0; n < 8; ++n) {
    const QRect item = w->List()->visualRect(w->List()->model()->index(n, 0));
    ASSERT_FALSE(item.isEmpty()) << n;
    int green = 0;
    for (int y = item.top(); y <= item.bottom(); ++y)
      for (int x = item.left(); x < item.left() + 40 && x < list.width(); ++x) {
        const QColor c = list.pixelColor(x, y);
        if (c.green() > c.red() + 60 && c.green() > c.blue() + 60) ++green;
      }
    EXPECT_EQ(green > 5, moonAfterSun.Holds(records[static_cast<size_t>(n)])) << "record " << n << ": " << green;
  }
  SavePicture(w->grab().toImage(), "file_search_marked_at_first_open.png");
  ClearMarks(*w->Datei());
  std::vector<int> starts{-1};
  for (int n = 0; n < 8; ++n) starts.push_back(n);
  SweepConditions(w, Conditions(7501, 14), starts, true);
}

// A larger file of random births, written as the program writes records.
TEST_F(FileSearchFormulaTest, EveryRecordOfALargerFileIsSearchedForMarkingAndCopyingAllHits)
{
  std::mt19937 random(7502);
  std::vector<TPerson> people;
  for (int i = 0; i < 120; ++i) {
    TPerson p{"Person", "Nr" + std::to_string(i)};
    p.Year = 1900 + static_cast<int>(random() % 130);
    p.Month = 1 + static_cast<int>(random() % 12);
    p.Day = 1 + static_cast<int>(random() % 28);
    p.Hour = (random() % 1440) / 60.0;
    p.Zone = 0;
    p.ZoneName = "GMT";
    p.Longitude = static_cast<double>(random() % 3600) / 10 - 180;
    p.Latitude = static_cast<double>(random() % 1200) / 10 - 60;
    people.push_back(p);
  }
  const std::string path = Home.File("gross.DAT");
  {
    auto f = OpenHorDatei(path, 1);
    ASSERT_NE(f, nullptr);
    for (const TPerson& p : people) {
      std::unique_ptr<THorBasis> h = MakeHoroscope(0);
      h->SetNames(p.First, p.Last);
      h->GetOrt().SetLongitude(p.Longitude);
      h->GetOrt().SetLatitude(p.Latitude);
      h->GetTime().SetZoneName("GMT");
      h->GetTime().SetZoneOffset(0);
      h->GetTime().SetJulianDay(DateToJD(p.Day, p.Month, p.Year, 2) + p.Hour / 24);
      h->SetStored(1);
      ASSERT_TRUE(f->Append(*h));
    }
    ASSERT_EQ(f->QuerySave(true), 1);
  }
  // The records keep the longitudes of their moments.
  const std::vector<TLongitudes> records = RecordLongitudes(path);
  ASSERT_EQ(records.size(), people.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const TPerson& p = people[i];
    double lon = 0, speed = 0, lat = 0, distance = 0;
    ASSERT_EQ(CalcPlanet(2, kMoonMotion, DateToJD(p.Day, p.Month, p.Year, 2) + p.Hour / 24, lon, speed, lat, distance), 0);
    EXPECT_NEAR(NormRange(records[i][1] - lon, -180, 180), 0, 1e-3) << i;
  }
  TEditForm* w = OpenWindow(path);
  SweepConditions(w, Conditions(7503, 12), {-1, 0, 1, 59, 118, 119}, false);
}

// A birth of 1 July 300 in Rome, before the ephemeris files of Jupiter to
// Pluto and Chiron begin, among births of the last century, in a data file
// (whose record holds 0 for the points it could not give) and in an
// exchange file (which holds no positions). A condition that reads one of
// those points cannot be decided for that birth: it is no hit, nor is its
// negation; the other births are hits as their longitudes say. Conditions
// on the points that can be computed find the birth of 300 as its
// reference positions say.
TEST_F(FileSearchFormulaTest, ABirthBeyondTheEphemerisIsNoHitForAConditionOnAPointLeftOut)
{
  std::mt19937 random(7504);
  std::vector<std::unique_ptr<THorBasis>> births;
  for (int i = 0; i < 7; ++i) {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Person", "Nr" + std::to_string(i));
    h->GetOrt().SetLongitude(static_cast<double>(random() % 3600) / 10 - 180);
    h->GetOrt().SetLatitude(static_cast<double>(random() % 1200) / 10 - 60);
    h->GetTime().SetZoneName("GMT");
    h->GetTime().SetZoneOffset(0);
    h->GetTime().SetJulianDay(DateToJD(1, 1, 1900, 2) + static_cast<double>(random() % 4383000) / 100);
    births.push_back(std::move(h));
  }
  // The birth of 300 stands among the others.
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Gaius", "Iulius");
    h->GetOrt().SetLongitude(12 + 29.0 / 60);
    h->GetOrt().SetLatitude(41 + 54.0 / 60);
    h->GetTime().SetZoneName("GMT");
    h->GetTime().SetZoneOffset(0);
    h->GetTime().SetJulianDay(1830815.0);  // 1 July 300 (Julian calendar), 12:00 UT
    births.insert(births.begin() + 3, std::move(h));
  }
  constexpr int kEarly = 3;
  const std::string dat = Home.File("frueh.DAT");
  const std::string aaf = Home.File("frueh.aaf");
  for (const std::string& path : {dat, aaf}) {
    auto f = OpenHorDatei(path, 1);
    ASSERT_NE(f, nullptr);
    for (auto& h : births) {
      h->SetStored(1);
      ASSERT_TRUE(f->Append(*h));
    }
    ASSERT_EQ(f->QuerySave(true), 1);
  }
  std::vector<TLongitudes> records = RecordLongitudes(dat);
  ASSERT_EQ(records.size(), births.size());
  for (int p = 6; p <= 10; ++p) EXPECT_EQ(records[kEarly][p - 1], 0) << kPoint[p] << " is not kept for 300";
  for (const TReferencePoint& r : kYear300)
    if (r.code <= 11) records[kEarly][static_cast<size_t>(r.code - 1)] = r.longitude;

  // Conditions on each point left out, with their meaning for the others
  // (none for Chiron, which the records do not keep: there only conditions
  // that hold either way).
  std::vector<TCondition> leftOut;
  const char* const points[] = {"JU", "SA", "UR", "NE", "PL", "CH"};
  for (int i = 0; i < 6; ++i) {
    const std::string p = points[i];
    const int at = i + 5;
    leftOut.push_back({p + " = " + p, [](const TLongitudes&) { return true; }});
    if (p != "CH") {
      leftOut.push_back({p + " IN Widder", [at](const TLongitudes& l) { return InArc(l[at], 0, 30); }});
      leftOut.push_back({"NOT " + p + " IN Stier", [at](const TLongitudes& l) { return !InArc(l[at], 30, 60); }});
      leftOut.push_back({p + " < 1", [at](const TLongitudes& l) { return l[at] < 1; }});
      leftOut.push_back({p + " == 0", [at](const TLongitudes& l) { return l[at] == 0; }});
      leftOut.push_back({p + " IN [350 : 10]", [at](const TLongitudes& l) { return InArc(l[at], 350, 10); }});
      leftOut.push_back({p + " IN [0 : 200] AND SO IN Krebs",
                         [at](const TLongitudes& l) { return InArc(l[at], 0, 200) && InArc(l[0], 90, 120); }});
      leftOut.push_back({"MO IN [" + p + " : " + p + " + 180]",
                         [at](const TLongitudes& l) { return InArc(l[1], l[at], l[at] + 180); }});
    }
    leftOut.push_back({"NOT " + p + " IN Widder OR " + p + " IN Widder", [](const TLongitudes&) { return true; }});
  }
  const std::vector<TCondition> computable = {
      {"SO IN Krebs", [](const TLongitudes& l) { return InArc(l[0], 90, 120); }},
      {"MO IN Zwilling AND MA IN Krebs",
       [](const TLongitudes& l) { return InArc(l[1], 60, 90) && InArc(l[4], 90, 120); }},
      {"VE IN [50 : 60]", [](const TLongitudes& l) { return InArc(l[3], 50, 60); }},
      {"ME > 118", [](const TLongitudes& l) { return l[2] > 118; }},
  };
  for (const std::string& path : {dat, aaf}) {
    SCOPED_TRACE(path);
    TEditForm* w = OpenWindow(path);
    ASSERT_EQ(w->Datei()->Count(), static_cast<int>(births.size()));
    ASSERT_EQ(w->Datei()->GetName(kEarly), "Iulius");
    TakeMessages();
    for (const bool early : {false, true})
      for (const TCondition& c : early ? leftOut : computable) {
        SCOPED_TRACE(c.Formula);
        std::vector<int> expected;
        for (int n = 0; n < static_cast<int>(records.size()); ++n)
          if ((n != kEarly || !early) && c.Holds(records[static_cast<size_t>(n)])) expected.push_back(n);
        ClearMarks(*w->Datei());
        Search(w, c.Formula, 0, 1);
        EXPECT_EQ(Marked(*w->Datei()), expected);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
      }
    ClearMarks(*w->Datei());
    delete w;
    QApplication::processEvents();
  }
}

// Every point a formula names by its short name reads the value the chart
// gives that point, whatever the chart can make of it: a point of a formula
// the user left empty, or the lifetime point of a birth still to come, reads
// as the chart shows it, not as a point the ephemeris could not give. A radix
// of Berlin, 1 January 2000 19:12 UT, with every point selected, leads a
// data file of births; for every code of the point table the search "Freie
// Formel" asks for the point within a hundredth of a degree of where a
// freshly computed chart of each birth has it, and finds every birth, and
// none for the negation.
TEST_F(FileSearchFormulaTest, EveryPointShortNameReadsTheValueItsChartGives)
{
  TDisplaySettings& display = DisplayStateOf(*Main->Settings())->Display;
  display.Chart1Points.assign(40, 1);
  // Formula points F0 to F10 undefined, the others as shipped.
  for (size_t n = 0; n <= 10; ++n) display.Formulas[n].clear();
  const double clock = Main->Settings()->ClockTime.GetJulianDay();
  struct TBirth {
    double Latitude, Longitude, Jd;
  };
  std::vector<TBirth> births{{52 + 31.0 / 60, 13 + 24.0 / 60, DateToJD(1, 1, 2000, 2) + 19.2 / 24},
                             {48 + 12.0 / 60, 16 + 22.0 / 60, clock + 400.25}};
  std::mt19937 random(7505);
  for (int i = 0; i < 3; ++i)
    births.push_back({static_cast<double>(random() % 1000) / 10 - 50, static_cast<double>(random() % 3600) / 10 - 180,
                      DateToJD(1, 1, 1920, 2) + static_cast<double>(random() % 3000000) / 100});
  const auto chart = [](const TBirth& b, int n) {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Person", "Nr" + std::to_string(n));
    h->GetOrt().SetLatitude(b.Latitude);
    h->GetOrt().SetLongitude(b.Longitude);
    h->GetTime().SetZoneName("GMT");
    h->GetTime().SetZoneOffset(0);
    h->GetTime().SetJulianDay(b.Jd);
    h->SetStored(1);
    return h;
  };
  const std::string path = Home.File("punkte.DAT");
  {
    auto f = OpenHorDatei(path, 1);
    ASSERT_NE(f, nullptr);
    for (size_t n = 0; n < births.size(); ++n) ASSERT_TRUE(f->Append(*chart(births[n], static_cast<int>(n))));
    ASSERT_EQ(f->QuerySave(true), 1);
  }
  TEditForm* w = OpenWindow(path);
  ASSERT_EQ(w->Datei()->Count(), static_cast<int>(births.size()));
  TakeMessages();
  int searched = 0;
  for (int code = 0; code <= 137; ++code) {
    const std::string name = PlanetShort(static_cast<PointCode>(code));
    SCOPED_TRACE(name);
    std::vector<double> values;
    for (size_t n = 0; n < births.size(); ++n) values.push_back(chart(births[n], 0)->GetPointValue(code, 0));
    // One arc around each birth's value: every birth is a hit.
    std::string formula;
    for (const double v : values) {
      char arc[80];
      std::snprintf(arc, sizeof arc, "%s(%s IN [%.4f : %.4f])", formula.empty() ? "" : " OR ", name.c_str(),
                    Norm360(v - 0.01), Norm360(v + 0.01));
      formula += arc;
    }
    std::vector<int> expected(births.size());
    std::iota(expected.begin(), expected.end(), 0);
    ClearMarks(*w->Datei());
    Search(w, formula, 0, 1);
    EXPECT_EQ(Marked(*w->Datei()), expected) << formula;
    // A value read wrong would stand outside every arc.
    ClearMarks(*w->Datei());
    Search(w, "NOT (" + formula + ")", 0, 1);
    EXPECT_EQ(Marked(*w->Datei()), std::vector<int>{});
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
    ++searched;
  }
  EXPECT_EQ(searched, 138);
  ClearMarks(*w->Datei());
}

// A formula the search refuses keeps the dialog open and says where and
// why, as the compiler sees it; the marks stay as they were.
TEST_F(FileSearchFormulaTest, ARefusedFormulaNamesTheCompilersReason)
{
  TEditForm* w = SampleWindow();
  ASSERT_NE(w, nullptr);
  struct TCase {
    const char* Formula;
    int Position;        // counted by hand; 0 for any
    const char* Reason;  // a part of the reason (names as the compiler reads them)
  };
  const TCase cases[] = {
      // A name that means nothing, from its first letter.
      {"SO IN Qualle", 7, "QUALLE"},
      {"MO IN [SO : SO + 180] and XYZ", 27, "XYZ"},
      // A number where a condition is asked.
      {"SO + 1", 0, "Fehler 9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Formula);
    bool accepted = true;
    Dialogs->DialogHandlers["dlgRecherche"] = [&c, &accepted](QObject* o) {
      auto* d = static_cast<TdlgRecherche*>(o);
      const int result = FillSearchDialog(*d, {2, c.Formula, -1, -1, 0, 1});
      accepted = result == QDialog::Accepted;
      EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
      return result;
    };
    Key(w, Qt::Key_F7, Qt::AltModifier);
    EXPECT_FALSE(accepted) << "the dialog stays open";
    if (!Dialogs->Messages.empty() && c.Position == 7) {
      TMessageForm box(Dialogs->Messages[0]);
      box.show();
      QApplication::processEvents();
      SavePicture(box.grab().toImage(), "file_search_refused_formula.png");
    }
    const std::vector<std::string> messages = TakeMessages();
    EXPECT_EQ(messages.size(), 1u);
    const std::string message = messages.empty() ? std::string() : messages[0];
    const std::string head = "Fehler in Formel \"" + std::string(c.Formula) + "\" bei Position ";
    EXPECT_EQ(message.rfind(head, 0), 0u) << message;
    const size_t colon = message.find(":\n", head.size());
    EXPECT_NE(colon, std::string::npos) << message;
    if (message.rfind(head, 0) == 0 && colon != std::string::npos) {
      const int position = std::atoi(message.substr(head.size(), colon - head.size()).c_str());
      if (c.Position != 0) {
        EXPECT_EQ(position, c.Position) << message;
      }
      EXPECT_GT(position, 0);
      EXPECT_NE(message.find(c.Reason, colon), std::string::npos) << message;
    }
    EXPECT_TRUE(Marked(*w->Datei()).empty());
  }
}

// Houses are named "H1" to "H12". A house number with a leading zero,
// "H0" and "H13" name nothing: the search refuses them where they are
// typed, with the compiler's words and the place where they stand.
TEST_F(FileSearchFormulaTest, HousesAreNamedH1ToH12WithoutALeadingZero)
{
  TEditForm* w = SampleWindow();
  ASSERT_NE(w, nullptr);
  const struct {
    const char* House;
    const char* Refused;  // the name as the compiler reads it; null: taken
  } cases[] = {
      {"H01", "H01"}, {"H02", "H02"}, {"H03", "H03"}, {"H04", "H04"}, {"H05", "H05"}, {"H06", "H06"},
      {"H07", "H07"}, {"H08", "H08"}, {"H09", "H09"}, {"h04", "H04"}, {"H0", "H0"},   {"H00", "H00"},
      {"H13", "H13"}, {"H010", "H010"}, {"H1", nullptr}, {"H9", nullptr}, {"H10", nullptr}, {"H11", nullptr},
      {"H12", nullptr}, {"h12", nullptr},
  };
  for (const auto& c : cases) {
    const std::string formula = std::string("SO IN ") + c.House;
    SCOPED_TRACE(formula);
    bool accepted = false;
    Dialogs->DialogHandlers["dlgRecherche"] = [&formula, &accepted](QObject* o) {
      const int result = FillSearchDialog(*static_cast<TdlgRecherche*>(o), {2, formula, -1, -1, 0, 1});
      accepted = result == QDialog::Accepted;
      return result;
    };
    Key(w, Qt::Key_F7, Qt::AltModifier);
    const std::vector<std::string> messages = TakeMessages();
    if (!c.Refused) {
      EXPECT_TRUE(accepted);
      EXPECT_TRUE(messages.empty()) << messages.front();
      continue;
    }
    EXPECT_FALSE(accepted) << "the dialog stays open";
    EXPECT_EQ(messages, (std::vector<std::string>{"Fehler in Formel \"" + formula + "\" bei Position 7:\n"
                                                  "Token kann nicht verarbeitet werden : \"" + c.Refused + "\""}));
  }
}

}  // namespace
