/*
 * Moves values between form controls and the one shared entry horoscope. Constructors fill the
 * combo boxes first, because Load only selects an index in a list that already exists. Load then
 * carries the stored value to the control, and Store carries the control's value to the horoscope
 * and, for many of the fields, on to the entry settings. Several Store methods end with Load, so
 * the field shows what was really kept rather than what was typed. Horoscope, settings and control
 * are looked up again on each call and may be null or of another kind, in which case that step is
 * skipped.
 */
#include "data/ui/kind_validators.h"

#include "calc/horoscope.h"
#include "calc/kinds/clock_parameters.h"
#include "calc/kinds/derived.h"
#include "calc/kinds/directions.h"
#include "calc/kinds/pairs.h"
#include "calc/kinds/progressions.h"
#include "calc/kinds/radix.h"
#include "calc/kinds/transits.h"
#include "core/astro_math.h"
#include "core/data_dirs.h"
#include "core/format.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/texts.h"
#include "data/ui/entry_family.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {

// Borrowed pointer: EntryHoroscope keeps ownership, so callers fetch it anew instead of holding
// it. Null when there is no entry horoscope.
THorBasis* Entry() { return EntryHoroscope.get(); }

// Points into the live parameter object, so an assignment through it changes the settings
// directly. Null as long as there are no parameters.
TEntryDefaults* EntrySettings()
{
  CParameter* p = Parameter();
  return p ? &p->Main.Entry : nullptr;
}

// Yields null both for a null control and for one that is not a combo box; the list helpers below
// rely on this single test.
QComboBox* Box(QWidget* control) { return qobject_cast<QComboBox*>(control); }

// A drop-down list of fixed entries.
void FillList(QWidget* control, std::initializer_list<const char*> items)
{
  QComboBox* box = Box(control);
  if (!box) return;
  box->clear();
  box->setEditable(false);
  for (const char* item : items) box->addItem(QString::fromUtf8(item));
}

// Returns -1 when there is no list or nothing is chosen. Callers that compare with 1 therefore
// treat "nothing chosen" like the first entry.
int Selected(QWidget* control)
{
  QComboBox* box = Box(control);
  return box ? box->currentIndex() : -1;
}

void Select(QWidget* control, int index)
{
  if (QComboBox* box = Box(control)) box->setCurrentIndex(index);
}

// Null when there is no entry or when it is not a derived kind, so one test covers both cases.
THorErgBasis* Derived() { return dynamic_cast<THorErgBasis*>(Entry()); }

}  // namespace

// --- Pair members ------------------------------------------------------------------

void CValidCombinName::Load()
{
  auto* pair = dynamic_cast<THorPaarBasis*>(Entry());
  // The count is checked before the member is fetched: with a single member in the list, the field
  // for member 1 stays as it is.
  if (!pair || pair->MemberListCount() <= Member) return;
  THorBasis* m = pair->Member(Member);
  if (m) SetText(m->DisplayName() + " " + m->GetTime().GetDateText(4));
}

