// The file window on a file that another running program has open, and the
// lock of the file window's own file as another program sees it.
#include "data/ui/file_window_fixture.h"

#include "core/ui/message_form.h"
#include "core/ui/mru_file_list.h"
#include "data/second_program.h"
#include "shell/file_dialog.h"

#include <QDir>
#include <QSysInfo>

#include <set>

namespace {

class FileWindowLockTest : public FileWindowTest {
protected:
  // The open command of the main window's menu, answered with the file.
  TEditForm* OpenThroughTheMenu(const std::string& path)
  {
    Dialogs->DialogHandlers["HorOpenDialog"] = [path](QObject* d) {
      auto* dialog = qobject_cast<TFileDialog*>(d);
      dialog->FileName = QString::fromStdString(path);
      dialog->Files = QStringList{dialog->FileName};
      return int(mrOk);
    };
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    return dynamic_cast<TEditForm*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
  }

  static QAction* MenuItem(TEditForm* w, const QString& text)
  {
    for (QAction* a : w->FileMenu()->actions())
      if (a->text() == text) return a;
    return nullptr;
  }
};

// Opened by the user while another program has it, the file comes
// write-protected after a message that names the other program; deleting,
// storing notes and saving are refused with the usual messages, and the
// file and its notes keep every byte.
TEST_F(FileWindowLockTest, AFileInUseElsewhereOpensWriteProtectedAndKeepsEveryByte)
{
  std::vector<TPerson> people = Numbered(3);
  people[0].Notes = "alte Notiz\r\nzweite Zeile";
  const std::string path = MakeDat("geteilt.DAT", people);
  const std::string notes = Home.File("geteilt.NTZ");
  const std::string before = ReadBytes(path);
  const std::string notesBefore = ReadBytes(notes);
  ASSERT_FALSE(notesBefore.empty());
  TSecondProgram other;
  ASSERT_EQ(other.Hold(path), 'o');
  auto* details = Add<TNotesDetails>("Details");

  TEditForm* w = OpenThroughTheMenu(path);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Type, mtWarning);
  if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty()) {
    TMessageForm box(Dialogs->Messages[0]);
    box.show();
    QApplication::processEvents();
    box.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("file_in_use.png")));
  }
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Die Datei geteilt.DAT wird von einem anderen Programm benutzt "
                                                     "(Rechner " + QSysInfo::machineHostName().toStdString() +
                                                     ", Prozess " + std::to_string(other.Pid()) +
                                                     "). Sie wird schreibgeschützt geöffnet. Hat das andere Programm sie geschlossen, "
                                                     "öffnen Sie sie erneut, um sie zu bearbeiten."});
  EXPECT_EQ(w->List()->model()->rowCount(), 3);

  // Deleting the current entry.
  w->SetItemIndex(1);
  Dialogs->Answers = {mrYes};
  QAction* erase = MenuItem(w, QStringLiteral("&Löschen"));
  ASSERT_NE(erase, nullptr);
  erase->trigger();
  // Said before anything is asked: the file cannot take the deletion.
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"geteilt.DAT ist schreibgeschützt!"});
  EXPECT_EQ(w->List()->model()->rowCount(), 3);
  EXPECT_EQ(Surnames(*w->Datei()), (std::vector<std::string>{"Name0", "Name1", "Name2"}));

  // Notes typed into the details window, stored on the change of entry.
  details->Notes = "neue Notiz\r\nzweite Zeile";
  details->NotesModified = true;
  w->SetItemIndex(0);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"geteilt.DAT ist schreibgeschützt!"});

  // Saving (Ctrl+S): read only, so "Speichern unter" is offered instead.
  Dialogs->DialogHandlers["HorSaveDialog"] = [](QObject*) { return int(mrCancel); };
  Main->Speichern1Click();
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"geteilt.DAT kann nur gelesen werden"});

  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TakeMessages();
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(ReadBytes(notes), notesBefore);
}

