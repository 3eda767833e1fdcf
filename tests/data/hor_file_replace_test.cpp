// Replacing a whole horoscope file together with its notes, as the commands
// that do it leave the pair on the disk: "Speichern unter" in the same
// format, "Speichern unter" from an exchange file into a data file, and
// "Markierte kopieren" with "Überschreiben". Each on a full disk, killed at
// each write and at each step, and with each step failing once over a
// seeded set of pairs: the name holds the old records with the old notes or
// the new records with the new notes, never the one beside the other.
#include "data/hor_file.h"

#include "calc/horoscope_services.h"
#include "core/file_services.h"
#include "core/section_file.h"
#include "data/aaf_file.h"
#include "data/dat_file.h"

#include "child_process.h"
#include "disk_full.h"
#include "hor_file_fixture.h"
#include "replace_steps.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <functional>
#include <ostream>
#include <random>

#include <sys/stat.h>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A data file and its notes file as they stand on the disk; a missing notes
// file holds no notes, as an empty one.
struct TPair {
  std::string Dat;
  std::string Notes;
  bool operator==(const TPair&) const = default;
};

void PrintTo(const TPair& p, std::ostream* out)
{
  *out << p.Dat.size() / kARecSize << " records, " << p.Notes.size() << " note bytes";
}

// What the user finds on opening the file: each record's name and notes.
struct TView {
  std::vector<std::string> Names;
  std::vector<std::string> Notes;
  bool operator==(const TView&) const = default;
};

void PrintTo(const TView& v, std::ostream* out)
{
  *out << v.Names.size() << " records";
  for (size_t i = 0; i < v.Names.size() && i < 3; ++i)
    *out << ", " << v.Names[i] << " (" << v.Notes[i].size() << " note characters)";
}

// The commands that write a whole data file with notes.
enum TCommand { cmSaveAs, cmFromAaf, cmMarkedCopy };

const char* Named(TCommand c)
{
  switch (c) {
  case cmSaveAs: return "Speichern unter, same format";
  case cmFromAaf: return "Speichern unter, from an exchange file";
  case cmMarkedCopy: return "Markierte kopieren, Überschreiben";
  }
  return "";
}

class HorFileReplaceTest : public HorFileTest {
protected:
  TDefaultHoroscopeSettings settings_;
  void SetUp() override
  {
    InstallAafFileClass();
    SetHoroscopeSettings(&settings_);
  }
  void TearDown() override { SetHoroscopeSettings(nullptr); }

  static std::string NotesOf(const std::string& dat) { return ChangeExtension(dat, ".NTZ"); }

  TPair PairAt(const std::string& dat) const
  {
    TPair p{Read(dat), Read(NotesOf(dat))};
    if (p.Notes == "<missing>") p.Notes.clear();
    return p;
  }

  static TView ViewOf(const std::string& dat, int mode = omOpen)
  {
    TView v;
    std::unique_ptr<CHorDatei> f = OpenHorDatei(dat, mode);
    if (!f) {
      v.Names.push_back("<not opened>");
      v.Notes.emplace_back();
      return v;
    }
    for (int n = 0; n <= f->LastPosition(); ++n) {
      v.Names.push_back(f->GetFullName(n));
      std::string memo;
      f->LoadNotes(n, memo);
      v.Notes.push_back(memo);
    }
    return v;
  }

