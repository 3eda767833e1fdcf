/*
 * Implements three modal dialogs: one picks which horoscopes to mark, one sets the sort order of
 * the file list, one sets up a search by text, by template or by free formula. Each Execute runs
 * its dialog through RunDialog and then releases the helper attached in the constructor. The OK
 * button only calls the dialog's TryAccept, which checks the input and closes the dialog when it
 * is valid. The sort and search dialogs load their state from the shared parameters and write it
 * back on acceptance, while the marking dialog leaves its answer in its own fields. In the search
 * dialog, small rule methods keep the radio groups consistent with the chosen field and page.
 */
#include "data/ui/file_dialogs.h"

#include "core/dialogs.h"
#include "core/format.h"
#include "core/parameter.h"
#include "core/text_services.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "data/ui/file_search_formula.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <charconv>

namespace {

// The whole text must be a decimal number: "12" passes, while "12a", " 12", "+12" and a value too
// large for int fail. A minus sign is accepted, so callers check the lower bound themselves. After
// "12a" the value may already hold 12, so use it only when the result is true.
bool WholeNumber(const std::string& text, int& value)
{
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && p == end;
}

// Only the cancel button is wired here. The accepted signal stays unconnected on purpose of the
// callers: each connects the returned OK button to its TryAccept, so wrong input can keep the
// dialog open.
QPushButton* AddButtons(QDialog* dialog, QBoxLayout* layout)
{
  auto* box = new QDialogButtonBox(dialog);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  box->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(box);
  return ok;
}

// Reduces the Qt result to mrOk or mrCancel; anything other than Accepted counts as cancelled.
int RunDialog(const char* name, QDialog* dialog)
{
  const int result = RunModalDialog(name, dialog, [dialog] { return dialog->exec(); });
  return result == QDialog::Accepted ? mrOk : mrCancel;
}

}  // namespace

// Accepts "a-b" with 0 <= a <= b <= last. With last = 10, "3-6" yields 3 and 6, while "6-3" and
// "3-11" are refused. The two outputs are written only on success, so a failed call leaves the
// earlier values in place.
bool ParseMarkRange(const std::string& text, int last, int& first, int& second)
{
  // Three tokens make a range: number, dash, number. The fourth is read only to detect trailing
  // input, as in "3-6-9", and must be empty.
  std::string tokens[4];
  int endFlag = 0, start = 0, position = 0;
  for (std::string& token : tokens) ScanToken(text, " ", "-", token, endFlag, start, position);
  if (!tokens[3].empty() || tokens[1] != "-") return false;
  int a = 0, b = 0;
  if (!WholeNumber(tokens[0], a) || a < 0) return false;
  if (!WholeNumber(tokens[2], b) || b < a || b > last) return false;
  first = a;
  second = b;
  return true;
}

// --- "Auswahl" ------------------------------------------------------------------------

TdlgMarkierung::TdlgMarkierung(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgMarkierung"));
  setWindowTitle(QStringLiteral("Auswahl"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(this);
  auto* g = new QVBoxLayout(group);
  rbSingle = new QRadioButton(QStringLiteral("Einzelnes Horoskop (F7)"), group);
  rbRange = new QRadioButton(QStringLiteral("Bereich (z.B. 3-6)"), group);
  edRange = new QLineEdit(group);
  rbAll = new QRadioButton(QStringLiteral("Alle Horoskope markieren"), group);
  rbRemove = new QRadioButton(QStringLiteral("Markierungen entfernen"), group);
  g->addWidget(rbSingle);
  auto* row = new QHBoxLayout;
  row->addWidget(rbRange);
  row->addWidget(edRange);
  g->addLayout(row);
  g->addWidget(rbAll);
  g->addWidget(rbRemove);
  layout->addWidget(group);
  btOk = AddButtons(this, layout);
  connect(btOk, &QPushButton::clicked, this, [this] { TryAccept(); });
  // Uses clicked rather than toggled, so only a user's choice clears the range text; setChecked
  // calls from the event filter or showEvent leave it alone.
  for (QRadioButton* rb : {rbSingle, rbAll, rbRemove})
    connect(rb, &QRadioButton::clicked, this, [this] { edRange->clear(); });
  connect(rbRange, &QRadioButton::clicked, this, [this] { edRange->setFocus(); });
  edRange->installEventFilter(this);
  rbSingle->setChecked(true);
  SetHelpContextAll(this, 1411);
  PrepareDialog(this);
  AttachExtBasis(this, 0, 416, "dlgSaveHoroskop", 0);
}

// Couples the range field to the radio buttons: entering the field selects the range option, and
// leaving it empty falls back to the single option. The event is always passed on, so the field
// still handles its own focus change.
bool TdlgMarkierung::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == edRange) {
    if (event->type() == QEvent::FocusIn) rbRange->setChecked(true);
    else if (event->type() == QEvent::FocusOut && edRange->text().isEmpty()) rbSingle->setChecked(true);
  }
  return QDialog::eventFilter(watched, event);
}

