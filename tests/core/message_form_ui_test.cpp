/*
 * Drives the message boxes as a user would, then checks the helpers that prepare other dialogs.
 * Tests of results go through RunBox, which opens a box modally and, from a timer inside the box's
 * own event loop, hands the open form to a callback that clicks or presses keys; the number the
 * box returns is compared afterwards. Most layout tests skip that loop and measure a form from
 * CreateMessageForm without showing it. Shell services and application font are program-wide, so a
 * test that swaps them puts them back at its end.
 */
#include "core/ui/message_form.h"

#include "core/dialogs.h"
#include "core/shell_services.h"
#include "core/text_services.h"
#include "core/ui/dialog_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the real message box with the widget service; `act` runs once the box
// is up. A guard closes whatever is still open, so a test can never hang.
int RunBox(const std::function<int()>& show, const std::function<void(TMessageForm*)>& act)
{
  TScopedDialogService real(std::make_unique<TWidgetDialogService>());
  bool acted = false;
  // Queued before show(), because show() blocks until the box closes; the timer fires once the
  // modal loop handles events, while the captured locals are still alive. If no TMessageForm is
  // the active modal window, acted stays false and the check after show() reports it.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
    if (!form) return;
    acted = true;
    act(form);
  });
  QTimer guard;
  guard.setInterval(2000);
  // The timer repeats, so a further dialog opened after the first is closed as well. done() ends
  // the modal loop, which lets show() return.
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) w->done(-99);
  });
  guard.start();
  int r = show();
  EXPECT_TRUE(acted);
  return r;
}

