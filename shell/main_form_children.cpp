// The main window's coordination of its child windows: finding them, the
// horoscope a command works on, activation, menu states, the pair memories,
// the save question and the windows it opens.
#include "shell/main_form.h"

#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/horoscope_list.h"
#include "calc/kinds/kind_factory.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/parameter.h"
#include "data/hor_file.h"
#include "data/ui/chart_window.h"
#include "data/ui/detail_windows.h"
#include "data/ui/event_list_window.h"
#include "data/ui/file_window.h"
#include "data/ui/interpretation_window.h"
#include "data/ui/map_window.h"
#include "data/ui/time_graph_window.h"
#include "shell/file_dialog.h"
#include "shell/status_bar.h"
#include "shell/tool_bar.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Kinds of FindChildWindow above 7 stand for any child.
constexpr int kLastKind = ckMap;

// Equal strings count as the same file at once, even when nothing of that name exists on the disk.
// Otherwise the canonical paths decide, so a relative and an absolute spelling of one existing
// file match.
bool SameFile(const std::string& a, const std::string& b)
{
  if (a == b) return true;
  const QString ca = QFileInfo(QString::fromStdString(a)).canonicalFilePath();
  // Qt gives an empty canonical path for a file that does not exist. Without the isEmpty test two
  // different missing files would compare equal.
  return !ca.isEmpty() && ca == QFileInfo(QString::fromStdString(b)).canonicalFilePath();
}

// A null horoscope gives false, so callers may pass an empty pair memory or no horoscope at all.
bool HasPlaceAndTime(const THorBasis* h) { return h && h->IsPlaceKnown() && h->IsTimeKnown(); }

}  // namespace

// Qt lists the window activated longest ago first; the reversal puts the most recently activated
// one at the head.
QList<QMdiSubWindow*> TMainForm::ChildList() const
{
  QList<QMdiSubWindow*> list = MdiArea_->subWindowList(QMdiArea::ActivationHistoryOrder);
  std::reverse(list.begin(), list.end());
  return list;
}

// Tests the active window before any other, so a match in front always wins. With fcActiveOnly the
// search ends there: asking for ckFile while a chart is in front gives null even if a file window
// stands behind it.
IChildWindow* TMainForm::FindChildWindow(int mode, int kind)
{
  const bool anyKind = kind == ckAny || kind > kLastKind;
  const auto matches = [&](QMdiSubWindow* w) {
    IChildWindow* child = ChildWindowOf(w);
    return child && (anyKind || child->ChildKind() == kind);
  };
  // currentSubWindow, unlike activeSubWindow, still names the child while the whole program is
  // inactive, so commands keep their target when another program has the focus.
  QMdiSubWindow* active = MdiArea_->currentSubWindow();
  if (active && matches(active)) return ChildWindowOf(active);
  if (mode != fcActiveOrLast) return nullptr;
  const QList<QMdiSubWindow*> list = ChildList();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (matches(*it)) return ChildWindowOf(*it);
  return nullptr;
}

// source goes in and out: a null source is filled with the current window, a given one is kept.
// The caller does not own the result. For a file window it lies in the work slot of the hand-over
// object, for other windows it is the window's own horoscope.
THorBasis* TMainForm::CurrentHoroscope(IChildWindow*& source)
{
  if (!source) source = ChildWindowOf(MdiArea_->currentSubWindow());
  if (!source) return nullptr;
  if (auto* fileWindow = dynamic_cast<IFileWindow*>(source)) {
    CHorDatei* file = fileWindow->Datei();
    const int index = fileWindow->GetItemIndex();
    // LastPosition is itself a valid index, so only an index above it is refused. A negative index
    // means that no entry can be loaded.
    if (!file || index < 0 || index > file->LastPosition()) return nullptr;
    // Each call on a file window loads into this same slot, so the pointer returned must not be
    // kept across another call; CurrentHoroscopeCopy is there for that.
    file->LoadHoroscope(index, *GlobalData_->Slot(gsWork));
    return GlobalData_->Get(gsWork);
  }
  return source->WindowHoroscope();
}

