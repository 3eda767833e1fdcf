#pragma once
// The main window started as the program starts it (a fresh home, scripted
// dialogs, no splash), and stand-ins for the child windows that their own
// subsystems build: each keeps what the main window hands it and counts what
// the main window asks of it.
#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/temp_home.h"
#include "data/hor_file.h"
#include "data/ui/chart_window.h"
#include "data/ui/detail_windows.h"
#include "data/ui/event_list_window.h"
#include "data/ui/file_window.h"
#include "data/ui/main_window.h"
#include "data/ui/map_window.h"
#include "data/ui/time_graph_window.h"
#include "shell/file_dialog.h"
#include "shell/main_form.h"

#include <QApplication>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

// An MDI window that stands for a child window of a contract.
template <class TContract>
class TFakeWindow : public QMdiSubWindow, public TContract {
public:
  TFakeWindow() { setAttribute(Qt::WA_DeleteOnClose); }
  QMdiSubWindow* MdiWindow() override { return this; }
};

// Releases what a window owns the way a window lets its horoscopes go.
inline void ReleaseOwned(std::unique_ptr<THorBasis>& h) { FreeOwnedHoroscope(h); }

class TFakeChart : public TFakeWindow<IChartWindow> {
public:
  std::array<std::unique_ptr<THorBasis>, 3> Slots;
  bool RunningClock = false;
  int ClockSteps = 0;
  int FullScreenLeaves = 0;
  int Draws = 0;
  ~TFakeChart() override
  {
    for (auto& h : Slots) ReleaseOwned(h);
  }
  THorBasis* GetChartHoroscope(int n) override { return n >= 0 && n < 3 ? Slots[n].get() : nullptr; }
  void SetChartHoroscope(int n, std::unique_ptr<THorBasis> h) override
  {
    ReleaseOwned(Slots[n]);
    Slots[n] = std::move(h);
  }
  int HoroscopeCount() override
  {
    int n = 0;
    for (auto& h : Slots) n += h != nullptr;
    return n;
  }
  void DrawChart() override { ++Draws; }
  bool HasRunningClock() override { return RunningClock; }
  void UpdateClockChart() override { ++ClockSteps; }
  void LeaveFullScreen() override { ++FullScreenLeaves; }
};

class TFakeFile : public TFakeWindow<IFileWindow> {
public:
  // As the file window does, it tells the main window when it shows and goes.
  ~TFakeFile() override { MainWindow().UpdateMenuState(meFileWindowClosed); }
  std::unique_ptr<CHorDatei> File;
  int Index = -1;
  bool Changed = false;
  bool Untitled = false;
  int Resets = 0;
  int CloseQueries = 0;
  void Open(const std::string& name) override { File = OpenHorDatei(name, 0); }
  void SetDatei(std::unique_ptr<CHorDatei> file) override { File = std::move(file); }
  CHorDatei* Datei() override { return File.get(); }
  int GetItemIndex() const override { return Index; }
  void SetItemIndex(int index) override
  {
    if (File && index >= 0 && index <= File->LastPosition()) Index = index;
  }
  void ResetCurrent() override
  {
    Index = -1;
    ++Resets;
  }
  void MakeUntitled() override { Untitled = true; }
  // A changed file asks whether it is to be saved; Cancel keeps the window.
  void FormCloseQuery(bool& canClose) override
  {
    ++CloseQueries;
    if (!Changed) return;
    const int answer = ConfirmBox("Datei speichern?", mtConfirmation, mbYes | mbNo | mbCancel);
    if (answer == mrCancel) canClose = false;
  }

protected:
  void showEvent(QShowEvent* event) override
  {
    QMdiSubWindow::showEvent(event);
    MainWindow().UpdateMenuState(meFileWindowShown);
  }
};