void PressKey(TMessageForm* form, Qt::Key key)
{
  // The target is chosen once, so press and release reach the same widget even if the press moves
  // the focus. sendEvent delivers both before it returns, so a caller can check the form straight
  // after PressKey.
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

TEST(MessageFormUiTest, EscapeAndButtonsReturnTheirResults)
{
  // The two Yes/No rows differ only in hidden: Escape gives mrNo without it and mrCancel with it.
  struct Case {
    uint16_t set;
    const char* click;  // component name, or nullptr for Escape
    bool hidden;
    int expected;
  } cases[] = {
      {mbOK | mbCancel, nullptr, false, mrCancel},
      {mbYes | mbNo, nullptr, false, mrNo},
      {mbYes | mbNo, nullptr, true, mrCancel},
      {mbYes | mbNo | mbCancel, "Nein", false, mrNo},
      {mbAbort | mbRetry | mbIgnore, "Ignore", false, mrIgnore},
      {mbAbort | mbRetry | mbIgnore, "Abort", false, mrAbort},
      {mbOK, "OK", false, mrOk},
      {mbYes | mbNo | mbAll, "Alle", false, mrAll},
  };
  for (const Case& c : cases) {
    int r = RunBox(
        [&] { return ShowMessageForm("", "Frage", mtConfirmation, c.hidden, 0, "", 0, c.set); },
        [&](TMessageForm* f) {
          if (c.click) f->Button(c.click)->click();
          else PressKey(f, Qt::Key_Escape);
        });
    EXPECT_EQ(r, c.expected) << c.set << " " << (c.click ? c.click : "Escape");
  }
}

TEST(MessageFormUiTest, EnterPressesTheChosenDefaultAndEscapeWithoutCancelDoesNothing)
{
  // The last argument counts the default button from one: of Yes, No and Cancel, 2 is No, and
  // Return presses it.
  int r = RunBox([] { return ConfirmBox("Frage", mtConfirmation, mbYes | mbNo | mbCancel, 0, "", 2); },
                 [](TMessageForm* f) { PressKey(f, Qt::Key_Return); });
  EXPECT_EQ(r, mrNo);

  r = RunBox([] { return ConfirmBox("Frage", mtWarning, mbAbort | mbRetry | mbIgnore); },
             [](TMessageForm* f) {
               // Abort, Retry and Ignore offer nothing that Escape could stand for, so the box
               // must survive it; Retry is then clicked to end the modal loop with a known result.
               PressKey(f, Qt::Key_Escape);
               EXPECT_TRUE(f->isVisible());  // still open
               f->Button("Retry")->click();
             });
  EXPECT_EQ(r, mrRetry);
}

TEST(MessageFormUiTest, NamesAndPathsFromTheUserAreShownAsTyped)
{
  // The @ is a mark that RemoveAcceleratorMarks would take out, and <1> looks like markup; both
  // have to reach the label unchanged.
  const std::string path = "/home/ana@example.org/Málaga/København <1>.DAT";
  int r = RunBox([&] { return ConfirmBox("Die Datei " + path + " kann nicht geöffnet werden.", mtError, mbOK); },
                 [&](TMessageForm* f) {
                   EXPECT_EQ(f->MessageLabel()->text().toStdString(),
                             "Die Datei " + path + " kann nicht geöffnet werden.");
                   f->Button("OK")->click();
                 });
  EXPECT_EQ(r, mrOk);
}

TEST(MessageFormUiTest, ShowsPreparedCaptionsAndTextAndHelpStaysOpen)
{
  TFakeShellServices shell;
  // The fake is a local handed over by address, so it has to be taken out again before the test
  // returns.
  SetShellServices(&shell);
  int r = RunBox(
      [] {
        return ShowMessageForm("", RemoveAcceleratorMarks("Datei @überschreiben?"), mtConfirmation, false, 77,
                               "&Überschreiben", 0, mbOK | mbCancel | mbHelp);
      },
      [](TMessageForm* f) {
        EXPECT_EQ(f->windowTitle(), "Bestätigung");
        EXPECT_EQ(f->MessageLabel()->text(), "Datei überschreiben?");
        EXPECT_EQ(f->Button("OK")->text(), "&Überschreiben");
        EXPECT_EQ(f->Button("Abbruch")->text(), "Abbrechen");
        EXPECT_TRUE(f->Button("OK")->isDefault());
        // Help passes context 77 to the shell and leaves the box open. Escape is still needed to
        // close it, and gives mrCancel because the set holds mbCancel.
        f->Button("Hilfe")->click();
        EXPECT_TRUE(f->isVisible());
        PressKey(f, Qt::Key_Escape);
      });
  EXPECT_EQ(r, mrCancel);
  EXPECT_EQ(shell.HelpRequests, std::vector<int>{77});
  SetShellServices(nullptr);
}

// Every line of a message stands whole in the box, above the buttons: the
// label wraps the text as it measured it.
TEST(MessageFormUiTest, LongMessagesStandWholeAboveTheButtons)
{
  const std::string messages[] = {
      "Kurz",
      "Die Datei geteilt.DAT wird von einem anderen Programm benutzt (Rechner vm, Prozess 32362). Sie wird "
      "schreibgeschützt geöffnet.",
      "Die Datei /home/anna/Horoskope/Klienten/2024/Familie Meier-Oberhuber.DAT konnte nicht gespeichert werden "
      "(die Sicherungskopie kann nicht angelegt werden). Sie bleibt, wie sie war.",
      "Erste Zeile\nzweite Zeile, die etwas länger ist als die erste und weiter geht\ndritte",
  };
  for (const std::string& message : messages) {
    SCOPED_TRACE(message);
    std::unique_ptr<TMessageForm> f(CreateMessageForm("", message, mtWarning, mbOK));
    const QLabel* label = f->MessageLabel();
    // heightForWidth wraps the text anew at the label's real width; if that took more lines than
    // the layout allowed for, it would ask for more height than the label has.
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
    EXPECT_TRUE(f->rect().contains(label->geometry()));
    EXPECT_GE(f->Buttons().front()->y(), label->geometry().bottom());
  }
}

TEST(MessageFormUiTest, ButtonsStandInOneCentredRowBelowTheText)
{
  std::unique_ptr<TMessageForm> f(CreateMessageForm("", "Ein längerer Text", mtInformation,
                                                    mbYes | mbNo | mbCancel));
  ASSERT_EQ(f->Buttons().size(), 3u);
  int left = f->Buttons().front()->geometry().left();
  // QRect::right() is the last column inside the button, hence the extra 1: in a box 200 wide, a
  // button at 120 with width 60 has right() 179 and leaves 200 - 179 - 1 = 20 pixels. An odd rest
  // cannot be halved, so the two sides may differ by one.
  int right = f->width() - f->Buttons().back()->geometry().right() - 1;
  EXPECT_LE(std::abs(left - right), 1);
  EXPECT_GT(f->Buttons()[1]->x(), f->Buttons()[0]->x());
  EXPECT_GE(f->Buttons()[0]->y(), f->MessageLabel()->geometry().bottom());
  EXPECT_NE(f->findChild<QLabel*>("Image"), nullptr);
}

// The box laid out as the standard message dialog, in dialog units of its
// font (cx the average width of the 52 letters, cy their height): margins
// 8 cx/4 and 8 cy/8, spacing 10 cx/4 and 10 cy/8, buttons 14 cy/8 high with
// 4 cx/4 between them; the icon 32 pixels square at the top-left margin, the
// text at least as high beside it and wrapped in half the screen's width.
TEST(MessageFormUiTest, LayoutInDialogUnitsOfItsFont)
{
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "Horoskop " + std::to_string(i) + " kann nicht gelesen werden. ";
  struct Case {
    const char* what;
    std::string message;
    uint8_t type;
    uint16_t buttons;
  };
  const Case cases[] = {
      {"one line with an icon", "Kurz", mtWarning, mbOK},
      {"a long text with an icon", longText, mtInformation, mbYes | mbNo | mbCancel},
      {"a custom box without icon", "Weiter?", mtCustom, mbYes | mbNo},
  };
  const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TMessageForm> f(CreateMessageForm("", c.message, c.type, c.buttons));
    const QFontMetrics fm(f->font());
    const int cx = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
    const int cy = fm.height();
    // Multiplying before dividing truncates only once. With cx 7 and cy 16 the margins are 14 and
    // 16 and the spacings 70 / 4 = 17 and 20, whereas 10 * (7 / 4) would give 10.
    const int hMargin = 8 * cx / 4, vMargin = 8 * cy / 8, hSpacing = 10 * cx / 4, vSpacing = 10 * cy / 8;
    const QRect text = f->MessageLabel()->geometry();
    const auto* icon = f->findChild<QLabel*>("Image");
    const bool hasIcon = c.type != mtCustom;
    ASSERT_EQ(icon != nullptr, hasIcon);
    int textHeight = text.height();
    if (hasIcon) {
      EXPECT_EQ(icon->geometry(), QRect(hMargin, vMargin, 32, 32));
      const QImage picture = icon->pixmap().toImage();
      EXPECT_EQ(picture.size(), QSize(32, 32));
      // Counts the pixels that are not fully transparent, so a picture of the right size with
      // nothing drawn on it is noticed.
      int ink = 0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) ink += qAlpha(picture.pixel(x, y)) > 0;
      EXPECT_GT(ink, 100) << "the icon shows nothing";
      EXPECT_EQ(text.topLeft(), QPoint(hMargin + 32 + hSpacing, vMargin));
      textHeight = std::max(textHeight, 32);
    } else {
      EXPECT_EQ(text.topLeft(), QPoint(hMargin, vMargin));
    }
    EXPECT_LE(text.width(), screenWidth / 2);
    if (c.message.size() > 200) {
      // Lines break between words, so the label may fall short of half the screen, but by less
      // than 8 average letters.
      EXPECT_GT(text.width(), screenWidth / 2 - 8 * cx) << "wrapped narrower than half the screen";
    }
    const std::vector<QPushButton*>& buttons = f->Buttons();
    ASSERT_FALSE(buttons.empty());
    // Buttons hang below the taller of text and icon. With cy 16 and one line beside an icon they
    // start at 16 + 32 + 20 = 68, are 28 high, and the box ends at 68 + 28 + 16 = 112.
    const int buttonTop = vMargin + textHeight + vSpacing;
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i]->y(), buttonTop) << i;
      EXPECT_EQ(buttons[i]->height(), 14 * cy / 8) << i;
      if (i > 0) {
        EXPECT_EQ(buttons[i]->x(), buttons[i - 1]->geometry().right() + 1 + 4 * cx / 4) << i;
      }
    }
    EXPECT_EQ(f->height(), buttonTop + 14 * cy / 8 + vMargin);
  }
}

