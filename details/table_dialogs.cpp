/*
 * Builds three option dialogs and moves values between their widgets and the settings they are
 * given by reference. The constructors fill the widgets from the settings; the OkClick methods
 * read the widgets back, and their return value becomes the dialog result. Until then edits live
 * in the widgets, but the dignity and half-sum constructors already correct out-of-range settings
 * in place, even if the user cancels later. In the element dialog every edited value cell is
 * checked and normalised at once, and a flag keeps the program's own writes from triggering that
 * check.
 */
#include "details/table_dialogs.h"

#include "core/dialogs.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Number of points offered. Grid and list rows count from 0 while the point table and the settings
// count from 1, so row r belongs to index r + 1 and index 0 stays unused.
constexpr int kPositions = 39;

const char* const kExtraLabels[10] = {"Herr von AC",  "Herr von So", "Tkz-Herr So", "Herr von MC", "Sko:Herr Ma",
                                      "    Herr Pl", "Was:Herr Sa", "    Herr Ur", "Fis:Herr Ju", "    Herr Ne"};

// Standard scores of the first 13 rows for signs; StandardClick sets the remaining rows to 0. They
// add up to 90, and the two ruler rows of 5 bring the page's sum to 100.
constexpr std::array<int, 13> kSignDefaults = {16, 16, 7, 7, 8, 3, 3, 1, 1, 1, 3, 16, 8};
// The same for houses with 11 rows: they add up to 86, and two ruler rows of 7 again make 100.
constexpr std::array<int, 11> kHouseDefaults = {21, 21, 8, 8, 10, 4, 4, 2, 2, 2, 4};

QListWidget* CheckList(const std::vector<std::string>& items)
{
  auto* list = new QListWidget;
  for (const std::string& text : items) {
    auto* item = new QListWidgetItem(QString::fromStdString(text), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  return list;
}

void SetChecked(QListWidget* list, int row, bool on) { list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
bool IsChecked(const QListWidget* list, int row) { return list->item(row)->checkState() == Qt::Checked; }

// Creates an item for both cells of every row, because the rest of the dialog dereferences item(r,
// 0) and item(r, 1) without a null check. Column 0 holds the read-only label, column 1 the
// editable value.
QTableWidget* Grid(int rows)
{
  auto* grid = new QTableWidget(rows, 2);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  for (int r = 0; r < rows; ++r) {
    auto* label = new QTableWidgetItem;
    label->setFlags(label->flags() & ~Qt::ItemIsEditable);
    grid->setItem(r, 0, label);
    grid->setItem(r, 1, new QTableWidgetItem);
  }
  return grid;
}

// Column 0 two thirds of the usable width, column 1 the rest.
void SizeColumns(QTableWidget* grid)
{
  const int usable = std::max(60, grid->viewport()->width());
  grid->setColumnWidth(0, usable * 2 / 3);
  // Takes the remainder instead of a third, so no pixel is lost to integer division: a width of
  // 100 splits into 66 and 34.
  grid->setColumnWidth(1, usable - usable * 2 / 3);
}

// The value returned by ok goes straight to done(), so an OK handler can also end the dialog as
// rejected, which the half-sum dialog uses.
QDialogButtonBox* OkCancel(QDialog& dialog, std::function<int()> ok)
{
  QDialogButtonBox* box = OkCancelButtons();
  FitWidthToCaption(&dialog);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&dialog, ok] { dialog.done(ok()); });
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return box;
}

}  // namespace

std::optional<int> ParseScoreCell(const std::string& text)
{
  const QString t = QString::fromStdString(text).trimmed();
  bool ok = false;
  const int v = t.toInt(&ok);
  // Empty text and decimals such as "12.5" already fail in toInt, so this covers both unreadable
  // and out-of-range input.
  if (!ok || v < 0 || v > 2000) return std::nullopt;
  return v;
}

std::optional<int> ParsePercentCell(const std::string& text)
{
  QString t = QString::fromStdString(text).trimmed();
  const bool percent = t.endsWith('%');
  if (percent) t.chop(1);
  // Trimmed again because a space may stand before the percent sign, as in "60 %"; a decimal comma
  // is accepted like a point.
  t = t.trimmed().replace(',', '.');
  bool ok = false;
  double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  // Without a percent sign a fraction is scaled: "0,6" gives 60. With the sign it is taken
  // literally, so "0.6%" rounds to 1, and a plain "1" means 1 percent, not 100.
  if (!percent && v > 0 && v < 1) v *= 100;
  v = std::nearbyint(v);
  // The range is tested after rounding, so 100.4 is accepted as 100 while 100.6 becomes 101 and is
  // refused.
  if (v < 0 || v > 100) return std::nullopt;
  return static_cast<int>(v);
}

