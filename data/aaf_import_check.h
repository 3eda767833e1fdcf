#pragma once
// What opening an exchange file could not settle for its records, told to
// the user once the file is open: records whose place neither the record
// nor the place database gives (their horoscopes have no place; without a
// zone either, their clock time is read as Universal Time), records whose
// country reads two ways with the place found both ways, and records
// whose Julian day contradicts their own date, clock time and zone by more
// than a day (the Julian day holds), records whose zone is not known, and
// records whose clock time the place's clocks skipped or showed twice.

#include <string>
#include <utility>
#include <vector>

class CAafDatei;

struct TAafImportFindings {
  // Position in the list and name as the file window shows them.
  std::vector<std::pair<int, std::string>> NoPlace;
  // No place and no zone: the clock time stands for Universal Time.
  std::vector<std::pair<int, std::string>> NoPlaceClockAsUT;
  // The name followed by the place, the country as written and its two
  // readings.
  std::vector<std::pair<int, std::string>> AmbiguousCountry;
  // The name followed by the place as written and the place taken, where
  // the name fits several places or only the beginning of a place's name.
  std::vector<std::pair<int, std::string>> PlaceGuessed;
  std::vector<std::pair<int, std::string>> DayContradicts;
  // Coordinates without a zone at a place whose zone nobody knows: the clock
  // time is read as Universal Time.
  std::vector<std::pair<int, std::string>> NoZone;
  // A clock time without a zone that the clocks of the place skipped or
  // showed twice: read in the zone in force before the change.
  std::vector<std::pair<int, std::string>> ClockTimeAmbiguous;
  // A date with slashes that reads as a valid date either way ("7/4/1980"):
  // read day first. The name followed by the date and both readings.
  std::vector<std::pair<int, std::string>> SlashDate;
  // A date the calendar does not have (29.2.1900, the year 0): read as the
  // day it counts to. The name followed by each such date and that day.
  std::vector<std::pair<int, std::string>> ImpossibleDate;
};

// Reads every record of the file once, past the record cache; deleted and
// faulty records are left out.
TAafImportFindings FindUnsettledRecords(CAafDatei& file);

// The message about the findings, naming every record; empty when there is
// nothing to tell.
std::string UnsettledRecordsMessage(const TAafImportFindings& findings, const std::string& fileTitle);

// Finds the unsettled records of the file and tells the user about them.
void ReportUnsettledRecords(CAafDatei& file);

// Says that the file is read in Windows-1252 and not in the OEM code page of
// its format (and so written, where something is stored into it), and names
// the records that hold lines in another code page than the rest of the
// file (UTF-8 among single-byte lines, or the reverse); nothing for another
// file. Once, after the user opened it: a copy or a save that opens it
// again says nothing.
void ReportCodePage(CAafDatei& file);
