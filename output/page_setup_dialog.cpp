/*
 * Builds the page setup dialog in code, fills it from the page settings and writes them back on
 * OK. Margins and page mode are edited in Margins_ and PageMode_, from which the preview is drawn;
 * the other options stay in their controls until OKBtnClick collects everything, so cancelling
 * leaves the settings as they were. Neither the constructor nor Execute loads values:
 * ShowPaperFormat puts the paper size into Metrics_ and LoadSettings fills the fields, so the
 * caller runs both before showing the dialog.
 */
#include "output/page_setup_dialog.h"

#include "core/canvas.h"
#include "core/dialogs.h"
#include "core/format.h"
#include "core/parameter.h"
#include "core/settings_main.h"
#include "core/text_services.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/font_choice.h"
#include "core/ui/tab_rows.h"
#include "formula/placeholders.h"
#include "output/lengths.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

constexpr int kTemplatePreviewHeight = 64;

// TAB marks part the left, centred and right piece, so two of them in front put the text at the
// right edge. The entries are only suggestions, as the boxes are editable.
const char* const kHeaderTemplates[] = {"<TAB><TAB><NAME>",
                                        "",
                                        "<TAB><TAB><QUELLE>",
                                        "<TAB><TAB><DATUM> <ZEIT>",
                                        "<NAME><TAB><ORT><TAB><DATUM> <ZEIT:1>",
                                        "<TAB><TAB><USER>",
                                        "<USER><TAB><TAB>astrologische Beratung",
                                        ""};
const char* const kFooterTemplates[] = {"<TAB><TAB><NAME>",
                                        "",
                                        "<TAB><TAB><QUELLE>",
                                        "<TAB><TAB><DATUM> <ZEIT:1>",
                                        "<TAB><AKTDATUM><TAB><USER>",
                                        "<TAB><TAB>Ausdruck am <AKTDATUM> um <AKTZEIT:1>"};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Returns the group and hands the new box back through the reference; the caller still has to put
// it into a layout. The group belongs to the box and goes with it.
QButtonGroup* RadioGroup(QWidget* parent, QGroupBox*& box, const QString& title, const QStringList& items,
                         const QString& name)
{
  box = new QGroupBox(title, parent);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  group->setObjectName(name);
  for (int i = 0; i < items.size(); ++i) {
    auto* rb = new QRadioButton(items[i], box);
    layout->addWidget(rb);
    // The explicit id is the position in the list, which loading and saving turn into the stored
    // number. Ids that Qt assigns itself are negative, so they would not fit that scheme.
    group->addButton(rb, i);
  }
  return group;
}

}  // namespace

// Picks the last entry not above the size, which relies on kPrintFontSizes being in ascending
// order. With entries 8, 10, 12 a size of 11 would give index 1; a size below the first entry
// gives 0.
int PrintFontSizeIndex(int size)
{
  int index = 0;
  for (size_t i = 0; i < kPrintFontSizes.size(); ++i)
    if (kPrintFontSizes[i] <= size) index = static_cast<int>(i);
  return index;
}

void TPaintBox::paintEvent(QPaintEvent*)
{
  // The painter is already open on this widget when the handler runs, so a handler draws with the
  // one it is given and must not open a second. Without a handler nothing is painted.
  QPainter p(this);
  if (OnPaint) OnPaint(p);
}

