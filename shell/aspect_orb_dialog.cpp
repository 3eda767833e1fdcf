/*
 * Runs the dialog in which the orbs and point weights of the global aspect set are edited and
 * stored as named files. SetPage loads or selects a set, then fills the file list, the layout and
 * the grids, in that order. The grids work on copies (Orbs_, Weights1_, Weights2_): CommitCell
 * moves the text of the current cell into them, and btSpeichernClick writes them to the set and
 * its file. Changed_ marks copies that differ from the set and drives the save question, while
 * Applied_ decides the result that FinishClose reports. An empty FileName_ means that a new file
 * is being named.
 */
#include "shell/aspect_orb_dialog.h"

#include "calc/aspect_limits.h"
#include "calc/aspects.h"
#include "calc/horoscope_services.h"
#include "core/data_dirs.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/text_services.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int kHelpContext = 312;
constexpr int kSectionDialogs = 416;
constexpr int kOrbFileId = 439;
constexpr size_t kNameLength = 8;
constexpr int kRowHeight = 20;
constexpr int kGridLineWidth = 3;
// Must equal the size of the weight arrays in the header, because rows are mapped to array
// positions modulo this number.
constexpr int kWeightRows = 40;
constexpr const char* kGroupNames = "Radix,Horary,Rhythmus,Punkt-Aspekt,Partner,Ereignis,Deutung";

// Geometry of the form: the second weight grid lies right of the orbs; with
// a one-sided set the window ends where it begins, so it cannot be reached.
constexpr int kBoxTop = 64;
constexpr int kBoxWidth = 196;
constexpr int kBoxHeight = 372;
// The left edges work out as 8, 212 and 416: each box adds its width of 196 and a gap of 8.
constexpr int kBox1Left = 8;
constexpr int kBox2Left = kBox1Left + kBoxWidth + 8;
constexpr int kBox3Left = kBox2Left + kBoxWidth + 8;
constexpr int kPanelWidth = 112;
constexpr int kFormHeight = kBoxTop + kBoxHeight + 10;

// Not owned here; the destructor only clears it when it points to the dialog being destroyed.
TdlgAspektOrben* g_instance = nullptr;

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Key for comparing names without regard to case or outer blanks. It serves comparisons only, so
// the spelling that is shown and stored stays as it was.
std::string Canonical(const std::string& name)
{
  return NormalizeText(name, kNormTrimLeft | kNormTrimRight | kNormUpper);
}

// "%s.INI" of the orb folder for a name.
std::string OrbFilePath(const std::string& name)
{
  std::string pattern = DataFilePath(kOrbFileId);
  // The name replaces the two characters of the placeholder. A pattern without one gives an empty
  // path instead of a wrong file.
  const size_t at = pattern.find("%s");
  if (at == std::string::npos) return {};
  return pattern.substr(0, at) + name + pattern.substr(at + 2);
}

// An existing orb file of the name, found without regard to case; empty when none.
std::string ExistingOrbFile(const std::string& name)
{
  // Walks the folder rather than asking for the path directly, since a case-sensitive file system
  // would miss "radix.ini" when "RADIX.INI" is wanted. The result carries the spelling found on
  // disk.
  const QFileInfo wanted(Q(OrbFilePath(name)));
  const QDir dir = wanted.absoluteDir();
  for (const QFileInfo& f : dir.entryInfoList(QDir::Files))
    if (f.fileName().compare(wanted.fileName(), Qt::CaseInsensitive) == 0) return S(f.absoluteFilePath());
  return {};
}

// Can be null, so callers test it before use.
CAspekte* Set() { return GlobalAspectSet(); }

std::string WithoutExtension(const std::string& name)
{
  // A dot in front of the last slash belongs to a folder, so "a.b/c" stays whole while "abc.ini"
  // becomes "abc". A name such as ".ini" becomes empty, which btSpeichernClick refuses.
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

}  // namespace

TdlgAspektOrben* dlgAspektOrben() { return g_instance; }
void SetAspektOrbenInstance(TdlgAspektOrben* dialog) { g_instance = dialog; }