CValidXNamen::CValidXNamen(QWidget* comboBox) : CValidBasis(comboBox)
{
  QComboBox* box = Box(Control);
  if (!box) return;
  box->clear();
  box->setEditable(false);
  // The list is built only here, so it shows the members the entry has at construction. Null
  // members are skipped, which means a list position need not equal the member number.
  if (auto* pair = dynamic_cast<THorPaarBasis*>(Entry()))
    for (int i = 0; i < pair->MemberListCount(); ++i)
      if (THorBasis* m = pair->Member(i))
        box->addItem(QString::fromStdString(m->DisplayName() + "; " + m->GetTime().GetDateText(3)));
  // Index -1 leaves an empty list without a selection.
  box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

std::string CValidXNamen::GetHint() { return "Liste der Grund-Horoskope für dieses Partnerhoroskop"; }

void CValidXNamen::Load()
{
  CValidBasis::Load();
  if (QComboBox* box = Box(Control); box && box->count() > 0) box->setCurrentIndex(0);
}

void CValidCombinZeit::Load()
{
  CValidBasis::Load();
  if (Entry()) SetText(Entry()->GetTime().GetTimeText(2) + " " + GetStringFromRes(28));
}

CValidCombinOrt::CValidCombinOrt(QWidget* comboBox) : CValidBasis(comboBox)
{
  FillList(Control, {"Halbsumme", "Mittelpunkt"});
  WantsChange = true;
}

std::string CValidCombinOrt::GetHint()
{
  return "#T#Combin-Ort aus #S#&Halbsumme von Breite und Länge#S#&Mittelpunkt der Direktverbindung.";
}

void CValidCombinOrt::SetPartner(CValidBasis* partner, int role)
{
  // Roles other than these three are ignored. A partner that was never set stays null and is
  // skipped in Load.
  if (role == 3) LongitudePartner = partner;
  if (role == 4) LatitudePartner = partner;
  if (role == prPlace) PlacePartner = partner;
}

void CValidCombinOrt::Load()
{
  CValidBasis::Load();
  TEntryDefaults* s = EntrySettings();
  // The mode comes from the settings, not from the horoscope; any value other than 0 counts as 1,
  // and missing settings give 0.
  const int mode = s && s->CombinPlace != 0 ? 1 : 0;
  Select(Control, mode);
  // The places must be combined before the partners load below, since those fields would otherwise
  // show the place of the previous mode.
  if (auto* combin = dynamic_cast<THorCombin*>(Entry())) combin->CombinePlaces(mode);
  for (CValidBasis* p : {PlacePartner, LongitudePartner, LatitudePartner})
    if (p) p->Load();
}

bool CValidCombinOrt::Store()
{
  // Only the setting is written here. The Load that follows reads it back, applies it to the
  // horoscope and refreshes the partner fields.
  if (TEntryDefaults* s = EntrySettings()) s->CombinPlace = Selected(Control) == 1 ? 1 : 0;
  Load();
  return true;
}

void CValidCombinOrt::TextChanged(bool& advance)
{
  // A new choice takes effect at once through Store, without the form moving on to the next field.
  advance = false;
  Store();
}

// --- Direction and keys ---------------------------------------------------------------

CValidSVHAchse::CValidSVHAchse(QWidget* comboBox) : CValidBasis(comboBox) { FillList(Control, {"AC fest", "MC fest"}); }

std::string CValidSVHAchse::GetHint() { return "#T#Feste Achse : #S#&Aszendent oder #S#&Medium Coeli"; }

void CValidSVHAchse::Load()
{
  CValidBasis::Load();
  // Any orientation other than 1 selects the second entry, "MC fest".
  if (auto* svh = dynamic_cast<THorSVH*>(Entry())) Select(Control, svh->Orientation() != 1 ? 1 : 0);
}

bool CValidSVHAchse::Store()
{
  // The axis is stored as 1 for the first entry and 10 for the second, not as the list index.
  const uint8_t axis = Selected(Control) == 1 ? 10 : 1;
  if (auto* svh = dynamic_cast<THorSVH*>(Entry())) svh->SetOrientation(axis);
  if (TEntryDefaults* s = EntrySettings()) s->SvhFixedAxis = axis;
  return true;
}

CValidRichtung::CValidRichtung(QWidget* comboBox) : CValidBasis(comboBox) { FillList(Control, {"progressiv", "regressiv"}); }

std::string CValidRichtung::GetHint() { return "#T#Direktionsrichtung : #S#&regressiv oder #S#&progressiv"; }

void CValidRichtung::Load()
{
  CValidBasis::Load();
  if (THorErgBasis* h = Derived()) Select(Control, h->GetDirection() < 0 ? 1 : 0);
}

bool CValidRichtung::Store()
{
  THorErgBasis* h = Derived();
  if (!h) return true;
  // The second entry, "regressiv", becomes -1; anything else, including no selection, becomes 1.
  const int direction = Selected(Control) == 1 ? -1 : 1;
  h->SetDirection(direction);
  TEntryDefaults* s = EntrySettings();
  if (!s) return true;
  const auto d = static_cast<int8_t>(direction);
  // The first matching kind decides which setting keeps the direction. A primary direction counts
  // only with kind 7; otherwise the later tests still run. A kind that matches none has its
  // direction set on the horoscope but leaves the settings alone.
  if (dynamic_cast<THorSekundaer*>(h))
    s->SecondaryDirection = d;
  else if (dynamic_cast<THorPrimaer*>(h) && h->GetKind() == 7)
    s->PrimaryDirection = d;
  else if (dynamic_cast<THorSonnenbogen*>(h))
    s->SolarArcDirection = d;
  else if (dynamic_cast<THorMondbogen*>(h))
    s->LunarArcDirection = d;
  else if (dynamic_cast<THorMulti*>(h))
    s->MultiDirection = d;
  else if (dynamic_cast<THorTertiaer*>(h))
    s->TertiaryDirection = d;
  return true;
}

CValidSolArcKey::CValidSolArcKey(QWidget* comboBox) : CValidBasis(comboBox) { FillList(Control, {"sekundär", "Radix-Vel."}); }

std::string CValidSolArcKey::GetHint()
{
  // The hint depends on the entry's kind at the time of the call; for kinds other than these two
  // it is empty.
  if (dynamic_cast<THorSonnenbogen*>(Entry()))
    return "#T#Fortschritt der Geburtssonnen#S#mittlere &Radix-Vel.#S#&sekundärer Sonnenbogen";
  if (dynamic_cast<THorMondbogen*>(Entry()))
    return "#T#Fortschritt des Geburtsmondes#S#mittlere &Radix-Vel.#S#&sekundärer Mondbogen";
  return {};
}

void CValidSolArcKey::Load()
{
  CValidBasis::Load();
  if (THorErgBasis* h = Derived()) Select(Control, h->GetKey() != 1 ? 1 : 0);
}

bool CValidSolArcKey::Store()
{
  THorErgBasis* h = Derived();
  if (!h) return true;
  // Keys count from 1 and list entries from 0: entry 0 gives key 1, entry 1 gives key 2. Load
  // reverses this and shows any key other than 1 as entry 1.
  const uint8_t key = Selected(Control) == 1 ? 2 : 1;
  h->SetKey(key);
  if (TEntryDefaults* s = EntrySettings()) {
    if (dynamic_cast<THorSonnenbogen*>(h)) s->SolarArcKey = key;
    if (dynamic_cast<THorMondbogen*>(h)) s->LunarArcKey = key;
  }
  return true;
}

CValidPrimaerKey::CValidPrimaerKey(QWidget* comboBox) : CValidBasis(comboBox)
{
  FillList(Control, {"naibod", "1 Grad pro Jahr"});
}

std::string CValidPrimaerKey::GetHint() { return "#T#Direktionsschlüssel:#S#&Naibod-Schlüssel#S#1 &Grad pro Jahr"; }

void CValidPrimaerKey::Load()
{
  CValidBasis::Load();
  if (THorErgBasis* h = Derived()) Select(Control, h->GetKey() != 1 ? 1 : 0);
}

bool CValidPrimaerKey::Store()
{
  THorErgBasis* h = Derived();
  if (!h) return true;
  // Same mapping as the solar arc key: entry 1 gives key 2, anything else key 1.
  const uint8_t key = Selected(Control) == 1 ? 2 : 1;
  h->SetKey(key);
  if (TEntryDefaults* s = EntrySettings()) s->PrimaryKey = key;
  return true;
}

namespace {
// Entry index by tertiary key and back.
constexpr int kTertiaryKeys[6] = {1, 6, 2, 3, 4, 5};
}  // namespace

CValidTertiaerKey::CValidTertiaerKey(QWidget* comboBox) : CValidBasis(comboBox)
{
  FillList(Control, {"1)Tertiär 1", "2)Tertiär 2", "3)TD2", "4)TD4", "5)TD12", "6)TD24"});
}

std::string CValidTertiaerKey::GetHint()
{
  return "#T#Direktionsschlüssel:#S#Tertiär &1 (1M=1T)#S#Tertiär &2 (1J=1M)#S#TD2 (1M=2T)#S#TD&4 (1M=4T)#S#TD12 "
         "(1M=12T)#S#TD24 (1M=24T)";
}

void CValidTertiaerKey::Load()
{
  CValidBasis::Load();
  THorErgBasis* h = Derived();
  if (!h) return;
  // Index 0 stands for key 1 and also catches unknown keys, so the search starts at 1. Key 6 is
  // found at index 1 and selects "2)Tertiär 2".
  int index = 0;
  for (int i = 1; i < 6; ++i)
    if (static_cast<int>(h->GetKey()) == kTertiaryKeys[i]) index = i;
  Select(Control, index);
}

bool CValidTertiaerKey::Store()
{
  THorErgBasis* h = Derived();
  if (!h) return true;
  const int index = Selected(Control);
  // The range test keeps -1 (nothing selected) from indexing the table; key 1 is used instead.
  // Entry 1 gives key 6, entry 2 gives key 2.
  const int key = index >= 0 && index < 6 ? kTertiaryKeys[index] : 1;
  h->SetKey(static_cast<uint32_t>(key));
  if (TEntryDefaults* s = EntrySettings()) s->TertiaryKey = static_cast<uint8_t>(key);
  return true;
}

CValidMultiKey::CValidMultiKey(QWidget* comboBox) : CValidBasis(comboBox)
{
  FillList(Control, {"O:Multi 0 Ost", "W:Multi 0 West", "1:Multi 1", "2:Multi 2", "3:Multi 3"});
  WantsChange = true;
}

std::string CValidMultiKey::GetHint()
{
  return "#T#Direktionsschlüssel:#S#Multi 0 &Ost#S#Multi 0 &West#S#Multi &1#S#Multi &2#S#Multi &3";
}

void CValidMultiKey::Load()
{
  CValidBasis::Load();
  // Inverse of the mapping in Store: key 3 gives 3 + 1 = 4, the last entry "3:Multi 3". The two
  // Multi 0 entries lie at the wrapped end of the range.
  if (THorErgBasis* h = Derived()) Select(Control, WrapInt(static_cast<int32_t>(h->GetKey()) + 1, 0, 4));
}

bool CValidMultiKey::Store()
{
  // Entry 4 gives 4 - 1 = 3, the key that the start-degree field depends on. Entries 0 and 1 give
  // -1 and 0, below the lowest key, and need the wrap to land within 1 to 5.
  const int key = WrapInt(Selected(Control) - 1, 1, 5);
  if (THorErgBasis* h = Derived()) h->SetKey(static_cast<uint32_t>(key));
  if (TEntryDefaults* s = EntrySettings()) s->MultiKey = static_cast<uint8_t>(key);
  if (StartDegreePartner) StartDegreePartner->Control->setEnabled(key == 3);
  return true;
}

void CValidMultiKey::TextChanged(bool& advance)
{
  advance = false;
  Store();
}

void CValidMultiKey::SetPartner(CValidBasis* partner, int role)
{
  if (role != prStartDegree) return;
  StartDegreePartner = partner;
  TEntryDefaults* s = EntrySettings();
  // Sets the first state of the partner field from the saved key, since Store may not have run
  // yet. Without settings the field is disabled.
  partner->Control->setEnabled(s && s->MultiKey == 3);
}

std::string CValidMultiGrad::GetHint() { return "StartGrad angeben; z.B. 0Wid, So, Mo ..."; }

void CValidMultiGrad::Load()
{
  CValidBasis::Load();
  // Shows the formula from the settings, not from the horoscope, so the field holds the last
  // accepted text.
  if (TEntryDefaults* s = EntrySettings()) SetText(s->MultiStart);
}

bool CValidMultiGrad::Store()
{
  const std::string text = Text();
  bool correct = false;
  // The horoscope judges the formula. Only an accepted one reaches the settings; after a refusal
  // Load brings the previous text back and the result is false. An entry that is not a Multi also
  // gives false.
  if (auto* multi = dynamic_cast<THorMulti*>(Entry())) correct = multi->SetStartFormula(text);
  if (correct)
    if (TEntryDefaults* s = EntrySettings()) s->MultiStart = text;
  Load();
  return correct;
}

std::string CValidDirGrad::GetHint() { return "Direktionsschlüssel angeben; z.B. 1,-1,7°05..."; }

void CValidDirGrad::Load()
{
  CValidBasis::Load();
  // Sign and size are held apart in the horoscope and joined for display: direction -1 with rate 1
  // is shown as minus one degree.
  if (auto* h = dynamic_cast<THorGradDir*>(Entry())) SetText(FormatDegrees(1, h->GetDirection() * h->GetRate()));
}

bool CValidDirGrad::Store()
{
  auto* h = dynamic_cast<THorGradDir*>(Entry());
  if (!h) return true;
  double value = 0;
  int32_t error = 0;
  ParseNumberText(Text(), value, error);
  // Zero is turned down along with unreadable text and rates that do not fit the record; the old
  // direction and rate then remain. The test uses the absolute value because the sign goes into
  // the direction: -1 is stored as direction -1 and rate 1.
  if (error == 0 && value != 0 && THorGradDir::RateFitsRecord(std::fabs(value))) {
    h->SetDirection(value < 0 ? -1 : 1);
    h->SetRate(std::fabs(value));
  }
  // Taken from the horoscope rather than the typed text, so a rejected input cannot reach the
  // settings.
  if (TEntryDefaults* s = EntrySettings()) s->DegreeDirectionKey = h->GetDirection() * h->GetRate();
  Load();
  return true;
}

// --- Counts and degrees ------------------------------------------------------------------

std::string CValidTshGrad::GetHint() { return "Gradzahl (15, 25STI,...) oder &nächster Grad"; }

void CValidTshGrad::Load()
{
  CValidBasis::Load();
  auto* tsh = dynamic_cast<THorTSH*>(Entry());
  if (!tsh) return;
  // Any value outside 0 to 359 is shown as "n"; Store uses -1 for it.
  if (tsh->TshDegree < 0 || tsh->TshDegree > 359)
    SetText("n");
  else
    SetText(FormatAngle(0, 0x6005, tsh->TshDegree));
}

bool CValidTshGrad::Store()
{
  auto* tsh = dynamic_cast<THorTSH*>(Entry());
  if (!tsh) return true;
  const std::string text = Text();
  // Tested before parsing, and only the first letter counts, so "n" and "Next" both give -1.
  if (!text.empty() && (text[0] == 'N' || text[0] == 'n')) {
    tsh->TshDegree = -1;
  } else {
    double longitude = 0;
    int32_t error = 0;
    ParseZodiacPosText(text, longitude, error);
    // The cast cuts off the fraction: 15.9 becomes 15. Normalising first keeps the degree within
    // one circle, so a full turn more or less makes no difference.
    if (error == 0) tsh->TshDegree = static_cast<int32_t>(Norm360(longitude));
  }
  Load();
  return true;
}

void CValidTshGrad::Finish()
{
  // The returned time is dropped; the call is made only for its effect on the entry.
  if (Entry()) Entry()->GetCalcTime();
}

std::string CValidAnzahl::GetHint() { return "Anzahl der aufeinanderfolgenden Horoskope (<= 100) eingeben."; }

void CValidAnzahl::Load()
{
  CValidBasis::Load();
  THorBasis* h = Entry();
  if (!h) return;
  // A count of 0 is corrected in the horoscope itself, not just in the display, so a series has at
  // least one step.
  if (h->RemainingSteps == 0) h->RemainingSteps = 1;
  SetText(std::to_string(h->RemainingSteps));
  // The flag is true only for a single horoscope. Store ends with Load, so it is passed on again
  // after each input.
  PostGrafikButton(Control, h->RemainingSteps == 1);
}

bool CValidAnzahl::Store()
{
  THorBasis* h = Entry();
  if (!h) return true;
  int32_t error = 0;
  // The upper limit of 100 also keeps the number within the uint8_t field. On an error the old
  // count stays and Load shows it again, while Store still returns true.
  const int32_t n = StrToIntRange(Text(), 1, 100, error);
  if (error == 0) h->RemainingSteps = static_cast<uint8_t>(n);
  Load();
  return true;
}

// --- Place horoscope -------------------------------------------------------------------------

CValidOrtsDateien::CValidOrtsDateien(QWidget* comboBox) : CValidBasis(comboBox)
{
  QComboBox* box = Box(Control);
  if (!box) return;
  box->clear();
  box->setEditable(false);
  // The path is a file name pattern: its "%s" becomes "*", and the directory is searched for
  // matching files.
  const QFileInfo pattern(QString::fromStdString(DataFilePath(448)));
  if (!pattern.fileName().isEmpty()) {
    const QString glob = pattern.fileName().replace("%s", "*");
    const QDir dir = pattern.dir();
    // Only the last suffix is dropped, so "a.b.dat" would be listed as "a.b". The files come
    // unsorted, so the entry preselected below depends on the directory order.
    for (const QFileInfo& f : dir.entryInfoList({glob}, QDir::Files, QDir::NoSort)) box->addItem(f.completeBaseName());
  }
  if (box->count() > 0) box->setCurrentIndex(0);
}

std::string CValidOrtsDateien::GetHint() { return "Eine Berechnungsdatei auswählen."; }

bool CValidOrtsDateien::Store()
{
  // The horoscope receives the listed name without directory or suffix.
  if (auto* place = dynamic_cast<THorOrt*>(Entry())) place->GeoName = Text();
  return true;
}

// --- Clock parameters ------------------------------------------------------------------------

std::string CValidUhrIntervall::GetHint()
{
  return "Zeitdauer in Sekunden (z.B. 10), mit der eine Horodskopuhr aktualisiert werden soll.";
}

void CValidUhrIntervall::Load()
{
  CValidBasis::Load();
  if (auto* clock = dynamic_cast<THorUhrParam*>(Entry())) SetText(std::to_string(clock->Interval));
}

bool CValidUhrIntervall::Store()
{
  auto* clock = dynamic_cast<THorUhrParam*>(Entry());
  if (!clock) return true;
  int32_t error = 0;
  // At most the first 20 characters are read; 0 is a valid interval.
  const int32_t n = StrToIntRange(Text().substr(0, 20), 0, 32767, error);
  if (error == 0) clock->Interval = n;
  // Puts the stored interval back into the field even after an error. Unlike the count of a
  // series, a bad input is then also reported with false.
  Load();
  return error == 0;
}

namespace {
// Null for a control that is not a check box; the two check box validators below then neither show
// nor store anything.
QCheckBox* Check(QWidget* control) { return qobject_cast<QCheckBox*>(control); }
}  // namespace

std::string CValidStatusUhr::GetHint() { return "laufende AC-MC-Uhr in der Statuszeile anzeigen"; }

void CValidStatusUhr::Load()
{
  CValidBasis::Load();
  auto* clock = dynamic_cast<THorUhrParam*>(Entry());
  if (clock && Check(Control)) Check(Control)->setChecked(clock->StatusBarClock);
}

bool CValidStatusUhr::Store()
{
  auto* clock = dynamic_cast<THorUhrParam*>(Entry());
  // Goes to the clock parameters only; no entry setting is written, and the same holds for the
  // transit zone below.
  if (clock && Check(Control)) clock->StatusBarClock = Check(Control)->isChecked();
  return true;
}

std::string CValidTransitZone::GetHint() { return "Statt GMT die Zeitzone der Uhreparameter für Transit verwenden"; }

void CValidTransitZone::Load()
{
  CValidBasis::Load();
  auto* clock = dynamic_cast<THorUhrParam*>(Entry());
  if (clock && Check(Control)) Check(Control)->setChecked(clock->TransitZone);
}

bool CValidTransitZone::Store()
{
  auto* clock = dynamic_cast<THorUhrParam*>(Entry());
  if (clock && Check(Control)) clock->TransitZone = Check(Control)->isChecked();
  return true;
}
