// Where windows stand under a real window manager (openbox on Xvfb, started
// for each test process; tests/window_manager_display.h): the frame the
// window manager puts around a window is what the user sees and drags, and
// what must come back. The places are read from the X server.
#include "gallery_checks.h"
#include "gallery_program.h"
#include "gallery_rows.h"
#include "window_manager_checks.h"

#include "shell/main_form.h"
#include "tests/core/temp_home.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

QString Describe(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// Keeps a picture of the screen below build/gallery/window-manager/ for
// people to look at.
void SaveScreen(const QString& name)
{
  const QString folder = QDir(QString::fromLocal8Bit(dalvos_test::BuildDir())).filePath("gallery/window-manager");
  QDir().mkpath(folder);
  ScreenShot().save(QDir(folder).filePath(name + ".png"));
}

// The program starts as "--no-splash" starts it: the splash has nothing to
// do with where the windows stand, and would keep each start waiting.
constexpr bool kNoSplash = false;

// How far a centred frame may stand from the middle, as in the gallery.
constexpr int kCentreSlack = 3;

// Every dialog of a menu's gallery rows, opened at least three times in one
// run of the program: each opening shows its frame where the last one left
// it (or, with another size, centred, as a dialog that keeps no place), and
// the first, with no place stored yet, in the middle of the screen.
class UnderWindowManagerGallery : public ::testing::TestWithParam<const char*> {};

TEST_P(UnderWindowManagerGallery, EveryDialogOpensWhereItWasLeft)
{
  if (!UnderOwnWindowManager()) return;
  TGalleryProgram program(0, nullptr, kNoSplash);
  ASSERT_TRUE(program.Started()) << program.StartFault().toStdString();
  TGalleryDialogs& dialogs = program.Dialogs();
  dialogs.ShowModal = true;
  // Per dialog, the frame at each opening.
  std::map<std::string, std::vector<QRect>> frames;
  std::vector<std::string> shown;
  QStringList faults;
  QString row;
  bool looking = false;
  dialogs.OnShown = [&](const std::string& name, QWidget& dialog) {
    if (!WaitFramed(dialog)) {
      faults << row + ": " + QString::fromStdString(name) + " does not stand still in its frame";
      return;
    }
    const QRect frame = ServerFrame(dialog);
    const QRect free = dialog.screen()->availableGeometry();
    const bool centred = std::abs(frame.center().x() - free.center().x()) <= kCentreSlack &&
                         std::abs(frame.center().y() - free.center().y()) <= kCentreSlack;
    std::vector<QRect>& seen = frames[name];
    if (seen.empty()) {
      if (!centred)
        faults << row + ": " + QString::fromStdString(name) + " opens first off the screen's middle: " + Describe(frame);
    } else if (frame.topLeft() != seen.back().topLeft() && (frame.size() == seen.back().size() || !centred)) {
      // A dialog without a place of its own is centred anew with the size
      // it shows with.
      faults << row + ": " + QString::fromStdString(name) + " opens at " + Describe(frame) + " after " +
                    Describe(seen.back());
    }
    seen.push_back(frame);
    if (looking) shown.push_back(name);
  };

  int rows = 0;
  for (const TRow& r : GalleryRows()) {
    if (QString(r.Menu) != GetParam() || (r.Shows != shDialogs && !*r.Answers)) continue;
    ++rows;
    row = QString::fromUtf8(r.Path);
    PrepareGalleryRow(program, r.From, faults);
    const QStringList items = QString::fromUtf8(r.Items).split('|', Qt::SkipEmptyParts);
    ScriptGalleryAnswers(dialogs, r);
    for (qsizetype i = 0; i + 1 < items.size(); ++i) {
      ClickGalleryItem(program, items[i], false, faults);
      program.Settle();
    }
    // The row's own item again until each of its dialogs has opened three
    // times.
    for (int again = 0; again < 3; ++again) {
      shown.clear();
      looking = true;
      const bool clicked = ClickGalleryItem(program, items.back(), false, faults);
      program.Settle();
      looking = false;
      if (!clicked) break;
      bool enough = true;
      for (const std::string& name : shown) enough = enough && frames[name].size() >= 3;
      if (enough) break;
      ScriptGalleryAnswers(dialogs, r);
    }
  }
  dialogs.OnShown = nullptr;
  for (const QString& f : faults) ADD_FAILURE() << f.toStdString();
  EXPECT_GT(rows, 0) << "no rows with dialogs for " << GetParam();
}

std::vector<const char*> MenusWithDialogs()
{
  std::vector<const char*> menus;
  for (const char* menu : GalleryMenus())
    for (const TRow& r : GalleryRows())
      if (QString(r.Menu) == menu && (r.Shows == shDialogs || *r.Answers)) {
        menus.push_back(menu);
        break;
      }
  return menus;
}

INSTANTIATE_TEST_SUITE_P(Menus, UnderWindowManagerGallery, ::testing::ValuesIn(MenusWithDialogs()),
                         [](const auto& info) { return std::string(info.param); });

// A dialog the user drags elsewhere opens there again, whether the program
// keeps it between openings or makes it anew.
TEST(UnderWindowManager, DialogMovedByTheUserOpensWhereItWasPut)
{
  if (!UnderOwnWindowManager()) return;
  TGalleryProgram program(0, nullptr, kNoSplash);
  ASSERT_TRUE(program.Started()) << program.StartFault().toStdString();
  TGalleryDialogs& dialogs = program.Dialogs();
  dialogs.ShowModal = true;
  struct TCase {
    const char* Item;
    const char* Dialog;
    QPoint By;
  };
  const TCase cases[] = {
      {"menPlanetenAuswahl", "TdlgPlanetenmenu", {-140, 90}},  // kept by the main window between openings
      {"menAyanamsa1", "TdlgAyanamsa", {150, -70}},           // made anew at each opening
      {"menVerzeichnisse", "TdlgVerzeichnisse", {-60, -45}},
  };
  for (const TCase& c : cases) {
    QRect put, reopened;
    bool dragged = false;
    dialogs.OnShown = [&](const std::string& name, QWidget& dialog) {
      if (name != c.Dialog || !WaitFramed(dialog)) return;
      if (put.isNull()) {
        const QRect before = ServerFrame(dialog);
        dragged = DragByCaption(dialog, c.By);
        put = ServerFrame(dialog);
        EXPECT_EQ(put.topLeft(), before.topLeft() + c.By) << c.Dialog << ": the drag did not move the frame by the mouse's way";
      } else {
        reopened = ServerFrame(dialog);
      }
    };
    program.Main().Action(c.Item)->trigger();
    program.Settle();
    ASSERT_TRUE(dragged) << c.Dialog << " did not open to be dragged";
    for (int again = 0; again < 2; ++again) {
      reopened = QRect();
      program.Main().Action(c.Item)->trigger();
      program.Settle();
      EXPECT_EQ(Describe(reopened).toStdString(), Describe(put).toStdString()) << c.Dialog << " opening " << again + 2;
    }
  }
  dialogs.OnShown = nullptr;
}

// On a machine whose every core is busy with other work, the window manager
// frames a dialog late: it opens where it stood all the same, each time,
// whether the user left it alone or dragged it, and the entry dialog of the
// next kind of horoscope opens where the user put the last one.
TEST(UnderWindowManager, DialogsKeepTheirPlaceOnABusyMachine)
{
  if (!UnderOwnWindowManager()) return;
  TGalleryProgram program(0, nullptr, kNoSplash);
  ASSERT_TRUE(program.Started()) << program.StartFault().toStdString();
  TGalleryDialogs& dialogs = program.Dialogs();
  dialogs.ShowModal = true;
  const TBusyMachine busy;
  struct TCase {
    const char* Dialog;
    std::vector<const char*> Items;  // opened one after the other
    QPoint By;                       // the drag at the first opening, none when 0,0
  };
  const TCase cases[] = {
      {"TdlgVerzeichnisse", std::vector<const char*>(10, "menVerzeichnisse"), {}},
      {"TdlgPlanetenmenu", std::vector<const char*>(5, "menPlanetenAuswahl"), {}},
      {"TdlgFarbeinstellung", std::vector<const char*>(5, "menFarbeinstellung"), {-90, 60}},
      {"TdlgEingabe", {"menRadix", "menSolar", "menLunar", "menTransit", "menRadix"}, {120, -50}},
  };
  for (const TCase& c : cases) {
    std::vector<QRect> frames;
    bool waited = true;
    dialogs.OnShown = [&](const std::string& name, QWidget& dialog) {
      if (name != c.Dialog) return;
      waited = WaitFramed(dialog);
      if (!waited) return;
      if (frames.empty() && !c.By.isNull()) {
        const QRect before = ServerFrame(dialog);
        if (!DragByCaption(dialog, c.By)) ADD_FAILURE() << c.Dialog << ": could not be dragged";
        EXPECT_EQ(ServerFrame(dialog).topLeft(), before.topLeft() + c.By) << c.Dialog << ": the drag did not move it";
      }
      frames.push_back(ServerFrame(dialog));
    };
    QStringList faults;
    PrepareGalleryRow(program, frFile, faults);
    for (const QString& f : faults) ADD_FAILURE() << f.toStdString();
    for (const char* item : c.Items) {
      program.Main().Action(item)->trigger();
      program.Settle();
      ASSERT_TRUE(waited) << c.Dialog << " does not stand still in its frame";
    }
    ASSERT_EQ(frames.size(), c.Items.size()) << c.Dialog << " did not open each time";
    // The entry dialog's size follows the kind; its corner stays.
    for (size_t i = 1; i < frames.size(); ++i)
      EXPECT_EQ(Describe(QRect(frames[i].topLeft(), frames[0].size())).toStdString(), Describe(frames[0]).toStdString())
          << c.Dialog << " opening " << i + 1 << " (" << c.Items[i] << ") at " << Describe(frames[i]).toStdString();
  }
  dialogs.OnShown = nullptr;
}

// The side windows of the map and the time-line graph, switched on with the
// window's button "Zusatzfenster".
struct TSide {
  const char* Name;    // for the test's name and the pictures
  const char* Item;    // the main menu's item that opens the window
  const char* Tools;   // the window's tool panel
  const char* Window;  // the side window
};

const TSide kSides[] = {
    {"Kartografie", "menAkg", "pnToolAKG", "dlgAkgZusatz"},
    {"Lineargrafik", "menLineargrafik", "pnToolLingrf", "dlgLingrfZusatz"},
};

void PrintTo(const TSide& side, std::ostream* out) { *out << side.Name; }

QWidget* ShownWindow(const char* name)
{
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == QLatin1String(name)) return w;
  return nullptr;
}

