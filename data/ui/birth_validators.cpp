/*
 * Moves names, source, date and time between the fields of the data-entry form and the one shared
 * entry horoscope. Load writes the horoscope's value into the field; Store parses the text back,
 * and the date and time fields then load again, so an accepted entry appears in the form the
 * horoscope gives it. Store returns false with a reason in Refusal when a date or time does not
 * parse. TextChanged acts on single-letter shortcuts and reports through its flag whether one
 * completed the field. The time fields also steer the zone and house system fields linked to them,
 * so SetPartner has to come before these can follow.
 */
#include "data/ui/birth_validators.h"

#include "calc/horoscope.h"
#include "calc/kinds/radix.h"
#include "calc/kinds/returns.h"
#include "core/codepage.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/texts.h"
#include "data/ui/entry_family.h"
#include "data/ui/place_validators.h"

#include <QComboBox>
#include <QString>

namespace {

constexpr int kHouseSystemNone = 17;
constexpr int kCommandClearAll = 1070;

// Fetched afresh at each use, so no validator holds on to a horoscope that has since been
// replaced. The result can be null, and callers test it before use.
THorBasis* Entry() { return EntryHoroscope.get(); }

// The field's only character, upper-cased; 0 unless the text is exactly one
// character long.
QChar SingleLetter(const std::string& text)
{
  // Converted before counting, because an umlaut takes two bytes in UTF-8 but is one QChar: "ä"
  // counts as a single letter and gives "Ä". Both an empty text and "12" give the null QChar,
  // which matches no shortcut.
  const QString t = QString::fromStdString(text);
  return t.size() == 1 ? t.at(0).toUpper() : QChar();
}

// The settings' clock time follows the event moment being entered.
void CopyToClockTime(const CTime& time)
{
  if (CParameter* p = Parameter()) p->ClockTime.Assign(time);
}

// A partner that was not linked is null and is passed over, so callers need no test of their own.
void EnableControl(CValidBasis* partner, bool enabled)
{
  if (partner) partner->Control->setEnabled(enabled);
}

// Why the field of a return refused a text that is neither a date, nor a
// year, nor "#" and the number of the return.
std::string YearOrNumberRefusal(const std::string& text, const std::string& numberName, int birthYear)
{
  // The limits are the years -5250 and 3200 counted from the birth year: for a birth in 1950 the
  // number may run from -7200 to 1250. They must match the ranges the Store methods pass to
  // StrToIntRange.
  if (!text.empty() && text[0] == '#')
    return "Die " + numberName + " muss zwischen " + std::to_string(-birthYear - 5250) + " und " +
           std::to_string(3200 - birthYear) + " liegen.";
  // Reached after the text was refused, so a text that still reads as a whole number can only have
  // failed as a year. Other texts get the reason the date parser would give.
  int32_t error = 0;
  ReadIntText(text, error);
  if (error == 0) return "Das Jahr muss zwischen -5250 und 3200 liegen.";
  return DateRefusal(text);
}

}  // namespace

// --- Names and source ----------------------------------------------------------

// Alone, without a first name to share with (the kinds that show no first
// name), a name field takes the 40 letters its hint names, whatever length
// the entry before left it.
std::string CValidNachname::GetHint()
{
  if (!Partner) TakeLetters(kLetters);
  return "Nachname" + HintPart();
}

void CValidNachname::Load()
{
  CValidBasis::Load();
  if (!Entry()) return;
  SetText(Entry()->GetNachname());
  SelectAll();
}

bool CValidNachname::Store()
{
  if (Entry()) Entry()->SetNachname(Text());
  return true;
}

std::string CValidVorname::GetHint()
{
  if (!Partner) TakeLetters(kLetters);
  const std::string hint = "Vorname" + HintPart();
  if (Entry() && Entry()->GetKind() == hkRadix) return "#S#~Falle Felder löschen#L##T#" + hint;
  return hint;
}

// Acts on the command id alone; the restriction to a radix lies in GetHint, which offers the
// command for that kind.
void CValidVorname::Command(int id, int)
{
  if (id == kCommandClearAll && EntryForm()) EntryForm()->ClearFields();
}

