#include "data/hor_file.h"

#include "tests/file_permissions.h"
#include "calc/horoscope.h"
#include "calc/horoscope_services.h"

#include "hor_file_fixture.h"
#include "core/file_services.h"
#include "core/parameter.h"
#include "tests/core/temp_home.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <random>

namespace {

class HorFileIndexTest : public HorFileTest {};

TEST_F(HorFileIndexTest, DeletingHidesEntriesAndKeepsIdsUntilSave)
{
  const std::string path = P("ten.DAT");
  Write(path, Bytes(People(10)));
  auto f = OpenDat(path);
  ASSERT_EQ(f->LastPosition(), 9);
  f->SetState(3, hsDeleted, ssSet);
  EXPECT_EQ(f->LastPosition(), 8);
  EXPECT_TRUE(f->StructureChanged());
  EXPECT_EQ(f->GetFullName(3), "Vorname4 Name4");
  EXPECT_EQ(f->GetRecordId(3), 4);
  EXPECT_EQ(f->GetRecordId(3, true), 3);
  EXPECT_EQ(f->PositionOfId(3), -1);
  EXPECT_EQ(f->PositionOfId(9), 8);

  ASSERT_TRUE(f->Save());
  EXPECT_FALSE(f->StructureChanged());
  ASSERT_EQ(f->LastPosition(), 8);
  for (int n = 0; n <= 8; ++n) EXPECT_EQ(f->GetRecordId(n), n);
  EXPECT_EQ(f->GetFullName(3), "Vorname4 Name4");
  EXPECT_EQ(Records(Read(path)).size(), 9u);
  // The previous version is the backup beside the file.
  EXPECT_EQ(Records(Read(P("ten.~DA"))).size(), 10u);
}

// Deletions spread over several buckets of the index: every list position
// still finds the record the user sees there.
TEST_F(HorFileIndexTest, LocatesPositionsAcrossBucketsWithDeletions)
{
  const std::string path = P("many.DAT");
  Write(path, Bytes(People(600)));
  auto f = OpenDat(path);
  std::vector<int> alive(600);
  for (int i = 0; i < 600; ++i) alive[i] = i;
  std::mt19937 rng(7);
  for (int k = 0; k < 250; ++k) {
    const int n = static_cast<int>(rng() % alive.size());
    f->SetState(n, hsDeleted, ssSet);
    alive.erase(alive.begin() + n);
  }
  ASSERT_EQ(f->Count(), static_cast<int>(alive.size()));
  for (int n = 0; n < f->Count(); ++n) {
    ASSERT_EQ(f->GetRecordId(n), alive[n]) << n;
    ASSERT_EQ(f->PositionOfId(alive[n]), n);
  }
}

TEST_F(HorFileIndexTest, CountsMarksAndTellsTheMainWindow)
{
  struct Host : IHorFileHost {
    std::vector<bool> flags;
    void SetStateFlag(int position, bool value) override
    {
      if (position == 4) flags.push_back(value);
    }
  } host;
  SetHorFileHost(&host);
  const std::string path = P("m.DAT");
  Write(path, Bytes(People(4)));
  auto f = OpenDat(path);
  struct Step {
    int n;
    uint8_t bits;
    int mode;
    int marked;
    bool flag;
  };
  const Step steps[] = {
      {0, hsMarked, ssSet, 1, false},    {2, hsMarked, ssToggle, 2, true}, {2, hsMarked, ssToggle, 1, false},
      {1, hsMarked, ssSet, 2, true},     {1, hsMarked, ssSet, 2, true},    {0, hsDeleted, ssSet, 1, false},
      {0, hsMarked, ssClear, 0, false},
  };
  for (const Step& s : steps) {
    f->SetState(s.n, s.bits, s.mode);
    EXPECT_EQ(f->MarkedCount(), s.marked);
    EXPECT_EQ(host.flags.back(), s.flag);
  }
  SetHorFileHost(nullptr);
}

TEST_F(HorFileIndexTest, SortsCompletelyAndFileOrderUndoesIt)
{
  const std::string path = P("s.DAT");
  Write(path, Bytes(People(300)));
  auto f = OpenDat(path);
  // Marked records after the others, each group in list order.
  for (int n = 0; n < 300; n += 7) f->SetState(n, hsMarked, ssSet);
  ASSERT_TRUE(f->Sort(4, false, false, 0, 1.0));
  EXPECT_EQ(f->GetRecordId(0), 1);
  EXPECT_EQ(f->GetRecordId(256), 299);
  for (int n = 0; n < 43; ++n) EXPECT_EQ(f->GetRecordId(257 + n), 7 * n);
  EXPECT_TRUE(f->TestState(257, hsMarked));
  EXPECT_FALSE(f->TestState(256, hsMarked));
  ASSERT_TRUE(f->Sort(0, false, false, 0, 1.0));
  for (int n = 0; n < 300; ++n) ASSERT_EQ(f->GetRecordId(n), n);
  EXPECT_FALSE(f->StructureChanged());

  f->SetState(5, hsDeleted, ssSet);
  ASSERT_TRUE(f->Sort(0, false, true, 0, 1.0));
  EXPECT_EQ(f->GetRecordId(0), 299);
  ASSERT_TRUE(f->Sort(0, false, false, 0, 1.0));
  EXPECT_TRUE(f->StructureChanged());
}

TEST_F(HorFileIndexTest, ThousandsOfRecordsSearchSortDeleteSave)
{
  const std::string path = P("big.DAT");
  const int count = 5000;
  Write(path, Bytes(People(count)));
  auto f = OpenDat(path);
  ASSERT_EQ(f->Count(), count);
  int hit = -1;
  for (int n = 0; n < f->Count() && hit < 0; ++n)
    if (f->GetName(n) == "Name4321") hit = n;
  EXPECT_EQ(hit, 4321);

  ASSERT_TRUE(f->Sort(0, false, true, 0, 1.0));
  EXPECT_EQ(f->GetName(0), "Name4999");
  // Delete every third record, from the end so positions stay valid.
  std::set<std::string> kept;
  for (int n = f->LastPosition(); n >= 0; --n) {
    if (n % 3 == 0)
      f->SetState(n, hsDeleted, ssSet);
    else
      kept.insert(f->GetFullName(n));
  }
  ASSERT_TRUE(f->Save());
  ASSERT_EQ(f->Count(), static_cast<int>(kept.size()));
  EXPECT_EQ(f->GetName(0), "Name4998");
  std::set<std::string> after;
  for (int n = 0; n < f->Count(); ++n) after.insert(f->GetFullName(n));
  EXPECT_EQ(after, kept);
}

// The file holds more records than the index can: the file is not opened
// instead of ending the program, and it stays as it was.
TEST_F(HorFileIndexTest, TooManyRecordsRefuseTheOperationAndLoseNothing)
{
  const std::string big = P("huge.DAT");
  const std::string bytes = Bytes(People(1)) + std::string((CHorDatei::kMaxRecords) * kARecSize, '\0');
  Write(big, bytes);
  EXPECT_EQ(OpenHorDatei(big, 0), nullptr);
  ASSERT_FALSE(dialogs_->Messages.empty());
  EXPECT_EQ(dialogs_->Messages.back().Message, "Datei hat über 16384 Horoskope! Die Aktion wird abgebrochen.");
  EXPECT_EQ(Read(big).size(), bytes.size());

  // A full file refuses one more record.
  const std::string full = P("full.DAT");
  Write(full, Bytes(People(1)) + std::string((CHorDatei::kMaxRecords - 1) * kARecSize, '\0'));
  auto f = OpenDat(full);
  ASSERT_EQ(f->Count(), CHorDatei::kMaxRecords);
  std::unique_ptr<THorBasis> radix = Radix("Neu", "Mensch");
  THorBasis& h = *radix;
  dialogs_->Messages.clear();
  EXPECT_FALSE(f->Append(h));
  EXPECT_EQ(f->Count(), CHorDatei::kMaxRecords);
  EXPECT_EQ(h.IsStored(), 0);
  ASSERT_EQ(dialogs_->Messages.size(), 1u);
  EXPECT_EQ(QFileInfo(QString::fromStdString(full)).size(), CHorDatei::kMaxRecords * 340);
}

class HorFileSaveTest : public HorFileTest {
protected:
  // The records that the file or its backup holds must include every one given.
  void ExpectOriginalOrBackupHolds(const std::string& path, const std::string& backup,
                                   const std::vector<std::string>& records)
  {
    const std::vector<std::string> now = Records(Read(path));
    const std::vector<std::string> saved = Records(Read(backup));
    const std::set<std::string> inFile(now.begin(), now.end());
    const std::set<std::string> inBackup(saved.begin(), saved.end());
    const bool fileHoldsAll =
        std::all_of(records.begin(), records.end(), [&](const std::string& r) { return inFile.count(r) > 0; });
    const bool backupHoldsAll =
        std::all_of(records.begin(), records.end(), [&](const std::string& r) { return inBackup.count(r) > 0; });
    EXPECT_TRUE(fileHoldsAll || backupHoldsAll);
  }
};

// A save interrupted at each of its steps leaves every horoscope in the file
// or its backup, reports the failure and keeps the temporary file away.
TEST_F(HorFileSaveTest, InterruptedSaveLosesNothing)
{
  enum How { Refused, BackupNameTaken, TemporaryFileVanished };
  struct Case {
    TSaveStep step;
    How how;
  };
  const Case cases[] = {{svWriteTemp, Refused},
                        {svBackup, Refused},
                        {svRename, Refused},
                        {svBackup, BackupNameTaken},
                        {svRename, TemporaryFileVanished}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step) * 10 + c.how);
    QDir(QString::fromStdString(P("d"))).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("d"))));
    const std::string path = P("d/f.DAT");
    const std::string backup = P("d/f.~DA");
    const std::vector<TARec> recs = People(20);
    Write(path, Bytes(recs));
    if (c.how == BackupNameTaken) {
      // A folder that is not empty stands where the backup should go.
      ASSERT_TRUE(QDir().mkpath(QString::fromStdString(backup + "/x")));
    }
    auto f = OpenDat(path);
    f->SetState(4, hsDeleted, ssSet);
    f->SetState(7, hsDeleted, ssSet);
    const std::vector<std::string> all = Records(Bytes(recs));

    SetSaveFaultHook([&](TSaveStep s) {
      if (s != c.step) return false;
      if (c.how == TemporaryFileVanished)
        for (const std::string& temp : LeftoverTempsOf(path)) QFile::remove(QString::fromStdString(temp));
      return c.how == Refused;
    });
    dialogs_->Messages.clear();
    EXPECT_FALSE(f->Save());
    SetSaveFaultHook(nullptr);
    EXPECT_FALSE(dialogs_->Messages.empty());
    EXPECT_TRUE(LeftoverTempsOf(path).empty());
    EXPECT_EQ(Read(path), Bytes(recs));
    ExpectOriginalOrBackupHolds(path, backup, all);
    // The failed save changed nothing: the deletions are still pending.
    EXPECT_TRUE(f->StructureChanged());
    EXPECT_EQ(f->Count(), 18);
    if (c.how == BackupNameTaken) QDir(QString::fromStdString(backup)).removeRecursively();
    ASSERT_TRUE(f->Save());
    EXPECT_EQ(Records(Read(path)).size(), 18u);
    ExpectOriginalOrBackupHolds(path, backup, all);
  }
}

