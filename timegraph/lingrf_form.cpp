/*
 * Plots the longitudes of chart points over a span of days as curves, with radix positions as
 * level marks, formula curves and plot files beside them. Changes are collected as flags in
 * Changed; Recompute rebuilds what is flagged and clears them. SetupLineChart makes the moving
 * chart and picks the sample step, and ComputePlanetLines sets that chart to one moment after
 * another and stores the points. The graph calls back for texts, labels and new view ranges. Long
 * loops let events in, so the stop button's state and ComputeState_ tell them when to stop or
 * close.
 */
#include "timegraph/lingrf_form.h"

#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/derived.h"
#include "calc/kinds/directions.h"
#include "calc/kinds/kind_factory.h"
#include "calc/kinds/transits.h"
#include "calc/points.h"
#include "calc/turbo_transit.h"
#include "chart/wmf_device.h"
#include "core/canvas.h"
#include "core/dialogs.h"
#include "core/display_settings.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/julian.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/process.h"
#include "core/parse.h"
#include "core/codepage.h"
#include "cartography/akg_form.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "formula/formula_entry.h"
#include "formula/placeholders.h"
#include "output/print_server.h"
#include "timegraph/lgf_dialog.h"
#include "timegraph/lgf_side_window.h"
#include "timegraph/lgf_tool_icons.h"
#include "timegraph/lgf_strings.h"
#include "timegraph/plot_file.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QFontInfo>
#include <QPainter>
#include <QStatusBar>
#include <QToolButton>

#include <cmath>

