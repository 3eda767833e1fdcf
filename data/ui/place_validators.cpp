#include "data/ui/place_validators.h"

#include "calc/astro/house_systems.h"
#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "core/codepage.h"
#include "core/data_dirs.h"
#include "core/format.h"
#include "core/parse.h"
#include "core/text_services.h"
#include "core/texts.h"
#include "data/place_db.h"
#include "data/ui/entry_family.h"

#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr int kZoneRecordSize = 49;
constexpr int kCountryRecordSize = 113;
constexpr int kCommandSuggestion = 1065;
constexpr int kHouseSystemEqualdef = 19;
constexpr double kPlaceChangeDegrees = 0.01;
constexpr double kDeltaLocalTime = 100;
constexpr double kDeltaNone = 101;

THorBasis* Entry() { return EntryHoroscope.get(); }

std::string RecordText(const uint8_t* p, int maxLength)
{
  return OemToAnsiStr(std::string_view(reinterpret_cast<const char*>(p + 1), std::min<int>(p[0], maxLength)));
}

// The key of a zone or country field: 4 characters, upper-cased.
std::string FieldKey(const std::string& text) { return Utf8Left(NormalizeText(Utf8Left(text, 4), kNormUpper), 4); }

int FindItem(const QComboBox* box, const std::string& text)
{
  return box ? box->findText(QString::fromStdString(text), Qt::MatchFixedString | Qt::MatchCaseSensitive) : -1;
}

// A text inside hint markup keeps its "#".
std::string MarkupText(const std::string& text)
{
  std::string out;
  for (char c : text) {
    if (c == '#') out += '\\';
    out += c;
  }
  return out;
}

// A hand change of the place marks it to be saved, once; later changes keep
// the user's choice of the toggle.
void MarkPlaceChanged()
{
  TOrtSave& save = PlaceSave();
  if (save.Changed) return;
  save.Changed = true;
  save.Save = true;
}

// Notes the user's own typing into a co-ordinate field, not the texts the
// program puts there. The validator disconnects it when it goes.
QMetaObject::Connection WatchTyping(QWidget* control, bool& typed)
{
  auto* edit = qobject_cast<QLineEdit*>(control);
  if (!edit) return {};
  return QObject::connect(edit, &QLineEdit::textEdited, edit, [&typed] { typed = true; });
}

TZoneQuery ZoneQueryOf(THorBasis& h)
{
  TZoneQuery q;
  q.placeName = h.GetOrt().GetName();
  q.country = h.GetOrt().CountryCode;
  q.longitude = h.GetOrt().GetLongitude();
  q.latitude = h.GetOrt().GetLatitude();
  q.placeKnown = h.IsPlaceKnown();
  q.jdUT = h.GetTime().GetJulianDay();
  q.civilYear = h.GetTime().GetYear();
  q.clockCountry = HoroscopeSettings().ClockPlace().CountryCode;
  return q;
}

// An editable list box completes by itself to the first entry that begins
// with the letters typed, and leaving the field keeps it: "N" (Norwegen)
// became "NA" (Namibia), the zone "-1" became "-12". This completion lists
// every entry and every beginning that several entries share, sorted, so
// that such letters complete to themselves: only the beginning of one entry
// alone is completed, the letters added selected for the next key.
QCompleter* CompleteOneEntryAlone(QComboBox* box)
{
  if (!box || !box->lineEdit()) return nullptr;
  QStringList entries;
  for (int i = 0; i < box->count(); ++i) entries << box->itemText(i);
  auto listed = [&entries](const QString& text) { return entries.contains(text, Qt::CaseInsensitive); };
  QStringList list = entries;
  for (const QString& entry : entries)
    for (qsizetype n = 1; n < entry.size(); ++n) {
      const QString begun = entry.left(n);
      if (listed(begun) || list.contains(begun, Qt::CaseInsensitive)) continue;
      if (std::count_if(entries.begin(), entries.end(),
                        [&begun](const QString& e) { return e.startsWith(begun, Qt::CaseInsensitive); }) > 1)
        list << begun;
    }
  list.sort(Qt::CaseInsensitive);
  auto* completer = new QCompleter(list, box);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
  completer->setCompletionMode(QCompleter::InlineCompletion);
  // The edit deletes the box's own completion, which it owns, on the way.
  box->setCompleter(completer);
  return completer;
}

