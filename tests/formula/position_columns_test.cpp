// The extra columns of the position list and the point colours, on horoscopes
// computed as the program computes them: the settings object loaded from an
// empty home with its hooks, the kind factory and the settings adapter.
#include "formula/position_columns.h"

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "core/astro_math.h"
#include "core/canvas.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/temp_home.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

const std::string kDeg = "\xC2\xB0";

std::string Tagged(char kind, const std::string& text) { return MakeMarkupTag(static_cast<uint8_t>(kind), text); }

class PositionColumnsTest : public ::testing::Test {
protected:
  PositionColumnsTest() : SavedHooks_(CParameter::Hooks())
  {
    InstallDisplaySettingsHooks();
    InstallAspectSetHooks();
    InstallHoroscopeKinds();
    Settings.emplace();
    Settings->Load();
    Adapter.emplace(*Settings);
    SetHoroscopeSettings(&*Adapter);
    ComparisonCusps() = TComparisonCusps{};
  }
  ~PositionColumnsTest() override
  {
    ComparisonCusps() = TComparisonCusps{};
    SetPlanetColourHook({});
    ColourHoroscope = nullptr;
    SetHoroscopeSettings(nullptr);
    Adapter.reset();
    Settings.reset();
    CParameter::Hooks() = SavedHooks_;
  }

  TDisplayState& Display() { return *DisplayStateOf(*Settings); }

  // A radix at a moment in UT at Berlin, Placidus unless told otherwise.
  std::unique_ptr<THorBasis> Radix(double julianDay, int system = 1)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->GetOrt().SetLongitude(13.4);
    h->GetOrt().SetLatitude(52.52);
    h->GetTime().SetJulianDay(julianDay);
    h->SetHouseSystem(system);
    h->SetStored(1);
    return h;
  }

  TempHome Home;
  TParameterHooks SavedHooks_;
  std::optional<CParameter> Settings;
  std::optional<TParameterHoroscopeSettings> Adapter;
};

// 5 April 2024, 12h UT: Mercury is retrograde.
constexpr double kMercuryRetrograde = 2460406.0;

}  // namespace

TEST(PositionColumnTexts, SpeedKeepsSixCharactersAndEndsOnAWholePart)
{
  struct TCase {
    double Speed;
    std::string Text;
  } cases[] = {
      {0, ""},
      {1 + 1 / 60.0 + 23 / 3600.0, "1" + kDeg + "01'"},
      {-(1 + 1 / 60.0 + 23 / 3600.0), "-1" + kDeg + "01"},
      {13 / 60.0 + 5 / 3600.0, "13'05"},
      {12 + 11 / 60.0 + 46 / 3600.0, "12" + kDeg + "11"},
      {-(59 / 60.0 + 30 / 3600.0), "-59'"},
      {4 / 3600.0, "4\""},
  };
  for (const TCase& c : cases) EXPECT_EQ(SpeedColumnText(c.Speed), c.Text) << c.Speed;
}

TEST(PositionColumnTexts, PercentRoundsToAHundredOnlyFromNinetyNinePointNineFive)
{
  EXPECT_EQ(PercentColumnText(99.95), "100%");
  EXPECT_EQ(PercentColumnText(100), "100%");
  EXPECT_EQ(PercentColumnText(99.94), "99.9%");
  EXPECT_EQ(PercentColumnText(5), " 5.0%");
  EXPECT_EQ(PercentColumnText(0.01), " 0.0%");
}

TEST_F(PositionColumnsTest, NoHoroscopeGivesNoText)
{
  EXPECT_EQ(FormatPositionColumn(nullptr, 1, pcDeclination), "");
  EXPECT_EQ(FormatPositionColumn(nullptr, -1, pcMundane), "");
}

TEST_F(PositionColumnsTest, MundaneCuspRowsNameTheirHouseAndPointsTheirMundaneHouse)
{
  auto h = Radix(kMercuryRetrograde);
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(FormatPositionColumn(h.get(), -n, pcMundane), "00" + kDeg + "00 " + std::to_string(n)) << n;
  // The Sun at noon stands above the horizon, in the mundane houses 7 to 12.
  const std::string sun = FormatPositionColumn(h.get(), 1, pcMundane);
  const int house = std::stoi(sun.substr(sun.rfind(' ') + 1));
  EXPECT_GE(house, 7) << sun;
  EXPECT_LE(house, 12) << sun;
}