// Makes a new object of the same kind first and then assigns the contents. The file position is
// kept in the horoscope list under the object's address, not in the object's contents, so it has
// to be carried over separately. Null when no object could be made for the kind.
std::unique_ptr<THorBasis> TMainForm::CopyHoroscope(THorBasis& source)
{
  std::unique_ptr<THorBasis> copy;
  ::CreateHoroscope(copy, source.GetKind());
  if (!copy) return nullptr;
  copy->Assign(source);
  int32_t position = -1;
  std::string fileName;
  Horoskope().GetFilePosition(&source, position, fileName);
  // Position 0 is a valid record; -1, the starting value, means that the source came from no file.
  // HandToDetails reads this entry again to find the notes of the copy.
  if (position >= 0) Horoskope().SetFilePosition(copy.get(), &fileName, position);
  return copy;
}

// The caller owns the copy, which therefore outlives later loads into the work slot.
std::unique_ptr<THorBasis> TMainForm::CurrentHoroscopeCopy(IChildWindow*& source)
{
  THorBasis* h = CurrentHoroscope(source);
  return h ? CopyHoroscope(*h) : nullptr;
}

// A minimised window is restored first, as activating it alone would leave it an icon. Null, or a
// child without an MDI window, is ignored.
void TMainForm::BringToFront(IChildWindow* window)
{
  QMdiSubWindow* w = window ? window->MdiWindow() : nullptr;
  if (!w) return;
  if (w->isMinimized()) w->showNormal();
  MdiArea_->setActiveSubWindow(w);
}

void TMainForm::OnSubWindowActivated(QMdiSubWindow* window)
{
  if (Destroying_) return;
  if (!window) {
    // The area reports no active window while the frame is inactive (the
    // active child stays what it was) and while its last child goes, which
    // is only over once the event is done.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // By the time this runs a child may be current again: the frame was merely inactive, or
          // another child took over. The menus are then left alone.
          if (Destroying_ || MdiArea_->currentSubWindow()) return;
          LastActivated_ = nullptr;
          UpdateMenuState(meActiveChild);
        },
        Qt::QueuedConnection);
    // Returning before LastActivated_ is touched matters: when the frame becomes active again, Qt
    // reports the same child once more, and the comparison below then drops that repeat.
    if (MdiArea_->currentSubWindow()) return;
  }
  // LastActivated_ is a QPointer and turns null when its window is deleted, so a new window at the
  // same address is not taken for the old one.
  if (window == LastActivated_) return;
  LastActivated_ = window;
  if (IChildWindow* child = ChildWindowOf(window)) ChildWindowActivated(child);
  else UpdateMenuState(meActiveChild);
}

// Leaves the special states of the other window kinds first, then queues the recompute question
// for an event list, and last swaps the merged menu and sets the commands. Going from one chart to
// another leaves full screen alone, since both are of the same kind.
void TMainForm::ChildWindowActivated(IChildWindow* window)
{
  if (!window) return;
  if (!dynamic_cast<IChartWindow*>(window))
    for (IChartWindow* chart : ChildrenOfClass<IChartWindow>()) chart->LeaveFullScreen();
  if (!dynamic_cast<IMapWindow*>(window))
    for (IMapWindow* map : ChildrenOfClass<IMapWindow>()) map->HideSideWindows();
  if (!dynamic_cast<ITimeGraphWindow*>(window))
    for (ITimeGraphWindow* graph : ChildrenOfClass<ITimeGraphWindow>()) graph->HideSideWindows();
  // The question waits until the activation is over: a modal box shown from
  // inside it would take the activation away again. A list that takes its
  // first horoscope, or the one a list command gives it, asks nothing.
  auto* list = dynamic_cast<IEventListWindow*>(window);
  // Turning to any window that is no event list forgets the horoscope a list command gave, so
  // coming back to the list may ask again.
  if (!list) ListCommandHoroscope_ = nullptr;
  if (list && !EventListQuestionPending_ && !ListCommandRunning_ && list->Horoscope() &&
      list->Horoscope() != ListCommandHoroscope_) {
    // Set until AskEventListRecompute runs, so several activations in a row queue one question and
    // not several.
    EventListQuestionPending_ = true;
    // The window may be closed before the queued call runs; the QPointer is then null instead of
    // dangling.
    QPointer<QMdiSubWindow> target = window->MdiWindow();
    QMetaObject::invokeMethod(this, [this, target] { AskEventListRecompute(target); }, Qt::QueuedConnection);
  }
  MergeWindowMenu(window);
  UpdateMenuState(meActiveChild, nullptr, window);
}

