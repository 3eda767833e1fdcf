#include "timegraph/lgf_side_window.h"

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "chart/chart_functions.h"
#include "chart/chart_painter.h"
#include "chart/my_canvas.h"
#include "chart/chart_layouts.h"
#include "chart/chart_settings_dialog.h"
#include "chart/own_chart_drawing.h"
#include "core/canvas.h"
#include "core/display_settings.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/ui/ext_basis.h"
#include "core/dialogs.h"
#include "core/layout_cache.h"
#include "core/texts.h"
#include "data/ui/main_window.h"
#include "data/ui/settings_dialogs.h"
#include "timegraph/lgf_tool_icons.h"
#include "timegraph/lingrf_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QPointer>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

TdlgLingrfZusatz* g_Side = nullptr;
bool g_Closing = false;

double Frac(double v) { return v - std::floor(v); }

// Below this size of the chart box no wheel is drawn.
constexpr int kLeastChartBox = 240;
constexpr int kToolPanelWidth = 107, kToolPanelHeight = 28;
// Room right of the table's widest row.
constexpr int kTableMargin = 8;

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

// The height of the window at first: its chart square.
constexpr int kDefaultSide = 350;

int TableFontSize(int side) { return std::max(9, static_cast<int>(std::lround(side * 0.02))); }

// A row of the table: label, ":", radix position, chart position; label and
// radix position take at least the room of "11" and of the widest position,
// so that the columns line up from row to row.
std::string TableRow(const std::string& label, int labelWidth, int posWidth, double a, double b)
{
  std::string line = MakeAlignTagWidth(kPieceAdvance, static_cast<uint16_t>(labelWidth), label);
  line += ":";
  line += MakeAlignTagWidth(kPieceAdvance, static_cast<uint16_t>(posWidth), FormatZodiacPos(1, 1, a));
  line += "   ";
  line += FormatZodiacPos(1, 1, b);
  return line;
}

// The room the table right of the square takes in a window `side` pixels
// high: its widest row, whatever sign the positions stand in.
int TableWidth(const QPaintDevice& device, int side)
{
  TCanvas canvas(device, TCanvas::kMeasureOnly);
  canvas.SetFontName("Arial");
  canvas.SetFontSize(TableFontSize(side));
  const int labelWidth = DrawMarkupText(canvas, -1, -1, "11");
  const int posWidth = DrawMarkupText(canvas, -1, -1, FormatZodiacPos(1, 1, 200));
  int widest = 0;
  for (int sign = 0; sign < 12; ++sign)
    widest = std::max(widest, DrawMarkupText(canvas, -1, -1, TableRow("11", labelWidth, posWidth, 200, sign * 30 + 28.5)));
  return widest;
}

}  // namespace

TdlgLingrfZusatz* TdlgLingrfZusatz::Instance() { return g_Side; }
bool TdlgLingrfZusatz::Closing() { return g_Closing; }

namespace {

// The paint box of the chart: the window paints it.
class TSideChartBox : public QWidget {
public:
  TSideChartBox(TdlgLingrfZusatz* side) : QWidget(side), Side_(side) { setObjectName("imgChart1"); }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    Side_->imgChartPaint(p);
  }

private:
  TdlgLingrfZusatz* Side_;
};

}  // namespace