// While another program holds the file it may write records in their
// places. Wherever the user goes next, by line or by page, the entry shows
// its record as the disk holds it then: one the list drew, the one the user
// stood on, and those further down that this program had not shown yet.
TEST_F(FileWindowLockTest, RecordsThatTheProgramHoldingTheFileWritesShowAsWritten)
{
  const int count = 60;
  const std::string path = MakeDat("geteilt.DAT", Numbered(count));
  TSecondProgram other;
  ASSERT_EQ(other.Hold(path), 'o');
  auto* details = Add<TNotesDetails>("Details");
  TEditForm* w = OpenThroughTheMenu(path);
  ASSERT_NE(w, nullptr);
  TakeMessages();
  ASSERT_TRUE(w->Datei()->IsWriteProtected());
  // The list drawn, and read down a few entries.
  w->SetItemIndex(0);
  for (int n = 1; n <= 3; ++n) Key(w, Qt::Key_Down);
  ASSERT_NE(details->H, nullptr);
  ASSERT_EQ(details->H->GetNachname(), "Name3");

  for (int n = 0; n < count; ++n) ASSERT_TRUE(other.StoreSurname(n, "Neu" + std::to_string(n)));
  std::set<int> visited;
  for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Down, Qt::Key_Down,
                            Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Up}) {
    Key(w, key);
    const int n = w->GetItemIndex();
    SCOPED_TRACE(n);
    visited.insert(n);
    EXPECT_EQ(details->H->GetNachname(), "Neu" + std::to_string(n));
    // As the list draws the entry.
    EXPECT_EQ(w->Datei()->GetFullName(n), "Vorname" + std::to_string(n) + " Neu" + std::to_string(n));
  }
  EXPECT_GE(visited.size(), 7u);
  EXPECT_TRUE(visited.count(3) && visited.count(count - 1));
  other.Stop();
}

// Clients copied (In-Datei) into a file that another program holds: after
// the question how, one message says that nothing was written and why; the
// target keeps every byte, no lock or scratch file of this program stays,
// the originals and their marks stay. From a file that is itself held
// elsewhere, the copy goes, and no deletion is offered that the file could
// not take.
TEST_F(FileWindowLockTest, ACopyIntoAFileInUseElsewhereSaysOnceThatNothingWasWritten)
{
  const std::string target = MakeDat("ziel.DAT", Numbered(2));
  const std::string targetBytes = ReadBytes(target);
  TSecondProgram other;
  ASSERT_EQ(other.Hold(target), 'o');
  const std::string refused = "Die Horoskope konnten nicht nach '" + target +
                              "' geschrieben werden (die Datei wird von einem anderen Programm benutzt (Rechner " +
                              QSysInfo::machineHostName().toStdString() + ", Prozess " +
                              std::to_string(other.Pid()) + ")). Es wird nichts gelöscht.";
  TEditForm* w = OpenThroughTheMenu(MakeDat("quelle.DAT", Numbered(4)));
  ASSERT_NE(w, nullptr);
  TakeMessages();
  const QStringList before = QDir(QString::fromStdString(Home.Path())).entryList(QDir::Files | QDir::Hidden);
  struct TCase {
    const char* What;
    std::vector<int> Marked;  // none: the current entry
    int How;                  // "&Anhängen" (Yes) or "Ü&berschreiben" (No)
  } const cases[] = {
      {"marked clients appended", {1, 3}, mrYes},
      {"marked clients written over the target", {0, 2}, mrNo},
      {"the current client appended", {}, mrYes},
      {"the current client written over the target", {}, mrNo},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    w->SetItemIndex(2);
    for (int n : c.Marked) w->Datei()->SetState(n, hsMarked, ssSet);
    Commands.CopyTarget = target;
    Dialogs->Answers = {c.How, mrYes, mrYes};
    QAction* copy = MenuItem(w, QStringLiteral("In-Datei"));
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{target + " existiert !", refused}));
    EXPECT_EQ(ReadBytes(target), targetBytes);
    EXPECT_EQ(Surnames(*w->Datei()), (std::vector<std::string>{"Name0", "Name1", "Name2", "Name3"}));
    EXPECT_EQ(Marked(*w->Datei()), c.Marked);
    EXPECT_EQ(QDir(QString::fromStdString(Home.Path())).entryList(QDir::Files | QDir::Hidden), before);
    for (int n : c.Marked) w->Datei()->SetState(n, hsMarked, ssClear);
  }

  // Copied from a file that is held elsewhere, into a new one.
  other.Stop();
  const std::string held = MakeDat("geteilt.DAT", Numbered(3));
  ASSERT_EQ(other.Hold(held), 'o');
  w = OpenThroughTheMenu(held);
  ASSERT_NE(w, nullptr);
  TakeMessages();
  ASSERT_TRUE(w->Datei()->IsWriteProtected());
  w->SetItemIndex(1);
  const std::string fresh = Home.File("neu.DAT");
  Commands.CopyTarget = fresh;
  Dialogs->Answers = {mrYes, mrNo};  // create it, do not open it
  w->InDatei(true);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"Datei " + fresh + " neu anlegen ?",
                                                      w->Datei()->GetFullName(1) + " wurde nach '" + fresh +
                                                          "' kopiert. Datei '" + fresh + "' öffnen?"}));
  EXPECT_EQ(Surnames(*w->Datei()), (std::vector<std::string>{"Name0", "Name1", "Name2"}));
  auto copied = OpenHorDatei(fresh, omReadOnly);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(Surnames(*copied), std::vector<std::string>{"Name1"});
}

