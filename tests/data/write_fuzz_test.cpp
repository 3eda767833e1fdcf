// Horoscope, notes and place files changed and written, not only read:
//
// - exchange and data files converted into each other (and an exchange file
//   appended to itself): every record that was written reads back sound, and
//   every horoscope is either in the new file or named as left out;
// - data files whose note numbers and rotation bytes are damaged, walked
//   without a change: not one byte of a record changes, but for the repair
//   of a record stored with a stray rotation byte;
// - notes files with every kind of line end, written with texts that hold
//   header and key lines: the table kept in memory and a fresh reading of
//   the file agree, and every text reads back as written;
// - user place files whose links run into themselves or in circles: closing
//   the place database ends and leaves a readable file; look-ups in damaged
//   zone tables end.
//
// The inputs are seeded, so a failure repeats. In CTest each target runs a
// few seconds; DALVOS_FUZZ_SECONDS=<n> runs each for n seconds.
#include "data/aaf_file.h"
#include "data/dat_file.h"
#include "data/notes_file.h"
#include "data/place_db.h"

#include <gtest/gtest.h>

#include "atlas_fixture.h"
#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "core/codepage.h"
#include "core/exceptions.h"
#include "fuzz_budget.h"
#include "hor_file_fixture.h"

#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs one input after the other: a fixed number in CTest; in the long mode
// at least as many and then more until its time is up. check answers an
// empty text when the input passed.
void RunInputs(const char* target, int bounded, const std::function<std::string(int)>& check)
{
  dalvos_test::TFuzzBudget budget(target, bounded, bounded, std::chrono::seconds(0));
  for (int count = 0; budget.More(count); ++count) {
    const std::string failure = check(count);
    ASSERT_TRUE(failure.empty()) << target << ", input " << count << ": " << failure;
  }
}

class TPick {
public:
  explicit TPick(uint32_t seed) : Rng(seed) {}
  size_t operator()(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(Rng); }
  template <class T>
  const T& Of(const std::vector<T>& v) { return v[(*this)(v.size())]; }
  std::mt19937 Rng;
};

