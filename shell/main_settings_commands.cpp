// The menus "&Einstellungen" and "&Hilfe": the clock parameters, the orb
// files of the application groups, the font command of the windows and the
// routing of help requests; and the settings dialogs as the windows reach
// them.
#include "shell/main_settings_commands.h"

#include "calc/aspects.h"
#include "chart/colour_dialogs.h"
#include "calc/global_data.h"
#include "calc/kinds/clock_parameters.h"
#include "core/dialogs.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/font_choice.h"
#include "data/ui/entry_dialog.h"
#include "data/ui/chart_window.h"
#include "data/ui/detail_windows.h"
#include "data/ui/event_list_window.h"
#include "data/ui/map_window.h"
#include "data/ui/time_graph_window.h"
#include "data/ui/settings_dialogs.h"
#include "formula/formula_host.h"
#include "shell/aspect_orb_dialog.h"
#include "shell/ayanamsa_dialog.h"
#include "shell/info_dialogs.h"
#include "shell/main_form.h"
#include "shell/planet_selection_dialog.h"
#include "shell/tool_bar.h"

#include <QApplication>
#include <QFontDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolButton>

namespace {

// Builds the settings and help menus and carries out their commands, mostly by running a dialog
// and then passing the stored change on to the open windows. Child windows reach the same dialogs
// through the ISettingsDialogs object made here, which works on the same TMainForm and its reused
// dialog objects. RefreshOpenWindows is the common last step, and after orb changes the global
// aspect set is first made to forget its current group. Help requests look for a context number at
// the focused control before they fall back to a general one.
constexpr int kEntryKindClock = 127;
// The help system's request for a context (its data is the context).
constexpr int kHelpContextCommand = 1;
// A help context, not a command: it has the same value as kHelpContextCommand but goes to
// ShowContextHelp.
constexpr int kHelpContents = 1;
constexpr int kMainHelpButtonContext = 3005;

// The groups the orb-file choice offers, in order; group 4 belongs to the
// point-aspect dialog of the chart window.
constexpr uint8_t kOfferedGroups[] = {agRadix, agHorary, agRhythmus, agPartner, agEreignis, agDeutung};

// What the point selection dialog stores: the chart windows' two
// selections and the map's lines.
struct TStoredSelections {
  // Each list is a copy, so a snapshot stays as it was while the dialog changes the settings.
  std::vector<uint8_t> Chart1, Chart2, Lines;
  // Compares all members in turn; a list added here is compared too, but counts only once
  // StoredSelections fills it.
  bool operator==(const TStoredSelections&) const = default;
};

// Missing parameters give empty lists, and a missing display state leaves only the two chart lists
// empty. Two snapshots taken in such a state are equal and cause no refresh.
TStoredSelections StoredSelections()
{
  TStoredSelections s;
  if (CParameter* p = Parameter()) {
    s.Lines = p->Main.Cartography.Lines;
    if (const TDisplayState* d = DisplayStateOf(*p)) {
      s.Chart1 = d->Display.Chart1Points;
      s.Chart2 = d->Display.Chart2Points;
    }
  }
  return s;
}

// Saved orbs: the aspect set loads its group's file again at its next use,
// and every window draws its aspects with them.
void RefreshAfterOrbs(TMainForm& form)
{
  // Groups count from 1, as the index group - 1 into GroupSetNames shows, so 0 matches no group
  // and forces the reload. This must happen before the windows are refreshed, or they would draw
  // with the old orbs.
  if (CAspekte* set = GlobalAspectSet()) set->CurrentGroup = 0;
  form.RefreshOpenWindows();
}

// Holds a reference to the main form, so the form has to outlive it. It adds the refresh of the
// other windows to dialogs that a single window has opened.
class TMainSettingsDialogs : public ISettingsDialogs {
public:
  explicit TMainSettingsDialogs(TMainForm& form) : Form(form) {}

  // The orbs and point selections belong to every window: what a window's
  // own button stored there reaches the others as the main menu's commands
  // do.
  int ShowAspectOrbs(uint8_t group, const std::function<void()>& afterSave) override
  {
    // The dialog object is shared with the main menu and survives the call, so page and callback
    // are set anew each time.
    TdlgAspektOrben* dialog = Form.AspektOrbenDialog();
    dialog->SetPage("", group, 0);
    dialog->CallerWindow = afterSave;
    const int result = dialog->ShowModal();
    // The callback belongs to the window that called. Left in place, it would still be there when
    // the dialog is next opened from somewhere else, perhaps after that window has closed.
    dialog->CallerWindow = nullptr;
    if (result == mrOk) RefreshAfterOrbs(Form);
    return result;
  }

