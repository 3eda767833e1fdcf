/*
 * Shows the map window: a globe or flat map with the lines of a horoscope, a tool bar, an info
 * line and the links to the side window and the place filter. SetHoroskop takes over a horoscope
 * and calls BuildMap, which applies the shared settings and draws the lines anew. Mouse and keys
 * move one cursor point, and CursorUpdate passes its geographic position on to the info line, the
 * side window and the filter. The settings are shared with the dialogs, so changes are made there
 * first and then brought to the globe. Printing, saving and the point selection run through hooks
 * that other code has to set.
 */
#include "cartography/akg_form.h"

#include "calc/astro/angle_formulas.h"
#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "cartography/akg_dialogs.h"
#include "cartography/akg_place_filter.h"
#include "cartography/akg_settings.h"
#include "cartography/akg_side_window.h"
#include "cartography/markup_line.h"
#include "core/astro_math.h"
#include "core/canvas.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/markup_renderer.h"
#include "core/texts.h"
#include "core/ui/ext_basis.h"
#include "data/place_db.h"
#include "data/ui/main_window.h"
#include "data/ui/place_picker.h"
#include "formula/formula_entry.h"
#include "formula/ui/script_prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

// The current map window, null while there is none. The constructor sets it and the destructor
// clears it.
TAkgForm* g_AkgForm = nullptr;

const char* const kNoMoreViews = "Es sind keine weiteren Ansichten gespeichert!";

bool IsCursorKey(int key)
{
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

}  // namespace

// The hook lives in a local static, so it exists from the first call on, whatever the order in
// which other units are initialised. It is empty until assigned, and sbDruckClick then prints
// nothing.
TAkgPrintHook& AkgPrintHook()
{
  static TAkgPrintHook hook;
  return hook;
}

TAkgMetafileDialogHook& AkgMetafileDialogHook()
{
  static TAkgMetafileDialogHook hook;
  return hook;
}

TAkgPointSelectionHook& AkgPointSelectionHook()
{
  static TAkgPointSelectionHook hook;
  return hook;
}

TAkgForm* AkgForm() { return g_AkgForm; }

void InstallMapWindow()
{
  // The order matters: size, show, move into the area, then the stored place, which may override
  // all of that, and last the activation.
  MapWindowFactory() = [](QMdiArea& area) -> IMapWindow* {
    auto* form = new TAkgForm;
    area.addSubWindow(form);
    const QRect client = area.viewport()->rect();
    // Nine tenths of the area, but no less than 647 by 488: an area of 1000 by 700 gives 900 by
    // 630, one of 600 by 400 gives the minimum.
    form->resize(std::max(647, client.width() * 9 / 10), std::max(488, client.height() * 9 / 10));
    // The inner max keeps the upper bound of clamp from falling below 0 when the form is larger
    // than the area; the form then sits at the left or top edge.
    form->show();
    // Wholly inside the area, however the area placed it.
    form->move(std::clamp(form->x(), 0, std::max(0, client.width() - form->width())),
               std::clamp(form->y(), 0, std::max(0, client.height() - form->height())));
    // A place stored by an earlier map wins.
    AttachExtBasis(form, 0, 412, "Kartografie", 0);
    area.setActiveSubWindow(form);
    return form;
  };
}

// Fits the globe's drawing area into the page below top without distorting it, and returns the
// rectangle used. The outer frame of a flat map lies outside that rectangle.
QRect PrintMapPage(TAKGGlobe& globe, QPainter& painter, const QRect& printArea, int top, int headingHeight)
{
  QRect out(QPoint(printArea.left(), top), QPoint(printArea.right(), printArea.bottom()));
  // At least 1, so that an empty drawing area does not lead to a division by zero.
  const double drawWidth = std::max(1, globe.DrawRect.Right - globe.DrawRect.Left);
  const double drawHeight = std::max(1, globe.DrawRect.Bottom - globe.DrawRect.Top);
  const double sx = out.width() / drawWidth, sy = out.height() / drawHeight;
  const double scale = std::min(sx, sy);
  // The tighter direction decides the scale and the other side is shortened. A drawing of 800 by
  // 400 on 1600 by 1000 gives 2 and 2.5, so the scale is 2 and the height 800.
  if (sx <= sy)
    out.setBottom(out.top() + static_cast<int>(std::lround(drawHeight * scale)));
  else
    out.setRight(out.left() + static_cast<int>(std::lround(drawWidth * scale)));
  const int space = printArea.bottom() - out.bottom();
  // Moves the map down by a third of the heading, but by no more than half the free space. With a
  // heading of 90, free space of 200 gives 30 and free space of 40 gives 20.
  if (space > 0) out.translate(0, std::min(headingHeight / 3, space / 2));
  // PrintTo gets no rectangle of its own, so the target, scale and origin have to stand in the
  // view before it is called.
  globe.View.OutputRect = {out.left(), out.top(), out.right(), out.bottom()};
  globe.View.OutputScale = scale;
  globe.View.OutputOrigin = QPoint(globe.DrawRect.Left, globe.DrawRect.Top);
  globe.PrintTo(painter);
  if (!globe.View.Spherical()) {
    // A thick line outside a thin one.
    const int gap = std::max(2, out.width() / 300);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, std::max(1, gap / 2)));
    painter.drawRect(out);
    painter.setPen(QPen(Qt::black, gap));
    painter.drawRect(out.adjusted(-2 * gap, -2 * gap, 2 * gap, 2 * gap));
    painter.restore();
  }
  return out;
}