// The box's own completion again, for the other lists the box shows; owned
// by the edit, as the box's own.
void RestoreBoxCompletion(QComboBox* box, QCompleter* ours)
{
  delete ours;
  if (!box || !box->lineEdit() || box->completer()) return;
  auto* completer = new QCompleter(box->model(), box->lineEdit());
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setCompletionMode(QCompleter::InlineCompletion);
  box->setCompleter(completer);
}

// A zone field's text that is an offset of hours (and minutes) east (+)
// or west (-) of Greenwich, as far as any zone lies from it; nothing for a
// text of letters.
std::optional<double> OffsetOfText(const std::string& text)
{
  constexpr double kFarthestZone = 14.0;
  const std::string t = TrimBlanks(text);
  if (t.empty() || std::none_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  if (std::any_of(t.begin(), t.end(), [](char c) { return !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != ':'; }))
    return std::nullopt;
  double hours = 0;
  int32_t error = 0;
  ParseZoneText(t, hours, error);
  if (error != 0 || std::abs(hours) > kFarthestZone) return std::nullopt;
  return hours;
}

// The name of a zone typed as an offset, as the atlas names such zones
// ("+530", "-330", "+10"), where that fits the four letters a data file
// keeps; the text as typed where it does not.
std::string OffsetZoneName(double east, const std::string& typed)
{
  const long minutes = std::lround(std::abs(east) * 60.0);
  char name[16];
  if (minutes % 60 == 0)
    std::snprintf(name, sizeof name, "%c%ld", east < 0 ? '-' : '+', minutes / 60);
  else
    std::snprintf(name, sizeof name, "%c%ld%02ld", east < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return std::strlen(name) <= 4 ? std::string(name) : TrimBlanks(typed);
}

}  // namespace

// --- Zone ---------------------------------------------------------------------------

CValidZeitzone::CValidZeitzone(QWidget* comboBox) : CValidBasis(comboBox)
{
  WantsChange = true;
  if (auto* box = qobject_cast<QComboBox*>(Control)) {
    box->clear();
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(5);
    // The list ends before the first record of a day or more.
    if (Zones_.Load(DataFilePath(kFileZones))) {
      for (int64_t n = 0; n < Zones_.RecordCount(kZoneRecordSize); ++n) {
        const uint8_t* p = Zones_.At(n * kZoneRecordSize, kZoneRecordSize);
        if (std::abs(GetInt16(p + 47)) >= 1440) break;
        box->addItem(QString::fromStdString(RecordText(p, 5)));
      }
    }
  }
  Completer_ = CompleteOneEntryAlone(qobject_cast<QComboBox*>(Control));
  AcquirePlaceSet();
  // Typing a zone or picking another one than the atlas's makes it the
  // user's own; the texts the program puts into the field do not, nor the
  // entry that the box selects for such a text when the field is left.
  if (auto* box = qobject_cast<QComboBox*>(Control)) {
    if (box->lineEdit())
      UserEdits_.push_back(QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [this] {
        AtlasZone_.clear();
        UserZone_ = true;
      }));
    UserEdits_.push_back(QObject::connect(box, &QComboBox::activated, box, [this, box](int index) {
      const std::string picked = box->itemText(index).toStdString();
      if (picked != AtlasZone_) AtlasZone_.clear();
      if (!Entry() || picked != Entry()->GetTime().GetZoneName()) UserZone_ = true;
    }));
  }
}

CValidZeitzone::~CValidZeitzone()
{
  for (const QMetaObject::Connection& c : UserEdits_) QObject::disconnect(c);
  RestoreBoxCompletion(qobject_cast<QComboBox*>(Control), Completer_);
  ReleasePlaceSet();
}

std::string CValidZeitzone::Key() const { return FieldKey(Text()); }