// A tool window of the graph: above the graph, below the dialogs and
// message boxes.
TdlgLingrfZusatz::TdlgLingrfZusatz(TLingrfForm* graph) : QWidget(graph, Qt::Tool), Graph_(graph)
{
  g_Side = this;
  setObjectName("dlgLingrfZusatz");
  setWindowTitle("Zusatzfenster Lineargrafik");
  setProperty("helpContext", 1718);
  setAttribute(Qt::WA_DeleteOnClose);
  QFont f("Arial");
  f.setPixelSize(13);
  setFont(f);
  // Its first size shows the whole table beside the square.
  resize(kDefaultSide + TableWidth(*this, kDefaultSide) + kTableMargin, kDefaultSide);
  imgChart1 = new TSideChartBox(this);
  imgChart1->hide();
  pnTool = new QFrame(this);
  pnTool->setObjectName("pnTool");
  static_cast<QFrame*>(pnTool)->setFrameStyle(QFrame::Panel | QFrame::Raised);
  pnTool->resize(kToolPanelWidth, kToolPanelHeight);
  auto button = [this](const char* name, TLgfIcon icon, const char* hint, int x) {
    auto* b = new QToolButton(pnTool);
    b->setObjectName(name);
    b->setIcon(LgfToolIcon(icon));
    b->setIconSize(QSize(kLgfIconSize, kLgfIconSize));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    b->setGeometry(x, 2, 25, 24);
    return b;
  };
  sbAspekteM = button("sbAspekteM", TLgfIcon::MixedAspects, "Misch-Aspekte (innen-außen)", 2);
  sbAspekteA = button("sbAspekteA", TLgfIcon::OuterAspects, "Aspekte-Außenkreis", 28);
  sbOptionen = button("sbOptionen", TLgfIcon::ChartLayout, "Grafikeigenschaften", 54);
  sbPlaneten = button("sbPlaneten", TLgfIcon::Planets, "Planetenauswahl - Alt+F2", 80);
  sbAspekteM->setCheckable(true);
  sbAspekteA->setCheckable(true);
  connect(sbAspekteM, &QToolButton::clicked, this, [this] { sbAspekteClick(); });
  connect(sbAspekteA, &QToolButton::clicked, this, [this] { sbAspekteClick(); });
  connect(sbOptionen, &QToolButton::clicked, this, [this] { sbOptionenClick(); });
  connect(sbPlaneten, &QToolButton::clicked, this, [this] { sbPlanetenClick(); });
  // Its place: the corner of its frame, and its size within it; without
  // one it opens beside the graph, clear of the graph's tools.
  Placement_ = new TWindowPlacement(this, pos(), false);
  Placement_->setParent(this);
  if (graph) Placement_->SetBeside(graph, graph->ToolPanel());
  const TIniRect& place = LgfSettings().SideWindow;
  // Left, top, height and width; -1 for both sizes: never placed.
  if (!(place.Bottom == -1 && place.Right == -1) && place.Bottom > 0 && place.Right > 0) {
    resize(place.Right, place.Bottom);
    Placement_->SetCorner(QPoint(place.Left, place.Top));
    PlaceOfItsOwn_ = true;
  }
  PlaceKnown_ = true;
  auto* planets = new QAction(this);
  planets->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F2));
  planets->setShortcutContext(Qt::WindowShortcut);
  connect(planets, &QAction::triggered, this, [this] { sbPlanetenClick(); });
  addAction(planets);
}

void TdlgLingrfZusatz::StorePlace()
{
  // A window that never showed has no place of its own to keep.
  if (!PlaceKnown_ || (!Placement_->Shown() && !PlaceOfItsOwn_)) return;
  TIniRect& place = LgfSettings().SideWindow;
  const QPoint corner = Placement_->Corner();
  place.Left = corner.x();
  place.Top = corner.y();
  place.Bottom = height();
  place.Right = width();
}

void TdlgLingrfZusatz::hideEvent(QHideEvent* event)
{
  // Switched off and on, it comes back where the user left it.
  QWidget::hideEvent(event);
  StorePlace();
}

TdlgLingrfZusatz::~TdlgLingrfZusatz()
{
  StorePlace();
  if (SideRadix_) THorBasis0::SetStoredSafe(SideRadix_.get(), 1);
  if (SideChart_) THorBasis0::SetStoredSafe(SideChart_.get(), 1);
  if (Graph_ && Graph_ == LingrfForm()) Graph_->SideButton()->setChecked(false);
  LgfSettings().ShowSideWindow = -1;
  if (g_Side == this) g_Side = nullptr;
  g_Closing = false;
}

void TdlgLingrfZusatz::TakeHoroscope(THorBasis* horoscope, int kind)
{
  SetRadix(horoscope);
  RecalcRadixHouses();
  RecreateChart(kind);
  UpdateViews(false);
}

void TdlgLingrfZusatz::UpdateViews(bool now)
{
  // The paint reads axes that only a computation sets: a chart moved to
  // another date, or a new copy, is computed first.
  THorBasis::ComputeIfDirty(SideRadix_.get());
  THorBasis::ComputeIfDirty(dynamic_cast<THorBasis*>(SideChart_.get()));
  ShowAspectButtons();
  if (now)
    imgChart1->repaint();
  else
    imgChart1->update();
}

void TdlgLingrfZusatz::RecalcRadixHouses()
{
  if (!SideRadix_) return;
  if (!SideRadix_->Houses().HasAxes()) SideRadix_->SetHouseSystem(1);
  SideRadix_->Houses().CalcHouses();
}

void TdlgLingrfZusatz::ApplySettings(uint32_t pointSetChanges)
{
  if (pointSetChanges != 0) {
    if (SideRadix_) SideRadix_->ApplyPointSetChanges(pointSetChanges);
    if (auto* chart = dynamic_cast<THorBasis*>(SideChart_.get())) chart->ApplyPointSetChanges(pointSetChanges);
  }
  UpdateViews(false);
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
  UpdateViews(true);
}

