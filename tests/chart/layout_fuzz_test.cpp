// Layout files as outside input, seeded and bounded: random ".gdf" texts over
// random default strings are read, scaled and queried element by element.
// Nothing fails, the counts match the elements, and a scaled layout fits the
// chart radius. Random layout files are also painted as charts.
#include "chart/chart_layouts.h"
#include "tests/chart/chart_painter_fixture.h"
#include "tests/fuzz_budget.h"

#include "core/layout_cache.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <random>

namespace {

// Builds random layout texts and default strings from one seeded generator, then checks what the
// layout reader and the chart painters make of them. File assembles sections and keys, Value fills
// in the right-hand sides and Number supplies the integers, so one text mixes well-formed lines
// with damaged ones. Every choice advances the same generator, so adding or removing a single draw
// changes all texts after it. The first test checks counts, references, scaling and cloning
// without painting. The painting tests compare no pictures: one installs such texts as charts, the
// other overwrites the fields of a single fixed layout with extreme values.
class LayoutFuzz {
public:
  explicit LayoutFuzz(uint32_t seed) : Random_(seed) {}

  // Gives 0 to n - 1. n must be at least 1, as the distribution needs a lower bound no greater
  // than its upper one. Used as a condition, Pick(n) is false once in n times.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Random_); }

  // Two draws in eight give a plain 0 to 259. The others give a full 32-bit or 16-bit value, one
  // of the 16-bit limits, a negative down to -299 (or "-0"), a letter, nothing at all, or a number
  // too long for 32 bits.
  std::string Number()
  {
    switch (Pick(8)) {
    case 0: return std::to_string(Pick(2) ? static_cast<int32_t>(Random_()) : Pick(65536) - 32768);
    case 5: return std::to_string(Pick(2) ? -32768 : 32767);
    case 1: return "-" + std::to_string(Pick(300));
    case 2: return "x";
    case 3: return "";
    case 4: return "99999999999999";
    default: return std::to_string(Pick(260));
    }
  }

  std::string Value()
  {
    static const char* const kNames[] = {"Klassik", "Horoskop2", "Horoskop3", "Pfeil", "Rhythmus", "Ayanamsa",
                                         "SideWay", "Quadrat", "Oben", "Unbekannt", "", "Egypt", "Indisch1"};
    // Case 0 joins up to four names, leaving out a comma one time in three and the closing bracket
    // one time in five, so names can run together and lists can stay open.
    switch (Pick(6)) {
    case 0: {
      std::string s = "[";
      for (int i = Pick(5); i > 0; --i) s += std::string(kNames[Pick(13)]) + (Pick(3) ? "," : "");
      return s + (Pick(5) ? "]" : "");
    }
    case 1: return Number() + "," + Number();
    case 2: return Number() + "," + Number() + "," + Number();
    case 3: {
      static const char* const kLinks[] = {"PlanetenSaetze", "HaeuserSysteme", "planetensaetze", "Kreise", ""};
      return std::string(kLinks[Pick(5)]) + (Pick(2) ? Number() : "");
    }
    case 4: {
      // Up to 299 bytes from 32 to 231: many lie outside ASCII, but none is a line break, so the
      // value stays on its own line.
      std::string s;
      for (int i = Pick(300); i > 0; --i) s += static_cast<char>(32 + Pick(200));
      return s;
    }
    default: return Number();
    }
  }

  std::string File()
  {
    static const char* const kSections[] = {"Global",       "TierKreise",     "GradKreise",       "PlanetenSaetze",
                                            "FixsternKreise", "HaeuserSysteme", "AchsenSaetze",   "GradStrichKreise",
                                            "Kreise",       "Beschriftung",   "Texte",            "Fremd"};
    static const char* const kKeys[] = {"Anzahl", "Attribute", "Funktionen", "Striche", "Symbol", "FontSizeXY",
                                        "Beschriftung", "AnzMinMax", "Abstand", "Kreis", "Position",
                                        "Orientierung", "Text", "Bezug"};
    // Up to 13 sections of up to 11 keys, both drawn with repetition, so a section or key can
    // occur twice and "Anzahl" need not agree with the numbered keys. Three keys in four get a
    // number from 0 to 5, and about one line in ten ends in "\r\n".
    std::string text;
    for (int s = Pick(14); s > 0; --s) {
      text += std::string("[") + kSections[Pick(12)] + "]\n";
      for (int k = Pick(12); k > 0; --k) {
        std::string key = kKeys[Pick(14)];
        if (Pick(4)) key += std::to_string(Pick(6));
        text += key + "=" + Value() + (Pick(10) ? "\n" : "\r\n");
      }
    }
    return text;
  }

