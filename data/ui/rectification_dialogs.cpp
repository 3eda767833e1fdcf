/*
 * Runs two modal dialogs, each offering a list of calculated moments, and hands the Julian day of
 * the chosen row back to the caller. The two functions at the end copy time and place out of the
 * horoscope, fill a dialog, run it, and write the result only after an accepted choice. Each list
 * widget holds just the items and the selection; the data sits in a parallel vector, from which a
 * shared delegate fetches the column texts by row number. Item index and vector index must
 * therefore stay equal. The dialogs end with 1 for OK with a row selected.
 */
#include "data/ui/rectification_dialogs.h"

#include "calc/horoscope.h"
#include "core/dialogs.h"
#include "core/format.h"
#include "core/ui/dialog_helpers.h"
#include "data/ui/place_picker.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

// The size is in pixels, not points, because all widgets here sit at fixed pixel positions and the
// text has to fit them at any font scaling.
QFont Arial(bool bold)
{
  QFont f("Arial");
  f.setPixelSize(12);
  f.setBold(bold);
  return f;
}

// Draws the texts of a row at the offsets of the column heads.
class TColumnDelegate : public QStyledItemDelegate {
public:
  // The callback is asked again at every paint, so rows always show the current data; the offsets
  // count from the left edge of the row.
  TColumnDelegate(QObject* parent, std::function<std::vector<QString>(int)> texts, std::vector<int> columns)
      : QStyledItemDelegate(parent), Texts_(std::move(texts)), Columns_(std::move(columns))
  {
  }
  // Replaces the base painting completely, so the item's own text never appears; background,
  // selection colour and texts all come from here.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.button());
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.buttonText().color());
    painter->setFont(option.font);
    const std::vector<QString> texts = Texts_(index.row());
    // Stops at the shorter of the two lists: a callback that returns nothing for a row leaves just
    // the background.
    for (size_t i = 0; i < texts.size() && i < Columns_.size(); ++i)
      painter->drawText(QRect(option.rect.left() + Columns_[i], option.rect.top(), option.rect.width(), 16),
                        Qt::AlignLeft | Qt::AlignTop, texts[i]);
  }
  // The 16 pixels match the text rectangle in paint. RowList sets uniform item sizes, so the
  // height has to be the same for all rows.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 16}; }

private:
  std::function<std::vector<QString>(int)> Texts_;
  std::vector<int> Columns_;
};

QFrame* BevelPanel(QWidget* parent, int x, int y, int w, int h)
{
  auto* p = new QFrame(parent);
  p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  p->setLineWidth(2);
  p->setGeometry(x, y, w, h);
  return p;
}

// The panel must already have its frame and geometry, since the list takes the area inside the
// frame: a 283 x 152 panel with a 2 pixel frame leaves 279 x 148.
QListWidget* RowList(QFrame* panel)
{
  auto* lb = new QListWidget(panel);
  lb->setFrameStyle(QFrame::NoFrame);
  lb->setGeometry(panel->contentsRect());
  // The area below the last row is painted with the Base colour; setting it to the Button colour
  // matches the unselected rows drawn by the delegate.
  QPalette p = lb->palette();
  p.setColor(QPalette::Base, p.color(QPalette::Button));
  lb->setPalette(p);
  lb->setUniformItemSizes(true);
  return lb;
}

// The font is set before adjustSize so that the label is measured in bold. The x position also
// fixes the list column, as the constructors read it back.
QLabel* Head(QWidget* parent, const char* text, int x, int y)
{
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setFont(Arial(true));
  l->move(x, y);
  l->adjustSize();
  return l;
}

