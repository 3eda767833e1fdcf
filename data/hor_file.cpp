#include "data/hor_file.h"

#include "calc/aaf_format.h"
#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/horoscope_exchange.h"
#include "calc/horoscope_list.h"
#include "calc/horoscope_services.h"
#include "calc/kinds/pairs.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/log.h"
#include "core/astro_math.h"
#include "core/codepage.h"
#include "core/parameter.h"
#include "core/section_file.h"
#include "core/text_services.h"
#include "data/aaf_file.h"
#include "data/dat_file.h"
#include "data/hor_file_durability.h"
#include "data/hor_file_lock.h"
#include "data/hor_file_recovery.h"
#include "data/hor_file_replace.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

IHorFileHost g_standInHost;
IHorFileHost* g_host = nullptr;
THorDateiMaker g_aafMaker = nullptr;

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Fill(const char* mask, const std::string& text)
{
  std::string m(mask);
  const auto at = m.find("%s");
  if (at != std::string::npos) m.replace(at, 2, text);
  return m;
}

// Without a settings object (tools, tests) the user's data folder.
std::string SettingsFolder(TDataFolder folder)
{
  if (CParameter* p = Parameter()) return p->Folders[folder];
  return UserDataFolder();
}

std::string JournalFileName()
{
  if (CParameter* p = Parameter()) {
    const TNotesSettings& notes = p->Main.Notes;
    if (notes.HasJournal) return notes.JournalFile;
  }
  return {};
}

// Right-aligned, without decimals.
std::string Whole(int width, double value) { return FormatFloatDot(width, 0, value); }

// The time key of the sort: day and hour in a text that sorts like the
// number; for negative day numbers the leading characters are mirrored so
// that earlier days still sort first.
std::string TimeKey(THorBasis& h)
{
  const double jd = h.GetDateJulianDay();
  std::string key = Whole(11, (jd * 100.0 + h.GetUtHour()) * 100.0);
  if (jd < 0) {
    for (size_t i = 0; i < 7 && i < key.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(key[i]);
      key[i] = (c == ' ' || c == '-' || c == '0') ? '0' : static_cast<char>(96 - c);
    }
  }
  return key;
}

int ListPositionOfCode(int code)
{
  for (int i = 0; i < 40; ++i)
    if (HoroscopeSettings().PointAtPosition(i) == code) return i;
  return -1;
}

// Appends one horoscope of a copy into another file. One that cannot be
// computed (a date beyond the ephemeris) is left out like one that the file
// cannot hold, and the copy goes on with the next.
bool AppendOrLeaveOut(CHorDatei& target, THorBasis& horoscope, std::vector<std::string>& leftOut)
{
  try {
    return target.Append(horoscope);
  } catch (const Exception& e) {
    leftOut.push_back(horoscope.DisplayName() + " (" + e.what() + ")");
    return false;
  }
}

// The line that names a pair stored into a data file with what of its
// partners the record cannot keep; empty when it keeps everything (every
// other horoscope, every pair in an exchange file).
std::string PartnersLostIn(const CHorDatei& target, THorBasis& horoscope)
{
  auto* pair = dynamic_cast<THorPaarBasis*>(&horoscope);
  if (!pair || !dynamic_cast<const CDatDatei*>(&target)) return {};
  const int lost = pair->MembersLostByArec();
  if (lost == THorPaarBasis::mlNothing) return {};
  const std::string what = lost == THorPaarBasis::mlPlaces  ? "Geburtsorte"
                           : lost == THorPaarBasis::mlTimes ? "Geburtszeiten"
                                                            : "Geburtsorte und Geburtszeiten";
  return horoscope.DisplayName() + " (" + what + ")";
}

// The line that names a horoscope whose names are longer than a data
// file's record holds, with the names the record keeps; empty when it keeps
// them whole (every exchange file does). A character the record's code page
// lacks is not a cut.
std::string NamesCutIn(const CHorDatei& target, THorBasis& horoscope)
{
  if (!dynamic_cast<const CDatDatei*>(&target)) return {};
  const auto joined = [](const std::string& first, const std::string& surname) {
    return first.empty() ? surname : surname.empty() ? first : first + " " + surname;
  };
  const auto blanked = [](std::string text) {
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    return Oem850ToUtf8(Utf8ToOem850(text));
  };
  TArecData names;
  names.First = blanked(horoscope.GetVorname());
  names.Surname = blanked(horoscope.GetNachname());
  TARec rec;
  StoreArecData(names, rec);
  const TRecordName kept = SplitRecordName(rec);
  const std::string keptName = joined(kept.First, kept.Surname);
  if (keptName == joined(names.First, names.Surname)) return {};
  return horoscope.DisplayName() + " (" + keptName + ")";
}

// A text as the target gives it back once it holds it: a letter its code
// page lacks comes back as "?". A data file keeps its records in OEM and
// the notes beside them in Windows-1252 (notes), an exchange file both in
// the code page it is written in.
std::string TextAsStored(CHorDatei& target, const std::string& text, bool notes)
{
  if (dynamic_cast<const CDatDatei*>(&target))
    return notes ? Win1252ToUtf8(Utf8ToWin1252(text)) : Oem850ToUtf8(Utf8ToOem850(text));
  if (auto* exchange = dynamic_cast<CAafDatei*>(&target); exchange && exchange->File())
    return exchange->File()->FromFileText(exchange->File()->ToFileText(text));
  return text;
}

// The line that names a horoscope whose names, note, source, place or
// index codes hold letters that the target's code page lacks ("?" takes
// their place there), with the names the target keeps where they lose
// letters and a word for every other field that does; empty when the
// target keeps every letter.
std::string LettersLostIn(CHorDatei& target, THorBasis& horoscope)
{
  const auto kept = [&target](const std::string& text, bool notes) { return TextAsStored(target, text, notes); };
  const auto lost = [&kept](const std::string& text, bool notes) { return kept(text, notes) != text; };
  std::vector<std::string> what;
  const std::string first = horoscope.GetVorname(), surname = horoscope.GetNachname();
  if (lost(first, false) || lost(surname, false)) {
    const std::string keptFirst = kept(first, false), keptSurname = kept(surname, false);
    what.push_back(keptFirst.empty() ? keptSurname : keptSurname.empty() ? keptFirst : keptFirst + " " + keptSurname);
  }
  // A note of its own is shown from the notes file; the record's short copy
  // of it only stands in where there is none.
  const bool noteLost =
      horoscope.LongNote.empty() ? lost(horoscope.GetNotiz(), false) : lost(horoscope.LongNote, true);
  if (noteLost) what.push_back("Notiz");
  if (lost(horoscope.GetSource(), false)) what.push_back("Quelle");
  if (lost(horoscope.GetOrt().GetName(), false)) what.push_back("Ort");
  for (int i = 1; i <= 6; ++i)
    if (lost(horoscope.GetCode(i), false)) {
      what.push_back("Index");
      break;
    }
  if (what.empty()) return {};
  std::string line = horoscope.DisplayName() + " (";
  for (size_t i = 0; i < what.size(); ++i) line += (i ? ", " : "") + what[i];
  return line + ")";
}

// Up to 20 lines of a message's list, each on a line of its own.
std::string ListedLines(const std::vector<std::string>& lines)
{
  std::string list;
  for (size_t i = 0; i < lines.size() && i < 20; ++i) list += "\n" + lines[i];
  if (lines.size() > 20) list += "\n...";
  return list;
}

// One word for every pair of a command whose partners' birth data stayed
// behind, and one for every horoscope whose names were cut: the data file
// holds them without, and the user should know before relying on it.
void ReportPartnersLost(const std::vector<std::string>& lines, const std::string& target)
{
  if (lines.empty()) return;
  ConfirmBox("Die Datei " + target + " kann nicht alle Geburtsdaten der Partner dieser Horoskope aufnehmen; sie "
                 "werden ohne sie gespeichert:" + ListedLines(lines),
             mtWarning, mbOK);
}

void ReportNamesCut(const std::vector<std::string>& lines, const std::string& target)
{
  if (lines.empty()) return;
  ConfirmBox("Die Datei " + target + " kann die Namen dieser Horoskope nicht ganz aufnehmen; sie werden gekürzt "
                 "gespeichert:" + ListedLines(lines),
             mtWarning, mbOK);
}

void ReportLettersLost(const std::vector<std::string>& lines, const std::string& target)
{
  if (lines.empty()) return;
  ConfirmBox("Die Datei " + target + " kann nicht alle Zeichen dieser Horoskope aufnehmen; an ihrer Stelle steht "
                 "\"?\":" + ListedLines(lines),
             mtWarning, mbOK);
}