// A save or a copy cut short before its rename leaves its scratch files
// beside the file, and a journal written anew its unfinished new one. The
// next open of that file through the menu removes them: only the file's
// own, never those of another file, nor those of a file that another
// program (or another file object of this one) has open, whose save may be
// writing them.
TEST_F(FileWindowLockTest, OpeningAFileRemovesWhatItsOwnCutSaveLeftAndNothingElse)
{
  const std::string own = MakeDat("kunden.DAT", Numbered(3));
  const std::string held = MakeDat("geteilt.DAT", Numbered(2));
  const std::string bytes = ReadBytes(own);
  struct TLeft {
    std::string Name;
    bool Goes;
  } const left[] = {
      {".kunden.DAT.~a1B2c3", true},           // a save's new version
      {".kunden.~Z9y8X7.DAT", true},           // a copy's or Speichern unter's
      {".kunden.~Z9y8X7.NTZ", true},           // with its notes
      {".kunden.~Z9y8X7.NTZ~undo", true},      // and their undo
      {"kunden.DAT.ungespeichert.neu", true},  // a journal written anew
      {".andere.DAT.~a1B2c3", false},
      {".kunden.AAF.~a1B2c3", false},
      {".kunden.DAT.~a1B2c", false},
      {".kunden.DAT.~a1B2c3.bak", false},
      {"kunden.DAT.ungespeichert-veraltet-20261217-090500", false},
      {".geteilt.DAT.~q1w2e3", false},
      {"geteilt.DAT.ungespeichert.neu", false},
  };
  const auto leave = [&] {
    for (const TLeft& l : left) WriteBytes(Home.File(l.Name), "left over");
  };
  const auto there = [&](const std::string& name) { return QFileInfo::exists(QString::fromStdString(Home.File(name))); };

  // Another program has geteilt.DAT open: what stands beside it may be its
  // own save's. This program has kunden.DAT open already in a file object
  // of its own.
  TSecondProgram other;
  ASSERT_EQ(other.Hold(held), 'o');
  {
    std::unique_ptr<CHorDatei> first = OpenHorDatei(own, omOpen);
    ASSERT_NE(first, nullptr);
    leave();
    ASSERT_NE(OpenThroughTheMenu(held), nullptr);
    TakeMessages();
    std::unique_ptr<CHorDatei> second = OpenHorDatei(own, omOpen);
    ASSERT_NE(second, nullptr);
    for (const TLeft& l : left) EXPECT_TRUE(there(l.Name)) << l.Name << " while the file is open elsewhere";
  }
  leave();

  TEditForm* w = OpenThroughTheMenu(own);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
  EXPECT_EQ(Surnames(*w->Datei()), (std::vector<std::string>{"Name0", "Name1", "Name2"}));
  for (const TLeft& l : left) EXPECT_EQ(there(l.Name), !l.Goes) << l.Name;
  EXPECT_EQ(ReadBytes(own), bytes);
}