  std::string Defaults()
  {
    // Two times in three these are the bytes of a built-in layout from 1 to 14. Otherwise up to
    // 119 random bytes, three quarters of them from 0 to 7; zero bytes are kept, as std::string
    // carries its own length.
    if (Pick(3)) return DefaultLayoutBytes(1 + Pick(14));
    std::string s;
    for (int i = Pick(120); i > 0; --i) s += static_cast<char>(Pick(4) ? Pick(8) : Pick(256));
    return s;
  }

private:
  std::mt19937 Random_;
};

}  // namespace

TEST(LayoutFuzzTest, RandomLayoutFilesReadScaleAndAnswerEveryQuery)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString() + "/";
  LayoutFuzz fuzz(20240522);
  dalvos_test::TFuzzBudget budget("layout files", 51, 1500, std::chrono::seconds(3));
  int done = 0;
  for (; budget.More(done); ++done) {
    const std::string text = fuzz.File();
    // The trace prints the whole text with a failure. The stream below is a temporary, so the file
    // is flushed and closed before the layout is read.
    SCOPED_TRACE(::testing::Message() << "round " << done << "\n" << text);
    { std::ofstream(folder + "fuzz.gdf", std::ios::binary) << text; }
    CGdfLayout d;
    d.ReadLayoutFile(folder, fuzz.Pick(2) ? "fuzz" : "FUZZ", fuzz.Defaults());

    int total = 0;
    for (int kind = 1; kind <= 11; ++kind) {
      int counted = 0;
      for (const auto& e : d.Elements()) counted += e->Kind == kind;
      ASSERT_EQ(d.Count(kind), counted) << kind;
      total += counted;
    }
    // With each count already matched, an equal total shows that no element has a kind outside 1
    // to 11; such an element would be counted nowhere and leave the total short.
    ASSERT_EQ(static_cast<int>(d.Elements().size()), total);
    for (int kind = 1; kind <= 11; ++kind)
      for (int n = 1; n <= d.Count(kind); ++n) {
        const CBasisDef* e = d.GetElement(kind, n);
        ASSERT_NE(e, nullptr);
        // A ring's label reference is either -1 or a one-based number within the label count; a
        // reference to a missing label would fail here.
        if (kind == lkPlanetRing || kind == lkHouseRing) {
          const int label = d.GetElementValue(kind, n, laLabelRing);
          ASSERT_TRUE(label == -1 || (label >= 1 && label <= d.Count(lkLabels))) << label;
        }
      }

    // Mostly 0 to 599, one time in five up to 99999; zero is a possible size.
    const int size = fuzz.Pick(5) ? fuzz.Pick(600) : fuzz.Pick(100000);
    d.ScaleLayout(2400, size);
    // Starting at 0 lets an empty layout, or one with only negative radii, pass the limit.
    int32_t outer = 0;
    for (const auto& e : d.Elements()) outer = std::max(outer, e->OuterRadius());
    ASSERT_LE(outer, 2400);

    // Cloned after scaling, so the comparison below covers the scaled values.
    std::unique_ptr<CHorDarst> copy = d.Clone();
    // Kinds and numbers run past both ends on purpose. A number outside 1 to Count must answer -1,
    // while a valid element may also answer -1, so the reverse is not checked.
    for (int kind = -1; kind <= 12; ++kind)
      for (int n = -1; n <= d.Count(kind) + 1; ++n) {
        for (int attribute = 0; attribute <= 15; ++attribute) {
          const int32_t v = d.GetElementValue(kind, n, attribute);
          ASSERT_EQ(copy->GetElementValue(kind, n, attribute), v);
          if (n < 1 || n > d.Count(kind)) {
            ASSERT_EQ(v, -1);
          }
        }
        d.HasFlags(kind, n, 1 << fuzz.Pick(17));
        // The results are dropped: these calls only have to return. n follows the count of the
        // current kind, so it can exceed what the queried kind holds.
        for (int a = 0; a <= 5; ++a) {
          d.GetPlanetRingValue(n, a);
          d.GetHouseRingValue(n, a);
          d.GetAxisSetValue(n, a);
          d.GetZodiacValue(n, a);
        }
        d.GetLabelRing(n);
        d.GetCircleRadius(n);
      }
    for (uint16_t mask : {0, 2, 32, 128, 0x28}) d.MakeRhythmDef(mask);
    std::vector<std::string> list;
    int index = -1;
    // Runs in rounds 0, 50, 100 and so on; the 51 rounds demanded below therefore include it at
    // least twice.
    if (done % 50 == 0) ListLayoutFiles(folder, 1 + fuzz.Pick(14), "FUZZ", list, index);
  }
  EXPECT_GT(done, 50);
}

