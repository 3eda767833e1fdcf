/*
 * Sets up, runs and takes down the main window. The constructor builds the widgets, registers the
 * window and its helpers with program-wide services and then loads the settings and what depends
 * on them; FormDestroy undoes this in an order that keeps the settings alive while windows and
 * horoscopes go. Menu marks, tool buttons and hot keys lead to the form's click methods, and the
 * job object drives Timer1 through call-backs. Closing runs through FileCloseQuery, where the file
 * window can refuse.
 */
#include "shell/main_form.h"

#include "calc/astro/daily_positions.h"
#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/horoscope_exchange.h"
#include "calc/horoscope_list.h"
#include "calc/parameter_settings.h"
#include "chart/my_canvas.h"
#include "core/canvas.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/frame_lines.h"
#include "core/log.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/hot_keys.h"
#include "core/ui/mru_file_list.h"
#include "core/zone_lookup.h"
#include "data/ui/detail_windows.h"
#include "data/ui/entry_dialog.h"
#include "data/ui/file_commands.h"
#include "data/ui/file_window.h"
#include "formula/formel.h"
#include "formula/formula_entry.h"
#include "formula/formula_services.h"
#include "shell/file_dialog.h"
#include "shell/main_file_commands.h"
#include "shell/main_settings_commands.h"
#include "shell/aspect_orb_dialog.h"
#include "shell/planet_selection_dialog.h"
#include "data/ui/settings_dialogs.h"
#include "shell/program_modules.h"
#include "shell/splash.h"
#include "shell/status_bar.h"
#include "shell/tool_bar.h"
#include "timegraph/lgf_strings.h"

#include <QScopeGuard>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window's size at design; the window-state helper places it.
constexpr int kDesignWidth = 718;
constexpr int kDesignHeight = 496;

}  // namespace

// BuildFrame comes before FormCreate, which uses the tool panel, the file list, the hot keys and
// the timer call-backs made there. The services are registered in between, so they are in place
// when the settings load.
TMainForm::TMainForm()
{
  InstallProgramModules();
  BuildFrame();
  SetMainWindow(this);
  SetHorFileHost(this);
  SetShellServices(this);
  SetHoroscopeEnvironment(this);
  SetFormelMainWindow(this);
  FileCommands_ = MakeMainFileCommands(*this);
  // Only a plain pointer is registered; the destructor withdraws it before FileCommands_ is freed.
  SetFileCommands(FileCommands_.get());
  SettingsDialogs_ = MakeMainSettingsDialogs(*this);
  SetSettingsDialogs(SettingsDialogs_.get());
  // Time searches report in the status bar.
  SetFormelSearchProgress([this](int, const std::string& text) {
    // Tells SearchFormelTime that there is a progress text to clear at the end.
    SearchReported_ = true;
    ShowProgress(spNewText, text, 0);
  });
  FormCreate();
}

TFormulaResult TMainForm::EvalFormel(const std::string& text, THorBasis* h1, THorBasis* h2, THorBasis* h3,
                                     THorBasis* h4)
{
  return FormelEnvironmentEval(text, h1, h2, h3, h4);
}

bool TMainForm::SearchFormelTime(const std::string& text, THorBasis& horoscope)
{
  // The search reports its steps in the status bar as a job; they go when it
  // ends, found, not found or failed.
  const bool outer = SearchReported_;
  // A search that reports nothing must not clear a text it didn't write, so each one starts with
  // false. The old value comes back at the end, for a search that runs inside another.
  SearchReported_ = false;
  const auto end = qScopeGuard([this, outer] {
    if (SearchReported_) ShowProgress(0, {}, 0);
    SearchReported_ = outer;
  });
  return FormelEnvironmentSearchTime(text, horoscope);
}

std::string TMainForm::ExpandHoroscopePlaceholders(const std::string& text, THorBasis& horoscope)
{
  return FormelEnvironmentExpand(text, horoscope);
}

TMainForm::~TMainForm()
{
  SetFileCommands(nullptr);
  SetSettingsDialogs(nullptr);
  // The forms of the run store their placement while the settings stand.
  delete AspektOrben_.data();
  // delete ignores a null pointer, so a form that isn't there needs no check.
  delete PlanetenAuswahl_.data();
  FormDestroy();
}

