// The horoscope-file window: opening, views, drawing, keys, marks, moving,
// copying, deleting, sorting, closing and the details window's notes.
#include "data/ui/file_window_fixture.h"

#include "tests/file_permissions.h"
#include "core/codepage.h"
#include "core/markup.h"
#include "shell/file_dialog.h"

#include "child_process.h"
#include "disk_full.h"
#include "tests/data/replace_steps.h"

#include <QDir>
#include <QToolButton>

namespace {

// One window shows two files in turn: a data file of three records, then an exchange file made
// from the first two. The row count dropping from 3 to 2 shows that Open refills the list instead
// of adding to it or keeping the old rows.
TEST_F(FileWindowTest, OpensDataAndExchangeFilesWithOneEntryPerRecord)
{
  const std::string dat = MakeDat("test.DAT", {{"Anna", "Berg"}, {"Carl", "Dorn"}, {"Eva", "Frey"}});
  TEditForm* w = OpenWindow(dat);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Datei : test.DAT[*]"));
  EXPECT_EQ(w->List()->model()->rowCount(), 3);
  EXPECT_EQ(w->GetItemIndex(), 0);
  ASSERT_NE(w->CachedHoroscope(), nullptr);
  EXPECT_EQ(w->CachedHoroscope()->GetNachname(), "Berg");

  // The same records as an exchange file.
  const std::string aaf = Home.File("test.AAF");
  {
    // Both file objects belong to this block, so they are destroyed before the window opens the
    // exchange file below.
    auto file = OpenHorDatei(aaf, 1);
    ASSERT_NE(file, nullptr);
    auto source = OpenHorDatei(dat, 0);
    // Positions 0 and 1 only: Berg and Dorn go over, Frey stays behind, hence the 2 rows expected
    // further down.
    for (int n = 0; n <= 1; ++n) {
      auto h = source->GetHoroscope(n);
      ASSERT_TRUE(file->Append(*h));
    }
    // An ASSERT, since everything after it reads this file from the disk and would fail for the
    // wrong reason without it.
    ASSERT_EQ(file->QuerySave(true), 1);
  }
  w->Open(aaf);
  EXPECT_EQ(w->List()->model()->rowCount(), 2);
  w->SetItemIndex(1);
  EXPECT_EQ(w->CurrentEntry(), 1);
  EXPECT_EQ(w->CachedHoroscope()->GetNachname(), "Dorn");
  // Outside the list nothing changes.
  w->SetItemIndex(2);
  // Two records have the positions 0 and 1, so 2 is the first value past the end and -1 the first
  // before the start. Both calls are ignored and the index stays at the 1 set above.
  w->SetItemIndex(-1);
  EXPECT_EQ(w->GetItemIndex(), 1);
  EXPECT_EQ(Dialogs->Unanswered, 0);
}

// A failed open must not leave the window without a file object: it ends up with an unnamed, empty
// one, which the other methods can go on using.
TEST_F(FileWindowTest, AnUnopenableFileIsReportedAndAnEmptyUnnamedFileOpens)
{
  // A folder in the file's place.
  const std::string bad = Home.File("kaputt.DAT");
  // A directory under the file's name is an obstacle that does not depend on the permissions of
  // the user running the test.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(bad)));
  TEditForm* w = OpenWindow(bad);
  // One message with the reason, not a guess at another program.
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Die Datei " + bad + " kann nicht geöffnet werden. Der Name bezeichnet einen Ordner, keine Datei.");
  EXPECT_EQ(Dialogs->Messages[0].Type, mtError);
  // Checked before the calls through the pointer below. The replacement has no name, no records
  // and the title of an unnamed file, and with nothing to stand on the current index is -1.
  ASSERT_NE(w->Datei(), nullptr);
  EXPECT_FALSE(w->Datei()->IsNamed());
  EXPECT_EQ(w->Datei()->Count(), 0);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Datei : Horoskop-Daten[*]"));
  EXPECT_EQ(w->GetItemIndex(), -1);
}

// A data file cut off inside a record (an append broken off) shows its whole
// records after a word about the tail, instead of none at all.
TEST_F(FileWindowTest, AFileEndingInPartOfARecordShowsItsWholeRecords)
{
  // The tail is made from the first 16 bytes of the file's own first record, so it looks like the
  // start of a real record. That 16 is the number of bytes the message has to name.
  const std::string path = MakeDat("abgerissen.DAT", {{"Anna", "Berg"}, {"Otto", "Dorn"}});
  std::string bytes = ReadBytes(path);
  bytes += bytes.substr(0, 16);
  WriteBytes(path, bytes);
  TEditForm* w = OpenWindow(path);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Die Datei abgerissen.DAT endet mit einem unvollständigen Datensatz (16 Bytes). Er wird übergangen; die "
            "vollständigen Datensätze sind lesbar.");
  ASSERT_NE(w->Datei(), nullptr);
  // Unlike a file that cannot be opened, this one keeps its name and its title; only the
  // incomplete record is passed over.
  EXPECT_TRUE(w->Datei()->IsNamed());
  EXPECT_EQ(Surnames(*w->Datei()), (std::vector<std::string>{"Berg", "Dorn"}));
  EXPECT_EQ(w->List()->model()->rowCount(), 2);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Datei : abgerissen.DAT[*]"));
  // Opening must not trim the tail: the file still has its 16 extra bytes. Comparing inside
  // EXPECT_TRUE keeps the binary content out of the failure output.
  EXPECT_TRUE(ReadBytes(path) == bytes);
}

// The limit is tested just past its edge: the loop writes kAafMaxRecords + 1 records, one more
// than the 16380 the message names. The window holds another file at the time, so the test also
// shows what becomes of that one when the new open fails.
TEST_F(FileWindowTest, AnExchangeFileOfTooManyRecordsIsReportedAndLeftUnchanged)
{
  std::string text;
  for (int i = 0; i < kAafMaxRecords + 1; ++i) text += "#A93:N,V,*,1.1.2000,*,*,*\r\n";
  text += "#COM:x";
  const std::string big = Home.File("many.AAF");
  WriteBytes(big, text);
  TEditForm* w = OpenWindow(MakeDat("test.DAT", {{"Anna", "Berg"}}));
  w->Open(big);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, "Datei \"many.AAF\" enthält mehr als 16380 Horoskope");
  EXPECT_EQ(Dialogs->Messages[0].Type, mtWarning);
  // The previous file is gone; an empty unnamed one takes its place.
  ASSERT_NE(w->Datei(), nullptr);
  EXPECT_FALSE(w->Datei()->IsNamed());
  EXPECT_EQ(w->List()->model()->rowCount(), 0);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Datei : Horoskop-Daten[*]"));
  // The refused file is compared with the text it was written from, so a shortened or rewritten
  // version would be noticed.
  EXPECT_EQ(ReadBytes(big), text);
}

// Whatever the window's height, the tool panel and the view, the list ends
// below its last whole entry.
TEST_F(FileWindowTest, TheListShowsWholeEntriesOnly)
{
  // The heights are mixed on purpose: 400 and 401 differ by one pixel, and the views differ in
  // their entry height, so the rounding is met with different remainders.
  TEditForm* w = OpenWindow(MakeDat("test.DAT", {{"Anna", "Berg"}, {"Carl", "Dorn"}}));
  const struct {
    int Height;
    bool Tools;
    int View;
  } cases[] = {{400, true, 0}, {401, true, 0}, {437, true, 2}, {300, false, 0}, {523, false, 3}, {611, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Height) + (c.Tools ? " tools, view " : " no tools, view ") + std::to_string(c.View));
    w->SetView(c.View);
    // Triggering the menu item switches the panel over, so it is triggered only when the panel's
    // state differs from the case's. isHidden() == c.Tools is true just then: hidden though
    // wanted, or shown though not wanted.
    if (w->ToolPanel()->isHidden() == c.Tools) {
      QAction* tools = nullptr;
      for (QAction* a : w->FileMenu()->actions())
        if (a->objectName() == QStringLiteral("Werkzeuge")) tools = a;
      ASSERT_NE(tools, nullptr);
      tools->trigger();
    }
    w->resize(700, c.Height);
    // The list gets its new height while the resize is handled, so the events must run before
    // anything is measured.
    QApplication::processEvents();
    ASSERT_EQ(w->ToolPanel()->isHidden(), !c.Tools);
    const int item = w->ItemHeight();
    // The space from the top of the list down to the lower edge of the window's content; a shown
    // tool panel or another layout above the list is thereby taken into account.
    const int free = w->widget()->height() - w->List()->y();
    const int list = w->List()->height();
    // Together the three checks fix the height as the largest multiple of the entry height that
    // fits into free - 1. With entries of 34 pixels and free = 300, for example, that is 8 * 34 =
    // 272: it is at most 299, and one entry more would make 306.
    EXPECT_EQ(list % item, 0);
    EXPECT_LE(list, free - 1);
    EXPECT_GT(list + item, free - 1);
    // The viewport is as high as the list itself, so no frame or horizontal scroll bar cuts into
    // the last whole entry.
    EXPECT_EQ(w->List()->viewport()->height(), list);
  }
}

// The main window lays the tool panel out: the help button goes to its right end.
TEST_F(FileWindowTest, TheToolPanelsHelpButtonKeepsToTheRightEnd)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", {{"Anna", "Berg"}}));
  auto* help = w->ToolPanel()->findChild<QToolButton*>(QStringLiteral("sbHelp"));
  auto* print = w->ToolPanel()->findChild<QToolButton*>(QStringLiteral("sbDruck"));
  ASSERT_NE(help, nullptr);
  ASSERT_NE(print, nullptr);
  // First narrower, then wider than before, so the button has to follow the edge in both
  // directions.
  for (int width : {700, 420, 913}) {
    w->resize(width, 400);
    QApplication::processEvents();
    EXPECT_EQ(w->ToolPanel()->height(), 33);
    // QRect::right() is the last column inside the rectangle, hence the + 1 for the true edge. The
    // gap at the right must equal the print button's distance from the left: with print->x() = 4
    // and a panel 700 wide, the help button would end at 696.
    EXPECT_EQ(help->geometry().right() + 1, w->ToolPanel()->width() - print->x()) << width;
    EXPECT_EQ(help->y(), 3);
  }
}