// Each showing starts again with the single option, whatever was selected before.
void TdlgMarkierung::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  rbSingle->setChecked(true);
  rbSingle->setFocus();
}

// The constructor attaches the helper once and this releases it after the run, so a second Execute
// on the same object would run without it.
int TdlgMarkierung::Execute()
{
  const int r = RunDialog("dlgMarkierung", this);
  ReleaseExtBasis(this);
  return r;
}

bool TdlgMarkierung::TryAccept()
{
  // Choice_ becomes 0 for single, 1 for range, 2 for all and 3 for removing the marks. First_ and
  // Second_ have a meaning only with 1.
  Choice_ = rbRange->isChecked() ? 1 : rbAll->isChecked() ? 2 : rbRemove->isChecked() ? 3 : 0;
  // A bad range shows a message and returns to the field without closing. Last_ is the highest
  // number allowed.
  if (Choice_ == 1 && !ParseMarkRange(edRange->text().toStdString(), Last_, First_, Second_)) {
    ConfirmBox("Ungültiger Bereich", mtInformation, mbOK);
    edRange->setFocus();
    return false;
  }
  accept();
  return true;
}

// --- "Sortieren" ---------------------------------------------------------------------------

TdlgSortOptions::TdlgSortOptions(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgSortOptions"));
  setWindowTitle(QStringLiteral("Sortieren"));
  auto* layout = new QVBoxLayout(this);
  cbSortKey = new QComboBox(this);
  // The position in this list is the stored SortKey, and KeyChanged tests the same positions, so
  // entries must not be reordered or inserted on their own.
  QStringList keys = {QStringLiteral("Horoskop-Nr."), QStringLiteral("Vorname"), QStringLiteral("Nachname"),
                      QStringLiteral("Zeit"), QStringLiteral("Ort")};
  // Points 1 to 7 take positions 5 to 11; the node follows at 12, and points 12 and 13 land at 13
  // and 14.
  for (PointCode p = 1; p <= 7; ++p) keys << QString::fromStdString(PlanetName(p));
  keys << QStringLiteral("Knoten") << QString::fromStdString(PlanetName(12)) << QString::fromStdString(PlanetName(13));
  cbSortKey->addItems(keys);
  layout->addWidget(cbSortKey);
  auto* form = new QFormLayout;
  edTeiler = new QLineEdit(this);
  form->addRow(QStringLiteral("Teiler"), edTeiler);
  layout->addLayout(form);
  ckCase = new QCheckBox(QStringLiteral("&Groß/Kleinschreibung"), this);
  layout->addWidget(ckCase);
  rbAufsteigend = new QRadioButton(QStringLiteral("&Aufsteigend"), this);
  rbAbsteigend = new QRadioButton(QStringLiteral("A&bsteigend"), this);
  layout->addWidget(rbAufsteigend);
  layout->addWidget(rbAbsteigend);
  btOk = AddButtons(this, layout);
  connect(btOk, &QPushButton::clicked, this, [this] { TryAccept(); });
  connect(cbSortKey, &QComboBox::currentIndexChanged, this, [this] { KeyChanged(); });
  SetHelpContextAll(this, 1414);
  PrepareDialog(this);
  AttachExtBasis(this, 0, 416, "dlgSortOptions", 0);
  LoadSettings();
}

