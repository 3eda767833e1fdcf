#include "app/program.h"
#include "shell/main_form.h"

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/kind_factory.h"
#include "calc/kinds/progressions.h"
#include "core/astro_math.h"
#include "core/data_dirs.h"
#include "core/parameter.h"
#include "../core/temp_home.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <map>

namespace {

// True once the process catches SIGTERM: from then on a terminate request is
// handled by the program instead of killing it (read from /proc, Linux only).
bool CatchesTerminate(qint64 pid)
{
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return false;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith("SigCgt:")) {
      const qulonglong mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
      return (mask >> (15 - 1)) & 1u;
    }
  }
  return false;
}

// Starts the program offscreen on an empty home folder of its own and waits
// until it catches terminate requests (from the first line of main on;
// loading the libraries may take a while on a busy machine).
void StartProgramIn(const QTemporaryDir& home, QProcess& p)
{
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(DALVOS_BINARY), {});
  ASSERT_TRUE(p.waitForStarted(20000));
  QElapsedTimer t;
  t.start();
  while (!CatchesTerminate(p.processId()) && p.state() == QProcess::Running && t.elapsed() < 30000)
    QThread::msleep(2);
  ASSERT_TRUE(CatchesTerminate(p.processId()));
}

}  // namespace

TEST(ProgramStart, MainWindowIsTitledDalvosAndOwnsTheSettings)
{
  auto w = std::make_unique<TMainForm>();
  w->show();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("DALVOS"));
  EXPECT_TRUE(w->isVisible());
  ASSERT_NE(w->Settings(), nullptr);
  EXPECT_EQ(Parameter(), w->Settings());
  w.reset();
}

// The horoscope model builds the horoscopes it links to (progressed points of
// a radix) through the kinds, which only the program start wires up.
TEST(ProgramStart, ARadixTakesItsProgressedPointsFromASecondaryProgression)
{
  SetHoroscopeFactory(nullptr);
  auto w = std::make_unique<TMainForm>();
  std::unique_ptr<THorBasis> radix = MakeHoroscope(0);
  ASSERT_NE(radix, nullptr);
  radix->Clear();
  radix->GetOrt().SetLongitude(11.5);
  radix->GetOrt().SetLatitude(48.1);
  radix->GetTime().SetJulianDay(2446636.0497);
  radix->SetStored(1);
  radix->GetPointValue(97, 0);
  THorBasis0* link = radix->Link(lsProgressed);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetKind(), 6);
  EXPECT_NE(dynamic_cast<THorSekundaer*>(link), nullptr);
  radix.reset();
  w.reset();
}

namespace {

// The Munich chart of 24 July 1986, 13:11 UT: Sun 121.34, Mercury 119.56.
std::unique_ptr<THorBasis> Munich1986()
{
  std::unique_ptr<THorBasis> radix = MakeHoroscope(0);
  radix->Clear();
  radix->GetOrt().SetLongitude(11.5755);
  radix->GetOrt().SetLatitude(48.1372);
  radix->GetTime().SetJulianDay(2446636.0497);
  radix->SetStored(1);
  return radix;
}

std::string OrbSetFile(const std::string& name)
{
  std::string path = DataFilePath(439);
  return path.replace(path.find("%s"), 2, name);
}

const char* const kGroupSets[] = {"KLASSIK", "UHR", "RHYTHMUS", "P_ASPEKT", "PAAR_ASP", "RAD_ERG", "DEUTUNG"};

}  // namespace

