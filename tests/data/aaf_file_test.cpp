#include "data/aaf_file.h"

#include <gtest/gtest.h>

#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/codepage.h"
#include "core/exceptions.h"
#include "data/aaf_import_check.h"
#include "disk_full.h"
#include "hor_file_fixture.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> out;
  size_t a = 0;
  while (a <= text.size()) {
    const size_t b = text.find("\r\n", a);
    out.push_back(text.substr(a, b == std::string::npos ? std::string::npos : b - a));
    if (b == std::string::npos) break;
    a = b + 2;
  }
  return out;
}

struct TCheckCase {
  const char* Name;
  std::string Record;
  TAafRecordCheck Expected;
  std::string HeadText;  // the head's value text afterwards
};

TEST(AafRecordCheck, DeletedAndFaultyRecordsBecomeTheirPlaceholders)
{
  const std::string good = "Meier,Anna,*,1.2.1960,12:30,Ort,D";
  const std::vector<TCheckCase> cases = {
      {"Sound", "#A93:" + good + "\r\n#B93:2436966.5,48N08,11E35,-1:00,*\r\n#COM:bleibt", TAafRecordCheck::Sound, good},
      {"Deleted", "#A93:#" + good + "\r\n#COM:weg", TAafRecordCheck::Deleted, kAafDeletedPlaceholder},
      {"DeletedBeforeFaulty", "#A93:#kaputt", TAafRecordCheck::Deleted, kAafDeletedPlaceholder},
      {"SixValues", "#A93:Meier,Anna,*,1.2.1960,12:30,Ort\r\n#COM:weg", TAafRecordCheck::Faulty, kAafFaultyPlaceholder},
      {"ControlCharacter", "#A93:Mei\x01er,Anna,*,1.2.1960,12:30,Ort,D", TAafRecordCheck::Faulty,
       kAafFaultyPlaceholder},
      {"ControlCharacterInLaterChunk", "#A93:" + good + "\r\n#SRC:a\x02", TAafRecordCheck::Faulty,
       kAafFaultyPlaceholder},
      {"BadB93", "#A93:" + good + "\r\n#B93:x,y,z,1,*", TAafRecordCheck::Faulty, kAafFaultyPlaceholder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto rec = ParseAafRecord(Lines(c.Record));
    ASSERT_TRUE(rec);
    EXPECT_EQ(CheckAafRecordContent(*rec), c.Expected);
    EXPECT_EQ(rec->Text(), c.HeadText);
    if (c.Expected == TAafRecordCheck::Sound) {
      EXPECT_NE(rec->Next(), nullptr);
    } else {
      EXPECT_EQ(rec->Next(), nullptr);
      EXPECT_EQ(rec->Key(), "A93");
      EXPECT_EQ(rec->GetAafName(), c.Expected == TAafRecordCheck::Deleted ? "#GELÖSCHTER DATENSATZ" : "FEHLERHAFTER DATENSATZ");
    }
  }
}

TEST(AafRecordCheck, StoredTextEndsInOneEmptyLine)
{
  EXPECT_EQ(AafStoredRecordText("#A93:a\r\n"), "#A93:a\r\n\r\n");
  EXPECT_EQ(AafStoredRecordText("#A93:a \t\r\n\r\n\n\r"), "#A93:a\r\n\r\n");
  EXPECT_EQ(AafStoredRecordText("#A93:a\r\n#COM:x\r\n  y"), "#A93:a\r\n#COM:x\r\n  y\r\n\r\n");
}

TEST(BusyScope, SecondOperationIsRefusedAndTheFirstKeepsTheFlag)
{
  bool busy = false;
  {
    TBusyScope outer(busy);
    EXPECT_TRUE(outer.Entered());
    {
      TBusyScope inner(busy);
      EXPECT_FALSE(inner.Entered());
    }
    EXPECT_TRUE(busy);  // the refused one does not clear what the first holds
  }
  EXPECT_FALSE(busy);
}

// --- the file class ---------------------------------------------------------------

class AafFileTest : public HorFileTest {
protected:
  std::unique_ptr<CAafDatei> OpenAaf(const std::string& path)
  {
    auto f = std::make_unique<CAafDatei>();
    EXPECT_TRUE(f->Open(path, 0));
    return f;
  }

  // A radix as the data entry leaves it.
  static std::unique_ptr<THorBasis> Person(int kind, const std::string& first, const std::string& surname)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(kind);
    if (!h) return nullptr;
    h->SetNames(first, surname);
    h->SetSource("Geburtsurkunde");
    h->SetCode(1, "AB");
    h->GetOrt().SetName("Köln");
    h->GetOrt().CountryCode = "D";
    h->GetOrt().SetLongitude(6.95);
    h->GetOrt().SetLatitude(50.9333333333);
    CEphTime& t = h->GetTime();
    t.SetDate(14, 7, 1971);
    t.SetLocalHour(9.5);
    t.SetZoneName("MEZ");
    t.SetZoneOffset(-1);
    h->SetHouseSystem(5);
    h->SetStored(1);
    return h;
  }
};

const std::string kPlain1 =
    "#A93:Meier,Anna,*,1.2.1960,12:30,Ort,D\r\n#B93:2436966.97917,48N08,11E35,-1:00,*\r\n#ZNAM:MEZ\r\n\r\n";
const std::string kPlain2 = "#A93:Huber,Sepp,*,3.4.1950,6:00,Graz,A\r\n#COM:erste Zeile\r\nzweite Zeile\r\n\r\n";

TEST_F(AafFileTest, ListsRecordsInFileOrderAndTxtFilesOpenAsAaf)
{
  const std::string path = P("liste.TXT");
  Write(path, kPlain1 + kPlain2 + "#A93:Zorn,,*,5.6.1970,*,P,D\r\n#IX_DALVOS:A,B,,,,\r\n\r\n");
  std::unique_ptr<CHorDatei> f = OpenHorDatei(path, 0);
  ASSERT_TRUE(f);
  auto* aaf = dynamic_cast<CAafDatei*>(f.get());
  ASSERT_NE(aaf, nullptr);
  ASSERT_EQ(f->Count(), 3);
  EXPECT_EQ(f->GetFullName(0), "Anna Meier");
  EXPECT_EQ(f->GetFullName(1), "Sepp Huber");
  EXPECT_EQ(f->GetFullName(2), "Zorn");
  EXPECT_EQ(f->GetOrt(1), "Graz");
  EXPECT_EQ(f->GetIndexCode(2, 0), std::string("A\0B\0\0\0\0\0", 8));
  std::string memo;
  f->LoadNotes(1, memo);
  EXPECT_EQ(memo.rfind("erste Zeile\r\nzweite Zeile", 0), 0u) << memo;

  const std::string empty = P("leer.AAF");
  Write(empty, "");
  std::unique_ptr<CHorDatei> g = OpenHorDatei(empty, 0);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Count(), 0);
  EXPECT_EQ(g->GetFullName(0), "");
}

