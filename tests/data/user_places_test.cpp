#include "atlas_fixture.h"

#include "core/data_dirs.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/parameter.h"
#include "core/text_services.h"
#include "tests/core/temp_home.h"
#include "tests/disk_full.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

namespace {

COrt Place(const std::string& name, double lon, double lat)
{
  COrt p;
  p.SetName(name);
  p.CountryCode = "d";
  p.SizeCode = 60;
  p.SetLongitude(lon);
  p.SetLatitude(lat);
  return p;
}

std::vector<TPlaceRecord> Records(const std::string& path)
{
  const std::vector<uint8_t> bytes = ReadAll(path);
  std::vector<TPlaceRecord> out;
  for (std::size_t i = 0; i + kPlaceRecordSize <= bytes.size(); i += kPlaceRecordSize)
    out.push_back(TPlaceRecord::FromBytes(&bytes[i]));
  return out;
}

// The names along the links, from the head's next to the tail.
std::vector<std::string> ListOrder(const std::string& path)
{
  const auto recs = Records(path);
  std::vector<std::string> names;
  int n = recs.at(0).next;
  for (std::size_t guard = 0; guard < recs.size() && n > 0 && recs.at(n).next != 0; ++guard)
  {
    names.push_back(TrimBlanksRight(recs.at(n).name));
    n = recs.at(n).next;
  }
  return names;
}

TEST(UserPlaceFile, SmallestValidFileHoldsHeadAndTailOnly)
{
  AtlasFolders f;
  f.CopyShipped("orte.dtx");
  const auto recs = Records(f.User("orte.dtx"));
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].name, "AAAAAAAAAAAA");
  EXPECT_EQ(recs[0].next, 1);
  EXPECT_EQ(recs[0].prev, 1);
  EXPECT_EQ(recs[1].name, "ZZZZZZZZZZZZ");
  EXPECT_EQ(recs[1].next, 0);
  {
    COrtSet db(f.Resolver());
    ASSERT_TRUE(db.LookupPlace("Aachen", '='));
    EXPECT_EQ(db.PlaceSource, TPlaceSource::Atlas);
    ASSERT_TRUE(db.LookupPlace("AAA", '='));
    EXPECT_EQ(db.PlaceSource, TPlaceSource::Atlas);  // the head is no place
  }
  EXPECT_EQ(ReadAll(f.User("orte.dtx")).size(), 2u * kPlaceRecordSize);
}

TEST(UserPlaceFile, InsertedPlaceIsFoundAndWinsOverTheAtlasNearby)
{
  AtlasFolders f;
  f.CopyShipped("orte.dtx");
  COrtSet db(f.Resolver());
  db.InsertUserPlace(Place("Kleinhintertupfing", 11.5, 48.5));
  // Berlin within 10 arc minutes of the atlas entry: the user's record, the atlas zone
  db.InsertUserPlace(Place("Berlin", 13.45, 52.55));
  ASSERT_TRUE(db.LookupPlace("Kleinhintertupfing", '='));
  EXPECT_EQ(db.PlaceSource, TPlaceSource::User);
  EXPECT_EQ(db.FoundPlace.GetName(), "Kleinhintertupfing");
  EXPECT_NEAR(db.FoundPlace.GetLongitude(), 11.5, 1e-4);
  EXPECT_NEAR(db.FoundPlace.GetLatitude(), 48.5, 1e-4);
  EXPECT_EQ(db.FoundPlace.CountryCode, "D");
  EXPECT_EQ(db.ZoneRef, -1);

  ASSERT_TRUE(db.LookupPlace("Berlin", '='));
  EXPECT_EQ(db.PlaceSource, TPlaceSource::User);
  EXPECT_GT(db.ZoneRef, 0);
  // and the atlas Berlin is not shown a second time when stepping
  ASSERT_TRUE(db.LookupPlace("", '>'));
  EXPECT_NE(db.FoundPlace.GetName(), "Berlin");
}

TEST(UserPlaceFile, InsertLinksInKeyOrderAtBothEnds)
{
  AtlasFolders f;
  f.CopyShipped("orte.dtx");
  {
    COrtSet db(f.Resolver());
    for (const char* n : {"Mitte", "Anfang", "Zyx", "Mittel"})
      db.InsertUserPlace(Place(n, 10, 50));
  }
  EXPECT_EQ(ListOrder(f.User("orte.dtx")),
            (std::vector<std::string>{"Anfang", "Mitte", "Mittel", "Zyx"}));
}