void CValidZeitzone::ShowDelta(double x)
{
  if (!DeltaLabel) return;
  if (std::abs(x) == kDeltaLocalTime)
    DeltaLabel->setText(QStringLiteral("Ortszeit"));
  else if (std::abs(x) > 24)
    DeltaLabel->clear();
  else
    DeltaLabel->setText(QString::fromStdString(FormatAngle(1, 0x2446, x)));
  // The label is as wide as the text it was shown with first; a longer one
  // ("Ortszeit" after "+1h") would be cut.
  if (DeltaLabel->property("autoSize").toBool()) DeltaLabel->adjustSize();
}

void CValidZeitzone::TextChanged(bool& advance)
{
  advance = false;
  const int index = FindItem(qobject_cast<QComboBox*>(Control), Key());
  if (index >= 0) {
    try {
      const uint8_t* p = Zones_.At(static_cast<int64_t>(index) * kZoneRecordSize, kZoneRecordSize);
      Description = RecordText(p + 6, 40);
      ShowDelta(-GetInt16(p + 47) / 60.0);
    } catch (const std::exception&) {
      Description.clear();
    }
    HintChanged = true;
  } else if (IsLocalTimeZoneName(Key())) {
    Description.clear();
    ShowDelta(kDeltaLocalTime);
    HintChanged = true;
  } else if (!Description.empty()) {
    Description.clear();
    ShowDelta(kDeltaNone);
    HintChanged = true;
  }
}

void CValidZeitzone::Load()
{
  CValidBasis::Load();
  if (!Entry()) return;
  const CEphTime& time = Entry()->GetTime();
  SetText(time.GetZoneName());
  if (Control->hasFocus()) SelectAll();
  ShowDelta(time.IsLocalMeanTime() ? kDeltaLocalTime : time.GetZoneOffset());
}

bool CValidZeitzone::Store()
{
  if (!Entry()) return true;
  bool advance = false;
  TextChanged(advance);
  CEphTime& time = Entry()->GetTime();
  const int index = FindItem(qobject_cast<QComboBox*>(Control), Key());
  if (!UserZone_ && !time.GetZoneName().empty() && Text() == time.GetZoneName() && !time.IsLocalMeanTime()) {
    // The field shows the zone the horoscope came with, untouched: it keeps
    // its offset. A record of another program may give it the name of a
    // listed zone of another offset ("CST" for China, "IST" for Israel), a
    // data file keeps four letters of a name ("+5:3").
    Load();
  } else if (!Description.empty() && index >= 0) {
    const uint8_t* p = Zones_.At(static_cast<int64_t>(index) * kZoneRecordSize, kZoneRecordSize);
    time.SetZoneName(RecordText(p, 5));
    time.SetZoneOffset(-GetInt16(p + 47) / 60.0);
    ShowDelta(time.GetZoneOffset());
    Load();
  } else if (const std::optional<double> east = OffsetOfText(Text())) {
    // "+5:30", "-3", "10": hours east or west of Greenwich, no zone's name.
    time.SetZoneName(OffsetZoneName(*east, Text()));
    time.SetZoneOffset(-*east);
    Load();
  } else if (time.SetZoneByName(Text()) == 0) {
    // The offset of an unknown zone is asked for; the text stays as typed.
    PostInputHelp(Control, ihZoneOffset);
  } else {
    Load();
  }
  return true;
}

