/*
 * Runs the details window of one horoscope, with a tab for its data fields, one for its notes and
 * the others for computed lists and tables. PageChanged is the hub: a tab switch or a rebuild
 * fills only the page now shown, from settings read afresh, and commands change those settings and
 * then rebuild. The window owns the horoscope, but looks up its file record through the file
 * window before each write, as that window may show another file by then. Filling_ and WriteBack_
 * keep text set by the code from being taken for typing.
 */
#include "details/text_form.h"

#include "calc/aspects.h"
#include "calc/astro/fixed_stars.h"
#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/horoscope_list.h"
#include "core/dialogs.h"
#include "core/format.h"
#include "core/parameter.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/tool_button_row.h"
#include "data/hor_file.h"
#include "data/typed_text.h"
#include "data/ui/file_window_form.h"
#include "details/detail_dialogs.h"
#include "details/line_views.h"
#include "details/notes_splitter.h"
#include "details/pair_form.h"
#include "details/scroll_keys.h"
#include "details/table_dialogs.h"
#include "details/table_pages.h"
#include "core/settings_display.h"
#include "core/exceptions.h"
#include "core/markup.h"
#include "data/ui/main_window.h"
#include "data/ui/settings_dialogs.h"
#include "details/tick_list_dialog.h"
#include "output/print_server.h"
#include "output/rtf_export.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The file window's comparison of horoscope-file names.
bool SameHoroscopeFile(const std::string& a, const std::string& b);

// One shared set of hooks, created on first use. An empty hook opens no dialog; for the RTF file
// name the main window asks instead.
TDetailDialogHooks& DetailDialogHooks()
{
  static TDetailDialogHooks hooks;
  return hooks;
}

