/*
 * Builds three modal dialogs and, in the folder dialog, keeps the path edits and one folder tree
 * in step. Entering or typing in an edit checks its path and moves the tree; while the tree has
 * the focus the direction turns, and its folder is written into the edit last entered. The text
 * colour of an edit is its state: SetState writes it, StateOf reads it and btOkClick decides by it
 * what is stored. Each constructor attaches an ext basis that the destructor releases.
 */
#include "shell/info_dialogs.h"

#include "core/dialogs.h"
#include "core/parameter.h"
#include "core/shell_services.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"

#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kSectionDialogs = 416;
constexpr int kDirectoryHelpContext = 115;
constexpr int kUserHelpContext = 114;
constexpr int kAboutHelpContext = 1;
constexpr const char* kBuildNumber = "0.1.31";

// One row of the folder dialog: the edit's object name, its caption and the folder of the settings
// it stands for. The index in kFolderEdits is the edit number used by the dialog's methods.
struct TFolderEdit {
  const char* Name;
  const char* Caption;
  TDataFolder Folder;
};
// "ParameterX" is not offered.
constexpr TFolderEdit kFolderEdits[TdlgVerzeichnisse::kEditCount] = {
    {"edDatPfad", "&Horoskopdateien:", dfHoroskopDateien},
    {"edBakPfad", "&Sicherungskopien:", dfBackupDateien},
    {"edDpxPfad", "&Parameter:", dfParameter},
    {"edGdfPfad", "&Grafikdefinitionen:", dfGrafikdefinitionen},
    {"edSrcPfad", "&Deutungstexte:", dfTextDateien},
    {"edOrbPfad", "&Aspektorben:", dfAspektOrben},
    {"edEphPfad", "&Ephemeriden:", dfEphemeriden},
    {"edJ55Pfad", "&Ortsdateien:", dfQuendal55},
};

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption)
{
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // Buttons in a QDialog are auto-default, so Enter would press the one with the focus; with this
  // off, Enter goes to the button set as default.
  b->setAutoDefault(false);
  return b;
}

// The folder a path names, without the separator at its end ("/" stays).
QString WithoutEndSeparator(QString path)
{
  if (path.size() > 1 && path.endsWith('/')) path.chop(1);
  return path;
}

// The build's date as the compiler saw it, as day.month.year.
QString BuildDate()
{
  // __DATE__ pads a one-digit day with a second space, which simplified removes to fit the format.
  // Its month names are English, hence the C locale.
  const QDate d = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), "MMM d yyyy");
  return d.isValid() ? d.toString("dd.MM.yyyy") : QString::fromLatin1(__DATE__);
}

// The about box's picture: a zodiac wheel with the four angles.
QPixmap AboutPicture(int size)
{
  QPixmap pixmap(size, size);
  // The same colour as the about box's window, so the corners around the wheel don't stand out.
  pixmap.fill(QColor(230, 230, 204));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(size / 2.0, size / 2.0);
  // For size 150 the radii are 71, about 55.4 and 17.75; the margin of 4 pixels leaves room for
  // the rim's pen.
  const double outer = size / 2.0 - 4, inner = outer * 0.78, hub = outer * 0.25;
  QRadialGradient sky(c, outer);
  sky.setColorAt(0, QColor(40, 48, 110));
  sky.setColorAt(1, QColor(12, 16, 52));
  p.setPen(QPen(QColor(128, 0, 0), 2));
  p.setBrush(sky);
  p.drawEllipse(c, outer, outer);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(222, 190, 120), 1.5));
  p.drawEllipse(c, inner, inner);
  p.drawEllipse(c, hub, hub);
  // Twelve marks, 30 degrees apart, cross the outer ring only.
  for (int i = 0; i < 12; ++i) {
    const double a = i * M_PI / 6;
    p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * inner, c + QPointF(std::cos(a), std::sin(a)) * outer);
  }
  p.setPen(QPen(QColor(250, 236, 200), 2));
  for (int i = 0; i < 4; ++i) {
    // The 0.3 radian, about 17 degrees, turn the cross off the ring's marks. The y axis points
    // down, so angles grow clockwise.
    const double a = i * M_PI / 2 + 0.3;
    p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * hub, c + QPointF(std::cos(a), std::sin(a)) * inner);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 214, 90));
  p.drawEllipse(c, hub * 0.35, hub * 0.35);
  return pixmap;
}

}  // namespace

// ---------------------------------------------------------------- folders

