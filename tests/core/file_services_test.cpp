/*
 * Runs the file helpers against real folders and checks what is left on disk afterwards, not just
 * what the calls return. The fixture gives a test its own folder: the test plants files with
 * Write, calls the helper, then compares content through Read and the folder listing through
 * Entries, where a forgotten scratch file would show up. Full disks are played by a TDiskFull
 * object that acts for the length of a scope. The TempFileTest group works instead in the user's
 * private temporary folder, which test processes share, so those tests keep to prefixes of their
 * own and clear them before and after.
 */
#include "core/file_services.h"

#include "tests/file_permissions.h"
#include "core/exceptions.h"
#include "disk_full.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// GoogleTest builds a new fixture object for each test, so tests start with an empty folder and
// cannot see each other's files. QTemporaryDir deletes the folder with its content when the object
// dies.
class FileServicesTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp_;
  // Members are initialised in the order of declaration, so tmp_ has to stay above dir_; swapped,
  // path() would be called on an object not yet built.
  std::string dir_ = tmp_.path().toStdString();

  // Joins without any check: name may hold further folders, and P("") gives the folder with a
  // slash at its end.
  std::string P(const std::string& name) const { return dir_ + "/" + name; }

  // WriteOnly empties an existing file, so a second Write replaces the content. The bytes are
  // surely on disk when the function returns, because the local QFile closes there. The ASSERT
  // leaves only this helper on failure; the calling test is marked as failed but runs on.
  void Write(const std::string& name, const std::string& bytes) const {
    QFile f(QString::fromStdString(P(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }

  // A file that cannot be opened yields "<missing>", so a test can tell it from an empty one,
  // which yields "".
  std::string Read(const std::string& path) const {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
  }

  // Hidden entries are included because scratch files begin with a dot and would otherwise go
  // unnoticed. Sorting by name makes the list comparable with a literal one.
  QStringList Entries() const {
    return QDir(tmp_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }
};

TEST_F(FileServicesTest, AtomicWriteReplacesContentAndLeavesNoTemporaryFile) {
  std::string error;
  ASSERT_TRUE(WriteFileAtomic(P("a.ini"), "first", &error)) << error;
  // The length 7 counts the zero byte in the middle: s, e, 0, c, o, n, d. Built from the bare
  // literal, the string would end after "se" and the test would no longer show that content is
  // treated as bytes.
  ASSERT_TRUE(WriteFileAtomic(P("a.ini"), std::string("se\0cond", 7), &error)) << error;
  EXPECT_EQ(Read(P("a.ini")), std::string("se\0cond", 7));
  EXPECT_EQ(Entries(), QStringList{"a.ini"});
  // Empty content is a valid write: the file stays and has length 0, and the call reports success.
  ASSERT_TRUE(WriteFileAtomic(P("a.ini"), "", &error));
  EXPECT_EQ(Read(P("a.ini")), "");
}

TEST_F(FileServicesTest, AtomicWriteReportsFailure) {
  Write("plainfile", "x");
  std::string error;
  // A path that runs through a plain file can never be created, whoever runs the test, so this
  // failure does not depend on access rights.
  EXPECT_FALSE(WriteFileAtomic(P("plainfile/inside.ini"), "data", &error));
  EXPECT_FALSE(error.empty());
  // The error argument may be left out; the failure then shows in the return value alone.
  EXPECT_FALSE(WriteFileAtomic(P("no/such/folder.ini"), "data"));
  EXPECT_EQ(Read(P("plainfile")), "x");
}

// On a full disk the old file stays whole and the caller learns why; the
// new content arrives whole once there is room.
TEST_F(FileServicesTest, AtomicWriteOnAFullDiskKeepsTheOldFile) {
  // Old and new content differ in length and in letters, 6384 bytes of a repeating alphabet
  // against 30000 times 'n', so a file cut short or mixed from both equals neither.
  std::string old(6384, '\0');
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>('a' + i % 26);
  const std::string fresh(30000, 'n');
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    Write("main.ini", old);
    std::string error;
    bool written = false;
    {
      // The braces end the disk limit before the result is read, and before the next turn plants
      // main.ini again with its old content.
      TDiskFull disk(room);
      written = WriteFileAtomic(P("main.ini"), fresh, &error);
    }
    const std::string now = Read(P("main.ini"));
    // The limit is inclusive: room for exactly 30000 bytes is enough, 29999 must fail. Room taken
    // by the old file does not count towards it.
    if (room >= static_cast<int64_t>(fresh.size())) {
      EXPECT_TRUE(written) << error;
      EXPECT_TRUE(now == fresh) << now.size() << " bytes";
    } else {
      EXPECT_FALSE(written);
      // The text has to be the disk-full reason itself; a general message about a failed write
      // would not pass.
      EXPECT_EQ(error, NoSpaceText());
      EXPECT_TRUE(now == old) << now.size() << " bytes";
    }
    EXPECT_EQ(Entries(), QStringList{"main.ini"});
  }
}

// Content made piece by piece: a failed piece, or a failed flush at the end,
// leaves the target alone and no temporary file behind.
TEST_F(FileServicesTest, PieceByPieceFileIsWrittenWholeOrNotAtAll) {
  // The pieces have 100, 20000 and 5 bytes, 20105 together. The rooms below sit on the edges: 99
  // is one byte short of the first piece, 100 holds just that piece, 20104 lacks the last byte of
  // all, 20105 fits exactly.
  const std::vector<std::string> pieces = {std::string(100, 'a'), std::string(20000, 'b'), std::string(5, 'c')};
  const std::string whole = pieces[0] + pieces[1] + pieces[2];
  for (const int64_t room : {int64_t{0}, int64_t{99}, int64_t{100}, int64_t{20104}, int64_t{20105}}) {
    SCOPED_TRACE(room);
    Write("dump.txt", "old dump");
    bool committed = false;
    std::string error;
    {
      // Locals die in reverse order, so the file object is destroyed while the disk is still full.
      // Its clean-up has to work under that condition too.
      TDiskFull disk(room);
      TAtomicFile file(P("dump.txt"));
      ASSERT_TRUE(file.Open());
      // The results of the single writes are dropped here, so a failed piece has to be remembered
      // by the object: with room 99 Commit must still return false, and Error must still name the
      // reason.
      for (const std::string& piece : pieces) file.Write(piece);
      committed = file.Commit();
      error = file.Error();
    }
    EXPECT_EQ(committed, room >= static_cast<int64_t>(whole.size()));
    const std::string now = Read(P("dump.txt"));
    // In the last turn, with room 20105, the commit succeeds and leaves the whole content in
    // dump.txt. The part after the loop builds on that.
    EXPECT_TRUE(now == (committed ? whole : "old dump")) << now.size() << " bytes";
    EXPECT_EQ(error, committed ? "" : NoSpaceText());
    EXPECT_EQ(Entries(), QStringList{"dump.txt"});
  }
  // Given up before the commit: nothing changes.
  {
    // The object goes out of scope without Commit. What must survive is the content of the last
    // loop turn, not "old dump".
    TAtomicFile file(P("dump.txt"));
    ASSERT_TRUE(file.Open());
    file.Write("half");
  }
  EXPECT_TRUE(Read(P("dump.txt")) == whole);
  EXPECT_EQ(Entries(), QStringList{"dump.txt"});
}

// A letter with a colon in front is dropped and backslashes turn into slashes. "d:horo.dat"
// therefore becomes the relative name "horo.dat", while "1:\x" keeps its "1:" because a digit is
// no drive letter.
TEST(PathTest, StoredPathsLoseBackslashesAndDriveLetters) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\DALVOS\\DATEN\\", "/DALVOS/DATEN/"},
      {"d:horo.dat", "horo.dat"},
      {"daten\\x.dat", "daten/x.dat"},
      {"/home/a/b", "/home/a/b"},
      {"", ""},
      {"1:\\x", "1:/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathFromStored(c.in), c.out) << c.in;
}

// Mode 0 makes sure of a separator at the end, mode 1 takes it away, mode 2 takes it away except
// from the root. So "/" becomes "" in mode 1 but stays "/" in mode 2. "C:\" in mode 2 first turns
// into "/" and is then kept as the root. An empty path stays empty even in mode 0; a slash added
// there would turn "no folder" into the root.
TEST(PathTest, AdjustsTrailingSeparator) {
  const struct {
    const char* path;
    int mode;
    const char* out;
  } cases[] = {
      {"/data", 0, "/data/"},   {"/data/", 0, "/data/"}, {"/data/", 1, "/data"},
      {"/data", 1, "/data"},    {"/data/", 2, "/data"},  {"/", 2, "/"},
      {"/", 1, ""},             {"C:\\", 2, "/"},        {"a\\b\\", 2, "a/b"},
      {"", 0, ""},              {"", 1, ""},             {"", 2, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AdjustPathBackslash(c.path, c.mode), c.out) << c.path << " " << c.mode;
}

// A slash at the end does not matter, and an empty name is no folder, neither the current one nor
// the root.
TEST_F(FileServicesTest, DirExistsOnlyForFolders) {
  Write("f.txt", "x");
  EXPECT_TRUE(DirExists(dir_));
  EXPECT_TRUE(DirExists(dir_ + "/"));
  EXPECT_FALSE(DirExists(P("f.txt")));
  EXPECT_FALSE(DirExists(P("missing")));
  EXPECT_FALSE(DirExists(""));
}

TEST_F(FileServicesTest, FindsFileNamesWithoutRegardToCase) {
  Write("Grafik.ini", "g");
  // The result carries the spelling found on disk, not the one asked for, so that it can be opened
  // on a file system that respects case.
  EXPECT_EQ(FindFileNoCase(dir_, "GRAFIK.INI"), P("Grafik.ini"));
  EXPECT_EQ(FindFileNoCase(dir_, "grafik.ini"), P("Grafik.ini"));
  EXPECT_EQ(FindFileNoCase(dir_, "FONT.INI"), "");
  // An empty name finds nothing; it must not come back as the folder itself.
  EXPECT_EQ(FindFileNoCase(dir_, ""), "");
  EXPECT_EQ(PathNoCase(dir_, "GRAFIK.INI"), P("Grafik.ini"));
  EXPECT_EQ(PathNoCase(dir_, "FONT.INI"), P("FONT.INI"));  // created as spelt

  // Two files that differ only in case need a file system that keeps them apart. On one that does
  // not, the second Write would overwrite the first and the checks below would fail.
  Write("orb.ini", "lower");
  Write("ORB.INI", "upper");
  EXPECT_EQ(FindFileNoCase(dir_, "ORB.INI"), P("ORB.INI"));  // exact spelling wins
  EXPECT_EQ(FindFileNoCase(dir_, "orb.ini"), P("orb.ini"));
  // "Orb.Ini" matches both files equally well and neither exactly, so the test leaves open which
  // one is returned. rfind with start 0 equals 0 only if the result begins with the folder.
  EXPECT_EQ(FindFileNoCase(dir_ + "/", "Orb.Ini").rfind(dir_ + "/", 0), 0u);
}

// Blanks go first, then the stem is cut to 8 and the extension to 3 characters: "Langer Name.text"
// gives "LangerNa.tex". A number takes its room from the stem: "~1" leaves 6 letters, "~12" leaves
// 5. Only the last dot separates, so "a.b.c d" becomes "ab.cd". Number 0 means no tilde at all.
TEST(PathTest, MakesShortNames) {
  const struct {
    const char* name;
    int n;
    const char* out;
  } cases[] = {
      {"Langer Name.text", 0, "LangerNa.tex"},
      {"Langer Name.text", 1, "Langer~1.tex"},
      {"Langer Name.text", 12, "Lange~12.tex"},
      {"kurz", 0, "kurz"},
      {"a.b.c d", 0, "ab.cd"},
      {"Program Files", 1, "Progra~1"},
      {"x.", 0, "x."},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortName83(c.name, c.n), c.out) << c.name << " " << c.n;
}

TEST_F(FileServicesTest, ReplacesMissingPathPartsByExistingShortForms) {
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("Langer~1/sub"))));
  // The folder "Langer Name" does not exist but "Langer~1" does, so that part is replaced. Parts
  // that exist as written, such as the temporary folder in front and "sub" behind, stay as they
  // are.
  EXPECT_EQ(LongPathToShort83(P("Langer Name/sub")), P("Langer~1/sub"));
  EXPECT_EQ(LongPathToShort83(P("Langer~1/sub")), P("Langer~1/sub"));
  // A part found in neither form leaves the whole path as it was.
  EXPECT_EQ(LongPathToShort83(P("Anderer Name/sub")), P("Anderer Name/sub"));
  EXPECT_EQ(LongPathToShort83(P("kurz/sub")), P("kurz/sub"));
}