// Creates the controls first, as everything after works on Globe, and then brings the settings to
// it. No lines are drawn here; they come with SetHoroskop.
TAkgForm::TAkgForm(QWidget* parent) : QMdiSubWindow(parent)
{
  g_AkgForm = this;
  setObjectName("AkgForm");
  setWindowTitle("Kartographie");
  setProperty("helpContext", 1604);
  setAttribute(Qt::WA_DeleteOnClose);
  QFont font("Arial");
  font.setBold(true);
  setFont(font);
  resize(647, 488);
  BuildControls();
  TCartographySettings& s = AkgSettings();
  Globe->SetLongitudeStep(10);
  Globe->SetLatitudeStep(10);
  Globe->MouseZoomButton = TMouseZoomButton::mzbRight;
  Globe->SetDrawGrid(s.Grid ? TDrawGrid::dgBehind : TDrawGrid::dgNone);
  Globe->SetXRotation(30);
  Globe->SetYRotation(0);
  Globe->SetColor(AkgColour(kAkgColourBackground));
  Globe->SetGlobeColor(AkgColour(kAkgColourGlobe));
  Globe->SetFont({"Arial", 10, 0xFFFFFF, kFontBold});
  Globe->SetScrollBars(TScrollStyle::ssNone);
  Globe->SetDetailLevel(1);
  // A stored projection above 1 is passed over, and the globe keeps the one it has.
  if (s.Projection <= 1)
    Globe->SetProjection(s.Projection == 0 ? TGlobeProjection::gpSpherical : TGlobeProjection::gpMercator);
  Globe->SetShowCursor(true);
  menCapitalsClick(false);
  std::string mapError;
  try {
    Globe->SetGlobeFile(DataFilePath(446));
  } catch (const std::exception& e) {
    // The message is kept until the end, so that the colours, the info line and the section are
    // set up even when the map file fails to load.
    mapError = e.what();
  }
  Globe->SetCountryColor(AkgColour(kAkgColourCountries));
  Globe->SetWaterColor(AkgColour(kAkgColourWater));
  Globe->CityColor = AkgColour(kAkgColourPlaces);
  // -1 matches no menu entry: the stored mode stays, and the line is just shown or hidden to fit
  // it.
  popInfoItemClick(-1);
  NormalizeExtraLines(s);
  // The starting section, against which CheckSectionChanged later measures whether the user has
  // moved the map.
  LastLonMin_ = s.LongitudeMin;
  LastLonMax_ = s.LongitudeMax;
  LastLatMin_ = s.LatitudeMin;
  LastLatMax_ = s.LatitudeMax;
  // Without a world map the lines and places still show; the reason once.
  if (!mapError.empty()) ShowMessageForm("", mapError, mtError, false, 0, "", 0, mbOK);
}

TAkgForm::~TAkgForm()
{
  // The sub-window's own end changes its state: this form is gone by then.
  disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
  ReleaseExtBasis(this);
  if (Globe) {
    TCartographySettings& s = AkgSettings();
    double lonMin = 0, latMin = 0, latMax = 0, lonMax = 0;
    // Mind the order of the arguments: both latitudes stand between the two longitudes. The
    // visible section goes into the settings, so the next map opens with it.
    Globe->GetViewBounds(lonMin, latMin, latMax, lonMax);
    s.LongitudeMin = lonMin;
    s.LatitudeMin = latMin;
    s.LatitudeMax = latMax;
    s.LongitudeMax = lonMax;
    CheckSectionChanged();
  }
  // Both windows go before the horoscope, whose plain pointer the side window was given.
  FreeAkgPlaceFilter();
  FreeAkgSideWindow(true);
  if (Horoscope_) Horoscope_->SetStored(1);
  FreeOwnedHoroscope(Horoscope_);
  // A newer form may have taken the variable over; its pointer must not be cleared by the end of
  // this one.
  if (g_AkgForm == this) g_AkgForm = nullptr;
}

QToolButton* TAkgForm::SpeedButton(const QString& name, const QString& caption, const QString& hint,
                                   const std::function<void()>& handler)
{
  auto* b = new QToolButton(pnToolAKG);
  b->setObjectName(name);
  b->setText(caption);
  b->setToolTip(hint);
  b->setAutoRaise(true);
  // The buttons take no focus, so that the cursor keys keep working on the globe after a click.
  b->setFocusPolicy(Qt::NoFocus);
  pnToolAKG->layout()->addWidget(b);
  connect(b, &QToolButton::clicked, this, [handler] { handler(); });
  return b;
}

// Hangs an action on the form, where its keys work, and also into the menu when menAKG is set.
// BuildControls uses that difference for keys without a menu entry.
QAction* TAkgForm::MenuItem(const QString& name, const QString& caption, const QList<QKeySequence>& keys,
                            const std::function<void()>& handler)
{
  auto* a = new QAction(caption, this);
  a->setObjectName(name);
  a->setShortcuts(keys);
  // Limits the keys to the time when the focus is inside this form. Without it, single letters
  // such as W or O would also be taken while the user types in other windows.
  a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(a, &QAction::triggered, this, [handler] { handler(); });
  addAction(a);
  if (menAKG) menAKG->addAction(a);
  return a;
}

