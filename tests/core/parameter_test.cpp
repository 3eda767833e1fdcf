#include "core/parameter.h"

#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/file_services.h"

#include "temp_home.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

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
  ASSERT_FALSE(QFileInfo::exists(QString::fromStdString(MainIni())));
  std::array<std::string, kDataFolderCount> folders;
  std::string mask, clockName;
  {
    CParameter p;
    EXPECT_EQ(Parameter(), &p);
    EXPECT_EQ(p.IniFile->FileName(), MainIni());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(MainIni())));  // created empty
    p.Load();
    folders = p.Folders;
    mask = p.FileMask;
    clockName = p.Main.Clock.Name;
    EXPECT_EQ(p.CurrentAyanamsa.GetName(), "Standard");
    EXPECT_EQ(p.ClockPlace.GetName(), p.Main.Clock.PlaceName);
  }
  EXPECT_EQ(Parameter(), nullptr);

  EXPECT_EQ(folders[dfHoroskopDateien], Data("DAT/"));
  EXPECT_EQ(folders[dfTextDateien], Data("WTEXT/"));
  EXPECT_EQ(folders[dfParameter], Data("WPARAM/"));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(Data("WASPORB"))).isDir());
  EXPECT_EQ(folders[dfEphemeriden], ResourceFolder() + "ephemeris/");
  EXPECT_EQ(mask, "*.DAT");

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
    EXPECT_EQ(TIniFile(MainIni()).ReadString("Verzeichnisse", "DateiMaske", ""), "*.DAT");
  }
  EXPECT_EQ(TIniFile(MainIni()).ReadString("Verzeichnisse", "DateiMaske", ""), "*.AAF");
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
  // The system clock is read in the clock chart's zone ("MES", -2 h by default).
  QDateTime local = QDateTime::currentDateTime();
  double wall = 2440587.5 + local.toSecsSinceEpoch() / 86400.0 + local.offsetFromUtc() / 86400.0;
  EXPECT_NEAR(p.ClockTime.GetJulianDay(), wall + p.Main.Clock.ZoneOffset / 24, 2.0 / 86400);
}

TEST_F(ParameterTest, PlanetListPositionLooksUpConfigurablePositions)
{
  CParameter p;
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
  EXPECT_EQ(p.Folders[dfHoroskopDateien], Home.Path() + "/config/DALVOS/eigene/");
  EXPECT_EQ(p.Folders[dfBackupDateien], Home.Path() + "/absolut/");
  EXPECT_EQ(p.Folders[dfParameter], Data("WPARAM/"));
  EXPECT_EQ(p.Folders[dfTextDateien], Data("WTEXT/"));
}

TEST_F(ParameterTest, DataFileTableMapsIdsToFoldersAndNames)
{
  CParameter p;
  p.Load();
  EXPECT_EQ(DataFilePath(439), Data("WASPORB/%s.INI"));
  EXPECT_EQ(DataFilePath(423), ResourceFolder() + "ephemeris/LRZ5_");
  EXPECT_EQ(DataFilePath(436), Data("WPARAM/orte.dtx"));
  EXPECT_EQ(DataFilePath(421), "");
  EXPECT_EQ(DataFilePath(454), "");
  // Names given in upper case are found in any case, and created as given.
  EXPECT_EQ(DataFilePath(441), Data("WPARAM/GRAFIK.INI"));
  WriteBytes(Data("WPARAM/grafik.ini"), "");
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
  SetResourceFolder(res);
  QDir().mkpath(QString::fromStdString(Data("WPARAM")));
  WriteBytes(Data("WPARAM/zeitzone.dtx"), "eigene");  // the user's own stays
  {
    CParameter p;
    p.Load();
    EXPECT_EQ(DataFilePath(453), res + "/fonts/DALVOS-2.ttf");  // read-only: not copied
    EXPECT_EQ(DataFilePath(436), Data("WPARAM/orte.dtx"));
    EXPECT_EQ(CopyShippedUserFiles(), std::vector<std::string>{});  // Load did it already
  }
  EXPECT_EQ(ReadBytes(Data("WPARAM/orte.dtx")), "orte");
  EXPECT_EQ(ReadBytes(Data("WPARAM/zeitzone.dtx")), "eigene");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Data("WPARAM/DALVOS-2.ttf"))));
  SetResourceFolder("");
}

TEST(DataFileTableTest, WithoutSettingsOnlyTheMainIniHasAPath)
{
  ASSERT_EQ(Parameter(), nullptr);
  EXPECT_EQ(DataFilePath(436), "");
  EXPECT_FALSE(DataFilePath(kMainIniFileId).empty());
}

}  // namespace