TdlgSeiteEinrichten::TdlgSeiteEinrichten(QWidget* owner, QPrinter* printer) : QDialog(owner), Printer_(printer)
{
  // A printer passed in stays the caller's and must outlive the dialog, since only its pointer is
  // kept. Without one the dialog creates and owns a printer just to have a paper size to show.
  if (!Printer_) {
    OwnPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    Printer_ = OwnPrinter_.get();
  }
  setObjectName(QStringLiteral("dlgSeiteEinrichten"));
  setWindowTitle(QStringLiteral("Seite einrichten"));
  auto* main = new QHBoxLayout(this);
  TabbedNotebook = new QTabWidget(this);
  TabbedNotebook->setObjectName(QStringLiteral("TabbedNotebook"));
  TabbedNotebook->setMinimumWidth(520);
  auto* notebook = new QVBoxLayout;
  notebook->setSpacing(0);
  TabRows = new TTabRows(TabbedNotebook, 4, this);
  notebook->addWidget(TabRows);
  notebook->addWidget(TabbedNotebook, 1);
  main->addLayout(notebook, 1);

  // Seite
  auto* pageSeite = new QWidget;
  auto* ls = new QGridLayout(pageSeite);
  ls->addWidget(new QLabel(QStringLiteral("Format:"), pageSeite), 0, 0);
  edFormat = new QLineEdit(pageSeite);
  edFormat->setObjectName(QStringLiteral("edFormat"));
  edFormat->setReadOnly(true);
  ls->addWidget(edFormat, 0, 1);
  QGroupBox* box = nullptr;
  // The box variable is overwritten by the next RadioGroup call, so each box goes into its layout
  // right after it is made.
  rgFormat = RadioGroup(pageSeite, box, QStringLiteral("Ausrichtung"),
                        {QStringLiteral("&Hochformat"), QStringLiteral("&Querformat"), QStringLiteral("&2-Spaltig")},
                        QStringLiteral("rgFormat"));
  ls->addWidget(box, 1, 0, 1, 2);
  rgFormatAkg = RadioGroup(pageSeite, box, QStringLiteral("Ausrichtung Kartografie"),
                           {QStringLiteral("&Hochformat"), QStringLiteral("&Querformat")}, QStringLiteral("rgFormatAkg"));
  ls->addWidget(box, 2, 0, 1, 2);
  auto* lbGap = new QLabel(QStringLiteral("&Spalten- abstand:"), pageSeite);
  edSpaltenabstand = new QLineEdit(pageSeite);
  edSpaltenabstand->setObjectName(QStringLiteral("edSpaltenabstand"));
  lbGap->setBuddy(edSpaltenabstand);
  ls->addWidget(lbGap, 3, 0);
  ls->addWidget(edSpaltenabstand, 3, 1);
  TabbedNotebook->addTab(pageSeite, QStringLiteral("Seite"));

  // Ränder
  auto* pageRand = new QWidget;
  auto* lr = new QGridLayout(pageRand);
  // The buddy makes the shortcut letter of the caption move the focus into the field.
  const auto marginEdit = [](QWidget* parent, QGridLayout* layout, int row, const QString& caption,
                             const QString& name) {
    auto* label = new QLabel(caption, parent);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    label->setBuddy(edit);
    layout->addWidget(label, row, 0);
    layout->addWidget(edit, row, 1);
    return edit;
  };
  edOben = marginEdit(pageRand, lr, 0, QStringLiteral("&Oben:"), QStringLiteral("edOben"));
  edUnten = marginEdit(pageRand, lr, 1, QStringLiteral("&Unten:"), QStringLiteral("edUnten"));
  edLinks = marginEdit(pageRand, lr, 2, QStringLiteral("&Links:"), QStringLiteral("edLinks"));
  edRechts = marginEdit(pageRand, lr, 3, QStringLiteral("&Rechts:"), QStringLiteral("edRechts"));
  auto* gbRand = new QGroupBox(QStringLiteral("Entfernung zum Rand"), pageRand);
  auto* lg = new QGridLayout(gbRand);
  edKopf = marginEdit(gbRand, lg, 0, QStringLiteral("&Kopfzeile:"), QStringLiteral("edKopf"));
  edFuss = marginEdit(gbRand, lg, 1, QStringLiteral("&Fußzeile:"), QStringLiteral("edFuss"));
  lr->addWidget(gbRand, 4, 0, 1, 2);
  TabbedNotebook->addTab(pageRand, QStringLiteral("Ränder"));

  // Kopf-/Fußzeile
  auto* pageKF = new QWidget;
  auto* lk = new QVBoxLayout(pageKF);
  auto* lbKopf = new QLabel(QStringLiteral("&Kopfzeile:"), pageKF);
  cbKopf = new QComboBox(pageKF);
  cbKopf->setObjectName(QStringLiteral("cbKopf"));
  cbKopf->setEditable(true);
  for (const char* t : kHeaderTemplates) cbKopf->addItem(QString::fromUtf8(t));
  lbKopf->setBuddy(cbKopf);
  imgKopf = new TPaintBox(pageKF);
  imgKopf->setObjectName(QStringLiteral("imgKopf"));
  auto* lbFuss = new QLabel(QStringLiteral("&Fusszeile:"), pageKF);
  cbFuss = new QComboBox(pageKF);
  cbFuss->setObjectName(QStringLiteral("cbFuss"));
  cbFuss->setEditable(true);
  for (const char* t : kFooterTemplates) cbFuss->addItem(QString::fromUtf8(t));
  lbFuss->setBuddy(cbFuss);
  imgFuss = new TPaintBox(pageKF);
  imgFuss->setObjectName(QStringLiteral("imgFuss"));
  // Tall enough for a line at the usual distance from the edge, and apart
  // from the footer's caption, which would otherwise seem to cut the page.
  imgKopf->setFixedHeight(kTemplatePreviewHeight);
  imgFuss->setFixedHeight(kTemplatePreviewHeight);
  for (QWidget* w : std::initializer_list<QWidget*>{lbKopf, cbKopf, imgKopf}) lk->addWidget(w);
  lk->addSpacing(12);
  for (QWidget* w : std::initializer_list<QWidget*>{lbFuss, cbFuss, imgFuss}) lk->addWidget(w);
  lk->addStretch();
  TabbedNotebook->addTab(pageKF, QStringLiteral("Kopf-/Fußzeile"));

  // Weitere Optionen
  auto* pageOpt = new QWidget;
  auto* lo = new QGridLayout(pageOpt);
  auto* gbMuster = new QGroupBox(QStringLiteral("Muster"), pageOpt);
  auto* lm = new QVBoxLayout(gbMuster);
  pnMuster = new QWidget(gbMuster);
  pnMuster->setObjectName(QStringLiteral("pnMuster"));
  pnMuster->setMinimumHeight(60);
  // The sample has a parent but no layout, because ShowFontSample positions it by hand after each
  // change of font.
  stMuster = new QLabel(QStringLiteral("AaBbXxYy"), pnMuster);
  stMuster->setObjectName(QStringLiteral("stMuster"));
  lm->addWidget(pnMuster);
  lo->addWidget(gbMuster, 0, 0, 1, 2);
  auto* lbFont = new QLabel(QStringLiteral("&Schriftart:"), pageOpt);
  cbFontName = new QComboBox(pageOpt);
  cbFontName->setObjectName(QStringLiteral("cbFontName"));
  lbFont->setBuddy(cbFontName);
  auto* lbSize = new QLabel(QStringLiteral("Schrift&größe:"), pageOpt);
  cbFontSize = new QComboBox(pageOpt);
  cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
  lbSize->setBuddy(cbFontSize);
  lo->addWidget(lbFont, 1, 0);
  lo->addWidget(cbFontName, 1, 1);
  lo->addWidget(lbSize, 2, 0);
  lo->addWidget(cbFontSize, 2, 1);
  ckFarbDruck = new QCheckBox(QStringLiteral("&Farbdruck"), pageOpt);
  ckFarbDruck->setObjectName(QStringLiteral("ckFarbDruck"));
  ckNotizMitChart = new QCheckBox(QStringLiteral("Notiz immer mit Horoskopformular drucken"), pageOpt);
  ckNotizMitChart->setObjectName(QStringLiteral("ckNotizMitChart"));
  lo->addWidget(ckFarbDruck, 3, 0, 1, 2);
  lo->addWidget(ckNotizMitChart, 4, 0, 1, 2);
  TabbedNotebook->addTab(pageOpt, QStringLiteral("Weitere Optionen"));

  // Horoskopdruck
  auto* pageChart = new QWidget;
  auto* lc = new QVBoxLayout(pageChart);
  // Here the button ids 0 to 2 are the stored frame values themselves, unlike the orientation
  // groups, where the stored number is the id plus 1.
  rgUmrahmung = RadioGroup(pageChart, box, QStringLiteral("Umrahmung"),
                           {QStringLiteral("ohne Rahmen"), QStringLiteral("einfacher Rahmen"),
                            QStringLiteral("doppelter Rahmen")},
                           QStringLiteral("rgUmrahmung"));
  lc->addWidget(box);
  auto* gbOpt = new QGroupBox(QStringLiteral("Optionen"), pageChart);
  auto* lgo = new QVBoxLayout(gbOpt);
  ckKopf = new QCheckBox(QStringLiteral("Kopfkasten"), gbOpt);
  ckKopf->setObjectName(QStringLiteral("ckKopf"));
  ckTextzeile = new QCheckBox(QStringLiteral("Textzeile"), gbOpt);
  ckTextzeile->setObjectName(QStringLiteral("ckTextzeile"));
  lgo->addWidget(ckKopf);
  lgo->addWidget(ckTextzeile);
  lc->addWidget(gbOpt);
  auto* gbPos = new QGroupBox(QStringLiteral("Positionen"), pageChart);
  auto* lgp = new QVBoxLayout(gbPos);
  // The three radio buttons exclude each other only because they share gbPos as parent; there is
  // no button group behind them.
  rbPos0 = new QRadioButton(QStringLiteral("ohne Positionen"), gbPos);
  rbPos0->setObjectName(QStringLiteral("rbPos0"));
  rbPos1 = new QRadioButton(QStringLiteral("Aspekttreppe"), gbPos);
  rbPos1->setObjectName(QStringLiteral("rbPos1"));
  ckIstOrben = new QCheckBox(QStringLiteral("Ist Orben anzeigen"), gbPos);
  ckIstOrben->setObjectName(QStringLiteral("ckIstOrben"));
  rbPos2 = new QRadioButton(QStringLiteral("Positionskasten"), gbPos);
  rbPos2->setObjectName(QStringLiteral("rbPos2"));
  for (QWidget* w : std::initializer_list<QWidget*>{rbPos0, rbPos1, ckIstOrben, rbPos2}) lgp->addWidget(w);
  lc->addWidget(gbPos);
  lc->addStretch();
  TabbedNotebook->addTab(pageChart, QStringLiteral("Horoskopdruck"));

  // Buttons and preview.
  auto* side = new QVBoxLayout;
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  HelpBtn = new QPushButton(QStringLiteral("&Hilfe"), this);
  HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
  side->addWidget(OKBtn);
  side->addWidget(CancelBtn);
  side->addWidget(HelpBtn);
  gbVorschau = new QGroupBox(QStringLiteral("Vorschau"), this);
  gbVorschau->setObjectName(QStringLiteral("gbVorschau"));
  auto* lv = new QVBoxLayout(gbVorschau);
  imgVorschau = new TPaintBox(gbVorschau);
  imgVorschau->setObjectName(QStringLiteral("imgVorschau"));
  imgVorschau->setFixedSize(160, 160);
  lv->addWidget(imgVorschau);
  side->addWidget(gbVorschau);
  side->addStretch();
  main->addLayout(side);

  // Margin tags: the index is the absolute value.
  const std::array<QLineEdit*, 7> edits = {edOben, edUnten, edLinks, edRechts, edKopf, edFuss, edSpaltenabstand};
  for (int i = 0; i < 7; ++i) {
    SetControlTag(edits[static_cast<size_t>(i)], -i);
    // Leaving a field reaches MetricFieldExit through the filter, pressing Return through
    // editingFinished. Return is handled by the field before the default button reacts, so OK
    // finds the typed value already in Margins_.
    edits[static_cast<size_t>(i)]->installEventFilter(this);
    QLineEdit* edit = edits[static_cast<size_t>(i)];
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { MetricFieldExit(edit); });
  }
  imgVorschau->OnPaint = [this](QPainter& p) { PaintPreview(p); };
  imgKopf->OnPaint = [this](QPainter& p) { PaintTemplate(p, *imgKopf, true); };
  imgFuss->OnPaint = [this](QPainter& p) { PaintTemplate(p, *imgFuss, false); };
  // The overload without arguments is chosen so that the signal's text is simply dropped; the
  // handler reads the box again when it paints.
  connect(cbKopf, &QComboBox::currentTextChanged, imgKopf, qOverload<>(&QWidget::update));
  connect(cbFuss, &QComboBox::currentTextChanged, imgFuss, qOverload<>(&QWidget::update));
  // idClicked answers to the user only, not to setChecked, so LoadSettings has to set PageMode_
  // and the state of the gap field itself.
  connect(rgFormat, &QButtonGroup::idClicked, this, [this](int) { rgFormatExit(); });
  for (QRadioButton* rb : {rbPos0, rbPos1, rbPos2}) connect(rb, &QRadioButton::toggled, this, [this] { rbPosClick(); });
  connect(cbFontName, &QComboBox::currentIndexChanged, this, [this] { ShowFontSample(); });
  connect(cbFontSize, &QComboBox::currentIndexChanged, this, [this] { ShowFontSample(); });
  connect(TabbedNotebook, &QTabWidget::currentChanged, this, [this](int page) { TabbedNotebookChange(page); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  PrepareDialog(this);
  // Paired with ReleaseExtBasis in the destructor.
  AttachExtBasis(this, 0, 416, "dlgSeiteEinrichten", 0);
}

TdlgSeiteEinrichten::~TdlgSeiteEinrichten() { ReleaseExtBasis(this); }

bool TdlgSeiteEinrichten::eventFilter(QObject* watched, QEvent* event)
{
  // The filter sits on the seven margin fields only. The event is passed on afterwards, so the
  // field still handles its own loss of focus.
  if (event->type() == QEvent::FocusOut)
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) MetricFieldExit(edit);
  return QDialog::eventFilter(watched, event);
}

