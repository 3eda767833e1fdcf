// Settings files with lone CRs, overlong lines and odd bytes, changed, saved
// and read again. Whatever the file holds: no key or section name carries a
// line end, a written value reads back, a fresh read of the saved file sees
// what the writer saw, lines nobody touched stay as they were, and a second
// save of the same settings is byte-identical to the first.
//
// The inputs are seeded, so a failure repeats. In CTest the run is a few
// hundred inputs; DALVOS_FUZZ_SECONDS=<n> runs the same code for n seconds.
#include "core/ini_file.h"

#include "fuzz_budget.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using TView = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The faults this target was written for, and files as editors leave them.
const std::vector<std::string> kSeeds = {
    "[S]\n\rk=1\n",                       // a key read as "\rk"
    "[\rk=1\n[T]\r\nx=2\r\n",             // a key under a "[\r" header
    "[S]\r\nk=v\r",                        // a CR at the end of the last value
    "[S]\nk=1\r\nl=2\rm=3\n",              // mixed line ends
    "; Kommentar\r\n[Uhrparameter]\r\n  Ort = M\xFCnchen  \r\nLand=D\r\n\r\n[Fenster]\r\nLetzteDatei=C:\\DAT\\BEISPIEL.DAT\r\n",
    "\xEF\xBB\xBF[Verzeichnisse]\nHoroskopDateien=/home/ana/\xC5\x81\xC3\xB3" "d\xC5\xBA-\xD0\x93\xD0\xBE\xD1\x80\n",
    "\xEF\xBB\xBF[V]\nH=Gda\xC5\x84sk \xFF\xC3\n",  // marked UTF-8 with stray bytes
    "[A]\n[a]\nk=1\nK=2\n[A]\nz=3",        // sections and keys twice, no final line end
    "",
    "k=ohne Abschnitt\r\n=leer\r\n[\r\n]\r\n[x\r\n",
};

std::string Escaped(const std::string& s)
{
  std::string r;
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : s.substr(0, 400)) {
    if (c >= 32 && c < 127 && c != '\\') {
      r += static_cast<char>(c);
    } else {
      r += "\\x";
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  if (s.size() > 400) r += "... (" + std::to_string(s.size()) + " bytes)";
  return r;
}

class TInputs {
public:
  explicit TInputs(uint32_t seed) : Rng_(seed) {}

  size_t Pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(Rng_); }

  std::string File()
  {
    std::string s = kSeeds[Pick(kSeeds.size())];
    const size_t steps = 1 + Pick(6);
    for (size_t i = 0; i < steps; ++i) Mutate(s);
    return s;
  }

  // A section or key name the file format can hold.
  std::string Name()
  {
    static const std::vector<std::string> kParts = {"k", "K", "Ort", "ort", "Länge", "LÄNGE", "S", "Łódź",
                                                   "Гороскопы", "x-1", "Fenster", "a b", "ß", "é", "Z"};
    std::string n = kParts[Pick(kParts.size())];
    if (Pick(3) == 0) n += kParts[Pick(kParts.size())];
    return n;
  }

  // A value: any characters inside, none of blank, tab or line end at its ends.
  std::string Value()
  {
    static const std::vector<std::string> kChars = {
        "a", "Z", "0", " ", "\t", "\r", "\n", "=", ";", "[", "]", "\\", "ä", "ø", "€", "Ł", "Г", "\xF0\x9F\x9C\x81",
        std::string(1, '\0'), "\x7F", "\xC2\x81", "$", ",", "/"};
    std::string v = "v";
    const size_t n = Pick(4) == 0 ? 300 + Pick(3000) : Pick(20);
    for (size_t i = 0; i < n; ++i) v += kChars[Pick(kChars.size())];
    return v + "e";
  }

private:
  void Mutate(std::string& s)
  {
    static const std::vector<std::string> kTokens = {
        "\r", "\n", "\r\n", "\n\r", "\r\r", "[", "]", "=", ";", "[S]", "[S]\r", "[\r", "\rk=1", "k=", " = ", "\t",
        std::string(1, '\0'), "\xFF", "\xEF\xBB\xBF", "\xC3", "\xC3\xA4", "\xC5\x81", "\x1A", "k=v\r", "\x81\x8D"};
    switch (Pick(8)) {
    case 0:  // a byte flipped
      if (!s.empty()) s[Pick(s.size())] = static_cast<char>(Pick(256));
      break;
    case 1:
    case 2:  // a token inserted
      s.insert(Pick(s.size() + 1), kTokens[Pick(kTokens.size())]);
      break;
    case 3:  // a range deleted
      if (!s.empty()) s.erase(Pick(s.size()), Pick(32) + 1);
      break;
    case 4:  // a range repeated
      if (!s.empty()) {
        const std::string part = s.substr(Pick(s.size()), Pick(80) + 1);
        s.insert(Pick(s.size() + 1), part);
      }
      break;
    case 5:  // cut short
      s.resize(Pick(s.size() + 1));
      break;
    case 6:  // an overlong line
      s.insert(Pick(s.size() + 1), (Pick(2) ? "lang=" : "") + std::string(10000 + Pick(100000), 'x'));
      break;
    default:  // the byte-order mark put in front
      s.insert(0, "\xEF\xBB\xBF");
      break;
    }
  }

  std::mt19937 Rng_;
};

