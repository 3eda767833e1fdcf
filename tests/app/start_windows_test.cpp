// The windows a first start opens, with and without the splash: the program's
// own main block on a fresh home, which opens the shipped sample file and,
// beside it, the details window.
#include "shell/main_form.h"
#include "shell/program_run.h"
#include "shell/splash.h"

#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "data/ui/main_window.h"
#include "../core/temp_home.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct TStartPlaces {
  QRect File;
  QRect Details;
  QSize Viewport;
};

QMdiSubWindow* ChildOfKind(TMainForm& main, int kind)
{
  for (QMdiSubWindow* w : main.MdiArea()->subWindowList())
    if (IChildWindow* child = ChildWindowOf(w); child && child->ChildKind() == kind) return w;
  return nullptr;
}

// Starts the program on a fresh home as its main block does and waits until
// the start-up job has opened the sample file and the details window.
TStartPlaces FirstStart(const std::vector<std::string>& arguments, const char* picture)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  SetProgramArguments(arguments);
  TStartPlaces places;
  {
    TProgramRun run(StartOptionsFrom(ProgramArguments()));
    run.ShowMainWindow();
    TMainForm& main = run.MainForm();
    const bool up = QTest::qWaitFor(
        [&] {
          return main.isVisible() && ChildOfKind(main, ckFile) && ChildOfKind(main, ckDetails) &&
                 !TSplash::Active();
        },
        15000);
    EXPECT_TRUE(up) << "the start opens the sample file and the details window";
    QApplication::processEvents();
    if (QMdiSubWindow* file = ChildOfKind(main, ckFile)) places.File = file->geometry();
    if (QMdiSubWindow* details = ChildOfKind(main, ckDetails)) places.Details = details->geometry();
    places.Viewport = main.MdiArea()->viewport()->size();
    if (const char* dir = getenv("DALVOS_PICTURES"))
      main.grab().save(QDir(dir).filePath(picture));
    EXPECT_TRUE(dialogs->Messages.empty()) << dialogs->Messages.front().Message;
  }
  SetProgramArguments({});
  return places;
}

}  // namespace

// The start-up job opens the first file while the splash still hides the main
// window; the windows it opens still fill the main window as it is shown.
TEST(StartWindows, FileAndDetailsWindowsTakeTheirDefaultPlaceWithAndWithoutTheSplash)
{
  const TStartPlaces plain = FirstStart({"--no-splash"}, "start_without_splash.png");
  const TStartPlaces splash = FirstStart({}, "start_with_splash.png");
  for (const TStartPlaces* p : {&plain, &splash}) {
    const char* which = p == &plain ? "without splash" : "with splash";
    // The file window stands at the left, the details window at the right,
    // each as high as the main window's free area, side by side.
    EXPECT_EQ(p->File.topLeft(), QPoint(0, 0)) << which;
    EXPECT_EQ(p->File.height(), p->Viewport.height()) << which;
    EXPECT_GE(p->File.width(), 200) << which;
    EXPECT_LE(p->File.width(), p->Viewport.width() / 2) << which;
    EXPECT_LT(p->File.right(), p->Details.left()) << which;
    EXPECT_EQ(p->Details.top(), 0) << which;
    EXPECT_EQ(p->Details.right() + 1, p->Viewport.width()) << which;
    EXPECT_EQ(p->Details.height(), p->Viewport.height()) << which;
    EXPECT_GE(p->Details.width(), p->Viewport.width() / 3) << which;
  }
  EXPECT_EQ(splash.File, plain.File);
  EXPECT_EQ(splash.Details, plain.Details);
}