TEST_F(PositionColumnsTest, RhythmCountsFromTheCuspTheSettingNames)
{
  auto h = Radix(kMercuryRetrograde);
  h->SetPointSelected(0, true);
  const double cusp5 = h->HouseCusp(5);
  const double cusp6 = h->HouseCusp(6);
  const double width = Norm360(cusp6 - cusp5);
  // The zero point serves as a probe moved onto the cusps: it is computed
  // first, so that its computation (0 Aries) does not overwrite the probe.
  ASSERT_DOUBLE_EQ(h->PlanetLongitude(0), 0.0);
  h->SetPlanetLongitude(0, cusp5);
  ASSERT_DOUBLE_EQ(h->PlanetLongitude(0), cusp5);

  Display().Display.RhythmSign = 1;
  EXPECT_EQ(FormatPositionColumn(h.get(), 0, pcRhythm), "0.00");
  h->SetPlanetLongitude(0, cusp6 - width / 1000);
  EXPECT_EQ(FormatPositionColumn(h.get(), 0, pcRhythm), "6.99");

  Display().Display.RhythmSign = -1;
  EXPECT_EQ(FormatPositionColumn(h.get(), 0, pcRhythm), "0.01");
  h->SetPlanetLongitude(0, cusp5);
  EXPECT_EQ(FormatPositionColumn(h.get(), 0, pcRhythm), "7.00");

  // A cusp row gives its house's width in units of "RhythmusZahl".
  Display().Display.RhythmNumber = 10;
  EXPECT_EQ(FormatPositionColumn(h.get(), -5, pcRhythm), FormatFloatDot(1, 1, width / 10) + kDeg);
}

TEST_F(PositionColumnsTest, PointsSwitchedOffAndCuspsNotComputedAreDimmed)
{
  auto h = Radix(kMercuryRetrograde);
  // The default selection of the first chart horoscope leaves out AC and MC.
  ASSERT_TRUE(h->IsPointSelected(1));
  ASSERT_FALSE(h->IsPointSelected(12));
  const std::string sun = FormatPositionColumn(h.get(), 1, pcMundane);
  EXPECT_NE(sun[0], '\x16') << "the Sun is selected and available";
  const std::string ac = FormatPositionColumn(h.get(), 12, pcMundane);
  h->SetPointSelected(12, true);
  EXPECT_EQ(ac, Tagged('h', FormatPositionColumn(h.get(), 12, pcMundane)));
  // A column that excludes the row still wraps its empty text.
  h->SetPointSelected(12, false);
  EXPECT_EQ(FormatPositionColumn(h.get(), 12, pcDistance), Tagged('h', ""));

  // Axes only: AC and MC rows stand, the other cusps are dimmed.
  auto axes = Radix(kMercuryRetrograde, 16);
  EXPECT_EQ(FormatPositionColumn(axes.get(), -1, pcMundane), "00" + kDeg + "00 1");
  EXPECT_EQ(FormatPositionColumn(axes.get(), -10, pcMundane), "00" + kDeg + "00 10");
  EXPECT_EQ(FormatPositionColumn(axes.get(), -4, pcMundane), Tagged('h', "00" + kDeg + "00 4"));
  // No houses at all: every cusp row is dimmed.
  auto none = Radix(kMercuryRetrograde, 17);
  EXPECT_EQ(FormatPositionColumn(none.get(), -1, pcMundane), Tagged('h', "00" + kDeg + "00 1"));
}

TEST_F(PositionColumnsTest, RetrogradePointsShowTheirMotionAndTheMarkBehindTheirPlace)
{
  auto h = Radix(kMercuryRetrograde);
  CPlanBasis* mercury = h->PlanetObject(3);
  ASSERT_NE(mercury, nullptr);
  ASSERT_TRUE(mercury->IsRetrograde());
  const std::string mark = std::string("\x15L\x17\x01\x15l", 6);
  EXPECT_EQ(FormatPositionColumn(h.get(), 3, pcSecondHoroscope),
            Tagged(3, FormatAngle(1, 0x1445, h->PlanetLongitude(3))) + mark);
  EXPECT_EQ(FormatPositionColumn(h.get(), 2, pcSecondHoroscope),
            Tagged(3, FormatAngle(1, 0x1445, h->PlanetLongitude(2))))
      << "the Moon is never retrograde";
  EXPECT_EQ(FormatPositionColumn(h.get(), 3, pcSpeed), Tagged(5, SpeedColumnText(mercury->GetSpeed())));
  EXPECT_EQ(SpeedColumnText(mercury->GetSpeed()).substr(0, 1), "-");
  // The free point at position 0 has no motion column.
  EXPECT_EQ(FormatPositionColumn(h.get(), 0, pcSpeed), Tagged('h', ""));
}

TEST_F(PositionColumnsTest, DistanceAndSpeedPercentBelongToPlanetsAndTheNode)
{
  auto h = Radix(kMercuryRetrograde);
  for (int row : {1, 2, 3, 10}) {
    EXPECT_EQ(FormatPositionColumn(h.get(), row, pcDistance),
              PercentColumnText(h->PlanetObject(row)->GetDistanceValue()))
        << row;
  }
  h->SetPointSelected(11, true);
  EXPECT_NE(FormatPositionColumn(h.get(), 11, pcSpeedPercent), "");
  EXPECT_EQ(FormatPositionColumn(h.get(), 11, pcDistance), "") << "the node is no planet";
  EXPECT_EQ(FormatPositionColumn(h.get(), -1, pcSpeedPercent), "");
}

