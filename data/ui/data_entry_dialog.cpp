/*
 * Runs the entry dialog for the horoscope kinds: one set of controls is rearranged for each kind,
 * and validators tie the fields to EntryHoroscope. Setup takes or creates that horoscope, puts the
 * controls back and lets SetupKind register validators and hide rows before the fields are loaded.
 * While the dialog is visible an application-wide filter handles its keys, and InputHelp_ tells
 * whether a help occupies the hint box, which blocks confirming. Confirm stores the fields,
 * settles place and time zone and moves the horoscope into the global data. Setup has to run
 * before the dialog is shown, since EntryHoroscope is empty until then.
 */
#include "data/ui/data_entry_dialog.h"

#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/kinds/pairs.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/parameter.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/spin_button.h"
#include "core/ui/validate_support.h"
#include "data/hor_file.h"
#include "data/place_db.h"
#include "data/ui/birth_validators.h"
#include "data/ui/date_edit.h"
#include "data/ui/file_window.h"
#include "data/ui/kind_validators.h"
#include "data/ui/main_window.h"
#include "data/ui/place_validators.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdio>

TEntryDialogFactory& EntryDialogFactory()
{
  // The reference lets InstallEntryDialog assign the function; before that call the factory is
  // empty, and calling an empty std::function throws.
  static TEntryDialogFactory factory;
  return factory;
}

void InstallEntryDialog()
{
  EntryDialogFactory() = [](QWidget* parent) -> std::unique_ptr<IEntryDialog> {
    return std::make_unique<TdlgEingabe>(parent);
  };
}

namespace {

int Tag(const QWidget* w) { return ControlTag(w); }
void SetTag(QWidget* w, int tag) { SetControlTag(w, tag); }

int Top(const QWidget* w) { return w->geometry().top(); }
// One pixel below the last one, unlike QRect::bottom(), so that a height added to a top gives the
// same kind of number the row comparisons use.
int Bottom(const QWidget* w) { return w->geometry().top() + w->height(); }
void SetTop(QWidget* w, int top) { w->move(w->x(), top); }

QFont ArialFont(bool bold)
{
  QFont f("Arial");
  // A size in pixels keeps the text in proportion to the fixed pixel geometry below, whatever the
  // screen's resolution.
  f.setPixelSize(12);
  f.setBold(bold);
  return f;
}

}  // namespace

// --- Construction ----------------------------------------------------------------------------

TdlgEingabe::TdlgEingabe(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgEingabe");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  BuildControls();
  Support_ = new CValidateSupport(this);
  Support_->OnHint = [this](CValidBasis& v) { OnHint(v); };
  SetEntryForm(this);
}

TdlgEingabe::~TdlgEingabe()
{
  // The application outlives the dialog, so a filter still installed has to go before the object
  // does.
  if (AppFilter_) qApp->removeEventFilter(this);
  // Another dialog may have registered itself since; only this dialog's own entry is cleared.
  if (EntryForm() == this) SetEntryForm(nullptr);
  Support_->Deactivate();
  if (EntryHoroscope) EntryHoroscope->SetStored(1);
  EntryHoroscope.reset();
}

