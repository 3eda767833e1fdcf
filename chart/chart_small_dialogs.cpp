/*
 * Builds and runs five small modal dialogs for the chart: the list of fixed stars, the point
 * aspect, the start house, the ruler system and a number prompt for the divisor. An Execute method
 * fills the controls from the stored state, runs the dialog modally and returns its result;
 * AskDivisor does the same for the number prompt. The star list works on its own copies and writes
 * the file on OK, while start house and ruler system go straight into the shared display settings.
 * The point aspect goes into an orb file as well as into the global aspect set and the parameters.
 * Row numbers in the star list count from 1 in the methods but from 0 in the table widget and in
 * Rows_, so each crossing shifts by one.
 */
#include "chart/chart_small_dialogs.h"

#include "calc/aspects.h"
#include "calc/horoscope_services.h"
#include "calc/ui/fixed_star_dialogs.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/ini_file.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/settings_display.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "data/ui/main_window.h"
#include "data/ui/settings_dialogs.h"

#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSectionDialogs = 416;
constexpr int kStarsHelpContext = 807;
constexpr int kHouseHelpContext = 1323;
constexpr int kOrbFileId = 439;
// Flag word of the angle fields: degrees, minutes and seconds with their marks.
constexpr uint32_t kAngleFieldFlags = 133153;
// Column 0 shows the running number and is read-only; only this column takes typed text.
constexpr int kNameColumn = 1;

// Q and S convert between UTF-8 std::string and QString, so umlauts survive the round trip through
// the controls.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Null when there is no parameter object or it has no display state; callers then show defaults
// and store nothing.
TDisplaySettings* Display()
{
  CParameter* p = Parameter();
  TDisplayState* state = p ? DisplayStateOf(*p) : nullptr;
  return state ? &state->Display : nullptr;
}

// Trimmed at both ends, double blanks made single.
std::string CleanCellText(const std::string& text)
{
  // QString's trimming also takes off tabs and other white space at the ends, while the loop below
  // merges plain blanks only: " Alpha   Cen " becomes "Alpha Cen". Going byte by byte cannot split
  // an umlaut, because no byte of a multi-byte UTF-8 character equals a blank.
  std::string t = S(Q(text).trimmed());
  std::string out;
  for (char c : t)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

// A number with up to ten decimals, without trailing zeros and point.
std::string TrimmedNumber(double value)
{
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10f", value);
  std::string text = buffer;
  // Zeros go first, then a point left bare: 7.5 prints as "7.5000000000" and ends as "7.5", 120
  // goes through "120." to "120". The search for the point keeps the zeros of a whole number from
  // being cut.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // A tiny negative value such as -0.00000000001 rounds to "-0.0000000000" and is cut down to
  // "-0".
  if (text == "-0") text = "0";
  return text;
}

// Only builds the default button; each dialog connects the click itself, because some have to
// store or check values before they close.
QPushButton* OkButton(QWidget* parent)
{
  auto* b = new QPushButton("OK", parent);
  b->setObjectName("btOk");
  b->setDefault(true);
  return b;
}

QPushButton* CancelButton(QWidget* parent)
{
  auto* b = new QPushButton("Abbrechen", parent);
  b->setObjectName("btCancel");
  return b;
}

// The row has no parent yet; it gets its owner when the caller adds it to the dialog's outer
// layout.
QHBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel)
{
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

}  // namespace

// ------------------------------------------------------------ fixed stars

