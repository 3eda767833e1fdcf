#include "calc/horoscope_list.h"

#include "horoscope_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// The list only compares addresses; these stand in for live horoscopes.
const THorBasis* Hor(int i) {
  static char places[8];
  return reinterpret_cast<const THorBasis*>(&places[i]);
}

// A file on the disk and a second spelling of it through a link to its folder.
struct TTwoSpellings {
  QTemporaryDir dir;
  std::string file;
  std::string linked;
  TTwoSpellings(const char* name) {
    const QString d = dir.path();
    QFile f(d + "/" + name);
    if (f.open(QIODevice::WriteOnly)) f.write("x");
    QFile::link(d, d + "/verweis");
    file = (d + "/" + name).toStdString();
    linked = (d + "/verweis/" + name).toStdString();
  }
};

// Two spellings of one file share its slot; a name that differs in the
// case of its letters is another file here and has a slot of its own.
TEST(HoroscopeList, SpellingsOfOneFileShareOneSlotThatIsReusedWhenFree) {
  THoroskope list;
  list.Register(Hor(0));
  list.Register(Hor(0));
  EXPECT_EQ(list.Count(), 1u);
  TTwoSpellings meier("Meier.dat");
  const std::string& a = meier.file;
  const std::string& b = meier.linked;
  list.SetFilePosition(Hor(0), &a, 3);
  list.SetFilePosition(Hor(1), &b, 5);  // registers on the way
  EXPECT_EQ(list.Count(), 2u);
  ASSERT_EQ(list.FileNames().size(), 1u);
  std::int32_t pos = 0;
  std::string name;
  list.GetFilePosition(Hor(1), pos, name);
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(name, a);
  const std::string upper = QString::fromStdString(a).toUpper().toStdString();
  list.SetFilePosition(Hor(4), &upper, 1);
  ASSERT_EQ(list.FileNames().size(), 2u);
  list.GetFilePosition(Hor(4), pos, name);
  EXPECT_EQ(name, upper);
  list.Unregister(Hor(4));
  list.PruneFileNames();

  const std::string other = "/daten/x.dat";
  list.SetFilePosition(Hor(2), &other, 0);
  list.Unregister(Hor(0));
  EXPECT_TRUE(list.HasFile(Hor(1)));
  list.Unregister(Hor(1));
  EXPECT_EQ(list.FileNames()[0], "");
  EXPECT_EQ(list.FileNames()[1], other);  // other indexes stay where they are
  const std::string next = "/daten/neu.dat";
  list.SetFilePosition(Hor(3), &next, 1);
  EXPECT_EQ(list.FileNames().size(), 2u);
  EXPECT_EQ(list.FileNames()[0], next);
  list.GetFilePosition(Hor(2), pos, name);
  EXPECT_EQ(name, other);
}

TEST(HoroscopeList, NoFileNameForgetsPositionAndUnknownHoroscopesHaveNoFile) {
  THoroskope list;
  const std::string a = "a.dat";
  list.SetFilePosition(Hor(0), &a, 4);
  list.SetFilePosition(Hor(0), nullptr, 9);
  std::int32_t pos = 0;
  std::string name = "x";
  list.GetFilePosition(Hor(0), pos, name);
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(name, "");
  EXPECT_FALSE(list.HasFile(Hor(0)));
  EXPECT_FALSE(list.HasFile(Hor(5)));
  list.GetFilePosition(nullptr, pos, name);
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(list.FindEntry(Hor(5)), nullptr);
}

}  // namespace

// --- how the horoscopes of a file follow its records ---------------------------------

// Horoscopes held open from two files (one named by the file object that
// reports the change through a link to its folder), each at a record or at
// none; beside them a third file whose name differs from the first only in
// the case of its letters.
class HoroscopeListRecordsTest : public HoroscopeTest {
 protected:
  struct Held {
    const char* first;
    const char* last;
    const std::string* file;  // null: never taken from a file
    std::int32_t position;
  };

  void Hold(const std::vector<Held>& held) {
    for (const Held& h : held) {
      auto horoscope = std::make_unique<THorBasis>(0);
      horoscope->Clear();
      horoscope->SetNames(h.first, h.last);
      horoscope->SetStored(1);
      const std::string file = h.file ? *h.file : "";
      list_.SetFilePosition(horoscope.get(), h.file ? &file : nullptr, h.position);
      horoscopes_.push_back(std::move(horoscope));
    }
  }

