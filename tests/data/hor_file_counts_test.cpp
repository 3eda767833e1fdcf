// What a horoscope file keeps about its records besides their bytes: the
// count of changes still to be written, the order of a sort by date, the
// notes that a horoscope of an AAF file fetches from its record, and whether
// its name is one the user gave.
#include "data/aaf_file.h"
#include "data/hor_file.h"

#include "calc/horoscope.h"
#include "core/data_dirs.h"
#include "core/parameter.h"
#include "hor_file_fixture.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

class HorFileCountTest : public HorFileTest {};

// The changed count names the records whose change is still to be written: a
// deleted record leaves it when it was changed, and only then.
TEST_F(HorFileCountTest, DeletingTakesOnlyAChangedRecordOutOfTheChangedCount)
{
  Write(P("c.DAT"), Bytes(People(4)));
  auto f = OpenDat(P("c.DAT"));
  f->SetName(0, "Eins");
  f->SetName(1, "Zwei");
  ASSERT_EQ(f->ChangedCount(), 2);
  f->SetState(1, hsDeleted, ssSet);  // the changed "Zwei"
  EXPECT_EQ(f->ChangedCount(), 1);
  f->SetState(1, hsDeleted, ssSet);  // the unchanged record after it
  EXPECT_EQ(f->ChangedCount(), 1);
  EXPECT_EQ(f->GetName(1), "Name3");
}

// Dates before the first Julian day (4713 BC) sort like any others, the
// earliest first, whatever the order in the file, down to the earliest year
// a record holds.
TEST_F(HorFileCountTest, DatesBeforeTheFirstJulianDaySortEarliestFirst)
{
  const int years[] = {-4713, -4714, -4720, -4799, -4800, -4801, -4890, -4900, -4999, -5000};
  std::vector<TARec> recs;
  for (int year : years) recs.push_back(Person("Frueh", "Gleich", year));
  Write(P("alt.DAT"), Bytes(recs));
  auto f = OpenDat(P("alt.DAT"));
  ASSERT_TRUE(f->Sort(2, false, false, 0, 1.0));
  const int count = static_cast<int>(std::size(years));
  for (int n = 0; n < count; ++n) EXPECT_EQ(f->GetRecordId(n), count - 1 - n) << years[count - 1 - n];
}

// A horoscope of an AAF file that carries the mark of a comment but not its
// text fetches the text from its record.
TEST_F(HorFileCountTest, HoroscopeOfAnAafFileFetchesItsCommentFromTheRecord)
{
  InstallAafFileClass();
  Write(P("k.AAF"), "#A93:Huber,Sepp,*,3.4.1950,6:00,Graz,A\r\n#COM:erste Zeile\r\nzweite Zeile\r\n\r\n");
  std::unique_ptr<THorBasis> h;
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(P("k.AAF"), 0);
    ASSERT_TRUE(f);
    f->LoadHoroscope(0, h);
  }
  ASSERT_TRUE(h);
  ASSERT_NE(h->LongNoteFlag, 0);
  h->LongNote.clear();
  LoadNotesOf(*h);
  EXPECT_EQ(h->LongNote.rfind("erste Zeile\r\nzweite Zeile", 0), 0u) << h->LongNote;
  EXPECT_NE(h->LongNoteFlag, 0);
}

}  // namespace

namespace {

// An empty file of the data folder named DATEN_1 to DATEN_99 is one the
// program made up for a new file: it has no saved name yet. Any other name,
// or such a file with records, is the file's saved name.
TEST_F(HorFileCountTest, MadeUpNamesOfEmptyFilesAreNoSavedNames)
{
  CParameter params;
  params.Folders[dfHoroskopDateien] = P("daten/");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("daten"))));
  const struct {
    const char* Name;
    int Records;
    bool Saved;
  } cases[] = {{"DATEN_7.DAT", 0, false},   {"DATEN_42.DAT", 0, false}, {"DATEN_100.DAT", 0, true},
               {"DATEN_0.DAT", 0, true},    {"DATEN_42X.DAT", 0, true}, {"DATEN_42.DAT", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " with " + std::to_string(c.Records) + " records");
    const std::string path = P("daten/") + c.Name;
    Write(path, Bytes(People(c.Records)));
    auto f = OpenDat(path);
    EXPECT_EQ(f->GetSavedName(), c.Saved ? path : std::string());
  }
}

}  // namespace