std::string Escaped(const std::string& s)
{
  std::string r;
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : s.substr(0, 300)) {
    if (c >= 32 && c < 127 && c != '\\') {
      r += static_cast<char>(c);
    } else {
      r += "\\x";
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  if (s.size() > 300) r += "... (" + std::to_string(s.size()) + " bytes)";
  return r;
}

// --- exchange and data files converted --------------------------------------------------

const std::vector<std::string> kAafSeeds = {
    // a radix with every chunk the program writes
    "#A93:Meier,Anna,*,1.2.1960,12:30,M\x81nchen,D\r\n#B93:2436966.97917,48N08,11E35,-1:00,*\r\n#ZNAM:MEZ\r\n"
    "#COM:erste Zeile\r\nzweite Zeile\r\n\\#A93:getippt\r\n#SRC:Geburtsurkunde\r\n#IX_DALVOS:A,B,,,,\r\n"
    "#HPOS:RE,10Ar00,2Ta00,3Ge00,4Cp00,5Aq00,6Pi00\r\n#LPOS:So10Ar00,Mo12Ta30\r\n\r\n",
    // a line without a key after the data line
    "#A93:Huber,Sepp,*,3.4.1950,6:00,Graz,A\r\nSt. Peter\r\n#B93:2433374.70833,47N04,15E26,-1:00,*\r\n\r\n",
    // a transit with its event and house system in a sub-record
    "#A93:*,*,*,1.2.1960,12:30,Ort,D\r\n#B93:2436966.97917,48N08,11E35,-1:00,*\r\n#INFO_DALVOS:SUB=1\r\n"
    "  #SUB1_TR:Meier,Anna,*,1.2.2000,12:00,Ort,D\r\n  #B93:2451576.97917,48N08,11E35,-1:00,*\r\n"
    "  #HPOS:RE,10Ar00,2Ta00,3Ge00,4Cp00,5Aq00,6Pi00\r\n\r\n",
    // a composite of two members
    "#A93:C,X,CO,1.1.2000,*,P,D\r\n#B93:*,50N00,10E00,*,*\r\n#SUB1_PA:A,B,*,2.2.1950,10:00,Q,D\r\n"
    "#B93:2433315.875,50N00,10E00,-1:00,*\r\n#SUB1_PA:C,D,*,3.3.1951,11:00,Q,D\r\n#B93:2433708.91667,50N00,10E00,-1:00,*\r\n\r\n",
    // a value past the record's limit, a long comment
    "#A93:Lang,Lotte,*,1.1.1980,10:00,Ort,D\r\n#B93:2444240.875,50N00,10E00,-1:00,*\r\n#COM:" +
        std::string(33000, 'x') + "\r\n\r\n",
    "#A93:Ort,Otto,*,1.1.1980,10:00," + std::string(20000, 'o') + ",D\r\n\r\n",
    // years the two-digit rule and the records' range touch
    "#A93:Alt,Anton,*,1.6.0050,12:00,Rom,I\r\n#B93:*,41N54,12E30,*,L\r\n\r\n",
    "#A93:Zukunft,Zoe,*,1.1.3100,12:00,Berlin,D\r\n#B93:*,52N31,13E24,-1:00,*\r\n\r\n",
    // a surname with the mark of a deleted record behind a blank, a header
    "Kopfzeile eines anderen Programms\r\n#A93: #Raute,Rita,*,5.6.1970,7:08,Ort,F\r\n#B93:2440743.75556,48N50,2E20,-1:00,*\r\n"
    "#:\r\nnachher\r\n",
};

std::string MutateAaf(TPick& pick, std::string s)
{
  static const std::vector<std::string> kTokens = {
      "#A93:", "#B93:", "#:", "#SUB1_SO:", "#SUB1_TR:", "#COM:", "#INFO_DALVOS:SUB=1", "#IX_DALVOS:", "#HPOS:",
      "#HPOS:RE,", "#LPOS:", "\r", "\n", "\r\n", ",", "*", "^", "#", ":", "\\", "\\#A93:x", "\t",
      "1.1.50", "31.12.2999", "0.0.0", "25:61", "999N99", "-5:00", "L", "\x01", "\x1a"};
  switch (pick(8)) {
    case 0:
      if (!s.empty()) s[pick(s.size())] = static_cast<char>(pick(256));
      break;
    case 1:
    case 2:
      s.insert(pick(s.size() + 1), pick.Of(kTokens));
      break;
    case 3:
      if (!s.empty()) s.erase(pick(s.size()), pick(40) + 1);
      break;
    case 4:
      if (!s.empty()) {
        const std::string part = s.substr(pick(s.size()), pick(200) + 1);
        s.insert(pick(s.size() + 1), part);
      }
      break;
    case 5:
      s.insert(pick(s.size() + 1), std::string(30000 + pick(5000), 'w'));
      break;
    case 6:
      for (char& c : s)
        if (c == '\r' && pick(2) == 0) c = '\n';
      break;
    default:
      s += pick.Of(kAafSeeds);
      break;
  }
  return s;
}

std::vector<TARec> DatSeed()
{
  std::vector<TARec> recs;
  for (int i = 0; i < 5; ++i) {
    TArecData d;
    d.First = "Vorname" + std::to_string(i);
    d.Surname = "Name" + std::to_string(i);
    d.Place = "Wien";
    d.Country = "A";
    d.Zone = "MEZ";
    d.LocalDay = 1 + i;
    d.LocalMonth = 1 + i;
    d.LocalYear = 1950 + 10 * i;
    d.LocalHour = 12.0;
    d.UtHour = 11.0;
    d.DayJd = DateToJD(d.LocalDay, d.LocalMonth, d.LocalYear, CalendarOfDate(d.LocalDay, d.LocalMonth, d.LocalYear));
    d.BirthDayJd = d.DayJd;
    d.Longitude = 16.37;
    d.Latitude = 48.21;
    d.HouseSystem = 5;
    TARec rec;
    StoreArecData(d, rec);
    recs.push_back(rec);
  }
  // An all-zero record and one whose day number is not that of its date.
  recs.push_back(TARec{});
  TARec wrong = recs[1];
  ArecSetReal48(wrong, kArecDay, ArecGetReal48(wrong, kArecDay) + 300);
  recs.push_back(wrong);
  return recs;
}

std::string MutateDat(TPick& pick, std::string s)
{
  const size_t records = s.size() / kARecSize;
  if (records == 0) return s;
  const size_t base = pick(records) * kARecSize;
  switch (pick(6)) {
    case 0:
      for (int i = 0, n = 1 + static_cast<int>(pick(8)); i < n; ++i) s[base + pick(kARecSize)] = static_cast<char>(pick(256));
      break;
    case 1: {  // a text field with a control character
      static const size_t kTexts[] = {22, 102, 147, 172};
      const size_t at = base + kTexts[pick(4)] + pick(3);
      s[at] = static_cast<char>(pick(32));
      break;
    }
    case 2:  // a year, a day or a month out of range
      s[base + 195 + pick(4)] = static_cast<char>(pick(256));
      break;
    case 3:
      s[base + 331] = static_cast<char>(pick(256));
      break;
    case 4:
      s[base + 189] = static_cast<char>(pick(40));
      s[base + 190] = 0;
      break;
    default:
      s += s.substr(base, kARecSize);
      break;
  }
  return s;
}

class WriteFuzzTest : public HorFileTest {
protected:
  TDefaultHoroscopeSettings settings_;
  void SetUp() override { SetHoroscopeSettings(&settings_); }
  void TearDown() override { SetHoroscopeSettings(nullptr); }

  // Horoscopes that the last conversion named as left out.
  int LeftOut()
  {
    int n = 0;
    for (const TMessageLayout& m : dialogs_->Messages) {
      const size_t at = m.Message.find(" Horoskop");
      if (at != std::string::npos && m.Message.find("übernommen") != std::string::npos)
        n += std::atoi(m.Message.substr(0, at).c_str());
    }
    dialogs_->Messages.clear();
    return n;
  }

  // Every record of the file reads back sound; the number of records.
  std::string SoundCount(const std::string& path, int& count)
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(path, 0);
    if (!f) return "cannot open " + path;
    count = f->Count();
    for (int n = 0; n < f->Count(); ++n) {
      const std::string name = f->GetFullName(n);
      if (f->TestState(n, hsFaulty)) return "record " + std::to_string(n) + " of " + path + " is faulty (" + name + ")";
      if (std::unique_ptr<THorBasis> h = f->GetHoroscope(n)) h->SetStored(1);
    }
    return {};
  }

  // The file converted into the other format and back again.
  std::string Convert(const std::string& path, int kind, const std::string& target)
  {
    std::unique_ptr<CHorDatei> source;
    try {
      source = OpenHorDatei(path, 0);
    } catch (const EAafOverSizeError&) {
      return {};
    }
    if (!source) return "cannot open " + path;
    const int before = source->Count();
    dialogs_->Messages.clear();
    std::unique_ptr<CHorDatei> created;
    try {
      source->SaveAsKind(target, kind, created);
    } catch (const std::exception& e) {
      return std::string("conversion threw: ") + e.what();
    }
    if (!created) return "no file made: " + target;
    created.reset();
    const int leftOut = LeftOut();
    int count = 0;
    std::string failure = SoundCount(target, count);
    if (!failure.empty()) return failure;
    if (count + leftOut != before)
      return std::to_string(before) + " horoscopes, " + std::to_string(count) + " written, " +
             std::to_string(leftOut) + " named as left out";
    return {};
  }

  // Every sound horoscope of an exchange file appended to it once more.
  std::string AppendToItself(const std::string& path)
  {
    std::unique_ptr<CHorDatei> f;
    try {
      f = OpenHorDatei(path, 0);
    } catch (const EAafOverSizeError&) {
      return {};
    }
    if (!f) return "cannot open " + path;
    const int before = f->Count();
    int appended = 0;
    dialogs_->Messages.clear();
    for (int n = 0; n < before; ++n) {
      (void)f->GetFullName(n);
      if (f->TestState(n, hsFaulty)) continue;
      std::unique_ptr<THorBasis> h = f->GetHoroscope(n);
      if (!h) continue;
      try {
        if (f->Append(*h)) ++appended;
      } catch (const Exception&) {
        // a chart the ephemeris cannot compute is not stored
      }
      h->SetStored(1);
    }
    if (!f->Save()) return "save failed";
    f.reset();
    int count = 0;
    const std::string failure = SoundCount(path, count);
    if (!failure.empty()) {
      // Records that were faulty before stay so; only the appended ones count.
      std::unique_ptr<CHorDatei> g = OpenHorDatei(path, 0);
      for (int n = before; g && n < g->Count(); ++n) {
        (void)g->GetFullName(n);
        if (g->TestState(n, hsFaulty)) return "appended record " + std::to_string(n) + " is faulty";
      }
    }
    if (count != before + appended) return "appended records lost";
    return {};
  }
};

