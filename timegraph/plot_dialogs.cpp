/*
 * Lets the user pick a plot file with a preview of its contents and edit it as plain text, with
 * find and replace. The open dialog sends a changed selection through Preview, which scans the
 * file, fills the memo and keeps the name in EditName_; EditFile then runs the editor modally on
 * that name and previews again, so the panel shows what was saved. The editor loads on its first
 * showing and asks about unsaved changes before it closes. The search dialog copies its fields
 * into the editor before acting, so the search outlasts the dialog.
 */
#include "timegraph/plot_dialogs.h"

#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/file_services.h"
#include "core/shell_services.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/hot_keys.h"
#include "timegraph/plot_file.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>

namespace {

QString BaseName(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName(); }

}  // namespace

// ---- TdlgEdit

TdlgEdit::TdlgEdit(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgEdit");
  setProperty("helpContext", 1719);
  resize(362, 565);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tools = new QWidget(this);
  tools->setObjectName("pnToolLingrf");
  auto* row = new QHBoxLayout(tools);
  row->setContentsMargins(2, 2, 2, 2);
  // Returns the button so that its click can be connected later: cut, copy and paste go straight
  // to HighEdit, which does not exist yet at this point.
  auto button = [&](const char* name, const char* text, const char* hint) {
    auto* b = new QToolButton(tools);
    b->setObjectName(name);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    row->addWidget(b);
    return b;
  };
  QToolButton* save = button("sbSave", "Speichern", "Speichern - Strg+S");
  QToolButton* cut = button("sbCut", "Aus", "Ausschneiden - Strg+X");
  QToolButton* copy = button("sbCopy", "Kopie", "Kopieren - Strg+C");
  QToolButton* paste = button("sbPaste", "Ein", "Einfügen - Strg+V");
  QToolButton* help = button("sbHelp", "?", "Hilfe - F1");
  connect(help, &QToolButton::clicked, this, [this] { ShellServices().ShowContextHelp(HelpContextOf(this)); });
  // Hidden as in the tool bar's design; their keys reach them.
  QToolButton* undo = button("sbUndo", "Zurück", "Rückgängig - Alt+Backspace");
  QToolButton* search = button("sbSearch", "Suchen", "Suchen... - Strg+F");
  QToolButton* again = button("sbReplace", "Weiter", "Weitersuchen - F3");
  for (QToolButton* b : {undo, search, again}) b->setVisible(false);
  row->addStretch(1);
  layout->addWidget(tools);
  HighEdit = new QPlainTextEdit(this);
  HighEdit->setObjectName("HighEdit");
  QFont mono("Courier New");
  mono.setPixelSize(14);
  mono.setStyleHint(QFont::Monospace);
  HighEdit->setFont(mono);
  HighEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  HighEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(HighEdit, 1);
  connect(save, &QToolButton::clicked, this, [this] { sbSaveClick(); });
  connect(cut, &QToolButton::clicked, HighEdit, &QPlainTextEdit::cut);
  connect(copy, &QToolButton::clicked, HighEdit, &QPlainTextEdit::copy);
  connect(paste, &QToolButton::clicked, HighEdit, &QPlainTextEdit::paste);
  // textChanged comes from typing, undo and replacements, but also from setPlainText; Loading_
  // keeps that last case from marking the text as changed.
  connect(HighEdit, &QPlainTextEdit::textChanged, this, [this] {
    if (!Loading_) Modified_ = true;
  });
  connect(undo, &QToolButton::clicked, this, [this] { sbUndoClick(); });
  connect(search, &QToolButton::clicked, this, [this] { sbSearchClick(); });
  connect(again, &QToolButton::clicked, this, [this] { sbSearchContinueClick(); });
  // Ctrl+S drops the result of sbSaveClick: a failed save has already shown its message and leaves
  // Modified_ set.
  HotKeys = new THotKeys(this);
  HotKeys->AddKey(QKeyCombination(Qt::Key_F3), [this](const THotKey&) { sbSearchContinueClick(); });
  HotKeys->AddKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F), [this](const THotKey&) { sbSearchClick(); });
  HotKeys->AddKey(QKeyCombination(Qt::ControlModifier, Qt::Key_S), [this](const THotKey&) { sbSaveClick(); });
  HotKeys->AddKey(QKeyCombination(Qt::AltModifier, Qt::Key_Backspace), [this](const THotKey&) { sbUndoClick(); });
  AttachExtBasis(this, 0, 412, "dlgEdit", 0);  // section "Fenster"
}

