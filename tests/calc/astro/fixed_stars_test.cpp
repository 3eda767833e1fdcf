/*
 * Checks star records in their byte layout, their precessed positions, the names split for
 * display, the star list with its search, and the validators for edited fields. Test stars start
 * in MakeStar, WriteCatalogue puts them into a temporary directory, and TFixsternListe reads them
 * back by one of two routes. LoadFromPath fills the list for access by index, while SetSearchPath
 * followed by FindInFile looks up one star and makes it the current one. The tests on shipped data
 * need the build to define DALVOS_RESOURCE_DIR as the resource directory.
 */
#include "calc/astro/fixed_stars.h"

#include "core/exceptions.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

std::string ShippedCatalogue() { return std::string(DALVOS_RESOURCE_DIR) + "/fixstars/fixstern.dtx"; }

TFixstern MakeStar(const std::string& name, const std::string& wiss, double ra, double decl, double mag,
                   int16_t equinox)
{
  TFixstern s;
  s.SetName(name);
  s.SetWissName(wiss);
  s.SetRectascension(ra);
  s.SetDeclination(decl);
  s.SetMagnitude(mag);
  s.SetEquinox(equinox);
  return s;
}

// The temporary directory belongs to the caller and must outlive each use of the returned path,
// because QTemporaryDir removes its contents when it is destroyed.
std::string WriteCatalogue(const QTemporaryDir& dir, const std::vector<TFixstern>& stars)
{
  std::string path = dir.filePath("fixstern.dtx").toStdString();
  std::vector<const TFixstern*> list;
  // The list holds pointers into the caller's vector, which stays unchanged until the file is
  // written; taking s by value here would leave them dangling.
  for (const TFixstern& s : stars) list.push_back(&s);
  WriteFixsternFile(path, list);
  return path;
}

}  // namespace

TEST(FixedStars, RecordLayoutMatchesTheCatalogueFormat)
{
  TFixstern s = MakeStar("Regulus\\ Kalb", "alf leo", 152.5, -11.25, 1.5, 1950);
  s.SetZuordnung("Ma/Ju");
  std::ostringstream out;
  s.WriteRecord(out);
  const std::string b = out.str();
  // The size follows from the fields: 1 + 30 bytes of name, 1 + 20 of second name, three 6-byte
  // reals, 2 bytes of equinox and 1 + 15 of assignment make 88. A change to one field length moves
  // the offsets checked below.
  ASSERT_EQ(b.size(), 88u);
  // Each text starts with a length byte, so the name's 13 characters begin at offset 1 and the
  // next text's length byte stands at 31, after the full 30-byte field.
  EXPECT_EQ(b[0], 13);
  EXPECT_EQ(b.substr(1, 13), "Regulus\\ Kalb");
  EXPECT_EQ(b[31], 7);
  EXPECT_EQ(b.substr(32, 7), "alf leo");
  // 1950 = 0x079E, little-endian.
  EXPECT_EQ(static_cast<uint8_t>(b[70]), 0x9E);
  EXPECT_EQ(static_cast<uint8_t>(b[71]), 0x07);
  EXPECT_EQ(b[72], 5);
  EXPECT_EQ(b.substr(73, 5), "Ma/Ju");
  // 1.5 as a 6-byte real: exponent 129, fraction 0.5 -> top fraction bit.
  EXPECT_EQ(static_cast<uint8_t>(b[64]), 129);
  // The sign is the top bit of this same byte, so 0x40 also shows that a positive value leaves it
  // clear; -1.5 would give 0xC0.
  EXPECT_EQ(static_cast<uint8_t>(b[69]), 0x40);

  std::istringstream in(b);
  TFixstern back;
  back.ReadRecord(in);
  EXPECT_EQ(back.GetName(), "Regulus\\ Kalb");
  // Exact comparison works because 152.5 and -11.25 are sums of a few powers of two and survive
  // the shorter 6-byte fraction. A value such as 152.1 would need a tolerance.
  EXPECT_DOUBLE_EQ(back.GetRectascension(), 152.5);
  EXPECT_DOUBLE_EQ(back.GetDeclination(), -11.25);
  EXPECT_EQ(back.GetEquinox(), 1950);
  EXPECT_EQ(back.GetZuordnung(), "Ma/Ju");
}

