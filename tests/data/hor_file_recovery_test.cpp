// The changes of the file in the file window wait in memory for the save,
// and beside the file in its journal of unsaved changes: a program killed
// before the save (a power cut) loses nothing, and the next program that
// opens the file offers the changes back.
#include "data/file_action_fixture.h"

#include "child_process.h"
#include "disk_full.h"
#include "file_permissions.h"
#include "core/keep_picture.h"
#include "data/hor_file_replace.h"
#include "data/ui/date_edit.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>

namespace {

std::string Bytes(const std::string& name)
{
  QFile f(QString::fromStdString(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(missing)");
}

void PutBytes(const std::string& name, const std::string& bytes)
{
  QFile f(QString::fromStdString(name));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

bool Exists(const std::string& name) { return QFileInfo::exists(QString::fromStdString(name)); }

class HorFileRecoveryTest : public FileActionTest {
protected:
  // Horoskop -> Radix... with the file window in front: a new client typed
  // in the entry dialog, Speichern, and "Sichern" in "Horoskop sichern";
  // the file the dialog names comes back.
  std::string NewClient(const std::string& surname, const QString& time)
  {
    Dialogs->DialogHandlers["TdlgEingabe"] = [&](QObject* o) {
      auto* d = qobject_cast<TdlgEingabe*>(o);
      if (!d) return int(erCancel);
      d->edVorname->setText("Vorname");
      d->edNachname->setText(QString::fromStdString(surname));
      d->edDatum->setText("1.1.1970");
      d->edZeit->setText(time);
      d->btSpeichernClick();
      return d->result();
    };
    std::string named;
    SaveAction = [&](TdlgHoroskopSpeichern* d) {
      named = d->edFn->text().toStdString();
      // The entry began as the current one; its notes stay with it.
      d->ckSaveNotiz->setChecked(false);
      d->btYes->click();
    };
    Activate(Window());
    Main->Action("menRadix")->trigger();
    QApplication::processEvents();
    SaveAction = nullptr;
    return named;
  }

  // The notes of entry k as the details window's notes page shows them.
  std::string NotesPage(int k)
  {
    Activate(Window());
    Window()->SetItemIndex(k);
    Main->ShowDetailsPage(dpNotizen);
    QApplication::processEvents();
    TTextForm* d = Details();
    if (!d) return "(no details window)";
    const std::string text = NoteText(d->NotesMemo()->toPlainText().toStdString());
    Activate(Window());
    return text;
  }

  // A saved file of `count` clients ("Name0", "Name1", ...), as its bytes,
  // notes and times stand, so that each case can start from it again.
  struct TSavedClients {
    std::string Name;
    std::vector<TRecord> Records;
    std::string Bytes;
    std::string Notes;
    struct stat Stat {};
  };
  void WriteClients(const std::string& name, int count, TSavedClients& saved)
  {
    saved.Name = name;
    for (int i = 0; i < count; ++i) saved.Records.push_back({i + 1, "Name" + std::to_string(i), i, ""});
    WriteRecords(name, saved.Records);
    ASSERT_FALSE(HasFatalFailure());
    saved.Bytes = ::Bytes(name);
    saved.Notes = ::Bytes(NotesFileName(name));
    ASSERT_EQ(::stat(name.c_str(), &saved.Stat), 0);
  }
  // The file as saved, with its time as saved, beside the notes given.
  static void PutBack(const TSavedClients& saved, const std::string& notes)
  {
    PutBytes(saved.Name, saved.Bytes);
    const struct timespec times[2] = {saved.Stat.st_atim, saved.Stat.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, saved.Name.c_str(), times, 0), 0);
    PutBytes(NotesFileName(saved.Name), notes);
  }

  void OpenThroughMenu(const std::string& name)
  {
    OpenName = name;
    if (Window()) Activate(Window());
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
  }
};

// KUNDEN.DAT opened through the menu; three new clients stored through
// "Horoskop -> Radix..." and "Sichern", a note typed for one of them, a
// saved client deleted, the list sorted by surname; the program is killed
// before any save. The next program that opens the file says what it found
// and, with "Ja", shows exactly that as unsaved changes; with "Nein" the
// file is exactly as it was saved, and the changes are gone for good.
TEST_F(HorFileRecoveryTest, AProgramKilledBeforeTheSaveLeavesItsChangesToBeOfferedBack)
{
  const std::string clients = Home.File("KUNDEN.DAT");
  const std::string notes = ChangeExtension(clients, ".NTZ");
  const std::vector<TRecord> saved = {
      {1, "Oberer", 600, "Alte Notiz von Oberer, lang genug für die Notizdatei"},
      {2, "Mittlerer", 700, ""},
      {3, "Anfang", 800, "kurz"},
  };
  WriteRecords(clients, saved);
  ASSERT_FALSE(HasFatalFailure());
  const std::string savedBytes = Bytes(clients);
  const std::string note = "Neue Notiz für Zeta: Geburtszeit laut Urkunde, nicht laut Mutter";

  // The user's work in a program that is killed before any save.
  const auto work = [&] {
    return InChild([&] {
      OpenThroughMenu(clients);
      if (!Window() || Window()->Datei()->Count() != 3) return 1;
      for (const auto& [surname, time] : {std::pair<std::string, QString>{"Zeta", "10:00"}, {"Beta", "11:00"},
                                          {"Kappa", "12:00"}})
        if (NewClient(surname, time) != clients) return 2;
      if (Window()->Datei()->Count() != 6) return 3;
      // The note for Zeta (entry 3), typed in the details window's notes page.
      Activate(Window());
      Window()->SetItemIndex(3);
      Main->ShowDetailsPage(dpNotizen);
      TTextForm* d = Details();
      if (!d) return 4;
      Activate(d);
      d->NotesMemo()->setPlainText(QString::fromStdString(note));
      d->NotesMemo()->document()->setModified(true);
      Activate(Window());
      // "Mittlerer" deleted, then the list sorted by surname.
      Window()->SetItemIndex(1);
      Dialogs->Answers = {mrYes};
      Window()->InDatei(false);
      if (Dialogs->Messages.size() != 1) return 7;
      Dialogs->Messages.clear();
      SortBy(Window(), 2, false);
      QApplication::processEvents();
      if (Window()->Datei()->Count() != 5 || !Dialogs->Messages.empty()) {
        for (const TMessageLayout& m : Dialogs->Messages) std::fprintf(stderr, "message: %s\n", m.Message.c_str());
        std::fprintf(stderr, "%d entries\n", Window()->Datei()->Count());
        return 5;
      }
      raise(SIGKILL);
      return 6;
    });
  };
  const std::string notesBytes = Bytes(notes);
  ASSERT_EQ(Reap(work(), std::chrono::seconds(60)), "signal 9");
  ASSERT_EQ(Bytes(clients), savedBytes) << "the file changes only by a save";
  const std::string journal = clients + ".ungespeichert";
  // The moment of the last change: when the changes were kept beside the file.
  const QDateTime last = Exists(journal) ? QFileInfo(QString::fromStdString(journal)).lastModified()
                                         : QDateTime::currentDateTime();
  const QString when = last.toString("dd.MM.yyyy 'um' hh:mm");

  // The next program opens the file: one question tells what waits.
  const std::vector<TRecord> unsaved = {
      {0, "Anfang", 800, "kurz"}, {0, "Beta", 660, ""},   {0, "Kappa", 720, ""},
      {0, "Oberer", 600, saved[0].Note}, {0, "Zeta", 600, note},
  };
  Dialogs->Answers = {mrYes};
  OpenThroughMenu(clients);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  KeepPicture(Dialogs->Messages[0], "unsaved_changes_offered");
  EXPECT_EQ(Dialogs->Messages[0].Message,
            "Für KUNDEN.DAT gibt es Änderungen vom " + when.toStdString() +
                ", die nicht gespeichert wurden, weil das Programm nicht ordnungsgemäß beendet wurde: 3 Horoskope "
                "gespeichert (3 neu), 1 Horoskop gelöscht, 1 Notiz und eine neue Reihenfolge. Sollen sie "
                "wiederhergestellt werden? Mit \"Nein\" werden sie verworfen, und die Datei bleibt, wie sie zuletzt "
                "gespeichert wurde.");
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Diff(*Window()->Datei(), unsaved), "");
  EXPECT_EQ(Window()->List()->model()->rowCount(), 5);
  EXPECT_EQ(NotesPage(4), note);
  EXPECT_EQ(NotesPage(3), saved[0].Note);
  EXPECT_TRUE(Window()->Datei()->StructureChanged()) << "the changes wait for the save";
  EXPECT_EQ(Bytes(clients), savedBytes);

  // Saved now, the file holds them, and the journal is gone.
  Dialogs->Messages.clear();
  Main->Action("menSpeichern")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(DiffOnDisk(clients, unsaved), "");
  EXPECT_FALSE(Exists(journal));
  EXPECT_TRUE(Dialogs->Messages.empty());

  // The same work killed again, and its changes refused: the file is
  // exactly as it was saved, and the notes of the refused changes are gone
  // with them.
  for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
  PutBytes(clients, savedBytes);
  PutBytes(notes, notesBytes);
  ASSERT_EQ(Reap(work(), std::chrono::seconds(60)), "signal 9");
  Dialogs->Messages.clear();
  Dialogs->Answers = {mrNo};
  OpenThroughMenu(clients);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message.rfind("Für KUNDEN.DAT gibt es Änderungen vom ", 0), 0u);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Diff(*Window()->Datei(), saved), "");
  EXPECT_FALSE(Window()->Datei()->StructureChanged());
  EXPECT_EQ(Window()->Datei()->ChangedCount(), 0);
  EXPECT_FALSE(Exists(journal));
  EXPECT_EQ(Bytes(clients), savedBytes);
  EXPECT_EQ(DiffOnDisk(clients, saved), "");
  {
    TNotizFile left(notes, true);
    for (const TIndex& section : left.Sections()) {
      int32_t number = section.Number;
      std::string text;
      left.ReadNote(number, text);
      EXPECT_EQ(text.find("Neue Notiz"), std::string::npos) << "section " << section.Number;
    }
  }
  // Opened again, nothing is offered.
  Dialogs->Messages.clear();
  OpenThroughMenu(clients);
  EXPECT_TRUE(Dialogs->Messages.empty());
}