namespace {

// What a file could not take of a value as typed: the letters its code page
// lacks, each once, and whether a comma had to give way.
struct TTypedLosses {
  QString Letters;
  bool Commas = false;
};

// The typed text as the file keeps it, letter for letter; what it replaced
// is added to losses.
QString AsKept(CHorDatei& file, const QString& typed, TTypedField field, TTypedLosses& losses)
{
  const std::string text = typed.toStdString();
  const QString stored = QString::fromStdString(TypedAsStored(file, text, field));
  if (stored == typed) return typed;
  const QList<uint> was = typed.toUcs4(), kept = stored.toUcs4();
  // With equal lengths the texts are compared place by place: "Meier, Jan" kept as "Meier; Jan"
  // sets Commas and names no letter. With unequal lengths places no longer correspond, so a letter
  // counts as lost only if it lies at 128 or above and occurs nowhere in the stored text.
  // Comparing code points instead of UTF-16 units keeps a letter beyond FFFF in one piece.
  const bool letterForLetter = was.size() == kept.size();
  for (qsizetype i = 0; i < was.size(); ++i) {
    if (letterForLetter && was[i] == ',' && kept[i] == ';') {
      losses.Commas = true;
      continue;
    }
    // Where the file reads the letters back as others, every letter it
    // does not give back is named.
    if (letterForLetter ? was[i] == kept[i] : was[i] < 128 || kept.contains(was[i])) continue;
    const char32_t letter = was[i];
    const QString shown = QString::fromUcs4(&letter, 1);
    if (!losses.Letters.contains(shown)) losses.Letters += (losses.Letters.isEmpty() ? "" : " ") + shown;
  }
  return stored;
}

// Tells what the file did not take as typed; nothing when it took all.
void ReportTypedLosses(CHorDatei& file, const TTypedLosses& losses)
{
  if (!losses.Letters.isEmpty())
    ConfirmBox("Die Datei " + file.GetFileTitle() + " kann diese Zeichen nicht aufnehmen; an ihrer Stelle steht \"?\": " +
                   losses.Letters.toStdString(),
               mtInformation, mbOK);
  if (losses.Commas)
    ConfirmBox("Die Datei " + file.GetFileTitle() +
                   " kann kein Komma in Namen, Orten, Ländern und Kennungen aufnehmen; an seiner Stelle steht ein "
                   "Semikolon.",
               mtInformation, mbOK);
}

// The page number is the index into this array and into the help contexts, view names and tool
// panel names, and it is the tab index as well. A new page therefore has to take the same place in
// all of them.
const char* const kCaptions[kDetailPageCount + 1] = {
    "Daten",       "Notizen",          "Astr.Details", "Aspekte",   "Halbsummen",  "Elemente",
    "Traditional", "sensitive Punkte", "Aspektliste",  "Fixsterne", "Gesamtliste", "Tickliste"};
const int kHelpContexts[kDetailPageCount + 1] = {3040, 3040, 609, 304, 1319, 608, 1329, 722, 305, 723, 610, 0};
// The object names of the pages' font controls (the notes page has two).
const char* const kViewNames[kDetailPageCount + 1] = {
    "",          "",                  "lbAstroDetail",   "pnAspekte",   "pnHalbsummen",  "pnElemente",
    "pnTradition", "lbSensitivePunkte", "pnAspektStellen", "lbFixsterne", "lbGesamtliste", "lbTickliste"};

// Sections of the window-state keepers.
constexpr int32_t kSectionWindows = 412;
constexpr int32_t kSectionNotes = 413;
constexpr int32_t kSectionAstro = 415;

// The keepers of the pages' fonts: page, key prefix, section.
struct TFontKeeper {
  int Page;
  const char* Prefix;
  int32_t Section;
};
// Used for attaching and for releasing, so an entry here is enough for both. The notes page is
// left out because its two memos have keepers of their own, and the data page has none.
constexpr TFontKeeper kFontKeepers[] = {
    {dpAstro, "Astronom", kSectionAstro},         {dpSensitive, "SensPunkte", kSectionAstro},
    {dpFixsterne, "Fixsterne", kSectionAstro},    {dpGesamtliste, "Gesamtliste", kSectionAstro},
    {dpTickliste, "Tickliste", kSectionAstro},    {dpAspekte, "Aspekte", kSectionNotes},
    {dpHalbsummen, "Halbsummen", kSectionNotes},  {dpElemente, "Elemente", kSectionNotes},
    {dpAspektliste, "Aspektstellen", kSectionNotes}, {dpTraditional, "Traditional", kSectionNotes},
};

// Runs an action once, on the first resize of the watched widget to a real size.
class TFirstResize : public QObject {
public:
  // The watched widget is the parent, so the filter goes with it and the caller need not keep a
  // pointer.
  TFirstResize(QWidget* watched, std::function<void()> action) : QObject(watched), Action_(std::move(action))
  {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override
  {
    if (e->type() == QEvent::Resize && Action_ && !static_cast<QWidget*>(o)->size().isEmpty()) {
      // The action is taken out before it runs, so a resize that it sets off itself finds nothing
      // left to do. Resizes to an empty size leave it waiting.
      std::function<void()> action = std::move(Action_);
      Action_ = nullptr;
      action();
    }
    return false;
  }

private:
  std::function<void()> Action_;
};

// Lengths in UTF-16 units. A note above 32767 is cut to 32266, which leaves room for 501 more; the
// warning starts above 31767. A note that was just cut is still in the warning range, so the next
// letter typed brings the warning.
constexpr int kNotesLimit = 32767;
constexpr int kNotesCut = 32266;
constexpr int kNotesWarn = 31767;
// Milliseconds without a keystroke after which typed notes are stored.
constexpr int kNotesPause = 1000;

// An empty first name matches nothing, not even another empty one, so a horoscope without a file
// name is never taken for a record of the file shown.
bool SameFileName(const std::string& a, const std::string& b) { return !a.empty() && SameHoroscopeFile(a, b); }

// Points into the shared parameter object, so writing through it changes the settings for the
// other windows too. Null when there is no parameter object, which callers have to test.
TMainSettings* MainSettings()
{
  CParameter* p = Parameter();
  return p ? &p->Main : nullptr;
}

}  // namespace

TTextForm::TTextForm(QWidget* parent) : QMdiSubWindow(parent)
{
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Details");
  // The keepers need the finished controls, so they come second. No horoscope is set yet: ShowPage
  // below only picks the tab and its help context, and the page is filled when SetHoroskop
  // arrives.
  BuildControls();
  AttachStateKeepers();
  int page = 1;
  if (TMainSettings* s = MainSettings()) page = s->Windows.DetailsPage;
  ShowPage(page);
  SetNotesModified(false);
  // The context limits each key to the time the focus is inside this window, so other windows can
  // use the same keys for themselves.
  auto key = [this](const QKeySequence& sequence, std::function<void()> action) {
    auto* shortcut = new QShortcut(sequence, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
  };
  key(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { NextPage(1); });
  key(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { NextPage(-1); });
  key(QKeySequence(Qt::ALT | Qt::Key_Return), [this] { ShowPageOptions(); });
  key(QKeySequence(Qt::ALT | Qt::Key_F2), [this] { PlanetSelectionCommand(); });
  key(QKeySequence(Qt::ALT | Qt::Key_1), [this] { AspectOrbCommand(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { HeliocentricCommand(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintPage(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
    if (CurrentPage() == dpAstro) SaveAstroDetailsRtf();
  });
  // The signal comes for every state change, maximising included. Only a change of the active bit
  // counts, otherwise resizing the window would store the notes or move the focus.
  StateConnection_ = connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    const bool was = before & Qt::WindowActive, is = now & Qt::WindowActive;
    if (was != is) ActivationChanged(is);
  });
}

TTextForm::~TTextForm()
{
  ReleaseStateKeepers();
  // The sub-window's own destructor still reports a state change, when this
  // window is no longer there to take it.
  disconnect(StateConnection_);
  if (CParameter* p = Parameter()) {
    // The callback set by ShowAspects holds a pointer to this window and must not outlive it. The
    // page number kept here is the one the next window's constructor opens with.
    p->DetailsNotify = nullptr;
    p->Main.Windows.DetailsPage = CurrentPage();
  }
  FreeOwnedHoroscope(Horoscope_);
}

void TTextForm::BuildControls()
{
  Tabs_ = new QTabWidget;
  Tabs_->setDocumentMode(true);

  // Daten
  auto* daten = new QWidget;
  auto* form = new QFormLayout(daten);
  const char* const labels[9] = {"Nachname:", "Vorname:", "Quelle:", "Index 1:", "Index 2:",
                                 "Index 3:",  "Index 4:", "Index 5:", "Index 6:"};
  // Edit 0 is the last name, 1 the first name, 2 the source, and 3 to 8 are index codes 1 to 6;
  // FillDaten and EditChanged count on this order. The signal textEdited comes only from typing,
  // not from setText.
  for (int i = 0; i < 9; ++i) {
    Edits_[static_cast<size_t>(i)] = new QLineEdit;
    form->addRow(labels[i], Edits_[static_cast<size_t>(i)]);
    connect(Edits_[static_cast<size_t>(i)], &QLineEdit::textEdited, this, [this, i] { EditChanged(i); });
  }
  stVarHorArt_ = new QLabel;
  form->addRow("Horoskopart:", stVarHorArt_);
  stOrt_ = new QLabel("Ort:");
  stVarOrt_ = new QLabel;
  form->addRow(stOrt_, stVarOrt_);
  stGeoPos_ = new QLabel("Länge/Breite:");
  stVarGeoPos_ = new QLabel;
  form->addRow(stGeoPos_, stVarGeoPos_);
  Views_[dpDaten] = daten;

  // Notizen
  Split_ = new TNotesSplitter;
  Header_ = new QPlainTextEdit;
  // Leaving the header puts its caret back to the start (a popup menu does not leave it).
  // The memo itself is captured: it can lose the focus while the window is destroyed.
  OnWidgetEvent(Header_, QEvent::FocusOut, [header = Header_](QEvent& event) {
    const Qt::FocusReason reason = static_cast<QFocusEvent&>(event).reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return;
    QTextCursor cursor = header->textCursor();
    cursor.setPosition(0);
    header->setTextCursor(cursor);
  });
  Header_->setObjectName("Header");
  Notiz_ = new QPlainTextEdit;
  Notiz_->setObjectName("Notiz");
  Split_->addWidget(Header_);
  Split_->addWidget(Notiz_);
  Split_->setStretchFactor(1, 3);
  SetHeaderTabs();
  if (TMainSettings* s = MainSettings()) SetNotesWordWrap(s->Notes.WordWrap);
  for (QPlainTextEdit* memo : {Header_, Notiz_}) {
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memo, &QWidget::customContextMenuRequested, this, [this, memo](const QPoint& at) {
      QMenu menu;
      FillNotesMenu(menu);
      menu.exec(memo->mapToGlobal(at));
    });
  }
  // This signal also comes when the code sets the text, so such places raise Filling_ around the
  // change.
  connect(Notiz_, &QPlainTextEdit::textChanged, this, [this] { NotizChanged(); });
  // A note typed over minutes reaches the file, and so its journal of
  // unsaved changes, when the typing pauses: a crash or a power cut
  // meanwhile loses a moment's typing, not the note. Half-way through a long
  // operation on the file (a save lets events through) it waits for its end.
  NotesPause_ = new QTimer(this);
  NotesPause_->setSingleShot(true);
  NotesPause_->setInterval(kNotesPause);
  connect(NotesPause_, &QTimer::timeout, this, [this] {
    if (MainWindow().OperationHalfWay()) NotesPause_->start();
    else StoreOwnNotes();
  });
  Views_[dpNotizen] = Split_;

  // The view class decides which accessor finds a page: ListPage for these five, ColumnPage for
  // the three below, and nullptr from either for the rest. The page builders use the result
  // untested, so a page that changes its class here needs its builder changed too.
  for (int page : {dpAstro, dpSensitive, dpFixsterne, dpGesamtliste, dpTickliste})
    Views_[static_cast<size_t>(page)] = new TLineListView;
  for (int page : {dpAspekte, dpHalbsummen, dpAspektliste}) Views_[static_cast<size_t>(page)] = new TColumnView;
  Views_[dpElemente] = Elemente_ = new TElementPage;
  Views_[dpTraditional] = Tradition_ = new TTraditionPage;
  for (int page = dpAstro; page <= dpTickliste; ++page) Views_[static_cast<size_t>(page)]->setObjectName(kViewNames[page]);
  {
    QWidget* view = Views_[dpAspekte];
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
      QMenu menu;
      FillAspectMenu(menu);
      menu.exec(view->mapToGlobal(at));
    });
  }

  // Added in page order, which makes the tab index and the page number the same thing for
  // CurrentPage and FillPage.
  for (int page = 0; page <= dpTickliste; ++page)
    Tabs_->addTab(PageWithTools(page, Views_[static_cast<size_t>(page)]), kCaptions[page]);
  // Connected after the tabs are in, because adding the first one already makes it current and
  // would run PageChanged on a half-built window.
  connect(Tabs_, &QTabWidget::currentChanged, this, [this](int page) { PageChanged(page); });
  setWidget(Tabs_);

  // The scroll boxes of the painted pages take no focus: their keys come
  // through the invisible target, which stays focused across page switches.
  Dummy_ = new TScrollKeyTarget(Tabs_);
  Dummy_->OnKey = [this](int key) { return ScrollKey(key); };
  // The cast needs all five views to be scroll areas, and ScrollsByKeys has to name the same five.
  // As the boxes refuse the focus, a click on the painted area passes it to the key target by
  // hand.
  for (int page : {dpAspekte, dpHalbsummen, dpElemente, dpTraditional, dpAspektliste}) {
    auto* box = static_cast<QScrollArea*>(Views_[static_cast<size_t>(page)]);
    box->setFocusPolicy(Qt::NoFocus);
    OnWidgetEvent(box->widget(), QEvent::MouseButtonPress, [this](QEvent&) { FocusScrollTarget(); });
  }
  // The notes' edit commands in the main menu; filled afresh each time it opens.
  menBearbeiten_ = new QMenu("Notizen &bearbeiten", this);
  menBearbeiten_->setObjectName("menBearbeiten");
  connect(menBearbeiten_, &QMenu::aboutToShow, this, [this] {
    menBearbeiten_->clear();
    FillNotesMenu(*menBearbeiten_);
  });
  menBearbeiten_->menuAction()->setVisible(false);
}

void TTextForm::AttachStateKeepers()
{
  // The header's height is kept too; without a stored one it shows a few lines.
  const int lines = std::max(1, QFontMetrics(Header_->font()).lineSpacing());
  // Six text lines plus frame and a little air: a line spacing of 16 and a frame of 1 give 96 + 2
  // + 4 = 102. This has to come before the keeper is attached, so that a stored height can replace
  // it.
  Header_->resize(Header_->width(), 6 * lines + 2 * Header_->frameWidth() + 4);
  AttachExtBasis(Header_, 0, kSectionNotes, "Kopf", kEbFont | kEbHeight | kEbBoldDefault);
  AttachExtBasis(Notiz_, 0, kSectionNotes, "Text", kEbFont);
  for (const TFontKeeper& k : kFontKeepers) AttachExtBasis(Views_[static_cast<size_t>(k.Page)], 0, k.Section, k.Prefix, kEbFont);
  // Read after the keeper was attached, so it is the stored height if there was one. The split
  // waits for the first real resize, as the splitter has no usable height before. At a height of
  // 500 with a handle of 5 and a header of 102, the notes get 393.
  const int header = Header_->height();
  new TFirstResize(Split_, [this, header] {
    Split_->setSizes({header, std::max(0, Split_->height() - Split_->handleWidth() - header)});
  });
  // Done once in BuildControls already; the keeper may have set another font since, and the stops
  // are measured in that font.
  SetHeaderTabs();
}

// Runs on an accepted close and again from the destructor, so a second pass over the same controls
// has to be possible.
void TTextForm::ReleaseStateKeepers()
{
  // The window's own keeper takes those of its controls along.
  ReleaseExtBasis(this);
  ReleaseExtBasis(Header_);
  ReleaseExtBasis(Notiz_);
  for (const TFontKeeper& k : kFontKeepers) ReleaseExtBasis(Views_[static_cast<size_t>(k.Page)]);
}

void TTextForm::showEvent(QShowEvent* event)
{
  // Only the first show removes the tab, and as it is the last one the other indexes stay as they
  // are. QTabWidget does not delete a removed page, so the view stays valid for the builders and
  // for ReleaseStateKeepers.
  if (!Shown_) {
    Shown_ = true;
    // The tick list is not offered: the window shows the pages before it.
    if (Tabs_->count() > kDetailPageCount) Tabs_->removeTab(dpTickliste);
  }
  QMdiSubWindow::showEvent(event);
}

namespace {

bool ScrollsByKeys(int page)
{
  return page == dpAspekte || page == dpHalbsummen || page == dpElemente || page == dpTraditional ||
         page == dpAspektliste;
}

}  // namespace

QWidget* TTextForm::ScrollKeyTarget() const { return Dummy_; }

// The focus moves only while this is the active sub-window; otherwise a rebuild in the background
// would pull it away from the window the user is typing in.
void TTextForm::FocusScrollTarget()
{
  QMdiArea* area = mdiArea();
  if (area && area->activeSubWindow() == this && ScrollsByKeys(CurrentPage())) Dummy_->setFocus();
}

// False tells the key target that the page does not scroll this way. The column pages hand their
// column layout along; the element and dignity pages have none and pass nullptr.
bool TTextForm::ScrollKey(int key)
{
  const int page = CurrentPage();
  if (!ScrollsByKeys(page)) return false;
  auto* box = static_cast<QScrollArea*>(Views_[static_cast<size_t>(page)]);
  const TListLayout* columns = nullptr;
  if (page == dpAspekte || page == dpHalbsummen || page == dpAspektliste) columns = &ColumnPage(page)->Layout();
  return ScrollPageByKey(*box, key, box->height(), columns);
}

namespace {

// Tags the main window's tool-panel layout looks for.
constexpr int kHelpToolTag = -1000;
constexpr int kHeliocentricMarkTag = -900;

const char* const kToolPanelNames[kDetailPageCount + 1] = {
    "",          "pnToolNotizen", "pnToolAstroDetail", "pnToolAspekte",     "pnToolHalbsummen", "pnToolElemente",
    "pnToolTradition", "pnToolPunkte", "pnToolAspektStellen", "pnToolFixsterne", "pnToolGesamtliste", "pnToolTick"};

bool HasPlanetButton(int page)
{
  return page == dpAstro || page == dpAspekte || page == dpHalbsummen || page == dpAspektliste ||
         page == dpGesamtliste || page == dpTickliste;
}

// The aspect page is not listed although it shows a button with this caption: its button opens a
// menu and is made in the switch of PageWithTools.
bool HasOptionsButton(int page)
{
  return page == dpAstro || page == dpHalbsummen || page == dpElemente || page == dpTraditional ||
         page == dpSensitive || page == dpFixsterne || page == dpGesamtliste || page == dpTickliste;
}

}  // namespace

QWidget* TTextForm::PageWithTools(int page, QWidget* content)
{
  // The data page goes in without a tool panel, so its place in ToolPanels_ is never filled here
  // and loops over the panels have to start at the notes page.
  if (page == dpDaten) return content;
  auto* panel = new QFrame;
  panel->setObjectName(kToolPanelNames[page]);
  // Design height: the main window lays the panel out at its own height.
  panel->setFixedHeight(26);
  // The window stands beside the file window, narrower than most pages'
  // buttons in one row: they go on to a second row rather than out of sight.
  SetToolPanelWraps(*panel);
  ToolPanels_[static_cast<size_t>(page)] = panel;
  // No layout: the main window places the buttons whenever the panel resizes.
  TToolButtonRow row(panel);
  // Appends the page number to make names unique among the pages: "sbDruck" on page 3 becomes
  // "sbDruck3".
  const auto number = [page](const char* name) { return (QString::fromLatin1(name) + QString::number(page)).toLatin1(); };
  const auto button = [this, &row](const QByteArray& name, const QString& text, const QString& hint,
                                   std::function<void()> action) {
    QToolButton* b = row.Add(name.constData(), text, hint);
    b->setFocusPolicy(Qt::NoFocus);
    if (action) connect(b, &QToolButton::clicked, this, std::move(action));
    return b;
  };
  // A button whose menu is filled afresh each time it opens.
  const auto menuButton = [this, &button](const QByteArray& name, const QString& text, const QString& hint,
                                          std::function<void(QMenu&)> fill) {
    QToolButton* b = button(name, text, hint, nullptr);
    auto* menu = new QMenu(b);
    connect(menu, &QMenu::aboutToShow, this, [menu, fill] {
      menu->clear();
      fill(*menu);
    });
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    // Asked for after the menu is set, because a button with a menu can need more width. It only
    // grows, never shrinks.
    b->resize(std::max(b->width(), b->sizeHint().width()), b->height());
    return b;
  };

  button(number("sbDruck"), "Druck", "Druck - Strg+P", [this] { PrintPage(); });
  button(number("sbFont"), "Font", "Font", [this] { FontCommand(); });
  if (HasPlanetButton(page))
    button(number("sbPlaneten"), "Planeten", "Planetenauswahl - Alt+F2", [this] { PlanetSelectionCommand(); });
  if (HasOptionsButton(page))
    button(number("sbOptionen"), "Optionen", "Optionen - Alt+Enter", [this] { ShowPageOptions(); });
  switch (page) {
  case dpAstro:
    button("sbSaveAs2", "Speichern unter ...", "Speichern unter ... - Strg+S", [this] { SaveAstroDetailsRtf(); });
    break;
  case dpAspekte:
    button("sbAspektOrben", "Orben", "Aspektorben - Alt+1", [this] { AspectOrbCommand(); });
    menuButton("sbOptionen3", "Optionen", "Optionen - Alt+Enter", [this](QMenu& m) { FillAspectMenu(m); });
    // The two buttons form no exclusive group. SetAspectStaircase and ShowAspects set both from
    // the stored switch, so exactly one of them is down after either has run.
    sbListe_ = button("sbListe", "Aspekt-Liste", "Aspekt-Liste", [this] { SetAspectStaircase(false); });
    sbTreppe_ = button("sbTreppe", "Aspekt-Treppe", "Aspekt-Treppe", [this] { SetAspectStaircase(true); });
    for (QToolButton* b : {sbListe_, sbTreppe_}) b->setCheckable(true);
    break;
  case dpSensitive:
    menuButton("sbSort7", "Sortieren", "Sortieren", [this](QMenu& m) { FillSensitiveMenu(m); });
    break;
  case dpAspektliste:
    button("sbAspektOrben8", "Orben", "Aspektorben - Alt+1", [this] { AspectOrbCommand(); });
    menuButton("sbSort8", "Sortieren", "Sortieren", [this](QMenu& m) { FillAspectPlaceMenu(m); });
    break;
  case dpGesamtliste:
    // No action is passed, since the plain action has no parameter and these two need the new
    // checked state from the signal.
    sbSpalte10_ = button("sbSpalte10", "Spalten", "Spalten ein/ausschalten", nullptr);
    sbSort10_ = button("sbSort10", "Sortieren", "Sortieren", nullptr);
    for (QToolButton* b : {sbSpalte10_, sbSort10_}) b->setCheckable(true);
    // The settings take the buttons' state; the page then shows it.
    connect(sbSpalte10_, &QToolButton::clicked, this, [this](bool down) {
      if (TMainSettings* s = MainSettings()) s->OverallList.TwoColumns = down;
      BuildTotalList();
    });
    connect(sbSort10_, &QToolButton::clicked, this, [this](bool down) {
      if (TMainSettings* s = MainSettings()) s->OverallList.Sorted = down;
      BuildTotalList();
    });
    break;
  case dpTickliste: {
    // Two columns while the button is down; not stored.
    QToolButton* columns = button("sbSpalte11", "Spalten", "Spalten ein/ausschalten", nullptr);
    columns->setCheckable(true);
    connect(columns, &QToolButton::clicked, this, [this](bool down) {
      TickTwoColumns_ = down;
      BuildTickList();
    });
    break;
  }
  default:
    break;
  }
  // Pages 1 to 5 get the mark, stored at page - 1, so index 0 is the notes page.
  // ShowHeliocentricMark sets all five together and fills them in later; here the label is still
  // empty.
  if (page >= dpNotizen && page <= dpElemente) {
    auto* mark = new QLabel(panel);
    mark->setObjectName(QStringLiteral("stHelioz%1").arg(page));
    mark->setProperty("tag", kHeliocentricMarkTag);
    mark->setAlignment(Qt::AlignCenter);
    mark->setGeometry(row.Skip(25) + 4, 3, 25, 20);
    stHelioz_[static_cast<size_t>(page - 1)] = mark;
  }
  // The help button does nothing; the main window keeps it at the right end.
  button(number("sbHelp"), "?", "Hilfe - F1", nullptr)->setProperty("tag", kHelpToolTag);
  OnWidgetEvent(panel, QEvent::Resize, [panel](QEvent&) { MainWindow().ToolPanelResize(*panel); });

  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panel);
  layout->addWidget(content, 1);
  return holder;
}