// The place is stored while the window still stands.
TdlgEdit::~TdlgEdit() { ReleaseExtBasis(this); }

int TdlgEdit::Execute()
{
  return RunModalDialog("TdlgEdit", this, [this] { return exec() == QDialog::Accepted ? mrOk : mrCancel; });
}

// Decodes the file and gives its lines the single LF that the text widget works with. An empty
// name returns before the title is set, so a later showing can still load. The title is set after
// a failed open too, so showEvent does not try again.
void TdlgEdit::LoadFile()
{
  if (FileName_.empty()) return;
  QFile file(QString::fromStdString(PathFromStored(FileName_)));
  Loading_ = true;
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    // Lines end with CR, with or without LF.
    std::string text;
    // Decoding can come before the line ends are handled, because CR and LF are the same single
    // bytes in both encodings.
    const std::string raw = Win1252ToUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    for (size_t i = 0; i < raw.size(); ++i) {
      // "a\r\nb\rc" becomes "a\nb\nc": skipping the LF behind a CR avoids an extra empty line. A
      // lone LF passes through the other branch unchanged, so a file with UNIX line ends shows its
      // lines as well.
      if (raw[i] == '\r') {
        text += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      } else {
        text += raw[i];
      }
    }
    HighEdit->setPlainText(QString::fromStdString(text));
  } else {
    ConfirmBox(file.errorString().toStdString(), mtError, mbOK);
  }
  Loading_ = false;
  Modified_ = false;
  setWindowTitle("Edit : " + BaseName(FileName_));
}

void TdlgEdit::showEvent(QShowEvent* e)
{
  // The empty title stands for "not loaded yet", since LoadFile sets it at its end. Without this
  // test, showing the window again would read the file over the user's edits; a title set earlier
  // would keep the file from loading at all.
  if (!FileName_.empty() && windowTitle().isEmpty()) LoadFile();
  QDialog::showEvent(e);
}

// Modified_ is cleared only after the write has succeeded, and CanClose relies on the result to
// decide whether the window may go.
bool TdlgEdit::sbSaveClick()
{
  // Always CR LF, so that the file never reads as "UNIX-Datei".
  std::string text = HighEdit->toPlainText().toStdString();
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  // Ends the last line if the text does not: "a\nb" is written as "a\r\nb\r\n". An empty text
  // stays an empty file, and that test comes first because back() needs at least one character.
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  const std::string bytes = Utf8ToWin1252(out);
  const std::string path = PathFromStored(FileName_);
  std::string error;
  if (!WriteFileAtomic(path, bytes, &error)) {
    ConfirmBox("Die Datei \"" + path + "\" kann nicht geschrieben werden:\n" + error, mtError, mbOK);
    return false;
  }
  Modified_ = false;
  return true;
}

void TdlgEdit::sbUndoClick() { HighEdit->undo(); }