// The journal as a program killed in the middle of writing its last entry
// (or its head) leaves it, cut at every place: what stands whole before
// the cut is offered, the torn rest is passed over. A journal of another
// state of the file (changed since by another road) is never applied.
TEST_F(HorFileRecoveryTest, ATornLastEntryIsPassedOverAndAJournalOfAnotherStateIsToldAndKeptAside)
{
  const std::string name = Home.File("riss.DAT");
  const std::string journal = name + ".ungespeichert";
  const std::vector<TRecord> saved = {{1, "Anton", 100, ""}, {2, "Berta", 200, "Notiz von Berta"}};
  WriteRecords(name, saved);
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<TRecord> first = {saved[0], saved[1], {3, "Caesar", 300, ""}};
  const std::vector<TRecord> second = {{1, "Dora", 400, ""}, saved[1], first[2]};
  std::string afterFirst;
  std::string afterSecond;
  QDateTime written;
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omOpen);
    ASSERT_NE(f, nullptr);
    f->KeepChangesUntilSave(true);
    std::unique_ptr<THorBasis> h = NewPerson("Caesar", 300);
    ASSERT_TRUE(f->Append(*h));
    h->SetStored(1);
    afterFirst = Bytes(journal);
    std::unique_ptr<THorBasis> d = NewPerson("Dora", 400);
    ASSERT_TRUE(f->Replace(*d, 0));
    d->SetStored(1);
    afterSecond = Bytes(journal);
    written = QFileInfo(QString::fromStdString(journal)).lastModified();
    ASSERT_EQ(Diff(*f, second), "");
  }
  EXPECT_FALSE(Exists(journal)) << "changes dropped, their journal goes";
  ASSERT_GT(afterSecond.size(), afterFirst.size());
  ASSERT_EQ(afterSecond.compare(0, afterFirst.size(), afterFirst), 0) << "entries are appended";

  const std::string caesar = "1 Horoskop gespeichert (1 neu)";
  const std::string both = "2 Horoskope gespeichert (1 neu, 1 geändert)";
  struct TCut {
    size_t Length;
    const std::vector<TRecord>* Shown;
    std::string Told;  // empty: nothing offered
  };
  std::vector<TCut> cuts;
  for (size_t n = 0; n < 40; n += 3) cuts.push_back({n, &saved, ""});
  for (size_t n = afterFirst.size(); n < afterSecond.size(); n += 7) cuts.push_back({n, &first, caesar});
  cuts.push_back({afterSecond.size() - 1, &first, caesar});
  cuts.push_back({afterSecond.size(), &second, both});
  for (const TCut& cut : cuts) {
    SCOPED_TRACE("journal cut after " + std::to_string(cut.Length) + " bytes");
    PutBytes(journal, afterSecond.substr(0, cut.Length));
    Dialogs->Messages.clear();
    Dialogs->Answers = {mrYes};
    std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omOpen);
    ASSERT_NE(f, nullptr);
    f->KeepChangesUntilSave(true);
    f->OfferRecovery();
    if (cut.Told.empty()) {
      EXPECT_TRUE(Dialogs->Messages.empty());
      EXPECT_FALSE(Exists(journal));
    } else {
      ASSERT_EQ(Dialogs->Messages.size(), 1u);
      EXPECT_NE(Dialogs->Messages[0].Message.find(": " + cut.Told + ". Sollen"), std::string::npos)
          << Dialogs->Messages[0].Message;
    }
    EXPECT_EQ(Diff(*f, *cut.Shown), "");
  }

  // The file changed since by something other than this program: the
  // journal is never applied, nor lost without a word. One message says
  // which changes cannot be taken, and they are kept aside under a name
  // that is not offered again; a journal cut before its first entry holds
  // nothing and goes.
  const std::string savedBytes = Bytes(name);
  const std::string aside = "riss.DAT.ungespeichert-veraltet-";
  const std::string garbage(200, 'x');
  struct TChange {
    const char* What;
    std::string Journal;
    std::function<void()> Change;
    bool Told;
  };
  const std::vector<TChange> changes = {
      {"the file written again with another content", afterSecond,
       [&] {
         std::string other = Bytes(name);
         other[kArecSize + 40] ^= 0x01;
         PutBytes(name, other);
       },
       true},
      {"a record added by another program", afterSecond, [&] { PutBytes(name, savedBytes + savedBytes.substr(0, 340)); },
       true},
      {"the journal cut before its first entry", afterFirst.substr(0, 40), [&] { PutBytes(name, Bytes(name)); },
       false},
      {"no journal under its name", garbage, [] {}, true},
  };
  for (const TChange& change : changes) {
    SCOPED_TRACE(change.What);
    PutBytes(name, savedBytes);
    for (const QString& left : QDir(QString::fromStdString(Home.File(""))).entryList({"riss.DAT.ungespeichert*"}))
      QFile::remove(QString::fromStdString(Home.File(left.toStdString())));
    PutBytes(journal, change.Journal);
    const QDateTime when = change.Journal == garbage ? QFileInfo(QString::fromStdString(journal)).lastModified()
                                                     : written;
    change.Change();
    const std::string fileNow = Bytes(name);
    for (bool window : {true, false}) {
      SCOPED_TRACE(window ? "opened for the window" : "opened to store into it");
      if (!window) PutBytes(journal, change.Journal);
      for (const QString& left : QDir(QString::fromStdString(Home.File(""))).entryList({"riss.DAT.ungespeichert-*"}))
        if (!window) QFile::remove(QString::fromStdString(Home.File(left.toStdString())));
      Dialogs->Messages.clear();
      Dialogs->Answers = {mrYes};
      std::unique_ptr<CHorDatei> f = window ? OpenHorDatei(name, omOpen) : OpenHorDateiToWrite(name);
      ASSERT_NE(f, nullptr);
      if (window) {
        f->KeepChangesUntilSave(true);
        EXPECT_FALSE(f->OfferRecovery());
      }
      EXPECT_FALSE(Exists(journal));
      EXPECT_EQ(Bytes(name), fileNow);
      const QStringList kept = QDir(QString::fromStdString(Home.File(""))).entryList({"riss.DAT.ungespeichert-*"});
      if (!change.Told) {
        EXPECT_TRUE(Dialogs->Messages.empty());
        EXPECT_TRUE(kept.empty());
        continue;
      }
      ASSERT_EQ(kept.size(), 1);
      const std::string keptName = kept[0].toStdString();
      EXPECT_EQ(keptName.rfind(aside, 0), 0u) << keptName;
      EXPECT_EQ(Bytes(Home.File(keptName)), change.Journal);
      ASSERT_EQ(Dialogs->Messages.size(), 1u);
      EXPECT_EQ(Dialogs->Messages[0].Message,
                "Die nicht gespeicherten Änderungen an riss.DAT vom " +
                    when.toString("dd.MM.yyyy 'um' hh:mm").toStdString() +
                    " können nicht übernommen werden, weil die Datei seitdem verändert wurde. Sie werden neben der "
                    "Datei in " + keptName + " aufbewahrt.");
      EXPECT_EQ(Dialogs->Messages[0].Type, mtWarning);
      // Opened again, nothing is offered or told.
      f.reset();
      Dialogs->Messages.clear();
      f = OpenHorDateiToWrite(name);
      ASSERT_NE(f, nullptr);
      EXPECT_TRUE(Dialogs->Messages.empty());
    }
  }
}

