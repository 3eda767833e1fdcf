/*
 * Holds one horoscope: its person data, settings, list of points and links to further horoscopes,
 * and the passes that compute them. Points are created on demand by list position; those with
 * codes 97 to 135 normally live in a link's list and are merely referred to here. Changes mark
 * points or houses dirty, and ComputeAll later renews the houses, the own points, the links and
 * last the derived points. Assign and TakeOverBase start from Clear, so the order of their steps
 * matters. Owners call Release before deleting, because the destructor itself asks nothing.
 */
#include "calc/horoscope.h"

#include <algorithm>
#include <cmath>

#include "calc/horoscope_list.h"
#include "core/astro_math.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/log.h"
#include "core/text_services.h"

namespace {

bool InRange(int code, int first, int last) { return code >= first && code <= last; }

// List positions 0 to 39 follow the settings' table; GetPointValue appends points asked for by
// other codes behind them.
constexpr int kTablePositions = 40;

// The first n characters of a UTF-8 text.
std::string CutChars(const std::string& text, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls before
    // a lead byte. With n = 3, "Köln" is cut at byte 4 and gives "Köl", not a broken letter.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == n) return text.substr(0, i);
      ++count;
    }
  }
  // Reached when the text has n characters or fewer; it is then returned whole.
  return text;
}

}  // namespace

// The environment gets this object while a derived class is not yet constructed, so a virtual call
// made during registration reaches this class's version.
THorBasis::THorBasis(int kind) {
  kind_ = kind;
  // The table's positions at once, not one growth of the list for each.
  points_.reserve(kTablePositions);
  LoadSettingsPointSelection();
  HoroscopeEnvironment().RegisterHoroscope(*this);
  SetHeliocentric(false);
  HookChangeEvents(true);
}

// A derived class's part is already gone here and its overrides no longer answer, so the save
// question has to happen earlier, in Release.
THorBasis::~THorBasis() {
  HookChangeEvents(false);
  HoroscopeEnvironment().UnregisterHoroscope(*this);
  // Points of links are owned by the links' lists; only the own ones go here.
  for (auto& entry : points_) entry.listed = nullptr;
  // Done in the body, before the member links_ is destroyed, so that no entry outlives the link
  // owning the point it refers to.
  points_.clear();
}

// A temporary horoscope counts as stored unless the settings want such ones saved, which
// suppresses the question. The final mark makes a second Release silent; if the question ends in
// an exception, that mark is not set.
void THorBasis::Release(bool cancelAllowed) {
  if (Temporary && !HoroscopeSettings().SaveTemporaryHoroscopes()) SetStored(1);
  if (!IsStored()) HoroscopeEnvironment().AskSaveHoroscope(*this, cancelAllowed);
  SetStored(1);
}

// --- person data -----------------------------------------------------------

std::string THorBasis::GetVorname() const {
  // Both names share one string, split at the first tab: "A\tB" gives "A". Without a tab the whole
  // text is the first name and the last name is empty.
  const auto tab = name_.find('\t');
  return tab == std::string::npos ? name_ : name_.substr(0, tab);
}

std::string THorBasis::GetNachname() const {
  const auto tab = name_.find('\t');
  return tab == std::string::npos ? std::string() : name_.substr(tab + 1);
}

// The right side is complete before the assignment, so GetNachname still reads the old string.
void THorBasis::SetVorname(const std::string& text) { name_ = text + '\t' + GetNachname(); }

void THorBasis::SetNachname(const std::string& text) { name_ = GetVorname() + '\t' + text; }

void THorBasis::SetNames(const std::string& first, const std::string& last) { name_ = first + '\t' + last; }

std::string THorBasis::DisplayName() const {
  const std::string first = GetVorname();
  const std::string last = GetNachname();
  return first.empty() ? last : first + " " + last;
}

std::string THorBasis::GetCode(int index) const {
  // Codes are numbered 1 to 6 outside and 0 to 5 in the array; another number reads as empty and
  // is ignored when setting.
  return index >= 1 && index <= 6 ? codes_[static_cast<std::size_t>(index - 1)] : std::string();
}

void THorBasis::SetCode(int index, const std::string& text) {
  if (index >= 1 && index <= 6) codes_[static_cast<std::size_t>(index - 1)] = CutChars(text, 3);
}

// The limit counts characters, not bytes, so umlauts do not shorten the note.
void THorBasis::SetNotiz(const std::string& text) { note_ = CutChars(text, 80); }

bool THorBasis::HasNotes() const { return NoteNumber != 0 || !note_.empty() || LongNoteFlag != 0; }

std::string THorBasis::GetPlaceText() const { return IsPlaceKnown() ? GetOrt().GetName() : std::string(); }