// The line that names a horoscope whose values an exchange file could not
// take as they are, with those values as it keeps them (a comma inside a
// name, a place, a country or an index code would part the value, and
// stands there as ";"); empty when it took every value whole.
std::string CommasReplacedIn(const TAafCommaWatch& watch, THorBasis& horoscope)
{
  std::string kept;
  for (const std::string& value : watch.Changed()) {
    std::string stored = value;
    std::replace(stored.begin(), stored.end(), ',', ';');
    kept += (kept.empty() ? "" : " / ") + stored;
  }
  return kept.empty() ? std::string() : horoscope.DisplayName() + " (" + kept + ")";
}

void ReportCommasReplaced(const std::vector<std::string>& lines, const std::string& target)
{
  if (lines.empty()) return;
  ConfirmBox("Die Datei " + target + " kann kein Komma in Namen, Orten, Ländern und Kennungen aufnehmen; bei "
                 "diesen Horoskopen steht dort ein Semikolon:" + ListedLines(lines),
             mtWarning, mbOK);
}

// Set when the open under way told the user why it gives no file.
bool g_openRefusalShown = false;

}  // namespace

bool TStoreLosses::Store(CHorDatei& target, THorBasis& horoscope, const std::function<bool()>& store)
{
  TAafCommaWatch commas;
  if (!store()) return false;
  if (std::string lost = PartnersLostIn(target, horoscope); !lost.empty()) partners_.push_back(lost);
  if (std::string names = NamesCutIn(target, horoscope); !names.empty()) cut_.push_back(names);
  if (std::string lost = LettersLostIn(target, horoscope); !lost.empty()) letters_.push_back(lost);
  if (std::string kept = CommasReplacedIn(commas, horoscope); !kept.empty()) semicolons_.push_back(kept);
  return true;
}

bool TStoreLosses::Append(CHorDatei& target, THorBasis& horoscope, std::vector<std::string>& leftOut)
{
  return Store(target, horoscope, [&] { return AppendOrLeaveOut(target, horoscope, leftOut); });
}

void TStoreLosses::Report(const std::string& title) const
{
  ReportPartnersLost(partners_, title);
  ReportNamesCut(cut_, title);
  ReportLettersLost(letters_, title);
  ReportCommasReplaced(semicolons_, title);
}

IHorFileHost& HorFileHost() { return g_host ? *g_host : g_standInHost; }
void SetHorFileHost(IHorFileHost* host) { g_host = host; }
void SetAafDateiMaker(THorDateiMaker maker) { g_aafMaker = maker; }

int HorFileKindOf(const std::string& name)
{
  std::string ext = name;
  const auto slash = ext.find_last_of('/');
  if (slash != std::string::npos) ext = ext.substr(slash + 1);
  const auto dot = ext.rfind('.');
  ext = dot == std::string::npos ? std::string() : NormalizeText(ext.substr(dot + 1, 3), kNormUpper);
  return ext == "AAF" || ext == "TXT" ? 2 : 1;
}

std::unique_ptr<CHorDatei> NewHorDatei(int kind)
{
  if (kind == 2) return g_aafMaker ? g_aafMaker() : nullptr;
  return std::make_unique<CDatDatei>();
}

// --- record cache --------------------------------------------------------------

TaRAM::TaRAM() = default;
TaRAM::~TaRAM() = default;

int TRamList::Find(int32_t id) const
{
  for (int i = 0; i < Count(); ++i)
    if (Items[i]->Id == id) return i;
  return -1;
}

void TRamList::MoveToFront(int i)
{
  if (i <= 0 || i >= Count()) return;
  // The entries before it move back by one, each once (a record read in a
  // run through the file comes to the front from the end).
  std::unique_ptr<TaRAM> item = std::move(Items[i]);
  std::move_backward(Items.begin(), Items.begin() + i, Items.begin() + i + 1);
  Items.front() = std::move(item);
}

// --- the class -------------------------------------------------------------------

CHorDatei::CHorDatei()
    : durability_(std::make_unique<THorFileDurability>()), savedStamp_(std::make_unique<TContentStamp>())
{
}
CHorDatei::~CHorDatei() = default;

std::string CHorDatei::GetFilePath() const
{
  const auto slash = fileName_.find_last_of('/');
  return slash == std::string::npos ? std::string() : fileName_.substr(0, slash);
}

std::string CHorDatei::GetBaseName() const
{
  const auto slash = fileName_.find_last_of('/');
  std::string name = slash == std::string::npos ? fileName_ : fileName_.substr(slash + 1);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CHorDatei::GetExtension() const
{
  const auto slash = fileName_.find_last_of('/');
  const std::string name = slash == std::string::npos ? fileName_ : fileName_.substr(slash + 1);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1, 4);
}

std::string CHorDatei::GetFileTitle() const { return GetBaseName() + "." + GetExtension(); }

std::string CHorDatei::GetDescription() const { return named_ ? GetFileTitle() : "Horoskop-Daten"; }

std::string CHorDatei::GetSavedName() const
{
  const bool noRecords = open_ ? lastRecordId_ < 0 : QFileInfo(Q(fileName_)).size() == 0;
  if (noRecords) {
    const std::string folder = AdjustPathBackslash(SettingsFolder(dfHoroskopDateien), 0);
    const std::string prefix = folder + "DATEN_";
    const std::string tail = "." + classExtension_;
    if (fileName_.size() > prefix.size() + tail.size() && fileName_.compare(0, prefix.size(), prefix) == 0 &&
        fileName_.compare(fileName_.size() - tail.size(), tail.size(), tail) == 0) {
      const std::string digits =
          fileName_.substr(prefix.size(), fileName_.size() - prefix.size() - tail.size());
      if (!digits.empty() && digits.size() <= 2 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int n = std::stoi(digits);
        if (n >= 1 && n <= 99) return {};
      }
    }
  }
  return fileName_;
}

bool CHorDatei::IsWriteProtected() const
{
  if (lockedByOther_ || noLock_ || readOnly_) return true;
  const QFileInfo info(Q(fileName_));
  if (info.exists()) return !info.isWritable();
  return !FileExistsOrCreatable(fileName_);
}

// --- index ------------------------------------------------------------------------

int CHorDatei::Locate(int n) const
{
  int b = n / kBucketSize;
  int s = n % kBucketSize;
  for (int j = 0; j < b && j < kBucketCount; ++j) {
    if (!buckets_[j]) continue;
    s += buckets_[j]->Hidden;
    while (s > kBucketSize - 1) {
      s -= kBucketSize;
      ++b;
    }
  }
  if (b >= kBucketCount || !buckets_[b]) return b * kBucketSize + s;
  int target = b * kBucketSize + s;
  for (int k = b * kBucketSize; k < kMaxRecords; ++k) {
    const TBucket* bucket = buckets_[k / kBucketSize].get();
    if (bucket && (bucket->States[k % kBucketSize] & hsDeleted)) {
      ++target;
      continue;
    }
    if (k >= target) return k;
  }
  return target;
}

uint8_t& CHorDatei::StateAt(int slot) { return buckets_[slot / kBucketSize]->States[slot % kBucketSize]; }
uint8_t CHorDatei::StateAt(int slot) const { return buckets_[slot / kBucketSize]->States[slot % kBucketSize]; }
int32_t CHorDatei::IdAt(int slot) const { return buckets_[slot / kBucketSize]->Ids[slot % kBucketSize]; }

int CHorDatei::SlotOfId(int32_t id) const
{
  if (id < 0 || id >= static_cast<int32_t>(slotOfId_.size())) return -1;
  return slotOfId_[id];
}

bool CHorDatei::RegisterId(int32_t id)
{
  const int b = id / kBucketSize;
  if (id < 0 || b >= kBucketCount) return false;
  if (!buckets_[b]) buckets_[b] = std::make_unique<TBucket>();
  buckets_[b]->Ids[id % kBucketSize] = id;
  buckets_[b]->States[id % kBucketSize] = 0;
  if (static_cast<int32_t>(slotOfId_.size()) <= id) slotOfId_.resize(id + 1, -1);
  slotOfId_[id] = id;
  return true;
}

bool CHorDatei::RegisterAll(int32_t count)
{
  if (count > kMaxRecords) {
    // The index cannot hold the file: the file is not opened at all rather
    // than shown in part, so nothing can be lost by a later save.
    ConfirmBox(Fill("Datei hat über %s Horoskope! Die Aktion wird abgebrochen.", std::to_string(kMaxRecords)),
               mtConfirmation, mbOK);
    return false;
  }
  slotOfId_.reserve(count);
  for (int32_t id = 0; id < count; ++id) RegisterId(id);
  savedCount_ = count;
  lastRecordId_ = count - 1;
  lastPosition_ = lastRecordId_;
  markedCount_ = 0;
  return true;
}