class UnderWindowManagerSide : public ::testing::TestWithParam<TSide> {
protected:
  // Opens the window from the file window and its side window with the
  // window's button, unless the window brings it along; null when it does
  // not show.
  QWidget* Open(TGalleryProgram& program)
  {
    const TSide& side = GetParam();
    PrepareGalleryRow(program, frFile, Faults);
    ClickGalleryItem(program, side.Item, false, Faults);
    program.Settle();
    Owner = program.Main().MdiArea()->activeSubWindow();
    if (!ShownWindow(side.Window)) {
      ClickGalleryItem(program, "button:sbMethode", false, Faults);
      program.Settle();
    }
    QWidget* w = ShownWindow(side.Window);
    if (w && !WaitFramed(*w)) Faults << "the side window does not stand still in its frame";
    return w;
  }

  // Switches the side window off and on with the window's button.
  QWidget* OffAndOn(TGalleryProgram& program)
  {
    for (int i = 0; i < 2; ++i) {
      ClickGalleryItem(program, "button:sbMethode", false, Faults);
      program.Settle();
    }
    QWidget* w = ShownWindow(GetParam().Window);
    if (w && !WaitFramed(*w)) Faults << "the side window does not stand still in its frame";
    return w;
  }

  void Picture(const QString& what) { SaveScreen(QString(GetParam().Name) + "--" + what); }

