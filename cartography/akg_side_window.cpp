/*
 * Runs the one tool window beside the map and keeps its three pages in step with the map's cursor.
 * SetHoroskop stores a copy of the horoscope but redraws nothing, so a RefreshPage has to follow
 * it, while SetCursor refreshes by itself when the place changes. The Info and chart pages move
 * that copy to the cursor through Relocate before they read its axes. The paran page works on the
 * map's own horoscope and rebuilds its list only when the horoscope, the points or the use of
 * latitude change.
 */
#include "cartography/akg_side_window.h"

#include "calc/astro/angle_formulas.h"
#include "calc/astro/house_systems.h"
#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "cartography/akg_form.h"
#include "cartography/akg_settings.h"
#include "cartography/markup_line.h"
#include "chart/chart_functions.h"
#include "chart/chart_layouts.h"
#include "chart/chart_settings_dialog.h"
#include "chart/chart_painter.h"
#include "chart/my_canvas.h"
#include "chart/own_chart_drawing.h"
#include "calc/aspects.h"
#include "core/astro_math.h"
#include "core/ui/ext_basis.h"
#include "core/canvas.h"
#include "core/chart_layout.h"
#include "core/dialogs.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/tab_list.h"
#include "core/ui/dialog_helpers.h"
#include "data/ui/list_print.h"
#include "data/ui/main_window.h"
#include "data/ui/settings_dialogs.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QScopeGuard>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

TdlgAkgZusatz* g_SideWindow = nullptr;
// True from the close event until the destructor. WA_DeleteOnClose deletes the window later from
// the event loop, so in between the pointer is still set although the window is on its way out.
bool g_SideWindowClosing = false;

// The delegate and ShowParans recognise the cursor line by this prefix, and PrintParans looks for
// the word Cursor in it, so the three have to agree.
const char* const kCursorPrefix = "Cursor:";

TCanvasFont SideFont()
{
  TCanvasFont font;
  font.Name = "Arial";
  font.Height = -13;
  font.Style = kFontBold;
  return font;
}

std::string PointGlyph(int position)
{
  const PointCode code = HoroscopeSettings().PointAtPosition(position);
  return std::string{static_cast<char>(kMarkupPoint), static_cast<char>(code)};
}

std::string LatitudeText(double latitude)
{
  return FormatAngle(1, kFmtLatitude | kFmtSignAtEnd, latitude);
}

// Used in lines with one text cell. A pair line has two tabs before its latitude, zenith and
// cursor lines only one, and the span makes up for the missing tab so that the latitudes share a
// column.
std::string SpanOne() { return MakeMarkupTag(kPieceSpan, std::string(1, '\x01')); }

}  // namespace

// The relocated chart of the Horoskop page, drawn into a picture when the
// page refreshes.
class TSideChartBox : public QWidget {
public:
  TSideChartBox(QWidget* parent, TdlgAkgZusatz& owner) : QWidget(parent), Owner_(owner)
  {
    setObjectName("imgChart1");
  }
  void Draw();
  QImage Picture;
  bool ChartDrawn = false;

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    if (!Picture.isNull()) painter.drawImage(0, 0, Picture);
  }
  void resizeEvent(QResizeEvent*) override
  {
    if (Owner_.Page() == 1) Draw();
    Owner_.PlaceChartTools();
  }

private:
  TdlgAkgZusatz& Owner_;
};

namespace {

// A paran line: the cursor line in red unless selected, as tabbed markup.
class TParanDelegate : public QStyledItemDelegate {
public:
  TParanDelegate(QObject* parent, TTabListe& tabs) : QStyledItemDelegate(parent), Tabs_(tabs) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    const std::string line = index.data(Qt::UserRole).toString().toStdString();
    TCanvas canvas(*painter);
    TCanvasFont font = SideFont();
    const bool cursor = StripInfoPieces(line).rfind(kCursorPrefix, 0) == 0;
    font.Colour = cursor && !selected ? 0x0000FF : selected ? 0xFFFFFF : 0;
    canvas.SetFont(font);
    DrawTabbedText(canvas, option.rect.left() + 2, option.rect.top() + 2, Tabs_, line);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 20}; }

private:
  TTabListe& Tabs_;
};

TTabListe& ParanTabs()
{
  static TTabListe tabs;
  return tabs;
}

}  // namespace

