// The input helps of the data-entry dialog: small modal panels in its hint
// box (place list, time or co-ordinate from a position, zone offset, first
// house formula), the user zone list writer and the rectification buttons.
#include "data/ui/data_entry_dialog.h"

#include "calc/astro/event_searches.h"
#include "calc/astro/real48.h"
#include "calc/horoscope.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/log.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/codepage.h"
#include "core/text_services.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/validate_support.h"
#include "data/place_db.h"
#include "data/ui/birth_validators.h"
#include "data/ui/date_edit.h"
#include "data/ui/place_validators.h"
#include "data/ui/rectification_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace {

// Size in bytes of one entry of the zone list. As StoreNewZone writes it, byte 0 has the length of
// the name, 1 to 4 the name, 5 to 10 the offset, 11 the length of a further text, and the rest is
// zero.
constexpr int kZoneListRecord = 51;

// Tells the widgets that EnterInputHelp disables from those it leaves alone. A disabled parent
// disables its children too, so a group box must stay enabled for the controls inside it to work.
bool IsWindowed(QWidget* w) { return !qobject_cast<QLabel*>(w) && !qobject_cast<QGroupBox*>(w); }

void SetListTextColour(QWidget* w, bool grey)
{
  if (auto* box = qobject_cast<QComboBox*>(w); box && !box->isEditable()) {
    QPalette p = box->palette();
    p.setColor(QPalette::ButtonText, grey ? Qt::gray : Qt::black);
    p.setColor(QPalette::Text, grey ? Qt::gray : Qt::black);
    box->setPalette(p);
  }
}

std::string Left(const std::string& text, std::size_t n) { return Utf8Length(text) > n ? Utf8Left(text, n) : text; }

}  // namespace

// Returns the last edit added, or null. The panels of CoverEditWithPanel are labels and destroyed
// controls read as null, so neither is mistaken for the edit.
QLineEdit* TdlgEingabe::HelpEdit() const
{
  QLineEdit* edit = nullptr;
  for (const QPointer<QObject>& o : HintControls_)
    if (auto* e = qobject_cast<QLineEdit*>(o.data())) edit = e;
  return edit;
}

QWidget* TdlgEingabe::HelpControl(const QString& text) const
{
  for (const QPointer<QObject>& o : HintControls_) {
    auto* w = qobject_cast<QWidget*>(o.data());
    if (!w || w->isHidden()) continue;
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text() == text) return w;
    if (auto* l = qobject_cast<QLabel*>(w); l && l->text() == text) return w;
  }
  return nullptr;
}

// Builds one control of a help inside the hint box, wires its click by role and records it in
// HintControls_, from where EnterInputHelp retires it. An unknown kind gives null and records
// nothing.
QWidget* TdlgEingabe::AddHelpControl(int kind, int role, int left, bool bold, const std::string& fontName,
                                     const std::string& text, int height, int width, int top)
{
  QFont font(QString::fromStdString(fontName.empty() ? "Arial" : fontName));
  font.setPixelSize(12);
  font.setBold(bold);
  // Bitmap buttons and edits are scaled by this factor, labels and speed buttons are not: with
  // Label12 326 wide the factor is 2, and a button at 24 with width 65 goes to 48 with width 130.
  const double scale = Label12->width() / 163.0;
  QWidget* w = nullptr;
  const QString caption = QString::fromStdString(text);
  switch (kind) {
  case hcLabel: {
    auto* l = new THintLabel(caption, Eingabehilfe);
    // A width of 0 asks for what remains between two equal margins: left 16 in a Label12 of 163
    // gives 131.
    if (width == 0) width = Label12->width() - 2 * left;
    // The range test relies on the up, down and delete roles being consecutive, with the other
    // roles outside.
    if (role >= hrUp && role <= hrDelete) connect(l, &THintLabel::clicked, this, [this, l] { OnModalStateCtrlClick(l); });
    if (role == hrText) {
      l->setWordWrap(true);
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    l->setFont(font);
    w = l;
    break;
  }
  case hcSpeedButton: {
    auto* b = new QToolButton(Eingabehilfe);
    b->setText(caption);
    b->setFont(font);
    b->setFocusPolicy(Qt::NoFocus);
    if (role >= hrUp && role <= hrDelete) connect(b, &QToolButton::clicked, this, [this, b] { OnModalStateCtrlClick(b); });
    w = b;
    break;
  }
  case hcBitmapButton: {
    left = static_cast<int>(std::lround(left * scale));
    width = static_cast<int>(std::lround(width * scale));
    auto* b = new QPushButton(caption, Eingabehilfe);
    b->setFont(font);
    b->setAutoDefault(false);
    // A click leaves the focus where it is: the help's own edit, or the
    // form while the place list is open.
    b->setFocusPolicy(Qt::NoFocus);
    if (role == hrOk) connect(b, &QPushButton::clicked, this, [this] { OnOkModalStateClick(); });
    if (role == hrCancel) connect(b, &QPushButton::clicked, this, [this] { OnCancelModalStateClick(); });
    w = b;
    break;
  }
  case hcEdit: {
    left = static_cast<int>(std::lround(left * scale));
    width = static_cast<int>(std::lround(width * scale));
    auto* e = new QLineEdit(caption, Eingabehilfe);
    w = e;
    break;
  }
  default: return nullptr;
  }
  w->setGeometry(left, top, width, height);
  if (role >= hrUp && role <= hrDelete) SetControlTag(w, role);
  w->show();
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setFocus();
    e->selectAll();
  }
  HintControls_.push_back(w);
  return w;
}