TEST_F(WriteFuzzTest, ConvertedAndAppendedRecordsReadBackSound)
{
  TPick pick(1947);
  const std::vector<TARec> datSeed = DatSeed();
  RunInputs("Umwandlung", 200, [&](int i) -> std::string {
    if (i % 3 != 2) {
      std::string bytes = i < static_cast<int>(kAafSeeds.size()) ? kAafSeeds[static_cast<size_t>(i)] : pick.Of(kAafSeeds);
      if (i >= static_cast<int>(kAafSeeds.size()))
        for (int k = 0, n = 1 + static_cast<int>(pick(4)); k < n; ++k) bytes = MutateAaf(pick, bytes);
      Write(P("in.AAF"), bytes);
      for (const char* name : {"in.DAT", "in.NTZ", "back.AAF", "same.AAF"}) QFile::remove(QString::fromStdString(P(name)));
      std::string failure = Convert(P("in.AAF"), 1, P("in.DAT"));
      if (failure.empty() && QFile::exists(QString::fromStdString(P("in.DAT"))))
        failure = Convert(P("in.DAT"), 2, P("back.AAF"));
      if (failure.empty()) {
        Write(P("same.AAF"), bytes);
        failure = AppendToItself(P("same.AAF"));
      }
      return failure.empty() ? failure : failure + "\n  file: \"" + Escaped(bytes) + "\"";
    }
    std::string bytes = Bytes(datSeed);
    for (int k = 0, n = 1 + static_cast<int>(pick(4)); k < n; ++k) bytes = MutateDat(pick, bytes);
    Write(P("in.DAT"), bytes);
    for (const char* name : {"in.NTZ", "in.AAF", "back.DAT", "back.NTZ"}) QFile::remove(QString::fromStdString(P(name)));
    std::string failure = Convert(P("in.DAT"), 2, P("in.AAF"));
    if (failure.empty()) failure = Convert(P("in.AAF"), 1, P("back.DAT"));
    return failure.empty() ? failure : failure + "\n  data file of " + std::to_string(bytes.size() / kARecSize) + " records";
  });
}

