/*
 * Implements the window that lists the records of one horoscope file, with its menus, hot keys and
 * commands. The list model knows just a row count; the delegate calls DrawItem, which reads the
 * record and lays it out by the columns that SetView measured. Choosing a row leads to
 * OnCurrentRowChanged, which keeps the horoscope in Cached_ and its number in Current_ and passes
 * a copy to the details window. Code that changes records must reset these two. Refreshing_
 * silences row signals while the model is rebuilt, and Closing_ stops drawing and row changes
 * while the window goes.
 */
#include "data/ui/file_window_form.h"

#include "calc/horoscope.h"
#include "calc/horoscope_list.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/log.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/text_services.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/hot_keys.h"
#include "core/ui/tool_button_row.h"
#include "data/aaf_file.h"
#include "data/aaf_import_check.h"
#include "data/ui/detail_windows.h"
#include "data/ui/file_commands.h"
#include "data/ui/file_dialogs.h"
#include "data/ui/file_search.h"
#include "data/ui/list_print.h"
#include "data/ui/save_horoscope_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kGreen = 0x00008000;
constexpr int32_t kPaletteBlack = 0x01000000;

std::string Colour(int32_t value) { return std::string(1, static_cast<char>(kMarkupColour)) + IntToByteString(value); }
const std::string kBoldOn = std::string(1, static_cast<char>(kMarkupStyle)) + "F";
const std::string kBoldOff = std::string(1, static_cast<char>(kMarkupStyle)) + "f";
// Character 149 of the Windows code page.
const std::string kBullet = "\xE2\x80\xA2";

// Each value goes to the leftmost "%s" or "%d" still in the mask, so the order of the values
// decides and not the letter. Values without a placeholder are dropped; a placeholder beyond the
// values given becomes empty, up to four in all.
std::string FillText(std::string mask, const std::string& a, const std::string& b = {}, const std::string& c = {},
                     const std::string& d = {})
{
  for (const std::string* value : {&a, &b, &c, &d}) {
    const size_t s = mask.find("%s");
    const size_t n = mask.find("%d");
    const size_t at = std::min(s, n);
    if (at == std::string::npos) break;
    mask.replace(at, 2, *value);
  }
  return mask;
}

// Red sits in the lowest byte: red 255, green 128 and blue 0 give 0x0080FF.
int32_t ColourValue(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

TWindowSettings* WindowSettings()
{
  CParameter* p = Parameter();
  return p ? &p->Main.Windows : nullptr;
}

// A column of a view: kind, width template (a text, or a number of
// average characters) and its line in views 0 and 1 (-1: not shown).
struct TColumnDef {
  uint8_t Kind;
  const char* Template;
  int Chars;
  int Line0;
  int Line1;
};

const char* const kBulletTemplate = "\xE2\x80\xA2";

// The order counts: SetView puts each column to the right of the previous one on the same line.
// Line0 and Line1 give the line in the two views, so kind 12 is hidden in the first and stands on
// the third line in the second.
const TColumnDef kColumns[] = {
    {1, "0000", 0, 0, 0},        {2, nullptr, 20, 0, 0},      {3, kBulletTemplate, 0, 0, 0},
    {4, "00.00.0000", 0, 0, 0},  {5, "00:00", 0, 0, 0},       {6, nullptr, 4, 0, 0},
    {7, nullptr, 20, 0, 0},      {8, nullptr, 200, 1, 1},     {9, nullptr, 12, 1, 1},
    {10, "000S00", 0, 1, 1},     {11, "00W00", 0, 1, 1},      {12, "Q:", 0, -1, 2},
    {13, nullptr, 20, -1, 2},    {14, "a1:", 0, -1, 1},       {20, "WWW", 0, -1, 2},
    {15, "a1:", 0, -1, 2},       {21, "WWW", 0, -1, 2},       {16, "a1:", 0, -1, 2},
    {22, "WWW", 0, -1, 2},       {17, "a1:", 0, -1, 1},       {23, "WWW", 0, -1, 2},
    {18, "a1:", 0, -1, 2},       {24, "WWW", 0, -1, 2},       {19, "a1:", 0, -1, 2},
    {25, "WWW", 0, -1, 2},
};

// Kind 26 takes the place of kinds 5 and 6 in the table above, and each column stands on the first
// line.
const TColumnDef kView3[] = {
    {1, "0000", 0, 0, 0},       {2, nullptr, 20, 0, 0},      {3, kBulletTemplate, 0, 0, 0},
    {4, "00.00.0000", 0, 0, 0}, {26, "00:00 WWWW", 0, 0, 0}, {7, nullptr, 20, 0, 0},
};

}  // namespace

// ---------------------------------------------------------------------------

TCellContent FileColumnContent(uint8_t kind, THorBasis& h, int number, bool marked)
{
  // An empty Text tells DrawItem to skip the column, which is how an unknown time or place stays
  // blank. Draw is set just where the text carries markup or is a date or time field.
  TCellContent c;
  const bool timeKnown = h.IsTimeKnown();
  const bool placeKnown = h.IsPlaceKnown();
  switch (kind) {
  case ckNumber:
    c.Text = std::to_string(number);
    if (marked) {
      // Bold and colour are switched back at the end of the text, so that the markup leaves no
      // style behind.
      c.Text = kBoldOn + Colour(kGreen) + c.Text + kBoldOff + Colour(kPaletteBlack);
      c.Draw = TCellDraw::Markup;
    }
    break;
  case ckName: c.Text = h.DisplayName(); break;
  case ckMark:
    if (marked) {
      c.Text = Colour(kGreen) + kBullet + Colour(kPaletteBlack);
      c.Draw = TCellDraw::Markup;
    }
    break;
  case ckDate:
    if (timeKnown) {
      c.Text = h.GetTime().GetDateText(4);
      c.Draw = TCellDraw::Field2;
    }
    break;
  case ckTime:
    if (timeKnown) {
      c.Text = h.GetTime().GetTimeText(1);
      c.Draw = TCellDraw::Field1;
    }
    break;
  case ckZone:
    if (timeKnown) c.Text = h.GetTime().GetZoneName();
    break;
  case ckPlace:
    if (placeKnown) c.Text = h.GetOrt().GetName();
    break;
  case ckNote: c.Text = h.GetNotiz(); break;
  case ckKindTitle:
    // The heliocentric test comes first, so such a horoscope gets its title even when its kind is
    // 0. Any other horoscope of kind 0 leaves the cell empty.
    if (h.IsHeliocentric()) c.Text = GetKindName(hkHeliozentrisch);
    else if (h.GetKind() != 0) c.Text = h.GetKindTitle(10);
    break;
  case ckLongitude:
    if (placeKnown) c.Text = FormatAngle(1, 0x2423, h.GetOrt().GetLongitude());
    break;
  case ckLatitude:
    if (placeKnown) c.Text = FormatAngle(1, 0x2424, h.GetOrt().GetLatitude());
    break;
  case ckSourceLabel: c.Text = "Q:"; break;
  case ckSource: c.Text = h.GetSource(); break;
  case ckTimeOrKind:
    c.Draw = TCellDraw::Markup;
    // The time appears just for kind 0 with a known time that is not heliocentric. A kind 0
    // horoscope without a known time therefore falls through to its kind title.
    if (h.GetKind() == 0 && timeKnown && !h.IsHeliocentric()) {
      c.Text = MakeMarkupTag(1, h.GetTime().GetTimeText(1)) + " " + h.GetTime().GetZoneName();
    } else if (h.IsHeliocentric()) {
      c.Text = kBoldOn + GetKindName(hkHeliozentrisch).substr(0, 24) + kBoldOff;
    } else {
      c.Text = kBoldOn + h.GetKindTitle(255) + kBoldOff;
    }
    break;
  default:
    // Label and code kinds each form a run of six. Kind 14 gives the label "a1:" by 14 - 13, and
    // kind 20 gives code 1 by 20 - 19, so the offsets must move along if the kinds are renumbered.
    if (kind >= ckIndexLabel1 && kind < ckIndexLabel1 + 6) c.Text = "a" + std::to_string(kind - 13) + ":";
    else if (kind >= ckIndexCode1 && kind < ckIndexCode1 + 6) c.Text = h.GetCode(kind - 19);
    break;
  }
  return c;
}

