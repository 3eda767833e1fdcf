// The commands of the menu tree: new horoscopes of a kind, the chart and
// the clock, the pair commands, the lists, the texts and printing. Windows
// of other subsystems are reached through their contracts; while one has no
// factory its command finds no window and does nothing more.
#include "shell/main_form.h"

#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/horoscope_list.h"
#include "calc/kinds/kind_factory.h"
#include "chart/chart_layouts.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "data/hor_file.h"
#include "data/output_services.h"
#include "data/ui/chart_window.h"
#include "data/ui/detail_windows.h"
#include "data/ui/entry_dialog.h"
#include "data/ui/event_list_window.h"
#include "data/ui/file_window.h"
#include "data/ui/interpretation_window.h"
#include "data/ui/map_window.h"
#include "data/ui/time_graph_window.h"
#include "shell/file_dialog.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <map>

namespace {

// Turns menu clicks into horoscopes, windows and print jobs. A new horoscope starts from a base in
// the gsWork slot, the entry dialog leaves its result in gsNew, and both are then moved into a
// chart window or the result is saved to a file. The display commands take a copy of the current
// horoscope, reuse an open window of the wanted kind or have its factory make one, and move the
// copy in. The slots of GlobalData_ are shared by these commands, so a slot has to be cleared or
// taken before a later command could mistake its content for its own.
struct TKindCommand {
  int Kind;
  // 1 means the new horoscope stands alone in the chart, 2 means it is shown together with the
  // horoscope it was made from.
  int Mode;
};

// The table is built on the first call and shared afterwards. The keys are menu item names;
// menTransit, for example, gives kind 10 in mode 2.
const std::map<QString, TKindCommand>& KindCommands()
{
  static const std::map<QString, TKindCommand> commands = {
      {"menRadix", {0, 1}},        {"menSolar", {1, 2}},         {"menLunar", {2, 2}},
      {"menLunation", {28, 2}},    {"menPersonare", {12, 1}},    {"menTransit", {10, 2}},
      {"menHelioz", {27, 1}},      {"menPrimaer", {7, 2}},       {"menSekundr", {6, 2}},
      {"menTertiaer", {8, 2}},     {"menSonnenbogen", {5, 2}},   {"menMondbogen", {11, 2}},
      {"menGradDir", {9, 2}},      {"menMulti", {14, 2}},        {"menTagesHoroskop", {25, 2}},
      {"menPraenatal", {13, 2}},   {"menTSH", {29, 1}},          {"menOrtsHoroskop", {26, 1}},
      {"menCombin", {4, 1}},       {"menComposit", {3, 1}},      {"menSVH", {17, 1}},
  };
  return commands;
}

// These kinds take no base from the active window: NewHoroscopeCommand leaves the gsWork slot
// empty for them.
bool IsTwoPersonKind(int kind) { return kind == 3 || kind == 4 || kind == 15 || kind == 16 || kind == 17; }

// Gives null both for missing settings and for settings without a display state, so callers test
// the result before reading it.
TDisplaySettings* Display(CParameter* settings)
{
  TDisplayState* state = settings ? DisplayStateOf(*settings) : nullptr;
  return state ? &state->Display : nullptr;
}

}  // namespace

// The dialog is made on first use and kept in EntryDialog_, so later commands get the same one.
// Without a factory the result is null, and the next call tries again.
IEntryDialog* TMainForm::EntryDialog()
{
  if (!EntryDialog_)
    if (const TEntryDialogFactory& factory = EntryDialogFactory()) EntryDialog_ = factory(this);
  return EntryDialog_.get();
}

// Looks the item up by name; a name that is not in the table does nothing. menSolar, for instance,
// ends in NewHoroscopeCommand(1, 2).
void TMainForm::HoroscopeKindClick(const QString& item)
{
  const auto it = KindCommands().find(item);
  if (it != KindCommands().end()) NewHoroscopeCommand(it->second.Kind, it->second.Mode);
}