void THorBasis::AddInfoLines(std::vector<std::string>& lines) {
  const std::vector<std::string> entries = HoroscopeSettings().InfoLines();
  // Entry 0 is passed over, so a list with one entry or none adds nothing.
  for (std::size_t i = 1; i < entries.size(); ++i)
    lines.push_back(HoroscopeEnvironment().ExpandHoroscopePlaceholders(entries[i], *this));
}

// --- kind names --------------------------------------------------------------

std::string GetKindName(int kind) {
  // A kind not listed, such as the hand-over kinds 30 and 31 of FindOrBuildLink, has an empty
  // name.
  switch (kind) {
    case 0: return "Radix";
    case 1: return "Solar";
    case 2: return "Lunar";
    case 3: return "Composit";
    case 4: return "Combin";
    case 5: return "Sonnenbogen";
    case 6: return "Sekundär";
    case 7: return "Primär-Kühr";
    case 8: return "Tertiaer";
    case 9: return "Grad-Direktion";
    case 10: return "Transit";
    case 11: return "Mondbogen";
    case 12: return "Personar";
    case 13: return "Pränatal";
    case 14: return "Multi";
    case 15: return "Mehrfach-Composit";
    case 16: return "Mehrfach-Combin";
    case 17: return "SVH";
    case 22: return "Naibod 59'8\"";
    case 23: return "Lichterachsenb. 7°5'";
    case 25: return "Tages-Hor.";
    case 26: return "Orts-Hor.";
    case 27: return "Heliozentr.";
    case 28: return "Lunation";
    case 29: return "TSH";
    case 32: return "Solar-Zyklus";
    case 33: return "Primär-Regiomontan";
    case 34: return "Primär-Placidus";
    case 35: return "Primär-Campanus";
    case 36: return "Primär-Alcabitius";
    case 127: return "Uhr-Parameter";
    default: return {};
  }
}

std::string GetKindLongName(int kind) {
  switch (kind) {
    case 25: return "Tages-Horoskop nach Kündig";
    case 26: return "Orts-Horoskop nach Andersen";
    case 27: return "Heliozentrisch";
    case 29: return "Tagesstadthoroskop nach Thiel";
    default: return GetKindName(kind);
  }
}

// Appends the nth item of a comma list, counted from 1, after a blank. For n = 2 and
// "sekundär,Radix-Mond" the search starts behind the first comma and yields "Radix-Mond". An n
// below 1 counts as 1; one past the end appends the blank alone.
void AppendListItem(std::string& text, int n, const std::string& list) {
  if (n < 1) n = 1;
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const auto comma = list.find(',', start);
    if (comma == std::string::npos) {
      // Marks that the list has too few items; substr must not be called with this position, as it
      // would throw.
      start = std::string::npos;
      break;
    }
    start = comma + 1;
  }
  std::string item;
  if (start != std::string::npos) {
    const auto end = list.find(',', start);
    item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  text += " " + item;
}

std::string FormatDirectionSetting(const TDirectionSetting& setting) {
  std::string text = GetKindName(setting.Kind);
  switch (setting.Kind) {
    case 5: AppendListItem(text, setting.KeySolarArc, "sekundär,Radix-Sonne"); break;
    case 7:
    case 33:
    case 34:
    case 35:
    case 36: AppendListItem(text, setting.KeyPrimary, "naibod,1 Grad pro Jahr"); break;
    case 8:
      AppendListItem(text, setting.KeyTertiary,
                     "Tertiär 1 (1M=1T),Tertiär 2 (1J=1M),TD2 (1M=2T),TD4 (1M=4T),TD12 (1M=12T),TD24 (1M=24T)");
      break;
    // The sign is dropped here because the word for the direction is appended at the end.
    case 9: text += " " + FormatDegrees(1, std::fabs(setting.DegreesPerYear)); break;
    case 11: AppendListItem(text, setting.KeyLunarArc, "sekundär,Radix-Mond"); break;
    case 14:
      AppendListItem(text, setting.MultiVariant, "Multi 1,Multi 2,Multi 3,Multi 0 Ost,Multi 0 West");
      // The third variant is the one whose formula is shown behind its name.
      if (setting.MultiVariant == 3) text += " " + setting.MultiFormula;
      break;
    default: break;
  }
  // Direction runs from -1 to 1 and the list counts from 1: -1 gives item 1 "rückwärts", 0 gives
  // item 2, and 1 gives item 3 "vorwärts".
  AppendListItem(text, setting.Direction + 2, "rückwärts,vor-/rückwärts,vorwärts");
  return text;
}