// Lays a label over a field and keeps its text equal to the field's, so that the value stays
// readable in plain colours while the field is disabled.
void TdlgEingabe::CoverEditWithPanel(QWidget* edit)
{
  auto* panel = new QLabel(edit->parentWidget());
  panel->setObjectName("helpPanel");
  panel->setGeometry(edit->geometry());
  panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  panel->setFrameStyle(QFrame::Box | QFrame::Plain);
  panel->setAutoFillBackground(true);
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, Qt::white);
  panel->setPalette(p);
  panel->setText(" " + QString::fromStdString(GetControlText(edit)));
  panel->show();
  panel->raise();
  HintControls_.push_back(panel);
  // Looks the panel up by name, visibility and position instead of holding it, so the panel has to
  // lie exactly where the field lies. As the panel is the context of the connection, the updates
  // end when it is destroyed.
  auto follow = [this, edit] {
    for (const QPointer<QObject>& o : HintControls_) {
      auto* l = qobject_cast<QLabel*>(o.data());
      if (l && l->objectName() == "helpPanel" && l->isVisible() && l->pos() == edit->pos()) {
        l->setText(" " + QString::fromStdString(GetControlText(edit)));
        break;
      }
    }
  };
  if (auto* e = qobject_cast<QLineEdit*>(edit))
    connect(e, &QLineEdit::textChanged, panel, follow);
  else if (auto* c = qobject_cast<QComboBox*>(edit))
    connect(c, &QComboBox::currentTextChanged, panel, follow);
}

