/*
 * Takes windows, dialogs, controls and menu actions through the helper that keeps their place,
 * state, font and check mark between program runs. Attaching gives a component its stored values
 * or a default; releasing hands the current ones to the settings object, which writes the main INI
 * as it is destroyed. So a typical test starts a run, attaches, changes something, releases and
 * ends the run, then reads the INI or starts a second run to see the values return. Without a
 * settings object the release writes the INI itself.
 */
#include "core/ui/ext_basis.h"

#include "core/data_dirs.h"
#include "core/ini_file.h"
#include "core/parameter.h"

#include "temp_home.h"

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// A main window as the shell builds it: an MDI area in the middle.
struct TFrame {
  TFrame()
  {
    Main.setObjectName("MainForm");
    Area = new QMdiArea;
    Main.setCentralWidget(Area);
    Main.resize(900, 700);
  }
  // The object name goes on the MDI sub-window, not on the content. The area owns the sub-window,
  // which in turn owns the content.
  QMdiSubWindow* AddChild(const char* name, QWidget* content = nullptr)
  {
    auto* sub = Area->addSubWindow(content ? content : new QWidget);
    sub->setObjectName(name);
    sub->resize(200, 150);
    return sub;
  }
  QMainWindow Main;
  QMdiArea* Area;
};

// A main window that tells the helper its free area and the children's state itself.
class TShellFrame : public QMainWindow, public IExtBasisShell {
public:
  TShellFrame()
  {
    Area = new QMdiArea;
    setCentralWidget(Area);
    resize(900, 700);
  }
  // A fixed answer, smaller than the real 900 x 700 window, so a placement computed from it
  // differs from one measured on the MDI area.
  QRect GetClientArea() const override { return QRect(0, 0, 600, 300); }
  bool ChildrenMaximised() const override { return Maximised; }
  QMdiArea* Area;
  bool Maximised = false;
};

// A chart-like window that places itself on a first start.
class TSelfPlacing : public QWidget, public IDefaultPlacement {
public:
  // Needs a parent, so the widget must already sit in its sub-window, which is what gets moved.
  // The area is recorded so that an invalid Area later shows that this was not called.
  void SetDefaultPlacement(const QRect& area) override
  {
    Area = area;
    parentWidget()->setGeometry(area.left() + 7, area.top() + 3, 123, area.height() * 9 / 10);
  }
  QRect Area;
};

class ExtBasisTest : public ::testing::Test {
protected:
  ExtBasisTest() { SetProgramArguments({}); }
  ~ExtBasisTest() override { SetProgramArguments({}); }

  // One run of the program: the settings object is loaded and writes the
  // main INI when the run ends.
  void StartRun()
  {
    Settings.emplace();
    Settings->Load();
  }
  // Destroying the object is what writes the file, so components must be released before this and
  // the INI read after it.
  void EndRun() { Settings.reset(); }

  // The header of the notes in a details window, 300 x 40 pixels.
  static QTextEdit* NotesHeader(QWidget& form)
  {
    form.setObjectName("TextForm");
    auto* header = new QTextEdit(&form);
    header->setObjectName("memKopf");
    header->setGeometry(0, 0, 300, 40);
    return header;
  }

  std::string MainIni() const { return Home.Path() + "/config/DALVOS/DALVOS.ini"; }
  std::string Read(const std::string& section, const std::string& key)
  {
    // Opens the file afresh, so it sees what is on disk and not what the settings object still
    // holds back. The fallback text tells a missing key from an empty one.
    TIniFile ini(MainIni());
    return ini.ReadString(section, key, "<fehlt>");
  }
  void Write(const std::string& section, const std::string& key, const std::string& value)
  {
    TIniFile ini(MainIni());
    ini.WriteString(section, key, value);
  }

  // Declared before Settings and so destroyed after it: a test that stops early at a failed ASSERT
  // still has its home while the settings object goes.
  TempHome Home;
  std::optional<CParameter> Settings;
};

