/*
 * Builds horoscope data files in memory for tests and gives them a shared fixture. Person and
 * People make records, Bytes joins them into the contents of a file, and Records cuts such
 * contents back into single records for comparison. Radix makes a live horoscope object instead,
 * and OpenDat opens a file that the test has already written.
 */
#pragma once
// Data files built record by record for the tests of the horoscope files.
#include "calc/horoscope.h"
#include "calc/horoscope_record.h"
#include "calc/kinds/kind_factory.h"
#include "core/dialogs.h"
#include "core/julian.h"
#include "data/dat_file.h"

#include "temp_folder_fixture.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

class HorFileTest : public TTempFolderTest {
protected:
  TScriptedDialogScope dialogs_;

  ~HorFileTest() override
  {
    // Clears both hooks before the members and the base fixture are destroyed, so that a fault set
    // by one test cannot reach the next.
    SetSaveFaultHook(nullptr);
    SetRecordWriteFaultHook(nullptr);
  }

  // A well-formed radix record of a person.
  static TARec Person(const std::string& first, const std::string& surname, int year = 1960, int noteNumber = 0)
  {
    TArecData d;
    d.First = first;
    d.Surname = surname;
    d.Place = "Wien";
    d.Country = "A";
    d.Zone = "MEZ";
    d.DayJd = DateToJD(1, 1, year, CalendarOfDate(1, 1, year));
    d.BirthDayJd = d.DayJd;
    d.LocalYear = year;
    d.LocalMonth = 1;
    d.LocalDay = 1;
    d.LocalHour = 12.0;
    // MEZ is one hour ahead of UT, so 12.0 local is 11.0 here; change the two together.
    d.UtHour = 11.0;
    d.HouseSystem = 1;
    d.NoteNumber = static_cast<std::uint16_t>(noteNumber);
    TARec rec;
    StoreArecData(d, rec);
    return rec;
  }

  // A radix of a moment that the ephemeris covers.
  static std::unique_ptr<THorBasis> Radix(const std::string& first, const std::string& surname)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames(first, surname);
    h->GetOrt().SetLongitude(16.37);
    h->GetOrt().SetLatitude(48.21);
    // 1 January 2000, 18:00: Julian days begin at noon, and 2451545.0 is noon of that day.
    h->GetTime().SetJulianDay(2451545.25);
    h->SetStored(0);
    return h;
  }

  static std::string Bytes(const TARec& rec) { return std::string(rec.Bytes.begin(), rec.Bytes.end()); }
  static std::string Bytes(const std::vector<TARec>& recs)
  {
    std::string out;
    for (const TARec& r : recs) out += Bytes(r);
    return out;
  }
  // The records of a file's bytes, each as its 340 bytes.
  static std::vector<std::string> Records(const std::string& bytes)
  {
    std::vector<std::string> out;
    // An incomplete record at the end is dropped: 700 bytes give two records, and the last 20
    // bytes are ignored.
    for (size_t i = 0; i + kARecSize <= bytes.size(); i += kARecSize) out.push_back(bytes.substr(i, kARecSize));
    return out;
  }

  // n persons named "Vorname<i> Name<i>".
  static std::vector<TARec> People(int n)
  {
    std::vector<TARec> recs;
    for (int i = 0; i < n; ++i)
      recs.push_back(Person("Vorname" + std::to_string(i), "Name" + std::to_string(i), 1900 + i % 200));
    return recs;
  }

  std::unique_ptr<CDatDatei> OpenDat(const std::string& path)
  {
    auto f = std::make_unique<CDatDatei>();
    // A failed open marks the test as failed but still returns the object, never null.
    EXPECT_TRUE(f->Open(path, 0));
    return f;
  }

  static bool IsRoot() { return geteuid() == 0; }
};