namespace {

// Set by the constructor and cleared by the destructor; the window factory hands out this form
// while it exists instead of making a second one.
TLingrfForm* g_LingrfForm = nullptr;

const char* const kNoMoreViews = "Es sind keine weiteren Ansichten gespeichert!";
const char* const kStopQuestion = "Möchten Sie die Berechnung abbrechen?";
constexpr int kColourGraphBackground = 42;

// Works with floor, so the result lies from 0 up to 1 also for negative numbers: -0.25 gives 0.75.
double Frac(double v) { return v - std::floor(v); }

// The fallback serves when there is no parameter object or it has no display state.
int32_t ColourSlot(int slot, int32_t fallback)
{
  if (CParameter* p = Parameter())
    if (const TDisplayState* d = DisplayStateOf(*p)) return d->Colours.Slots[static_cast<size_t>(slot)];
  return fallback;
}

const std::array<PointCode, 40>& PointTable()
{
  if (CParameter* p = Parameter()) return p->PlanetTable;
  static const std::array<PointCode, 40> table = kDefaultPlanetTable;
  return table;
}

// Today at 0h UT.
double Today() { return TodayJD(); }

bool IsCursorKey(int key)
{
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// A small RTF file that shows the picture through a link, as word
// processors take it up.
bool ExportGraphToRtf(const std::string& rtf, const std::string& wmf, const QByteArray& picture)
{
  // The picture is written first, so no RTF file is made that links to a missing picture.
  if (!WriteFileAtomic(wmf, std::string_view(picture.constData(), static_cast<size_t>(picture.size())))) return false;
  std::string link;
  for (char c : wmf) {
    // Backslash and braces are control characters in RTF and need a backslash before them. Testing
    // single bytes works in UTF-8, where the bytes of longer characters are 128 or above.
    if (c == '\\' || c == '{' || c == '}') link += '\\';
    link += c;
  }
  const std::string text = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\r\n"
                           "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + Utf8ToWin1252(link) +
                           "\" \\\\d}{\\fldrslt }}\\par\r\n}\r\n";
  return WriteFileAtomic(rtf, text);
}

}  // namespace

// Returns the switch itself, so a caller can flip it by assignment. It is a static variable here
// and no field of the settings.
bool& TimeGraphRadixLines()
{
  static bool on = true;
  TTimeGraphSettings& s = LgfSettings();
  // The switch comes on each time the settings were read.
  if (s.Fresh) {
    on = true;
    s.Fresh = false;
  }
  return on;
}

// Without a parameter object a static set of settings is made at the first call and kept, so
// changes to it last until the program ends.
TTimeGraphSettings& LgfSettings()
{
  if (CParameter* p = Parameter()) return p->Main.TimeGraph;
  static TTimeGraphSettings standIn = [] {
    TTimeGraphSettings s;
    s.DaysBefore = 5;
    s.DaysAfter = 180;
    s.Calculation = 10;
    s.ShowSideWindow = -1;
    s.Divisor = 1;
    s.ShowXGrid = s.ShowYGrid = true;
    s.RunningLines = {"1,<Pl{So}>,Sonne,2,0,255", "1,<Pl{Me}>,Merkur,,,", "1,<Pl{Ve}>,Venus,,,", "1,<Pl{Ma}>,Mars,,,"};
    s.RadixLines = {"1,<Pl{So}>,Sonne,2,0,255", "1,<Pl{Mo}>,Mond,2,0,16711680", "1,<Pl{Me}>,Merkur,,,",
                    "1,<Pl{Ve}>,Venus,,,", "1,<Pl{Ma}>,Mars,,,"};
    // Fills both lists up to 39 lines in table order. The lines above keep their colours and stay
    // switched on where their source matches a name of the table.
    TimeGraphListHooks().BuildFromPointTable(s.RunningLines);
    TimeGraphListHooks().BuildFromPointTable(s.RadixLines);
    return s;
  }();
  return standIn;
}

// ---- window

TLingrfForm* LingrfForm() { return g_LingrfForm; }

void InstallTimeGraphWindow()
{
  TimeGraphWindowFactory() = [](QMdiArea& area) -> ITimeGraphWindow* {
    if (g_LingrfForm) return g_LingrfForm;
    auto* form = new TLingrfForm;
    area.addSubWindow(form);
    const QRect client = area.viewport()->rect();
    // Nine tenths of the client area but at least 600 x 400: an area of 1000 x 400 gives 900 x
    // 400.
    form->resize(std::max(600, client.width() * 9 / 10), std::max(400, client.height() * 9 / 10));
    form->show();
    AttachExtBasis(form, 0, 412, "Lineargrafik", 0);
    area.setActiveSubWindow(form);
    return form;
  };
}

TLingrfForm::TLingrfForm(QWidget* parent) : QMdiSubWindow(parent)
{
  g_LingrfForm = this;
  setObjectName("LingrfForm");
  setWindowTitle("Lineargrafik");
  setProperty("helpContext", 1701);
  // An accepted close deletes the form; closeEvent holds this off while a computation runs.
  setAttribute(Qt::WA_DeleteOnClose);
  QFont f("Arial", 12);
  f.setBold(true);
  setFont(f);
  resize(700, 450);
  BuildControls();
  const QColor background = ColourFromRgbValue(ColourSlot(kColourGraphBackground, 0xFFFFFF));
  xyGraph->Background = xyGraph->MarginColour = background;
  PrepareDialog(this);
  RepairGraphSettings(LgfSettings());
}

TLingrfForm::~TLingrfForm()
{
  // The sub-window's own end changes its state: this form is gone by then.
  disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
  // The side window goes with the graph; the stored wish to see it stays.
  const int8_t keep = LgfSettings().ShowSideWindow;
  delete TdlgLingrfZusatz::Instance();
  LgfSettings().ShowSideWindow = keep;
  if (RadixHoroscope_) THorBasis0::SetStoredSafe(RadixHoroscope_.get(), 1);
  if (LineChart_) THorBasis0::SetStoredSafe(LineChart_.get(), 1);
  if (g_LingrfForm == this) g_LingrfForm = nullptr;
}

// With a shortcut the action is also added to the form itself, because Qt ties a
// widget-with-children shortcut to the widgets that hold the action.
QAction* TLingrfForm::MenuItem(const QString& caption, const QKeySequence& key, const std::function<void()>& handler)
{
  auto* a = new QAction(caption, this);
  if (!key.isEmpty()) {
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }
  connect(a, &QAction::triggered, this, [handler] { handler(); });
  MainMenu1->addAction(a);
  return a;
}

// The order of creation matters: the tool buttons take their x from the running value left, and
// later parts use controls made before them.
void TLingrfForm::BuildControls()
{
  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pnToolLingrf = new QFrame(client);
  pnToolLingrf->setObjectName("pnToolLingrf");
  // Design height: no layout, the main window's tool-bar handler scales the
  // panel and its buttons and keeps the help button at the right end.
  pnToolLingrf->setFixedHeight(26);
  int left = 3;
  // Captures left by reference and moves it on by 21 pixels with each button: the first stands at
  // 3, the next at 24.
  auto button = [&](const char* name, TLgfIcon icon, const char* hint, const std::function<void()>& click) {
    auto* b = new QToolButton(pnToolLingrf);
    b->setObjectName(name);
    b->setIcon(LgfToolIcon(icon));
    b->setIconSize(QSize(kLgfIconSize, kLgfIconSize));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    b->setGeometry(left, 3, kLgfIconSize, kLgfIconSize);
    left += kLgfIconSize + 1;
    connect(b, &QToolButton::clicked, this, [click] { click(); });
    return b;
  };
  sbDruck = button("sbDruck", TLgfIcon::Print, "Druck - Strg+P", [this] { sbDruckClick(); });
  sbSave = button("sbSave", TLgfIcon::SaveMetafile, "Grafik in WMF-Format speichern", [this] { sbSaveClick(); });
  // The hidden buttons share the place of the one before them, leaving no gap.
  left = sbSave->x();
  // With sbSave at 24 this button lies at 24 too, and the next one follows at 45.
  sbCopy = button("sbCopy", TLgfIcon::Copy, "Grafik in Zwischenablage kopieren", [this] { sbCopyClick(); });
  sbCopy->setVisible(false);
  sbOptionen = button("sbOptionen", TLgfIcon::Options, "Optionen - Alt+Enter", [this] { sbOptionenClick(0); });
  // A click toggles a checkable button before clicked is sent, so isChecked() is already the new
  // state here: 0 shows the window, -1 hides it.
  sbMethode = button("sbMethode", TLgfIcon::SideWindow, "Zusatzfenster",
                     [this] { ShowSideWindow(sbMethode->isChecked() ? 0 : -1); });
  sbMethode->setCheckable(true);
  sbPlaneten = button("sbPlaneten", TLgfIcon::Planets, "Planetenauswahl - Alt+F2", [this] { sbOptionenClick(2); });
  sbStop = button("sbStop", TLgfIcon::Stop, "Berechnung abbrechen", [this] { sbStopClick(); });
  // Disabled means that no computation may go on: Stopped() reads this state, and Recompute
  // enables the button for its run.
  sbStop->setEnabled(false);
  left = sbStop->x();
  sbVollbild = button("sbVollbild", TLgfIcon::FullScreen, "Vollbild", [this] { sbVollbildClick(); });
  sbVollbild->setCheckable(true);
  sbVollbild->setVisible(false);
  auto* menuButton = new QToolButton(pnToolLingrf);
  menuButton->setObjectName("menBearbeitenButton");
  menuButton->setText(QString::fromUtf8("Lineargrafik &bearbeiten"));
  menuButton->setPopupMode(QToolButton::InstantPopup);
  menuButton->setGeometry(left + 4, 3, menuButton->sizeHint().width(), kLgfIconSize);
  left += 4 + menuButton->width() + 1;
  MainMenu1 = new QMenu(QString::fromUtf8("Lineargrafik &bearbeiten"), this);
  MainMenu1->setObjectName("menBearbeiten");
  menuButton->setMenu(MainMenu1);
  // Its click is the common context help, given by the dialog preparation.
  sbHelp = button("sbHelp", TLgfIcon::Help, "Hilfe - F1", [] {});
  sbHelp->setProperty("tag", -1000);
  pnToolLingrf->installEventFilter(this);
  layout->addWidget(pnToolLingrf);

  auto* panel1 = new QWidget(client);
  panel1->setFixedHeight(17);
  auto* strip = new QHBoxLayout(panel1);
  strip->setContentsMargins(2, 0, 2, 0);
  Label1 = new QLabel(panel1);
  Label1->setObjectName("Label1");
  QFont small = font();
  small.setPointSize(8);
  small.setBold(false);
  Label1->setFont(small);
  strip->addWidget(Label1, 1);
  stPosition = new TGraphEdit(panel1);
  stPosition->setObjectName("stPosition");
  stPosition->setFont(small);
  stPosition->setMinimumWidth(249);
  stPosition->SetBorderStyle(TGraphEdit::bsNone);
  // The read-out is markup, drawn right-aligned; the control widens to fit it.
  stPosition->OnPaint = [this](TGraphEdit& edit, QPainter& p) {
    ++ReadoutPaints_;
    TCanvas canvas(p);
    canvas.SetFontName("Arial");
    canvas.SetFontHeight(-11);
    const std::string text = edit.Text().toStdString();
    // This call is made for the width it returns; the second one below draws the text.
    const int w = DrawMarkupText(canvas, -1, -1, text);
    // The minimum width grows with the longest text so far and is not taken back for shorter ones.
    if (edit.width() < w + 2) edit.setMinimumWidth(w + 2);
    DrawMarkupText(canvas, std::max(0, edit.width() - w - 2), 2, text);
  };
  strip->addWidget(stPosition);
  layout->addWidget(panel1);

  xyGraph = new TXYGraph(client);
  xyGraph->setObjectName("xyGraph");
  QFont graphFont("Arial");
  graphFont.setPixelSize(12);
  xyGraph->setFont(graphFont);
  xyGraph->CaptionFont = graphFont;
  xyGraph->installEventFilter(this);
  // The side window goes with the graph: hidden while the graph is
  // minimised, shown again when the graph is back.
  connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates old, Qt::WindowStates now) {
    TdlgLingrfZusatz* side = SideWindow();
    if (!side) return;
    // Hides the widget directly and not through ShowSideWindow, which would store the wish to keep
    // it hidden.
    if (now & Qt::WindowMinimized) {
      if (side->isVisible()) side->hide();
      return;
    }
    // Both tests are needed: the graph was minimised before and is active now. ShowSideWindow
    // returns true when the side window has just come up, and the main window is then told that
    // the graph is its active child.
    if ((old & Qt::WindowMinimized) && (now & Qt::WindowActive) && ShowSideWindow(LgfSettings().ShowSideWindow))
      MainWindow().ChildWindowActivated(this);
  });
  layout->addWidget(xyGraph, 1);
  // A first range until Recompute takes the period from the settings.
  xyGraph->XAxis.Min = Today() - 5;
  xyGraph->XAxis.Max = Today() + 180;
  xyGraph->YAxis.Min = 0;
  xyGraph->YAxis.Max = 360;
  xyGraph->Y2Axis.Shown = false;
  xyGraph->OnPosition = [this](double x, double y, double y2) { xyGraphPosition(x, y, y2); };
  xyGraph->OnPreRescale = [this] { xyGraphPreRescale(); };
  xyGraph->OnRescale = [this] { xyGraphPreRescale(); };
  xyGraph->OnPostRescale = [this] { xyGraphPostRescale(); };
  xyGraph->DrawYAxisLabel = [this](QPainter& p, int px, int py, double v) { DrawYAxisLabel(p, px, py, v); };
  xyGraph->DrawYMarkLabel = [this](QPainter& p, int px, int py, const std::string& t) { DrawYMarkLabel(p, px, py, t); };
  xyGraph->DrawLabels = [this](QPainter& p, bool printer, bool end) { DrawLabels(p, printer, end); };
  setWidget(client);

  menVollbild = MenuItem("&Vollbild", {}, [this] { sbVollbildClick(); });
  MenuItem("&Einstellungen...", QKeySequence(Qt::ALT | Qt::Key_Return), [this] { sbOptionenClick(0); });
  MenuItem(QString::fromUtf8("Zeitraum ver&größern"), QKeySequence(Qt::CTRL | Qt::Key_G), [this] { PeriodCommand(pcEnlarge); });
  MenuItem(QString::fromUtf8("&Früherer Zeitraum"), QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { PeriodCommand(pcEarlier); });
  MenuItem(QString::fromUtf8("&Späterer Zeitraum"), QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { PeriodCommand(pcLater); });
  MainMenu1->addSeparator();
  MenuItem("&Kopieren", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { sbCopyClick(); });
  MenuItem("&Speichern...", {}, [this] { sbSaveClick(); });
  MainMenu1->addSeparator();
  // setChecked() does not send clicked, so the work of the button's handler is repeated here.
  menZusatzfenster = MenuItem("&Horoskop anzeigen", {}, [this] {
    sbMethode->setChecked(!sbMethode->isChecked());
    ShowSideWindow(sbMethode->isChecked() ? 0 : -1);
  });
  menOrientierung = MenuItem("&Orientierungshilfe", QKeySequence(Qt::ALT | Qt::Key_C), [this] {
    xyGraph->OrientationAid = !xyGraph->OrientationAid;
    xyGraph->update();
  });
  menRadixLinien = MenuItem("Radix-Linien", QKeySequence(Qt::CTRL | Qt::Key_R), [this] { menRadixLinienClick(); });
  for (QAction* a : {menVollbild, menZusatzfenster, menOrientierung, menRadixLinien}) a->setCheckable(true);
  // The ticks are set when the menu opens, as these states also change through buttons, keys and
  // newly read settings.
  connect(MainMenu1, &QMenu::aboutToShow, this, [this] {
    menVollbild->setChecked(FullScreen_);
    menZusatzfenster->setChecked(sbMethode->isChecked());
    menOrientierung->setChecked(xyGraph->OrientationAid);
    menRadixLinien->setChecked(TimeGraphRadixLines());
  });
  // Hot keys of the window.
  auto hotKey = [this](const QKeySequence& key, const std::function<void()>& handler) {
    auto* a = new QAction(this);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, [handler] { handler(); });
    addAction(a);
  };
  hotKey(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { sbDruckClick(); });
  hotKey(QKeySequence(Qt::Key_Space), [this] { PreviousView(); });
  hotKey(QKeySequence(Qt::ALT | Qt::Key_F2), [this] { sbOptionenClick(2); });
}

