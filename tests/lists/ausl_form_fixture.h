#pragma once
// The event-list window as the main window opens it from "&Transitliste",
// with scripted dialogs and today pinned (10.03.2025), and a radix at the
// 2024 March equinox in Berlin.
#include "lists/ausl_form.h"
#include "lists/events.h"
#include "lists/list_hooks.h"
#include "lists/transit_dialog.h"
#include "shell/status_bar.h"
#include "tests/program_settings_scope.h"
#include "tests/shell/main_form_fixture.h"

#include "calc/points.h"
#include "core/format.h"
#include "core/parameter.h"
#include "core/ui/period_box.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

inline const char* const kDialog = "dlgTransitParameter";

class AuslFormTest : public MainFormTest {
protected:
  AuslFormTest() : Clock_(QDateTime(QDate(2025, 3, 10), QTime(10, 0), Qt::UTC))
  {
    Main->SetTimerJob(tjStatusClock, false);
    Parameter()->Main.Events.TransitDaysBefore = 5;
    Parameter()->Main.Events.TransitDaysAfter = 30;
  }
  ~AuslFormTest() override { EventListDialogHooks() = {}; }

  static constexpr double kEquinox = 2460389.5 + (3 + 6 / 60.0 + 26 / 3600.0) / 24;
  // A chart window of a radix in Berlin, by default at the 2024 March equinox.
  void OpenChart(double jdUt = kEquinox)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Equi", "Noctium");
    h->GetOrt().SetLongitude(13.4);
    h->GetOrt().SetLatitude(52.5);
    h->GetTime().SetJulianDay(jdUt);
    h->SetStored(1);
    Main->ShowChartWindow(std::move(h), nullptr);
    QApplication::processEvents();
    for (QMdiSubWindow* w : Area().subWindowList())
      if (auto* child = ChildWindowOf(w); child && child->ChildKind() == ckChart) Activate(w);
  }
  TAuslForm* OpenList(int answer = mrOk)
  {
    Dialogs->DialogHandlers[kDialog] = [answer](QObject*) { return answer; };
    OpenChart();
    Main->Action("menTransitliste")->trigger();
    QApplication::processEvents();
    QApplication::processEvents();
    return TAuslForm::Instance();
  }
  // The calendar list with every kind of event over the period given.
  static void CalendarOfEverything(int daysBefore, int daysAfter)
  {
    TCalendarListSettings& c = Parameter()->Main.Calendar;
    c.DaysBefore = daysBefore;
    c.DaysAfter = daysAfter;
    c.Ingresses = c.Stations = c.Eclipses = true;
    c.Aspects = "Konj,Opp,Quad,Trig,Sext";
  }
  // Lets the event loop run until the calculation ends (bounded).
  static void Settle(TAuslForm* form)
  {
    // The queued start and settings request come first; then the run.
    for (int i = 0; i < 100000 && TAuslForm::Instance() == form && (i < 50 || form->Engine.Running()); ++i)
      QApplication::processEvents();
    QApplication::processEvents();
  }
  int DialogsRun()
  {
    int n = 0;
    for (const std::string& d : Dialogs->Dialogs) n += d == kDialog;
    return n;
  }
  QString Hint() { return Main->StatusPanel()->pnHint->text(); }
  static void Save(QWidget& w, const char* name)
  {
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
      w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
  }

  TPinnedClock Clock_;
};

