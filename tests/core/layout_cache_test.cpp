/*
 * Exercises the selection of chart layouts with a fake layout class that counts reads instead of
 * parsing files. The fixture installs MakeRings as the layout factory, so every layout created in
 * its tests starts with the same rings. Read counts, the size of the cache and the returned
 * pointers then tell a reused layout from a new one. The counter is static because the layouts are
 * created inside the selection code, out of the test's reach. Ring assignments are read through
 * ChartLayoutValues(), shared values that follow the latest selection, so they have to be checked
 * before the next one.
 */
#include "core/layout_cache.h"

#include "core/display_settings.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <utility>

namespace {

// A layout whose elements the test sets; every read is counted.
class TFakeLayout : public CHorDarst {
public:
  static inline int Reads = 0;
  static inline std::string LastDefault;
  // kind -> elements (1-based) -> attribute -> value
  std::map<int, std::vector<std::map<int, int32_t>>> Elements;
  int32_t OwnFlags = 0;
  int32_t ScaledTo = 0;

  // Succeeds without touching the disk, so most tests need no layout file in their folder.
  bool ReadLayoutFile(const std::string&, const std::string&, const std::string& defaults) override
  {
    ++Reads;
    LastDefault = defaults;
    return true;
  }
  void ScaleLayout(int32_t target, int32_t size) override { ScaledTo = target, Size = size; }
  // Kind 0 asks for the layout's own flags, other kinds for those of one element.
  bool HasFlags(int kind, int element, int32_t mask) const override
  {
    int32_t flags = kind == 0 ? OwnFlags : GetElementValue(kind, element, kLayoutVariantFlags);
    // A missing element yields -1, which has all bits set and would match every mask; the sign
    // check turns it into "no". Kind 0 is exempt, since its flags don't come from a lookup that
    // can fail.
    return (kind == 0 || flags >= 0) && (flags & mask) == mask;
  }
  int32_t GetElementValue(int kind, int element, int attribute) const override
  {
    auto it = Elements.find(kind);
    // Element 0 of a kind is its first one.
    int e = element == 0 ? 1 : element;
    // An unknown kind or an element out of range gives -1, while an attribute that was not set on
    // an existing element gives 0.
    if (it == Elements.end() || e < 1 || e > static_cast<int>(it->second.size())) return -1;
    auto a = it->second[static_cast<size_t>(e - 1)].find(attribute);
    return a == it->second[static_cast<size_t>(e - 1)].end() ? 0 : a->second;
  }
  int32_t GetPlanetRingValue(int ring, int attribute) const override
  {
    // This accessor numbers the flags 4, but Elements keeps them under kLayoutVariantFlags; other
    // attributes pass through unchanged.
    return GetElementValue(lkPlanetRing, ring, attribute == 4 ? kLayoutVariantFlags : attribute);
  }
  int32_t GetHouseRingValue(int ring, int attribute) const override
  {
    return GetElementValue(lkHouseRing, ring, attribute == 4 ? kLayoutVariantFlags : attribute);
  }
  int32_t GetAxisSetValue(int set, int attribute) const override
  {
    // For axis sets the flags are attribute 3, not 4 as for the rings.
    return GetElementValue(lkAxisSet, set, attribute == 3 ? kLayoutVariantFlags : attribute);
  }
  // Copies Elements along with the base fields and does not go through ReadLayoutFile, so a clone
  // leaves Reads alone.
  std::unique_ptr<CHorDarst> Clone() const override { return std::make_unique<TFakeLayout>(*this); }
};

// Rings of the chart painter's example: planet ring 2 serves slot 2 at
// radius 1500, inside house ring 2 (1400..1600) of slot 2.
std::unique_ptr<CHorDarst> MakeRings()
{
  auto d = std::make_unique<TFakeLayout>();
  // Key 11 holds the flags: none for slot 1, 0x20 for slot 2, 0x80 for slot 3. Each planet radius
  // lies inside the house ring of its slot, for example 1000 within 900..1100.
  d->Elements[lkPlanetRing] = {{{3, 1800}}, {{3, 1500}, {11, 0x20}}, {{3, 1000}, {11, 0x80}}};
  d->Elements[lkHouseRing] = {{{1, 1700}, {2, 2000}}, {{1, 1400}, {2, 1600}, {11, 0x20}},
                              {{1, 900}, {2, 1100}, {11, 0x80 | 4}}};
  // There are only two axis sets, so slot 3 has none to find.
  d->Elements[lkAxisSet] = {{{1, 1600}, {2, 2100}}, {{1, 1000}, {2, 1550}, {11, 0x20}}};
  // The counts are fields of their own and are not derived from Elements; they have to match the
  // lists above.
  d->PlanetRingCount = 3;
  d->HouseRingCount = 3;
  d->AxisSetCount = 2;
  return d;
}

// Cache owns the layouts, so a raw pointer held by a test is good only while its entry stays in
// there. Harmonic is handed to every selection next to it.
class LayoutCacheTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    TFakeLayout::Reads = 0;
    SetLayoutFactory(MakeRings);
  }
  // The factory is process-wide and would otherwise stay in force for tests outside this fixture.
  void TearDown() override { SetLayoutFactory(nullptr); }
  TLayoutRequest Request(const std::string& name, int number = 1, double harmonic = 1)
  {
    TLayoutRequest r;
    r.Number = number;
    r.Name = name;
    // The folder ends in a slash and the name has no extension: the name "klassik0" belongs to the
    // file klassik0.gdf.
    r.Folder = Dir.path().toStdString() + "/";
    r.HarmonicDivisor = harmonic;
    r.SymbolSize = 5.55;
    return r;
  }

  QTemporaryDir Dir;
  std::vector<std::unique_ptr<CHorDarst>> Cache;
  std::unique_ptr<CHorDarst> Harmonic;
};

}  // namespace

