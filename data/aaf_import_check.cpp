#include "data/aaf_import_check.h"

#include "calc/horoscope.h"
#include "calc/horoscope_exchange.h"
#include "calc/kinds/kind_factory.h"
#include "core/dialogs.h"
#include "core/parse.h"
#include "core/text_services.h"
#include "core/time_value.h"
#include "core/codepage.h"
#include "core/data_dirs.h"
#include "core/text_services.h"
#include "data/aaf_file.h"
#include "data/country_codes.h"
#include "data/place_db.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Whether the Julian day of the record lies more than a day from the moment
// that its own date, clock time and zone give. What the record leaves open
// widens the day: noon stands for an unknown clock time (half a day either
// way), and without a zone the clock may be up to 14 hours from Universal
// Time.
bool JulianDayContradicts(TChunkHead& record)
{
  // The own time of a secondary progression does not come from its day.
  if (record.GetHorKind() == 6) return false;
  const TAafValue julianDay = GetAafB93Value(&record, 2);
  if (!julianDay.Ok()) return false;
  int day = 0, month = 0, year = 0;
  uint8_t calendar = 0;
  int32_t error = 0;
  bool twoDigitYear = false, gregorianChosen = false;
  ParseDateText(record.EffectiveHead()->GetValue(4), day, month, year, calendar, error, twoDigitYear,
                gregorianChosen, kStoredText);
  if (error != 0) return false;
  CTime local;
  local.SetDate(day, month, year);
  local.SetCalendar(calendar);
  double allowance = 1.0;
  const TAafValue hour = GetAafB93Value(&record, 1);
  local.SetLocalHour(hour.Ok() ? hour.Value : 12.0);
  if (!hour.Ok()) allowance += 0.5;
  double offset = 0.0;
  if (!AafZoneOffset(record, offset)) allowance += 14.0 / 24.0;
  local.SetZoneOffset(offset);
  return std::fabs(julianDay.Value - local.GetJulianDay()) > allowance;
}

// Whether the horoscope of the record has no place: the record gives no
// coordinates and the place database does not know the place it names (1;
// 2 when the record gives neither zone nor Julian day, so that its clock
// time is read as Universal Time). ambiguity: for a place found through a
// country field that reads two ways, the place, the field and both
// readings; guess: for a place chosen of several or by the beginning of its
// name, the place as written and the place taken.
int PlaceNotFound(TChunkHead& record, const std::function<THorBasis*()>& horoscope, std::string& ambiguity,
                  std::string& guess)
{
  if (GetAafB93Value(&record, 3).Ok() && GetAafB93Value(&record, 4).Ok()) return 0;
  THorBasis* h = horoscope();
  if (!h) return 0;
  const std::string place = AafValueOrEmpty(record.GetAafPlace());
  const std::string country = AafValueOrEmpty(record.GetAafCountry());
  IAafPlaceLookup* lookup = AafPlaceLookup();
  if (h->PlaceNotFound == 0 && lookup) {
    const TAafPlaceAnswer answer = lookup->LookUpPlace(Utf8Left(place, 20), country, h->GetTime());
    const std::string written = country.empty() ? place : place + ", " + country;
    if (!answer.OtherReading.empty())
      ambiguity = written + " \u2013 " + answer.Reading + ", nicht " + answer.OtherReading;
    if (!answer.Guess.empty()) guess = written + " \u2013 " + answer.Guess;
  }
  return h->PlaceNotFound;
}

// Whether the record leaves its zone to the place database: it gives
// neither a Julian day nor a zone (local mean time counts as one).
bool ZoneFromThePlace(TChunkHead& record)
{
  double offset = 0.0;
  if (GetAafB93Value(&record, 2).Ok() || AafZoneOffset(record, offset)) return false;
  return !IsLocalTimeZoneName(NormalizeText(record.GetZoneText(), kNormUpper | kNormTrimLeft | kNormTrimRight));
}

// A record whose zone the place database gives: named when nobody knows
// the zone there, or when the clocks there skipped its clock time or showed
// it twice.
void FindZoneOfPlace(THorBasis* h, int n, const std::string& name, TAafImportFindings& findings)
{
  if (!h) return;
  if (h->ZoneNotFound != 0) {
    findings.NoZone.emplace_back(n, name);
    return;
  }
  IAafPlaceLookup* lookup = AafPlaceLookup();
  if (!lookup || !h->IsPlaceKnown() || h->GetTime().GetTimeUnknown()) return;
  const COrt& place = h->GetOrt();
  const TAafPlaceAnswer answer =
      lookup->ZoneAtCoordinates(place.GetName(), place.CountryCode, place.GetLongitude(), place.GetLatitude(), h->GetTime());
  if (answer.ClockTimeAmbiguous) findings.ClockTimeAmbiguous.emplace_back(n, name);
}

