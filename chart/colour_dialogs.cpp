/*
 * Lets the user pick colours for chart elements and pens for aspect lines, in a settings dialog
 * that can open a second dialog for mixing a colour. FormShow copies the display settings and the
 * font's aspect colours and pens into Values_, one list per page; clicks in the list, the swatch
 * grid and the pen box change only these lists, and btOkClick writes them back. The sixteen user
 * colours are the exception: they go into the settings as soon as the palette closes with OK. Both
 * dialogs show colours through TColourGrid, which reports a click through OnSelect. FormShow must
 * run before btOkClick, which indexes the lists without checking their length.
 */
#include "chart/colour_dialogs.h"

#include "calc/aspects.h"
#include "core/astro_font.h"
#include "core/color_value.h"
#include "core/dialogs.h"
#include "core/display_settings.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/line_prop_box.h"
#include "core/ui/small_controls.h"
#include "core/ui/tab_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSectionDialogs = 416;
constexpr int kPaletteHelpContext = 1907;
// Indexed by TPage like kPageCaptions below, so a new or moved page needs the same change in both
// tables.
constexpr int kPageHelpContexts[TdlgFarbeinstellung::kPageCount] = {1902, 1903, 1904, 1905, 1906, 1010};
const char* const kPageCaptions[TdlgFarbeinstellung::kPageCount] = {"Tierkreiszeichen", "Planeten", "Aspekte",
                                                                     "Weitere",          "Aspektlinien", "Herrscher"};
// The further colours fill slots 40 to 47 and the ruler colours 48 to 51, back to back: a ninth
// further colour would overwrite the first ruler. RowName has the same limit with its text
// numbers, 462 to 469 and then from 470.
constexpr int kFurtherCount = 8, kRulerCount = 4;
constexpr int kFurtherSlot = 40, kRulerSlot = 48;
constexpr int kGlyphSign = 24, kGlyphAspect = 25, kGlyphPoint = 26;

// Null while there is no CParameter, so callers test the result before they use it.
TDisplayState* State()
{
  CParameter* p = Parameter();
  return p ? DisplayStateOf(*p) : nullptr;
}

// Points into the display state and is not a copy, so SetAspectColour and SetAspectPen on it
// change the live settings.
CAstroFont* Font()
{
  TDisplayState* s = State();
  return s ? &s->SymbolFont : nullptr;
}

QColor ToQ(int32_t value) { return ColorValueToQColor(value); }

// The swatch of a cell: silver, a sunken frame 4 pixels inside, the colour within.
void DrawSwatch(QPainter& p, const QRect& cell, int32_t colour)
{
  p.fillRect(cell, QColor(192, 192, 192));
  const QRect frame = cell.adjusted(4, 4, -4, -4);
  p.fillRect(frame, QColor(128, 128, 128));
  // The white is shifted 2 pixels right and down, so the grey stays visible only at the top and
  // left edge; the inner fill then leaves white at the bottom and right, which gives the sunken
  // look. A 30 pixel cell has a frame of 22 and a colour area of 18 pixels.
  p.fillRect(frame.adjusted(2, 2, 0, 0), Qt::white);
  const QRect inner = frame.adjusted(2, 2, -2, -2);
  p.fillRect(inner, ToQ(colour));
}

