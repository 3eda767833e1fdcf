// "Horoskop sichern" and the printed list.
#include "data/ui/file_window_fixture.h"

#include "calc/horoscope_list.h"
#include "data/dat_file.h"
#include "data/ui/save_horoscope_dialog.h"
#include "shell/file_dialog.h"

#include "disk_full.h"

#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>

namespace {

class SaveDialogTest : public FileWindowTest {
protected:
  // The user's hand in the dialog when it is shown.
  void Answer(std::function<void(TdlgHoroskopSpeichern*)> act)
  {
    Dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [act](QObject* o) {
      auto* dialog = static_cast<TdlgHoroskopSpeichern*>(o);
      dialog->show();
      act(dialog);
      const int r = dialog->result();
      dialog->hide();
      return r;
    };
  }
  // Runs the dialog; the handler acts on it and its result comes back.
  int Run(TdlgHoroskopSpeichern& d, std::function<void(TdlgHoroskopSpeichern*)> act)
  {
    Answer(std::move(act));
    return d.Execute();
  }
  // The main window's save question for a horoscope, with the dialog as
  // the program shows it.
  void Store(THorBasis& h, std::function<void(TdlgHoroskopSpeichern*)> act)
  {
    SaveHoroscopeDialogFactory() = nullptr;
    InstallFileWindow();
    Answer(std::move(act));
    Main->AskSaveHoroscope(h, false);
  }
  // An exchange file of persons named Anna with these surnames, each with
  // the note "Notiz der " and the surname.
  std::string ExchangeFile(const std::vector<std::string>& surnames)
  {
    const std::string aaf = Home.File("austausch.AAF");
    std::unique_ptr<CHorDatei> f = OpenHorDatei(aaf, omCreate);
    EXPECT_NE(f, nullptr);
    for (const std::string& name : surnames) {
      auto h = Person("Anna", name, false);
      h->LongNote = "Notiz der " + name;
      EXPECT_TRUE(f->Append(*h));
    }
    EXPECT_EQ(f->QuerySave(true), 1);
    return aaf;
  }
};

TEST_F(SaveDialogTest, WithoutAFileWindowTheTargetIsEmpty)
{
  auto h = Person("Anna", "Neu", false);
  TdlgHoroskopSpeichern d(Main.get());
  d.Setup(*h, nullptr, true);
  EXPECT_EQ(Run(d, [](TdlgHoroskopSpeichern* dialog) { dialog->btYes->click(); }), mrYes);
  EXPECT_EQ(d.FileName(), "");
  EXPECT_EQ(d.Position(), -1);
  EXPECT_TRUE(d.windowTitle() == QStringLiteral("Horoskop sichern"));
  EXPECT_FALSE(d.ckSaveNotiz->isEnabled());
  EXPECT_TRUE(d.stHoroskop->text().contains(QStringLiteral("Neu")));
}

TEST_F(SaveDialogTest, EscapeCancelsOrDiscards)
{
  auto h = Person("Anna", "Neu", false);
  for (bool cancelAllowed : {true, false}) {
    TdlgHoroskopSpeichern d(Main.get());
    d.Setup(*h, nullptr, cancelAllowed);
    const int r = Run(d, [](TdlgHoroskopSpeichern* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_EQ(r, cancelAllowed ? mrCancel : mrNo);
    EXPECT_EQ(d.btCancel->isEnabled(), cancelAllowed);
    if (!cancelAllowed) { EXPECT_TRUE(d.btCancel->isHidden()); }
  }
}

// Only Escape answers the dialog from the keyboard: another key that no
// control takes (a letter while a button has the focus, F5) leaves it open.
// Its small texts are of 11 points, not the 12 of the rest.
TEST_F(SaveDialogTest, OnlyEscapeOfTheKeysAnswersTheDialog)
{
  auto h = Person("Anna", "Neu", false);
  TdlgHoroskopSpeichern d(Main.get());
  d.Setup(*h, nullptr, true);
  const int r = Run(d, [](TdlgHoroskopSpeichern* dialog) {
    dialog->btYes->setFocus();
    for (Qt::Key key : {Qt::Key_X, Qt::Key_F5, Qt::Key_1}) {
      QTest::keyClick(dialog->btYes, key);
      EXPECT_TRUE(dialog->isVisible()) << key;
      EXPECT_EQ(dialog->result(), 0) << key;
    }
    dialog->btYes->click();
  });
  EXPECT_EQ(r, mrYes);
  for (QWidget* small : std::initializer_list<QWidget*>{d.stHoroskop, d.edFn})
    EXPECT_EQ(small->font().pointSize(), 11) << small->objectName().toStdString();
}

TEST_F(SaveDialogTest, AltF2StoresOverTheRecordItCameFromOrTheCurrentEntry)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(6)));
  w->SetItemIndex(2);
  std::unique_ptr<THorBasis> loaded;
  w->Datei()->LoadHoroscope(4, loaded);
  ASSERT_NE(loaded, nullptr);
  {
    TdlgHoroskopSpeichern d(Main.get());
    d.Setup(*loaded, w, true);
    const int r = Run(d, [](TdlgHoroskopSpeichern* dialog) { QTest::keyClick(dialog, Qt::Key_F2, Qt::AltModifier); });
    EXPECT_EQ(r, mrYes);
    EXPECT_EQ(d.Position(), 4);
    EXPECT_EQ(d.FileName(), w->Datei()->GetFileName());
  }
  auto fresh = Person("Neu", "Person", false);
  {
    TdlgHoroskopSpeichern d(Main.get());
    d.Setup(*fresh, w, true);
    EXPECT_EQ(Run(d, [](TdlgHoroskopSpeichern* dialog) { dialog->AltF2(); }), mrYes);
    EXPECT_EQ(d.Position(), 2);
  }
  THorBasis0::SetStoredSafe(loaded.get(), 1);
}