void TdlgEingabe::BuildControls()
{
  resize(535, 499);
  setFont(ArialFont(true));
  const QFont plain = ArialFont(false);

  auto label = [&](const char* name, const char* text, int x, int y, int w, int h = 15) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setObjectName(name);
    l->setFont(plain);
    l->setGeometry(x, y, w, h);
    l->setProperty("autoSize", true);
    return l;
  };
  // A maxLength of 0 leaves Qt's own limit in place.
  auto edit = [&](const char* name, int x, int y, int w, int tab, int maxLength = 0) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 23);
    e->setProperty("tabOrder", tab);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
  };
  auto combo = [&](const char* name, int x, int y, int w, int tab, bool editable) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->setGeometry(x, y, w, 23);
    c->setProperty("tabOrder", tab);
    c->setEditable(editable);
    // Text typed into the box must not become a new entry of its list.
    if (editable) c->setInsertPolicy(QComboBox::NoInsert);
    return c;
  };
  auto button = [&](const char* name, const char* text, int y, int tab) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(name);
    b->setGeometry(406, y, 85, 26);
    b->setProperty("tabOrder", tab);
    // Otherwise QDialog could click a button on Enter, which here moves from field to field.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
  };

  // This frame is also the measure of the layout: InFieldColumn compares with its right edge, and
  // HideRow takes its lower edge as the end of the rows.
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(88, 8, 264, 465);

  bvOrt = new QFrame(this);
  bvOrt->setObjectName("bvOrt");
  bvOrt->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The frame spans y 181 to 288 and so encloses the place, co-ordinate and country rows.
  // HideRow(bvOrt) therefore hides all of them, with their labels, in one call.
  bvOrt->setGeometry(107, 181, 227, 107);
  bvOrt->setProperty("tabOrder", 19);

  stVorname = label("stVorname", "&Vorname", 8, 16, 50);
  stNachname = label("stNachname", "&Nachname", 8, 50, 61);
  stDatum = label("stDatum", "Datum", 8, 82, 37);
  stZeit = label("stZeit", "Zei&t", 8, 115, 20);
  stHaussyst = label("stHaussyst", "Haussystem", 8, 148, 70);
  stOrt = label("stOrt", "&Ort", 8, 194, 16);
  Label7 = label("Label7", "Länge/Breite", 8, 222, 70);
  stLand = label("stLand", "Land/&Grösse", 8, 254, 72);
  stZeitzone = label("stZeitzone", "Zeitzone", 8, 303, 46);
  Label10 = label("Label10", "&Quelle", 8, 337, 36);
  ZonenDelta = label("ZonenDelta", "", 200, 307, 3);
  stKorrektur = label("stKorrektur", "Korrektur:", 6, 443, 53);

  btGrafik = button("btGrafik", "Grafik", 8, 10);
  btSpeichern = button("btSpeichern", "Speichern", 41, 11);
  btCancel = button("btCancel", "Abbruch", 74, 12);
  btHelp = button("btHelp", "Hilfe    ", 107, 13);

  // cbName lies over edVorname. Which of the two is seen is decided by their tags, set in Setup,
  // Names and SetupKind.
  cbName = combo("cbName", 98, 17, 223, 20, true);
  edVorname = edit("edVorname", 98, 16, 207, 0, 20);
  edNachname = edit("edNachname", 98, 50, 207, 1, 20);
  edDatum = new TDateEdit97(this);
  edDatum->setObjectName("edDatum");
  edDatum->setGeometry(100, 80, 141, 23);
  edDatum->setProperty("tabOrder", 21);
  edDatum->SetCanClear(false);
  edDatum->DayNames = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  edDatum->MonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                         "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  edAnzahl = edit("edAnzahl", 255, 81, 91, 22);
  edZeit = edit("edZeit", 98, 115, 67, 2, 9);
  cbHaussystem = combo("cbHaussystem", 98, 148, 143, 3, false);
  edOrt = edit("edOrt", 115, 188, 190, 17);
  sbOrt = new TSpinButton(this);
  sbOrt->setObjectName("sbOrt");
  sbOrt->setGeometry(304, 188, 19, 22);
  sbOrt->setProperty("tabOrder", 18);
  edLaenge = edit("edLaenge", 114, 221, 100, 4);
  edBreite = edit("edBreite", 227, 221, 101, 5);
  cbLand = combo("cbLand", 114, 253, 114, 6, true);
  cbLand->lineEdit()->setMaxLength(4);
  edGroesse = edit("edGroesse", 253, 253, 75, 7);
  edZeitzone = combo("edZeitzone", 98, 303, 92, 8, true);
  edZeitzone->lineEdit()->setMaxLength(5);
  cbZeitzone2 = combo("cbZeitzone2", 240, 303, 101, 16, false);
  edQuelle = edit("edQuelle", 98, 337, 174, 9);
  ckEgm = new QCheckBox(this);
  ckEgm->setObjectName("ckEgm");
  ckEgm->setGeometry(99, 366, 240, 15);
  ckEgm->setProperty("tabOrder", 15);
  pnRadio = new QFrame(this);
  pnRadio->setObjectName("pnRadio");
  pnRadio->setGeometry(92, 388, 249, 22);
  pnRadio->setProperty("tabOrder", 23);
  ckEgm2 = new QCheckBox(this);
  ckEgm2->setObjectName("ckEgm2");
  ckEgm2->setGeometry(99, 413, 240, 15);
  ckEgm2->setProperty("tabOrder", 25);
  pnButton = new QFrame(this);
  pnButton->setObjectName("pnButton");
  pnButton->setGeometry(95, 441, 249, 22);
  pnButton->setProperty("tabOrder", 24);
  btDALVOS = new QPushButton("DALVOS-&Waage...", pnButton);
  btDALVOS->setObjectName("btDALVOS");
  btDALVOS->setGeometry(0, 0, 111, 22);
  // Click focus keeps the two buttons of this panel out of the tab chain.
  btDALVOS->setFocusPolicy(Qt::ClickFocus);
  btDALVOS->setAutoDefault(false);
  btKuendig = new QPushButton(QString::fromUtf8("&Kündig-Schnitte..."), pnButton);
  btKuendig->setObjectName("btKuendig");
  btKuendig->setGeometry(138, 0, 111, 22);
  btKuendig->setFocusPolicy(Qt::ClickFocus);
  btKuendig->setAutoDefault(false);

  Eingabehilfe = new QGroupBox("Eingabehilfe", this);
  Eingabehilfe->setObjectName("Eingabehilfe");
  Eingabehilfe->setGeometry(368, 148, 157, 302);
  Eingabehilfe->setProperty("tabOrder", 14);
  Label12 = new THintLabel(QString(), Eingabehilfe);
  Label12->setObjectName("Label12");
  Label12->setFont(plain);
  Label12->setWordWrap(true);
  Label12->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label12->setGeometry(13, 20, 135, 280);

  stVorname->setBuddy(edVorname);
  stNachname->setBuddy(edNachname);
  stDatum->setBuddy(edDatum);
  stZeit->setBuddy(edZeit);
  stHaussyst->setBuddy(cbHaussystem);
  stOrt->setBuddy(edOrt);
  Label7->setBuddy(edLaenge);
  stLand->setBuddy(cbLand);
  stZeitzone->setBuddy(edZeitzone);
  Label10->setBuddy(edQuelle);

  connect(btGrafik, &QPushButton::clicked, this, [this] { btGrafikClick(); });
  connect(btSpeichern, &QPushButton::clicked, this, [this] { btSpeichernClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
  connect(btKuendig, &QPushButton::clicked, this, [this] { btKuendigClick(); });
  connect(btDALVOS, &QPushButton::clicked, this, [this] { btDALVOSClick(); });
}

CValidBasis* TdlgEingabe::Validator(QWidget* control) const { return Support_->FindValidator(control); }

// --- Layout by rows --------------------------------------------------------------------------

bool TdlgEingabe::InFieldColumn(QWidget* w) const
{
  // The right edge of Bevel1 is at 352 by design, so the labels on the left and the fields count,
  // while the buttons at 406 and the help box at 368 do not.
  return w != Bevel1 && !w->isWindow() && w->geometry().left() + w->width() < Bevel1->x() + Bevel1->width();
}

// Hides everything shown that lies within the control's height and closes the gap by moving the
// rows below up. By design edZeit stands at 115 and the next row at 148, so hiding it moves the
// rest up by 33. It works from present positions, so the order of calls and swaps matters.
void TdlgEingabe::HideRow(QWidget* control)
{
  const int top = Top(control), bottom = Bottom(control);
  int b = Bottom(Bevel1);
  const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* w : children) {
    // A control already hidden neither marks the next row nor moves, so it keeps the position it
    // had when it was hidden.
    if (!InFieldColumn(w) || Tag(w) != kTagShown) continue;
    if (Top(w) >= top && Bottom(w) <= bottom)
      SetTag(w, kTagHidden);
    else if (Top(w) > top && Top(w) < b)
      b = Top(w);
  }
  // b has become the top of the nearest shown row below, or the lower edge of Bevel1 when the
  // hidden row was the last.
  const int d = b - top;
  for (QWidget* w : children)
    if (InFieldColumn(w) && Tag(w) == kTagShown && Top(w) >= top) w->move(w->x(), Top(w) - d);
  Bevel1->resize(Bevel1->width(), Bevel1->height() - d);
  Eingabehilfe->resize(Eingabehilfe->width(), Eingabehilfe->height() - d);
  resize(width(), height() - d);
  // Leaves one and a half times the label's top offset free: 30 pixels for a label at y 20.
  Label12->resize(Label12->width(), Eingabehilfe->height() - static_cast<int>(std::lround(1.5 * Label12->y())));
  // The help box keeps a least height, 6 x 23 = 138 pixels with the usual value, so hints stay
  // readable when many rows go. The frame and the window grow by the same amount.
  const int least = MinHintRows_ * edNachname->height();
  if (Eingabehilfe->height() < least) {
    const int grow = least - Eingabehilfe->height();
    Bevel1->resize(Bevel1->width(), Bevel1->height() + grow);
    Eingabehilfe->resize(Eingabehilfe->width(), Eingabehilfe->height() + grow);
    Label12->resize(Label12->width(), Label12->height() + grow);
    resize(width(), height() + grow);
  }
  // The loop skips a control outside the field column or one whose tag is not kTagShown; the one
  // asked for is marked hidden in any case.
  SetTag(control, kTagHidden);
}

// Moves a row by d pixels, hidden controls included, since tags are not looked at. The row is
// collected before anything moves, so a moved control cannot change the choice.
void TdlgEingabe::ShiftRow(QWidget* control, int d)
{
  const int top = Top(control), bottom = Bottom(control);
  std::vector<QWidget*> row;
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (InFieldColumn(w) && Top(w) >= top && Bottom(w) <= bottom) row.push_back(w);
  if (std::find(row.begin(), row.end(), control) == row.end()) row.push_back(control);
  for (QWidget* w : row) w->move(w->x(), Top(w) + d);
}

// Rows are recognised by position, so a first steps out of b's way; moved straight onto b, both
// would then shift together. With a at 100 and b at 250, d is -150: a goes to 400, b to 100, and a
// comes back to 250.
void TdlgEingabe::SwapRows(QWidget* a, QWidget* b)
{
  const int d = Top(a) - Top(b);
  ShiftRow(a, -2 * d);
  ShiftRow(b, d);
  ShiftRow(a, d);
}

// Exchanges only the two controls given; labels and neighbours in their rows need calls of their
// own.
void TdlgEingabe::SwapTops(QWidget* a, QWidget* b)
{
  const int t = Top(a);
  SetTop(a, Top(b));
  SetTop(b, t);
}

