/*
 * Drives the text screen, the input line and the choice list of the script prompts, both by direct
 * calls and through formulas. Dialogs are answered in two ways: a handler registered in Script
 * under the dialog's class name acts on it, or the widget service shows it for real and a
 * single-shot timer acts from inside the modal loop. The timer has to be queued before the call
 * that opens the dialog, because that call returns only once the dialog has closed. Lines gather
 * on one shared screen until it is waited on, detached or freed, and the fixture frees it after
 * each test.
 */
#include "formula/ui/script_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "core/dialogs.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/message_form.h"
#include "formula_fixture.h"

namespace {

// Compares the whole text, blanks included, so a run such as "Weiter " must be asked for with its
// trailing space. Returns null when no label matches, which the scrolling test uses to show that a
// line is gone.
QLabel* LabelWithText(TdlgAbfrage* screen, const QString& text)
{
  for (QLabel* label : screen->Labels())
    if (label->text() == text) return label;
  return nullptr;
}

// The widgets' own dialogs, as a user meets them; a dialog a test leaves
// open ends after three seconds, so no test blocks.
class TShownDialogs {
 public:
  TShownDialogs()
  {
    Guard_.setInterval(3000);
    // The dialog is looked up when the timer fires, and the timer repeats, so one guard covers all
    // the dialogs a test opens in turn. Ending with 0 gives the same result as a cancel.
    QObject::connect(&Guard_, &QTimer::timeout, [] {
      if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) w->done(0);
    });
    Guard_.start();
  }

 private:
  TScopedDialogService Service_{std::make_unique<TWidgetDialogService>()};
  QTimer Guard_;
};

// The modal dialog of the class once it is the active window; null while
// another one shows.
template <class TDialog>
TDialog* ActiveModal()
{
  auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
  if (!dialog) return nullptr;
  // Key clicks go to QApplication::focusWidget(), which is null while no window of the application
  // is active, so the dialog is activated before a caller sends keys.
  dialog->activateWindow();
  (void)QTest::qWaitForWindowActive(dialog);
  return dialog;
}

class ScriptPromptsTest : public FormulaTest {
 protected:
  void SetUp() override
  {
    FormulaTest::SetUp();
    InstallScriptPrompts();
  }
  void TearDown() override
  {
    // The screen is freed while the prompts are still installed; the rest is undone in the reverse
    // order of SetUp.
    AbfrageFree();
    UninstallScriptPrompts();
    FormulaTest::TearDown();
  }
  TScriptedDialogScope Script;
};

TEST_F(ScriptPromptsTest, TheTwentySecondLineScrollsTheScreen)
{
  EXPECT_EQ(AbfrageWait(), 0);  // no screen yet
  AbfrageShow("   ");
  EXPECT_EQ(AbfrageScreen(), nullptr);  // an empty line makes no screen
  // The two blanks at the end of each line are not part of the label: the lookups below find
  // "Zeile 2" without them.
  for (int n = 1; n <= 22; ++n) AbfrageShow("Zeile " + std::to_string(n) + "  ");
  TdlgAbfrage* screen = AbfrageScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->LineCount(), 21);
  EXPECT_EQ(LabelWithText(screen, "Zeile 1"), nullptr);
  QLabel* second = LabelWithText(screen, "Zeile 2");
  QLabel* last = LabelWithText(screen, "Zeile 22");
  ASSERT_NE(second, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(second->y(), 0);
  EXPECT_EQ(last->y(), 20 * screen->LineHeight());
  EXPECT_EQ(screen->height(), 21 * screen->LineHeight());
  // "Zeile 22" needs just eight columns, so twenty is a least width and not the width of the text.
  EXPECT_GE(screen->width(), 20 * screen->ColumnWidth());
  // A detached screen is forgotten: the next line makes a new one.
  AbfrageDetach();
  EXPECT_EQ(AbfrageScreen(), nullptr);
  EXPECT_EQ(AbfrageWait(), 0);
  AbfrageShow("neu");
  ASSERT_NE(AbfrageScreen(), nullptr);
  EXPECT_EQ(AbfrageScreen()->LineCount(), 1);
}

