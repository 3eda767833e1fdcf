#pragma once
// The shipped sample file in the file window as the first start opens it,
// chart windows opened from its rows, and the views of a chart window with
// those of a window opened afresh for the same horoscopes.
#include "calc/kinds/kind_factory.h"
#include "data/hor_file.h"
#include "data/ui/file_window.h"
#include "tests/shell/chart_window_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include <memory>
#include <string>
#include <vector>

struct TViews {
  QString Title;
  std::vector<std::string> List;
  QImage Picture;
  QStringList Method;
  bool AspectButton = false;  // the tool button "Aspekte" down
};

// The method page shown: its number, its box's title and what its fields show.
inline QStringList MethodPage(TGrafForm& chart)
{
  QStackedWidget* pages = chart.MethodNotebook();
  QStringList texts = {QString::number(pages->currentIndex())};
  QWidget* page = pages->currentWidget();
  for (auto* box : page->findChildren<QGroupBox*>()) texts << box->title();
  for (auto* edit : page->findChildren<QLineEdit*>())
    texts << edit->objectName() + "=" + edit->text() + (edit->isEnabled() ? "" : " (aus)");
  for (auto* label : page->findChildren<QLabel*>()) texts << label->objectName() + "=" + label->text();
  return texts;
}

class SampleFileTest : public ChartCommandsTest {
protected:
  // The sample's file window, and the chart window a double-click on a row opens.
  TGrafForm* ChartFromSample(IFileWindow*& file, int row)
  {
    file = SampleFile();
    if (!file) return nullptr;
    DoubleClickRow(file, row);
    return ChartWindow();
  }
  static std::unique_ptr<THorBasis> Record(IFileWindow* file, int row)
  {
    std::unique_ptr<THorBasis> h;
    file->Datei()->LoadHoroscope(row, h);
    return h;
  }
  static std::unique_ptr<THorBasis> Copy(THorBasis* source)
  {
    if (!source) return nullptr;
    std::unique_ptr<THorBasis> copy;
    CreateHoroscope(copy, source->GetKind());
    copy->Assign(*source);
    return copy;
  }
  TGrafForm* ChartWindow() { return dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart)); }
  void Trigger(TGrafForm* chart, const char* item)
  {
    if (chart) Activate(chart);
    ASSERT_TRUE(Main->Action(item)->isEnabled()) << item;
    Main->Action(item)->trigger();
    QApplication::processEvents();
  }

  static TViews Views(TGrafForm& chart)
  {
    QApplication::processEvents();
    return {chart.windowTitle(), chart.PositionLines(), chart.Picture(), MethodPage(chart),
            chart.ToolButton("sbAspekte")->isChecked()};
  }
  // A window opened afresh for the horoscopes, as large as the one compared.
  TViews FreshViews(TGrafForm& like, std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer = nullptr)
  {
    auto* fresh = dynamic_cast<TGrafForm*>(ChartWindowFactory()(Area(), std::move(inner), std::move(outer)));
    EXPECT_NE(fresh, nullptr);
    if (!fresh) return {};
    fresh->setGeometry(like.geometry());
    const TViews views = Views(*fresh);
    for (int n = 0; n < fresh->HoroscopeCount(); ++n) fresh->GetChartHoroscope(n)->SetStored(1);
    fresh->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Activate(&like);
    return views;
  }
  static void ExpectSame(const TViews& shown, const TViews& fresh, const std::string& path)
  {
    EXPECT_EQ(shown.Title.toStdString(), fresh.Title.toStdString()) << path;
    EXPECT_EQ(shown.List, fresh.List) << path << ": the position list";
    EXPECT_FALSE(shown.Picture.isNull()) << path;
    EXPECT_TRUE(shown.Picture == fresh.Picture) << path << ": the wheel and its boxes";
    EXPECT_EQ(shown.Method.join('|').toStdString(), fresh.Method.join('|').toStdString()) << path << ": the method page";
  }
  void ExpectShows(TGrafForm& chart, std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer,
                   const std::string& path)
  {
    const TViews shown = Views(chart);
    ExpectSame(shown, FreshViews(chart, std::move(inner), std::move(outer)), path);
  }
};
