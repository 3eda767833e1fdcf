// The period box of the list settings dialogs as the user meets it: the
// dialog opened from the main menu and shown, every row of the box in sight,
// and an end date typed into its field taken on OK.
#include "tests/lists/ausl_form_fixture.h"
#include "tests/widget_checks.h"

#include "lists/dasa_dialog.h"

#include <QPushButton>

namespace {

// Typed-in end date and the days after today (10.03.2025) it makes:
// 21 days to the end of March, 30 of April, and 1 May.
constexpr const char* kTypedEnd = "1.5.2025";
constexpr int kDaysToTypedEnd = 52;

struct PeriodCase {
  const char* Action;
  const char* Dialog;
  int32_t& (*DaysAfter)();
  const char* Picture;
};

int32_t& TransitAfter() { return Parameter()->Main.Events.TransitDaysAfter; }
int32_t& DirectionAfter() { return Parameter()->Main.Events.DirectionDaysAfter; }
int32_t& RhythmAfter() { return Parameter()->Main.Events.RhythmDaysAfter; }
int32_t& DasaAfter() { return Parameter()->Main.Dasa.DaysAfter; }

}  // namespace

TEST_F(AuslFormTest, PeriodBoxOfEverySettingsDialogShowsItsRowsAndTakesATypedEndDate)
{
  const PeriodCase cases[] = {
      {"menTransitliste", "dlgTransitParameter", TransitAfter, "period_transit_dialog.png"},
      {"menDirektionsliste", "dlgDirektionsParameter", DirectionAfter, "period_direction_dialog.png"},
      {"menRhythmusliste", "dlgRhythmusParameter", RhythmAfter, "period_rhythm_dialog.png"},
      {"menDasaListe", "dlgDasaParameter", DasaAfter, "period_dasa_dialog.png"},
  };
  OpenChart();
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(c.Dialog);
    c.DaysAfter() = 7;
    bool seen = false;
    Dialogs->DialogHandlers[c.Dialog] = [&](QObject* object) {
      auto* dialog = qobject_cast<QDialog*>(object);
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return static_cast<int>(mrCancel);
      seen = true;
      EXPECT_TRUE(ShowActive(dialog));
      auto* box = dialog->findChild<TZeitspanneGroupBox*>("zgbZeitraum");
      EXPECT_NE(box, nullptr);
      if (!box) return static_cast<int>(mrCancel);
      Save(*dialog, c.Picture);
      for (const std::string& fault : HiddenControlFaults(box, dialog)) ADD_FAILURE() << fault;
      TZeitspanneForm* period = box->Period();
      for (QWidget* field : {period->edAnfDatum, period->edAnfAlter, period->edEndDatum, period->edEndAlter})
        EXPECT_TRUE(field->isVisible()) << field->objectName().toStdString();

      // The user clicks into the end date, types a date and leaves the field.
      EXPECT_TRUE(TypeIntoField(period->edEndDatum, kTypedEnd));
      EXPECT_EQ(period->edEndDatum->text(), " 1. 5.2025") << "day and month padded with blanks";
      auto* ok = dialog->findChild<QPushButton*>("OKBtn");
      EXPECT_NE(ok, nullptr);
      if (ok) {
        EXPECT_EQ(ClickAtCentre(ok), ok);
      }
      const int result = dialog->result() == QDialog::Accepted ? mrOk : mrCancel;
      dialog->hide();
      return result;
    };
    for (QMdiSubWindow* w : Area().subWindowList())
      if (auto* child = ChildWindowOf(w); child && child->ChildKind() == ckChart) Activate(w);
    Main->Action(c.Action)->trigger();
    for (int i = 0; i < 50 && !seen; ++i) QApplication::processEvents();
    EXPECT_TRUE(seen) << "the menu command opens the settings dialog";
    EXPECT_EQ(c.DaysAfter(), kDaysToTypedEnd) << "the typed end date is stored";
    if (TAuslForm* form = TAuslForm::Instance()) form->Engine.StopNow();
  }
}
