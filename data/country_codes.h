#pragma once
// Country codes as other programs write them in exchange files, turned into
// the codes of the atlas.

#include <map>
#include <string>
#include <vector>

// The atlas's code of a country that a record gives in one of the common
// conventions: the atlas's own code ("D", "USA", "CH"), a two- or
// three-letter ISO code ("DE", "DEU"), "UK" for Great Britain, a code in
// brackets after a state or region ("NY (US)"), or a country code with a
// state code and its name ("USMA-Massachusetts"). A text that follows none
// of them comes back as it was given.
std::string AtlasCountryCode(const std::string& text);

// The names by which records give a country or a state instead of its code:
// the atlas's own (German) country names and the English and German names
// shipped beside the atlas (country_names.txt), and the state of each place
// of the United States and Canada that the atlas holds (place_states.txt).
class TCountryNames
{
public:
  // Reads the files of the atlas folder; what is missing stays unknown.
  // countryFile: the atlas's country file (CNT_QD.55).
  void Load(const std::string& countryFile);
  // The names of the atlas folder of that country file, read once.
  static const TCountryNames& Of(const std::string& countryFile);

  // The atlas's codes of a country name, a state's code ("USA-TX") of a
  // state's name, countries first ("Georgia": GE and USA-GA); none when the
  // name is none of them. Case, accents, blanks and punctuation do not
  // count.
  std::vector<std::string> CodesOfName(const std::string& name) const;
  // Whether the country has a state of that code ("USA", "TX").
  bool HasState(const std::string& country, const std::string& state) const;
  // The country's name as the atlas gives it (German), else its code.
  std::string CountryName(const std::string& country) const;
  // The state's name ("Indiana"), else its code.
  std::string StateName(const std::string& country, const std::string& state) const;
  // The state of the atlas place of that country at these coordinates (to
  // the arc minute); empty when the list names none there.
  std::string StateAt(const std::string& country, double longitude, double latitude) const;

private:
  std::multimap<std::string, std::string> m_codeOfName;   // folded name -> codes
  std::map<std::string, std::string> m_nameOfCode;   // code -> name shown
  std::multimap<std::string, std::pair<std::pair<int, int>, std::string>> m_placeStates;
};

// One way to read a record's country field: a country of the atlas and, when
// the field names one, a state or province of it.
struct TCountryReading {
  std::string Country;  // the atlas's code
  std::string State;    // "TX"; empty when the field names none
};

// The readings of a record's country field, the likelier first: a country
// or state name, a code in one of the conventions of AtlasCountryCode, a lone
// code of a state of the United States or a province of Canada ("TX", "QC").
// A two-letter code that is both a country and a state ("IN": India and
// Indiana) gives both readings, the country first. A field that is none of
// these gives one reading with the field as it stands; an empty field none.
std::vector<TCountryReading> CountryReadings(const std::string& text, const TCountryNames& names);
