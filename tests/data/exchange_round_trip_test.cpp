// Every kind of horoscope the program stores goes from a data file into an
// exchange file and back into a data file, as "Datei -> Speichern unter"
// does, and draws the chart it drew before: its points, its houses (or
// none), its moment, place, zone and notes. The charts are compared with the
// horoscopes as they were computed before any file held them.
#include "data/file_action_fixture.h"

#include "calc/horoscope_record.h"
#include "calc/kinds/derived.h"
#include "calc/kinds/pairs.h"
#include "calc/kinds/radix.h"
#include "calc/astro/house_systems.h"
#include "calc/geo_points.h"
#include "calc/kinds/kind_factory.h"
#include "core/astro_math.h"
#include "core/julian.h"
#include "data/aaf_file.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <random>

namespace {

// A place of birth with the zone its clocks kept.
struct TBirthPlace {
  const char* Name;
  const char* Country;
  double Longitude;
  double Latitude;
  const char* Zone;
  double Offset;  // hours east of Greenwich
};

const TBirthPlace kPlaces[] = {
    {"Wien", "A", 16.3667, 48.2, "MEZ", 1.0},
    {"Hamburg", "D", 9.9833, 53.55, "MEZ", 1.0},
    {"New York", "USA", -74.0, 40.7167, "EST", -5.0},
    {"Sydney", "AUS", 151.2, -33.8667, "AEST", 10.0},
};
// Beyond the polar circles, where some house systems fail.
const TBirthPlace kPolarPlaces[] = {
    {"Longyearbyen", "N", 15.6333, 78.2167, "MEZ", 1.0},
    {"McMurdo", "ANT", 166.6667, -77.85, "NZST", 12.0},
};

enum TBirthShape { bsKnown, bsUnknownTime, bsJulian, bsPolar, bsBefore1800 };

struct TRoundTripCase {
  const char* Name;
  int Kind;
  TBirthShape Shape;
};

// A second of arc: the exchange file keeps the moment to a second, and the
// axes turn 15 seconds of arc with each second of time. The Multi direction
// moves its points by the years since the birth times their degree within
// the sign: the second of its two moments becomes up to a tenth of a degree
// after sixty years.
double Tolerance(const std::string& name) { return name == "Multi" ? 0.1 : 1.0 / 3600; }

// One case per kind the program stores, and the shapes of birth that the
// formats keep differently.
const TRoundTripCase kCases[] = {
    {"Radix", 0, bsKnown},
    {"RadixOhneZeit", 0, bsUnknownTime},
    {"RadixJulianisch", 0, bsJulian},
    {"RadixPolar", 0, bsPolar},
    {"RadixVor1800", 0, bsBefore1800},
    {"Solar", 1, bsKnown},
    {"Lunar", 2, bsKnown},
    {"Composit", 3, bsKnown},
    {"CompositPolar", 3, bsPolar},
    {"Combin", 4, bsKnown},
    {"Sonnenbogen", 5, bsKnown},
    {"Sekundaer", 6, bsKnown},
    {"PrimaerKuehr", 7, bsKnown},
    {"Tertiaer", 8, bsKnown},
    {"GradDirektion", 9, bsKnown},
    {"Transit", 10, bsKnown},
    {"TransitVor1800", 10, bsBefore1800},
    {"Mondbogen", 11, bsKnown},
    {"Personar", 12, bsKnown},
    {"Praenatal", 13, bsKnown},
    {"Multi", 14, bsKnown},
    {"MehrfachComposit", 15, bsKnown},
    {"MehrfachCombin", 16, bsKnown},
    {"SVH", 17, bsKnown},
    {"Kepler", 21, bsKnown},  // the exchange format has no word for it: the save names it
    {"Heliozentrisch", 27, bsKnown},
    {"Tageshoroskop", 25, bsKnown},
    {"Ortshoroskop", 26, bsKnown},
    {"Lunar28", 28, bsKnown},
    {"TSH", 29, bsKnown},
    {"Kinds32", 32, bsKnown},
    {"Primaer33", 33, bsKnown},
    {"Primaer34", 34, bsKnown},
    {"Primaer35", 35, bsKnown},
    {"Primaer36", 36, bsKnown},
};

// The chart of a horoscope as its window draws it.
struct TChartView {
  std::vector<std::pair<int, double>> Points;  // list position, longitude
  bool Houses = false;
  std::array<double, 13> Cusps{};
  std::string Date;
  int Seconds = 0;  // local clock time
  bool TimeKnown = false;
  std::string Zone;
  double Offset = 0;
  std::string Place;
  double Longitude = 0;
  double Latitude = 0;
  std::string Note;
  std::string Name;
  std::string Title;  // the kind as the chart names it
};

// Positions of the list that every kind draws from its moment and place.
constexpr int kListPositions = 14;

TChartView View(THorBasis& h)
{
  TChartView v;
  // As the chart window shows it: a heliocentric chart heliocentric.
  if (h.HelioDefault) h.SetHeliocentric(true);
  v.Name = h.DisplayName();
  v.Title = h.GetFullKindTitle(0);
  for (int p = 1; p < kListPositions; ++p) {
    CPlanBasis* point = h.PlanetObject(p);
    if (point == nullptr) continue;
    try {
      const double longitude = h.PlanetLongitude(p);
      if (point->IsAvailable()) v.Points.emplace_back(p, longitude);
    } catch (const Exception&) {
    }
  }
  v.Houses = h.GetHouseSystem() != hsOhneHaeuser;
  if (v.Houses) {
    THorBasis::ComputeIfDirty(&h);
    for (int i = 1; i <= 12; ++i) v.Cusps[static_cast<size_t>(i)] = h.Houses().GetCusp(i);
  }
  v.TimeKnown = h.IsTimeKnown() && !h.GetTime().GetTimeUnknown();
  if (h.IsTimeKnown()) {
    v.Date = h.GetTime().GetDateText(4);
    v.Seconds = static_cast<int>(std::lround(h.GetTime().GetLocalHour() * 3600));
    v.Zone = h.GetTime().GetZoneName();
    v.Offset = h.GetTime().GetZoneOffset();
  }
  if (h.IsPlaceKnown()) {
    v.Place = h.GetOrt().GetName();
    v.Longitude = h.GetOrt().GetLongitude();
    v.Latitude = h.GetOrt().GetLatitude();
  }
  v.Note = NoteText(h.LongNote.empty() ? h.GetNotiz() : h.LongNote);
  return v;
}

// What differs between the chart drawn before and after, in words.
std::string Differences(const TChartView& want, const TChartView& got, double kArc = Tolerance({}))
{
  std::ostringstream out;
  const auto off = [](double a, double b) { return std::fabs(NormRange(a - b, -180.0, 180.0)); };
  for (const auto& [p, longitude] : want.Points) {
    auto it = std::find_if(got.Points.begin(), got.Points.end(), [p = p](const auto& x) { return x.first == p; });
    if (it == got.Points.end())
      out << "  point " << p << " missing (was " << longitude << ")\n";
    else if (off(it->second, longitude) > kArc)
      out << "  point " << p << " at " << it->second << " instead of " << longitude << "\n";
  }
  for (const auto& [p, longitude] : got.Points) {
    if (std::none_of(want.Points.begin(), want.Points.end(), [p = p](const auto& x) { return x.first == p; }))
      out << "  point " << p << " appeared at " << longitude << "\n";
  }
  if (want.Houses != got.Houses)
    out << "  houses " << (got.Houses ? "drawn" : "none") << " instead of " << (want.Houses ? "drawn" : "none") << "\n";
  else if (want.Houses)
    for (int i = 1; i <= 12; ++i)
      if (off(want.Cusps[static_cast<size_t>(i)], got.Cusps[static_cast<size_t>(i)]) > kArc)
        out << "  cusp " << i << " at " << got.Cusps[static_cast<size_t>(i)] << " instead of "
            << want.Cusps[static_cast<size_t>(i)] << "\n";
  if (want.TimeKnown != got.TimeKnown) out << "  time " << (got.TimeKnown ? "known" : "unknown") << "\n";
  if (want.Date != got.Date) out << "  date \"" << got.Date << "\" instead of \"" << want.Date << "\"\n";
  if (want.TimeKnown && std::abs(want.Seconds - got.Seconds) > 1)
    out << "  clock time " << got.Seconds << " s instead of " << want.Seconds << " s\n";
  if (want.Zone != got.Zone) out << "  zone \"" << got.Zone << "\" instead of \"" << want.Zone << "\"\n";
  if (std::fabs(want.Offset - got.Offset) > 1.0 / 3600)
    out << "  zone offset " << got.Offset << " instead of " << want.Offset << "\n";
  if (want.Place != got.Place) out << "  place \"" << got.Place << "\" instead of \"" << want.Place << "\"\n";
  if (std::fabs(want.Longitude - got.Longitude) > 1.0 / 3600 || std::fabs(want.Latitude - got.Latitude) > 1.0 / 3600)
    out << "  coordinates " << got.Longitude << "/" << got.Latitude << " instead of " << want.Longitude << "/"
        << want.Latitude << "\n";
  if (want.Note != got.Note) out << "  note \"" << got.Note << "\" instead of \"" << want.Note << "\"\n";
  if (want.Title != got.Title) out << "  kind \"" << got.Title << "\" instead of \"" << want.Title << "\"\n";
  if (want.Name != got.Name) out << "  name \"" << got.Name << "\" instead of \"" << want.Name << "\"\n";
  return out.str();
}

class ExchangeRoundTripTest : public FileActionTest {
protected:
  // A birth drawn from the seed in the shape asked.
  static std::unique_ptr<THorBasis> Birth(std::mt19937& rng, TBirthShape shape, const std::string& surname)
  {
    const auto pick = [&rng](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const TBirthPlace& place = shape == bsPolar ? kPolarPlaces[pick(0, 1)] : kPlaces[pick(0, 3)];
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Vorname", surname);
    h->SetSource("Geburtsurkunde");
    h->SetCode(1, "AB");
    h->GetOrt().SetName(place.Name);
    h->GetOrt().CountryCode = place.Country;
    h->GetOrt().SetLongitude(place.Longitude);
    h->GetOrt().SetLatitude(place.Latitude);
    const int year = shape == bsJulian ? pick(1300, 1500) : shape == bsBefore1800 ? pick(1650, 1790) : pick(1920, 2010);
    CEphTime& t = h->GetTime();
    t.SetDate(pick(1, 28), pick(1, 12), year);
    if (shape == bsUnknownTime) {
      // As the entry stores "*": noon of the place, without houses.
      t.SetZoneName("LMT");
      t.SetLMTLongitude(place.Longitude);
      t.SetLocalHour(12.0);
      t.SetTimeUnknown(true);
      h->SetHouseSystem(hsOhneHaeuser);
    } else {
      t.SetZoneName(shape == bsJulian || shape == bsBefore1800 ? "LMT" : place.Zone);
      if (t.IsLocalMeanTime())
        t.SetLMTLongitude(place.Longitude);
      else
        t.SetZoneOffset(-place.Offset);
      t.SetLocalHour(pick(0, 86399) / 3600.0);
      h->SetHouseSystem(pick(0, 1) == 0 ? 1 : 5);
    }
    h->SetNotiz("Erste Zeile der Notiz");
    h->LongNote = "Erste Zeile der Notiz\r\nzweite Zeile, mit Komma\r\ndritte Zeile";
    h->RecomputePlanets(255);
    return h;
  }

  void ChartsAreTheSame(const TRoundTripCase* cases, const std::vector<TChartView>& want);

  // A horoscope of the kind, its birth and event drawn from the seed.
  static std::unique_ptr<THorBasis> Make(const TRoundTripCase& c, std::mt19937& rng)
  {
    const std::string surname = std::string(c.Name);
    std::unique_ptr<THorBasis> birth = Birth(rng, c.Shape, surname);
    if (c.Kind == 0) return birth;
    std::unique_ptr<THorBasis> h = MakeHoroscope(c.Kind);
    if (!h) return nullptr;
    if (auto* pair = dynamic_cast<THorPaarBasis*>(h.get())) {
      std::vector<std::unique_ptr<THorBasis>> members;
      members.push_back(std::move(birth));
      const int count = c.Kind == 15 || c.Kind == 16 ? 3 : 2;
      while (static_cast<int>(members.size()) < count)
        members.push_back(Birth(rng, c.Shape, surname + std::to_string(members.size())));
      if (count == 2) {
        pair->SetPair(members[0].get(), members[1].get());
      } else {
        for (auto& m : members) pair->AddMember(m.get());
      }
      for (auto& m : members) m->SetStored(1);
      h->RecomputePlanets(255);
      return h;
    }
    h->TakeOverBase(*birth);
    birth->SetStored(1);
    // A heliocentric chart has no place of its own, as its kind makes it.
    if (c.Kind == hkHeliozentrisch) h->SetPlaceKnown(false);
    if (auto* place = dynamic_cast<THorOrt*>(h.get())) {
      // The points of a place horoscope come from its reference file.
      const std::string folder = GeoSourcePath("x").substr(0, GeoSourcePath("x").rfind('/'));
      QDir().mkpath(QString::fromStdString(folder));
      QFile file(QString::fromStdString(GeoSourcePath("runde")));
      if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("SO 0E00 0N00 10WID00 1\nMO 30E00 10N00 25STI00 1\nMC 0E00 0N00 10ZWI00 1\n");
      place->GeoName = "runde";
    }
    if (dynamic_cast<THorErgBasis*>(h.get()) != nullptr) {
      const double age = std::uniform_real_distribution<double>(5.0, 60.0)(rng);
      // As the entry sets it: a return is searched from the moment.
      CTime moment(h->GetTime());
      moment.SetJulianDay(h->GetBirthTime().GetJulianDay() + age * 365.25);
      h->SetTime(moment);
    }
    h->SetNotiz("Erste Zeile der Notiz");
    h->LongNote = "Erste Zeile der Notiz\r\nzweite Zeile, mit Komma\r\ndritte Zeile";
    h->RecomputePlanets(255);
    return h;
  }
};

// The charts of a file against those drawn at first; a horoscope that a
// save left out must have been named by it.
void CompareCharts(CHorDatei& file, const std::vector<TChartView>& want, const std::vector<std::string>& names,
                   const std::string& told, const std::string& stage)
{
  SCOPED_TRACE(stage);
  int n = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(names[i]);
    std::unique_ptr<THorBasis> h;
    if (n <= file.LastPosition()) file.LoadHoroscope(n, h);
    if (!h || h->DisplayName() != want[i].Name) {
      THorBasis0::SetStoredSafe(h.get(), 1);
      EXPECT_NE(told.find(want[i].Name), std::string::npos) << "left out without a word:\n" << told;
      continue;
    }
    std::string memo;
    file.LoadNotes(n, memo);
    ++n;
    h->LongNote = memo;
    const std::string diff = Differences(want[i], View(*h), Tolerance(names[i]));
    EXPECT_TRUE(diff.empty()) << diff;
    h->SetStored(1);
  }
}

// Seeded horoscopes of every kind, stored into a data file, saved as an
// exchange file, opened, saved as a data file and opened again: each
// draws the chart it drew when it was made, or the save said that it
// could not keep it.
TEST_F(ExchangeRoundTripTest, EveryKindComesBackFromTheExchangeFileDrawingTheSameChart)
{
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::string dat = Home.File("runde" + std::to_string(seed) + ".DAT");
    const std::string aaf = Home.File("runde" + std::to_string(seed) + ".AAF");
    const std::string back = Home.File("zurueck" + std::to_string(seed) + ".DAT");
    std::vector<TChartView> want;
    std::vector<std::string> names;
    {
      std::unique_ptr<CHorDatei> f = OpenHorDatei(dat, omCreate);
      ASSERT_NE(f, nullptr);
      for (const TRoundTripCase& c : kCases) {
        std::unique_ptr<THorBasis> h = Make(c, rng);
        if (!h) continue;
        want.push_back(View(*h));
        names.push_back(c.Name);
        ASSERT_TRUE(f->Append(*h)) << c.Name;
        h->SetStored(1);
      }
      ASSERT_EQ(f->QuerySave(true), 1);
    }
    Dialogs->Messages.clear();
    std::unique_ptr<CHorDatei> f = OpenHorDatei(dat, omOpen);
    ASSERT_NE(f, nullptr);
    std::unique_ptr<CHorDatei> exchange;
    const bool whole = f->SaveAsKind(aaf, 2, exchange);
    std::string told;
    for (const TMessageLayout& m : Dialogs->Messages) told += m.Message + "\n";
    Dialogs->Messages.clear();
    ASSERT_NE(exchange, nullptr);
    exchange.reset();
    std::unique_ptr<CHorDatei> reopened = OpenHorDatei(aaf, omOpen);
    ASSERT_NE(reopened, nullptr);
    // The exchange file draws the same charts.
    CompareCharts(*reopened, want, names, told, "im AAF");
    std::unique_ptr<CHorDatei> data;
    const bool wholeBack = reopened->SaveAsKind(back, 1, data);
    for (const TMessageLayout& m : Dialogs->Messages) told += m.Message + "\n";
    Dialogs->Messages.clear();
    data.reset();
    std::unique_ptr<CHorDatei> result = OpenHorDatei(back, omOpen);
    ASSERT_NE(result, nullptr);
    CompareCharts(*result, want, names, told, "in der Datendatei");
    EXPECT_EQ(whole && wholeBack, told.empty()) << told;
  }
}

