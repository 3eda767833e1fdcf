#include "chart/graf_form.h"

#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/horoscope_list.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/derived.h"
#include "calc/kinds/directions.h"
#include "calc/kinds/returns.h"
#include "calc/points.h"
#include "chart/chart_functions.h"
#include "chart/chart_layouts.h"
#include "chart/chart_painter.h"
#include "chart/my_canvas.h"
#include "chart/painter_state.h"
#include "chart/rhythm_ring.h"
#include "core/canvas.h"
#include "core/dialogs.h"
#include "core/display_settings.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/shell_services.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/values.h"
#include "formula/formula_entry.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QStackedWidget>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QAction>
#include <QDateTime>
#include <QMdiArea>
#include <QPainter>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr int kColourSlotBackground = 41;
constexpr int kMinimumChart = 240;
constexpr int kChartHelpContext = 901;
// The position list's column of the second horoscope.
constexpr uint16_t kColumnSecondHoroscope = 2;
// Directions and progressions: their title box switches between forward and
// backward.
constexpr std::array<int, 7> kDirectedKinds = {5, 6, 7, 8, 9, 11, 14};
constexpr char kGlyphMark = 26;

TDisplayState* State()
{
  CParameter* settings = Parameter();
  return settings ? DisplayStateOf(*settings) : nullptr;
}

TDisplaySettings* Display()
{
  TDisplayState* state = State();
  return state ? &state->Display : nullptr;
}

int32_t BackgroundColour()
{
  const TDisplayState* state = State();
  return state ? state->Colours.Slots[kColourSlotBackground] : 0xFFFFFF;
}

QColor Rgb(int32_t colour)
{
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The information boxes' text font: the chart text font of the settings.
void SetBoxFont(TCanvas& canvas)
{
  const CParameter* settings = Parameter();
  const std::string name = settings ? settings->Main.Fonts.Names[1] : std::string();
  const int size = settings ? settings->Main.Fonts.Sizes[1] : 0;
  canvas.SetFontName(name.empty() ? "Arial" : name);
  canvas.SetFontSize(size > 0 ? size : 10);
  canvas.SetFontStyle(0);
  canvas.SetFontColour(0);
}

// Sets a hook of the settings for as long as it lives and clears it after.
class TChartTypeHook {
public:
  template <class F>
  explicit TChartTypeHook(F&& f)
  {
    if (CParameter* p = Parameter()) p->ChartTitleHook = std::forward<F>(f);
  }
  ~TChartTypeHook()
  {
    if (CParameter* p = Parameter()) p->ChartTitleHook = {};
  }
  TChartTypeHook(const TChartTypeHook&) = delete;
  TChartTypeHook& operator=(const TChartTypeHook&) = delete;
};

}  // namespace

// The paint box: shows the back-buffer and never draws the chart itself.
class TChartPaintBox : public QWidget {
public:
  explicit TChartPaintBox(TGrafForm& form) : QWidget(&form), Form(form) { setObjectName("imgGrafik"); }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    painter.fillRect(rect(), Rgb(BackgroundColour()));
    painter.drawImage(0, 0, Form.Picture_);
  }
  void mousePressEvent(QMouseEvent* event) override
  {
    if (event->button() == Qt::RightButton) {
      Form.popGrafik_->popup(event->globalPosition().toPoint());
      return;
    }
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    if (TitleBoxClick(p)) return;
    Form.MouseDown(p);
  }
  void mouseMoveEvent(QMouseEvent* event) override
  {
    if (event->buttons() & Qt::LeftButton) Form.MouseMove(event->position().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* event) override
  {
    if (event->button() == Qt::LeftButton) Form.MouseUp(event->position().toPoint());
  }

private:
  bool TitleBoxClick(const QPoint& p)
  {
    // The title box of a direction or progression chooses its direction.
    for (int n = 0; n < 2; ++n) {
      if (!Form.TitleBoxActive(n) || !Form.TitleBoxes()[static_cast<size_t>(n)].contains(p)) continue;
      THorBasis* h = Form.GetChartHoroscope(n);
      if (h && dynamic_cast<THorErgBasis*>(h)) {
        Form.popDirektionPopup(h);
        Form.popDirektion_->popup(mapToGlobal(Form.TitleBoxes()[static_cast<size_t>(n)].bottomLeft()));
      }
      return true;
    }
    return false;
  }

private:
  TGrafForm& Form;
};

int SideBySideWheelSize(int margin, int size)
{
  return static_cast<int>(std::lround((size - 0.707 * margin) / 1.707));
}