TdlgFixsterneGrafik::TdlgFixsterneGrafik(std::string path, QWidget* parent)
    : QDialog(parent), Path_(std::move(path))
{
  setObjectName("dlgFixsterne");
  setWindowTitle(QString::fromUtf8("Fixsterne für Grafik"));
  QFont font("Arial");
  font.setPixelSize(13);
  setFont(font);

  sgFixsterne = new QTableWidget(0, 2, this);
  sgFixsterne->setObjectName("sgFixsterne");
  sgFixsterne->setHorizontalHeaderLabels({"Nr.", "Name"});
  sgFixsterne->verticalHeader()->hide();
  sgFixsterne->verticalHeader()->setDefaultSectionSize(20);
  sgFixsterne->setColumnWidth(0, 40);
  sgFixsterne->horizontalHeader()->setStretchLastSection(true);
  sgFixsterne->setSelectionMode(QAbstractItemView::SingleSelection);
  sgFixsterne->setEditTriggers(QAbstractItemView::AllEditTriggers);
  // The signal also fires when the program sets items, so Filling_ lets only the user's edits
  // through. The item's row counts from 0, CellEdited expects it from 1.
  connect(sgFixsterne, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!Filling_) CellEdited(item->row() + 1, item->column());
  });

  btNeu = new QPushButton("&Neu", this);
  btEdit = new QPushButton("&Edit", this);
  btDel = new QPushButton(QString::fromUtf8("Löschen"), this);
  btNeu->setObjectName("btNeu");
  btEdit->setObjectName("btEdit");
  btDel->setObjectName("btDel");
  OKBtn = OkButton(this);
  CancelBtn = CancelButton(this);
  // In a QDialog a push button is auto-default and would take the Enter key over from OK as soon
  // as it has the focus.
  for (QPushButton* b : {btNeu, btEdit, btDel}) b->setAutoDefault(false);
  connect(btNeu, &QPushButton::clicked, this, [this] { btNeuClick(); });
  connect(btEdit, &QPushButton::clicked, this, [this] { btEditClick(); });
  connect(btDel, &QPushButton::clicked, this, [this] { btDelClick(); });
  // The dialog closes only if the file was written; after a write error it stays open with the
  // rows intact.
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    if (OKBtnClick()) done(mrOk);
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });

  auto* side = new QVBoxLayout;
  side->addWidget(btNeu);
  side->addWidget(btEdit);
  side->addWidget(btDel);
  side->addStretch();
  side->addWidget(OKBtn);
  side->addWidget(CancelBtn);
  auto* outer = new QHBoxLayout(this);
  outer->addWidget(sgFixsterne, 1);
  outer->addLayout(side);
  resize(380, 360);

  SetHelpContextAll(this, kStarsHelpContext);
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgFixsterne", 0);
}

TdlgFixsterneGrafik::~TdlgFixsterneGrafik() { ReleaseExtBasis(this); }

// Takes a row counted from 1 and gives null outside 1..RowCount(), so a 0 from CurrentRow needs no
// extra check. The pointer belongs to Rows_ and ends when that row is deleted or replaced.
TFixstern* TdlgFixsterneGrafik::StarOfRow(int row)
{
  return row >= 1 && row <= RowCount() ? Rows_[static_cast<size_t>(row - 1)].get() : nullptr;
}

// Counts from 1; 0 means that no cell is current.
int TdlgFixsterneGrafik::CurrentRow() const
{
  const int r = sgFixsterne->currentRow();
  return r >= 0 && r < RowCount() ? r + 1 : 0;
}

void TdlgFixsterneGrafik::SetCurrentRow(int row)
{
  if (row >= 1 && row <= RowCount()) sgFixsterne->setCurrentCell(row - 1, kNameColumn);
}

// Redraws one table row from its star. The table must already have that many rows, so callers set
// the row count first.
void TdlgFixsterneGrafik::PutRow(int row)
{
  TFixstern* star = StarOfRow(row);
  if (!star) return;
  // Both setItem calls raise itemChanged; without the flag, CellEdited would run for every row
  // being filled and could open the star editor.
  Filling_ = true;
  auto* number = new QTableWidgetItem(QString::number(row));
  number->setFlags(number->flags() & ~Qt::ItemIsEditable);
  // The table takes ownership of the new items and deletes the ones they replace, so no item
  // pointer for this row may be used after PutRow.
  sgFixsterne->setItem(row - 1, 0, number);
  sgFixsterne->setItem(row - 1, kNameColumn, new QTableWidgetItem(Q(star->GetName())));
  Filling_ = false;
}

