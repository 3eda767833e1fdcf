#pragma once
// The time-line graph as the program opens it: the main window with the
// shipped ephemeris, the chart of a Berlin birth (1 January 2000, 12:00 MEZ)
// and the menu command "Lineargrafik", the clock pinned to 10 March 2024.

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/parameter.h"
#include "tests/program_settings_scope.h"
#include "tests/shell/main_form_fixture.h"
#include "timegraph/lgf_side_window.h"
#include "timegraph/lgf_strings.h"
#include "timegraph/lingrf_form.h"

#include <QAction>
#include <QDir>
#include <QToolButton>

inline void SaveGraphPicture(const QImage& image, const char* name)
{
  for (const char* variable : {"DALVOS_PICTURES", "DALVOS_TEST_PICTURES"})
    if (const QByteArray dir = qgetenv(variable); !dir.isEmpty())
      image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
}

class GraphWindowTest : public MainFormTest {
protected:
  GraphWindowTest() : Clock(PinnedNow()) { Main->resize(1100, 760); }
  ~GraphWindowTest() override
  {
    if (TLingrfForm* f = LingrfForm()) delete f;
  }

  static std::unique_ptr<THorBasis> Berlin()
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Anna", "Berlin");
    h->GetOrt().SetLongitude(13.41);
    h->GetOrt().SetLatitude(52.52);
    h->GetTime().SetJulianDay(2451544.5 + 11.0 / 24);
    h->SetHouseSystem(1);
    h->SetStored(1);
    return h;
  }

  TTimeGraphSettings& S() { return Parameter()->Main.TimeGraph; }

  // The line of a point in "Laufende" on or off.
  void SetRunning(int position, bool on) { TLgfPlStrings(S().RunningLines).SetOn(position - 1, on ? 1 : 0); }

  TLingrfForm* OpenGraph()
  {
    Main->ShowChartWindow(Berlin(), nullptr);
    QApplication::processEvents();
    Main->Action("menLineargrafik")->trigger();
    QApplication::processEvents();
    return LingrfForm();
  }

  // The side window as the graph's button opens it.
  static TdlgLingrfZusatz* ClickSideButton(TLingrfForm* form)
  {
    form->SideButton()->click();
    QApplication::processEvents();
    return TdlgLingrfZusatz::Instance();
  }

  TPinnedClock Clock;
};
