/*
 * Checks the program's settings from first start to shutdown, together with the table that turns
 * file ids into paths. A CParameter opens or creates the main INI when it is constructed, Load()
 * fills its fields and falls back to defaults, and its destructor writes changes back; the many
 * inner braces exist to trigger that last step before the file is read. Folders are resolved
 * against the INI's own folder, the user's data folder or the shipped resources. The current
 * settings object, the program arguments and the resource folder are program-wide, so tests must
 * leave them as they found them.
 */
#include "core/parameter.h"

#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/file_services.h"

#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace {

// Each test gets a fresh home. The arguments are cleared on both sides because an INI named there
// replaces the default main INI, and a test that sets one must not pass it on to the next.
class ParameterTest : public ::testing::Test {
protected:
  ParameterTest() { SetProgramArguments({}); }
  ~ParameterTest() override { SetProgramArguments({}); }
  std::string MainIni() const { return Home.Path() + "/config/DALVOS/DALVOS.ini"; }
  std::string Data(const std::string& sub) const { return Home.Path() + "/data/DALVOS/" + sub; }
  TempHome Home;
};

TEST_F(ParameterTest, FirstStartWritesEveryDefaultAndTheSecondStartReadsItBack)
{
  // The test is only meaningful when no settings exist yet, so an INI already there stops it.
  ASSERT_FALSE(QFileInfo::exists(QString::fromStdString(MainIni())));
  std::array<std::string, kDataFolderCount> folders;
  std::string mask, clockName;
  {
    CParameter p;
    EXPECT_EQ(Parameter(), &p);
    EXPECT_EQ(p.IniFile->FileName(), MainIni());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(MainIni())));  // created empty
    p.Load();
    // Copied out because p ends with this block, and the second start has to be compared with the
    // first.
    folders = p.Folders;
    mask = p.FileMask;
    clockName = p.Main.Clock.Name;
    EXPECT_EQ(p.CurrentAyanamsa.GetName(), "Standard");
    EXPECT_EQ(p.ClockPlace.GetName(), "München");
    EXPECT_EQ(p.ClockPlace.CountryCode, "D");
    EXPECT_NEAR(p.ClockPlace.GetLongitude(), 11.65, 1e-9);
  }
  EXPECT_EQ(Parameter(), nullptr);

  EXPECT_EQ(folders[dfHoroskopDateien], Data("DAT/"));
  EXPECT_EQ(folders[dfTextDateien], Data("WTEXT/"));
  EXPECT_EQ(folders[dfParameter], Data("WPARAM/"));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(Data("WASPORB"))).isDir());
  // Ephemeris files are used where they are shipped, while the folders checked above belong to the
  // user's data.
  EXPECT_EQ(folders[dfEphemeriden], ResourceFolder() + "ephemeris/");
  EXPECT_EQ(mask, "*.DAT");

  // Read after the first object is gone, so these bytes include what its destructor wrote. A
  // second start and end that change nothing must reproduce them exactly.
  const std::string first = ReadBytes(MainIni());
  TIniFile ini(MainIni());
  EXPECT_EQ(ini.ReadString("Verzeichnisse", "HoroskopDateien", ""), Data("DAT/"));
  EXPECT_EQ(ini.ReadString("Verzeichnisse", "DateiMaske", ""), "*.DAT");
  EXPECT_EQ(ini.ReadSection("Ayanamsa").size(), 8u);
  for (const char* section : {"Uhrparameter", "Recherche", "Fenster", "Notizen", "Kartografie"})
    EXPECT_TRUE(ini.SectionExists(section)) << section;

  {
    CParameter p;
    p.Load();
    EXPECT_EQ(p.Folders, folders);
    EXPECT_EQ(p.FileMask, mask);
    EXPECT_EQ(p.Main.Clock.Name, clockName);
  }
  EXPECT_EQ(ReadBytes(MainIni()), first);  // nothing new, nothing lost
}

