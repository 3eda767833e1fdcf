/*
 * Drives a TDateEdit97 and its TfrmCalPop popup with simulated keys and mouse clicks and checks
 * the resulting text, stored date and callbacks. Open puts a text into the field, registers a
 * handler for the popup and clicks the calendar button. The handler runs the test's script while
 * the popup exists, so popup state is checked inside the script and field state after Open
 * returns. Every test gets a new field under a pinned clock, which makes "today" a fixed day.
 */
#include "data/ui/calendar_popup.h"
#include "data/ui/date_edit.h"

#include "core/dialogs.h"
#include "tests/program_settings_scope.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// The date field as the data-entry form sets it up, on a small page.
class DateField : public ::testing::Test {
protected:
  DateField() : Clock(PinnedNow())
  {
    Page.resize(300, 120);
    // Page is the Qt parent and deletes the field, so Edit is never deleted by hand.
    Edit = new TDateEdit97(&Page);
    Edit->setGeometry(20, 20, 141, 23);
    Edit->SetCanClear(false);
    // Monday comes first, matching the grid, where a month starting on a Sunday begins in cell 7.
    Edit->DayNames = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    Edit->MonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  }

  // Opens the popup from the text; the script looks at it, may press keys,
  // and the popup's own answer ends it.
  int Open(const std::string& text, const std::function<void(TfrmCalPop&)>& script)
  {
    Edit->setText(QString::fromStdString(text));
    // The handler keeps its own copy of the script, but whatever the script captured by reference
    // must live until the popup closes. The next Open replaces the handler.
    Script->DialogHandlers["frmCalPop"] = [script](QObject* d) {
      auto& popup = *static_cast<TfrmCalPop*>(d);
      script(popup);
      // A script that accepted the popup leaves it hidden with a nonzero result and gets no
      // Escape. One that only looked is cancelled here, so the popup cannot stay open.
      if (popup.isVisible() || popup.result() == 0) QTest::keyClick(&popup, Qt::Key_Escape);
      return popup.result() == QDialog::Accepted ? mrOk : mrCancel;
    };
    Edit->CalendarButton()->click();
    return Script->Dialogs.empty() ? -1 : static_cast<int>(Script->Dialogs.size());
  }

  // Members are destroyed in reverse order: Page, and Edit with it, goes while the script and the
  // pinned clock still exist.
  TPinnedClock Clock;
  TScriptedDialogScope Script;
  QWidget Page;
  TDateEdit97* Edit;
};

}  // namespace

TEST_F(DateField, PopupOpensTheMonthOfTheTextAndWritesTheDateBackInFull)
{
  // TextAfter is the field's text once Escape has closed the popup: opening alone already expands
  // "1.1.85" to "1.1.1985". A text that yields no date stays as typed and the popup shows today.
  struct Case {
    const char* Text;
    const char* TextAfter;
    QDate Shown;
  };
  // Must be the day of PinnedNow(), since the rows without a usable date expect the popup to open
  // there.
  const QDate today(2024, 3, 10);
  const Case cases[] = {
      {"1.1.85", "1.1.1985", QDate(1985, 1, 1)},
      {"4.10.1582", "4.10.1582", QDate(1582, 10, 4)},  // Julian, taken as it is
      {"15.10.1582", "15.10.1582", QDate(1582, 10, 15)},
      {"", "", today},
      {"Juni", "Juni", today},
      {"31.13.2000", "31.13.2000", today},
      {"1.1.-500", "1.1.-500", today},  // outside the years 1 to 9999
      {"1.1.0050", "1.1.0050", QDate(50, 1, 1)},
      {"3.7.0099", "3.7.0099", QDate(99, 7, 3)},
      {"1.1.5", "1.1.5", QDate(5, 1, 1)},  // a one-digit year is that year
      {"010203", "1.2.1903", QDate(1903, 2, 1)},
      // A Julian leap day that the Gregorian grid does not have.
      {"29.2.1500", "29.2.1500", today},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Stays a null date if the popup never opens, so the comparison with c.Shown then fails.
    QDate shown;
    int selected = 0, first = 0;
    Open(c.Text, [&](TfrmCalPop& p) {
      shown = p.Shown();
      selected = p.SelectedCell();
      first = p.FirstCell();
    });
    EXPECT_EQ(Edit->text().toStdString(), c.TextAfter);
    EXPECT_EQ(shown, c.Shown);
    // Day n sits n - 1 cells after the first: 10 March 2024 starts from cell 5 and selects cell
    // 14.
    EXPECT_EQ(selected, first + c.Shown.day() - 1);
    EXPECT_FALSE(Edit->Date().has_value()) << "Escape leaves the date alone";
  }
}