QLineEdit* TdlgSeiteEinrichten::MarginEdit(int index) const
{
  const std::array<QLineEdit*, 7> edits = {edOben, edUnten, edLinks, edRechts, edKopf, edFuss, edSpaltenabstand};
  return edits[static_cast<size_t>(index)];
}

void TdlgSeiteEinrichten::ShowPaperFormat()
{
  // The size is shown before the metrics are turned, so the text gives the paper as the printer
  // reports it while the preview follows the page mode. Centimetres times 10 are millimetres: 29.7
  // becomes 297.
  ReadPageMetrics(*Printer_, Metrics_);
  edFormat->setText(QStringLiteral("%1 x %2 mm")
                        .arg(Round(Metrics_.PaperWidth * 10))
                        .arg(Round(Metrics_.PaperHeight * 10)));
  // Uses the stored page mode, not PageMode_, so the method does not depend on LoadSettings having
  // run.
  ApplyPageOrientation(*Printer_, Metrics_, CurrentPageMode());
}

void TdlgSeiteEinrichten::LoadSettings()
{
  const TPageSettings& s = PageSettings();
  cbKopf->setEditText(Q(s.Header));
  cbFuss->setEditText(Q(s.Footer));
  for (int i = 0; i < 7; ++i) {
    // PageMargin has already replaced unusable values by defaults, so the fields start with valid
    // numbers and OK writes those back.
    Margins_[static_cast<size_t>(i)] = PageMargin(i);
    MarginEdit(i)->setText(Q(FormatEngineeringCm(Margins_[static_cast<size_t>(i)])));
  }
  PageMode_ = CurrentPageMode();
  if (QAbstractButton* b = rgFormat->button(PageMode_ - 1)) b->setChecked(true);
  // A stored 1 selects portrait; any other value appears as landscape.
  if (QAbstractButton* b = rgFormatAkg->button(s.MapOrientation == 1 ? 0 : 1)) b->setChecked(true);
  edSpaltenabstand->setEnabled(PageMode_ == 3);
  ckFarbDruck->setChecked(s.ColourPrint);
  ckNotizMitChart->setChecked(s.NoteWithChart);

  {
    // Clearing and filling would change the current index and draw the sample from a half-filled
    // list. The signals stay off here and for the sizes, and ShowFontSample runs once after both.
    const QSignalBlocker block(cbFontName);
    QStringList families = PlainFontFamilies();
    const QString stored = Q(s.FontName).trimmed();
    int found = FindFontFamily(families, stored);
    // A family the system neither has nor substitutes stays the print font.
    if (found < 0 && !stored.isEmpty()) {
      families << stored;
      families.sort(Qt::CaseInsensitive);
      // Sorting moves the appended name, so its position has to be looked up afterwards.
      found = static_cast<int>(families.indexOf(stored));
    }
    cbFontName->clear();
    cbFontName->addItems(families);
    // With no stored family the first one is shown. If the system lists none at all, found stays
    // -1 and nothing is selected.
    if (found < 0 && !families.isEmpty()) found = 0;
    cbFontName->setCurrentIndex(found);
    // Remembered so that OK can tell a choice by the user from a family that was merely filled in
    // here, and leaves the stored name alone in the second case.
    LoadedFontIndex_ = found;
  }
  {
    const QSignalBlocker block(cbFontSize);
    cbFontSize->clear();
    for (int size : kPrintFontSizes) cbFontSize->addItem(QString::number(size));
    // A size that is not in the list appears as the next smaller one, and OK then stores that
    // smaller size.
    cbFontSize->setCurrentIndex(PrintFontSizeIndex(s.FontSize));
  }
  ShowFontSample();
  // Values above 2 are shown as the double frame, since there is no button for them.
  if (QAbstractButton* b = rgUmrahmung->button(std::min<int>(s.Frame, 2))) b->setChecked(true);
  ckKopf->setChecked(s.HeaderBox);
  ckTextzeile->setChecked(s.TextLine);
  rbPos0->setChecked(s.PositionBox == 0);
  rbPos1->setChecked(s.PositionBox == 1);
  rbPos2->setChecked(s.PositionBox == 2);
  ckIstOrben->setChecked(s.WithOrbs);
  // Called directly because toggled is sent only when a button's state changes; otherwise the orb
  // box could keep a state that does not match the loaded setting.
  rbPosClick();
  TabbedNotebookChange(0);
}

