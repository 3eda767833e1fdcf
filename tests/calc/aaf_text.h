#pragma once
// Exchange records as another program meets them: as text, split into lines
// and parsed again.

#include <memory>
#include <string>
#include <vector>

#include "calc/aaf_format.h"
#include "calc/horoscope.h"

// A record text (lines ending in CR LF or LF) parsed; empty lines are left out.
inline std::unique_ptr<TChunkHead> ParseAafText(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return ParseAafRecord(lines);
}

// The record a horoscope writes, through its text.
inline std::unique_ptr<TChunkHead> ThroughAafText(THorBasis& h) {
  std::unique_ptr<TChunkHead> head;
  h.StoreToAaf(head);
  return ParseAafText(AafRecordText(*head));
}

// A horoscope written to an exchange record, read back from its text into
// another chart and written again.
struct TAafRoundTrip {
  std::string Text;
  std::unique_ptr<TChunkHead> Parsed;
  std::string Again;
};

inline TAafRoundTrip AafRoundTrip(THorBasis& h, THorBasis& back) {
  TAafRoundTrip trip;
  std::unique_ptr<TChunkHead> chunk;
  h.StoreToAaf(chunk);
  trip.Text = AafRecordText(*chunk);
  trip.Parsed = ParseAafText(trip.Text);
  back.InitFromAaf(*trip.Parsed);
  std::unique_ptr<TChunkHead> again;
  back.StoreToAaf(again);
  trip.Again = AafRecordText(*again);
  return trip;
}
