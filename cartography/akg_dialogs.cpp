/*
 * Lets the user edit one formula line in a small dialog and the map's settings in a larger one
 * with four pages. The settings dialog copies the shared settings into its controls, works on its
 * own copy of the box and the preset while it is open, and writes back after OK alone. Extra lines
 * travel as one text "state,title,formula" in the user data of a list item, and the small editor
 * is run on the title and formula cut out of it. Both dialogs check an edit when the focus leaves
 * it, through an event filter, and put the focus back when the text is refused.
 */
#include "cartography/akg_dialogs.h"

#include "cartography/akg_settings.h"
#include "core/canvas.h"
#include "core/dialogs.h"
#include "core/format.h"
#include "core/markup_renderer.h"
#include "core/parse.h"
#include "core/text_services.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/tab_rows.h"
#include "formula/formula_entry.h"
#include "formula/placeholders.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>

#include <cmath>

namespace {

// Takes the pixel size of the widget font, at least 9. Qt reports -1 for a font set in points, and
// then 13 is used: a pixel size of 7 gives a height of -9, a font in points gives -13.
TCanvasFont DialogFont(const QWidget& w)
{
  TCanvasFont font;
  font.Name = w.font().family().toStdString();
  font.Height = -std::max(9, w.font().pixelSize() > 0 ? w.font().pixelSize() : 13);
  return font;
}

// The preview of a title: its placeholders expanded without a horoscope,
// drawn as markup 2 pixels inside a framed box.
class TPreviewBox : public QWidget {
public:
  TPreviewBox(QWidget* parent, QLineEdit*& title) : QWidget(parent), Title_(title) {}

protected:
  // Reads the edit anew on each paint, so the dialog has to call update() when the title changes;
  // nothing here listens to the edit.
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    painter.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom edge one pixel beyond the given size, so the
    // rectangle is made smaller by one to keep the whole frame inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!Title_) return;
    TCanvas canvas(painter);
    canvas.SetFont(DialogFont(*this));
    DrawMarkupText(canvas, 2, 2, ExpandHoroscopePlaceholders(Title_->text().toStdString(), nullptr));
  }

private:
  // A reference to the dialog's pointer variable, not a copy of the pointer: the box follows
  // whatever edit the variable names at paint time.
  QLineEdit*& Title_;
};

// Builds a framed group whose button ids are the indexes of the items. Loading and storing the
// settings rest on these ids, so the order of the items must stay in step with the stored values.
// columns must be at least 1.
QButtonGroup* RadioGroup(QWidget* parent, QLayout* layout, const QString& name, const std::vector<QString>& items,
                         int columns = 1)
{
  auto* box = new QGroupBox(parent);
  box->setObjectName("pn" + name);
  auto* grid = new QGridLayout(box);
  auto* group = new QButtonGroup(parent);
  group->setObjectName(name);
  // Rounds up, and the grid is then filled column by column. Seven items in two columns give (7 +
  // 1) / 2 = 4 rows, so item 4 starts the second column at row 0.
  const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    auto* b = new QRadioButton(items[static_cast<size_t>(i)], box);
    group->addButton(b, i);
    grid->addWidget(b, i % rows, i / rows);
  }
  layout->addWidget(box);
  return group;
}

// The group itself knows no frame, so the box is found as the parent of its first button. The
// group must therefore hold at least one button.
QGroupBox* Titled(QButtonGroup* group, const QString& title)
{
  auto* box = qobject_cast<QGroupBox*>(group->buttons().first()->parentWidget());
  box->setTitle(title);
  return box;
}