// Takes the graphic button away and moves the other three up one place. Each takes the old top of
// the one above before that one moves, so the order runs from the bottom up. The help box grows
// upwards into the space won, 33 pixels by design.
void TdlgEingabe::ClockButtonLayout()
{
  SetTag(btGrafik, kTagHidden);
  const int pitch = Top(btHelp) - Top(btCancel);
  SetTop(btHelp, Top(btCancel));
  SetTop(btCancel, Top(btSpeichern));
  SetTop(btSpeichern, Top(btGrafik));
  Eingabehilfe->setGeometry(Eingabehilfe->x(), Eingabehilfe->y() - pitch, Eingabehilfe->width(),
                            Eingabehilfe->height() + pitch);
  Label12->resize(Label12->width(), Label12->height() + pitch);
}

// --- Set-up ---------------------------------------------------------------------------------

void TdlgEingabe::SetupForKind(THorBasis* base, int kind) { Setup(base, kind, nullptr); }

// Without a base, SetupState_.FromBase stays false, so MomentOrPlaceNew answers true for a resumed
// entry.
void TdlgEingabe::ResumeEntry(int kind, std::unique_ptr<THorBasis> entry) { Setup(nullptr, kind, std::move(entry)); }

// Prepares the dialog for one kind. The horoscope comes first because validators load from it,
// then the controls lose what the last kind left behind, then SetupKind arranges them. The
// starting moment and place are noted last, for MomentOrPlaceNew.
void TdlgEingabe::Setup(THorBasis* base, int kind, std::unique_ptr<THorBasis> entry)
{
  // A request may come while the dialog is still hidden from the last one.
  Support_->Deactivate();
  if (EntryHoroscope) EntryHoroscope->SetStored(1);
  // A resumed entry keeps its members too.
  const bool resumed = entry != nullptr;
  if (resumed) {
    EntryHoroscope = std::move(entry);
  } else {
    CreateHoroscope(EntryHoroscope, kind);
    // A kind for which no horoscope can be made falls back to one of kind 0, so the code below has
    // an object to work with.
    if (!EntryHoroscope) CreateHoroscope(EntryHoroscope, 0);
    if (base)
      EntryHoroscope->TakeOverBase(*base);
    else
      EntryHoroscope->SetToNow();
  }
  THorBasis* h = EntryHoroscope.get();

  if (auto* pair = dynamic_cast<THorPaarBasis*>(h); pair && !resumed) {
    // These two kinds combine any number of horoscopes: the marked ones of the active or last file
    // window, numbered from 1 until none comes back. Other pairs take the two kept in the global
    // pair memory.
    if (kind == 15 || kind == 16) {
      auto* files = dynamic_cast<IFileWindow*>(MainWindow().FindChildWindow(fcActiveOrLast, ckFile));
      if (CHorDatei* file = files ? files->Datei() : nullptr)
        for (int k = 1;; ++k) {
          std::unique_ptr<THorBasis> marked = file->GetMarkedHoroscope(k);
          if (!marked) break;
          pair->AddMember(marked.get());
        }
    } else if (TGlobalData* g = GlobalData()) {
      pair->SetPair(g->PairMemoryA.get(), g->PairMemoryB.get());
    }
  }

  // Kind 17 lowers this value, and the dialog object is used again for other kinds.
  MinHintRows_ = 6;
  RetireHintControls(HintControls_);
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (Tag(w) & kTagHelpDisabled) {
      // A help that was open when the dialog last closed has left fields disabled. The flag is a
      // single bit of the tag, so taking it away leaves the rest of the tag as it was.
      w->setEnabled(true);
      if (auto* box = qobject_cast<QComboBox*>(w); box && box->lineEdit()) box->lineEdit()->setEnabled(true);
      SetTag(w, Tag(w) & ~kTagHelpDisabled);
      if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(false);
    }
  InputHelp_ = 0;
  Label12->clear();

  // The name is asked for only in these ranges; with another kind the title stays as it was.
  if ((kind >= 0 && kind <= 17) || (kind >= 25 && kind <= 29) || (kind >= 33 && kind <= 36) || kind == 127)
    setWindowTitle(QString::fromStdString("DALVOS - " + GetKindLongName(kind)));

  // The heights the last showing gave the edits would keep the rows from
  // their design positions.
  for (QLineEdit* e : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
    e->setMinimumHeight(0);
    e->setMaximumHeight(QWIDGETSIZE_MAX);
  }
  // The rows go back to their design positions here, so the tags and texts set below and the
  // HideRow calls of SetupKind have to come later.
  Support_->Reset();
  Label12->setGeometry(13, 20, 135, 280);
  // These three boxes serve some kinds only; SetupKind or Names shows them again where they are
  // needed.
  SetTag(cbZeitzone2, kTagHidden);
  SetTag(cbName, kTagHidden);
  SetTag(edAnzahl, kTagHidden);
  // The kinds overwrite these labels, so the standard texts return before each set-up.
  stNachname->setText("&Nachname :");
  stVorname->setText("&Vorname :");
  stHaussyst->setText("&Haussystem :");
  stDatum->setText("&Datum :");
  stZeit->setText("Zei&t :");
  stOrt->setText("&Ort :");
  stZeitzone->setText("Zeitzone :");
  stLand->setText(QString::fromUtf8("Land/&Grösse :"));
  edZeitzone->setEditable(true);
  edZeitzone->setInsertPolicy(QComboBox::NoInsert);
  // A combo box made editable again gets a new line edit, so its length limit has to be set once
  // more.
  edZeitzone->lineEdit()->setMaxLength(5);
  ckEgm->setText({});
  ckEgm2->setText({});
  btGrafik->setEnabled(true);
  SetHelpContextAll(this, 1);
  Kind_ = kind;

  SetupKind(kind);

  // No kind uses pnRadio. The two check boxes belong to kind 127 and the button panel to kind 0,
  // so the other kinds give up their rows.
  HideRow(pnRadio);
  if (kind != 127) {
    HideRow(ckEgm);
    HideRow(ckEgm2);
  }
  if (kind != 0) HideRow(pnButton);

  // What the entry started from: a zone that came with it stays with it
  // while its moment and place stay.
  SetupState_.FromBase = base != nullptr;
  SetupState_.DateCode = h->GetTime().GetDateCode();
  SetupState_.LocalHour = h->GetTime().GetLocalHour();
  SetupState_.Longitude = h->GetOrt().GetLongitude();
  SetupState_.Latitude = h->GetOrt().GetLatitude();
  // Needs the validator that SetupKind registered. Where edZeitzone holds a key, a direction or a
  // file instead of a zone, the cast fails and nothing is noted.
  if (auto* zone = dynamic_cast<CValidZeitzone*>(Validator(edZeitzone)); zone && base) zone->NoteEntryZone();
}

// Tells whether the atlas may have to choose a zone again. Without a base there is nothing to
// compare with, so the answer is true. The date must match exactly; the hour may differ by half a
// second and the co-ordinates by a millionth of a degree without counting as new.
bool TdlgEingabe::MomentOrPlaceNew() const
{
  if (!EntryHoroscope || !SetupState_.FromBase) return true;
  const CEphTime& time = EntryHoroscope->GetTime();
  const COrt& place = EntryHoroscope->GetOrt();
  constexpr double kSameHour = 0.5 / 3600.0;
  constexpr double kSameDegree = 1e-6;
  return time.GetDateCode() != SetupState_.DateCode || std::abs(time.GetLocalHour() - SetupState_.LocalHour) > kSameHour ||
         std::abs(place.GetLongitude() - SetupState_.Longitude) > kSameDegree ||
         std::abs(place.GetLatitude() - SetupState_.Latitude) > kSameDegree;
}

