// A program killed while the user works in a file: the next start opens
// that file and lists it first among the recent files, as after a normal
// end, and offers back what was stored into it since its last save.
#include "shell/file_dialog.h"
#include "shell/main_form.h"
#include "shell/program_run.h"

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/keep_picture.h"
#include "core/parameter.h"
#include "core/ui/mru_file_list.h"
#include "data/dat_file.h"
#include "data/hor_file.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/save_horoscope_dialog.h"
#include "data/ui/file_window.h"
#include "data/ui/file_window_form.h"
#include "data/ui/main_window.h"
#include "details/text_form.h"
#include "../core/temp_home.h"
#include "child_process.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <deque>
#include <functional>
#include <random>

namespace {

// The file of the file window, once the start-up job has opened one.
std::string FileInUse(TMainForm& main)
{
  auto* window = dynamic_cast<IFileWindow*>(main.FindChildWindow(fcActiveOrLast, ckFile));
  return window && window->Datei() ? window->Datei()->GetFileName() : std::string();
}

// Waits until the start-up job has opened a file; its name.
std::string StartedFile(TMainForm& main)
{
  (void)QTest::qWaitFor([&] { return main.isVisible() && !FileInUse(main).empty(); }, 15000);
  QApplication::processEvents();
  return FileInUse(main);
}

// Datei -> Öffnen of path, the file dialog answered with it; whether the
// file window then holds it.
bool OpenedThroughTheMenu(TMainForm& main, TScriptedDialogScope& dialogs, const std::string& path)
{
  dialogs->DialogHandlers["HorOpenDialog"] = [&main, path](QObject*) {
    main.OpenDialog()->FileName = QString::fromStdString(path);
    return 1;
  };
  main.Action("menOpen")->trigger();
  QApplication::processEvents();
  return FileInUse(main) == path;
}

// The entries of the recent list as the file menu shows them.
QStringList RecentItems(TMainForm& main)
{
  QStringList items;
  for (QAction* a : main.FileMenu()->actions())
    if (a->text().startsWith('&') && a->text().size() > 1 && a->text()[1].isDigit()) items << a->text();
  return items;
}

// A data file of one client, saved.
void MakeClientFile(const std::string& name, const char* first, const char* last)
{
  std::unique_ptr<CHorDatei> file = OpenHorDatei(name, omCreate);
  ASSERT_NE(file, nullptr);
  std::unique_ptr<THorBasis> h = MakeHoroscope(0);
  h->SetNames(first, last);
  h->GetTime().SetJulianDay(2451545.25);
  ASSERT_TRUE(file->Append(*h));
  ASSERT_EQ(file->QuerySave(true), 1);
  h->SetStored(1);
}

// The entry dialog answered as a user answers it: a client's names and
// clock time typed in, then "Sichern".
std::function<int(QObject*)> EnteredClient(const char* first, const char* last, const char* time)
{
  return [=](QObject* o) {
    auto* d = qobject_cast<TdlgEingabe*>(o);
    if (!d) return int(erCancel);
    d->edVorname->setText(first);
    d->edNachname->setText(last);
    d->edZeit->setText(time);
    d->btSpeichernClick();
    return d->result();
  };
}

// A program started in a child: the user opens the file, stores the client
// "Emil Neukunde" into it through "Horoskop -> Radix..." and "Sichern", and
// the program is killed before the file is saved.
pid_t KilledAfterStoringAClient(TScriptedDialogScope& dialogs, const std::string& clients)
{
  return InChild([&] {
    TProgramRun run(StartOptionsFrom(ProgramArguments()));
    run.ShowMainWindow();
    TMainForm& main = run.MainForm();
    if (StartedFile(main).empty()) return 1;
    if (!OpenedThroughTheMenu(main, dialogs, clients)) return 2;
    dialogs->DialogHandlers["TdlgEingabe"] = EnteredClient("Emil", "Neukunde", "10:00");
    dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [](QObject* o) {
      auto* d = static_cast<TdlgHoroskopSpeichern*>(o);
      d->show();
      d->ckSaveNotiz->setChecked(false);
      d->btYes->click();
      const int r = d->result();
      d->hide();
      return r;
    };
    main.Action("menRadix")->trigger();
    QApplication::processEvents();
    auto* window = dynamic_cast<IFileWindow*>(main.FindChildWindow(fcActiveOrLast, ckFile));
    if (!window || window->Datei()->Count() != 2) return 3;
    ::kill(::getpid(), SIGKILL);
    return 4;
  });
}

}  // namespace

