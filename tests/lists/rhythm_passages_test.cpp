// The rhythm list over a whole round of twelve houses, for many births, as
// the window shows it after the user chose the direction in its settings
// dialog: every point is passed once in every house, on the day a count by
// hand gives.
#include "tests/lists/ausl_form_fixture.h"

#include "core/astro_math.h"
#include "core/julian.h"
#include "core/display_settings.h"
#include "core/markup.h"
#include "core/settings_display.h"
#include "data/ui/chart_window.h"
#include "lists/rhythm_dialog.h"
#include "tests/calc/astro/house_reference.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <map>
#include <optional>
#include <random>

namespace {

double Jd(int day, int month, int year) { return DateToJD(day, month, year, 2); }

constexpr double kRhythmYear = 365.2425;
constexpr double kHouseDays = 7 * kRhythmYear;  // seven years a house

// The names the list gives the twelve cusps, house 1 to 12.
const char* const kCuspNames[12] = {"AC", "H2", "H3", "IC", "H5", "H6", "DC", "H8", "H9", "MC", "H11", "H12"};

// A passage the list should show: the point (or house cusp) and its moment.
struct TPassage {
  int Code;  // point code; 0 for a house entry
  std::string House;
  double Jd;
};

// A line of the list: what it names and the day in its date column.
struct TShownLine {
  int Code;
  std::string House;
  double Day;  // 0h UT
  std::string Text;
};

class RhythmPassagesTest : public AuslFormTest {
protected:
  RhythmPassagesTest() : Kept(Display().Chart1Points)
  {
    // Every point the charts can show.
    Display().Chart1Points.assign(Display().Chart1Points.size(), 1);
    Parameter()->Main.Events.PlanetEvents = true;
    Parameter()->Main.Events.GroupDestinyPoints = false;
    Parameter()->Main.Events.AspectEvents = false;
    Dialogs->DialogHandlers["dlgRhythmusParameter"] = [this](QObject* o) { return Answer(*static_cast<TdlgRhythmusParameter*>(o)); };
  }
  ~RhythmPassagesTest() override { Display().Chart1Points = Kept; }
  static TDisplaySettings& Display() { return DisplayStateOf(*Parameter())->Display; }

  // The settings dialog as the user fills it: 84 years (or those asked for)
  // from the first day asked for, every phase listed, seven years a house in the direction
  // asked for.
  int Answer(TdlgRhythmusParameter& d)
  {
    ++DialogsShown;
    d.FormShow();
    TZeitspanneForm* period = d.zgbZeitraum->Period();
    auto type = [](QLineEdit* edit, const QString& text) {
      edit->setText(text);
      QTest::keyClick(edit, Qt::Key_Return);
    };
    auto date = [](double jd) {
      int day = 0, month = 0, year = 0;
      JDToDate(jd + 0.5, 2, day, month, year);
      return QStringLiteral("%1.%2.%3").arg(day).arg(month).arg(year);
    };
    // The start first: an end before it would be refused.
    type(period->edAnfDatum, date(From));
    type(period->edEndDatum, date(From + Years * 365.25));
    d.cklbRadixPunkte->item(3)->setCheckState(Qt::Checked);  // "alle Phasen-Auslösungen"
    d.edWert->setText(QStringLiteral("7"));
    d.edWertExit();
    d.cbEinheit->setCurrentIndex(0);  // "Jahre"
    const QString wanted = Clockwise ? QStringLiteral("R - ") : QStringLiteral("L - ");
    for (int i = 0; i < d.cbRichtung->count(); ++i)
      if (d.cbRichtung->itemText(i).startsWith(wanted)) d.cbRichtung->setCurrentIndex(i);
    EXPECT_TRUE(d.cbRichtung->currentText().startsWith(wanted));
    d.OKBtn->click();
    return static_cast<int>(mrOk);
  }

  // The chart window of a birth, and the list opened for it from the menu.
  TAuslForm* ListFor(double jdUt, double latitude, double longitude)
  {
    // An open list keeps its own horoscope: the user closes it first.
    if (TAuslForm* old = TAuslForm::Instance()) {
      old->close();
      QApplication::processEvents();
    }
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Geburt", "Zufall");
    h->GetOrt().SetLongitude(longitude);
    h->GetOrt().SetLatitude(latitude);
    h->GetTime().SetJulianDay(jdUt);
    if (HouseSystem != 0) h->SetHouseSystem(HouseSystem);
    h->SetStored(1);
    Main->ShowChartWindow(std::move(h), nullptr);
    QApplication::processEvents();
    MessagesBeforeList = Dialogs->Messages.size();
    Chart = nullptr;
    for (QMdiSubWindow* w : Area().subWindowList())
      if (auto* child = ChildWindowOf(w); child && child->ChildKind() == ckChart) {
        Activate(w);
        Chart = dynamic_cast<IChartWindow*>(child);
      }
    Main->Action("menRhythmusliste")->trigger();
    TAuslForm* form = TAuslForm::Instance();
    if (form) Settle(form);
    return form;
  }

