// Births entered as an astrologer enters them, each on the five ways its
// place comes into the data-entry dialog: the default place of a new entry,
// a place typed and taken from the place list, the place in the fields typed
// again unchanged, a stored record whose date and time are changed, and a
// record imported from another program's exchange file (its zone an offset,
// with or without a name) whose date and time are changed.
// Whichever way, the stored moment is the clock time read in the zone in
// force at the place then, by the system's zone database; where the clocks
// there skipped the time or showed it twice, the dialog asks which reading is
// meant, and nowhere else.
#include "entry_dialog_fixture.h"
#include "zone_history_reference.h"

#include "core/codepage.h"
#include "core/format.h"
#include "core/text_services.h"
#include "data/aaf_place_lookup.h"
#include "data/hor_file.h"

#include <QFile>
#include <QLabel>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TSweepPlace {
  const char* Name;     // as typed, the first atlas entry of the name
  const char* Country;  // the atlas's country code of that entry
  const char* IanaId;
};

// Northern and southern summer times, double summer times (Berlin, Moskau),
// half-hour offsets (Kolkata, Adelaide), long spells without summer time
// (Tokyo, Accra with its twenty-minute summer time), offsets with seconds
// (Amsterdam's +0:19:32 until 1937, Dublin's -0:25:21 until 1916, Moscow's
// until 1922).
const TSweepPlace kPlaces[] = {
    {"Berlin", "D", "Europe/Berlin"},         {"Hamburg", "D", "Europe/Berlin"},
    {"München", "D", "Europe/Berlin"},        {"Wien", "A", "Europe/Vienna"},
    {"Zürich", "CH", "Europe/Zurich"},        {"Marseille", "F", "Europe/Paris"},
    {"Bilbao", "E", "Europe/Madrid"},         {"Rom", "I", "Europe/Rome"},
    {"Moskau", "RUS", "Europe/Moscow"},       {"New York City", "USA", "America/New_York"},
    {"Chicago", "USA", "America/Chicago"},    {"Sydney", "AUS", "Australia/Sydney"},
    {"Adelaide", "AUS", "Australia/Adelaide"}, {"Auckland", "NZ", "Pacific/Auckland"},
    {"Tokyo", "J", "Asia/Tokyo"},             {"Kolkata", "IND", "Asia/Kolkata"},
    {"Accra", "GH", "Africa/Accra"},          {"Amsterdam", "NL", "Europe/Amsterdam"},
    {"Dublin", "IRL", "Europe/Dublin"},
};

enum TPath { pDefaultPlace, pPlaceTyped, pPlaceRetyped, pStoredRecord, pImportedRecord, kPaths };
const char* const kPathNames[] = {"Vorgabeort", "Ort eingegeben", "Ort neu getippt", "gespeichertes Horoskop",
                                  "importiertes Horoskop"};

struct TBirth {
  const TSweepPlace* Place = nullptr;
  int64_t Clock = 0;      // the clock reading, as seconds since 1970 as if it were UT
  bool Seconds = false;   // typed with its seconds
  int Answer = mrYes;     // to the question, where one comes: the first reading or the second
  int64_t StoredClock = 0;  // the stored record's own clock reading before the change
};

QString DateText(int64_t clock)
{
  const QDate d = QDateTime::fromSecsSinceEpoch(clock, Qt::UTC).date();
  return QStringLiteral("%1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year());
}

QString TimeText(int64_t clock, bool seconds)
{
  return QDateTime::fromSecsSinceEpoch(clock, Qt::UTC).time().toString(seconds ? "hh:mm:ss" : "hh:mm");
}

}  // namespace

class EntryZoneSweep : public EntryDialogTest {
protected:
  EntryZoneSweep()
  {
    // As the main window sets it up: the clock's zone follows the clock
    // place through the atlas.
    Settings.Parameter->Services.ZoneAtPlace = ZoneInForceAt;
    ShippedClockPlace = Settings.Parameter->ClockPlace;
  }

  // The atlas's entry of a place, as the exchange-file reader finds it.
  const TAafPlaceAnswer& AtlasPlace(const TSweepPlace& p)
  {
    auto it = Atlas.find(p.Name);
    if (it == Atlas.end()) {
      CTime any;
      any.SetDate(1, 1, 2000);
      it = Atlas.emplace(p.Name, TAafPlaceLookup().LookUpPlace(p.Name, p.Country, any)).first;
    }
    return it->second;
  }