// The boxes the program asks with a short text and a long caption or
// button, shown at 8, 10 and 12 pt: every button shows its caption whole,
// and the box leaves a title bar room for its caption beside the window's
// icon and three buttons (at 96 dpi 32 pixels and three of 46 beside a
// caption of 9 points, in proportion for larger fonts).
TEST(MessageFormUiTest, CaptionsAndButtonTextsStandWholeAtEveryFontSize)
{
  struct Case {
    const char* what;
    std::function<int()> ask;
  };
  const Case cases[] = {
      {"a file that exists",
       [] { return ConfirmBox("/tmp/a.txt existiert !", mtConfirmation, mbOK | mbCancel, 0, "&Überschreiben"); }},
      {"deleting one entry", [] { return ConfirmBox("Anna löschen ?", mtConfirmation, mbYes | mbNo, 0, "", 1); }},
      {"a formula's DIALOG",
       [] { return MessageBoxWithCaption("DALVOS-Abfrage", "Weiter?\n", mtCustom, 0, "Ja\tNein", 0, mbYes | mbNo); }},
      {"a formula's DIALOG with one button",
       [] { return MessageBoxWithCaption("DALVOS-Abfrage", "A\nB", mtCustom, 0, "OK", 0, mbOK); }},
  };
  // Each size starts from this copy, and the copy goes back at the end so that later tests keep
  // their measures.
  const QFont old = QApplication::font();
  for (int points : {8, 10, 12}) {
    QFont font = old;
    font.setPointSize(points);
    QApplication::setFont(font);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(points) + " pt");
      RunBox(c.ask, [&](TMessageForm* f) {
        for (QPushButton* b : f->Buttons()) {
          // Drops an accelerator mark but keeps a doubled one as a single sign: "&Überschreiben"
          // becomes "Überschreiben", "A && B" becomes "A & B".
          const QString caption = QString(b->text()).remove(QRegularExpression("&(?!&)"));
          const QFontMetrics fm(b->font());
          EXPECT_GE(b->width(), fm.horizontalAdvance(caption) + 2 * fm.averageCharWidth())
              << caption.toStdString() << " is cut";
          EXPECT_TRUE(f->rect().contains(b->geometry())) << caption.toStdString() << " lies outside the box";
        }
        QFont bold = f->font();
        bold.setBold(true);
        // Icon and window buttons take 170 pixels at 9 points, scaled in whole pixels: 151 at 8,
        // 188 at 10 and 226 at 12.
        const int titleBar = QFontMetrics(bold).horizontalAdvance(f->windowTitle()) + (32 + 3 * 46) * points / 9;
        EXPECT_GE(f->width(), titleBar) << "the caption \"" << f->windowTitle().toStdString() << "\" is cut";
        f->reject();
      });
    }
  }
  QApplication::setFont(old);
}

