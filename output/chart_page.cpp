// The chart pages of the print service: page border, title box, note line,
// aspect staircase and position boxes around the chart wheel, for one
// horoscope or a pair.

#include "output/chart_page.h"
#include "output/print_server.h"

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/points.h"
#include "chart/chart_functions.h"
#include "chart/chart_layouts.h"
#include "chart/chart_painter.h"
#include "chart/my_canvas.h"
#include "chart/painter_state.h"
#include "chart/rhythm_ring.h"
#include "core/display_settings.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/settings_main.h"
#include "core/string_lists.h"
#include "core/tab_list.h"
#include "core/texts.h"
#include "formula/position_columns.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// Rounds by the current floating-point mode, by default halves to the even neighbour: 2.5 gives 2
// and 3.5 gives 4.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

// Null when there is no parameter object, so each caller tests the result or supplies a default.
TDisplayState* DisplayState()
{
  CParameter* p = Parameter();
  return p ? DisplayStateOf(*p) : nullptr;
}

// The count 6 must match the bytes of the literal; a larger one would read past its end.
const std::string kRetrogradeMark = std::string("\x15L\x17\x01\x15l", 6);
const std::string kUnderlineOn = std::string(1, static_cast<char>(kMarkupStyle)) + "U";
const std::string kUnderlineOff = std::string(1, static_cast<char>(kMarkupStyle)) + "u";

// The align tag gets its width only later, when MeasureNarrow passes the finished lines to
// FillAlignWidthsAll.
std::string PointLabel(PointCode code)
{
  return MakeAlignTag(kPieceRight, std::string(1, static_cast<char>(kMarkupPoint)) + PlanetChar(code));
}

// The colon stands in front of the markup tag. The clock date line of DrawPositionBox starts its
// last cell the same way, so it falls into the same column as the positions.
std::string PositionCell(double longitude) { return ":" + MakeMarkupTag(3, FormatZodiacPos(1, 1, longitude)); }

// Keeps the drawing colour and puts it back at the end of a chart page.
class TDrawingColourScope {
public:
  TDrawingColourScope()
  {
    if (TDisplayState* s = DisplayState()) Saved_ = s->Colours.Slots[kColourSlotNamed];
  }
  // Covers the early returns of an aborted page, so the user's colour comes back on those paths
  // too.
  ~TDrawingColourScope() { Restore(); }
  // Saved_ is left unchanged, so Black and Restore may alternate as often as needed; the page with
  // two separate wheels does this once per wheel.
  void Restore()
  {
    if (TDisplayState* s = DisplayState()) s->Colours.Slots[kColourSlotNamed] = Saved_;
  }
  void Black()
  {
    if (TDisplayState* s = DisplayState()) s->Colours.Slots[kColourSlotNamed] = 0;
  }

private:
  int32_t Saved_ = 0;
};

}  // namespace

// Reads the time without testing it, so callers ask IsTimeKnown first.
std::string DateLineOfTitleBox(THorBasis& h)
{
  const CEphTime& t = h.GetTime();
  return t.GetDateText(6) + "  " + t.GetTimeText(1) + " " + t.GetZoneName();
}

// Works on the value passed in, so the user's setting is not touched. Without a known time the
// declination, sidereal and rhythm columns go; without a place or axes the rhythm goes; without
// meaningful speeds distance and speed go. The dial column passes through in every case.
uint16_t TrimPositionColumns(THorBasis& h, uint16_t columns)
{
  if (!h.IsTimeKnown()) columns &= static_cast<uint16_t>(~(pcDeclination | pcSidereal | pcRhythm));
  if (!h.IsPlaceKnown() || !h.Houses().HasAxes()) columns &= static_cast<uint16_t>(~pcRhythm);
  if (!h.SpeedsMeaningful) columns &= static_cast<uint16_t>(~(pcDistance | pcSpeed));
  return columns;
}

// Only one extra column fits beside the position, so the first bit set in this order wins: with
// pcDial and pcSpeed both set, pcDial is returned. With no bit set the result is 0 and the heading
// is emptied.
uint16_t SecondColumnOf(uint16_t columns, std::string& heading)
{
  const std::pair<uint16_t, const char*> order[] = {{pcDeclination, "Declin."}, {pcRhythm, "rhythm."},
                                                    {pcDial, "Teiler"},        {pcSidereal, "Ayanamsa"},
                                                    {pcDistance, "Entf.wert"}, {pcSpeed, "Geschw."}};
  for (const auto& [bit, word] : order) {
    if (columns & bit) {
      heading = word;
      // The dial heading also carries the axis orb as a whole number: 90.0 gives "Teiler 90", and
      // 22.5 gives "Teiler 22" because halves round to even.
      if (bit == pcDial)
        if (CParameter* p = Parameter()) heading += " " + std::to_string(Round(p->Main.Midpoints.AxisOrb));
      return bit;
    }
  }
  heading.clear();
  return 0;
}

// Tests whether the box corner at x, y would lie in the chart circle. True means it does so even
// with the circle at the very top of the frame, so the caller must shorten its box. False means
// there is room, and ChartCentreY has been raised as far as that corner needs.
bool CornerInChartCircle(int x, int y, PageFrame& frame)
{
  const int r = std::abs(std::min(frame.Right - frame.Left, frame.Bottom - frame.Top) / 2);
  const auto dist = [](double x1, double y1, double x2, double y2) { return std::hypot(x1 - x2, y1 - y2); };
  if (r > dist(frame.Left + r, frame.Top + r, x, y)) return true;
  // Zero means the centre is not placed yet. Example: frame 200 wide and 300 high from 0, 0,
  // corner at 0, 250. The radius is 100, the centre starts at 200 and climbs to 145, where the
  // distance to the corner is also 145. It cannot climb past Top + r, where the first test has
  // already failed. Later calls go on from the value found, so they can only raise it further.
  if (frame.ChartCentreY == 0) frame.ChartCentreY = frame.Top + 2 * r;
  while (frame.ChartCentreY - frame.Top > dist(frame.Left + r, frame.ChartCentreY, x, y)) --frame.ChartCentreY;
  return false;
}