// F9 on each entry of the file window: the chart window draws the chart.
void ExchangeRoundTripTest::ChartsAreTheSame(const TRoundTripCase* cases, const std::vector<TChartView>& want)
{
  SCOPED_TRACE(Window()->windowTitle().toStdString());
  ASSERT_EQ(Window()->Datei()->Count(), static_cast<int>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    TGrafForm* chart = F9(static_cast<int>(i));
    ASSERT_NE(chart, nullptr);
    THorBasis* shown = chart->GetChartHoroscope(0);
    ASSERT_NE(shown, nullptr);
    // A chart without a moment of its own (a composite) shows no date box:
    // there is no date to show.
    if (!shown->IsTimeKnown()) {
      chart->grab();
      EXPECT_TRUE(chart->TimeBoxes()[0].isNull()) << shown->GetTime().GetDateText(4) << " " << shown->GetTime().GetTimeText(2);
    }
    TChartView got = View(*shown);
    // The notes are the details window's; the chart shows the short note.
    got.Note = want[i].Note;
    const std::string diff = Differences(want[i], got);
    EXPECT_TRUE(diff.empty()) << diff;
  }
}

// The same through the menus, as a user does it: a composite, a birth
// without its time and a Julian birth in KUNDEN.DAT; Datei -> Speichern
// unter KUNDEN.AAF, Datei -> Öffnen of it, Speichern unter KUNDEN2.DAT;
// F9 on each entry shows in the chart window the chart it showed at first.
TEST_F(ExchangeRoundTripTest, ChartsDrawnFromTheFileSavedThroughTheMenusAreTheSame)
{
  const TRoundTripCase cases[] = {
      {"Composit", 3, bsKnown}, {"RadixOhneZeit", 0, bsUnknownTime}, {"RadixJulianisch", 0, bsJulian},
      {"SVH", 17, bsKnown},     {"Transit", 10, bsKnown},               {"Heliozentrisch", 27, bsKnown},
  };
  std::mt19937 rng(7);
  const std::string kunden = Home.File("KUNDEN.DAT");
  std::vector<TChartView> want;
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(kunden, omCreate);
    ASSERT_NE(f, nullptr);
    for (const TRoundTripCase& c : cases) {
      std::unique_ptr<THorBasis> h = Make(c, rng);
      ASSERT_NE(h, nullptr) << c.Name;
      want.push_back(View(*h));
      ASSERT_TRUE(f->Append(*h)) << c.Name;
      h->SetStored(1);
    }
    ASSERT_EQ(f->QuerySave(true), 1);
  }
  OpenName = kunden;
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);
  SaveAsName = Home.File("KUNDEN.AAF");
  Activate(Window());
  Main->Action("menSpeichernunter")->trigger();
  QApplication::processEvents();
  // A data file keeps the partners of a pair by their moments only: their
  // stand-ins in the exchange file name no town.
  {
    const std::string text = ReadBytes(Home.File("KUNDEN.AAF"));
    for (size_t at = text.find("#SUB1_PA:"); at != std::string::npos; at = text.find("#SUB1_PA:", at + 1)) {
      const std::string line = text.substr(at, text.find("\r\n", at) - at);
      EXPECT_EQ(line.substr(line.size() - 4), ",*,*") << line;
    }
  }
  OpenName = Home.File("KUNDEN.AAF");
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(Window()->windowTitle().toStdString(), "Datei : KUNDEN.AAF[*]");
  ChartsAreTheSame(cases, want);
  SaveAsName = Home.File("KUNDEN2.DAT");
  Activate(Window());
  Main->Action("menSpeichernunter")->trigger();
  QApplication::processEvents();
  OpenName = Home.File("KUNDEN2.DAT");
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(Window()->windowTitle().toStdString(), "Datei : KUNDEN2.DAT[*]");
  std::vector<std::string> told;
  for (const TMessageLayout& m : Dialogs->Messages) told.push_back(m.Message);
  EXPECT_TRUE(told.empty()) << told.front();
  ChartsAreTheSame(cases, want);

  // A birth without its time written by hand, with a house line of another
  // program's kind: its chart has no houses either.
  WriteBytes(Home.File("hand.AAF"), "#A93:Meier,Anna,*,1.2.1960,*,Berlin,D\r\n#B93:*,52N31,13E24,-1:00,*\r\n"
                                    "#HPOS:PL,01Ar00,02Ta00,03Ge00,04Cp00,05Aq00,06Pi00\r\n\r\n");
  OpenName = Home.File("hand.AAF");
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  TGrafForm* chart = F9(0);
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(chart->GetChartHoroscope(0), nullptr);
  const TChartView hand = View(*chart->GetChartHoroscope(0));
  EXPECT_FALSE(hand.Houses);
  EXPECT_FALSE(hand.TimeKnown);
  for (const auto& [p, longitude] : hand.Points) EXPECT_LT(p, 12) << "an angle at " << longitude;
}