  // Each horoscope's record as the list tells it, in the order held.
  std::vector<std::int32_t> Positions() const {
    std::vector<std::int32_t> out;
    for (const auto& h : horoscopes_) {
      std::int32_t position = 99;
      std::string name;
      list_.GetFilePosition(h.get(), position, name);
      out.push_back(position);
    }
    return out;
  }
  // Each horoscope's file as the list tells it.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& h : horoscopes_) {
      std::int32_t position = 0;
      std::string name;
      list_.GetFilePosition(h.get(), position, name);
      out.push_back(name);
    }
    return out;
  }

  THorBasis& At(std::size_t i) { return *horoscopes_[i]; }

  TTwoSpellings kunden_{"Kunden.DAT"};
  const std::string kKunden = kunden_.file;
  const std::string kKundenLinked = kunden_.linked;
  const std::string kAndere = [this] {
    const std::string name = kunden_.dir.path().toStdString() + "/Andere.DAT";
    QFile f(QString::fromStdString(name));
    if (f.open(QIODevice::WriteOnly)) f.write("x");
    return name;
  }();
  const std::string kKundenLower = [this] {
    const std::string name = kunden_.dir.path().toStdString() + "/kunden.DAT";
    QFile f(QString::fromStdString(name));
    if (f.open(QIODevice::WriteOnly)) f.write("y");
    return name;
  }();
  THoroskope list_;
  std::vector<std::unique_ptr<THorBasis>> horoscopes_;
};

// Record 3 of a file of 6 is deleted: the horoscopes of records 4 and 5
// move up by one, those of record 3 lose their record and keep their file,
// and every other horoscope, of the records before it, of another file,
// without a record or without a file, stays as it was.
TEST_F(HoroscopeListRecordsTest, ADeletedRecordTakesItsHoroscopesRecordAndMovesTheLaterOnesUp) {
  Hold({{"Anna", "Meier", &kKunden, 3},
        {"Anna", "Meier", &kKunden, 3},  // a second chart of the same record
        {"Bernd", "Kurz", &kKunden, 4},
        {"Clara", "Lang", &kKunden, 5},
        {"Dora", "Erst", &kKunden, 0},
        {"Emil", "Vor", &kKunden, 2},
        {"Fritz", "Fremd", &kAndere, 3},
        {"Gerda", "Fremd", &kAndere, 5},
        {"Hans", "Neu", &kKunden, kRecordGone},
        {"Ida", "Ohne", nullptr, -1}});
  list_.RecordDeleted(kKundenLinked, 3);
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{kRecordGone, kRecordGone, 3, 4, 0, 2, 3, 5, kRecordGone, -1}));
  EXPECT_EQ(Files(), (std::vector<std::string>{kKunden, kKunden, kKunden, kKunden, kKunden, kKunden, kAndere, kAndere,
                                               kKunden, ""}));
  // The next deletion counts from the new places: record 3 is Bernd's now.
  list_.RecordDeleted(kKunden, 3);
  EXPECT_EQ(Positions(),
            (std::vector<std::int32_t>{kRecordGone, kRecordGone, kRecordGone, 3, 0, 2, 3, 5, kRecordGone, -1}));
  // The first record goes: every horoscope of the file after it moves up.
  list_.RecordDeleted(kKunden, 0);
  EXPECT_EQ(Positions(),
            (std::vector<std::int32_t>{kRecordGone, kRecordGone, kRecordGone, 2, kRecordGone, 1, 3, 5, kRecordGone, -1}));
  // A deletion in a file none of them came from changes nothing, also in
  // one whose name differs only in case.
  list_.RecordDeleted("/daten/Dritte.DAT", 0);
  list_.RecordDeleted(kKundenLower, 1);
  list_.RecordDeleted("", 1);
  EXPECT_EQ(Positions(),
            (std::vector<std::int32_t>{kRecordGone, kRecordGone, kRecordGone, 2, kRecordGone, 1, 3, 5, kRecordGone, -1}));
}