THorBasis* TLingrfForm::Horoscope() { return RadixHoroscope_.get(); }

TdlgLingrfZusatz* TLingrfForm::SideWindow() const { return TdlgLingrfZusatz::Instance(); }

// Takes over the horoscope. Passing null releases the held one and returns before title, side
// window and curves are touched.
void TLingrfForm::SetHoroskop(std::unique_ptr<THorBasis> horoscope)
{
  if (horoscope.get() != RadixHoroscope_.get()) {
    if (RadixHoroscope_) THorBasis0::SetStoredSafe(RadixHoroscope_.get(), 1);
    RadixHoroscope_ = std::move(horoscope);
  }
  if (!RadixHoroscope_) return;
  setWindowTitle(QString::fromStdString("Lineargrafik : " + RadixHoroscope_->DisplayName()));
  if (TdlgLingrfZusatz* side = SideWindow()) side->TakeHoroscope(RadixHoroscope_.get(), LgfSettings().Calculation);
  Recompute();
}

void TLingrfForm::HideSideWindows()
{
  // Leaves full screen first, so the main window gets back its saved state and bars.
  if (FullScreen_) sbVollbildClick();
  if (TdlgLingrfZusatz* side = SideWindow())
    if (side->isVisible()) side->hide();
}

void TLingrfForm::ApplyPlanetChanges(bool radixSetChanged, bool runningSetChanged)
{
  if (!radixSetChanged && !runningSetChanged) return;
  // Added to the flags already set, so a change that is still waiting is not lost.
  Changed.Running = Changed.Running || runningSetChanged;
  Changed.RadixLines = Changed.RadixLines || radixSetChanged;
  Recompute();
}

void TLingrfForm::ApplyPlanetMenu(uint32_t changeMask,
                                  const std::function<bool(const std::vector<uint8_t>&)>& hasChangedSlots)
{
  if (RadixHoroscope_) RadixHoroscope_->ApplyPointSetChanges(changeMask);
  // The line chart is held by a base type; the cast picks out the charts that know this call.
  if (auto* second = dynamic_cast<THorBasis*>(LineChart_.get())) second->ApplyPointSetChanges(changeMask);
  if (TdlgLingrfZusatz* side = SideWindow()) side->ApplySettings(changeMask);
  const TTimeGraphSettings& s = LgfSettings();
  // The view class wants lists it may change, so it gets copies of the constant settings.
  std::vector<std::string> radixLines = s.RadixLines, runningLines = s.RunningLines;
  // The temporary view lives to the end of the whole call, so the reference from GetActiveSet
  // stays valid while hasChangedSlots reads it.
  ApplyPlanetChanges(hasChangedSlots(TLgfPlStrings(radixLines).GetActiveSet()),
                     hasChangedSlots(TLgfPlStrings(runningLines).GetActiveSet()));
}

void TLingrfForm::ApplyColors()
{
  const QColor background = ColourFromRgbValue(ColourSlot(kColourGraphBackground, 0xFFFFFF));
  xyGraph->Background = xyGraph->MarginColour = background;
  xyGraph->update();
}

void TLingrfForm::ApplySideWindowPlanetSelection()
{
  if (TdlgLingrfZusatz* side = SideWindow()) side->ApplyPlanetSelection();
}

void TLingrfForm::RefreshViews()
{
  ApplyColors();
  // The side window's charts come from the settings as a fresh window makes them.
  if (TdlgLingrfZusatz* side = SideWindow()) side->TakeHoroscope(RadixHoroscope_.get(), LgfSettings().Calculation);
  xyGraph->update();
}

void TLingrfForm::RepaintSideChart()
{
  if (TdlgLingrfZusatz* side = SideWindow()) side->ApplySettings();
}

// Builds the description from the settings of the moment. Without a parameter object the keys keep
// the defaults of TDirectionSetting.
std::string TLingrfForm::DescribeCalculation() const
{
  const TTimeGraphSettings& s = LgfSettings();
  TDirectionSetting d;
  d.Kind = s.Calculation;
  if (CParameter* p = Parameter()) {
    const TEntryDefaults& e = p->Main.Entry;
    d.KeySolarArc = e.SolarArcKey;
    d.KeyLunarArc = e.LunarArcKey;
    d.KeyPrimary = e.PrimaryKey;
    d.KeyTertiary = e.TertiaryKey;
    d.DegreesPerYear = e.DegreeDirectionKey;
    d.MultiVariant = e.MultiKey;
  }
  // Direction 1 means backwards in time and becomes -1; SetSampleTime mirrors the dates for the
  // same value.
  d.Direction = s.Direction == 1 ? -1 : 1;
  d.MultiFormula.clear();
  return FormatDirectionSetting(d);
}

// ---- computation

void TLingrfForm::ProcessMessages() { QCoreApplication::processEvents(); }

// The stop button doubles as the running flag. It is disabled outside a computation, so it has to
// be enabled before a loop that asks this.
bool TLingrfForm::Stopped() const { return !sbStop->isEnabled(); }

// Rebuilds the flagged parts in a fixed order: axis ranges, removal of old series, curves, plot
// files, radix marks, view history. Event handling in between can stop the run or ask to close the
// form, which FinishComputation carries out at the end.
void TLingrfForm::Recompute()
{
  TTimeGraphSettings& s = LgfSettings();
  TXYGraph& g = *xyGraph;
  Label1->setText(QString::fromStdString(DescribeCalculation()));
  SavedView_.Assign(g.XAxis.Min, g.XAxis.Max, g.YAxis.Min, g.YAxis.Max);
  g.SetReportNotPlotting(true);
  if (TdlgLingrfZusatz* side = SideWindow()) side->Refresh(0);
  // A zoomed graph goes back to the full ranges of the settings, even if neither the period nor
  // the y range was changed.
  const bool zoomed = TopViewDiffers();
  if (Changed.Period || zoomed) {
    const double today = Today();
    // With 5 days before and 180 after, the axis covers 185 days and the cursor date becomes today
    // + 87.5.
    g.XAxis.Min = today - s.DaysBefore;
    g.XAxis.Max = today + s.DaysAfter;
    CursorDate_ = (g.XAxis.Min + g.XAxis.Max) / 2;
    ChooseDateTicks();
  }
  if (Changed.YRange || zoomed) {
    const int divisor = s.Divisor == 0 ? 1 : s.Divisor;
    g.YAxis.Min = 0;
    // Divisor -4 gives an axis from 0 to 90 and a wrap period of -90: the axis takes the size
    // alone, the period keeps the sign.
    g.YAxis.Max = 360.0 / std::abs(divisor);
    g.WrapPeriod = 360.0 / divisor;
    g.RepeatOffset = s.Repetition;
    FitLeftMargin();
  }
  // Stored again after the ranges have changed: when painting comes on below, xyGraphPostRescale
  // finds the same view and does not compute the curves a second time.
  SavedView_.Assign(g.XAxis.Min, g.XAxis.Max, g.YAxis.Min, g.YAxis.Max);
  g.SetReportNotPlotting(false);
  g.SetPlotting(false);
  if (Changed.PlotFiles) {
    g.FreeSeriesRange(kPlotFirst, kPlotLast);
    g.Y2Axis.Shown = false;
    FitRightMargin();
  }
  if (Changed.RadixLines) g.RemoveMarks();
  // A changed y range, plot file or radix line leaves the curves in place, as their stored
  // longitudes do not depend on these.
  const bool lines = Changed.Period || Changed.Running || Changed.Kind || Changed.Formulas;
  if (lines) {
    g.FreeSeriesRange(0, kRunningLast);
    g.FreeSeriesRange(kFormulaFirst, kFormulaLast);
  }
  g.XAxis.Grid = s.ShowXGrid;
  g.YAxis.Grid = s.ShowYGrid;
  // From here closeEvent turns a close request into state 2 instead of closing the form under the
  // running loops.
  ComputeState_ = 1;
  sbStop->setEnabled(true);
  if (lines) ComputePlanetLines();
  // A stop during the curves skips the plot files and the radix marks too.
  if (Changed.PlotFiles && !Stopped()) LoadPlotFiles();
  if (Changed.RadixLines && !Stopped()) ComputeRadixLines();
  sbStop->setEnabled(false);
  // The history starts afresh. Recording is off while painting comes on, so the rescale handler
  // adds no view, and the current view then becomes the single entry.
  Views_.clear();
  ViewRecording_ = false;
  if (!g.PaintingOn()) g.SetPlotting(true);
  ViewRecording_ = true;
  Views_.assign(1, CurrentView());
  // Must come before the flags are cleared: ShowSideWindow reads Changed.Kind to decide whether
  // its charts are renewed.
  if (ShowSideWindow(s.ShowSideWindow)) MainWindow().ChildWindowActivated(this);
  Changed = TChangeFlags{false, false, false, false, false, false, false};
  FinishComputation();
}