  int ShowPlanetSelection(const TPlanetSelectionCall& call) override
  {
    // Taken before the dialog can store anything; the comparison afterwards, not the dialog's
    // result, decides about the refresh.
    const TStoredSelections before = StoredSelections();
    TdlgPlanetenAuswahl* dialog = Form.PlanetenAuswahlDialog();
    dialog->SetupForWindow(call);
    const int result = dialog->ShowModal();
    // "&Test" stores too, also when the dialog ends with Cancel.
    if (StoredSelections() != before) Form.RefreshOpenWindows();
    return result;
  }

  void FontCommand(QObject* control) override { Form.Schriftart1Click(control); }
  int ShowAyanamsa() override { return ExecuteAyanamsaDialog(&Form); }

private:
  TMainForm& Form;
};

// The control of the active child that has the focus; none without one.
QWidget* FocusedControlOf(QMdiSubWindow* child)
{
  // The first choice is the control that really has the focus, if it lies inside the child. When
  // the focus is elsewhere, say on a tool bar button, the child's own focusWidget still names the
  // control last focused in it. The result can be null even with an active child.
  if (!child) return nullptr;
  QWidget* focus = QApplication::focusWidget();
  if (focus && (focus == child || child->isAncestorOf(focus))) return focus;
  return child->focusWidget();
}

// An object without the property yields an invalid QVariant, whose toInt is 0; null gives 0 as
// well. So 0 means "no context" to all callers.
int OwnHelpContext(const QObject* object) { return object ? object->property("helpContext").toInt() : 0; }

}  // namespace

// The caller owns the result, which refers to the form and must not be used after it.
std::unique_ptr<ISettingsDialogs> MakeMainSettingsDialogs(TMainForm& form)
{
  return std::make_unique<TMainSettingsDialogs>(form);
}

TdlgAspektOrben* TMainForm::AspektOrbenDialog()
{
  // Created at first use and then kept, with the form as its parent. The instance is registered in
  // the same step, so the registered dialog and the member are the same object.
  if (!AspektOrben_) {
    AspektOrben_ = new TdlgAspektOrben(this);
    SetAspektOrbenInstance(AspektOrben_);
  }
  return AspektOrben_;
}

// Group and type are narrowed to eight bits: values from 0 to 255 pass unchanged, while 256 would
// arrive as 0.
void TMainForm::ShowAspectOrbDialog(const std::string& setName, int group, int type)
{
  TdlgAspektOrben* dialog = AspektOrbenDialog();
  dialog->SetPage(setName, static_cast<uint8_t>(group), static_cast<uint8_t>(type));
  if (dialog->ShowModal() == mrOk) RefreshAfterOrbs(*this);
}

TdlgPlanetenAuswahl* TMainForm::PlanetenAuswahlDialog()
{
  // The same scheme as AspektOrbenDialog: one object for the main menu and the windows, registered
  // when it is made.
  if (!PlanetenAuswahl_) {
    PlanetenAuswahl_ = new TdlgPlanetenAuswahl(this);
    SetPlanetenAuswahlInstance(PlanetenAuswahl_);
  }
  return PlanetenAuswahl_;
}