// A full disk: the stores stay in the window, and one message says that
// they cannot be kept safe beside the file; once there is room again, the
// next store writes the journal whole, and a kill after it loses nothing.
TEST_F(HorFileRecoveryTest, AJournalThatCannotBeWrittenIsToldOnceAndTheNextChangeWritesItWhole)
{
  const std::string clients = Home.File("VOLL.DAT");
  const std::vector<TRecord> saved = {{1, "Erster", 600, ""}};
  WriteRecords(clients, saved);
  ASSERT_FALSE(HasFatalFailure());
  const pid_t child = InChild([&] {
    OpenThroughMenu(clients);
    if (!Window()) return 1;
    Dialogs->Messages.clear();
    SetDiskRoomForTests(0);
    NewClient("Zweiter", "11:00");
    NewClient("Dritter", "12:00");
    SetDiskRoomForTests(-1);
    if (Window()->Datei()->Count() != 3) return 2;
    if (Dialogs->Messages.size() != 1) return 3;
    const TMessageLayout told = Dialogs->Messages[0];
    if (told.Message.find("Die Änderungen an VOLL.DAT seit dem letzten Speichern können nicht neben der Datei") != 0 ||
        told.Message.find(NoSpaceText()) == std::string::npos || told.Type != mtWarning)
      return 4;
    NewClient("Vierter", "13:00");
    if (Dialogs->Messages.size() != 1) return 5;
    raise(SIGKILL);
    return 6;
  });
  ASSERT_EQ(Reap(child, std::chrono::seconds(60)), "signal 9");
  Dialogs->Answers = {mrYes};
  OpenThroughMenu(clients);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_NE(Dialogs->Messages[0].Message.find(": 3 Horoskope gespeichert (3 neu). Sollen"), std::string::npos)
      << Dialogs->Messages[0].Message;
  const std::vector<TRecord> unsaved = {saved[0], {0, "Zweiter", 660, ""}, {0, "Dritter", 720, ""},
                                        {0, "Vierter", 780, ""}};
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Diff(*Window()->Datei(), unsaved), "");
}

}  // namespace