TEST(KilledProgram, TheNextStartOpensTheFileInUseAndListsItFirst)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  SetProgramArguments({"--no-splash"});
  const std::string clients = home.File("KUNDEN2.DAT");
  MakeClientFile(clients, "Clara", "Kundin");
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  // A first run that ends normally in the shipped sample file.
  std::string sample;
  {
    TProgramRun run(StartOptionsFrom(ProgramArguments()));
    run.ShowMainWindow();
    sample = StartedFile(run.MainForm());
    ASSERT_EQ(QFileInfo(QString::fromStdString(sample)).fileName(), "BEISPIEL.DAT");
  }

  // The second run: the user opens KUNDEN2.DAT, and the program is killed.
  const pid_t child = InChild([&] {
    TProgramRun run(StartOptionsFrom(ProgramArguments()));
    run.ShowMainWindow();
    TMainForm& main = run.MainForm();
    if (StartedFile(main) != sample) return 1;
    if (!OpenedThroughTheMenu(main, dialogs, clients)) return 2;
    ::kill(::getpid(), SIGKILL);
    return 3;
  });
  ASSERT_EQ(Reap(child), "signal 9");
  // What the killed program left in its settings file.
  const std::string ini = ReadBytes(MainIniFileName());
  const size_t window = ini.find("[Fenster]");
  ASSERT_NE(window, std::string::npos);
  const size_t last = ini.find("LetzteDatei=", window);
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(ini.substr(last, ini.find_first_of("\r\n", last) - last), "LetzteDatei=" + clients);

  TProgramRun run(StartOptionsFrom(ProgramArguments()));
  run.ShowMainWindow();
  TMainForm& main = run.MainForm();
  EXPECT_EQ(StartedFile(main), clients) << "the file in use when the program was killed";
  ASSERT_FALSE(main.RecentFiles()->Entries().empty());
  EXPECT_EQ(main.RecentFiles()->Entries().front(), clients);
  EXPECT_EQ(RecentItems(main).value(0), "&1 KUNDEN2.DAT");
  EXPECT_TRUE(dialogs->Messages.empty()) << dialogs->Messages.front().Message;
  SetProgramArguments({});
}

// A client stored through "Horoskop -> Radix..." and "Sichern" into the
// file in use, and the program killed before the file is saved: the next
// start opens the file, tells what the killed program left unsaved and,
// with "Ja", shows it in the file window as a change that waits for the save.
TEST(KilledProgram, TheNextStartOffersTheClientsStoredSinceTheLastSave)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  SetProgramArguments({"--no-splash"});
  const std::string clients = home.File("KUNDEN3.DAT");
  MakeClientFile(clients, "Clara", "Kundin");
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  const std::string saved = ReadBytes(clients);
  const pid_t child = KilledAfterStoringAClient(dialogs, clients);
  ASSERT_EQ(Reap(child), "signal 9");
  EXPECT_EQ(ReadBytes(clients), saved) << "the file changes only by a save";

  dialogs->Messages.clear();
  dialogs->Answers = {mrYes};
  TProgramRun run(StartOptionsFrom(ProgramArguments()));
  run.ShowMainWindow();
  TMainForm& main = run.MainForm();
  ASSERT_EQ(StartedFile(main), clients);
  ASSERT_EQ(dialogs->Messages.size(), 1u);
  const std::string& told = dialogs->Messages[0].Message;
  EXPECT_EQ(told.rfind("Für KUNDEN3.DAT gibt es Änderungen vom ", 0), 0u) << told;
  EXPECT_NE(told.find(", die nicht gespeichert wurden, weil das Programm nicht ordnungsgemäß beendet wurde: 1 "
                      "Horoskop gespeichert (1 neu). Sollen sie wiederhergestellt werden? Mit \"Nein\" werden sie "
                      "verworfen, und die Datei bleibt, wie sie zuletzt gespeichert wurde."),
            std::string::npos)
      << told;
  auto* window = dynamic_cast<IFileWindow*>(main.FindChildWindow(fcActiveOrLast, ckFile));
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Datei()->Count(), 2);
  EXPECT_EQ(window->Datei()->GetFullName(0), "Clara Kundin");
  EXPECT_EQ(window->Datei()->GetFullName(1), "Emil Neukunde");
  EXPECT_TRUE(window->Datei()->StructureChanged()) << "the client waits for the save";
  EXPECT_EQ(ReadBytes(clients), saved);
  // The program ends with "Nein" to the save: the client goes for good.
  dialogs->Answers = {mrNo};
  SetProgramArguments({});
}

