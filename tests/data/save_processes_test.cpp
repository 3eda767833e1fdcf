// Saves and conversions of horoscope files as a second program or a crash
// sees them: two programs saving files of one folder, a save killed at each
// of its steps, an open that finds the name without its file, a conversion
// over an existing file on a full disk, and names that are no plain files.
#include "data/hor_file.h"

#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "core/file_services.h"

#include "child_process.h"
#include "disk_full.h"
#include "hor_file_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool Exists(const std::string& path) { return QFileInfo::exists(Q(path)); }

void Touch(const std::string& path)
{
  QFile f(Q(path));
  if (f.open(QIODevice::WriteOnly)) f.close();
}

// Waits until the file is there; false after ten seconds.
bool WaitFor(const std::string& path)
{
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!Exists(path)) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class SaveProcessesTest : public HorFileTest {
protected:
  // n persons whose names start with the tag.
  static std::vector<TARec> Tagged(const std::string& tag, int n)
  {
    std::vector<TARec> recs;
    for (int i = 0; i < n; ++i) recs.push_back(Person(tag + std::to_string(i), "Name" + tag, 1920 + i));
    return recs;
  }
  static std::vector<TARec> Without(std::vector<TARec> recs, std::initializer_list<int> gone)
  {
    for (auto it = gone.end(); it != gone.begin();) recs.erase(recs.begin() + *--it);
    return recs;
  }
};

// Two programs save two files of one folder at the same time, the second
// one's save overlapping the first one's between its writing and its
// renames: each file holds its own records afterwards, and both saves
// succeed.
TEST_F(SaveProcessesTest, TwoProgramsSavingFilesOfOneFolderKeepTheirOwnRecords)
{
  const std::vector<TARec> a = Tagged("A", 10);
  const std::vector<TARec> b = Tagged("B", 10);
  Write(P("a.DAT"), Bytes(a));
  Write(P("b.DAT"), Bytes(b));
  // Each deletes its first record and saves; the hook holds the save at a
  // step until the test lets it go on.
  const auto saver = [&](const std::string& name, TSaveStep holdAt) {
    return InChild([=, this] {
      CDatDatei f;
      if (!f.Open(P(name + ".DAT"), 0)) return 2;
      f.SetState(0, hsDeleted, ssSet);
      SetSaveFaultHook([=, this](TSaveStep s) {
        if (s == holdAt) {
          Touch(P(name + ".held"));
          WaitFor(P(name + ".go"));
        }
        return false;
      });
      return f.Save() ? 0 : 1;
    });
  };
  const pid_t first = saver("a", svWriteTemp);
  ASSERT_TRUE(WaitFor(P("a.held")));
  const pid_t second = saver("b", svBackup);
  ASSERT_TRUE(WaitFor(P("b.held")));
  Touch(P("a.go"));
  EXPECT_EQ(Reap(first), "exit 0");
  Touch(P("b.go"));
  EXPECT_EQ(Reap(second), "exit 0");

  EXPECT_EQ(Read(P("a.DAT")), Bytes(Without(a, {0})));
  EXPECT_EQ(Read(P("b.DAT")), Bytes(Without(b, {0})));
  EXPECT_EQ(Read(P("a.~DA")), Bytes(a));
  EXPECT_EQ(Read(P("b.~DA")), Bytes(b));
  EXPECT_TRUE(LeftoverTempsOf(P("a.DAT")).empty());
  EXPECT_TRUE(LeftoverTempsOf(P("b.DAT")).empty());
}