void CHorDatei::ClearIndex()
{
  DropHeldRecords();
  for (auto& b : buckets_) b.reset();
  slotOfId_.clear();
  savedCount_ = 0;
  lastPosition_ = -1;
  lastRecordId_ = -1;
  markedCount_ = 0;
  changedCount_ = 0;
}

bool CHorDatei::TestState(int n, uint8_t bits) const { return (StateAt(Locate(n)) & bits) != 0; }

void CHorDatei::SetState(int n, uint8_t bits, int mode)
{
  TChangeBatch batch(*this);
  if (bits & hsDeleted) NotifyDelete(n);
  const int slot = Locate(n);
  uint8_t& state = StateAt(slot);
  const uint8_t old = state;
  if ((old & hsMarked) && (bits & hsMarked)) --markedCount_;
  if ((old & hsChanged) && (bits & hsChanged)) --changedCount_;
  if (bits & hsDeleted) {
    if ((old & hsMarked) && !(bits & hsMarked)) --markedCount_;
    if ((old & hsChanged) && !(bits & hsChanged)) --changedCount_;
  }
  if (mode == ssSet)
    state = old | bits;
  else if (mode == ssToggle)
    state = old ^ bits;
  else
    state = old & static_cast<uint8_t>(~bits);
  if ((state & hsMarked) && (bits & hsMarked)) ++markedCount_;
  if ((state & hsChanged) && (bits & hsChanged)) ++changedCount_;
  if (bits & hsDeleted) {
    // A deleted entry counts neither as marked nor as changed any more.
    if ((state & hsMarked) && (bits & hsMarked)) --markedCount_;
    if ((state & hsChanged) && (bits & hsChanged)) --changedCount_;
    --lastPosition_;
    ++buckets_[slot / kBucketSize]->Hidden;
    structureChanged_ = true;
    MarkRecoveryDelete(IdAt(slot));
    // The records behind it move up: the horoscopes taken from them follow.
    Horoskope().RecordDeleted(fileName_, n);
  }
  HorFileHost().SetStateFlag(4, markedCount_ > 1);
  if (bits & (hsChanged | hsDeleted)) TellUnsaved();
}

int32_t CHorDatei::GetRecordId(int n, bool compact) const
{
  const int32_t id = IdAt(Locate(n));
  if (!compact) return id;
  int32_t smaller = 0;
  for (int32_t k = 0; k <= lastRecordId_; ++k) {
    const int slot = SlotOfId(k);
    if (k < id && slot >= 0 && (StateAt(slot) & hsDeleted)) ++smaller;
  }
  return id - smaller;
}

int32_t CHorDatei::SavedPlaceOf(int n)
{
  if (n < 0 || n > lastPosition_) return -1;
  const int32_t id = GetRecordId(n);
  if (id < 0 || id >= savedCount_) return -1;
  // A record changed in memory may hold another person than the one the
  // disk has in its place.
  if (!TestState(n, hsChanged)) return id;
  const std::string stored = StoredFullName(id);
  return !stored.empty() && stored == GetFullName(n) ? id : -1;
}

int CHorDatei::ReusableCacheEntry() const
{
  for (int i = cache_.Count() - 1; i >= 0; --i) {
    if (!keepChanges_) return i;
    const int slot = SlotOfId(cache_.Items[i]->Id);
    if (slot < 0) return i;
    const uint8_t state = StateAt(slot);
    if (!(state & hsChanged) || (state & hsDeleted)) return i;
  }
  return -1;
}

int CHorDatei::PositionOfId(int32_t id) const
{
  const int slot = SlotOfId(id);
  if (slot < 0 || (StateAt(slot) & hsDeleted)) return -1;
  int hidden = 0;
  for (int j = 0; j < slot / kBucketSize; ++j)
    if (buckets_[j]) hidden += buckets_[j]->Hidden;
  for (int k = (slot / kBucketSize) * kBucketSize; k < slot; ++k)
    if (StateAt(k) & hsDeleted) ++hidden;
  return slot - hidden;
}

std::unique_ptr<THorBasis> CHorDatei::GetMarkedHoroscope(int k)
{
  int seen = 0;
  for (int n = 0; n <= lastPosition_; ++n) {
    if (TestState(n, hsMarked) && ++seen == k) return GetHoroscope(n);
  }
  return nullptr;
}

// --- records ----------------------------------------------------------------------

void CHorDatei::NotifyDelete(int n)
{
  std::unique_ptr<THorBasis> h = GetHoroscope(n);
  WriteJournal(jtDelete, h.get(), n, {});
}

bool CHorDatei::RefuseIfWriteProtected() const
{
  if (!IsWriteProtected()) return false;
  ConfirmBox(Fill("%s ist schreibgeschützt!", GetFileTitle()), mtWarning, mbOK);
  return true;
}

bool CHorDatei::Append(THorBasis& horoscope)
{
  if (RefuseIfWriteProtected()) return false;
  TChangeBatch batch(*this);
  const int32_t id = lastRecordId_ + 1;
  if (!RegisterId(id)) {
    ConfirmBox(Fill("Datei hat über %s Horoskope! Die Aktion wird abgebrochen.", std::to_string(kMaxRecords)),
               mtConfirmation, mbOK);
    return false;
  }
  lastRecordId_ = id;
  const int position = ++lastPosition_;
  // The entry goes again when the record does not reach the file (a failed
  // write, or a horoscope that cannot compute what the record keeps).
  const auto rollBack = [&] {
    if (StateAt(SlotOfId(id)) & hsChanged) --changedCount_;
    const int c = cache_.Find(id);
    if (c >= 0) cache_.Items.erase(cache_.Items.begin() + c);
    buckets_[id / kBucketSize]->States[id % kBucketSize] = 0;
    slotOfId_.resize(id);
    lastRecordId_ = id - 1;
    --lastPosition_;
  };
  WriteJournal(jtNew, &horoscope, position, {});
  bool written = false;
  try {
    written = PutHoroscope(position, horoscope);
  } catch (...) {
    rollBack();
    throw;
  }
  if (!written) {
    rollBack();
    TellUnsaved();
    ReportWriteFailure(horoscope);
    return false;
  }
  horoscope.SetStored(1);
  // Written through, the record stands on the disk at once.
  if (!keepChanges_) savedCount_ = std::max(savedCount_, id + 1);
  if (FileWindow) FileWindow->AddEntry(position);
  TellUnsaved();
  return true;
}

bool CHorDatei::Replace(THorBasis& horoscope, int n)
{
  if (n > lastPosition_) return Append(horoscope);
  // Stored over a record, the horoscope would stand only in the cache of a
  // file that can never be saved.
  if (RefuseIfWriteProtected()) return false;
  TChangeBatch batch(*this);
  if (!PutHoroscope(n, horoscope)) {
    ReportWriteFailure(horoscope);
    return false;
  }
  Horoskope().RecordReplaced(fileName_, n, horoscope);
  if (FileWindow) FileWindow->RepaintEntry(n);
  WriteJournal(jtReplace, &horoscope, n, {});
  return true;
}

void CHorDatei::LoadHoroscope(int n, std::unique_ptr<THorBasis>& variable)
{
  variable.reset();
  if (n < 0 || n > lastPosition_) {
    TARec rec;
    ArecSetInt16(rec, kArecLocalYear, 1900);
    rec[kArecLocalDay] = 1;
    rec[kArecLocalMonth] = 1;
    ArecSetReal48(rec, kArecDay, 2415020.5);
    ArecSetReal48(rec, kArecBirthDay, 2415020.5);
    variable = HoroscopeFromArec(rec);
  }
}

bool CHorDatei::FlushModified()
{
  bool ok = true;
  for (int i = 0; i < cache_.Count(); ++i) {
    const int slot = SlotOfId(cache_.Items[i]->Id);
    if (slot < 0) continue;
    uint8_t& state = StateAt(slot);
    if (state & hsDeleted) continue;
    if (state & hsChanged) {
      if (!WriteBackCached(i)) {
        ok = false;
        continue;  // stays changed: the next flush or the save tries again
      }
      state &= static_cast<uint8_t>(~hsChanged);
      --changedCount_;
    }
  }
  TellUnsaved();
  return ok;
}