// Records of other programs with a daylight-saving letter: war time ("W")
// and the other letters read as the person they hold, at the moment of the
// record's Julian day; only a letter no program writes gives the
// placeholder of a faulty record.
TEST_F(AafFileTest, RecordsWithEveryDaylightSavingLetterRead)
{
  const char* letters[] = {"W", "w", "H", "1", "0", "M", "*", "X"};
  std::string text;
  for (int n = 0; n < 8; ++n)
    text += "#A93:Muster,Nr" + std::to_string(n) + ",*,15.6.1943,10:00,New York,USA\r\n" +
            "#B93:2431256.08333,40N43,74W00,5:00," + letters[n] + "\r\n\r\n";
  const std::string path = P("fremd.AAF");
  Write(path, text);
  std::unique_ptr<CHorDatei> f = OpenHorDatei(path, 0);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->Count(), 8);
  for (int n = 0; n < 8; ++n) {
    const std::string letter = letters[n];
    SCOPED_TRACE(letter);
    std::unique_ptr<THorBasis> h;
    f->LoadHoroscope(n, h);
    ASSERT_TRUE(h);
    h->SetStored(1);
    if (letter == "X") {
      EXPECT_TRUE(f->TestState(n, hsFaulty));
      EXPECT_EQ(h->GetNachname(), "FEHLERHAFTER DATENSATZ");
      continue;
    }
    EXPECT_FALSE(f->TestState(n, hsFaulty));
    EXPECT_EQ(h->DisplayName(), "Nr" + std::to_string(n) + " Muster");
    EXPECT_NEAR(h->GetTime().GetLocalHour(), 10.0, 1e-6);
    EXPECT_NEAR(h->GetTime().GetJulianDay(), 2431256.08333, 1e-6);
    EXPECT_NEAR(h->GetTime().GetUTHour(), 14.0, 1e-3);
  }
  f->Close(false);
}

// Only the user's change rewrites a record. A record never read, one only
// looked at, a deleted or faulty one and one with keys of other programs
// (even longer than the read window, with a sub-record the record tree
// would drop) are saved exactly as they stand.
TEST_F(AafFileTest, SaveRewritesOnlyChangedRecordsAndKeepsEveryOtherByte)
{
  const std::string foreign = "#A93:Fremd,Franz,*,1.1.1980,10:00,Bern,CH\r\n#XPROG_KEY:  eigen , Werte \r\n"
                              "#SUB3_SO:tiefer,Satz,*,1.1.1981,*,^,^\r\n#COM:" +
                              std::string(40000, 'x') + "\r\n\r\n";
  const std::string faulty = "#A93:Kaputt,Karl,*,1.1.1980,10:00,Ort\r\n#COM:sechs Werte\r\n\r\n";
  const std::string control = "#A93:Steuer\x01zeichen,K,*,1.1.1980,10:00,Ort,D\r\n\r\n";
  const std::string deleted = "#A93:#Weg,Wilhelm,*,1.1.1980,10:00,Ort,D\r\n#SRC:alt\r\n\r\n";
  const std::string original = kPlain1 + foreign + faulty + control + deleted + kPlain2;
  const std::string path = P("gemischt.AAF");
  Write(path, original);

  {  // saved without reading anything
    auto f = OpenAaf(path);
    ASSERT_TRUE(f->Save());
    EXPECT_EQ(Read(path), original);
  }

  auto f = OpenAaf(path);
  ASSERT_EQ(f->Count(), 6);
  for (int n = 0; n < 6; ++n) (void)f->GetFullName(n);
  EXPECT_EQ(f->GetFullName(1), "Franz Fremd");
  struct Expect {
    int n;
    std::string name;
    bool faulty;
  };
  for (const Expect& e : {Expect{0, "Anna Meier", false}, Expect{2, "FEHLERHAFTER DATENSATZ", true},
                          Expect{3, "FEHLERHAFTER DATENSATZ", true}, Expect{4, "#GELÖSCHTER DATENSATZ", true}}) {
    EXPECT_EQ(f->GetFullName(e.n), e.name) << e.n;
    EXPECT_EQ(f->TestState(e.n, hsFaulty), e.faulty) << e.n;
  }
  // A placeholder takes no change: it would be written over the record.
  f->SetName(2, "Repariert");
  f->SetFullName(2, "Karl Repariert");
  f->StoreNotes(3, "Notiz", nullptr);
  EXPECT_EQ(dialogs_->Messages.size(), 3u);
  EXPECT_FALSE(f->TestState(2, hsChanged));
  EXPECT_FALSE(f->TestState(3, hsChanged));
  EXPECT_EQ(Read(path), original);

  f->SetName(5, "Hubert");
  EXPECT_TRUE(f->TestState(5, hsChanged));
  ASSERT_TRUE(f->Save());
  const std::string changed = "#A93:Hubert,Sepp,*,3.4.1950,6:00,Graz,A\r\n#COM:erste Zeile\r\nzweite Zeile\r\n\r\n";
  EXPECT_EQ(Read(path), kPlain1 + foreign + faulty + control + deleted + changed);
  // Saved again after the reopen: nothing moves.
  for (int n = 0; n < f->Count(); ++n) (void)f->GetFullName(n);
  ASSERT_TRUE(f->Save());
  EXPECT_EQ(Read(path), kPlain1 + foreign + faulty + control + deleted + changed);
}

// Whether a kind's own record names the kind again: the file can only keep
// what the kind writes.
bool RecordKeepsItsKind(THorBasis& h)
{
  std::unique_ptr<TChunkHead> chain;
  h.StoreToAaf(chain);
  if (!chain) return false;
  std::vector<std::string> lines;
  const std::string text = AafRecordText(*chain);
  for (size_t a = 0, b; a < text.size(); a = b + 2) {
    b = text.find("\r\n", a);
    if (b == std::string::npos) b = text.size();
    lines.push_back(text.substr(a, b - a));
  }
  auto back = ParseAafRecord(lines);
  return back && back->GetHorKind() == h.GetKind();
}

// The record a horoscope writes, without the computed positions (their
// last digit may turn with the rounding of the stored moment).
std::string DataLines(THorBasis& h)
{
  std::unique_ptr<TChunkHead> chain;
  h.StoreToAaf(chain);
  if (!chain) return {};
  const std::string text = AafRecordText(*chain);
  std::string out;
  for (size_t a = 0, b; a < text.size(); a = b + 2) {
    b = text.find("\r\n", a);
    if (b == std::string::npos) b = text.size();
    const std::string line = text.substr(a, b - a);
    // The house line with its system; its cusps move with the rounding of
    // the moment, as the positions do.
    if (line.find("#HPOS:") != std::string::npos)
      out += line.substr(0, line.find(',')) + "\n";
    else if (line.find("#LPOS:") == std::string::npos)
      out += line + "\n";
  }
  return out;
}

