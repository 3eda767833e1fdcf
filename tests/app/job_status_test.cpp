// The status bar after a job that reported its progress there: the job's
// text and its Escape offer go when the job ends. Driven through the
// program's own start on a fresh home.
#include "shell/main_form.h"
#include "shell/program_run.h"
#include "shell/splash.h"
#include "shell/status_bar.h"

#include "core/dialogs.h"
#include "core/parameter.h"
#include "data/hor_file.h"
#include "data/ui/file_window.h"
#include "data/ui/main_window.h"
#include "shell/file_dialog.h"
#include "../core/temp_home.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

// Null when nothing is found or the window found is no IFileWindow, so the waits below test the
// pointer before they call Datei() on it.
IFileWindow* FileWindow(TMainForm& main)
{
  return dynamic_cast<IFileWindow*>(main.FindChildWindow(fcActiveOrLast, ckFile));
}

}  // namespace

TEST(JobStatus, ReadingAnAafFileLeavesTheDefaultHintBehind)
{
  // Declared ahead of the run's block, so the temporary home and the scripted dialogs outlive the
  // program run that uses them.
  TempHome home;
  TScriptedDialogScope dialogs;
  SetProgramArguments({});
  {
    TProgramRun run(StartOptionsFrom(ProgramArguments()));
    TMainForm& main = run.MainForm();
    run.ShowMainWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileWindow(main) && !TSplash::Active(); }, 15000));
    QApplication::processEvents();

    const std::string aaf = home.File("kunden.aaf");
    // The unnamed stream closes at the end of this statement, so the whole file is on disk before
    // the menu opens it. Its two #A93/#B93 pairs are the two entries counted at the end.
    std::ofstream(aaf, std::ios::binary) << "#A93:Meier,Anna,*,1.2.1960,12:30,Wien,A\r\n"
                                            "#B93:2436966.5,48N13,16E22,-1:00,*\r\n"
                                            "\r\n"
                                            "#A93:Huber,Bernd,*,3.4.1970,08:15,Graz,A\r\n"
                                            "#B93:2440680.8,47N04,15E26,-1:00,*\r\n";
    // What the hint panel showed while the file was read (the reading lets
    // events through at each step).
    QLabel* hint = main.StatusPanel()->pnHint;
    std::vector<QString> shown;
    QTimer watch;
    watch.setInterval(0);
    // With interval 0 the timer fires on each pass of the event loop. A text is kept only when it
    // differs from the last one, so an unchanged hint adds one entry.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (shown.empty() || shown.back() != hint->text()) shown.push_back(hint->text());
    });
    watch.start();
    dialogs->DialogHandlers["HorOpenDialog"] = [&](QObject* d) {
      auto* fd = qobject_cast<TFileDialog*>(d);
      fd->Files = {QString::fromStdString(aaf)};
      fd->FileName = fd->Files[0];
      fd->FilterIndex = 2;
      return int(mrOk);
    };
    main.Action("menOpen")->trigger();
    // The start has already opened a file window, so its presence proves nothing here; the file
    // name must match as well.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return FileWindow(main) && FileWindow(main)->Datei()->GetFileName() == aaf; }, 5000));
    QApplication::processEvents();
    watch.stop();
    // The job's text is gone by now, so it is looked up among the samples, as an exact match
    // including the leading space.
    EXPECT_NE(std::find(shown.begin(), shown.end(), " Lesen kunden.aaf (ESC für Abbruch)"), shown.end())
        << "the job reported while it ran";
    EXPECT_EQ(FileWindow(main)->Datei()->Count(), 2);
    EXPECT_EQ(hint->text(), " Drücken Sie F1 für Hilfe");
    EXPECT_TRUE(main.StatusPanel()->Gauge->isHidden());
    EXPECT_TRUE(dialogs->Messages.empty()) << dialogs->Messages.front().Message;
  }
  SetProgramArguments({});
}