std::string THorBasis::GetFullKindTitle(int width) const {
  // A plain radix has no title for widths from 0 up. This test must precede the next line: -255
  // passes it as a negative width and then becomes 255, so a caller can obtain the radix title
  // too.
  if (kind_ == 0 && !helio_ && width >= 0) return {};
  if (width == -255) width = 255;
  if (helio_ && kind_ == 0) {
    // Width -1 asks for the abbreviation and 0 for the uncut name; a positive width limits the
    // length.
    if (width == -1) return GetKindAbbrev(hkHeliozentrisch);
    std::string name = GetKindName(hkHeliozentrisch);
    return width != 0 ? TruncateWithDots(name, width) : name;
  }
  std::string title = GetKindTitle(width);
  if (helio_) {
    if (width == -1) return title + " " + GetKindAbbrev(hkHeliozentrisch);
    title += " " + GetKindName(hkHeliozentrisch);
    // Cut again, because GetKindTitle applied the width before the suffix was added.
    if (width != 0) title = TruncateWithDots(title, width);
  }
  return title;
}

// --- lifecycle -----------------------------------------------------------------

void THorBasis::Clear() {
  // Resets the data but not the kind, HelioDefault, the point list or the links; the callers rely
  // on the kind staying.
  name_.clear();
  source_.clear();
  note_.clear();
  ort_->Clear();
  time_->Clear();
  DataPresent = 0;
  for (auto& code : codes_) code.clear();
  selection_.clear();
  RecordFlag = 0;
  NoteNumber = 0;
  LongNoteFlag = 0;
  LongNote.clear();
  MemberCount = 1;
  SetStoredSafe(1);
  SetHousesDirty(true);
  Entered = 0;
  RunningClock = 0;
  PlaceNotFound = 0;
  ZoneNotFound = 0;
  HelioAllowed = 1;
  SpeedsMeaningful = 1;
  BirthPlaceComparable = 1;
  BirthTimeComparable = 1;
  placeKnown_ = true;
  timeKnown_ = true;
  rhythmAllowed_ = true;
  DerivedKind = 0;
  RemainingSteps = 1;
  TimeFromPositionAllowed = 0;
  ProgressedOrDirected = 0;
  HoroscopeEnvironment().ResetFilePosition(*this);
  LoadSettingsPointSelection();
  SetHouseSystem(1);
  // HelioAllowed has to be 1 again by now, or the call would refuse to leave the mode.
  // PlaceNotFound is already 0, so leaving it sets placeKnown_ to true.
  SetHeliocentric(false);
  DivisionalNumber = 0;
}

void THorBasis::Assign(THorBasis0& source0) {
  // Runs before the type check, so a source of another type leaves a cleared horoscope behind. The
  // source must not be this object, since its data would be wiped before being read.
  Clear();
  auto* source = dynamic_cast<THorBasis*>(&source0);
  if (source == nullptr) {
    LogMsg(1, "THorBasis.Assign : SetVar hat falschen Objekttyp");
    return;
  }
  name_ = source->name_;
  note_ = CutChars(source->note_, 80);
  source_ = source->source_;
  ort_->Assign(source->GetOrt());
  time_->Assign(source->GetTime());
  DataPresent = source->DataPresent;
  // The number changes but the C++ class of the object does not, so a caller needing the behaviour
  // of the kind creates the matching object first, as FindOrBuildLink does.
  kind_ = source->kind_;
  codes_ = source->codes_;
  selection_ = source->selection_;
  RecordFlag = source->RecordFlag;
  SetHouseSystem(source->GetHouseSystem());
  // These houses start from a given degree, passed on as text made from the source's first cusp.
  // Reading that cusp computes the source first if its houses are dirty.
  if (GetHouseSystem() == hsEqualdef) {
    if (auto* equal = dynamic_cast<CHausEqual*>(haus_.get()))
      // To the ten-thousandth of a degree, as the files keep it: a whole
      // degree would move every cusp of the copy (the chart window's) by up
      // to a degree.
      equal->SetFormulaText(FormatFloatDot(0, 4, source->HouseCusp(1)));
  }
  NoteNumber = source->NoteNumber;
  LongNoteFlag = source->LongNoteFlag;
  LongNote = source->LongNote;
  MemberCount = source->MemberCount;
  SetStored(source->IsStored());
  Entered = source->Entered;
  RunningClock = source->RunningClock;
  PlaceNotFound = source->PlaceNotFound;
  ZoneNotFound = source->ZoneNotFound;
  HelioAllowed = source->HelioAllowed;
  SpeedsMeaningful = source->SpeedsMeaningful;
  BirthPlaceComparable = source->BirthPlaceComparable;
  BirthTimeComparable = source->BirthTimeComparable;
  placeKnown_ = source->placeKnown_;
  timeKnown_ = source->timeKnown_;
  rhythmAllowed_ = source->rhythmAllowed_;
  DerivedKind = source->DerivedKind;
  TimeFromPositionAllowed = source->TimeFromPositionAllowed;
  SetHousesDirty(true);
  ProgressedOrDirected = source->ProgressedOrDirected;
  HelioDefault = source->HelioDefault;
  HoroscopeEnvironment().CopyFilePosition(*this, *source);
  // Switched through the setter instead of copying helio_, so that points already in the list get
  // their display flag. HelioAllowed must have been copied before, because the setter obeys it.
  SetHeliocentric(source->helio_ != 0);
  DivisionalNumber = source->DivisionalNumber;
}

