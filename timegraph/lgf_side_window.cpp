#include "timegraph/lgf_side_window.h"

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "chart/chart_functions.h"
#include "chart/chart_painter.h"
#include "chart/my_canvas.h"
#include "chart/chart_layouts.h"
#include "chart/painter_state.h"
#include "core/canvas.h"
#include "core/display_settings.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/texts.h"
#include "timegraph/lingrf_form.h"

#include <QCloseEvent>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace {

TdlgLingrfZusatz* g_Side = nullptr;
bool g_Closing = false;

double Frac(double v) { return v - std::floor(v); }

TDisplaySettings* Display()
{
  if (CParameter* p = Parameter())
    if (TDisplayState* d = DisplayStateOf(*p)) return &d->Display;
  return nullptr;
}

int32_t Colour41()
{
  if (CParameter* p = Parameter())
    if (const TDisplayState* d = DisplayStateOf(*p)) return d->Colours.Slots[41];
  return 0xFFFFFF;
}

}  // namespace

TdlgLingrfZusatz* TdlgLingrfZusatz::Instance() { return g_Side; }
bool TdlgLingrfZusatz::Closing() { return g_Closing; }

TdlgLingrfZusatz::TdlgLingrfZusatz(TLingrfForm* graph) : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), Graph_(graph)
{
  g_Side = this;
  setObjectName("dlgLingrfZusatz");
  setWindowTitle("Zusatzfenster Lineargrafik");
  setProperty("helpContext", 1718);
  setAttribute(Qt::WA_DeleteOnClose);
  QFont f("Arial");
  f.setPixelSize(13);
  setFont(f);
  resize(412, 350);
  pnTool = new QWidget(this);
  pnTool->setObjectName("pnTool");
  pnTool->resize(107, 28);
  auto button = [this](const char* name, const char* text, const char* hint, int x) {
    auto* b = new QToolButton(pnTool);
    b->setObjectName(name);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    b->setGeometry(x, 2, 25, 24);
    return b;
  };
  sbAspekteM = button("sbAspekteM", "M", "Misch-Aspekte (innen-außen)", 2);
  sbAspekteA = button("sbAspekteA", "A", "Aspekte-Außenkreis", 28);
  sbOptionen = button("sbOptionen", "G", "Grafikeigenschaften", 54);
  sbPlaneten = button("sbPlaneten", "P", "Planetenauswahl - Alt+F2", 80);
  sbAspekteM->setCheckable(true);
  sbAspekteA->setCheckable(true);
  connect(sbAspekteM, &QToolButton::clicked, this, [this] { AspectButtonsClicked(); });
  connect(sbAspekteA, &QToolButton::clicked, this, [this] { AspectButtonsClicked(); });
  const TIniRect& place = LgfSettings().SideWindow;
  // Left, top, height and width; -1 for both sizes: never placed.
  if (!(place.Bottom == -1 && place.Right == -1) && place.Bottom > 0 && place.Right > 0) {
    move(place.Left, place.Top);
    resize(place.Right, place.Bottom);
  }
  PlaceKnown_ = true;
}

TdlgLingrfZusatz::~TdlgLingrfZusatz()
{
  if (PlaceKnown_) {
    TIniRect& place = LgfSettings().SideWindow;
    place.Left = x();
    place.Top = y();
    place.Bottom = height();
    place.Right = width();
  }
  if (SideRadix_) THorBasis0::SetStoredSafe(SideRadix_.get(), 1);
  if (SideChart_) THorBasis0::SetStoredSafe(SideChart_.get(), 1);
  if (Graph_ && Graph_ == LingrfForm()) Graph_->SideButton()->setChecked(false);
  LgfSettings().ShowSideWindow = -1;
  if (g_Side == this) g_Side = nullptr;
  g_Closing = false;
}

void TdlgLingrfZusatz::SetRadix(THorBasis* horoscope)
{
  if (SideRadix_) THorBasis0::SetStoredSafe(SideRadix_.get(), 1);
  SideRadix_.reset();
  if (!horoscope) return;
  SideRadix_ = MakeHoroscope(horoscope->GetKind());
  if (!SideRadix_) return;
  SideRadix_->Assign(*horoscope);
  if (TDisplaySettings* d = Display()) SideRadix_->ApplyPointSelection(d->Chart1Points);
}