TEST_F(ExtBasisTest, FirstStartMaximisesTheMainWindowAndPlacesChildrenByDefault)
{
  StartRun();
  {
    TFrame f;
    // Section number 412 is [Fenster] in the INI, and the empty name gives the bare keys Position
    // and Maximiert. Nothing is stored yet, so the window starts maximised.
    AttachExtBasis(&f.Main, 0, 412, "", 0);
    EXPECT_TRUE(f.Main.windowState() & Qt::WindowMaximized);
    f.Main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Main));

    // A window without a placement of its own takes 9/10 of the free area.
    QMdiSubWindow* plain = f.AddChild("Detail");
    AttachExtBasis(plain, 0, 412, "Ausloesung", 0);
    const QSize area = f.Area->viewport()->size();
    // A twentieth is left free on each side: an area 900 wide gives left 45 and width 810.
    EXPECT_EQ(plain->geometry(), QRect(area.width() / 20, area.height() / 20,
                                       area.width() * 9 / 10, area.height() * 9 / 10));
    // A chart window places itself in the free area.
    auto* chart = new TSelfPlacing;
    QMdiSubWindow* chartSub = f.AddChild("Grafik", chart);
    // The helper is attached to the content widget, but the sub-window around it is what gets
    // placed and stored.
    AttachExtBasis(chart, 0, 412, "Grafik", 0);
    // Window kinds as these tests see them: 0 for a control or action, 2 for an MDI child, 3 for a
    // dialog.
    EXPECT_EQ(ExtBasisOf(chart)->GetWindowKind(), 2);
    EXPECT_EQ(chart->Area, QRect(QPoint(0, 0), area));
    EXPECT_EQ(chartSub->geometry(), QRect(7, 3, 123, area.height() * 9 / 10));

    chartSub->setGeometry(30, 40, 250, 180);
    ReleaseExtBasis(chart);
    ReleaseExtBasis(plain);
    ReleaseExtBasis(&f.Main);
  }
  EndRun();
  // 2 is stored for maximised, 0 for normal.
  EXPECT_EQ(Read("Fenster", "Maximiert"), "2");
  // left, top, height, width
  EXPECT_EQ(Read("Fenster", "GrafikPosition"), "30,40,180,250");

  StartRun();
  {
    TFrame f;
    AttachExtBasis(&f.Main, 0, 412, "", 0);
    EXPECT_TRUE(f.Main.windowState() & Qt::WindowMaximized);
    f.Main.show();
    auto* chart = new TSelfPlacing;
    QMdiSubWindow* chartSub = f.AddChild("Grafik", chart);
    AttachExtBasis(chart, 0, 412, "Grafik", 0);
    EXPECT_EQ(chartSub->geometry(), QRect(30, 40, 250, 180));
    EXPECT_FALSE(chart->Area.isValid());  // a stored place needs no default
    ReleaseExtBasis(&f.Main);
  }
  EndRun();
}

TEST_F(ExtBasisTest, MainWindowKeepsItsNormalPlaceWhileMaximised)
{
  StartRun();
  {
    TFrame f;
    // The order is left, top, height, width, so this is a window 700 wide and 500 high.
    Write("Fenster", "Position", "50,60,500,700");
    Write("Fenster", "Maximiert", "0");
    AttachExtBasis(&f.Main, 0, 412, "", 0);
    f.Main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Main));
    EXPECT_EQ(f.Main.geometry(), QRect(50, 60, 700, 500));
    f.Main.showMaximized();
    QTest::qWait(10);
    ReleaseExtBasis(&f.Main);
  }
  EndRun();
  EXPECT_EQ(Read("Fenster", "Maximiert"), "2");
  // The normal place is kept beside the maximised state; the maximised size stored here would
  // leave no normal place to go back to.
  EXPECT_EQ(Read("Fenster", "Position"), "50,60,500,700");
}

TEST_F(ExtBasisTest, ChildOpenedBesideAMaximisedChildTakesNoStoredPlace)
{
  StartRun();
  Write("Fenster", "DetailPosition", "5,6,200,300");
  // Both passes share one run, and neither releases its helper, so the second pass meets the same
  // stored place.
  for (bool firstMaximised : {false, true}) {
    TFrame f;
    f.Main.show();
    QMdiSubWindow* first = f.AddChild("Grafik");
    first->show();
    if (firstMaximised) first->showMaximized();
    QMdiSubWindow* second = f.AddChild("Detail");
    const QRect before = second->geometry();
    AttachExtBasis(second, 0, 412, "Detail", 0);
    // Beside a maximised child the place is left alone; beside a normal one 5,6,200,300 becomes
    // 300 wide and 200 high at 5,6.
    if (firstMaximised) EXPECT_EQ(second->geometry(), before);
    else EXPECT_EQ(second->geometry(), QRect(5, 6, 300, 200));
  }
  EndRun();
}

