/*
 * Lets the user edit the settings of the line graph and reports what changed. FormShow loads the
 * settings into the widgets and into four string lists, one for each check list, and OKBtnClick
 * writes them back. A row of a check list and the string with the same index belong together, so
 * painting, editing and deleting go by row number. Titles, sources and pen values go into the
 * strings at once, while ticks stay in the widgets until StoreChecks collects them. Before a
 * setting is overwritten it is compared with the new value, and the difference raises a flag in
 * Changes.
 */
#include "timegraph/lgf_dialog.h"

#include "calc/horoscope.h"
#include "calc/ui/direction_box.h"
#include "cartography/akg_dialogs.h"
#include "core/canvas.h"
#include "core/dialogs.h"
#include "core/julian.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_lists.h"
#include "core/shell_services.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/line_prop_box.h"
#include "core/ui/period_box.h"
#include "formula/formula_entry.h"
#include "formula/placeholders.h"
#include "timegraph/lgf_strings.h"
#include "timegraph/plot_dialogs.h"
#include "timegraph/plot_file.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace {

// Draws a line of a list: its title with markup, "= " and the source beside it.
class TLineDelegate : public QStyledItemDelegate {
public:
  // Keeps a reference to the dialog's own vector, which must outlive the delegate. The items carry
  // a check state and no text, so a changed string shows at the next repaint without touching its
  // item.
  TLineDelegate(std::vector<std::string>& lines, bool withSource, int minIndent, QObject* parent)
      : QStyledItemDelegate(parent), Lines_(lines), WithSource_(withSource), MinIndent_(minIndent) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    o.text.clear();
    QStyledItemDelegate::paint(p, o, index);
    const auto row = static_cast<size_t>(index.row());
    // Rows and strings are added and removed in separate steps, so a row may have no string for a
    // moment and then gets no text.
    if (row >= Lines_.size()) return;
    TLgfStrings list(Lines_);
    p->save();
    TCanvas canvas(*p);
    canvas.SetFontName("Arial");
    canvas.SetFontHeight(-12);
    const int x = option.rect.left() + 18, y = option.rect.top() + 1;
    const std::string title = ExpandHoroscopePlaceholders(list.GetTitle(static_cast<int>(row)), nullptr);
    int w = DrawMarkupText(canvas, x, y, title);
    // Short titles get their source at a common indent, longer ones push it right: with a minimum
    // of 15, a title 10 wide puts it at x + 15, one 60 wide at x + 60.
    if (WithSource_) DrawMarkupText(canvas, x + std::max(w, MinIndent_), y, "= " + list.GetSource(static_cast<int>(row)));
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
  {
    return {120, TCheckColumnList::kItemHeight};
  }

private:
  std::vector<std::string>& Lines_;
  bool WithSource_;
  int MinIndent_;
};

// The pen box of the file page also shows which file the line comes from and
// what the file holds, beside the pen rows.
class TFileLineBox : public TLinePropGroupBox {
public:
  explicit TFileLineBox(QWidget* parent) : TLinePropGroupBox(parent)
  {
    pMemo = new QWidget(this);
    pMemo->setObjectName("pMemo");
    auto* l = new QVBoxLayout(pMemo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    stDatei = new QLabel(pMemo);
    stDatei->setObjectName("stDatei");
    Panel1 = new QPlainTextEdit(pMemo);
    Panel1->setObjectName("Panel1");
    Panel1->setReadOnly(true);
    QFont narrow("Arial Narrow");
    narrow.setPixelSize(11);
    Panel1->setFont(narrow);
    l->addWidget(stDatei);
    l->addWidget(Panel1, 1);
  }
  QWidget* pMemo = nullptr;
  QLabel* stDatei = nullptr;
  QPlainTextEdit* Panel1 = nullptr;

protected:
  // The panel is no row of the box.
  bool IsEditor(const QWidget* w) const override { return w != pMemo && TLinePropGroupBox::IsEditor(w); }
  // The memo follows the box's size; beside the rows it wants room for a few
  // lines of the file.
  QRect ControlsRect() const override
  {
    return PlacesOfControls(pMemo) | QRect(EditLeft() + EditWidth() + 10, EditTop() - 6, 150, 116);
  }
  void resizeEvent(QResizeEvent* event) override
  {
    TLinePropGroupBox::resizeEvent(event);
    const int left = EditLeft() + EditWidth() + 10;
    // The left edge and top are those ControlsRect reserves, so the two must change together. The
    // lower limits keep the memo at a usable size when the box is very small.
    pMemo->setGeometry(left, EditTop() - 6, std::max(40, width() - left - 8), std::max(30, height() - EditTop()));
  }
};

// Chart kinds and the kinds of the direction box.
int BoxKindOf(int kind)
{
  // Kinds 33 to 36 map to 16 to 19 in order, so 35 gives 18. An unlisted kind is shown as box kind
  // 0, like kind 10.
  switch (kind) {
    case 10: return 0;
    case 6: return 1;
    case 5: return 2;
    case 9: return 4;
    case 7: return 6;
    case 14: return 9;
    case 33: case 34: case 35: case 36: return 16 + kind - 33;
    default: return 0;
  }
}

int ChartKindOf(int box, int current)
{
  // The mask ignores bit 7 of the box value. This is no strict inverse of BoxKindOf, since 16 to
  // 19 all become 7; an unlisted box kind keeps the current chart kind.
  switch (box & 0x7F) {
    case 0: return 10;
    case 1: return 6;
    case 2: return 5;
    case 4: return 9;
    case 6: case 16: case 17: case 18: case 19: return 7;
    case 9: return 14;
    default: return current;
  }
}

uint32_t KindSet(std::initializer_list<int> kinds)
{
  // Kind k sets bit k, so {0, 1, 2, 4, 6} gives 1 + 2 + 4 + 16 + 64 = 87. Kinds must stay below
  // 32.
  uint32_t set = 0;
  for (int k : kinds) set |= 1u << k;
  return set;
}

}  // namespace