std::string CValidZeitzone::GetHint()
{
  std::string hint = "#T#GMT, LMT, MEZ(-1), MES(-2), EST(5),...";
  if (!Description.empty()) hint += "#L##T#" + MarkupText(Text()) + " : " + MarkupText(Description);
  if (!Entry()) return hint;
  COrtSet* places = SharedPlaceSet();
  std::string text, zone;
  double offset = 0;
  if (places) {
    // The zone in force when the clock showed the typed time: for a time
    // the clocks skipped or showed twice, the reading of the zone the field
    // holds, else the one before the change.
    TZoneQuery query = ZoneQueryOf(*Entry());
    const TClockReadings readings = Readings();
    const CEphTime& time = Entry()->GetTime();
    const TZoneReading* taken = readings.readings.empty() ? nullptr : &readings.readings.front();
    for (const TZoneReading& r : readings.readings)
      if (r.zoneName == time.GetZoneName() && std::abs(r.offset - time.GetZoneOffset()) < 1e-9) taken = &r;
    if (taken) query.jdUT = taken->inForceJd;
    places->ZoneAtPlaceAndDate(text, zone, offset, query);
  }
  if (!zone.empty()) {
    hint += "#L##S#~A" + MarkupText(text);
    // The atlas zone is taken over whenever the suggestion for the place and
    // date changes; a zone typed by hand stays while it does not.
    if (zone != Suggestion || offset != SuggestedOffset) {
      CEphTime& time = Entry()->GetTime();
      time.SetZoneName(zone);
      if (!IsLocalTimeZoneName(zone)) time.SetZoneOffset(offset);
      // The zone in the field is the atlas's now, one typed before included.
      AtlasZone_ = zone;
      UserZone_ = false;
      Load();
    }
  } else if (!text.empty()) {
    hint += "#L##T#" + MarkupText(text);
  }
  Suggestion = Utf8Left(zone, 5);
  SuggestedOffset = offset;
  return hint;
}

void CValidZeitzone::Command(int id, int)
{
  if (id != kCommandSuggestion || Suggestion.empty()) return;
  SetText(Suggestion);
  AtlasZone_ = Suggestion;
  UserZone_ = false;
  bool advance = false;
  TextChanged(advance);
}

bool CValidZeitzone::TakenFromAtlas() const
{
  return Entry() && !AtlasZone_.empty() && AtlasZone_ == Entry()->GetTime().GetZoneName();
}

bool CValidZeitzone::AtlasChoosesZone(bool momentOrPlaceNew) const
{
  if (!Entry() || UserZone_) return false;
  if (TakenFromAtlas()) return true;
  if (EntryZoneIsAtlas_ && Entry()->GetTime().GetZoneName() == EntryZoneOfAtlas_) return momentOrPlaceNew;
  COrtSet* places = SharedPlaceSet();
  if (!momentOrPlaceNew || !places) return false;
  // The place as it now stands in the fields, co-ordinates typed by hand
  // included.
  places->ZoneRef = 0;
  const CEphTime& time = Entry()->GetTime();
  return places->IsAtlasZoneOfPlace(ZoneQueryOf(*Entry()), time.GetZoneName(), time.GetZoneOffset());
}

TClockReadings CValidZeitzone::Readings() const
{
  COrtSet* places = SharedPlaceSet();
  if (!Entry() || !places) return {};
  const CEphTime& time = Entry()->GetTime();
  return ReadClockTime(*places, ZoneQueryOf(*Entry()), time.GetJulianDay() - time.GetZoneOffset() / 24.0,
                       -time.GetLMTLongitude() / 15.0);
}

void CValidZeitzone::NoteEntryZone()
{
  EntryZoneIsAtlas_ = false;
  EntryZoneOfAtlas_.clear();
  if (!Entry() || !Entry()->IsPlaceKnown() || Entry()->GetTime().GetTimeUnknown()) return;
  const CEphTime& time = Entry()->GetTime();
  if (time.IsLocalMeanTime()) return;
  // Offsets are written to the second.
  constexpr double kSameOffset = 1.5 / 3600.0;
  // A listed zone of its own offset is the atlas's by its name
  // (AtlasChoosesZone).
  const int index = FindItem(qobject_cast<QComboBox*>(Control), Key());
  if (index >= 0 &&
      std::abs(-GetInt16(Zones_.At(static_cast<int64_t>(index) * kZoneRecordSize, kZoneRecordSize) + 47) / 60.0 -
               time.GetZoneOffset()) < kSameOffset)
    return;
  for (const TZoneReading& r : Readings().readings)
    if (std::abs(r.offset - time.GetZoneOffset()) < kSameOffset) {
      EntryZoneIsAtlas_ = true;
      EntryZoneOfAtlas_ = time.GetZoneName();
      return;
    }
}

