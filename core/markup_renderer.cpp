#include "core/markup_renderer.h"

#include "core/frame_lines.h"
#include "core/log.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/settings_display.h"

#include <cmath>
#include <cstdlib>

TCanvas* MeasureCanvas = nullptr;
TCanvas* SpareCanvas = nullptr;
int32_t MarkupSkipStops = 0;
bool StartupScreenActive = false;
const THorBasis0* ColourHoroscope = nullptr;

namespace {

TPlanetColourHook& PlanetColourHook()
{
  static TPlanetColourHook hook;
  return hook;
}

int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

const CAstroFont* SymbolMap()
{
  CParameter* p = Parameter();
  return p ? SymbolFontOf(*p) : nullptr;
}

// Bytes of the UTF-8 character that starts at pos; a stray byte counts alone.
size_t Utf8Length(std::string_view text, size_t pos)
{
  const auto lead = static_cast<uint8_t>(text[pos]);
  size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  size_t k = 1;
  while (k < n && pos + k < text.size() && (static_cast<uint8_t>(text[pos + k]) & 0xC0) == 0x80) ++k;
  return k;
}

std::string Utf8(char32_t c)
{
  std::string r;
  if (c < 0x80) {
    r += static_cast<char>(c);
  } else if (c < 0x800) {
    r += static_cast<char>(0xC0 | (c >> 6));
    r += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    r += static_cast<char>(0xE0 | (c >> 12));
    r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    r += static_cast<char>(0xF0 | (c >> 18));
    r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (c & 0x3F));
  }
  return r;
}

// The colour a symbol takes under the drawing flags; false when it keeps the
// current one.
bool SymbolColour(uint8_t code, uint8_t index, int32_t& colour)
{
  CParameter* p = Parameter();
  if (!p) return false;
  if (code == kMarkupSign && (MarkupDrawFlags & kDrawSignColours)) {
    TDisplayState* s = DisplayStateOf(*p);
    if (!s || index < 1 || index > 12) return false;
    colour = s->Colours.Slots[kColourSlotSigns + index - 1];
    return true;
  }
  if (code == kMarkupAspect && (MarkupDrawFlags & kDrawAspectColours)) {
    const CAstroFont* map = SymbolFontOf(*p);
    if (!map) return false;
    colour = map->GetAspectColour(index);
    return true;
  }
  if (code == kMarkupPoint && (MarkupDrawFlags & kDrawPointColours)) {
    colour = GetPlanetColour(p->PlanetListPosition(index), ColourHoroscope);
    return true;
  }
  return false;
}

// The width of a text as it is drawn, markup and all; the canvas font is
// left as it was, so that the drawing that follows starts alike.
int32_t MeasureMarkup(TCanvas& canvas, std::string_view text)
{
  const TCanvasFont saved = canvas.Font();
  const int32_t w = DrawMarkupText(canvas, -1, -1, text);
  canvas.SetFont(saved);
  return w;
}

// Width in the first two bytes of an "M", "R" or "l" piece, the text after.
uint16_t PieceWidth(std::string_view text, std::string_view& rest)
{
  uint16_t w = 0;
  if (!text.empty()) w = static_cast<uint8_t>(text[0]);
  if (text.size() >= 2) w |= static_cast<uint16_t>(static_cast<uint8_t>(text[1]) << 8);
  rest = text.substr(std::min<size_t>(2, text.size()));
  return w;
}

bool MatchesMask(std::string_view text, std::string_view mask)
{
  for (size_t i = 0; i < mask.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\0';
    const bool digit = c >= '0' && c <= '9';
    switch (mask[i]) {
    case '9':
      if (c != ' ' && !digit) return false;
      break;
    case '-':
      if (c != ' ' && c != '-') return false;
      break;
    case 'p':
      if (c == ' ' || c == '-' || digit) return false;
      break;
    default: break;
    }
  }
  return true;
}

size_t LeadingBlanks(std::string_view text)
{
  size_t k = 0;
  while (k < text.size() && text[k] == ' ') ++k;
  return k;
}

}  // namespace

void SetPlanetColourHook(TPlanetColourHook hook) { PlanetColourHook() = std::move(hook); }

