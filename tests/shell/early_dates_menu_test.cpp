// Every command of the main menu over a birth before the ephemeris files of
// the outer planets, as a user chooses it with that birth's chart or its
// entry in the file window in front: each either works without the points
// that cannot be computed or says why it does not. None lets the failure
// out of the command, where the user would learn nothing of it.
#include "data/ui/data_entry_dialog.h"
#include "details/line_views.h"
#include "core/ui/high_edit.h"
#include "details/pair_form.h"
#include "formula/ui/deutungs_form.h"
#include "shell/file_dialog.h"
#include "tests/shell/year300_reference.h"
#include "tests/core/keep_picture.h"
#include "tests/shell/chart_window_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <set>
#include <functional>
#include <map>

namespace {

class EarlyDatesMenuTest : public ChartCommandsTest {
protected:
  EarlyDatesMenuTest()
  {
    // The dialogs of the commands answer as a user who goes on: the entry
    // of a derived horoscope with "Grafik", the parameters of the lists with
    // OK, a file to write into the home folder, the printer into a PDF file.
    Dialogs->DialogHandlers["TdlgEingabe"] = [](QObject* object) {
      auto* d = qobject_cast<TdlgEingabe*>(object);
      if (!d) return int(erCancel);
      d->btGrafikClick();
      QApplication::processEvents();
      return d->result();
    };
    for (const char* name :
         {"dlgDasaParameter", "dlgDirektionsParameter", "dlgMundan", "dlgRhythmusParameter", "dlgTransitParameter"})
      Dialogs->DialogHandlers[name] = [](QObject*) { return int(mrOk); };
    Dialogs->DialogHandlers["HorSaveDialog"] = [this](QObject* object) {
      auto* d = qobject_cast<TFileDialog*>(object);
      if (!d) return int(mrCancel);
      d->FileName = QString::fromStdString(Home.File("ausgabe" + std::to_string(++Written) + ".rtf"));
      d->Files = {d->FileName};
      return int(mrOk);
    };
    Dialogs->DialogHandlers["QPrintDialog"] = [this](QObject* object) {
      auto* d = qobject_cast<QPrintDialog*>(object);
      if (!d) return int(mrCancel);
      d->printer()->setOutputFormat(QPrinter::PdfFormat);
      d->printer()->setOutputFileName(QString::fromStdString(Home.File("druck.pdf")));
      return int(mrOk);
    };
  }

  // The birth of 1 July 300 in Rome as another program's exchange file has
  // it, opened with "Öffnen"; its entry chosen.
  IFileWindow* OpenRecord()
  {
    const std::string path = Home.File("frueh.aaf");
    WriteBytes(path, "#A93:Iulius,Gaius,*,1.7.300,12:00,Roma,I\r\n#B93:*,41n54,12e29,0hE00,0\r\n\r\n");
    IFileWindow* file = OpenFile(path);
    if (file) ClickRow(file, 0);
    return file;
  }
  // The same birth's chart, from the entry's "Horoskop".
  QMdiSubWindow* OpenChart()
  {
    IFileWindow* file = OpenRecord();
    if (!file) return nullptr;
    Main->Action("menHoroskop")->trigger();
    QApplication::processEvents();
    IChildWindow* chart = Main->FindChildWindow(fcActiveOrLast, ckChart);
    return chart ? chart->MdiWindow() : nullptr;
  }
  void CloseAll()
  {
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    QApplication::processEvents();
  }
  // The birth's chart or its entry in front, the other windows closed; the
  // windows a command left holding the birth are taken again.
  bool Front(bool chart)
  {
    auto* file = dynamic_cast<IFileWindow*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
    const bool fileHolds = file && file->Datei() && file->Datei()->Count() == 1 &&
                           file->Datei()->GetFileName() == Home.File("frueh.aaf");
    auto* shown = dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
    const THorBasis* h = shown && shown->HoroscopeCount() == 1 ? shown->GetChartHoroscope(0) : nullptr;
    const bool chartHolds = h && h->GetKind() == 0 && h->DisplayName() == "Gaius Iulius" &&
                            std::abs(h->GetTime().GetJulianDay() - 1830815.0) < 1e-6;
    if (!fileHolds || (chart && !chartHolds)) {
      CloseAll();
      return chart ? OpenChart() != nullptr : OpenRecord() != nullptr;
    }
    for (QMdiSubWindow* sub : Area().subWindowList())
      if (sub != file->MdiWindow() && (!chart || sub != shown)) delete sub;
    QApplication::processEvents();
    if (chart) Activate(shown);
    else ClickRow(file, 0);
    return true;
  }
  // The commands of the main window's own menus.
  std::vector<std::string> MenuCommands()
  {
    std::vector<std::string> names;
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
      for (QAction* a : actions) {
        if (a->menu()) {
          walk(a->menu()->actions());
          continue;
        }
        const std::string name = a->objectName().toStdString();
        // "Beenden" ends the program.
        if (name.empty() || a->isSeparator() || a->parent() != Main.get() || name == "menBeenden") continue;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      }
    };
    walk(Main->menuBar()->actions());
    return names;
  }
  int Written = 0;
};