TEST_F(ExtBasisTest, TheShellGivesTheFreeAreaAndTheMaximisedFlag)
{
  StartRun();
  TShellFrame shell;
  shell.show();
  auto* sub = shell.Area->addSubWindow(new QWidget);
  AttachExtBasis(sub, 0, 412, "Deutung", 0);
  // Taken from the shell's 600 x 300: 600 / 20 = 30, 300 / 20 = 15, and nine tenths give 540 and
  // 270.
  EXPECT_EQ(sub->geometry(), QRect(30, 15, 540, 270));
  ReleaseExtBasis(sub);

  // A stored place is put in so that an unchanged geometry can be put down to the flag. No child
  // is really maximised here; the helper takes the shell's word.
  Write("Fenster", "DeutungPosition", "1,2,100,200");
  shell.Maximised = true;
  auto* other = shell.Area->addSubWindow(new QWidget);
  const QRect before = other->geometry();
  AttachExtBasis(other, 0, 412, "Deutung", 0);
  EXPECT_EQ(other->geometry(), before);
  EndRun();
}

TEST_F(ExtBasisTest, WindowStateOfChildrenIsKeptOnlyForAnOnlyChild)
{
  StartRun();
  Write("Fenster", "FensterMaximiert", "2");
  {
    TFrame f;
    f.Main.show();
    QMdiSubWindow* a = f.AddChild("Grafik");
    QMdiSubWindow* b = f.AddChild("Detail");
    a->show();
    b->show();
    AttachExtBasis(a, 0, 412, "Grafik", 0);
    AttachExtBasis(b, 0, 412, "Detail", 0);
    EXPECT_FALSE(a->isMaximized());
    EXPECT_FALSE(b->isMaximized());
    // With two children open, a release leaves the stored state as it was, although this child is
    // shown normal.
    ReleaseExtBasis(a);
    EXPECT_EQ(Read("Fenster", "FensterMaximiert"), "2");  // pending in the settings' INI
    EXPECT_EQ(Settings->IniFile->ReadString("Fenster", "FensterMaximiert", ""), "2");
    delete a;
    ReleaseExtBasis(b);  // now the only child, shown normal
    EXPECT_EQ(Settings->IniFile->ReadString("Fenster", "FensterMaximiert", ""), "0");
  }
  EndRun();
  EXPECT_EQ(Read("Fenster", "FensterMaximiert"), "0");

  // An only child takes the stored state.
  Write("Fenster", "FensterMaximiert", "2");
  StartRun();
  {
    TFrame f;
    f.Main.show();
    QMdiSubWindow* a = f.AddChild("Grafik");
    AttachExtBasis(a, 0, 412, "Grafik", 0);
    a->show();
    EXPECT_TRUE(a->isMaximized());
  }
  EndRun();
}

TEST_F(ExtBasisTest, NotesHeaderKeepsHeightAndFontBetweenRuns)
{
  // The first run finds nothing stored and changes the values; the second must find them and store
  // them again unchanged, so the INI checks hold after both.
  for (int run = 0; run < 2; ++run) {
    StartRun();
    {
      QWidget form;
      QTextEdit* header = NotesHeader(form);
      AttachExtBasis(header, 0, 413, "Kopf", kEbFont | kEbHeight | kEbBoldDefault);
      EXPECT_EQ(ExtBasisOf(header)->GetWindowKind(), 0);
      if (run == 0) {
        // Nothing stored: the bold default.
        EXPECT_TRUE(header->font().bold());
        EXPECT_EQ(header->height(), 40);
        QFont font = header->font();
        font.setPointSize(13);
        header->setFont(font);
        header->resize(300, 77);
      } else {
        EXPECT_EQ(header->height(), 77);
        EXPECT_EQ(header->width(), 300);
        EXPECT_EQ(header->font().pointSize(), 13);
        EXPECT_TRUE(header->font().bold());
      }
      // The form's helper may come after the header's: its release still finds the header among
      // the form's children and stores its values.
      AttachExtBasis(&form, 0, 413, "Text", kEbFont);
      ReleaseExtBasis(&form);  // takes the header's helper with it
      EXPECT_EQ(ExtBasisOf(header), nullptr);
    }
    EndRun();
    EXPECT_EQ(Read("Notizen", "KopfHöhe"), "77");
    EXPECT_EQ(Read("Notizen", "KopfFontSize"), "13");
  }
}