void TTextForm::FillAspectPlaceMenu(QMenu& menu)
{
  TMainSettings* s = MainSettings();
  // A stored value outside 1 to 3 goes to the nearest end, just as BuildAspectPlaces does, so the
  // checked item is the order really shown: 0 checks the first, 7 the third.
  const int sort = s ? std::clamp<int>(s->Fonts.AspectPositionSort, 1, 3) : 1;
  const char* const items[3] = {"Sortieren nach &Planet", "Sortieren nach &Aspekt", "Sortieren nach &Grad"};
  for (int i = 1; i <= 3; ++i) {
    QAction* a = menu.addAction(items[i - 1], this, [this, i] { SetAspectPlaceSort(i); });
    a->setCheckable(true);
    a->setChecked(sort == i);
  }
}

// The cast gives nullptr for a page that has another kind of view, and the range test does the
// same for page numbers outside the array.
TLineListView* TTextForm::ListPage(int page) const
{
  return page >= 0 && page <= dpTickliste ? dynamic_cast<TLineListView*>(Views_[static_cast<size_t>(page)]) : nullptr;
}

TColumnView* TTextForm::ColumnPage(int page) const
{
  return page >= 0 && page <= dpTickliste ? dynamic_cast<TColumnView*>(Views_[static_cast<size_t>(page)]) : nullptr;
}

