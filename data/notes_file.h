#pragma once
// The notes file beside a horoscope data file (same name, extension ".NTZ"):
// a text file in the Windows code page of numbered sections, each begun by
// a header line "[Notiz<n>]". A note is stored with the horoscope's data
// lines and a dash line above its text, so the file stays readable alone.
// Lines may end in CR LF, LF or CR; a typed line that looks like a header is
// written so that it never ends its note.
//
// Texts passed in and out are UTF-8; the file holds Windows-1252 bytes.
// Every change is logged into the notes journal when one is named.

#include "core/exceptions.h"
#include "core/section_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The journal block of a change could not be written. It is raised only
// once the change itself is whole in the notes file, and the number given
// back by the call that raised it is already the new one.
class ENotesJournalError : public EInOutError
{
public:
  using EInOutError::EInOutError;
};

class THorFileDurability;

struct TIndex {
  int32_t Number = 0;
  int64_t BracketPos = 0;  // the "[" of the header
  int64_t FirstPos = 0;    // first text byte
  int64_t LastPos = -1;    // last text byte (FirstPos - 1 for an empty text)
};

class TNotizFile : public TSectionFile
{
public:
  static constexpr int kShortNoteLength = 38;
  static constexpr int kMaxNoteLength = 32762;
  static constexpr int32_t kMaxSectionNumber = 32767;

  // Reads the section table when the file is not empty (and gives the file
  // its final line break when it lacks one, unless it is only to be read:
  // then nothing is ever written, and a change raises EInOutError).
  explicit TNotizFile(std::string fileName, bool readOnly = false);

  // True when the table has no section.
  bool IsEmpty() const override;

  // The journal file that every change is logged to; empty for none (the
  // settings' key "NotizProtokoll" of section "Notizen").
  void SetJournalFile(std::string path) { m_journalFile = std::move(path); }

  const std::vector<TIndex>& Sections() const { return m_table; }

  // Where every change of the file is reported, so that it reaches the disk
  // before anything that names its sections does; nullptr for nowhere.
  void ReportWritesTo(THorFileDurability* durability) { m_durability = durability; }
  // Numbers that a new section never takes although the file has no section
  // of them: those that records or a journal of unsaved changes still name
  // (the section was lost), lest another note show under their horoscopes.
  void SetNumbersInUse(std::function<bool(int32_t)> inUse) { m_inUse = std::move(inUse); }

  // The text of section `number`; false, an empty text and number 0 when
  // there is no such section.
  bool ReadSection(int32_t& number, std::string& text);
  // ReadSection without the note's header (StripNoteHeader).
  bool ReadNote(int32_t& number, std::string& text);
  // Writes, replaces or (for a text of blanks and line breaks only) deletes
  // section `number`; number 0 writes a new section, whose number is given
  // back. A deletion sets the number to 0.
  void WriteSection(int32_t& number, std::string_view text);
  void DeleteSection(int32_t& number) { WriteSection(number, {}); }
  // WriteSection of the composed note (data lines, dash line, text).
  void StoreNote(int32_t& number, const std::vector<std::string>& dataLines, std::string_view text);

  // The memo is the text of the notes editor (lines separated by "\n",
  // "\r\n" or "\r"). The short note is the record's 38-character note.
  void LoadIntoMemo(int32_t& number, std::string& memo, std::string& shortNote);
  void StoreFromMemo(int32_t& number, std::string_view memo, std::string& shortNote,
                     const std::vector<std::string>& dataLines);
  // Whether a memo is kept by the record's short note alone: one line that
  // the record holds whole, in its length and in its OEM letters. Any other
  // goes into the notes file, with the record's short copy of its start.
  static bool FitsShortNote(std::string_view memo);

  static std::string SectionHeader(int32_t n);

private:
  void ScanIndex();
  void EnsureFinalLineBreak();
  int FindEntry(int32_t number) const;
  // First byte after section i's text: the next header's "[" or the file size.
  int64_t SectionEnd(size_t i) const;
  void WriteNotesJournal(const char* kind, int32_t number, std::string_view winText);

  std::vector<TIndex> m_table;
  bool NumberTaken(int32_t n) const;
  void Reported(bool existed);

  std::string m_journalFile;
  bool m_readOnly = false;
  THorFileDurability* m_durability = nullptr;
  std::function<bool(int32_t)> m_inUse;
};

// The note without its header: the text after the first line made only of
// "-" among the first 12 lines; the whole text when there is none.
std::string StripNoteHeader(std::string_view text);
// The data lines (each ending in CR LF), a dash line and the text, the text
// shortened so that the whole stays within 32762 characters.
std::string ComposeNote(const std::vector<std::string>& dataLines, std::string_view text);
// The lines of a memo text; a final line break starts no further line.
std::vector<std::string> SplitMemoLines(std::string_view memo);
// A line of a note that begins with "[Notiz" would end the note's section
// and begin one of its own: the writer puts a blank in front of it (and of
// one that already begins with blanks and "[Notiz"), the reader takes one
// blank off again. Texts in the file's code page.
std::string EscapeHeaderLines(std::string_view text);
std::string UnescapeHeaderLines(std::string_view text);
