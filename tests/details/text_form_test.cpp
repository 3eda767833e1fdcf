// The details window as the main window opens it: its pages filled from W,
// the page keys, the data fields and the notes.
#include "calc/aspects.h"
#include "calc/horoscope_list.h"
#include "core/format.h"
#include "core/data_dirs.h"
#include "core/ui/list_columns_view.h"
#include "data/group_points.h"
#include "data/hor_file.h"
#include "details/line_views.h"
#include "tests/details/details_fixture.h"

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QThread>
#include <QLineEdit>
#include <QMenu>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextOption>

namespace {

// Drives the details window through the main window, as a menu command would. A test sets
// Parameter() first where the page has to be built from it, opens a page, hands the form a
// horoscope it then owns, and reads the result back from the page's lines or a grabbed picture.
// Changed settings and folders are live objects, so several tests keep a copy and put it back at
// the end.
class TextFormTest : public DetailsTest {
protected:
  // Pending events run before the lookup, which takes the active or last details window. The
  // result is null if that window is not a TTextForm, so callers assert on it before use.
  TTextForm* Open(int page)
  {
    Main->ShowDetailsPage(page);
    QApplication::processEvents();
    return dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
  }
  // Adds the sample horoscope W at a fixed size of 900 by 640, so pictures and visible rows do not
  // hang on the default window size. A null form is passed on for the caller's assertion.
  TTextForm* OpenWithW(int page)
  {
    TTextForm* form = Open(page);
    if (form) {
      form->resize(900, 640);
      form->SetHoroskop(W());
      QApplication::processEvents();
    }
    return form;
  }
  // Lines of a list page whose plain text contains the text.
  static int Count(const std::vector<std::string>& lines, const std::string& text)
  {
    int n = 0;
    // Each comparison adds 0 or 1, so this counts matching lines: a line holding the text twice
    // still counts once.
    for (const std::string& line : lines) n += PlainText(line).find(text) != std::string::npos;
    return n;
  }
  // Copies the lines out of the page, so the result stays usable when the page is rebuilt. The
  // page must be one that has a column view.
  static std::vector<std::string> ColumnLines(TTextForm& form, int page)
  {
    std::vector<std::string> r;
    TMegaStringList& lines = form.ColumnPage(page)->Lines();
    for (int i = 0; i < lines.GetCount(); ++i) r.push_back(lines.Get(i));
    return r;
  }
};

TEST_F(TextFormTest, TheMenuOpensOneWindowOnTheRequestedPage)
{
  TTextForm* form = Open(dpAstro);
  ASSERT_NE(form, nullptr) << "the details subsystem registered its window";
  EXPECT_EQ(form->CurrentPage(), dpAstro);
  // The pages run from index 0 to 10, so the total list is the last tab.
  EXPECT_EQ(form->Notebook()->count(), 11);
  EXPECT_EQ(form->Notebook()->tabText(10), "Gesamtliste");
  // A second request must switch the page of the open window and not create another one, hence the
  // comparison of the two pointers.
  TTextForm* again = Open(dpHalbsummen);
  EXPECT_EQ(again, form);
  EXPECT_EQ(form->CurrentPage(), dpHalbsummen);
  EXPECT_EQ(Area().activeSubWindow(), form);
  // A stored page 11 names the removed tick list: the first page opens.
  EXPECT_EQ(Open(11)->CurrentPage(), dpDaten);
}

// With eleven pages, Ctrl+PageDown on index 10 goes to the first page, Ctrl+PageUp from there
// returns to 10, and once more gives 9.
TEST_F(TextFormTest, PageKeysWrapAround)
{
  TTextForm* form = Open(dpGesamtliste);
  ASSERT_NE(form, nullptr);
  form->Notebook()->setFocus();
  QTest::keyClick(form->Notebook(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(form->CurrentPage(), dpDaten);
  QTest::keyClick(form->Notebook(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(form->CurrentPage(), dpGesamtliste);
  QTest::keyClick(form->Notebook(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(form->CurrentPage(), 9);
}

TEST_F(TextFormTest, EveryPageOfWIsFilled)
{
  TTextForm* form = OpenWithW(dpDaten);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), QString::fromStdString("Details : " + form->Horoscope()->DisplayName()));
  EXPECT_EQ(form->DataEdit(0)->text(), "Washington");
  EXPECT_EQ(form->DataEdit(1)->text(), "W");
  EXPECT_FALSE(form->DataEdit(2)->isEnabled()) << "not from a file";

  form->ShowPage(dpAstro);
  const std::vector<std::string>& astro = form->ListPage(dpAstro)->Lines();
  EXPECT_EQ(Count(astro, "Weltzeit:\t19:21:00"), 1);
  EXPECT_EQ(Count(astro, "Häusersystem:\tPlacidus"), 1);

  form->ShowPage(dpAspekte);
  EXPECT_GT(ColumnLines(*form, dpAspekte).size(), 0u);
  form->ShowPage(dpHalbsummen);
  EXPECT_GT(ColumnLines(*form, dpHalbsummen).size(), 0u);
  form->ShowPage(dpAspektliste);
  EXPECT_GT(ColumnLines(*form, dpAspektliste).size(), 0u);
  form->ShowPage(dpFixsterne);
  EXPECT_GT(form->ListPage(dpFixsterne)->Lines().size(), 10u);
  form->ShowPage(dpGesamtliste);
  EXPECT_EQ(Count(form->ListPage(dpGesamtliste)->Lines(), "Haus 1:"), 1);
}

// The shipped sample holds its persons as a user's data holds them: the
// clock time of the town and the zone the town kept on that day (Austria and
// Switzerland had no summer time in those years, West Germany none from 1950
// to 1979; Germany kept summer time until late October 2001).
TEST_F(TextFormTest, SamplePersonsShowTheZoneOfTheirTownOnTheirDate)
{
  // The path comes from the settings, so the test also holds the default last file to the sample.
  const std::string sample = Main->Settings()->Main.Windows.LastFile;
  ASSERT_EQ(QFileInfo(QString::fromStdString(sample)).fileName(), "BEISPIEL.DAT");
  std::unique_ptr<CHorDatei> file = OpenHorDatei(sample, 0);
  ASSERT_NE(file, nullptr);
  // Clock, Zone and Universal are compared as text, so hours below ten carry a leading space as
  // the page prints them. JulianDay checks the same moment as a number: a Julian day starts at
  // noon, so 6:25 universal time is 0.5 + 6.4167 / 24 = 0.767361, the fraction of the first case.
  struct TCase {
    int Record;
    const char* Name;
    const char* Place;
    const char* Clock;
    const char* Zone;
    const char* Universal;
    double JulianDay;  // of the universal time
  } const cases[] = {
      {0, "Anna Beispiel", "Wien", " 7:25:00", " 1hO00:00 (MEZ)", " 6:25:00", 2437737.767361},
      {1, "Bernd Muster", "Hamburg", "22:40:00", " 1hO00:00 (MEZ)", "21:40:00", 2435414.402778},
      {2, "Clara Probe", "Zürich", "12:05:00", " 1hO00:00 (MEZ)", "11:05:00", 2443680.961806},
      {7, "Heinrich Beispiel", "Leipzig", "10:12:00", " 2hO00:00 (MESZ)", " 8:12:00", 2452169.841667},
  };
  TTextForm* form = Open(dpAstro);
  ASSERT_NE(form, nullptr);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<THorBasis> h;
    file->LoadHoroscope(c.Record, h);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->DisplayName(), c.Name);
    // The tolerance is one second, expressed in days. The six decimals of the table are exact to
    // about a twentieth of a second, well inside it.
    EXPECT_NEAR(h->GetTime().GetJulianDay(), c.JulianDay, 1.0 / 86400);
    // The form takes the horoscope over and h is null afterwards, so the checks on h have to stand
    // above this line.
    form->SetHoroskop(std::move(h));
    form->ShowPage(dpAstro);
    QApplication::processEvents();
    const std::vector<std::string>& astro = form->ListPage(dpAstro)->Lines();
    EXPECT_EQ(Count(astro, std::string("Ort:\t") + c.Place), 1);
    EXPECT_EQ(Count(astro, std::string("Zone:\t") + c.Zone), 1);
    // The search is case-sensitive, so "Zeit:" does not also match the "Weltzeit:" line and the
    // count stays at 1.
    EXPECT_EQ(Count(astro, std::string("Zeit:\t") + c.Clock), 1);
    EXPECT_EQ(Count(astro, std::string("Weltzeit:\t") + c.Universal), 1);
  }
  // The form lets go of the last loaded horoscope before the file it came from is closed.
  form->SetHoroskop(nullptr);
  file->Close(false);
}

TEST_F(TextFormTest, TheJumpPutsItsEntryInRowSix)
{
  // The order, the dial and the single column are set before the window opens, so the list is
  // built with them and the row numbers below hold.
  Parameter()->Main.OverallList.Sorted = true;
  Parameter()->Main.OverallList.Divisor = 1;
  Parameter()->Main.OverallList.TwoColumns = false;
  TTextForm* form = OpenWithW(dpGesamtliste);
  ASSERT_NE(form, nullptr);
  TLineListView* view = form->ListPage(dpGesamtliste);
  // A low window makes the list longer than its view; without scrolling, TopRow could not move.
  form->resize(700, 300);
  QApplication::processEvents();
  const std::vector<std::string>& lines = view->Lines();
  ASSERT_GT(lines.size(), 12u);
  const double degree = form->Horoscope()->PlanetLongitude(10);
  const int expected = TotalListJumpIndex(lines, degree, 1);
  // The entry must have enough rows above it to be scrolled to the sixth place. Near the start of
  // the list the view could not put it there.
  ASSERT_GE(expected, 6);
  Main->SyncTotalListPosition(1, degree);
  EXPECT_EQ(view->CurrentRow(), expected);
  // Five rows stand above the entry: with the entry at index 20 the view starts at 15, and 20 is
  // the sixth row shown.
  EXPECT_EQ(view->TopRow(), expected - 5);
  // Another dial does nothing.
  view->SetCurrentRow(-1);
  // The list was built with divisor 1, so a call for dial 4 must leave the cleared row at -1.
  Main->SyncTotalListPosition(4, degree);
  EXPECT_EQ(view->CurrentRow(), -1);
}

TEST_F(TextFormTest, NotesOfAFiledHoroscopeGoToTheirOwnRecord)
{
  TFakeFile* fileWindow = FileWindowWith({"Erste", "Zweite"});
  // The file window stays on record 0 while the details show record 1. A note stored by the file
  // window's index would land in the wrong record, which the last check would catch.
  fileWindow->Index = 0;
  // The window shows the second entry, loaded from the file.
  TTextForm* form = Open(dpNotizen);
  ASSERT_NE(form, nullptr);
  std::unique_ptr<THorBasis> second;
  fileWindow->File->LoadHoroscope(1, second);
  ASSERT_TRUE(second);
  form->SetHoroskop(std::move(second));
  EXPECT_FALSE(form->NotesMemo()->isReadOnly());
  EXPECT_TRUE(form->DataEdit(2)->isEnabled() || form->CurrentPage() != dpDaten);
  form->NotesMemo()->setPlainText("Notiz der Zweiten");
  // Setting the text from code does not count as an edit, so the flag is raised by hand to stand
  // for typing.
  form->NotesMemo()->document()->setModified(true);
  // Taking the horoscope away is what makes the form store the changed note; the records are read
  // only after it.
  form->SetHoroskop(nullptr);
  std::string memo;
  fileWindow->File->LoadNotes(1, memo);
  EXPECT_EQ(memo.find("Notiz der Zweiten") != std::string::npos, true) << memo;
  fileWindow->File->LoadNotes(0, memo);
  EXPECT_EQ(memo.find("Notiz der Zweiten"), std::string::npos) << "not the file window's current entry";
}

// A note typed and left standing reaches its record once the typing
// pauses, without the entry being left; half-way through a long operation
// on the file (a save lets events through between its records) it waits
// for the operation's end.
TEST_F(TextFormTest, ATypedNoteIsStoredWhenTheTypingPausesButNeverHalfWayThroughAnOperation)
{
  TFakeFile* fileWindow = FileWindowWith({"Erste", "Zweite"});
  // Changes are held back in the file object, so a stored note can be seen below as an unsaved
  // change.
  fileWindow->File->KeepChangesUntilSave(true);
  TTextForm* form = Open(dpNotizen);
  ASSERT_NE(form, nullptr);
  QPlainTextEdit* memo = form->NotesMemo();
  // The operation comes first, on record 1, then the plain pause on record 0. Separate records
  // keep the note of the first round from satisfying the check of the second.
  for (const bool operation : {true, false}) {
    SCOPED_TRACE(operation ? "a long operation runs" : "the user pauses");
    const int row = operation ? 1 : 0;
    std::unique_ptr<THorBasis> h;
    fileWindow->File->LoadHoroscope(row, h);
    form->SetHoroskop(std::move(h));
    ASSERT_FALSE(memo->isReadOnly());
    // Reads the note back from the file's record, not from the memo, so it turns true only once
    // the form has stored it.
    const auto stored = [&] {
      std::string note;
      fileWindow->File->LoadNotes(row, note);
      return note.find("Rückruf am Montag") != std::string::npos;
    };
    memo->setFocus();
    for (const QChar c : QStringLiteral("Rückruf am Montag")) {
      // The characters go in as key events carrying their own text, since an umlaut has no plain
      // key code for QTest. The memo sees typing, one change per character, and not one replaced
      // text.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(memo, &press);
    }
    EXPECT_FALSE(stored()) << "not while the user types";
    if (operation) {
      // Two seconds of an operation's steps, events handled between them.
      QElapsedTimer running;
      running.start();
      // Events are handled here through Main->ProcessMessages, as a running operation does it, and
      // no longer by the test's own event loop. A timer that falls due in these two seconds must
      // put the storing off.
      while (running.elapsed() < 2000) {
        Main->ProcessMessages();
        ASSERT_FALSE(stored()) << "stored half-way, after " << running.elapsed() << " ms";
        QThread::msleep(5);
      }
    }
    // Outside the operation the normal event loop runs again. The wait ends as soon as the note is
    // stored and fails after three seconds.
    EXPECT_TRUE(QTest::qWaitFor(stored, 3000)) << "the note waits for the entry to be left";
    EXPECT_TRUE(fileWindow->File->HasUnsavedChanges());
    // Storing also clears the memo's modified flag, so the same text no longer counts as a pending
    // change.
    EXPECT_FALSE(memo->document()->isModified());
  }
}

TEST_F(TextFormTest, TheMemoLocksWhenTheFileWindowShowsAnotherFile)
{
  TFakeFile* fileWindow = FileWindowWith({"Erste"});
  TTextForm* form = Open(dpNotizen);
  ASSERT_NE(form, nullptr);
  std::unique_ptr<THorBasis> first;
  fileWindow->File->LoadHoroscope(0, first);
  form->SetHoroskop(std::move(first));
  EXPECT_FALSE(form->NotesMemo()->isReadOnly());
  // The file window now holds a different file while the form still shows a horoscope of the
  // former one, so its notes have no record to go to. Showing the page again makes the form check
  // this.
  fileWindow->File = OpenHorDatei(Home.File("other.DAT"), 1);
  form->ShowPage(dpNotizen);
  EXPECT_TRUE(form->NotesMemo()->isReadOnly());
  // A horoscope not from a file: no notes at all.
  form->SetHoroskop(W());
  EXPECT_TRUE(form->NotesMemo()->isReadOnly());
}

TEST_F(TextFormTest, AMissingStarCatalogueLeavesTheStarsOutAndIsReportedOnce)
{
  Parameter()->Main.OverallList.Show.fill(true);
  TTextForm* form = OpenWithW(dpGesamtliste);
  ASSERT_NE(form, nullptr);
  const std::string folder = Parameter()->Folders[dfParameter];
  // The list has already been built once with the proper folder. From here on the catalogue is
  // looked for in a folder that does not hold it, and the saved path is put back at the end.
  Parameter()->Folders[dfParameter] = Home.File("leer") + "/";
  Dialogs->Answers = {mrOk};
  form->ShowPage(dpFixsterne);
  EXPECT_TRUE(form->ListPage(dpFixsterne)->Lines().empty());
  form->ShowPage(dpGesamtliste);
  EXPECT_FALSE(form->ListPage(dpGesamtliste)->Lines().empty()) << "the other sources";
  // Both pages ask for the stars, yet one message is expected; a second would mean the failure is
  // not remembered between pages.
  EXPECT_EQ(Dialogs->Messages.size(), 1u);
  Parameter()->Folders[dfParameter] = folder;
}

TEST_F(TextFormTest, HeaderLinesStandAtTabStopsOfTheirWidestLabel)
{
  Parameter()->Main.Notes.HeaderLines = {"", "Name :\t<Name>", "Geburtsdatum :\t<Datum:0>"};
  TTextForm* form = OpenWithW(dpNotizen);
  ASSERT_NE(form, nullptr);
  // Deleting the subwindow takes the form with it, so the pointer is dead until the next line
  // assigns the newly opened one.
  delete form->MdiWindow();
  form = OpenWithW(dpNotizen);
  const QList<QTextOption::Tab> tabs = form->HeaderMemo()->document()->defaultTextOption().tabs();
  ASSERT_EQ(tabs.size(), 1);
  // The stop lies one "W" beyond the widest text before a tab, measured in the memo's own font.
  // "Geburtsdatum :" is wider than "Name :", and the empty first line adds nothing.
  EXPECT_EQ(tabs[0].position, QFontMetrics(form->HeaderMemo()->font()).horizontalAdvance("Geburtsdatum :W"));
  EXPECT_TRUE(form->HeaderMemo()->toPlainText().startsWith("Name :\t")) << form->HeaderMemo()->toPlainText().toStdString();
}

TEST_F(TextFormTest, LongNotesWarnAndAreCut)
{
  TTextForm* form = OpenWithW(dpNotizen);
  ASSERT_NE(form, nullptr);
  QPlainTextEdit* memo = form->NotesMemo();
  // W does not come from a file, so its memo is locked and has to be opened by hand before a key
  // can change it.
  memo->setReadOnly(false);
  Dialogs->Answers = {mrOk, mrOk, mrOk};
  // The text is one character short of the first warning. The typed key makes 31768 and brings the
  // warning; the 1100 inserted characters make 32868, which brings the second message and a cut to
  // 32266.
  memo->setPlainText(QString(31767, 'a'));
  memo->document()->setModified(true);
  EXPECT_TRUE(Dialogs->Messages.empty());
  memo->moveCursor(QTextCursor::End);
  QTest::keyClick(memo, Qt::Key_B);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Der eingegebene Text wird zu groß! Beim Abspeichern kann es zu Textverlust kommen!");
  memo->insertPlainText(QString(1100, 'c'));
  ASSERT_EQ(Dialogs->Messages.size(), 2u);
  EXPECT_EQ(Dialogs->Messages[1].Message, "Der eingegebene Text ist zu groß! Er wird jetzt gekürzt!");
  EXPECT_EQ(memo->toPlainText().size(), 32266);
}

TEST_F(TextFormTest, AspectDisplayChangesTellThePairWindowAndItsChangesRebuildPageThree)
{
  Parameter()->Main.AspectLists.Staircase = true;
  Parameter()->Main.AspectLists.Positions = true;
  int told = 0;
  // The callback counts into a local variable, so it has to be cleared before the test returns.
  Parameter()->PairNotify = [&] { ++told; };
  TTextForm* form = OpenWithW(dpAspekte);
  ASSERT_NE(form, nullptr);
  form->ShowPage(dpAspekte);
  // Toggles Positions from true to false and reports it once to the pair window; the change of
  // view below reports a second time.
  form->ToggleAspectOption(1);
  EXPECT_FALSE(Parameter()->Main.AspectLists.Positions);
  EXPECT_EQ(told, 1);
  form->SetAspectStaircase(false);
  EXPECT_EQ(told, 2);
  EXPECT_FALSE(form->ColumnPage(dpAspekte)->IsGrid());
  // The pair window changes a shared setting and calls the details slot.
  ASSERT_TRUE(Parameter()->DetailsNotify);
  Parameter()->Main.AspectLists.Staircase = true;
  Parameter()->DetailsNotify();
  EXPECT_TRUE(form->ColumnPage(dpAspekte)->IsGrid());
  // Another page clears the slot.
  form->ShowPage(dpAstro);
  EXPECT_FALSE(Parameter()->DetailsNotify);
  Parameter()->PairNotify = nullptr;
}

TEST_F(TextFormTest, PicturesOfThePages)
{
  Parameter()->Main.AstronomicalDetails.Precision = {15, 15, 15};
  TTextForm* form = OpenWithW(dpAstro);
  ASSERT_NE(form, nullptr);
  const char* const names[] = {"daten", "notizen", "astro", "aspekte", "halbsummen", "elemente",
                               "traditional", "sensitive", "aspektliste", "fixsterne", "gesamtliste"};
  for (int page = 0; page < 11; ++page) {
    form->ShowPage(page);
    QApplication::processEvents();
    ASSERT_EQ(form->Horoscope()->GetNachname(), "Washington");
    const QImage image = form->grab().toImage();
    ASSERT_FALSE(image.isNull());
    Save(*form, (std::string("details_") + names[page] + ".png").c_str());
    // Dark pixels of the picture in a widget's rectangle, clipped to what of
    // it the page shows.
    const auto dark = [&](QWidget* w, QRect area, int below = 110) {
      // Climbs from the widget to the form and cuts the area down to the viewport of every scroll
      // area on the way. Pixels scrolled out of sight would otherwise be read from whatever is
      // drawn there instead.
      for (QWidget* p = w; p && p != form; p = p->parentWidget())
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(p))
          area &= QRect(w->mapFrom(scroll->viewport(), QPoint(0, 0)), scroll->viewport()->size());
      // Clipping was done in the widget's own coordinates; the picture is of the whole form. An
      // area clipped to nothing stays empty, so the loops do not run and the count is 0.
      area.translate(w->mapTo(form, QPoint(0, 0)));
      int n = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
          if (image.valid(x, y) && qGray(image.pixel(x, y)) < below) ++n;
      return n;
    };
    const std::string what = names[page];
    if (page == dpDaten) {
      // The surname stands greyed in its field (lighter than the border, darker than the ground).
      QLineEdit* surname = form->DataEdit(0);
      // Three pixels are taken off each side to leave the border out. The limit is raised from 110
      // to 215 because greyed text is too light for the default.
      EXPECT_GT(dark(surname, surname->rect().adjusted(3, 3, -3, -3), 215), 20) << "the surname is drawn";
      EXPECT_EQ(dark(form->DataEdit(2), form->DataEdit(2)->rect().adjusted(3, 3, -3, -3), 215), 0) << "no source";
    } else if (TLineListView* list = form->ListPage(page)) {
      // Each line in view is drawn in its row; the rows below the last are empty.
      QWidget* box = list->widget();
      const int n = static_cast<int>(list->Lines().size());
      if (n == 0) {
        // A fresh home has no formulas of sensitive points: an empty page.
        EXPECT_EQ(page, dpSensitive) << what;
        EXPECT_EQ(dark(list->viewport(), list->viewport()->rect()), 0) << what;
        continue;
      }
      ASSERT_GT(n, 3) << what;
      int seen = 0;
      for (int row = 0; row < n; ++row) {
        const QRect r = list->RowRect(row);
        // Rows outside the viewport are not in the picture and cannot be checked.
        if (!QRect(box->mapTo(list->viewport(), r.topLeft()), r.size()).intersects(list->viewport()->rect()))
          continue;
        std::string text = list->Lines()[static_cast<size_t>(row)];
        std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
        // Blank rows and rows with a lone dash cannot be held to the minimum of five dark pixels.
        if (text.empty() || text == "-") continue;
        EXPECT_GT(dark(box, r.adjusted(0, 1, 0, -1)), 4) << what << " line " << row;
        ++seen;
      }
      // Guards the loop above, which would pass without checking anything if every row were
      // skipped.
      EXPECT_GT(seen, 3) << what;
      // One row height below the last row. If the list runs past the viewport, this area is
      // clipped away and the count of 0 holds by itself.
      const QRect below = list->RowRect(n - 1).translated(0, list->RowHeight());
      EXPECT_EQ(dark(box, QRect(below.left(), below.top() + 2, below.width(), 3 * list->RowHeight())), 0)
          << what << " below the last line";
    } else if (TColumnView* columns = form->ColumnPage(page)) {
      // The rows of the first column, each where the layout puts it.
      const TListLayout& layout = columns->Layout();
      QWidget* box = columns->PaintBox();
      // The staircase, or a layout without a row height, gives no row rectangles to test, so the
      // whole box has to show a fair amount of drawing.
      if (columns->IsGrid() || layout.RowHeight <= 0) {
        EXPECT_GT(dark(box, box->rect()), 500) << what;
        continue;
      }
      // A list shorter than one column ends before the column does, so the smaller number limits
      // the rows.
      const int rows = std::min(layout.RowsPerColumn, layout.LineCount);
      ASSERT_GT(rows, 3) << what;
      for (int row = 0; row < rows; ++row) {
        std::string text = columns->Lines().Get(row);
        std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
        if (text.empty()) continue;
        const QRect r(kListMargin, kListMargin + row * layout.RowHeight, layout.ColumnWidth, layout.RowHeight);
        EXPECT_GT(dark(box, r), 4) << what << " line " << row;
      }
    } else {
      QWidget* shown = form->Notebook()->currentWidget();
      // A count is never below zero, so the bound of -1 lets an empty notes page pass; other pages
      // need more than 500 dark pixels.
      EXPECT_GT(dark(shown, shown->rect()), page == dpNotizen ? -1 : 500) << what;
    }
  }
  // Two more pictures with other view settings. They are set before ShowPage, which comes from
  // another page and shows the list with them.
  Parameter()->Main.Midpoints.View = 0;
  Parameter()->Main.Midpoints.AxisOrb = 4;
  Parameter()->Main.Midpoints.Orb = 0.5;
  form->ShowPage(dpHalbsummen);
  QApplication::processEvents();
  Save(*form, "details_halbsummen_baum.png");
  Parameter()->Main.AspectLists.Staircase = false;
  form->ShowPage(dpAspekte);
  QApplication::processEvents();
  Save(*form, "details_aspekte_liste.png");
}

}  // namespace

TEST_F(TextFormTest, TheTotalListTakesTheGroupPointsInFileOrder)
{
  // A reference to the live settings, so each assignment below takes effect at the next build; the
  // copy restores them at the end.
  TOverallListSettings& s = Parameter()->Main.OverallList;
  const TOverallListSettings saved = s;
  // Switches every source off, then only the group points on. Whatever the list holds afterwards
  // must come from their file.
  s.Show = {};
  s.Show[5] = true;
  s.Sorted = false;
  s.Divisor = 1;
  s.TwoColumns = false;
  const std::string path = GroupPointFilePath();
  QFile::remove(QString::fromStdString(path));
  // A missing file: no entries, no message.
  const int messagesBefore = static_cast<int>(Dialogs->Messages.size());
  TTextForm* form = OpenWithW(dpGesamtliste);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->ListPage(dpGesamtliste)->Lines().empty());
  EXPECT_EQ(static_cast<int>(Dialogs->Messages.size()), messagesBefore);

  QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
  std::string error;
  // The larger value is written first. Sorting would put 10.25 on top, so the order of the two
  // lines shows that the file order was kept.
  ASSERT_TRUE(WriteGroupPoints(path, {{200.5, "Zweihundert"}, {10.25, "Zehn"}}, &error)) << error;
  form->RebuildPage();
  const std::vector<std::string>& lines = form->ListPage(dpGesamtliste)->Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Cells(lines[0]).at(0), "Grup:");
  // The entry is made of the fixed label and the position; the name stored with the point does not
  // appear in it.
  EXPECT_EQ(lines[0], TotalListEntry("Grup", 200.5, 1));
  EXPECT_EQ(lines[1], TotalListEntry("Grup", 10.25, 1));
  // Its switch off: none.
  s.Show[5] = false;
  // Another source replaces the group points, so the count is taken on a list built from other
  // entries.
  s.Show[0] = true;
  form->RebuildPage();
  EXPECT_EQ(Count(form->ListPage(dpGesamtliste)->Lines(), "Grup:"), 0);
  QFile::remove(QString::fromStdString(path));
  s = saved;
}

namespace {
// Compares the full text, so callers have to include the ampersand of the shortcut letter. Returns
// null if no entry matches.
QAction* Item(QMenu& menu, const QString& text)
{
  for (QAction* a : menu.actions())
    if (a->text() == text) return a;
  return nullptr;
}
}  // namespace

