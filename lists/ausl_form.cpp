/*
 * Shows the results of the event list engine in an MDI window with one tab and one list view per
 * entry of kPages. The engine calculates and reports through callbacks; LayoutList then measures
 * the columns and refills the page's model, while the delegate draws each row from the engine's
 * own lines. Page changes and the option, orb, planet and font commands hold or stop the
 * calculation through RunListCalculation, change their settings and let it go on or start anew.
 * Much of this acts on Engine.ListType, CurrentListBox and CurrentStopButton, which have to name
 * the same page.
 */
#include "lists/ausl_form.h"

#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "core/canvas.h"
#include "core/dialogs.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/frame_lines.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/hot_keys.h"
#include "data/ui/main_window.h"
#include "lists/events.h"
#include "lists/list_dialogs.h"
#include "lists/list_hooks.h"
#include "lists/calendar_page.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QListView>
#include <QMdiArea>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Set by the constructor and cleared by the destructor, so Instance() returns null while there is
// no window.
TAuslForm* gInstance = nullptr;

// The pages the window offers, in tab order (the primary, axis-contact and
// progression kinds keep their types but have no page).
struct TPageDef {
  int Type;
  const char* Caption;
  const char* ListName;
};
// The position here is the tab index, because the constructor builds the pages in this order. It
// also ends the names of the tool buttons: ltCalendar is page 2 and ltRhythm page 3, which the
// fixed names "sbSort2" and "sbAspOrb3" in BuildPage rely on.
constexpr TPageDef kPages[] = {
    {ltTransit, "Transite", "lbTransit"},
    {ltDirection, "Direktionen", "lbDirektion"},
    {ltCalendar, "Kalenderliste", "lbMundan"},
    {ltRhythm, "Rhythmus-Liste", "lbRhythmus"},
    {ltDasa, "Dasa-Liste", "lbDasa"},
};


// Draws the result line of a row (not the item's copy) at the tab stops of
// its list type.
class TEventLineDelegate : public QStyledItemDelegate {
public:
  TEventLineDelegate(TAuslForm& form, int type, QObject* parent) : QStyledItemDelegate(parent), Form_(form), Type_(type) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    TObjectList& lines = Form_.Engine.Result(Type_);
    // The engine's result can be shorter than the model until the next LayoutList, so a row
    // without a line is skipped.
    if (index.row() >= lines.GetCount()) return;
    const QWidget* view = option.widget;
    TCanvas canvas(*painter);
    const int32_t back = ColourValueOf(option.palette.color(QPalette::Base));
    canvas.SetPenColour(back);
    canvas.SetBrushColour(back);
    // QRect::right() is left + width - 1, so adding 1 passes the edge just past the row: 100 for a
    // row 100 pixels wide that starts at 0.
    canvas.FillRect(option.rect.left(), option.rect.top(), option.rect.right() + 1, option.rect.bottom() + 1);
    // LayoutList measures the tab stops with this same font; with another one the text would not
    // fit the columns.
    if (view) canvas.SetFont(ListCanvasFont(*view));
    canvas.SetFontColour(ColourValueOf(option.palette.color(QPalette::ButtonText)));
    // The frame lines of a row (the rule under the column heading) are
    // collected while it is drawn and joined within the row.
    if (!MarkupLineElements) MarkupLineElements = std::make_unique<TLineElements>();
    // The collection is shared, so what an earlier drawing left in it goes first.
    MarkupLineElements->Clear();
    MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours | kDrawCollectFrameLines;
    DrawTabbedText(canvas, option.rect.left(), option.rect.top(), Form_.Engine.Tabs(Type_), lines.Get(index.row()));
    // The flags are shared by whatever draws markup, so they hold for this one row only.
    MarkupDrawFlags = 0;
    if (MarkupLineElements->Count() > 0) {
      const int w = std::max(1, canvas.TextHeight("W"));
      // The factor is row height by text height, for example 18 / 15 = 1.2. The lower bound of 1
      // on the text height prevents a division by zero.
      MarkupLineElements->RowFactor = static_cast<double>(option.rect.height()) / w;
      MarkupLineElements->LineWidth = 1;
      MarkupLineElements->Draw(canvas, 1);
      // The collection outlives this row, so the width goes back to 4 and the lines are cleared.
      MarkupLineElements->LineWidth = 4;
      MarkupLineElements->Clear();
    }
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
  {
    // The font height is negative, hence abs: a font of 13 pixels gives -13 and a row of 15
    // pixels. The same 15 is used when there is no widget to ask.
    const int height = option.widget ? std::abs(ListCanvasFont(*option.widget).Height) + 2 : 15;
    // Two columns share the view's width.
    if (const auto* view = qobject_cast<const QListView*>(option.widget); view && view->isWrapping())
      return {std::max(Form_.ListWidth, view->viewport()->width() / 2 - 4), height};
    return {Form_.ListWidth, height};
  }

private:
  // Packs red into the lowest byte: red 0x10, green 0x20 and blue 0x30 give 0x302010.
  static int32_t ColourValueOf(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
  TAuslForm& Form_;
  int Type_;
};

}  // namespace