void CValidVorname::Load()
{
  CValidBasis::Load();
  if (!Entry()) return;
  SetText(Entry()->GetVorname());
  SelectAll();
}

bool CValidVorname::Store()
{
  if (Entry()) Entry()->SetVorname(Text());
  return true;
}

CValidUhrName::CValidUhrName(QWidget* comboBox) : CValidBasis(comboBox)
{
  if (auto* box = qobject_cast<QComboBox*>(Control)) {
    box->clear();
    box->setEditable(true);
    // NoInsert keeps a template typed by the user from being added to the list when Enter is
    // pressed.
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const char* name : {"Clock <Zeit:1>", "Stundenhoroskop", "Uhr", "Uhr <Datum:2> <Zeit:1>"})
      box->addItem(QString::fromUtf8(name));
  }
}

std::string CValidUhrName::GetHint() { return "Name mit Textmakros (<Datum:2>, <Zeit:2>, ...)"; }

// The template is kept in the horoscope's Nachname, so this field and the surname field share one
// value.
void CValidUhrName::Load()
{
  CValidBasis::Load();
  if (!Entry()) return;
  SetText(Entry()->GetNachname());
  SelectAll();
}

bool CValidUhrName::Store()
{
  if (Entry()) Entry()->SetNachname(Text());
  return true;
}

CValidTshName::CValidTshName(QWidget* comboBox) : CValidBasis(comboBox)
{
  if (auto* box = qobject_cast<QComboBox*>(Control)) {
    box->clear();
    box->setEditable(false);
    // The order of the entries carries meaning: the planet code is the list index plus 1, so index
    // 0 is code 1 and index 10 is code 11. Load and Store rely on this.
    for (int code = 1; code <= 11; ++code) box->addItem(QString::fromStdString(PlanetName(static_cast<PointCode>(code))));
  }
}

std::string CValidTshName::GetHint()
{
  return "Sonne, Mond, ein Planet von Merkur bis Pluto oder der aufsteigende Knoten (Rahu) sind mögllch";
}

void CValidTshName::Load()
{
  CValidBasis::Load();
  auto* tsh = dynamic_cast<THorTSH*>(Entry());
  auto* box = qobject_cast<QComboBox*>(Control);
  if (tsh && box) box->setCurrentIndex(tsh->TshPlanet - 1);
}

bool CValidTshName::Store()
{
  auto* tsh = dynamic_cast<THorTSH*>(Entry());
  auto* box = qobject_cast<QComboBox*>(Control);
  if (!tsh || !box) return true;
  // Without a selection the index is -1 and code 0 is stored, which Load turns back into index -1,
  // no selection.
  tsh->TshPlanet = static_cast<std::uint8_t>(box->currentIndex() + 1);
  // The planet's name also becomes the horoscope's Nachname, so the two change together.
  tsh->SetNachname(box->currentText().toStdString());
  return true;
}

std::string CValidQuelle::GetHint() { return "Quelle - maximal 20 Buchstaben"; }

void CValidQuelle::Load()
{
  CValidBasis::Load();
  if (!Entry()) return;
  SetText(Entry()->GetSource());
  SelectAll();
}

bool CValidQuelle::Store()
{
  if (Entry()) Entry()->SetSource(Text());
  return true;
}

// --- Dates ------------------------------------------------------------------------

CValidDatum::CValidDatum(QWidget* dateEdit) : CValidBasis(dateEdit) { WantsChange = true; }

std::string CValidDatum::GetHint() { return "#T#Datum (TTMMJJJJ, TTMMJJ,TTMM-JJJJ) oder #S#&aktuelles Datum"; }

void CValidDatum::Load()
{
  CValidBasis::Load();
  if (!Entry()) return;
  SetText(Entry()->GetTime().GetDateText(4));
  SelectAll();
}