  // The lines as the list window shows them.
  static std::vector<TShownLine> Shown(TAuslForm& form)
  {
    std::vector<TShownLine> shown;
    for (const std::string& line : form.Model(ltRhythm)->Items()) {
      TShownLine s{-1, {}, 0, line};
      if (const size_t at = line.find("Plan: \t\x1A"); at != std::string::npos)
        s.Code = static_cast<uint8_t>(line[at + 8]);
      else if (const size_t at = line.find("Haus:\t"); at != std::string::npos)
        s.Code = 0, s.House = line.substr(at + 6, line.find('\t', at + 6) - at - 6);
      else
        continue;
      // The first tagged piece is the date, "dd.mm.yyyy".
      TMarkupPiece piece;
      const size_t tag = line.find(static_cast<char>(kMarkupPiece));
      if (tag == std::string::npos || !ReadMarkupPiece(line, tag, piece)) continue;
      const std::string date = line.substr(piece.TextStart, piece.TextLength);
      s.Day = Jd(std::stoi(date.substr(0, 2)), std::stoi(date.substr(3, 2)), std::stoi(date.substr(6, 4)));
      shown.push_back(s);
    }
    return shown;
  }

  // Counted by hand from the chart's cusps and points: the rhythm leaves
  // cusp 1 at the birth and crosses a house every seven years, houses 1, 2,
  // 3, ... counter-clockwise and 12, 11, 10, ... clockwise. In every house
  // it passes each point at the share of the house that the point has
  // behind it in its own house, measured from the cusp where the rhythm
  // enters a house.
  std::vector<TPassage> Expected(THorBasis& radix, double birth)
  {
    const int direction = Clockwise ? -1 : 1;
    double cusp[13];
    for (int k = 1; k <= 12; ++k) cusp[k] = radix.HouseCusp(k);
    auto next = [](int k) { return k % 12 + 1; };
    std::vector<TPassage> passages;
    for (int n = -24; n <= 60; ++n) {
      const int reached = ((1 + direction * n) % 12 + 12 - 1) % 12 + 1;
      passages.push_back({0, kCuspNames[reached - 1], birth + n * kHouseDays});
    }
    for (int i = 1; i <= 39; ++i) {
      CPlanBasis* p = radix.PlanetObject(i);
      if (i == 12 || i == 13 || p == nullptr || !p->IsAvailable() || p->IsTimePoint()) continue;
      const double x = radix.PlanetLongitude(i);
      int own = 0;
      for (int k = 1; k <= 12; ++k)
        if (Norm360(x - cusp[k]) < Norm360(cusp[next(k)] - cusp[k])) own = k;
      if (own == 0) continue;
      const double width = Norm360(cusp[next(own)] - cusp[own]);
      const double behind = direction > 0 ? Norm360(x - cusp[own]) / width : Norm360(cusp[next(own)] - x) / width;
      for (int n = -24; n <= 60; ++n) passages.push_back({p->GetCode(), {}, birth + (n + behind) * kHouseDays});
    }
    return passages;
  }

  double From = 0;
  double Years = 84;
  int HouseSystem = 0;  // 0: the default
  size_t MessagesBeforeList = 0;
  bool Clockwise = false;
  int DialogsShown = 0;
  IChartWindow* Chart = nullptr;
  std::vector<uint8_t> Kept;
};

}  // namespace