TCanvasFont ListCanvasFont(const QWidget& w)
{
  const QFont f = w.font();
  TCanvasFont font;
  font.Name = f.family().toStdString();
  // A negative height stands for a size in pixels. pixelSize() is -1 for a font set in points,
  // which is then converted with the screen's resolution: 10 points at 96 dpi are 10 * 96 / 72 =
  // 13.3, so -13.
  font.Height = f.pixelSize() > 0 ? -f.pixelSize() : -static_cast<int>(std::lround(f.pointSizeF() * w.logicalDpiY() / 72.0));
  return font;
}

int TEventListModel::rowCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : static_cast<int>(Items_.size());
}

// The delegate does not use this text, since it draws the engine's lines. It serves the view's
// other needs, such as finding a row by typing.
QVariant TEventListModel::data(const QModelIndex& index, int role) const
{
  if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= rowCount()) return {};
  return QString::fromStdString(StripInfoPieces(Items_[static_cast<size_t>(index.row())]));
}

void TEventListModel::Clear()
{
  // A reset makes the view drop its selection and scroll position, so an empty model is left
  // alone.
  if (Items_.empty()) return;
  beginResetModel();
  Items_.clear();
  endResetModel();
}

// Brings the copy in line with the first count lines, which must exist, by removing, changing and
// adding rows. Unlike a reset this lets the view keep its selection and scroll position while a
// running calculation adds lines.
void TEventListModel::Refill(TStringList& lines, int count)
{
  const int old = rowCount();
  // Surplus rows go from the end: from 5 rows to 3, rows 3 and 4 are removed.
  if (count < old) {
    beginRemoveRows({}, count, old - 1);
    Items_.resize(static_cast<size_t>(count));
    endRemoveRows();
  }
  int firstChanged = -1, lastChanged = -1;
  for (int i = 0; i < std::min(count, old); ++i) {
    const std::string& line = lines.Get(i);
    if (Items_[static_cast<size_t>(i)] == line) continue;
    Items_[static_cast<size_t>(i)] = line;
    if (firstChanged < 0) firstChanged = i;
    lastChanged = i;
  }
  // One signal covers the span from the first to the last changed row, including unchanged rows
  // between them.
  if (firstChanged >= 0) emit dataChanged(index(firstChanged), index(lastChanged));
  // New rows are appended: from 3 rows to 5, rows 3 and 4 are inserted.
  if (count > old) {
    beginInsertRows({}, old, count - 1);
    for (int i = old; i < count; ++i) Items_.push_back(lines.Get(i));
    endInsertRows();
  }
}

TAuslForm* TAuslForm::Instance() { return gInstance; }

