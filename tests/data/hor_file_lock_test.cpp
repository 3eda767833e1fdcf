// Two programs on one horoscope file: the first one to open it holds its
// lock; the second is told who has it and gets it write-protected, so that
// neither overwrites the other's records, notes or deletions.
#include "calc/horoscope_list.h"
#include "tests/file_permissions.h"
#include "core/data_dirs.h"
#include "core/parameter.h"
#include "data/aaf_file.h"
#include "data/hor_file_lock.h"

#include "hor_file_fixture.h"
#include "second_program.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QSysInfo>

#include <algorithm>

#include <map>

namespace {

class HorFileLockTest : public HorFileTest {
protected:
  HorFileLockTest() { InstallAafFileClass(); }

  // A data file of three records with a note, or an exchange file of two.
  std::string MakeFile(const std::string& extension)
  {
    const std::string path = P("geteilt." + extension);
    if (extension == "DAT") {
      Write(path, Bytes({Person("A", "Eins", 1950, 1), Person("B", "Zwei"), Person("C", "Drei")}));
      Write(P("geteilt.NTZ"), "[Notiz1]\r\nKopf\r\n------\r\nalte Notiz\r\n");
    } else {
      Write(path, "#A93:Meier,Anna,*,1.2.1960,12:30,Ort,D\r\n#B93:2436966.97917,48N08,11E35,-1:00,*\r\n"
                  "#ZNAM:MEZ\r\n\r\n#A93:Huber,Sepp,*,3.4.1950,6:00,Graz,A\r\n#COM:Notiz\r\n\r\n");
    }
    return path;
  }

  // Opens the file writable as the next program would, without a word to
  // the user, and saves one more horoscope into it. The open file, or null.
  std::unique_ptr<CHorDatei> OpenAndAppendOne(const std::string& path)
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omOpen);
    EXPECT_TRUE(f);
    if (!f) return f;
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_FALSE(f->IsWriteProtected());
    const int count = f->Count();
    std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
    EXPECT_TRUE(f->Append(*h));
    EXPECT_EQ(f->QuerySave(true), 1);
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(f->Count(), count + 1);
    return f;
  }

  // Every file of the folder with its bytes; the lock files by name only
  // (their content is the holder's).
  std::map<std::string, std::string> Folder() const
  {
    std::map<std::string, std::string> out;
    for (const QString& name : QDir(tmp_.path()).entryList(QDir::Files | QDir::Hidden)) {
      const std::string n = name.toStdString();
      out[n] = name.endsWith(QStringLiteral(".lock")) ? std::string() : Read(P(n));
    }
    return out;
  }

  std::vector<std::string> TakeMessages()
  {
    std::vector<std::string> out;
    for (const TMessageLayout& m : dialogs_->Messages) out.push_back(m.Message);
    dialogs_->Messages.clear();
    return out;
  }

  static std::string InUse(const std::string& title, pid_t pid, const std::string& ending)
  {
    return "Die Datei " + title + " wird von einem anderen Programm benutzt (Rechner " +
           QSysInfo::machineHostName().toStdString() + ", Prozess " + std::to_string(pid) + "). " + ending;
  }
  static constexpr const char* kOpensWriteProtected =
      "Sie wird schreibgeschützt geöffnet. Hat das andere Programm sie geschlossen, öffnen Sie sie erneut, um "
      "sie zu bearbeiten.";

  // The full name of the lock file beside a file, as the messages give it.
  static std::string LockOf(const std::string& path)
  {
    return QFileInfo(QString::fromStdString(path)).canonicalFilePath().toStdString() + ".lock";
  }
  // The lines of a lock file as a program writes them: its process, its
  // name and its computer.
  static std::string LockLines(pid_t pid, const std::string& host)
  {
    return std::to_string(pid) + "\n" + QCoreApplication::applicationName().toStdString() + "\n" + host + "\n";
  }
};