  void TearDown() override
  {
    for (const QString& f : Faults) ADD_FAILURE() << f.toStdString();
  }

  QStringList Faults;
  QPointer<QMdiSubWindow> Owner;
};

// It opens beside its window, wholly on the screen, covering neither the
// main menu nor its window's tool buttons.
TEST_P(UnderWindowManagerSide, OpensBesideItsWindow)
{
  if (!UnderOwnWindowManager()) return;
  TGalleryProgram program(0, nullptr, kNoSplash);
  ASSERT_TRUE(program.Started()) << program.StartFault().toStdString();
  QWidget* side = Open(program);
  ASSERT_TRUE(side) << "no side window";
  ASSERT_TRUE(Owner);
  Picture("beside");
  const QRect frame = ServerFrame(*side);
  EXPECT_TRUE(side->screen()->availableGeometry().contains(frame)) << Describe(frame).toStdString();
  EXPECT_FALSE(frame.intersects(OnScreen(*program.Main().menuBar()))) << "covers the main menu: " << Describe(frame).toStdString();
  QWidget* tools = Owner->findChild<QWidget*>(GetParam().Tools);
  ASSERT_TRUE(tools);
  int buttons = 0;
  for (QToolButton* b : tools->findChildren<QToolButton*>())
    if (b->isVisible() && OnScreen(*tools).intersects(OnScreen(*b))) {
      ++buttons;
      EXPECT_FALSE(frame.intersects(OnScreen(*b)))
          << "covers the button " << b->objectName().toStdString() << ": " << Describe(frame).toStdString();
      EXPECT_GT(ShownShare(*b), 0.98) << "the button " << b->objectName().toStdString() << " is not shown whole";
    }
  EXPECT_GT(buttons, 3);
  // Flush with its window: beside it, level with the top of its content, or,
  // where neither side has room, just below the tool buttons.
  const QRect content = OnScreen(*Owner->widget());
  const bool beside = frame.left() > content.right() || frame.right() < content.left();
  EXPECT_EQ(frame.top(), beside ? content.top() : OnScreen(*tools).bottom() + 1)
      << (beside ? "beside " : "inside ") << Describe(content).toStdString() << ": " << Describe(frame).toStdString();
}