// Opens help n, or closes the open one when n is 0. Opening disables the form's enabled fields and
// marks each with kTagHelpDisabled; closing enables just the marked ones, so a field disabled for
// other reasons stays so. Going from one help straight to another keeps the marks, since fields
// already disabled are passed over.
void TdlgEingabe::EnterInputHelp(int n)
{
  Label12->clear();
  if (n == InputHelp_) return;
  if (n != 0) {
    RetireHintControls(HintControls_);
    // The focus leaves the fields first: a field that lost it while being
    // disabled would store its partners, which enable their controls again
    // half way through.
    setFocus();
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!w->isEnabled() || w->isHidden() || !IsWindowed(w)) continue;
      w->setEnabled(false);
      SetControlTag(w, ControlTag(w) | kTagHelpDisabled);
      SetListTextColour(w, true);
    }
  }
  THorBasis* h = EntryHoroscope.get();
  switch (n) {
  case 0:
    // The help's controls go; the focus must not fall on a field on the way
    // (that would store the fields before the help's result is loaded).
    setFocus();
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (ControlTag(w) & kTagHelpDisabled) {
        w->setEnabled(true);
        // Enabling the box does not enable an inner edit that was disabled by itself.
        if (auto* box = qobject_cast<QComboBox*>(w); box && box->lineEdit()) box->lineEdit()->setEnabled(true);
        SetControlTag(w, ControlTag(w) & ~kTagHelpDisabled);
        SetListTextColour(w, false);
      }
    RetireHintControls(HintControls_);
    InputHelp_ = 0;
    return;
  case ihPlaceList: {
    for (QWidget* w : {static_cast<QWidget*>(edOrt), static_cast<QWidget*>(edLaenge),
                       static_cast<QWidget*>(edBreite), static_cast<QWidget*>(edGroesse)})
      CoverEditWithPanel(w);
    const int wide = Label12->width() - 32;
    AddHelpControl(hcLabel, hrNone, 16, false, "", "Blätterliste", 16, 73, 16);
    AddHelpControl(hcSpeedButton, hrUp, 48, true, "Symbol", "↑", 18, 18, 40);
    AddHelpControl(hcLabel, hrUp, 80, false, "", "Aufwärts", 16, 61, 40);
    AddHelpControl(hcSpeedButton, hrDown, 48, true, "Symbol", "↓", 18, 18, 64);
    AddHelpControl(hcLabel, hrDown, 80, false, "", "Abwärts", 16, 61, 64);
    AddHelpControl(hcSpeedButton, hrDelete, 48, false, "", "-", 18, 18, 88);
    AddHelpControl(hcLabel, hrDelete, 80, false, "", "Löschen", 16, 61, 88);
    AddHelpControl(hcBitmapButton, hrOk, 24, false, "", "Ok", 25, 65, 120);
    AddHelpControl(hcBitmapButton, hrCancel, 104, false, "", "Abbr.", 25, 65, 120);
    AddHelpControl(hcLabel, hrNone, 16, false, "", "ESC für Eingabe", 32, wide, 150);
    AddHelpControl(hcLabel, hrNone, 16, false, "", "eines neuen Ortes", 32, wide, 166);
    // Set before PlaceListMessage is called, which returns at once unless the place list is the
    // open help.
    InputHelp_ = ihPlaceList;
    if (auto* place = dynamic_cast<CValidSpinOrt*>(Validator(edOrt))) {
      PlaceListMessage(place->IsUserPlace);
      // The atlas lacks the name typed and shows the entry nearest to it in
      // key order: a place of another name, which Enter must not take. The
      // note stands below the text of the line above it, which is centred
      // in its label.
      if (!place->ShowsTypedName()) {
        auto* note = static_cast<QLabel*>(AddHelpControl(hcLabel, hrText, 16, false, "",
                                                         "\"" + place->Typed.GetName() + "\" nicht gefunden", 0,
                                                         Label12->width() - 16, 190));
        // The note was made with height 0, as the height of wrapped text follows from the width
        // and font it has now.
        note->resize(note->width(), note->heightForWidth(note->width()));
      }
    }
    // The place list has no edit of its own, so the dialog takes the focus and with it the keys.
    setFocus();
    return;
  }
  case ihTimeFromSun:
  case ihTimeFromMoon:
  case ihTimeFromAC:
  case ihTimeFromMC:
  case ihLongitudeFromMC:
  case ihLatitudeFromAC: {
    const PointCode code = n == ihTimeFromSun ? 1 : n == ihTimeFromMoon ? 2 : (n == ihTimeFromAC || n == ihLatitudeFromAC) ? 12 : 13;
    // Depends on the order of TInputHelp: 3 to 6 are the time helps, 8 is the longitude, and what
    // remains here is 9, the latitude.
    const char* quantity = n <= ihTimeFromMC ? "Zeit" : n == ihLongitudeFromMC ? "Laenge" : "Breite";
    const std::string name = Left(PlanetName(code), 20);
    // Stays 0 without data or parameters; otherwise the edit starts with the point's present
    // longitude.
    double start = 0;
    if (h && h->DataPresent)
      if (CParameter* p = Parameter()) start = h->PlanetLongitude(p->PlanetListPosition(code));
    const std::string startText = Left(FormatZodiacPos(1, 0, start), 20);
    char text[160];
    std::snprintf(text, sizeof text, "Ermittlung der %s aus der Position von %s", quantity, name.c_str());
    AddHelpControl(hcLabel, hrText, 16, false, "", text, 40, Label12->width(), 32);
    AddHelpControl(hcLabel, hrNone, 16, false, "", name + ":", 16, 46, 92);
    AddHelpControl(hcBitmapButton, hrOk, 24, false, "", "Ok", 25, 65, 136);
    AddHelpControl(hcBitmapButton, hrCancel, 104, false, "", "Abbr.", 25, 65, 136);
    AddHelpControl(hcEdit, hrInput, 80, false, "", startText, 24, 97, 92);
    InputHelp_ = n;
    return;
  }
  case ihZoneOffset: {
    const std::string zone = GetControlText(edZeitzone);
    AddHelpControl(hcLabel, hrText, Label12->x(), false, "", "Zeitverschiebung für Zone " + zone + " (z.B. +1 für MEZ)",
                   68, Label12->width(), Label12->y());
    AddHelpControl(hcLabel, hrNone, 16, false, "", zone + ":", 16, 46, 92);
    AddHelpControl(hcBitmapButton, hrOk, 24, false, "", "Ok", 25, 65, 136);
    AddHelpControl(hcBitmapButton, hrCancel, 104, false, "", "Abbr.", 25, 65, 136);
    AddHelpControl(hcEdit, hrInput, 80, false, "", "", 24, 97, 92);
    InputHelp_ = ihZoneOffset;
    return;
  }
  case ihFirstHouseFormula: {
    const CParameter* p = Parameter();
    AddHelpControl(hcLabel, hrNone, 16, false, "", "Spitze 1.Haus:", 16, 100, 72);
    AddHelpControl(hcBitmapButton, hrOk, 24, false, "", "Ok", 25, 65, 136);
    AddHelpControl(hcBitmapButton, hrCancel, 104, false, "", "Abbr.", 25, 65, 136);
    AddHelpControl(hcEdit, hrInput, 80, false, "", p ? p->Main.Entry.EqualAscendant : "AC", 24, 97, 92);
    InputHelp_ = ihFirstHouseFormula;
    return;
  }
  default: InputHelp_ = n; return;
  }
}