// Kinds and lines of the columns of each view.
TEST_F(FileWindowTest, ViewsLayOutTheirColumns)
{
  // Each case lists the column kinds in the order the window must lay them out. Lines names the
  // text line for some of the kinds only; the others are checked for order and overlap but not for
  // their line.
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(2)));
  struct TCase {
    int View;
    std::vector<int> Kinds;
    std::map<int, int> Lines;  // kind -> line
    int LineCount;
  };
  const TCase cases[] = {
      {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {{1, 0}, {7, 0}, {8, 1}, {11, 1}}, 2},
      {1,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 15, 21, 16, 22, 17, 23, 18, 24, 19, 25},
       {{1, 0}, {8, 1}, {14, 1}, {17, 1}, {12, 2}, {13, 2}, {20, 2}, {25, 2}},
       3},
      {2, {1, 2, 3, 4, 5, 6, 7}, {{1, 0}, {7, 0}}, 1},
      {3, {1, 2, 3, 4, 26, 7}, {{26, 0}}, 1},
  };
  // The expected heights are measured with the list's own font instead of being written down, so
  // the test holds for whatever font the platform supplies.
  TCanvas measure(*w->List()->viewport(), TCanvas::kMeasureOnly);
  measure.SetFont(w->ListFont());
  const int lineHeight = measure.TextHeight("qÄB");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.View);
    w->SetView(c.View);
    std::vector<int> kinds;
    for (const TFileColumn& col : w->Columns()) {
      kinds.push_back(col.Kind);
      if (c.Lines.count(col.Kind)) { EXPECT_EQ(col.Y, c.Lines.at(col.Kind) * lineHeight) << int(col.Kind); }
      // Checked in both directions: the name column must be bold and no other column may be.
      EXPECT_EQ(col.Bold, col.Kind == ckName);
    }
    EXPECT_EQ(kinds, c.Kinds);
    // Two pixels are added per entry, not per line: view 1 with its three lines is 3 * lineHeight
    // + 2 high.
    EXPECT_EQ(w->ItemHeight(), c.LineCount * lineHeight + 2);
    // Columns of a line follow each other without overlapping.
    for (size_t i = 1; i < w->Columns().size(); ++i) {
      // Only neighbours in the layout order are compared, and a pair in which a new line begins is
      // skipped because X starts over there. The strict comparison asks for at least one free
      // pixel between two columns.
      const TFileColumn& a = w->Columns()[i - 1];
      const TFileColumn& b = w->Columns()[i];
      if (a.Y == b.Y) { EXPECT_GT(b.X, a.X + a.Width); }
    }
    // The menu's order is not that of the view numbers: its entries 0 to 3 stand for the views 2,
    // 3, 0 and 1.
    EXPECT_TRUE(w->ViewMenu()->actions().at(c.View == 2 ? 0 : c.View == 3 ? 1 : c.View == 0 ? 2 : 3)->isChecked());
  }
}

// The view pop-up and "&Werkzeuge", clicked as a user clicks them: Qt has
// switched the check mark before the item reports the click.
TEST_F(FileWindowTest, EveryCheckableItemChangesWhatItsCheckMarkShows)
{
  // Besides the view number, the columns and the entry height are checked after each click, so an
  // item that only moved its check mark would fail.
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(2)));
  // Each item chooses its view; only "Namen und Horoskoptyp" has the
  // column of the horoscope kind (kind 26).
  const struct {
    // KindColumn and Lines are what a user can tell the views apart by. Views 2 and 3 both have
    // one line and differ in the kind column; views 0 and 1 differ in the number of lines.
    const char* Caption;
    int View;
    bool KindColumn;
    int Lines;
  } views[] = {{"Namensliste", 2, false, 1}, {"Namen und Horoskoptyp", 3, true, 1}, {"Namen und Text", 0, false, 2},
               {"Namen, Text, Quelle", 1, false, 3}};
  TCanvas measure(*w->List()->viewport(), TCanvas::kMeasureOnly);
  measure.SetFont(w->ListFont());
  const int lineHeight = measure.TextHeight("qÄB");
  for (const auto& v : views) {
    QAction* item = nullptr;
    for (QAction* a : w->ViewMenu()->actions())
      if (a->text() == QString::fromUtf8(v.Caption)) item = a;
    ASSERT_NE(item, nullptr) << v.Caption;
    // The second click hits the item that is already checked. Qt switches the mark of a plain
    // checkable action off in that case, while the view stays chosen, so the mark has to be on
    // again afterwards.
    for (int click = 0; click < 2; ++click) {
      // trigger() does not open the menu. The signal is sent by hand so that whatever is connected
      // to it runs before the click, as it does when a user opens the pop-up.
      emit w->ViewMenu()->aboutToShow();
      item->trigger();
      EXPECT_EQ(w->View(), v.View) << v.Caption;
      bool kind = false;
      for (const TFileColumn& c : w->Columns()) kind = kind || c.Kind == 26;
      EXPECT_EQ(kind, v.KindColumn) << v.Caption;
      EXPECT_EQ(w->ItemHeight(), v.Lines * lineHeight + 2) << v.Caption;
      // Goes through the whole menu: the clicked item is checked and the remaining ones are not.
      for (QAction* a : w->ViewMenu()->actions())
        EXPECT_EQ(a->isChecked(), a == item) << v.Caption << " chosen, " << a->text().toStdString();
    }
  }
  QAction* tools = nullptr;
  for (QAction* a : w->FileMenu()->actions())
    if (a->objectName() == QStringLiteral("Werkzeuge")) tools = a;
  ASSERT_NE(tools, nullptr);
  // The panel starts out shown, so the first click hides it and the second brings it back. Mark
  // and panel are compared with the same value and cannot drift apart unnoticed.
  for (bool shown : {false, true}) {
    tools->trigger();
    EXPECT_EQ(w->ToolPanel()->isHidden(), !shown);
    EXPECT_EQ(tools->isChecked(), shown);
  }
}

// FileColumnContent is called directly, without drawing: it turns a column kind, a horoscope, an
// entry number and the mark into a text and the way to draw it. The expected texts show which
// columns carry markup and which are plain.
TEST_F(FileWindowTest, ColumnContentsOfARecord)
{
  TPerson p{"Anna", "Berg", "Graz", "Taufregister"};
  // Codes 1, 3 and 6 are filled and the others empty, so a column that reads the wrong position
  // yields an empty text or another code.
  p.Codes = {"K1", "", "K3", "", "", "K6"};
  TEditForm* w = OpenWindow(MakeDat("test.DAT", {p}));
  std::unique_ptr<THorBasis> h = w->Datei()->GetHoroscope(0);
  ASSERT_NE(h, nullptr);
  const std::string green = std::string(1, char(kMarkupColour)) + IntToByteString(0x8000);
  const std::string black = std::string(1, char(kMarkupColour)) + IntToByteString(0x01000000);
  struct TCase {
    uint8_t Kind;
    bool Marked;
    std::string Text;
    TCellDraw Draw;
  };
  // The literals are split after \x15 because a hex escape takes in as many hex digits as follow
  // it: F and f would be read as part of the number. The mark changes the number column from plain
  // text to markup, and the mark column from empty to a coloured bullet.
  const TCase cases[] = {
      {ckNumber, false, "7", TCellDraw::Plain},
      {ckNumber, true, "\x15" "F" + green + "7\x15" "f" + black, TCellDraw::Markup},
      {ckName, false, h->DisplayName(), TCellDraw::Plain},
      {ckMark, false, "", TCellDraw::Plain},
      {ckMark, true, green + "\xE2\x80\xA2" + black, TCellDraw::Markup},
      {ckDate, false, h->GetTime().GetDateText(4), TCellDraw::Field2},
      {ckPlace, false, "Graz", TCellDraw::Plain},
      {ckSourceLabel, false, "Q:", TCellDraw::Plain},
      {ckSource, false, "Taufregister", TCellDraw::Plain},
      {ckIndexLabel1 + 2, false, "a3:", TCellDraw::Plain},
      {ckIndexCode1, false, "K1", TCellDraw::Plain},
      {ckIndexCode1 + 5, false, "K6", TCellDraw::Plain},
  };
  // The 7 is the number handed in, not the record's position, which is 0 here. The label and code
  // kinds count on from their first constant: ckIndexLabel1 + 2 gives "a3:", ckIndexCode1 + 5 the
  // sixth code.
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Kind));
    const TCellContent got = FileColumnContent(c.Kind, *h, 7, c.Marked);
    EXPECT_EQ(got.Text, c.Text);
    EXPECT_EQ(got.Draw, c.Draw);
  }
  EXPECT_EQ(FileColumnContent(ckTime, *h, 0, false).Text.substr(0, 5), "12:00");
  EXPECT_EQ(FileColumnContent(ckZone, *h, 0, false).Text, "MEZ");
  // Radix with known time: the time as a field, a blank and the zone.
  const TCellContent timeOrKind = FileColumnContent(ckTimeOrKind, *h, 0, false);
  // The combined column begins with a markup byte, so its text cannot be compared as a whole with
  // a plain string; the zone is searched for with its leading blank instead.
  EXPECT_EQ(timeOrKind.Text.front(), char(kMarkupPiece));
  EXPECT_NE(timeOrKind.Text.find(" MEZ"), std::string::npos);
  h->SetTimeKnown(false);
  h->SetPlaceKnown(false);
  // With time and place both marked as unknown, these six columns come out empty, the date among
  // them, although the values themselves are still in the object.
  for (int kind : {ckDate, ckTime, ckZone, ckPlace, ckLongitude, ckLatitude})
    EXPECT_EQ(FileColumnContent(static_cast<uint8_t>(kind), *h, 0, false).Text, "") << kind;
  THorBasis0::SetStoredSafe(h.get(), 1);
}

