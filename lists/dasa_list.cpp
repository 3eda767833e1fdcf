/*
 * Computes the running dasa, bhukti and antaram from the Moon's sidereal place at birth and writes
 * one line for each antaram that touches the period. DasaAtBirth finds the triple in effect at
 * birth, WriteDasaList moves it by whole cycles and single steps to the start of the period, and
 * TDasaPosition::Step leads on from there. TDasaList fits this into the engine: one step spans the
 * period, and the text is produced in Finish.
 */
#include "lists/dasa_list.h"

#include "calc/horoscope.h"
#include "core/astro_math.h"
#include "core/ayanamsa.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/string_lists.h"

#include <cmath>

namespace {

// Years by cycle place 1 to 9, adding up to 120; index 0 is only a filler. kCodes uses the same
// places.
constexpr int kYears[10] = {0, 6, 10, 7, 18, 16, 19, 17, 7, 20};
constexpr int kCodes[10] = {0, 1, 2, 5, 11, 6, 7, 3, 14, 4};
// 120 years of 365.25 days.
constexpr double kCycle = 43830;

int NextPlace(int p) { return p % 9 + 1; }

std::string Lord(int place) { return std::string(1, static_cast<char>(kMarkupPoint)) + static_cast<char>(kCodes[place]); }

// Julian days change at noon, so 0h lies at .5: 2451545.0 becomes 2451544.5.
double Day0h(double jd) { return jd - ((jd - 0.5) - std::floor(jd - 0.5)); }

double AyanamsaAt(double jd)
{
  CParameter* p = Parameter();
  return p ? p->CurrentAyanamsa.GetValueAt(jd) : 0;
}

}  // namespace

int DasaLordCode(int place) { return place >= 1 && place <= 9 ? kCodes[place] : 0; }

double TDasaPosition::Length() const
{
  // An unset or invalid triple counts as a full cycle, which also keeps the table access in range.
  if (Dasa < 1 || Dasa > 9 || Bhukti < 1 || Bhukti > 9 || Antaram < 1 || Antaram > 9) return kCycle;
  // Each level takes its lord's share of 120 years: with place 1 on all three, 2191.5 days shrink
  // to 109.575 and then to 5.47875.
  return kYears[Dasa] * 365.25 * kYears[Bhukti] / 120.0 * kYears[Antaram] / 120.0;
}

// Every level starts with the lord of the level above, so coming back to that lord means the level
// is used up and the next one up moves on.
void TDasaPosition::Step()
{
  Antaram = NextPlace(Antaram);
  if (Antaram != Bhukti) return;
  Bhukti = NextPlace(Bhukti);
  Antaram = Bhukti;
  if (Bhukti != Dasa) return;
  Dasa = NextPlace(Dasa);
  Bhukti = Antaram = Dasa;
}

TDasaPosition DasaAtBirth(double moonLongitude, double base)
{
  // One unit is 13°20' of sidereal longitude; the 27 units of the circle repeat the nine lords
  // three times.
  const double d = NormRange((moonLongitude - AyanamsaAt(base)) * 3 / 40, 0, 9);
  TDasaPosition p;
  // At 100° d is 7.5, which gives place 6, and half of its 19 years have passed. The added 9 keeps
  // the remainder from going negative for d below 2.
  const int first = ((static_cast<int>(std::trunc(d)) - 2) % 9 + 9) % 9 + 1;
  p.Dasa = p.Bhukti = p.Antaram = first;
  double elapsed = kYears[first] * 365.25 * (d - std::trunc(d));
  // A dasa has 81 antarams, so the guard is never the normal way out.
  for (int guard = 0; guard < 1000 && p.Length() < elapsed; ++guard) {
    elapsed -= p.Length();
    p.Step();
  }
  p.Begin = base - elapsed;
  return p;
}