bool CHorDatei::ReleaseMemory(int amount)
{
  if (amount >= 0) return true;
  for (int i = cache_.Count() - 1; i >= 0; --i) {
    const int slot = SlotOfId(cache_.Items[i]->Id);
    if (slot >= 0 && !(StateAt(slot) & hsDeleted)) StateAt(slot) &= static_cast<uint8_t>(~hsCached);
  }
  cache_.Clear();
  // The records of a journal taken stand as cached ones: they go alike.
  if (held_)
    for (const TJournalRecord& put : held_->Puts) {
      const int slot = SlotOfId(put.Id);
      if (!put.Taken && slot >= 0 && !(StateAt(slot) & hsDeleted)) StateAt(slot) &= static_cast<uint8_t>(~hsCached);
    }
  DropHeldRecords();
  return true;
}

void CHorDatei::Close(bool deleteIfUnnamed)
{
  // Changes that go unsaved never reach the file: opened again, it numbers
  // its records by their places on the disk, and the horoscopes of it go
  // back to the records they have there (those whose record is not there
  // have none).
  if (open_ && !saving_ && !readOnly_) Horoskope().ChangesDropped(fileName_);
  if (!saving_) DiscardRecovery();
  ReleaseMemory(-1);
  ClearIndex();
  cache_.Clear();
  open_ = false;
  (void)deleteIfUnnamed;  // the classes close their files first, then delete
}

void CHorDatei::DeleteIfUnnamed()
{
  if (fileName_.empty()) return;
  // Saved under its generated name (the save question of a search does
  // that), a file without a name of the user's holds the user's records.
  if (GetSavedName().empty() || (!named_ && !savedUnnamed_)) QFile::remove(Q(fileName_));
}

bool CHorDatei::OpenBase(const std::string& name, int mode)
{
  named_ = !name.empty();
  if (!saving_) savedUnnamed_ = false;
  readOnly_ = mode == omReadOnly;
  journalKept_ = false;
  lockedByOther_ = false;
  noLock_ = false;
  if (named_) {
    fileName_ = name;
    if (!readOnly_ && !TakeLock(mode)) return false;
    // A file that stays would be written on instead of made anew.
    const QString q = Q(name);
    if (mode == omCreate && (QFileInfo::exists(q) || QFileInfo(q).isSymLink()) && !QFile::remove(q)) {
      g_openRefusalShown = true;
      ConfirmBox(Fill("%s kann nicht gelöscht werden.", name), mtError, mbOK);
      return false;
    }
    // Made anew, the file holds none of the records that horoscopes were taken from.
    if (mode == omCreate) Horoskope().RecordsGone(name);
  } else {
    ReleaseLock();
    fileName_ = TakeScratchName();
  }
  ClearIndex();
  cache_.Clear();
  structureChanged_ = false;
  changedCount_ = 0;
  return true;
}

bool CHorDatei::TakeLock(int mode)
{
  if (lock_ && lockedName_ == fileName_) return true;  // kept by a save
  ReleaseLock();
  TLockResult result = TLockResult::NotPossible;
  TLockOwner owner;
  lock_ = LockHorFile(fileName_, result, owner);
  if (lock_) {
    lockedName_ = fileName_;
    // Held by no one else, the file has no save or copy under way: the
    // scratch files of one that was cut short are left over.
    if (lock_.use_count() == 1) RemoveScratchLeftBeside(fileName_);
    return true;
  }
  const QFileInfo info(Q(fileName_));
  if (result == TLockResult::HeldByOther) {
    lockedByOther_ = true;
    ReportHorFileInUse(GetFileTitle(), owner, mode == omCreate);
  } else {
    // A file that cannot be written anyway needs no lock, and no word.
    if (info.exists() ? !info.isWritable() : !FileExistsOrCreatable(fileName_)) return true;
    noLock_ = true;
    ReportHorFileNoLock(GetFileTitle(), owner.Reason, mode == omCreate, info.exists());
  }
  if (mode != omCreate) return true;
  g_openRefusalShown = true;
  return false;
}

void CHorDatei::ReleaseLock()
{
  if (saving_) return;
  lock_.reset();
  lockedName_.clear();
}

std::string CHorDatei::TakeScratchName()
{
  // A scratch file of another running program keeps its name: its empty
  // file is neither taken over nor deleted.
  const std::string folder = AdjustPathBackslash(SettingsFolder(dfHoroskopDateien), 0);
  for (int i = 1; i <= 99; ++i) {
    const std::string candidate = folder + "DATEN_" + std::to_string(i) + "." + classExtension_;
    TLockResult result = TLockResult::NotPossible;
    TLockOwner owner;
    std::shared_ptr<THorFileLock> lock = LockHorFile(candidate, result, owner);
    // Held here already: another file object of this program has it.
    if (result == TLockResult::HeldByOther || (lock && lock.use_count() > 1)) continue;
    // The work of a new file that a program which ended without a save
    // left in its journal waits there for the next start.
    if (QFileInfo::exists(Q(TRecoveryJournal::NameOf(candidate)))) continue;
    const QFileInfo info(Q(candidate));
    const bool free = (!info.exists() && !info.isSymLink()) ||
                      (info.isFile() && info.size() == 0 && QFile::remove(Q(candidate)));
    if (!free) continue;
    lock_ = std::move(lock);
    if (lock_) lockedName_ = candidate;
    return candidate;
  }
  return {};
}

// --- saving ------------------------------------------------------------------------

namespace {

// A file that keeps the checksum of what it writes, in the order written
// (the save writes its file from the start to the end).
class THashingFile : public QFile {
public:
  explicit THashingFile(const QString& name) : QFile(name) {}
  // Whether the checksum is that of the whole file as it stands.
  bool Hashed() { return isOpen() && content_.Size() == size(); }
  const TContentHash& Content() const { return content_; }

protected:
  qint64 writeData(const char* data, qint64 len) override
  {
    const qint64 written = QFile::writeData(data, len);
    if (written > 0) content_.Add(data, static_cast<size_t>(written));
    return written;
  }

private:
  TContentHash content_;
};

}  // namespace

int CHorDatei::QuerySave(bool now)
{
  if (!now) {
    if (!structureChanged_ && changedCount_ <= 0) return 1;
    const int answer = ConfirmBox(Fill("%s wurde verändert ! Änderungen speichern ?", GetBaseName()),
                                  mtInformation, mbYes | mbNo | mbCancel);
    if (answer != mrYes) return answer;
  }
  bool ok = true;
  if (keepChanges_) {
    // Every change since the last save stands in memory: the save writes
    // them all through its scratch file, or none.
    if (structureChanged_ || changedCount_ > 0) ok = Save();
  } else {
    if (changedCount_ > 0) ok = FlushModified();
    if (structureChanged_ || !ok) ok = Save();
    else Horoskope().FileSaved(fileName_);
  }
  if (!ok) return mrCancel;
  // The user's "Ja" keeps the records under the generated name.
  if (!now && !named_) savedUnnamed_ = true;
  return now ? 1 : mrYes;
}

void CHorDatei::ReportWriteFailure(THorBasis& horoscope)
{
  const std::string why = putProblem_;
  putProblem_.clear();
  if (collectedFailures_) {
    collectedFailures_->push_back(horoscope.DisplayName() + (why.empty() ? std::string() : " (" + why + ")"));
    return;
  }
  ConfirmBox("Das Horoskop kann nicht in " + GetFileTitle() + " gespeichert werden." +
                 (why.empty() ? std::string() : " " + why),
             mtError, mbOK);
}

bool CHorDatei::RefuseFaultyEdit(int n)
{
  if (!TestState(n, hsFaulty)) return false;
  ConfirmBox("Der Datensatz " + std::to_string(n + 1) +
                 " ist fehlerhaft und bleibt, wie er in der Datei steht. Er kann nur als Ganzes durch ein "
                 "Horoskop ersetzt werden.",
             mtWarning, mbOK);
  return true;
}

void CHorDatei::ReportSaveFailure(const std::string& why)
{
  ConfirmBox("Die Datei " + GetFileTitle() + " konnte nicht gespeichert werden (" + why +
                 "). Sie bleibt, wie sie war.",
             mtError, mbOK);
}