// Programs that open one file at the same moment: each in a process of its
// own, all let go together. Each keeps the file open until the end.
class TProgramsAtOnce {
public:
  TProgramsAtOnce(const std::string& path, int count)
  {
    int gate[2];
    if (::pipe(gate) != 0) return;
    for (int i = 0; i < count; ++i) {
      int up[2];
      int down[2];
      if (::pipe(up) != 0 || ::pipe(down) != 0) break;
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(gate[1]);
        ::close(up[0]);
        ::close(down[1]);
        char c = 0;
        (void)!::read(gate[0], &c, 1);
        std::unique_ptr<CHorDatei> file;
        const char answer = OpenAsAnotherProgram(path, file);
        (void)!::write(up[1], &answer, 1);
        (void)!::read(down[0], &c, 1);
        ::_exit(0);
      }
      ::close(up[1]);
      ::close(down[0]);
      Children_.push_back({pid, up[0], down[1]});
    }
    ::close(gate[0]);
    ::close(gate[1]);  // all start now
  }
  TProgramsAtOnce(const TProgramsAtOnce&) = delete;
  TProgramsAtOnce& operator=(const TProgramsAtOnce&) = delete;
  ~TProgramsAtOnce()
  {
    for (const TChild& c : Children_) ::close(c.Down);
    for (const TChild& c : Children_) {
      int status = 0;
      if (c.Pid > 0) ::waitpid(c.Pid, &status, 0);
    }
  }

  // What each found, sorted: 'o' open for writing, 'w' write-protected,
  // 'x' not opened, '?' no answer within half a minute.
  std::string Answers()
  {
    std::string answers;
    for (TChild& c : Children_) {
      pollfd p{c.Up, POLLIN, 0};
      char answer = '?';
      if (::poll(&p, 1, 30000) != 1 || ::read(c.Up, &answer, 1) != 1) answer = '?';
      ::close(c.Up);
      answers += answer;
    }
    std::sort(answers.begin(), answers.end());
    return answers;
  }

private:
  struct TChild {
    pid_t Pid;
    int Up;
    int Down;
  };
  std::vector<TChild> Children_;
};

// The second program says who has the file and opens it write-protected:
// its append, its storing over a record, its notes, its deletion and its
// saves are refused with the usual message, and no byte of the folder
// changes. Creating the file anew is refused altogether. Once the first
// program has closed the file, it opens for writing without a word.
TEST_F(HorFileLockTest, AFileAnotherProgramHasOpenIsWriteProtectedAndStaysAsItWas)
{
  for (const std::string extension : {"DAT", "AAF"}) {
    SCOPED_TRACE(extension);
    const std::string path = MakeFile(extension);
    const std::string title = "geteilt." + extension;
    TSecondProgram first;
    ASSERT_EQ(first.Hold(path), 'o');
    const std::map<std::string, std::string> before = Folder();
    ASSERT_EQ(before.count(title + ".lock"), 1u) << "the first program's lock lies beside the file";
    dialogs_->Messages.clear();
    {
      std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omOpen);
      ASSERT_TRUE(f);
      ASSERT_EQ(dialogs_->Messages.size(), 1u);
      EXPECT_EQ(dialogs_->Messages[0].Message, InUse(title, first.Pid(), kOpensWriteProtected));
      EXPECT_EQ(dialogs_->Messages[0].Type, mtWarning);
      dialogs_->Messages.clear();
      EXPECT_TRUE(f->IsWriteProtected());
      const int count = f->Count();

      std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
      h->LongNote = "eine lange Notiz\r\nzweite Zeile";
      EXPECT_FALSE(f->Append(*h));
      EXPECT_FALSE(f->Replace(*h, 0));
      f->StoreNotes(1, "neue Notiz\r\nmit zwei Zeilen", nullptr);
      f->SetState(0, hsDeleted, ssSet);
      EXPECT_FALSE(f->Save());
      EXPECT_EQ(f->QuerySave(true), mrCancel);
      h->SetStored(1);
      EXPECT_EQ(TakeMessages(), std::vector<std::string>(5, title + " ist schreibgeschützt!"));
      EXPECT_EQ(f->Count(), count - 1);

      // The save dialog's road into the file: a file object of its own.
      std::string name = path;
      std::unique_ptr<THorBasis> g = Radix("Noch", "Einer");
      EXPECT_FALSE(SaveHoroscopeToFile(*g, name, -1, nullptr, true));
      g->SetStored(1);
      EXPECT_EQ(TakeMessages(), (std::vector<std::string>{InUse(title, first.Pid(),
                                                                kOpensWriteProtected),
                                                          title + " ist schreibgeschützt!"}));
    }
    EXPECT_EQ(OpenHorDatei(path, omCreate), nullptr);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{InUse(title, first.Pid(), "Sie wird nicht überschrieben.")});
    EXPECT_EQ(Folder(), before);

    first.Stop();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".lock"))) << "closing lets go of the lock";
    std::unique_ptr<CHorDatei> f = OpenAndAppendOne(path);
    ASSERT_TRUE(f);
    const int count = f->Count();
    f.reset();
    EXPECT_EQ(OpenHorDatei(path, omOpen)->Count(), count);
  }
}

