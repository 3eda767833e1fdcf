// The symbols a fresh installation shows: the program starts on an empty home
// (no FONT.INI is shipped), and the points 0 to 39 and the 19 aspects of the
// default aspect set are drawn as a table with the fonts the program resolves.
// Each cell must hold the point's or aspect's own glyph, drawn in a font that
// really has it, and with ink where the glyph stands.
//
// DALVOS_GLYPH_TABLE_PNG=<file> keeps the drawn table for a look.
#include "app/program.h"
#include "shell/main_form.h"

#include "calc/aspects.h"
#include "core/astro_font.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/text_services.h"
#include "core/texts.h"
#include "core/temp_home.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TCell {
  std::string Label;
  TGlyph Glyph;
};

int InkIn(const QImage& image, const QRect& box)
{
  int ink = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      ink += qGray(image.pixel(x, y)) < 128;
  return ink;
}

TEST(SymbolGlyphs, FreshStartDrawsEveryPointAndAspectWithItsOwnGlyph)
{
  TempHome home;
  auto w = std::make_unique<TMainForm>();
  CAstroFont* font = SymbolFontOf(*w->Settings());
  ASSERT_NE(font, nullptr);

  std::vector<TCell> cells;
  for (int c = 0; c <= 39; ++c) {
    const TGlyph g = font->GlyphFor(26, static_cast<uint8_t>(c));
    EXPECT_EQ(GlyphChar(g), FindSymbol(kSymbolPoint, c)->CodePoint) << c;
    cells.push_back({std::to_string(c) + " " + PlanetName(static_cast<PointCode>(c)), g});
  }
  ASSERT_EQ(GetAspectCount(), 19);
  for (int i = 1; i <= 19; ++i) {
    const CAspekt* a = GetAspectObject(i);
    ASSERT_NE(a, nullptr);
    // The way the aspect grid finds the glyph of an aspect in a chart.
    const TGlyph g = font->GlyphFor(25, static_cast<uint8_t>(GetAspectSymbol(a->Code)));
    const TAspectSymbol* own = FindAspectSymbol(NormalizeText(a->Name, kNormTrimLeft | kNormTrimRight | kNormUpper));
    ASSERT_NE(own, nullptr) << a->Name;
    EXPECT_EQ(GlyphChar(g), own->CodePoint) << a->Name;
    EXPECT_NE(GlyphChar(g), U'a') << a->Name;
    cells.push_back({a->Name, g});
  }

  constexpr int kColumns = 10, kCellW = 150, kCellH = 96, kGlyphPx = 44;
  const int rows = (static_cast<int>(cells.size()) + kColumns - 1) / kColumns;
  QImage image(kColumns * kCellW, rows * kCellH, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont labelFont(QStringLiteral("DejaVu Sans"));
  labelFont.setPixelSize(12);
  std::vector<QRect> glyphBoxes;
  for (size_t i = 0; i < cells.size(); ++i) {
    const QRect cell(static_cast<int>(i % kColumns) * kCellW, static_cast<int>(i / kColumns) * kCellH, kCellW,
                     kCellH);
    const QRect glyphBox(cell.left() + 8, cell.top() + 6, kCellW - 16, kGlyphPx + 16);
    const TResolvedGlyph r = font->ResolveGlyph(cells[i].Glyph);
    QFont f(r.Family);
    f.setPixelSize(kGlyphPx);
    const QRawFont raw = QRawFont::fromFont(f);
    EXPECT_EQ(raw.familyName(), r.Family) << cells[i].Label;
    EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(r.Char))) << cells[i].Label;
    const char32_t ch = r.Char;
    painter.setPen(Qt::black);
    painter.setFont(f);
    painter.drawText(glyphBox, Qt::AlignCenter, QString::fromUcs4(&ch, 1));
    painter.setFont(labelFont);
    painter.drawText(QRect(cell.left() + 4, glyphBox.bottom() + 2, kCellW - 8, 20), Qt::AlignCenter,
                     QString::fromStdString(cells[i].Label));
    painter.setPen(Qt::lightGray);
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
    glyphBoxes.push_back(glyphBox.adjusted(1, 1, -1, -1));
  }
  painter.end();
  for (size_t i = 0; i < cells.size(); ++i) EXPECT_GT(InkIn(image, glyphBoxes[i]), 20) << cells[i].Label;
  if (qEnvironmentVariableIsSet("DALVOS_GLYPH_TABLE_PNG"))
    image.save(qEnvironmentVariable("DALVOS_GLYPH_TABLE_PNG"));
}

}  // namespace