int TdlgSeiteEinrichten::Execute()
{
  TabbedNotebook->setCurrentIndex(0);
  // currentChanged is not sent when the first page is already current, so the help context and the
  // preview are set here in any case.
  TabbedNotebookChange(0);
  return RunModalDialog("dlgSeiteEinrichten", this, [this] { return exec(); });
}

void TdlgSeiteEinrichten::TabbedNotebookChange(int page)
{
  // The help numbers follow the order of the tabs, the fourth page getting 1514, so moving a tab
  // also shifts its help. The preview appears only on the two pages whose values it draws, paper
  // and margins.
  SetHelpContextAll(this, 1511 + page);
  gbVorschau->setVisible(page == 0 || page == 1);
}

void TdlgSeiteEinrichten::rgFormatExit()
{
  const int chosen = rgFormat->checkedId();
  // The id is -1 while no button is checked; the mode then stays as it is. Clicking the mode
  // already chosen changes nothing either.
  if (chosen >= 0 && chosen + 1 != PageMode_) {
    PageMode_ = chosen + 1;
    // Only portrait wants the shorter side as width. From 21 x 29.7 a click on landscape gives
    // 29.7 x 21, and going on to two columns keeps that. The strips are not swapped along, since
    // this dialog draws from the paper's width and height alone.
    if ((Metrics_.PaperWidth > Metrics_.PaperHeight && chosen == 0) ||
        (Metrics_.PaperWidth < Metrics_.PaperHeight && chosen != 0))
      std::swap(Metrics_.PaperWidth, Metrics_.PaperHeight);
    imgVorschau->update();
  }
  edSpaltenabstand->setEnabled(PageMode_ == 3);
}