TAuslForm::TAuslForm()
{
  gInstance = this;
  setObjectName(QStringLiteral("AuslForm"));
  // Closing destroys the window, which is why methods that open a dialog check with a QPointer
  // whether it still exists afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Auslösungen"));
  auto* content = new QWidget(this);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  TabbedNotebook1 = new QTabWidget(content);
  TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));
  // One row of tabs.
  TabbedNotebook1->tabBar()->setExpanding(false);
  TabbedNotebook1->setUsesScrollButtons(true);
  layout->addWidget(TabbedNotebook1);
  setWidget(content);
  for (const TPageDef& p : kPages) BuildPage(p.Type, QString::fromUtf8(p.Caption));
  CurrentListBox = ListBox(ltCalendar);
  // The calendar's box keeps the lists' font; the helper moves with the
  // current box.
  AttachExtBasis(CurrentListBox, 0, 413, "Ausloesung", kEbFont);
  for (const TPage& p : Pages_)
    if (p.List != CurrentListBox) p.List->setFont(CurrentListBox->font());
  PrepareDialog(this);

  // The engine reports back through these callbacks. They hold a plain pointer to this window, and
  // the destructor stops the engine before anything else.
  Engine.OnRelayout = [this] { scrlAusloesungResize(); };
  Engine.OnRunState = [this](bool running) {
    if (CurrentStopButton) CurrentStopButton->setEnabled(running);
  };
  Engine.OnOptionsRequested = [this] { OptionsRequested(); };
  Engine.OnError = [](const std::string& message) {
    ShowMessageForm("", message, mtError, false, 0, "", 0, mbOK);
  };
  // Types count from 1. AskOptions makes the first visit to a page request its options, and a
  // cleared Stopped lets the page start calculating.
  for (int t = 1; t < kListTypeCount; ++t) {
    Engine.State(t).AskOptions = 1;
    Engine.State(t).Stopped = 0;
  }
  if (TEventListKind* k = Engine.Kind(ltTransit)) k->RepairSettings();
  for (int t = 1; t < kListTypeCount; ++t) Engine.InitListPeriod(t, 2);

  HotKeys_ = new THotKeys(this);
  // The argument goes on to the orb dialog hook: 6 is what the "Orben" button passes, 1 what the
  // "Radix-Orben" button passes.
  HotKeys_->AddKey(QKeyCombination(Qt::AltModifier, Qt::Key_1), [this](const THotKey&) { sbAspOrbClick(6); });
  HotKeys_->AddKey(QKeyCombination(Qt::AltModifier, Qt::Key_2), [this](const THotKey&) { sbAspOrbClick(1); });
  HotKeys_->AddKey(QKeyCombination(Qt::AltModifier, Qt::Key_F2), [this](const THotKey&) { sbPlanetenClick(); });
  HotKeys_->AddKey(QKeyCombination(Qt::AltModifier, Qt::Key_Return), [this](const THotKey&) { sbOptionenClick(); });
  HotKeys_->AddKey(QKeyCombination(Qt::Key_Escape), [this](const THotKey&) { EscapePressed(); });
  HotKeys_->AddKey(QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown), [this](const THotKey&) { NextPage(1); });
  HotKeys_->AddKey(QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp), [this](const THotKey&) { NextPage(-1); });
  HotKeys_->AddKey(QKeyCombination(Qt::ControlModifier, Qt::Key_P), [this](const THotKey&) { sbDruckClick(); });
  HotKeys_->AddKey(QKeyCombination(Qt::ControlModifier, Qt::Key_S), [this](const THotKey&) { sbSaveAsClick(); });
  HotKeys_->OnKeyDown = [this](QKeyEvent& event) { return FormKeyDown(event); };

  // Connected after the pages are built, because adding the first tab already changes the current
  // page and would otherwise start a calculation in a half-built window.
  connect(TabbedNotebook1, &QTabWidget::currentChanged, this, [this](int page) {
    bool allow = true;
    TabbedNotebook1Change(page, allow);
  });
}

TAuslForm::~TAuslForm()
{
  Engine.StopNow();
  // With no list type, scrlAusloesungResize returns at once should it still be called.
  Engine.ListType = ltNone;
  ReleaseExtBasis(CurrentListBox);
  ReleaseExtBasis(this);
  // Another window may have registered itself meanwhile; its entry must stay.
  if (gInstance == this) gInstance = nullptr;
}

