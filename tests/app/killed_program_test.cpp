// A program killed while the user works in a file: the next start opens
// that file and lists it first among the recent files, as after a normal
// end.
#include "shell/file_dialog.h"
#include "shell/main_form.h"
#include "shell/program_run.h"

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/ui/mru_file_list.h"
#include "data/hor_file.h"
#include "data/ui/file_window.h"
#include "data/ui/main_window.h"
#include "../core/temp_home.h"
#include "child_process.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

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
  QTest::qWaitFor([&] { return main.isVisible() && !FileInUse(main).empty(); }, 15000);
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

}  // namespace

TEST(KilledProgram, TheNextStartOpensTheFileInUseAndListsItFirst)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  SetProgramArguments({"--no-splash"});
  const std::string clients = home.File("KUNDEN2.DAT");
  {
    std::unique_ptr<CHorDatei> file = OpenHorDatei(clients, omCreate);
    ASSERT_NE(file, nullptr);
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Clara", "Kundin");
    h->GetTime().SetJulianDay(2451545.25);
    ASSERT_TRUE(file->Append(*h));
    ASSERT_EQ(file->QuerySave(true), 1);
    h->SetStored(1);
  }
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