// Where the user dragged it, it comes back: switched off and on, with its
// window closed and opened again, and in the next run of the program.
TEST_P(UnderWindowManagerSide, ComesBackWhereTheUserPutIt)
{
  if (!UnderOwnWindowManager()) return;
  auto home = std::make_shared<TempHome>();
  QRect put;
  {
    TGalleryProgram program(0, home, kNoSplash);
    ASSERT_TRUE(program.Started()) << program.StartFault().toStdString();
    QWidget* side = Open(program);
    ASSERT_TRUE(side) << "no side window";
    const QRect free = side->screen()->availableGeometry();
    const QRect before = ServerFrame(*side);
    // Into the middle of the screen.
    ASSERT_TRUE(DragByCaption(*side, free.center() - before.center()));
    put = ServerFrame(*side);
    EXPECT_EQ(put.topLeft(), before.topLeft() + (free.center() - before.center())) << "the drag did not move it";
    side = OffAndOn(program);
    ASSERT_TRUE(side) << "switched on again, no side window";
    EXPECT_EQ(Describe(ServerFrame(*side)).toStdString(), Describe(put).toStdString()) << "switched off and on";
    Owner->close();
    program.Settle();
    side = Open(program);
    ASSERT_TRUE(side) << "with the window opened again, no side window";
    EXPECT_EQ(Describe(ServerFrame(*side)).toStdString(), Describe(put).toStdString()) << "with the window opened again";
  }
  TGalleryProgram again(0, home, kNoSplash);
  ASSERT_TRUE(again.Started()) << again.StartFault().toStdString();
  QWidget* side = Open(again);
  ASSERT_TRUE(side) << "in the next run, no side window";
  EXPECT_EQ(Describe(ServerFrame(*side)).toStdString(), Describe(put).toStdString()) << "in the next run";
}