// The dialog's buttons work on this editor while exec runs, so SearchText and the caret may
// already have moved on when it returns.
void TdlgEdit::sbSearchClick()
{
  TdlgEditSearch dialog(*this);
  // selectedText marks a line break with U+2029 instead of '\n', hence the test for
  // ParagraphSeparator.
  const QString selected = HighEdit->textCursor().selectedText();
  // A selection over several lines is no search text.
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) dialog.edSearch->setText(selected);
  else dialog.edSearch->setText(SearchText);
  dialog.edReplace->setText(ReplaceText);
  dialog.ckCase->setChecked(CaseSensitive);
  dialog.edSearch->selectAll();
  RunModalDialog("TdlgEditSearch", &dialog, [&dialog] { return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel; });
  // Closed without a search: what it holds is still what F3 goes on with.
  SearchText = dialog.edSearch->text();
  ReplaceText = dialog.edReplace->text();
  CaseSensitive = dialog.ckCase->isChecked();
}

// Without a search text the dialog opens and nothing is searched after it closes; its own buttons
// do that.
void TdlgEdit::sbSearchContinueClick()
{
  if (SearchText.isEmpty()) sbSearchClick();
  else FindNext();
}

// Searches from the caret to the end without wrapping, so the message can appear although the text
// occurs further up. A match becomes the widget's selection, which is where the next call goes on
// and what ReplaceNext tests.
bool TdlgEdit::FindNext()
{
  if (SearchText.isEmpty()) return false;
  if (HighEdit->find(SearchText, CaseSensitive ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags()))
    return true;
  ConfirmBox("Der Text \"" + SearchText.toStdString() + "\" wurde nicht gefunden.", mtInformation, mbOK);
  return false;
}