void TMainForm::Radix1Click() { HoroscopeKindClick(QStringLiteral("menRadix")); }

void TMainForm::Transit1Click() { HoroscopeKindClick(QStringLiteral("menTransit")); }


// Runs one entry from the choice of the base to the chart or the file. The loop goes round again
// only when a save was refused; any other result of the dialog ends it.
void TMainForm::NewHoroscopeCommand(int kind, int mode)
{
  IEntryDialog* dialog = EntryDialog();
  if (!dialog) return;
  try {
    // Empties the slot first, so that a base left by an earlier command is not used when no window
    // is active or the kind needs two people.
    GlobalData_->Store(gsWork, nullptr);
    IChildWindow* active = ChildWindowOf(MdiArea_->currentSubWindow());
    if (active && !IsTwoPersonKind(kind)) {
      if (dynamic_cast<IFileWindow*>(active)) {
        CurrentHoroscope(active);  // loads the current entry into the work slot
      } else if (dynamic_cast<IChartWindow*>(active) || dynamic_cast<IDetailsWindow*>(active)) {
        // The slot owns what it holds, so it gets a copy and the window keeps its own horoscope.
        if (THorBasis* h = active->WindowHoroscope()) GlobalData_->Store(gsWork, CopyHoroscope(*h));
      } else if (auto* pair = dynamic_cast<IPairWindow*>(active)) {
        // Of a pair, the first horoscope serves as the base.
        if (THorBasis* h = pair->HoroscopeA()) GlobalData_->Store(gsWork, CopyHoroscope(*h));
      }
    }
    dialog->SetupForKind(GlobalData_->Get(gsWork), kind);
    // A details window that shows the horoscope the entry starts from shows
    // what the entry makes of it.
    auto* details = dynamic_cast<IDetailsWindow*>(FindChildWindow(fcActiveOrLast, ckDetails));
    THorBasis* base = GlobalData_->Get(gsWork);
    // Has to be decided before the dialog runs: in mode 1 the slot is overwritten with the new
    // horoscope later, and base must not be used after that.
    const bool detailsFollow = mode == 1 && details && base && details->Horoscope() &&
                               details->Horoscope()->IsSameHoroscope(base);
    for (;;) {
      const int result = dialog->Execute();
      if (result == erGrafik) {
        // In mode 1 the result replaces the base, so the chart below gets the new horoscope in
        // first place. In mode 2 the base stays first and the result comes second.
        if (mode == 1) GlobalData_->Store(gsWork, GlobalData_->Take(gsNew));
        if (mode == 1 || mode == 2) ShowChartWindow(GlobalData_->Take(gsWork), GlobalData_->Take(gsNew));
        auto* chart = dynamic_cast<IChartWindow*>(FindChildWindow(fcActiveOrLast, ckChart));
        // The details window is searched for again and only its address compared, so the old
        // pointer is not used if another window, or none, has taken its place since.
        if (detailsFollow && chart && chart->GetChartHoroscope(0) &&
            FindChildWindow(fcActiveOrLast, ckDetails) == details)
          HandToDetails(*details, CopyHoroscope(*chart->GetChartHoroscope(0)));
      }
      if (result != erSpeichern) break;
      THorBasis* h = GlobalData_->Get(gsNew);
      if (!h) break;
      // The save question may take the notes off the horoscope before the
      // file refuses it: the entry comes back as it was typed.
      std::unique_ptr<THorBasis> typed = CopyHoroscope(*h);
      h->RecomputePlanets(255);
      // The QPointer becomes null by itself if the window is destroyed while the save question
      // runs. It is tested before active is used again.
      QPointer<QMdiSubWindow> from = active ? active->MdiWindow() : nullptr;
      const bool stored = QuerySaveHoroscope(*h, false);
      if (stored && from && !dynamic_cast<IFileWindow*>(active)) FollowStoredRecord(*active, *h);
      // This gives up the horoscope h refers to, so FollowStoredRecord has to come before it.
      GlobalData_->Store(gsNew, nullptr);
      // Without a copy of the entry there is nothing to bring back, so the loop ends then as well.
      if (stored || !typed) {
        if (typed) typed->SetStored(1);
        break;
      }
      // A file that refused the horoscope (write-protected, held by another
      // program, full): the dialog shows the entry again with everything
      // typed, to be stored elsewhere, shown or let go.
      dialog->ResumeEntry(kind, std::move(typed));
    }
  } catch (const ESaveHorCancel&) {
    // A window kept its horoscope after the save question was cancelled.
  }
}