TEST_F(DateField, MonthStartingOnTheLastColumnUsesCells7To37)
{
  Open("15.12.2024", [](TfrmCalPop& p) {  // 1 December 2024 is a Sunday
    EXPECT_EQ(p.FirstCell(), 7);
    for (int cell = 1; cell <= 42; ++cell) {
      // The 31 days end in cell 7 + 31 - 1 = 37. No month starts later than cell 7, so cells 38 to
      // 42 stay blank in every month.
      const bool day = cell >= 7 && cell <= 37;
      EXPECT_EQ(p.CellText(cell).trimmed().isEmpty(), !day) << cell;
    }
    EXPECT_EQ(p.CellText(7), "1");
    EXPECT_EQ(p.CellText(37), "31");
    EXPECT_EQ(p.CellText(38), "  ");
    // The close button lies over cells that are never used.
    const int w = p.CellWidth(), right = 21 * w;
    // QRect takes both corners as inclusive, so this is 17 by 17 pixels. Its centre lies 4 pixels
    // left of the grid's right edge, in the last column.
    const QRect close(QPoint(right - 12, p.height() - 18), QPoint(right + 4, p.height() - 2));
    EXPECT_FALSE(close.contains(p.CellCentre(37)));
    EXPECT_EQ(p.CellAt(close.center().x(), close.center().y()), 42);
  });
}

TEST_F(DateField, KeysMoveThroughDaysMonthsAndYears)
{
  struct Case {
    const char* Start;
    std::vector<Qt::Key> Keys;
    const char* Expected;
  };
  // Page Down from 31 January aims at 31 February 2001 and runs three days past the 28th, to 3
  // March. Home from 10.3.2023 moves 366 days because it crosses 29 February 2024, while from
  // 1.3.2023 it moves 365 and lands on that day.
  const Case cases[] = {
      {"31.1.2001", {Qt::Key_PageDown}, "3.3.2001"},
      {"15.3.2001", {Qt::Key_PageUp}, "15.2.2001"},
      {"10.3.2024", {Qt::Key_End}, "10.3.2023"},
      {"10.3.2023", {Qt::Key_Home}, "10.3.2024"},
      {"1.3.2023", {Qt::Key_Home}, "29.2.2024"},
      {"29.2.2024", {Qt::Key_End}, "1.3.2023"},  // 365 days back, no leap day to skip
      {"31.12.2024", {Qt::Key_Right}, "1.1.2025"},
      {"1.1.2024", {Qt::Key_Left, Qt::Key_Up}, "24.12.2023"},
      {"10.3.2024", {Qt::Key_Down, Qt::Key_Down}, "24.3.2024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Start);
    Open(c.Start, [&](TfrmCalPop& p) {
      for (Qt::Key k : c.Keys) QTest::keyClick(&p, k);
      // Return accepts the popup, which puts the moved date into the field; Escape would leave the
      // starting text.
      QTest::keyClick(&p, Qt::Key_Return);
    });
    EXPECT_EQ(Edit->text().toStdString(), c.Expected);
  }
}

TEST_F(DateField, ThePickedDayIsTheFieldsDateAndOnlyAChangeIsReported)
{
  int changes = 0;
  Edit->OnDateChange = [&changes](QObject*) { ++changes; };
  Open("12.5.1950", [](TfrmCalPop& p) { QTest::keyClick(&p, Qt::Key_Return); });
  ASSERT_TRUE(Edit->Date().has_value());
  EXPECT_EQ(*Edit->Date(), DateValueOf(QDate(1950, 5, 12)));
  EXPECT_EQ(changes, 1);
  // A plain QLineEdit::setText clears the modified flag, so a picked day has to set it explicitly
  // to count as an edit.
  EXPECT_TRUE(Edit->isModified());

  // The stored date again changes nothing, even over a typed text.
  Edit->setText("1.1.2000");
  // The comparison is with the stored date, not the text, so the typed 1.1.2000 stays.
  Edit->SetDate(DateValueOf(QDate(1950, 5, 12)));
  EXPECT_EQ(Edit->text(), "1.1.2000");
  EXPECT_EQ(changes, 1);
  Edit->SetDate(DateValueOf(QDate(1950, 5, 13)));
  EXPECT_EQ(Edit->text(), "13.5.1950");
  EXPECT_EQ(changes, 2);
}

TEST_F(DateField, PickingThe30thOfDecember1899ShowsThatDate)
{
  // The day value of this date is 0, which must not read as "no date".
  Open("30.12.1899", [](TfrmCalPop& p) { QTest::keyClick(&p, Qt::Key_Return); });
  EXPECT_EQ(Edit->text(), "30.12.1899");
  ASSERT_TRUE(Edit->Date().has_value());
  EXPECT_EQ(*Edit->Date(), 0.0);
  // Starts the second pick from no date, so the 0 stored by the first cannot make it pass for no
  // change.
  Edit->ClearDate();
  Open("31.12.1899", [](TfrmCalPop& p) {
    QTest::keyClick(&p, Qt::Key_Left);
    QTest::keyClick(&p, Qt::Key_Return);
  });
  EXPECT_EQ(Edit->text(), "30.12.1899");
}

TEST_F(DateField, ClearingEmptiesTheFieldWithoutADateChange)
{
  int changes = 0, clicks = 0;
  Edit->OnDateChange = [&changes](QObject*) { ++changes; };
  Edit->OnClick = [&clicks](QObject*) { ++clicks; };
  Edit->SetDate(DateValueOf(QDate(2001, 1, 31)));
  Edit->ClearDate();
  EXPECT_TRUE(Edit->text().isEmpty());
  EXPECT_FALSE(Edit->Date().has_value());
  // The one change comes from SetDate; clearing adds none.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(clicks, 1);
  // After a clear the same date is a change again.
  Edit->SetDate(DateValueOf(QDate(2001, 1, 31)));
  EXPECT_EQ(changes, 2);
}

TEST_F(DateField, MouseClickOnADayAndOnTheMonthButtons)
{
  Open("10.3.2024", [](TfrmCalPop& p) {
    const int right = 21 * p.CellWidth();
    QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(right - 20, 10));  // next month
    EXPECT_EQ(p.Shown(), QDate(2024, 4, 10));
    QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(28, 10));  // previous month
    EXPECT_EQ(p.Shown(), QDate(2024, 3, 10));
    // 1 March 2024 is a Friday: cell 5; the 20th is cell 24.
    QTest::mouseClick(&p, Qt::LeftButton, {}, p.CellCentre(24));
  });
  // The click on the day accepts by itself. Were the popup still open, Open would send Escape and
  // the text would remain 10.3.2024.
  EXPECT_EQ(Edit->text(), "20.3.2024");
}