// Adds its menus at the end of the menu bar, so it has to run after the other menus are in place.
void TMainForm::BuildSettingsMenus()
{
  // A shorter row than the one of the main menu: these items have no key, hint or start state.
  struct TItem {
    const char* Name;
    const char* Caption;  // null: a separator
  };
  QMenu* settings = menuBar()->addMenu(QString::fromUtf8("&Einstellungen"));
  settings->setObjectName("menEinstellungen");
  settings->menuAction()->setObjectName("menEinstellungen");
  const TItem items[] = {
      {"menUhrparameter", "&Uhrparameter..."},
      {"menAspektOrben", "Aspekt-&Orben..."},
      {"menPlanetenAuswahl", "Planetenauswahl..."},
      {"menPlanetensaetze", "Planeten&sätze..."},
      {"menAyanamsa1", "&Ayanamsa..."},
      {nullptr, nullptr},
      {"menSymbol", "S&ymbol-Auswahl..."},
      {"menFarbeinstellung", "&Farbeinstellung..."},
      {nullptr, nullptr},
      {"menBenutzerInformation", "&Benutzer-Information..."},
      {"menVerzeichnisse", "&Verzeichnisse..."},
      {nullptr, nullptr},
      {"menFunktionsleiste", "Funktions&leiste"},
      {"menAnschlu", "A&nschluß"},
  };
  // One counter for both menus: the settings menu takes NSettings0 to NSettings2 and the help menu
  // NSettings3. The prefix keeps them apart from the N3, N4 and so on of the main menu.
  int separator = 0;
  // Works on the half-open range from first to last, so a table of any length fits without an end
  // marker.
  const auto fill = [this, &separator](QMenu* menu, const TItem* first, const TItem* last) {
    for (const TItem* item = first; item != last; ++item) {
      if (!item->Name) {
        QAction* a = Action(QStringLiteral("NSettings%1").arg(separator++));
        a->setSeparator(true);
        menu->addAction(a);
        continue;
      }
      QAction* a = Action(item->Name);
      a->setText(QString::fromUtf8(item->Caption));
      menu->addAction(a);
    }
  };
  fill(settings, std::begin(items), std::end(items));
  connect(Action("menUhrparameter"), &QAction::triggered, this, [this] { Uhrparameter1Click(); });
  connect(Action("menAspektOrben"), &QAction::triggered, this, [this] { AspektOrben1Click(); });
  connect(Action("menAyanamsa1"), &QAction::triggered, this, [this] { menAyanamsa1Click(); });
  connect(Action("menBenutzerInformation"), &QAction::triggered, this, [this] { menBenutzerInformationClick(); });
  connect(Action("menFarbeinstellung"), &QAction::triggered, this, [this] { Farbeinstellung1Click(); });
  connect(Action("menVerzeichnisse"), &QAction::triggered, this, [this] { menVerzeichnisseClick(); });
  // Three items share one method and differ only in the number passed to it.
  connect(Action("menPlanetenAuswahl"), &QAction::triggered, this, [this] { RunPlanetMenu(0); });
  connect(Action("menPlanetensaetze"), &QAction::triggered, this, [this] { RunPlanetMenu(2); });
  connect(Action("menSymbol"), &QAction::triggered, this, [this] { RunPlanetMenu(4); });

  QMenu* help = menuBar()->addMenu("&Hilfe");
  help->setObjectName("menHelp");
  help->menuAction()->setObjectName("menHelp");
  const TItem helpItems[] = {{"menInhalt", "&Inhalt"}, {"menSuchen", "&Suchen..."}, {nullptr, nullptr},
                             {"menAbout", "Inf&o..."}};
  fill(help, std::begin(helpItems), std::end(helpItems));
  connect(Action("menInhalt"), &QAction::triggered, this, [this] { Inhalt1Click(); });
  connect(Action("menSuchen"), &QAction::triggered, this, [this] { menSuchenClick(); });
  connect(Action("menAbout"), &QAction::triggered, this, [this] { About1Click(); });

  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  f1->setObjectName("HelpKey");
  // With the application-wide context F1 also works while another window of the program is active.
  f1->setContext(Qt::ApplicationShortcut);
  connect(f1, &QShortcut::activated, this, [this] {
    // RouteHelpRequest clears this when it has already shown the focused control's help; otherwise
    // context 0 is shown here, so one key press opens help once.
    bool callHelp = true;
    RouteHelpRequest(kHelpContextCommand, 0, callHelp);
    if (callHelp) ShowContextHelp(0);
  });
}

void TMainForm::Uhrparameter1Click()
{
  IEntryDialog* dialog = EntryDialog();
  if (!dialog) return;
  // The dialog leaves its horoscope in the gsNew slot, from which it is fetched below.
  dialog->SetupForKind(nullptr, kEntryKindClock);
  if (dialog->Execute() == mrYes)
    if (auto* clock = dynamic_cast<THorUhrParam*>(GlobalData_->Get(gsNew)); clock && Settings_) {
      // The cast fails if the slot holds another kind of horoscope or nothing, and then no setting
      // is touched. The values go into the settings first, because the next line switches the
      // timer job by what is stored there.
      clock->ApplyToSettings(*Settings_);
      SetTimerJob(tjStatusClock, Settings_->Main.Clock.StatusBarClock);
      Settings_->ClockTime.SetNow();
      // The graph's side window shows its transits in the clock's zone.
      RefreshOpenWindows();
    }
  // Cancel too leaves the dialog's horoscope in the slot.
  GlobalData_->Store(gsNew, nullptr);
}

