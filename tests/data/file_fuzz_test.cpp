// Malformed horoscope files: truncated, with wrong lengths, in the wrong
// code page, with huge fields, and randomly mutated. Opening and reading them
// must never crash, must end in a sound result or a reported error, and must
// never change the file. The mutations are seeded, so a failure repeats.
#include "data/aaf_file.h"

#include <gtest/gtest.h>

#include "calc/horoscope.h"
#include "core/codepage.h"
#include "core/exceptions.h"
#include "data/dat_file.h"
#include "fuzz_budget.h"
#include "hor_file_fixture.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Records as this program and others write them.
const std::string kSeedAaf =
    "#A93:Meier,Anna,*,1.2.1960,12:30,M\x81nchen,D\r\n"
    "#B93:2436966.97917,48N08,11E35,-1:00,*\r\n"
    "#ZNAM:MEZ\r\n"
    "#COM:erste Zeile\r\nzweite Zeile\r\n"
    "#SRC:Geburtsurkunde\r\n"
    "#IX_DALVOS:A,B,,,,\r\n"
    "#HPOS:PL,10Ar00,2Ta00,3Ge00,4Cp00,5Aq00,6Pi00\r\n"
    "#LPOS:So10Ar00,Mo12Ta30\r\n"
    "\r\n"
    "#A93:X,Y,*,1.1.2000,*,P,D\r\n"
    "#INFO_DALVOS:SUB=1\r\n"
    "  #SUB1_SO:^,^,*,1.1.2001,10:00,^,^\r\n"
    "  #B93:2451910.91667,*,*,*,*\r\n"
    "\r\n"
    "#A93:C,X,CO,1.1.2000,*,P,D\r\n"
    "#SUB1_PA:A,B,*,2.2.1950,*,Q,D\r\n"
    "#SUB1_PA:C,D,*,3.3.1951,*,Q,D\r\n"
    "#XYZ_OTHER:kept,as,is\r\n"
    "#HPOSX:foreign\r\n"
    "\r\n"
    "#:\r\n"
    "free text after the end key\r\n"
    "#a93:klein,geschrieben,*,5.6.1970,7:08,Ort,F\r\n";

// One mutation of a file's bytes.
std::string Mutate(std::mt19937& rng, std::string s)
{
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  static const std::vector<std::string> kTokens = {
      "#A93:", "#B93:", "#:", "#SUB1_SO:", "#SUB300_LU:", "#SUB999_X:", "#SUB_:", "#COM:", "#INFO_DALVOS:SUB=1",
      "#IX_DALVOS:", "#HPOS:", "#LPOS:", "\r", "\n", "\r\n", ",", "*", "^", "=", "#", ":", "\x1a", std::string(1, '\0'),
      "\t", "99.99.9999", "25:61", "999N99", "1e308", "-", "\xff\xfe"};
  switch (pick(9)) {
    case 0:  // flip a byte
      if (!s.empty()) s[pick(s.size())] = static_cast<char>(pick(256));
      break;
    case 1:  // insert a token
      s.insert(pick(s.size() + 1), kTokens[pick(kTokens.size())]);
      break;
    case 2:  // delete a range
      if (!s.empty()) {
        const size_t a = pick(s.size());
        s.erase(a, pick(64) + 1);
      }
      break;
    case 3:  // duplicate a range
      if (!s.empty()) {
        const size_t a = pick(s.size());
        const std::string part = s.substr(a, pick(200) + 1);
        s.insert(pick(s.size() + 1), part);
      }
      break;
    case 4:  // truncate
      s.resize(pick(s.size() + 1));
      break;
    case 5:  // a huge field
      s.insert(pick(s.size() + 1), std::string(20000 + pick(30000), static_cast<char>('A' + pick(26))));
      break;
    case 6:  // control characters
      for (int i = 0; i < 5; ++i) s.insert(pick(s.size() + 1), 1, static_cast<char>(pick(32)));
      break;
    case 7:  // line ends of another system
      for (char& c : s)
        if (c == '\r' && pick(2) == 0) c = '\n';
      break;
    default:  // random bytes
      for (int i = 0, n = static_cast<int>(pick(40)); i < n; ++i) s.insert(pick(s.size() + 1), 1, static_cast<char>(pick(256)));
      break;
  }
  return s;
}

// Reads everything an AAF file offers through the record model; returns the
// number of records.
int ExerciseAafRecords(const std::string& path)
{
  TAafFile file(path);
  for (int n = 0; n < file.RecordCount(); ++n) {
    const std::string raw = file.GetRecordText(n);
    EXPECT_FALSE(raw.empty());
    auto rec = file.ReadRecord(n);
    if (!rec) {
      ADD_FAILURE() << "record " << n << " not read";
      continue;
    }
    const TAafRecordCheck check = CheckAafRecordContent(*rec);
    (void)rec->GetHorKind();
    (void)rec->GetAafName();
    (void)rec->GetAafVorname();
    (void)rec->GetAafPlace();
    (void)rec->GetComment();
    (void)rec->GetIndexCode(3);
    (void)rec->GetHouseSystem();
    (void)rec->GetHouseValue();
    for (int f = 1; f <= 13; ++f) (void)GetAafB93Value(rec.get(), f);
    (void)AafRecordText(*rec);
    if (check != TAafRecordCheck::Sound) {
      EXPECT_EQ(rec->Next(), nullptr);
    }
  }
  return file.RecordCount();
}