// --- server operations ------------------------------------------------------------------------

void TPrintServer::ChartFont(int size, uint8_t style)
{
  const TPageSettings& s = PageSettings();
  // An empty font name in the page settings falls back to Arial.
  Canvas_->SetFontName(s.FontName.empty() ? std::string("Arial") : s.FontName);
  SetPageFontSize(*Canvas_, size, 0, CurrentPageMode());
  Canvas_->SetFontStyle(style);
}

// Paints wheel, aspect lines and rhythm ring in this order into one rectangle; without a chart
// layout nothing is painted. The wheel gets a in place of a null b, and for a null c first b, then
// a. The aspect lines and the ring receive b as it is, null included.
void TPrintServer::PaintWheel(TMyCanvas& my, THorBasis* a, THorBasis* b, THorBasis* c, int left, int top,
                              int right, int bottom)
{
  CParameter* p = Parameter();
  CHorDarst* layout = p ? p->ChartLayout() : nullptr;
  if (!layout) return;
  // The rectangle is mapped onto 4800 by 4800 units, so the painters work in the same coordinates
  // whatever the printed size. Callers pass squares, otherwise the circle would be stretched.
  my.SetMapping(left, top, right, bottom, 0, 0, 4800, 4800);
  // The brush is set again before each of the three painters, so none depends on what the one
  // before left in the canvas.
  Canvas_->SetBrush({0xFFFFFF, TBrushStyle::Solid});
  PaintChartWheel(my, a, b ? b : a, layout, c ? c : b ? b : a);
  Canvas_->SetBrush({0xFFFFFF, TBrushStyle::Solid});
  PaintAspectLines(my, a, b, true, layout, nullptr);
  Canvas_->SetBrush({0xFFFFFF, TBrushStyle::Solid});
  PaintRhythmRing(my, a, b, false, layout, nullptr);
}

namespace {

// The picture type of a printed chart page: the chart's current one, with
// the mapping of the display code.
int PreparePictureType(int displayCode, bool functionRule)
{
  // A type outside 1 to 14, or no display state at all, counts as type 1 before the display code
  // maps it. The result is written back to the display state and to PainterState, from which
  // DrawAspectStaircase reads it.
  TDisplayState* state = DisplayState();
  int type = state ? state->Display.Layout : 1;
  if (type < 1 || type > 14) type = 1;
  type = MapChartLayout(type, displayCode);
  // Applied after the mapping, so it also catches a type that the mapping turned into 1. Only the
  // single chart page asks for this rule.
  if (functionRule && state && state->Display.Function != 0 && type == 1) type = 2;
  if (state) state->Display.Layout = static_cast<uint8_t>(type);
  PainterState().Layout = type;
  return type;
}

}  // namespace

// Only EEphemerisError is caught, and the page then goes on with the points it has; other
// exceptions leave the page.
void TPrintServer::LeaveOutUncomputablePoints(THorBasis& h)
{
  // A moment beyond the ephemeris files: the page shows what can be
  // computed and says, once for the job, what it leaves out.
  try {
    h.RecomputePointsLeftOutByTheRecord();
    h.ComputeAll(0, true);
  } catch (const EEphemerisError& e) {
    LeftOutSaid_.Report(h, "der Ausdruck zeigt", e.what(), QCoreApplication::instance());
  }
}

// The layout comes before the wheel because it shrinks Frame and sets ChartCentreY, from which the
// size and place of the wheel follow. Aborted_ is read again after each ProcessMessages but the
// last, since handling messages is where a job can be stopped.
void TPrintServer::PrintChartPage()
{
  if (!Horoscope_ || !Canvas_) return;
  TDrawingColourScope colour;
  THorBasis& h = *Horoscope_;
  if (TDisplayState* state = DisplayState()) h.ApplyPointSelection(state->Display.Chart1Points);
  LeaveOutUncomputablePoints(h);
  // Set only while empty, so a text given earlier for the job stays.
  if (JobText_.empty()) SetJobText("Horoskop \"" + h.DisplayName() + "\"");
  ProcessMessages();
  if (Aborted_) return;
  PreparePictureType(kDisplayOne, true);

  Canvas_->SetBrush({0xFFFFFF, TBrushStyle::Solid});
  TMyCanvas my(*Canvas_);
  my.BackgroundColour = 0xFFFFFF;
  if (Y != Frame.Top) StartPage();
  ProcessMessages();
  if (Aborted_) return;
  const bool colourPrint = PageSettings().ColourPrint;
  MarkupDrawFlags = colourPrint ? 7 : 0;
  LayoutChartPage(my, h);
  ProcessMessages();
  if (Aborted_) return;
  MarkupDrawFlags = colourPrint ? 7 : 0;
  // The layout leaves another font in the canvas, so size 10 must be set before the margin e is
  // measured from two digits.
  ChartFont(10);
  const int e = Canvas_->TextWidth("00");
  // Frame has already lost the title row, the note line and a position box here, so the circle
  // takes only the room left over.
  const int side = std::min(Frame.Right - Frame.Left, Frame.Bottom - Frame.Top);
  ProcessMessages();
  if (Aborted_) return;
  const int cy = Frame.ChartCentreY;
  // Black is set only now, after the layout, and taken back right after the wheel, so on a print
  // without colour it affects nothing but the wheel.
  if (!colourPrint) colour.Black();
  my.PenScaleFactor = Metrics.UnitsPerCm;
  // Example: Left 0, side 1000, e 40 and cy 600 give a square from 40, 140 to 960, 1060, so a
  // margin of e stays free on each side.
  PaintWheel(my, &h, &h, &h, Frame.Left + e, cy - side / 2 + e, Frame.Left + side - e, cy + side / 2 - e);
  MarkupDrawFlags = 0;
  colour.Restore();
  ProcessMessages();
}

