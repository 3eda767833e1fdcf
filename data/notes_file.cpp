#include "data/notes_file.h"

#include "core/codepage.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "data/hor_file_durability.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

bool IsLineBreakOrBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string TrimEndBreaks(std::string_view s)
{
  size_t n = s.size();
  while (n > 0 && IsLineBreakOrBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

int32_t ParseSectionNumber(std::string_view s)
{
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  s = s.substr(b, e - b);
  if (s.empty() || s.size() > 5) return 0;
  int32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v >= 1 && v <= TNotizFile::kMaxSectionNumber ? v : 0;
}

// Whether a line would read as a header, or as one of the lines that the
// writer escaped: blanks, then "[Notiz".
bool HeaderLike(std::string_view line)
{
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  return line.compare(i, 6, "[Notiz") == 0;
}

// Applies f to every line of a text (lines as the scan cuts them) and joins
// the results with the line ends as they stood.
template <class F>
std::string MapLines(std::string_view text, F f)
{
  std::string out;
  size_t i = 0;
  while (i <= text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
    out += f(text.substr(i, j - i));
    if (j >= text.size()) break;
    size_t next = j + 1;
    if (text[j] == '\r' && next < text.size() && text[next] == '\n') ++next;
    out.append(text.substr(j, next - j));
    i = next;
  }
  return out;
}

}  // namespace

std::string EscapeHeaderLines(std::string_view text)
{
  return MapLines(text, [](std::string_view line) {
    return HeaderLike(line) ? " " + std::string(line) : std::string(line);
  });
}

std::string UnescapeHeaderLines(std::string_view text)
{
  return MapLines(text, [](std::string_view line) {
    return !line.empty() && line[0] == ' ' && HeaderLike(line) ? std::string(line.substr(1)) : std::string(line);
  });
}

TNotizFile::TNotizFile(std::string fileName, bool readOnly)
    : TSectionFile(std::move(fileName)), m_readOnly(readOnly)
{
  if (TSectionFile::IsEmpty()) return;
  if (!m_readOnly) EnsureFinalLineBreak();
  ScanIndex();
}

bool TNotizFile::IsEmpty() const { return m_table.empty(); }

std::string TNotizFile::SectionHeader(int32_t n) { return "[Notiz" + std::to_string(n) + "]"; }

void TNotizFile::EnsureFinalLineBreak()
{
  if (FileSize() == 0) return;
  const int64_t size = FileSize();
  const std::string tail = GetRangeText(size - 1, size - 1);
  if (tail == "\n") return;
  Append(tail == "\r" ? "\n" : "\r\n");
  // A header on the last line now ends its line where its (empty) text
  // begins.
  if (!m_table.empty() && m_table.back().FirstPos >= size) {
    m_table.back().FirstPos = FileSize();
    m_table.back().LastPos = FileSize() - 1;
  }
}

void TNotizFile::ScanIndex()
{
  // Lines end in CR LF, in a lone LF or in a lone CR, as the section file
  // reads them, and the table kept by the writes follows the same reading:
  // a section's text runs to the end of the line before the next header
  // line (or before the end of the file), its final line break excluded.
  m_table.clear();
  int64_t lineStart = 0;     // first byte of the current line
  int64_t lastContent = -1;  // last byte of the line before it, without its line end
  bool bracket = false;      // the current line begins with "["
  bool closed = false;       // ... and has its "]"
  bool afterCr = false;      // the byte before was a CR that ended a line
  bool headerLine = false;   // the line ended last was a header
  std::string header;
  // A line has ended: contentEnd is its last byte before the line end,
  // nextStart the first byte after that line end.
  auto endLine = [&](int64_t contentEnd, int64_t nextStart) {
    headerLine = bracket && closed && header.compare(0, 6, "[Notiz") == 0;
    if (headerLine) {
      if (!m_table.empty()) m_table.back().LastPos = std::max(m_table.back().FirstPos - 1, lastContent);
      TIndex entry;
      entry.Number = ParseSectionNumber(std::string_view(header).substr(6));
      entry.BracketPos = lineStart;
      entry.FirstPos = nextStart;
      entry.LastPos = nextStart - 1;
      m_table.push_back(entry);
    }
    lastContent = contentEnd;
    lineStart = nextStart;
    bracket = closed = false;
    header.clear();
  };
  LoadWindow(0);
  while (!AtEnd()) {
    const unsigned char c = NextChar();
    const int64_t pos = ReadPosition();
    if (afterCr) {
      afterCr = false;
      if (c == '\n') {
        // CR LF: one line end; the next line begins after the LF.
        lineStart = pos + 1;
        if (headerLine) {
          m_table.back().FirstPos = pos + 1;
          m_table.back().LastPos = pos;
        }
        continue;
      }
    }
    if (c == '\r' || c == '\n') {
      endLine(pos - 1, pos + 1);
      afterCr = c == '\r';
      continue;
    }
    if (pos == lineStart) {
      bracket = c == '[';
      if (bracket) header = "[";
    } else if (bracket && !closed) {
      if (c == ']')
        closed = true;
      else
        header.push_back(static_cast<char>(c));
    }
  }
  // A last line without its line end; a header there has no text.
  if (lineStart < FileSize()) endLine(FileSize() - 1, FileSize());
  if (!m_table.empty()) m_table.back().LastPos = std::max(m_table.back().FirstPos - 1, lastContent);
}

int TNotizFile::FindEntry(int32_t number) const
{
  if (number <= 0) return -1;
  for (size_t i = 0; i < m_table.size(); ++i)
    if (m_table[i].Number == number) return static_cast<int>(i);
  return -1;
}

int64_t TNotizFile::SectionEnd(size_t i) const
{
  return i + 1 < m_table.size() ? m_table[i + 1].BracketPos : FileSize();
}

bool TNotizFile::ReadSection(int32_t& number, std::string& text)
{
  text.clear();
  const int i = FindEntry(number);
  if (i < 0) {
    number = 0;
    return false;
  }
  const TIndex& e = m_table[static_cast<size_t>(i)];
  if (e.LastPos >= e.FirstPos) text = Win1252ToUtf8(UnescapeHeaderLines(GetRangeText(e.FirstPos, e.LastPos)));
  return true;
}

bool TNotizFile::ReadNote(int32_t& number, std::string& text)
{
  if (!ReadSection(number, text)) return false;
  text = StripNoteHeader(text);
  return true;
}

void TNotizFile::WriteSection(int32_t& number, std::string_view text)
{
  if (m_readOnly) throw EInOutError("Die Notizdatei " + GetFileName() + " ist schreibgeschützt.", 5);
  // Another reader of the file may have given it its final line break.
  RefreshSize();
  const bool existed = m_durability && QFileInfo::exists(QString::fromStdString(GetFileName()));
  std::string win = EscapeHeaderLines(TrimEndBreaks(Utf8ToWin1252(text)));
  if (!win.empty()) win += "\r\n";
  const int64_t a = static_cast<int64_t>(win.size());

  if (a == 0) {
    if (number <= 0) return;
    const int i = FindEntry(number);
    const int32_t deleted = number;
    number = 0;
    if (i < 0) return;
    const size_t k = static_cast<size_t>(i);
    const int64_t from = m_table[k].BracketPos;
    const int64_t to = SectionEnd(k) - 1;
    DeleteRange(from, to);
    const int64_t removed = to - from + 1;
    for (size_t j = k + 1; j < m_table.size(); ++j) {
      m_table[j].BracketPos -= removed;
      m_table[j].FirstPos -= removed;
      m_table[j].LastPos -= removed;
    }
    m_table.erase(m_table.begin() + i);
    // A file that now ends in a lone CR gets its LF here, not from the next
    // reader: the kept table follows it.
    EnsureFinalLineBreak();
    Reported(existed);
    WriteNotesJournal("LOESCH ", deleted, {});
    return;
  }

  if (number > 0) {
    const int i = FindEntry(number);
    if (i >= 0) {
      const size_t k = static_cast<size_t>(i);
      // The header's own line end is written anew as CR LF with the text:
      // after a lone CR a text that begins with LF would join the header's
      // line end and lose its first line break on the next reading.
      int64_t from = m_table[k].FirstPos;
      if (from > m_table[k].BracketPos) {
        const std::string end = GetRangeText(std::max(from - 2, m_table[k].BracketPos), from - 1);
        if (end.size() == 2 && end == "\r\n")
          from -= 2;
        else if (!end.empty() && (end.back() == '\r' || end.back() == '\n'))
          from -= 1;
      }
      const int64_t to = SectionEnd(k) - 1;
      ReplaceRange("\r\n" + win, from, to);
      const int64_t diff = a + 2 - (to - from + 1);
      m_table[k].FirstPos = from + 2;
      m_table[k].LastPos = from + 2 + a - 3;
      for (size_t j = k + 1; j < m_table.size(); ++j) {
        m_table[j].BracketPos += diff;
        m_table[j].FirstPos += diff;
        m_table[j].LastPos += diff;
      }
      Reported(existed);
      WriteNotesJournal("AENDER ", number, win);
      return;
    }
    number = 0;
  }

  int32_t n = 1;
  while (NumberTaken(n) && n < kMaxSectionNumber) ++n;
  if (NumberTaken(n)) throw EInOutError("Notizdatei " + GetFileName() + ": keine freie Notiznummer");
  // The header begins a line of its own.
  std::string head;
  if (FileSize() > 0) {
    const std::string tail = GetRangeText(FileSize() - 1, FileSize() - 1);
    if (tail != "\n" && tail != "\r") head = "\r\n";
  }
  TIndex entry;
  entry.Number = n;
  entry.BracketPos = FileSize() + static_cast<int64_t>(head.size());
  head += SectionHeader(n) + "\r\n";
  entry.FirstPos = FileSize() + static_cast<int64_t>(head.size());
  // Header and text in one write: a new section is never left without its text.
  Append(head + win);
  entry.LastPos = FileSize() - 3;
  m_table.push_back(entry);
  number = n;
  Reported(existed);
  WriteNotesJournal("NEU    ", n, win);
}

bool TNotizFile::NumberTaken(int32_t n) const { return FindEntry(n) >= 0 || (m_inUse && m_inUse(n)); }

void TNotizFile::Reported(bool existed)
{
  if (m_durability) m_durability->Wrote(GetFileName(), !existed);
}

void TNotizFile::StoreNote(int32_t& number, const std::vector<std::string>& dataLines, std::string_view text)
{
  WriteSection(number, ComposeNote(dataLines, text));
}

void TNotizFile::LoadIntoMemo(int32_t& number, std::string& memo, std::string& shortNote)
{
  std::string text;
  ReadSection(number, text);
  memo = StripNoteHeader(text);
  const std::vector<std::string> lines = SplitMemoLines(memo);
  if (lines.empty()) {
    if (!shortNote.empty()) memo = shortNote;
  } else {
    shortNote = Utf8Left(lines.front(), kShortNoteLength);
  }
}

bool TNotizFile::FitsShortNote(std::string_view memo)
{
  const std::vector<std::string> lines = SplitMemoLines(memo);
  if (lines.empty()) return true;
  if (lines.size() > 1 || Utf8Length(lines.front()) > kShortNoteLength) return false;
  // A letter that the record's code page lacks would come back as "?".
  return Oem850ToUtf8(Utf8ToOem850(lines.front())) == lines.front();
}

void TNotizFile::StoreFromMemo(int32_t& number, std::string_view memo, std::string& shortNote,
                               const std::vector<std::string>& dataLines)
{
  const std::vector<std::string> lines = SplitMemoLines(memo);
  shortNote = lines.empty() ? std::string() : Utf8Left(lines.front(), kShortNoteLength);
  if (!FitsShortNote(memo)) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) text += "\r\n";
      text += lines[i];
    }
    StoreNote(number, dataLines, text);
  } else {
    DeleteSection(number);
    number = 0;
  }
}

