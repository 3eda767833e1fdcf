#pragma once
// What the windows ask of the main window: the status bar and the abort flag
// of long operations, the timer jobs, the child windows and the horoscope a
// command works on, the pair memories, the save question and the windows the
// main window opens. The child windows (file, chart, details, pair, event
// lists, interpretation, map, time-line graph) include this header and reach
// the main window through MainWindow(); they never link the application
// shell, which implements the interface and installs itself at start. Until
// then, and in tests without a main window, a stand-in answers: it shows
// nothing, finds no window and never aborts.
//
// The contracts of the single windows, which the main window calls, stand in
// the headers beside this one, each with the factory that the window's own
// subsystem registers at start; while a factory is empty the commands that
// need that window find none and do nothing more.

#include <QRect>

#include <memory>
#include <string>

class QMdiArea;
class QMdiSubWindow;
class QWidget;
class THorBasis;
class IDetailsWindow;
class IPairWindow;

// The kinds of FindChildWindow; 0 is any child. The time-line graph has no
// kind number: it is found by its class (ITimeGraphWindow).
enum TChildKind : int {
  ckAny = 0,
  ckFile = 1,
  ckChart = 2,
  ckDetails = 3,
  ckPair = 4,
  ckEventList = 5,
  ckInterpretation = 6,
  ckMap = 7,
  ckTimeGraph = -1,
};

// The modes of FindChildWindow.
enum : int {
  fcActiveOrLast = 1,  // the active child when of the kind, else the one focused least recently
  fcActiveOnly = 5,    // the active child when of the kind, else none
};

// Events of UpdateMenuState.
enum : int {
  meCurrentHoroscope = 1,  // horoscope: the new current one, or none
  mePairMemoryA = 2,
  mePairMemoryB = 3,
  meSecondHoroscope = 4,   // horoscope: the chart window's second one, or none
  meActiveChild = 5,       // window: the newly active child, or none
  meFileWindowClosed = 7,
  meFileWindowShown = 8,
};

// Jobs of the main window's timer (SetTimerJob).
enum : int {
  tjStartUp = 1,
  tjBusy = 2,
  tjClockChart = 4,  // a chart window shows a running clock
  tjSpare = 8,
  tjStatusClock = 16,
};

// Flag bit of ShowProgress: take a new text.
enum : int { spNewText = 1 };

// A document window of the main window's MDI area. The window is the
// QMdiSubWindow itself or the widget it shows; the MDI window carries
// Qt::WA_DeleteOnClose, so that a closed window goes and the next one becomes
// active. The main window frees windows with delete (its close query frees
// the file window, its end every child): a window stores its state and lets
// its horoscopes go (save question) in its destructor.
class IChildWindow {
public:
  virtual ~IChildWindow() = default;
  virtual int ChildKind() const = 0;
  virtual QMdiSubWindow* MdiWindow() = 0;
  // The horoscope that commands take from this window while it is active
  // (the file window answers none: the main window loads its current entry).
  virtual THorBasis* WindowHoroscope() { return nullptr; }
};

// The child window behind an MDI window; none for a window of another kind.
IChildWindow* ChildWindowOf(QMdiSubWindow* window);

class IMainWindow {
public:
  virtual ~IMainWindow() = default;

  // --- status bar and long operations ---
  // Flag spNewText with a text: show the text, a part after "|" being the
  // cancel question, and the gauge at the percentage; without a text only
  // the gauge moves; flags 0 hide the gauge. The gauge's first appearance
  // clears the abort flag.
  virtual void ShowProgress(int /*flags*/, const std::string& /*text*/, double /*percent*/) {}
  // Hides the gauge; an empty text shows the standard hint.
  virtual void ShowStatusText(const std::string& /*text*/) {}
  // Escape during a long operation: asks the cancel question (if any) and
  // sets the abort flag; nothing while no gauge shows.
  virtual void RequestAbort() {}
  virtual bool AbortRequested() { return false; }
  // The stop buttons of the windows set the flag directly.
  virtual void SetAbortFlag(bool /*on*/) {}
  // Lets pending events be handled between the steps of a long operation.
  virtual void ProcessMessages() {}
  // True while ProcessMessages handles them: the operation is half-way, and
  // what waits for a quiet moment waits on.
  virtual bool OperationHalfWay() const { return false; }

  // --- timer jobs (tj...) ---
  virtual void SetTimerJob(int /*job*/, bool /*on*/) {}

  // --- child windows ---
  virtual QMdiArea* MdiArea() { return nullptr; }
  // The main window calls this itself whenever the MDI area activates
  // another child; a window that becomes current another way may call it.
  virtual void ChildWindowActivated(IChildWindow* /*window*/) {}
  virtual void UpdateMenuState(int /*event*/, THorBasis* /*horoscope*/ = nullptr,
                               IChildWindow* /*window*/ = nullptr) {}
  // Modes fcActiveOrLast and fcActiveOnly; kind ck..., where 0 or a number
  // above 7 means any class.
  virtual IChildWindow* FindChildWindow(int /*mode*/, int /*kind*/) { return nullptr; }
  // The horoscope a command works on, taken from the source window or, when
  // source is none, from the active child (source then names it): the
  // window's own live object, not to be freed; none without one.
  virtual THorBasis* CurrentHoroscope(IChildWindow*& source);
  // The same as a copy the caller owns, registered under the file and
  // record of its source.
  virtual std::unique_ptr<THorBasis> CurrentHoroscopeCopy(IChildWindow*& source);