// Every kind that has a class (and writes a record that names it) goes
// into an AAF file and comes back the same.
TEST_F(AafFileTest, RoundTripsHoroscopesOfEveryKindThroughAFile)
{
  const std::string path = P("runde.AAF");
  std::vector<int> kinds;
  for (int kind = 0; kind <= 36; ++kind) {
    std::unique_ptr<THorBasis> h = Person(kind, "Vor" + std::to_string(kind), "Nach" + std::to_string(kind));
    // Code 27 only makes a radix (code 0) with the place unknown.
    if (h && h->GetKind() == kind && RecordKeepsItsKind(*h)) kinds.push_back(kind);
    if (h) h->SetStored(1);
  }
  ASSERT_FALSE(kinds.empty());
  RecordProperty("kinds", static_cast<int>(kinds.size()));
  std::vector<std::string> written;
  {
    auto f = std::make_unique<CAafDatei>();
    ASSERT_TRUE(f->Open(path, 1));
    for (int kind : kinds) {
      std::unique_ptr<THorBasis> h = Person(kind, "Vor" + std::to_string(kind), "Nach" + std::to_string(kind));
      if (kind == 0) h->SetHeliocentric(true);
      h->SetStored(0);
      ASSERT_TRUE(f->Append(*h)) << kind;
      EXPECT_FALSE(h->IsHeliocentric());  // stored geocentric and left so
      EXPECT_TRUE(h->IsStored());
      written.push_back(DataLines(*h));
    }
    ASSERT_TRUE(f->Save());
  }
  auto f = OpenAaf(path);
  ASSERT_EQ(f->Count(), static_cast<int>(kinds.size()));
  for (int n = 0; n < f->Count(); ++n) {
    SCOPED_TRACE("kind " + std::to_string(kinds[n]));
    EXPECT_FALSE(f->TestState(n, hsFaulty));
    std::unique_ptr<THorBasis> h;
    f->LoadHoroscope(n, h);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->GetNachname(), "Nach" + std::to_string(kinds[n]));
    EXPECT_EQ(h->GetVorname(), "Vor" + std::to_string(kinds[n]));
    // Read back and stored again, the horoscope writes the same record, its
    // house system (Regiomontanus) included.
    EXPECT_EQ(DataLines(*h), written[n]);
    if (written[n].find("#HPOS:") != std::string::npos) {
      EXPECT_NE(written[n].find("#HPOS:RE\n"), std::string::npos);
    }
    h->SetStored(1);
  }
}

// A heliocentric chart stored into an exchange file comes back as the chart
// it was, as it does from a data file: heliocentric, in its zone, its planets
// where they stood. (A birth only shown heliocentric goes in geocentric, as
// above.)
TEST_F(AafFileTest, HeliocentricChartComesBackHeliocentric)
{
  const std::string path = P("helio.AAF");
  std::unique_ptr<THorBasis> h = Person(hkHeliozentrisch, "Anna", "Helio");
  ASSERT_TRUE(h && h->HelioDefault);
  h->SetHeliocentric(true);
  h->RecomputePlanets(255);
  std::vector<double> before;
  for (int p = 1; p <= 10; ++p) before.push_back(h->PlanetLongitude(p));
  {
    auto f = std::make_unique<CAafDatei>();
    ASSERT_TRUE(f->Open(path, 1));
    h->SetStored(0);
    ASSERT_TRUE(f->Append(*h));
    EXPECT_TRUE(h->IsHeliocentric());
    ASSERT_TRUE(f->Save());
  }
  EXPECT_TRUE(dialogs_->Messages.empty());
  auto f = OpenAaf(path);
  ASSERT_EQ(f->Count(), 1);
  std::unique_ptr<THorBasis> back;
  f->LoadHoroscope(0, back);
  ASSERT_TRUE(back);
  // As the chart window shows it.
  if (back->HelioDefault) back->SetHeliocentric(true);
  EXPECT_EQ(back->GetFullKindTitle(0), "Heliozentr.");
  EXPECT_EQ(back->GetTime().GetZoneName(), "MEZ");
  for (int p = 1; p <= 10; ++p)
    EXPECT_NEAR(std::remainder(back->PlanetLongitude(p) - before[static_cast<size_t>(p - 1)], 360.0) * 3600, 0.0, 1.0)
        << "point " << p;
  back->SetStored(1);
  h->SetStored(1);
}

// A kind the exchange format has no word for would come back as the birth
// radix: it is not written, and the user is told which kind it is.
TEST_F(AafFileTest, KindTheExchangeCannotCarryIsRefusedByName)
{
  const std::string path = P("kepler.AAF");
  Write(path, kPlain1);
  {
    auto f = OpenAaf(path);
    std::unique_ptr<THorBasis> h = Person(21, "Anna", "Kepler");
    ASSERT_TRUE(h);
    h->SetStored(0);
    EXPECT_FALSE(f->Append(*h));
    EXPECT_EQ(f->Count(), 1);
    ASSERT_EQ(dialogs_->Messages.size(), 1u);
    const std::string& message = dialogs_->Messages[0].Message;
    EXPECT_EQ(message.rfind("Das Horoskop kann nicht in kepler.AAF gespeichert werden. ", 0), 0u) << message;
    EXPECT_NE(message.find("Horoskopart Kepler"), std::string::npos) << message;
    h->SetStored(1);
    ASSERT_TRUE(f->Save());
  }
  EXPECT_EQ(Read(path), kPlain1);
}

// The cache keeps at most 257 records; a changed record that leaves it is
// written to the file then, and saving afterwards keeps the change.
TEST_F(AafFileTest, ChangedRecordLeavingTheCacheIsWrittenToTheFile)
{
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += "#A93:Name" + std::to_string(i) + ",V,*,1.1.2000,*,*,*\r\n\r\n";
  const std::string path = P("cache.AAF");
  Write(path, bytes);
  auto f = OpenAaf(path);
  f->SetName(0, "Neu");
  EXPECT_EQ(Read(path), bytes);  // only in the cache so far
  for (int n = 1; n < 300; ++n) (void)f->GetName(n);
  EXPECT_FALSE(f->TestState(0, hsCached));
  EXPECT_FALSE(f->TestState(0, hsChanged));
  EXPECT_EQ(f->ChangedCount(), 0);
  const std::string written = Read(path);
  EXPECT_EQ(written.rfind("#A93:Neu,V,*,1.1.2000,*,*,*\r\n\r\n#A93:Name1,", 0), 0u);
  EXPECT_EQ(f->GetName(0), "Neu");
  ASSERT_TRUE(f->Save());
  EXPECT_EQ(Read(path), written);
}

// Lines that belong to no record (a header of another program, an end key
// and what follows it) stay where they stood, byte for byte: behind the
// record they follow, wherever the sort puts it; those behind a deleted
// record at the end of the file.
TEST_F(AafFileTest, LinesOutsideRecordsAreKeptOnSave)
{
  const std::string head = "AAF-Datei von XY, Version 3\r\n\r\n";
  const std::string first = "#A93:Anfang,A,*,1.1.1950,*,*,*\r\n\r\n";
  const std::string gap1 = "#:\r\nAnhang eins\r\n";
  const std::string second = "#A93:Zweiter,B,*,1.1.1960,*,*,*\r\n\r\n";
  const std::string gap2 = "#:\r\nzum Gelöschten\r\n";
  const std::string third = "#A93:Dritter,C,*,1.1.1970,*,*,*\r\n\r\n";
  const std::string trailer = "#:\r\nSchluss ohne Zeilenende";
  const std::string path = P("rand.AAF");
  Write(path, head + first + gap1 + second + gap2 + third + trailer);
  auto f = OpenAaf(path);
  ASSERT_EQ(f->Count(), 3);
  ASSERT_TRUE(f->Save());
  // A file that ends without a line break gets one.
  EXPECT_EQ(Read(path), head + first + gap1 + second + gap2 + third + trailer + "\r\n");

  f->SetState(1, hsDeleted, ssSet);
  f->SetName(0, "Erster");
  ASSERT_TRUE(f->Sort(4, false, true, 0, 1.0));  // records in the other order
  ASSERT_TRUE(f->Save());
  const std::string changed = "#A93:Erster,A,*,1.1.1950,*,*,*\r\n\r\n";
  EXPECT_EQ(Read(path), head + third + trailer + "\r\n" + changed + gap1 + gap2);

  const std::string only = "nur Text, kein Datensatz";
  Write(path, only);
  auto g = OpenAaf(path);
  ASSERT_TRUE(g->Save());
  EXPECT_EQ(Read(path), only);
}