// At most one window menu is in the menu bar. Charts and details windows bring one; for other
// windows the old menu is taken out and none put in.
void TMainForm::MergeWindowMenu(IChildWindow* window)
{
  auto* chart = dynamic_cast<IChartWindow*>(window);
  auto* details = dynamic_cast<IDetailsWindow*>(window);
  QMenu* menu = chart ? chart->WindowMenu() : details ? details->WindowMenu() : nullptr;
  // Covers a second activation of the same window, and also the change between two windows without
  // a menu.
  if (menu == MergedMenu_) return;
  if (MergedMenu_) menuBar()->removeAction(MergedMenu_->menuAction());
  MergedMenu_ = menu;
  if (!menu) return;
  // The position is found by the caption, ampersand included. If no such menu is found, before
  // stays null and Qt appends the window menu at the end of the bar.
  QAction* before = nullptr;
  for (QAction* a : menuBar()->actions())
    if (a->text() == QStringLiteral("&Einstellungen")) before = a;
  menuBar()->insertMenu(before, menu);
}

// Runs from the event loop after the activation, so it checks the state afresh: the list may be
// gone, a calculation may have begun or a dialog may have opened. It asks only if the entry chosen
// in the file window differs from the list's own horoscope.
void TMainForm::AskEventListRecompute(QMdiSubWindow* window)
{
  // Cleared before any return below; otherwise one early exit would stop the question for the rest
  // of the run.
  EventListQuestionPending_ = false;
  auto* list = dynamic_cast<IEventListWindow*>(ChildWindowOf(window));
  if (!list || Destroying_) return;
  if (list->ListType() == kCalendarListType || EventListCalculationRunning()) return;
  // Not under a dialog (the list's settings) nor over the horoscope a list
  // command has just given.
  if (ListCommandRunning_ || QApplication::activeModalWidget() || list->Horoscope() == ListCommandHoroscope_) return;
  auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile));
  if (!fileWindow || !fileWindow->Datei()) return;
  // Names the file window explicitly. With a null source CurrentHoroscope would take the current
  // window, which is normally the list itself.
  IChildWindow* source = fileWindow;
  THorBasis* loaded = CurrentHoroscope(source);
  THorBasis* own = list->Horoscope();
  if (!loaded || !own || own->IsSameHoroscope(loaded)) return;
  const std::string question = "Soll die " + EventListTitle(list->ListType()) + "\r\nfür \"" +
                               loaded->DisplayName() + "\" neu berechnet werden?";
  if (ConfirmBox(question, mtConfirmation, mbYes | mbNo) != mrYes) return;
  // Takes the record that CurrentHoroscope has just loaded into the work slot, which is the one
  // named in the question.
  list->SetHoroskop(GlobalData_->Take(gsWork));
}