// True when every link from the head leads, record by record, to the tail,
// each record's back link naming the one before it.
bool ChainIsWhole(const std::string& path)
{
  const auto recs = Records(path);
  if (ReadAll(path).size() != recs.size() * kPlaceRecordSize || recs.size() < 2)
    return false;
  std::size_t n = 0;
  for (std::size_t steps = 0; steps < recs.size(); ++steps)
  {
    const int next = recs[n].next;
    if (next == 0)
      return true;
    if (next < 0 || static_cast<std::size_t>(next) >= recs.size() ||
        static_cast<std::size_t>(recs[next].prev) != n)
      return false;
    n = static_cast<std::size_t>(next);
  }
  return false;
}

// A place added on a disk that runs full: the file keeps whole records and a
// whole chain, with the place in it only when its record is on the disk, and
// the failure is told with its cause.
TEST(UserPlaceFile, InsertOnAFullDiskNeverLinksARecordThatIsNotThere)
{
  AtlasFolders f;
  f.CopyShipped("orte.dtx");
  {
    COrtSet db(f.Resolver());
    for (const char* n : {"Anfang", "Mitte", "Zyx"})
      db.InsertUserPlace(Place(n, 10, 50));
  }
  const std::vector<uint8_t> before = ReadAll(f.User("orte.dtx"));
  const std::vector<std::string> order = ListOrder(f.User("orte.dtx"));
  for (const int64_t room : DiskRooms())
  {
    SCOPED_TRACE(room);
    {
      std::ofstream out(f.User("orte.dtx"), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(before.data()), static_cast<std::streamsize>(before.size()));
    }
    std::string error;
    {
      COrtSet db(f.Resolver());
      TDiskFull disk(room);
      try
      {
        db.InsertUserPlace(Place("Neuort", 10, 50));
      }
      catch (const EInOutError& e)
      {
        error = e.what();
      }
    }
    EXPECT_TRUE(ChainIsWhole(f.User("orte.dtx")));
    if (room < static_cast<int64_t>(kPlaceRecordSize))
    {
      EXPECT_NE(error.find(NoSpaceText()), std::string::npos) << error;
      EXPECT_NE(error.find("orte.dtx"), std::string::npos) << error;
      EXPECT_EQ(ReadAll(f.User("orte.dtx")), before);
    }
    else
    {
      EXPECT_EQ(error, "");
      EXPECT_EQ(ListOrder(f.User("orte.dtx")),
                (std::vector<std::string>{"Anfang", "Mitte", "Neuort", "Zyx"}));
    }
    COrtSet again(f.Resolver());
    ASSERT_TRUE(again.LookupPlace("Neuort", '='));
    EXPECT_EQ(again.FoundPlace.GetName() == "Neuort", error.empty());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Anfang", "Mitte", "Zyx"}));
}

TEST(UserPlaceFile, DeletedPlaceIsNoLongerFound)
{
  AtlasFolders f;
  f.CopyShipped("orte.dtx");
  COrtSet db(f.Resolver());
  db.InsertUserPlace(Place("Qqqdorf", 10, 50));
  db.InsertUserPlace(Place("Qqqstadt", 10, 51));
  ASSERT_TRUE(db.LookupPlace("Qqqdorf", '='));
  ASSERT_EQ(db.PlaceSource, TPlaceSource::User);
  db.UnlinkUserPlace();
  db.PlaceRecord.name.clear();
  ASSERT_TRUE(db.LookupPlace("Qqqdorf", '='));
  EXPECT_NE(db.FoundPlace.GetName(), "Qqqdorf");
  EXPECT_EQ(ListOrder(f.User("orte.dtx")), (std::vector<std::string>{"Qqqstadt"}));
}

TEST(UserPlaceFile, RebuildsAfterTheNinthInsertionWithBackupAndMergedTwins)
{
  AtlasFolders f;
  f.CopyShipped("orte.dtx");
  const char* names[] = {"Kappa", "Alpha", "Eta", "Beta", "Zeta", "Gamma", "Delta", "Beta"};
  {
    COrtSet db(f.Resolver(), f.Backup());
    for (const char* n : names)
      db.InsertUserPlace(Place(n, 10, 50));
  }
  // eight appended: not yet rebuilt
  EXPECT_EQ(Records(f.User("orte.dtx")).size(), 10u);
  EXPECT_FALSE(std::filesystem::exists(f.User("orte.dt1")));
  const auto before = ReadAll(f.User("orte.dtx"));
  {
    COrtSet db(f.Resolver(), f.Backup());
    db.InsertUserPlace(Place("Theta", 10, 50));
  }
  const auto recs = Records(f.User("orte.dtx"));
  // the two equal "Beta" records became one
  ASSERT_EQ(recs.size(), 2u + 8u);
  EXPECT_EQ(recs.front().name, "AAAAAAAAAAAA");
  EXPECT_EQ(recs.back().name, "ZZZZZZZZZZZZ");
  EXPECT_EQ(recs.front().prev, 9);
  const std::vector<std::string> order = {"Alpha", "Beta", "Delta", "Eta", "Gamma", "Kappa", "Theta", "Zeta"};
  for (std::size_t i = 1; i + 1 < recs.size(); ++i)
  {
    EXPECT_EQ(TrimBlanksRight(recs[i].name), order[i - 1]);
    EXPECT_EQ(recs[i].prev, static_cast<int16_t>(i - 1));
    EXPECT_EQ(recs[i].next, static_cast<int16_t>(i + 1));
  }
  // the backup holds the file as it was before the rebuild (with the ninth place)
  std::vector<std::string> backups;
  for (const auto& e : std::filesystem::directory_iterator(f.Backup()))
    backups.push_back(e.path().string());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(ReadAll(backups[0]).size(), before.size() + kPlaceRecordSize);
  EXPECT_FALSE(std::filesystem::exists(f.User("orte.dt1")));

  COrtSet db(f.Resolver(), f.Backup());
  ASSERT_TRUE(db.LookupPlace("Gamma", '='));
  EXPECT_EQ(db.PlaceSource, TPlaceSource::User);
}

TEST(UserPlaceFile, WithoutTheFileNothingIsAdded)
{
  AtlasFolders f;
  COrtSet db(f.Resolver());
  db.InsertUserPlace(Place("Irgendwo", 1, 2));
  EXPECT_FALSE(std::filesystem::exists(f.User("orte.dtx")));
}

TEST(UserPlaceFile, LinksThatRunInACircleNeitherLoopNorLoseTheFile)
{
  AtlasFolders f;
  std::vector<uint8_t> file;
  AppendRecord(file, "AAAAAAAAAAAA", 0, 0, "", 255, 3, 1);
  AppendRecord(file, "Eins", 1, 1, "D", 255, 0, 2);
  AppendRecord(file, "Zwei", 2, 2, "D", 255, 1, 1);  // back to "Eins"
  AppendRecord(file, "ZZZZZZZZZZZZ", 0, 0, "", 255, 2, 0);
  for (int i = 0; i < 10; ++i)
    AppendRecord(file, "Rest", 3, 3, "D", 255, 0, 0);
  WriteAll(f.User("orte.dtx"), file);
  {
    COrtSet db(f.Resolver(f.User("no-atlas")), f.Backup());
    EXPECT_TRUE(db.LookupPlace("Zwei", '='));
    for (int i = 0; i < 5; ++i)
      db.LookupPlace("", '>');
  }
  // the rebuild found no tail: the file stays as it was
  EXPECT_EQ(ReadAll(f.User("orte.dtx")), file);
}

// A record that links to itself, or records of equal text (merged by the
// rebuild) whose links run in a circle: closing the database ends, the file
// stays readable as it was, and the log names the damage.
TEST(UserPlaceFile, DamagedChainsNeitherHoldTheClosingNorLoseTheFile)
{
  struct Case
  {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> build;
  };
  const Case cases[] = {
      {"SelfLink",
       [](std::vector<uint8_t>& file) {
         AppendRecord(file, "AAAAAAAAAAAA", 0, 0, "", 255, 2, 1);
         AppendRecord(file, "Eins", 1, 1, "D", 255, 0, 1);  // next: itself
         AppendRecord(file, "ZZZZZZZZZZZZ", 0, 0, "", 255, 1, 0);
       }},
      {"CircleOfEqualRecords",
       [](std::vector<uint8_t>& file) {
         AppendRecord(file, "AAAAAAAAAAAA", 0, 0, "", 255, 3, 1);
         AppendRecord(file, "Eins", 1, 1, "D", 255, 0, 2);
         AppendRecord(file, "Eins", 1, 1, "D", 255, 1, 1);  // the same place, back to the first
         AppendRecord(file, "ZZZZZZZZZZZZ", 0, 0, "", 255, 2, 0);
       }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    AtlasFolders f;
    std::vector<uint8_t> file;
    c.build(file);
    for (int i = 0; i < 10; ++i)  // enough appended places for a rebuild
      AppendRecord(file, "Rest", 3, 3, "D", 255, 0, 0);
    WriteAll(f.User("orte.dtx"), file);
    // In a process of its own first: a closing that hangs is stopped after a
    // minute (far beyond what it needs on any machine) instead of holding the
    // whole test run and leaving its process behind.
    const pid_t child = fork();
    if (child == 0)
    {
      {
        COrtSet db(f.Resolver(f.User("no-atlas")), f.Backup());
        db.LookupPlace("Eins", '=');
      }
      _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0)
    {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "closing the place database did not end";
    }
    ASSERT_EQ(ended, child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> log;
    const TLogSink previous = SetLogSink([&](std::string_view t) { log.emplace_back(t); });
    {
      COrtSet db(f.Resolver(f.User("no-atlas")), f.Backup());
      EXPECT_TRUE(db.LookupPlace("Eins", '='));
      EXPECT_EQ(db.FoundPlace.GetName(), "Eins");
    }
    SetLogSink(previous);
    EXPECT_EQ(ReadAll(f.User("orte.dtx")), file);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Verkettung"), std::string::npos) << log[0];
  }
}

// The rebuild keeps the old file as its backup in the backup folder of the
// settings; without settings beside the file; never in the folder the
// program runs in.
TEST(UserPlaceFile, RebuildKeepsItsBackupInTheBackupFolderNeverInTheCurrentOne)
{
  TempHome home;
  QTemporaryDir cwd;
  const QString before = QDir::currentPath();
  QDir::setCurrent(cwd.path());
  for (const bool withSettings : {true, false})
  {
    SCOPED_TRACE(withSettings);
    AtlasFolders f;
    f.CopyShipped("orte.dtx");
    std::unique_ptr<CParameter> params;
    if (withSettings)
    {
      params = std::make_unique<CParameter>();
      params->Folders[dfBackupDateien] = f.Backup() + "/";
    }
    {
      COrtSet db(f.Resolver());
      for (const char* n : {"Eins", "Zwei", "Drei", "Vier", "Fuenf", "Sechs", "Sieben", "Acht", "Neun"})
        db.InsertUserPlace(Place(n, 10, 50));
    }
    const std::string backup = withSettings ? f.Backup() + "/orte.~dt" : f.User("orte.~dt");
    EXPECT_TRUE(std::filesystem::exists(backup)) << backup;
    EXPECT_EQ(ReadAll(backup).size(), 11u * kPlaceRecordSize);
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  }
  QDir::setCurrent(before);
}

// A city file of five places around Munich.
class CityFile : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::vector<uint8_t> file;
    AppendRecord(file, "AAAAAAAAAAAA", 0, 0, "", 255, 6, 1);
    AppendRecord(file, "Augsburg", 10.898, 48.371, "D", 106, 0, 2);     // ~ 200000
    AppendRecord(file, "Dachau", 11.434, 48.260, "D", 94, 1, 3);        // ~ 50000
    AppendRecord(file, "Freising", 11.749, 48.403, "D", 94, 2, 4);
    AppendRecord(file, "München", 11.575, 48.137, "D", 122, 3, 5);      // ~ 1.26 million
    AppendRecord(file, "Sydney", 151.207, -33.868, "AUS", 132, 4, 6);
    AppendRecord(file, "ZZZZZZZZZZZZ", 0, 0, "", 255, 5, 0);
    WriteAll(f.User("akg.dtx"), file);
  }

  std::vector<std::string> Walk(const TMapCityFilter& filter, double lon = 11.575, double lat = 48.137,
                                double poleLat = 90, double poleLon = 0)
  {
    COrtSet db(f.Resolver(f.User("no-atlas")));
    std::vector<std::string> names;
    for (int guard = 0; guard < 20 && db.NextMapCity(lon, lat, poleLat, poleLon, filter); ++guard)
      names.push_back(db.FoundPlace.GetName());
    return names;
  }

  AtlasFolders f;
};

TEST_F(CityFile, NearestPlacesComeFromTheCityFileNearestFirst)
{
  // there is no user place file at all: the city file alone counts
  COrtSet db(f.Resolver(f.User("no-atlas")));
  std::vector<TPlaceRecord> list;
  db.NearestPlaces(list, 10, 11.575, 48.137);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(TrimBlanksRight(list[0].name), "München");
  EXPECT_EQ(list[0].prev, 0);
  EXPECT_EQ(TrimBlanksRight(list[1].name), "Dachau");
  EXPECT_NEAR(list[1].prev, 17, 1);
  EXPECT_EQ(TrimBlanksRight(list[4].name), "Sydney");

  list.clear();
  db.NearestPlaces(list, 2, 10.9, 48.4);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(TrimBlanksRight(list[0].name), "Augsburg");
  EXPECT_EQ(TrimBlanksRight(list[1].name), "Dachau");
}

TEST_F(CityFile, MapWalkReturnsEveryPassingCityOnceWithoutSkipping)
{
  TMapCityFilter all;
  all.flags = 1;
  all.minSize = 0;
  EXPECT_EQ(Walk(all), (std::vector<std::string>{"Augsburg", "Dachau", "Freising", "München", "Sydney"}));
  TMapCityFilter big;
  EXPECT_EQ(Walk(big), (std::vector<std::string>{"München", "Sydney"}));
  TMapCityFilter near;
  near.flags = 2;
  near.radiusKm = 40;
  EXPECT_EQ(Walk(near), (std::vector<std::string>{"Dachau", "Freising", "München"}));
  // only places within the radius: none around the far side of the globe
  EXPECT_TRUE(Walk(near, 151.207 - 180, 33.868).empty());
  EXPECT_EQ(Walk(near, 151.207, -33.868), (std::vector<std::string>{"Sydney"}));
  // near the meridian of 11.5 degrees east: its pole lies on the equator at 101.5 east
  TMapCityFilter line;
  line.flags = 4;
  line.distanceKm = 10;
  EXPECT_EQ(Walk(line, 0, 0, 0, 101.5), (std::vector<std::string>{"Dachau", "München"}));
}

TEST_F(CityFile, MapWalkReadsTheCityFileEvenAfterAUserPlaceLookup)
{
  f.CopyShipped("orte.dtx");
  COrtSet db(f.Resolver());
  db.InsertUserPlace(Place("Eigenort", 1, 1));
  ASSERT_TRUE(db.LookupPlace("Eigenort", '='));  // holds orte.dtx open
  TMapCityFilter big;
  std::vector<std::string> names;
  for (int guard = 0; guard < 20 && db.NextMapCity(0, 0, 90, 0, big); ++guard)
    names.push_back(db.FoundPlace.GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"München", "Sydney"}));
}

TEST(ShippedCityFile, HoldsTheBigCitiesInKeyOrder)
{
  const auto recs = Records(std::string(DALVOS_RESOURCE_DIR) + "/user/akg.dtx");
  ASSERT_GT(recs.size(), 1000u);
  for (std::size_t i = 2; i + 1 < recs.size(); ++i)
    ASSERT_LE(MakePlaceKey(recs[i - 1].name, recs[i - 1].country), MakePlaceKey(recs[i].name, recs[i].country));
  AtlasFolders f;
  f.CopyShipped("akg.dtx");
  COrtSet db(f.Resolver());
  std::vector<TPlaceRecord> list;
  db.NearestPlaces(list, 3, 13.41, 52.52);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_LT(list[0].prev, 5);
  bool berlin = false;
  for (const auto& r : list)
    berlin = berlin || TrimBlanksRight(r.name) == "Berlin";
  EXPECT_TRUE(berlin);
}

}  // namespace