TEST_F(FileServicesTest, NamesBackupFiles) {
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("bak"))));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("data"))));
  // The extension moves back by one place behind a tilde and loses its last letter: "DAT" becomes
  // "~DA", "aaf" becomes "~aa". Without an extension only ".~" is added.
  EXPECT_EQ(BackupName(P("bak"), P("data/HOROSKOP.DAT")), P("bak/HOROSKOP.~DA"));
  EXPECT_EQ(BackupName(P("bak") + "/", P("data/horo.aaf")), P("bak/horo.~aa"));
  // No usable backup folder: beside the file.
  EXPECT_EQ(BackupName(P("missing"), P("data/HOROSKOP.DAT")), P("data/HOROSKOP.~DA"));
  EXPECT_EQ(BackupName("", P("data/HOROSKOP.DAT")), P("data/HOROSKOP.~DA"));
  EXPECT_EQ(BackupName("", P("data/NOEXT")), P("data/NOEXT.~"));
  // A name that would be the file's own gets ".BAK".
  EXPECT_EQ(BackupName("", P("data/X.~~~")), P("data/X.BAK"));
}

// Every save gets a scratch file of its own beside its file, and never
// takes or removes one that is there already.
TEST_F(FileServicesTest, ScratchFilesBesideAFileAreEachSavesOwn) {
  // The rights set next, read and write for owner and group and read for others, differ from those
  // of an owner-only file, so the comparison further down shows whether they were really taken
  // over.
  Write("KUNDEN.DAT", "records");
  QFile::setPermissions(QString::fromStdString(P("KUNDEN.DAT")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                            QFileDevice::WriteGroup | QFileDevice::ReadOther);
  // Planted in the exact form of a scratch file, with six characters after the tilde. It must
  // neither be handed out nor changed, and must turn up among the leftovers.
  Write(".KUNDEN.DAT.~aaaaaa", "another save's");
  const std::string first = TempFileBeside(P("KUNDEN.DAT"));
  const std::string second = TempFileBeside(P("KUNDEN.DAT"));
  const std::string withExt = TempFileBeside(P("KUNDEN.DAT"), true);
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  // Hidden and marked: no file dialog lists them, and no user names a file so.
  EXPECT_EQ(first.substr(0, P(".KUNDEN.DAT.~").size()), P(".KUNDEN.DAT.~"));
  // Six characters after the tilde set one save's file apart from another's.
  EXPECT_EQ(first.size(), P(".KUNDEN.DAT.~").size() + 6);
  EXPECT_EQ(withExt.substr(0, P(".KUNDEN.~").size()), P(".KUNDEN.~"));
  // With the second argument true the extension moves to the end: ".KUNDEN.~", six characters,
  // then the four of ".DAT".
  EXPECT_EQ(withExt.size(), P(".KUNDEN.~").size() + 6 + 4);
  EXPECT_EQ(withExt.substr(withExt.size() - 4), ".DAT");
  for (const std::string& made : {first, second, withExt}) {
    EXPECT_EQ(Read(made), "");
    // It takes the file's place later: the file's access rights, not a
    // scratch file's owner-only ones.
    EXPECT_EQ(QFileInfo(QString::fromStdString(made)).permissions(),
              QFileInfo(QString::fromStdString(P("KUNDEN.DAT"))).permissions());
  }
  EXPECT_EQ(Read(P(".KUNDEN.DAT.~aaaaaa")), "another save's");
  // The order of the result is not part of the contract, so both lists are sorted before they are
  // compared. Both forms of scratch name have to be found, with the extension inside and at the
  // end.
  std::vector<std::string> left = LeftoverTempsOf(P("KUNDEN.DAT"));
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {P(".KUNDEN.DAT.~aaaaaa"), first, second, withExt};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  // Names that only look alike are no scratch files of the file: the user's
  // own among them.
  for (const char* name : {"KUNDEN.DAT.lock", "KUNDEN.DAT.abcdefg", "KUNDEN.~DA", "KUNDEN.DAT.backup",
                           "KUNDEN.DAT.Ab12Cd", "KUNDEN.Ab12Cd.DAT", ".KUNDEN.DAT.Ab12Cd"})
    Write(name, "");
  // Still the planted file and the three made above. The seven names just written add nothing; the
  // closest, ".KUNDEN.DAT.Ab12Cd", has the leading dot and six characters but lacks the tilde.
  EXPECT_EQ(LeftoverTempsOf(P("KUNDEN.DAT")).size(), 4u);
  // Where no file can be created, the answer is an empty name.
  EXPECT_TRUE(TempFileBeside(P("no/such/folder/X.DAT")).empty());
}

// A scratch file that a running save holds stays; those of saves that
// ended without finishing go, and files of the user's stay whatever their
// names.
TEST_F(FileServicesTest, OnlyScratchFilesOfEndedSavesAreRemoved) {
  Write("a.ini", "old");
  Write(".a.ini.~Zz9Yy8", "left by a crash");
  Write(".a.ini.~Hold42", "being written");
  Write("a.ini.lock", "not a scratch file");
  Write("a.ini.sicher", "the user's");
  // This lock plays the running save. flock belongs to the open file and not to the process, so a
  // second open of the same file is refused the lock even inside this one process.
  const int held = ::open(P(".a.ini.~Hold42").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // The return value counts the removed files: ".a.ini.~Zz9Yy8" goes, the locked one stays.
  EXPECT_EQ(RemoveStaleTempsOf(P("a.ini")), 1);
  EXPECT_EQ(Entries(), (QStringList{".a.ini.~Hold42", "a.ini", "a.ini.lock", "a.ini.sicher"}));
  ::close(held);
  // Closing the descriptor released the lock. The same file now counts as left over and is removed
  // by the second call.
  EXPECT_EQ(RemoveStaleTempsOf(P("a.ini")), 1);
  EXPECT_EQ(Entries(), (QStringList{"a.ini", "a.ini.lock", "a.ini.sicher"}));
  // A save on its way keeps its file.
  TAtomicFile running(P("a.ini"));
  ASSERT_TRUE(running.Open());
  ASSERT_TRUE(running.Write("new"));
  // The count is not compared; the proof follows. Had the clean-up taken the open scratch file
  // away, Commit would have nothing to put in place of a.ini.
  RemoveStaleTempsOf(P("a.ini"));
  ASSERT_TRUE(running.Commit());
  EXPECT_EQ(Read(P("a.ini")), "new");
}

TEST_F(FileServicesTest, BackupCopyReplacesTheOlderBackupAndKeepsTheFile) {
  Write("f.DAT", "version 2");
  Write("f.~DA", "version 1");
  std::string why;
  // The copy replaces version 1 and leaves f.DAT in place. A backup made by renaming the file
  // would fail at the next check.
  ASSERT_TRUE(MakeBackupCopy(P("f.DAT"), P("f.~DA"), &why)) << why;
  EXPECT_EQ(Read(P("f.DAT")), "version 2");
  EXPECT_EQ(Read(P("f.~DA")), "version 2");
  // Once more while the backup already is the file: nothing stays behind.
  ASSERT_TRUE(MakeBackupCopy(P("f.DAT"), P("f.~DA"), &why)) << why;
  // Two names and nothing else: neither the first copy nor the repeated one may leave a scratch
  // file beside them.
  EXPECT_EQ(Entries(), (QStringList{"f.DAT", "f.~DA"}));
  // A folder in the backup's place: refused, with the reason.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("g.~DA/x"))));
  Write("g.DAT", "data");
  EXPECT_FALSE(MakeBackupCopy(P("g.DAT"), P("g.~DA"), &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(Read(P("g.DAT")), "data");
  // The refused backup leaves the folder g.~DA standing and no scratch file behind.
  EXPECT_EQ(Entries(), (QStringList{"f.DAT", "f.~DA", "g.DAT", "g.~DA"}));
}

// The reasons a message gives are German where the program knows them.
TEST_F(FileServicesTest, ReasonsOfFileErrorsAreGerman) {
  struct Case {
    // Held as std::string because strerror may return the same buffer again at the next call;
    // stored pointers could all end up showing the last text.
    std::string system;
    std::string german;
  };
  // The left texts come from strerror itself, so the table follows the wording of the system it
  // runs on. The last row shows that a text without a translation passes through unchanged instead
  // of being lost.
  const Case cases[] = {
      {std::strerror(ENOSPC), "Der Datenträger ist voll"},
      {std::strerror(EACCES), "Keine Zugriffsberechtigung"},
      {std::strerror(EROFS), "Der Datenträger ist schreibgeschützt"},
      {std::strerror(EISDIR), "Der Name bezeichnet einen Ordner, keine Datei"},
      {"Filename refers to a directory", "Der Name bezeichnet einen Ordner, keine Datei"},
      {std::strerror(ETXTBSY), "Die Datei ist in Gebrauch"},
      {std::strerror(EBUSY), "Die Datei ist in Gebrauch"},
      {"Unknown error", "Unbekannter Fehler"},
      {"Etwas ganz anderes", "Etwas ganz anderes"},
  };
  for (const Case& c : cases) EXPECT_EQ(GermanErrorText(c.system), c.german) << c.system;
  EXPECT_EQ(ErrnoText(ENOSPC), "Der Datenträger ist voll");

  // Qt's own texts reach the messages through the file objects.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("ordner"))));
  QFile folder(QString::fromStdString(P("ordner")));
  // Opening has to fail first: only then does the QFile object hold the error that FileErrorText
  // turns into German.
  EXPECT_FALSE(folder.open(QIODevice::ReadOnly));
  EXPECT_EQ(FileErrorText(folder), "Der Name bezeichnet einen Ordner, keine Datei");
  // Root may write to a file that only grants reading, and then the open below would succeed. This
  // part therefore runs only where the check says that permissions hold.
  if (dalvos_test::HoldFilePermissions(P(""))) {
    Write("geschuetzt.txt", "x");
    QFile::setPermissions(QString::fromStdString(P("geschuetzt.txt")), QFileDevice::ReadOwner);
    QFile locked(QString::fromStdString(P("geschuetzt.txt")));
    EXPECT_FALSE(locked.open(QIODevice::WriteOnly));
    EXPECT_EQ(FileErrorText(locked), "Keine Zugriffsberechtigung");
  }
  // The copy that restores a backup says in German what failed.
  const auto copyError = [&](const std::string& from, const std::string& to) {
    // Turns the outcome into text: the message of the exception, or "copied" if none came, so that
    // an unexpected success shows up as a plain mismatch.
    try {
      CopyFileChecked(from, to);
    } catch (const EInOutError& e) {
      return std::string(e.what());
    }
    return std::string("copied");
  };
  EXPECT_EQ(copyError(P("fehlt"), P("ziel")),
            "Die Datei " + P("fehlt") + " kann nicht geöffnet werden: Die Datei oder ihr Ordner fehlt");
  Write("quelle", "x");
  // 29 is the length of " kann nicht angelegt werden: ". The comparison stops after the colon and
  // leaves the reason behind it open.
  EXPECT_EQ(copyError(P("quelle"), P("kein/ordner/ziel")).substr(0, ("Die Datei " + P("kein/ordner/ziel")).size() + 29),
            "Die Datei " + P("kein/ordner/ziel") + " kann nicht angelegt werden: ");
  EXPECT_EQ(NotAPlainFileReason(P("ordner")), "Der Name bezeichnet einen Ordner, keine Datei");
  // An ordinary open of a FIFO waits for the other end. A check that opened the name in that way
  // would hang here instead of giving a reason.
  ASSERT_EQ(mkfifo(P("rohr").c_str(), 0600), 0);
  EXPECT_NE(NotAPlainFileReason(P("rohr")).find("keine gewöhnliche Datei"), std::string::npos);
  // This holds even if the permission part above was skipped and the file was never written, since
  // a name that does not exist yields an empty reason as well.
  EXPECT_EQ(NotAPlainFileReason(P("geschuetzt.txt")), "");
  EXPECT_EQ(NotAPlainFileReason(P("fehlt")), "");
}

// The numbers run from 1 to 99. A file with content takes its number; an empty one, like
// DATEN_2.DAT, counts as free and is removed before its name is returned. With 99 taken, or
// without "%d" in the mask, the result is empty.
TEST_F(FileServicesTest, FindsFreeNumberedFile) {
  const std::string mask = P("DATEN_%d.DAT");
  EXPECT_EQ(FindFreeNumberedFile(mask), P("DATEN_1.DAT"));
  Write("DATEN_1.DAT", "records");
  Write("DATEN_2.DAT", "");
  EXPECT_EQ(FindFreeNumberedFile(mask), P("DATEN_2.DAT"));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(P("DATEN_2.DAT"))));
  for (int i = 1; i <= 99; ++i) Write("DATEN_" + std::to_string(i) + ".DAT", "x");
  EXPECT_EQ(FindFreeNumberedFile(mask), "");
  EXPECT_EQ(FindFreeNumberedFile(P("ohne_nummer.DAT")), "");
}

TEST_F(FileServicesTest, PercentSignsOfTheFolderStayPlainInNumberedNames) {
  // The folder comes from the settings; "%s" or "%n" there must not act as a format.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("100%s%n"))));
  EXPECT_EQ(FindFreeNumberedFile(P("100%s%n/DATEN_%d.DAT")), P("100%s%n/DATEN_1.DAT"));
}

// A dot must come first, with at most three characters after it, and the extension must not be
// "tmp" in any mix of case. A lone dot passes, an empty text does not.
TEST(TempFileTest, ValidatesTemporaryExtensions) {
  const struct {
    const char* ext;
    bool ok;
  } cases[] = {{".RTF", true}, {".tmp", false}, {".TMP", false}, {"RTF", false},
               {".HTML", false}, {".", true},   {"", false},     {".Tmp", false}};
  for (const auto& c : cases) EXPECT_EQ(IsValidTempExt(c.ext), c.ok) << c.ext;
}

TEST(TempFileTest, PrivateFolderBelongsToTheUserAlone) {
  const std::string dir = PrivateTempDir();
  ASSERT_FALSE(dir.empty());
  struct stat st {};
  // lstat does not follow links, so a symbolic link to some folder would fail the folder check
  // below instead of passing as its target.
  ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask keeps only the access bits; 0700 means nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_NE(dir, "/tmp");
}

TEST(TempFileTest, MakesEmptyFileInPrivateFolder) {
  // Test processes run side by side and share the folder: each test keeps
  // to a prefix of its own.
  const std::string dir = PrivateTempDir();
  // Clears what an interrupted earlier run may have left under this prefix.
  DeleteFilesByMask(dir + "/TQA*");
  const std::string a = MakeTempFileName("TQA", ".RTF", 0, kTempRetryWhileExists);
  const std::string b = MakeTempFileName("TQA", ".RTF", 0, kTempRetryWhileExists);
  EXPECT_NE(a, b);
  for (const auto& name : {a, b}) {
    EXPECT_EQ(name.rfind(dir + "/TQA", 0), 0u) << name;
    // The parts are the folder, one slash, three letters of prefix, four digits of number and four
    // characters of extension. Number 0 lets the function choose the number.
    EXPECT_EQ(name.size(), dir.size() + 1 + 3 + 4 + 4) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".RTF");
    EXPECT_EQ(QFileInfo(QString::fromStdString(name)).size(), 0);
  }
  // ".tmp" is refused as an extension, and ".TMP" in capitals takes its place.
  const std::string t = MakeTempFileName("TQA", ".tmp", 0, 0);
  EXPECT_EQ(t.substr(t.size() - 4), ".TMP");
  DeleteFilesByMask(dir + "/TQA*");
}

// A prefix names files inside the private folder only: separators and
// wildcards in it are left out.
TEST(TempFileTest, APrefixCannotLeadOutOfThePrivateFolder) {
  const std::string dir = PrivateTempDir();
  const struct {
    const char* prefix;
    const char* kept;
  } cases[] = {{"../TQC", "..T"}, {"T/Q", "TQ"}, {"T\\Q", "TQ"}, {"[TQ", "TQ"}, {"T*?Q", "TQ"}};
  // Separators and wildcards are removed first, then the prefix is cut to three characters:
  // "../TQC" becomes "..TQC" and then "..T". The number 0x2B is written as four hexadecimal
  // digits, "002B".
  for (const auto& c : cases) {
    const std::string name = MakeTempFileName(c.prefix, ".RTF", 0x2B, 0);
    EXPECT_EQ(name, dir + "/" + c.kept + "002B.RTF") << c.prefix;
    // Four of the rows lead to the same name, TQ002B.RTF. Removing the file at once lets the next
    // row start with that name free.
    if (!name.empty()) ::unlink(name.c_str());
  }
}

TEST(TempFileTest, NumberedNameIsRaisedWhileTaken) {
  const std::string dir = PrivateTempDir();
  DeleteFilesByMask(dir + "/TQB*");
  // The first call finds 001A free. The second meets that file and, because of the retry flag,
  // goes on to 001B.
  EXPECT_EQ(MakeTempFileName("TQB", ".RTF", 0x1A, kTempRetryWhileExists), dir + "/TQB001A.RTF");
  EXPECT_EQ(MakeTempFileName("TQB", ".RTF", 0x1A, kTempRetryWhileExists), dir + "/TQB001B.RTF");
  // Without the retry flag the numbered name is made afresh.
  EXPECT_EQ(MakeTempFileName("TQB", ".RTF", 0x1A, 0), dir + "/TQB001A.RTF");
  DeleteFilesByMask(dir + "/TQB*");
}

TEST(TempFileTest, DeletesOlderFilesOfThePrefixOnlyInThePrivateFolder) {
  const std::string dir = PrivateTempDir();
  DeleteFilesByMask(dir + "/TQC*");
  QTemporaryDir elsewhere;
  // Same prefix and extension as the files to be deleted, but in another folder. It must survive
  // every deletion below.
  const std::string outside = elsewhere.path().toStdString() + "/TQC0001.RTF";
  ASSERT_TRUE(WriteFileAtomic(outside, "keep"));
  const std::string oldRtf = MakeTempFileName("TQC", ".RTF", 1, 0);
  const std::string oldHed = MakeTempFileName("TQC", ".HED", 2, 0);
  const std::string other = MakeTempFileName("TQD", ".RTF", 3, 0);

  // Flags 12 as the header-file step uses them: delete, make nothing.
  EXPECT_EQ(MakeTempFileName("TQC", ".HED", 0, kTempDeleteOlderSameExt | kTempNoNewFile), "");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(oldHed)));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(oldRtf)));

  const std::string fresh = MakeTempFileName("TQC", ".RTF", 0, kTempDeleteOlderAnyExt | kTempRetryWhileExists);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(fresh)));
  // The older files are deleted before the new one is made, so the new file may get the very name
  // just freed. The old name then exists again, rightly, and is not checked.
  if (fresh != oldRtf) {
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(oldRtf)));
  }
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(other)));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(outside)));

  // A prefix cannot reach out of the folder.
  const std::string sneaky = MakeTempFileName("/..", ".RTF", 5, 0);
  EXPECT_EQ(QFileInfo(QString::fromStdString(sneaky)).absolutePath().toStdString(), dir);
  // Once its slash is dropped the prefix is "..", which the masks below do not match, so this file
  // is removed by its own name.
  QFile::remove(QString::fromStdString(sneaky));
  DeleteFilesByMask(dir + "/TQC*");
  DeleteFilesByMask(dir + "/TQD*");
}

