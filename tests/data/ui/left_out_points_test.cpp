// The points of a birth before the ephemeris files of the outer planets: a
// window leaves them out, shows the others where they stand and says once,
// after its own handlers, which points it leaves out.
#include "data/ui/left_out_points.h"

#include "calc/points.h"
#include "data/hor_file.h"
#include "shell/main_form_fixture.h"
#include "tests/shell/year300_reference.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

class LeftOutPointsTest : public MainFormTest {
protected:
  // A birth in Rome: 1 July 300 (Julian calendar), 12:00 UT, or the same
  // day of 2000, as a window takes it from its record in a data file (which
  // holds 0 for the points it could not give) or an exchange file (which
  // holds no positions); every point of the settings selected.
  std::unique_ptr<THorBasis> Birth(double jd = 1830815.0, const char* extension = ".DAT")
  {
    const std::string path = Home.File("geburt" + std::to_string(++Files_) + extension);
    {
      std::unique_ptr<THorBasis> h = MakeHoroscope(0);
      h->SetNames("Gaius", "Iulius");
      h->GetOrt().SetLongitude(12 + 29 / 60.0);
      h->GetOrt().SetLatitude(41 + 54 / 60.0);
      h->GetTime().SetZoneName("GMT");
      h->GetTime().SetZoneOffset(0);
      h->GetTime().SetJulianDay(jd);
      h->SetStored(1);
      std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omCreate);
      if (!f || !f->Append(*h) || f->QuerySave(true) != 1) return nullptr;
    }
    std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omReadOnly);
    std::unique_ptr<THorBasis> h = f ? f->GetHoroscope(0) : nullptr;
    if (h) h->SetStored(1);
    return h;
  }
  int Files_ = 0;
  static std::string Names(const std::vector<std::string>& names)
  {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
  }
  std::vector<std::string> Told()
  {
    std::vector<std::string> told;
    for (const TMessageLayout& m : Dialogs->Messages) told.push_back(m.Message);
    return told;
  }
};

double Separation(double a, double b)
{
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

// Jupiter to Pluto cannot be computed for the year 300: each is named once
// and unselected, while Sun to Mars and the node stay selected where an
// independent ephemeris puts them, and every other point keeps the
// selection it has for a birth of 2000, which loses nothing.
TEST_F(LeftOutPointsTest, ThePointsTheEphemerisCannotGiveAreLeftOutAndNamedOnce)
{
  for (const char* extension : {".DAT", ".AAF"}) {
    SCOPED_TRACE(extension);
    std::unique_ptr<THorBasis> modern = Birth(2451727.0, extension);
    ASSERT_NE(modern, nullptr);
    EXPECT_EQ(Names(LeaveOutUncomputablePoints(*modern)), "");
    std::map<int, bool> selected;
    for (int i = 0; i < modern->PointCount(); ++i)
      if (CPlanBasis* point = modern->PointAt(i)) selected[point->GetCode()] = modern->IsPointSelected(i);
    for (int code = 1; code <= 11; ++code) EXPECT_TRUE(selected[code]) << "the settings select point " << code;

    std::unique_ptr<THorBasis> h = Birth(1830815.0, extension);
    ASSERT_NE(h, nullptr);
    const std::vector<std::string> names = LeaveOutUncomputablePoints(*h);
    const std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), names.size()) << Names(names);
    for (int code = 6; code <= 10; ++code)
      EXPECT_EQ(std::count(names.begin(), names.end(), PlanetName(static_cast<PointCode>(code))), 1)
          << PlanetName(static_cast<PointCode>(code)) << " in " << Names(names);
    for (const TReferencePoint& p : kYear300)
      EXPECT_EQ(std::count(names.begin(), names.end(), PlanetName(static_cast<PointCode>(p.code))), 0)
          << Names(names);
    for (int i = 0; i < h->PointCount(); ++i) {
      CPlanBasis* point = h->PointAt(i);
      if (!point) continue;
      const std::string name = PlanetName(static_cast<PointCode>(point->GetCode()));
      const bool leftOut = std::find(names.begin(), names.end(), name) != names.end();
      SCOPED_TRACE(name);
      EXPECT_EQ(h->IsPointSelected(i), selected[point->GetCode()] && !leftOut);
      for (const TReferencePoint& p : kYear300)
        if (p.code == point->GetCode()) {
          EXPECT_TRUE(h->IsPointSelected(i));
          EXPECT_LT(Separation(h->PlanetLongitude(i), p.longitude), 1.5 / 60) << h->PlanetLongitude(i);
        }
    }
    // What was left out is not tried again while the moment stays.
    EXPECT_EQ(Names(LeaveOutUncomputablePoints(*h)), "");
  }
}