// The lines are compared as text, so this relies on the fixed width of 9 keeping the digits
// aligned. Latitude 50 gives 40.0000 and latitude -10 gives 100.0000, and the first has to sort
// before the second.
std::string ParanKey(double latitude) { return FormatFloatDot(9, 4, 90.0 - latitude); }

std::string CursorParanText(double latitude)
{
  return std::string(kCursorPrefix) + SpanOne() + "\t" + MakeMarkupTag(3, LatitudeText(latitude));
}

// Takes each selected point in turn as the one on the meridian and looks for the latitudes at
// which every other point stands on the horizon at that moment. Both orders of a pair are tried,
// because Sun on the MC with Moon rising is a different event from the reverse.
std::vector<TParanLine> ComputeParans(THorBasis& h, const TPlanetSelection& lines, int method)
{
  const bool flat = method == kAkgSchwickert || method == kAkgRelocation || method == kAkgGeogram0;
  // The selection stays on the caller's horoscope after the return; nothing here puts the old one
  // back.
  h.ApplyPointSelection(lines);
  const double e = h.GetObliquity();
  const CEphTime& t = h.GetTime();
  const double s = SiderealTime(t.GetJulianDay(), t.GetUTHour());
  std::vector<int> points;
  for (int p = 1; p <= 39; ++p)
    if (h.IsPointSelected(p)) points.push_back(p);
  std::vector<TParanLine> result;
  // The key leads the text as an info piece, so sorting by Text sorts by latitude first and by the
  // cells only on a tie.
  const auto finish = [&](TParanLine& line, const std::string& cells) {
    line.Key = ParanKey(line.Latitude);
    line.Text = MakeMarkupTag(kPieceInfo, line.Key) + cells + "\t" + MakeMarkupTag(3, LatitudeText(line.Latitude));
    result.push_back(line);
  };
  for (const int i : points) {
    const double li = h.PlanetLongitude(i);
    const double bi = flat ? 0.0 : h.GetLatitude(i);
    const double mi = RaOffsetFromEcliptic(li, s, e, bi);
    if (!flat) {
      TParanLine z;
      z.Zenith = true;
      z.Meridian = i;
      // A point passes through the zenith where the latitude equals its declination: at 20 degrees
      // north declination it stands overhead at 20 degrees north.
      z.Latitude = EclipticToDeclination(li, e, bi);
      finish(z, "Zenith " + PointGlyph(i) + ":" + SpanOne());
    }
    for (const int j : points) {
      if (j == i) continue;
      const double lj = h.PlanetLongitude(j);
      const double bj = flat ? 0.0 : h.GetLatitude(j);
      const double phi = HorizonLatitude(lj, Norm360(mi + s), e, bj);
      if (!std::isfinite(phi)) continue;
      // The right ascension of j less that of i, wrapped to half a circle on either side: 350
      // against 20 gives 330, which becomes -30. A positive value puts j east of the meridian,
      // where it rises, a negative one west, where it sets.
      const double d = NormRange(RaOffsetFromEcliptic(lj, 0, e, 0) - s - mi, -180, 180);
      const auto pair = [&](bool setting, bool lower, double latitude) {
        TParanLine p;
        p.Meridian = i;
        p.Horizon = j;
        p.Setting = setting;
        p.LowerMeridian = lower;
        p.Latitude = latitude;
        finish(p, std::string(setting ? "DC" : "AC") + "-" + PointGlyph(j) + "\t" + (lower ? "IC" : "MC") + "-" +
                      PointGlyph(i) + ":");
      };
      // Half a turn of the sky later i stands on the lower meridian, and j meets the opposite
      // horizon at the mirrored latitude. So AC with MC at 48 north also gives DC with IC at 48
      // south.
      if (d >= 0) {
        pair(false, false, phi);
        pair(true, true, -phi);
      } else {
        pair(true, false, phi);
        pair(false, true, -phi);
      }
    }
  }
  std::stable_sort(result.begin(), result.end(),
                   [](const TParanLine& a, const TParanLine& b) { return a.Text < b.Text; });
  return result;
}

// ---- the window

TdlgAkgZusatz* AkgSideWindow() { return g_SideWindow; }
bool AkgSideWindowClosing() { return g_SideWindowClosing; }

TdlgAkgZusatz* CreateAkgSideWindow(TAkgForm* caller)
{
  if (!g_SideWindow) g_SideWindow = new TdlgAkgZusatz(caller);
  return g_SideWindow;
}