// The client stored into the file in use, and the program killed; the next
// start shows another file, and the user stores into the first one without
// opening it: a new client through "Horoskop sichern" with "Durchsuchen",
// or a client of the shown file through "Markierte kopieren" with
// "Anhängen". What the killed program left is offered there, before the
// store: with "Ja" the file holds it and the new client, with "Nein" only
// the new client; either way nothing is offered again.
TEST(KilledProgram, AStoreIntoTheFileFromAnotherWindowOffersWhatTheKilledProgramLeft)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  const std::string clients = home.File("KUNDEN5.DAT");
  const std::string other = home.File("ANDERE.DAT");
  MakeClientFile(other, "Otto", "Anders");
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  const auto names = [](const std::string& name) {
    std::vector<std::string> out;
    std::unique_ptr<CHorDatei> file = OpenHorDatei(name, omReadOnly);
    for (int n = 0; file && n < file->Count(); ++n) out.push_back(file->GetFullName(n));
    return out;
  };
  struct TCase {
    bool Copy;  // "Markierte kopieren", else "Horoskop sichern"
    int Answer;
    std::vector<std::string> Stored;
  };
  const std::vector<TCase> cases = {
      {false, mrYes, {"Clara Kundin", "Emil Neukunde", "Fritz Spaeter"}},
      {false, mrNo, {"Clara Kundin", "Fritz Spaeter"}},
      {true, mrYes, {"Clara Kundin", "Emil Neukunde", "Otto Anders"}},
      {true, mrNo, {"Clara Kundin", "Otto Anders"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Copy ? "Markierte kopieren" : "Horoskop sichern") +
                 (c.Answer == mrYes ? ", Ja" : ", Nein"));
    QFile::remove(QString::fromStdString(clients + ".ungespeichert"));
    MakeClientFile(clients, "Clara", "Kundin");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    SetProgramArguments({"--no-splash"});
    const pid_t child = KilledAfterStoringAClient(dialogs, clients);
    ASSERT_EQ(Reap(child), "signal 9");
    ASSERT_EQ(names(clients), (std::vector<std::string>{"Clara Kundin"}));

    SetProgramArguments({"--no-splash", other});
    dialogs->Messages.clear();
    dialogs->DialogHandlers.clear();
    std::string chosen;
    {
      TProgramRun run(StartOptionsFrom(ProgramArguments()));
      run.ShowMainWindow();
      TMainForm& main = run.MainForm();
      ASSERT_EQ(StartedFile(main), other);
      ASSERT_TRUE(dialogs->Messages.empty()) << dialogs->Messages.front().Message;
      dialogs->DialogHandlers["HorOpenDialog"] = [&](QObject*) {
        main.OpenDialog()->FileName = QString::fromStdString(clients);
        return 1;
      };
      auto* window = dynamic_cast<TEditForm*>(main.FindChildWindow(fcActiveOrLast, ckFile));
      ASSERT_NE(window, nullptr);
      std::string offer;
      if (c.Copy) {
        // "Anhängen", the offer, keep the original, do not open the target.
        dialogs->Answers = {mrYes, c.Answer, mrNo, mrNo};
        window->List()->setFocus();
        QTest::keyClick(window->List(), Qt::Key_F4, Qt::ShiftModifier);
        QApplication::processEvents();
        ASSERT_GE(dialogs->Messages.size(), 2u);
        EXPECT_EQ(dialogs->Messages[0].Message, clients + " existiert !");
        offer = dialogs->Messages[1].Message;
        EXPECT_EQ(dialogs->Messages.size(), 4u);
      } else {
        dialogs->Answers = {c.Answer};
        dialogs->DialogHandlers["TdlgEingabe"] = EnteredClient("Fritz", "Spaeter", "11:00");
        dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [&](QObject* o) {
          auto* d = static_cast<TdlgHoroskopSpeichern*>(o);
          d->show();
          d->ckSaveNotiz->setChecked(false);
          d->btBrowse->click();
          chosen = d->edFn->text().toStdString();
          d->btYes->click();
          const int r = d->result();
          d->hide();
          return r;
        };
        main.Action("menRadix")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(chosen, clients);
        ASSERT_EQ(dialogs->Messages.size(), 1u);
        offer = dialogs->Messages[0].Message;
      }
      EXPECT_EQ(offer.rfind("Für KUNDEN5.DAT gibt es Änderungen vom ", 0), 0u) << offer;
      EXPECT_NE(offer.find("beendet wurde: 1 Horoskop gespeichert (1 neu). Sollen sie wiederhergestellt werden?"),
                std::string::npos)
          << offer;
      EXPECT_EQ(names(clients), c.Stored);
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(clients + ".ungespeichert")));
      EXPECT_EQ(window->Datei()->GetFileName(), other);
      EXPECT_EQ(window->Datei()->Count(), 1);

      // Opened in the window now, the file offers nothing more.
      dialogs->Messages.clear();
      dialogs->Answers = {};
      main.Action("menOpen")->trigger();
      QApplication::processEvents();
      EXPECT_EQ(FileInUse(main), clients);
      EXPECT_TRUE(dialogs->Messages.empty()) << dialogs->Messages.front().Message;
      auto* shown = dynamic_cast<IFileWindow*>(main.FindChildWindow(fcActiveOrLast, ckFile));
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->Datei()->Count(), static_cast<int>(c.Stored.size()));
    }
    dialogs->DialogHandlers.clear();
  }
  SetProgramArguments({});
}