// ---------------------------------------------------------------------------

QVariant TFileListModel::data(const QModelIndex& index, int role) const
{
  // The dot is a mere filler; what the user sees is painted by the delegate from the file.
  if (role == Qt::DisplayRole && index.isValid()) return QStringLiteral(".");
  return {};
}

// The reset drops the current row. Callers therefore hold Refreshing_ around it and choose a row
// again afterwards where one is wanted.
void TFileListModel::SetCount(int count)
{
  beginResetModel();
  Count_ = std::max(0, count);
  endResetModel();
}

void TFileItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
  Form_.DrawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
}

QSize TFileItemDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const
{
  return QSize(100, Form_.ItemHeight());
}

// ---------------------------------------------------------------------------

TEditForm::TEditForm(QMdiArea& area)
{
  // The order of the steps below matters: BuildMenus fills the view actions that SetView ticks,
  // and SetView measures the columns from which PlaceWindow derives the width.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("EditForm"));
  ListFont_.Name = "Arial";
  ListFont_.Height = -13;
  BuildControls();
  BuildMenus();
  area.addSubWindow(this);
  SetHelpContextAll(Content_, 1401);
  setProperty("helpContext", 1401);
  PrepareDialog(Content_);
  RegisterHotKeys();
  UpdateCaption();
  const TWindowSettings* s = WindowSettings();
  SetView(s ? s->FileWindowView : 0);
  // The default place; a stored one replaces it below.
  PlaceWindow();
  // Just the change from inactive to active counts; a maximise or restore of an active window must
  // not run FormActivate again.
  connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    if ((now & Qt::WindowActive) && !(before & Qt::WindowActive)) FormActivate();
  });
  AttachExtBasis(this, 0, 412, "Datei", 0);
  AttachExtBasis(List_, 0, 417, "Liste", kEbFont);
  AttachExtBasis(Werkzeuge_, 0, 417, "Werkzeuge", kEbCheck);
  // The panel is set by hand because a change of the check mark by code does not emit triggered,
  // the signal that ToggleTools hangs on.
  ToolPanel_->setVisible(Werkzeuge_->isChecked());
  // The list's stored font may differ from the default.
  SetView(View_);
  show();
}

// Also serves a window that is deleted without a closeEvent. FileLetGo_ tells whether closeEvent
// has let go of the file already, so that the notes and the last position are stored just once.
TEditForm::~TEditForm()
{
  Closing_ = true;
  ReleaseExtBasis(this);
  if (!FileLetGo_) LetGoOfFile();
  MainWindow().UpdateMenuState(meCurrentHoroscope, nullptr, nullptr);
  MainWindow().UpdateMenuState(meFileWindowClosed);
  // The list's delegate must not draw while the members go.
  if (List_) List_->setModel(nullptr);
}

// The order is needed: the notes go into the file while it and the details window still exist, and
// the last position is read while the list still has its selection. The file itself goes last.
void TEditForm::LetGoOfFile()
{
  FileLetGo_ = true;
  if (File_) File_->FileWindow = nullptr;
  if (IDetailsWindow* details = Details()) {
    StoreDetailsNotes();
    if (QMdiSubWindow* w = details->MdiWindow()) delete w;
  }
  if (TWindowSettings* s = WindowSettings()) {
    s->FileWindowView = static_cast<uint8_t>(View_);
    s->LastFile = File_ ? File_->GetSavedName() : std::string();
    // No selection (-1) is stored as position 0.
    s->LastFilePosition = std::max(0, GetItemIndex());
  }
  ClearCached();
  Current_ = -1;
  Refreshing_ = true;
  Model_->SetCount(0);
  Refreshing_ = false;
  File_.reset();
}

void TEditForm::BuildControls()
{
  Content_ = new QWidget;
  auto* layout = new QVBoxLayout(Content_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  MenuBar_ = new QMenuBar(Content_);
  layout->addWidget(MenuBar_);

  ToolPanel_ = new QFrame(Content_);
  ToolPanel_->setObjectName(QStringLiteral("pnToolEditor"));
  ToolPanel_->setFixedHeight(ToolHeight_);
  // No layout: the main window places the buttons whenever the panel resizes.
  TToolButtonRow row(ToolPanel_);
  const auto button = [&row](const char* name, const QString& text, const QString& hint) {
    return row.Add(name, text, hint);
  };
  connect(button("sbDruck", QStringLiteral("Druck"), QStringLiteral("Druck - Strg+P")), &QToolButton::clicked, this,
          [this] { Print(); });
  connect(button("sbFont", QStringLiteral("Font"), QStringLiteral("Font")), &QToolButton::clicked, this,
          [this] { FontCommand(); });
  QToolButton* help = button("sbHelp", QStringLiteral("?"), QStringLiteral("Hilfe - F1"));
  help->setProperty("tag", -1000);
  ToolPanel_->installEventFilter(this);
  layout->addWidget(ToolPanel_);

  List_ = new QListView(Content_);
  List_->setObjectName(QStringLiteral("lbDaten"));
  List_->setFrameShape(QFrame::NoFrame);
  List_->setUniformItemSizes(true);
  List_->setSelectionMode(QAbstractItemView::SingleSelection);
  List_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  List_->setContextMenuPolicy(Qt::CustomContextMenu);
  QPalette pal = List_->palette();
  // The empty part of the list gets the same colour with which DrawItem fills an entry that is not
  // selected.
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));
  List_->setPalette(pal);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(13);
  List_->setFont(font);
  Model_ = new TFileListModel(List_);
  List_->setModel(Model_);
  List_->setItemDelegate(new TFileItemDelegate(*this, List_));
  layout->addWidget(List_);
  // The list keeps a height of whole entries; the rest of the client area stays empty.
  layout->addStretch(1);
  setWidget(Content_);
  Content_->installEventFilter(this);

  // The list has this selection model only since setModel above; connecting earlier, or setting
  // another model later, would lose the signal.
  connect(List_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (!Refreshing_) OnCurrentRowChanged(current.isValid() ? current.row() : -1);
          });
  connect(List_, &QListView::doubleClicked, this, [] { FileCommands().ChartCommand(); });
  connect(List_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { Popup_->popup(List_->viewport()->mapToGlobal(at)); });
}