bool CHorDatei::WriteWholeTo(QFile& out, bool journal, bool& aborted)
{
  IHorFileHost& host = HorFileHost();
  host.ShowProgress(1, "Speichern von " + GetFileTitle() + "|Speichern abbrechen?", 0.0);
  std::string order;
  aborted = false;
  bool written = WriteLeadTo(out);
  for (int n = 0; n <= lastPosition_ && written; ++n) {
    host.ProcessMessages();
    if (journal) order += std::to_string(n) + "\t" + std::to_string(GetRecordId(n)) + "\t" + GetFullName(n) + "\r\n";
    if (host.AbortRequested()) {
      aborted = true;
      break;
    }
    if (!WriteRecordTo(out, n)) {
      written = false;
      break;
    }
    if (lastPosition_ > 0) host.ShowProgress(1, {}, 100.0 * n / lastPosition_);
    if (order.size() > 10000) {
      WriteJournal(jtText, nullptr, 0, order);
      order.clear();
    }
  }
  if (!order.empty()) WriteJournal(jtText, nullptr, 0, order);
  host.ShowStatusText({});
  if (written && !aborted) written = WriteTailTo(out);
  return written && !aborted && FlushFile(out) && out.error() == QFileDevice::NoError;
}

bool CHorDatei::Save()
{
  if (IsWriteProtected()) {
    ConfirmBox(Fill("%s ist schreibgeschützt!", GetFileTitle()), mtWarning, mbOK);
    return false;
  }
  // The records go into a scratch file of this save's own beside the file:
  // a second program saving another file of the folder meanwhile has its
  // own, and neither touches the other's. The notes stay where they are;
  // they were changed in place, and they serve the old version of the
  // records as well as the new one.
  THorFileReplace replace(fileName_, cache_.Kind, THorFileReplace::rmSave);
  const auto scratchRefused = [](const std::string& why) {
    ConfirmBox("Die temporäre Datei kann nicht geöffnet werden. Die Aktion wird abgebrochen." +
                   (why.empty() ? std::string() : " (" + why + ")"),
               mtConfirmation, mbOK);
  };
  replace.Report = [&](const std::string& why) {
    if (replace.Scratch().empty())
      scratchRefused(why);
    else
      ReportSaveFailure(why);
  };
  if (!replace.Begin()) return false;
  const std::string temp = replace.Scratch();
  // The new version's checksum is taken as it is written: it ties the
  // journal to the content it is made for.
  THashingFile out(Q(temp));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    scratchRefused(FileErrorText(out));
    return false;
  }

  WriteJournal(jtOrder, nullptr, 0, {});
  bool aborted = false;
  const bool written = WriteWholeTo(out, true, aborted);
  const std::string writeWhy = written ? std::string() : FileErrorText(out);
  const bool hashed = written && out.Hashed();
  out.close();
  // An aborted save leaves the file as it was, without a word.
  if (aborted) return false;
  // The cause names the user's file only; the scratch file is the program's own.
  if (!written) return replace.Fail(writeWhy.empty() ? "Schreibfehler" : writeWhy);
  const TContentHash content = out.Content();
  // The journal's last entry names the content that is about to hold its
  // changes: a program that dies before it removes the journal leaves
  // nothing that is offered again.
  if (hashed && recovery_ && recovery_->IsOpen() && !recoveryBroken_) {
    TRecoveryState mark;
    mark.Time = QDateTime::currentMSecsSinceEpoch();
    mark.LastId = lastRecordId_;
    mark.SavedSize = content.Size();
    mark.SavedHash = content.Value();
    std::string why;
    recovery_->Append(mark, why);
  }
  // The notes changed in place are on the disk before the records that name
  // them take the name, and before the journal that holds them goes.
  if (std::string why; !durability_->MakeDurable(why))
    return replace.Fail("die Notizen können nicht auf die Platte geschrieben werden: " + why);
  // The open file keeps reading the old version until the new one has the
  // name, so a failure leaves this object as it was.
  if (!replace.Commit()) return false;
  if (hashed) *savedStamp_ = {SavedIdentityOf(fileName_), content.Value(), true};
  // The file holds the changes now.
  DiscardRecovery();
  const std::string name = fileName_;
  const bool keepNamed = named_;
  saving_ = true;
  cache_.Clear();
  Close(false);
  const bool reopened = Open(name, 0);
  named_ = keepNamed;
  saving_ = false;
  AfterSave();
  if (reopened) Horoskope().FileSaved(fileName_);
  if (FileWindow) FileWindow->RepaintList();
  TellUnsaved();
  return reopened;
}