// A horoscope stored into the open file under another spelling of its name
// (chosen through "Durchsuchen": through a link, with "..", with a doubled
// slash) goes into the file window's own file: the list shows it, and a
// deletion and a save afterwards keep it.
TEST_F(SaveDialogTest, StoringIntoTheOpenFileUnderAnotherNameKeepsTheRecord)
{
  SaveHoroscopeDialogFactory() = [](QWidget* owner) -> std::unique_ptr<ISaveHoroscopeDialog> {
    return std::make_unique<TdlgHoroskopSpeichern>(owner);
  };
  const std::string path = Home.File("test.DAT");
  const std::string folder = path.substr(0, path.size() - std::string("test.DAT").size());
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "sub")));
  ASSERT_TRUE(QFile::link(QString::fromStdString(folder), QString::fromStdString(folder + "sub/verweis")));
  for (const std::string& spelling :
       {folder + "sub/../test.DAT", folder + "sub/verweis/test.DAT", folder + "/test.DAT"}) {
    SCOPED_TRACE(spelling);
    MakeDat("test.DAT", Numbered(3));
    TEditForm* w = OpenWindow(path);
    Commands.SaveTarget = spelling;
    Dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [](QObject* o) {
      auto* d = static_cast<TdlgHoroskopSpeichern*>(o);
      d->show();
      d->btBrowse->click();
      d->btYes->click();
      const int r = d->result();
      d->hide();
      return r;
    };
    auto h = Person("Neu", "Mensch", false);
    Main->AskSaveHoroscope(*h, true);
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(w->List()->model()->rowCount(), 4);
    EXPECT_EQ(Surnames(*w->Datei()), (std::vector<std::string>{"Name0", "Name1", "Name2", "Mensch"}));

    // The first entry deleted in the window, and the file saved.
    w->SetItemIndex(0);
    Dialogs->Answers = {mrYes};
    for (QAction* a : w->FileMenu()->actions())
      if (a->text() == QStringLiteral("&Löschen")) a->trigger();
    Main->Speichern1Click();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Vorname0 Name0 löschen ?"});
    EXPECT_EQ(Surnames(*OpenHorDatei(path, omReadOnly)), (std::vector<std::string>{"Name1", "Name2", "Mensch"}));
    w->MdiWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A horoscope taken from record 4 of another file knows no record of the
// open file: the dialog offers the current entry, as for a new horoscope.
TEST_F(SaveDialogTest, ARecordOfAnotherFileIsNotOfferedForTheOpenFile)
{
  const std::string other = MakeDat("andere.DAT", Numbered(6));
  std::unique_ptr<THorBasis> loaded;
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(other, omReadOnly);
    ASSERT_NE(f, nullptr);
    f->LoadHoroscope(4, loaded);
  }
  ASSERT_NE(loaded, nullptr);
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(6)));
  w->SetItemIndex(2);
  TdlgHoroskopSpeichern d(Main.get());
  d.Setup(*loaded, w, true);
  EXPECT_EQ(Run(d, [](TdlgHoroskopSpeichern* dialog) { QTest::keyClick(dialog, Qt::Key_F2, Qt::AltModifier); }), mrYes);
  EXPECT_EQ(d.FileName(), w->Datei()->GetFileName());
  EXPECT_EQ(d.Position(), 2);
  THorBasis0::SetStoredSafe(loaded.get(), 1);
}

