// The map of a birth before the ephemeris files of the outer planets, from
// the main menu: it draws the lines of the points that can be computed,
// leaves the others out and says once which they are.
#include "tests/cartography/map_window_fixture.h"
#include "tests/core/keep_picture.h"

#include <map>
#include <set>

namespace {

TEST_F(MapWindowTest, ABirthBeforeTheOuterPlanetFilesDrawsTheOtherLinesAndSaysSoOnce)
{
  // Jupiter to Pluto and Chiron come from the files that begin later.
  const std::set<int> leftOut = {6, 7, 8, 9, 10, 19};
  std::unique_ptr<THorBasis> birth = Berlin();
  birth->GetTime().SetJulianDay(1830815.0);  // 1 July 300, 12:00 UT
  Main->ShowChartWindow(std::move(birth), nullptr);
  QApplication::processEvents();
  Dialogs->Messages.clear();  // the chart's own word
  try {
    Main->Action("menAkg")->trigger();
    QApplication::processEvents();
  } catch (const std::exception& e) {
    FAIL() << "the menu command let out: " << e.what();
  }
  TAkgForm* form = AkgForm();
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->Horoscope(), nullptr);

  // "Typ" 1 with "MC-Linien": an MC/IC and an AC/DC line for each point of
  // "Linien" but those left out.
  const TCartographySettings& s = AkgSettings();
  ASSERT_EQ(s.Kind, 1);
  std::map<int, int> byCode;
  for (TGlobeAkgObject* line : Lines(*form)) ++byCode[line->PointCode];
  int drawn = 0;
  for (int p = 1; p <= 39; ++p) {
    if (p >= static_cast<int>(s.Lines.size()) || !s.Lines[static_cast<size_t>(p)]) continue;
    const int code = HoroscopeSettings().PointAtPosition(p);
    SCOPED_TRACE(PlanetShort(static_cast<PointCode>(code)));
    EXPECT_EQ(byCode[code], leftOut.count(code) ? 0 : 2);
    drawn += leftOut.count(code) ? 0 : 1;
  }
  EXPECT_GE(drawn, 7) << "Sun to Mars, the node and the axes at least";
  EXPECT_EQ(Lines(*form).size(), static_cast<size_t>(2 * drawn));

  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  const std::string& said = Dialogs->Messages[0].Message;
  EXPECT_EQ(said.rfind("Jupiter, Saturn, Uranus, Neptun, Pluto und Chiron können für den Zeitpunkt dieses Horoskops "
                       "nicht berechnet werden; die Karte zeigt sie nicht.\n",
                       0),
            0u)
      << said;
  EXPECT_EQ(Dialogs->Messages[0].Type, mtWarning);
  KeepPicture(Dialogs->Messages[0], "map_year300_message");
  KeepPicture(*Main, "map_year300");

  // Drawn again by another method, the map says nothing more.
  Dialogs->Messages.clear();
  AkgSettings().Kind = kAkgRelocation;
  form->BuildMap();
  QApplication::processEvents();
  for (TGlobeAkgObject* line : Lines(*form)) EXPECT_FALSE(leftOut.count(line->PointCode)) << int(line->PointCode);
  EXPECT_FALSE(Lines(*form).empty());
  EXPECT_TRUE(Dialogs->Messages.empty());
}

}  // namespace