TEST_F(EarlyDatesMenuTest, NoCommandOfTheMenuLetsTheFailureOut)
{
  const struct {
    const char* Name;
    bool Chart;
  } sources[] = {{"the chart in front", true}, {"the entry in the file window", false}};
  const std::vector<std::string> commands = MenuCommands();
  for (const auto& source : sources) {
    SCOPED_TRACE(source.Name);
    int chosen = 0;
    // The options of the lists, and what was said when they were shown.
    const std::map<std::string, std::string> lists = {{"menTransitliste", "dlgTransitParameter"},
                                                      {"menDirektionsliste", "dlgDirektionsParameter"}};
    std::map<std::string, size_t> saidBeforeOptions;
    for (const auto& [command, dialog] : lists)
      Dialogs->DialogHandlers[dialog] = [&, dialog = dialog](QObject*) {
        saidBeforeOptions[dialog] = Dialogs->Messages.size();
        return int(mrOk);
      };
    for (const std::string& name : commands) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(Front(source.Chart));
      QAction* action = Main->findChild<QAction*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
      ASSERT_NE(action, nullptr);
      if (!action->isEnabled() || !action->isVisible()) continue;
      ++chosen;
      Dialogs->Messages.clear();
      saidBeforeOptions.clear();
      try {
        action->trigger();
        QApplication::processEvents();
      } catch (const std::exception& e) {
        ADD_FAILURE() << "the command let out: " << e.what();
      }
      // What a command says, it says once.
      std::set<std::string> said;
      for (const TMessageLayout& m : Dialogs->Messages) EXPECT_TRUE(said.insert(m.Message).second) << "said twice: " << m.Message;
      // A list that cannot run says why once, after the OK of its options.
      if (const auto list = lists.find(name); list != lists.end()) {
        ASSERT_EQ(saidBeforeOptions.count(list->second), 1u) << "the options are shown";
        EXPECT_EQ(saidBeforeOptions[list->second], 0u) << "nothing said before them";
        EXPECT_EQ(Dialogs->Messages.size(), 1u);
      }
    }
    EXPECT_GT(chosen, 60) << "the commands of the menus";
  }
  CloseAll();
}

// "1-Primär nach Kühr..." of the birth: the chart shows the directed Sun to
// Mars beside the birth and says which points it leaves out.
TEST_F(EarlyDatesMenuTest, APrimaryDirectionOfTheBirthShowsWhatCanBeComputed)
{
  ASSERT_NE(OpenChart(), nullptr);
  Dialogs->Messages.clear();
  try {
    Main->Action("menPrimaer")->trigger();
    QApplication::processEvents();
  } catch (const std::exception& e) {
    FAIL() << "the command let out: " << e.what();
  }
  auto* chart = dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  ASSERT_NE(chart, nullptr);
  THorBasis* directed = chart->GetChartHoroscope(1);
  ASSERT_NE(directed, nullptr);
  EXPECT_EQ(directed->GetFullKindTitle(0), "Primär-Kühr");
  for (int p = 1; p <= 5; ++p) EXPECT_TRUE(directed->IsPointSelected(p)) << PlanetName(p);
  for (int p = 6; p <= 10; ++p) EXPECT_FALSE(directed->IsPointSelected(p)) << PlanetName(p);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message.rfind("Jupiter, Saturn, Uranus, Neptun, Pluto", 0), 0u)
      << Dialogs->Messages[0].Message;
}

