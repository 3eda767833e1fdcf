/*
 * Puts the questions of scripts to the user through three modal dialogs: a query screen of
 * coloured text lines, a radio-button choice and a one-line input. The query screen is a single
 * shared object that collects lines over several AbfrageShow calls and appears when AbfrageWait
 * runs it; a key or a click on a tagged run ends it and gives the answer. The other two are built
 * for each call and return 0 or an empty string on cancel. TWidgetScriptPrompts passes the script
 * interface's calls to these functions once InstallScriptPrompts has registered it.
 */
#include "formula/ui/script_prompts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/text_services.h"
#include "formula/script_prompt_text.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Carries a run's tag from AddLine to eventFilter. A label without the property reads as 0, the
// same as a run that cannot be clicked.
const char* const kTagProperty = "abfrageTag";

}  // namespace

// ------------------------------------------------------------ query screen

TdlgAbfrage::TdlgAbfrage(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgAbfrage"));
  setWindowTitle(QStringLiteral("Abfrage-Bildschirm"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPixelSize(14);
  setFont(fixed);
  setFocusPolicy(Qt::StrongFocus);
}

// Deletes the labels at once and resets the line count. With no labels left, the next AddLine
// measures the character cell again.
void TdlgAbfrage::ClearLines()
{
  for (QLabel* label : Labels_) delete label;
  Labels_.clear();
  Lines_ = 0;
}

// Places each run by cells: the column times the cell width, and as wide as its count of
// characters, not bytes, so "für" takes 3 cells although it has 4 bytes. Colours and boldness come
// from the parsed run.
void TdlgAbfrage::AddLine(const std::string& text)
{
  if (Labels_.empty()) {
    // The cell of one character of the fixed font, bold or not. Advances
    // are fractions of a pixel: a cell of the rounded-down width would cut
    // the end off every longer run.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetricsF regular(font());
    const QFontMetricsF strong(bold);
    // With an advance of 8.43 pixels the cell is 9 wide. Cut down to 8, a run of 10 characters
    // would get 80 pixels for the 84.3 it needs.
    ColumnWidth_ = std::max(1, static_cast<int>(std::ceil(std::max(regular.horizontalAdvance(QLatin1Char('A')),
                                                                    strong.horizontalAdvance(QLatin1Char('A'))))));
    LineHeight_ = std::max(1, static_cast<int>(std::ceil(std::max(regular.height(), strong.height()))));
  }
  // A full screen scrolls: each label moves up one line, and those of the top line land above 0
  // and are deleted. Lines_ stays at its limit, so the new text takes the freed bottom line.
  if (Lines_ == kAbfrageLines) {
    std::vector<QLabel*> kept;
    for (QLabel* label : Labels_) {
      label->move(label->x(), label->y() - LineHeight_);
      if (label->y() < 0) delete label;
      else kept.push_back(label);
    }
    Labels_ = std::move(kept);
  } else {
    ++Lines_;
  }
  // Lines_ already counts the new line, hence the minus one: with a line height of 17, the third
  // line starts at 34.
  const int top = (Lines_ - 1) * LineHeight_;
  for (const TAbfrageRun& run : ParseAbfrageLine(text)) {
    auto* label = new QLabel(Q(run.Text), this);
    // Without this, QLabel would guess the format and could read script text containing tags as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(0, 0, 0, 0);
    label->setMargin(0);
    label->setIndent(0);
    QFont f = font();
    f.setBold(run.Bold);
    label->setFont(f);
    QPalette palette = label->palette();
    const QPalette system = QApplication::palette();
    const auto colour = [](int code) {
      const TAbfrageRgb c = AbfrageColor(code);
      return QColor(c.R, c.G, c.B);
    };
    // A negative code means no colour was given. The defaults are the button colours reversed: the
    // text in the button's face colour on the button's text colour.
    palette.setColor(QPalette::WindowText, run.FontColour < 0 ? system.color(QPalette::Button) : colour(run.FontColour));
    palette.setColor(QPalette::Window, run.BackColour < 0 ? system.color(QPalette::ButtonText) : colour(run.BackColour));
    label->setPalette(palette);
    // A label does not paint its Window colour by itself; without this the background colour would
    // not show.
    label->setAutoFillBackground(true);
    label->setProperty(kTagProperty, run.Tag);
    if (run.Tag != 0) {
      label->setCursor(Qt::PointingHandCursor);
      label->installEventFilter(this);
    }
    // Runs stand on the grid of character cells.
    label->setGeometry(run.Column * ColumnWidth_, top, static_cast<int>(Utf8Length(run.Text)) * ColumnWidth_, LineHeight_);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    label->show();
    Labels_.push_back(label);
  }
  FitToLines();
}

void TdlgAbfrage::FitToLines()
{
  // At least 20 columns wide and one line high. With cells 9 wide that is 180 pixels; a run of 5
  // characters at column 30 widens it to 315. The size can also shrink when a wide line scrolls
  // off.
  int width = 20 * ColumnWidth_;
  int height = LineHeight_;
  for (QLabel* label : Labels_) {
    width = std::max(width, label->x() + label->width());
    height = std::max(height, label->y() + label->height());
  }
  setFixedSize(width, height);
}

void TdlgAbfrage::showEvent(QShowEvent* event)
{
  Showing_ = true;
  QDialog::showEvent(event);
}

// Each hiding empties the screen, so the next question starts blank. Result_ is left alone, as
// AbfrageWait reads the answer after the dialog has closed.
void TdlgAbfrage::hideEvent(QHideEvent* event)
{
  Showing_ = false;
  ClearLines();
  QDialog::hideEvent(event);
}

// The screen takes every key before its labels do: the character code is
// the answer.
void TdlgAbfrage::keyPressEvent(QKeyEvent* event)
{
  const QString text = event->text();
  // Keys without text, such as the arrows, go to QDialog. For the others the first code point is
  // the answer: "A" gives 65 and Return gives 13, so Return does not press a button here.
  if (text.isEmpty()) {
    QDialog::keyPressEvent(event);
    return;
  }
  Result_ = static_cast<int>(text.toUcs4().value(0));
  event->accept();
  accept();
}

bool TdlgAbfrage::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::MouseButtonRelease) {
    // A tag shares the number range of the key codes: a click on a run with tag 65 gives the same
    // answer as typing "A".
    const int tag = watched->property(kTagProperty).toInt();
    if (tag != 0) {
      Result_ = tag;
      accept();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

namespace {
QPointer<TdlgAbfrage>& Screen()
{
  // The QPointer turns null by itself when the dialog is deleted, so the functions below do not
  // meet a dangling pointer here.
  static QPointer<TdlgAbfrage> screen;
  return screen;
}
}  // namespace

TdlgAbfrage* AbfrageScreen() { return Screen().data(); }

void AbfrageShow(const std::string& text)
{
  const std::string line = TrimBlanksRight(text);
  // An empty line alone does not create a screen, but on an existing one it counts as a blank
  // line.
  if (line.empty() && !Screen()) return;
  if (!Screen()) Screen() = new TdlgAbfrage();
  Screen()->AddLine(line);
}

int AbfrageWait()
{
  TdlgAbfrage* screen = Screen().data();
  if (screen == nullptr) return 0;
  if (screen->isVisible()) screen->hide();
  // The dialog's own result is not used; the answer is read from Result() below.
  RunModalDialog("TdlgAbfrage", screen, [screen] { return screen->exec() == QDialog::Accepted ? mrOk : mrCancel; });
  // A run that never showed the screen leaves it as hiding would.
  if (!screen->isVisible()) screen->ClearLines();
  return screen->Result();
}

void AbfrageDetach()
{
  if (TdlgAbfrage* screen = Screen().data()) {
    // A screen that is showing may have its modal loop on the stack: it
    // goes once that loop has ended.
    const bool showing = screen->isVisible();
    // Visibility was read beforehand, because after hide() it would be false in both cases.
    screen->hide();
    if (showing) screen->deleteLater();
    else delete screen;
  }
  // deleteLater leaves the pointer set for a while. Clearing it now lets the next AbfrageShow
  // start a new screen even if the old one still awaits deletion.
  Screen() = nullptr;
}

void AbfrageFree()
{
  // Deletes at once, without the delay AbfrageDetach allows, so it belongs where no modal loop of
  // the screen is running. Without a screen it does nothing.
  delete Screen().data();
  Screen() = nullptr;
}

// ----------------------------------------------------------- choice dialog

TdlgAuswahl::TdlgAuswahl(const std::string& title, const std::vector<std::string>& items, QWidget* parent)
    : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgAuswahl"));
  setWindowTitle(QStringLiteral("Auswahl"));
  rgAuswahl = new QGroupBox(Q(title), this);
  rgAuswahl->setObjectName(QStringLiteral("rgAuswahl"));
  Group_ = new QButtonGroup(this);
  auto* radios = new QVBoxLayout(rgAuswahl);
  // Numbers start at 1 so that 0 stays free for "nothing chosen". They are given explicitly
  // because QButtonGroup would otherwise assign negative ones.
  int id = 1;
  for (const std::string& item : items) {
    auto* radio = new QRadioButton(Q(item), rgAuswahl);
    radios->addWidget(radio);
    Group_->addButton(radio, id++);
  }
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(btOK);
  buttons->addWidget(btCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rgAuswahl);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  Select(1);
}

// Qt reports -1 when no button is checked; that becomes 0, as with an empty list.
int TdlgAuswahl::Selected() const { return std::max(0, Group_->checkedId()); }

void TdlgAuswahl::Select(int item)
{
  if (QAbstractButton* button = Group_->button(item)) button->setChecked(true);
}

void TdlgAuswahl::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // The focus starts on the chosen item, so the arrow keys walk the list and
  // Enter takes the item they reached.
  QAbstractButton* item = Group_->checkedButton();
  if (!item && !Group_->buttons().isEmpty()) item = Group_->buttons().first();
  if (item)
    item->setFocus();
  else
    btOK->setFocus();
}

// Returns the number of the chosen item, counted from 1: the second of three gives 2. Cancelling
// and an empty list both give 0. Empty button captions keep "OK" and "Abbrechen".
int AuswahlExecute(const std::string& title, const std::string& packed, const std::string& okCaption,
                   const std::string& cancelCaption)
{
  std::string caption = title;
  MenuCaptionFromText(caption);
  std::vector<std::string> items = ParseAuswahlItems(packed);
  for (std::string& item : items) MenuCaptionFromText(item);
  TdlgAuswahl dialog(caption, items, QApplication::activeWindow());
  if (!okCaption.empty()) dialog.btOK->setText(Q(okCaption));
  if (!cancelCaption.empty()) dialog.btCancel->setText(Q(cancelCaption));
  const int result = RunModalDialog("TdlgAuswahl", &dialog,
                                    [&dialog] { return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel; });
  return result == mrOk ? dialog.Selected() : 0;
}

int AuswahlExecuteDefault(const std::string& title, const std::string& packed)
{
  return AuswahlExecute(title, packed, {}, {});
}

// ------------------------------------------------------------ input dialog

TdlgInput::TdlgInput(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("dlgInput"));
  setWindowTitle(QStringLiteral("DALVOS"));
  stPrompt = new QLabel(this);
  stPrompt->setObjectName(QStringLiteral("stPrompt"));
  stPrompt->setTextFormat(Qt::PlainText);
  edInput = new QLineEdit(this);
  edInput->setObjectName(QStringLiteral("edInput"));
  edInput->setMinimumWidth(240);
  // With a buddy set, an ampersand in the prompt marks a shortcut key that moves the focus to the
  // input field.
  stPrompt->setBuddy(edInput);
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(btOK);
  buttons->addWidget(btCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(stPrompt);
  layout->addWidget(edInput);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TdlgInput::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  edInput->setFocus();
}

std::string InputExecute(const std::string& prompt)
{
  std::string text = prompt;
  MenuCaptionFromText(text);
  TdlgInput dialog(QApplication::activeWindow());
  // Only the first bar separates: "Ort|Berlin" asks "Ort" with "Berlin" filled in, and "a|b|c"
  // fills in "b|c". The cut to 255 applies to this preset, not to what the user types.
  const size_t bar = text.find('|');
  if (bar != std::string::npos) {
    dialog.stPrompt->setText(Q(text.substr(0, bar)));
    dialog.edInput->setText(Q(Utf8Left(text.substr(bar + 1), 255)));
  } else {
    dialog.stPrompt->setText(Q(text));
  }
  const int result = RunModalDialog("TdlgInput", &dialog,
                                    [&dialog] { return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel; });
  // Cancelling and confirming an empty field both give an empty string, so the caller cannot tell
  // them apart.
  return result == mrOk ? dialog.edInput->text().toStdString() : std::string();
}

// ------------------------------------------------------------ installation

namespace {
// The leading "::" is needed: without it each method would find its own name first and call itself
// without end.
class TWidgetScriptPrompts : public IScriptPrompts {
 public:
  void AbfrageShow(const std::string& text) override { ::AbfrageShow(text); }
  int AbfrageWait() override { return ::AbfrageWait(); }
  void AbfrageDetach() override { ::AbfrageDetach(); }
  bool AbfrageShowing() override
  {
    TdlgAbfrage* screen = Screen().data();
    return screen != nullptr && screen->isVisible();
  }
  void AbfrageFree() override { ::AbfrageFree(); }
  int AuswahlExecute(const std::string& title, const std::string& packed, const std::string& okCaption,
                     const std::string& cancelCaption) override
  {
    return ::AuswahlExecute(title, packed, okCaption, cancelCaption);
  }
  int AuswahlExecuteDefault(const std::string& title, const std::string& packed) override
  {
    return ::AuswahlExecuteDefault(title, packed);
  }
  std::string InputExecute(const std::string& prompt) override { return ::InputExecute(prompt); }
};

TWidgetScriptPrompts gWidgetPrompts;
}  // namespace

void InstallScriptPrompts() { SetScriptPrompts(&gWidgetPrompts); }

void UninstallScriptPrompts()
{
  // Withdraws only its own object, so prompts that someone else has installed since then stay in
  // place.
  if (ScriptPrompts() == &gWidgetPrompts) SetScriptPrompts(nullptr);
}