TEST_F(ParameterTest, ChangedSettingsAreWrittenOnlyAtTheEnd)
{
  {
    CParameter p;
    p.Load();
  }
  {
    CParameter p;
    p.Load();
    p.FileMask = "*.AAF";
    // A separate TIniFile reads the disk, not the memory of p: while p lives the file still has
    // the old mask, and only the end of the block brings the new one.
    EXPECT_EQ(TIniFile(MainIni()).ReadString("Verzeichnisse", "DateiMaske", ""), "*.DAT");
  }
  EXPECT_EQ(TIniFile(MainIni()).ReadString("Verzeichnisse", "DateiMaske", ""), "*.AAF");
}

TEST_F(ParameterTest, ChangedClockPlaceIsTheOneSavedAndReadAtTheNextStart)
{
  {
    CParameter p;
    p.Load();
    p.ClockPlace.SetName("Berlin");
    p.ClockPlace.CountryCode = "D";
    p.ClockPlace.SetLongitude(13.4);
    p.ClockPlace.SetLatitude(52.5167);
  }
  // Opened after the block, since the changed place reaches the file only when p is destroyed.
  TIniFile ini(MainIni());
  EXPECT_EQ(ini.ReadString("Uhrparameter", "Ort", ""), "Berlin");
  CParameter p;
  p.Load();
  EXPECT_EQ(p.ClockPlace.GetName(), "Berlin");
  EXPECT_NEAR(p.ClockPlace.GetLongitude(), 13.4, 1e-4);
  EXPECT_NEAR(p.ClockPlace.GetLatitude(), 52.5167, 1e-4);
}

TEST_F(ParameterTest, FoldersAndNamesOutsideWindows1252SurviveTheNextStart)
{
  struct Case {
    const char* folder;
    bool utf8;  // the file needs the UTF-8 form
  } cases[] = {{"Łódź-Horoskope", true}, {"Гороскопы", true}, {"Müller Straße", false}};
  // All cases share one home, and so one INI. The last case thus also shows that a file written as
  // UTF-8 goes back to Windows-1252 once no name needs more.
  for (const Case& c : cases) {
    const std::string folder = Home.Path() + "/" + c.folder + "/";
    // The folder has to exist, because Load() replaces a stored folder it cannot find with the
    // default.
    QDir().mkpath(QString::fromStdString(folder));
    {
      CParameter p;
      p.Load();
      p.Folders[dfHoroskopDateien] = folder;
      p.Main.Windows.LastFile = folder + c.folder + ".DAT";
    }
    // rfind with position 0 can match only at the very start, so this asks whether the file begins
    // with the UTF-8 byte order mark.
    EXPECT_EQ(ReadBytes(MainIni()).rfind("\xEF\xBB\xBF", 0) == 0, c.utf8) << c.folder;
    CParameter p;
    p.Load();
    EXPECT_EQ(p.Folders[dfHoroskopDateien], folder);
    EXPECT_EQ(p.Main.Windows.LastFile, folder + c.folder + ".DAT");
  }
}

TEST_F(ParameterTest, MainIniWrittenInWindows1252ReadsAsBefore)
{
  QDir().mkpath(QString::fromStdString(Home.Path() + "/config/DALVOS"));
  // On disk the folder name is UTF-8, two bytes for each ü, while the INI below spells it with the
  // single byte FC. Load() finds the folder only if it converts the one into the other.
  QDir().mkpath(QString::fromStdString(Home.Path() + "/Horoskope f\xC3\xBCr J\xC3\xBCrgen"));
  // The literal is split after \xF8 because the letters b and e that follow are hex digits and
  // would be taken into the escape.
  const std::string old = "[Verzeichnisse]\r\nHoroskopDateien=" + Home.Path() +
                          "/Horoskope f\xFCr J\xFCrgen/\r\n[Uhrparameter]\r\nOrt=K\xF8" "benhavn\r\nLand=DK\r\n";
  WriteBytes(MainIni(), old);
  {
    CParameter p;
    p.Load();
    EXPECT_EQ(p.Folders[dfHoroskopDateien], Home.Path() + "/Horoskope für Jürgen/");
    EXPECT_EQ(p.ClockPlace.GetName(), "København");
  }
  // Written back in its own code page and with its own line ends.
  const std::string now = ReadBytes(MainIni());
  EXPECT_NE(now.rfind("[Verzeichnisse]\r\nHoroskopDateien=", 0), std::string::npos);
  EXPECT_NE(now.find("/Horoskope f\xFCr J\xFCrgen/\r\n"), std::string::npos);
  EXPECT_NE(now.find("Ort=K\xF8" "benhavn\r\n"), std::string::npos);
  // Counts line feeds without a carriage return before them: "a\r\nb\n" would give 1. Lines added
  // by this start must follow the file's own line ends too.
  size_t bareLf = 0;
  for (size_t i = 0; i < now.size(); ++i) bareLf += now[i] == '\n' && (i == 0 || now[i - 1] != '\r');
  EXPECT_EQ(bareLf, 0u);
}

