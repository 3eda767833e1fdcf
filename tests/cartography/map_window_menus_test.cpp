// The checkable items of the map window's menu and info pop-up, clicked as a
// user clicks them: Qt has switched the check mark before the item reports
// the click.
#include "tests/cartography/map_window_fixture.h"

#include <QMenu>

TEST_F(MapWindowTest, EveryCheckableItemChangesWhatItsCheckMarkShows)
{
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  TCartographySettings& s = AkgSettings();
  ASSERT_EQ(s.InfoLine, 0);

  // The info pop-up: each item shows its line, or hides it when it shows.
  const struct {
    QAction* Item;
    int Mode;
  } lines[] = {{form->popGeo, 1}, {form->popRelo, 2}, {form->popNext, 3}};
  for (const auto& l : lines) {
    for (int expected : {l.Mode, 0}) {
      emit form->popInfo->aboutToShow();
      l.Item->trigger();
      EXPECT_EQ(s.InfoLine, expected) << l.Mode;
      EXPECT_EQ(form->pnInfo->isVisibleTo(form), expected != 0) << l.Mode;
      emit form->popInfo->aboutToShow();
      for (const auto& other : lines)
        EXPECT_EQ(other.Item->isChecked(), other.Mode == expected) << l.Mode << " clicked, " << other.Mode;
    }
  }

  // "Hauptstädte" of the map's menu.
  const bool before = s.Capitals;
  EXPECT_EQ(form->menCapitals->isChecked(), before);
  for (bool expected : {!before, before}) {
    form->menCapitals->trigger();
    EXPECT_EQ(s.Capitals, expected);
    EXPECT_EQ(form->Globe->ShowCity(), expected);
    EXPECT_EQ(form->menCapitals->isChecked(), expected);
  }
}