void TEditForm::BuildMenus()
{
  Menu_ = MenuBar_->addMenu(QStringLiteral("Datei &bearbeiten"));
  // The shortcuts given to the actions here are also registered in RegisterHotKeys, so a change of
  // key has to be made in both places.
  Menu_->addAction(QStringLiteral("&Löschen"), this, [this] { InDatei(false); });
  QAction* toFile = Menu_->addAction(QStringLiteral("In-Datei"), this, [this] { InDatei(true); });
  toFile->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F4));
  Menu_->addAction(QStringLiteral("&Markieren"), this, [this] { MarkDialog(); });
  Werkzeuge_ = Menu_->addAction(QStringLiteral("&Werkzeuge"));
  Werkzeuge_->setObjectName(QStringLiteral("Werkzeuge"));
  Werkzeuge_->setCheckable(true);
  Werkzeuge_->setChecked(true);
  connect(Werkzeuge_, &QAction::triggered, this, [this] { ToggleTools(); });
  QAction* sort = Menu_->addAction(QStringLiteral("S&ortieren..."), this, [this] { Sortieren(); });
  sort->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F5));
  QAction* move = Menu_->addAction(QStringLiteral("&Verschieben"), this, [this] { Verschieben(); });
  move->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F8));
  QAction* search = Menu_->addAction(QStringLiteral("Recherche..."), this, [this] { Recherche(1); });
  search->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F7));

  Popup_ = new QMenu(this);
  const struct {
    const char* Caption;
    int View;
  } items[] = {{"Namensliste", fvNameList},
               {"Namen und Horoskoptyp", fvNamesKind},
               {"Namen und Text", fvNamesText},
               {"Namen, Text, Quelle", fvNamesTextSource}};
  for (const auto& item : items) {
    QAction* a = Popup_->addAction(QString::fromUtf8(item.Caption));
    a->setCheckable(true);
    // Copied into a value of its own, because the lambda outlives the local array that item refers
    // to.
    const int view = item.View;
    connect(a, &QAction::triggered, this, [this, view] { SetView(view); });
    ViewActions_[view] = a;
  }
}

void TEditForm::RegisterHotKeys()
{
  HotKeys_ = new THotKeys(this);
  const auto add = [this](QKeyCombination key, std::function<void()> f) {
    HotKeys_->AddKey(key, [f = std::move(f)](const THotKey&) { f(); });
  };
  add(QKeyCombination(Qt::ShiftModifier, Qt::Key_F4), [this] { InDatei(true); });
  add(QKeyCombination(Qt::AltModifier, Qt::Key_F5), [this] { Sortieren(); });
  add(QKeyCombination(Qt::AltModifier, Qt::Key_F8), [this] { Verschieben(); });
  add(QKeyCombination(Qt::AltModifier, Qt::Key_F7), [this] { Recherche(1); });
  // The argument is the dialog's first page: F4 starts the search on page 0, Alt+F7 on page 1.
  add(QKeyCombination(Qt::Key_F4), [this] { Recherche(0); });
  add(QKeyCombination(Qt::Key_F7), [this] { Mark(); });
  add(QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp), [this] {
    if (File_ && File_->Count() > 1) SelectRow(0);
  });
  add(QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown), [this] {
    if (File_ && File_->Count() > 1) SelectRow(File_->LastPosition());
  });
  add(QKeyCombination(Qt::ControlModifier, Qt::Key_P), [this] { Print(); });
  add(QKeyCombination(Qt::AltModifier, Qt::Key_Y), [this] { ToggleDiscreet(); });
  add(QKeyCombination(Qt::ControlModifier, Qt::Key_F), [] { MainWindow().PlanetMenuFormulaPage(); });
  add(QKeyCombination(Qt::ControlModifier, Qt::Key_T), [] { MainWindow().Transit1Click(); });
  add(QKeyCombination(Qt::Key_Escape), [] { MainWindow().RequestAbort(); });
}

// --- files ------------------------------------------------------------------

void TEditForm::SetFile(std::unique_ptr<CHorDatei> file)
{
  ClearCached();
  Current_ = -1;
  // The old file loses its link to the window before it is destroyed, so that it cannot report to
  // a list that no longer shows it.
  if (File_) File_->FileWindow = nullptr;
  File_ = std::move(file);
  // The user's file stands on the disk as saved last until the user saves
  // it; changes that a program which ended without saving left for it are
  // offered back.
  if (File_) {
    File_->KeepChangesUntilSave(true);
    File_->OfferRecovery();
  }
  UpdateCaption();
  Refreshing_ = true;
  Model_->SetCount(File_ ? File_->Count() : 0);
  Refreshing_ = false;
  // Linked after the model has the new row count, so that calls from the file find a list that
  // fits it.
  if (File_) File_->FileWindow = this;
  // Refreshing_ is off again, so this makes record 0 the current entry through the row signal. For
  // an empty file SelectRow does nothing.
  SelectRow(0);
}

// The old file is dropped before the new one is opened, so the same file can be opened again. No
// question about unsaved changes is asked here; a caller has to do that first, as the file search
// does with QuerySave.
void TEditForm::Open(const std::string& fileName)
{
  Refreshing_ = true;
  Model_->SetCount(0);
  Refreshing_ = false;
  ClearCached();
  Current_ = -1;
  if (File_) File_->FileWindow = nullptr;
  File_.reset();
  std::unique_ptr<CHorDatei> file;
  try {
    file = OpenHorDatei(fileName, 0);
    // When the opening has already told the user of its refusal, no second message follows.
    if (!file && !OpenRefusalShown())
      ConfirmBox(FillText("Datei \"%s\" kann nicht geöffnet werden. Wahrscheinlich wird sie von einem anderen "
                          "Programm benutzt.",
                          fileName),
                 mtWarning, mbOK);
  } catch (const EAafOverSizeError& e) {
    ConfirmBox(e.what(), mtWarning, mbOK);
    file.reset();
  }
  if (!file) file = OpenHorDatei(std::string(), 0);
  // The pointer is taken before the move and stays good after it, since SetFile passes on the
  // ownership and not the object. It is null for a file of another kind, and then both reports are
  // skipped.
  auto* exchange = dynamic_cast<CAafDatei*>(file.get());
  SetFile(std::move(file));
  // The list stands behind the message about the records the file could
  // not settle.
  if (exchange) {
    ReportCodePage(*exchange);
    ReportUnsettledRecords(*exchange);
  }
}

void TEditForm::SetDatei(std::unique_ptr<CHorDatei> file)
{
  if (File_) {
    // The previous object goes without saving or asking.
    for (int n = 0; n <= File_->LastPosition(); ++n)
      if (File_->TestState(n, hsChanged)) File_->SetState(n, hsChanged, ssClear);
  }
  SetFile(std::move(file));
}

void TEditForm::MakeUntitled()
{
  if (File_) File_->SetNamed(false);
  UpdateCaption();
}

std::string FileWindowCaption(const CHorDatei* file)
{
  if (!file) return "Datei : ";
  const bool protectedFile = file->IsOpen() && file->IsWriteProtected();
  return "Datei : " + file->GetDescription() + (protectedFile ? " (schreibgeschützt)" : "") + "[*]";
}

void TEditForm::UpdateCaption()
{
  setWindowTitle(QString::fromStdString(FileWindowCaption(File_.get())));
  UnsavedChanged();
}

void TEditForm::UnsavedChanged()
{
  // The changes wait in memory until the save: the title says so.
  const bool unsaved = File_ && File_->HasUnsavedChanges();
  if (unsaved != isWindowModified()) setWindowModified(unsaved);
}