QPushButton* Button(QWidget* parent, const char* text, int x, int y)
{
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setGeometry(x, y, 86, 26);
  // Dialog buttons are auto-default in Qt and would take the Enter key when focused; switched off,
  // Enter goes to the default button OK.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// --- Kündig cuts ------------------------------------------------------------------------------

TdlgKuendig::TdlgKuendig(QWidget* owner) : QDialog(owner)
{
  setObjectName("dlgKuendig");
  setFont(Arial(false));
  setWindowTitle(QString::fromUtf8("Kündig-Schnitte für "));
  resize(388, 205);
  stZeitraum = new QLabel("Startzeit: ", this);
  stZeitraum->setGeometry(8, 8, 280, 16);
  stNr = Head(this, "Nr.", 10, 30);
  stZeit = Head(this, "Zeit", 58, 30);
  stMC = Head(this, "MC", 136, 30);
  stAC = Head(this, "AC", 214, 30);
  pnSchnitte = BevelPanel(this, 5, 47, 283, 152);
  lbSchnitte = RowList(pnSchnitte);
  std::vector<int> columns;
  // Column offsets are measured from the first head: 10, 58, 136 and 214 become 0, 48, 126 and
  // 204. Moving a head moves its column along.
  for (QLabel* head : {stNr, stZeit, stMC, stAC}) columns.push_back(head->x() - stNr->x());
  lbSchnitte->setItemDelegate(new TColumnDelegate(lbSchnitte, [this](int i) { return RowTexts(i); }, columns));
  btOk = Button(this, "OK", 300, 8);
  btOk->setDefault(true);
  btCancel = Button(this, "Abbrechen", 300, 40);
  btHelp = Button(this, "&Hilfe", 300, 72);
  // OK without a usable row ends like Abbrechen with 2, so a result of 1 implies that Selected()
  // is not null.
  connect(btOk, &QPushButton::clicked, this, [this] { done(Selected() ? 1 : 2); });
  connect(btCancel, &QPushButton::clicked, this, [this] { done(2); });
  SetHelpContextAll(this, 1103);
}

TdlgKuendig::~TdlgKuendig() = default;

// Takes the rows over and leaves the caller's vector empty. Each line adds one item and one entry
// at the same index; the item text is copied before the line is moved away. The first row is
// preselected, so OK works at once.
void TdlgKuendig::TakeRows(std::vector<TKuendigLine>& lines)
{
  for (TKuendigLine& line : lines) {
    lbSchnitte->addItem(QString::fromStdString(line.Text));
    Lines_.push_back(std::move(line));
  }
  lines.clear();
  if (lbSchnitte->count() > 0) lbSchnitte->setCurrentRow(0);
}

// The row stays owned by the dialog, so the pointer must not outlive it. Null for an empty list
// (current row -1) and for a line that carries no row.
const TKuendig* TdlgKuendig::Selected() const
{
  const int row = lbSchnitte->currentRow();
  if (row < 0 || row >= static_cast<int>(Lines_.size())) return nullptr;
  return Lines_[static_cast<size_t>(row)].Row.get();
}

std::vector<QString> TdlgKuendig::RowTexts(int index) const
{
  // TakeRows adds an item before its entry, so an index without data is possible for a moment and
  // yields no texts.
  if (index < 0 || index >= static_cast<int>(Lines_.size()) || !Lines_[static_cast<size_t>(index)].Row) return {};
  const TKuendig& r = *Lines_[static_cast<size_t>(index)].Row;
  return {QString::number(r.Cut), QString::fromStdString(FormatClockTime(r.LocalHour)),
          QString::fromStdString(FormatZodiacPos(1, 0, r.MC)), QString::fromStdString(FormatZodiacPos(1, 0, r.AC))};
}

int TdlgKuendig::Execute()
{
  btOk->setFocus();
  return RunModalDialog("TdlgKuendig", this, [this] { return exec(); });
}

// --- Conception balance ------------------------------------------------------------------------

TdlgDalvosWaage::TdlgDalvosWaage(QWidget* owner) : QDialog(owner)
{
  setObjectName("dlgDalvosWaage");
  setFont(Arial(false));
  setWindowTitle(QString::fromUtf8("DALVOS-Waage für "));
  resize(392, 285);
  stOrt = new QLabel("Konzeptions&ort:", this);
  stOrt->move(8, 19);
  stOrt->adjustSize();
  edOrt = new QLineEdit(this);
  edOrt->setGeometry(98, 13, 118, 20);
  stOrt->setBuddy(edOrt);
  btOrtSuchen = new QPushButton("Suchen...", this);
  btOrtSuchen->setGeometry(221, 10, 60, 25);
  btOrtSuchen->setAutoDefault(false);
  Label7 = new QLabel(QString::fromUtf8("&Länge/Breite:"), this);
  Label7->move(8, 47);
  Label7->adjustSize();
  edLaenge = new QLineEdit(this);
  edLaenge->setGeometry(97, 46, 83, 20);
  Label7->setBuddy(edLaenge);
  edBreite = new QLineEdit(this);
  edBreite->setGeometry(196, 46, 83, 20);
  stGeburtsart = new QLabel("&Art der Geburt", this);
  stGeburtsart->move(9, 79);
  stGeburtsart->adjustSize();
  cbGeburtsart = new QComboBox(this);
  cbGeburtsart->setGeometry(97, 76, 119, 23);
  // The position in this list is the number btRechnenClick passes to CalcBalanceRow, so the order
  // must not change.
  for (const char* kind : {"Normal-Geburt", "Frügeburt", "7-Monatskind"}) cbGeburtsart->addItem(QString::fromUtf8(kind));
  stGeburtsart->setBuddy(cbGeburtsart);
  btRechnen = new QPushButton("Rechnen", this);
  btRechnen->setGeometry(221, 75, 60, 25);
  btRechnen->setAutoDefault(false);
  stZeit = Head(this, "Zeit", 10, 111);
  stDauer = Head(this, "Dauer", 53, 111);
  stMo_r = Head(this, "Mo-Radix", 94, 111);
  stMo_k = Head(this, "Mo-Konzept.", 193, 111);
  pn = BevelPanel(this, 5, 128, 283, 152);
  lb = RowList(pn);
  std::vector<int> columns;
  // Same scheme as in the other dialog: heads at 10, 53, 94 and 193 give offsets 0, 43, 84 and
  // 183.
  for (QLabel* head : {stZeit, stDauer, stMo_r, stMo_k}) columns.push_back(head->x() - stZeit->x());
  lb->setItemDelegate(new TColumnDelegate(lb, [this](int i) { return RowTexts(i); }, columns));
  btOk = Button(this, "OK", 296, 8);
  btOk->setDefault(true);
  btCancel = Button(this, "Abbrechen", 296, 40);
  btHelp = Button(this, "&Hilfe", 296, 72);
  connect(btOk, &QPushButton::clicked, this, [this] { done(Selected() ? 1 : 2); });
  connect(btCancel, &QPushButton::clicked, this, [this] { done(2); });
  connect(btRechnen, &QPushButton::clicked, this, [this] { btRechnenClick(); });
  connect(btOrtSuchen, &QPushButton::clicked, this, [this] { btOrtSuchenClick(); });
  edLaenge->installEventFilter(this);
  edBreite->installEventFilter(this);
  SetHelpContextAll(this, 1102);
}

TdlgDalvosWaage::~TdlgDalvosWaage() = default;

// Typed co-ordinates reach ConceptionPlace when their field loses the focus; the fields are then
// rewritten from the stored values in standard format. The event is still passed on, as the field
// needs it too.
bool TdlgDalvosWaage::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::FocusOut) {
    if (watched == edLaenge) ConceptionPlace.SetLongitudeText(edLaenge->text().toStdString());
    if (watched == edBreite) ConceptionPlace.SetLatitudeText(edBreite->text().toStdString());
    if (watched == edLaenge || watched == edBreite) SetPlaces(nullptr);
  }
  return QDialog::eventFilter(watched, event);
}