// --- element dialog ----------------------------------------------------------------------

TdlgElementParam::TdlgElementParam(TElementWeights& settings, const std::array<PointCode, 40>& table, QWidget* parent)
    : QDialog(parent), Settings_(settings)
{
  setWindowTitle("Einstellung der Elementeliste");
  auto* layout = new QVBoxLayout(this);
  Notebook = new QTabWidget;
  layout->addWidget(Notebook);

  auto* anzeige = new QWidget;
  auto* anzeigeLayout = new QVBoxLayout(anzeige);
  auto* gbAnzeige = new QGroupBox("Anzeige von ...");
  auto* gbLayout = new QVBoxLayout(gbAnzeige);
  cklbAnzeige = CheckList({"Häuser- und Zeichen-Elemente ", "Häuser- und Zeichen-Qualitäten",
                           "Punkteverteilung in Tierkreiszeichen", "Punkteverteilung in Häusern",
                           "Jahreszeiten- und Quadrantenkreutz"});
  gbLayout->addWidget(cklbAnzeige);
  anzeigeLayout->addWidget(gbAnzeige);
  Notebook->addTab(anzeige, "Anzeige");

  // Builds one score page. The grids and the label come in as references to the member pointers,
  // so the same code fills the members of the signs page and of the houses page.
  auto scorePage = [&](const char* title, QTableWidget*& points, QTableWidget*& extras, QLabel*& sum, int column) {
    auto* page = new QWidget;
    auto* pageLayout = new QHBoxLayout(page);
    auto* gbPoints = new QGroupBox("Punkt-Bewertung");
    auto* l1 = new QVBoxLayout(gbPoints);
    points = Grid(kPositions);
    l1->addWidget(points);
    auto* right = new QVBoxLayout;
    auto* gbExtras = new QGroupBox("Zusatzpunkte");
    auto* l2 = new QVBoxLayout(gbExtras);
    extras = Grid(10);
    l2->addWidget(extras);
    sum = new QLabel;
    right->addWidget(gbExtras);
    right->addWidget(sum);
    right->addStretch();
    pageLayout->addWidget(gbPoints);
    pageLayout->addLayout(right);
    for (int r = 0; r < kPositions; ++r)
      points->item(r, 0)->setText(QString::fromStdString(PlanetName(table[static_cast<size_t>(r + 1)])));
    for (int r = 0; r < 10; ++r) extras->item(r, 0)->setText(kExtraLabels[r]);
    for (QTableWidget* grid : {points, extras}) {
      connect(grid, &QTableWidget::itemChanged, this, [this, grid](QTableWidgetItem* item) {
        // Label changes and writes made while Filling_ is set are skipped; without the flag, a
        // write from CheckCell would call CheckCell again.
        if (!Filling_ && item->column() == 1) CheckCell(grid, item->row());
      });
      SizeColumns(grid);
    }
    (void)column;
    Notebook->addTab(page, title);
  };
  scorePage("Punkte-Zeichen", sgTkzPunkte, sgTkzZusatz, stTkzSumme, 2);
  scorePage("Punkte-Häuser", sgHsPunkte, sgHsZusatz, stHsSumme, 1);

  auto* buttons = OkCancel(*this, [this] { return OkClick(); });
  btStandard = buttons->addButton("Standard", QDialogButtonBox::ResetRole);
  connect(btStandard, &QPushButton::clicked, this, [this] { StandardClick(); });
  layout->addWidget(buttons);
  // The standard values exist for the two score pages, so the button is hidden on the first page.
  connect(Notebook, &QTabWidget::currentChanged, this, [this](int page) { btStandard->setVisible(page != 0); });

  // The values of the settings.
  Filling_ = true;
  const TElementWeights& s = Settings_;
  const bool switches[5] = {s.Elements, s.Qualities, s.PointsInSigns, s.PointsInHouses, s.Crosses};
  for (int i = 0; i < 5; ++i) SetChecked(cklbAnzeige, i, switches[i]);
  for (int r = 0; r < kPositions; ++r) {
    // In the settings, index 1 of a pair belongs to signs and index 0 to houses. The column
    // numbers 2 and 1 used by the helpers are these indexes plus one.
    sgTkzPunkte->item(r, 1)->setText(QString::number(s.Pairs[static_cast<size_t>(r + 1)][1]));
    sgHsPunkte->item(r, 1)->setText(QString::number(s.Pairs[static_cast<size_t>(r + 1)][0]));
  }
  FillExtras(sgTkzZusatz, 2);
  FillExtras(sgHsZusatz, 1);
  Filling_ = false;
  // The change handler was muted during filling, so the sums have to be computed here.
  UpdateSum(2);
  UpdateSum(1);
  Notebook->setCurrentIndex(0);
  // Page 0 is already current, so setting it emits no signal and the button must be hidden by
  // hand.
  btStandard->setVisible(false);
  SetHelpContextAll(this, 608);
}