  const TZoneHistoryReference& Reference(const TSweepPlace& p)
  {
    auto it = References.find(p.Name);
    if (it == References.end())
      it = References.emplace(p.Name, TZoneHistoryReference(p.IanaId, AtlasPlace(p).Longitude)).first;
    return it->second;
  }

  // The offsets (seconds east) a clock reading can be meant in, from the
  // zone database.
  std::vector<int> Offsets(const TSweepPlace& p, int64_t clock) { return Reference(p).Offsets(clock); }

  // The place the user set for the clock, and so for a new entry.
  void SetDefaultPlace(const TSweepPlace* p)
  {
    COrt place = ShippedClockPlace;
    if (p) {
      const TAafPlaceAnswer& a = AtlasPlace(*p);
      place.SetName(a.Name);
      place.CountryCode = a.Country;
      place.SetLongitude(a.Longitude);
      place.SetLatitude(a.Latitude);
    }
    Settings.Parameter->ClockPlace = place;
  }

  // A seeded random birth: about a tenth on days of a clock change, a tenth
  // in the hour the change skipped or doubled, the rest anywhere from 1890
  // to 2030.
  TBirth RandomBirth(std::mt19937& rng)
  {
    static const int64_t kFrom = ClockSeconds(1890, 1, 1, 0, 0);
    static const int64_t kTo = ClockSeconds(2031, 1, 1, 0, 0);
    auto uniform = [&rng](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi - 1)(rng); };
    for (;;) {
      TBirth b;
      b.Place = &kPlaces[uniform(0, std::size(kPlaces))];
      const TZoneHistoryReference& reference = Reference(*b.Place);
      std::vector<TZoneHistoryReference::Change> changes;
      for (const TZoneHistoryReference::Change& c : reference.Changes)
        if (c.at > kFrom + 86400 && c.at < kTo - 86400) changes.push_back(c);
      const int64_t kind = uniform(0, 10);
      b.Seconds = uniform(0, 5) == 0;
      if (kind < 2 && !changes.empty()) {
        const TZoneHistoryReference::Change& c = changes[static_cast<size_t>(uniform(0, changes.size()))];
        const int64_t lo = c.at + std::min(c.before, c.after);
        const int64_t hi = c.at + std::max(c.before, c.after);
        if (kind == 0) {
          const int64_t day = (lo / 86400) * 86400;
          b.Clock = uniform(day, day + 86400);
        } else {
          if (hi <= lo) continue;
          b.Clock = uniform(lo, hi);
        }
      } else {
        b.Clock = uniform(kFrom, kTo);
      }
      if (!b.Seconds) b.Clock -= ((b.Clock % 60) + 60) % 60;
      b.Answer = uniform(0, 2) == 0 ? mrYes : mrNo;
      b.StoredClock = (uniform(kFrom, kTo) / 60) * 60;
      // A reading the database itself does not make plain (two changes in a
      // day) is no birth for this sweep, nor is a stored moment that would
      // already ask.
      if (Offsets(*b.Place, b.Clock).empty() || Offsets(*b.Place, b.Clock).size() > 2) continue;
      if (Offsets(*b.Place, b.StoredClock).size() != 1) continue;
      return b;
    }
  }

  // A horoscope at a place's clock reading in a zone, as a record of the
  // program's own file holds it.
  static std::unique_ptr<THorBasis> Record(const TAafPlaceAnswer& at, int64_t clockReading, const std::string& zone,
                                           double offset)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Lena", "Strom");
    const QDateTime clock = QDateTime::fromSecsSinceEpoch(clockReading, Qt::UTC);
    CEphTime& time = h->GetTime();
    time.SetDate(clock.date().day(), clock.date().month(), clock.date().year());
    time.SetLocalHour(clock.time().msecsSinceStartOfDay() / 3600000.0);
    COrt& place = h->GetOrt();
    place.SetName(at.Name);
    place.CountryCode = at.Country;
    place.SetLongitude(at.Longitude);
    place.SetLatitude(at.Latitude);
    time.SetLMTLongitude(at.Longitude);
    time.SetZoneName(zone);
    if (!time.IsLocalMeanTime()) time.SetZoneOffset(offset);
    h->RecomputePlanets(255);
    return h;
  }

  // The horoscopes written to a file and read back as the file window reads
  // them.
  std::vector<std::unique_ptr<THorBasis>> StoredAndReadBack(const std::vector<std::unique_ptr<THorBasis>>& hs)
  {
    const std::string name = Settings.Home.File("sweep.DAT");
    {
      std::unique_ptr<CHorDatei> file = OpenHorDatei(name, 1);
      EXPECT_NE(file, nullptr);
      if (!file) return {};
      for (const auto& h : hs) EXPECT_TRUE(file->Append(*h));
      EXPECT_NE(file->QuerySave(true), 2);
      file->Close(false);
    }
    std::vector<std::unique_ptr<THorBasis>> records;
    std::unique_ptr<CHorDatei> file = OpenHorDatei(name, omReadOnly);
    EXPECT_NE(file, nullptr);
    if (!file) return records;
    for (int n = 0; n <= file->LastPosition(); ++n) records.push_back(file->GetHoroscope(n));
    return records;
  }

  // Records of the births' places at their stored moments, each entered as
  // the sample file's are: the zone of the atlas for its date.
  std::vector<std::unique_ptr<THorBasis>> StoredRecords(const std::vector<TBirth>& births)
  {
    std::vector<std::unique_ptr<THorBasis>> hs;
    TAafPlaceLookup atlas;
    for (const TBirth& b : births) {
      CTime time;
      const QDate day = QDateTime::fromSecsSinceEpoch(b.StoredClock, Qt::UTC).date();
      time.SetDate(day.day(), day.month(), day.year());
      time.SetLocalHour(QDateTime::fromSecsSinceEpoch(b.StoredClock, Qt::UTC).time().msecsSinceStartOfDay() / 3600000.0);
      const TAafPlaceAnswer found = atlas.LookUpPlace(b.Place->Name, b.Place->Country, time);
      EXPECT_TRUE(found.PlaceFound) << b.Place->Name;
      hs.push_back(Record(found, b.StoredClock, found.ZoneName, found.ZoneOffset));
    }
    return StoredAndReadBack(hs);
  }

  // The same records as other programs export them: coordinates in degrees
  // and minutes, the zone as an offset east or west of Greenwich (the one
  // the zone database has in force then), every other one without its name,
  // read from an exchange file as the file window reads it.
  std::vector<std::unique_ptr<THorBasis>> ImportedRecords(const std::vector<TBirth>& births)
  {
    std::string text;
    for (size_t i = 0; i < births.size(); ++i) {
      const TBirth& b = births[i];
      const TAafPlaceAnswer& at = AtlasPlace(*b.Place);
      const int east = Offsets(*b.Place, b.StoredClock).at(0);
      auto angle = [](double degrees, char plus, char minus) {
        const long minutes = std::lround(std::fabs(degrees) * 60);
        char out[24];
        std::snprintf(out, sizeof out, "%ld%c%02ld", minutes / 60, degrees < 0 ? minus : plus, minutes % 60);
        return std::string(out);
      };
      char zone[24];
      std::snprintf(zone, sizeof zone, "%dh%c%02d:%02d", std::abs(east) / 3600, east < 0 ? 'W' : 'E',
                    std::abs(east) / 60 % 60, std::abs(east) % 60);
      // The name another program gives the zone: the zone database's
      // abbreviation, where it is one of letters and no local mean time.
      const QString abbreviation = QTimeZone(b.Place->IanaId)
                                       .abbreviation(QDateTime::fromSecsSinceEpoch(b.StoredClock - east, Qt::UTC));
      const bool named = i % 2 == 1 && !abbreviation.isEmpty() && abbreviation != "LMT" &&
                         std::all_of(abbreviation.begin(), abbreviation.end(), [](QChar c) { return c.isLetter(); });
      text += "#A93:Strom,Lena,*," + DateText(b.StoredClock).toStdString() + "," +
              TimeText(b.StoredClock, false).toStdString() + "," + Utf8ToOem850(at.Name) + "," + at.Country +
              "\r\n#B93:*," + angle(at.Latitude, 'n', 's') + "," + angle(at.Longitude, 'e', 'w') + "," + zone +
              ",0\r\n";
      if (named) text += "#ZNAM:" + abbreviation.toStdString() + "\r\n";
      text += "\r\n";
    }
    const std::string name = Settings.Home.File("fremd.aaf");
    QFile file(QString::fromStdString(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    std::vector<std::unique_ptr<THorBasis>> records;
    std::unique_ptr<CHorDatei> opened = OpenHorDatei(name, omReadOnly);
    EXPECT_NE(opened, nullptr);
    if (!opened) return records;
    for (int n = 0; n <= opened->LastPosition(); ++n) records.push_back(opened->GetHoroscope(n));
    return records;
  }

  // One birth on one path, as a user enters it; what went wrong, or empty.
  std::string Enter(const TBirth& b, TPath path, THorBasis* stored)
  {
    std::ostringstream fault;
    const QString date = DateText(b.Clock);
    const QString time = TimeText(b.Clock, b.Seconds);
    fault << kPathNames[path] << ": " << b.Place->Name << " " << date.toStdString() << " " << time.toStdString();
    const std::vector<int> offsets = Offsets(*b.Place, b.Clock);
    Script->Messages.clear();
    Script->Answers.clear();
    Script->Answers.push_back(b.Answer);

    // A place typed in a new entry is another than the default place (the
    // shipped one, or Berlin in place of it).
    const bool shippedDefault = ShippedClockPlace.GetName() != AtlasPlace(*b.Place).Name;
    SetDefaultPlace(path != pPlaceTyped ? b.Place : shippedDefault ? nullptr : &kPlaces[0]);
    const bool fromRecord = path == pStoredRecord || path == pImportedRecord ||
                            (path == pPlaceRetyped && (b.Clock / 60) % 2 == 0);
    Open(0, fromRecord ? stored : nullptr);
    Type(D().edDatum, date);
    Type(D().edZeit, time);
    if (path == pPlaceTyped) {
      Type(D().edOrt, QString::fromUtf8(b.Place->Name));
      Key(Qt::Key_Return);
      QWidget* ok = D().HelpControl("Ok");
      if (D().CurrentInputHelp() != ihPlaceList || !ok) return fault.str() + ": keine Ortsliste";
      QTest::mouseClick(ok, Qt::LeftButton);
      Deliver();
      if (D().cbLand->currentText() != b.Place->Country)
        return fault.str() + ": Ortsliste bei " + D().edOrt->text().toStdString() + " " +
               D().cbLand->currentText().toStdString();
    } else if (path == pPlaceRetyped) {
      Type(D().edOrt, D().edOrt->text());
      Key(Qt::Key_Return);
    }
    // The user goes on to the source: the zone field and its difference
    // show by then the zone the horoscope will be computed in.
    D().edQuelle->setFocus();
    Deliver();
    const std::string zoneShown = D().edZeitzone->currentText().toStdString();
    const std::string deltaShown = D().ZonenDelta->text().toStdString();
    Key(Qt::Key_F2, Qt::AltModifier);

    const bool asks = offsets.size() == 2;
    if (D().isVisible()) {
      Key(Qt::Key_Escape);
      return fault.str() + (Script->Messages.empty() ? ": nicht gespeichert" : ": " + Script->Messages.back().Message);
    }
    if (Script->Messages.size() != (asks ? 1u : 0u))
      return fault.str() + (asks ? ": keine Frage nach der Zeitzone" : ": gefragt: " + Script->Messages.front().Message);
    std::unique_ptr<THorBasis> h = Global.Take(gsNew);
    if (!h) return fault.str() + ": nichts übergeben";
    const int offset = offsets[asks && b.Answer == mrNo ? 1 : 0];
    const double expected = JulianDayOfUnixSeconds(b.Clock - offset);
    const double got = h->GetTime().GetJulianDay();
    if (std::abs(got - expected) > 1e-7) {
      fault << ": " << h->GetTime().GetZoneName() << " " << h->GetTime().GetZoneOffset() << " h, "
            << (got - expected) * 24 << " h neben " << offset / 3600.0 << " h Ost";
      return fault.str();
    }
    // The zone field shows the zone stored, and showed it before the store
    // where there was nothing to ask.
    if (D().edZeitzone->currentText().toStdString() != h->GetTime().GetZoneName())
      return fault.str() + ": Feld zeigt " + D().edZeitzone->currentText().toStdString();
    if (!asks && (zoneShown != h->GetTime().GetZoneName() || deltaShown != D().ZonenDelta->text().toStdString()))
      return fault.str() + ": vor dem Speichern " + zoneShown + " " + deltaShown + ", gespeichert " +
             h->GetTime().GetZoneName() + " " + D().ZonenDelta->text().toStdString();
    if (path == pPlaceTyped && std::abs(h->GetOrt().GetLongitude() - AtlasPlace(*b.Place).Longitude) > 1e-6)
      return fault.str() + ": anderer Ort";
    return {};
  }

  COrt ShippedClockPlace;
  std::map<std::string, TAafPlaceAnswer> Atlas;
  std::map<std::string, TZoneHistoryReference> References;
};

TEST_F(EntryZoneSweep, TheStoredMomentIsTheClockTimeInTheZoneInForceOnEveryWayThePlaceCame)
{
  constexpr int kBirths = 80;
  std::mt19937 rng(80);
  std::vector<TBirth> births;
  for (int i = 0; i < kBirths; ++i) births.push_back(RandomBirth(rng));
  const std::vector<std::unique_ptr<THorBasis>> records = StoredRecords(births);
  ASSERT_EQ(records.size(), births.size());
  const std::vector<std::unique_ptr<THorBasis>> imported = ImportedRecords(births);
  ASSERT_EQ(imported.size(), births.size());

  std::vector<std::string> faults;
  int asked = 0;
  std::vector<int> faultsPerPath(kPaths, 0);
  for (size_t i = 0; i < births.size(); ++i)
    for (int path = 0; path < kPaths; ++path) {
      const std::string fault =
          Enter(births[i], static_cast<TPath>(path), (path == pImportedRecord ? imported : records)[i].get());
      if (!fault.empty()) {
        faults.push_back(fault);
        ++faultsPerPath[static_cast<size_t>(path)];
      }
      asked += Offsets(*births[i].Place, births[i].Clock).size() == 2;
    }
  // The sweep holds skipped and doubled times enough to mean something.
  EXPECT_GE(asked, kBirths / 10 * kPaths);
  std::string shown;
  for (size_t i = 0; i < faults.size() && i < 20; ++i) shown += "\n" + faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << births.size() * kPaths << " entries wrong (per way "
                              << faultsPerPath[0] << ", " << faultsPerPath[1] << ", " << faultsPerPath[2] << ", "
                              << faultsPerPath[3] << ", " << faultsPerPath[4] << "):" << shown;
}

// The atlas takes no zone from the user: one typed in this dialog stays,
// and so does the zone a stored record came with while its date, time and
// place stay (here a summer birth stored in winter time by an older
// version). A change of the time hands the zone back to the atlas.
TEST_F(EntryZoneSweep, AZoneTypedOrStoredWithAnUnchangedMomentStays)
{
  const TSweepPlace& hamburg = kPlaces[1];
  ASSERT_STREQ(hamburg.Name, "Hamburg");
  const int64_t stored = ClockSeconds(1990, 7, 15, 10, 0);
  std::vector<std::unique_ptr<THorBasis>> made;
  made.push_back(Record(AtlasPlace(hamburg), stored, "MEZ", -1.0));
  const std::vector<std::unique_ptr<THorBasis>> records = StoredAndReadBack(made);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0]->GetTime().GetZoneName(), "MEZ");

  struct Case {
    const char* What;
    bool FromRecord;
    const char* Date;  // typed; null: as it stands
    const char* Time;
    bool Retype;       // the place typed again unchanged
    const char* Zone;  // typed by the user
    int64_t Clock;     // the clock reading entered
    int Offset;        // seconds east of the zone expected; 0: the zone database's
    const char* ZoneName;
  };
  const Case cases[] = {
      {"gespeichert, unverändert", true, nullptr, nullptr, false, nullptr, stored, 3600, "MEZ"},
      {"gespeichert, Ort neu getippt", true, nullptr, nullptr, true, nullptr, stored, 3600, "MEZ"},
      {"gespeichert, Datum gleich getippt", true, "15.7.1990", "10:00", false, nullptr, stored, 3600, "MEZ"},
      {"gespeichert, Zeit geändert", true, nullptr, "10:30", false, nullptr, stored + 1800, 0, "MESZ"},
      {"gespeichert, Datum geändert, Zone getippt", true, "16.7.1990", nullptr, false, "MEZ", stored + 86400, 3600,
       "MEZ"},
      {"neu, Zone getippt", false, "15.7.1990", "10:00", false, "mez", stored, 3600, "MEZ"},
  };
  SetDefaultPlace(&hamburg);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Script->Messages.clear();
    Open(0, c.FromRecord ? records[0].get() : nullptr);
    if (c.Date) Type(D().edDatum, c.Date);
    if (c.Time) Type(D().edZeit, c.Time);
    if (c.Retype) {
      Type(D().edOrt, D().edOrt->text());
      Key(Qt::Key_Return);
    }
    if (c.Zone) Type(D().edZeitzone, c.Zone);
    Key(Qt::Key_F2, Qt::AltModifier);
    ASSERT_FALSE(D().isVisible());
    EXPECT_TRUE(Script->Messages.empty());
    std::unique_ptr<THorBasis> h = Global.Take(gsNew);
    ASSERT_NE(h, nullptr);
    const int offset = c.Offset ? c.Offset : Offsets(hamburg, c.Clock).at(0);
    EXPECT_NEAR(h->GetTime().GetJulianDay(), JulianDayOfUnixSeconds(c.Clock - offset), 1e-7);
    EXPECT_EQ(h->GetTime().GetZoneName(), c.ZoneName);
    EXPECT_EQ(D().edZeitzone->currentText().toStdString(), c.ZoneName);
  }
}

