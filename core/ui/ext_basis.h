#pragma once
// The window-state helper: keeps the place and size, the window state, the
// font and the check mark of a menu item of one window or control across
// runs.
//
// A window attaches a helper to itself (and to some of its controls and menu
// actions) when it is created: AttachExtBasis loads the stored state at once.
// ReleaseExtBasis stores it again and frees the helper; a window calls it
// while it still stands (in its close handler or first thing in its
// destructor), and the main window before its children go. Releasing a
// window's helper also releases the helpers of the controls and actions inside
// it, not those of other windows. A component destroyed without a release
// loses its helper without anything being written, since nothing of it can be
// read any more.
//
// The state lives in the main INI (settings-file id 0 or 443) or in another
// data file of the settings, in the section of a numbered text (412 "Fenster",
// 413 "Notizen", 414 "Grafik", 415 "Astronomische Details", 416 "Dialoge",
// 417 "Horoskop-Liste"; 0: the object name of the owner window), under keys of
// a prefix (";": the component's object name) and a fixed word.
//
// Kinds: 1 the main window (a QMainWindow); 2 a child window of the MDI area
// (the QMdiSubWindow, or the widget it shows: attach after the window has been
// added to the area); 3 a dialog (a QDialog); 4 another window or control that
// keeps its position only; 0 everything else, which keeps what its option bits
// say. A dialog, and a window of kind 4, opens at its stored place or, with
// none, centred on the screen with the size it has when it shows; either way
// its whole frame stays on the screen's free area. The place is the corner of
// the frame the window manager draws, as it stands when the window hides: a
// dialog reopens exactly where it was. A dialog with the dynamic property
// "centerOnShow" set is left where Qt centres it when shown.
//
// What the helper needs of the main window comes through IExtBasisShell, which
// the main window implements; a child window that places itself on a first
// start implements IDefaultPlacement. Without them the free area is the MDI
// area's viewport, the children count as maximised while one of them is, and a
// window takes 9/10 of the free area.

#include <QMargins>
#include <QMetaObject>
#include <QObject>
#include <QWindow>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>

class QObject;
class QWidget;
class QMdiSubWindow;
class TMyIniFile;
class TWindowPlacement;

// Option bits.
enum : uint8_t {
  kEbFont = 1,
  kEbLeft = 2,
  kEbTop = 4,
  kEbWidth = 8,
  kEbHeight = 16,
  kEbCheck = 32,
  kEbBoldDefault = 64,
};

// Implemented by the main window.
class IExtBasisShell {
public:
  virtual ~IExtBasisShell() = default;
  // The free client area of the MDI area (left and top 0), without the bars.
  virtual QRect GetClientArea() const = 0;
  // True while the child windows are shown maximised.
  virtual bool ChildrenMaximised() const = 0;
};

// Implemented by a child window that places itself when no stored place applies.
class IDefaultPlacement {
public:
  virtual ~IDefaultPlacement() = default;
  // `area` is the free client area; the window sets its own geometry in it.
  virtual void SetDefaultPlacement(const QRect& area) = 0;
};

class TExtBasis {
public:
  TExtBasis(QObject* component, int32_t fileId, int32_t sectionText, std::string prefix,
            uint8_t options);
  virtual ~TExtBasis();
  TExtBasis(const TExtBasis&) = delete;
  TExtBasis& operator=(const TExtBasis&) = delete;

  // 0 load, 1 store.
  void ExchangeState(uint8_t mode);
  virtual int GetWindowKind() const { return Kind_; }
  // The widget whose font the helper keeps; null for menu actions.
  virtual QWidget* GetControlFont() const;
  bool GetMenuChecked() const;
  void SetMenuChecked(bool checked);
  bool KeepsFont() const { return Options_ & kEbFont; }
  // The new paint box takes the old one's font (when the helper keeps it),
  // the helper moves to it and is fresh again.
  void MoveToPaintBox(QWidget* paintBox);

