// Windows that use formulas (the map's extra lines, the graph's formula
// curves and plot files, the sensitive points of the details, the
// interpretation texts) hand their horoscopes to the program's one formula
// object, and closing a window frees its horoscope. Driven through the
// program's own start on a fresh home and its menus, as a user meets them;
// a run under the sanitizer shows any read of a freed horoscope.
#include "shell/main_form.h"
#include "shell/program_run.h"

#include "calc/horoscope.h"
#include "cartography/akg_dialogs.h"
#include "cartography/akg_form.h"
#include "cartography/akg_lines.h"
#include "cartography/globe.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/julian.h"
#include "core/ui/high_edit.h"
#include "data/hor_file.h"
#include "data/ui/file_window_form.h"
#include "data/ui/main_window.h"
#include "details/line_views.h"
#include "details/text_form.h"
#include "formula/sensitive_points.h"
#include "formula/ui/deutungs_form.h"
#include "shell/file_dialog.h"
#include "timegraph/lgf_dialog.h"
#include "timegraph/lingrf_form.h"
#include "timegraph/xy_graph.h"
#include "../core/temp_home.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>

namespace {

// The formula of the map's extra line and of the graph's formula curve.
constexpr const char* kFormula = "Ju + 90";
// The sensitive point of the user's pars.ini.
constexpr const char* kSensitivePoint = "Fortuna";

// The windows the sequences open and close.
enum TWindow { wChart, wMap, wGraph, wDetails, wText, kWindowKinds };
const char* const kWindowNames[] = {"chart", "map", "graph", "details", "interpretation"};

class WindowHoroscopesTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The desktop's lookup of the program for RTF documents, which names the
    // interpretation window's Word button, takes seconds here; it finds none.
    const std::string bin = Home.File("bin");
    QDir().mkpath(QString::fromStdString(bin));
    WriteBytes(bin + "/xdg-mime", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(QString::fromStdString(bin + "/xdg-mime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    OldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin) + ":" + OldPath);
    SetProgramArguments({"--no-splash"});
    Run = std::make_unique<TProgramRun>(StartOptionsFrom(ProgramArguments()));
    Run->ShowMainWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileWindow() && Window(wDetails); }, 15000))
        << "a first start opens the shipped sample file and the details window";
    QApplication::processEvents();
    CHorDatei* file = FileWindow()->Datei();
    ASSERT_NE(file, nullptr);
    for (int i = 0; i <= file->LastPosition(); ++i) {
      std::unique_ptr<THorBasis> h = file->GetHoroscope(i);
      ASSERT_NE(h, nullptr);
      Persons.push_back(h->DisplayName());
      h->SetStored(1);
    }
    ASSERT_GE(Persons.size(), 3u);
    PlotFile = WritePlotFile();
    TextSource = Home.File("SONNE.SRC");
    WriteBytes(TextSource, "Text zu <NAME>.\r\n#SO < 360\r\nDie Sonne steht.\r\n");
    WriteBytes(DataFilePath(kParsIniId), std::string("[sensitive Punkte]\r\n") + kSensitivePoint + "=AC+Mo-So\r\n");
    Dialogs->DialogHandlers["HorOpenDialog"] = [this](QObject* d) {
      auto* fd = qobject_cast<TFileDialog*>(d);
      fd->Files = QStringList{QString::fromStdString(TextSource)};
      fd->FileName = fd->Files[0];
      return int(mrOk);
    };
  }
  void TearDown() override
  {
    Run.reset();
    SetProgramArguments({});
    qputenv("PATH", OldPath);
  }

  TMainForm& Main() { return Run->MainForm(); }
  TEditForm* FileWindow() { return dynamic_cast<TEditForm*>(Main().FindChildWindow(fcActiveOrLast, ckFile)); }
  // The open windows of a kind, in the area's order.
  std::vector<QMdiSubWindow*> Windows(TWindow w)
  {
    static const int kinds[] = {ckChart, ckMap, 0, ckDetails, ckInterpretation};
    std::vector<QMdiSubWindow*> found;
    for (QMdiSubWindow* sub : Main().MdiArea()->subWindowList()) {
      IChildWindow* child = ChildWindowOf(sub);
      if (!child) continue;
      const bool graph = dynamic_cast<TLingrfForm*>(sub) != nullptr;
      if (w == wGraph ? graph : !graph && child->ChildKind() == kinds[w]) found.push_back(sub);
    }
    return found;
  }
  QMdiSubWindow* Window(TWindow w)
  {
    const std::vector<QMdiSubWindow*> found = Windows(w);
    return found.empty() ? nullptr : found.front();
  }

  void Trigger(const char* action)
  {
    QAction* a = Main().Action(action);
    ASSERT_NE(a, nullptr) << action;
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
    QApplication::processEvents();
  }
  // The user clicks the window's caption.
  void Activate(QMdiSubWindow* w)
  {
    Main().MdiArea()->setActiveSubWindow(w);
    QApplication::processEvents();
  }
  // The user clicks the row of the person in the file window.
  void SelectPerson(int row)
  {
    Activate(FileWindow());
    QListView* list = FileWindow()->List();
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
  }
  // The user clicks the window's close box; it is gone once the call returns.
  static void Close(QMdiSubWindow* w)
  {
    QPointer<QMdiSubWindow> p(w);
    p->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.isNull(); }, 5000));
    QApplication::processEvents();
  }
  // "Weitere Deutungstexte..." with the text source; waits for its run.
  void RunText()
  {
    Trigger("menDeutung");
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
          TDeutungsForm* form = InterpretationForm();
          return form && !form->Running() && !form->ResultFileName().empty();
        },
        10000));
    QApplication::processEvents();
  }
  // The formula editor of the map and of the graph answers with the formula.
  void AnswerFormulaEditor()
  {
    Dialogs->DialogHandlers["TdlgAkgLinie"] = [](QObject* d) {
      auto* editor = static_cast<TdlgAkgLinie*>(d);
      editor->edFormel->setText(kFormula);
      editor->edTitel->setText(kFormula);
      return 1;
    };
  }
  // "Optionen" of the map: a new extra line of the formula, ticked, and OK.
  void AddMapLine()
  {
    AnswerFormulaEditor();
    Dialogs->DialogHandlers["TdlgAkg"] = [](QObject* d) {
      static_cast<TdlgAkg*>(d)->btNeu->click();
      return 1;
    };
    AkgForm()->findChild<QToolButton*>("sbOptionen")->click();
    QApplication::processEvents();
  }
  // "Einstellungen" of the graph, changed by the handler on the dialog as
  // shown, and OK.
  void GraphSettings(const std::function<void(TdlgLingrf&)>& change)
  {
    Dialogs->DialogHandlers["TOpenPlotDialog"] = [this](QObject* d) {
      static_cast<QFileDialog*>(d)->selectFile(QString::fromStdString(PlotFile));
      return int(mrOk);
    };
    AnswerFormulaEditor();
    Dialogs->DialogHandlers["dlgLingrf"] = [change](QObject* d) {
      auto* dialog = static_cast<TdlgLingrf*>(d);
      dialog->show();
      QApplication::processEvents();
      change(*dialog);
      QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
      return dialog->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    };
    LingrfForm()->findChild<QToolButton*>("sbOptionen")->click();
    QApplication::processEvents();
  }
  // A button of the dialog by its caption.
  static void Click(TdlgLingrf& dialog, int page, const QString& caption)
  {
    dialog.tabBook->setCurrentIndex(page);
    QApplication::processEvents();
    for (QPushButton* b : dialog.tabBook->widget(page)->findChildren<QPushButton*>())
      if (b->text() == caption) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
    ADD_FAILURE() << "no button " << caption.toStdString();
  }
  static void AddPlotFile(TdlgLingrf& dialog) { Click(dialog, 4, QString::fromUtf8("&Wählen...")); }
  static void AddFormulaCurve(TdlgLingrf& dialog) { Click(dialog, 3, "&Neu"); }
  static void TickFormulaCurve(TdlgLingrf& dialog, bool on)
  {
    dialog.tabBook->setCurrentIndex(3);
    QListWidgetItem* item = dialog.cklbFormeln->item(0);
    ASSERT_NE(item, nullptr);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }

  // A plot file whose formula lines scale its values from 100 to 200.
  std::string WritePlotFile()
  {
    int d = 0, m = 0, y = 0;
    JDToDateAuto(TodayJD() + 20, d, m, y);
    const std::string day = std::to_string(d) + "." + std::to_string(m) + "." + std::to_string(y);
    const std::string file = Home.File("Kurs.plt");
    WriteBytes(file, "#y0:=100\r\n#y360:=200\r\n" + day + " 150\r\n");
    return file;
  }
  // The graph shows the plot file on its second axis, from 100 to 200.
  static void ExpectPlotAxis(TLingrfForm* graph)
  {
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->Graph()->Y2Axis.Shown);
    EXPECT_DOUBLE_EQ(graph->Graph()->Y2Axis.Min, 100);
    EXPECT_DOUBLE_EQ(graph->Graph()->Y2Axis.Max, 200);
  }
  void ExpectNoMessage()
  {
    for (const TMessageLayout& m : Dialogs->Messages) ADD_FAILURE() << "message box: " << m.Message;
    Dialogs->Messages.clear();
  }

  TempHome Home;
  QByteArray OldPath;
  TScriptedDialogScope Dialogs;
  std::unique_ptr<TProgramRun> Run;
  std::vector<std::string> Persons;
  std::string PlotFile;
  std::string TextSource;
};

