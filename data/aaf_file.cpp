#include "data/aaf_file.h"

#include "calc/calculation_kinds.h"
#include "calc/horoscope.h"
#include "calc/horoscope_list.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/kind_factory.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/parameter.h"
#include "data/hor_file_recovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <optional>

TAafRecordCheck CheckAafRecordContent(TChunkHead& record)
{
  if (record.IsDeletedRecord()) {
    record.MakePlaceholder(kAafDeletedPlaceholder);
    return TAafRecordCheck::Deleted;
  }
  if (record.IsFaultyRecord()) {
    record.MakePlaceholder(kAafFaultyPlaceholder);
    return TAafRecordCheck::Faulty;
  }
  return TAafRecordCheck::Sound;
}

namespace {

// The kind a record read back gives for a horoscope of the kind: the
// multiple pair kinds come back as the plain pair when they hold no more
// than two members, which is what they are then.
bool KeepsKind(int kind, int readKind)
{
  return readKind == kind || (kind == 15 && readKind == 3) || (kind == 16 && readKind == 4);
}

// The kind as the user knows it: the Kepler chart has no name in the kinds'
// table, its calculation kind names it.
std::string KindLabel(int kind)
{
  if (kind == 21) return BerechnungsName(bkKepler);
  const std::string name = GetKindName(kind);
  return name.empty() ? std::to_string(kind) : name;
}

// A note compared as the user reads it: the reading of a record adds the
// line end of its last line to its last value.
std::string NoteOf(TChunkHead& record)
{
  std::string text = record.GetComment();
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The lines of a record that the program writes from no horoscope field:
// the keys of other programs, their position lines among them.
bool IsForeignLine(const TChunk& chunk)
{
  return chunk.Type() == kAafOther || chunk.Type() == kAafForeignHpos;
}

std::unique_ptr<TChunk> CopyOfLine(const TChunk& chunk)
{
  auto copy = std::make_unique<TChunk>(chunk.Type(), chunk.Key());
  copy->SetText(chunk.Text());
  return copy;
}

// A horoscope stored over its record writes only what it knows: the lines
// of other programs go with the record into its new form, behind the
// program's own lines of the same head, and a note that was not changed
// keeps its comment lines as they stood (several of them, in another
// program's record).
void KeepWhatTheRecordSaid(TChunkHead& old, TChunkHead& fresh)
{
  old.Analyse();
  fresh.Analyse();
  const bool sameNote = NoteOf(old) == NoteOf(fresh);
  std::vector<std::pair<TChunkHead*, TChunkHead*>> heads = {{&old, &fresh}};
  if (old.EffectiveHead() != &old && fresh.EffectiveHead() != &fresh)
    heads.emplace_back(old.EffectiveHead(), fresh.EffectiveHead());
  for (const auto& [from, to] : heads) {
    for (TChunk* c = from; c; c = c->Next())
      if (IsForeignLine(*c)) to->Last()->InsertAfter(CopyOfLine(*c));
  }
  if (!sameNote) return;
  TChunk* freshCom = nullptr;
  for (TChunk* c = fresh.EffectiveHead(); c && !freshCom; c = c->Next())
    if (c->Type() == kAafCom) freshCom = c;
  TChunk* oldCom = nullptr;
  for (TChunk* c = old.EffectiveHead(); c && !oldCom; c = c->Next())
    if (c->Type() == kAafCom) oldCom = c;
  if (!freshCom || !oldCom) return;
  freshCom->SetText(oldCom->Text());
  TChunk* at = freshCom;
  for (TChunk* c = oldCom->Next(); c; c = c->Next())
    if (c->Type() == kAafCom) at = at->InsertAfter(CopyOfLine(*c));
}

}  // namespace

bool AafRecordReadsBack(TChunkHead& record, std::string& why, int kind)
{
  if (!AafRecordFits(record)) {
    why = "Der AAF-Datensatz würde länger als " + std::to_string(kAafMaxRecordText) + " Zeichen.";
    return false;
  }
  // The text as the file gets it, cut into lines as the reader cuts them.
  const std::string stored = Utf8ToOem850(AafRecordText(record));
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < stored.size()) {
    size_t j = i;
    while (j < stored.size() && stored[j] != '\r' && stored[j] != '\n' && stored[j] != '\0' && stored[j] != '\x1a') ++j;
    lines.push_back(Oem850ToUtf8(stored.substr(i, j - i)));
    if (j < stored.size() && stored[j] == '\r' && j + 1 < stored.size() && stored[j + 1] == '\n') ++j;
    i = j + 1;
  }
  std::unique_ptr<TChunkHead> back = ParseAafRecord(lines);
  bool sound = CheckAafRecordContent(*back) == TAafRecordCheck::Sound;
  if (sound) {
    back->Analyse();
    sound = back->IsClean() && back->PassesStructureCheck();
  }
  if (!sound) {
    why = "Der AAF-Datensatz wäre nicht lesbar (Datum, Uhrzeit oder Zone).";
    return false;
  }
  // A kind without its word in the exchange format would come back as
  // another, the birth radix mostly.
  if (kind >= 0 && !KeepsKind(kind, back->GetHorKind())) {
    why = "AAF kennt die Horoskopart " + KindLabel(kind) + " nicht.";
    return false;
  }
  return true;
}