TEST_F(ParameterTest, ReadOnlyMainIniIsReadButNeverWritten)
{
  QDir().mkpath(QString::fromStdString(Home.Path() + "/config/DALVOS"));
  WriteBytes(MainIni(), "[Verzeichnisse]\nDateiMaske=*.TXT\n");
  ::chmod(MainIni().c_str(), 0444);
  TScriptedDialogScope script;
  {
    CParameter p;
    p.Load();
    EXPECT_EQ(p.FileMask, "*.TXT");
    // Gives the destructor something to save, so that the write is really attempted and refused.
    p.FileMask = "*.AAF";
  }
  ASSERT_EQ(script->Messages.size(), 1u);  // the user is told once
  EXPECT_EQ(script->Messages[0].Type, mtWarning);
  EXPECT_NE(script->Messages[0].Message.find("schreibgeschützt"), std::string::npos);
  EXPECT_EQ(ReadBytes(MainIni()), "[Verzeichnisse]\nDateiMaske=*.TXT\n");
  ::chmod(MainIni().c_str(), 0644);
}

TEST_F(ParameterTest, ClockTimeIsNowInUniversalTime)
{
  CParameter p;
  p.Load();
  EXPECT_EQ(p.ClockTime.GetZoneOffset(), 0);
  EXPECT_EQ(p.ClockTime.GetZoneName(), "GMT");
  // The true moment of the system clock, whatever zone the machine or the
  // clock chart ("MES", -2 h by default) runs in.
  const double now = 2440587.5 + static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 86400000.0;
  // The epoch of 1970 is Julian day 2440587.5, and 86400000 milliseconds make a day. Two seconds
  // are allowed between loading the clock and reading it here.
  EXPECT_NEAR(p.ClockTime.GetJulianDay(), now, 2.0 / 86400);
}

TEST_F(ParameterTest, PlanetListPositionLooksUpConfigurablePositions)
{
  CParameter p;
  // Positions are found by searching the table for the code: 24 now stands at index 20, so 20
  // comes back. A code that is not in the table, such as 30, gives 0.
  p.PlanetTable[20] = 24;
  EXPECT_EQ(p.PlanetListPosition(12), 12);
  EXPECT_EQ(p.PlanetListPosition(24), 20);
  EXPECT_EQ(p.PlanetListPosition(30), 0);
  EXPECT_EQ(p.GetLunarNodeCode(), 11);
}

TEST_F(ParameterTest, IniArgumentChoosesTheMainIniAndItsFolderHoldsTheDefaults)
{
  std::string dir = Home.Path() + "/portabel";
  QDir().mkpath(QString::fromStdString(dir));
  WriteBytes(dir + "/second.INI", "");
  WriteBytes(dir + "/x.dat", "");
  // The first argument that is an existing INI file wins, whatever the case of its extension. A
  // missing file, a file of another kind and a folder are passed over.
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{}, ""},
      {{dir + "/missing.ini", dir + "/second.INI"}, dir + "/second.INI"},
      {{dir + "/x.dat"}, ""},
      {{dir}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FindIniArgument(c.args), c.expected);

  // Set before p is constructed, since the constructor already settles which INI is used and with
  // it IniFolder.
  SetProgramArguments({dir + "/x.dat", dir + "/second.INI"});
  EXPECT_EQ(DataFilePath(kMainIniFileId), dir + "/second.INI");
  CParameter p;
  EXPECT_EQ(p.IniFolder, dir + "/");
  p.Load();
  EXPECT_EQ(p.Folders[dfHoroskopDateien], dir + "/DAT/");
  // No atlas beside the INI: the shipped one.
  EXPECT_EQ(p.Folders[dfQuendal55], ResourceFolder() + "atlas/");
}