// Marked horoscopes copied into a file that another program has open: the
// copy is refused with one message each for the file in use and for the
// refusal, not one for every horoscope, and the file keeps its bytes.
TEST_F(HorFileLockTest, CopyingIntoAFileInUseElsewhereIsRefusedOnce)
{
  Write(P("quelle.DAT"), Bytes(People(3)));
  const std::string target = MakeFile("DAT");
  const std::string before = Read(target);
  TSecondProgram other;
  ASSERT_EQ(other.Hold(target), 'o');
  auto source = OpenDat(P("quelle.DAT"));
  for (int n = 0; n < 3; ++n) source->SetState(n, hsMarked, ssSet);
  dialogs_->Messages.clear();
  EXPECT_FALSE(WriteMarkedTo(*source, target, true));
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{InUse("geteilt.DAT", other.Pid(),
                                                            kOpensWriteProtected),
                                                      "geteilt.DAT ist schreibgeschützt!"}));
  EXPECT_FALSE(WriteMarkedTo(*source, target, false));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{InUse("geteilt.DAT", other.Pid(), "Sie wird nicht überschrieben.")});
  EXPECT_EQ(Read(target), before);
}

// "Speichern unter" over a file that another program has open, in the same
// format or into the other one: refused with the name of the holder, and the
// other program's file keeps every byte.
TEST_F(HorFileLockTest, SavingAsOverAFileInUseElsewhereIsRefused)
{
  Write(P("quelle.DAT"), Bytes(People(3)));
  for (const std::string extension : {"DAT", "AAF"}) {
    SCOPED_TRACE(extension);
    const std::string target = MakeFile(extension);
    const std::string before = Read(target);
    TSecondProgram other;
    ASSERT_EQ(other.Hold(target), 'o');
    auto source = OpenDat(P("quelle.DAT"));
    dialogs_->Messages.clear();
    std::unique_ptr<CHorDatei> created;
    EXPECT_FALSE(source->SaveAsKind(target, extension == "DAT" ? 1 : 2, created));
    EXPECT_EQ(created, nullptr);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{InUse("geteilt." + extension, other.Pid(),
                                                             "Sie wird nicht überschrieben.")});
    EXPECT_EQ(Read(target), before);
    EXPECT_EQ(source->Count(), 3) << "the source stays open as it was";
  }
}

// A program that ended without closing the file (a crash, a kill) leaves
// its lock file behind; the next program takes the lock over and works on
// the file as usual.
TEST_F(HorFileLockTest, TheLockOfAProgramThatNoLongerRunsIsTakenOver)
{
  const std::string path = MakeFile("DAT");
  const QString lockName = QString::fromStdString(path + ".lock");
  TSecondProgram crashed;
  ASSERT_EQ(crashed.Hold(path), 'o');
  crashed.Kill();
  ASSERT_TRUE(QFileInfo::exists(lockName)) << "the killed program's lock stays behind";

  std::unique_ptr<CHorDatei> f = OpenAndAppendOne(path);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Count(), 4);
  QFile lock(lockName);
  ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
  EXPECT_EQ(lock.readLine().trimmed().toLongLong(), static_cast<qint64>(::getpid())) << "the lock is this program's";
  lock.close();
  // A third program now finds the file in use.
  EXPECT_EQ(TSecondProgram::Probe(path), 'w');
  f.reset();
  EXPECT_FALSE(QFileInfo::exists(lockName));
  EXPECT_EQ(TSecondProgram::Probe(path), 'o');
}

// The file objects of one program share the lock: the program never finds
// its own file in use, and the lock goes with the last of them. A save,
// which closes and reopens the file, keeps it.
TEST_F(HorFileLockTest, TheObjectsOfOneProgramShareTheLock)
{
  const std::string path = MakeFile("DAT");
  std::unique_ptr<CHorDatei> one = OpenHorDatei(path, omOpen);
  std::unique_ptr<CHorDatei> two = OpenHorDatei(path, omOpen);
  ASSERT_TRUE(one && two);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_FALSE(two->IsWriteProtected());
  one->SetState(2, hsDeleted, ssSet);
  ASSERT_TRUE(one->Save());
  EXPECT_EQ(TSecondProgram::Probe(path), 'w');
  one.reset();
  EXPECT_EQ(TSecondProgram::Probe(path), 'w');
  two.reset();
  EXPECT_EQ(TSecondProgram::Probe(path), 'o');
}