// --- data files walked without a change ------------------------------------------------------

TEST_F(WriteFuzzTest, ReadingADataFileChangesNoRecord)
{
  std::vector<TARec> seed;
  for (int i = 0; i < 12; ++i) seed.push_back(Person("V" + std::to_string(i), "N" + std::to_string(i), 1950 + i, i < 6 ? i + 1 : 0));
  // Sections 1, 2, 3 and 5 exist; records name 4 and 6 too.
  std::string notes;
  for (int n : {1, 2, 3, 5}) notes += "[Notiz" + std::to_string(n) + "]\r\nNotiz " + std::to_string(n) + "\r\nzweite Zeile\r\n";
  TPick pick(338);
  RunInputs("Lesen", 150, [&](int) -> std::string {
    std::vector<TARec> recs = seed;
    // Sometimes more records than the cache holds, so that reading pushes
    // records out of it.
    if (pick(4) == 0)
      while (recs.size() < 300) recs.push_back(seed[pick(seed.size())]);
    for (int k = 0, n = 1 + static_cast<int>(pick(8)); k < n; ++k) {
      TARec& r = recs[pick(recs.size())];
      switch (pick(4)) {
        case 0: ArecSetUInt16(r, kArecNoteNumber, static_cast<uint16_t>(std::vector<int>{0, 1, 4, 6, 7, 300, 65535}[pick(7)])); break;
        case 1: r[kArecRotation] = static_cast<uint8_t>(std::vector<int>{0, 1, 2, 5, 7, 200, 255}[pick(7)]); break;
        case 2: {
          TARec plain = r;
          plain[kArecRotation] = static_cast<uint8_t>(2 + pick(20));
          r = RotateRecordForFile(plain);
          break;
        }
        default: r[pick(kARecSize)] = static_cast<uint8_t>(pick(256)); break;
      }
    }
    const std::string bytes = Bytes(recs);
    Write(P("walk.DAT"), bytes);
    Write(P("walk.NTZ"), notes);
    {
      CDatDatei f;
      if (!f.Open(P("walk.DAT"), 0)) return "cannot open";
      std::vector<int> order;
      for (int n = 0; n < f.Count(); ++n) order.push_back(n);
      std::shuffle(order.begin(), order.end(), pick.Rng);
      for (int k = 0; k < 40 && !order.empty(); ++k) order.push_back(order[pick(order.size())]);
      for (int n : order) {
        (void)f.GetFullName(n);
        (void)f.GetVorname(n);
        (void)f.GetQuelle(n);
        (void)f.GetOrt(n);
        (void)f.GetIndexCode(n, 0);
        std::string memo;
        f.LoadNotes(n, memo);
        if (std::unique_ptr<THorBasis> h = f.GetHoroscope(n)) h->SetStored(1);
      }
    }
    const std::string after = Read(P("walk.DAT"));
    if (after.size() != bytes.size()) return "the file changed its size";
    for (size_t k = 0; k < recs.size(); ++k) {
      const std::string was = bytes.substr(k * kARecSize, kARecSize);
      const std::string now = after.substr(k * kARecSize, kARecSize);
      if (now == was) continue;
      // The one write a read may make: a record with a stray rotation byte,
      // repaired to its own bytes with the rotation tail cleared.
      TARec stored;
      std::copy(was.begin(), was.end(), stored.Bytes.begin());
      const TARec asRead = stored[kArecRotation] >= 2 ? UnrotateRecordFromFile(stored) : stored;
      TARec repaired = stored;
      std::fill(repaired.Bytes.begin() + 330, repaired.Bytes.end(), 0);
      const bool repair = stored[kArecRotation] >= 2 && !IsRecordWellFormed(asRead) && IsRecordWellFormed(repaired);
      if (!repair || now != Bytes(repaired)) return "record " + std::to_string(k) + " changed by reading";
    }
    if (Read(P("walk.NTZ")) != notes) return "the notes file changed";
    return {};
  });
}