void FreeAkgSideWindow(bool keepPage)
{
  if (!g_SideWindow) return;
  // Read before the delete, because the destructor sets the setting to -1.
  const int8_t page = AkgSettings().SideWindow;
  delete g_SideWindow;
  if (keepPage) AkgSettings().SideWindow = page;
}

TdlgAkgZusatz::TdlgAkgZusatz(TAkgForm* caller)
    : QWidget(caller, Qt::Tool), Caller_(caller)
{
  setObjectName("dlgAkgZusatz");
  setWindowTitle("Zusatzfenster Astrokartographie");
  FitWidthToCaption(this);
  setAttribute(Qt::WA_DeleteOnClose);
  resize(300, 340);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 2, 2, 2);
  tabBook = new QTabWidget(this);
  tabBook->setObjectName("tabBook");
  column->addWidget(tabBook);

  auto* info = new QWidget;
  auto* grid = new QGridLayout(info);
  const std::pair<const char*, const char*> rows[] = {
      {"Länge:", "edLang"},   {"Breite:", "edBreit"}, {"AC:", "edAC"},
      {"MC:", "edMC"},        {"DC:", "edDC"},        {"IC:", "edIC"},
      {"Nächste Linie:", "edLinie"}, {"Entfer- nung:", "edEntfernung"}};
  int r = 0;
  for (const auto& [label, name] : rows) {
    grid->addWidget(new QLabel(QString::fromUtf8(label), info), r, 0);
    auto* field = new TMarkupLine(info, SideFont(), 2);
    field->setMinimumHeight(20);
    field->setObjectName(name);
    grid->addWidget(field, r, 1);
    Fields_.emplace_back(name, field);
    ++r;
  }
  grid->addWidget(new QLabel("Geographisches Objekt am Cursor :", info), r++, 0, 1, 2);
  auto* object = new TMarkupLine(info, SideFont(), 2);
  object->setMinimumHeight(20);
  object->setObjectName("edObjekt");
  grid->addWidget(object, r++, 0, 1, 2);
  Fields_.emplace_back("edObjekt", object);
  grid->setRowStretch(r, 1);
  grid->setColumnStretch(1, 1);
  tabBook->addTab(info, "Info");

  auto* chart = new QWidget;
  auto* chartColumn = new QVBoxLayout(chart);
  chartColumn->setContentsMargins(0, 0, 0, 0);
  imgChart1 = new TSideChartBox(chart, *this);
  chartColumn->addWidget(imgChart1, 1);
  // The tools lie over the chart's top right corner, above the column of
  // axes and points.
  pnTool = new QWidget(imgChart1);
  pnTool->setObjectName("pnTool");
  auto* tools = new QHBoxLayout(pnTool);
  tools->setContentsMargins(0, 0, 0, 0);
  tools->setSpacing(1);
  tools->addStretch(1);
  const auto chartTool = [&](const char* name, const char* text, const char* hint, void (TdlgAkgZusatz::*click)()) {
    auto* b = new QToolButton(pnTool);
    b->setObjectName(name);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    b->setFocusPolicy(Qt::NoFocus);
    tools->addWidget(b);
    connect(b, &QToolButton::clicked, this, click);
    return b;
  };
  sbAspekte = chartTool("sbAspekte", "Asp", "Aspekte", &TdlgAkgZusatz::sbAspekteClick);
  sbAspekte->setCheckable(true);
  sbAspOrb = chartTool("sbAspOrb", "Orb", "Aspektorben", &TdlgAkgZusatz::sbAspOrbClick);
  sbOptionen = chartTool("sbOptionen", "Graf", "Grafikeigenschaften", &TdlgAkgZusatz::sbOptionenClick);
  sbPlaneten = chartTool("sbPlaneten", "Plan", "Planetenauswahl - Alt+F2", &TdlgAkgZusatz::sbPlanetenClick);
  pnTool->adjustSize();
  tabBook->addTab(chart, "Horoskop");

  auto* parans = new QWidget;
  auto* paranColumn = new QVBoxLayout(parans);
  paranColumn->setContentsMargins(0, 0, 0, 0);
  pnToolParan = new QWidget(parans);
  pnToolParan->setObjectName("pnToolParan");
  auto* tool = new QHBoxLayout(pnToolParan);
  tool->setContentsMargins(0, 0, 0, 0);
  tool->addStretch(1);
  sbDruck = new QToolButton(pnToolParan);
  sbDruck->setObjectName("sbDruck");
  sbDruck->setText("Druck");
  sbDruck->setToolTip("Druck");
  tool->addWidget(sbDruck);
  connect(sbDruck, &QToolButton::clicked, this, &TdlgAkgZusatz::PrintParans);
  lbParane = new QListWidget(parans);
  lbParane->setObjectName("lbParane");
  lbParane->setItemDelegate(new TParanDelegate(lbParane, ParanTabs()));
  paranColumn->addWidget(pnToolParan);
  paranColumn->addWidget(lbParane, 1);
  tabBook->addTab(parans, "Parane");

  // Connected only after the three pages are in: adding the first tab to an empty QTabWidget
  // already emits currentChanged, and PageChanged needs Placement_, which is made further down.
  connect(tabBook, &QTabWidget::currentChanged, this, &TdlgAkgZusatz::PageChanged);
  setProperty("helpContext", 1609);
  // A tool window of the map: above the map, below the dialogs and message
  // boxes; without a place of its own beside the map, clear of its tools.
  Placement_ = new TWindowPlacement(this, pos(), false);
  // As a child it is freed by the QWidget destructor, after the body of the window's own
  // destructor, which still needs it to store the rectangle.
  Placement_->setParent(this);
  if (caller) Placement_->SetBeside(caller, caller->pnToolAKG);
  ApplyPageRect(0);
}