void TdlgLingrfZusatz::Refresh(int flag)
{
  if (flag != 0 || !SideRadix_) return;
  RecalcRadixHouses();
  UpdateViews(false);
}

void TdlgLingrfZusatz::ApplyPlanetSelection()
{
  if (TDisplaySettings* d = Display()) {
    if (SideRadix_) SideRadix_->ApplyPointSelection(d->Chart1Points);
    if (SideChart_) SideChart_->ApplyPointSelection(d->Chart2Points);
  }
  UpdateViews(false);
}

TOwnChart TdlgLingrfZusatz::OwnChart() const
{
  // The chart windows' picture type as a wheel of two horoscopes, always
  // with the aspect lines of its two buttons: the mixed ones between the
  // rings and those of the outer ring.
  TOwnChart own;
  own.Function = kFunctionAspects;
  if (const TDisplaySettings* d = Display()) {
    own.Layout = MapChartLayout(d->Layout >= 1 && d->Layout <= kChartLayoutCount ? d->Layout : 1, kDisplayWheel);
    own.AspectFlags = static_cast<uint8_t>(d->AspectFlags & kSideAspectBits);
  } else {
    own.Layout = MapChartLayout(1, kDisplayWheel);
  }
  return own;
}

void TdlgLingrfZusatz::ShowAspectButtons()
{
  const TDisplaySettings* d = Display();
  sbAspekteM->setChecked(d && (d->AspectFlags & kMixedAspects) != 0);
  sbAspekteA->setChecked(d && (d->AspectFlags & kOuterAspects) != 0);
}

void TdlgLingrfZusatz::sbAspekteClick()
{
  // The two bits are the chart windows' too; the others are theirs alone.
  if (TDisplaySettings* d = Display())
    d->AspectFlags = static_cast<uint8_t>((d->AspectFlags & ~kSideAspectBits) |
                                          (sbAspekteM->isChecked() ? kMixedAspects : 0) |
                                          (sbAspekteA->isChecked() ? kOuterAspects : 0));
  ApplySettings();
  MainWindow().RefreshOpenWindows(Graph_);
}

void TdlgLingrfZusatz::sbOptionenClick()
{
  CParameter* p = Parameter();
  if (!p || !Display()) return;
  // The layout this window draws; the chart windows draw it too.
  const int type = OwnChart().Layout;
  TdlgGrafdefinition dialog(this);
  dialog.Layout = type;
  if (dialog.Execute() != mrOk || dialog.Chosen().empty()) return;
  p->Main.Layouts.Files[static_cast<size_t>(type - 1)] = dialog.Chosen();
  ApplySettings();
  MainWindow().RefreshOpenWindows(Graph_);
}

void TdlgLingrfZusatz::sbPlanetenClick()
{
  const TDisplaySettings* d = Display();
  if (!d) return;
  TPlanetSelectionCall call;
  call.Target = TSelectionTarget::TimeGraphSide;
  call.Selection1 = d->Chart1Points;
  call.Selection2 = d->Chart2Points;
  QPointer<TdlgLingrfZusatz> self(this);
  call.ApplyToWindow = [self] {
    if (self) self->ApplyPlanetSelection();
  };
  if (ShowPlanetSelectionDialog(call) != mrOk || !self) return;
  ApplyPlanetSelection();
}

void TdlgLingrfZusatz::showEvent(QShowEvent* e)
{
  if (Graph_) Graph_->SideButton()->setChecked(true);
  ShowAspectButtons();
  imgChart1->show();
  QWidget::showEvent(e);
}

void TdlgLingrfZusatz::resizeEvent(QResizeEvent* e)
{
  // The chart box fills the window but is never lower than 240 pixels while
  // the window is narrower or lower than that: the texts keep their place.
  imgChart1->setGeometry(rect());
  if (std::min(width(), height()) < kLeastChartBox) imgChart1->resize(width(), kLeastChartBox);
  // The tools stand right of the square chart when that room holds them;
  // otherwise, as in the map's side window, they keep their own width at the
  // window's top right corner, and the chart's date texts give way to them.
  const int w = imgChart1->width(), h = imgChart1->height();
  const int toolWidth = std::min(w, std::max(w - h, kToolPanelWidth));
  pnTool->setGeometry(w - toolWidth, 0, toolWidth, kToolPanelHeight);
  pnTool->raise();
  QWidget::resizeEvent(e);
}

void TdlgLingrfZusatz::closeEvent(QCloseEvent* e)
{
  g_Closing = true;
  e->accept();
}