// An item of the extra-line list: its title as markup, " = " and its formula
// at least 40 pixels further right.
class TExtraLineDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base class paints the background, the selection and the check box; the items carry no
  // display text, so the title and formula are then drawn beside the box from the entry in the
  // user data.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    QStyleOptionViewItem check = option;
    initStyleOption(&check, index);
    check.text.clear();
    QStyledItemDelegate::paint(painter, check, index);
    const std::string entry = index.data(Qt::UserRole).toString().toStdString();
    // Leaves a square as wide as the row is high for the check box, plus 4 pixels. With the fixed
    // row height of 20 the text starts 24 pixels from the left.
    const int x = option.rect.left() + option.rect.height() + 4;
    painter->save();
    TCanvas canvas(*painter);
    TCanvasFont font;
    font.Name = option.font.family().toStdString();
    font.Height = -13;
    canvas.SetFont(font);
    const std::string title = ExpandHoroscopePlaceholders(ExtraLineTitleOf(entry), nullptr);
    const int y = option.rect.top() + 2;
    const int w = DrawMarkupText(canvas, x, y, title);
    // A title 25 pixels wide puts the formula at x + 40, one of 70 pixels puts it at x + 70, so
    // short titles line up and long ones are not overdrawn.
    const int w2 = DrawMarkupText(canvas, x + std::max(40, w), y, " = " + ExtraLineFormulaOf(entry));
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(option.palette.text().color(), 1, Qt::DotLine));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(x - 1, y - 1, std::max(40, w) + w2 + 2, canvas.TextHeight("W") + 1);
    }
    painter->restore();
  }
  // The height is fixed because the style would otherwise size the row for an item without text,
  // and paint derives the place of the text from it.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 20};
  }
};

}  // namespace

// ---- the extra-line editor

TdlgAkgLinie::TdlgAkgLinie(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgAkgLinie");
  setWindowTitle("Dialog");
  setProperty("helpContext", 1607);
  auto* grid = new QGridLayout(this);
  auto* stFormel = new QLabel("&Formel:", this);
  edFormel = new QLineEdit(this);
  edFormel->setObjectName("edFormel");
  edFormel->setToolTip("Bsp: So+120");
  stFormel->setBuddy(edFormel);
  auto* stText = new QLabel("&Titel:", this);
  edTitel = new QLineEdit(this);
  edTitel->setObjectName("edTitel");
  edTitel->setToolTip("Bsp: <Pl{So}> <Asp(4)>");
  stText->setBuddy(edTitel);
  auto* stVorschau = new QLabel("Vorschau:", this);
  imgVorschau = new TPreviewBox(this, edTitel);
  imgVorschau->setObjectName("imgVorschau");
  imgVorschau->setMinimumSize(260, 24);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  CancelBtn = new QPushButton("Abbrechen", this);
  CancelBtn->setObjectName("CancelBtn");
  grid->addWidget(stFormel, 0, 0);
  grid->addWidget(edFormel, 0, 1);
  grid->addWidget(stText, 1, 0);
  grid->addWidget(edTitel, 1, 1);
  grid->addWidget(stVorschau, 2, 0);
  grid->addWidget(imgVorschau, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  grid->addLayout(buttons, 3, 0, 1, 2);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &TdlgAkgLinie::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // A comma separates the parts of a stored entry, so one typed into the title turns into a blank.
  // The replacement is one for one, which keeps the saved cursor position valid after setText has
  // moved the cursor to the end. setText does not emit textEdited, so the handler does not call
  // itself.
  connect(edTitel, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text.contains(',')) {
      const int pos = edTitel->cursorPosition();
      QString t = text;
      t.replace(',', ' ');
      edTitel->setText(t);
      edTitel->setCursorPosition(pos);
    }
    imgVorschau->update();
  });
  // textEdited reports typing alone; this second connection also repaints the preview when code
  // sets the title, as FillTitle does.
  connect(edTitel, &QLineEdit::textChanged, imgVorschau, qOverload<>(&QWidget::update));
  edFormel->installEventFilter(this);
}

int TdlgAkgLinie::Execute()
{
  return RunModalDialog("TdlgAkgLinie", this, [this] { return exec() == QDialog::Accepted ? 1 : 2; });
}

void TdlgAkgLinie::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  edFormel->setFocus();
}

