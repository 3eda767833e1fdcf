/*
 * Lets the user switch the 39 planet-table positions on and off with three rows of toggle buttons,
 * by mouse or keyboard. SetupForWindow must come first: it keeps the call and copies its
 * selections into the slots. ShowModal then has FormShow rebuild the buttons and choose the tabs
 * by the call's target, and runs the dialog. Page n edits slot n; the buttons hold the state of
 * the visible page until PageChange moves it into its slot. OK and Test write the slots to the
 * settings, and Test also calls the window back while the dialog stays open.
 */
#include "shell/planet_selection_dialog.h"

#include "calc/horoscope_services.h"
#include "core/astro_font.h"
#include "core/dialogs.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int kSectionDialogs = 416;
constexpr int kHelpFirstPage = 701;
constexpr int kHelpSecondPage = 503;
constexpr int kPositions = 39;
// Three rows of 13 cover the 39 positions exactly. RowOf and MoveVertical rest on this and treat
// the push buttons as a fourth row.
constexpr int kColumns = 13;
constexpr int kRing = kPositions + 3;
constexpr int kItemOk = kPositions;
constexpr int kItemTest = kPositions + 1;
constexpr int kItemCancel = kPositions + 2;
constexpr int kFrameLeft = 8;
constexpr int kFrameTop = 30;
constexpr int kFrameHeight = 172;
constexpr int kPanelHeight = 30;
constexpr int kFirstFormulaPoint = 71;
constexpr int kLastFormulaPoint = 91;

TdlgPlanetenAuswahl* g_instance = nullptr;