// Creates the widgets and their connections while there are no settings yet; menAnschluClick,
// menFunktionsleisteClick and WaitSeconds test Settings_ for that case.
void TMainForm::BuildFrame()
{
  setObjectName("MainForm");
  setWindowTitle("DALVOS");
  resize(kDesignWidth, kDesignHeight);

  BuildMainMenu();
  HorOpenDialog = new TFileDialog(TFileDialog::fdOpen, "HorOpenDialog", this);
  HorOpenDialog->Filter =
      "Horoskop Dateien (*.DAT)|*.DAT|AAF-Dateien (*.AAF)|*.AAF|Backup Dateien (*.BAK)|*.BAK|Alle Dateien (*.*)|*.*";
  HorSaveDialog = new TFileDialog(TFileDialog::fdSave, "HorSaveDialog", this);
  QAction* beenden = Action("menBeenden");

  auto* client = new QWidget(this);
  client->setObjectName("ClientArea");
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnToolMain = new TToolPanel(client);
  // Resizes of the panel arrive in eventFilter, which lays it out again.
  pnToolMain->installEventFilter(this);
  MdiArea_ = new QMdiArea(client);
  MdiArea_->setObjectName("ClientMdi");
  pnStatusBar = new TStatusBar(client);
  layout->addWidget(pnToolMain);
  layout->addWidget(MdiArea_, 1);
  layout->addWidget(pnStatusBar);
  setCentralWidget(client);
  // Qt also reports null here, when no sub-window is active any more.
  connect(MdiArea_, &QMdiArea::subWindowActivated, this,
          [this](QMdiSubWindow* w) { OnSubWindowActivated(w); });

  connect(pnToolMain->sbNeu, &QToolButton::clicked, this, [this] { menDateiNeuClick(); });
  connect(pnToolMain->sbOpen, &QToolButton::clicked, this, [this] { Open1Click(); });
  connect(pnToolMain->sbSave, &QToolButton::clicked, this, [this] { Speichern1Click(); });
  connect(pnToolMain->sbNewHor, &QToolButton::clicked, this, [this] { Radix1Click(); });
  connect(pnToolMain->sbChart, &QToolButton::clicked, this, [this] { menGrafikClick(); });
  connect(pnToolMain->sbClock, &QToolButton::clicked, this, [this] { menUhrClick(); });
  connect(pnToolMain->sbNote, &QToolButton::clicked, this, [this] { Notizen1Click(); });
  connect(pnToolMain->sbNeben, &QToolButton::clicked, this, [this] { sbNebenClick(); });
  connect(pnToolMain, &TToolPanel::Edit1DoubleClicked, this, [this] { PaarspeicherA1Click(); });
  connect(pnToolMain, &TToolPanel::Edit2DoubleClicked, this, [this] { PaarspeicherB1Click(); });

  // Check marks kept by the settings. Qt has ticked or cleared these items by
  // the time they report the click.
  Action("menAnschlu")->setCheckable(true);
  connect(Action("menAnschlu"), &QAction::triggered, this, [this] { menAnschluClick(false); });
  Action("menFunktionsleiste")->setCheckable(true);
  // The mark starts ticked, like the visible panel; FormCreate flips it when the settings hide the
  // bar.
  Action("menFunktionsleiste")->setChecked(true);
  connect(Action("menFunktionsleiste"), &QAction::triggered, this, [this] { menFunktionsleisteClick(false); });

  HotKeys = new THotKeys(this);
  HotKeys->setObjectName("HotKeys");
  menListFiles = new TMRUFileList(this);
  menListFiles->setObjectName("menListFiles");
  menListFiles->SetMaximum(4);
  menListFiles->SetUseSubmenu(false);
  menListFiles->SetSubmenuName("Reopen");
  // The entries go in front of "&Beenden", that is right after the
  // separator N1 (the menu merges the list's own separator into it).
  menListFiles->SetFileMenu(beenden);
  menListFiles->AutoSaveKey = "LastFiles";
  menListFiles->SetMaxLength(40);
  // Off until FormCreate has named the file to save in.
  menListFiles->AutoSave = false;
  menListFiles->OnMRUItemClick = [this](QObject*, const std::string& name) { MRUFileClick(name); };

  Timer1.setObjectName("Timer1");
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // Read at each call, so a changed setting counts from the next call on; 10 seconds apply while
  // there are no settings.
  Jobs_.WaitSeconds = [this] { return Settings_ ? static_cast<int>(Settings_->Main.Clock.WaitSeconds) : 10; };
  Jobs_.Handlers.StartUp = [this] { StartUpJob(); };
  Jobs_.Handlers.AdvanceClockCharts = [this] { return AdvanceClockCharts(); };
  Jobs_.Handlers.DrawStatusClock = [this] { Timer2Timer(); };
  Jobs_.Handlers.HideStatusClock = [this] { pnStatusBar->SetClockWidth(0); };
  Jobs_.Handlers.Timer = [this](bool running, int interval) {
    // Setting the same interval again would restart the period.
    if (Timer1.interval() != interval) Timer1.setInterval(interval);
    // Calling start on a running timer would begin its period anew, so only a stopped one is
    // started.
    if (running && !Timer1.isActive()) Timer1.start();
    if (!running) Timer1.stop();
  };
  ShowStatusText("");
}