namespace {

// What a user does in the file window between two saves, as seeded
// sequences: a new client through "Horoskop -> Radix..." and "Sichern", a
// note typed into the notes page of the details window for the selected
// client (and a pause after it), a client deleted through the window's
// "Löschen". The model is the list as the user expects to see it.
enum TUserStep : int { usNewClient, usNote, usDelete };

struct TClient {
  std::string Name;
  std::string Note;
  bool operator==(const TClient&) const = default;
};

struct TPlannedStep {
  TUserStep Kind = usNewClient;
  int Row = 0;       // the client selected for a note or a deletion
  std::string Text;  // the surname of a new client, or the note typed
};

std::string Describe(const std::vector<TClient>& clients)
{
  std::string out;
  for (const TClient& c : clients) out += "  " + c.Name + " \"" + c.Note + "\"\n";
  return out;
}

// A seeded sequence of steps on a list of the given clients; the model
// after each step comes back in after (after[0] is the list at the start).
std::vector<TPlannedStep> PlanSteps(unsigned seed, int steps, std::vector<TClient> clients,
                                    std::vector<std::vector<TClient>>& after)
{
  std::mt19937 rng(seed);
  std::vector<TPlannedStep> plan;
  after = {clients};
  for (int i = 0; i < steps; ++i) {
    TPlannedStep step;
    const int roll = static_cast<int>(rng() % 10);
    step.Kind = clients.empty() || roll < 4 ? usNewClient : roll < 8 ? usNote : usDelete;
    if (step.Kind != usNewClient) step.Row = static_cast<int>(rng() % clients.size());
    if (step.Kind == usNewClient) {
      step.Text = "Kunde" + std::string(1, static_cast<char>('A' + i)) + std::to_string(seed % 100);
      clients.push_back({"Neu " + step.Text, ""});
    } else if (step.Kind == usNote) {
      step.Text = "Notiz " + std::to_string(seed) + "-" + std::to_string(i) + ": Termin am " +
                  std::to_string(1 + rng() % 28) + ". um " + std::to_string(8 + rng() % 10) + " Uhr";
      clients[static_cast<size_t>(step.Row)].Note = step.Text;
    } else {
      clients.erase(clients.begin() + step.Row);
    }
    plan.push_back(step);
    after.push_back(clients);
  }
  return plan;
}

// The plan ends with a note typed for a client chosen by the generator
// (a new client first where the list is empty); the user then pauses.
void EndWithANote(std::vector<TPlannedStep>& plan, std::vector<std::vector<TClient>>& after, std::mt19937& rng,
                  const std::string& text)
{
  std::vector<TClient> last = after.back();
  if (last.empty()) {
    plan.push_back({usNewClient, 0, "Letzter"});
    last.push_back({"Neu Letzter", ""});
    after.push_back(last);
  }
  const TPlannedStep note{usNote, static_cast<int>(rng() % last.size()), text};
  last[static_cast<size_t>(note.Row)].Note = text;
  plan.push_back(note);
  after.push_back(last);
}

TEditForm* FileWindowOf(TMainForm& main) { return dynamic_cast<TEditForm*>(main.FindChildWindow(fcActiveOrLast, ckFile)); }

// The notes page of the details window for entry n of the file window, as
// the user opens it: the entry selected, "Extras -> Notizen".
QPlainTextEdit* NotesPageOf(TMainForm& main, int n)
{
  TEditForm* window = FileWindowOf(main);
  if (!window) return nullptr;
  main.MdiArea()->setActiveSubWindow(window);
  window->SetItemIndex(n);
  QApplication::processEvents();
  main.Action("menNotizen")->trigger();
  QApplication::processEvents();
  auto* details = dynamic_cast<TTextForm*>(main.FindChildWindow(fcActiveOrLast, ckDetails));
  return details ? details->NotesMemo() : nullptr;
}

// The clients as the file window lists them, each with the note its notes
// page shows.
std::vector<TClient> Shown(TMainForm& main)
{
  std::vector<TClient> shown;
  TEditForm* window = FileWindowOf(main);
  if (!window || !window->Datei()) return shown;
  const int count = window->Datei()->Count();
  for (int n = 0; n < count; ++n) {
    TClient c{window->Datei()->GetFullName(n), "(no notes page)"};
    if (QPlainTextEdit* memo = NotesPageOf(main, n)) {
      std::string note = memo->toPlainText().toStdString();
      while (!note.empty() && (note.back() == '\n' || note.back() == '\r')) note.pop_back();
      c.Note = note;
    }
    shown.push_back(c);
  }
  return shown;
}

// One planned step taken as the user takes it; false when the program did
// not let it be taken.
bool TakeStep(TMainForm& main, TScriptedDialogScope& dialogs, const TPlannedStep& step)
{
  TEditForm* window = FileWindowOf(main);
  if (!window) return false;
  switch (step.Kind) {
  case usNewClient: {
    dialogs->DialogHandlers["TdlgEingabe"] = EnteredClient("Neu", step.Text.c_str(), "9:30");
    dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [](QObject* o) {
      auto* d = static_cast<TdlgHoroskopSpeichern*>(o);
      d->show();
      d->ckSaveNotiz->setChecked(false);
      if (d->rbAppend) d->rbAppend->setChecked(true);
      d->btYes->click();
      const int r = d->result();
      d->hide();
      return r;
    };
    const int before = window->Datei()->Count();
    main.MdiArea()->setActiveSubWindow(window);
    main.Action("menRadix")->trigger();
    QApplication::processEvents();
    return window->Datei()->Count() == before + 1;
  }
  case usNote: {
    QPlainTextEdit* memo = NotesPageOf(main, step.Row);
    if (!memo || memo->isReadOnly()) return false;
    // The journal of the unsaved changes beside the file, as it stands.
    const QString journal = QString::fromStdString(window->Datei()->GetFileName() + ".ungespeichert");
    const auto stamp = [&journal] {
      const QFileInfo info(journal);
      return info.exists() ? QString::number(info.size()) + ":" + info.lastModified().toString(Qt::ISODateWithMs) +
                                 ":" + QString::number(info.birthTime().toMSecsSinceEpoch())
                           : QString();
    };
    const QString before = stamp();
    memo->setFocus();
    memo->selectAll();
    // Key by key, umlauts as a German keyboard gives them.
    for (const QChar c : QString::fromStdString(step.Text)) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(memo, &press);
      QApplication::sendEvent(memo, &release);
    }
    // The user stops typing and thinks, a few seconds at most; the kill
    // comes as soon as the note is kept beside the file.
    (void)QTest::qWaitFor([&] { return stamp() != before; }, 4000);
    return memo->toPlainText().toStdString() == step.Text;
  }
  case usDelete: {
    main.MdiArea()->setActiveSubWindow(window);
    window->SetItemIndex(step.Row);
    QApplication::processEvents();
    QAction* remove = nullptr;
    for (QAction* a : window->findChildren<QAction*>())
      if (a->text() == QStringLiteral("&Löschen")) remove = a;
    if (!remove) return false;
    const int before = window->Datei()->Count();
    dialogs->Answers = {mrYes};
    remove->trigger();
    QApplication::processEvents();
    return window->Datei()->Count() == before - 1;
  }
  }
  return false;
}