TdlgAkgZusatz::~TdlgAkgZusatz()
{
  StorePageRect(Page_);
  if (Copy_) Copy_->SetStored(1);
  FreeOwnedHoroscope(Copy_);
  if (Caller_ && Caller_->sbMethode) Caller_->sbMethode->setChecked(false);
  // -1 stands for no side window; 0 to 2 are the page numbers PageChanged writes.
  AkgSettings().SideWindow = -1;
  if (g_SideWindow == this) g_SideWindow = nullptr;
  g_SideWindowClosing = false;
}

void TdlgAkgZusatz::closeEvent(QCloseEvent* event)
{
  g_SideWindowClosing = true;
  QWidget::closeEvent(event);
}

// A page's rectangle: the corner of the window's frame, and the size of the
// window within it.
void TdlgAkgZusatz::StorePageRect(int page)
{
  // A window that never showed has no place of its own to keep.
  if (!Placement_->Shown() && !PlaceOfItsOwn_) return;
  TCartographySettings& s = AkgSettings();
  TIniRect& r = page == 0 ? s.InfoWindow : page == 1 ? s.RelocationWindow : s.ParanWindow;
  const QPoint corner = Placement_->Corner();
  // Right and Bottom hold the width and height, not edges: a window of 300 by 340 at 100, 50 is
  // stored as 100, 50, 300, 340.
  r = {corner.x(), corner.y(), width(), height()};
}

void TdlgAkgZusatz::ApplyPageRect(int page)
{
  const TCartographySettings& s = AkgSettings();
  const TIniRect& r = page == 0 ? s.InfoWindow : page == 1 ? s.RelocationWindow : s.ParanWindow;
  if (r.Right > 0 && r.Bottom > 0) {
    resize(r.Right, r.Bottom);
    Placement_->SetCorner(QPoint(r.Left, r.Top));
    PlaceOfItsOwn_ = true;
  }
}

void TdlgAkgZusatz::hideEvent(QHideEvent* event)
{
  // Switched off and on, it comes back where the user left it.
  QWidget::hideEvent(event);
  StorePageRect(Page_);
}

void TdlgAkgZusatz::SetPage(int page)
{
  page = std::clamp(page, 0, 2);
  // setCurrentIndex emits currentChanged only when the index changes, so for the page already in
  // front PageChanged is called directly to refresh it all the same.
  if (tabBook->currentIndex() != page)
    tabBook->setCurrentIndex(page);
  else
    PageChanged(page);
}

void TdlgAkgZusatz::PageChanged(int page)
{
  // The old page's rectangle has to be stored while the window still has it, before ApplyPageRect
  // gives the window the new page's size.
  if (page != Page_) StorePageRect(Page_);
  Page_ = page;
  if (page >= 0 && page <= 2) setProperty("helpContext", 1609 + page);
  RefreshPage(page);
  AkgSettings().SideWindow = static_cast<int8_t>(page);
  ApplyPageRect(page);
}

