#pragma once
// The horoscope file class for AAF exchange files, and the record rules it
// applies: the check of every record read, the placeholders that stand in
// memory for deleted and faulty records, and the stored form of a record.
//
// A record is only ever rewritten from its chunks when the user changed it.
// A record that was merely looked at, a deleted or faulty record and a
// record with keys of other programs are written back exactly as they stand
// in the file, so opening and saving an exchange file never loses what
// another program put there.

#include "calc/aaf_format.h"

#include <cstdint>
#include <string>
#include <string_view>

// What the check of a record as read found.
enum class TAafRecordCheck : uint8_t { Sound, Deleted, Faulty };

// Checks a record as parsed, before its record tree is built (the structure
// check thus covers the head and the B93 line after it). A deleted record
// (its head's value text begins with "#") or a faulty one is cleared to the
// single A93 chunk of its placeholder.
TAafRecordCheck CheckAafRecordContent(TChunkHead& record);

// The text of a record as the save pass stores it: blanks, tabs, CR and LF
// removed from the end, then CR LF CR LF.
std::string AafStoredRecordText(std::string_view text);

// The busy flag of a file object for the length of one operation. An
// operation that begins while another one of the same object runs (a message
// handler called from the progress display of the first) does not enter:
// waiting for the first to finish could never end, because the first resumes
// only after the second has returned.
class TBusyScope
{
public:
  explicit TBusyScope(bool& flag) : m_flag(flag), m_entered(!flag) { m_flag = true; }
  ~TBusyScope()
  {
    if (m_entered) m_flag = false;
  }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;
  // False when another operation already held the flag.
  bool Entered() const { return m_entered; }

private:
  bool& m_flag;
  bool m_entered;
};