// A zone typed by hand that the atlas's suggestion replaced when the date
// changed (the field shows the atlas's zone then) is the atlas's again: it
// follows a date typed after it.
TEST_F(EntryZoneSweep, AZoneTheAtlasPutOverATypedOneFollowsTheDateTypedAfter)
{
  const TSweepPlace& hamburg = kPlaces[1];
  SetDefaultPlace(&hamburg);
  Open(0);
  Type(D().edZeitzone, "EST");
  Key(Qt::Key_Tab);
  ASSERT_EQ(EntryHoroscope->GetTime().GetZoneName(), "EST");
  Type(D().edDatum, "15.7.1990");
  Type(D().edZeit, "10:00");
  D().edZeitzone->setFocus();
  Deliver();
  ASSERT_EQ(D().edZeitzone->currentText(), "MESZ");
  Type(D().edDatum, "15.1.1990");
  Key(Qt::Key_F2, Qt::AltModifier);
  ASSERT_FALSE(D().isVisible());
  std::unique_ptr<THorBasis> h = Global.Take(gsNew);
  ASSERT_NE(h, nullptr);
  const int64_t clock = ClockSeconds(1990, 1, 15, 10, 0);
  EXPECT_EQ(h->GetTime().GetZoneName(), "MEZ");
  EXPECT_NEAR(h->GetTime().GetJulianDay(), JulianDayOfUnixSeconds(clock - Offsets(hamburg, clock).at(0)), 1e-7);
}