// A horoscope stored over record 2: the horoscopes of another person taken
// from that record (another first name, another surname, or both) no
// longer have it; those of the same person (the record changed) keep it,
// and so does the stored horoscope itself. Other records, the same record
// of another file and a horoscope without a record stay.
TEST_F(HoroscopeListRecordsTest, AHoroscopeStoredOverARecordTakesItFromTheHoroscopesOfAnotherPerson) {
  Hold({{"Anna", "Meier", &kKunden, 2},   // the one stored
        {"Anna", "Meier", &kKunden, 2},   // the same person, another chart of her
        {"Anne", "Meier", &kKunden, 2},   // another first name
        {"Anna", "Maier", &kKunden, 2},   // another surname
        {"Otto", "Bauer", &kKunden, 2},   // another person
        {"Otto", "Bauer", &kKunden, 1},   // another record
        {"Otto", "Bauer", &kAndere, 2},   // another file
        {"Otto", "Bauer", &kKunden, kRecordGone},
        {"Otto", "Bauer", nullptr, -1}});
  list_.RecordReplaced(kKundenLower, 2, At(0));
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{2, 2, 2, 2, 2, 1, 2, kRecordGone, -1}));
  list_.RecordReplaced(kKundenLinked, 2, At(0));
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{2, 2, kRecordGone, kRecordGone, kRecordGone, 1, 2, kRecordGone, -1}));
  EXPECT_EQ(Files(),
            (std::vector<std::string>{kKunden, kKunden, kKunden, kKunden, kKunden, kKunden, kAndere, kKunden, ""}));

  // A store over a record of the same person changes nothing; a file
  // without a name has no records; in the other file the record goes.
  list_.RecordReplaced(kKunden, 1, At(4));
  list_.RecordReplaced("", 2, At(0));
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{2, 2, kRecordGone, kRecordGone, kRecordGone, 1, 2, kRecordGone, -1}));
  list_.RecordReplaced(kAndere, 2, At(0));
  EXPECT_EQ(Positions(),
            (std::vector<std::int32_t>{2, 2, kRecordGone, kRecordGone, kRecordGone, 1, kRecordGone, kRecordGone, -1}));
}

// The records of a file of five are sorted anew: record 0 goes to place 2,
// 1 to 0, 2 is gone, 3 to 1; a horoscope of a record the order does not
// know (4, beyond it) loses its record too. Horoscopes of another file,
// without a record or without a file stay; then the file is made anew and
// every horoscope of it loses its record, under whatever spelling it is
// named; the file whose name differs only in case moves none of them.
TEST_F(HoroscopeListRecordsTest, SortedRecordsTakeTheirHoroscopesAlongAndAFileMadeAnewTakesAll) {
  Hold({{"Anna", "A", &kKunden, 0},
        {"Bernd", "B", &kKunden, 1},
        {"Clara", "C", &kKunden, 2},
        {"Dora", "D", &kKunden, 3},
        {"Emil", "E", &kKunden, 4},
        {"Fritz", "F", &kAndere, 1},
        {"Gerda", "G", &kKunden, kRecordGone},
        {"Hans", "H", nullptr, -1}});
  list_.RecordsMoved(kKundenLower, {2, 0, -1, 1});
  list_.RecordsGone(kKundenLower);
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 1, kRecordGone, -1}));
  list_.RecordsMoved(kKundenLinked, {2, 0, -1, 1});
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{2, 0, kRecordGone, 1, kRecordGone, 1, kRecordGone, -1}));
  EXPECT_EQ(Files(), (std::vector<std::string>{kKunden, kKunden, kKunden, kKunden, kKunden, kAndere, kKunden, ""}));
  // A second sort starts from the new places.
  list_.RecordsMoved(kKunden, {1, 0, 2});
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{2, 1, kRecordGone, 0, kRecordGone, 1, kRecordGone, -1}));

  list_.RecordsGone(kKundenLinked);
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{kRecordGone, kRecordGone, kRecordGone, kRecordGone, kRecordGone,
                                                    1, kRecordGone, -1}));
  EXPECT_EQ(Files(), (std::vector<std::string>{kKunden, kKunden, kKunden, kKunden, kKunden, kAndere, kKunden, ""}));
}

// A file saved under another name: its horoscopes (under any spelling) are
// of the new name with the records they had, and the old name is no longer
// held; those of other files and without a file stay. Renamed onto the
// name of a file whose horoscopes are held, both share the one name.
TEST_F(HoroscopeListRecordsTest, AFileSavedUnderAnotherNameTakesItsHoroscopesAlong) {
  Hold({{"Anna", "A", &kKunden, 0},
        {"Bernd", "B", &kKundenLinked, 3},
        {"Clara", "C", &kKunden, kRecordGone},
        {"Fritz", "F", &kAndere, 1},
        {"Hans", "H", nullptr, -1}});
  const std::string neu = kunden_.dir.path().toStdString() + "/Neu.DAT";
  list_.FileRenamed(kKundenLower, neu);
  EXPECT_EQ(Files(), (std::vector<std::string>{kKunden, kKunden, kKunden, kAndere, ""}));
  list_.FileRenamed(kKundenLinked, neu);
  EXPECT_EQ(Files(), (std::vector<std::string>{neu, neu, neu, kAndere, ""}));
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{0, 3, kRecordGone, 1, -1}));
  for (const std::string& name : list_.FileNames()) EXPECT_NE(name, kKunden);
  // A deletion in the old file no longer touches them; one in the new does.
  list_.RecordDeleted(kKunden, 0);
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{0, 3, kRecordGone, 1, -1}));
  list_.RecordDeleted(neu, 0);
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{kRecordGone, 2, kRecordGone, 1, -1}));

  list_.FileRenamed(kAndere, neu);
  EXPECT_EQ(Files(), (std::vector<std::string>{neu, neu, neu, neu, ""}));
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{kRecordGone, 2, kRecordGone, 1, -1}));
  EXPECT_EQ(std::count_if(list_.FileNames().begin(), list_.FileNames().end(),
                          [](const std::string& n) { return !n.empty(); }),
            1);
}

