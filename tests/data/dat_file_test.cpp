#include "data/dat_file.h"

#include "tests/file_permissions.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/astro_math.h"
#include "core/codepage.h"
#include "core/data_dirs.h"
#include "core/parameter.h"
#include "disk_full.h"
#include "hor_file_fixture.h"
#include "tests/core/temp_home.h"
#include "child_process.h"

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class DatFileTest : public HorFileTest {};

// A file whose end holds part of a record (an append that a full disk or a
// crash broke off) opens with its whole records; the user is told of the
// tail, and the file stays as it is until it is written.
TEST_F(DatFileTest, OpensWholeRecordsAndPassesOverATornTail)
{
  struct Case {
    size_t size;
    int mode;
    int records;
    size_t tail;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {340, 0, 1, 0}, {680, 0, 2, 0}, {341, 0, 1, 1}, {339, 0, 0, 339}, {12 * 340 + 16, 0, 12, 16},
      {341, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.mode));
    dialogs_->Messages.clear();
    const std::string path = P("x" + std::to_string(c.size) + "_" + std::to_string(c.mode) + ".DAT");
    std::string bytes = Bytes(People(12)) + "?";
    bytes.resize(c.size);
    Write(path, bytes);
    std::unique_ptr<CHorDatei> f = OpenHorDatei(path, c.mode);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Count(), c.records);
    EXPECT_EQ(f->ClassExtension(), "DAT");
    if (c.tail == 0) {
      EXPECT_TRUE(dialogs_->Messages.empty());
      continue;
    }
    for (int n = 0; n < c.records; ++n) EXPECT_EQ(f->GetName(n), "Name" + std::to_string(n));
    ASSERT_EQ(dialogs_->Messages.size(), 1u);
    EXPECT_EQ(dialogs_->Messages[0].Message,
              "Die Datei x" + std::to_string(c.size) + "_0.DAT endet mit einem unvollständigen Datensatz (" +
                  std::to_string(c.tail) + " Bytes). Er wird übergangen; die vollständigen Datensätze sind lesbar.");
    EXPECT_EQ(dialogs_->Messages[0].Type, mtWarning);
    EXPECT_TRUE(Read(path) == bytes);
    // The next record takes the tail's place.
    std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
    ASSERT_TRUE(f->Append(*h));
    const std::string now = Read(path);
    ASSERT_EQ(now.size(), (c.records + 1) * kARecSize);
    EXPECT_TRUE(now.substr(0, c.records * kARecSize) == bytes.substr(0, c.records * kARecSize));
    f.reset();
    EXPECT_EQ(OpenHorDatei(path, 0)->GetName(c.records), "Mensch");
  }
}

// An existing file that cannot be read is never replaced by an empty one.
// A Kepler chart stored in a data file and opened again shows the axes it
// had, and no cusps of another moment beside them.
TEST_F(DatFileTest, KeplerChartComesBackWithItsAxes)
{
  std::unique_ptr<THorBasis> h = MakeHoroscope(21);
  ASSERT_TRUE(h);
  h->SetNames("Anna", "Kepler");
  h->GetOrt().SetLongitude(13.4);
  h->GetOrt().SetLatitude(52.52);
  h->GetBirthTime().SetJulianDay(2445527.5 + (6 + 20.0 / 60) / 24);
  h->GetTime().SetJulianDay(2445527.5 + 43 * 365.25);
  h->RecomputePlanets(cwEverything);
  const double ac = h->PlanetLongitude(12);
  const double mc = h->PlanetLongitude(13);
  const std::string path = P("kepler.DAT");
  Write(path, "");
  {
    auto f = OpenDat(path);
    ASSERT_TRUE(f->Append(*h));
  }
  auto f = OpenHorDatei(path, 0);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Count(), 1);
  std::unique_ptr<THorBasis> back;
  f->LoadHoroscope(0, back);
  ASSERT_TRUE(back);
  back->SetStored(1);
  EXPECT_EQ(back->GetKind(), 21);
  EXPECT_NEAR(NormRange(back->PlanetLongitude(12) - ac, -180, 180), 0, 1e-3);
  EXPECT_NEAR(NormRange(back->PlanetLongitude(13) - mc, -180, 180), 0, 1e-3);
  back->HouseCusp(1);
  EXPECT_FALSE(back->Houses().HasCusps());
  EXPECT_NEAR(NormRange(back->Houses().GetAC() - ac, -180, 180), 0, 1e-3);
  EXPECT_NEAR(NormRange(back->Houses().GetMC() - mc, -180, 180), 0, 1e-3);
}

TEST_F(DatFileTest, UnreadableFileIsNotCreatedAnew)
{
  struct Case {
    const char* what;
    bool needsNonRoot;
  };
  const Case cases[] = {{"folder", false}, {"no rights", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsNonRoot && !dalvos_test::HoldFilePermissions(P(""))) continue;
    const std::string path = P(std::string(c.what) + ".DAT");
    std::string before;
    if (c.needsNonRoot) {
      before = Bytes(People(3));
      Write(path, before);
      QFile::setPermissions(QString::fromStdString(path), QFileDevice::Permissions());
    } else {
      ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path + "/inner")));
    }
    CDatDatei f;
    EXPECT_FALSE(f.Open(path, 0));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(OpenHorDatei(path, 0), nullptr);
    if (c.needsNonRoot) {
      QFile::setPermissions(QString::fromStdString(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      EXPECT_EQ(Read(path), before);
    } else {
      EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isDir());
    }
  }
}