// The tool bar and its layout must exist before the first SpeedButton call, which adds to them,
// and the menu before the first MenuItem call that is to appear in it.
void TAkgForm::BuildControls()
{
  auto* client = new QWidget(this);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  pnToolAKG = new QWidget(client);
  pnToolAKG->setObjectName("pnToolAKG");
  pnToolAKG->setFixedHeight(33);
  auto* row = new QHBoxLayout(pnToolAKG);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(1);
  column->addWidget(pnToolAKG);
  pnInfo = new QWidget(client);
  pnInfo->setObjectName("pnInfo");
  pnInfo->setFixedHeight(20);
  auto* infoRow = new QHBoxLayout(pnInfo);
  infoRow->setContentsMargins(0, 0, 0, 0);
  TCanvasFont infoFont;
  infoFont.Name = "Arial";
  infoFont.Height = -13;
  edInfo = new TMarkupLine(pnInfo, infoFont, 1);
  edInfo->setObjectName("edInfo");
  infoRow->addWidget(edInfo);
  column->addWidget(pnInfo);
  Globe = new TAKGGlobe(client);
  Globe->setObjectName("Globe");
  Globe->setFocusPolicy(Qt::StrongFocus);
  column->addWidget(Globe, 1);
  setWidget(client);

  popInfo = new QMenu(this);
  popInfo->setObjectName("popInfo");
  popGeo = popInfo->addAction("Geographiche Lage");
  popRelo = popInfo->addAction("Relokation");
  popNext = popInfo->addAction("nächste Linie");
  for (QAction* a : {popGeo, popRelo, popNext}) a->setCheckable(true);
  popGeo->setObjectName("popGeo");
  popRelo->setObjectName("popRelo");
  popNext->setObjectName("popNext");
  connect(popGeo, &QAction::triggered, this, [this] { popInfoItemClick(1); });
  connect(popRelo, &QAction::triggered, this, [this] { popInfoItemClick(2); });
  connect(popNext, &QAction::triggered, this, [this] { popInfoItemClick(3); });
  // A checkable action toggles its own mark when chosen, so the marks are set anew from the
  // settings each time the menu opens.
  connect(popInfo, &QMenu::aboutToShow, this, [this] {
    const int mode = AkgSettings().InfoLine;
    popGeo->setChecked(mode == 1);
    popRelo->setChecked(mode == 2);
    popNext->setChecked(mode == 3);
  });
  pnToolAKG->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pnToolAKG, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popInfo->popup(pnToolAKG->mapToGlobal(p)); });

  SpeedButton("sbDruck", "Druck", "Druck - Strg+P", [this] { sbDruckClick(); });
  SpeedButton("sbSave", "WMF", "WMF speichern - Strg+S", [this] { sbSaveClick(); });
  SpeedButton("sbPlaneten", "Planeten", "Planetenauswahl - Alt+F2", [this] { sbPlanetenClick(); });
  SpeedButton("sbOptionen", "Optionen", "Optionen - Alt+Enter", [this] { sbOptionenClick(); });
  SpeedButton("sbOrte", "Orte", "Orte bearbeiten ... - O", [this] { menOrtsAuswahlClick(); });
  // The button is checkable, and clicked arrives after the toggle, so the handler reads the new
  // state.
  sbMethode = SpeedButton("sbMethode", "Zusatz", "Zusatzfenster", [this] { sbMethodeClick(); });
  sbMethode->setCheckable(true);
  SpeedButton("sbAll", "Welt", "Weltkarte - W", [this] { sbAllClick(); });
  SpeedButton("sbR", "<", "Strg-Links", [this] { sbRClick(); });
  SpeedButton("sbU", "^", "Strg-Auf", [this] { sbUClick(); });
  SpeedButton("sbD", "v", "Strg-Ab", [this] { sbDClick(); });
  SpeedButton("sbL", ">", "Strg-Rechts", [this] { sbLClick(); });
  auto* menuButton = new QToolButton(pnToolAKG);
  menuButton->setObjectName("menAKGButton");
  menuButton->setText("AKG bearbeiten");
  menuButton->setPopupMode(QToolButton::InstantPopup);
  menuButton->setFocusPolicy(Qt::NoFocus);
  menAKG = new QMenu("AKG &bearbeiten", this);
  menAKG->setObjectName("menAKG");
  menuButton->setMenu(menAKG);
  row->addWidget(menuButton);
  row->addStretch(1);

  MenuItem("Weltkarte1", "Weltkarte", {QKeySequence(Qt::Key_W)}, [this] { sbAllClick(); });
  MenuItem("grererAusschnitt1", "größerer Ausschnitt", {QKeySequence(Qt::Key_G), QKeySequence(Qt::ALT | Qt::Key_G)},
           [this] { EnlargeClick(); });
  MenuItem("letzterAusschnitt1", "letzter Ausschnitt", {QKeySequence(Qt::Key_Space)}, [this] { LastZoomClick(); });
  MenuItem("menEinzelort", "Einzelort", {QKeySequence(Qt::Key_E), QKeySequence(Qt::CTRL | Qt::Key_Z)},
           [this] { menEinzelortClick(); });
  MenuItem("menNextOrt", "Nächster Ort", {QKeySequence(Qt::Key_N), QKeySequence(Qt::CTRL | Qt::Key_N)},
           [this] { menNextOrtClick(); });
  MenuItem("menOrteintragen", "Ort eintragen", {}, [this] { menOrteintragenClick(); });
  menCapitals = MenuItem("menCapitals", "Hauptstädte", {QKeySequence(Qt::Key_C)}, [this] { menCapitalsClick(); });
  menCapitals->setCheckable(true);
  MenuItem("menOrtsAuswahl", "Orte auswählen ...", {QKeySequence(Qt::Key_O)}, [this] { menOrtsAuswahlClick(); });
  // The hot keys of the tool buttons.
  QMenu* keep = menAKG;
  // With menAKG null, MenuItem adds the following actions to the form alone: their keys work, but
  // no empty entries appear in the menu. The pointer is put back after the last one.
  menAKG = nullptr;
  MenuItem("hkDruck", "", {QKeySequence(Qt::CTRL | Qt::Key_P)}, [this] { sbDruckClick(); });
  MenuItem("hkSave", "", {QKeySequence(Qt::CTRL | Qt::Key_S)}, [this] { sbSaveClick(); });
  MenuItem("hkPlaneten", "", {QKeySequence(Qt::ALT | Qt::Key_F2)}, [this] { sbPlanetenClick(); });
  MenuItem("hkOptionen", "", {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)},
           [this] { sbOptionenClick(); });
  MenuItem("hkAll", "", {QKeySequence(Qt::ALT | Qt::Key_W)}, [this] { sbAllClick(); });
  MenuItem("hkR", "", {QKeySequence(Qt::CTRL | Qt::Key_Left)}, [this] { sbRClick(); });
  MenuItem("hkU", "", {QKeySequence(Qt::CTRL | Qt::Key_Up)}, [this] { sbUClick(); });
  MenuItem("hkD", "", {QKeySequence(Qt::CTRL | Qt::Key_Down)}, [this] { sbDClick(); });
  MenuItem("hkL", "", {QKeySequence(Qt::CTRL | Qt::Key_Right)}, [this] { sbLClick(); });
  MenuItem("hkInfo", "", {QKeySequence(Qt::ALT | Qt::Key_I)}, [this] { popInfoItemClick(0); });
  menAKG = keep;

  // The second argument tells GlobeMouse the kind of event: 0 press, 1 move, 2 release.
  Globe->OnMouseDown = [this](QMouseEvent& e) { GlobeMouse(e, 0); };
  Globe->OnMouseMove = [this](QMouseEvent& e) { GlobeMouse(e, 1); };
  Globe->OnMouseUp = [this](QMouseEvent& e) { GlobeMouse(e, 2); };
  // The progress texts go to the status bar without handling events, so
  // that no paint starts inside a drawing pass.
  Globe->OnDrawInfo = [this] { MainWindow().ShowStatusText(Globe->InfoText); };
  Globe->OnPaint = [this] { GlobePaint(); };
  // The side window goes with the map: hidden while the map is minimised,
  // shown again when it is back in front.
  connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates old, Qt::WindowStates now) {
    TdlgAkgZusatz* side = AkgSideWindow();
    if (!side) return;
    if (now & Qt::WindowMinimized) {
      if (side->isVisible()) side->hide();
      return;
    }
    const bool restored = (old & Qt::WindowMinimized) != 0;
    // Shows the window when the map becomes active, or is active again after having been
    // minimised. A change of state in a map that stays active does nothing, so a side window is
    // not raised without need.
    if ((now & Qt::WindowActive) && (!(old & Qt::WindowActive) || restored) && AkgSettings().SideWindow >= 0)
      ShowSideWindow(AkgSettings().SideWindow);
  });
  // The globe, the form and both bars are watched by the same filter, so the cursor keys work
  // whichever of them has the focus.
  Globe->installEventFilter(this);
  installEventFilter(this);
  pnToolAKG->installEventFilter(this);
  pnInfo->installEventFilter(this);
}