TEST_F(HorFileSaveTest, FailingRecordWriteDuringSaveKeepsTheFile)
{
  const std::string path = P("w.DAT");
  const std::vector<TARec> recs = People(5);
  Write(path, Bytes(recs));
  auto f = OpenDat(path);
  f->SetState(1, hsDeleted, ssSet);
  // The temporary file cannot take the records: a full disk, simulated by a
  // folder that cannot hold the scratch file.
  SetSaveFaultHook([](TSaveStep s) { return s == svWriteTemp; });
  EXPECT_FALSE(f->Save());
  EXPECT_EQ(Read(path), Bytes(recs));
  EXPECT_TRUE(LeftoverTempsOf(path).empty());
}

TEST_F(HorFileSaveTest, AbortedSaveLeavesTheFileAndErasesTheTemporaryFile)
{
  struct AbortHost : IHorFileHost {
    int calls = 0;
    bool AbortRequested() override { return ++calls > 3; }
  } host;
  SetHorFileHost(&host);
  const std::string path = P("a.DAT");
  const std::vector<TARec> recs = People(10);
  Write(path, Bytes(recs));
  auto f = OpenDat(path);
  f->SetState(0, hsDeleted, ssSet);
  EXPECT_FALSE(f->Save());
  SetHorFileHost(nullptr);
  EXPECT_EQ(Read(path), Bytes(recs));
  EXPECT_TRUE(LeftoverTempsOf(path).empty());
}