// Reads an extra value from the settings, not from the cells. Rows 4 to 9 form three pairs of
// which the settings supply the first share; the second is the rest to 100, so a stored 60 shows
// as 60 and 40.
int TdlgElementParam::ExtraValue(int row, int column) const
{
  const TElementWeights& s = Settings_;
  const size_t c = static_cast<size_t>(column - 1);
  switch (row) {
  case 0: return s.RulerOfAc[c];
  case 1: return s.RulerOfSun[c];
  case 2: return s.SignRulerOfSun[c];
  case 3: return s.RulerOfMc[c];
  case 4: return s.SharePluto[c];
  case 5: return 100 - s.SharePluto[c];
  case 6: return s.ShareUranus[c];
  case 7: return 100 - s.ShareUranus[c];
  case 8: return s.ShareNeptune[c];
  case 9: return 100 - s.ShareNeptune[c];
  default: return 0;
  }
}

void TdlgElementParam::FillExtras(QTableWidget* grid, int column)
{
  for (int r = 0; r < 10; ++r) {
    const int v = ExtraValue(r, column);
    grid->item(r, 1)->setText(r >= 4 ? QString::number(v) + "%" : QString::number(v));
  }
}

// Restores the previous state of the flag instead of clearing it, so that a call made during a
// larger fill does not end the muting early.
void TdlgElementParam::WriteCell(QTableWidget* grid, int row, const QString& text)
{
  const bool filling = Filling_;
  Filling_ = true;
  grid->item(row, 1)->setText(text);
  Filling_ = filling;
}

// Normalises one edited cell. The grid tells the page and the kind of value; unreadable input is
// replaced by the value in the settings, which stay unchanged until OK. With 16 stored, typing 20
// and then "abc" therefore brings back 16, not 20.
void TdlgElementParam::CheckCell(QTableWidget* grid, int row)
{
  const bool signs = grid == sgTkzPunkte || grid == sgTkzZusatz;
  const int column = signs ? 2 : 1;
  const bool extras = grid == sgTkzZusatz || grid == sgHsZusatz;
  const std::string text = grid->item(row, 1)->text().toStdString();
  if (!extras || row < 4) {
    int old = extras ? ExtraValue(row, column) : Settings_.Pairs[static_cast<size_t>(row + 1)][static_cast<size_t>(column - 1)];
    const int v = ParseScoreCell(text).value_or(old);
    WriteCell(grid, row, QString::number(v));
  } else {
    const int v = ParsePercentCell(text).value_or(ExtraValue(row, column));
    WriteCell(grid, row, QString::number(v) + "%");
    // Pairs are rows 4/5, 6/7 and 8/9, an even row with the odd one after it. Typing "0.7" in row
    // 4 writes 70% there and 30% in row 5; typing 30 in row 5 gives the same pair.
    const int partner = row % 2 == 0 ? row + 1 : row - 1;
    WriteCell(grid, partner, QString::number(100 - v) + "%");
  }
  UpdateSum(column);
}

