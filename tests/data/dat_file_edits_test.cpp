// Edits of records that already stand in a file: what the write-back puts on
// the disk, and where the notes of appended horoscopes go.
#include "data/dat_file.h"

#include "calc/horoscope.h"
#include "core/data_dirs.h"
#include "core/parameter.h"
#include "hor_file_fixture.h"
#include "tests/core/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

class DatFileEditTest : public HorFileTest {
protected:
  std::string notes_ = "[Notiz1]\r\neins\r\n[Notiz2]\r\nzwei\r\n";
  void SetUp() override
  {
    Write(P("n.DAT"), Bytes(std::vector<TARec>{Person("A", "Eins", 1950, 1), Person("B", "Zwei", 1951, 2)}));
    Write(P("n.NTZ"), notes_);
  }
};

// An index code typed for a record reaches the file in the record's own
// storage form: a record stored turned by k places (k of 2 or more) is
// written back turned by k, one stored plain stays plain, and each of the
// six codes lands in its own slot of four bytes (length, then the text).
TEST_F(DatFileEditTest, IndexCodeIsWrittenBackInTheRecordsStorageForm)
{
  for (const uint8_t k : {uint8_t{0}, uint8_t{2}}) {
    for (int i = 1; i <= 6; ++i) {
      SCOPED_TRACE("rotation " + std::to_string(k) + ", code " + std::to_string(i));
      TARec plain = Person("Gedreht", "Vorlage");
      plain[kArecRotation] = k;
      TARec wanted = plain;
      const size_t slot = kArecCode1 + 4 * static_cast<size_t>(i - 1);
      wanted[slot] = 2;
      wanted[slot + 1] = 'A';
      wanted[slot + 2] = 'B';
      // Bytes 0 to 329 turned left by k, as the file holds such a record.
      auto turned = [k](const TARec& r) {
        TARec out = r;
        if (k >= 2)
          for (size_t j = 0; j < 330; ++j) out[j] = r[(j + k) % 330];
        return out;
      };
      const std::string path = P("turn.DAT");
      Write(path, Bytes(turned(plain)));
      {
        auto f = OpenDat(path);
        f->SetIndexCode(0, i, "AB");
        ASSERT_TRUE(f->FlushModified());
      }
      EXPECT_EQ(Read(path), Bytes(turned(wanted)));
      auto g = OpenDat(path);
      EXPECT_EQ(g->GetFullName(0), "Gedreht Vorlage");
      EXPECT_EQ(g->GetIndexCode(0, i), "AB");
      EXPECT_FALSE(g->TestState(0, hsChanged));  // read as it stands, no repair
    }
  }
}

// A horoscope of the file appended to the same file is a copy with a note of
// its own: the copy's note can change without touching the original's.
TEST_F(DatFileEditTest, CopyWithinItsOwnFileGetsANoteOfItsOwn)
{
  auto f = OpenDat(P("n.DAT"));
  std::unique_ptr<THorBasis> h;
  f->LoadHoroscope(0, h);
  ASSERT_TRUE(h);
  ASSERT_TRUE(f->Append(*h));
  ASSERT_EQ(f->Count(), 3);
  std::string memo;
  f->LoadNotes(2, memo);
  EXPECT_EQ(memo, "eins");
  f->StoreNotes(2, "Kopie", nullptr);
  f->LoadNotes(0, memo);
  EXPECT_EQ(memo, "eins");
  f->LoadNotes(2, memo);
  EXPECT_EQ(memo, "Kopie");
}

// A note appended while its journal cannot be written is stored all the same,
// and the user learns that the journal lacks it.
TEST_F(DatFileEditTest, AppendedNoteWhoseJournalCannotBeWrittenIsKeptAndReported)
{
  TempHome home;
  SetProgramArguments({});
  CParameter params;
  params.Main.Notes.HasJournal = true;
  params.Main.Notes.JournalFile = P("journal");  // a folder: no journal file opens there
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("journal"))));
  {
    auto f = OpenDat(P("n.DAT"));
    std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
    h->LongNote = "neue Notiz";
    ASSERT_TRUE(f->Append(*h));
  }
  ASSERT_EQ(dialogs_->Messages.size(), 1u);
  EXPECT_EQ(dialogs_->Messages[0].Message.rfind(
                "Die Notizen sind gespeichert, aber das Notizprotokoll konnte nicht ergänzt werden.\n", 0),
            0u)
      << dialogs_->Messages[0].Message;
  EXPECT_EQ(dialogs_->Messages[0].Type, mtWarning);
  auto g = OpenDat(P("n.DAT"));
  ASSERT_EQ(g->Count(), 3);
  EXPECT_EQ(g->GetFullName(2), "Neu Mensch");
  std::string memo;
  g->LoadNotes(2, memo);
  EXPECT_EQ(memo, "neue Notiz");
  SetProgramArguments({});
}

}  // namespace