// A folder that refuses writes: nothing can be saved, and the file stays.
TEST_F(HorFileSaveTest, ReadOnlyFolderReportsAndKeepsTheFile)
{
  if (!dalvos_test::HoldFilePermissions(P(""))) GTEST_SKIP() << "file permissions do not hold for this process";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("ro"))));
  const std::string path = P("ro/r.DAT");
  const std::vector<TARec> recs = People(3);
  Write(path, Bytes(recs));
  auto f = OpenDat(path);
  f->SetState(0, hsDeleted, ssSet);
  QFile::setPermissions(QString::fromStdString(P("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  EXPECT_FALSE(f->Save());
  QFile::setPermissions(QString::fromStdString(P("ro")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(Read(path), Bytes(recs));
  EXPECT_FALSE(dialogs_->Messages.empty());
}

}  // namespace

namespace {

class HorFileCopyTest : public HorFileTest {};

// Copying marked records into another file tells whether every record
// arrived and the target was saved; only then may a move delete the
// originals.
TEST_F(HorFileCopyTest, MoveWhoseWriteFailedKeepsTheOriginals)
{
  enum Fault { None, RecordWrite, TargetInTheWay };
  for (Fault fault : {None, RecordWrite, TargetInTheWay}) {
    SCOPED_TRACE(static_cast<int>(fault));
    const std::vector<TARec> recs = {Person("A", "Eins", 1950, 1), Person("B", "Zwei"), Person("C", "Drei")};
    Write(P("src.DAT"), Bytes(recs));
    Write(P("src.NTZ"), "[Notiz1]\r\nNotiz von Eins\r\n");
    QDir(QString::fromStdString(P("dst.DAT"))).removeRecursively();
    QFile::remove(QString::fromStdString(P("dst.DAT")));
    if (fault == TargetInTheWay) {
      ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("dst.DAT/x"))));
    }
    auto src = OpenDat(P("src.DAT"));
    src->SetState(0, hsMarked, ssSet);
    src->SetState(2, hsMarked, ssSet);
    if (fault == RecordWrite) SetRecordWriteFaultHook([](int32_t) { return true; });
    const bool copied = WriteMarkedTo(*src, P("dst.DAT"), false);
    SetRecordWriteFaultHook(nullptr);
    EXPECT_EQ(copied, fault == None);
    if (copied) {
      for (int n = src->LastPosition(); n >= 0; --n)
        if (src->TestState(n, hsMarked)) src->SetState(n, hsDeleted, ssSet);
      ASSERT_TRUE(src->Save());
      auto dst = OpenDat(P("dst.DAT"));
      ASSERT_EQ(dst->Count(), 2);
      std::string memo;
      dst->LoadNotes(0, memo);
      EXPECT_EQ(memo, "Notiz von Eins");
      EXPECT_EQ(src->Count(), 1);
      continue;
    }
    EXPECT_EQ(src->Count(), 3);
    EXPECT_EQ(src->MarkedCount(), 2);
    EXPECT_EQ(Read(P("src.DAT")), Bytes(recs));
    EXPECT_EQ(Read(P("src.NTZ")), "[Notiz1]\r\nNotiz von Eins\r\n");
  }
}

// A record whose note is lost from the notes file (its section gone) has no
// note: stored again into its file it takes none, not another record's.
TEST_F(HorFileCopyTest, ARecordWhoseNoteIsLostIsStoredWithoutAnyNote)
{
  Write(P("lost.DAT"), Bytes({Person("A", "Eins", 1950, 1), Person("B", "Zwei", 1960, 2)}));
  Write(P("lost.NTZ"), "[Notiz1]\r\nNotiz von Eins\r\n");
  std::unique_ptr<THorBasis> h;
  {
    auto file = OpenDat(P("lost.DAT"));
    file->LoadHoroscope(1, h);
  }
  ASSERT_NE(h, nullptr);
  std::string name = P("lost.DAT");
  ASSERT_TRUE(SaveHoroscopeToFile(*h, name, -1, nullptr, true));
  auto file = OpenDat(P("lost.DAT"));
  ASSERT_EQ(file->Count(), 3);
  std::string memo;
  file->LoadNotes(2, memo);
  EXPECT_EQ(memo, "");
  file->LoadNotes(0, memo);
  EXPECT_EQ(memo, "Notiz von Eins");
}

TEST_F(HorFileCopyTest, FailedStoreIsReportedAndTheHoroscopeStaysUnstored)
{
  // The store writes the file through its save: a write of the save that
  // fails is the store's.
  enum Fault { None, FolderInTheWay, RecordWrite };
  for (Fault fault : {None, FolderInTheWay, RecordWrite}) {
    SCOPED_TRACE(static_cast<int>(fault));
    const std::string path = P("store" + std::to_string(fault) + ".DAT");
    if (fault == FolderInTheWay) {
      ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path + "/x")));
    }
    if (fault == RecordWrite) SetSaveFaultHook([](TSaveStep step) { return step == svWriteTemp; });
    std::unique_ptr<THorBasis> radix = Radix("Neu", "Mensch");
    THorBasis& h = *radix;
    std::string name = path;
    dialogs_->Messages.clear();
    const bool ok = SaveHoroscopeToFile(h, name, -1, nullptr, true);
    SetSaveFaultHook(nullptr);
    EXPECT_EQ(ok, fault == None);
    EXPECT_EQ(h.IsStored(), fault == None ? 1 : 0);
    EXPECT_EQ(dialogs_->Messages.empty(), fault == None);
    if (fault == None) {
      EXPECT_EQ(Records(Read(path)).size(), 1u);
    }
  }
}

