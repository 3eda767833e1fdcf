/*
 * Lays out tabbed markup lines in columns: cells are measured, columns kept as cumulative stops,
 * widths written into aligned pieces, and each cell drawn at its stop. All three passes find cell
 * borders with ScanMarkupCell and must count columns alike. The width of a spanning cell waits in
 * Spans_ until the whole list is read, then ApplySpans settles it. MarkupSkipStops is shared
 * state: it is read after DrawMarkupText to learn how many further columns the cell covers, and
 * zeroed before the next cell.
 */
#include "core/tab_list.h"

#include "core/cstring.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/string_lists.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TTabListe::Clear()
{
  CIntArray::Clear();
  Spans_.reset();
}

int32_t TTabListe::GetSpan(int a, int b) const
{
  // With stops 10, 30, 60, GetSpan(0, 2) is 60 - 10 = 50 and GetSpan(-1, 1) is 30. In an empty
  // list last is -1, so the test below returns 0 before any stop is read.
  const int last = GetCount() - 1;
  if (a < 0) a = -1;
  if (b > last) b = last;
  if (a >= b || a > last) return 0;
  return Stop(b) - (a < 0 ? 0 : Stop(a));
}

void TTabListe::Widen(int i, int32_t w)
{
  if (w == 0) return;
  if (i < 0) i = 0;
  // Read once before appending, so the new columns have zero width: stops 10, 30 become 10, 30,
  // 30, 38 with Widen(3, 8).
  const int32_t lastStop = GetCount() > 0 ? Stop(GetCount() - 1) : 0;
  while (GetCount() <= i) AddInt(lastStop);
  for (int k = i; k < GetCount(); ++k) SetInt(k, Stop(k) + w);
}

// Adds the difference to the present width, negative when the column shrinks; a column past the
// end counts as 0 wide and gets all of w.
void TTabListe::SetColumnWidth(int i, int32_t w) { Widen(i, w - GetSpan(i - 1, i)); }

// Never narrows, so one call per cell leaves the column as wide as its widest cell.
void TTabListe::SetMinColumnWidth(int i, int32_t w)
{
  if (i >= 0 && w > 0 && GetSpan(i - 1, i) < w) SetColumnWidth(i, w);
}

void TTabListe::SetColumnWidths(int a, int b, int32_t w)
{
  for (int i = a; i <= b; ++i) SetColumnWidth(i, w);
}

int32_t TTabListe::GetMaxColumnWidth(int a, int b) const
{
  int32_t m = 0;
  for (int i = a; i <= b; ++i) m = std::max(m, GetSpan(i - 1, i));
  return m;
}

void TTabListe::AddSpan(int a, int b, int32_t w)
{
  if (!Spans_) Spans_ = std::make_unique<C3IntegerArray>();
  if (int32_t* stored = Spans_->FindValue(a, b))
    *stored = std::max(*stored, w);
  else
    Spans_->AppendEntry(a, b, w);
}

void TTabListe::ApplySpans()
{
  if (!Spans_) return;
  std::vector<C3IntegerArray::Entry> spans;
  for (int i = 0; i < Spans_->GetCount(); ++i) spans.push_back(Spans_->GetEntry(i));
  // Shorter spans from the same start go first, so longer ones profit from their widening. With
  // stops 10, 20, 30 and needs of 35 for (-1, 1) and 40 for (-1, 2), the first gives 10, 35, 45
  // and the second already fits; the other way round the line would end at 55.
  std::stable_sort(spans.begin(), spans.end(), [](const auto& x, const auto& y) {
    return x.key1 != y.key1 ? x.key1 < y.key1 : x.key2 < y.key2;
  });
  for (const auto& s : spans) {
    const int32_t have = GetSpan(s.key1, s.key2);
    if (have < s.value) Widen(s.key2, s.value - have);
  }
  Spans_.reset();
}