// Dark means that every component is below 100. Black gets the white cross, while (0, 0, 128)
// already counts as light and gets the black one.
bool IsDark(int32_t colour)
{
  const QColor c = ToQ(colour);
  return c.red() < 100 && c.green() < 100 && c.blue() < 100;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // Without this, a focused push button in a QDialog would become the default and take the Enter
  // key away from OK.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// The order is part of the interface: a position here is the cell number in both dialogs' grids
// and the index 0 to 15 of TdlgFarbPalette::SelectColour.
const std::array<int32_t, 16>& BasicColours()
{
  static const std::array<int32_t, 16> colours = {
      MakeColorValue(0, 0, 0),       MakeColorValue(128, 0, 0),     MakeColorValue(0, 128, 0),
      MakeColorValue(128, 128, 0),   MakeColorValue(0, 0, 128),     MakeColorValue(128, 0, 128),
      MakeColorValue(0, 128, 128),   MakeColorValue(192, 192, 192), MakeColorValue(128, 128, 128),
      MakeColorValue(255, 0, 0),     MakeColorValue(0, 255, 0),     MakeColorValue(255, 255, 0),
      MakeColorValue(0, 0, 255),     MakeColorValue(255, 0, 255),   MakeColorValue(0, 255, 255),
      MakeColorValue(255, 255, 255),
  };
  return colours;
}

// ------------------------------------------------------------ colour grid

TColourGrid::TColourGrid(int columns, int rows, TMark mark, QWidget* parent)
    : QWidget(parent), Colours(static_cast<size_t>(columns * rows), kColourWhite), Columns_(columns), Rows_(rows),
      Mark_(mark)
{
  setFocusPolicy(Qt::StrongFocus);
}

QSize TColourGrid::sizeHint() const { return QSize(Columns_ * 30, Rows_ * 30); }

// Cells run row by row: in a grid of 8 columns with 30 pixel cells, index 10 is column 2 of row 1,
// at (60, 30). The division drops remainders, so a few pixels at the right and bottom may belong
// to no cell.
QRect TColourGrid::CellRect(int index) const
{
  const int w = width() / Columns_, h = height() / Rows_;
  return QRect((index % Columns_) * w, (index / Columns_) * h, w, h);
}

// Current is set before the handler runs, so the handler may move the mark again, as SelectEntry
// does. update() only schedules the painting, which then shows the final mark. An index outside
// the grid is ignored and leaves the old mark.
void TColourGrid::SelectCell(int index)
{
  if (index < 0 || index >= CellCount()) return;
  Current = index;
  update();
  if (OnSelect) OnSelect(index);
}

void TColourGrid::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  for (int i = 0; i < CellCount(); ++i) {
    const QRect cell = CellRect(i);
    DrawSwatch(p, cell, Colours[static_cast<size_t>(i)]);
    if (i != Current) continue;
    if (Mark_ == mkRectangle) {
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(Qt::NoBrush);
      // A 1 pixel pen draws one pixel beyond the rectangle's width and height, hence -4 against
      // +3: the outline keeps 3 pixels from each side and runs just around the swatch frame, which
      // starts at 4.
      p.drawRect(cell.adjusted(3, 3, -4, -4));
      continue;
    }
    // A cross over the diagonals of a square centred in the cell.
    const int side = cell.height() - 16;
    const QRect square(cell.center().x() - side / 2, cell.top() + 8, side, side);
    p.setPen(QPen(IsDark(Colours[static_cast<size_t>(i)]) ? Qt::white : Qt::black, 2));
    p.drawLine(square.topLeft(), square.bottomRight());
    p.drawLine(square.topRight(), square.bottomLeft());
  }
}

void TColourGrid::mousePressEvent(QMouseEvent* event)
{
  // The lower bound of 1 prevents a division by zero when the widget is smaller than its number of
  // columns or rows.
  const int w = std::max(1, width() / Columns_), h = std::max(1, height() / Rows_);
  const int column = event->position().toPoint().x() / w, row = event->position().toPoint().y() / h;
  // The column needs its own test. At a width of 245 with 8 columns, x = 242 gives column 8, which
  // would otherwise count as the first cell of the next row.
  if (column < Columns_ && row < Rows_) SelectCell(row * Columns_ + column);
}

// ------------------------------------------------------------ palette