// Carries out a close request that came in during the run. No work on the form may follow this
// call, as close() sets off its deletion.
void TLingrfForm::FinishComputation()
{
  const bool closeNow = ComputeState_ == 2;
  ComputeState_ = 0;
  if (closeNow) close();
}

// Makes the chart that is moved through time and finds the step between samples. The step starts
// at a fortieth of the range, 4.625 days for 185, and fast points make it smaller.
void TLingrfForm::SetupLineChart()
{
  const TTimeGraphSettings& s = LgfSettings();
  if (LineChart_) THorBasis0::SetStoredSafe(LineChart_.get(), 1);
  LineChart_.reset();
  // The turbo chart serves kind 10 where it is possible; the other cases get the ordinary chart of
  // their kind.
  if (s.Calculation == 10 && TurboTransitPossible())
    LineChart_ = std::make_unique<THorTurboTransit>();
  else
    RecreateHoroscope(LineChart_, s.Calculation);
  if (!LineChart_) return;
  if (RadixHoroscope_) LineChart_->TakeOverBase(*RadixHoroscope_);
  std::vector<std::string> running = s.RunningLines;
  // Tells the chart which points are switched on, the same set that ComputePlanetLines asks for.
  LineChart_->ApplyPointSelection(TLgfPlStrings(running).GetActiveSet());
  LineChart_->SetUtHour(0);
  const double range = xyGraph->XAxis.Max - xyGraph->XAxis.Min;
  SampleStep_ = range / 40;
  TLgfPlStrings list(running);
  const TEntryDefaults* e = Parameter() ? &Parameter()->Main.Entry : nullptr;
  switch (s.Calculation) {
    case 10:
    case 6: {
      // Aims at 13 degrees between two samples in kind 10: a point that moves 13 degrees a day
      // gets a step of one day. For kind 6 the limit is 13 x 365 = 4745, which gives the same
      // point 365 days.
      const double degrees = s.Calculation == 10 ? 13 : 4745;
      for (int i = 1; i <= 39; ++i) {
        if (!list.IsOn(i - 1)) continue;
        const double m = std::fabs(TypicalDailyMotion(PointTable()[static_cast<size_t>(i)]));
        // The test m > 0 keeps a point without typical motion from dividing by zero.
        if (m > 0 && degrees / m < SampleStep_) SampleStep_ = degrees / m;
      }
      break;
    }
    case 5:
      // Without a parameter object the key falls back to 1, here and in the cases below.
      if (auto* d = dynamic_cast<THorErgBasis*>(LineChart_.get())) d->SetKey(e ? e->SolarArcKey : 1);
      break;
    case 7: case 33: case 34: case 35: case 36:
      if (auto* d = dynamic_cast<THorErgBasis*>(LineChart_.get())) d->SetKey(e ? e->PrimaryKey : 1);
      break;
    case 9:
      // The rate goes in without its sign; SetSampleTime applies the direction to the date.
      if (auto* d = dynamic_cast<THorGradDir*>(LineChart_.get())) d->SetRate(std::fabs(e ? e->DegreeDirectionKey : 1));
      break;
    case 14:
      if (auto* d = dynamic_cast<THorMulti*>(LineChart_.get())) {
        d->SetKey(e ? e->MultiKey : 1);
        if (e && e->MultiKey == 3) d->SetStartFormula(e->MultiStart);
      }
      break;
    default: break;
  }
}

// Sets the line chart to the moment t, a Julian day, by splitting it into the start of the day at
// 0h UT and an hour.
void TLingrfForm::SetSampleTime(double t)
{
  if (!LineChart_) return;
  const TTimeGraphSettings& s = LgfSettings();
  // Backwards the moment is mirrored at the birth: with the birth on day 1000, the sample for day
  // 1100 is taken at 900. Without a known birth time the date stays as it is.
  if (s.Direction == 1 && RadixHoroscope_ && RadixHoroscope_->IsTimeKnown())
    t = 2 * RadixHoroscope_->GetBirthTime().GetJulianDay() - t;
  // Julian days begin at noon, so midnight ends in .5. For t = 2451545.25 this gives 0.75, and
  // with it the date 2451544.5 and 18 hours.
  const double d = Frac(t - 0.5);
  double h = 24 * d;
  // Less than five seconds after midnight counts as midnight, which removes rounding remains.
  if (std::fabs(h) < 0.0013888889) h = 0;
  switch (s.Calculation) {
    // The same kinds that RepairGraphSettings lets through.
    case 5: case 6: case 7: case 9: case 10: case 14: case 33: case 34: case 35: case 36:
      LineChart_->SetDateJulianDay(t - d);
      LineChart_->SetUtHour(h);
      break;
    default: break;
  }
}