bool TdlgAkgLinie::eventFilter(QObject* watched, QEvent* event)
{
  // Leaving the field inside the dialog checks the formula; a switch to
  // another window, a popup menu or the way out through Abbrechen does not,
  // and OK checks it itself, so that one click says it once.
  if (watched == edFormel && event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Qt has already switched its focus widget when FocusOut arrives, so this is the widget that
    // receives the focus, not the edit being left.
    const QWidget* next = QApplication::focusWidget();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && next != CancelBtn &&
        next != OKBtn) {
      FormelExit();
      // Refused: the focus is back, and the field keeps its marked text
      // and its cursor as if it had never left.
      if (!Accepted_) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TdlgAkgLinie::FormelExit()
{
  // Moving the focus back, or whatever the check does to the focus, can bring another FocusOut to
  // the event filter. The nested call returns here, so one leaving runs one check.
  if (InExit_) return;
  InExit_ = true;
  Accepted_ = true;
  TitleFilled_ = false;
  std::string text = NormalizeText(edFormel->text().toStdString(), kNormTrimLeft | kNormTrimRight | kNormHalveBlanks);
  // An empty formula becomes "0". That value is accepted without a check and does not fill the
  // title at this point.
  if (text.empty()) text = "0";
  edFormel->setText(QString::fromStdString(text));
  if (text != "0") {
    // Zero means the formula is good. Otherwise Accepted_ goes false, which makes the event filter
    // swallow the focus event and makes accept keep the dialog open.
    if (CheckFormelReported(text) != 0) {
      Accepted_ = false;
      edFormel->setFocus();
      edFormel->selectAll();
    } else {
      TitleFilled_ = FillTitle();
    }
  }
  InExit_ = false;
}

// A title of blanks counts as empty and is replaced; one with other characters is left as the user
// wrote it.
bool TdlgAkgLinie::FillTitle()
{
  std::string title = edTitel->text().toStdString();
  while (!title.empty() && title.back() == ' ') title.pop_back();
  if (!title.empty()) return false;
  const std::string formula = edFormel->text().toStdString();
  int kind = 0, index = 0, errorFlag = 0;
  std::string display;
  try {
    GetFormelDisplayText(formula, kind, index, errorFlag, display);
  } catch (const std::exception&) {
    // An exception is treated like an error flag: the formula text itself then serves as the
    // title, and the user still gets one.
    errorFlag = -1;
  }
  if (errorFlag != 0 || display.empty()) display = formula;
  // The handler in the constructor does not see text set by code, so commas from the display text
  // have to be taken out here before the title can go into an entry.
  std::replace(display.begin(), display.end(), ',', ' ');
  edTitel->setText(QString::fromStdString(display));
  return true;
}

// With an empty title and the formula "So+120", the first OK fills the title, moves the focus
// there and stays open. The second OK finds a title, both tests give false, and the dialog closes.
void TdlgAkgLinie::accept()
{
  // Leaving the formula edit first, as a focus change to the button would.
  FormelExit();
  if (!Accepted_) return;
  // FormelExit resets TitleFilled_ on entry, so true here means filled by this very click.
  // FillTitle is still needed for the formula "0", for which FormelExit makes no title.
  if (TitleFilled_ || FillTitle()) {
    // The user sees the title made from the formula before it is taken.
    TitleFilled_ = false;
    edTitel->setFocus();
    return;
  }
  QDialog::accept();
}

// ---- the settings dialog

TdlgAkg::TdlgAkg(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgAkg");
  setWindowTitle("Einstellung Astrokartographie");
  auto* column = new QVBoxLayout(this);
  tabBook = new QTabWidget(this);
  tabBook->setObjectName("tabBook");
  // The tabs in rows of two above the pages: with a large font, or the
  // dialog made small, every tab still shows whole.
  auto* notebook = new QVBoxLayout;
  notebook->setSpacing(0);
  notebook->addWidget(new TTabRows(tabBook, 2, this));
  notebook->addWidget(tabBook, 1);
  column->addLayout(notebook, 1);

  auto* page1 = new QWidget;
  auto* l1 = new QVBoxLayout(page1);
  std::vector<QString> methods;
  for (const char* c : kAkgMethodCaptions) methods.push_back(QString::fromUtf8(c));
  rgBerechnungsart = RadioGroup(page1, l1, "rgBerechnungsart", methods);
  Titled(rgBerechnungsart, "Berechnungsart");
  l1->addStretch(1);
  tabBook->addTab(page1, "Astro-Linien");

  auto* page2 = new QWidget;
  auto* l2 = new QHBoxLayout(page2);
  auto* gbFrei = new QGroupBox("Freie Einstellung", page2);
  gbFrei->setObjectName("gbFrei");
  auto* g = new QGridLayout(gbFrei);
  const char* const labels[] = {"&Länge von:", "b&is:", "&Breite von:", "bi&s:"};
  const char* const names[] = {"edLmin", "edLmax", "edBmin", "edBmax"};
  // The three arrays run in parallel, and their order is the index that BoxEdit and BoxEditExit
  // use: 0 and 1 are longitudes, 2 and 3 latitudes.
  QLineEdit** edits[] = {&edLmin, &edLmax, &edBmin, &edBmax};
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(QString::fromUtf8(labels[i]), gbFrei);
    auto* edit = new QLineEdit(gbFrei);
    edit->setObjectName(names[i]);
    label->setBuddy(edit);
    g->addWidget(label, i, 0);
    g->addWidget(edit, i, 1);
    edit->installEventFilter(this);
    *edits[i] = edit;
  }
  l2->addWidget(gbFrei);
  std::vector<QString> presets;
  for (const TMapPreset& p : kMapPresets) presets.push_back(QString::fromUtf8(p.Caption));
  rgAusschnitt = RadioGroup(page2, l2, "rgAusschnitt", presets, 2);
  Titled(rgAusschnitt, "Voreinstellungen");
  // idClicked comes from clicks and not from setChecked, so SelectPreset can check the button
  // itself without being called again.
  connect(rgAusschnitt, &QButtonGroup::idClicked, this, [this](int id) { SelectPreset(id); });
  tabBook->addTab(page2, "Kartenausschnitt");

  auto* page3 = new QWidget;
  auto* l3 = new QHBoxLayout(page3);
  cklbLinien = new QListWidget(page3);
  cklbLinien->setObjectName("cklbLinien");
  cklbLinien->setItemDelegate(new TExtraLineDelegate(cklbLinien));
  l3->addWidget(cklbLinien, 1);
  auto* b3 = new QVBoxLayout;
  btNeu = new QPushButton("&Neu", page3);
  btEdit = new QPushButton("&Edit", page3);
  btDel = new QPushButton("Löschen", page3);
  btNeu->setObjectName("btNeu");
  btEdit->setObjectName("btEdit");
  btDel->setObjectName("btDel");
  b3->addWidget(btNeu);
  b3->addWidget(btEdit);
  b3->addWidget(btDel);
  b3->addStretch(1);
  l3->addLayout(b3);
  connect(btNeu, &QPushButton::clicked, this, &TdlgAkg::NewLine);
  connect(btEdit, &QPushButton::clicked, this, &TdlgAkg::EditLine);
  connect(btDel, &QPushButton::clicked, this, &TdlgAkg::DeleteLine);
  tabBook->addTab(page3, "Zusatzlinien");

  auto* page4 = new QWidget;
  auto* l4 = new QVBoxLayout(page4);
  rgProjektion = RadioGroup(page4, l4, "rgProjektion", {"sphärisch", "Mercator"});
  Titled(rgProjektion, "Projektion");
  rgInfoZeile = RadioGroup(page4, l4, "rgInfoZeile", {"keine", "geographische Lage", "Relokation", "nächste Linie"});
  Titled(rgInfoZeile, "Infozeile");
  rgAusdruck = RadioGroup(page4, l4, "rgAusdruck", {"&Hochformat", "&Querformat"});
  Titled(rgAusdruck, "Ausdruck");
  ckDrawGrid = new QCheckBox("Gitter zeichnen", page4);
  ckDrawGrid->setObjectName("ckDrawGrid");
  ckDrawMC = new QCheckBox("MC-Zeichnen", page4);
  ckDrawMC->setObjectName("ckDrawMC");
  l4->addWidget(ckDrawGrid);
  l4->addWidget(ckDrawMC);
  l4->addStretch(1);
  tabBook->addTab(page4, "Optionen");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  CancelBtn = new QPushButton("Abbrechen", this);
  CancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  column->addLayout(buttons);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  AttachExtBasis(this, 0, 416, "dlgAkg", 0);  // section "Dialoge"
  SetHelpContextAll(this, 1605);
  // Each page has its own help; its controls find it through their parents.
  for (int page = 0; page < tabBook->count(); ++page) tabBook->widget(page)->setProperty("helpContext", 1605 + page);
}

// An index outside 0 to 2 gives the last edit; callers pass 0 to 3.
QLineEdit* TdlgAkg::BoxEdit(int index) const
{
  switch (index) {
    case 0: return edLmin;
    case 1: return edLmax;
    case 2: return edBmin;
    default: return edBmax;
  }
}

void TdlgAkg::LoadFromSettings()
{
  // While this is set the event filter ignores focus changes, so half-filled edits are not parsed
  // and cannot turn the preset into a free box.
  Loading_ = true;
  TCartographySettings& s = AkgSettings();
  // Comes before the button lookups, which need values that match an existing button id: Kind
  // counts from 1, so Kind 1 checks button 0. Because of this step the settings can change even
  // when the dialog is cancelled.
  RepairAkgSettings(s);
  rgBerechnungsart->button(s.Kind - 1)->setChecked(true);
  rgProjektion->button(s.Projection)->setChecked(true);
  rgInfoZeile->button(std::min<int>(s.InfoLine, 3))->setChecked(true);
  rgAusdruck->button(AkgPrintOrientation() == 1 ? 0 : 1)->setChecked(true);
  ckDrawGrid->setChecked(s.Grid);
  ckDrawMC->setChecked(s.McLines);
  cklbLinien->clear();
  for (size_t i = 0; i < s.ExtraLines.size(); ++i) {
    auto* item = new QListWidgetItem(cklbLinien);
    item->setData(Qt::UserRole, QString::fromStdString(s.ExtraLines[i]));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ExtraLineState(static_cast<int>(i)) == 1 ? Qt::Checked : Qt::Unchecked);
  }
  LonMin = s.LongitudeMin;
  LonMax = s.LongitudeMax;
  LatMin = s.LatitudeMin;
  LatMax = s.LatitudeMax;
  Preset = -1;
  if (s.Detail >= 0 && s.Detail < static_cast<int>(kMapPresets.size())) {
    SelectPreset(s.Detail);
  } else {
    // An exclusive group does not let its checked button be unchecked, so exclusiveness is lifted
    // for the moment in which no preset is to be marked.
    rgAusschnitt->setExclusive(false);
    for (QAbstractButton* b : rgAusschnitt->buttons()) b->setChecked(false);
    rgAusschnitt->setExclusive(true);
  }
  // Needed for a free box, which has not passed through SelectPreset and so has not reached the
  // edits yet.
  ShowBox();
  tabBook->setCurrentIndex(0);
  Loading_ = false;
}