std::string AafStoredRecordText(std::string_view text)
{
  size_t end = text.size();
  while (end > 0) {
    const char c = text[end - 1];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    --end;
  }
  std::string out(text.substr(0, end));
  out += "\r\n\r\n";
  return out;
}

// --- the file class ---------------------------------------------------------------

namespace {


// A value of a value line must not hold the separator or a line break: a
// comma would shift every later value, and the record would fail its checks
// the next time it is read.
std::string SafeValue(std::string_view text)
{
  std::string out(text);
  for (char& c : out) {
    if (c == ',') c = ';';
    else if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return out;
}

// Bytes that belong to no record, ended by a line break when they lack one
// (something may follow them now).
bool WriteUnownedBytes(QFile& target, std::string bytes)
{
  if (bytes.empty()) return true;
  if (bytes.back() != '\n' && bytes.back() != '\r') bytes += "\r\n";
  return WriteToFile(target, bytes);
}

// The byte order of a text in UTF-16 that lacks the byte-order mark, told by
// its zero bytes: an exchange file is mostly ASCII (its keys, dates and
// commas), whose characters have a zero high byte, while a text in a
// single-byte code page or UTF-8 holds no zero byte at all. Nothing when
// the zero bytes show no such pattern (none, or as many in either place).
std::optional<QStringConverter::Encoding> Utf16ByItsZeros(const QByteArray& bytes)
{
  const qsizetype units = bytes.size() / 2;
  qsizetype lowZero = 0, highZero = 0;  // in the first byte of a unit, in the second
  for (qsizetype i = 0; i < units * 2; ++i)
    if (bytes[i] == 0) ++(i % 2 ? highZero : lowZero);
  if (units == 0) return std::nullopt;
  if (highZero * 4 >= units && lowZero * 8 <= highZero) return QStringConverter::Utf16LE;
  if (lowZero * 4 >= units && highZero * 8 <= lowZero) return QStringConverter::Utf16BE;
  return std::nullopt;
}

// The text of a file in UTF-16 or UTF-32, in UTF-8 behind the UTF-8 mark
// (which makes the reader take it as UTF-8 whatever it holds): a file that
// begins with the byte-order mark of either, or whose zero bytes show
// UTF-16 without it; nothing for every other file. why tells what kept
// such a file from being decoded.
std::optional<QByteArray> WideTextAsUtf8(const std::string& path, std::string& why)
{
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(f.peek(4));
  if (encoding && *encoding == QStringConverter::Utf8) return std::nullopt;
  if (!encoding) encoding = Utf16ByItsZeros(f.peek(64 * 1024));
  if (!encoding) return std::nullopt;
  // Stateless: a character cut off at the end is an error, not one that
  // waits for more bytes.
  QStringDecoder decoder(*encoding, QStringConverter::Flag::Stateless);
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    why = f.errorString().toStdString();
    return QByteArray();
  }
  const bool utf32 = *encoding == QStringConverter::Utf32 || *encoding == QStringConverter::Utf32LE ||
                     *encoding == QStringConverter::Utf32BE;
  const bool wholeUnits = bytes.size() % (utf32 ? 4 : 2) == 0;
  const QString text = decoder.decode(bytes);
  if (!wholeUnits || decoder.hasError() || !text.isValidUtf16()) {
    why = "sie enthält Bytes, die kein UTF-16-Text sind";
    return QByteArray();
  }
  return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

std::unique_ptr<CHorDatei> MakeAafDatei() { return std::make_unique<CAafDatei>(); }

// OpenHorDatei makes AAF objects through the maker registered here.
const bool g_registered = [] {
  SetAafDateiMaker(&MakeAafDatei);
  return true;
}();

}  // namespace

void InstallAafFileClass() { SetAafDateiMaker(&MakeAafDatei); }

CAafDatei::CAafDatei()
{
  (void)g_registered;
  classExtension_ = "AAF";
  cache_.Kind = 2;
}

CAafDatei::~CAafDatei()
{
  if (open_) CloseFile(true);
}

bool CAafDatei::Open(const std::string& name, int mode)
{
  // Reading the record table shows progress and lets the window handle its
  // messages; an access from there meanwhile is refused.
  if (NestedInSave()) return false;
  TBusyScope busy(busy_);
  if (!busy.Entered()) return false;
  if (open_) CloseFile(true);
  if (!OpenBase(name, mode) || fileName_.empty()) return false;
  writeProtected_ = IsWriteProtected();
  IHorFileHost& host = HorFileHost();
  bool reading = false;
  TAafProgress progress = [&host, &reading](int flag, const std::string& text, int percent) {
    reading = flag != 0;
    if (flag == 0)
      host.ShowProgress(0, {}, 100.0);
    else
      host.ShowProgress(1, flag == 1 ? text : std::string(), percent);
    host.ProcessMessages();
  };
  // A read that fails half-way ends the job as well.
  const auto readEnd = qScopeGuard([&host, &reading] {
    if (reading) host.ShowProgress(0, {}, 100.0);
  });
  // Every write of this class puts single-byte text into the file in place:
  // a file of wider characters is read from a copy in UTF-8 and never
  // written.
  std::string wideWhy;
  std::optional<QByteArray> wide = WideTextAsUtf8(fileName_, wideWhy);
  if (wide && !wideWhy.empty()) {
    ConfirmBox("Die Datei " + GetFileTitle() + " ist in UTF-16 geschrieben und kann nicht gelesen werden (" + wideWhy +
                   ").",
               mtError, mbOK);
    return false;
  }
  if (wide) {
    wideCopy_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/" + QFileInfo(QString::fromStdString(fileName_)).fileName() +
                                                 ".utf8-XXXXXX");
    if (!wideCopy_->open() || wideCopy_->write(*wide) != wide->size() || !wideCopy_->flush()) {
      ConfirmBox("Die Datei " + GetFileTitle() + " ist in UTF-16 geschrieben; ihre Abschrift in UTF-8 kann nicht "
                     "angelegt werden (" + wideCopy_->errorString().toStdString() + ").",
                 mtError, mbOK);
      wideCopy_.reset();
      return false;
    }
    readOnly_ = true;
    writeProtected_ = true;
  }
  try {
    file_ = std::make_unique<TAafFile>(wideCopy_ ? wideCopy_->fileName().toStdString() : fileName_, progress);
  } catch (const EInOutError& e) {
    file_.reset();
    wideCopy_.reset();
    ConfirmBox(e.what(), mtError, mbOK);
    return false;
  }
  if (!RegisterAll(file_->RecordCount())) {
    file_.reset();
    wideCopy_.reset();
    ClearIndex();
    return false;
  }
  open_ = true;
  if (wideCopy_)
    ConfirmBox("Die Datei " + GetFileTitle() + " ist in UTF-16 geschrieben. Sie wird schreibgeschützt geöffnet; mit "
                   "\"Speichern unter\" lassen sich ihre Horoskope in eine Datei übernehmen, die das Programm "
                   "schreiben kann.",
               mtInformation, mbOK);
  return true;
}