void TAuslForm::BuildPage(int type, const QString& caption)
{
  TPage page;
  page.Type = type;
  page.Widget = new QWidget;
  auto* layout = new QVBoxLayout(page.Widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* panel = new QWidget(page.Widget);
  const int n = PageOfType(type);
  panel->setObjectName(QStringLiteral("pnTool%1").arg(n));
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(2, 2, 2, 2);
  // Creates a button and appends it to the tool row, so the order of the calls below is the order
  // on screen. The panel owns the buttons.
  auto button = [&](const QString& name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(panel);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    row->addWidget(b);
    return b;
  };
  connect(button(QStringLiteral("sbOptionen%1").arg(n), QStringLiteral("Optionen"), QStringLiteral("Optionen - Alt+Enter")),
          &QToolButton::clicked, this, [this] { sbOptionenClick(); });
  if (type == ltTransit || type == ltDirection) {
    connect(button(QStringLiteral("sbAspOrbW%1").arg(n), QStringLiteral("Radix-Orben"),
                   QStringLiteral("Radix-Aspektorben - Alt+2")),
            &QToolButton::clicked, this, [this] { sbAspOrbClick(1); });
    connect(button(QStringLiteral("sbAspOrb%1").arg(n), QStringLiteral("Orben"), QStringLiteral("Aspektorben - Alt+1")),
            &QToolButton::clicked, this, [this] { sbAspOrbClick(6); });
  }
  if (type == ltRhythm) {
    connect(button(QStringLiteral("sbAspOrb3"), QStringLiteral("Orben"), QStringLiteral("Aspektorben - Alt+1")),
            &QToolButton::clicked, this, [this] { sbAspOrb3Click(); });
    connect(button(QStringLiteral("sbPlaneten"), QStringLiteral("Planeten"), QStringLiteral("Planetenauswahl - Alt+F2")),
            &QToolButton::clicked, this, [this] { sbPlanetenClick(); });
  }
  if (type == ltCalendar) {
    auto* sort = button(QStringLiteral("sbSort2"), QStringLiteral("Sortieren"), QStringLiteral("Sortieren"));
    sort->setCheckable(true);
    connect(sort, &QToolButton::toggled, this, [this, sort](bool down) { CalendarSortClicked(*this, sort, down); });
  }
  connect(button(QStringLiteral("sbDruck%1").arg(n), QStringLiteral("Druck"), QStringLiteral("Druck - Strg+P")),
          &QToolButton::clicked, this, [this] { sbDruckClick(); });
  connect(button(QStringLiteral("sbFont%1").arg(n), QStringLiteral("Font"), QStringLiteral("Font")),
          &QToolButton::clicked, this, [this] { sbFontClick(); });
  page.Stop = button(QStringLiteral("sbStop%1").arg(n), QStringLiteral("Stop"), QStringLiteral("Berechnung abbrechen"));
  // Enabled only while a calculation runs, by ShowList and the engine's OnRunState callback.
  page.Stop->setEnabled(false);
  connect(page.Stop, &QToolButton::clicked, this, [this] { sbStopClick(); });
  page.Columns = button(QStringLiteral("sbSpalte%1").arg(n), QStringLiteral("Spalten"), QStringLiteral("Spalten ein/ausschalten"));
  page.Columns->setCheckable(true);
  // The button is captured by value, since page is a local variable that is gone when the click
  // arrives.
  connect(page.Columns, &QToolButton::toggled, this, [this, b = page.Columns] { sbSpalte5Click(b); });
  // The calendar saves in the list formats, the other pages as RTF.
  if (type == ltCalendar)
    connect(button(QStringLiteral("sbSaveAs"), QStringLiteral("Speichern"), QStringLiteral("Speichern unter ... - Strg+S")),
            &QToolButton::clicked, this, [this] { sbSaveAsClick(); });
  else
    connect(button(QStringLiteral("sbSaveAs%1").arg(n), QStringLiteral("Speichern"),
                   QStringLiteral("Speichern unter ... - Strg+S")),
            &QToolButton::clicked, this, [this] { sbSaveAs5Click(); });
  connect(button(QStringLiteral("sbWord%1").arg(n), QStringLiteral("RTF"), QStringLiteral("Liste in RTF-Editor öffnen")),
          &QToolButton::clicked, this, [this] { sbWord6Click(); });
  button(QStringLiteral("sbHelp%1").arg(n), QStringLiteral("?"), QString())->setProperty("tag", -1000);
  row->addStretch(1);
  layout->addWidget(panel);

  page.List = new QListView(page.Widget);
  for (const TPageDef& p : kPages)
    if (p.Type == type) page.List->setObjectName(QString::fromLatin1(p.ListName));
  // The view then takes one row's size for all rows, which saves asking the delegate for each line
  // of a long list. It requires sizeHint not to depend on the row.
  page.List->setUniformItemSizes(true);
  page.List->setSelectionMode(QAbstractItemView::SingleSelection);
  page.List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(10);
  page.List->setFont(font);
  // The list owns both its model and its delegate, so the copied TPage entries need no cleanup.
  page.Model = new TEventListModel(page.List);
  page.List->setModel(page.Model);
  page.List->setItemDelegate(new TEventLineDelegate(*this, type, page.List));
  connect(page.List->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this, box = page.List] { KeepSelectionInView(box); });
  layout->addWidget(page.List, 1);
  TabbedNotebook1->addTab(page.Widget, caption);
  Pages_.push_back(page);
}

// Gives -1 for the kinds that have no page.
int TAuslForm::PageOfType(int type)
{
  for (int i = 0; i < static_cast<int>(std::size(kPages)); ++i)
    if (kPages[i].Type == type) return i;
  return -1;
}

int TAuslForm::HelpContextOfType(int type)
{
  switch (type) {
    case ltTransit: return 404;
    case ltDirection: return 1010;
    case ltCalendar: return 1321;
    case ltAxes: return 508;
    case ltRhythm: return 1311;
    case ltPrimary: return 505;
    case ltProgression: return 3040;
    case ltDasa: return 1327;
    default: return 0;
  }
}