void TdlgLingrfZusatz::imgChartPaint(QPainter& p)
{
  ++Paints;
  WheelDrawn = TableDrawn = false;
  TableRows = 0;
  DrawnRows.clear();
  p.fillRect(imgChart1->rect(), ColourFromRgbValue(Colour41()));
  const int boxWidth = imgChart1->width(), boxHeight = imgChart1->height();
  const int s = std::min(boxWidth, boxHeight);
  const int d = s - 40;
  const int fontSize = TableFontSize(s);
  TCanvas canvas(p);
  canvas.SetFontName("Arial");
  canvas.SetFontSize(fontSize);
  const int lineHeight = MeasureTextHeight(canvas, "W");
  int y = 2;
  if (SideRadix_) {
    DrawMarkupText(canvas, 2, y, SideRadix_->GetDateText());
    DrawMarkupText(canvas, 2, y + lineHeight, SideRadix_->GetTimeText() + " " + SideRadix_->GetZoneText());
  }
  DateTexts = QRect();
  if (SideRadix_) {
    const int widest = std::max(DrawMarkupText(canvas, -1, -1, SideRadix_->GetDateText()),
                                DrawMarkupText(canvas, -1, -1, SideRadix_->GetTimeText() + " " + SideRadix_->GetZoneText()));
    DateTexts = QRect(2, y, widest, 2 * lineHeight);
  }
  if (SideChart_) {
    const std::string date = SideChart_->GetDateText(), time = SideChart_->GetTimeText() + " " + SideChart_->GetZoneText();
    // They end at the square's right edge, where the tools start; when the
    // tools had to move over the square, left of them.
    const int right = std::min(boxHeight, pnTool->x()) - 2;
    const int dateWidth = DrawMarkupText(canvas, -1, -1, date), timeWidth = DrawMarkupText(canvas, -1, -1, time);
    DrawMarkupText(canvas, right - dateWidth, y, date);
    DrawMarkupText(canvas, right - timeWidth, y + lineHeight, time);
    const int widest = std::max(dateWidth, timeWidth);
    DateTexts |= QRect(right - widest, y, widest, 2 * lineHeight);
  }
  if (boxWidth > boxHeight && SideRadix_) {
    TableDrawn = true;
    const int x = boxHeight;
    y = 2 + pnTool->height();
    std::string system{static_cast<char>(kMarkupStyle), 'U'};
    system += SideRadix_->Houses().GetSystemName();
    system += std::string{static_cast<char>(kMarkupStyle), 'u'};
    DrawMarkupText(canvas, x, y, system);
    y += lineHeight;
    const int labelWidth = DrawMarkupText(canvas, -1, -1, "11");
    const int posWidth = DrawMarkupText(canvas, -1, -1, FormatZodiacPos(1, 1, 200));
    auto row = [&](const std::string& label, double a, double b) {
      ++TableRows;
      DrawnRows.push_back({label, a, b});
      DrawMarkupText(canvas, x, y, TableRow(label, labelWidth, posWidth, a, b));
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
    p.drawLine(x, y + 1, boxWidth - 2, y + 1);
    p.setPen(palette().dark().color());
    p.drawLine(x, y + 2, boxWidth - 2, y + 2);
    y += 4;
    const std::array<PointCode, 40> table = Parameter() ? Parameter()->PlanetTable : kDefaultPlanetTable;
    // Point rows until one would start below the box.
    for (int i = 1; i <= 39 && y < boxHeight; ++i) {
      const bool inRadix = SideRadix_->IsPointSelected(i), inChart = chart && chart->IsPointSelected(i);
      if (!inRadix && !inChart) continue;
      row(std::string{static_cast<char>(kMarkupPoint), PlanetChar(table[static_cast<size_t>(i)])},
          SideRadix_->PlanetLongitude(i), chart ? chart->PlanetLongitude(i) : 0);
    }
  }
  if (d >= kLeastChartBox && SideRadix_) {
    WheelDrawn = true;
    TMyCanvas my(canvas);
    my.SetMapping(20, 20, 20 + d, 20 + d, 0, 0, 4800, 4800);
    canvas.SetBrushColour(Colour41());
    MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
    const TOwnChartDrawing own(OwnChart());
    if (const CHorDarst* layout = own.Layout()) {
      auto* outer = dynamic_cast<THorBasis*>(SideChart_.get());
      PaintChartWheel(my, SideRadix_.get(), outer, layout);
      PaintAspectLines(my, SideRadix_.get(), outer, false, layout);
    }
    MarkupDrawFlags = 0;
  }
}