void CAafDatei::Close(bool deleteIfUnnamed)
{
  // Never from under a running access: it still uses the file and cache.
  if (busy_ || NestedInSave()) return;
  CloseFile(deleteIfUnnamed);
}

void CAafDatei::CloseFile(bool deleteIfUnnamed)
{
  CHorDatei::Close(false);
  file_.reset();
  wideCopy_.reset();
  if (deleteIfUnnamed) DeleteIfUnnamed();
  ReleaseLock();
  if (CParameter* p = Parameter()) p->Main.FileList.FileType = 2;
}

bool CAafDatei::WriteToFile(int32_t id, TChunkHead& record, bool report)
{
  if (writeProtected_) return true;
  if (!file_) return false;
  try {
    file_->WriteRecord(id, record);
  } catch (const EInOutError& e) {
    if (report)
      ConfirmBox(e.what(), mtError, mbOK);
    else
      putProblem_ = e.what();  // the caller of the put reports it
    writeFailure_ = e.what();
    return false;
  }
  return true;
}

TChunkHead* CAafDatei::AccessRecord(int n, bool put, std::unique_ptr<TChunkHead> record)
{
  // A put reaches the journal once the record stands in the cache.
  TChangeBatch batch(*this);
  if (lastPosition_ < 0 || n < 0 || n > lastPosition_ || !file_) return nullptr;
  if (put && !record) return nullptr;
  TBusyScope busy(busy_);
  if (!busy.Entered()) return nullptr;
  const int slot = Locate(n);
  const int32_t id = IdAt(slot);

  if (StateAt(slot) & hsCached) {
    const int i = CacheIndexOf(id);
    if (i >= 0) {
      cache_.MoveToFront(i);
      TaRAM& entry = *cache_.Items.front();
      if (put) {
        entry.Chunk = std::move(record);
        StateAt(Locate(n)) &= static_cast<uint8_t>(~hsFaulty);
        MarkRecoveryPut(id);
      }
      return entry.Chunk.get();
    }
    // A cached mark without its entry: the record is read from the file again.
    StateAt(slot) &= static_cast<uint8_t>(~hsCached);
  }

  std::unique_ptr<TChunkHead> rec;
  if (put) {
    // A file holding more records than an AAF file may could never be
    // opened again.
    if (id >= kAafMaxRecords) {
      ConfirmBox("Datei \"" + GetFileTitle() + "\" enthält mehr als " + std::to_string(kAafMaxRecords - 1) +
                     " Horoskope",
                 mtError, mbOK);
      return nullptr;
    }
    if (!keepChanges_) {
      if (id > file_->RecordCount() && !writeProtected_) return nullptr;
      // The caller of the put reports the failure.
      if (!WriteToFile(id, *record, false)) return nullptr;
    }
    rec = std::move(record);
    StateAt(slot) &= static_cast<uint8_t>(~hsFaulty);
    // Kept in memory until the save, or written through.
    if (keepChanges_ != ((StateAt(slot) & hsChanged) != 0)) SetState(n, hsChanged, keepChanges_ ? ssSet : ssClear);
    MarkRecoveryPut(id);
  } else {
    try {
      rec = file_->ReadRecord(id);
    } catch (const EInOutError& e) {
      ConfirmBox(e.what(), mtError, mbOK);
      return nullptr;
    }
    if (!rec) {
      // An entry without a record in the file stands as a faulty record.
      rec = std::make_unique<TChunkHead>();
      rec->SetText("#");
    }
  }
  StateAt(slot) &= static_cast<uint8_t>(~hsChecked);
  CheckAafRecord(*rec, n);

  if (cache_.Count() >= TRamList::kMaxEntries) {
    const int last = ReusableCacheEntry();
    bool evict = last >= 0;
    const int eslot = evict ? SlotOfId(cache_.Items[last]->Id) : -1;
    TaRAM& entry = *cache_.Items[evict ? last : 0];
    if (eslot >= 0) {
      uint8_t& estate = StateAt(eslot);
      if (!(estate & hsDeleted) && (estate & hsChanged)) {
        // A changed record that cannot be written stays in the cache; a
        // placeholder is never written.
        if ((estate & hsFaulty) || writeProtected_ || (entry.Chunk && WriteToFile(entry.Id, *entry.Chunk)))
          --changedCount_;
        else
          evict = false;
      }
      if (evict) estate &= static_cast<uint8_t>(~(hsCached | hsChanged));
    }
    if (evict)
      cache_.MoveToFront(last);
    else
      cache_.Items.insert(cache_.Items.begin(), std::make_unique<TaRAM>());
  } else {
    cache_.Items.insert(cache_.Items.begin(), std::make_unique<TaRAM>());
  }
  TaRAM& front = *cache_.Items.front();
  front.Chunk = std::move(rec);
  front.Id = id;
  StateAt(slot) |= hsCached;
  return front.Chunk.get();
}