// Sets up the name fields, the source and the buttons. Form 1 has two editable names that know
// each other, 2 shows them disabled, 3 labels the two horoscopes of a pair, 4 is the clock, 5 and
// 6 put cbName in place of edVorname. Forms 4 and 6 also hide the surname row, so positions below
// differ afterwards.
void TdlgEingabe::Names(int t)
{
  CValidBasis* first = nullptr;
  CValidBasis* last = nullptr;
  switch (t) {
  case 1:
  case 2:
    last = Support_->Register(std::make_unique<CValidNachname>(edNachname));
    first = Support_->Register(std::make_unique<CValidVorname>(edVorname));
    if (t == 1) {
      last->SetPartner(first, prOtherName);
      first->SetPartner(last, prOtherName);
    }
    break;
  case 3:
    Support_->Register(std::make_unique<CValidCombinName>(edVorname, 0));
    Support_->Register(std::make_unique<CValidCombinName>(edNachname, 1));
    stVorname->setText("Horoskop A :");
    stNachname->setText("Horoskop B :");
    break;
  case 4:
    Support_->Register(std::make_unique<CValidUhrName>(cbName));
    stVorname->setText("&Name:");
    HideRow(edNachname);
    break;
  case 5:
    SetTag(cbName, kTagShown);
    // A tag alone, not HideRow: the row stays in use, because cbName now stands in it.
    SetTag(edVorname, kTagHidden);
    Support_->Register(std::make_unique<CValidXNamen>(cbName));
    Support_->Register(std::make_unique<CValidNachname>(edNachname));
    stVorname->setText("Grunddaten:");
    stNachname->setText("&Name:");
    break;
  case 6:
    Support_->Register(std::make_unique<CValidTshName>(cbName));
    stVorname->setText("&Name:");
    HideRow(edNachname);
    SetTag(edVorname, kTagHidden);
    break;
  default: break;
  }
  // The clock has neither a source nor a graphic button, so these two get no validator there.
  if (t != 4) {
    Support_->Register(std::make_unique<CValidQuelle>(edQuelle));
    Support_->Register(std::make_unique<CValidGrafik>(btGrafik));
  }
  Support_->Register(std::make_unique<CValidSpeichern>(btSpeichern));
  Support_->Register(std::make_unique<CValidCancel>(btCancel));
  Support_->Register(std::make_unique<CValidHelp>(btHelp));
  edNachname->setEnabled(t == 1 || t == 5);
  edVorname->setEnabled(t == 1 || t == 4);
}

// Sets up the place fields: form 1 with the validators of a birth place, the others with those of
// an event. The place validator gets the co-ordinate, country and size validators as partners.
void TdlgEingabe::Place(int t)
{
  auto* place = Support_->Register(std::make_unique<CValidSpinOrt>(edOrt, t == 3 ? nullptr : sbOrt));
  CValidBasis* lon = nullptr;
  CValidBasis* lat = nullptr;
  if (t == 1) {
    lon = Support_->Register(std::make_unique<CValidLaenge>(edLaenge));
    lat = Support_->Register(std::make_unique<CValidBreite>(edBreite));
  } else {
    lon = Support_->Register(std::make_unique<CValidEreignisLaenge>(edLaenge));
    lat = Support_->Register(std::make_unique<CValidEreignisBreite>(edBreite));
  }
  place->SetPartner(lon, prLongitude);
  place->SetPartner(lat, prLatitude);
  // Form 3 only shows a place worked out from a pair: the fields are disabled, and cbLand gets no
  // validator here, so kind 4 can use it for the type of place.
  if (t == 3) {
    for (QWidget* w : {static_cast<QWidget*>(edOrt), static_cast<QWidget*>(edLaenge),
                       static_cast<QWidget*>(edBreite), static_cast<QWidget*>(edGroesse)})
      w->setEnabled(false);
    return;
  }
  CValidBasis* land = Support_->Register(std::make_unique<CValidLand>(cbLand));
  CValidBasis* size = Support_->Register(std::make_unique<CValidGroesse>(edGroesse));
  place->SetPartner(land, prCountry);
  place->SetPartner(size, prSize);
}

// Finds the validators by their controls, so it has to run after date, time, zone, house system
// and place have been registered. Longitude and latitude are tied to the zone as well, because the
// zone depends on the place.
void TdlgEingabe::LinkBirthData()
{
  CValidBasis* time = Validator(edZeit);
  CValidBasis* zone = Validator(edZeitzone);
  if (time) {
    time->SetPartner(Validator(edDatum), prDate);
    time->SetPartner(zone, prZone);
    time->SetPartner(Validator(cbHaussystem), prHouseSystem);
  }
  if (CValidBasis* lon = Validator(edLaenge)) lon->SetPartner(zone, prZone);
  if (CValidBasis* lat = Validator(edBreite)) lat->SetPartner(zone, prZone);
  if (auto* z = dynamic_cast<CValidZeitzone*>(zone)) z->DeltaLabel = ZonenDelta;
}

