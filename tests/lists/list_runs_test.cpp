// Runs of the transit list one after another, as the user starts, pauses,
// stops and restarts them, against a plain model of what the window shows:
// whether the list is computed, the stop button, the status bar, the lines,
// the error box of a run that failed, and that a failed run leaves the next
// one whole.
#include "tests/lists/ausl_form_fixture.h"

#include "core/julian.h"

#include <QPushButton>
#include <QTest>

#include <random>

namespace {

// Today is put two months before the end of the shipped ephemeris (its last
// file ends on 29.5.2953), so that a transit list running on beyond it fails
// in the middle of its run.
constexpr double kToday = 2799700.5;  // 21.3.2953
constexpr int kGoodAfter = 40;        // ends 30.4.2953
constexpr int kBadAfter = 120;        // would end 19.7.2953

// What the user sees of the list.
struct TSeen {
  bool Running = false;
  bool StopEnabled = false;
  QString Hint;
  bool GaugeShown = false;
  double Current = 0;
  std::vector<std::string> Lines;
  size_t Errors = 0;
};

class ListRunsTest : public AuslFormTest {
protected:
  ListRunsTest() : Today_(QDateTime(QDate(2953, 3, 21), QTime(10, 0), Qt::UTC))
  {
    Parameter()->Main.Events.TransitDaysBefore = 5;
    Parameter()->Main.Events.TransitDaysAfter = kGoodAfter;
    Dialogs->DialogHandlers["dlgDasaParameter"] = [](QObject*) { return static_cast<int>(mrOk); };
    // A pause: while a dialog of the window is open nothing is computed.
    auto paused = [this] {
      TAuslForm* form = TAuslForm::Instance();
      const double before = form->Engine.State(ltTransit).Current;
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      EXPECT_EQ(form->Engine.State(ltTransit).Current, before) << "computed while a dialog is open";
      EXPECT_FALSE(form->Engine.Running() && !form->Engine.Paused());
      ++Pauses;
    };
    Dialogs->DialogHandlers["QPrintDialog"] = [paused](QObject*) {
      paused();
      return static_cast<int>(mrCancel);
    };
    EventListDialogHooks().EditFont = [paused](QWidget*) {
      paused();
      return false;
    };
  }

  // The settings dialog as the user fills it from now on: the end of the
  // period as asked for, or Cancel.
  void AnswerOptions()
  {
    Dialogs->DialogHandlers[kDialog] = [this](QObject* o) {
      auto* d = static_cast<TdlgTransitParameter*>(o);
      if (!AcceptOptions) return static_cast<int>(mrCancel);
      d->FormShow();
      int day = 0, month = 0, year = 0;
      JDToDate(kToday + PeriodAfter + 0.5, 2, day, month, year);
      QLineEdit* end = d->zgbZeitraum->Period()->edEndDatum;
      end->setText(QStringLiteral("%1.%2.%3").arg(day).arg(month).arg(year));
      QTest::keyClick(end, Qt::Key_Return);
      d->OKBtn->click();
      return static_cast<int>(mrOk);
    };
  }

  TSeen See(TAuslForm& form)
  {
    TSeen s;
    s.Running = form.Engine.Running();
    QToolButton* stop = form.findChild<QToolButton*>(QStringLiteral("sbStop%1").arg(TAuslForm::PageOfType(ltTransit)));
    s.StopEnabled = stop && stop->isEnabled();
    s.Hint = Hint();
    s.GaugeShown = !Main->StatusPanel()->Gauge->isHidden();
    s.Current = form.Engine.State(ltTransit).Current;
    s.Lines = form.Model(ltTransit)->Items();
    for (const TMessageLayout& m : Dialogs->Messages) s.Errors += m.Type == mtError;
    return s;
  }

  void Options(TAuslForm& form, bool ok, int after)
  {
    AcceptOptions = ok;
    PeriodAfter = after;
    form.findChild<QToolButton*>(QStringLiteral("sbOptionen%1").arg(TAuslForm::PageOfType(ltTransit)))->click();
  }

  bool AcceptOptions = true;
  int PeriodAfter = kGoodAfter;
  int Pauses = 0;
  TPinnedClock Today_;
};

}  // namespace

