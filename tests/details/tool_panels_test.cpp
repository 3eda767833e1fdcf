// The details window's tool panels: one per page, shown with its page and
// laid out by the main window's tool bar, with the buttons' hints and acts.
#include "details/line_views.h"
#include "tests/details/details_fixture.h"

#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace {

// Drives the details window through the main window and checks the tool panel belonging to a page:
// which controls it holds, where they lie and what a click changes. OpenWithW() brings up a page
// and gives the window a horoscope; Button() then finds a control by its object name. The tests
// switch pages with ShowPage() and let Qt handle pending events before they read visibility or
// geometry. Clicks are judged by what they leave behind in the shared parameters, the recorded
// dialog names and counting hooks set in place of dialogs.
class ToolPanelsTest : public DetailsTest {
protected:
  // Gives nullptr when no details window is found or it is not a TTextForm, so callers assert on
  // the result before using it. The fixed size of 900 by 600 leaves room for the buttons in a
  // single row, which the layout test needs.
  TTextForm* OpenWithW(int page)
  {
    Main->ShowDetailsPage(page);
    QApplication::processEvents();
    auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
    if (form) {
      form->resize(900, 600);
      form->SetHoroskop(W());
      // The resize and the new horoscope can leave layout work in the event queue; without this, a
      // test could measure old positions.
      QApplication::processEvents();
    }
    return form;
  }
  // A page without a panel and a panel without that name both give nullptr. The names carry the
  // page number in most cases, as in "sbOptionen2" on page 2.
  static QToolButton* Button(TTextForm& form, int page, const char* name)
  {
    QWidget* panel = form.ToolPanel(page);
    return panel ? panel->findChild<QToolButton*>(QString::fromLatin1(name)) : nullptr;
  }
};

struct TPanelCase {
  int Page;
  const char* Panel;
  // Page-specific buttons and their hints, besides Druck, Font and Hilfe.
  std::vector<std::pair<const char*, const char*>> Buttons;
  // Whether the panel has the label that names a heliocentric horoscope. The test fails both when
  // an expected label is missing and when an unexpected one turns up.
  bool Mark;
};