void THorBasis::TakeOverBase(THorBasis0& source0) {
  // Comes before the base class's take-over, which it would otherwise undo. Unlike Assign, this
  // method keeps the object's own kind_.
  Clear();
  THorBasis0::TakeOverBase(source0);
  auto* source = dynamic_cast<THorBasis*>(&source0);
  // With a source of another type, what the base class took over remains and the person data stays
  // empty.
  if (source == nullptr) return;
  SetNames(source->GetVorname(), source->GetNachname());
  source_ = source->source_;
  note_ = source->note_;
  codes_ = source->codes_;
  DataPresent = source->DataPresent;
  // A horoscope of the same kind is the person of the source's record; one
  // of another kind (a transit, a return) is a record of its own to be, which
  // carries the person's notes.
  if (source->kind_ == kind_)
    HoroscopeEnvironment().CopyFilePosition(*this, *source);
  else
    Horoskope().CopyNotesOrigin(this, source);
  NoteNumber = source->NoteNumber;
  LongNoteFlag = source->LongNoteFlag;
}

void THorBasis::SetToNow() {
  const IHoroscopeSettings& settings = HoroscopeSettings();
  GetBirthOrt().Assign(settings.ClockPlace());
  GetOrt().Assign(settings.ClockPlace());
  GetBirthTime().SetNow();
  GetTime().SetNow();
  SetHouseSystem(settings.DefaultHouseSystem());
  // Has to follow the house system: SetHeliocentric remembers the current one for the way back and
  // then turns the houses off. In the reverse order the chart would get houses again.
  if (HelioDefault) SetHeliocentric(true);
}

bool THorBasis::StepNext() {
  // RemainingSteps includes the current step: 3 answers true twice, going to 2 and 1, and then
  // false. Values below 1 are brought back to 1.
  if (RemainingSteps < 2) {
    RemainingSteps = 1;
    return false;
  }
  --RemainingSteps;
  return true;
}

// --- points ------------------------------------------------------------------

CPlanBasis* THorBasis::PointAt(int listPosition) const {
  // Looks up without creating; PlanetObject is the variant that fills gaps. Null also stands for a
  // position that exists but is empty.
  if (listPosition < 0 || listPosition >= static_cast<int>(points_.size())) return nullptr;
  return points_[static_cast<std::size_t>(listPosition)].get();
}

// Deletes the point owned at this position, so pointers to it obtained earlier become stale. A
// null point empties the position, and the next PlanetObject call makes it anew from the settings.
void THorBasis::ReplacePoint(int listPosition, std::unique_ptr<CPlanBasis> point) {
  if (listPosition < 0) return;
  if (static_cast<int>(points_.size()) <= listPosition) points_.resize(static_cast<std::size_t>(listPosition) + 1);
  TPointEntry& entry = points_[static_cast<std::size_t>(listPosition)];
  entry.listed = nullptr;
  entry.owned = std::move(point);
}

THorBasis* THorBasis::FindOrBuildLink(PointCode code) {
  TLinkSlot slot;
  TDirectionSetting setting;
  // The caller passes codes from 97 to 135, 13 for each of the three links, so the last branch
  // means 123 to 135.
  if (InRange(code, 97, 109)) {
    slot = lsProgressed;
    setting.Kind = hkSekundaer;
    setting.Direction = 1;
  } else if (InRange(code, 110, 122)) {
    slot = lsPlanetSet1;
    setting = HoroscopeSettings().PlanetSet(1);
  } else {
    slot = lsPlanetSet2;
    setting = HoroscopeSettings().PlanetSet(2);
  }
  // An existing link is reused without comparing it to the current setting, which is why
  // ApplyPointSetChanges frees the link when its planet set changes.
  if (THorBasis0* existing = Link(slot)) return dynamic_cast<THorBasis*>(existing);

  IHoroscopeEnvironment& env = HoroscopeEnvironment();
  std::unique_ptr<THorBasis> link;
  const int k = setting.Kind;
  // These kinds can be built from this horoscope's own data. Apart from 30 and 31 below, another
  // kind gives no link and the result is null.
  if (k == 1 || k == 2 || InRange(k, 5, 11) || k == 14 || InRange(k, 33, 36)) {
    link = env.CreateHoroscope(k);
    if (link) {
      link->TakeOverBase(*this);
      link->TakeDirectionSetting(setting, Scratch == 0);
      // The take-over starts a derived link at the clock time; a derived
      // chart hands its links its own event time whenever that changes, so
      // the link starts with it too.
      if (IsDerivedKind()) link->SetTime(GetTime());
    }
  } else if (k == 30 || k == 31) {
    // Kinds 30 and 31 stand for horoscopes waiting in hand-over slots 1 and 2. The link becomes a
    // full copy, so the original stays with its owner.
    if (THorBasis* memory = env.HandOverSlot(k == 30 ? 1 : 2)) {
      link = env.CreateHoroscope(memory->GetKind());
      if (link) link->Assign(*memory);
    }
  }
  if (!link) return nullptr;
  // Keeps MakePoint in the link from building links of its own, which could otherwise nest without
  // end.
  link->isLink_ = 1;
  THorBasis* raw = link.get();
  links_[slot] = std::move(link);
  return raw;
}