// A record that the length limit would cut takes no change (the value past
// the limit would be lost), and a horoscope whose record would pass it is
// not stored; both say so.
TEST_F(AafFileTest, RecordPastTheLengthLimitTakesNoChange)
{
  const std::string longOne =
      "#A93:Lang,Lotte,*,1.1.1980,10:00,Ort,D\r\n#COM:" + std::string(40000, 'x') + "\r\n#SRC:danach\r\n\r\n";
  const std::string path = P("lang.AAF");
  Write(path, kPlain1 + longOne);
  auto f = OpenAaf(path);
  EXPECT_EQ(f->GetFullName(1), "Lotte Lang");
  EXPECT_FALSE(f->TestState(1, hsFaulty));
  f->SetName(1, "Kurz");
  f->SetQuelle(1, "anders");
  EXPECT_EQ(dialogs_->Messages.size(), 2u);
  EXPECT_FALSE(f->TestState(1, hsChanged));
  EXPECT_EQ(f->GetName(1), "Lang");
  EXPECT_EQ(f->GetQuelle(1), "danach");
  // A note that takes the record past the limit is refused the same way.
  f->SetQuelle(0, std::string(31000, 'q'));
  EXPECT_TRUE(f->TestState(0, hsChanged));
  f->StoreNotes(0, std::string(2000, 'n'), nullptr);
  EXPECT_EQ(dialogs_->Messages.size(), 3u);
  std::string memo;
  f->LoadNotes(0, memo);
  EXPECT_EQ(memo, "");

  std::unique_ptr<THorBasis> h = Person(0, "Viel", "Notiz");
  h->LongNote = std::string(33000, 'y');
  h->SetStored(0);
  EXPECT_FALSE(f->Append(*h));
  EXPECT_EQ(f->Count(), 2);
  ASSERT_EQ(dialogs_->Messages.size(), 4u);
  EXPECT_NE(dialogs_->Messages[3].Message.find("32367"), std::string::npos) << dialogs_->Messages[3].Message;
  h->SetStored(1);
  ASSERT_TRUE(f->Save());
  EXPECT_NE(Read(path).find(longOne), std::string::npos);
}

// A surname that begins with "#" (the mark of a deleted record) reads back
// as it was written, whether set in the list or stored with the horoscope.
TEST_F(AafFileTest, SurnameWithTheDeletedMarkReadsBackAsWritten)
{
  const std::string path = P("raute.AAF");
  Write(path, kPlain1);
  {
    auto f = OpenAaf(path);
    f->SetName(0, "#Meier");
    std::unique_ptr<THorBasis> h = Person(0, "Anna", "#Huber");
    h->SetStored(0);
    ASSERT_TRUE(f->Append(*h));
    ASSERT_TRUE(f->Save());
  }
  auto f = OpenAaf(path);
  ASSERT_EQ(f->Count(), 2);
  for (int n = 0; n < 2; ++n) {
    EXPECT_FALSE(f->TestState(n, hsFaulty)) << n;
    EXPECT_EQ(f->GetName(n), n == 0 ? "#Meier" : "#Huber");
  }
}

TEST_F(AafFileTest, NotesAreTheCommentCutToItsLimit)
{
  const std::string path = P("notiz.AAF");
  Write(path, kPlain1);
  auto f = OpenAaf(path);
  f->StoreNotes(0, std::string(40000, 'n'), nullptr);
  EXPECT_TRUE(f->TestState(0, hsChanged));
  std::string memo;
  f->LoadNotes(0, memo);
  EXPECT_EQ(memo, std::string(CAafDatei::kMaxCommentLength, 'n'));
  ASSERT_TRUE(f->Save());
  auto g = OpenAaf(path);
  g->LoadNotes(0, memo);
  while (!memo.empty() && (memo.back() == '\r' || memo.back() == '\n')) memo.pop_back();
  EXPECT_EQ(memo, std::string(CAafDatei::kMaxCommentLength, 'n'));
}

// Names, codes and sources never break the value line of the record.
TEST_F(AafFileTest, FieldChangesKeepTheRecordReadable)
{
  const std::string path = P("felder.AAF");
  Write(path, kPlain1);
  auto f = OpenAaf(path);
  f->SetFullName(0, "Eva, Maria Schmidt");
  f->SetIndexCode(0, 1, "K1");
  f->SetIndexCode(0, 2, "x,y");
  f->SetQuelle(0, "Amt, Kirchenbuch");
  ASSERT_TRUE(f->Save());
  EXPECT_NE(Read(path).find("\r\n#IX_DALVOS:K1,x;y\r\n"), std::string::npos) << Read(path);
  auto g = OpenAaf(path);
  EXPECT_FALSE(g->TestState(0, hsFaulty));
  EXPECT_EQ(g->GetName(0), "Schmidt");
  EXPECT_EQ(g->GetIndexCode(0, 1), "K1");
  EXPECT_EQ(g->GetIndexCode(0, 2), "x;y");
  std::unique_ptr<THorBasis> h = g->GetHoroscope(0);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->GetCode(1), "K1");
  h->SetStored(1);
  EXPECT_EQ(g->GetQuelle(0), "Amt, Kirchenbuch");
}

TEST_F(AafFileTest, FailedSaveIsReportedAndLosesNothing)
{
  const std::string path = P("sicher.AAF");
  Write(path, kPlain1 + kPlain2);
  auto f = OpenAaf(path);
  f->SetName(0, "Neu");
  dialogs_->Answers.push_back(mrOk);
  SetSaveFaultHook([](TSaveStep step) { return step == svRename; });
  EXPECT_FALSE(f->Save());
  EXPECT_EQ(dialogs_->Messages.size(), 1u);
  EXPECT_EQ(Read(path), kPlain1 + kPlain2);
  EXPECT_TRUE(f->TestState(0, hsChanged));
  EXPECT_EQ(f->GetName(0), "Neu");
  SetSaveFaultHook(nullptr);
  ASSERT_TRUE(f->Save());
  auto g = OpenAaf(path);
  EXPECT_EQ(g->GetName(0), "Neu");
  EXPECT_EQ(g->GetName(1), "Huber");
}

// A record written while its folder is gone: the write is reported, the
// caller keeps the horoscope, and the file is as it was.
TEST_F(AafFileTest, FailedRecordWriteIsReportedAndLosesNothing)
{
  const std::string dir = P("ordner");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
  const std::string path = dir + "/f.AAF";
  Write(path, kPlain1 + kPlain2);
  auto f = OpenAaf(path);
  std::unique_ptr<THorBasis> h = Person(0, "Neue", "Person");
  ASSERT_TRUE(h);
  h->SetStored(0);
  ASSERT_TRUE(QDir().rename(QString::fromStdString(dir), QString::fromStdString(P("weg"))));
  dialogs_->Answers.push_back(mrOk);
  EXPECT_FALSE(f->Replace(*h, 1));
  EXPECT_FALSE(h->IsStored());
  EXPECT_EQ(dialogs_->Messages.size(), 1u);
  ASSERT_TRUE(QDir().rename(QString::fromStdString(P("weg")), QString::fromStdString(dir)));
  EXPECT_EQ(Read(path), kPlain1 + kPlain2);
  EXPECT_EQ(f->GetName(1), "Huber");
  h->SetStored(1);
}

