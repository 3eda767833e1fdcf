// The metafile writer, read back byte by byte: the placeable header, the
// object records a reader replays, and records holding what was drawn.
#include "chart_fixture.h"

#include "chart/wmf_device.h"
#include "core/codepage.h"

#include <QTemporaryDir>

#include <fstream>
#include <set>

namespace {

// One record after its size field: Params holds the words behind the function number, signed
// because coordinates may be negative. Word gives the same bits unsigned, for colours, object
// indices and character pairs, and at() throws when a record is too short.
struct TWmfRecord {
  uint16_t Function = 0;
  std::vector<int16_t> Params;
  uint16_t Word(size_t i) const { return static_cast<uint16_t>(Params.at(i)); }
};

// An empty Error means that the framing held. Key, Box and Inch come from the placeable header,
// SizeWords, Objects and MaxRecord from the standard header behind it.
struct TWmfFile {
  uint32_t Key = 0;
  int16_t Box[4] = {};
  uint16_t Inch = 0;
  bool ChecksumOk = false;
  uint32_t SizeWords = 0;
  uint16_t Objects = 0;
  uint32_t MaxRecord = 0;
  std::vector<TWmfRecord> Records;
  std::string Error;
  std::vector<TWmfRecord> Of(uint16_t function) const
  {
    std::vector<TWmfRecord> r;
    for (const TWmfRecord& rec : Records)
      if (rec.Function == function) r.push_back(rec);
    return r;
  }
};

uint16_t U16(const QByteArray& b, qsizetype at)
{
  // The bytes are little-endian and go through uint8_t first, since a signed char such as 0xD7
  // would otherwise spread its sign bit over the high byte. The caller must keep at + 1 inside the
  // array.
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
uint32_t U32(const QByteArray& b, qsizetype at) { return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16); }

TWmfFile ReadWmf(const QByteArray& b)
{
  TWmfFile f;
  // 22 bytes of placeable header and 18 of standard header come before the first record at byte
  // 40.
  if (b.size() < 40) {
    f.Error = "short";
    return f;
  }
  f.Key = U32(b, 0);
  for (int i = 0; i < 4; ++i) f.Box[i] = static_cast<int16_t>(U16(b, 6 + 2 * i));
  f.Inch = U16(b, 14);
  uint16_t sum = 0;
  // The checksum is the XOR of the ten words before it, bytes 0 to 19.
  for (int i = 0; i < 10; ++i) sum ^= U16(b, 2 * i);
  f.ChecksumOk = sum == U16(b, 20);
  if (U16(b, 22) != 1 || U16(b, 24) != 9 || U16(b, 26) != 0x0300) f.Error = "header";
  f.SizeWords = U32(b, 28);
  f.Objects = U16(b, 32);
  f.MaxRecord = U32(b, 34);
  qsizetype at = 40;
  while (at + 6 <= b.size()) {
    const uint32_t size = U32(b, at);
    // The size counts words and includes its own two and the function number, so 3 is the smallest
    // record. A size of 0 would keep the loop at the same place for ever.
    if (size < 3 || at + 2 * static_cast<qsizetype>(size) > b.size()) {
      f.Error = "record size";
      return f;
    }
    if (size > f.MaxRecord) f.Error = "record above the maximum";
    TWmfRecord r;
    r.Function = U16(b, at + 4);
    for (uint32_t i = 3; i < size; ++i) r.Params.push_back(static_cast<int16_t>(U16(b, at + 2 * i)));
    f.Records.push_back(r);
    at += 2 * static_cast<qsizetype>(size);
    // Stopping here leaves anything behind the end record unread, so the comparison of at with the
    // file size notices it.
    if (r.Function == kWmfEof) break;
  }
  if (at != b.size()) f.Error = "bytes after the end record";
  if (f.Records.empty() || f.Records.back().Function != kWmfEof) f.Error = "no end record";
  // The size in the header leaves out the 22 placeable bytes: a file of 46 bytes, headers and end
  // record alone, counts 12 words.
  if (f.SizeWords != static_cast<uint32_t>((b.size() - 22) / 2)) f.Error = "size";
  return f;
}

// Replays the object records as a reader does: a new object takes the lowest
// free index. Returns the most objects alive at once, or -1 on a record that
// names no live object.
int ReplayObjects(const TWmfFile& f)
{
  std::vector<bool> live;
  int most = 0;
  for (const TWmfRecord& r : f.Records) {
    if (r.Function == kWmfCreatePen || r.Function == kWmfCreateBrush || r.Function == kWmfCreateFont) {
      // Two creations take 0 and 1; after index 0 is deleted, the next creation takes 0 again and
      // the peak stays 2.
      auto free = std::find(live.begin(), live.end(), false);
      if (free == live.end()) live.push_back(true);
      else *free = true;
      most = std::max(most, static_cast<int>(std::count(live.begin(), live.end(), true)));
    } else if (r.Function == kWmfSelectObject || r.Function == kWmfDeleteObject) {
      const size_t i = r.Word(0);
      if (i >= live.size() || !live[i]) return -1;
      if (r.Function == kWmfDeleteObject) live[i] = false;
    }
  }
  return most;
}

std::string FontFace(const TWmfRecord& font)
{
  std::string face;
  // Nine words of height, width, angles, weight and style bytes precede the face name, which is
  // packed two characters to a word, low byte first, and ends at a zero byte or with the record.
  for (size_t i = 9; i < font.Params.size(); ++i) {
    const uint16_t w = font.Word(i);
    for (char c : {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}) {
      if (c == 0) return face;
      face += c;
    }
  }
  return face;
}

}  // namespace

