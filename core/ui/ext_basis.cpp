#include "core/ui/ext_basis.h"

#include "core/color_value.h"
#include "core/data_dirs.h"
#include "core/ini_file.h"
#include "core/parameter.h"
#include "core/texts.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

// Window states as stored.
enum : uint8_t { kStateNormal = 0, kStateMinimised = 1, kStateMaximised = 2 };

class TExtBasisRegistry {
public:
  static std::unordered_map<const QObject*, std::unique_ptr<TExtBasis>>& Map()
  {
    static std::unordered_map<const QObject*, std::unique_ptr<TExtBasis>> map;
    return map;
  }

  static void Connect(TExtBasis& helper)
  {
    QObject* c = helper.Component_;
    helper.Destroyed_ = QObject::connect(c, &QObject::destroyed, [c] { Map().erase(c); });
  }

  static void Disconnect(TExtBasis& helper) { QObject::disconnect(helper.Destroyed_); }

  static std::unique_ptr<TExtBasis> Take(const QObject* component)
  {
    auto it = Map().find(component);
    if (it == Map().end()) return nullptr;
    std::unique_ptr<TExtBasis> helper = std::move(it->second);
    Map().erase(it);
    Disconnect(*helper);
    return helper;
  }
};

namespace {

// A window of its own: the forms of the program. Menus are popup windows of
// Qt but belong to the form that holds them.
bool IsForm(const QObject* o)
{
  const auto* w = qobject_cast<const QWidget*>(o);
  if (!w) return false;
  if (qobject_cast<const QMainWindow*>(w) || qobject_cast<const QMdiSubWindow*>(w) ||
      qobject_cast<const QDialog*>(w))
    return true;
  if (auto* sub = qobject_cast<const QMdiSubWindow*>(w->parentWidget()); sub && sub->widget() == w)
    return true;
  return w->isWindow() && !qobject_cast<const QMenu*>(w);
}

const QObject* OwnerForm(const QObject* o)
{
  for (const QObject* p = o ? o->parent() : nullptr; p; p = p->parent())
    if (IsForm(p)) return p;
  return nullptr;
}

QRect ScreenArea(const QWidget* w)
{
  QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

QRect FreeScreenArea(const QWidget* w)
{
  QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

uint8_t StateOf(const QWidget* w)
{
  if (w->windowState() & Qt::WindowMinimized) return kStateMinimised;
  if (w->windowState() & Qt::WindowMaximized) return kStateMaximised;
  return kStateNormal;
}

void ApplyState(QWidget* w, uint8_t state)
{
  Qt::WindowStates s = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == kStateMinimised) s |= Qt::WindowMinimized;
  else if (state == kStateMaximised) s |= Qt::WindowMaximized;
  w->setWindowState(s);
}

// The place as stored: left, top, height, width.
TIniRect ToStored(const QRect& r) { return TIniRect{r.left(), r.top(), r.height(), r.width()}; }
QRect FromStored(const TIniRect& r) { return QRect(r.Left, r.Top, r.Bottom, r.Right); }
// All screens together, as the window system places windows on them.
QRect Desktop(const QWidget* w)
{
  QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s ? s->virtualGeometry() : QRect(0, 0, 1024, 768);
}

// A stored place larger than all screens together, or beyond them, comes from
// a damaged file: the window would be lost, and a chart window would ask for a
// picture of gigabytes. The stored numbers are compared as they stand: a
// rectangle built of them first could reach beyond the integers.
bool IsUsable(const TIniRect& r, const QWidget* w)
{
  if (!(r.Left >= 0 && r.Top >= 0 && r.Right > 0 && r.Bottom > 0)) return false;
  const QRect desktop = Desktop(w);
  // Right holds the height, Bottom the width.
  return r.Bottom <= desktop.width() && r.Right <= desktop.height() && r.Left <= desktop.right() &&
         r.Top <= desktop.bottom();
}

// 9/10 of the free area, a twentieth in from its top left corner.
QRect NineTenths(const QRect& area)
{
  return QRect(area.left() + area.width() / 20, area.top() + area.height() / 20,
               area.width() * 9 / 10, area.height() * 9 / 10);
}

IExtBasisShell* ShellOf(QMdiArea* area)
{
  return area ? dynamic_cast<IExtBasisShell*>(area->window()) : nullptr;
}

TIniFont ToIniFont(const QWidget* w)
{
  const QFont f = w->font();
  TIniFont r;
  r.Name = f.family().toStdString();
  r.Size = f.pointSize() > 0 ? f.pointSize() : 10;
  r.Color = QColorToColorValue(w->palette().color(QPalette::Text));
  r.Bold = f.bold();
  r.Italic = f.italic();
  r.Underline = f.underline();
  r.StrikeOut = f.strikeOut();
  return r;
}

void ApplyIniFont(QWidget* w, const TIniFont& r)
{
  QFont f = w->font();
  if (!r.Name.empty()) f.setFamily(QString::fromStdString(r.Name));
  f.setPointSize(r.Size > 0 ? r.Size : 10);
  f.setBold(r.Bold);
  f.setItalic(r.Italic);
  f.setUnderline(r.Underline);
  f.setStrikeOut(r.StrikeOut);
  w->setFont(f);
  QPalette p = w->palette();
  const QColor c = ColorValueToQColor(r.Color);
  p.setColor(QPalette::Text, c);
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
}

// Keeps the place a window had in its normal state.
class TPlaceTracker : public QObject {
public:
  TPlaceTracker(QWidget* window, QRect* normal) : Normal_(normal)
  {
    window->installEventFilter(this);
    if (!(window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
      *Normal_ = window->geometry();
  }
  bool eventFilter(QObject* o, QEvent* e) override
  {
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize) {
      auto* w = static_cast<QWidget*>(o);
      if (!(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        *Normal_ = w->geometry();
    }
    return false;
  }

private:
  QRect* Normal_;
};

// The frame the window system draws around a window: none before it shows,
// and none on a platform without frames. A window that has just hidden still
// knows the frame it had.
QMargins ShownFrame(const QWidget* w)
{
  const QWindow* h = w->windowHandle();
  return h ? h->frameMargins() : QMargins();
}

// Where the corner of the window's frame stands, as Qt knows it now: its
// window's place from the last event of the window system, less the frame
// margins, which Qt asks the window system for anew after an event. Right
// while the window is shown in its frame; as the window hides, the window
// manager takes the frame away while the events that tell of it are yet to
// come, and the client area's corner would be taken for the frame's.
QPoint FrameCorner(const QWidget* w)
{
  const QWindow* h = w->windowHandle();
  return h ? h->framePosition() : w->pos();
}

// A window the user cannot resize: window managers draw no grip on it.
bool FixedSize(const QWidget* w) { return w->minimumSize() == w->maximumSize(); }

// The frames the window system drew around the last window that hid, one
// that the user can resize and one that he cannot: the ones the next are
// going to get.
QMargins g_LastFrame[2];

// The frame a window about to show will get: the one it had when it showed
// before, or the one the platform knows already, else the one of the last
// dialog, else the one of another window of the program shown in its normal
// state (a maximised window may lack the borders), else any.
QMargins ExpectedFrame(const QWidget* w, const QMargins& own)
{
  if (!own.isNull()) return own;
  if (!ShownFrame(w).isNull()) return ShownFrame(w);
  if (!g_LastFrame[FixedSize(w)].isNull()) return g_LastFrame[FixedSize(w)];
  QMargins any;
  std::vector<const QWidget*> others;
  if (w->parentWidget()) others.push_back(w->parentWidget()->window());
  for (const QWidget* top : QApplication::topLevelWidgets()) others.push_back(top);
  for (const QWidget* other : others) {
    if (other == w || !other->isVisible() || qobject_cast<const QMenu*>(other)) continue;
    const QMargins m = ShownFrame(other);
    if (m.isNull()) continue;
    if (!(other->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return m;
    if (any.isNull()) any = m;
  }
  return any;
}

// The free area of the screen a window opens on: the one of `corner` when
// given, or the one its owner is shown on.
QRect OpeningArea(const QWidget* w, const QPoint* corner)
{
  QScreen* screen = corner ? QGuiApplication::screenAt(*corner) : nullptr;
  if (!screen && w->parentWidget()) screen = w->parentWidget()->window()->screen();
  if (!screen) screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

QRect OnScreen(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

QPoint Centred(const QRect& area, const QSize& frame)
{
  return QPoint(area.left() + (area.width() - frame.width()) / 2, area.top() + (area.height() - frame.height()) / 2);
}

// Puts the corner of the window's frame at `corner`. The window system puts
// the frame there as it maps the window, whatever frame it draws: Qt would
// take a place set before the window is mapped for the client area's, and the
// window would open a caption's height higher.
void PutFrame(QWidget* w, const QPoint& corner)
{
  QWindow* h = w->windowHandle();
  if (!h) {
    w->move(corner);
  } else if (!h->isVisible()) {
    // Not mapped yet (showing, or growing as it shows). The widget and its
    // window agree on size and place first, so that mapping does not set
    // them again as the client area's. A platform that knows the frame
    // before it maps the window puts the client area inside it.
    const QMargins known = h->frameMargins();
    w->setGeometry(QRect(corner + QPoint(known.left(), known.top()), w->size()));
    h->resize(w->size());
    h->setFramePosition(corner);
  } else if (h->framePosition() != corner) {
    h->setFramePosition(corner);
  }
}

}  // namespace

TWindowPlacement::TWindowPlacement(QWidget* window, QPoint corner, bool stored)
    : Window_(window), Corner_(corner), Placed_(corner), Seen_(corner), Hidden_(window->pos()), Stored_(stored)
{
  window->installEventFilter(this);
}

TWindowPlacement::~TWindowPlacement() = default;

QPoint TWindowPlacement::Corner() const
{
  return Window_ && Window_->isVisible() ? Seen_ : Corner_;
}

bool TWindowPlacement::Untouched() const { return Window_ && Window_->pos() == Placed_; }

void TWindowPlacement::SetCorner(QPoint corner)
{
  Corner_ = corner;
  Stored_ = true;
  if (Window_ && Window_->isVisible()) Place(false);
}

void TWindowPlacement::SetBeside(QWidget* owner, QWidget* keepFree)
{
  Owner_ = owner;
  KeepFree_ = keepFree;
}

bool TWindowPlacement::eventFilter(QObject* o, QEvent* e)
{
  QWidget* w = Window_;
  if (!w || Placing_) return false;
  if (o != w) {
    // Shown in its frame: a window given its first place with the frame it
    // was expected to get is placed again with the one it got, once.
    if (e->type() == QEvent::Expose && Default_ && !Checked_ && w->windowHandle()->isExposed() &&
        FrameCorner(w) == Placed_) {
      Checked_ = true;
      Place(false);
    }
    return false;
  }
  switch (e->type()) {
  case QEvent::Show: Place(true); break;
  case QEvent::Resize:
    // The program gave it another size; the window system's echoes of sizes
    // asked for and a user's resizing leave the place alone.
    if (w->isVisible() && !e->spontaneous()) Place(false);
    break;
  case QEvent::Hide:
    // Where it was seen last: what Qt says as it hides depends on how far
    // the window manager has got with taking the frame away.
    Corner_ = Seen_;
    Hidden_ = w->pos();
    break;
  case QEvent::Move:
    if (!e->spontaneous()) {
      // The program put it elsewhere: a hidden window's move arrives as it
      // shows, before it is placed. Where the window manager left it as it
      // took the frame away is no place the program chose.
      if (!w->isVisible()) {
        if (w->pos() != Placed_ && w->pos() != Hidden_) Seen(w->pos());
      } else {
        Seen(FrameCorner(w));
      }
    } else if (!w->isVisible()) {
      Hidden_ = w->pos();
    } else if (w->windowHandle() && w->windowHandle()->isExposed() &&
               (!ShownFrame(w).isNull() || ExpectedFrame(w, Frame_).isNull())) {
      // The user dragged it, or the window manager moved it in its frame; a
      // window being framed tells nothing of where it stands.
      Seen(FrameCorner(w));
      if (!ShownFrame(w).isNull()) g_LastFrame[FixedSize(w)] = Frame_ = ShownFrame(w);
    }
    break;
  default: break;
  }
  return false;
}

QPoint TWindowPlacement::Beside(const QSize& frame, const QRect& area) const
{
  const QRect owner = OnScreen(*Owner_);
  if (owner.right() + 1 + frame.width() <= area.right() + 1) return QPoint(owner.right() + 1, owner.top());
  if (owner.left() - frame.width() >= area.left()) return QPoint(owner.left() - frame.width(), owner.top());
  // No room on either side: inside the owner's right edge, below what must
  // stay free.
  const int top = KeepFree_ ? OnScreen(*KeepFree_).bottom() + 1 : owner.top();
  return QPoint(owner.right() + 1 - frame.width(), top);
}

void TWindowPlacement::Place(bool showing)
{
  QWidget* w = Window_;
  const QRect area = OpeningArea(w, Stored_ ? &Corner_ : nullptr);
  if (area.isEmpty()) return;
  // The window system frames a window only once it shows: until then its
  // frame is the one it is going to get.
  const QWindow* h = w->windowHandle();
  const bool mapped = h && h->isVisible() && !ShownFrame(w).isNull();
  const QSize frame = w->size().grownBy(mapped ? ShownFrame(w) : ExpectedFrame(w, Frame_));
  QPoint corner = Corner_;
  // Without a place of its own it is centred, or stands beside its owner,
  // until the program or the user moves it: a dialog that fills its fields
  // as it shows grows a moment after.
  Default_ = !Stored_ && !Moved_;
  if (Default_) corner = Owner_ ? Beside(frame, area) : Centred(area, frame);
  // The whole frame on the screen; a frame larger than the screen keeps its
  // caption reachable. A window that shows larger than it will be keeps the
  // place it is to have.
  corner.setX(std::max(area.left(), std::min(corner.x(), area.right() + 1 - frame.width())));
  corner.setY(std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - frame.height())));
  if (showing) {
    Shown_ = true;
    Checked_ = false;
    if (QWindow* handle = w->windowHandle(); handle && handle != Handle_) {
      Handle_ = handle;
      handle->installEventFilter(this);
    }
  }
  if (Default_) Corner_ = corner;
  Placing_ = true;
  PutFrame(w, corner);
  Placing_ = false;
  Placed_ = Seen_ = corner;
}

void TWindowPlacement::Seen(QPoint corner)
{
  Corner_ = Seen_ = corner;
  if (corner != Placed_) Moved_ = true;
}

namespace {

// The name of the placement a dialog without a helper gets.
const QString kPlacementName = QStringLiteral("dialogPlacement");

// Centres every dialog of the program that keeps no place of its own, each
// time it shows, unless the program has put it somewhere.
class TDialogCentring : public QObject {
public:
  bool eventFilter(QObject* o, QEvent* e) override
  {
    if (e->type() != QEvent::Show) return false;
    auto* d = qobject_cast<QDialog*>(o);
    if (!d || !d->isWindow() || ExtBasisOf(d) || d->findChild<QObject*>(kPlacementName, Qt::FindDirectChildrenOnly))
      return false;
    // Qt would centre it by guessing the frame; a dialog the program has
    // put somewhere stays there.
    if (d->testAttribute(Qt::WA_Moved)) return false;
    // Its own event filter, which comes after this one, places it from this
    // showing on.
    auto* placement = new TWindowPlacement(d, d->pos(), false);
    placement->setObjectName(kPlacementName);
    placement->setParent(d);
    return false;
  }
};

}  // namespace

// ---------------------------------------------------------------------------

TExtBasis::TExtBasis(QObject* component, int32_t fileId, int32_t sectionText, std::string prefix,
                     uint8_t options)
    : Component_(component), FileId_(fileId), SectionText_(sectionText),
      Prefix_(std::move(prefix)), Options_(options)
{
  if (!component) return;
  ClassName_ = std::string(component->metaObject()->className()).substr(0, 20);
  QWidget* w = Widget();
  if (qobject_cast<QMainWindow*>(component)) Kind_ = 1;
  else if (SubWindow()) Kind_ = 2;
  else if (qobject_cast<QDialog*>(component)) Kind_ = 3;
  else if (w && (options & (kEbLeft | kEbTop)) == (kEbLeft | kEbTop) &&
           !(options & (kEbWidth | kEbHeight)))
    Kind_ = 4;
  if (Kind_ == 1 || Kind_ == 2) Options_ |= kEbLeft | kEbTop | kEbWidth | kEbHeight;
  else if (Kind_ == 3) Options_ |= kEbLeft | kEbTop;
  if (Kind_ == 1 || Kind_ == 2) Watch();
}

TExtBasis::~TExtBasis() = default;

void TExtBasis::Watch()
{
  QWidget* window = Kind_ == 2 ? SubWindow() : Widget();
  if (window) Tracker_ = std::make_unique<TPlaceTracker>(window, &Normal_);
}

QWidget* TExtBasis::Widget() const { return qobject_cast<QWidget*>(Component_.data()); }

QMdiSubWindow* TExtBasis::SubWindow() const
{
  QWidget* w = Widget();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
  if (auto* sub = w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
      sub && sub->widget() == w)
    return sub;
  return nullptr;
}

QWidget* TExtBasis::GetControlFont() const { return Widget(); }

bool TExtBasis::GetMenuChecked() const
{
  auto* a = qobject_cast<QAction*>(Component_.data());
  return a && a->isChecked();
}

void TExtBasis::SetMenuChecked(bool checked)
{
  if (auto* a = qobject_cast<QAction*>(Component_.data())) {
    a->setCheckable(true);
    a->setChecked(checked);
  }
}

bool TExtBasis::TakeFreshFlag()
{
  const bool fresh = Fresh_;
  Fresh_ = false;
  return fresh;
}

std::string TExtBasis::SectionName() const
{
  if (SectionText_ != 0) return GetStringFromRes(static_cast<uint16_t>(SectionText_));
  const QObject* owner = IsForm(Component_) ? Component_.data() : OwnerForm(Component_);
  return owner ? owner->objectName().toStdString() : std::string();
}

QRect TExtBasis::NormalPlace() const
{
  const QWidget* w = Kind_ == 2 ? SubWindow() : Widget();
  if (!w) return {};
  if (!(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) return w->geometry();
  if (Kind_ == 1 && w->normalGeometry().isValid()) return w->normalGeometry();
  return Normal_.isValid() ? Normal_ : w->geometry();
}

void TExtBasis::ExchangeState(uint8_t mode)
{
  if (!Component_ || Options_ == 0) return;
  const std::string prefix = Prefix_ == ";" ? Component_->objectName().toStdString() : Prefix_;
  const int16_t id = FileId_ == 0 ? int16_t{kMainIniFileId} : static_cast<int16_t>(FileId_);
  CParameter* settings = Parameter();
  std::unique_ptr<TMyIniFile> own;
  TMyIniFile* ini = nullptr;
  if (id == kMainIniFileId && settings && settings->IniFile) {
    ini = settings->IniFile.get();
  } else {
    const std::string path = DataFilePath(id);
    if (path.empty()) return;
    own = std::make_unique<TMyIniFile>(path, mode);
    ini = own.get();
  }
  // The settings object's INI serves every block; leave it as it was found.
  const uint8_t oldMode = ini->Mode;
  const std::string oldSection = ini->Section;
  ini->Mode = mode;
  ini->Section = SectionName();

  if (Options_ & kEbCheck) {
    bool checked = GetMenuChecked();
    ini->ExchangeBool(prefix + "Check", checked, checked);
    if (mode == kIniRead) SetMenuChecked(checked);
  }
  if (Options_ & kEbFont) {
    if (QWidget* w = GetControlFont()) {
      TIniFont font = ToIniFont(w);
      ini->ExchangeFont(prefix + "Font", &font, (Options_ & kEbBoldDefault) ? 1 : 0);
      if (mode == kIniRead) ApplyIniFont(w, font);
    }
  }
  if (Widget()) {
    switch (Kind_) {
    case 1: ExchangeFrame(*ini, mode, prefix); break;
    case 2: ExchangeChild(*ini, mode, prefix); break;
    case 3:
    case 4: ExchangeDialog(*ini, mode, prefix); break;
    default: ExchangeParts(*ini, mode, prefix); break;
    }
  }

  ini->Mode = oldMode;
  ini->Section = oldSection;
}

void TExtBasis::ExchangeFrame(TMyIniFile& ini, uint8_t mode, const std::string& prefix)
{
  QWidget* w = Widget();
  uint8_t state = StateOf(w);
  TIniRect r = ToStored(NormalPlace());
  ini.ExchangeTriState("Maximiert", state);
  ini.ExchangeRect(prefix + "Position", r);
  if (mode != kIniRead) return;
  if (r.Left == -1 && r.Top == -1 && r.Right == -1 && r.Bottom == -1) state = kStateMaximised;
  const QRect area = FreeScreenArea(w);
  if (IsUsable(r, w)) {
    w->setGeometry(FromStored(r));
  } else {
    w->setGeometry(area);
    if (auto* d = dynamic_cast<IDefaultPlacement*>(w)) d->SetDefaultPlacement(area);
    else w->setGeometry(NineTenths(area));
  }
  ApplyState(w, state);
}

void TExtBasis::ExchangeChild(TMyIniFile& ini, uint8_t mode, const std::string& prefix)
{
  QMdiSubWindow* sub = SubWindow();
  QMdiArea* area = sub->mdiArea();
  const bool onlyChild = area && area->subWindowList().size() == 1 &&
                         area->subWindowList().first() == sub;
  uint8_t state = StateOf(sub);
  TIniRect r = ToStored(NormalPlace());
  if (onlyChild) ini.ExchangeTriState("FensterMaximiert", state);
  ini.ExchangeRect(prefix + "Position", r);
  if (mode != kIniRead) return;

  IExtBasisShell* shell = ShellOf(area);
  bool childrenMaximised = false;
  if (shell) {
    childrenMaximised = shell->ChildrenMaximised();
  } else if (area) {
    for (QMdiSubWindow* other : area->subWindowList())
      if (other != sub && other->isMaximized()) childrenMaximised = true;
  }
  if (childrenMaximised) return;

  if (IsUsable(r, sub)) {
    sub->setGeometry(FromStored(r));
  } else {
    const QRect free = shell ? shell->GetClientArea()
                             : (area ? QRect(QPoint(0, 0), area->viewport()->size()) : QRect());
    if (free.isEmpty()) return;  // not in an MDI area yet: nothing to place it in
    sub->setGeometry(free);
    auto* d = dynamic_cast<IDefaultPlacement*>(sub);
    if (!d) d = dynamic_cast<IDefaultPlacement*>(sub->widget());
    if (d) d->SetDefaultPlacement(free);
    else sub->setGeometry(NineTenths(free));
  }
  if (onlyChild) ApplyState(sub, state);
}

void TExtBasis::ExchangeDialog(TMyIniFile& ini, uint8_t mode, const std::string& prefix)
{
  QWidget* w = Widget();
  // A window is placed when it shows, with the size its layout gives it
  // then; until then it has Qt's provisional size, and a dialog that never
  // showed has no place of its own to keep.
  const bool placedOnShow = w->isWindow() && !w->property("centerOnShow").toBool();
  QRect place(w->pos(), w->size());
  if (mode == kIniRead && w->isWindow()) {
    const QRect screen = ScreenArea(w);
    place.moveTo(screen.left() + (screen.width() - w->width()) / 2,
                 screen.top() + (screen.height() - w->height()) / 2);
  }
  int32_t x = place.left(), y = place.top();
  if (mode != kIniRead && Placement_) {
    // The corner of the frame: as it stands while shown, as it stood when
    // it hid last.
    if (Placement_->Shown()) {
      x = Placement_->Corner().x();
      y = Placement_->Corner().y();
    } else if (!StoredPlace_ && Placement_->Untouched()) {
      x = y = -1;
    }
  }
  ini.ExchangePoint(prefix + "Position", x, y);
  if (mode != kIniRead) return;
  if (w->property("centerOnShow").toBool()) return;
  // A corner beyond every screen would open a modal dialog where nobody can
  // reach it, and the program would seem to hang.
  StoredPlace_ = !(x == -1 && y == -1) && Desktop(w).contains(x, y);
  if (!StoredPlace_) {
    x = place.left();
    y = place.top();
  }
  w->move(x, y);
  if (placedOnShow) Placement_ = std::make_unique<TWindowPlacement>(w, w->pos(), StoredPlace_);
}

void TExtBasis::ExchangeParts(TMyIniFile& ini, uint8_t mode, const std::string& prefix)
{
  QWidget* w = Widget();
  QRect place(w->pos(), w->size());
  const QRect screen = ScreenArea(w);
  if (mode == kIniRead && w->isWindow())
    place.moveTo(screen.left() + (screen.width() - w->width()) / 2,
                 screen.top() + (screen.height() - w->height()) / 2);
  int32_t left = place.left(), top = place.top(), width = place.width(),
          height = place.height();
  if (Options_ & kEbLeft) ini.ExchangeSmallInt(prefix + "Links", left, (screen.width() - width) / 2);
  if (Options_ & kEbTop) ini.ExchangeSmallInt(prefix + "Oben", top, place.top());
  if (Options_ & kEbWidth) ini.ExchangeSmallInt(prefix + "Breite", width, place.width());
  if (Options_ & kEbHeight) ini.ExchangeSmallInt(prefix + "Höhe", height, place.height());
  if (mode != kIniRead) return;
  if (Options_ & (kEbLeft | kEbTop)) w->move(left, top);
  if (Options_ & (kEbWidth | kEbHeight)) w->resize(std::max(0, width), std::max(0, height));
}

void TExtBasis::MoveToPaintBox(QWidget* paintBox)
{
  QWidget* old = Widget();
  if (!paintBox || !old || old == paintBox) return;
  if (KeepsFont() && !old->isWindow() && !paintBox->isWindow()) {
    QFont f = paintBox->font();
    f.setFamily(old->font().family());
    if (old->font().pointSize() > 0) f.setPointSize(old->font().pointSize());
    f.setBold(old->font().bold());
    f.setItalic(old->font().italic());
    f.setUnderline(old->font().underline());
    f.setStrikeOut(old->font().strikeOut());
    paintBox->setFont(f);
  }
  auto& map = TExtBasisRegistry::Map();
  std::unique_ptr<TExtBasis> self = TExtBasisRegistry::Take(old);
  if (!self) return;
  if (ExtBasisOf(paintBox)) ReleaseExtBasis(paintBox);
  Component_ = paintBox;
  ClassName_ = std::string(paintBox->metaObject()->className()).substr(0, 20);
  Fresh_ = true;
  TExtBasisRegistry::Connect(*self);
  map[paintBox] = std::move(self);
}

// ---------------------------------------------------------------------------

TExtBasis* AttachExtBasis(QObject* component, int32_t fileId, int32_t sectionText,
                          const std::string& prefix, uint8_t options)
{
  if (!component) return nullptr;
  ReleaseExtBasis(component);
  auto helper = std::make_unique<TExtBasis>(component, fileId, sectionText, prefix, options);
  TExtBasis* raw = helper.get();
  TExtBasisRegistry::Connect(*helper);
  TExtBasisRegistry::Map()[component] = std::move(helper);
  raw->ExchangeState(kIniRead);
  return raw;
}

void ReleaseExtBasis(QObject* component)
{
  std::unique_ptr<TExtBasis> helper = TExtBasisRegistry::Take(component);
  if (!helper) return;
  helper->ExchangeState(kIniWrite);
  if (!IsForm(component)) return;
  // The helpers of the form's controls and actions go with it; other forms
  // keep theirs. The controls of a child window stand in the widget that its
  // MDI frame shows.
  const auto* sub = qobject_cast<const QMdiSubWindow*>(component);
  const QObject* content = sub ? sub->widget() : nullptr;
  std::vector<QObject*> parts;
  for (const auto& [c, h] : TExtBasisRegistry::Map()) {
    if (IsForm(c)) continue;
    const QObject* owner = OwnerForm(c);
    if (owner == component || (content && owner == content)) parts.push_back(h->Component());
  }
  for (QObject* c : parts) ReleaseExtBasis(c);
}

TExtBasis* ExtBasisOf(const QObject* component)
{
  auto& map = TExtBasisRegistry::Map();
  auto it = map.find(component);
  return it == map.end() ? nullptr : it->second.get();
}

void TransferExtBasis(QObject* from, QWidget* to)
{
  if (!from || !to || from == to) return;
  if (TExtBasis* helper = ExtBasisOf(from)) helper->MoveToPaintBox(to);
}

bool TakeExtBasisFreshFlag(QObject* control)
{
  TExtBasis* helper = ExtBasisOf(control);
  return helper && helper->TakeFreshFlag();
}

void InstallDialogCentring()
{
  static QPointer<TDialogCentring> centring;
  if (centring || !qApp) return;
  centring = new TDialogCentring;
  centring->setParent(qApp);
  qApp->installEventFilter(centring);
}