size_t MarkupCodeLength(std::string_view line, size_t pos)
{
  switch (static_cast<uint8_t>(line[pos])) {
  case kMarkupColour: return 5;
  case kMarkupPiece: {
    TMarkupPiece piece;
    return ReadMarkupPiece(line, pos, piece) ? piece.End - pos : 1;
  }
  case kMarkupSign:
  case kMarkupAspect:
  case kMarkupPoint:
  case '\\':
  case '#': return 2;
  default: return 1;
  }
}

size_t ScanMarkupCell(std::string_view line, size_t pos, bool& complete)
{
  complete = true;
  const size_t n = line.size();
  while (pos < n) {
    // Only a tab met at the start of a step ends the cell; one inside a code or after a backslash
    // is jumped over.
    if (line[pos] == '\t') return pos;
    const size_t step = MarkupCodeLength(line, pos);
    if (pos + step > n) {
      complete = false;
      return n;
    }
    pos += step;
  }
  return n;
}

int32_t DrawTabbedLine(TCanvas& canvas, int x0, int y, const TTabListe& tabs, std::string_view line)
{
  MarkupSkipStops = 0;
  int x = x0;
  int s = 0;
  int32_t result = 0;
  int32_t overflow = 0;
  size_t pos = 0;
  // A cell longer than the old short strings is drawn whole: a piece can run
  // longer than 255 bytes and must not be cut.
  while (pos < line.size()) {
    bool complete = true;
    const size_t end = ScanMarkupCell(line, pos, complete);
    const int32_t w = DrawMarkupText(canvas, x, y, line.substr(pos, end - pos));
    result = x + w - x0;
    // A first cell covering two further columns moves s from 0 to 2, so the next cell starts at
    // stop 2.
    if (MarkupSkipStops > 0) {
      s += MarkupSkipStops;
      MarkupSkipStops = 0;
    }
    if (s < tabs.GetCount()) {
      const int32_t stop = tabs.Stop(s);
      x = x0 + stop;
      ++s;
      // Remembers a cell that ran past its stop, since the next is still placed at that stop. With
      // stops 50, 100 and cells 70 and 5 wide, result falls from 70 to 55, and 70 is returned.
      if (stop < result && result > overflow) overflow = result;
    } else {
      x = x0 + result;
    }
    pos = end + 1;
  }
  return std::max(result, overflow);
}

int32_t DrawTabbedLineAdvance(TCanvas& canvas, int x, int& y, const TTabListe& tabs, std::string_view line,
                              int lineHeight)
{
  lineHeight = static_cast<int>(std::nearbyint(lineHeight * GetLineHeightPercent(line) / 100.0));
  const int32_t w = DrawTabbedLine(canvas, x, y, tabs, line);
  y += lineHeight;
  return w;
}

std::string ListLineText(TStringList& lines, int index)
{
  if (auto* mega = dynamic_cast<TMegaStringList*>(&lines)) return mega->GetLongLine(index)->Str();
  return lines.Get(index);
}