// --- the current entry --------------------------------------------------------

int TEditForm::GetItemIndex() const
{
  const QModelIndex i = List_->currentIndex();
  return i.isValid() ? i.row() : -1;
}

// Makes an entry current through the list's row signal. If the row is already the current one, no
// signal comes and nothing is loaded again.
void TEditForm::SelectRow(int n)
{
  if (n < 0 || n >= Model_->Count()) return;
  List_->setCurrentIndex(Model_->index(n));
}

void TEditForm::SetItemIndex(int index)
{
  if (File_ && index >= 0 && index <= File_->LastPosition()) SelectRow(index);
}

// Leaves Current_ as it is. A caller that also wants the details window filled anew sets Current_
// to -1 as well.
void TEditForm::ClearCached()
{
  if (Cached_) THorBasis0::SetStoredSafe(Cached_.get(), 1);
  Cached_.reset();
}

IDetailsWindow* TEditForm::Details() const
{
  return dynamic_cast<IDetailsWindow*>(MainWindow().FindChildWindow(fcActiveOrLast, ckDetails));
}

// Clears the modified flag after storing, so a second call does nothing. It has to run before
// records are deleted or the file goes, because it finds the record by its position.
void TEditForm::StoreDetailsNotes()
{
  IDetailsWindow* details = Details();
  if (!details || !File_ || !details->IsNotesModified()) return;
  // The notes belong to the record the details window's horoscope came
  // from, which need not be the current entry.
  int32_t position = -1;
  std::string fileName;
  if (THorBasis* shown = details->Horoscope()) Horoskope().GetFilePosition(shown, position, fileName);
  // Notes of a horoscope from another file, or from none, are left alone and keep their modified
  // flag.
  if (position < 0 || position > File_->LastPosition() || !SameHoroscopeFile(fileName, File_->GetFileName())) return;
  const std::vector<std::string> header = details->GetHeaderLines();
  File_->StoreNotes(position, details->NotesText(), &header);
  details->SetNotesModified(false);
}

// Loads the record, tells the main window, fills the details window and then replaces the cache. A
// record that cannot be loaded leaves the former entry current.
void TEditForm::OnCurrentRowChanged(int n)
{
  if (Closing_ || !File_ || n < 0 || n > File_->LastPosition()) return;
  // With the cache emptied but the number unchanged, the horoscope is loaded again while the
  // details window is left alone, as the test on Current_ further down skips it.
  if (n == Current_ && Cached_) return;
  std::unique_ptr<THorBasis> h = File_->GetHoroscope(n);
  if (!h) return;
  // While another window is active, its horoscope stays the current one; FormActivate makes up for
  // this when the user returns.
  if (MainWindow().MdiArea() && MainWindow().MdiArea()->activeSubWindow() == this)
    MainWindow().UpdateMenuState(meCurrentHoroscope, h.get(), this);
  if (n != Current_) {
    if (IDetailsWindow* details = Details()) {
      StoreDetailsNotes();
      // The details window's copy knows the file and record it came from.
      std::unique_ptr<THorBasis> handed;
      File_->LoadHoroscope(n, handed);
      const bool notes = handed && handed->HasNotes();
      details->SetHoroskop(std::move(handed));
      if (notes) {
        std::string memo;
        File_->LoadNotes(n, memo);
        details->SetNotes(memo);
        // Text that was just loaded is no edit; with the flag set, StoreDetailsNotes would write
        // it back.
        details->SetNotesModified(false);
      }
    }
  }
  Current_ = n;
  // While this window is active, the main window has been told of the new horoscope before the old
  // one is freed here.
  ClearCached();
  Cached_ = std::move(h);
}

void TEditForm::ResetCurrent()
{
  StoreDetailsNotes();
  // The -1 makes OnCurrentRowChanged take the same row for a new one, so that the details window
  // is filled again too.
  Current_ = -1;
  ClearCached();
  List_->viewport()->update();
  // The selected entry becomes current again, as its next drawing would make it.
  OnCurrentRowChanged(GetItemIndex());
}

// --- list upkeep ----------------------------------------------------------------

void TEditForm::RefreshList()
{
  if (!File_) return;
  // Scroll position and selection are noted first, because a changed row count resets the model
  // and loses both.
  const int top = List_->verticalScrollBar()->value();
  int selected = GetItemIndex();
  if (Model_->Count() != File_->Count()) {
    Refreshing_ = true;
    Model_->SetCount(File_->Count());
    Refreshing_ = false;
  }
  List_->verticalScrollBar()->setValue(top);
  // After deletions the selection may lie behind the end: a selected entry 9 becomes 6 when the
  // last position is now 6.
  if (selected > File_->LastPosition()) selected = File_->LastPosition();
  if (selected >= 0) {
    // If the row stays the same, the list sends no signal, so the load has to be called directly.
    if (GetItemIndex() == selected) OnCurrentRowChanged(selected);
    else SelectRow(selected);
  }
  List_->viewport()->update();
}

void TEditForm::SyncList(int i)
{
  RefreshList();
  SetItemIndex(i);
}

// The current record stays the same, so the selection is put back while the signals are held off
// and nothing is loaded again.
void TEditForm::AddEntry(int /*position*/)
{
  if (File_ && Model_->Count() != File_->Count()) {
    Refreshing_ = true;
    const int selected = GetItemIndex();
    Model_->SetCount(File_->Count());
    if (selected >= 0) List_->setCurrentIndex(Model_->index(selected));
    Refreshing_ = false;
  }
  List_->viewport()->update();
}

void TEditForm::RepaintEntry(int position)
{
  if (position == Current_) {
    // The cached horoscope is stale now.
    ClearCached();
    Current_ = -1;
    OnCurrentRowChanged(GetItemIndex());
  }
  List_->viewport()->update();
}

void TEditForm::RepaintList() { List_->viewport()->update(); }

// Spares the redraw when the present view has no column of this kind, as with the source in the
// name list.
void TEditForm::RedrawCurrentIfShows(uint8_t kind)
{
  for (const TFileColumn& c : Columns_)
    if (c.Kind == kind) {
      List_->viewport()->update();
      return;
    }
}

void TEditForm::SetCurrentNames(const std::string& first, const std::string& surname)
{
  SetRecordNames(Current_, first, surname);
}

void TEditForm::SetCurrentSource(const std::string& text) { SetRecordSource(Current_, text); }

void TEditForm::SetCurrentIndexCode(const std::string& text, int i) { SetRecordIndexCode(Current_, text, i); }

// Can be null even for the current entry, namely after the cache was cleared.
THorBasis* TEditForm::CachedOf(int n) const { return n == Current_ ? Cached_.get() : nullptr; }

// Writes to the file and to the cached horoscope alike, because DrawItem takes the current row
// from the cache and would go on showing the old name. A name that is unchanged is not written
// again.
void TEditForm::SetRecordNames(int n, const std::string& first, const std::string& surname)
{
  if (!File_ || n < 0 || n > File_->LastPosition()) return;
  THorBasis* cached = CachedOf(n);
  bool changed = false;
  if (File_->GetName(n) != surname) {
    File_->SetName(n, surname);
    if (cached) cached->SetNachname(surname);
    changed = true;
  }
  if (File_->GetVorname(n) != first) {
    File_->SetVorname(n, first);
    if (cached) cached->SetVorname(first);
    changed = true;
  }
  if (changed) RedrawCurrentIfShows(ckName);
}