// Takes every step of the plan, the title marking the unsaved work after
// each, and kills the program: a child's exit code otherwise (3: a step
// failed, 4: the title did not mark the change).
int TakeThePlanAndDie(TMainForm& main, TScriptedDialogScope& dialogs, const std::vector<TPlannedStep>& plan)
{
  for (const TPlannedStep& step : plan) {
    if (!TakeStep(main, dialogs, step)) return 3;
    if (!FileWindowOf(main)->isWindowModified()) return 4;
  }
  ::kill(::getpid(), SIGKILL);
  return 5;
}

// Nothing said or asked before counts for the next run.
void ForgetTheDialogs(TScriptedDialogScope& dialogs)
{
  dialogs->Messages.clear();
  dialogs->Dialogs.clear();
  dialogs->DialogHandlers.clear();
}

// The next start answers every offer with "Ja".
void AnswerEveryOfferYes(TScriptedDialogScope& dialogs)
{
  ForgetTheDialogs(dialogs);
  dialogs->Answers = std::deque<int>(8, mrYes);
}

// Waits until the start-up job has run: a file opened, or the open dialog
// shown (and cancelled) where there was none to open.
void WaitForStartUp(TMainForm& main, TScriptedDialogScope& dialogs)
{
  const auto asked = [&] {
    return std::count(dialogs->Dialogs.begin(), dialogs->Dialogs.end(), "HorOpenDialog") > 0;
  };
  (void)QTest::qWaitFor([&] { return main.isVisible() && (!FileInUse(main).empty() || asked()); }, 15000);
  QApplication::processEvents();
}