// A transit made from Anna's record carries her notes while it has no record
// of its own, and so does a copy of it and a horoscope made from it. The
// notes' record follows deletions, sorts and a new file name like a
// horoscope's own record; it goes when Anna's record goes, when another
// person is stored over it, or when the file's unsaved changes are dropped
// (where she stands then is not known). A horoscope of no record carries
// no one's notes.
TEST_F(HoroscopeListRecordsTest, AHoroscopeOfAnotherKindCarriesTheNotesOfItsPersonsRecord) {
  Hold({{"Anna", "Meier", &kKunden, 3},  // her record
        {"Anna", "Meier", nullptr, -1},  // a transit made from it
        {"Anna", "Meier", nullptr, -1},  // its copy
        {"Anna", "Meier", nullptr, -1},  // a return made from the transit
        {"Hans", "Neu", nullptr, -1},    // made from a horoscope of no record
        {"Otto", "Ohne", nullptr, -1}});
  list_.CopyNotesOrigin(&At(1), &At(0));
  list_.CopyFilePosition(&At(2), &At(1));
  list_.CopyNotesOrigin(&At(3), &At(1));
  list_.CopyNotesOrigin(&At(4), &At(5));
  const auto origins = [&] {
    std::vector<std::int32_t> out;
    for (std::size_t i = 1; i < 5; ++i) {
      std::int32_t position = 99;
      std::string name;
      list_.GetNotesOrigin(&At(i), position, name);
      out.push_back(name.empty() ? -1 : position);
      if (!name.empty()) EXPECT_TRUE(name == kKunden || name == kAndere) << name;
    }
    return out;
  };
  EXPECT_EQ(origins(), (std::vector<std::int32_t>{3, 3, 3, -1}));
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{3, -1, -1, -1, -1, -1})) << "records of their own they have not";

  list_.RecordDeleted(kKundenLinked, 1);
  EXPECT_EQ(origins(), (std::vector<std::int32_t>{2, 2, 2, -1}));
  list_.RecordsMoved(kKunden, {1, 2, 0});
  EXPECT_EQ(origins(), (std::vector<std::int32_t>{0, 0, 0, -1}));
  list_.FileRenamed(kKunden, kAndere);
  std::int32_t position = 99;
  std::string name;
  list_.GetNotesOrigin(&At(1), position, name);
  EXPECT_EQ(name, kAndere);
  // The same person stored over it keeps it hers; another takes it.
  list_.RecordReplaced(kAndere, 0, At(0));
  EXPECT_EQ(origins(), (std::vector<std::int32_t>{0, 0, 0, -1}));
  list_.RecordReplaced(kAndere, 0, At(5));
  EXPECT_EQ(origins(), (std::vector<std::int32_t>{kRecordGone, kRecordGone, kRecordGone, -1}));

  // Made again from her record at 4: a deletion of it, and a drop of the changes.
  list_.SetFilePosition(&At(0), &kAndere, 4);
  for (std::size_t i = 1; i < 4; ++i) list_.CopyNotesOrigin(&At(i), &At(0));
  EXPECT_EQ(origins(), (std::vector<std::int32_t>{4, 4, 4, -1}));
  list_.RecordDeleted(kAndere, 4);
  EXPECT_EQ(origins(), (std::vector<std::int32_t>{kRecordGone, kRecordGone, kRecordGone, -1}));
  list_.SetFilePosition(&At(0), &kAndere, 1);
  list_.CopyNotesOrigin(&At(1), &At(0));
  list_.ChangesDropped(kAndere);
  EXPECT_EQ(origins()[0], kRecordGone);
}