// Loads the settings and builds what reads them, then brings the menu marks, the tool bar, the
// file list and the hot keys into line with them.
void TMainForm::FormCreate()
{
  GlobalData_ = std::make_unique<TGlobalData>();

  Settings_ = std::make_unique<CParameter>();
  // The call-backs go in before Load, so that they are there while it reads.
  Settings_->Services.CheckFormula = [](const std::string& formula) { return CheckFormel(formula); };
  Settings_->Services.ZoneAtPlace = ZoneInForceAt;
  Settings_->Services.TextsMenu = this;
  Settings_->Services.TimeGraph = TimeGraphListHooks();
  Settings_->Load();
  // Built on the settings object itself and therefore freed before it in FormDestroy.
  HoroscopeSettings_ = std::make_unique<TParameterHoroscopeSettings>(*Settings_);
  SetHoroscopeSettings(HoroscopeSettings_.get());
  SetZoneLookup(&ZoneList_);
  SetAafPlaceLookup(&AafPlaces_);

  // The start-up code holds up the event loop; processEvents lets the emptied label be drawn
  // meanwhile.
  if (TSplash* splash = TSplash::Active()) {
    splash->stUser->clear();
    QCoreApplication::processEvents();
  }

  TWindowSettings& windows = Settings_->Main.Windows;
  // The mark starts cleared, so one flip ticks it. menAnschluClick writes the mark back to this
  // same setting.
  if (windows.ReopenLastFile) {
    menAnschluClick(true);
    windows.ReopenLastFile = true;
  }

  AttachExtBasis(this, 0, 412, "", 0);

  // The start-up job is entered as a negated bit; showEvent and changeEvent look for it in that
  // form.
  Jobs_.SetJobWord(-tjStartUp);
  SetTimerJob(tjStatusClock, Settings_->Main.Clock.StatusBarClock);

  pnToolMain->Edit1->setText("<leer>");
  pnToolMain->Edit2->setText("<leer>");

  // The mark starts ticked: the flip clears it, hides the panel and stores false.
  if (!windows.ToolBar) {
    menFunktionsleisteClick(true);
    windows.ToolBar = false;
  }

  Transit_ = std::make_unique<TTransit>();

  // Clamped before the cast to eight bits: 300 gives 255, where the cast alone would give 44.
  menListFiles->SetMaximum(static_cast<uint8_t>(std::clamp(windows.RecentFilesMax, 0, 255)));
  menListFiles->AutoSaveName = DataFilePath(kMainIniFileId);
  // Switched on only now that the list has its file name.
  menListFiles->AutoSave = true;
  menListFiles->SetAutoIgnorePath(false);
  menListFiles->SetAutoIgnorePath(true);
  menListFiles->LoadFromRegistry();

  // The tool panel takes its 33 pixels before the edits get the font's height.
  LayoutToolPanel(*pnToolMain);
  PrepareDialog(this);
  // Edits the font made taller than the bar's room make the bar taller.
  LayoutToolPanel(*pnToolMain);
  // The main window's own help button has a context of its own.
  disconnect(pnToolMain->sbHelp, &QToolButton::clicked, nullptr, nullptr);
  connect(pnToolMain->sbHelp, &QToolButton::clicked, this, [this] { HelpButtonClick(pnToolMain->sbHelp); });

  HotKeys->AddKey(QKeyCombination(Qt::Key_F3), [this](const THotKey&) { Open1Click(); });
  HotKeys->AddKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F3), [this](const THotKey&) { Open2Click(); });
  HotKeys->AddKey(QKeyCombination(Qt::AltModifier, Qt::Key_F2), [this](const THotKey&) { Speichern1Click(); });
  HotKeys->AddKey(QKeyCombination(Qt::Key_F2), [this](const THotKey&) { EditToFrontClick(); });
  // FormDestroy withdraws this table before it frees anything.
  THotKeys::SetMainTable(HotKeys);

  MeasureCanvas_ = std::make_unique<TCanvas>(*this, TCanvas::kMeasureOnly);
  // SpareCanvas only borrows the canvas; MeasureCanvas_ owns it.
  SpareCanvas = MeasureCanvas_.get();
}

