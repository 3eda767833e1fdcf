#pragma once
// What an open child window shows, for comparing it with a window opened
// afresh for the same horoscopes: its caption, the picture of what it draws
// (the largest page a user reads, the map, the graph) without its tool
// bars, the chart of its side window and the state of its controls that
// stand for a setting (the side window's buttons).

#include "cartography/akg_form.h"
#include "cartography/akg_side_window.h"
#include "core/data_dirs.h"
#include "core/parameter.h"
#include "data/ui/main_window.h"
#include "timegraph/lgf_side_window.h"
#include "timegraph/lingrf_form.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiSubWindow>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>

struct TShown {
  std::string Title;
  QImage Picture;
  QImage Side;
  std::string Controls;
  bool operator==(const TShown&) const = default;
};

inline TShown ShownBy(IChildWindow& window)
{
  QApplication::processEvents();
  QMdiSubWindow* w = window.MdiWindow();
  QWidget* content = nullptr;
  if (auto* map = dynamic_cast<TAkgForm*>(&window)) content = map->Globe;
  else if (auto* graph = dynamic_cast<TLingrfForm*>(&window)) content = graph->Graph();
  else
    for (QAbstractScrollArea* area : w->findChildren<QAbstractScrollArea*>())
      if (area->isVisible() && (!content || area->width() * area->height() > content->width() * content->height()))
        content = area;
  QWidget* side = nullptr;
  std::string controls;
  const auto state = [](QToolButton* b) { return b->isChecked() ? "down" : "up"; };
  if (TdlgAkgZusatz* s = AkgSideWindow(); s && dynamic_cast<TAkgForm*>(&window)) {
    side = s->ChartBox();
    controls = std::string("Asp ") + state(s->sbAspekte);
  }
  if (TdlgLingrfZusatz* s = TdlgLingrfZusatz::Instance(); s && dynamic_cast<TLingrfForm*>(&window)) {
    side = s->ChartBox();
    controls = std::string("M ") + state(s->sbAspekteM) + ", A " + state(s->sbAspekteA);
  }
  return {w->windowTitle().toStdString(), content ? content->grab().toImage() : QImage(),
          side ? side->grab().toImage() : QImage(), controls};
}

// Two chart layouts with rings of their own for every picture type, in the
// folder of the layouts: a user choosing another layout sees other rings.
inline void WriteTwoChartLayouts()
{
  const QString folder = QString::fromStdString(Parameter()->Folders[dfGrafikdefinitionen]);
  QDir().mkpath(folder);
  int ring = 120;
  for (const char* name : {"seite1.gdf", "seite2.gdf"}) {
    QFile f(QDir(folder).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Global]\r\nAttribute=[Klassik,Aspekt,Klein,Mundan,Teiler,Modern,XXGrad,Ayanamsa,Doppel,Teiler_Dop,"
            "Modern_Dop,Fixstern]\r\n[Kreise]\r\nAnzahl=1\r\nKreis1=" +
            QByteArray::number(ring) + ",3\r\n");
    ring += 60;
  }
}
