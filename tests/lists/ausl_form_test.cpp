// The event-list window as the main window opens it from "&Transitliste",
// with scripted dialogs and today pinned.
#include "tests/lists/ausl_form_fixture.h"

TEST_F(AuslFormTest, TransitListFromTheMenuAsksForItsSettingsThenFillsIn)
{
  Dialogs->DialogHandlers[kDialog] = [this](QObject*) {
    // Nothing is listed before the settings are confirmed.
    EXPECT_EQ(TAuslForm::Instance()->Engine.Result(ltTransit).GetCount(), 0);
    return mrOk;
  };
  OpenChart();
  Main->Action("menTransitliste")->trigger();
  TAuslForm* form = TAuslForm::Instance();
  ASSERT_NE(form, nullptr);
  QStringList captions;
  for (int i = 0; i < form->TabbedNotebook1->count(); ++i) captions << form->TabbedNotebook1->tabText(i);
  EXPECT_EQ(captions, QStringList({"Transite", "Direktionen", "Kalenderliste", "Rhythmus-Liste", "Dasa-Liste"}));
  EXPECT_EQ(form->windowTitle(), "Auslösung:Equi Noctium");
  Settle(form);
  EXPECT_EQ(DialogsRun(), 1);
  EXPECT_EQ(form->ListType(), ltTransit);
  EXPECT_FALSE(form->Engine.Running());
  EXPECT_GE(form->Engine.State().Current, form->Engine.State().End);
  // The Sun's return is among the lines shown.
  const auto& items = form->Model(ltTransit)->Items();
  ASSERT_GT(items.size(), 3u);
  bool sunReturn = false;
  for (const std::string& line : items) sunReturn = sunReturn || line.find("exakt 20. 3") != std::string::npos;
  EXPECT_TRUE(sunReturn);
  EXPECT_EQ(Hint(), " Drücken Sie F1 für Hilfe");
  EXPECT_FALSE(form->CurrentStopButton->isEnabled());
  form->resize(760, 420);
  QApplication::processEvents();
  Save(*form, "transit_list_window.png");
}

TEST_F(AuslFormTest, CancelledPageIsNotRestartedByPageChanges)
{
  TAuslForm* form = OpenList(mrCancel);
  ASSERT_NE(form, nullptr);
  Settle(form);
  EXPECT_EQ(DialogsRun(), 1);
  EXPECT_EQ(form->Engine.State(ltTransit).Stopped, 1);
  EXPECT_EQ(form->Engine.State(ltTransit).Current, form->Engine.State(ltTransit).Start);
  form->ShowPage(2);
  QApplication::processEvents();
  form->ShowPage(0);
  Settle(form);
  EXPECT_EQ(DialogsRun(), 1);
  EXPECT_EQ(form->Engine.State(ltTransit).Current, form->Engine.State(ltTransit).Start);
  // The page keys wrap around.
  form->NextPage(-1);
  EXPECT_EQ(form->CurrentPage(), 4);
  form->NextPage(1);
  EXPECT_EQ(form->CurrentPage(), 0);
}

TEST_F(AuslFormTest, EscapeAsksOnlyWhileComputing)
{
  TAuslForm* form = OpenList();
  Settle(form);
  const size_t asked = Dialogs->Messages.size();
  form->EscapePressed();
  EXPECT_EQ(Dialogs->Messages.size(), asked) << "nothing to stop";

  // Restart a long list and answer No, then Yes.
  Parameter()->Main.Events.TransitDaysAfter = 3650;
  form->Engine.SliceMs = 0;
  form->sbOptionenClick();
  ASSERT_TRUE(form->Engine.Running());
  QApplication::processEvents();
  Dialogs->Answers = {mrNo};
  form->EscapePressed();
  ASSERT_EQ(Dialogs->Messages.size(), asked + 1);
  EXPECT_EQ(Dialogs->Messages.back().Message, "Möchten Sie die Berechnung abbrechen?");
  EXPECT_TRUE(form->Engine.Running());
  const double before = form->Engine.State().Current;
  QApplication::processEvents();
  EXPECT_GT(form->Engine.State().Current, before) << "No continues";
  Dialogs->Answers = {mrYes};
  form->EscapePressed();
  EXPECT_FALSE(form->Engine.Running());
  const double stoppedAt = form->Engine.State().Current;
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_EQ(form->Engine.State().Current, stoppedAt);
  EXPECT_LT(stoppedAt, form->Engine.State().End);
  EXPECT_EQ(Hint(), " Drücken Sie F1 für Hilfe");
}