TdlgFarbPalette::TdlgFarbPalette(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgFarbPalette");
  setWindowTitle("Farben bearbeiten");
  UserColours.fill(kColourWhite);
  grdGrund = new TColourGrid(8, 2, TColourGrid::mkRectangle, this);
  grdGrund->setObjectName("grdGrund");
  grdUserDef = new TColourGrid(8, 2, TColourGrid::mkRectangle, this);
  grdUserDef->setObjectName("grdUserDef");
  for (TColourGrid* g : {grdGrund, grdUserDef}) g->setFixedSize(8 * 28, 2 * 28);
  grdGrund->Colours.assign(BasicColours().begin(), BasicColours().end());
  grdGrund->OnSelect = [this](int i) { SelectColour(i); };
  // User cells are passed on with an offset of 16, so one index from 0 to 31 covers both grids.
  grdUserDef->OnSelect = [this](int i) { SelectColour(16 + i); };

  const auto spin = [this](const char* name) {
    auto* s = new QSpinBox(this);
    s->setObjectName(name);
    s->setRange(0, 255);
    // Connected after setRange, and the value is still 0 then, so edRGBChange cannot run before
    // the other spin edits and pnFarbe exist.
    connect(s, &QSpinBox::valueChanged, this, [this] { edRGBChange(); });
    return s;
  };
  edRot = spin("edRot");
  edGruen = spin("edGruen");
  edBlau = spin("edBlau");
  pnFarbe = new QFrame(this);
  pnFarbe->setObjectName("pnFarbe");
  pnFarbe->setFrameShape(QFrame::Panel);
  pnFarbe->setFrameShadow(QFrame::Sunken);
  // The preview colour is set as the palette's Window colour, which a plain frame paints only with
  // this switched on.
  pnFarbe->setAutoFillBackground(true);
  pnFarbe->setFixedSize(70, 50);
  btAddColor = Button(this, "btAddColor", QString::fromUtf8("< Farbe hinzufügen"));
  btOk = Button(this, "btOk", "OK");
  btOk->setDefault(true);
  btCancel = Button(this, "btCancel", "Abbrechen");
  connect(btAddColor, &QPushButton::clicked, this, [this] { btAddColorClick(); });
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });

  auto* left = new QVBoxLayout;
  const auto labelled = [this](const QString& caption, QWidget* buddy) {
    auto* l = new QLabel(caption, this);
    l->setBuddy(buddy);
    return l;
  };
  left->addWidget(labelled("&Grundfarben:", grdGrund));
  left->addWidget(grdGrund);
  left->addWidget(labelled("&Benutzerdefinierte Farben:", grdUserDef));
  left->addWidget(grdUserDef);
  left->addStretch();
  auto* right = new QGridLayout;
  right->addWidget(labelled("Farbe:", pnFarbe), 0, 0);
  right->addWidget(pnFarbe, 0, 1);
  right->addWidget(labelled("&Rot:", edRot), 1, 0);
  right->addWidget(edRot, 1, 1);
  right->addWidget(labelled(QString::fromUtf8("Grü&n:"), edGruen), 2, 0);
  right->addWidget(edGruen, 2, 1);
  right->addWidget(labelled("B&lau:", edBlau), 3, 0);
  right->addWidget(edBlau, 3, 1);
  right->addWidget(btAddColor, 4, 0, 1, 2);
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addLayout(right);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addLayout(buttons);

  SetHelpContextAll(this, kPaletteHelpContext);
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgFarbPalette", 0);
  // Must come last, since it writes to the spin edits, the preview and both grids.
  SelectColour(0);
}

// Counterpart of AttachExtBasis in the constructor.
TdlgFarbPalette::~TdlgFarbPalette() { ReleaseExtBasis(this); }

int32_t TdlgFarbPalette::PreviewColour() const
{
  return MakeColorValue(edRot->value(), edGruen->value(), edBlau->value());
}

void TdlgFarbPalette::edRGBChange()
{
  QPalette pal = pnFarbe->palette();
  pal.setColor(QPalette::Window, ToQ(PreviewColour()));
  pnFarbe->setPalette(pal);
}

// Keeps one mark across the two grids: index 18 clears the mark in grdGrund and sets cell 2 in
// grdUserDef. It writes Current directly and not through SelectCell, which would call OnSelect and
// so SelectColour again.
void TdlgFarbPalette::ShowCurrent()
{
  grdGrund->Current = Current_ < 16 ? Current_ : -1;
  grdUserDef->Current = Current_ >= 16 ? Current_ - 16 : -1;
  grdGrund->update();
  grdUserDef->update();
}

void TdlgFarbPalette::SelectColour(int index)
{
  if (index < 0 || index >= 32) return;
  Current_ = index;
  // Clicking a user cell also makes it the next one to be overwritten; a basic colour leaves the
  // insertion place where it was.
  if (index >= 16) Insert_ = index - 16;
  const QColor c = ToQ(index < 16 ? BasicColours()[static_cast<size_t>(index)] : UserColours[static_cast<size_t>(index - 16)]);
  edRot->setValue(c.red());
  edGruen->setValue(c.green());
  edBlau->setValue(c.blue());
  // The spin edits signal only real changes. If the new colour equals the values already shown, as
  // with black right after construction, nothing else would set the preview.
  edRGBChange();
  ShowCurrent();
}

