// The dasa page as the user opens it from "Dasa-&Liste" over a chart, with
// the ayanamsa chosen in the ayanamsa dialog that the list's own settings
// dialog opens: every period line with its days and the symbols of its
// three lords, and the information line with the ayanamsa of the birth and
// the lords in effect then, against the Vimshottari scheme worked out by
// hand and the ayanamsa advanced from its definition by the general
// precession.
#include "tests/lists/ausl_form_fixture.h"
#include "tests/markup_cells.h"
#include "tests/written_angles.h"

#include "core/julian.h"
#include "core/ui/small_controls.h"
#include "lists/dasa_dialog.h"
#include "shell/ayanamsa_dialog.h"

#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// The lords in the order of the cycle: the point whose symbol stands for
// each, and the years of its dasa (120 in all).
struct TLord {
  const char* Name;
  int Code;
  int Years;
};
constexpr TLord kLords[9] = {{"Sonne", 1, 6},    {"Mond", 2, 10},   {"Mars", 5, 7},
                             {"Rahu", 11, 18},   {"Jupiter", 6, 16}, {"Saturn", 7, 19},
                             {"Merkur", 3, 17},  {"Ketu", 14, 7},   {"Venus", 4, 20}};

// The general precession in longitude since J2000 of the IAU 1976 system
// (Lieske et al. 1977), in degrees.
double GeneralPrecession(double jd)
{
  const double t = (jd - 2451545) / 36525;
  return (5029.0966 * t + 1.11113 * t * t - 0.000006 * t * t * t) / 3600;
}

// One antaram: its lords (places in kLords) and its span.
struct TAntaram {
  double Begin, End;
  int Dasa, Bhukti, Antaram;
};

// The antarams from the dasa in effect at the birth until `until`: the
// sidereal Moon's lunar mansion (13°20' each) names the dasa, Ashvini
// Ketu's, Bharani Venus', Krittika the Sun's and so on; the part of the
// mansion passed is the part of that dasa gone before the birth. A dasa
// divides into nine bhuktis, each into nine antarams, each beginning with
// the lord of the period it divides and lasting its share of 120 years.
std::vector<TAntaram> Antarams(double birth, double siderealMoon, double until)
{
  const double mansions = siderealMoon / (40.0 / 3);
  const int mansion = static_cast<int>(std::floor(mansions));
  const int first = (mansion + 7) % 9;
  double t = birth - (mansions - mansion) * kLords[first].Years * 365.25;
  std::vector<TAntaram> periods;
  for (int d = first; t < until; d = (d + 1) % 9)
    for (int b = d; b < d + 9; ++b)
      for (int a = b; a < b + 9; ++a) {
        const double days =
            kLords[d].Years * kLords[b % 9].Years * kLords[a % 9].Years / (120.0 * 120.0) * 365.25;
        periods.push_back({t, t + days, d, b % 9, a % 9});
        t += days;
      }
  return periods;
}

double Jd(int day, int month, int year) { return DateToJD(day, month, year, 2); }

std::string LordText(int place) { return "<P " + std::to_string(kLords[place].Code) + ">"; }

class DasaPageTest : public AuslFormTest {};

}  // namespace