int TAuslForm::TypeOfPage(int page)
{
  // An index outside the table, such as the -1 of an empty tab widget, gives ltNone, which callers
  // take as "nothing to do".
  return page >= 0 && page < static_cast<int>(std::size(kPages)) ? kPages[page].Type : ltNone;
}

// Null for a kind without a page. ShowList and LayoutList check this result before they use
// Model(type), which is found in the same entry.
QListView* TAuslForm::ListBox(int type) const
{
  for (const TPage& p : Pages_)
    if (p.Type == type) return p.List;
  return nullptr;
}

TEventListModel* TAuslForm::Model(int type) const
{
  for (const TPage& p : Pages_)
    if (p.Type == type) return p.Model;
  return nullptr;
}

int TAuslForm::CurrentPage() const { return TabbedNotebook1->currentIndex(); }

void TAuslForm::ShowPage(int page)
{
  // Pages without a tab (primary, axis contacts, progressions) are not offered.
  if (TypeOfPage(page) == ltNone) return;
  // Setting the index that is already current sends no signal, so the change handler is called
  // directly to restart the page.
  if (page == TabbedNotebook1->currentIndex()) {
    bool allow = true;
    TabbedNotebook1Change(page, allow);
  } else {
    TabbedNotebook1->setCurrentIndex(page);
  }
}

void TAuslForm::TabbedNotebook1Change(int page, bool& allowChange)
{
  allowChange = true;
  const int type = TypeOfPage(page);
  if (type == ltNone) return;
  SetHelpContextAll(this, HelpContextOfType(type));
  // The old list is stopped while Engine.ListType still names it. The new type must be set before
  // InitListPeriod, because the LayoutList call at its end goes by Engine.ListType and not by an
  // argument.
  Engine.RunListCalculation(1);
  Engine.StopNow();
  Engine.ListType = static_cast<uint8_t>(type);
  InitListPeriod(type, 0);
  if (Engine.State(type).AskOptions) Engine.OpenOptionsAfterRun = 1;
  // A list the user stopped, or whose options were cancelled, does not start by itself when its
  // page comes back.
  if (!Engine.State(type).Stopped) Engine.PostStart();
  ApplyCaption();
}

void TAuslForm::InitListPeriod(int type, int kind)
{
  Engine.InitListPeriod(type, kind);
  // Kinds 0 and 1 come from a page change or a confirmed setting and also renew the view. Resets
  // with kind 2 go straight to the engine and leave the view alone.
  if (kind == 0 || kind == 1) ShowList(type);
}

void TAuslForm::ShowList(int type)
{
  QListView* box = ListBox(type);
  if (!box) return;
  for (const TPage& p : Pages_)
    if (p.Type == type) {
      // OnRunState reaches only CurrentStopButton, so the button of the page being left has to be
      // disabled here.
      if (CurrentStopButton && CurrentStopButton != p.Stop) CurrentStopButton->setEnabled(false);
      CurrentStopButton = p.Stop;
      CurrentStopButton->setEnabled(Engine.Running());
    }
  if (CurrentListBox != box) TransferExtBasis(CurrentListBox, box);
  CurrentListBox = box;
  // Emptying the model first drops the old selection and scroll position; LayoutList then fills in
  // what the engine holds.
  Model(type)->Clear();
  LayoutList();
}

void TAuslForm::scrlAusloesungResize()
{
  if (Engine.ListType == ltNone) return;
  LinesShown = 0;
  LayoutList();
  Engine.LinesAdded = 0;
}

void TAuslForm::LayoutList()
{
  const int type = Engine.ListType;
  QListView* box = ListBox(type);
  if (type == ltNone || !box) return;
  TTabListe& tabs = Engine.Tabs(type);
  // The stops are measured anew from the present lines, since new lines or another font can change
  // the column widths.
  tabs.Clear();
  TObjectList& lines = Engine.Result(type);
  TCanvas canvas(*box->viewport(), TCanvas::kMeasureOnly);
  canvas.SetFont(ListCanvasFont(*box));
  ListWidth = MeasureColumnsNarrow(canvas, tabs, lines);
  FillAlignWidthsAll(tabs, lines, kAlignCentre | kAlignRight);
  LineHeight = static_cast<int>(std::lround(canvas.TextHeight("W") * 1.4));
  // Lines that are just "2" are cut off at the end but kept in between: A, "2", B, "2", "2" gives
  // LinesShown = 3. If nothing else is there, the list is empty.
  LinesShown = 0;
  for (int i = lines.GetCount() - 1; i >= 0; --i)
    if (lines.Get(i) != "2") {
      LinesShown = i + 1;
      break;
    }
  Model(type)->Refill(lines, LinesShown);
  // ListWidth goes into sizeHint, so a view in two columns has to be laid out again.
  if (box->isWrapping()) ApplyColumns(box, true);
  // Refill reports changed rows only, but new tab stops also move the text of unchanged ones.
  box->viewport()->update();
}

