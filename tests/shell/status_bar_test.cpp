// The status bar of the main window as a user sees it: hints, progress with
// its gauge, cancelling with Escape, and the clock panel.
#include "main_form_fixture.h"

#include "calc/horoscope_services.h"
#include "core/ui/hot_keys.h"
#include "shell/status_bar.h"

#include <QFontMetrics>
#include <QProgressBar>
#include <QStatusTipEvent>
#include <QTimer>

namespace {

// A window whose hot keys bind Escape to the main window's abort request,
// as the file window and the interpretation window do.
class TWindowWithEscape : public TFakeWindow<IChartWindow> {
public:
  TWindowWithEscape()
  {
    auto* keys = new THotKeys(this);
    keys->AddKey(QKeyCombination(Qt::Key_Escape), [](const THotKey&) { MainWindow().RequestAbort(); });
  }
  THorBasis* GetChartHoroscope(int) override { return nullptr; }
  void SetChartHoroscope(int, std::unique_ptr<THorBasis>) override {}
  int HoroscopeCount() override { return 0; }
  void DrawChart() override {}
  bool HasRunningClock() override { return false; }
  void UpdateClockChart() override {}
  void LeaveFullScreen() override {}
};

class StatusBarTest : public MainFormTest {
protected:
  StatusBarTest()
  {
    // The hint panel takes the whole bar.
    Main->SetTimerJob(tjStatusClock, false);
    QApplication::processEvents();
  }
  TStatusBar& Bar() { return *Main->StatusPanel(); }
  QString Hint() { return Bar().pnHint->text(); }
  QProgressBar& Gauge() { return *Bar().Gauge; }
  int TextWidth(const std::string& text) { return QFontMetrics(Main->font()).horizontalAdvance(QString::fromStdString(text)); }
};

}  // namespace

TEST_F(StatusBarTest, ProgressShowsItsTextAndAGaugeInTheRestOfTheHintPanel)
{
  EXPECT_EQ(Hint(), " Drücken Sie F1 für Hilfe");
  EXPECT_TRUE(Gauge().isHidden());
  Main->SetAbortFlag(true);
  Main->ShowProgress(spNewText, "Speichern von X|Speichern abbrechen?", 0);
  const std::string shown = " Speichern von X (ESC für Abbruch)";
  EXPECT_EQ(Hint().toStdString(), shown);
  EXPECT_EQ(Main->AbortQuestion(), "Speichern abbrechen?");
  ASSERT_FALSE(Gauge().isHidden());
  EXPECT_FALSE(Main->AbortFlag()) << "the gauge's first showing clears the flag";
  EXPECT_EQ(Gauge().width(), Bar().pnHint->width() - TextWidth(shown) - 30);
  EXPECT_EQ(Gauge().geometry().right(), Bar().pnHint->width() - 2) << "at the right end";
  Main->ShowProgress(spNewText, "", 42.6);
  EXPECT_EQ(Gauge().value(), 43);
  EXPECT_EQ(Hint().toStdString(), shown);

  // The end of the operation.
  Main->ShowStatusText("Fertig");
  EXPECT_TRUE(Gauge().isHidden());
  EXPECT_EQ(Hint(), " Fertig");
  Main->ShowStatusText("");
  EXPECT_EQ(Hint(), " Drücken Sie F1 für Hilfe");
}

TEST_F(StatusBarTest, TextTooWideForTheGaugeShowsItAtTheNextCallAtItsFormerWidth)
{
  Main->ShowProgress(spNewText, "Kurz", 0);
  const int former = Gauge().width();
  Main->ShowStatusText("");
  const std::string wide(static_cast<size_t>(Bar().pnHint->width() / 4), 'W');
  Main->ShowProgress(spNewText, wide, 10);
  EXPECT_TRUE(Gauge().isHidden());
  EXPECT_EQ(Hint().toStdString(), " " + wide + " (ESC für Abbruch)");
  Main->ShowProgress(spNewText, "", 20);
  EXPECT_FALSE(Gauge().isHidden());
  EXPECT_EQ(Gauge().width(), former);
  EXPECT_EQ(Gauge().value(), 20);
}

TEST_F(StatusBarTest, EscapeAsksTheCancelQuestionOnlyWhileTheGaugeShows)
{
  auto* window = Add<TWindowWithEscape>();
  window->setFocus();
  // No gauge: nothing is asked, nothing set.
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(Dialogs->Messages.empty());
  EXPECT_FALSE(Main->AbortFlag());

  Main->ShowProgress(spNewText, "Datei \"a.dat\" wird ausgewertet|Auswertung abbrechen?", 0);
  Dialogs->Answers = {mrNo, mrYes};
  QTest::keyClick(window, Qt::Key_Escape);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, "Auswertung abbrechen?");
  EXPECT_EQ(Dialogs->Messages[0].Type, mtConfirmation);
  EXPECT_FALSE(Main->AbortFlag());
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(Main->AbortFlag());

  // Without a cancel question Escape cancels at once.
  Main->ShowStatusText("");
  Main->ShowProgress(spNewText, "Sortieren", 0);
  EXPECT_FALSE(Main->AbortFlag());
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(Main->AbortFlag());
  EXPECT_EQ(Dialogs->Messages.size(), 2u);
  // A new showing of the gauge clears the flag again.
  Main->ShowStatusText("");
  Main->ShowProgress(spNewText, "", 0);
  EXPECT_FALSE(Main->AbortFlag());
}