void CAafDatei::CheckAafRecord(TChunkHead& record, int n)
{
  if (n < 0) return;
  const int slot = Locate(n);
  StateAt(slot) |= hsChecked;
  if (CheckAafRecordContent(record) != TAafRecordCheck::Sound) StateAt(slot) |= hsFaulty;
}

template <class TChange>
void CAafDatei::EditRecord(int n, TChange change)
{
  TChunkHead* rec = AccessRecord(n, false);
  if (!rec) return;
  TChunkHead before;
  before.Assign(*rec);
  if (TestState(n, hsFaulty)) {
    // The placeholder stands for bytes that stay as they are.
    if (change(before)) RefuseFaultyEdit(n);
    return;
  }
  if (!change(*rec)) return;
  if (!AafRecordFits(*rec)) {
    // Written, the record would be cut and lose what lies past the limit.
    rec->Assign(before);
    ConfirmBox("Der Datensatz " + std::to_string(n + 1) + " wird nicht geändert: er würde länger als " +
                   std::to_string(kAafMaxRecordText) + " Zeichen.",
               mtWarning, mbOK);
    return;
  }
  MarkChanged(n);
}

void CAafDatei::MarkChanged(int n)
{
  if (!TestState(n, hsChanged)) SetState(n, hsChanged, ssSet);
  MarkRecoveryPut(GetRecordId(n));
}