void TdlgDalvosWaage::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  btRechnen->setFocus();
}

// Has to run before the first calculation: BirthTime is the starting point of each balance row.
void TdlgDalvosWaage::SetBirthTime(const CTime& time)
{
  BirthTime.Assign(time);
  SecondTime.Assign(time);
}

// With a place, both birth and conception place start from it and the kind of birth goes back to
// the first entry. With null, nothing stored changes and the fields are just refreshed from
// ConceptionPlace.
void TdlgDalvosWaage::SetPlaces(const COrt* place)
{
  if (place) {
    BirthPlace.Assign(*place);
    ConceptionPlace.Assign(*place);
    cbGeburtsart->setCurrentIndex(0);
  }
  edOrt->setText(QString::fromStdString(ConceptionPlace.GetName()));
  edLaenge->setText(QString::fromStdString(FormatLongitude(ConceptionPlace.GetLongitude())));
  edBreite->setText(QString::fromStdString(FormatLatitude(ConceptionPlace.GetLatitude())));
}

// Does nothing without a name or a registered picker. A chosen record changes the conception place
// alone; the birth place stays.
void TdlgDalvosWaage::btOrtSuchenClick()
{
  const std::string name = edOrt->text().toStdString();
  if (name.empty() || !PlacePickerFactory()) return;
  std::unique_ptr<IPlacePicker> picker = PlacePickerFactory()(this);
  if (!picker) return;
  picker->ListPlacesByName(name);
  TPlaceRecord record;
  if (picker->Execute() == 1 && picker->Chosen(record)) {
    ConceptionPlace.SetName(record.name.substr(0, std::min<size_t>(record.name.size(), 20)));
    ConceptionPlace.SetLongitude(record.Longitude());
    ConceptionPlace.SetLatitude(record.Latitude());
    SetPlaces(nullptr);
  }
}

