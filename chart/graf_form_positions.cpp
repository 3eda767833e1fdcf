// The chart window's position list: the cusps of the angular quadrants and the
// shown points of horoscope 0, with the extra columns of "Spalten".
#include "chart/graf_form.h"

#include "calc/horoscope.h"
#include "core/canvas.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/string_lists.h"
#include "core/texts.h"
#include "formula/position_columns.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include <cmath>

namespace {

constexpr int kLineHeight = 22;
// The widget font, the painting canvas and the measuring canvas share this size. The tab stops fit
// the drawn text only while all three agree.
constexpr int kListFontPixels = 15;

// The extra columns in their order along a line.
constexpr std::array<uint16_t, 11> kColumnOrder = {pcComparisonCusps, pcSecondHoroscope, pcThirdHoroscope,
                                                   pcDeclination,     pcRhythm,          pcDial,
                                                   pcSidereal,        pcDistance,        pcSpeed,
                                                   pcSpeedPercent,    pcMundane};

// Ties one column bit to its two menu actions. The bit travels negated in the action's data, and
// ColumnItem looks the actions up by the two names, so both must stay unique within their menu.
struct TColumnItem {
  uint16_t Bit;
  const char* Name;
  const char* PopupName;
  const char* Caption;
};
// In menu order, which differs from the order along a line. pcComparisonCusps has no entry, so the
// user cannot switch that column from these menus.
constexpr std::array<TColumnItem, 10> kColumnItems = {{
    {pcSecondHoroscope, "menHoroskop2", "popHoroskop2", "&2.Horoskop"},
    {pcThirdHoroscope, "menHoroskop3", "popHoroskop3", "&3.Horoskop"},
    {pcDeclination, "menDeklination", "popDeklination", "&Deklination"},
    {pcDial, "menTeiler", "popTeiler", "&Teiler"},
    {pcSidereal, "menAyanamsa", "popAyanamsa", "A&yanamsa"},
    {pcDistance, "menEntfernungswert", "popEntfernungswert", "&Entfernungswert"},
    {pcSpeed, "menGeschwindigkeit", "popGeschwindigkeit", "&Geschwindigkeit"},
    {pcRhythm, "menRhythmus1", "popRhythmus1", "&Rhythmus"},
    {pcSpeedPercent, "menVelWert", "popVelWert", "Gesch&windigkeit in %"},
    {pcMundane, "menMundanWert", "popMundanWert", "&Mundan-Wert"},
}};

// Null while there are no parameters or no display state; callers check before use.
TDisplaySettings* ChartDisplay()
{
  CParameter* settings = Parameter();
  TDisplayState* state = settings ? DisplayStateOf(*settings) : nullptr;
  return state ? &state->Display : nullptr;
}

// Maps a table position to its point code. Without settings, or outside the table, the position
// itself serves as the code.
PointCode TableCode(int position)
{
  const CParameter* settings = Parameter();
  if (!settings || position < 0 || position >= CParameter::kPlanetTableSize) return static_cast<PointCode>(position);
  return settings->PlanetTable[static_cast<size_t>(position)];
}

// The comparison column falls to the default and gets an empty label here; FillPositionList puts a
// house system name in the house line instead.
std::string HeaderLabel(uint16_t bit)
{
  switch (bit) {
    case pcSecondHoroscope: return "2.Hor";
    case pcThirdHoroscope: return "3.Hor";
    case pcDeclination: return "Decl.";
    case pcRhythm: return "rhythm.";
    case pcDial: return "Teiler";
    case pcSidereal: return "Ayanam.";
    case pcDistance: return "Entf.";
    case pcSpeed: return "Geschw";
    case pcSpeedPercent: return "Vel.Wert";
    case pcMundane: return "Mundan";
    default: return {};
  }
}

// Which columns a horoscope allows (the "enabled when" rule).
struct TColumnRule {
  int Count = 0;
  bool HasTime = false;
  bool Motions = false;
  bool RhythmReady = false;
  bool Mundane = false;
};

// Without horoscope 0 the flags taken from it stay false, so the columns that depend on them are
// off. The menus and the list both start from this result.
TColumnRule RuleFor(TGrafForm& form)
{
  TColumnRule r;
  r.Count = form.HoroscopeCount();
  THorBasis* h0 = form.GetChartHoroscope(0);
  if (h0) {
    r.HasTime = h0->IsTimeKnown();
    r.Motions = h0->SpeedsMeaningful != 0;
    r.RhythmReady = h0->IsTimeKnown() && h0->IsPlaceKnown() && h0->Houses().HasCusps();
  }
  const TDisplaySettings* display = ChartDisplay();
  r.Mundane = display && display->Layout == 7;
  return r;
}

// The dial and the comparison column have no condition and end in the default.
bool ColumnEnabled(uint16_t bit, const TColumnRule& r)
{
  switch (bit) {
    case pcSecondHoroscope: return r.Count >= 2;
    case pcThirdHoroscope: return r.Count >= 3;
    case pcDeclination:
    case pcSidereal: return r.HasTime;
    case pcDistance:
    case pcSpeed:
    case pcSpeedPercent: return r.Motions;
    case pcRhythm: return r.RhythmReady;
    case pcMundane: return r.Mundane;
    default: return true;
  }
}

}  // namespace