// Prints two horoscopes either in one common wheel or, when separate, as two smaller wheels at the
// upper left and lower right. Unlike the single page it does not apply the point selection and
// takes the middle of the remaining frame as centre.
void TPrintServer::PrintDoubleChartPage(bool separate)
{
  if (!PairA_ || !PairB_ || !Canvas_) return;
  TDrawingColourScope colour;
  THorBasis& a = *PairA_;
  THorBasis& b = *PairB_;
  LeaveOutUncomputablePoints(a);
  LeaveOutUncomputablePoints(b);
  if (JobText_.empty()) {
    // Two charts under one name would give a text that repeats it, so the name then stands once
    // and the kind titles tell the charts apart.
    if (a.DisplayName() != b.DisplayName()) {
      SetJobText("Doppel-Horoskop " + a.DisplayName() + "-" + b.DisplayName());
    } else {
      std::string text = "Doppel-Horoskop " + a.DisplayName();
      const std::string ka = a.GetFullKindTitle(0);
      const std::string kb = b.GetFullKindTitle(0);
      if (!ka.empty() || !kb.empty()) text += " - " + ka + (kb.empty() ? "" : "-" + kb);
      SetJobText(text);
    }
  }
  ProcessMessages();
  if (Aborted_) return;
  PreparePictureType(separate ? kDisplaySideBySide : kDisplayWheel, false);

  Canvas_->SetBrush({0xFFFFFF, TBrushStyle::Solid});
  TMyCanvas my(*Canvas_);
  my.BackgroundColour = 0xFFFFFF;
  if (Y != Frame.Top) StartPage();
  if (Aborted_) return;
  const bool colourPrint = PageSettings().ColourPrint;
  MarkupDrawFlags = colourPrint ? 7 : 0;
  LayoutDoubleChartPage(my, a, b);
  MarkupDrawFlags = colourPrint ? 7 : 0;
  ChartFont(10);
  if (Aborted_) return;
  const int e = Canvas_->TextWidth("00");
  const int side = std::min(Frame.Right - Frame.Left, Frame.Bottom - Frame.Top);
  // Must follow the layout, which resets the centre to 0 and moves both Frame.Top and
  // Frame.Bottom.
  Frame.ChartCentreY = (Frame.Top + Frame.Bottom) / 2;
  const int cy = Frame.ChartCentreY;
  if (Aborted_) return;
  my.PenScaleFactor = Metrics.UnitsPerCm;
  if (!separate) {
    if (!colourPrint) colour.Black();
    PaintWheel(my, &a, &b, nullptr, Frame.Left + e, cy - side / 2 + e, Frame.Left + side - e, cy + side / 2 - e);
  } else {
    const int o = side - 2 * e;
    // Two circles of diameter s in opposite corners of a square of side o have centres 1.414 * (o
    // - s) apart; setting this to s + e and solving for s gives the formula. Example: o 1000 and e
    // 40 give 569, the centres are about 609 apart and a gap of about 40 remains between the
    // wheels.
    const int s = Round((o - e * 0.707) / 1.707);
    if (!colourPrint) colour.Black();
    PaintWheel(my, &a, nullptr, nullptr, Frame.Left + e, cy - o / 2, Frame.Left + e + s, cy - o / 2 + s);
    colour.Restore();
    MarkupDrawFlags = colourPrint ? 7 : 0;
    if (!colourPrint) colour.Black();
    PaintWheel(my, &b, nullptr, nullptr, Frame.Right - e - s, cy + o / 2 - s, Frame.Right - e, cy + o / 2);
    colour.Restore();
  }
  MarkupDrawFlags = 0;
  ProcessMessages();
}

// Each part takes its room from Frame, so the order matters: the title lowers Frame.Top, the note
// raises Frame.Bottom, and the positions then stand above the note.
void TPrintServer::LayoutChartPage(TMyCanvas& my, THorBasis& h)
{
  const TPageSettings& s = PageSettings();
  // Clears the centre of an earlier page; CornerInChartCircle takes 0 as not placed yet.
  Frame.ChartCentreY = 0;
  my.PenScaleFactor = Metrics.UnitsPerCm;
  ChartFont(10);
  // Half a digit at size 10 is the spacing for the whole page, so it is measured before the parts
  // choose their own fonts.
  const int pad = Round(Canvas_->TextWidth("0") * 0.5);
  DrawPageBorder(my, Frame, pad, s.Frame);
  Canvas_->SetPen({0, Canvas_->Pen().Width, TPenStyle::Solid});
  if (s.HeaderBox) DrawTitleBox(my, h, pad);
  ChartFont(12);
  if (s.TextLine) DrawNoteLine(*Canvas_, h.GetNotiz(), "", pad);
  // With 1 the staircase and the positions fill the lower corners beside the circle, Frame.Bottom
  // stays and the centre may move up. With 2 a box runs along the bottom and Frame.Bottom moves up
  // instead. Other values draw neither.
  if (s.PositionBox == 1) {
    ChartFont(12);
    const int x = DrawAspectStaircase(h, pad);
    ChartFont(13);
    DrawStaircasePositions(h, x, pad);
  } else if (s.PositionBox == 2) {
    ChartFont(12);
    DrawPositionBox(*Canvas_, h, Frame.Bottom, 1, 1, pad);
  }
  // Still 0 when no corner had to be tested, and the wheel then goes to the middle of what is
  // left.
  if (Frame.ChartCentreY == 0) Frame.ChartCentreY = (Frame.Top + Frame.Bottom) / 2;
}