// Ten different names cost ten reads, and the tenth pushes out L1, which leaves L2 in front.
TEST_F(LayoutCacheTest, HoldsAtMostNineLayoutsAndDropsTheOldest)
{
  for (int i = 1; i <= 10; ++i) ASSERT_NE(SelectChartLayout(Cache, Harmonic, Request("L" + std::to_string(i))), nullptr);
  EXPECT_EQ(TFakeLayout::Reads, 10);
  EXPECT_EQ(Cache.size(), 9u);
  EXPECT_EQ(Cache.front()->Name, "L2");
  SelectChartLayout(Cache, Harmonic, Request("L10"));
  EXPECT_EQ(TFakeLayout::Reads, 10);
  // L1 returns as a new entry, and another one makes way, so the size stays at nine.
  SelectChartLayout(Cache, Harmonic, Request("L1"));  // dropped: read again
  EXPECT_EQ(TFakeLayout::Reads, 11);
  EXPECT_EQ(Cache.size(), 9u);
  // Layouts 9 and 12 with one file name share an entry and one default.
  SelectChartLayout(Cache, Harmonic, Request("doppel", 9));
  SelectChartLayout(Cache, Harmonic, Request("doppel", 12));
  // Eleven reads so far plus one for number 9; number 12 finds that entry by its name.
  EXPECT_EQ(TFakeLayout::Reads, 12);
}