void TEditForm::SetRecordSource(int n, const std::string& text)
{
  if (!File_ || n < 0 || n > File_->LastPosition() || File_->GetQuelle(n) == text) return;
  File_->SetQuelle(n, text);
  if (THorBasis* cached = CachedOf(n)) cached->SetSource(text);
  RedrawCurrentIfShows(ckSource);
}

// The code number i runs from 1 to 6; anything else, an invalid record or an unchanged text does
// nothing.
void TEditForm::SetRecordIndexCode(int n, const std::string& text, int i)
{
  if (!File_ || n < 0 || n > File_->LastPosition() || i < 1 || i > 6 || File_->GetIndexCode(n, i) == text) return;
  File_->SetIndexCode(n, i, text);
  if (THorBasis* cached = CachedOf(n)) cached->SetCode(i, text);
  // Code 1 belongs to ckIndexCode1 itself, code 3 to ckIndexCode1 + 2.
  RedrawCurrentIfShows(static_cast<uint8_t>(ckIndexCode1 - 1 + i));
}

// --- views and drawing --------------------------------------------------------------

void TEditForm::SetView(int view)
{
  // Builds Columns_ and ItemHeight_ from the measures of the list's font, so it must run again
  // after a change of font, as FontCommand does. A view outside 0 to 3 becomes 0.
  if (view < 0 || view > 3) view = 0;
  View_ = view;
  // The entries are drawn in the list's font (kept by its window state).
  const QFont font = List_->font();
  ListFont_.Name = font.family().toStdString();
  // The height is kept as a negative number of pixels. A font set in points has no pixel size and
  // is converted: 10 points at 96 dots per inch are 10 * 96 / 72 = 13.3, stored as -13.
  ListFont_.Height = font.pixelSize() > 0 ? -font.pixelSize()
                                         : -static_cast<int>(std::lround(font.pointSizeF() * logicalDpiY() / 72.0));
  for (int i = 0; i < 4; ++i)
    if (ViewActions_[i]) ViewActions_[i]->setChecked(i == view);
  TCanvas canvas(*List_->viewport(), TCanvas::kMeasureOnly);
  canvas.SetFont(ListFont_);
  canvas.SetFontStyle(0);
  const int lineHeight = canvas.TextHeight("qÄB");
  const int gap = canvas.TextHeight(" ") / 2;
  // The sample has 15 letters, hence the divisor. The average sets the width of columns that give
  // a number of characters instead of a template.
  const int average = canvas.TextWidth("abcdefghiACBDWE") / 15;
  Columns_.clear();
  // The last argument picks the layout: 0 reads Line0, 1 reads Line1, and 2 puts the kinds up to 7
  // on a single line. The result is the highest line used, from which the entry height follows.
  const auto addColumns = [&](const TColumnDef* defs, size_t count, int which) {
    int maxLine = 0;
    for (size_t i = 0; i < count; ++i) {
      const TColumnDef& d = defs[i];
      const int line = which == 1 ? d.Line1 : (which == 2 ? 0 : d.Line0);
      if (line < 0) continue;
      if (which == 2 && d.Kind > 7) continue;
      TFileColumn c;
      c.Kind = d.Kind;
      c.Bold = d.Kind == ckName;
      c.Y = line * lineHeight;
      c.Width = d.Template ? canvas.TextWidth(d.Template) : d.Chars * average;
      // The table mixes columns of different lines, so the nearest earlier one on this line is
      // looked up backwards. With a gap of 3 and a first column 28 wide, the first stands at 3 and
      // the second at 3 + 28 + 3 = 34.
      c.X = gap;
      for (auto it = Columns_.rbegin(); it != Columns_.rend(); ++it)
        if (it->Y == c.Y) {
          c.X = it->X + it->Width + gap;
          break;
        }
      Columns_.push_back(c);
      maxLine = std::max(maxLine, line);
    }
    return maxLine;
  };
  int maxLine = 0;
  if (view == fvNamesKind)
    maxLine = addColumns(kView3, std::size(kView3), 0);
  else
    maxLine = addColumns(kColumns, std::size(kColumns), view == fvNamesTextSource ? 1 : (view == fvNameList ? 2 : 0));
  // Two lines of 16 pixels give 2 * 16 + 2 = 34. The 2 extra pixels hold the separator that
  // DrawItem draws at the bottom.
  ItemHeight_ = (maxLine + 1) * lineHeight + 2;
  // Uniform item sizes are measured once; a new layout measures again. The
  // reset forgets the selection, which stays what it was.
  const int selected = GetItemIndex();
  Refreshing_ = true;
  List_->reset();
  List_->doItemsLayout();
  if (selected >= 0) List_->setCurrentIndex(Model_->index(selected));
  Refreshing_ = false;
  List_->viewport()->update();
  // The list height is a multiple of the entry height, which has just changed.
  ResizeList();
}

// Runs for each visible row on each repaint and must leave the current entry as it is. It does
// nothing while the window closes or when the row lies outside the file, which can happen before
// the model has caught up.
void TEditForm::DrawItem(QPainter& painter, const QRect& rect, int n, bool selected)
{
  if (Closing_ || !File_ || n < 0 || n > File_->LastPosition()) return;
  if (!rect.intersects(List_->viewport()->rect())) return;
  const QPalette& pal = List_->palette();
  const int32_t face = ColourValue(pal.color(QPalette::Button));
  const int32_t window = ColourValue(QApplication::palette().color(QPalette::Base));
  TCanvas canvas(painter);
  canvas.SetBrushColour(selected ? window : face);
  canvas.FillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);

  std::unique_ptr<THorBasis> loaded;
  // The current entry comes from the cache; any other is read from the file for this one drawing.
  THorBasis* h = n == Current_ && Cached_ ? Cached_.get() : nullptr;
  if (!h) {
    loaded = File_->GetHoroscope(n);
    h = loaded.get();
  }
  // A record that cannot be read gets the plain background, even when it is selected.
  if (!h) {
    canvas.SetBrushColour(face);
    canvas.FillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    return;
  }
  const bool marked = File_->TestState(n, hsMarked);
  const TWindowSettings* s = WindowSettings();
  const bool discreet = s && s->Discreet;
  for (const TFileColumn& c : Columns_) {
    // In discreet mode an entry shows just its number unless it is the selected one.
    if (!(c.Kind == ckNumber || !discreet || selected)) continue;
    // The number an entry has in the file once it is saved, which is also
    // the number that storing, marking and searching take.
    const TCellContent content = FileColumnContent(c.Kind, *h, n, marked);
    if (content.Text.empty()) continue;
    canvas.SetFont(ListFont_);
    canvas.SetFontStyle(c.Bold ? kFontBold : 0);
    canvas.SetFontColour(0);
    const int x = rect.left() + c.X;
    const int y = rect.top() + c.Y;
    // A long text ends at its column instead of running into the next one.
    painter.save();
    painter.setClipRect(QRect(x, y, c.Width + 1, rect.bottom() - y), Qt::IntersectClip);
    switch (content.Draw) {
    case TCellDraw::Plain: canvas.TextOut(x, y, content.Text); break;
    case TCellDraw::Markup: DrawMarkupText(canvas, x, y, content.Text); break;
    case TCellDraw::Field1: DrawFormattedField(canvas, 1, x, content.Text, y); break;
    case TCellDraw::Field2: DrawFormattedField(canvas, 2, x, content.Text, y); break;
    }
    painter.restore();
  }
  // A black line and a white one below it fill the last two pixel rows and part the entries.
  canvas.SetPenColour(0);
  canvas.Line(rect.left(), rect.bottom() - 1, rect.right() + 1, rect.bottom() - 1);
  canvas.SetPenColour(0xFFFFFF);
  canvas.Line(rect.left(), rect.bottom(), rect.right() + 1, rect.bottom());
  // Concerns just a horoscope loaded for this drawing; the cached one stays untouched.
  THorBasis0::SetStoredSafe(loaded.get(), 1);
}