TEST_F(DatFileTest, ChecksRecordsRepairsRotationAndKeepsFaultyOnesOnSave)
{
  TARec good = Person("Anna", "Meier");
  TARec badMonth = Person("Bad", "Month");
  badMonth[kArecLocalMonth] = 13;
  // Plain bytes that only carry a stray rotation amount: tried again as they stand.
  TARec strayRotation = Person("Stray", "Rotation");
  SetRecordSource(strayRotation, "Quelle mit 20 Zeiche");
  strayRotation[kArecRotation] = 5;
  TARec rotated = Person("Turned", "Seven");
  rotated[kArecRotation] = 7;
  TARec kind0Byte = Person("Kind", "Zero");
  kind0Byte[kArecKindByte] = 7;
  TARec foreign = Person("Fremde", "Art");
  ArecSetInt16(foreign, kArecKind, 22);
  const std::vector<TARec> stored = {good, badMonth, strayRotation, RotateRecordForFile(rotated), kind0Byte, foreign};
  const std::string path = P("check.DAT");
  Write(path, Bytes(stored));
  auto f = OpenDat(path);

  struct Expect {
    int n;
    std::string fullName;
    uint8_t faulty;
    uint8_t changed;
  };
  const Expect expects[] = {
      {0, "Anna Meier", 0, 0},   {1, "FEHLERHAFTER DATENSA", hsFaulty, 0}, {2, "Stray Rotation", 0, hsChanged},
      {3, "Turned Seven", 0, 0}, {4, "Kind Zero", 0, 0},                   {5, "Fremde Art", 0, 0},
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.n);
    EXPECT_EQ(f->GetFullName(e.n), e.fullName);
    EXPECT_EQ(f->TestState(e.n, hsFaulty), e.faulty != 0);
    EXPECT_EQ(f->TestState(e.n, hsChanged), e.changed != 0);
    EXPECT_TRUE(f->TestState(e.n, hsChecked));
  }
  const TRecordName placeholder = SplitRecordName(FaultyRecordPlaceholder());
  EXPECT_EQ(placeholder.First, "FEHLERHAFTER");
  EXPECT_EQ(placeholder.Surname, "DATENSA");

  // The repaired record was written back plain at once; the faulty one was not touched.
  std::vector<std::string> onDisk = Records(Read(path));
  TARec repaired = strayRotation;
  std::fill(repaired.Bytes.begin() + 330, repaired.Bytes.end(), 0);
  EXPECT_EQ(onDisk[2], Bytes(repaired));
  EXPECT_EQ(onDisk[1], Bytes(badMonth));

  f->SetState(0, hsMarked, ssSet);
  f->Sort(4, false, true, 0, 1.0);  // any change of order makes the save rewrite
  ASSERT_TRUE(f->Save());
  onDisk = Records(Read(path));
  ASSERT_EQ(onDisk.size(), 6u);
  TARec rotatedAsSaved = rotated;
  rotatedAsSaved[kArecRotation] = 6;
  TARec kind0AsSaved = kind0Byte;
  kind0AsSaved[kArecKindByte] = 0;
  const std::set<std::string> expected = {Bytes(good),         Bytes(badMonth),     Bytes(repaired),
                                          Bytes(RotateRecordForFile(rotatedAsSaved)), Bytes(kind0AsSaved),
                                          Bytes(foreign)};
  EXPECT_EQ(std::set<std::string>(onDisk.begin(), onDisk.end()), expected);
}

// A record that failed its checks shows as the placeholder but keeps its
// own bytes: a change of one of its fields is refused with a message, and
// neither a flush nor a save puts the placeholder's bytes in its place.
TEST_F(DatFileTest, FaultyRecordKeepsItsBytesAndRefusesFieldChanges)
{
  TARec faulty = Person("Kaputt", "Jahr");
  ArecSetInt16(faulty, kArecLocalYear, 9999);
  const std::vector<TARec> recs = {Person("Anna", "Meier"), faulty};
  struct Edit {
    const char* name;
    std::function<void(CDatDatei&)> run;
    bool asks;
  };
  const Edit edits[] = {
      {"SetName", [](CDatDatei& f) { f.SetName(1, "Neu"); }, true},
      {"SetVorname", [](CDatDatei& f) { f.SetVorname(1, "Neu"); }, true},
      {"SetFullName", [](CDatDatei& f) { f.SetFullName(1, "Neu Name"); }, true},
      {"SetQuelle", [](CDatDatei& f) { f.SetQuelle(1, "Quelle"); }, true},
      {"SetIndexCode", [](CDatDatei& f) { f.SetIndexCode(1, 2, "X"); }, true},
      {"SetIndexCodeOutsideTheSix", [](CDatDatei& f) { f.SetIndexCode(1, 7, "X"); }, false},
      {"StoreNotes", [](CDatDatei& f) { f.StoreNotes(1, "eine Notiz\r\nmit zwei Zeilen", nullptr); }, true},
      {"StoreNotesUnchanged", [](CDatDatei& f) { f.StoreNotes(1, "", nullptr); }, false},
  };
  const std::string path = P("faulty.DAT");
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    Write(path, Bytes(recs));
    QFile::remove(QString::fromStdString(P("faulty.NTZ")));
    dialogs_->Messages.clear();
    {
      auto f = OpenDat(path);
      EXPECT_EQ(f->GetFullName(1), "FEHLERHAFTER DATENSA");
      ASSERT_TRUE(f->TestState(1, hsFaulty));
      e.run(*f);
      EXPECT_EQ(dialogs_->Messages.size(), e.asks ? 1u : 0u);
      EXPECT_FALSE(f->TestState(1, hsChanged));
      EXPECT_EQ(f->GetFullName(1), "FEHLERHAFTER DATENSA");
      f->SetState(1, hsChanged, ssSet);  // whatever marks it, it is not written
      EXPECT_TRUE(f->FlushModified());
      f->SetState(0, hsDeleted, ssSet);
      ASSERT_TRUE(f->Save());
    }
    EXPECT_EQ(Read(path), Bytes(faulty));
  }
  // A whole horoscope stored over the entry replaces the record.
  Write(path, Bytes(recs));
  auto f = OpenDat(path);
  EXPECT_EQ(f->GetFullName(1), "FEHLERHAFTER DATENSA");
  ASSERT_TRUE(f->TestState(1, hsFaulty));
  std::unique_ptr<THorBasis> h = HoroscopeFromArec(Person("Ganz", "Neu"));
  ASSERT_TRUE(f->Replace(*h, 1));
  h->SetStored(1);
  EXPECT_FALSE(f->TestState(1, hsFaulty));
  EXPECT_EQ(f->GetFullName(1), "Ganz Neu");
}