// A window's font comes back at the size it had, the smallest and the
// largest the settings take too.
TEST_F(ExtBasisTest, AFontComesBackAtItsSizeFromOneToTwoHundredPoints)
{
  for (int points : {1, 9, 200}) {
    SCOPED_TRACE(points);
    for (int run = 0; run < 2; ++run) {
      StartRun();
      {
        QWidget form;
        QTextEdit* header = NotesHeader(form);
        AttachExtBasis(header, 0, 413, "Kopf", kEbFont);
        if (run == 0) {
          QFont font = header->font();
          font.setPointSize(points);
          header->setFont(font);
        } else {
          EXPECT_EQ(header->font().pointSize(), points);
        }
        ReleaseExtBasis(header);
      }
      EndRun();
    }
  }
}

TEST_F(ExtBasisTest, TransferCarriesTheFontAndIsFreshOnce)
{
  StartRun();
  {
    QWidget form;
    form.setObjectName("TextForm");
    auto* oldBox = new QWidget(&form);
    auto* newBox = new QWidget(&form);
    AttachExtBasis(oldBox, 0, 415, "Tickliste", kEbFont);
    // Asking clears the flag: true once after attaching, then false until a transfer raises it
    // again.
    EXPECT_TRUE(TakeExtBasisFreshFlag(oldBox));
    EXPECT_FALSE(TakeExtBasisFreshFlag(oldBox));
    QFont font("DejaVu Serif", 14);
    font.setItalic(true);
    oldBox->setFont(font);

    // Onto itself, from null, and from a component without a helper: the old box keeps its helper
    // through all three.
    TransferExtBasis(oldBox, oldBox);
    TransferExtBasis(nullptr, newBox);
    TransferExtBasis(newBox, oldBox);  // no helper: nothing
    EXPECT_NE(ExtBasisOf(oldBox), nullptr);

    TransferExtBasis(oldBox, newBox);
    // The helper moves rather than being copied, so the old box is left with none.
    EXPECT_EQ(ExtBasisOf(oldBox), nullptr);
    ASSERT_NE(ExtBasisOf(newBox), nullptr);
    EXPECT_EQ(newBox->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(newBox->font().pointSize(), 14);
    EXPECT_TRUE(newBox->font().italic());
    EXPECT_TRUE(TakeExtBasisFreshFlag(newBox));
    EXPECT_FALSE(TakeExtBasisFreshFlag(newBox));
    EXPECT_FALSE(TakeExtBasisFreshFlag(oldBox));
    // The old box may go; the helper stays with the new one.
    delete oldBox;
    EXPECT_NE(ExtBasisOf(newBox), nullptr);
    ReleaseExtBasis(newBox);
  }
  EndRun();
  // The key still starts with Tickliste, the name given to the old box: it travels with the
  // helper.
  EXPECT_EQ(Read("Astronomische Details", "TicklisteFontSize"), "14");
  EXPECT_EQ(Read("Astronomische Details", "TicklisteFontName"), "DejaVu Serif");
}

TEST_F(ExtBasisTest, DialogOpensWhereItWasLeft)
{
  for (int run = 0; run < 2; ++run) {
    StartRun();
    {
      QDialog dlg;
      dlg.setObjectName("dlgRecherche");
      dlg.resize(200, 100);
      AttachExtBasis(&dlg, 0, 416, "dlgRecherche", 0);
      EXPECT_EQ(ExtBasisOf(&dlg)->GetWindowKind(), 3);
      if (run == 0) {
        const QRect screen = dlg.screen()->geometry();
        EXPECT_EQ(dlg.pos(), QPoint((screen.width() - 200) / 2, (screen.height() - 100) / 2));
        dlg.move(123, 45);
      } else {
        EXPECT_EQ(dlg.pos(), QPoint(123, 45));
      }
      ReleaseExtBasis(&dlg);
    }
    EndRun();
    EXPECT_EQ(Read("Dialoge", "dlgRecherchePosition"), "123,45");
  }
  // A dialog that centres itself when shown is left to do so.
  StartRun();
  QDialog centred;
  centred.setProperty("centerOnShow", true);
  centred.move(3, 4);
  // The corner 123,45 from the runs above is still stored under this name, so it is the property
  // that keeps the dialog at 3,4.
  AttachExtBasis(&centred, 0, 416, "dlgRecherche", 0);
  EXPECT_EQ(centred.pos(), QPoint(3, 4));
  ReleaseExtBasis(&centred);
  EndRun();
}

// A dialog gets its size from its layout only as it shows: before that Qt
// gives it a provisional one.
TEST_F(ExtBasisTest, DialogShowsCentredWithItsOwnSizeAndWhollyOnTheScreen)
{
  struct TCase {
    const char* Stored;  // the stored corner, or nothing
    const char* Where;   // "centre", "kept" or "inside"
  };
  // A stored -1,-1 counts as no place. The inside rows check just that the frame fits: at least
  // 340 wide, a dialog opened at 700 would reach 1040, so on a narrower screen it must be moved
  // in.
  const TCase cases[] = {
      {nullptr, "centre"},  {"-1,-1", "centre"},  {"40,30", "kept"},
      {"700,20", "inside"}, {"20,590", "inside"}, {"790,590", "inside"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored ? c.Stored : "nothing stored");
    if (c.Stored) Write("Dialoge", "dlgLangPosition", c.Stored);
    StartRun();
    {
      QDialog dlg;
      auto* body = new QWidget;
      body->setMinimumSize(340, 260);
      auto* layout = new QVBoxLayout(&dlg);
      layout->addWidget(body);
      AttachExtBasis(&dlg, 0, 416, "dlgLang", 0);
      dlg.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
      const QRect screen = dlg.screen()->availableGeometry();
      // Taken once the dialog is exposed, when its layout has set the size; the window frame
      // counts towards fitting on the screen.
      const QRect frame = dlg.frameGeometry();
      EXPECT_GE(frame.width(), 340);
      EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
      if (std::string(c.Where) == "centre") {
        EXPECT_NEAR(frame.center().x(), screen.center().x(), 1);
        EXPECT_NEAR(frame.center().y(), screen.center().y(), 1);
      } else if (std::string(c.Where) == "kept") {
        EXPECT_EQ(frame.topLeft(), QPoint(40, 30));
      }
      ReleaseExtBasis(&dlg);
    }
    EndRun();
    Write("Dialoge", "dlgLangPosition", "-1,-1");
  }
}

// A dialog made but never shown has no place of its own: the next one still
// opens centred.
TEST_F(ExtBasisTest, DialogNeverShownKeepsNoPlace)
{
  StartRun();
  {
    QDialog hidden;
    AttachExtBasis(&hidden, 0, 416, "dlgLang", 0);
    // Neither shown nor moved, so its provisional corner must not be taken for a chosen place.
    ReleaseExtBasis(&hidden);
  }
  {
    QDialog dlg;
    auto* body = new QWidget;
    body->setMinimumSize(340, 260);
    (new QVBoxLayout(&dlg))->addWidget(body);
    AttachExtBasis(&dlg, 0, 416, "dlgLang", 0);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QRect screen = dlg.screen()->availableGeometry();
    EXPECT_NEAR(dlg.frameGeometry().center().x(), screen.center().x(), 1);
    EXPECT_NEAR(dlg.frameGeometry().center().y(), screen.center().y(), 1);
    ReleaseExtBasis(&dlg);
  }
  EndRun();
}

TEST_F(ExtBasisTest, MenuCheckMarkIsKept)
{
  for (int run = 0; run < 2; ++run) {
    StartRun();
    {
      QWidget form;
      form.setObjectName("GrafForm");
      auto* menu = new QMenu(&form);
      auto* tools = menu->addAction("Werkzeuge");
      tools->setCheckable(true);
      AttachExtBasis(tools, 0, 414, "Werkzeuge", kEbCheck);
      EXPECT_EQ(ExtBasisOf(tools)->GetWindowKind(), 0);
      EXPECT_EQ(tools->isChecked(), run == 1);
      EXPECT_EQ(ExtBasisOf(tools)->GetMenuChecked(), run == 1);
      tools->setChecked(true);
      AttachExtBasis(&form, 0, 414, "", 0);
      // The action hangs below the menu and the menu below the form, so its helper is reached
      // through the object tree and goes with the form's.
      ReleaseExtBasis(&form);
      EXPECT_EQ(ExtBasisOf(tools), nullptr);
    }
    EndRun();
    EXPECT_EQ(Read("Grafik", "WerkzeugeCheck"), "1");
  }
}

TEST_F(ExtBasisTest, ChildWindowTakesTheHelpersOfItsControlsButNotOfOtherWindows)
{
  StartRun();
  {
    TFrame f;
    f.Main.show();
    auto* content = new QWidget;
    content->setObjectName("EditForm");
    auto* list = new QTextEdit(content);
    auto* tools = new QAction("Werkzeuge", content);
    QMdiSubWindow* sub = f.AddChild("Datei", content);
    // Declared last and so destroyed first: it leaves its parent before the frame deletes the
    // content, which would otherwise delete an object on the stack.
    QDialog search(content);  // a window of its own inside the child's objects
    AttachExtBasis(sub, 0, 412, "Datei", 0);
    AttachExtBasis(list, 0, 417, "Liste", kEbFont);
    AttachExtBasis(tools, 0, 417, "Werkzeuge", kEbCheck);
    AttachExtBasis(&search, 0, 416, "dlgSuche", 0);
    QFont font = list->font();
    font.setPointSize(15);
    list->setFont(font);
    tools->setChecked(true);
    // Reaches through the content to the list and the action, stores their values and drops their
    // helpers, but passes over the dialog.
    ReleaseExtBasis(sub);
    EXPECT_EQ(ExtBasisOf(list), nullptr);
    EXPECT_EQ(ExtBasisOf(tools), nullptr);
    EXPECT_NE(ExtBasisOf(&search), nullptr);
    ReleaseExtBasis(&search);
  }
  EndRun();
  EXPECT_EQ(Read("Horoskop-Liste", "ListeFontSize"), "15");
  EXPECT_EQ(Read("Horoskop-Liste", "WerkzeugeCheck"), "1");
  EXPECT_NE(Read("Dialoge", "dlgSuchePosition"), "<fehlt>");
}

TEST_F(ExtBasisTest, WithoutSettingsObjectTheMainIniIsWrittenAtOnce)
{
  {
    QWidget panel;
    panel.setObjectName("pnListe");
    panel.setGeometry(10, 20, 300, 200);
    // Section 0: the owner form's name; here the panel is a form of its own.
    AttachExtBasis(&panel, 0, 0, ";", kEbLeft | kEbTop | kEbWidth | kEbHeight);
    panel.setGeometry(11, 22, 333, 244);
    ReleaseExtBasis(&panel);
  }
  // Section and key prefix are both the widget's object name; the name ";" does not show up in
  // them. Each of the four flags has a key of its own.
  EXPECT_EQ(Read("pnListe", "pnListeLinks"), "11");
  EXPECT_EQ(Read("pnListe", "pnListeOben"), "22");
  EXPECT_EQ(Read("pnListe", "pnListeBreite"), "333");
  EXPECT_EQ(Read("pnListe", "pnListeHöhe"), "244");
  // A different widget under the same object name gets the stored geometry: the name is what ties
  // the two together.
  QWidget again;
  again.setObjectName("pnListe");
  AttachExtBasis(&again, 0, 0, ";", kEbLeft | kEbTop | kEbWidth | kEbHeight);
  EXPECT_EQ(QRect(again.pos(), again.size()), QRect(11, 22, 333, 244));
  ReleaseExtBasis(&again);
}

TEST_F(ExtBasisTest, AComponentDestroyedWithoutReleaseWritesNothing)
{
  StartRun();
  {
    QDialog dlg;
    AttachExtBasis(&dlg, 0, 416, "dlgWeg", 0);
    // The helper exists but goes with the dialog: values are stored by a release, not by
    // destruction.
    ASSERT_NE(ExtBasisOf(&dlg), nullptr);
  }
  EndRun();
  EXPECT_EQ(Read("Dialoge", "dlgWegPosition"), "<fehlt>");
}

}  // namespace