TEST_F(ScriptPromptsTest, LinesAreCutAtColumnEighty)
{
  AbfrageShow(std::string(100, 'x'));
  AbfrageShow("~Ja~J ~Nein~N");
  TdlgAbfrage* screen = AbfrageScreen();
  // One label comes from the long line and three from the second: "Ja", the blank between the
  // words, and "Nein".
  ASSERT_EQ(screen->Labels().size(), 4u);
  EXPECT_EQ(screen->Labels()[0]->text(), QString(80, 'x'));
  EXPECT_EQ(screen->width(), 80 * screen->ColumnWidth());
  QLabel* no = LabelWithText(screen, "Nein");
  ASSERT_NE(no, nullptr);
  // "Ja" fills columns 0 and 1 and the blank column 2; the tildes and the key letters take no
  // room.
  EXPECT_EQ(no->x(), 3 * screen->ColumnWidth());
  EXPECT_EQ(no->y(), screen->LineHeight());
  EXPECT_TRUE(no->font().bold());
}

TEST_F(ScriptPromptsTest, AClickedWordOrAPressedKeyIsTheAnswer)
{
  // The " !" at the end keeps the "N" from being the last character of the line, so the answer is
  // plain 'N' without the added 1000.
  AbfrageShow("Bitte ~Ja~J oder ~Nein~N !");
  Script->DialogHandlers["TdlgAbfrage"] = [](QObject* dialog) {
    auto* screen = qobject_cast<TdlgAbfrage*>(dialog);
    QTest::mouseClick(LabelWithText(screen, "Nein"), Qt::LeftButton);
    return mrOk;
  };
  EXPECT_EQ(AbfrageWait(), 'N');
  EXPECT_EQ(AbfrageScreen()->LineCount(), 0);  // the lines went with the screen
  // Clicking plain text answers nothing.
  AbfrageShow("Weiter ~mit Taste~W");
  Script->DialogHandlers["TdlgAbfrage"] = [](QObject* dialog) {
    auto* screen = qobject_cast<TdlgAbfrage*>(dialog);
    QTest::mouseClick(LabelWithText(screen, "Weiter "), Qt::LeftButton);
    QTest::mouseClick(LabelWithText(screen, "mit Taste"), Qt::LeftButton);
    return mrOk;
  };
  // Here the key letter ends the line, so the click answers 87 + 1000 = 1087.
  EXPECT_EQ(AbfrageWait(), 'W' + 1000);
  AbfrageShow("Taste?");
  Script->DialogHandlers["TdlgAbfrage"] = [](QObject* dialog) {
    QTest::keyClick(qobject_cast<QWidget*>(dialog), 'x');
    return mrOk;
  };
  // A typed key comes back as its own character, in lower case as typed and with nothing added.
  EXPECT_EQ(AbfrageWait(), 'x');
  EXPECT_EQ(Script->Dialogs, (std::vector<std::string>{"TdlgAbfrage", "TdlgAbfrage", "TdlgAbfrage"}));
}

// The real modal run: a key closes the screen, and hiding it empties it.
TEST_F(ScriptPromptsTest, TheShownScreenClosesOnAKey)
{
  TScopedDialogService real(std::make_unique<TWidgetDialogService>());
  AbfrageShow("Eine Taste, bitte");
  // Queued before AbfrageWait, which blocks; the key is sent once the modal loop handles events.
  QTimer::singleShot(0, [] {
    if (QWidget* w = QApplication::activeModalWidget()) QTest::keyClick(w, 'q');
  });
  // Should the key fail to close the screen, this ends it after three seconds, and the test fails
  // on the answer instead of hanging.
  QTimer guard;
  guard.setInterval(3000);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) w->done(0);
  });
  guard.start();
  EXPECT_EQ(AbfrageWait(), 'q');
  EXPECT_FALSE(AbfrageScreen()->isVisible());
  EXPECT_FALSE(AbfrageScreen()->Showing());
  // Hiding the screen removes its labels but not the screen itself, which AbfrageScreen still
  // returns.
  EXPECT_TRUE(AbfrageScreen()->Labels().empty());
}

TEST_F(ScriptPromptsTest, InputTakesItsDefaultBehindTheBar)
{
  QString shown;
  Script->DialogHandlers["TdlgInput"] = [&shown](QObject* dialog) {
    auto* input = qobject_cast<TdlgInput*>(dialog);
    shown = input->stPrompt->text() + "|" + input->edInput->text();
    return mrOk;
  };
  // The text before the bar is the prompt, with "@" turned into the "&" of a Qt accelerator; the
  // text behind it is the default.
  EXPECT_EQ(InputExecute("Ihr @Name:|Muster"), "Muster");
  EXPECT_EQ(shown, "Ihr &Name:|Muster");
  EXPECT_EQ(InputExecute("Ohne Vorgabe"), "");
  EXPECT_EQ(shown, "Ohne Vorgabe|");
  Script->DialogHandlers["TdlgInput"] = [](QObject* dialog) {
    qobject_cast<TdlgInput*>(dialog)->edInput->setText("Neu");
    return mrCancel;
  };
  // A cancel gives the empty string, neither the default nor the "Neu" already in the edit.
  EXPECT_EQ(InputExecute("Name:|Muster"), "");
}