// The copy into the other format takes every horoscope that the format can
// hold, leaves out the others and names them in one message; what it wrote
// reads back without a faulty record.
class HorFileConversionTest : public HorFileTest {
protected:
  TDefaultHoroscopeSettings settings_;
  void SetUp() override { SetHoroscopeSettings(&settings_); }
  void TearDown() override { SetHoroscopeSettings(nullptr); }
};

TEST_F(HorFileConversionTest, DataFileIntoExchangeFileLeavesOutRecordsItCannotExpress)
{
  TARec wrongDay = Person("Falsch", "Tag", 1960);
  ArecSetReal48(wrongDay, kArecDay, 2436934.5 + 300);  // the day number is not that of the local date
  const std::vector<TARec> recs = {Person("A", "Eins", 1950), wrongDay, TARec{}, Person("B", "Zwei", 1980)};
  Write(P("conv.DAT"), Bytes(recs));
  auto f = OpenDat(P("conv.DAT"));
  std::unique_ptr<CHorDatei> created;
  EXPECT_FALSE(f->SaveAsKind(P("conv.AAF"), 2, created));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->Count(), 2);
  ASSERT_EQ(dialogs_->Messages.size(), 1u);
  EXPECT_NE(dialogs_->Messages[0].Message.find("2 Horoskope konnten nicht nach conv.AAF"), std::string::npos)
      << dialogs_->Messages[0].Message;
  EXPECT_NE(dialogs_->Messages[0].Message.find("Falsch Tag"), std::string::npos);
  created.reset();
  auto back = OpenHorDatei(P("conv.AAF"), 0);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Count(), 2);
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(back->GetName(n), n == 0 ? "Eins" : "Zwei");
    EXPECT_FALSE(back->TestState(n, hsFaulty)) << n;
  }
}