void TdlgEingabe::PlaceListMessage(bool userPlace)
{
  // The message can arrive through the queue, when the place list may have been closed already.
  if (InputHelp_ != ihPlaceList) return;
  for (const QPointer<QObject>& o : HintControls_) {
    auto* w = qobject_cast<QWidget*>(o.data());
    if (!w || ControlTag(w) != hrDelete) continue;
    QPalette p = w->palette();
    // The delete button draws with ButtonText and its label with WindowText, so both are set. Grey
    // is colour alone; a click still reaches the key handler.
    p.setColor(QPalette::WindowText, userPlace ? Qt::black : Qt::gray);
    p.setColor(QPalette::ButtonText, userPlace ? Qt::black : Qt::gray);
    w->setPalette(p);
  }
}

// Turns a click into the matching key for edOrtKeyDown, so that stepping and deleting are done in
// one place.
void TdlgEingabe::OnModalStateCtrlClick(QWidget* control)
{
  switch (std::abs(ControlTag(control))) {
  case hrUp: edOrtKeyDown(Qt::Key_Up); break;
  case hrDown: edOrtKeyDown(Qt::Key_Down); break;
  case hrDelete: edOrtKeyDown(Qt::Key_Delete); break;
  default: break;
  }
}

// Applies the open help. The place list copies the shown fields into the horoscope, the house
// formula is checked and kept, and the others turn a typed value into a time, a co-ordinate or a
// zone. A value that cannot be used leaves the help open with its edit focused. Except for the
// place list, success closes through OnCancelModalStateClick, which also sees to the field.
void TdlgEingabe::OnOkModalStateClick()
{
  setResult(0);
  THorBasis* h = EntryHoroscope.get();
  const int help = InputHelp_;
  if (!h || help == 0) return;
  if (help == ihPlaceList) {
    EnterInputHelp(0);
    // The entry shown is taken as it is: from the atlas or the user's file,
    // never a place to save.
    COrt& place = h->GetOrt();
    place.SetName(edOrt->text().toStdString());
    place.SetLongitudeText(edLaenge->text().toStdString());
    place.SetLatitudeText(edBreite->text().toStdString());
    place.CountryCode = cbLand->currentText().toStdString();
    place.SetSizeText(edGroesse->text().toStdString());
    if (auto* spin = dynamic_cast<CValidSpinOrt*>(Validator(edOrt))) spin->Stepping = false;
    PlaceSave().Changed = false;
    PlaceSave().Save = false;
    ForgetNewPlace();
    FocusAndPostNext(edGroesse);
    return;
  }
  QLineEdit* edit = HelpEdit();
  if (!edit) {
    LogMsg(1, "Kein Editcontrol gefunden");
    return;
  }
  const std::string text = edit->text().toStdString();
  if (help == ihFirstHouseFormula) {
    auto* equal = dynamic_cast<CHausEqual*>(&h->Houses());
    // Set before the computing, so that the evaluation below works with the typed formula; one
    // that fails is replaced further down.
    if (equal) equal->SetFormulaText(text);
    THorBasis::ComputeIfDirty(h);
    double value = 0;
    int32_t error = 0;
    // A plain zodiac position is tried first and counts as valid by itself; EvalFormel is asked
    // just when that fails.
    ParseZodiacPosText(text, value, error);
    if (error != 0) error = HoroscopeEnvironment().EvalFormel(text, h, nullptr, nullptr, nullptr).Error;
    CParameter* p = Parameter();
    if (error != 0) {
      // The refused text gives way to the last formula kept, or AC, and the houses go back to it
      // too.
      edit->setText(QString::fromStdString(p ? p->Main.Entry.EqualAscendant : std::string("AC")));
      if (equal) equal->SetFormulaText(edit->text().toStdString());
      edit->setFocus();
      edit->selectAll();
      return;
    }
    if (equal) equal->SetFormulaText(text);
    if (p) p->Main.Entry.EqualAscendant = text;
    OnCancelModalStateClick();
    return;
  }
  double v = 0;
  int32_t error = 0;
  if (help == ihZoneOffset) {
    ParseZoneText(text, v, error);
    // The stored offset has the opposite sign to the one read from the edit: 1 becomes -1.
    v = -v;
  } else {
    ParseZodiacPosText(text, v, error);
  }
  if (error != 0 || !std::isfinite(v)) {
    edit->setFocus();
    edit->selectAll();
    QApplication::beep();
    return;
  }
  try {
    switch (help) {
    case ihTimeFromSun: FindSunLongitude(0, h->GetTime(), v); break;
    case ihTimeFromMoon: FindMoonLongitude(0, h->GetTime(), v, 0); break;
    case ihTimeFromAC: FindTimeOfAscendant(h->GetOrt(), h->GetTime(), v); break;
    case ihTimeFromMC: FindTimeOfMidheaven(h->GetOrt(), h->GetTime(), v); break;
    // The result is not needed: the horoscope takes the zone even if the list cannot be written.
    case ihZoneOffset: StoreNewZone(GetControlText(edZeitzone), v); break;
    // A co-ordinate computed from a position is one the user gave.
    case ihLongitudeFromMC:
      SetLongitudeForMidheaven(h->GetOrt(), h->GetTime(), v);
      PlaceSave().LongitudeTyped = true;
      break;
    case ihLatitudeFromAC:
      SetLatitudeForAscendant(h->GetOrt(), h->GetTime(), v);
      PlaceSave().LatitudeTyped = true;
      break;
    default: break;
    }
  } catch (const EMathError&) {
    // A search that throws EMathError leaves the help open, so that another value can be tried.
    edit->setFocus();
    edit->selectAll();
    QApplication::beep();
    return;
  }
  // A time search can move the date as well. The date is loaded here, the time field by the reload
  // in OnCancelModalStateClick.
  if (help >= ihTimeFromSun && help <= ihTimeFromMC)
    if (CValidBasis* date = Validator(edDatum)) date->Load();
  OnCancelModalStateClick();
  PostNextControl();
}