// An entry made from a record imported with its zone as a bare offset (here
// München's winter hour of 2000, without a name) is computed in the zone in
// force at the place on the date typed; where the clocks showed the time
// typed twice or skipped it, the dialog asks.
TEST_F(EntryZoneSweep, AnEntryFromAnImportedRecordTakesTheZoneOfItsNewDate)
{
  const TSweepPlace& muenchen = kPlaces[2];
  ASSERT_STREQ(muenchen.Name, "München");
  const std::string text = "#A93:Saat,Start,*,1.1.2000,12:00,M\x81nchen,D\r\n#B93:*,48n08,11e35,1hE00,0\r\n\r\n";
  const std::string name = Settings.Home.File("saat.aaf");
  QFile file(QString::fromStdString(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.data(), static_cast<qint64>(text.size()));
  file.close();
  std::unique_ptr<CHorDatei> opened = OpenHorDatei(name, omReadOnly);
  ASSERT_NE(opened, nullptr);
  std::unique_ptr<THorBasis> record = opened->GetHoroscope(0);
  ASSERT_NE(record, nullptr);
  ASSERT_NEAR(record->GetTime().GetZoneOffset(), -1.0, 1e-9);

  struct Case {
    const char* Date;
    const char* Time;  // null: as the record has it
    int64_t Clock;
    int Answer;        // to the question, where one comes
    int64_t Utc;       // the moment expected, from the issue where it gives it
  };
  const TZoneHistoryReference& reference = Reference(muenchen);
  auto byReference = [&reference](int64_t clock, int answer) {
    const std::vector<int> offsets = reference.Offsets(clock);
    return clock - offsets.at(offsets.size() == 2 && answer == mrNo ? 1 : 0);
  };
  const Case cases[] = {
      {"19.8.1943", "18:01", ClockSeconds(1943, 8, 19, 18, 1), mrYes, ClockSeconds(1943, 8, 19, 16, 1)},
      {"19.8.1943", nullptr, ClockSeconds(1943, 8, 19, 12, 0), mrYes, 0},
      {"15.7.1984", "9:30", ClockSeconds(1984, 7, 15, 9, 30), mrYes, 0},
      {"15.1.1947", "9:30", ClockSeconds(1947, 1, 15, 9, 30), mrYes, 0},
      {"28.9.1980", "2:30", ClockSeconds(1980, 9, 28, 2, 30), mrNo, 0},
      {"6.4.1980", "2:30", ClockSeconds(1980, 4, 6, 2, 30), mrYes, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Date) + " " + (c.Time ? c.Time : ""));
    Script->Messages.clear();
    Script->Answers = {c.Answer};
    Open(0, record.get());
    Type(D().edVorname, "Neu");
    Type(D().edDatum, c.Date);
    if (c.Time) Type(D().edZeit, c.Time);
    Key(Qt::Key_F2, Qt::AltModifier);
    ASSERT_FALSE(D().isVisible());
    EXPECT_EQ(Script->Messages.size(), reference.Offsets(c.Clock).size() == 2 ? 1u : 0u);
    std::unique_ptr<THorBasis> h = Global.Take(gsNew);
    ASSERT_NE(h, nullptr);
    const int64_t expected = byReference(c.Clock, c.Answer);
    if (c.Utc) ASSERT_EQ(expected, c.Utc);
    EXPECT_NEAR(h->GetTime().GetJulianDay(), JulianDayOfUnixSeconds(expected), 1e-7)
        << "hours off: " << (h->GetTime().GetJulianDay() - JulianDayOfUnixSeconds(expected)) * 24;
  }
}