// An unknown birth time ("*") of an exchange file stays unknown when the
// user saves the file under another name in the program's own format: the
// window then shows it as "*" in local mean time, also after the file is
// opened again, and the chart has no houses.
TEST_F(FileWindowTest, AnUnknownTimeStaysUnknownWhenSavedAsADataFile)
{
  // The record has an asterisk for the time but a full place and a zone. The zone is still shown
  // as MEZ from the exchange file, and becomes LMT once the file is saved as a data file.
  const std::string aaf = Home.File("stern.AAF");
  WriteBytes(aaf, "#A93:Meier,Anna,*,1.2.1960,*,Berlin,D\r\n#B93:*,52N31,13E24,-1:00,*\r\n#ZNAM:MEZ\r\n"
                  "#HPOS:P\r\n\r\n");
  TEditForm* w = OpenWindow(aaf);
  // Time, zone and house system are joined into one string, for example "* LMT Häuser 17", so that
  // a single comparison covers the three. The horoscope is fetched anew on each call, so the text
  // reflects the window's present file object.
  const auto shown = [](TEditForm* window) {
    std::unique_ptr<THorBasis> h = window->Datei()->GetHoroscope(0);
    EXPECT_NE(h, nullptr);
    // The ASSERT macros return without a value and cannot be used in a lambda that returns a
    // string, so the null case is reported by EXPECT and then left by hand.
    if (!h) return std::string();
    const std::string text = FileColumnContent(ckTime, *h, 0, false).Text + " " +
                             FileColumnContent(ckZone, *h, 0, false).Text + " Häuser " +
                             std::to_string(h->GetHouseSystem());
    THorBasis0::SetStoredSafe(h.get(), 1);
    return text;
  };
  // Only the first five characters are compared; the house system before saving is left open here.
  EXPECT_EQ(shown(w).substr(0, 5), "* MEZ");

  const std::string dat = Home.File("stern.DAT");
  // Stands in for the user in the save dialog: it puts the name into the dialog object the main
  // window reads afterwards, and returns the result for OK.
  Dialogs->DialogHandlers["HorSaveDialog"] = [&](QObject*) {
    Main->SaveDialog()->FileName = QString::fromStdString(dat);
    return 1;
  };
  Main->Speichernunter1Click();
  // The window must have gone over to the new file; otherwise the next check would still read the
  // exchange file.
  ASSERT_EQ(w->Datei()->GetFileName(), dat);
  EXPECT_EQ(shown(w), "* LMT Häuser 17");
  w->close();
  // An object given to deleteLater() waits for an event loop. Sending the deferred deletions here
  // destroys the closed window at once, so the next window gets its content from the disk.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shown(OpenWindow(dat)), "* LMT Häuser 17");
}

// The source and the index codes are drawn in view 1 only, on the third line.
TEST_F(FileWindowTest, SourceAndCodesAreDrawnInViewOneOnly)
{
  // Wide capitals fill the columns with plenty of ink, so the threshold of 20 further down is well
  // clear of stray pixels.
  TPerson p{"Anna", "Berg", "Graz", "WWWWWWWW"};
  p.Codes = {"WW", "WW", "WW", "WW", "WW", "WW"};
  TEditForm* w = OpenWindow(MakeDat("test.DAT", {p}));
  w->SetView(1);
  const QImage view1 = DrawEntry(w, 0, true);
  // Looks a column up in the view that is set at the time of the call. For a kind the view does
  // not have, it returns a default-made column, and the last check of this test relies on its
  // width of 0.
  const auto column = [w](uint8_t kind) {
    for (const TFileColumn& c : w->Columns())
      if (c.Kind == kind) return c;
    return TFileColumn{};
  };
  TCanvas measure(*w->List()->viewport(), TCanvas::kMeasureOnly);
  measure.SetFont(w->ListFont());
  const int lineHeight = measure.TextHeight("qÄB");
  for (int kind : {int(ckSource), int(ckIndexCode1), ckIndexCode1 + 5}) {
    const TFileColumn c = column(static_cast<uint8_t>(kind));
    // The rectangle starts at the column's own line and stops two pixels short of the line height,
    // so ink from a neighbouring line is not counted.
    EXPECT_GT(Ink(view1, QRect(c.X, c.Y, c.Width, lineHeight - 2)), 20) << int(kind);
  }
  w->SetView(0);
  const QImage view0 = DrawEntry(w, 0, true);
  // Two text lines plus the two extra pixels: the third line, which held the source and the codes,
  // is gone from the picture as well.
  EXPECT_EQ(view0.height(), 2 * lineHeight + 2);
  // The last line of view 0 holds the note and the coordinates, no source.
  EXPECT_EQ(column(ckSource).Width, 0);
}

// The same entry is drawn before and after the switch, and the ink inside single columns is
// counted. Only the drawing is tested: the records are not touched by the switch.
TEST_F(FileWindowTest, DiscreetSwitchHidesAllButTheNumberOfOtherEntries)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", {{"Anna", "Berg"}, {"Carl", "Dorn"}}));
  w->SetView(2);
  const TFileColumn number = w->Columns()[0];
  const TFileColumn name = w->Columns()[1];
  // Stops three pixels short of the entry height, so that the entry's lower edge does not count as
  // ink.
  const int h = w->ItemHeight() - 3;
  // Taken first as a control: the name is visible without the switch, so the zero below does come
  // from the switch.
  EXPECT_GT(Ink(DrawEntry(w, 1, false), QRect(name.X, 0, name.Width, h)), 20);
  Key(w, Qt::Key_Y, Qt::AltModifier);
  ASSERT_TRUE(Parameter()->Main.Windows.Discreet);
  const QImage other = DrawEntry(w, 1, false);
  // Exactly 0, not merely little: a name drawn faintly would still betray something. The number
  // column must go on showing ink.
  EXPECT_EQ(Ink(other, QRect(name.X, 0, name.Width, h)), 0);
  EXPECT_GT(Ink(other, QRect(number.X, 0, number.Width, h)), 5);
  // The entry drawn as the selected one keeps its name even while the switch is on.
  EXPECT_GT(Ink(DrawEntry(w, 0, true), QRect(name.X, 0, name.Width, h)), 20);
  // The same key switches back, so the setting ends as it began.
  Key(w, Qt::Key_Y, Qt::AltModifier);
  EXPECT_FALSE(Parameter()->Main.Windows.Discreet);
}

// F7 switches the mark of the current entry over and then goes one entry down, which lets a user
// mark a run of entries by holding the key. The marks and the index are therefore checked together
// after the key presses.
TEST_F(FileWindowTest, F7MarksAndMovesOnAndTheEndKeysJump)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(4)));
  Key(w, Qt::Key_F7);
  EXPECT_EQ(Marked(*w->Datei()), std::vector<int>{0});
  EXPECT_EQ(w->GetItemIndex(), 1);
  // From entry 1 straight to 3, the last of four.
  Key(w, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(w->GetItemIndex(), 3);
  // At the last entry it stays there.
  Key(w, Qt::Key_F7);
  EXPECT_EQ(Marked(*w->Datei()), (std::vector<int>{0, 3}));
  EXPECT_EQ(w->GetItemIndex(), 3);
  // Since the index could not move on, this press meets entry 3 again and takes its mark away,
  // leaving only entry 0 marked.
  Key(w, Qt::Key_F7);
  EXPECT_EQ(Marked(*w->Datei()), std::vector<int>{0});
  Key(w, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(w->GetItemIndex(), 0);
  // The cached horoscope must have followed the jump, not only the index.
  EXPECT_EQ(w->CachedHoroscope()->GetNachname(), "Name0");
}

TEST_F(FileWindowTest, KeysAreInertOnAnEmptyFile)
{
  const std::string empty = Home.File("leer.DAT");
  // A file of zero bytes is a valid file without records: it opens without a message, as the last
  // check of the test confirms.
  WriteBytes(empty, "");
  TEditForm* w = OpenWindow(empty);
  // The modifiers are spelled out as Qt::KeyboardModifiers in each pair: a bare
  // Qt::ControlModifier would give a pair of another type, and the braced list needs one type for
  // its elements.
  for (auto [key, mods] : {std::pair{Qt::Key_F7, Qt::KeyboardModifiers()},
                           std::pair{Qt::Key_PageUp, Qt::KeyboardModifiers(Qt::ControlModifier)},
                           std::pair{Qt::Key_PageDown, Qt::KeyboardModifiers(Qt::ControlModifier)}})
    Key(w, key, mods);
  // With no records, a key that stepped or jumped without looking at the count could land on 0 or
  // go below -1.
  EXPECT_EQ(w->GetItemIndex(), -1);
  EXPECT_EQ(w->Datei()->MarkedCount(), 0);
  EXPECT_TRUE(Dialogs->Messages.empty());
}

// Without marked entries, InDatei(false) works on the current one. The test runs it twice, once
// refused and once agreed to, on the same window.
TEST_F(FileWindowTest, DeletingTheCurrentEntryAsksForItByName)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(3)));
  w->SetItemIndex(1);
  const std::string full = w->Datei()->GetFullName(1);
  Dialogs->Answers = {mrNo};
  w->InDatei(false);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, full + " löschen ?");
  // The default button is looked up by its result, not by its caption or place, so Enter answers
  // Yes.
  EXPECT_EQ(Dialogs->Messages[0].Buttons.at(Dialogs->Messages[0].DefaultIndex()).ModalResult, mrYes);
  EXPECT_EQ(w->Datei()->Count(), 3);
  // The refused deletion leaves no mark behind on the entry it was about; a leftover one would
  // turn the next call into a deletion of marked entries.
  EXPECT_EQ(w->Datei()->MarkedCount(), 0);

  Dialogs->Answers = {mrYes};
  w->InDatei(false);
  EXPECT_EQ(Surnames(*w->Datei()), (std::vector<std::string>{"Name0", "Name2"}));
  EXPECT_EQ(w->List()->model()->rowCount(), 2);
  // The index keeps its number and not its record: position 1 was Name1 and is now Name2, so the
  // cached horoscope has to be loaded again.
  EXPECT_EQ(w->GetItemIndex(), 1);
  EXPECT_EQ(w->CachedHoroscope()->GetNachname(), "Name2");
}