namespace {

// Adds nothing to the fixture, but gives these tests a suite name of their own, since TEST_F names
// the suite after its class.
class LayoutPaintFuzzTest : public ChartPainterTest {};

}  // namespace

// Random layout files painted as charts: installed for a random layout
// number, with a random chart function, harmonic, dial divisor, rhythm and
// opposition display, for one to three horoscopes. Nothing fails or hangs.
TEST_F(LayoutPaintFuzzTest, RandomLayoutsPaint)
{
  LayoutFuzz fuzz(20261215);
  Second_ = MakeRadix(2460000.5, 11.5755, 48.1372);
  auto third = MakeRadix(2452000.5, -74.006, 40.7128);
  WriteChartStars({"Aldebaran", "Regulus", "Spica", "Antares"}, {{"Nah\\ Eins", 100}, {"Nah\\-Zwei", 101}});
  Settings_->Main.Midpoints.AxisOrb = 4;
  Settings_->Main.Midpoints.FormulaValue = 123;
  dalvos_test::TFuzzBudget budget("layouts painted", 30, 400, std::chrono::seconds(3));
  int done = 0;
  for (; budget.More(done); ++done) {
    const std::string text = fuzz.File();
    SCOPED_TRACE(::testing::Message() << "round " << done << "\n" << text);
    const int number = 1 + fuzz.Pick(14);
    // With a new name each round, nothing kept under an earlier file name can stand in for this
    // text. Layout numbers start at 1, the file slots at 0.
    const std::string name = "fz" + std::to_string(done);
    WriteBytes(Settings_->Folders[dfGrafikdefinitionen] + name + ".gdf", text);
    Settings_->Main.Layouts.Files[static_cast<size_t>(number - 1)] = name;
    TDisplaySettings& s = Display().Display;
    s.Function = static_cast<uint8_t>(fuzz.Pick(7));
    // One time in four the divisor is drawn from -1 to 11, so zero and negative values reach the
    // painters too.
    s.HarmonicDivisor = fuzz.Pick(4) ? 1 : fuzz.Pick(13) - 1;
    s.DegreeDivisor = fuzz.Pick(6) - 1;
    s.RhythmDisplay = fuzz.Pick(3);
    s.RhythmNumber = fuzz.Pick(3) ? 7 : fuzz.Pick(40) / 3.0;
    s.OppositionView = static_cast<uint8_t>(fuzz.Pick(4));
    s.StartHouseRotation = static_cast<uint8_t>(fuzz.Pick(14));
    s.DrawAcMc = fuzz.Pick(2);
    s.ShowRetrograde = fuzz.Pick(2);
    s.LayoutW[static_cast<size_t>(GetLayoutSettingsIndex(number))] = fuzz.Pick(3) ? -1 - fuzz.Pick(3) : fuzz.Pick(720) - 360;
    Radix().DivisionalNumber = fuzz.Pick(3) ? 0 : fuzz.Pick(61);
    const int horoscopes = 1 + fuzz.Pick(3);
    Paint(Layout(number), &Radix(), horoscopes >= 2 ? Second_.get() : nullptr, horoscopes >= 3 ? third.get() : nullptr);
  }
  EXPECT_GE(done, 30);
}