void TEditForm::ToggleDiscreet()
{
  if (TWindowSettings* s = WindowSettings()) s->Discreet = !s->Discreet;
  List_->viewport()->update();
}

void TEditForm::ToggleTools()
{
  if (Werkzeuge_->isChecked()) {
    ToolPanel_->setFixedHeight(ToolHeight_);
    ToolPanel_->show();
  } else {
    // The height is remembered before hiding, as the panel may have been resized since it was last
    // shown. A height of 0 does not replace the old value.
    ToolHeight_ = ToolPanel_->height() > 0 ? ToolPanel_->height() : ToolHeight_;
    ToolPanel_->hide();
  }
  ResizeList();
}

// A cancelled dialog changes nothing. The size is set in points, and SetView turns it into pixels
// and measures the columns anew.
void TEditForm::FontCommand()
{
  std::string family = ListFont_.Name;
  int points = 10;
  if (!FileCommands().FontCommand(family, points)) return;
  QFont font(QString::fromStdString(family));
  font.setPointSize(points);
  List_->setFont(font);
  SetView(View_);
}

void TEditForm::ResizeList()
{
  // The list shows whole entries only.
  if (!List_ || ItemHeight_ <= 0) return;
  // The height for the list is worked out from the parts around it: the content's height less the
  // menu bar and the tool panel, each left out when hidden. A menu bar that wraps is asked for its
  // height at the present width.
  int client = Content_->height();
  if (!MenuBar_->isHidden())
    client -= MenuBar_->hasHeightForWidth() ? MenuBar_->heightForWidth(Content_->width())
                                            : MenuBar_->sizeHint().height();
  // The maximum is used because setFixedHeight changes it at once, while the real height follows
  // with the next layout.
  if (!ToolPanel_->isHidden()) client -= ToolPanel_->maximumHeight();
  // With 500 pixels left and entries of 34, 499 / 34 is 14 and the list becomes 14 * 34 = 476
  // high. The integer division does the rounding down.
  List_->setFixedHeight(std::max(0, (client - 1) / ItemHeight_ * ItemHeight_));
  MainWindow().SyncChildWindowState(this);
}

// Gives the window the left half of the area. If the time column begins before that, the window
// ends there instead, leaving number, name, mark and date in view. It needs the columns that
// SetView has built.
void TEditForm::PlaceWindow()
{
  QRect area = MainWindow().GetClientArea();
  if (area.isEmpty() && mdiArea()) area = mdiArea()->viewport()->rect();
  if (area.isEmpty()) return;
  int width = area.width() / 2;
  for (const TFileColumn& c : Columns_)
    if (c.Kind == ckTime && c.X < width) {
      // The window's frame is added, because the column position counts from the inside of the
      // list.
      const int border = frameGeometry().width() - contentsRect().width();
      width = c.X + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + std::max(0, border);
      break;
    }
  setGeometry(area.left(), area.top(), width, area.height());
}

void TEditForm::resizeEvent(QResizeEvent* event) { QMdiSubWindow::resizeEvent(event); }