// Each case registers validators for the fields its kind keeps and hides the rows it does not.
// Several fields change their meaning on the way: edZeitzone may hold a key, a direction or a
// file, and edZeit a degree or an interval. Partners can be linked only after both validators
// exist.
void TdlgEingabe::SetupKind(int kind)
{
  auto house = [this] { Support_->Register(std::make_unique<CValidHaussystem>(cbHaussystem)); };
  auto twoLineKey = [this] { stZeitzone->setText(QString::fromUtf8("&Schlüssel/\n&Richtung:")); };
  QWidget* first = nullptr;
  int help = 0;
  switch (kind) {
  case 0:
    help = 201;
    Names(1);
    house();
    Support_->Register(std::make_unique<CValidZeit>(edZeit));
    Support_->Register(std::make_unique<CValidZeitzone>(edZeitzone));
    Support_->Register(std::make_unique<CValidDatum>(edDatum));
    Place(1);
    LinkBirthData();
    first = edVorname;
    break;
  case 1:
  case 2:
  case 28:
    // The count field sits beside the date in the same row, so these kinds can show date and
    // number together.
    SetTag(edAnzahl, kTagShown);
    help = kind == 1 ? 209 : kind == 2 ? 210 : 211;
    Names(2);
    house();
    Support_->Register(std::make_unique<CValidAnzahl>(edAnzahl));
    HideRow(edZeit);
    HideRow(edZeitzone);
    if (kind == 1) {
      stDatum->setText("&Solar/Jahr :");
      Support_->Register(std::make_unique<CValidSolarDatum>(edDatum));
    } else {
      Support_->Register(std::make_unique<CValidLunarDatum>(edDatum));
    }
    Place(2);
    first = edDatum;
    break;
  case 3:
    help = 510;
    Names(3);
    house();
    // The kind has no moment to enter, so date, time and zone go, while the place stays open for
    // entry.
    HideRow(edDatum);
    HideRow(edZeit);
    HideRow(edZeitzone);
    Place(1);
    first = cbHaussystem;
    break;
  case 4: {
    help = 509;
    Names(3);
    house();
    Support_->Register(std::make_unique<CValidCombinZeit>(edZeit));
    Support_->Register(std::make_unique<CValidDatum>(edDatum));
    // Date and time are the middle of the pair's moments; they are shown but cannot be changed.
    edZeit->setEnabled(false);
    edDatum->setEnabled(false);
    stDatum->setText("Zeitmitte :");
    stZeit->setText({});
    edZeit->resize(edDatum->width(), edZeit->height());
    // The country box serves as the list of place types here. Its partners are set further down,
    // because the place validators exist only after Place(3).
    auto* combinPlace = Support_->Register(std::make_unique<CValidCombinOrt>(cbLand));
    stLand->setText("&Ortstyp :");
    HideRow(edZeitzone);
    // Only the size field goes, by its tag; HideRow would take cbLand with it.
    SetTag(edGroesse, kTagHidden);
    Place(3);
    stOrt->setText("Ortsmitte :");
    combinPlace->SetPartner(Validator(edLaenge), prLongitude);
    combinPlace->SetPartner(Validator(edBreite), prLatitude);
    combinPlace->SetPartner(Validator(edOrt), prPlace);
    first = cbHaussystem;
    break;
  }
  case 5:
  case 7:
  case 11:
  case 33:
  case 34:
  case 35:
  case 36:
    // These kinds share one layout: the zone field carries the key and the second box beside it
    // the direction, with a two-line label for both.
    SetTag(cbZeitzone2, kTagShown);
    Names(2);
    house();
    HideRow(edZeit);
    twoLineKey();
    if (kind == 5) {
      help = 1005;
      Support_->Register(std::make_unique<CValidSolArcKey>(edZeitzone));
    } else if (kind == 11) {
      help = 1006;
      Support_->Register(std::make_unique<CValidSolArcKey>(edZeitzone));
    } else {
      help = 1002;
      Support_->Register(std::make_unique<CValidPrimaerKey>(edZeitzone));
    }
    Support_->Register(std::make_unique<CValidRichtung>(cbZeitzone2));
    Support_->Register(std::make_unique<CValidEreignisDatum>(edDatum));
    HideRow(bvOrt);
    // Without a zone there is no difference to show, and the label lies in the gap between the two
    // boxes.
    SetTag(ZonenDelta, kTagHidden);
    first = edDatum;
    break;
  case 6:
    help = 1003;
    Names(2);
    house();
    HideRow(edZeit);
    stZeitzone->setText("&Richtung :");
    // This kind has no key, so the direction takes the zone field itself and cbZeitzone2 stays
    // hidden.
    Support_->Register(std::make_unique<CValidRichtung>(edZeitzone));
    Support_->Register(std::make_unique<CValidEreignisDatum>(edDatum));
    HideRow(bvOrt);
    SetTag(ZonenDelta, kTagHidden);
    first = edDatum;
    break;
  case 8:
    SetTag(cbZeitzone2, kTagShown);
    help = 1005;
    Names(2);
    house();
    HideRow(edZeit);
    twoLineKey();
    Support_->Register(std::make_unique<CValidTertiaerKey>(edZeitzone));
    Support_->Register(std::make_unique<CValidRichtung>(cbZeitzone2));
    Support_->Register(std::make_unique<CValidEreignisDatum>(edDatum));
    SetTag(ZonenDelta, kTagHidden);
    HideRow(bvOrt);
    first = edDatum;
    break;
  case 9:
    help = 1007;
    Names(2);
    HideRow(cbHaussystem);
    // The time field holds the degrees per year here.
    Support_->Register(std::make_unique<CValidDirGrad>(edZeit));
    stZeit->setText("&Grad pro Jahr:");
    HideRow(edZeitzone);
    Support_->Register(std::make_unique<CValidEreignisDatum>(edDatum));
    HideRow(bvOrt);
    first = edDatum;
    break;
  case 10:
  case 13:
  case 25:
    help = kind == 25 ? 212 : 401;
    Names(2);
    house();
    Support_->Register(std::make_unique<CValidEreignisZeit>(edZeit));
    Support_->Register(std::make_unique<CValidZeitzone>(edZeitzone));
    Support_->Register(std::make_unique<CValidEreignisDatum>(edDatum));
    Place(2);
    // Date, time and place can all be entered in these kinds, so the zone has to follow them as it
    // does for birth data.
    LinkBirthData();
    first = edDatum;
    break;
  case 12:
    help = 213;
    Names(2);
    house();
    HideRow(edZeit);
    HideRow(edZeitzone);
    stDatum->setText("&Personar/Jahr :");
    Support_->Register(std::make_unique<CValidPersonarDatum>(edDatum));
    Place(2);
    first = edDatum;
    EntryHoroscope->RemainingSteps = 12;
    PostGrafikButton(this, false);
    break;
  case 14: {
    SetTag(cbZeitzone2, kTagShown);
    Names(2);
    // The key has to stand above the start degree. By design the tops are 115 for the time, 148
    // for the house system and 303 for the zone; the swaps leave the house system at 115, the key
    // at 148 and the start degree at 303. HideRow then removes the house system and closes the
    // gap.
    SwapTops(stHaussyst, stZeitzone);
    SwapTops(cbHaussystem, edZeitzone);
    SetTop(cbZeitzone2, Top(edZeitzone));
    SwapTops(stHaussyst, stZeit);
    SwapTops(cbHaussystem, edZeit);
    // The tab order follows the new arrangement: key, direction, then start degree.
    const int order = TabOrderOf(edZeit);
    edZeitzone->setProperty("tabOrder", order);
    cbZeitzone2->setProperty("tabOrder", order + 1);
    edZeit->setProperty("tabOrder", order + 2);
    HideRow(cbHaussystem);
    twoLineKey();
    stZeit->setText("Start&grad:");
    help = 1008;
    auto* key = Support_->Register(std::make_unique<CValidMultiKey>(edZeitzone));
    Support_->Register(std::make_unique<CValidRichtung>(cbZeitzone2));
    auto* start = Support_->Register(std::make_unique<CValidMultiGrad>(edZeit));
    key->SetPartner(start, prStartDegree);
    Support_->Register(std::make_unique<CValidEreignisDatum>(edDatum));
    HideRow(bvOrt);
    SetTag(ZonenDelta, kTagHidden);
    first = edDatum;
    break;
  }
  case 15:
    help = 513;
    Names(5);
    house();
    HideRow(edDatum);
    HideRow(edZeit);
    HideRow(edZeitzone);
    Place(1);
    first = edNachname;
    break;
  case 16:
    help = 512;
    Names(5);
    house();
    Support_->Register(std::make_unique<CValidCombinZeit>(edZeit));
    Support_->Register(std::make_unique<CValidDatum>(edDatum));
    edZeit->setEnabled(false);
    edDatum->setEnabled(false);
    stDatum->setText("Zeitmitte :");
    stZeit->setText({});
    edZeit->resize(edDatum->width(), edZeit->height());
    HideRow(edZeitzone);
    // The place type and size have no use here, but the row is only emptied, not closed up.
    SetTag(cbLand, kTagHidden);
    SetTag(edGroesse, kTagHidden);
    stLand->setText({});
    Place(3);
    stOrt->setText("Ortsmitte :");
    first = edNachname;
    break;
  case 17:
    help = 510;
    // So few rows remain that the help box gets by with 4 x 23 = 92 pixels. The value has to be
    // set before the HideRow calls, which read it.
    MinHintRows_ = 4;
    Names(3);
    Support_->Register(std::make_unique<CValidSVHAchse>(cbHaussystem));
    stHaussyst->setText("&feste Achse :");
    HideRow(edZeitzone);
    HideRow(bvOrt);
    HideRow(edDatum);
    HideRow(edZeit);
    first = cbHaussystem;
    break;
  case 26:
    // This kind is about a place alone. Names is not called, so the buttons get no validators
    // either.
    help = 1602;
    HideRow(edVorname);
    HideRow(edNachname);
    HideRow(edDatum);
    HideRow(edZeit);
    HideRow(cbHaussystem);
    Place(2);
    stZeitzone->setText("Geo-&Datei :");
    Support_->Register(std::make_unique<CValidOrtsDateien>(edZeitzone));
    SetTag(ZonenDelta, kTagHidden);
    HideRow(edQuelle);
    first = edOrt;
    break;
  case 27: {
    help = 201;
    Names(1);
    HideRow(cbHaussystem);
    auto* time = Support_->Register(std::make_unique<CValidHelioZeit>(edZeit));
    auto* zone = Support_->Register(std::make_unique<CValidZeitzone>(edZeitzone));
    auto* date = Support_->Register(std::make_unique<CValidDatum>(edDatum));
    HideRow(bvOrt);
    // LinkBirthData would also tie in the house system and the place, which this kind lacks, so
    // the time is linked here by hand.
    time->SetPartner(date, prDate);
    time->SetPartner(zone, prZone);
    zone->DeltaLabel = ZonenDelta;
    first = edVorname;
    break;
  }
  case 29:
    help = 1603;
    SetTag(cbName, kTagShown);
    SetTag(edAnzahl, kTagShown);
    Names(6);
    Support_->Register(std::make_unique<CValidDatum>(edDatum));
    stDatum->setText("&Datum/Anzahl:");
    Support_->Register(std::make_unique<CValidAnzahl>(edAnzahl));
    house();
    Place(1);
    HideRow(edZeitzone);
    stZeit->setText("&Grad:");
    // The time field takes a degree in this kind, hence the label set just above.
    Support_->Register(std::make_unique<CValidTshGrad>(edZeit));
    first = cbName;
    break;
  case 127: {
    SetTag(cbName, kTagShown);
    Names(4);
    ClockButtonLayout();
    // The zone moves up to where the house system stood, and the interval changes places with the
    // source, whose row is hidden further down.
    SwapRows(cbHaussystem, edZeitzone);
    SwapRows(edZeit, edQuelle);
    auto* zone = Support_->Register(std::make_unique<CValidZeitzone>(edZeitzone));
    Place(2);
    house();
    Support_->Register(std::make_unique<CValidUhrIntervall>(edZeit));
    stZeit->setText("&Intervall/sec :");
    Support_->Register(std::make_unique<CValidStatusUhr>(ckEgm));
    Support_->Register(std::make_unique<CValidTransitZone>(ckEgm2));
    ckEgm->setText("AC-MC-Uhr in der Statuszeile");
    ckEgm2->setText(QString::fromUtf8("Uhr-Zeitzone für Transite verwenden"));
    HideRow(edDatum);
    HideRow(edQuelle);
    HideRow(edVorname);
    SetTag(edNachname, kTagHidden);
    zone->DeltaLabel = ZonenDelta;
    first = cbName;
    break;
  }
  default:
    // A kind without a case leaves the fields unloaded and the first focus unset.
    return;
  }
  if (help) SetHelpContextAll(this, help);
  // Fills the fields from EntryHoroscope. Every validator and partner of the kind is in place by
  // now, so fields that depend on each other can be loaded in one pass.
  Support_->LoadAll();
  Support_->FirstFocus = first;
}

