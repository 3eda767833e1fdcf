/*
 * Exercises the reader and writer of AAF horoscope records, first on text in memory and then on
 * files in a temporary folder. The in-memory tests split a literal into lines, have it parsed into
 * a chain of chunks under one head, and compare the getters or the text written back. The file
 * tests write raw OEM 850 bytes, let TAafFile index them, and check record texts, rewriting,
 * limits and the bytes left on disk. Two parameter tables cover the recognised horoscope kinds and
 * the structure check. The last test damages a valid file at random and demands that each record
 * listed survives being written and parsed again.
 */
#include "calc/aaf_format.h"

#include "core/codepage.h"
#include "core/exceptions.h"

#include <gtest/gtest.h>

#include "temp_folder_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <string>
#include <vector>

namespace {

// The base fixture supplies P for a path in the temporary folder, and Write and Read for raw file
// bytes. The record tests need no folder and use plain TEST.
class AafTest : public TTempFolderTest {
protected:
};

// Splits at "\r\n" and parses the lines as one record. The loop condition is <=, so text ending in
// a line break yields a last empty line: "a\r\n" gives "a" and "", while "a" gives just "a". Empty
// text gives one empty line.
std::unique_ptr<TChunkHead> Parse(const std::string& text)
{
  std::vector<std::string> lines;
  size_t i = 0;
  while (i <= text.size()) {
    size_t j = text.find("\r\n", i);
    if (j == std::string::npos) j = text.size();
    lines.push_back(text.substr(i, j - i));
    i = j + 2;
  }
  return ParseAafRecord(lines);
}

// Records as the program writes them: parsing and writing gives them back unchanged.
TEST(AafRecord, WrittenRecordsReadBackUnchanged)
{
  // The samples cover a comment running over two lines, a foreign key, an indented sub-record and
  // trailing empty values. Key spelling, indentation and empty fields must survive the round trip,
  // and the written text has one more line break than the input, the empty line that closes a
  // record.
  const std::vector<std::string> records = {
      "#A93:Meier,Anna,*,1.2.1960,12:30,München,D\r\n#B93:2436966.97917,48N08,11E35,-1:00,*\r\n",
      "#A93:*,Sonne,SO,21.3.2000,*,*,*\r\n#COM:erste Zeile\r\nzweite Zeile\r\n#SRC:Geburtsurkunde\r\n",
      "#A93:Müller,Jürgen,*,3.4.1950,6:00,Zürich,CH\r\n#IX_DALVOS:A,B,,,,\r\n#XYZ_OTHER:kept,as,is\r\n",
      "#A93:X,Y,*,1.1.2000,*,P,D\r\n#INFO_DALVOS:SUB=1\r\n  #SUB1_SO:^,^,*,1.1.2001,10:00,^,^\r\n"
      "  #B93:2451911.5,1N00,1E00,0:00,*\r\n",
      "#A93:A,B,*,1.1.1900,0:00,Ort,D\r\n#HPOS:PL,10Ar00,,,,,\r\n#LPOS:So10Ar00,Mo12Ta30\r\n",
  };
  for (const std::string& r : records) {
    auto head = Parse(r);
    head->Analyse();
    EXPECT_EQ(AafRecordText(*head), r + "\r\n") << r;
    // A copy writes the same text.
    TChunkHead copy;
    copy.Assign(*head);
    EXPECT_EQ(AafRecordText(copy), r + "\r\n") << r;
  }
}

TEST(AafRecord, ParsesKeysContinuationsAndValues)
{
  // Lower case keys are recognised, and the getters trim the blanks around a value. "zwei" has no
  // key of its own, so it continues the comment; GetCommentLine stops at the first line break.
  auto h = Parse("#a93:Meier , Anna,*,1.2.1960,12:30,Köln,D\r\n#com:eins\r\nzwei\r\n#B93:1,2\r\n");
  EXPECT_EQ(h->Type(), kAafA93);
  EXPECT_EQ(h->GetAafName(), "Meier");
  EXPECT_EQ(h->GetAafVorname(), "Anna");
  EXPECT_EQ(h->GetAafPlace(), "Köln");
  EXPECT_EQ(h->GetComment(), "eins\r\nzwei");
  EXPECT_EQ(h->GetCommentLine(), "eins");
  // A line before the first key is dropped.
  auto g = Parse("vorher\r\n#A93:a,b,*,1.1.2000,*,*,*");
  EXPECT_EQ(g->Text(), "a,b,*,1.1.2000,*,*,*");
  EXPECT_EQ(g->Next(), nullptr);
}

TEST(AafRecord, SetValueAndNamedValues)
{
  TValues v;
  // Text without a comma counts as one value, even when it is empty.
  EXPECT_EQ(v.ValueCount(), 1);
  // Positions start at 1 and missing fields are filled with empty ones, so setting value 4 in an
  // empty list puts three commas before the "x".
  v.SetValue(4, "x");
  EXPECT_EQ(v.Text(), ",,,x");
  EXPECT_EQ(v.ValueCount(), 4);  // counted again after the change
  v.SetValue(2, "b");
  EXPECT_EQ(v.Text(), ",b,,x");
  v.SetText("a,b");
  // A new named value goes behind the existing ones with an empty field between, so "a,b" becomes
  // "a,b,,SUB=1"; in an empty list it comes first. The name is stored in upper case and found
  // regardless of case and blanks, which is why setting "sub" later replaces the entry instead of
  // adding a second.
  v.SetNamedValue("Sub", "1");
  EXPECT_EQ(v.Text(), "a,b,,SUB=1");
  EXPECT_EQ(v.GetNamedValue("s u b"), "1");
  v.SetNamedValue("sub", "2");
  EXPECT_EQ(v.Text(), "a,b,,SUB=2");
  TValues e;
  e.SetNamedValue("Deg/Year", "1");
  EXPECT_EQ(e.Text(), "DEG/YEAR=1");
}

// One row of the kind table. The name becomes part of the test's name, so it must be unique and
// hold letters, digits or underscores only.
struct KindCase {
  const char* name;
  std::string record;
  int kind;
  std::string effectiveName;
};

// Without this overload GoogleTest would print the struct as raw bytes. It is found through the
// namespace of its argument, so it has to stay in the same namespace as KindCase.
void PrintTo(const KindCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.record); }

