// The event-list window as the main window opens it from "&Transitliste",
// with scripted dialogs and today pinned.
#include "tests/lists/ausl_form_fixture.h"

#include "calc/aspects.h"
#include "lists/point_event_dialogs.h"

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
  CalendarOfEverything(20, 40);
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

// The lists end with the last day their settings name, and every event of
// that day is listed, also after 0h UT. The radix Sun stands at 0 Aries (the
// radix is the 2024 March equinox): its return falls on the 2025 equinox,
// 20.03.2025 09:01 UT, a pass inside the Sun's span; the Moon's trine to it
// on 19.03.2025 at 20:17 UT (an independent ephemeris, PyEphem) is an exact
// line of its own.
TEST_F(AuslFormTest, TransitListShowsThePassesOfItsLastDay)
{
  const int32_t trine = [] {
    for (int k = 1; k <= GetAspectCount(); ++k)
      if (GetAspectObject(k)->Angle == 120 && GetAspectKind(k) == akNormal) return GetAspectObject(k)->Code;
    return -1;
  }();
  struct Case {
    int LastDay;  // of March 2025
    bool Moon;
    uint8_t Running;
    int32_t Code;
    double Moment;  // UT
    std::string Text;
  } cases[] = {
      {20, false, 1, 1, 2460754.5 + (9 + 1 / 60.0) / 24, "exakt 20. 3"},
      {19, true, 2, trine, 2460753.5 + (20 + 17 / 60.0) / 24, "20:1"},
  };
  TAuslForm* form = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.LastDay);
    const double lastDay = 2460735.5 + c.LastDay - 1;  // 0h UT
    Dialogs->DialogHandlers[kDialog] = [&](QObject* object) {
      auto* dialog = qobject_cast<TdlgTransitParameter*>(object);
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return static_cast<int>(mrCancel);
      dialog->show();
      QApplication::processEvents();
      dialog->zgbZeitraum->SetStartDate(TodayJD());
      dialog->zgbZeitraum->SetEndDate(lastDay);
      dialog->cklbLaufende->item(1)->setCheckState(c.Moon ? Qt::Checked : Qt::Unchecked);
      dialog->OKBtnClick();
      dialog->hide();
      return static_cast<int>(mrOk);
    };
    if (!form) {
      OpenChart();
      Main->Action("menTransitliste")->trigger();
      form = TAuslForm::Instance();
    } else {
      form->sbOptionenClick();
    }
    ASSERT_NE(form, nullptr);
    Settle(form);
    EXPECT_FALSE(form->Engine.Running());
    EXPECT_EQ(form->Engine.PeriodText, DatumStr(4, TodayJD()) + "  -  " + DatumStr(4, lastDay));
    const TEvent* found = nullptr;
    TObjectList& result = form->Engine.Result(ltTransit);
    for (int i = 0; i < result.GetCount(); ++i)
      if (auto* e = dynamic_cast<const TEvent*>(result.GetObject(i));
          e && e->State != esRaw && e->Point1 == 1 && e->Point2 == c.Running && e->Code == c.Code)
        found = e;
    ASSERT_NE(found, nullptr);
    const double moment = found->IsSpan() ? static_cast<const TEventSpan*>(found)->Exact1 : found->Time;
    EXPECT_NEAR((moment - c.Moment) * 1440, 0, 2);
    // The line as the list box shows it, under the period line.
    std::string line;
    for (const std::string& item : form->Model(ltTransit)->Items())
      if (item.find(c.Text) != std::string::npos && item.find(DatumStr(4, lastDay)) != std::string::npos) line = item;
    EXPECT_FALSE(line.empty());
    EXPECT_NE(form->Model(ltTransit)->Items().front().find(DatumStr(4, lastDay)), std::string::npos);
  }
  form->resize(760, 420);
  QApplication::processEvents();
  Save(*form, "transit_list_last_day.png");
}

// A calendar of one day lists the day's total solar eclipse (08.04.2024,
// greatest eclipse 18:17 UT), opened from the menu over a chart with its
// dates typed into the settings dialog.
TEST_F(AuslFormTest, OneDayCalendarListsTheDaysEclipse)
{
  Dialogs->DialogHandlers["dlgMundan"] = [](QObject* object) {
    auto* dialog = qobject_cast<TdlgMundan*>(object);
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return static_cast<int>(mrCancel);
    dialog->show();
    QApplication::processEvents();
    for (QLineEdit* edit : {dialog->edAnfDatum, dialog->edEndDatum}) {
      edit->setText("8.4.2024");
      dialog->edDatumExit(edit);
    }
    dialog->ckEclipse->setChecked(true);
    dialog->OKBtnClick();
    dialog->hide();
    return static_cast<int>(mrOk);
  };
  OpenChart();
  Main->Action("menMundanliste")->trigger();
  TAuslForm* form = TAuslForm::Instance();
  ASSERT_NE(form, nullptr);
  Settle(form);
  EXPECT_EQ(form->ListType(), ltCalendar);
  const double day = 2460408.5;
  EXPECT_EQ(form->Engine.PeriodText, DatumStr(4, day) + "  -  " + DatumStr(4, day));
  const TEvent* eclipse = nullptr;
  TObjectList& result = form->Engine.Result(ltCalendar);
  for (int i = 0; i < result.GetCount(); ++i)
    if (auto* e = dynamic_cast<const TEvent*>(result.GetObject(i)); e && e->Code < -7) eclipse = e;
  ASSERT_NE(eclipse, nullptr);
  EXPECT_EQ(eclipse->Code, -8);
  EXPECT_NEAR((eclipse->Time - (day + (18 + 17 / 60.0) / 24)) * 1440, 0, 3);
  bool shown = false;
  for (const std::string& item : form->Model(ltCalendar)->Items())
    shown = shown || (item.find(DatumStr(4, day)) != std::string::npos && item.find("Ecl.\ttot.") != std::string::npos);
  EXPECT_TRUE(shown);
  form->resize(900, 360);
  QApplication::processEvents();
  Save(*form, "calendar_one_day.png");
}
