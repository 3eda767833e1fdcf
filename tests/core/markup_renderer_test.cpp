/*
 * Checks what markup text becomes when it is drawn: which text calls, in which font and colour, at
 * which place, and how far the pen moves. Most tests pass a string to Record, which draws it on a
 * recording canvas, and compare the calls with widths measured separately by W, Sum and
 * GlyphWidth, so that expected places follow from the font at hand. Others draw into an image or
 * call the measuring and mask functions directly. The draw flags, start-up switch, colour hook and
 * measuring canvas are globals, so they must be set before the drawing call that is to see them.
 */
#include "core/markup_renderer.h"

#include "core/tab_list.h"
#include "markup_fixture.h"

#include <QFontMetricsF>

#include <cmath>

namespace {

class MarkupRenderer : public MarkupTest {
protected:
  // Widths on a fresh canvas in the pinned font.
  int W(std::string_view text, int32_t height = -16)
  {
    // A canvas of its own keeps the font under test out of the measurement. The default height of
    // -16 is 12 points at 96 dpi: 12 x 96 / 72 = 16 pixels.
    TCanvas c(Image_, TCanvas::kMeasureOnly);
    TCanvasFont f = PinnedFont();
    f.Height = height;
    c.SetFont(f);
    return c.TextWidth(text);
  }
  // Measures the parts one by one, because runs drawn separately advance separately; the joined
  // string could come out at another width through kerning or rounding.
  int Sum(const std::vector<std::string>& parts)
  {
    int s = 0;
    for (const std::string& p : parts) s += W(p);
    return s;
  }
  int AscentOf(int32_t height)
  {
    TCanvas c(Image_, TCanvas::kMeasureOnly);
    TCanvasFont f = PinnedFont();
    f.Height = height;
    c.SetFont(f);
    return c.Ascent();
  }
  // The text calls of drawing the text at (x, y) on a recording canvas.
  std::vector<TDrawCall> Record(const std::string& text, int x = 0, int y = 0, int32_t* width = nullptr,
                                int32_t colour = 0)
  {
    // Each call replaces the device, so the recording of the call before is gone; the returned
    // vector belongs to the caller and stays usable.
    Device_ = std::make_unique<TRecordingDevice>();
    TCanvas c(*Device_);
    TCanvasFont f = PinnedFont();
    // This is the start colour, the one that text returns to after Colour(1), Colour(-1) or a
    // symbol.
    f.Colour = colour;
    c.SetFont(f);
    const int32_t w = DrawMarkupText(c, x, y, text);
    if (width) *width = w;
    return Device_->Texts();
  }
  // One entry for each text call, so comparing the result also checks where the renderer splits a
  // text into runs.
  static std::vector<std::string> Runs(const std::vector<TDrawCall>& calls)
  {
    std::vector<std::string> r;
    for (const TDrawCall& c : calls) r.push_back(c.Utf8());
    return r;
  }
  // The family the symbol-font map draws a symbol in, and its character.
  std::pair<std::string, std::string> Glyph(uint8_t code, uint8_t index)
  {
    const TResolvedGlyph g = Symbols().ResolveGlyph(Symbols().GlyphFor(code, index));
    return {g.Family.toStdString(), QString::fromUcs4(&g.Char, 1).toStdString()};
  }
  // Measures in the family the glyph resolves to, since the same character can have another width
  // in the text font.
  int GlyphWidth(uint8_t code, uint8_t index)
  {
    TCanvas c(Image_, TCanvas::kMeasureOnly);
    TCanvasFont f = PinnedFont();
    f.Name = Glyph(code, index).first;
    c.SetFont(f);
    return c.TextWidth(Glyph(code, index).second);
  }

