/*
 * Builds and runs the modal dialog that assigns points to the variable rows and edits formulas,
 * two planet sets, the Fortuna/Futurorum rule and symbol shapes. The constructor loads the current
 * settings into the widgets and into working copies: RowPoint_ and InUse_ for the rows,
 * FormulaCopy_ for the formulas. Grid edits are checked against these copies when an entry is
 * handed over, and rejected text is put back. Nothing reaches the shared parameters, display
 * settings or symbol font before btOkClick, so cancelling leaves them as they were. On OK it
 * writes the differences and records them in ChangeMask_ and Changed_, which the caller reads
 * after Execute.
 */
#include "shell/planet_menu_dialog.h"

#include "calc/points.h"
#include "calc/ui/direction_box.h"
#include "core/astro_font.h"
#include "core/dialogs.h"
#include "core/display_settings.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/settings_display.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "formula/formula_entry.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QRadioButton>
#include <QTabWidget>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSectionDialogs = 416;
// Serves both as the first variable index in PlanetTable and as the code of the first pool point.
// Row r is therefore position 14 + r, and ordinal n is code 14 + n: ordinal 9 in row 2 means that
// PlanetTable[16] holds code 23.
constexpr int kFirstPosition = 14;
// Indexed by tab number, so the entries must stay in the order in which the constructor adds its
// tabs.
constexpr int kPageHelp[] = {702, 603, 719, 1, 902};
constexpr const char* kSymbolFace = "DALVOS-Astro2";
// Box kind -> stored horoscope kind code; the same table reads it back.
constexpr int32_t kHorTyp[] = {10, 6, 5, 11, 9, 8, 7, 1, 2, 14, 10, 10, 10, 30, 31, 4, 33, 34, 35, 36};
// Transit .. Multi, Paarspeicher A and B.
constexpr uint32_t kSetKinds = 0x3FFu | (1u << 13) | (1u << 14);

// Inverse of kHorTyp: 14 gives box kind 9 and 30 gives 13. Code 10 stands in the table at 0 and
// again at 10 to 12; those later places are skipped, so it reads back as kind 0. An unknown code
// also gives 0.
uint8_t BoxKindOf(int32_t horTyp)
{
  for (uint8_t k = 0; k < std::size(kHorTyp); ++k)
    if (kHorTyp[k] == horTyp && (k < 10 || k > 12)) return k;
  return 0;
}

// One box of the symbol page, with a radio button for each character in Chars. Tag is negative and
// packs two numbers: -3010 is negated and split into 3010 / 1000 = 3 and 3010 % 1000 = 10.
// CheckCurrentSymbols and StoreSymbols both unpack it this way.
struct TSymbolGroup {
  const char* Name;
  const char* Caption;
  int Tag;
  const char* Chars;
};
constexpr TSymbolGroup kSymbolGroups[] = {
    {"gbMond", "&Mond", -3002, "Bp"},       {"gbUranus", "&Uranus", -3008, "Hq"},
    {"gbNeptun", "&Neptun", -3009, "Ir"},   {"gbVesta", "&Vesta", -3023, "Uv"},
    {"gbPluto", "Pl&uto", -3010, "Jstu"},   {"gbSteinbock", "Stein&bock", -1010, "*-"},
};

// Null while there is no parameter object; loading and storing the symbols are then skipped.
CAstroFont* SymbolFont()
{
  CParameter* p = Parameter();
  return p ? SymbolFontOf(*p) : nullptr;
}

// Null when the parameters or their display state are absent. Callers test for it and fall back to
// empty formulas and first choices, or store nothing.
TDisplaySettings* Display()
{
  CParameter* p = Parameter();
  TDisplayState* s = p ? DisplayStateOf(*p) : nullptr;
  return s ? &s->Display : nullptr;
}

// Whether a caption character of the symbol font stands for the glyph.
bool CaptionMatches(const CAstroFont& font, TGlyph glyph, char caption)
{
  const std::string face = font.GetFontName(GlyphFont(glyph));
  if (face.empty()) return false;
  // A glyph in a legacy face matches by its translated character, or by the raw one if its face is
  // kSymbolFace itself, ignoring case. Glyphs of other faces match no caption, so their box opens
  // with no button checked.
  if (IsLegacySymbolFace(face))
    return GlyphChar(glyph) == LegacySymbolChar(kSymbolFace, static_cast<uint8_t>(caption)) ||
           (GlyphChar(glyph) == static_cast<unsigned char>(caption) &&
            QString::fromStdString(face).compare(kSymbolFace, Qt::CaseInsensitive) == 0);
  return false;
}