// In the default rounding mode halves go to the even neighbour: 8.5 gives 8, 9.5 gives 10.
int RoundEven(double x) { return static_cast<int>(std::nearbyint(x)); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TdlgPlanetenAuswahl* dlgPlanetenAuswahl() { return g_instance; }
void SetPlanetenAuswahlInstance(TdlgPlanetenAuswahl* dialog) { g_instance = dialog; }

// Scales proportions set for a frame 172 pixels high. That height gives S = 30, M = T = 16 and G =
// 24, so the three rows end at 16 + 3 * 30 + 2 * 24 = 154; half the height gives 15, 8 and 12.
TToggleMetrics ToggleMetricsFor(int h)
{
  TToggleMetrics m;
  m.S = RoundEven(30.0 * h / 172);
  m.M = m.T = RoundEven(16.0 * h / 172);
  m.G = RoundEven(24.0 * h / 172);
  return m;
}

TdlgPlanetenAuswahl::TdlgPlanetenAuswahl(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgPlanetenAuswahl");
  setWindowTitle("Planetenauswahl");
  QFont font("Arial");
  font.setPixelSize(13);
  setFont(font);

  TabbedNotebook1 = new QTabBar(this);
  TabbedNotebook1->setObjectName("TabbedNotebook1");
  TabbedNotebook1->setGeometry(kFrameLeft, 4, 300, kFrameTop - 4);
  TabbedNotebook1->setFocusPolicy(Qt::NoFocus);
  connect(TabbedNotebook1, &QTabBar::currentChanged, this, [this](int page) {
    if (page < 0) return;
    // PageChange must know whose state the buttons still show, so the old page is kept before
    // Page_ is overwritten.
    const int leaving = Page_;
    Page_ = page;
    PageChange(leaving, page);
  });

  bvFrame = new QFrame(this);
  bvFrame->setObjectName("bvFrame");
  bvFrame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  bvFrame->setLineWidth(2);
  bvFrame->setGeometry(kFrameLeft, kFrameTop, 400, kFrameHeight);

  // The rim around the current toggle button, parked outside the frame until SetCurrent places it.
  Bevel1 = new QFrame(bvFrame);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setGeometry(-100, -100, 10, 10);

  pnBtn = new QWidget(this);
  pnBtn->setObjectName("pnBtn");
  btOk = new QPushButton("OK", pnBtn);
  btTest = new QPushButton("&Test", pnBtn);
  btCancel = new QPushButton("Abbrechen", pnBtn);
  btOk->setObjectName("btOk");
  btTest->setObjectName("btTest");
  btCancel->setObjectName("btCancel");
  int x = 0;
  for (QPushButton* b : {btOk, btTest, btCancel}) {
    // Without auto-default, moving the focus to Test or Cancel does not take the default role from
    // OK.
    b->setAutoDefault(false);
    b->setGeometry(x, 2, 88, 26);
    b->installEventFilter(this);
    x += 96;
  }
  btOk->setDefault(true);
  // After the loop x is 288; taking off the last gap of 8 leaves 280, the true width of the three
  // buttons, which FormShow needs for centring.
  pnBtn->resize(x - 8, kPanelHeight);
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btTest, &QPushButton::clicked, this, [this] { btTestClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

  // Holds the keyboard focus while a toggle button is current: the toggle
  // buttons themselves take no focus.
  Button1 = new QCheckBox(this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(-200, -200, 20, 20);
  Button1->installEventFilter(this);

  AttachExtBasis(this, 0, kSectionDialogs, "dlgPlanetenAuswahl", 0);
  PrepareDialog(this);
}

TdlgPlanetenAuswahl::~TdlgPlanetenAuswahl()
{
  if (g_instance == this) g_instance = nullptr;
  ReleaseExtBasis(this);
}

// Replaces one slot with a copy, so the caller's vector is not touched by the dialog. Null empties
// the slot, and a slot number outside 0..2 is ignored.
void TdlgPlanetenAuswahl::SetSelection(int slot, const TSelection* selection)
{
  if (slot < 0 || slot > 2) return;
  Slots_[static_cast<size_t>(slot)].reset();
  if (selection) {
    TSelection copy = *selection;
    // With exactly 40 entries a position 1..39 can index the vector directly. A shorter selection
    // is padded with "off", a longer one is cut.
    copy.resize(kPositions + 1, 0);
    Slots_[static_cast<size_t>(slot)] = std::move(copy);
  }
}

void TdlgPlanetenAuswahl::SetupForWindow(const TPlanetSelectionCall& call)
{
  Call_ = call;
  SetSelection(0, call.Selection1 ? &*call.Selection1 : nullptr);
  SetSelection(1, call.Selection2 ? &*call.Selection2 : nullptr);
  SetSelection(2, call.Selection3 ? &*call.Selection3 : nullptr);
}

// Null for an empty slot or a bad number. The pointer leads into the dialog's own copy, so it ends
// with the next SetSelection on that slot; clicks on the visible page appear in it only after a
// page change, OK or Test.
const TSelection* TdlgPlanetenAuswahl::GetSelection(int slot) const
{
  if (slot < 0 || slot > 2 || !Slots_[static_cast<size_t>(slot)]) return nullptr;
  return &*Slots_[static_cast<size_t>(slot)];
}

QToolButton* TdlgPlanetenAuswahl::Toggle(int position) const
{
  return position >= 1 && position <= static_cast<int>(Toggles_.size()) ? Toggles_[static_cast<size_t>(position - 1)]
                                                                         : nullptr;
}

// Prepares every showing from scratch, so the buttons follow the planet table as it is now. The
// order matters: metrics, buttons, form size, tabs, and last the state of page 0.
void TdlgPlanetenAuswahl::FormShow()
{
  Showing_ = true;
  Metrics_ = ToggleMetricsFor(bvFrame->height());
  const auto [S, M, T, G] = Metrics_;

  // Lets go of the current button while the old ones still exist; after the deletion Current_
  // would count into an empty list.
  SetCurrent(-1);
  for (QToolButton* b : Toggles_) delete b;
  Toggles_.clear();
  const IHoroscopeSettings& settings = HoroscopeSettings();
  CParameter* p = Parameter();
  const CAstroFont* astro = p ? SymbolFontOf(*p) : nullptr;
  const TDisplayState* display = p ? DisplayStateOf(*p) : nullptr;
  for (int position = 1; position <= kPositions; ++position) {
    const int row = (position - 1) / kColumns, column = (position - 1) % kColumns;
    auto* b = new QToolButton(bvFrame);
    b->setObjectName(QStringLiteral("sbPlanet%1").arg(position));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setProperty("tag", -position);
    b->setGeometry(M + column * S, T + row * (S + G), S, S);
    const PointCode code = settings.PointAtPosition(position);
    if (astro) {
      const TResolvedGlyph glyph = astro->ResolveGlyph(astro->GlyphFor(26, static_cast<uint8_t>(code)));
      QFont f(glyph.Family);
      f.setPixelSize(RoundEven(0.9 * S));
      b->setFont(f);
      b->setText(QString::fromUcs4(&glyph.Char, 1));
    } else {
      b->setText(Q(PlanetName(code)).left(2));
    }
    std::string hint = PlanetName(code);
    // Formula points show their number and formula text instead of a name: code 73 gives n = 2 and
    // a hint starting with "F2:".
    if (code >= kFirstFormulaPoint && code <= kLastFormulaPoint) {
      const int n = code - kFirstFormulaPoint;
      hint = "F" + std::to_string(n) + ":" + (display ? display->Display.Formulas[static_cast<size_t>(n)] : "");
    }
    b->setToolTip(Q(hint));
    b->setChecked(Slots_[0] && (*Slots_[0])[static_cast<size_t>(position)] != 0);
    connect(b, &QToolButton::clicked, this, [this, position] { SetCurrent(position - 1); });
    b->show();
    Toggles_.push_back(b);
  }

  // With S = 30 and M = 16 the form is 2 * 8 + 13 * 30 + 2 * 16 = 438 wide and the button panel
  // starts at (438 - 280) / 2 = 79. QRect's bottom() is the last pixel inside, hence the + 1
  // before each gap of 8.
  const int clientWidth = 2 * bvFrame->x() + kColumns * S + 2 * M;
  setFixedWidth(clientWidth);
  bvFrame->resize(clientWidth - 2 * bvFrame->x(), bvFrame->height());
  pnBtn->move((clientWidth - pnBtn->width()) / 2, bvFrame->geometry().bottom() + 1 + 8);
  setFixedHeight(pnBtn->geometry().bottom() + 1 + 8);

  SetCurrent(0);

  {
    // Removing and adding tabs changes the current index. Blocked signals keep the handler from
    // running PageChange in the middle of the rebuilding.
    const QSignalBlocker block(TabbedNotebook1);
    while (TabbedNotebook1->count() > 0) TabbedNotebook1->removeTab(0);
  }
  FirstPage_ = LastPage_ = 0;
  QStringList pages;
  switch (Call_.Target) {
    case TSelectionTarget::None:
    case TSelectionTarget::Details:
      pages = {"ein/aus"};
      break;
    case TSelectionTarget::Chart:
      if (Call_.HoroscopeCount == 2) pages = {"Innen-Horoskop", QString::fromUtf8("Außen-Horoskop")};
      else if (Call_.HoroscopeCount >= 3) pages = {"Vorgabe"};
      else pages = {"ein/aus"};
      break;
    case TSelectionTarget::Pair:
      pages = {"Horoskop A", "Horoskop B"};
      break;
    case TSelectionTarget::TimeGraphSide:
      pages = {"Innen-Horoskop", QString::fromUtf8("Außen-Horoskop")};
      break;
    case TSelectionTarget::Map:
      pages = {"Vorgabe"};
      break;
  }
  {
    const QSignalBlocker block(TabbedNotebook1);
    for (const QString& caption : pages) TabbedNotebook1->addTab(caption);
  }
  LastPage_ = static_cast<int>(pages.size()) - 1;
  // Without a window to try the selection on "&Test" is out of sight, and
  // out of the keys' reach too.
  btTest->setVisible(Call_.Target != TSelectionTarget::None);

  {
    const QSignalBlocker block(TabbedNotebook1);
    TabbedNotebook1->setCurrentIndex(0);
  }
  Page_ = 0;
  PageChange(0, 0);
  Showing_ = false;
}

// Saves the buttons into the slot of the page being left, then loads the slot of the page being
// entered. A page whose slot is empty is neither saved nor loaded.
void TdlgPlanetenAuswahl::PageChange(int leaving, int entering)
{
  SetHelpContextAll(this, entering == 0 ? kHelpFirstPage : kHelpSecondPage);
  // While FormShow runs the slot is the source, so nothing is written back from the buttons.
  if (leaving >= FirstPage_ && leaving <= LastPage_ && !Showing_ && Slots_[static_cast<size_t>(leaving)]) {
    TSelection& slot = *Slots_[static_cast<size_t>(leaving)];
    for (int p = 1; p <= static_cast<int>(Toggles_.size()); ++p)
      slot[static_cast<size_t>(p)] = Toggles_[static_cast<size_t>(p - 1)]->isChecked() ? 1 : 0;
  }
  if (entering >= FirstPage_ && entering <= LastPage_ && Slots_[static_cast<size_t>(entering)]) {
    const TSelection& slot = *Slots_[static_cast<size_t>(entering)];
    for (int p = 1; p <= static_cast<int>(Toggles_.size()); ++p)
      Toggles_[static_cast<size_t>(p - 1)]->setChecked(slot[static_cast<size_t>(p)] != 0);
  }
  // Loading may have changed the current button's state, so it is made current again to give the
  // rim its matching sunken or raised look.
  if (Current_ >= 0 && Current_ < kPositions) SetCurrent(Current_);
}

// Writes the slots to the settings; an empty slot leaves its setting as it was. For the map only
// slot 0 counts, otherwise slots 0 and 1 go to the two charts.
void TdlgPlanetenAuswahl::StoreSelections()
{
  // Leaving and entering the same page saves the visible buttons into their slot, which otherwise
  // happens only on a change of tabs.
  PageChange(Page_, Page_);
  CParameter* p = Parameter();
  if (!p) return;
  if (Call_.Target == TSelectionTarget::Map) {
    if (Slots_[0]) p->Main.Cartography.Lines = *Slots_[0];
    return;
  }
  TDisplayState* display = DisplayStateOf(*p);
  if (!display) return;
  if (Slots_[0]) display->Display.Chart1Points = *Slots_[0];
  if (Slots_[1]) display->Display.Chart2Points = *Slots_[1];
}

void TdlgPlanetenAuswahl::btOkClick()
{
  StoreSelections();
  done(mrOk);
}

void TdlgPlanetenAuswahl::btTestClick()
{
  // The window is called after the settings are written, so it can already find the new selection
  // there.
  StoreSelections();
  if (Call_.ApplyToWindow) Call_.ApplyToWindow();
}

QWidget* TdlgPlanetenAuswahl::RingWidget(int item) const
{
  if (item >= 0 && item < static_cast<int>(Toggles_.size())) return Toggles_[static_cast<size_t>(item)];
  if (item == kItemOk) return btOk;
  if (item == kItemTest) return btTest;
  if (item == kItemCancel) return btCancel;
  return nullptr;
}

// Moves the keyboard position to a ring item; an item outside the ring, such as -1, only clears
// it. The old button is restored first, so calling this with the current item is harmless and
// refreshes the rim.
void TdlgPlanetenAuswahl::SetCurrent(int item)
{
  const int S = Metrics_.S;
  if (Current_ >= 0 && Current_ < static_cast<int>(Toggles_.size())) {
    QToolButton* old = Toggles_[static_cast<size_t>(Current_)];
    old->setGeometry(old->x() - 1, old->y() - 1, S, S);
  }
  Current_ = item;
  if (item >= 0 && item < static_cast<int>(Toggles_.size())) {
    QToolButton* b = Toggles_[static_cast<size_t>(item)];
    Bevel1->setFrameStyle(QFrame::Panel | (b->isChecked() ? QFrame::Sunken : QFrame::Raised));
    Bevel1->setGeometry(b->x(), b->y(), S, S);
    Bevel1->lower();
    // The button shrinks by one pixel on each side, from 30 to 28 at S = 30, and so uncovers the
    // rim lying beneath it. The restoring step above and LeftOf undo exactly this shift.
    b->setGeometry(b->x() + 1, b->y() + 1, S - 2, S - 2);
    // Button1 takes the keys for the toggle button, and its event filter passes them to HandleKey.
    Button1->setFocus();
  } else if (QWidget* w = RingWidget(item)) {
    Bevel1->move(-100, -100);
    w->setFocus();
  } else {
    Bevel1->move(-100, -100);
  }
}

// Asks isHidden and not isVisible, because the latter is also false as long as the dialog itself
// is not on screen.
bool TdlgPlanetenAuswahl::InRing(int item) const { return item != kItemTest || !btTest->isHidden(); }

// Stops at Cancel instead of wrapping round. With Test hidden the step from OK (39) skips 40 and
// lands on 41; without a current item it starts at 0.
void TdlgPlanetenAuswahl::MoveNext()
{
  if (Current_ < 0 || Current_ >= kRing) SetCurrent(0);
  else if (Current_ < kItemCancel) SetCurrent(InRing(Current_ + 1) ? Current_ + 1 : Current_ + 2);
}

// The mirror of MoveNext: it stops at item 0, and without a current item it starts at Cancel.
void TdlgPlanetenAuswahl::MovePrevious()
{
  if (Current_ < 0 || Current_ >= kRing) SetCurrent(kItemCancel);
  else if (Current_ > 0) SetCurrent(InRing(Current_ - 1) ? Current_ - 1 : Current_ - 2);
}

int TdlgPlanetenAuswahl::RowOf(int item) const { return item >= kPositions ? 3 : item / kColumns; }

int TdlgPlanetenAuswahl::LeftOf(int item) const
{
  if (item >= 0 && item < static_cast<int>(Toggles_.size())) {
    const QToolButton* b = Toggles_[static_cast<size_t>(item)];
    return item == Current_ ? b->x() - 1 : b->x();
  }
  if (QWidget* w = RingWidget(item)) return w->mapTo(this, QPoint(0, 0)).x();
  return 0;
}

// Goes one row up or down, wrapping over the four rows: up from row 0 is (0 - 1 + 4) % 4 = 3, the
// push buttons.
void TdlgPlanetenAuswahl::MoveVertical(int step)
{
  if (Current_ < 0 || Current_ >= kRing) return;
  const int row = (RowOf(Current_) + step + 4) % 4;
  const int left = LeftOf(Current_);
  if (row == 3) {
    // Toggle buttons count from the frame, the push buttons from the form.
    const int formLeft = Current_ < kPositions ? left + bvFrame->x() : left;
    // Picks the push button whose span holds the left edge. With Test starting at 175 and Cancel
    // at 271, column 5 (174) leads to OK, column 6 (204) to Test and column 9 (294) to Cancel.
    if (formLeft < LeftOf(kItemTest)) SetCurrent(kItemOk);
    else if (formLeft < LeftOf(kItemCancel)) SetCurrent(InRing(kItemTest) ? kItemTest : kItemOk);
    else SetCurrent(kItemCancel);
    return;
  }
  const int S = Metrics_.S, M = Metrics_.M;
  // From Cancel at 271 this is (271 - 16) / 30 = 8.5, rounded to column 8.
  const int column = std::max(0, RoundEven(static_cast<double>(left - M) / S));
  const int x = M + column * S, y = Metrics_.T + row * (S + Metrics_.G);
  for (int i = 0; i < static_cast<int>(Toggles_.size()); ++i) {
    const QToolButton* b = Toggles_[static_cast<size_t>(i)];
    // The current button stands one pixel inside its cell, so that shift is taken out before
    // comparing.
    const int bx = i == Current_ ? b->x() - 1 : b->x(), by = i == Current_ ? b->y() - 1 : b->y();
    if (std::abs(bx - x) <= 2 && std::abs(by - y) <= 2) {
      SetCurrent(i);
      return;
    }
  }
}

// Sets the given state, or flips it without one, then moves on, so repeated keys work along the
// row. setChecked does not emit clicked, so the step to the next item is not undone by the click
// handler.
void TdlgPlanetenAuswahl::ToggleCurrent(std::optional<bool> down)
{
  if (Current_ < 0 || Current_ >= static_cast<int>(Toggles_.size())) return;
  QToolButton* b = Toggles_[static_cast<size_t>(Current_)];
  b->setChecked(down ? *down : !b->isChecked());
  MoveNext();
}

bool TdlgPlanetenAuswahl::HandleKey(int key)
{
  switch (key) {
    case Qt::Key_Space:
      // On a push button Space is left unhandled, so the focused button receives it and is pressed
      // as usual.
      if (Current_ < 0 || Current_ >= kPositions) return false;
      ToggleCurrent(std::nullopt);
      return true;
    case Qt::Key_PageUp:
      SetCurrent(0);
      return true;
    case Qt::Key_PageDown:
      SetCurrent(kItemOk);
      return true;
    case Qt::Key_Left:
      MovePrevious();
      return true;
    case Qt::Key_Right:
      MoveNext();
      return true;
    case Qt::Key_Up:
      MoveVertical(-1);
      return true;
    case Qt::Key_Down:
      MoveVertical(1);
      return true;
    case Qt::Key_Plus:
      if (Current_ < 0 || Current_ >= kPositions) return false;
      ToggleCurrent(true);
      return true;
    case Qt::Key_Minus:
      if (Current_ < 0 || Current_ >= kPositions) return false;
      ToggleCurrent(false);
      return true;
    default:
      return false;
  }
}

bool TdlgPlanetenAuswahl::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl and Alt combinations pass through, which keeps the Alt shortcut of "&Test" working. A
    // handled key is swallowed, so Qt does not also move the focus with the arrows.
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && HandleKey(key->key())) return true;
  }
  return QDialog::eventFilter(watched, event);
}

int TdlgPlanetenAuswahl::ShowModal()
{
  FormShow();
  // Clears the result of the previous showing, since the same instance is used again.
  setResult(mrNone);
  return RunModalDialog("TdlgPlanetenAuswahl", this, [this] { return exec(); });
}