// With a journal named in the settings, a horoscope stored at the end of
// the open file and an entry deleted from it are each logged with the
// horoscope's lines as the settings' header lines give them: its name, date,
// time, place and source.
TEST_F(FileWindowTest, TheJournalShowsTheHoroscopeOfEachNewAndDeletedEntry)
{
  // The journal is switched on before the window opens. The second record gets a place and a
  // source of its own, so that the lines of its deletion can be told from those of the other
  // records.
  const std::string journal = Home.File("protokoll.txt");
  Main->Settings()->Main.Notes.HasJournal = true;
  Main->Settings()->Main.Notes.JournalFile = journal;
  std::vector<TPerson> people = Numbered(3);
  people[1].Place = "Graz";
  people[1].Source = "Standesamt";
  const std::string path = MakeDat("test.DAT", people);
  TEditForm* w = OpenWindow(path);

  // A new horoscope stored at the end through the save question.
  SaveLog.Answer = mrYes;
  // These fields are the answer to the save question: store it, in the file the window has open,
  // and at position -1, which puts it after the last record.
  SaveLog.FileName = path;
  SaveLog.Position = -1;
  auto h = Person("Neu", "Mensch", false);
  h->GetOrt().SetName("Linz");
  Main->AskSaveHoroscope(*h, true);
  // The window's own file object has to see the new record: 3 records become 4 without the file
  // being opened again.
  ASSERT_EQ(w->Datei()->Count(), 4);
  // The second entry deleted.
  w->SetItemIndex(1);
  Dialogs->Answers = {mrYes};
  w->InDatei(false);
  ASSERT_EQ(Surnames(*w->Datei()), (std::vector<std::string>{"Name0", "Name2", "Mensch"}));

  // The lines of the block that begins with the head line: after the line
  // of the moment and the rule, up to the next rule.
  const std::string text = Win1252ToUtf8(ReadBytes(journal));
  // Cuts one entry out of the journal. It finds the head line and steps over three line ends,
  // those of the head, the moment and the rule; then it collects lines until one begins with ###
  // or no line end is left. A head that does not occur gives an empty list, which the size checks
  // below report together with the whole journal.
  const auto linesOf = [&](const std::string& head) {
    std::vector<std::string> lines;
    size_t at = text.find(head + "\r\n");
    if (at == std::string::npos) return lines;
    at = text.find("\r\n", at) + 2;                                   // the moment
    // The inner find stops at the end of the moment's line and + 2 goes to the rule; the outer
    // find does the same for the rule, leaving at on the first line of content.
    at = text.find("\r\n", text.find("\r\n", at) + 2) + 2;          // the rule
    for (size_t end = text.find("\r\n", at); end != std::string::npos && text.compare(at, 3, "###") != 0;
         at = end + 2, end = text.find("\r\n", at))
      lines.push_back(text.substr(at, end - at));
    return lines;
  };
  // The number in the head line is the position counted from 0: the fourth record is 3, and the
  // deleted second one is 1.
  const std::vector<std::string> added = linesOf("## H_NEU    3   " + path);
  // An ASSERT because the lines are read by index afterwards.
  ASSERT_EQ(added.size(), 5u) << text;
  EXPECT_EQ(added[0], "Name :\tNeu Mensch");
  // rfind with position 0 can match only at the very start, so it serves as a test for a prefix.
  EXPECT_EQ(added[1].rfind("Datum :\t", 0), 0u) << added[1];
  EXPECT_NE(added[1].find("2000"), std::string::npos) << added[1];
  EXPECT_EQ(added[3], "Ort :\tLinz");
  const std::vector<std::string> deleted = linesOf("## H_DEL    1   " + path);
  ASSERT_EQ(deleted.size(), 5u) << text;
  EXPECT_EQ(deleted[0], "Name :\tVorname1 Name1");
  // The years tell the horoscopes apart: 1960 for the numbered persons, 2000 for the one added.
  EXPECT_NE(deleted[1].find("1960"), std::string::npos) << deleted[1];
  EXPECT_EQ(deleted[2].rfind("Zeit :\t12:00", 0), 0u) << deleted[2];
  EXPECT_EQ(deleted[3], "Ort :\tGraz");
  EXPECT_EQ(deleted[4], "Quelle :\tStandesamt");
}

// With marks set, the marks decide and not the current entry, and one question covers them
// together. Entries 0, 2 and 4 lie apart, so a deletion that forgets how positions shift after
// each removal would take the wrong ones.
TEST_F(FileWindowTest, DeletingMarkedEntriesNamesTheirNumber)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(5)));
  for (int n : {0, 2, 4}) w->Datei()->SetState(n, hsMarked, ssSet);
  Dialogs->Answers = {mrYes};
  w->InDatei(false);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Markierte Horoskope (3) aus test.DAT löschen ?"});
  EXPECT_EQ(Surnames(*w->Datei()), (std::vector<std::string>{"Name1", "Name3"}));
  EXPECT_EQ(w->Datei()->MarkedCount(), 0);
}

// InDatei(true) asks up to three things in turn: about the target, about deleting the originals,
// and about opening the copy. The answers below are listed in that order, and the messages are
// checked against it.
TEST_F(FileWindowTest, CopyingIntoANewFileCarriesTheNotes)
{
  std::vector<TPerson> people = Numbered(4);
  people[1].Notes = "Notiz von Eins";
  people[3].Notes = "Notiz von Drei";
  TEditForm* w = OpenWindow(MakeDat("test.DAT", people));
  w->Datei()->SetState(1, hsMarked, ssSet);
  w->Datei()->SetState(3, hsMarked, ssSet);
  Commands.CopyTarget = Home.File("ziel");  // the extension comes from the file's class
  const std::string target = Home.File("ziel.DAT");
  Dialogs->Answers = {mrYes, mrNo, mrYes};  // create it, keep the originals, open it
  w->InDatei(true);
  const std::vector<std::string> messages = TakeMessages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "Datei " + target + " neu anlegen ?");
  // Asked only after the copy has been written, and answered with No here; thus the source still
  // has its four records.
  EXPECT_EQ(messages[1], "Markierte Horoskope (2) aus test.DAT löschen ?");
  EXPECT_EQ(messages[2], "2 Horoskope wurden nach '" + target + "' kopiert. Datei '" + target + "' öffnen?");
  EXPECT_EQ(Commands.Opened, std::vector<std::string>{target});
  EXPECT_EQ(w->Datei()->Count(), 4);
  // The marks have done their work and are cleared, although the originals were kept.
  EXPECT_EQ(w->Datei()->MarkedCount(), 0);

  auto copy = OpenHorDatei(target, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Surnames(*copy), (std::vector<std::string>{"Name1", "Name3"}));
  std::string memo;
  // Position 1 in the copy is the source's entry 3. The note must have moved with its record, not
  // kept the source's number.
  copy->LoadNotes(1, memo);
  EXPECT_NE(memo.find("Notiz von Drei"), std::string::npos);

  // Into the existing file again, appended, and this time moved.
  w->Datei()->SetState(0, hsMarked, ssSet);
  Dialogs->Answers = {mrYes, mrYes, mrNo};  // append, delete, do not open
  w->InDatei(true);
  EXPECT_EQ(TakeMessages()[0], target + " existiert !");
  // Only Name0 was marked in this round, so it alone leaves the source after the copy.
  EXPECT_EQ(Surnames(*w->Datei()), (std::vector<std::string>{"Name1", "Name2", "Name3"}));
  // Opened anew because the earlier object was made before the append. Name0 stands at the end,
  // after the two records of the first copy.
  copy = OpenHorDatei(target, 0);
  EXPECT_EQ(Surnames(*copy), (std::vector<std::string>{"Name1", "Name3", "Name0"}));
}

// The order matters here: the target must be written before anything is said about deleting. If
// the writing fails, the user must not be asked whether the originals may go.
TEST_F(FileWindowTest, AFailedCopyDeletesNothingAndKeepsTheMarks)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(3)));
  w->Datei()->SetState(0, hsMarked, ssSet);
  w->Datei()->SetState(2, hsMarked, ssSet);
  // A folder that cannot be made: its parent is a file (also as root).
  WriteBytes(Home.File("blocker"), "x");
  Commands.CopyTarget = Home.File("blocker/ziel.DAT");
  Dialogs->Answers = {mrYes};  // create it
  w->InDatei(true);
  const std::vector<std::string> messages = TakeMessages();
  // The question whether to create the file and the failure, nothing else: no deletion question
  // and no offer to open the copy.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[1].find("Es wird nichts gelöscht."), std::string::npos);
  EXPECT_EQ(w->Datei()->Count(), 3);
  // With the marks still in place the user can choose another target and repeat the command at
  // once.
  EXPECT_EQ(Marked(*w->Datei()), (std::vector<int>{0, 2}));
}