int TTextForm::CurrentPage() const { return Tabs_->currentIndex(); }

void TTextForm::ShowPage(int page)
{
  // The tick-list page is never offered: a stored page 11 opens the first.
  if (page < 0 || page >= kDetailPageCount) page = 0;
  // Setting the index that is already current sends no signal, so the page would stay unfilled; it
  // is filled directly instead.
  if (Tabs_->currentIndex() == page) PageChanged(page);
  else Tabs_->setCurrentIndex(page);
}

// Wraps at both ends. The remainder of a negative number is negative in C++, hence the added n:
// with 11 tabs, page 0 and step -1 give -1 + 11 = 10, and page 10 with step 1 gives 0. The count
// comes from the tab widget, so a removed tick list is not reached.
void TTextForm::NextPage(int step)
{
  const int n = Tabs_->count();
  Tabs_->setCurrentIndex(((CurrentPage() + step) % n + n) % n);
}

void TTextForm::PageChanged(int page)
{
  if (page < 0) return;
  SetHelpContextAll(this, kHelpContexts[page]);
  // Drops the callback of the aspect page on every change of page; ShowAspects sets it again if
  // that page is the one being filled.
  if (CParameter* p = Parameter()) p->DetailsNotify = nullptr;
  if (!Horoscope_) return;
  menBearbeiten_->menuAction()->setVisible(page == dpNotizen);
  try {
    FillPage(page);
  } catch (const EEphemerisError& e) {
    // A moment beyond the ephemeris files: the page shows what can be
    // computed and says, once for the horoscope, what it leaves out.
    LeftOutSaid_.Report(*Horoscope_, "die Details zeigen", e.what(), this);
    FillPage(page);
  }
}

void TTextForm::FillPage(int page)
{
  switch (page) {
  case dpDaten: FillDaten(); break;
  // Only the read-only state is brought up to date. The text is not loaded here: SetHoroskop
  // clears it and SetNotes puts it in.
  case dpNotizen: UpdateNotesEditable(); break;
  case dpAstro: BuildAstroDetails(); break;
  case dpAspekte: ShowAspects(); break;
  case dpHalbsummen: ShowHalfSums(); break;
  // The pointer is handed over at every fill, because SetHoroskop resets it to nullptr in both
  // table pages.
  case dpElemente:
    Elemente_->SetHoroskop(Horoscope_.get());
    Elemente_->Build();
    break;
  case dpTraditional:
    Tradition_->SetHoroskop(Horoscope_.get());
    Tradition_->ShowTradition();
    break;
  case dpSensitive: BuildSensitivePoints(); break;
  case dpAspektliste: BuildAspectPlaces(); break;
  case dpFixsterne: BuildFixedStars(); break;
  case dpGesamtliste: BuildTotalList(); break;
  case dpTickliste: BuildTickList(); break;
  default: break;
  }
}

void TTextForm::RebuildPage() { PageChanged(CurrentPage()); }

// --- horoscope and data fields -----------------------------------------------------------

void TTextForm::SetHoroskop(std::unique_ptr<THorBasis> horoscope)
{
  // Has to be the first step: the notes belong to the record of the old horoscope, and OwnFile
  // finds that record through Horoscope_.
  if (Horoscope_ && IsNotesModified()) StoreOwnNotes();
  SetNotesModified(false);
  // These two pages keep bare pointers to the horoscope freed below, and a paint event in between
  // would follow them.
  Elemente_->SetHoroskop(nullptr);
  Tradition_->SetHoroskop(nullptr);
  // Another horoscope is told again which points it leaves out.
  if (!Horoscope_ || !Horoscope_->IsSameHoroscope(horoscope.get())) LeftOutSaid_.Forget();
  FreeOwnedHoroscope(Horoscope_);
  Horoscope_ = std::move(horoscope);
  // Clearing the memo sends textChanged. Without the flag NotizChanged would take it for typing.
  Filling_ = true;
  Header_->clear();
  Notiz_->clear();
  Filling_ = false;
  NotesLength_ = 0;
  // A null horoscope is allowed: the two memos are cleared, and the rebuild below returns before
  // it fills a page.
  if (Horoscope_) {
    // The window follows the horoscope's own mode; the switch remembers it.
    if (TMainSettings* s = MainSettings()) s->Fonts.Heliocentric = Horoscope_->IsHeliocentric();
    if (const auto* selection = ChartPointSelection(0)) Horoscope_->ApplyPointSelection(*selection);
    Horoscope_->RecomputePointsLeftOutByTheRecord();
    Horoscope_->SetStored(1);
    setWindowTitle(QString::fromStdString("Details : " + Horoscope_->DisplayName()));
    std::vector<std::string> info;
    Horoscope_->AddInfoLines(info);
    std::string text;
    for (size_t i = 0; i < info.size(); ++i) text += (i ? "\n" : "") + info[i];
    Header_->setPlainText(QString::fromStdString(text));
  }
  ShowHeliocentricMark();
  SetNotesModified(false);
  // Makes FillDaten read the fields anew; otherwise the data page would go on showing the previous
  // horoscope.
  PageLoaded_ = false;
  UpdateNotesEditable();
  RebuildPage();
}

void TTextForm::FillDaten()
{
  // Once filled, the fields are left alone when the user comes back to the tab. SetHoroskop and
  // RefreshViews reset the mark when the values may have changed.
  if (PageLoaded_ || !Horoscope_) return;
  // Holds EditChanged off until all fields carry the values of this horoscope, so that a
  // half-filled set cannot be written to the record.
  WriteBack_ = false;
  THorBasis& h = *Horoscope_;
  Edits_[0]->setText(QString::fromStdString(h.GetNachname()));
  Edits_[1]->setText(QString::fromStdString(h.GetVorname()));
  Edits_[2]->setText(QString::fromStdString(h.GetSource()));
  // Codes count from 1 and their edits from 3: edit 3 shows code 1, edit 8 shows code 6.
  for (int i = 0; i < 6; ++i) Edits_[static_cast<size_t>(3 + i)]->setText(QString::fromStdString(h.GetCode(i + 1)));
  stVarHorArt_->setText(QString::fromStdString(h.GetFullKindTitle(-255)));
  const bool known = h.IsPlaceKnown();
  const QString colour = known ? "color: black" : "color: grey";
  stOrt_->setStyleSheet(colour);
  stGeoPos_->setStyleSheet(colour);
  stVarOrt_->setText(known ? QString::fromStdString(h.GetOrt().GetName()) : QString());
  stVarGeoPos_->setText(known ? QString::fromStdString(FormatLongitude(h.GetOrt().GetLongitude()) + "   " +
                                                       FormatLatitude(h.GetOrt().GetLatitude()))
                              : QString());
  const bool filed = Horoskope().HasFile(&h);
  for (QLineEdit* e : Edits_) e->setEnabled(filed);
  // An index code takes no more letters than its file keeps.
  CHorDatei* own = OwnFile();
  const int codeLength = own ? TypedFieldLength(*own, tfIndexCode) : 0;
  // Without an own file, or without a positive length from it, the limit goes back to 32767, the
  // usual one of a QLineEdit. This undoes a shorter limit left by the horoscope shown before.
  for (size_t i = 3; i < Edits_.size(); ++i) Edits_[i]->setMaxLength(codeLength > 0 ? codeLength : 32767);
  WriteBack_ = true;
  PageLoaded_ = true;
}

TEditForm* TTextForm::FileWindow() const
{
  return dynamic_cast<TEditForm*>(MainWindow().FindChildWindow(fcActiveOrLast, ckFile));
}

void TTextForm::EditChanged(int field)
{
  if (!WriteBack_ || !Horoscope_) return;
  TEditForm* file = FileWindow();
  // The second test matters as much as the first: position and record below refer to the
  // horoscope's own file, and the file window may be showing a different one.
  if (!file || !FileWindowHasOwnFile()) return;
  // The field shows at once what the file keeps of the typing.
  QLineEdit* edit = Edits_[static_cast<size_t>(field)];
  TTypedLosses losses;
  const QString typed = edit->text();
  const QString kept = AsKept(*file->Datei(), typed, field <= 1 ? tfName : field == 2 ? tfSource : tfIndexCode, losses);
  if (kept != typed) {
    // The caret stays behind the same letter.
    const qsizetype lettersBefore = typed.left(edit->cursorPosition()).toStdU32String().size();
    // The caret counts UTF-16 units, while replacement goes letter by letter. So the letters
    // before the caret are counted in the old text and turned back into units in the new one.
    // After "a" and one letter beyond FFFF the caret stands at 3, which is two letters; if that
    // letter is kept as "?", it goes to 2.
    const std::u32string letters = kept.toStdU32String();
    edit->setText(kept);
    edit->setCursorPosition(static_cast<int>(
        QString::fromStdU32String(letters.substr(0, std::min<size_t>(static_cast<size_t>(lettersBefore), letters.size()))).size()));
    ReportTypedLosses(*file->Datei(), losses);
  }
  const std::string text = edit->text().toStdString();
  // The horoscope's own record, which the file window need not have as its
  // current entry (the window shows a chart's horoscope).
  int32_t position = -1;
  std::string name;
  Horoskope().GetFilePosition(Horoscope_.get(), position, name);
  // Both names are written whichever of them was edited, as the calls take the pair, first name
  // first. The record and the horoscope in memory are changed together so that they do not drift
  // apart.
  if (field <= 1) {
    file->SetRecordNames(position, Edits_[1]->text().toStdString(), Edits_[0]->text().toStdString());
    Horoscope_->SetNames(Edits_[1]->text().toStdString(), Edits_[0]->text().toStdString());
  } else if (field == 2) {
    file->SetRecordSource(position, text);
    Horoscope_->SetSource(text);
  } else {
    // Field 3 is index code 1, field 8 is code 6.
    file->SetRecordIndexCode(position, text, field - 2);
    Horoscope_->SetCode(field - 2, text);
  }
}