TEST(DialogHelpersTest, RadioGroupsByTabOrderAndHelpContexts)
{
  QWidget form;
  auto* group = new QGroupBox(&form);
  auto* a = new QRadioButton("a", group);
  auto* b = new QRadioButton("b", group);
  (void)a;
  // Nothing is checked yet and the answer is still 0, so 0 alone does not tell that a button is
  // checked. Positions count from zero within the group: b, made second, is 1.
  EXPECT_EQ(GetCheckedRadioTabOrder(group), 0);
  CheckRadioByTabOrder(group, 1);
  EXPECT_TRUE(b->isChecked());
  EXPECT_EQ(GetCheckedRadioTabOrder(group), 1);
  EXPECT_EQ(FindControlByTabOrder(group, 5), nullptr);

  PrepareDialog(&form);
  EXPECT_EQ(HelpContextOf(b), 1);
  SetHelpContextAll(&form, 42);
  EXPECT_EQ(group->property("helpContext").toInt(), 42);

  TFakeShellServices shell;
  SetShellServices(&shell);
  // This button is made after SetHelpContextAll has run, so the 42 it asks for was not given to it
  // by that call. AdjustDialogControls makes it a working help button, which is why it must come
  // before the click.
  auto* help = new QToolButton(&form);
  help->setProperty("tag", -1000);
  AdjustDialogControls(&form);
  help->click();
  EXPECT_EQ(shell.HelpRequests, std::vector<int>{42});
  SetShellServices(nullptr);
}

// A prepared dialog gives each edit the height of its font plus ten pixels,
// whatever the font.
TEST(DialogHelpersTest, PreparedDialogsGiveEditsTheirFontsHeightAndTenPixels)
{
  for (int points : {8, 10, 14}) {
    SCOPED_TRACE(points);
    QDialog form;
    auto* edit = new QLineEdit(&form);
    QFont font = edit->font();
    font.setPointSize(points);
    edit->setFont(font);
    // The font has to be set before this call, which sizes the edit by the font it has then: a
    // font 17 pixels high gives an edit of 27.
    PrepareDialog(&form);
    form.show();
    EXPECT_EQ(edit->height(), QFontMetrics(font).height() + 10);
  }
}

// Tab goes through the fields as they are read, row by row and left to
// right in a row, whatever order they were made in.
TEST(DialogHelpersTest, TabGoesThroughTheFieldsRowByRow)
{
  QDialog form;
  form.resize(400, 200);
  // Made column by column: (x, y) of each, and the order a reader takes.
  const QPoint places[] = {{10, 10}, {10, 50}, {10, 90}, {200, 10}, {200, 50}, {200, 90}};
  // Indexes into places: the row at y 10 holds 0 and 3, the row at 50 holds 1 and 4, the row at 90
  // holds 2 and 5.
  const int reading[] = {0, 3, 1, 4, 2, 5};
  std::vector<QLineEdit*> edits;
  for (const QPoint& p : places) {
    auto* e = new QLineEdit(&form);
    e->setGeometry(p.x(), p.y(), 150, 24);
    edits.push_back(e);
  }
  SortTabOrderByPosition(&form, nullptr);
  form.show();
  form.activateWindow();
  // Only an active window has a focus widget; without it the loop below would send keys to a null
  // pointer, so the test stops here.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  edits[0]->setFocus();
  std::vector<int> visited;
  for (int i = 0; i < 6; ++i) {
    const auto at = std::find(edits.begin(), edits.end(), QApplication::focusWidget());
    // Noted before Tab is pressed, so the first entry is the field focused by hand. Focus on
    // anything but the six edits is recorded as -1 and fails the comparison.
    visited.push_back(at == edits.end() ? -1 : static_cast<int>(at - edits.begin()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(visited, std::vector<int>(std::begin(reading), std::end(reading)));
}

}  // namespace