bool CHorDatei::SaveAsKind(const std::string& name, int kind, std::unique_ptr<CHorDatei>& created)
{
  created.reset();
  // Either road ends by replacing the file of that name whole, together
  // with its notes: the new version is made beside it and takes its place
  // only when whole, and a file that another program has open stays its
  // own.
  if ((kind == 1 || kind == 2) && kind != cache_.Kind) {
    THorFileReplace replace(name, kind, THorFileReplace::rmWhole);
    replace.BeforeRename = [this, &name](const std::string& scratch) { MarkRecoverySavedAs(name, scratch); };
    if (!replace.Begin()) return false;
    std::unique_ptr<CHorDatei> target = replace.OpenScratch();
    if (!target) return false;
    // The notes travel with the horoscopes: this file reads them with each
    // horoscope it loads.
    target->Bulk = true;
    const bool wasBulk = Bulk;
    Bulk = true;
    // A horoscope that the other format cannot hold is left out; the others
    // are copied all the same. A failing disk stops the copy.
    std::vector<std::string> foreign;
    TStoreLosses losses;
    for (int n = 0; n <= lastPosition_ && target->WriteFailure().empty(); ++n) {
      std::unique_ptr<THorBasis> h;
      LoadHoroscope(n, h);
      if (h) {
        if (losses.Append(*target, *h, replace.LeftOut) && HoldsForeignLines(n)) foreign.push_back(h->DisplayName());
        h->SetStored(1);
      }
    }
    target->Bulk = false;
    Bulk = wasBulk;
    if (!replace.CommitFile(*target, true)) return false;
    losses.Report(target->GetFileTitle());
    // What the copies cannot keep stays where it was, and the user hears which.
    if (!foreign.empty()) {
      ConfirmBox("Diese Horoskope enthalten Zeilen anderer Programme, die " + target->GetFileTitle() +
                     " nicht aufnehmen kann; sie stehen weiter nur in " + GetFileTitle() + ":" + ListedLines(foreign),
                 mtInformation, mbOK);
    }
    created = std::move(target);
    return replace.LeftOut.empty();
  }
  // Under its own name "Speichern unter" is the save.
  if (IsSameFile(fileName_, name)) {
    if (QuerySave(true) != 1) return false;
    named_ = true;
    return true;
  }
  // The new file is written from what this object holds, its unsaved
  // changes with it, as a save writes it; the file itself stays as it was
  // saved last. So a save that the file's disk or folder refuses does not
  // keep the changes from going elsewhere. A data file's notes file holds
  // the notes of the saved records and those written since: the new file
  // takes a copy, without the notes that only the saved records name.
  THorFileReplace replace(name, cache_.Kind, THorFileReplace::rmWhole);
  replace.BeforeRename = [this, &name](const std::string& scratch) { MarkRecoverySavedAs(name, scratch); };
  if (!replace.Begin() || !replace.CopyFrom(fileName_)) return false;
  {
    QFile out(Q(replace.Scratch()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return replace.Fail(FileErrorText(out));
    bool aborted = false;
    const bool written = WriteWholeTo(out, false, aborted);
    const std::string why = written ? std::string() : FileErrorText(out);
    out.close();
    if (aborted) return false;
    if (!written) return replace.Fail(why.empty() ? "Schreibfehler" : why);
  }
  if (!replace.Commit()) return false;
  std::unique_ptr<CHorDatei> target = NewHorDatei(cache_.Kind);
  if (!target || !target->Open(name, omOpen)) return false;
  target->DropNotesOnlySavedOf(*this);
  created = std::move(target);
  return true;
}

// --- journal --------------------------------------------------------------------------

void CHorDatei::WriteJournal(int type, THorBasis* horoscope, int position, const std::string& text)
{
  try {
    WriteJournalEntry(this, type, horoscope, position, text);
  } catch (const EInOutError& e) {
    // The journal is a log beside the data: a journal that cannot be
    // written never stops a change of the data itself.
    LogMsg(1, e.what());
  }
}

void WriteJournalEntry(CHorDatei* file, int type, THorBasis* horoscope, int position, const std::string& text)
{
  const std::string journal = JournalFileName();
  if (journal.empty()) return;
  std::string block;
  if (type != jtText) {
    static const char* const kWords[] = {"H_NEU  ", "H_REPL ", "H_DEL  ", "F_ORDER"};
    const std::string rule = "###################################################\r\n";
    const std::string name = file ? file->GetFileName() : std::string();
    block = rule + "## " + kWords[std::clamp(type, 0, 3)];
    if (type == jtOrder)
      block += "      " + name + "\r\n";
    else
      block += FormatFloatDot(3, 0, position) + "   " + name + "\r\n";
    block += "## " +
             QDateTime::currentDateTime().toString(QStringLiteral("d.M.yyyy hh:mm:ss")).toStdString() +
             "\r\n" + rule;
    if (horoscope) {
      std::vector<std::string> lines;
      horoscope->AddInfoLines(lines);
      for (const std::string& line : lines) block += line + "\r\n";
    }
  }
  block += text;
  TSectionFile(journal).Append(Utf8ToWin1252(block));
}

// --- sorting --------------------------------------------------------------------------

std::string CHorDatei::SortKey(int kind, int n, int pointCode, double factor)
{
  switch (kind) {
  case 0:
    return Whole(7, GetRecordId(n) + 100000.0);
  case 4: {
    const int slot = Locate(n);
    const uint8_t s = StateAt(slot);
    const int value = 2 * ((s & hsMoveMark) ? 1 : 0) + ((s & hsMarked) ? 1 : 0) + 10;
    return Whole(7, value * 100000.0 + n);
  }
  default:
    break;
  }
  std::unique_ptr<THorBasis> h = GetHoroscope(n);
  if (!h) return {};
  // The fields of a name key end in a character below every character of a
  // name: a name sorts before every longer name that begins with it ("Berg"
  // before "Bergmann"), and the next field decides only between equal names.
  constexpr char kEnd = '\x01';
  switch (kind) {
  case 1: {
    // By the name as shown: the first name, then the surname; the surname
    // alone when there is no first name.
    const std::string first = h->GetVorname();
    if (first.empty()) return h->GetNachname() + kEnd + kEnd + TimeKey(*h);
    return first + kEnd + h->GetNachname() + kEnd + TimeKey(*h);
  }
  case 2:
    return h->GetNachname() + kEnd + h->GetVorname() + kEnd + TimeKey(*h);
  case 3:
    return Whole(12, h->GetDateJulianDay() * 100000.0 + h->GetUtHour() * 3600.0) +
           Whole(7, GetRecordId(n));
  case 5: {
    const int position = ListPositionOfCode(pointCode);
    const double lon = position < 0 ? 0.0 : h->PlanetLongitude(position);
    return FormatFloatDot(8, 3, Norm360(factor * lon) + 1000.0);
  }
  case 6:
    return h->GetPlaceText() + kEnd + TimeKey(*h);
  default:
    return {};
  }
}

bool CHorDatei::Sort(int kind, bool foldCase, bool descending, int pointCode, double factor)
{
  TChangeBatch batch(*this);
  if (!keepChanges_) FlushModified();
  const int count = lastPosition_ + 1;
  if (count > kMaxSortRecords) {
    ConfirmBox("Zu viele Horoskope (Max=101462217) Das Sortieren wird abgebrochen.", mtConfirmation, mbOK);
    return false;
  }
  IHorFileHost& host = HorFileHost();
  host.ShowProgress(1, "Sortieren : Schlüssel berechnen.|Schlüssel berechnen abbrechen?", 0.0);
  std::vector<std::string> keys(count);
  for (int n = 0; n < count; ++n) {
    std::string key = SortKey(kind, n, pointCode, factor);
    if (kind == 1 || kind == 2 || kind == 6) {
      key = FoldAccentsToAscii(key);
      if (foldCase) key = NormalizeText(key, kNormFoldAccents);
    }
    // Keys compare as the 8-bit texts of the file's code page, whole: two
    // names that share their first 20 characters still sort by the rest.
    keys[n] = Utf8ToWin1252(key);
    if (n % 100 == 0) {
      host.ProcessMessages();
      host.ShowProgress(1, {}, 100.0 * n / count);
      if (host.AbortRequested()) {
        host.ShowStatusText({});
        return false;
      }
    }
  }
  host.ShowStatusText({});
  host.ProcessMessages();
  // A sort that was refused or aborted changed nothing.
  structureChanged_ = true;

  // A complete, stable order: records with equal keys keep their order.
  std::vector<int> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return descending ? keys[b] < keys[a] : keys[a] < keys[b];
  });
  std::vector<int> slotList(count);
  std::vector<std::pair<int32_t, uint8_t>> entries(count);
  for (int n = 0; n < count; ++n) {
    slotList[n] = Locate(n);
    entries[n] = {IdAt(slotList[n]), StateAt(slotList[n])};
  }
  std::vector<int32_t> newPosition(count);
  for (int n = 0; n < count; ++n) {
    const int slot = slotList[n];
    const auto& e = entries[order[n]];
    buckets_[slot / kBucketSize]->Ids[slot % kBucketSize] = e.first;
    StateAt(slot) = e.second;
    slotOfId_[e.first] = slot;
    newPosition[order[n]] = n;
  }
  Horoskope().RecordsMoved(fileName_, newPosition);
  if (kind == 0 && lastPosition_ == lastRecordId_) structureChanged_ = false;
  MarkRecoveryOrder();
  TellUnsaved();
  return true;
}

// --- free functions ---------------------------------------------------------------------

namespace {

// A name without its file while its backup or a scratch file of a save is
// there (a save stopped by a crash, or a file lost otherwise): the user
// hears of it and may take the backup back; an empty file never silently
// takes the place of the horoscopes. True when the open may go on.
bool MissingFileMayOpen(const std::string& name)
{
  const std::string backup = HorBackupNameOf(name);
  const bool hasBackup = QFileInfo(Q(backup)).isFile();
  const std::vector<std::string> temps = LeftoverTempsOf(name);
  if (!hasBackup && temps.empty()) return true;
  g_openRefusalShown = true;
  std::string text = "Die Datei " + name + " fehlt.";
  if (!temps.empty())
    text += " Daneben liegt " + temps.front() + " von einem abgebrochenen Speichern; diese Datei kann unvollständig sein.";
  if (!hasBackup)
    return ConfirmBox(text + " Soll eine neue, leere Datei angelegt werden?", mtWarning, mbYes | mbNo) == mrYes;
  const std::string stamp =
      QFileInfo(Q(backup)).lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm")).toStdString();
  if (ConfirmBox(text + " Ihre Sicherungskopie " + backup + " vom " + stamp +
                     " ist vorhanden. Soll die Sicherungskopie wiederhergestellt und geöffnet werden?",
                 mtWarning, mbYes | mbNo) != mrYes)
    return false;
  try {
    CopyFileChecked(backup, name);
  } catch (const EInOutError& e) {
    ConfirmBox("Die Sicherungskopie " + backup + " kann nicht wiederhergestellt werden: " + e.what(), mtError, mbOK);
    return false;
  }
  return true;
}

}  // namespace

bool OpenRefusalShown() { return g_openRefusalShown; }

std::unique_ptr<CHorDatei> OpenHorDatei(const std::string& name, int mode)
{
  g_openRefusalShown = false;
  if (!name.empty()) {
    // Only a plain file is read: opening a pipe would wait for a writer
    // for good, and a folder holds no horoscopes.
    if (const std::string why = NotAPlainFileReason(name); !why.empty()) {
      g_openRefusalShown = true;
      ConfirmBox("Die Datei " + name + " kann nicht geöffnet werden. " + why + ".", mtError, mbOK);
      return nullptr;
    }
    if (mode == 0 && !QFileInfo::exists(Q(name)) && !MissingFileMayOpen(name)) return nullptr;
    QFile f(Q(name));
    if (f.exists() && !f.open(QIODevice::ReadOnly)) return nullptr;
    // A journal of unsaved changes (one set aside, say) opens as a file of
    // the records it holds, read only: they are the user's to copy out.
    if (f.exists() && IsRecoveryJournal(name)) return OpenJournalAsFile(name);
  }
  // A data file whose end holds part of a record still opens: its whole
  // records are the user's horoscopes (the data file says so).
  std::unique_ptr<CHorDatei> file = NewHorDatei(HorFileKindOf(name));
  if (!file) return nullptr;
  if (!file->Open(name, mode)) return nullptr;
  return file;
}

std::unique_ptr<CHorDatei> OpenHorDateiToWrite(const std::string& name)
{
  std::unique_ptr<CHorDatei> file = OpenHorDatei(name, omOpen);
  if (!file) return nullptr;
  file->OfferRecovery();
  if (file->IsOpen()) return file;
  // The save of the changes taken said why it failed.
  g_openRefusalShown = true;
  return nullptr;
}