// --- Showing and hiding ----------------------------------------------------------------------

int TdlgEingabe::Execute()
{
  // The result is the value given to done: erGrafik, erSpeichern or erCancel. After the first two
  // the horoscope is in the global data, no longer in the dialog.
  return RunModalDialog("TdlgEingabe", this, [this] { return exec(); });
}

void TdlgEingabe::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  Label12->clear();
  AdjustDialogControls(this);
  // A filter on the application sees keys before the field that has the focus. The flag keeps it
  // from being installed twice and tells hideEvent and the destructor whether there is one to
  // remove.
  if (!AppFilter_) {
    qApp->installEventFilter(this);
    AppFilter_ = true;
  }
  Support_->Activate();
  SortTabOrderByPosition(this, Eingabehilfe);
}

void TdlgEingabe::hideEvent(QHideEvent* event)
{
  if (AppFilter_) {
    qApp->removeEventFilter(this);
    AppFilter_ = false;
  }
  Support_->Deactivate();
  QDialog::hideEvent(event);
}

// --- Hints ------------------------------------------------------------------------------------

void TdlgEingabe::OnHint(CValidBasis& validator)
{
  // While a help is open the hint box belongs to it, and a focus change must not replace its
  // controls.
  if (InputHelp_ != 0) return;
  // The hint follows every store pass of a focus move: the zone field shows
  // by then the zone of the date, time and place just taken.
  FollowAtlasZone();
  try {
    RetireHintControls(HintControls_);
  } catch (const std::exception&) {
    ShowMessageForm("", "Exception", mtError, false, 0, "", 0, mbOK);
  }
  // The callback runs for the controls built from the hint text; clicks on buttons and on labels
  // go the same way, to the validator support.
  ShowHintInBox(validator.HintText(), HintControls_, Label12, [this](QWidget* item) {
    if (auto* b = qobject_cast<QAbstractButton*>(item))
      connect(b, &QAbstractButton::clicked, this, [this, item] { OnHelpItemClick(item); });
    else if (auto* l = qobject_cast<THintLabel*>(item))
      connect(l, &THintLabel::clicked, this, [this, item] { OnHelpItemClick(item); });
  });
}

void TdlgEingabe::OnHelpItemClick(QWidget* item) { Support_->HintItemClicked(item); }

// --- Keys ------------------------------------------------------------------------------------

bool TdlgEingabe::eventFilter(QObject* watched, QEvent* event)
{
  // The filter sees the events of the whole application; all but key presses pass straight
  // through, and so does everything while the dialog is hidden.
  if (event->type() != QEvent::KeyPress || !isVisible()) return QDialog::eventFilter(watched, event);
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || (w != this && !isAncestorOf(w)) || (!w->isActiveWindow() && w->window() != this))
    return QDialog::eventFilter(watched, event);
  // True stops the key here; the field with the focus does not get it.
  return KeyDown(static_cast<QKeyEvent*>(event)) || QDialog::eventFilter(watched, event);
}

bool TdlgEingabe::KeyDown(QKeyEvent* event)
{
  const int key = event->key();
  // Other modifiers are masked out, so the arrow and Enter keys of the number pad count as
  // unmodified.
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  QWidget* focus = QApplication::focusWidget();
  const bool inPlace = focus && (focus == edOrt || edOrt->isAncestorOf(focus));
  // The arrows step through places both in the place field and while the place list is open, so
  // this has to come before the block that handles an open help.
  if ((inPlace || InputHelp_ == ihPlaceList) && (key == Qt::Key_Up || key == Qt::Key_Down) && mods == 0)
    return edOrtKeyDown(key);
  if (InputHelp_ == ihPlaceList && key == Qt::Key_Delete) return edOrtKeyDown(key);
  if (InputHelp_ != 0) {
    // Enter in the help's own edit is its OK.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && InputHelp_ != ihPlaceList) {
      OnOkModalStateClick();
      return true;
    }
    // In the place list Enter is its Ok for the place of the name typed or
    // one the user stepped to; a similar name that the atlas shows for a
    // name it lacks is taken only with a click on Ok.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && InputHelp_ == ihPlaceList) {
      auto* place = dynamic_cast<CValidSpinOrt*>(Validator(edOrt));
      if (place && (place->ShowsTypedName() || place->SteppedByUser))
        OnOkModalStateClick();
      else
        QApplication::beep();
      return true;
    }
    // With a help open, the shortcuts for graphic and save are swallowed, so no confirmation
    // starts before the help ends. Other keys go on to the help's own controls.
    return key == Qt::Key_F9 || (key == Qt::Key_F2 && mods == Qt::AltModifier);
  }
  if (key == Qt::Key_F9 && mods == 0) {
    btGrafikClick();
    return true;
  }
  if (key == Qt::Key_F2 && mods == Qt::AltModifier) {
    btSpeichernClick();
    return true;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && focus) {
    // Buttons are not among these, so Enter on a focused button goes on to the button.
    const bool field = qobject_cast<QLineEdit*>(focus) || qobject_cast<QComboBox*>(focus) ||
                       qobject_cast<QCheckBox*>(focus) || qobject_cast<QComboBox*>(focus->parentWidget());
    if (field) {
      PostNextControl();
      return true;
    }
  }
  return false;
}