// --- notes files written ----------------------------------------------------------------------

TEST_F(WriteFuzzTest, NotesInMemoryAgreeWithAFreshReadingAndReadBackAsWritten)
{
  const std::vector<std::string> seeds = {
      "",
      "[Notiz1]\r\neins\r\n[Notiz2]\r\nzwei\r\n",
      "[Notiz1]\neins\nzwei\n\n[Notiz3]\ndrei\n",
      "[Notiz1]\reins\r[Notiz2]\rzwei",
      "Text vor allem\n[Notiz4]\r\na\nb\r\n[Notiz1]\n\r\nx\r",
      "[Notiz1]\r\n[Notiz2]\r\n\r\n[Notiz 7\r\n[Hallo]\r\n[Notiz3]",
      "[Notiz1]\r\nDaten\r\n--------------------------------------\r\nText\r\n",
  };
  const std::vector<std::string> pieces = {"Zeile", "[Notiz1]", " [Notiz2]", "  [Notiz3] x", "[Notiz", "[Notiz9",
                                           "#A93:x,y,*,1.1.2000,*,*,*", "\\#A93:", "[Hallo]", "Ä ü ß", "", "  ", "\t",
                                           "--------------------------------------"};
  const std::vector<std::string> ends = {"\r\n", "\n", "\r"};
  TPick pick(3105);
  auto text = [&] {
    std::string t;
    for (int i = 0, n = static_cast<int>(pick(6)); i < n; ++i) {
      if (i) t += pick.Of(ends);
      t += pick.Of(pieces);
    }
    return t;
  };
  auto trimmed = [](std::string t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n')) t.pop_back();
    return t;
  };
  const std::string path = P("fuzz.NTZ");
  RunInputs("Notizen", 80, [&](int i) -> std::string {
    std::string bytes = i < static_cast<int>(seeds.size()) ? seeds[static_cast<size_t>(i)] : pick.Of(seeds);
    if (!bytes.empty() && pick(3) == 0) bytes.insert(pick(bytes.size() + 1), pick.Of(ends));
    if (bytes.empty()) QFile::remove(QString::fromStdString(path)); else Write(path, bytes);
    TNotizFile f(path);
    std::map<int32_t, std::string> written;
    std::string step, history;
    auto agree = [&]() -> std::string {
      TNotizFile fresh(path);
      if (fresh.Sections().size() != f.Sections().size())
        return "after " + step + ": " + std::to_string(f.Sections().size()) + " sections kept, " +
               std::to_string(fresh.Sections().size()) + " read";
      for (size_t k = 0; k < f.Sections().size(); ++k) {
        const TIndex& a = f.Sections()[k];
        const TIndex& b = fresh.Sections()[k];
        if (a.Number != b.Number || a.BracketPos != b.BracketPos || a.FirstPos != b.FirstPos || a.LastPos != b.LastPos)
          return "after " + step + ": section " + std::to_string(k) + " differs from a fresh reading";
      }
      for (const auto& [number, expect] : written) {
        int32_t n = number;
        std::string got;
        f.ReadSection(n, got);
        if (got != expect) return "after " + step + ": section " + std::to_string(number) + " reads \"" + Escaped(got) +
                                  "\", written \"" + Escaped(expect) + "\"";
      }
      return {};
    };
    std::string failure = agree();
    for (int k = 0, n = 1 + static_cast<int>(pick(8)); k < n && failure.empty(); ++k) {
      const std::string t = text();
      int32_t number = 0;
      if (!f.Sections().empty() && pick(2) == 0) number = f.Sections()[pick(f.Sections().size())].Number;
      const bool remove = number != 0 && pick(4) == 0;
      step = (remove ? "deleting " : "writing \"" + Escaped(t) + "\" as ") + std::to_string(number);
      history += "\n  " + step;
      if (remove) {
        written.erase(number);
        f.DeleteSection(number);
      } else {
        const int32_t before = number;
        f.WriteSection(number, t);
        written.erase(before);
        if (number != 0) written[number] = trimmed(t);
      }
      failure = agree();
    }
    return failure.empty() ? failure : failure + "\n  file: \"" + Escaped(bytes) + "\"" + history;
  });
}