TEST_F(ToolPanelsTest, EachPageShowsItsOwnPanelLaidOutByTheMainToolBar)
{
  TTextForm* form = OpenWithW(dpNotizen);
  ASSERT_NE(form, nullptr);
  // Must come before the loop: the marks are compared with the name of kind 27, which a horoscope
  // that is not heliocentric would not show.
  form->HeliocentricCommand();
  QApplication::processEvents();
  EXPECT_EQ(form->ToolPanel(dpDaten), nullptr) << "the data page has no tools";
  const char* const planets = "Planetenauswahl - Alt+F2";
  const char* const options = "Optionen - Alt+Enter";
  const TPanelCase cases[] = {
      {dpNotizen, "pnToolNotizen", {}, true},
      {dpAstro,
       "pnToolAstroDetail",
       {{"sbPlaneten2", planets}, {"sbOptionen2", options}, {"sbSaveAs2", "Speichern unter ... - Strg+S"}},
       true},
      {dpAspekte,
       "pnToolAspekte",
       {{"sbPlaneten3", planets},
        {"sbAspektOrben", "Aspektorben - Alt+1"},
        {"sbOptionen3", options},
        {"sbListe", "Aspekt-Liste"},
        {"sbTreppe", "Aspekt-Treppe"}},
       true},
      {dpHalbsummen, "pnToolHalbsummen", {{"sbPlaneten4", planets}, {"sbOptionen4", options}}, true},
      {dpElemente, "pnToolElemente", {{"sbOptionen5", options}}, true},
      {dpTraditional, "pnToolTradition", {{"sbOptionen6", options}}, false},
      {dpSensitive, "pnToolPunkte", {{"sbOptionen7", options}, {"sbSort7", "Sortieren"}}, false},
      {dpAspektliste,
       "pnToolAspektStellen",
       {{"sbPlaneten8", planets}, {"sbAspektOrben8", "Aspektorben - Alt+1"}, {"sbSort8", "Sortieren"}},
       false},
      {dpFixsterne, "pnToolFixsterne", {{"sbOptionen9", options}}, false},
      {dpGesamtliste,
       "pnToolGesamtliste",
       {{"sbPlaneten10", planets},
        {"sbOptionen10", options},
        {"sbSpalte10", "Spalten ein/ausschalten"},
        {"sbSort10", "Sortieren"}},
       false},
  };
  for (const TPanelCase& c : cases) {
    form->ShowPage(c.Page);
    QApplication::processEvents();
    QWidget* panel = form->ToolPanel(c.Page);
    ASSERT_NE(panel, nullptr) << c.Panel;
    EXPECT_EQ(panel->objectName(), c.Panel);
    EXPECT_TRUE(panel->isVisible()) << c.Panel;
    // Visiting the other cases on each page also catches a panel left showing from the page
    // before.
    for (const TPanelCase& other : cases)
      if (other.Page != c.Page) {
        EXPECT_FALSE(form->ToolPanel(other.Page)->isVisible()) << other.Panel << " on " << c.Panel;
      }

    // The help button has to stay third in this list, because expected[2] is used below to find
    // it.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"sbDruck" + std::to_string(c.Page), "Druck - Strg+P"},
        {"sbFont" + std::to_string(c.Page), "Font"},
        {"sbHelp" + std::to_string(c.Page), "Hilfe - F1"}};
    for (const auto& [name, hint] : c.Buttons) expected.emplace_back(name, hint);
    for (const auto& [name, hint] : expected) {
      auto* b = panel->findChild<QToolButton*>(QString::fromStdString(name));
      ASSERT_NE(b, nullptr) << c.Panel << ": " << name;
      EXPECT_EQ(b->toolTip().toStdString(), hint) << name;
      EXPECT_TRUE(b->isVisible()) << name;
    }
    // Together with the lookups above, this makes the set exact: the aspect page, for example,
    // must have 3 common and 5 own buttons, 8 in all.
    EXPECT_EQ(panel->findChildren<QToolButton*>().size(), expected.size()) << c.Panel << ": no other buttons";

    // The main window's layout: 33 pixels high, the help button as far from
    // the right end as the first button is from the left, the heliocentric
    // mark just before it and clear of the other buttons.
    EXPECT_EQ(panel->height(), 33) << c.Panel;
    auto* help = panel->findChild<QToolButton*>(QString::fromStdString(expected[2].first));
    // Bounds of the buttons other than help. INT_MAX lets the first button looked at set the left
    // bound; help is skipped because it is measured against these bounds.
    int left = INT_MAX, right = 0;
    for (QToolButton* b : panel->findChildren<QToolButton*>()) {
      EXPECT_EQ(b->y(), 3) << b->objectName().toStdString();
      EXPECT_EQ(b->height(), 25) << b->objectName().toStdString();
      if (b == help) continue;
      left = std::min(left, b->x());
      // QRect::right() is the last pixel inside, so 1 is added to get the edge: a button at x 10
      // with width 25 has right() 34 and ends at 35.
      right = std::max(right, b->geometry().right() + 1);
    }
    // With the leftmost button at x 4 in a panel 900 wide, help has to end at 896.
    EXPECT_EQ(help->geometry().right() + 1, panel->width() - left) << c.Panel;
    auto* mark = panel->findChild<QLabel*>();
    // Stops here on a mismatch, so the block below runs just for panels that are meant to have the
    // mark.
    ASSERT_EQ(mark != nullptr, c.Mark) << c.Panel;
    if (mark) {
      EXPECT_EQ(mark->objectName().toStdString(), "stHelioz" + std::to_string(c.Page));
      EXPECT_EQ(mark->text().toStdString(), GetKindName(27)) << "the horoscope is heliocentric";
      EXPECT_GE(mark->width(), mark->sizeHint().width()) << c.Panel << ": the whole name shows";
      EXPECT_LE(mark->geometry().right(), help->x()) << c.Panel;
      EXPECT_GE(mark->x(), right) << c.Panel;
    }
    Save(*form, (std::string("tools_") + c.Panel + ".png").c_str());
  }
}