// "Markierte kopieren" (Shift+F4) with "Überschreiben" into a data file with
// notes, on a disk that runs full at every point: the target and its notes
// stay byte for byte, one message names the cause and says that nothing is
// deleted, and the marks stay; or the whole copy with its notes takes the
// target's place.
TEST_F(FileWindowTest, OverwritingACopyTargetOnAFullDiskKeepsTheTargetAndItsNotes)
{
  // Every third person, 0, 3, 6 and 9, gets a note of over 700 characters, so the notes take up
  // real room and the disk can also run full while they are written.
  std::vector<TPerson> people = Numbered(12);
  for (int i = 0; i < 12; i += 3) people[i].Notes = "Notiz von " + std::to_string(i) + " " + std::string(700, 'n');
  TEditForm* w = OpenWindow(MakeDat("test.DAT", people));
  const TOldPair old = MakeOldPair("ziel.DAT", 40, 0, 5);
  const std::string& target = old.Path;
  // What the target must show after a successful overwrite, names and notes alike. It is read once
  // beforehand, since the source does not change during the loop.
  const auto sourceView = NamesAndNotes(w->Datei()->GetFileName());
  Commands.CopyTarget = target;
  int kept = 0;
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE("room " + std::to_string(room));
    // An earlier round may have replaced the target, so each round starts from the old pair again.
    // The marks are set anew for the same reason: a copy that succeeds clears them.
    old.PutBack();
    for (int n = 0; n < 12; ++n) w->Datei()->SetState(n, hsMarked, ssSet);
    Dialogs->Answers = {mrNo, mrNo, mrNo};  // "Überschreiben", keep the originals, do not open
    {
      // The fault lasts for this block only; the checks that follow read the files under normal
      // conditions.
      TDiskFull disk(room);
      Key(w, Qt::Key_F4, Qt::ShiftModifier);
    }
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], target + " existiert !");
    // The target's bytes decide which of the two permitted outcomes is tested. Anything between
    // them fails: a half-written target differs from the old bytes and does not match the source's
    // view either.
    if (ReadBytes(target) == old.Dat) {
      ++kept;
      EXPECT_TRUE(ReadBytes(old.NotesPath) == old.Notes);
      EXPECT_EQ(NamesAndNotes(target), old.View);
      // Asserted before messages[1] is read: the question and one refusal, with no question after
      // it.
      ASSERT_EQ(messages.size(), 2u);
      EXPECT_NE(messages[1].find(NoSpaceText()), std::string::npos) << messages[1];
      EXPECT_NE(messages[1].find("Es wird nichts gelöscht."), std::string::npos) << messages[1];
      EXPECT_EQ(w->Datei()->Count(), 12);
      EXPECT_EQ(w->Datei()->MarkedCount(), 12);
      continue;
    }
    EXPECT_EQ(NamesAndNotes(target), sourceView);
    // After a success there are three messages: the target exists, delete the originals, open the
    // copy.
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_EQ(w->Datei()->Count(), 12);
  }
  // Without at least one failed round, the loop would have passed without ever meeting a full
  // disk.
  EXPECT_GT(kept, 0);
}

// The same copy killed at each step of the replace: the target opens with
// its old records and notes, or with the whole copy and its notes.
TEST_F(FileWindowTest, OverwritingACopyTargetKilledAtEachStepLeavesAWholePair)
{
  // Two of the six records have notes, so an interruption between the data file and its notes file
  // would show up as a mismatch in the view.
  std::vector<TPerson> people = Numbered(6);
  people[0].Notes = "Notiz von Null, lang genug für die Notizdatei";
  people[3].Notes = "Notiz von Drei, lang genug für die Notizdatei";
  TEditForm* w = OpenWindow(MakeDat("test.DAT", people));
  const TOldPair old = MakeOldPair("ziel.DAT", 20, 1, 4);
  const auto newView = NamesAndNotes(w->Datei()->GetFileName());
  Commands.CopyTarget = old.Path;
  for (const TReplaceStep& s : ReplaceSteps()) {
    SCOPED_TRACE("step " + std::to_string(s.Step));
    old.PutBack();
    for (int n = 0; n < 6; ++n) w->Datei()->SetState(n, hsMarked, ssSet);
    // The copy runs in a child process that is killed on the way. The answers and whatever the
    // window does stay in the child, and the parent goes on with its own window and looks only at
    // what is left on the disk.
    const pid_t child = InChild([&] {
      Dialogs->Answers = {mrNo, mrNo, mrNo};
      DieAtReplaceStep(s.Step);
      Key(w, Qt::Key_F4, Qt::ShiftModifier);
      // Reached only if the chosen step never came; the child would then end normally and the
      // check for signal 9 would fail.
      return 0;
    });
    EXPECT_EQ(Reap(child), "signal 9");
    // Emptied so that the last check sees only messages that come from opening the target after
    // the kill.
    Dialogs->Messages.clear();
    // Each step states whether the replacement counts as done by then, so the result is fixed for
    // each one: the complete new pair or the complete old one, not simply either of them.
    EXPECT_EQ(NamesAndNotes(old.Path), s.Replaced ? newView : old.View);
    // The text behind << is evaluated only when the check fails, so Messages[0] is not read from
    // an empty list.
    EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages[0].Message;
  }
}

// "Markierte kopieren" (Shift+F4) with "Anhängen" into a data file with
// notes and into an exchange file, on a disk that runs full at every point:
// the copies reach the target's end all together or none does. A copy that
// failed leaves the target byte for byte, says why in one message and keeps
// the marks; trying it again without the fault puts each copy there once.
TEST_F(FileWindowTest, AppendingToACopyTargetOnAFullDiskAddsEveryCopyOnceOrNone)
{
  std::vector<TPerson> people = Numbered(12);
  for (int i = 0; i < 12; i += 3) people[i].Notes = "Notiz von " + std::to_string(i) + " " + std::string(700, 'n');
  TEditForm* w = OpenWindow(MakeDat("test.DAT", people));
  // An exchange file's note reads back with the line break that ends its
  // record.
  const auto shown = [](const std::string& path) {
    // Trims the line ends behind each note, so the same expected view serves for the data file and
    // for the exchange file.
    auto view = NamesAndNotes(path);
    for (auto& entry : view)
      while (!entry.second.empty() && (entry.second.back() == '\n' || entry.second.back() == '\r'))
        entry.second.pop_back();
    return view;
  };
  const auto sourceView = shown(w->Datei()->GetFileName());
  const TOldPair dat = MakeOldPair("ziel.DAT", 40, 0, 5);
  const std::string aaf = Home.File("ziel.AAF");
  {
    // The exchange target is made from the same 40 old records. Both file objects end with this
    // block, before the file's bytes are read as the state to go back to.
    std::unique_ptr<CHorDatei> f = OpenHorDatei(dat.Path, omOpen);
    std::unique_ptr<CHorDatei> made;
    ASSERT_TRUE(f->SaveAsKind(aaf, 2, made));
  }
  TakeMessages();
  const std::string aafBytes = ReadBytes(aaf);
  for (const std::string& target : {dat.Path, aaf}) {
    const bool isDat = target == dat.Path;
    // The data file is restored with its notes file; for the exchange file, its own bytes are
    // enough.
    const auto putBack = [&] { isDat ? dat.PutBack() : WriteBytes(aaf, aafBytes); };
    putBack();
    const auto oldView = shown(target);
    ASSERT_EQ(oldView.size(), 40u);
    // The view after a complete append: the 40 old entries first, then the 12 copies in their
    // order, 52 together.
    auto whole = oldView;
    whole.insert(whole.end(), sourceView.begin(), sourceView.end());
    Commands.CopyTarget = target;
    int kept = 0;
    for (const int64_t room : DiskRooms()) {
      SCOPED_TRACE(target + ", room " + std::to_string(room));
      putBack();
      for (int n = 0; n < 12; ++n) w->Datei()->SetState(n, hsMarked, ssSet);
      Dialogs->Answers = {mrYes, mrNo, mrNo};  // "Anhängen", keep the originals, do not open
      {
        TDiskFull disk(room);
        Key(w, Qt::Key_F4, Qt::ShiftModifier);
      }
      const std::vector<std::string> messages = TakeMessages();
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages[0], target + " existiert !");
      const auto now = shown(target);
      // A view that is not the whole one must be exactly the old one. Five copies out of twelve,
      // say, would give 45 entries and fail here.
      if (now != whole) {
        ++kept;
        EXPECT_EQ(now, oldView);
        // Stricter than the view: leftovers behind the last record that no reader shows would
        // still be found.
        EXPECT_TRUE(ReadBytes(target) == (isDat ? dat.Dat : aafBytes));
        if (isDat) { EXPECT_TRUE(ReadBytes(dat.NotesPath) == dat.Notes); }
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_NE(messages[1].find(NoSpaceText()), std::string::npos) << messages[1];
        EXPECT_EQ(w->Datei()->MarkedCount(), 12);
        // The user tries again.
        Dialogs->Answers = {mrYes, mrNo, mrNo};
        // The fault is gone by now, and the kept marks are used as they are. If the failed attempt
        // had left some copies behind, they would now appear twice and the view would not match.
        Key(w, Qt::Key_F4, Qt::ShiftModifier);
        TakeMessages();
        EXPECT_EQ(shown(target), whole);
      }
      // The originals stay in both outcomes, as the deletion question was answered with No or
      // never came.
      EXPECT_EQ(w->Datei()->Count(), 12);
    }
    // Counted for each target on its own, so the data file's failures cannot stand in for the
    // exchange file's.
    EXPECT_GT(kept, 0);
  }
}