// A value as it reads back: line ends were written as blanks, the ends trimmed.
std::string ReadBackForm(std::string v)
{
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

TView ViewOf(TIniFile& ini)
{
  TView view;
  for (const std::string& section : ini.ReadSections()) view.emplace_back(section, ini.ReadSectionValues(section));
  return view;
}

bool HasLineEnd(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// One input through write, save and reread; an empty answer means it passed.
std::string CheckOne(const std::string& path, const std::string& bytes, TInputs& in)
{
  WriteBytes(path, bytes);
  const bool marked = bytes.rfind("\xEF\xBB\xBF", 0) == 0;

  // Something appended at the end keeps every byte that stood before it.
  if (!marked) {
    {
      TIniFile ini(path);
      ini.WriteString("Fuzz-Anhang", "k", "v");
      if (!ini.UpdateFile()) return "append: " + ini.LastError();
    }
    const std::string after = ReadBytes(path);
    if (after.compare(0, bytes.size(), bytes) != 0) return "appending changed earlier bytes";
    WriteBytes(path, bytes);
  }

  TIniFile ini(path);
  for (const auto& [section, lines] : ViewOf(ini)) {
    if (HasLineEnd(section)) return "section name with a line end";
    for (const std::string& key : ini.ReadSection(section))
      if (HasLineEnd(key)) return "key with a line end in [" + section + "]";
  }

  std::vector<std::pair<std::string, std::string>> written;  // section, key
  bool lastStands = false;  // the last key written was not deleted or erased since
  const size_t edits = 1 + in.Pick(8);
  for (size_t e = 0; e < edits; ++e) {
    const std::vector<std::string> sections = ini.ReadSections();
    std::string section = !sections.empty() && in.Pick(3) ? sections[in.Pick(sections.size())] : in.Name();
    if (section.empty() || section.find(']') != std::string::npos) section = in.Name();
    switch (in.Pick(10)) {
    case 0:
      ini.EraseSection(section);
      lastStands = false;
      continue;
    case 1: {
      const std::vector<std::string> keys = ini.ReadSection(section);
      if (!keys.empty()) ini.DeleteKey(section, keys[in.Pick(keys.size())]);
      lastStands = false;
      continue;
    }
    default: break;
    }
    const std::vector<std::string> keys = ini.ReadSection(section);
    std::string key = !keys.empty() && in.Pick(2) ? keys[in.Pick(keys.size())] : in.Name();
    if (key.empty() || key.find('=') != std::string::npos || key[0] == '[' || key[0] == ';') key = in.Name();
    const std::string value = in.Value();
    ini.WriteString(section, key, value);
    if (ini.ReadString(section, key, "<fehlt>") != ReadBackForm(value))
      return "written value does not read back in [" + section + "] " + key;
    written.emplace_back(section, key);
    lastStands = true;
  }
  if (!ini.UpdateFile()) return "save: " + ini.LastError();
  const TView saved = ViewOf(ini);
  const std::string first = ReadBytes(path);

  TIniFile again(path);
  if (ViewOf(again) != saved) return "a fresh read differs from what was saved";
  for (const auto& [section, key] : written)
    if (ini.ReadString(section, key, "<fehlt>") != again.ReadString(section, key, "<fehlt>"))
      return "value of [" + section + "] " + key + " differs after reading again";

  // The same settings saved a second time: not one byte changes.
  if (lastStands) {
    const auto& [section, key] = written.back();
    const std::string value = again.ReadString(section, key, "");
    again.WriteString(section, key, value + "-anders");
    again.WriteString(section, key, value);
    if (!again.UpdateFile()) return "second save: " + again.LastError();
    if (ReadBytes(path) != first) return "second save changed the file";
  }
  return {};
}

TEST(IniFuzz, SavedSettingsReadBackAndASecondSaveChangesNothing)
{
  TempHome home;
  const std::string path = home.File("fuzz.ini");
  const uint32_t seed = 4711;
  TInputs in(seed);
  dalvos_test::TFuzzBudget budget("INI fuzz", 300, 300, std::chrono::seconds(0));
  for (size_t count = 0; budget.More(static_cast<long>(count)); ++count) {
    // Every seed as it stands first, then mutations.
    const std::string bytes = count < kSeeds.size() ? kSeeds[count] : in.File();
    const std::string failure = CheckOne(path, bytes, in);
    ASSERT_TRUE(failure.empty()) << failure << "\n  input " << count << " (seed " << seed << "): \""
                                 << Escaped(bytes) << "\"";
  }
}

}  // namespace