// ---------------------------------------------------------------- TOrbGrid

namespace {

// Notes Enter in a cell editor: the edit then ends like any other (moving
// to another row ends it the same way), so the key is told apart here.
class TOrbDelegate : public QStyledItemDelegate {
public:
  TOrbDelegate(TOrbGrid* grid) : QStyledItemDelegate(grid), Grid(grid) {}
  bool eventFilter(QObject* editor, QEvent* event) override
  {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Only a flag is set here, because the typed text has not reached the cell yet. closeEditor
      // sends the signal once the edit is over.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) Grid->EnterPending = true;
    }
    return QStyledItemDelegate::eventFilter(editor, event);
  }

private:
  TOrbGrid* Grid;
};

}  // namespace

TOrbGrid::TOrbGrid(QWidget* parent) : QTableWidget(0, 2, parent)
{
  setItemDelegate(new TOrbDelegate(this));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  verticalHeader()->setMinimumSectionSize(kRowHeight);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Every trigger opens an editor, but edit() lets only the value column through.
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  setTabKeyNavigation(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll bar stays visible at all times so that the column widths worked out once in the
  // dialog's constructor keep fitting.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// Writes the text of the open editor into its cell and leaves the editor open. The editor is found
// through the keyboard focus, so nothing happens when the focus lies outside the grid.
void TOrbGrid::CommitEditor()
{
  if (state() != QAbstractItemView::EditingState) return;
  QWidget* focus = QApplication::focusWidget();
  if (focus && isAncestorOf(focus)) commitData(focus);
}

void TOrbGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
  QTableWidget::closeEditor(editor, hint);
  if (EnterPending) {
    // Cleared before the signal goes out, since its handler may close the dialog or open a message
    // box and must not find the flag still set.
    EnterPending = false;
    emit EnterPressed();
  }
}

void TOrbGrid::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // While a cell is edited the editor's own end of the edit reports it.
    if (state() != QAbstractItemView::EditingState) emit EnterPressed();
    // Enter ends here in both cases, so it does not travel on to the dialog as a second key press.
    return;
  }
  if (event->key() == Qt::Key_Backtab) {
    emit ShiftTabPressed();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

bool TOrbGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
  // Only the value column takes typing; the names are fixed.
  if (index.column() != 1) return false;
  return QTableWidget::edit(index, trigger, event);
}

// ---------------------------------------------------------------- the form