void TPrintServer::LayoutDoubleChartPage(TMyCanvas& my, THorBasis& a, THorBasis& b)
{
  const TPageSettings& s = PageSettings();
  Frame.ChartCentreY = 0;
  my.PenScaleFactor = Metrics.UnitsPerCm;
  ChartFont(10);
  const int pad = Round(Canvas_->TextWidth("0") * 0.5);
  DrawPageBorder(my, Frame, pad, s.Frame);
  Canvas_->SetPen({0, Canvas_->Pen().Width, TPenStyle::Solid});
  if (s.HeaderBox) {
    // The first call moves Frame.Top below its box, so the second title lands directly under it.
    DrawPairTitleBox(my, a, false, pad);
    DrawPairTitleBox(my, b, true, pad);
  }
  if (s.TextLine) {
    ChartFont(12);
    DrawNoteLine(*Canvas_, a.GetNotiz(), b.GetNotiz(), pad);
  }
  if (s.PositionBox != 0) {
    // Kept before the first box, which raises Frame.Bottom; both boxes must be measured from the
    // same base line.
    const int bottom = Frame.Bottom;
    ChartFont(12);
    DrawPositionBox(*Canvas_, a, bottom, 2, 1, pad);
    ChartFont(12);
    DrawPositionBox(*Canvas_, b, bottom, 2, 2, pad);
  }
}

// The top row holds the name at the left and, if the time is known, the date at the right. Kind,
// place, coordinates and rulers follow in small boxes that hang below this row into the corners
// the round wheel leaves free.
void TPrintServer::DrawTitleBox(TMyCanvas& my, THorBasis& h, int pad)
{
  TCanvas& c = *Canvas_;
  const int left = Frame.Left;
  const int right = Frame.Right;
  const int top = Frame.Top;
  ChartFont(14, kFontBold);
  int t = c.TextHeight("W");
  const std::string name = h.DisplayName();
  DrawMarkupText(c, left + pad, top + 2 * pad, name);
  // The call at -1, -1 is used for its width alone. The box takes at least a third of the frame: a
  // name 200 wide with pad 10 in a frame of 900 gets 300, not 220.
  const int w = std::max(DrawMarkupText(c, -1, -1, name) + 2 * pad, (right - left) / 3);
  const int r = top + t + 4 * pad;
  DrawBoxSides(c, left, top, left + w, r, 15);
  c.SetFontStyle(0);
  // e is the lower edge of what stands at the right, and the trademark box goes below it.
  int e = r;
  if (h.IsTimeKnown()) {
    const std::string date = DateLineOfTitleBox(h);
    // Clamped at 0 before the cast, because a negative width would wrap round to a large unsigned
    // one.
    const uint16_t width = static_cast<uint16_t>(std::max(0, right - left - 2 * pad));
    DrawMarkupText(c, left + pad, top + 2 * pad, MakeMarkupTag(kPieceRight, PrefixWidth(width, date)));
    DrawBoxSides(c, left, top, right, r, 1 | 4 | 8);
    ChartFont(10);
    t = c.TextHeight("W");
    const std::string kind = h.GetFullKindTitle(0);
    if (!kind.empty()) {
      const int kw = DrawMarkupText(c, -1, -1, kind);
      DrawMarkupText(c, left + pad, r + pad, MakeMarkupTag(kPieceRight, PrefixWidth(width, kind)));
      DrawBoxSides(c, right - kw - 2 * pad, r, right, r + 2 * pad + t, 15);
      e = r + 2 * pad + t;
    }
  } else {
    ChartFont(10);
    t = c.TextHeight("W");
    const std::string kind = h.GetFullKindTitle(0);
    if (!kind.empty()) {
      const int kw = DrawMarkupText(c, -1, -1, kind);
      DrawMarkupText(c, left + w + pad, top + pad, kind);
      DrawBoxSides(c, left + w, top, left + w + kw + 2 * pad, top + 2 * pad + t, 1 | 4 | 8);
    }
    // Without a date the right end of the top row is free, so the trademark box moves up to the
    // frame's top, which has not been lowered yet at this point.
    e = Frame.Top;
  }
  t = c.TextHeight("W");
  DrawTrademarkBox(c, right - 3 * t - pad, e + pad, right - pad, e + 3 * t + pad);
  ChartFont(10);
  t = c.TextHeight("W");
  // Only the top row is taken from the frame; the boxes drawn from here on share the height with
  // the wheel.
  Frame.Top = r;
  int boxRight = left;
  if (h.IsPlaceKnown()) {
    const std::string place = h.GetOrt().GetName();
    const int pw = DrawMarkupText(c, -1, -1, place);
    DrawMarkupText(c, left + pad, r + pad, place);
    DrawBoxSides(c, left, r, left + std::max(pw + 2 * pad, (right - left) / 4), r + 2 * pad + t, 2 | 4 | 8);
    const double lon = h.GetOrt().GetLongitude();
    // Longitudes of 100 degrees or more, east or west, need the wider kind 4: 13.4 takes 3 and
    // -122.4 takes 4. The latitude uses the same kind so that the two lines match.
    const uint8_t kind = std::abs(lon) >= 100 ? 4 : 3;
    const std::string lonText = MakeMarkupTag(kind, FormatLongitude(lon));
    const std::string latText = MakeMarkupTag(kind, FormatLatitude(h.GetOrt().GetLatitude()));
    const int y0 = r + 2 * pad + t;
    DrawMarkupText(c, left + pad, y0 + pad, lonText);
    DrawMarkupText(c, left + pad, y0 + pad + t, latText);
    const int cw = std::max(DrawMarkupText(c, -1, -1, latText), DrawMarkupText(c, -1, -1, lonText)) + 2 * pad;
    DrawBoxSides(c, left, y0, left + cw, y0 + 2 * t + 2 * pad, 2 | 4 | 8);
    // The ruler box starts where the coordinates end; with no known place it starts at the left
    // edge.
    boxRight = left + cw;
  }
  const TDisplayState* state = DisplayState();
  if (state && state->Display.HourRuler) {
    const int day = h.GetDayRuler();
    const int hour = h.GetHourRuler();
    // The box needs both rulers; a 0 for either leaves it out.
    if (day != 0 && hour != 0) {
      // Both lines use the width of the longer word, so the two signs stand exactly below each
      // other.
      const int lw = c.TextWidth("Stunde: ");
      const std::string l1 = MakeMarkupTag(kPieceAdvance, PrefixWidth(static_cast<uint16_t>(lw), "Tag:")) +
                             std::string(1, static_cast<char>(kMarkupPoint)) + PlanetChar(static_cast<PointCode>(day));
      const std::string l2 = MakeMarkupTag(kPieceAdvance, PrefixWidth(static_cast<uint16_t>(lw), "Stunde:")) +
                             std::string(1, static_cast<char>(kMarkupPoint)) + PlanetChar(static_cast<PointCode>(hour));
      const int x = boxRight;
      const int y0 = r + 2 * pad + t;
      DrawMarkupText(c, x + pad, y0 + pad, l1);
      DrawMarkupText(c, x + pad, y0 + pad + t, l2);
      const int bw = std::max(DrawMarkupText(c, -1, -1, l1), DrawMarkupText(c, -1, -1, l2)) + 2 * pad;
      DrawBoxSides(c, x, y0, x + bw, y0 + 2 * t + 2 * pad, 15);
    }
  }
  (void)my;
}

