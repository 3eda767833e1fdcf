#pragma once
// The map window as the program opens it: the main window with the shipped
// atlas, map and ephemeris, a chart of a Berlin birth (1 January 2000, 12:00
// MEZ) and the menu command "Kartografie".

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "cartography/akg_form.h"
#include "cartography/akg_settings.h"
#include "cartography/akg_side_window.h"
#include "core/astro_math.h"
#include "tests/shell/main_form_fixture.h"

#include <QAction>
#include <QDir>

inline void SaveMapPicture(const QImage& image, const char* name)
{
  for (const char* variable : {"DALVOS_PICTURES", "DALVOS_TEST_PICTURES"})
    if (const QByteArray dir = qgetenv(variable); !dir.isEmpty())
      image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
}

class MapWindowTest : public MainFormTest {
protected:
  MapWindowTest()
  {
    Main->resize(1000, 760);
    // On a slow run the start-up job's first tick could open a chart of its
    // own, which the map command would then take.
    const int32_t word = Main->TimerJobs().JobWord();
    Main->TimerJobs().SetJobWord(word < 0 ? -(-word & ~tjStartUp) : word & ~tjStartUp);
  }
  ~MapWindowTest() override
  {
    if (TAkgForm* f = AkgForm()) delete f;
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

  // The chart of the birth, then the map from the main menu.
  TAkgForm* OpenMap()
  {
    Main->ShowChartWindow(Berlin(), nullptr);
    QApplication::processEvents();
    Main->Action("menAkg")->trigger();
    QApplication::processEvents();
    TAkgForm* form = AkgForm();
    if (form) {
      form->Globe->RedrawMap();
      QApplication::processEvents();
    }
    return form;
  }

  // The client pixel of a place on the flat map.
  static QPoint FlatPixel(TAkgForm& form, double latitude, double longitude)
  {
    return form.Globe->View
        .ProjectGeo({static_cast<int32_t>(std::lround(longitude * 60)), static_cast<int32_t>(std::lround(latitude * 60))})
        .Pos;
  }

  static std::vector<TGlobeAkgObject*> Lines(TAkgForm& form)
  {
    std::vector<TGlobeAkgObject*> result;
    TGlobeOverlay* o = form.Globe->Overlay(kLineOverlay);
    for (int i = 0; i < o->ObjectCount(); ++i) result.push_back(static_cast<TGlobeAkgObject*>(o->Object(i)));
    return result;
  }
};