// Hides these menu items. Action makes a missing one, so no name here can give null.
void TMainForm::FormShow()
{
  for (const char* name : {"menProgressionsliste", "menTextausHoroskopdatei", "menEphemeride",
                           "menAchsenKontakte", "menPrimaerliste", "MakeHtm1", "WebListe1", "menExportLeer",
                           "menExportXml"})
    Action(name)->setVisible(false);
}

// Asks the file window whether closing is allowed and deletes it on consent, then records whether
// the details window was open. On a refusal canClose is false and the setting stays untouched.
void TMainForm::FileCloseQuery(bool& canClose)
{
  canClose = true;
  bool detailsOpen = false;
  if (auto* file = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile))) {
    file->FormCloseQuery(canClose);
    if (!canClose) return;
    // Looked up while the file window still stands, so its end can't change the answer.
    detailsOpen = FindChildWindow(fcActiveOrLast, ckDetails) != nullptr;
    delete file->MdiWindow();
  } else {
    // Without a file window the stored value stays: the assignment below writes it back unchanged.
    detailsOpen = Settings_->Main.Windows.DetailsWithChart;
  }
  // The old lookup of a "kind 8" window here would have freed whatever child
  // came next (a chart, the details): only the file window goes.
  Settings_->Main.Windows.DetailsWithChart = detailsOpen;
}

// Goes through closeEvent, so the file window is asked here just as with the window's close
// button.
void TMainForm::Beenden1Click() { close(); }

void TMainForm::OutOfMemoryStop()
{
  ConfirmBox("Der Programmlauf wird abgebrochen wegen zu wenig Speicher", mtError, mbOK);
  QCoreApplication::quit();
}

// An ignored event keeps both the window and the program running; this happens when the file
// window refuses.
void TMainForm::closeEvent(QCloseEvent* event)
{
  bool canClose = true;
  FileCloseQuery(canClose);
  if (!canClose) {
    event->ignore();
    return;
  }
  event->accept();
  QCoreApplication::quit();
}

void TMainForm::showEvent(QShowEvent* event)
{
  QMainWindow::showEvent(event);
  // Spontaneous events come from the window system, for instance when a minimized window returns;
  // only the program's own show goes on from here.
  if (event->spontaneous()) return;
  FormShow();
  // A start-up job that waited behind the splash comes a full period after
  // the frame shows, as it does in a start without the splash.
  if (Timer1.isActive() && (-Jobs_.JobWord() & tjStartUp)) Timer1.start();
}

// Activating the window sets the start-up job going. The whole job word must equal the negated
// start-up bit; a word with other bits in it doesn't match.
void TMainForm::changeEvent(QEvent* event)
{
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && Jobs_.JobWord() == -tjStartUp)
    SetTimerJob(tjStartUp, true);
}