int32_t GetPlanetColour(int position, const THorBasis0* horoscope)
{
  if (PlanetColourHook()) return PlanetColourHook()(position, horoscope);
  if (position < 0 || position >= kPlanetTableSize) return 0;
  CParameter* p = Parameter();
  TDisplayState* s = p ? DisplayStateOf(*p) : nullptr;
  return s ? s->Colours.Points[static_cast<size_t>(position)] : 0;
}

TMarkupState TMarkupState::FromFont(const TCanvasFont& font)
{
  TMarkupState s;
  s.Bold = font.Style & kFontBold;
  s.Italic = font.Style & kFontItalic;
  s.Underline = font.Style & kFontUnderline;
  s.DefaultColour = font.Colour;
  s.Colour = font.Colour;
  return s;
}

void StepMarkupCode(TMarkupState& s, std::string_view text, size_t& pos)
{
  if (pos >= text.size()) return;
  if (s.UnderlineNext == 2) {
    s.Underline = false;
    s.Flush = true;
    s.UnderlineNext = 0;
    return;
  }
  const auto b = static_cast<uint8_t>(text[pos]);
  const bool last = pos + 1 >= text.size();
  switch (b) {
  case kMarkupColour: {
    const int32_t v = ByteStringToInt(text.substr(pos + 1, 4));
    s.Colour = v == -1 || v == 1 ? s.DefaultColour : v;
    s.Flush = true;
    pos = std::min(text.size(), pos + 5);
    break;
  }
  case kMarkupStyle: {
    s.Flush = s.Flush || last;
    if (last) {
      ++pos;
      break;
    }
    const char letter = text[pos + 1];
    pos += 2;
    auto set = [&](bool& flag, bool on) {
      if (flag != on) s.Flush = true;
      flag = on;
    };
    switch (letter) {
    case 'F': set(s.Bold, true); break;
    case 'f': set(s.Bold, false); break;
    case 'K': set(s.Italic, true); break;
    case 'k': set(s.Italic, false); break;
    case 'L': set(s.Lowered, true); break;
    case 'l': set(s.Lowered, false); break;
    case 'U': set(s.Underline, true); break;
    case 'u': set(s.Underline, false); break;
    case 'N':
      set(s.Bold, false);
      set(s.Italic, false);
      set(s.Lowered, false);
      set(s.Underline, false);
      break;
    default: break;
    }
    break;
  }
  case kMarkupPiece: {
    s.Flush = true;
    TMarkupPiece piece;
    if (ReadMarkupPiece(text, pos, piece)) {
      s.Piece = true;
      s.PieceKind = piece.Kind;
      s.PieceText = text.substr(piece.TextStart, piece.TextLength);
      pos = piece.End;
    } else {
      LogMsgIf(1, false, "Cascade : fehlerhafter szTxt \"" + std::string(text) + "\"");
      ++pos;
    }
    break;
  }
  case kMarkupRetrograde:
  case kMarkupSign:
  case kMarkupAspect:
  case kMarkupPoint: {
    s.Flush = true;
    if (last) {
      ++pos;
      break;
    }
    const auto index = static_cast<uint8_t>(text[pos + 1]);
    s.Symbol = true;
    const CAstroFont* map = SymbolMap();
    s.Glyph = map ? map->GlyphFor(b, index) : 0;
    SymbolColour(b, index, s.Colour);
    pos += 2;
    break;
  }
  case '&':
    s.Underline = true;
    s.Flush = true;
    s.UnderlineNext = 1;
    ++pos;
    return;  // the counter starts growing with the character after it
  case '@':
    s.Bold = !s.Bold;
    s.Flush = true;
    ++pos;
    break;
  case '\\':
    ++pos;
    if (pos < text.size()) {
      const size_t n = Utf8Length(text, pos);
      s.Run.append(text.substr(pos, n));
      pos += n;
    }
    break;
  default: {
    const size_t n = Utf8Length(text, pos);
    s.Run.append(text.substr(pos, n));
    pos += n;
    break;
  }
  }
  if (s.UnderlineNext != 0) ++s.UnderlineNext;
}

