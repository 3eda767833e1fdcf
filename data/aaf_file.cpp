#include "data/aaf_file.h"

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