int TdlgAkg::Execute()
{
  LoadFromSettings();
  const int result = RunModalDialog("TdlgAkg", this, [this] { return exec() == QDialog::Accepted ? 1 : 2; });
  if (result == 1) StoreToSettings();
  return result;
}

void TdlgAkg::StoreToSettings()
{
  TCartographySettings& s = AkgSettings();
  // checkedId gives -1 when no button is checked; max turns that into the first choice. Button 2
  // is stored as Kind 3.
  s.Kind = static_cast<uint16_t>(std::max(0, rgBerechnungsart->checkedId()) + 1);
  s.Projection = static_cast<uint8_t>(std::max(0, rgProjektion->checkedId()));
  s.InfoLine = static_cast<uint8_t>(std::max(0, rgInfoZeile->checkedId()));
  s.Grid = ckDrawGrid->isChecked();
  s.McLines = ckDrawMC->isChecked();
  AkgPrintOrientation() = std::max(0, rgAusdruck->checkedId()) + 1;
  s.ExtraLines.clear();
  for (int i = 0; i < cklbLinien->count(); ++i) {
    const QListWidgetItem* item = cklbLinien->item(i);
    const std::string entry = item->data(Qt::UserRole).toString().toStdString();
    // The state comes from the check box and not from the digit in the item's entry, which is not
    // updated when the user ticks the box. An unticked "1,Test,So+120" is stored as
    // "0,Test,So+120".
    s.ExtraLines.push_back(std::string(item->checkState() == Qt::Checked ? "1" : "0") + "," +
                           ExtraLineTitleOf(entry) + "," + ExtraLineFormulaOf(entry));
  }
  s.LongitudeMin = LonMin;
  s.LongitudeMax = LonMax;
  s.LatitudeMin = LatMin;
  s.LatitudeMax = LatMax;
  // The section chosen here counts from OK on; Cancel keeps the old one.
  s.Detail = Preset;
  RepairAkgSettings(s);
}