void TdlgSortOptions::LoadSettings()
{
  const CParameter* p = Parameter();
  if (!p) return;
  const TFileListSettings& s = p->Main.FileList;
  // The stored key is clamped to the list, so an out-of-range value selects the nearest valid
  // entry.
  cbSortKey->setCurrentIndex(std::clamp<int>(s.SortKey, 0, cbSortKey->count() - 1));
  edTeiler->setText(QString::fromStdString(FormatFloatDot(0, 2, s.SortDivisor)));
  ckCase->setChecked(s.SortCaseSensitive);
  rbAbsteigend->setChecked(s.SortReverse);
  rbAufsteigend->setChecked(!s.SortReverse);
  // Called directly because the combo box signals only a real change of index; a stored key equal
  // to the current one would otherwise leave the enabled states unset.
  KeyChanged();
}

// Case sensitivity applies to the text keys 1, 2 and 4 (first name, last name, place), the divisor
// to the points from 5 on. Number and time, 0 and 3, use neither.
void TdlgSortOptions::KeyChanged()
{
  const int key = cbSortKey->currentIndex();
  const bool text = key == 1 || key == 2 || key == 4;
  const bool point = key >= 5;
  ckCase->setEnabled(text);
  edTeiler->setEnabled(point);
}

int TdlgSortOptions::Execute()
{
  const int r = RunDialog("dlgSortOptions", this);
  ReleaseExtBasis(this);
  return r;
}

bool TdlgSortOptions::TryAccept()
{
  CParameter* p = Parameter();
  if (!p) return false;
  TFileListSettings& s = p->Main.FileList;
  // The enabled state set by KeyChanged decides whether the divisor counts. For other keys the
  // field is neither checked nor stored, and the saved divisor stays.
  if (edTeiler->isEnabled()) {
    if (edTeiler->text().trimmed().isEmpty()) edTeiler->setText(QStringLiteral("1"));
    bool ok = false;
    const double value = edTeiler->text().trimmed().toDouble(&ok);
    if (!ok) {
      ConfirmBox("Ungültiger Wert im Feld \"Teiler\"!", mtInformation, mbOK);
      return false;
    }
    s.SortDivisor = value;
  }
  s.SortKey = cbSortKey->currentIndex();
  s.SortCaseSensitive = ckCase->isChecked();
  s.SortReverse = rbAbsteigend->isChecked();
  accept();
  return true;
}

// --- "Recherche-Einstellungen" -----------------------------------------------------------------

namespace {

// The kinds of list that FillList can put into an X1 or X2 box.
enum { lsHouses = 0, lsPoints = 1, lsSigns = 2 };

struct TTemplate {
  const char* Text;
  int X1;
  int X2;
};

// The row index is the stored FormulaNo and also the case number in ComposeFormula, so both must
// keep the same order. Code that indexes this table clamps to 0 to 5; adding a row means raising
// those limits too.
const TTemplate kTemplates[] = {
    {"Herr von Haus <X1> in Haus <X2>", lsHouses, lsHouses},
    {"Planet <X1> in Haus <X2>", lsPoints, lsHouses},
    {"Planet <X1> in Zeichen <X2>", lsPoints, lsSigns},
    {"Herr von Haus <X1> ist Planet <X2>", lsHouses, lsPoints},
    {"Kon,Qua,Opp  zw.Planet <X1> und Planet <X2>", lsPoints, lsPoints},
    {"Kon,Sext,Tri zw.Planet <X1> und Planet <X2>", lsPoints, lsPoints},
};

// Points into the live parameters, so writes take effect at once. Callers must handle nullptr,
// which comes back when there are no parameters.
TSearchSettings* SearchSettings()
{
  CParameter* p = Parameter();
  return p ? &p->Main.Search : nullptr;
}

}  // namespace