void TdlgAkgZusatz::SetCursor(double longitude, double latitude)
{
  // Calls with an unchanged place cost nothing. A new horoscope at the same place is not noticed
  // here, so it needs a RefreshPage of its own.
  if (longitude == Longitude_ && latitude == Latitude_) return;
  Longitude_ = longitude;
  Latitude_ = latitude;
  RefreshPage();
}

void TdlgAkgZusatz::SetHoroskop(THorBasis* horoscope)
{
  // Set even when the copy is only freed, so that BuildParans fills its list again although the
  // selected points are the same.
  HoroscopeChanged_ = true;
  if (!horoscope) {
    if (Copy_) Copy_->SetStored(1);
    FreeOwnedHoroscope(Copy_);
    return;
  }
  if (!Copy_ || Copy_->GetKind() != horoscope->GetKind()) {
    if (Copy_) Copy_->SetStored(1);
    FreeOwnedHoroscope(Copy_);
    Copy_ = MakeHoroscope(horoscope->GetKind());
  }
  if (!Copy_) return;
  Copy_->Assign(*horoscope);
  Copy_->SetStored(1);
  if (CParameter* p = Parameter())
    if (const TDisplayState* d = DisplayStateOf(*p)) Copy_->ApplyPointSelection(d->Display.Chart1Points);
}

void TdlgAkgZusatz::RefreshPage(int page)
{
  if (page == 0) ShowInfo();
  if (page == 1) ShowChart();
  if (page == 2) ShowParans();
}

std::string TdlgAkgZusatz::FieldText(const std::string& name) const
{
  for (const auto& [n, field] : Fields_)
    if (n == name) return field->Text();
  return {};
}

void TdlgAkgZusatz::Relocate()
{
  if (!Copy_) return;
  // Without axes there would be no AC and MC to show, so such a horoscope is given house system 1.
  if (!Copy_->Houses().HasAxes()) Copy_->SetHouseSystem(1);
  Copy_->GetOrt().SetLongitude(Longitude_);
  Copy_->GetOrt().SetLatitude(Latitude_);
  Copy_->Houses().CalcHouses();
}

void TdlgAkgZusatz::ShowInfo()
{
  const auto set = [this](const char* name, const std::string& text) {
    for (auto& [n, field] : Fields_)
      if (n == name) field->SetText(text);
  };
  set("edLang", FormatLongitude(Longitude_));
  set("edBreit", FormatLatitude(Latitude_));
  if (Copy_) {
    Relocate();
    // Only AC and MC are read; IC and DC lie opposite. An MC of 200 gives 380, which Norm360
    // brings back to 20 for the IC.
    const double ac = Copy_->Houses().GetAC(), mc = Copy_->Houses().GetMC();
    set("edAC", FormatZodiacPos(2, 1, ac));
    set("edMC", FormatZodiacPos(2, 1, mc));
    set("edIC", FormatZodiacPos(2, 1, Norm360(mc + 180)));
    set("edDC", FormatZodiacPos(2, 1, Norm360(ac + 180)));
  } else {
    for (const char* n : {"edAC", "edMC", "edIC", "edDC"}) set(n, "");
  }
  // The map is asked about its own cursor and no place is passed, so it has to have moved its
  // cursor before this page is refreshed.
  if (Caller_) {
    std::string text;
    double distance = 0;
    if (Caller_->NearestLineAtCursor(text, distance)) {
      set("edLinie", text);
      set("edEntfernung", FormatFloatDot(0, 2, distance) + " km");
    } else {
      set("edLinie", "");
      set("edEntfernung", "");
    }
    set("edObjekt", Caller_->ObjectNameAtCursor());
  }
}

void TdlgAkgZusatz::ShowChart()
{
  if (!Copy_) return;
  Relocate();
  imgChart1->Draw();
}

bool TdlgAkgZusatz::ChartDrawn() const { return imgChart1->ChartDrawn; }

QWidget* TdlgAkgZusatz::ChartBox() const { return imgChart1; }