std::unique_ptr<CHorDatei> OpenNewFileLeftUnsaved()
{
  const std::string folder = AdjustPathBackslash(SettingsFolder(dfHoroskopDateien), 0);
  for (int kind : {1, 2}) {
    const std::unique_ptr<CHorDatei> probe = NewHorDatei(kind);
    if (!probe) continue;
    for (int i = 1; i <= 99; ++i) {
      const std::string name = folder + "DATEN_" + std::to_string(i) + "." + probe->ClassExtension();
      const QFileInfo info(Q(name));
      // A new file holds no record on the disk before it is saved under a
      // name of the user's. It is found by its journal: a power cut may
      // have kept the journal and lost the empty file's name.
      const bool journal = QFileInfo(Q(TRecoveryJournal::NameOf(name))).isFile();
      if (info.isSymLink() || (info.exists() ? !info.isFile() || info.size() != 0 : !journal)) continue;
      TLockResult result = TLockResult::NotPossible;
      TLockOwner owner;
      std::shared_ptr<THorFileLock> lock = LockHorFile(name, result, owner);
      // The new file of a program that runs (this one's own, too).
      if (!lock || lock.use_count() > 1) continue;
      // The lock is held until the file object shares it: no other program
      // takes the file meanwhile.
      std::unique_ptr<CHorDatei> file = OpenHorDatei(name, omOpen);
      lock.reset();
      if (!file) continue;
      file->KeepChangesUntilSave(true);
      if (file->OfferRecovery()) {
        file->SetNamed(false);
        return file;
      }
      // Nothing to give back, or refused: the empty file goes with its
      // notes and its lock.
      file->Close(true);
    }
  }
  return nullptr;
}

int FindStartOfEqualRun(CHorDatei& file, int n, THorBasis& horoscope)
{
  int m = n;
  while (m > 0) {
    std::unique_ptr<THorBasis> h = file.GetHoroscope(m - 1);
    if (!h || h->GetTime().GetJulianDay() != horoscope.GetTime().GetJulianDay() ||
        h->GetKind() != horoscope.GetKind() || h->GetOrt().GetLongitude() != horoscope.GetOrt().GetLongitude() ||
        h->GetOrt().GetLatitude() != horoscope.GetOrt().GetLatitude() ||
        h->GetHouseSystem() != horoscope.GetHouseSystem())
      break;
    --m;
  }
  return m;
}

namespace {

// The chart of a record that could not be read shows the stand-in that the
// file class put in its place, under the stand-in's name.
bool IsFaultyStandIn(CHorDatei& file, THorBasis& horoscope, int position)
{
  if (position < 0 || position > file.LastPosition()) return false;
  // Read, the record is checked (a file opened for the store has not read it yet).
  (void)file.GetFullName(position);
  return file.TestState(position, hsFaulty) && horoscope.DisplayName().rfind("FEHLERHAFTER DATENSA", 0) == 0;
}

bool StoreInto(CHorDatei& file, THorBasis& horoscope, int position)
{
  // Stored over its record, the stand-in would replace the person the
  // record still holds in the file by its own 1.1.1990: the record stays
  // as it stands, and the chart (with whatever the user typed into it)
  // becomes a record of its own.
  if (IsFaultyStandIn(file, horoscope, position)) {
    ConfirmBox("Der Datensatz " + std::to_string(position + 1) +
                   " ist fehlerhaft und bleibt, wie er in der Datei steht. Das Horoskop wird als neuer "
                   "Datensatz gespeichert.",
               mtInformation, mbOK);
    position = -1;
  }
  // A series goes into the journal as one change.
  CHorDatei::TChangeBatch batch(file);
  bool ok;
  if (position >= 0) {
    ok = file.Replace(horoscope, position);
  } else {
    ok = file.Append(horoscope);
    while (ok && horoscope.StepNext()) ok = file.Append(horoscope);
  }
  // From now on the horoscope is the person of the record it was stored
  // into (an appended one is the last). Its record on the disk stays the
  // one it had, unless the disk holds this one already.
  if (ok) {
    const int stored = position >= 0 ? std::min(position, file.LastPosition()) : file.LastPosition();
    Horoskope().SetFilePosition(&horoscope, &file.GetFileName(), stored);
    if (const int32_t saved = file.SavedPlaceOf(stored); saved >= 0) Horoskope().SetSavedPosition(&horoscope, saved);
  }
  return ok;
}

// A horoscope without notes of any record.
void DropNotes(THorBasis& horoscope)
{
  horoscope.SetNotiz({});
  horoscope.NoteNumber = 0;
  horoscope.LongNoteFlag = 0;
  horoscope.LongNote.clear();
}

// Where a horoscope taken from a record is stored: over that very record,
// which keeps its notes whatever names were typed (a name mended), or as
// another record (appended, over another's, into another file), which
// carries them only while it bears the names the record bears now: other
// names make it another person, who starts without them.
enum class TStoredAs { ItsRecord, AnotherRecord };

bool SameNames(const THorBasis& a, const THorBasis& b)
{
  return a.GetVorname() == b.GetVorname() && a.GetNachname() == b.GetNachname();
}

// The horoscope takes the notes that record n of the file holds now. A
// note of a data file's notes file comes as its text when the horoscope is
// to go into another file.
bool TakeNotesOfRecord(THorBasis& horoscope, CHorDatei& file, int n, bool asText, TStoredAs storedAs)
{
  std::unique_ptr<THorBasis> now = file.GetHoroscope(n);
  if (!now) return false;
  if (storedAs == TStoredAs::AnotherRecord && !SameNames(horoscope, *now)) {
    DropNotes(horoscope);
    THorBasis0::SetStoredSafe(now.get(), 1);
    return true;
  }
  horoscope.SetNotiz(now->GetNotiz());
  horoscope.NoteNumber = now->NoteNumber;
  horoscope.LongNoteFlag = now->LongNoteFlag;
  horoscope.LongNote = now->LongNote;
  auto* dat = dynamic_cast<CDatDatei*>(&file);
  if (asText && dat && dat->Notes() && now->NoteNumber != 0) {
    int32_t number = now->NoteNumber;
    std::string text;
    dat->Notes()->ReadNote(number, text);
    horoscope.LongNote = text;
    horoscope.NoteNumber = 0;
  } else if (asText && !dat && now->LongNoteFlag != 0 && now->LongNote.empty()) {
    // The comment of an exchange record whole, not only its first line.
    file.LoadNotes(n, horoscope.LongNote);
  }
  THorBasis0::SetStoredSafe(now.get(), 1);
  return true;
}

// The notes of record n of the file of that name as the disk holds them,
// as text; false when the file or the record is not there.
bool TakeNotesOfRecordOnDisk(THorBasis& horoscope, const std::string& fileName, int n, TStoredAs storedAs)
{
  if (n < 0 || !QFileInfo::exists(Q(fileName))) return false;
  try {
    std::unique_ptr<CHorDatei> file = OpenHorDatei(fileName, omReadOnly);
    return file && n <= file->LastPosition() && TakeNotesOfRecord(horoscope, *file, n, true, storedAs);
  } catch (const Exception& e) {
    LogMsg(1, e.what());
  }
  return false;
}

// How a horoscope of record n of the file `from` is stored at `position`
// (negative: appended) of the file `target`.
TStoredAs StoredAs(const std::string& from, int n, const std::string& target, int position)
{
  const bool itsRecord = position >= 0 && position == n && !from.empty() && IsSameFile(from, target);
  return itsRecord ? TStoredAs::ItsRecord : TStoredAs::AnotherRecord;
}

// The notes that record n of the file holds now, as the disk holds them,
// for a horoscope of that record stored as storedAs says; one whose record
// went (or its file) brings none.
void TakeNotesOfItsRecordOnDisk(THorBasis& horoscope, const std::string& from, int n, TStoredAs storedAs)
{
  // A horoscope of no file (entered anew) has no notes but its own.
  if (from.empty()) return;
  // Read by the record rather than by the note number the horoscope took
  // with it, which may name another person's note by now. Those it took
  // with it are nobody's any more when the record is gone.
  if (!TakeNotesOfRecordOnDisk(horoscope, from, n, storedAs)) DropNotes(horoscope);
}

// A horoscope of the open file takes the notes its record holds now: they
// may have been written since it was taken (in its chart's details window,
// or the file window's), and only the open file knows which record it is
// while deletions or a new order are unsaved. True when it is a horoscope
// of the open file (one whose record went takes no notes).
bool TakeNotesOfItsRecord(THorBasis& horoscope, CHorDatei* openFile, bool intoOpenFile, int position)
{
  int32_t own = -1;
  std::string from;
  Horoskope().GetFilePosition(&horoscope, own, from);
  if (!openFile || !openFile->IsOpen() || from.empty() || !IsSameFile(from, openFile->GetFileName())) return false;
  const TStoredAs storedAs =
      intoOpenFile && position >= 0 && position == own ? TStoredAs::ItsRecord : TStoredAs::AnotherRecord;
  if (own < 0 || own > openFile->LastPosition() ||
      !TakeNotesOfRecord(horoscope, *openFile, own, !intoOpenFile, storedAs))
    DropNotes(horoscope);
  return true;
}

// A horoscope made from a person's record as another kind (a transit, a
// return) takes the whole notes of that record as a text of its own: the
// record it becomes gets a copy, which goes its own way from then on. The
// open file knows where the record stands while its changes are unsaved,
// the disk otherwise. True when it carries a person's notes at all (one
// whose record went takes none).
bool TakeNotesOfItsPerson(THorBasis& horoscope, CHorDatei* openFile, const std::string& target, int targetPosition)
{
  int32_t position = -1;
  std::string from;
  Horoskope().GetNotesOrigin(&horoscope, position, from);
  if (from.empty()) return false;
  const TStoredAs storedAs = StoredAs(from, position, target, targetPosition);
  bool found = false;
  if (openFile && openFile->IsOpen() && IsSameFile(from, openFile->GetFileName()))
    found = position >= 0 && position <= openFile->LastPosition() &&
            TakeNotesOfRecord(horoscope, *openFile, position, true, storedAs);
  else
    found = TakeNotesOfRecordOnDisk(horoscope, from, position, storedAs);
  if (!found) DropNotes(horoscope);
  return true;
}

}  // namespace