TEST(FixedStars, TextsAreCutToTheirFieldsAndKeptInOem850)
{
  TFixstern s;
  // Each text is longer than its field (40 for 30, 25 for 20, 20 for 15), so the getters must
  // return the cut text.
  s.SetName(std::string(40, 'x'));
  s.SetWissName(std::string(25, 'y'));
  s.SetZuordnung(std::string(20, 'z'));
  EXPECT_EQ(s.GetName(), std::string(30, 'x'));
  EXPECT_EQ(s.GetWissName(), std::string(20, 'y'));
  EXPECT_EQ(s.GetZuordnung(), std::string(15, 'z'));
  s.SetName("Schwanz des Löwen");
  EXPECT_EQ(s.GetName(), "Schwanz des Löwen");
  // The name has 17 characters but 18 bytes in UTF-8, where the umlaut takes two. The umlaut is
  // the 14th character, hence index 1 + 13 behind the length byte.
  EXPECT_EQ(s.Record[0], 17);  // one byte per character in the file
  EXPECT_EQ(s.Record[1 + 13], 0x94);  // "ö" in OEM 850
}

TEST(FixedStars, ShortRecordRaisesInOutError)
{
  // 50 bytes are fewer than the 88 of a record, so the read runs out of data in the middle.
  std::istringstream in(std::string(50, '\0'));
  TFixstern s;
  EXPECT_THROW(s.ReadRecord(in), EInOutError);
}

// Zero and negative magnitudes give an empty text. The magnitude validator relies on this, since
// it stores -1 for an empty input.
TEST(FixedStars, MagnitudeTextOnlyForPositiveValues)
{
  TFixstern s;
  s.SetMagnitude(1.35);
  EXPECT_EQ(s.GetMagnitudeText(), "1.350");
  s.SetMagnitude(0);
  EXPECT_EQ(s.GetMagnitudeText(), "");
  s.SetMagnitude(-1);
  EXPECT_EQ(s.GetMagnitudeText(), "");
}

// Regulus (ICRS, J2000) turned to the ecliptic with the obliquity of J2000
// by a rotation written out here.
TEST(FixedStars, EclipticPositionAtJ2000AgreesWithIndependentRotation)
{
  // Hours, minutes and seconds become degrees by the factor 15: 10h 8m 22.31099s is 10.13953
  // hours, or 152.09296 degrees.
  const double ra = 15 * (10 + 8 / 60.0 + 22.31099 / 3600);
  const double decl = 11 + 58 / 60.0 + 1.9516 / 3600;
  const double eps = (23 + 26 / 60.0 + 21.406 / 3600) * kDeg;
  const double a = ra * kDeg, d = decl * kDeg;
  // Numerator and denominator are both divided by cos(d), which is positive, so atan2 still finds
  // the right quadrant. Adding 360 before fmod brings a negative angle into 0 to 360.
  const double lon =
      std::fmod(std::atan2(std::sin(a) * std::cos(eps) + std::tan(d) * std::sin(eps), std::cos(a)) / kDeg + 360,
                360);
  const double lat = std::asin(std::sin(d) * std::cos(eps) - std::cos(d) * std::sin(eps) * std::sin(a)) / kDeg;
  // The rotation is first held against known numbers, so that a slip in these formulas is not
  // blamed on TFixstern.
  EXPECT_NEAR(lon, 149.829, 0.001);
  EXPECT_NEAR(lat, 0.465, 0.001);

  TFixstern s = MakeStar("Regulus", "alf leo", ra, decl, 1.4, 2000);
  // The date equals the star's equinox, 2000, so this compares the turn to the ecliptic with
  // practically no precession in it.
  EXPECT_NEAR(s.GetLongitudeAt(2451545.0), lon, 0.0005);
  EXPECT_NEAR(s.GetLatitudeAt(2451545.0), lat, 0.0005);
}

TEST(FixedStars, PrecessionCarriesTheLongitudeAboutFiftySecondsAYear)
{
  TFixstern s = MakeStar("Regulus", "alf leo", 152.0929625, 11.9672088, 1.4, 2000);
  const double j2000 = s.GetLongitudeAt(2451545.0);
  const double j2050 = s.GetLongitudeAt(2451545.0 + 50 * 365.25);
  const double j1900 = s.GetLongitudeAt(2451545.0 - 100 * 365.25);
  // 50 years at 50.29 arc seconds a year are about 0.698 degrees, and the 100 years below about
  // 1.396. Plain differences suffice because the longitude stays near 150, far from the jump at
  // 360.
  EXPECT_NEAR(j2050 - j2000, 50 * 50.29 / 3600, 0.01);
  EXPECT_NEAR(j2000 - j1900, 100 * 50.27 / 3600, 0.02);
  // The latitude barely moves: the ecliptic turns only slowly.
  EXPECT_NEAR(s.GetLatitudeAt(2451545.0 + 50 * 365.25), s.GetLatitudeAt(2451545.0), 0.01);
}