// Samples the chosen points and formulas across the visible range into their series. Painting is
// switched off while the series fill, and turning it on again is left to the caller.
void TLingrfForm::ComputePlanetLines()
{
  TXYGraph& g = *xyGraph;
  const double range = g.XAxis.Max - g.XAxis.Min;
  // A period of length 0 has no x range: the graph shows its error caption
  // and there is nothing to sample.
  if (!(range > 0) || !std::isfinite(range)) {
    CurveCount_ = 0;
    return;
  }
  SetupLineChart();
  if (!LineChart_ || !(SampleStep_ > 0)) return;
  // The step is at most a fortieth of the range, so n is at least 40. The loop takes n + 1 samples
  // to include both ends: 185 days at 4.625 give 41.
  const auto n = static_cast<int>(std::lround(range / SampleStep_));
  g.SetPlotting(false);
  ProcessMessages();
  const TTimeGraphSettings& s = LgfSettings();
  // Copies, because ProcessMessages can let a settings change in during the loop. The views below
  // point into them, so the line numbers hold to the end.
  std::vector<std::string> runningLines = s.RunningLines, formulaLines = s.FormulaLines;
  TLgfPlStrings running(runningLines);
  TLgfStrings formulas(formulaLines);
  const std::vector<uint8_t> active = running.GetActiveSet();
  int sequence = 0;
  // Gives a series its look and its running number. CurvePaint uses that number together with
  // CurveCount_ to plan where the labels of the curve go.
  auto prepare = [&](int id, const TLgfStrings& list, int line) {
    TGraphSeries& series = g.Series(id);
    series.Style = list.GetStyle(line);
    series.Width = list.GetWidth(line);
    series.Colour = list.GetColor(line);
    series.Markers = false;
    series.Sequence = sequence++;
    series.Paint = [this](int sid, int code, int px, int py, double x) { CurvePaint(sid, code, px, py, x); };
  };
  for (int i = 1; i <= 39; ++i)
    if (active[static_cast<size_t>(i)]) prepare(i, running, i - 1);
  // Formula k has the series number kFormulaFirst + k; lines past kFormulaLast are left out here
  // and in the sampling loop.
  for (int k = 0; k < formulas.Count() && kFormulaFirst + k <= kFormulaLast; ++k)
    if (formulas.IsOn(k)) prepare(kFormulaFirst + k, formulas, k);
  CurveCount_ = sequence;

  std::string failure;
  // Stopped() is asked before each sample, so a stop keeps the points gathered so far.
  for (int j = 0; j <= n && !Stopped(); ++j) {
    const double step = n == 0 ? 0 : range / n;
    double t = g.XAxis.Min + j * step;
    // With steps above a day the sample moves back to 0h UT of its day: a date ending in .25 goes
    // back by 0.75 to the .5 before it.
    if (step > 1) t -= Frac(t - 0.5);
    SetSampleTime(t);
    for (int i = 1; i <= 39; ++i) {
      if (!active[static_cast<size_t>(i)]) continue;
      try {
        const double v = LineChart_->PlanetLongitude(i);
        if (std::isfinite(v)) g.Series(i).AddPoint(t, v);
      } catch (const std::exception&) {
        // A point that cannot be computed at this moment leaves a gap.
      }
    }
    for (int k = 0; k < formulas.Count() && kFormulaFirst + k <= kFormulaLast; ++k) {
      if (!formulas.IsOn(k)) continue;
      // A formula that fails leaves a gap instead of drawing whatever came back.
      double result = 0;
      int error = 0;
      const std::string message =
          EvalFormelCaught(formulas.GetSource(k), LineChart_.get(), nullptr, nullptr, nullptr, result, error);
      // Keeps the first message that is not empty; later ones are passed over.
      if (failure.empty()) failure = message;
      if (error == 0 && std::isfinite(result)) g.Series(kFormulaFirst + k).AddPoint(t, result);
    }
    if (n != 0) MainWindow().ShowProgress(spNewText, "Berechnen der Planetenlinien", 100.0 * j / n);
    // Here a click on the stop button or a close request gets through.
    ProcessMessages();
    if (OnSample) OnSample(j);
  }
  MainWindow().ShowStatusText("");
  // Said once for the computation, not at every sample.
  if (!failure.empty()) ConfirmBox(failure, mtError, mbOK);
}

// Places the marks of the switched-on radix points, folded into the height of the y axis. With the
// switch off it returns before any mark is set.
void TLingrfForm::ComputeRadixLines()
{
  if (xyGraph->PaintingOn()) xyGraph->SetPlotting(false);
  if (!TimeGraphRadixLines() || !RadixHoroscope_) return;
  const TTimeGraphSettings& s = LgfSettings();
  std::vector<std::string> lines = s.RadixLines;
  TLgfPlStrings radix(lines);
  const std::vector<uint8_t> active = radix.GetActiveSet();
  const int divisor = s.Divisor == 0 ? 1 : s.Divisor;
  const double span = std::abs(divisor) <= 1 ? 360 : 360.0 / std::abs(divisor);
  for (int i = 1; i <= 39; ++i) {
    if (!active[static_cast<size_t>(i)]) continue;
    double v = 0;
    try {
      v = RadixHoroscope_->PlanetLongitude(i);
    } catch (const std::exception&) {
      continue;
    }
    if (!std::isfinite(v)) continue;
    if (divisor < 0) v = -v;
    // With divisor 4 a longitude of 100 lands at 10. With -4 it has become -100, whose remainder
    // of -10 moves up to 80.
    v = std::fmod(v, span);
    if (v < 0) v += span;
    // A tiny negative remainder can round to the full span when the span is added; such a value
    // belongs at 0.
    if (v >= span) v = 0;
    // The mark's text is the position number, which DrawYMarkLabel reads back to find the point's
    // symbol.
    xyGraph->SetMark(i, {v, radix.GetColor(i - 1), radix.GetWidth(i - 1), radix.GetStyle(i - 1), FormatFloatDot(2, 0, i)});
  }
}

namespace {

// The graph series as the plot-file reader fills it.
class TSeriesFiller : public IPlotSeries {
public:
  // Holds a reference, so the series must outlive the filler, which lives for one pass of the loop
  // in LoadPlotFiles.
  TSeriesFiller(TGraphSeries& series, std::function<void(int, int, int, int, double)> paint)
      : Series_(series), Paint_(std::move(paint)) {}
  void SetKind(int kind) override { Series_.Kind = kind; }
  void AddPoint(double x, double y) override { Series_.AddPoint(x, y); }
  // Returns the index of the text and stores equal texts once. For a series of kind 1 CurvePaint
  // takes a point's y value as an index into these texts.
  int AddEventText(const std::string& text) override
  {
    for (size_t i = 0; i < Series_.Texts.size(); ++i)
      if (Series_.Texts[i] == text) return static_cast<int>(i);
    Series_.Texts.push_back(text);
    return static_cast<int>(Series_.Texts.size()) - 1;
  }
  void UseLabelCallback() override { Series_.Paint = Paint_; }

private:
  TGraphSeries& Series_;
  std::function<void(int, int, int, int, double)> Paint_;
};

}  // namespace

// Reads the switched-on plot files into series of their own, which are measured on the second y
// axis.
void TLingrfForm::LoadPlotFiles()
{
  TXYGraph& g = *xyGraph;
  if (g.PaintingOn()) g.SetPlotting(false);
  ProcessMessages();
  g.Y2Axis.Shown = false;
  double commonMin = 0, commonMax = 0;
  std::vector<std::string> lines = LgfSettings().PlotFiles;
  TLgfPlStrings files(lines);
  int a = 0;
  // a becomes the number of files switched on, while b below counts those already read; the reader
  // gets both.
  for (int k = 0; k < files.Count(); ++k) a += files.IsOn(k);
  int b = 0;
  TPlotReadHooks hooks;
  hooks.Progress = [](double percent) { MainWindow().ShowProgress(spNewText, "Lesen der Dateien", percent); };
  // The reader's question also lets events in, otherwise the stop button could not be pressed
  // while a file is read.
  hooks.Stopped = [this] {
    ProcessMessages();
    return Stopped();
  };
  if (CParameter* p = Parameter()) hooks.ColourNames = p->XorColours;
  for (int k = 0; k < files.Count() && kPlotFirst + k <= kPlotLast && !Stopped(); ++k) {
    if (!files.IsOn(k)) continue;
    TGraphSeries& series = g.Series(kPlotFirst + k);
    series.Colour = files.GetColor(k);
    series.Width = files.GetWidth(k);
    series.Style = files.GetStyle(k);
    series.Markers = false;
    series.AllowRepeat = false;
    TSeriesFiller filler(series, [this](int sid, int code, int px, int py, double x) { CurvePaint(sid, code, px, py, x); });
    const TPlotRange r = ReadPlotFile(files.GetSource(k), filler, a, b, hooks);
    // The first file with a real range sets the second axis. After that the two common values
    // differ, so later files share its scale.
    if (r.Y0 < r.Y360 && commonMin == commonMax) {
      commonMin = r.Y0;
      commonMax = r.Y360;
      g.Y2Axis.Shown = true;
    }
    series.YAxis = 1;
    ++b;
  }
  MainWindow().ShowStatusText("");
  if (g.Y2Axis.Shown) {
    g.Y2Axis.Min = commonMin;
    g.Y2Axis.Max = commonMax;
  }
  FitRightMargin();
}

// ---- views

TGraphView TLingrfForm::CurrentView() const
{
  const TXYGraph& g = *xyGraph;
  return {g.XAxis.Min, g.XAxis.Max, g.YAxis.Min, g.YAxis.Max, g.Y2Axis.Min, g.Y2Axis.Max};
}

// Puts the newest view at the front. Trimming starts at 20 entries, so at most 19 remain.
void TLingrfForm::PushView()
{
  if (!ViewRecording_) return;
  Views_.insert(Views_.begin(), CurrentView());
  while (Views_.size() >= 20) Views_.pop_back();
  xyGraph->update();
}

// Drops entries from the front while they equal the current view, but keeps the last one. True
// means that the front entry is a different view to return to.
bool TLingrfForm::TopViewDiffers()
{
  while (!Views_.empty()) {
    if (Views_.front() != CurrentView()) return true;
    if (Views_.size() < 2) return false;
    Views_.erase(Views_.begin());
  }
  return false;
}