// Both grids draw their cells themselves: the label column as a button face
// that never holds the cursor, the entry column as an edit field; in the
// point grid the current row's entry cell stands out in the highlight colours.
class TPlanetGridDelegate : public QStyledItemDelegate {
public:
  // The grid is passed on as the parent and so owns the delegate, which lets Grid_ stay a plain
  // pointer.
  TPlanetGridDelegate(QTableWidget* grid, int labelColumn, bool highlightCurrent)
      : QStyledItemDelegate(grid), Grid_(grid), LabelColumn_(labelColumn), HighlightCurrent_(highlightCurrent)
  {
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    const QPalette& pal = Grid_->palette();
    QColor back = pal.color(QPalette::Base);
    QColor fore = pal.color(QPalette::Text);
    if (index.column() == LabelColumn_) {
      back = pal.color(QPalette::Button);
      fore = pal.color(QPalette::ButtonText);
    } else if (HighlightCurrent_ && index.row() == Grid_->currentRow()) {
      back = pal.color(QPalette::Highlight);
      fore = pal.color(QPalette::HighlightedText);
    }
    // The view uses the same painter for its other cells, so the pen and font set here must be
    // undone.
    painter->save();
    painter->fillRect(option.rect, back);
    painter->setPen(fore);
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
  }

private:
  QTableWidget* Grid_;
  int LabelColumn_;
  bool HighlightCurrent_;
};

}  // namespace