// A save killed at each of its file operations: the name holds a whole
// file all the time, the old one byte for byte until the new one takes
// its place, and the file opens again without a word.
TEST_F(SaveProcessesTest, SaveKilledAtEachStepLeavesAWholeFileUnderTheName)
{
  struct Case {
    TSaveStep step;
    bool replaced;  // the new version has the name
  };
  const Case cases[] = {{svCreated, false},
                        {svWriteTemp, false},
                        {svBackup, false},
                        {svRename, false},
                        {svReplaced, true}};
  const std::vector<TARec> recs = Tagged("R", 12);
  const std::vector<TARec> saved = Without(recs, {2, 7});
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    QDir(Q(P("k"))).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Q(P("k"))));
    const std::string path = P("k/f.DAT");
    Write(path, Bytes(recs));
    // An older backup, as an earlier save leaves it.
    Write(P("k/f.~DA"), Bytes(Tagged("Alt", 3)));
    const pid_t child = InChild([&] {
      CDatDatei f;
      if (!f.Open(path, 0)) return 2;
      f.SetState(7, hsDeleted, ssSet);
      f.SetState(2, hsDeleted, ssSet);
      SetSaveFaultHook([&](TSaveStep s) {
        if (s == c.step) raise(SIGKILL);
        return false;
      });
      f.Save();
      return 0;
    });
    EXPECT_EQ(Reap(child), "signal 9");
    EXPECT_EQ(Read(path), Bytes(c.replaced ? saved : recs));
    const std::string backup = Read(P("k/f.~DA"));
    EXPECT_TRUE(backup == Bytes(recs) || backup == Bytes(Tagged("Alt", 3)));
    dialogs_->Messages.clear();
    auto f = OpenHorDatei(path, 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Count(), c.replaced ? 10 : 12);
    EXPECT_TRUE(dialogs_->Messages.empty());
    // The next save goes through.
    f->SetState(0, hsDeleted, ssSet);
    ASSERT_TRUE(f->Save());
    f.reset();
    EXPECT_EQ(Records(Read(path)).size(), c.replaced ? 9u : 11u);
  }
}

// The name without its file while its backup or a scratch file of a save is
// there: the open says so and offers the backup, and never puts an empty file
// in its place unasked.
TEST_F(SaveProcessesTest, OpenOfAMissingNameOffersTheBackup)
{
  struct Case {
    const char* what;
    bool backup;
    bool scratch;
    int answer;
    bool opens;
    int count;  // records of the file opened
  };
  const Case cases[] = {
      {"backup restored", true, true, mrYes, true, 4},
      {"backup declined", true, false, mrNo, false, 0},
      {"scratch file only, declined", false, true, mrNo, false, 0},
      {"scratch file only, new file", false, true, mrYes, true, 0},
  };
  const std::vector<TARec> old = Tagged("S", 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(Q(P("m"))).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Q(P("m"))));
    const std::string path = P("m/kunden.DAT");
    if (c.backup) Write(P("m/kunden.~DA"), Bytes(old));
    if (c.scratch) Write(P("m/.kunden.DAT.~x7Kq2Z"), Bytes(Tagged("T", 2)).substr(0, 400));
    dialogs_->Messages.clear();
    dialogs_->Answers = {c.answer};
    auto f = OpenHorDatei(path, 0);
    ASSERT_EQ(dialogs_->Messages.size(), 1u);
    const std::string& text = dialogs_->Messages[0].Message;
    EXPECT_NE(text.find("fehlt"), std::string::npos) << text;
    if (c.backup) { EXPECT_NE(text.find(P("m/kunden.~DA")), std::string::npos) << text; }
    if (c.scratch) { EXPECT_NE(text.find(".kunden.DAT.~x7Kq2Z"), std::string::npos) << text; }
    EXPECT_EQ(f != nullptr, c.opens);
    if (!c.opens) {
      EXPECT_FALSE(Exists(path));
      continue;
    }
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Count(), c.count);
    if (c.backup) {
      f.reset();
      EXPECT_EQ(Read(path), Bytes(old));
      EXPECT_EQ(Read(P("m/kunden.~DA")), Bytes(old));
    }
  }
  // Neither backup nor scratch file: a new file, as always, without a word.
  dialogs_->Messages.clear();
  auto fresh = OpenHorDatei(P("neu.DAT"), 0);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->Count(), 0);
  EXPECT_TRUE(dialogs_->Messages.empty());
}