// "angehängte Notiz mitsichern" unchecked: a horoscope of an exchange file
// is stored without the note it has there.
TEST_F(SaveDialogTest, AnExchangeFilesNoteStaysBehindWhenNotToBeKept)
{
  const std::string aaf = ExchangeFile({"Austausch"});
  std::unique_ptr<THorBasis> loaded;
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(aaf, omReadOnly);
    ASSERT_NE(f, nullptr);
    f->LoadHoroscope(0, loaded);
  }
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(loaded->HasNotes());
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(2)));
  Store(*loaded, [](TdlgHoroskopSpeichern* d) {
    d->ckSaveNotiz->setChecked(false);
    d->btYes->click();
  });
  ASSERT_EQ(w->Datei()->Count(), 3);
  EXPECT_EQ(w->Datei()->GetFullName(2), "Anna Austausch");
  std::string memo;
  w->Datei()->LoadNotes(2, memo);
  EXPECT_EQ(memo, "");
}

// An exchange file with a note on each record, its first record deleted
// and not yet saved: the horoscope of the third entry, stored at the end
// with its notes, carries its own note, not the one of the entry that was
// third before the deletion.
TEST_F(SaveDialogTest, AStoredHoroscopeCarriesItsOwnNoteWhileADeletionIsUnsaved)
{
  TEditForm* w = OpenWindow(ExchangeFile({"Erste", "Zweite", "Dritte", "Vierte"}));
  w->SetItemIndex(0);
  Dialogs->Answers = {mrYes};
  w->InDatei(false);
  ASSERT_EQ(w->Datei()->GetFullName(2), "Anna Vierte");
  std::unique_ptr<THorBasis> h;
  w->Datei()->LoadHoroscope(2, h);
  ASSERT_NE(h, nullptr);
  Store(*h, [](TdlgHoroskopSpeichern* d) {
    EXPECT_TRUE(d->rbAppend->isChecked());
    EXPECT_TRUE(d->ckSaveNotiz->isChecked());
    d->btYes->click();
  });
  ASSERT_EQ(w->Datei()->Count(), 4);
  EXPECT_EQ(w->Datei()->GetFullName(3), "Anna Vierte");
  std::string memo;
  w->Datei()->LoadNotes(3, memo);
  EXPECT_EQ(memo, "Notiz der Vierte");
}

TEST_F(SaveDialogTest, APositionThatIsNoNumberIsRefused)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(6)));
  w->SetItemIndex(3);
  auto h = Person("Neu", "Person", false);
  TdlgHoroskopSpeichern d(Main.get());
  d.Setup(*h, w, true);
  d.FormShow();
  d.rbFilePos->click();
  EXPECT_TRUE(d.edPos->isEnabled());
  EXPECT_EQ(d.edPos->text(), QStringLiteral("3"));
  for (const char* text : {"-3", "1x"}) {
    d.edPos->setText(QString::fromLatin1(text));
    EXPECT_FALSE(d.PositionLeft()) << text;
    EXPECT_EQ(d.edPos->text(), QStringLiteral("3"));
  }
  d.edPos->setText("12");  // beyond the last record: storing there appends
  EXPECT_TRUE(d.PositionLeft());
  EXPECT_EQ(Run(d, [](TdlgHoroskopSpeichern* dialog) { dialog->btYes->click(); }), mrYes);
  EXPECT_EQ(d.Position(), 12);
  d.edPos->setText("");
  EXPECT_TRUE(d.PositionLeft());
  EXPECT_TRUE(d.rbAppend->isChecked());
}