// --- user place and zone files ---------------------------------------------------------------------

// Runs work in a process of its own and stops it when it has not ended
// after a minute: a look-up or a closing that never ends fails its input and
// leaves no process behind, instead of holding the whole run until CTest
// gives up on it. The minute is far beyond what any input needs, even on a
// slow sanitizer build; no input is judged by its speed. work answers its
// exit code; an empty text means it ended with 0.
std::string InChildUnlessItHangs(const std::function<int()>& work)
{
  constexpr int kWatchdogSeconds = 60;
  const pid_t child = fork();
  if (child == 0) {
    int code = 3;
    try {
      code = work();
    } catch (...) {
    }
    _exit(code);
  }
  if (child < 0) return "no process";
  int status = -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kWatchdogSeconds);
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return "did not end within " + std::to_string(kWatchdogSeconds) + " seconds";
  }
  if (ended < 0) return "lost its process";
  if (!WIFEXITED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  if (WEXITSTATUS(status) != 0) return "an unexpected error, code " + std::to_string(WEXITSTATUS(status));
  return {};
}


TEST(PlaceFileFuzz, ClosingThePlaceDatabaseEndsAndLeavesAReadableFile)
{
  const std::vector<std::string> names = {"Eins", "Eins", "Zwei", "Drei", "AAAAAAAAAAAA", "ZZZZZZZZZZZZ", "Berlin"};
  TPick pick(3142);
  RunInputs("Ortsdatei", 50, [&](int) -> std::string {
    AtlasFolders f;
    const int count = 2 + static_cast<int>(pick(14));
    std::vector<uint8_t> file;
    for (int k = 0; k < count; ++k) {
      auto link = [&] {
        switch (pick(6)) {
          case 0: return k;                                  // itself
          case 1: return 0;
          case 2: return static_cast<int>(pick(3)) - 3;      // before the file
          case 3: return count + static_cast<int>(pick(3));  // behind it
          default: return static_cast<int>(pick(static_cast<size_t>(count)));
        }
      };
      const double lon = static_cast<double>(pick(2));
      AppendRecord(file, k == 0 ? "AAAAAAAAAAAA" : pick.Of(names), lon, lon, pick(3) ? "D" : "", 255, link(), link());
    }
    // A head whose prev names an early record, so that the rebuild runs.
    if (pick(2) == 0) {
      file[33] = static_cast<uint8_t>(pick(3));
      file[34] = 0;
      for (int k = 0; k < 10; ++k) AppendRecord(file, pick.Of(names), 1, 1, "D", 255, 0, 0);
    }
    WriteAll(f.User("orte.dtx"), file);
    const std::string atlas = pick(2) ? std::string() : f.User("no-atlas");
    // Errors reading a damaged file are answers; the closing must end.
    const std::string failure = InChildUnlessItHangs([&] {
      {
        COrtSet db(f.Resolver(atlas), f.Backup());
        try {
          db.LookupPlace(pick.Of(names), '=');
          for (int k = 0; k < 6; ++k) db.LookupPlace("", pick(2) ? '>' : '<');
          std::vector<TPlaceRecord> around;
          db.PlacesAroundName("Eins", around, -3, 3);
          if (db.PlaceSource == TPlaceSource::User && pick(2) == 0) db.UnlinkUserPlace();
          if (pick(3) == 0) {
            COrt place;
            place.SetName("Neuort");
            place.CountryCode = "D";
            db.InsertUserPlace(place);
          }
        } catch (const EInOutError&) {
        }
      }
      // Whatever the closing made of it, the file is read again.
      COrtSet again(f.Resolver(atlas));
      try {
        again.LookupPlace("Zwei", '=');
        for (int k = 0; k < 4; ++k) again.LookupPlace("", '>');
      } catch (const EInOutError&) {
      }
      return 0;
    });
    if (!failure.empty()) return "closing the place database: " + failure;
    // A rebuilt file (the old one went to the backup) is a sound chain: from
    // the head along the links every record once, to the tail.
    if (std::filesystem::exists(f.Backup() + "/orte.~dt")) {
      const std::vector<uint8_t> after = ReadAll(f.User("orte.dtx"));
      const int n = static_cast<int>(after.size() / kPlaceRecordSize);
      if (n < 2 || after.size() % kPlaceRecordSize != 0) return "a rebuilt file of " + std::to_string(after.size()) + " bytes";
      const TPlaceRecord head = TPlaceRecord::FromBytes(after.data());
      if (head.name != "AAAAAAAAAAAA" || head.next != 1 || head.prev != n - 1) return "a rebuilt file without its head";
      for (int k = 1; k < n; ++k) {
        const TPlaceRecord r = TPlaceRecord::FromBytes(after.data() + k * kPlaceRecordSize);
        if (r.prev != k - 1 || r.next != (k == n - 1 ? 0 : k + 1))
          return "a rebuilt file whose links do not run from head to tail (record " + std::to_string(k) + ")";
      }
      if (TPlaceRecord::FromBytes(after.data() + (n - 1) * kPlaceRecordSize).name != "ZZZZZZZZZZZZ")
        return "a rebuilt file without its tail";
    }
    return {};
  });
}