void TAuslForm::KeepSelectionInView(QListView* box)
{
  // A selection scrolled out of view comes back to the top row, so that the
  // keys move on from what is shown.
  if (!box) return;
  const QModelIndex top = box->indexAt(QPoint(1, 1));
  const QModelIndex current = box->currentIndex();
  if (!top.isValid() || !current.isValid()) return;
  const int rowHeight = std::max(1, box->sizeHintForRow(0));
  // sizeHintForRow can return -1, hence the lower bound of 1 above. A height of 300 with rows of
  // 15 gives 20, so with row 10 on top a selection in rows 10 to 30 stays; the extra row allows
  // for one that is partly visible.
  const int visible = box->viewport()->height() / rowHeight;
  if (current.row() < top.row() || current.row() > top.row() + visible)
    box->selectionModel()->setCurrentIndex(top, QItemSelectionModel::ClearAndSelect);
}

void TAuslForm::ApplyColumns(QListView* box, bool two)
{
  if (!box) return;
  if (two) {
    // Wrapping from top to bottom begins a new column once the height is used up, and Adjust
    // repeats this whenever the view is resized.
    box->setFlow(QListView::TopToBottom);
    box->setWrapping(true);
    box->setResizeMode(QListView::Adjust);
  } else {
    box->setWrapping(false);
    box->setResizeMode(QListView::Fixed);
  }
  // sizeHint answers differently for a wrapping view, so the layout is redone after the mode is
  // set.
  box->doItemsLayout();
}

void TAuslForm::sbSpalte5Click(QToolButton* sender)
{
  if (!sender || !CurrentListBox) return;
  ApplyColumns(CurrentListBox, sender->isChecked());
}

// Sends plain arrow and page keys to the list when the focus is elsewhere, for example on a tab.
// Returns true only if the key was passed on; a list that has the focus gets its keys without
// help.
bool TAuslForm::FormKeyDown(QKeyEvent& event)
{
  if (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
  switch (event.key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down: break;
    default: return false;
  }
  if (!CurrentListBox || CurrentListBox->hasFocus()) return false;
  CurrentListBox->setFocus(Qt::OtherFocusReason);
  // The key goes on to the list it moved to.
  QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.text());
  QCoreApplication::sendEvent(CurrentListBox, &copy);
  return true;
}

void TAuslForm::ApplyCaption()
{
  QString caption = QStringLiteral("Auslösung:");
  // The calendar and the axis contacts are shown without the name of the chart.
  if (Engine.ListType != ltCalendar && Engine.ListType != ltAxes && Engine.Radix)
    caption += QString::fromStdString(Engine.Radix->DisplayName());
  setWindowTitle(caption);
}

// Takes over the chart and makes the lists that depend on it start anew; a null pointer changes
// nothing.
void TAuslForm::SetHoroskop(std::unique_ptr<THorBasis> horoscope)
{
  if (!horoscope) return;
  // For the same horoscope the present chart and its finished lists stay. The passed object is
  // marked and then destroyed on return.
  if (Engine.Radix && Engine.Radix->IsSameHoroscope(horoscope.get())) {
    THorBasis0::SetStoredSafe(horoscope.get(), 1);
    return;
  }
  Engine.ReplaceRadix(std::move(horoscope));
  Engine.Radix->HouseCusp(1);
  // ltCalendar and ltAxes are missing here, the same two that ApplyCaption shows without the
  // chart's name, so their results are kept.
  for (int t : {ltTransit, ltDirection, ltRhythm, ltProgression, ltPrimary, ltDasa}) {
    Engine.InitListPeriod(t, 2);
    Engine.State(t).AskOptions = 1;
  }
  if (Engine.State(Engine.ListType).AskOptions && Engine.ListType != ltNone) Engine.OpenOptionsAfterRun = 1;
  ApplyCaption();
  LayoutList();
  Engine.RunListCalculation(0);
}