// The files the program keeps beside a horoscope file while it works in it.
QStringList LeftBeside(const QString& folder, const QString& pattern)
{
  return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

// The user makes a new file (Datei -> Neu), which has no name yet, and
// works in it: new clients, notes typed for them, deletions; the program is
// killed at a random moment of the work. The next start gives the work back
// exactly as the list stood (answering "Ja"): in the file window, still a
// new file without a name, marked as changed. Ended normally without a save
// then, the program leaves nothing of the new file behind: no file, no
// notes, no journal, no lock.
TEST(KilledProgram, ANewFileThatHasNoNameYetGivesItsClientsBackAtTheNextStart)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  SetProgramArguments({"--no-splash"});
  std::string sample;
  QString folder;
  {
    TProgramRun run(StartOptionsFrom(ProgramArguments()));
    run.ShowMainWindow();
    sample = StartedFile(run.MainForm());
    ASSERT_EQ(QFileInfo(QString::fromStdString(sample)).fileName(), "BEISPIEL.DAT");
    ASSERT_NE(Parameter(), nullptr);
    folder = QString::fromStdString(Parameter()->Folders[dfHoroskopDateien]);
  }
  const std::string sampleBytes = ReadBytes(sample);
  for (unsigned seed = 0; seed <= 6; ++seed) {
    std::mt19937 at(seed * 7717u);
    // Killed right after "Datei -> Neu", or after one of the steps; every
    // other sequence ends while the user looks at the note just typed.
    const int steps = seed == 0 ? 0 : static_cast<int>(at() % 5);
    std::vector<std::vector<TClient>> model;
    std::vector<TPlannedStep> plan = PlanSteps(seed, steps, {}, model);
    if (seed % 2 == 1) EndWithANote(plan, model, at, "Erstgespräch " + std::to_string(seed) + ", Rückruf erbeten");
    SCOPED_TRACE("seed " + std::to_string(seed) + ", killed after " + std::to_string(plan.size()) +
                 " steps; expected:\n" + Describe(model.back()));
    ForgetTheDialogs(dialogs);
    const pid_t child = InChild([&] {
      TProgramRun run(StartOptionsFrom(ProgramArguments()));
      run.ShowMainWindow();
      TMainForm& main = run.MainForm();
      WaitForStartUp(main, dialogs);
      main.Action("menDateiNeu")->trigger();
      QApplication::processEvents();
      TEditForm* window = FileWindowOf(main);
      if (!window || !window->Datei() || window->Datei()->IsNamed() || window->Datei()->Count() != 0) return 2;
      return TakeThePlanAndDie(main, dialogs, plan);
    });
    ASSERT_EQ(Reap(child, std::chrono::seconds(60)), "signal 9");
    EXPECT_EQ(ReadBytes(sample), sampleBytes);

    AnswerEveryOfferYes(dialogs);
    {
      TProgramRun run(StartOptionsFrom(ProgramArguments()));
      run.ShowMainWindow();
      TMainForm& main = run.MainForm();
      WaitForStartUp(main, dialogs);
      TEditForm* window = FileWindowOf(main);
      if (model.back().empty()) {
        // Nothing was there to lose, and nothing is said.
        EXPECT_TRUE(dialogs->Messages.empty()) << dialogs->Messages.front().Message;
        EXPECT_TRUE(!window || window->Datei()->GetFileName().find("DATEN_") == std::string::npos);
      } else {
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(dialogs->Messages.size(), 1u);
        EXPECT_EQ(dialogs->Messages[0].Message.rfind("Für DATEN_", 0), 0u) << dialogs->Messages[0].Message;
        EXPECT_NE(dialogs->Messages[0].Message.find(" gibt es Änderungen vom "), std::string::npos)
            << dialogs->Messages[0].Message;
        KeepPicture(dialogs->Messages[0], "never_saved_offered");
        // "Nein" keeps no saved version: the file was never saved.
        const std::string no = "Mit \"Nein\" werden sie verworfen, und mit ihnen die ganze Datei: sie wurde nie "
                               "gespeichert.";
        EXPECT_EQ(dialogs->Messages[0].Message.substr(dialogs->Messages[0].Message.size() - std::min(no.size(), dialogs->Messages[0].Message.size())), no)
            << dialogs->Messages[0].Message;
        EXPECT_FALSE(window->Datei()->IsNamed()) << window->Datei()->GetFileName();
        EXPECT_TRUE(window->isWindowModified()) << "the work waits for its save";
        EXPECT_EQ(Describe(Shown(main)), Describe(model.back()));
      }
      // The normal end, the new file not saved.
      dialogs->Messages.clear();
      dialogs->Answers = std::deque<int>(4, mrNo);
      main.close();
      QApplication::processEvents();
    }
    EXPECT_EQ(LeftBeside(folder, "DATEN_*").join(", ").toStdString(), "");
    EXPECT_EQ(ReadBytes(sample), sampleBytes);
  }
  SetProgramArguments({});
}