// Charts of an exchange file stored back over their records through the
// menus (F9, Horoskop -> Radix... with another time, Speichern, the record
// offered in "Horoskop sichern"), and the file saved: a record keeps every
// comment line and every line of another program; the chart of a record
// that could not be read does not go over it, but becomes a record of its
// own, and the user is told.
TEST_F(ExchangeRoundTripTest, ChartsStoredBackKeepWhatTheirRecordsSaid)
{
  const std::string fremd =
      "#A93:Meier,Anna,*,1.2.1960,12:30,Berlin,D\r\n#B93:2436965.97917,52N31,13E24,-1:00,*\r\n#ZNAM:MEZ\r\n"
      "#COM:erste Notiz\r\n#ENID:4711\r\n#COM:zweite Notiz\r\nmit Fortsetzung\r\n#RODDEN:AA\r\n"
      "#XYZ_SONST:a,b,c\r\n\r\n";
  const std::string faulty = "#A93:Hub\x01er,Sepp,*,3.4.1950,6:00,Graz,A\r\n#B93:2433374.70833,47N04,15E26,-1:00,*\r\n\r\n";
  const std::string path = Home.File("fremd.AAF");
  WriteBytes(path, fremd + faulty);
  OpenName = path;
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(Window()->Datei()->Count(), 2);

  const auto storeOver = [this](int row, int minutes) {
    TGrafForm* chart = F9(row);
    ASSERT_NE(chart, nullptr);
    Activate(chart);
    RadixSpeichern(minutes, [](TdlgHoroskopSpeichern* d) {
      QApplication::processEvents();
      QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
    });
  };
  storeOver(0, 13 * 60 + 45);
  storeOver(1, 7 * 60);
  std::vector<std::string> told;
  for (const TMessageLayout& m : Dialogs->Messages) told.push_back(m.Message);
  EXPECT_EQ(told, std::vector<std::string>{"Der Datensatz 2 ist fehlerhaft und bleibt, wie er in der Datei steht. "
                                           "Das Horoskop wird als neuer Datensatz gespeichert."});
  Activate(Window());
  Main->Action("menSpeichern")->trigger();
  QApplication::processEvents();

  const std::string written = ReadBytes(path);
  const size_t second = written.find("#A93:", 1);
  const std::string first = written.substr(0, second);
  EXPECT_NE(first.find(", 1. 2.1960,13:45:00,"), std::string::npos) << "the time typed is stored:\n" << first;
  for (const char* line : {"\r\n#COM:erste Notiz\r\n#COM:zweite Notiz\r\nmit Fortsetzung\r\n", "\r\n#ENID:4711\r\n",
                           "\r\n#RODDEN:AA\r\n", "\r\n#XYZ_SONST:a,b,c\r\n"})
    EXPECT_NE(first.find(line), std::string::npos) << line << " lost:\n" << first;
  // The record that could not be read stands as it stood, the chart behind it.
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(written.substr(second, faulty.size()), faulty);
  std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omReadOnly);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Count(), 3);
  EXPECT_TRUE(f->TestState(1, hsFaulty) || (f->GetFullName(1), f->TestState(1, hsFaulty)));
  std::unique_ptr<THorBasis> stored = f->GetHoroscope(2);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetTime().GetLocalHour(), 7.0);
  stored->SetStored(1);
  f.reset();

  // Saved as a data file, the record cannot keep the other programs' lines:
  // the save says so, and the comment lines are its notes.
  Dialogs->Messages.clear();
  SaveAsName = Home.File("fremd.DAT");
  Activate(Window());
  Main->Action("menSpeichernunter")->trigger();
  QApplication::processEvents();
  told.clear();
  for (const TMessageLayout& m : Dialogs->Messages) told.push_back(m.Message);
  EXPECT_EQ(told, std::vector<std::string>{"Diese Horoskope enthalten Zeilen anderer Programme, die fremd.DAT nicht "
                                           "aufnehmen kann; sie stehen weiter nur in fremd.AAF:\nAnna Meier"});
  std::unique_ptr<CHorDatei> data = OpenHorDatei(Home.File("fremd.DAT"), omReadOnly);
  ASSERT_NE(data, nullptr);
  std::string memo;
  data->LoadNotes(0, memo);
  EXPECT_EQ(NoteText(memo), "erste Notiz\r\nzweite Notiz\r\nmit Fortsetzung");
}