void TLingrfForm::PreviousView()
{
  ViewRecording_ = false;
  if (TopViewDiffers()) {
    xyGraph->SetPlotting(false);
    // The entry stays in the list; the next call finds it equal to the current view and drops it
    // before going further back.
    const TGraphView& v = Views_.front();
    xyGraph->XAxis.Min = v[0];
    xyGraph->XAxis.Max = v[1];
    xyGraph->YAxis.Min = v[2];
    xyGraph->YAxis.Max = v[3];
    xyGraph->Y2Axis.Min = v[4];
    xyGraph->Y2Axis.Max = v[5];
    ChooseDateTicks();
    FitLeftMargin();
  } else {
    ConfirmBox(kNoMoreViews, mtInformation, mbOK);
  }
  ViewRecording_ = true;
  if (!xyGraph->PaintingOn()) xyGraph->SetPlotting(true);
}

void TLingrfForm::xyGraphPreRescale()
{
  PushView();
  if (ViewRecording_) {
    ChooseDateTicks();
    FitLeftMargin();
  }
}

// Computes the curves again after a zoom or move, since the sample step follows the range: 40 days
// get steps of at most one day, 4 days steps of at most 0.1.
void TLingrfForm::xyGraphPostRescale()
{
  TXYGraph& g = *xyGraph;
  if (SavedView_.Equals(g.XAxis.Min, g.XAxis.Max, g.YAxis.Min, g.YAxis.Max)) return;
  // Re-entry from the painting switch inside the computation is the same view.
  if (ComputeState_ != 0) return;
  // Stored before painting comes on again, so a callback from that finds an unchanged view and
  // returns.
  SavedView_.Assign(g.XAxis.Min, g.XAxis.Max, g.YAxis.Min, g.YAxis.Max);
  if (TdlgLingrfZusatz* side = SideWindow()) side->ApplySettings();
  g.SetPlotting(false);
  // Plot files and radix marks stay, as they were not computed for the visible range.
  g.FreeSeriesRange(0, kRunningLast);
  g.FreeSeriesRange(kFormulaFirst, kFormulaLast);
  ComputeState_ = 1;
  sbStop->setEnabled(true);
  ComputePlanetLines();
  sbStop->setEnabled(false);
  // A close request came in during the loop, so the form closes instead of painting.
  if (ComputeState_ == 2) {
    ComputeState_ = 0;
    close();
    return;
  }
  ComputeState_ = 0;
  g.SetPlotting(true);
}

// ---- period, radix lines, settings

void TLingrfForm::PeriodCommand(TPeriodCommand command)
{
  TTimeGraphSettings& s = LgfSettings();
  ApplyPeriodCommand(command, s.DaysBefore, s.DaysAfter);
  // Makes Recompute set the date axis anew and sample the curves again.
  Changed.Period = true;
  Recompute();
}

// Switching the lines off takes effect at once; switching them on opens the settings at page 5.
// The flag set here makes the graph recompute even if that dialog is cancelled.
void TLingrfForm::menRadixLinienClick()
{
  TimeGraphRadixLines() = !TimeGraphRadixLines();
  Changed.RadixLines = true;
  if (!TimeGraphRadixLines())
    Recompute();
  else
    sbOptionenClick(5);
}

void TLingrfForm::sbOptionenClick(int page)
{
  TdlgLingrf dialog(this);
  dialog.FormClick(this);
  dialog.SetPage(page);
  const int result = RunModalDialog("dlgLingrf", &dialog, [&dialog] { return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel; });
  if (result == mrOk || Changed.RadixLines) {
    const TChangeFlags& d = dialog.Changes;
    Changed.YRange |= d.YRange;
    Changed.PlotFiles |= d.PlotFiles;
    Changed.Period |= d.Period;
    Changed.Formulas |= d.Formulas;
    Changed.Running |= d.Running;
    Changed.RadixLines |= d.RadixLines;
    Changed.Kind |= d.Kind;
    Recompute();
  }
}

// Stopping is no more than this: the loops ask Stopped() and end by themselves.
void TLingrfForm::sbStopClick() { sbStop->setEnabled(false); }

// The question comes up inside the event handling of the computation, so the loop waits for the
// answer and then goes on or stops.
void TLingrfForm::sbEscapeClick()
{
  if (!sbStop->isEnabled()) return;
  if (ConfirmBox(kStopQuestion, mtConfirmation, mbYes | mbNo) == mrYes) sbStopClick();
}

// ---- side window

bool TLingrfForm::ShowSideWindow(int state)
{
  if (TdlgLingrfZusatz::Closing()) return false;
  // 0 shows the window; other values count as -1 and hide it.
  state = state == 0 ? 0 : -1;
  // The wish is stored before it is known whether the window can be shown now, so a minimised
  // graph can bring it up later.
  LgfSettings().ShowSideWindow = static_cast<int8_t>(state);
  TdlgLingrfZusatz* side = SideWindow();
  if (state != 0) {
    if (side) side->hide();
    sbMethode->setChecked(false);
    return false;
  }
  // A minimised graph keeps it hidden until the graph is back.
  if (side && isMinimized()) {
    sbMethode->setChecked(true);
    return false;
  }
  const bool created = !side;
  if (created) side = new TdlgLingrfZusatz(this);
  bool shown = false;
  // A hidden side window gets no cursor dates, so its charts are renewed here and the date follows
  // before it is shown.
  if (created || Changed.Kind || !side->isVisible())
    side->TakeHoroscope(RadixHoroscope_.get(), LgfSettings().Calculation);
  if (!side->isVisible()) {
    side->SetDate(CursorDate_);
    side->show();
    shown = true;
  }
  if (side->isMinimized()) side->showNormal();
  sbMethode->setChecked(true);
  // True only if this call made the window visible; Recompute and changeEvent then report the
  // graph as the active window.
  return shown;
}

// ---- keyboard, closing

void TLingrfForm::keyPressEvent(QKeyEvent* e)
{
  // Keys with a modifier are left to the base class, so the cursor and zoom keys below work
  // without one.
  if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
    QMdiSubWindow::keyPressEvent(e);
    return;
  }
  const QPoint c = xyGraph->CursorPixel();
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The first press opens a zoom at the cursor, the second one finishes it at the place
      // reached by then.
      if (xyGraph->ZoomOpen()) xyGraph->FinishZoom(c);
      else xyGraph->StartZoom(c);
      return;
    case Qt::Key_Escape:
      // A running computation comes first: Escape then asks about stopping and leaves full screen
      // and zoom as they are.
      if (sbStop->isEnabled()) {
        sbEscapeClick();
        return;
      }
      if (FullScreen_) sbVollbildClick();
      if (xyGraph->ZoomOpen()) xyGraph->CancelZoom();
      return;
    default: break;
  }
  if (IsCursorKey(e->key())) {
    // The step grows while the key is held. From 1 the counter goes to 10, 19 and 28, which moves
    // the cursor by 1, 1 and 2 pixels. It ends at 406, so 40 pixels are the most.
    if (KeyStep_ < 400) KeyStep_ += 9;
    const int step = std::max(1, KeyStep_ / 10);
    QPoint to = c;
    if (e->key() == Qt::Key_Left) to.rx() -= step;
    if (e->key() == Qt::Key_Right) to.rx() += step;
    if (e->key() == Qt::Key_Up) to.ry() -= step;
    if (e->key() == Qt::Key_Down) to.ry() += step;
    xyGraph->PlaceCursorAtPixel(to);
    return;
  }
  QMdiSubWindow::keyPressEvent(e);
}

void TLingrfForm::keyReleaseEvent(QKeyEvent* e)
{
  // Auto-repeat sends releases as well; counting them would set the step back while the key is
  // still held.
  if (!(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && IsCursorKey(e->key()) &&
      !e->isAutoRepeat())
    KeyStep_ = 1;
  QMdiSubWindow::keyReleaseEvent(e);
}

bool TLingrfForm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == pnToolLingrf && event->type() == QEvent::Resize) MainWindow().ToolPanelResize(*pnToolLingrf);
  // Keys that reach the graph go to the form's handler. Returning true keeps the graph from
  // handling them a second time.
  if (watched == xyGraph && event->type() == QEvent::KeyPress) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  if (watched == xyGraph && event->type() == QEvent::KeyRelease) {
    keyReleaseEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

void TLingrfForm::changeEvent(QEvent* e)
{
  QMdiSubWindow::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
    MainWindow().ChildWindowActivated(this);
    // An existing side window is brought back if it is wanted. When that happens, the graph is
    // reported as active once more.
    if (SideWindow() && ShowSideWindow(LgfSettings().ShowSideWindow)) MainWindow().ChildWindowActivated(this);
  }
}