// Adds up the cell texts, so edits not yet confirmed count. Of the extras only the first four rows
// are points; the percentage rows divide a score and stay out of the sum.
void TdlgElementParam::UpdateSum(int column)
{
  QTableWidget* points = column == 2 ? sgTkzPunkte : sgHsPunkte;
  QTableWidget* extras = column == 2 ? sgTkzZusatz : sgHsZusatz;
  int sum = 0;
  for (int r = 0; r < kPositions; ++r) sum += points->item(r, 1)->text().toInt();
  for (int r = 0; r < 4; ++r) sum += extras->item(r, 1)->text().toInt();
  (column == 2 ? stTkzSumme : stHsSumme)->setText(QString("Summe : %1").arg(sum));
}

// Resets the cells of the shown score page alone. The settings keep their values until OK, so
// Cancel still discards the reset.
void TdlgElementParam::StandardClick()
{
  const int page = Notebook->currentIndex();
  if (page == 0) return;
  const bool signs = page == 1;
  QTableWidget* points = signs ? sgTkzPunkte : sgHsPunkte;
  QTableWidget* extras = signs ? sgTkzZusatz : sgHsZusatz;
  Filling_ = true;
  for (int r = 0; r < kPositions; ++r) {
    int v = 0;
    if (signs && r < 13) v = kSignDefaults[static_cast<size_t>(r)];
    if (!signs && r < 11) v = kHouseDefaults[static_cast<size_t>(r)];
    points->item(r, 1)->setText(QString::number(v));
  }
  // Score for rows 0 and 2, which differs between signs and houses; the table below supplies the
  // other rows for both pages, so its entries 0 and 2 are not used.
  const int ruler = signs ? 5 : 7;
  const char* const kExtras[10] = {"", "0", "", "0", "60%", "40%", "60%", "40%", "60%", "40%"};
  for (int r = 0; r < 10; ++r)
    extras->item(r, 1)->setText(r == 0 || r == 2 ? QString::number(ruler) : QString(kExtras[r]));
  Filling_ = false;
  UpdateSum(2);
  UpdateSum(1);
}

int TdlgElementParam::OkClick()
{
  // A cell being edited is checked first.
  for (QTableWidget* grid : {sgTkzPunkte, sgTkzZusatz, sgHsPunkte, sgHsZusatz})
    if (grid->currentItem() && grid->isPersistentEditorOpen(grid->currentItem())) grid->closePersistentEditor(grid->currentItem());
  TElementWeights& s = Settings_;
  s.Elements = IsChecked(cklbAnzeige, 0);
  s.Qualities = IsChecked(cklbAnzeige, 1);
  s.PointsInSigns = IsChecked(cklbAnzeige, 2);
  s.PointsInHouses = IsChecked(cklbAnzeige, 3);
  s.Crosses = IsChecked(cklbAnzeige, 4);
  // The texts are converted without a further range check, relying on CheckCell having normalised
  // each edit.
  for (int r = 0; r < kPositions; ++r) {
    s.Pairs[static_cast<size_t>(r + 1)][1] = sgTkzPunkte->item(r, 1)->text().toInt();
    s.Pairs[static_cast<size_t>(r + 1)][0] = sgHsPunkte->item(r, 1)->text().toInt();
  }
  for (int column : {1, 2}) {
    QTableWidget* extras = column == 2 ? sgTkzZusatz : sgHsZusatz;
    const size_t c = static_cast<size_t>(column - 1);
    // text() returns a copy, so removing the percent sign leaves the cell as it is; score cells
    // have no sign and pass unchanged.
    auto value = [extras](int r) { return extras->item(r, 1)->text().remove('%').toInt(); };
    s.RulerOfAc[c] = value(0);
    s.RulerOfSun[c] = value(1);
    s.SignRulerOfSun[c] = value(2);
    s.RulerOfMc[c] = value(3);
    // Rows 5, 7 and 9 are not read, since CheckCell keeps them at 100 minus the row before.
    s.SharePluto[c] = value(4);
    s.ShareUranus[c] = value(6);
    s.ShareNeptune[c] = value(8);
  }
  // Entries 0 and 1 hold the first share for houses and signs, entries 2 and 3 the matching rest:
  // 60 and 70 give 40 and 30. They must be derived after both columns have been read.
  for (auto* share : {&s.SharePluto, &s.ShareUranus, &s.ShareNeptune}) {
    (*share)[2] = 100 - (*share)[0];
    (*share)[3] = 100 - (*share)[1];
  }
  return QDialog::Accepted;
}