// Builds the whole picture off screen and then asks for a paint. The texts stand in the corners,
// the wheel in the square at the left, and a column of axes and points beside it when the box is
// wider than high. Without a horoscope the picture is plain background.
void TSideChartBox::Draw()
{
  ChartDrawn = false;
  THorBasis* h = Owner_.Copy();
  const int w = std::max(1, width()), hgt = std::max(1, height());
  int32_t background = 0xFFFFFF;
  CParameter* settings = Parameter();
  TDisplayState* state = settings ? DisplayStateOf(*settings) : nullptr;
  if (state) background = state->Colours.Slots[41];
  QImage picture(w, hgt, QImage::Format_RGB32);
  picture.fill(CanvasColour(background));
  const int s = std::min(w, hgt);
  {
    TCanvas canvas(picture);
    canvas.SetBrush({background, TBrushStyle::Solid});
    TCanvasFont font = SideFont();
    canvas.SetFont(font);
    const int th = canvas.TextHeight("W");
    if (h) {
      DrawMarkupText(canvas, 2, 2, h->GetDateText());
      DrawMarkupText(canvas, 2, 2 + th, h->GetTimeText() + " " + h->GetZoneText());
      DrawMarkupText(canvas, 2, hgt - 2 - 2 * th, FormatLongitude(Owner_.CursorLongitude()));
      DrawMarkupText(canvas, 2, hgt - 2 - th, FormatLatitude(Owner_.CursorLatitude()));
      if (w > hgt) {
        // The axes and the points beside the chart.
        int y = 2 + Owner_.pnTool->height();
        // The wheel takes the square of side hgt, and the column starts at its right edge: a box
        // of 400 by 300 leaves 100 pixels from x 300 on.
        const int x = hgt;
        DrawMarkupText(canvas, x, y, std::string{char(kMarkupStyle), 'U'} + h->Houses().GetSystemName() +
                                         std::string{char(kMarkupStyle), 'u'});
        y += th;
        const auto axis = [&](const std::string& label, double value) {
          DrawMarkupText(canvas, x, y, MakeAlignTagWidth(kPieceRight, 0, label) + ":");
          DrawMarkupText(canvas, x + canvas.TextWidth("11:") + 4, y, FormatZodiacPos(1, 1, value));
          y += th;
        };
        axis("MC", h->Houses().GetMC());
        if (h->Houses().HasCusps()) {
          axis("11", h->Houses().GetCusp(11));
          axis("12", h->Houses().GetCusp(12));
        }
        axis("AC", h->Houses().GetAC());
        if (h->Houses().HasCusps()) {
          axis("2", h->Houses().GetCusp(2));
          axis("3", h->Houses().GetCusp(3));
        }
        y += 2;
        canvas.SetPenColour(0x808080);
        canvas.Line(x, y, w - 2, y);
        y += 3;
        for (int p = 1; p <= 39 && y < hgt; ++p) {
          if (!h->IsPointSelected(p)) continue;
          DrawMarkupText(canvas, x, y, PointGlyph(p) + " " + FormatZodiacPos(1, 1, h->PlanetLongitude(p)));
          y += th;
        }
      }
      // The wheel has a margin of 20 pixels on each side and needs 240 pixels between them, so the
      // smallest box side is 280. Below that only the texts appear.
      if (s - 40 > 239 && state) {
        // The chart windows' layout for one horoscope, with their chart
        // function and aspect lines.
        const int current = state->Display.Layout;
        TOwnChart own;
        own.Layout = MapChartLayout(current >= 1 && current <= kChartLayoutCount ? current : 1, kDisplayOne);
        own.Function = state->Display.Function;
        own.AspectFlags = state->Display.AspectFlags;
        if (own.Function != 0 && own.Layout == 1) own.Layout = 2;
        const TOwnChartDrawing drawing(own);
        if (CHorDarst* layout = drawing.Layout()) {
          // Signs, points and aspects in their colours, as the chart window
          // draws them, whatever drew last.
          const uint8_t flags = MarkupDrawFlags;
          MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
          const auto restore = qScopeGuard([flags] { MarkupDrawFlags = flags; });
          TMyCanvas my(canvas);
          my.BackgroundColour = background;
          // Maps a wheel of 4800 by 4800 units onto the square inside the margins. With s at 280
          // that is 240 pixels, so unit 2400 falls on pixel 20 + 120 = 140, the centre.
          my.SetMapping(20, 20, s - 20, s - 20, 0, 0, 4800, 4800);
          PaintChartWheel(my, h, h, layout, h);
          canvas.SetBrush({background, TBrushStyle::Solid});
          PaintAspectLines(my, h, nullptr, false, layout, nullptr);
          ChartDrawn = true;
        }
      }
    }
  }
  Picture = picture;
  Owner_.PlaceChartTools();
  update();
}