bool TdlgEingabe::edOrtKeyDown(int key)
{
  auto* place = dynamic_cast<CValidSpinOrt*>(Validator(edOrt));
  // The kind may have no place field; the key is then left to others.
  if (!place) return false;
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    place->Spin(key == Qt::Key_Up);
    return true;
  }
  if (key == Qt::Key_Delete && InputHelp_ == ihPlaceList) {
    place->Delete();
    return true;
  }
  return false;
}

void TdlgEingabe::PostNextControl()
{
  // Queued, so that the focus moves only after the current event has been handled. With the dialog
  // as context, Qt drops the call if the dialog is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Inside an editable combo box the focus may be on its inner line edit; the climb ends at
        // the dialog's own child, from which the next field is searched. Without a focus the
        // result is null.
        QWidget* focus = QApplication::focusWidget();
        while (focus && focus->parentWidget() != this) focus = focus->parentWidget();
        Support_->FocusNext(this, focus);
      },
      Qt::QueuedConnection);
}

void TdlgEingabe::FocusAndPostNext(QWidget* control)
{
  control->setFocus();
  PostNextControl();
}

void TdlgEingabe::reject()
{
  // QDialog sends Escape and the window's close button here; an open help is cancelled first, and
  // only the next one closes the dialog.
  if (InputHelp_ != 0) {
    OnCancelModalStateClick();
    return;
  }
  btCancelClick();
}

// --- OK, Save, Cancel ---------------------------------------------------------------------------

void TdlgEingabe::Confirm(int result)
{
  // The returns further down leave the dialog open with the entry kept, so everything that may
  // refuse has to come before the horoscope is handed over.
  if (InputHelp_ != 0 || !EntryHoroscope) return;
  try {
    if (!Support_->StoreAll()) return;
  } catch (const EEphemerisError& e) {
    // A kind that searches its moment through points the ephemeris cannot
    // give (a date beyond its files): the entry stays open and says why.
    ShowMessageForm("", e.what(), mtError, false, 0, "", 0, mbOK);
    return;
  }
  // A help that the store pass asked for (a place typed but never chosen, an
  // unknown zone) opens first; nothing is handed over before it ends.
  if (PendingInputHelps() > 0) return;
  // Kinds without a place validator skip this question, even if a new place is still noted from an
  // earlier entry.
  if (NewPlaceLacksCoordinates() && dynamic_cast<CValidSpinOrt*>(Validator(edOrt))) {
    AskForNewPlaceCoordinates();
    return;
  }
  if (!SettleClockTime()) return;
  const TOrtSave& save = PlaceSave();
  if (save.Changed && save.Save && dynamic_cast<CValidSpinOrt*>(Validator(edOrt)))
    if (COrtSet* places = SharedPlaceSet()) {
      // The horoscope is whole without the place list's copy of its place:
      // the entry goes on, and the user learns why the place was not kept.
      try {
        places->InsertUserPlace(EntryHoroscope->GetOrt());
      } catch (const std::exception& e) {
        LogMsg(1, std::string("InsertUserPlace: ") + e.what());
        ConfirmBox("Der Ort \"" + EntryHoroscope->GetOrt().GetName() + "\" konnte nicht gespeichert werden.\n" + e.what(),
                   mtError, mbOK);
      }
    }
  RetireHintControls(HintControls_);
  // Only a chart to be drawn at once needs its planets here, and they have to be computed before
  // the move below empties EntryHoroscope.
  if (result == erGrafik) EntryHoroscope->RecomputePlanets(255);
  if (TGlobalData* g = GlobalData())
    g->Store(gsNew, std::move(EntryHoroscope));
  // After the move this changes nothing; without global data it drops the horoscope, so the dialog
  // closes empty either way.
  EntryHoroscope.reset();
  done(result);
}