// Links the window's horoscope to the record just written, but only if both names agree and the
// stored horoscope has a position. A window horoscope already at position 3 of the same file keeps
// that position; one at -1 takes over the new one.
void TMainForm::FollowStoredRecord(IChildWindow& window, const THorBasis& stored)
{
  THorBasis* own = window.WindowHoroscope();
  // Starts at -1, which counts as no record in the tests below.
  int32_t position = -1;
  std::string fileName;
  Horoskope().GetFilePosition(&stored, position, fileName);
  if (!own || position < 0 || own->GetVorname() != stored.GetVorname() ||
      own->GetNachname() != stored.GetNachname())
    return;
  // The window's horoscope is the person just stored. Without a record of
  // its own in that file (its record went, or it came from another file)
  // the record written is its record from now on: a later store goes over
  // it instead of adding the person once more.
  int32_t ownPosition = -1;
  std::string ownFile;
  Horoskope().GetFilePosition(own, ownPosition, ownFile);
  if (ownPosition >= 0 && SameHoroscopeFile(ownFile, fileName)) return;
  Horoskope().CopyFilePosition(own, &stored);
}

// Without a file window the answer is a silent false; with fewer than two marked entries the user
// is told why nothing happens.
bool TMainForm::FileWindowHasTwoMarked()
{
  auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile));
  if (!fileWindow || !fileWindow->Datei()) return false;
  if (fileWindow->Datei()->MarkedCount() < 2) {
    ConfirmBox("Für diese Berechnung müssen mindestens\r\nzwei Horoskope markiert sein!", mtInformation, mbOK);
    return false;
  }
  return true;
}

// Kind 16 is a two-person kind, so the entry starts without a base from the active window.
void TMainForm::menXCombinClick()
{
  if (FileWindowHasTwoMarked()) NewHoroscopeCommand(16, 1);
}

void TMainForm::menXCompositClick()
{
  if (FileWindowHasTwoMarked()) NewHoroscopeCommand(15, 1);
}

// Puts a horoscope of the present moment into the chart. A running clock in first place is
// replaced, one in second place gives way to the new horoscope alone, and with no clock running
// the new one is added as second beside the existing first.
void TMainForm::menUhrClick()
{
  IEntryDialog* dialog = EntryDialog();
  if (!dialog) return;
  try {
    dialog->MakeNowHoroscope();
    if (!GlobalData_->Get(gsNew)) return;
    auto* chart = dynamic_cast<IChartWindow*>(FindChildWindow(fcActiveOrLast, ckChart));
    if (chart) {
      THorBasis* inner = chart->GetChartHoroscope(0);
      THorBasis* outer = chart->GetChartHoroscope(1);
      if (inner && inner->RunningClock) {
        chart->SetChartHoroscope(0, GlobalData_->Take(gsNew));
      } else if (outer && outer->RunningClock) {
        chart->SetChartHoroscopes(GlobalData_->Take(gsNew), nullptr);
      } else {
        chart->SetChartHoroscope(1, GlobalData_->Take(gsNew));
      }
    } else if (const TChartWindowFactory& factory = ChartWindowFactory()) {
      chart = factory(*MdiArea_, GlobalData_->Take(gsNew), nullptr);
    }
    // Drops the horoscope if there was neither a chart nor a factory to take it.
    GlobalData_->Store(gsNew, nullptr);
    if (chart) BringToFront(chart);
  } catch (const ESaveHorCancel&) {
    // The chart kept the horoscope whose save question was cancelled.
  }
}