// The order matters: widgets first, then signals, then contents. The contents are filled with
// Filling_ set, because writing cells fires itemChanged and would otherwise start the ordinal
// check on rows that are only half built. Changed_ is indexed by table position, not by row.
TdlgPlanetenmenu::TdlgPlanetenmenu(QWidget* parent) : QDialog(parent), Changed_(40, 0)
{
  setObjectName("dlgPlanetenmenu");
  setWindowTitle("Planetenauswahl");
  tbPages = new QTabWidget(this);
  tbPages->setObjectName("tbPages");

  // "&Auswahl"
  auto* pgAuswahl = new QWidget;
  auto* lbVar = new QLabel(QString::fromUtf8("&Variable Faktoren:"), pgAuswahl);
  sgVarFaktoren = new QTableWidget(kRows, 2, pgAuswahl);
  sgVarFaktoren->setObjectName("sgVarFaktoren");
  sgVarFaktoren->horizontalHeader()->hide();
  sgVarFaktoren->verticalHeader()->hide();
  sgVarFaktoren->verticalHeader()->setDefaultSectionSize(18);
  sgVarFaktoren->setFont(QFont("Arial", 9));
  sgVarFaktoren->horizontalHeader()->setMinimumSectionSize(0);
  sgVarFaktoren->setColumnWidth(0, 27);
  // Together with the 27 pixels of the ordinal column this makes 128, the width on which the fixed
  // grid width below is based.
  sgVarFaktoren->setColumnWidth(1, 2 * 64 - 27);
  sgVarFaktoren->setSelectionMode(QAbstractItemView::SingleSelection);
  // Both columns in full beside the vertical scroll bar; no sideways scrolling.
  sgVarFaktoren->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sgVarFaktoren->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  sgVarFaktoren->horizontalHeader()->setStretchLastSection(true);
  sgVarFaktoren->setFixedWidth(2 * 64 + 2 * sgVarFaktoren->frameWidth() +
                               sgVarFaktoren->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sgVarFaktoren) + 2);
  sgVarFaktoren->installEventFilter(this);
  sgVarFaktoren->setItemDelegate(new TPlanetGridDelegate(sgVarFaktoren, 1, true));
  lbVar->setBuddy(sgVarFaktoren);
  auto* lbPool = new QLabel(QString::fromUtf8("&Wählbare Faktoren:"), pgAuswahl);
  lstPool = new QListWidget(pgAuswahl);
  lstPool->setObjectName("lstPool");
  lstPool->setFlow(QListView::TopToBottom);
  lstPool->setWrapping(true);
  lstPool->setResizeMode(QListView::Adjust);
  lstPool->setUniformItemSizes(true);
  lstPool->setGridSize(QSize(150, 16));
  lstPool->setMinimumSize(460, 300);
  lbPool->setBuddy(lstPool);
  btSelect = new QPushButton("&<", pgAuswahl);
  btSelect->setObjectName("btSelect");
  // Without this a focused button would become the dialog's default button and take Enter away
  // from OK.
  btSelect->setAutoDefault(false);
  btSelect->setFixedWidth(30);
  auto* note = new QLabel(QString::fromUtf8("Auswahl mit Doppelclick oder durch Ein- gabe der Ord- nungszahl des "
                                            "gewünschten Planeten"),
                          pgAuswahl);
  note->setWordWrap(true);
  note->setFrameShape(QFrame::Box);
  // 90 pixels at the standard font; never narrower than its longest word.
  int longestWord = 0;
  for (const QString& word : note->text().split(' ', Qt::SkipEmptyParts))
    longestWord = std::max(longestWord, note->fontMetrics().horizontalAdvance(word));
  note->setFixedWidth(std::max(90, longestWord + 2 * note->frameWidth() + 2 * note->margin() + 4));
  auto* gA = new QGridLayout(pgAuswahl);
  gA->addWidget(lbVar, 0, 0);
  gA->addWidget(sgVarFaktoren, 1, 0, 2, 1);
  auto* mid = new QVBoxLayout;
  mid->addStretch();
  mid->addWidget(btSelect, 0, Qt::AlignHCenter);
  mid->addSpacing(20);
  mid->addWidget(note);
  mid->addStretch();
  gA->addLayout(mid, 1, 1, 2, 1);
  gA->addWidget(lbPool, 0, 2);
  gA->addWidget(lstPool, 1, 2, 2, 1);
  tbPages->addTab(pgAuswahl, "&Auswahl");

  // "&Formeln"
  auto* pgFormeln = new QWidget;
  sgFormeln = new QTableWidget(kFormulaCount, 2, pgFormeln);
  sgFormeln->setObjectName("sgFormeln");
  sgFormeln->horizontalHeader()->hide();
  sgFormeln->verticalHeader()->hide();
  sgFormeln->verticalHeader()->setDefaultSectionSize(std::max(18, sgFormeln->fontMetrics().height() + 4));
  // 59 pixels at the old screen font; the label must not be cut here.
  sgFormeln->setColumnWidth(0, std::max(59, sgFormeln->fontMetrics().horizontalAdvance("Formel 20:") + 10));
  sgFormeln->horizontalHeader()->setStretchLastSection(true);
  sgFormeln->installEventFilter(this);
  sgFormeln->setItemDelegate(new TPlanetGridDelegate(sgFormeln, 0, false));
  auto* lF = new QVBoxLayout(pgFormeln);
  lF->addWidget(sgFormeln);
  tbPages->addTab(pgFormeln, "&Formeln");

  // "&Planetensätze"
  auto* pgSaetze = new QWidget;
  dgbPlanetenSatz1 = new TDirektionenGroupBox(pgSaetze);
  dgbPlanetenSatz1->setObjectName("dgbPlanetenSatz1");
  dgbPlanetenSatz1->setTitle("Planetensatz 1");
  dgbPlanetenSatz1->SetLabelTypCaption("&Typ:");
  dgbPlanetenSatz1->SetLabelKeyCaption(QString::fromUtf8("Sch&lüssel:"));
  dgbPlanetenSatz1->SetLabelRichtungCaption("&Richtung:");
  dgbPlanetenSatz2 = new TDirektionenGroupBox(pgSaetze);
  dgbPlanetenSatz2->setObjectName("dgbPlanetenSatz2");
  dgbPlanetenSatz2->setTitle("Planetensatz 2");
  dgbPlanetenSatz2->SetLabelTypCaption("T&yp:");
  dgbPlanetenSatz2->SetLabelKeyCaption(QString::fromUtf8("S&chlüssel:"));
  dgbPlanetenSatz2->SetLabelRichtungCaption("R&ichtung:");
  auto* lS = new QVBoxLayout(pgSaetze);
  lS->addWidget(dgbPlanetenSatz1);
  lS->addWidget(dgbPlanetenSatz2);
  lS->addStretch();
  tbPages->addTab(pgSaetze, QString::fromUtf8("&Planetensätze"));

  // "&Optionen"
  auto* pgOptionen = new QWidget;
  auto* lO = new QVBoxLayout(pgOptionen);
  const auto parsGroup = [&](const char* title, const char* day, const char* night,
                             std::array<QRadioButton*, 3>& buttons, int group) {
    auto* box = new QGroupBox(title, pgOptionen);
    auto* l = new QVBoxLayout(box);
    const char* captions[] = {"Tag-/Nacht-Formel", day, night};
    auto* exclusive = new QButtonGroup(box);
    for (int i = 0; i < 3; ++i) {
      buttons[static_cast<size_t>(i)] = new QRadioButton(QString::fromUtf8(captions[i]), box);
      exclusive->addButton(buttons[static_cast<size_t>(i)], i);
      l->addWidget(buttons[static_cast<size_t>(i)]);
      // Uses clicked rather than toggled: setChecked on the partner button does not emit clicked,
      // so the two groups can follow each other without a loop. The lambda takes group and i by
      // value because both are gone once parsGroup returns.
      connect(buttons[static_cast<size_t>(i)], &QRadioButton::clicked, this,
              [this, group, i] { rbFortFutuClick(group, i); });
    }
    lO->addWidget(box);
  };
  parsGroup("Pars Fortuna", "nur Tag-Formel (AC+Mo-So)", "nur Nacht-Formel (AC+So-Mo)", rbFortuna, 0);
  parsGroup("Pars Futurorum", "nur Tag-Formel (AC+So-Mo)", "nur Nacht-Formel (AC+Mo-So)", rbFuturorum, 1);
  rbFortuna[0]->setObjectName("rbTagNacht");
  rbFortuna[1]->setObjectName("rbTag");
  rbFortuna[2]->setObjectName("rbNacht");
  lO->addStretch();
  tbPages->addTab(pgOptionen, "&Optionen");

  // "&Symbole": each caption character of the old symbol font is shown as
  // the glyph it stands for.
  auto* pgSymbole = new QWidget;
  auto* lSym = new QGridLayout(pgSymbole);
  int n = 0;
  for (const TSymbolGroup& g : kSymbolGroups) {
    auto* box = new QGroupBox(QString::fromUtf8(g.Caption), pgSymbole);
    box->setObjectName(g.Name);
    box->setProperty("tag", g.Tag);
    auto* l = new QHBoxLayout(box);
    auto* exclusive = new QButtonGroup(box);
    for (const char* c = g.Chars; *c; ++c) {
      const TResolvedGlyph drawn = ResolveSymbolChar(LegacySymbolChar(kSymbolFace, static_cast<uint8_t>(*c)));
      auto* rb = new QRadioButton(QString::fromUcs4(&drawn.Char, 1), box);
      // The button shows the resolved glyph, which may be a different character, so the original
      // caption is kept as a property for matching and storing.
      rb->setProperty("caption", QString(QChar(*c)));
      QFont f(drawn.Family);
      f.setPixelSize(28);
      rb->setFont(f);
      exclusive->addButton(rb);
      l->addWidget(rb);
    }
    SymbolGroups.push_back(box);
    // Two boxes to a row: the six groups fill rows 0 to 2, and the stretch on row 3 takes up the
    // spare height.
    lSym->addWidget(box, n / 2, n % 2);
    ++n;
  }
  lSym->setRowStretch(3, 1);
  tbPages->addTab(pgSymbole, "&Symbole");

  btOk = new QPushButton("OK", this);
  btOk->setObjectName("btOk");
  btOk->setDefault(true);
  btCancel = new QPushButton("Abbrechen", this);
  btCancel->setObjectName("btCancel");
  btCancel->setAutoDefault(false);
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  buttons->addStretch();
  auto* main = new QHBoxLayout(this);
  main->addWidget(tbPages, 1);
  main->addLayout(buttons);

  connect(tbPages, &QTabWidget::currentChanged, this, [this](int page) { tbPagesChange(page); });
  connect(lstPool, &QListWidget::currentRowChanged, this, [this] { UpdateSelectButton(); });
  connect(lstPool, &QListWidget::itemDoubleClicked, this, [this] { lstPoolDblClick(); });
  connect(btSelect, &QPushButton::clicked, this, [this] { btSelectClick(); });
  // Sends the cursor from the name column back to the ordinal. The move emits the signal again,
  // this time with column 0, so it ends after one extra call.
  connect(sgVarFaktoren, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
    if (column == 1) sgVarFaktoren->setCurrentCell(row, 0);
    // The highlight follows the current row.
    sgVarFaktoren->viewport()->update();
  });
  // An ordinal is taken when its cell editor hands it over (Enter, a click
  // into another cell, leaving the grid), not only at the next Enter.
  connect(sgVarFaktoren, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!Filling_ && item->column() == 0) sgVarFaktorenClick();
  });
  connect(sgFormeln, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
    if (column == 0) sgFormeln->setCurrentCell(row, 1);
  });

  // Contents.
  Filling_ = true;
  // Must come before the rows are filled, since SetRow reads the point names from Pool_.
  FillPool();
  CParameter* p = Parameter();
  for (int r = 0; r < kRows; ++r) {
    const PointCode code = p ? p->PlanetTable[static_cast<size_t>(kFirstPosition + r)] : 0;
    // Code 20 becomes ordinal 6. A code outside the pool, or a missing parameter object, is shown
    // as ordinal 0.
    int ordinal = code >= kFirstPosition && code < kFirstPosition + kPoolSize ? code - kFirstPosition : 0;
    auto* name = new QTableWidgetItem;
    // Enabled but neither selectable nor editable: the name follows from the ordinal and is
    // written by SetRow.
    name->setFlags(Qt::ItemIsEnabled);
    sgVarFaktoren->setItem(r, 1, name);
    sgVarFaktoren->setItem(r, 0, new QTableWidgetItem);
    // Both items of the row must exist by now, because SetRow uses them without a null check.
    SetRow(r, ordinal);
  }
  sgVarFaktoren->setCurrentCell(0, 0);
  const TDisplaySettings* display = Display();
  for (int r = 0; r < kFormulaCount; ++r) {
    auto* label = new QTableWidgetItem("Formel " + QString::number(r) + ":");
    label->setFlags(Qt::ItemIsEnabled);
    sgFormeln->setItem(r, 0, label);
    // Holds the last accepted text of each formula; sgFormelnClick compares the cell with it and
    // restores it after a rejected entry.
    FormulaCopy_[static_cast<size_t>(r)] = display ? display->Formulas[static_cast<size_t>(r)] : std::string();
    sgFormeln->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(FormulaCopy_[static_cast<size_t>(r)])));
  }
  LoadPlanetSet(dgbPlanetenSatz1, 0);
  LoadPlanetSet(dgbPlanetenSatz2, 1);
  // One stored value drives both groups, capped at 2 so that it stays within the three buttons.
  const int fortFutu = display ? std::min<int>(display->FortFutu, 2) : 0;
  rbFortuna[static_cast<size_t>(fortFutu)]->setChecked(true);
  rbFuturorum[static_cast<size_t>(fortFutu)]->setChecked(true);
  CheckCurrentSymbols();
  RefreshPool();
  lstPool->setCurrentRow(0);
  Filling_ = false;
  UpdateSelectButton();

  // The tabs were added before currentChanged was connected, so the help context of the first page
  // has to be set by hand.
  tbPagesChange(0);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgPlanetenmenu", 0);
}