namespace {

// A file replaced whole by the user's own choice ("Speichern unter" over
// it, "Markierte kopieren" with "Überschreiben"): the unsaved changes that
// a killed program left for the old file go with it, without a word, and
// the new file offers nothing.
TEST_F(HorFileRecoveryTest, AFileReplacedWholeTakesTheJournalOfTheOldOneWithIt)
{
  const std::string name = Home.File("alt.DAT");
  const std::string journal = name + ".ungespeichert";
  const std::string source = Home.File("quelle.DAT");
  WriteRecords(source, {{1, "Quelle", 100, ""}});
  ASSERT_FALSE(HasFatalFailure());
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "Markierte kopieren, Überschreiben" : "Speichern unter");
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    WriteRecords(name, {{1, "Alt", 200, ""}});
    ASSERT_FALSE(HasFatalFailure());
    std::string left;
    {
      std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omOpen);
      ASSERT_NE(f, nullptr);
      f->KeepChangesUntilSave(true);
      std::unique_ptr<THorBasis> h = NewPerson("Ungespeichert", 300);
      ASSERT_TRUE(f->Append(*h));
      h->SetStored(1);
      left = Bytes(journal);
    }
    // What a killed program leaves beside the file.
    PutBytes(journal, left);
    OpenThroughMenu(source);
    ASSERT_NE(Window(), nullptr);
    Dialogs->Messages.clear();
    if (copy) {
      Commands.CopyTarget = name;
      Dialogs->Answers = {mrNo, mrNo, mrNo};  // "Überschreiben", keep the original, do not open
      Window()->SetItemIndex(0);
      Key(Window(), Qt::Key_F4, Qt::ShiftModifier);
    } else {
      SaveAsName = name;
      Dialogs->Answers = {mrYes};
      Activate(Window());
      Main->Action("menSpeichernunter")->trigger();
      QApplication::processEvents();
    }
    for (const TMessageLayout& m : Dialogs->Messages)
      EXPECT_EQ(m.Message.find("Änderungen"), std::string::npos) << m.Message;
    EXPECT_FALSE(Exists(journal));
    EXPECT_EQ(DiffOnDisk(name, {{1, "Quelle", 100, ""}}), "");
    Dialogs->Messages.clear();
    Dialogs->Answers = {};
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    OpenThroughMenu(name);
    EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Diff(*Window()->Datei(), {{1, "Quelle", 100, ""}}), "");
  }
}

}  // namespace

namespace {

// What the program asks of the disk while it puts files in place, in order,
// each step done as the system does it; Before may stop the program at a step.
class TRecordedDiskSteps : public IDiskSteps {
public:
  std::vector<std::string> Calls;
  std::function<void(const std::string& call)> Before;
  bool SyncFile(const std::string& path) override { return Note("sync " + path) && IDiskSteps::SyncFile(path); }
  bool SyncFolderOf(const std::string& path) override
  {
    return Note("sync folder of " + path) && IDiskSteps::SyncFolderOf(path);
  }
  bool Rename(const std::string& from, const std::string& to) override
  {
    return Note("rename " + from + " -> " + to) && IDiskSteps::Rename(from, to);
  }
  bool Remove(const std::string& path) override { return Note("remove " + path) && IDiskSteps::Remove(path); }

private:
  bool Note(const std::string& call)
  {
    if (Before) Before(call);
    Calls.push_back(call);
    return true;
  }
};

struct TScopedDiskSteps {
  explicit TScopedDiskSteps(IDiskSteps* steps) { SetDiskSteps(steps); }
  ~TScopedDiskSteps() { SetDiskSteps(nullptr); }
};

// Datei -> Speichern with unsaved changes: the new version is on the disk
// before it takes the name, the name is on the disk before the journal of
// the changes goes, and the backup is on the disk before the old version
// loses the name. A program killed between the rename and the removal of
// the journal leaves a journal whose changes the file holds: the next open
// removes it without a word.
TEST_F(HorFileRecoveryTest, TheSaveMakesTheNewFileDurableBeforeItTakesTheNameAndOnlyThenDropsTheJournal)
{
  const std::string clients = Home.File("SICHER.DAT");
  const std::string journal = clients + ".ungespeichert";
  const std::vector<TRecord> saved = {{1, "Erster", 600, ""}, {2, "Zweiter", 700, ""}};
  WriteRecords(clients, saved);
  ASSERT_FALSE(HasFatalFailure());
  OpenThroughMenu(clients);
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(NewClient("Dritter", "13:00"), clients);
  ASSERT_TRUE(Exists(journal));

  TRecordedDiskSteps steps;
  {
    TScopedDiskSteps scoped(&steps);
    Dialogs->Messages.clear();
    Activate(Window());
    Main->Action("menSpeichern")->trigger();
    QApplication::processEvents();
  }
  EXPECT_TRUE(Dialogs->Messages.empty());
  const std::vector<TRecord> all = {saved[0], saved[1], {3, "Dritter", 780, ""}};
  EXPECT_EQ(DiffOnDisk(clients, all), "");
  EXPECT_FALSE(Exists(journal));

  std::string calls;
  for (const std::string& c : steps.Calls) calls += "  " + c + "\n";
  const auto at = [&](const std::function<bool(const std::string&)>& is) {
    for (size_t i = 0; i < steps.Calls.size(); ++i)
      if (is(steps.Calls[i])) return static_cast<int>(i);
    return -1;
  };
  const int rename = at([&](const std::string& c) { return c.rfind("rename ", 0) == 0 && c.ends_with(" -> " + clients); });
  ASSERT_GE(rename, 0) << calls;
  const std::string scratch = steps.Calls[static_cast<size_t>(rename)].substr(7, steps.Calls[static_cast<size_t>(rename)].size() - 7 - 4 - clients.size());
  const int scratchSynced = at([&](const std::string& c) { return c == "sync " + scratch; });
  const int backupSynced = at([&](const std::string& c) { return c == "sync " + HorBackupNameOf(clients); });
  const int folderSynced = at([&](const std::string& c) { return c == "sync folder of " + clients; });
  const int removed = at([&](const std::string& c) { return c == "remove " + journal; });
  EXPECT_GE(scratchSynced, 0) << calls;
  EXPECT_LT(scratchSynced, rename) << calls;
  EXPECT_GE(backupSynced, 0) << calls;
  EXPECT_LT(backupSynced, rename) << calls;
  EXPECT_GT(folderSynced, rename) << calls;
  EXPECT_GT(removed, folderSynced) << calls;

  // Killed after the rename, before the journal went.
  for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
  const pid_t child = InChild([&] {
    OpenThroughMenu(clients);
    if (!Window() || Window()->Datei()->Count() != 3) return 1;
    if (NewClient("Vierter", "14:00") != clients) return 2;
    TRecordedDiskSteps killer;
    killer.Before = [&](const std::string& call) {
      if (call == "remove " + journal) raise(SIGKILL);
    };
    SetDiskSteps(&killer);
    Activate(Window());
    Main->Action("menSpeichern")->trigger();
    QApplication::processEvents();
    return 3;
  });
  ASSERT_EQ(Reap(child, std::chrono::seconds(60)), "signal 9");
  ASSERT_TRUE(Exists(journal)) << "the program was killed before the journal went";
  const std::vector<TRecord> four = {all[0], all[1], all[2], {4, "Vierter", 840, ""}};
  EXPECT_EQ(DiffOnDisk(clients, four), "");
  Dialogs->Messages.clear();
  OpenThroughMenu(clients);
  for (const TMessageLayout& m : Dialogs->Messages) ADD_FAILURE() << m.Message;
  EXPECT_FALSE(Exists(journal));
  EXPECT_TRUE(QDir(QString::fromStdString(Home.File(""))).entryList({"SICHER.DAT.ungespeichert-*"}).isEmpty());
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Diff(*Window()->Datei(), four), "");
  EXPECT_FALSE(Window()->Datei()->HasUnsavedChanges());
}