void TMainForm::AspektOrben1Click()
{
  CAspekte* set = GlobalAspectSet();
  if (!set) return;
  // Remembers an OK from any round, so that the windows are refreshed once after the loop and not
  // after each dialog.
  bool applied = false;
  // The list is packed anew in each round and so shows file names that the orb dialog has just
  // changed.
  while (true) {
    std::string packed;
    char a = 1;
    for (uint8_t group : kOfferedGroups) {
      // Turns the running number into a letter: 64 + 1 is 'A', and the sixth group gets 'F'.
      const char letter = static_cast<char>(64 + a);
      // One entry is a NUL, the number byte, letter, "&", letter, " :", the group name, ":", the
      // file name, the number byte and a closing NUL. For the first group it begins with the bytes
      // 0 and 1, then "A&A :". The NULs are data, so the text must be handled by its length and
      // not as a C string.
      packed += std::string(1, '\0') + a + letter + "&" + letter + " :" + GetGroupName(group) + ":" +
                set->GroupSetNames[group - 1u] + a + '\0';
      ++a;
    }
    IScriptPrompts* prompts = ScriptPrompts();
    // Without a prompt service the choice is 0, which ends the loop below.
    const int choice =
        prompts ? prompts->AuswahlExecute("Zuordnung d.Orbdateien", packed, "Ä&ndern", "&Schließen") : 0;
    // Valid choices are 1 to 6; the check also keeps the index choice - 1 inside the table.
    if (choice <= 0 || choice > static_cast<int>(std::size(kOfferedGroups))) break;
    TdlgAspektOrben* dialog = AspektOrbenDialog();
    // The choice is a place in the list, not a group number: 5 means kOfferedGroups[4], which is
    // agEreignis.
    dialog->SetPage("", kOfferedGroups[choice - 1], 0);
    // The dialog call has to stand left of ||. The other way round, a round after the first OK
    // would skip the dialog, since applied is already true.
    applied = dialog->ShowModal() == mrOk || applied;
  }
  // The next use of the set loads the group's assigned file again.
  set->CurrentGroup = 0;
  // The windows draw their aspects with the orbs now stored.
  if (applied) RefreshOpenWindows();
}

// The argument is either the control whose font is meant or an action; with an action, or null,
// the focused control of the active child is taken.
void TMainForm::Schriftart1Click(QObject* control)
{
  if (ChildList().isEmpty()) return;
  QMdiSubWindow* active = MdiArea_->activeSubWindow();
  if (!active) active = ChildList().first();
  QObject* considered = qobject_cast<QWidget*>(control) ? control : FocusedControlOf(active);
  TExtBasis* helper = ExtBasisOf(considered);
  // An event list without a font helper at the focus handles the command itself, but only when it
  // came from an action; a widget without a helper ends at the next check.
  if (!helper && qobject_cast<QAction*>(control))
    if (auto* list = dynamic_cast<IEventListWindow*>(ChildWindowOf(active))) {
      list->FontCommand();
      return;
    }
  if (!helper || !helper->KeepsFont()) return;
  QWidget* target = helper->GetControlFont();
  if (!target) return;
  QFontDialog dialog(this);
  dialog.setObjectName("FontDialog1");
  GiveFontListsRoom(dialog);
  dialog.setCurrentFont(target->font());
  // The dialog may settle on a font that differs from the one it was given. Reading it back gives
  // the true starting point, so that ConfirmedFont can tell the user's changes from such a shift.
  const QFont shown = dialog.currentFont();
  if (RunModalDialog("FontDialog1", &dialog, [&dialog] { return dialog.exec(); }) != QDialog::Accepted) return;
  // The helper stores the control's font when it is released.
  target->setFont(ConfirmedFont(target->font(), shown, dialog.currentFont()));
  target->update();
}