void TdlgSeiteEinrichten::MetricFieldExit(QLineEdit* edit)
{
  // The tags are stored as negative indexes, hence the absolute value. Anything above 6 belongs to
  // no margin and is ignored.
  const int index = std::abs(ControlTag(edit));
  if (index > 6) return;
  double& margin = Margins_[static_cast<size_t>(index)];
  std::string text = edit->text().toStdString();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // An emptied field gets its last valid value back instead of becoming zero.
  if (text.empty()) text = FormatEngineeringCm(margin);
  double value = margin;
  // A number without a unit counts as centimetres. With a margin of 2.5 the entry 30mm gives 3 and
  // a repaint, while an unreadable entry restores 2.5; in both cases the field is rewritten in the
  // standard format.
  if (!ParseLengthCm(text, luCentimetre, value)) value = margin;
  edit->setText(Q(FormatEngineeringCm(value)));
  if (value != margin) {
    // margin is a reference into Margins_, so this assignment is what the preview and OK will see.
    margin = value;
    imgVorschau->update();
  }
}

// Disabling keeps the check mark, so OK still stores the orb option when another position type is
// chosen.
void TdlgSeiteEinrichten::rbPosClick() { ckIstOrben->setEnabled(rbPos1->isChecked()); }

void TdlgSeiteEinrichten::ShowFontSample()
{
  QFont font(cbFontName->currentText());
  // An empty size box converts to 0, which is replaced by 10 points, as a point size must be above
  // zero.
  font.setPointSize(cbFontSize->currentText().toInt() > 0 ? cbFontSize->currentText().toInt() : 10);
  stMuster->setFont(font);
  // The label must take its new size before it is centred, since the move uses its width and
  // height. A sample larger than the panel starts at 0, so that its beginning stays visible.
  stMuster->adjustSize();
  stMuster->move(std::max(0, (pnMuster->width() - stMuster->width()) / 2),
                 std::max(0, (pnMuster->height() - stMuster->height()) / 2));
}