TEST(FixedStars, PrecessModesChooseTheFirstOutput)
{
  TFixstern s = MakeStar("Spica", "alf vir", 201.298, -11.161, 0.97, 2000);
  // PrecessFixstern takes days counted from kFixsternDayZero, not a Julian date.
  const double d = 2451545.5 - kFixsternDayZero;  // about 0.0014 years after the equinox
  double lon, lat, o1, o2;
  // The ecliptic call supplies the latitude that the other modes are compared with. Those modes
  // change what the first output holds, while the second stays the latitude.
  PrecessFixstern(s, lon, lat, kPrecessEcliptic, d);
  PrecessFixstern(s, o1, o2, kPrecessLatitude, d);
  EXPECT_DOUBLE_EQ(o1, lat);
  EXPECT_DOUBLE_EQ(o2, lat);
  PrecessFixstern(s, o1, o2, 10, d);
  EXPECT_DOUBLE_EQ(o1, lat);
  // The day count turns into a calendar year with 1950 as its start; subtracting the star's
  // equinox leaves the years of precession to apply.
  const double years = d / 365.25 + 1950 - 2000;
  EXPECT_NEAR(years, 0.0041, 0.0001);
  PrecessFixstern(s, o1, o2, kPrecessRectascension, d);
  EXPECT_NEAR(o1, 201.298, 0.0001);
  // The expected shift is years * (m + n * sin(RA) * tan(declination)), the usual precession in
  // right ascension in degrees. Here the bracket is about 0.012809 + 0.005566 * 0.0717 = 0.013208,
  // so 0.0041 years give about 0.000054 degrees. The tolerance of 1e-9 is far below that, so a
  // missing correction would show.
  EXPECT_NEAR(o1 - 201.298, years * (0.012801388889 + 7.75e-6 + (0.0055686111111 - 2.3611111111e-6) * std::sin(201.298 * kDeg) *
                                                                    std::tan(-11.161 * kDeg)),
              1e-9);
  PrecessFixstern(s, o1, o2, kPrecessDeclination, d);
  EXPECT_NEAR(o1, -11.161, 0.0001);
  EXPECT_DOUBLE_EQ(o2, lat);
}

// The backslash separates the two names, and the character after it goes to Blank or Dash instead
// of into the second name. The last row shows the main name cut to 20 characters while the second
// name is still found behind the uncut text.
TEST(FixedStars, DisplayEntrySplitsNamesAndMarks)
{
  struct Case {
    const char* Name;
    const char* Main;
    const char* Alt;
    const char* Blank;
    const char* Dash;
  };
  const Case cases[] = {
      {"Regulus\\ Kalb", "Regulus", "Kalb", " ", ""},
      {"Zuben\\-Elgenubi", "Zuben", "Elgenubi", "", "-"},
      {"Spica", "Spica", "", "", ""},
      {"Averyveryverylongstarname\\ x", "Averyveryverylongsta", "x", " ", ""},
  };
  for (const Case& c : cases) {
    t_fix e = MakeDisplayEntry(c.Name);
    EXPECT_EQ(e.Name, c.Main) << c.Name;
    EXPECT_EQ(e.AltName, c.Alt) << c.Name;
    EXPECT_EQ(e.Blank, c.Blank) << c.Name;
    EXPECT_EQ(e.Dash, c.Dash) << c.Name;
  }
}