void TdlgAkgZusatz::PlaceChartTools()
{
  // As wide as the room beside the square chart, but never narrower than
  // its buttons, so that the tools stay within reach in a tall window.
  const int w = imgChart1->width(), h = imgChart1->height();
  // With buttons 120 wide, a box of 500 by 300 gives a strip of 200 from x 300 on, while one of
  // 250 by 400 has no room beside the square and gets the 120, laid over the chart.
  const int width = std::min(w, std::max(w - h, pnTool->sizeHint().width()));
  pnTool->setGeometry(w - width, 0, width, pnTool->sizeHint().height());
  pnTool->raise();
  if (CParameter* p = Parameter())
    if (const TDisplayState* d = DisplayStateOf(*p)) sbAspekte->setChecked(d->Display.Function != 0);
}

// Switches the aspect function on or off in the display settings, which the chart windows share.
// Layouts 1 and 2 go with it as a pair, 1 without aspects and 2 with them; any other layout stays.
void TdlgAkgZusatz::sbAspekteClick()
{
  CParameter* p = Parameter();
  TDisplayState* state = p ? DisplayStateOf(*p) : nullptr;
  if (!state) return;
  TDisplaySettings& d = state->Display;
  if (d.Function == 0) {
    if (d.Layout == 1) d.Layout = 2;
    d.Function = 1;
  } else {
    d.Function = 0;
    if (d.Layout == 2) d.Layout = 1;
  }
  ShowChart();
  // The chart windows show the aspect switch too.
  MainWindow().RefreshOpenWindows(Caller_);
}

void TdlgAkgZusatz::sbAspOrbClick()
{
  if (!Copy_) return;
  ShowAspectOrbDialog(AspectGroupFor(Copy_.get(), nullptr, false), [this] { ShowChart(); });
  // The next use of the aspect set loads the group's assigned file again.
  if (CAspekte* set = GlobalAspectSet()) set->CurrentGroup = 0;
  ShowChart();
}

void TdlgAkgZusatz::sbOptionenClick()
{
  CParameter* p = Parameter();
  const TDisplayState* state = p ? DisplayStateOf(*p) : nullptr;
  if (!state) return;
  const int layout = state->Display.Layout;
  // Layouts count from 1 and Files from 0, so layout 3 is Files[2]; a number outside the list ends
  // the call before the dialog opens.
  if (layout < 1 || layout > static_cast<int>(p->Main.Layouts.Files.size())) return;
  TdlgGrafdefinition dialog(this);
  dialog.Layout = layout;
  if (dialog.Execute() != mrOk || dialog.Chosen().empty()) return;
  p->Main.Layouts.Files[static_cast<size_t>(layout - 1)] = dialog.Chosen();
  ShowChart();
  MainWindow().RefreshOpenWindows(Caller_);
}

void TdlgAkgZusatz::sbPlanetenClick()
{
  CParameter* p = Parameter();
  const TDisplayState* state = p ? DisplayStateOf(*p) : nullptr;
  if (!state) return;
  TPlanetSelectionCall call;
  call.Target = TSelectionTarget::None;
  call.Selection1 = state->Display.Chart1Points;
  if (ShowPlanetSelectionDialog(call) != mrOk) return;
  if (Copy_) Copy_->ApplyPointSelection(state->Display.Chart1Points);
  ShowChart();
}

void TdlgAkgZusatz::BuildParans()
{
  const TCartographySettings& s = AkgSettings();
  const int method = s.Kind >= 1 && s.Kind <= 6 ? s.Kind : 1;
  const bool flat = method == kAkgSchwickert || method == kAkgRelocation || method == kAkgGeogram0;
  // The key notes whether latitude is used but not the method itself, because ComputeParans
  // differs between methods in that alone. With latitude and the point codes 3 and 5 selected it
  // reads 0,3,5.
  std::string key = flat ? "1" : "0";
  for (size_t p = 1; p < s.Lines.size(); ++p)
    if (s.Lines[p]) key += "," + std::to_string(HoroscopeSettings().PointAtPosition(static_cast<int>(p)));
  key = key.substr(0, 40);
  THorBasis* h = Caller_ ? Caller_->Horoscope() : nullptr;
  if (key == ParanKey_ && !HoroscopeChanged_) return;
  ParanKey_ = key;
  HoroscopeChanged_ = false;
  lbParane->clear();
  CursorIndex_ = -1;
  // No latitude can be 100, so ShowParans does not return early and puts the cursor line into the
  // emptied list again.
  CursorLineLatitude_ = 100;
  if (!h) return;
  for (const TParanLine& line : ComputeParans(*h, s.Lines, method)) {
    auto* item = new QListWidgetItem(lbParane);
    item->setData(Qt::UserRole, QString::fromStdString(line.Text));
  }
  // Only measures, with the font the delegate draws in, or the columns would not fit the text. The
  // second stop is measured over both cells from the left edge, not from the first stop.
  TCanvas canvas(*lbParane, TCanvas::kMeasureOnly);
  canvas.SetFont(SideFont());
  TTabListe& tabs = ParanTabs();
  tabs.Clear();
  tabs.AddInt(canvas.TextWidth("AC-W "));
  tabs.AddInt(canvas.TextWidth("AC-W MC-W : "));
}