TEST_F(FileServicesTest, DeletesFilesByMask) {
  Write("a.rtf", "1");
  Write("b.RTF", "2");
  Write("c.txt", "3");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("d.rtf"))));
  // The mask ignores case and so catches b.RTF too, while the folder d.rtf is passed over although
  // its name fits.
  EXPECT_EQ(DeleteFilesByMask(P("*.rtf")), 2);
  EXPECT_EQ(Entries(), (QStringList{"c.txt", "d.rtf"}));
  EXPECT_EQ(DeleteFilesByMask(P("?.txt")), 1);
  // A mask that ends in a slash names no files, so nothing is deleted and the count is 0.
  EXPECT_EQ(DeleteFilesByMask(dir_ + "/"), 0);
}

TEST_F(FileServicesTest, FileDateIsADosStamp) {
  Write("f.gdf", "x");
  QFile f(QString::fromStdString(P("f.gdf")));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // setFileTime works only on an open file. ReadWrite is used because WriteOnly would empty it.
  ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 5, 17), QTime(13, 45, 31)), QFileDevice::FileModificationTime));
  f.close();
  // The date fills the upper half: 40 years since 1980, month 5, day 17 give 0x50B1. The time
  // fills the lower half in steps of two seconds, so 31 seconds become 15, which gives 0x6DAF.
  const uint32_t expected = (((2020u - 1980u) << 9 | 5u << 5 | 17u) << 16) | (13u << 11 | 45u << 5 | 15u);
  EXPECT_EQ(FileDateOf(P("f.gdf")), expected);
  // A write-protected file still has its date.
  ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner));
  EXPECT_EQ(FileDateOf(P("f.gdf")), expected);
  // 0 stands for "no date", as for a file that does not exist.
  EXPECT_EQ(FileDateOf(P("missing.gdf")), 0u);
}