// Closes the open help and puts the focus back on the field it belongs to. OnOkModalStateClick
// ends here as well: since the field is loaded again from the horoscope, it shows the new value
// after Ok and the old one after a cancel.
void TdlgEingabe::OnCancelModalStateClick()
{
  setResult(0);
  const int help = InputHelp_;
  // Runs first because the fields must be enabled again before one can take the focus.
  EnterInputHelp(0);
  THorBasis* h = EntryHoroscope.get();
  auto reload = [this](QWidget* field) {
    if (CValidBasis* v = Validator(field)) v->Load();
    field->setFocus();
  };
  switch (help) {
  case ihPlaceList:
    if (auto* spin = dynamic_cast<CValidSpinOrt*>(Validator(edOrt))) spin->Restore(true);
    if (h) h->GetOrt().SetName(edOrt->text().toStdString());
    FocusAndPostNext(edOrt);
    break;
  case ihTimeFromSun:
  case ihTimeFromMoon:
  case ihTimeFromAC:
  case ihTimeFromMC: reload(edZeit); break;
  case ihZoneOffset: reload(edZeitzone); break;
  case ihLongitudeFromMC: reload(edLaenge); break;
  case ihLatitudeFromAC: reload(edBreite); break;
  case ihFirstHouseFormula:
    cbHaussystem->setFocus();
    if (auto* house = dynamic_cast<CValidHaussystem*>(Validator(cbHaussystem))) house->AskFormula = false;
    PostNextControl();
    break;
  default: break;
  }
}