void TdlgAkgZusatz::ShowParans()
{
  BuildParans();
  // Equal only if the latitude has not moved and BuildParans has not just emptied the list.
  if (Latitude_ == CursorLineLatitude_) return;
  const std::string key = ParanKey(Latitude_);
  const std::string text = CursorParanText(Latitude_);
  const auto lineAt = [this](int i) { return lbParane->item(i)->data(Qt::UserRole).toString().toStdString(); };
  const auto isCursor = [&](int i) { return StripInfoPieces(lineAt(i)).rfind(kCursorPrefix, 0) == 0; };
  int n = -1;
  if (CursorIndex_ >= 0 && CursorIndex_ < lbParane->count() && isCursor(CursorIndex_)) {
    n = CursorIndex_;
  } else {
    for (int i = 0; i < lbParane->count(); ++i)
      if (isCursor(i)) {
        n = i;
        break;
      }
  }
  // Becomes the first line whose key is greater, that is the nearest one to the south; -1 means
  // the cursor lies south of them all. With keys 30, 45 and 60 and the cursor at 50 it is the line
  // with 60.
  int b = -1;
  for (int i = 0; i < lbParane->count(); ++i) {
    if (i == n) continue;
    const std::string line = lineAt(i);
    TMarkupPiece piece;
    std::string lineKey;
    // The key sits in the info piece at the start of the markup; a line without one has an empty
    // key, which is never greater.
    if (!line.empty() && static_cast<uint8_t>(line[0]) == kMarkupPiece && ReadMarkupPiece(line, 0, piece) &&
        piece.Kind == kPieceInfo)
      lineKey = line.substr(piece.TextStart, piece.TextLength);
    if (lineKey > key) {
      b = i;
      break;
    }
  }
  // The cursor line already stands just before that line, or last when there is none, so only its
  // text changes and the list neither scrolls nor changes its selection.
  if (n >= 0 && ((b >= 0 && n == b - 1) || (b == -1 && n == lbParane->count() - 1))) {
    lbParane->item(n)->setData(Qt::UserRole, QString::fromStdString(text));
  } else {
    if (n >= 0) {
      // takeItem hands the item over to the caller, hence the delete. Rows behind it move up by
      // one: with the cursor line in row 1 and b at 3, the new line goes to row 2.
      delete lbParane->takeItem(n);
      if (b > n) --b;
    }
    auto* item = new QListWidgetItem;
    item->setData(Qt::UserRole, QString::fromStdString(text));
    if (b >= 0) {
      lbParane->insertItem(b, item);
      n = b;
    } else {
      lbParane->addItem(item);
      n = lbParane->count() - 1;
    }
    lbParane->setCurrentRow(n);
    lbParane->scrollToItem(item, QAbstractItemView::PositionAtCenter);
  }
  CursorIndex_ = n;
  CursorLineLatitude_ = Latitude_;
  lbParane->viewport()->update();
}

void TdlgAkgZusatz::PrintParans()
{
  std::unique_ptr<IListPrintJob> job = MakeListPrintJob(this);
  if (!job || !job->BeginJob(false)) return;
  const int method = AkgSettings().Kind;
  // The same three methods as in ComputeParans and BuildParans; a change to them has to reach all
  // three places, or heading and list disagree.
  const bool flat = method == kAkgSchwickert || method == kAkgRelocation || method == kAkgGeogram0;
  job->PrintHeading(13, flat ? "Berechnung ohne Breite" : "Berechnung mit Breite");
  std::vector<std::string> lines;
  for (int i = 0; i < lbParane->count(); ++i) {
    const std::string line = lbParane->item(i)->data(Qt::UserRole).toString().toStdString();
    if (line.find("Cursor") == std::string::npos) lines.push_back(line);
  }
  job->PrintLines(lines);
}