CPlanBasis* THorBasis::MakePoint(int listPosition, PointCode code) {
  std::unique_ptr<CPlanBasis> point;
  CPlanBasis* raw = nullptr;
  // Codes of linked charts are looked up in the link, which owns the point; this list keeps a
  // plain pointer to it.
  if (InRange(code, 97, 135) && isLink_ == 0) {
    if (THorBasis* link = FindOrBuildLink(code)) {
      const int position = FoldPointCode(code);
      CPlanBasis* existing = link->PointAt(position);
      // The link may hold another point at the folded position; it is replaced, so that the caller
      // gets exactly the code it asked for.
      if (existing == nullptr || existing->GetCode() != code) {
        link->ReplacePoint(position, CreatePoint(code, link));
        existing = link->PointAt(position);
      }
      raw = existing;
    }
  }
  // Reached for own points, inside a link, or when no link could be built. A code from 97 to 135
  // then gets a point without a horoscope, but the result is still a point to list.
  if (raw == nullptr) {
    point = CreatePoint(code, InRange(code, 97, 135) ? nullptr : this);
    raw = point.get();
  }
  // A point made while heliocentric mode is on shows its heliocentric values
  // like the points that were there when the mode was switched on.
  if (helio_ && listPosition < kTablePositions) raw->ChangeFlags(pfHelioDisplay, 0);
  if (static_cast<int>(points_.size()) <= listPosition) points_.resize(static_cast<std::size_t>(listPosition) + 1);
  TPointEntry& entry = points_[static_cast<std::size_t>(listPosition)];
  entry.owned = std::move(point);
  // Tests entry.owned because point is empty after the move. One of the two pointers is set: owned
  // for a point made here, listed for one belonging to a link, which must not be deleted here.
  entry.listed = entry.owned ? nullptr : raw;
  return raw;
}

CPlanBasis* THorBasis::PlanetObject(int listPosition) {
  if (listPosition < 0) return nullptr;
  // The point is there nearly always: found without the settings.
  if (listPosition < static_cast<int>(points_.size()))
    if (CPlanBasis* point = points_[static_cast<std::size_t>(listPosition)].get()) return point;
  const IHoroscopeSettings& settings = HoroscopeSettings();
  // Fills from the current end up to the wanted position, so the list has no skipped places: with
  // 3 entries, asking for position 5 makes 3, 4 and 5. MakePoint enlarges the list each time,
  // which ends the loop.
  while (static_cast<int>(points_.size()) < listPosition + 1) {
    const int position = static_cast<int>(points_.size());
    MakePoint(position, settings.PointAtPosition(position));
  }
  if (CPlanBasis* point = PointAt(listPosition)) return point;
  // The position existed but had been emptied, for example by ReplacePoint with null; it is
  // refilled from the current table.
  return MakePoint(listPosition, settings.PointAtPosition(listPosition));
}

CPlanBasis* THorBasis::PointOfCode(int code) {
  // Codes 0 to 13 equal their list positions, so no search is needed.
  if (code >= 0 && code <= 13) return PlanetObject(code);
  // Every table position first: a point asked by code is then found at its
  // table position, and a code outside the table goes behind position 39.
  PlanetObject(kTablePositions - 1);
  for (int p = 14; p < static_cast<int>(points_.size()); ++p) {
    CPlanBasis* candidate = PlanetObject(p);
    if (candidate != nullptr && candidate->GetCode() == code) return candidate;
  }
  return nullptr;
}

double THorBasis::GetPointValue(int code, int selector) {
  // A dirty point is computed by its owner's pass, as when it is read by its
  // list position: a kind that computes its points in a pass of its own (the
  // composites, the place horoscope, the directions) gives the same value
  // whichever way a point is read first.
  if (CPlanBasis* point = PointOfCode(code)) return point->GetValue(selector);
  // A code outside the table is appended behind the last entry, where PointOfCode finds it on the
  // next request. The list is already at least 40 long here, so no table position is taken.
  CPlanBasis* point = MakePoint(static_cast<int>(points_.size()), static_cast<PointCode>(code));
  return point->GetValue(selector);
}