namespace {

void StoreLine(TStringList& lines, int index, const std::string& text)
{
  if (auto* mega = dynamic_cast<TMegaStringList*>(&lines)) {
    CString s;
    s.Assign(text);
    mega->SetLongLine(index, &s);
  } else {
    lines.Put(index, text);
  }
}

int32_t Measure(TCanvas& canvas, TTabListe& tabs, TStringList& lines, const char* pad)
{
  MarkupSkipStops = 0;
  int h = -1;
  int32_t rest = 0;
  std::string cell;
  for (int i = 0; i < lines.GetCount(); ++i) {
    const std::string text = ListLineText(lines, i);
    // The last column filled so far in this line, which is also the stop at the next cell's left
    // edge; -1 is the line's start.
    int c = -1;
    int32_t left = -1;
    size_t pos = 0;
    while (pos < text.size()) {
      bool complete = true;
      const size_t end = ScanMarkupCell(text, pos, complete);
      if (!complete) {
        // The line ends inside a code: what is left has no column.
        left = DrawMarkupText(canvas, -1, -1, std::string_view(text).substr(pos));
        MarkupSkipStops = 0;  // a span in it must not reach the next line
        break;
      }
      cell.assign(text, pos, end - pos);
      int32_t w;
      if (pad) {
        cell += pad;
        w = DrawMarkupText(canvas, -1, -1, cell);
      } else {
        w = DrawMarkupText(canvas, -1, -1, cell) + 2;
      }
      if (MarkupSkipStops > 0) {
        const int m = MarkupSkipStops;
        tabs.AddSpan(c, c + 1 + m, w);
        MarkupSkipStops = 0;
        c += m + 1;
      } else {
        tabs.SetMinColumnWidth(c + 1, w);
        c += 1;
      }
      pos = end + 1;
    }
    if (c > h) {
      h = c;
      rest = 0;
    }
    if (left >= 0) rest = std::max(rest, left);
  }
  // Waits until all lines are read, because ordinary cells may already have made the spanned
  // columns wide enough.
  tabs.ApplySpans();
  // A span that fits the existing stops appends none, so h can lie beyond the last one.
  h = std::min(h, tabs.GetCount() - 1);
  return rest + (h >= 0 ? tabs.Stop(h) : 0);
}

// The width the aligned pieces of a cell take: the columns it covers, from
// column k over span further ones.
int32_t CellWidth(const TTabListe& tabs, int k, int span)
{
  if (k >= tabs.GetCount()) return tabs.Stop(0);
  return tabs.GetSpan(k - 1, k + span);
}

}  // namespace

int32_t MeasureColumnsWide(TCanvas& canvas, TTabListe& tabs, TStringList& lines)
{
  return Measure(canvas, tabs, lines, "W");
}

int32_t MeasureColumns(TCanvas& canvas, TTabListe& tabs, TStringList& lines)
{
  return Measure(canvas, tabs, lines, nullptr);
}

int32_t MeasureColumnsNarrow(TCanvas& canvas, TTabListe& tabs, TStringList& lines)
{
  return Measure(canvas, tabs, lines, "I");
}

void FillAlignWidths(const TTabListe& tabs, TStringList& lines, int first, uint8_t flags, int last)
{
  first = std::max(first, 0);
  last = std::min(last, lines.GetCount() - 1);
  std::vector<size_t> targets;
  for (int i = first; i <= last; ++i) {
    std::string text = ListLineText(lines, i);
    bool written = false;
    int k = 0;
    size_t pos = 0;
    while (true) {
      bool complete = true;
      const size_t end = ScanMarkupCell(text, pos, complete);
      // The pieces of this cell: its span and the width fields to fill.
      int span = 0;
      targets.clear();
      for (size_t p = pos; p < end; p += MarkupCodeLength(text, p)) {
        TMarkupPiece piece;
        if (static_cast<uint8_t>(text[p]) != kMarkupPiece || !ReadMarkupPiece(text, p, piece)) continue;
        if (piece.Kind == kPieceSpan && piece.TextLength > 0) span = static_cast<uint8_t>(text[piece.TextStart]);
        if (piece.TextLength >= 2 && (((flags & kAlignRight) && piece.Kind == kPieceRight) ||
                                      ((flags & kAlignCentre) && piece.Kind == kPieceCentre)))
          targets.push_back(piece.TextStart);
      }
      if (!targets.empty()) {
        // Computed after the whole cell is walked, as the span piece may follow the aligned one.
        // The width is stored in two bytes, low byte first: 300 becomes 0x2C, 0x01. The text keeps
        // its length, so end stays valid.
        const auto w = static_cast<uint16_t>(std::clamp(CellWidth(tabs, k, span), 0, 0xFFFF));
        for (size_t t : targets) {
          text[t] = static_cast<char>(w & 0xFF);
          text[t + 1] = static_cast<char>(w >> 8);
        }
        written = true;
      }
      k += 1 + span;
      if (end >= text.size()) break;
      pos = end + 1;
    }
    if (written) StoreLine(lines, i, text);
  }
}

void FillAlignWidthsAll(const TTabListe& tabs, TStringList& lines, uint8_t flags)
{
  FillAlignWidths(tabs, lines, 0, flags, lines.GetCount() - 1);
}
