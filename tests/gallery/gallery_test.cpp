// Every window and dialog that the main menu, the chart window's menu and
// the pages of the event-list window open, opened the way a user opens them:
// the real start with the splash on a fresh home, the shipped sample file,
// the menu item triggered, each dialog shown and answered through its
// buttons. Each is drawn to build/gallery/ for people to look at and checked
// for what a user sees; a second pass does the same with a 12 pt font.
// Each pass has its screen: the platform's font on a 1600x1000 screen, 12 pt
// on a 1366x768 laptop, where the larger dialogs have the least room. CTest
// runs the program once per screen (the offscreen platform's configuration
// files beside this test); a pass meant for another screen is skipped. Every
// dialog and window of its own opens wholly on the screen, a dialog without
// a stored place in its middle; every child window inside the main window.
//
// One row per menu path (gallery_rows.cpp): a new window adds one row.
#include "gallery_checks.h"
#include "gallery_program.h"
#include "gallery_rows.h"

#include "shell/main_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

QString FileName(QString path)
{
  path.remove('&');
  path.remove(QStringLiteral("..."));
  path.replace('/', '-');
  path.replace(' ', '_');
  return path;
}

struct TPass {
  const char* Menu;
  int PointSize;  // 0: the platform's font
  QSize Screen;
};

void PrintTo(const TPass& pass, std::ostream* out)
{
  *out << pass.Menu;
  if (pass.PointSize) *out << " at " << pass.PointSize << " pt";
  *out << " on " << pass.Screen.width() << "x" << pass.Screen.height();
}

// How far a centred frame may stand from the middle: Qt centres a dialog on
// its owner's client area, which the main window's frame shifts.
constexpr int kCentreSlack = 3;

class Gallery : public ::testing::TestWithParam<TPass> {
protected:
  QStringList Faults;  // everything wrong with one row, reported together
  QString Folder;
  QString Row;
  bool Looking = false;  // the row's own item runs: its dialogs are looked at
  // Dialogs shown before in this run: they open where they were left.
  std::set<std::string> Placed;

  static QString Place(const QRect& r, const QSize& in)
  {
    return QStringLiteral("%1,%2 %3x%4 in %5x%6").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(in.width()).arg(in.height());
  }

  // The whole frame on the screen's free area and, for a window without a
  // stored place, in its middle.
  void CheckPlace(QWidget& w, const QString& what, bool centred)
  {
    const QRect free = w.screen()->availableGeometry();
    const QRect frame = w.frameGeometry();
    const QString place = Place(frame, free.size());
    if (!free.contains(frame))
      Faults << what + " opens partly off the screen: " + place;
    else if (centred && (std::abs(frame.center().x() - free.center().x()) > kCentreSlack ||
                         std::abs(frame.center().y() - free.center().y()) > kCentreSlack))
      Faults << what + " opens off the screen's middle: " + place;
  }

  // A child window inside the main window's visible area.
  void CheckChildPlace(TGalleryProgram& program, QMdiSubWindow& child)
  {
    const QRect visible(QPoint(0, 0), program.Main().MdiArea()->viewport()->size());
    if (!visible.contains(child.geometry()))
      Faults << child.windowTitle() + " opens partly outside the main window's visible area: " +
                    Place(child.geometry(), visible.size());
  }

  void Picture(QWidget& w, const QString& name)
  {
    const QString file = QDir(Folder).filePath(FileName(Row) + (name.isEmpty() ? QString() : "--" + FileName(name)) + ".png");
    w.grab().save(file);
  }

  void CheckWindow(QWidget& w, const QString& name, bool child, bool content)
  {
    Picture(w, name);
    const QString what = name.isEmpty() ? w.windowTitle() : name;
    const QSize usable = child ? QSize(250, 150) : QSize(120, 60);
    if (w.width() < usable.width() || w.height() < usable.height()) {
      // Nothing fits in a collapsed window; its fields say no more.
      Faults << QStringLiteral("%1 is %2x%3, too small to use").arg(what).arg(w.width()).arg(w.height());
    } else {
      for (const QString& f : LayoutFaults(w)) Faults << what + ": " + f;
    }
    for (const QString& f : EnglishButtons(w)) Faults << what + ": " + f;
    // A dialog shows all its tabs (a window's may scroll), under a caption
    // of its own.
    if (qobject_cast<QDialog*>(&w)) {
      for (const QString& f : HiddenTabs(w)) Faults << what + ": " + f;
      for (const QString& f : BlankCaptionFaults(w)) Faults << what + " " + f;
    }
    // A child window's caption is the main window's to show.
    if (!child)
      for (const QString& f : CaptionFaults(w)) Faults << what + ": " + f;
    if (!content) return;
    int checked = 0;
    const QStringList empty = EmptyContent(w, checked);
    if (checked == 0) Faults << what + " shows no list, text or drawing";
    for (const QString& e : empty) Faults << what + ": " + e;
  }

  bool Click(TGalleryProgram& program, const QString& item, bool disabledIsAnAnswer)
  {
    return ClickGalleryItem(program, item, disabledIsAnAnswer, Faults);
  }
};