// The zone field and its difference show the zone the horoscope will be
// computed in as soon as the date and time are taken, not first after
// "Speichern": the default place München with a summer date shows MESZ.
TEST_F(EntryZoneSweep, TheZoneFieldShowsTheZoneOfTheDateTypedAtOnce)
{
  struct Case {
    const TSweepPlace* Place;
    const char* Date;
    const char* Time;
    const char* Zone;
    int East;  // seconds, by hand
  };
  const Case cases[] = {
      {&kPlaces[2], "14.08.1984", "12:00", "MESZ", 7200},  {&kPlaces[2], "14.01.1984", "12:00", "MEZ", 3600},
      {&kPlaces[9], "4.7.1976", "10:00", "EDT", -14400},    {&kPlaces[11], "15.1.2000", "12:00", "AEDT", 39600},
      {&kPlaces[1], "15.7.1947", "12:00", "MESZ", 7200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Place->Name) + " " + c.Date);
    SetDefaultPlace(c.Place);
    Open(0);
    Type(D().edDatum, c.Date);
    Type(D().edZeit, c.Time);
    D().edQuelle->setFocus();
    Deliver();
    EXPECT_EQ(D().edZeitzone->currentText().toStdString(), c.Zone);
    EXPECT_EQ(D().ZonenDelta->text().toStdString(), FormatAngle(1, 0x2446, -c.East / 3600.0));
    EXPECT_EQ(EntryHoroscope->GetTime().GetZoneName(), c.Zone);
    if (const QByteArray dir = qgetenv("DALVOS_RENDER_DIR"); !dir.isEmpty() && &c == &cases[0])
      D().grab().save(QString::fromLocal8Bit(dir) + "/entry_zone_of_the_date.png");
    D().btCancelClick();
  }
}