void TdlgLingrfZusatz::RecreateChart(int kind)
{
  if (SideChart_) THorBasis0::SetStoredSafe(SideChart_.get(), 1);
  RecreateHoroscope(SideChart_, kind);
  if (!SideChart_) return;
  if (SideRadix_) SideChart_->TakeOverBase(*SideRadix_);
  if (TDisplaySettings* d = Display()) SideChart_->ApplyPointSelection(d->Chart2Points);
  SideChart_->SetUtHour(SideHour_);
  if (SideDate_ != 0) SideChart_->SetDateJulianDay(SideDate_);
}

void TdlgLingrfZusatz::SetDate(double x)
{
  if (std::fabs(x - (SideDate_ + SideHour_ / 24)) < 1.0 / 1440) return;
  SideDate_ = x - Frac(x - 0.5);
  SideHour_ = 24 * Frac(x - 0.5);
  if (SideChart_) {
    SideChart_->SetUtHour(SideHour_);
    SideChart_->SetDateJulianDay(SideDate_);
  }
  repaint();
}

void TdlgLingrfZusatz::Refresh(int flag)
{
  if (flag != 0 || !SideRadix_) return;
  if (!SideRadix_->Houses().HasAxes()) SideRadix_->SetHouseSystem(1);
  SideRadix_->Houses().CalcHouses();
  update();
}

void TdlgLingrfZusatz::ApplyPlanetSelection()
{
  if (TDisplaySettings* d = Display()) {
    if (SideRadix_) SideRadix_->ApplyPointSelection(d->Chart1Points);
    if (SideChart_) SideChart_->ApplyPointSelection(d->Chart2Points);
  }
  update();
}

void TdlgLingrfZusatz::AspectButtonsClicked() { update(); }

void TdlgLingrfZusatz::showEvent(QShowEvent* e)
{
  // The side window shows aspects between the two charts.
  if (TDisplaySettings* d = Display()) d->Function = 1;
  if (Graph_) Graph_->SideButton()->setChecked(true);
  QWidget::showEvent(e);
}

void TdlgLingrfZusatz::resizeEvent(QResizeEvent* e)
{
  const int h = height();
  pnTool->setGeometry(h, 0, std::max(1, std::abs(width() - h)), 28);
  QWidget::resizeEvent(e);
}

void TdlgLingrfZusatz::closeEvent(QCloseEvent* e)
{
  g_Closing = true;
  e->accept();
}