TdlgVerzeichnisse::TdlgVerzeichnisse(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgVerzeichnisse");
  setWindowTitle("Verzeichnisse");
  auto* grid = new QGridLayout;
  for (int i = 0; i < kEditCount; ++i) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(kFolderEdits[i].Name);
    edit->setMinimumWidth(260);
    auto* label = new QLabel(QString::fromUtf8(kFolderEdits[i].Caption), this);
    // The buddy lets the caption's "&" key focus the edit, which then runs edPfadEnter through the
    // event filter.
    label->setBuddy(edit);
    // Two grid rows per folder, caption over edit: edit 3 uses rows 6 and 7.
    grid->addWidget(label, 2 * i, 0);
    grid->addWidget(edit, 2 * i + 1, 0);
    edit->installEventFilter(this);
    // textEdited reports the user's changes but not setText, so paths written by Execute or by the
    // tree don't come back through the check.
    connect(edit, &QLineEdit::textEdited, this, [this, i] { edPfadChange(i); });
    Edits_[i] = edit;
  }
  Model_ = new QFileSystemModel(this);
  Model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  Model_->setRootPath("/");
  DirectoryListBox1 = new QTreeView(this);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  DirectoryListBox1->setModel(Model_);
  // Column 0 holds the name; the model's other columns are hidden.
  for (int c = 1; c < Model_->columnCount(); ++c) DirectoryListBox1->hideColumn(c);
  DirectoryListBox1->header()->hide();
  DirectoryListBox1->setMinimumSize(240, 300);
  DirectoryListBox1->installEventFilter(this);
  // This also fires when SetTreeFolder moves the tree; TreeFocused_ tells the two cases apart.
  connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { DirectoryListBox1Change(); });

  btOk = MakeButton(this, "btOk", "OK");
  btOk->setDefault(true);
  btCancel = MakeButton(this, "btCancel", "Abbrechen");
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  auto* top = new QHBoxLayout;
  top->addLayout(grid);
  top->addWidget(DirectoryListBox1, 1);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addLayout(buttons);
  // The tree only follows the edits; Tab skips it.
  DirectoryListBox1->setFocusPolicy(Qt::ClickFocus);

  SetHelpContextAll(this, kDirectoryHelpContext);
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgVerzeichnisse", 0);
}

namespace {
// Set by Execute and cleared by the destructor; the pointers don't own the dialogs.
TdlgVerzeichnisse* gShownDirectories = nullptr;
TdlgBenutzerInformation* gShownUserInformation = nullptr;
}  // namespace

TdlgVerzeichnisse* ShownDirectoryDialog() { return gShownDirectories; }
TdlgBenutzerInformation* ShownUserInformation() { return gShownUserInformation; }

TdlgVerzeichnisse::~TdlgVerzeichnisse()
{
  // Another dialog of this class may have registered since; its pointer is left alone.
  if (gShownDirectories == this) gShownDirectories = nullptr;
  ReleaseExtBasis(this);
}

TDataFolder TdlgVerzeichnisse::FolderOf(int edit) { return kFolderEdits[edit].Folder; }

// Fills the edits from the settings and runs the dialog. A path isn't checked here but when its
// edit is entered or changed. Without settings the edits keep their text.
int TdlgVerzeichnisse::Execute()
{
  if (CParameter* p = Parameter())
    for (int i = 0; i < kEditCount; ++i) {
      Edits_[i]->setText(QString::fromStdString(p->Folders[FolderOf(i)]));
      // setText leaves the cursor at the end; at 0 a long path shows its beginning.
      Edits_[i]->setCursorPosition(0);
    }
  Current_ = 0;
  gShownDirectories = this;
  // exec is handed over as a call-back, so the dialog service can answer under this name without
  // showing the window.
  return RunModalDialog("TdlgVerzeichnisse", this, [this] { return exec(); });
}

// Reads the state back from the text colour: red is missing, dark green comes from the tree, and
// every other colour counts as valid, also the one an edit has before its first check. The colours
// must be exactly those SetState writes.
TdlgVerzeichnisse::TState TdlgVerzeichnisse::StateOf(int edit) const
{
  const QColor c = Edits_[edit]->palette().color(QPalette::Text);
  if (c == Qt::red) return psMissing;
  if (c == QColor(0, 128, 0)) return psTree;
  return psValid;
}

void TdlgVerzeichnisse::SetState(int edit, TState state)
{
  QPalette pal = Edits_[edit]->palette();
  pal.setColor(QPalette::Text, state == psMissing ? QColor(Qt::red) : state == psTree ? QColor(0, 128, 0) : QColor(Qt::black));
  Edits_[edit]->setPalette(pal);
}