void TNotizFile::WriteNotesJournal(const char* kind, int32_t number, std::string_view winText)
{
  if (m_journalFile.empty()) return;
  char num[16];
  std::snprintf(num, sizeof num, "%3d", static_cast<int>(number));
  const std::string rule = "###################################################\r\n";
  std::string name = GetFileName();
  const auto slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const std::string now =
      QDateTime::currentDateTime().toString(QStringLiteral("d.M.yyyy hh:mm:ss")).toStdString();
  std::string block = rule + "## " + kind + num + "   " + Utf8ToWin1252(name) + "\r\n" + "## " + now + "\r\n" +
                      rule + std::string(winText) + "\r\n";
  // The journal only ever grows; appending to it rewrites nothing. A block
  // that does not fit is cut off again (unbuffered, so nothing of it waits
  // in a buffer), and the journal ends with its last whole block.
  QFile f(QString::fromStdString(m_journalFile));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
    throw ENotesJournalError("Notizprotokoll " + m_journalFile + ": " + f.errorString().toStdString(),
                             static_cast<int>(f.error()));
  const qint64 end = f.size();
  if (!WriteToFile(f, block)) {
    const std::string why = FileErrorText(f);
    f.resize(end);
    throw ENotesJournalError("Notizprotokoll " + m_journalFile + ": " + why, static_cast<int>(f.error()));
  }
}

