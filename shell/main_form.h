#pragma once
// The main window: the frame of every document window (an MDI area), the
// menu bar, the tool bar with the pair-memory fields, the status bar with
// its gauge and clock, and the one timer of the program.
//
// It owns the settings object, the hand-over object and the daily-position
// reader from its creation to its destruction, and it is what the lower
// layers and the windows ask of the program: IMainWindow (the windows),
// IHorFileHost (progress of the horoscope files), IShellServices (help),
// IExtBasisShell (window placement) and IHoroscopeEnvironment (the save
// question, the list of live horoscopes, daily positions; the formula
// operations keep their stand-in answers until the formula language
// offers them here).
//
// The constructor is the create handler, the destructor the destroy handler;
// closing the window runs the close query first.

#include "calc/horoscope_services.h"
#include "core/shell_services.h"
#include "core/texts_menu.h"
#include "core/ui/ext_basis.h"
#include "data/aaf_place_lookup.h"
#include "data/hor_file.h"
#include "data/time_zones.h"
#include "data/ui/main_window.h"
#include "formula/formula_host.h"
#include "shell/timer_jobs.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CParameter;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolButton;
class TCanvas;
class TFileDialog;
class IEntryDialog;
class TGlobalData;
class THotKeys;
class TMRUFileList;
class TParameterHoroscopeSettings;
class TStatusBar;
class TToolPanel;
class TTransit;
class IChartWindow;
class IFileCommands;
class ISettingsDialogs;
class TdlgAspektOrben;
class TdlgPlanetenAuswahl;