// The full name as one text: an empty one leaves nothing of the name before
// it, a long one goes on in the second part of the name area, and a note
// that the longer name pushes out of an old record moves to the notes file.
TEST_F(DatFileTest, FullNameReplacesTheWholeNameWhateverItsLength)
{
  TARec old = Person("Anna", "Meier");
  old[kArecVersion] = 12;
  ArecSetString(old, kArecNote, 79, "Eine Notiz von fünfzig Zeichen, die nicht verloren");
  struct Case {
    const char* text;
    const char* first;
    const char* surname;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Eva", "", "Eva"},
      {"Anna Meier", "Anna", "Meier"},
      {"Maria Theresia Walburga von Österreich", "Maria Theresia Walburga von", "Österreich"},
  };
  const std::string path = P("full.DAT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(path, Bytes(std::vector<TARec>{Person("Anna", "Meier"), old}));
    QFile::remove(QString::fromStdString(P("full.NTZ")));
    auto f = OpenDat(path);
    for (int n = 0; n < 2; ++n) {
      f->SetFullName(n, c.text);
      EXPECT_EQ(f->GetVorname(n), c.first) << n;
      EXPECT_EQ(f->GetName(n), c.surname) << n;
    }
    std::string memo;
    f->LoadNotes(1, memo);
    EXPECT_EQ(memo, "Eine Notiz von fünfzig Zeichen, die nicht verloren");
  }
}

// Reading shows a note number that names no section as no note, but never
// writes the record for it; the repair of a rotated record writes that one
// record only.
TEST_F(DatFileTest, ReadingWritesNoRecordTheUserDidNotChange)
{
  TARec dangling = Person("Anna", "Meier", 1960, 1);  // the notes file has no section 1
  TARec stray = Person("Stray", "Rotation");
  stray[kArecRotation] = 5;
  SetRecordSource(stray, "Quelle mit 20 Zeiche");
  const std::vector<TARec> recs = {dangling, stray, Person("C", "Drei")};
  const std::string path = P("read.DAT");
  Write(path, Bytes(recs));
  Write(P("read.NTZ"), "[Notiz2]\r\nzwei\r\n");
  {
    auto f = OpenDat(path);
    std::string memo;
    f->LoadNotes(0, memo);
    EXPECT_EQ(memo, "");
    EXPECT_EQ(f->GetFullName(1), "Stray Rotation");  // repaired and written back
    EXPECT_EQ(f->GetFullName(2), "C Drei");
    EXPECT_FALSE(f->TestState(0, hsChanged));
    EXPECT_TRUE(f->FlushModified());
  }
  const std::vector<std::string> onDisk = Records(Read(path));
  ASSERT_EQ(onDisk.size(), 3u);
  EXPECT_EQ(onDisk[0], Bytes(dangling));
  TARec repaired = stray;
  std::fill(repaired.Bytes.begin() + 330, repaired.Bytes.end(), 0);
  EXPECT_EQ(onDisk[1], Bytes(repaired));
  EXPECT_EQ(onDisk[2], Bytes(recs[2]));
  EXPECT_EQ(Read(P("read.NTZ")), "[Notiz2]\r\nzwei\r\n");

  // Stored by the user, the notes get a section of their own.
  auto f = OpenDat(path);
  f->StoreNotes(0, "neu\r\nund mehr", nullptr);
  std::string memo;
  f->LoadNotes(0, memo);
  EXPECT_EQ(memo, "neu\r\nund mehr");
}

// The repair of a rotated record is written to the file at once, also while
// the changes wait for the save: the journal of those changes follows the
// file, and a program killed after the repair still has them offered.
TEST_F(DatFileTest, ARepairOnTheDiskKeepsTheJournalOfTheUnsavedChanges)
{
  TARec stray = Person("Stray", "Rotation");
  stray[kArecRotation] = 5;
  SetRecordSource(stray, "Quelle mit 20 Zeiche");
  const std::string path = P("repair.DAT");
  Write(path, Bytes(std::vector<TARec>{Person("Anna", "Meier"), stray}));
  const std::string journal = path + ".ungespeichert";
  std::string left;
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omOpen);
    ASSERT_NE(f, nullptr);
    f->KeepChangesUntilSave(true);
    std::unique_ptr<THorBasis> h = Radix("Neu", "Kunde");
    ASSERT_TRUE(f->Append(*h));
    h->SetStored(1);
    EXPECT_EQ(f->GetFullName(1), "Stray Rotation");  // repaired on the disk
    // What a program killed now leaves beside the file.
    left = Read(journal);
  }
  ASSERT_FALSE(left.empty());
  Write(journal, left);
  dialogs_->Answers = {mrYes};
  std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omOpen);
  ASSERT_NE(f, nullptr);
  f->KeepChangesUntilSave(true);
  EXPECT_TRUE(f->OfferRecovery());
  ASSERT_EQ(f->Count(), 3);
  EXPECT_EQ(f->GetFullName(2), "Neu Kunde");
}