std::vector<std::string> SplitMemoLines(std::string_view memo)
{
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < memo.size()) {
    size_t j = i;
    while (j < memo.size() && memo[j] != '\r' && memo[j] != '\n') ++j;
    lines.emplace_back(memo.substr(i, j - i));
    if (j < memo.size() && memo[j] == '\r' && j + 1 < memo.size() && memo[j + 1] == '\n') ++j;
    i = j + 1;
  }
  return lines;
}

std::string StripNoteHeader(std::string_view text)
{
  size_t i = 0;
  for (int breaks = 0; breaks < 12 && i < text.size(); ++breaks) {
    size_t j = i;
    while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
    if (j >= text.size()) break;  // the last line has no line break
    const bool dashes = j > i && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i),
                                             text.begin() + static_cast<std::ptrdiff_t>(j),
                                             [](char c) { return c == '-'; });
    size_t next = j + 1;
    if (text[j] == '\r' && next < text.size() && text[next] == '\n') ++next;
    if (dashes) return std::string(text.substr(next));
    i = next;
  }
  return std::string(text);
}

std::string ComposeNote(const std::vector<std::string>& dataLines, std::string_view text)
{
  std::string head;
  for (const std::string& line : dataLines) head += line + "\r\n";
  if (!head.empty() && head.back() == '\n')
    head += std::string(38, '-') + "\r\n";
  else
    head += "\r\n" + std::string(36, '-') + "\r\n";
  const size_t headLen = Utf8Length(head);
  const size_t room = headLen < static_cast<size_t>(TNotizFile::kMaxNoteLength)
                          ? TNotizFile::kMaxNoteLength - headLen
                          : 0;
  return head + Utf8Left(text, room);
}