int32_t DrawMarkupText(TCanvas& canvas, int x, int y, std::string_view text)
{
  const bool measuring = x < 0 || y < 0;
  if (measuring) {
    x = 0;
    y = -1000;
  }
  const TCanvasFont defaultFont = canvas.Font();
  const int initialSize = std::abs(canvas.FontSize());
  const uint8_t initialCharSet = canvas.FontCharSet();
  TMarkupState s = TMarkupState::FromFont(defaultFont);
  const int startX = x;
  const int baseY = y;
  int drawY = y;

  size_t pos = 0;
  while (pos < text.size()) {
    StepMarkupCode(s, text, pos);
    const bool atEnd = pos >= text.size();
    if ((s.Flush || atEnd) && !s.Run.empty()) {
      if (!measuring && HasNonBlank(s.Run)) canvas.TextOut(x, drawY, s.Run);
      x += MeasureTextWidth(canvas, s.Run);
      s.Run.clear();
    }
    if (s.Flush) {
      TCanvasFont f = canvas.Font();
      f.Style = 0;
      f.Colour = s.Colour;
      f.CharSet = initialCharSet;
      canvas.SetFont(f);
      if (s.Lowered) {
        canvas.SetFontSize(Round(0.8 * initialSize));
        drawY = baseY + Round(0.4 * initialSize * canvas.PixelsPerInch() / 120.0);
      } else {
        canvas.SetFontSize(initialSize);
        drawY = baseY;
      }
      canvas.SetFontStyle(static_cast<uint8_t>((s.Bold ? kFontBold : 0) | (s.Italic ? kFontItalic : 0) |
                                               (s.Underline ? kFontUnderline : 0)));
      s.Flush = false;
    }
    if (s.Symbol) {
      const CAstroFont* map = SymbolMap();
      if (GlyphChar(s.Glyph) == 0 || !map) {
        s.Run += ' ';
      } else {
        const TResolvedGlyph glyph = map->ResolveGlyph(s.Glyph);
        // The symbols come from fonts whose ascents differ widely from the
        // text's (Noto Sans Symbols reaches far higher): a glyph sits on
        // the text's base line instead of hanging from the top of its cell.
        const int baseline = drawY + canvas.Ascent();
        canvas.SetFontName(glyph.Family.toStdString());
        canvas.SetFontCharSet(1);
        const std::string ch = Utf8(glyph.Char);
        if (!measuring) canvas.TextOut(x, baseline - canvas.Ascent(), ch);
        if (!StartupScreenActive) x += MeasureTextWidth(canvas, ch);
        canvas.SetFontName(defaultFont.Name);
        canvas.SetFontColour(s.DefaultColour);
        s.Colour = s.DefaultColour;
      }
    }
    if (s.Piece) x += DrawFormattedField(canvas, s.PieceKind, x, s.PieceText, measuring ? -1000 : drawY);
    s.Symbol = false;
    s.Piece = false;
  }
  return x - startX;
}