// Turns a template number and its two values into the formula text for the search. Number 1 with
// "So" and "H5" gives "So in H5"; number 0 with "H1" and "H5" gives "Herr(H1)in H5". The aspect
// templates 4 and 5 expand to three conditions joined by "or". An unknown number gives an empty
// text.
std::string TdlgRecherche::ComposeFormula(int no, const std::string& x1, const std::string& x2)
{
  switch (no) {
  case 0: return "Herr(" + x1 + ")in " + x2;
  case 1:
  case 2: return x1 + " in " + x2;
  case 3: return "Herr(" + x1 + ")= " + x2;
  case 4: return x1 + " Kon " + x2 + " or " + x1 + " Qua " + x2 + " or " + x1 + " Opp " + x2;
  case 5: return x1 + " Kon " + x2 + " or " + x1 + " Tri " + x2 + " or " + x1 + " Sext " + x2;
  default: return {};
  }
}

TdlgRecherche::TdlgRecherche(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgRecherche"));
  setWindowTitle(QStringLiteral("Recherche-Einstellungen"));
  auto* layout = new QVBoxLayout(this);
  Pages = new QTabWidget(this);
  layout->addWidget(Pages);

  auto* text = new QWidget;
  auto* tl = new QFormLayout(text);
  edSuchtext = new QLineEdit(text);
  cbSuchfeld = new QComboBox(text);
  cbSuchfeld->addItems({QStringLiteral("Name"), QStringLiteral("Text"), QStringLiteral("Quelle"),
                        QStringLiteral("Index"), QStringLiteral("Ort"), QStringLiteral("Nummer"),
                        QStringLiteral("Markierung")});
  ckCase = new QCheckBox(QStringLiteral("Groß/Kleinschreibung beachten"), text);
  tl->addRow(QStringLiteral("Suchtext"), edSuchtext);
  tl->addRow(QStringLiteral("Suchfeld"), cbSuchfeld);
  tl->addRow(ckCase);
  Pages->addTab(text, QStringLiteral("Textsuche"));

  auto* astro = new QWidget;
  auto* al = new QFormLayout(astro);
  cbFormel1 = new QComboBox(astro);
  for (const TTemplate& t : kTemplates) cbFormel1->addItem(QString::fromUtf8(t.Text));
  cbX1 = new QComboBox(astro);
  cbX2 = new QComboBox(astro);
  lbFormel = new QLabel(astro);
  al->addRow(QStringLiteral("Vorlage"), cbFormel1);
  al->addRow(QStringLiteral("X1"), cbX1);
  al->addRow(QStringLiteral("X2"), cbX2);
  al->addRow(lbFormel);
  Pages->addTab(astro, QStringLiteral("Astro-Suche"));

  auto* free = new QWidget;
  auto* fl = new QFormLayout(free);
  cbFreieFormel = new QComboBox(free);
  cbFreieFormel->setEditable(true);
  cbFreieFormel->setInsertPolicy(QComboBox::NoInsert);
  fl->addRow(QStringLiteral("Formel"), cbFreieFormel);
  Pages->addTab(free, QStringLiteral("Freie Formel"));

  auto* groups = new QHBoxLayout;
  gbSuchenIn = new QGroupBox(QStringLiteral("Suchen in"), this);
  auto* gi = new QVBoxLayout(gbSuchenIn);
  const char* inTexts[] = {"aktuelle Datei", "alle Dateien", "ausgewählte Dateien", "markierte Horoskope"};
  for (int i = 0; i < 4; ++i) {
    rbIn[i] = new QRadioButton(QString::fromUtf8(inTexts[i]), gbSuchenIn);
    // The button's index is kept as a property, and TryAccept gets it back through
    // GetCheckedRadioTabOrder to store SearchIn and Hits.
    rbIn[i]->setProperty("tabOrder", i);
    gi->addWidget(rbIn[i]);
    // The rule runs on the button being switched on only, so one change within the group triggers
    // it once.
    connect(rbIn[i], &QRadioButton::toggled, this, [this](bool on) {
      if (on) SearchInRule();
    });
  }
  gbTreffer = new QGroupBox(QStringLiteral("Treffer"), this);
  auto* gt = new QVBoxLayout(gbTreffer);
  const char* hitTexts[] = {"Suche nächsten Treffer", "Markiere alle Treffer", "Alle Treffer in Datei kopieren"};
  for (int i = 0; i < 3; ++i) {
    rbHit[i] = new QRadioButton(QString::fromUtf8(hitTexts[i]), gbTreffer);
    rbHit[i]->setProperty("tabOrder", i);
    gt->addWidget(rbHit[i]);
    connect(rbHit[i], &QRadioButton::toggled, this, [this](bool on) {
      if (on) HitsRule();
    });
  }
  groups->addWidget(gbSuchenIn);
  groups->addWidget(gbTreffer);
  layout->addLayout(groups);
  btOk = AddButtons(this, layout);
  btOk->setAutoDefault(true);
  connect(btOk, &QPushButton::clicked, this, [this] { TryAccept(); });

  // The settings.
  if (const TSearchSettings* s = SearchSettings()) {
    edSuchtext->setText(QString::fromStdString(s->Text));
    cbSuchfeld->setCurrentIndex(std::clamp<int>(s->FieldNo, 0, 6));
    ckCase->setChecked(s->CaseSensitive);
    cbFormel1->setCurrentIndex(std::clamp<int>(s->FormulaNo, 0, 5));
    for (const std::string& f : s->Formulas.Lines) cbFreieFormel->addItem(QString::fromStdString(f));
    if (cbFreieFormel->count() > 0) cbFreieFormel->setCurrentIndex(0);
    // The toggled handlers are already connected, so restoring also applies the rules. With stored
    // SearchIn = 1 and Hits = 1, which exclude each other, checking the hit button last makes
    // HitsRule move the scope back to the current file.
    rbIn[std::clamp<int>(s->SearchIn, 0, 3)]->setChecked(true);
    rbHit[std::clamp<int>(s->Hits, 0, 2)]->setChecked(true);
    Pages->setCurrentIndex(std::clamp<int>(s->Page, 0, 2));
  } else {
    rbIn[0]->setChecked(true);
    rbHit[0]->setChecked(true);
  }
  // The combo box signals are connected only below, so loading does not fire them and the
  // dependent state is set up once by hand here.
  TemplateChanged();
  SearchInRule();
  HitsRule();
  connect(cbSuchfeld, &QComboBox::currentIndexChanged, this, [this] { FieldChanged(); });
  connect(cbFormel1, &QComboBox::currentIndexChanged, this, [this] { TemplateChanged(); });
  connect(cbX1, &QComboBox::currentTextChanged, this, [this] { ShowFormulaLabel(); });
  connect(cbX2, &QComboBox::currentTextChanged, this, [this] { ShowFormulaLabel(); });
  connect(Pages, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
  edSuchtext->installEventFilter(this);
  cbFreieFormel->installEventFilter(this);
  PrepareDialog(this);
  AttachExtBasis(this, 0, 416, "dlgRecherche", 0);
}

void TdlgRecherche::SetPage(int page) { Pages->setCurrentIndex(std::clamp(page, 0, 2)); }

// Fills a box with houses, signs or points. Only the point list is editable, so a point can also
// be typed; PointBoxLeft then checks it.
void TdlgRecherche::FillList(QComboBox* box, int list)
{
  const QString first = list == lsHouses ? QStringLiteral("H1")
                                         : (list == lsSigns ? QString::fromStdString(SignAbbrev3(1)) : QString());
  // A box that already shows the wanted kind is left alone, which keeps the user's selection.
  // Going from template 1 to 2 keeps the planet in X1 and refills only X2. Points are recognised
  // by the box being editable, the other two by their first entry.
  if (list == lsPoints ? box->isEditable() : (box->count() > 0 && !box->isEditable() && box->itemText(0) == first))
    return;
  // Signals are blocked so that the label is not rebuilt from a half-filled box; TemplateChanged
  // refreshes it afterwards.
  box->blockSignals(true);
  box->clear();
  box->setEditable(list == lsPoints);
  if (list == lsHouses)
    for (int i = 1; i <= 12; ++i) box->addItem(QStringLiteral("H%1").arg(i));
  else if (list == lsSigns)
    for (int i = 1; i <= 12; ++i) box->addItem(QString::fromStdString(SignAbbrev3(i)));
  else
    for (PointCode p = 1; p <= 11; ++p) box->addItem(QString::fromStdString(PlanetShort(p)));
  box->setCurrentIndex(0);
  box->blockSignals(false);
  if (list == lsPoints && box->lineEdit()) box->lineEdit()->installEventFilter(box->parent());
}

void TdlgRecherche::TemplateChanged()
{
  const TTemplate& t = kTemplates[std::clamp(cbFormel1->currentIndex(), 0, 5)];
  FillList(cbX1, t.X1);
  FillList(cbX2, t.X2);
  // Making a box editable creates a new line edit, so the filter has to be installed after each
  // FillList. Installing it again on the same object does not make it run twice.
  if (cbX1->lineEdit()) cbX1->lineEdit()->installEventFilter(this);
  if (cbX2->lineEdit()) cbX2->lineEdit()->installEventFilter(this);
  ShowFormulaLabel();
}

// Builds the readable preview only; the formula used for the search comes from ComposeFormula.
// Template 1 with "So" and "H5" shows "Formel : Planet So in Haus H5".
void TdlgRecherche::ShowFormulaLabel()
{
  std::string text = kTemplates[std::clamp(cbFormel1->currentIndex(), 0, 5)].Text;
  const auto replace = [&text](const std::string& key, const std::string& value) {
    const size_t at = text.find(key);
    if (at != std::string::npos) text.replace(at, key.size(), value);
  };
  replace("<X1>", cbX1->currentText().toStdString());
  replace("<X2>", cbX2->currentText().toStdString());
  lbFormel->setText(QString::fromStdString("Formel : " + text));
}

// Brings a typed point into its display form, or sets "So" when the text is not recognised. House
// and sign boxes are not editable and need no check.
void TdlgRecherche::PointBoxLeft(QComboBox* box)
{
  if (!box->isEditable()) return;
  std::string display;
  if (!SearchFormula().PointDisplay(box->currentText().toStdString(), display)) {
    box->setEditText(QStringLiteral("So"));
  } else {
    // When the display text has a part in braces, only that part is kept: for "abc{de}" open is 3
    // and close is 6, so two characters from position 4 remain, "de".
    const size_t open = display.find('{');
    const size_t close = display.find('}', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos)
      display = display.substr(open + 1, close - open - 1);
    box->setEditText(QString::fromStdString(display));
  }
  ShowFormulaLabel();
}

// Checks the free formula and, if it is valid, puts it into the recent list. On an error it shows
// a message and returns false, which makes TryAccept keep the dialog open.
bool TdlgRecherche::FreeFormulaLeft()
{
  const std::string text =
      NormalizeText(cbFreieFormel->currentText().toStdString(), kNormTrimLeft | kNormTrimRight | kNormHalveBlanks);
  std::string message;
  // Zero means valid; any other value is reported as the position of the error when Check supplies
  // no message of its own.
  const int error = SearchFormula().Check(text, message);
  if (error != 0) {
    if (message.empty()) message = "Fehler in Formel \"" + text + "\" bei Position " + std::to_string(error);
    ConfirmBox(message, mtError, mbOK);
    return false;
  }
  if (TSearchSettings* s = SearchSettings()) {
    // TryAccept later takes the front line as the formula, so this relies on AddRecent leaving the
    // accepted text first. The box is then rebuilt from the stored lines to match them.
    s->Formulas.AddRecent(text);
    cbFreieFormel->clear();
    for (const std::string& f : s->Formulas.Lines) cbFreieFormel->addItem(QString::fromStdString(f));
    cbFreieFormel->setCurrentIndex(0);
  } else {
    cbFreieFormel->insertItem(0, QString::fromStdString(text));
    cbFreieFormel->setCurrentIndex(0);
  }
  return true;
}

// Reducing forces the current file and the next hit and locks the other choices. Lifting it
// enables them again, except the marked horoscopes when none are marked.
void TdlgRecherche::ReduceChoices(bool reduce)
{
  if (reduce) {
    rbIn[0]->setChecked(true);
    rbHit[0]->setChecked(true);
  }
  for (int i = 1; i < 4; ++i) rbIn[i]->setEnabled(!reduce && !(i == 3 && Marked_ == 0));
  for (int i = 1; i < 3; ++i) rbHit[i]->setEnabled(!reduce);
  // This state is more than a display matter: HitsRule reads it, as SearchInRule reads that of
  // rbHit[2], to see whether the choices are reduced. Both must be set before the rules run below.
  ckCase->setEnabled(!reduce);
  if (!reduce) {
    // The loops above enabled the buttons without regard to each other, so the exclusions between
    // the two groups have to be applied again.
    SearchInRule();
    HitsRule();
  }
}

void TdlgRecherche::FieldChanged()
{
  const int field = cbSuchfeld->currentIndex();
  // The signal, showEvent, Execute and SearchMarked all call this method; the guard lets it act
  // once per actual change.
  if (field == SeenField_) return;
  // Leaving the number or mark field brings back the last search text, which SearchTextLeft
  // remembered, in place of the number.
  if ((SeenField_ == sfNummer || SeenField_ == sfMarkierung) && !Remembered_.empty()) {
    edSuchtext->setText(QString::fromStdString(Remembered_));
  }
  edSuchtext->setEnabled(field != sfMarkierung);
  SeenField_ = field;
  if (field == sfNummer) SearchTextLeft();
  ReduceChoices(field == sfNummer || field == sfMarkierung);
}

// For the number field, anything but a whole number from 0 to Last_ is replaced by Last_: with
// Last_ = 40, "Anna" and "41" both become "40". For other fields a non-empty text is remembered
// for FieldChanged.
void TdlgRecherche::SearchTextLeft()
{
  const std::string text = edSuchtext->text().toStdString();
  if (cbSuchfeld->currentIndex() == sfNummer) {
    int value = 0;
    if (!WholeNumber(TrimBlanks(text), value) || value < 0 || value > Last_)
      edSuchtext->setText(QString::number(Last_));
  } else if (!text.empty()) {
    Remembered_ = text;
  }
}

// Marking all hits cannot be combined with searching several files. Here the scope was chosen
// last, so the hit choice gives way and falls back to the next hit.
void TdlgRecherche::SearchInRule()
{
  const bool files = rbIn[1]->isChecked() || rbIn[2]->isChecked();
  if (files && rbHit[1]->isChecked()) rbHit[0]->setChecked(true);
  rbHit[1]->setEnabled(!files && rbHit[2]->isEnabled());
}

// The counterpart of SearchInRule: marking all hits was chosen last, so the scope gives way and
// returns to the current file, and both file options are locked.
void TdlgRecherche::HitsRule()
{
  const bool markAll = rbHit[1]->isChecked();
  if (markAll && (rbIn[1]->isChecked() || rbIn[2]->isChecked())) rbIn[0]->setChecked(true);
  if (rbHit[2]->isEnabled() || !markAll) {
    rbIn[1]->setEnabled(!markAll && ckCase->isEnabled());
    rbIn[2]->setEnabled(!markAll && ckCase->isEnabled());
  }
}

void TdlgRecherche::PageChanged()
{
  const int page = Pages->currentIndex();
  setProperty("helpContext", page == 0 ? 1408 : 1201);
  ReduceChoices(page == 0 && cbSuchfeld->currentIndex() == sfNummer);
}

void TdlgRecherche::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  if (Marked_ == 0) rbIn[3]->setEnabled(false);
  if (Pages->currentIndex() == 0) edSuchtext->setFocus();
  FieldChanged();
}