void TdlgSeiteEinrichten::OKBtnClick()
{
  CParameter* p = Parameter();
  // The values go straight into the program's live settings. Without a parameter object nothing is
  // stored, yet the dialog still closes as accepted.
  if (p) {
    TPageSettings& s = p->Main.Page;
    s.Header = cbKopf->currentText().toStdString();
    s.Footer = cbFuss->currentText().toStdString();
    if (cbFontName->currentIndex() >= 0 && cbFontName->currentIndex() != LoadedFontIndex_)
      s.FontName = FamilyWithoutFoundry(cbFontName->currentText()).toStdString();
    // An index of -1, when nothing is selected, is raised to 0 before the cast, which would
    // otherwise turn it into a huge position.
    s.FontSize = kPrintFontSizes[static_cast<size_t>(std::max(0, cbFontSize->currentIndex()))];
    for (int i = 0; i < 7; ++i) s.Margins[static_cast<size_t>(i)] = Margins_[static_cast<size_t>(i)];
    s.Orientation = PageMode_;
    // Ids 0 and 1 become 1 and 2. This counts on LoadSettings having checked a button, because an
    // empty group reports -1 and would store 0.
    s.MapOrientation = rgFormatAkg->checkedId() + 1;
    s.NoteWithChart = ckNotizMitChart->isChecked();
    s.ColourPrint = ckFarbDruck->isChecked();
    s.Frame = static_cast<uint8_t>(std::max(0, rgUmrahmung->checkedId()));
    s.HeaderBox = ckKopf->isChecked();
    s.TextLine = ckTextzeile->isChecked();
    // With neither of the two buttons checked the result is 0, which covers both the button for no
    // positions and an empty selection.
    s.PositionBox = rbPos1->isChecked() ? 1 : rbPos2->isChecked() ? 2 : 0;
    s.WithOrbs = ckIstOrben->isChecked();
  }
  accept();
}