TEST_F(FileServicesTest, FileExistsOrCreatableLeavesNothingBehind) {
  Write("there", "x");
  EXPECT_TRUE(FileExistsOrCreatable(P("there")));
  EXPECT_TRUE(FileExistsOrCreatable(P("new.ini")));
  // Trying out whether the file can be created must not leave it behind.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(P("new.ini"))));
  EXPECT_FALSE(FileExistsOrCreatable(P("no/such/dir.ini")));
  EXPECT_FALSE(FileExistsOrCreatable(""));
}

TEST_F(FileServicesTest, CopiesInBlocksWithProgressAndKeepsTheDate) {
  std::string data(100000, '\0');
  // The factor 7 is odd, so any 256 bytes in a row run through all byte values, zero and line ends
  // among them. A copy in text mode or one that stops at a zero byte would show.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  Write("src.dat", data);
  const QDateTime stamp(QDate(2001, 2, 3), QTime(4, 5, 6));
  {
    QFile f(QString::fromStdString(P("src.dat")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
  }
  // The target exists already and is shorter, so the copy has to replace it completely.
  Write("dst.dat", "old content");
  std::vector<int64_t> calls;
  CopyFileChecked(P("src.dat"), P("dst.dat"), [&](int64_t copied, int64_t size) {
    EXPECT_EQ(size, 100000);
    calls.push_back(copied);
  });
  EXPECT_EQ(Read(P("dst.dat")), data);
  // The callback runs after each block of 32768 bytes with the sum so far. Three blocks make
  // 98304, the last 1696 bytes bring it to 100000.
  EXPECT_EQ(calls, (std::vector<int64_t>{32768, 65536, 98304, 100000}));
  EXPECT_EQ(QFileInfo(QString::fromStdString(P("dst.dat"))).lastModified(), stamp);
  EXPECT_EQ(Entries(), (QStringList{"dst.dat", "src.dat"}));

  Write("empty", "");
  // Without a callback the copy runs as well, and an empty source still creates its target.
  CopyFileChecked(P("empty"), P("empty2"));
  EXPECT_EQ(Read(P("empty2")), "");
}

TEST_F(FileServicesTest, RefusesToCopyAFileOntoItselfBySameOrOtherSpelling) {
  Write("horo.dat", "precious");
  ASSERT_EQ(::symlink(P("horo.dat").c_str(), P("link.dat").c_str()), 0);
  // The three targets are the same spelling, a detour through "/./" and a symbolic link. Comparing
  // path texts would catch only the first; the files themselves have to be compared.
  for (const std::string& target : {P("horo.dat"), dir_ + "/./horo.dat", P("link.dat")}) {
    try {
      CopyFileChecked(P("horo.dat"), target);
      ADD_FAILURE() << "copied onto itself: " << target;
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find("File cannot be copied onto itself"), std::string::npos);
    }
    // Opening the target for writing before the comparison would already have emptied the source,
    // so its content is checked as well as the message.
    EXPECT_EQ(Read(P("horo.dat")), "precious");
  }
}

TEST_F(FileServicesTest, CopyErrorsRaiseAndKeepTheTarget) {
  Write("dst.dat", "old");
  EXPECT_THROW(CopyFileChecked(P("missing.dat"), P("dst.dat")), EInOutError);
  Write("src.dat", "new");
  EXPECT_THROW(CopyFileChecked(P("src.dat"), P("no/dir/dst.dat")), EInOutError);
  EXPECT_EQ(Read(P("dst.dat")), "old");
  // A copy that the disk cannot hold.
  Write("big.dat", std::string(80000, 'b'));
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    TDiskFull disk(room);
    EXPECT_THROW(CopyFileChecked(P("big.dat"), P("dst.dat")), EInOutError);
    EXPECT_EQ(Read(P("dst.dat")), "old");
  }
  EXPECT_EQ(Entries(), (QStringList{"big.dat", "dst.dat", "src.dat"}));
}

TEST_F(FileServicesTest, ReportsOpenStateAndNameOfAFile) {
  // The name is known before the file is opened, and even before it exists; the open state follows
  // open().
  QFile f(QString::fromStdString(P("x.txt")));
  EXPECT_FALSE(IsFileRecOpen(f));
  EXPECT_EQ(GetFileRecName(f), P("x.txt"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  EXPECT_TRUE(IsFileRecOpen(f));
}

}  // namespace