// One box over the full width with the name at the left, the kind in the centre and the date at
// the right, and a second row for a known place. Frame.Top ends at its lower edge, where the next
// title or the chart begins.
void TPrintServer::DrawPairTitleBox(TMyCanvas& my, THorBasis& h, bool last, int pad)
{
  TCanvas& c = *Canvas_;
  const int left = Frame.Left;
  const int right = Frame.Right;
  const int top = Frame.Top;
  const uint16_t width = static_cast<uint16_t>(std::max(0, right - left - 2 * pad));
  ChartFont(14, kFontBold);
  int t = c.TextHeight("W");
  DrawMarkupText(c, left + pad, top + 2 * pad, h.DisplayName());
  c.SetFontStyle(0);
  if (h.IsTimeKnown())
    DrawMarkupText(c, left + pad, top + 2 * pad, MakeMarkupTag(kPieceRight, PrefixWidth(width, DateLineOfTitleBox(h))));
  ChartFont(10);
  const std::string kind = h.GetFullKindTitle(0);
  if (!kind.empty()) DrawMarkupText(c, left + pad, top + 2 * pad, MakeMarkupTag(kPieceCentre, PrefixWidth(width, kind)));
  int r = top + t + 4 * pad;
  // Measured again in the smaller font for the second row; r above still uses the height of the
  // bold one. With pad 5 and heights 30 and 20, r is top + 50, then top + 80 with a place.
  t = c.TextHeight("W");
  if (h.IsPlaceKnown()) {
    DrawMarkupText(c, left + pad, r + pad, h.GetOrt().GetName());
    const double lon = h.GetOrt().GetLongitude();
    const uint8_t k = std::abs(lon) >= 100 ? 4 : 3;
    const std::string coords = MakeMarkupTag(k, FormatLongitude(lon)) + "    " +
                               MakeMarkupTag(k, FormatLatitude(h.GetOrt().GetLatitude()));
    DrawMarkupText(c, left + pad, r + pad, MakeMarkupTag(kPieceRight, PrefixWidth(width, coords)));
    r += 2 * pad + t;
  }
  DrawBoxSides(c, left, top, right, r, 15);
  Frame.Top = r;
  // Only the second title draws the trademark box, since the first has the other title directly
  // below it.
  if (last) {
    t = c.TextHeight("W");
    DrawTrademarkBox(c, right - 3 * t - pad, r + pad, right - pad, r + 3 * t + pad);
    ChartFont(10);
  }
  (void)my;
}

void TPrintServer::DrawNoteLine(TCanvas& c, const std::string& leftText, const std::string& rightText, int pad)
{
  const auto trim = [](std::string s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
  };
  const std::string l = trim(leftText);
  const std::string r = trim(rightText);
  // Texts of nothing but white space count as empty here, and Frame then keeps its full height.
  if (l.empty() && r.empty()) return;
  const int h = c.TextHeight("W");
  const int fw = Frame.Right - Frame.Left;
  if (!r.empty()) {
    c.TextOut(Frame.Right - pad - c.TextWidth(r), Frame.Bottom - pad - h, r);
    const int lw = c.TextWidth(l);
    const int rw = c.TextWidth(r);
    // When the two texts would crowd each other, the bottom moves up one line and the left text
    // goes above the right one. Example: frame 800 and pad 10 with widths 400 and 250 pass both
    // limits, 380 and 600; with 400 and 150 the sum is only 550 and they share a line.
    if ((lw >= fw / 2 - 2 * pad || rw >= fw / 2 - 2 * pad) && lw + rw > fw * 3 / 4) Frame.Bottom -= h;
  }
  if (!l.empty()) {
    c.TextOut(Frame.Left + pad, Frame.Bottom - pad - h, l);
    Frame.Bottom -= h;
  }
  Frame.Bottom -= 2 * pad;
}