// The colour is written twice because the grid paints from its own copy while the caller reads
// UserColours. The insertion place then moves on and wraps from 15 to 0, so a seventeenth colour
// replaces the first one added.
void TdlgFarbPalette::btAddColorClick()
{
  UserColours[static_cast<size_t>(Insert_)] = PreviewColour();
  grdUserDef->Colours[static_cast<size_t>(Insert_)] = PreviewColour();
  grdUserDef->update();
  Insert_ = (Insert_ + 1) % 16;
}

void TdlgFarbPalette::btOkClick()
{
  // Takes the mixed colour from the spin edits, so it counts even if it was never added to the
  // user colours. After Cancel, ChosenColour keeps its former value.
  ChosenColour = PreviewColour();
  accept();
}

int TdlgFarbPalette::Execute()
{
  // The caller fills UserColours after construction, when the grid still holds white, so the
  // grid's copy is refreshed here before showing.
  grdUserDef->Colours.assign(UserColours.begin(), UserColours.end());
  ShowCurrent();
  return RunModalDialog("TdlgFarbPalette", this, [this] { return exec(); });
}

// ------------------------------------------------------------ colour settings

// List rows: the entry's glyph in its colour, then " :  " and its name.
class TColourRowDelegate : public QStyledItemDelegate {
public:
  // The dialog is also the QObject parent and deletes the delegate, which keeps the reference
  // Dialog_ valid for the delegate's life.
  explicit TColourRowDelegate(TdlgFarbeinstellung& dialog) : QStyledItemDelegate(&dialog), Dialog_(dialog) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    const int page = Dialog_.Page(), row = index.row();
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    const int glyphLeft = option.rect.left() + option.fontMetrics.horizontalAdvance("  ");
    const int nameLeft = option.rect.left() + option.fontMetrics.horizontalAdvance("  WW");
    QRect glyphRect(glyphLeft, option.rect.top(), nameLeft - glyphLeft, option.rect.height());
    // The glyph keeps the entry's own colour on a selected row too; only the name switches to the
    // highlight text colour.
    painter->setPen(ToQ(Dialog_.RowColour(page, row)));
    CAstroFont* font = Font();
    TGlyph glyph{};
    bool symbol = false;
    // Rows count from 0, signs and aspects from 1, so row 0 asks for sign 1. Points are looked up
    // through PlanetTable instead, because their row is only a position in that table.
    if (font && page == TdlgFarbeinstellung::pgSigns) glyph = font->GlyphFor(kGlyphSign, static_cast<uint8_t>(row + 1)), symbol = true;
    if (font && page == TdlgFarbeinstellung::pgPlanets)
      if (CParameter* p = Parameter())
        glyph = font->GlyphFor(kGlyphPoint, static_cast<uint8_t>(p->PlanetTable[static_cast<size_t>(row)])), symbol = true;
    if (font && (page == TdlgFarbeinstellung::pgAspects || page == TdlgFarbeinstellung::pgLines))
      glyph = font->GetAspectGlyph(row + 1), symbol = true;
    if (symbol) {
      const TResolvedGlyph g = font->ResolveGlyph(glyph);
      QFont f(g.Family);
      f.setPixelSize(13);
      painter->setFont(f);
      painter->drawText(glyphRect, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUcs4(&g.Char, 1));
    } else {
      // A bullet shows the colour for the further and ruler entries, which have no symbol, and for
      // the other pages when there is no font or parameter.
      painter->drawText(glyphRect, Qt::AlignLeft | Qt::AlignVCenter, QString(QChar(0x2022)));
    }
    painter->setFont(option.font);
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    painter->drawText(option.rect.adjusted(nameLeft - option.rect.left(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      " :  " + Dialog_.RowName(page, row));
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    // 15 pixels at the standard font; a larger font needs rows of its height.
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(std::max(15, option.fontMetrics.height() + 2));
    return s;
  }

private:
  TdlgFarbeinstellung& Dialog_;
};

TdlgFarbeinstellung::TdlgFarbeinstellung(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgFarbeinstellung");
  setWindowTitle("Farbeinstellung");

  gbElemente = new QGroupBox(this);
  gbElemente->setObjectName("gbElemente");
  ListBox2 = new TExtListBox(gbElemente);
  ListBox2->setObjectName("ListBox2");
  ListBox2->setItemDelegate(new TColourRowDelegate(*this));
  ListBox2->setMinimumSize(250, 200);
  ListBox2->OnChange = [this](QObject*) { SelectEntry(ListBox2->currentRow()); };
  (new QVBoxLayout(gbElemente))->addWidget(ListBox2);

  gbFarben = new QGroupBox("&Farben", this);
  gbFarben->setObjectName("gbFarben");
  DrawGrid1 = new TColourGrid(8, 4, TColourGrid::mkCross, gbFarben);
  DrawGrid1->setObjectName("DrawGrid1");
  DrawGrid1->setFixedSize(8 * 30, 4 * 30);
  DrawGrid1->OnSelect = [this](int cell) { ColorGrid2Change(cell); };
  (new QVBoxLayout(gbFarben))->addWidget(DrawGrid1);

  TabbedNotebook1 = new QTabWidget(this);
  TabbedNotebook1->setObjectName("TabbedNotebook1");
  for (int page = 0; page < kPageCount; ++page) {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    // Pages 0 to 3, signs to further elements, get a palette button; btPalette has exactly four
    // places.
    if (page < 4) {
      btPalette[static_cast<size_t>(page)] = Button(w, qPrintable(QString("btPalette%1").arg(page + 1)), "Farb&palette");
      connect(btPalette[static_cast<size_t>(page)], &QPushButton::clicked, this, [this] { btPaletteClick(); });
      layout->addWidget(btPalette[static_cast<size_t>(page)], 0, Qt::AlignLeft);
    }
    if (page == pgLines) {
      pgbAspekte = new TLinePropGroupBox(w);
      pgbAspekte->setObjectName("pgbAspekte");
      pgbAspekte->setTitle("Linieneigenschaften ");
      pgbAspekte->SetLabelStyleCaption("&Stil:");
      pgbAspekte->SetLabelWidthCaption("S&trichstärke:");
      pgbAspekte->SetShowColor(false);
      pgbAspekte->OnChange = [this](QObject*) { pgbAspekteChange(); };
      layout->addWidget(pgbAspekte);
      auto* oppRow = new QHBoxLayout;
      cbOpp = new QComboBox(w);
      cbOpp->setObjectName("cbOpp");
      // The position in this list is the value stored in OppositionView, so the order must not
      // change.
      cbOpp->addItems({"durchgezogen", "bis 1.Kreis", "mit Pfeil"});
      auto* oppLabel = new QLabel("&Oppositions-Darst.:", w);
      oppLabel->setBuddy(cbOpp);
      oppRow->addWidget(oppLabel);
      oppRow->addWidget(cbOpp);
      layout->addLayout(oppRow);
      ckStandardlinien = new QCheckBox(QString::fromUtf8("fette Aspektlinien bei Orbis unter 1° "), w);
      ckStandardlinien->setObjectName("ckStandardlinien");
      // clicked, unlike toggled, is not sent by setChecked. The handler can therefore untick the
      // box without calling itself, and FormShow has to call the handler explicitly.
      connect(ckStandardlinien, &QCheckBox::clicked, this, [this] { ckStandardlinienClick(); });
      layout->addWidget(ckStandardlinien);
    }
    if (page == pgRulers) {
      cbHerrscher = new QCheckBox(QString::fromUtf8("Herrscherfarben berücksichtigen"), w);
      cbHerrscher->setObjectName("cbHerrscher");
      layout->addWidget(cbHerrscher);
    }
    layout->addStretch();
    TabbedNotebook1->addTab(w, kPageCaptions[page]);
  }
  // Connected only after the tabs are in: adding the first tab already sends currentChanged, which
  // would run FillList on a half-built dialog.
  connect(TabbedNotebook1, &QTabWidget::currentChanged, this, [this](int page) { SelectPage(page); });

  btOk = Button(this, "btOk", "OK");
  btOk->setDefault(true);
  btCancel = Button(this, "btCancel", "Abbrechen");
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });

  auto* top = new QHBoxLayout;
  top->addWidget(gbElemente, 1);
  top->addWidget(gbFarben, 0, Qt::AlignTop);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  auto* notebook = new QVBoxLayout;
  notebook->setSpacing(0);
  notebook->addWidget(new TTabRows(TabbedNotebook1, 5, this));
  notebook->addWidget(TabbedNotebook1);
  outer->addLayout(notebook);
  outer->addLayout(buttons);

  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgFarbeinstellung", 0);
  // Cells 0 to 15 hold the basic and 16 to 31 the user colours. There must be 32 in either branch,
  // because SelectEntry and ColorGrid2Change index up to 31.
  DrawGrid1->Colours.assign(BasicColours().begin(), BasicColours().end());
  if (TDisplayState* s = State())
    for (int i = 0; i < 16; ++i) DrawGrid1->Colours.push_back(s->Colours.Slots[static_cast<size_t>(kColourSlotCustom + i)]);
  else
    DrawGrid1->Colours.resize(32, kColourWhite);
  // Remembered because FillList sets half of it on the pages with controls of their own; halving
  // the current minimum there would shrink the list with each visit.
  FullListHeight_ = ListBox2->minimumHeight();
  pgbAspekte->SetLineColor(kColourBlack);
  pgbAspekte->SetLineStyle(0);
}