// The star goes into Rows_ first, because both the row count and PutRow go by the size of Rows_.
void TdlgFixsterneGrafik::AppendEmptyRow()
{
  Rows_.push_back(std::make_unique<TFixstern>());
  sgFixsterne->setRowCount(RowCount());
  PutRow(RowCount());
}

// Loads the list afresh on every call and drops whatever Rows_ held. A path given to the
// constructor takes precedence over the standard data file.
void TdlgFixsterneGrafik::FormShow()
{
  Rows_.clear();
  const std::string path = Path_.empty() ? DataFilePath(kFixGrafFileId) : Path_;
  TFixsternListe list;
  try {
    if (QFile::exists(Q(path))) list.LoadFromPath(path);
  } catch (const EInOutError&) {
    // An empty or unreadable list starts empty.
  }
  for (int i = 0; i < list.Count(); ++i) {
    auto star = std::make_unique<TFixstern>();
    // The loaded list is local to this method, so each star is copied into an object that Rows_
    // owns.
    star->Assign(list.Star(i));
    Rows_.push_back(std::move(star));
  }
  // There is always at least one row, since the buttons need a current row to work on and a first
  // name needs a cell to be typed into.
  if (Rows_.empty()) Rows_.push_back(std::make_unique<TFixstern>());
  sgFixsterne->setRowCount(RowCount());
  for (int r = 1; r <= RowCount(); ++r) PutRow(r);
  SetCurrentRow(1);
}

// Inserts before the current row, and only after OK in the star editor. With three stars and row 2
// current, the new star becomes row 2 and the old rows 2 and 3 move to 3 and 4, so rows 2 to 4 are
// redrawn.
void TdlgFixsterneGrafik::btNeuClick()
{
  const int row = CurrentRow();
  if (row == 0) return;
  TdlgFixstern editor(this);
  editor.SetStar(TFixstern());
  if (editor.Execute() != mrOk) return;
  auto star = std::make_unique<TFixstern>();
  star->Assign(editor.Star());
  Rows_.insert(Rows_.begin() + (row - 1), std::move(star));
  sgFixsterne->setRowCount(RowCount());
  for (int r = row; r <= RowCount(); ++r) PutRow(r);
  SetCurrentRow(row);
}

void TdlgFixsterneGrafik::btEditClick()
{
  const int row = CurrentRow();
  TFixstern* star = StarOfRow(row);
  if (!star) return;
  TdlgFixstern editor(this);
  // The editor gets the star's values and they are assigned back only on OK, so Cancel there
  // leaves the row as it was.
  editor.SetStar(*star);
  if (editor.Execute() != mrOk) return;
  star->Assign(editor.Star());
  PutRow(row);
}

void TdlgFixsterneGrafik::btDelClick()
{
  const int row = CurrentRow();
  if (row == 0) return;
  if (RowCount() == 1) {
    // The only star: its row is emptied and stays.
    Rows_[0] = std::make_unique<TFixstern>();
    PutRow(1);
    return;
  }
  Rows_.erase(Rows_.begin() + (row - 1));
  sgFixsterne->setRowCount(RowCount());
  // The rows below have moved up and need new numbers and names. Deleting row 3 of 3 leaves
  // nothing to redraw, and the selection falls back to row 2.
  for (int r = row; r <= RowCount(); ++r) PutRow(r);
  SetCurrentRow(std::min(row, RowCount()));
}