// The event selects which group of commands is set anew; the others keep their state. The button
// sbNeben follows the pair memories on every call, whatever the event.
void TMainForm::UpdateMenuState(int event, THorBasis* horoscope, IChildWindow* window)
{
  const THorBasis* a = GlobalData_->Get(gsPairA);
  const THorBasis* b = GlobalData_->Get(gsPairB);
  const bool pair = a && b;
  pnToolMain->sbNeben->setEnabled(pair);
  const auto enable = [this](std::initializer_list<const char*> names, bool on) {
    for (const char* name : names) Action(name)->setEnabled(on);
  };
  switch (event) {
  case meCurrentHoroscope:
    // Without a horoscope, or with one whose place or time is unknown, the whole group is switched
    // off.
    enable({"menGradDir", "menSonnenbogen", "menMondbogen", "menSekundr", "menPrimaer", "menTertiaer",
            "menMulti", "menTransit", "menPraenatal", "menPersonare", "menTagesHoroskop", "menLunar",
            "menLunation", "menSolar"},
           HasPlaceAndTime(horoscope));
    break;
  case mePairMemoryA:
  case mePairMemoryB:
    enable({"menComposit", "menSVH"}, pair);
    // Stricter than the two items above: both memories must be filled and both horoscopes need a
    // known place and time. If A has no time, menComposit is enabled but menCombin is not.
    Action("menCombin")->setEnabled(pair && HasPlaceAndTime(a) && HasPlaceAndTime(b));
    EnablePairCommands(ChildWindowOf(MdiArea_->currentSubWindow()));
    break;
  case meSecondHoroscope:
    // The chart that reports its second horoscope is the one being drawn.
    if (horoscope) enable({"menDoppelBild", "menPaarAspekte", "menPaarHalbsummen"}, true);
    else EnablePairCommands(ChildWindowOf(MdiArea_->currentSubWindow()));
    break;
  case meActiveChild: {
    // These commands need the file window in front, while the longer list below is content with
    // any open child.
    const bool fileActive = FindChildWindow(fcActiveOnly, ckFile) != nullptr;
    enable({"menSpeichern", "menSpeichernunter", "menStapeldruck", "menNotizen", "menPaarspeicherA",
            "menPaarspeicherB"},
           fileActive);
    const bool anyChild = FindChildWindow(fcActiveOrLast, ckAny) != nullptr;
    enable({"menHoroskop", "menKlassik", "menAyanamsa", "menHarmonic", "menMundan", "menFixsterne",
            "menHamburger", "men90Kreis", "menXXKreis", "men30Kreis", "menAkg", "menHoroskopdruck",
            "menAspekte", "menElemente", "menTransitliste", "menDasaListe", "menDirektionsliste",
            "menRhythmusliste", "menProgressionsliste", "menPrimaerliste", "menTextausHoroskopdatei",
            "menMundanliste", "menLineargrafik", "menAchsenKontakte", "menEphemeride", "menHalbsummen",
            "menDeutung"},
           anyChild);
    pnToolMain->sbChart->setEnabled(true);
    // The window passed in goes before the area's current one. Without either, considered is null
    // and the chart button stays enabled.
    IChildWindow* considered = window ? window : ChildWindowOf(MdiArea_->currentSubWindow());
    if (considered && !dynamic_cast<IFileWindow*>(considered)) {
      if (dynamic_cast<IDetailsWindow*>(considered)) Action("menNotizen")->setEnabled(false);
      else if (dynamic_cast<IChartWindow*>(considered)) pnToolMain->sbChart->setEnabled(false);
    }
    // The button copies the menu item's state, so this line must stay after the last one that
    // changes menNotizen.
    pnToolMain->sbNote->setEnabled(Action("menNotizen")->isEnabled());
    EnablePairCommands(considered);
    break;
  }
  case meFileWindowClosed:
  case meFileWindowShown:
    enable({"menStapeldruck", "menXComposit", "menXCombin", "menExportRtfGrafik", "menExportRtf", "menExportData",
            "MakeHtm1", "WebListe1"},
           event == meFileWindowShown);
    break;
  default: break;
  }
}

// With both memories filled and a chart of one horoscope active, menDoppelBild is on but the two
// list commands are off. With two horoscopes in the chart all three are on, even if the memories
// are empty. For windows other than charts and pair windows the memories alone decide.
void TMainForm::EnablePairCommands(IChildWindow* active)
{
  const bool memories = GlobalData_->Get(gsPairA) && GlobalData_->Get(gsPairB);
  bool pair = memories;
  bool picture = memories;
  if (auto* chart = dynamic_cast<IChartWindow*>(active)) {
    // A chart window gives its own pair, and none when it shows another count.
    pair = chart->HoroscopeCount() == 2;
    picture = pair || memories;
  } else if (auto* pairWindow = dynamic_cast<IPairWindow*>(active)) {
    // A pair window changes the picture command alone; the two list commands still go by the pair
    // memories.
    picture = pairWindow->HoroscopeA() && pairWindow->HoroscopeB();
  }
  Action("menDoppelBild")->setEnabled(picture);
  Action("menPaarAspekte")->setEnabled(pair);
  Action("menPaarHalbsummen")->setEnabled(pair);
}