// --- dignity dialog ----------------------------------------------------------------------

TdlgTradition::TdlgTradition(TTraditionSettings& settings, const std::array<PointCode, 40>& table, QWidget* parent)
    : QDialog(parent), Settings_(settings)
{
  setWindowTitle("Einstellung traditionelle Astrologie");
  // Values out of range are taken as the first choice.
  if (Settings_.Triplicity > 2) Settings_.Triplicity = 0;
  if (Settings_.Terms > 1) Settings_.Terms = 0;
  auto* layout = new QVBoxLayout(this);
  TabbedNotebook1 = new QTabWidget;
  layout->addWidget(TabbedNotebook1);
  cklbOptionen = CheckList({"Position", "Qualitäten", "Punktewertung", "Antiszien", "neue Herrscher", "Almutene"});
  TabbedNotebook1->addTab(cklbOptionen, "Optionen");
  std::vector<std::string> names;
  for (int p = 1; p <= kPositions; ++p) names.push_back(PlanetName(table[static_cast<size_t>(p)]));
  cklbPlaneten = CheckList(names);
  cklbPlaneten->setFlow(QListView::TopToBottom);
  cklbPlaneten->setWrapping(true);
  cklbPlaneten->setResizeMode(QListView::Adjust);
  TabbedNotebook1->addTab(cklbPlaneten, "Planeten");
  auto* page2 = new QWidget;
  auto* page2Layout = new QHBoxLayout(page2);
  auto* gbTrip = new QGroupBox("Triplicität");
  auto* tripLayout = new QVBoxLayout(gbTrip);
  const char* const kTrip[3] = {"Ptolemäus (T/N)", "Ptolemäus ", "Lilly (T/N)"};
  // Radio buttons exclude each other within one parent, so the separate group boxes keep the
  // choice of triplicity independent of the choice of terms.
  for (int i = 0; i < 3; ++i) tripLayout->addWidget(rgTriplicity[static_cast<size_t>(i)] = new QRadioButton(kTrip[i]));
  auto* gbTerms = new QGroupBox("Terms");
  auto* termsLayout = new QVBoxLayout(gbTerms);
  const char* const kTerms[2] = {"Chaldäisch", "Ägyptisch"};
  for (int i = 0; i < 2; ++i) termsLayout->addWidget(rgTerms[static_cast<size_t>(i)] = new QRadioButton(kTerms[i]));
  page2Layout->addWidget(gbTrip);
  page2Layout->addWidget(gbTerms);
  TabbedNotebook1->addTab(page2, "Optionen(2)");
  layout->addWidget(OkCancel(*this, [this] { return OkClick(); }));

  const TTraditionSettings& s = Settings_;
  const bool switches[6] = {s.Position, s.Qualities, s.Scores, s.Antiscia, s.NewRulers, s.Almutens};
  for (int i = 0; i < 6; ++i) SetChecked(cklbOptionen, i, switches[i]);
  // The stored list may be shorter than the number of points. With 10 entries, points 1 to 9 take
  // their state from it and the others start unchecked.
  for (int p = 1; p <= kPositions; ++p)
    SetChecked(cklbPlaneten, p - 1, p < static_cast<int>(s.Planets.size()) && s.Planets[static_cast<size_t>(p)]);
  // The stored values index the button arrays directly, which is why they were limited to 0..2 and
  // 0..1 at the top of the constructor.
  rgTriplicity[s.Triplicity]->setChecked(true);
  rgTerms[s.Terms]->setChecked(true);
  TabbedNotebook1->setCurrentIndex(0);
}

int TdlgTradition::OkClick()
{
  TTraditionSettings& s = Settings_;
  s.Position = IsChecked(cklbOptionen, 0);
  s.Qualities = IsChecked(cklbOptionen, 1);
  s.Scores = IsChecked(cklbOptionen, 2);
  s.Antiscia = IsChecked(cklbOptionen, 3);
  s.NewRulers = IsChecked(cklbOptionen, 4);
  s.Almutens = IsChecked(cklbOptionen, 5);
  // Resizing to 40 entries first makes indexes 1 to 39 valid however short the list was; entry 0
  // stays 0.
  s.Planets.assign(40, 0);
  for (int p = 1; p <= kPositions; ++p) s.Planets[static_cast<size_t>(p)] = IsChecked(cklbPlaneten, p - 1) ? 1 : 0;
  for (int i = 0; i < 3; ++i)
    if (rgTriplicity[static_cast<size_t>(i)]->isChecked()) s.Triplicity = static_cast<uint8_t>(i);
  s.Terms = rgTerms[1]->isChecked() ? 1 : 0;
  return QDialog::Accepted;
}