// Each case chooses its ayanamsa in the dialog, opens the list for a birth at
// 0h UT and reads every line. The 120 years of the first case pass through
// the dasa of every lord, and in each through every bhukti and antaram. The
// ayanamsa of the information line is the definition of the ayanamsa
// dialog (Lahiri's built-in one, or one of the user's own of 5° in 2000)
// advanced by the precession to the birth, in signed degrees with seconds
// and the degrees two places wide.
TEST_F(DasaPageTest, EveryPeriodWithItsLordsAndTheAyanamsaOfTheBirth)
{
  struct TCase {
    const char* Name;
    double Birth;  // 0h UT
    int DaysAfter;
    double AtEpoch, Epoch;  // degrees, Julian day of 1 January of the epoch year
    std::function<void(TdlgAyanamsa&)> Choose;
  } const cases[] = {
      {"Lahiri, 120 years", Jd(1, 1, 1990), 43830, 23 + 9 / 60.0 + 34 / 3600.0, Jd(1, 1, 1950),
       [](TdlgAyanamsa& d) {
         for (int i = 0; i < d.EntryCount(); ++i)
           if (d.Entry(i).GetName() == "Lahiri") d.lbAyanamsa->setCurrentRow(i);
         d.ckStandard->setChecked(true);
         d.ckStandardClick();
       }},
      {"own ayanamsa of 5°", Jd(1, 7, 2010), 400, 5, Jd(1, 1, 2000),
       [](TdlgAyanamsa& d) {
         d.btNeuClick();
         d.edName->setText("Eigen");
         d.edGrad->setText("5°");
         d.edJahr->setText("2000");
         d.edGradProJahr->setText("50.22\"");
         d.ckStandard->setChecked(true);
         d.ckStandardClick();
         d.btNeuClick();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Parameter()->Main.Dasa.DaysBefore = 0;
    Parameter()->Main.Dasa.DaysAfter = c.DaysAfter;
    int chosen = 0;
    Dialogs->DialogHandlers["TdlgAyanamsa"] = [&](QObject* o) {
      ++chosen;
      auto* d = qobject_cast<TdlgAyanamsa*>(o);
      c.Choose(*d);
      d->btOkClick();
      return static_cast<int>(mrOk);
    };
    Dialogs->DialogHandlers["dlgDasaParameter"] = [](QObject* o) {
      auto* d = static_cast<TdlgDasaParameter*>(o);
      d->FormShow();
      d->btAyanamsa->click();
      d->OKBtnClick();
      return static_cast<int>(mrOk);
    };
    // An open list keeps its own horoscope: the user closes it first.
    if (TAuslForm* old = TAuslForm::Instance()) {
      old->close();
      QApplication::processEvents();
    }
    OpenChart(c.Birth);
    Main->Action("menDasaListe")->trigger();
    TAuslForm* form = TAuslForm::Instance();
    ASSERT_NE(form, nullptr);
    Settle(form);
    ASSERT_EQ(chosen, 1);
    ASSERT_EQ(form->ListType(), ltDasa);
    ASSERT_FALSE(form->Engine.Running());

    const double ayanamsa = c.AtEpoch + GeneralPrecession(c.Birth) - GeneralPrecession(c.Epoch);
    const double seconds = ayanamsa * 3600;
    ASSERT_GT(std::fabs(seconds - std::floor(seconds) - 0.5), 0.05) << "the second rounds either way";
    const double moon = form->Engine.Radix->PlanetLongitude(2);
    const double first = TodayJD(), last = TodayJD() + c.DaysAfter;
    const std::vector<TAntaram> periods = Antarams(c.Birth, std::fmod(moon - ayanamsa + 360, 360), last + 1);

    // The list: from the antaram in effect on the first day to the end of
    // the last, each line cut to the period.
    std::vector<std::vector<std::string>> expected;
    std::set<int> dasas, antarams;
    for (const TAntaram& p : periods) {
      if (p.End <= first || p.Begin >= last + 1) continue;
      const double since0h = p.End - std::floor(p.End - 0.5) - 0.5;
      ASSERT_GT(std::min(since0h, 1 - since0h), 1e-6) << "a change at midnight";
      expected.push_back({DayText(std::max(p.Begin, first)).substr(0, 6),
                          " - " + DayText(p.End < last + 1 ? p.End : last), ":", LordText(p.Dasa) + " ",
                          LordText(p.Bhukti) + " ", LordText(p.Antaram)});
      dasas.insert(p.Dasa);
      antarams.insert(p.Antaram);
    }
    if (c.DaysAfter > 43000) {
      EXPECT_EQ(dasas.size(), 9u) << "the dasa of every lord";
      EXPECT_EQ(antarams.size(), 9u);
    }
    const TAntaram* atBirth = nullptr;
    for (const TAntaram& p : periods)
      if (p.Begin <= c.Birth && c.Birth < p.End) atBirth = &p;
    ASSERT_NE(atBirth, nullptr);

    const std::vector<std::string>& items = form->Model(ltDasa)->Items();
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(Cells(items[0]), (std::vector<std::string>{"Ayanamsa : " + SignedDegreesText(ayanamsa) + "  Geburt : " +
                                                             LordText(atBirth->Dasa) + " " + LordText(atBirth->Bhukti) +
                                                             " " + LordText(atBirth->Antaram) + " ",
                                                         ""}));
    EXPECT_EQ(Cells(items[1]), (std::vector<std::string>{DayText(first) + "  -  " + DayText(last), ""}));
    EXPECT_EQ(items[2], "");
    EXPECT_EQ(Cells(items[3]), (std::vector<std::string>{"Von - Bis : Dasa Bhukti Antaram", "", ""}));
    EXPECT_EQ(items.size(), expected.size() + 4);

    for (size_t i = 0; i < expected.size() || i + 4 < items.size(); ++i) {
      const std::vector<std::string> shown = i + 4 < items.size() ? Cells(items[i + 4]) : std::vector<std::string>{};
      const std::vector<std::string> wanted = i < expected.size() ? expected[i] : std::vector<std::string>{};
      ASSERT_EQ(shown, wanted) << "line " << i + 4;
    }
  }
}