TEST_F(StatusBarTest, MenuHintsBeginningWithAtGoToTheStatusBar)
{
  Main->ShowProgress(spNewText, "Suche", 5);
  QStatusTipEvent menuHint("@Beendet das Programm DALVOS");
  QApplication::sendEvent(Main.get(), &menuHint);
  EXPECT_EQ(Hint(), " Beendet das Programm DALVOS");
  EXPECT_TRUE(Gauge().isHidden()) << "a hint hides the gauge";
  QStatusTipEvent buttonHint("Datei öffnen");
  QApplication::sendEvent(Main.get(), &buttonHint);
  EXPECT_EQ(Hint(), " Drücken Sie F1 für Hilfe");
  // The real menu item of the File menu sends its hint when hovered.
  QAction* beenden = Main->Action("menBeenden");
  beenden->showStatusText(Main.get());
  EXPECT_EQ(Hint(), " Beendet das Programm DALVOS");
}

TEST_F(MainFormTest, ClockPanelFitsTheClockTextOrTakesTwoThirdsOfTheBar)
{
  TStatusBar& bar = *Main->StatusPanel();
  // Drawn once while the window was made, before it was shown.
  const std::string text = bar.PaintBox1->Text();
  EXPECT_NE(text.find("Mondphase : "), std::string::npos);
  const int w = bar.PaintBox1->MeasureText(text);
  ASSERT_GT(w, 100);
  EXPECT_EQ(bar.ClockWidth(), w + 10);
  EXPECT_EQ(bar.Panel3->width(), w + 10);
  EXPECT_EQ(bar.pnHint->width(), bar.width() - w - 10);

  Main->resize(w, Main->height());
  Main->showNormal();
  Main->resize(w, Main->height());
  QApplication::processEvents();
  Main->Timer2Timer();
  EXPECT_EQ(bar.ClockWidth(), 2 * bar.width() / 3);

  // After the start-up tick only the clock keeps the timer running.
  Main->Timer1Timer();
  EXPECT_EQ(Main->Timer().interval(), 1000);
  Main->SetTimerJob(tjStatusClock, false);
  EXPECT_EQ(bar.ClockWidth(), 0);
  EXPECT_FALSE(Main->Timer().isActive());
  Main->SetTimerJob(tjStatusClock, true);
  EXPECT_GT(bar.ClockWidth(), 0);
  EXPECT_TRUE(Main->Timer().isActive());
  EXPECT_EQ(Main->Timer().interval(), 1000);
}

TEST_F(StatusBarTest, SavingAndSortingAFileShowProgressAndStopOnEscape)
{
  std::vector<std::string> names;
  for (int i = 0; i < 250; ++i) names.push_back("Name" + std::to_string(999 - i));
  TFakeFile* file = FileWindowWith(names);
  auto* window = Add<TWindowWithEscape>();
  window->setFocus();

  // Escape pressed while the keys are computed; the question is answered Yes.
  std::string shownWhileRunning;
  bool gaugeShown = false;
  QTimer::singleShot(0, window, [&] {
    shownWhileRunning = Hint().toStdString();
    gaugeShown = !Gauge().isHidden();
    QTest::keyClick(window, Qt::Key_Escape);
  });
  Dialogs->Answers = {mrYes};
  EXPECT_FALSE(file->File->Sort(2, true, false, 0, 1));
  EXPECT_EQ(shownWhileRunning, " Sortieren : Schlüssel berechnen. (ESC für Abbruch)");
  EXPECT_TRUE(gaugeShown);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, "Schlüssel berechnen abbrechen?");
  EXPECT_EQ(file->File->GetName(0), "Name999") << "the order is unchanged";
  EXPECT_EQ(Hint(), " Drücken Sie F1 für Hilfe");
  EXPECT_TRUE(Gauge().isHidden());
  // Without Escape the sort runs through.
  EXPECT_TRUE(file->File->Sort(2, true, false, 0, 1));
  EXPECT_EQ(file->File->GetName(0), "Name750");

  // A save stopped on Escape leaves the file on disk as it was.
  const std::string path = file->File->GetFileName();
  const std::string before = ReadBytes(path);
  QTimer::singleShot(0, window, [&] {
    shownWhileRunning = Hint().toStdString();
    QTest::keyClick(window, Qt::Key_Escape);
  });
  Dialogs->Answers = {mrYes};
  EXPECT_FALSE(file->File->Save());
  EXPECT_EQ(shownWhileRunning, " Speichern von test.DAT (ESC für Abbruch)");
  EXPECT_EQ(Dialogs->Messages.back().Message, "Speichern abbrechen?");
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_TRUE(file->File->Save());
  EXPECT_NE(ReadBytes(path), before);
}

// A job's end (flag 0, as the reading of a file signals it) takes its text
// and its Escape offer away; so does the end of a formula time search, which
// reports its steps as a job.
TEST_F(StatusBarTest, AJobsTextGoesWhenTheJobEnds)
{
  Main->ShowProgress(spNewText, "Lesen kunden.aaf", 0);
  EXPECT_EQ(Hint(), " Lesen kunden.aaf (ESC für Abbruch)");
  Main->ShowProgress(2, {}, 50);
  EXPECT_EQ(Hint(), " Lesen kunden.aaf (ESC für Abbruch)") << "a step keeps the text";
  Main->ShowProgress(0, {}, 100);
  EXPECT_TRUE(Gauge().isHidden());
  EXPECT_EQ(Hint(), " Drücken Sie F1 für Hilfe");

  // A text of the user's own (a menu hint) stays at a job's end elsewhere.
  Main->ShowStatusText("Datei öffnen");
  Main->ShowProgress(0, {}, 0);
  EXPECT_EQ(Hint(), " Datei öffnen");

  std::unique_ptr<THorBasis> h = Person("Anna", "Muster");
  HoroscopeEnvironment().SearchFormelTime("So-MC", *h);
  EXPECT_EQ(Hint(), " Drücken Sie F1 für Hilfe");
  EXPECT_TRUE(Gauge().isHidden());
}