// The file window's file is locked while the window has it open: another
// program finds it in use. Closing the window, opening another file and
// ending the program each let go of the lock.
TEST_F(FileWindowLockTest, TheLockGoesWhenTheFileIsClosed)
{
  const std::string path = MakeDat("eigen.DAT", Numbered(2));
  const std::string other = MakeDat("anders.DAT", Numbered(1));
  // The program's end last: it ends the main window.
  const std::function<void()> closings[] = {
      [&] {
        Main->FindChildWindow(fcActiveOrLast, ckFile)->MdiWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      },
      [&] { ASSERT_NE(OpenThroughTheMenu(other), nullptr); },
      [&] { Main.reset(); },
  };
  for (size_t i = 0; i < std::size(closings); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(OpenThroughTheMenu(path), nullptr);
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(TSecondProgram::Probe(path), 'w');
    closings[i]();
    EXPECT_EQ(TSecondProgram::Probe(path), 'o');
  }
}

// A file the program may not write says so in its window's title: one that
// another program has open, and one beside which no lock can be made. Once
// the other program has closed it (or a lock can be made), the user opens
// it again from the list of recent files and may change and save it.
TEST_F(FileWindowLockTest, AWriteProtectedFileSaysSoInItsTitleAndOpensAgainForWriting)
{
  const std::string path = MakeDat("geteilt.DAT", Numbered(3));
  const QString lockFolder = QString::fromStdString(path + ".lock");
  TSecondProgram other;
  struct Case {
    const char* what;
    std::function<void()> block;
    std::function<void()> unblock;
    std::string message;  // how the message begins
  };
  const Case cases[] = {
      {"another program has it open", [&] { ASSERT_EQ(other.Hold(path), 'o'); }, [&] { other.Stop(); },
       "Die Datei geteilt.DAT wird von einem anderen Programm benutzt"},
      {"no lock can be made", [&] { ASSERT_TRUE(QDir().mkpath(lockFolder)); },
       [&] { ASSERT_TRUE(QDir().rmdir(lockFolder)); },
       "Für die Datei geteilt.DAT kann keine Sperrdatei angelegt werden"},
  };
  int records = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.block();
    TEditForm* w = OpenThroughTheMenu(path);
    ASSERT_NE(w, nullptr);
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(0, c.message.size()), c.message);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Datei : geteilt.DAT (schreibgeschützt)[*]"));
    EXPECT_EQ(w->MdiWindow()->windowTitle(), w->windowTitle());
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty()) {
      w->MdiWindow()->showNormal();
      w->MdiWindow()->resize(520, 260);
      QApplication::processEvents();
      Main->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("file_write_protected.png")));
    }

    c.unblock();
    QAction* recent = nullptr;
    for (TMRUMenuItem* item : Main->findChildren<TMRUMenuItem*>())
      if (item->Number() == 1) recent = item;
    ASSERT_NE(recent, nullptr);
    EXPECT_NE(recent->text().indexOf(QStringLiteral("geteilt.DAT")), -1) << recent->text().toStdString();
    recent->trigger();
    QApplication::processEvents();
    w = dynamic_cast<TEditForm*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Datei : geteilt.DAT[*]"));
    EXPECT_EQ(TSecondProgram::Probe(path), 'w') << "this program holds the file now";

    // Deleting the current entry and saving go through.
    w->SetItemIndex(0);
    const std::string first = w->Datei()->GetFullName(0);
    Dialogs->Answers = {mrYes};
    QAction* erase = MenuItem(w, QStringLiteral("&Löschen"));
    ASSERT_NE(erase, nullptr);
    erase->trigger();
    Main->Speichern1Click();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{first + " löschen ?"});
    --records;
    EXPECT_EQ(w->List()->model()->rowCount(), records);
    EXPECT_EQ(ReadBytes(path).size(), static_cast<size_t>(records) * kARecSize);
    w->MdiWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TakeMessages();
  }
}

}  // namespace