  QImage Image_ = MakeImage(10, 10);
  std::unique_ptr<TRecordingDevice> Device_;
};

TEST_F(MarkupRenderer, MeasuringGivesTheWidthThatIsDrawn)
{
  // The literal of the last case is split after \x16 because a hex escape would otherwise swallow
  // the digit 3. Its length byte says 9 while two bytes follow.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"plain", "Sonne 15°"},
      {"underlined letter", "a&bc"},
      {"bold switch", "x@fett@y"},
      {"styles", Style('F') + "fett" + Style('K') + "kursiv" + Style('U') + "unter" + Style('N') + "n"},
      {"lowered", "a" + Style('L') + "tief" + Style('l') + "b"},
      {"colours", Colour(0xFF) + "rot" + Colour(1) + "x"},
      {"symbols", Symbol(24, 1) + " " + Symbol(26, 1) + Symbol(25, 1) + Symbol(23, 1) + "x"},
      {"time", MakeMarkupTag(1, "2:30") + MakeMarkupTag(1, "*")},
      {"date", MakeMarkupTag(2, "1. 2.")},
      {"numbers", MakeMarkupTag(3, "5°") + MakeMarkupTag(6, "-12°")},
      {"heights", MakeMarkupTag(7, "a") + MakeMarkupTag(9, "b") + MakeMarkupTag(10, "c")},
      {"aligned", MakeAlignTagWidth('M', 80, "mitte") + MakeAlignTagWidth('R', 60, "12") +
                      MakeAlignTagWidth('l', 70, "l")},
      {"hidden and half blank", MakeMarkupTag('h', "verdeckt") + MakeMarkupTag('s', "") + "x"},
      {"broken piece", "ab\x16" "3\x09xy"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    QImage image = MakeImage(600, 60);
    TCanvas c(image);
    c.SetFont(PinnedFont());
    const int32_t measured = DrawMarkupText(c, -1, -1, text);
    c.SetFont(PinnedFont());
    const int32_t drawn = DrawMarkupText(c, 10, 10, text);
    EXPECT_EQ(measured, drawn);
    // Two passes that both return 0 would agree as well, so the width must also be positive.
    EXPECT_GT(measured, 0);
    c.SetFont(PinnedFont());
    EXPECT_EQ(DrawMarkupText(c, 5, -1, text), measured) << "a negative y alone measures too";
  }
}

TEST_F(MarkupRenderer, AmpersandUnderlinesTheNextCharacterOnly)
{
  const std::vector<TDrawCall> calls = Record("a&bc");
  ASSERT_EQ(Runs(calls), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(calls[0].Font.underline());
  EXPECT_TRUE(calls[1].Font.underline());
  EXPECT_FALSE(calls[2].Font.underline());

  // On pixels: the only ink below the base line (a, b and c have no
  // descenders) is the underline, and it lies under "b".
  QImage image = MakeImage(200, 40);
  {
    TCanvas c(image);
    c.SetFont(PinnedFont());
    DrawMarkupText(c, 10, 5, "a&bc");
  }
  // The y given to DrawMarkupText is the top of the text; the base line lies one ascent below it.
  const int baseline = 5 + AscentOf(-16);
  const int left = 10 + W("a"), right = 10 + W("a") + W("b");
  int under = 0;
  // Starts one row below the base line and counts only pixels darker than 160 as ink, which leaves
  // out faint edge pixels.
  for (int y = baseline + 1; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if (qGray(image.pixel(x, y)) < 160) {
        ++under;
        EXPECT_GE(x, left - 1) << "underline left of b at " << x << "," << y;
        EXPECT_LE(x, right) << "underline right of b at " << x << "," << y;
      }
  // The range checks above pass when there is no ink at all; this one fails if the underline is
  // missing or much too short.
  EXPECT_GE(under, W("b") / 2);
}

TEST_F(MarkupRenderer, BackslashDrawsTheNextByteItself)
{
  // Without the C++ escapes the text is a\&b\@c\\. It comes out as one run, so an escaped byte
  // neither switches a style nor splits the text.
  const std::vector<TDrawCall> calls = Record("a\\&b\\@c\\\\");
  ASSERT_EQ(Runs(calls), (std::vector<std::string>{"a&b@c\\"}));
  EXPECT_FALSE(calls[0].Font.underline());
  EXPECT_FALSE(calls[0].Font.bold());
  // "&" before a letter of several bytes underlines the whole letter.
  const std::vector<TDrawCall> umlaut = Record("M&ärz");
  // "ä" takes two bytes in UTF-8; underlining just one of them would cut the character in half.
  ASSERT_EQ(Runs(umlaut), (std::vector<std::string>{"M", "ä", "rz"}));
  EXPECT_TRUE(umlaut[1].Font.underline());
}

TEST_F(MarkupRenderer, ColourCodesAndTheStartColour)
{
  // Colour values hold red in the lowest byte, so 0xFF0000 is blue and 0x0000FF is red.
  const int32_t blue = 0xFF0000, red = 0x0000FF, green = 0x00FF00;
  const std::string text =
      "a" + Colour(red) + "b" + Colour(1) + "c" + Colour(green) + "d" + Colour(-1) + "e" + Colour(red) + "f";
  const std::vector<TDrawCall> calls = Record(text, 0, 0, nullptr, blue);
  ASSERT_EQ(Runs(calls), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  // "c" and "e" are blue because the codes 1 and -1 both go back to the start colour rather than
  // to the colour before.
  const std::vector<int32_t> expected = {blue, red, blue, green, blue, red};
  for (size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(QColorToColorValue(calls[i].Colour), expected[i]) << calls[i].Utf8();
}

TEST_F(MarkupRenderer, SymbolsTakeTheirColoursAndTheDefaultComesBackAfter)
{
  const int32_t blue = 0xFF0000, red = 0x0000FF;
  TDisplayState& d = Display();
  // Gives each slot a value that tells its number. Sign indexes count from 1 and slots from 0, so
  // Leo, index 5, reads slot 4 and gets 0x050505.
  for (int s = 0; s < 12; ++s) d.Colours.Slots[static_cast<size_t>(s)] = 0x010101 * (s + 1);
  d.Colours.Points[2] = 0x00ABCDEF;
  SymbolFontOf(*Settings_)->SetAspectColour(1, 0x0012AB34);
  int marker = 0;
  // Only the address matters: the hook stores the pointer and the test compares it, and neither
  // reads through it.
  const auto* horoscope = reinterpret_cast<const THorBasis0*>(&marker);

  struct TCase {
    const char* Name;
    uint8_t Flags;
    uint8_t Code, Index;
    bool Hook;
    int32_t Expected;
  };
  // Each flag bit colours one kind of symbol: 1 the aspects (code 25), 2 the signs (24), 4 the
  // points (26). A symbol whose bit is not set keeps the red that was set before it.
  const std::vector<TCase> cases = {
      {"no flags: the colour before it", 0, 24, 1, false, red},
      {"sign colours: Aries", 2, 24, 1, false, 0x010101},
      {"sign colours: Leo", 2, 24, 5, false, 0x050505},
      {"sign colours do not touch points", 2, 26, 2, false, red},
      {"aspect colours", 1, 25, 1, false, 0x0012AB34},
      {"point colours from the settings", 4, 26, 2, false, 0x00ABCDEF},
      {"point colours through the hook", 4, 26, 2, true, 0x00777777},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int askedPosition = -1;
    const THorBasis0* askedFor = nullptr;
    if (c.Hook)
      SetPlanetColourHook([&](int position, const THorBasis0* h) {
        askedPosition = position;
        askedFor = h;
        return 0x00777777;
      });
    ColourHoroscope = horoscope;
    MarkupDrawFlags = c.Flags;
    const std::vector<TDrawCall> calls = Record(Colour(red) + Symbol(c.Code, c.Index) + "x", 0, 0, nullptr, blue);
    // Everything global is put back before the first ASSERT, which leaves the function when it
    // fails. The hook in particular holds references to locals of this loop round and must not
    // outlive them.
    MarkupDrawFlags = 0;
    ColourHoroscope = nullptr;
    SetPlanetColourHook({});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Utf8(), Glyph(c.Code, c.Index).second);
    EXPECT_EQ(calls[0].Font.family().toStdString(), Glyph(c.Code, c.Index).first);
    EXPECT_EQ(QColorToColorValue(calls[0].Colour), c.Expected);
    EXPECT_EQ(calls[1].Utf8(), "x");
    EXPECT_EQ(QColorToColorValue(calls[1].Colour), blue) << "the default colour after a symbol";
    EXPECT_EQ(calls[1].Font.family().toStdString(), "Arial");
    if (c.Hook) {
      // The hook is asked with the position in the planet list, not with the index that stands in
      // the symbol code.
      EXPECT_EQ(askedPosition, Settings_->PlanetListPosition(c.Index));
      EXPECT_EQ(askedFor, horoscope);
    }
  }
}

TEST_F(MarkupRenderer, SymbolsSitOnTheBaseLineAndAdvanceByTheirGlyph)
{
  int32_t width = 0;
  const std::vector<TDrawCall> calls = Record("a" + Symbol(24, 1) + "b", 0, 0, &width);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].At.x(), W("a"));
  EXPECT_EQ(calls[2].At.x(), W("a") + GlyphWidth(24, 1));
  EXPECT_EQ(width, W("a") + GlyphWidth(24, 1) + W("b"));
  // The glyph stands on the text's base line, whatever its font's ascent.
  EXPECT_EQ(calls[1].At.y(), calls[0].At.y());
  // The second symbol follows lowered text and must share its lower base line, not that of the "a"
  // in front.
  const std::vector<TDrawCall> lowered = Record("a" + Style('L') + "b" + Symbol(25, 2));
  ASSERT_EQ(lowered.size(), 3u);
  EXPECT_EQ(lowered[2].At.y(), lowered[1].At.y());

  // A symbol without a glyph is one blank.
  EXPECT_EQ(Runs(Record("a" + Symbol(24, 13) + "b")), (std::vector<std::string>{"a", " b"}));

  // While the start-up screen shows, symbols are drawn but move the pen by nothing.
  StartupScreenActive = true;
  // Three calls are still expected, so the symbol is drawn, yet "b" starts right after "a" as if
  // the symbol had no width.
  const std::vector<TDrawCall> startup = Record("a" + Symbol(24, 1) + "b", 0, 0, &width);
  ASSERT_EQ(startup.size(), 3u);
  EXPECT_EQ(startup[2].At.x(), W("a"));
  EXPECT_EQ(width, W("a") + W("b"));
}

TEST_F(MarkupRenderer, StylesRebuildTheFontAndLoweredTextSitsLower)
{
  // Capitals switch a style on and small letters switch it off. The "@" at the end switches bold
  // on too, so "h" is bold while "g" is not.
  const std::vector<TDrawCall> calls = Record("a" + Style('F') + "b" + Style('K') + "c" + Style('f') + Style('k') +
                                              "d" + Style('L') + "e" + Style('l') + "f" + Style('x') + "g@h");
  // An unknown style letter changes nothing and ends no run.
  ASSERT_EQ(Runs(calls), (std::vector<std::string>{"a", "b", "c", "d", "e", "fg", "h"}));
  struct TExpect {
    bool Bold, Italic;
    int Pixels;
  };
  // 12 points; lowered 10 points (13 px at 96 dpi).
  const std::vector<TExpect> expected = {{false, false, 16}, {true, false, 16}, {true, true, 16}, {false, false, 16},
                                         {false, false, 13}, {false, false, 16}, {true, false, 16}};
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i].Utf8());
    EXPECT_EQ(calls[i].Font.bold(), expected[i].Bold);
    EXPECT_EQ(calls[i].Font.italic(), expected[i].Italic);
    EXPECT_EQ(calls[i].Font.pixelSize(), expected[i].Pixels);
  }
  // Lowered text starts round(0.4 x 12 x 96 / 120) = 4 pixels lower.
  EXPECT_EQ(calls[4].At.y() - AscentOf(-13), calls[3].At.y() - AscentOf(-16) + 4);
  // After the small l the base line is back where "d" had it, so lowering leaves no remainder
  // behind.
  EXPECT_EQ(calls[5].At.y(), calls[3].At.y());
}