// Chooses the chart layout and then either redraws the active chart or opens one for the current
// horoscope. The layout is written to the shared display settings, so it also holds for charts
// shown later.
void TMainForm::menGrafikItemClick(const QString& item)
{
  IChildWindow* source = nullptr;
  std::unique_ptr<THorBasis> copy = CurrentHoroscopeCopy(source);
  if (!copy) return;
  if (auto* fileWindow = dynamic_cast<IFileWindow*>(source); fileWindow && fileWindow->Datei()) {
    const std::string fileName = fileWindow->Datei()->GetFileName();
    // Notes on the copy which file and entry it came from.
    Horoskope().SetFilePosition(copy.get(), &fileName, fileWindow->GetItemIndex());
  }
  TDisplaySettings* display = Display(Settings_.get());
  if (!display) return;
  // An item without a layout of its own, such as menHoroskop, keeps the current one.
  int number = display->Layout;
  static const std::map<QString, int> layouts = {
      {"menMundan", 7}, {"menAyanamsa", 8}, {"menFixsterne", 14}, {"men90Kreis", 13}, {"men30Kreis", 13},
      {"menXXKreis", 13}, {"menHarmonic", 4}, {"menHamburger", 3}};
  if (item == "menKlassik") number = display->Function != 0 ? 2 : 1;
  else if (const auto it = layouts.find(item); it != layouts.end()) number = it->second;
  // 360 / 4 gives the circle of 90 degrees, 360 / 12 the one of 30. menXXKreis shares layout 13
  // but leaves the divisor as it was.
  if (item == "men90Kreis") display->DegreeDivisor = 4;
  if (item == "men30Kreis") display->DegreeDivisor = 12;
  display->Layout = static_cast<uint8_t>(number);

  if (auto* chart = dynamic_cast<IChartWindow*>(source)) {
    static const std::vector<int> redrawn = {1, 2, 3, 4, 7, 8, 13, 14};
    if (std::find(redrawn.begin(), redrawn.end(), number) != redrawn.end()) {
      // Adapts the layout to the number of horoscopes in this chart; menHoroskop leaves the
      // setting untouched.
      if (item != "menHoroskop")
        display->Layout = static_cast<uint8_t>(MapChartLayout(number, chart->HoroscopeCount() == 1 ? 1 : 2));
      copy.reset();
      chart->RefreshViews();
    }
    // An active chart ends the command here, even when its layout is not among those redrawn, so
    // no second chart is opened.
    return;
  }
  ShowChartWindow(std::move(copy), GlobalData_->Take(gsNew));
}

// Sets the check marks from the display settings. Items compared with m also match the layouts
// that MapChartLayout turns into theirs for one horoscope; items compared with l need the exact
// stored number.
void TMainForm::menGrafikOpen()
{
  const TDisplaySettings* display = Display(Settings_.get());
  if (!display) return;
  const int l = display->Layout;
  const int m = MapChartLayout(l, 1);
  Action("menHarmonic")->setChecked(m == 4);
  Action("menAyanamsa")->setChecked(l == 8);
  Action("menKlassik")->setChecked(m == 1 || m == 2);
  Action("menMundan")->setChecked(l == 7);
  Action("menFixsterne")->setChecked(l == 14);
  Action("menHamburger")->setChecked(m == 3);
  Action("men90Kreis")->setChecked(l == 13 && display->DegreeDivisor == 4);
  Action("men30Kreis")->setChecked(l == 13 && display->DegreeDivisor == 12);
  // Reads the two marks set just above, so it must come after them: layout 13 with a divisor other
  // than 4 or 12 is marked here.
  Action("menXXKreis")->setChecked(l == 13 && !Action("men90Kreis")->isChecked() &&
                                   !Action("men30Kreis")->isChecked());
}