// A dialog of its window and a message box stand above it, though it lies
// where they open.
TEST_P(UnderWindowManagerSide, NeverCoversADialogOrAMessage)
{
  if (!UnderOwnWindowManager()) return;
  TGalleryProgram program(0, nullptr, kNoSplash);
  ASSERT_TRUE(program.Started()) << program.StartFault().toStdString();
  TGalleryDialogs& dialogs = program.Dialogs();
  dialogs.ShowModal = true;
  dialogs.ShowMessages = true;
  QWidget* side = Open(program);
  ASSERT_TRUE(side) << "no side window";
  const QRect free = side->screen()->availableGeometry();
  ASSERT_TRUE(DragByCaption(*side, free.center() - ServerFrame(*side).center()));
  std::vector<std::string> seen;
  dialogs.OnShown = [&](const std::string& name, QWidget& dialog) {
    if (!WaitFramed(dialog)) return;
    seen.push_back(name);
    if (!ServerFrame(dialog).intersects(ServerFrame(*side))) {
      Faults << QString::fromStdString(name) + " opens clear of the side window: the test shows nothing";
      return;
    }
    Picture(QString::fromStdString(name));
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
      if (b->isVisible() && ShownShare(*b) < 0.98)
        Faults << QString::fromStdString(name) + ": the button \"" + b->text() + "\" is covered";
    if (ShownShare(dialog) < 0.95) Faults << QString::fromStdString(name) + " is covered";
  };
  // The window's settings, and the help, which has no file to show.
  ClickGalleryItem(program, "button:sbOptionen", false, Faults);
  program.Settle();
  ClickGalleryItem(program, "menInhalt", false, Faults);
  program.Settle();
  dialogs.OnShown = nullptr;
  EXPECT_EQ(seen.size(), 2u) << "not both the settings and the message showed";
}

// The middle of a button of an MDI window's title bar on the screen.
QPoint TitleBarButton(QMdiSubWindow& window, QStyle::SubControl button)
{
  QStyleOptionTitleBar option;
  option.initFrom(&window);
  option.subControls = QStyle::SC_All;
  option.titleBarFlags = window.windowFlags();
  option.titleBarState = static_cast<int>(window.windowState());
  option.text = window.windowTitle();
  option.rect = QRect(0, 0, window.width(), window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window));
  return window.mapToGlobal(window.style()->subControlRect(QStyle::CC_TitleBar, &option, button, &window).center());
}