// A file write-protected for as long as the object lives. Root writes past
// the permission bits, so for root the file is made immutable as well.
class TWriteProtection {
public:
  explicit TWriteProtection(const std::string& path) : Path_(path)
  {
    ::chmod(path.c_str(), 0444);
    if (::access(path.c_str(), W_OK) == 0) SetImmutable(true);
    Holds_ = ::access(path.c_str(), W_OK) != 0;
  }
  ~TWriteProtection()
  {
    if (Immutable_) SetImmutable(false);
    ::chmod(Path_.c_str(), 0644);
  }
  TWriteProtection(const TWriteProtection&) = delete;
  TWriteProtection& operator=(const TWriteProtection&) = delete;
  bool Holds() const { return Holds_; }

private:
  void SetImmutable(bool on)
  {
    const int fd = ::open(Path_.c_str(), O_RDONLY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) Immutable_ = on;
    }
    ::close(fd);
  }
  std::string Path_;
  bool Holds_ = false;
  bool Immutable_ = false;
};

// An append to a write-protected file says so once and leaves the file and
// its notes as they were, with or without a note to file.
TEST_F(DatFileTest, AppendToWriteProtectedFileWarnsAndChangesNothing)
{
  const struct {
    const char* Note;
    const char* Notes;  // the notes file before, null: none
  } cases[] = {
      {"", "[Notiz1]\r\neins\r\n"},
      {"lange Notiz\r\nzweite Zeile", "[Notiz1]\r\neins\r\n"},
      {"lange Notiz\r\nzweite Zeile", nullptr},
  };
  const std::vector<TARec> recs = {Person("A", "Eins", 1950, 1), Person("B", "Zwei")};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Note) + (c.Notes ? " with notes" : " without notes"));
    Write(P("wp.DAT"), Bytes(recs));
    QFile::remove(QString::fromStdString(P("wp.NTZ")));
    if (c.Notes) Write(P("wp.NTZ"), c.Notes);
    dialogs_->Messages.clear();
    {
      TWriteProtection protection(P("wp.DAT"));
      if (!protection.Holds()) GTEST_SKIP() << "no file can be write-protected here";
      auto f = OpenDat(P("wp.DAT"));
      std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
      h->LongNote = c.Note;
      EXPECT_FALSE(f->Append(*h));
      h->SetStored(1);
      ASSERT_EQ(dialogs_->Messages.size(), 1u);
      EXPECT_EQ(dialogs_->Messages[0].Message, "wp.DAT ist schreibgeschützt!");
      EXPECT_EQ(dialogs_->Messages[0].Type, mtWarning);
      EXPECT_EQ(h->NoteNumber, 0);
      EXPECT_EQ(f->Count(), 2);
      EXPECT_EQ(f->GetFullName(1), "B Zwei");
    }
    EXPECT_EQ(Read(P("wp.DAT")), Bytes(recs));
    EXPECT_EQ(Read(P("wp.NTZ")), c.Notes ? std::string(c.Notes) : std::string("<missing>"));
  }
}

// Bytes 0 to 329 of a record turned left by k places, as a record with the
// rotation amount k is stored.
TARec TurnedLeft(const TARec& plain, size_t k)
{
  TARec out = plain;
  for (size_t i = 0; i < 330; ++i) out[i] = plain[(i + k) % 330];
  return out;
}

// A rotation amount of 2 or more means the record is stored turned by that
// amount; 0 and 1 mean it is stored as it is. Saving writes the amount
// without its lowest bit and turns the record by that.
TEST_F(DatFileTest, RotationAmountDecidesHowARecordIsStored)
{
  for (const uint8_t k : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{8}}) {
    SCOPED_TRACE(int(k));
    TARec plain = Person("Gedreht", "Vorlage");
    plain[kArecRotation] = k;
    const TARec stored = k >= 2 ? TurnedLeft(plain, k) : plain;
    const std::string path = P("turn.DAT");
    Write(path, Bytes(stored) + Bytes(Person("Zweiter", "Satz")));
    auto f = OpenDat(path);
    EXPECT_EQ(f->GetFullName(0), "Gedreht Vorlage");
    EXPECT_FALSE(f->TestState(0, hsFaulty));
    EXPECT_FALSE(f->TestState(0, hsChanged));
    TARec read;
    ASSERT_TRUE(f->AccessRecord(0, false, read));
    EXPECT_EQ(Bytes(read), Bytes(plain));

    f->SetState(1, hsDeleted, ssSet);
    ASSERT_TRUE(f->Save());
    TARec saved = plain;
    saved[kArecRotation] = static_cast<uint8_t>(k & 254);
    EXPECT_EQ(Read(path), Bytes(saved[kArecRotation] >= 2 ? TurnedLeft(saved, saved[kArecRotation]) : saved));
  }
}