// Draws a line of the list with the window's tab list.
class TPositionDelegate : public QStyledItemDelegate {
public:
  TPositionDelegate(TGrafForm& form, QObject* parent) : QStyledItemDelegate(parent), Form(form) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
  {
    // The last tab stop gives the width, so the list can scroll to its last column; 100 stands in
    // until the tabs are measured.
    return QSize(Form.PositionTabs_.GetCount() > 0 ? Form.PositionTabs_.Stop(Form.PositionTabs_.GetCount() - 1) : 100,
                 kLineHeight);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    // The tab stops belong to one font size. When the widget's font has changed since the last
    // measurement, they are taken anew before the line is drawn.
    if (Form.lbPositionen_->font().pixelSize() != Form.PositionTabsFont_) Form.MeasurePositionTabs();
    const QRect r = option.rect;
    const QPalette& palette = QApplication::palette();
    painter->save();
    painter->fillRect(r, palette.color(QPalette::Button));
    // The line with its markup lies in UserRole; the item's display text has been stripped of it
    // and would lose symbols and colours.
    const std::string line = index.data(Qt::UserRole).toByteArray().toStdString();
    std::string first = line.substr(0, line.find('\t'));
    std::erase(first, ' ');
    // Only one or two plain digits count as a cusp number, which also keeps std::stoi from
    // throwing. "12" passes; the MC and AC lines start with a markup byte and fail, and a header
    // line has an empty first cell.
    bool number = !first.empty() && first.size() <= 2;
    for (char c : first) number = number && c >= '0' && c <= '9';
    // The last cusp of each quadrant closes it with a groove.
    if (number && (std::stoi(first) == 3 || std::stoi(first) == 12)) {
      painter->setPen(palette.color(QPalette::Dark));
      painter->drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
      painter->setPen(palette.color(QPalette::Light));
      painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    }
    {
      // The canvas draws through the same painter, so its block ends before the painter is
      // restored.
      TCanvas canvas(*painter);
      canvas.SetFontName("Arial");
      canvas.SetFontHeight(-kListFontPixels);
      canvas.SetFontColour(0);
      // The flags are global to all markup drawing, so the former value is put back after the
      // line.
      const uint8_t flags = MarkupDrawFlags;
      MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
      {
        TRulerColourScope rulers(Form.GetChartHoroscope(0));
        DrawTabbedText(canvas, r.left() + 2, r.top() + 2, Form.PositionTabs_, line);
      }
      MarkupDrawFlags = flags;
    }
    painter->restore();
  }

private:
  TGrafForm& Form;
};