TEST_F(SaveDialogTest, ASeriesIsAppendedWithoutChoice)
{
  auto h = Person("Anna", "Serie", false, 10);
  h->RemainingSteps = 5;
  TdlgHoroskopSpeichern d(Main.get());
  d.Setup(*h, nullptr, true);
  d.FormShow();
  EXPECT_EQ(d.gbData->title().toStdString(), "5 x " + GetKindName(10));
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Horoskope sichern"));
  EXPECT_FALSE(d.btCancel->isEnabled());
  EXPECT_FALSE(d.rbFilePos->isEnabled());
  EXPECT_FALSE(d.rbAppend->isEnabled());
  EXPECT_EQ(Run(d, [](TdlgHoroskopSpeichern* dialog) { dialog->AltF2(); }), mrNo);
  EXPECT_EQ(Run(d, [](TdlgHoroskopSpeichern* dialog) { dialog->btYes->click(); }), mrYes);
  EXPECT_EQ(d.Position(), -1);
}

// --- printing ---------------------------------------------------------------

class PrintListTest : public FileWindowTest {
protected:
  std::string PdfText(const std::string& pdf)
  {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    return p.readAllStandardOutput().toStdString();
  }
  void PrintTo(const std::string& pdf, bool selection)
  {
    Dialogs->DialogHandlers["QPrintDialog"] = [pdf, selection](QObject* o) {
      auto* d = static_cast<QPrintDialog*>(o);
      EXPECT_TRUE(d->testOption(QAbstractPrintDialog::PrintSelection));
      d->printer()->setOutputFormat(QPrinter::PdfFormat);
      d->printer()->setOutputFileName(QString::fromStdString(pdf));
      d->printer()->setPrintRange(selection ? QPrinter::Selection : QPrinter::AllPages);
      return int(QDialog::Accepted);
    };
  }
};

TEST_F(PrintListTest, PrintsEveryRecordPageByPageOrTheMarkedOnes)
{
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext missing";
  TEditForm* w = OpenWindow(MakeDat("liste.DAT", Numbered(150)));
  const std::string all = Home.File("alle.pdf");
  PrintTo(all, false);
  Key(w, Qt::Key_P, Qt::ControlModifier);
  const std::string text = PdfText(all);
  EXPECT_NE(text.find("liste.DAT"), std::string::npos);
  for (const char* name : {"Vorname0 Name0", "Name77", "Vorname149 Name149"}) EXPECT_NE(text.find(name), std::string::npos) << name;
  EXPECT_GE(std::count(text.begin(), text.end(), '\f'), 3);  // pages end with a form feed

  w->Datei()->SetState(3, hsMarked, ssSet);
  w->Datei()->SetState(120, hsMarked, ssSet);
  const std::string marked = Home.File("markiert.pdf");
  PrintTo(marked, true);
  w->Print();
  const std::string selected = PdfText(marked);
  EXPECT_NE(selected.find("Name3 "), std::string::npos);
  EXPECT_NE(selected.find("Name120"), std::string::npos);
  EXPECT_EQ(selected.find("Name4 "), std::string::npos);
  EXPECT_EQ(std::count(selected.begin(), selected.end(), '\f'), 1);
}

TEST_F(PrintListTest, ACancelledPrintDialogPrintsNothing)
{
  TEditForm* w = OpenWindow(MakeDat("liste.DAT", Numbered(3)));
  w->Print();  // the script cancels dialogs it has no handler for
  EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{"QPrintDialog"});
  EXPECT_FALSE(QFileInfo::exists(QDir::home().filePath("Horoskopliste.pdf")));
}

