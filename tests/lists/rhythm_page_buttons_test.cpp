// The rhythm page's own buttons, clicked where the user sees them: the
// rhythm's aspect orbs and the point selection, which Alt+F2 opens too.
#include "tests/lists/ausl_form_fixture.h"
#include "tests/widget_checks.h"

#include "calc/aspects.h"
#include "core/display_settings.h"
#include "core/settings_display.h"
#include "lists/rhythm_dialog.h"
#include "shell/aspect_orb_dialog.h"
#include "shell/planet_selection_dialog.h"

#include <QLabel>
#include <QTabBar>

namespace {

// The rhythm point over 100 years runs through every house more than once,
// so every selected planet has its lines.
class RhythmPageTest : public AuslFormTest {
protected:
  RhythmPageTest() : Kept(Display().Chart1Points)
  {
    Parameter()->Main.Events.RhythmDaysBefore = 30;
    Parameter()->Main.Events.RhythmDaysAfter = 36500;
  }
  ~RhythmPageTest() override { Display().Chart1Points = Kept; }
  static TDisplaySettings& Display() { return DisplayStateOf(*Parameter())->Display; }

  TAuslForm* OpenRhythmPage()
  {
    Dialogs->DialogHandlers["dlgRhythmusParameter"] = [](QObject* o) {
      auto* d = static_cast<TdlgRhythmusParameter*>(o);
      d->FormShow();
      d->OKBtnClick();
      return static_cast<int>(mrOk);
    };
    OpenChart();
    Main->Action("menRhythmusliste")->trigger();
    TAuslForm* form = TAuslForm::Instance();
    if (form) Settle(form);
    return form;
  }
  // Lines of the rhythm list in which the rhythm point reaches a planet.
  static int PlanetLines(TAuslForm& form, int code)
  {
    const std::string planet = std::string("Plan: \t\x1A") + static_cast<char>(code);
    int n = 0;
    for (const std::string& line : form.Model(ltRhythm)->Items()) n += line.find(planet) != std::string::npos;
    return n;
  }
  QToolButton* Button(TAuslForm& form, const char* name)
  {
    for (QToolButton* b : form.findChildren<QToolButton*>(name))
      if (b->isVisible()) return b;
    return nullptr;
  }
  // A line that no computation writes: it goes when the list starts anew.
  static void MarkList(TAuslForm& form) { form.Engine.Result(ltRhythm).Add("Marke"); }
  static bool Marked(TAuslForm& form)
  {
    const auto& lines = form.Engine.Result(ltRhythm);
    for (int i = 0; i < lines.GetCount(); ++i)
      if (lines.Get(i) == "Marke") return true;
    return false;
  }

  std::vector<uint8_t> Kept;
};

}  // namespace

TEST_F(RhythmPageTest, OrbButtonShowsTheRhythmOrbsAndStartsTheListAnew)
{
  TAuslForm* form = OpenRhythmPage();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->ListType(), ltRhythm);
  QToolButton* orbs = Button(*form, "sbAspOrb3");
  ASSERT_NE(orbs, nullptr) << "the rhythm page has its orb button";
  EXPECT_EQ(orbs->toolTip(), "Aspektorben - Alt+1");
  for (const std::string& fault : HiddenControlFaults(orbs, form)) ADD_FAILURE() << fault;
  Save(*form, "rhythm_page_buttons.png");

  // Cancelled or not, the list starts anew: "Übernehmen" may have stored orbs.
  for (const int answer : {static_cast<int>(mrCancel), static_cast<int>(mrOk)}) {
    SCOPED_TRACE(answer);
    std::string group;
    Dialogs->DialogHandlers["TdlgAspektOrben"] = [&](QObject* o) {
      group = qobject_cast<TdlgAspektOrben*>(o)->stAnwGruppe2->text().toStdString();
      return answer;
    };
    MarkList(*form);
    EXPECT_EQ(ClickAtCentre(orbs), orbs);
    Settle(form);
    EXPECT_EQ(group, GetGroupName(agRhythmus));
    EXPECT_FALSE(Marked(*form)) << "the list was computed anew";
    EXPECT_GT(PlanetLines(*form, 1), 0);
  }
}

TEST_F(RhythmPageTest, PointButtonAndAltF2ChooseTheChartsPointsForTheList)
{
  TAuslForm* form = OpenRhythmPage();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->ListType(), ltRhythm);
  ASSERT_GT(PlanetLines(*form, 1), 0) << "the Sun is among the chart's points";
  QToolButton* points = Button(*form, "sbPlaneten");
  ASSERT_NE(points, nullptr) << "the rhythm page has its point button";
  EXPECT_EQ(points->toolTip(), "Planetenauswahl - Alt+F2");
  for (const std::string& fault : HiddenControlFaults(points, form)) ADD_FAILURE() << fault;

  // Cancel keeps the points and the list.
  int shown = 0;
  Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [&](QObject* o) {
    auto* d = qobject_cast<TdlgPlanetenAuswahl*>(o);
    ++shown;
    d->FormShow();
    EXPECT_EQ(d->TabbedNotebook1->count(), 1);
    EXPECT_EQ(d->TabbedNotebook1->tabText(0), "ein/aus") << "no window of its own";
    EXPECT_TRUE(d->Toggle(1)->isChecked());
    d->Toggle(1)->click();
    return static_cast<int>(mrCancel);
  };
  MarkList(*form);
  EXPECT_EQ(ClickAtCentre(points), points);
  Settle(form);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Display().Chart1Points[1], 1);
  EXPECT_TRUE(Marked(*form)) << "a cancelled choice leaves the list as it is";

  // OK with the Sun switched off: the chart's selection, and the list without the Sun.
  Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [&](QObject* o) {
    auto* d = qobject_cast<TdlgPlanetenAuswahl*>(o);
    ++shown;
    d->FormShow();
    d->Toggle(1)->click();
    d->btOkClick();
    return static_cast<int>(mrOk);
  };
  EXPECT_EQ(ClickAtCentre(points), points);
  Settle(form);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Display().Chart1Points[1], 0);
  EXPECT_EQ(PlanetLines(*form, 1), 0) << "no line of the Sun";
  EXPECT_GT(PlanetLines(*form, 2), 0) << "the Moon stays";

  // Alt+F2 opens the same choice; the Sun comes back.
  form->activateWindow();
  QApplication::processEvents();
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2, Qt::AltModifier);
  Settle(form);
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(Display().Chart1Points[1], 1);
  EXPECT_GT(PlanetLines(*form, 1), 0);

  // Only the rhythm page offers the choice.
  form->TabbedNotebook1->setCurrentIndex(0);
  Settle(form);
  ASSERT_EQ(form->ListType(), ltTransit);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2, Qt::AltModifier);
  QApplication::processEvents();
  EXPECT_EQ(shown, 3);
}
