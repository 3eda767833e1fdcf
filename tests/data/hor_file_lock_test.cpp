// Two programs on one horoscope file: the first one to open it holds its
// lock; the second is told who has it and gets it write-protected, so that
// neither overwrites the other's records, notes or deletions.
#include "core/data_dirs.h"
#include "data/aaf_file.h"
#include "data/hor_file_lock.h"

#include "hor_file_fixture.h"
#include "second_program.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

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
      EXPECT_EQ(dialogs_->Messages[0].Message, InUse(title, first.Pid(), "Sie wird schreibgeschützt geöffnet."));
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
                                                                "Sie wird schreibgeschützt geöffnet."),
                                                          title + " ist schreibgeschützt!"}));
    }
    EXPECT_EQ(OpenHorDatei(path, omCreate), nullptr);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{InUse(title, first.Pid(), "Sie wird nicht überschrieben.")});
    EXPECT_EQ(Folder(), before);

    first.Stop();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".lock"))) << "closing lets go of the lock";
    std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omOpen);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->IsWriteProtected());
    const int count = f->Count();
    std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
    EXPECT_TRUE(f->Append(*h));
    EXPECT_EQ(f->QuerySave(true), 1);
    EXPECT_TRUE(TakeMessages().empty());
    f.reset();
    EXPECT_EQ(OpenHorDatei(path, omOpen)->Count(), count + 1);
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
                                                            "Sie wird schreibgeschützt geöffnet."),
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

  std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omOpen);
  ASSERT_TRUE(f);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_FALSE(f->IsWriteProtected());
  std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
  EXPECT_TRUE(f->Append(*h));
  EXPECT_EQ(f->QuerySave(true), 1);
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

}  // namespace