// "Speichern unter" turns the file in the window into the other format; the
// window goes on with the new file. A horoscope stored into it with "Ja"
// waits in the window for the save; a save the disk cannot take (it is
// full) is told in its own message, the file stays as it was and the
// window keeps the horoscope; once there is room again the save goes
// through.
TEST_F(SaveDialogTest, AStoreThatFailsInAFileSavedInTheOtherFormatIsTold)
{
  TEditForm* w = OpenWindow(ExchangeFile({"Erste", "Zweite"}));
  const std::string dat = Home.File("umgewandelt.DAT");
  Dialogs->DialogHandlers["HorSaveDialog"] = [this, dat](QObject*) {
    Main->SaveDialog()->FileName = QString::fromStdString(dat);
    return 1;
  };
  Activate(w);
  Main->Action("menSpeichernunter")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(w->Datei()->GetFileName(), dat);
  EXPECT_EQ(w->Datei()->ClassExtension(), "DAT");
  EXPECT_TRUE(TakeMessages().empty());
  const std::string records = ReadBytes(dat);
  const std::string notes = ReadBytes(ChangeExtension(dat, ".NTZ"));
  ASSERT_EQ(records.size(), 2 * kARecSize);

  // The store goes into the window's file, which keeps it until the file is
  // saved: the disk still holds the converted file as it was saved.
  auto h = Person("Anna", "Dritte", false);
  Store(*h, [](TdlgHoroskopSpeichern* d) { d->btYes->click(); });
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(w->List()->model()->rowCount(), 3);
  EXPECT_EQ(ReadBytes(dat), records);
  EXPECT_EQ(ReadBytes(ChangeExtension(dat, ".NTZ")), notes);
  {
    TDiskFull disk(0);
    Activate(w);
    Main->Action("menSpeichern")->trigger();
    QApplication::processEvents();
  }
  const std::vector<std::string> told = TakeMessages();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("umgewandelt.DAT"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find(NoSpaceText()), std::string::npos) << told[0];
  EXPECT_EQ(ReadBytes(dat), records);
  EXPECT_EQ(ReadBytes(ChangeExtension(dat, ".NTZ")), notes);
  EXPECT_EQ(w->List()->model()->rowCount(), 3);
  EXPECT_EQ(Surnames(*w->Datei()), (std::vector<std::string>{"Erste", "Zweite", "Dritte"}));

  // Once there is room again the save goes through.
  Activate(w);
  Main->Action("menSpeichern")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(w->List()->model()->rowCount(), 3);
  EXPECT_EQ(Surnames(*OpenHorDatei(dat, omReadOnly)), (std::vector<std::string>{"Erste", "Zweite", "Dritte"}));
}

}  // namespace

namespace {

// DALVOS_FILE_DIALOGS_PNG=<prefix> keeps pictures of the dialogs for a look.
TEST_F(SaveDialogTest, DialogsShowTheirTextsUncut)
{
  TEditForm* w = OpenWindow(MakeDat("test.DAT", Numbered(6)));
  auto h = Person("Albert", "Einstein", false);
  h->GetOrt().SetName("Ulm");
  TdlgHoroskopSpeichern save(Main.get());
  save.Setup(*h, w, true);
  save.FormShow();
  save.show();
  QApplication::processEvents();
  // Every button's caption fits.
  for (QWidget* b : std::initializer_list<QWidget*>{save.btYes, save.btNo, save.btCancel, save.btBrowse, save.rbAppend,
                                                    save.rbFilePos, save.ckSaveNotiz, save.stHoroskop}) {
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
    EXPECT_LE(b->mapTo(&save, QPoint(b->width(), 0)).x(), save.width());
  }
  EXPECT_GE(save.width(), 358);
  EXPECT_GE(save.height(), 218);
  TdlgRecherche search(Main.get());
  search.show();
  TdlgMarkierung mark(Main.get());
  mark.show();
  TdlgSortOptions sort(Main.get());
  sort.show();
  QApplication::processEvents();
  if (const QByteArray keep = qgetenv("DALVOS_FILE_DIALOGS_PNG"); !keep.isEmpty()) {
    save.grab().save(QString::fromUtf8(keep) + "-save.png");
    search.grab().save(QString::fromUtf8(keep) + "-search.png");
    mark.grab().save(QString::fromUtf8(keep) + "-mark.png");
    sort.grab().save(QString::fromUtf8(keep) + "-sort.png");
  }
}

}  // namespace