// The journal's own faults, each as the next program finds it when it opens
// the file through the menu: one message says what can and cannot be taken
// back, and no change that the journal holds is ever deleted.
TEST_F(HorFileRecoveryTest, AJournalThatCannotBeReadWhollyIsToldAndKeptAndOneOfAnotherContentIsNeverApplied)
{
  const std::string name = Home.File("fehler.DAT");
  const std::string journal = name + ".ungespeichert";
  const std::vector<TRecord> saved = {{1, "Anton", 100, ""}, {2, "Berta", 200, ""}};
  WriteRecords(name, saved);
  ASSERT_FALSE(HasFatalFailure());
  const std::string savedBytes = Bytes(name);
  struct stat savedStat {};
  ASSERT_EQ(::stat(name.c_str(), &savedStat), 0);
  // Three stores, each an entry of its own.
  std::vector<std::string> after;
  QDateTime firstWritten;
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omOpen);
    ASSERT_NE(f, nullptr);
    f->KeepChangesUntilSave(true);
    for (const auto& [surname, minutes] : {std::pair<std::string, int>{"Caesar", 300}, {"Dora", 400}, {"Emil", 500}}) {
      std::unique_ptr<THorBasis> h = NewPerson(surname, minutes);
      ASSERT_TRUE(f->Append(*h));
      h->SetStored(1);
      after.push_back(Bytes(journal));
      if (after.size() == 1) firstWritten = QFileInfo(QString::fromStdString(journal)).lastModified();
    }
  }
  const std::string whole = after.back();
  const std::vector<TRecord> first = {saved[0], saved[1], {3, "Caesar", 300, ""}};
  const std::vector<TRecord> three = {saved[0], saved[1], {3, "Caesar", 300, ""}, {4, "Dora", 400, ""},
                                      {5, "Emil", 500, ""}};
  std::string damagedSecond = whole;
  damagedSecond[after[0].size() + 20] ^= 0x10;
  std::string damagedFirst = whole;
  damagedFirst[after[0].size() - 30] ^= 0x01;
  // The last whole entry damaged is damage as well, not a cut-off end.
  std::string damagedLast = whole;
  damagedLast[after[1].size() + 20] ^= 0x04;
  std::string damagedOnly = after[0];
  damagedOnly[after[0].size() - 30] ^= 0x01;
  const std::vector<TRecord> two = {saved[0], saved[1], {3, "Caesar", 300, ""}, {4, "Dora", 400, ""}};
  // Where each entry starts: each begins with the length of the rest of it
  // (four bytes, lowest first), and the first is the one whose length
  // reaches the end of the first journal.
  const auto lengthAt = [](const std::string& bytes, size_t at) {
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return n;
  };
  size_t firstEntry = 0;
  while (firstEntry + 8 < after[0].size() && lengthAt(after[0], firstEntry) != after[0].size() - firstEntry - 8)
    ++firstEntry;
  ASSERT_LT(firstEntry + 8, after[0].size());
  const size_t entryStarts[3] = {firstEntry, after[0].size(), after[1].size()};
  ASSERT_EQ(lengthAt(whole, after[0].size()), after[1].size() - after[0].size() - 8);
  // Another file of the same size, written over this one, with its time put
  // back (as "cp -p" or "touch -r" do).
  const std::string other = Home.File("andere.DAT");
  WriteRecords(other, {{1, "Xaver", 100, ""}, {2, "Yvonne", 200, ""}});
  ASSERT_FALSE(HasFatalFailure());
  const auto sameSizeAndTime = [&] {
    PutBytes(name, Bytes(other));
    const struct timespec times[2] = {savedStat.st_atim, savedStat.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  };
  const std::string readError = "können nicht gelesen werden";
  const std::string when = firstWritten.toString("dd.MM.yyyy 'um' hh:mm").toStdString();
  const bool permissionsHold = dalvos_test::HoldFilePermissions(Home.File(""));

  struct TFault {
    std::string What;
    std::string Journal;
    std::function<void()> Spoil;
    int Answer;
    // What the one message says: its start and a part of it.
    std::string Starts;
    std::string Says;
    const std::vector<TRecord>* Shown;
    bool JournalStays;  // under its name, for the changes taken
    bool KeptAside;     // the whole journal as it was, under a name of its own
  };
  std::vector<TFault> faults = {
      {"a journal the program may not read", whole,
       [&] { QFile::setPermissions(QString::fromStdString(journal), QFileDevice::WriteOwner); }, mrYes,
       "Die nicht gespeicherten Änderungen an fehler.DAT " + readError + " (", " aufbewahrt.", &saved, false,
       true},
      {"a damaged byte in the second of three entries, taken", damagedSecond, [] {}, mrYes,
       "Für fehler.DAT gibt es Änderungen vom " + when + ", die nicht gespeichert wurden",
       ": 1 Horoskop gespeichert (1 neu). Ihre Aufzeichnung ist beschädigt: nur die ersten " +
           std::to_string(after[0].size()) + " von " + std::to_string(whole.size()) + " Bytes sind lesbar",
       &first, true, true},
      {"a damaged byte in the second of three entries, refused", damagedSecond, [] {}, mrNo,
       "Für fehler.DAT gibt es Änderungen vom " + when, "Ihre Aufzeichnung ist beschädigt", &saved, false, true},
      {"a damaged byte in the first entry", damagedFirst, [] {}, mrYes,
       "Die nicht gespeicherten Änderungen an fehler.DAT " + readError + " (die Aufzeichnung ist beschädigt)",
       " aufbewahrt.", &saved, false, true},
      {"another content of the same size and time", whole, sameSizeAndTime, mrYes,
       "Die nicht gespeicherten Änderungen an fehler.DAT vom ",
       " können nicht übernommen werden, weil die Datei seitdem verändert wurde", nullptr, false, true},
      {"the file's rights changed, its content not", whole,
       [&] { QFile::setPermissions(QString::fromStdString(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner); },
       mrYes, "Für fehler.DAT gibt es Änderungen vom ", ": 3 Horoskope gespeichert (3 neu). Sollen", &three, true,
       false},
      {"a damaged byte in the last of three entries", damagedLast, [] {}, mrYes,
       "Für fehler.DAT gibt es Änderungen vom " + when + ", die nicht gespeichert wurden",
       ": 2 Horoskope gespeichert (2 neu). Ihre Aufzeichnung ist beschädigt: nur die ersten " +
           std::to_string(after[1].size()) + " von " + std::to_string(whole.size()) + " Bytes sind lesbar",
       &two, true, true},
      {"a damaged byte in the only entry", damagedOnly, [] {}, mrYes,
       "Die nicht gespeicherten Änderungen an fehler.DAT " + readError + " (die Aufzeichnung ist beschädigt)",
       " aufbewahrt.", &saved, false, true},
  };
  // A damaged length of an entry, raised past the journal's end or within
  // it, lowered, or beyond any entry: the entries stand whole all the same,
  // and every one of them is offered, with a word of the damage.
  const std::pair<size_t, uint8_t> lengthFlips[] = {{0, 0x01}, {0, 0x40}, {1, 0x10}, {1, 0x01}, {2, 0x04}, {3, 0x80}};
  for (int entry = 0; entry < 3; ++entry)
    for (const auto& [byte, mask] : lengthFlips) {
      std::string damaged = whole;
      damaged[entryStarts[entry] + byte] = static_cast<char>(damaged[entryStarts[entry] + byte] ^ mask);
      faults.push_back({"length byte " + std::to_string(byte) + " of entry " + std::to_string(entry + 1) +
                            " flipped by " + std::to_string(mask),
                        damaged, [] {}, mrYes, "Für fehler.DAT gibt es Änderungen vom ",
                        ": 3 Horoskope gespeichert (3 neu). Ihre Aufzeichnung war beschädigt, ließ sich aber ganz "
                        "lesen.",
                        &three, true, true});
    }
  for (const TFault& fault : faults) {
    SCOPED_TRACE(fault.What);
    if (&fault == &faults[0] && !permissionsHold) continue;
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    for (const QString& left : QDir(QString::fromStdString(Home.File(""))).entryList({"fehler.DAT.ungespeichert*"})) {
      QFile::setPermissions(QString::fromStdString(Home.File(left.toStdString())),
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      QFile::remove(QString::fromStdString(Home.File(left.toStdString())));
    }
    PutBytes(name, savedBytes);
    const struct timespec times[2] = {savedStat.st_atim, savedStat.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
    PutBytes(journal, fault.Journal);
    fault.Spoil();
    const std::string fileNow = Bytes(name);

    Dialogs->Messages.clear();
    Dialogs->Answers = {fault.Answer};
    OpenThroughMenu(name);
    EXPECT_EQ(Dialogs->Messages.size(), 1u);
    if (Dialogs->Messages.size() != 1u) continue;
    KeepPicture(Dialogs->Messages[0], QString::fromStdString("journal_fault_" + std::to_string(&fault - faults.data())));
    const std::string told = Dialogs->Messages[0].Message;
    EXPECT_EQ(told.rfind(fault.Starts, 0), 0u) << told;
    EXPECT_NE(told.find(fault.Says), std::string::npos) << told;
    ASSERT_NE(Window(), nullptr);
    const std::vector<TRecord> onDisk = fault.Shown ? saved : std::vector<TRecord>{{1, "Xaver", 100, ""}, {2, "Yvonne", 200, ""}};
    EXPECT_EQ(Diff(*Window()->Datei(), fault.Shown ? *fault.Shown : onDisk), "");
    EXPECT_EQ(Bytes(name), fileNow) << "the file changes only by a save";
    EXPECT_EQ(Exists(journal), fault.JournalStays);
    const QStringList kept = QDir(QString::fromStdString(Home.File(""))).entryList({"fehler.DAT.ungespeichert-*"});
    if (!fault.KeptAside) {
      EXPECT_TRUE(kept.isEmpty()) << kept.join(' ').toStdString();
      continue;
    }
    EXPECT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    if (kept.size() != 1) continue;
    const std::string keptName = kept[0].toStdString();
    EXPECT_NE(told.find(" " + keptName + " "), std::string::npos) << told;
    QFile::setPermissions(QString::fromStdString(Home.File(keptName)), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(Bytes(Home.File(keptName)), fault.Journal) << "kept as it was";
  }
}

// The changes that did not fit the file any more are kept aside; the user
// opens that file through Datei -> Öffnen and finds the horoscopes it holds
// with their notes, write-protected, to copy them where they belong.
TEST_F(HorFileRecoveryTest, AJournalKeptAsideOpensAsAWriteProtectedFileOfItsHoroscopes)
{
  const std::string name = Home.File("beiseite.DAT");
  const std::string journal = name + ".ungespeichert";
  const std::vector<TRecord> saved = {{1, "Anton", 100, ""}, {2, "Berta", 200, ""}};
  WriteRecords(name, saved);
  ASSERT_FALSE(HasFatalFailure());
  std::string left;
  std::string leftNotes;
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omOpen);
    ASSERT_NE(f, nullptr);
    f->KeepChangesUntilSave(true);
    std::unique_ptr<THorBasis> c = NewPerson("Caesar", 300);
    c->LongNote = "Notiz von Caesar";
    ASSERT_TRUE(f->Append(*c));
    c->SetStored(1);
    std::unique_ptr<THorBasis> a = NewPerson("Anna", 50);
    ASSERT_TRUE(f->Replace(*a, 0));
    a->SetStored(1);
    f->SetState(1, hsDeleted, ssSet);
    left = Bytes(journal);
    leftNotes = Bytes(ChangeExtension(name, ".NTZ"));
  }
  // What a killed program leaves: the journal, and the notes it wrote.
  PutBytes(journal, left);
  PutBytes(ChangeExtension(name, ".NTZ"), leftNotes);
  // Another program adds a record to the file meanwhile.
  PutBytes(name, Bytes(name) + Bytes(name).substr(340, 340));
  Dialogs->Messages.clear();
  OpenThroughMenu(name);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  const QStringList kept = QDir(QString::fromStdString(Home.File(""))).entryList({"beiseite.DAT.ungespeichert-*"});
  ASSERT_EQ(kept.size(), 1);
  const std::string aside = Home.File(kept[0].toStdString());
  EXPECT_NE(Dialogs->Messages[0].Message.find(kept[0].toStdString()), std::string::npos);

  Dialogs->Messages.clear();
  for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
  OpenThroughMenu(aside);
  for (const TMessageLayout& m : Dialogs->Messages) ADD_FAILURE() << m.Message;
  ASSERT_NE(Window(), nullptr);
  // The stored and the new horoscope, in the journal's order; the deletion
  // took nothing of its own.
  EXPECT_EQ(Diff(*Window()->Datei(), {{1, "Anna", 50, ""}, {3, "Caesar", 300, "Notiz von Caesar"}}),
            "");
  EXPECT_TRUE(Window()->Datei()->IsWriteProtected());
  EXPECT_NE(Window()->windowTitle().toStdString().find(kept[0].toStdString()), std::string::npos)
      << Window()->windowTitle().toStdString();
  EXPECT_EQ(Bytes(aside), left) << "the kept changes stay as they were";
}

// A journal that cannot be written is told once while it stays so; a save
// drops it with the changes, and the next change that cannot be kept safe
// is told again.
TEST_F(HorFileRecoveryTest, AJournalThatStillCannotBeWrittenAfterASaveIsToldAgain)
{
  const std::string clients = Home.File("WIEDER.DAT");
  WriteRecords(clients, {{1, "Erster", 600, ""}});
  ASSERT_FALSE(HasFatalFailure());
  OpenThroughMenu(clients);
  ASSERT_NE(Window(), nullptr);
  const std::string told = "Die Änderungen an WIEDER.DAT seit dem letzten Speichern können nicht neben der Datei";
  Dialogs->Messages.clear();
  {
    TDiskFull full(0);
    NewClient("Zweiter", "11:00");
    NewClient("Dritter", "12:00");
  }
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message.rfind(told, 0), 0u) << Dialogs->Messages[0].Message;
  Dialogs->Messages.clear();
  Activate(Window());
  Main->Action("menSpeichern")->trigger();
  QApplication::processEvents();
  for (const TMessageLayout& m : Dialogs->Messages) ADD_FAILURE() << m.Message;
  EXPECT_EQ(DiffOnDisk(clients, {{1, "Erster", 600, ""}, {2, "Zweiter", 660, ""}, {3, "Dritter", 720, ""}}), "");
  Dialogs->Messages.clear();
  {
    TDiskFull full(0);
    NewClient("Vierter", "13:00");
  }
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message.rfind(told, 0), 0u) << Dialogs->Messages[0].Message;
}

}  // namespace