// flags is a bit set: 1 refreshes field A, 2 field B, 3 both. An empty memory shows the
// placeholder text.
void TMainForm::ShowPairMemoryNames(int flags)
{
  const auto show = [](QLineEdit* field, const THorBasis* h) {
    field->setText(h ? QString::fromStdString(h->DisplayName() + "  " + h->GetKindTitle(0))
                     : QStringLiteral("<leer>"));
  };
  if (flags & 1) show(pnToolMain->Edit1, GlobalData_->Get(gsPairA));
  if (flags & 2) show(pnToolMain->Edit2, GlobalData_->Get(gsPairB));
}

// Works on the active file window only; one in the background is not used. The slot must be filled
// first, because the field text and the menu state are both read from it.
void TMainForm::PaarspeicherA1Click()
{
  auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOnly, ckFile));
  if (!fileWindow || !fileWindow->Datei() || fileWindow->GetItemIndex() < 0) return;
  fileWindow->Datei()->LoadHoroscope(fileWindow->GetItemIndex(), *GlobalData_->Slot(gsPairA));
  ShowPairMemoryNames(1);
  UpdateMenuState(mePairMemoryA);
}

// The counterpart for slot B, with bit 2 for its field. Its event shares a case with that of A, so
// either memory refreshes the same commands.
void TMainForm::PaarspeicherB1Click()
{
  auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOnly, ckFile));
  if (!fileWindow || !fileWindow->Datei() || fileWindow->GetItemIndex() < 0) return;
  fileWindow->Datei()->LoadHoroscope(fileWindow->GetItemIndex(), *GlobalData_->Slot(gsPairB));
  ShowPairMemoryNames(2);
  UpdateMenuState(mePairMemoryB);
}

// Drops the result, so a failed save is not reported to this caller; a cancel still reaches it as
// ESaveHorCancel.
void TMainForm::AskSaveHoroscope(THorBasis& horoscope, bool cancelAllowed)
{
  QuerySaveHoroscope(horoscope, cancelAllowed);
}

// Cancel, where allowed, leaves by the exception; Yes stores and returns the outcome; any other
// answer counts as a decision not to store and returns true. So does the case where no dialog can
// be made.
bool TMainForm::QuerySaveHoroscope(THorBasis& horoscope, bool cancelAllowed)
{
  bool stored = true;
  const TSaveHoroscopeDialogFactory& factory = SaveHoroscopeDialogFactory();
  std::unique_ptr<ISaveHoroscopeDialog> dialog = factory ? factory(this) : nullptr;
  if (dialog) {
    IFileWindow* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile));
    dialog->Setup(horoscope, fileWindow, cancelAllowed);
    const int answer = dialog->Execute();
    // A cancelled question keeps the horoscope unsaved, so that it is asked
    // for again when its window really goes.
    if (answer == mrCancel && cancelAllowed) throw ESaveHorCancel("Horoskop sichern abgebrochen");
    if (answer == mrYes) {
      std::string fileName = dialog->FileName();
      stored = SaveHoroscopeToFile(horoscope, fileName, dialog->Position(), fileWindow ? fileWindow->Datei() : nullptr,
                                   dialog->KeepNotes());
      // An open file window just refreshes its current entry. Without one, the file that was
      // written is opened in a new window, which is then made untitled.
      if (fileWindow) {
        fileWindow->ResetCurrent();
      } else if (stored) {
        OpenHoroscopeFile(fileName, 0);
        if (auto* opened = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile)))
          opened->MakeUntitled();
      }
    }
  }
  // The exception for a cancel leaves before this line, so that horoscope keeps its unsaved mark.
  // After a No the mark set here keeps the question from coming back.
  THorBasis0::SetStoredSafe(&horoscope, 1);
  return stored;
}

// Takes over both horoscopes and passes them on exactly once: to an open chart window, even one in
// the background, else to the factory, else to the base class. The return after each branch keeps
// moved-from pointers from being used again.
void TMainForm::ShowChartWindow(std::unique_ptr<THorBasis> inner, std::unique_ptr<THorBasis> outer)
{
  if (auto* chart = dynamic_cast<IChartWindow*>(FindChildWindow(fcActiveOrLast, ckChart))) {
    chart->SetChartHoroscopes(std::move(inner), std::move(outer));
    BringToFront(chart);
    return;
  }
  if (const TChartWindowFactory& factory = ChartWindowFactory()) {
    factory(*MdiArea_, std::move(inner), std::move(outer));
    return;
  }
  IMainWindow::ShowChartWindow(std::move(inner), std::move(outer));
}

