/*
 * Gathers point events between formatter passes and turns them into the lines of a result list.
 * Record queues an event; Finish rewrites the two lines at the top, sorts the queue and either
 * appends it or rebuilds everything below them. That choice rests on lastKey_ and lastPoint_, the
 * key of the last listed event. The free functions build cells and convert aspect selections to
 * and from comma-separated text.
 */
#include "lists/point_event_list.h"

#include "calc/aspects.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/text_services.h"

#include <algorithm>
#include <cmath>

namespace {

// Floors instead of rounding: 10.259 gives 1025 and -0.001 gives -1.
int64_t Centi(double t) { return static_cast<int64_t>(std::floor(t * 100 + 1e-9)); }

// Line order: time to 1/100 day, then the point code.
struct TKey {
  int64_t Time;
  int Point;
  bool operator<(const TKey& o) const { return Time != o.Time ? Time < o.Time : Point < o.Point; }
};

// Times 5.001 and 5.009 both give 500, so within one hundredth of a day the point code decides,
// even against the exact time.
TKey KeyOf(const TEvent& e) { return {Centi(e.Time), e.Point1}; }

}  // namespace

void AppendStationAndAspectCells(std::string& line, const TEvent& e, bool stations, bool aspects)
{
  auto glyph = [](int markup, int value) {
    return std::string{static_cast<char>(static_cast<uint8_t>(markup)), static_cast<char>(static_cast<uint8_t>(value))};
  };
  if (stations) {
    line += e.Code == ecStationRetrograde ? " \t" + glyph(kMarkupPoint, e.Point1) + "r " : "\t";
    line += e.Code == ecStationDirect ? " \t" + glyph(kMarkupPoint, e.Point1) + "d " : "\t";
  }
  if (aspects) {
    // Three tabs match the three in the other branch, so the columns stay aligned on lines without
    // an aspect.
    if (e.Code <= 0)
      line += "\t\t\t";
    else
      line += " \t" + glyph(kMarkupPoint, e.Point1) + "\t" + glyph(kMarkupAspect, GetAspectSymbol(e.Code)) + "\t" +
              glyph(kMarkupPoint, e.Point2);
  }
}

std::vector<bool> AspectsFromText(const std::string& text)
{
  const int count = GetAspectCount();
  std::vector<bool> selected(static_cast<size_t>(std::max(count, 0) + 1), false);
  // The added commas make whole entries match: in ",AB,C," the search for ",B," finds nothing.
  const std::string all = "," + NormalizeText(text, kNormUpper) + ",";
  for (int k = 1; k <= count; ++k) {
    const std::string abbrev = NormalizeText(GetAspectAbbrev(k), kNormUpper);
    // An empty abbreviation would search for ",,", which a text ending in a comma contains, so it
    // is skipped.
    if (!abbrev.empty() && all.find("," + abbrev + ",") != std::string::npos) selected[static_cast<size_t>(k)] = true;
  }
  return selected;
}

std::string AspectsToText(const std::vector<bool>& selected)
{
  std::string text;
  for (size_t k = 1; k < selected.size(); ++k)
    if (selected[k]) text += GetAspectAbbrev(static_cast<int>(k)) + ",";
  return text;
}

std::string EclipseKindText(int32_t code)
{
  static const char* const kinds[] = {"tot.", "ann.", "part.", "tot.", "part.", "penn"};
  // Maps -8 to 1 and -13 to 6; code -7 gives 0 and so an empty text.
  const int k = -7 - code;
  return k >= 1 && k <= 6 ? kinds[k - 1] : "";
}

void TPointEventKind::Reset()
{
  pending_.clear();
  ForgetOrder();
}

void TPointEventKind::ForgetOrder()
{
  // The lowest possible key makes the next pass treat whatever it finds as later than the listed
  // lines.
  lastKey_ = INT64_MIN;
  lastPoint_ = 0;
}