// The resize events are just watched here; the base class still decides what becomes of them.
bool TEditForm::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::Resize) {
    if (watched == ToolPanel_) MainWindow().ToolPanelResize(*ToolPanel_);
    if (watched == Content_) ResizeList();
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

void TEditForm::FormActivate()
{
  if (!File_) return;
  // The details window may show another horoscope meanwhile; the current
  // entry is then handed to it again.
  if (IDetailsWindow* details = Details()) {
    int32_t position = -1;
    std::string fileName;
    THorBasis* shown = details->Horoscope();
    if (shown) Horoskope().GetFilePosition(shown, position, fileName);
    // Notes edited for the horoscope shown so far are not lost: ResetCurrent stores them, if they
    // belong to this file, before it hands over the entry.
    if (!shown || position != Current_ || !SameHoroscopeFile(fileName, File_->GetFileName())) ResetCurrent();
  }
  // The entry still chosen is the current horoscope again: a window closed
  // meanwhile (a chart) has told the main window that there is none.
  if (Current_ >= 0 && Cached_) MainWindow().UpdateMenuState(meCurrentHoroscope, Cached_.get(), this);
}

void TEditForm::showEvent(QShowEvent* event)
{
  QMdiSubWindow::showEvent(event);
  MainWindow().UpdateMenuState(meFileWindowShown);
}

// --- marks, moving, sorting ------------------------------------------------------------

void TEditForm::Mark()
{
  const int n = GetItemIndex();
  if (!File_ || n < 0 || n > File_->LastPosition()) return;
  File_->SetState(n, hsMarked, ssToggle);
  // Moving on to the next entry lets repeated presses of F7 mark a run. On the last entry the
  // selection stays.
  if (n < File_->LastPosition()) SelectRow(n + 1);
  List_->viewport()->update();
}

void TEditForm::MarkDialog()
{
  if (!File_) return;
  TdlgMarkierung dialog(this);
  dialog.SetLastValid(File_->LastPosition());
  if (dialog.Execute() != mrOk) return;
  switch (dialog.Choice()) {
  // Returns at once because Mark repaints the list itself.
  case 0: Mark(); return;
  case 1:
    for (int n = dialog.RangeFirst(); n <= dialog.RangeLast() && n <= File_->LastPosition(); ++n)
      File_->SetState(n, hsMarked, ssSet);
    break;
  case 2:
    for (int n = 0; n <= File_->LastPosition(); ++n) File_->SetState(n, hsMarked, ssSet);
    break;
  case 3:
    for (int n = 0; n <= File_->LastPosition(); ++n) File_->SetState(n, hsMarked, ssClear);
    break;
  default: break;
  }
  List_->viewport()->update();
}

// Sorts the records into three groups by their flags: unmarked ones before the current entry,
// marked ones, and unmarked ones from the current entry on. Without a mark there is nothing to
// move.
void TEditForm::Verschieben()
{
  const int current = GetItemIndex();
  if (!File_ || current < 0 || File_->MarkedCount() == 0) return;
  MainWindow().ShowStatusText("Datei wird umsortiert. Etwas Geduld ...");
  // With entries 0 to 5, entry 2 current and 4 marked, the entries 2, 3 and 5 get hsMoveMark.
  for (int n = current; n <= File_->LastPosition(); ++n)
    if (!File_->TestState(n, hsMarked)) File_->SetState(n, hsMoveMark, ssSet);
  File_->Sort(4, false, false, 0, 1.0);
  // Both flags have served their purpose after the sort; a left-over hsMoveMark would disturb the
  // next move.
  for (int n = 0; n <= File_->LastPosition(); ++n) File_->SetState(n, hsMarked | hsMoveMark, ssClear);
  MainWindow().ShowStatusText({});
  ResetCurrent();
}

void TEditForm::Sortieren()
{
  if (!File_) return;
  if (File_->Count() > kMaxSortRecords) {
    ConfirmBox(FillText("Datei hat über %d Horoskope! Das Sortieren wird abgebrochen.",
                        std::to_string(kMaxSortRecords)),
               mtConfirmation, mbOK);
    return;
  }
  TdlgSortOptions dialog(this);
  if (dialog.Execute() != mrOk) return;
  CParameter* p = Parameter();
  if (!p) return;
  // The dialog reports just OK or Cancel; the chosen key, direction and divisor are read from the
  // parameters.
  const TFileListSettings& s = p->Main.FileList;
  MainWindow().ShowStatusText("Datei wird sortiert. Etwas Geduld ...");
  MainWindow().ProcessMessages();
  const bool fold = !s.SortCaseSensitive;
  const int key = s.SortKey;
  // Maps the dialog's keys to those of Sort. Keys 0 to 3 stay and key 4 becomes 6. Keys 5 to 14
  // all use sort 5 with the divisor and differ in the sub-key: key 7 gives 3, key 13 gives 12. Any
  // other key leaves the order as it is.
  if (key == 0) File_->Sort(0, false, s.SortReverse, 0, 1.0);
  else if (key == 1) File_->Sort(1, fold, s.SortReverse, 0, 1.0);
  else if (key == 2) File_->Sort(2, fold, s.SortReverse, 0, 1.0);
  else if (key == 3) File_->Sort(3, false, s.SortReverse, 0, 1.0);
  else if (key == 4) File_->Sort(6, fold, s.SortReverse, 0, 1.0);
  else if (key >= 5 && key <= 11) File_->Sort(5, false, s.SortReverse, key - 4, s.SortDivisor);
  else if (key >= 12 && key <= 14) File_->Sort(5, false, s.SortReverse, key - 1, s.SortDivisor);
  MainWindow().ShowStatusText({});
  // The sort has given the records new numbers, so the cached horoscope may no longer be that of
  // the selected row.
  ResetCurrent();
}

// --- deleting and copying -------------------------------------------------------------------

namespace {

// The extension with its dot; empty when the name has none.
std::string ExtractFileExt(const std::string& name)
{
  // A dot before the last slash belongs to a folder, so "a.b/c" has no extension. "x." gives just
  // the dot, which InDatei treats like a missing one.
  const auto slash = name.find_last_of('/');
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

// The new extension comes with its dot: "x.txt" and ".dat" give "x.dat". A name without an
// extension gets it appended.
std::string ChangeFileExt(const std::string& name, const std::string& ext)
{
  const std::string old = ExtractFileExt(name);
  return name.substr(0, name.size() - old.size()) + ext;
}

// The same file, also under another spelling of its path. Names that differ
// only in the case of their letters are two files where the disk tells them
// apart.
bool SameFilePath(const std::string& a, const std::string& b)
{
  if (TrimBlanks(a) == TrimBlanks(b)) return true;
  const QFileInfo fa(QString::fromStdString(TrimBlanks(a))), fb(QString::fromStdString(TrimBlanks(b)));
  // Canonical paths also see through links, but exist just for files that are there. Otherwise the
  // cleaned absolute paths are compared, so that "a/../x.dat" still equals "x.dat".
  if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
  return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

}  // namespace

bool SameHoroscopeFile(const std::string& a, const std::string& b) { return SameFilePath(a, b); }

// With toFile, copies the marked entries, or the current one when none is marked, and then offers
// to delete the originals; without it, just deletes after a question. The work goes by marks
// throughout, so a single entry is marked for the moment. A target passed in skips the file dialog
// but must exist already.
void TEditForm::InDatei(bool toFile, const std::string& givenTarget)
{
  const int current = GetItemIndex();
  if (!File_) return;
  const bool single = File_->MarkedCount() == 0;
  if (single && (current < 0 || current > File_->LastPosition())) return;
  // A file that cannot be saved keeps its entries: a deletion would stand
  // only in this window. Löschen says so before it asks; a copy goes on,
  // and its originals stay without a question.
  if (!toFile && File_->RefuseIfWriteProtected()) return;
  std::string target = givenTarget;
  // Name and count are taken now, because the messages at the end need them after the entries may
  // be gone.
  const std::string currentName = single ? File_->GetFullName(current) : std::string();
  int copied = single ? 1 : File_->MarkedCount();
  if (toFile) {
    if (target.empty()) {
      target = FileCommands().ExecuteCopyToFileDialog();
      if (target.empty()) return;
      // Compared in upper case, so "x.Dat" keeps its name. A missing or different extension is
      // replaced by that of the open file's class.
      const std::string ext = NormalizeText(ExtractFileExt(target), kNormUpper);
      if (ext.empty() || ext == "." || (ext != ".AAF" && ext != ".DAT"))
        target = ChangeFileExt(target, "." + File_->ClassExtension());
    } else if (!QFileInfo::exists(QString::fromStdString(target))) {
      return;
    }
    // This test has to follow the change of extension, which can turn the name into that of the
    // open file.
    if (SameFilePath(target, File_->GetFileName())) {
      ConfirmBox("Zieldatei darf nicht die Quelldatei sein !", mtWarning, mbOK);
      return;
    }
    bool append = false;
    if (QFileInfo::exists(QString::fromStdString(target))) {
      const int answer = ConfirmBox(FillText("%s existiert !", target), mtConfirmation, mbYes | mbNo | mbCancel, 0,
                                    "&Anhängen\tÜ&berschreiben");
      if (answer != mrYes && answer != mrNo) return;
      append = answer == mrYes;
    } else if (ConfirmBox(FillText("Datei %s neu anlegen ?", target), mtConfirmation, mbYes | mbNo) != mrYes) {
      return;
    }
    // WriteMarkedTo copies what is marked, so the single entry needs a mark for the duration of
    // the call; it is taken off again on success and on failure.
    if (single) File_->SetState(current, hsMarked, ssSet);
    std::string failure;
    if (!WriteMarkedTo(*File_, target, append, &failure)) {
      // Nothing is deleted and the marks stay, so that the user can try
      // again; a target that was to be overwritten stands as it was.
      if (single) File_->SetState(current, hsMarked, ssClear);
      // A copy refused with a cause wrote nothing; one without may have
      // left horoscopes out.
      ConfirmBox(FillText(failure.empty() ? "Die Horoskope konnten nicht vollständig nach '%s' geschrieben werden"
                                          : "Die Horoskope konnten nicht nach '%s' geschrieben werden",
                          target) +
                     (failure.empty() ? std::string() : " (" + failure + ")") + ". Es wird nichts gelöscht.",
                 mtWarning, mbOK);
      List_->viewport()->update();
      return;
    }
    if (single) File_->SetState(current, hsMarked, ssClear);
  }
  const std::string question =
      single ? FillText("%s löschen ?", currentName)
             : FillText("Markierte Horoskope (%d) aus %s löschen ?", std::to_string(copied), File_->GetFileTitle());
  const int answer =
      File_->IsWriteProtected() ? mrNo : ConfirmBox(question, mtConfirmation, mbYes | mbNo, 0, "", toFile ? 2 : 1);
  std::string word;
  if (answer == mrYes) {
    if (single) File_->SetState(current, hsMarked, ssSet);
    // Notes still being edited are stored under their old position, before the deletion can shift
    // it.
    StoreDetailsNotes();
    CHorDatei::TChangeBatch batch(*File_);
    // Going from the last entry down keeps the numbers of the entries still to be visited valid,
    // even if a deletion moves up those behind it.
    for (int n = File_->LastPosition(); n >= 0; --n)
      if (File_->TestState(n, hsMarked)) {
        File_->SetState(n, hsMarked, ssClear);
        File_->SetState(n, hsDeleted, ssSet);
      }
    // The number may now belong to another record, so both number and cache are reset before
    // RefreshList loads the entry that is selected next.
    Current_ = -1;
    ClearCached();
    RefreshList();
    word = "verschoben";
  } else {
    for (int n = 0; n <= File_->LastPosition(); ++n)
      if (File_->TestState(n, hsMarked)) File_->SetState(n, hsMarked, ssClear);
    List_->viewport()->update();
    word = "kopiert";
  }
  if (!toFile) return;
  const std::string done =
      single ? FillText("%s wurde nach '%s' %s. Datei '%s' öffnen?", currentName, target, word, target)
             : FillText("%d Horoskope wurden nach '%s' %s. Datei '%s' öffnen?", std::to_string(copied), target, word,
                        target);
  if (ConfirmBox(done, mtConfirmation, mbYes | mbNo, 0, "", 2) == mrYes) FileCommands().OpenRecentFile(target);
}

// --- closing ------------------------------------------------------------------------------------

int TEditForm::QuerySaveChanges()
{
  // The notes go first, since they may be the only change there is.
  StoreDetailsNotes();
  // Nothing to save gives the same result as the answer No: the caller may close.
  if (!File_ || (!File_->StructureChanged() && File_->ChangedCount() <= 0)) return mrNo;
  const int answer = ConfirmBox(FillText("Möchten Sie die Änderungen in %s speichern ?", File_->GetFileName()),
                                mtConfirmation, mbYes | mbNo | mbCancel);
  if (answer == mrYes) {
    // The main window's command saves and tells the user when it could not:
    // the window then stays open. Without that command the file saves itself.
    const bool commanded = MainWindow().Speichern1Click();
    // Changes that still stand after the save command mean that it failed or was cancelled. The
    // result is then mrCancel, so the window stays open and the changes are kept.
    if (File_->StructureChanged() || File_->ChangedCount() > 0) {
      if (commanded || File_->QuerySave(true) != 1) return mrCancel;
    }
  } else if (answer == mrNo) {
    // The No is final: the flags are cleared so that these records no longer count as waiting to
    // be saved.
    for (int n = 0; n <= File_->LastPosition(); ++n)
      if (File_->TestState(n, hsChanged)) File_->SetState(n, hsChanged, ssClear);
  }
  return answer;
}

void TEditForm::FormCloseQuery(bool& canClose)
{
  canClose = true;
  if (!File_) return;
  // An unnamed file with records needs a name first and so goes through the main window's Save As;
  // anything else is left to QuerySaveChanges.
  if (!File_->IsNamed() && File_->Count() > 0) {
    const int answer = ConfirmBox("Neue Datei wurde verändert ! Änderungen speichern ?", mtInformation,
                                  mbYes | mbNo | mbCancel);
    // A box that ends without an answer counts as Cancel. No leaves canClose at true.
    if (answer == mrCancel || answer == mrNone) {
      canClose = false;
    } else if (answer == mrYes) {
      MainWindow().Speichernunter1Click();
      // A Save As that was cancelled leaves the file without a name.
      canClose = File_->IsNamed();
    }
  } else {
    canClose = QuerySaveChanges() != mrCancel;
  }
  // The main window also asks before it opens another file into this
  // window, so the list keeps drawing until the window really closes.
}

void TEditForm::closeEvent(QCloseEvent* event)
{
  bool canClose = true;
  FormCloseQuery(canClose);
  if (!canClose) {
    event->ignore();
    return;
  }
  // Set before the file is let go, so that drawing and row changes do nothing while the list is
  // emptied.
  Closing_ = true;
  // The answer to the changes holds from this moment, not from whenever the
  // window goes: the file is closed now, so that a file opened next (this
  // one again, too) is the only one of its name here, and the charts of it
  // keep to their records as the answer left them.
  LetGoOfFile();
  // The main window learns of the end right away; the destructor sends the same two messages again
  // when the window is deleted.
  MainWindow().UpdateMenuState(meCurrentHoroscope, nullptr, nullptr);
  MainWindow().UpdateMenuState(meFileWindowClosed);
  QMdiSubWindow::closeEvent(event);
}

// --- printing and searching ---------------------------------------------------------------------

void TEditForm::Print()
{
  if (!File_) return;
  std::unique_ptr<IListPrintJob> job = MakeListPrintJob(this);
  if (!job->BeginJob(true)) return;
  const bool selection = job->SelectionOnly();
  job->PrintHeading(0, File_->GetFileTitle());
  std::vector<std::string> lines;
  // A separator follows each cell, also an empty one, so that an unknown time or place does not
  // shift the later cells to the left.
  const std::string sep = "\t  ";
  for (int n = 0; n <= File_->LastPosition(); ++n) {
    // A skipped entry leaves a gap in the printed numbers, because n is the position in the file
    // and not a running count.
    if (selection && !File_->TestState(n, hsMarked)) continue;
    std::unique_ptr<THorBasis> h = File_->GetHoroscope(n);
    if (!h) continue;
    std::string line = MakeAlignTag(kPieceRight, std::to_string(n)) + sep;
    line += kBoldOn + h->DisplayName() + kBoldOff + sep;
    if (h->IsTimeKnown()) line += MakeMarkupTag(2, h->GetTime().GetDateText(4));
    line += sep + FileColumnContent(ckTimeOrKind, *h, n, false).Text + sep;
    if (h->IsTimeKnown()) line += h->GetTime().GetZoneName();
    line += sep;
    if (h->IsPlaceKnown()) line += h->GetOrt().GetName();
    line += sep;
    lines.push_back(std::move(line));
    THorBasis0::SetStoredSafe(h.get(), 1);
  }
  job->PrintLines(lines);
  MainWindow().InstallAppDeActivate();
}

std::string TEditForm::LoadNotesText(CHorDatei& file, int n)
{
  std::string memo;
  file.LoadNotes(n, memo);
  return memo;
}

void TEditForm::Recherche(int page)
{
  if (!File_) return;
  RunFileSearch(*this, page);
}

// ---------------------------------------------------------------------------

void InstallFileWindow()
{
  // A stand-in registered before (a test's) stays.
  if (!FileWindowFactory())
    FileWindowFactory() = [](QMdiArea& area) -> IFileWindow* { return new TEditForm(area); };
  // The window made here deletes itself when it is closed, while the save dialog below belongs to
  // whoever asked for it.
  if (!SaveHoroscopeDialogFactory())
    SaveHoroscopeDialogFactory() = [](QWidget* owner) -> std::unique_ptr<ISaveHoroscopeDialog> {
      return std::make_unique<TdlgHoroskopSpeichern>(owner);
    };
}