// Each window that ran a formula for its horoscope is closed; the graph then
// reads a plot file whose formula lines run without handing a horoscope, or
// (the graph's own curve) its settings switch the formula curve off while the
// plot file is read again.
TEST_F(WindowHoroscopesTest, APlotFileReadAfterAFormulaWindowClosedShowsItsValues)
{
  struct TCase {
    const char* Name;
    std::function<void()> LeaveHoroscope;
  };
  const TCase cases[] = {
      {"map with an extra formula line",
       [this] {
         Trigger("menAkg");
         ASSERT_NE(AkgForm(), nullptr);
         AddMapLine();
         Close(AkgForm());
       }},
      {"interpretation texts with a formula",
       [this] {
         RunText();
         Close(InterpretationForm());
       }},
      {"details with a sensitive point",
       [this] {
         Trigger("menSensitivePunkte");
         ASSERT_NE(Window(wDetails), nullptr);
         Close(Window(wDetails));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SelectPerson(1);
    Trigger("menHoroskop");
    QMdiSubWindow* chart = Window(wChart);
    ASSERT_NE(chart, nullptr);
    // The plot file is in the graph's list from an earlier opening.
    Trigger("menLineargrafik");
    ASSERT_NE(LingrfForm(), nullptr);
    if (c.Name == cases[0].Name) GraphSettings(AddPlotFile);
    ExpectPlotAxis(LingrfForm());
    Close(LingrfForm());

    Activate(chart);
    c.LeaveHoroscope();
    Activate(chart);
    Trigger("menLineargrafik");
    ExpectPlotAxis(LingrfForm());
    Close(LingrfForm());
    Close(chart);
    ExpectNoMessage();
  }

  // The graph's own formula curve: switched off in its settings, while the
  // plot file is chosen anew, the computation frees the chart the curve was
  // computed on before the file is read.
  SelectPerson(2);
  Trigger("menLineargrafik");
  ASSERT_NE(LingrfForm(), nullptr);
  GraphSettings([](TdlgLingrf& d) {
    AddFormulaCurve(d);
    d.cklbDateien->setCurrentRow(0);
    Click(d, 4, "Entfernen");
  });
  ASSERT_FALSE(LingrfForm()->Graph()->Y2Axis.Shown) << "the plot file is out of the list";
  ASSERT_TRUE(LingrfForm()->Graph()->HasSeries(kFormulaFirst)) << "the formula curve is drawn";
  GraphSettings([](TdlgLingrf& d) {
    TickFormulaCurve(d, false);
    AddPlotFile(d);
  });
  EXPECT_FALSE(LingrfForm()->Graph()->HasSeries(kFormulaFirst));
  ExpectPlotAxis(LingrfForm());
  ExpectNoMessage();
}

// What the user expects to see: which windows are open and whose horoscope
// each shows, by the rules of the menus.
struct TWindowModel {
  int Selected = 0;                                    // the file window's row
  std::array<std::optional<int>, kWindowKinds> Shows;  // the person of each open window
  bool DetailsOnSensitivePoints = false;
};

// Random sequences of opening and closing the chart, map, graph, details and
// interpretation windows through the menus, with a formula in use in each,
// against the plain model: after every step each open window names the
// person it was opened for and shows what its formula gives, and no error is
// reported.
TEST_F(WindowHoroscopesTest, RandomWindowSequencesShowTheirOwnHoroscopes)
{
  // The formulas the user set up once: an extra line of the map, a formula
  // curve and a plot file of the graph.
  SelectPerson(0);
  Trigger("menHoroskop");
  Trigger("menAkg");
  ASSERT_NE(AkgForm(), nullptr);
  AddMapLine();
  Close(AkgForm());
  Trigger("menLineargrafik");
  ASSERT_NE(LingrfForm(), nullptr);
  GraphSettings([](TdlgLingrf& d) {
    AddFormulaCurve(d);
    AddPlotFile(d);
  });
  Close(LingrfForm());
  Close(Window(wChart));
  ExpectNoMessage();

  static const char* const kCaptions[] = {"Horoskop : ", "Karte : ", "Lineargrafik : ", "Details : ", "Deutung : "};
  const int persons = static_cast<int>(Persons.size());
  // The graph's formula curve is ticked, in the settings, from one sequence to the next.
  bool graphFormula = true;
  for (const unsigned seed : {7u, 1848u, 20250u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    TWindowModel model;
    for (int w = 0; w < kWindowKinds; ++w)
      if (w != wDetails && Window(static_cast<TWindow>(w))) Close(Window(static_cast<TWindow>(w)));
    SelectPerson(0);
    model.Shows[wDetails] = Window(wDetails) ? std::optional<int>(0) : std::nullopt;
    model.DetailsOnSensitivePoints = model.Shows[wDetails] && dynamic_cast<TTextForm*>(Window(wDetails))->CurrentPage() == dpSensitive;

    // The file window made active: the details window shows its entry again.
    auto activateFile = [&] {
      Activate(FileWindow());
      if (model.Shows[wDetails]) model.Shows[wDetails] = model.Selected;
    };
    // The window a command takes its horoscope from: the file window's
    // entry or the chart.
    auto activateSource = [&]() -> int {
      if (model.Shows[wChart] && pick(2) == 0) {
        Activate(Window(wChart));
        return *model.Shows[wChart];
      }
      activateFile();
      return model.Selected;
    };

    std::ostringstream steps;
    for (int step = 0; step < 36; ++step) {
      const int action = pick(10);
      if (action == 0) {
        const int row = pick(persons);
        steps << "select " << row << "; ";
        SelectPerson(row);
        model.Selected = row;
        if (model.Shows[wDetails]) model.Shows[wDetails] = row;
      } else if (action == 1) {
        steps << "chart; ";
        activateFile();
        Trigger("menHoroskop");
        model.Shows[wChart] = model.Selected;
      } else if (action == 2) {
        const int p = activateSource();
        steps << "map " << p << "; ";
        Trigger("menAkg");
        model.Shows[wMap] = p;
      } else if (action == 3) {
        const int p = activateSource();
        steps << "graph " << p << "; ";
        Trigger("menLineargrafik");
        model.Shows[wGraph] = p;
      } else if (action == 4) {
        const int p = activateSource();
        steps << "sensitive points " << p << "; ";
        Trigger("menSensitivePunkte");
        model.Shows[wDetails] = p;
        model.DetailsOnSensitivePoints = true;
      } else if (action == 5) {
        const int p = activateSource();
        steps << "texts " << p << "; ";
        RunText();
        model.Shows[wText] = p;
      } else if (action == 6 && model.Shows[wGraph]) {
        steps << "graph formula " << !graphFormula << "; ";
        const bool on = !graphFormula;
        GraphSettings([on](TdlgLingrf& d) { TickFormulaCurve(d, on); });
        graphFormula = on;
      } else if (action == 7 && model.Shows[wMap]) {
        steps << "map options; ";
        Dialogs->DialogHandlers["TdlgAkg"] = [](QObject*) { return 1; };
        AkgForm()->findChild<QToolButton*>("sbOptionen")->click();
        QApplication::processEvents();
      } else {
        std::vector<int> open;
        for (int w = 0; w < kWindowKinds; ++w)
          if (model.Shows[w]) open.push_back(w);
        if (open.empty()) continue;
        const int w = open[static_cast<size_t>(pick(static_cast<int>(open.size())))];
        steps << "close " << kWindowNames[w] << "; ";
        Close(Window(static_cast<TWindow>(w)));
        model.Shows[w].reset();
        if (w == wDetails) model.DetailsOnSensitivePoints = false;
      }
      SCOPED_TRACE(steps.str());
      if (HasFatalFailure()) return;

      for (int w = 0; w < kWindowKinds; ++w) {
        const std::vector<QMdiSubWindow*> shown = Windows(static_cast<TWindow>(w));
        ASSERT_EQ(shown.size(), model.Shows[w] ? 1u : 0u) << kWindowNames[w];
        if (!model.Shows[w]) continue;
        const std::string name = Persons[static_cast<size_t>(*model.Shows[w])];
        EXPECT_EQ(shown[0]->windowTitle().toStdString(), kCaptions[w] + name);
      }
      if (model.Shows[wMap]) {
        int extra = 0;
        TGlobeOverlay* lines = AkgForm()->Globe->Overlay(kLineOverlay);
        for (int i = 0; i < lines->ObjectCount(); ++i)
          extra += static_cast<TGlobeAkgObject*>(lines->Object(i))->PointCode == 0;
        EXPECT_GT(extra, 0) << "the map draws its extra formula line";
      }
      if (model.Shows[wGraph]) {
        ExpectPlotAxis(LingrfForm());
        const TXYGraph& g = *LingrfForm()->Graph();
        EXPECT_EQ(g.HasSeries(kFormulaFirst) && !g.AllSeries().at(kFormulaFirst).Points.empty(), graphFormula)
            << "the graph's formula curve";
      }
      if (model.DetailsOnSensitivePoints) {
        auto* details = dynamic_cast<TTextForm*>(Window(wDetails));
        ASSERT_NE(details, nullptr);
        bool listed = false;
        for (const std::string& line : details->ListPage(dpSensitive)->Lines())
          listed = listed || line.rfind(kSensitivePoint, 0) == 0;
        EXPECT_TRUE(listed) << "the details list the sensitive point";
      }
      if (model.Shows[wText]) {
        const QString text = InterpretationForm()->Editor()->toPlainText();
        const std::string name = Persons[static_cast<size_t>(*model.Shows[wText])];
        EXPECT_TRUE(text.contains(QString::fromStdString("Text zu " + name + ".")) && text.contains("Die Sonne steht."))
            << text.toStdString();
      }
      ExpectNoMessage();
    }
  }
}

}  // namespace