// --- horoscopes ---------------------------------------------------------------------

std::unique_ptr<THorBasis> CAafDatei::GetHoroscope(int n)
{
  TChunkHead* rec = AccessRecord(n, false);
  if (!rec) return nullptr;
  std::unique_ptr<THorBasis> h;
  if (!SetHorFromAaf(h, *rec)) {
    // A kind without class: the fallback radix shows, the record stays as
    // it is in the file.
    StateAt(Locate(n)) |= hsFaulty;
  }
  return h;
}

bool CAafDatei::PutHoroscope(int n, THorBasis& horoscope)
{
  // A chart stored is the chart of its kind: a birth shown heliocentric
  // goes in geocentric, a heliocentric chart stays one.
  if (horoscope.IsHeliocentric() != (horoscope.HelioDefault != 0)) horoscope.SetHeliocentric(horoscope.HelioDefault != 0);
  std::unique_ptr<TChunkHead> chain;
  horoscope.StoreToAaf(chain);
  if (!chain) return false;
  if (replacing_) {
    // The record as it stands, without taking it into the cache: a record
    // that is not there is written through, as before.
    std::unique_ptr<TChunkHead> stored;
    TChunkHead* old = nullptr;
    if (TestState(n, hsCached)) {
      old = TestState(n, hsFaulty) ? nullptr : AccessRecord(n, false);
    } else if (file_) {
      try {
        stored = file_->ReadRecord(GetRecordId(n, 0));
      } catch (const EInOutError&) {
        stored.reset();
      }
      if (stored && CheckAafRecordContent(*stored) == TAafRecordCheck::Sound) old = stored.get();
    }
    if (old) KeepWhatTheRecordSaid(*old, *chain);
  }
  // A record that the reader would reject, or that would be cut, is not
  // written: the horoscope could never come back from it.
  if (!AafRecordReadsBack(*chain, putProblem_, horoscope.HelioDefault ? hkHeliozentrisch : horoscope.GetKind()))
    return false;
  return AccessRecord(n, true, std::move(chain)) != nullptr;
}