class TFakeDetails : public TFakeWindow<IDetailsWindow> {
public:
  std::unique_ptr<THorBasis> H;
  std::string Notes;
  bool NotesModified = true;
  int Page = -1;
  std::vector<std::pair<double, double>> Positions;
  ~TFakeDetails() override { ReleaseOwned(H); }
  THorBasis* Horoscope() override { return H.get(); }
  void SetHoroskop(std::unique_ptr<THorBasis> h) override
  {
    ReleaseOwned(H);
    H = std::move(h);
  }
  void ShowPage(int page) override { Page = page; }
  void ApplyPlanetSelection() override {}
  void GotoGesamtlistePosition(double dial, double longitude) override { Positions.emplace_back(dial, longitude); }
  void RefreshAspectPages() override {}
  void ClearNotes() override { Notes.clear(); }
  void SetNotes(const std::string& text) override { Notes = text; }
  void SetNotesModified(bool modified) override { NotesModified = modified; }
};

class TFakeEventList : public TFakeWindow<IEventListWindow> {
public:
  std::unique_ptr<THorBasis> H;
  uint8_t Type = 0;
  int Received = 0;
  ~TFakeEventList() override { ReleaseOwned(H); }
  uint8_t ListType() const override { return Type; }
  THorBasis* Horoscope() override { return H.get(); }
  void SetHoroskop(std::unique_ptr<THorBasis> h) override
  {
    ReleaseOwned(H);
    H = std::move(h);
    ++Received;
  }
  void SetPageRequest(bool) override {}
  int CurrentPage() const override { return 0; }
  void ShowPage(int) override {}
  void TabbedNotebook1Change(int, bool&) override {}
  void ApplyPlanetMenu() override {}
  void FontCommand() override {}
};

class TFakeMap : public TFakeWindow<IMapWindow> {
public:
  int SideWindowsHidden = 0;
  THorBasis* Horoscope() override { return nullptr; }
  void SetHoroskop(std::unique_ptr<THorBasis>) override {}
  void HideSideWindows() override { ++SideWindowsHidden; }
  void BuildMap() override {}
  void RepaintSideChart() override {}
};

class TFakeTimeGraph : public TFakeWindow<ITimeGraphWindow> {
public:
  int SideWindowsHidden = 0;
  THorBasis* Horoscope() override { return nullptr; }
  void SetHoroskop(std::unique_ptr<THorBasis>) override {}
  void HideSideWindows() override { ++SideWindowsHidden; }
  void ApplyPlanetChanges(bool, bool) override {}
  void ApplyColors() override {}
  void ApplySideWindowPlanetSelection() override {}
  void RepaintSideChart() override {}
};

// "Horoskop sichern": records each question and answers from a script.
class TFakeSaveDialog : public ISaveHoroscopeDialog {
public:
  struct TLog {
    std::vector<std::string> Asked;  // display names
    std::vector<bool> CancelOffered;
    std::vector<IFileWindow*> FileWindows;
    int Answer = mrNo;
    std::string FileName;
    int Position = -1;
  };
  explicit TFakeSaveDialog(TLog& log) : Log_(log) {}
  void Setup(THorBasis& h, IFileWindow* fileWindow, bool cancelAllowed) override
  {
    Log_.Asked.push_back(h.DisplayName());
    Log_.CancelOffered.push_back(cancelAllowed);
    Log_.FileWindows.push_back(fileWindow);
  }
  int Execute() override { return Log_.Answer; }
  std::string FileName() const override { return Log_.FileName; }
  int Position() const override { return Log_.Position; }
  bool KeepNotes() const override { return true; }

private:
  TLog& Log_;
};