// A long day's work offered back is taken as the journal held it when the
// offer was made, record by record, however the journal on the disk fares
// afterwards: cut to nothing, written over by other bytes of the same
// length, removed, or first read by Speichern, which removes it. Many of
// the records are first read only after that, when the user scrolls or
// saves.
TEST_F(HorFileRecoveryTest, TheChangesTakenAreReadAsTheJournalHeldThemWhateverBecomesOfItOnTheDisk)
{
  const std::string name = Home.File("tag.DAT");
  const std::string journal = name + ".ungespeichert";
  TSavedClients saved;
  WriteClients(name, 200, saved);
  ASSERT_FALSE(HasFatalFailure());

  // The day's work, and the file as it then stands: 34 stores over records
  // spread through the file (five of them stored over twice), one with a
  // note, three new clients, and a client deleted, each an entry of its own.
  std::vector<TRecord> model = saved.Records;
  struct TStore {
    int Position;
    std::string Surname;
    int Minutes;
    std::string Note;
  };
  std::vector<TStore> stores;
  for (int k = 0; k < 34; ++k) {
    const int position = ((k % 30) * 37 + 50) % 200;
    stores.push_back({position, (k < 30 ? "Neu" : "Wieder") + std::to_string(k), 1000 + k,
                      k == 7 ? "Eine Notiz des Tages, lang genug für die Notizdatei des Tages" : ""});
  }
  for (const TStore& s : stores) model[static_cast<size_t>(s.Position)] = {0, s.Surname, s.Minutes, s.Note};
  for (int j = 0; j < 3; ++j) model.push_back({0, "Anhang" + std::to_string(j), 2000 + j, ""});
  const int deleted = 125;
  model.erase(model.begin() + deleted);
  const auto work = [&] {
    return InChild([&] {
      std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omOpen);
      if (!f) return 1;
      f->KeepChangesUntilSave(true);
      for (const TStore& s : stores) {
        std::unique_ptr<THorBasis> h = NewPerson(s.Surname, s.Minutes);
        h->LongNote = s.Note;
        if (!f->Replace(*h, s.Position)) return 2;
        h->SetStored(1);
      }
      for (int j = 0; j < 3; ++j) {
        std::unique_ptr<THorBasis> h = NewPerson("Anhang" + std::to_string(j), 2000 + j);
        if (!f->Append(*h)) return 3;
        h->SetStored(1);
      }
      f->SetState(deleted, hsDeleted, ssSet);
      raise(SIGKILL);
      return 4;
    });
  };
  ASSERT_EQ(Reap(work(), std::chrono::seconds(60)), "signal 9");
  const std::string dayJournal = Bytes(journal);
  const std::string dayNotes = Bytes(NotesFileName(name));
  ASSERT_GT(dayJournal.size(), 40u * kARecSize);

  struct TAfterOffer {
    const char* What;
    std::function<void()> Befall;
    bool ReadBeforeTheSave;
  };
  const std::vector<TAfterOffer> cases = {
      {"the journal cut to nothing", [&] { PutBytes(journal, ""); }, true},
      {"the journal cut after its head", [&] { PutBytes(journal, dayJournal.substr(0, 60)); }, true},
      {"the journal written over by other bytes of its length",
       [&] { PutBytes(journal, std::string(dayJournal.rbegin(), dayJournal.rend())); }, true},
      {"the journal removed", [&] { QFile::remove(QString::fromStdString(journal)); }, true},
      {"the journal as it is, its records first read by Speichern", [] {}, false},
      {"the journal cut to nothing, its records first read by Speichern", [&] { PutBytes(journal, ""); }, false},
  };
  for (const TAfterOffer& c : cases) {
    SCOPED_TRACE(c.What);
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    QApplication::processEvents();
    PutBack(saved, dayNotes);
    ASSERT_FALSE(HasFatalFailure());
    PutBytes(journal, dayJournal);

    Dialogs->Messages.clear();
    Dialogs->Answers = {mrYes};
    OpenThroughMenu(name);
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    EXPECT_NE(Dialogs->Messages[0].Message.find(": 33 Horoskope gespeichert (3 neu, 30 geändert), 1 Horoskop gelöscht "
                                                "und 1 Notiz. Sollen"),
              std::string::npos)
        << Dialogs->Messages[0].Message;
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->List()->model()->rowCount(), static_cast<int>(model.size()));
    c.Befall();
    if (c.ReadBeforeTheSave) {
      EXPECT_EQ(Diff(*Window()->Datei(), model), "");
      EXPECT_EQ(NotesShown(109), model[109].Note);
    }
    Dialogs->Messages.clear();
    Activate(Window());
    Main->Action("menSpeichern")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages[0].Message;
    EXPECT_EQ(DiffOnDisk(name, model), "");
    EXPECT_FALSE(Exists(journal));
    // Read again after the save, from the file the save made.
    EXPECT_EQ(Diff(*Window()->Datei(), model), "");
  }
}