TEST_F(MarkupRenderer, NumbersLineUpUnderTheirMasks)
{
  struct TCase {
    uint8_t Kind;
    std::string Text;
    std::string Number;                  // the run that holds the digits
    std::vector<std::string> LeftOfIt;   // what moves it right
  };
  // The kind selects the mask, and a short number moves right by the mask characters it does not
  // fill: "5°" starts after one digit in kind 3 and after two in kind 4. Kind 5 also keeps room
  // for a sign, so "5°" and "-5°" have their digit at the same x. In a date both numbers are
  // padded: the "2." of "1. 2." starts at the widths of "9", "1." and "9" together.
  const std::vector<TCase> cases = {
      {3, "15°", "15°", {}},
      {3, "5°", "5°", {"9"}},
      {3, "  5°", "5°", {"9"}},
      {4, "5°", "5°", {"99"}},
      {4, "123°", "123°", {}},
      {5, "-5°", "5°", {"-", "9"}},
      {5, "5°", "5°", {"-", "9"}},
      {6, "-12°", "12°", {"-", "9"}},
      {1, "12:30", "12:30", {}},
      {1, "2:30", "2:30", {"9"}},
      {2, "1. 2.", "2.", {"9", "1.", "9"}},
      {2, "12.", "12.", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Kind) + " " + c.Text);
    const std::vector<TDrawCall> calls = Record(MakeMarkupTag(c.Kind, c.Text));
    ASSERT_FALSE(calls.empty());
    // A sign or a day is drawn as a run of its own before the number, so the last call is the one
    // to look at.
    EXPECT_EQ(calls.back().Utf8(), c.Number);
    EXPECT_EQ(calls.back().At.x(), Sum(c.LeftOfIt));
  }
  // So the degree signs stand one under the other.
  EXPECT_EQ(Record(MakeMarkupTag(3, "5°")).back().At.x() + W("5"), W("15"));
}