// Status tips go to FormHint; returning true ends the event, so QMainWindow doesn't handle it as
// well.
bool TMainForm::event(QEvent* event)
{
  if (event->type() == QEvent::StatusTip) {
    FormHint(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

// The panel is laid out before it sees the resize itself; the event then goes on to it.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == pnToolMain && event->type() == QEvent::Resize) LayoutToolPanel(*pnToolMain);
  return QMainWindow::eventFilter(watched, event);
}

// Takes the form down from its users to its data: hot keys and timer, child windows, horoscopes,
// then the settings they read, and at the end the registrations of the window itself.
void TMainForm::FormDestroy()
{
  Destroying_ = true;
  THotKeys::SetMainTable(nullptr);
  SetTimerJob(tjStatusClock, false);
  // No timer job may start any more while windows and settings go.
  Timer1.stop();
  ReleaseExtBasis(this);
  // Asked before the loop below deletes the details window. The setting is only switched on here,
  // so a true value recorded by FileCloseQuery isn't lost when the window has already gone.
  if (FindChildWindow(fcActiveOrLast, ckDetails)) Settings_->Main.Windows.DetailsWithChart = true;
  // The list is fetched anew after each delete: should a window take others with it, an old list
  // would hold dead pointers.
  while (true) {
    const QList<QMdiSubWindow*> children = ChildList();
    if (children.isEmpty()) break;
    delete children.first();
  }
  // The hand-over slots ask for their unsaved horoscopes while the settings
  // still stand; freeing them after the settings then asks nothing more.
  for (int slot = gsWork; slot <= gsNew; ++slot)
    if (THorBasis* h = GlobalData_->Get(slot)) h->Release();

  // The formula object may hold derived horoscopes, which read the
  // settings as they go.
  FreeSharedFormel();
  // The stored call-back captures this form and must not outlive it.
  SetFormelSearchProgress(nullptr);
  SetFormulaDisplayHook(nullptr);
  UninstallFormulaServices();
  // Cleared before the canvas it points to is freed.
  SpareCanvas = nullptr;
  MeasureCanvas_.reset();
  SetAafPlaceLookup(nullptr);
  SetZoneLookup(nullptr);
  // The global pointer goes first, then the adapter, then the settings the adapter was built on.
  SetHoroscopeSettings(nullptr);
  HoroscopeSettings_.reset();
  Settings_.reset();
  GlobalData_.reset();
  MarkupLineElements.reset();
  Transit_.reset();

  // Withdrawn last and in the reverse order of the constructor, so code run by the steps above can
  // still reach the window.
  SetFormelMainWindow(nullptr);
  SetHoroscopeEnvironment(nullptr);
  SetShellServices(nullptr);
  SetHorFileHost(nullptr);
  SetMainWindow(nullptr);
}

// Returns the form's own action of that name, never null: a name not found gets a new action
// without text or menu, so a misspelt name raises no error. Only direct children are searched.
QAction* TMainForm::Action(const QString& name)
{
  if (QAction* a = findChild<QAction*>(name, Qt::FindDirectChildrenOnly)) return a;
  auto* a = new QAction(this);
  a->setObjectName(name);
  return a;
}

// With toggle the mark is flipped here, for calls from code; a click arrives with false, as Qt has
// flipped it already. The setting follows the mark.
void TMainForm::menAnschluClick(bool toggle)
{
  QAction* item = Action("menAnschlu");
  if (toggle) item->setChecked(!item->isChecked());
  if (Settings_) Settings_->Main.Windows.ReopenLastFile = item->isChecked();
}

// Works like menAnschluClick and also shows or hides the panel to match the mark.
void TMainForm::menFunktionsleisteClick(bool toggle)
{
  QAction* item = Action("menFunktionsleiste");
  if (toggle) item->setChecked(!item->isChecked());
  pnToolMain->setVisible(item->isChecked());
  if (Settings_) Settings_->Main.Windows.ToolBar = item->isChecked();
}

// --- help --------------------------------------------------------------------

void TMainForm::ShowContextHelp(int helpContext)
{
  // Context 0 stays silent; any other one brings the message.
  if (helpContext != 0) ConfirmBox("Es ist keine Hilfedatei installiert.", mtInformation, mbOK, helpContext);
}


// --- the list of live horoscopes and the daily positions ----------------------

void TMainForm::RegisterHoroscope(THorBasis& horoscope) { Horoskope().Register(&horoscope); }

void TMainForm::UnregisterHoroscope(THorBasis& horoscope) { Horoskope().Unregister(&horoscope); }

void TMainForm::ResetFilePosition(THorBasis& horoscope) { Horoskope().SetFilePosition(&horoscope, nullptr, -1); }

void TMainForm::CopyFilePosition(THorBasis& target, const THorBasis& source)
{
  Horoskope().CopyFilePosition(&target, &source);
}

// Gives false while there is no Transit_, that is before FormCreate makes it and after FormDestroy
// frees it; longitude is then left alone. The code is cut to eight bits, so it must lie in 0 to
// 255: 256 would be taken for 0.
bool TMainForm::DailyPosition(int code, double julianDay, double& longitude)
{
  return Transit_ && Transit_->GetPosition(static_cast<uint8_t>(code), longitude, julianDay);
}