// Equal houses from a set degree stored in a data file: the chart opened
// from it (F9) starts its houses at that degree, and keeps starting them
// there when its moment moves, as when the user steps its time: the record
// gives the degree, not the default start.
TEST_F(ExchangeRoundTripTest, EqualHousesFromASetDegreeKeepTheirStartThroughADataFile)
{
  std::mt19937 rng(11);
  std::unique_ptr<THorBasis> h = Birth(rng, bsKnown, "Gleich");
  h->SetHouseSystem(hsEqualdef);
  auto* equal = dynamic_cast<CHausEqual*>(&h->Houses());
  ASSERT_NE(equal, nullptr);
  equal->SetFormulaText("123.4567");
  h->RecomputePlanets(255);
  THorBasis::ComputeIfDirty(h.get());
  ASSERT_NEAR(h->Houses().GetCusp(1), 123.4567, 1e-9);
  const std::string path = Home.File("GLEICH.DAT");
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omCreate);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Append(*h));
    h->SetStored(1);
    ASSERT_EQ(f->QuerySave(true), 1);
  }
  // The horoscope as the file reads it (for the lists and the search) and
  // the chart of it (F9).
  std::unique_ptr<CHorDatei> file = OpenHorDatei(path, omReadOnly);
  ASSERT_NE(file, nullptr);
  std::unique_ptr<THorBasis> read = file->GetHoroscope(0);
  ASSERT_NE(read, nullptr);
  OpenName = path;
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);
  TGrafForm* chart = F9(0);
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(chart->GetChartHoroscope(0), nullptr);
  for (THorBasis* shown : {read.get(), chart->GetChartHoroscope(0)})
  for (const double hour : {-1.0, 0.0, 5.5}) {
    SCOPED_TRACE(hour);
    ASSERT_EQ(shown->GetHouseSystem(), hsEqualdef);
    if (hour != 0.0) {
      shown->GetTime().SetLocalHour(std::fmod(shown->GetTime().GetLocalHour() + hour + 24.0, 24.0));
      shown->RecomputePlanets(255);
      shown->SetHousesDirty(true);
    }
    THorBasis::ComputeIfDirty(shown);
    for (int i = 1; i <= 12; ++i)
      EXPECT_NEAR(NormRange(shown->Houses().GetCusp(i) - (123.4567 + 30.0 * (i - 1)), -180.0, 180.0), 0.0, 1e-6) << i;
  }
  read->SetStored(1);
}