// The window as the main window first places it, beside the file window:
// narrower than a page's buttons in one row. Every button and the
// heliocentric mark still show whole, inside the panel and clear of each
// other, in the order they were made.
TEST_F(ToolPanelsTest, AtTheDefaultWidthEveryButtonShowsWhole)
{
  // OpenWithW() is not used here, since its resize would replace the default width this test is
  // about.
  Main->ShowDetailsPage(dpNotizen);
  QApplication::processEvents();
  auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
  ASSERT_NE(form, nullptr);
  form->SetHoroskop(W());
  form->HeliocentricCommand();
  QApplication::processEvents();
  // Taken on the first page as the measure for the rest: a panel with many buttons must wrap them
  // and not widen the window.
  const int width = form->ToolPanel(dpNotizen)->width();
  // Relies on the page numbers from dpNotizen up to kDetailPageCount being consecutive and each
  // having a panel; a page without one stops the test.
  for (int page = dpNotizen; page < kDetailPageCount; ++page) {
    form->ShowPage(page);
    QApplication::processEvents();
    QWidget* panel = form->ToolPanel(page);
    ASSERT_NE(panel, nullptr);
    const std::string name = panel->objectName().toStdString();
    EXPECT_EQ(panel->width(), width) << name << ": the window keeps its width";
    // Direct children alone share the panel's coordinates, which the containment and overlap
    // checks need. Qt lists them in child order, and new children are added at the end.
    const QList<QWidget*> controls = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<QToolButton*> buttons;
    for (QWidget* c : controls) {
      ASSERT_TRUE(c->isVisible()) << name << ": " << c->objectName().toStdString();
      EXPECT_TRUE(panel->rect().contains(c->geometry()))
          << name << ": " << c->objectName().toStdString() << " lies outside the panel";
      for (QWidget* d : controls) {
        // The intersection of two separate rectangles is empty and has width 0. One shared pixel
        // column or row is allowed, so neighbours may touch at their borders; two pixels in both
        // directions fail.
        const QRect overlap = c->geometry() & d->geometry();
        EXPECT_TRUE(c == d || overlap.width() <= 1 || overlap.height() <= 1)
            << name << ": " << c->objectName().toStdString() << " and " << d->objectName().toStdString() << " overlap";
      }
      // Help is left out of the reading order because it sits at the right end, whatever its place
      // in the order of creation.
      if (auto* b = qobject_cast<QToolButton*>(c); b && !b->objectName().startsWith("sbHelp")) buttons.push_back(b);
      if (auto* mark = qobject_cast<QLabel*>(c)) { EXPECT_GE(mark->width(), mark->sizeHint().width()) << name; }
    }
    // Row by row, left to right, the buttons read as they were made.
    std::vector<QToolButton*> read = buttons;
    // Buttons count as one row just when their y is equal, so a single pixel of vertical offset
    // would split a row and change the order read.
    std::stable_sort(read.begin(), read.end(), [](QWidget* a, QWidget* b) {
      return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    EXPECT_EQ(read, buttons) << name;
    Save(*form, ("default_width_" + name + ".png").c_str());
  }
}

TEST_F(ToolPanelsTest, ThePanelsButtonsActOnTheirPage)
{
  TTextForm* form = OpenWithW(dpAstro);
  ASSERT_NE(form, nullptr);
  int planetDialogs = 0, orbDialogs = 0;
  // The hooks stay set between calls and hold references to the two local counters, so they are
  // cleared at the end of the test.
  DetailDialogHooks().PlanetSelection = [&](QWidget*) {
    ++planetDialogs;
    return false;
  };
  DetailDialogHooks().AspectOrbs = [&](QWidget*, int) {
    ++orbDialogs;
    return false;
  };

  // Page 2: options and planet selection; the help button does nothing.
  Button(*form, dpAstro, "sbOptionen2")->click();
  EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{"dlgDetails"});
  Button(*form, dpAstro, "sbPlaneten2")->click();
  EXPECT_EQ(planetDialogs, 1);
  // Emptied so that the check after the help click sees nothing left from the options dialog.
  Dialogs->Dialogs.clear();
  Button(*form, dpAstro, "sbHelp2")->click();
  EXPECT_TRUE(Dialogs->Dialogs.empty());

  // Page 3: list and staircase, one of the two buttons down.
  form->ShowPage(dpAspekte);
  QApplication::processEvents();
  QToolButton* liste = Button(*form, dpAspekte, "sbListe");
  QToolButton* treppe = Button(*form, dpAspekte, "sbTreppe");
  // Both directions are clicked, so the setting and the two checked states must really change and
  // cannot pass on their starting values alone.
  treppe->click();
  EXPECT_TRUE(Parameter()->Main.AspectLists.Staircase);
  EXPECT_TRUE(treppe->isChecked());
  EXPECT_FALSE(liste->isChecked());
  liste->click();
  EXPECT_FALSE(Parameter()->Main.AspectLists.Staircase);
  EXPECT_FALSE(treppe->isChecked());
  EXPECT_TRUE(liste->isChecked());
  Button(*form, dpAspekte, "sbAspektOrben")->click();
  EXPECT_EQ(orbDialogs, 1);

  // Page 8: the order menu checks the current order and sets another.
  form->ShowPage(dpAspektliste);
  QApplication::processEvents();
  Button(*form, dpAspektliste, "sbAspektOrben8")->click();
  // The counter runs on from the aspect page, where it reached 1; both pages' orb buttons go
  // through the same hook.
  EXPECT_EQ(orbDialogs, 2);
  QMenu* sort = Button(*form, dpAspektliste, "sbSort8")->menu();
  ASSERT_NE(sort, nullptr);
  Parameter()->Main.Fonts.AspectPositionSort = 1;
  // QMenu sends this signal just before it pops up. The menu is never opened here, so the test
  // sends it by hand, after the setting is changed, and then reads the check marks.
  emit sort->aboutToShow();
  ASSERT_EQ(sort->actions().size(), 3);
  EXPECT_EQ(sort->actions()[0]->text(), "Sortieren nach &Planet");
  EXPECT_TRUE(sort->actions()[0]->isChecked());
  EXPECT_FALSE(sort->actions()[2]->isChecked());
  EXPECT_EQ(sort->actions()[2]->text(), "Sortieren nach &Grad");
  // The stored order counts from 1 and the actions from 0: order 1 checks action 0, and triggering
  // action 2 stores 3.
  sort->actions()[2]->trigger();
  EXPECT_EQ(Parameter()->Main.Fonts.AspectPositionSort, 3);

  // Page 10: the two toggles stand for the settings and set them.
  Parameter()->Main.OverallList.TwoColumns = false;
  // The two settings get opposite values before the page is shown, so buttons that were mixed up
  // or not brought up to date would be noticed.
  Parameter()->Main.OverallList.Sorted = true;
  form->ShowPage(dpGesamtliste);
  QApplication::processEvents();
  QToolButton* columns = Button(*form, dpGesamtliste, "sbSpalte10");
  QToolButton* sorted = Button(*form, dpGesamtliste, "sbSort10");
  EXPECT_FALSE(columns->isChecked());
  EXPECT_TRUE(sorted->isChecked());
  columns->click();
  EXPECT_TRUE(Parameter()->Main.OverallList.TwoColumns);
  // The click has to reach the list on display as well as the stored setting.
  EXPECT_TRUE(form->ListPage(dpGesamtliste)->TwoColumns());
  sorted->click();
  EXPECT_FALSE(Parameter()->Main.OverallList.Sorted);
  EXPECT_FALSE(sorted->isChecked());

  // Later code must not call the lambdas once the counters they refer to are gone.
  DetailDialogHooks().PlanetSelection = nullptr;
  DetailDialogHooks().AspectOrbs = nullptr;
}

}  // namespace