// The birth of 12.07.1983 06:20 UT in Berlin over 84 years from five days
// ago, then 100 births of 1900 to 2023 between 60° south and 60° north, each
// over 84 years from a day between ten years before and sixty years after
// the birth; each listed counter-clockwise (opened from the menu) and
// clockwise (set again through "Optionen"): the house entries in their order
// and every point once in every house, on its day. A pass within two days
// of the period's ends is not counted: the hour the period starts decides it.
TEST_F(RhythmPassagesTest, EveryPointOncePerHouseInBothDirections)
{
  std::mt19937 random(7531);
  std::uniform_real_distribution<double> moment(Jd(1, 1, 1900), Jd(31, 12, 2023));
  std::uniform_real_distribution<double> latitude(-60, 60), longitude(-180, 180), startAge(-10, 60);
  int faulty = 0;
  for (int b = -1; b < 100 && faulty < 5; ++b) {
    double jd = Jd(12, 7, 1983) + (6 + 20 / 60.0) / 24, lat = 52.52, lon = 13.41;
    From = Jd(5, 3, 2025);
    if (b >= 0) {
      jd = moment(random), lat = latitude(random), lon = longitude(random);
      From = std::floor(jd + startAge(random) * 365.25 - 0.5) + 0.5;
    }
    for (const bool clockwise : {false, true}) {
      Clockwise = clockwise;
      SCOPED_TRACE("birth " + std::to_string(b) + " at JD " + std::to_string(jd) + ", " + std::to_string(lat) + "° " +
                   std::to_string(lon) + "°, from JD " + std::to_string(From) + ", " + (clockwise ? "R" : "L"));
      const int asked = DialogsShown;
      TAuslForm* form = nullptr;
      if (!clockwise) {
        form = ListFor(jd, lat, lon);
      } else {
        form = TAuslForm::Instance();
        ASSERT_NE(form, nullptr);
        QToolButton* options = form->findChild<QToolButton*>(QStringLiteral("sbOptionen%1").arg(TAuslForm::PageOfType(ltRhythm)));
        ASSERT_NE(options, nullptr);
        options->click();
        Settle(form);
      }
      ASSERT_NE(form, nullptr);
      ASSERT_NE(Chart, nullptr);
      ASSERT_EQ(form->ListType(), ltRhythm);
      ASSERT_EQ(DialogsShown, asked + 1) << "the settings dialog was shown";
      THorBasis* radix = Chart->GetChartHoroscope(0);
      ASSERT_NE(radix, nullptr);
      const TListState& state = form->Engine.State(ltRhythm);
      auto inside = [&](double t) { return t > state.Start + 2 && t < state.End - 2; };

      std::vector<TPassage> expected = Expected(*radix, jd);
      std::erase_if(expected, [&](const TPassage& p) { return !inside(p.Jd); });
      std::vector<TShownLine> shown = Shown(*form);
      std::erase_if(shown, [&](const TShownLine& s) { return !inside(s.Day + 0.5); });
      ASSERT_GT(expected.size(), 12u * 12);

      // Each line is one expected passage on its day (the passage's moment
      // falls on the line's date, a hundredth of a day either side for the
      // rounding); none is left over.
      std::vector<bool> met(expected.size(), false);
      bool ok = true;
      for (const TShownLine& s : shown) {
        size_t found = expected.size();
        for (size_t k = 0; k < expected.size(); ++k)
          if (!met[k] && expected[k].Code == s.Code && expected[k].House == s.House && expected[k].Jd - s.Day > -0.01 &&
              expected[k].Jd - s.Day < 1.01)
            found = k;
        if (found == expected.size()) {
          ADD_FAILURE() << "a line no passage calls for: " << StripInfoPieces(s.Text);
          ok = false;
          continue;
        }
        met[found] = true;
      }
      // Told once per birth: the houses (years after the birth) in which
      // points are missing, and which.
      std::map<int, std::string> missing;
      for (size_t k = 0; k < expected.size(); ++k)
        if (!met[k])
          missing[static_cast<int>((expected[k].Jd - jd) / kHouseDays) * 7] +=
              " " + (expected[k].Code ? std::to_string(expected[k].Code) : expected[k].House);
      if (!missing.empty()) {
        std::string told;
        for (const auto& [years, points] : missing) told += "\n  in the house of year " + std::to_string(years) + ":" + points;
        ADD_FAILURE() << "not listed:" << told;
        ok = false;
      }
      // The house lines stand in their order.
      std::vector<std::string> houses;
      for (const TShownLine& s : shown)
        if (s.Code == 0) houses.push_back(s.House);
      for (size_t k = 1; k < houses.size(); ++k) {
        const auto at = [&](const std::string& name) {
          return std::find(std::begin(kCuspNames), std::end(kCuspNames), name) - std::begin(kCuspNames);
        };
        EXPECT_EQ((at(houses[k]) - at(houses[k - 1]) + 12) % 12, clockwise ? 11 : 1) << houses[k - 1] << " " << houses[k];
      }
      faulty += !ok;
    }
  }
}