void CValidZeitzone::TakeReading(const TZoneReading& reading, bool chosenByUser)
{
  // The reading is the atlas's zone with its own offset: a listed zone of
  // the same name and another offset does not stand in for it.
  CEphTime& time = Entry()->GetTime();
  time.SetZoneName(reading.zoneName);
  if (!time.IsLocalMeanTime()) time.SetZoneOffset(reading.offset);
  Load();
  AtlasZone_ = chosenByUser ? std::string() : reading.zoneName;
  UserZone_ = chosenByUser;
}

// --- Longitude and latitude ----------------------------------------------------------

CValidEreignisLaenge::CValidEreignisLaenge(QWidget* edit) : CValidBasis(edit)
{
  ResetPlaceSave();
  TypingWatch_ = WatchTyping(Control, Typed_);
}

CValidEreignisLaenge::~CValidEreignisLaenge()
{
  QObject::disconnect(TypingWatch_);
  FreePlaceSave();
}

std::string CValidEreignisLaenge::GetHint() { return PlaceSaveHint() + "#T#Länge (GGGMMSS O/W)"; }

void CValidEreignisLaenge::Load()
{
  CValidBasis::Load();
  if (!Entry()) return;
  SetText(FormatLongitude(Entry()->GetOrt().GetLongitude()));
  SelectAll();
}

// A refused longitude stays in the field as typed, with the reason in the hint.
bool CValidEreignisLaenge::Store()
{
  if (!Entry()) return true;
  COrt& place = Entry()->GetOrt();
  const double old = place.GetLongitude();
  if (!place.SetLongitudeText(Text())) {
    Refusal = LongitudeRefusal(Text());
    return false;
  }
  if (std::abs(place.GetLongitude() - old) > kPlaceChangeDegrees) MarkPlaceChanged();
  if (Typed_) PlaceSave().LongitudeTyped = true;
  Typed_ = false;
  Load();
  return true;
}

void CValidEreignisLaenge::Command(int, int value) { PlaceSave().Save = value == 1; }

CValidLaenge::CValidLaenge(QWidget* edit) : CValidEreignisLaenge(edit) { WantsChange = true; }

void CValidLaenge::SetPartner(CValidBasis* partner, int role)
{
  if (role == 2) ZonePartner = partner;
}

std::string CValidLaenge::GetHint()
{
  const std::string hint = CValidEreignisLaenge::GetHint();
  if (!ZonePartner || !Entry()) return hint;
  if (Entry()->GetTime().SetZoneByName(Utf8Left(ZonePartner->Text(), 20)) == 2) return hint;
  return hint + " oder #S#Länge aus &MC";
}

void CValidLaenge::TextChanged(bool& advance)
{
  advance = false;
  if (!Entry() || Entry()->GetTime().IsLocalMeanTime()) return;
  const QString t = QString::fromStdString(Text());
  if (t.size() == 1 && t.at(0).toUpper() == QChar('M')) PostInputHelp(Control, ihLongitudeFromMC);
}

bool CValidLaenge::Store()
{
  const bool accepted = CValidEreignisLaenge::Store();
  if (ZonePartner && Entry()) Entry()->GetTime().SetLMTLongitude(Entry()->GetOrt().GetLongitude());
  return accepted;
}

CValidEreignisBreite::CValidEreignisBreite(QWidget* edit) : CValidBasis(edit)
{
  ResetPlaceSave();
  TypingWatch_ = WatchTyping(Control, Typed_);
}

CValidEreignisBreite::~CValidEreignisBreite()
{
  QObject::disconnect(TypingWatch_);
  FreePlaceSave();
}

std::string CValidEreignisBreite::GetHint() { return PlaceSaveHint() + "#T#Breite (GGMMSS N/S)"; }

void CValidEreignisBreite::Load()
{
  CValidBasis::Load();
  if (!Entry()) return;
  SetText(FormatLatitude(Entry()->GetOrt().GetLatitude()));
  SelectAll();
}