// Inserts a zone into the list file in order of name and gives it to the horoscope being edited.
// Returns whether the file was written; the horoscope gets the zone, with its uncut name, in
// either case.
bool TdlgEingabe::StoreNewZone(const std::string& name, double offset)
{
  // The record: the name as a short string of four characters at most, the
  // offset as a 6-byte real, an empty text after it.
  std::string key = AnsiToOemStr(Left(NormalizeText(Left(name, 4), 0x10), 4));
  // The record counts bytes, so this last cut keeps the name out of the offset that starts at byte
  // 5.
  if (key.size() > 4) key.resize(4);
  std::array<uint8_t, kZoneListRecord> record{};
  record[0] = static_cast<uint8_t>(key.size());
  std::copy(key.begin(), key.end(), record.begin() + 1);
  const Real48 r = DoubleToReal48(offset);
  std::copy(r.begin(), r.end(), record.begin() + 5);
  record[11] = 0;

  bool written = false;
  const QString path = QString::fromStdString(DataFilePath(kFileZonen));
  if (!path.isEmpty()) {
    QByteArray old;
    QFile in(path);
    const QFileInfo info(path);
    // A read-only list stays as it is: the rename of the temporary file
    // would otherwise replace it regardless.
    constexpr auto kAnyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // A missing file passes and counts as an empty list, so the first zone creates it.
    bool readable = !info.exists() || (info.isFile() && info.isWritable() && (info.permissions() & kAnyWrite));
    if (readable && in.exists()) {
      // If an existing list cannot be read, nothing is written; otherwise one record would replace
      // the whole list.
      readable = in.open(QIODevice::ReadOnly);
      if (readable) old = in.readAll();
    }
    if (readable) {
      // Whole records alone are counted: 110 bytes give 2, and the 8 left over stay behind an
      // appended record.
      const int count = static_cast<int>(old.size() / kZoneListRecord);
      auto nameAt = [&old](int i) {
        const auto* p = reinterpret_cast<const uint8_t*>(old.constData()) + static_cast<ptrdiff_t>(i) * kZoneListRecord;
        // The limit of 4 keeps a wrong length byte from reading into the offset.
        return std::string(reinterpret_cast<const char*>(p + 1), std::min<int>(p[0], 4));
      };
      // The record goes before the first greater name, so an equal name ends up after the existing
      // one, and without a greater name it is appended. With CET and MEZ in the list, EST gets
      // index 1, which is byte 51.
      int at = count;
      for (int i = 0; i < count; ++i)
        if (nameAt(i) > key) {
          at = i;
          break;
        }
      QByteArray data = old;
      data.insert(static_cast<qsizetype>(at) * kZoneListRecord, reinterpret_cast<const char*>(record.data()),
                  kZoneListRecord);
      // A temporary file and a rename: the list is never left half written.
      written = WriteFileAtomic(path.toStdString(), std::string_view(data.constData(), static_cast<size_t>(data.size())));
    }
  }
  if (!written)
    ShowMessageForm("", "Die Zonenliste \"" + path.toStdString() + "\" kann nicht geschrieben werden.", mtError,
                    false, 0, "", 0, mbOK);
  if (THorBasis* h = EntryHoroscope.get()) {
    h->GetTime().SetZoneOffset(offset);
    h->GetTime().SetZoneName(name);
  }
  return written;
}

// --- Rectification ---------------------------------------------------------------------------

void TdlgEingabe::btKuendigClick()
{
  THorBasis* h = EntryHoroscope.get();
  if (!h) return;
  // Fields typed but not yet stored go into the horoscope first, since the dialog works on it.
  Support_->StoreTouched();
  double julianDay = 0;
  if (RunKuendigDialog(this, *h, julianDay)) {
    h->GetTime().SetJulianDay(julianDay);
    LoadTimeAndDate();
  }
  PostNextControl();
}

void TdlgEingabe::btDALVOSClick()
{
  THorBasis* h = EntryHoroscope.get();
  if (!h) return;
  Support_->StoreTouched();
  double julianDay = 0;
  if (RunBalanceDialog(this, *h, julianDay)) {
    // A Julian day holds the date and the time of day together, so both fields have to be loaded.
    h->GetTime().SetJulianDay(julianDay);
    LoadTimeAndDate();
  }
  PostNextControl();
}

void TdlgEingabe::LoadTimeAndDate()
{
  if (CValidBasis* time = Validator(edZeit)) time->Load();
  if (CValidBasis* date = Validator(edDatum)) date->Load();
}
