/*
 * Edits the chart settings in a working copy and brings them to the chart on OK or Test. FormShow
 * reads the live settings into Work_ and Saved_ and fills the pages; user actions on the setting
 * controls then lead to ReadControls, which compares them with what was last shown and updates
 * Work_. ApplyToChart stores Work_ and redraws, while RestoreAndApply puts Saved_ back on Cancel.
 * Active_ blocks ReadControls while controls are being filled or the dialog closes. The second,
 * smaller dialog merely lets the user pick a layout file name and leaves its use to the caller.
 */
#include "chart/chart_settings_dialog.h"

#include "calc/horoscope.h"
#include "chart/chart_layouts.h"
#include "chart/chart_small_dialogs.h"
#include "core/dialogs.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/settings_display.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "data/ui/chart_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSectionDialogs = 416;
constexpr int kPageHelp[3] = {906, 906, 903};
// Layout numbers run from 1 to 14, so the file of a layout is at index Layout - 1.
constexpr int kLayoutCount = 14;
constexpr int kXXDial = 13;

const QStringList kSingleCaptions = {"Klassik o.Asp.",  "Klassik mit Asp.", "Mundan",
                                     "Ayanamsa",        "Fixsterne",        "Harmonic",
                                     "90°-Kreis außen", "30°-Kreis außen",  "XX°-Kreis außen",
                                     "Hamburger"};
// Runs parallel to the captions: item 3, "Ayanamsa", is layout 8. Layout 13 stands there three
// times, and its items differ by the degree divisor alone.
const std::vector<int> kSingleLayouts = {1, 2, 7, 8, 14, 4, 13, 13, 13, 3};
const QStringList kPairCaptions = {"Klassik", "Harmonic", "Hamburger", "Nebeneinander"};
const std::vector<int> kPairLayouts = {9, 11, 10, 6};
// Places in kSingleCaptions, to be changed together with that list. Divisor 4 belongs to the first
// (360 / 4 = 90) and 12 to the second; any other divisor falls to the third.
constexpr int kItem90 = 6, kItem30 = 7, kItemXX = 8;

struct TRotation {
  const char* Caption;
  int32_t Mode;
};
// The combo box is filled in this order, so its item index is also the index here. Negative modes
// are the rules of WheelRotation; 0 and 270 are plain angles.
constexpr TRotation kRotations[] = {{"AC links", -1},   {"Tkz neben AC links", -2}, {"Kard. neben AC links", -3},
                                    {"MC oben", -10},   {"0Wid rechts", 0},         {"0Wid oben", 270}};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Gives the live settings, not a copy, so writing through the pointer takes effect at once. Null
// without parameters or display state.
TDisplaySettings* Display()
{
  CParameter* p = Parameter();
  TDisplayState* s = p ? DisplayStateOf(*p) : nullptr;
  return s ? &s->Display : nullptr;
}

// Eight decimals at most, no trailing zeros or point.
QString SizeText(double value)
{
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.8f", value);
  QString text = buffer;
  // Zeros are cut only behind a point: "1.50000000" becomes "1.5", and "2.00000000" becomes "2."
  // and then "2".
  if (text.contains('.')) {
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
  }
  return text;
}

// A snapshot by value, which lets the dialog hold a working and a saved state side by side.
// Without settings the defaults of the structure come back.
TChartSettingsValues ReadSettings()
{
  TChartSettingsValues v;
  const TDisplaySettings* d = Display();
  CParameter* p = Parameter();
  if (!d || !p) return v;
  v.Layout = d->Layout;
  v.Function = d->Function;
  v.DegreeDivisor = d->DegreeDivisor;
  v.Harmonic = d->HarmonicDivisor;
  v.Files = p->Main.Layouts.Files;
  v.Rotation = d->LayoutW;
  v.SymbolSize = d->SymbolSize;
  v.Heliocentric = d->Heliocentric;
  return v;
}

}  // namespace