double THorBasis::PlanetLongitude(int listPosition) {
  CPlanBasis* point = PlanetObject(listPosition);
  if (point == nullptr) return 0.0;
  double x = point->GetLongitude();
  // The conversions apply to the returned value while the point keeps its own longitude. Their
  // order matters: with both active, MundanePosition works on the divisional longitude.
  // SetPlanetLongitude writes the unconverted value.
  if (DivisionalNumber != 0) x = DivisionalLongitude(x);
  if (Mundane != 0) {
    const CEphTime& time = GetTime();
    x = MundanePosition(x, point->GetLatitude(), GetOrt().GetLatitude(),
                        time.LocalSiderealTime(GetOrt().GetLongitude()), time.GetCenturies());
  }
  return x;
}

void THorBasis::SetPlanetLongitude(int listPosition, double longitude) {
  if (CPlanBasis* point = PlanetObject(listPosition)) point->SetLongitude(longitude);
}

double THorBasis::GetLatitude(int listPosition) {
  CPlanBasis* point = PlanetObject(listPosition);
  return point != nullptr ? point->GetLatitude() : 0.0;
}

void THorBasis::SetLatitude(int listPosition, double latitude) {
  if (CPlanBasis* point = PlanetObject(listPosition)) point->SetLatitude(latitude);
}

double THorBasis::HouseCusp(int cusp) {
  // Reading a cusp may run the whole pass, including the restriction of the selection, so it can
  // also deselect points.
  if (housesDirty_) ComputeIfDirty(this);
  double x = THorBasis0::HouseCusp(cusp);
  if (DivisionalNumber != 0) x = DivisionalLongitude(x);
  return x;
}

void THorBasis::RestrictPointSelection() {
  for (int p = 0; p < kTablePositions; ++p) {
    CPlanBasis* point = PlanetObject(p);
    if (point == nullptr) continue;
    // Takes points out of the selection and never puts any back, so a point that becomes available
    // again stays unselected.
    if (!point->IsAvailable() || (helio_ && !point->HasHelioPosition())) SetPointSelected(p, false);
  }
}

bool THorBasis::ApplyPointSetChanges(std::uint32_t mask) {
  bool answer = false;
  // The upper three bytes of the mask report changed formulas, planet set 1 and planet set 2, in
  // that order from low to high.
  const bool formulas = (mask & 0x0000FF00u) != 0;
  const bool set1 = (mask & 0x00FF0000u) != 0;
  const bool set2 = (mask & 0xFF000000u) != 0;
  const IHoroscopeSettings& settings = HoroscopeSettings();
  const int last = std::min(kTablePositions, static_cast<int>(points_.size()));
  // Starts at 14 because the positions before it hold the fixed codes 0 to 13, which no table
  // change affects.
  for (int p = 14; p < last; ++p) {
    TPointEntry& entry = points_[static_cast<std::size_t>(p)];
    CPlanBasis* point = entry.get();
    if (point == nullptr) continue;
    const bool tableDiffers = settings.PointAtPosition(p) != point->GetCode();
    bool removed = false;
    if (formulas && point->InGroup(71)) {
      ReplacePoint(p, nullptr);
      removed = true;
    } else if (((set1 || tableDiffers) && point->InGroup(110)) || ((set2 || tableDiffers) && point->InGroup(123))) {
      entry.owned.reset();
      entry.listed = nullptr;
      removed = true;
    }
    // The answer tells the caller that a selected position lost or changed its point; changes to
    // unselected ones are not reported.
    if (removed && IsPointSelected(p)) answer = true;
  }
  // The links go after the loop, which still calls methods on points they own; freeing them first
  // would leave those entries pointing at deleted objects.
  if (set1) FreeLink(lsPlanetSet1);
  if (set2) FreeLink(lsPlanetSet2);
  // Second pass: entries whose code no longer matches the table are remade, and those emptied
  // above are refilled from it.
  for (int p = 14; p < kTablePositions; ++p) {
    CPlanBasis* point = PointAt(p);
    if (point != nullptr && point->GetCode() != settings.PointAtPosition(p)) {
      ReplacePoint(p, nullptr);
      PlanetObject(p);
      if (IsPointSelected(p)) answer = true;
    } else if (point == nullptr) {
      PlanetObject(p);
    }
  }
  return answer;
}

// --- computation -----------------------------------------------------------------

bool THorBasis::RecomputePlanets(std::uint32_t changeWord) {
  THorBasis0::RecomputePlanets(changeWord);
  bool marked = false;
  for (int p = 0; p < static_cast<int>(points_.size()); ++p) {
    CPlanBasis* point = PlanetObject(p);
    if (point == nullptr) continue;
    // Points of this horoscope are marked whatever changed, those borrowed from a link when the
    // change word concerns them. Nothing is computed here; that waits for the next pass.
    if (point->AffectedBy(changeWord) || point->BelongsTo(this)) {
      point->SetDirty(true);
      if (IsPointSelected(p)) marked = true;
    }
  }
  return marked;
}