bool CValidEreignisBreite::Store()
{
  if (!Entry()) return true;
  COrt& place = Entry()->GetOrt();
  const double old = place.GetLatitude();
  if (!place.SetLatitudeText(Text())) {
    Refusal = LatitudeRefusal(Text());
    return false;
  }
  if (std::abs(place.GetLatitude() - old) > kPlaceChangeDegrees) MarkPlaceChanged();
  if (Typed_) PlaceSave().LatitudeTyped = true;
  Typed_ = false;
  Load();
  return true;
}

void CValidEreignisBreite::Command(int, int value) { PlaceSave().Save = value == 1; }

CValidBreite::CValidBreite(QWidget* edit) : CValidEreignisBreite(edit) { WantsChange = true; }

void CValidBreite::SetPartner(CValidBasis* partner, int role)
{
  if (role == 2) ZonePartner = partner;
}

std::string CValidBreite::GetHint()
{
  const std::string hint = CValidEreignisBreite::GetHint();
  if (!ZonePartner || !Entry()) return hint;
  if (Entry()->GetTime().SetZoneByName(Utf8Left(ZonePartner->Text(), 20)) == 2) return hint;
  return hint + " oder#S#Breite aus &AC";
}

void CValidBreite::TextChanged(bool& advance)
{
  advance = false;
  if (!Entry() || Entry()->GetTime().IsLocalMeanTime()) return;
  const QString t = QString::fromStdString(Text());
  if (t.size() == 1 && t.at(0).toUpper() == QChar('A')) PostInputHelp(Control, ihLatitudeFromAC);
}

// --- Country and size --------------------------------------------------------------------

CValidLand::CValidLand(QWidget* comboBox) : CValidBasis(comboBox)
{
  WantsChange = true;
  auto* box = qobject_cast<QComboBox*>(Control);
  if (!box) return;
  box->clear();
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->lineEdit()->setMaxLength(4);
  if (Countries_.Load(DataFilePath(kFileCountries)))
    for (int64_t n = 0; n < Countries_.RecordCount(kCountryRecordSize); ++n) {
      const char* p = reinterpret_cast<const char*>(Countries_.At(n * kCountryRecordSize, kCountryRecordSize));
      const std::string code(p, 4);
      box->addItem(QString::fromStdString(OemToAnsiStr(code.substr(0, code.find(' ')))));
    }
  Completer_ = CompleteOneEntryAlone(box);
}

CValidLand::~CValidLand() { RestoreBoxCompletion(qobject_cast<QComboBox*>(Control), Completer_); }

std::string CValidLand::Key() const { return FieldKey(Text()); }

void CValidLand::TextChanged(bool& advance)
{
  advance = false;
  auto* box = qobject_cast<QComboBox*>(Control);
  const int index = FindItem(box, Key());
  if (index >= 0) {
    try {
      Description = Utf8Left(RecordText(Countries_.At(index * kCountryRecordSize + 4, kCountryRecordSize - 4), 108), 29);
    } catch (const std::exception&) {
      Description.clear();
    }
    HintChanged = true;
    box->setCurrentIndex(index);
  } else if (!Description.empty()) {
    Description.clear();
    HintChanged = true;
  }
}

std::string CValidLand::GetHint()
{
  HintChanged = false;
  std::string hint = "Land (für Zeitzonenhilfe) maximal 4 Buchstaben";
  if (!Description.empty()) hint += "\r\n\r\n" + Text() + " : " + Description;
  return hint;
}

void CValidLand::Load()
{
  CValidBasis::Load();
  if (!Entry()) return;
  SetText(Entry()->GetOrt().CountryCode);
  bool advance = false;
  TextChanged(advance);
}

bool CValidLand::Store()
{
  if (!Entry()) return true;
  Entry()->GetOrt().CountryCode = Key();
  Load();
  return true;
}

std::string CValidGroesse::GetHint() { return "Einwohnerzahl z.B. 1300000"; }

void CValidGroesse::Load()
{
  CValidBasis::Load();
  if (!Entry()) return;
  SetText(TrimBlanksLeft(Utf8Left(Entry()->GetOrt().GetSizeText(), 20)));
  SelectAll();
}