// The staircase frames its cells: under each row a line runs from the
// point's name to the row's last cell, one cell longer on every row down.
TEST_F(TextFormTest, TheStaircaseDrawsALineUnderEachRow)
{
  TAspectListSettings& a = Parameter()->Main.AspectLists;
  const TAspectListSettings saved = a;
  // Starts from the default settings, so what earlier tests chose does not change the grid.
  a = {};
  a.Staircase = true;
  TTextForm* form = OpenWithW(dpAspekte);
  ASSERT_NE(form, nullptr);
  form->ShowPage(dpAspekte);
  QApplication::processEvents();
  TColumnView* grid = form->ColumnPage(dpAspekte);
  ASSERT_TRUE(grid->IsGrid());
  QWidget* box = grid->PaintBox();
  const QImage image = box->grab().toImage();
  Save(*box, "details_aspekte_treppe.png");
  // A pixel in the margin, where no cell is drawn, gives the background colour that the runs are
  // measured against.
  const QRgb ground = image.pixel(2, 2);
  const int rows = grid->Lines().GetCount();
  ASSERT_GT(rows, 5);
  const int height = grid->Layout().RowHeight;
  int above = 0;
  for (int row = 0; row < rows; ++row) {
    // The longest run of drawn pixels between the row's middle and the next row.
    const int top = 12 + row * (height + 4);
    int longest = 0;
    for (int y = top + height / 2; y < top + height + 4 && y < image.height(); ++y) {
      int run = 0;
      for (int x = 0; x < image.width(); ++x) {
        // A background pixel ends the run. Letters give short runs only, so the longest one is the
        // line.
        run = image.pixel(x, y) != ground ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    // Each line must be at least 11 pixels longer than the one above it, which a frame of equal
    // width on all rows would fail.
    EXPECT_GT(longest, above + 10) << "row " << row;
    above = longest;
  }
  a = saved;
}

TEST_F(TextFormTest, TheAspectMenuSwitchesTheViewAndTheOrbTable)
{
  TAspectListSettings& a = Parameter()->Main.AspectLists;
  const TAspectListSettings saved = a;
  a = {};
  TTextForm* form = OpenWithW(dpAspekte);
  ASSERT_NE(form, nullptr);
  {
    QMenu menu;
    // The check marks and enabled states are set while the menu is filled, so a new menu is filled
    // after each change.
    form->FillAspectMenu(menu);
    EXPECT_TRUE(Item(menu, "Liste")->isChecked());
    EXPECT_FALSE(Item(menu, "Treppe")->isChecked());
    // Positions and orb table belong to the staircase.
    EXPECT_FALSE(Item(menu, "Positionen")->isEnabled());
    EXPECT_FALSE(Item(menu, "Orben")->isEnabled());
    Item(menu, "Treppe")->trigger();
  }
  EXPECT_TRUE(a.Staircase);
  // Counted while the orb table is still off, so it gives the index at which the table begins.
  const size_t rows = ColumnLines(*form, dpAspekte).size();
  {
    QMenu menu;
    form->FillAspectMenu(menu);
    EXPECT_TRUE(Item(menu, "Treppe")->isChecked());
    ASSERT_TRUE(Item(menu, "Orben")->isEnabled());
    Item(menu, "Orben")->trigger();
  }
  EXPECT_TRUE(a.Extra);
  // The orb table: an empty line, the header and one row per aspect with an orb.
  int withOrb = 0;
  // The upper bound is included, and indexes without an aspect give null and are skipped.
  for (int k = 0; k <= GlobalAspectSet()->Count(); ++k)
    if (const CAspekt* asp = GlobalAspectSet()->Aspect(k); asp && asp->Orb > 0) ++withOrb;
  std::vector<std::string> lines;
  TMegaStringList& stored = form->ColumnPage(dpAspekte)->Lines();
  for (int i = 0; i < stored.GetCount(); ++i) lines.push_back(ListLineText(stored, i));
  // The 2 stands for the empty line and the header. With 12 staircase lines and 5 aspects that
  // have an orb there are 19 lines: 12 is empty, 13 the header, and the first aspect stands at 14.
  ASSERT_EQ(lines.size(), rows + 2 + static_cast<size_t>(withOrb));
  EXPECT_TRUE(PlainText(lines[rows]).empty());
  EXPECT_NE(PlainText(lines[rows + 1]).find("<P "), std::string::npos) << [&] { std::string r; for (auto& l : lines) r += std::to_string(l.size()) + ":" + PlainText(l) + "\n"; return r; }();
  // The sun's conjunction orb at its weight, whole degrees without "Ist-Orben".
  const CAspekt* first = nullptr;
  for (int k = 0; k <= GlobalAspectSet()->Count() && !first; ++k)
    if (const CAspekt* asp = GlobalAspectSet()->Aspect(k); asp && asp->Orb > 0) first = asp;
  const std::vector<std::string> cells = Cells(lines[rows + 2]);
  ASSERT_GE(cells.size(), 2u);
  EXPECT_EQ(cells[1], FormatFloatDot(1, 0, first->Orb * GlobalAspectSet()->Weight1[1]));
  // The picture is written only if the environment variable names a folder.
  if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
    form->grab().save(QString::fromUtf8(dir) + "/details_staircase_orbs.png");
  // The list view turns positions and the orb table off in the menu, not in the settings.
  form->SetAspectStaircase(false);
  // In the list view this toggle must leave the stored choice alone, so the table is there again
  // when the staircase returns.
  form->ToggleAspectOption(3);
  EXPECT_TRUE(a.Extra);
  a = saved;
}

TEST_F(TextFormTest, TheSensitivePointMenuSetsTheOrder)
{
  TDetailFontSettings& f = Parameter()->Main.Fonts;
  const uint8_t saved = f.SensitivePointSort;
  // Value 2 is the order by name, which the menu must show as checked; choosing the order by value
  // stores 3.
  f.SensitivePointSort = 2;
  TTextForm* form = OpenWithW(dpSensitive);
  ASSERT_NE(form, nullptr);
  QMenu menu;
  form->FillSensitiveMenu(menu);
  ASSERT_EQ(menu.actions().size(), 4);
  EXPECT_TRUE(Item(menu, "Sortieren nach &Name")->isChecked());
  EXPECT_FALSE(Item(menu, "&Unsortiert")->isChecked());
  Item(menu, "Sortieren nach &Wert")->trigger();
  EXPECT_EQ(f.SensitivePointSort, 3);
  f.SensitivePointSort = saved;
}

TEST_F(TextFormTest, TheNotesMenuFollowsSelectionLockAndWrap)
{
  TNotesSettings& n = Parameter()->Main.Notes;
  const bool savedWrap = n.WordWrap;
  n.WordWrap = true;
  TTextForm* form = OpenWithW(dpNotizen);
  ASSERT_NE(form, nullptr);
  QPlainTextEdit* memo = form->NotesMemo();
  memo->setReadOnly(false);
  memo->setEnabled(true);
  memo->setPlainText("Merkur im Widder");
  memo->setFocus();
  struct Case {
    bool Selection;
    bool ReadOnly;
    bool CutEnabled;
    bool CopyEnabled;
  };
  // Cutting and deleting need a selection and an unlocked memo, copying needs the selection alone.
  for (const Case& c : {Case{false, false, false, false}, Case{true, false, true, true}, Case{true, true, false, true}}) {
    QTextCursor cursor = memo->textCursor();
    // Moves the anchor as well and so drops the selection of the case before; position 6 with the
    // anchor kept then selects "Merkur".
    cursor.setPosition(0);
    if (c.Selection) cursor.setPosition(6, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    memo->setReadOnly(c.ReadOnly);
    QMenu menu;
    form->FillNotesMenu(menu);
    EXPECT_EQ(Item(menu, "A&usschneiden")->isEnabled(), c.CutEnabled);
    EXPECT_EQ(Item(menu, "&Löschen")->isEnabled(), c.CutEnabled);
    EXPECT_EQ(Item(menu, "&Kopieren")->isEnabled(), c.CopyEnabled);
    // Tested for the locked memo only, because otherwise the state of the clipboard has a say in
    // it.
    if (c.ReadOnly) { EXPECT_FALSE(Item(menu, "&Einfügen")->isEnabled()); }
  }
  // The last case left the memo locked with "Merkur" still selected. Unlocking it lets the delete
  // entry of a newly filled menu remove those six characters and leave " im Widder".
  memo->setReadOnly(false);
  QMenu menu;
  form->FillNotesMenu(menu);
  Item(menu, "&Löschen")->trigger();
  EXPECT_EQ(memo->toPlainText(), " im Widder");
  ASSERT_TRUE(Item(menu, "&Umbrechen")->isChecked());
  // The entry has to change both the stored setting and the wrap mode of the open memo.
  Item(menu, "&Umbrechen")->trigger();
  EXPECT_FALSE(n.WordWrap);
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  n.WordWrap = savedWrap;
}