TEST_F(HorFileConversionTest, ExchangeFileIntoDataFileMakesNoFaultyRecord)
{
  const std::string aaf =
      // a line without a key after the data line: the country carries it
      "#A93:Meier,Anna,*,1.2.1960,12:30,Berlin,D\r\nMitte\r\n#B93:2436966.97917,52N31,13E24,-1:00,*\r\n\r\n"
      "#A93:Zukunft,Zacharias,*,1.1.3100,12:00,Berlin,D\r\n#B93:*,52N31,13E24,-1:00,*\r\n\r\n"
      "#A93:Huber,Sepp,*,3.4.1950,6:00,Graz,A\r\n#B93:2433374.70833,47N04,15E26,-1:00,*\r\n\r\n";
  Write(P("conv.AAF"), aaf);
  auto f = OpenHorDatei(P("conv.AAF"), 0);
  ASSERT_TRUE(f);
  std::unique_ptr<CHorDatei> created;
  EXPECT_FALSE(f->SaveAsKind(P("conv.DAT"), 1, created));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->Count(), 2);
  ASSERT_EQ(dialogs_->Messages.size(), 1u);
  EXPECT_NE(dialogs_->Messages[0].Message.find("Zacharias Zukunft"), std::string::npos);
  created.reset();
  auto back = OpenDat(P("conv.DAT"));
  ASSERT_EQ(back->Count(), 2);
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(back->GetName(n), n == 0 ? "Meier" : "Huber");
    EXPECT_FALSE(back->TestState(n, hsFaulty)) << n;
  }
  std::unique_ptr<THorBasis> h = back->GetHoroscope(0);
  EXPECT_EQ(h->GetOrt().CountryCode, "D  M");
}