class TMainForm : public QMainWindow,
                  public IMainWindow,
                  public IHorFileHost,
                  public IShellServices,
                  public IExtBasisShell,
                  public IHoroscopeEnvironment,
                  public IFormelMainWindow,
                  public TTextsMenuHost {
  Q_OBJECT
public:
  TMainForm();
  ~TMainForm() override;

  CParameter* Settings() const { return Settings_.get(); }
  TGlobalData& HandOver() const { return *GlobalData_; }

  // Menu items and other commands by name ("menGradDir", "menAnschlu", ...),
  // made on first request; the menu tree places and captions them.
  QAction* Action(const QString& name);
  QMenu* FileMenu() const { return menDatei; }

  QMdiArea* MdiArea() override { return MdiArea_; }
  TToolPanel* ToolPanel() const { return pnToolMain; }
  TStatusBar* StatusPanel() const { return pnStatusBar; }
  THotKeys* HotKeyTable() const { return HotKeys; }
  TMRUFileList* RecentFiles() const { return menListFiles; }
  TTimerJobs& TimerJobs() { return Jobs_; }
  QTimer& Timer() { return Timer1; }
  bool AbortFlag() const { return AbortFlag_; }
  const std::string& AbortQuestion() const { return AbortQuestion_; }
  uint8_t StateFlag(int position) const;

  // --- start and end ---
  void FileCloseQuery(bool& canClose);
  void Beenden1Click();
  bool HasEnoughMemory() override { return true; }
  void OutOfMemoryStop() override;

  // --- timer and status bar ---
  void SetTimerJob(int job, bool on) override;
  void Timer1Timer();
  void Timer2Timer();
  void ShowProgress(int flags, const std::string& text, double percent) override;
  void ShowStatusText(const std::string& text) override;
  void RequestAbort() override;
  bool AbortRequested() override { return AbortFlag_; }
  void SetAbortFlag(bool on) override { AbortFlag_ = on; }
  void ProcessMessages() override;
  bool OperationHalfWay() const override { return HalfWay_ > 0; }
  void FormHint(const QString& hint);
  void InstallAppDeActivate() override;

  // --- child windows ---
  void ChildWindowActivated(IChildWindow* window) override;
  void UpdateMenuState(int event, THorBasis* horoscope = nullptr, IChildWindow* window = nullptr) override;
  IChildWindow* FindChildWindow(int mode, int kind) override;
  THorBasis* CurrentHoroscope(IChildWindow*& source) override;
  std::unique_ptr<THorBasis> CurrentHoroscopeCopy(IChildWindow*& source) override;
  void ShowPairMemoryNames(int flags) override;
  void PaarspeicherA1Click() override;
  void PaarspeicherB1Click() override;
  void MoreInterpretationTexts() override { menDeutungClick(false); }
  bool AskSaveRtfFileName(std::string& fileName) override;
  void ShowAspectOrbDialog(const std::string& setName, int group, int type) override;
  void AskSaveHoroscope(THorBasis& horoscope, bool cancelAllowed) override;
  // The save question of AskSaveHoroscope; false when the user chose to
  // store the horoscope and it could not be stored.
  bool QuerySaveHoroscope(THorBasis& horoscope, bool cancelAllowed);
  void ShowChartWindow(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer) override;
  IDetailsWindow* ShowDetailsWindow() override;
  IDetailsWindow* ShowDetailsPage(int page) override;
  IPairWindow* ShowPairWindow(int page) override;
  void SyncTotalListPosition(double dial, double longitude) override;
  QRect GetClientArea() const override;
  bool ChildrenMaximised() const override;
  void ToolPanelResize(QWidget& panel) override;
  void SyncChildWindowState(IChildWindow*) override {}
  void SetStateFlag(int position, bool value) override;
  // A chart window's print, metafile name, export mode and full screen.
  void PrintChartWindow(IChildWindow* window) override;
  bool AskMetafileName(const std::string& what, std::string& fileName) override;
  void SetMetafileExport(const std::string& fileName) override;
  bool MetafileExportMode() override { return ExportPresetMode; }
  bool StatusBarVisible() override;
  void SetFullScreenChrome(bool hidden, bool statusBarVisible) override;
  // The active chart window's menu in the main menu.
  void MergeWindowMenu(IChildWindow* window);
  QPointer<QMenu> MergedMenu_;
  // The child windows, the active one first.
  QList<QMdiSubWindow*> ChildList() const;

  // --- help ---
  void ShowContextHelp(int helpContext) override;
  bool ExecuteNotesLogDialog(std::string& fileName) override;

  // --- horoscopes ---
  void RegisterHoroscope(THorBasis& horoscope) override;
  void UnregisterHoroscope(THorBasis& horoscope) override;
  void ResetFilePosition(THorBasis& horoscope) override;
  void CopyFilePosition(THorBasis& target, const THorBasis& source) override;
  bool DailyPosition(int code, double julianDay, double& longitude) override;
  TFormulaResult EvalFormel(const std::string& text, THorBasis* h1, THorBasis* h2, THorBasis* h3,
                            THorBasis* h4) override;
  bool SearchFormelTime(const std::string& text, THorBasis& horoscope) override;
  std::string ExpandHoroscopePlaceholders(const std::string& text, THorBasis& horoscope) override;

  // --- commands of the menu tree ---
  void NewHoroscopeCommand(int kind, int mode) override;
  void Transit1Click() override;
  void PlanetMenuFormulaPage() override;
  virtual void Radix1Click();
  // The kinds of the menu "Ho&roskop" and of the pair menu by item name.
  void HoroscopeKindClick(const QString& item);
  void menXCombinClick();
  void menXCompositClick();
  virtual void menUhrClick();
  // sbChart and "&Horoskop" leave the layout; the other chart items set it.
  virtual void menGrafikClick() { menGrafikItemClick(QStringLiteral("sbChart")); }
  void menGrafikItemClick(const QString& item);
  void menGrafikOpen();
  void menDoppelBildClick();
  virtual void sbNebenClick();
  void menPaarbearbeitungClick();
  // "Doppel-Bild", "Paar-Aspekte" and "Paar-Halbsummen" are on exactly while
  // they find the two horoscopes they work on (the active window's or the
  // pair memories).
  void EnablePairCommands(IChildWindow* active);
  void menAusloesungslisteClick(int page);
  void menAkgClick();
  void menLineargrafikClick();
  void menDeutungClick(bool fromHoroscopeFile);
  void menTextClick(const QString& hint);
  void Horoskopdruck1Click();
  void menStapeldruckClick();
  void Seiteeinrichten1Click();
  virtual void Notizen1Click();
  void InsertTextItem(int position, const std::string& caption, const std::string& hint) override;

  // --- file commands ---
  virtual void OpenHoroscopeFile(const std::string& fileName, int position);
  // The new file that a program which ended without a save left, in a
  // file window of its own when there is none; false when none was taken.
  bool ReopenNewFileLeftUnsaved();
  virtual void Open1Click();
  virtual void Open2Click();
  bool Speichern1Click() override;
  void Speichernunter1Click() override;
  void DelFile1Click();
  bool DeleteHoroscopeFile(const std::string& fileName);
  virtual void EditToFrontClick();
  virtual void MRUFileClick(const std::string& fileName);
  // A file opened or saved is kept on the disk at once, not only at a
  // normal end, so that after a crash the next start still finds the file
  // that was in use: at the top of the recent list, and as the last file
  // (when the reopen option is on).
  void KeepRecentFile(const std::string& fileName);
  void KeepLastFile(const std::string& fileName, int position);
  virtual void menDateiNeuClick();
  // "&Text-Tabelle": the open file's horoscopes as a comma-separated table.
  void menExportDataClick();
  void menExportRtfClick(bool withCharts);
  // The web export's settings dialog for the open file; false without a
  // file window or on Cancel.
  bool ExecuteHtmlConfig();
  // "&Web-Seite" and "Web-&Liste" (hidden items).
  void MakeHtm1Click();
  void WebListe1Click();

  // --- file dialogs: true on OK; the chosen name stands in OpenDialog() ---
  TFileDialog* OpenDialog() const { return HorOpenDialog; }
  TFileDialog* SaveDialog() const { return HorSaveDialog; }
  void PrepareHorOpenDialog();
  static std::string ApplyDefaultExtension(const std::string& fileName, const std::string& extension);
  bool ExecuteSearchFilesDialog();
  bool ExecuteSearchHitsDialog();
  bool ExecuteCopyToFileDialog();
  bool ExecuteSaveToFileDialog();
  bool ExecuteTextSourceDialog();
  bool ExecuteSaveAsDialog();
  bool ExecuteTextListDialog(const std::string& path);
  bool ExecuteWordFileDialog(const std::string& path);
  bool ExecuteMetafileDialog(const std::string& what);
  bool ExecuteSaveListDialog();
  bool ExecuteSaveRtfDialog(bool withText);
  bool ExecuteSaveRtfOnlyDialog();
  // The export preset of the exports (a chart embedded in a document).
  bool ExportPresetMode = false;
  std::string ExportPresetName;

  // Check marks of "A&nschluß" and "&Funktionsleiste" with their settings.
  // `toggle`: switch the check mark first (a click has switched it already).
  void menAnschluClick(bool toggle);
  void menFunktionsleisteClick(bool toggle);

  // --- menus "&Einstellungen" and "&Hilfe" (main_settings_commands.cpp) ---
  void Uhrparameter1Click();
  void AspektOrben1Click();
  // The font command of the windows' font buttons: control is the control
  // whose font is edited, or a menu action (the active child's focused
  // control then).
  void Schriftart1Click(QObject* control);
  // The help handler: true always; callHelp says whether the help system
  // still shows the request.
  bool RouteHelpRequest(int command, int data, bool& callHelp);
  void HelpButtonClick(QObject* button);
  void Inhalt1Click();
  void menSuchenClick();
  void menAyanamsa1Click();
  void menBenutzerInformationClick();
  void menVerzeichnisseClick();
  void About1Click();
  void Farbeinstellung1Click();
  // The planet menu on a page (0 "&Auswahl", 1 "&Formeln", 2 "&Planetensätze", 4 "&Symbole").
  void RunPlanetMenu(int page);
  // After a setting changed that the windows draw: every open chart,
  // details, pair, map and graph window (but `done`) shows its horoscopes
  // anew, with the point selections of the settings.
  void RefreshOpenWindows(IChildWindow* done = nullptr) override;
  // The forms that live for the whole run, made on first use.
  TdlgAspektOrben* AspektOrbenDialog();
  TdlgPlanetenAuswahl* PlanetenAuswahlDialog();

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // A job's text leaves the hint panel for the default hint.
  void EndJobText();
  // The pair commands need two marked entries of the file window; else they say so.
  bool FileWindowHasTwoMarked();
  // After "Speichern" of the entry dialog: the horoscope of the window the
  // entry started from takes the record that was written for its person,
  // unless it has one of its own in that file.
  void FollowStoredRecord(IChildWindow& window, const THorBasis& stored);
  void BuildFrame();
  void BuildMainMenu();
  void BuildSettingsMenus();
  IEntryDialog* EntryDialog();
  QString ProgramFolderName() const;
  bool ExecuteExportDialog(TFileDialog& dialog, bool presetAllowed);
  bool ExecutePathDialog(const QString& title, const QString& filter, const std::string& path,
                         const std::string& extension);
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void StartUpJob();
  bool AdvanceClockCharts();
  void OnSubWindowActivated(QMdiSubWindow* window);
  void AskEventListRecompute(QMdiSubWindow* window);
  std::unique_ptr<THorBasis> CopyHoroscope(THorBasis& source);
  // The details window takes the horoscope, with the notes of its record
  // when it came from the open horoscope file.
  void HandToDetails(IDetailsWindow& details, std::unique_ptr<THorBasis> horoscope);
  void BringToFront(IChildWindow* window);
  template <class T> QList<T*> ChildrenOfClass() const;

  // Widgets of the frame.
  QMdiArea* MdiArea_ = nullptr;
  TToolPanel* pnToolMain = nullptr;
  TStatusBar* pnStatusBar = nullptr;
  QMenu* menDatei = nullptr;
  QMenu* menGrafik = nullptr;
  QMenu* menExtras = nullptr;
  TFileDialog* HorOpenDialog = nullptr;
  TFileDialog* HorSaveDialog = nullptr;
  std::unique_ptr<IEntryDialog> EntryDialog_;
  // What the file window calls back: the file dialogs, recent files, the chart.
  std::unique_ptr<IFileCommands> FileCommands_;
  std::unique_ptr<ISettingsDialogs> SettingsDialogs_;
  QPointer<TdlgAspektOrben> AspektOrben_;
  QPointer<TdlgPlanetenAuswahl> PlanetenAuswahl_;
  THotKeys* HotKeys = nullptr;
  TMRUFileList* menListFiles = nullptr;
  QTimer Timer1;

  // Objects owned from creation to destruction.
  std::unique_ptr<TGlobalData> GlobalData_;
  std::unique_ptr<CParameter> Settings_;
  std::unique_ptr<TParameterHoroscopeSettings> HoroscopeSettings_;
  std::unique_ptr<TTransit> Transit_;
  std::unique_ptr<TCanvas> MeasureCanvas_;
  TZoneListLookup ZoneList_;
  TAafPlaceLookup AafPlaces_;

  TTimerJobs Jobs_;
  std::string AbortQuestion_;
  bool AbortFlag_ = false;
  // The hint panel shows a running job's text.
  bool JobTextShown_ = false;
  // The running formula time search has put its steps there.
  bool SearchReported_ = false;
  std::array<uint8_t, 12> StateFlags_{};
  QPointer<QMdiSubWindow> LastActivated_;
  bool EventListQuestionPending_ = false;
  // A list command gives the event-list window the horoscope the user chose;
  // the activations it causes ask nothing. The horoscope it gave is kept until
  // the user turns to another window.
  bool ListCommandRunning_ = false;
  // The depth of ProcessMessages calls under way.
  int HalfWay_ = 0;
  const THorBasis* ListCommandHoroscope_ = nullptr;
  QMetaObject::Connection AppDeActivate_;
  bool Destroying_ = false;
};

template <class T>
QList<T*> TMainForm::ChildrenOfClass() const
{
  QList<T*> found;
  for (QMdiSubWindow* w : ChildList())
    if (auto* child = dynamic_cast<T*>(ChildWindowOf(w))) found.append(child);
  return found;
}