// A refused date stays in the field as typed, with the reason in the hint: a
// value shown in its place would be taken by the next OK as if typed.
bool CValidDatum::Store()
{
  if (!Entry()) return true;
  if (!Entry()->GetTime().SetDateText(Text())) {
    Refusal = DateRefusal(Text());
    return false;
  }
  // Load is virtual: called from the Store of a solar or personar field, this shows "#" and the
  // number instead of the date.
  Load();
  return true;
}

// Works on a field holding just "A" or "a". Load selects the whole text, so a letter typed over it
// becomes the only character and is recognised.
void CValidDatum::TextChanged(bool& advance)
{
  advance = false;
  if (!Entry() || SingleLetter(Text()) != QChar('A')) return;
  Entry()->GetTime().SetToday();
  Load();
  advance = true;
}

std::string CValidEreignisDatum::GetHint()
{
  return "#T#Alter (AA.A) oder #T#Datum (TTMMJJJJ, TTMMJJ,TTMM-JJJJ) oder #S#&aktuelles Datum";
}

bool CValidEreignisDatum::Store()
{
  THorBasis* h = Entry();
  if (!h) return true;
  // A number within the years the program computes is an age.
  const int birthYear = h->GetBirthTime().GetYear();
  int32_t error = 0;
  // The range tells an age from a date typed without separators: for a birth in 1950 ages end at
  // 1250, so "30.5" is an age while 15061990 lies far outside and goes on to the date parser.
  const double age = StrToFloatChecked(Text(), 0, error, -5250.0 - birthYear, 3200.0 - birthYear);
  bool accepted = true;
  if (error == 0) {
    // A year counts as 365.25 days, so age 30.5 lies 11140.125 days after the birth; the fraction
    // of a day shifts the time of day as well.
    h->GetTime().SetJulianDay(h->GetBirthTime().GetJulianDay() + age * 365.25);
    Load();
  } else {
    accepted = CValidDatum::Store();
  }
  // Runs after a refusal too, and then copies the time the horoscope still holds.
  CopyToClockTime(h->GetTime());
  return accepted;
}

bool CValidLunarDatum::Store()
{
  if (!CValidEreignisDatum::Store()) return false;
  // The lunation return too is searched from the date: without the search
  // the chart would stand at the date typed, no return at all.
  if (auto* lunar = dynamic_cast<THorLunar*>(Entry())) lunar->SearchReturn();
  if (auto* lunation = dynamic_cast<THorLunation*>(Entry())) lunation->SearchReturn();
  // The search moves the horoscope's moment, so the date shown by the first Store is out of date
  // and has to be loaded again.
  Load();
  return true;
}

std::string CValidSolarDatum::GetHint()
{
  return "#T#Jahr (JJJJ) oder Solarnummer (\\#NNN) oder #S#&aktuelles Datum";
}

// The date from the base class stays visible only if the entry is no solar; otherwise the number
// replaces it.
void CValidSolarDatum::Load()
{
  CValidDatum::Load();
  if (auto* solar = dynamic_cast<THorSolar*>(Entry())) {
    SetText("#" + std::to_string(solar->GetSolarNumber()));
    SelectAll();
  }
}

// Tries the text as a date first, then as a plain year, or as a number if it begins with "#". The
// order matters: a text the date parser accepts is not looked at as a year.
bool CValidSolarDatum::Store()
{
  auto* solar = dynamic_cast<THorSolar*>(Entry());
  if (!solar) return CValidDatum::Store();
  const std::string text = Utf8Left(Text(), 20);
  // The shortened text must go back into the field, because CValidDatum::Store reads it from
  // there.
  SetText(text);
  bool accepted = CValidDatum::Store();
  int32_t error = 0;
  if (accepted) {
    solar->RecomputeReturn();
  } else if (text.empty() || text[0] != '#') {
    const int year = StrToIntRange(text, -5250, 3200, error);
    if (error == 0) {
      solar->SetSolarYear(year);
      accepted = true;
    }
  } else {
    const int birthYear = solar->GetBirthTime().GetYear();
    // The "#" is cut off before reading, so "#30" gives 30.
    const int n = StrToIntRange(text.substr(1), -birthYear - 5250, 3200 - birthYear, error);
    if (error == 0) {
      solar->SetSolarNumber(n);
      accepted = true;
    }
  }
  if (!accepted) {
    // Replaces the reason CValidDatum::Store left, which speaks of dates alone.
    Refusal = YearOrNumberRefusal(text, "Solarnummer", solar->GetBirthTime().GetYear());
    return false;
  }
  Load();
  return true;
}