void TdlgSeiteEinrichten::PaintPreview(QPainter& p)
{
  if (!imgVorschau->isVisible()) return;
  const int w0 = imgVorschau->width() - 20;
  const int h0 = imgVorschau->height() - 20;
  const double pw = Metrics_.PaperWidth > 0 ? Metrics_.PaperWidth : 21;
  const double ph = Metrics_.PaperHeight > 0 ? Metrics_.PaperHeight : 29.7;
  int width, height;
  // Fits the sheet into the box less 10 pixels on each side, letting the tighter direction decide.
  // In the 160 pixel box 21 x 29.7 is narrower than the square, so the height is 140 and the width
  // 140 * 21 / 29.7 = 99.
  if (pw / ph >= static_cast<double>(w0) / h0) {
    width = w0;
    height = Round(w0 * ph / pw);
  } else {
    height = h0;
    width = Round(h0 * pw / ph);
  }
  const int left = (imgVorschau->width() - width) / 2;
  const int top = (imgVorschau->height() - height) / 2;
  // Pixels per centimetre, averaged over both directions to even out the rounding: 239 / 50.7 is
  // about 4.71, so a left margin of 2.5 moves the text 12 pixels in.
  const double s = (width + height) / (pw + ph);
  p.fillRect(imgVorschau->rect(), palette().color(QPalette::Button));
  // The black sheet, shifted by 3 pixels, must come before the white one, which covers all of it
  // but the shadow.
  p.fillRect(left + 3, top + 3, width, height, Qt::black);
  p.fillRect(left, top, width, height, Qt::white);
  p.setPen(Qt::black);
  p.drawRect(left, top, width - 1, height - 1);
  const int x1 = left + Round(Margins_[2] * s);
  const int yTop = top + Round(s * Margins_[0]);
  const int yBottom = top + Round(s * (ph - Margins_[1]));
  const int x2 = left + Round((pw - Margins_[3]) * s);
  // Imitates paragraphs with a line every 5 pixels, in cycles of five: the first is indented, the
  // fourth stops at 30 percent of the width and the fifth is left out. Large margins can leave no
  // room, in which case the from and to check draws nothing.
  const auto dummyLines = [&](int a, int b) {
    int k = 0;
    for (int y = yTop; y <= yBottom; y += 5, ++k) {
      int from = a;
      int to = b;
      if (k % 5 == 0) from += 5;
      if (k % 5 == 3) to = a + Round((b - a) * 0.3);
      if (k % 5 == 4) continue;
      if (from < to) p.drawLine(from, y, to, y);
    }
  };
  if (PageMode_ == 3) {
    // Splits the width as ComputePageFrame does, halving what the margins and the gap leave: 29.7
    // - 2.5 - 2.5 - 2 gives two columns of 11.35 cm. The line pattern restarts in each column, so
    // both look alike.
    const int leftEnd = x1 + Round((pw - Margins_[3] - Margins_[2] - Margins_[6]) * s / 2);
    dummyLines(x1, leftEnd);
    dummyLines(leftEnd + Round(Margins_[6] * s), x2);
  } else {
    dummyLines(x1, x2);
  }
}

