// The windows' buttons for the shared dialogs reach the real dialogs of the
// shell: aspect orbs, point selection, font, sensitive points, fixed stars.
#include "calc/aspects.h"
#include "cartography/akg_form.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/ui/ext_basis.h"
#include "details/text_form.h"
#include "lists/dasa_dialog.h"
#include "lists/list_hooks.h"
#include "shell/aspect_orb_dialog.h"
#include "shell/planet_selection_dialog.h"
#include "tests/shell/main_form_fixture.h"

#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

namespace {

// Calls the hooks behind the buttons of the event list, details, dasa and map windows, then checks
// which dialog came up and what reached the caller. A handler stored in `Dialogs->DialogHandlers`
// under a dialog's name plays the user: it receives the dialog object, may operate its controls,
// and returns the result the dialog is to end with. The names of the dialogs shown collect in
// `Dialogs->Dialogs`. A handler stays in force until the test replaces it, so each one must be set
// before the hook that needs it is called.
class WindowHooksTest : public MainFormTest {
protected:
  TDisplaySettings& Display() { return DisplayStateOf(*Main->Settings())->Display; }
};

TEST_F(WindowHooksTest, EachWindowCommandOpensItsDialog)
{
  std::string orbGroupShown;
  // The label is read here, while the dialog is up; cancelling afterwards leaves the orb settings
  // out of the test.
  Dialogs->DialogHandlers["TdlgAspektOrben"] = [&](QObject* o) {
    orbGroupShown = qobject_cast<TdlgAspektOrben*>(o)->stAnwGruppe2->text().toStdString();
    return static_cast<int>(mrCancel);
  };
  struct TCase {
    const char* What;
    std::function<void()> Press;
    std::string Dialog;
    int OrbGroup;  // the group the orb dialog shows, 0: not the orb dialog
  };
  const std::vector<TCase> cases = {
      {"event list, orbs", [] { EventListDialogHooks().AspectOrbs(nullptr, agEreignis); }, "TdlgAspektOrben",
       agEreignis},
      {"event list, radix orbs", [] { EventListDialogHooks().AspectOrbs(nullptr, agRadix); }, "TdlgAspektOrben",
       agRadix},
      {"event list, rhythm orbs", [] { EventListDialogHooks().AspectOrbs(nullptr, agRhythmus); }, "TdlgAspektOrben",
       agRhythmus},
      {"event list, points",
       [] {
         std::vector<uint8_t> selection(40, 1);
         EventListDialogHooks().PlanetSelection(nullptr, selection);
       },
       "TdlgPlanetenAuswahl", 0},
      {"dasa, ayanamsa", [] { AyanamsaDialogHook()(nullptr); }, "TdlgAyanamsa", 0},
      {"details, points", [] { DetailDialogHooks().PlanetSelection(nullptr); }, "TdlgPlanetenAuswahl", 0},
      {"details, orbs", [] { DetailDialogHooks().AspectOrbs(nullptr, agRadix); }, "TdlgAspektOrben", agRadix},
      {"details, sensitive points", [] { DetailDialogHooks().SensitivePoints(nullptr); }, "TdlgSensitivePunkte", 0},
      {"details, fixed stars", [] { DetailDialogHooks().FixedStars(nullptr); }, "dlgFixsterne", 0},
      {"map, points",
       [] {
         TPlanetSelection lines(40, 0);
         AkgPointSelectionHook()(lines);
       },
       "TdlgPlanetenAuswahl", 0},
      {"interpretation, orbs", [this] { Main->ShowAspectOrbDialog({}, agDeutung, 0); }, "TdlgAspektOrben",
       agDeutung},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The list grows with each dialog shown. Emptied per case, it must hold exactly one name after
    // the press, so a second dialog fails the case just as a wrong one does.
    Dialogs->Dialogs.clear();
    // Without this, a group name left by the previous orb case could satisfy the check below.
    orbGroupShown.clear();
    c.Press();
    EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{c.Dialog});
    if (c.OrbGroup) {
      EXPECT_EQ(orbGroupShown, GetGroupName(c.OrbGroup));
    }
  }
}

TEST_F(WindowHooksTest, OrbDialogAnswersWhetherSomethingWasTakenOver)
{
  Dialogs->DialogHandlers["TdlgAspektOrben"] = [](QObject*) { return static_cast<int>(mrCancel); };
  EXPECT_FALSE(EventListDialogHooks().AspectOrbs(nullptr, agEreignis));
  EXPECT_FALSE(DetailDialogHooks().AspectOrbs(nullptr, agRadix));
  Dialogs->DialogHandlers["TdlgAspektOrben"] = [](QObject*) { return static_cast<int>(mrOk); };
  EXPECT_TRUE(EventListDialogHooks().AspectOrbs(nullptr, agEreignis));
}