bool TAkgForm::Flat() const { return !Globe->View.Spherical(); }

// ---- horoscope and lines

void TAkgForm::SetHoroskop(std::unique_ptr<THorBasis> horoscope)
{
  // The map shows a copy: it goes without a question.
  if (Horoscope_) Horoscope_->SetStored(1);
  // Another horoscope is told again which points it leaves out.
  if (!Horoscope_ || !Horoscope_->IsSameHoroscope(horoscope.get())) LeftOutSaid_.Forget();
  // The comparison above needs the old horoscope, so it is freed only now.
  FreeOwnedHoroscope(Horoscope_);
  Horoscope_ = std::move(horoscope);
  // Without a horoscope the call ends here, before the title, the birth place and the lines are
  // touched.
  if (!Horoscope_) return;
  setWindowTitle(QString::fromStdString("Karte : " + Horoscope_->DisplayName()));
  Globe->SetBirthPlace(Horoscope_->GetOrt().GetLatitude(), Horoscope_->GetOrt().GetLongitude());
  // The side window gets the new pointer before BuildMap, which refreshes its page.
  if (TdlgAkgZusatz* side = AkgSideWindow()) {
    side->SetHoroskop(Horoscope_.get());
    side->RefreshPage();
  }
  BuildMap();
}

// Brings colours, projection, lines and section from the settings to the globe. It is called for a
// new horoscope, after the options and after a changed point selection, and starts from an empty
// set of lines. Without a horoscope the colours and the section are still applied.
void TAkgForm::BuildMap()
{
  TCartographySettings& s = AkgSettings();
  bool coloursChanged = false;
  // Sets a colour just when it differs and remembers that one did, because a change of colour
  // alone needs a redraw that the unchanged section would not bring.
  const auto apply = [&](int slot, int32_t current, auto setter) {
    const int32_t c = AkgColour(slot);
    if (c != current) {
      (Globe->*setter)(c);
      coloursChanged = true;
    }
  };
  apply(kAkgColourBackground, Globe->Color(), &TGlobeCore::SetColor);
  apply(kAkgColourGlobe, Globe->GlobeColor(), &TGlobeCore::SetGlobeColor);
  apply(kAkgColourCountries, Globe->CountryColor(), &TGlobeCore::SetCountryColor);
  apply(kAkgColourWater, Globe->WaterColor(), &TGlobeCore::SetWaterColor);
  if (const int32_t c = AkgColour(kAkgColourPlaces); c != Globe->CityColor) {
    Globe->CityColor = c;
    coloursChanged = true;
  }
  if (s.Projection <= 1)
    Globe->SetProjection(s.Projection == 0 ? TGlobeProjection::gpSpherical : TGlobeProjection::gpMercator);
  ClearLines(*Globe);
  std::string failure;
  if (THorBasis* h = Horoscope_.get()) {
    // The selection of the settings goes into the horoscope first, as the loop below asks it point
    // by point.
    h->ApplyPointSelection(s.Lines);
    const double e = h->GetObliquity();
    // Values outside 1 to 6 fall back to method 1.
    const int method = s.Kind >= 1 && s.Kind <= 6 ? s.Kind : 1;
    // Kept as a function because it may have to run twice, see the catch below.
    const auto pointLines = [&] {
      const double mc = h->PlanetLongitude(13);
      for (int p = 1; p <= 39; ++p) {
        if (!h->IsPointSelected(p)) continue;
        TLinePoint point;
        point.Colour = GetPlanetColour(p, h);
        point.Longitude = h->PlanetLongitude(p);
        point.Latitude = h->GetLatitude(p);
        point.PointCode = static_cast<uint8_t>(HoroscopeSettings().PointAtPosition(p));
        point.Name = PlanetShort(point.PointCode);
        LineSetOfPoint(*Globe, point, e, mc, h->GetOrt(), h->GetTime(), method, s.McLines);
      }
    };
    try {
      pointLines();
    } catch (const EEphemerisError& error) {
      // A moment beyond the ephemeris files: the map draws the lines of the
      // points that can be computed and says, once for the horoscope, which
      // it leaves out.
      ClearLines(*Globe);
      LeftOutSaid_.Report(*h, "die Karte zeigt", error.what(), this);
      pointLines();
    }
    const double mc = h->PlanetLongitude(13);
    for (const std::string& entry : s.ExtraLines) {
      // Entries that are not ticked stay in the settings but are not evaluated.
      if (ExtraLineStateOf(entry) != 1) continue;
      double value = 0;
      int error = 0;
      const std::string message = EvalFormelCaught(ExtraLineFormulaOf(entry), h, nullptr, nullptr, nullptr, value, error);
      // Keeps the first message and goes on, so one bad formula does not hide the other lines, and
      // the user gets one box instead of several.
      if (failure.empty()) failure = message;
      // A value that is no number is skipped like a formula with an error.
      if (error != 0 || !std::isfinite(value)) continue;
      TLinePoint point;
      // A formula gives just a longitude. Such a line therefore has point code 0, colour 0 and
      // latitude 0, and takes its name from the title of the entry.
      point.PointCode = 0;
      point.Name = ExtraLineTitleOf(entry);
      point.Colour = 0;
      point.Longitude = value;
      point.Latitude = 0;
      LineSetOfPoint(*Globe, point, e, mc, h->GetOrt(), h->GetTime(), method, s.McLines);
    }
  }
  // The globe counts in minutes of arc and the settings in degrees: -180 degrees become -10800,
  // 52.5 become 3150. The order is least longitude, least latitude, greatest longitude, greatest
  // latitude.
  const TGlobeRect box{static_cast<int32_t>(std::lround(s.LongitudeMin * 60)),
                       static_cast<int32_t>(std::lround(s.LatitudeMin * 60)),
                       static_cast<int32_t>(std::lround(s.LongitudeMax * 60)),
                       static_cast<int32_t>(std::lround(s.LatitudeMax * 60))};
  // SetViewRect runs in any case. When it returns false, or a colour is new, MapChanged is called
  // here so that the new lines come into view.
  if (!Globe->SetViewRect(box) || coloursChanged) Globe->MapChanged();
  if (TdlgAkgZusatz* side = AkgSideWindow()) side->RefreshPage();
  // The lines that could be drawn stand; the first error says why one is missing.
  if (!failure.empty()) ConfirmBox(failure, mtError, mbOK);
}