// Rebuilds the group: the old buttons and the old layout must go first, since a widget takes just
// one layout. Button ids are indices into names. Six names or more take two columns, filled
// downwards: with 7 names there are 4 rows, and item 5 stands in row 1 of column 1, counted from
// 0. An index without a button, such as -1, leaves nothing checked.
int FillRadioColumns(QGroupBox* group, QButtonGroup* buttons, const std::vector<std::string>& names, int selected)
{
  for (QAbstractButton* b : buttons->buttons()) {
    buttons->removeButton(b);
    delete b;
  }
  delete group->layout();
  auto* grid = new QGridLayout(group);
  const int n = static_cast<int>(names.size());
  const int columns = n >= 6 ? 2 : 1;
  const int rows = (n + columns - 1) / columns;
  for (int i = 0; i < n; ++i) {
    auto* radio = new QRadioButton(Q(names[static_cast<size_t>(i)]), group);
    buttons->addButton(radio, i);
    grid->addWidget(radio, i % std::max(rows, 1), i / std::max(rows, 1));
  }
  if (QAbstractButton* b = buttons->button(selected)) b->setChecked(true);
  return columns;
}

// ------------------------------------------------------------ TdlgGrafikParams

TdlgGrafikParams::TdlgGrafikParams(IChartWindow* owner, QWidget* parent) : QDialog(parent), Owner_(owner)
{
  setObjectName("dlgGrafikParams");
  setWindowTitle("Grafikeinstellung");
  QFont font("Arial");
  font.setPixelSize(13);
  setFont(font);

  Notebook = new QTabWidget(this);
  Notebook->setObjectName("Notebook");

  auto* picture = new QWidget;
  auto* pictureLayout = new QVBoxLayout(picture);
  rgHorDarst = new QGroupBox(picture);
  rgHorDarst->setObjectName("rgHorDarst");
  HorDarstButtons = new QButtonGroup(this);
  auto* divisorRow = new QHBoxLayout;
  auto* lbTeiler = new QLabel("Teiler :", picture);
  edTeiler = new QLineEdit(picture);
  edTeiler->setObjectName("edTeiler");
  edTeiler->setMaximumWidth(80);
  lbTeiler->setBuddy(edTeiler);
  divisorRow->addWidget(lbTeiler);
  divisorRow->addWidget(edTeiler);
  divisorRow->addStretch();
  pictureLayout->addWidget(rgHorDarst);
  pictureLayout->addLayout(divisorRow);
  pictureLayout->addStretch();
  Notebook->addTab(picture, "Bildtyp");

  auto* files = new QWidget;
  auto* filesLayout = new QVBoxLayout(files);
  rgGrafDef = new QGroupBox(files);
  rgGrafDef->setObjectName("rgGrafDef");
  GrafDefButtons = new QButtonGroup(this);
  filesLayout->addWidget(rgGrafDef);
  filesLayout->addStretch();
  Notebook->addTab(files, "Grafikdefinition");

  auto* further = new QWidget;
  auto* furtherLayout = new QGridLayout(further);
  cbHorizont = new QComboBox(further);
  cbHorizont->setObjectName("cbHorizont");
  cbHorizont->setEditable(true);
  // Typed numbers must not become items: ReadControls uses the item index to look into kRotations,
  // which would then be too short.
  cbHorizont->setInsertPolicy(QComboBox::NoInsert);
  for (const TRotation& r : kRotations) cbHorizont->addItem(r.Caption);
  edPlanetSize = new QLineEdit(further);
  edPlanetSize->setObjectName("edPlanetSize");
  auto* lbHorizont = new QLabel("Horizont :", further);
  auto* lbSize = new QLabel(QString::fromUtf8("&Planetengröße :"), further);
  lbHorizont->setBuddy(cbHorizont);
  lbSize->setBuddy(edPlanetSize);
  ckHelio = new QCheckBox("Helio&zentrisch", further);
  ckHelio->setObjectName("ckHelio");
  // Though hidden, the box still takes part: FillFurtherPage sets it from Work_ and ReadControls
  // compares it again.
  ckHelio->hide();
  ckStundenherr = new QCheckBox("&Tages- / Stundenherr", further);
  ckRx = new QCheckBox(QString::fromUtf8("&Rückläufigkeit anzeigen"), further);
  ckSpeicher = new QCheckBox("&Speicherabfrage bei abgeleiteten Horoskopen", further);
  ckAcMc = new QCheckBox("&AC/MC-Symbol einzeichnen", further);
  btFixstern = new QPushButton("Fixsterne bearbeiten...", further);
  btFixstern->setObjectName("btFixstern");
  btFixstern->setAutoDefault(false);
  furtherLayout->addWidget(lbHorizont, 0, 0);
  furtherLayout->addWidget(cbHorizont, 0, 1);
  furtherLayout->addWidget(lbSize, 1, 0);
  furtherLayout->addWidget(edPlanetSize, 1, 1);
  int row = 2;
  for (QCheckBox* c : {ckStundenherr, ckRx, ckSpeicher, ckAcMc}) furtherLayout->addWidget(c, row++, 0, 1, 2);
  furtherLayout->addWidget(btFixstern, row++, 0, 1, 2, Qt::AlignLeft);
  furtherLayout->setRowStretch(row, 1);
  Notebook->addTab(further, "Weitere ...");

  OKBtn = new QPushButton("OK", this);
  CancelBtn = new QPushButton("Abbrechen", this);
  TestBtn = new QPushButton("&Test", this);
  OKBtn->setObjectName("OKBtn");
  CancelBtn->setObjectName("CancelBtn");
  TestBtn->setObjectName("TestBtn");
  // Enter is meant for OK. The other push buttons have autoDefault off, so that they do not take
  // over the default role when focused.
  OKBtn->setDefault(true);
  TestBtn->setAutoDefault(false);
  CancelBtn->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(TestBtn);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(Notebook);
  outer->addLayout(buttons);

  // One reader serves all controls and finds out by itself what changed. The signals of buttons
  // and boxes chosen here come from user clicks, not from setChecked, so filling a page does not
  // raise them.
  const auto read = [this] { ReadControls(); };
  connect(HorDarstButtons, &QButtonGroup::idClicked, this, read);
  connect(GrafDefButtons, &QButtonGroup::idClicked, this, read);
  connect(edTeiler, &QLineEdit::editingFinished, this, read);
  connect(edPlanetSize, &QLineEdit::editingFinished, this, read);
  connect(cbHorizont->lineEdit(), &QLineEdit::editingFinished, this, read);
  connect(cbHorizont, QOverload<int>::of(&QComboBox::activated), this, read);
  for (QCheckBox* c : {ckHelio, ckStundenherr, ckRx, ckSpeicher, ckAcMc}) connect(c, &QCheckBox::clicked, this, read);
  // Changing the page also takes over what was typed on the page just left. The index is checked
  // because a tab widget without a current page reports -1.
  connect(Notebook, &QTabWidget::currentChanged, this, [this](int page) {
    if (page >= 0 && page < 3) SetHelpContextAll(this, kPageHelp[page]);
    ReadControls();
  });
  connect(btFixstern, &QPushButton::clicked, this, [this] { btFixsternClick(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(TestBtn, &QPushButton::clicked, this, [this] { TestBtnClick(); });

  // The first page became current before the signal was connected, so its help context is set by
  // hand.
  SetHelpContextAll(this, kPageHelp[0]);
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgGrafikParams", 0);
}

// Counterpart of AttachExtBasis at the end of the constructor.
TdlgGrafikParams::~TdlgGrafikParams() { ReleaseExtBasis(this); }

QStringList TdlgGrafikParams::ItemCaptions() const
{
  QStringList captions;
  for (QAbstractButton* b : HorDarstButtons->buttons()) captions << b->text();
  return captions;
}

int TdlgGrafikParams::SelectedItem() const { return HorDarstButtons->checkedId(); }

QStringList TdlgGrafikParams::LayoutFileCaptions() const
{
  QStringList captions;
  for (QAbstractButton* b : GrafDefButtons->buttons()) captions << b->text();
  return captions;
}

// Depends on the working layout, so it moves as soon as another picture type is taken; rotation
// and symbol size are stored under this index.
int TdlgGrafikParams::SettingsIndex() const { return GetLayoutSettingsIndex(Work_.Layout); }

// Also records the item as shown, so that ReadControls does not mistake it for a choice of the
// user. For -1 no button changes.
void TdlgGrafikParams::SetItem(int item)
{
  if (QAbstractButton* b = HorDarstButtons->button(item)) b->setChecked(true);
  ShownItem_ = item;
}

void TdlgGrafikParams::FillPictureTypes()
{
  const auto holds = [this](const std::vector<int>& table) {
    // Decides by the current layout whether the pair or the single list is offered.
    return std::find(table.begin(), table.end(), Work_.Layout) != table.end();
  };
  const bool pair = holds(kPairLayouts);
  const QStringList& captions = pair ? kPairCaptions : kSingleCaptions;
  // Layouts of neither list keep the single-chart items with the pair table.
  Table_ = pair || !holds(kSingleLayouts) ? &kPairLayouts : &kSingleLayouts;
  std::vector<std::string> names;
  for (const QString& c : captions) names.push_back(c.toStdString());
  delete rgHorDarst->layout();
  for (QAbstractButton* b : HorDarstButtons->buttons()) {
    HorDarstButtons->removeButton(b);
    delete b;
  }
  auto* grid = new QGridLayout(rgHorDarst);
  const int columns = pair ? 1 : 2;
  // The ten single items form 5 rows in 2 columns, the four pair items 4 rows in one.
  const int rows = (static_cast<int>(names.size()) + columns - 1) / columns;
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    auto* radio = new QRadioButton(captions[i], rgHorDarst);
    HorDarstButtons->addButton(radio, i);
    grid->addWidget(radio, i % rows, i / rows);
  }
  // Stays -1 when captions and table do not belong together, that is for a layout in neither list;
  // no button is then checked.
  int item = -1;
  if (Table_ == (pair ? &kPairLayouts : &kSingleLayouts)) {
    for (int i = 0; i < static_cast<int>(Table_->size()); ++i)
      if ((*Table_)[static_cast<size_t>(i)] == Work_.Layout) {
        item = i;
        break;
      }
    // The search above stops at the first entry for layout 13, so the divisor has to pick among
    // its three items: 12 selects "30°-Kreis außen", 5 the free "XX°" item.
    if (Work_.Layout == kXXDial)
      item = Work_.DegreeDivisor == 4 ? kItem90 : Work_.DegreeDivisor == 12 ? kItem30 : kItemXX;
  }
  HorDarstButtons->setExclusive(item >= 0);
  SetItem(item);
  HorDarstButtons->setExclusive(true);
}

// One field serves two values: the harmonic for layouts 4 and 11, the degree divisor for the dial.
// It relies on the checked item, so FillPictureTypes or SetItem must come first.
void TdlgGrafikParams::FillDivisor()
{
  const int type = Work_.Layout;
  if (type == 4 || type == 11) {
    edTeiler->setText(QString::number(std::lround(Work_.Harmonic)));
    edTeiler->setEnabled(true);
  } else if (type == kXXDial) {
    const int item = SelectedItem();
    // The two fixed dials force their divisor and lock the field; the free dial keeps the present
    // number and opens it.
    if (item == kItem90) Work_.DegreeDivisor = 4;
    if (item == kItem30) Work_.DegreeDivisor = 12;
    edTeiler->setEnabled(item == kItemXX);
    edTeiler->setText(QString::number(Work_.DegreeDivisor));
  } else {
    // Other layouts have no harmonic, so an earlier one is lost here: going from harmonic 7 to
    // "Klassik" and back shows 1.
    Work_.Harmonic = 1.0;
    edTeiler->setText("1");
    edTeiler->setEnabled(false);
  }
  // The reference for the next ReadControls; a text equal to it counts as unedited.
  ShownDivisor_ = edTeiler->text();
}

void TdlgGrafikParams::FillLayoutFiles()
{
  std::vector<std::string> list;
  int index = -1;
  // Outside 1 to 14 there is no stored file, and the list is asked for with an empty name.
  const std::string current =
      Work_.Layout >= 1 && Work_.Layout <= kLayoutCount ? Work_.Files[static_cast<size_t>(Work_.Layout - 1)] : "";
  ListLayoutFiles(Work_.Layout, current, list, index);
  FileColumns_ = FillRadioColumns(rgGrafDef, GrafDefButtons, list, index);
  QAbstractButton* b = GrafDefButtons->checkedButton();
  ShownFile_ = b ? b->text() : QString();
}

void TdlgGrafikParams::FillFurtherPage()
{
  const int index = SettingsIndex();
  const int32_t mode = Work_.Rotation[static_cast<size_t>(index)];
  int item = -1;
  for (int i = 0; i < static_cast<int>(std::size(kRotations)); ++i)
    if (kRotations[i].Mode == mode) item = i;
  // A rotation without a caption of its own, such as 45, is shown as a number in the edit line.
  if (item >= 0) cbHorizont->setCurrentIndex(item);
  else cbHorizont->setEditText(QString::number(mode));
  edPlanetSize->setText(SizeText(Work_.SymbolSize[static_cast<size_t>(index)]));
  // These boxes show the live settings rather than Work_, because ReadControls writes them there
  // directly.
  const TDisplaySettings* d = Display();
  ckHelio->setChecked(Work_.Heliocentric);
  if (d) {
    ckStundenherr->setChecked(d->HourRuler);
    ckRx->setChecked(d->ShowRetrograde);
    ckSpeicher->setChecked(d->SaveDerived);
    ckAcMc->setChecked(d->DrawAcMc);
  }
}

void TdlgGrafikParams::FormShow()
{
  Active_ = false;
  // Both copies start equal; Work_ changes with the controls, Saved_ remains what Cancel returns
  // to.
  Work_ = Saved_ = ReadSettings();
  Changed_ = false;
  FillPictureTypes();
  FillDivisor();
  FillLayoutFiles();
  FillFurtherPage();
  Active_ = true;
}

void TdlgGrafikParams::ReadControls()
{
  // Filling controls can raise signals that lead back here, so the flag is down during the whole
  // run.
  if (!Active_) return;
  Active_ = false;
  bool refillDivisor = false, refillFiles = false;

  // Picture type and divisor.
  const int item = SelectedItem();
  // A new picture type takes precedence over the divisor text, which still belongs to the old type
  // and is refilled at the end.
  if (item != ShownItem_ && item >= 0 && item < static_cast<int>(Table_->size())) {
    ShownItem_ = item;
    Work_.Layout = (*Table_)[static_cast<size_t>(item)];
    // Must happen before the rotation and size are read below. The index now belongs to the new
    // layout, and the old layout's texts would otherwise be stored under it.
    FillFurtherPage();
    refillDivisor = refillFiles = true;
    Changed_ = true;
  } else if (edTeiler->text() != ShownDivisor_) {
    int32_t error = 0;
    // Accepts whole numbers from 1 to 360. Anything else leaves Work_ alone, and the refill brings
    // back the old number.
    const double value = StrToFloatChecked(edTeiler->text().toStdString(), 0, error, 1, 360);
    if (error == 0 && value == std::floor(value)) {
      if (Work_.Layout == kXXDial) {
        // A free dial of 4 or 12 is the same as a fixed one, so the selection jumps there: 4 typed
        // under "XX°" selects the 90° item, and FillDivisor then locks the field.
        if (value == 4 && SelectedItem() == kItemXX) SetItem(kItem90);
        if (value == 12 && SelectedItem() == kItemXX) SetItem(kItem30);
        Work_.DegreeDivisor = static_cast<int32_t>(value);
      } else {
        Work_.Harmonic = value;
      }
      Changed_ = true;
    }
    refillDivisor = true;
  }

  // Layout file.
  if (QAbstractButton* b = GrafDefButtons->checkedButton(); b && b->text() != ShownFile_ && !refillFiles) {
    ShownFile_ = b->text();
    // The file name is the first eight characters of the caption. After a change of type this step
    // is skipped, since the list still shows the files of the former layout.
    Work_.Files[static_cast<size_t>(Work_.Layout - 1)] = b->text().left(8).toStdString();
    Changed_ = true;
  }

  // Rotation and symbol size of the current display-settings index.
  const size_t index = static_cast<size_t>(SettingsIndex());
  bool refillFurther = false;
  const std::string horizon = cbHorizont->currentText().trimmed().toStdString();
  int32_t error = 0;
  const double number = StrToFloatChecked(horizon, 0, error, -10, 360);
  int32_t mode = Work_.Rotation[index];
  // Of the negative numbers -10, -3, -2 and -1 remain, the modes WheelRotation knows; -9 to -4 and
  // fractions go on to the caption search.
  if (error == 0 && number == std::floor(number) && !(number >= -9 && number <= -4)) {
    mode = static_cast<int32_t>(number);
  } else {
    // The match takes the whole text without regard to case, so "mc oben" finds -10. An unknown
    // text is replaced by the stored value.
    const int found = cbHorizont->findText(QString::fromStdString(horizon), Qt::MatchFixedString);
    if (found >= 0) mode = kRotations[found].Mode;
    else refillFurther = true;
  }
  if (mode != Work_.Rotation[index]) {
    Work_.Rotation[index] = mode;
    Changed_ = true;
  }
  error = 0;
  // Sizes from 1 to 8 are taken, fractions included; an error restores the shown value.
  const double size = StrToFloatChecked(edPlanetSize->text().toStdString(), 0, error, 1, 8);
  if (error != 0) refillFurther = true;
  else if (size != Work_.SymbolSize[index]) {
    Work_.SymbolSize[index] = size;
    Changed_ = true;
  }

  // The check boxes act on the settings at once.
  if (TDisplaySettings* d = Display()) {
    // The last argument tells whether the picture depends on the setting. SaveDerived does not
    // alter the drawing and so causes no repaint. Apart from the heliocentric flag, these settings
    // are not part of the saved copy that Cancel restores.
    const auto take = [this](QCheckBox* box, bool& setting, bool changes) {
      if (box->isChecked() == setting) return;
      setting = box->isChecked();
      if (changes) Changed_ = true;
    };
    if (ckHelio->isChecked() != Work_.Heliocentric) {
      Work_.Heliocentric = ckHelio->isChecked();
      d->Heliocentric = Work_.Heliocentric;
      Changed_ = true;
    }
    take(ckStundenherr, d->HourRuler, true);
    take(ckRx, d->ShowRetrograde, true);
    take(ckAcMc, d->DrawAcMc, true);
    take(ckSpeicher, d->SaveDerived, false);
  }

  // Refilling waits until everything has been read, so that no control is overwritten too early,
  // and runs while Active_ is still false.
  if (refillDivisor) FillDivisor();
  if (refillFiles) FillLayoutFiles();
  if (refillFurther) FillFurtherPage();
  Active_ = true;
}

// Writes the values held in the snapshot; the settings that the check boxes change directly are
// not touched, except the heliocentric one.
void TdlgGrafikParams::StoreValues(const TChartSettingsValues& v)
{
  TDisplaySettings* d = Display();
  CParameter* p = Parameter();
  if (!d || !p) return;
  d->Layout = static_cast<uint8_t>(v.Layout);
  d->Function = static_cast<uint8_t>(v.Function);
  d->DegreeDivisor = v.DegreeDivisor;
  d->HarmonicDivisor = v.Harmonic;
  p->Main.Layouts.Files = v.Files;
  d->LayoutW = v.Rotation;
  d->SymbolSize = v.SymbolSize;
  d->Heliocentric = v.Heliocentric;
}

void TdlgGrafikParams::ApplyToChart()
{
  if (!Changed_ || !Owner_) return;
  Changed_ = false;
  TChartSettingsValues v = Work_;
  // Layout 1 is the picture without aspects and takes function 0. Others take the function from
  // when the dialog opened, or 1 if that was 0: a saved 3 survives a test of layout 1. Work_
  // itself stays unchanged.
  v.Function = v.Layout == 1 ? 0 : (Saved_.Function != 0 ? Saved_.Function : 1);
  StoreValues(v);
  for (int n = 0; n < 3; ++n)
    if (THorBasis* h = Owner_->GetChartHoroscope(n)) h->SetHeliocentric(v.Heliocentric);
  // Layout 6 needs exactly two horoscopes side by side. RefreshViews is called when the window
  // mode does not have to change.
  if (v.Layout == 6 && Owner_->HoroscopeCount() == 2 && !Owner_->SideBySide()) Owner_->SetSideBySide(true);
  else if (v.Layout != 6 && Owner_->SideBySide()) Owner_->SetSideBySide(false);
  else Owner_->RefreshViews();
}

void TdlgGrafikParams::RestoreAndApply()
{
  // Read before anything is put back: after a Test the live values may differ from those saved at
  // opening.
  const TChartSettingsValues now = ReadSettings();
  const size_t index = static_cast<size_t>(GetLayoutSettingsIndex(now.Layout));
  // Decides whether the chart needs redrawing, so it compares what the current layout uses. A
  // changed harmonic counts for layouts 4 and 11, a changed divisor for the dial, and rotation and
  // size at the current index.
  const bool drawn =
      now.Layout != Saved_.Layout || now.Function != Saved_.Function ||
      (now.Layout == kXXDial && now.DegreeDivisor != Saved_.DegreeDivisor) ||
      ((now.Layout == 4 || now.Layout == 11) && now.Harmonic != Saved_.Harmonic) ||
      (now.Layout >= 1 && now.Layout <= kLayoutCount &&
       now.Files[static_cast<size_t>(now.Layout - 1)] != Saved_.Files[static_cast<size_t>(now.Layout - 1)]) ||
      now.Rotation[index] != Saved_.Rotation[index] || now.SymbolSize[index] != Saved_.SymbolSize[index] ||
      now.Heliocentric != Saved_.Heliocentric;
  Work_ = Saved_;
  // Done even if the picture is the same, because a Test may have changed values stored for
  // another layout.
  StoreValues(Saved_);
  // ApplyToChart writes the function anew from the layout; the one of the
  // showing is what comes back.
  Changed_ = drawn;
  if (!Changed_ || !Owner_) return;
  Changed_ = false;
  for (int n = 0; n < 3; ++n)
    if (THorBasis* h = Owner_->GetChartHoroscope(n)) h->SetHeliocentric(Saved_.Heliocentric);
  if (Saved_.Layout == 6 && Owner_->HoroscopeCount() == 2 && !Owner_->SideBySide()) Owner_->SetSideBySide(true);
  else if (Saved_.Layout != 6 && Owner_->SideBySide()) Owner_->SetSideBySide(false);
  else Owner_->RefreshViews();
}

void TdlgGrafikParams::TestBtnClick()
{
  // Takes up text in a field that has not yet reported the end of editing.
  ReadControls();
  ApplyToChart();
}

void TdlgGrafikParams::OKBtnClick()
{
  ReadControls();
  ApplyToChart();
  // Fields that lose focus while the dialog closes would otherwise be read once more.
  Active_ = false;
  done(mrOk);
}

void TdlgGrafikParams::CancelBtnClick()
{
  // Comes first, so that half-typed input is not taken over while the old state is restored.
  Active_ = false;
  RestoreAndApply();
  done(mrCancel);
}

// Escape arrives here and must restore the settings just as the button does.
void TdlgGrafikParams::reject() { CancelBtnClick(); }

void TdlgGrafikParams::closeEvent(QCloseEvent* event)
{
  // Qt is not to close the window itself; done() within CancelBtnClick ends the dialog.
  event->ignore();
  CancelBtnClick();
}

void TdlgGrafikParams::btFixsternClick()
{
  TdlgFixsterneGrafik stars({}, this);
  // The star settings are not part of Work_, so the flag has to be raised by hand for OK or Test
  // to redraw.
  if (stars.Execute() == mrOk) Changed_ = true;
}

int TdlgGrafikParams::Execute()
{
  // Every run starts from the present settings, before the modal loop begins.
  FormShow();
  return RunModalDialog("TdlgGrafikParams", this, [this] { return exec(); });
}

int ShowChartSettingsDialog(IChartWindow& chart)
{
  TdlgGrafikParams dialog(&chart, chart.MdiWindow());
  return dialog.Execute();
}

// ------------------------------------------------------------ TdlgGrafdefinition

TdlgGrafdefinition::TdlgGrafdefinition(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgGrafdefinition");
  setWindowTitle("Grafik-Auswahl");
  rgGrafDef = new QGroupBox("Grafik-Auswahl", this);
  rgGrafDef->setObjectName("rgGrafDef");
  Buttons = new QButtonGroup(this);
  auto* ok = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Abbrechen", this);
  ok->setDefault(true);
  // Nothing is stored by either button. The selection stays readable after a cancel, so the caller
  // has to look at the result before using Chosen().
  connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(rgGrafDef);
  outer->addLayout(row);
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgGrafdefinition", 0);
}

TdlgGrafdefinition::~TdlgGrafdefinition() { ReleaseExtBasis(this); }

// Layout must hold the layout number before Execute. Without parameters, or outside 1 to 14, no
// current file is known and an empty name is passed.
void TdlgGrafdefinition::FormShow()
{
  CParameter* p = Parameter();
  const std::string current =
      p && Layout >= 1 && Layout <= kLayoutCount ? p->Main.Layouts.Files[static_cast<size_t>(Layout - 1)] : "";
  int index = -1;
  ListLayoutFiles(Layout, current, Names_, index);
  Columns_ = FillRadioColumns(rgGrafDef, Buttons, Names_, index);
}

// Button ids are indices into Names_, and -1 means nothing is checked. The name comes back in
// full, not cut to eight characters as in the settings dialog.
std::string TdlgGrafdefinition::Chosen() const
{
  const int id = Buttons->checkedId();
  return id >= 0 && id < static_cast<int>(Names_.size()) ? Names_[static_cast<size_t>(id)] : std::string();
}

int TdlgGrafdefinition::Execute()
{
  FormShow();
  return RunModalDialog("TdlgGrafdefinition", this, [this] { return exec(); });
}