TEST_F(WindowHooksTest, SelectionsGoWhereTheirWindowReadsThem)
{
  // Clicking flips a point's present state, so the outcome depends on what the selection held
  // before: 0 becomes 1, and 1 becomes 0.
  Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [](QObject* o) {
    auto& d = *qobject_cast<TdlgPlanetenAuswahl*>(o);
    d.Toggle(1)->click();  // the Sun
    d.btOkClick();
    return d.result();
  };
  // A copy, since Display() hands out a reference to the live settings; a reference here would
  // compare the selection with itself.
  const std::vector<uint8_t> chart1 = Display().Chart1Points;
  ASSERT_EQ(chart1.size(), 40u);

  // The event list's own selection changes; the chart's stays.
  std::vector<uint8_t> own(40, 0);
  EXPECT_TRUE(EventListDialogHooks().PlanetSelection(nullptr, own));
  EXPECT_EQ(own[1], 1);
  EXPECT_EQ(Display().Chart1Points, chart1);

  // The map's lines.
  TPlanetSelection& lines = Main->Settings()->Main.Cartography.Lines;
  lines.assign(40, 0);
  EXPECT_TRUE(AkgPointSelectionHook()(lines));
  EXPECT_EQ(lines[1], 1);
  EXPECT_EQ(Display().Chart1Points, chart1);

  // The details window shows the charts' first selection.
  Display().Chart1Points.assign(40, 1);
  // Starting from all ones, the click switches point 1 off, while point 2 keeps its 1 and shows
  // that the rest of the selection survived.
  EXPECT_TRUE(DetailDialogHooks().PlanetSelection(nullptr));
  EXPECT_EQ(Display().Chart1Points[1], 0);
  EXPECT_EQ(Display().Chart1Points[2], 1);
  Display().Chart1Points = chart1;

  // Cancel changes nothing.
  Dialogs->DialogHandlers["TdlgPlanetenAuswahl"] = [](QObject* o) {
    // Toggled before cancelling, so that there is a pending change which must not reach the
    // caller's vector.
    qobject_cast<TdlgPlanetenAuswahl*>(o)->Toggle(2)->click();
    return static_cast<int>(mrCancel);
  };
  own.assign(40, 0);
  EXPECT_FALSE(EventListDialogHooks().PlanetSelection(nullptr, own));
  EXPECT_EQ(own, std::vector<uint8_t>(40, 0));
}

TEST_F(WindowHooksTest, FontButtonReportsAChangedFont)
{
  auto* edit = new QLineEdit;
  auto* w = Add<TFakeChart>("Horoskop : Test");
  w->setWidget(edit);
  Activate(w);
  edit->setObjectName("edList");
  AttachExtBasis(edit, 0, 412, "FontTest", kEbFont);
  // Five points above the present size, so the chosen font is sure to differ from the one the edit
  // already has.
  const int size = edit->font().pointSize() + 5;
  Dialogs->DialogHandlers["FontDialog1"] = [size](QObject* o) {
    auto& d = *qobject_cast<QFontDialog*>(o);
    // Starts from the dialog's own font and alters only the size, leaving family and style as they
    // were.
    QFont f = d.currentFont();
    f.setPointSize(size);
    d.setCurrentFont(f);
    return static_cast<int>(QDialog::Accepted);
  };
  EXPECT_TRUE(EventListDialogHooks().EditFont(edit));
  EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{"FontDialog1"});
  EXPECT_EQ(edit->font().pointSize(), size);
  Dialogs->DialogHandlers["FontDialog1"] = [](QObject*) { return static_cast<int>(QDialog::Rejected); };
  EXPECT_FALSE(EventListDialogHooks().EditFont(edit));
}

TEST_F(WindowHooksTest, MapPrintsThroughThePrintServiceBelowItsHeading)
{
  int drawn = 0;
  QRect area;
  int top = 0, heading = 0;
  TAkgPrintRequest request;
  request.Heading = "Astrokartografie";
  // Captures the locals by reference, so they must outlive every use of the request. The values
  // are kept for checking after the job has returned.
  request.Draw = [&](QPainter& painter, const QRect& printArea, int y, int headingHeight) {
    ++drawn;
    EXPECT_TRUE(painter.isActive());
    area = printArea;
    top = y;
    heading = headingHeight;
  };
  Dialogs->DialogHandlers["QPrintDialog"] = [](QObject*) { return static_cast<int>(QDialog::Rejected); };
  // The same request serves both runs: the count stays 0 after the rejected dialog and must be
  // exactly 1 after the accepted one.
  AkgPrintHook()(request);
  EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{"QPrintDialog"});
  EXPECT_EQ(drawn, 0) << "cancelled in the print dialog";

  Dialogs->DialogHandlers["QPrintDialog"] = [](QObject*) { return static_cast<int>(QDialog::Accepted); };
  AkgPrintHook()(request);
  // Stops the test if nothing was drawn, because the area and offsets below would still hold their
  // initial values.
  ASSERT_EQ(drawn, 1);
  EXPECT_FALSE(area.isEmpty());
  EXPECT_GT(heading, 0);
  // Drawing has to start strictly below the upper edge, leaving space for the heading, and still
  // above the lower edge.
  EXPECT_GT(top, area.top());
  EXPECT_LT(top, area.bottom());
  EXPECT_TRUE(Main->isEnabled()) << "the job gives the main window back";
}

}  // namespace