// Refreshes page 1 of the side window and leaves the map itself alone.
void TAkgForm::RepaintSideChart()
{
  if (TdlgAkgZusatz* side = AkgSideWindow()) side->RefreshPage(1);
}

void TAkgForm::RefreshViews()
{
  // The side window's chart takes the point selection of the settings, as
  // a side window opened now does.
  if (TdlgAkgZusatz* side = AkgSideWindow()) side->SetHoroskop(Horoscope_.get());
  IMapWindow::RefreshViews();
}

// ---- cursor, info line, side window

bool TAkgForm::CursorPosition(double& longitude, double& latitude) const
{
  // The start value means 180 degrees in both directions. Callers that go on without looking at
  // the result get it whenever the point lies off the map and ScreenToGeo leaves p alone.
  TMapPoint p{10800, 10800};
  const bool on = Globe->ScreenToGeo(Globe->CursorPoint.x(), Globe->CursorPoint.y(), p);
  longitude = p.Lon / 60.0;
  latitude = p.Lat / 60.0;
  return on;
}

// Callers set Globe->CursorPoint before this call: the info line and the side window use x and y,
// but the search for the nearest line reads the stored point.
void TAkgForm::CursorUpdate(int x, int y)
{
  TCartographySettings& s = AkgSettings();
  TdlgAkgZusatz* side = AkgSideWindow();
  TdlgOrtsAuswahlAkg* filter = AkgPlaceFilter();
  // The conversion and the search for the nearest line would run on each mouse move, so they are
  // skipped when nobody shows the result.
  if (!side && s.InfoLine == 0 && !filter) return;
  TMapPoint p{10800, 10800};
  Globe->ScreenToGeo(x, y, p);
  const double lon = p.Lon / 60.0, lat = p.Lat / 60.0;
  if (s.InfoLine != 0) UpdateInfoLine(lon, lat);
  if (side) side->SetCursor(lon, lat);
  if (filter) {
    filter->SetLongitude(lon);
    filter->SetLatitude(lat);
    std::string text;
    double distance = 0;
    if (TGlobeAkgObject* line = NearestLineAtCursor(text, distance)) filter->SelectLine(line);
  }
}

// Returns null with an empty text and a distance of 0 when the cursor is off the map or there is
// no line.
TGlobeAkgObject* TAkgForm::NearestLineAtCursor(std::string& text, double& distance)
{
  double lon = 0, lat = 0;
  text.clear();
  distance = 0;
  if (!CursorPosition(lon, lat)) return nullptr;
  TGlobeAkgObject* line = NearestLine(*Globe, lat, lon, distance);
  if (!line) return nullptr;
  // A line has two halves with labels of their own; the half on which the cursor lies picks the
  // text.
  const int half = line->GetLineHalf(lon, lat);
  text = LabelText(*line, half == 2 ? kLabelSecondHalf : kLabelFirstHalf);
  return line;
}

std::string TAkgForm::ObjectNameAtCursor()
{
  TGlobeObject* o = Globe->ObjectAtScreen(Globe->CursorPoint.x(), Globe->CursorPoint.y());
  // Astro lines are left out here, as mode 3 of the info line names those.
  if (!o || o->Kind == kKindAkgLine) return {};
  return o->Name;
}

void TAkgForm::UpdateInfoLine(double longitude, double latitude)
{
  const int mode = AkgSettings().InfoLine;
  std::string text;
  if (mode == 1) {
    text = " Länge: " + FormatLongitude(longitude) + "     Breite: " + FormatLatitude(latitude) + "     " +
           ObjectNameAtCursor();
  } else if (mode == 2 && Horoscope_) {
    CEphTime& t = Horoscope_->GetTime();
    // Adding the longitude to the sidereal time gives the right ascension of the meridian at the
    // cursor. Norm360 brings the sum back into the circle: 350 + 20 gives 10. The MC follows from
    // it, and the AC from the MC and the latitude.
    const double ramc = Norm360(SiderealTime(t.GetJulianDay(), t.GetUTHour()) + longitude);
    const double e = MeanObliquity(JulianCenturies(t.GetJulianDay()));
    const double mc = Norm360(RaToLongitudeCos(ramc, CosDeg(e)));
    const double ac = Norm360(AscendantFromMc(mc, latitude, ramc, SinDeg(e)));
    text = " AC:" + FormatZodiacPos(1, 1, ac) + ";   " + " MC:" + FormatZodiacPos(1, 1, mc) + ";   " +
           " DC:" + FormatZodiacPos(1, 1, Norm360(ac + 180)) + ";   " + " IC:" +
           FormatZodiacPos(1, 1, Norm360(mc + 180)) + ";";
  } else if (mode == 3) {
    double distance = 0;
    if (TGlobeAkgObject* line = NearestLine(*Globe, latitude, longitude, distance)) {
      const int half = line->GetLineHalf(longitude, latitude);
      text = " Nächste Linie: " + LabelText(*line, half == 2 ? kLabelSecondHalf : kLabelFirstHalf) +
             ";     Entf.:" + FormatFloatDot(0, 2, distance) + " km";
    }
  }
  // Mode 2 without a horoscope and mode 3 without a line arrive here with an empty text, which
  // clears what stood there before.
  edInfo->SetText(text);
}