// The notes of an exchange file converted into a data file that cannot
// take the name of the data file's notes (a folder of that name appeared
// meanwhile): the user hears where they are, and they are whole there.
TEST_F(HorFileConversionTest, NotesThatCannotTakeTheirNameAreReportedWithWhereTheyAre)
{
  Write(P("conv.AAF"),
        "#A93:Meier,Anna,*,1.2.1960,12:30,Berlin,D\r\n#B93:2436966.97917,52N31,13E24,-1:00,*\r\n"
        "#COM:Notiz von Anna\r\n\r\n"
        "#A93:Huber,Sepp,*,3.4.1950,6:00,Graz,A\r\n#B93:2433374.70833,47N04,15E26,-1:00,*\r\n\r\n");
  auto f = OpenHorDatei(P("conv.AAF"), 0);
  ASSERT_TRUE(f);
  SetSaveFaultHook([this](TSaveStep step) {
    if (step == svNotesRename) QDir().mkdir(QString::fromStdString(P("conv.NTZ")));
    return false;
  });
  std::unique_ptr<CHorDatei> created;
  EXPECT_TRUE(f->SaveAsKind(P("conv.DAT"), 1, created));
  SetSaveFaultHook(nullptr);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->Count(), 2);
  ASSERT_EQ(dialogs_->Messages.size(), 1u);
  const std::string& text = dialogs_->Messages[0].Message;
  EXPECT_EQ(dialogs_->Messages[0].Type, mtError);
  const std::string head = "Die Notizen konnten nicht nach " + P("conv.NTZ") +
                           " übernommen werden (Der Name bezeichnet einen Ordner, keine Datei); sie stehen in ";
  ASSERT_EQ(text.substr(0, head.size()), head) << text;
  // Until they can take their name the file opens write-protected: a save
  // would part its records from them.
  const std::string tail = ". Die Datei conv.DAT wird schreibgeschützt geöffnet.";
  ASSERT_GT(text.size(), head.size() + tail.size()) << text;
  ASSERT_EQ(text.substr(text.size() - tail.size()), tail) << text;
  const std::string kept = text.substr(head.size(), text.size() - head.size() - tail.size());
  EXPECT_TRUE(created->IsWriteProtected());
  EXPECT_EQ(QFileInfo(QString::fromStdString(kept)).absolutePath(),
            QFileInfo(QString::fromStdString(P("conv.DAT"))).absolutePath());
  EXPECT_NE(Read(kept).find("Notiz von Anna"), std::string::npos) << Read(kept);
  created.reset();
  auto back = OpenDat(P("conv.DAT"));
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->GetName(0), "Meier");
  EXPECT_EQ(back->GetName(1), "Huber");
}