namespace {
// Set by Execute and cleared by the destructor, so it still points to the dialog after exec has
// returned, for as long as the object lives.
TdlgPlanetenmenu* gShownPlanetMenu = nullptr;
}  // namespace

TdlgPlanetenmenu* ShownPlanetMenu() { return gShownPlanetMenu; }

TdlgPlanetenmenu::~TdlgPlanetenmenu()
{
  // Compared first, so that destroying one dialog does not clear the pointer to another that was
  // shown after it.
  if (gShownPlanetMenu == this) gShownPlanetMenu = nullptr;
  ReleaseExtBasis(this);
}

// Out-of-range pages go to the nearest tab: with five tabs, 7 opens page 4 and -1 opens page 0.
void TdlgPlanetenmenu::SetPage(int page) { tbPages->setCurrentIndex(std::clamp(page, 0, tbPages->count() - 1)); }

int TdlgPlanetenmenu::Execute()
{
  gShownPlanetMenu = this;
  return RunModalDialog("TdlgPlanetenmenu", this, [this] { return exec(); });
}

namespace {

// True if some variable position is marked in both lists. Positions below 14 are passed over,
// including position 0, where btOkClick puts the mark for points whose lookup gives a negative
// position. The shorter list sets the end, so the sizes may differ.
bool AnyShared(const std::vector<uint8_t>& changed, const std::vector<uint8_t>& selection)
{
  for (size_t p = kFirstPosition; p < changed.size() && p < selection.size(); ++p)
    if (changed[p] && selection[p]) return true;
  return false;
}

}  // namespace