IDetailsWindow* TMainForm::ShowDetailsWindow()
{
  // Must be read before the details window is raised or made, since that window would then be the
  // active one and the real source would be lost.
  IChildWindow* source = FindChildWindow(fcActiveOnly, ckAny);
  auto* details = dynamic_cast<IDetailsWindow*>(FindChildWindow(fcActiveOrLast, ckDetails));
  if (details) {
    details->ShowPage(Settings_->Main.Windows.DetailsPage);
    BringToFront(details);
  } else {
    if (!DetailsWindowFactory()) return nullptr;
    details = DetailsWindowFactory()(*MdiArea_);
    if (!details) return nullptr;
  }
  if (!source) {
    details->SetHoroskop(nullptr);
  } else if (auto* fileWindow = dynamic_cast<IFileWindow*>(source)) {
    details->ClearNotes();
    CHorDatei* file = fileWindow->Datei();
    const int index = fileWindow->GetItemIndex();
    if (file && index >= 0 && index <= file->LastPosition()) {
      std::unique_ptr<THorBasis> h;
      // Loads into an object of its own rather than the work slot, so ownership can go straight to
      // the details window.
      file->LoadHoroscope(index, h);
      // Asked before the move below, after which h is empty.
      const bool notes = h && h->HasNotes();
      details->SetHoroskop(std::move(h));
      if (notes) {
        std::string memo;
        file->LoadNotes(index, memo);
        details->SetNotes(memo);
      }
    }
  } else if (source != details) {
    HandToDetails(*details, CurrentHoroscopeCopy(source));
  }
  details->SetNotesModified(false);
  return details;
}

// Looks up the file position by the object's address and compares its file with the open one. The
// notes are loaded only if both are the same file and the position still exists there.
void TMainForm::HandToDetails(IDetailsWindow& details, std::unique_ptr<THorBasis> horoscope)
{
  // Notes of the previous horoscope must not stand beside this one.
  details.ClearNotes();
  int32_t position = -1;
  std::string fileName;
  Horoskope().GetFilePosition(horoscope.get(), position, fileName);
  auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile));
  CHorDatei* file = fileWindow ? fileWindow->Datei() : nullptr;
  // The notes as its record holds them now: they may have been written
  // since the window took its horoscope.
  const bool notes = horoscope && position >= 0 && file && SameFile(fileName, file->GetFileName()) &&
                     position <= file->LastPosition();
  // The position lookup and the test for notes need the object, so they have to stand before this
  // move.
  details.SetHoroskop(std::move(horoscope));
  if (notes) {
    std::string memo;
    file->LoadNotes(position, memo);
    details.SetNotes(memo);
  }
  // Comes last so that text filled in by SetNotes does not count as a change by the user.
  details.SetNotesModified(false);
}

// The page goes through the settings, where ShowDetailsWindow reads it, so it must be stored
// first. It also remains the page for later calls without a page.
IDetailsWindow* TMainForm::ShowDetailsPage(int page)
{
  Settings_->Main.Windows.DetailsPage = page;
  return ShowDetailsWindow();
}