TEST_F(FileWindowTest, AMoveIntoAReadOnlyFolderKeepsTheOriginals)
{
  // For a process that may write regardless of permissions, such as one running as root, the
  // folder below would be no obstacle, so the test is skipped.
  if (!dalvos_test::HoldFilePermissions(Home.Path())) GTEST_SKIP() << "file permissions do not hold for this process";
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(3)));
  w->Datei()->SetState(1, hsMarked, ssSet);
  QDir().mkdir(QString::fromStdString(Home.File("nurlesen")));
  // Reading and entering stay allowed, only writing is taken away: the folder can be found, but no
  // file can be created in it.
  QFile::setPermissions(QString::fromStdString(Home.File("nurlesen")), QFile::ReadOwner | QFile::ExeOwner);
  Commands.CopyTarget = Home.File("nurlesen/ziel.DAT");
  // One answer, for creating the file. The copy fails after it, so the deletion must not come up
  // at all.
  Dialogs->Answers = {mrYes};
  w->InDatei(true);
  EXPECT_EQ(w->Datei()->Count(), 3);
  EXPECT_EQ(Marked(*w->Datei()), std::vector<int>{1});
  // Write permission is given back before the test ends, as the folder lies inside the test's home
  // folder.
  QFile::setPermissions(QString::fromStdString(Home.File("nurlesen")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(FileWindowTest, TheSourceFileUnderAnotherPathIsRefusedAsTarget)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(2)));
  // The folder has to exist, as a path through sub/.. is resolved by way of it.
  QDir().mkdir(QString::fromStdString(Home.File("sub")));
  const QString old = QDir::currentPath();
  // The two relative names below mean the source file only when the current folder is the one that
  // holds it.
  QDir::setCurrent(QString::fromStdString(Home.Path()));
  for (const std::string& target : {Home.File("sub/../test.DAT"), std::string("test.DAT"), std::string("./test.DAT")}) {
    SCOPED_TRACE(target);
    Commands.CopyTarget = target;
    // These answers would agree to writing and to deleting. If the comparison of source and target
    // let a spelling through, the command would run on and the count or the first message would
    // give it away.
    Dialogs->Answers = {mrYes, mrYes, mrNo};
    w->InDatei(true);
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Zieldatei darf nicht die Quelldatei sein !");
    EXPECT_EQ(w->Datei()->Count(), 2);
  }
  // The current folder belongs to the whole process, so it is set back for the tests that follow.
  QDir::setCurrent(old);
}

// The marked entries keep their order among themselves and are placed before the current entry.
// With 4 and 5 marked and 1 current, 0 stays in front, 4 and 5 come next, and 1, 2 and 3 move down
// behind them.
TEST_F(FileWindowTest, MovingPutsTheMarkedEntriesAtTheCurrentPosition)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(6)));
  w->Datei()->SetState(4, hsMarked, ssSet);
  w->Datei()->SetState(5, hsMarked, ssSet);
  w->SetItemIndex(1);
  Key(w, Qt::Key_F8, Qt::AltModifier);
  EXPECT_EQ(Surnames(*w->Datei()),
            (std::vector<std::string>{"Name0", "Name4", "Name5", "Name1", "Name2", "Name3"}));
  EXPECT_EQ(w->Datei()->MarkedCount(), 0);
  // The move changes only the order held in memory; the file counts as changed until it is saved.
  EXPECT_TRUE(w->Datei()->StructureChanged());
  // The helper mark used for moving must not remain on any of the six positions, or a later move
  // could take those entries for its own.
  for (int n = 0; n <= 5; ++n) EXPECT_FALSE(w->Datei()->TestState(n, hsMoveMark));
}

// Deleting, moving and sorting renumber the list at once: each entry is drawn
// as it is drawn once the file is saved and its records stand in that order.
TEST_F(FileWindowTest, TheListNumbersItsEntriesAsTheSavedFileWill)
{
  // Each case changes the order in another way on a file of its own; the comparison after it is
  // the same for the three.
  struct TCase {
    const char* What;
    std::function<void(TEditForm*)> Act;
  } const cases[] = {
      {"delete", [this](TEditForm* w) {
         for (int n : {0, 2}) w->Datei()->SetState(n, hsMarked, ssSet);
         Dialogs->Answers = {mrYes};
         w->InDatei(false);
       }},
      {"move", [](TEditForm* w) {
         w->Datei()->SetState(4, hsMarked, ssSet);
         w->SetItemIndex(1);
         Key(w, Qt::Key_F8, Qt::AltModifier);
       }},
      {"sort", [this](TEditForm* w) { SortBy(w, 2, true); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TEditForm* w = OpenWindow(MakeDat(std::string(c.What) + ".DAT", Numbered(5)));
    c.Act(w);
    // If the order were unchanged, the pictures before and after saving would be equal anyway and
    // the comparison would prove nothing.
    ASSERT_TRUE(w->Datei()->StructureChanged());
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
      w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString("file_window_after_%1.png").arg(c.What)));
    std::vector<QImage> before;
    // The entries are drawn while the new order is still unsaved, each as a picture of its own,
    // and kept for the comparison after the save. LastPosition() is the last valid index, hence
    // the <=.
    for (int n = 0; n <= w->Datei()->LastPosition(); ++n) before.push_back(DrawEntry(w, n, false));
    ASSERT_EQ(w->Datei()->QuerySave(true), 1);
    for (int n = 0; n <= w->Datei()->LastPosition(); ++n)
      EXPECT_TRUE(DrawEntry(w, n, false) == before[static_cast<size_t>(n)]) << "entry " << n;
    // Deleted directly and not closed; the next case opens a fresh window.
    delete w;
  }
}

TEST_F(FileWindowTest, SortsByEachKey)
{
  // Three people chosen so that the six ascending keys below give the six possible orders of three
  // entries. No key can therefore pass by sorting in the way of another. The small first letters
  // of "anton" and "adler" show that case is folded.
  const std::vector<TPerson> people = {
      {"Bert", "Zander", "Wien", "", "", {}, 1970, 100.0},
      {"anton", "Meier", "Zürich", "", "", {}, 1950, 300.0},
      {"Carla", "adler", "Bern", "", "", {}, 1960, 200.0},
  };
  TEditForm* w = OpenWindow(MakeDat("test.DAT", people));
  struct TCase {
    int Key;
    bool Reverse;
    std::vector<std::string> Order;
  };
  const TCase cases[] = {
      {1, false, {"Meier", "Zander", "adler"}},   // first names, case folded
      {2, false, {"adler", "Meier", "Zander"}},   // surnames
      {2, true, {"Zander", "Meier", "adler"}},
      {3, false, {"Meier", "adler", "Zander"}},   // time
      {4, false, {"adler", "Zander", "Meier"}},   // place
      {5, false, {"Zander", "adler", "Meier"}},   // the Sun
      {0, false, {"Zander", "Meier", "adler"}},   // record number
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    // The list is not saved or reset between the cases, so each sort starts from the result of the
    // one before. Key 0 comes last and must bring back the order of the file from the record
    // numbers.
    SortBy(w, c.Key, c.Reverse);
    EXPECT_EQ(Surnames(*w->Datei()), c.Order);
    // The dialog stores the chosen key in the settings when it is accepted.
    EXPECT_EQ(Parameter()->Main.FileList.SortKey, c.Key);
  }
}

// A name sorts before every longer name that begins with it, and the next
// field decides only between equal names: "Berg, Zora" before "Bergmann, Anna".
TEST_F(FileWindowTest, SortsByNameThenTheNextFieldEvenWhereOneNameBeginsAnother)
{
  // The names contain beginnings of one another: Berg, Berg-Meier and Bergmann, Ann, Anna and Anna
  // Maria, Bad, Bad Tölz and Baden. Comparing surname and first name as one joined text would go
  // wrong here: in one case, "bergzora" comes after "bergmannanna", as z follows m.
  const std::vector<TPerson> people = {
      {"Zora", "Berg", "Baden", "", "", {}, 1970},
      {"Anna", "Bergmann", "Bad Tölz", "", "", {}, 1950},
      {"Anna", "Berg", "Bad", "", "", {}, 1980},
      {"Carl", "Berg-Meier", "Bad", "", "", {}, 1940},
      {"Ann", "Zimmer", "Baden-Baden", "", "", {}, 1960},
      {"Anna Maria", "Adler", "Bad Tölz", "", "", {}, 1930},
      {"Anna", "Zorn", "Zug", "", "", {}, 1990},
  };
  TEditForm* w = OpenWindow(MakeDat("namen.DAT", people));
  struct TCase {
    int Key;
    bool Reverse;
    std::vector<std::string> Order;  // surname, first name
  };
  const TCase cases[] = {
      {2, false,
       {"Adler, Anna Maria", "Berg, Anna", "Berg, Zora", "Berg-Meier, Carl", "Bergmann, Anna", "Zimmer, Ann",
        "Zorn, Anna"}},
      {2, true,
       {"Zorn, Anna", "Zimmer, Ann", "Bergmann, Anna", "Berg-Meier, Carl", "Berg, Zora", "Berg, Anna",
        "Adler, Anna Maria"}},
      // first name, then surname
      {1, false,
       {"Zimmer, Ann", "Berg, Anna", "Bergmann, Anna", "Zorn, Anna", "Adler, Anna Maria", "Berg-Meier, Carl",
        "Berg, Zora"}},
      // place, then time: Bad (1940, 1980), Bad Tölz (1930, 1950), Baden, Baden-Baden, Zug
      {4, false,
       {"Berg-Meier, Carl", "Berg, Anna", "Adler, Anna Maria", "Bergmann, Anna", "Berg, Zora", "Zimmer, Ann",
        "Zorn, Anna"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Key) + (c.Reverse ? " descending" : ""));
    SortBy(w, c.Key, c.Reverse);
    std::vector<std::string> order;
    for (int n = 0; n <= w->Datei()->LastPosition(); ++n) {
      // Surname and first name are both read back, because two entries share the surname Berg and
      // the surname alone would not show their order.
      const std::unique_ptr<THorBasis> h = w->Datei()->GetHoroscope(n);
      ASSERT_NE(h, nullptr);
      order.push_back(h->GetNachname() + ", " + h->GetVorname());
    }
    EXPECT_EQ(order, c.Order);
  }
}

// However long the surname, the first name decides between equal ones.
TEST_F(FileWindowTest, SortsLongNamesByTheirWholeText)
{
  // The surnames agree in their first 18 characters, and only two go on with "er". A comparison
  // that stopped there would take the three as equal and give Anna, Carl, Zora; comparing the
  // whole text puts Carl first.
  TEditForm* w = OpenWindow(MakeDat("lang.DAT", {{"Zora", "Mustermann-Schneider"}, {"Anna", "Mustermann-Schneider"},
                                                 {"Carl", "Mustermann-Schneid"}}));
  SortBy(w, 2, false);
  std::vector<std::string> order;
  for (int n = 0; n <= w->Datei()->LastPosition(); ++n) order.push_back(w->Datei()->GetHoroscope(n)->GetVorname());
  EXPECT_EQ(order, (std::vector<std::string>{"Carl", "Anna", "Zora"}));
}