TEST_F(MarkupRenderer, AStarTimeStandsCentredInTheWidthOfATime)
{
  int32_t width = 0;
  const std::vector<TDrawCall> calls = Record(MakeMarkupTag(1, "*"), 0, 0, &width);
  ASSERT_EQ(Runs(calls), (std::vector<std::string>{"*"}));
  const int full = W("00:00");
  EXPECT_EQ(calls[0].At.x(), (full - W("*")) / 2);
  // Halving an odd remainder loses a pixel: a star 7 wide in a width of 40 leaves 33, and 16 + 7 +
  // 16 is 39. One pixel less than the full width therefore passes.
  EXPECT_TRUE(width == full || width == full - 1) << width << " for " << full;
}

TEST_F(MarkupRenderer, SmallAndLargePiecesChangeHeightAndPlace)
{
  struct TCase {
    uint8_t Kind;
    int32_t Height;  // a cell height: round(0.8 x 16) or round(1.2 x 16)
    int Dy;
  };
  // Dy is the distance of the piece's top from the y of the line: 6 puts it at 26 and -3 at 17,
  // above the neighbouring text.
  const std::vector<TCase> cases = {{7, 13, 4}, {8, 13, 0}, {9, 13, 6}, {10, 19, -3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kind);
    const std::vector<TDrawCall> calls = Record("a" + MakeMarkupTag(c.Kind, "b") + "c", 0, 20);
    ASSERT_EQ(Runs(calls), (std::vector<std::string>{"a", "b", "c"}));
    // The recorded y is the base line; taking off the ascent at the piece's own height gives its
    // top, which is what Dy is about.
    EXPECT_EQ(calls[1].At.y() - AscentOf(c.Height), 20 + c.Dy);
    EXPECT_EQ(calls[2].Font.pixelSize(), 16) << "the height comes back after the piece";
  }
}