namespace {

// What the builders hand to the drawing methods: lines of tab-separated cells, still without
// widths until MeasureNarrow has run over them.
struct TBoxLists {
  std::vector<std::string> Cusps;
  int Separator = -1;  // line after which the cusp list has its separator
  std::vector<std::string> Positions;
  std::string Heading;
  bool FollowsClock = false;  // a listed point takes the settings' current time
};

const std::array<PointCode, CParameter::kPlanetTableSize>* PlanetTable()
{
  CParameter* p = Parameter();
  return p ? &p->PlanetTable : nullptr;
}

// Lists cusps 10 to 3, with the axes in place of cusps 10 and 1 where they coincide. A divisional
// chart under the rule gets one line with the first cusp; without cusps the list stays empty.
void BuildCuspList(THorBasis& h, bool divisionalRule, TBoxLists& lists)
{
  const auto line = [](const std::string& label, double value) { return label + "\t\t" + PositionCell(value); };
  if (divisionalRule && h.DivisionalNumber != 0) {
    lists.Cusps.push_back(PointLabel(12) + "\t\t" + PositionCell(h.HouseCusp(1)));
    return;
  }
  CHaus& houses = h.Houses();
  if (houses.HasCusps()) {
    const double ac = h.PlanetLongitude(12);
    const double mc = h.PlanetLongitude(13);
    // Compared with a tiny tolerance because both are computed values. In house systems where the
    // axis is not the cusp, the number stays and the axis gets a line of its own at the end.
    const bool mcIs10 = std::abs(mc - h.HouseCusp(10)) < 1e-9;
    const bool acIs1 = std::abs(ac - h.HouseCusp(1)) < 1e-9;
    for (int cusp : {10, 11, 12, 1, 2, 3}) {
      std::string label = MakeAlignTag(kPieceRight, std::to_string(cusp));
      if (cusp == 10 && mcIs10) label = PointLabel(13);
      if (cusp == 1 && acIs1) label = PointLabel(12);
      lists.Cusps.push_back(line(label, h.HouseCusp(cusp)));
    }
    // Counted in lines, so it falls between cusps 12 and 1. Whoever inserts a line in front must
    // raise it, as DrawPositionBox does.
    lists.Separator = 3;
    if (!mcIs10 && houses.HasAxes()) lists.Cusps.push_back(line(PointLabel(13), mc));
    if (!acIs1 && houses.HasAxes()) lists.Cusps.push_back(line(PointLabel(12), ac));
  }
}

// Lists the selected points with sign, retrograde mark, position and the one extra column, if any.
// The position is the index into the horoscope, while the code from the planet table decides the
// sign and what is skipped.
void BuildPositionList(THorBasis& h, bool staircase, uint16_t column, bool divisional, TBoxLists& lists)
{
  const auto* table = PlanetTable();
  for (int pos = 1; pos <= 39; ++pos) {
    if (!h.IsPointSelected(pos)) continue;
    const PointCode code = table ? (*table)[static_cast<size_t>(pos)] : static_cast<PointCode>(pos);
    const int n = static_cast<int>(code);
    // Points 12 and 13 belong to the cusp list and would otherwise appear twice.
    if (n == 12 || n == 13 || (n >= 58 && n <= 69)) continue;
    if (staircase && (n == 27 || n == 28)) continue;
    std::string text = PointLabel(code) + "\t";
    CPlanBasis* point = h.PlanetObject(pos);
    if (point && (point->Flags() & pfCurrentTime)) lists.FollowsClock = true;
    // The tab follows with or without the mark, so the positions stay in their column.
    if (h.SpeedsMeaningful && point && point->IsRetrograde()) text += kRetrogradeMark;
    text += "\t" + PositionCell(h.PlanetLongitude(pos));
    if (column != 0 && !(divisional && (column == pcDial || column == pcRhythm || column == pcSidereal)))
      text += "\t " + FormatPositionColumn(&h, pos, column);
    lists.Positions.push_back(std::move(text));
  }
}

// Changes the lines as well as measuring them: the align tags receive their widths and the texts
// are copied back. It must therefore run before the lines are drawn with the same tabs. The result
// is the width of the whole block.
int MeasureNarrow(TCanvas& c, TTabListe& tabs, std::vector<std::string>& lines)
{
  TStringList list;
  for (const std::string& l : lines) list.Add(l);
  const int w = MeasureColumnsNarrow(c, tabs, list);
  FillAlignWidthsAll(tabs, list, 2);
  for (int i = 0; i < list.GetCount(); ++i) lines[static_cast<size_t>(i)] = list.Get(i);
  return w;
}

}  // namespace