std::string TAkgForm::InfoText() const { return edInfo->Text(); }

// 1 to 3 switch that mode on, or off when it is already on; 0 steps through 0, 1, 2, 3 and back to
// 0. Any other value changes no mode and just fits the panel to the settings.
void TAkgForm::popInfoItemClick(int item)
{
  TCartographySettings& s = AkgSettings();
  if (item >= 1 && item <= 3) {
    s.InfoLine = s.InfoLine == item ? 0 : static_cast<uint8_t>(item);
  } else if (item == 0) {
    s.InfoLine = static_cast<uint8_t>(s.InfoLine >= 3 ? 0 : s.InfoLine + 1);
  }
  if (s.InfoLine > 3) s.InfoLine = 0;
  if (s.InfoLine != 0) {
    pnInfo->show();
    double lon = 0, lat = 0;
    // The line is filled at once from the present cursor, so it does not stay blank or old until
    // the next move.
    CursorPosition(lon, lat);
    UpdateInfoLine(lon, lat);
  } else {
    pnInfo->hide();
  }
}

// Returns true when this call made the window visible. A page outside 0 to 2 means none: it is
// stored as -1 and the window is hidden but kept.
bool TAkgForm::ShowSideWindow(int page)
{
  if (AkgSideWindowClosing()) return false;
  if (page < 0 || page > 2) page = -1;
  // Stored before the window exists, because GlobePaint and the change of window state read this
  // value to bring the window back.
  AkgSettings().SideWindow = static_cast<int8_t>(page);
  TdlgAkgZusatz* side = AkgSideWindow();
  if (page == -1) {
    if (side) side->hide();
    if (sbMethode) sbMethode->setChecked(false);
    return false;
  }
  if (!side) {
    side = CreateAkgSideWindow(this);
    side->SetHoroskop(Horoscope_.get());
  }
  side->SetPage(page);
  // Gives a new window its position before it is seen, without waiting for the cursor to move.
  CursorUpdate(Globe->CursorPoint.x(), Globe->CursorPoint.y());
  // A minimised map keeps it hidden until the map is back.
  if (isMinimized()) {
    if (sbMethode) sbMethode->setChecked(true);
    return false;
  }
  bool shown = false;
  if (!side->isVisible()) {
    side->show();
    shown = true;
  }
  if (side->isMinimized()) side->showNormal();
  if (sbMethode) sbMethode->setChecked(true);
  return shown;
}

// The side window is just hidden and lives on until the form ends, while the place filter is
// freed, unless it is already closing by itself.
void TAkgForm::HideSideWindows()
{
  if (TdlgAkgZusatz* side = AkgSideWindow())
    if (side->isVisible()) side->hide();
  if (!AkgPlaceFilterClosing()) FreeAkgPlaceFilter();
}

void TAkgForm::sbMethodeClick() { ShowSideWindow(sbMethode->isChecked() ? 0 : -1); }

void TAkgForm::GlobePaint()
{
  if (Globe->ShowCursor()) {
    const int w = Globe->ClientSize().width(), h = Globe->ClientSize().height();
    TMapPoint p;
    QPoint target(w / 2, h / 2);
    // Tries the present cursor, the centre, and then points half a height or half a width from the
    // top left corner. The first that lies on the map is taken; if none does, the centre stays.
    for (const QPoint c : {Globe->CursorPoint, QPoint(w / 2, h / 2), QPoint(h / 2, h / 2), QPoint(w / 2, w / 2)})
      if (Globe->ScreenToGeo(c.x(), c.y(), p)) {
        target = c;
        break;
      }
    // Moves the cursor when its place changes or it is not shown yet, so an ordinary repaint
    // leaves it alone.
    if (target != Globe->CursorPoint || !Globe->CursorShown()) Globe->MoveCursor(target.x(), target.y(), 0, 0);
  }
  // The side window comes back with the map; not from inside a paint.
  if (AkgSettings().SideWindow >= 0 && !AkgSideWindow() && !SideWindowQueued_) {
    SideWindowQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      SideWindowQueued_ = false;
      if (AkgSettings().SideWindow >= 0 && !AkgSideWindow()) ShowSideWindow(AkgSettings().SideWindow);
    });
  }
}

// ---- keyboard and mouse

bool TAkgForm::CursorKey(int key)
{
  // The step grows while a key is held. After a release the counter starts at 1, so the presses
  // reach 10, 19 and 28 and move 1, 1 and 2 pixels; it ends at 406, which is 40 pixels.
  if (KeyRepeat_ < 400) KeyRepeat_ = static_cast<uint16_t>(KeyRepeat_ + 9);
  const int step = std::max(1, KeyRepeat_ / 10);
  QPoint p = Globe->CursorPoint;
  if (key == Qt::Key_Left) p.rx() -= step;
  if (key == Qt::Key_Right) p.rx() += step;
  if (key == Qt::Key_Up) p.ry() -= step;
  if (key == Qt::Key_Down) p.ry() += step;
  const QSize size = Globe->ClientSize();
  p.setX(std::clamp(p.x(), 0, size.width()));
  p.setY(std::clamp(p.y(), 0, size.height()));
  Globe->TrackPoint(p.x(), p.y());
  Globe->CursorPlaced = true;
  // Must stand before CursorUpdate, which reads the stored point when it looks for the nearest
  // line.
  Globe->CursorPoint = p;
  CursorUpdate(p.x(), p.y());
  return true;
}