namespace {

// A horoscope loaded from its record and stored back into it keeps its note
// where it stands: the notes file is not touched.
TEST_F(DatFileEditTest, HoroscopeStoredBackIntoItsRecordKeepsItsNoteInPlace)
{
  {
    auto f = OpenDat(P("n.DAT"));
    std::unique_ptr<THorBasis> h;
    f->LoadHoroscope(0, h);
    ASSERT_TRUE(h);
    h->SetNames("Anna", "Eins-Neu");
    ASSERT_TRUE(f->Replace(*h, 0));
    h->SetStored(1);
    ASSERT_TRUE(f->Save());
  }
  EXPECT_EQ(Read(P("n.NTZ")), notes_);
  auto g = OpenDat(P("n.DAT"));
  EXPECT_EQ(g->GetName(0), "Eins-Neu");
  std::string memo;
  g->LoadNotes(0, memo);
  EXPECT_EQ(memo, "eins");
}

// A surname typed into the list that needs the second part of the name area
// pushes the note out of an old record: the note moves to the notes file.
TEST_F(DatFileEditTest, LongSurnameMovesTheNoteOfAnOldRecordToTheNotesFile)
{
  TARec old = Person("Anna", "Meier");
  old[kArecVersion] = 12;
  ArecSetString(old, kArecNote, 79, "Eine Notiz von fünfzig Zeichen, die nicht verloren");
  Write(P("alt.DAT"), Bytes(old));
  auto f = OpenDat(P("alt.DAT"));
  f->SetName(0, "Meier-Lüdenscheidt");
  EXPECT_EQ(f->GetName(0), "Meier-Lüdenscheidt");
  std::string memo;
  f->LoadNotes(0, memo);
  EXPECT_EQ(memo, "Eine Notiz von fünfzig Zeichen, die nicht verloren");
}

// A horoscope stored over its record while the disk fails (the record
// cache full, the record it would push out changed) leaves the record and
// the notes file as they were, whether it kept the record's note or brought
// a new one: the note it kept stays, a new one is taken back.
TEST_F(DatFileEditTest, AFailedReplaceLeavesTheRecordAndItsNoteAsTheyWere)
{
  std::vector<TARec> recs = People(300);
  recs[0] = Person("A", "Eins", 1950, 1);
  const std::string notes = "[Notiz1]\r\neins\r\n";
  for (const bool newNote : {false, true}) {
    SCOPED_TRACE(newNote ? "with a new note" : "keeping its note");
    Write(P("voll.DAT"), Bytes(recs));
    Write(P("voll.NTZ"), notes);
    auto f = OpenDat(P("voll.DAT"));
    std::unique_ptr<THorBasis> h;
    f->LoadHoroscope(0, h);
    ASSERT_TRUE(h);
    ASSERT_EQ(h->NoteNumber, 1);
    // Record 1 changed, then enough records read for record 0 to leave the
    // cache and record 1 to be the next to go.
    f->SetName(1, "Geändert");
    for (int n = 2; n <= 257; ++n) f->GetFullName(n);
    h->SetNames("Anna", "Eins-Neu");
    if (newNote) h->LongNote = "neue Notiz\r\nzweite Zeile";
    SetRecordWriteFaultHook([](int32_t) { return true; });
    EXPECT_FALSE(f->Replace(*h, 0));
    SetRecordWriteFaultHook(nullptr);
    EXPECT_FALSE(dialogs_->Messages.empty()) << "the user hears of it";
    dialogs_->Messages.clear();
    EXPECT_EQ(h->NoteNumber, 1) << "the horoscope still names the record's note";
    h->SetStored(1);
    EXPECT_EQ(Read(P("voll.NTZ")), notes);
    EXPECT_EQ(f->GetName(0), "Eins");
    std::string memo;
    f->LoadNotes(0, memo);
    EXPECT_EQ(memo, "eins");
    EXPECT_EQ(Records(Read(P("voll.DAT")))[0], Bytes(recs[0]));
  }
}

// A record changed in the list stays in the record cache until the cache
// is full; pushed out by the records read after it, it is written to the
// file then, and the file no longer counts as changed. The first record of
// the file as well as one further on.
TEST_F(DatFileEditTest, AChangedRecordPushedOutOfAFullCacheReachesTheFile)
{
  const std::vector<TARec> recs = People(300);
  for (const int changed : {5, 0}) {
    SCOPED_TRACE("record " + std::to_string(changed));
    Write(P("gross.DAT"), Bytes(recs));
    auto f = OpenDat(P("gross.DAT"));
    f->SetName(changed, "Geändert");
    EXPECT_EQ(f->ChangedCount(), 1);
    EXPECT_EQ(OpenHorDatei(P("gross.DAT"), omReadOnly)->GetName(changed), "Name" + std::to_string(changed))
        << "still in the cache only";
    // Every other record read once: the cache holds 257 records.
    for (int n = 0; n < 300; ++n)
      if (n != changed) f->GetFullName(n);
    EXPECT_EQ(f->ChangedCount(), 0);
    EXPECT_EQ(f->QuerySave(false), 1) << "nothing left to ask";
    EXPECT_TRUE(dialogs_->Messages.empty());
    auto other = OpenHorDatei(P("gross.DAT"), omReadOnly);
    for (int n = 0; n < 300; ++n)
      EXPECT_EQ(other->GetName(n), n == changed ? "Geändert" : "Name" + std::to_string(n)) << n;
    EXPECT_EQ(f->GetName(changed), "Geändert");
    const std::vector<std::string> now = Records(Read(P("gross.DAT")));
    ASSERT_EQ(now.size(), 300u);
    for (int n = 0; n < 300; ++n)
      if (n != changed) {
        EXPECT_EQ(now[static_cast<size_t>(n)], Bytes(recs[static_cast<size_t>(n)])) << n;
      }
  }
}

}  // namespace
