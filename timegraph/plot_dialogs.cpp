#include "timegraph/plot_dialogs.h"

#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/file_services.h"
#include "core/shell_services.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "timegraph/plot_file.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QSaveFile>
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
  for (auto [name, text, hint] : {std::tuple{"sbUndo", "Zurück", "Rückgängig - Alt+Backspace"},
                                  std::tuple{"sbSearch", "Suchen", "Suchen... - Strg+F"},
                                  std::tuple{"sbReplace", "Weiter", "Weitersuchen - F3"}})
    button(name, text, hint)->setVisible(false);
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
  connect(HighEdit, &QPlainTextEdit::textChanged, this, [this] {
    if (!Loading_) Modified_ = true;
  });
  auto* saveKey = new QAction(this);
  saveKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(saveKey, &QAction::triggered, this, [this] { sbSaveClick(); });
  addAction(saveKey);
  AttachExtBasis(this, 0, 412, "dlgEdit", 0);  // section "Fenster"
}

// The place is stored while the window still stands.
TdlgEdit::~TdlgEdit() { ReleaseExtBasis(this); }

int TdlgEdit::Execute()
{
  return RunModalDialog("TdlgEdit", this, [this] { return exec() == QDialog::Accepted ? mrOk : mrCancel; });
}

void TdlgEdit::LoadFile()
{
  if (FileName_.empty()) return;
  QFile file(QString::fromStdString(PathFromStored(FileName_)));
  Loading_ = true;
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    // Lines end with CR, with or without LF.
    std::string text;
    const std::string raw = Win1252ToUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    for (size_t i = 0; i < raw.size(); ++i) {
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
  if (!FileName_.empty() && windowTitle().isEmpty()) LoadFile();
  QDialog::showEvent(e);
}

bool TdlgEdit::sbSaveClick()
{
  // Always CR LF, so that the file never reads as "UNIX-Datei".
  std::string text = HighEdit->toPlainText().toStdString();
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  const std::string bytes = Utf8ToWin1252(out);
  QSaveFile file(QString::fromStdString(PathFromStored(FileName_)));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    ConfirmBox(file.errorString().toStdString(), mtError, mbOK);
    return false;
  }
  Modified_ = false;
  return true;
}

bool TdlgEdit::CanClose()
{
  if (!Modified_) return true;
  const int answer = ConfirmBox("Möchten Sie die Änderungen in " + BaseName(FileName_).toStdString() + " speichern ?",
                                mtConfirmation, mbYes | mbNo | mbCancel);
  if (answer == mrYes) return sbSaveClick();
  return answer == mrNo;
}

void TdlgEdit::closeEvent(QCloseEvent* e)
{
  if (CanClose()) e->accept();
  else e->ignore();
}

void TdlgEdit::reject()
{
  if (CanClose()) QDialog::reject();
}

// ---- TOpenPlotDialog

TOpenPlotDialog::TOpenPlotDialog(QWidget* parent) : QFileDialog(parent)
{
  setObjectName("OpenPlotDialog");
  setOption(QFileDialog::DontUseNativeDialog, true);
  setNameFilter("PlotDateien (*.plt *.PLT *.Plt)");
  auto* panel = new QWidget(this);
  panel->setObjectName("CustomPanel");
  panel->setFixedWidth(200);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(6, 6, 6, 6);
  PreviewButton = new QToolButton(panel);
  PreviewButton->setObjectName("PreviewButton");
  PreviewButton->setText("Edit");
  PreviewButton->setToolTip(QString::fromUtf8("Plt-Datei bearbeiten"));
  PreviewButton->setEnabled(false);
  layout->addWidget(PreviewButton, 0, Qt::AlignRight);
  Memo = new QPlainTextEdit(panel);
  Memo->setObjectName("Memo");
  Memo->setReadOnly(true);
  layout->addWidget(Memo, 1);
  if (auto* grid = qobject_cast<QGridLayout*>(this->layout()))
    grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
  connect(PreviewButton, &QToolButton::clicked, this, [this] { EditFile(); });
  connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { Preview(path); });
}

void TOpenPlotDialog::Preview(const QString& selection)
{
  Memo->clear();
  std::string name = selection.toStdString();
  TPlotScan scan = ScanPlotFile(name);
  if (!scan.ok && scan.Error.empty()) {
    // Several names: the folder and quoted names; the first one counts.
    std::string first = name;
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
  if (scan.ok || !scan.Error.empty()) Memo->setPlainText(QString::fromStdString(FormatPlotScan(scan)).replace("\r\n", "\n"));
  PreviewButton->setEnabled(scan.ok);
}

void TOpenPlotDialog::EditFile()
{
  if (EditName_.empty()) return;
  TdlgEdit editor(this);
  editor.SetFileName(EditName_);
  editor.Execute();
  Preview(QString::fromStdString(EditName_));
}