// Builds the panel, the list and two parallel menus, one for the menu "Spalte" and one for the
// list's context menu. Each column gets an action in both, and SpalteClick keeps the pairs alike.
// Qt parents own everything created here.
void TGrafForm::BuildPositionPanel()
{
  pnPositionen_ = new QWidget(this);
  pnPositionen_->setObjectName("pnPositionen");
  pnPositionen_->setAutoFillBackground(true);
  pnGrab_ = new QWidget(pnPositionen_);
  pnGrab_->setObjectName("pnGrab");
  lbPositionen_ = new QListWidget(pnGrab_);
  lbPositionen_->setObjectName("lbPositionen");
  QFont font("Arial");
  font.setPixelSize(kListFontPixels);
  lbPositionen_->setFont(font);
  // Holds because the delegate's sizeHint gives the same size for each line.
  lbPositionen_->setUniformItemSizes(true);
  lbPositionen_->setItemDelegate(new TPositionDelegate(*this, lbPositionen_));
  lbPositionen_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lbPositionen_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // A call without a sender only brings enabled and checked states up to date, so the popup
    // opens with the current ones.
    SpalteClick(nullptr);
    popSpalte2_->popup(lbPositionen_->mapToGlobal(p));
  });

  men2Spalte_ = new QMenu("2.&Spalte", this);
  men2Spalte_->setObjectName("men2Spalte");
  popSpalte2_ = new QMenu(this);
  popSpalte2_->setObjectName("popSpalte2");
  for (const TColumnItem& item : kColumnItems) {
    QAction* a = men2Spalte_->addAction(QString::fromUtf8(item.Caption));
    a->setObjectName(item.Name);
    a->setCheckable(true);
    // SpalteClick negates this again to get the bit: a bit of 8 is stored as -8. An action without
    // data reads as 0 and toggles nothing.
    a->setData(-static_cast<int>(item.Bit));
    connect(a, &QAction::triggered, this, [this, a] { SpalteClick(a); });
    QAction* p = popSpalte2_->addAction(QString::fromUtf8(item.Caption));
    p->setObjectName(item.PopupName);
    p->setCheckable(true);
    p->setData(-static_cast<int>(item.Bit));
    connect(p, &QAction::triggered, this, [this, p] { SpalteClick(p); });
    if (item.Bit == pcThirdHoroscope) {
      a->setVisible(false);
      p->setVisible(false);
    }
  }
  connect(men2Spalte_, &QMenu::aboutToShow, this, [this] { SpalteClick(nullptr); });
}

// Works because QMenu::addAction makes the action a child of its menu. A bit without a table
// entry, such as pcComparisonCusps, gives null.
QAction* TGrafForm::ColumnItem(uint16_t bit, bool popup) const
{
  for (const TColumnItem& item : kColumnItems)
    if (item.Bit == bit) return (popup ? popSpalte2_ : men2Spalte_)->findChild<QAction*>(popup ? item.PopupName : item.Name);
  return nullptr;
}

// Serves both as click handler and, with a null sender, as refresh. The order matters: enable the
// items, toggle the column, refill the list, and only then set the check marks.
void TGrafForm::SpalteClick(QAction* sender)
{
  TDisplaySettings* display = ChartDisplay();
  if (!display) return;
  const bool noMethod = display->Method == 0;
  for (QAction* a : popSpalte2_->actions())
    if (a->objectName() == "N4" || a->objectName() == "menMethode1") a->setVisible(noMethod);
  const TColumnRule rule = RuleFor(*this);
  for (const TColumnItem& item : kColumnItems) {
    QAction* a = ColumnItem(item.Bit);
    QAction* p = ColumnItem(item.Bit, true);
    // The dial item keeps whatever enabled state it has; the popup item then copies the state of
    // its menu twin.
    if (item.Bit != pcDial) a->setEnabled(ColumnEnabled(item.Bit, rule));
    p->setEnabled(a->isEnabled());
  }
  if (sender) {
    const uint16_t bit = static_cast<uint16_t>(-sender->data().toInt());
    if (bit != 0) {
      // The setting is toggled, not read from the action's check mark, which Qt has already
      // flipped on the clicked action but not on its twin.
      display->Columns ^= bit;
      FillPositionList();
    }
  }
  for (const TColumnItem& item : kColumnItems) {
    QAction* a = ColumnItem(item.Bit);
    QAction* p = ColumnItem(item.Bit, true);
    // Columns is read after the refill, which may have cleared bits that do not apply. A disabled
    // item is shown unchecked even if its bit is set.
    const bool on = a->isEnabled() && (display->Columns & item.Bit) != 0;
    a->setChecked(on);
    p->setChecked(on);
  }
  menFunktion1Click();
}