// Draws the cusps and, to their right, the positions in as many columns as fit, then raises
// Frame.Bottom to the top of the box. With boxes 2 each horoscope has half the frame's width, the
// second is set against the right edge, and the extra column is left out.
void TPrintServer::DrawPositionBox(TCanvas& c, THorBasis& h, int baseBottom, int boxes, int box, int pad)
{
  TBoxLists lists;
  BuildCuspList(h, false, lists);
  uint16_t columns = 0;
  if (boxes == 1) {
    const TDisplayState* state = DisplayState();
    // A copy: the setting itself stays as the user made it.
    columns = TrimPositionColumns(h, state ? state->Display.Columns : 0);
  }
  const uint16_t second = boxes == 1 ? SecondColumnOf(columns, lists.Heading) : 0;
  BuildPositionList(h, false, second, false, lists);
  const int t = c.TextHeight("W");
  TTabListe cuspTabs, posTabs;
  int hC = 0;
  if (!lists.Cusps.empty()) {
    std::string systemName = HouseSystemName(h.GetHouseSystem());
    // Measured before the name of the house system goes in, so the name is cut to the columns
    // rather than widening them; at least one character stays.
    const int width = MeasureNarrow(c, cuspTabs, lists.Cusps);
    while (systemName.size() > 1 && DrawMarkupText(c, -1, -1, systemName) > width) systemName.pop_back();
    lists.Cusps.insert(lists.Cusps.begin(), kUnderlineOn + systemName + kUnderlineOff + " ");
    // The name now stands in front, so the separator moves down by one line, from 3 to 4.
    if (lists.Separator >= 0) ++lists.Separator;
    hC = std::max(width, DrawMarkupText(c, -1, -1, lists.Cusps.front()));
  }
  int wP = lists.Positions.empty() ? 0 : MeasureNarrow(c, posTabs, lists.Positions);
  if (!lists.Positions.empty() && !lists.Heading.empty()) {
    const std::string head = MakeMarkupTag(kPieceRight, PrefixWidth(static_cast<uint16_t>(wP), lists.Heading));
    lists.Positions.insert(lists.Positions.begin(), head);
  }
  // A point that takes the current time needs its own date, but only where that differs from the
  // date of the chart.
  if (CParameter* p = Parameter(); p && lists.FollowsClock && !lists.Positions.empty() &&
                                   h.GetDateJulianDay() != p->ClockTime.GetJulianDay0h())
    lists.Positions.push_back(MakeAlignTag(kPieceRight, "D") + "\t\t:" + p->ClockTime.GetDateText(5));
  const int nP = static_cast<int>(lists.Positions.size());
  const int nC = static_cast<int>(lists.Cusps.size());
  int u = (Frame.Right - Frame.Left) / boxes;
  if (nC > 0) u -= hC + 2 * pad;
  // Example: u 500, pad 10 and wP 110 allow 4 columns. With 20 positions and 7 cusp lines the next
  // step lowers this to 3, because 3 columns of 7 rows already match the cusps' height. At least
  // one column is kept, however narrow the room.
  int cols = nP == 0 ? 0 : std::max(1, (u - pad) / (pad + wP));
  if (nC > 0 && cols > 0) cols = std::min(cols, (nP - 1) / nC + 1);
  int rows = cols > 0 ? (nP - 1) / cols + 1 : 0;
  rows = std::max(rows, nC);
  const int H = 2 * pad + rows * t;
  // Frame.Bottom is the top of the first box when the second is drawn, so a lower second box
  // starts level with it. Example: base 1000, heights 200 and 150 give 800 for both rather than
  // 800 and 850.
  const int T = std::min(baseBottom - H, Frame.Bottom);
  const int W = (nC > 0 ? hC + 2 * pad : 0) + (cols > 0 ? cols * (pad + wP) + pad : 0);
  const int x0 = boxes == 2 && box == 2 ? Frame.Right - W : Frame.Left;
  int xP = x0;
  if (nC > 0) {
    DrawBoxSides(c, x0, T, x0 + hC + 2 * pad, T + 2 * pad + nC * t, 15);
    for (int i = 0; i < nC; ++i) {
      DrawTabbedText(c, x0 + pad, T + pad + i * t, cuspTabs, lists.Cusps[static_cast<size_t>(i)]);
      // Markup in a line may leave a font style behind, which would carry over into the next.
      c.SetFontStyle(0);
    }
    xP = x0 + hC + 2 * pad;
    if (lists.Separator >= 0) {
      const int y = T + pad + lists.Separator * t;
      c.Line(x0 + pad, y, xP - pad, y);
    }
  }
  if (cols > 0) {
    DrawBoxSides(c, xP, T, xP + cols * (pad + wP) + pad, T + 2 * pad + rows * t, 15);
    for (int i = 0; i < nP; ++i) {
      // Filled downwards, column by column: with 7 rows the line with index 9 stands in column 1,
      // row 2.
      const int col = i / rows;
      const int row = i % rows;
      DrawTabbedText(c, xP + pad + col * (pad + wP), T + pad + row * t, posTabs, lists.Positions[static_cast<size_t>(i)]);
      c.SetFontStyle(0);
    }
    for (int col = 1; col < cols; ++col) {
      const int x = xP + pad / 3 + col * (pad + wP);
      c.Line(x, T + pad, x, T + pad + rows * t);
    }
  }
  Frame.Bottom = T;
}