class AafKinds : public ::testing::TestWithParam<KindCase> {};

// The kind is asked straight after parsing, with no call of Analyse in between. The effective head
// is the sub-record where that one counts, otherwise the record's own head, and its first value
// tells which of the two was chosen.
TEST_P(AafKinds, RecognisesTheKind)
{
  auto h = Parse(GetParam().record);
  EXPECT_EQ(h->GetHorKind(), GetParam().kind);
  EXPECT_EQ(h->EffectiveHead()->GetValue(1), GetParam().effectiveName);
}

// A sub-record counts only if the INFO_DALVOS line announces it with SUB=1: the same SUB1_SO line
// gives kind 1 and "S" with it, but kind 0 and "R" without. A return takes its kind from its first
// value, SO for 1 and MO for 2, so that word is also the effective name expected. A SUB3 directly
// below the head skips levels and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, AafKinds,
    ::testing::Values(
        KindCase{"Radix", "#A93:Meier,Anna,*,1.2.1960,12:30,Ort,D\r\n#B93:*,*,*,*,*", 0, "Meier"},
        KindCase{"SolarInSub", "#A93:R,X,*,1.1.2000,*,P,D\r\n#INFO_DALVOS:SUB=1\r\n#SUB1_SO:S,^,*,1.1.2001,*,^,^", 1,
                 "S"},
        KindCase{"SolarReturnInSub",
                 "#A93:R,X,*,1.1.2000,*,P,D\r\n#INFO_DALVOS:SUB=1\r\n#SUB1_RET:SO,^,*,1.1.2001,*,^,^", 1, "SO"},
        KindCase{"LunarReturnInSub",
                 "#A93:R,X,*,1.1.2000,*,P,D\r\n#INFO_DALVOS:SUB=1\r\n#SUB1_RET:MO,^,*,1.1.2001,*,^,^", 2, "MO"},
        // Only a return sub-record reads its kind from its first value; another
        // one's kind word does not make it a solar return.
        KindCase{"KindWordOfAnUnknownSub",
                 "#A93:R,X,*,1.1.2000,*,P,D\r\n#INFO_DALVOS:SUB=1\r\n#SUB1_XX:S,^,SO,1.1.2001,*,^,^", 0, "R"},
        KindCase{"SubWithoutNamedValue", "#A93:R,X,*,1.1.2000,*,P,D\r\n#SUB1_SO:S,^,*,1.1.2001,*,^,^", 0, "R"},
        KindCase{"Composite", "#A93:C,X,CO,1.1.2000,*,P,D", 17, "C"},
        KindCase{"Tsh", "#A93:T,X,TSH,1.1.2000,*,P,D", 29, "T"},
        KindCase{"DeepSubDropped",
                 "#A93:R,X,*,1.1.2000,*,P,D\r\n#INFO_DALVOS:SUB=1\r\n#SUB3_SO:S,^,*,1.1.2001,*,^,^", 0, "R"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AafRecord, SubRecordValuesFollowTheParent)
{
  // "^" in a sub-record stands for the parent's value at the same place. The getters therefore
  // return "R", "Paris" and "F" although the sub-record is the effective head.
  auto h = Parse("#A93:R,X,*,1.1.2000,*,Paris,F\r\n#INFO_DALVOS:SUB=1\r\n#SUB1_SO:^,^,*,1.1.2001,*,^,^");
  EXPECT_EQ(h->GetHorKind(), 1);
  EXPECT_EQ(h->GetAafName(), "R");
  EXPECT_EQ(h->GetAafPlace(), "Paris");
  EXPECT_EQ(h->GetAafCountry(), "F");
  // The dropped deep sub-record takes everything after it along.
  auto d = Parse("#A93:R,X,*,1.1.2000,*,P,D\r\n#SUB3_SO:S\r\n#COM:weg");
  d->Analyse();
  EXPECT_EQ(d->Next(), nullptr);
  EXPECT_FALSE(d->HasComment());
}

struct CheckCase {
  const char* name;
  std::string record;
  // The expected answer of IsFaultyRecord, which covers both the structure and the readability of
  // the values.
  bool faulty;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.record); }

class AafChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(AafChecks, StructureAndCleanCheck)
{
  auto h = Parse(GetParam().record);
  EXPECT_EQ(h->IsFaultyRecord(), GetParam().faulty);
}

// The faulty rows each break one thing in an otherwise good record. "*" is accepted for the time
// and for the whole B93 line, but not for the date. The head needs seven values, and a B93 line
// with four is too short. In the last row the escape ends before the "r", which is no hex digit,
// so the name holds a single control character.
INSTANTIATE_TEST_SUITE_P(
    Table, AafChecks,
    ::testing::Values(
        CheckCase{"Good", "#A93:Meier,Anna,*,1.2.1960,12:30,Ort,D\r\n#B93:2436966.5,48N08,11E35,-1:00,*", false},
        CheckCase{"UnknownB93", "#A93:Meier,Anna,*,1.2.1960,*,Ort,D\r\n#B93:*,*,*,*,*", false},
        CheckCase{"SixValues", "#A93:Meier,Anna,*,1.2.1960,12:30,Ort", true},
        CheckCase{"UnknownDate", "#A93:Meier,Anna,*,*,12:30,Ort,D", true},
        CheckCase{"BadTime", "#A93:Meier,Anna,*,1.2.1960,25:99,Ort,D", true},
        CheckCase{"B93FourValues", "#A93:Meier,Anna,*,1.2.1960,12:30,Ort,D\r\n#B93:1,2,3,4", true},
        CheckCase{"B93BadLatitude", "#A93:Meier,Anna,*,1.2.1960,12:30,Ort,D\r\n#B93:1,xyz,11E35,0:00,*", true},
        CheckCase{"ControlChar", std::string("#A93:Mei\x01r,Anna,*,1.2.1960,12:30,Ort,D"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AafRecord, AccessorsCreateChunksOnlyWhenNeeded)
{
  auto h = Parse("#A93:Meier,Anna,*,1.2.1960,12:30,Ort,D");
  // Setting an empty value where the chunk does not exist must not create one, otherwise merely
  // storing an untouched form would add empty lines to the record.
  h->SetComment("");
  h->SetSource("");
  h->SetIndexCode(2, "");
  EXPECT_EQ(h->Next(), nullptr);
  h->SetIndexCode(2, "B");
  h->SetComment("Notiz");
  h->SetSource("Quelle");
  h->SetAafName("Schulz");
  EXPECT_EQ(AafRecordText(*h),
            "#A93:Schulz,Anna,*,1.2.1960,12:30,Ort,D\r\n#IX_DALVOS:,B\r\n#COM:Notiz\r\n#SRC:Quelle\r\n\r\n");
  EXPECT_EQ(h->GetIndexCode(2), "B");
  EXPECT_EQ(h->GetIndexCode(1), "");
}

TEST(AafRecord, WrittenRecordTextIsCutAtTheLimit)
{
  TChunkHead h;
  h.SetText("a,b,*,1.1.2000,*,*,*");
  TChunk* c = h.AppendChunk(kAafCom);
  c->SetText(std::string(40000, 'x'));
  TChunk* d = h.AppendChunk(kAafSrc);
  d->SetText("danach");
  std::string text;
  h.WriteTo(text, 0);
  const std::string head = "#A93:a,b,*,1.1.2000,*,*,*\r\n";
  // Writing shortens the chunks themselves, not just the output. The head line counts with its key
  // and line break, 27 characters here, so the comment keeps the limit less 27; its own "#COM:"
  // and line break are not counted. The chunk after it is left with no text, but its key line is
  // still written.
  EXPECT_EQ(c->Text().size(), static_cast<size_t>(kAafMaxRecordText) - head.size());
  EXPECT_EQ(d->Text(), "");
  EXPECT_EQ(text.substr(text.size() - 7), "#SRC:\r\n");
}

TEST(AafRecord, RecordThatWouldBeCutDoesNotFit)
{
  const std::string head = "#A93:a,b,*,1.1.2000,*,*,*\r\n";
  // The second and third lengths sit on either side of the limit: the comment that just fills the
  // record fits, and one character more does not. The sum follows the same count as the cut in
  // WriteTo, and the two have to stay in step.
  for (const size_t length : {size_t{100}, static_cast<size_t>(kAafMaxRecordText) - head.size(),
                              static_cast<size_t>(kAafMaxRecordText) - head.size() + 1, size_t{40000}}) {
    SCOPED_TRACE(length);
    TChunkHead h;
    h.SetText("a,b,*,1.1.2000,*,*,*");
    h.AppendChunk(kAafCom)->SetText(std::string(length, 'x'));
    const bool fits = length + head.size() <= static_cast<size_t>(kAafMaxRecordText);
    EXPECT_EQ(AafRecordFits(h), fits);
    // Asking cuts nothing.
    EXPECT_EQ(h.Next()->Text().size(), length);
  }
}

// The derived kinds write their event, and with it the house system, into a
// sub-record; a record head may carry one of its own.
TEST(AafRecord, HouseSystemIsThatOfTheEffectiveHeadElseOfTheRecordHead)
{
  struct Case {
    const char* name;
    std::string text;
    int system;
  };
  // Ends with a line break after the sub-record's B93 line, so whatever a case appends belongs to
  // the sub-record and not to the head.
  const std::string transit =
      "#A93:*,*,*,1.2.1960,12:30,Ort,D\r\n#B93:2436966.97917,48N08,11E35,-1:00,*\r\n#INFO_DALVOS:SUB=1\r\n"
      "#SUB1_TR:Meier,Anna,*,1.2.2000,12:00,Ort,D\r\n#B93:2451576.97917,48N08,11E35,-1:00,*\r\n";
  // A house system in the sub-record wins over one in the head, which serves only when the
  // sub-record has none. The foreign "#H_POS" line carries the abbreviation as its third value,
  // not its first. Note that the 1 expected for CA is also what an unknown abbreviation gives.
  const Case cases[] = {
      {"SubRecord", transit + "#HPOS:RE,10Ar00,2Ta00,3Ge00,4Cp00,5Aq00,6Pi00", 5},
      {"SubRecordBeforeHead", "#A93:*,*,*,1.2.1960,12:30,Ort,D\r\n#HPOS:KO,1Ar00\r\n#INFO_DALVOS:SUB=1\r\n"
                              "#SUB1_TR:Meier,Anna,*,1.2.2000,12:00,Ort,D\r\n#HPOS:CA,1Ar00", 1},
      {"OnlyTheHead", "#A93:*,*,*,1.2.1960,12:30,Ort,D\r\n#HPOS:EM,1Ar00\r\n#INFO_DALVOS:SUB=1\r\n"
                      "#SUB1_TR:Meier,Anna,*,1.2.2000,12:00,Ort,D", 4},
      {"ForeignLineOfTheSubRecord", transit + "#H_POS:a,b,TO", 12},
      {"Radix", "#A93:M,A,*,1.2.1960,12:30,Ort,D\r\n#HPOS:ZO,1Ar00", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = Parse(c.text);
    EXPECT_EQ(h->GetHouseSystem(), c.system);
  }
  // The position after the abbreviation is read as degrees and minutes: 12Ar30 is 12 + 30/60 =
  // 12.5.
  auto h = Parse(transit + "#HPOS:ED,12Ar30");
  EXPECT_EQ(h->GetHorKind(), 10);
  EXPECT_NEAR(h->GetHouseValue(), 12.5, 1e-9);
}

TEST(AafRecord, B93ValuesAndZone)
{
  auto h = Parse("#A93:M,A,*,1.2.1960,12:30,Ort,D\r\n#B93:2436966.97917,48N08,11E35,*,L");
  // Index 1 is the local time from the A93 line in hours, 12:30 giving 12.5; 2 to 6 are the five
  // fields of the B93 line. Latitude and longitude become decimal degrees, so 48N08 is 48 + 8/60.
  EXPECT_NEAR(GetAafB93Value(h.get(), 1).Value, 12.5, 1e-9);
  EXPECT_NEAR(GetAafB93Value(h.get(), 2).Value, 2436966.97917, 1e-9);
  EXPECT_NEAR(GetAafB93Value(h.get(), 3).Value, 48 + 8 / 60.0, 1e-9);
  EXPECT_NEAR(GetAafB93Value(h.get(), 4).Value, 11 + 35 / 60.0, 1e-9);
  EXPECT_TRUE(GetAafB93Value(h.get(), 5).Unknown);
  EXPECT_TRUE(GetAafB93Value(h.get(), 6).Ok());
  EXPECT_EQ(h->GetZoneText(), "LMT");
  auto n = Parse("#A93:M,A,*,1.2.1960,12:30,Ort,D");
  // A missing B93 line reports Absent, whereas a "*" in an existing line reports Unknown, as index
  // 5 does above.
  EXPECT_TRUE(GetAafB93Value(n.get(), 2).Absent);
  EXPECT_EQ(AafHouseFromAbbrev("EM"), 4);
  EXPECT_EQ(AafHouseFromAbbrev("ev"), 20);
  // An abbreviation not in the list falls back to house system 1 instead of raising an error.
  EXPECT_EQ(AafHouseFromAbbrev("??"), 1);
}

// The daylight-saving letter of a B93 line, as other programs write it:
// "W" (war time) and "H" count an hour and half an hour like a number,
// "*", "M" and "L" nothing; other text makes the record unreadable.
TEST(AafRecord, DaylightSavingLetters)
{
  struct TCase {
    const char* letter;
    double hours;
    bool readable;
  } const cases[] = {
      {"W", 1, true}, {"w", 1, true}, {"H", 0.5, true}, {"h", 0.5, true}, {"1", 1, true},  {"2", 2, true},
      {"0", 0, true}, {"*", 0, true}, {"M", 0, true},   {"L", 0, true},   {"X", 0, false}, {"WW", 0, false},
  };
  // The day number fits the "W" row: .08333 of a day after noon is 14:00 UT, and 10:00 local plus
  // 5:00 zone less one hour gives the same. It stays unchanged for the other letters, since the
  // expected hours come from the letter alone.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.letter);
    // A birth in New York in war time: 10:00 local, 14:00 UT.
    auto h = Parse(std::string("#A93:Muster,Hans,*,15.6.1943,10:00,New York,USA\r\n") +
                   "#B93:2431256.08333,40N43,74W00,5:00," + c.letter);
    // Indexes 6 and 13 have to agree for a record that has no sub-record.
    const TAafValue head = GetAafB93Value(h.get(), 6);
    const TAafValue own = GetAafB93Value(h.get(), 13);
    for (const TAafValue& v : {head, own}) {
      EXPECT_FALSE(v.Unknown) << "\"*\" reads as 0 here";
      EXPECT_EQ(v.Unreadable, !c.readable);
      if (c.readable) {
        EXPECT_DOUBLE_EQ(v.Value, c.hours);
      }
    }
    EXPECT_EQ(h->IsFaultyRecord(), !c.readable);
  }
}

// --- The file ---------------------------------------------------------------------------------

const std::string kThree =
    "#A93:Eins,A,*,1.1.1950,10:00,Ort,D\r\n#B93:*,*,*,*,*\r\n\r\n"
    "#A93:Zwei,B,*,2.2.1960,*,Öhringen,D\r\n#FOREIGN_KEY:x,y\r\n#COM:Notiz\r\n\r\n"
    "#A93:Drei,C,*,3.3.1970,*,*,*\r\n";

TEST_F(AafTest, IndexesRecordsInFileOrder)
{
  const std::string path = P("a.AAF");
  // The line before the first key and the one after "#:" belong to no record, and the last record
  // ends without a line break. Only kThree holds an umlaut, so the plain ASCII parts need no
  // conversion.
  Write(path, "Kopfzeile\r\n" + Utf8ToOem850(kThree) + "#:\r\nnachher\r\n#A93:Vier,D,*,4.4.1980,*,*,*");
  std::vector<int> flags;
  TAafFile f(path, [&](int flag, const std::string&, int) { flags.push_back(flag); });
  ASSERT_EQ(f.RecordCount(), 4);
  // The callback announces the indexing with flag 1 and closes it with 0.
  EXPECT_EQ(flags.front(), 1);
  EXPECT_EQ(flags.back(), 0);
  EXPECT_EQ(f.ReadRecord(0)->GetAafName(), "Eins");
  EXPECT_EQ(f.ReadRecord(1)->GetAafPlace(), "Öhringen");
  EXPECT_EQ(f.ReadRecord(2)->GetAafName(), "Drei");
  EXPECT_EQ(f.ReadRecord(3)->GetAafName(), "Vier");
  EXPECT_EQ(f.ReadRecord(4), nullptr);
  // The lines after the empty key belong to no record.
  EXPECT_EQ(f.GetRecordText(2), "#A93:Drei,C,*,3.3.1970,*,*,*\r\n");
  // This file was never written; opening a missing file gives an empty one rather than an error.
  TAafFile empty(P("none.AAF"));
  EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(AafTest, RewritingOneRecordKeepsTheOthersByteForByte)
{
  const std::string path = P("w.AAF");
  const std::string raw = Utf8ToOem850(kThree);
  // The last line has no line break.
  Write(path, raw.substr(0, raw.size() - 2));
  TAafFile f(path);
  const std::string second = f.GetRecordText(1);
  const std::string third = f.GetRecordText(2);
  auto h = f.ReadRecord(0);
  h->SetAafName("Erster mit längerem Namen");
  // The longer name moves all bytes behind record 0, so the stored positions of the other records
  // must move with them for the next two checks to hold.
  f.WriteRecord(0, *h);
  EXPECT_EQ(f.GetRecordText(1), second);
  EXPECT_EQ(f.GetRecordText(2), third);
  EXPECT_EQ(f.ReadRecord(0)->GetAafName(), "Erster mit längerem Namen");
  // Appending a record after a last line without a break.
  auto n = Parse("#A93:Neu,N,*,5.5.1990,*,*,*");
  // An index equal to the record count appends. The old last record first gets the line break it
  // lacked, otherwise the new key would continue its last line and not be seen as a key.
  f.WriteRecord(3, *n);
  EXPECT_EQ(f.RecordCount(), 4);
  EXPECT_EQ(f.GetRecordText(3), "#A93:Neu,N,*,5.5.1990,*,*,*\r\n\r\n");
  EXPECT_EQ(f.GetRecordText(2), third + "\r\n");
  // A fresh index agrees.
  TAafFile g(path);
  // Compares the positions f kept up to date in memory with those found by reading the file again.
  ASSERT_EQ(g.RecordCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g.GetRecordText(i), f.GetRecordText(i)) << i;
  EXPECT_NE(Read(path).find("\x99hringen"), std::string::npos);  // OEM 850 "Ö"
}

TEST_F(AafTest, LongNeverReadRecordIsCopiedWhole)
{
  const std::string path = P("long.AAF");
  std::string big = "#A93:Lang,L,*,1.1.2000,*,*,*\r\n#COM:";
  for (int i = 0; i < 3000; ++i) big += "Zeile " + std::to_string(i) + " eines langen Kommentars\r\n";
  // The record must span more than two read windows, so that fetching its text has to cross window
  // borders. It is also far longer than the limit at which writing a record cuts, which must not
  // touch the raw text.
  ASSERT_GT(big.size(), static_cast<size_t>(TSectionFile::kWindowSize) * 2);
  const std::string tail = "#A93:Nach,N,*,1.1.2000,*,*,*\r\n";
  Write(path, big + tail);
  TAafFile f(path);
  ASSERT_EQ(f.RecordCount(), 2);
  EXPECT_EQ(f.GetRecordText(0), big);
  EXPECT_EQ(f.GetRecordText(1), tail);
}

// A value whose lines would read as key lines (a comment typed with
// "#A93:" in it) is written so that it reads back as it was: one record,
// one comment, every line in place.
TEST_F(AafTest, ValueLinesThatLookLikeKeysReadBackAsWritten)
{
  const std::string path = P("k.AAF");
  // The writer puts a backslash before a line that would read as a key, and the reader takes it
  // off. Lines that already start with backslashes before a "#" are listed because they must not
  // lose one of their own. The last sample starts with a key, but there it follows "#COM:" on the
  // same line.
  const std::vector<std::string> comments = {
      "vorher\r\n#A93:x,y,*,1.1.2000,*,*,*",
      "a\r\n  #B93:1,2,3,4,5",
      "a\r\n#:",
      "a\r\n\\#A93:schon mit Rückstrich",
      "a\r\n\\\\#x:y",
      "a\r\n#ohne Doppelpunkt\r\nb#c:d",
      "a\r\n\t#SUB1_SO:^,^",
      "#COM:gleich vorn\r\n#COM:zweimal",
  };
  for (const std::string& comment : comments) {
    SCOPED_TRACE(comment);
    // Records 0 and 1 of the previous sample would otherwise still be there and be replaced
    // instead of created.
    QFile::remove(QString::fromStdString(path));
    {
      TAafFile f(path);
      // Two records are written so that a line mistaken for a key also shows up as a wrong count
      // or a wrong second record.
      for (int i = 0; i < 2; ++i) {
        auto h = Parse("#A93:Meier,Anna,*,1.2.1960,12:30,Ort,D");
        h->SetComment(comment);
        f.WriteRecord(i, *h);
      }
    }
    TAafFile g(path);
    ASSERT_EQ(g.RecordCount(), 2);
    for (int i = 0; i < 2; ++i) {
      auto back = g.ReadRecord(i);
      EXPECT_FALSE(back->IsFaultyRecord());
      // The empty line that ends a record joins the comment as a line break.
      EXPECT_EQ(back->GetComment(), comment + "\r\n");
      EXPECT_EQ(back->GetAafName(), "Meier");
    }
  }
  // Line ends of another system are read as line ends all the same.
  auto h = Parse("#A93:Meier,Anna,*,1.2.1960,12:30,Ort,D");
  h->SetComment("a\n#A93:lf\r#SUB1_SO:cr");
  const std::string text = AafRecordText(*h);
  // A lone LF or CR starts a new line for the escaping too, while the line ends themselves are
  // written as they were.
  EXPECT_NE(text.find("\n\\#A93:lf\r\\#SUB1_SO:cr"), std::string::npos) << text;
}

TEST_F(AafTest, LoneCrDoesNotSwallowTheNextKey)
{
  const std::string path = P("cr.AAF");
  Write(path, "#A93:Eins,A,*,1.1.1950,*,*,*\r#A93:Zwei,B,*,1.1.1950,*,*,*\r");
  TAafFile f(path);
  ASSERT_EQ(f.RecordCount(), 2);
  EXPECT_EQ(f.ReadRecord(1)->GetAafName(), "Zwei");
}

TEST_F(AafTest, TooManyRecordsRaiseOverSizeWithoutChangingTheFile)
{
  const std::string path = P("many.AAF");
  std::string text;
  for (int i = 0; i < kAafMaxRecords + 1; ++i) text += "#A93:N,V,*,1.1.2000,*,*,*\r\n";
  // This line after the surplus record is what brings the error; without it the surplus record is
  // silently left out, as the second half of the test shows.
  text += "#COM:x";
  Write(path, text);
  try {
    TAafFile f(path);
    FAIL() << "no exception";
  } catch (const EAafOverSizeError& e) {
    EXPECT_STREQ(e.what(), "Datei \"many.AAF\" enthält mehr als 16380 Horoskope");
  }
  EXPECT_EQ(Read(path), text);
  // The 16382nd record on the very last line is left out without error.
  std::string exact;
  for (int i = 0; i < kAafMaxRecords + 1; ++i) exact += "#A93:N,V,*,1.1.2000,*,*,*\r\n";
  Write(path, exact);
  TAafFile g(path);
  EXPECT_EQ(g.RecordCount(), kAafMaxRecords);
}

// Random damage to an AAF file never crashes the reader, never changes the
// file, and every record it lists parses and writes.
TEST_F(AafTest, MutatedInputNeverCrashesNorChangesTheFile)
{
  const std::string path = P("fuzz.AAF");
  const std::string seed = Utf8ToOem850(kThree) + Utf8ToOem850(
      "#A93:R,X,*,1.1.2000,*,P,D\r\n#INFO_DALVOS:SUB=1\r\n  #SUB1_SO:^,^,*,1.1.2001,10:00,^,^\r\n"
      "  #B93:2451911.5,1N00,1E00,0:00,*\r\n    #SUB2_ALT:x,y\r\n#HPOS:EM,1Ar00\r\n");
  // The fixed seed makes a failing round repeatable, and the messages below name the round.
  std::mt19937 rng(20261214);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = seed;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      // An empty string has no position to draw, and a remainder by zero must be avoided; the
      // edits may well empty the text.
      const size_t pos = bytes.empty() ? 0 : rng() % bytes.size();
      switch (rng() % 6) {
        case 0: if (!bytes.empty()) bytes[pos] = static_cast<char>(rng() % 256); break;
        // The literal holds nine characters including the NUL in its middle, so the 9 has to
        // change along with it.
        case 1: bytes.insert(pos, 1, static_cast<char>("#:,\r\n\x1a\0^*"[rng() % 9])); break;
        case 2: bytes.erase(pos, rng() % 40); break;
        case 3: bytes.resize(pos); break;
        // Up to 69999 characters, enough to push a record past the limit at which writing cuts it.
        case 4: bytes.insert(pos, std::string(rng() % 70000, static_cast<char>('A' + rng() % 26))); break;
        case 5: bytes.insert(pos, "#SUB" + std::to_string(rng() % 400) + "_SO:"); break;
      }
    }
    Write(path, bytes);
    TAafFile f(path);
    for (int i = 0; i < f.RecordCount(); ++i) {
      auto h = f.ReadRecord(i);
      ASSERT_TRUE(h);
      (void)h->IsFaultyRecord();
      (void)h->GetHorKind();
      (void)h->GetAafName();
      (void)h->GetComment();
      (void)GetAafB93Value(h.get(), 1);
      // What the writer gives reads back as the same record.
      const std::string text = AafRecordText(*h);
      std::vector<std::string> lines;
      // Relies on the written text ending with a line break, so find succeeds for each line.
      // Unlike Parse, it adds no empty line after the last break.
      for (size_t a = 0, b; a < text.size(); a = b + 2) {
        b = text.find("\r\n", a);
        lines.push_back(text.substr(a, b - a));
      }
      auto again = ParseAafRecord(lines);
      again->Analyse();
      // The second writing is compared with the first, not with the damaged bytes, because parsing
      // and writing may drop or cut parts of a damaged record.
      ASSERT_EQ(AafRecordText(*again), text) << "round " << round << " record " << i;
      // First and Last are both inclusive byte positions, hence the + 1. The raw text must keep
      // its full length even where the parsed record was cut.
      EXPECT_EQ(f.GetRecordText(i).size(), static_cast<size_t>(f.Records()[i].Last - f.Records()[i].First + 1));
    }
    ASSERT_EQ(Read(path), bytes) << "round " << round;
  }
}

}  // namespace