// --- notes -------------------------------------------------------------------------------

CHorDatei* TTextForm::OwnFile() const
{
  if (!Horoscope_) return nullptr;
  auto* window = dynamic_cast<IFileWindow*>(MainWindow().FindChildWindow(fcActiveOrLast, ckFile));
  CHorDatei* file = window ? window->Datei() : nullptr;
  if (!file) return nullptr;
  // Starts at -1 so that a horoscope without a position fails the range test below. The file
  // counts as the horoscope's own only if the position lies inside it and the names agree. The
  // pointer belongs to the file window and is fetched again for each use.
  int32_t position = -1;
  std::string name;
  Horoskope().GetFilePosition(Horoscope_.get(), position, name);
  return position >= 0 && position <= file->LastPosition() && SameFileName(name, file->GetFileName()) ? file : nullptr;
}

bool TTextForm::FileWindowHasOwnFile() const { return OwnFile() != nullptr; }

bool TTextForm::NotesEditable() const { return FileWindowHasOwnFile(); }

// The file window can change its file while this window is in the background, so the answer is
// worked out again at every activation and not only when the horoscope is set.
void TTextForm::UpdateNotesEditable()
{
  const bool editable = Horoscope_ && Horoskope().HasFile(Horoscope_.get()) && FileWindowHasOwnFile();
  Notiz_->setReadOnly(!editable);
}

void TTextForm::StoreOwnNotes()
{
  // Stopped first, so that a pause still running does not come back for notes stored here. The
  // modified mark decides the rest: after a store it is clear, and the next call from the timer, a
  // loss of activation or a close returns at once.
  NotesPause_->stop();
  if (!Horoscope_ || !IsNotesModified()) return;
  if (CHorDatei* file = OwnFile()) {
    int32_t position = -1;
    std::string name;
    Horoskope().GetFilePosition(Horoscope_.get(), position, name);
    // The header lines go along with the text, because StoreNotes takes both for the record.
    const std::vector<std::string> header = GetHeaderLines();
    file->StoreNotes(position, NotesText(), &header);
  }
  SetNotesModified(false);
}

void TTextForm::NotizChanged()
{
  if (Filling_) return;
  // Comes before the length is taken, as it may change the text. It raises Filling_ for its own
  // edits, so this handler does not call itself through them.
  KeepTypedNoteAsStored();
  const int length = static_cast<int>(Notiz_->toPlainText().size());
  if (length > kNotesLimit) {
    ConfirmBox("Der eingegebene Text ist zu groß! Er wird jetzt gekürzt!", mtInformation, mbOK);
    Filling_ = true;
    Notiz_->setPlainText(Notiz_->toPlainText().left(kNotesCut));
    Filling_ = false;
    // Setting plain text clears the modified mark, and StoreOwnNotes would then skip the shortened
    // note.
    Notiz_->document()->setModified(true);
    QTextCursor cursor = Notiz_->textCursor();
    cursor.movePosition(QTextCursor::End);
    Notiz_->setTextCursor(cursor);
  } else if (Notiz_->document()->isModified() && length > NotesLength_ && length > kNotesWarn) {
    ConfirmBox("Der eingegebene Text wird zu groß! Beim Abspeichern kann es zu Textverlust kommen!", mtInformation,
               mbOK);
  }
  // Measured again because the text may have been cut. The next change is compared with this
  // value, so the warning comes only while the note grows and not when text is deleted.
  NotesLength_ = static_cast<int>(Notiz_->toPlainText().size());
  // Starting a running timer begins its interval anew, so the store happens only after a full
  // second without a change.
  if (IsNotesModified()) NotesPause_->start();
}

void TTextForm::KeepTypedNoteAsStored()
{
  // Read-only notes and notes without an own file are left as they are: there is no file whose
  // code page could decide.
  CHorDatei* file = Notiz_->isReadOnly() ? nullptr : OwnFile();
  if (!file) return;
  TTypedLosses losses;
  const QString typed = Notiz_->toPlainText();
  const QString kept = AsKept(*file, typed, tfNote, losses);
  if (kept == typed) return;
  // Letter by letter, from the end, so that the caret and the undo steps
  // stay with the text around them.
  const QList<uint> was = typed.toUcs4(), now = kept.toUcs4();
  // With different lengths no letter can be matched to its replacement, so the whole text is
  // exchanged. That costs the undo steps and sends the caret to the end; the modified mark has to
  // be set again by hand.
  if (was.size() != now.size()) {
    Filling_ = true;
    Notiz_->setPlainText(kept);
    Notiz_->document()->setModified(true);
    Notiz_->moveCursor(QTextCursor::End);
    Filling_ = false;
    ReportTypedLosses(*file, losses);
    return;
  }
  struct TSpan {
    qsizetype Position, Length;  // in the memo's text
    char32_t Kept;
  };
  std::vector<TSpan> spans;
  qsizetype position = 0;
  for (qsizetype i = 0; i < was.size(); ++i) {
    // Cursor positions count UTF-16 units, and a letter beyond FFFF takes two. In "a", such a
    // letter, "b" the positions are therefore 0, 1 and 3.
    const qsizetype length = was[i] > 0xFFFF ? 2 : 1;
    if (was[i] != now[i]) spans.push_back({position, length, static_cast<char32_t>(now[i])});
    position += length;
  }
  Filling_ = true;
  QTextCursor cursor(Notiz_->document());
  // One edit block makes all replacements a single undo step.
  cursor.beginEditBlock();
  // From the last span to the first: a replacement may be shorter than what it replaces, which
  // moves everything behind it, while the positions before it stay right.
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
    cursor.setPosition(static_cast<int>(it->Position));
    cursor.setPosition(static_cast<int>(it->Position + it->Length), QTextCursor::KeepAnchor);
    cursor.insertText(QString::fromUcs4(&it->Kept, 1));
  }
  cursor.endEditBlock();
  Filling_ = false;
  ReportTypedLosses(*file, losses);
}

void TTextForm::SetHeaderTabs()
{
  TMainSettings* s = MainSettings();
  if (!s) return;
  // Each column of the header lines as wide as its widest piece and a "W".
  const QFontMetrics metrics(Header_->font());
  std::array<int, 10> widths{};
  const std::vector<std::string>& entries = s->Notes.HeaderLines;
  // Entry 0 is passed over. The last piece of a line has no tab after it and needs no stop, and
  // columns from the eleventh on are ignored. Column widths of 60 and 40 give stops at 60 and 100.
  for (size_t i = 1; i < entries.size(); ++i) {
    const QStringList pieces = QString::fromStdString(entries[i]).split('\t');
    for (int k = 0; k + 1 < pieces.size() && k < 10; ++k)
      widths[static_cast<size_t>(k)] = std::max(widths[static_cast<size_t>(k)], metrics.horizontalAdvance(pieces[k] + "W"));
  }
  QList<QTextOption::Tab> tabs;
  qreal stop = 0;
  for (int w : widths) {
    // Each measured column includes the width of a "W" and is not 0, so 0 marks the end of the
    // columns in use.
    if (w == 0) break;
    stop += w;
    tabs << QTextOption::Tab(stop, QTextOption::LeftTab);
  }
  if (tabs.isEmpty()) return;
  QTextOption option = Header_->document()->defaultTextOption();
  option.setTabs(tabs);
  Header_->document()->setDefaultTextOption(option);
}

void TTextForm::ClearNotes()
{
  Filling_ = true;
  Notiz_->clear();
  Filling_ = false;
  NotesLength_ = 0;
}

void TTextForm::SetNotes(const std::string& text)
{
  Filling_ = true;
  Notiz_->setPlainText(QString::fromStdString(text));
  Filling_ = false;
  // Keeps the loaded length as the starting point, so a long note that is merely opened does not
  // count as having grown.
  NotesLength_ = static_cast<int>(Notiz_->toPlainText().size());
}

void TTextForm::SetNotesModified(bool modified) { Notiz_->document()->setModified(modified); }

std::string TTextForm::NotesText() const { return Notiz_->toPlainText().toStdString(); }

bool TTextForm::IsNotesModified() const { return Notiz_->document()->isModified(); }

// A text document has at least one block, so an empty header gives one empty line and not an empty
// list.
std::vector<std::string> TTextForm::GetHeaderLines() const
{
  std::vector<std::string> lines;
  for (QTextBlock b = Header_->document()->begin(); b.isValid(); b = b.next()) lines.push_back(b.text().toStdString());
  return lines;
}