namespace {
// Set by Execute and cleared by the destructor, so it still points to the dialog between its
// closing and its destruction.
TdlgFarbeinstellung* gShownColourSettings = nullptr;
}  // namespace

TdlgFarbeinstellung* ShownColourSettings() { return gShownColourSettings; }

TdlgFarbeinstellung::~TdlgFarbeinstellung()
{
  if (gShownColourSettings == this) gShownColourSettings = nullptr;
  ReleaseExtBasis(this);
}

// The line page stores pens, not colours, so its rows borrow the colour of the same aspect from
// the aspect page. A row outside the list gives black.
int32_t TdlgFarbeinstellung::RowColour(int page, int row) const
{
  const int source = page == pgLines ? pgAspects : page;
  const auto& v = Values_[static_cast<size_t>(source)];
  return row >= 0 && row < static_cast<int>(v.size()) ? v[static_cast<size_t>(row)] : kColourBlack;
}

QString TdlgFarbeinstellung::RowName(int page, int row) const
{
  switch (page) {
    case pgSigns: return QString::fromStdString(SignName(row + 1));
    case pgPlanets: {
      CParameter* p = Parameter();
      return p ? QString::fromStdString(PlanetName(p->PlanetTable[static_cast<size_t>(row)])) : QString();
    }
    case pgAspects:
    case pgLines: return QString::fromStdString(GetAspectName(row + 1));
    case pgFurther: return QString::fromStdString(GetStringFromRes(static_cast<uint16_t>(462 + row)));
    default: return QString::fromStdString(GetStringFromRes(static_cast<uint16_t>(470 + row)));
  }
}