TEST_F(PositionColumnsTest, ComparisonCuspsStandInTheCuspRowsOfTheirColumn)
{
  auto h = Radix(kMercuryRetrograde);
  TComparisonCusps& record = ComparisonCusps();
  for (int n = 0; n < 12; ++n) record.Cusps[static_cast<size_t>(n)] = 15.5 + 30 * n;
  record.System = 3;
  record.Column = pcComparisonCusps;
  record.Active = true;
  // Cusp 2 at 45.5 = 15 deg 30' Taurus: degrees, the sign, minutes.
  EXPECT_EQ(FormatPositionColumn(h.get(), -2, pcComparisonCusps), Tagged(3, "15\x18\x02" "30"));
  EXPECT_EQ(FormatPositionColumn(h.get(), 1, pcComparisonCusps), "");

  // Carried by the declination column: cusp rows show the comparison cusps,
  // point rows keep their declination. The Sun on 5 April 2024, 12h UT
  // (low-precision solar theory): apparent longitude 16.193, obliquity
  // 23.438, declination asin(sin eps sin lambda) = +6.369 = 6 deg 22' north.
  record.Column = pcDeclination;
  EXPECT_EQ(FormatPositionColumn(h.get(), -3, pcDeclination), Tagged(3, "15\x18\x03" "30"));
  EXPECT_EQ(FormatPositionColumn(h.get(), 1, pcDeclination), Tagged(3, "6N22"));
  // An inactive record leaves the declination of the cusps. RAMC 27.682
  // (sidereal time 2.3994 h at Greenwich plus 13.4 E); Placidus cusp 3 at
  // 52.52 N lies where RA = RAMC + 180 - NSA / 3 with the nocturnal
  // semi-arc of its own declination: 177.874 = 27 deg 52' Virgo, declination
  // +0.846 = 0 deg 51' north.
  record.Active = false;
  EXPECT_EQ(FormatPositionColumn(h.get(), -3, pcDeclination), Tagged(3, "0N51"));
}

TEST_F(PositionColumnsTest, RulersOfTheAnglesTakeTheAnglesColours)
{
  auto h = Radix(kMercuryRetrograde);
  h->HouseCusp(1);
  // AC in Pisces, IC in Gemini, DC in Virgo, MC in Sagittarius: Mercury
  // rules IC and DC, Jupiter rules MC and AC.
  h->Houses().SetCusp(1, 345);
  h->Houses().SetCusp(4, 75);
  ASSERT_EQ(h->GetHouseRuler(4, 21), 3);
  ASSERT_EQ(h->GetHouseRuler(7, 21), 3);
  ASSERT_EQ(h->GetHouseRuler(10, 21), 6);

  TPlanetColours& colours = Display().Colours;
  for (int p = 0; p < 40; ++p) colours.Points[static_cast<size_t>(p)] = 0x100 + p;
  for (int slot = 48; slot <= 51; ++slot) colours.Slots[static_cast<size_t>(slot)] = 0x4800 + slot;

  colours.RulerColours = false;
  EXPECT_EQ(ComputePlanetColour(3, h.get()), 0x103);

  colours.RulerColours = true;
  EXPECT_EQ(ComputePlanetColour(3, h.get()), 0x4800 + 49) << "IC is tested before DC";
  EXPECT_EQ(ComputePlanetColour(6, h.get()), 0x4800 + 51) << "MC is tested before AC";
  EXPECT_EQ(ComputePlanetColour(2, h.get()), 0x102) << "the Moon rules no angle here";
  EXPECT_EQ(ComputePlanetColour(3, nullptr), 0x103);
  // Positions from Uranus on keep their own colour even as modern rulers.
  h->Houses().SetCusp(1, 315);
  EXPECT_EQ(ComputePlanetColour(7, h.get()), 0x4800 + 48) << "Saturn rules Aquarius";
  EXPECT_EQ(ComputePlanetColour(8, h.get()), 0x108);
  EXPECT_EQ(ComputePlanetColour(-1, h.get()), 0);
  EXPECT_EQ(ComputePlanetColour(40, h.get()), 0);

  // A point symbol drawn by the renderer takes the rule while the
  // ruler-colour horoscope is set, and its own colour afterwards.
  InstallPlanetColours();
  h->Houses().SetCusp(1, 345);
  colours.Slots[49] = 0x0000FF;   // red
  colours.Points[3] = 0x00FF00;   // green
  const auto drawMercury = [&] {
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(image);
    canvas.SetFontHeight(-24);
    MarkupDrawFlags = kDrawPointColours;
    DrawMarkupText(canvas, 4, 4, std::string("\x1A\x03", 2));
    MarkupDrawFlags = 0;
    int red = 0;
    int green = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        red += c == qRgb(255, 0, 0);
        green += c == qRgb(0, 255, 0);
      }
    return std::make_pair(red, green);
  };
  {
    TRulerColourScope scope(h.get());
    const auto [red, green] = drawMercury();
    EXPECT_GT(red, 10);
    EXPECT_EQ(green, 0);
  }
  EXPECT_EQ(ColourHoroscope, nullptr);
  const auto [red, green] = drawMercury();
  EXPECT_EQ(red, 0);
  EXPECT_GT(green, 10);
}
