/*
 * Turns the country field of a record into the atlas's country code and, where the field names
 * one, a state. CodeReadings works from the spelling alone: it peels a state and the letters of
 * the code out of the text and looks them up in two constant tables. TCountryNames adds what needs
 * the atlas folder: names to codes, codes to names, and coordinates to states, all filled by Load
 * and only read afterwards. CountryReadings joins the two and asks the names first. Countries and
 * states share the same maps; a state's key is the country code, a dash and the state code, as in
 * "USA-TX".
 */
#include "data/country_codes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "core/data_dirs.h"
#include "core/text_services.h"

namespace {

// One row of the two constant tables below. What Key and Value hold depends on the table: alpha-3
// to alpha-2 in the first, alpha-2 to the vehicle sign in the second. The views point at string
// literals, so they stay valid for the whole run.
struct TCodePair {
  std::string_view Key;
  std::string_view Value;
};

// ISO 3166-1: the alpha-3 code of every country with its alpha-2 code
// (from Debian's iso-codes), in the order of the alpha-3 codes.
constexpr TCodePair kAlpha3[] = {
    {"ABW", "AW"}, {"AFG", "AF"}, {"AGO", "AO"}, {"AIA", "AI"}, {"ALA", "AX"}, {"ALB", "AL"}, {"AND", "AD"},
    {"ARE", "AE"}, {"ARG", "AR"}, {"ARM", "AM"}, {"ASM", "AS"}, {"ATA", "AQ"}, {"ATF", "TF"}, {"ATG", "AG"},
    {"AUS", "AU"}, {"AUT", "AT"}, {"AZE", "AZ"}, {"BDI", "BI"}, {"BEL", "BE"}, {"BEN", "BJ"}, {"BES", "BQ"},
    {"BFA", "BF"}, {"BGD", "BD"}, {"BGR", "BG"}, {"BHR", "BH"}, {"BHS", "BS"}, {"BIH", "BA"}, {"BLM", "BL"},
    {"BLR", "BY"}, {"BLZ", "BZ"}, {"BMU", "BM"}, {"BOL", "BO"}, {"BRA", "BR"}, {"BRB", "BB"}, {"BRN", "BN"},
    {"BTN", "BT"}, {"BVT", "BV"}, {"BWA", "BW"}, {"CAF", "CF"}, {"CAN", "CA"}, {"CCK", "CC"}, {"CHE", "CH"},
    {"CHL", "CL"}, {"CHN", "CN"}, {"CIV", "CI"}, {"CMR", "CM"}, {"COD", "CD"}, {"COG", "CG"}, {"COK", "CK"},
    {"COL", "CO"}, {"COM", "KM"}, {"CPV", "CV"}, {"CRI", "CR"}, {"CUB", "CU"}, {"CUW", "CW"}, {"CXR", "CX"},
    {"CYM", "KY"}, {"CYP", "CY"}, {"CZE", "CZ"}, {"DEU", "DE"}, {"DJI", "DJ"}, {"DMA", "DM"}, {"DNK", "DK"},
    {"DOM", "DO"}, {"DZA", "DZ"}, {"ECU", "EC"}, {"EGY", "EG"}, {"ERI", "ER"}, {"ESH", "EH"}, {"ESP", "ES"},
    {"EST", "EE"}, {"ETH", "ET"}, {"FIN", "FI"}, {"FJI", "FJ"}, {"FLK", "FK"}, {"FRA", "FR"}, {"FRO", "FO"},
    {"FSM", "FM"}, {"GAB", "GA"}, {"GBR", "GB"}, {"GEO", "GE"}, {"GGY", "GG"}, {"GHA", "GH"}, {"GIB", "GI"},
    {"GIN", "GN"}, {"GLP", "GP"}, {"GMB", "GM"}, {"GNB", "GW"}, {"GNQ", "GQ"}, {"GRC", "GR"}, {"GRD", "GD"},
    {"GRL", "GL"}, {"GTM", "GT"}, {"GUF", "GF"}, {"GUM", "GU"}, {"GUY", "GY"}, {"HKG", "HK"}, {"HMD", "HM"},
    {"HND", "HN"}, {"HRV", "HR"}, {"HTI", "HT"}, {"HUN", "HU"}, {"IDN", "ID"}, {"IMN", "IM"}, {"IND", "IN"},
    {"IOT", "IO"}, {"IRL", "IE"}, {"IRN", "IR"}, {"IRQ", "IQ"}, {"ISL", "IS"}, {"ISR", "IL"}, {"ITA", "IT"},
    {"JAM", "JM"}, {"JEY", "JE"}, {"JOR", "JO"}, {"JPN", "JP"}, {"KAZ", "KZ"}, {"KEN", "KE"}, {"KGZ", "KG"},
    {"KHM", "KH"}, {"KIR", "KI"}, {"KNA", "KN"}, {"KOR", "KR"}, {"KWT", "KW"}, {"LAO", "LA"}, {"LBN", "LB"},
    {"LBR", "LR"}, {"LBY", "LY"}, {"LCA", "LC"}, {"LIE", "LI"}, {"LKA", "LK"}, {"LSO", "LS"}, {"LTU", "LT"},
    {"LUX", "LU"}, {"LVA", "LV"}, {"MAC", "MO"}, {"MAF", "MF"}, {"MAR", "MA"}, {"MCO", "MC"}, {"MDA", "MD"},
    {"MDG", "MG"}, {"MDV", "MV"}, {"MEX", "MX"}, {"MHL", "MH"}, {"MKD", "MK"}, {"MLI", "ML"}, {"MLT", "MT"},
    {"MMR", "MM"}, {"MNE", "ME"}, {"MNG", "MN"}, {"MNP", "MP"}, {"MOZ", "MZ"}, {"MRT", "MR"}, {"MSR", "MS"},
    {"MTQ", "MQ"}, {"MUS", "MU"}, {"MWI", "MW"}, {"MYS", "MY"}, {"MYT", "YT"}, {"NAM", "NA"}, {"NCL", "NC"},
    {"NER", "NE"}, {"NFK", "NF"}, {"NGA", "NG"}, {"NIC", "NI"}, {"NIU", "NU"}, {"NLD", "NL"}, {"NOR", "NO"},
    {"NPL", "NP"}, {"NRU", "NR"}, {"NZL", "NZ"}, {"OMN", "OM"}, {"PAK", "PK"}, {"PAN", "PA"}, {"PCN", "PN"},
    {"PER", "PE"}, {"PHL", "PH"}, {"PLW", "PW"}, {"PNG", "PG"}, {"POL", "PL"}, {"PRI", "PR"}, {"PRK", "KP"},
    {"PRT", "PT"}, {"PRY", "PY"}, {"PSE", "PS"}, {"PYF", "PF"}, {"QAT", "QA"}, {"REU", "RE"}, {"ROU", "RO"},
    {"RUS", "RU"}, {"RWA", "RW"}, {"SAU", "SA"}, {"SDN", "SD"}, {"SEN", "SN"}, {"SGP", "SG"}, {"SGS", "GS"},
    {"SHN", "SH"}, {"SJM", "SJ"}, {"SLB", "SB"}, {"SLE", "SL"}, {"SLV", "SV"}, {"SMR", "SM"}, {"SOM", "SO"},
    {"SPM", "PM"}, {"SRB", "RS"}, {"SSD", "SS"}, {"STP", "ST"}, {"SUR", "SR"}, {"SVK", "SK"}, {"SVN", "SI"},
    {"SWE", "SE"}, {"SWZ", "SZ"}, {"SXM", "SX"}, {"SYC", "SC"}, {"SYR", "SY"}, {"TCA", "TC"}, {"TCD", "TD"},
    {"TGO", "TG"}, {"THA", "TH"}, {"TJK", "TJ"}, {"TKL", "TK"}, {"TKM", "TM"}, {"TLS", "TL"}, {"TON", "TO"},
    {"TTO", "TT"}, {"TUN", "TN"}, {"TUR", "TR"}, {"TUV", "TV"}, {"TWN", "TW"}, {"TZA", "TZ"}, {"UGA", "UG"},
    {"UKR", "UA"}, {"UMI", "UM"}, {"URY", "UY"}, {"USA", "US"}, {"UZB", "UZ"}, {"VAT", "VA"}, {"VCT", "VC"},
    {"VEN", "VE"}, {"VGB", "VG"}, {"VIR", "VI"}, {"VNM", "VN"}, {"VUT", "VU"}, {"WLF", "WF"}, {"WSM", "WS"},
    {"YEM", "YE"}, {"ZAF", "ZA"}, {"ZMB", "ZM"}, {"ZWE", "ZW"},

};

// The countries whose atlas code is the distinguishing sign of their
// vehicles rather than the alpha-2 code; the atlas generator chooses them
// (tools/atlas/build_atlas.py), and these must follow it.
constexpr TCodePair kVehicleSigns[] = {
    {"AT", "A"},  {"AU", "AUS"}, {"BE", "B"},   {"CA", "CDN"}, {"DE", "D"},  {"ES", "E"},   {"FI", "FIN"},
    {"FR", "F"},  {"HU", "H"},   {"IE", "IRL"}, {"IN", "IND"}, {"IT", "I"},  {"JP", "J"},   {"LI", "FL"},
    {"LU", "L"},  {"MT", "M"},   {"MX", "MEX"}, {"NO", "N"},   {"PT", "P"},  {"RU", "RUS"}, {"SE", "S"},
    {"SI", "SLO"}, {"SM", "RSM"}, {"US", "USA"}, {"VA", "V"},
};

// Searches the Key column from front to back and gives null when no row matches. The comparison is
// exact, so callers pass capitals. The pointer leads into a constant table and needs no release.
const TCodePair* Find(const TCodePair* first, const TCodePair* last, std::string_view key)
{
  const TCodePair* it = std::find_if(first, last, [key](const TCodePair& p) { return p.Key == key; });
  return it == last ? nullptr : it;
}

// Looks in the Value column of kAlpha3, which thus serves as the list of valid alpha-2 codes as
// well.
bool IsAlpha2(std::string_view code)
{
  return std::any_of(std::begin(kAlpha3), std::end(kAlpha3), [code](const TCodePair& p) { return p.Value == code; });
}

bool IsVehicleSign(std::string_view code)
{
  return std::any_of(std::begin(kVehicleSigns), std::end(kVehicleSigns),
                     [code](const TCodePair& p) { return p.Value == code; });
}

// The atlas's code of an alpha-2 code.
std::string OfAlpha2(std::string_view alpha2)
{
  // "DE" has a row and becomes "D"; "CH" has none and is its own atlas code.
  const TCodePair* sign = Find(std::begin(kVehicleSigns), std::end(kVehicleSigns), alpha2);
  return std::string(sign ? sign->Value : alpha2);
}

std::string Upper(std::string text)
{
  // The cast is needed because toupper is undefined for negative values, which bytes beyond ASCII
  // have where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Trimmed(const std::string& text)
{
  const size_t first = text.find_first_not_of(" \t");
  // A text of blanks alone ends here: substr would throw with npos as its start.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The letters of a name, upper case, accents folded: "Österreich" and
// "OESTERREICH", "U.S.A." and "USA" are one name.
std::string FoldedName(const std::string& text)
{
  const std::string folded = FoldAccentsToAscii(text);
  std::string out;
  for (size_t i = 0; i < folded.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(folded[i]);
    // Blanks, digits, punctuation and bytes beyond ASCII drop out, so "St. Lucia" becomes
    // "STLUCIA". Stored names and the names asked for both pass through here; a change to the
    // folding must reach both sides or lookups miss.
    if (std::isalpha(c) && c < 128)
      out += static_cast<char>(std::toupper(c));
    else if (c == 0xC3 && i + 1 < folded.size() && static_cast<unsigned char>(folded[i + 1]) == 0x9F) {
      // The bytes 0xC3 0x9F are the UTF-8 form of "ß". It grows into two letters, and the extra
      // step passes over its second byte.
      out += "SS";
      ++i;
    }
  }
  return out;
}

std::string DirectoryOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  // The slash stays on, so a file name can be appended directly. A path without a slash gives an
  // empty folder, and names then resolve against the current directory.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The lines of a text file beside the atlas, else of the shipped one.
std::vector<std::string> AtlasTextLines(const std::string& folder, const std::string& name)
{
  std::ifstream in(folder + name, std::ios::binary);
  // The shipped file stands in only when the one beside the atlas cannot be opened; the two are
  // never merged. If neither opens, the loop below reads nothing and the result is empty.
  if (!in) in.open(ResourceFolder() + "atlas/" + name, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // The carriage return goes before the test for an empty line, so that a blank line with a
    // Windows ending is skipped too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// Splits at tabs and keeps empty fields. Even an empty line gives one field, so callers may use
// element 0 without checking the size.
std::vector<std::string> Fields(const std::string& line)
{
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) out.push_back(line.substr(at, tab - at));
  out.push_back(line.substr(at));
  return out;
}

// The readings of a field written as a code. With names, a two-letter code
// is also read as the code of a state of the United States or a province
// of Canada, and a state before a bracketed country or after a country code
// is kept.
std::vector<TCountryReading> CodeReadings(const std::string& text, const TCountryNames* names)
{
  std::string code = Upper(Trimmed(text));
  // "U.S.A.", "U.K.": the letters without their dots.
  if (code.find('.') != std::string::npos &&
      std::all_of(code.begin(), code.end(), [](char c) { return c == '.' || (c >= 'A' && c <= 'Z'); }))
    code.erase(std::remove(code.begin(), code.end(), '.'), code.end());
  std::string state;
  // "NY (US)": the country stands in brackets after the state.
  const size_t open = code.rfind('(');
  // Without a closing bracket after the last opening one, the text is not taken apart here, and
  // the cut at the first non-letter below decides.
  const size_t close = open == std::string::npos ? std::string::npos : code.find(')', open);
  if (close != std::string::npos) {
    state = Trimmed(code.substr(0, open));
    code = Trimmed(code.substr(open + 1, close - open - 1));
  }
  // "USMA-Massachusetts": the letters before the name.
  const size_t letters = std::find_if(code.begin(), code.end(), [](char c) { return c < 'A' || c > 'Z'; }) -
                         code.begin();
  // Everything from the first character that is not a capital letter is cut off: "D-80331" leaves
  // "D", "USMA-MASSACHUSETTS" leaves "USMA".
  code.resize(letters);
  if (code.empty()) return {{text, {}}};

  // A country code followed by the code of a state or province.
  if (code.size() == 4 && IsAlpha2(code.substr(0, 2))) {
    // "USMA" splits into the state "MA" and the code "US", which becomes "USA" below. This split
    // replaces a state taken from before a bracket.
    state = code.substr(2);
    code.resize(2);
  }
  std::string country;
  // The atlas's own signs pass unchanged, while ISO codes go through OfAlpha2: "DEU" gives "DE"
  // and then "D". "UK" stands in neither table and needs a case of its own. A code that fits no
  // case leaves the country empty.
  if (IsVehicleSign(code))
    country = code;
  else if (code == "UK")
    country = "GB";
  else if (code.size() == 2 && IsAlpha2(code))
    country = OfAlpha2(code);
  else if (code.size() == 3)
    if (const TCodePair* p = Find(std::begin(kAlpha3), std::end(kAlpha3), code)) country = OfAlpha2(p->Value);

  std::vector<TCountryReading> readings;
  // A state is kept only when the names know it for this country; otherwise the country stands
  // alone. Without names the state is always dropped.
  if (!country.empty())
    readings.push_back({country, names && names->HasState(country, state) ? state : std::string()});
  // A state already split off means that the two letters were meant as a country, so "NY (US)"
  // gets no second reading. "IN" gets India first and then Indiana, provided the names hold
  // "USA-IN".
  if (names && code.size() == 2 && state.empty())
    for (const char* withStates : {"USA", "CDN"})
      if (names->HasState(withStates, code)) readings.push_back({withStates, code});
  // The list is never left empty; AtlasCountryCode takes its front without a check.
  if (readings.empty()) readings.push_back({text, {}});
  return readings;
}

}  // namespace

// Passing no names leaves out the states, so this works without any atlas file loaded.
std::string AtlasCountryCode(const std::string& text) { return CodeReadings(text, nullptr).front().Country; }

void TCountryNames::Load(const std::string& countryFile)
{
  *this = TCountryNames();
  // The atlas's own names: records of a code of four characters and a name
  // of at most 108 (OEM code page).
  constexpr size_t kRecord = 113;
  // Only whole records count: a shorter rest at the end fails the read and ends the loop, as does
  // a file that cannot be opened.
  std::ifstream in(countryFile, std::ios::binary);
  for (char rec[kRecord]; in.read(rec, kRecord);) {
    const std::string code = Trimmed(std::string(rec, 4));
    // A length past the record's name field is a damaged record: its name
    // is not taken.
    const size_t length = static_cast<unsigned char>(rec[4]);
    const std::string name =
        length > kRecord - 5 ? std::string() : TrimBlanksRight(OemToAnsiStr(std::string_view(rec + 5, length)));
    if (code.empty()) continue;
    // The first entry for a code wins, here and in the loop below. The atlas's file must therefore
    // be read before country_names.txt, or the shipped names would replace the atlas's for
    // display.
    m_nameOfCode.emplace(code, name.empty() ? code : name);
    if (!name.empty()) m_codeOfName.emplace(FoldedName(name), code);
  }
  const std::string folder = DirectoryOf(countryFile);
  for (const std::string& line : AtlasTextLines(folder, "country_names.txt")) {
    const std::vector<std::string> f = Fields(line);
    // A name without any letter would be filed under the empty key and match every other text that
    // folds to nothing.
    if (f.size() < 2 || f[0].empty() || FoldedName(f[1]).empty()) continue;
    m_codeOfName.emplace(FoldedName(f[1]), f[0]);
    // The first name of a state is the one shown; a country keeps the
    // atlas's.
    m_nameOfCode.emplace(f[0], f[1]);
  }
  for (const std::string& line : AtlasTextLines(folder, "place_states.txt")) {
    const std::vector<std::string> f = Fields(line);
    const size_t dash = f[0].find('-');
    if (f.size() < 3 || dash == std::string::npos) continue;
    // The key is the country before the dash; the value holds longitude and latitude in whole arc
    // minutes, then the state code. StateAt relies on this order and unit.
    m_placeStates.emplace(f[0].substr(0, dash),
                          std::make_pair(std::make_pair(std::atoi(f[1].c_str()), std::atoi(f[2].c_str())),
                                         f[0].substr(dash + 1)));
  }
}

const TCountryNames& TCountryNames::Of(const std::string& countryFile)
{
  // Entries of a std::map do not move when others are added, so references handed out earlier stay
  // valid. Files changed after the first call are not read again for the same path.
  static std::map<std::string, TCountryNames> loaded;
  auto [it, added] = loaded.try_emplace(countryFile);
  if (added) it->second.Load(countryFile);
  return it->second;
}

std::vector<std::string> TCountryNames::CodesOfName(const std::string& name) const
{
  // The same name may come from the atlas and from the shipped list with the same code, so a code
  // already collected is not added twice. The partition below is stable: among countries, and
  // among states, the order of loading remains.
  std::vector<std::string> codes;
  const auto [first, last] = m_codeOfName.equal_range(FoldedName(name));
  for (auto it = first; it != last; ++it)
    if (std::find(codes.begin(), codes.end(), it->second) == codes.end()) codes.push_back(it->second);
  // The countries before the states.
  std::stable_partition(codes.begin(), codes.end(),
                        [](const std::string& code) { return code.find('-') == std::string::npos; });
  return codes;
}

bool TCountryNames::HasState(const std::string& country, const std::string& state) const
{
  // States are found in the map of shown names, under keys such as "USA-TX". An empty state is
  // refused before the lookup.
  return !state.empty() && m_nameOfCode.count(country + "-" + state) != 0;
}

std::string TCountryNames::CountryName(const std::string& country) const
{
  const auto it = m_nameOfCode.find(country);
  return it == m_nameOfCode.end() ? country : it->second;
}

std::string TCountryNames::StateName(const std::string& country, const std::string& state) const
{
  const auto it = m_nameOfCode.find(country + "-" + state);
  return it == m_nameOfCode.end() ? state : it->second;
}

std::string TCountryNames::StateAt(const std::string& country, double longitude, double latitude) const
{
  // Degrees become rounded arc minutes as in the list: 10.51 gives 630.6 and so 631. A place
  // matches when each coordinate differs by at most one minute, here 630 to 632, which absorbs
  // rounding. Of several matches the one loaded first wins.
  const int lon = static_cast<int>(std::lround(longitude * 60));
  const int lat = static_cast<int>(std::lround(latitude * 60));
  const auto [first, last] = m_placeStates.equal_range(country);
  for (auto it = first; it != last; ++it)
    if (std::abs(it->second.first.first - lon) <= 1 && std::abs(it->second.first.second - lat) <= 1)
      return it->second.second;
  return {};
}

std::vector<TCountryReading> CountryReadings(const std::string& text, const TCountryNames& names)
{
  // An empty or blank field gives no reading at all, unlike an unknown text, which comes back as
  // one reading.
  if (Trimmed(text).empty()) return {};
  // A name before any code: "Chad" is a country, not Switzerland with a
  // state "AD".
  std::vector<TCountryReading> readings;
  for (const std::string& code : names.CodesOfName(text)) {
    // The dash tells a state from a country: "USA-GA" is split into "USA" and "GA", while "GE" has
    // no dash and stays whole.
    const size_t dash = code.find('-');
    if (dash == std::string::npos)
      readings.push_back({code, {}});
    else
      readings.push_back({code.substr(0, dash), code.substr(dash + 1)});
  }
  return readings.empty() ? CodeReadings(text, &names) : readings;
}