// Leaving the window stores the notes, so the record is up to date before another window works on
// it. On return, both the read-only state and the focus may be out of date and are set again.
void TTextForm::ActivationChanged(bool active)
{
  if (active) {
    MainWindow().ChildWindowActivated(this);
    UpdateNotesEditable();
    FocusScrollTarget();
  } else {
    StoreOwnNotes();
  }
}

void TTextForm::closeEvent(QCloseEvent* event)
{
  StoreOwnNotes();
  QMdiSubWindow::closeEvent(event);
  // Stored at once: the window itself goes only later.
  if (event->isAccepted()) ReleaseStateKeepers();
}

void TTextForm::SetDefaultBounds()
{
  const QRect area = MainWindow().GetClientArea();
  if (area.isEmpty()) return;
  // Two thirds of the area, or less if the estimated text line needs less, but not below half. At
  // a width of 1200 that is 800; a text of 700 gives 700, one of 500 gives 600, and one of 900
  // leaves 800.
  int width = area.width() * 2 / 3;
  const QFontMetrics m(font());
  const int text = 24 * m.horizontalAdvance('0') + 3 * m.horizontalAdvance('W') + 7 * m.horizontalAdvance('I') +
                   style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 20;
  if (text < width) width = std::max(text, area.width() / 2);
  // QRect::right() is the last column inside the area, hence the + 1 to bring the window flush
  // with the right edge.
  setGeometry(area.right() + 1 - width, area.top(), width, area.height());
}

// --- pages -------------------------------------------------------------------------------

void TTextForm::ApplyPlanetSelection()
{
  if (!Horoscope_) return;
  // A null selection leaves the points of the horoscope as they are.
  if (const auto* selection = ChartPointSelection(0)) Horoscope_->ApplyPointSelection(*selection);
  const int page = CurrentPage();
  if (page == dpDaten) stVarHorArt_->setText(QString::fromStdString(Horoscope_->GetFullKindTitle(-255)));
  // Data, notes, sensitive points and fixed stars are not rebuilt for a new selection; on the data
  // page only the kind title above is renewed.
  if (page >= dpAstro && page != dpSensitive && page != dpFixsterne) RebuildPage();
}

void TTextForm::RefreshViews()
{
  if (!Horoscope_) return;
  if (const auto* selection = ChartPointSelection(0)) Horoscope_->ApplyPointSelection(*selection);
  ShowHeliocentricMark();
  // The horoscope's data may have changed as well, so the data page has to read its fields again
  // instead of relying on the earlier fill.
  PageLoaded_ = false;
  RebuildPage();
}

void TTextForm::RefreshAspectPages()
{
  if (CurrentPage() == dpAspekte || CurrentPage() == dpAspektliste) RebuildPage();
}

void TTextForm::BuildAstroDetails()
{
  TMainSettings* s = MainSettings();
  if (!s || !Horoscope_) return;
  ListPage(dpAstro)->SetLines(BuildAstroDetailLines(*Horoscope_, s->AstronomicalDetails), true);
  if (const int system = AstroDetailsAxesOnlySystem(*Horoscope_, s->AstronomicalDetails))
    UndefinedHouses_.Report(system, this);
}

void TTextForm::ShowAspects()
{
  TMainSettings* s = MainSettings();
  if (!s || !Horoscope_) return;
  // Lets a change made elsewhere redraw this page. The lambda tests the page itself, and
  // PageChanged and the destructor remove it, as it holds this window.
  if (CParameter* p = Parameter()) p->DetailsNotify = [this] {
      if (CurrentPage() == dpAspekte) ShowAspects();
    };
  const TAspectListSettings& a = s->AspectLists;
  sbTreppe_->setChecked(a.Staircase);
  sbListe_->setChecked(!a.Staircase);
  if (a.Staircase) {
    std::vector<std::string> lines;
    BuildAspectGridText(Horoscope_.get(), a.Positions, a.WithOrbs, false, lines, true);
    if (a.Extra) AppendStaircaseOrbTable(*Horoscope_, a.OppositeAxis, a.Positions ? 1 : 0, a.WithOrbs, lines);
    // Counts the points the grid has to show. Unless opposite axes are wanted, the second end of
    // an axis pair is left out: twelve selected points that include one such pair give 11.
    int points = 0;
    for (int i = 1; i <= 39; ++i)
      points += Horoscope_->IsPointSelected(i) && (a.OppositeAxis || !IsSecondOfAxisPair(i, Horoscope_.get()));
    ColumnPage(dpAspekte)->SetGridLines(lines, a.Positions ? 1 : 0, points, a.WithOrbs, a.Extra);
  } else {
    ColumnPage(dpAspekte)->SetLines(BuildAspectListLines(*Horoscope_, {a.OppositeAxis, a.WithOrbs}), 1.2, true, true);
  }
}

void TTextForm::SetAspectStaircase(bool on)
{
  TMainSettings* s = MainSettings();
  if (!s) return;
  // A click on the button already down must leave it down.
  sbTreppe_->setChecked(s->AspectLists.Staircase);
  sbListe_->setChecked(!s->AspectLists.Staircase);
  // Choosing the form already shown ends here: the buttons have just been put right, and there is
  // nothing to rebuild or announce.
  if (s->AspectLists.Staircase == on) return;
  s->AspectLists.Staircase = on;
  if (Horoscope_) ShowAspects();
  // The setting is shared, so whoever registered for it is told after this window has redrawn.
  if (CParameter* p = Parameter(); p && p->PairNotify) p->PairNotify();
}

void TTextForm::ToggleAspectOption(int which)
{
  TMainSettings* s = MainSettings();
  if (!s) return;
  TAspectListSettings& a = s->AspectLists;
  // The positions and the orb table belong to the staircase only.
  if ((which == 1 || which == 3) && !a.Staircase) return;
  // A reference into the settings, so flipping it stores the choice. 1 means the positions and 2
  // the actual orbs; any other number ends up at the orb table.
  bool& flag = which == 1 ? a.Positions : which == 2 ? a.WithOrbs : a.Extra;
  flag = !flag;
  if (Horoscope_) ShowAspects();
  if (CParameter* p = Parameter(); p && p->PairNotify) p->PairNotify();
}

void TTextForm::HeliocentricCommand()
{
  TMainSettings* s = MainSettings();
  if (!s || !Horoscope_) return;
  // The setting and the horoscope are switched together. The point selection is applied
  // afterwards, and that call also rebuilds the page where it depends on the selection.
  s->Fonts.Heliocentric = !s->Fonts.Heliocentric;
  Horoscope_->SetHeliocentric(s->Fonts.Heliocentric);
  ShowHeliocentricMark();
  ApplyPlanetSelection();
}

void TTextForm::ShowHeliocentricMark()
{
  const QString text = Horoscope_ && Horoscope_->IsHeliocentric() ? QString::fromStdString(GetKindName(27)) : QString();
  // The five labels carry the same text, so the first one answers for all and an unchanged mark
  // costs no new layout.
  if (stHelioz_[0]->text() == text) return;
  for (QLabel* label : stHelioz_) {
    label->setText(text);
    // Labels only grow. When the text is taken away they keep their width, so the panels need no
    // new arrangement in that case.
    if (!text.isEmpty()) label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
  }
  if (!text.isEmpty())
    for (int page = dpNotizen; page <= dpElemente; ++page) MainWindow().ToolPanelResize(*ToolPanels_[static_cast<size_t>(page)]);
}

void TTextForm::BuildAspectPlaces()
{
  TMainSettings* s = MainSettings();
  if (!s || !Horoscope_) return;
  const int sort = std::clamp<int>(s->Fonts.AspectPositionSort, 1, 3);
  ColumnPage(dpAspektliste)->SetLines(BuildAspectPlaceLines(*Horoscope_, sort), 1.2, true, true);
}

void TTextForm::SetAspectPlaceSort(int sort)
{
  TMainSettings* s = MainSettings();
  // The value already set needs no rebuild. The sort menu offers 1 to 3, which fits the byte it is
  // stored in.
  if (!s || s->Fonts.AspectPositionSort == sort) return;
  s->Fonts.AspectPositionSort = static_cast<uint8_t>(sort);
  BuildAspectPlaces();
}

void TTextForm::ShowHalfSums()
{
  TMainSettings* s = MainSettings();
  if (!s || !Horoscope_) return;
  const TMidpointSettings& m = s->Midpoints;
  const double n = HalfSumAxes(m);
  // View 0 is the tree, the only form that uses the orb. Other values choose a list form, with
  // anything above 3 treated as 3; PrintPage limits its heading in the same way.
  if (m.View == 0)
    ColumnPage(dpHalbsummen)->SetTreeLines(BuildHalfSumTreeLines(*Horoscope_, n, HalfSumOrb(m)));
  else
    ColumnPage(dpHalbsummen)->SetLines(BuildHalfSumListLines(*Horoscope_, std::min<int>(m.View, 3), m.Sorted, n), 1.4);
}

void TTextForm::BuildSensitivePoints()
{
  TMainSettings* s = MainSettings();
  if (!s || !Horoscope_) return;
  ListPage(dpSensitive)->SetLines(BuildSensitivePointLines(*Horoscope_, std::clamp<int>(s->Fonts.SensitivePointSort, 1, 4)),
                                  false);
}