TEST_F(ScriptPromptsTest, ChoiceGivesTheNumberOfTheItem)
{
  using namespace std::string_literals;
  const std::string packed = "\0\1\1@rot\1\0\2\2grün\2\0\3\3blau\3\0\0"s;
  std::vector<QString> items;
  Script->DialogHandlers["TdlgAuswahl"] = [&items](QObject* dialog) {
    auto* choice = qobject_cast<TdlgAuswahl*>(dialog);
    items.clear();
    for (QRadioButton* radio : choice->rgAuswahl->findChildren<QRadioButton*>()) items.push_back(radio->text());
    // The first item is chosen before anyone touches the list, and Selected counts from one.
    EXPECT_EQ(choice->Selected(), 1);
    // Index 2 is the third button, hence the result 3 below.
    choice->rgAuswahl->findChildren<QRadioButton*>()[2]->click();
    EXPECT_EQ(choice->rgAuswahl->title(), "&Farbe");
    EXPECT_EQ(choice->btOK->text(), "&Nehmen");
    return mrOk;
  };
  EXPECT_EQ(AuswahlExecute("@Farbe", packed, "&Nehmen", ""), 3);
  EXPECT_EQ(items, (std::vector<QString>{"&rot", "grün", "blau"}));
  Script->DialogHandlers.erase("TdlgAuswahl");
  // With the handler removed nothing accepts the dialog, and the result is 0 although an item was
  // preselected.
  EXPECT_EQ(AuswahlExecuteDefault("Farbe", packed), 0);
}

// The choice as shown: the keys a user presses pick the item the focus
// walks to, and Enter takes it.
TEST_F(ScriptPromptsTest, ArrowKeysAndEnterChooseAnItem)
{
  TShownDialogs dialogs;
  struct Case {
    std::vector<int> Keys;
    double Result;
  };
  // The first item starts out chosen, so Enter alone gives 1. Down followed by Up comes back to
  // it, and Escape gives 0 even after a move to the second item.
  const Case cases[] = {
      {{Qt::Key_Return}, 1},
      {{Qt::Key_Down, Qt::Key_Return}, 2},
      {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, 3},
      {{Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, 1},
      {{Qt::Key_Down, Qt::Key_Escape}, 0},
  };
  for (const Case& c : cases) {
    std::string focused;
    // Capturing by reference is sound here because Eval does not return before the dialog has
    // closed, so c and focused are still alive when the timer fires.
    QTimer::singleShot(0, [&c, &focused] {
      auto* dialog = ActiveModal<TdlgAuswahl>();
      if (!dialog) return;
      if (QWidget* w = QApplication::focusWidget()) focused = w->metaObject()->className();
      // The focus widget is asked for anew before each key, since an arrow key moves the focus to
      // another radio button.
      for (int key : c.Keys) QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    });
    EXPECT_EQ(Eval("AUSWAHL(\"Farbe\", \"rot\", \"grün\", \"blau\")"), c.Result) << c.Keys.size();
    EXPECT_EQ(focused, "QRadioButton") << c.Keys.size();
  }
}

// The buttons as shown: a click on "Abbrechen" closes the choice with nothing
// chosen though an item was walked to, one on OK takes that item.
TEST_F(ScriptPromptsTest, TheButtonsOfTheChoiceCancelOrTakeTheItem)
{
  TShownDialogs dialogs;
  struct Case {
    bool Cancel;
    double Result;
  };
  for (const Case c : {Case{true, 0}, Case{false, 2}}) {
    bool closedByTheClick = false;
    QTimer::singleShot(0, [&c, &closedByTheClick] {
      auto* dialog = ActiveModal<TdlgAuswahl>();
      if (!dialog) return;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      QTest::mouseClick(c.Cancel ? dialog->btCancel : dialog->btOK, Qt::LeftButton);
      // Read right after the click, because the guard's done(0) would also give the 0 expected for
      // a cancel. This tells a working button from a dialog that timed out.
      closedByTheClick = !dialog->isVisible();
    });
    EXPECT_EQ(Eval("AUSWAHL(\"Farbe\", \"rot\", \"grün\", \"blau\")"), c.Result) << c.Cancel;
    EXPECT_TRUE(closedByTheClick) << c.Cancel;
  }
}

// The choice and the input line a formula opens are as wide as their caption
// needs and show at that one size: a dialog that changed its size while
// shown would be placed by the window manager for a size it does not keep.
TEST_F(ScriptPromptsTest, ChoiceAndInputShowAtOneSizeWideEnoughForTheirCaption)
{
  TScopedDialogService real(std::make_unique<TWidgetDialogService>());
  // Installed on the application, the filter sees the events of every object, so it picks out
  // dialogs and skips sizes set before they are visible. Returning false lets each event go on to
  // its receiver.
  struct TSizes : QObject {
    std::vector<QSize> Seen;
    bool eventFilter(QObject* o, QEvent* e) override
    {
      auto* d = qobject_cast<QDialog*>(o);
      if (d && d->isVisible() && (e->type() == QEvent::Show || e->type() == QEvent::Resize))
        Seen.push_back(d->size());
      return false;
    }
  } sizes;
  qApp->installEventFilter(&sizes);
  const char* formulas[] = {"AUSWAHL(\"Farbe\", \"rot\", \"grün\", \"blau\")",
                            "TEXTINPUT(4, \"Name\", \"Muster\")"};
  for (const char* formula : formulas) {
    sizes.Seen.clear();
    int caption = 0;
    QTimer::singleShot(0, [&caption, &sizes] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // Keeps events running for 50 ms so that a late resize is recorded before the final size is
      // taken.
      QTest::qWait(50);
      caption = CaptionWidth(*dialog);
      sizes.Seen.push_back(dialog->size());
      dialog->done(0);
    });
    Eval(formula);
    ASSERT_FALSE(sizes.Seen.empty()) << formula;
    // All recorded sizes must equal the last one, which the timer added just before closing the
    // dialog.
    for (const QSize& s : sizes.Seen)
      EXPECT_EQ(std::make_pair(s.width(), s.height()),
                std::make_pair(sizes.Seen.back().width(), sizes.Seen.back().height()))
          << formula;
    EXPECT_GE(sizes.Seen.back().width(), caption) << formula;
    // A caption width still at 0 would make the width check above pass without having measured
    // anything.
    EXPECT_GT(caption, 0) << formula;
  }
  qApp->removeEventFilter(&sizes);
}