namespace {

// "02:30", with the seconds when there are any.
std::string ClockText(double hours)
{
  // Rounds to whole seconds and wraps into one day: -0.5 hours gives 84600 seconds, or 23:30, and
  // 23.99999 hours rounds to 86400 and becomes 00:00.
  const long long seconds = ((std::llround(hours * 3600.0) % 86400) + 86400) % 86400;
  char text[16];
  if (seconds % 60 == 0)
    std::snprintf(text, sizeof text, "%02lld:%02lld", seconds / 3600, seconds / 60 % 60);
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// The clock hour of a Julian day.
double HoursOfJulianDay(double jd) { return (jd + 0.5 - std::floor(jd + 0.5)) * 24.0; }

// "06.04.1980"
std::string DateText(const TCivilDate& d)
{
  char text[24];
  std::snprintf(text, sizeof text, "%02d.%02d.%d", d.Day, d.Month, d.Year);
  return text;
}

// "02:30 MEZ = 01:30 UT"; the day of the moment too ("30.09.") when it is
// not the day of the clock time.
std::string ReadingLine(const std::string& clock, const TZoneReading& r, const TCivilDate& localDate)
{
  // 2440587.5 is the Julian day of 1 January 1970, 0:00 UT, the start of the epoch Qt counts from.
  const QDateTime ut = QDateTime::fromSecsSinceEpoch(std::llround((r.jdUT - 2440587.5) * 86400.0), Qt::UTC);
  const QDate day = ut.date();
  // Half past midnight one hour east of Greenwich is 23:30 UT of the day before; in such a case
  // the line names that day.
  const bool sameDay = day.day() == localDate.Day && day.month() == localDate.Month && day.year() == localDate.Year;
  const std::string dayText = sameDay ? std::string() : day.toString("dd.MM. ").toStdString();
  return clock + " " + r.zoneName + " = " + dayText + ClockText(ut.time().msecsSinceStartOfDay() / 3600000.0) + " UT";
}

}  // namespace

// The atlas's zone is the one in force when the clocks at the place showed
// the date and time entered, whichever way the zone came into the field. A
// clock time that the clocks skipped or showed twice there names two
// moments an hour or so apart: the user says which one he means before the
// horoscope is made. A zone he typed or picked himself is taken as it is.
bool TdlgEingabe::SettleClockTime()
{
  auto* zone = dynamic_cast<CValidZeitzone*>(Validator(edZeitzone));
  // Only an entry with both a time zone and an event's clock time has anything to settle; the
  // others pass.
  if (!zone || !dynamic_cast<CValidEreignisZeit*>(Validator(edZeit)) || !EntryHoroscope) return true;
  const CEphTime& time = EntryHoroscope->GetTime();
  // An unknown time has no reading, and a zone the atlas does not choose is left alone.
  if (time.GetTimeUnknown() || !zone->AtlasChoosesZone(MomentOrPlaceNew())) return true;
  const TClockReadings readings = zone->Readings();
  if (readings.kind == TClockTimeKind::Single) {
    // The atlas zone follows a date or time changed after it was looked up.
    const TZoneReading& r = readings.readings.front();
    // Taken only if name or offset differ, so a zone that already fits is not written again. The
    // false marks a reading taken without asking the user.
    if (r.zoneName != time.GetZoneName() || std::abs(r.offset - time.GetZoneOffset()) > 1e-9)
      zone->TakeReading(r, false);
    return true;
  }
  // The question below needs exactly two readings to choose from; anything else keeps the zone as
  // it is.
  if (readings.kind == TClockTimeKind::Unknown || readings.readings.size() != 2) return true;

  const bool skipped = readings.kind == TClockTimeKind::Skipped;
  const TZoneReading& before = readings.readings[0];
  const TZoneReading& after = readings.readings[1];
  const TCivilDate day = DecodeDateCode(time.GetDateCode());
  const std::string date = DateText(day);
  const std::string place = EntryHoroscope->GetOrt().GetName();
  const std::string where = place.empty() ? std::string() : " in " + place;
  // Offsets count positive to the west, so subtracting them turns UT into clock time. A change at
  // 01:00 UT from offset -1 to -2 reads as from 02:00 to 03:00.
  const std::string change = "Die Uhren wurden von " + ClockText(HoursOfJulianDay(readings.changeJd - before.offset / 24.0)) +
                             " auf " + ClockText(HoursOfJulianDay(readings.changeJd - after.offset / 24.0)) +
                             (skipped ? " vorgestellt." : " zurückgestellt.");
  const std::string clock = ClockText(time.GetLocalHour());
  const std::string message = "Die Uhrzeit " + clock + " gibt es am " + date + where +
                              (skipped ? " nicht. " : " zweimal. ") + change + "\n" +
                              ReadingLine(clock, before, day) + "\n" + ReadingLine(clock, after, day) +
                              "\nWelche Zeitzone soll gelten?";
  // The tab-separated captions belong to Yes, No and Cancel in this order, so Yes means the zone
  // before the change and No the one after it.
  const int answer = ShowMessageForm("", message, mtConfirmation, false, 0,
                                     before.zoneName + "\t" + after.zoneName + "\tAbbruch", 3, mbYes | mbNo | mbCancel);
  if (answer == mrYes || answer == mrNo) {
    zone->TakeReading(answer == mrYes ? before : after, true);
    return true;
  }
  // Cancel leads back to the time field with its text selected; the false stops Confirm, and the
  // dialog stays open.
  edZeit->setFocus();
  edZeit->selectAll();
  Support_->ShowHint(edZeit);
  return false;
}

void TdlgEingabe::FollowAtlasZone()
{
  // The silent counterpart of SettleClockTime, called whenever a hint is due: the conditions are
  // the same, but an ambiguous time raises no question here.
  auto* zone = dynamic_cast<CValidZeitzone*>(Validator(edZeitzone));
  if (!zone || !dynamic_cast<CValidEreignisZeit*>(Validator(edZeit)) || !EntryHoroscope) return;
  const CEphTime& time = EntryHoroscope->GetTime();
  if (time.GetTimeUnknown() || !zone->AtlasChoosesZone(MomentOrPlaceNew())) return;
  const TClockReadings readings = zone->Readings();
  // Without a reading from the atlas the zone in the field stays.
  if (readings.readings.empty()) return;
  // A clock time shown twice or skipped keeps the reading it has until the
  // store asks which one is meant; the one before the change stands for it
  // until then.
  for (const TZoneReading& r : readings.readings)
    if (r.zoneName == time.GetZoneName() && std::abs(r.offset - time.GetZoneOffset()) < 1e-9) return;
  zone->TakeReading(readings.readings.front(), false);
}

// The co-ordinates in the fields still belong to the place shown before the
// new one was named; computed or saved with its name they would be wrong for
// good.
void TdlgEingabe::AskForNewPlaceCoordinates()
{
  const TOrtSave& save = PlaceSave();
  const std::string place = "Für den neuen Ort \"" + edOrt->text().toStdString() + "\" ";
  std::string missing;
  // The last branch takes for granted that the latitude is missing, since Confirm calls this only
  // when NewPlaceLacksCoordinates says so.
  if (!save.LongitudeTyped && !save.LatitudeTyped)
    missing = "fehlen noch Länge und Breite; die Felder zeigen die Koordinaten des vorigen Ortes.";
  else if (!save.LongitudeTyped)
    missing = "fehlt noch die Länge; das Feld zeigt die des vorigen Ortes.";
  else
    missing = "fehlt noch die Breite; das Feld zeigt die des vorigen Ortes.";
  ShowMessageForm("", place + missing + " Bitte geben Sie sie ein.", mtWarning, false, 0, "", 0, mbOK);
  // The longitude comes first when both are missing; once it is typed, the next attempt leads to
  // the latitude.
  QLineEdit* field = save.LongitudeTyped ? edBreite : edLaenge;
  field->setFocus();
  field->selectAll();
  Support_->ShowHint(field);
}

void TdlgEingabe::btGrafikClick()
{
  // F9 calls this too, so the button's state is checked here: kind 127 hides it, and GrafikButton
  // can disable it.
  if (btGrafik->isEnabled() && Tag(btGrafik) == kTagShown) Confirm(erGrafik);
}

void TdlgEingabe::btSpeichernClick() { Confirm(erSpeichern); }

void TdlgEingabe::btCancelClick()
{
  // The entry stays in the dialog, marked as stored, until the next Setup or the destructor
  // replaces or frees it.
  if (EntryHoroscope) EntryHoroscope->SetStored(1);
  RetireHintControls(HintControls_);
  done(erCancel);
}

void TdlgEingabe::GrafikButton(bool enabled) { btGrafik->setEnabled(enabled); }

void TdlgEingabe::ClearFields()
{
  if (!EntryHoroscope) return;
  // The note of a newly named place goes first, so it cannot outlive the entry it belonged to;
  // LoadAll then shows the cleared horoscope in the fields.
  ForgetNewPlace();
  EntryHoroscope->Clear();
  Support_->LoadAll();
}

// --- The present moment ----------------------------------------------------------------------

void TdlgEingabe::MakeNowHoroscope()
{
  // Uses the ordinary set-up of kind 0 to get a horoscope, without showing the dialog.
  SetupForKind(nullptr, 0);
  THorBasis* h = EntryHoroscope.get();
  h->GetTime().SetNow();
  const TClockSettings clock = HoroscopeSettings().ClockSettings();
  const COrt& clockPlace = HoroscopeSettings().ClockPlace();
  COrt& place = h->GetOrt();
  place.SetName(clockPlace.GetName());
  place.SetLongitude(clockPlace.GetLongitude());
  place.SetLatitude(clockPlace.GetLatitude());
  // Only name and co-ordinates come from the clock's place; country and size are reset so that
  // nothing from the set-up remains.
  place.CountryCode.clear();
  place.SetSizeValue(-1);
  h->SetHouseSystem(clock.HouseSystem);
  // The placeholders are filled in from the horoscope itself, so time, place and house system have
  // to be set before the name.
  h->SetNames("", HoroscopeEnvironment().ExpandHoroscopePlaceholders(clock.Name, *h));
  h->RecomputePlanets(255);
  h->RunningClock = 1;
  // The set-up has registered validators for fields that are never shown here; they are shut down
  // before the horoscope is moved away.
  Support_->Deactivate();
  if (TGlobalData* g = GlobalData()) g->Store(gsNew, std::move(EntryHoroscope));
  EntryHoroscope.reset();
}