void TTextForm::BuildFixedStars()
{
  TMainSettings* s = MainSettings();
  if (!s || !Horoscope_) return;
  TFixsternListe stars;
  // The page is emptied when the catalogue cannot be read, so that stars of an earlier horoscope
  // do not stay on view.
  if (!LoadStars(stars)) {
    ListPage(dpFixsterne)->SetLines({}, false);
    return;
  }
  ListPage(dpFixsterne)->SetLines(
      BuildFixedStarLines(*Horoscope_, stars, s->Fonts.FixedStarMaxLatitude, s->Fonts.FixedStarMinMagnitude), false);
}

void TTextForm::BuildTotalList()
{
  TMainSettings* s = MainSettings();
  if (!s || !Horoscope_) return;
  TFixsternListe stars;
  // Show[6] is tested first, so a catalogue that cannot be read is not reported while the list
  // leaves the stars out. The star list has to live until the lines are built, as only its address
  // is passed on.
  const bool haveStars = s->OverallList.Show[6] && LoadStars(stars);
  TLineListView* view = ListPage(dpGesamtliste);
  // The buttons follow the settings here. They react to clicked, which setChecked does not send,
  // so this does not start another build.
  sbSort10_->setChecked(s->OverallList.Sorted);
  sbSpalte10_->setChecked(s->OverallList.TwoColumns);
  view->SetTwoColumns(s->OverallList.TwoColumns);
  // A missing group file lists no group points, without a message.
  const std::vector<TGroupPoint> groups = s->OverallList.Show[5] ? ReadGroupPoints() : std::vector<TGroupPoint>();
  view->SetLines(BuildTotalListLines(*Horoscope_, s->OverallList, haveStars ? &stars : nullptr, groups), false);
  if (const int system = TotalListAxesOnlySystem(*Horoscope_, s->OverallList)) UndefinedHouses_.Report(system, this);
}

void TTextForm::BuildTickList()
{
  if (!Horoscope_) return;
  TLineListView* view = ListPage(dpTickliste);
  view->SetTwoColumns(TickTwoColumns_);
  // Nothing computes tick lists: the page stays empty.
  view->SetLines({}, false);
}

bool TTextForm::LoadStars(TFixsternListe& stars)
{
  std::string error;
  if (LoadStarCatalogue(stars, {}, &error)) return true;
  // A missing catalogue leaves the stars out; it is reported once.
  if (!StarErrorShown_) {
    // Set once per window and not reset, so later rebuilds of the star pages stay quiet. It is set
    // before the box opens, which keeps a rebuild during the message from opening a second one.
    StarErrorShown_ = true;
    ConfirmBox(error, mtError, mbOK);
  }
  return false;
}

void TTextForm::GotoGesamtlistePosition(double dial, double longitude)
{
  TMainSettings* s = MainSettings();
  if (!s || CurrentPage() != dpGesamtliste || !s->OverallList.Sorted) return;
  // The position belongs to a dial of a certain size and is only meaningful if the list is sorted
  // by the same one.
  if (static_cast<double>(s->OverallList.Divisor) != dial) return;
  TLineListView* view = ListPage(dpGesamtliste);
  const int i = TotalListJumpIndex(view->Lines(), longitude, s->OverallList.Divisor);
  // Leaves five rows visible above the target: index 20 puts row 15 at the top, and indexes below
  // 6 start the list at row 0. An index past the last line selects no row, given as -1.
  view->SetTopRow(i < 6 ? 0 : i - 5);
  view->SetCurrentRow(i < static_cast<int>(view->Lines().size()) ? i : -1);
  if (i >= static_cast<int>(view->Lines().size())) view->SetTopRow(i - 5);
}

void TTextForm::ShowPageOptions()
{
  TDetailDialogHooks& hooks = DetailDialogHooks();
  TMainSettings* s = MainSettings();
  // Alt+Enter arrives here on every page. Data, notes, aspects and the aspect list have no dialog
  // and fall through to the default.
  switch (CurrentPage()) {
  case dpAstro:
    if (s) {
      TdlgDetails dialog(s->AstronomicalDetails, this);
      if (RunDetailsDialog(dialog)) BuildAstroDetails();
    }
    break;
  case dpHalbsummen:
    if (s) {
      TdlgHalbsummen dialog(s->Midpoints, this);
      RunHalfSumDialog(dialog);
      // The midpoint page is rebuilt whatever the dialog answers, unlike the pages that first test
      // the result.
      ShowHalfSums();
    }
    break;
  case dpGesamtliste:
    if (s) {
      TdlgGesamtliste dialog(s->OverallList, this);
      if (RunTotalListDialog(dialog)) BuildTotalList();
    }
    break;
  case dpElemente:
    if (CParameter* p = Parameter())
      if (TDisplayState* d = DisplayStateOf(*p)) {
        TdlgElementParam dialog(d->Weights, p->PlanetTable, this);
        if (RunElementParamDialog(dialog)) RebuildPage();
      }
    break;
  case dpTraditional:
    if (CParameter* p = Parameter()) {
      TdlgTradition dialog(p->Main.Tradition, p->PlanetTable, this);
      if (RunTraditionDialog(dialog)) {
        // Has to come before the rebuild, which lays the table out: the changed settings alone do
        // not tell the table that its lines are out of date.
        Tradition_->Table().MarkForRebuild();
        RebuildPage();
      }
    }
    break;
  case dpSensitive:
    if (hooks.SensitivePoints && hooks.SensitivePoints(this)) BuildSensitivePoints();
    break;
  case dpFixsterne:
    if (hooks.FixedStars && hooks.FixedStars(this)) BuildFixedStars();
    break;
  case dpTickliste: {
    TdlgTickliste dialog(this);
    if (RunTickListDialog(dialog)) BuildTickList();
    break;
  }
  default:
    break;
  }
}

QWidget* TTextForm::PageFontControl(int page) const
{
  // A click on a menu or button can take the focus away from the header, so the window's last
  // focus widget is asked as well. In every other case the command is meant for the notes.
  if (page == dpNotizen) return Header_->hasFocus() || focusWidget() == Header_ ? Header_ : Notiz_;
  return page > dpNotizen && page <= dpTickliste ? Views_[static_cast<size_t>(page)] : nullptr;
}

void TTextForm::FontCommand()
{
  const int page = CurrentPage();
  QWidget* control = PageFontControl(page);
  if (!control) return;
  RunFontCommand(control);
  // Tab stops are kept in pixels and have to be measured again in the new font.
  if (control == Header_) SetHeaderTabs();
  if (page == dpTraditional) Tradition_->Table().MarkForRebuild();
  // Row heights and column stops follow the font.
  if (page >= dpAstro) RebuildPage();
}

void TTextForm::PlanetSelectionCommand()
{
  static const int kPages[] = {dpAstro, dpAspekte, dpHalbsummen, dpAspektliste, dpGesamtliste, dpTickliste};
  // The shortcut works on every page, so the pages that use the selection are checked here. They
  // are the same ones that HasPlanetButton gives a button.
  if (std::find(std::begin(kPages), std::end(kPages), CurrentPage()) == std::end(kPages)) return;
  if (DetailDialogHooks().PlanetSelection && DetailDialogHooks().PlanetSelection(this)) ApplyPlanetSelection();
}

void TTextForm::AspectOrbCommand()
{
  if (CurrentPage() != dpAspekte && CurrentPage() != dpAspektliste) return;
  // Without a horoscope the dialog opens with the radix group.
  const int group = Horoscope_ ? AspectGroupFor(Horoscope_.get(), nullptr, false) : static_cast<int>(agRadix);
  if (DetailDialogHooks().AspectOrbs) DetailDialogHooks().AspectOrbs(this, group);
  RebuildPage();
}

void TTextForm::FillAspectMenu(QMenu& menu)
{
  TMainSettings* s = MainSettings();
  if (!s) return;
  const TAspectListSettings& a = s->AspectLists;
  QAction* liste = menu.addAction("Liste", this, [this] { SetAspectStaircase(false); });
  QAction* treppe = menu.addAction("Treppe", this, [this] { SetAspectStaircase(true); });
  menu.addSeparator();
  QAction* positionen = menu.addAction("Positionen", this, [this] { ToggleAspectOption(1); });
  QAction* istOrben = menu.addAction("Ist-Orben", this, [this] { ToggleAspectOption(2); });
  QAction* orben = menu.addAction("Orben", this, [this] { ToggleAspectOption(3); });
  for (QAction* action : {liste, treppe, positionen, istOrben, orben}) action->setCheckable(true);
  liste->setChecked(!a.Staircase);
  treppe->setChecked(a.Staircase);
  positionen->setChecked(a.Positions);
  istOrben->setChecked(a.WithOrbs);
  orben->setChecked(a.Extra);
  // Matches the test in ToggleAspectOption, which ignores these two options outside the staircase.
  positionen->setEnabled(a.Staircase);
  orben->setEnabled(a.Staircase);
}

void TTextForm::FillSensitiveMenu(QMenu& menu)
{
  TMainSettings* s = MainSettings();
  if (!s) return;
  static const char* const kItems[] = {"&Unsortiert", "Sortieren nach &Name", "Sortieren nach &Wert",
                                       "Sortieren nach &Formel"};
  for (int sort = 1; sort <= 4; ++sort) {
    QAction* item = menu.addAction(kItems[sort - 1], this, [this, sort] { SetSensitivePointSort(sort); });
    item->setCheckable(true);
    item->setChecked(s->Fonts.SensitivePointSort == sort);
  }
}