TEST_F(MarkupRenderer, AlignedAndInvisiblePieces)
{
  struct TCase {
    const char* Name;
    std::string Piece;
    std::vector<std::string> Runs;
    int X;         // of the first run
    int Advance;
  };
  const int abc = W("abc");
  // The advance differs by kind. A centred piece stops at the end of its text and leaves out the
  // free half on the right, a right-aligned one takes the full 100, and kind l takes the larger of
  // its width and its text. Hidden text moves the pen without a call, while kind s ignores its
  // text and moves by half a blank.
  const std::vector<TCase> cases = {
      {"centred", MakeAlignTagWidth('M', 100, "abc"), {"abc"}, (100 - abc) / 2, (100 - abc) / 2 + abc},
      {"right", MakeAlignTagWidth('R', 100, "abc"), {"abc"}, 100 - abc, 100},
      {"no width, no alignment", MakeAlignTag('R', "abc"), {"abc"}, 0, abc},
      {"advance at least", MakeAlignTagWidth('l', 100, "abc"), {"abc"}, 0, 100},
      {"advance the text", MakeAlignTagWidth('l', 1, "abc"), {"abc"}, 0, abc},
      {"hidden text", MakeMarkupTag('h', "abc"), {}, 0, abc},
      {"half a blank", MakeMarkupTag('s', "abc"), {}, 0, W(" ") / 2},
      {"line height", MakeMarkupTag('H', "\x50"), {}, 0, 0},
      {"info", MakeMarkupTag('I', "1234"), {}, 0, 0},
      {"header mark", MakeMarkupTag('K', std::string(1, '\0')), {}, 0, 0},
      {"repeat mark", MakeMarkupTag('k', std::string(1, '\0')), {}, 0, 0},
      {"frame end", MakeLineTag('U', 0, 0), {}, 0, 0},
      {"other kinds draw their text", MakeMarkupTag('Z', "a&b"), {"a", "b"}, 0, W("a") + W("b")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int32_t width = 0;
    const std::vector<TDrawCall> calls = Record(c.Piece, 0, 0, &width);
    EXPECT_EQ(Runs(calls), c.Runs);
    // Pieces that draw nothing record no call, so there is no first run whose place could be
    // checked.
    if (!calls.empty()) {
      EXPECT_EQ(calls[0].At.x(), c.X);
    }
    EXPECT_EQ(width, c.Advance);
  }
  // This kind draws nothing; its byte is passed on through the global, so that is where the result
  // is read.
  Record(MakeMarkupTag('S', "\x02"));
  EXPECT_EQ(MarkupSkipStops, 2);
}

TEST_F(MarkupRenderer, CentredPieceMeasuresItsSymbolAsDrawn)
{
  // The two code bytes of a symbol are no characters: the glyph stands in
  // the middle of the width.
  const std::vector<TDrawCall> calls = Record(MakeAlignTagWidth('M', 100, Symbol(24, 1)));
  // Counting the code bytes as characters would make the content seem wider and move the glyph
  // left of the middle.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].At.x(), (100 - GlyphWidth(24, 1)) / 2);
}

TEST_F(MarkupRenderer, TruncatedEndingsDrawWhatStandsBefore)
{
  // Each ending is a code byte without what it needs: 21 lacks its letter, 22 its kind and length,
  // 23 to 26 their index. The last one is a colour code with two of its four bytes.
  for (const char* ending : {"\x15", "\x13", "\x16", "\x17", "\x18", "\x19", "\x1a", "\x13\x01\x02"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(ending)));
    int32_t width = 0;
    EXPECT_EQ(Runs(Record(std::string("abc") + ending, 0, 0, &width)), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(width, W("abc"));
  }
}

TEST_F(MarkupRenderer, PieceRunningPastTheEndIsDrawnAsCharacters)
{
  // Its length byte ("A", 65) claims more than the two bytes that follow:
  // byte 22 is dropped, the kind and length bytes become characters.
  int32_t width = 0;
  // The piece starts after the split literal, since \x16 and the 3 would otherwise be read as one
  // hex escape.
  const std::vector<TDrawCall> calls = Record("ab\x16" "3Axy", 0, 0, &width);
  EXPECT_EQ(Runs(calls), (std::vector<std::string>{"ab", "3Axy"}));
  EXPECT_EQ(width, W("ab") + W("3Axy"));
}

TEST_F(MarkupRenderer, LongPiecesDrawWhole)
{
  // 300 bytes do not fit the one-byte length, so both pieces use the long header. The alignment
  // width of 0 asks for no alignment, so the advance is that of the text alone.
  const std::string text(300, 'a');
  for (const std::string& piece : {MakeMarkupTag(0, text), MakeAlignTagWidth('R', 0, text)}) {
    int32_t width = 0;
    EXPECT_EQ(Runs(Record(piece, 0, 0, &width)), std::vector<std::string>{text});
    EXPECT_EQ(width, W(text));
  }
  // Also as a cell of a tabbed line.
  Device_ = std::make_unique<TRecordingDevice>();
  TCanvas c(*Device_);
  c.SetFont(PinnedFont());
  TTabListe tabs;
  tabs.AddInt(50);
  DrawTabbedLine(c, 0, 0, tabs, "x\t" + MakeMarkupTag(0, text) + "y");
  // The "y" behind the piece shows that the cell goes on correctly after the long header and its
  // text.
  EXPECT_EQ(Runs(Device_->Texts()), (std::vector<std::string>{"x", text, "y"}));
}

TEST_F(MarkupRenderer, MeasureCanvasStandsInForTheDrawingCanvas)
{
  // A 300-dpi page measured on the 96-dpi screen in the same point size, as
  // the metafile export does so that it shows the screen layout.
  QImage page = MakeImage(100, 100);
  // 11811 dots per metre are 300 dpi: 11811 x 0.0254 = 300, rounded.
  page.setDotsPerMeterX(11811);
  page.setDotsPerMeterY(11811);
  TCanvas printer(page);
  printer.SetFont(PinnedFont());
  printer.SetFontSize(12);
  printer.SetFontStyle(kFontBold);
  TCanvas screen(Image_, TCanvas::kMeasureOnly);
  TCanvasFont bold12 = PinnedFont();
  bold12.Style = kFontBold;
  screen.SetFont(bold12);
  const int onScreen = screen.TextWidth("Sonne");
  // If page and screen gave the same width, the comparisons below would pass without the measuring
  // canvas being used.
  ASSERT_NE(MeasureTextWidth(printer, "Sonne"), onScreen);
  MeasureCanvas = &screen;
  // The screen canvas is put back to the plain font on purpose: the bold width can then only come
  // out if measuring carries the printer's font over to it.
  screen.SetFont(PinnedFont());
  EXPECT_EQ(MeasureTextWidth(printer, "Sonne"), onScreen);
  EXPECT_EQ(MeasureTextHeight(printer, "Sonne"), screen.TextHeight("Sonne"));
  EXPECT_EQ(DrawMarkupText(printer, -1, -1, "Sonne"), onScreen);
  // The global points at a canvas on this test's stack and has to be cleared before that canvas
  // goes away.
  MeasureCanvas = nullptr;
}

TEST_F(MarkupRenderer, PadToMaskTable)
{
  struct TCase {
    std::string Text, Mask, Result, Skipped;  // Skipped: the mask characters x moves by
  };
  // Leading blanks and tabs go first. Then mask characters are passed over from the left until the
  // rest fits the text, and x moves by their width: "5" under "999p" skips "99", and "2:30" under
  // "99:" skips one "9". A mask that never fits moves nothing.
  const std::vector<TCase> cases = {
      {"15°", "99p", "15°", ""},
      {"5°", "99p", "5°", "9"},
      {" \t5°", "99p", "5°", "9"},
      {"5", "999p", "5", "99"},
      {"-5°", "-", "-5°", ""},
      {"5°", "-", "5°", "-"},
      {"2:30", "99:", "2:30", "9"},
      {"1234", "99p", "1234", ""},  // never matches: only the blanks go
      {"", "99p", "", "99"},
      {"abc", "", "abc", ""},
  };
  TCanvas c(Image_, TCanvas::kMeasureOnly);
  c.SetFont(PinnedFont());
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Text + " under " + k.Mask);
    std::string text = k.Text;
    // Starting at 7 rather than 0 shows that PadToMask adds to x instead of setting it.
    int x = 7;
    PadToMask(c, text, k.Mask, x);
    EXPECT_EQ(text, k.Result);
    EXPECT_EQ(x, 7 + W(k.Skipped));
  }
}

}  // namespace