// --- pair half-sums ----------------------------------------------------------------------

void TdlgHalbsumme2::RepairSettings(TMidpointSettings& s)
{
  if (s.PairView != 1 && s.PairView != 3) s.PairView = 1;
  // Written as a negation so that a NaN, which fails every comparison, also becomes 1.
  if (!(s.AxisOrb >= 1)) s.AxisOrb = 1;
  if (s.AxisOrb > 360) s.AxisOrb = 360;
  // A negative orb loses its sign before the limit applies: -5 becomes 5 and -40 becomes 30. The
  // dialog has no field for the orb, so this is the one place here that alters it.
  s.Orb = std::fabs(s.Orb);
  if (s.Orb > 30) s.Orb = 30;
}

TdlgHalbsumme2::TdlgHalbsumme2(TMidpointSettings& settings, QWidget* parent) : QDialog(parent), Settings_(settings)
{
  setWindowTitle("Einstellung der Halbsummenliste");
  // Has to run before the widgets are filled: the choice of button expects mode 1 or 3, and the
  // spin box takes 1 to 360.
  RepairSettings(Settings_);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* gbDarstellung = new QGroupBox("Darstellung");
  auto* l1 = new QVBoxLayout(gbDarstellung);
  l1->addWidget(rbHalbsummen = new QRadioButton("&Halbsummen"));
  l1->addWidget(rbSummen = new QRadioButton("&Summen"));
  auto* gbSortierung = new QGroupBox("Sortierung");
  auto* l2 = new QVBoxLayout(gbSortierung);
  l2->addWidget(rbPlanet = new QRadioButton("&Planet"));
  l2->addWidget(rbGrad = new QRadioButton("&Grad"));
  row->addWidget(gbDarstellung);
  row->addWidget(gbSortierung);
  layout->addLayout(row);
  auto* form = new QFormLayout;
  edTeiler = new QSpinBox;
  edTeiler->setRange(1, 360);
  form->addRow("&Teiler :", edTeiler);
  layout->addLayout(form);
  layout->addWidget(OkCancel(*this, [this] { return OkClick(); }));
  (Settings_.PairView == 3 ? rbSummen : rbHalbsummen)->setChecked(true);
  (Settings_.Sorted ? rbGrad : rbPlanet)->setChecked(true);
  // The spin box holds whole numbers, so a stored 22.5 shows as 23, and OK then counts as a change
  // even if nothing was touched.
  edTeiler->setValue(static_cast<int>(std::lround(Settings_.AxisOrb)));
}

int TdlgHalbsumme2::OkClick()
{
  TMidpointSettings& s = Settings_;
  const uint8_t mode = rbSummen->isChecked() ? 3 : 1;
  const bool sorted = rbGrad->isChecked();
  const double axes = edTeiler->value();
  // Must be compared before the assignments below overwrite the old values.
  const bool changed = mode != s.PairView || sorted != s.Sorted || axes != s.AxisOrb;
  s.PairView = mode;
  s.Sorted = sorted;
  s.AxisOrb = axes;
  // Reporting an unchanged OK as rejected lets the caller treat it like Cancel and skip its
  // update.
  return changed ? QDialog::Accepted : QDialog::Rejected;
}

bool RunElementParamDialog(TdlgElementParam& dialog)
{
  return RunModalDialog("dlgElementParam", &dialog, [&] { return dialog.exec(); }) == QDialog::Accepted;
}

bool RunTraditionDialog(TdlgTradition& dialog)
{
  return RunModalDialog("dlgTradition", &dialog, [&] { return dialog.exec(); }) == QDialog::Accepted;
}

// True means that the settings were confirmed and differ from before, unlike the other two
// dialogs, whose OK handlers accept without comparing.
bool RunHalfSum2Dialog(TdlgHalbsumme2& dialog)
{
  return RunModalDialog("dlgHalbsumme2", &dialog, [&] { return dialog.exec(); }) == QDialog::Accepted;
}
