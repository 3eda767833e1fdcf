// The checkable items of the time-line graph's menu, clicked as a user clicks
// them: Qt has switched the check mark before the item reports the click.
#include "tests/timegraph/graph_window_fixture.h"

#include <QMenu>
#include <QToolButton>

#include <functional>

TEST_F(GraphWindowTest, EveryCheckableItemChangesWhatItsCheckMarkShows)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  // The lambdas below read the live state of window, graph or settings, so the check mark is
  // compared with the effect and not with itself.
  QMenu* menu = form->EditMenu();
  const struct {
    const char* Caption;
    std::function<bool()> State;
  } items[] = {
      {"&Vollbild", [form] { return form->FullScreen(); }},
      {"&Horoskop anzeigen",
       [form] {
         const bool shown = form->SideWindow() && form->SideWindow()->isVisible();
         EXPECT_EQ(shown, form->SideButton()->isChecked());
         return shown;
       }},
      {"&Orientierungshilfe", [form] { return form->Graph()->OrientationAid; }},
      {"Radix-Linien", [] { return TimeGraphRadixLines(); }},
  };
  int checkable = 0;
  for (QAction* a : menu->actions()) checkable += a->isCheckable();
  // A checkable item missing from the table fails here, so a new one needs its own state lambda.
  EXPECT_EQ(checkable, static_cast<int>(std::size(items)));
  for (const auto& i : items) {
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == QString::fromUtf8(i.Caption)) item = a;
    ASSERT_NE(item, nullptr) << i.Caption;
    ASSERT_TRUE(item->isCheckable()) << i.Caption;
    const bool before = i.State();
    // Two clicks: from off, the state goes on, then off again, which also leaves the item as it
    // was found.
    for (bool expected : {!before, before}) {
      // The menu is never popped up here, so the signal that precedes showing it is sent by hand,
      // before and after the click.
      emit menu->aboutToShow();
      EXPECT_EQ(item->isChecked(), !expected) << i.Caption;
      item->trigger();
      QApplication::processEvents();
      EXPECT_EQ(i.State(), expected) << i.Caption;
      emit menu->aboutToShow();
      EXPECT_EQ(item->isChecked(), expected) << i.Caption;
    }
  }
}
