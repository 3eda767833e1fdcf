// The details window's controls around the pages: the scrolling keys of the
// painted pages, the heliocentric mark on the tool rows and the drag of the
// bar between the header and the notes.
#include "details/line_views.h"
#include "details/notes_splitter.h"
#include "details/table_pages.h"
#include "tests/details/details_fixture.h"

#include <QFocusEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QTextCursor>

namespace {

// Drives the controls around the pages with real key, mouse and focus events and reads the result
// from scroll bars, labels, splitter sizes and the text cursor. Each test opens the window at a
// chosen size, because the scrolling distances and drag limits follow from it. Keys go to one
// hidden-from-tab target that scrolls the current page. The aspect list settings and the
// heliocentric switch are shared with other tests, so the fixture saves and restores them.
class TextFormControlsTest : public DetailsTest {
protected:
  TextFormControlsTest()
  {
    SavedAspects = Parameter()->Main.AspectLists;
    SavedHelio = Parameter()->Main.Fonts.Heliocentric;
  }
  ~TextFormControlsTest() override
  {
    Parameter()->Main.AspectLists = SavedAspects;
    Parameter()->Main.Fonts.Heliocentric = SavedHelio;
  }
  // Takes over the horoscope, with a fresh default one for each call. The page is shown again
  // after the horoscope is set, so that the requested page is current when the events are
  // processed.
  TTextForm* OpenWithW(int page, QSize size, std::unique_ptr<THorBasis> h = W())
  {
    Main->ShowDetailsPage(page);
    QApplication::processEvents();
    auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
    if (form) {
      form->resize(size);
      form->SetHoroskop(std::move(h));
      form->ShowPage(page);
      QApplication::processEvents();
    }
    return form;
  }
  // Sends the key to the form's key target rather than to the page, since the painted pages do not
  // take the focus themselves.
  static void Key(TTextForm& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
  {
    QTest::keyClick(form.ScrollKeyTarget(), key, modifiers);
  }
  TAspectListSettings SavedAspects;
  bool SavedHelio = false;
};

TEST_F(TextFormControlsTest, PageKeysStepThroughTheColumnsOfTheAspectList)
{
  Parameter()->Main.AspectLists.Staircase = false;
  TTextForm* form = OpenWithW(dpAspekte, QSize(420, 260));
  ASSERT_NE(form, nullptr);
  TColumnView* view = form->ColumnPage(dpAspekte);
  const TListLayout& layout = view->Layout();
  QScrollBar* bar = view->horizontalScrollBar();
  // These two checks make sure there is something to scroll; in a wide enough view every key would
  // leave the bar at 0 and the steps would prove nothing.
  ASSERT_GE(layout.ColumnCount, 4) << "the list needs columns beyond the view";
  ASSERT_GT(bar->maximum(), 0);
  // A column starts every column width plus a gap of 28 pixels.
  const int pitch = layout.ColumnWidth + 28;
  const int width = view->PaintBox()->width();

  // From column to column, each step to the start of the next one.
  for (int column = 1; column * pitch < width; ++column) {
    Key(*form, Qt::Key_PageDown);
    // The end of the bar's range can come before the start of the last columns. With a pitch of
    // 200, a width of 900 and a maximum of 480, the steps end at 200, 400, 480 and 480.
    EXPECT_EQ(bar->value(), std::min(column * pitch, bar->maximum())) << column;
  }
  const int last = bar->value();
  Key(*form, Qt::Key_PageDown);
  EXPECT_EQ(bar->value(), last) << "no column after the last";

  // Back from the middle of a column goes to the start of the column before.
  bar->setValue(pitch + pitch / 2);
  // With a pitch of 200 the bar stands at 300, inside the second column. The key goes to 0, not to
  // 200, the start of the column already in view.
  Key(*form, Qt::Key_PageUp);
  EXPECT_EQ(bar->value(), 0);
  Key(*form, Qt::Key_PageUp);
  EXPECT_EQ(bar->value(), 0);

  // The arrows move by the bar's step, within its range.
  Key(*form, Qt::Key_Right);
  EXPECT_EQ(bar->value(), bar->singleStep());
  Key(*form, Qt::Key_Left);
  Key(*form, Qt::Key_Left);
  // One step right and two steps left would end below 0, so this also checks the lower limit.
  EXPECT_EQ(bar->value(), 0);

  // The target keeps the focus across pages; the page keys still switch.
  Key(*form, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(form->CurrentPage(), dpHalbsummen);
}

TEST_F(TextFormControlsTest, PageKeysScrollAPageThatIsNotInColumnsByItsHeight)
{
  TTextForm* form = OpenWithW(dpElemente, QSize(500, 260));
  ASSERT_NE(form, nullptr);
  QScrollArea* box = form->ElementPage();
  QScrollBar* bar = box->verticalScrollBar();
  // The range must exceed one box height, or the first page step would already be cut off at the
  // end.
  ASSERT_GT(bar->maximum(), box->height()) << "the tables need more than two boxes";
  Key(*form, Qt::Key_PageDown);
  EXPECT_EQ(bar->value(), box->height());
  Key(*form, Qt::Key_Down);
  EXPECT_EQ(bar->value(), box->height() + bar->singleStep());
  Key(*form, Qt::Key_Up);
  Key(*form, Qt::Key_PageUp);
  // The up arrow first undoes the single step, then the page key takes back the whole box height.
  EXPECT_EQ(bar->value(), 0);
  // Fifty page steps overshoot the end on purpose: the bar must stop at its maximum, and a further
  // arrow must not move it.
  for (int i = 0; i < 50; ++i) Key(*form, Qt::Key_PageDown);
  EXPECT_EQ(bar->value(), bar->maximum());
  Key(*form, Qt::Key_Down);
  EXPECT_EQ(bar->value(), bar->maximum());

  // Pages that are lists of their own take no keys this way.
  form->ShowPage(dpAstro);
  QApplication::processEvents();
  QScrollBar* astro = form->ListPage(dpAstro)->verticalScrollBar();
  const int before = astro->value();
  // False tells the caller that the key was not used here.
  EXPECT_FALSE(form->ScrollKey(Qt::Key_PageDown));
  EXPECT_EQ(astro->value(), before);
}

TEST_F(TextFormControlsTest, ClickingAPaintBoxGivesTheKeysToTheTarget)
{
  Parameter()->Main.AspectLists.Staircase = true;
  TTextForm* form = OpenWithW(dpAspekte, QSize(600, 400));
  ASSERT_NE(form, nullptr);
  Area().setActiveSubWindow(form);
  // The focus starts in the header, so that the click has to move it for the test to pass.
  form->HeaderMemo()->setFocus();
  ASSERT_EQ(form->focusWidget(), form->HeaderMemo());
  QTest::mouseClick(form->ColumnPage(dpAspekte)->PaintBox(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(form->focusWidget(), form->ScrollKeyTarget());
  // In Qt a widget without a focus policy can still be given the focus by an explicit call, which
  // is how the target gets it without being a tab stop.
  EXPECT_EQ(form->ScrollKeyTarget()->focusPolicy(), Qt::NoFocus) << "the tab key passes it by";
  EXPECT_EQ(form->ColumnPage(dpAspekte)->focusPolicy(), Qt::NoFocus);
}

TEST_F(TextFormControlsTest, TheToolRowsOfPagesOneToFiveMarkAHeliocentricHoroscope)
{
  Parameter()->Main.Fonts.Heliocentric = false;
  TTextForm* form = OpenWithW(dpAstro, QSize(800, 600));
  ASSERT_NE(form, nullptr);
  const QString helio = QString::fromStdString(GetKindName(27));
  // An empty name would make marked and unmarked rows look alike.
  ASSERT_FALSE(helio.isEmpty());
  auto marks = [&] {
    QStringList texts;
    for (int page = 1; page <= 5; ++page) texts << form->HeliocentricMark(page)->text();
    return texts;
  };
  EXPECT_EQ(marks(), QStringList({"", "", "", "", ""}));
  // Marks exist for pages 1 to 5; the numbers just outside that range give null.
  EXPECT_EQ(form->HeliocentricMark(0), nullptr);
  EXPECT_EQ(form->HeliocentricMark(6), nullptr);

  form->HeliocentricCommand();
  EXPECT_TRUE(form->Horoscope()->IsHeliocentric());
  EXPECT_TRUE(Parameter()->Main.Fonts.Heliocentric);
  EXPECT_EQ(marks(), QStringList({helio, helio, helio, helio, helio}));
  Save(*form, "details_helio.png");
  // The command toggles, so a second call clears the marks and leaves the switch off for the next
  // step.
  form->HeliocentricCommand();
  EXPECT_EQ(marks(), QStringList({"", "", "", "", ""}));

  // A horoscope handed in heliocentric sets the switch and the mark.
  std::unique_ptr<THorBasis> h = W();
  h->SetHeliocentric(true);
  form->SetHoroskop(std::move(h));
  EXPECT_TRUE(Parameter()->Main.Fonts.Heliocentric);
  EXPECT_EQ(marks().front(), helio);

  // The mark follows the horoscope, not the switch: a kind that cannot turn
  // heliocentric stays unmarked.
  h = W();
  h->HelioAllowed = 0;
  form->SetHoroskop(std::move(h));
  // The switch was still on from the horoscope before; handing in one that is not heliocentric
  // turns it off.
  EXPECT_FALSE(Parameter()->Main.Fonts.Heliocentric);
  form->HeliocentricCommand();
  EXPECT_TRUE(Parameter()->Main.Fonts.Heliocentric);
  EXPECT_FALSE(form->Horoscope()->IsHeliocentric());
  EXPECT_EQ(marks().front(), "");
}

TEST_F(TextFormControlsTest, TheHeaderFollowsTheDragOnlyOverTheMemosAndTheBar)
{
  TTextForm* form = OpenWithW(dpNotizen, QSize(700, 600));
  ASSERT_NE(form, nullptr);
  TNotesSplitter* splitter = form->NotesSplitter();
  QSplitterHandle* handle = splitter->handle(1);
  ASSERT_NE(handle, nullptr);
  // The height leaves room for both drag targets, 200 and 120, inside the splitter.
  ASSERT_GT(splitter->height(), 300);
  // Takes the point in splitter coordinates and converts it anew on each call, because the handle
  // moves with the drag and its local coordinates shift with it. A move event names no button of
  // its own but reports the left one as held.
  auto drag = [&](QPoint inSplitter) {
    const QPoint global = splitter->mapToGlobal(inSplitter);
    QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
  };
  QTest::mousePress(handle, Qt::LeftButton);
  drag(QPoint(30, 200));
  EXPECT_EQ(form->HeaderMemo()->height(), 200);
  // The header ends where the pointer is, and the notes begin below the bar.
  EXPECT_EQ(form->NotesMemo()->y(), 200 + handle->height());
  drag(QPoint(30, 120));
  EXPECT_EQ(form->HeaderMemo()->height(), 120);

  // Above the memos (the tool row), below them, and beside them: refused.
  const QList<int> sizes = splitter->sizes();
  // The three points miss the splitter by its top, its bottom and its right edge, the last at a
  // height that would otherwise be valid.
  for (const QPoint& outside : {QPoint(30, -5), QPoint(30, splitter->height() + 40), QPoint(splitter->width() + 10, 150)}) {
    SCOPED_TRACE(outside.y());
    drag(outside);
    EXPECT_EQ(splitter->sizes(), sizes);
    // A direct call must refuse the same point, so the refusal does not depend on the mouse event.
    EXPECT_FALSE(splitter->DragTo(splitter->mapToGlobal(outside)));
  }
  QTest::mouseRelease(handle, Qt::LeftButton);
  EXPECT_EQ(form->HeaderMemo()->height(), 120);
}

TEST_F(TextFormControlsTest, LeavingTheHeaderPutsItsCaretToTheStart)
{
  TTextForm* form = OpenWithW(dpNotizen, QSize(700, 600));
  ASSERT_NE(form, nullptr);
  QPlainTextEdit* header = form->HeaderMemo();
  // The selection below reaches position 8, so the text has to be longer than that.
  ASSERT_GT(header->toPlainText().size(), 10);
  // The anchor is at 3 and the caret at 8, so both the selection and the caret position can show a
  // reset.
  auto select = [&] {
    QTextCursor cursor = header->textCursor();
    cursor.setPosition(3);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    header->setTextCursor(cursor);
  };
  select();
  // The events are sent directly, so only the reason they carry differs between the two cases.
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(header, &popup);
  EXPECT_TRUE(header->textCursor().hasSelection()) << "a popup menu keeps the selection to copy";
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(header, &leave);
  EXPECT_FALSE(header->textCursor().hasSelection());
  EXPECT_EQ(header->textCursor().position(), 0);
}

}  // namespace