// A new user's charts show their aspects: the orb sets of the seven groups
// come with the program and land in the user's orb folder at the first start.
TEST(ProgramStart, AFreshInstallFindsTheAspectsOfTheRadix)
{
  TempHome home;
  std::string klassik;
  {
    auto w = std::make_unique<TMainForm>();
    klassik = OrbSetFile("KLASSIK");
    for (const char* name : kGroupSets)
      EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(OrbSetFile(name)))) << name;
    std::unique_ptr<THorBasis> radix = Munich1986();
    CAspekte* set = GlobalAspectSet();
    ASSERT_NE(set, nullptr);
    set->CalcAspectMatrix(radix.get(), nullptr, 0);
    EXPECT_EQ(set->CurrentSetName, "KLASSIK");
    EXPECT_EQ(set->GetAspectCode(1, 3), 1) << "Sun conjunct Mercury";
    EXPECT_EQ(set->GetAspectCode(3, 1), 1);
  }
  // A set the user deletes is not brought back at the next start: it is made
  // as any missing set, with the default aspects and no orbs.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(klassik)));
  {
    auto w = std::make_unique<TMainForm>();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(OrbSetFile("UHR"))));
    std::unique_ptr<THorBasis> radix = Munich1986();
    CAspekte* set = GlobalAspectSet();
    set->CalcAspectMatrix(radix.get(), nullptr, 0);
    EXPECT_EQ(set->Count(), 19);
    EXPECT_EQ(set->GetAspectOrb(1), 0.0);
    EXPECT_EQ(set->GetAspectCode(1, 3), 0);
  }
}

// Formula points are computed by the formula language, which the program
// start installs into the horoscope model.
TEST(ProgramStart, AFormulaPointIsTheValueOfItsFormula)
{
  auto w = std::make_unique<TMainForm>();
  std::unique_ptr<THorBasis> radix = MakeHoroscope(0);
  ASSERT_NE(radix, nullptr);
  radix->GetOrt().SetLongitude(11.5);
  radix->GetOrt().SetLatitude(48.1);
  radix->GetTime().SetJulianDay(2446636.0497);
  radix->SetStored(1);
  // The first formula point is the midpoint of Sun and Moon on a fresh start.
  ASSERT_EQ(HoroscopeSettings().FormulaText(71), "So/Mo");
  const double sun = radix->PlanetLongitude(1);
  const double moon = radix->PlanetLongitude(2);
  const double midpoint = Norm360(sun + NormRange(moon - sun, -180, 180) / 2);
  EXPECT_NEAR(radix->GetPointValue(71, 0), midpoint, 1e-9);
  radix.reset();
  w.reset();
}

// A terminate request that arrives while the program is still starting
// ends it as soon as its loop runs.
TEST(ProgramStart, TerminateDuringTheStartEndsTheProgram)
{
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcess p;
  ASSERT_NO_FATAL_FAILURE(StartProgramIn(home, p));
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(60000)) << "the program ignored a terminate request during its start";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(ProgramStart, ProgramComesUpAndQuitsCleanlyWritingItsSettings)
{
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcess p;
  ASSERT_NO_FATAL_FAILURE(StartProgramIn(home, p));
  // Still running after a while: the window came up and the loop runs.
  EXPECT_FALSE(p.waitForFinished(1500));
  ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  // The first run on an empty home wrote its settings with their defaults.
  QFile ini(home.path() + QStringLiteral("/config/DALVOS/DALVOS.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ini.readAll().contains("[Verzeichnisse]"));
  // The display settings and the symbol-font map went with it.
  const QString paramDir = home.path() + QStringLiteral("/data/DALVOS");
  EXPECT_TRUE(QDir(paramDir).exists());
}

// Files of the user's own beside the settings keep their names and their
// bytes through the program's start, its run and its end, which write the
// settings, even when their names look like those of scratch files.
TEST(ProgramStart, TheUsersFilesBesideTheSettingsStay)
{
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString folder = home.path() + QStringLiteral("/config/DALVOS/");
  ASSERT_TRUE(QDir().mkpath(folder));
  const std::map<QString, QByteArray> own = {
      {QStringLiteral("DALVOS.ini.backup"), "[Verzeichnisse]\r\nHoroskopDateien=/alt/\r\n"},
      {QStringLiteral("DALVOS.ini.sicher"), "[Fenster]\r\nLetzteDatei=KUNDEN.DAT\r\n"},
      {QStringLiteral("DALVOS.ini.Q7rT2b"), "vom Benutzer"},
  };
  for (const auto& [name, bytes] : own) {
    QFile f(folder + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    QProcess p;
    ASSERT_NO_FATAL_FAILURE(StartProgramIn(home, p));
    EXPECT_FALSE(p.waitForFinished(3500));
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    for (const auto& [name, bytes] : own) {
      QFile f(folder + name);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
      EXPECT_EQ(f.readAll(), bytes) << name.toStdString();
    }
  }
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("DALVOS.ini")).size() > 0);
}