std::string CValidPersonarDatum::GetHint()
{
  return "#T#Jahr (JJJJ) oder Personarnummer (\\#NNN) oder #S#&aktuelles Datum";
}

void CValidPersonarDatum::Load()
{
  CValidDatum::Load();
  if (auto* personar = dynamic_cast<THorPersonar*>(Entry())) {
    SetText("#" + std::to_string(personar->GetPersonarNumber()));
    SelectAll();
  }
}

bool CValidPersonarDatum::Store()
{
  auto* personar = dynamic_cast<THorPersonar*>(Entry());
  if (!personar) return CValidDatum::Store();
  const std::string text = Utf8Left(Text(), 20);
  SetText(text);
  bool accepted = CValidDatum::Store();
  int32_t error = 0;
  if (accepted) {
    // Of an accepted date only the year counts here, taken from the time the date was just stored
    // in.
    personar->SetPersonarYear(personar->GetTime().GetYear());
  } else if (text.empty() || text[0] != '#') {
    const int year = StrToIntRange(text, -5250, 3200, error);
    if (error == 0) {
      personar->SetPersonarYear(year);
      accepted = true;
    }
  } else {
    const int birthYear = personar->GetBirthTime().GetYear();
    const int n = StrToIntRange(text.substr(1), -birthYear - 5250, 3200 - birthYear, error);
    if (error == 0) {
      personar->SetPersonarNumber(n);
      accepted = true;
    }
  }
  if (!accepted) {
    Refusal = YearOrNumberRefusal(text, "Personarnummer", personar->GetBirthTime().GetYear());
    return false;
  }
  Load();
  return true;
}

// Replaces the base version because setting today's date is not enough: the personar has to be
// given the year too, before Load shows its number.
void CValidPersonarDatum::TextChanged(bool& advance)
{
  advance = false;
  auto* personar = dynamic_cast<THorPersonar*>(Entry());
  if (!personar || SingleLetter(Text()) != QChar('A')) return;
  personar->GetTime().SetToday();
  personar->SetPersonarYear(personar->GetTime().GetYear());
  Load();
  advance = true;
}

void CValidPersonarDatum::Finish()
{
  if (auto* personar = dynamic_cast<THorPersonar*>(Entry())) {
    // Set before the step, so that StepNext starts from planet 1 whatever planet was set before.
    personar->SetPlanet(1);
    personar->StepNext();
  }
}

// --- Times ------------------------------------------------------------------------

CValidEreignisZeit::CValidEreignisZeit(QWidget* edit) : CValidBasis(edit) { WantsChange = true; }

std::string CValidEreignisZeit::GetHint() { return "#T#Zeit (HHMMSS) oder#S#aktuelle &Zeit"; }

// A partner of the wrong class becomes null through the cast and is then treated as not linked.
// Roles other than these three are ignored.
void CValidEreignisZeit::SetPartner(CValidBasis* partner, int role)
{
  switch (role) {
  case prDate: DatePartner = partner; break;
  case prZone: ZonePartner = dynamic_cast<CValidZeitzone*>(partner); break;
  case prHouseSystem: HousePartner = dynamic_cast<CValidHaussystem*>(partner); break;
  default: break;
  }
}

// Kept apart from Load so that CValidZeit can show a birth time without overwriting the settings'
// clock time.
void CValidEreignisZeit::LoadTime()
{
  CValidBasis::Load();
  if (!Entry()) return;
  SetText(Entry()->GetTime().GetTimeText(2));
  SelectAll();
}

void CValidEreignisZeit::Load()
{
  LoadTime();
  if (Entry()) CopyToClockTime(Entry()->GetTime());
}

