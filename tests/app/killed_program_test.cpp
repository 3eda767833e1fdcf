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
#include "core/ui/mru_file_list.h"
#include "data/hor_file.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/save_horoscope_dialog.h"
#include "data/ui/file_window.h"
#include "data/ui/file_window_form.h"
#include "data/ui/main_window.h"
#include "../core/temp_home.h"
#include "child_process.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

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
    dialogs->DialogHandlers["HorOpenDialog"] = [&](QObject*) {
      main.OpenDialog()->FileName = QString::fromStdString(clients);
      return 1;
    };
    main.Action("menOpen")->trigger();
    QApplication::processEvents();
    if (FileInUse(main) != clients) return 2;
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
    dialogs->DialogHandlers["HorOpenDialog"] = [&](QObject*) {
      main.OpenDialog()->FileName = QString::fromStdString(clients);
      return 1;
    };
    main.Action("menOpen")->trigger();
    QApplication::processEvents();
    if (FileInUse(main) != clients) return 2;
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
