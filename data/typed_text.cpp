#include "data/typed_text.h"

#include "core/codepage.h"
#include "calc/aaf_format.h"
#include "data/aaf_file.h"
#include "data/dat_file.h"
#include "data/notes_file.h"

#include <algorithm>

std::string TypedAsStored(CHorDatei& file, const std::string& text, TTypedField field)
{
  if (dynamic_cast<const CDatDatei*>(&file)) {
    const bool inNotesFile = field == tfNote && !TNotizFile::FitsShortNote(text);
    return inNotesFile ? Win1252ToUtf8(Utf8ToWin1252(text)) : Oem850ToUtf8(Utf8ToOem850(text));
  }
  auto* exchange = dynamic_cast<CAafDatei*>(&file);
  if (!exchange || !exchange->File()) return text;
  std::string kept = exchange->File()->FromFileText(exchange->File()->ToFileText(text));
  // The exchange file's names and index codes stand between commas.
  if (field == tfName || field == tfIndexCode) std::replace(kept.begin(), kept.end(), ',', ';');
  return kept;
}

int TypedFieldLength(CHorDatei& file, TTypedField field)
{
  // A data file's record has six index codes of three letters each.
  constexpr int kDataIndexCodeLength = 3;
  return field == tfIndexCode && dynamic_cast<const CDatDatei*>(&file) ? kDataIndexCodeLength : 0;
}