bool TdlgPlanetenmenu::HasChangedSlots(const std::vector<uint8_t>& selection) const
{
  return AnyShared(Changed_, selection);
}

// The same test as in the dialog, on a copy of the positions, so it still works after the dialog
// is gone.
bool TPlanetMenuChange::HasChangedSlots(const std::vector<uint8_t>& selection) const
{
  return AnyShared(Positions, selection);
}

// Holds one record for the whole run of the program. It is returned by reference so that the
// caller can fill it after an accepted dialog; until then mask and positions have their initial
// values.
TPlanetMenuChange& LastPlanetMenuChange()
{
  static TPlanetMenuChange change;
  return change;
}

void TdlgPlanetenmenu::tbPagesChange(int page)
{
  if (page >= 0 && page < static_cast<int>(std::size(kPageHelp))) SetHelpContextAll(this, kPageHelp[page]);
}

void TdlgPlanetenmenu::FillPool()
{
  // The points stand alone: no horoscope computes them here, they only name
  // themselves.
  for (int i = 0; i < kPoolSize; ++i) {
    Pool_[static_cast<size_t>(i)] = CreatePoint(static_cast<PointCode>(kFirstPosition + i), nullptr);
    // The text stays empty here; RefreshPool fills in ordinal and name for the whole list.
    lstPool->addItem(QString());
  }
}

