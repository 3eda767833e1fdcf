// Damaged map files: seeded mutations of a small fixture and of the shipped
// map (cuts, flipped bytes, counts of 0 and 65535, names of 255 bytes) are
// read and drawn small on the globe and the flat map. Nothing may crash,
// hang or read past the data; the bounds of the run are fixed.
#include "fuzz_budget.h"
#include "globe_fixture.h"

#include <QFile>

#include <random>

namespace {

std::string Fixture()
{
  TMapBytes b;
  b.Header(2, 7, -3);
  b.Attribute(1, 0x00112233, 4, 0x00445566, 0);
  b.Attribute(0, 0x00008000, 0, 0x00FF0000, 2);
  b.Group(0, 2);
  b.Object("L\xE4ndle", 1, kKindArea, 100, 200).I16(5).Step(10, 0).Step(0, 10).Escape(-5000, 3000).Step(-128, 127);
  b.Object("Insel", 0, kKindArea, -10000, -5000).I16(4).Step(100, 0).Step(0, 100).Step(-100, 0);
  b.Group(1, 1).Object("", 0, kKindLine, -10, -20).I16(3).Step(-128, 127).Escape(10800, 5400);
  b.Group(3, 0);
  b.Group(2, 1).Object("See", 1, kKindArea, 3000, 2500).I16(3).Step(50, 0).Step(0, 50);
  b.Group(4, 2).Object("Berlin", 0, kKindPlaceDot, 806, 3151).Object("Ort", 12, kKindPlace, -100, 50);
  b.I16(-1);
  return b.Bytes;
}

std::string Mutate(std::string bytes, std::mt19937& rng)
{
  const auto at = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const int kinds = std::uniform_int_distribution<int>(1, 3)(rng);
  for (int k = 0; k < kinds && !bytes.empty(); ++k) {
    switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
    case 0:  // cut
      bytes.resize(at(bytes.size() + 1));
      break;
    case 1:  // flips
      for (int i = 0; i < 4 && !bytes.empty(); ++i) bytes[at(bytes.size())] ^= static_cast<char>(1 << (rng() % 8));
      break;
    case 2:  // a count of 0 or 65535
    case 3: {
      if (bytes.size() < 2) break;
      const size_t p = at(bytes.size() - 1);
      const char v = (rng() & 1) ? '\xFF' : '\0';
      bytes[p] = v;
      bytes[p + 1] = v;
      break;
    }
    default:  // a long name
      bytes[at(bytes.size())] = '\xFF';
      break;
    }
  }
  return bytes;
}

void ReadAndDraw(const std::string& bytes, bool draw, int round)
{
  TGlobeCore globe;
  globe.SetClientSize({64, 48});
  try {
    globe.Overlay(0)->LoadFromBytes(bytes, "fuzz");
  } catch (const EGlobeException&) {
    EXPECT_EQ(globe.Overlay(0)->ObjectCount(), 0);
    return;
  }
  for (int i = 0; i < globe.Overlay(0)->ObjectCount(); ++i) {
    const TGlobeObject& o = *globe.Overlay(0)->Object(i);
    ASSERT_LE(o.Name.size(), 3u * kGlobeNameMax) << "round " << round;
    ASSERT_EQ(o.Points.size(), o.IsArea() ? o.PointCount : 0u) << "round " << round;
  }
  if (!draw) return;
  QImage image(64, 48, QImage::Format_RGB32);
  for (const TGlobeProjection p : {TGlobeProjection::gpSpherical, TGlobeProjection::gpMercator}) {
    globe.SetProjection(p);
    TCanvas canvas(image);
    globe.DrawScreen(canvas);
    globe.HitTest(100, 200);
  }
  // And back to bytes, which read again alike: every object of a kind the
  // file knows.
  const auto known = [](const TGlobeOverlay& o) {
    int n = 0;
    for (int i = 0; i < o.ObjectCount(); ++i) n += o.Object(i)->Kind <= kKindPlaceDot;
    return n;
  };
  const std::string again = globe.Overlay(0)->SaveToBytes();
  TGlobeCore second;
  second.Overlay(0)->LoadFromBytes(again, "again");
  ASSERT_EQ(second.Overlay(0)->ObjectCount(), known(*globe.Overlay(0))) << "round " << round;
  ASSERT_EQ(second.Overlay(0)->SaveToBytes(), again) << "round " << round;
}

}  // namespace

TEST(GlobeFuzz, DamagedMapFilesReadAndDrawSafely)
{
  std::mt19937 rng(39);
  const std::string fixture = Fixture();
  int rounds = 0;
  {
    dalvos_test::TFuzzBudget budget("damaged small maps", 2000, 3000, std::chrono::seconds(3), 0.5);
    for (; budget.More(rounds); ++rounds) ReadAndDraw(Mutate(fixture, rng), true, rounds);
  }

  QFile f(QString::fromStdString(ShippedMapFile()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray shipped = f.readAll();
  const std::string map(shipped.constData(), static_cast<size_t>(shipped.size()));
  dalvos_test::TFuzzBudget budget("damaged shipped maps", 150, 400, std::chrono::seconds(3), 0.5);
  for (int mapRounds = 0; budget.More(mapRounds); ++mapRounds)
    ReadAndDraw(Mutate(map, rng), mapRounds % 20 == 0, mapRounds);
}

TEST_F(GlobeTest, ObjectsBeyondThePointBufferAreDrawnInParts)
{
  // A line of 25,000 points zigzags eastward across the flat map: three
  // parts, each starting where the one before ended.
  TGlobeCore globe;
  globe.SetClientSize({1000, 500});
  globe.SetProjection(TGlobeProjection::gpMercator);
  globe.SetDrawGrid(TDrawGrid::dgNone);
  globe.SetDetailLevel(1);
  globe.SetView({-10800, -5400, 10800, 5400}, 25000, 12500);  // a zoom above 0.5: every point counts
  TMapBytes b;
  b.Header(1).Attribute(0, 0, 0, 0xFF, 0);
  b.Group(1, 1).Object("", 0, kKindLine, -10000, 0).I16(25000);
  for (int i = 1; i < 25000; ++i) b.Step(i % 2, i % 2 ? 100 : -99);
  globe.Overlay(0)->LoadFromBytes(b.Bytes, "zigzag");
  ASSERT_EQ(globe.Overlay(0)->Object(0)->PointCount, 25000);
  TRecordingDevice device;
  {
    TCanvas canvas(device);
    globe.DrawScreen(canvas);
  }
  std::vector<QPolygonF> parts;
  for (const TDrawCall& c : device.Engine.Calls)
    if (c.What == TDrawCall::PolygonCall && c.Points.size() > 100) parts.push_back(c.Points);
  ASSERT_EQ(parts.size(), 3u);
  size_t total = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_LE(parts[i].size(), kPointBufferSize);
    total += static_cast<size_t>(parts[i].size());
    if (i > 0) {
      EXPECT_EQ(parts[i].front(), parts[i - 1].back());
    }
  }
  EXPECT_EQ(total, 25000u + 2);
}