// Makes this the edit the tree writes to, then checks its path at once.
void TdlgVerzeichnisse::edPfadEnter(int edit)
{
  Current_ = edit;
  edPfadChange(edit);
}

// Tidies the path, then looks for the folder: if it exists the text turns black and the tree moves
// there, otherwise the text turns red and the tree stays.
void TdlgVerzeichnisse::edPfadChange(int edit)
{
  if (Checking_) return;
  Checking_ = true;
  QLineEdit* e = Edits_[edit];
  int caret = e->cursorPosition();
  QString text = e->text();
  // The separator of this system is "/"; a typed "\" stands for it.
  text.replace('\\', '/');
  // A doubled separator is cut only at the end: in "/data//" the pair is at 5, which is 7 - 2, so
  // "/data/" remains. In "//host/" the first pair is at 0 and stays.
  const int pair = text.indexOf("//");
  if (pair >= 0 && pair == text.size() - 2) {
    text.chop(1);
    caret = std::min(caret, static_cast<int>(text.size()));
  }
  // setText moves the cursor to the end and drops the undo history, so it runs only for a changed
  // text, and the cursor is put back.
  if (text != e->text()) {
    e->setText(text);
    e->setCursorPosition(caret);
  }
  const QString folder = WithoutEndSeparator(text);
  // An empty edit counts as missing too. isDir follows links, so a link to a folder passes.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
    SetState(edit, psValid);
    SetTreeFolder(folder);
  } else {
    SetState(edit, psMissing);
  }
  Checking_ = false;
}

QString TdlgVerzeichnisse::TreeFolder() const
{
  const QModelIndex i = DirectoryListBox1->currentIndex();
  return i.isValid() ? Model_->filePath(i) : QString();
}

void TdlgVerzeichnisse::SetTreeFolder(const QString& folder)
{
  const QModelIndex i = Model_->index(folder);
  // A path the model can't find leaves the tree where it is.
  if (!i.isValid()) return;
  DirectoryListBox1->setCurrentIndex(i);
  DirectoryListBox1->scrollTo(i);
}

// The tree takes over the current edit: its text turns green and is replaced at once by the tree's
// folder, before another one is picked. The flag must be set first, or DirectoryListBox1Change
// would return without writing.
void TdlgVerzeichnisse::DirectoryListBox1Enter()
{
  TreeFocused_ = true;
  SetState(Current_, psTree);
  DirectoryListBox1Change();
}

void TdlgVerzeichnisse::DirectoryListBox1Change()
{
  // Without the focus the tree is only following an edit; writing back then would change the path
  // while the user types it, for instance by adding "/".
  if (!TreeFocused_) return;
  QString folder = TreeFolder();
  if (folder.isEmpty()) return;
  // The root already ends in "/" and must not become "//".
  if (!folder.endsWith('/')) folder += '/';
  Edits_[Current_]->setText(folder);
}

// Qt sends the focus-out before the next widget's focus-in, so Current_ still names the edit the
// tree wrote to. That edit counts as valid without another check.
void TdlgVerzeichnisse::DirectoryListBox1Exit()
{
  TreeFocused_ = false;
  SetState(Current_, psValid);
}

// Stores the usable paths and closes. A red edit is emptied, and a red or empty one leaves its
// stored folder as it was.
void TdlgVerzeichnisse::btOkClick()
{
  CParameter* p = Parameter();
  for (int i = 0; i < kEditCount; ++i) {
    QLineEdit* e = Edits_[i];
    if (StateOf(i) == psMissing) {
      e->clear();
      continue;
    }
    QString text = e->text();
    text.replace('\\', '/');
    // Stored folders end in "/": "/data" becomes "/data/". An empty text must stay empty, or it
    // would turn into the root.
    if (!text.isEmpty() && !text.endsWith('/')) text += '/';
    e->setText(text);
    if (!text.isEmpty() && p) p->Folders[FolderOf(i)] = text.toStdString();
  }
  accept();
}

// Turns focus changes of the edits and the tree into the enter and exit calls. The events are only
// observed here and go on to the base class.
bool TdlgVerzeichnisse::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::FocusIn) {
    if (watched == DirectoryListBox1) DirectoryListBox1Enter();
    for (int i = 0; i < kEditCount; ++i)
      if (watched == Edits_[i]) edPfadEnter(i);
  } else if (event->type() == QEvent::FocusOut && watched == DirectoryListBox1) {
    DirectoryListBox1Exit();
  }
  return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------ user information

