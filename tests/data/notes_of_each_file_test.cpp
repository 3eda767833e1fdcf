// Whose notes a record shows: every data file keeps the notes of its own
// records, whatever the case of its name's extension and whatever file of
// another case stands beside it; a person typed anew from another's data
// starts without that person's note, while a record whose name was mended
// keeps its own. A store into a new file that the disk refuses leaves nothing
// behind.
#include "data/file_action_fixture.h"
#include "data/ui/date_edit.h"

#include "disk_full.h"

#include <QDir>
#include <QPointer>

namespace {

class NotesOfEachFileTest : public FileActionTest {
protected:
  // Typed in the details window's notes for entry k of the file window.
  void TypeNote(int k, const std::string& text)
  {
    Activate(Window());
    if (!Details()) Main->ShowDetailsPage(dpNotizen);
    TTextForm* d = Details();
    ASSERT_NE(d, nullptr);
    Activate(Window());
    Window()->SetItemIndex(k);
    Activate(d);
    d->NotesMemo()->setPlainText(QString::fromStdString(text));
    d->NotesMemo()->document()->setModified(true);
    Activate(Window());
  }
  void DeleteEntry(int k)
  {
    Activate(Window());
    Window()->SetItemIndex(k);
    Dialogs->Answers = {mrYes};
    Window()->InDatei(false);
  }
  void Trigger(const char* action)
  {
    Activate(Window());
    Main->Action(action)->trigger();
    QApplication::processEvents();
  }
  QStringList FilesLike(const QString& pattern) const
  {
    return QDir(QString::fromStdString(Home.Path())).entryList({pattern}, QDir::Files | QDir::Hidden);
  }

  const std::vector<TRecord> kunden_ = {{1, "Anna", 90, "Notiz für Anna, lang genug für die Notizdatei"},
                                        {2, "Bernd", 600, "Notiz für Bernd, lang genug für die Notizdatei"},
                                        {3, "Clara", 1300, ""}};
};

// Kunden.DAT with notes, "Speichern unter" Kunden.dat, and in Kunden.dat a
// person deleted and a note typed, then "Speichern": Kunden.DAT keeps every
// note it had, and Kunden.dat shows its own.
TEST_F(NotesOfEachFileTest, DataFilesWhoseNamesDifferOnlyInCaseKeepTheirOwnNotes)
{
  const std::string upper = Home.File("Kunden.DAT");
  const std::string lower = Home.File("Kunden.dat");
  WriteRecords(upper, kunden_);
  OpenWindow(upper);
  SaveAsName = lower;
  Trigger("menSpeichernunter");
  ASSERT_EQ(Window()->Datei()->GetFileName(), lower);
  ASSERT_EQ(DiffOnDisk(upper, kunden_), "");

  DeleteEntry(0);
  TypeNote(1, "Notiz für Clara, nur in der Datei mit kleiner Endung");
  Trigger("menSpeichern");
  const std::vector<TRecord> own = {kunden_[1], {3, "Clara", 1300, "Notiz für Clara, nur in der Datei mit kleiner Endung"}};
  EXPECT_EQ(DiffOnDisk(lower, own), "");
  EXPECT_EQ(DiffOnDisk(upper, kunden_), "");

  // And the other way round: a change of Kunden.DAT leaves Kunden.dat's notes.
  Window()->close();
  QApplication::processEvents();
  OpenWindow(upper);
  ASSERT_EQ(Window()->Datei()->GetFileName(), upper);
  DeleteEntry(1);
  TypeNote(0, "Notiz für Anna, nun anders und nur in der Datei mit großer Endung");
  Trigger("menSpeichern");
  EXPECT_EQ(DiffOnDisk(upper, {{1, "Anna", 90, "Notiz für Anna, nun anders und nur in der Datei mit großer Endung"},
                               kunden_[2]}),
            "");
  EXPECT_EQ(DiffOnDisk(lower, own), "");
  EXPECT_EQ(Dialogs->Unanswered, 0);
}

// Files made before every data file had its own notes file: the notes stand
// under the extension ".NTZ" whatever the case of the data file's own. They
// are found on every open; an open that may write gives them the data file's
// own notes name, so that a file of the same name in capitals made later
// beside it has notes of its own.
TEST_F(NotesOfEachFileTest, NotesStoredUnderTheFormerNameAreStillFound)
{
  struct TCase {
    const char* data;
    const char* notes;  // as an earlier version left them
    const char* capitals;
  } cases[] = {
      {"kunden.dat", "kunden.NTZ", "kunden.DAT"},
      {"Kunden.Dat", "Kunden.NTZ", "Kunden.DAT"},
      {"Gross.DAT", "Gross.NTZ", nullptr},
      {"Ohne", "Ohne.NTZ", nullptr},
  };
  const std::vector<TRecord> others = {{7, "Xaver", 700, "Notiz von Xaver, lang genug für die Notizdatei"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.data);
    const std::string data = Home.File(c.data);
    const std::string notes = Home.File(c.notes);
    {
      const std::string made = Home.File("vorher.DAT");
      WriteRecords(made, kunden_);
      ASSERT_TRUE(QFile::rename(QString::fromStdString(made), QString::fromStdString(data)));
      ASSERT_TRUE(QFile::rename(QString::fromStdString(Home.File("vorher.NTZ")), QString::fromStdString(notes)));
    }
    // Read only, as a search or a copy reads it.
    EXPECT_EQ(DiffOnDisk(data, kunden_), "");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(notes)));