// The answer lies in callHelp; the return value is true on every path. Nonzero data leaves the
// request to the caller at once. For a context command without data, the focused control's own
// context is shown here and callHelp becomes false.
bool TMainForm::RouteHelpRequest(int command, int data, bool& callHelp)
{
  if (data != 0) {
    callHelp = true;
    return true;
  }
  callHelp = true;
  if (command == kHelpContextCommand) {
    const int context = OwnHelpContext(FocusedControlOf(MdiArea_->activeSubWindow()));
    if (context != 0) {
      ShowContextHelp(context);
      callHelp = false;
    }
  }
  return true;
}

void TMainForm::HelpButtonClick(QObject* button)
{
  int context = 0;
  // The main tool bar's button has a fixed context; any other button asks from the inside
  // outwards: focused control, child window, then the widget within it.
  if (button == pnToolMain->sbHelp) {
    context = kMainHelpButtonContext;
  } else {
    QMdiSubWindow* active = MdiArea_->activeSubWindow();
    context = OwnHelpContext(FocusedControlOf(active));
    // The check for a child also guards active->widget(), which must not be called on null.
    if (context == 0 && active) {
      context = OwnHelpContext(active);
      if (context == 0) context = OwnHelpContext(active->widget());
    }
  }
  // With no context found the click does nothing, unlike F1, which then shows context 0.
  if (context != 0) ShowContextHelp(context);
}

void TMainForm::Inhalt1Click() { ShowContextHelp(kHelpContents); }

void TMainForm::menSuchenClick() { ShowContextHelp(kHelpContents); }

void TMainForm::menAyanamsa1Click()
{
  // The sidereal positions follow the new default ayanamsa.
  if (ExecuteAyanamsaDialog(this) == mrOk) RefreshOpenWindows();
}

void TMainForm::menBenutzerInformationClick()
{
  TdlgBenutzerInformation dialog(this);
  // A reference into the settings, which must therefore exist; it is written only after OK, so
  // Cancel leaves user and address as they were.
  TPageSettings& page = Settings_->Main.Page;
  dialog.edUser->setText(QString::fromStdString(page.User));
  dialog.edAdress->setText(QString::fromStdString(page.Address));
  if (dialog.Execute() != mrOk) return;
  page.User = dialog.edUser->text().toStdString();
  page.Address = dialog.edAdress->text().toStdString();
}

void TMainForm::menVerzeichnisseClick()
{
  TdlgVerzeichnisse dialog(this);
  dialog.Execute();
}

void TMainForm::About1Click()
{
  TdlgAbout dialog(this);
  RunModalDialog("TdlgAbout", &dialog, [&dialog] { return dialog.exec(); });
}

void TMainForm::Farbeinstellung1Click()
{
  if (ExecuteColourSettingsDialog(this) != mrOk) return;
  update();
  RefreshOpenWindows();
  // The other windows draw their colours at their next painting.
  for (QMdiSubWindow* w : ChildList()) {
    // Map windows were already given RefreshViews by RefreshOpenWindows, so they are left out
    // here.
    if (dynamic_cast<IMapWindow*>(ChildWindowOf(w))) continue;
    // Frame and content are separate widgets and each needs its own request. update only schedules
    // a painting, so several requests for one widget can merge.
    w->update();
    if (QWidget* client = w->widget()) client->update();
  }
}

void TMainForm::RefreshOpenWindows(IChildWindow* done)
{
  for (QMdiSubWindow* w : ChildList()) {
    IChildWindow* child = ChildWindowOf(w);
    // The window passed in has already been brought up to date and is skipped. With the default of
    // no window this also skips children for which ChildWindowOf gives null.
    if (child == done) continue;
    // The first matching interface decides, and each kind has its own way to reload. A child that
    // is none of these five kinds is left as it is.
    if (auto* chart = dynamic_cast<IChartWindow*>(child)) chart->ReloadPlanetSelection();
    else if (auto* details = dynamic_cast<IDetailsWindow*>(child)) details->RefreshViews();
    else if (auto* pair = dynamic_cast<IPairWindow*>(child)) pair->RefreshViews();
    else if (auto* map = dynamic_cast<IMapWindow*>(child)) map->RefreshViews();
    else if (auto* graph = dynamic_cast<ITimeGraphWindow*>(child)) graph->RefreshViews();
  }
}