// The choice and the input line a formula opens stand in the middle of the
// screen.
TEST_F(ScriptPromptsTest, ChoiceAndInputShowCentredOnTheScreen)
{
  TScopedDialogService real(std::make_unique<TWidgetDialogService>());
  for (const char* formula : {"AUSWAHL(\"Farbe\", \"rot\", \"grün\", \"blau\")", "TEXTINPUT(4, \"Name\", \"Muster\")"}) {
    QRect frame, screen;
    QTimer::singleShot(0, [&frame, &screen] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // Both rectangles are read before done(0), while the dialog is still on the screen. The
      // frame includes the title bar, and the available geometry leaves out areas such as a task
      // bar.
      frame = dialog->frameGeometry();
      screen = dialog->screen()->availableGeometry();
      dialog->done(0);
    });
    Eval(formula);
    // Still empty if the timer found no dialog to measure.
    ASSERT_FALSE(frame.isEmpty()) << formula;
    // One pixel of play allows for the rounding of a centre between whole pixels.
    EXPECT_NEAR(frame.center().x(), screen.center().x(), 1) << formula;
    EXPECT_NEAR(frame.center().y(), screen.center().y(), 1) << formula;
  }
}

// The input line as shown: below its prompt and wide enough for a default of
// thirty characters; typed text is the answer on Enter and on OK, nothing on
// "Abbrechen".
TEST_F(ScriptPromptsTest, TheInputAsShownTakesWhatIsTypedOnEnterOrOk)
{
  TShownDialogs dialogs;
  const std::string thirty = "Musterstadt an der Musterau 12";
  ASSERT_EQ(thirty.size(), 30u);
  enum TEnd { kEnter, kOk, kCancel };
  struct Case {
    TEnd End;
    double Length;
    std::string Text;
  };
  for (const Case& c : {Case{kEnter, 4, "Anna"}, Case{kOk, 4, "Anna"}, Case{kCancel, 0, ""}}) {
    QString inTheLine;
    bool belowThePrompt = false, defaultWhole = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = ActiveModal<TdlgInput>();
      if (!dialog) return;
      QLineEdit* line = dialog->edInput;
      inTheLine = line->text();
      belowThePrompt = line->geometry().top() >= dialog->stPrompt->geometry().bottom() &&
                       dialog->rect().contains(line->geometry());
      // The default is narrower than the inside of the edit, so it shows whole without scrolling.
      defaultWhole = line->fontMetrics().horizontalAdvance(line->text()) < line->contentsRect().width();
      // Ctrl+A selects the default, so "Anna" replaces it instead of being added to it.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(QApplication::focusWidget(), "Anna");
      if (c.End == kEnter) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      else QTest::mouseClick(c.End == kOk ? dialog->btOK : dialog->btCancel, Qt::LeftButton);
    });
    // The 4 in the formula is the number of the text variable; the result is the length of the
    // stored text, 4 for "Anna". A cancel gives 0 and leaves the variable empty.
    EXPECT_EQ(Eval("TEXTINPUT(4, \"Ort\", \"" + thirty + "\")"), c.Length) << c.End;
    EXPECT_EQ(F.GetTextVariable(4), c.Text) << c.End;
    EXPECT_EQ(inTheLine.toStdString(), thirty) << c.End;
    EXPECT_TRUE(belowThePrompt) << c.End;
    EXPECT_TRUE(defaultWhole) << c.End;
  }
}

