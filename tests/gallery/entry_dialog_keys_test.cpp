// The data-entry dialog framed and activated by a window manager after it
// shows: the keys typed first go into the field that has the focus and
// replace its text, as they do after Tab.
#include "gallery_program.h"
#include "window_manager_checks.h"

#include "calc/horoscope.h"
#include "data/ui/chart_window.h"
#include "data/ui/data_entry_dialog.h"
#include "shell/main_form.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

TEST(UnderWindowManager, TheFirstKeysTypedIntoTheEntryDialogReplaceTheFocusedText)
{
  if (!UnderOwnWindowManager()) return;
  TGalleryProgram program(0, nullptr, false);
  ASSERT_TRUE(program.Started()) << program.StartFault().toStdString();
  TGalleryDialogs& dialogs = program.Dialogs();
  dialogs.ShowModal = true;
  program.ChooseEntry(0);
  QString focused, typed;
  dialogs.OnShown = [&](const std::string& name, QWidget& dialog) {
    if (name != "TdlgEingabe" || !WaitFramed(dialog)) return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    focused = focus->objectName();
    QTest::keyClicks(focus, "Otto");
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) typed = edit->text();
  };
  dialogs.Buttons["TdlgEingabe"] = {"Grafik"};
  program.Main().Action("menRadix")->trigger();
  program.Settle();
  dialogs.OnShown = nullptr;
  EXPECT_EQ(focused, "edVorname");
  EXPECT_EQ(typed, "Otto");
  auto* chart = dynamic_cast<IChartWindow*>(program.Main().FindChildWindow(fcActiveOrLast, ckChart));
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(chart->GetChartHoroscope(0), nullptr);
  EXPECT_EQ(chart->GetChartHoroscope(0)->DisplayName(), "Otto Beispiel");
}