// A refused time stays in the field as typed, with the reason in the hint.
bool CValidEreignisZeit::Store()
{
  if (!Entry()) return true;
  if (!Entry()->GetTime().SetTimeText(Text())) {
    Refusal = TimeRefusal(Text());
    return false;
  }
  Load();
  return true;
}

// The caller must have checked that there is an entry horoscope.
void CValidEreignisZeit::TakeTimeNow(bool& advance)
{
  Entry()->GetTime().SetTimeNow();
  Load();
  if (ZonePartner) {
    ZonePartner->Control->setEnabled(true);
    // Read after SetTimeNow, from the same time object, so that field and time name the same zone.
    // SetText changes the field alone, hence the Store that follows.
    ZonePartner->SetText(Entry()->GetTime().GetZoneName());
    ZonePartner->Store();
  }
  advance = true;
}

void CValidEreignisZeit::TextChanged(bool& advance)
{
  advance = false;
  if (Entry() && SingleLetter(Text()) == QChar('Z')) TakeTimeNow(advance);
}

std::string CValidZeit::GetHint()
{
  return "#T#Zeit (HHMMSS) oder#S#aktuelle &Zeit#S#Zeit aus &AC#S#Zeit aus &MC#S#Zeit aus &So#S#Zeit aus "
         "&L-Mo#S#&unbekannte Zeit";
}

void CValidZeit::EnablePartners(bool enabled)
{
  EnableControl(HousePartner, enabled);
  EnableControl(ZonePartner, enabled);
}

void CValidZeit::Load()
{
  LoadTime();
  // "*" stands for an unknown time; with it, zone and house system cannot be edited.
  EnablePartners(Text() != "*");
}

// An unknown time counts in local mean time and has no houses.
void CValidZeit::SetTimeUnknown(bool zoneEnabled)
{
  // Puts "*" into the field only; the horoscope's time takes it when this field is stored. The
  // partners, in contrast, are stored at once.
  SetText("*");
  SelectAll();
  if (ZonePartner) {
    ZonePartner->SetText("LMT");
    ZonePartner->SelectAll();
    ZonePartner->Store();
    EnableControl(ZonePartner, zoneEnabled);
  }
  if (HousePartner) {
    HousePartner->SelectHouseSystem(kHouseSystemNone);
    HousePartner->Store();
    EnableControl(HousePartner, false);
  }
}

void CValidZeit::TextChanged(bool& advance)
{
  advance = false;
  const QChar c = SingleLetter(Text());
  if (!Entry() || c.isNull()) return;
  // Lifts the lock an earlier unknown time left on the partners; SetTimeUnknown sets it again
  // where needed.
  EnablePartners(true);
  switch (c.unicode()) {
  case '*':
  case 'U':
    SetTimeUnknown(false);
    advance = true;
    return;
  case 'A':
  case 'L':
  case 'M':
  case 'S':
    // These letters just request the input help for the position. No time is known yet, so advance
    // stays false and the field is not left.
    if (Entry()->TimeFromPositionAllowed) {
      const int help = c == QChar('A')   ? ihTimeFromAC
                       : c == QChar('L') ? ihTimeFromMoon
                       : c == QChar('M') ? ihTimeFromMC
                                         : ihTimeFromSun;
      PostInputHelp(Control, help);
    }
    return;
  default: CValidEreignisZeit::TextChanged(advance);
  }
}

std::string CValidHelioZeit::GetHint()
{
  return "#T#Zeit (HHMMSS) oder#S#aktuelle &Zeit#S#Zeit aus &So#S#&unbekannte Zeit";
}

void CValidHelioZeit::TextChanged(bool& advance)
{
  advance = false;
  const QChar c = SingleLetter(Text());
  if (!Entry() || c.isNull()) return;
  EnableControl(HousePartner, true);
  if (c == QChar('*') || c == QChar('U')) {
    SetTimeUnknown(true);
    advance = true;
  } else if (c == QChar('S')) {
    if (Entry()->TimeFromPositionAllowed) PostInputHelp(Control, ihTimeFromSun);
  } else {
    // "Z" passes through CValidZeit to CValidEreignisZeit, which takes the present time.
    CValidZeit::TextChanged(advance);
  }
}