// A run through the file (a search) reads the records that follow along:
// what was written meanwhile is read as it stands on the disk now, whether
// another file object of this program wrote it or another program that
// holds the file's lock while this one reads it.
TEST_F(DatFileTest, ARunThroughTheFileReadsWhatWasWrittenMeanwhile)
{
  const std::string path = P("run.DAT");
  const auto expectRun = [](CDatDatei& f, int from, int to, int changed, const std::string& name) {
    for (int n = from; n < to; ++n) EXPECT_EQ(f.GetName(n), n == changed ? name : "Name" + std::to_string(n)) << n;
  };
  {
    SCOPED_TRACE("this program");
    Write(path, Bytes(People(80)));
    auto reader = OpenDat(path);
    expectRun(*reader, 0, 5, -1, "");
    auto writer = OpenDat(path);
    writer->SetName(10, "Neu");
    writer->SetName(60, "Neuer");
    ASSERT_TRUE(writer->FlushModified());
    expectRun(*reader, 5, 50, 10, "Neu");
    // Written by the reader itself, ahead of where it stands.
    reader->SetName(55, "Selbst");
    ASSERT_TRUE(reader->FlushModified());
    expectRun(*reader, 50, 55, -1, "");
    EXPECT_EQ(reader->GetName(55), "Selbst");
    expectRun(*reader, 56, 80, 60, "Neuer");
  }
  {
    SCOPED_TRACE("another program");
    Write(path, Bytes(People(80)));
    int toChild[2] = {-1, -1};
    int toParent[2] = {-1, -1};
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const auto tell = [](int fd) {
      const char c = 1;
      return ::write(fd, &c, 1) == 1;
    };
    // False when the other side has gone without a word.
    const auto await = [](int fd) {
      char c = 0;
      return ::read(fd, &c, 1) == 1;
    };
    const pid_t child = InChild([&] {
      ::close(toChild[1]);
      ::close(toParent[0]);
      CDatDatei f;
      if (!f.Open(path, 0) || f.IsLockedByOther() || !tell(toParent[1]) || !await(toChild[0])) return 2;
      f.SetName(10, "Anders");
      if (!f.FlushModified()) return 3;
      return tell(toParent[1]) && await(toChild[0]) ? 0 : 4;
    });
    ::close(toChild[0]);
    ::close(toParent[1]);
    bool told = await(toParent[0]);
    if (told) {
      auto reader = OpenDat(path);
      EXPECT_TRUE(reader->IsLockedByOther());
      expectRun(*reader, 0, 5, -1, "");
      told = tell(toChild[1]) && await(toParent[0]);
      EXPECT_TRUE(told);
      expectRun(*reader, 5, 40, 10, "Anders");
    }
    EXPECT_TRUE(told && tell(toChild[1]));
    // Closed, the pipe lets the child end whatever happened here.
    ::close(toChild[1]);
    ::close(toParent[0]);
    EXPECT_EQ(Reap(child), "exit 0");
  }
}

// A record put into the cache is marked changed, counted once, and reaches
// the file with the next flush; a record outside the cache is written at
// once and stays unmarked.
TEST_F(DatFileTest, PutRecordIsMarkedChangedInTheCacheOrWrittenAtOnce)
{
  struct Case {
    const char* What;
    bool ReadBefore;
    bool ChangedBefore;
    bool ChangedAfter;
    bool InFileAtOnce;
  };
  const Case cases[] = {
      {"cached, unchanged", true, false, true, false},
      {"cached, changed before", true, true, true, false},
      {"not cached", false, false, false, true},
  };
  const std::vector<TARec> recs = People(3);
  const TARec replacement = Person("Ganz", "Anders");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = P("put.DAT");
    Write(path, Bytes(recs));
    auto f = OpenDat(path);
    TARec rec;
    if (c.ReadBefore) {
      ASSERT_TRUE(f->AccessRecord(1, false, rec));
    }
    if (c.ChangedBefore) f->SetState(1, hsChanged, ssSet);
    rec = replacement;
    ASSERT_TRUE(f->AccessRecord(1, true, rec));
    EXPECT_EQ(f->TestState(1, hsChanged), c.ChangedAfter);
    EXPECT_EQ(f->ChangedCount(), c.ChangedAfter ? 1 : 0);
    EXPECT_EQ(Records(Read(path))[1], Bytes(c.InFileAtOnce ? replacement : recs[1]));
    EXPECT_EQ(f->GetFullName(1), "Ganz Anders");
    ASSERT_TRUE(f->FlushModified());
    EXPECT_EQ(f->ChangedCount(), 0);
    EXPECT_EQ(Records(Read(path))[1], Bytes(replacement));
    EXPECT_EQ(Records(Read(path))[0], Bytes(recs[0]));
  }
}