void THorBasis::ComputePoint(CPlanBasis& point) {
  if (point.IsDerived()) {
    point.ComputeDerivedPoint();
  } else {
    switch (point.DependOn()) {
      case 1: ComputePosition(point, GetCalcTime()); break;
      // Without a known place the point receives a null pointer and has to manage with the time
      // alone.
      case 2: point.ComputeTimePlacePoint(GetCalcTime(), IsPlaceKnown() ? &GetOrt() : nullptr); break;
      case 3: point.ComputeCurrentTimePoint(&HoroscopeSettings().ClockTime()); break;
      default: LogMsg(1, "planet.DependOn = " + std::to_string(point.DependOn())); break;
    }
  }
  // Reached when no exception was thrown, so a failed point stays dirty. A point with an unknown
  // dependency is logged and marked as done as well, which avoids repeating the message in each
  // pass.
  point.SetDirty(false);
}

void THorBasis::ComputeAll(int /*houseArgument*/, bool restrict) {
  if (housesDirty_) {
    RunHouseComputation();
    // A point read while the houses were being computed (the Sun of the Sun
    // houses, the node of the node houses) ran a pass of its own, which took
    // the unfinished houses: the points taken from them are renewed.
    MarkHousePointsDirty();
  }
  for (int p = 0; p < static_cast<int>(points_.size()); ++p) {
    CPlanBasis* point = PlanetObject(p);
    // Borrowed points are left to their link's own pass below, and derived ones wait for the last
    // loop.
    if (point != nullptr && point->IsDirty() && !point->IsDerived() && point->BelongsTo(this)) ComputePoint(*point);
  }
  const bool multiSets = Scratch != 0;
  const IHoroscopeSettings& settings = HoroscopeSettings();
  // Links run without restriction, so their selection stays untouched. They must finish before the
  // derived points, which may draw on their positions.
  if (THorBasis0* link = Link(lsProgressed)) link->ComputeAll(0, false);
  if (THorBasis0* link = Link(lsPlanetSet1); link && !(multiSets && settings.PlanetSet(1).Kind == hkMulti))
    link->ComputeAll(0, false);
  if (THorBasis0* link = Link(lsPlanetSet2); link && !(multiSets && settings.PlanetSet(2).Kind == hkMulti))
    link->ComputeAll(0, false);
  // Derived points come last, from the positions computed above. Unselected
  // ones are computed too: a reader asking for one would otherwise get the
  // values of before the change.
  for (int p = 0; p < static_cast<int>(points_.size()); ++p) {
    CPlanBasis* point = PointAt(p);
    if (point != nullptr && point->IsDirty() && point->IsDerived() && point->BelongsTo(this)) ComputePoint(*point);
  }
  // With Scratch set, the remaining marks are dropped as well, including those of points from a
  // Multi set skipped above; they keep the values they had.
  if (Scratch != 0)
    for (auto& entry : points_)
      if (CPlanBasis* point = entry.get()) point->SetDirty(false);
  // Comes last, because whether a point is available is known after its computation.
  if (restrict) RestrictPointSelection();
}

void THorBasis::ComputeFromDailyFile(int houseArgument, bool restrict) {
  // The hour is wrapped around midnight so that both sides count: 23.9999 becomes -0.0001, which
  // lies within one second (about 0.00028 hours) of 0h.
  const bool atZeroHour = std::fabs(NormRange(GetTime().GetUTHour(), -12.0, 12.0)) <= 1.0 / 3600.0;
  const int k = kind_;
  const bool kindReads = k == 0 || k == 1 || k == 2 || k == 4 || k == 10 || k == 12 || k == 13 || k == 16;
  if (!atZeroHour || !kindReads) {
    ComputeAll(houseArgument, restrict);
    return;
  }
  // Handles selected dirty points that the file can supply. Houses and other points are not
  // renewed on this path and keep their dirty marks for a later full pass.
  for (int p = 1; p < static_cast<int>(points_.size()); ++p) {
    CPlanBasis* point = PointAt(p);
    if (point == nullptr || !IsPointSelected(p) || !point->IsDirty() || !point->HasDailyFilePosition()) continue;
    // When the file has no answer for the point, it is calculated like any other.
    if (!point->ComputeFromDailyFile(GetCalcTime())) {
      point->SetAvailable(true);
      ComputePoint(*point);
    }
  }
}