void TdlgPlanetenmenu::RefreshPool()
{
  QFont normal = lstPool->font();
  QFont bold = normal;
  bold.setBold(true);
  for (int i = 0; i < kPoolSize; ++i) {
    QListWidgetItem* item = lstPool->item(i);
    item->setText(QString::number(i) + ":" + QString::fromStdString(Pool_[static_cast<size_t>(i)]->GetName()));
    const bool used = InUse_[static_cast<size_t>(i)];
    item->setFont(used ? bold : normal);
    item->setForeground(used ? QBrush(Qt::darkGreen) : lstPool->palette().text());
  }
  // The columns of 150 by 16 pixels of the standard font grow with a larger
  // one, so that no entry runs into the next, even in bold.
  const QFontMetrics metrics(bold);
  int widest = 0;
  for (int i = 0; i < kPoolSize; ++i) widest = std::max(widest, metrics.horizontalAdvance(lstPool->item(i)->text()));
  lstPool->setGridSize(QSize(std::max(150, widest + metrics.averageCharWidth() * 2), std::max(16, metrics.height() + 2)));
  UpdateSelectButton();
}

// Moves a row to another pool point: releases the old ordinal, claims the new one and rewrites
// both cells. It does not check whether another row holds the new ordinal; callers do that first.
void TdlgPlanetenmenu::SetRow(int row, int ordinal)
{
  const size_t r = static_cast<size_t>(row);
  // While the rows are first filled they hold no point yet.
  if (!Filling_) InUse_[static_cast<size_t>(RowPoint_[r])] = false;
  // Must be set before the cell text. setText fires itemChanged, which can run sgVarFaktorenClick
  // at once; that finds text and RowPoint_ equal and leaves the row alone instead of treating it
  // as a new entry.
  RowPoint_[r] = ordinal;
  InUse_[static_cast<size_t>(ordinal)] = true;
  sgVarFaktoren->item(row, 0)->setText(QString::number(ordinal));
  sgVarFaktoren->item(row, 1)->setText(QString::fromStdString(Pool_[static_cast<size_t>(ordinal)]->GetName()));
}

void TdlgPlanetenmenu::UpdateSelectButton()
{
  const int entry = lstPool->currentRow();
  // A current row of -1, meaning no entry, disables the button, as does a point that some row
  // already uses.
  btSelect->setEnabled(entry >= 0 && entry < kPoolSize && !InUse_[static_cast<size_t>(entry)]);
}

// Checks all ordinal cells against RowPoint_ and takes over the valid changes. It runs on a
// finished cell edit, on Enter, when the grid loses focus, after btSelectClick and on OK, so it
// must do no harm when nothing has changed.
void TdlgPlanetenmenu::sgVarFaktorenClick()
{
  // Rewriting the cells below hands them over again.
  if (TakingOrdinals_) return;
  const QScopedValueRollback taking(TakingOrdinals_, true);
  if (sgVarFaktoren->currentColumn() == 1) sgVarFaktoren->setCurrentCell(sgVarFaktoren->currentRow(), 0);
  for (int r = 0; r < kRows; ++r) {
    QTableWidgetItem* cell = sgVarFaktoren->item(r, 0);
    const int own = RowPoint_[static_cast<size_t>(r)];
    std::string text = cell->text().toStdString();
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    if (text == std::to_string(own)) continue;
    int32_t error = 0;
    const int32_t ordinal = StrToIntRange(text, 0, kPoolSize - 1, error);
    bool taken = false;
    // RowPoint_ is updated as the loop proceeds, so a later row may take an ordinal that an
    // earlier row has just given up. Two rows cannot be swapped directly: if they hold 3 and 7,
    // typing 7 into the first puts 3 back.
    for (int other = 0; other < kRows; ++other)
      if (other != r && RowPoint_[static_cast<size_t>(other)] == ordinal) taken = true;
    if (error != 0 || taken) {
      cell->setText(QString::number(own));
      continue;
    }
    SetRow(r, ordinal);
  }
  RefreshPool();
}

void TdlgPlanetenmenu::btSelectClick()
{
  const int entry = lstPool->currentRow();
  const int row = sgVarFaktoren->currentRow();
  if (entry < 0 || row < 0) return;
  if (!InUse_[static_cast<size_t>(entry)]) {
    SetRow(row, entry);
    int next = entry;
    // Looks for the next free point after the chosen one, wrapping at the end of the list. If none
    // is free, the selection stays on the entry just used.
    for (int i = 1; i <= kPoolSize; ++i) {
      const int candidate = (entry + i) % kPoolSize;
      if (!InUse_[static_cast<size_t>(candidate)]) {
        next = candidate;
        break;
      }
    }
    RefreshPool();
    lstPool->setCurrentRow(next);
  }
  // Steps to the next row, from the last back to the first, so that repeated selection fills the
  // rows one after another.
  sgVarFaktoren->setCurrentCell((row + 1) % kRows, 0);
  sgVarFaktorenClick();
}