int TdlgFarbeinstellung::Execute()
{
  gShownColourSettings = this;
  FormShow();
  return RunModalDialog("TdlgFarbeinstellung", this, [this] { return exec(); });
}

// Loads the working copies, so Cancel needs no undo. Without a display state the sign, point,
// further and ruler lists stay empty, while the aspect lists still get one entry per aspect, black
// with pen 0.
void TdlgFarbeinstellung::FormShow()
{
  TDisplayState* s = State();
  CAstroFont* font = Font();
  for (auto& v : Values_) v.clear();
  if (s) {
    const auto& colourSlots = s->Colours.Slots;
    Values_[pgSigns].assign(colourSlots.begin(), colourSlots.begin() + 12);
    Values_[pgPlanets].assign(s->Colours.Points.begin(), s->Colours.Points.end());
    Values_[pgFurther].assign(colourSlots.begin() + kFurtherSlot, colourSlots.begin() + kFurtherSlot + kFurtherCount);
    Values_[pgRulers].assign(colourSlots.begin() + kRulerSlot, colourSlots.begin() + kRulerSlot + kRulerCount);
  }
  const int aspects = GetAspectCount();
  for (int a = 1; a <= aspects; ++a) {
    Values_[pgAspects].push_back(font ? font->GetAspectColour(a) : kColourBlack);
    Values_[pgLines].push_back(font ? font->GetAspectPen(a) : 0);
  }
  Page_ = pgSigns;
  {
    // Without the block, changing the tab would run SelectPage and fill the list an extra time.
    const QSignalBlocker block(TabbedNotebook1);
    TabbedNotebook1->setCurrentIndex(pgSigns);
  }
  FillList();
  if (s) {
    // Limits a stored value to the three entries of the box.
    cbOpp->setCurrentIndex(std::clamp<int>(s->Display.OppositionView, 0, 2));
    ckStandardlinien->setChecked(s->Display.StandardAspectLines);
    cbHerrscher->setChecked(s->Colours.RulerColours);
  }
  // Brings the pen box into line with the check box just set. If the option is on while a stored
  // pen is not plain, the question already appears here, before the dialog is shown.
  ckStandardlinienClick();
}