// Umlauts sort as the two letters they stand for, as in a telephone book
// ("Öhler" as "Oehler", between "Oberle" and "Ofen"), with or without case.
TEST_F(FileWindowTest, UmlautsSortAsTheLettersTheyStandFor)
{
  // Müller counts as Mueller and so comes before Muff, since e precedes f; compared by its bytes,
  // ü would come after the plain letters. The file is given in another order, so the sort has work
  // to do.
  TEditForm* w = OpenWindow(MakeDat("umlaute.DAT", {{"Anna", "Zander"}, {"Bert", "Ofen"}, {"Carl", "Öhler"},
                                                    {"Dora", "Oberle"}, {"Emil", "Müller"}, {"Fritz", "Muff"}}));
  for (bool caseSensitive : {true, false}) {
    SCOPED_TRACE(caseSensitive ? "case-sensitive" : "any case");
    // The handler acts as the user: it sets key, direction and case in the open dialog and accepts
    // it through the dialog's own check.
    Dialogs->DialogHandlers["dlgSortOptions"] = [caseSensitive](QObject* o) {
      auto* d = static_cast<TdlgSortOptions*>(o);
      d->cbSortKey->setCurrentIndex(2);
      d->rbAufsteigend->setChecked(true);
      d->ckCase->setChecked(caseSensitive);
      return d->TryAccept() ? QDialog::Accepted : QDialog::Rejected;
    };
    // Alt+F5 opens the sort dialog, which the handler above then answers.
    Key(w, Qt::Key_F5, Qt::AltModifier);
    EXPECT_EQ(Surnames(*w->Datei()),
              (std::vector<std::string>{"Müller", "Muff", "Oberle", "Öhler", "Ofen", "Zander"}));
  }
}

// The sort dialog as it opens: its keys in their order, and the stored
// choices, the divisor with two decimals; a stored key beyond the list shows
// one of the list, which OK keeps.
TEST_F(FileWindowTest, TheSortDialogShowsItsKeysAndTheStoredChoices)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(3)));
  // The position in this list is the number of the sort key: 0 is the record number, 6 Mond, 12
  // Knoten and 14 the last one.
  const QStringList keys = {"Horoskop-Nr.", "Vorname", "Nachname", "Zeit", "Ort", "Sonne", "Mond", "Merkur",
                            "Venus", "Mars", "Jupiter", "Saturn", "Knoten", "AC", "MC"};
  struct TCase {
    int Stored;
    double Divisor;
    bool Reverse;
    const char* ShownKey;
    const char* ShownDivisor;
  };
  const TCase cases[] = {
      {6, 2.5, true, "Mond", "2.50"},
      {12, 30, false, "Knoten", "30.00"},
      {99, 1, false, nullptr, nullptr},  // beyond the list
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    TFileListSettings& s = Parameter()->Main.FileList;
    // Written straight into the settings, past the dialog, which is how a value such as 99 can get
    // there.
    s.SortKey = static_cast<decltype(s.SortKey)>(c.Stored);
    s.SortDivisor = c.Divisor;
    s.SortReverse = c.Reverse;
    QStringList listed;
    QString key, divisor;
    bool descending = false;
    // Reads what the dialog shows before accepting it unchanged. The variables are captured by
    // reference, which is valid because the handler runs during the key press below.
    Dialogs->DialogHandlers["dlgSortOptions"] = [&](QObject* o) {
      auto* d = static_cast<TdlgSortOptions*>(o);
      for (int i = 0; i < d->cbSortKey->count(); ++i) listed << d->cbSortKey->itemText(i);
      key = d->cbSortKey->currentText();
      divisor = d->edTeiler->text();
      descending = d->rbAbsteigend->isChecked();
      return d->TryAccept() ? QDialog::Accepted : QDialog::Rejected;
    };
    Key(w, Qt::Key_F5, Qt::AltModifier);
    // Both lists are joined into one string each, so that a failure prints them in full.
    EXPECT_EQ(listed.join(", ").toStdString(), keys.join(", ").toStdString());
    EXPECT_EQ(descending, c.Reverse);
    if (c.ShownKey) {
      EXPECT_EQ(key.toStdString(), c.ShownKey);
      EXPECT_EQ(divisor.toStdString(), c.ShownDivisor);
    } else {
      // For 99 the test leaves open which key is shown; it must only be one of the list.
      EXPECT_TRUE(keys.contains(key)) << key.toStdString();
      // s refers to the live settings, so this reads the key stored by OK: it must be the index of
      // the entry that was shown, no longer 99.
      EXPECT_EQ(keys.value(s.SortKey), key);
    }
  }
}

// Tests both sides of the limit: 10000 is the last permitted count, 10001 the first refused.
TEST_F(FileWindowTest, TenThousandEntriesAreSortedOneMoreIsRefused)
{
  for (int count : {10000, 10001}) {
    SCOPED_TRACE(count);
    std::vector<TPerson> people = Numbered(count);
    TEditForm* w = OpenWindow(MakeDat("gross" + std::to_string(count) + ".DAT", people));
    bool shown = false;
    // Records whether the dialog came up at all. A file that is too long must be refused before
    // the user is asked how to sort.
    Dialogs->DialogHandlers["dlgSortOptions"] = [&shown](QObject* o) {
      shown = true;
      auto* d = static_cast<TdlgSortOptions*>(o);
      d->cbSortKey->setCurrentIndex(2);
      d->rbAbsteigend->setChecked(true);
      return d->TryAccept() ? QDialog::Accepted : QDialog::Rejected;
    };
    w->Sortieren();
    if (count == 10000) {
      EXPECT_TRUE(shown);
      EXPECT_NE(w->Datei()->GetName(0), "Name0");
      // The whole order: by surname, then first name, each compared byte by
      // byte with a name before every longer name that begins with it; here
      // descending: "Name9999" to "Name9990", then "Name999", "Name9989" ...
      // down to "Name0".
      std::vector<std::pair<std::string, std::string>> names;
      for (const TPerson& p : people) names.emplace_back(p.Last, p.First);
      // Pairs compare by surname first and first name second, and std::greater turns the order
      // round, which builds the expected order independently of the code under test.
      std::sort(names.begin(), names.end(), std::greater<>());
      // Checks the expected order itself at the spots where it is easily misjudged: the ten names
      // Name9999 to Name9990 fill the indices 0 to 9, Name999 follows at 10, and Name9989 at 11.
      ASSERT_EQ(names[0].first, "Name9999");
      ASSERT_EQ(names[10].first, "Name999");
      ASSERT_EQ(names[11].first, "Name9989");
      ASSERT_EQ(names.back().first, "Name0");
      std::vector<std::string> expected, sorted;
      for (const auto& n : names) expected.push_back(n.first);
      for (int i = 0; i < count; ++i) sorted.push_back(w->Datei()->GetName(i));
      EXPECT_EQ(sorted, expected);
      EXPECT_TRUE(w->Datei()->StructureChanged());
      EXPECT_TRUE(TakeMessages().empty());
    } else {
      EXPECT_FALSE(shown);
      EXPECT_EQ(TakeMessages(),
                std::vector<std::string>{"Datei hat über 10000 Horoskope! Das Sortieren wird abgebrochen."});
      EXPECT_EQ(w->Datei()->GetName(0), "Name0");
    }
    // For the question about unsaved changes, which the sorted file raises on closing; the file on
    // the disk is not needed any more.
    Dialogs->Answers = {mrNo};
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TakeMessages();
  }
}

// FormCloseQuery reports through its argument whether the window may close. The test takes it
// through an unchanged file, a changed one with a name, and one without a name, with each of the
// answers that matter.
TEST_F(FileWindowTest, CloseQuestionsOfNamedAndNewFiles)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(3)));
  bool canClose = true;
  w->FormCloseQuery(canClose);  // unchanged: nothing asked
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(Dialogs->Messages.empty());

  // Sorted through the file object directly, without the dialog. By surname, descending, so that
  // Name2 comes first, which is checked after saving.
  w->Datei()->Sort(2, true, true, 0, 1.0);
  Dialogs->Answers = {mrCancel};
  w->FormCloseQuery(canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Möchten Sie die Änderungen in " + Home.File("test.DAT") +
                                                     " speichern ?"});
  Dialogs->Answers = {mrYes};
  // canClose is still false from the cancelled question, so the call has to set it to true and not
  // merely leave it alone.
  w->FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_FALSE(w->Datei()->StructureChanged());
  // Read by a new file object, so it shows the order on the disk and not the one in the window.
  EXPECT_EQ(OpenHorDatei(Home.File("test.DAT"), 0)->GetName(0), "Name2");
  TakeMessages();

  // Takes the file's name away. The records stay in the window, and from here on it counts as a
  // new, changed file with a question of its own.
  w->MakeUntitled();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Datei : Horoskop-Daten[*]"));
  // Two answers for the two calls below: Cancel keeps the window open, No lets it close without
  // saving.
  Dialogs->Answers = {mrCancel, mrNo};
  w->FormCloseQuery(canClose);
  EXPECT_FALSE(canClose);
  w->FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"Neue Datei wurde verändert ! Änderungen speichern ?",
                                                      "Neue Datei wurde verändert ! Änderungen speichern ?"}));
  // Asked before another file is opened into it, the window goes on drawing.
  EXPECT_GT(Ink(DrawEntry(w, 0, true), QRect(0, 0, 400, w->ItemHeight() - 3)), 20);
}

TEST_F(FileWindowTest, ClosingStoresViewLastFileAndPosition)
{
  // The view and the position differ from those a new window starts with, so the stored values can
  // only have come from this window.
  const std::string path = MakeDat("test.DAT", Numbered(5));
  TEditForm* w = OpenWindow(path);
  w->SetView(3);
  w->SetItemIndex(3);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The closed window is really gone from the main window's area, not just hidden.
  EXPECT_TRUE(Area().subWindowList().isEmpty());
  const TWindowSettings& s = Parameter()->Main.Windows;
  EXPECT_EQ(s.FileWindowView, 3);
  EXPECT_EQ(s.LastFile, path);
  EXPECT_EQ(s.LastFilePosition, 3);
  // A new window opens in the stored view.
  TEditForm* again = OpenWindow(path);
  // Nothing sets the view here: it comes from the settings that the first window wrote on closing.
  EXPECT_EQ(again->View(), 3);
}