// A composite whose partner could not be read back from its sub-record (a
// birth past the year 3200, which no date field takes) is not stored into an
// exchange file: the record would open as a faulty one. The user is told,
// the file stays as it was.
TEST_F(ExchangeRoundTripTest, ACompositeWhosePartnerWouldNotReadBackIsNotStored)
{
  const std::string path = Home.File("paar.AAF");
  const std::string text = "#A93:Meier,Anna,*,1.2.1960,12:30,Berlin,D\r\n#B93:2436965.97917,52N31,13E24,-1:00,*\r\n\r\n";
  WriteBytes(path, text);
  std::mt19937 rng(5);
  std::unique_ptr<THorBasis> a = Birth(rng, bsKnown, "Heute");
  std::unique_ptr<THorBasis> b = Birth(rng, bsKnown, "Zukunft");
  b->GetTime().SetDate(14, 7, 3250);
  std::unique_ptr<THorBasis> pair = MakeHoroscope(3);
  ASSERT_NE(pair, nullptr);
  dynamic_cast<THorPaarBasis&>(*pair).SetPair(a.get(), b.get());
  a->SetStored(1);
  b->SetStored(1);
  Dialogs->Messages.clear();
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omOpen);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->Append(*pair));
    EXPECT_EQ(f->Count(), 1);
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    EXPECT_NE(Dialogs->Messages[0].Message.find("Der AAF-Datensatz wäre nicht lesbar (Datum, Uhrzeit oder Zone)."),
              std::string::npos)
        << Dialogs->Messages[0].Message;
    pair->SetStored(1);
    f->QuerySave(true);
  }
  EXPECT_EQ(ReadBytes(path), text);
}