// The zone tables of the atlas and the user zone file damaged: links of the
// zone-change table that point anywhere (into themselves, out of the file),
// skip records that point back. Every look-up ends.
TEST(PlaceFileFuzz, ZoneLookUpsInDamagedZoneFilesEnd)
{
  const std::string shipped = std::string(DALVOS_RESOURCE_DIR) + "/atlas/";
  const std::vector<uint8_t> cnt = ReadAll(shipped + "CNT_QD.55");
  const std::vector<uint8_t> zon = ReadAll(shipped + "ZON_QD.55");
  const std::vector<uint8_t> ttx = ReadAll(shipped + "TTX_QD.55");
  const std::vector<uint8_t> tta = ReadAll(shipped + "TTA_QD.55");
  const std::vector<uint8_t> userZones = ReadAll(std::string(DALVOS_RESOURCE_DIR) + "/user/zeitzone.dtx");
  struct TPlace {
    const char* name;
    const char* country;
    double lon, lat;
  };
  const std::vector<TPlace> places = {{"Berlin", "D", 13.41, 52.52},      {"New York City", "USA", -74.01, 40.71},
                                      {"München", "D", 11.575, 48.137},   {"Sydney", "AUS", 151.21, -33.87},
                                      {"Nirgendwo", "D", 1.0, 1.0},       {"Irgendwo", "", -170.0, -80.0}};
  TPick pick(3141);
  RunInputs("Zonen", 40, [&](int) -> std::string {
    AtlasFolders f;
    const std::string atlas = f.User("atlas");
    std::filesystem::create_directories(atlas);
    std::filesystem::create_symlink(shipped + "ORT_QD.55", atlas + "/ORT_QD.55");
    auto damaged = [&](std::vector<uint8_t> bytes, int recordSize, int edits) {
      for (int k = 0; k < edits && !bytes.empty(); ++k) {
        const size_t at = pick(bytes.size() / recordSize) * recordSize;
        switch (pick(4)) {
          case 0: bytes[at] = 255; break;  // a link record
          case 1: PutInt32(&bytes[at + 1 < bytes.size() ? at + 1 : at], static_cast<int32_t>(pick(1u << 20)) - 1000); break;
          case 2: bytes[at + pick(recordSize)] = static_cast<uint8_t>(pick(256)); break;
          default: PutInt32(&bytes[at + 1 < bytes.size() ? at + 1 : at], static_cast<int32_t>(at / recordSize)); break;
        }
      }
      return bytes;
    };
    WriteAll(atlas + "/CNT_QD.55", damaged(cnt, 113, static_cast<int>(pick(3))));
    WriteAll(atlas + "/ZON_QD.55", damaged(zon, 49, static_cast<int>(pick(6))));
    WriteAll(atlas + "/TTX_QD.55", damaged(ttx, 15, static_cast<int>(pick(6))));
    WriteAll(atlas + "/TTA_QD.55", damaged(tta, 5, static_cast<int>(pick(40))));
    std::vector<uint8_t> user = userZones;
    for (int k = 0, n = static_cast<int>(pick(10)); k < n && user.size() >= 49; ++k) {
      const size_t at = pick(user.size() / 49) * 49;
      if (pick(2))
        PutInt16(&user[at + 47], static_cast<int16_t>(static_cast<int>(pick(user.size() / 49 + 4)) - 2));
      else
        PutInt16(&user[at], static_cast<int16_t>(pick(3) ? 1900 + pick(150) : 0));
    }
    WriteAll(f.User("zeitzone.dtx"), user);
    std::vector<TZoneQuery> queries;
    for (int k = 0; k < 6; ++k) {
      const TPlace& p = places[pick(places.size())];
      TZoneQuery q;
      q.placeName = p.name;
      q.country = p.country;
      q.longitude = p.lon;
      q.latitude = p.lat;
      q.placeKnown = pick(5) != 0;
      q.civilYear = 1700 + static_cast<int>(pick(400));
      q.jdUT = JulianDay(q.civilYear, 1 + static_cast<int>(pick(12)), 1 + static_cast<int>(pick(28)), 12.0);
      q.clockCountry = "D";
      queries.push_back(q);
    }
    const std::string failure = InChildUnlessItHangs([&] {
      COrtSet db(f.Resolver(atlas));
      for (const TZoneQuery& q : queries) {
        try {
          db.ZoneRef = 0;
          std::string text, zone;
          double offset = 0;
          db.ZoneAtPlaceAndDate(text, zone, offset, q);
        } catch (const EInOutError&) {
        }
      }
      return 0;
    });
    return failure.empty() ? failure : "zone look-up: " + failure;
  });
}

}  // namespace
