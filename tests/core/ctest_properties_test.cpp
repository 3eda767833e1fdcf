// What CTest made of the properties the test programs give their tests: each
// test ends within its time limit, runs on the platform it was meant for and,
// in the programs that convert with LibreOffice, shares the run's server; and
// fonts measure at 96 dpi in every test process, whatever the machine.
#include <QFont>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct TTestProperties {
  QString Name;
  QString Program;
  QJsonValue Timeout;
  QStringList Environment;
  QStringList Modification;
  QStringList Fixtures;
};

// Accepts a property given either as an array or as a single string; other kinds of value give an
// empty list.
QStringList Strings(const QJsonValue& v)
{
  QStringList out;
  if (v.isArray())
    for (const QJsonValue& e : v.toArray()) out << e.toString();
  else if (v.isString())
    out << v.toString();
  return out;
}

// Asks CTest for its test list as JSON without running the tests. A failed start, a timeout or
// unreadable output gives an empty list, which the caller's minimum count then rejects.
std::vector<TTestProperties> ReadCTestList()
{
  QProcess ctest;
  ctest.setWorkingDirectory(QStringLiteral(DALVOS_BUILD_DIR));
  ctest.start(QStringLiteral(DALVOS_CTEST_COMMAND), {QStringLiteral("--show-only=json-v1")});
  if (!ctest.waitForFinished(120000)) {
    ctest.kill();
    // Waits for the killed process to end before the QProcess object is destroyed.
    ctest.waitForFinished();
    ADD_FAILURE() << "ctest --show-only did not finish";
    return {};
  }
  const QJsonDocument doc = QJsonDocument::fromJson(ctest.readAllStandardOutput());
  std::vector<TTestProperties> out;
  for (const QJsonValue& t : doc.object().value(QStringLiteral("tests")).toArray()) {
    TTestProperties p;
    const QJsonObject test = t.toObject();
    p.Name = test.value(QStringLiteral("name")).toString();
    const QJsonArray command = test.value(QStringLiteral("command")).toArray();
    // Takes the part after the last slash, so a command such as "/build/test_core" gives
    // "test_core". Without a command the name stays empty and the caller skips the entry.
    if (!command.isEmpty()) p.Program = command.first().toString().section(QLatin1Char('/'), -1);
    for (const QJsonValue& prop : test.value(QStringLiteral("properties")).toArray()) {
      const QString name = prop.toObject().value(QStringLiteral("name")).toString();
      const QJsonValue value = prop.toObject().value(QStringLiteral("value"));
      if (name == QLatin1String("TIMEOUT")) p.Timeout = value;
      else if (name == QLatin1String("ENVIRONMENT")) p.Environment = Strings(value);
      else if (name == QLatin1String("ENVIRONMENT_MODIFICATION")) p.Modification = Strings(value);
      else if (name == QLatin1String("FIXTURES_REQUIRED")) p.Fixtures = Strings(value);
    }
    out.push_back(p);
  }
  return out;
}

} // namespace

TEST(CTestProperties, EveryTestHasItsTimeLimitPlatformAndSharedOffice)
{
  const QStringList officePrograms = QStringLiteral(DALVOS_OFFICE_TEST_PROGRAMS).split(QLatin1Char(','));
  const std::vector<TTestProperties> tests = ReadCTestList();
  // Without this minimum an empty list would pass, since the loop below would find no faults.
  ASSERT_GT(tests.size(), 1000u) << "the build's test list";
  int faults = 0;
  for (const TTestProperties& t : tests) {
    if (t.Program.isEmpty() || !t.Program.startsWith(QLatin1String("test_"))) continue; // the office's stop step
    // Drops the five characters of "test_", leaving the name as the office program list spells it.
    const QString folder = t.Program.mid(5);
    const bool underWindowManager = t.Name.contains(QLatin1String("UnderWindowManager"));
    QStringList wrong;
    if (t.Timeout.toDouble() != 300.0) wrong << QStringLiteral("time limit %1").arg(t.Timeout.toVariant().toString());
    const QString platform = underWindowManager ? QStringLiteral("DALVOS_TEST_WINDOW_MANAGER=1")
                                                : QStringLiteral("QT_QPA_PLATFORM=offscreen");
    // Exactly one variable may be set. Only its beginning is compared, so text after the platform
    // name is accepted.
    if (t.Environment.size() != 1 || !t.Environment.first().startsWith(platform))
      wrong << QStringLiteral("environment [%1]").arg(t.Environment.join(QLatin1Char(';')));
    // An office program needs both the fixture, which ties it to the shared server, and a single
    // modification that sets the server's folder.
    if (officePrograms.contains(folder) &&
        (!t.Fixtures.contains(QLatin1String("dalvos_office")) || t.Modification.size() != 1 ||
         !t.Modification.first().startsWith(QLatin1String("DALVOS_OFFICE_DIR=set:"))))
      wrong << QStringLiteral("office [%1] [%2]").arg(t.Fixtures.join(QLatin1Char(';')), t.Modification.join(QLatin1Char(';')));
    // Every faulty test is counted, but only the first ten are described, so one broken setting
    // does not flood the output with a message per test.
    if (!wrong.isEmpty() && ++faults <= 10)
      ADD_FAILURE() << t.Name.toStdString() << " (" << t.Program.toStdString() << "): " << wrong.join(QStringLiteral(", ")).toStdString();
  }
  EXPECT_EQ(faults, 0) << "tests whose properties did not apply";
}

TEST(CTestProperties, FontsMeasureAtNinetySixDpi)
{
  // The variable has to be present in this process already. The size check below then shows its
  // effect: 12 pt * 96 / 72 = 16 pixels.
  EXPECT_EQ(qgetenv("QT_FONT_DPI"), QByteArray("96"));
  QFont twelve(QStringLiteral("DejaVu Sans"));
  twelve.setPointSizeF(12.0);
  EXPECT_EQ(QFontInfo(twelve).pixelSize(), 16) << "12 pt at 96 dpi";
}