// The full name compared with the name as the record holds it: a name kept
// as one text is compared as that text, a first name and surname as the two
// joined. The same name writes nothing; another one is stored as one text.
TEST_F(DatFileTest, FullNameIsWrittenOnlyWhenItDiffers)
{
  struct Case {
    const char* First;
    const char* Surname;
    const char* Text;
    bool Written;
  };
  const Case cases[] = {
      {"Eva", "", "Eva", false},
      {"Eva", "", "Eve", true},
      {"X", "", "X", false},
      {"Anna.", "", "Anna.", false},
      {"Maria Theresia Walbu", "", "Maria Theresia Walbu", false},
      {"Maria Theresia Walbu", "", "Maria Theresia Walba", true},
      {"Anna", "Meier", "Anna Meier", false},
      {"Anna", "Meier", "Eva Meier", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const TARec before = Person(c.First, c.Surname);
    const std::string path = P("fn.DAT");
    Write(path, Bytes(std::vector<TARec>{Person("A", "Eins"), before}));
    {
      auto f = OpenDat(path);
      f->SetFullName(1, c.Text);
      EXPECT_EQ(f->TestState(1, hsChanged), c.Written);
      EXPECT_EQ(f->ChangedCount(), c.Written ? 1 : 0);
      ASSERT_TRUE(f->FlushModified());
    }
    const std::string record = Records(Read(path))[1];
    if (!c.Written) {
      EXPECT_EQ(record, Bytes(before));
      continue;
    }
    const std::string text = c.Text;
    EXPECT_EQ(record.substr(0, text.size() + 1), std::string(1, static_cast<char>(text.size())) + text);
    auto f = OpenDat(path);
    EXPECT_EQ(f->GetFullName(1), text);
  }
}

class DatFileNotesTest : public HorFileTest {
protected:
  std::string notes_ = "[Notiz1]\r\neins\r\n[Notiz2]\r\nzwei\r\n";
  std::vector<TARec> recs_ = {Person("A", "Eins", 1950, 1), Person("B", "Zwei", 1951, 2), Person("C", "Drei")};
  void SetUp() override
  {
    Write(P("n.DAT"), Bytes(recs_));
    Write(P("n.NTZ"), notes_);
  }
};

// A short note that the record's field holds (38 characters, counted as
// characters, not bytes) stays in the record; a longer one (the members of
// a multiple pair) goes whole into the notes file. Either way the notes
// page shows it whole once the horoscope is stored.
TEST_F(DatFileNotesTest, AShortNoteLongerThanTheRecordsFieldGoesWholeIntoTheNotesFile)
{
  const std::string ascii38 = "Meier/Schulz/Huber/Lang/Kurz/Weiss/Ro";  // 37
  struct TCase {
    std::string note;
    bool inNotesFile;
  } cases[] = {
      {ascii38, false},
      {ascii38 + "t", false},                                      // 38
      {ascii38 + "tz", true},                                      // 39
      {"Müller/Schäfer/Größe/Übel/Öhler/Äbi/Jü", false},           // 38 characters, 45 bytes
      {"Müller/Schäfer/Größe/Übel/Öhler/Äbi/Jür", true},           // 39 characters
      {std::string(80, 'x'), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.note);
    Write(P("n.DAT"), Bytes(recs_));
    Write(P("n.NTZ"), notes_);
    auto f = OpenDat(P("n.DAT"));
    std::unique_ptr<THorBasis> h = Radix("Viele", "Partner");
    h->SetNotiz(c.note);
    ASSERT_TRUE(f->Append(*h));
    h->SetStored(1);
    ASSERT_TRUE(f->Save());
    const std::string notes = Read(P("n.NTZ"));
    if (c.inNotesFile) {
      EXPECT_NE(notes.find("[Notiz3]\r\n"), std::string::npos) << notes;
      // The notes file is in the Windows code page.
      EXPECT_NE(notes.find(Utf8ToWin1252(c.note)), std::string::npos) << notes;
    } else {
      EXPECT_EQ(notes, notes_);
    }
    std::string memo;
    f->LoadNotes(3, memo);
    EXPECT_EQ(memo.substr(0, c.note.size()), c.note);
  }
}

TEST_F(DatFileNotesTest, DeletedRecordKeepsItsNoteUntilTheDeletionIsSaved)
{
  {
    auto f = OpenDat(P("n.DAT"));
    f->SetState(0, hsDeleted, ssSet);
    EXPECT_EQ(Read(P("n.NTZ")), notes_);
    f->Close(false);  // the deletion is dropped
  }
  EXPECT_EQ(Read(P("n.NTZ")), notes_);
  EXPECT_EQ(Read(P("n.DAT")), Bytes(recs_));

  auto f = OpenDat(P("n.DAT"));
  f->SetState(0, hsDeleted, ssSet);
  ASSERT_TRUE(f->Save());
  EXPECT_EQ(Read(P("n.NTZ")), "[Notiz2]\r\nzwei\r\n");
  std::string memo;
  f->LoadNotes(0, memo);
  EXPECT_EQ(memo, "zwei");
}

TEST_F(DatFileNotesTest, FailedSaveKeepsTheNoteOfTheDeletedRecord)
{
  auto f = OpenDat(P("n.DAT"));
  f->SetState(1, hsDeleted, ssSet);
  SetSaveFaultHook([](TSaveStep s) { return s == svRename; });
  EXPECT_FALSE(f->Save());
  EXPECT_EQ(Read(P("n.NTZ")), notes_);
  EXPECT_EQ(Read(P("n.DAT")), Bytes(recs_));
}

// A record that cannot be written is not counted as stored, and the note
// filed for it goes again.
TEST_F(DatFileNotesTest, FailedAppendIsReportedAndLeavesNoTrace)
{
  auto f = OpenDat(P("n.DAT"));
  std::unique_ptr<THorBasis> radix = Radix("Neu", "Mensch");
  THorBasis& h = *radix;
  h.LongNote = "lange Notiz\r\nzweite Zeile";
  h.SetStored(0);
  SetRecordWriteFaultHook([](int32_t) { return true; });
  EXPECT_FALSE(f->Append(h));
  SetRecordWriteFaultHook(nullptr);
  EXPECT_EQ(h.IsStored(), 0);
  EXPECT_EQ(f->Count(), 3);
  EXPECT_EQ(Read(P("n.NTZ")), notes_);
  EXPECT_EQ(Read(P("n.DAT")), Bytes(recs_));

  EXPECT_TRUE(f->Append(h));
  EXPECT_EQ(h.IsStored(), 1);
  EXPECT_EQ(f->Count(), 4);
  EXPECT_EQ(h.NoteNumber, 3);
}

// On a full disk an appended horoscope with a note either arrives whole, or
// the data file and the notes file stay as they were byte for byte: no part
// of a record at the end, no note without its record. The user is told, and
// the file opens with every record and note.
TEST_F(DatFileNotesTest, FullDiskAppendLeavesBothFilesWhole)
{
  const std::string note = "lange Notiz\r\n" + std::string(3000, 'n');
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    SetUp();
    dialogs_->Messages.clear();
    bool appended = false;
    {
      auto f = OpenDat(P("n.DAT"));
      std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
      h->LongNote = note;
      TDiskFull disk(room);
      appended = f->Append(*h);
      if (room == 0) { EXPECT_FALSE(appended); }
      EXPECT_EQ(h->IsStored(), appended ? 1 : 0);
      EXPECT_EQ(f->Count(), appended ? 4 : 3);
    }
    const std::string dat = Read(P("n.DAT"));
    const std::string ntz = Read(P("n.NTZ"));
    if (appended) {
      EXPECT_EQ(dat.size(), 4 * kARecSize);
      EXPECT_TRUE(dialogs_->Messages.empty());
    } else {
      EXPECT_TRUE(dat == Bytes(recs_)) << dat.size() << " bytes";
      EXPECT_EQ(ntz, notes_);
      ASSERT_EQ(dialogs_->Messages.size(), 1u);
      const std::string& message = dialogs_->Messages[0].Message;
      EXPECT_EQ(message.rfind("Das Horoskop kann nicht in n.DAT gespeichert werden. ", 0), 0u) << message;
      EXPECT_NE(message.find(NoSpaceText()), std::string::npos) << message;
    }
    auto again = OpenHorDatei(P("n.DAT"), 0);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Count(), appended ? 4 : 3);
    std::string memo;
    again->LoadNotes(1, memo);
    EXPECT_EQ(memo, "zwei");
    if (appended) {
      again->LoadNotes(3, memo);
      EXPECT_EQ(memo, note);
    }
  }
}