TdlgAspektOrben::TdlgAspektOrben(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgAspektOrben");
  setWindowTitle("Aspektorben");
  QFont font("Arial");
  font.setPixelSize(13);
  setFont(font);

  stAnwGruppe = new QLabel("Anwendungsgruppe :", this);
  stAnwGruppe->setGeometry(8, 10, 150, 20);
  stAnwGruppe2 = new QLabel(this);
  stAnwGruppe2->setObjectName("stAnwGruppe2");
  QFont big = font;
  big.setPixelSize(16);
  big.setBold(true);
  stAnwGruppe2->setFont(big);
  stAnwGruppe2->setGeometry(160, 7, 200, 24);
  stOrbDatei = new QLabel("Aspektorbendatei : ", this);
  stOrbDatei->setGeometry(8, 38, 150, 20);
  cbOrbDatei = new QComboBox(this);
  cbOrbDatei->setObjectName("cbOrbDatei");
  cbOrbDatei->setEditable(true);
  // Typed text must not become a list entry by itself; entries come from BuildFileList or from a
  // new name in btSpeichernClick.
  cbOrbDatei->setInsertPolicy(QComboBox::NoInsert);
  cbOrbDatei->setGeometry(160, 34, 140, 24);
  // Lies exactly over the combo box, and only one of the two is meant to be visible: this field
  // while a new file is being named. Twelve characters leave room for eight of name plus ".INI".
  edOrbDatei = new QLineEdit(this);
  edOrbDatei->setObjectName("edOrbDatei");
  edOrbDatei->setMaxLength(12);
  edOrbDatei->setGeometry(160, 34, 140, 24);
  edOrbDatei->hide();

  const auto makeBox = [this](QGroupBox*& box, TOrbGrid*& grid, const char* title, const char* name, int left) {
    box = new QGroupBox(QString::fromUtf8(title), this);
    box->setGeometry(left, kBoxTop, kBoxWidth, kBoxHeight);
    grid = new TOrbGrid(box);
    grid->setObjectName(name);
    grid->setGeometry(8, 20, kBoxWidth - 16, kBoxHeight - 28);
    // Enter leaves through btCancelClick, so changed values bring up the save question instead of
    // being written silently.
    connect(grid, &TOrbGrid::EnterPressed, this, [this] {
      // The edited cell counts before the dialog closes.
      CommitCell();
      setResult(mrOk);
      btCancelClick();
    });
    connect(grid, &TOrbGrid::ShiftTabPressed, this, [this, grid] { GridKey(grid); });
    // When the current cell changes, CurrentRow_ still holds the row being left. That row is
    // committed first, and only then is the new one recorded. Filling_ keeps this out while the
    // code itself moves the current cell or rebuilds the rows.
    connect(grid, &QTableWidget::currentCellChanged, this, [this, grid](int row, int, int, int) {
      if (Filling_) return;
      CommitCell();
      CurrentGrid_ = grid;
      CurrentRow_ = row;
    });
  };
  makeBox(gbGewicht1, sgGewicht1, "Gewichtung in %", "sgGewicht1", kBox1Left);
  makeBox(gbAspektOrben, sgAspektOrben, "Aspektorben in °", "sgAspektOrben", kBox2Left);
  makeBox(gbGewicht2, sgGewicht2, "Gewichtung in %", "sgGewicht2", kBox3Left);

  pnButtons = new QWidget(this);
  pnButtons->setObjectName("pnButtons");
  btOk = new QPushButton("OK", pnButtons);
  BitBtn2 = new QPushButton(QString::fromUtf8("Übernehmen"), pnButtons);
  btClose = new QPushButton("Abbrechen", pnButtons);
  BitBtn3 = new QPushButton("Neu", pnButtons);
  btOk->setObjectName("btOk");
  BitBtn2->setObjectName("BitBtn2");
  btClose->setObjectName("btClose");
  BitBtn3->setObjectName("BitBtn3");
  int y = kBoxTop + 8;
  for (QPushButton* b : {btOk, BitBtn2, btClose, BitBtn3}) {
    // Otherwise QDialog would let Enter press one of these buttons, although the grids give that
    // key a meaning of their own.
    b->setAutoDefault(false);
    b->setGeometry(8, y, kPanelWidth - 16, 28);
    y += 36;
  }
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { btSpeichernClick(); });
  connect(btClose, &QPushButton::clicked, this, [this] { btCancelClick(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { btNeuClick(); });

  // A typed name counts once the typing ends, never at each keystroke.
  connect(cbOrbDatei, QOverload<int>::of(&QComboBox::activated), this, [this](int) { ChooseTypedFile(); });
  // The same choice can be reported by both signals. ChooseTypedFile returns at once when the name
  // is already the loaded one, so a repeated report does nothing.
  connect(cbOrbDatei->lineEdit(), &QLineEdit::editingFinished, this, [this] { ChooseTypedFile(); });
  // This signal covers the whole application, so the handler has to sort out which changes concern
  // the grids.
  connect(qApp, &QApplication::focusChanged, this, &TdlgAspektOrben::OnFocusChanged);

  // Each grid's columns share the usable width two to one, and the box
  // shows whole rows only.
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (auto [box, grid] : {std::pair{gbGewicht1, sgGewicht1}, std::pair{gbAspektOrben, sgAspektOrben},
                           std::pair{gbGewicht2, sgGewicht2}}) {
    // With a scroll bar of 16 pixels, a grid 180 wide leaves 180 - 6 - 2 - 16 = 156, split into
    // 104 and 52. The second column takes the remainder, so rounding loses no pixel.
    const int usable = grid->width() - kGridLineWidth * 2 - 2 - scrollBar;
    grid->setColumnWidth(0, usable * 2 / 3);
    grid->setColumnWidth(1, usable - usable * 2 / 3);
    // The grid is 344 high: (344 - 2) % 20 = 2, so grid and box both shrink by 2 and exactly 17
    // rows of 20 fit.
    const int rest = (grid->height() - 2) % kRowHeight;
    grid->resize(grid->width(), grid->height() - rest);
    box->resize(box->width(), box->height() - rest);
  }

  resize(kBox1Left + 3 * (kBoxWidth + 8) + kPanelWidth, kFormHeight);
  SetHelpContextAll(this, kHelpContext);
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgAspektOrben", 0);
}

TdlgAspektOrben::~TdlgAspektOrben()
{
  if (g_instance == this) g_instance = nullptr;
  ReleaseExtBasis(this);
}

// Takes one of three ways. A given name loads that file, or built-in values when it has none; a
// group, given or current, selects that group's set; anything else falls back to group 1. It ends
// by refreshing the list and the grids, so edits not yet saved are lost; callers that want to keep
// them must ask first.
void TdlgAspektOrben::SetPage(const std::string& rawName, uint8_t group, uint8_t type)
{
  CAspekte* set = Set();
  if (!set) return;
  std::string name = Utf8Left(rawName, kNameLength);
  if (!name.empty()) {
    // Reading a set fills in a missing file; a name without a file shows
    // the set's built-in values instead, and only "Übernehmen" makes it.
    if (ExistingOrbFile(name).empty()) {
      set->LoadAspektSet(name, kIniDefaults);
      // The settings file class makes the file it opens; nothing was
      // written to it.
      const QFileInfo made(Q(OrbFilePath(name)));
      if (made.exists() && made.size() == 0) QFile::remove(made.absoluteFilePath());
    } else {
      set->LoadAspektSet(name, kIniRead);
    }
    // Keeps the wanted group only if the loaded set serves it, otherwise takes the lowest one it
    // serves: with groups 3 and 5 in the set, a wanted 1 becomes 3. If the set names no group, 1
    // remains.
    if (group == 0 || !IsGroupInSet(group, set->Groups)) {
      group = 1;
      for (int g = 1; g <= CAspekte::kGroupCount; ++g)
        if (IsGroupInSet(g, set->Groups)) {
          group = static_cast<uint8_t>(g);
          break;
        }
    }
    type = static_cast<uint8_t>(set->SetType());
  } else if (group != 0 || (set->CurrentGroup >= 1 && set->CurrentGroup <= CAspekte::kGroupCount)) {
    if (group == 0) group = set->CurrentGroup;
    // Has to come first, because name and type are then read from the set as the selection left
    // it.
    set->SelectGroup(group);
    name = set->CurrentSetName;
    type = static_cast<uint8_t>(set->SetType());
  } else if (type != 0) {
    LogMsg(1, "Fehlerhafter Aufruf von TdlgAspektOrben.SetPage(',0," + std::to_string(type) + ")");
  }
  // Catches the call logged above as well as a load that yielded no name or type, so the steps
  // below have a group to work with.
  if (name.empty() || group == 0 || type == 0) {
    set->SelectGroup(1);
    group = 1;
    name = set->CurrentSetName;
    type = static_cast<uint8_t>(set->SetType());
  }
  stAnwGruppe2->setText(Q(GetGroupName(group)));
  // Must be set before BuildFileList, which lists only files of this group. SetLayoutType comes
  // last because it also copies the set into the grids.
  Group_ = group;
  BuildFileList(name);
  SetLayoutType(type);
  cbOrbDatei->show();
  edOrbDatei->hide();
}

// Offers the files whose "Anwendungsgruppen" entry contains Group_, then selects the wanted name.
// A name that is not listed is still kept in FileName_ and shown as typed text, which is how a set
// without a file appears.
void TdlgAspektOrben::BuildFileList(const std::string& wanted)
{
  const QSignalBlocker block(cbOrbDatei);
  cbOrbDatei->clear();
  // Putting "*" in place of the name gives both the folder and the file filter from the same
  // pattern.
  const QFileInfo pattern(Q(OrbFilePath("*")));
  QDir dir = pattern.absoluteDir();
  QStringList names;
  for (const QFileInfo& f : dir.entryInfoList({pattern.fileName()}, QDir::Files, QDir::Name)) {
    TMyIniFile ini(S(f.absoluteFilePath()), kIniRead);
    ini.Section = "Global";
    // Starts at 0 for each file, so none inherits the groups of the one before it.
    uint16_t groups = 0;
    ini.ExchangeFlags("Anwendungsgruppen", groups, kGroupNames, 0);
    if (IsGroupInSet(Group_, groups)) names << Q(Utf8Left(S(f.completeBaseName()), kNameLength));
  }
  names.sort(Qt::CaseInsensitive);
  cbOrbDatei->addItems(names);
  int found = -1;
  for (int i = 0; i < cbOrbDatei->count(); ++i)
    if (Canonical(S(cbOrbDatei->itemText(i))) == Canonical(wanted)) {
      found = i;
      break;
    }
  cbOrbDatei->setCurrentIndex(found);
  if (found < 0) {
    FileName_ = wanted;
    cbOrbDatei->setEditText(Q(wanted));
  } else {
    // Takes the spelling of the list: a wanted "radix" becomes "Radix" if the entry reads so.
    FileName_ = S(cbOrbDatei->itemText(found));
  }
}

// The width and the second weight box are touched only when the type changes; Type_ starts at 0,
// so the first real type always lays out the form. The values are copied every time, because two
// sets of the same type still differ.
void TdlgAspektOrben::SetLayoutType(uint8_t type)
{
  if (type != Type_) {
    // A one-sided set leaves the second weights beyond the window's edge;
    // hidden, nothing of them shows through behind the buttons.
    if (type == 1) {
      // The window ends where the second weight box would begin, plus the button panel: 416 + 112
      // = 528.
      setFixedWidth(gbGewicht2->x() + kPanelWidth);
      sgGewicht2->setEnabled(false);
    } else {
      // QRect::right() is the last pixel inside the box, hence the 1: 416 + 196 + 112 + 5 = 729.
      setFixedWidth(gbGewicht2->geometry().right() + 1 + kPanelWidth + 5);
      sgGewicht2->setEnabled(true);
    }
    gbGewicht2->setVisible(type != 1);
    Type_ = type;
  }
  pnButtons->setGeometry(width() - kPanelWidth, 0, kPanelWidth, height());
  CopyFromSet();
}

// Makes the dialog's copies equal to the set again and clears Changed_. It runs after loading and
// after a successful save; unsaved edits in the copies are dropped.
void TdlgAspektOrben::CopyFromSet()
{
  CAspekte* set = Set();
  if (!set) return;
  // Index 0 stays unused so that an aspect's number is also its index.
  Orbs_.assign(static_cast<size_t>(set->Count()) + 1, 0.0);
  for (int i = 1; i <= set->Count(); ++i) Orbs_[static_cast<size_t>(i)] = set->GetSetOrb(i);
  Weights1_ = set->Weight1;
  // The file's own pairs, not the working weights a group of one person
  // has made equal.
  if (Type_ == 2) Weights2_ = set->SetWeights2();
  Changed_ = false;
  FillGrids();
}

void TdlgAspektOrben::FillGrids()
{
  // Rebuilding rows can move the current cell. Without this flag the handler would commit
  // half-built cells into the copies.
  Filling_ = true;
  const IHoroscopeSettings& settings = HoroscopeSettings();
  const auto fillWeights = [&](TOrbGrid* grid, const std::array<double, 40>& weights) {
    grid->setRowCount(kWeightRows);
    for (int r = 0; r < kWeightRows; ++r) {
      // Position 0 is shown last: row 0 holds position 1, row 38 holds 39 and row 39 holds 0.
      // CommitCell uses the same formula, so both must change together.
      const int position = (r + 1) % kWeightRows;
      auto* name = new QTableWidgetItem(Q(PlanetName(settings.PointAtPosition(position)) + ":"));
      name->setFlags(name->flags() & ~Qt::ItemIsEditable);
      grid->setItem(r, 0, name);
      // Weights are kept as fractions and shown in percent: 0.75 appears as 75.
      grid->setItem(r, 1, new QTableWidgetItem(Q(FormatEngineering(weights[static_cast<size_t>(position)] * 100))));
    }
  };
  fillWeights(sgGewicht1, Weights1_);
  if (Type_ == 2) fillWeights(sgGewicht2, Weights2_);
  else sgGewicht2->setRowCount(0);
  const int n = static_cast<int>(Orbs_.size()) - 1;
  sgAspektOrben->setRowCount(std::max(n, 0));
  for (int r = 0; r < n; ++r) {
    auto* name = new QTableWidgetItem(Q(GetAspectName(r + 1) + ":"));
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    sgAspektOrben->setItem(r, 0, name);
    sgAspektOrben->setItem(r, 1, new QTableWidgetItem(Q(FormatEngineering(Orbs_[static_cast<size_t>(r + 1)]))));
  }
  // Forgets the cell that was current, so a later CommitCell cannot store new contents under an
  // old row.
  CurrentGrid_ = nullptr;
  CurrentRow_ = -1;
  Filling_ = false;
}

// Takes the text of the current cell into the matching copy. Input that cannot be read or is out
// of range brings back the stored value, and the cell is rewritten in standard form either way.
// Without a current cell it does nothing, so callers may use it freely before they read the
// copies.
void TdlgAspektOrben::CommitCell()
{
  TOrbGrid* grid = CurrentGrid_;
  if (!grid || CurrentRow_ < 0 || CurrentRow_ >= grid->rowCount()) return;
  grid->CommitEditor();
  const int row = CurrentRow_;
  // A second call finds no row and returns, until a cell becomes current again.
  CurrentRow_ = -1;
  QTableWidgetItem* item = grid->item(row, 1);
  if (!item) return;
  const std::string text = S(item->text());
  Filling_ = true;
  if (grid == sgAspektOrben) {
    double& stored = Orbs_[static_cast<size_t>(row + 1)];
    double value = stored;
    int32_t error = 0;
    ParseNumberText(text, value, error);
    // The limits themselves are allowed: 0 and kMaxAspectOrb both pass.
    if (error != 0 || value < 0 || value > kMaxAspectOrb) value = stored;
    item->setText(Q(FormatEngineering(value)));
    // Text that parses to the stored number leaves Changed_ alone, so it causes no save question.
    if (value != stored) {
      stored = value;
      Changed_ = true;
    }
  } else {
    auto& weights = grid == sgGewicht1 ? Weights1_ : Weights2_;
    double& stored = weights[static_cast<size_t>((row + 1) % kWeightRows)];
    int32_t error = 0;
    // The bounds are checked in percent and the result is then turned into a fraction: "50"
    // becomes 0.5.
    double value = StrToFloatChecked(text, 0, error, 0, kMaxPointWeight * 100) / 100;
    if (error != 0) value = stored;
    item->setText(Q(FormatEngineering(value * 100)));
    if (value != stored) {
      stored = value;
      Changed_ = true;
    }
  }
  Filling_ = false;
}

// Starts a grid at its first value. The move is made under Filling_, so the cell handler stays out
// and the position is recorded by hand below. In an empty grid row 0 is recorded too, but
// CommitCell's range check refuses it.
void TdlgAspektOrben::EnterGrid(TOrbGrid* grid)
{
  CommitCell();
  Filling_ = true;
  if (grid->rowCount() > 0) grid->setCurrentCell(0, 1);
  Filling_ = false;
  CurrentGrid_ = grid;
  CurrentRow_ = 0;
}

void TdlgAspektOrben::OnFocusChanged(QWidget* old, QWidget* now)
{
  if (!isVisible()) return;
  for (TOrbGrid* grid : {sgGewicht1, sgAspektOrben, sgGewicht2}) {
    // A cell editor is a child of its grid, so going from the grid into an editor and back does
    // not count as leaving or entering. Otherwise each edit would jump to the first row.
    const bool wasIn = old && (old == grid || grid->isAncestorOf(old));
    const bool isIn = now && (now == grid || grid->isAncestorOf(now));
    if (wasIn && !isIn) CommitCell();
    if (isIn && !wasIn) EnterGrid(grid);
  }
}

// Shift+Tab walks backwards: second weights, orbs, first weights, then whichever file name field
// is visible, or the cancel button if neither can take the focus.
void TdlgAspektOrben::GridKey(TOrbGrid* grid)
{
  if (grid == sgGewicht1) {
    if (edOrbDatei->isEnabled() && edOrbDatei->isVisible()) edOrbDatei->setFocus();
    else if (cbOrbDatei->isEnabled() && cbOrbDatei->isVisible()) cbOrbDatei->setFocus();
    else btClose->setFocus();
  } else if (grid == sgAspektOrben) {
    sgGewicht1->setFocus();
  } else {
    sgAspektOrben->setFocus();
  }
}

bool TdlgAspektOrben::AskSave()
{
  if (!Changed_) return true;
  const int answer = ConfirmBox("Daten wurde geändert! Sollen die Änderungen gesichert werden?", mtConfirmation,
                                mbYes | mbNo | mbCancel, kHelpContext);
  if (answer == mrYes) {
    btSpeichernClick();
    // A refused name or a failed write leaves Changed_ set, and the action that asked must then
    // stop.
    return !Changed_;
  }
  if (answer == mrNo) return true;
  // The user cancelled: the combo box may already show another name, so it gets back the one whose
  // values are in the grids. The match ignores case.
  const QSignalBlocker block(cbOrbDatei);
  const int i = cbOrbDatei->findText(Q(FileName_), Qt::MatchFixedString);
  cbOrbDatei->setCurrentIndex(i);
  if (i < 0) cbOrbDatei->setEditText(Q(FileName_));
  return false;
}

void TdlgAspektOrben::ChooseTypedFile()
{
  // While a new file is being named the combo box is hidden, and its end-of-edit signal must not
  // load anything. When the dialog itself is not shown the box is invisible as well, and the call
  // goes through.
  if (!cbOrbDatei->isVisible() && isVisible()) return;
  const std::string typed = S(cbOrbDatei->currentText()).substr(0);
  // Loading the same set again would throw away the edits in the grids.
  if (Canonical(typed) == Canonical(FileName_)) return;
  if (Canonical(typed).empty()) return;
  if (!AskSave()) return;
  // Loading a name without a file shows the set's built-in values; the file
  // itself is made only by "Übernehmen".
  SetPage(typed, Group_, 0);
}

// Stores in two steps: the file name is assigned to the group, and then, only if values changed,
// they go into the set and its file. Every early return after a refusal leaves Changed_ set, which
// AskSave relies on.
void TdlgAspektOrben::btSpeichernClick()
{
  Applied_ = true;
  // Must precede the test of Changed_, since the cell still being edited may hold the only change.
  CommitCell();
  CAspekte* set = Set();
  if (!set) return;
  if (FileName_.empty()) {
    // Cutting to eight characters comes first, then the extension goes: "ABCDEF.INI" becomes
    // "ABCDEF.I" and then "ABCDEF".
    std::string name = WithoutExtension(Utf8Left(S(edOrbDatei->text()), kNameLength));
    const std::string path = ExistingOrbFile(name);
    // Separators, a drive colon and the dot names would lead out of the orb folder or name no
    // file.
    bool usable = !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." && name != "..";
    if (usable && path.empty()) usable = FileExistsOrCreatable(OrbFilePath(name));
    if (!usable) {
      ConfirmBox("\"" + name + "\" ist kein gültiger Name einer Vudo-Datei", mtConfirmation, mbOK, kHelpContext);
      edOrbDatei->setFocus();
      return;
    }
    if (!path.empty() &&
        ConfirmBox("Datei \"" + name + ".ini\" existiert bereits! Soll die Datei überschrieben werden?",
                   mtConfirmation, mbYes | mbNo, kHelpContext) != mrYes) {
      edOrbDatei->setFocus();
      return;
    }
    // From here on the name is set and the dialog leaves the naming state; the combo box returns
    // with the new name selected.
    FileName_ = name;
    const QSignalBlocker block(cbOrbDatei);
    int i = cbOrbDatei->findText(Q(name), Qt::MatchFixedString);
    if (i < 0) {
      cbOrbDatei->addItem(Q(name));
      i = cbOrbDatei->count() - 1;
    }
    cbOrbDatei->setCurrentIndex(i);
    cbOrbDatei->show();
    edOrbDatei->hide();
  }
  // Done even when no value changed, so picking another file and applying it is enough to assign
  // it. Groups count from 1 and the arrays from 0: group 3 uses index 2.
  if (Group_ >= 1 && Group_ <= CAspekte::kGroupCount) {
    set->GroupSetNames[Group_ - 1u] = FileName_;
    if (CParameter* p = Parameter()) p->Main.AspectOrbs.Names[Group_ - 1u] = FileName_;
  }
  if (!Changed_) return;
  for (int i = 1; i <= set->Count() && i < static_cast<int>(Orbs_.size()); ++i)
    set->SetAspectOrb(i, Orbs_[static_cast<size_t>(i)]);
  set->Weight1 = Weights1_;
  // For a one-sided set Weights2_ was not filled from this set, so it must not be written back.
  if (Type_ == 2) set->Weight2 = Weights2_;
  if (!set->SaveSetByName(FileName_)) {
    // The values stay in the program's set and the dialog keeps them as
    // changed, so that a second try or the close question still has them.
    ConfirmBox("Die Aspektorbendatei \"" + FileName_ +
                   ".INI\" konnte nicht geschrieben werden. Die Änderungen sind nicht gesichert.",
               mtError, mbOK, kHelpContext);
    return;
  }
  CopyFromSet();
  if (CallerWindow) CallerWindow();
}

// Starts naming a new file. The grids keep their values, which become the contents of that file.
void TdlgAspektOrben::btNeuClick()
{
  if (!AskSave()) return;
  cbOrbDatei->hide();
  edOrbDatei->show();
  edOrbDatei->clear();
  edOrbDatei->setFocus();
  FileName_.clear();
  // Forces the write in btSpeichernClick even if no value is touched; otherwise the new file would
  // never be made.
  Changed_ = true;
  Applied_ = true;
}

// The common way out for the cancel button, OK, Enter in a grid and the window's close button. It
// stays open if the save question is cancelled or the save fails.
void TdlgAspektOrben::btCancelClick()
{
  if (!AskSave()) return;
  FinishClose();
}

void TdlgAspektOrben::FinishClose()
{
  // The instance is shown again later, so the fields return to their normal state before closing.
  cbOrbDatei->show();
  edOrbDatei->hide();
  done(Applied_ ? mrOk : mrCancel);
}

// After a successful save Changed_ is false and the dialog closes without a question. If the save
// was refused, the question comes up and the dialog can stay open.
void TdlgAspektOrben::btOkClick()
{
  btSpeichernClick();
  btCancelClick();
}

// QDialog calls this for Escape; the override makes exec() return mrCancel instead of Qt's own
// code.
void TdlgAspektOrben::reject() { done(mrCancel); }

void TdlgAspektOrben::closeEvent(QCloseEvent* event)
{
  // Qt must not close the window by itself, since btCancelClick decides whether it may close.
  event->ignore();
  btCancelClick();
}

int TdlgAspektOrben::ShowModal()
{
  AdjustDialogControls(this);
  // Counts for one showing only; a save from an earlier showing must not turn this result into
  // mrOk.
  Applied_ = false;
  setResult(mrNone);
  return RunModalDialog("TdlgAspektOrben", this, [this] { return exec(); });
}
