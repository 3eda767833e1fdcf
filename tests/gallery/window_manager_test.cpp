// Where windows stand under a real window manager (openbox on Xvfb, started
// for each test process; tests/window_manager_display.h): the frame the
// window manager puts around a window is what the user sees and drags, and
// what must come back. The places are read from the X server.
#include "gallery_program.h"
#include "gallery_rows.h"
#include "window_manager_checks.h"

#include "shell/main_form.h"

#include <QAction>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

QString Describe(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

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
  TGalleryProgram program(0);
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
  TGalleryProgram program(0);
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
      EXPECT_EQ(Describe(reopened), Describe(put)) << c.Dialog << " opening " << again + 2;
    }
  }
  dialogs.OnShown = nullptr;
}

}  // namespace