// Storing one horoscope's notes on a full disk never costs another's: the
// notes file is whole, old or new, and the user is told when it stayed old.
TEST_F(DatFileNotesTest, FullDiskNoteStoreKeepsEveryOtherNote)
{
  const std::string note = "eins, nun viel länger\r\n" + std::string(5000, 'e');
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    SetUp();
    dialogs_->Messages.clear();
    {
      auto f = OpenDat(P("n.DAT"));
      TDiskFull disk(room);
      f->StoreNotes(0, note, nullptr);
    }
    auto f = OpenDat(P("n.DAT"));
    std::string first, second;
    f->LoadNotes(0, first);
    f->LoadNotes(1, second);
    EXPECT_EQ(second, "zwei");
    if (room == 0) { EXPECT_EQ(first, "eins"); }
    if (first == "eins") {
      EXPECT_EQ(Read(P("n.NTZ")), notes_);
      ASSERT_EQ(dialogs_->Messages.size(), 1u);
      EXPECT_EQ(dialogs_->Messages[0].Message.rfind("Die Notizen konnten nicht gespeichert werden.\n", 0), 0u)
          << dialogs_->Messages[0].Message;
      EXPECT_NE(dialogs_->Messages[0].Message.find(NoSpaceText()), std::string::npos);
    } else {
      EXPECT_EQ(first, note);
      EXPECT_TRUE(dialogs_->Messages.empty());
    }
  }
}

// With a notes journal the disk runs full between the note and its journal
// block: whatever the user is told must be what the file shows when opened
// again. A note said to be lost is the old one, byte for byte; a note stored
// is named by its record, and a journal that lacks its block is reported.
TEST_F(DatFileNotesTest, FullDiskBetweenNoteAndJournalNeverMisreportsTheNote)
{
  TempHome home;
  SetProgramArguments({});
  CParameter params;
  params.Main.Notes.HasJournal = true;
  params.Main.Notes.JournalFile = P("journal.txt");
  const std::string note = "neu\r\n" + std::string(2000, 'n');
  const std::string oldMemos[] = {"eins", "zwei", "", ""};
  const struct {
    const char* what;
    int record;
    std::string memo;
  } cases[] = {{"replaced", 0, note}, {"new", 2, note}, {"deleted", 1, ""}, {"appended", 3, note}};
  for (const auto& c : cases) {
    for (int64_t room = 0; room <= 6000; room += 50) {
      SCOPED_TRACE(std::string(c.what) + " with room " + std::to_string(room));
      SetUp();
      Write(P("journal.txt"), "## alt\r\n");
      dialogs_->Messages.clear();
      {
        auto f = OpenDat(P("n.DAT"));
        {
          TDiskFull disk(room);
          if (c.record < 3) {
            f->StoreNotes(c.record, c.memo, nullptr);
          } else {
            std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
            h->LongNote = c.memo;
            if (!f->Append(*h)) h->SetStored(1);
          }
        }
        // The changed record reaches the file with the save, once there is room.
        ASSERT_TRUE(f->Save());
      }
      bool lost = false, journalTold = false;
      for (const TMessageLayout& m : dialogs_->Messages) {
        lost = lost || m.Message.rfind("Die Notizen konnten nicht gespeichert werden.", 0) == 0 ||
               m.Message.rfind("Das Horoskop kann nicht in n.DAT gespeichert werden.", 0) == 0;
        journalTold = journalTold || m.Message.find("Notizprotokoll") != std::string::npos;
      }
      auto f = OpenDat(P("n.DAT"));
      ASSERT_EQ(f->Count(), c.record == 3 && !lost ? 4 : 3);
      std::string memo;
      if (lost) {
        EXPECT_EQ(Read(P("n.NTZ")), notes_);
        if (c.record < 3) f->LoadNotes(c.record, memo);
        if (c.record < 3) { EXPECT_EQ(memo, oldMemos[c.record]); }
      } else {
        f->LoadNotes(c.record, memo);
        EXPECT_EQ(memo, c.memo);
      }
      const std::string journal = Read(P("journal.txt"));
      if (!lost && journal.find("## NEU") == std::string::npos && journal.find("## AENDER") == std::string::npos &&
          journal.find("## LOESCH") == std::string::npos) {
        EXPECT_TRUE(journalTold);
      }
      EXPECT_EQ(journal.substr(journal.size() - 2), "\r\n");
      // Every other record keeps its note.
      for (int other = 0; other < 3; ++other) {
        if (other == c.record) continue;
        f->LoadNotes(other, memo);
        EXPECT_EQ(memo, oldMemos[other]);
      }
    }
  }
  SetProgramArguments({});
}

// Saving a file on a full disk keeps the file and its notes as they were.
TEST_F(DatFileNotesTest, FullDiskSaveKeepsTheFile)
{
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    SetUp();
    dialogs_->Messages.clear();
    bool saved = false;
    {
      auto f = OpenDat(P("n.DAT"));
      f->SetState(1, hsDeleted, ssSet);
      TDiskFull disk(room);
      saved = f->Save();
    }
    EXPECT_EQ(saved, room >= static_cast<int64_t>(2 * kARecSize));
    if (saved) continue;
    EXPECT_EQ(Read(P("n.DAT")), Bytes(recs_));
    EXPECT_EQ(Read(P("n.NTZ")), notes_);
    ASSERT_EQ(dialogs_->Messages.size(), 1u);
    EXPECT_NE(dialogs_->Messages[0].Message.find("Sie bleibt, wie sie war."), std::string::npos);
    EXPECT_EQ(OpenDat(P("n.DAT"))->Count(), 3);
  }
}

