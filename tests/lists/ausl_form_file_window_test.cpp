// The event-list window beside the horoscope-file window: the question whether
// the list is to be computed again for the file's entry comes when the user
// turns to the list, not while a list command gives it its horoscope.
#include "tests/lists/ausl_form_fixture.h"

#include "data/ui/file_window.h"

namespace {

int Recompute(const TScriptedDialogs& dialogs)
{
  int n = 0;
  for (const TMessageLayout& m : dialogs.Messages) n += m.Message.find("neu berechnet werden?") != std::string::npos;
  return n;
}

}  // namespace

TEST_F(AuslFormTest, AListFromAChartAsksNothingAndKeepsTheChartsHoroscope)
{
  // The shipped sample, open in the file window as at a first start.
  const std::string sample = Parameter()->Main.Windows.LastFile;
  ASSERT_FALSE(sample.empty());
  Main->OpenHoroscopeFile(sample, 0);
  QApplication::processEvents();
  auto* file = dynamic_cast<IFileWindow*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
  ASSERT_NE(file, nullptr);
  ASSERT_NE(file->Datei(), nullptr);

  // The settings dialog runs its own loop, as a modal dialog does; a question
  // shown meanwhile would stand under it.
  int askedDuringSettings = -1;
  Dialogs->DialogHandlers[kDialog] = [&](QObject*) {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    askedDuringSettings = Recompute(*Dialogs);
    return int(mrOk);
  };
  Dialogs->Answers = {mrYes, mrYes};
  OpenChart();
  Main->Action("menTransitliste")->trigger();
  TAuslForm* form = TAuslForm::Instance();
  ASSERT_NE(form, nullptr);
  Settle(form);
  EXPECT_EQ(askedDuringSettings, 0);
  EXPECT_EQ(Recompute(*Dialogs), 0);
  ASSERT_NE(form->Horoscope(), nullptr);
  EXPECT_EQ(form->Horoscope()->DisplayName(), "Equi Noctium") << "the chart the user chose";

  // The list command again, from the chart, to the window that exists.
  for (QMdiSubWindow* w : Area().subWindowList())
    if (auto* child = ChildWindowOf(w); child && child->ChildKind() == ckChart) Activate(w);
  Main->Action("menTransitliste")->trigger();
  Settle(form);
  EXPECT_EQ(Recompute(*Dialogs), 0);
  EXPECT_EQ(form->Horoscope()->DisplayName(), "Equi Noctium");

  // Turning from the file window to the list asks, once.
  Dialogs->Answers = {mrNo};
  Activate(file->MdiWindow());
  Activate(form);
  QApplication::processEvents();
  EXPECT_EQ(Recompute(*Dialogs), 1);
  EXPECT_EQ(form->Horoscope()->DisplayName(), "Equi Noctium");
  Save(*Main, "transit_list_beside_the_file.png");
}