bool CAafDatei::Replace(THorBasis& horoscope, int n)
{
  TChangeBatch batch(*this);
  const bool within = n >= 0 && n <= lastPosition_;
  const bool wasChanged = within && TestState(n, hsChanged);
  if (within) MarkChanged(n);
  replacing_ = within;
  const auto done = qScopeGuard([this] { replacing_ = false; });
  const bool ok = CHorDatei::Replace(horoscope, n);
  // A refused put leaves the record as it was, placeholder or not.
  if (within && !ok && !wasChanged && TestState(n, hsChanged)) SetState(n, hsChanged, ssClear);
  return ok;
}

void CAafDatei::LoadHoroscope(int n, std::unique_ptr<THorBasis>& variable)
{
  CHorDatei::LoadHoroscope(n, variable);
  if (n < 0 || n > lastPosition_) return;
  variable = GetHoroscope(n);
  if (!variable) return;
  Horoskope().SetFilePosition(variable.get(), &fileName_, n);
  Horoskope().SetSavedPosition(variable.get(), SavedPlaceOf(n));
  if (Bulk && variable->HasNotes()) {
    TChunkHead* rec = AccessRecord(n, false);
    variable->LongNote = rec && rec->HasComment() ? rec->GetComment() : std::string();
  }
}

bool CAafDatei::HoldsForeignLines(int n)
{
  if (n < 0 || n > lastPosition_ || TestState(n, hsFaulty)) return false;
  TChunkHead* rec = AccessRecord(n, false);
  if (!rec || TestState(n, hsFaulty)) return false;
  rec->Analyse();
  std::vector<TChunkHead*> heads = {rec};
  for (size_t i = 0; i < heads.size(); ++i) {
    for (TChunk* c = heads[i]; c; c = c->Next())
      if (IsForeignLine(*c)) return true;
    for (TChunkHead* k = heads[i]->FirstChild(); k; k = k->NextSibling()) heads.push_back(k);
  }
  return false;
}

// --- fields -------------------------------------------------------------------------------

std::string CAafDatei::GetFullName(int n)
{
  TChunkHead* rec = AccessRecord(n, false);
  if (!rec) return {};
  const std::string first = rec->GetAafVorname();
  const std::string last = rec->GetAafName();
  return first.empty() ? last : first + " " + last;
}

void CAafDatei::SetFullName(int n, const std::string& text)
{
  if (!AccessRecord(n, false)) return;
  if (TestState(n, hsFaulty)) {
    // One refusal for the one change the user made.
    if (GetFullName(n) != text) RefuseFaultyEdit(n);
    return;
  }
  const TRecordName parts = SplitFullName(text);
  SetName(n, parts.Surname);
  SetVorname(n, parts.First);
}

std::string CAafDatei::StoredFullName(int32_t id)
{
  if (!file_ || id < 0 || id >= file_->RecordCount()) return {};
  try {
    std::unique_ptr<TChunkHead> rec = file_->ReadRecord(id);
    if (!rec) return {};
    const std::string first = rec->GetAafVorname();
    const std::string last = rec->GetAafName();
    return first.empty() ? last : first + " " + last;
  } catch (const EInOutError&) {
    return {};
  }
}

std::string CAafDatei::GetName(int n)
{
  TChunkHead* rec = AccessRecord(n, false);
  return rec ? rec->GetAafName() : std::string();
}

void CAafDatei::SetName(int n, const std::string& surname)
{
  const std::string v = SafeValue(surname);
  EditRecord(n, [&](TChunkHead& rec) {
    if (rec.GetAafName() == v) return false;
    rec.SetAafName(v);
    return true;
  });
}