void TdlgSeiteEinrichten::PaintTemplate(QPainter& p, QWidget& box, bool header)
{
  const int bw = box.width();
  const int bh = box.height();
  p.fillRect(box.rect(), palette().color(QPalette::Button));
  p.setPen(Qt::black);
  if (header) {
    p.fillRect(3, 3, bw - 3, bh - 3, Qt::black);
    // The white area runs to the bottom of the box and the frame's lower line falls outside it, so
    // the header shows the top of a sheet that goes on. The footer does the reverse, with its
    // upper line at -1.
    p.fillRect(0, 0, bw - 3, bh, Qt::white);
    p.drawRect(0, 0, bw - 4, bh);
  } else {
    p.fillRect(3, 3, bw - 3, bh - 3, Qt::black);
    p.fillRect(0, 0, bw - 3, bh - 3, Qt::white);
    p.drawRect(0, -1, bw - 4, bh - 3);
  }
  const double pw = Metrics_.PaperWidth > 0 ? Metrics_.PaperWidth : 21;
  // The whole box width stands for the paper width: 420 pixels for 21 cm make 20 per centimetre,
  // and a margin of 2.5 becomes 50.
  const double s = bw / pw;
  const int left = Round(Margins_[2] * s);
  const int right = bw - Round(Margins_[3] * s);
  TCanvas canvas(p);
  canvas.SetFontName(cbFontName->currentText().isEmpty() ? std::string("Arial") : cbFontName->currentText().toStdString());
  // A fixed small size, independent of the one chosen, because the box shows the full paper width
  // reduced.
  canvas.SetFontSize(6);
  // The line stands at its distance from the edge, but never outside the
  // white band: large distances would scale it out of the short box.
  const int textHeight = canvas.TextHeight("W");
  // In a box of 64 pixels with a text height of 10 the line may stand at 5 to 49. The inner max
  // keeps the upper bound from falling below 5, as std::clamp requires ordered bounds.
  const int y = std::clamp(header ? Round(Margins_[4] * s) : bh - Round(Margins_[5] * s) - textHeight, 5,
                           std::max(5, bh - 5 - textHeight));
  canvas.SetBrush({0xFFFFFF, TBrushStyle::Solid});
  canvas.FillRect(left, 5, right, bh - 5);
  const QString text = header ? cbKopf->currentText() : cbFuss->currentText();
  // The dialog has no chart to pass along, so only the general placeholders are expanded. Drawing
  // goes through the same DrawTemplateLine as the printed page, so the pieces are cut and aligned
  // by the same rules.
  DrawTemplateLine(canvas, left, right, y, ExpandGeneralPlaceholders(text.toStdString()));
}