// An active chart with two horoscopes switches between its two arrangements. Otherwise a new
// double chart is made from the active pair window or, without one, from the pair memories,
// provided both horoscopes exist.
void TMainForm::menDoppelBildClick()
{
  if (auto* chart = dynamic_cast<IChartWindow*>(FindChildWindow(fcActiveOnly, ckChart));
      chart && chart->HoroscopeCount() == 2) {
    chart->SetSideBySide(!chart->SideBySide());
    return;
  }
  THorBasis* a = GlobalData_->Get(gsPairA);
  THorBasis* b = GlobalData_->Get(gsPairB);
  if (auto* pair = dynamic_cast<IPairWindow*>(FindChildWindow(fcActiveOnly, ckPair))) {
    a = pair->HoroscopeA();
    b = pair->HoroscopeB();
  }
  if (a && b) ShowChartWindow(CopyHoroscope(*a), CopyHoroscope(*b));
}

void TMainForm::sbNebenClick()
{
  THorBasis* a = GlobalData_->Get(gsPairA);
  THorBasis* b = GlobalData_->Get(gsPairB);
  if (!a || !b) return;
  // Set only once both horoscopes are known to exist, and before the chart is shown.
  SideBySideRequest() = true;
  ShowChartWindow(CopyHoroscope(*a), CopyHoroscope(*b));
}

void TMainForm::menPaarbearbeitungClick()
{
  EnablePairCommands(ChildWindowOf(MdiArea_->currentSubWindow()));
  if (!GlobalData_->Get(gsPairA) || !GlobalData_->Get(gsPairB)) return;
  // Comes after EnablePairCommands so that two filled pair memories enable these items whatever
  // the current window allowed.
  for (const char* name : {"menCombin", "menComposit", "menSVH"}) Action(name)->setEnabled(true);
}

// Shows the current horoscope on the given page of the event list, reusing an open list window if
// there is one.
void TMainForm::menAusloesungslisteClick(int page)
{
  auto* window = dynamic_cast<IEventListWindow*>(FindChildWindow(fcActiveOrLast, ckEventList));
  IChildWindow* source = window;
  std::unique_ptr<THorBasis> copy = CurrentHoroscopeCopy(source);
  if (!copy) return;
  ListCommandRunning_ = true;
  // Clears the flag on every way out, including the early return and an exception.
  const auto done = qScopeGuard([this] { ListCommandRunning_ = false; });
  if (window) {
    if (ChildWindowOf(MdiArea_->currentSubWindow()) != window) BringToFront(window);
  } else if (const TEventListWindowFactory& factory = EventListWindowFactory()) {
    window = factory(*MdiArea_);
  }
  if (!window) return;
  window->SetPageRequest(true);
  // If the page is already in front, its change handler is called directly; otherwise the window
  // is told to show the page.
  if (window->CurrentPage() == page) {
    bool allowChange = true;
    window->TabbedNotebook1Change(page, allowChange);
  } else {
    window->ShowPage(page);
  }
  window->SetHoroskop(std::move(copy));
  // The copy has been moved away, so the pointer is fetched from the window, which now holds the
  // horoscope.
  ListCommandHoroscope_ = window->Horoscope();
}

// The copy is made before any window is looked for, so without a current horoscope no map is
// opened.
void TMainForm::menAkgClick()
{
  IChildWindow* source = nullptr;
  std::unique_ptr<THorBasis> copy = CurrentHoroscopeCopy(source);
  if (!copy) return;
  auto* window = dynamic_cast<IMapWindow*>(FindChildWindow(fcActiveOrLast, ckMap));
  if (!window)
    if (const TMapWindowFactory& factory = MapWindowFactory()) window = factory(*MdiArea_);
  if (!window) return;
  BringToFront(window);
  window->SetHoroskop(std::move(copy));
}