    OpenWindow(data);
    std::vector<TRecord> want = kunden_;
    want[2].Note = "Notiz für Clara, in der älteren Datei";
    TypeNote(2, want[2].Note);
    Trigger("menSpeichern");
    EXPECT_EQ(DiffOnDisk(data, want), "");
    Window()->close();
    QApplication::processEvents();

    if (c.capitals) {
      const std::string capitals = Home.File(c.capitals);
      WriteRecords(capitals, others);
      EXPECT_EQ(DiffOnDisk(capitals, others), "");
      EXPECT_EQ(DiffOnDisk(data, want), "");
    }
    EXPECT_EQ(DiffOnDisk(data, want), "");
  }
  EXPECT_EQ(Dialogs->Unanswered, 0);
}

// Bernd selected, "Horoskop -> Radix...", names typed, "Speichern": a new
// person stored as a record of its own (appended, or over another's record)
// has no note, neither Bernd's short note nor his long one; Bernd keeps his.
// A typo in Bernd's name mended and stored over his own record, which the
// save dialog offers even when the chart is stored later with another entry
// selected, leaves the record its note. The same person stored again keeps
// carrying his notes. The title marks every store until "Speichern", and the
// notes page shows what the record holds.
TEST_F(NotesOfEachFileTest, ANewPersonTypedFromAnothersDataStartsWithoutTheirNote)
{
  enum TWhere { kAppended, kOverOffered, kOverClara };
  const std::string shortNote = "Notiz für Bernd";
  const std::string longNote = "Notiz für Bernd\r\nüber zwei Zeilen, die in die Notizdatei gehen";
  struct TCase {
    const char* what;
    std::string note;
    const char* surname;  // typed in the entry dialog over "Bernd"
    TWhere where;
    bool laterFromTheChart;  // "Grafik", Clara selected, the chart closed
    const char* command = "menRadix";
  } cases[] = {
      {"short note, new names appended", shortNote, "Neu", kAppended, false},
      {"long note, new names appended", longNote, "Neu", kAppended, false},
      {"short note, typo mended over his record", shortNote, "Bernt", kOverOffered, false},
      {"long note, typo mended over his record", longNote, "Bernt", kOverOffered, false},
      {"typo mended in the chart, stored as it closes", longNote, "Bernt", kOverOffered, true},
      {"new names over Clara's record", shortNote, "Neu", kOverClara, false},
      {"same person appended", shortNote, "Bernd", kAppended, false},
      {"same person over Clara's record", longNote, "Bernd", kOverClara, false},
      // A chart of another kind is a record of its own to be, which carries
      // the person's notes.
      {"transit, new names appended", longNote, "Neu", kAppended, false, "menTransit"},
      {"transit, same person appended", longNote, "Bernd", kAppended, false, "menTransit"},
  };
  int number = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = Home.File("personen" + std::to_string(++number) + ".DAT");
    std::vector<TRecord> records = {{1, "Anna", 90, ""}, {2, "Bernd", 600, c.note}, {3, "Clara", 1300, "Claras"}};
    WriteRecords(name, records);
    OpenWindow(name);
    Activate(Window());
    Window()->SetItemIndex(1);
    const std::string surname = c.surname;
    const bool chart = c.laterFromTheChart;
    Dialogs->DialogHandlers["TdlgEingabe"] = [surname, chart](QObject* o) {
      auto* d = qobject_cast<TdlgEingabe*>(o);
      if (!d) return int(erCancel);
      d->edVorname->setText(QStringLiteral("Vorname"));
      d->edNachname->setText(QString::fromStdString(surname));
      d->edDatum->setText(QStringLiteral("1.1.1970"));
      d->edZeit->setText(QStringLiteral("3:00"));
      if (chart)
        d->btGrafikClick();
      else
        d->btSpeichernClick();
      return d->result();
    };
    QString offered;
    const TWhere where = c.where;
    SaveAction = [where, &offered](TdlgHoroskopSpeichern* d) {
      offered = d->edPos->text();
      if (where == kOverOffered) {
        QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
      } else if (where == kOverClara) {
        QTest::mouseClick(d->rbFilePos, Qt::LeftButton);
        d->edPos->setText(QStringLiteral("2"));
        d->PositionLeft();
        d->btYes->click();
      } else {
        d->btYes->click();
      }
    };
    Main->Action(c.command)->trigger();
    QApplication::processEvents();
    Dialogs->DialogHandlers.erase("TdlgEingabe");
    if (chart) {
      ASSERT_NE(Chart(), nullptr);
      Activate(Window());
      Window()->SetItemIndex(2);
      Chart()->close();
      QApplication::processEvents();
    }
    SaveAction = nullptr;
    EXPECT_EQ(offered, QStringLiteral("1"));

    const bool samePerson = surname == "Bernd";
    const std::string bernds = NoteText(c.note);
    records[1].Note = bernds;
    int row = 1;
    switch (where) {
    case kOverOffered: records[1] = {4, surname, 180, bernds}; break;
    case kOverClara:
      row = 2;
      records[2] = {4, surname, 180, samePerson ? bernds : ""};
      break;
    case kAppended:
      row = 3;
      records.push_back({4, surname, 180, samePerson ? bernds : ""});
      break;
    }
    EXPECT_EQ(Diff(*Window()->Datei(), records), "");
    EXPECT_TRUE(Window()->isWindowModified());
    // The page shows a line break of the file as a line break of its own.
    EXPECT_EQ(QString::fromStdString(NotesShown(row)),
              QString::fromStdString(records[row].Note).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    Trigger("menSpeichern");
    EXPECT_FALSE(Window()->isWindowModified());
    EXPECT_EQ(DiffOnDisk(name, records), "");
    // Closing one window may take another with it.
    std::vector<QPointer<QMdiSubWindow>> open;
    for (QMdiSubWindow* w : Area().subWindowList()) open.emplace_back(w);
    for (const QPointer<QMdiSubWindow>& w : open)
      if (w) w->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(Dialogs->Unanswered, 0);
}

// A horoscope stored through "Horoskop sichern" into a new file chosen with
// "Durchsuchen", on a disk that runs full: either the file holds the person,
// or one message names the full disk and no file of that name is left (nor
// its notes, lock or journal), and no window shows one.
TEST_F(NotesOfEachFileTest, AStoreIntoANewFileOnAFullDiskLeavesNoFileBehind)
{
  int number = 0;
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE("room " + std::to_string(room));
    const QString stem = QStringLiteral("neu%1").arg(++number);
    const std::string target = Home.File(stem.toStdString() + ".DAT");
    Commands.SaveTarget = target;
    std::unique_ptr<THorBasis> h = NewPerson("Neu", 600);
    SaveAction = [](TdlgHoroskopSpeichern* d) {
      d->btBrowse->click();
      d->btYes->click();
    };
    Dialogs->Messages.clear();
    {
      TDiskFull disk(room);
      Main->AskSaveHoroscope(*h, false);
    }
    QApplication::processEvents();
    SaveAction = nullptr;
    const QStringList left = FilesLike(stem + "*");
    if (left.empty()) {
      ASSERT_EQ(Dialogs->Messages.size(), 1u);
      EXPECT_NE(Dialogs->Messages[0].Message.find(NoSpaceText()), std::string::npos) << Dialogs->Messages[0].Message;
      if (TEditForm* w = Window()) {
        EXPECT_NE(w->Datei()->GetFileName(), target);
      }
    } else {
      // Beside the file at most the lock of a window that shows it.
      EXPECT_TRUE(left == QStringList{stem + ".DAT"} || left == (QStringList{stem + ".DAT", stem + ".DAT.lock"}))
          << left.join(' ').toStdString();
      EXPECT_EQ(DiffOnDisk(target, {{1, "Neu", 600, ""}}), "");
      EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
    }
    h->SetStored(1);
    for (QMdiSubWindow* w : Area().subWindowList()) w->close();
    QApplication::processEvents();
  }
}

}  // namespace