  // A note of exactly `chars` characters in lines of at most 60.
  static std::string NoteText(const std::string& tag, int chars)
  {
    std::string text = "Notiz " + tag + ":";
    int inLine = static_cast<int>(text.size());
    static const char kWords[] = "Aszendent Mond Venus Haus Transit Quadrat Trigon ";
    for (size_t k = 0; static_cast<int>(text.size()) < chars; ++k) {
      if (inLine >= 60) {
        text += '\n';
        inLine = 0;
        continue;
      }
      text += kWords[k % (sizeof kWords - 1)];
      ++inLine;
    }
    text.resize(static_cast<size_t>(std::max(chars, 0)));
    if (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.back() = '.';
    return text;
  }

  // count persons of the tag, and notes of noteChars characters in all,
  // spread over every third of them.
  TPair MakePair(const std::string& dat, const std::string& tag, int count, int noteChars)
  {
    std::vector<TARec> recs;
    for (int i = 0; i < count; ++i) recs.push_back(Person(tag + std::to_string(i), "Name" + tag, 1920 + i));
    Write(dat, Bytes(recs));
    QFile::remove(Q(NotesOf(dat)));
    if (noteChars > 0 && count > 0) {
      CDatDatei f;
      EXPECT_TRUE(f.Open(dat, omOpen));
      std::vector<int> holders;
      for (int i = 0; i < count; i += 3) holders.push_back(i);
      int left = noteChars;
      for (size_t k = 0; k < holders.size(); ++k) {
        const int share = k + 1 == holders.size() ? left : noteChars / static_cast<int>(holders.size());
        f.StoreNotes(holders[k], NoteText(tag + std::to_string(holders[k]), share), nullptr);
        left -= share;
      }
      EXPECT_EQ(f.QuerySave(true), 1);
    }
    return PairAt(dat);
  }

  // The sources of the commands in folder w: a data file of 8 persons with
  // notes of 3,013 characters (more bytes than its records), and the same
  // horoscopes as an exchange file.
  std::string Source(TCommand c) const { return P(c == cmFromAaf ? "w/quelle.AAF" : "w/quelle.DAT"); }
  std::string Target() const { return P("w/ziel.DAT"); }

  // A fresh folder w with the sources and the target's old pair of 40
  // records; the old pair.
  TPair Prepare()
  {
    QDir(Q(P("w"))).removeRecursively();
    EXPECT_TRUE(QDir().mkpath(Q(P("w"))));
    MakePair(P("w/quelle.DAT"), "Q", 8, 3013);
    {
      auto dat = OpenHorDatei(P("w/quelle.DAT"), omOpen);
      std::unique_ptr<CHorDatei> made;
      EXPECT_TRUE(dat->SaveAsKind(P("w/quelle.AAF"), 2, made));
    }
    QFile::remove(Q(P("w/quelle.~DA")));
    return MakePair(Target(), "Alt", 40, 1500);
  }

  // Runs the command into the target; its answer.
  bool Run(TCommand c)
  {
    std::unique_ptr<CHorDatei> source = OpenHorDatei(Source(c), omOpen);
    if (!source) return false;
    if (c == cmMarkedCopy) {
      // Every record but each fourth, the notes of 0, 3 and 6 among them.
      for (int n = 0; n <= source->LastPosition(); ++n)
        if (n % 4 != 1) source->SetState(n, hsMarked, ssSet);
      return WriteMarkedTo(*source, Target(), false);
    }
    std::unique_ptr<CHorDatei> made;
    return source->SaveAsKind(Target(), 1, made);
  }

  // The new pair of a command and the view of it, from a run without fault.
  std::pair<TPair, TView> NewPairOf(TCommand c)
  {
    Prepare();
    EXPECT_TRUE(Run(c)) << Named(c);
    return {PairAt(Target()), ViewOf(Target())};
  }

  // The names in folder w that begin with "ziel".
  QStringList TargetFiles() const
  {
    return QDir(Q(P("w"))).entryList({"ziel*"}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }
};

// "Speichern unter" in the same format over a data file with notes, on a
// disk that runs full at every point, with room for the new records but not
// their notes among them: the old pair stays byte for byte and one message
// names the cause and the file, or the whole new pair takes its place with
// the old pair as its backup, in a new file object. The window's file
// stays where it was, either way.
TEST_F(HorFileReplaceTest, SameFormatSaveAsOnAFullDiskKeepsTheOldPairOrPutsTheWholeNewOne)
{
  const TPair old = Prepare();
  const TPair source = PairAt(Source(cmSaveAs));
  ASSERT_GT(source.Notes.size(), source.Dat.size());
  std::vector<int64_t> rooms = DiskRooms();
  // Room for the records only.
  rooms.push_back(static_cast<int64_t>(source.Dat.size()) + 40);
  for (const int64_t room : rooms) {
    SCOPED_TRACE("room " + std::to_string(room));
    Prepare();
    // Older backups, as an earlier save leaves them.
    Write(P("w/ziel.~DA"), Bytes(Person("Uralt", "Sicherung")));
    Write(P("w/ziel.~NT"), "[Notiz1]\r\nuralt\r\n");
    const QStringList before = TargetFiles();
    std::unique_ptr<CHorDatei> file = OpenHorDatei(Source(cmSaveAs), omOpen);
    ASSERT_TRUE(file);
    dialogs_->Messages.clear();
    std::unique_ptr<CHorDatei> made;
    bool done = false;
    {
      TDiskFull disk(room);
      done = file->SaveAsKind(Target(), 1, made);
    }
    if (!done) {
      EXPECT_FALSE(made);
      EXPECT_EQ(PairAt(Target()), old);
      ASSERT_EQ(dialogs_->Messages.size(), 1u);
      const std::string& text = dialogs_->Messages[0].Message;
      EXPECT_NE(text.find(NoSpaceText()), std::string::npos) << text;
      EXPECT_NE(text.find("ziel.DAT"), std::string::npos) << text;
      EXPECT_EQ(file->GetFileName(), Source(cmSaveAs));
      EXPECT_EQ(file->Count(), 8);
      EXPECT_EQ(TargetFiles(), before);
      continue;
    }
    EXPECT_TRUE(dialogs_->Messages.empty()) << dialogs_->Messages[0].Message;
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetFileName(), Target());
    EXPECT_EQ(file->GetFileName(), Source(cmSaveAs));
    made.reset();
    file.reset();
    EXPECT_EQ(PairAt(Target()), source);
    EXPECT_TRUE(Read(P("w/ziel.~DA")) == old.Dat);
    EXPECT_TRUE(Read(P("w/ziel.~NT")) == old.Notes);
    EXPECT_EQ(ViewOf(Target()), ViewOf(Source(cmSaveAs)));
  }
}

// Each command killed at each write of any file (the process dies when a
// file would grow past a size): afterwards the name opens with the old
// records and their notes, or with the new ones and theirs, without a
// word, and the disk holds that pair.
TEST_F(HorFileReplaceTest, KilledAtEachWriteLeavesAWholePairUnderTheName)
{
  const long long kNoLimit = 1LL << 40;
  const long long limits[] = {0, 100, 340, 1000, 2000, 2720, 3000, 3400, 4000, 6000, 14000, kNoLimit};
  for (const TCommand c : {cmSaveAs, cmFromAaf, cmMarkedCopy}) {
    const auto [newPair, newView] = NewPairOf(c);
    for (const long long limit : limits) {
      SCOPED_TRACE(std::string(Named(c)) + ", files up to " + std::to_string(limit) + " bytes");
      const TPair old = Prepare();
      const TView oldView = ViewOf(Target());
      const pid_t child = InChild([&] {
        DieAtFileSize(limit);
        return Run(c) ? 0 : 1;
      });
      const std::string end = Reap(child);
      if (limit == kNoLimit) {
        EXPECT_EQ(end, "exit 0");
      } else {
        EXPECT_TRUE(end == "signal " + std::to_string(SIGXFSZ) || end == "exit 0") << end;
      }
      dialogs_->Messages.clear();
      const TView view = ViewOf(Target());
      EXPECT_TRUE(view == oldView || view == newView) << ::testing::PrintToString(view);
      EXPECT_TRUE(dialogs_->Messages.empty()) << dialogs_->Messages[0].Message;
      const TPair now = PairAt(Target());
      EXPECT_TRUE(now == old || now == newPair) << ::testing::PrintToString(now);
      EXPECT_EQ(now == newPair, view == newView);
      if (limit == kNoLimit) { EXPECT_EQ(now, newPair); }
    }
  }
}

// Each command killed at each step of the replace: before the new records
// take the name the old pair stands, after it the new pair. A search (which
// only reads) finds that pair too, an open that cannot put the new notes
// in place opens the file write-protected and says so, and an open that
// can opens it without a word; the next run of the command goes through.
TEST_F(HorFileReplaceTest, KilledAtEachStepLeavesAWholePairUnderTheName)
{
  for (const TCommand c : {cmSaveAs, cmFromAaf, cmMarkedCopy}) {
    const auto [newPair, newView] = NewPairOf(c);
    for (const TReplaceStep& s : ReplaceSteps()) {
      SCOPED_TRACE(std::string(Named(c)) + ", step " + std::to_string(s.Step));
      const TPair old = Prepare();
      const TView oldView = ViewOf(Target());
      const pid_t child = InChild([&] {
        DieAtReplaceStep(s.Step);
        Run(c);
        return 0;
      });
      EXPECT_EQ(Reap(child), "signal 9");
      dialogs_->Messages.clear();
      EXPECT_EQ(ViewOf(Target(), omReadOnly), s.Replaced ? newView : oldView);
      SetSaveFaultHook([](TSaveStep at) { return at == svNotesRename; });
      {
        std::unique_ptr<CHorDatei> blocked = OpenHorDatei(Target(), omOpen);
        ASSERT_TRUE(blocked);
        EXPECT_EQ(blocked->IsWriteProtected(), s.Replaced);
        EXPECT_EQ(dialogs_->Messages.size(), s.Replaced ? 1u : 0u);
        if (s.Replaced) {
          EXPECT_NE(dialogs_->Messages[0].Message.find("schreibgeschützt"), std::string::npos)
              << dialogs_->Messages[0].Message;
          std::string memo;
          blocked->LoadNotes(0, memo);
          EXPECT_EQ(memo, newView.Notes[0]);
        }
      }
      SetSaveFaultHook(nullptr);
      dialogs_->Messages.clear();
      EXPECT_EQ(ViewOf(Target()), s.Replaced ? newView : oldView);
      EXPECT_TRUE(dialogs_->Messages.empty()) << dialogs_->Messages[0].Message;
      EXPECT_EQ(PairAt(Target()), s.Replaced ? newPair : old);
      EXPECT_TRUE(Run(c));
      EXPECT_EQ(PairAt(Target()), newPair);
      EXPECT_TRUE(dialogs_->Messages.empty()) << dialogs_->Messages[0].Message;
    }
  }
}

// A target that a program on another computer holds, or beside which no
// lock can be made (a folder in the lock's place), may be open for writing
// in a program this one cannot see: no command replaces it. One message
// says why, as opening the file would; the old pair stays byte for byte.
TEST_F(HorFileReplaceTest, ATargetLockedFromAnotherComputerOrWithoutALockIsNotReplaced)
{
  const std::string lock = Target() + ".lock";
  struct Case {
    const char* what;
    std::function<void()> block;
    std::function<std::string()> message;
  };
  const Case cases[] = {
      {"a lock from another computer",
       [&] { Write(lock, "4711\n" + QCoreApplication::applicationName().toStdString() + "\nrechner-im-netz\n"); },
       [&] {
         return "Die Datei ziel.DAT wird von einem anderen Programm benutzt (Rechner rechner-im-netz, Prozess "
                "4711). Sie wird nicht überschrieben. Läuft dort kein DALVOS mehr, kann die Sperrdatei " +
                QFileInfo(Q(Target())).canonicalFilePath().toStdString() + ".lock gelöscht werden.";
       }},
      {"a folder in the lock's place", [&] { ASSERT_TRUE(QDir().mkpath(Q(lock))); },
       [] {
         return std::string("Für die Datei ziel.DAT kann keine Sperrdatei angelegt werden (ziel.DAT.lock: Der Name "
                            "bezeichnet einen Ordner, keine Datei). Sie wird nicht überschrieben.");
       }},
  };
  for (const Case& k : cases) {
    for (const TCommand c : {cmSaveAs, cmFromAaf, cmMarkedCopy}) {
      SCOPED_TRACE(std::string(k.what) + ", " + Named(c));
      const TPair old = Prepare();
      k.block();
      const QStringList before = TargetFiles();
      dialogs_->Messages.clear();
      EXPECT_FALSE(Run(c));
      ASSERT_EQ(dialogs_->Messages.size(), 1u);
      EXPECT_EQ(dialogs_->Messages[0].Message, k.message());
      EXPECT_EQ(PairAt(Target()), old);
      EXPECT_EQ(TargetFiles(), before);
    }
  }
}

// The old notes carry an edit that a killed program broke off (their undo
// file is there): the replace takes the old notes back to before that edit
// for its backup, and the undo never reaches the new notes.
TEST_F(HorFileReplaceTest, AnEditOfTheOldNotesBrokenOffByAKillStaysWithTheOldNotes)
{
  const auto [newPair, newView] = NewPairOf(cmSaveAs);
  const TPair old = Prepare();
  const pid_t child = InChild([&] {
    CDatDatei f;
    if (!f.Open(Target(), omOpen)) return 2;
    SetSectionFileFaultHook([](TSectionFileStep step) {
      if (step == sfEdit) raise(SIGKILL);
      return false;
    });
    f.StoreNotes(0, NoteText("anders", 300), nullptr);
    return 0;
  });
  ASSERT_EQ(Reap(child), "signal 9");
  ASSERT_TRUE(QFileInfo::exists(Q(TSectionFile::UndoFileName(NotesOf(Target())))));
  ASSERT_TRUE(Run(cmSaveAs));
  EXPECT_FALSE(QFileInfo::exists(Q(TSectionFile::UndoFileName(NotesOf(Target())))));
  EXPECT_EQ(ViewOf(Target()), newView);
  EXPECT_EQ(PairAt(Target()), newPair);
  EXPECT_TRUE(Read(P("w/ziel.~NT")) == old.Notes);
}

// Over a seeded set of pairs (old files with and without notes, new ones
// with and without, no old file at all), each step of the replace failing
// once, or the disk running full at a seeded point: the name holds the old
// pair byte for byte after one message, or the new pair without a word;
// never new records beside old notes or the other way round.
TEST_F(HorFileReplaceTest, EachStepFailingOnceOverSeededPairsLeavesTheOldPairOrTheNewOne)
{
  std::mt19937 random(73);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  enum { kDiskFull = -1, kNoFault = -2 };
  const int faults[] = {kNoFault,      kDiskFull,    svWriteTemp, svBackup,
                        svBackupNotes, svNotesReady, svRename,    svNotesRename};
  for (int round = 0; round < 12; ++round) {
    const TCommand c = static_cast<TCommand>(pick(0, 2));
    const bool oldFile = pick(0, 4) > 0;
    const int oldCount = pick(0, 40);
    const int oldNotes = pick(0, 2) == 0 ? 0 : pick(100, 3000);
    const int newCount = pick(1, 20);
    const int newNotes = pick(0, 2) == 0 ? 0 : pick(100, 3000);
    for (const int fault : faults) {
      SCOPED_TRACE(std::string(Named(c)) + ", round " + std::to_string(round) + ", fault " + std::to_string(fault));
      QDir(Q(P("w"))).removeRecursively();
      ASSERT_TRUE(QDir().mkpath(Q(P("w"))));
      MakePair(P("w/quelle.DAT"), "N" + std::to_string(round), newCount, newNotes);
      if (c == cmFromAaf) {
        auto dat = OpenHorDatei(P("w/quelle.DAT"), omOpen);
        std::unique_ptr<CHorDatei> made;
        ASSERT_TRUE(dat->SaveAsKind(Source(cmFromAaf), 2, made));
      }
      const TPair old = oldFile ? MakePair(Target(), "A" + std::to_string(round), oldCount, oldNotes) : TPair{"<missing>", ""};
      const TView oldView = oldFile ? ViewOf(Target()) : TView{};
      // The new pair: for the same format the source's own, for the
      // others as a run without fault makes it in another folder.
      TPair newPair = PairAt(P("w/quelle.DAT"));
      if (c != cmSaveAs) {
        QDir(Q(P("w/probe"))).removeRecursively();
        QDir().mkpath(Q(P("w/probe")));
        QFile::rename(Q(Target()), Q(P("w/probe/alt.DAT")));
        QFile::rename(Q(NotesOf(Target())), Q(P("w/probe/alt.NTZ")));
        ASSERT_TRUE(Run(c));
        newPair = PairAt(Target());
        QFile::remove(Q(Target()));
        QFile::remove(Q(NotesOf(Target())));
        QFile::remove(Q(P("w/ziel.~DA")));
        QFile::remove(Q(P("w/ziel.~NT")));
        QFile::rename(Q(P("w/probe/alt.DAT")), Q(Target()));
        QFile::rename(Q(P("w/probe/alt.NTZ")), Q(NotesOf(Target())));
      }
      ASSERT_EQ(PairAt(Target()), old);
      const int64_t room = pick(0, static_cast<int>(newPair.Dat.size() + newPair.Notes.size()));
      bool failed = false;
      SetSaveFaultHook([&](TSaveStep at) {
        if (at != fault || failed) return false;
        failed = true;
        return true;
      });
      dialogs_->Messages.clear();
      bool done = false;
      {
        TDiskFull disk(fault == kDiskFull ? room : -1);
        done = Run(c);
      }
      SetSaveFaultHook(nullptr);
      const TPair now = PairAt(Target());
      if (!done) {
        EXPECT_EQ(now, old);
        EXPECT_EQ(dialogs_->Messages.size(), 1u);
        if (oldFile) { EXPECT_EQ(ViewOf(Target()), oldView); }
        continue;
      }
      EXPECT_TRUE(dialogs_->Messages.empty()) << dialogs_->Messages[0].Message;
      EXPECT_TRUE(now == newPair || (fault == svNotesRename && now.Dat == newPair.Dat)) << ::testing::PrintToString(now);
      const TView view = ViewOf(Target());
      EXPECT_EQ(view.Names.size(), static_cast<size_t>(c == cmMarkedCopy ? newCount - (newCount + 2) / 4 : newCount));
      EXPECT_EQ(PairAt(Target()), newPair);
    }
  }
}

}  // namespace

