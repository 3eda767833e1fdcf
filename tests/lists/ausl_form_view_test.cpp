// The event-list window's list boxes: the column switch, the paging keys,
// the rule under the column heading, the kept font, the selection kept in
// view, and the planet menu marking the lists whose point sets changed.
#include "tests/lists/ausl_form_fixture.h"

#include <QImage>
#include <QScrollBar>
#include <QTest>

TEST_F(AuslFormTest, ColumnSwitchShowsTwoColumnsWhileDown)
{
  TAuslForm* form = OpenList();
  Settle(form);
  auto* columns = form->findChild<QToolButton*>("sbSpalte0");
  ASSERT_NE(columns, nullptr);
  EXPECT_TRUE(columns->isEnabled());
  QListView* box = form->ListBox(ltTransit);
  EXPECT_FALSE(box->isWrapping());
  columns->click();
  EXPECT_TRUE(box->isWrapping());
  EXPECT_EQ(box->flow(), QListView::TopToBottom);
  form->resize(900, 400);
  QApplication::processEvents();
  // The second column starts to the right of the first.
  const QRect first = box->visualRect(box->model()->index(0, 0));
  const int rows = box->model()->rowCount();
  ASSERT_GT(rows, 10);
  QRect right;
  for (int i = 0; i < rows; ++i)
    if (const QRect r = box->visualRect(box->model()->index(i, 0)); r.left() > first.left()) {
      right = r;
      break;
    }
  EXPECT_TRUE(right.isValid()) << "a second column";
  columns->click();
  EXPECT_FALSE(box->isWrapping());
}

// Page Up/Down and the arrows without shift keys move the focus to the list
// and move there; other keys and shifted ones do not.
TEST_F(AuslFormTest, PagingKeysMoveTheFocusToTheList)
{
  TAuslForm* form = OpenList();
  Settle(form);
  form->setFocus();
  QApplication::setActiveWindow(Main.get());
  auto* options = form->findChild<QToolButton*>("sbOptionen0");
  options->setFocusPolicy(Qt::StrongFocus);
  options->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(options->hasFocus());
  QListView* box = form->ListBox(ltTransit);
  QTest::keyClick(options, Qt::Key_Down);
  EXPECT_TRUE(box->hasFocus());
  EXPECT_TRUE(box->currentIndex().isValid()) << "the key went on to the list";

  options->setFocus();
  ASSERT_TRUE(options->hasFocus());
  QTest::keyClick(options, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_FALSE(box->hasFocus()) << "with a shift key";
  options->setFocus();
  QTest::keyClick(options, Qt::Key_A);
  EXPECT_FALSE(box->hasFocus()) << "another key";
}

// The column heading's frame pieces draw a rule across the heading row.
TEST_F(AuslFormTest, ColumnHeadingIsUnderlined)
{
  TAuslForm* form = OpenList();
  Settle(form);
  form->resize(900, 500);
  QApplication::processEvents();
  QListView* box = form->ListBox(ltTransit);
  const QImage image = box->viewport()->grab().toImage();
  auto longestDarkRun = [&](int y) {
    int best = 0, run = 0;
    for (int x = 0; x < image.width(); ++x) {
      run = qGray(image.pixel(x, y)) < 160 ? run + 1 : 0;
      best = std::max(best, run);
    }
    return best;
  };
  auto ruleIn = [&](int row) {
    const QRect r = box->visualRect(box->model()->index(row, 0));
    int best = 0;
    for (int y = r.top(); y <= r.bottom() && y < image.height(); ++y) best = std::max(best, longestDarkRun(y));
    return best;
  };
  EXPECT_GT(ruleIn(1), form->ListWidth / 2) << "the heading row";
  EXPECT_LT(ruleIn(3), form->ListWidth / 4) << "an event row has none";
  Save(*form, "transit_list_heading.png");
}

// The lists' font is kept across a close: the keeper moved with the current
// list box stores it.
TEST_F(AuslFormTest, ListFontIsKeptAcrossAClose)
{
  EventListDialogHooks().EditFont = [](QWidget* control) {
    QFont f = control->font();
    f.setPointSize(13);
    control->setFont(f);
    return true;
  };
  TAuslForm* form = OpenList();
  Settle(form);
  ASSERT_EQ(form->CurrentListBox, form->ListBox(ltTransit));
  form->sbFontClick();
  EXPECT_EQ(form->ListBox(ltCalendar)->font().pointSize(), 13);
  form->close();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(TAuslForm::Instance(), nullptr);

  form = OpenList();
  Settle(form);
  for (int type : {ltTransit, ltDirection, ltCalendar, ltRhythm, ltDasa})
    EXPECT_EQ(form->ListBox(type)->font().pointSize(), 13) << type;
}

// A selection scrolled out of view comes back to the top row.
TEST_F(AuslFormTest, SelectionScrolledAwayComesBackToTheTopRow)
{
  Parameter()->Main.Events.TransitDaysAfter = 90;
  TAuslForm* form = OpenList();
  Settle(form);
  form->resize(700, 300);
  QApplication::processEvents();
  QListView* box = form->ListBox(ltTransit);
  ASSERT_GT(box->verticalScrollBar()->maximum(), 0);
  box->setCurrentIndex(box->model()->index(0, 0));
  box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
  QApplication::processEvents();
  const QModelIndex top = box->indexAt(QPoint(1, 1));
  ASSERT_GT(top.row(), 0);
  EXPECT_EQ(box->currentIndex().row(), top.row());
}

// The planet menu's OK: the lists whose point sets hold a changed position
// start over with their settings dialog; the others stay as they are.
TEST_F(AuslFormTest, PlanetMenuMarksTheListsWhoseSetsChanged)
{
  TAuslForm* form = OpenList();
  Settle(form);
  ASSERT_EQ(DialogsRun(), 1);
  const size_t lines = form->Model(ltTransit)->Items().size();
  int masks = 0;
  EventListDialogHooks().PlanetMenuChangeMask = [&] {
    ++masks;
    return 0u;
  };
  struct TCase {
    const char* What;
    bool TransitChanged;
    int Dialogs;
  };
  for (const TCase& c : {TCase{"other sets", false, 1}, TCase{"running points", true, 2}}) {
    EventListDialogHooks().PlanetMenuHasChangedSlots = [&](const std::vector<uint8_t>& selection) {
      return c.TransitChanged && &selection == &Parameter()->Main.Events.TransitRunning;
    };
    form->ApplyPlanetMenu();
    Settle(form);
    EXPECT_EQ(DialogsRun(), c.Dialogs) << c.What;
    EXPECT_GE(form->Engine.State(ltTransit).Current, form->Engine.State(ltTransit).End) << c.What;
    EXPECT_EQ(form->Model(ltTransit)->Items().size(), lines) << c.What;
  }
  EXPECT_EQ(masks, 2);
}