TCheckColumnList::TCheckColumnList(QWidget* parent) : QListWidget(parent)
{
  setUniformItemSizes(true);
  setFlow(QListView::TopToBottom);
  setResizeMode(QListView::Adjust);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The number of rows decides in FitGrid whether a scroll bar is needed, so the grid is fitted
  // again whenever it changes.
  connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { FitGrid(); });
  connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { FitGrid(); });
  connect(model(), &QAbstractItemModel::modelReset, this, [this] { FitGrid(); });
}

TCheckColumnList::~TCheckColumnList()
{
  // The list's own destructor removes its rows, when this list is no longer
  // there to fit them.
  disconnect(model(), nullptr, this, nullptr);
}

// A click on a line's check box also makes it the current line, so the pen
// box beside the list edits the line just ticked.
void TCheckColumnList::mousePressEvent(QMouseEvent* event)
{
  QListWidget::mousePressEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid() && index != currentIndex())
    setCurrentIndex(index);
}

void TCheckColumnList::SetColumns(int columns)
{
  // FitGrid divides by the column count, so it must be at least 1.
  Columns_ = std::max(1, columns);
  FitGrid();
}

void TCheckColumnList::SetRows(int rows)
{
  Rows_ = std::max(0, rows);
  FitGrid();
  // A fixed row count pins the height to sizeHint, and 0 lets the list grow again; updateGeometry
  // makes the layout ask for the new hints.
  setSizePolicy(sizePolicy().horizontalPolicy(), Rows_ > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding);
  updateGeometry();
}

// The list's layout wraps an item that would touch the last pixel row, hence one more.
QSize TCheckColumnList::sizeHint() const
{
  QSize size = QListWidget::sizeHint();
  if (Rows_ > 0) size.setHeight(Rows_ * kItemHeight + 1 + 2 * frameWidth());
  return size;
}

QSize TCheckColumnList::minimumSizeHint() const
{
  QSize size = QListWidget::minimumSizeHint();
  if (Rows_ > 0) size.setHeight(sizeHint().height());
  return size;
}

void TCheckColumnList::resizeEvent(QResizeEvent* event)
{
  QListWidget::resizeEvent(event);
  FitGrid();
}

