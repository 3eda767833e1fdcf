// The items of Datei → Export work on the open horoscope file. Driven through
// the program's own start on a fresh home, splash on, as a user meets them.
#include "shell/main_form.h"
#include "shell/program_run.h"
#include "shell/splash.h"

#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "data/hor_file.h"
#include "data/ui/file_window.h"
#include "data/ui/main_window.h"
#include "shell/file_dialog.h"
#include "../core/temp_home.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QStringList kExportItems = {"menExportRtfGrafik", "menExportRtf", "menExportData"};

// The names of the enabled ones, for a readable failure.
std::string EnabledExportItems(TMainForm& main)
{
  QStringList on;
  for (const QString& name : kExportItems)
    if (main.Action(name)->isEnabled()) on << name;
  return on.join(' ').toStdString();
}

IFileWindow* FileWindow(TMainForm& main)
{
  return dynamic_cast<IFileWindow*>(main.FindChildWindow(fcActiveOrLast, ckFile));
}

// The Export sub-menu as the user sees it opened.
void SaveExportMenu(TMainForm& main, const char* picture)
{
  const char* dir = getenv("DALVOS_PICTURES");
  auto* menu = main.menuBar()->findChild<QMenu*>("Export1");
  if (!dir || !menu) return;
  menu->popup(main.mapToGlobal(QPoint(40, 40)));
  QApplication::processEvents();
  menu->grab().save(QDir(dir).filePath(picture));
  menu->hide();
}

}  // namespace

// Without a file window every export item would do nothing and say nothing:
// they are greyed out until a file window is open, and work once one is.
TEST(ExportMenu, ItemsAreEnabledExactlyWhileAFileWindowIsOpen)
{
  TempHome home;
  TScriptedDialogScope dialogs;
  SetProgramArguments({});
  {
    TProgramRun run(StartOptionsFrom(ProgramArguments()));
    TMainForm& main = run.MainForm();
    // Behind the splash, before the start has opened any window.
    ASSERT_EQ(FileWindow(main), nullptr);
    EXPECT_EQ(EnabledExportItems(main), "") << "no file window yet";

    run.ShowMainWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileWindow(main) && !TSplash::Active(); }, 15000))
        << "a first start opens the shipped sample file";
    QApplication::processEvents();
    EXPECT_EQ(EnabledExportItems(main), kExportItems.join(' ').toStdString());
    SaveExportMenu(main, "export_menu_with_file.png");
    const std::string sample = FileWindow(main)->Datei()->GetFileName();

    // Each item asks for the file to write; the user cancels.
    for (const QString& name : kExportItems) {
      dialogs->Dialogs.clear();
      main.Action(name)->trigger();
      QApplication::processEvents();
      EXPECT_EQ(dialogs->Dialogs, std::vector<std::string>{"HorSaveDialog"}) << name.toStdString();
    }

    // The user closes the file window.
    QPointer<QMdiSubWindow> fileWindow = FileWindow(main)->MdiWindow();
    fileWindow->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fileWindow && !FileWindow(main); }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(EnabledExportItems(main), "") << "the file window is closed";
    SaveExportMenu(main, "export_menu_without_file.png");

    // Datei → Öffnen with the sample: the items work again.
    dialogs->DialogHandlers["HorOpenDialog"] = [&](QObject* d) {
      auto* fd = qobject_cast<TFileDialog*>(d);
      fd->Files = {QString::fromStdString(sample)};
      fd->FileName = fd->Files[0];
      return int(mrOk);
    };
    main.Action("menOpen")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileWindow(main) != nullptr; }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(EnabledExportItems(main), kExportItems.join(' ').toStdString());
    dialogs->Dialogs.clear();
    main.Action("menExportData")->trigger();
    EXPECT_EQ(dialogs->Dialogs, std::vector<std::string>{"HorSaveDialog"});
    EXPECT_TRUE(dialogs->Messages.empty()) << dialogs->Messages.front().Message;
  }
  SetProgramArguments({});
}