// The replace works in files of its own, made under names no other file
// has: hidden files of the user's beside the target, even under names like
// those of a save's scratch files, keep their bytes through every command.
TEST_F(HorFileReplaceTest, HiddenFilesOfTheUserBesideTheTargetStayUntouched)
{
  const char* const names[] = {"w/.ziel.DAT.NTZ", "w/.ziel.NTZ", "w/.ziel.DAT", "w/.ziel.DAT.~NT"};
  for (const TCommand c : {cmSaveAs, cmFromAaf, cmMarkedCopy}) {
    SCOPED_TRACE(Named(c));
    Prepare();
    for (const char* name : names) Write(P(name), std::string("[Notiz1]\r\nvom Benutzer: ") + name + "\r\n");
    dialogs_->Messages.clear();
    EXPECT_TRUE(Run(c));
    EXPECT_TRUE(dialogs_->Messages.empty()) << dialogs_->Messages[0].Message;
    for (const char* name : names)
      EXPECT_EQ(Read(P(name)), std::string("[Notiz1]\r\nvom Benutzer: ") + name + "\r\n") << name;
  }
}

namespace {

// A file's access rights as the disk holds them; -1 for no file.
int ModeOf(const std::string& path)
{
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

}  // namespace

// The new pair keeps the access rights the user gave the old one: the
// records those of the old records, the notes those of the old notes. A
// file that had no notes, or did not exist, gets them as any new file does
// (0666 less the process's mask). A save of the file keeps them too.
TEST_F(HorFileReplaceTest, TheNewPairKeepsTheAccessRightsOfTheOldOne)
{
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const int fresh = 0666 & ~static_cast<int>(mask);
  const struct {
    const char* old;
    int dat, notes;  // the old pair's modes; 0: no such file
  } cases[] = {{"records and notes", 0640, 0600},
               {"records and notes open to all", 0664, 0646},
               {"records without notes", 0620, 0},
               {"no file", 0, 0}};
  for (const TCommand c : {cmSaveAs, cmFromAaf, cmMarkedCopy}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(Named(c)) + ", " + k.old);
      Prepare();
      if (k.dat == 0) QFile::remove(Q(Target()));
      else ASSERT_EQ(::chmod(Target().c_str(), static_cast<mode_t>(k.dat)), 0);
      if (k.notes == 0) QFile::remove(Q(NotesOf(Target())));
      else ASSERT_EQ(::chmod(NotesOf(Target()).c_str(), static_cast<mode_t>(k.notes)), 0);
      dialogs_->Messages.clear();
      ASSERT_TRUE(Run(c));
      EXPECT_TRUE(dialogs_->Messages.empty()) << dialogs_->Messages[0].Message;
      EXPECT_EQ(ModeOf(Target()), k.dat ? k.dat : fresh);
      EXPECT_EQ(ModeOf(NotesOf(Target())), k.notes ? k.notes : fresh);
    }
  }
  // A save with a record deleted rewrites the records beside them.
  Prepare();
  ASSERT_EQ(::chmod(Target().c_str(), 0640), 0);
  ASSERT_EQ(::chmod(NotesOf(Target()).c_str(), 0600), 0);
  {
    std::unique_ptr<CHorDatei> file = OpenHorDatei(Target(), omOpen);
    ASSERT_TRUE(file);
    file->SetState(1, hsDeleted, ssSet);
    ASSERT_EQ(file->QuerySave(true), 1);
    EXPECT_EQ(file->Count(), 39);
  }
  EXPECT_EQ(ViewOf(Target()).Names.size(), 39u);
  EXPECT_EQ(ModeOf(Target()), 0640);
  EXPECT_EQ(ModeOf(NotesOf(Target())), 0600);
}