// "Tagesstadthoroskop..." of the birth searches a moment through all its
// points, which the ephemeris cannot give: "Grafik" says why and the entry
// stays open.
TEST_F(EarlyDatesMenuTest, ADayCityHoroscopeOfTheBirthIsRefusedWithTheReason)
{
  ASSERT_NE(OpenChart(), nullptr);
  Dialogs->Messages.clear();
  bool stayedOpen = false;
  Dialogs->DialogHandlers["TdlgEingabe"] = [&](QObject* object) {
    auto* d = qobject_cast<TdlgEingabe*>(object);
    if (!d) return int(erCancel);
    try {
      d->btGrafikClick();
      QApplication::processEvents();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the click let out: " << e.what();
    }
    stayedOpen = d->result() == 0;
    d->btCancelClick();
    return d->result();
  };
  try {
    Main->Action("menTSH")->trigger();
    QApplication::processEvents();
  } catch (const std::exception& e) {
    FAIL() << "the command let out: " << e.what();
  }
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Type, mtError);
  EXPECT_NE(Dialogs->Messages[0].Message.find("does not exist"), std::string::npos) << Dialogs->Messages[0].Message;
  auto* chart = dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->HoroscopeCount(), 1) << "no day city chart beside the birth";
}

// The birth in both pair memories: "Paar-Aspekte" and "Paar-Halbsummen"
// show the aspects and half-sums of the points that can be computed and say
// once which points are left out.
TEST_F(EarlyDatesMenuTest, ThePairPagesOfTheBirthLeaveOutWhatCannotBeComputed)
{
  ASSERT_NE(OpenRecord(), nullptr);
  Main->Action("menPaarspeicherA")->trigger();
  Main->Action("menPaarspeicherB")->trigger();
  QApplication::processEvents();
  Dialogs->Messages.clear();
  const auto points = [](TStringList& lines) {
    std::set<int> codes;
    for (int i = 0; i < lines.GetCount(); ++i) {
      const std::string& line = lines.Get(i);
      for (size_t k = 0; k + 1 < line.size(); ++k)
        if (static_cast<uint8_t>(line[k]) == kMarkupPoint) codes.insert(static_cast<uint8_t>(line[k + 1]));
    }
    return codes;
  };
  for (const char* command : {"menPaarAspekte", "menPaarHalbsummen"}) {
    SCOPED_TRACE(command);
    try {
      Main->Action(command)->trigger();
      QApplication::processEvents();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the command let out: " << e.what();
      continue;
    }
    auto* pair = dynamic_cast<TPaarForm*>(Main->FindChildWindow(fcActiveOrLast, ckPair));
    ASSERT_NE(pair, nullptr);
    TStringList& lines = pair->CurrentPage() == 1 ? pair->HalfSumView()->Lines()
                         : pair->GridShown()      ? pair->GridView()->Lines()
                                                  : pair->ListView()->Lines();
    const std::set<int> shown = points(lines);
    for (int p = 1; p <= 5; ++p) EXPECT_TRUE(shown.count(p)) << PlanetName(p);
    for (int p = 6; p <= 10; ++p) EXPECT_FALSE(shown.count(p)) << PlanetName(p);
  }
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message.rfind("Jupiter, Saturn, Uranus, Neptun, Pluto", 0), 0u)
      << Dialogs->Messages[0].Message;
}

// The points left out of the birth, as formulas name them.
const char* const kLeftOutNames[] = {"JU", "SA", "UR", "NE", "PL", "CH"};