// Takes over a name typed into the table. The cleaned name is stored at once and stays even if the
// star editor that may follow is cancelled.
void TdlgFixsterneGrafik::CellEdited(int row, int column)
{
  TFixstern* star = StarOfRow(row);
  QTableWidgetItem* item = sgFixsterne->item(row - 1, column);
  if (!star || !item || column != kNameColumn) return;
  const std::string text = CleanCellText(S(item->text()));
  if (text == star->GetName()) return;
  star->SetName(text);
  // Shows the cleaned name instead of the raw input. This replaces the cell's item, which is why
  // its text was copied out beforehand.
  PutRow(row);
  // Going on from here needs a name in the last row; changes further up, or emptying the last
  // name, end here.
  if (row != RowCount() || text.empty()) return;
  // A name typed into the last row gets the rest of the star in the editor;
  // OK there opens a new empty row below.
  TdlgFixstern editor(this);
  editor.SetStar(*star);
  if (editor.Execute() != mrOk) return;
  star->Assign(editor.Star());
  PutRow(row);
  AppendEmptyRow();
}

bool TdlgFixsterneGrafik::OKBtnClick()
{
  // Moving the focus away makes an open cell editor commit its text, so CellEdited has stored the
  // name before the stars are collected.
  OKBtn->setFocus();
  if (QWidget* editor = sgFixsterne->focusWidget(); editor && sgFixsterne->isAncestorOf(editor)) editor->clearFocus();
  // A row whose star is still blank was never filled in: writing it would
  // put a nameless star at 0° Aries into every chart.
  std::vector<const TFixstern*> stars;
  for (const auto& star : Rows_)
    if (!CleanCellText(star->GetName()).empty()) stars.push_back(star.get());
  // The collected pointers refer to stars owned by Rows_, which must therefore stay unchanged
  // until the file is written.
  const std::string path = Path_.empty() ? DataFilePath(kFixGrafFileId) : Path_;
  try {
    WriteFixsternFile(path, stars);
  } catch (const EInOutError& e) {
    ConfirmBox("Ein-/Ausgabefehler: " + e.Message(), mtError, mbOK);
    return false;
  }
  return true;
}

int TdlgFixsterneGrafik::Execute()
{
  FormShow();
  return RunModalDialog("TdlgFixsterneGrafik", this, [this] { return exec(); });
}

// ------------------------------------------------------------ point aspect

std::string FreeAspectFilePath()
{
  std::string pattern = DataFilePath(kOrbFileId);
  const size_t at = pattern.find("%s");
  if (at == std::string::npos) return {};
  return pattern.substr(0, at) + kFreeAspectName + pattern.substr(at + 2);
}