// Everything the file window asks of a file, for every record.
void ExerciseFileObject(CHorDatei& f)
{
  for (int n = 0; n < f.Count(); ++n) {
    (void)f.GetFullName(n);
    (void)f.GetName(n);
    (void)f.GetVorname(n);
    (void)f.GetQuelle(n);
    (void)f.GetOrt(n);
    (void)f.GetIndexCode(n, 0);
    std::string memo;
    f.LoadNotes(n, memo);
    std::unique_ptr<THorBasis> h = f.GetHoroscope(n);
    if (h) h->SetStored(1);
  }
}

// One mutation of a data file: bytes of records changed, lengths of its
// short strings out of range, its rotation byte, or a size that is no
// multiple of the record.
std::string MutateDat(std::mt19937& rng, std::string s)
{
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const size_t records = s.size() / kARecSize;
  if (records == 0) return s;
  const size_t base = pick(records) * kARecSize;
  switch (pick(6)) {
    case 0:
      for (int i = 0, n = 1 + static_cast<int>(pick(20)); i < n; ++i) s[base + pick(kARecSize)] = static_cast<char>(pick(256));
      break;
    case 1:  // short-string lengths beyond their fields
      for (size_t off : {size_t{0}, size_t{60}, size_t{101}, size_t{146}}) s[base + off] = static_cast<char>(200 + pick(56));
      break;
    case 2:  // rotation amount
      s[base + 331] = static_cast<char>(pick(256));
      break;
    case 3:  // kind code
      s[base + 189] = static_cast<char>(pick(256));
      s[base + 190] = static_cast<char>(pick(256));
      break;
    case 4:  // a whole record of one byte
      std::fill(s.begin() + static_cast<long>(base), s.begin() + static_cast<long>(base + kARecSize), static_cast<char>(pick(256)));
      break;
    default:  // a size that is no multiple of the record
      if (pick(2) == 0)
        s.resize(s.size() - 1 - pick(kARecSize - 1));
      else
        s += std::string(1 + pick(kARecSize - 1), 'x');
      break;
  }
  return s;
}

struct TMalformedCase {
  const char* Name;
  std::string Bytes;
};

class FileFuzzTest : public HorFileTest {
protected:
  // Opens the bytes as an AAF file and reads it whole; the file must stay
  // as it was. Errors the program reports (too many records, input and
  // output) are answers too.
  void CheckAafBytes(const std::string& bytes, const std::string& what)
  {
    const std::string path = P("fuzz.AAF");
    Write(path, bytes);
    try {
      ExerciseAafRecords(path);
    } catch (const Exception& e) {
      (void)e;
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": unexpected " << e.what();
    }
    EXPECT_EQ(Read(path), bytes) << what;
    // And through the file class, as the file window reads it.
    try {
      std::unique_ptr<CHorDatei> f = OpenHorDatei(path, 0);
      ASSERT_TRUE(f) << what;
      ExerciseFileObject(*f);
      EXPECT_EQ(f->ChangedCount(), 0) << what;
    } catch (const EAafOverSizeError&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": unexpected " << e.what();
    }
    EXPECT_EQ(Read(path), bytes) << what;
  }

  // Opens the bytes as a data file and reads every record. A file that ends
  // in part of a record opens with its whole records; a record changes on
  // disk only by the repair of a record stored with a stray rotation byte:
  // its own bytes, plain, with the rotation tail cleared.
  void CheckDatBytes(const std::string& bytes, const std::string& what)
  {
    const std::string path = P("fuzz.DAT");
    Write(path, bytes);
    try {
      std::unique_ptr<CHorDatei> f = OpenHorDatei(path, 0);
      EXPECT_TRUE(f) << what;
      if (f) { EXPECT_EQ(f->Count(), static_cast<int>(bytes.size() / kARecSize)) << what; }
      if (f) ExerciseFileObject(*f);
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": unexpected " << e.what();
    }
    const std::string after = Read(path);
    ASSERT_EQ(after.size(), bytes.size()) << what;
    for (size_t k = 0; k * kARecSize < bytes.size(); ++k) {
      const std::string was = bytes.substr(k * kARecSize, kARecSize);
      const std::string now = after.substr(k * kARecSize, kARecSize);
      if (now == was) continue;
      std::string repaired = was;
      std::fill(repaired.begin() + 330, repaired.end(), '\0');
      EXPECT_EQ(now, repaired) << what << " record " << k;
    }
  }
};