void TLingrfForm::closeEvent(QCloseEvent* e)
{
  sbStopClick();
  // The computation is still on the call stack and goes on using the form and its series. The
  // close is refused for now, and FinishComputation or xyGraphPostRescale repeats it.
  if (ComputeState_ == 1) {
    ComputeState_ = 2;
    e->ignore();
    return;
  }
  HideSideWindows();
  // Whatever the side window does to the stored wish while it is deleted is undone afterwards.
  const int8_t keep = LgfSettings().ShowSideWindow;
  delete TdlgLingrfZusatz::Instance();
  LgfSettings().ShowSideWindow = keep;
  QMdiSubWindow::closeEvent(e);
}

// ---- full screen

void TLingrfForm::sbVollbildClick()
{
  // Changing window states and handling events below can lead back here; such a second call is
  // dropped.
  if (FullScreenBusy_) return;
  FullScreenBusy_ = true;
  QWidget* main = mdiArea() ? mdiArea()->window() : nullptr;
  if (!FullScreen_) {
    SavedMainState_ = main ? main->windowState() : Qt::WindowNoState;
    SavedStatusBarVisible_ = MainWindow().StatusBarVisible();
    SavedOwnState_ = windowState();
    if (main) main->setWindowState((main->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    MainWindow().SetFullScreenChrome(true, false);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    showMaximized();
    FullScreen_ = true;
  } else {
    // Goes back with the saved states: the form's own window first, then the main window and its
    // bars.
    setWindowFlags(windowFlags() & ~Qt::FramelessWindowHint);
    setWindowState(SavedOwnState_);
    show();
    if (main) main->setWindowState(SavedMainState_);
    MainWindow().SetFullScreenChrome(false, SavedStatusBarVisible_);
    FullScreen_ = false;
  }
  sbVollbild->setChecked(FullScreen_);
  ProcessMessages();
  FullScreenBusy_ = false;
}

// ---- output

QImage TLingrfForm::RenderImage(const QSize& size)
{
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setFont(xyGraph->font());
  xyGraph->Render(p, QRect(QPoint(0, 0), size), false);
  return image;
}

QByteArray TLingrfForm::MetafileBytes()
{
  // At least one pixel each way, so a graph without size does not give an empty device.
  TWmfDevice device(std::max(1, xyGraph->width()), std::max(1, xyGraph->height()));
  QPainter p(&device);
  p.setFont(xyGraph->font());
  xyGraph->Render(p, QRect(0, 0, device.Width(), device.Height()), false);
  // The painter must be finished before the device is asked for its bytes.
  p.end();
  return device.Bytes();
}

void TLingrfForm::sbSaveClick()
{
  std::string fileName;
  if (!AkgMetafileDialogHook() || !AkgMetafileDialogHook()("Lineargrafik", fileName)) return;
  TWmfDevice device(std::max(1, xyGraph->width()), std::max(1, xyGraph->height()));
  {
    // The block around it ends the painter before the device is saved.
    QPainter p(&device);
    p.setFont(xyGraph->font());
    xyGraph->Render(p, QRect(0, 0, device.Width(), device.Height()), false);
  }
  std::string error;
  if (!device.SaveToFile(fileName, &error)) ConfirmBox(error, mtError, mbOK);
}

void TLingrfForm::sbCopyClick()
{
  auto* data = new QMimeData;
  // Offered in two forms, so the receiving program can choose the metafile or the pixel image. The
  // clipboard takes over the data object.
  data->setData("image/x-wmf", MetafileBytes());
  data->setImageData(RenderImage(xyGraph->size()));
  QApplication::clipboard()->setMimeData(data);
}

void TLingrfForm::sbDruckClick()
{
  CParameter* p = Parameter();
  const int32_t saved = p ? p->Main.Page.Orientation : 0;
  // The shared page settings carry the time graph's orientation for this job. The old value is put
  // back on both ways out, the normal one and the exception.
  if (p) p->Main.Page.Orientation = p->Main.Page.TimeGraphOrientation;
  try {
    TPrintServer server;
    server.SetHoroscopes(RadixHoroscope_.get(), nullptr);
    if (server.BeginJob() && !server.Aborted() && server.Canvas()) {
      server.PrintHeading(15, DescribeCalculation(), 0);
      server.PrintTrademarkBox();
      if (!server.Aborted() && server.Canvas()) {
        const PageFrame& f = server.Frame;
        // While this is set, DrawLabels paints white behind the labels instead of the screen
        // background.
        Printing_ = true;
        // The graph is laid out in screen pixels (fonts, margins, ticks) and
        // scaled to the paper as a whole, so that its texts stay readable.
        QPainter& painter = *server.Canvas()->Painter();
        const QPaintDevice* device = painter.device();
        // A device with 600 dpi gives k = 6.25, so a width of 6250 device pixels is laid out as
        // 1000. Below 96 dpi the factor stays 1.
        const double k = device ? std::max(1.0, device->logicalDpiY() / 96.0) : 1.0;
        const QRect area(QPoint(f.Left, server.Y), QPoint(f.Right, f.Bottom));
        painter.save();
        painter.scale(k, k);
        QFont font = xyGraph->font();
        // A size in pixels is scaled by the painter alone; a size in points would be enlarged by
        // the resolution of the printer as well.
        font.setPixelSize(QFontInfo(xyGraph->font()).pixelSize());
        painter.setFont(font);
        xyGraph->Render(painter,
                        QRect(QPoint(static_cast<int>(area.left() / k), static_cast<int>(area.top() / k)),
                              QPoint(static_cast<int>(area.right() / k), static_cast<int>(area.bottom() / k))),
                        true);
        painter.restore();
        Printing_ = false;
      }
    }
  } catch (...) {
    Printing_ = false;
    if (p) p->Main.Page.Orientation = saved;
    throw;
  }
  if (p) p->Main.Page.Orientation = saved;
}

void TLingrfForm::sbWordClick()
{
  std::string rtf;
  try {
    rtf = MakeTempFileName("DVS", ".RTF", 0, kTempNoNewFile | kTempRetryWhileExists);
  } catch (const std::exception&) {
    return;
  }
  if (rtf.empty()) return;
  QFile::remove(QString::fromStdString(rtf));
  // The picture gets the same base name: the four characters of the ending are cut off and
  // replaced.
  std::string wmf = rtf.substr(0, rtf.size() - 4) + ".wmf";
  if (!ExportGraphToRtf(rtf, wmf, MetafileBytes())) return;
  ShellOpen(rtf);
}

// ---- axis texts, read-out and labels

void TLingrfForm::ChooseDateTicks()
{
  const int type = ChooseDateTickType(xyGraph->XAxis.Max - xyGraph->XAxis.Min);
  // An unchanged tick type leaves the date format as it is.
  if (type == xyGraph->DateTickType) return;
  xyGraph->DateTickType = type;
  xyGraph->DateFormat = DateTickFormat(type, xyGraph->DateFormat);
}

void TLingrfForm::FitLeftMargin()
{
  TXYGraph& g = *xyGraph;
  const double range = g.YAxis.Max - g.YAxis.Min;
  // A full circle gets steps of 30 degrees, twelve in all; smaller ranges take their step from
  // NiceStep.
  g.YAxis.Step = range > 359 ? 30 : NiceStep(range, g.YAxis.MinSteps);
  // One pixel is enough, as the painter is there for measuring and not for a picture.
  QImage probe(1, 1, QImage::Format_RGB32);
  QPainter p(&probe);
  p.setFont(g.font());
  TCanvas canvas(p);
  canvas.SetFontName("Arial");
  canvas.SetFontHeight(-12);
  int margin = 25;
  // The widest label decides: one of 40 pixels gives a margin of 50, and 25 is the least.
  for (double v : StepValues(g.YAxis.Min, g.YAxis.Max, g.YAxis.Step))
    margin = std::max(margin, DrawMarkupText(canvas, -1, -1, YAxisLabelText(v, LgfSettings().Divisor)) + 10);
  g.LeftMargin = margin;
}

void TLingrfForm::FitRightMargin()
{
  TXYGraph& g = *xyGraph;
  if (!g.Y2Axis.Shown) {
    g.RightMargin = 15;
    return;
  }
  const QFontMetrics fm(g.font());
  int margin = 15;
  const double step = NiceStep(g.Y2Axis.Max - g.Y2Axis.Min, 5);
  for (double v : StepValues(g.Y2Axis.Min, g.Y2Axis.Max, step))
    margin = std::max(margin, fm.horizontalAdvance(QString::fromStdString(FormatFloatDot(1, 0, v))) + 15);
  g.RightMargin = margin;
}

void TLingrfForm::xyGraphPosition(double x, double y, double y2)
{
  // Kept even while the side window is hidden, so ShowSideWindow can open it at this date.
  CursorDate_ = x;
  const TXYGraph& g = *xyGraph;
  stPosition->SetText(QString::fromStdString(ReadoutText(x, y, y2, g.XAxis.Max - g.XAxis.Min, g.YAxis.Max - g.YAxis.Min,
                                  LgfSettings().Divisor, g.Y2Axis.Shown)));
  if (TdlgLingrfZusatz* side = SideWindow())
    if (side->isVisible()) side->SetDate(x);
}

void TLingrfForm::DrawYAxisLabel(QPainter& p, int px, int py, double value)
{
  TCanvas canvas(p);
  canvas.SetFontName("Arial");
  canvas.SetFontHeight(-12);
  const std::string text = YAxisLabelText(value, LgfSettings().Divisor);
  const int w = DrawMarkupText(canvas, -1, -1, text);
  const int h = MeasureTextHeight(canvas, "W");
  // Right-aligned at px and centred on py. A label that would start left of or above the picture
  // is left out.
  if (px - w >= 0 && py - h / 2 >= 0) DrawMarkupText(canvas, px - w, py - h / 2, text);
}

// Ids up to kRunningLast are positions in the point table and give the point's symbol; higher ones
// count the formula lines from kFormulaFirst.
std::string TLingrfForm::CurveLabelText(int id) const
{
  if (id <= kRunningLast)
    return std::string{static_cast<char>(kMarkupPoint), PlanetChar(PointTable()[static_cast<size_t>(std::clamp(id, 0, 39))])};
  std::vector<std::string> lines = LgfSettings().FormulaLines;
  return ExpandHoroscopePlaceholders(TLgfStrings(lines).GetTitle(id - kFormulaFirst), nullptr);
}

// x and y are the centre of the label. A label whose key is already queued is dropped, so painting
// the same one again adds nothing.
void TLingrfForm::QueueLabel(int x, int y, const std::string& text, int32_t colour, int w, int h)
{
  TLabelBox box{x, y, w, h, colour, text};
  if (!LabelKeys_.insert(box.Key()).second) return;
  Labels_.push_back(std::move(box));
}

// Called by the graph before, at and after the points of a series. It paints no text itself but
// queues labels, which DrawLabels paints later.
void TLingrfForm::CurvePaint(int id, int code, int px, int py, double x)
{
  TXYGraph& g = *xyGraph;
  QPainter* painter = g.CurrentPainter();
  if (!painter) return;
  const TGraphMapping& m = g.CurrentMapping();
  TGraphSeries& s = g.Series(id);
  TCanvas canvas(*painter);
  canvas.SetFontName("Arial");
  canvas.SetFontHeight(-12);
  auto measure = [&](const std::string& text, int& w, int& h) {
    w = DrawMarkupText(canvas, -1, -1, text);
    h = MeasureTextHeight(canvas, "W");
  };
  if (s.Kind == 1) {
    if (code != kPaintPoint) return;
    // Points 50 pixels or more outside the plot are skipped; nearer ones may still have a label
    // that reaches in.
    if (!(m.XToPixel(m.XMin) < px + 50 && px - 50 < m.XToPixel(m.XMax))) return;
    // The pixel no longer holds the value, so the point is looked up by its x; its y is the index
    // of the text.
    const auto it = s.Points.find(x);
    if (it == s.Points.end()) return;
    const auto number = static_cast<size_t>(it->second);
    if (it->second < 0 || number >= s.Texts.size()) return;
    std::string text = Utf8Left(ExpandGeneralPlaceholders(s.Texts[number]), 6);
    int w = 0, h = 0;
    measure(text, w, h);
    // Four fifths up the axis: on a range from 0 to 360 the text is centred at 288.
    QueueLabel(px, static_cast<int>(std::lround(m.YToPixel(0.8 * m.YMax + 0.2 * m.YMin))), text, s.Colour, w, h);
    return;
  }
  if (s.Kind != 0) return;
  TAnchors& a = Anchors_[id];
  // A negative anchor is a planned pixel still waiting for the curve and a positive one has been
  // reached. 0 in SecondX means that no second label is planned.
  if (code == kPaintBefore) {
    double first = 0, second = 0;
    LabelAnchorPlan(m.XMin, m.XMax, CurveCount_, s.Sequence, first, second);
    a = {};
    a.FirstPlan = std::lround(m.XToPixel(first));
    a.FirstX = -a.FirstPlan;
    a.SecondX = std::isnan(second) ? 0 : -std::lround(m.XToPixel(second));
    return;
  }
  if (code == kPaintAfter) {
    const std::string text = CurveLabelText(id);
    int w = 0, h = 0;
    measure(text, w, h);
    if (a.FirstX > 0) QueueLabel(static_cast<int>(a.FirstX), static_cast<int>(a.FirstY), text, s.Colour, w, h);
    if (a.SecondX > 0) QueueLabel(static_cast<int>(a.SecondX), static_cast<int>(a.SecondY), text, s.Colour, w, h);
    return;
  }
  // The label takes the first point at or right of the planned pixel, so it sits on the curve and
  // not beside it.
  if (a.FirstX < 0 && px >= -a.FirstX) {
    a.FirstX = px;
    a.FirstY = py;
    if (a.SecondX < 0) {
      const double e = m.XToPixel(m.XMax), c2 = -a.SecondX, c1 = a.FirstPlan;
      // Moves the second plan along with the first, in proportion to the space up to the right
      // edge. With e = 500, c1 = 100, c2 = 300 and px = 120 it goes from 300 to 310, as 500 - 200
      // / 400 * 380. The test avoids a division by zero.
      if (e != c1) a.SecondX = -std::lround(e - (e - c2) / (e - c1) * (e - px));
    }
  } else if (a.FirstX > 0 && a.SecondX < 0 && px >= -a.SecondX) {
    a.SecondX = px;
    a.SecondY = py;
  }
}

void TLingrfForm::DrawYMarkLabel(QPainter& p, int px, int py, const std::string& text)
{
  int32_t error = 0;
  // The text is the position number written by ComputeRadixLines; anything but 1 to 39 is left
  // without a label.
  const int position = ReadIntText(text, error);
  if (error != 0 || position < 1 || position > 39) return;
  const std::string label{static_cast<char>(kMarkupPoint), PlanetChar(PointTable()[static_cast<size_t>(position)])};
  TCanvas canvas(p);
  canvas.SetFontName("Arial");
  canvas.SetFontHeight(-12);
  const int w = DrawMarkupText(canvas, -1, -1, label);
  const int h = MeasureTextHeight(canvas, "W");
  // QueueLabel wants the centre, so half the size is added: the label starts at px and hangs below
  // py.
  int x = px + w / 2;
  const int y = py + h / 2;
  const int32_t colour = canvas.FontColour();
  if (LabelKeys_.count(TLabelBox{x, y, w, h, colour, label}.Key())) return;
  // The labels queued so far are passed in. Only x is taken from the result, so the symbol keeps
  // its height at the mark.
  x = PlaceRadixLabel(Labels_, x, y, w, h);
  QueueLabel(x, y, label, colour, w, h);
}

void TLingrfForm::DrawLabels(QPainter& p, bool printer, bool end)
{
  TCanvas canvas(p);
  canvas.SetFontName("Arial");
  canvas.SetFontHeight(-12);
  // Printed labels stand on white paper; on the screen the box takes the graph's background.
  const QColor background = printer || Printing_ ? QColor(Qt::white) : xyGraph->Background;
  for (const TLabelBox& l : Labels_) {
    canvas.SetFontColour(l.Colour);
    const QRect box(l.X - l.W / 2, l.Y - l.H / 2, l.W, l.H);
    // The filled box wipes out the curve behind the text, which keeps the label readable.
    p.fillRect(box, background);
    if (box.left() >= 0 && box.top() >= 0) DrawMarkupText(canvas, box.left(), box.top(), l.Text);
  }
  // The queue lives until a call with end set and then starts empty for the next paint;
  // DrawnLabels_ keeps the set just drawn.
  if (end) {
    DrawnLabels_ = Labels_;
    Labels_.clear();
    LabelKeys_.clear();
  }
}