bool SaveHoroscopeToFile(THorBasis& horoscope, std::string& fileName, int position, CHorDatei* openFile,
                         bool keepNotes)
{
  // The open file under another spelling of its name (a link, "..") is
  // still the open file: a second object of it would write past the first.
  const bool intoOpenFile = openFile && (openFile->GetFileName() == fileName ||
                                         (openFile->IsOpen() && IsSameFile(openFile->GetFileName(), fileName)));
  if (keepNotes) {
    if (!TakeNotesOfItsRecord(horoscope, openFile, intoOpenFile, position) &&
        !TakeNotesOfItsPerson(horoscope, openFile, fileName, position)) {
      int32_t own = -1;
      std::string from;
      Horoskope().GetFilePosition(&horoscope, own, from);
      TakeNotesOfItsRecordOnDisk(horoscope, from, own, StoredAs(from, own, fileName, position));
    }
  } else {
    horoscope.SetNotiz({});
    for (int i = 1; i <= 6; ++i) horoscope.SetCode(i, {});
    horoscope.NoteNumber = 0;
    // Also the notes an exchange file gave it stay behind.
    horoscope.LongNoteFlag = 0;
    horoscope.LongNote.clear();
  }
  // A store that a computation stops (a value the ephemeris cannot give
  // that the record could not do without) says so and changes nothing.
  const auto refused = [&](CHorDatei& file, const Exception& e) {
    ConfirmBox("Das Horoskop kann nicht in " + file.GetFileTitle() + " gespeichert werden. " + e.what(), mtError,
               mbOK);
    return false;
  };
  // What the file could not keep of the horoscope (a pair's partners'
  // birth data, letters, ...) is told once it is stored.
  TStoreLosses losses;
  if (intoOpenFile) {
    try {
      const bool ok = losses.Store(*openFile, horoscope, [&] { return StoreInto(*openFile, horoscope, position); });
      if (ok) losses.Report(openFile->GetFileTitle());
      return ok;
    } catch (const Exception& e) {
      return refused(*openFile, e);
    }
  }
  const bool existed = !fileName.empty() && QFileInfo::exists(Q(fileName));
  std::unique_ptr<CHorDatei> file = OpenHorDateiToWrite(fileName);
  if (!file) {
    if (!OpenRefusalShown()) ConfirmBox("Die Datei " + fileName + " kann nicht geöffnet werden.", mtError, mbOK);
    return false;
  }
  // Kept in memory and saved whole, as in a file window: the save makes the
  // record and its note durable before the horoscope counts as stored. The
  // change needs no journal of its own: it is saved at once, or dropped
  // with the message that says why.
  file->KeepChangesUntilSave(true);
  CHorDatei::TChangeBatch noJournal(*file);
  bool ok = false;
  try {
    ok = losses.Store(*file, horoscope, [&] { return StoreInto(*file, horoscope, position); });
    if (ok) ok = file->QuerySave(true) == 1;
    if (ok) losses.Report(file->GetFileTitle());
  } catch (const Exception& e) {
    ok = refused(*file, e);
  }
  fileName = file->GetFileName();
  // A file made for this store that did not get it is none of the user's:
  // it goes as the object closes, with its notes.
  file->SetNamed(ok || existed);
  if (!ok) {
    horoscope.SetStored(0);
    file->Close(true);
  }
  return ok;
}

namespace {

// Appends the marked records of a file, with their notes, to another file;
// false when any could not be copied. A failing disk ends the copy.
bool AppendMarked(CHorDatei& source, CHorDatei& target, std::vector<std::string>& leftOut, TStoreLosses& losses)
{
  source.Bulk = true;
  bool ok = true;
  for (int n = 0; n <= source.LastPosition() && target.WriteFailure().empty(); ++n) {
    if (!source.TestState(n, hsMarked)) continue;
    std::unique_ptr<THorBasis> h;
    source.LoadHoroscope(n, h);
    if (!h || !losses.Append(target, *h, leftOut)) ok = false;
    if (h) h->SetStored(1);
  }
  source.Bulk = false;
  return ok && target.WriteFailure().empty();
}

}  // namespace

bool WriteMarkedTo(CHorDatei& source, const std::string& targetName, bool append, std::string* failure)
{
  const auto refused = [&] {
    LogMsg(1, "Fehler bei \"TEditForm.Write_To\"; Datei :" + targetName);
    return false;
  };
  // A target that another program holds is refused before anything is
  // opened or made: the caller that asks for the cause says it once.
  if (failure) {
    TLockResult result = TLockResult::NotPossible;
    TLockOwner owner;
    const std::shared_ptr<THorFileLock> probe = LockHorFile(targetName, result, owner);
    if (result == TLockResult::HeldByOther) {
      *failure = HorFileInUseCause(owner);
      return refused();
    }
  }
  if (!append) {
    // Made anew beside the target, which it replaces with its notes only
    // when whole: a copy that fails leaves the target as it was.
    THorFileReplace replace(targetName, HorFileKindOf(targetName), THorFileReplace::rmWhole);
    if (failure) replace.Report = [failure](const std::string& why) { *failure = why; };
    if (!replace.Begin()) return refused();
    std::unique_ptr<CHorDatei> target = replace.OpenScratch();
    if (!target) return refused();
    TStoreLosses losses;
    const bool ok = AppendMarked(source, *target, replace.LeftOut, losses);
    if (!replace.CommitFile(*target, false)) return false;
    losses.Report(TitleOf(targetName));
    return ok;
  }
  {
    // A target that may not be written is refused with one word for the
    // whole copy, as its open tells it.
    // Unsaved changes that a killed program left for the target are
    // offered first; taken, they stand in the target before the copies.
    std::unique_ptr<CHorDatei> target = OpenHorDateiToWrite(targetName);
    if (!target) return refused();
    if (failure && target->IsWriteProtected()) {
      *failure = target->GetFileTitle() + " ist schreibgeschützt";
      return refused();
    }
    if (target->RefuseIfWriteProtected()) return false;
  }
  // The copies go to the end of a copy of the target and its notes, which
  // replaces them when whole: a copy that fails half-way leaves the target
  // as it was, and trying again copies nothing twice.
  THorFileReplace replace(targetName, HorFileKindOf(targetName), THorFileReplace::rmAppend);
  if (failure) replace.Report = [failure](const std::string& why) { *failure = why; };
  if (!replace.Begin()) return refused();
  if (QFileInfo::exists(Q(targetName)) && !replace.CopyFrom(targetName)) return refused();
  std::unique_ptr<CHorDatei> target = replace.OpenScratch();
  if (!target) return refused();
  TStoreLosses losses;
  const bool ok = AppendMarked(source, *target, replace.LeftOut, losses);
  if (!replace.CommitFile(*target, false)) return false;
  losses.Report(TitleOf(targetName));
  return ok;
}

void LoadNotesOf(THorBasis& horoscope)
{
  int32_t position = -1;
  std::string fileName;
  Horoskope().GetFilePosition(&horoscope, position, fileName);
  TakeNotesOfItsRecordOnDisk(horoscope, fileName, position, TStoredAs::ItsRecord);
}
