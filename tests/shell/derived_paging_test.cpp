// Ctrl+Right and Ctrl+Left through the shipped sample with a derived chart
// beside the person: every page shows the next person's chart of that kind
// for the moment or year the user chose for the first, whichever way it was
// made (the entry dialog of the Horoskop menu, a double click on "Solar",
// the derived-chart keys of the chart window at the clock's moment), also
// after the clock has moved on (Einstellungen → Uhrparameter…). What each
// page must show comes from the person's record and the moment typed: a
// return's body back at its birth place within the month or year asked for,
// a transit or direction at the very moment, a progression on the day at
// the birth's hour.
#include "calc/kinds/derived.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/date_edit.h"
#include "data/ui/save_horoscope_dialog.h"
#include "tests/program_settings_scope.h"
#include "tests/shell/sample_file_fixture.h"

#include <QComboBox>
#include <QPushButton>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr double kArcSecond = 1.0 / 3600;
constexpr double kSecond = 1.0 / 86400;
// A return searched from a moment is the last one up to 15 minutes after it.
constexpr double kReturnLead = 15.0 / 1440;

// Julian day (UT) of a Gregorian date and hour (Meeus, Astronomical
// Algorithms, ch. 7).
double JulianDay(int year, int month, int day, double hour = 0)
{
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  const int a = year / 100;
  const int b = 2 - a + a / 4;
  return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5 + hour / 24.0;
}

double Turn(double degrees) { return std::remainder(degrees, 360.0); }

// The Sun's apparent longitude after the low-accuracy theory of Meeus
// (ch. 25), good to 0.01° at either moment.
double LowAccuracySun(double jd)
{
  const double t = (jd - 2451545.0) / 36525;
  const double rad = M_PI / 180;
  const double l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;
  const double m = (357.52911 + 35999.05029 * t - 0.0001537 * t * t) * rad;
  const double c = (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(m) + (0.019993 - 0.000101 * t) * std::sin(2 * m) +
                   0.000289 * std::sin(3 * m);
  const double omega = (125.04 - 1934.136 * t) * rad;
  return l0 + c - 0.00569 - 0.00478 * std::sin(omega);
}

// How the derived chart is made.
enum TWay {
  wyEntry,        // Horoskop → the kind's item, the entry dialog's "Grafik"
  wySolarDouble,  // a double click on the chart's "Solar" button, the same dialog
  wyKey,          // the chart window's key or button, for the clock's moment
};

// What the entry dialog is given.
enum TTyped {
  tyNothing,   // the keys: the clock's moment
  tyYear,      // "2034"
  tyDate,      // "7.3.2034", the hour the clock's
  tyDateTime,  // "7.3.2034", "14:25", "GMT"
};

struct TCase {
  int Kind;
  TWay Way;
  const char* Item;  // the menu item, or the button with its key
  int Key;           // with Ctrl (and Shift for the solar cycle)
  TTyped Typed;
};

// clang-format off
const TCase kCases[] = {
    {1,  wyEntry, "menSolar", 0, tyYear},
    {1,  wyEntry, "menSolar", 0, tyDate},
    {1,  wySolarDouble, "sbSolar", 0, tyYear},
    {2,  wyEntry, "menLunar", 0, tyDate},
    {28, wyEntry, "menLunation", 0, tyDate},
    {10, wyEntry, "menTransit", 0, tyDateTime},
    {13, wyEntry, "menPraenatal", 0, tyDateTime},
    {25, wyEntry, "menTagesHoroskop", 0, tyDateTime},
    {7,  wyEntry, "menPrimaer", 0, tyDate},
    {6,  wyEntry, "menSekundr", 0, tyDate},
    {8,  wyEntry, "menTertiaer", 0, tyDate},
    {5,  wyEntry, "menSonnenbogen", 0, tyDate},
    {11, wyEntry, "menMondbogen", 0, tyDate},
    {9,  wyEntry, "menGradDir", 0, tyDate},
    {14, wyEntry, "menMulti", 0, tyDate},
    {10, wyKey, "sbTransit", Qt::Key_T, tyNothing},
    {6,  wyKey, "sbSekundaer", Qt::Key_2, tyNothing},
    {1,  wyKey, "sbSolar", Qt::Key_O, tyNothing},
    {2,  wyKey, "sbLunar", 0, tyNothing},
    {5,  wyKey, "sbSonnenbogen", Qt::Key_B, tyNothing},
    {9,  wyKey, "sbGraddir", Qt::Key_G, tyNothing},
    {7,  wyKey, "sbPrimaer", Qt::Key_1, tyNothing},
    {32, wyKey, "sbTransitSolar", Qt::Key_T, tyNothing},
};
// clang-format on

class DerivedPagingTest : public SampleFileTest {
protected:
  DerivedPagingTest()
  {
    // "Horoskop sichern" as the user sees it, answered "Verwerfen".
    SaveHoroscopeDialogFactory() = [](QWidget* owner) -> std::unique_ptr<ISaveHoroscopeDialog> {
      return std::make_unique<TdlgHoroskopSpeichern>(owner);
    };
    Dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [](QObject* object) {
      auto* d = qobject_cast<TdlgHoroskopSpeichern*>(object);
      d->btNo->click();
      return d->result();
    };
  }

  // The clock at a moment, in GMT, so that its hour is the moment's.
  void SetClock(double jd)
  {
    CTime& clock = Main->Settings()->ClockTime;
    clock.SetZoneName("GMT");
    clock.SetZoneOffset(0);
    clock.SetJulianDay(jd);
  }

  // Einstellungen → Uhrparameter… "Speichern": the clock goes to now.
  void ClockToNow()
  {
    Dialogs->DialogHandlers["TdlgEingabe"] = [](QObject* object) {
      auto* d = qobject_cast<TdlgEingabe*>(object);
      d->btSpeichernClick();
      return d->result();
    };
    Main->Action("menUhrparameter")->trigger();
    QApplication::processEvents();
  }

  static int Failures() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

  static std::string DateText(int year, int month, int day)
  {
    return std::to_string(day) + "." + std::to_string(month) + "." + std::to_string(year);
  }
};

// What the user chose: a moment (Julian day, UT) or a year.
struct TChosen {
  double Moment = 0;
  int Year = 0;
};

}  // namespace

