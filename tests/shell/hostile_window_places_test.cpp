// A main INI holding window places that no screen shows (a damaged file, or a
// screen no longer attached): the program starts on it and every window opens
// where the user reaches it. A modal dialog beyond the screens would leave the
// program seemingly frozen.
#include "core/ini_file.h"
#include "tests/shell/main_form_fixture.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <optional>

namespace {

enum TWindow { kMainWindow, kAboutDialog };

struct TPlaceCase {
  const char* Name;
  TWindow Window;
  const char* Text;                 // the stored place
  std::optional<QRect> Kept = {};   // a place on the screen, kept as it stands
};

// Main window: left, top, height, width. Dialog: left, top.
const std::vector<TPlaceCase>& Cases()
{
  static const std::vector<TPlaceCase> cases = {
      {"main window two billion pixels large", kMainWindow, "0,0,2000000000,2000000000"},
      {"main window two billion pixels to the right and below", kMainWindow, "2000000000,2000000000,500,700"},
      {"main window whose edges lie beyond every integer", kMainWindow,
       "2000000000,2000000000,2000000000,2000000000"},
      {"main window on the screen", kMainWindow, "10,20,400,500", QRect(10, 20, 500, 400)},
      {"dialog two billion pixels to the right and below", kAboutDialog, "2000000000,2000000000"},
      {"dialog two billion pixels to the left and above", kAboutDialog, "-2000000000,-2000000000"},
      {"dialog below the screen", kAboutDialog, "5,30000"},
      {"dialog right of the screen", kAboutDialog, "30000,5"},
      {"dialog on the screen", kAboutDialog, "10,20", QRect(10, 20, 0, 0)},
  };
  return cases;
}

class HostileWindowPlaces : public ::testing::TestWithParam<size_t> {};

TEST_P(HostileWindowPlaces, TheWindowOpensOnTheScreen)
{
  const TPlaceCase& c = Cases()[GetParam()];
  SCOPED_TRACE(c.Name);
  TempHome home;
  SetProgramArguments({});
  const std::string mainIni = home.Path() + "/config/DALVOS/DALVOS.ini";
  QDir().mkpath(QFileInfo(QString::fromStdString(mainIni)).absolutePath());
  {
    TIniFile ini(mainIni);
    if (c.Window == kMainWindow) {
      ini.WriteString("Fenster", "Maximiert", "0");
      ini.WriteString("Fenster", "Position", c.Text);
    } else {
      ini.WriteString("Dialoge", "dlgAboutPosition", c.Text);
    }
  }
  TScriptedDialogScope dialogs;
  auto form = std::make_unique<TMainForm>();
  form->show();
  (void)QTest::qWaitForWindowExposed(form.get());
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();

  if (c.Window == kMainWindow) {
    EXPECT_FALSE(form->isMaximized());
    const QRect place = form->geometry();
    EXPECT_TRUE(desktop.contains(place)) << place.x() << "," << place.y() << " " << place.width() << "x"
                                         << place.height();
    EXPECT_GT(place.width(), 100);
    EXPECT_GT(place.height(), 100);
    if (c.Kept) {
      EXPECT_EQ(place, *c.Kept);
    }
  } else {
    std::optional<QRect> shown;
    dialogs->DialogHandlers["TdlgAbout"] = [&shown](QObject* o) {
      auto* dialog = qobject_cast<QDialog*>(o);
      if (!dialog) return static_cast<int>(mrCancel);
      // Shown as the user sees it, not only as placed.
      dialog->show();
      QApplication::processEvents();
      shown = dialog->frameGeometry();
      dialog->hide();
      return static_cast<int>(mrOk);
    };
    form->Action("menAbout")->trigger();
    ASSERT_TRUE(shown.has_value()) << "the about dialog ran";
    EXPECT_TRUE(desktop.contains(*shown)) << shown->x() << "," << shown->y() << " " << shown->width() << "x"
                                          << shown->height();
    EXPECT_FALSE(shown->isEmpty());
    if (c.Kept) {
      EXPECT_EQ(shown->topLeft(), c.Kept->topLeft());
    }
  }
  EXPECT_EQ(dialogs->Messages.size(), 0u);
  form.reset();
}

INSTANTIATE_TEST_SUITE_P(Values, HostileWindowPlaces, ::testing::Range<size_t>(0, Cases().size()));

}  // namespace