TEST(FixedStars, ListLoadsSelectsAndBuildsDisplayEntries)
{
  QTemporaryDir dir;
  std::string path = WriteCatalogue(dir, {MakeStar("Aldebaran", "alf tau", 68.98, 16.51, 0.86, 2000),
                                          MakeStar("Regulus\\ Kalb", "alf leo", 152.09, 11.97, 1.4, 2000)});
  TFixsternListe list;
  list.LoadFromPath(path);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Star(1).GetName(), "Regulus\\ Kalb");
  // Indexes run from 0, so with two stars 2 is the first one refused. Refusal comes back as false,
  // and as a null pointer from GetDisplayEntry, not as an exception.
  EXPECT_FALSE(list.SelectStar(2));
  EXPECT_FALSE(list.SelectStar(-1));
  EXPECT_TRUE(list.SelectStar(1));
  EXPECT_EQ(list.Current().GetWissName(), "alf leo");
  EXPECT_EQ(list.GetDisplayEntry(2), nullptr);
  // The assertion ends the test on a null entry, before the next line dereferences it.
  ASSERT_NE(list.GetDisplayEntry(1), nullptr);
  EXPECT_EQ(list.GetDisplayEntry(1)->AltName, "Kalb");
  EXPECT_EQ(list.GetDisplayEntry(0)->Name, "Aldebaran");
}

TEST(FixedStars, MissingOrEmptyCatalogueRaisesInOutError)
{
  QTemporaryDir dir;
  TFixsternListe list;
  EXPECT_THROW(list.LoadFromPath(dir.filePath("none.dtx").toStdString()), EInOutError);
  std::string empty = dir.filePath("empty.dtx").toStdString();
  // Opening the stream creates the file and closing it at once leaves it with no record.
  // LoadFromPath must treat that like a missing file.
  std::ofstream(empty).close();
  EXPECT_THROW(list.LoadFromPath(empty), EInOutError);
}

// The search trims the text, reduces runs of spaces to one and ignores case, on both names of a
// star. The match must cover the whole name, so "Spic" does not find Spica.
TEST(FixedStars, FindInFileMatchesNormalisedNamesOnly)
{
  QTemporaryDir dir;
  std::string path = WriteCatalogue(dir, {MakeStar("Deneb  Algedi", "del cap", 326.76, -16.13, 2.8, 2000),
                                          MakeStar("Spica", "alf vir", 201.3, -11.16, 0.97, 2000)});
  TFixsternListe list;
  list.SetSearchPath(path);
  EXPECT_TRUE(list.FindInFile("  spica "));
  // The current star after a search holds its texts in upper case, unlike stars read by
  // LoadFromPath.
  EXPECT_EQ(list.Current().GetName(), "SPICA");
  EXPECT_TRUE(list.FindInFile("deneb algedi"));
  EXPECT_EQ(list.Current().GetWissName(), "DEL CAP");
  EXPECT_TRUE(list.FindInFile("Alf  Vir"));
  EXPECT_EQ(list.Current().GetName(), "SPICA");
  EXPECT_FALSE(list.FindInFile("Spic"));
  EXPECT_FALSE(list.FindInFile(""));
  list.SetSearchPath(dir.filePath("missing.dtx").toStdString());
  // A missing file makes the search answer false, whereas LoadFromPath throws for it.
  EXPECT_FALSE(list.FindInFile("Spica"));
}

TEST(FixedStars, ShippedCatalogueHoldsTheClassicStars)
{
  TFixsternListe list;
  list.LoadFromPath(ShippedCatalogue());
  EXPECT_GT(list.Count(), 300);
  list.SetSearchPath(ShippedCatalogue());
  ASSERT_TRUE(list.FindInFile("Regulus"));
  // r is read before the loop below searches again, since it may refer to the list's own current
  // star.
  const TFixstern& r = list.Current();
  EXPECT_EQ(r.GetWissName(), "ALF LEO");
  EXPECT_EQ(r.GetZuordnung(), "Ma/Ju");
  EXPECT_EQ(r.GetEquinox(), 2000);
  EXPECT_NEAR(r.GetLongitudeAt(2451545.0), 149.829, 0.001);
  EXPECT_NEAR(r.GetLatitudeAt(2451545.0), 0.465, 0.001);
  for (const char* name : {"Aldebaran", "Antares", "Algol", "Spica", "Sirius", "Fomalhaut"}) {
    ASSERT_TRUE(list.FindInFile(name)) << name;
    EXPECT_FALSE(list.Current().GetZuordnung().empty()) << name;
    EXPECT_GE(list.Current().GetMagnitude(), 0) << name;
  }
}