bool CValidGroesse::Store()
{
  if (!Entry()) return true;
  COrt& place = Entry()->GetOrt();
  uint8_t code = 0;
  int32_t error = 0;
  StrToLogCode(Text(), code, error);
  if (error == 0 && code != place.SizeCode) MarkPlaceChanged();
  const bool accepted = place.SetSizeText(Text());
  Load();
  return accepted;
}

// --- Place name --------------------------------------------------------------------------

CValidSpinOrt::CValidSpinOrt(QWidget* edit, TSpinButton* spinButton) : CValidSpinBasis(edit, spinButton)
{
  AcquirePlaceSet().ZoneRef = 0;
  WantsChange = true;
  ResetPlaceSave();
}

CValidSpinOrt::~CValidSpinOrt()
{
  ReleasePlaceSet();
  FreePlaceSave();
}

void CValidSpinOrt::SetPartner(CValidBasis* partner, int role)
{
  switch (role) {
  case 3: LongitudePartner = partner; break;
  case 4: LatitudePartner = partner; break;
  case 5: CountryPartner = partner; break;
  case 6: SizePartner = partner; break;
  default: break;
  }
}

std::string CValidSpinOrt::GetHint() { return PlaceSaveHint() + "#T#Ort - maximal 20 Buchstaben"; }

// A place horoscope is named after its place.
void CValidSpinOrt::TakeNameIntoPlace()
{
  THorBasis* h = Entry();
  h->GetOrt().SetName(Text());
  if (h->GetKind() == 26) h->SetNames("", Text());
}

void CValidSpinOrt::Load()
{
  CValidBasis::Load();
  THorBasis* h = Entry();
  if (!h) return;
  const std::string name = h->GetOrt().GetName();
  h->GetOrt().SetName(name);
  if (h->GetKind() == 26) h->SetNames("", name);
  SetText(name);
  if (COrtSet* places = SharedPlaceSet()) places->ZoneRef = 0;
}

void CValidSpinOrt::TextChanged(bool& advance) { advance = false; }

bool CValidSpinOrt::Store()
{
  if (!Entry()) return true;
  Stepping = false;
  if (Entry()->GetOrt().GetName() != Text()) {
    Step('=');
    PostInputHelp(Control, ihPlaceList);
  }
  TakeNameIntoPlace();
  return true;
}

void CValidSpinOrt::Spin(bool up)
{
  if (!Entry()) return;
  // Not stepping yet: the arrows step from a settled place to the atlas's
  // entries, whose co-ordinates then stand in the fields.
  if (!Stepping) ForgetNewPlace();
  Step(up ? '<' : '>');
  SteppedByUser = true;
  TakeNameIntoPlace();
  Load();
}

bool CValidSpinOrt::ShowsTypedName() const
{
  // The name typed, or the name with the qualifier that the atlas gives the
  // largest place of the name ("Halle" shows "Halle (Saale)").
  const std::string typed = KeyWithoutBlanks(MakePlaceKey(Typed.GetName(), "").substr(0, 20));
  const std::string shown = MakePlaceKey(Text(), "").substr(0, 20);
  return shown.compare(0, typed.size(), typed) == 0 &&
         RestOfPlaceName(shown.substr(typed.size())) != TNameRest::Longer;
}

void CValidSpinOrt::Step(char mode)
{
  COrtSet* places = SharedPlaceSet();
  if (!places) return;
  if (!Stepping) {
    Typed.SetName(Text());
    if (LongitudePartner) Typed.SetLongitudeText(LongitudePartner->Text());
    if (LatitudePartner) Typed.SetLatitudeText(LatitudePartner->Text());
    if (CountryPartner) Typed.CountryCode = CountryPartner->Text();
    if (SizePartner) Typed.SetSizeText(SizePartner->Text());
    places->PlaceRecord.name.clear();
    Stepping = true;
    SteppedByUser = false;
  }
  places->LookupPlace(Utf8Left(Text(), 20), mode);
  COrt& found = places->FoundPlace;
  const std::string name = Utf8Left(found.GetName(), 20);
  SetText(name);
  found.SetName(name);
  if (LongitudePartner) LongitudePartner->SetText(FormatLongitude(found.GetLongitude()));
  if (LatitudePartner) LatitudePartner->SetText(FormatLatitude(found.GetLatitude()));
  if (CountryPartner) CountryPartner->SetText(TrimBlanksRight(found.CountryCode));
  if (SizePartner) SizePartner->SetText(found.GetSizeText());
  IsUserPlace = places->PlaceSource == TPlaceSource::User;
  PostPlaceListMessage(Control, IsUserPlace);
  places->ZoneRef = 0;
}