// A zone typed as an offset east (+) or west (-) of Greenwich is that
// offset in every spelling the field takes: nothing asks for the offset of
// a zone of that name, the user zone list stays as it was, and the
// horoscope stands at the clock time less the offset typed, whatever the
// atlas has in force at the place. The help that asks for the offset of a
// new zone name starts empty.
TEST_F(EntryZoneSweep, AZoneTypedAsAnOffsetIsThatOffset)
{
  const QString zonesPath = QString::fromStdString(DataFilePath(kFileZonen));
  auto zoneList = [&zonesPath] {
    QFile f(zonesPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray before = zoneList();

  struct Spelled {
    std::string Text;
    int Minutes;       // east
    std::string Name;  // the zone's name then: as the atlas names such zones
  };
  std::vector<Spelled> typed = {{"+5:30", 330, "+530"}, {"-3:30", -210, "-330"}, {"+5:45", 345, "+545"},
                                {"10", 600, "+10"},      {"-5", -300, "-5"},      {"+9:30", 570, "+930"},
                                {"-9:30", -570, "-930"}, {"+0", 0, "+0"},         {"+0:15", 15, "+015"}};
  std::mt19937 rng(530);
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < 24; ++i) {
    const int minutes = uniform(-9 * 4, 9 * 4) * 15;
    const int hours = std::abs(minutes) / 60;
    const char* sign = minutes < 0 ? "-" : uniform(0, 1) ? "+" : "";
    char text[16], name[16];
    if (minutes % 60 == 0) {
      std::snprintf(text, sizeof text, "%s%d", sign, hours);
      std::snprintf(name, sizeof name, "%s%d", minutes < 0 ? "-" : "+", hours);
    } else {
      std::snprintf(text, sizeof text, "%s%d:%02d", minutes < 0 ? "-" : "+", hours, std::abs(minutes) % 60);
      std::snprintf(name, sizeof name, "%s%d%02d", minutes < 0 ? "-" : "+", hours, std::abs(minutes) % 60);
    }
    typed.push_back({text, minutes, name});
  }
  std::vector<std::unique_ptr<THorBasis>> offsetRecords;
  for (const Spelled& s : typed) {
    const TSweepPlace& place = kPlaces[static_cast<size_t>(uniform(0, static_cast<int>(std::size(kPlaces)) - 1))];
    const int64_t clock = ClockSeconds(uniform(1950, 2030), uniform(1, 12), uniform(1, 28), uniform(0, 23),
                                       uniform(0, 59));
    SCOPED_TRACE(s.Text + " " + place.Name + " " + DateText(clock).toStdString() + " " +
                 TimeText(clock, false).toStdString());
    Script->Messages.clear();
    SetDefaultPlace(&place);
    Open(0);
    Type(D().edDatum, DateText(clock));
    Type(D().edZeit, TimeText(clock, false));
    Type(D().edZeitzone, QString::fromStdString(s.Text));
    D().edQuelle->setFocus();
    Deliver();
    ASSERT_EQ(D().CurrentInputHelp(), 0);
    EXPECT_EQ(D().edZeitzone->currentText().toStdString(), s.Name);
    EXPECT_EQ(D().ZonenDelta->text().toStdString(), FormatAngle(1, 0x2446, -s.Minutes / 60.0));
    Key(Qt::Key_F2, Qt::AltModifier);
    ASSERT_FALSE(D().isVisible());
    EXPECT_TRUE(Script->Messages.empty());
    std::unique_ptr<THorBasis> h = Global.Take(gsNew);
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(h->GetTime().GetJulianDay(), JulianDayOfUnixSeconds(clock - s.Minutes * 60), 1e-7)
        << "hours off: " << (h->GetTime().GetJulianDay() - JulianDayOfUnixSeconds(clock - s.Minutes * 60)) * 24;
    EXPECT_EQ(h->GetTime().GetZoneName(), s.Name);
    offsetRecords.push_back(std::move(h));
  }
  // Stored in a data file (which keeps four letters of a zone's name) and
  // entered again unchanged, each stays at its moment.
  const std::vector<std::unique_ptr<THorBasis>> stored = StoredAndReadBack(offsetRecords);
  ASSERT_EQ(stored.size(), offsetRecords.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(typed[i].Text);
    Script->Messages.clear();
    Open(0, stored[i].get());
    Key(Qt::Key_F2, Qt::AltModifier);
    ASSERT_FALSE(D().isVisible());
    std::unique_ptr<THorBasis> h = Global.Take(gsNew);
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(h->GetTime().GetJulianDay(), offsetRecords[i]->GetTime().GetJulianDay(), 1e-7);
    EXPECT_EQ(h->GetTime().GetZoneName(), typed[i].Name);
  }
  EXPECT_EQ(zoneList(), before);

  // A name that is no offset still asks for its offset, from an empty field.
  Open(0);
  Type(D().edZeitzone, "QXT");
  Key(Qt::Key_Return);
  ASSERT_EQ(D().CurrentInputHelp(), ihZoneOffset);
  ASSERT_NE(D().HelpEdit(), nullptr);
  EXPECT_EQ(D().HelpEdit()->text(), "");
  // "Ok" at once gives the zone no hour that nobody typed.
  QTest::mouseClick(D().HelpControl("Ok"), Qt::LeftButton);
  Deliver();
  EXPECT_EQ(D().CurrentInputHelp(), ihZoneOffset);
  EXPECT_EQ(zoneList(), before);
  Key(Qt::Key_Escape);
  D().btCancelClick();
}