// An exchange record with the time "*" becomes a record that keeps the mark
// as the data entry stores it: noon in local mean time without houses. Every
// road from the exchange file into a data file gives that record, it reads
// back as an unknown time, and it goes back into an exchange file as "*"
// and from there into the same record again.
TEST_F(HorFileConversionTest, AnUnknownTimeSurvivesEveryConversionAndRereading)
{
  Write(P("stern.AAF"), "#A93:Meier,Anna,*,1.2.1960,*,Berlin,D\r\n#B93:*,52N31,13E24,-1:00,*\r\n#ZNAM:MEZ\r\n"
                        "#HPOS:P\r\n\r\n");
  auto aaf = OpenHorDatei(P("stern.AAF"), 0);
  ASSERT_TRUE(aaf);
  {
    std::unique_ptr<THorBasis> shown = aaf->GetHoroscope(0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetTime().GetTimeText(1) + " " + shown->GetTime().GetZoneName(), "* MEZ");
    THorBasis0::SetStoredSafe(shown.get(), 1);
  }
  const std::function<void(const std::string&)> roads[] = {
      [&](const std::string& target) {
        std::unique_ptr<CHorDatei> created;
        EXPECT_TRUE(aaf->SaveAsKind(target, 1, created));
      },
      [&](const std::string& target) {
        aaf->SetState(0, hsMarked, ssSet);
        EXPECT_TRUE(WriteMarkedTo(*aaf, target, false));
        aaf->SetState(0, hsMarked, ssClear);
      },
      [&](const std::string& target) {
        std::unique_ptr<THorBasis> h;
        aaf->LoadHoroscope(0, h);
        ASSERT_TRUE(h);
        std::string name = target;
        EXPECT_TRUE(SaveHoroscopeToFile(*h, name, -1, nullptr, true));
      },
  };
  std::vector<std::string> records;
  for (size_t road = 0; road < std::size(roads); ++road) {
    SCOPED_TRACE(road);
    const std::string target = P("stern" + std::to_string(road) + ".DAT");
    roads[road](target);
    const std::vector<std::string> stored = Records(Read(target));
    ASSERT_EQ(stored.size(), 1u);
    records.push_back(stored[0]);
    TARec rec;
    std::copy(stored[0].begin(), stored[0].end(), rec.Bytes.begin());
    const TArecData d = ReadArecData(rec);
    EXPECT_EQ(d.LocalHour, 12.0);
    EXPECT_EQ(d.Zone, "LMT");
    EXPECT_EQ(d.HouseSystem, 17);
    // Noon at 13°24' east is 12 - 13.4 / 15 hours UT on the day 2436965.5.
    EXPECT_NEAR(d.UtHour, 11.106667, 1e-4);
    EXPECT_EQ(d.DayJd, 2436965.5);
    EXPECT_EQ(stored[0], records[0]);

    auto dat = OpenDat(target);
    std::unique_ptr<THorBasis> back = dat->GetHoroscope(0);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->GetTime().GetTimeUnknown());
    EXPECT_EQ(back->GetTime().GetTimeText(1), "*");
    EXPECT_EQ(back->GetHouseSystem(), 17);
    THorBasis0::SetStoredSafe(back.get(), 1);
  }

  // Back into an exchange file: the time is "*" there, and the way into a
  // data file gives the very same record once more.
  {
    auto dat = OpenDat(P("stern0.DAT"));
    std::unique_ptr<CHorDatei> created;
    ASSERT_TRUE(dat->SaveAsKind(P("zurueck.AAF"), 2, created));
  }
  EXPECT_NE(Read(P("zurueck.AAF")).find("#A93:Meier,Anna,*, 1. 2.1960,*,Berlin,D\r\n"), std::string::npos)
      << Read(P("zurueck.AAF"));
  auto again = OpenHorDatei(P("zurueck.AAF"), 0);
  ASSERT_TRUE(again);
  {
    std::unique_ptr<THorBasis> h = again->GetHoroscope(0);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->GetTime().GetTimeUnknown());
    THorBasis0::SetStoredSafe(h.get(), 1);
  }
  std::unique_ptr<CHorDatei> created;
  ASSERT_TRUE(again->SaveAsKind(P("wieder.DAT"), 1, created));
  created.reset();
  EXPECT_EQ(Records(Read(P("wieder.DAT"))), std::vector<std::string>{records[0]});
}

// A record that already keeps an unknown time as noon in local mean time
// without houses is copied byte for byte: its stored positions stay, also
// where another program computed them a little differently.
TEST_F(HorFileConversionTest, ARecordOfAnUnknownTimeIsCopiedByteForByte)
{
  TArecData d = ReadArecData(Person("Anna", "Meier", 1960));
  d.Zone = "LMT";
  d.HouseSystem = 17;
  d.Longitude = 13.4;
  d.UtHour = 12.0 - 13.4 / 15.0;
  d.BirthUtHour = d.UtHour;
  d.Longitudes[0] = 281.5;  // not quite where this program puts the Sun
  TARec rec;
  StoreArecData(d, rec);
  Write(P("alt.DAT"), Bytes(rec));
  auto f = OpenDat(P("alt.DAT"));
  f->SetState(0, hsMarked, ssSet);
  ASSERT_TRUE(WriteMarkedTo(*f, P("kopie.DAT"), false));
  EXPECT_EQ(Read(P("kopie.DAT")), Bytes(rec));
}

// A note of several lines in the notes file of a data file goes whole into
// the comment of the exchange record, by the copy of the file and by the
// copy of marked records.
TEST_F(HorFileConversionTest, WholeNoteGoesIntoTheExchangeFile)
{
  Write(P("note.DAT"), Bytes({Person("A", "Eins", 1950, 1), Person("B", "Zwei")}));
  Write(P("note.NTZ"), "[Notiz1]\r\nerste Zeile\r\nzweite Zeile\r\ndritte Zeile\r\n");
  auto f = OpenDat(P("note.DAT"));
  {
    std::unique_ptr<CHorDatei> created;
    ASSERT_TRUE(f->SaveAsKind(P("note.AAF"), 2, created));
  }
  f->SetState(0, hsMarked, ssSet);
  ASSERT_TRUE(WriteMarkedTo(*f, P("marked.AAF"), false));
  for (const char* name : {"note.AAF", "marked.AAF"}) {
    SCOPED_TRACE(name);
    auto back = OpenHorDatei(P(name), 0);
    ASSERT_TRUE(back);
    std::string memo;
    back->LoadNotes(0, memo);
    EXPECT_EQ(memo.substr(0, memo.find_last_not_of("\r\n") + 1), "erste Zeile\r\nzweite Zeile\r\ndritte Zeile");
  }
}

}  // namespace