// The field of a point formula on the chart's "Halbsummen" page: a formula
// that reads a point left out is refused with the error of a value the
// horoscope cannot give, and the stored formula and its value stay; one on
// Mars is taken at Mars' place.
TEST_F(EarlyDatesMenuTest, TheChartsPointFieldRefusesAFormulaOnAPointLeftOut)
{
  Display().Method = 0;
  Display().Function = 0;
  Parameter()->Main.Midpoints.Formula = "Ma";
  Parameter()->Main.Midpoints.FormulaValue = 123.0;
  ASSERT_NE(OpenChart(), nullptr);
  auto* chart = dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  ASSERT_NE(chart, nullptr);
  chart->MethodeClick(5);
  auto* field = dynamic_cast<QLineEdit*>(chart->MethodField("edPunktHS"));
  ASSERT_TRUE(field && field->isVisibleTo(chart));
  const auto type = [field](const std::string& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromStdString(text));
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
  };
  for (const char* point : kLeftOutNames)
    for (const std::string& formula : {std::string(point), "SO/" + std::string(point), std::string(point) + " + 10"}) {
      SCOPED_TRACE(formula);
      Dialogs->Messages.clear();
      type(formula);
      ASSERT_EQ(Dialogs->Messages.size(), 1u);
      EXPECT_EQ(Dialogs->Messages[0].Message, "Fehler 11 beim Berechnen der Formel");
      KeepPicture(Dialogs->Messages[0], "formula_point_left_out");
      EXPECT_EQ(Parameter()->Main.Midpoints.Formula, "Ma");
      ASSERT_TRUE(Parameter()->Main.Midpoints.FormulaValue);
      EXPECT_EQ(*Parameter()->Main.Midpoints.FormulaValue, 123.0);
      EXPECT_EQ(field->text(), "Ma");
    }
  Dialogs->Messages.clear();
  type("MA");
  EXPECT_TRUE(Dialogs->Messages.empty());
  ASSERT_TRUE(Parameter()->Main.Midpoints.FormulaValue);
  EXPECT_NEAR(std::remainder(*Parameter()->Main.Midpoints.FormulaValue - kYear300[4].longitude, 360.0), 0, 2.0 / 60);
}

// "Weitere Deutungstexte..." over the birth's chart: the texts of the
// points that can be computed are written as their reference places say;
// a condition on a point left out cannot be evaluated, as any formula that
// cannot be, and is answered "go on": its text is not written, nor that of
// its negation.
TEST_F(EarlyDatesMenuTest, AnInterpretationOfTheBirthWritesNoTextOfAPointLeftOut)
{
  ASSERT_NE(OpenChart(), nullptr);
  // Sun and Mars in Cancer, the Moon in Gemini, Venus in Taurus.
  std::string text = "#SO IN KREBS\r\nSonne im Krebs\r\n#MO IN ZWILLING\r\nMond in den Zwillingen\r\n"
                     "#MA IN KREBS\r\nMars im Krebs\r\n#VE IN WIDDER\r\nVenus im Widder\r\n";
  int leftOut = 0;
  for (const char* point : kLeftOutNames) {
    text += "#" + std::string(point) + " IN WIDDER\r\n" + point + " im Widder\r\n";
    text += "#NOT " + std::string(point) + " IN WIDDER\r\n" + point + " nicht im Widder\r\n";
    leftOut += 2;
  }
  text += "#1 = 1\r\nEnde\r\n";
  const std::string source = Home.File("FRUEH.SRC");
  WriteBytes(source, text);
  Dialogs->DialogHandlers["HorOpenDialog"] = [source](QObject* d) {
    auto* fd = qobject_cast<TFileDialog*>(d);
    fd->Files = QStringList{QString::fromStdString(source)};
    fd->FileName = QString::fromStdString(source);
    return int(mrOk);
  };
  Dialogs->Messages.clear();
  Dialogs->Answers.assign(static_cast<size_t>(leftOut), mrCancel);  // go on
  Main->Action("menDeutung")->trigger();
  ASSERT_TRUE(QTest::qWaitFor(
      [] {
        TDeutungsForm* form = InterpretationForm();
        return form && !form->Running() && !form->ResultFileName().empty();
      },
      10000));
  QApplication::processEvents();
  const std::string document = InterpretationForm()->Editor()->toPlainText().toStdString();
  for (const char* written : {"Sonne im Krebs", "Mond in den Zwillingen", "Mars im Krebs", "Ende"})
    EXPECT_NE(document.find(written), std::string::npos) << written << " in:\n" << document;
  EXPECT_EQ(document.find("Venus"), std::string::npos) << document;
  for (const char* point : kLeftOutNames)
    EXPECT_EQ(document.find(std::string(point) + " "), std::string::npos) << point << " in:\n" << document;
  std::vector<std::string> said;
  for (const TMessageLayout& m : Dialogs->Messages) said.push_back(m.Message);
  EXPECT_EQ(said, std::vector<std::string>(static_cast<size_t>(leftOut), "Fehler in Datei \"" + source +
                                                                           "\" : Formel kann nicht ausgewertet werden"));
}

}  // namespace