// A date written with slashes whose day and month could change places and
// still make a date ("7/4/1980": 7 April, or 4 July as a program of the
// United States means it): the date followed by the reading taken and the
// other one; empty for any other date.
std::string SlashDateReadings(TChunkHead& record)
{
  const std::string text = TrimBlanks(record.EffectiveHead()->GetValue(4));
  if (text.find('/') == std::string::npos) return {};
  int day = 0, month = 0, year = 0;
  uint8_t calendar = 0;
  int32_t error = 0;
  bool twoDigitYear = false, gregorianChosen = false;
  ParseDateText(text, day, month, year, calendar, error, twoDigitYear, gregorianChosen, kStoredText);
  if (error != 0 || day == month || day > 12) return {};
  const auto date = [year](int d, int m) { return std::to_string(d) + "." + std::to_string(m) + "." + std::to_string(year); };
  return text + " \u2013 " + date(day, month) + ", nicht " + date(month, day);
}

// Each date of the record's data lines (the birth, the event, the members
// of a pair) that the calendar does not have, followed by the day it is
// read as ("29.2.1900 - 1.3.1900"); empty when every date is one.
std::string ImpossibleDates(TChunkHead& record)
{
  std::string text;
  std::function<void(TChunkHead*)> visit = [&](TChunkHead* head) {
    for (; head; head = head->NextSibling()) {
      if (const TAafDate date = ReadAafDate(head->GetValue(4)); !date.Impossible.empty()) {
        if (!text.empty()) text += ", ";
        text += date.Impossible + " \u2013 " + std::to_string(date.Day) + "." + std::to_string(date.Month) + "." +
                std::to_string(date.Year);
      }
      visit(head->FirstChild());
    }
  };
  record.GetHorKind();  // builds the record's tree
  visit(&record);
  return text;
}

std::string Section(const std::string& head, const std::vector<std::pair<int, std::string>>& entries)
{
  std::string text = head;
  for (const auto& [position, name] : entries) text += "\n" + std::to_string(position) + ": " + name;
  return text;
}

}  // namespace

TAafImportFindings FindUnsettledRecords(CAafDatei& file)
{
  TAafImportFindings findings;
  TAafFile* aaf = file.File();
  if (!aaf) return findings;
  for (int n = 0; n <= file.LastPosition(); ++n) {
    std::unique_ptr<TChunkHead> record = aaf->ReadRecord(file.GetRecordId(n));
    if (!record || CheckAafRecordContent(*record) != TAafRecordCheck::Sound) continue;
    const std::string first = record->GetAafVorname();
    const std::string surname = record->GetAafName();
    const std::string name = first.empty() ? surname : first + " " + surname;
    // The record's horoscope, made once for the checks that need it.
    std::unique_ptr<THorBasis> h;
    const std::function<THorBasis*()> horoscope = [&]() {
      if (!h) {
        SetHorFromAaf(h, *record);
        if (h) h->SetStored(1);
      }
      return h.get();
    };
    std::string ambiguity, guess;
    const int placeNotFound = PlaceNotFound(*record, horoscope, ambiguity, guess);
    if (placeNotFound == 1) findings.NoPlace.emplace_back(n, name);
    if (placeNotFound == 2) findings.NoPlaceClockAsUT.emplace_back(n, name);
    if (!ambiguity.empty()) findings.AmbiguousCountry.emplace_back(n, name + ": " + ambiguity);
    if (!guess.empty()) findings.PlaceGuessed.emplace_back(n, name + ": " + guess);
    if (JulianDayContradicts(*record)) findings.DayContradicts.emplace_back(n, name);
    if (ZoneFromThePlace(*record)) FindZoneOfPlace(horoscope(), n, name, findings);
    if (const std::string readings = SlashDateReadings(*record); !readings.empty())
      findings.SlashDate.emplace_back(n, name + ": " + readings);
    if (const std::string dates = ImpossibleDates(*record); !dates.empty())
      findings.ImpossibleDate.emplace_back(n, name + ": " + dates);
  }
  return findings;
}