namespace {

class HorFileQueryTest : public HorFileTest {};

// The save question: Yes saves, No and Cancel leave the file; nothing is
// asked while nothing changed.
TEST_F(HorFileQueryTest, AsksOnlyAfterChangesAndSavesOnYes)
{
  struct Case {
    bool change;
    int answer;
    int result;
    bool saved;
  };
  const Case cases[] = {{false, 0, 1, false}, {true, mrYes, mrYes, true}, {true, mrNo, mrNo, false},
                        {true, mrCancel, mrCancel, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::vector<TARec> recs = People(4);
    Write(P("q.DAT"), Bytes(recs));
    auto f = OpenDat(P("q.DAT"));
    if (c.change) f->SetState(1, hsDeleted, ssSet);
    dialogs_->Messages.clear();
    dialogs_->Answers = {c.answer};
    EXPECT_EQ(f->QuerySave(false), c.result);
    EXPECT_EQ(dialogs_->Messages.size(), c.change ? 1u : 0u);
    if (c.change) {
      EXPECT_EQ(dialogs_->Messages[0].Message, "q wurde verändert ! Änderungen speichern ?");
    }
    EXPECT_EQ(Records(Read(P("q.DAT"))).size(), c.saved ? 3u : 4u);
  }
}

TEST_F(HorFileQueryTest, SaveAsCopiesTheFileWithItsNotes)
{
  Write(P("orig.DAT"), Bytes({Person("A", "Eins", 1950, 1), Person("B", "Zwei")}));
  Write(P("orig.NTZ"), "[Notiz1]\r\nNotiz\r\n");
  auto f = OpenDat(P("orig.DAT"));
  f->SetState(1, hsDeleted, ssSet);
  std::unique_ptr<CHorDatei> created;
  ASSERT_TRUE(f->SaveAsKind(P("copy.DAT"), 1, created));
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->GetFileName(), P("copy.DAT"));
  EXPECT_EQ(created->Count(), 1);
  // The file itself stays as it was saved, its deletion unsaved.
  EXPECT_EQ(f->GetFileName(), P("orig.DAT"));
  EXPECT_EQ(f->Count(), 1);
  EXPECT_EQ(Records(Read(P("orig.DAT"))).size(), 2u);
  EXPECT_EQ(Records(Read(P("copy.DAT"))).size(), 1u);
  EXPECT_EQ(Read(P("copy.NTZ")), "[Notiz1]\r\nNotiz\r\n");
  EXPECT_EQ(Read(P("orig.NTZ")), "[Notiz1]\r\nNotiz\r\n");
}

}  // namespace

namespace {

class HorFileSettingsTest : public HorFileTest {
protected:
  TempHome home_;
  HorFileSettingsTest() { SetProgramArguments({}); }
  ~HorFileSettingsTest() override { SetProgramArguments({}); }
};

// With the settings' backup folder and journal: the backup goes into that
// folder and every change and the new order are logged.
TEST_F(HorFileSettingsTest, SaveUsesBackupFolderAndJournal)
{
  CParameter params;
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("bak"))));
  params.Folders[dfBackupDateien] = P("bak/");
  params.Main.Notes.HasJournal = true;
  params.Main.Notes.JournalFile = P("journal.txt");
  Write(P("j.DAT"), Bytes(People(3)));
  {
    auto f = OpenDat(P("j.DAT"));
    std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
    ASSERT_TRUE(f->Append(*h));
    f->SetState(1, hsDeleted, ssSet);
    ASSERT_TRUE(f->Save());
    EXPECT_EQ(f->Count(), 3);
  }
  EXPECT_EQ(Records(Read(P("bak/j.~DA"))).size(), 4u);
  const std::string journal = Read(P("journal.txt"));
  for (const char* piece : {"## H_NEU    3   ", "## H_DEL    1   ", "## F_ORDER      ", "0\t0\tVorname0 Name0\r\n",
                            "1\t2\tVorname2 Name2\r\n"})
    EXPECT_NE(journal.find(piece), std::string::npos) << piece;
}

}  // namespace