// A pipe or a folder under a horoscope file's name is refused with the
// reason at once; the open never waits for a writer to the pipe.
TEST_F(SaveProcessesTest, NamesThatAreNoPlainFilesAreRefusedAtOnce)
{
  ASSERT_EQ(mkfifo(P("rohr.DAT").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(P("rohr.AAF").c_str(), 0600), 0);
  ASSERT_TRUE(QDir().mkpath(Q(P("ordner.DAT"))));
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {{"rohr.DAT", "keine gewöhnliche Datei"},
                        {"rohr.AAF", "keine gewöhnliche Datei"},
                        {"ordner.DAT", "Ordner"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In a process of its own: an open that blocks fails the case instead
    // of holding the test run.
    const pid_t child = InChild([&] {
      dialogs_->Messages.clear();
      auto f = OpenHorDatei(P(c.name), 0);
      if (f) return 1;
      if (dialogs_->Messages.size() != 1) return 2;
      if (dialogs_->Messages[0].Message.find(c.reason) == std::string::npos) return 3;
      return OpenRefusalShown() ? 0 : 4;
    });
    EXPECT_EQ(Reap(child), "exit 0");
  }
  EXPECT_TRUE(QFileInfo(Q(P("ordner.DAT"))).isDir());

  // A horoscope stored into such a name: one message, with the reason.
  std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
  std::string name = P("ordner.DAT");
  dialogs_->Messages.clear();
  EXPECT_FALSE(SaveHoroscopeToFile(*h, name, -1, nullptr, true));
  EXPECT_EQ(h->IsStored(), 0);
  ASSERT_EQ(dialogs_->Messages.size(), 1u);
  EXPECT_NE(dialogs_->Messages[0].Message.find("Ordner"), std::string::npos) << dialogs_->Messages[0].Message;
}

class ConversionOverFileTest : public SaveProcessesTest {
protected:
  TDefaultHoroscopeSettings settings_;
  void SetUp() override { SetHoroscopeSettings(&settings_); }
  void TearDown() override { SetHoroscopeSettings(nullptr); }
};

// "Speichern unter" into the other format over an existing file on a disk
// that runs full at every point: the existing file stays byte for byte, or
// the whole new one takes its place; one message names the cause; the
// source stays open and no scratch file is left.
TEST_F(ConversionOverFileTest, FullDiskKeepsTheExistingTargetAndNamesTheCause)
{
  const std::vector<TARec> recs = Tagged("K", 40);
  Write(P("quelle.DAT"), Bytes(recs));
  {
    auto source = OpenDat(P("quelle.DAT"));
    std::unique_ptr<CHorDatei> made;
    ASSERT_TRUE(source->SaveAsKind(P("quelle.AAF"), 2, made));
  }
  const std::string oldDat = Bytes(Tagged("Alt", 3));
  const std::string oldAaf =
      "#A93:Alt,Anna,*,1.2.1960,12:30,Berlin,D\r\n#B93:2436966.97917,52N31,13E24,-1:00,*\r\n";
  struct Case {
    const char* source;
    int kind;
    const char* target;
    std::string old;
  };
  const Case cases[] = {{"quelle.DAT", 2, "ziel.AAF", oldAaf}, {"quelle.AAF", 1, "ziel.DAT", oldDat}};
  for (const Case& c : cases) {
    for (const int64_t room : DiskRooms()) {
      SCOPED_TRACE(std::string(c.target) + " with room " + std::to_string(room));
      const std::string target = P(c.target);
      Write(target, c.old);
      auto source = OpenHorDatei(P(c.source), 0);
      ASSERT_TRUE(source);
      dialogs_->Messages.clear();
      std::unique_ptr<CHorDatei> made;
      bool done = false;
      {
        TDiskFull disk(room);
        done = source->SaveAsKind(target, c.kind, made);
      }
      EXPECT_EQ(source->Count(), 40);
      EXPECT_EQ(source->GetFileName(), P(c.source));
      EXPECT_TRUE(LeftoverTempsOf(target).empty());
      if (room == 0) { EXPECT_FALSE(done); }
      if (!done) {
        EXPECT_FALSE(made);
        EXPECT_TRUE(Read(target) == c.old) << Read(target).size() << " bytes";
        ASSERT_EQ(dialogs_->Messages.size(), 1u);
        EXPECT_NE(dialogs_->Messages[0].Message.find(NoSpaceText()), std::string::npos)
            << dialogs_->Messages[0].Message;
        continue;
      }
      ASSERT_TRUE(made);
      EXPECT_EQ(made->GetFileName(), target);
      EXPECT_EQ(made->Count(), 40);
      EXPECT_TRUE(dialogs_->Messages.empty());
      made.reset();
      auto back = OpenHorDatei(target, 0);
      ASSERT_TRUE(back);
      EXPECT_EQ(back->Count(), 40);
    }
  }
}

}  // namespace