// The painters take a layout's radii, positions and symbol sizes as they
// come, whatever a layout holds: each value at the edges of the integers and
// at the farthest a layout file can reach once scaled (-32768 and 32767 of a
// largest radius of 1, times 2400), for every element kind at once, painted
// with each chart function, on a small picture and on a device of the
// chart's own units. Nothing fails.
TEST_F(LayoutPaintFuzzTest, RadiiPositionsAndSizesAtTheEdgesPaint)
{
  const std::string sections =
      "[Global]\nAttribute=[Aspekt]\nFunktionen=93,100\n"
      "[TierKreise]\nAnzahl=2\nStriche1=195,238\nSymbol1=220\nFontSizeXY1=80,80\nAttribute1=[CenterFace]\n"
      "Striche2=20,40\nSymbol2=30\nFontSizeXY2=40,40\nAttribute2=[Indisch1]\n"
      "[GradKreise]\nAnzahl=2\nStriche1=239,200\nBeschriftung1=180\nAnzMinMax1=3,3\n"
      "Striche2=150,160\nAttribute2=[Egypt,Chaldean]\n"
      "[PlanetenSaetze]\nAnzahl=3\nStriche1=186,195\nSymbol1=173\nAttribute1=[SideWay]\n"
      "Striche2=20,40\nSymbol2=5\nAttribute2=[Indisch1]\nStriche3=140,150\nSymbol3=145\nAttribute3=[Horoskop2]\n"
      "[FixsternKreise]\nAnzahl=1\nStriche1=200,239\nBeschriftung1=196,239\n"
      "[HaeuserSysteme]\nAnzahl=2\nStriche1=100,195\nBeschriftung1=113\nAttribute1=[Spitze,AC-MC]\n"
      "Striche2=100,195\nBeschriftung2=120\nAttribute2=[Rhythmus]\n"
      "[AchsenSaetze]\nAnzahl=2\nStriche1=100,195\nAttribute1=[Pfeil]\nStriche2=20,40\nAttribute2=[Indisch1]\n"
      "[GradStrichKreise]\nAnzahl=1\nStriche1=195,200\nAbstand1=5\n"
      "[Kreise]\nAnzahl=3\nKreis1=239,1\nKreis2=90,2\nAttribute2=[Quadrat]\nKreis3=50,1\n"
      "[Beschriftung]\nAnzahl=2\nPosition1=150\nBezug1=PlanetenSaetze1\nPosition2=120\nBezug2=HaeuserSysteme1\n"
      "[Texte]\nAnzahl=2\nPosition1=10,20\nText1=<Name>\nAttribute1=[MitteH,MitteV]\n"
      "Position2=-100,50\nText2=x\x14Ly\nAttribute2=[Rechts,Unten]\n";
  Second_ = MakeRadix(2460000.5, 11.5755, 48.1372);
  WriteChartStars({"Aldebaran", "Regulus", "Spica", "Antares"});
  // The largest radius, 239, scales to 2400, so the circle at 50 becomes 120000 / 239 = 502 in
  // integer division. This confirms that the text was read and scaled before its values are
  // overwritten.
  ASSERT_EQ(AsGdfLayout(FixtureLayout(2, "kanten", sections))->InnerCircleRadius, 50 * 2400 / 239);
  TDisplaySettings& s = Display().Display;
  s.RhythmDisplay = 2;
  // The fields of one letter in every element that has it.
  auto set = [](CGdfLayout& layout, char field, int32_t v) {
    // A cast gives null where an element's class lacks the field, and those elements are left
    // alone. Only A is set without a cast.
    for (const auto& e : layout.Elements()) {
      auto* area = dynamic_cast<CFunktionDef*>(e.get());
      auto* font = dynamic_cast<CFontDef*>(e.get());
      auto* zodiac = dynamic_cast<CTierkreisDef*>(e.get());
      auto* star = dynamic_cast<CFixDef*>(e.get());
      auto* circle = dynamic_cast<CKreisDef*>(e.get());
      auto* ticks = dynamic_cast<CGradStrichDef*>(e.get());
      switch (field) {
      case 'A': e->A = v; break;
      case 'B':
        if (area) area->B = v;
        if (circle) circle->B = v;
        break;
      case 'C':
        if (font) font->C = v;
        if (ticks) ticks->C = v;
        break;
      case 'D':
        if (zodiac) zodiac->D = v;
        if (star) star->D = v;
        break;
      case 'E':
        if (zodiac) zodiac->E = v;
        break;
      // 'I' is no element field: it sets the layout's own radius, repeated with the same value for
      // each element, so the layout must hold at least one.
      default: layout.InnerCircleRadius = v;
      }
    }
  };
  // Six fields, four values and five functions make 120 rounds. The scaled limits, -78643200 and
  // 78640800, still fit in 32 bits.
  for (const char field : {'A', 'B', 'C', 'D', 'E', 'I'})
    for (const int32_t v : {INT32_MIN, INT32_MAX, -32768 * 2400, 32767 * 2400})
      for (int function = 1; function <= 5; ++function) {
        SCOPED_TRACE(::testing::Message() << field << " = " << v << ", function " << function);
        s.Function = static_cast<uint8_t>(function);
        s.OppositionView = static_cast<uint8_t>(function % 3);
        auto* layout = dynamic_cast<CGdfLayout*>(Layout(2));
        ASSERT_NE(layout, nullptr);
        set(*layout, field, v);
        // Every round paints the small picture; the recording runs for function 1 only, in 24 of
        // the 120 rounds.
        PaintSquare(120, layout, &Radix(), Second_.get());
        // One device unit a logical unit, about the metafile's scale.
        if (function == 1) Record(layout, &Radix(), Second_.get());
      }
}