bool TAkgForm::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Keys with Shift, Ctrl or Alt are left to the shortcuts, so Ctrl with a cursor key scrolls
    // the map instead of moving the cursor.
    if (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
      return QMdiSubWindow::eventFilter(watched, event);
    const int key = k->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter works as a switch: the first press starts a zoom frame at the cursor, the second one
      // completes it. Escape drops the frame and is passed on when there is none.
      if (Globe->ZoomBandShown())
        Globe->FinishZoomBand();
      else
        Globe->BeginZoomBand(Globe->CursorPoint.x(), Globe->CursorPoint.y());
      return true;
    }
    if (key == Qt::Key_Escape && Globe->ZoomBandShown()) {
      Globe->CancelZoomBand();
      return true;
    }
    if (IsCursorKey(key)) return CursorKey(key);
  } else if (event->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(event);
    // A held key also sends releases marked as auto-repeat. Just the real one resets the step, or
    // it could not grow.
    if (IsCursorKey(k->key()) && !k->isAutoRepeat()) KeyRepeat_ = 1;
  } else if (event->type() == QEvent::MouseButtonPress) {
    if (TdlgOrtsAuswahlAkg* f = AkgPlaceFilter(); f && !AkgPlaceFilterClosing()) f->raise();
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

void TAkgForm::GlobeMouse(QMouseEvent& e, int kind)
{
  const QPoint p = e.position().toPoint();
  if (kind == 0) {
    if (TdlgOrtsAuswahlAkg* f = AkgPlaceFilter(); f && !AkgPlaceFilterClosing()) f->raise();
    // The other buttons do not move the cursor; the right one belongs to the globe's zoom.
    if (e.button() != Qt::LeftButton) return;
    MouseHeld_ = true;
    if (QRect(QPoint(0, 0), Globe->ClientSize()).contains(p)) {
      Globe->CursorPlaced = true;
      Globe->CursorPoint = p;
      CursorUpdate(p.x(), p.y());
    }
  } else if (kind == 1) {
    // While dragging, points outside the map area are passed over, and the cursor stays at the
    // last one inside.
    if (MouseHeld_ && QRect(QPoint(0, 0), Globe->ClientSize()).contains(p)) {
      Globe->CursorPoint = p;
      CursorUpdate(p.x(), p.y());
    }
  } else if (e.button() == Qt::LeftButton) {
    MouseHeld_ = false;
  }
}

// ---- navigation

void TAkgForm::sbRClick()
{
  const int w = Globe->ClientSize().width(), h = Globe->ClientSize().height();
  if (Flat()) {
    // A rectangle of the window's size, shifted left by half a width, scrolls the flat map by half
    // a window: at a width of 800 it runs from -400 to 400. The sphere turns by 5 degrees instead,
    // after its present rotation has been pushed.
    Globe->ZoomToScreenRect(QRect(QPoint(-w / 2, 0), QPoint(w / 2, h)));
  } else {
    Globe->PushRotation();
    Globe->SetYRotation(Globe->YRotation() + 5);
  }
}

void TAkgForm::sbLClick()
{
  const int w = Globe->ClientSize().width(), h = Globe->ClientSize().height();
  if (Flat()) {
    // The counterpart of sbRClick: at a width of 800 the new section runs from 400 to 1200.
    Globe->ZoomToScreenRect(QRect(QPoint(w / 2, 0), QPoint(3 * w / 2, h)));
  } else {
    Globe->PushRotation();
    Globe->SetYRotation(Globe->YRotation() - 5);
  }
}

void TAkgForm::sbUClick()
{
  const int w = Globe->ClientSize().width(), h = Globe->ClientSize().height();
  if (Flat()) {
    // Scrolls up by half the height. On the sphere the tilt changes by 15, a larger step than the
    // 5 of a sideways turn.
    Globe->ZoomToScreenRect(QRect(QPoint(0, -h / 2), QPoint(w, h / 2)));
  } else {
    Globe->PushRotation();
    Globe->SetXRotation(Globe->XRotation() + 15);
  }
}

void TAkgForm::sbDClick()
{
  const int w = Globe->ClientSize().width(), h = Globe->ClientSize().height();
  if (Flat()) {
    Globe->ZoomToScreenRect(QRect(QPoint(0, h / 2), QPoint(w, 3 * h / 2)));
  } else {
    Globe->PushRotation();
    Globe->SetXRotation(Globe->XRotation() - 15);
  }
}

void TAkgForm::EnlargeClick()
{
  const int w = Globe->ClientSize().width(), h = Globe->ClientSize().height();
  // Twice the width and height around the same centre: at 800 by 600 the rectangle runs from -400,
  // -300 to 1200, 900. Unlike the scrolling commands it makes no difference between sphere and
  // flat map.
  Globe->ZoomToScreenRect(QRect(QPoint(-w / 2, -h / 2), QPoint(3 * w / 2, 3 * h / 2)));
}

void TAkgForm::sbAllClick()
{
  // Pushed first, so that LastZoomClick can return from the world map.
  Globe->PushView();
  Globe->SetView({});
}

void TAkgForm::LastZoomClick()
{
  if (!Globe->PopView()) ShowMessageForm("", kNoMoreViews, mtInformation, false, 0, "", 0, mbOK);
}

void TAkgForm::CheckSectionChanged()
{
  double lonMin = 0, latMin = 0, latMax = 0, lonMax = 0;
  Globe->GetViewBounds(lonMin, latMin, latMax, lonMax);
  // The four differences are added up in degrees, and up to 0.01 counts as rounding. Beyond that
  // the map no longer shows the chosen preset, and Detail becomes -1, the mark of a free section.
  if (std::abs(lonMin - LastLonMin_) + std::abs(latMin - LastLatMin_) + std::abs(lonMax - LastLonMax_) +
          std::abs(latMax - LastLatMax_) >
      0.01)
    AkgSettings().Detail = -1;
}

// ---- places

void TAkgForm::AddChosenPlace(IPlacePicker& picker)
{
  TPlaceRecord r;
  if (picker.Execute() != 1 || !picker.Chosen(r)) return;
  std::string name = r.name;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  AddPlace(*Globe, name, r.Longitude(), r.Latitude());
  Globe->MapChanged();
}

void TAkgForm::menEinzelortClick()
{
  const std::string name = InputExecute("Name des gewünschten Ortes :");
  if (name.empty() || !PlacePickerFactory()) return;
  std::unique_ptr<IPlacePicker> picker = PlacePickerFactory()(this);
  // The picker is filled before AddChosenPlace runs it; menNextOrtClick does the same with the
  // places near the cursor.
  picker->ListPlacesByName(name);
  AddChosenPlace(*picker);
}

void TAkgForm::menNextOrtClick()
{
  if (!PlacePickerFactory()) return;
  double lon = 0, lat = 0;
  CursorPosition(lon, lat);
  std::unique_ptr<IPlacePicker> picker = PlacePickerFactory()(this);
  picker->ListNearestPlaces(lon, lat);
  AddChosenPlace(*picker);
}

void TAkgForm::menOrteintragenClick()
{
  double lon = 0, lat = 0;
  // Read before the prompt, which shows the position, so the place lands where the user was told
  // it would.
  CursorPosition(lon, lat);
  const std::string name =
      InputExecute("Name des Ortes bei " + FormatLongitude(lon) + "," + FormatLatitude(lat) + ":");
  if (name.empty()) return;
  AddPlace(*Globe, name, lon, lat);
  Globe->MapChanged();
}

void TAkgForm::menCapitalsClick(bool fromMenu)
{
  TCartographySettings& s = AkgSettings();
  // From the menu the mark goes into the settings; otherwise the settings go into the mark.
  // setChecked does not emit triggered, so the second way does not come back here.
  if (fromMenu)
    s.Capitals = menCapitals->isChecked();
  else
    menCapitals->setChecked(s.Capitals);
  Globe->SetShowCity(s.Capitals);
}

void TAkgForm::menOrtsAuswahlClick()
{
  TdlgOrtsAuswahlAkg* filter = CreateAkgPlaceFilter(this);
  // The line overlay may be missing, and then the filter opens without lines to choose from.
  if (TGlobeOverlay* lines = Globe->Overlay(kLineOverlay))
    for (int i = 0; i < lines->ObjectCount(); ++i)
      filter->AddLine(static_cast<TGlobeAkgObject*>(lines->Object(i)));
  // Removing old places can be chosen just when the map has some.
  filter->ckOrteEntfernen->setEnabled(Globe->Overlay(kPlaceOverlay)->ObjectCount() > 0);
  CursorUpdate(Globe->CursorPoint.x(), Globe->CursorPoint.y());
  filter->OnSearch = [this](TdlgOrtsAuswahlAkg&) { PlaceSearch(); };
  filter->show();
  filter->raise();
}

void TAkgForm::PlaceSearch()
{
  TdlgOrtsAuswahlAkg* filter = AkgPlaceFilter();
  if (!filter) return;
  const TCartographySettings& s = AkgSettings();
  double poleLat = 90, poleLon = 0;
  int flags = s.PlaceFlags;
  if (TGlobeAkgObject* line = filter->SelectedLine()) {
    poleLat = line->GetPoleLatitude();
    poleLon = line->GetPoleLongitude();
  } else {
    // Without a line the other tests still run.
    flags &= ~4;
  }
  bool removed = false;
  if (filter->ckOrteEntfernen->isChecked()) {
    TGlobeOverlay* places = Globe->Overlay(kPlaceOverlay);
    // Runs from the end, so that taking an object out does not shift the ones still to come.
    for (int i = places->ObjectCount() - 1; i >= 0; --i) {
      places->Object(i)->Remove();
      removed = true;
    }
  }
  if (s.PlaceFlags != 0 && flags != 0) {
    COrtSet set;
    TMapCityFilter f;
    f.flags = flags;
    f.minSize = s.PlaceSize;
    f.radiusKm = s.PlaceRadius;
    f.distanceKm = s.PlaceDistance;
    // Each successful call leaves its find in set.FoundPlace, which is copied to the map before
    // the next call replaces it; false ends the search.
    while (set.NextMapCity(filter->Longitude(), filter->Latitude(), poleLat, poleLon, f))
      AddPlace(*Globe, set.FoundPlace.GetName(), set.FoundPlace.GetLongitude(), set.FoundPlace.GetLatitude());
    Globe->MapChanged();
  } else if (removed) {
    Globe->MapChanged();
  }
}

// ---- options, printing, saving

void TAkgForm::sbPlanetenClick()
{
  if (!AkgPointSelectionHook()) return;
  // The hook gets the settings' own selection to change. True means it was changed, and the lines
  // are drawn anew.
  if (AkgPointSelectionHook()(AkgSettings().Lines)) BuildMap();
}

void TAkgForm::sbOptionenClick()
{
  // Must come before the dialog loads: if the user has moved the map since, the dialog then marks
  // no preset instead of the old one.
  CheckSectionChanged();
  TdlgAkg dialog(this);
  if (dialog.Execute() != 1) return;
  popInfoItemClick(-1);
  // BuildMap does not set the grid, so a change made in the dialog has to be passed on here.
  Globe->SetDrawGrid(AkgSettings().Grid ? TDrawGrid::dgBehind : TDrawGrid::dgNone);
  BuildMap();
  // Takes the section as the globe really shows it as the new base for comparison, so that the
  // change made by the dialog itself does not count as a move by the user.
  Globe->GetViewBounds(LastLonMin_, LastLatMin_, LastLatMax_, LastLonMax_);
}

void TAkgForm::sbDruckClick()
{
  int32_t& orientation = PrintOrientation();
  const int32_t kept = orientation;
  // The print orientation is shared with the rest of the program. The destructor puts the old
  // value back on each way out, also on the early return below or when the hook throws.
  struct TRestore {
    int32_t& Value;
    int32_t Kept;
    ~TRestore() { Value = Kept; }
  } restore{orientation, kept};
  orientation = AkgPrintOrientation();
  if (!AkgPrintHook()) return;
  TAkgPrintRequest request;
  request.Horoscope = Horoscope_.get();
  request.Heading = AkgMethodHeading(AkgSettings().Kind);
  // The hook decides on the page and calls this when it is time to draw. It refers to the form and
  // the horoscope, so it must not be kept beyond their life.
  request.Draw = [this](QPainter& painter, const QRect& area, int top, int headingHeight) {
    PrintMapPage(*Globe, painter, area, top, headingHeight);
  };
  AkgPrintHook()(request);
}

void TAkgForm::sbSaveClick()
{
  if (!AkgMetafileDialogHook()) return;
  std::string fileName;
  // False or an empty name means that no file was chosen, and nothing is written.
  if (!AkgMetafileDialogHook()("Astro-Karte", fileName) || fileName.empty()) return;
  std::string error;
  if (!Globe->SaveToMetafile(fileName, &error) && !error.empty())
    ShowMessageForm("", error, mtError, false, 0, "", 0, mbOK);
}

void TAkgForm::closeEvent(QCloseEvent* event)
{
  // The form is deleted on close, so closing in the middle of a drawing pass would take the globe
  // away from under its own painting. The close is refused, and the user can repeat it.
  if (Globe->IsPainting()) {
    event->ignore();
    return;
  }
  HideSideWindows();
  QMdiSubWindow::closeEvent(event);
}