void WriteDasaList(TStringList& lines, std::string& caption, double moonLongitude, double base, double start,
                   double end)
{
  lines.Clear();
  // The day of the list's last moment: a list that ends at 0h ends with the
  // day before, and so does its last line.
  const double lastDay = std::ceil(end - 0.5) - 0.5;
  caption = DatumStr(4, start) + "  -  " + DatumStr(4, lastDay);
  const TDasaPosition birth = DasaAtBirth(moonLongitude, base);
  TDasaPosition p = birth;
  // Whole cycles of 120 years bring the known antaram before the start.
  p.Begin += std::floor((start - p.Begin) / kCycle) * kCycle;
  // Begin equal to start also goes back a cycle; the loop below then walks through all 729
  // antarams, still within its guard.
  if (p.Begin >= start) p.Begin -= kCycle;
  double rest = start - p.Begin;
  // An antaram that ends exactly at the start is passed over. Begin is not carried along here, so
  // start - rest is the true beginning afterwards.
  for (int guard = 0; guard < 1000 && p.Length() <= rest; ++guard) {
    rest -= p.Length();
    p.Step();
  }
  auto line = [&](double from, double to, const TDasaPosition& q) {
    lines.Add(MakeMarkupTag(3, DatumStr(4, Day0h(from)).substr(0, 6)) + "\t - " + MakeMarkupTag(2, DatumStr(4, to >= end ? lastDay : Day0h(to))) +
              "\t:\t" + Lord(q.Dasa) + " \t" + Lord(q.Bhukti) + " \t" + Lord(q.Antaram));
  };
  double last = std::min(start - rest + p.Length(), end);
  line(start, last, p);
  while (last < end) {
    const double from = last;
    p.Step();
    last = std::min(from + p.Length(), end);
    line(from, last, p);
  }
  // Built by count, since a "\0" literal would give an empty string.
  const std::string zero(1, '\0');
  const std::string info = MakeMarkupTag(kPieceHeader, zero) + "Ayanamsa : " + FormatDegrees(2, AyanamsaAt(base)) +
                           "  Geburt : " + Lord(birth.Dasa) + " " + Lord(birth.Bhukti) + " " + Lord(birth.Antaram) + " " +
                           MakeMarkupTag(kPieceSpan, "\n") + "\t";
  const std::string period = MakeMarkupTag(kPieceHeader, zero) + MakeMarkupTag(2, DatumStr(4, start)) + "  -  " +
                             MakeMarkupTag(2, DatumStr(4, lastDay)) + MakeMarkupTag(kPieceSpan, "\n") + "\t";
  const std::string head = MakeMarkupTag(kPieceRepeatLine, zero) + MakeLineTag('R', 0, 80) +
                           "Von - Bis : Dasa Bhukti Antaram" + MakeMarkupTag(kPieceSpan, "\x05") + "\t\t" +
                           MakeLineTag('L', 0, 80);
  // Each insert goes to the top, so the lines end up in reverse: info, period, blank line, column
  // head.
  lines.Insert(0, head);
  lines.Insert(0, "");
  lines.Insert(0, period);
  lines.Insert(0, info);
}

void RepairDasaSettings()
{
  TDasaListSettings& s = Parameter()->Main.Dasa;
  // Only the sum matters: one negative offset is valid when the period lies wholly before or after
  // today.
  if (s.DaysBefore + s.DaysAfter < 0) s.DaysBefore = 5, s.DaysAfter = 180;
}

void TDasaList::RepairSettings() { RepairDasaSettings(); }

void TDasaList::Period(int& before, int& after) const
{
  const TDasaListSettings& s = Parameter()->Main.Dasa;
  before = s.DaysBefore;
  after = s.DaysAfter;
}

void TDasaList::Prepare(TEventListEngine& engine)
{
  TListState& s = engine.State(ltDasa);
  // The extra day takes the single step past the end of the period.
  s.Step = s.End - s.Start + 1;
}

void TDasaList::Finish(TEventListEngine& engine)
{
  const TListState& s = engine.State(ltDasa);
  TObjectList& list = engine.Result(ltDasa);
  TEventListEngine::ClearResult(list);
  // The periods start at the birth moment, not at 0h of the birth day.
  WriteDasaList(list, engine.PeriodText, engine.Radix->PlanetLongitude(2), engine.Radix->GetBirthTime().GetJulianDay(),
                s.Start, s.End);
}