TEST_F(DateField, KeyFilterLetsThroughOnlyTheCharactersOfADate)
{
  std::string seen;
  Edit->OnKeyPress = [&seen](QChar& c) { seen += c.toLatin1(); };
  Page.show();
  Edit->setFocus();
  QTest::keyClicks(Edit, "12.3.2024xqJ g-/#A");
  EXPECT_EQ(Edit->text(), "12.3.2024J g-/#A");
  // The x and q are missing here too, so the filter drops them before the event is raised.
  EXPECT_EQ(seen, "1232024J g-/#A") << "the full stop passes without the key-press event";
  QTest::keyClick(Edit, Qt::Key_Backspace);
  EXPECT_EQ(Edit->text(), "12.3.2024J g-/#");
  // Built by hand to carry the control character 2 as its text, which must not be inserted.
  QKeyEvent control(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QString(QChar(2)));
  QApplication::sendEvent(Edit, &control);
  EXPECT_EQ(Edit->text(), "12.3.2024J g-/#");
  // The key-press event may swallow a character.
  Edit->OnKeyPress = [](QChar& c) {
    // The character is passed by reference, and setting it to null drops it; the 1 that follows
    // still arrives.
    if (c == QChar('#')) c = QChar();
  };
  QTest::keyClicks(Edit, "#1");
  EXPECT_EQ(Edit->text(), "12.3.2024J g-/#1");
}

TEST_F(DateField, ButtonsAreSquaresAtTheRightEndAndThePopupOpensBelow)
{
  Edit->SetCanClear(true);
  // isVisible is true only when the parent is shown as well, so the page must be up before the
  // clear button is checked.
  Page.show();
  const int h = Edit->height();
  // With a field 141 wide and 23 high, the calendar button starts at x = 118 and the clear button
  // at x = 95.
  EXPECT_EQ(Edit->CalendarButton()->geometry(), QRect(Edit->width() - h, 0, h, h));
  EXPECT_EQ(Edit->ClearButton()->geometry(), QRect(Edit->width() - 2 * h, 0, h, h));
  EXPECT_TRUE(Edit->ClearButton()->isVisible());
  Edit->SetCanClear(false);
  EXPECT_FALSE(Edit->ClearButton()->isVisible());
  Open("1.1.2000", [this](TfrmCalPop& p) {
    const QPoint below = Edit->mapToGlobal(QPoint(1, Edit->height() + 1));
    EXPECT_EQ(p.pos(), below);
    EXPECT_EQ(p.size(), QSize(21 * p.CellWidth() + 8, 8 * p.RowHeight() + 4));
  });
}