void TdlgPlanetenmenu::lstPoolDblClick()
{
  // Goes by the button's state, so a double click on a point already in use does nothing.
  if (btSelect->isEnabled()) btSelectClick();
}

void TdlgPlanetenmenu::sgFormelnClick()
{
  for (int r = 0; r < kFormulaCount; ++r) {
    QTableWidgetItem* cell = sgFormeln->item(r, 1);
    const std::string text = cell->text().toStdString();
    std::string& copy = FormulaCopy_[static_cast<size_t>(r)];
    if (text == copy) continue;
    // A nonzero result rejects the formula and the cell returns to its last accepted text.
    // Accepted text goes only into the copy; the settings receive it on OK.
    if (CheckFormel(text) != 0)
      cell->setText(QString::fromStdString(copy));
    else
      copy = text;
  }
}

// Both groups share one stored order, so a click in one checks the button with the same index in
// the other. The captions at that index differ: index 1 is AC+Mo-So for Fortuna and AC+So-Mo for
// Futurorum.
void TdlgPlanetenmenu::rbFortFutuClick(int group, int order)
{
  (group == 0 ? rbFuturorum : rbFortuna)[static_cast<size_t>(order)]->setChecked(true);
}

bool TdlgPlanetenmenu::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::FocusOut) {
    if (watched == sgVarFaktoren) sgVarFaktorenClick();
    if (watched == sgFormeln) sgFormelnClick();
  } else if (event->type() == QEvent::KeyPress && watched == sgVarFaktoren) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
      sgVarFaktorenClick();
      // Consumes the key; passed on, Enter would reach the dialog and press its default button,
      // OK.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TdlgPlanetenmenu::LoadPlanetSet(TDirektionenGroupBox* box, int set)
{
  box->SetAllowedTypes(kSetKinds);
  box->SetAllowedRichtungen(0b11);
  box->SetTyp(0);
  const TDisplaySettings* display = Display();
  // Without settings the box keeps kind 0 and the allowed kinds and directions set above.
  if (!display) return;
  const TPlanetSetDefaults& s = display->PlanetSets[static_cast<size_t>(set)];
  // Stored directions are signs, while the box counts choices: a negative value is choice 1,
  // anything else choice 0. StorePlanetSet turns them back into -1 and 1.
  box->SetRichtung(s.Direction < 0 ? 1 : 0);
  box->SetGradKey(s.DegreeKey);
  box->SetSonnenbogenKey(s.SolarArcKey);
  box->SetPrimaerKey(s.PrimaryKey);
  box->SetMondbogenKey(s.LunarArcKey);
  box->SetMultiKey(s.MultiKey);
  box->SetMultiText(s.MultiDegree);
  box->SetTertiaerKey(s.TertiaryKey);
  box->SetTyp(BoxKindOf(s.Kind));
}

// Writes the box into the settings and returns whether any field now differs from its earlier
// value, which btOkClick uses to mark the points of that set.
bool TdlgPlanetenmenu::StorePlanetSet(TDirektionenGroupBox* box, int set)
{
  TDisplaySettings* display = Display();
  if (!display) return false;
  TPlanetSetDefaults& s = display->PlanetSets[static_cast<size_t>(set)];
  const TPlanetSetDefaults before = s;
  const uint8_t kind = box->GetTyp();
  s.Kind = kind < std::size(kHorTyp) ? kHorTyp[kind] : 10;
  s.Direction = box->GetRichtung() == 1 ? -1 : 1;
  s.DegreeKey = box->GetGradKey();
  s.SolarArcKey = box->GetSonnenbogenKey();
  s.PrimaryKey = box->GetPrimaerKey();
  s.LunarArcKey = box->GetMondbogenKey();
  s.MultiKey = box->GetMultiKey();
  s.TertiaryKey = box->GetTertiaerKey();
  // Cut to 20 characters before the comparison, so a difference beyond that length does not count
  // as a change.
  s.MultiDegree = box->GetMultiText().substr(0, 20);
  return s.Kind != before.Kind || s.Direction != before.Direction || s.DegreeKey != before.DegreeKey ||
         s.SolarArcKey != before.SolarArcKey || s.PrimaryKey != before.PrimaryKey ||
         s.LunarArcKey != before.LunarArcKey || s.MultiKey != before.MultiKey ||
         s.TertiaryKey != before.TertiaryKey || s.MultiDegree != before.MultiDegree;
}