// Seeded sequences of the user's actions on the transit page: the settings
// confirmed with a period inside the ephemeris or one that runs beyond it,
// or cancelled; waiting; Escape answered No or Yes; the stop button; the
// print dialog and the font command (pauses, while computing or idle); a
// change to the Dasa page and back. After each action the window shows what
// the model says: a computed list has its stop button on and its progress
// in the status bar, an idle one neither; an idle list does not change; a
// run that gets past the ephemeris shows one error box and ends; a run that
// ends shows the lines of an unbroken run of its period, also after a
// failed one.
TEST_F(ListRunsTest, SequencesOfStartsPausesStopsAndFailures)
{
  TAuslForm* form = OpenList();
  ASSERT_NE(form, nullptr);
  AnswerOptions();
  form->Engine.SliceMs = 0;
  Settle(form);
  ASSERT_EQ(form->ListType(), ltTransit);
  ASSERT_FALSE(form->Engine.Running());
  const std::vector<std::string> whole = form->Model(ltTransit)->Items();
  ASSERT_GT(whole.size(), 10u);
  const double end = form->Engine.State(ltTransit).End;

  // The model.
  struct {
    bool Running = false;
    bool Bad = false;      // the period runs beyond the ephemeris
    bool Stopped = false;  // by the user: a page change does not restart it
    bool Finished = true;
    double Current = 0;
    std::vector<std::string> Lines;
    size_t Errors = 0;
  } model;
  model.Current = form->Engine.State(ltTransit).Current;
  model.Lines = whole;

  enum { kOptionsGood, kOptionsBad, kOptionsCancel, kWait, kSettle, kEscapeNo, kEscapeYes, kStop, kPrint, kFont, kPages, kActions };
  const char* const names[] = {"Optionen, OK", "Optionen, OK beyond the ephemeris", "Optionen, Abbrechen", "wait",
                               "wait to the end", "Escape, Nein", "Escape, Ja", "Stop", "Druck", "Font", "Dasa-Liste and back"};
  // Starts and waits come more often, so that runs end and fail.
  std::discrete_distribution<int> pick({2, 3, 1, 3, 3, 1, 1, 1, 1, 1, 1});
  static_assert(kActions == 11);
  std::mt19937 random(2953);
  for (int sequence = 0; sequence < 12; ++sequence) {
    std::string done;
    for (int n = 0; n < 25; ++n) {
      const int action = pick(random);
      done += std::string(n ? ", " : "") + names[action];
      SCOPED_TRACE("sequence " + std::to_string(sequence) + ": " + done);
      const TSeen before = See(*form);
      const int pauses = Pauses;
      const size_t questions = Dialogs->Messages.size();
      switch (action) {
        case kOptionsGood:
        case kOptionsBad:
          Options(*form, true, action == kOptionsGood ? kGoodAfter : kBadAfter);
          model = {true, action == kOptionsBad, false, false, kToday - 5, {}, model.Errors};
          break;
        case kOptionsCancel:
          Options(*form, false, kGoodAfter);
          model.Running = false;
          model.Stopped = true;
          break;
        case kWait: {
          const int k = std::uniform_int_distribution<int>(1, 12)(random);
          for (int i = 0; i < k; ++i) QApplication::processEvents();
          break;
        }
        case kSettle: Settle(form); break;
        case kEscapeNo:
        case kEscapeYes:
          Dialogs->Answers = {action == kEscapeNo ? static_cast<int>(mrNo) : static_cast<int>(mrYes)};
          form->activateWindow();
          QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, Qt::Key_Escape);
          EXPECT_EQ(Dialogs->Messages.size(), questions + (model.Running ? 1 : 0)) << "the question only while computing";
          if (Dialogs->Messages.size() > questions) {
            EXPECT_EQ(Dialogs->Messages.back().Message, "Möchten Sie die Berechnung abbrechen?");
          }
          Dialogs->Answers.clear();
          if (action == kEscapeYes && model.Running) model.Running = false, model.Stopped = true;
          break;
        case kStop:
          form->findChild<QToolButton*>(QStringLiteral("sbStop%1").arg(TAuslForm::PageOfType(ltTransit)))->click();
          if (model.Running) model.Running = false, model.Stopped = true;
          break;
        case kPrint:
        case kFont:
          if (action == kPrint)
            form->findChild<QToolButton*>(QStringLiteral("sbDruck%1").arg(TAuslForm::PageOfType(ltTransit)))->click();
          else
            form->findChild<QToolButton*>(QStringLiteral("sbFont%1").arg(TAuslForm::PageOfType(ltTransit)))->click();
          EXPECT_EQ(Pauses, pauses + 1) << "the dialog was shown";
          break;
        case kPages:
          form->TabbedNotebook1->setCurrentIndex(TAuslForm::PageOfType(ltDasa));
          Settle(form);
          ASSERT_EQ(form->ListType(), ltDasa);
          EXPECT_GT(form->Model(ltDasa)->Items().size(), 2u) << "the Dasa list";
          form->TabbedNotebook1->setCurrentIndex(TAuslForm::PageOfType(ltTransit));
          ASSERT_EQ(form->ListType(), ltTransit);
          // A list the user did not stop goes on where it stood.
          model.Running = !model.Stopped && !model.Finished;
          break;
      }
      // What a moment later shows: a start posted and its first step done.
      QApplication::processEvents();
      QApplication::processEvents();
      const TSeen seen = See(*form);
      EXPECT_EQ(seen.StopEnabled, seen.Running) << "the stop button is on exactly while the list is computed";
      if (seen.Running) {
        EXPECT_TRUE(seen.Hint.contains("Berechnen der Transitliste")) << seen.Hint.toStdString();
        EXPECT_TRUE(seen.GaugeShown);
      } else {
        EXPECT_FALSE(seen.Hint.contains("Berechnen")) << seen.Hint.toStdString();
        EXPECT_FALSE(seen.GaugeShown);
      }
      if (model.Running && !seen.Running) {
        // The run ended on its own: at the end of its period, or failed
        // beyond the ephemeris with one error box.
        model.Running = false;
        if (model.Bad) {
          ASSERT_EQ(seen.Errors, model.Errors + 1) << "one error box";
          model.Errors = seen.Errors;
          EXPECT_NE(Dialogs->Messages.back().Message.find("LRZ5_28"), std::string::npos) << Dialogs->Messages.back().Message;
        } else {
          EXPECT_EQ(seen.Errors, model.Errors);
          EXPECT_GE(seen.Current, end);
          EXPECT_EQ(seen.Lines, whole) << "the lines of an unbroken run";
          model.Finished = true;
        }
      } else if (model.Running) {
        EXPECT_GE(seen.Current, model.Current) << "the list goes on";
        if (action == kWait || action == kSettle) {
          EXPECT_GT(seen.Current, before.Current);
        }
      } else {
        EXPECT_FALSE(seen.Running) << "nothing is computed";
        EXPECT_EQ(seen.Errors, model.Errors);
        EXPECT_EQ(seen.Current, model.Current) << "an idle list stays where it stood";
        EXPECT_EQ(seen.Lines, model.Lines) << "an idle list keeps its lines";
      }
      model.Current = seen.Current;
      model.Lines = seen.Lines;
      if (HasFatalFailure() || ::testing::Test::HasFailure()) return;
    }
  }
}
