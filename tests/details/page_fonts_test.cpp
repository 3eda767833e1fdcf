// The details window's "Font" command on every page, the fonts (and the
// window's place) kept across a closing, and the notes' edit menu in the main
// menu.
#include "core/ini_file.h"
#include "details/line_views.h"
#include "details/table_pages.h"
#include "tests/details/details_fixture.h"

#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTextOption>
#include <QToolButton>

namespace {

// Opens the details window with W, presses a page's "Font" button and checks which control takes
// the size and whether the page is laid out anew. The font dialog is answered by the handler that
// ChooseFontSize installs, so a test sets the size before the click. Closing and reopening the
// window shows what was written to the ini file. The last test follows the notes' menu as pages
// and windows change.
class PageFontsTest : public DetailsTest {
protected:
  // 24 points is the answer until a test calls ChooseFontSize again, which replaces the handler.
  PageFontsTest() { ChooseFontSize(24); }

  // Returns null if no details window came up, so callers assert on it first. Events are run after
  // opening and after setting the horoscope, so that pending layout is done before anything is
  // measured.
  TTextForm* OpenWithW(int page)
  {
    Main->ShowDetailsPage(page);
    QApplication::processEvents();
    auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
    if (form) {
      form->SetHoroskop(W());
      QApplication::processEvents();
    }
    return form;
  }
  // Looks inside the given page alone, because other pages have a button with the same text. Null
  // means the page has none, as on dpDaten.
  static QToolButton* PageButton(TTextForm& form, int page, const QString& text)
  {
    for (QToolButton* b : form.Notebook()->widget(page)->findChildren<QToolButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  // A measure of the page's layout that grows with its font.
  static int Extent(TTextForm& form, int page)
  {
    // ListPage and ColumnPage return null for pages of another kind, so the order of tests finds
    // the right view. Whatever is left is taken to be the tradition page, which makes this unfit
    // for the notes or data page.
    if (TLineListView* list = form.ListPage(page)) return list->RowHeight();
    if (TColumnView* columns = form.ColumnPage(page)) return columns->Layout().RowHeight;
    if (page == dpElemente) return form.ElementPage()->RowHeight();
    return form.TraditionPage()->PaintBox()->height();
  }
  // Finds a top-level entry by its exact text, the ampersand of the shortcut included.
  QAction* MainMenuItem(const QString& text)
  {
    for (QAction* a : Main->menuBar()->actions())
      if (a->text() == text) return a;
    return nullptr;
  }
};

TEST_F(PageFontsTest, EveryPageSetsTheFontOfItsOwnControlAndIsLaidOutAgain)
{
  TTextForm* form = OpenWithW(dpDaten);
  ASSERT_NE(form, nullptr);
  form->resize(900, 640);
  // The data page has neither a button nor a control whose font could be set.
  EXPECT_EQ(PageButton(*form, dpDaten, "Font"), nullptr);
  EXPECT_EQ(form->PageFontControl(dpDaten), nullptr);
  struct TCase {
    int Page;
    const char* Control;
  };
  const TCase cases[] = {
      {dpAstro, "lbAstroDetail"},       {dpAspekte, "pnAspekte"},         {dpHalbsummen, "pnHalbsummen"},
      {dpElemente, "pnElemente"},       {dpTraditional, "pnTradition"},   {dpSensitive, "lbSensitivePunkte"},
      {dpAspektliste, "pnAspektStellen"}, {dpFixsterne, "lbFixsterne"},   {dpGesamtliste, "lbGesamtliste"},
  };
  for (const TCase& c : cases) {
    form->ShowPage(c.Page);
    QApplication::processEvents();
    QWidget* control = form->PageFontControl(c.Page);
    ASSERT_NE(control, nullptr) << c.Control;
    EXPECT_EQ(control->objectName(), c.Control);
    // Measured before the click while the page still has its own font; the 24 points chosen must
    // make it grow.
    const int before = Extent(*form, c.Page);
    // Emptied for each page, so that the comparison below proves that this one click opened
    // exactly one dialog.
    Dialogs->Dialogs.clear();
    QToolButton* font = PageButton(*form, c.Page, "Font");
    ASSERT_NE(font, nullptr) << c.Control;
    QTest::mouseClick(font, Qt::LeftButton);
    EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{"FontDialog1"}) << c.Control;
    EXPECT_EQ(control->font().pointSize(), 24) << c.Control;
      EXPECT_GT(Extent(*form, c.Page), before) << c.Control << ": laid out with the new font";
    QApplication::processEvents();
    Save(*form, (std::string("font_") + c.Control + ".png").c_str());
  }
  // The other pages kept their fonts.
  EXPECT_NE(form->NotesMemo()->font().pointSize(), 24);
}

TEST_F(PageFontsTest, TheNotesPageEditsTheHeaderWhileItHasTheFocus)
{
  TTextForm* form = OpenWithW(dpNotizen);
  ASSERT_NE(form, nullptr);
  QApplication::processEvents();
  // Position of the header's first tab stop, or 0 if there is none; the assertion on the first
  // reading thus also proves that a stop exists.
  const auto firstStop = [form] {
    const QList<QTextOption::Tab> tabs = form->HeaderMemo()->document()->defaultTextOption().tabs();
    return tabs.isEmpty() ? 0.0 : tabs.first().position;
  };
  const double stop = firstStop();
  ASSERT_GT(stop, 0);

  // The button serves two memos, and the one with the focus gets the font. The sizes 15 and 30
  // differ so that a change to the wrong memo shows.
  form->NotesMemo()->setFocus();
  QApplication::processEvents();
  ChooseFontSize(15);
  QTest::mouseClick(PageButton(*form, dpNotizen, "Font"), Qt::LeftButton);
  EXPECT_EQ(form->NotesMemo()->font().pointSize(), 15);
  EXPECT_NE(form->HeaderMemo()->font().pointSize(), 15);

  form->HeaderMemo()->setFocus();
  QApplication::processEvents();
  ChooseFontSize(30);
  QTest::mouseClick(PageButton(*form, dpNotizen, "Font"), Qt::LeftButton);
  EXPECT_EQ(form->HeaderMemo()->font().pointSize(), 30);
  EXPECT_EQ(form->NotesMemo()->font().pointSize(), 15);
  EXPECT_GT(firstStop(), stop) << "the header's tab stops follow its font";
}

TEST_F(PageFontsTest, FontsHeaderHeightAndPlaceComeBackAfterClosing)
{
  TTextForm* form = OpenWithW(dpNotizen);
  ASSERT_NE(form, nullptr);
  // Never stored: the header memo is bold and a few lines high.
  EXPECT_TRUE(form->HeaderMemo()->font().bold());
  const QRect place(40, 30, 700, 420);
  form->setGeometry(place);
  QApplication::processEvents();
  auto* split = qobject_cast<QSplitter*>(form->HeaderMemo()->parentWidget());
  ASSERT_NE(split, nullptr);
  // The two sizes and the handle add up to the splitter's height; otherwise QSplitter would share
  // out the difference and the header would not get its 150. With a height of 400 and a handle of
  // 5 the parts are 150 and 245.
  split->setSizes({150, split->height() - split->handleWidth() - 150});
  QApplication::processEvents();
  // The height really reached is kept for the comparison, not the 150 asked for.
  const int header = form->HeaderMemo()->height();

  QTest::mouseClick(PageButton(*form, dpNotizen, "Font"), Qt::LeftButton);  // the notes memo
  // A copy of the font, since the memo itself goes away with the window.
  const QFont notes = form->NotesMemo()->font();
  // The three controls get different sizes, 24, 19 and 13, so a value stored under another page's
  // key would be noticed.
  ChooseFontSize(19);
  form->ShowPage(dpHalbsummen);
  QTest::mouseClick(PageButton(*form, dpHalbsummen, "Font"), Qt::LeftButton);
  ChooseFontSize(13);
  form->ShowPage(dpGesamtliste);
  QTest::mouseClick(PageButton(*form, dpGesamtliste, "Font"), Qt::LeftButton);
  form->ShowPage(dpNotizen);
  form->close();
  QApplication::processEvents();
  // With the old window gone, the next OpenWithW must build a new one, whose fonts and place can
  // only come from what was stored. The old form pointer must not be used from here on.
  ASSERT_EQ(Main->FindChildWindow(fcActiveOrLast, ckDetails), nullptr);
  // Stored under the keys other runs read.
  TIniFile& ini = *Parameter()->IniFile;
  EXPECT_EQ(ini.ReadString("Notizen", "TextFontSize", ""), "24");
  EXPECT_EQ(ini.ReadString("Notizen", "HalbsummenFontSize", ""), "19");
  // The fonts are spread over two sections: this list is under "Astronomische Details", the other
  // two under "Notizen".
  EXPECT_EQ(ini.ReadString("Astronomische Details", "GesamtlisteFontSize", ""), "13");

  form = OpenWithW(dpNotizen);
  ASSERT_NE(form, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(form->NotesMemo()->font().pointSize(), 24);
  EXPECT_EQ(form->NotesMemo()->font().family(), notes.family());
  EXPECT_EQ(form->PageFontControl(dpHalbsummen)->font().pointSize(), 19);
  EXPECT_EQ(form->PageFontControl(dpGesamtliste)->font().pointSize(), 13);
  EXPECT_NE(form->PageFontControl(dpAspekte)->font().pointSize(), 19) << "an unchanged page keeps its font";
  EXPECT_EQ(form->geometry(), place);
  EXPECT_EQ(form->HeaderMemo()->height(), header);
  form->ShowPage(dpGesamtliste);
  // A row at 13 points must be higher than a text line in the application's default font. This
  // checks the layout, which the control's font size alone would not prove.
  EXPECT_GT(form->ListPage(dpGesamtliste)->RowHeight(), QFontMetrics(QFont()).height())
      << "the list is laid out with its kept font";
}

TEST_F(PageFontsTest, TheNotesMenuStandsInTheMainMenuWhileTheNotesShow)
{
  TTextForm* form = OpenWithW(dpNotizen);
  ASSERT_NE(form, nullptr);
  QAction* item = MainMenuItem("Notizen &bearbeiten");
  ASSERT_NE(item, nullptr) << "the active details window's menu is taken in";
  EXPECT_TRUE(item->isVisible());
  form->ShowPage(dpAstro);
  // On another page the entry stays in the menu bar but is hidden, so the same action can be
  // checked again when the notes return.
  EXPECT_FALSE(item->isVisible());
  form->ShowPage(dpNotizen);
  EXPECT_TRUE(item->isVisible());

  form->SetNotes("Erste Zeile\nZweite Zeile");
  Save(*Main, "notes_menu.png");
  QMenu* menu = item->menu();
  ASSERT_NE(menu, nullptr);
  // Stands in for the user opening the menu, so that anything prepared at that moment is in place
  // before the entries are read.
  emit menu->aboutToShow();
  QStringList texts;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{"A&usschneiden", "&Kopieren", "&Einfügen", "&Löschen", "&Alles markieren",
                                "&Umbrechen"}));
  for (QAction* a : menu->actions())
    if (a->text() == "&Alles markieren") a->trigger();
  // QTextCursor::selectedText gives a line break as U+2029 instead of a newline.
  EXPECT_EQ(form->NotesMemo()->textCursor().selectedText(), QString("Erste Zeile") + QChar(0x2029) + "Zweite Zeile");
  // Read before the trigger, as the command flips this stored setting. The memo's wrap mode must
  // then agree with the new value.
  const bool wrap = Parameter()->Main.Notes.WordWrap;
  emit menu->aboutToShow();
  for (QAction* a : menu->actions())
    if (a->text() == "&Umbrechen") a->trigger();
  EXPECT_NE(Parameter()->Main.Notes.WordWrap, wrap);
  EXPECT_EQ(form->NotesMemo()->lineWrapMode() == QPlainTextEdit::WidgetWidth, !wrap);

  // Another window active: the menu leaves the main menu.
  auto* other = Add<TFakeChart>("Grafik");
  (void)other;
  // Here the entry is taken out altogether, unlike the change of page above, which just hides it.
  EXPECT_EQ(MainMenuItem("Notizen &bearbeiten"), nullptr);
}

}  // namespace