TEST_F(ParameterTest, StoredFoldersAreCheckedAndFallBackToTheirDefaults)
{
  QDir().mkpath(QString::fromStdString(Home.Path() + "/config/DALVOS/eigene"));
  QDir().mkpath(QString::fromStdString(Home.Path() + "/absolut"));
  WriteBytes(MainIni(),
             "[Verzeichnisse]\n"
             "HoroskopDateien=eigene\\\n"                           // relative, backslash
             "BackupDateien=" + Home.Path() + "/absolut\n"          // absolute, no slash
             "Parameter=C:\\gibt\\es\\nicht\\\n"                    // nowhere
             "Text-Dateien=\n");
  CParameter p;
  p.Load();
  // A relative folder is taken from the INI's folder, not from the working directory, and its
  // backslash becomes a slash.
  EXPECT_EQ(p.Folders[dfHoroskopDateien], Home.Path() + "/config/DALVOS/eigene/");
  // The slash at the end is added on loading, so code can append a file name directly to any of
  // these.
  EXPECT_EQ(p.Folders[dfBackupDateien], Home.Path() + "/absolut/");
  // A folder that does not exist and an empty value both end at the default.
  EXPECT_EQ(p.Folders[dfParameter], Data("WPARAM/"));
  EXPECT_EQ(p.Folders[dfTextDateien], Data("WTEXT/"));
}

TEST_F(ParameterTest, DataFileTableMapsIdsToFoldersAndNames)
{
  CParameter p;
  p.Load();
  // Some entries are not finished file names: this one keeps a %s for the caller to fill in, and
  // the next is only the beginning of a name. Ids without an entry give an empty path.
  EXPECT_EQ(DataFilePath(439), Data("WASPORB/%s.INI"));
  EXPECT_EQ(DataFilePath(423), ResourceFolder() + "ephemeris/LRZ5_");
  EXPECT_EQ(DataFilePath(436), Data("WPARAM/orte.dtx"));
  EXPECT_EQ(DataFilePath(421), "");
  // The square chart's own layout file.
  EXPECT_EQ(DataFilePath(454), Data("WGRAFDEF/indisch.gdf"));
  // The zone offsets to the second beside the atlas's zone file.
  EXPECT_EQ(DataFilePath(455), ResourceFolder() + "atlas/ZON_SEC.55");
  EXPECT_EQ(DataFilePath(456), "");
  // Names given in upper case are found in any case, and created as given.
  EXPECT_EQ(DataFilePath(441), Data("WPARAM/GRAFIK.INI"));
  WriteBytes(Data("WPARAM/grafik.ini"), "");
  // The same id now gives another spelling, so the folder is searched on each call and not
  // remembered from the first.
  EXPECT_EQ(DataFilePath(441), Data("WPARAM/grafik.ini"));
}