void TdlgFarbeinstellung::SelectPage(int page)
{
  if (page < 0 || page >= kPageCount) return;
  // The values of every page live in their lists already; nothing to take back.
  Page_ = page;
  FillList();
}

void TdlgFarbeinstellung::FillList()
{
  SetHelpContextAll(this, kPageHelpContexts[Page_]);
  gbElemente->setTitle(QString("&") + kPageCaptions[Page_]);
  // Clearing and adding items can change the current row and call SelectEntry through OnChange;
  // the flag keeps it out until the list is complete.
  Filling_ = true;
  ListBox2->clear();
  const int rows = static_cast<int>(Values_[static_cast<size_t>(Page_)].size());
  for (int r = 0; r < rows; ++r) ListBox2->addItem(RowName(Page_, r));
  Filling_ = false;
  // A line's colour is chosen on the aspect page, so the grid has nothing to set here.
  gbFarben->setVisible(Page_ != pgLines);
  // The page's own controls stay visible below a shorter list.
  const bool shorter = Page_ == pgLines || Page_ == pgRulers;
  ListBox2->setMinimumHeight(shorter ? FullListHeight_ / 2 : FullListHeight_);
  if (rows > 0) ListBox2->SelectItem(0);
  // Called directly so that the grid and titles also follow when selecting row 0 reports no
  // change. For an empty list the row is negative and SelectEntry returns at once.
  SelectEntry(ListBox2->currentRow());
}

void TdlgFarbeinstellung::SelectEntry(int row)
{
  if (Filling_ || row < 0) return;
  const int32_t colour = RowColour(Page_, row);
  DrawGrid1->Current = -1;
  // The first match wins, so a basic colour takes precedence over an equal user colour: giving a
  // black entry the white of user cell 16 moves the mark to cell 15. A colour found nowhere leaves
  // no cell marked.
  for (int i = 0; i < 32; ++i)
    if (DrawGrid1->Colours[static_cast<size_t>(i)] == colour) {
      DrawGrid1->Current = i;
      break;
    }
  DrawGrid1->update();
  const QString name = "\"" + RowName(Page_, row) + "\"";
  if (Page_ <= pgFurther) gbFarben->setTitle("&Farbe von " + name);
  if (Page_ == pgLines) {
    pgbAspekte->setTitle("&Linieneigenschaften von " + name);
    pgbAspekte->SetLineColor(colour);
    // A pen holds the style in its low byte and the width in the next: 0x0201 is style 1 with
    // width 2. With the standard option ticked, the box shows style 0 and width 1 whatever the pen
    // holds.
    const auto pen = static_cast<uint16_t>(Values_[pgLines][static_cast<size_t>(row)]);
    const bool bold = ckStandardlinien->isChecked();
    pgbAspekte->SetLineStyle(bold ? 0 : static_cast<uint8_t>(pen & 0xFF));
    pgbAspekte->SetLineWidth(bold ? 1 : static_cast<uint8_t>(pen >> 8));
  }
}

// Changes only the working copy. The line page is excluded because a colour written there would be
// read back as style and width.
void TdlgFarbeinstellung::ColorGrid2Change(int cell)
{
  const int row = ListBox2->currentRow();
  if (Page_ == pgLines || row < 0 || cell < 0 || cell >= 32) return;
  auto& value = Values_[static_cast<size_t>(Page_)][static_cast<size_t>(row)];
  const int32_t colour = DrawGrid1->Colours[static_cast<size_t>(cell)];
  if (value != colour) {
    value = colour;
    ListBox2->viewport()->update();
    SelectEntry(row);
  }
}

void TdlgFarbeinstellung::pgbAspekteChange()
{
  const int row = ListBox2->currentRow();
  // With the standard option ticked, the box shows fixed values, which must not overwrite the
  // stored pen. Otherwise style 2 with width 3 is packed as 2 + 3 * 256 = 770.
  if (Page_ != pgLines || row < 0 || ckStandardlinien->isChecked()) return;
  Values_[pgLines][static_cast<size_t>(row)] =
      static_cast<int32_t>(pgbAspekte->GetLineStyle() | (pgbAspekte->GetLineWidth() << 8));
}