// Compares under the same case rule as FindNext, so a place it found is recognised here. The test
// for an empty search text matters: an absent selection would equal it, and ReplaceNext would
// insert the replacement at the caret.
bool TdlgEdit::SelectionIsSearchText() const
{
  const QString selected = HighEdit->textCursor().selectedText();
  return !SearchText.isEmpty() &&
         selected.compare(SearchText, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// With no match selected yet, the first press just finds one; the next press replaces it and moves
// on. textCursor() returns a copy, but the edit goes through the document, which carries the
// widget's own caret behind the new text.
void TdlgEdit::ReplaceNext()
{
  if (SelectionIsSearchText()) HighEdit->textCursor().insertText(ReplaceText);
  FindNext();
}

// Starts at the top of the document wherever the caret stands. Replacing "a" by "aa" in "aba"
// gives "aabaa" and returns 2.
int TdlgEdit::ReplaceAll()
{
  if (SearchText.isEmpty()) return 0;
  QTextDocument* document = HighEdit->document();
  const auto flags = CaseSensitive ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
  QTextCursor block(document);
  // The edit block belongs to the document, so the changes made through the other cursor, found,
  // fall into it too. It must be closed again, so the loop must not be left by a return.
  block.beginEditBlock();
  int count = 0;
  // Each search starts behind the last replacement, so a replacement that
  // holds the searched text is not replaced again.
  for (QTextCursor found = document->find(SearchText, 0, flags); !found.isNull();
       found = document->find(SearchText, found.position(), flags)) {
    found.insertText(ReplaceText);
    ++count;
  }
  block.endEditBlock();
  if (count == 0) ConfirmBox("Der Text \"" + SearchText.toStdString() + "\" wurde nicht gefunden.", mtInformation, mbOK);
  return count;
}

// Yes closes only if the save succeeded, so a failed write keeps the text on the screen. No drops
// the changes, and any other answer keeps the window open.
bool TdlgEdit::CanClose()
{
  if (!Modified_) return true;
  const int answer = ConfirmBox("Möchten Sie die Änderungen in " + BaseName(FileName_).toStdString() + " speichern ?",
                                mtConfirmation, mbYes | mbNo | mbCancel);
  if (answer == mrYes) return sbSaveClick();
  return answer == mrNo;
}

// Does not hand on to QDialog::closeEvent, which would call reject() and so ask the question a
// second time.
void TdlgEdit::closeEvent(QCloseEvent* e)
{
  if (CanClose()) e->accept();
  else e->ignore();
}

void TdlgEdit::reject()
{
  if (CanClose()) QDialog::reject();
}

// ---- TdlgEditSearch

TdlgEditSearch::TdlgEditSearch(TdlgEdit& editor) : QDialog(&editor), Editor_(editor)
{
  setObjectName("dlgEditSearch");
  setWindowTitle("Suchen und Ersetzen");
  auto* grid = new QGridLayout(this);
  edSearch = new QLineEdit(this);
  edReplace = new QLineEdit(this);
  auto* searchLabel = new QLabel("Suchen &nach:", this);
  auto* replaceLabel = new QLabel("&Ersetzen durch:", this);
  searchLabel->setBuddy(edSearch);
  replaceLabel->setBuddy(edReplace);
  ckCase = new QCheckBox(QString::fromUtf8("&Groß-/Kleinschreibung beachten"), this);
  btNext = new QPushButton("&Weitersuchen", this);
  btReplace = new QPushButton("E&rsetzen", this);
  btReplaceAll = new QPushButton("&Alle ersetzen", this);
  btClose = new QPushButton(QString::fromUtf8("Schließen"), this);
  btNext->setDefault(true);
  grid->addWidget(searchLabel, 0, 0);
  grid->addWidget(edSearch, 0, 1);
  grid->addWidget(replaceLabel, 1, 0);
  grid->addWidget(edReplace, 1, 1);
  grid->addWidget(ckCase, 2, 0, 1, 2);
  grid->addWidget(btNext, 0, 2);
  grid->addWidget(btReplace, 1, 2);
  grid->addWidget(btReplaceAll, 2, 2);
  grid->addWidget(btClose, 3, 2);
  grid->setColumnMinimumWidth(1, 180);
  // The fields are taken over first, because the editor's search methods read its own members and
  // not this dialog. None of these three buttons closes the dialog, so replacing can go on step by
  // step.
  connect(btNext, &QPushButton::clicked, this, [this] {
    TakeOver();
    Editor_.FindNext();
  });
  connect(btReplace, &QPushButton::clicked, this, [this] {
    TakeOver();
    Editor_.ReplaceNext();
  });
  connect(btReplaceAll, &QPushButton::clicked, this, [this] {
    TakeOver();
    Editor_.ReplaceAll();
  });
  connect(btClose, &QPushButton::clicked, this, [this] { reject(); });
}

// An empty search field is taken over as well; FindNext and ReplaceAll then return without a
// message.
void TdlgEditSearch::TakeOver()
{
  Editor_.SearchText = edSearch->text();
  Editor_.ReplaceText = edReplace->text();
  Editor_.CaseSensitive = ckCase->isChecked();
}

// ---- TOpenPlotDialog

QIcon TOpenPlotDialog::EditGlyph()
{
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The sheet with its lines of text.
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  // Half-pixel coordinates centre the one-pixel pen on whole pixels, which keeps straight edges
  // sharp in spite of antialiasing.
  p.drawRect(QRectF(1.5, 1.5, 10, 13));
  p.setPen(QPen(Qt::gray, 1));
  for (int y = 4; y <= 12; y += 2) p.drawLine(QPointF(3.5, y + 0.5), QPointF(9.5, y + 0.5));
  // The pencil across it, point down to the left.
  p.setPen(QPen(Qt::black, 0.8));
  p.setBrush(QColor(230, 180, 30));
  const QPointF body[] = {{8, 11}, {14, 5}, {15.5, 6.5}, {9.5, 12.5}};
  p.drawPolygon(body, 4);
  p.setBrush(QColor(90, 60, 30));
  const QPointF tip[] = {{8, 11}, {9.5, 12.5}, {7, 13.5}};
  p.drawPolygon(tip, 3);
  p.end();
  // The disabled look is made from it, as the second image of the glyph.
  return QIcon(pm);
}

TOpenPlotDialog::TOpenPlotDialog(QWidget* parent) : QFileDialog(parent)
{
  setObjectName("OpenPlotDialog");
  // Has to come before the layout is used: Qt's own dialog is built of widgets the panel can join,
  // the native one is not.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setNameFilter("PlotDateien (*.plt *.PLT *.Plt)");
  auto* panel = new QWidget(this);
  panel->setObjectName("CustomPanel");
  panel->setFixedWidth(200);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(6, 6, 6, 6);
  PreviewButton = new QToolButton(panel);
  PreviewButton->setObjectName("PreviewButton");
  PreviewButton->setIcon(EditGlyph());
  PreviewButton->setIconSize(QSize(16, 16));
  PreviewButton->setFixedSize(22, 23);
  PreviewButton->setToolTip(QString::fromUtf8("Plt-Datei bearbeiten"));
  PreviewButton->setEnabled(false);
  layout->addWidget(PreviewButton, 0, Qt::AlignRight);
  Memo = new QPlainTextEdit(panel);
  Memo->setObjectName("Memo");
  Memo->setReadOnly(true);
  QPalette face = Memo->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  Memo->setPalette(face);
  layout->addWidget(Memo, 1);
  // columnCount() is the first free column, so the panel stands to the right of the existing ones
  // and spans their rows. If the layout were no grid, the cast would give null and the panel would
  // not be placed.
  if (auto* grid = qobject_cast<QGridLayout*>(this->layout()))
    grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
  connect(PreviewButton, &QToolButton::clicked, this, [this] { EditFile(); });
  // Mouse events of a scrolling text widget arrive at its viewport; a filter on Memo itself would
  // miss the double-click.
  Memo->viewport()->installEventFilter(this);
  connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { Preview(path); });
}

// A scan that is neither ok nor has an error means that the text names no existing plot file, so
// it is then read as a list of quoted names. EditName_ is kept even if the second scan fails too.
void TOpenPlotDialog::Preview(const QString& selection)
{
  Memo->clear();
  std::string name = selection.toStdString();
  TPlotScan scan = ScanPlotFile(name);
  if (!scan.ok && scan.Error.empty()) {
    // Several names: the folder and quoted names; the first one counts.
    std::string first = name;
    // The text /d/"a.plt" "b.plt" is cut here to /d/"a.plt, and the loop drops a quote at the
    // start or right behind a slash, which leaves /d/a.plt. A single name in quotes loses its
    // closing one at the end.
    const size_t cut = first.find("\" \"");
    if (cut != std::string::npos) first.resize(cut);
    std::string cleaned;
    for (size_t i = 0; i < first.size(); ++i)
      if (!(first[i] == '"' && ((i > 0 && (first[i - 1] == '/' || first[i - 1] == '\\')) || i == 0))) cleaned += first[i];
    if (!cleaned.empty() && cleaned.back() == '"') cleaned.pop_back();
    name = cleaned;
    scan = ScanPlotFile(name);
  }
  EditName_ = name;
  // For a scan with an error the memo shows it while the button stays off; a double-click in the
  // memo still reaches EditFile, which asks only whether the file exists.
  if (scan.ok || !scan.Error.empty()) Memo->setPlainText(QString::fromStdString(FormatPlotScan(scan)).replace("\r\n", "\n"));
  PreviewButton->setEnabled(scan.ok);
}

bool TOpenPlotDialog::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == Memo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    EditFile();
    // Ends the event here, so the memo does not also select the word under the mouse.
    return true;
  }
  return QFileDialog::eventFilter(watched, event);
}

void TOpenPlotDialog::EditFile()
{
  // Nothing to open for an empty preview (no file, or a folder).
  if (EditName_.empty() || !QFileInfo(QString::fromStdString(EditName_)).isFile()) return;
  TdlgEdit editor(this);
  editor.SetFileName(EditName_);
  editor.Execute();
  // Scans again whatever Execute returned, since the text may have been saved before the editor
  // was closed.
  Preview(QString::fromStdString(EditName_));
}