TEST_F(DerivedPagingTest, EachPageShowsTheNextPersonsDerivedChartForTheChosenMomentOrYear)
{
  IFileWindow* file = SampleFile();
  ASSERT_NE(file, nullptr);
  const int rows = file->Datei()->Count();
  std::vector<double> births;
  for (int n = 0; n < rows; ++n) births.push_back(Record(file, n)->GetTime().GetJulianDay());
  // The moment Uhrparameter sets the clock to.
  TPinnedClock now(QDateTime(QDate(2026, 7, 15), QTime(10, 0), Qt::UTC));

  std::mt19937 random(83);
  for (const TCase& c : kCases) {
    const auto pick = [&random](int from, int to) { return from + static_cast<int>(random() % (to - from + 1)); };
    // The clock's moment before anything is made, and what is typed: years
    // after every birth of the sample and after the clock's "now".
    const double clock = JulianDay(pick(2030, 2060), pick(1, 12), pick(1, 28), pick(0, 23) + pick(0, 59) / 60.0);
    SetClock(clock);
    const int year = pick(2030, 2060), month = pick(1, 12), day = pick(1, 28), hour = pick(0, 23), minute = pick(0, 59);
    TChosen chosen;
    switch (c.Typed) {
    case tyNothing: chosen.Moment = clock; break;
    case tyYear: chosen.Year = year; break;
    case tyDate: chosen.Moment = JulianDay(year, month, day) + std::fmod(clock - 0.5, 1.0); break;
    case tyDateTime: chosen.Moment = JulianDay(year, month, day, hour + minute / 60.0); break;
    }
    char what[160];
    std::snprintf(what, sizeof what, "kind %d by %s (%s)", c.Kind, c.Item,
                  c.Typed == tyYear ? std::to_string(year).c_str() : c.Typed == tyNothing ? "the clock" : "a moment");

    int row = pick(0, rows - 1);
    DoubleClickRow(file, row);
    TGrafForm* chart = ChartWindow();
    ASSERT_NE(chart, nullptr) << what;
    Activate(chart);
    Dialogs->DialogHandlers["TdlgEingabe"] = [&](QObject* object) {
      auto* d = qobject_cast<TdlgEingabe*>(object);
      if (c.Typed == tyYear) d->edDatum->setText(QString::number(year));
      if (c.Typed == tyDate || c.Typed == tyDateTime) d->edDatum->setText(QString::fromStdString(DateText(year, month, day)));
      if (c.Typed == tyDateTime) {
        d->edZeit->setText(QStringLiteral("%1:%2").arg(hour).arg(minute, 2, 10, QChar('0')));
        d->edZeitzone->setEditText("GMT");
      }
      d->btGrafikClick();
      return d->result();
    };
    switch (c.Way) {
    case wyEntry: Trigger(chart, c.Item); break;
    case wySolarDouble:
      QTest::mouseDClick(chart->DerivedButton(1), Qt::LeftButton);
      QApplication::processEvents();
      break;
    case wyKey:
      if (c.Key == 0)
        chart->ToolButton(c.Item)->click();
      else
        Key(chart, c.Key, Qt::ControlModifier | (c.Kind == 32 ? Qt::ShiftModifier : Qt::NoModifier));
      break;
    }
    ASSERT_EQ(ChartWindow(), chart) << what;
    ASSERT_EQ(chart->HoroscopeCount(), 2) << what;
    ASSERT_EQ(chart->GetChartHoroscope(1)->GetKind(), c.Kind) << what;
    ClockToNow();
    ASSERT_GT(std::fabs(Main->Settings()->ClockTime.GetJulianDay() - clock), 30) << what << ": the clock moved on";

    // The first chart as made, then pages forward and back; a case stops at
    // its first wrong page, the next case goes on.
    const int failuresBefore = Failures();
    for (int step = 0; step < 5; ++step) {
      std::string path = std::string(what) + ", " + Record(file, row)->DisplayName();
      if (step > 0) {
        const int direction = row == 0 ? 1 : row == rows - 1 ? -1 : (random() % 2 ? 1 : -1);
        Activate(chart);
        Key(chart, direction > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::ControlModifier);
        row += direction;
        path += direction > 0 ? " after Ctrl+Right" : " after Ctrl+Left";
      }
      ASSERT_EQ(ChartWindow(), chart) << path;
      ASSERT_EQ(file->GetItemIndex(), row) << path;
      ASSERT_EQ(chart->HoroscopeCount(), 2) << path;
      THorBasis* radix = chart->GetChartHoroscope(0);
      THorBasis* derived = chart->GetChartHoroscope(1);
      const std::string person = Record(file, row)->DisplayName();
      EXPECT_EQ(radix->DisplayName(), person) << path;
      EXPECT_TRUE(chart->windowTitle().contains(QString::fromStdString(person))) << path << ": the caption";
      EXPECT_EQ(derived->GetKind(), c.Kind) << path;
      EXPECT_EQ(derived->DisplayName(), person) << path;
      const double birth = births[static_cast<size_t>(row)];
      EXPECT_NEAR(derived->GetBirthTime().GetJulianDay(), birth, kSecond) << path << ": of this birth";
      const double event = derived->GetTime().GetJulianDay();
      const auto body = [](THorBasis* h, int code) { return h->GetPointValue(code, 0); };
      switch (c.Kind) {
      case 1:
        // The Sun back at its birth longitude.
        EXPECT_NEAR(Turn(body(derived, 1) - body(radix, 1)), 0, kArcSecond) << path;
        EXPECT_NEAR(Turn(LowAccuracySun(event) - LowAccuracySun(birth)), 0, 0.02) << path;
        if (chosen.Year) {
          EXPECT_GE(event, JulianDay(chosen.Year, 1, 1)) << path << ": in the year asked for";
          EXPECT_LT(event, JulianDay(chosen.Year + 1, 1, 1)) << path << ": in the year asked for";
        } else {
          // The return in force at the moment.
          EXPECT_LE(event, chosen.Moment + 1) << path;
          EXPECT_GT(event, chosen.Moment - 366) << path;
        }
        break;
      case 2:
        EXPECT_NEAR(Turn(body(derived, 2) - body(radix, 2)), 0, 2 * kArcSecond) << path;
        EXPECT_LE(event, chosen.Moment + kReturnLead) << path;
        EXPECT_GT(event, chosen.Moment - 27.6) << path << ": the last return before the moment";
        break;
      case 28:
        EXPECT_NEAR(Turn(body(derived, 2) - body(derived, 1) - body(radix, 2) + body(radix, 1)), 0, 2 * kArcSecond)
            << path;
        EXPECT_LE(event, chosen.Moment + kReturnLead) << path;
        EXPECT_GT(event, chosen.Moment - 29.9) << path << ": the last return before the moment";
        break;
      case 6:
      case 8:
        // The day asked for at the birth's hour.
        EXPECT_NEAR(event, std::floor(chosen.Moment - 0.5) + 0.5 + std::fmod(birth - 0.5, 1.0), kSecond) << path;
        break;
      default: EXPECT_NEAR(event, chosen.Moment, kSecond) << path; break;
      }
      if (Failures() > failuresBefore) break;
    }
    Save(chart->grab().toImage(), (std::string("derived_paging_") + c.Item + "_" + std::to_string(c.Kind) + ".png").c_str());
    for (int n = 0; n < chart->HoroscopeCount(); ++n) chart->GetChartHoroscope(n)->SetStored(1);
    chart->close();
    QApplication::processEvents();
  }
}