// One column runs down and scrolls vertically; several wrap into columns of
// equal width and scroll sideways, so the width is shared out whenever it changes.
void TCheckColumnList::FitGrid()
{
  setWrapping(Columns_ > 1);
  // A list that holds all its items needs no scroll bar; one shown once would
  // take a row from every column and keep itself needed.
  const bool allInSight = Rows_ > 0 && count() <= Rows_ * Columns_;
  setHorizontalScrollBarPolicy(allInSight ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  if (Columns_ == 1) {
    // An empty size switches the grid off, and the items take their height from the delegate.
    setGridSize(QSize());
    return;
  }
  // Integer division keeps the columns within the viewport: 400 pixels in three columns give 133
  // each, 399 in all.
  const QSize grid(std::max(30, viewport()->width() / Columns_), kItemHeight);
  // Setting the grid lays the items out again, which can resize the viewport and lead back here
  // through resizeEvent. The comparison stops that circle once the width has settled.
  if (grid != gridSize()) setGridSize(grid);
}

// Builds the pages and connects them; most values arrive later, when FormShow runs at the first
// show. Lists and pen boxes are created inside listPage, so code that uses them has to stand below
// its calls.
TdlgLingrf::TdlgLingrf(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgLingrf");
  setWindowTitle(QString::fromUtf8("Einstellung für Lineargrafik"));
  setProperty("helpContext", 1711);
  auto* outer = new QHBoxLayout(this);
  tabBook = new QTabWidget(this);
  tabBook->setUsesScrollButtons(false);  // every page's tab in sight
  outer->addWidget(tabBook, 1);
  auto* buttons = new QVBoxLayout;
  OKBtn = new QPushButton("OK", this);
  CancelBtn = new QPushButton("Abbrechen", this);
  auto* help = new QPushButton("&Hilfe", this);
  help->setObjectName("HelpBtn");
  connect(help, &QPushButton::clicked, this, [this] { ShellServices().ShowContextHelp(HelpContextOf(this)); });
  OKBtn->setDefault(true);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(help);
  buttons->addStretch(1);
  outer->addLayout(buttons);
  // The overridden accept stores the settings through OKBtnClick before the dialog closes; reject
  // leaves the edited lists unused.
  connect(OKBtn, &QPushButton::clicked, this, [this] { accept(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  // Help numbers follow the page order from 1711, so the formula page, index 3, gets 1714. A page
  // inserted in between shifts the numbers of those behind it.
  connect(tabBook, &QTabWidget::currentChanged, this, [this](int page) { setProperty("helpContext", 1711 + page); });

  // Page 0
  auto* general = new QWidget;
  auto* g = new QVBoxLayout(general);
  zgbZeitraum = new TZeitspanneGroupBox(general);
  zgbZeitraum->setTitle("Zeitraum");
  zgbZeitraum->SetLabelAnfDatumCaption("&Start-Datum:");
  zgbZeitraum->SetLabelAnfAlterCaption("&Start-&Alter:");
  zgbZeitraum->SetLabelEndDatumCaption("End-&Datum:");
  zgbZeitraum->SetLabelEndAlterCaption("&End-Alter:");
  g->addWidget(zgbZeitraum);
  ckXGrid = new QCheckBox("&Zeitraster zeichnen", general);
  ckYGrid = new QCheckBox("&Gradraster zeichnen", general);
  g->addWidget(ckXGrid);
  g->addWidget(ckYGrid);
  g->addStretch(1);
  tabBook->addTab(general, "Allgemein");

  // Page 1
  auto* calc = new QWidget;
  auto* c = new QVBoxLayout(calc);
  dgbBerechnung = new TDirektionenGroupBox(calc);
  dgbBerechnung->setTitle("Berechnung");
  dgbBerechnung->SetLabelTypCaption("Typ:");
  dgbBerechnung->SetLabelKeyCaption(QString::fromUtf8("Schlüssel:"));
  c->addWidget(dgbBerechnung);
  auto row = [&](const char* caption, QWidget* editor) {
    auto* r = new QHBoxLayout;
    r->addWidget(new QLabel(QString::fromUtf8(caption), calc));
    r->addWidget(editor, 1);
    c->addLayout(r);
  };
  edTeiler = new QSpinBox(calc);
  // Holds the size of the divisor without its sign. The sign comes from the direction box below,
  // and OKBtnClick joins the two.
  edTeiler->setRange(1, 360);
  edTeiler->setValue(1);
  row("Y-Teiler:", edTeiler);
  cbYRichtung = new QComboBox(calc);
  cbYRichtung->addItems({"von unten", "von oben"});
  row("Y-Richtung:", cbYRichtung);
  cbRepeat = new QComboBox(calc);
  cbRepeat->setEditable(true);
  cbRepeat->addItems({"keine", QString::fromUtf8("180°"), QString::fromUtf8("120°"), QString::fromUtf8("90°"),
                      QString::fromUtf8("60°"), QString::fromUtf8("30°")});
  row("Wiederholung:", cbRepeat);
  connect(cbRepeat->lineEdit(), &QLineEdit::editingFinished, this, [this] { cbRepeatExit(); });
  connect(cbRepeat, &QComboBox::activated, this, [this] { cbRepeatExit(); });
  c->addStretch(1);
  tabBook->addTab(calc, "Berechnung");
  // A start formula for which CheckFormel returns anything but 0 is replaced by the stored one, so
  // the field does not keep it.
  dgbBerechnung->SetOnGradMultiExit([this](QObject*) {
    if (CheckFormel(dgbBerechnung->GetMultiText()) != 0 && Parameter())
      dgbBerechnung->SetMultiText(Parameter()->Main.Entry.MultiStart);
  });

  // A list of lines above its property box; the running and radix points sit
  // in a group box of their own and show three columns.
  auto listPage = [&](const char* caption, TCheckColumnList*& list, TLinePropGroupBox*& box,
                      std::vector<std::string>& lines, bool withSource, int indent, const char* boxCaption,
                      QGroupBox** group = nullptr, const char* groupCaption = nullptr) {
    // The list and box parameters are references to the dialog's members, which are filled in
    // here. The returned layout lets the caller put a row of buttons between the two.
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->setSpacing(5);
    list = new TCheckColumnList(page);
    list->setItemDelegate(new TLineDelegate(lines, withSource, indent, list));
    if (group) {
      *group = new QGroupBox(QString::fromUtf8(groupCaption), page);
      auto* g = new QVBoxLayout(*group);
      list->setParent(*group);
      list->SetRows(13);  // the 39 points in three columns
      list->SetColumns(3);
      g->addWidget(list);
      l->addWidget(*group);
    } else {
      l->addWidget(list, 1);
    }
    // Compares the address of the member, not the list it points to, to recognise the file page.
    // That page gets a TFileLineBox, and the static_cast further down relies on it.
    const bool files = &list == &cklbDateien;
    box = files ? new TFileLineBox(page) : new TLinePropGroupBox(page);
    box->setTitle(QString::fromUtf8(boxCaption));
    box->SetLabelColorCaption("&Farbe:");
    box->SetLabelStyleCaption("&Stil:");
    box->SetLabelWidthCaption(QString::fromUtf8("S&tärke:"));
    box->SetLineColor(0);
    box->SetLineStyle(0);
    l->addWidget(box);
    if (group) l->addStretch(1);
    tabBook->addTab(page, QString::fromUtf8(caption));
    QListWidget* target = list;
    // Data runs both ways: a new current row or a tick loads the line into the pen box, and a
    // change in the box goes back to the line through LineStyleChanged.
    connect(list, &QListWidget::currentRowChanged, this, [this, target] { cklbChange(target); });
    connect(list, &QListWidget::itemChanged, this, [this, target] { cklbChange(target); });
    box->OnChange = [this, target](QObject*) { LineStyleChanged(target); };
    return l;
  };
  listPage("Laufende Planeten", cklbLaufende, pgbLaufende, Running, true, 15, "Linieneigenschaften", &gbLaufende,
           "Laufende Punkte");
  QVBoxLayout* formulaPage = listPage("Formeln", cklbFormeln, pgbFormeln, Formulas, true, 40, "Linieneigenschaften");
  auto* fb = new QHBoxLayout;
  auto* btNeu = new QPushButton("&Neu");
  auto* btEdit = new QPushButton("&Edit");
  auto* btDel = new QPushButton(QString::fromUtf8("Löschen"));
  fb->addWidget(btNeu);
  fb->addWidget(btEdit);
  fb->addWidget(btDel);
  // Index 1 lies between the list at 0 and the pen box.
  formulaPage->insertLayout(1, fb);
  connect(btNeu, &QPushButton::clicked, this, [this] { btNeuClick(); });
  connect(btEdit, &QPushButton::clicked, this, [this] { btEditClick(); });
  connect(btDel, &QPushButton::clicked, this, [this] { btDelClick(cklbFormeln); });
  QVBoxLayout* filePage = listPage("Dateien", cklbDateien, pgbDateien, Files, false, 15, "Linie von");
  auto* fb1 = new QHBoxLayout;
  auto* btNeu1 = new QPushButton(QString::fromUtf8("&Wählen..."));
  auto* btSort = new QPushButton("&Sortieren");
  auto* btEdit1 = new QPushButton("&Edit");
  auto* btDel1 = new QPushButton("Entfernen");
  for (QPushButton* b : {btNeu1, btSort, btEdit1, btDel1}) fb1->addWidget(b);
  filePage->insertLayout(1, fb1);
  auto* fileBox = static_cast<TFileLineBox*>(pgbDateien);
  stDatei = fileBox->stDatei;
  Panel1 = fileBox->Panel1;
  connect(btNeu1, &QPushButton::clicked, this, [this] { btNeu1Click(); });
  connect(btSort, &QPushButton::clicked, this, [this] { btSortClick(); });
  connect(btEdit1, &QPushButton::clicked, this, [this] { btEdit1Click(); });
  connect(btDel1, &QPushButton::clicked, this, [this] { btDelClick(cklbDateien); });
  listPage("Radix-Linien", cklbRadix, pgbRadix, Radix, true, 15, "Linieneigenschaften", &gbRadixPunkte, "Radix-Punkte");

  for (auto [list, name] : {std::pair{cklbLaufende, "cklbLaufende"}, std::pair{cklbFormeln, "cklbFormeln"},
                            std::pair{cklbDateien, "cklbDateien"}, std::pair{cklbRadix, "cklbRadix"}})
    list->setObjectName(name);
  gbLaufende->setObjectName("gbLaufende");
  gbRadixPunkte->setObjectName("gbRadixPunkte");

  dgbBerechnung->SetAllowedTypes(KindSet({0, 1, 2, 4, 6}));
  dgbBerechnung->SetAllowedRichtungen(3);
  dgbBerechnung->SetTyp(0);
  dgbBerechnung->SetRichtung(LgfSettings().Direction);
  // Without parameters the direction box keeps its own starting keys, and OKBtnClick skips storing
  // them by the same test.
  if (CParameter* p = Parameter()) {
    const TEntryDefaults& e = p->Main.Entry;
    dgbBerechnung->SetGradKey(e.DegreeDirectionKey);
    dgbBerechnung->SetSonnenbogenKey(e.SolarArcKey);
    dgbBerechnung->SetPrimaerKey(e.PrimaryKey);
    dgbBerechnung->SetMultiKey(e.MultiKey);
    dgbBerechnung->SetMultiText(e.MultiStart);
  }
  tabBook->setCurrentIndex(0);
  // No list has a current row yet, so this disables the pen boxes.
  for (QListWidget* l : {cklbLaufende, cklbFormeln, cklbDateien, cklbRadix}) cklbChange(l);
  AttachExtBasis(this, 0, 416, "dlgLineargrafikParameter", 0);  // section "Dialoge"
}

TdlgLingrf::~TdlgLingrf() { ReleaseExtBasis(this); }

void TdlgLingrf::FormClick(QObject* sender)
{
  // Remembers the graph whose horoscope FormShow reads, so it has to run before the first show to
  // count. A sender of another type, or none, leaves the earlier graph in place.
  if (auto* graph = dynamic_cast<TLingrfForm*>(sender)) Graph_ = graph;
}

void TdlgLingrf::SetPage(int page) { tabBook->setCurrentIndex(std::clamp(page, 0, tabBook->count() - 1)); }

std::vector<std::string>& TdlgLingrf::LinesOf(QListWidget* list)
{
  // A list that is not named here falls through to the radix lines. A further list needs a case
  // here and in BoxOf, or its edits would land in Radix.
  if (list == cklbLaufende) return Running;
  if (list == cklbFormeln) return Formulas;
  if (list == cklbDateien) return Files;
  return Radix;
}

TLinePropGroupBox* TdlgLingrf::BoxOf(QListWidget* list)
{
  if (list == cklbLaufende) return pgbLaufende;
  if (list == cklbFormeln) return pgbFormeln;
  if (list == cklbDateien) return pgbDateien;
  return pgbRadix;
}

void TdlgLingrf::FillList(QListWidget* list, const std::vector<std::string>& lines)
{
  // Keeps cklbChange from running on a half-filled list. The model's signals are not blocked, so
  // FitGrid still follows the row count.
  const QSignalBlocker block(list);
  list->clear();
  // TLgfStrings works on a modifiable vector, hence the copy of the const one.
  std::vector<std::string> copy = lines;
  TLgfStrings l(copy);
  for (int i = 0; i < l.Count(); ++i) {
    auto* item = new QListWidgetItem(list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(l.IsOn(i) ? Qt::Checked : Qt::Unchecked);
  }
}

// Carries the ticks from the widgets into the strings. It has to run before the strings are
// compared, saved or used to refill the list, or ticks set since loading are lost.
void TdlgLingrf::StoreChecks(QListWidget* list)
{
  TLgfStrings l(LinesOf(list));
  // A line is rewritten only when its mark changed, so that an untouched
  // list compares equal to the settings.
  for (int i = 0; i < list->count() && i < l.Count(); ++i) {
    const bool on = list->item(i)->checkState() == Qt::Checked;
    if (on != l.IsOn(i)) l.SetOn(i, on ? 1 : 0);
  }
}

void TdlgLingrf::showEvent(QShowEvent* e)
{
  // Loads the settings at the first show; a later show keeps what has been edited.
  if (!Shown_) FormShow();
  QDialog::showEvent(e);
}

void TdlgLingrf::FormShow()
{
  Shown_ = true;
  TTimeGraphSettings& s = LgfSettings();
  RepairGraphSettings(s);
  THorBasis* radix = Graph_ ? Graph_->Horoscope() : nullptr;
  // Without a chart, or with an unknown birth time, kind 0 is the one type on offer. The set is in
  // place before SetTyp selects the stored kind.
  dgbBerechnung->SetAllowedTypes(radix && radix->IsTimeKnown() ? KindSet({0, 1, 2, 4, 6, 9}) : KindSet({0}));
  Formulas = s.FormulaLines;
  FillList(cklbFormeln, Formulas);
  Files = s.PlotFiles;
  TLgfStrings files(Files);
  // The shown title is the bare file name, taken anew from the path whatever title was stored.
  for (int i = 0; i < files.Count(); ++i)
    files.SetTitle(i, QFileInfo(QString::fromStdString(PlotFilePath(files.GetSource(i)))).fileName().toStdString());
  FillList(cklbDateien, Files);
  cklbDateien->SetColumns(files.Count() > 4 ? 2 : 1);
  dgbBerechnung->SetTyp(static_cast<uint8_t>(BoxKindOf(s.Calculation)));
  if (CParameter* p = Parameter()) dgbBerechnung->SetGradKey(std::fabs(p->Main.Entry.DegreeDirectionKey));
  const double today = TodayJD();
  zgbZeitraum->SetAgeEnabled(radix != nullptr);
  if (radix) zgbZeitraum->SetBirthDate(radix->GetBirthTime().GetJulianDay());
  // The period is stored as days around today: 30 before means a start at today - 30. OKBtnClick
  // undoes the same sums.
  zgbZeitraum->SetStartDate(today - s.DaysBefore);
  zgbZeitraum->SetEndDate(today + s.DaysAfter);
  ckXGrid->setChecked(s.ShowXGrid);
  ckYGrid->setChecked(s.ShowYGrid);
  Radix = s.RadixLines;
  Running = s.RunningLines;
  FillList(cklbRadix, Radix);
  FillList(cklbLaufende, Running);
  // Splits the signed divisor into size and direction: -4 shows as 4 counted from above. A 0 would
  // show as 1 from above, since the spin box starts at 1.
  edTeiler->setValue(std::abs(s.Divisor));
  cbYRichtung->setCurrentIndex(s.Divisor <= 0 ? 1 : 0);
  RepeatValue = s.Repetition;
  cbRepeat->setEditText(QString::fromStdString(RepeatText(RepeatValue)));
  Changes.PlotFiles = false;
}

void TdlgLingrf::cklbChange(QListWidget* list)
{
  TLinePropGroupBox* box = BoxOf(list);
  std::vector<std::string>& lines = LinesOf(list);
  TLgfStrings l(lines);
  const int row = list->currentRow();
  int type = 0;
  if (list == cklbDateien) {
    Panel1->clear();
    if (row >= 0 && row < l.Count()) {
      // The file is scanned on each call for a valid row, so a tick also reads it again and the
      // preview follows its present content.
      const TPlotScan scan = ScanPlotFile(PlotFilePath(l.GetSource(row)));
      type = scan.Type;
      std::vector<std::string> preview;
      FormatPlotScan(scan, &preview);
      std::string text;
      for (size_t i = 1; i < preview.size(); ++i) text += (i > 1 ? "\n" : "") + preview[i];
      Panel1->setPlainText(QString::fromStdString(text));
    }
  }
  if (row < 0 || row >= l.Count()) {
    box->setTitle("Linieneigenschaften");
    if (list == cklbDateien) stDatei->clear();
    box->setEnabled(false);
    return;
  }
  // Lines of the other lists always have a pen to edit; for a plot file it depends on the scanned
  // type, and types other than 0, 1 and 4 leave the box disabled.
  box->setEnabled(list != cklbDateien || type == 0 || type == 1 || type == 4);
  if (list == cklbDateien) {
    box->setTitle("Linieneigenschaften von");
    stDatei->setText(QString::fromStdString("\"" + l.GetTitle(row) + "\""));
  } else {
    box->setTitle(QString::fromStdString("Linieneigenschaften \"" + l.GetSource(row) + "\""));
  }
  // LineStyleChanged writes all three pen values at once. If it ran after the colour was set, the
  // style and width still in the box from the previous row would overwrite those of this row, so
  // the callback is taken out until all three are loaded.
  auto saved = box->OnChange;
  box->OnChange = nullptr;
  box->SetLineColor(l.GetColor(row));
  box->SetLineStyle(static_cast<uint8_t>(l.GetStyle(row)));
  box->SetLineWidth(static_cast<uint8_t>(l.GetWidth(row)));
  box->OnChange = saved;
}

void TdlgLingrf::LineStyleChanged(QListWidget* list)
{
  const int row = list->currentRow();
  TLgfStrings l(LinesOf(list));
  if (row < 0 || row >= l.Count()) return;
  TLinePropGroupBox* box = BoxOf(list);
  l.SetWidth(row, box->GetLineWidth());
  l.SetStyle(row, box->GetLineStyle());
  l.SetColor(row, box->GetLineColor());
  list->viewport()->update();
}

void TdlgLingrf::btNeuClick()
{
  TdlgAkgLinie editor(this);
  if (editor.Execute() != mrOk) return;
  Formulas.push_back("1," + editor.edTitel->text().toStdString() + "," + editor.edFormel->text().toStdString() + ",0,0,1");
  auto* item = new QListWidgetItem(cklbFormeln);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Checked);
  // The string was appended before the item, so cklbChange finds the new line when this makes its
  // row current.
  cklbFormeln->setCurrentRow(cklbFormeln->count() - 1);
}

void TdlgLingrf::btEditClick()
{
  const int row = cklbFormeln->currentRow();
  TLgfStrings l(Formulas);
  if (row < 0 || row >= l.Count()) return;
  TdlgAkgLinie editor(this);
  editor.edTitel->setText(QString::fromStdString(l.GetTitle(row)));
  editor.edFormel->setText(QString::fromStdString(l.GetSource(row)));
  if (editor.Execute() != mrOk) return;
  l.SetTitle(row, editor.edTitel->text().toStdString());
  l.SetSource(row, editor.edFormel->text().toStdString());
  // The item is unchanged and the delegate draws from the string, so the repaint has to be
  // requested.
  cklbFormeln->viewport()->update();
}

void TdlgLingrf::btDelClick(QListWidget* list)
{
  std::vector<std::string>& lines = LinesOf(list);
  const int row = list->currentRow();
  if (row < 0 || row >= static_cast<int>(lines.size())) return;
  lines.erase(lines.begin() + row);
  // The item no longer belongs to the list once taken, so it is deleted here. Its string is
  // already gone, which keeps row numbers and strings in step.
  delete list->takeItem(row);
  if (list == cklbDateien && list->count() <= 6) cklbDateien->SetColumns(1);
  list->setCurrentRow(std::min(row, list->count() - 1));
  // Called directly because the row number may stay the same while another line has moved up into
  // it, and then setCurrentRow signals nothing. For an emptied list the row is -1 and the pen box
  // is disabled.
  cklbChange(list);
}

void TdlgLingrf::AddPlotFiles(const QStringList& chosen)
{
  for (const QString& name : chosen) {
    const std::string file = name.toStdString();
    // The search runs again for each name, so a file added earlier in this call counts as known
    // too. A duplicate is reported and the remaining names still go in.
    TLgfStrings l(Files);
    bool known = false;
    // Paths keep their case; the same file is found by its canonical path.
    for (int i = 0; i < l.Count() && !known; ++i) known = SamePlotFile(l.GetSource(i), file);
    if (known) {
      ConfirmBox("Datei \"" + file + "\" ist bereits ausgewählt.", mtWarning, mbOK);
      continue;
    }
    Files.push_back("1," + QFileInfo(name).fileName().toStdString() + "," + file + ",0,0,1");
    auto* item = new QListWidgetItem(cklbDateien);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    if (cklbDateien->count() > 4) cklbDateien->SetColumns(2);
    cklbDateien->setCurrentRow(cklbDateien->count() - 1);
  }
}

void TdlgLingrf::btNeu1Click()
{
  TOpenPlotDialog dialog(this);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setDirectory(QString::fromStdString(LgfSettings().PlotFolder));
  if (RunModalDialog("TOpenPlotDialog", &dialog, [&dialog] { return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel; }) != mrOk)
    return;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return;
  // Goes into the settings at once, so the folder is remembered even when the dialog is cancelled
  // later.
  LgfSettings().PlotFolder = QFileInfo(chosen.first()).absolutePath().toStdString() + "/";
  AddPlotFiles(chosen);
}

void TdlgLingrf::btEdit1Click()
{
  const int row = cklbDateien->currentRow();
  TLgfStrings l(Files);
  if (row < 0 || row >= l.Count()) return;
  TdlgEdit editor(this);
  editor.SetFileName(PlotFilePath(l.GetSource(row)));
  editor.Execute();
  // Editing may change the content of the file while its line stays the same, which the comparison
  // in OKBtnClick cannot see. The flag is raised whatever the editor returns.
  Changes.PlotFiles = true;
}

void TdlgLingrf::btSortClick()
{
  // FillList sets the ticks anew from the strings, so the present ones must be stored first.
  StoreChecks(cklbDateien);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Orders by field 1, the title, without regard to case; equal titles keep their order.
  std::stable_sort(Files.begin(), Files.end(), [&](const std::string& a, const std::string& b) {
    return collator.compare(QString::fromStdString(LgfFields(a)[1]).toUpper(), QString::fromStdString(LgfFields(b)[1]).toUpper()) < 0;
  });
  FillList(cklbDateien, Files);
}

void TdlgLingrf::cbRepeatExit()
{
  // Unreadable text leaves RepeatValue as it was, and the field is then rewritten from it, so the
  // last valid offset comes back.
  ParseRepeatText(cbRepeat->currentText().toStdString(), RepeatValue);
  const QSignalBlocker block(cbRepeat);
  cbRepeat->setEditText(QString::fromStdString(RepeatText(RepeatValue)));
}

void TdlgLingrf::accept()
{
  OKBtnClick();
  QDialog::accept();
}

void TdlgLingrf::OKBtnClick()
{
  // Taking the focus makes a field still being edited finish its input before the values are read.
  OKBtn->setFocus();
  cbRepeatExit();
  TTimeGraphSettings& s = LgfSettings();
  const double today = TodayJD();
  // Rounds to whole days, so a difference of 29.9999 counts as 30 and does not pass for a changed
  // period.
  const auto before = static_cast<int32_t>(std::nearbyint(today - zgbZeitraum->GetStartDate()));
  const auto after = static_cast<int32_t>(std::nearbyint(zgbZeitraum->GetEndDate() - today));
  // The comparison must come before the two assignments, or no change would be noticed. The same
  // order holds for the settings below.
  if (before != s.DaysBefore || after != s.DaysAfter) Changes.Period = true;
  s.DaysBefore = before;
  s.DaysAfter = after;
  if (ckXGrid->isChecked() != s.ShowXGrid || ckYGrid->isChecked() != s.ShowYGrid) Changes.YRange = true;
  s.ShowXGrid = ckXGrid->isChecked();
  s.ShowYGrid = ckYGrid->isChecked();
  const int kind = ChartKindOf(dgbBerechnung->GetTyp(), s.Calculation);
  if (kind != s.Calculation) Changes.Kind = true;
  s.Calculation = kind;
  // Any key, start formula or direction that differs counts as a change of kind, even when the
  // chart kind itself stays.
  auto store = [this](auto& field, auto value) {
    if (field != value) Changes.Kind = true;
    field = value;
  };
  const uint8_t direction = dgbBerechnung->GetRichtung() == 1 ? 1 : 0;
  if (CParameter* p = Parameter()) {
    TEntryDefaults& e = p->Main.Entry;
    // Stores the key that belongs to the chosen kind; edits to the keys of other kinds are
    // dropped.
    switch (kind) {
      case 5: store(e.SolarArcKey, dgbBerechnung->GetSonnenbogenKey()); break;
      case 7: case 33: case 34: case 35: case 36: store(e.PrimaryKey, dgbBerechnung->GetPrimaerKey()); break;
      case 9: store(e.DegreeDirectionKey, dgbBerechnung->GetGradKey()); break;
      case 14:
        store(e.MultiKey, dgbBerechnung->GetMultiKey());
        // Tests the key just stored, so the start formula is kept when the new choice is 3 and
        // ignored for other keys.
        if (e.MultiKey == 3 && dgbBerechnung->GetMultiText() != e.MultiStart) store(e.MultiStart, dgbBerechnung->GetMultiText());
        break;
      default: break;
    }
  }
  store(s.Direction, direction);
  // The ticks have to reach the strings before the comparisons below, or a line merely switched on
  // or off would go unnoticed.
  for (QListWidget* l : {cklbLaufende, cklbFormeln, cklbDateien, cklbRadix}) StoreChecks(l);
  if (Formulas != s.FormulaLines) Changes.Formulas = true;
  s.FormulaLines = Formulas;
  if (!Changes.PlotFiles && Files != s.PlotFiles) Changes.PlotFiles = true;
  s.PlotFiles = Files;
  const bool fromAbove = cbYRichtung->currentIndex() == 1;
  // A new divisor or direction counts as a change of the radix lines too. It is compared with the
  // old s.Divisor, so that may be overwritten only further down.
  if (!(Radix == s.RadixLines && edTeiler->value() == std::abs(s.Divisor) && fromAbove == (s.Divisor < 0)))
    Changes.RadixLines = true;
  s.RadixLines = Radix;
  if (Running != s.RunningLines) Changes.Running = true;
  s.RunningLines = Running;
  // Joins size and direction again: 4 from above is stored as -4.
  const int divisor = fromAbove ? -edTeiler->value() : edTeiler->value();
  if (divisor != s.Divisor || RepeatValue != s.Repetition) Changes.YRange = true;
  s.Divisor = divisor;
  s.Repetition = RepeatValue;
}