void TPointEventKind::Record(int32_t code, uint8_t p1, uint8_t p2, double pos1, double pos2, double time)
{
  auto e = std::make_unique<TEvent>();
  e->Time = time;
  e->Code = code;
  e->Point1 = p1;
  e->Point2 = p2;
  e->Pos1 = pos1;
  e->Pos2 = pos2;
  e->ChartKind = 3;
  e->State = esExactDirection;
  pending_.push_back(std::move(e));
}

void TPointEventKind::PeriodTexts(const TEventListEngine& engine, std::string& line, std::string& text) const
{
  const TListState& state = const_cast<TEventListEngine&>(engine).State(type_);
  const std::string zero(1, '\0');
  const double shownEnd = state.LastDay();
  line = MakeMarkupTag(kPieceHeader, zero) + MakeMarkupTag(2, DatumStr(4, state.Start)) + "  -  " +
         MakeMarkupTag(2, DatumStr(4, shownEnd)) + MakeMarkupTag(kPieceSpan, "\n") + "\t";
  text = DatumStr(4, state.Start) + "  -  " + DatumStr(4, shownEnd);
}

void TPointEventKind::Headers(TEventListEngine& engine)
{
  const std::string zero(1, '\0');
  std::string period, text;
  PeriodTexts(engine, period, text);
  const std::string heading = MakeMarkupTag(kPieceRepeatLine, zero) + MakeLineTag('R', 0, 80) + Heading() +
                              MakeLineTag('L', 0, 80);
  TObjectList& list = engine.Result(type_);
  // The two top lines carry no object. If either holds one, or the list is too short, they have
  // not been written yet.
  if (list.GetCount() < 2 || list.GetObject(0) || list.GetObject(1)) {
    // Both go in at index 0, heading first, so the period ends up above it.
    list.Insert(0, heading);
    list.Insert(0, period);
  } else {
    list.Put(0, period);
    list.Put(1, heading);
  }
  engine.PeriodText = text;
}

void TPointEventKind::Finish(TEventListEngine& engine)
{
  TObjectList& list = engine.Result(type_);
  Headers(engine);
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const auto& a, const auto& b) { return KeyOf(*a) < KeyOf(*b); });
  // Equal keys still count as in order. The INT64_MAX from ReorderNextPass sends pending events to
  // the rebuild.
  const bool inOrder = pending_.empty() || !(KeyOf(*pending_.front()) < TKey{lastKey_, lastPoint_});
  if (inOrder) {
    // New events lie after the listed ones: only they are formatted.
    for (auto& e : pending_) {
      const TKey k = KeyOf(*e);
      lastKey_ = k.Time;
      lastPoint_ = k.Point;
      // The text is built while pending_ still owns the event; only then does the list take it
      // over.
      const std::string text = DisplayLine(*e);
      list.AddObject(text, e.release());
    }
    pending_.clear();
    return;
  }
  // An event before the last listed one: the lines are ordered anew, and
  // lines of an earlier sort by point that stand for no event go.
  struct TLine {
    TEvent* Event;
    std::string Text;
  };
  std::vector<TLine> lines;
  for (int i = 2; i < list.GetCount(); ++i)
    if (auto* e = dynamic_cast<TEvent*>(list.GetObject(i))) lines.push_back({e, list.Get(i)});
  while (list.GetCount() > 2) {
    TObject* o = list.GetObject(list.GetCount() - 1);
    // Events survive here because lines still points to them; other objects are freed with their
    // line.
    if (!dynamic_cast<TEvent*>(o)) delete o;
    list.Delete(list.GetCount() - 1);
  }
  for (auto& e : pending_) {
    const std::string text = DisplayLine(*e);
    lines.push_back({e.release(), text});
  }
  pending_.clear();
  // Being stable, the sort keeps listed events ahead of new ones with the same key.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TLine& a, const TLine& b) { return KeyOf(*a.Event) < KeyOf(*b.Event); });
  for (TLine& l : lines) list.AddObject(l.Text, l.Event);
  if (!lines.empty()) {
    const TKey k = KeyOf(*lines.back().Event);
    lastKey_ = k.Time;
    lastPoint_ = k.Point;
  }
}