// The pair window gets copies, so it does not depend on the life of the chart or of the pair
// memories. Null when there is no pair or no window could be made.
IPairWindow* TMainForm::ShowPairWindow(int page)
{
  THorBasis* a = nullptr;
  THorBasis* b = nullptr;
  // An active chart settles the source: if it does not hold exactly two horoscopes the result is
  // null, even with both memories filled. This agrees with how EnablePairCommands sets the pair
  // lists.
  if (auto* chart = dynamic_cast<IChartWindow*>(FindChildWindow(fcActiveOnly, ckChart))) {
    if (chart->HoroscopeCount() == 2) {
      a = chart->GetChartHoroscope(0);
      b = chart->GetChartHoroscope(1);
    }
  } else {
    a = GlobalData_->Get(gsPairA);
    b = GlobalData_->Get(gsPairB);
  }
  if (!a || !b) return nullptr;
  std::unique_ptr<THorBasis> copyA = CopyHoroscope(*a);
  std::unique_ptr<THorBasis> copyB = CopyHoroscope(*b);
  auto* pairWindow = dynamic_cast<IPairWindow*>(FindChildWindow(fcActiveOrLast, ckPair));
  if (!pairWindow && PairWindowFactory()) pairWindow = PairWindowFactory()(*MdiArea_, page);
  if (!pairWindow) {
    // Copies of stored horoscopes: they go without a question.
    THorBasis0::SetStoredSafe(copyA.get(), 1);
    THorBasis0::SetStoredSafe(copyB.get(), 1);
    return nullptr;
  }
  pairWindow->SetHoroskopA(std::move(copyA));
  pairWindow->SetHoroskopB(std::move(copyB));
  pairWindow->ShowPage(page);
  BringToFront(pairWindow);
  return pairWindow;
}

void TMainForm::SyncTotalListPosition(double dial, double longitude)
{
  if (auto* details = dynamic_cast<IDetailsWindow*>(FindChildWindow(fcActiveOrLast, ckDetails)))
    details->GotoGesamtlistePosition(dial, longitude);
}

// Subtracts the bars that are showing: a central widget 600 high with bars of 25 and 40 gives 535.
// The result never goes below 0, and the rectangle starts at 0, 0.
QRect TMainForm::GetClientArea() const
{
  const QWidget* client = centralWidget();
  int height = client->height();
  if (pnStatusBar->isVisible()) height -= pnStatusBar->height();
  if (pnToolMain->isVisible()) height -= pnToolMain->height();
  return QRect(0, 0, client->width(), std::max(0, height));
}

// The current child stands for all of them; without a child the answer is false.
bool TMainForm::ChildrenMaximised() const
{
  const QMdiSubWindow* active = MdiArea_->currentSubWindow();
  return active && active->isMaximized();
}

void TMainForm::ToolPanelResize(QWidget& panel) { LayoutToolPanel(panel); }

// Positions count from 1, so 1 to 12 map to the indexes 0 to 11. A position outside is ignored
// here, and StateFlag reads it as 0.
void TMainForm::SetStateFlag(int position, bool value)
{
  if (position >= 1 && position <= static_cast<int>(StateFlags_.size()))
    StateFlags_[static_cast<size_t>(position - 1)] = value ? 1 : 0;
}

uint8_t TMainForm::StateFlag(int position) const
{
  return position >= 1 && position <= static_cast<int>(StateFlags_.size())
             ? StateFlags_[static_cast<size_t>(position - 1)]
             : 0;
}

// The print command takes no window, so the one to be printed is made active first. With null the
// current window stays active.
void TMainForm::PrintChartWindow(IChildWindow* window)
{
  if (window && window->MdiWindow()) MdiArea_->setActiveSubWindow(window->MdiWindow());
  Horoskopdruck1Click();
}

// On a refusal fileName keeps what the caller had in it.
bool TMainForm::AskMetafileName(const std::string& what, std::string& fileName)
{
  if (!ExecuteMetafileDialog(what)) return false;
  // Both the dialog and the export preset leave the name in the open dialog.
  fileName = OpenDialog()->FileName.toStdString();
  return true;
}

// The name and the mode change together: an empty name ends the export mode, any other starts it.
void TMainForm::SetMetafileExport(const std::string& fileName)
{
  ExportPresetName = fileName;
  ExportPresetMode = !fileName.empty();
}

// isHidden asks whether the bar itself was hidden. isVisible would also be false while the main
// window is not shown.
bool TMainForm::StatusBarVisible() { return pnStatusBar && !pnStatusBar->isHidden(); }

// On the way back the menu bar and the tool bar always return, the status bar only if
// statusBarVisible says so. A caller should therefore ask StatusBarVisible before hiding and hand
// that answer back.
void TMainForm::SetFullScreenChrome(bool hidden, bool statusBarVisible)
{
  menuBar()->setVisible(!hidden);
  if (pnStatusBar) pnStatusBar->setVisible(!hidden && statusBarVisible);
  if (pnToolMain) pnToolMain->setVisible(!hidden);
}