// Ready notes that a killed replace left beside the notes for a version of
// the records that never took the name (their name ends in the number and
// time of another file, digits of any kind) are gone after the next
// replace; files of the user that only look like them stay as they were.
TEST_F(HorFileReplaceTest, ReadyNotesLeftByAKilledReplaceGoWithTheNextOne)
{
  const char* const stale[] = {"0-0", "10-20", "1234567890-9876543210", "5-7", "99-1900000000000000000"};
  const char* const others[] = {"", "12", "12-", "-12", "1a-2", "1-2b", "1-2-3", "1-2.txt", " 1-2"};
  for (const TCommand c : {cmSaveAs, cmFromAaf, cmMarkedCopy}) {
    SCOPED_TRACE(Named(c));
    Prepare();
    const std::string prefix = NotesOf(Target()) + ".neu-";
    for (const char* stamp : stale) Write(prefix + stamp, "[Notiz1]\r\nalt\r\n");
    for (const char* tail : others) Write(prefix + tail, std::string("vom Benutzer: ") + tail);
    const TPair newPair = PairAt(Source(c));
    dialogs_->Messages.clear();
    EXPECT_TRUE(Run(c));
    EXPECT_TRUE(dialogs_->Messages.empty()) << dialogs_->Messages[0].Message;
    for (const char* stamp : stale) EXPECT_FALSE(QFileInfo::exists(Q(prefix + stamp))) << stamp;
    for (const char* tail : others) EXPECT_EQ(Read(prefix + tail), std::string("vom Benutzer: ") + tail) << tail;
    if (c == cmSaveAs) { EXPECT_EQ(PairAt(Target()), newPair); }
    EXPECT_EQ(ViewOf(Target()).Names.size(), c == cmMarkedCopy ? 6u : 8u);
  }
}