TdlgPunktAspekt::TdlgPunktAspekt(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgPunktAspekt");
  setWindowTitle("Einstellung");
  QFont font("Arial");
  font.setPixelSize(13);
  setFont(font);

  auto* group = new QGroupBox("Punkt-Aspekt", this);
  rbFrei = new QRadioButton("&Freier Aspekt", group);
  rbDatei = new QRadioButton("Orbis-&Datei", group);
  rbFrei->setObjectName("rbFrei");
  rbDatei->setObjectName("rbDatei");
  edWinkel = new QLineEdit(group);
  edOrbis = new QLineEdit(group);
  edWinkel->setObjectName("edWinkel");
  edOrbis->setObjectName("edOrbis");
  auto* lbWinkel = new QLabel("&Winkel", group);
  auto* lbOrbis = new QLabel("&Orbis", group);
  lbWinkel->setBuddy(edWinkel);
  lbOrbis->setBuddy(edOrbis);
  btAspFileP = new QPushButton("...", group);
  btAspFileP->setObjectName("btAspFileP");
  btAspFileP->setAutoDefault(false);
  stOrbDatei = new QLabel(group);
  stOrbDatei->setObjectName("stOrbDatei");
  stOrbDatei->setMinimumWidth(90);

  auto* grid = new QGridLayout(group);
  grid->addWidget(rbFrei, 0, 0, 1, 3);
  grid->addWidget(lbWinkel, 1, 1);
  grid->addWidget(edWinkel, 1, 2);
  grid->addWidget(lbOrbis, 2, 1);
  grid->addWidget(edOrbis, 2, 2);
  grid->addWidget(rbDatei, 3, 0, 1, 3);
  grid->addWidget(btAspFileP, 4, 1);
  grid->addWidget(stOrbDatei, 4, 2);
  grid->setColumnMinimumWidth(0, 16);

  btOk = OkButton(this);
  btCancel = CancelButton(this);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(group);
  outer->addLayout(ButtonRow(btOk, btCancel));

  // The two radio buttons exclude each other within the group box, so watching one of them covers
  // both directions.
  connect(rbFrei, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
  connect(edWinkel, &QLineEdit::editingFinished, this, [this] { edWinkelExit(); });
  connect(edOrbis, &QLineEdit::editingFinished, this, [this] { edOrbisExit(); });
  connect(btAspFileP, &QPushButton::clicked, this, [this] { btAspFilePClick(); });
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgPunktAspekt", 0);
}

TdlgPunktAspekt::~TdlgPunktAspekt() { ReleaseExtBasis(this); }

// Angle and orb belong to the free aspect, the file button to the orb file, so only one side can
// be used at a time.
void TdlgPunktAspekt::UpdateEnabled()
{
  const bool free = rbFrei->isChecked();
  edWinkel->setEnabled(free);
  edOrbis->setEnabled(free);
  btAspFileP->setEnabled(!free);
}

// One routine serves both directions so that reading and writing use the same sections and keys;
// mode decides whether the members go into the file or come out of it. The free aspect is kept as
// an orb file with a single aspect named "Dummy".
void TdlgPunktAspekt::ExchangeFreeAspect(uint8_t mode)
{
  TMyIniFile ini(FreeAspectFilePath(), mode);
  ini.Section = "Global";
  // Group numbers start at 1 and bits at 0: a group number of 4 would give 1u << 3 = 8.
  uint16_t groups = 1u << (agPunktAspekt - 1);
  ini.ExchangeFlags("Anwendungsgruppen", groups, ",,,Punkt-Aspekt,,,", groups);
  ini.ExchangeChoice("Typ", 1, 1, "Standard-1,");
  // The name is held to eight characters both on the way in and on the way out.
  OrbFile = ini.ExchangeString("OrbDatei", OrbFile.substr(0, 8), "P_Aspekt", 8);
  if (OrbFile.size() > 8) OrbFile.resize(8);

  ini.Section = "Aspekte";
  // The angle travels as the second part of a text: 120 is written as "Dum,120". On reading, the
  // comma is found at 3 and the number taken from position 4.
  const std::string dummy = ini.ExchangeString("Dummy", "Dum," + TrimmedNumber(Angle), "Dum,0", 255);
  if (mode == kIniRead) {
    const size_t comma = dummy.find(',');
    int32_t error = 0;
    double value = Angle;
    if (comma != std::string::npos) ParseNumberText(dummy.substr(comma + 1), value, error);
    // Text that is no number, or an entry without a comma, leaves Angle at its former value.
    if (error == 0) Angle = value;
  }
  ini.Section = "AspektOrben";
  ini.ExchangeDouble("Dummy", Orb, 0);
  ini.Section = "Planetengewichtung";
  const IHoroscopeSettings& settings = HoroscopeSettings();
  for (int position = 1; position < CParameter::kPlanetTableSize; ++position) {
    // Each planet is given the weight 1. The variable lives for one pass only, so weights found on
    // reading are not kept.
    double weight = 1;
    ini.ExchangePercent(PlanetName(settings.PointAtPosition(position)), weight, 1);
  }
  if (mode == kIniWrite) ini.UpdateFile();
}

void TdlgPunktAspekt::FormShow()
{
  CAspekte* set = GlobalAspectSet();
  const std::string current = set ? set->GroupSetNames[agPunktAspekt - 1] : std::string();
  // The stored name is compared in upper case, so a differently written one still counts as the
  // free aspect. Any other name is taken as an orb file, with angle and orb starting at 0.
  if (S(Q(current).toUpper()) == kFreeAspectName) {
    rbFrei->setChecked(true);
    ExchangeFreeAspect(kIniRead);
  } else {
    rbDatei->setChecked(true);
    Angle = 0;
    Orb = 0;
    OrbFile = current;
  }
  edWinkel->setText(Q(FormatAngle(2, kAngleFieldFlags, Angle)));
  edOrbis->setText(Q(FormatAngle(2, kAngleFieldFlags, Orb)));
  stOrbDatei->setText(Q(OrbFile));
  // Needed although the toggled signal calls it too: if rbFrei does not change its state above, no
  // signal comes and the fields would keep their old enabling.
  UpdateEnabled();
}

// Input that cannot be parsed leaves Angle alone, and the field is rewritten from it, so the last
// valid value reappears.
void TdlgPunktAspekt::edWinkelExit()
{
  int32_t error = 0;
  double value = Angle;
  ParseNumberText(S(edWinkel->text()), value, error);
  if (error == 0) Angle = value;
  edWinkel->setText(Q(FormatAngle(2, kAngleFieldFlags, Angle)));
}

// Works like edWinkelExit, for the orb.
void TdlgPunktAspekt::edOrbisExit()
{
  int32_t error = 0;
  double value = Orb;
  ParseNumberText(S(edOrbis->text()), value, error);
  if (error == 0) Orb = value;
  edOrbis->setText(Q(FormatAngle(2, kAngleFieldFlags, Orb)));
}

void TdlgPunktAspekt::btAspFilePClick()
{
  CAspekte* set = GlobalAspectSet();
  if (!set) return;
  // The orb dialog is opened for the group and gets its file name from the global set, so the name
  // shown here has to be put there first and is fetched back afterwards.
  set->GroupSetNames[agPunktAspekt - 1] = OrbFile;
  // The group's file is loaded again for the dialog.
  set->CurrentGroup = 0;
  ShowAspectOrbDialog(agPunktAspekt);
  OrbFile = set->GroupSetNames[agPunktAspekt - 1];
  stOrbDatei->setText(Q(OrbFile));
}

void TdlgPunktAspekt::btOkClick()
{
  btOk->setFocus();
  // Both fields are read again here, so Angle and Orb match the shown text before the file is
  // written.
  edWinkelExit();
  edOrbisExit();
  // The free aspect's file exists only while the free aspect is chosen: it is removed in either
  // case and written anew below if needed.
  QFile::remove(Q(FreeAspectFilePath()));
  std::string current = OrbFile;
  if (rbFrei->isChecked()) {
    ExchangeFreeAspect(kIniWrite);
    current = kFreeAspectName;
  }
  if (CAspekte* set = GlobalAspectSet()) {
    set->GroupSetNames[agPunktAspekt - 1] = current;
    set->CurrentGroup = 0;
  }
  // The name is kept in the parameters as well as in the aspect set; both must carry the same one.
  if (CParameter* p = Parameter()) p->Main.AspectOrbs.Names[agPunktAspekt - 1] = current;
  done(mrOk);
}

int TdlgPunktAspekt::Execute()
{
  FormShow();
  return RunModalDialog("TdlgPunktAspekt", this, [this] { return exec(); });
}

// ------------------------------------------------------------ start house

TdlgHausWahl::TdlgHausWahl(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgHausWahl");
  setWindowTitle("Auswahl");
  auto* group = new QGroupBox("Starthaus", this);
  seHaus = new QSpinBox(group);
  seHaus->setObjectName("seHaus");
  // Houses run from 1 to 12, so the value always fits the uint8_t it is stored in.
  seHaus->setRange(1, 12);
  auto* inner = new QHBoxLayout(group);
  inner->addWidget(seHaus);
  auto* ok = OkButton(this);
  auto* cancel = CancelButton(this);
  connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(group);
  outer->addLayout(ButtonRow(ok, cancel));
  SetHelpContextAll(this, kHouseHelpContext);
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgHausWahl", 0);
}

TdlgHausWahl::~TdlgHausWahl() { ReleaseExtBasis(this); }

int TdlgHausWahl::Execute()
{
  TDisplaySettings* display = Display();
  // The spin box limits the value to its range, so a stored 0 shows as 1. Without display settings
  // it keeps its own value, and OK then stores nothing.
  if (display) seHaus->setValue(display->StartHouseRotation);
  const int result = RunModalDialog("TdlgHausWahl", this, [this] { return exec(); });
  if (result == mrOk && display) display->StartHouseRotation = static_cast<uint8_t>(seHaus->value());
  return result;
}

// ------------------------------------------------------------ ruler system

TdlgRegSyst::TdlgRegSyst(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgRegSyst");
  setWindowTitle("Auswahl");
  auto* group = new QGroupBox("Herrschersystem", this);
  rbModern = new QRadioButton("&modernes System (mit Ur, Ne, Pl)", group);
  rbTraditionell = new QRadioButton("&traditionelles System (nur So-Sa)", group);
  rbModern->setObjectName("rbModern");
  rbTraditionell->setObjectName("rbTraditionell");
  auto* inner = new QVBoxLayout(group);
  inner->addWidget(rbModern);
  inner->addWidget(rbTraditionell);
  auto* ok = OkButton(this);
  auto* cancel = CancelButton(this);
  connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(group);
  outer->addLayout(ButtonRow(ok, cancel));
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgRegSyst", 0);
}

TdlgRegSyst::~TdlgRegSyst() { ReleaseExtBasis(this); }

int TdlgRegSyst::Execute()
{
  TDisplaySettings* display = Display();
  (display && display->RulerSystem == 1 ? rbTraditionell : rbModern)->setChecked(true);
  const int result = RunModalDialog("TdlgRegSyst", this, [this] { return exec(); });
  // OK stores exactly 0 or 1, so another stored value becomes 0 when the modern choice is
  // confirmed.
  if (result == mrOk && display) display->RulerSystem = rbTraditionell->isChecked() ? 1 : 0;
  return result;
}

// ------------------------------------------------------------ divisor

TdlgGetInteger::TdlgGetInteger(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgGetInteger");
  stPrompt = new QLabel(this);
  seValue = new QSpinBox(this);
  seValue->setObjectName("seValue");
  stPrompt->setBuddy(seValue);
  btOk = OkButton(this);
  btCancel = CancelButton(this);
  connect(btOk, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  auto* row = new QHBoxLayout;
  row->addWidget(stPrompt);
  row->addWidget(seValue, 1);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(row);
  outer->addLayout(ButtonRow(btOk, btCancel));
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgGetInteger", 0);
}

TdlgGetInteger::~TdlgGetInteger() { ReleaseExtBasis(this); }

// Returns true on OK with the new number in value; on Cancel value stays as it was.
bool AskDivisor(int& value)
{
  QMdiArea* area = MainWindow().MdiArea();
  TdlgGetInteger dialog(area ? area->window() : nullptr);
  dialog.setWindowTitle("Abfrage");
  dialog.stPrompt->setText("&Teiler:");
  // The range has to come before the value: a spin box starts with 0 to 99 and would cut 360 down
  // to 99. With the range set, 0 becomes 1 and 400 becomes 360.
  dialog.seValue->setRange(1, 360);
  dialog.seValue->setValue(value);
  const bool ok = RunModalDialog("TdlgGetInteger", &dialog, [&dialog] { return dialog.exec(); }) == mrOk;
  if (ok) value = dialog.seValue->value();
  return ok;
}