std::vector<std::string> TGrafForm::PositionLines() const
{
  std::vector<std::string> lines;
  for (int i = 0; i < lbPositionen_->count(); ++i)
    lines.push_back(lbPositionen_->item(i)->data(Qt::UserRole).toByteArray().toStdString());
  return lines;
}

// Fills up the list with empty items as far as index, then writes the line. An unchanged line is
// not touched, which spares its repaint.
void TGrafForm::WriteLine(int index, const std::string& text)
{
  while (lbPositionen_->count() <= index) lbPositionen_->addItem(QString());
  QListWidgetItem* item = lbPositionen_->item(index);
  const QByteArray bytes = QByteArray::fromStdString(text);
  if (item->data(Qt::UserRole).toByteArray() != bytes) {
    item->setData(Qt::UserRole, bytes);
    // The plain text serves the accessibility tools and keyboard search.
    item->setText(QString::fromStdString(StripInfoPieces(text)));
  }
}

// Rewrites the lines in place rather than clearing the list, so that unchanged lines and the
// scroll position survive. First it settles the columns, then collects the points to show, then
// writes house lines, header and points, and last drops surplus lines and measures the tabs.
void TGrafForm::FillPositionList()
{
  if (!lbPositionen_) return;
  // The row is -1 while the list is empty, which the tests of top below rule out.
  const int top = lbPositionen_->indexAt(QPoint(1, 1)).row();
  const int before = lbPositionen_->count();
  // A minimised window fills its list when it is shown again (LayoutChildren).
  ListBehind_ = isMinimized();
  if (ListBehind_) return;
  TDisplaySettings* display = ChartDisplay();
  THorBasis* h0 = GetChartHoroscope(0);
  if (!display || !h0) {
    lbPositionen_->clear();
    return;
  }
  // Columns that cannot apply leave the setting itself.
  const TColumnRule rule = RuleFor(*this);
  // A reference, so clearing a bit changes the stored setting: a column dropped here does not come
  // back by itself when its condition holds again.
  uint16_t& columns = display->Columns;
  if (rule.Count < 2) columns &= static_cast<uint16_t>(~pcSecondHoroscope);
  if (rule.Count < 3) columns &= static_cast<uint16_t>(~pcThirdHoroscope);
  if (!rule.HasTime) columns &= static_cast<uint16_t>(~(pcDeclination | pcSidereal));
  if (!rule.Motions) columns &= static_cast<uint16_t>(~(pcDistance | pcSpeed));
  if (!rule.RhythmReady) columns &= static_cast<uint16_t>(~pcRhythm);
  if (!rule.Mundane) columns &= static_cast<uint16_t>(~pcMundane);
  const TComparisonCusps& comparison = ComparisonCusps();
  if (!comparison.Active) columns &= static_cast<uint16_t>(~pcComparisonCusps);

  bool housesShown = false, extraCusps = false;
  // One bit for each horoscope that shows the point: 1, 2 and 4. The point loop below asks only
  // whether any is set, so a point selected in the second horoscope alone still gets a line.
  std::array<uint8_t, 40> masks{};
  auto mark = [&](THorBasis* h, uint8_t mask) {
    if (!h) return;
    const CHaus& houses = h->Houses();
    housesShown = housesShown || houses.HasCusps() || houses.HasAxes();
    extraCusps = extraCusps || houses.HasCusps();
    for (int pos = 1; pos < 40; ++pos) {
      if (!h->IsPointSelected(pos)) continue;
      const PointCode code = TableCode(pos);
      // Codes 12 and 13 are AC and MC. Where the houses write them as cusp lines, a point line
      // would show them twice.
      if (code == 12 && houses.WritesAcCusp()) continue;
      if (code == 13 && houses.WritesMcCusp()) continue;
      masks[static_cast<size_t>(pos)] |= mask;
    }
  };
  mark(h0, 1);
  // If both slots hold the same horoscope, its points are already marked and it is passed over.
  if (columns & pcSecondHoroscope) mark(GetChartHoroscope(1) != h0 ? GetChartHoroscope(1) : nullptr, 2);
  if (columns & pcThirdHoroscope) mark(HoroscopeCount() >= 3 ? GetChartHoroscope(2) : nullptr, 4);
  // Distance and speed leave their labels blank in the house line, so they need this separate
  // header; without a house line the labels of all columns go there.
  const bool header = (columns & (pcDistance | pcSpeed | pcSpeedPercent)) != 0 || !housesShown;

  const bool divisional = h0->DivisionalNumber != 0;
  std::vector<uint16_t> shown;
  for (uint16_t bit : kColumnOrder) {
    if (!(columns & bit)) continue;
    // A divisional chart leaves these columns out of the list but keeps their bits in the setting.
    if (divisional && (bit == pcRhythm || bit == pcDial || bit == pcSidereal)) continue;
    shown.push_back(bit);
  }
  const std::string comparisonName = comparison.Active ? HouseSystemName(comparison.System) : std::string();
  THorBasis* h1 = HoroscopeCount() >= 2 ? GetChartHoroscope(1) : nullptr;
  THorBasis* h2 = HoroscopeCount() >= 3 ? GetChartHoroscope(2) : nullptr;
  const double axisOrb = Parameter() ? Parameter()->Main.Midpoints.AxisOrb : 4;

  // Builds the rest of a line after its label: the longitude, then one cell per shown column. A
  // row is a table position for points and the negated cusp number for cusps, so -10 asks for cusp
  // 10.
  auto values = [&](int row, double longitude, bool dimmed) {
    std::string piece = MakeMarkupTag(3, FormatAngle(1, 0x2045, longitude));
    if (dimmed) piece = MakeMarkupTag(kPieceHidden, piece);
    std::string text = "\t:" + piece;
    for (uint16_t bit : shown) {
      // Comparison cusps are read through the second horoscope, other columns without a horoscope
      // of their own through horoscope 0.
      THorBasis* h = bit == pcComparisonCusps || bit == pcSecondHoroscope ? h1 : bit == pcThirdHoroscope ? h2 : h0;
      std::string cell = FormatPositionColumn(h, row, bit);
      // With an orb of 3, a point at 95 degrees gets a leading space and one at 100 does not. The
      // fallback orb of 4 never pads.
      if (bit == pcDial && axisOrb <= 3.6 && longitude < 100) cell = " " + cell;
      text += "\t" + cell;
    }
    return text;
  };

  int n = 0;
  const CHaus& houses = h0->Houses();
  if (housesShown) {
    std::string line = std::string(1, kMarkupStyle) + "U" + HouseSystemName(h0->GetHouseSystem()) +
                       std::string(1, kMarkupStyle) + "u" + MakeMarkupTag(kPieceSpan, std::string(1, '\x01'));
    for (uint16_t bit : shown) {
      std::string label;
      switch (bit) {
        case pcComparisonCusps: label = comparisonName; break;
        case pcSecondHoroscope: label = h1 ? HouseSystemName(h1->GetHouseSystem()) : std::string(); break;
        case pcThirdHoroscope: label = h2 ? HouseSystemName(h2->GetHouseSystem()) : std::string(); break;
        case pcDistance:
        case pcSpeed:
        case pcSpeedPercent: break;
        default: label = HeaderLabel(bit);
      }
      // The comparison cusps can take over another column, which then carries their house system's
      // name instead of its own label.
      if (comparison.Active && bit == comparison.Column) label = comparisonName;
      line += "\t" + label;
    }
    WriteLine(n++, line);
    // The house lines may be there only for the sake of another horoscope. If horoscope 0 has axes
    // but no cusps, 11, 12, 2 and 3 are dimmed while MC and AC are not.
    const bool noCusps = !houses.HasCusps();
    const bool noAngles = !houses.HasCusps() && !houses.HasAxes();
    auto cuspLine = [&](int cusp, const std::string& label, bool dimmed) {
      WriteLine(n++, label + values(-cusp, h0->HouseCusp(cusp), dimmed));
    };
    const std::string mc = {static_cast<char>(kMarkupPoint), 13};
    const std::string ac = {static_cast<char>(kMarkupPoint), 12};
    // The order 10, 11, 12, 1, 2, 3 matters to the delegate, whose grooves under 12 and 3 close
    // the two quadrants.
    cuspLine(10, mc, noAngles);
    if (extraCusps) {
      cuspLine(11, "11", noCusps);
      cuspLine(12, "12", noCusps);
    }
    cuspLine(1, ac, noAngles);
    if (extraCusps) {
      cuspLine(2, "2", noCusps);
      cuspLine(3, "3", noCusps);
    }
  }
  if (header) {
    // This tab and the one before the first label leave the label and longitude cells empty, so
    // the captions start over the first extra column.
    std::string line = "\t";
    for (uint16_t bit : shown) line += "\t" + HeaderLabel(bit);
    WriteLine(n++, line);
  }
  for (int pos = 0; pos < 40; ++pos) {
    if (masks[static_cast<size_t>(pos)] == 0) continue;
    const PointCode code = TableCode(pos);
    std::string line = {static_cast<char>(kMarkupPoint), static_cast<char>(code)};
    CPlanBasis* point = h0->PlanetObject(pos);
    if (h0->SpeedsMeaningful && point && point->IsRetrograde())
      line += std::string("\x15L\x17\x01\x15l", 6);
    // Dimmed when the point is listed only for another horoscope, or when horoscope 0 has no
    // object for it.
    const bool dimmed = !h0->IsPointSelected(pos) || !point;
    WriteLine(n++, line + values(pos, h0->PlanetLongitude(pos), dimmed));
  }
  PositionLineCount_ = n;
  // Surplus lines still exist here, so the counts differ only if lines were added; then the old
  // scroll position is not restored.
  if (lbPositionen_->count() == before && top >= 0) lbPositionen_->scrollToItem(lbPositionen_->item(top), QAbstractItemView::PositionAtTop);
  while (lbPositionen_->count() > n) delete lbPositionen_->takeItem(lbPositionen_->count() - 1);
  if (lbPositionen_->count() == before && top >= 0) lbPositionen_->scrollToItem(lbPositionen_->item(top), QAbstractItemView::PositionAtTop);
  // Comes last, since the tab stops depend on the final set of lines.
  MeasurePositionTabs();
}

void TGrafForm::MeasurePositionTabs()
{
  PositionTabs_.Clear();
  TStringList lines;
  for (const std::string& line : PositionLines()) lines.Add(line);
  // Measuring needs a canvas but no room to draw, so a single pixel is enough and no paint event
  // is required.
  QImage probe(1, 1, QImage::Format_RGB32);
  TCanvas canvas(probe);
  canvas.SetFontName("Arial");
  canvas.SetFontHeight(-kListFontPixels);
  MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
  MeasureColumnsWide(canvas, PositionTabs_, lines);
  // Remembered for the check in paint; without it each painted line would measure again.
  PositionTabsFont_ = lbPositionen_->font().pixelSize();
  // The item width comes from the last tab stop, so the items must be laid out anew.
  lbPositionen_->doItemsLayout();
  lbPositionen_->viewport()->update();
}