std::string UnsettledRecordsMessage(const TAafImportFindings& findings, const std::string& fileTitle)
{
  std::string text;
  const auto add = [&text](const std::string& section) { text += (text.empty() ? "" : "\n\n") + section; };
  if (!findings.NoPlaceClockAsUT.empty())
    add(Section("Für diese Horoskope der Datei " + fileTitle +
                    " ist weder ein Ort noch eine Zeitzone bekannt (keine Koordinaten, Ort nicht im Atlas, keine "
                    "Zone); sie werden ohne Ort und Häuser berechnet, und ihre Uhrzeit gilt als Weltzeit (UT):",
                findings.NoPlaceClockAsUT));
  if (!findings.NoPlace.empty())
    add(Section("Für diese Horoskope der Datei " + fileTitle +
                       " ist kein Ort bekannt (keine Koordinaten, Ort nicht im Atlas); sie werden ohne Ort und "
                       "Häuser berechnet:",
                   findings.NoPlace));
  if (!findings.AmbiguousCountry.empty())
    add(Section("Bei diesen Horoskopen der Datei " + fileTitle +
                    " ist die Landesangabe mehrdeutig; sie werden mit dem Ort im zuerst genannten Land berechnet:",
                findings.AmbiguousCountry));
  if (!findings.PlaceGuessed.empty())
    add(Section("Bei diesen Horoskopen der Datei " + fileTitle +
                    " passt der Ortsname zu mehreren Orten oder nur zum Anfang eines Ortsnamens; sie werden mit dem "
                    "genannten Ort berechnet:",
                findings.PlaceGuessed));
  if (!findings.DayContradicts.empty()) {
    add(Section("Bei diesen Horoskopen der Datei " + fileTitle +
                        " passt der julianische Tag nicht zu Datum, Zeit und Zone; es gilt der julianische Tag:",
                    findings.DayContradicts));
  }
  if (!findings.NoZone.empty()) {
    if (!text.empty()) text += "\n\n";
    text += Section("Für diese Horoskope der Datei " + fileTitle +
                        " ist keine Zeitzone bekannt (Koordinaten ohne Zone, kein Ort des Atlas in der Nähe); ihre "
                        "Uhrzeit wird als Weltzeit gelesen:",
                    findings.NoZone);
  }
  if (!findings.ClockTimeAmbiguous.empty()) {
    if (!text.empty()) text += "\n\n";
    text += Section("Bei diesen Horoskopen der Datei " + fileTitle +
                        " gab es die Uhrzeit am Ort wegen einer Zeitumstellung zweimal oder gar nicht; es gilt die "
                        "Zeitzone vor der Umstellung:",
                    findings.ClockTimeAmbiguous);
  }
  if (!findings.SlashDate.empty())
    add(Section("Bei diesen Horoskopen der Datei " + fileTitle +
                    " lässt sich das Datum mit Schrägstrichen als Tag/Monat und als Monat/Tag lesen; es gilt "
                    "Tag/Monat:",
                findings.SlashDate));
  if (!findings.ImpossibleDate.empty())
    add(Section("Bei diesen Horoskopen der Datei " + fileTitle +
                    " steht ein Datum, das es im Kalender nicht gibt; es gilt der Tag, auf den es fällt:",
                findings.ImpossibleDate));
  return text;
}

void ReportCodePage(CAafDatei& file)
{
  TAafFile* aaf = file.File();
  if (!aaf) return;
  std::string text;
  if (!aaf->IsUtf8() && aaf->IsWin1252())
    text = "Die Datei " + file.GetFileTitle() + " ist in Windows-1252 geschrieben, nicht im OEM-Zeichensatz der "
           "AAF-Dateien. Sie wird so gelesen, und was in ihr gespeichert wird, wird ebenfalls in Windows-1252 "
           "geschrieben.";
  const std::vector<int>& other = aaf->RecordsInOtherCodePage();
  if (!other.empty()) {
    // The records as the list shows them.
    std::string list;
    for (int n = 0; n <= file.LastPosition(); ++n) {
      const int32_t id = file.GetRecordId(n);
      if (!std::binary_search(other.begin(), other.end(), id)) continue;
      std::unique_ptr<TChunkHead> record = aaf->ReadRecord(id);
      if (!record) continue;
      CheckAafRecordContent(*record);
      const std::string first = record->GetAafVorname();
      const std::string surname = record->GetAafName();
      list += "\n" + std::to_string(n) + ": " + (first.empty() ? surname : first + " " + surname);
    }
    const std::string page = aaf->IsWin1252() ? "in Windows-1252" : "im OEM-Zeichensatz";
    text += (text.empty() ? "" : "\n\n") + ("In der Datei " + file.GetFileTitle() + " sind diese Horoskope ") +
            (aaf->IsUtf8() ? "nicht in UTF-8 geschrieben wie die übrigen, sondern " + page
                           : "in UTF-8 geschrieben, die übrigen " + page) +
            "; sie werden so gelesen:" + list;
  }
  if (!text.empty()) ConfirmBox(text, mtInformation, mbOK);
}

void ReportUnsettledRecords(CAafDatei& file)
{
  const std::string message = UnsettledRecordsMessage(FindUnsettledRecords(file), file.GetFileTitle());
  if (!message.empty()) ConfirmBox(message, mtWarning, mbOK);
}