namespace {

std::string UndefinedText(int system)
{
  return "Das Häusersystem \"" + HouseSystemName(system) +
         "\" ist für diese Breite und Zeit nicht definiert; das Horoskop zeigt nur die Achsen.";
}

int SaidSince(const std::vector<TMessageLayout>& messages, size_t from, const std::string& text)
{
  int n = 0;
  for (size_t i = from; i < messages.size(); ++i) n += messages[i].Message == text;
  return n;
}

}  // namespace

// 24.10.1993 22:42:51 UT at 67.9887° N 98.7665° E: Placidus has no cusps
// there (tan φ · tan ε > 1). Listed from 8.12.2029 for 84 years, the rhythm
// list shows no line at all, in either direction, and the list window says
// once that the system is not defined there.
TEST_F(RhythmPassagesTest, PolarBirthWithoutCuspsListsNothingAndSaysSo)
{
  const double jd = Jd(24, 10, 1993) + (22 + 42 / 60.0 + 51 / 3600.0) / 24;
  ASSERT_FALSE(house_reference::EveryDegreeRisesAndSets(67.9887, sphere::TrueObliquity(jd)));
  HouseSystem = hsPlacidus;
  From = Jd(8, 12, 2029);
  TAuslForm* form = ListFor(jd, 67.9887, 98.7665);
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->ListType(), ltRhythm);
  ASSERT_EQ(Chart->GetChartHoroscope(0)->GetHouseSystem(), hsPlacidus);
  for (const TShownLine& s : Shown(*form)) ADD_FAILURE() << "a line without a cusp to stand on: " << StripInfoPieces(s.Text);
  EXPECT_EQ(SaidSince(Dialogs->Messages, MessagesBeforeList, UndefinedText(hsPlacidus)), 1);

  // Clockwise, set again through "Optionen": nothing, and no second word.
  Clockwise = true;
  QToolButton* options = form->findChild<QToolButton*>(QStringLiteral("sbOptionen%1").arg(TAuslForm::PageOfType(ltRhythm)));
  ASSERT_NE(options, nullptr);
  options->click();
  Settle(form);
  EXPECT_TRUE(Shown(*form).empty());
  EXPECT_EQ(SaidSince(Dialogs->Messages, MessagesBeforeList, UndefinedText(hsPlacidus)), 1);
  Save(*form, "rhythm_polar_placidus.png");
}

// Births between 60 and 89 degrees north and south, each in every house
// system, listed over fifteen years: the list runs through the houses where
// the system's construction gives cusps, and shows nothing and says so once
// where it gives none.
TEST_F(RhythmPassagesTest, PolarBirthsListHousesOnlyWhereTheSystemHasCusps)
{
  std::mt19937 random(1226);
  std::uniform_real_distribution<double> moment(Jd(1, 1, 1900), Jd(31, 12, 2020));
  std::uniform_real_distribution<double> north(60, 89), longitude(-180, 180);
  Years = 15;
  int checked = 0, undefined = 0;
  for (int b = 0; b < 4; ++b) {
    const double jd = moment(random);
    const double lat = (b % 2 ? -1 : 1) * north(random);
    const double lon = longitude(random);
    From = std::floor(jd - 0.5) + 0.5 + 365;
    for (const int code : house_reference::kComputedSystems) {
      SCOPED_TRACE("birth " + std::to_string(b) + " JD " + std::to_string(jd) + " at " + std::to_string(lat) + "° " +
                   std::to_string(lon) + "°, system " + std::to_string(code));
      const std::optional<bool> defined = house_reference::CuspsDefinedAtBirth(code, jd, lat, lon);
      HouseSystem = code;
      TAuslForm* form = ListFor(jd, lat, lon);
      ASSERT_NE(form, nullptr);
      ASSERT_EQ(form->ListType(), ltRhythm);
      if (!defined) continue;
      ++checked;
      undefined += !*defined;
      int houses = 0, planets = 0;
      for (const TShownLine& s : Shown(*form)) (s.Code == 0 ? houses : planets) += 1;
      if (*defined) {
        EXPECT_GE(houses, 2) << "fifteen years cross two cusps";
        EXPECT_GT(planets, 0);
      } else {
        EXPECT_EQ(houses + planets, 0);
      }
      EXPECT_EQ(SaidSince(Dialogs->Messages, MessagesBeforeList, UndefinedText(code)), *defined ? 0 : 1);
    }
  }
  EXPECT_GT(checked, 4 * 20 * 3 / 4);
  EXPECT_GT(undefined, 4);
}