void TAuslForm::ApplyPlanetMenu()
{
  // The point sets of the charts are changed in place below, so no calculation may be using them.
  Engine.StopNow();
  const TEventListDialogHooks& hooks = EventListDialogHooks();
  const uint32_t mask = hooks.PlanetMenuChangeMask ? hooks.PlanetMenuChangeMask() : 0;
  std::vector<int> marked;
  if (auto* running = dynamic_cast<THorBasis*>(Engine.RunningChart.get())) running->ApplyPointSetChanges(mask);
  // A changed point set of the radix affects the rhythm list here; the other kinds are judged by
  // their own planet selections.
  if (Engine.Radix && Engine.Radix->ApplyPointSetChanges(mask)) marked.push_back(ltRhythm);
  auto changed = [&](std::initializer_list<const TPlanetSelection*> selections) {
    // Without the hook no selection counts as changed.
    if (!hooks.PlanetMenuHasChangedSlots) return false;
    for (const TPlanetSelection* s : selections)
      if (hooks.PlanetMenuHasChangedSlots(*s)) return true;
    return false;
  };
  if (const CParameter* p = Parameter()) {
    const TEventSettings& e = p->Main.Events;
    if (changed({&e.TransitRadix, &e.TransitRunning})) marked.push_back(ltTransit);
    if (changed({&e.DirectionRadix, &e.DirectionRunning})) marked.push_back(ltDirection);
    if (changed({&p->Main.Calendar.AspectPlanets, &p->Main.Calendar.RunningPoints})) marked.push_back(ltCalendar);
    if (changed({&p->Main.AxisContacts.AspectPlanets})) marked.push_back(ltAxes);
    if (changed({&p->Main.Progressions.RunningPoints})) marked.push_back(ltProgression);
  }
  // Only the marked lists lose their results and ask for options again; the visible one asks as
  // soon as the engine allows it.
  for (int t : marked) {
    Engine.InitListPeriod(t, 2);
    Engine.State(t).AskOptions = 1;
    if (t == Engine.ListType) Engine.OpenOptionsAfterRun = 1;
  }
  if (!marked.empty()) LayoutList();
  // Runs even if no list was marked, because the calculation was stopped at the top.
  Engine.RunListCalculation(0);
}

void TAuslForm::OptionsRequested() { sbOptionenClick(); }

void TAuslForm::sbOptionenClick()
{
  const int type = Engine.ListType;
  if (type == ltNone) return;
  // The dialog methods share a pattern: a call with 3 before the dialog, one with 4 if it is
  // cancelled, and 1, a new period and 0 if the settings changed.
  Engine.RunListCalculation(3);
  TListDialog made = MakeListSettingsDialog(type, this, Engine);
  if (!made.Dialog) {
    // The kinds without a settings dialog run with their stored settings.
    const bool resume = Engine.ResumeRemembered != 0;
    Engine.RunListCalculation(4);
    if (!resume && !Engine.Running()) {
      InitListPeriod(type, 1);
      Engine.RunListCalculation(0);
    }
    return;
  }
  QDialog* dialog = made.Dialog.get();
  // The dialog is held by made.Dialog and is also a child of this window. If the window is
  // destroyed while the dialog is open, Qt deletes the dialog, and the unique_ptr must let go of
  // it or it would be deleted twice.
  QPointer<QDialog> dialogAlive(dialog);
  Engine.RunListCalculation(1);
  QPointer<TAuslForm> alive(this);
  const int result = RunModalDialog(made.Name, dialog, [dialog] {
    return dialog->exec() == QDialog::Accepted ? mrOk : mrCancel;
  });
  // A window closed meanwhile took its dialog along.
  if (!dialogAlive) (void)made.Dialog.release();
  made.Dialog.reset();
  // From here on members are used, so a destroyed window ends the method.
  if (!alive) return;
  // After a cancel the page does not start by itself when the user returns to it; a later OK lifts
  // this.
  Engine.State(type).Stopped = result == mrCancel ? 1 : 0;
  if (result != mrOk) return;
  InitListPeriod(type, 1);
  Engine.RunListCalculation(0);
}

void TAuslForm::sbAspOrbClick(int page)
{
  if (Engine.ListType != ltTransit && Engine.ListType != ltDirection) return;
  Engine.RunListCalculation(3);
  const auto& hook = EventListDialogHooks().AspectOrbs;
  // A missing hook counts as a cancelled dialog.
  const bool ok = hook && hook(this, page);
  if (!ok) {
    Engine.RunListCalculation(4);
    return;
  }
  Engine.RunListCalculation(1);
  InitListPeriod(Engine.ListType, 1);
  Engine.RunListCalculation(0);
}