void TdlgLingrfZusatz::paintEvent(QPaintEvent*)
{
  ++Paints;
  WheelDrawn = TableDrawn = false;
  QPainter p(this);
  p.fillRect(rect(), ColourFromRgbValue(Colour41()));
  const int s = std::min(width(), height());
  const int boxHeight = std::max(height(), 240);
  const int d = s - 40;
  const int fontSize = std::max(9, static_cast<int>(std::lround(s * 0.02)));
  TCanvas canvas(p);
  canvas.SetFontName("Arial");
  canvas.SetFontSize(fontSize);
  const int lineHeight = MeasureTextHeight(canvas, "W");
  int y = 2;
  if (SideRadix_) {
    DrawMarkupText(canvas, 2, y, SideRadix_->GetDateText());
    DrawMarkupText(canvas, 2, y + lineHeight, SideRadix_->GetTimeText() + " " + SideRadix_->GetZoneText());
  }
  if (SideChart_) {
    const std::string date = SideChart_->GetDateText(), time = SideChart_->GetTimeText() + " " + SideChart_->GetZoneText();
    DrawMarkupText(canvas, boxHeight - 2 - DrawMarkupText(canvas, -1, -1, date), y, date);
    DrawMarkupText(canvas, boxHeight - 2 - DrawMarkupText(canvas, -1, -1, time), y + lineHeight, time);
  }
  if (width() > height() && SideRadix_) {
    TableDrawn = true;
    const int x = height();
    y = 2 + pnTool->height();
    std::string system{static_cast<char>(kMarkupStyle), 'U'};
    system += SideRadix_->Houses().GetSystemName();
    system += std::string{static_cast<char>(kMarkupStyle), 'u'};
    DrawMarkupText(canvas, x, y, system);
    y += lineHeight;
    const int labelWidth = DrawMarkupText(canvas, -1, -1, "11");
    const int posWidth = DrawMarkupText(canvas, -1, -1, FormatZodiacPos(1, 1, 200));
    auto row = [&](const std::string& label, double a, double b) {
      if (y + lineHeight > height()) return;
      DrawMarkupText(canvas, x, y, label);
      DrawMarkupText(canvas, x + labelWidth + 4, y, ":");
      DrawMarkupText(canvas, x + labelWidth + 10, y, FormatZodiacPos(1, 1, a));
      DrawMarkupText(canvas, x + labelWidth + 10 + posWidth + 6, y, FormatZodiacPos(1, 1, b));
      y += lineHeight;
    };
    THorBasis0* chart = SideChart_.get();
    const bool cusps = SideRadix_->Houses().HasCusps();
    auto cusp = [](THorBasis0* h, int n) { return h ? h->HouseCusp(n) : 0.0; };
    row(std::string{static_cast<char>(kMarkupPoint), PlanetChar(13)}, SideRadix_->Houses().GetMC(),
        chart ? chart->Houses().GetMC() : 0);
    if (cusps) {
      row("11", SideRadix_->HouseCusp(11), cusp(chart, 11));
      row("12", SideRadix_->HouseCusp(12), cusp(chart, 12));
    }
    row(std::string{static_cast<char>(kMarkupPoint), PlanetChar(12)}, SideRadix_->Houses().GetAC(),
        chart ? chart->Houses().GetAC() : 0);
    if (cusps) {
      row("2", SideRadix_->HouseCusp(2), cusp(chart, 2));
      row("3", SideRadix_->HouseCusp(3), cusp(chart, 3));
    }
    p.setPen(palette().light().color());
    p.drawLine(x, y + 1, width() - 2, y + 1);
    p.setPen(palette().dark().color());
    p.drawLine(x, y + 2, width() - 2, y + 2);
    y += 4;
    const std::array<PointCode, 40> table = Parameter() ? Parameter()->PlanetTable : kDefaultPlanetTable;
    for (int i = 1; i <= 39 && y + lineHeight <= height(); ++i) {
      const bool inRadix = SideRadix_->IsPointSelected(i), inChart = chart && chart->IsPointSelected(i);
      if (!inRadix && !inChart) continue;
      row(std::string{static_cast<char>(kMarkupPoint), PlanetChar(table[static_cast<size_t>(i)])},
          SideRadix_->PlanetLongitude(i), chart ? chart->PlanetLongitude(i) : 0);
    }
  }
  if (d > 239 && SideRadix_) {
    WheelDrawn = true;
    TMyCanvas my(canvas);
    my.SetMapping(20, 20, 20 + d, 20 + d, 0, 0, 4800, 4800);
    canvas.SetBrushColour(Colour41());
    // The chart windows' picture type, turned into the wheel of two horoscopes.
    if (TDisplaySettings* display = Display()) {
      int type = display->Layout >= 1 && display->Layout <= 14 ? display->Layout : 1;
      if (display->Function != 0 && type == 1) type = 2;
      type = MapChartLayout(type, kDisplayWheel);
      display->Layout = static_cast<uint8_t>(type);
      PainterState().Layout = type;
    }
    MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
    const CHorDarst* layout = Parameter() ? Parameter()->ChartLayout() : nullptr;
    if (layout) {
      auto* outer = dynamic_cast<THorBasis*>(SideChart_.get());
      PaintChartWheel(my, SideRadix_.get(), outer, layout);
      PaintAspectLines(my, SideRadix_.get(), outer, false, layout);
    }
    MarkupDrawFlags = 0;
  }
}