// A new file without a name takes a generated name that no other running
// program uses: another program's empty scratch file is neither deleted nor
// shared.
TEST_F(HorFileLockTest, ANewFileTakesAScratchNameNoOtherProgramHolds)
{
  // Without settings, new files go into the user's data folder.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(UserDataFolder())));
  std::unique_ptr<CHorDatei> mine = std::make_unique<CDatDatei>();
  ASSERT_TRUE(mine->Open("", omOpen));
  const std::string taken = mine->GetFileName();
  mine.reset();
  // The other program makes its new file first.
  TSecondProgram other;
  Write(taken, "");
  ASSERT_EQ(other.Hold(taken), 'o');
  std::unique_ptr<CHorDatei> next = std::make_unique<CDatDatei>();
  ASSERT_TRUE(next->Open("", omOpen));
  EXPECT_NE(next->GetFileName(), taken);
  EXPECT_FALSE(next->IsWriteProtected());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(taken))) << "the other program's file stays";
  EXPECT_TRUE(TakeMessages().empty());
}

// A lock file that no running program holds is taken over, also when it
// cannot be read: a program killed between making its lock file and
// writing it leaves it empty, a power cut leaves it empty or filled with
// zeros. The program that takes it over works on the file as usual, and the
// lock is its own from then on.
TEST_F(HorFileLockTest, ALockNoRunningProgramHoldsIsTakenOverAlsoWhenItCannotBeRead)
{
  const std::string path = MakeFile("DAT");
  const std::string lockName = path + ".lock";
  std::string killed;
  {
    TSecondProgram crashed;
    ASSERT_EQ(crashed.Hold(path), 'o');
    crashed.Kill();
    killed = Read(lockName);
  }
  const size_t firstLine = killed.find('\n');
  ASSERT_NE(firstLine, std::string::npos) << killed;
  // A program that runs, with another file open, under a process number
  // that an old lock file names (numbers are given out anew after a restart).
  Write(P("anders.DAT"), Bytes(People(1)));
  TSecondProgram running;
  ASSERT_EQ(running.Hold(P("anders.DAT")), 'o');
  struct Case {
    const char* what;
    std::string lines;
  };
  const Case cases[] = {
      {"empty", ""},
      {"zeros of a power cut", std::string(killed.size(), '\0')},
      {"half-written", killed.substr(0, firstLine + 3)},
      {"whole, of a killed program", killed},
      {"naming a running program that holds no lock",
       LockLines(running.Pid(), QSysInfo::machineHostName().toStdString())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(lockName, c.lines);
    EXPECT_EQ(TSecondProgram::Probe(path), 'o') << "another program takes it over";
    Write(lockName, c.lines);
    std::unique_ptr<CHorDatei> f = OpenAndAppendOne(path);
    ASSERT_TRUE(f);
    const int count = f->Count();
    EXPECT_EQ(TSecondProgram::Probe(path), 'w') << "the lock is this program's now";
    f.reset();
    EXPECT_EQ(OpenHorDatei(path, omReadOnly)->Count(), count);
    EXPECT_EQ(TSecondProgram::Probe(path), 'o');
  }
}

// Programs that open the file at the same moment over a lock file that no
// running program holds: one of them takes the lock over and writes, every
// other one opens the file write-protected; never two write.
TEST_F(HorFileLockTest, OfProgramsTakingOverOneLockAtOnceOneGetsIt)
{
  const std::string path = MakeFile("DAT");
  std::string killed;
  {
    TSecondProgram crashed;
    ASSERT_EQ(crashed.Hold(path), 'o');
    crashed.Kill();
    killed = Read(path + ".lock");
  }
  for (const std::string& stale : {std::string(), killed}) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE("lock of " + std::to_string(stale.size()) + " bytes, round " + std::to_string(round));
      Write(path + ".lock", stale);
      TProgramsAtOnce programs(path, 4);
      EXPECT_EQ(programs.Answers(), "owww");
    }
  }
}