std::string CAafDatei::GetVorname(int n)
{
  TChunkHead* rec = AccessRecord(n, false);
  return rec ? rec->GetAafVorname() : std::string();
}

void CAafDatei::SetVorname(int n, const std::string& first)
{
  const std::string v = SafeValue(first);
  EditRecord(n, [&](TChunkHead& rec) {
    if (rec.GetAafVorname() == v) return false;
    rec.SetAafVorname(v);
    return true;
  });
}

std::string CAafDatei::GetQuelle(int n)
{
  TChunkHead* rec = AccessRecord(n, false);
  return rec ? rec->GetSource() : std::string();
}

void CAafDatei::SetQuelle(int n, const std::string& source)
{
  EditRecord(n, [&](TChunkHead& rec) {
    if (rec.GetSource() == source) return false;
    rec.SetSource(source);
    return true;
  });
}

std::string CAafDatei::GetOrt(int n)
{
  TChunkHead* rec = AccessRecord(n, false);
  return rec ? rec->GetAafPlace() : std::string();
}

std::string CAafDatei::GetIndexCode(int n, int i)
{
  TChunkHead* rec = AccessRecord(n, false);
  if (!rec) return {};
  if (i != 0) return i >= 1 && i <= 6 ? rec->GetIndexCode(i) : std::string();
  std::string all;
  for (int k = 1; k <= 6; ++k) {
    all += rec->GetIndexCode(k);
    all += '\0';
  }
  return all;
}

void CAafDatei::SetIndexCode(int n, int i, const std::string& code)
{
  if (i < 1 || i > 6) return;
  const std::string v = SafeValue(code);
  EditRecord(n, [&](TChunkHead& rec) {
    if (rec.GetIndexCode(i) == v) return false;
    rec.SetIndexCode(i, v);
    return true;
  });
}

// --- notes ------------------------------------------------------------------------------------

void CAafDatei::LoadNotes(int n, std::string& memo)
{
  TChunkHead* rec = AccessRecord(n, false);
  memo = rec && rec->HasComment() ? rec->GetComment() : std::string();
}

void CAafDatei::StoreNotes(int n, const std::string& memo, const std::vector<std::string>* /*infoLines*/)
{
  if (n < 0 || RefuseIfWriteProtected() || !AccessRecord(n, false)) return;
  std::string text = memo;
  if (Utf8Length(text) > kMaxCommentLength) text = Utf8Left(text, kMaxCommentLength);
  // A placeholder has no note: only a typed one is refused.
  if (TestState(n, hsFaulty) && text.find_first_not_of(" \t\r\n") == std::string::npos) return;
  EditRecord(n, [&](TChunkHead& rec) {
    // The note as it stands is no change of the record.
    if (rec.GetComment() == text) return false;
    rec.SetComment(text);
    return true;
  });
}

// --- saving -------------------------------------------------------------------------------------

bool CAafDatei::Save()
{
  if (busy_ || saveRunning_) return false;
  saveRunning_ = true;
  const bool ok = CHorDatei::Save();
  saveRunning_ = false;
  return ok;
}

bool CAafDatei::WriteRecordTo(QFile& target, int n)
{
  if (!file_) return false;
  const int slot = Locate(n);
  const int32_t id = IdAt(slot);
  textBuffer_.clear();
  const int i = (StateAt(slot) & hsCached) ? CacheIndexOf(id) : -1;
  if (i >= 0 && (StateAt(slot) & hsChanged) && !(StateAt(slot) & hsFaulty) && cache_.Items[i]->Chunk) {
    // Only the user's change rewrites a record from its chunks.
    cache_.Items[i]->Chunk->WriteTo(textBuffer_, 0);
    // In the code page of the file: a UTF-8 file stays one.
    textBuffer_ = file_->ToFileText(textBuffer_);
  } else {
    // Records never read, only looked at, or standing as placeholders go
    // into the new file as they stand in the old one.
    if (id >= file_->RecordCount()) return false;
    try {
      textBuffer_ = file_->GetRecordText(id);
    } catch (const EInOutError&) {
      return false;
    }
  }
  const std::string out = AafStoredRecordText(textBuffer_);
  if (!::WriteToFile(target, out)) return false;
  // Lines after the record that belong to no record (an end key and what
  // another program put behind it) stay behind it.
  if (id >= file_->RecordCount()) return true;
  try {
    return WriteUnownedBytes(target, file_->GetGapText(id));
  } catch (const EInOutError&) {
    return false;
  }
}