// "Speichern unter" of an exchange file under another exchange file's name
// (the menus, as a user does it) copies the file as it stands: records never
// looked at byte for byte, other programs' lines and comments with them, and
// says nothing.
TEST_F(ExchangeRoundTripTest, AnExchangeFileSavedAsAnotherExchangeFileIsCopiedAsItStands)
{
  const std::string text =
      "#A93:Meier,Anna,*,1.2.1960,12:30,Berlin,D\r\n#B93:2436965.97917,52N31,13E24,-1:00,*\r\n#ZNAM:MEZ\r\n"
      "#COM:erste Notiz\r\nzweite Zeile\r\n#ENID:4711\r\n#XYZ_SONST:a,b,c\r\n\r\n"
      "#A93:Huber,Sepp,*,3.4.1950,6:00,Graz,A\r\n#B93:2433374.70833,47N04,15E26,-1:00,*\r\n#RODDEN:AA\r\n\r\n";
  WriteBytes(Home.File("quelle.AAF"), text);
  OpenName = Home.File("quelle.AAF");
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(Window()->Datei()->Count(), 2);
  Dialogs->Messages.clear();
  SaveAsName = Home.File("kopie.AAF");
  Activate(Window());
  Main->Action("menSpeichernunter")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(ReadBytes(Home.File("kopie.AAF")), text);
  for (const TMessageLayout& m : Dialogs->Messages) ADD_FAILURE() << m.Message;
}
}  // namespace
