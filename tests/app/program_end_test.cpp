// The end of the program when the session asks it to end (SIGTERM, SIGINT):
// the main window's close query decides, as when the user closes it.
#include "app/program.h"
#include "shell/main_form.h"
#include "shell/program_run.h"

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "data/hor_file.h"
#include "data/ui/file_window.h"
#include "data/ui/main_window.h"
#include "../core/temp_home.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const std::string kSaveQuestion = "Neue Datei wurde verändert ! Änderungen speichern ?";

int Asked(const TScriptedDialogs& dialogs)
{
  int n = 0;
  for (const TMessageLayout& m : dialogs.Messages) n += m.Message == kSaveQuestion;
  return n;
}

}  // namespace

TEST(ProgramEnd, ATerminateRequestEndsTheProgramOnlyWhenTheUserLetsTheWindowsClose)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  SetProgramArguments({"--no-splash"});
  for (int signal : {SIGTERM, SIGINT}) {
    TProgramRun run(StartOptionsFrom(ProgramArguments()));
    run.ShowMainWindow();
    InstallQuitOnSignal();
    TMainForm& main = run.MainForm();
    // Unsaved work: a new file with one entry, never named.
    main.Action("menDateiNeu")->trigger();
    auto* file = dynamic_cast<IFileWindow*>(main.FindChildWindow(fcActiveOrLast, ckFile));
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->Datei(), nullptr);
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Anna", "Ungesichert");
    h->GetOrt().SetLongitude(16.37);
    h->GetOrt().SetLatitude(48.21);
    h->GetTime().SetJulianDay(2451545.25);
    ASSERT_TRUE(file->Datei()->Append(*h));
    const int windows = main.MdiArea()->subWindowList().size();

    // First request: the user cancels the save question; the program runs on
    // with every window. Second request: the user lets the file go; the loop
    // ends.
    dialogs->Answers = {mrCancel, mrNo};
    dialogs->Messages.clear();
    bool ranOn = false;
    int ticksAfterQuestion = 0;
    QTimer::singleShot(0, [signal] { std::raise(signal); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (Asked(*dialogs) != 1) return;
      // Let anything the request queued run before looking.
      if (++ticksAfterQuestion < 5) return;
      if (ranOn) return;
      ranOn = true;
      EXPECT_TRUE(main.isVisible());
      EXPECT_EQ(main.MdiArea()->subWindowList().size(), windows);
      EXPECT_NE(main.FindChildWindow(fcActiveOrLast, ckFile), nullptr);
      std::raise(signal);
    });
    poll.start(20);
    // Bounded: a program that never ends the loop fails here, not hangs.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QApplication::exit(3); });
    limit.start(20000);
    const int result = QApplication::exec();
    poll.stop();
    limit.stop();
    EXPECT_EQ(result, 0) << signal;
    EXPECT_TRUE(ranOn) << "the first request ended the program although the user cancelled; signal " << signal;
    EXPECT_EQ(Asked(*dialogs), 2) << signal;
  }
  SetProgramArguments({});
}