void TdlgAkg::ShowBox()
{
  const uint32_t lon = kFmtLongitude | kFmtSignAtEnd, lat = kFmtLatitude | kFmtSignAtEnd;
  edLmin->setText(QString::fromStdString(FormatAngle(2, lon, LonMin)));
  edLmax->setText(QString::fromStdString(FormatAngle(2, lon, LonMax)));
  edBmin->setText(QString::fromStdString(FormatAngle(2, lat, LatMin)));
  edBmax->setText(QString::fromStdString(FormatAngle(2, lat, LatMax)));
}

// Takes a changed value into the box, or restores the text from the value still held and puts the
// focus back when the text cannot be read.
bool TdlgAkg::BoxEditExit(int index)
{
  QLineEdit* edit = BoxEdit(index);
  double value = 0;
  int32_t error = 0;
  if (index < 2)
    ParseLongitudeText(edit->text().toStdString(), value, error);
  else
    ParseLatitudeText(edit->text().toStdString(), value, error);
  if (error != 0) {
    ShowBox();
    edit->setFocus();
    edit->selectAll();
    return false;
  }
  double* target[] = {&LonMin, &LonMax, &LatMin, &LatMax};
  // Text that parses to the value already held leaves the preset marked, so walking through the
  // edits does not turn a preset into a free box. A real change unmarks the presets and sets
  // Preset to -1.
  if (std::abs(value - *target[index]) > 1e-9) {
    *target[index] = value;
    ShowBox();
    rgAusschnitt->setExclusive(false);
    for (QAbstractButton* b : rgAusschnitt->buttons()) b->setChecked(false);
    rgAusschnitt->setExclusive(true);
    Preset = -1;
  }
  return true;
}