void TTextForm::SetSensitivePointSort(int sort)
{
  TMainSettings* s = MainSettings();
  if (!s || s->Fonts.SensitivePointSort == sort) return;
  s->Fonts.SensitivePointSort = static_cast<uint8_t>(sort);
  BuildSensitivePoints();
}

void TTextForm::FillNotesMenu(QMenu& menu)
{
  // Copying and marking follow the memo in use, while cut, paste and delete always go to the
  // notes. The choice is made when the menu is filled, so the menu has to be filled afresh each
  // time.
  QPlainTextEdit* active = Header_->hasFocus() ? Header_ : Notiz_;
  const bool notesSelection = Notiz_->textCursor().hasSelection();
  const bool writable = !Notiz_->isReadOnly() && Notiz_->isEnabled();
  QAction* cut = menu.addAction("A&usschneiden", Notiz_, &QPlainTextEdit::cut);
  QAction* copy = menu.addAction("&Kopieren", active, &QPlainTextEdit::copy);
  QAction* paste = menu.addAction("&Einfügen", Notiz_, &QPlainTextEdit::paste);
  // The cursor returned is a copy, but it edits the memo's own document, so the removal takes
  // effect and can be undone.
  QAction* erase = menu.addAction("&Löschen", this, [this] { Notiz_->textCursor().removeSelectedText(); });
  menu.addAction("&Alles markieren", active, &QPlainTextEdit::selectAll);
  menu.addSeparator();
  QAction* wrap = menu.addAction("&Umbrechen", this, [this] {
    if (TMainSettings* s = MainSettings()) {
      s->Notes.WordWrap = !s->Notes.WordWrap;
      SetNotesWordWrap(s->Notes.WordWrap);
    }
  });
  // Only the notes take cut, paste and delete, and only while they may be edited.
  cut->setEnabled(notesSelection && writable);
  erase->setEnabled(notesSelection && writable);
  copy->setEnabled(active->textCursor().hasSelection());
  paste->setEnabled(writable && Notiz_->canPaste());
  wrap->setCheckable(true);
  const TMainSettings* s = MainSettings();
  wrap->setChecked(s && s->Notes.WordWrap);
}

void TTextForm::SetNotesWordWrap(bool on)
{
  Notiz_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  // Wrapped lines never run past the edge, so the bar is switched off with them.
  Notiz_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TTextForm::PrintPage()
{
  const int page = CurrentPage();
  TMainSettings* s = MainSettings();
  // The data page has nothing to print: no job, no blank sheet.
  if (!Horoscope_ || !s || page == dpDaten) return;
  TPrintServer job;
  job.SetHoroscopes(Horoscope_.get(), nullptr);
  if (!job.BeginJob()) return;
  // The list pages keep their lines as plain strings and the print job takes a TStringList, hence
  // the copy.
  auto printLines = [&job](const std::vector<std::string>& lines) {
    TStringList list;
    for (const std::string& line : lines) list.Add(line);
    job.PrintLines(list);
  };
  const std::string orbFile = GetGroupName(AspectGroupFor(Horoscope_.get(), nullptr, false));
  switch (page) {
  case dpNotizen:
    if (s->Page.NoteWithChart) {
      job.PrintChartPage();
      job.StartPage();
    } else {
      job.PrintHeading(1, "Notizen", 0);
    }
    job.PrintText(s->Notes.WordWrap, NotesText());
    break;
  case dpAstro:
    job.PrintHeading(2, "", 0);
    job.FixedColumns = 1;
    for (const std::vector<std::string>& group : AstroDetailPrintGroups(ListPage(dpAstro)->Lines())) printLines(group);
    break;
  case dpAspekte:
    job.PrintHeading(3, orbFile, 0);
    if (s->AspectLists.Staircase && job.Canvas()) {
      // Measured again on the printer canvas: the screen's stops do not fit it.
      TColumnView* view = ColumnPage(dpAspekte);
      TTabListe tabs;
      TStringList lines;
      job.FitListingFont([&] {
        // Measuring writes the column widths into the grid's aligned pieces.
        view->MeasureGrid(*job.Canvas(), tabs);
        // Emptied for each font tried, then copied after MeasureGrid, as the widths it writes are
        // in the view's lines. The last try leaves lines and stops that belong together for
        // PrintTable.
        lines.Clear();
        for (int i = 0; i < view->Lines().GetCount(); ++i) lines.Add(view->Lines().Get(i));
        return job.DrawnWidth(lines, tabs);
      });
      job.PrintTable(lines, tabs);
      job.RestoreListingFont();
    } else {
      job.PrintLines(ColumnPage(dpAspekte)->Lines());
    }
    break;
  case dpHalbsummen: {
    const TMidpointSettings& m = s->Midpoints;
    static const char* const kForms[] = {"Halbsummen", "Differenzen", "Summen"};
    // The heading has tab-separated parts: the form, the orb for the tree only, and the number of
    // axes. View 2 prints "Differenzen", and a value above 3 prints "Summen".
    std::string text = m.View == 0 ? "Halbsummen\t" + FormatDegrees(1, HalfSumOrb(m))
                                   : std::string(kForms[std::clamp<int>(m.View, 1, 3) - 1]);
    text += "\t" + std::to_string(static_cast<int>(std::lround(HalfSumAxes(m))));
    job.PrintHeading(5, text, 9);
    if (m.View == 0) job.PrintInColumns(ColumnPage(dpHalbsummen)->Lines());
    else job.PrintLines(ColumnPage(dpHalbsummen)->Lines());
    break;
  }
  case dpElemente:
    Elemente_->SetHoroskop(Horoscope_.get());
    Elemente_->Print(job);
    break;
  case dpTraditional:
    Tradition_->SetHoroskop(Horoscope_.get());
    Tradition_->Print(job);
    break;
  case dpSensitive:
    job.PrintHeading(22, "", 0);
    printLines(ListPage(dpSensitive)->Lines());
    break;
  case dpAspektliste:
    job.PrintHeading(3, orbFile, 0);
    job.PrintLines(ColumnPage(dpAspektliste)->Lines());
    break;
  case dpFixsterne:
    job.PrintHeading(18, "", 0);
    printLines(ListPage(dpFixsterne)->Lines());
    break;
  case dpGesamtliste:
    job.PrintHeading(19, "", 0);
    printLines(ListPage(dpGesamtliste)->Lines());
    break;
  case dpTickliste:
    job.PrintHeading(20, "", 0);
    printLines(ListPage(dpTickliste)->Lines());
    break;
  default:
    break;
  }
}

void TTextForm::SaveAstroDetailsRtf()
{
  if (!Horoscope_) return;
  std::string name;
  const auto& ask = DetailDialogHooks().SaveRtfFileName;
  const bool chosen = ask ? ask(this, name) : MainWindow().AskSaveRtfFileName(name);
  // A cancelled question and an empty name both end the command without a message; only a failure
  // while writing is shown.
  if (!chosen || name.empty()) return;
  try {
    WriteAstroDetailsRtf(name);
  } catch (const EInOutError& error) {
    ShowMessageForm("", error.what(), mtError, false, 0, "", 0, mbOK);
  }
}

void TTextForm::WriteAstroDetailsRtf(const std::string& fileName)
{
  if (!Horoscope_) return;
  const std::vector<std::string>& lines = ListPage(dpAstro)->Lines();
  // The first byte of a line is its block number. The unsigned cast keeps bytes from 128 up from
  // turning negative, and an empty line counts as block 0.
  auto blockOf = [](const std::string& line) { return line.empty() ? 0 : static_cast<unsigned char>(line[0]); };
  // Each block's stops as the document measures its cells; the screen's
  // belong to the page's font.
  std::array<TStringList, 6> blocks;
  for (const std::string& line : lines)
    if (const int block = blockOf(line); block >= 1 && block <= 5) blocks[static_cast<size_t>(block)].Add(line.substr(1));
  std::array<TTabListe, 6> tabs;
  // Index and block number are the same, so entry 0 stays unused. All lines of a block have to be
  // collected before its stops can be measured, which is why the lines are gone through twice.
  for (size_t block = 1; block <= 5; ++block) RtfExportTabs(blocks[block], tabs[block]);
  TRtfExportFile file;
  if (!RtfExportOpen(file, fileName, "Astronomische Details für " + Horoscope_->DisplayName())) return;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == "-") continue;
    // A line "-" is not written itself; it underlines the line before it. That takes a look ahead,
    // because the format is given together with the line.
    const bool underline = i + 1 < lines.size() && lines[i + 1] == "-";
    const int block = blockOf(line);
    if (block >= 1 && block <= 5) RtfExportLine(file, std::string_view(line).substr(1), &tabs[static_cast<size_t>(block)], underline);
    else RtfExportLine(file, line, nullptr, underline);
  }
  RtfExportClose(file);
}

// --- registration ------------------------------------------------------------------------

void InstallDetailsWindow()
{
  InstallPairWindow();
  // The area becomes the parent of the window, and the window deletes itself when closed, so the
  // pointer returned is good only until then. The keeper is attached before show, so the window
  // appears in its place at once.
  DetailsWindowFactory() = [](QMdiArea& area) -> IDetailsWindow* {
    auto* form = new TTextForm;
    area.addSubWindow(form);
    // The stored place, or on a first start the default placement.
    AttachExtBasis(form, 0, kSectionWindows, "Detail", 0);
    form->show();
    area.setActiveSubWindow(form);
    return form;
  };
}