// Draws the aspect grid in the lower left corner and returns the x up to which its foot reaches,
// so the cusp list can keep clear. The point selection is changed only for the grid; both exits
// apply the one from the display state again.
int TPrintServer::DrawAspectStaircase(THorBasis& h, int pad)
{
  TCanvas& c = *Canvas_;
  TDisplayState* state = DisplayState();
  if (state) h.ApplyPointSelection(state->Display.Chart1Points);
  if (h.Houses().HasCusps()) {
    h.SetPointSelected(12, true);
    h.SetPointSelected(13, true);
  }
  // At most 24 points fit; later ones are deselected. Positions 12 and 13, added above, come early
  // enough to be kept.
  int on = 0;
  for (int pos = 1; pos <= 39; ++pos)
    if (h.IsPointSelected(pos) && ++on > 24) h.SetPointSelected(pos, false);
  std::vector<std::string> lines;
  BuildAspectGridText(&h, false, PageSettings().WithOrbs, PainterState().Layout == 7, lines, false);
  if (lines.empty()) {
    if (state) h.ApplyPointSelection(state->Display.Chart1Points);
    return Frame.Left;
  }
  TStringList list;
  for (const std::string& l : lines) list.Add(l);
  TTabListe tabs;
  MeasureColumns(c, tabs, list);
  // The first stop is taken from both ways of measuring, and all narrow stops are then shifted by
  // the difference: 40 and 34 move each stop 6 to the left.
  const int d = tabs.Stop(0);
  tabs.Clear();
  MeasureColumnsNarrow(c, tabs, list);
  const int e = tabs.Stop(0);
  FillAlignWidthsAll(tabs, list, 3);
  for (int i = 0; i < tabs.GetCount(); ++i) tabs.SetInt(i, tabs.Stop(i) + (e - d));
  // All columns after the first take the width of the widest, so the steps are even.
  if (tabs.GetCount() > 1) tabs.SetColumnWidths(1, tabs.GetCount() - 1, tabs.GetMaxColumnWidth(1, tabs.GetCount() - 1));
  const int t = c.TextHeight("W");
  // Rows are dropped from the end while the middle of the slope lies in the circle, but 13 remain.
  // For 20 rows of height 10 the tested point is 100 right of and 100 above the corner. The same
  // test raises the centre of the wheel where that is enough.
  int n = list.GetCount();
  while (n > 13 && CornerInChartCircle(Frame.Left + n * t / 2, Frame.Bottom - n * t / 2, Frame)) --n;
  const int x0 = Frame.Left + pad;
  const int y0 = Frame.Bottom - n * t;
  int firstWidth = 0;
  int lastWidth = 0;
  for (int j = 0; j < n; ++j) {
    const int w = DrawTabbedText(c, x0, y0 + j * t, tabs, list.Get(j));
    c.SetFontStyle(0);
    if (j == 0) firstWidth = w;
    lastWidth = w;
  }
  const int colWidth = tabs.GetCount() > 1 ? tabs.GetSpan(0, 1) : 0;
  int xEnd = x0 + tabs.Stop(0);
  c.Line(xEnd, y0, xEnd, Frame.Bottom);
  for (int j = 1; j < n; ++j) {
    const int y = y0 + j * t;
    // Each row ends at the stop of its own index. The last row has no further stop, so its end is
    // the previous stop plus one column width.
    xEnd = j < n - 1 ? x0 + tabs.Stop(std::min(j, tabs.GetCount() - 1)) : x0 + tabs.Stop(std::min(j - 1, tabs.GetCount() - 1)) + colWidth;
    c.Line(Frame.Left, y, xEnd, y);
    c.Line(xEnd, y, xEnd, Frame.Bottom);
  }
  c.Line(Frame.Left, Frame.Bottom, xEnd, Frame.Bottom);
  if (state) h.ApplyPointSelection(state->Display.Chart1Points);
  // The average gain per row, with the guard against dividing by zero for a single row. Widths 30
  // and 270 over 13 rows give 20, and the returned end leaves two such steps of space after the
  // last row.
  const int growth = n > 1 ? (lastWidth - firstWidth) / (n - 1) : 0;
  return x0 + lastWidth + 2 * growth;
}

// Fills the lower right corner with the positions at the edge and the cusps to their left.
// Frame.Bottom stays as it is; the lists give way to the circle instead, by raising its centre or
// by losing lines at the end.
void TPrintServer::DrawStaircasePositions(THorBasis& h, int staircaseEnd, int pad)
{
  TCanvas& c = *Canvas_;
  const TDisplayState* state = DisplayState();
  const uint16_t columns = TrimPositionColumns(h, state ? state->Display.Columns : 0);
  TBoxLists lists;
  BuildCuspList(h, true, lists);
  const uint16_t second = SecondColumnOf(columns, lists.Heading);
  BuildPositionList(h, true, second, h.DivisionalNumber != 0, lists);
  TTabListe cuspTabs, posTabs;
  const int wC = (lists.Cusps.empty() ? 0 : MeasureNarrow(c, cuspTabs, lists.Cusps)) + 2 * pad;
  const int wP = (lists.Positions.empty() ? 0 : MeasureNarrow(c, posTabs, lists.Positions)) + 2 * pad;
  const int t = c.TextHeight("W");
  const int right = Frame.Right;
  const int bottom = Frame.Bottom;
  while (lists.Positions.size() > 11 &&
         CornerInChartCircle(right - wP, bottom - 2 * pad - static_cast<int>(lists.Positions.size()) * t, Frame))
    lists.Positions.pop_back();
  while (lists.Cusps.size() > 8 &&
         CornerInChartCircle(right - wP - wC, bottom - 2 * pad - (static_cast<int>(lists.Cusps.size()) + 1) * t, Frame))
    lists.Cusps.pop_back();
  const int nP = static_cast<int>(lists.Positions.size());
  const int nC = static_cast<int>(lists.Cusps.size());
  // The heading is not part of the list, so it needs no row here and is drawn one line above.
  const int pTop = bottom - pad - nP * t;
  if (nP > 0) {
    for (int i = 0; i < nP; ++i) {
      DrawTabbedText(c, right + pad - wP, pTop + i * t, posTabs, lists.Positions[static_cast<size_t>(i)]);
      c.SetFontStyle(0);
    }
    if (!lists.Heading.empty())
      DrawMarkupText(c, right + pad - wP, pTop - t,
                     MakeMarkupTag(kPieceRight, PrefixWidth(static_cast<uint16_t>(wP - 2 * pad), lists.Heading)));
    DrawBoxSides(c, right - wP, pTop - pad, right, bottom, 15);
  }
  if (nC > 0) {
    const int x = right + pad - wP - wC;
    int y = bottom - pad - nC * t;
    // Where the cusps would run into the foot of the staircase they move up by 1.2 times the
    // overlap, as its slope leaves more room higher up, but not above the top of the positions.
    // Example: y 800 and an overlap of 50 give 740, or 760 if pTop is 760.
    if (x < staircaseEnd) y = std::max(y - static_cast<int>((staircaseEnd - x) * 1.2), nP > 0 ? pTop : y - static_cast<int>((staircaseEnd - x) * 1.2));
    DrawMarkupText(c, x, y - t, HouseSystemName(h.GetHouseSystem()));
    for (int i = 0; i < nC; ++i) {
      DrawTabbedText(c, x, y + i * t, cuspTabs, lists.Cusps[static_cast<size_t>(i)]);
      c.SetFontStyle(0);
    }
    // Beside the position box the shared edge is already drawn, so one side is left out; without
    // positions the box gets all its sides.
    DrawBoxSides(c, x - pad, y - pad, right - wP, y + nC * t + pad, nP == 0 ? 15 : 1 | 2 | 4);
  }
}