void TMainForm::menLineargrafikClick()
{
  IChildWindow* source = nullptr;
  std::unique_ptr<THorBasis> copy = CurrentHoroscopeCopy(source);
  if (!copy) return;
  // Takes the first time graph window among the children; a new one is made only if there is none.
  const QList<ITimeGraphWindow*> found = ChildrenOfClass<ITimeGraphWindow>();
  ITimeGraphWindow* window = found.isEmpty() ? nullptr : found.first();
  if (!window)
    if (const TTimeGraphWindowFactory& factory = TimeGraphWindowFactory()) window = factory(*MdiArea_);
  if (!window) return;
  BringToFront(window);
  window->SetHoroskop(std::move(copy));
}

namespace {

// Horoscopes 0 to 2 of an interpretation: the copy and the pair memories.
void InstallInterpretationHoroscopes(IInterpretationWindow& window, std::unique_ptr<THorBasis> copy,
                                     const std::function<std::unique_ptr<THorBasis>(int)>& pairCopy)
{
  window.SetHoroscope(0, std::move(copy));
  window.SetHoroscope(1, pairCopy(gsPairA));
  window.SetHoroscope(2, pairCopy(gsPairB));
}

}  // namespace

// Starts an interpretation from a text source the user picks. A missing current horoscope does not
// stop it: horoscope 0 is then handed over as null.
void TMainForm::menDeutungClick(bool fromHoroscopeFile)
{
  if (!ExecuteTextSourceDialog()) return;
  const std::string source = HorOpenDialog->FileName.toStdString();
  IChildWindow* active = nullptr;
  std::unique_ptr<THorBasis> copy = CurrentHoroscopeCopy(active);
  auto* window = dynamic_cast<IInterpretationWindow*>(FindChildWindow(fcActiveOrLast, ckInterpretation));
  if (!window)
    if (const TInterpretationWindowFactory& factory = InterpretationWindowFactory()) window = factory(*MdiArea_);
  if (!window) return;
  // A reused window may still hold the file of an earlier run, so it is cleared before a new one
  // is set.
  window->SetHoroscopeFile(nullptr);
  if (fromHoroscopeFile) {
    auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile));
    if (!fileWindow) return;
    window->SetHoroscopeFile(fileWindow->Datei());
  }
  InstallInterpretationHoroscopes(*window, std::move(copy), [this](int slot) {
    THorBasis* h = GlobalData_->Get(slot);
    // An empty pair memory becomes a null horoscope; a filled one is copied, so the memory keeps
    // its own.
    return h ? CopyHoroscope(*h) : nullptr;
  });
  window->SetSourceFileName(source);
  BringToFront(window);
  // Comes last, when the horoscopes and the source name are in place.
  window->PostStartEvaluation();
}

// Interprets the text file named by hint without asking for one; if the file does not exist,
// nothing is opened.
void TMainForm::menTextClick(const QString& hint)
{
  if (!Settings_) return;
  // The two parts are joined as they are, so the folder setting has to end with a separator.
  const QString path = QString::fromStdString(Settings_->Folders[dfTextDateien]) + hint;
  if (!QFileInfo(path).isFile()) return;
  IChildWindow* active = nullptr;
  std::unique_ptr<THorBasis> copy = CurrentHoroscopeCopy(active);
  auto* window = dynamic_cast<IInterpretationWindow*>(FindChildWindow(fcActiveOrLast, ckInterpretation));
  if (!window)
    if (const TInterpretationWindowFactory& factory = InterpretationWindowFactory()) window = factory(*MdiArea_);
  if (!window) return;
  InstallInterpretationHoroscopes(*window, std::move(copy), [this](int slot) {
    THorBasis* h = GlobalData_->Get(slot);
    return h ? CopyHoroscope(*h) : nullptr;
  });
  window->SetSourceFileName(path.toStdString());
  window->PostStartEvaluation();
}