TEST_F(ChartCanvasTest, MetafileRecordsWhatTheCanvasDraws)
{
  TWmfDevice wmf(4800, 4800, 600);
  // Measured while the canvas lives, but needed by the checks after it has gone; both canvases end
  // before the bytes are taken.
  int ascent = 0, textWidth = 0;
  {
    TCanvas canvas(wmf);
    TMyCanvas m(canvas);
    m.SetMapping(0, 0, 4800, 4800, 0, 0, 4800, 4800);
    m.PenScaleFactor = kPenFactorMetafile;
    m.SetPen(0, 1);
    m.SetColor(MakeColorValue(255, 0, 0));
    m.Line(100, 200, 3000, 400);
    m.Arc(2400, 2400, 1000, 1000, 0, 360);
    m.Arc(2400, 2400, 800, 600, 0, 90);
    m.SetSymbolSize(50, 50);
    m.DrawGlyph(1, gkSign, 2400, 2400, 30, nullptr);
    m.SetFont("Arial", 10);
    canvas.SetFontWidth(40);
    canvas.SetFontEscapement(450);
    ascent = canvas.Ascent();
    textWidth = canvas.TextWidth("Häuser");
    m.TextOutAt(1000, 3000, "Häuser");
  }
  const QByteArray bytes = wmf.Bytes();
  const TWmfFile f = ReadWmf(bytes);
  ASSERT_EQ(f.Error, "");
  EXPECT_EQ(f.Key, 0x9AC6CDD7u);
  EXPECT_EQ(std::vector<int>(f.Box, f.Box + 4), (std::vector<int>{0, 0, 4800, 4800}));
  EXPECT_EQ(f.Inch, 600);
  EXPECT_TRUE(f.ChecksumOk);
  const int most = ReplayObjects(f);
  // This also catches the -1 for a record that names a dead object. The header's object count must
  // cover the peak, as a reader sizes its table by it.
  EXPECT_GT(most, 0);
  EXPECT_LE(most, f.Objects);

  // The pen grows with the resolution: width 1 at factor 600 is 10 units.
  const std::vector<TWmfRecord> pens = f.Of(kWmfCreatePen);
  ASSERT_FALSE(pens.empty());
  EXPECT_EQ(pens[0].Params[0], 0);
  EXPECT_EQ(pens[0].Params[1], 10);
  EXPECT_EQ(pens[0].Word(3), 0x00FF);  // red, in a colour reference

  const std::vector<TWmfRecord> moves = f.Of(kWmfMoveTo), ends = f.Of(kWmfLineTo);
  ASSERT_EQ(moves.size(), 1u);
  ASSERT_EQ(ends.size(), 1u);
  // Line records store y before x, hence the swapped indices.
  EXPECT_EQ(QPoint(moves[0].Params[1], moves[0].Params[0]), QPoint(100, 200));
  EXPECT_EQ(QPoint(ends[0].Params[1], ends[0].Params[0]), QPoint(3000, 400));

  // Ellipse and arc boxes: left, top, right, bottom stored backwards.
  const std::vector<TWmfRecord> ellipses = f.Of(kWmfEllipse);
  // The full turn becomes an ellipse, 2400 ± 1000 on both axes, so only the quarter turn is left
  // among the arcs.
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_EQ(ellipses[0].Params, (std::vector<int16_t>{3400, 3400, 1400, 1400}));
  const std::vector<TWmfRecord> arcs = f.Of(kWmfArc);
  ASSERT_EQ(arcs.size(), 1u);
  // The first four words are two points 10000 units from the centre, which only give directions;
  // the box follows from 2400 ± 600 in y and 2400 ± 800 in x.
  EXPECT_EQ(arcs[0].Params, (std::vector<int16_t>{12400, 2400, 2400, 12400, 3000, 3200, 1800, 1600}));

  // The glyph is no Windows-1252 character: its outline, inside the box of
  // 240 units turned by 30 degrees about the point.
  const std::vector<TWmfRecord> outlines = f.Of(kWmfPolyPolygon);
  ASSERT_EQ(outlines.size(), 1u);
  const TWmfRecord& o = outlines[0];
  const int polygons = o.Params[0];
  ASSERT_GT(polygons, 0);
  double minU = 1e9, maxU = -1e9, minV = 1e9, maxV = -1e9;
  const double c = std::cos(30 * kPi / 180), s = std::sin(30 * kPi / 180);
  // The point count of each polygon follows the number of polygons; the points behind them are
  // stored x first, unlike the other records here.
  for (size_t i = 1 + static_cast<size_t>(polygons); i + 1 < o.Params.size(); i += 2) {
    const double dx = o.Params[i] - 2400, dy = o.Params[i + 1] - 2400;
    // Turns each point back by 30 degrees so that the box is upright again: an offset of (86.6,
    // 50) becomes (100, 0).
    const double u = dx * c + dy * s, v = -dx * s + dy * c;
    minU = std::min(minU, u), maxU = std::max(maxU, u), minV = std::min(minV, v), maxV = std::max(maxV, v);
  }
  // Half of 240 units, with one more for rounding.
  EXPECT_GE(minU, -121);
  EXPECT_LE(maxU, 121);
  EXPECT_GE(minV, -121);
  EXPECT_LE(maxV, 121);
  EXPECT_GT(maxU - minU, 100);  // a glyph, not a dot
  EXPECT_GT(maxV - minV, 100);

  // The text in its font: height, width and escapement as drawn.
  const std::vector<TWmfRecord> fonts = f.Of(kWmfCreateFont);
  ASSERT_EQ(fonts.size(), 1u);
  // 16 * 600 / 72 is 133.3; the negative sign asks for the character height, not the cell height.
  EXPECT_EQ(fonts[0].Params[0], -133);  // 16 points at 600 units to the inch
  EXPECT_NEAR(fonts[0].Params[1], 40, 1);
  // Tenths of a degree, so 45 degrees, with the same value for escapement and orientation.
  EXPECT_EQ(fonts[0].Params[2], 450);
  EXPECT_EQ(fonts[0].Params[3], 450);
  EXPECT_EQ(FontFace(fonts[0]), "Arial");
  const std::vector<TWmfRecord> texts = f.Of(kWmfExtTextOut);
  ASSERT_EQ(texts.size(), 1u);
  const TWmfRecord& t = texts[0];
  // The base line point of a text whose top left is (1000, 3000), turned
  // 45 degrees counter-clockwise.
  EXPECT_NEAR(t.Params[1], 1000 + ascent * std::sqrt(0.5), 1);
  EXPECT_NEAR(t.Params[0], 3000 + ascent * std::sqrt(0.5), 1);
  // Six characters in Windows-1252, although the UTF-8 literal takes seven bytes. The word after
  // the count holds the options, so the text fills words 4 to 6.
  ASSERT_EQ(t.Params[2], 6);
  std::string text;
  for (size_t i = 4; i < 7; ++i) text += {static_cast<char>(t.Word(i) & 0xFF), static_cast<char>(t.Word(i) >> 8)};
  EXPECT_EQ(text, Utf8ToWin1252("Häuser"));
  EXPECT_GT(textWidth, 0);

  // The file on disk holds the same bytes.
  QTemporaryDir dir;
  const std::string path = dir.filePath("chart.wmf").toStdString();
  ASSERT_TRUE(wmf.SaveToFile(path));
  std::ifstream in(path, std::ios::binary);
  const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(onDisk, bytes.toStdString());
}

TEST(WmfDevice, AnEmptyMetafileIsWhole)
{
  TWmfDevice wmf(1000, 500, 96);
  const TWmfFile f = ReadWmf(wmf.Bytes());
  ASSERT_EQ(f.Error, "");
  EXPECT_TRUE(f.ChecksumOk);
  EXPECT_EQ(std::vector<int>(f.Box, f.Box + 4), (std::vector<int>{0, 0, 1000, 500}));
  EXPECT_EQ(f.Inch, 96);
  const std::vector<TWmfRecord> ext = f.Of(kWmfSetWindowExt);
  ASSERT_EQ(ext.size(), 1u);
  EXPECT_EQ(ext[0].Params, (std::vector<int16_t>{500, 1000}));
  // Zero also rules out stray select and delete records, which would give -1 when nothing was
  // created.
  EXPECT_EQ(ReplayObjects(f), 0);
  EXPECT_EQ(wmf.width(), 1000);
  EXPECT_EQ(wmf.logicalDpiY(), 96);
}