// A lock written on another computer (a shared folder) is never taken over,
// whether or not that program still runs: the message names the computer
// and the lock file, which the user may delete once no program runs there.
TEST_F(HorFileLockTest, ALockFromAnotherComputerIsKeptAndNamesTheComputer)
{
  const std::string path = MakeFile("DAT");
  const std::string lockName = path + ".lock";
  const std::string lines = LockLines(4711, "rechner-im-netz");
  Write(lockName, lines);
  const std::string before = Read(path);
  const std::string held = "Die Datei geteilt.DAT wird von einem anderen Programm benutzt (Rechner rechner-im-netz, "
                           "Prozess 4711). ";
  const std::string advice =
      " Läuft dort kein DALVOS mehr, kann die Sperrdatei " + LockOf(path) + " gelöscht werden.";
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omOpen);
    ASSERT_TRUE(f);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{held + "Sie wird schreibgeschützt geöffnet." + advice});
    EXPECT_TRUE(f->IsWriteProtected());
    std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
    EXPECT_FALSE(f->Append(*h));
    h->SetStored(1);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"geteilt.DAT ist schreibgeschützt!"});
  }
  EXPECT_EQ(OpenHorDatei(path, omCreate), nullptr);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{held + "Sie wird nicht überschrieben." + advice});
  EXPECT_EQ(TSecondProgram::Probe(path), 'w');
  EXPECT_EQ(Read(path), before);
  EXPECT_EQ(Read(lockName), lines);

  // Deleted by the user as the message says: the file opens for writing.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(lockName)));
  std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omOpen);
  ASSERT_TRUE(f);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_FALSE(f->IsWriteProtected());
}

// A lock of another computer whose first line names no process (cut short,
// or not a number above 0) names the computer alone.
TEST_F(HorFileLockTest, ALockFromAnotherComputerWithoutAProcessNamesTheComputerAlone)
{
  const std::string path = MakeFile("DAT");
  for (const char* first : {"", "0", "-12", "zwölf"}) {
    SCOPED_TRACE(std::string("first line: ") + first);
    Write(path + ".lock", std::string(first) + "\n" + QCoreApplication::applicationName().toStdString() +
                              "\nrechner-im-netz\n");
    std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omOpen);
    ASSERT_TRUE(f);
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"Die Datei geteilt.DAT wird von einem anderen Programm benutzt (Rechner "
                                       "rechner-im-netz). Sie wird schreibgeschützt geöffnet. Läuft dort kein DALVOS "
                                       "mehr, kann die Sperrdatei " +
                                       LockOf(path) + " gelöscht werden."});
    EXPECT_TRUE(f->IsWriteProtected());
  }
}

// Where no lock file can be made beside a file that can be written, no
// program writes into it: each opens it write-protected and says why, and
// none creates it anew. Once a lock can be made, it opens for writing.
TEST_F(HorFileLockTest, WhereNoLockCanBeMadeTheFileOpensWriteProtectedWithTheReason)
{
  struct Case {
    const char* what;
    std::string path;
    std::function<void()> block;
    std::function<void()> unblock;
    std::string reason;
  };
  // The longest name a folder takes leaves no room for ".lock".
  const std::string longName = std::string(251, 'l') + ".DAT";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("ro"))));
  std::vector<Case> cases = {
      {"a name too long for its lock", P(longName), [] {},
       [&] { ASSERT_TRUE(QFile::rename(QString::fromStdString(P(longName)), QString::fromStdString(P("kurz.DAT")))); },
       longName + ".lock: Der Name ist zu lang"},
      {"a folder in the lock file's place", P("geteilt.DAT"),
       [&] { ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("geteilt.DAT.lock")))); },
       [&] { ASSERT_TRUE(QDir().rmdir(QString::fromStdString(P("geteilt.DAT.lock")))); },
       "geteilt.DAT.lock: Der Name bezeichnet einen Ordner, keine Datei"},
  };
  if (!dalvos_test::HoldFilePermissions(P(""))) {
    std::cerr << "[ NOTE     ] a folder without write access is left out: permissions do not hold for this process\n";
  } else {
    cases.push_back({"a folder without write access", P("ro/geteilt.DAT"),
                     [&] { ASSERT_EQ(::chmod(P("ro").c_str(), 0555), 0); },
                     [&] { ASSERT_EQ(::chmod(P("ro").c_str(), 0755), 0); },
                     "geteilt.DAT.lock: Keine Zugriffsberechtigung"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.path, Bytes({Person("A", "Eins"), Person("B", "Zwei")}));
    const std::string title = QFileInfo(QString::fromStdString(c.path)).fileName().toStdString();
    c.block();
    const std::string before = Read(c.path);
    const std::string cannot = "Für die Datei " + title + " kann keine Sperrdatei angelegt werden (" + c.reason + "). ";
    EXPECT_EQ(TSecondProgram::Probe(c.path), 'w') << "another program does not write";
    TakeMessages();
    {
      std::unique_ptr<CHorDatei> f = OpenHorDatei(c.path, omOpen);
      ASSERT_TRUE(f);
      ASSERT_EQ(dialogs_->Messages.size(), 1u);
      EXPECT_EQ(dialogs_->Messages[0].Type, mtWarning);
      EXPECT_EQ(TakeMessages(), std::vector<std::string>{cannot + "Sie wird schreibgeschützt geöffnet, denn ein "
                                                                  "anderes Programm könnte sie zugleich bearbeiten."});
      EXPECT_TRUE(f->IsWriteProtected());
      std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
      EXPECT_FALSE(f->Append(*h));
      h->SetStored(1);
      EXPECT_EQ(TakeMessages(), std::vector<std::string>{title + " ist schreibgeschützt!"});
    }
    EXPECT_EQ(OpenHorDatei(c.path, omCreate), nullptr);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{cannot + "Sie wird nicht überschrieben."});
    EXPECT_EQ(Read(c.path), before);
    c.unblock();
    const std::string path = QFileInfo::exists(QString::fromStdString(c.path)) ? c.path : P("kurz.DAT");
    std::unique_ptr<CHorDatei> f = OpenAndAppendOne(path);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Count(), 3);
  }
}