// On a full disk an append, a replace and a save of an exchange file each
// arrive whole or leave the file as it was byte for byte, with a message;
// the file opens with its records either way.
TEST_F(AafFileTest, FullDiskLeavesTheFileWholeAndSaysSo)
{
  struct Case {
    const char* name;
    int records;  // after the change
    std::function<bool(CAafDatei&, THorBasis&)> change;
  };
  const std::vector<Case> cases = {
      {"append", 3, [](CAafDatei& f, THorBasis& h) { return f.Append(h); }},
      {"replace", 2, [](CAafDatei& f, THorBasis& h) { return f.Replace(h, 0); }},
      {"save", 2,
       [](CAafDatei& f, THorBasis&) {
         f.SetName(0, "Umbenannt");
         return f.Save();
       }},
  };
  const std::string path = P("voll.AAF");
  const std::string before = kPlain1 + kPlain2;
  for (const Case& c : cases) {
    for (const int64_t room : DiskRooms()) {
      SCOPED_TRACE(std::string(c.name) + " with room " + std::to_string(room));
      Write(path, before);
      dialogs_->Messages.clear();
      std::unique_ptr<THorBasis> h = Person(0, "Neue", "Person");
      ASSERT_TRUE(h);
      h->LongNote = "Kommentar\r\n" + std::string(3000, 'k');
      h->SetStored(0);
      bool done = false;
      {
        auto f = OpenAaf(path);
        TDiskFull disk(room);
        done = c.change(*f, *h);
      }
      h->SetStored(1);
      if (room == 0) { EXPECT_FALSE(done); }
      const std::string now = Read(path);
      if (!done) {
        EXPECT_TRUE(now == before) << now;
        EXPECT_EQ(dialogs_->Messages.size(), 1u);
      } else {
        EXPECT_TRUE(dialogs_->Messages.empty());
      }
      auto g = OpenAaf(path);
      EXPECT_EQ(g->Count(), done ? c.records : 2);
      EXPECT_EQ(g->GetName(1), "Huber");
    }
  }
}

// An exchange file may hold 16381 records; one more could never be opened
// again, so the append is refused instead.
TEST_F(AafFileTest, AppendBeyondTheRecordLimitIsRefused)
{
  std::string bytes;
  for (int i = 0; i < kAafMaxRecords; ++i) bytes += "#A93:a,b,*,1.1.2000,*,*,*\r\n\r\n";
  const std::string path = P("voll.AAF");
  Write(path, bytes);
  auto f = OpenAaf(path);
  ASSERT_EQ(f->Count(), kAafMaxRecords);
  std::unique_ptr<THorBasis> h = Person(0, "Zu", "Viel");
  h->SetStored(0);
  dialogs_->Answers.push_back(mrOk);
  dialogs_->Answers.push_back(mrOk);
  EXPECT_FALSE(f->Append(*h));
  EXPECT_EQ(f->Count(), kAafMaxRecords);
  ASSERT_FALSE(dialogs_->Messages.empty());
  EXPECT_NE(dialogs_->Messages[0].Message.find("enthält mehr als 16380 Horoskope"), std::string::npos);
  EXPECT_EQ(Read(path), bytes);
  h->SetStored(1);
}

// An access that begins while another one of the same file runs (from a
// message box or the progress display of the first) is refused at once.
TEST_F(AafFileTest, AccessDuringAnotherAccessIsRefused)
{
  const std::string dir = P("b");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
  const std::string path = dir + "/busy.AAF";
  // The long record in the middle keeps the first one out of the last read window.
  const std::string longRecord = "#A93:Lang,L,*,1.1.2000,*,*,*\r\n#COM:" + std::string(40000, 'x') + "\r\n\r\n";
  Write(path, kPlain1 + longRecord + kPlain2);
  auto f = OpenAaf(path);
  struct TNested : IDialogService {
    CAafDatei* file = nullptr;
    std::vector<std::string> names;
    int ShowMessage(const TMessageLayout&) override
    {
      names.push_back(file->GetFullName(2));
      file->Close(false);  // must not pull the file from under the access
      return mrOk;
    }
    int RunModal(const std::string&, QObject*, const std::function<int()>&) override { return mrCancel; }
  };
  auto nested = std::make_unique<TNested>();
  TNested* probe = nested.get();
  probe->file = f.get();
  {
    TScopedDialogService scope(std::move(nested));
    // The read fails (the folder is gone) and says so in a message box.
    ASSERT_TRUE(QDir().rename(QString::fromStdString(dir), QString::fromStdString(P("c"))));
    EXPECT_EQ(f->GetFullName(0), "");
    ASSERT_TRUE(QDir().rename(QString::fromStdString(P("c")), QString::fromStdString(dir)));
    ASSERT_EQ(probe->names.size(), 1u);
    EXPECT_EQ(probe->names[0], "");
  }
  ASSERT_TRUE(f->IsOpen());
  EXPECT_EQ(f->GetFullName(0), "Anna Meier");
  EXPECT_EQ(f->GetFullName(2), "Sepp Huber");
  Write(path, kPlain1 + kPlain2);

  // During the opening, whose progress display lets the window work.
  struct THost : IHorFileHost {
    CAafDatei* file = nullptr;
    int nestedOpens = 0;
    int refused = 0;
    void ProcessMessages() override
    {
      ++nestedOpens;
      if (!file->Open(file->GetFileName(), 0)) ++refused;
    }
  } host;
  host.file = f.get();
  SetHorFileHost(&host);
  EXPECT_TRUE(f->Open(path, 0));
  SetHorFileHost(nullptr);
  EXPECT_GT(host.nestedOpens, 0);
  EXPECT_EQ(host.refused, host.nestedOpens);
  ASSERT_EQ(f->Count(), 2);
  EXPECT_EQ(f->GetFullName(1), "Sepp Huber");

  // A save, an opening or a closing from a message handler, while the file
  // is being opened or saved, would write a half-built list over the file.
  f->SetName(1, "Hubert");
  struct TSaveHost : IHorFileHost {
    CAafDatei* file = nullptr;
    int calls = 0;
    int refused = 0;
    void ProcessMessages() override
    {
      ++calls;
      if (!file->Save()) ++refused;
      if (!file->Open(file->GetFileName(), 0)) ++refused;
      file->Close(true);
    }
  } saveHost;
  saveHost.file = f.get();
  SetHorFileHost(&saveHost);
  EXPECT_TRUE(f->Save());
  SetHorFileHost(nullptr);
  EXPECT_GT(saveHost.calls, 0);
  EXPECT_EQ(saveHost.refused, 2 * saveHost.calls);
  ASSERT_TRUE(f->IsOpen());
  EXPECT_EQ(Read(path), kPlain1 + "#A93:Hubert,Sepp,*,3.4.1950,6:00,Graz,A\r\n#COM:erste Zeile\r\nzweite Zeile\r\n\r\n");
}

}  // namespace