int32_t DrawFormattedField(TCanvas& canvas, uint8_t kind, int x, std::string_view text, int y)
{
  const int startX = x;
  auto W = [&](std::string_view t) { return MeasureTextWidth(canvas, t); };
  auto D = [&](int dx, std::string_view t) { return DrawMarkupText(canvas, dx, y, t); };
  std::string t(text);
  switch (kind) {
  case 1:
    if (t == "*") {
      const int off = (W("00:00") - W("*")) / 2;
      x += off;
      x += D(x, t);
      x += off;
    } else {
      PadToMask(canvas, t, "99:", x);
      x += D(x, t);
    }
    break;
  case 2:
    if (t.find(". ") != std::string::npos) {
      PadToMask(canvas, t, "99.", x);
      const size_t dot = t.find('.');
      if (dot != std::string::npos) {
        x += D(x, std::string_view(t).substr(0, dot + 1));
        t.erase(0, dot + 1);
      }
    }
    PadToMask(canvas, t, "99.", x);
    x += D(x, t);
    break;
  case 3:
  case 4:
    PadToMask(canvas, t, kind == 3 ? "99p" : "999p", x);
    x += D(x, t);
    break;
  case 5:
  case 6:
    PadToMask(canvas, t, "-", x);
    if (!t.empty() && t[0] == '-') {
      x += D(x, "-");
      t.erase(0, 1);
    }
    PadToMask(canvas, t, kind == 5 ? "99p" : "999p", x);
    x += D(x, t);
    break;
  case 7:
  case 8:
  case 9:
  case 10: {
    const int32_t saved = canvas.FontHeight();
    const int h = std::abs(saved);
    canvas.SetFontHeight(Round((kind == 10 ? 1.2 : 0.8) * h));
    int dy = 0;
    if (y >= 0) {
      if (kind == 7) dy = static_cast<int>(0.25 * h);
      if (kind == 9) dy = static_cast<int>(0.4 * h);
      if (kind == 10) dy = -static_cast<int>(0.2 * h);
    }
    x += DrawMarkupText(canvas, x, y + dy, t);
    canvas.SetFontHeight(saved);
    break;
  }
  case kPieceLineHeight:
  case kPieceInfo:
  case kPieceHeader:
  case kPieceRepeatLine: break;
  case kPieceFrameLine:
    if (MarkupDrawFlags & kDrawCollectFrameLines) {
      if (!MarkupLineElements) MarkupLineElements = std::make_unique<TLineElements>();
      MarkupLineElements->Add(x, y, text);
    }
    break;
  case kPieceCentre:
  case kPieceRight: {
    std::string_view rest;
    const int w = PieceWidth(text, rest);
    int offset = 0;
    // Measured as it is drawn, so that a symbol or a style code inside the
    // piece does not count as characters.
    if (w != 0) offset = kind == kPieceCentre ? (w - MeasureMarkup(canvas, rest)) / 2 : w - MeasureMarkup(canvas, rest);
    x += offset + D(x + offset, rest);
    break;
  }
  case kPieceAdvance: {
    std::string_view rest;
    const int w = PieceWidth(text, rest);
    x += std::max(w, D(x, rest));
    break;
  }
  case kPieceSpan: MarkupSkipStops = text.empty() ? 0 : static_cast<uint8_t>(text[0]); break;
  case kPieceHidden: x += MeasureMarkup(canvas, text); break;
  case kPieceHalfBlank: x += W(" ") / 2; break;
  default: x += D(x, t); break;
  }
  return x - startX;
}

int32_t MeasureTextWidth(TCanvas& canvas, std::string_view text)
{
  if (text.empty()) return 0;
  TCanvas* on = &canvas;
  if (MeasureCanvas && MeasureCanvas != &canvas) {
    on = MeasureCanvas;
    on->SetFontName(canvas.FontName());
    on->SetFontSize(std::abs(canvas.FontSize()));
    on->SetFontStyle(canvas.FontStyle());
  }
  int32_t w = on->TextWidth(text);
  if (w == 0 && SpareCanvas && SpareCanvas != on) {
    SpareCanvas->SetFont(on->Font());
    w = SpareCanvas->TextWidth(text);
  }
  return w;
}

int32_t MeasureTextHeight(TCanvas& canvas, std::string_view text)
{
  if (MeasureCanvas && MeasureCanvas != &canvas) {
    MeasureCanvas->SetFontName(canvas.FontName());
    MeasureCanvas->SetFontSize(std::abs(canvas.FontSize()));
    MeasureCanvas->SetFontStyle(canvas.FontStyle());
    return MeasureCanvas->TextHeight(text);
  }
  return canvas.TextHeight(text);
}

void PadToMask(TCanvas& canvas, std::string& text, std::string_view mask, int& x)
{
  size_t lead = 0;
  while (lead < text.size() && (text[lead] == ' ' || text[lead] == '\t')) ++lead;
  text.erase(0, lead);
  bool matched = false;
  for (size_t i = 0;; ++i) {
    if (MatchesMask(text, mask)) {
      matched = true;
      break;
    }
    if (i == mask.size()) break;
    text.insert(text.begin(), ' ');
  }
  const size_t k = LeadingBlanks(text);
  text.erase(0, k);
  if (matched && k > 0) x += MeasureTextWidth(canvas, mask.substr(0, std::min(k, mask.size())));
}

bool HasNonBlank(std::string_view text) { return text.find_first_not_of(' ') != std::string_view::npos; }