void TdlgPlanetenmenu::CheckCurrentSymbols()
{
  const CAstroFont* font = SymbolFont();
  if (!font) return;
  for (QGroupBox* box : SymbolGroups) {
    const int tag = -box->property("tag").toInt();
    // Tag -3010 asks for the glyph of group 3 + 23 = 26, number 10. StoreSymbols must use the same
    // arithmetic, or it would compare the choice with a different glyph.
    const TGlyph glyph = font->GlyphFor(static_cast<uint8_t>(tag / 1000 + 23), static_cast<uint8_t>(tag % 1000));
    for (QRadioButton* rb : box->findChildren<QRadioButton*>())
      if (CaptionMatches(*font, glyph, rb->property("caption").toString().toLatin1().at(0))) {
        rb->setChecked(true);
        break;
      }
  }
}

void TdlgPlanetenmenu::StoreSymbols()
{
  CAstroFont* font = SymbolFont();
  if (!font) return;
  for (QGroupBox* box : SymbolGroups) {
    const int tag = -box->property("tag").toInt();
    const TGlyph glyph = font->GlyphFor(static_cast<uint8_t>(tag / 1000 + 23), static_cast<uint8_t>(tag % 1000));
    for (QRadioButton* rb : box->findChildren<QRadioButton*>()) {
      if (!rb->isChecked()) continue;
      const char caption = rb->property("caption").toString().toLatin1().at(0);
      // Compares with the glyph now in use, so an untouched choice neither rewrites the font nor
      // sets SymbolsChanged_. SetSymbol takes the plain group number, here without the 23 that
      // GlyphFor needs.
      if (!CaptionMatches(*font, glyph, caption)) {
        font->SetSymbol(tag / 1000, tag % 1000, static_cast<unsigned char>(caption), kSymbolFace);
        SymbolsChanged_ = true;
      }
      break;
    }
  }
}

void TdlgPlanetenmenu::btOkClick()
{
  // Takes the focus away from a grid or cell editor, so that a pending entry is handed over before
  // the two checks below read the cells.
  btOk->setFocus();
  sgVarFaktorenClick();
  sgFormelnClick();
  // Starts from an empty record, so that mask and positions describe this OK alone.
  std::fill(Changed_.begin(), Changed_.end(), 0);
  ChangeMask_ = 0;
  CParameter* p = Parameter();
  if (p) {
    for (int r = 0; r < kRows; ++r) {
      const PointCode code = static_cast<PointCode>(kFirstPosition + RowPoint_[static_cast<size_t>(r)]);
      PointCode& slot = p->PlanetTable[static_cast<size_t>(kFirstPosition + r)];
      // Only positions whose code really differs are written and marked, so pressing OK without
      // edits leaves the mask without kPositionsChanged.
      if (slot != code) {
        slot = code;
        Changed_[static_cast<size_t>(kFirstPosition + r)] = 1;
        ChangeMask_ |= kPositionsChanged;
      }
    }
  }
  TDisplaySettings* display = Display();
  if (display) {
    for (int r = 0; r < kFormulaCount; ++r) {
      std::string& stored = display->Formulas[static_cast<size_t>(r)];
      if (stored == FormulaCopy_[static_cast<size_t>(r)]) continue;
      stored = FormulaCopy_[static_cast<size_t>(r)];
      ChangeMask_ |= kFormulasChanged;
      // Formula r has point code 71 + r. If the lookup gives a negative position the mark lands on
      // 0, which AnyShared never reads, so the change then shows in the mask alone.
      const int position = p ? p->PlanetListPosition(static_cast<PointCode>(71 + r)) : 0;
      Changed_[static_cast<size_t>(std::max(position, 0))] = 1;
    }
    // Marks the positions of a run of point codes: 110 to 122 for the first planet set and 123 to
    // 135 for the second, 13 codes each.
    const auto markRange = [&](int first, int last) {
      for (int code = first; code <= last; ++code)
        if (p) Changed_[static_cast<size_t>(std::max(p->PlanetListPosition(static_cast<PointCode>(code)), 0))] = 1;
    };
    if (StorePlanetSet(dgbPlanetenSatz1, 0)) {
      ChangeMask_ |= kSet1Changed;
      markRange(110, 122);
    }
    if (StorePlanetSet(dgbPlanetenSatz2, 1)) {
      ChangeMask_ |= kSet2Changed;
      markRange(123, 135);
    }
    for (uint8_t i = 0; i < 3; ++i)
      if (rbFortuna[i]->isChecked()) display->FortFutu = i;
  }
  StoreSymbols();
  accept();
}