  QObject* Component() const { return Component_; }
  uint8_t Options() const { return Options_; }
  const std::string& ClassName() const { return ClassName_; }
  bool TakeFreshFlag();

private:
  friend class TExtBasisRegistry;
  void ExchangeFrame(TMyIniFile& ini, uint8_t mode, const std::string& prefix);
  void ExchangeChild(TMyIniFile& ini, uint8_t mode, const std::string& prefix);
  void ExchangeDialog(TMyIniFile& ini, uint8_t mode, const std::string& prefix);
  void ExchangeParts(TMyIniFile& ini, uint8_t mode, const std::string& prefix);
  std::string SectionName() const;
  QWidget* Widget() const;
  QMdiSubWindow* SubWindow() const;
  QRect NormalPlace() const;
  void Watch();

  QPointer<QObject> Component_;
  int32_t FileId_;
  int32_t SectionText_;
  std::string Prefix_;
  uint8_t Options_;
  std::string ClassName_;
  int Kind_ = 0;
  bool Fresh_ = true;
  // The place of a window in its normal state, kept while it is shown
  // maximised, so that it opens there again once it is restored.
  QRect Normal_;
  std::unique_ptr<QObject> Tracker_;
  // Dialogs and other windows of their own: whether a stored place applies,
  // and what places the window as it shows.
  bool StoredPlace_ = false;
  std::unique_ptr<TWindowPlacement> Placement_;
  QMetaObject::Connection Destroyed_;
};

// Places a window of its own each time it shows: its frame's corner where it
// is to stand, or, without a place of its own, centred on the screen or
// beside its owner; and the whole frame on the screen's free area. The place
// is the corner of the frame the window manager draws: the window reopens
// exactly where the user left it. It follows where the program, the user or
// the window manager puts the window meanwhile. Its maker keeps it: the
// window's helper, or the window as its child.
class TWindowPlacement : public QObject {
public:
  // `corner`: where the window stands now (the frame's corner); `stored`:
  // whether that is a place of its own rather than a provisional one.
  TWindowPlacement(QWidget* window, QPoint corner, bool stored);
  ~TWindowPlacement() override;

  // Where the frame's corner stands while shown, stood when the window hid,
  // or is to stand when it shows.
  QPoint Corner() const;
  // Whether the window has shown since.
  bool Shown() const { return Shown_; }
  // Still where the placement put it last: nobody has moved it since.
  bool Untouched() const;
  // A place of its own: the frame's corner, from now on (at once when the
  // window is shown).
  void SetCorner(QPoint corner);
  // Without a place of its own the window opens beside `owner`: right of
  // it, or left of it, or where there is no room for either inside its
  // right edge, below `keepFree` (null: the owner's top).
  void SetBeside(QWidget* owner, QWidget* keepFree);

  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void Place(bool showing);
  // The program or the user put the frame's corner there.
  void Seen(QPoint corner);
  QPoint Beside(const QSize& frame, const QRect& area) const;

  QPointer<QWidget> Window_;
  QPointer<QWindow> Handle_;
  QPointer<QWidget> Owner_;
  QPointer<QWidget> KeepFree_;
  QPoint Corner_;
  QPoint Placed_;
  // The frame's corner as last seen while the window was shown.
  QPoint Seen_;
  // Where the window's own corner stood once hidden.
  QPoint Hidden_;
  QMargins Frame_;
  bool Stored_;
  bool Shown_ = false;
  bool Placing_ = false;
  bool Default_ = false;
  // Moved by the program or the user since it was made.
  bool Moved_ = false;
  bool Checked_ = false;
};

// Attaches a helper (a helper the component had is released first) and loads
// the stored state. The helper belongs to the helper registry.
TExtBasis* AttachExtBasis(QObject* component, int32_t fileId, int32_t sectionText,
                          const std::string& prefix, uint8_t options);
// Stores the state and frees the helper; for a window also those of its
// controls and actions. Nothing when the component has no helper.
void ReleaseExtBasis(QObject* component);
TExtBasis* ExtBasisOf(const QObject* component);
// Moves the helper of `from` to the paint box `to`; nothing when either is
// missing, they are the same, or `from` has no helper.
void TransferExtBasis(QObject* from, QWidget* to);
// The fresh flag of the control's helper, cleared by reading; false without one.
bool TakeExtBasisFreshFlag(QObject* control);

// Dialogs that keep no place of their own open with their frame centred on
// the screen each time they show, unless the program puts them somewhere:
// Qt centres them by guessing the frame a window manager draws. Called once
// at start.
void InstallDialogCentring();
