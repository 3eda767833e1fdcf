#pragma once
// The validators of the birth and event data of the data-entry form: names,
// source, date and time. Each works on the entry horoscope (entry_family.h):
// Load shows its value, Store takes the field's text into it (and refuses a
// text that does not parse, showing the old value again).
//
// Single-letter shortcuts: a field whose whole text is one letter reacts to
// it (upper-cased): "A" in a date is today, "Z" in a time the present time,
// "U" or "*" in a birth time an unknown time; "A", "L", "M", "S" in a birth
// time ask for the time from the AC, the Moon, the MC or the Sun.
//
// Partners are linked with SetPartner under these roles.

#include "core/ui/validate_support.h"

class CValidHaussystem;
class CValidZeitzone;

enum TPartnerRole : int {
  prDate = 1,
  prZone = 2,
  prLongitude = 3,
  prLatitude = 4,
  prCountry = 5,
  prSize = 6,
  prHouseSystem = 7,
  prOtherName = 12,
};

// --- Names and source ----------------------------------------------------------

class CValidNachname : public CValidName {
public:
  using CValidName::CValidName;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

// With a radix the hint offers "alle Felder löschen" (command 1070), which
// has the form clear every field.
class CValidVorname : public CValidName {
public:
  using CValidName::CValidName;
  std::string GetHint() override;
  void Command(int id, int value) override;
  void Load() override;
  bool Store() override;
};

// The name template of the clock parameters, on an editable combo box.
class CValidUhrName : public CValidBasis {
public:
  explicit CValidUhrName(QWidget* comboBox);
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

// The planet of the TSH kind: Sonne to Pluto and Rahu.
class CValidTshName : public CValidBasis {
public:
  explicit CValidTshName(QWidget* comboBox);
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

class CValidQuelle : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

// --- Dates (on the date edit) ---------------------------------------------------

class CValidDatum : public CValidBasis {
public:
  explicit CValidDatum(QWidget* dateEdit);
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
  void TextChanged(bool& advance) override;
};

// The event date of a derived kind: an age in years, or a date.
class CValidEreignisDatum : public CValidDatum {
public:
  using CValidDatum::CValidDatum;
  std::string GetHint() override;
  bool Store() override;
};

class CValidLunarDatum : public CValidEreignisDatum {
public:
  using CValidEreignisDatum::CValidEreignisDatum;
  bool Store() override;
};

// A date, a year or "#" and the number of the solar return.
class CValidSolarDatum : public CValidDatum {
public:
  using CValidDatum::CValidDatum;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

class CValidPersonarDatum : public CValidDatum {
public:
  using CValidDatum::CValidDatum;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
  void TextChanged(bool& advance) override;
  void Finish() override;
};

// --- Times ------------------------------------------------------------------------

class CValidEreignisZeit : public CValidBasis {
public:
  explicit CValidEreignisZeit(QWidget* edit);
  std::string GetHint() override;
  // Also makes the settings' clock time a copy of the own time.
  void Load() override;
  bool Store() override;
  void TextChanged(bool& advance) override;
  void SetPartner(CValidBasis* partner, int role) override;

  CValidBasis* DatePartner = nullptr;
  CValidZeitzone* ZonePartner = nullptr;
  CValidHaussystem* HousePartner = nullptr;

protected:
  void LoadTime();
  // The "Z" shortcut: the present time of day.
  void TakeTimeNow(bool& advance);
};

// The birth time, with the unknown time and the time from a position.
class CValidZeit : public CValidEreignisZeit {
public:
  using CValidEreignisZeit::CValidEreignisZeit;
  std::string GetHint() override;
  void Load() override;
  void TextChanged(bool& advance) override;

protected:
  void EnablePartners(bool enabled);
  void SetTimeUnknown(bool zoneEnabled);
};

// The time of a heliocentric radix: its zone stays free with an unknown time.
class CValidHelioZeit : public CValidZeit {
public:
  using CValidZeit::CValidZeit;
  std::string GetHint() override;
  void TextChanged(bool& advance) override;
};