TEST_F(LayoutCacheTest, ChangedFileDateReadsTheLayoutAgain)
{
  const QString path = Dir.filePath("klassik0.gdf");
  { std::ofstream(path.toStdString()) << "[Layout]\n"; }
  QFile f(path);
  // QFile sets a file time only while the file is open.
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const QDateTime first = QDateTime::currentDateTime().addSecs(-3600);
  ASSERT_TRUE(f.setFileTime(first, QFileDevice::FileModificationTime));
  CHorDarst* a = SelectChartLayout(Cache, Harmonic, Request("klassik0"));
  CHorDarst* b = SelectChartLayout(Cache, Harmonic, Request("klassik0"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(TFakeLayout::Reads, 1);
  // The dates are set explicitly, 60 seconds apart, so the change does not depend on the clock or
  // on how finely the file system stores times.
  ASSERT_TRUE(f.setFileTime(first.addSecs(60), QFileDevice::FileModificationTime));
  f.close();
  CHorDarst* c = SelectChartLayout(Cache, Harmonic, Request("klassik0"));
  // The stale layout is still in the cache, so the new one cannot have been given its address and
  // comparing pointers is meaningful.
  EXPECT_NE(c, a);
  EXPECT_EQ(TFakeLayout::Reads, 2);
  EXPECT_EQ(Cache.size(), 2u);  // the stale entry ages out with the others
  QFile::remove(path);
  // A missing file counts as a change too: neither cached entry fits, and a third layout is read.
  SelectChartLayout(Cache, Harmonic, Request("klassik0"));
  EXPECT_EQ(TFakeLayout::Reads, 3);
}

TEST_F(LayoutCacheTest, HarmonicChartLeavesTheCachedLayoutWhole)
{
  CHorDarst* plain = SelectChartLayout(Cache, Harmonic, Request("modern", 3));
  ASSERT_NE(plain, nullptr);
  // Divisor 4 asks for a harmonic chart, which must get an object of its own, because house rings
  // and axis sets are taken out of it.
  CHorDarst* harmonic = SelectChartLayout(Cache, Harmonic, Request("modern", 3, 4));
  ASSERT_NE(harmonic, nullptr);
  EXPECT_NE(harmonic, plain);
  EXPECT_EQ(harmonic->HouseRingCount, 0);
  EXPECT_EQ(harmonic->AxisSetCount, 0);
  EXPECT_EQ(ChartLayoutValues().Rings[1][1], 0);  // no house ring for slot 2
  EXPECT_EQ(plain->HouseRingCount, 3);
  EXPECT_EQ(plain->AxisSetCount, 2);
  CHorDarst* again = SelectChartLayout(Cache, Harmonic, Request("modern", 3));
  EXPECT_EQ(again, plain);
  EXPECT_EQ(again->HouseRingCount, 3);
  // The shared values are worked out again on a cache hit as well; otherwise the 0 from the
  // harmonic chart would remain here.
  EXPECT_EQ(ChartLayoutValues().Rings[1][1], 2);
  EXPECT_EQ(TFakeLayout::Reads, 1);
  // A layout whose axis sets carry flag 512 keeps them in harmonic charts.
  static_cast<TFakeLayout*>(plain)->Elements[lkAxisSet][0][kLayoutVariantFlags] = 512;
  // The flag was set on the cached layout after the first harmonic chart, so it counts only if the
  // harmonic layout is derived anew from the cached one.
  EXPECT_EQ(SelectChartLayout(Cache, Harmonic, Request("modern", 3, 4))->AxisSetCount, 2);
}

TEST_F(LayoutCacheTest, RingsAreAssignedToTheThreeSlots)
{
  CHorDarst* d = SelectChartLayout(Cache, Harmonic, Request("doppel", 9));
  ASSERT_NE(d, nullptr);
  const TChartLayoutValues& v = ChartLayoutValues();
  // Rows: planet ring, house ring, axis set, no-flag-4; columns: slots 1..3.
  const std::array<std::array<uint8_t, 3>, 4> expected = {{{1, 2, 3}, {1, 2, 3}, {1, 2, 0}, {1, 1, 0}}};
  // In the last row slot 3 gets 0 because house ring 3 carries flag 4 (0x80 | 4); the 0 above it
  // stands for the absent axis set.
  EXPECT_EQ(v.Rings, expected);
  EXPECT_EQ(v.RingsValid, 1);
  EXPECT_EQ(v.PainterFlag1, 1);
  EXPECT_EQ(v.PainterFlag2, 1);
  EXPECT_EQ(v.SettingsIndex, 3);
  EXPECT_EQ(v.Family, 1);
  EXPECT_EQ(static_cast<TFakeLayout*>(d)->ScaledTo, 2400);
  // The requested symbol size 5.55 arrives in tenths as 55, not rounded up to 56.
  EXPECT_EQ(d->Size, 55);
  EXPECT_EQ(TFakeLayout::LastDefault, DefaultLayoutBytes(9));
  EXPECT_EQ(d->Name, "doppel");
}

TEST(LayoutTables, IndexFamilyAndBuiltInDefaults)
{
  // Length, first and last byte identify a built-in default without repeating it here. Numbers 0
  // and 15 lie outside the table and give index 0, family 1 and no bytes.
  struct Case {
    int Number, Index, Family;
    size_t Length;
    uint8_t First, Last;
  };
  const Case cases[] = {
      {1, 0, 1, 53, 0x01, 0x46},  {2, 1, 1, 55, 0x02, 0x64},  {3, 2, 2, 26, 0x10, 0x00},
      {4, 5, 2, 43, 0x10, 0xca},  {5, 0, 1, 47, 0x04, 0x1e},  {6, 4, 3, 47, 0x04, 0x1e},
      {7, 6, 1, 55, 0x08, 0x64},  {8, 7, 1, 83, 0x40, 0x50},  {9, 3, 1, 87, 0x80, 0xc3},
      {10, 8, 4, 31, 0x41, 0x00}, {11, 9, 4, 48, 0x41, 0xa5}, {12, 0, 1, 87, 0x80, 0xc3},
      {13, 0, 1, 86, 0x20, 0xc3}, {14, 7, 1, 73, 0x3f, 0x50}, {0, 0, 1, 0, 0, 0},
      {15, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetLayoutSettingsIndex(c.Number), c.Index) << c.Number;
    EXPECT_EQ(LayoutFamily(c.Number), c.Family) << c.Number;
    const std::string bytes = DefaultLayoutBytes(c.Number);
    ASSERT_EQ(bytes.size(), c.Length) << c.Number;
    // front() and back() are undefined on an empty string.
    if (c.Length == 0) continue;
    EXPECT_EQ(static_cast<uint8_t>(bytes.front()), c.First) << c.Number;
    EXPECT_EQ(static_cast<uint8_t>(bytes.back()), c.Last) << c.Number;
  }
  EXPECT_EQ(DefaultLayoutBytes(13).substr(0, 4), std::string("\x20\x01\x41\x46", 4));
  struct SlotCase {
    int32_t Flags;
    int Slot;
    bool Serves;
  };
  // Flag 4 has no say in the slot. With 0x20 and 0x80 both set (0xA0) neither slot 2 nor slot 3 is
  // served, so the slot bits must match exactly.
  const SlotCase slotCases[] = {{0, 1, true}, {4, 1, true}, {0x20, 1, false}, {0x20, 2, true}, {0x80, 3, true},
                                {0xA0, 2, false}, {0xA0, 3, false}, {0, 4, false}};
  for (const SlotCase& s : slotCases) EXPECT_EQ(ServesSlot(s.Flags, s.Slot), s.Serves) << s.Flags << " " << s.Slot;
}

TEST_F(LayoutCacheTest, WithoutALayoutClassThereIsNoLayout)
{
  SetLayoutFactory(nullptr);
  EXPECT_EQ(SelectChartLayout(Cache, Harmonic, Request("klassik0")), nullptr);
  // The failed selection must not leave an empty entry behind.
  EXPECT_TRUE(Cache.empty());
}

TEST_F(LayoutCacheTest, SettingsObjectHandsOutTheLayoutOfTheCurrentNumber)
{
  TempHome home;
  const TParameterHooks saved = CParameter::Hooks();
  InstallDisplaySettingsHooks();
  {
    // The inner block destroys the settings object while the hooks it was loaded with are still
    // installed; they are put back only afterwards.
    CParameter p;
    p.Load();
    DisplayStateOf(p)->Display.Layout = 10;
    CHorDarst* d = p.ChartLayout();
    ASSERT_NE(d, nullptr);
    // Layout numbers count from 1 and Files from 0, so number 10 is Files[9].
    EXPECT_EQ(d->Name, p.Main.Layouts.Files[9]);
    EXPECT_EQ(TFakeLayout::LastDefault, DefaultLayoutBytes(10));
    EXPECT_EQ(ChartLayoutValues().Family, 4);
    EXPECT_EQ(p.ChartLayout(), d);
    EXPECT_EQ(TFakeLayout::Reads, 1);
    // The settings object has a cache of its own; the fixture's Cache takes no part here.
    EXPECT_EQ(p.LayoutCache.size(), 1u);
  }
  CParameter::Hooks() = saved;
}