TEST_F(DatFileNotesTest, IndexCodeOutsideTheSixOnlyMarksChanged)
{
  auto f = OpenDat(P("n.DAT"));
  f->SetIndexCode(2, 7, "XYZ");
  EXPECT_TRUE(f->TestState(2, hsChanged));
  EXPECT_EQ(f->GetIndexCode(2, 0), std::string(6, '\0'));
  f->SetIndexCode(2, 3, "ABCD");
  EXPECT_EQ(f->GetIndexCode(2, 3), "ABC");
  EXPECT_EQ(f->GetIndexCode(2, 0), std::string("\0\0ABC\0\0\0\0", 9));
  ASSERT_TRUE(f->FlushModified());
  EXPECT_EQ(f->ChangedCount(), 0);
  EXPECT_EQ(Records(Read(P("n.DAT")))[2].substr(kArecCode1 + 8, 4), std::string("\3ABC"));
}

}  // namespace

namespace {

class DatRoundTripTest : public HorFileTest {
protected:
  TDefaultHoroscopeSettings settings_;
  void SetUp() override { SetHoroscopeSettings(&settings_); }
  void TearDown() override { SetHoroscopeSettings(nullptr); }
};

struct TPersonCase {
  const char* First;
  const char* Surname;
  const char* Source;
  const char* Place;
  const char* Zone;
  double Longitude, Latitude, JulianDay;
  int HouseSystem;
  const char* LongNote;
};

// Every kind the factory knows, with names, places and notes that test the
// record's corners, goes into a data file, is saved, read back and stored
// again: the record comes out byte for byte as it went in.
TEST_F(DatRoundTripTest, EveryKindReadsBackAsItWasStored)
{
  const TPersonCase people[] = {
      {"Anna Maria", "Müller-Lüdenscheidt", "Geburtsurkunde", "München", "MEZ", 11.5755, 48.1372, 2446636.0497, 1,
       ""},
      {"", "Ötzi", "Quelle mit mehr als zwanzig Zeichen", "Nuuk", "WGST", -51.7216, 64.1835, 2451545.25, 7,
       "Notiz über\r\nzwei Zeilen"},
      {"Jo", "A", "", "Sydney", "AEST", 151.2093, -33.8688, 2415385.75, 17, ""},
  };
  std::vector<int> kinds;
  for (int kind = 0; kind <= 127; ++kind)
    if (MakeHoroscope(kind)) kinds.push_back(kind);
  ASSERT_FALSE(kinds.empty());

  const std::string path = P("rt.DAT");
  {
    CDatDatei f;
    ASSERT_TRUE(f.Open(path, 1));
    for (int kind : kinds) {
      for (const TPersonCase& p : people) {
        std::unique_ptr<THorBasis> h = MakeHoroscope(kind);
        h->SetNames(p.First, p.Surname);
        // The place horoscope keeps a text of its own where the source would be.
        if (kind != 26) h->SetSource(p.Source);
        h->GetOrt().SetName(p.Place);
        h->GetOrt().SetLongitude(p.Longitude);
        h->GetOrt().SetLatitude(p.Latitude);
        h->GetTime().SetZoneName(p.Zone);
        h->GetTime().SetJulianDay(p.JulianDay);
        h->SetHouseSystem(p.HouseSystem);
        h->LongNote = p.LongNote;
        ASSERT_TRUE(f.Append(*h)) << kind;
      }
    }
    f.SetState(0, hsMarked, ssSet);
    f.Sort(4, false, false, 0, 1.0);  // a change of order, so that the save rewrites
    ASSERT_TRUE(f.Save());
  }

  CDatDatei f;
  ASSERT_TRUE(f.Open(path, 0));
  ASSERT_EQ(f.Count(), static_cast<int>(kinds.size() * std::size(people)));
  f.Bulk = true;
  for (int n = 0; n < f.Count(); ++n) {
    TARec stored;
    ASSERT_TRUE(f.AccessRecord(n, false, stored));
    std::unique_ptr<THorBasis> h;
    f.LoadHoroscope(n, h);
    ASSERT_NE(h, nullptr);
    const int kind = ArecGetInt16(stored, kArecKind);
    SCOPED_TRACE("kind " + std::to_string(kind) + " record " + std::to_string(n));
    // The sort moved the first record to the end.
    const TPersonCase& p = people[((n + 1) % f.Count()) % std::size(people)];
    EXPECT_EQ(h->GetKind(), kind == 27 ? 0 : kind);
    EXPECT_EQ(f.GetFullName(n), std::string(p.First).empty() ? std::string(p.Surname)
                                                              : std::string(p.First) + " " + p.Surname);
    EXPECT_EQ(h->GetSource(), kind == 26 ? std::string() : std::string(p.Source).substr(0, 39));
    EXPECT_EQ(h->LongNote, p.LongNote);
    TARec again;
    h->StoreToArec(again);
    EXPECT_EQ(again, stored);
    h->SetStored(1);
  }
}

}  // namespace

// A file the user never named ("Horoskop-Daten") lives in a scratch file
// while open; closed without a save, it leaves nothing on the disk.
TEST_F(DatFileTest, UnnamedFileLeavesNothingOnTheDiskWhenClosed)
{
  CParameter params;
  params.Folders[dfHoroskopDateien] = P("daten/");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("daten"))));
  CDatDatei f;
  ASSERT_TRUE(f.Open("", omCreate));
  std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
  ASSERT_TRUE(f.Append(*h));
  const std::string scratch = f.GetFileName();
  ASSERT_FALSE(scratch.empty());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(scratch)));
  f.Close(true);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(scratch))) << scratch;
}