TGrafForm::TGrafForm(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer, QWidget* parent)
    : QMdiSubWindow(parent)
{
  setObjectName("GrafForm");
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(350, 350);
  PaintBox_ = new TChartPaintBox(*this);
  setWidget(nullptr);
  BuildPositionPanel();
  BuildMethodPages();
  BuildToolBars();
  BuildMenus();
  RegisterHotKeys();
  StateConnection_ = connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    if ((before & Qt::WindowActive) && !(now & Qt::WindowActive)) FormDeactivate();
  });
  HitList_.Radius = 2400;
  setProperty("helpContext", kChartHelpContext);
  for (QWidget* child : findChildren<QWidget*>()) child->setProperty("helpContext", kChartHelpContext);
  // The views are made once the window stands in its area (InstallChartWindow).
  InstallHoroscope(0, std::move(inner));
  InstallHoroscope(1, std::move(outer));
  UpdateCaption();
  UpdateToolButtons();
  SetupMethodPage();
}

void TGrafForm::HelpButtonClick()
{
  QWidget* focus = focusWidget();
  const int own = focus && isAncestorOf(focus) ? HelpContextOf(focus) : 0;
  ShellServices().ShowContextHelp(own != 0 ? own : kChartHelpContext);
}

TGrafForm::~TGrafForm()
{
  // The sub-window's own destructor still reports a state change, when this
  // window is no longer there to take it.
  disconnect(StateConnection_);
  ReleaseExtBasis(this);
  ReleaseAll();
}

void TGrafForm::ReleaseAll()
{
  // The outer rings go first: a lower slot is never empty below a filled one.
  for (int n = 2; n >= 0; --n) {
    try {
      FreeOwnedHoroscope(Slots_[static_cast<size_t>(n)]);
    } catch (const ESaveHorCancel&) {
      Slots_[static_cast<size_t>(n)].reset();
    }
  }
}

THorBasis* TGrafForm::GetChartHoroscope(int n)
{
  for (int i = std::min(n, 2); i >= 0; --i)
    if (Slots_[static_cast<size_t>(i)]) return Slots_[static_cast<size_t>(i)].get();
  return nullptr;
}

int TGrafForm::HoroscopeCount()
{
  if (!Slots_[0]) return 0;
  if (!Slots_[1]) return 1;
  return Slots_[2] ? 3 : 2;
}

void TGrafForm::AskSave(THorBasis* horoscope)
{
  if (!horoscope) return;
  // What the derived buttons made is asked for only when the settings keep
  // derived charts.
  if (horoscope->Temporary && !HoroscopeSettings().SaveTemporaryHoroscopes()) horoscope->SetStored(1);
  if (horoscope->IsStored()) return;
  if (isMinimized()) showNormal();
  if (mdiArea()) mdiArea()->setActiveSubWindow(this);
  MainWindow().AskSaveHoroscope(*horoscope, true);
}

void TGrafForm::PrepareHoroscope(THorBasis& horoscope)
{
  if (horoscope.HelioDefault) horoscope.SetHeliocentric(true);
  if (TDisplaySettings* display = Display()) display->Heliocentric = horoscope.IsHeliocentric();
  horoscope.RestrictPointSelection();
  if (auto* solar = dynamic_cast<THorSolar*>(&horoscope)) solar->RhythmCycle = SolarRhythm_;
  // A primary direction takes its houses from the directed AC and MC.
  if (auto* primary = dynamic_cast<THorPrimaerBasis*>(&horoscope)) {
    try {
      primary->ComputeAll(0, false);
    } catch (const EEphemerisError&) {
      // A moment beyond the ephemeris files: the drawing leaves out what
      // cannot be computed and says so.
    }
  }
}

void TGrafForm::SetChartHoroscope(int n, std::unique_ptr<THorBasis> horoscope)
{
  if (n < 0 || n > 2) return;
  // An empty outer slot that stays empty changes no view.
  if (n > 0 && !Slots_[static_cast<size_t>(n)] && !horoscope) return;
  const bool arrived = horoscope != nullptr;
  InstallHoroscope(n, std::move(horoscope));
  HoroscopesArrived(arrived);
}

void TGrafForm::SetChartHoroscopes(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer)
{
  const bool arrived = inner || outer;
  InstallHoroscope(0, std::move(inner));
  InstallHoroscope(1, std::move(outer));
  HoroscopesArrived(arrived);
}

void TGrafForm::HoroscopesArrived(bool arrived)
{
  if (arrived) {
    // A minimised window draws nothing; it is restored before its views are made.
    if (isMinimized()) showNormal();
    BringToFrontOverActiveChild();
  }
  if (nbMethode_) SetupMethodPage();
  RefreshViews();
}