TEST_P(Gallery, EveryWindowAsAUserMeetsIt)
{
  const TPass pass = GetParam();
  const QSize screen = QGuiApplication::primaryScreen()->size();
  if (screen != pass.Screen)
    GTEST_SKIP() << "meant for a " << pass.Screen.width() << "x" << pass.Screen.height() << " screen, this one is "
                 << screen.width() << "x" << screen.height() << " (QT_QPA_PLATFORM=offscreen:configfile=tests/gallery/screen-"
                 << pass.Screen.width() << "x" << pass.Screen.height() << ".json)";
  Folder = QDir(QString::fromLocal8Bit(dalvos_test::BuildDir()))
               .filePath(pass.PointSize ? QStringLiteral("gallery/%1pt").arg(pass.PointSize) : QStringLiteral("gallery/standard"));
  QDir().mkpath(Folder);

  TGalleryProgram program(pass.PointSize);
  ASSERT_TRUE(program.Started()) << program.StartFault().toStdString();
  TGalleryDialogs& dialogs = program.Dialogs();
  // Qt's own dialogs (print, font) are drawn but not checked.
  dialogs.OnShown = [this](const std::string& name, QWidget& dialog) {
    CheckPlace(dialog, QString::fromStdString(name), Placed.insert(name).second);
    if (!Looking) return;
    if (IsOwnClass(dialog))
      CheckWindow(dialog, QString::fromStdString(name), false, false);
    else
      Picture(dialog, QString::fromStdString(name));
    if (!IsOwnClass(dialog))
      for (const QString& f : EnglishButtons(dialog)) Faults << QString::fromStdString(name) + ": " + f;
  };

  int rows = 0;
  for (const TRow& row : GalleryRows()) {
    if (QString(row.Menu) != pass.Menu) continue;
    ++rows;
    Row = QString::fromUtf8(row.Path);
    Faults.clear();
    Looking = false;
    PrepareGalleryRow(program, row.From, Faults);
    ScriptGalleryAnswers(dialogs, row);
    const QStringList items = QString::fromUtf8(row.Items).split('|', Qt::SkipEmptyParts);
    QMdiSubWindow* before = nullptr;
    std::set<QWidget*> shownBefore;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) shownBefore.insert(w);
    for (qsizetype i = 0; i < items.size(); ++i) {
      const bool own = i + 1 == items.size();
      if (own) {
        before = program.Main().MdiArea()->activeSubWindow();
        dialogs.Messages.clear();
        dialogs.MessagesOverDialogs.clear();
        dialogs.MissingButtons.clear();
        dialogs.Dialogs.clear();
        Looking = true;
      }
      const bool clicked = ClickGalleryItem(program, items[i], own && row.Shows == shAnswer, Faults);
      program.Settle();
      if (!clicked) break;
    }
    Looking = false;

    QMdiSubWindow* active = program.Main().MdiArea()->activeSubWindow();
    if (row.From == frStart) {
      CheckWindow(program.Main(), "Hauptfenster", false, false);
      CheckPlace(program.Main(), "Hauptfenster", false);
      for (QMdiSubWindow* w : program.Children()) {
        CheckWindow(*w, w->windowTitle(), true, true);
        CheckChildPlace(program, *w);
      }
    } else if (row.Shows == shWindow || row.Shows == shBare) {
      if (active) {
        CheckWindow(*active, QString(), true, row.Shows == shWindow);
        CheckChildPlace(program, *active);
      } else
        Faults << "no window opened";
    } else if (row.Shows == shDialogs && dialogs.Dialogs.empty()) {
      Faults << "no dialog opened";
    } else if (row.Shows == shAnswer && dialogs.Dialogs.empty() && dialogs.Messages.empty() && active == before &&
               Faults.isEmpty()) {
      // Nothing at all happened: the item is enabled and silent.
      if (program.Main().Action(QString::fromUtf8(row.Items))->isEnabled()) Faults << "the item does nothing";
    }
    // Windows of their own that the row opened (side windows).
    int side = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !shownBefore.count(w) && w != &program.Main()) {
        ++side;
        CheckWindow(*w, w->objectName(), false, false);
        CheckPlace(*w, w->objectName(), false);
      }
    if (row.Shows == shSide && side == 0) Faults << "no window of its own opened";
    for (const TMessageLayout& m : dialogs.Messages)
      if (m.Message != row.Message) Faults << QString::fromStdString("asked \"" + m.Message + "\"");
    if (*row.Message && dialogs.Messages.empty() && row.Shows != shAnswer)
      Faults << QString::fromUtf8("did not say \"%1\"").arg(QString::fromUtf8(row.Message));
    for (const auto& [dialog, message] : dialogs.MessagesOverDialogs)
      Faults << QString::fromStdString("asked \"" + message + "\" while " + dialog + " was open");
    for (const QString& missing : dialogs.MissingButtons) Faults << "no button " + missing;
    for (const QString& f : Faults) ADD_FAILURE() << Row.toStdString() << ": " << f.toStdString();
  }
  EXPECT_GT(rows, 0) << "no rows for " << pass.Menu;
}

std::vector<TPass> Passes()
{
  std::vector<TPass> passes;
  for (const auto& [size, screen] : {std::pair{0, QSize(1600, 1000)}, std::pair{12, QSize(1366, 768)}})
    for (const char* menu : GalleryMenus()) passes.push_back({menu, size, screen});
  return passes;
}

INSTANTIATE_TEST_SUITE_P(Menus, Gallery, ::testing::ValuesIn(Passes()), [](const auto& info) {
  return std::string(info.param.Menu) + (info.param.PointSize ? "_" + std::to_string(info.param.PointSize) + "pt" : "") +
         "_" + std::to_string(info.param.Screen.width()) + "x" + std::to_string(info.param.Screen.height());
});

}  // namespace