// Checks a field when the focus leaves it. A box with a fixed list has no line edit, hence the
// null tests. The free formula is not checked here but in TryAccept, so its error message appears
// only on OK.
bool TdlgRecherche::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::FocusOut) {
    if (watched == edSuchtext) SearchTextLeft();
    else if (cbX1->lineEdit() && watched == cbX1->lineEdit()) PointBoxLeft(cbX1);
    else if (cbX2->lineEdit() && watched == cbX2->lineEdit()) PointBoxLeft(cbX2);
  }
  return QDialog::eventFilter(watched, event);
}

// F7 without Shift on the text page starts the search for marked horoscopes at once; other keys go
// to the base class.
void TdlgRecherche::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_F7 && !(event->modifiers() & Qt::ShiftModifier) && Pages->currentIndex() == 0) {
    SearchMarked();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TdlgRecherche::SearchMarked()
{
  cbSuchfeld->setCurrentIndex(sfMarkierung);
  // Covers the case where the index did not change and no signal came; after a signal the guard in
  // FieldChanged makes this call do nothing.
  FieldChanged();
  TryAccept();
}

int TdlgRecherche::Execute()
{
  // No field has the number -1, so FieldChanged passes its guard and sets up the choices for the
  // current field before the dialog appears.
  SeenField_ = -1;
  FieldChanged();
  const int r = RunDialog("dlgRecherche", this);
  ReleaseExtBasis(this);
  return r;
}

bool TdlgRecherche::TryAccept()
{
  // Taking the focus away ends a pending edit. The field checks are still called explicitly below,
  // so the result does not depend on a focus event arriving.
  btOk->setFocus();
  SearchTextLeft();
  const int page = Pages->currentIndex();
  // Runs before anything below is stored, so a wrong formula leaves the other settings unchanged.
  if (page == 2 && !FreeFormulaLeft()) return false;
  if (page == 1) {
    PointBoxLeft(cbX1);
    PointBoxLeft(cbX2);
  }
  if (TSearchSettings* s = SearchSettings()) {
    s->Text = edSuchtext->text().toStdString();
    s->FieldNo = static_cast<uint8_t>(cbSuchfeld->currentIndex());
    s->FormulaNo = static_cast<uint8_t>(cbFormel1->currentIndex());
    s->SearchIn = static_cast<uint8_t>(GetCheckedRadioTabOrder(gbSuchenIn));
    s->Hits = static_cast<uint8_t>(GetCheckedRadioTabOrder(gbTreffer));
    s->Page = static_cast<uint8_t>(page);
    s->CaseSensitive = ckCase->isChecked();
    // FreeFormulaLeft has just stored the normalised text, so the front line is preferred to the
    // raw box text; the box serves below only while Formula_ is still empty.
    if (page == 2 && !s->Formulas.Lines.empty()) Formula_ = s->Formulas.Lines.front();
  }
  // Formula_ is set for the template and free formula pages; a text search leaves it as it was.
  if (page == 1)
    Formula_ = ComposeFormula(cbFormel1->currentIndex(), cbX1->currentText().toStdString(),
                              cbX2->currentText().toStdString());
  else if (page == 2 && Formula_.empty())
    Formula_ = cbFreieFormel->currentText().toStdString();
  accept();
  return true;
}