TEST_F(FileFuzzTest, MalformedAafInputsAreReadWithoutChange)
{
  const std::string utf8Seed = Oem850ToUtf8(kSeedAaf);
  const std::vector<TMalformedCase> cases = {
      {"Empty", ""},
      {"OnlyEndKey", "#:\r\n"},
      {"NoLineBreakAtEnd", "#A93:a,b,*,1.1.2000,*,*,*"},
      {"LoneCr", "#A93:a,b,*,1.1.2000,*,*,*\r#B93:1,2,3,4,5\r"},
      {"LfOnly", "#A93:a,b,*,1.1.2000,*,*,*\n#COM:x\ny\n"},
      {"WrongCodePage", utf8Seed},
      {"NulBytes", [] {
         static const char k[] = "#A93:a\0b,c,*,1.1.2000,*,*,*\r\n";
         return std::string(k, sizeof k - 1);
       }()},
      {"HugeValue", "#A93:" + std::string(70000, 'x') + ",b,*,1.1.2000,*,*,*\r\n#COM:" + std::string(40000, 'y') + "\r\n"},
      {"HugeKey", "#" + std::string(50000, 'K') + ":v\r\n#A93:a,b,*,1.1.2000,*,*,*\r\n"},
      {"ManyContinuationLines", "#A93:a,b,*,1.1.2000,*,*,*\r\n#COM:" + [] {
         std::string s;
         for (int i = 0; i < 3000; ++i) s += "Zeile\r\n";
         return s;
       }()},
      {"DeepSubRecords", [] {
         std::string s = "#A93:a,b,*,1.1.2000,*,*,*\r\n";
         for (int i = 1; i <= 310; ++i) s += "#SUB" + std::to_string(i) + "_SO:^,^,*,1.1.2000,*,^,^\r\n";
         return s;
       }()},
      {"SolarReturnAeonsAway", "#A93:X,Y,*,1.1.2000,*,P,D\r\n#INFO_DALVOS:SUB=1\r\n"
                               "  #SUB1_SO:^,^,*,1.1.2001,10:00,^,^\r\n  #B93:2451910916670.5,*,*,*,*\r\n\r\n#:\r\n"},
      {"ManyCommas", "#A93:" + std::string(30000, ',') + "\r\n#B93:" + std::string(30000, ',') + "\r\n"},
      {"BinaryGarbage", [] {
         std::mt19937 r(7);
         std::string s;
         for (int i = 0; i < 5000; ++i) s += static_cast<char>(r() & 0xff);
         return s;
       }()},
  };
  for (const auto& c : cases) CheckAafBytes(c.Bytes, c.Name);
  // Every cut of the seed file.
  for (size_t cut = 0; cut < kSeedAaf.size(); cut += 7) CheckAafBytes(kSeedAaf.substr(0, cut), "cut " + std::to_string(cut));
}

TEST_F(FileFuzzTest, RandomMutationsOfAafFilesNeverCrashOrChangeTheFile)
{
  std::mt19937 rng(20261214);
  dalvos_test::TFuzzBudget budget("mutated exchange files", 400, 400, std::chrono::seconds(0));
  for (int i = 0; budget.More(i); ++i) {
    std::string s = kSeedAaf;
    const int rounds = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < rounds; ++k) s = Mutate(rng, s);
    CheckAafBytes(s, "mutation " + std::to_string(i));
    if (HasFailure()) break;  // the first failing case says enough
  }
}

TEST_F(FileFuzzTest, MalformedAndMutatedDataFilesNeverCrashOrChangeTheirRecords)
{
  std::string seed = Bytes(People(6));
  const std::vector<TMalformedCase> cases = {
      {"Empty", ""},
      {"OneByteShort", seed.substr(0, seed.size() - 1)},
      {"OneByteLong", seed + "x"},
      {"Zeros", std::string(3 * kARecSize, '\0')},
      {"Ones", std::string(3 * kARecSize, '\xff')},
      {"AafInADataFile", kSeedAaf.substr(0, kARecSize * (kSeedAaf.size() / kARecSize))},
  };
  for (const auto& c : cases) CheckDatBytes(c.Bytes, c.Name);
  std::mt19937 rng(1214);
  dalvos_test::TFuzzBudget budget("mutated data files", 300, 300, std::chrono::seconds(0));
  for (int i = 0; budget.More(i); ++i) {
    std::string s = seed;
    const int rounds = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < rounds; ++k) s = MutateDat(rng, s);
    CheckDatBytes(s, "mutation " + std::to_string(i));
    if (HasFailure()) break;
  }
}

TEST_F(FileFuzzTest, TooManyRecordsIsReportedAndTheFileStays)
{
  std::string s;
  for (int i = 0; i <= kAafMaxRecords; ++i) s += "#A93:a\r\n";
  s += "#A93:b\r\n";
  const std::string path = P("big.AAF");
  Write(path, s);
  EXPECT_THROW(TAafFile f(path), EAafOverSizeError);
  EXPECT_THROW(OpenHorDatei(path, 0), EAafOverSizeError);
  EXPECT_EQ(Read(path), s);
}

}  // namespace