TEST_F(AuslFormTest, EventsPostedDuringARunAreHandledBeforeItEnds)
{
  Parameter()->Main.Events.TransitDaysAfter = 3650;
  TAuslForm* form = OpenList();
  form->Engine.SliceMs = 0;
  ASSERT_TRUE(form->Engine.Running());
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  for (int i = 0; i < 5 && !fired; ++i) QApplication::processEvents();
  EXPECT_TRUE(fired);
  EXPECT_TRUE(form->Engine.Running());
  EXPECT_FALSE(Hint().contains("Drücken")) << "the progress shows";
  form->sbStopClick();
}

// A new horoscope, the font command, the settings dialog and closing while
// a list is computed: nothing is freed under a step, the status bar goes
// back to its hint.
TEST_F(AuslFormTest, HandlersDuringARunFreeNothingUnderAStep)
{
  Parameter()->Main.Events.TransitDaysAfter = 3650;
  int fonts = 0;
  EventListDialogHooks().EditFont = [&](QWidget* control) {
    ++fonts;
    // The run is paused while the dialog is open.
    EXPECT_FALSE(TAuslForm::Instance()->Engine.Running() && !TAuslForm::Instance()->Engine.Paused());
    QFont f = control->font();
    f.setPixelSize(15);
    control->setFont(f);
    return true;
  };
  TAuslForm* form = OpenList();
  form->Engine.SliceMs = 0;
  ASSERT_TRUE(form->Engine.Running());
  QApplication::processEvents();

  // A new radix while computing: the list starts over for it.
  std::unique_ptr<THorBasis> other = MakeHoroscope(0);
  other->SetNames("Anna", "Muster");
  other->GetOrt().SetLongitude(16.37);
  other->GetOrt().SetLatitude(48.21);
  other->GetTime().SetJulianDay(2451545.25);
  other->SetStored(1);
  form->SetHoroskop(std::move(other));
  EXPECT_EQ(form->windowTitle(), "Auslösung:Anna Muster");
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(DialogsRun(), 2) << "the new radix asks for the settings again";
  ASSERT_TRUE(form->Engine.Running());

  // The font command pauses the run and resumes it.
  QApplication::processEvents();
  form->sbFontClick();
  EXPECT_EQ(fonts, 1);
  EXPECT_EQ(form->ListBox(ltDasa)->font().pixelSize(), 15);
  EXPECT_TRUE(form->Engine.Running());
  QApplication::processEvents();

  // The settings dialog while computing restarts the list on OK.
  form->sbOptionenClick();
  EXPECT_TRUE(form->Engine.Running());
  EXPECT_EQ(DialogsRun(), 3);
  QApplication::processEvents();

  // Closing ends the run.
  form->close();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TAuslForm::Instance(), nullptr);
  EXPECT_FALSE(EventListCalculationRunning());
  EXPECT_EQ(Hint(), " Drücken Sie F1 für Hilfe");
}

TEST_F(AuslFormTest, SettingsDialogKeepsOutNegativeOrbsAndStores)
{
  OpenChart();
  TdlgTransitParameter dialog;
  std::unique_ptr<THorBasis> radix = MakeHoroscope(0);
  radix->GetTime().SetJulianDay(2460389.63);
  dialog.FormClick(radix.get());
  dialog.FormShow();
  EXPECT_EQ(dialog.windowTitle(), "Einstellung für Transitliste");
  EXPECT_EQ(dialog.edOrbis->text().toStdString(), FormatDegrees(2, 1.0));
  dialog.edOrbis->setText("-2");
  dialog.edOrbisExit();
  EXPECT_EQ(dialog.edOrbis->text().toStdString(), FormatDegrees(2, 1.0)) << "negative refused";
  dialog.edOrbis->setText("abc");
  dialog.edOrbisExit();
  EXPECT_EQ(dialog.edOrbis->text().toStdString(), FormatDegrees(2, 1.0)) << "unreadable refused";
  dialog.edOrbis->setText("1.5");
  dialog.edOrbisExit();
  // The axes (positions 12 and 13) move too fast to be running points.
  for (int p : {12, 13}) {
    QListWidgetItem* item = dialog.cklbLaufende->item(p - 1);
    EXPECT_FALSE(item->flags() & Qt::ItemIsEnabled) << p;
    EXPECT_EQ(item->checkState(), Qt::Unchecked) << p;
  }
  EXPECT_TRUE(dialog.cklbLaufende->item(0)->flags() & Qt::ItemIsEnabled);
  dialog.cklbLaufende->item(1)->setCheckState(Qt::Checked);  // the Moon
  dialog.ckPositionen->setChecked(true);
  dialog.zgbZeitraum->SetStartDate(TodayJD() - 10);
  dialog.zgbZeitraum->SetEndDate(TodayJD() + 60);
  dialog.OKBtnClick();
  const TEventSettings& s = Parameter()->Main.Events;
  EXPECT_EQ(s.TransitOrb, 1.5);
  EXPECT_TRUE(s.TransitPositions);
  EXPECT_EQ(s.TransitRunning[2], 1);
  EXPECT_EQ(s.TransitRunning[12], 0);
  EXPECT_EQ(s.TransitDaysBefore, 10);
  EXPECT_EQ(s.TransitDaysAfter, 60);
}