// Ticking the option asks only if a pen would lose something: 0x0100, solid with width 1, passes
// silently, 0x0200 does not. Consent sets every pen in the working copy to 0, and the settings
// follow with OK; refusal unticks the box.
void TdlgFarbeinstellung::ckStandardlinienClick()
{
  if (ckStandardlinien->isChecked()) {
    auto& pens = Values_[pgLines];
    // A pen of width 0 and one of width 1 both draw the thinnest line; the
    // shipped pens are solid with width 1 and need no question.
    const bool anyPen = std::any_of(pens.begin(), pens.end(), [](int32_t pen) {
      const int style = pen & 0xFF, width = (pen >> 8) & 0xFF;
      return style != 0 || width > 1;
    });
    if (anyPen) {
      if (ConfirmBox("Bei dieser Option sind nur durchgezogene Aspektlinien möglich!", mtConfirmation,
                     mbOK | mbCancel) != mrOk) {
        ckStandardlinien->setChecked(false);
      } else {
        std::fill(pens.begin(), pens.end(), 0);
        if (Page_ == pgLines) SelectEntry(ListBox2->currentRow());
      }
    }
  }
  // Reached on every path and reads the box again, since a refused question has just unticked it.
  pgbAspekte->SetEditEnabled(!ckStandardlinien->isChecked());
}

void TdlgFarbeinstellung::btPaletteClick()
{
  TDisplayState* s = State();
  if (!s) return;
  TdlgFarbPalette palette(this);
  // Has to happen before Execute, which copies these colours into the palette's grid.
  for (int i = 0; i < 16; ++i) palette.UserColours[static_cast<size_t>(i)] = s->Colours.Slots[static_cast<size_t>(kColourSlotCustom + i)];
  // Cancelling the palette also drops the colours added to it, as they exist only in that dialog
  // until now.
  if (palette.Execute() != mrOk) return;
  // The user colours are kept at once, also when this dialog is cancelled.
  for (int i = 0; i < 16; ++i) {
    s->Colours.Slots[static_cast<size_t>(kColourSlotCustom + i)] = palette.UserColours[static_cast<size_t>(i)];
    // The user colours form the second half of this grid, hence the 16. Entries that used a
    // replaced colour keep their value, since they store the colour and not the cell.
    DrawGrid1->Colours[static_cast<size_t>(16 + i)] = palette.UserColours[static_cast<size_t>(i)];
  }
  const int row = ListBox2->currentRow();
  if (row >= 0 && Page_ != pgLines) {
    Values_[static_cast<size_t>(Page_)][static_cast<size_t>(row)] = palette.ChosenColour;
    ListBox2->viewport()->update();
    SelectEntry(row);
  }
  DrawGrid1->update();
}

void TdlgFarbeinstellung::btOkClick()
{
  TDisplayState* s = State();
  CAstroFont* font = Font();
  if (s) {
    // A combo box without a selection reports -1, which the cast would turn into 255.
    s->Display.OppositionView = static_cast<uint8_t>(std::max(0, cbOpp->currentIndex()));
    s->Display.StandardAspectLines = ckStandardlinien->isChecked();
    s->Colours.RulerColours = cbHerrscher->isChecked();
    for (int i = 0; i < 12; ++i) s->Colours.Slots[static_cast<size_t>(i)] = Values_[pgSigns][static_cast<size_t>(i)];
    // Bounded by both lengths, so neither the list nor the stored points are overrun.
    for (size_t i = 0; i < Values_[pgPlanets].size() && i < s->Colours.Points.size(); ++i)
      s->Colours.Points[i] = Values_[pgPlanets][i];
    for (int i = 0; i < kFurtherCount; ++i)
      s->Colours.Slots[static_cast<size_t>(kFurtherSlot + i)] = Values_[pgFurther][static_cast<size_t>(i)];
    for (int i = 0; i < kRulerCount; ++i)
      s->Colours.Slots[static_cast<size_t>(kRulerSlot + i)] = Values_[pgRulers][static_cast<size_t>(i)];
  }
  if (font)
    for (size_t a = 0; a < Values_[pgAspects].size(); ++a) {
      font->SetAspectColour(static_cast<int>(a + 1), Values_[pgAspects][a]);
      font->SetAspectPen(static_cast<int>(a + 1), static_cast<uint16_t>(Values_[pgLines][a]));
    }
  accept();
}

int ExecuteColourSettingsDialog(QWidget* parent)
{
  TdlgFarbeinstellung dialog(parent);
  return dialog.Execute();
}