void CValidSpinOrt::Restore(bool changed)
{
  if (Stepping) {
    TOrtSave& save = PlaceSave();
    if (!changed)
      save.Changed = false;
    else if (!save.Changed)
      save.Changed = save.Save = true;
    if (changed) save.NewPlace = true;
    SetText(Typed.GetName());
    if (LongitudePartner) LongitudePartner->SetText(FormatLongitude(Typed.GetLongitude()));
    if (LatitudePartner) LatitudePartner->SetText(FormatLatitude(Typed.GetLatitude()));
    if (CountryPartner) CountryPartner->SetText(Typed.CountryCode);
    if (SizePartner) SizePartner->SetText(Typed.GetSizeText());
    Stepping = false;
  }
  if (COrtSet* places = SharedPlaceSet()) places->ZoneRef = 0;
}

void CValidSpinOrt::Command(int, int value) { PlaceSave().Save = value == 1; }

void CValidSpinOrt::Delete()
{
  COrtSet* places = SharedPlaceSet();
  if (!IsUserPlace || !places) return;
  places->UnlinkUserPlace();
  Step('=');
}

// --- House system -----------------------------------------------------------------------------

CValidHaussystem::CValidHaussystem(QWidget* comboBox) : CValidBasis(comboBox)
{
  if (auto* box = qobject_cast<QComboBox*>(Control)) {
    box->clear();
    box->setEditable(false);
    for (int code : kCodes) box->addItem(QString::fromStdString(HouseSystemName(code)), code);
  }
}

std::string CValidHaussystem::GetHint()
{
  AskFormula = true;
  return "#S#&Placidus#S#&GOH#S#&Campanus#S#&Regiomontan#S#&Topozentrisch#S#&Alcabitius#S#&Zodiakal#S#&o.Häuser#S#&"
         "Equal def#S#&Porphyrios#S#&Azimuth-Hs";
}

void CValidHaussystem::SelectHouseSystem(int code)
{
  auto* box = qobject_cast<QComboBox*>(Control);
  const auto it = std::find(kCodes.begin(), kCodes.end(), code);
  if (box && it != kCodes.end()) box->setCurrentIndex(static_cast<int>(it - kCodes.begin()));
}

void CValidHaussystem::Load()
{
  CValidBasis::Load();
  auto* box = qobject_cast<QComboBox*>(Control);
  if (!Entry() || !box) return;
  const int system = Entry()->GetHouseSystem();
  const auto it = std::find(kCodes.begin(), kCodes.end(), system);
  const int index = it == kCodes.end() ? 0 : static_cast<int>(it - kCodes.begin());
  box->setCurrentIndex(index);
  // A system the list does not offer becomes Placidus.
  if (system != kCodes[static_cast<size_t>(index)]) Store();
}

bool CValidHaussystem::Store()
{
  auto* box = qobject_cast<QComboBox*>(Control);
  if (!Entry() || !box) return true;
  const int index = std::max(0, box->currentIndex());
  const int code = kCodes[static_cast<size_t>(index)];
  Entry()->SetHouseSystem(code);
  if (code == kHouseSystemEqualdef && AskFormula) {
    if (auto* equal = dynamic_cast<CHausEqual*>(&Entry()->Houses()))
      equal->SetFormulaText(HoroscopeSettings().EntryDefaults().EqualAscendant);
    AskFormula = false;
    PostInputHelp(Control, ihFirstHouseFormula);
    return true;
  }
  if (Entry()->GetHouseSystem() == code) Load();
  return true;
}