void TGrafForm::RefreshViews()
{
  UpdateCaption();
  UpdateToolButtons();
  // The chart first: its drawing tells whether horoscope 0 is a Vedic chart,
  // which leaves columns out of the list.
  DrawChart();
  FillPositionList();
}

void TGrafForm::ShowHoroscopeWhile(std::unique_ptr<THorBasis> horoscope, const std::function<void()>& action)
{
  TDisplaySettings* display = Display();
  if (!horoscope || !display) return;
  // The single chart clears what only the window's own horoscopes allow: the
  // second horoscope's column, the pair layout, the heliocentric switch.
  const uint16_t columns = display->Columns;
  const uint8_t layout = display->Layout;
  const bool heliocentric = display->Heliocentric;
  const bool sideBySide = SideBySide_;
  const bool exchange = HouseExchange_;
  std::array<std::unique_ptr<THorBasis>, 3> own;
  own.swap(Slots_);
  SideBySide_ = false;
  HouseExchange_ = false;
  PrepareHoroscope(*horoscope);
  Slots_[0] = std::move(horoscope);
  auto restore = [&] {
    // A horoscope shown for a moment asks no save question.
    Slots_[0]->SetStored(1);
    FreeOwnedHoroscope(Slots_[0]);
    Slots_.swap(own);
    SideBySide_ = sideBySide;
    HouseExchange_ = exchange;
    display->Columns = columns;
    display->Layout = layout;
    display->Heliocentric = heliocentric;
    RefreshViews();
  };
  try {
    const QScopedValueRollback showing(ShowingForExport_, true);
    RefreshViews();
    action();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TGrafForm::ApplyRingSelection(int n, THorBasis& horoscope)
{
  // Whatever it showed before (a pair memory loaded under an older
  // selection, a chart of another ring), a horoscope shows the points of the
  // ring it is handed to. The third ring has no selection of its own.
  const TDisplaySettings* display = Display();
  if (!display || n > 1) return;
  horoscope.ApplyPointSelection(n == 0 ? display->Chart1Points : display->Chart2Points);
}

void TGrafForm::InstallHoroscope(int n, std::unique_ptr<THorBasis> horoscope)
{
  HouseExchange_ = false;
  std::unique_ptr<THorBasis>& slot = Slots_[static_cast<size_t>(n)];
  if (n > 0 && !slot && !horoscope) return;
  if (horoscope && slot.get() != horoscope.get()) {
    PrepareHoroscope(*horoscope);
    ApplyRingSelection(n, *horoscope);
  }
  try {
    // An equal horoscope of another record (F9 on the same person in another
    // file) is that record's person, with its notes: it takes the held one's place.
    const bool equal = slot && horoscope && slot.get() != horoscope.get() && slot->IsSameHoroscope(horoscope.get());
    if (equal && !Horoskope().OfAnotherRecord(horoscope.get(), slot.get())) {
      // The held horoscope stands for an equal one: no save question for the
      // copy, whose ring's points it shows.
      horoscope->SetStored(1);
      horoscope.reset();
      ApplyRingSelection(n, *slot);
    } else if (slot.get() != horoscope.get()) {
      TDisplaySettings* display = Display();
      if (n == 1 && !horoscope) {
        SideBySide_ = false;
        if (display) display->Columns &= static_cast<uint16_t>(~kColumnSecondHoroscope);
      } else if (n == 1 && !slot) {
        if (display) display->Columns |= kColumnSecondHoroscope;
      }
      if (equal || (slot && horoscope && slot->SameBirthData(horoscope.get()))) slot->SetStored(1);
      AskSave(slot.get());
      if (slot) slot->SetStored(1);
      slot = std::move(horoscope);
      LeftOutSaid_[static_cast<size_t>(n)].Forget();
      if (n < 2) MainWindow().UpdateMenuState(n == 0 ? meCurrentHoroscope : meSecondHoroscope, slot.get());
    }
  } catch (const ESaveHorCancel&) {
    // The old horoscope stays; the new one gets its own offer without Cancel.
    if (horoscope && !horoscope->IsStored()) MainWindow().AskSaveHoroscope(*horoscope, false);
    if (horoscope) horoscope->SetStored(1);
    horoscope.reset();
  }
}

void TGrafForm::BringToFrontOverActiveChild()
{
  QMdiArea* area = mdiArea();
  if (!area) return;
  QMdiSubWindow* active = area->activeSubWindow();
  // A window hidden entirely behind the active one would seem not to open.
  if (active && active != this && active->geometry().contains(geometry())) raise();
}

void TGrafForm::UpdateCaption()
{
  QString caption = QStringLiteral("Horoskop");
  if (Slots_[0]) {
    const std::string n0 = Slots_[0]->DisplayName();
    std::string text = "Horoskop : " + n0;
    if (Slots_[1] && !Slots_[2]) {
      const std::string n1 = Slots_[1]->DisplayName();
      if (n1 != n0) text += " - " + n1;
    } else if (Slots_[1] && Slots_[2]) {
      const std::string n1 = Slots_[1]->DisplayName();
      const std::string n2 = Slots_[2]->DisplayName();
      if (!(n0 == n1 && n1 == n2)) text += " - " + n1 + " - " + n2;
    }
    caption = QString::fromStdString(text);
  }
  setWindowTitle(caption);
}

void TGrafForm::SetSideBySide(bool on)
{
  if (on == SideBySide_) return;
  SideBySide_ = on;
  if (!on) HouseExchange_ = false;
  RefreshViews();
}

int TGrafForm::Margin() const
{
  return std::max(kChartMarginMinimum, width() - contentsRect().width());
}

void TGrafForm::resizeEvent(QResizeEvent* event)
{
  QMdiSubWindow::resizeEvent(event);
  MouseState_ = 2;
  LayoutChildren();
}

int TGrafForm::PanelWidth() const
{
  if (!pnPositionen_ || pnPositionen_->isHidden()) return 0;
  const int tabs = PositionTabs_.GetCount() > 0 ? PositionTabs_.Stop(PositionTabs_.GetCount() - 1) : 0;
  const int tools = pnToolGrafik_ && !pnToolGrafik_->isHidden() ? pnToolGrafik_->sizeHint().width() : 0;
  const QWidget* box = nbMethode_ ? MethodBox() : nullptr;
  const int method = box ? box->minimumSizeHint().width() + 2 * kMethodBoxMargin : 0;
  return std::max(std::clamp(std::max(tabs + 28, tools), 160, 480), method);
}

void TGrafForm::LayoutChildren()
{
  const QRect client = contentsRect();
  const int panel = PanelWidth();
  const int side = std::max(0, std::min(client.width() - panel, client.height()));
  int edge = side;
  // A chart never gets smaller than 240 pixels: the paint box grows instead.
  if (edge - 2 * Margin() < kMinimumChart) edge = kMinimumChart + 2 * Margin();
  PaintBox_->setGeometry(client.left(), client.top(), edge, edge);
  LayoutPanel();
  DrawChart();
  if (ListBehind_) FillPositionList();
}

void TGrafForm::LayoutPanel()
{
  const QRect client = contentsRect();
  const int edge = PaintBox_->width();
  if (pnPositionen_ && !pnPositionen_->isHidden()) {
    const int width = std::max(PanelWidth(), client.width() - edge);
    pnPositionen_->setGeometry(client.left() + edge, client.top(), width, client.height());
    int top = 0;
    for (QWidget* bar : {pnToolGrafik_, pnToolGrafikIndisch_}) {
      if (!bar || bar->isHidden()) continue;
      const int h = bar->sizeHint().height();
      bar->setGeometry(0, top, width, h);
      top += h;
    }
    pnGrab_->setGeometry(0, top, width, std::max(0, client.height() - top));
    pnPositionenResize();
  }
}

void TGrafForm::DrawBoxes(TCanvas& canvas, THorBasis& horoscope, int index, int x, int y, int corner,
                          int titleMode, int housesMode)
{
  const TDisplaySettings* display = Display();
  const int h = MeasureTextHeight(canvas, "WWW");
  const int e = MeasureTextWidth(canvas, "W") / 2;
  std::string line1, line2;
  const CEphTime& time = horoscope.GetTime();
  if (!time.GetTimeUnknown()) {
    line1 = time.GetDateText(4);
    if (display && display->ShowWeekday) line1 += " " + WeekdayAbbrev(time.GetLocalDayJulianDay());
    if (display && display->ShowZone)
      line2 = time.GetTimeText(1) + " " + time.GetZoneName();
    else
      line2 = time.GetTimeText(2);
  }
  const int w = std::max(DrawMarkupText(canvas, -1, -1, line1), DrawMarkupText(canvas, -1, -1, line2));
  const int bw = w > 0 ? w + 2 * e + 4 : 0;
  const int bh = w > 0 ? 2 * h + 4 : 0;
  const int left = (corner & 2) ? x - bw : x;
  const int top = (corner & 1) ? y - bh : y;
  if (w > 0) {
    DrawButtonFaceBox(canvas, left, top, left + bw, top + bh, 2);
    canvas.SetBrush({BackgroundColour(), TBrushStyle::Clear});
    DrawMarkupText(canvas, left + 2, top + 2, line1);
    DrawMarkupText(canvas, left + 2, top + 2 + h, line2);
    if (index < 2) TimeBoxes_[static_cast<size_t>(index)] = QRect(QPoint(left, top), QPoint(left + bw, top + bh));
  }
  const std::string title = horoscope.GetFullKindTitle(255);
  if (!title.empty()) {
    const int tw = DrawMarkupText(canvas, -1, -1, title) + 2 * e + 4;
    const int th = h + 4;
    const int tl = titleMode <= 1 ? left - 1 - tw : left + bw + 1;
    const int tt = (titleMode & 1) ? top + bh - th : top;
    DrawButtonFaceBox(canvas, tl, tt, tl + tw, tt + th, 2);
    canvas.SetBrush({BackgroundColour(), TBrushStyle::Clear});
    DrawMarkupText(canvas, tl + 2, tt + 2, title);
    if (index < 2) {
      TitleBoxes_[static_cast<size_t>(index)] = QRect(QPoint(tl, tt), QPoint(tl + tw, tt + th));
      TitleBoxActive_[static_cast<size_t>(index)] =
          std::find(kDirectedKinds.begin(), kDirectedKinds.end(), horoscope.GetKind()) != kDirectedKinds.end();
    }
  }
  // Exchanged houses: the box names the horoscope whose houses are shown.
  THorBasis* other = index == 0 ? Slots_[1].get() : index == 1 ? Slots_[0].get() : nullptr;
  if (!HouseExchange_ || !other) return;
  const std::string first = "Häuserspitzen";
  const std::string second = "von " + other->DisplayName();
  const int hw = std::max(DrawMarkupText(canvas, -1, -1, first), DrawMarkupText(canvas, -1, -1, second)) + 4;
  const int hh = 2 * h + 4;
  // Mode 0 below the time box from its left edge, 1 above it ending at its
  // right edge, 2 below it ending at its right edge.
  const int hl = housesMode == 0 ? left : left + bw - hw;
  const int ht = housesMode == 1 ? top - 1 - hh : top + bh + 1;
  DrawButtonFaceBox(canvas, hl, ht, hl + hw, ht + hh, 2);
  canvas.SetBrush({BackgroundColour(), TBrushStyle::Clear});
  DrawMarkupText(canvas, hl + 2, ht + 2, first);
  DrawMarkupText(canvas, hl + 2, ht + 2 + h, second);
  HouseBoxes_[static_cast<size_t>(index)] = QRect(QPoint(hl, ht), QPoint(hl + hw, ht + hh));
}

void TGrafForm::DrawRulerBox(TCanvas& canvas, THorBasis& horoscope, int x, int y)
{
  const int day = horoscope.GetDayRuler();
  const int hour = horoscope.GetHourRuler();
  if (day == 0 || hour == 0) return;
  const int h = MeasureTextHeight(canvas, "WWW");
  const int e = MeasureTextWidth(canvas, "W") / 2;
  const std::string dayGlyph = {kGlyphMark, static_cast<char>(day)};
  const std::string hourGlyph = {kGlyphMark, static_cast<char>(hour)};
  const int dayWidth = DrawMarkupText(canvas, -1, -1, dayGlyph);
  const int hourWidth = DrawMarkupText(canvas, -1, -1, hourGlyph);
  const int w = std::max(DrawMarkupText(canvas, -1, -1, "Tag:") + dayWidth,
                         DrawMarkupText(canvas, -1, -1, "Stunde:") + hourWidth);
  const int bw = w + 2 * e + 4, bh = 2 * h + 4;
  const int left = x, top = y - bh;
  DrawButtonFaceBox(canvas, left, top, left + bw, top + bh, 2);
  canvas.SetBrush({BackgroundColour(), TBrushStyle::Clear});
  DrawMarkupText(canvas, left + 2, top + 2, "Tag:");
  DrawMarkupText(canvas, left + 4 + w - dayWidth, top + 2, dayGlyph);
  DrawMarkupText(canvas, left + 2, top + 2 + h, "Stunde:");
  DrawMarkupText(canvas, left + 4 + w - hourWidth, top + 2 + h, hourGlyph);
  RulerBox_ = QRect(QPoint(left, top), QPoint(left + bw, top + bh));
}

void TGrafForm::ChartTypeReported(int code)
{
  ChartType_ = code;
  THorBasis* h0 = Slots_[0].get();
  if (!h0) return;
  if (code == 0)
    h0->DivisionalNumber = 0;
  else if (h0->DivisionalNumber == 0)
    h0->DivisionalNumber = 1;
}

void TGrafForm::DrawChart()
{
  const int count = HoroscopeCount();
  if (count == 2 && SideBySideRequest()) {
    SideBySide_ = true;
    SideBySideRequest() = false;
  }
  TDisplaySettings* display = Display();
  CParameter* settings = Parameter();
  if (!display || !settings) return;
  int current = display->Layout;
  if (current < 1 || current > 14) current = 1;
  const int code = !Slots_[1] ? kDisplayOne : SideBySide_ ? kDisplaySideBySide : kDisplayWheel;
  int drawn = MapChartLayout(current, code);
  if (display->Function != 0 && drawn == 1) drawn = 2;
  // The layout follows the horoscopes shown also while the window is
  // minimised: its metafile is drawn in it.
  display->Layout = static_cast<uint8_t>(drawn);
  PainterState().Layout = drawn;
  if (isMinimized()) return;
  CHorDarst* layout = settings->ChartLayout();
  if (!Slots_[0] || !layout) return;
  // A layout file left for a fault is named when it comes to be drawn, not
  // at each drawing after; as the formula's error, the box waits until the
  // drawing's handlers are over.
  const CGdfLayout* gdf = AsGdfLayout(layout);
  const std::string fault = gdf ? gdf->Fault : std::string();
  if (!ShowingForExport_ && fault != LayoutFaultSaid_) {
    LayoutFaultSaid_ = fault;
    if (!fault.empty())
      QMetaObject::invokeMethod(this, [fault] { ConfirmBox(fault, mtWarning, mbOK); }, Qt::QueuedConnection);
  }
  // The point of the midpoint tree and the point aspect is the formula's
  // value when the field was last taken; before that, the stored formula's.
  TMidpointSettings& midpoints = settings->Main.Midpoints;
  if ((display->Function == 2 || display->Function == 3) && !midpoints.FormulaValue) {
    double value = 0;
    int error = 0;
    const std::string message =
        EvalFormelCaught(midpoints.Formula, Slots_[0].get(), Slots_[1].get(), nullptr, nullptr, value, error);
    if (error == 0 && value >= 0) midpoints.FormulaValue = value;
    // A drawing runs inside resize and paint handlers: the message waits
    // until they are over, and a formula that keeps failing says so once.
    if (message.empty()) {
      FailedPointFormula_.clear();
    } else if (midpoints.Formula != FailedPointFormula_) {
      FailedPointFormula_ = midpoints.Formula;
      QMetaObject::invokeMethod(this, [message] { ConfirmBox(message, mtError, mbOK); }, Qt::QueuedConnection);
    }
  }

  const int32_t background = BackgroundColour();
  // The form's colour shows beside the paint box.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Rgb(background));
  setPalette(palette);
  const int m = Margin();
  const int w = PaintBox_->width();
  const int s = std::max(kMinimumChart, w - 2 * m);
  ChartSize_ = s;
  QImage picture;
  const auto paint = [&] {
    picture = QImage(std::max(w, s + 2 * m), std::max(w, s + 2 * m), QImage::Format_RGB32);
    picture.fill(Rgb(background));
    // Signs, points and aspects in their colours, whatever drew last (a list
    // may have switched the colours off).
    MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
    {
      TChartTypeHook hook([this](TUebergabe& kind) { ChartTypeReported(kind.Value); });
      TCanvas canvas(picture);
      canvas.SetBrush({background, TBrushStyle::Solid});
      TMyCanvas my(canvas);
      my.BackgroundColour = background;
      my.HitList = &HitList_;
      HitList_.Canvas = &my;
      HitList_.ClearObjects();
      HitList_.Radius = 2400;
      TimeBoxes_ = {};
      TitleBoxes_ = {};
      HouseBoxes_ = {};
      TitleBoxActive_ = {};
      RulerBox_ = QRect();
      THorBasis* h0 = Slots_[0].get();
      THorBasis* h1 = Slots_[1].get();
      THorBasis* h2 = Slots_[2].get();
      auto paintOne = [&](THorBasis* a, THorBasis* b, THorBasis* c) {
        canvas.SetBrush({background, TBrushStyle::Solid});
        PaintChartWheel(my, a, b ? b : a, layout, c ? c : b ? b : a);
        canvas.SetBrush({background, TBrushStyle::Solid});
        PaintAspectLines(my, a, b, false, layout, c);
        canvas.SetBrush({background, TBrushStyle::Solid});
        PaintRhythmRing(my, a, b, false, layout, c);
      };
      if (SideBySide_ && h1) {
        const int k = SideBySideWheelSize(m, s);
        my.SetMapping(m, m, m + k, m + k, 0, 0, 4800, 4800);
        paintOne(h0, nullptr, nullptr);
        WheelStates_[0] = PainterState();
        my.SetMapping(m + s - k, m + s - k, m + s, m + s, 0, 0, 4800, 4800);
        paintOne(h1, nullptr, nullptr);
        WheelStates_[1] = PainterState();
        my.SetMapping(m, m, m + s, m + s, 0, 0, 4800, 4800);
        Wheels_ = {QRect(QPoint(m, m), QPoint(m + k, m + k)), QRect(QPoint(m + s - k, m + s - k), QPoint(m + s, m + s))};
        SetBoxFont(canvas);
        DrawBoxes(canvas, *h0, 0, 1, m + k, 0, 3, 0);
        DrawBoxes(canvas, *h1, 1, 2 * m + s - 1, m + s - k, 3, 0, 1);
        HitList_.ClearObjects();
      } else {
        my.SetMapping(m, m, m + s, m + s, 0, 0, 4800, 4800);
        paintOne(h0, h1, h2);
        WheelStates_[0] = PainterState();
        Wheels_ = {QRect(QPoint(m, m), QPoint(m + s, m + s)), QRect()};
        SetBoxFont(canvas);
        DrawBoxes(canvas, *h0, 0, 1, 1, 0, 2, 0);
        // The outer horoscope's boxes hang down from the top edge: its houses
        // box goes below its time box, where it stays inside the picture.
        if (h1) DrawBoxes(canvas, *h1, 1, 2 * m + s - 1, 1, 2, 0, 2);
        if (display->HourRuler) DrawRulerBox(canvas, *h0, 1, 2 * m + s - 1);
      }
      HitList_.Canvas = nullptr;
    }
  };
  try {
    paint();
  } catch (const EEphemerisError& e) {
    // A moment beyond the ephemeris files: the chart shows what can be
    // computed and says what it leaves out.
    HitList_.Canvas = nullptr;
    LeaveOutUncomputablePoints(e.what());
    paint();
  }
  Picture_ = picture;
  PaintBox_->update();
  UpdateToolButtons();
  // A Vedic chart has its own tool bar with the divisional-chart box.
  const bool vedic = ChartType_ == 1;
  cbIndisch_->setEnabled(vedic);
  const bool tools = EditItem("menWerkzeuge")->isChecked();
  if (pnToolGrafik_->isHidden() != (!tools || vedic) || pnToolGrafikIndisch_->isHidden() != (!tools || !vedic)) {
    pnToolGrafik_->setVisible(tools && !vedic);
    pnToolGrafikIndisch_->setVisible(tools && vedic);
    LayoutPanel();
  }
  if (HasRunningClock()) MainWindow().SetTimerJob(tjClockChart, true);
  ReportUndefinedHouses();
}

void TGrafForm::LeaveOutUncomputablePoints(const std::string& why)
{
  // The records an export shows one after another ask nothing; rings that
  // leave out the same points are told of in one word.
  std::set<std::string> said;
  for (size_t n = 0; n < Slots_.size(); ++n)
    if (THorBasis* h = Slots_[n].get())
      LeftOutSaid_[n].Report(*h, "die Grafik zeigt", why, this, ShowingForExport_, &said);
}

void TGrafForm::ReportUndefinedHouses()
{
  // The records an export shows one after another ask nothing.
  if (ShowingForExport_) return;
  for (const auto& h : Slots_) {
    if (!h) continue;
    if (h->HousesDirty()) h->HouseCusp(1);
    // As the formula's error: the box waits until the drawing's handlers are over.
    if (h->Houses().UndefinedHere()) UndefinedHouses_.Report(h->Houses().SystemCode(), this);
  }
}

void TGrafForm::RedrawAspectLines()
{
  CParameter* settings = Parameter();
  TDisplaySettings* display = Display();
  if (!Slots_[0] || !settings || !display || Picture_.isNull() || isMinimized()) return;
  // The layout of this window's picture, which another window may have changed since.
  display->Layout = static_cast<uint8_t>(WheelStates_[0].Layout);
  CHorDarst* layout = settings->ChartLayout();
  if (!layout) return;
  const int32_t background = BackgroundColour();
  MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
  const int m = Margin();
  const int s = ChartSize_;
  TCanvas canvas(Picture_);
  TMyCanvas my(canvas);
  my.BackgroundColour = background;
  // The symbols stay where they are: the hit list keeps its entries.
  auto lines = [&](int wheel, THorBasis* a, THorBasis* b, THorBasis* c) {
    PainterState() = WheelStates_[static_cast<size_t>(wheel)];
    // The wheel's centre, as the painter placed it.
    my.SetOrigin(2400, 2400);
    canvas.SetBrush({background, TBrushStyle::Solid});
    PaintAspectLines(my, a, b, false, layout, c);
  };
  if (SideBySide_ && Slots_[1]) {
    const int k = SideBySideWheelSize(m, s);
    my.SetMapping(m, m, m + k, m + k, 0, 0, 4800, 4800);
    lines(0, Slots_[0].get(), nullptr, nullptr);
    my.SetMapping(m + s - k, m + s - k, m + s, m + s, 0, 0, 4800, 4800);
    lines(1, Slots_[1].get(), nullptr, nullptr);
  } else {
    my.SetMapping(m, m, m + s, m + s, 0, 0, 4800, 4800);
    lines(0, Slots_[0].get(), Slots_[1].get(), Slots_[2].get());
  }
  PaintBox_->update();
}

void TGrafForm::ReloadPlanetSelection()
{
  TDisplaySettings* display = Display();
  if (!display || !Slots_[0]) return;
  Slots_[0]->ApplyPointSelection(display->Chart1Points);
  if (Slots_[1]) Slots_[1]->ApplyPointSelection(display->Chart2Points);
  ShowClockInMethodPage();
  RefreshViews();
}

void TGrafForm::SetDefaultPlacement(const QRect& area)
{
  const int ch = area.height(), cw = area.width();
  const int height = ch * 9 / 10;
  const int top = ch / 20;
  const int frameHeight = this->height() - contentsRect().height();
  // The chart square as high as the client area, and beside it room for the
  // correction box with its margins.
  int panel = 0;
  if (pnPositionen_ && !pnPositionen_->isHidden()) {
    const QWidget* box = nbMethode_ ? nbMethode_->findChild<QWidget*>(QStringLiteral("gbErgKorr")) : nullptr;
    // The box stretches with the panel and is placed only while its method
    // is chosen: its own width is the one it asks for, at its fixed place.
    if (box) panel = 2 * kMethodBoxMargin + box->sizeHint().width();
    panel += 3 * pnGrab_->x();
    // The tool bar stands in the panel too, not above the chart.
    if (pnToolGrafik_ && !pnToolGrafik_->isHidden()) panel = std::max(panel, pnToolGrafik_->sizeHint().width());
  }
  const int wanted = height - frameHeight + panel;
  const int width = std::min(cw * 9 / 10, wanted);
  setGeometry(area.left() + (cw - width) / 2, area.top() + top, width, height);
}

bool TGrafForm::HasRunningClock()
{
  if (!Slots_[0]) return false;
  for (auto& h : Slots_)
    if (h && h->RunningClock) return true;
  return false;
}

void TGrafForm::UpdateClockChart()
{
  if (!Slots_[0]) return;
  const QDateTime now = QDateTime::currentDateTime();
  THorBasis* clock = Slots_[0].get();
  for (int n = 2; n >= 0; --n) {
    THorBasis* h = Slots_[static_cast<size_t>(n)].get();
    if (h && std::fabs(h->GetTime().DaysSinceDateTime(now)) < 1.0 / 144.0) {
      clock = h;
      break;
    }
  }
  clock->GetTime().SetTodayFrom(now);
  clock->GetTime().SetTimeNowFrom(now);
  clock->RecomputePlanets(cwOwnTime);
  const std::string name = HoroscopeSettings().ClockSettings().Name;
  clock->SetNames("", HoroscopeEnvironment().ExpandHoroscopePlaceholders(name, *clock));
  RefreshViews();
}

int32_t TGrafForm::PickBackground() const { return BackgroundColour(); }

void TGrafForm::closeEvent(QCloseEvent* event)
{
  // A time search or an export lets events through; the window it works on stays.
  if (Searching_ || ShowingForExport_) {
    event->ignore();
    return;
  }
  LeaveFullScreen();
  try {
    for (auto& h : Slots_) AskSave(h.get());
  } catch (const ESaveHorCancel&) {
    event->ignore();
    return;
  }
  for (auto& h : Slots_)
    if (h) h->SetStored(1);
  MainWindow().UpdateMenuState(meCurrentHoroscope, nullptr);
  // The place is stored while the window still stands.
  ReleaseExtBasis(this);
  QMdiSubWindow::closeEvent(event);
}

void InstallChartWindow()
{
  ChartWindowFactory() = [](QMdiArea& area, std::unique_ptr<THorBasis> inner,
                            std::unique_ptr<THorBasis> outer) -> IChartWindow* {
    auto* form = new TGrafForm(std::move(inner), std::move(outer));
    area.addSubWindow(form);
    // The list's width takes part in the default placement.
    form->FillPositionList();
    // The stored place, or on a first start the default placement.
    AttachExtBasis(form, 0, 412, "Grafik", 0);
    form->show();
    area.setActiveSubWindow(form);
    form->RefreshViews();
    return form;
  };
}