class MainFormTest : public ::testing::Test {
protected:
  MainFormTest()
  {
    SetProgramArguments({});
    SaveHoroscopeDialogFactory() = [this](QWidget*) { return std::make_unique<TFakeSaveDialog>(SaveLog); };
    Main = std::make_unique<TMainForm>();
    // The start-up job opens the last file, the shipped sample at a first
    // start; on a loaded machine its tick can come in the middle of a test.
    // Tests of that job run it themselves.
    StartJobWord = Main->TimerJobs().JobWord();
    const int32_t word = StartJobWord;
    Main->TimerJobs().SetJobWord(word < 0 ? -(-word & ~tjStartUp) : word & ~tjStartUp);
    Main->show();
    // A main window that becomes active only later activates its current
    // child a second time, in the middle of a test.
    (void)QTest::qWaitForWindowActive(Main.get());
    QApplication::processEvents();
  }
  ~MainFormTest() override
  {
    Main.reset();
    SaveHoroscopeDialogFactory() = nullptr;
    SetProgramArguments({});
  }

  // The timer's jobs as the program started, the start-up job included.
  int32_t StartJobWord = 0;

  QMdiArea& Area() { return *Main->MdiArea(); }

  template <class T>
  T* Add(const QString& title = QString())
  {
    auto* w = new T;
    w->setWindowTitle(title);
    w->resize(300, 200);
    Area().addSubWindow(w);
    w->show();
    Activate(w);
    return w;
  }
  void Activate(QMdiSubWindow* w)
  {
    Area().setActiveSubWindow(w);
    QApplication::processEvents();
  }

  // A radix of a person; stored unless told otherwise.
  static std::unique_ptr<THorBasis> Person(const std::string& first, const std::string& last, bool stored = true,
                                           int kind = 0)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(kind);
    h->SetNames(first, last);
    h->GetOrt().SetLongitude(16.37);
    h->GetOrt().SetLatitude(48.21);
    h->GetTime().SetJulianDay(2451545.25);
    h->SetStored(stored ? 1 : 0);
    return h;
  }

  // A data file of the persons, open in a fake file window.
  TFakeFile* FileWindowWith(const std::vector<std::string>& surnames)
  {
    const std::string name = Home.File("test.DAT");
    auto file = OpenHorDatei(name, 1);
    EXPECT_NE(file, nullptr);
    for (const std::string& surname : surnames) {
      auto h = Person("Anna", surname);
      file->Append(*h);
    }
    auto* w = Add<TFakeFile>("Datei : test");
    w->File = std::move(file);
    return w;
  }

  // "Öffnen" of the file, chosen in the open dialog; the file window that shows it.
  IFileWindow* OpenFile(const std::string& path)
  {
    Dialogs->DialogHandlers["HorOpenDialog"] = [this, path](QObject*) {
      Main->OpenDialog()->FileName = QString::fromStdString(path);
      return 1;
    };
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    Dialogs->DialogHandlers.erase("HorOpenDialog");
    return dynamic_cast<IFileWindow*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
  }

  // The first start's job opens the shipped sample in the file window.
  IFileWindow* SampleFile()
  {
    Main->TimerJobs().SetJobWord(StartJobWord);
    Main->Timer1Timer();
    QApplication::processEvents();
    auto* file = dynamic_cast<IFileWindow*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
    EXPECT_TRUE(file && file->Datei() && file->Datei()->Count() == 8);
    return file;
  }
  QPoint RowPoint(IFileWindow* file, int row)
  {
    auto* list = file->MdiWindow()->findChild<QListView*>("lbDaten");
    return list->visualRect(list->model()->index(row, 0)).center();
  }
  QWidget* FileList(IFileWindow* file) { return file->MdiWindow()->findChild<QListView*>("lbDaten")->viewport(); }
  void ClickRow(IFileWindow* file, int row)
  {
    Activate(file->MdiWindow());
    QTest::mouseClick(FileList(file), Qt::LeftButton, {}, RowPoint(file, row));
    QApplication::processEvents();
  }
  void DoubleClickRow(IFileWindow* file, int row)
  {
    ClickRow(file, row);
    QTest::mouseDClick(FileList(file), Qt::LeftButton, {}, RowPoint(file, row));
    QApplication::processEvents();
  }

  TempHome Home;
  TScriptedDialogScope Dialogs;
  TFakeSaveDialog::TLog SaveLog;
  std::unique_ptr<TMainForm> Main;
};