TEST_F(ParameterTest, ShippedFilesComeFromTheResourcesAndUserFilesAreCopiedOnce)
{
  const std::string res = Home.Path() + "/resources";
  QDir().mkpath(QString::fromStdString(res + "/atlas"));
  QDir().mkpath(QString::fromStdString(res + "/fonts"));
  WriteBytes(res + "/atlas/ORTE.DTX", "orte");
  WriteBytes(res + "/atlas/zeitzone.dtx", "zonen");
  WriteBytes(res + "/fonts/DALVOS-2.ttf", "font");
  // Has to come before Load(), which copies the shipped files the user lacks.
  SetResourceFolder(res);
  QDir().mkpath(QString::fromStdString(Data("WPARAM")));
  WriteBytes(Data("WPARAM/zeitzone.dtx"), "eigene");  // the user's own stays
  {
    CParameter p;
    p.Load();
    EXPECT_EQ(DataFilePath(453), res + "/fonts/DALVOS-2.ttf");  // read-only: not copied
    EXPECT_EQ(DataFilePath(436), Data("WPARAM/orte.dtx"));
    // The function returns the names it copied; an empty list shows that a second call finds
    // nothing left to do.
    EXPECT_EQ(CopyShippedUserFiles(), std::vector<std::string>{});  // Load did it already
  }
  // The shipped file is ORTE.DTX, but the copy gets the lower-case name from the table.
  EXPECT_EQ(ReadBytes(Data("WPARAM/orte.dtx")), "orte");
  EXPECT_EQ(ReadBytes(Data("WPARAM/zeitzone.dtx")), "eigene");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Data("WPARAM/DALVOS-2.ttf"))));
  SetResourceFolder("");
}

// The orb sets come on a fresh install only: an orb folder that holds any of
// them (in any spelling) is the user's, and a set missing there stays missing.
TEST_F(ParameterTest, OrbSetsAreCopiedIntoAnOrbFolderThatHoldsNoneOfThem)
{
  const std::string res = Home.Path() + "/resources";
  QDir().mkpath(QString::fromStdString(res + "/orbs"));
  WriteBytes(res + "/orbs/KLASSIK.INI", "klassik");
  WriteBytes(res + "/orbs/UHR.INI", "uhr");
  SetResourceFolder(res);
  {
    CParameter p;
    p.Load();
  }
  EXPECT_EQ(ReadBytes(Data("WASPORB/KLASSIK.INI")), "klassik");
  EXPECT_EQ(ReadBytes(Data("WASPORB/UHR.INI")), "uhr");

  QFile::remove(QString::fromStdString(Data("WASPORB/KLASSIK.INI")));
  // The one set left is now uhr.ini. If the check compared spellings exactly, the folder would
  // seem to hold none of the sets and both would be copied again.
  QFile::rename(QString::fromStdString(Data("WASPORB/UHR.INI")), QString::fromStdString(Data("WASPORB/uhr.ini")));
  {
    CParameter p;
    p.Load();
    EXPECT_EQ(CopyShippedUserFiles(), std::vector<std::string>{});
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Data("WASPORB/KLASSIK.INI"))));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Data("WASPORB/UHR.INI"))));
  SetResourceFolder("");
}

TEST(DataFileTableTest, WithoutSettingsOnlyTheMainIniHasAPath)
{
  // A plain test without the fixture: it needs a moment when no CParameter is alive, which holds
  // only if every earlier test has destroyed its own.
  ASSERT_EQ(Parameter(), nullptr);
  EXPECT_EQ(DataFilePath(436), "");
  EXPECT_FALSE(DataFilePath(kMainIniFileId).empty());
}

// A settings save that a crash stops leaves its scratch file beside the
// settings; the next start removes it, and so does the next save.
TEST_F(ParameterTest, ScratchFileOfAStoppedSettingsSaveGoesAtTheNextStartOrSave)
{
  { CParameter first; }
  // Leaves behind what an interrupted save would: a hidden file named after the INI with a tag of
  // six characters, holding half a section. ASSERT_TRUE returns from the function it stands in, so
  // the lambda must return nothing.
  const auto stoppedSave = [&](const std::string& tag) {
    QFile left(QString::fromStdString(Home.Path() + "/config/DALVOS/.DALVOS.ini.~" + tag));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("[Halb]\r\ngeschrieben=");
  };
  stoppedSave("Ab12Cd");
  {
    CParameter p;
    // The constructor alone has cleaned up, as Load() has not been called.
    EXPECT_TRUE(LeftoverTempsOf(MainIni()).empty());
    // This one appears while p is running, so only the save that follows can remove it.
    stoppedSave("Xy34Zw");
    p.IniFile->WriteString("Test", "Wert", "1");
    ASSERT_TRUE(p.IniFile->UpdateFile());
    EXPECT_TRUE(LeftoverTempsOf(MainIni()).empty());
  }
  // QDir::Files lists visible names only; hidden scratch files are covered by LeftoverTempsOf
  // above.
  EXPECT_EQ(QDir(QString::fromStdString(Home.Path() + "/config/DALVOS")).entryList(QDir::Files),
            QStringList{"DALVOS.ini"});
}