// Rebuilds the list from 24 candidates, numbered 0 to 23. Those without a result are left out, so
// a list row is not the candidate number: if 0 and 1 fail, candidate 2 stands in row 0.
void TdlgDalvosWaage::btRechnenClick()
{
  lb->clear();
  Rows_.clear();
  // A combo box without a selection reports -1, which counts as the first kind.
  const int kind = std::max(0, cbGeburtsart->currentIndex());
  for (int i = 0; i < 24; ++i) {
    // A fresh copy per candidate, so that no pass can affect the next or BirthTime.
    CTime work(BirthTime);
    std::unique_ptr<TDalvos> row;
    try {
      row = CalcBalanceRow(work, ConceptionPlace, BirthPlace, i, kind);
    } catch (const std::exception&) {
      // An ephemeris that cannot serve the moments: no row.
    }
    if (!row) continue;
    // The data goes in before the item, so the delegate finds it at the first paint; the item text
    // stays empty because the delegate never draws it.
    Rows_.push_back(std::move(row));
    lb->addItem(QString());
  }
  if (lb->count() > 0) lb->setCurrentRow(0);
  lb->setFocus();
}

// The pointer is valid until the next btRechnenClick, which destroys the rows, or until the dialog
// goes.
const TDalvos* TdlgDalvosWaage::Selected() const
{
  const int row = lb->currentRow();
  if (row < 0 || row >= static_cast<int>(Rows_.size())) return nullptr;
  return Rows_[static_cast<size_t>(row)].get();
}

std::vector<QString> TdlgDalvosWaage::RowTexts(int index) const
{
  if (index < 0 || index >= static_cast<int>(Rows_.size())) return {};
  const TDalvos& r = *Rows_[static_cast<size_t>(index)];
  // The axis is a single character completed by the literal: 'A' would read "AC-K:" here and
  // "AC-R:" in the last column.
  return {QString::fromStdString(FormatAngle(1, 0x0822, r.LocalBirthHour)), QString::number(r.Days) + "d",
          QString(QChar(r.ConceptionAxis)) + "C-K:" + QString::fromStdString(FormatZodiacPos(1, 0, r.ConceptionValue)),
          QString(QChar(r.BirthAxis)) + "C-R:" + QString::fromStdString(FormatZodiacPos(1, 0, r.BirthValue))};
}

int TdlgDalvosWaage::Execute() { return RunModalDialog("TdlgDalvosWaage", this, [this] { return exec(); }); }

// --- The entry dialog's buttons ------------------------------------------------------------------

bool RunKuendigDialog(QWidget* owner, THorBasis& horoscope, double& julianDay)
{
  // The table is built on a copy, so the horoscope keeps its time; the copy's hour afterwards
  // supplies the end of the period shown.
  CTime copy(horoscope.GetTime());
  std::vector<TKuendigLine> lines;
  try {
    BuildKuendigTable(copy, horoscope.GetOrt(), lines);
  } catch (const std::exception& e) {
    // A failed calculation shows its message and counts as no choice: no dialog opens and
    // julianDay keeps its value.
    ShowMessageForm("", e.what(), mtError, false, 0, "", 0, mbOK);
    return false;
  }
  TdlgKuendig dialog(owner);
  dialog.TakeRows(lines);
  dialog.setWindowTitle(dialog.windowTitle() + QString::fromStdString(horoscope.DisplayName()));
  const CTime& own = horoscope.GetTime();
  // The period starts one and a half hours before the horoscope's local time: 14.25 gives 12.75,
  // that is 12:45.
  dialog.stZeitraum->setText(QString::fromStdString("Zeitraum: " + FormatAngle(1, 0x0822, own.GetLocalHour() - 1.5) +
                                                     " - " + FormatAngle(1, 0x0822, copy.GetLocalHour()) + " " +
                                                     own.GetZoneName()));
  if (dialog.Execute() != 1 || !dialog.Selected()) return false;
  // Copied out by value while the dialog, which owns the row, still exists.
  julianDay = dialog.Selected()->JulianDay;
  return true;
}

bool RunBalanceDialog(QWidget* owner, THorBasis& horoscope, double& julianDay)
{
  TdlgDalvosWaage dialog(owner);
  dialog.setWindowTitle(dialog.windowTitle() + QString::fromStdString(horoscope.DisplayName()));
  // Place and time must be set before Execute, because the calculation runs inside the open dialog
  // on these copies.
  dialog.SetPlaces(&horoscope.GetOrt());
  dialog.SetBirthTime(horoscope.GetTime());
  if (dialog.Execute() != 1 || !dialog.Selected()) return false;
  julianDay = dialog.Selected()->BirthJulianDay;
  return true;
}