  // --- pair memories (the slots of calc/global_data.h) ---
  // Bit 0 refreshes the field of pair memory A, bit 1 that of B.
  virtual void ShowPairMemoryNames(int /*flags*/) {}

  // --- the save question "Horoskop sichern" for a horoscope never stored ---
  // Marks the horoscope stored. With cancelAllowed, Cancel raises
  // ESaveHorCancel and leaves the horoscope unstored, so that it asks again.
  virtual void AskSaveHoroscope(THorBasis& /*horoscope*/, bool /*cancelAllowed*/) {}

  // --- placing windows ---
  // The free client area of the MDI area (left and top 0).
  virtual QRect GetClientArea() const { return {}; }
  // Lays out a tool panel of speed buttons at 33 pixels and places its help
  // button (tag -1000) and heliocentric marker (a label with tag -900).
  virtual void ToolPanelResize(QWidget& /*panel*/) {}
  virtual void SyncChildWindowState(IChildWindow* /*window*/) {}
  // One of the twelve state bytes (1-based).
  virtual void SetStateFlag(int /*position*/, bool /*value*/) {}
  virtual void SyncTotalListPosition(double /*dial*/, double /*longitude*/) {}

  // --- windows the main window opens ---
  // Takes both horoscopes over: into the chart window found, or a new one.
  virtual void ShowChartWindow(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer);
  virtual IDetailsWindow* ShowDetailsWindow() { return nullptr; }
  // Stores the page in "DetailSeite" and shows the details window.
  virtual IDetailsWindow* ShowDetailsPage(int /*page*/) { return nullptr; }
  virtual IPairWindow* ShowPairWindow(int /*page*/) { return nullptr; }

  // --- commands of the main window that windows call ---
  virtual void NewHoroscopeCommand(int /*kind*/, int /*mode*/) {}
  // True when the command ran: the file was saved, or the user learned why
  // not (a stand-in main window saves nothing).
  virtual bool Speichern1Click() { return false; }
  virtual void Speichernunter1Click() {}
  virtual void Transit1Click() {}
  virtual void PlanetMenuFormulaPage() {}
  virtual void PaarspeicherA1Click() {}
  virtual void PaarspeicherB1Click() {}
  // "Weitere Deutungstexte": a text source chosen in the Open dialog runs in
  // the interpretation window.
  virtual void MoreInterpretationTexts() {}
  // The RTF save dialog with the text-file choice; false when cancelled.
  virtual bool AskSaveRtfFileName(std::string& /*fileName*/) { return false; }
  // The aspect-orb dialog on the page of an aspect set name (empty: the
  // current one), application group and type.
  virtual void ShowAspectOrbDialog(const std::string& /*setName*/, int /*group*/, int /*type*/) {}
  // The chart print command for a chart window.
  virtual void PrintChartWindow(IChildWindow* /*window*/) {}
  // After a window's own button changed a setting that other windows draw
  // (chart function, aspect lines, layouts, orbs, point selections): every
  // open window shows it as a window opened afresh does, the way the
  // settings commands of the main menu end. `done` has shown it already.
  virtual void RefreshOpenWindows(IChildWindow* /*done*/ = nullptr) {}
  // The metafile dialog for "what"; the chosen name, or false when cancelled.
  // While an export preset name is set it answers with that name at once.
  virtual bool AskMetafileName(const std::string& /*what*/, std::string& /*fileName*/) { return false; }
  // The export mode flag of the RTF export with its metafile name preset
  // (empty: off).
  virtual void SetMetafileExport(const std::string& /*fileName*/) {}
  virtual bool MetafileExportMode() { return false; }
  // Full screen of a child: the main window's menu, status bar and tool bar
  // hidden, or the menu and tool bar back and the status bar as it was.
  virtual bool StatusBarVisible() { return true; }
  virtual void SetFullScreenChrome(bool /*hidden*/, bool /*statusBarVisible*/) {}

  // --- the rest ---
  // The print job's end: the main window comes to the front at the next
  // change of the application's activation.
  virtual void InstallAppDeActivate() {}
  virtual bool HasEnoughMemory() { return true; }
  // "Der Programmlauf wird abgebrochen wegen zu wenig Speicher", then the
  // program ends in order (settings written back).
  virtual void OutOfMemoryStop() {}
};

// The installed main window; never null (the stand-in when none is
// installed). The caller keeps ownership; nullptr puts the stand-in back.
IMainWindow& MainWindow();
void SetMainWindow(IMainWindow* window);