// Minimised with the button of its title bar, the map takes its side window
// off the screen, where it would stand over the other windows; restored
// with the title bar's button, it shows it again where it stood.
TEST(UnderWindowManager, MapSideWindowGoesAndComesBackWithTheMap)
{
  if (!UnderOwnWindowManager()) return;
  TGalleryProgram program(0, nullptr, kNoSplash);
  ASSERT_TRUE(program.Started()) << program.StartFault().toStdString();
  QStringList faults;
  // The chart with its list of positions, and the map with its side window beside it.
  PrepareGalleryRow(program, frChart, faults);
  ClickGalleryItem(program, "menAkg", false, faults);
  program.Settle();
  QMdiSubWindow* map = program.Main().MdiArea()->activeSubWindow();
  ASSERT_NE(map, nullptr);
  ClickGalleryItem(program, "button:sbMethode", false, faults);
  program.Settle();
  QWidget* side = ShownWindow("dlgAkgZusatz");
  ASSERT_NE(side, nullptr) << "no side window";
  ASSERT_TRUE(WaitFramed(*side));
  const QRect stood = ServerFrame(*side);
  SaveScreen("Kartografie--before-minimised");

  ASSERT_TRUE(ClickOnScreen(TitleBarButton(*map, QStyle::SC_TitleBarMinButton)));
  program.Settle();
  ASSERT_TRUE(map->isMinimized()) << "the title bar's button did not minimise the map";
  SaveScreen("Kartografie--minimised");
  EXPECT_FALSE(side->isVisible()) << "the side window stays with the map minimised";
  EXPECT_FALSE(ServerViewable(*side)) << "the side window stays on the screen with the map minimised";

  ASSERT_TRUE(ClickOnScreen(TitleBarButton(*map, QStyle::SC_TitleBarNormalButton)));
  program.Settle();
  ASSERT_FALSE(map->isMinimized()) << "the title bar's button did not restore the map";
  ASSERT_TRUE(side->isVisible()) << "the side window did not come back with the map";
  ASSERT_TRUE(WaitFramed(*side));
  SaveScreen("Kartografie--restored");
  EXPECT_TRUE(ServerViewable(*side));
  EXPECT_EQ(Describe(ServerFrame(*side)).toStdString(), Describe(stood).toStdString()) << "not back where it stood";
  for (const QString& f : faults) ADD_FAILURE() << f.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, UnderWindowManagerSide, ::testing::ValuesIn(kSides),
                         [](const auto& info) { return std::string(info.param.Name); });

// At 12 pt the map's settings show every tab whole, also after the user has
// made the dialog as small as it goes; the font dialog's lists show as many
// rows (six) as at the standard font.
TEST(UnderWindowManager, AtTwelvePointsTabsAndListsShowWhole)
{
  if (!UnderOwnWindowManager()) return;
  TGalleryProgram program(12, nullptr, kNoSplash);
  ASSERT_TRUE(program.Started()) << program.StartFault().toStdString();
  TGalleryDialogs& dialogs = program.Dialogs();
  dialogs.ShowModal = true;
  QStringList faults;
  std::vector<std::string> seen;
  dialogs.OnShown = [&](const std::string& name, QWidget& dialog) {
    if (!WaitFramed(dialog)) return;
    seen.push_back(name);
    if (name == "TdlgAkg") {
      SaveScreen("12pt--TdlgAkg");
      for (const QString& f : HiddenTabs(dialog)) faults << "as it opens, " + f;
      const QSize before = dialog.size();
      DragCorner(dialog, QPoint(-600, -600));
      SaveScreen("12pt--TdlgAkg-smallest");
      if (dialog.width() >= before.width()) faults << "the dialog could not be made smaller";
      for (const QString& f : HiddenTabs(dialog))
        faults << QStringLiteral("made as small as it goes (%1x%2), ").arg(dialog.width()).arg(dialog.height()) + f;
    } else if (name == "FontDialog") {
      SaveScreen("12pt--FontDialog");
      for (QListView* list : dialog.findChildren<QListView*>())
        if (list->isVisible() && list->viewport()->height() < 6 * list->sizeHintForRow(0))
          faults << QStringLiteral("a list of the font dialog shows %1 rows")
                        .arg(double(list->viewport()->height()) / list->sizeHintForRow(0), 0, 'f', 1);
    }
  };
  PrepareGalleryRow(program, frFile, faults);
  ClickGalleryItem(program, "menAkg", false, faults);
  program.Settle();
  ClickGalleryItem(program, "button:sbOptionen", false, faults);
  program.Settle();
  // The font of the file window's list.
  PrepareGalleryRow(program, frFile, faults);
  ClickGalleryItem(program, "button:sbFont", false, faults);
  program.Settle();
  dialogs.OnShown = nullptr;
  for (const QString& f : faults) ADD_FAILURE() << f.toStdString();
  EXPECT_EQ(seen, (std::vector<std::string>{"TdlgAkg", "FontDialog"}));
}

}  // namespace