// A note typed for a client of a saved file, and the program killed while
// the user still looks at it (the entry not left): the title marked the
// change, and the next start offers the note back. Then seeded sequences of
// notes, new clients and deletions, killed at a random step.
TEST(KilledProgram, ANoteTypedAndLeftStandingIsOfferedBackAtTheNextStart)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  SetProgramArguments({"--no-splash"});
  const std::string clients = home.File("NOTIZEN.DAT");
  const std::vector<TClient> saved = {{"Clara Kundin", ""}, {"Dora Zweite", ""}};
  for (unsigned seed = 0; seed <= 4; ++seed) {
    std::vector<std::vector<TClient>> model;
    std::vector<TPlannedStep> plan;
    if (seed == 0) {
      // The steps of the report: one client selected, a note typed, a pause.
      plan = {{usNote, 1, "Beratung am 3. Mai: Umzug nach Graz besprochen"}};
      model = {saved, {saved[0], {saved[1].Name, plan[0].Text}}};
    } else {
      std::mt19937 at(seed * 104729u);
      plan = PlanSteps(seed, 1 + static_cast<int>(at() % 4), saved, model);
      EndWithANote(plan, model, at, "Zuletzt getippt " + std::to_string(seed));
    }
    SCOPED_TRACE("seed " + std::to_string(seed) + ", expected:\n" + Describe(model.back()));
    QFile::remove(QString::fromStdString(clients + ".ungespeichert"));
    QFile::remove(QString::fromStdString(ChangeExtension(clients, ".NTZ")));
    MakeClientFile(clients, "Clara", "Kundin");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    {
      std::unique_ptr<CHorDatei> file = OpenHorDatei(clients, omOpen);
      ASSERT_NE(file, nullptr);
      std::unique_ptr<THorBasis> h = MakeHoroscope(0);
      h->SetNames("Dora", "Zweite");
      h->GetTime().SetJulianDay(2451546.25);
      ASSERT_TRUE(file->Append(*h));
      ASSERT_EQ(file->QuerySave(true), 1);
      h->SetStored(1);
    }
    const std::string savedBytes = ReadBytes(clients);
    ForgetTheDialogs(dialogs);
    const pid_t child = InChild([&] {
      TProgramRun run(StartOptionsFrom(ProgramArguments()));
      run.ShowMainWindow();
      TMainForm& main = run.MainForm();
      if (StartedFile(main).empty()) return 1;
      if (!OpenedThroughTheMenu(main, dialogs, clients)) return 2;
      return TakeThePlanAndDie(main, dialogs, plan);
    });
    ASSERT_EQ(Reap(child, std::chrono::seconds(60)), "signal 9") << "exit 4: the title did not mark the change";
    EXPECT_EQ(ReadBytes(clients), savedBytes) << "the file changes only by a save";

    AnswerEveryOfferYes(dialogs);
    {
      TProgramRun run(StartOptionsFrom(ProgramArguments()));
      run.ShowMainWindow();
      TMainForm& main = run.MainForm();
      ASSERT_EQ(StartedFile(main), clients);
      ASSERT_EQ(dialogs->Messages.size(), 1u);
      EXPECT_EQ(dialogs->Messages[0].Message.rfind("Für NOTIZEN.DAT gibt es Änderungen vom ", 0), 0u)
          << dialogs->Messages[0].Message;
      EXPECT_NE(dialogs->Messages[0].Message.find("Notiz"), std::string::npos) << dialogs->Messages[0].Message;
      TEditForm* window = FileWindowOf(main);
      ASSERT_NE(window, nullptr);
      EXPECT_TRUE(window->isWindowModified());
      EXPECT_EQ(Describe(Shown(main)), Describe(model.back()));
      dialogs->Messages.clear();
      dialogs->Answers = std::deque<int>(4, mrNo);
      main.close();
      QApplication::processEvents();
    }
    EXPECT_EQ(ReadBytes(clients), savedBytes) << "\"Nein\" at the end leaves the file as saved";
    EXPECT_EQ(LeftBeside(QString::fromStdString(home.Path()), "NOTIZEN.DAT.*").join(", ").toStdString(), "");
  }
  SetProgramArguments({});
}