// The changes taken back go on into the same journal at the next change. A
// journal that meanwhile went (removed, or cut short by something else) is
// written anew and whole there: a program killed after that change leaves
// every change to be offered again, the ones taken back and the new one.
TEST_F(HorFileRecoveryTest, AJournalThatWentAfterTheOfferIsWrittenWholeAtTheNextChange)
{
  const std::string name = Home.File("weiter.DAT");
  const std::string journal = name + ".ungespeichert";
  TSavedClients saved;
  WriteClients(name, 20, saved);
  ASSERT_FALSE(HasFatalFailure());

  // The first day's work: five stores, each an entry of its own, then a kill.
  std::vector<TRecord> model = saved.Records;
  ASSERT_EQ(Reap(InChild([&] {
                   std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omOpen);
                   if (!f) return 1;
                   f->KeepChangesUntilSave(true);
                   for (int k = 0; k < 5; ++k) {
                     std::unique_ptr<THorBasis> h = NewPerson("Erster" + std::to_string(k), 500 + k);
                     if (!f->Replace(*h, 3 * k)) return 2;
                     h->SetStored(1);
                   }
                   raise(SIGKILL);
                   return 3;
                 }),
                 std::chrono::seconds(60)),
            "signal 9");
  for (int k = 0; k < 5; ++k) model[static_cast<size_t>(3 * k)] = {0, "Erster" + std::to_string(k), 500 + k, ""};
  const std::string dayJournal = Bytes(journal);
  ASSERT_GT(dayJournal.size(), 5u * kARecSize);
  std::vector<TRecord> next = model;
  next.push_back({0, "Zweiter", 900, ""});

  struct TBefall {
    const char* What;
    std::function<void()> Do;
  };
  const std::vector<TBefall> befallings = {
      {"nothing", [] {}},
      {"the journal removed", [&] { QFile::remove(QString::fromStdString(journal)); }},
      {"the journal cut to nothing", [&] { PutBytes(journal, ""); }},
      {"the journal cut after its head", [&] { PutBytes(journal, dayJournal.substr(0, 60)); }},
      {"the journal cut inside its last entry", [&] { PutBytes(journal, dayJournal.substr(0, dayJournal.size() - 200)); }},
  };
  for (const TBefall& b : befallings) {
    SCOPED_TRACE(b.What);
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    QApplication::processEvents();
    PutBack(saved, saved.Notes);
    ASSERT_FALSE(HasFatalFailure());
    PutBytes(journal, dayJournal);
    // The second day: the work taken back, the journal befallen, a new
    // client stored through Horoskop -> Radix..., and the program killed
    // again.
    ASSERT_EQ(Reap(InChild([&] {
                     Dialogs->Messages.clear();
                     Dialogs->Answers = {mrYes};
                     OpenThroughMenu(name);
                     if (!Window() || Dialogs->Messages.size() != 1) return 1;
                     b.Do();
                     if (NewClient("Zweiter", "15:00") != name) return 2;
                     raise(SIGKILL);
                     return 3;
                   }),
                   std::chrono::seconds(60)),
              "signal 9");
    ASSERT_EQ(Bytes(name), saved.Bytes) << "the file changes only by a save";

    // The third program offers both days' work.
    Dialogs->Messages.clear();
    Dialogs->Answers = {mrYes};
    OpenThroughMenu(name);
    EXPECT_EQ(Dialogs->Messages.size(), 1u);
    if (Dialogs->Messages.size() != 1) continue;
    EXPECT_NE(Dialogs->Messages[0].Message.find(": 6 Horoskope gespeichert (1 neu, 5 geändert). Sollen"), std::string::npos)
        << Dialogs->Messages[0].Message;
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Diff(*Window()->Datei(), next), "");
  }
  for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
  QApplication::processEvents();
}