// The calendar page of a real period fills in with its sky events.
TEST_F(AuslFormTest, CalendarPageListsTheSkyOfThePeriod)
{
  TCalendarListSettings& c = Parameter()->Main.Calendar;
  c.DaysBefore = 20;
  c.DaysAfter = 40;
  c.Ingresses = c.Stations = c.Eclipses = true;
  c.Aspects = "Konj,Opp,Quad,Trig,Sext";
  TAuslForm* form = OpenList();
  ASSERT_NE(form, nullptr);
  Settle(form);
  // The page's first selection asks for the settings; they stay as stored.
  Dialogs->DialogHandlers["dlgMundan"] = [](QObject*) { return static_cast<int>(mrOk); };
  form->ShowPage(TAuslForm::PageOfType(ltCalendar));
  Settle(form);
  EXPECT_EQ(form->ListType(), ltCalendar);
  EXPECT_FALSE(form->Engine.Running());
  const auto& items = form->Model(ltCalendar)->Items();
  ASSERT_GT(items.size(), 10u);
  // The total solar eclipse of 29.03.2025 and the Sun's ingress into Aries.
  bool eclipse = false, ingress = false;
  for (const std::string& line : items) {
    eclipse = eclipse || (line.find("29. 3.2025") != std::string::npos && line.find("Ecl.") != std::string::npos);
    ingress = ingress || line.find("20. 3.2025") != std::string::npos;
  }
  EXPECT_TRUE(eclipse);
  EXPECT_TRUE(ingress);
  form->resize(900, 520);
  QApplication::processEvents();
  Save(*form, "calendar_list_window.png");
}

// "Sortieren" waits for the end of a run; down groups by point (an aspect
// under both its points), up computes the list again in time order.
TEST_F(AuslFormTest, CalendarSortButton)
{
  TCalendarListSettings& c = Parameter()->Main.Calendar;
  c.DaysBefore = 0;
  c.DaysAfter = 30;
  c.Ingresses = c.Stations = true;
  c.Aspects = "Konj,Opp,Quad,Trig,Sext";
  TAuslForm* form = OpenList();
  Settle(form);
  Dialogs->DialogHandlers["dlgMundan"] = [](QObject*) { return static_cast<int>(mrOk); };
  form->ShowPage(TAuslForm::PageOfType(ltCalendar));
  Settle(form);
  auto* sort = form->findChild<QToolButton*>("sbSort2");
  ASSERT_NE(sort, nullptr);
  const size_t lines = form->Model(ltCalendar)->Items().size();
  ASSERT_GT(lines, 5u);

  // During a run: the error, the button released, the list left alone.
  c.DaysAfter = 3650;
  form->Engine.SliceMs = 0;
  form->Engine.InitListPeriod(ltCalendar, 1);
  form->Engine.RunListCalculation(0);
  form->Engine.Tick();
  ASSERT_TRUE(form->Engine.Running());
  const size_t messages = Dialogs->Messages.size();
  sort->click();
  ASSERT_EQ(Dialogs->Messages.size(), messages + 1);
  EXPECT_EQ(Dialogs->Messages.back().Message, "Sortierung erst nach Ende der Berechnung möglich");
  EXPECT_FALSE(sort->isChecked());
  form->Engine.StopNow();

  c.DaysAfter = 30;
  form->Engine.SliceMs = 25;
  form->Engine.InitListPeriod(ltCalendar, 1);
  form->Engine.RunListCalculation(0);
  Settle(form);
  int aspects = 0;
  TObjectList& result = form->Engine.Result(ltCalendar);
  for (int i = 0; i < result.GetCount(); ++i)
    if (auto* e = dynamic_cast<const TEvent*>(result.GetObject(i))) aspects += e->Code > 0;
  const int before = form->Engine.Result(ltCalendar).GetCount();
  sort->click();
  EXPECT_TRUE(sort->isChecked());
  EXPECT_EQ(form->Engine.Result(ltCalendar).GetCount(), before + aspects);
  sort->click();
  Settle(form);
  EXPECT_EQ(form->Engine.Result(ltCalendar).GetCount(), before);
}
