#pragma once
// Chart windows opened through the real main window, with scripted dialogs
// and prompts, and the device points of their drawn symbols.
#include "calc/horoscope.h"
#include "chart/graf_form.h"
#include "chart/hit_objects.h"
#include "chart/my_canvas.h"
#include "core/canvas.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "formula/ui/script_prompts.h"
#include "tests/shell/main_form_fixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

// The point codes of the lines of a chart window's position list that show a point.
inline std::vector<int> ListedPoints(TGrafForm& chart)
{
  std::vector<int> codes;
  QListWidget* list = chart.PositionList();
  for (int i = 0; list && i < list->count(); ++i) {
    const QByteArray line = list->item(i)->data(Qt::UserRole).toByteArray();
    if (line.size() >= 2 && static_cast<uint8_t>(line[0]) == kMarkupPoint) codes.push_back(static_cast<uint8_t>(line[1]));
  }
  return codes;
}

// The longitude a position-list cell shows ("0°08'" and the sign), to the
// minute; none when the line has no longitude cell.
inline std::optional<double> ListedLongitude(const std::string& line)
{
  const size_t piece = line.find("\t:\x16\x03");
  if (piece == std::string::npos) return std::nullopt;
  const std::string text = line.substr(piece + 5, static_cast<unsigned char>(line[piece + 4]));
  const size_t degree = text.find("\xC2\xB0");
  const size_t minute = text.find('\'');
  const size_t sign = text.find('\x18');
  if (degree == std::string::npos || minute == std::string::npos || sign == std::string::npos ||
      sign + 1 >= text.size())
    return std::nullopt;
  return (static_cast<unsigned char>(text[sign + 1]) - 1) * 30.0 + std::stoi(text.substr(0, degree)) +
         std::stoi(text.substr(degree + 2, minute - degree - 2)) / 60.0;
}

class ChartCommandsTest : public MainFormTest {
protected:
  ChartCommandsTest() { InstallScriptPrompts(); }
  ~ChartCommandsTest() override { UninstallScriptPrompts(); }

  TGrafForm* Open(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer = nullptr)
  {
    Main->ShowChartWindow(std::move(inner), std::move(outer));
    QApplication::processEvents();
    return dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  }
  static TDisplaySettings& Display() { return DisplayStateOf(*Parameter())->Display; }
  static void Save(const QImage& image, const char* name)
  {
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
      image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
  }
  // Answers the next input prompt with the text (empty: Cancel) and keeps the prompt.
  void AnswerPrompt(const std::string& answer, std::string* prompt = nullptr, std::string* preset = nullptr)
  {
    Dialogs->DialogHandlers["TdlgInput"] = [answer, prompt, preset](QObject* object) {
      auto* dialog = dynamic_cast<TdlgInput*>(object);
      if (prompt) *prompt = dialog->stPrompt->text().toStdString();
      if (preset) *preset = dialog->edInput->text().toStdString();
      dialog->edInput->setText(QString::fromStdString(answer));
      return answer.empty() ? int(mrCancel) : int(mrOk);
    };
  }
  void Key(TGrafForm* chart, int key, Qt::KeyboardModifiers modifiers)
  {
    QTest::keyClick(chart->PaintBox(), static_cast<Qt::Key>(key), modifiers);
    QApplication::processEvents();
  }
};

class ChartMouseTest : public ChartCommandsTest {
protected:
  // The device point of the symbol of a list position in a ring.
  static QPoint SymbolPoint(TGrafForm* chart, int position, int ring)
  {
    for (int i = 0; i < chart->HitList().Count(); ++i) {
      auto* o = dynamic_cast<TGrafPlanObject*>(chart->HitList().Items(i));
      if (!o || o->Item.PointIndex != position || o->PointIndex != ring) continue;
      return Device(chart, o->Item.X, o->Item.Y);
    }
    return QPoint(-1, -1);
  }
  static QPoint Device(TGrafForm* chart, double x, double y)
  {
    QImage probe(chart->Picture());
    TCanvas canvas(probe);
    TMyCanvas my(canvas);
    const int m = chart->Margin();
    my.SetMapping(m, m, m + chart->ChartSize(), m + chart->ChartSize(), 0, 0, 4800, 4800);
    my.SetOrigin(2400, 2400);
    int dx = static_cast<int>(std::lround(x)), dy = static_cast<int>(std::lround(y));
    my.ToDevice(dx, dy);
    return QPoint(dx, dy);
  }
  // From the symbol a third of the way towards the centre, along the circle.
  static QPoint Turned(TGrafForm* chart, QPoint from, double degrees)
  {
    const QPointF centre = QRectF(chart->Wheels()[0]).center();
    const QPointF v = QPointF(from) - centre;
    const double a = degrees * M_PI / 180;
    const QPointF w(v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a));
    return (centre + w).toPoint();
  }
  TGrafForm* PairWithTransit()
  {
    Display().Method = 0;
    Display().Function = 0;
    Display().Layout = 1;
    TGrafForm* chart = Open(Person("Anna", "Muster"));
    chart->DerivedButton(10)->click();
    chart->MethodeClick(2);
    return chart;
  }
};