TdlgBenutzerInformation::TdlgBenutzerInformation(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgBenutzerInformation");
  setWindowTitle("Benutzer Information");
  edUser = new QLineEdit(this);
  edUser->setObjectName("edUser");
  edUser->setMinimumWidth(300);
  edAdress = new QLineEdit(this);
  edAdress->setObjectName("edAdress");
  auto* lUser = new QLabel("&Name", this);
  lUser->setBuddy(edUser);
  auto* lAdress = new QLabel("&Adresse:", this);
  lAdress->setBuddy(edAdress);
  btOk = MakeButton(this, "btOk", "Ok");
  btOk->setDefault(true);
  btCancel = MakeButton(this, "btCancel", "Abbrechen");
  connect(btOk, &QPushButton::clicked, this, [this] { accept(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
  auto* grid = new QGridLayout(this);
  grid->addWidget(lUser, 0, 0);
  grid->addWidget(edUser, 1, 0);
  grid->addWidget(lAdress, 2, 0);
  grid->addWidget(edAdress, 3, 0);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  buttons->addStretch();
  grid->addLayout(buttons, 0, 1, 4, 1);
  SetHelpContextAll(this, kUserHelpContext);
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgBenutzerInformation", 0);
}

TdlgBenutzerInformation::~TdlgBenutzerInformation()
{
  if (gShownUserInformation == this) gShownUserInformation = nullptr;
  ReleaseExtBasis(this);
}

// The dialog neither fills nor stores its two edits; they are open to the caller as edUser and
// edAdress.
int TdlgBenutzerInformation::Execute()
{
  gShownUserInformation = this;
  return RunModalDialog("TdlgBenutzerInformation", this, [this] { return exec(); });
}

// ------------------------------------------------------------------ about

TdlgAbout::TdlgAbout(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgAbout");
  setWindowTitle("Info");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(230, 230, 204));
  setPalette(pal);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(AboutPicture(150));
  st1 = new QLabel(this);
  st1->setObjectName("st1");
  QFont title("Times New Roman");
  title.setBold(true);
  title.setPixelSize(34);
  st1->setFont(title);
  QPalette maroon = st1->palette();
  maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
  st1->setPalette(maroon);
  auto* registered = new QLabel("\u00AE", this);
  registered->setObjectName("Label1");
  registered->setFont(QFont("Times New Roman", 10, QFont::Bold));
  registered->setPalette(maroon);
  registered->setAlignment(Qt::AlignTop);
  stBuild = new QLabel(this);
  stBuild->setObjectName("stBuild");
  stBuildDate = new QLabel(this);
  stBuildDate->setObjectName("stBuildDate");
  st2 = new QLabel("Astrologische Berechnungen und Grafiken", this);
  st2->setObjectName("st2");
  st3 = new QLabel("für die astrologische Praxis", this);
  st3->setObjectName("st3");
  btOk = MakeButton(this, "btOk", "OK");
  btOk->setDefault(true);
  btHelp = MakeButton(this, "btHelp", "&Hilfe");
  connect(btOk, &QPushButton::clicked, this, [this] { accept(); });
  connect(btHelp, &QPushButton::clicked, this, [this] { btHelpClick(); });

  auto* titleRow = new QHBoxLayout;
  // Without a gap the small sign stands right at the title's end, and its top alignment raises it.
  titleRow->setSpacing(0);
  titleRow->addWidget(st1);
  titleRow->addWidget(registered);
  titleRow->addStretch();
  auto* text = new QVBoxLayout;
  text->addLayout(titleRow);
  text->addSpacing(6);
  text->addWidget(stBuild);
  text->addWidget(stBuildDate);
  text->addSpacing(10);
  text->addWidget(st2);
  text->addWidget(st3);
  text->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(Image1);
  top->addSpacing(12);
  top->addLayout(text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btOk);
  buttons->addWidget(btHelp);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addLayout(buttons);

  // btHelpClick reads this context back with HelpContextOf.
  SetHelpContextAll(this, kAboutHelpContext);
  st1->setText("DALVOS");
  stBuild->setText(QString("Build : ") + kBuildNumber);
  stBuildDate->setText("Datum : " + BuildDate());
  PrepareDialog(this);
  AttachExtBasis(this, 0, kSectionDialogs, "dlgAbout", 0);
}

TdlgAbout::~TdlgAbout() { ReleaseExtBasis(this); }

// The box closes with mrOk, but only after ShowContextHelp has returned.
void TdlgAbout::btHelpClick()
{
  ShellServices().ShowContextHelp(HelpContextOf(this));
  done(mrOk);
}
