#include "calc/aspects.h"

#include "core/astro_math.h"
#include "core/data_dirs.h"
#include "core/ini_file.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "../core/temp_home.h"
#include "horoscope_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A chart whose longitudes are set by the test.
class TFixedChart : public THorBasis0 {
public:
  explicit TFixedChart(int kind = 0) { SetKind(kind); }
  std::array<double, 40> Lon{};
  double PlanetLongitude(int p) override { return p >= 0 && p < 40 ? Lon[static_cast<size_t>(p)] : 0; }
  void Select(std::initializer_list<int> positions)
  {
    for (int p : positions) SetPointSelected(p, true);
  }
};

class AspectSetTest : public ::testing::Test {
protected:
  void SetUp() override { Set.FilePattern = Dir.filePath("%s.INI").toStdString(); }
  std::string File(const std::string& name) const { return Dir.filePath(QString::fromStdString(name)).toStdString(); }
  void Write(const std::string& name, const std::string& text)
  {
    std::ofstream(File(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name)
  {
    std::ifstream in(File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  QTemporaryDir Dir;
  CAspekte Set;
};

}  // namespace

TEST_F(AspectSetTest, SetWithoutAspectLinesGetsTheNineteenDefaults)
{
  const char* const cases[] = {
      nullptr,                                       // no file at all
      "[Global]\nTyp=Standard-1\n[Aspekte]\n",        // empty section
  };
  for (const char* text : cases) {
    CAspekte set;
    set.FilePattern = Set.FilePattern;
    if (text) Write("LEER.INI", text);
    ASSERT_TRUE(set.LoadAspektSet("leer", 0));
    ASSERT_EQ(set.Count(), 19) << (text ? text : "missing");
    for (int i = 1; i <= 18; ++i) EXPECT_EQ(set.Aspect(i)->Code, i);
    EXPECT_EQ(set.Aspect(12)->Name, "Septil");
    EXPECT_DOUBLE_EQ(set.Aspect(12)->Angle, 51.4);
    EXPECT_EQ(set.Aspect(19)->Code, acMirror);
    EXPECT_EQ(set.Aspect(19)->Kind, akMirror);
    EXPECT_EQ(set.Aspect(19)->Abbrev, "SPkt");
    EXPECT_EQ(set.CurrentSetName, "LEER");
  }
}

// The free point aspect is stored as a set of one aspect: it must load as
// that aspect with its orb, not as the defaults without orbs.
TEST_F(AspectSetTest, SetOfOneAspectKeepsThatAspectAndItsOrb)
{
  Write("#FREIASP.INI",
        "[Global]\r\nAnwendungsgruppen=[Punkt-Aspekt]\r\nTyp=Standard-1\r\nOrbDatei=P_Aspekt\r\n"
        "[Aspekte]\r\nDummy=Dum,90\r\n[AspektOrben]\r\nDummy=3\r\n");
  ASSERT_TRUE(Set.LoadAspektSet("#FREIASP", 0));
  ASSERT_EQ(Set.Count(), 1);
  EXPECT_EQ(Set.Aspect(1)->Name, "Dummy");
  EXPECT_EQ(Set.Aspect(1)->Abbrev, "Dum");
  EXPECT_DOUBLE_EQ(Set.Aspect(1)->Angle, 90);
  EXPECT_DOUBLE_EQ(Set.Aspect(1)->Orb, 3);
  EXPECT_EQ(Set.Aspect(1)->Code, 2) << "the square's code, from its angle";
  // 2.9 degrees from the exact square is inside the orb, 3.1 outside it.
  EXPECT_EQ(Set.TestAspect(10, 102.9, 1, 1), 2);
  EXPECT_EQ(Set.TestAspect(10, 277.1, 1, 1), 2);
  EXPECT_EQ(Set.TestAspect(10, 103.1, 1, 1), 0);
  EXPECT_EQ(Set.TestAspect(10, 10, 1, 1), 0) << "no conjunction in a set of one square";

  Write("EINS.INI", "[Aspekte]\nKonjunktion=Konj,0\n");
  ASSERT_TRUE(Set.LoadAspektSet("eins", 0));
  ASSERT_EQ(Set.Count(), 1);
  EXPECT_EQ(Set.Aspect(1)->Code, 1);
  EXPECT_DOUBLE_EQ(Set.Aspect(1)->Orb, 0) << "an orb the file does not give is off";
}

TEST_F(AspectSetTest, CodesFollowTheAnglesNotTheOrderOfTheList)
{
  Write("EIGEN.INI",
        "[Aspekte]\nQuadrat=Quad,90\nKonjunktion=Konj,0\nZweitquadrat=Qua2,90\n"
        "Spiegelpunkt=SPkt,-1\nSonder=Sond,-2\nSonder3=Son3,-3\nKrumm=Kru,17\n"
        "[AspektOrben]\nQuadrat=5\nKonjunktion=8\n");
  ASSERT_TRUE(Set.LoadAspektSet("eigen", 0));
  const int32_t expected[] = {2, 1, 3, acMirror, acSpecial2, acSpecial3, 4};
  ASSERT_EQ(Set.Count(), 7);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(Set.Aspect(i)->Code, expected[i - 1]) << i;
  EXPECT_EQ(Set.FindAspectByCode(1), 2);
  EXPECT_EQ(Set.FindAspectByCode(0), 0);
  EXPECT_TRUE(Set.IsAspectNumber(3, 3));
  EXPECT_DOUBLE_EQ(Set.GetAspectOrb(2), 8);
  EXPECT_DOUBLE_EQ(Set.GetAspectOrb(3), 0);
  // Only the two aspects with an orb count for the spacing.
  EXPECT_DOUBLE_EQ(Set.Aspect(1)->Spacing, 90);
  EXPECT_DOUBLE_EQ(Set.Aspect(3)->Spacing, 360);
  EXPECT_DOUBLE_EQ(Set.GetMinAspectSpacing(), 90);
  EXPECT_DOUBLE_EQ(Set.GetAspectOrb(99), 0);
  EXPECT_DOUBLE_EQ(Set.GetAspectAngle(0), 0);
}

// An orb the orb dialog would not take (0 to 30 degrees) is taken at its
// nearest limit, an orb that is no number as none; the free point aspect's
// orb, typed without a limit, reaches half the circle.
TEST_F(AspectSetTest, AnOrbBeyondTheDialogsLimitsIsTakenAtTheNearestLimit)
{
  const std::string aspects =
      "[Aspekte]\nKonjunktion=Konj,0\nOpposition=Opp,180\nQuadrat=Quad,90\nTrigon=Trig,120\nSextil=Sext,60\n"
      "Quintil=Quin,72\n[AspektOrben]\nKonjunktion=1e308\nOpposition=-5\nQuadrat=nan\nTrigon=180\nSextil=30.5\n"
      "Quintil=30\n";
  Write("WEIT.INI", aspects);
  ASSERT_TRUE(Set.LoadAspektSet("weit", 0));
  ASSERT_EQ(Set.Count(), 6);
  // "nan" is no number: the shipped radix set's square orb.
  const double expected[] = {30, 0, 8, 30, 30, 30};
  for (int i = 1; i <= 6; ++i) EXPECT_DOUBLE_EQ(Set.GetSetOrb(i), expected[i - 1]) << i;
  Write("#FREIASP.INI", "[Aspekte]\nDummy=Dum,45\nWeit=Wei,90\n[AspektOrben]\nDummy=45\nWeit=200\n");
  ASSERT_TRUE(Set.LoadAspektSet("#FREIASP", 0));
  EXPECT_DOUBLE_EQ(Set.GetSetOrb(1), 45);
  EXPECT_DOUBLE_EQ(Set.GetSetOrb(2), 180);
}

// Orbs as users write them: with a decimal point or a German decimal comma,
// a sign, an exponent, blanks around. Each spelling is read to the value an
// independent reading of its digits gives (then held to 0..30 as the orb
// dialog holds it); a text that is no number keeps the orb of the shipped
// radix set, never 0, whatever the spelling.
TEST_F(AspectSetTest, OrbsAreReadInEverySpellingOfANumberAndTextKeepsTheShippedOrb)
{
  // The radix set shipped with the program, in the order of the default aspects.
  const double shipped[19] = {10, 8, 10, 8, 6, 2, 3, 2, 2, 1.5, 1.5, 0, 0, 0, 0, 0, 0, 0, 0};
  const char* const names[19] = {"Konjunktion", "Quadrat",    "Opposition", "Trigon",        "Sextil",
                                 "Semisextil",  "Quinkunx",   "Semiquadrat", "Sesquiquadrat", "Quintil",
                                 "Biquintil",   "Septil",     "BiSeptil",   "TriSeptil",     "Nonil",
                                 "BiNonil",     "Decil",      "TriDecil",   "Spiegelpunkt"};
  std::mt19937 random(104);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto digits = [&](int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d += static_cast<char>('0' + pick(10));
    return d;
  };
  struct TSpelling {
    std::string Text;
    bool Number;
    long double Value;
  };
  const auto spell = [&]() -> TSpelling {
    const std::string blanks[] = {"", " ", "\t", "  "};
    const int sign = pick(4) == 0 ? -1 : 1;
    const std::string whole = digits(pick(3) + (pick(5) == 0 ? 0 : 1));
    const std::string fraction = pick(2) ? digits(pick(4) + 1) : "";
    const bool withPoint = !fraction.empty() || (pick(6) == 0 && !whole.empty());
    const int exponent = pick(5) == 0 ? pick(9) - 4 : 0;
    const bool withExponent = exponent != 0 || pick(10) == 0;
    std::string text = blanks[pick(4)] + (sign < 0 ? "-" : pick(8) == 0 ? "+" : "") + whole;
    if (withPoint) text += (pick(2) ? "," : ".") + fraction;
    if (withExponent) text += (pick(2) ? "e" : "E") + std::to_string(exponent);
    text += blanks[pick(4)];
    long double v = 0;
    for (char c : whole) v = v * 10 + (c - '0');
    long double scale = 1;
    for (char c : fraction) v += (c - '0') * (scale /= 10);
    for (int e = 0; e < exponent; ++e) v *= 10;
    for (int e = 0; e > exponent; --e) v /= 10;
    const bool number = !(whole.empty() && fraction.empty());
    TSpelling s{text, number, sign * v};
    // Texts that are no number: a unit, a word, a second separator, a
    // value beyond every double, an exponent without digits.
    switch (number ? pick(3) == 0 ? pick(8) : -1 : -1) {
    case 0: s = {text + "°", false, 0}; break;
    case 1: s = {"zehn", false, 0}; break;
    case 2: s = {whole + ",5,3", false, 0}; break;
    case 3: s = {"1e999", false, 0}; break;
    case 4: s = {pick(2) ? "NaN" : "inf", false, 0}; break;
    case 5: s = {whole + "e", false, 0}; break;
    case 6: s = {"--" + whole, false, 0}; break;
    case 7: s = {"1" + whole + " " + digits(1), false, 0}; break;
    default: break;
    }
    // Blanks alone are no value at all: the key's default, the aspect off.
    if (s.Text.find_first_not_of(" \t") == std::string::npos) s = {s.Text, true, 0};
    return s;
  };
  int numbers = 0, texts = 0;
  for (int file = 0; file < 60; ++file) {
    std::vector<TSpelling> spellings;
    std::string text = "[Global]\nTyp=Standard-1\n[AspektOrben]\n";
    for (const char* name : names) {
      spellings.push_back(spell());
      text += std::string(name) + "=" + spellings.back().Text + "\n";
    }
    Write("SWEEP.INI", text);
    ASSERT_TRUE(Set.LoadAspektSet("sweep", 0));
    ASSERT_EQ(Set.Count(), 19);
    for (int i = 0; i < 19; ++i) {
      const TSpelling& s = spellings[static_cast<size_t>(i)];
      const double expected = s.Number ? std::clamp(static_cast<double>(s.Value), 0.0, 30.0) : shipped[i];
      EXPECT_NEAR(Set.GetSetOrb(i + 1), expected, 1e-12 * std::max(1.0, std::fabs(expected)))
          << names[i] << "=\"" << s.Text << "\"";
      (s.Number ? numbers : texts) += 1;
    }
  }
  EXPECT_GT(numbers, 500);
  EXPECT_GT(texts, 100);
}

// A point weight that is no share keeps the weight the shipped set of the
// name gives (the radix set's for a set not shipped), both weights of a
// two-sided set together; a missing weight is the usual 50 %.
TEST_F(AspectSetTest, AWeightThatIsNoShareKeepsTheShippedWeight)
{
  struct TCase {
    const char* Set;
    const char* Type;
    const char* Line;  // under "Planetengewichtung"
    int Position;
    double First, Second;
  };
  const TCase cases[] = {
      {"KLASSIK", "Standard-1", "Sonne=abc%", 1, 1.0, 1.0},
      {"KLASSIK", "Standard-1", "Merkur=neunzig", 3, 0.9, 0.9},
      {"KLASSIK", "Standard-1", "Jupiter=80 %%", 6, 0.8, 0.8},
      {"KLASSIK", "Standard-1", "Mond=", 2, 0.5, 0.5},
      {"KLASSIK", "Standard-1", "Venus=45%", 4, 0.45, 0.45},
      {"EIGEN", "Standard-1", "Saturn=x%", 7, 0.8, 0.8},
      {"PAAR_ASP", "Standard-2", "Sonne=abc%,50%", 1, 1.0, 1.0},
      {"PAAR_ASP", "Standard-2", "Mars=80%,x", 5, 0.9, 0.9},
      {"PAAR_ASP", "Standard-2", "Uranus=70%", 8, 0.7, 0.7},
      {"PAAR_ASP", "Standard-2", "Neptun=45%,55%", 9, 0.45, 0.55},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Set) + ": " + c.Line);
    Write(std::string(c.Set) + ".INI", std::string("[Global]\nTyp=") + c.Type + "\n[Planetengewichtung]\n" + c.Line + "\n");
    CAspekte set;
    set.FilePattern = Set.FilePattern;
    ASSERT_TRUE(set.LoadAspektSet(c.Set, 0));
    EXPECT_DOUBLE_EQ(set.Weight1[static_cast<size_t>(c.Position)], c.First);
    EXPECT_DOUBLE_EQ(set.Weight2[static_cast<size_t>(c.Position)], c.Second);
  }
}

TEST_F(AspectSetTest, NeighbouringOrbsAreScaledSoThatTheyNeverOverlap)
{
  Write("SEPT.INI",
        "[Aspekte]\nSeptil=Sept,51.4\nSemiquadrat=HQua,45\n"
        "[AspektOrben]\nSeptil=8\nSemiquadrat=6\n");
  ASSERT_TRUE(Set.LoadAspektSet("sept", 0));
  EXPECT_NEAR(Set.Aspect(1)->Spacing, 6.4, 1e-12);
  EXPECT_NEAR(Set.Aspect(2)->Spacing, 6.4, 1e-12);
  Set.SelectGroup(agRadix);
  Set.TestAspect(0, 100, 1, 1);
  EXPECT_NEAR(Set.GetAspectOrb(1), 8 * 6.4 / 14, 1e-9);
  EXPECT_NEAR(Set.GetAspectOrb(1), 3.66, 0.005);
  EXPECT_NEAR(Set.GetAspectOrb(2), 2.74, 0.005);
  // The scaled orbs decide.
  EXPECT_EQ(Set.TestAspect(55, 0, 1, 1), 12);
  EXPECT_EQ(Set.TestAspect(55.2, 0, 1, 1), 0);
  EXPECT_EQ(Set.TestAspect(47.8, 0, 1, 1), 12);
  EXPECT_EQ(Set.TestAspect(47.7, 0, 1, 1), 8);
}

TEST_F(AspectSetTest, OrbFactorDoesNotDependOnTheOrderOfCalls)
{
  Write("K.INI", "[Aspekte]\nKonjunktion=Konj,0\nOpposition=Opp,180\n[AspektOrben]\nKonjunktion=4\nOpposition=4\n");
  struct Case {
    uint8_t Group;
    std::vector<std::array<double, 2>> EarlierWeights;  // tests run before
    double W1, W2, Distance;
    int32_t Expected;
  };
  const Case cases[] = {
      // In group "Spezial" 0.5 and 0.5 give factor 0: no aspect at all, also as
      // the very first test after loading.
      {agSpezial, {}, 0.5, 0.5, 0.5, 0},
      {agSpezial, {{1, 1}}, 0.5, 0.5, 0.5, 0},
      {agSpezial, {{0.5, 0.5}, {1, 1}}, 0.5, 0.5, 0.5, 0},
      // In group 1 they give 0.25: 4 x 0.25 = 1 degree.
      {agRadix, {}, 0.5, 0.5, 0.9, 1},
      {agRadix, {}, 0.5, 0.5, 1.1, 0},
      {agRadix, {{1, 1}}, 0.5, 0.5, 1.1, 0},
      {agSpezial, {}, 1, 1, 3.9, 1},
  };
  for (const Case& c : cases) {
    CAspekte set;
    set.FilePattern = Set.FilePattern;
    ASSERT_TRUE(set.LoadAspektSet("K", 0));
    set.SelectGroup(c.Group);
    for (const auto& w : c.EarlierWeights) set.TestAspect(10, 10, w[0], w[1]);
    EXPECT_EQ(set.TestAspect(10, 10 + c.Distance, c.W1, c.W2), c.Expected)
        << int(c.Group) << " " << c.EarlierWeights.size() << " " << c.Distance;
  }
  // A changed orb resets the cache: the next test scales again.
  CAspekte set;
  set.FilePattern = Set.FilePattern;
  ASSERT_TRUE(set.LoadAspektSet("K", 0));
  set.SelectGroup(agSpezial);
  EXPECT_EQ(set.TestAspect(0, 0.5, 0.5, 0.5), 0);
  set.SetAspectOrb(1, 2);
  EXPECT_DOUBLE_EQ(set.GetAspectOrb(1), 2);
  EXPECT_EQ(set.TestAspect(0, 0.5, 0.5, 0.5), 0);
  EXPECT_EQ(set.TestAspect(0, 0.5, 1, 1), 1);
}

TEST_F(AspectSetTest, MirrorPointAddsToTheNormalAspectWhateverTheListOrder)
{
  const char* const files[] = {
      "[Aspekte]\nKonjunktion=Konj,0\nSpiegelpunkt=SPkt,-1\n[AspektOrben]\nKonjunktion=2\nSpiegelpunkt=2\n",
      "[Aspekte]\nSpiegelpunkt=SPkt,-1\nKonjunktion=Konj,0\n[AspektOrben]\nKonjunktion=2\nSpiegelpunkt=2\n",
  };
  for (const char* text : files) {
    Write("M.INI", text);
    CAspekte set;
    set.FilePattern = Set.FilePattern;
    ASSERT_TRUE(set.LoadAspektSet("M", 0));
    set.SelectGroup(agRadix);
    EXPECT_EQ(set.TestAspect(0.5, 359.5, 1, 1), 4097) << text;
    EXPECT_EQ(set.TestAspect(10, 10.5, 1, 1), 1);
    EXPECT_EQ(set.TestAspect(10, 350.5, 1, 1), acMirror);
    set.MarkExact = 1;
    EXPECT_EQ(set.TestAspect(0.5, 359.5, 1, 1), 1 | acExact | acMirror);
    EXPECT_EQ(set.TestAspect(0, 1.5, 1, 1), 1 | acMirror);
    EXPECT_EQ(set.TestAspect(10, 11, 1, 1), 1 | acExact);
  }
}

TEST_F(AspectSetTest, SavedSetReadsBackWithGroupsTypeAndWeightPairs)
{
  Write("Klassik.INI", "[Global]\nTyp=Standard-2\n");
  ASSERT_TRUE(Set.LoadAspektSet("Klassik", 0));
  Set.SetAspectOrb(1, 7.5);
  Set.SetAspectOrb(19, 1.5);
  Set.Groups = 0x11;  // Radix and Partner
  TFixedChart a, b;
  a.Select({1, 2});
  b.Select({1});
  Set.CalcAspectMatrix(&a, &b, agPartner);
  EXPECT_EQ(Set.Type, 2);
  // A matrix of one horoscope sets the type of the tests, not the set's own.
  Set.CalcAspectMatrix(&a, nullptr, agPartner);
  EXPECT_EQ(Set.Type, 1);
  EXPECT_EQ(Set.SetType(), 2);
  Set.Weight1[2] = 0.8;
  Set.Weight2[2] = 0.3;
  ASSERT_TRUE(Set.SaveSetByName("MeinsetXY"));  // cut to 8 characters
  const std::string text = Read("MeinsetX.INI");
  EXPECT_NE(text.find("Typ=Standard-2"), std::string::npos) << text;
  EXPECT_NE(text.find("Anwendungsgruppen=[Radix,Partner]"), std::string::npos) << text;
  EXPECT_NE(text.find("Spiegelpunkt=SPkt,-1"), std::string::npos) << text;
  EXPECT_NE(text.find("Septil=Sept,51.4"), std::string::npos) << text;

  CAspekte back;
  back.FilePattern = Set.FilePattern;
  ASSERT_TRUE(back.LoadAspektSet("MEINSETX", 0));
  EXPECT_EQ(back.Type, 2);
  EXPECT_EQ(back.Groups, 0x11);
  ASSERT_EQ(back.Count(), 19);
  EXPECT_DOUBLE_EQ(back.Aspect(1)->Orb, 7.5);
  EXPECT_DOUBLE_EQ(back.Aspect(19)->Orb, 1.5);
  EXPECT_DOUBLE_EQ(back.Weight1[2], 0.8);
  EXPECT_DOUBLE_EQ(back.Weight2[2], 0.3);
  EXPECT_DOUBLE_EQ(back.Weight1[3], 0.5);
}

TEST_F(AspectSetTest, NamesThatLeaveTheFolderAreRefused)
{
  for (const char* name : {"", "../x", "a/b", "..\\x"}) {
    EXPECT_FALSE(Set.SaveSetByName(name)) << name;
    EXPECT_FALSE(Set.LoadAspektSet(name, 0)) << name;
  }
  EXPECT_FALSE(QFileInfo::exists(Dir.filePath("../x.INI")));
}

TEST_F(AspectSetTest, GroupLoadsItsSetOnlyWhenTheNameChanges)
{
  Write("A.INI", "[Aspekte]\nKonjunktion=Konj,0\nQuadrat=Quad,90\n[AspektOrben]\nKonjunktion=3\n");
  Write("B.INI", "[Aspekte]\nKonjunktion=Konj,0\nTrigon=Trig,120\n[AspektOrben]\nKonjunktion=9\n");
  Set.GroupSetNames = {"A", "A", "B", "A", "A", "A", "A"};
  Set.SelectGroup(1);
  EXPECT_EQ(Set.CurrentSetName, "A");
  Set.SetAspectOrb(1, 5);  // kept while the same set stays
  Set.SelectGroup(2);
  EXPECT_EQ(Set.CurrentGroup, 2);
  EXPECT_DOUBLE_EQ(Set.GetAspectOrb(1), 5);
  Set.SelectGroup(3);
  EXPECT_EQ(Set.CurrentSetName, "B");
  EXPECT_DOUBLE_EQ(Set.GetAspectOrb(1), 9);
  Set.SelectGroup(agSpezial);
  Set.SelectGroup(1);
  EXPECT_EQ(Set.CurrentSetName, "A");
  Set.Weight1[5] = 0.9;
  Set.SelectGroup(4);
  EXPECT_DOUBLE_EQ(Set.Weight2[5], 0.9);
}

TEST_F(AspectSetTest, MatrixOfOneAndOfTwoCharts)
{
  Write("R.INI", "[Aspekte]\nKonjunktion=Konj,0\nQuadrat=Quad,90\n[AspektOrben]\nKonjunktion=8\nQuadrat=8\n");
  Set.GroupSetNames = {"R", "R", "R", "R", "R", "R", "R"};
  TFixedChart a;
  a.Lon[1] = 10, a.Lon[2] = 101, a.Lon[3] = 14, a.Lon[4] = 190;
  a.Select({1, 2, 3});
  // Weights 0.5 x 0.5: orbs 2 degrees.
  Set.CalcAspectMatrix(&a, nullptr, 0);
  EXPECT_EQ(Set.CurrentGroup, agRadix);
  EXPECT_EQ(Set.Type, 1);
  EXPECT_EQ(Set.GetAspect(1, 2), 2);
  EXPECT_EQ(Set.GetAspect(2, 1), 2);
  EXPECT_EQ(Set.GetAspect(1, 3), 0);
  EXPECT_EQ(Set.GetAspect(1, 4), 0);  // not selected
  TFixedChart transit(hkTransit);
  transit.Lon[1] = 11;
  transit.Select({1});
  Set.CalcAspectMatrix(&a, &transit, 0);
  EXPECT_EQ(Set.CurrentGroup, agEreignis);
  EXPECT_EQ(Set.Type, 2);
  EXPECT_EQ(Set.GetAspect(1, 1), 1);
  EXPECT_EQ(Set.GetAspect(3, 1), 0);
  EXPECT_DOUBLE_EQ(Set.GetAspectDeviation(&a, &transit, 1, 1, 1), 1);
  EXPECT_DOUBLE_EQ(Set.GetAspectDeviation(&a, &a, 2, 2, 1), 1);
  Set.CalcAspectsToLongitude(&a, 0, 280);
  EXPECT_EQ(Set.GetAspect(0, 1), 2);
  EXPECT_EQ(Set.GetAspect(0, 3), 0);
}

TEST(AspectGroups, GroupsNamesAndWords)
{
  EXPECT_EQ(GetApplicationWord(2, 4), "appl.");
  EXPECT_EQ(GetApplicationWord(1, 1), "s");
  EXPECT_EQ(GetApplicationWord(1, 0), "separativ");
  EXPECT_EQ(GetApplicationWord(1, 7), "separa.");
  EXPECT_EQ(GetApplicationWord(2, 9), "applikativ");
  EXPECT_EQ(GetApplicationWord(0, 4), "");
  EXPECT_EQ(GetGroupName(1), "Radix");
  EXPECT_EQ(GetGroupName(4), "Punkt-Aspekt");
  EXPECT_EQ(GetGroupName(7), "Deutung");
  EXPECT_EQ(GetGroupName(255), "Spezial");
  EXPECT_EQ(GetGroupName(8), "");
  EXPECT_TRUE(IsGroupInSet(5, 0x10));
  EXPECT_FALSE(IsGroupInSet(0, 0xFFFF));
  EXPECT_FALSE(IsGroupInSet(17, 0xFFFF));
  EXPECT_EQ(StripAspectFlags(4097), 1);
  EXPECT_EQ(StripAspectFlags(4096), 4096);
  EXPECT_EQ(StripAspectFlags(1024 + 3), 3);

  struct Case {
    int Kind1, Kind2;  // -1: none
    bool Rhythm;
    uint8_t Group;
  };
  const Case cases[] = {
      {0, -1, false, agRadix},   {10, -1, false, agHorary},  {13, -1, true, agHorary},
      {1, -1, true, agRhythmus}, {0, 4, false, agPartner},    {28, 15, false, agPartner},
      {0, 10, false, agEreignis}, {5, 0, false, agEreignis},
  };
  for (const Case& c : cases) {
    TFixedChart a(c.Kind1), b(c.Kind2);
    EXPECT_EQ(AspectGroupFor(&a, c.Kind2 < 0 ? nullptr : &b, c.Rhythm), c.Group) << c.Kind1 << " " << c.Kind2;
  }
}

TEST_F(AspectSetTest, ApplyingAndSeparatingPairs)
{
  ASSERT_TRUE(Set.LoadAspektSet("std", 0));
  struct Case {
    double L1, L2, R1, R2;
    int32_t Code;
    int State;
  };
  const Case cases[] = {
      {10, 12, 1, 0, 1, 2},        // faster point behind: applying conjunction
      {14, 12, 1, 0, 1, 1},        // faster point ahead: separating
      {14, 12, -1, 0, 1, 2},       // retrograde towards the other point
      {359, 1, 1, 0.1, 1, 2},      // across 0 Aries
      {10, 98, 0.5, 0, 2, 1},      // 88 degrees apart and closing: away from the square
      {10, 102, 0.5, 0, 2, 2},     // 92 degrees apart and closing: towards it
      {100, 12, 1, 0, 2, 2},       // 88 degrees apart and opening
      {100, 8, 1, 0, 2, 1},
      {10, 190.5, 0, 1, 3, 1},     // opposition, the second point moves on
      {10, 189.5, 0, 1, 3, 2},
      {0, 0, 0, 0, 1, 0},          // no motion at all
      {10, 11, 1, 0, 1024, 0},     // special kinds have no state
      {10, 11, 1, 0, 0, 0},        // no aspect
      {10, 349, 1, 0, 4096, 2},    // mirror point: the sum 359 rises towards 360
      {10, 349, -1, 0, 4096, 1},
      {10, 351, 1, 0, 4096, 1},
      {10, 350, 1, 0, 4096, 2},    // exactly at the mirror point: the rising sum still applies
      {10, 11, 1, 0, 1 | acExact, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Set.ApplicationStateOf(c.L1, c.L2, c.R1, c.R2, c.Code), c.State)
        << c.L1 << " " << c.L2 << " " << c.R1 << " " << c.R2 << " " << c.Code;
}

class AspectChartTest : public HoroscopeTest {
 protected:
  // Loads `set` from a set file of the given text, written into `dir`.
  static void LoadSetFromText(CAspekte& set, const QTemporaryDir& dir, const std::string& name, const std::string& text)
  {
    set.FilePattern = dir.filePath("%s.INI").toStdString();
    std::ofstream(dir.filePath(QString::fromStdString(name + ".INI")).toStdString()) << text;
    ASSERT_TRUE(set.LoadAspektSet(name, 0));
  }
};

// A real chart: an aspect said to be applying must come closer to exactness
// a little later, a separating one must move away.
TEST_F(AspectChartTest, ApplicationStateAgreesWithTheChartAnHourLater)
{
  QTemporaryDir dir;
  CAspekte set;
  set.FilePattern = dir.filePath("%s.INI").toStdString();
  ASSERT_TRUE(set.LoadAspektSet("std", 0));
  for (int i = 1; i <= set.Count(); ++i) set.SetAspectOrb(i, 10);
  set.Weight1.fill(1);
  set.Weight2.fill(1);
  for (double jd : {2447892.5, 2451545.25, 2460000.8}) {
    auto now = Radix(jd, 13.4, 52.5);
    auto later = Radix(jd + 1.0 / 24, 13.4, 52.5);
    set.CalcAspectMatrix(now.get(), nullptr, agSpezial);
    int checked = 0;
    for (int i = 1; i <= 10; ++i)
      for (int j = 1; j <= 10; ++j) {
        if (i == j) continue;
        const int32_t code = set.GetAspectCode(i, j);
        if (code == 0 || code == acMirror) continue;
        const double d0 = set.GetAspectDeviation(now.get(), now.get(), code, j, i);
        const double d1 = set.GetAspectDeviation(later.get(), later.get(), code, j, i);
        if (d0 < 0.2 || std::fabs(d1 - d0) < 1e-6) continue;
        const int state = set.GetApplicationState(now.get(), now.get(), j, i);
        EXPECT_EQ(state, d1 < d0 ? 2 : 1) << jd << " " << i << " " << j << " code " << code;
        ++checked;
      }
    EXPECT_GT(checked, 4) << jd;
  }
}

TEST_F(AspectChartTest, GridHasOneRowPerPointAndACellPerEarlierPoint)
{
  QTemporaryDir dir;
  CAspekte set;
  LoadSetFromText(set, dir, "G", "[Aspekte]\nKonjunktion=Konj,0\nNichts=Nix,-2\n[AspektOrben]\nKonjunktion=30\n");
  if (HasFatalFailure()) return;
  // Every pair a conjunction.
  set.SetAspectOrb(1, 180);
  set.Weight1.fill(1);
  SetGlobalAspectSet(&set);
  auto h = Radix(2451545.25, 13.4, 52.5);
  std::vector<uint8_t> selection(40, 0);
  selection[1] = selection[2] = selection[3] = 1;
  h->LoadPointSelection(selection);
  std::vector<std::string> lines;
  BuildAspectGridText(h.get(), true, true, false, lines, false);
  SetGlobalAspectSet(nullptr);
  ASSERT_EQ(lines.size(), 3u);
  const std::string glyph{static_cast<char>(25), static_cast<char>(1)};
  for (size_t r = 0; r < 3; ++r) {
    size_t found = 0;
    for (size_t at = lines[r].find(glyph); at != std::string::npos; at = lines[r].find(glyph, at + 1)) ++found;
    EXPECT_EQ(found, r) << r;
    EXPECT_NE(lines[r].find(std::string{static_cast<char>(26), static_cast<char>(r + 1)}), std::string::npos);
  }
  EXPECT_EQ(h->Mundane, 0);
}

// The second end of an axis pair is the point whose partner (the other end
// of its axis, its node or its opposite cusp) stands earlier in the planet
// table; the first end never is.
TEST_F(AspectChartTest, SecondOfAnAxisPairIsThePartnerThatComesLater)
{
  settings_.PointTable[20] = 40;  // DC after the AC
  settings_.PointTable[21] = 65;  // the cusp opposite 59, which stands later
  auto h = Radix(2451545.25, 13.4, 52.5);
  const struct {
    int Position;
    bool Second;
  } cases[] = {
      {1, false},  {11, false}, {12, false}, {13, false}, {14, true},  // Ke after Ra
      {15, false}, {16, true},                                         // KeT after RaT
      {20, true},  {21, false}, {25, true},                            // DC; 65 before 59; the anti-Sun
      {26, true},  {27, false}, {2, false},  {17, false},              // 59 after 65; 60 without 66
  };
  for (const auto& c : cases) EXPECT_EQ(IsSecondOfAxisPair(c.Position, h.get()), c.Second) << c.Position;
  EXPECT_FALSE(IsSecondOfAxisPair(14, nullptr));
}

// Hand formatting of a zodiac position with minutes, the sign as glyph:
// degrees blank-padded to two, minutes zero-padded, seconds of more than 30
// rounding the minute up.
std::string HandZodiacPosition(double longitude)
{
  double x = std::fmod(longitude, 360.0);
  if (x < 0) x += 360;
  int degrees = static_cast<int>(std::floor(x));
  const double minutesExact = (x - degrees) * 60;
  int minutes = static_cast<int>(std::floor(minutesExact));
  const double seconds = std::nearbyint((minutesExact - minutes) * 60);
  if (seconds > 30) ++minutes;
  if (minutes == 60) {
    ++degrees;
    minutes = 0;
  }
  const int sign = (degrees / 30) % 12 + 1;
  degrees %= 30;
  char text[16];
  std::snprintf(text, sizeof text, "%2d\xC2\xB0%02d'", degrees, minutes);
  return std::string(text) + std::string{24, static_cast<char>(sign)};
}

// The grid of many charts, line by line: a row per selected point but the
// second ends of axis pairs, the point's position as a hand formats it, and
// in the cell of each earlier point the glyph of the aspect the two form,
// found by an own scan of their distance.
TEST_F(AspectChartTest, GridRowsShowEachPointsPositionAndTheAspectOfEveryPair)
{
  QTemporaryDir dir;
  CAspekte set;
  LoadSetFromText(set, dir, "KO",
                  "[Aspekte]\nKonjunktion=Konj,0\nOpposition=Opp,180\n[AspektOrben]\nKonjunktion=8\nOpposition=8\n");
  if (HasFatalFailure()) return;
  set.Weight1.fill(1);
  set.Weight2.fill(1);
  SetGlobalAspectSet(&set);
  std::vector<uint8_t> selection(40, 0);
  for (int p = 1; p <= 16; ++p) selection[static_cast<size_t>(p)] = 1;
  selection[25] = 1;  // the anti-Sun, second end of the Sun's axis
  const std::vector<int> rows{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15};
  std::mt19937 random(7611);
  std::uniform_real_distribution<double> day(2415020.5, 2469807.5), east(-180, 180), north(-60, 60);
  int conjunctions = 0, oppositions = 0;
  for (int chart = 0; chart < 60; ++chart) {
    auto h = Radix(day(random), east(random), north(random));
    h->LoadPointSelection(selection);
    std::vector<std::string> lines;
    BuildAspectGridText(h.get(), true, false, false, lines, false);
    ASSERT_EQ(lines.size(), rows.size()) << chart;
    for (size_t r = 0; r < rows.size(); ++r) {
      const int p = rows[r];
      const PointCode code = settings_.PointTable[static_cast<size_t>(p)];
      std::string expected = MakeAlignTag('R', std::string{26, static_cast<char>(code)}) + "\t";
      if (h->PlanetObject(p)->GetSpeed() < 0) expected += std::string{23, 1};
      expected += HandZodiacPosition(h->PlanetLongitude(p)) + "\t";
      for (size_t k = 0; k < r; ++k) {
        const double d = std::fabs(NormRange(h->PlanetLongitude(p) - h->PlanetLongitude(rows[k]), -180, 180));
        std::string cell = " ";
        if (d < 8) {
          cell = std::string{25, 1};
          ++conjunctions;
        } else if (180 - d < 8) {
          cell = std::string{25, 3};
          ++oppositions;
        }
        expected += MakeAlignTag('M', cell) + "\t";
      }
      EXPECT_EQ(lines[r], expected) << "chart " << chart << ", row of position " << p;
    }
  }
  SetGlobalAspectSet(nullptr);
  // The sweep met both aspects often enough to tell their cells apart.
  EXPECT_GT(conjunctions, 60);
  EXPECT_GT(oppositions, 60);
}

// The sets that come with the program: each is offered for its own group,
// reads as the full default list, and has orbs (a set without any finds no
// aspect at all).
TEST(ShippedOrbSets, EachServesItsGroupWithTheDefaultAspectsAndOrbs)
{
  const struct {
    const char* Name;
    int Group;
    uint16_t Type;
  } sets[] = {{"KLASSIK", agRadix, 1},      {"UHR", agHorary, 1},     {"RHYTHMUS", agRhythmus, 1},
              {"P_ASPEKT", agPunktAspekt, 1}, {"PAAR_ASP", agPartner, 2}, {"RAD_ERG", agEreignis, 2},
              {"DEUTUNG", agDeutung, 1}};
  const char* const names[] = {"Konjunktion", "Quadrat",  "Opposition", "Trigon",   "Sextil",
                               "Semisextil",  "Quinkunx", "Semiquadrat", "Sesquiquadrat"};
  for (const auto& c : sets) {
    CAspekte set;
    set.FilePattern = ResourceFolder() + "orbs/%s.INI";
    ASSERT_TRUE(set.LoadAspektSet(c.Name, 0)) << c.Name;
    EXPECT_EQ(set.Groups, 1u << (c.Group - 1)) << c.Name;
    EXPECT_EQ(set.Type, c.Type) << c.Name;
    ASSERT_EQ(set.Count(), 19) << c.Name;
    for (int i = 1; i <= 9; ++i) {
      EXPECT_EQ(set.Aspect(i)->Name, names[i - 1]) << c.Name;
      EXPECT_EQ(set.Aspect(i)->Code, i) << c.Name;
    }
    EXPECT_EQ(set.Aspect(19)->Kind, akMirror) << c.Name;
    for (int i = 1; i <= 5; ++i) EXPECT_GT(set.GetAspectOrb(i), 0.0) << c.Name << " " << i;
    // The lights weigh fully, so the orbs of the set are theirs.
    EXPECT_DOUBLE_EQ(set.Weight1[1], 1.0) << c.Name;
    EXPECT_DOUBLE_EQ(set.Weight2[2], 1.0) << c.Name;
  }
}

TEST(AspectSetHooks, SettingsObjectOwnsTheGlobalSetAndSelectsTheRadixGroup)
{
  TempHome home;
  const TParameterHooks saved = CParameter::Hooks();
  InstallAspectSetHooks();
  {
    CParameter p;
    ASSERT_NE(GlobalAspectSet(), nullptr);
    p.Load();
    EXPECT_EQ(GlobalAspectSet()->CurrentGroup, agRadix);
    EXPECT_EQ(GlobalAspectSet()->CurrentSetName, "KLASSIK");
    EXPECT_EQ(GetAspectCount(), 19);
    EXPECT_EQ(GetAspectName(2), "Quadrat");
    EXPECT_EQ(GetAspectAbbrev(19), "SPkt");
    EXPECT_EQ(GetAspectKind(19), akMirror);
    EXPECT_EQ(GetAspectName(20), "");
  }
  EXPECT_EQ(GlobalAspectSet(), nullptr);
  CParameter::Hooks() = saved;
}

TEST_F(AspectSetTest, HarmonicMidpointHitsTakeTheNearerMidpoint)
{
  struct Case {
    double A, B, N, H, L;
    int16_t Hit;
  };
  const Case cases[] = {
      {10, 50, 1, 1, 30, acHarmonicHit},
      {10, 50, 1, 1, 31.5, 0},
      {10, 250, 1, 1, 310, acHarmonicHit},  // the nearer midpoint, across 0 Aries
      {10, 250, 1, 1, 130, 0},
      {10, 50, 4, 1, 120, acHarmonicHit},   // a quarter of the circle away
      {10, 50, 8, 4, 120, acHarmonicHit},   // n and h reduce to 2 and 1: half the circle
      {10, 50, 8, 4, 80, 0},
      {10, 50, 1, 2, 30, acHarmonicHit},    // in the second harmonic
      {10, 50, 4, 2, 120, acHarmonicHit},   // 4 and 2 reduce to 2 and 1: hits half a circle apart
      {10, 50, 4, 2, 75, 0},                // not a quarter apart
      {0, 181, 1, 1, 270.5, acHarmonicHit},  // the arc from 0 to 181 is 181: the other midpoint
      {0, 181, 1, 1, 90.5, 0},
  };
  for (const Case& c : cases) {
    TFixedChart a;
    a.Lon[1] = c.A, a.Lon[2] = c.B;
    a.Select({1, 2});
    Set.CalcHarmonicMidpointHits(&a, nullptr, 1, c.N, c.H, c.L);
    EXPECT_EQ(Set.GetAspect(1, 2), c.Hit) << c.A << " " << c.B << " " << c.N << " " << c.H << " " << c.L;
    EXPECT_EQ(Set.GetAspect(2, 1), c.Hit);
  }
}

TEST_F(AspectSetTest, GlobalSetAnswersByIndexAndCode)
{
  Write("G.INI", "[Aspekte]\nQuadrat=Quad,90\nKonjunktion=Konj,0\nSpiegelpunkt=SPkt,-1\nAus=Aus,60\n"
                 "[AspektOrben]\nQuadrat=5\nKonjunktion=8\nSpiegelpunkt=1\n");
  ASSERT_TRUE(Set.LoadAspektSet("G", 0));
  SetGlobalAspectSet(&Set);
  EXPECT_DOUBLE_EQ(GetAspectOrbByCode(1), 8);
  EXPECT_DOUBLE_EQ(GetAspectOrbByCode(2), 5);
  EXPECT_DOUBLE_EQ(GetAspectOrbByCode(77), 0);
  EXPECT_DOUBLE_EQ(GetGlobalAspectAngle(1), 90);
  int32_t code = 0;
  EXPECT_TRUE(IsAspectWithinOrb(1, code, 2, 10, 281));
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(IsAspectWithinOrb(1, code, 0.5, 10, 281));
  EXPECT_TRUE(IsAspectWithinOrb(3, code, 2, 10, 349));
  EXPECT_EQ(code, acMirror);
  EXPECT_FALSE(IsAspectWithinOrb(4, code, 2, 10, 70));  // its orb is 0: off
  EXPECT_FALSE(IsAspectWithinOrb(9, code, 2, 10, 10));
  EXPECT_EQ(GetAspectSymbol(2), 2);  // without a symbol-font map the code itself
  SetGlobalAspectSet(nullptr);
  EXPECT_EQ(GetAspectCount(), 0);
  EXPECT_EQ(GetAspectObject(1), nullptr);
}

// The two special kinds are entries of the list that no test ever finds, not
// even at the distance their stored angle of 0 would give; every other kind
// is found within the orb given and not beyond it.
TEST_F(AspectSetTest, WithinOrbFindsNormalAndMirrorAspectsButNeverTheSpecialKinds)
{
  Write("S.INI", "[Aspekte]\nKonjunktion=Konj,0\nQuadrat=Quad,90\nSpiegelpunkt=SPkt,-1\nSonder=Sond,-2\n"
                 "Sonder3=Son3,-3\n[AspektOrben]\nKonjunktion=3\nQuadrat=3\nSpiegelpunkt=3\nSonder=3\nSonder3=3\n");
  ASSERT_TRUE(Set.LoadAspektSet("S", 0));
  SetGlobalAspectSet(&Set);
  struct Case {
    int Index;
    double L1, L2;
    bool Found;
    int32_t Code;
  };
  // The orb given is 2 throughout; the set's own orbs only switch aspects on.
  const Case cases[] = {
      {1, 10, 11.9, true, 1},         {1, 10, 12.1, false, 0},        {1, 10, 8.1, true, 1},
      {2, 10, 101.9, true, 2},        {2, 10, 281.9, true, 2},        {2, 10, 102.1, false, 0},
      {2, 10, 277.9, false, 0},       {3, 10, 348.1, true, acMirror}, {3, 10, 347.9, false, 0},
      {3, 100, 261.9, true, acMirror}, {4, 10, 10, false, 0},         {4, 10, 10.5, false, 0},
      {4, 10, 190, false, 0},         {5, 10, 10, false, 0},          {5, 10, 10.5, false, 0},
  };
  for (const Case& c : cases) {
    int32_t code = -7;
    EXPECT_EQ(IsAspectWithinOrb(c.Index, code, 2, c.L1, c.L2), c.Found) << c.Index << " " << c.L1 << " " << c.L2;
    if (c.Found) {
      EXPECT_EQ(code, c.Code) << c.Index << " " << c.L1 << " " << c.L2;
    }
  }
  SetGlobalAspectSet(nullptr);
}

TEST(AspectGroups, GroupsOneToSixteenAreTheBitsOfTheSet)
{
  struct Case {
    int Group;
    uint16_t Set;
    bool In;
  };
  const Case cases[] = {
      {1, 0x0001, true},  {1, 0xFFFE, false}, {16, 0x8000, true}, {16, 0x7FFF, false},
      {2, 0x0001, false}, {15, 0x4000, true}, {15, 0x8000, false}, {0, 0xFFFF, false},
      {17, 0xFFFF, false}, {-1, 0xFFFF, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsGroupInSet(c.Group, c.Set), c.In) << c.Group << " " << c.Set;
}

// The default list as the table of the old program has it: each aspect,
// alone with an orb of 1, is found within 0.95 degrees of its angle on both
// sides and not 1.05 degrees away.
TEST_F(AspectSetTest, EveryDefaultAspectIsFoundAtItsOwnAngleWithinItsOrb)
{
  const double angles[] = {0, 90, 180, 120, 60, 30, 150, 45, 135, 72, 144, 51.4, 102.9, 154.3, 40, 80, 36, 108};
  for (int i = 1; i <= 18; ++i) {
    const double angle = angles[i - 1];
    CAspekte set;
    set.FilePattern = Set.FilePattern;
    ASSERT_TRUE(set.LoadAspektSet("std", 0));
    set.SelectGroup(agRadix);
    set.SetAspectOrb(i, 1);
    for (const double sign : {1.0, -1.0}) {
      EXPECT_EQ(set.TestAspect(100, 100 + sign * (angle + 0.95), 1, 1), i) << i << " " << sign;
      EXPECT_EQ(set.TestAspect(100, 100 + sign * (angle - 0.95), 1, 1), i) << i << " " << sign;
      EXPECT_EQ(set.TestAspect(100, 100 + sign * (angle + 1.05), 1, 1), 0) << i << " " << sign;
      EXPECT_EQ(set.TestAspect(100, 100 + sign * (angle - 1.05), 1, 1), 0) << i << " " << sign;
    }
  }
}

// A quintile with orb 10 and a square with orb 14 would overlap by 6 degrees
// of the 18 between them: both orbs shrink by 18 / 24 to 7.5 and 10.5, so
// the quintile reaches from 64.5 to 79.5 and the square on from there.
TEST_F(AspectSetTest, GapBetweenOverlappingNeighboursIsSharedInProportionToTheirOrbs)
{
  Write("QQ.INI", "[AspektOrben]\nQuintil=10\nQuadrat=14\n");
  ASSERT_TRUE(Set.LoadAspektSet("QQ", 0));
  ASSERT_EQ(Set.Aspect(10)->Name, "Quintil");
  Set.SelectGroup(agRadix);
  struct Case {
    double Distance;
    int32_t Code;
  };
  const Case cases[] = {{64.4, 0}, {64.6, 10}, {72, 10}, {79.4, 10}, {79.6, 2}, {90, 2}, {100.4, 2}, {100.6, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Set.TestAspect(0, c.Distance, 1, 1), c.Code) << c.Distance;
    EXPECT_EQ(Set.TestAspect(c.Distance, 0, 1, 1), c.Code) << c.Distance;
  }
  EXPECT_NEAR(Set.GetAspectOrb(10), 7.5, 1e-12);
  EXPECT_NEAR(Set.GetAspectOrb(2), 10.5, 1e-12);
}

// A changed orb counts at once and, scaled by the weights, from the next
// test on; the other aspects keep theirs.
TEST_F(AspectSetTest, OrbSetForOneAspectCountsBeforeAndAfterScaling)
{
  Write("K.INI", "[Aspekte]\nKonjunktion=Konj,0\nOpposition=Opp,180\n[AspektOrben]\nKonjunktion=4\nOpposition=4\n");
  struct Probe {
    double Distance;
    int32_t Code;
  };
  struct Case {
    const char* What;
    double EarlierWeight;  // weights of a test run before, 0: none
    int Index;
    double Orb;
    double Weight;  // both weights of the probes
    double WorkingOrbAfter;
    std::vector<Probe> Probes;
  };
  const Case cases[] = {
      {"before any test", 0, 1, 2, 1, 2, {{1.9, 1}, {2.1, 0}, {176.1, 3}, {175.9, 0}}},
      {"after scaling by 0.25", 0.5, 1, 6, 0.5, 1.5, {{1.4, 1}, {1.6, 0}, {179.1, 3}, {178.9, 0}}},
      {"after scaling by 1", 1, 1, 2, 1, 2, {{1.9, 1}, {2.1, 0}}},
      {"the other aspect", 0.5, 2, 8, 0.5, 2, {{0.9, 1}, {1.1, 0}, {178.1, 3}, {177.9, 0}}},
  };
  for (const Case& c : cases) {
    CAspekte set;
    set.FilePattern = Set.FilePattern;
    ASSERT_TRUE(set.LoadAspektSet("K", 0));
    set.SelectGroup(agRadix);
    if (c.EarlierWeight > 0) set.TestAspect(0, 90, c.EarlierWeight, c.EarlierWeight);
    set.SetAspectOrb(c.Index, c.Orb);
    EXPECT_DOUBLE_EQ(set.GetAspectOrb(c.Index), c.Orb) << c.What;
    EXPECT_DOUBLE_EQ(set.Aspect(c.Index)->Orb, c.Orb) << c.What;
    for (const Probe& p : c.Probes)
      EXPECT_EQ(set.TestAspect(10, 10 + p.Distance, c.Weight, c.Weight), p.Code) << c.What << " " << p.Distance;
    EXPECT_DOUBLE_EQ(set.GetAspectOrb(c.Index), c.WorkingOrbAfter) << c.What;
  }
  // Indexes outside the list change nothing.
  CAspekte set;
  set.FilePattern = Set.FilePattern;
  ASSERT_TRUE(set.LoadAspektSet("K", 0));
  set.SetAspectOrb(0, 9);
  set.SetAspectOrb(3, 9);
  EXPECT_DOUBLE_EQ(set.GetAspectOrb(1), 4);
  EXPECT_DOUBLE_EQ(set.GetAspectOrb(2), 4);
  EXPECT_DOUBLE_EQ(set.GetAspectOrb(0), 0);
  EXPECT_DOUBLE_EQ(set.GetAspectOrb(3), 0);
  EXPECT_EQ(set.Aspect(0), nullptr);
}

// Every matrix weighs each pair by the weights of its own two points:
// the first weight of the row's point, the second of the column's, or the
// weights of position 1 where a plain longitude stands in for a point. With
// a conjunction orb of 4 the orb of a pair is 4 x its two weights.
TEST_F(AspectSetTest, EveryMatrixWeighsEachPairByItsOwnPoints)
{
  Write("W.INI", "[AspektOrben]\nKonjunktion=4\n");
  TFixedChart a, b, one;
  a.Lon[1] = 0, a.Lon[2] = 100, a.Lon[3] = 200;
  a.Select({1, 2, 3});
  b.Lon[1] = 200.7, b.Lon[2] = 3, b.Lon[3] = 101.2;
  b.Select({1, 2, 3});
  one.Lon[1] = 0, one.Lon[2] = 1.5, one.Lon[3] = 3.1;
  one.Select({1, 2, 3});
  const double toPoints[] = {99, 201.9, 1.1};
  const double fromPoints[] = {100.6, 200.7, 0.9};
  const double first[] = {10};
  const double second[] = {10.9, 11.1};
  struct Entry {
    int Row, Column;
    int16_t Code;
  };
  struct Case {
    const char* What;
    std::function<void(CAspekte&)> Run;
    std::vector<Entry> Entries;
    uint8_t Group;  // the group after the calculation; the set starts in "Spezial"
  };
  const Case cases[] = {
      // Partner group: the weights of the two charts stay as they are.
      {"two charts", [&](CAspekte& s) { s.CalcAspectMatrix(&a, &b, 0); },
       {{1, 2, 1}, {2, 3, 0}, {3, 1, 1}, {2, 1, 0}, {1, 1, 0}}, agPartner},
      // Radix group: the second weights become the first; 1 x 0.5, 1 x 0.75, 0.5 x 0.75.
      // A point forms no aspect with itself.
      {"one chart", [&](CAspekte& s) { s.CalcAspectMatrix(&one, nullptr, 0); },
       {{1, 2, 1}, {2, 1, 1}, {1, 3, 0}, {2, 3, 0}, {1, 1, 0}, {2, 2, 0}}, agRadix},
      // Without a group given these keep the group, here "Spezial", whose
      // factor is the sum of the two weights less 1.
      {"points to longitudes", [&](CAspekte& s) { s.CalcPointsToLongitudes(&a, fromPoints, 0, 3); },
       {{2, 0, 0}, {3, 1, 0}, {1, 2, 1}}, agSpezial},
      {"longitudes to points", [&](CAspekte& s) { s.CalcLongitudesToPoints(toPoints, 3, 0, &a); },
       {{0, 2, 1}, {1, 3, 1}, {2, 1, 0}}, agSpezial},
      {"points to one longitude", [&](CAspekte& s) { s.CalcAspectsToLongitude(&a, 0, 101.9); }, {{0, 2, 1}},
       agRadix},
      {"points to one longitude, beyond", [&](CAspekte& s) { s.CalcAspectsToLongitude(&a, 0, 102.1); },
       {{0, 2, 0}}, agRadix},
      {"longitudes to longitudes",
       [&](CAspekte& s) { s.CalcLongitudesToLongitudes(first, 1, 0, 2, second); }, {{0, 0, 1}, {0, 1, 0}},
       agSpezial},
  };
  for (const Case& c : cases) {
    CAspekte set;
    set.FilePattern = Set.FilePattern;
    ASSERT_TRUE(set.LoadAspektSet("W", 0));
    set.Weight1[1] = 1, set.Weight1[2] = 0.5, set.Weight1[3] = 0.75;
    set.Weight2[1] = 0.25, set.Weight2[2] = 1, set.Weight2[3] = 0.5;
    set.SelectGroup(agSpezial);
    c.Run(set);
    EXPECT_EQ(set.CurrentGroup, c.Group) << c.What;
    for (const Entry& e : c.Entries)
      EXPECT_EQ(set.GetAspect(e.Row, e.Column), e.Code) << c.What << " [" << e.Row << "][" << e.Column << "]";
  }
}

// The codes of the old sets come from the standard-angle string: an aspect
// keeps the code of its angle wherever it stands in the list, and a line
// without an angle takes the angle of its own place in the string.
TEST_F(AspectSetTest, CodesAndMissingAnglesComeFromTheStandardAngleString)
{
  const int standard[18] = {0, 90, 180, 120, 60, 30, 150, 45, 135, 72, 144, 51, 103, 154, 40, 80, 36, 108};
  std::string reversed = "[Aspekte]\n";
  for (int k = 17; k >= 0; --k)
    reversed += "A" + std::to_string(k + 1) + "=A," + std::to_string(standard[k]) + "\n";
  std::string bare = "[Aspekte]\n";
  for (int k = 0; k < 18; ++k) bare += "B" + std::to_string(k + 1) + "=B\n";
  struct Case {
    const char* What;
    std::string Text;
    bool Reversed;
  };
  const Case cases[] = {{"reversed, with angles", reversed, true}, {"without angles", bare, false}};
  for (const Case& c : cases) {
    Write("C.INI", c.Text);
    CAspekte set;
    set.FilePattern = Set.FilePattern;
    ASSERT_TRUE(set.LoadAspektSet("C", 0));
    ASSERT_EQ(set.Count(), 18) << c.What;
    for (int k = 0; k < 18; ++k) {
      const int index = c.Reversed ? 18 - k : k + 1;
      EXPECT_EQ(set.Aspect(index)->Code, k + 1) << c.What << " " << k;
      EXPECT_DOUBLE_EQ(set.Aspect(index)->Angle, standard[k]) << c.What << " " << k;
    }
  }
}

// A set file without weights gives every point 50% for the first and the
// second chart, whatever the type of the set.
TEST_F(AspectSetTest, MissingWeightsAreHalfForBothCharts)
{
  for (const char* type : {"Standard-1", "Standard-2"}) {
    Write("H.INI", std::string("[Global]\nTyp=") + type + "\n[AspektOrben]\nKonjunktion=4\n");
    CAspekte set;
    set.FilePattern = Set.FilePattern;
    set.Weight1.fill(0.9);
    set.Weight2.fill(0.9);
    ASSERT_TRUE(set.LoadAspektSet("H", 0));
    for (int p = 1; p < CAspekte::kMatrixSize; ++p) {
      EXPECT_DOUBLE_EQ(set.Weight1[static_cast<size_t>(p)], 0.5) << type << " " << p;
      EXPECT_DOUBLE_EQ(set.Weight2[static_cast<size_t>(p)], 0.5) << type << " " << p;
    }
  }
}

// The special kinds have no state, even where the set holds them; a normal
// aspect between the same longitudes has one.
TEST_F(AspectSetTest, SpecialKindsAreNeitherApplyingNorSeparating)
{
  Write("AS.INI", "[Aspekte]\nKonjunktion=Konj,0\nSonder=Sond,-2\nSonder3=Son3,-3\n"
                  "[AspektOrben]\nKonjunktion=3\nSonder=3\nSonder3=3\n");
  ASSERT_TRUE(Set.LoadAspektSet("AS", 0));
  struct Case {
    int32_t Code;
    int State;
  };
  const Case cases[] = {{acSpecial2, 0}, {acSpecial3, 0}, {acSpecial2 | acExact, 0}, {1, 2}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(Set.ApplicationStateOf(10, 12, 1, 0, c.Code), c.State) << c.Code;
}

// A chart whose speeds mean nothing has no applying or separating aspects.
TEST_F(AspectChartTest, WithoutMeaningfulSpeedsNoAspectAppliesOrSeparates)
{
  QTemporaryDir dir;
  CAspekte set;
  set.FilePattern = dir.filePath("%s.INI").toStdString();
  ASSERT_TRUE(set.LoadAspektSet("std", 0));
  auto h = Radix(2451545.25, 13.4, 52.5);
  for (const uint8_t meaningful : {uint8_t{1}, uint8_t{0}}) {
    h->SpeedsMeaningful = meaningful;
    set.SetAspect(1, 2, 1);  // Sun and Moon taken as conjunct
    EXPECT_EQ(set.GetApplicationState(h.get(), h.get(), 2, 1) != 0, meaningful == 1);
  }
}

// A set file keeps one weight for each point of the planet table, from its
// first position (the Sun) to its last, and for no other.
TEST_F(AspectSetTest, WeightsOfEveryPositionOfThePlanetTableAreSavedAndRead)
{
  ASSERT_TRUE(Set.LoadAspektSet("std", 0));
  Set.Weight1[1] = 0.2;
  Set.Weight1[CAspekte::kMatrixSize - 1] = 0.7;
  ASSERT_TRUE(Set.SaveSetByName("GEWICHT"));
  const std::string text = Read("GEWICHT.INI");
  const size_t from = text.find("[Planetengewichtung]");
  ASSERT_NE(from, std::string::npos) << text;
  const std::string section = text.substr(from, text.find('[', from + 1) - from);
  int lines = 0;
  for (size_t at = section.find('\n'); at != std::string::npos && at + 1 < section.size();
       at = section.find('\n', at + 1))
    lines += section[at + 1] != '\r' && section[at + 1] != '\n';
  EXPECT_EQ(lines, CAspekte::kMatrixSize - 1) << section;
  EXPECT_NE(section.find("\nSonne=20%"), std::string::npos) << section;

  CAspekte back;
  back.FilePattern = Set.FilePattern;
  ASSERT_TRUE(back.LoadAspektSet("GEWICHT", 0));
  EXPECT_DOUBLE_EQ(back.Weight1[1], 0.2);
  EXPECT_DOUBLE_EQ(back.Weight1[CAspekte::kMatrixSize - 1], 0.7);
  EXPECT_DOUBLE_EQ(back.Weight1[2], 0.5);
}

// Without a pattern of its own a set lives in the aspect-orb folder of the
// settings, as "<name>.INI".
TEST(AspectSetFiles, WithoutAPatternASetIsSavedAndReadInTheAspectOrbFolder)
{
  TempHome home;
  CParameter params;
  params.Load();
  CAspekte set;
  ASSERT_TRUE(set.LoadAspektSet("KLASSIK", 0));
  EXPECT_EQ(set.Count(), 19);
  set.SetAspectOrb(1, 4.25);
  ASSERT_TRUE(set.SaveSetByName("EIGEN"));
  EXPECT_TRUE(QFileInfo::exists(QDir(QString::fromStdString(params.Folders[dfAspektOrben])).filePath("EIGEN.INI")));
  CAspekte back;
  ASSERT_TRUE(back.LoadAspektSet("EIGEN", 0));
  EXPECT_DOUBLE_EQ(back.GetAspectOrb(1), 4.25);
}

// A cell outside the matrix is never written, and the set stays whole.
TEST_F(AspectSetTest, CellsOutsideTheMatrixAreIgnored)
{
  ASSERT_TRUE(Set.LoadAspektSet("std", 0));
  constexpr int n = CAspekte::kMatrixSize;
  const int cells[][2] = {{-1, 0}, {0, -1}, {n, 0}, {0, n}, {n, n - 1}, {n - 1, n}};
  for (int column = 0; column < n; ++column) Set.SetAspect(n, column, 7);
  for (const auto& cell : cells) Set.SetAspect(cell[0], cell[1], 7);
  for (int row = 0; row < n; ++row)
    for (int column = 0; column < n; ++column) ASSERT_EQ(Set.GetAspect(row, column), 0) << row << " " << column;
  Set.SetAspectOrb(5, 3);
  EXPECT_EQ(Set.TestAspect(10, 72, 1, 1), 5);  // a sextile, still found within its orb
}
