// The checkable items of the details window's option and sort menus and of
// the pair window's aspect pop-up, opened and clicked as a user does: Qt has
// switched the check mark before the item reports the click.
#include "details/line_views.h"
#include "details/pair_form.h"
#include "tests/details/details_fixture.h"

#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

class DetailMenusTest : public DetailsTest {
protected:
  DetailMenusTest() : Saved_(Parameter()->Main) {}
  ~DetailMenusTest() override
  {
    Parameter()->Main.AspectLists = Saved_.AspectLists;
    Parameter()->Main.Fonts = Saved_.Fonts;
  }
  static TAspectListSettings& Aspects() { return Parameter()->Main.AspectLists; }
  static QAction* Item(QMenu& menu, const char* caption)
  {
    for (QAction* a : menu.actions())
      if (a->text() == QString::fromUtf8(caption)) return a;
    return nullptr;
  }

  // A row: the caption, the state the item shows, and for an item of a group
  // the value that checks it (toggles: -1).
  struct TRow {
    const char* Caption;
    std::function<int()> State;
    int Value;
  };
  // Opens the menu (open() fills it), clicks each item twice, opening the
  // menu before every click, and checks state and check marks.
  static void ClickEach(const std::function<QMenu*()>& open, const std::vector<TRow>& rows)
  {
    for (const TRow& r : rows) {
      for (int click = 0; click < 2; ++click) {
        QMenu* menu = open();
        QAction* item = Item(*menu, r.Caption);
        ASSERT_NE(item, nullptr) << r.Caption;
        ASSERT_TRUE(item->isCheckable()) << r.Caption;
        const int before = r.State();
        EXPECT_EQ(item->isChecked(), r.Value < 0 ? before != 0 : before == r.Value) << r.Caption;
        ASSERT_TRUE(item->isEnabled()) << r.Caption;
        item->trigger();
        QApplication::processEvents();
        const int after = r.State();
        if (r.Value < 0)
          EXPECT_NE(after, before) << r.Caption;
        else
          EXPECT_EQ(after, r.Value) << r.Caption;
        menu = open();
        item = Item(*menu, r.Caption);
        ASSERT_NE(item, nullptr) << r.Caption;
        EXPECT_EQ(item->isChecked(), r.Value < 0 ? after != 0 : after == r.Value) << r.Caption;
      }
    }
  }
  TTextForm* Details(int page)
  {
    Main->ShowDetailsPage(page);
    QApplication::processEvents();
    auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
    if (form) {
      form->resize(900, 640);
      form->SetHoroskop(W());
      QApplication::processEvents();
    }
    return form;
  }
  static std::function<QMenu*()> ButtonMenu(TTextForm& form, const char* button)
  {
    return [&form, button] {
      auto* b = form.findChild<QToolButton*>(button);
      EXPECT_NE(b, nullptr) << button;
      QMenu* menu = b ? b->menu() : nullptr;
      if (menu) emit menu->aboutToShow();
      return menu;
    };
  }

private:
  TMainSettings Saved_;
};

const auto Staircase = [] { return int(Parameter()->Main.AspectLists.Staircase); };

}  // namespace

TEST_F(DetailMenusTest, OptionAndSortMenusOfTheDetailsWindow)
{
  Aspects() = {};
  TTextForm* form = Details(dpAspekte);
  ASSERT_NE(form, nullptr);
  // Positions and the orb table belong to the staircase, which comes first.
  ClickEach(ButtonMenu(*form, "sbOptionen3"),
            {{"Treppe", Staircase, 1},
             {"Positionen", [] { return int(Aspects().Positions); }, -1},
             {"Ist-Orben", [] { return int(Aspects().WithOrbs); }, -1},
             {"Orben", [] { return int(Aspects().Extra); }, -1},
             {"Liste", Staircase, 0}});
  EXPECT_FALSE(form->findChild<QToolButton*>("sbTreppe")->isChecked());
  EXPECT_TRUE(form->findChild<QToolButton*>("sbListe")->isChecked());

  form = Details(dpSensitive);
  const auto sensitive = [] { return int(Parameter()->Main.Fonts.SensitivePointSort); };
  ClickEach(ButtonMenu(*form, "sbSort7"), {{"&Unsortiert", sensitive, 1},
                                           {"Sortieren nach &Name", sensitive, 2},
                                           {"Sortieren nach &Wert", sensitive, 3},
                                           {"Sortieren nach &Formel", sensitive, 4}});

  form = Details(dpAspektliste);
  const auto places = [] { return int(Parameter()->Main.Fonts.AspectPositionSort); };
  ClickEach(ButtonMenu(*form, "sbSort8"), {{"Sortieren nach &Planet", places, 1},
                                           {"Sortieren nach &Aspekt", places, 2},
                                           {"Sortieren nach &Grad", places, 3}});
}

TEST_F(DetailMenusTest, AspectPopUpOfThePairWindow)
{
  Aspects() = {};
  IPairWindow* w = PairWindowFactory() ? PairWindowFactory()(*Main->MdiArea(), 0) : nullptr;
  auto* form = dynamic_cast<TPaarForm*>(w);
  ASSERT_NE(form, nullptr);
  form->resize(900, 600);
  form->SetHoroskopA(W());
  auto b = W();
  b->SetNames("B", "Washington");
  b->GetTime().SetJulianDay(kJdW + 400);
  form->SetHoroskopB(std::move(b));
  form->ShowPage(0);
  QApplication::processEvents();

  // The pop-up is the view's own, shown where the user clicks: the test
  // clicks its item once it shows.
  const auto popUp = [form](const char* caption) {
    QWidget* view = Parameter()->Main.AspectLists.Staircase ? static_cast<QWidget*>(form->GridView())
                                                            : static_cast<QWidget*>(form->ListView());
    bool found = false;
    QTimer::singleShot(0, [&found, caption] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(caption) && a->isEnabled()) {
          found = true;
          a->trigger();
        }
      menu->close();
    });
    emit view->customContextMenuRequested(QPoint(10, 10));
    return found;
  };
  // Each click switches the setting; the shown view follows the list/grid choice.
  ASSERT_TRUE(popUp("Gitter"));
  EXPECT_TRUE(Aspects().Staircase);
  EXPECT_TRUE(form->GridView()->isVisibleTo(form));
  for (const auto& [caption, flag] : std::vector<std::pair<const char*, bool TAspectListSettings::*>>{
           {"Positionen", &TAspectListSettings::Positions},
           {"Ist-Orben", &TAspectListSettings::WithOrbs},
           {"Orben", &TAspectListSettings::Extra}})
    for (bool expected : {true, false}) {
      ASSERT_TRUE(popUp(caption)) << caption;
      EXPECT_EQ(Aspects().*flag, expected) << caption;
    }
  ASSERT_TRUE(popUp("Liste"));
  EXPECT_FALSE(Aspects().Staircase);
  EXPECT_TRUE(form->ListView()->isVisibleTo(form));
}