// Formulas reach the prompts and the message box through the services.
TEST_F(ScriptPromptsTest, FormulasAskThroughThePrompts)
{
  // The answers are used up in order: mrNo makes the first DIALOG return 2, mrOk makes the second
  // return 1, and the third finds none left and returns 0.
  Script->Answers = {mrNo, mrOk};
  EXPECT_EQ(Eval("DIALOG(\"Frage\", \"Weiter?\", \"@Ja\", \"@Nein\")"), 2);
  ASSERT_EQ(Script->Messages.size(), 1u);
  const TMessageLayout& box = Script->Messages[0];
  EXPECT_EQ(box.Caption, "DALVOS-Abfrage");
  EXPECT_EQ(box.Message, "Frage\nWeiter?");
  ASSERT_EQ(box.Buttons.size(), 2u);
  EXPECT_EQ(box.Buttons[0].Caption, "&Ja");
  EXPECT_EQ(box.Buttons[1].Caption, "Nein");  // one accelerator for the row
  EXPECT_EQ(Eval("DIALOG(\"Hinweis\", \"\", \"OK\", \"\")"), 1);
  // An empty last argument leaves out the second button.
  EXPECT_EQ(Script->Messages[1].Buttons.size(), 1u);
  EXPECT_EQ(Eval("DIALOG(\"Frage\", \"\", \"Ja\", \"Nein\")"), 0);  // Escape

  Script->DialogHandlers["TdlgAuswahl"] = [](QObject* dialog) {
    qobject_cast<TdlgAuswahl*>(dialog)->Select(2);
    return mrOk;
  };
  EXPECT_EQ(Eval("AUSWAHL(\"Farbe\", \"rot\", \"grün\")"), 2);

  AbfrageShow("~Ja~J ~Nein~N");
  Script->DialogHandlers["TdlgAbfrage"] = [](QObject* dialog) {
    QTest::mouseClick(LabelWithText(qobject_cast<TdlgAbfrage*>(dialog), "Ja"), Qt::LeftButton);
    return mrOk;
  };
  // READKEY waits on the screen filled above and gives the key as a number; "J" has a blank behind
  // it, so no 1000 is added.
  EXPECT_EQ(Eval("READKEY"), 'J');

  // The default stands in the edit: OK without typing stores it.
  QString edit;
  Script->DialogHandlers["TdlgInput"] = [&edit](QObject* dialog) {
    edit = qobject_cast<TdlgInput*>(dialog)->edInput->text();
    return mrOk;
  };
  EXPECT_EQ(Eval("TEXTINPUT(4, \"Name\", \"Muster\")"), 6);
  EXPECT_EQ(edit, "Muster");
  EXPECT_EQ(F.GetTextVariable(4), "Muster");
  Script->DialogHandlers.erase("TdlgInput");
  // Without a handler the input counts as cancelled, and the "Muster" stored by the call before is
  // cleared.
  EXPECT_EQ(Eval("TEXTINPUT(4, \"Name\", \"Muster\")"), 0);
  EXPECT_EQ(F.GetTextVariable(4), "");
}

}  // namespace