TEST_F(LeftOutPointsTest, TheMessageNamesThePointsInOneSentence)
{
  const std::string why = "Die Ephemeridendatei fehlt.";
  const struct {
    std::vector<std::string> names;
    const char* shownBy;
    std::string text;
  } cases[] = {
      {{}, "die Grafik zeigt", ""},
      {{"Pluto"}, "die Grafik zeigt",
       "Pluto kann für den Zeitpunkt dieses Horoskops nicht berechnet werden; die Grafik zeigt ihn nicht.\n" + why},
      {{"Neptun", "Pluto"}, "die Listen zeigen",
       "Neptun und Pluto können für den Zeitpunkt dieses Horoskops nicht berechnet werden; die Listen zeigen sie "
       "nicht.\n" + why},
      {{"Jupiter", "Saturn", "Pluto"}, "die Grafik zeigt",
       "Jupiter, Saturn und Pluto können für den Zeitpunkt dieses Horoskops nicht berechnet werden; die Grafik "
       "zeigt sie nicht.\n" + why},
  };
  for (const auto& c : cases) EXPECT_EQ(LeftOutPointsText(c.names, c.shownBy, why), c.text);
}

// The notice says its word once the handlers running now are over, once for
// a horoscope; a quiet report leaves the points out without a word; notices
// that report together say a word only once; a window that takes another
// horoscope is told of its own.
TEST_F(LeftOutPointsTest, ANoticeSaysItsWordOnceAndAfterTheRunningHandlers)
{
  const std::string why = "Grund";
  const auto expected = [&](THorBasis& h) {
    std::unique_ptr<THorBasis> copy = Birth(h.GetTime().GetJulianDay());
    return LeftOutPointsText(LeaveOutUncomputablePoints(*copy), "die Grafik zeigt", why);
  };
  std::unique_ptr<THorBasis> h = Birth();
  const std::string word = expected(*h);
  ASSERT_FALSE(word.empty());

  TLeftOutPointsNotice notice;
  Dialogs->Messages.clear();
  notice.Report(*h, "die Grafik zeigt", why, Main.get());
  EXPECT_TRUE(Told().empty()) << "said within the running handler";
  QApplication::processEvents();
  EXPECT_EQ(Told(), std::vector<std::string>{word});
  std::unique_ptr<THorBasis> again = Birth();
  notice.Report(*again, "die Grafik zeigt", why, Main.get());
  QApplication::processEvents();
  EXPECT_EQ(Told().size(), 1u) << "said twice for the same horoscope";
  notice.Forget();
  std::unique_ptr<THorBasis> other = Birth();
  notice.Report(*other, "die Grafik zeigt", why, Main.get());
  QApplication::processEvents();
  EXPECT_EQ(Told().size(), 2u) << "not told of the other horoscope";

  Dialogs->Messages.clear();
  TLeftOutPointsNotice quiet;
  std::unique_ptr<THorBasis> listed = Birth();
  quiet.Report(*listed, "die Grafik zeigt", why, Main.get(), true);
  QApplication::processEvents();
  EXPECT_TRUE(Told().empty());
  for (int i = 0; i < listed->PointCount(); ++i) {
    if (CPlanBasis* point = listed->PointAt(i); point && point->GetCode() >= 6 && point->GetCode() <= 10) {
      EXPECT_FALSE(listed->IsPointSelected(i)) << "a quiet report leaves the points out too";
    }
  }

  std::set<std::string> together;
  TLeftOutPointsNotice first, second;
  std::unique_ptr<THorBasis> a = Birth(), b = Birth();
  first.Report(*a, "die Grafik zeigt", why, Main.get(), false, &together);
  second.Report(*b, "die Grafik zeigt", why, Main.get(), false, &together);
  QApplication::processEvents();
  EXPECT_EQ(Told(), std::vector<std::string>{word});
}

}  // namespace