// Files of the user's own beside the settings, with names the program might
// have made in another life ("DALVOS.ini." and six letters), stay through
// every start and every settings save.
TEST_F(ParameterTest, TheUsersFilesBesideTheSettingsStayThroughStartsAndSaves)
{
  { CParameter first; }
  const std::map<std::string, std::string> own = {
      {"DALVOS.ini.backup", "[Meine]\r\nSicherung=1\r\n"},
      {"DALVOS.ini.sicher", "[Meine]\r\nSicherung=2\r\n"},
      {"DALVOS.ini.A1b2C3", "vom Benutzer"},
  };
  const std::string folder = Home.Path() + "/config/DALVOS/";
  for (const auto& [name, bytes] : own) WriteBytes(folder + name, bytes);
  for (int start = 0; start < 2; ++start) {
    CParameter p;
    p.Load();
    for (int save = 0; save < 3; ++save) {
      // The value changes each time, so each of the three saves has something new to write.
      p.IniFile->WriteInteger("Test", "Wert", save);
      ASSERT_TRUE(p.IniFile->UpdateFile()) << p.IniFile->LastError();
    }
  }
  for (const auto& [name, bytes] : own) EXPECT_EQ(ReadBytes(folder + name), bytes) << name;
}

// Programs that start and save their settings at the same time: no save
// fails, and each program's last value stands in the file afterwards.
TEST_F(ParameterTest, SettingsSavesOfSeveralProgramsAtOnceNeverFail)
{
  { CParameter first; }
  constexpr int kPrograms = 4;
  constexpr int kSaves = 300;
  // The pipe serves as a starting gate. Nothing is ever written to it: a child's read() returns
  // only when the last writing end is closed, which the parent does after all children exist.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> programs;
  for (int k = 0; k < kPrograms; ++k) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      // The child has closed its inherited writing end by now; with its own copy open, it would
      // wait for itself forever.
      char c = 0;
      (void)!::read(gate[0], &c, 1);
      int failed = 0;
      {
        // The braces destroy p before _exit(), which runs no destructors, so the save at the end
        // of the settings takes part in the contest too.
        CParameter p;
        for (int i = 1; i <= kSaves; ++i) {
          p.IniFile->WriteInteger("Test", "Programm" + std::to_string(k), i);
          // Counted and not asserted, as a failure noted in the child would never reach the
          // parent's test result. The count travels as the exit status, which has only 8 bits: 256
          // failures would look like 0, hence the cap at 100.
          if (!p.IniFile->UpdateFile()) ++failed;
        }
      }
      ::_exit(std::min(failed, 100));
    }
    ASSERT_GT(pid, 0);
    programs.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // all start now
  for (int k = 0; k < kPrograms; ++k) {
    int status = 0;
    ASSERT_EQ(::waitpid(programs[k], &status, 0), programs[k]);
    // A child ended by a signal has no exit status to read, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status)) << "program " << k;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed saves of program " << k;
  }
  // Each program writes a key of its own. All four can stand at 300 only if a save keeps what the
  // others wrote in the meantime and does not put its own older picture of the file in their
  // place.
  TIniFile ini(MainIni());
  for (int k = 0; k < kPrograms; ++k)
    EXPECT_EQ(ini.ReadInteger("Test", "Programm" + std::to_string(k), 0), kSaves) << "program " << k;
  EXPECT_TRUE(LeftoverTempsOf(MainIni()).empty());
}

}  // namespace