// Prints a double chart if the active window offers two horoscopes, otherwise the current
// horoscope alone. It works on copies, which are declared before the job and so outlive it, since
// the job is given plain pointers.
void TMainForm::Horoskopdruck1Click()
{
  std::unique_ptr<THorBasis> first, second;
  bool sideBySide = false;
  IChildWindow* active = ChildWindowOf(MdiArea_->currentSubWindow());
  if (auto* chart = dynamic_cast<IChartWindow*>(active); chart && chart->HoroscopeCount() == 2) {
    if (chart->GetChartHoroscope(0) && chart->GetChartHoroscope(1)) {
      first = CopyHoroscope(*chart->GetChartHoroscope(0));
      second = CopyHoroscope(*chart->GetChartHoroscope(1));
      sideBySide = chart->SideBySide();
    }
  } else if (dynamic_cast<IPairWindow*>(active)) {
    // The pair is taken from the pair memories, not from the window itself.
    THorBasis* a = GlobalData_->Get(gsPairA);
    THorBasis* b = GlobalData_->Get(gsPairB);
    if (a && b) {
      first = CopyHoroscope(*a);
      second = CopyHoroscope(*b);
    }
  }
  // Also reached when a chart or pair lacked one of its two horoscopes; the print then falls back
  // to a single chart.
  if (!first || !second) {
    second.reset();
    IChildWindow* source = nullptr;
    first = CurrentHoroscopeCopy(source);
  }
  if (!first) return;
  const TPrintServerFactory& factory = PrintServerFactory();
  std::unique_ptr<IPrintServer> job = factory ? factory() : nullptr;
  if (job) {
    job->SetHoroscopes(first.get(), second.get());
    if (job->BeginJob()) {
      if (second) job->PrintDoubleChartPage(sideBySide);
      else job->PrintChartPage();
    }
  }
  for (auto* h : {first.get(), second.get()})
    if (h) h->SetStored(1);
}

// Prints every marked entry of the file window as one job, a page for each. With three marked,
// BeginJob is followed by page 1, and StartPage precedes pages 2 and 3.
void TMainForm::menStapeldruckClick()
{
  auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile));
  CHorDatei* file = fileWindow ? fileWindow->Datei() : nullptr;
  if (!file) return;
  if (file->MarkedCount() < 1) {
    ConfirmBox("Für den Stapeldruck muß mindestens\r\nein Horoskop markiert sein!", mtInformation, mbOK);
    return;
  }
  const TPrintServerFactory& factory = PrintServerFactory();
  std::unique_ptr<IPrintServer> job = factory ? factory() : nullptr;
  if (!job) return;
  // Marked entries are counted from 1. The first is handed over before BeginJob, which is why the
  // loop fetches only from the second on.
  std::unique_ptr<THorBasis> h = file->GetMarkedHoroscope(1);
  job->SetHoroscopes(h.get(), nullptr);
  if (!job->BeginJob()) return;
  for (int k = 1; k <= file->MarkedCount(); ++k) {
    if (k > 1) {
      h = file->GetMarkedHoroscope(k);
      // The assignment above destroyed the previous horoscope, so the job must get the new pointer
      // before it prints again.
      job->SetHoroscopes(h.get(), nullptr);
      job->StartPage(1);
    }
    // An entry that could not be fetched prints no chart, and the loop goes on with the next.
    if (h) job->PrintChartPage();
  }
}

void TMainForm::Seiteeinrichten1Click()
{
  const TPageSetupDialogFactory& factory = PageSetupDialogFactory();
  std::unique_ptr<IPageSetupDialog> dialog = factory ? factory() : nullptr;
  if (!dialog) return;
  dialog->ShowPaperFormat();
  dialog->LoadSettings();
  dialog->Execute();
}

void TMainForm::Notizen1Click() { ShowDetailsPage(1); }