// The chart's default star list: the first-magnitude stars of the classic
// tradition (the twenty-one brightest stars of the sky less Mimosa, which
// has no place in it), each as its catalogue record, once.
TEST(FixedStars, ShippedChartListHoldsTheFirstMagnitudeStarsAsCatalogueRecords)
{
  TFixsternListe catalogue, chart;
  catalogue.LoadFromPath(ShippedCatalogue());
  chart.LoadFromPath(std::string(DALVOS_RESOURCE_DIR) + "/fixstars/fix_graf.dtx");
  std::set<std::string> names;
  for (int i = 0; i < chart.Count(); ++i) {
    const TFixstern& star = chart.Star(i);
    // The insert reports false for a name already in the set, which exposes a star listed twice.
    EXPECT_TRUE(names.insert(star.GetName()).second) << star.GetName();
    bool found = false;
    // The whole records are compared, so one differing byte in a coordinate or text counts as not
    // found.
    for (int j = 0; j < catalogue.Count() && !found; ++j) found = catalogue.Star(j).Record == star.Record;
    EXPECT_TRUE(found) << star.GetName() << " is a record of the catalogue";
  }
  const std::set<std::string> firstMagnitude = {
      "Sirius",  "Canopus", "Rigil Kentaurus", "Arcturus", "Vega",    "Capella", "Rigel",
      "Procyon", "Betelgeuse", "Achernar",     "Agena",    "Altair",  "Acrux",   "Aldebaran",
      "Antares", "Spica",   "Pollux",          "Fomalhaut", "Deneb",  "Regulus"};
  // Comparing the sets finds missing names as well as extra ones.
  EXPECT_EQ(names, firstMagnitude);
}

TEST(FixedStars, ValidatorsStoreValidInputAndRefuseInvalidNumbers)
{
  struct Case {
    // Calls go through the base class, so one table can drive all four validators.
    const CFixsternField* V;
    const char* Input;
    bool Accepted;
    const char* Shown;
  };
  CFixGroesseField mag;
  CFixEquinoxField eq;
  CFixWissNameField wiss;
  CFixZuordnungField zu;
  const Case cases[] = {
      {&mag, "  ", true, ""},         // empty stores -1, shown empty
      {&mag, "2.5", true, "2.500"},
      {&mag, "11", false, "1.000"},   // out of range keeps the old value
      {&mag, "abc", false, "1.000"},
      {&eq, "1950", true, "1950"},
      {&eq, "2201", false, "2000"},
      {&eq, "x", false, "2000"},
      {&wiss, "alf leo und noch mehr Text", true, "alf leo und noch meh"},
      {&zu, "Ma/Sa/Ju/Ve/Me/Mo", true, "Ma/Sa/Ju/Ve/Me/"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh star, so a refused equinox shows 2000, the default, and a
    // refused magnitude shows the 1 set on the next line.
    TFixstern s;
    s.SetMagnitude(1);
    EXPECT_EQ(c.V->Store(s, c.Input), c.Accepted) << c.Input;
    EXPECT_EQ(c.V->Show(s), c.Shown) << c.Input;
  }
  TFixstern s;
  s.SetMagnitude(2);
  ASSERT_TRUE(mag.Store(s, ""));
  // The text shown for -1 is empty, so the stored number itself is read here.
  EXPECT_EQ(s.GetMagnitude(), -1);
}

TEST(FixedStars, CoordinateValidatorsReadTheirTextsAndKeepOldValuesOnError)
{
  TFixstern s;
  s.SetRectascension(10);
  s.SetDeclination(5);
  CFixRectascionField ra;
  CFixDeclinationField de;
  // Storing the text that Show produced checks that both directions agree; the tolerance allows
  // for the rounding in the text.
  EXPECT_TRUE(ra.Store(s, ra.Show(s)));
  EXPECT_NEAR(s.GetRectascension(), 10, 1e-6);
  // The letter stands between degrees and minutes: 12N30 is 12 + 30/60 = 12.5 degrees north. 100N
  // lies beyond 90 and must leave 12.5 in place.
  EXPECT_TRUE(de.Store(s, "12N30"));
  EXPECT_NEAR(s.GetDeclination(), 12.5, 1e-9);
  EXPECT_FALSE(de.Store(s, "100N"));
  EXPECT_NEAR(s.GetDeclination(), 12.5, 1e-9);
  EXPECT_FALSE(ra.Store(s, "Unsinn"));
  EXPECT_NEAR(s.GetRectascension(), 10, 1e-6);
}