// A file is written in UTF-8 when it begins with the byte-order mark or
// holds at least as many lines in UTF-8 as in another code page, and stays
// so: saved untouched it keeps every byte, its mark included, and a changed
// record is written in UTF-8 beside the others. Every line in UTF-8 is read
// in UTF-8, every other one in the code page of the file's other lines.
// Every other file is OEM and is written in OEM, a file of ASCII alone too.
TEST_F(AafFileTest, Utf8FilesAreReadAndWrittenInUtf8AndOemFilesInOem)
{
  const std::string mark = "\xEF\xBB\xBF";
  const std::string utf8 = "#A93:M\xC3\xBCller,J\xC3\xBCrgen,*,1.2.1960,12:30,K\xC3\xB6ln,D\r\n#B93:*,*,*,*,*\r\n\r\n";
  const std::string oem = "#A93:M\x81ller,J\x81rgen,*,1.2.1960,12:30,K\x94ln,D\r\n#B93:*,*,*,*,*\r\n\r\n";
  const std::string ascii = "#A93:Meier,Anna,*,1.2.1960,12:30,Ort,D\r\n#B93:*,*,*,*,*\r\n\r\n";
  struct TCase {
    const char* label;
    std::string before;  // the file; its last record is changed
    std::vector<std::string> names;
    std::string after;   // the file once the last record's surname is "Öz"
  };
  const auto changed = [](const std::string& first, const std::string& place) {
    return "#A93:\xC3\x96z," + first + ",*,1.2.1960,12:30," + place + ",D\r\n#B93:*,*,*,*,*\r\n\r\n";
  };
  const TCase cases[] = {
      {"markAndUtf8", mark + utf8 + ascii, {"Jürgen Müller", "Anna Meier"}, mark + utf8 + changed("Anna", "Ort")},
      {"markAndAscii", mark + ascii + ascii, {"Anna Meier", "Anna Meier"}, mark + ascii + changed("Anna", "Ort")},
      {"utf8WithoutMark", ascii + utf8, {"Anna Meier", "Jürgen Müller"},
       ascii + changed("J\xC3\xBCrgen", "K\xC3\xB6ln")},
      {"oem", ascii + oem, {"Anna Meier", "Jürgen Müller"},
       ascii + Win1252ToOem850("#A93:\xD6z,J\xFCrgen,*,1.2.1960,12:30,K\xF6ln,D\r\n") + "#B93:*,*,*,*,*\r\n\r\n"},
      {"asciiOnly", ascii + ascii, {"Anna Meier", "Anna Meier"},
       ascii + "#A93:\x99z,Anna,*,1.2.1960,12:30,Ort,D\r\n#B93:*,*,*,*,*\r\n\r\n"},
      // A line in OEM does not turn the UTF-8 of the others into OEM.
      {"mixed", utf8 + oem, {"Jürgen Müller", "Jürgen Müller"}, utf8 + changed("J\xC3\xBCrgen", "K\xC3\xB6ln")},
      {"markAndOem", mark + ascii + oem, {"Anna Meier", "Jürgen Müller"},
       mark + ascii + changed("J\xC3\xBCrgen", "K\xC3\xB6ln")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = P(std::string(c.label) + ".AAF");
    Write(path, c.before);
    auto f = OpenAaf(path);
    const int last = f->Count() - 1;
    ASSERT_EQ(last, 1);
    for (int n = 0; n <= last; ++n) EXPECT_EQ(f->GetFullName(n), c.names[size_t(n)]);
    ASSERT_TRUE(f->Save());
    EXPECT_EQ(Read(path), c.before);
    f->SetName(last, "Öz");
    ASSERT_TRUE(f->Save());
    EXPECT_EQ(Read(path), c.after);
    auto back = OpenAaf(path);
    ASSERT_EQ(back->Count(), 2);
    EXPECT_EQ(back->GetName(1), "Öz");
  }
}

// A file that another program wrote in UTF-16 (or UTF-32), with the
// byte-order mark that says so or, in UTF-16, without it, shows its records
// with every character, is write-protected and says so once; a change and a
// save leave every byte of it. One whose bytes are no such text is refused with a message, and left
// as it was.
TEST_F(AafFileTest, WideTextFilesAreReadAndNeverWritten)
{
  const QString text = QString::fromUtf8(
      "#A93:Müller,Jürgen,*,1.2.1960,12:30,Köln,D\r\n#B93:*,*,*,*,*\r\n\r\n"
      "#A93:Ōta,Seán,*,3.4.1950,6:00,Graz,A\r\n#COM:erste Zeile\r\nzweite Zeile\r\n\r\n");
  // Code units written by hand in either byte order.
  const auto units = [&](bool bigEndian, int width) {
    std::string out;
    for (const char32_t c : text.toUcs4()) {
      std::string unit;
      for (int i = 0; i < width; ++i) unit += static_cast<char>((c >> (8 * i)) & 0xFF);
      if (bigEndian) std::reverse(unit.begin(), unit.end());
      out += unit;
    }
    return out;
  };
  struct TCase {
    const char* label;
    std::string bytes;
    bool readable;
  };
  const TCase cases[] = {
      {"utf16le", std::string("\xFF\xFE", 2) + units(false, 2), true},
      {"utf16be", std::string("\xFE\xFF", 2) + units(true, 2), true},
      {"utf32le", std::string("\xFF\xFE\0\0", 4) + units(false, 4), true},
      // Without the mark: its zero bytes tell the byte order.
      {"utf16leWithoutMark", units(false, 2), true},
      {"utf16beWithoutMark", units(true, 2), true},
      // An odd byte at the end, and a lone high surrogate.
      {"utf16leCut", std::string("\xFF\xFE", 2) + units(false, 2) + "#", false},
      {"utf16leSurrogate", std::string("\xFF\xFE", 2) + units(false, 2) + std::string("\x00\xD8#\x00", 4), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = P(std::string(c.label) + ".AAF");
    Write(path, c.bytes);
    dialogs_->Messages.clear();
    auto f = std::make_unique<CAafDatei>();
    const bool opened = f->Open(path, 0);
    ASSERT_EQ(dialogs_->Messages.size(), 1u);
    const std::string told = dialogs_->Messages[0].Message;
    EXPECT_NE(told.find(std::string(c.label) + ".AAF"), std::string::npos) << told;
    EXPECT_NE(told.find("UTF-16"), std::string::npos) << told;
    if (!c.readable) {
      EXPECT_FALSE(opened);
      EXPECT_NE(told.find("kann nicht gelesen werden"), std::string::npos) << told;
      EXPECT_EQ(Read(path), c.bytes);
      continue;
    }
    ASSERT_TRUE(opened);
    EXPECT_NE(told.find("schreibgeschützt"), std::string::npos) << told;
    EXPECT_TRUE(f->IsWriteProtected());
    ASSERT_EQ(f->Count(), 2);
    EXPECT_EQ(f->GetFullName(0), "Jürgen Müller");
    EXPECT_EQ(f->GetFullName(1), "Seán Ōta");
    std::string memo;
    f->LoadNotes(1, memo);
    EXPECT_EQ(memo.substr(0, 24), "erste Zeile\r\nzweite Zeil");
    std::unique_ptr<THorBasis> h = f->GetHoroscope(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetOrt().GetName(), "Köln");
    h->SetStored(1);
    dialogs_->Answers = {mrOk, mrOk, mrOk, mrOk};
    f->SetName(0, "Öz");
    std::unique_ptr<THorBasis> added = Person(0, "Neu", "Mensch");
    EXPECT_FALSE(f->Append(*added));
    added->SetStored(1);
    f->Save();
    f->Close(true);
    EXPECT_EQ(Read(path), c.bytes);
  }
}

// --- code pages of exchange files ---------------------------------------------------

namespace {

std::string ExchangeRecord(const std::string& surname, const std::string& first)
{
  return "#A93:" + surname + "," + first + ",*,3.5.1970,10:00,Berlin,D\r\n#B93:*,52n31,13e24,1hE00,0\r\n\r\n";
}

// The word after opening about the file's code pages, as the file window
// says it; empty when it says nothing.
std::string CodePageMessage(CAafDatei& file, TScriptedDialogs& dialogs)
{
  dialogs.Messages.clear();
  ReportCodePage(file);
  std::string told;
  for (const TMessageLayout& m : dialogs.Messages) told += (told.empty() ? "" : " | ") + m.Message;
  dialogs.Messages.clear();
  return told;
}

}  // namespace

// A file of lines in UTF-8 and lines in another code page reads each line
// in its own: the lines in UTF-8 as UTF-8, the others by the code page
// their letters show, and the records of the fewer kind are named once
// after opening. A byte-order mark makes the file UTF-8 however many lines
// are not. Lines in OEM whose bytes happen to be UTF-8 too (Í ñ of Íñigo,
// 0xD6 0xA4) but read as no text stay OEM.
TEST_F(AafFileTest, LinesInAnotherCodePageAreReadInTheirOwnAndNamedAfterOpening)
{
  const std::string mark = "\xEF\xBB\xBF";
  const std::string five = ExchangeRecord("M\xC3\xBCller", "J\xC3\xBCrgen") +
                           ExchangeRecord("\xC5\x9E" "ahin", "Ay\xC5\x9F" "e") +
                           ExchangeRecord("Dvo\xC5\x99\xC3\xA1k", "Anton\xC3\xADn") +
                           ExchangeRecord("Bront\xEB", "Zo\xEB") + ExchangeRecord("G\xC3\xB6the", "Jos\xC3\xA9");
  const std::vector<std::string> fiveNames = {"Jürgen Müller", "Ayşe Şahin", "Antonín Dvořák", "Zoë Brontë",
                                              "José Göthe"};
  const std::string oemThree = ExchangeRecord("M\x81ller", "J\x81rgen") + ExchangeRecord("K\x94nig", "S\x94ren") +
                               ExchangeRecord("Stra\xE1" "er", "J\x94rg");
  const std::string cyrillic =
      ExchangeRecord("\xD0\xA7\xD0\xB0\xD0\xB9\xD0\xBA\xD0\xBE\xD0\xB2\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9",
                     "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80");
  struct TCase {
    const char* file;
    std::string bytes;
    std::vector<std::string> names;
    std::string told;
  };
  const auto notUtf8 = [](const std::string& file, const std::string& page, const std::string& list) {
    return "In der Datei " + file + " sind diese Horoskope nicht in UTF-8 geschrieben wie die übrigen, sondern " +
           page + "; sie werden so gelesen:" + list;
  };
  const TCase cases[] = {
      {"fuenf.AAF", five, fiveNames, notUtf8("fuenf.AAF", "in Windows-1252", "\n3: Zoë Brontë")},
      {"marke.AAF", mark + five, fiveNames, notUtf8("marke.AAF", "in Windows-1252", "\n3: Zoë Brontë")},
      {"markeOem.AAF", mark + cyrillic + oemThree, {"Пётр Чайковский", "Jürgen Müller", "Sören König", "Jörg Straßer"},
       notUtf8("markeOem.AAF", "im OEM-Zeichensatz", "\n1: Jürgen Müller\n2: Sören König\n3: Jörg Straßer")},
      {"oemUtf8.AAF", oemThree + cyrillic, {"Jürgen Müller", "Sören König", "Jörg Straßer", "Пётр Чайковский"},
       "In der Datei oemUtf8.AAF sind diese Horoskope in UTF-8 geschrieben, die übrigen im OEM-Zeichensatz; sie "
       "werden so gelesen:\n3: Пётр Чайковский"},
      {"inigo.AAF", oemThree + ExchangeRecord("P\x82rez", "\xD6\xA4igo") + ExchangeRecord("\xD6\xA4iguez", "Ana"),
       {"Jürgen Müller", "Sören König", "Jörg Straßer", "Íñigo Pérez", "Ana Íñiguez"}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = P(c.file);
    Write(path, c.bytes);
    auto f = OpenAaf(path);
    ASSERT_EQ(f->Count(), static_cast<int>(c.names.size()));
    EXPECT_EQ(CodePageMessage(*f, *dialogs_), c.told);
    for (int n = 0; n < f->Count(); ++n) {
      EXPECT_EQ(f->GetFullName(n), c.names[size_t(n)]) << n;
      std::unique_ptr<THorBasis> h = f->GetHoroscope(n);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->DisplayName(), c.names[size_t(n)]);
      h->SetStored(1);
    }
    // Unchanged, the file keeps every byte.
    ASSERT_TRUE(f->Save());
    EXPECT_EQ(Read(path), c.bytes);
  }
}

namespace {

// The characters of a UTF-8 text, each as its own text.
std::vector<std::string> Letters(std::string_view utf8)
{
  std::vector<std::string> out;
  for (size_t pos = 0; pos < utf8.size();) {
    const size_t at = pos;
    Utf8Decode(utf8, pos);
    out.emplace_back(utf8.substr(at, pos - at));
  }
  return out;
}

enum class TPage { Utf8, Oem, Win1252 };

// Names as people of many countries bear them, drawn from a seed. In a
// single-byte code page a letter past ASCII stands between letters of
// ASCII, as in most European names: such a line is never UTF-8 as well.
class TNameDraw {
public:
  explicit TNameDraw(unsigned seed) : rng_(seed) {}

  std::string Word(TPage page)
  {
    if (page != TPage::Utf8) return SingleByteWord(page);
    switch (Pick(5)) {
    case 0: return CasedWord(kCyrillicCapitals, kCyrillicSmalls);
    case 1: return CasedWord(kGreekCapitals, kGreekSmalls);
    case 2: {
      std::string w;
      for (int i = 0, n = 2 + Pick(2); i < n; ++i) w += Any(kHan);
      return w;
    }
    default: return CasedWord(kSharedCapitals + kCentralCapitals, kAscii + kSharedSmalls + kCentralSmalls);
    }
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

private:
  std::string Any(const std::string& letters)
  {
    const std::vector<std::string> all = Letters(letters);
    return all[size_t(Pick(int(all.size())))];
  }
  // A letter past ASCII at least.
  std::string CasedWord(const std::string& capitals, const std::string& smalls)
  {
    std::string w;
    do {
      w = Any(capitals);
      for (int i = 0, n = 3 + Pick(5); i < n; ++i) w += Any(smalls);
    } while (std::all_of(w.begin(), w.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    return w;
  }
  std::string SingleByteWord(TPage page)
  {
    std::string smalls = kSharedSmalls + (page == TPage::Win1252 ? std::string("šžœ") : std::string("ı"));
    const std::string capitals = kSharedCapitals + (page == TPage::Win1252 ? std::string("ŠŽŒ") : std::string());
    std::string w = Any(capitals);
    bool lastAscii = static_cast<unsigned char>(w[0]) < 0x80;
    bool beyond = !lastAscii;
    const int n = 4 + Pick(4);
    for (int i = 0; i < n; ++i) {
      // One letter past ASCII at least, never two side by side.
      const bool wide = lastAscii && i + 1 < n && (Pick(3) == 0 || (!beyond && i + 2 >= n));
      w += wide ? Any(smalls) : Any(kAscii);
      lastAscii = !wide;
      beyond = beyond || wide;
    }
    return w;
  }

  static inline const std::string kAscii = "abcdefghiklmnoprstuvwz";
  static inline const std::string kSharedCapitals = "ABDEFGHKLMNPRSTWÄÖÜÉÅØÇÓÁÚ";
  static inline const std::string kSharedSmalls = "àáâäåçèéêëìíîïñòóôöøùúûüß";
  static inline const std::string kCentralCapitals = "ŁŚŻŹĆŘČŠŽĞŞİ";
  static inline const std::string kCentralSmalls = "łęąśżźćńřěčůďťňğşı";
  static inline const std::string kCyrillicCapitals = "АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЭЮЯ";
  static inline const std::string kCyrillicSmalls = "абвгдежзийклмнопрстуфхцчшщыэюяё";
  static inline const std::string kGreekCapitals = "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ";
  static inline const std::string kGreekSmalls = "αβγδεζηθικλμνξοπρστυφχψω";
  static inline const std::string kHan = "王李张刘陈杨黄赵吴周";
  std::mt19937 rng_;
};

std::string InPage(TPage page, const std::string& utf8)
{
  return page == TPage::Oem ? Utf8ToOem850(utf8) : page == TPage::Win1252 ? Utf8ToWin1252(utf8) : utf8;
}

std::string Utf16Without(const std::string& utf8, bool bigEndian)
{
  std::string out;
  for (const char16_t unit : QString::fromStdString(utf8).toStdU16String()) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

std::string Trimmed(std::string text)
{
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

// Seeded random names of many scripts and letters, in files of every code
// page the reader takes: UTF-8 with and without its mark, OEM, Windows-1252,
// UTF-16 of either byte order without the mark, and UTF-8 and single-byte
// lines in one file. Every name and note reads as written, and the records
// in the code page of the fewer lines are named after opening. Each file
// then goes by "Speichern unter" into a data file and by its marks into a
// new exchange file (OEM): every record that either of them cannot hold
// letter for letter, in its names or its note, is named by the save, and no
// other.
TEST_F(AafFileTest, RandomNamesOfEveryScriptReadAsWrittenAndEveryLetterLostIsNamed)
{
  struct TShape {
    const char* label;
    TPage most, fewer;
    bool mark = false;
    int utf16 = 0;  // 1 little-endian, 2 big-endian
  };
  const TShape shapes[] = {
      {"utf8", TPage::Utf8, TPage::Utf8},
      {"utf8Mark", TPage::Utf8, TPage::Oem, true},
      {"oem", TPage::Oem, TPage::Oem},
      {"win1252", TPage::Win1252, TPage::Win1252},
      {"utf16le", TPage::Utf8, TPage::Utf8, false, 1},
      {"utf16be", TPage::Utf8, TPage::Utf8, false, 2},
      {"utf8AndWin1252", TPage::Utf8, TPage::Win1252},
      {"utf8AndOem", TPage::Utf8, TPage::Oem},
      {"oemAndUtf8", TPage::Oem, TPage::Utf8},
      {"win1252AndUtf8", TPage::Win1252, TPage::Utf8},
  };
  TNameDraw draw(1040);
  int file = 0;
  for (int round = 0; round < 3; ++round) {
    for (const TShape& shape : shapes) {
      const std::string title = std::string(shape.label) + std::to_string(++file);
      SCOPED_TRACE(title);
      // Four to six records; one or two of the fewer kind, never the first.
      const int count = 4 + draw.Pick(3);
      std::vector<TPage> pages(size_t(count), shape.most);
      if (shape.fewer != shape.most)
        for (int k = 0, m = 1 + draw.Pick(2); k < m; ++k) pages[size_t(1 + draw.Pick(count - 1))] = shape.fewer;
      std::vector<std::string> names, notes;
      std::string text = shape.mark ? "\xEF\xBB\xBF" : "";
      // Lines in UTF-8 and in a single-byte code page: the file is written
      // in the code page of the more (UTF-8 where they are even).
      int utf8Lines = 0, singleByteLines = 0;
      for (int n = 0; n < count; ++n) {
        const TPage page = pages[size_t(n)];
        const std::string first = draw.Word(page), surname = draw.Word(page);
        names.push_back(first + " " + surname);
        std::string note;
        if (draw.Pick(2) == 0) note = draw.Word(page) + (draw.Pick(2) ? "\r\n" + draw.Word(page) : "");
        notes.push_back(note);
        std::string record = ExchangeRecord(surname, first);
        if (!note.empty()) record.insert(record.size() - 2, "#COM:" + note + "\r\n");
        text += InPage(page, record);
        const int lines = 1 + (note.empty() ? 0 : note.find('\n') == std::string::npos ? 1 : 2);
        (page == TPage::Utf8 ? utf8Lines : singleByteLines) += lines;
      }
      const std::string path = P(title + ".AAF");
      Write(path, shape.utf16 ? Utf16Without(text, shape.utf16 == 2) : text);
      dialogs_->Messages.clear();
      dialogs_->Answers = {mrOk, mrOk, mrOk, mrOk};
      auto f = OpenAaf(path);
      ASSERT_EQ(f->Count(), count);
      if (shape.utf16) {
        ASSERT_EQ(dialogs_->Messages.size(), 1u);
        EXPECT_NE(dialogs_->Messages[0].Message.find("UTF-16"), std::string::npos);
      }
      const std::string told = CodePageMessage(*f, *dialogs_);
      std::string named;
      const bool utf8File = shape.mark || (utf8Lines > 0 && utf8Lines >= singleByteLines);
      for (int n = 0; n < count; ++n) {
        EXPECT_EQ(f->GetFullName(n), names[size_t(n)]) << n;
        std::string memo;
        f->LoadNotes(n, memo);
        EXPECT_EQ(Trimmed(memo), notes[size_t(n)]) << n;
        if ((pages[size_t(n)] == TPage::Utf8) != utf8File) named += "\n" + std::to_string(n) + ": " + names[size_t(n)];
      }
      const std::string head = "; sie werden so gelesen:";
      const size_t list = told.find(head);
      if (named.empty())
        EXPECT_EQ(list, std::string::npos) << told;
      else
        EXPECT_EQ(list == std::string::npos ? told : told.substr(list + head.size()), named) << told;

      // Into a data file, and the marked records into a new exchange file.
      for (const bool data : {true, false}) {
        SCOPED_TRACE(data ? "data file" : "exchange file");
        const std::string target = P(title + (data ? "-kopie.DAT" : "-kopie.AAF"));
        dialogs_->Messages.clear();
        dialogs_->Answers = {mrOk, mrOk, mrOk, mrOk};
        if (data) {
          std::unique_ptr<CHorDatei> created;
          ASSERT_TRUE(f->SaveAsKind(target, 1, created));
        } else {
          for (int n = 0; n < count; ++n) f->SetState(n, hsMarked, ssSet);
          ASSERT_TRUE(WriteMarkedTo(*f, target, false));
        }
        std::string saveTold;
        for (const TMessageLayout& m : dialogs_->Messages) saveTold += m.Message + "\n";
        dialogs_->Messages.clear();
        std::unique_ptr<CHorDatei> copy = OpenHorDatei(target, 0);
        ASSERT_TRUE(copy && copy->Count() == count);
        for (int n = 0; n < count; ++n) {
          std::string memo;
          copy->LoadNotes(n, memo);
          const bool kept = copy->GetFullName(n) == names[size_t(n)] && Trimmed(memo) == notes[size_t(n)];
          const bool isNamed = saveTold.find("\n" + names[size_t(n)] + " (") != std::string::npos;
          EXPECT_EQ(isNamed, !kept) << n << ": " << copy->GetFullName(n) << " / " << memo << "\n" << saveTold;
        }
      }
    }
  }
}