// A file object that opens another file lets go of the one it had, as a
// close does: another program finds the first file free, the deletion left
// unsaved in it gives the horoscope held from it its record back, and a new
// file's scratch file goes from the disk.
TEST_F(HorFileLockTest, OpeningAnotherFileOnTheSameObjectLetsGoOfTheFirst)
{
  CParameter params;
  params.Folders[dfHoroskopDateien] = P("daten/");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("daten"))));
  const std::string first = MakeFile("DAT");
  const std::string firstBytes = Read(first);
  const std::string other = P("anders.DAT");
  Write(other, Bytes({Person("X", "Anders"), Person("Y", "Fremd")}));
  const std::vector<std::string> otherNames = {"X Anders", "Y Fremd"};
  const auto names = [](CHorDatei& f) {
    std::vector<std::string> out;
    for (int n = 0; n <= f.LastPosition(); ++n) out.push_back(f.GetFullName(n));
    return out;
  };
  const auto positionOf = [](const THorBasis* h) {
    int32_t position = -1;
    std::string file;
    Horoskope().GetFilePosition(h, position, file);
    return position;
  };

  {
    CDatDatei f;
    ASSERT_TRUE(f.Open(first, omOpen));
    ASSERT_EQ(TSecondProgram::Probe(first), 'w');
    // "C Drei" held as a chart holds it, then "A Eins" deleted and not saved.
    std::unique_ptr<THorBasis> held;
    f.LoadHoroscope(2, held);
    ASSERT_TRUE(held);
    f.SetState(0, hsDeleted, ssSet);
    ASSERT_EQ(positionOf(held.get()), 1);
    ASSERT_TRUE(f.Open(other, omReadOnly));
    EXPECT_EQ(names(f), otherNames);
    EXPECT_EQ(positionOf(held.get()), 2) << "the deletion was never saved";
    EXPECT_EQ(TSecondProgram::Probe(first), 'o');
    EXPECT_EQ(Read(first), firstBytes);
    Horoskope().Unregister(held.get());
    held->SetStored(1);
  }
  {
    CDatDatei f;
    ASSERT_TRUE(f.Open("", omCreate));
    std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
    ASSERT_TRUE(f.Append(*h));
    const QString scratch = QString::fromStdString(f.GetFileName());
    ASSERT_TRUE(QFileInfo::exists(scratch));
    ASSERT_TRUE(f.Open(other, omReadOnly));
    EXPECT_EQ(names(f), otherNames);
    EXPECT_FALSE(QFileInfo::exists(scratch)) << scratch.toStdString();
    EXPECT_EQ(QDir(QString::fromStdString(P("daten"))).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), "");
  }
}

}  // namespace