void THorBasis::MarkHousePointsDirty() {
  for (auto& entry : points_) {
    CPlanBasis* point = entry.get();
    if (point == nullptr || !point->BelongsTo(this)) continue;
    const int code = point->GetCode();
    // Derived points are included without checking whether they really use a cusp; an unneeded
    // renewal costs time, a missed one would leave an old value.
    if (point->IsCuspPoint() || point->IsAxisPoint() || point->IsDerived() || InRange(code, 37, 39) || code == 92)
      point->SetDirty(true);
  }
}

std::vector<int> THorBasis::ComputeForRecord() {
  try {
    ComputeAll(0, true);
    // An empty result means that the pass went through; otherwise the list holds the positions of
    // own points that failed.
    return {};
  } catch (const EEphemerisError&) {
    // One point stopped the pass: each of the others is computed on its own.
  }
  std::vector<int> failed;
  // Houses finished before the interruption are clean and not repeated; the same holds for points
  // in the loop below.
  if (housesDirty_) {
    try {
      RunHouseComputation();
      MarkHousePointsDirty();
    } catch (const EEphemerisError&) {
      // The cusps are left out with the points that need them.
    }
  }
  // Two rounds, as in ComputeAll: plain points first, then the derived ones that build on them.
  for (const bool derived : {false, true})
    for (int p = 0; p < static_cast<int>(points_.size()); ++p) {
      CPlanBasis* point = derived ? PointAt(p) : PlanetObject(p);
      if (point == nullptr || !point->IsDirty() || point->IsDerived() != derived || !point->BelongsTo(this)) continue;
      try {
        ComputePoint(*point);
      } catch (const EEphemerisError&) {
        failed.push_back(p);
      }
    }
  return failed;
}

void THorBasis::ComputeIfDirty(THorBasis* horoscope) {
  // Asks for the houses' mark alone; dirty points with clean houses do not start a pass here.
  if (horoscope != nullptr && horoscope->HousesDirty()) horoscope->ComputeAll(0, true);
}

// --- settings and comparisons --------------------------------------------------------

void THorBasis::SetHeliocentric(bool on) {
  // Leaving without a change matters: a second switch-on would remember hsOhneHaeuser as the house
  // system to return to. While HelioAllowed is 0, the mode can be neither entered nor left.
  if (!HelioAllowed || (helio_ != 0) == on) return;
  if (on) {
    placeKnown_ = false;
    rememberedHouseSystem_ = GetHouseSystem();
    SetHouseSystem(hsOhneHaeuser);
  } else {
    // Derived from PlaceNotFound, not from the value before the switch, which is not remembered.
    placeKnown_ = PlaceNotFound == 0;
    SetHouseSystem(rememberedHouseSystem_);
  }
  // Flags the points already present without creating any; later ones get the flag from MakePoint.
  for (int p = 0; p < kTablePositions; ++p)
    if (CPlanBasis* point = PointAt(p)) point->ChangeFlags(on ? pfHelioDisplay : 0, on ? 0 : pfHelioDisplay);
  helio_ = on ? 1 : 0;
}

bool THorBasis::IsSameHoroscope(THorBasis* other) {
  if (other == nullptr || !SameParameters(*other)) return false;
  if (DisplayName() != other->DisplayName() || kind_ != other->kind_ ||
      GetHouseSystem() != other->GetHouseSystem() || HelioDefault != other->HelioDefault)
    return false;
  // The numbers are compared exactly, without tolerance, so a difference in the last digit makes
  // two horoscopes different. An unknown time skips this block, and an unknown place below ends
  // the comparison as equal.
  if (IsTimeKnown()) {
    if (GetTime().GetJulianDay0h() != other->GetTime().GetJulianDay0h() ||
        GetBirthTime().GetJulianDay0h() != other->GetBirthTime().GetJulianDay0h() ||
        GetTime().GetUTHour() != other->GetTime().GetUTHour() ||
        GetBirthTime().GetUTHour() != other->GetBirthTime().GetUTHour())
      return false;
  }
  if (!IsPlaceKnown()) return true;
  return GetOrt().GetLongitude() == other->GetOrt().GetLongitude() &&
         GetOrt().GetLatitude() == other->GetOrt().GetLatitude();
}

bool THorBasis::SameBirthData(THorBasis* other) {
  // At least one of the two must be derived; a pair with DerivedKind 0 on both sides answers false
  // even if the birth data agree.
  if (other == nullptr || (DerivedKind == 0 && other->DerivedKind == 0)) return false;
  if (!BirthPlaceComparable || !BirthTimeComparable || !other->BirthPlaceComparable ||
      !other->BirthTimeComparable)
    return false;
  return GetBirthTime().GetJulianDay0h() == other->GetBirthTime().GetJulianDay0h() &&
         GetBirthTime().GetUTHour() == other->GetBirthTime().GetUTHour() &&
         GetBirthOrt().GetLongitude() == other->GetBirthOrt().GetLongitude() &&
         GetBirthOrt().GetLatitude() == other->GetBirthOrt().GetLatitude();
}

