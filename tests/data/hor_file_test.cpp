#include "data/hor_file.h"

#include "calc/horoscope.h"

#include "hor_file_fixture.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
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
  THorBasis h(0);
  h.SetStored(0);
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
    const std::string temp = P("d/$DALVOS$.TMP");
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
      if (c.how == TemporaryFileVanished) QFile::remove(QString::fromStdString(temp));
      return c.how == Refused;
    });
    dialogs_->Messages.clear();
    EXPECT_FALSE(f->Save());
    SetSaveFaultHook(nullptr);
    EXPECT_FALSE(dialogs_->Messages.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(temp)));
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
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(P("$DALVOS$.TMP"))));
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
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(P("$DALVOS$.TMP"))));
}

// A folder that refuses writes: nothing can be saved, and the file stays.
TEST_F(HorFileSaveTest, ReadOnlyFolderReportsAndKeepsTheFile)
{
  if (IsRoot()) GTEST_SKIP() << "root writes into read-only folders";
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