void TAuslForm::sbAspOrb3Click()
{
  if (Engine.ListType != ltRhythm) return;
  // Uses 1 and not 3 before the dialog, because there is no way back to the old list: it is
  // rebuilt after either answer.
  Engine.RunListCalculation(1);
  QPointer<TAuslForm> alive(this);
  if (const auto& hook = EventListDialogHooks().AspectOrbs) hook(this, 3);
  if (!alive) return;
  // Whatever the answer: "Übernehmen" stores orbs before a Cancel.
  Engine.RunListCalculation(1);
  InitListPeriod(ltRhythm, 1);
  Engine.RunListCalculation(0);
}

void TAuslForm::sbPlanetenClick()
{
  if (Engine.ListType != ltRhythm) return;
  CParameter* p = Parameter();
  TDisplayState* state = p ? DisplayStateOf(*p) : nullptr;
  const auto& hook = EventListDialogHooks().PlanetSelection;
  if (!state || !hook) return;
  Engine.RunListCalculation(3);
  // The dialog works on a copy, so a cancel leaves the stored selection untouched.
  std::vector<uint8_t> chosen = state->Display.Chart1Points;
  QPointer<TAuslForm> alive(this);
  const bool ok = hook(this, chosen);
  if (!alive) return;
  if (!ok) {
    Engine.RunListCalculation(4);
    return;
  }
  state->Display.Chart1Points = chosen;
  Engine.RunListCalculation(1);
  InitListPeriod(ltRhythm, 1);
  Engine.RunListCalculation(0);
}

void TAuslForm::sbStopClick()
{
  if (!Engine.Running()) return;
  Engine.StopNow();
  Engine.ResumeRemembered = 0;
  // Keeps TabbedNotebook1Change from starting this list again when its page returns, until its
  // options are confirmed.
  Engine.State().Stopped = 1;
}

void TAuslForm::EscapePressed()
{
  if (!Engine.Running()) return;
  // The calculation is held while the question is open; "No" lets it go on with the call with 4.
  Engine.RunListCalculation(3);
  QPointer<TAuslForm> alive(this);
  const int answer = ConfirmBox("Möchten Sie die Berechnung abbrechen?", mtConfirmation, mbYes | mbNo);
  if (!alive) return;
  if (answer == mrYes)
    sbStopClick();
  else
    Engine.RunListCalculation(4);
}

void TAuslForm::sbFontClick()
{
  Engine.RunListCalculation(3);
  const auto& hook = EventListDialogHooks().EditFont;
  QPointer<TAuslForm> alive(this);
  const bool changed = hook && CurrentListBox && hook(CurrentListBox);
  if (!alive) return;
  // The pages share one font, so the others take over what was chosen for the current list.
  if (changed)
    for (const TPage& p : Pages_)
      if (p.List != CurrentListBox) p.List->setFont(CurrentListBox->font());
  scrlAusloesungResize();
  Engine.RunListCalculation(1);
  Engine.RunListCalculation(4);
}

void TAuslForm::NextPage(int delta)
{
  const int count = TabbedNotebook1->count();
  if (count == 0) return;
  // Wraps around at both ends. The remainder of a negative number is negative in C++, so count is
  // added: from page 0 of 5 with delta -1, (-1 + 5) % 5 = 4.
  TabbedNotebook1->setCurrentIndex(((TabbedNotebook1->currentIndex() + delta) % count + count) % count);
}

void TAuslForm::closeEvent(QCloseEvent* event)
{
  // Stops the engine before the window closes and is destroyed.
  Engine.StopNow();
  QMdiSubWindow::closeEvent(event);
}

void InstallEventListWindow()
{
  EventListWindowFactory() = [](QMdiArea& area) -> IEventListWindow* {
    // No owner is kept here: the MDI area becomes the parent, and the window deletes itself when
    // it is closed.
    auto* form = new TAuslForm;
    area.addSubWindow(form);
    AttachExtBasis(form, 0, 412, "Ausloesung", 0);
    // Without an attached helper the window takes nine tenths of the area, but at least 400 by
    // 300: an area of 1000 by 300 gives 900 by 300.
    if (!ExtBasisOf(form)) {
      const QRect client = area.viewport()->rect();
      form->resize(std::max(400, client.width() * 9 / 10), std::max(300, client.height() * 9 / 10));
    }
    form->show();
    area.setActiveSubWindow(form);
    return form;
  };
  EventListTitleFunction() = [](int type) { return EventListTitleOf(type); };
}