// Copies the preset into the dialog's box and the edits; the settings stay untouched until
// StoreToSettings. An index outside the table changes nothing.
void TdlgAkg::SelectPreset(int index)
{
  if (index < 0 || index >= static_cast<int>(kMapPresets.size())) return;
  const TMapPreset& p = kMapPresets[static_cast<size_t>(index)];
  LonMin = p.LonMin;
  LonMax = p.LonMax;
  LatMin = p.LatMin;
  LatMax = p.LatMax;
  Preset = index;
  if (QAbstractButton* b = rgAusschnitt->button(index)) b->setChecked(true);
  ShowBox();
}

bool TdlgAkg::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::FocusOut && !Loading_)
    for (int i = 0; i < 4; ++i)
      if (watched == BoxEdit(i)) {
        const auto* f = static_cast<QFocusEvent*>(event);
        // Another window taking the focus is no leaving of the edit.
        if (f->reason() != Qt::ActiveWindowFocusReason) BoxEditExit(i);
        break;
      }
  return QDialog::eventFilter(watched, event);
}

// title and formula serve as input and output, and keep their old contents after Cancel.
bool TdlgAkg::RunEditor(std::string& title, std::string& formula)
{
  TdlgAkgLinie editor(this);
  editor.edTitel->setText(QString::fromStdString(title));
  editor.edFormel->setText(QString::fromStdString(formula));
  if (editor.Execute() != 1) return false;
  title = editor.edTitel->text().toStdString();
  formula = editor.edFormel->text().toStdString();
  return true;
}

void TdlgAkg::NewLine()
{
  std::string title, formula;
  if (!RunEditor(title, formula)) return;
  auto* item = new QListWidgetItem(cklbLinien);
  item->setData(Qt::UserRole, QString::fromStdString("1," + title + "," + formula));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Checked);
}

void TdlgAkg::EditLine()
{
  QListWidgetItem* item = cklbLinien->currentItem();
  if (!item) return;
  const std::string entry = item->data(Qt::UserRole).toString().toStdString();
  std::string title = ExtraLineTitleOf(entry), formula = ExtraLineFormulaOf(entry);
  if (!RunEditor(title, formula)) return;
  // The leading 1 is a filler: the item's check box keeps its state and decides when the settings
  // are stored.
  item->setData(Qt::UserRole, QString::fromStdString("1," + title + "," + formula));
}

void TdlgAkg::DeleteLine()
{
  const int row = cklbLinien->currentRow();
  if (row < 0) return;
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete cklbLinien->takeItem(row);
  // The row that moved up becomes current, or the new last one: deleting row 2 of three leaves two
  // items and selects row 1.
  if (cklbLinien->count() > 0) cklbLinien->setCurrentRow(std::min(row, cklbLinien->count() - 1));
}