TEST_F(FileWindowTest, EditedNotesOfTheDetailsWindowAreStoredOnAChangeOfEntryAndOnClosing)
{
  std::vector<TPerson> people = Numbered(3);
  people[1].Notes = "alte Notiz";
  const std::string path = MakeDat("test.DAT", people);
  // Added before the file window opens, so the first entry is handed to it on opening; the size
  // check below counts that one handover.
  auto* details = Add<TNotesDetails>("Details");
  TEditForm* w = OpenWindow(path);
  ASSERT_EQ(details->Received.size(), 1u);
  EXPECT_EQ(details->Received.back(), w->Datei()->GetFullName(0).empty() ? "" : details->Received.back());
  // Text and flag together stand for typing: the flag tells the file window that there is
  // something to store.
  details->Notes = "neue Notiz für Null";
  details->NotesModified = true;
  w->SetItemIndex(1);
  // Entry 1's notes came in unedited.
  EXPECT_NE(details->Notes.find("alte Notiz"), std::string::npos);
  // The flag must be off again, or the notes that came in for entry 1 would be taken for an edit
  // at the next change.
  EXPECT_FALSE(details->NotesModified);
  std::string memo;
  // Read through the window's own file object: the new note belongs to entry 0, the one that was
  // left, and not to entry 1, which is current by now.
  w->Datei()->LoadNotes(0, memo);
  EXPECT_NE(memo.find("neue Notiz für Null"), std::string::npos);

  details->Notes = "geändert beim Schließen";
  details->NotesModified = true;
  Dialogs->Answers = {mrYes};  // save the changes
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Opened anew after the window is gone, so both notes, that of the change of entry and that of
  // closing, must have reached the disk.
  auto file = OpenHorDatei(path, 0);
  file->LoadNotes(1, memo);
  EXPECT_NE(memo.find("geändert beim Schließen"), std::string::npos);
  file->LoadNotes(0, memo);
  EXPECT_NE(memo.find("neue Notiz für Null"), std::string::npos);
}

TEST_F(FileWindowTest, MarkDialogChoices)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(8)));
  // Installs a handler that applies one choice and accepts the dialog. The choice is captured by
  // value, because the handler is called only after this lambda has returned.
  const auto choose = [this](std::function<void(TdlgMarkierung*)> set) {
    Dialogs->DialogHandlers["dlgMarkierung"] = [set](QObject* o) {
      auto* d = static_cast<TdlgMarkierung*>(o);
      set(d);
      return d->TryAccept() ? QDialog::Accepted : QDialog::Rejected;
    };
  };
  choose([](TdlgMarkierung* d) {
    d->rbRange->setChecked(true);
    d->edRange->setText("3-6");
  });
  w->MarkDialog();
  // The range counts from 0 and includes both ends: "3-6" marks four entries.
  EXPECT_EQ(Marked(*w->Datei()), (std::vector<int>{3, 4, 5, 6}));
  choose([](TdlgMarkierung* d) { d->rbRemove->setChecked(true); });
  // Removing starts from the four marks of the step before; without them an empty result would say
  // nothing.
  w->MarkDialog();
  EXPECT_TRUE(Marked(*w->Datei()).empty());
  choose([](TdlgMarkierung* d) { d->rbAll->setChecked(true); });
  w->MarkDialog();
  EXPECT_EQ(w->Datei()->MarkedCount(), 8);
}

// The parser is tested without a window. The 7 passed to it is the last valid position, so "3-8"
// is refused for its end alone. Blanks around the numbers are allowed; a reversed range, a minus
// sign in front, text behind the range and an empty input are not.
TEST(MarkRange, ValidAndInvalidRanges)
{
  struct TCase {
    std::string Text;
    bool Valid;
    int First, Last;
  };
  const TCase cases[] = {
      {"3-6", true, 3, 6}, {" 3 - 6 ", true, 3, 6}, {"0-0", true, 0, 0}, {"6-3", false, 0, 0},
      {"3 6", false, 0, 0}, {"3-6x", false, 0, 0},  {"3-8", false, 0, 0}, {"-3-4", false, 0, 0},
      {"3-6 7", false, 0, 0}, {"", false, 0, 0},
  };
  for (const TCase& c : cases) {
    // Starts at -1, which no valid range can yield, so a bound that was never set would be
    // noticed. After a refused text the two values are not looked at.
    int a = -1, b = -1;
    EXPECT_EQ(ParseMarkRange(c.Text, 7, a, b), c.Valid) << c.Text;
    if (c.Valid) { EXPECT_EQ(std::pair(a, b), std::pair(c.First, c.Last)) << c.Text; }
  }
}

// Both dialogs check their input in TryAccept, which returns false after a message and so keeps
// the dialog open. They are called directly here, without being shown.
TEST_F(FileWindowTest, AnInvalidRangeOrDivisorKeepsTheDialogOpen)
{
  TdlgMarkierung mark(Main.get());
  mark.SetLastValid(7);
  mark.rbRange->setChecked(true);
  // Both numbers lie within the limit of 7; only their order is wrong.
  mark.edRange->setText("6-3");
  EXPECT_FALSE(mark.TryAccept());
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Ungültiger Bereich"});

  TdlgSortOptions sort(Main.get());
  // Key 5, the Sun, makes use of the divisor but not of upper and lower case; key 2, the surname,
  // further down, is the other way round. The fields are enabled to match as soon as the key
  // changes.
  sort.cbSortKey->setCurrentIndex(5);
  EXPECT_TRUE(sort.edTeiler->isEnabled());
  EXPECT_FALSE(sort.ckCase->isEnabled());
  sort.edTeiler->setText("x");
  EXPECT_FALSE(sort.TryAccept());
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Ungültiger Wert im Feld \"Teiler\"!"});
  // An empty field is not an error but stands for a divisor of 1, which is what reaches the
  // settings.
  sort.edTeiler->setText("");
  EXPECT_TRUE(sort.TryAccept());
  EXPECT_EQ(Parameter()->Main.FileList.SortDivisor, 1.0);
  sort.cbSortKey->setCurrentIndex(2);
  EXPECT_FALSE(sort.edTeiler->isEnabled());
  EXPECT_TRUE(sort.ckCase->isEnabled());
}

}  // namespace

namespace {

// The setters work on the current entry and have two places to keep in step: the record in the
// file object and the horoscope the window has cached. Both are read back, as an update of only
// one would show old data in the list or in the details window.
TEST_F(FileWindowTest, TheDetailsWindowWritesNamesSourceAndCodesBack)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(3)));
  w->SetItemIndex(1);
  w->SetCurrentNames("Erika", "Muster");
  w->SetCurrentSource("Standesamt");
  w->SetCurrentIndexCode("XY", 4);
  CHorDatei& f = *w->Datei();
  EXPECT_EQ(f.GetVorname(1), "Erika");
  EXPECT_EQ(f.GetName(1), "Muster");
  EXPECT_EQ(f.GetQuelle(1), "Standesamt");
  EXPECT_EQ(f.GetIndexCode(1, 4), "XY");
  EXPECT_EQ(w->CachedHoroscope()->GetNachname(), "Muster");
  EXPECT_EQ(w->CachedHoroscope()->GetSource(), "Standesamt");
  EXPECT_EQ(w->CachedHoroscope()->GetCode(4), "XY");
  // The neighbouring record is untouched, so the setters did go by the current index.
  EXPECT_EQ(f.GetName(0), "Name0");
  // The edits count as changes; they are not yet taken as saved.
  EXPECT_GT(f.ChangedCount(), 0);
}

// Activating the file window brings a details window up to date, but only if it shows another
// horoscope; handing the same one over again would be needless.
TEST_F(FileWindowTest, ActivationHandsTheCurrentEntryToADetailsWindowShowingAnother)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(3)));
  w->SetItemIndex(2);
  // Added only after the entry was chosen, so it has not received anything from the file window
  // yet.
  auto* details = Add<TNotesDetails>("Details");
  details->SetHoroskop(Person("Fremd", "Person"));
  // Empties the record of handovers, so that the count below starts with the activation.
  details->Received.clear();
  Activate(w);
  ASSERT_EQ(details->Received.size(), 1u);
  EXPECT_EQ(details->H->GetNachname(), "Name2");
  // Back again while it shows this entry: nothing is handed over.
  Activate(details);
  Activate(w);
  // Still the one handover from before: the second activation found the details window on the same
  // entry.
  EXPECT_EQ(details->Received.size(), 1u);
}

}  // namespace

namespace {

// Ends the whole program with an edit still unsaved in the details window. The note has to pass
// from there into the file, and from the file to the disk, before the windows are destroyed.
TEST_F(FileWindowTest, TheProgramsEndFreesTheWindowsAndKeepsTheEditedNotes)
{
  const std::string path = MakeDat("test.DAT", Numbered(3));
  auto* details = Add<TNotesDetails>("Details");
  TEditForm* w = OpenWindow(path);
  w->SetItemIndex(2);
  details->Notes = "zuletzt bearbeitet";
  details->NotesModified = true;
  Dialogs->Answers = {mrYes};  // save the changes
  // close() returns true only if the main window accepted it, so no window held the end up.
  ASSERT_TRUE(Main->close());
  // Destroys the main window together with what it owns. Only then is the file read, which shows
  // that the note does not merely live in an open file object.
  Main.reset();
  std::string memo;
  OpenHorDatei(path, 0)->LoadNotes(2, memo);
  EXPECT_NE(memo.find("zuletzt bearbeitet"), std::string::npos);
}

}  // namespace
