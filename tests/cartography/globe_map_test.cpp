// The map file read and written byte by byte, the object groups and their
// hit test, and the shipped map read by the program's own reader.
#include "globe_fixture.h"

#include "core/data_dirs.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace {

// Two attributes; an area, a line and two places in groups 0, 1 and 4, a
// group of no objects between them, the end mark, and data after it.
std::string ReadingFixture()
{
  TMapBytes b;
  b.Header(2, 7, -3);
  b.Attribute(1, 0x00112233, 4, 0x00445566, 0);
  b.Attribute(0, 0x00008000, 0, 0x00FF0000, 2);
  b.Group(0, 1).Object("L\xE4ndle", 1, kKindArea, 100, 200).I16(4).Step(10, 0).Step(0, 10).Escape(-5000, 3000);
  b.Group(1, 1).Object("", 0, kKindLine, -10, -20).I16(2).Step(-128, 127);
  b.Group(3, 0);
  b.Group(4, 2).Object("Berlin", 0, kKindPlaceDot, 806, 3151).Object("Ort", 12, kKindPlace, -100, 50);
  b.I16(-1);
  b.Group(0, 1).Object("Danach", 0, kKindArea, 1, 1).I16(0);
  return b.Bytes;
}

// Written exactly as the writer writes: a difference of -128 and a repeated
// point both go as escapes.
std::string RoundTripFixture()
{
  TMapBytes b;
  b.Header(2, 1, 2);
  b.Attribute(0, 0x00008000, 0, 0x00004000, 0);
  b.Attribute(0, 0x00FF0000, 1, 0x00FF0000, 5);
  b.Group(0, 2);
  b.Object("K\xF6ln", 0, kKindArea, -300, 400).I16(6).Step(127, -127).Escape(-301, 400).Escape(-301, 400)
      .Step(1, 1).Escape(-5000, -5000);
  b.Object("", 1, kKindArea, 0, 0).I16(0);
  b.Group(1, 1).Object("", 1, kKindLine, 10800, -5400).I16(3).Step(-1, 1).Escape(-10800, 5400);
  b.Group(4, 1).Object("Z\xFCrich", 9, kKindPlaceDot, 513, 2842);
  b.I16(-1);
  return b.Bytes;
}

std::string WriteTemp(const QTemporaryDir& dir, const std::string& name, const std::string& bytes)
{
  const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
  QFile f(QString::fromStdString(path));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

std::vector<std::array<int16_t, 2>> Pts(std::initializer_list<std::array<int16_t, 2>> l) { return l; }

}  // namespace