bool CAafDatei::WriteLeadTo(QFile& target)
{
  if (!file_) return false;
  try {
    const std::string lead = file_->GetLeadText();
    // A file without a record keeps even a missing final line break, and
    // the byte-order mark of a UTF-8 file stands right before its first line.
    if ((file_->RecordCount() == 0 && lastPosition_ < 0) || lead == "\xEF\xBB\xBF")
      return ::WriteToFile(target, lead);
    return WriteUnownedBytes(target, lead);
  } catch (const EInOutError&) {
    return false;
  }
}

bool CAafDatei::WriteTailTo(QFile& target)
{
  if (!file_) return false;
  // The lines after a deleted record do not go with it.
  try {
    for (int32_t id = 0; id < file_->RecordCount(); ++id) {
      const int slot = SlotOfId(id);
      if (slot >= 0 && (StateAt(slot) & hsDeleted) && !WriteUnownedBytes(target, file_->GetGapText(id)))
        return false;
    }
  } catch (const EInOutError&) {
    return false;
  }
  return true;
}

bool CAafDatei::WriteBackCached(int i)
{
  if (i < 0 || i >= cache_.Count() || !cache_.Items[i]->Chunk) return false;
  const int slot = SlotOfId(cache_.Items[i]->Id);
  if (slot >= 0 && (StateAt(slot) & hsFaulty)) return true;  // a placeholder never reaches the file
  return WriteToFile(cache_.Items[i]->Id, *cache_.Items[i]->Chunk);
}

// --- the journal of unsaved changes ------------------------------------------------------

bool CAafDatei::RecordForRecovery(int32_t id, std::string& bytes)
{
  const int i = CacheIndexOf(id);
  if (i < 0 || !cache_.Items[i]->Chunk) return false;
  bytes = AafRecordText(*cache_.Items[i]->Chunk);
  return true;
}

namespace {

// A record from its text as the journal keeps it.
std::unique_ptr<TChunkHead> RecordFromText(std::string_view text)
{
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
    lines.emplace_back(text.substr(i, j - i));
    if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
  std::unique_ptr<TChunkHead> record = ParseAafRecord(lines);
  if (!record || CheckAafRecordContent(*record) != TAafRecordCheck::Sound) return nullptr;
  return record;
}

std::string CommentOf(TChunkHead* record)
{
  return record && record->HasComment() ? record->GetComment() : std::string();
}

}  // namespace

bool CAafDatei::RestoreRecord(int32_t id, std::string_view bytes)
{
  const int slot = SlotOfId(id);
  std::unique_ptr<TChunkHead> record = RecordFromText(bytes);
  if (slot < 0 || !record) return false;
  // A record of the file that no one has read yet is not in the cache: a
  // journal of a thousand records takes them without a search each.
  int i = (StateAt(slot) & hsCached) ? cache_.Find(id) : -1;
  if (i < 0) {
    cache_.Items.push_back(std::make_unique<TaRAM>());
    i = cache_.Count() - 1;
  }
  cache_.Items[i]->Id = id;
  cache_.Items[i]->Chunk = std::move(record);
  StateAt(slot) = static_cast<uint8_t>((StateAt(slot) & ~hsFaulty) | hsChecked);
  return true;
}

bool CAafDatei::NoteDiffersFromSaved(int32_t id, const std::string& bytes)
{
  std::unique_ptr<TChunkHead> now = RecordFromText(bytes);
  std::unique_ptr<TChunkHead> before;
  if (file_ && id < file_->RecordCount()) {
    try {
      before = file_->ReadRecord(id);
    } catch (const EInOutError&) {
    }
  }
  return CommentOf(now.get()) != CommentOf(before.get());
}