TEST_F(GlobeTest, MapFileFixtureReadsBack)
{
  TGlobeCore globe;
  TGlobeOverlay& o = *globe.Overlay(0);
  o.LoadFromBytes(ReadingFixture(), "fixture");
  EXPECT_EQ(o.HeaderA, 7);
  EXPECT_EQ(o.HeaderB, -3);
  ASSERT_EQ(o.AttributeCount(), 2);
  const TGlobeAttribute& a = *o.Attribute(0);
  EXPECT_EQ(a.Flag, 1);
  EXPECT_EQ(a.FillColour, 0x00112233);
  EXPECT_EQ(a.Style, 4);
  EXPECT_EQ(a.PenColour, 0x00445566);
  EXPECT_EQ(o.Attribute(1)->PenStyle, 2);
  EXPECT_EQ(a.Index(), 0);
  EXPECT_EQ(o.Attribute(1)->Index(), 1);

  // The empty group is passed over; nothing after the end mark is read.
  ASSERT_EQ(o.ObjectCount(), 4);
  struct TExpect {
    std::string Name;
    int Group, Kind, DrawKind, Attribute, Lon, Lat;
  };
  const TExpect expect[] = {{"Ländle", 0, kKindArea, kDrawCountry, 1, 100, 200},
                            {"", 1, kKindLine, kDrawBorder, 0, -10, -20},
                            {"Berlin", 4, kKindPlaceDot, kDrawPlace, 0, 806, 3151},
                            {"Ort", 4, kKindPlace, kDrawNone, 12, -100, 50}};
  for (int i = 0; i < 4; ++i) {
    const TGlobeObject& g = *o.Object(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(g.Name, expect[i].Name);
    EXPECT_EQ(g.GroupType, expect[i].Group);
    EXPECT_EQ(g.Kind, expect[i].Kind);
    EXPECT_EQ(g.DrawKind, expect[i].DrawKind);
    EXPECT_EQ(g.AttributeIndex, expect[i].Attribute);
    EXPECT_EQ(g.Anchor, (TMapPoint{expect[i].Lon, expect[i].Lat}));
  }
  EXPECT_EQ(o.Object(0)->Points, Pts({{100, 200}, {110, 200}, {110, 210}, {-5000, 3000}}));
  EXPECT_EQ(o.Object(0)->PointCount, 4);
  EXPECT_EQ(o.Object(0)->Points3D.size(), 4u);
  EXPECT_EQ(o.Object(0)->Bounds, (TGlobeRect{-5000, 200, 110, 3000}));
  EXPECT_EQ(o.Object(1)->Points, Pts({{-10, -20}, {-138, 107}}));
  EXPECT_TRUE(o.Object(2)->Points.empty());
  // A place's box is half the control's font size (16) around it.
  EXPECT_EQ(o.Object(2)->Bounds, (TGlobeRect{798, 3143, 814, 3159}));
}

TEST_F(GlobeTest, MapFileWritesBackByteForByte)
{
  const std::string bytes = RoundTripFixture();
  TGlobeCore globe;
  TGlobeOverlay& o = *globe.Overlay(0);
  o.LoadFromBytes(bytes, "fixture");
  ASSERT_EQ(o.ObjectCount(), 4);
  EXPECT_EQ(o.Object(0)->Points, Pts({{-300, 400}, {-173, 273}, {-301, 400}, {-301, 400}, {-300, 401}, {-5000, -5000}}));
  EXPECT_EQ(o.Object(0)->Name, "Köln");
  EXPECT_EQ(o.SaveToBytes(), bytes);

  // Points made in memory take escapes where steps do not fit.
  TGlobeObject& area = *o.Object(1);
  area.Points = Pts({{0, 0}, {-128, 0}, {-128, 0}, {-1, 127}, {0, 0}});
  std::string out;
  area.WriteToStream(out);
  TMapBytes want;
  want.Object("", 1, kKindArea, 0, 0).I16(5).Escape(-128, 0).Escape(-128, 0).Step(127, 127).Step(1, -127);
  EXPECT_EQ(out, want.Bytes);
}

TEST_F(GlobeTest, MapFileOpenPointsAreSettled)
{
  TGlobeCore globe;
  TGlobeOverlay& o = *globe.Overlay(0);
  // A name of 40 bytes keeps 32, and the next record is read from the right
  // place; an area of no points holds none; a record cut off by the end of
  // the data is dropped, the ones before it kept.
  TMapBytes b;
  b.Header(1).Attribute(0, 1, 0, 2, 0);
  b.Group(0, 3);
  b.Object(std::string(40, 'x'), 0, kKindArea, 5, 6).I16(2).Step(1, 1);
  b.Object("leer", 0, kKindArea, 7, 8).I16(0);
  b.Object("halb", 0, kKindArea, 9, 10).I16(3).Step(1, 1);
  o.LoadFromBytes(b.Bytes, "cut");
  ASSERT_EQ(o.ObjectCount(), 2);
  EXPECT_EQ(o.Object(0)->Name, std::string(32, 'x'));
  EXPECT_EQ(o.Object(0)->Points.size(), 2u);
  EXPECT_EQ(o.Object(1)->Name, "leer");
  EXPECT_EQ(o.Object(1)->PointCount, 0);
  EXPECT_TRUE(o.Object(1)->Points.empty());
  EXPECT_EQ(o.Object(1)->Anchor, (TMapPoint{7, 8}));
  EXPECT_FALSE(o.Object(1)->ContainsPoint(7, 8));
}

TEST_F(GlobeTest, MissingOrForeignMapFileLeavesTheGroupEmpty)
{
  QTemporaryDir dir;
  const std::string good = WriteTemp(dir, "globe.dat", ReadingFixture());
  TMapBytes foreign;
  foreign.I16(255).I16(0).I16(0).I16(0);
  const std::string bad = WriteTemp(dir, "other.dat", foreign.Bytes);
  const std::string missing = dir.filePath("none.dat").toStdString();

  TGlobeCore globe;
  TGlobeOverlay& o = *globe.Overlay(0);
  for (const auto& [file, message] : std::vector<std::pair<std::string, std::string>>{
           {missing, "File " + missing + " not found"}, {bad, "Invalid data file " + bad}}) {
    globe.SetGlobeFile(good);
    ASSERT_EQ(o.ObjectCount(), 4);
    globe.GlobeRedrawNeeded = false;
    try {
      globe.SetGlobeFile(file);
      ADD_FAILURE() << "no exception for " << file;
    } catch (const EGlobeException& e) {
      EXPECT_EQ(e.Message(), message);
    }
    EXPECT_EQ(o.ObjectCount(), 0);
    EXPECT_EQ(o.AttributeCount(), 0);
    EXPECT_TRUE(globe.GlobeRedrawNeeded);
  }
  // An empty name clears without complaint.
  globe.SetGlobeFile(good);
  globe.SetGlobeFile("");
  EXPECT_EQ(o.ObjectCount(), 0);
}

TEST_F(GlobeTest, RepeatedHitsCycleThroughOverlappingObjects)
{
  TGlobeCore globe;
  TGlobeOverlay& o = *globe.Overlay(0);
  TMapBytes b;
  b.Header(1).Attribute(0, 1, 0, 2, 0);
  // Two squares that share the corner (50..100, 50..100); a triangle elsewhere.
  b.Group(0, 3);
  b.Object("A", 0, kKindArea, 0, 0).I16(4).Step(100, 0).Step(0, 100).Step(-100, 0);
  b.Object("B", 0, kKindArea, 50, 50).I16(4).Step(100, 0).Step(0, 100).Step(-100, 0);
  b.Object("C", 0, kKindArea, 500, 500).I16(3).Step(10, 0).Step(0, 10);
  o.LoadFromBytes(b.Bytes, "squares");
  TGlobeObject* a = o.Object(0);
  TGlobeObject* bb = o.Object(1);

  EXPECT_EQ(globe.HitTest(75, 75), bb);
  globe.SetSelected(bb);
  EXPECT_EQ(globe.HitTest(75, 75), a);
  globe.SetSelected(a);
  EXPECT_EQ(globe.HitTest(75, 75), bb);
  // Where only one lies, it is found whatever is selected.
  EXPECT_EQ(globe.HitTest(10, 10), a);
  EXPECT_EQ(globe.HitTest(140, 140), bb);
  EXPECT_EQ(globe.HitTest(300, 300), nullptr);
  // Hidden groups and overlays are passed over.
  o.SetShowType(0, false);
  EXPECT_EQ(globe.HitTest(10, 10), nullptr);
  o.SetShowType(0, true);
  o.Visible = false;
  EXPECT_EQ(globe.HitTest(10, 10), nullptr);
  o.Visible = true;
  // Removing the selected object clears the selection.
  a->Remove();
  EXPECT_EQ(globe.SelectedObject(), nullptr);
  EXPECT_EQ(o.ObjectCount(), 2);
}

TEST_F(GlobeTest, CrossingTestOnConcaveOutline)
{
  TGlobeObject g;
  g.Kind = kKindArea;
  // A U open to the north: the gap between its arms is outside.
  g.Points = Pts({{0, 0}, {300, 0}, {300, 300}, {200, 300}, {200, 100}, {100, 100}, {100, 300}, {0, 300}});
  g.CalcBounds();
  const struct {
    int x, y;
    bool inside;
  } cases[] = {{50, 50, true}, {150, 50, true}, {150, 200, false}, {250, 250, true}, {50, 299, true},
               {150, 100, false}, {-1, 50, false}, {301, 50, false}, {0, 0, true}, {150, 301, false}};
  for (const auto& c : cases) EXPECT_EQ(g.ContainsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(GlobeTest, ColourSettersActOnTheirGroups)
{
  TGlobeCore globe;
  EXPECT_EQ(globe.CountryColor(), kDefaultCountryColor);
  EXPECT_EQ(globe.WaterColor(), kDefaultWaterColor);
  TMapBytes b;
  b.Header(3).Attribute(0, 0x111111, 0, 0x222222, 0).Attribute(0, 0x333333, 0, 0x444444, 0)
      .Attribute(0, 0x555555, 0, 0x666666, 0);
  b.Group(0, 1).Object("", 0, kKindArea, 0, 0).I16(3).Step(1, 0).Step(0, 1);
  b.Group(1, 1).Object("", 1, kKindLine, 0, 0).I16(2).Step(1, 0);
  b.Group(2, 1).Object("", 2, kKindArea, 0, 0).I16(3).Step(1, 0).Step(0, 1);
  globe.Overlay(0)->LoadFromBytes(b.Bytes, "colours");
  EXPECT_EQ(globe.CountryColor(), 0x111111);
  EXPECT_EQ(globe.WaterColor(), 0x666666);
  globe.SetCountryColor(0x0000AA);
  globe.SetWaterColor(0xBB0000);
  EXPECT_EQ(globe.Overlay(0)->Attribute(0)->FillColour, 0x0000AA);
  EXPECT_EQ(globe.Overlay(0)->Attribute(0)->PenColour, 0x222222);
  EXPECT_EQ(globe.Overlay(0)->Attribute(1)->FillColour, 0x333333);  // borders keep theirs
  EXPECT_EQ(globe.Overlay(0)->Attribute(2)->FillColour, 0xBB0000);
  EXPECT_EQ(globe.Overlay(0)->Attribute(2)->PenColour, 0xBB0000);
  // Equal attributes merge when added, not when read.
  auto same = std::make_unique<TGlobeAttribute>();
  same->FillColour = 0x333333;
  same->PenColour = 0x444444;
  same->Flag = 9;
  EXPECT_EQ(globe.Overlay(0)->AddAttribute(std::move(same))->Index(), 1);
  EXPECT_EQ(globe.Overlay(0)->AttributeCount(), 3);
}

TEST_F(GlobeTest, ShippedMapIsFoundAndReadByTheProgram)
{
  const std::string path = DataFilePath(446);
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(QFile::exists(QString::fromStdString(path))) << path;
  TGlobeCore globe;
  globe.SetGlobeFile(path);
  const TGlobeOverlay& o = *globe.Overlay(0);
  std::map<int, int> perGroup;
  for (int i = 0; i < o.ObjectCount(); ++i) ++perGroup[o.Object(i)->GroupType];
  EXPECT_EQ(perGroup[kGroupCountries], 1618);
  EXPECT_EQ(perGroup[kGroupBorders], 361);
  EXPECT_EQ(perGroup[kGroupLakes], 1);
  EXPECT_EQ(perGroup[kGroupPlaces], 241);
  EXPECT_EQ(perGroup.size(), 4u);  // the source has no rivers

  const TGlobeObject* berlin = nullptr;
  const TGlobeObject* germany = nullptr;
  int most = 0;
  for (int i = 0; i < o.ObjectCount(); ++i) {
    const TGlobeObject& g = *o.Object(i);
    most = std::max<int>(most, g.PointCount);
    if (g.Name == "Berlin") berlin = &g;
    if (g.Name == "Deutschland" && g.ContainsPoint(13 * 60 + 25, 52 * 60 + 31)) germany = &g;
    if (g.Kind == kKindArea) {
      EXPECT_EQ(g.DrawKind, g.GroupType == kGroupLakes ? kDrawLake : kDrawCountry);
    }
  }
  EXPECT_LE(most, 4894);
  ASSERT_NE(berlin, nullptr);
  EXPECT_EQ(berlin->Kind, kKindPlaceDot);
  EXPECT_EQ(berlin->GroupType, kGroupPlaces);
  EXPECT_NEAR(berlin->Anchor.Lon, 13.41 * 60, 1);
  EXPECT_NEAR(berlin->Anchor.Lat, 52.52 * 60, 1);
  EXPECT_NE(germany, nullptr);
  // The capitals carry the German names the atlas knows.
  bool rome = false, moscow = false;
  for (int i = 0; i < o.ObjectCount(); ++i) {
    rome |= o.Object(i)->Name == "Rom";
    moscow |= o.Object(i)->Name == "Moskau";
  }
  EXPECT_TRUE(rome);
  EXPECT_TRUE(moscow);
}
