/*
 * Turns style definitions written as key=value items into stored lines, "S" plus a number and the
 * items, and turns those lines into RTF words. DefineStyle normalises and resolves a definition
 * and stores its line; SelectStyle finds a line by name, sets the current definition, next style
 * and values, and has Words build the text. Header and footer lines share the list with the styles
 * and differ by their first letter. Base styles are read from the list at selection time, so
 * redefining a base changes the styles built on it. TSepString edits the same item syntax, but
 * empty items keep their places there.
 */
#include "data/rtf_styles.h"

#include "core/markup_rtf.h"
#include "core/parse.h"
#include "core/text_services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Changes ASCII letters alone; all other bytes, such as those of accented letters, pass through as
// they are.
std::string Upper(std::string s)
{
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Yields at least one item, even for an empty text, and keeps empty ones: "A;B;" gives "A", "B"
// and "". Code that walks the result has to expect empty items.
std::vector<std::string> SplitItems(const std::string& text)
{
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t p = text.find(';', start);
    if (p == std::string::npos) {
      items.push_back(text.substr(start));
      return items;
    }
    items.push_back(text.substr(start, p - start));
    start = p + 1;
  }
}

std::string ItemValue(const std::string& item)
{
  // A bare key and a key with nothing after '=' both give an empty value, so presence has to be
  // learned from FindValue's found flag.
  const size_t eq = item.find('=');
  return eq == std::string::npos ? std::string() : item.substr(eq + 1);
}

// Stored form: the items that are not empty, each followed by ';', so that
// "NAME=x;" finds a name exactly.
std::string JoinItems(const std::vector<std::string>& items)
{
  std::string out;
  for (const std::string& i : items)
    if (!i.empty()) out += i + ";";
  return out;
}

bool IsNumber(const std::string& s)
{
  // A sign, a blank or an empty text fails, so atoi sees nothing but digits once this has passed.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of the first item with the key; found tells whether there is one.
std::string FindValue(const std::vector<std::string>& items, const std::string& key, bool& found)
{
  for (const std::string& i : items)
    if (!i.empty() && SepItemKey(i) == key) {
      found = true;
      return ItemValue(i);
    }
  found = false;
  return {};
}

// The key must already have the form SepItemKey gives; otherwise the comparison misses and a
// second item is appended. The first match is replaced in place, which keeps the order of the
// items.
void SetItemValue(std::vector<std::string>& items, const std::string& key, const std::string& value)
{
  for (std::string& i : items)
    if (!i.empty() && SepItemKey(i) == key) {
      i = key + "=" + value;
      return;
    }
  items.push_back(key + "=" + value);
}

int LineNumber(const std::string& line)
{
  const size_t eq = line.find('=');
  // In "S12=NAME=X;" the first '=' is at index 3, so substr(1, 2) gives "12". The line must not be
  // empty, because substr(1) throws on an empty string.
  return std::atoi(line.substr(1, eq == std::string::npos ? std::string::npos : eq - 1).c_str());
}

std::string LineItems(const std::string& line)
{
  const size_t eq = line.find('=');
  // Cuts at the first '=', which ends the line number; later ones belong to the items.
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

bool IsLengthKey(const std::string& key)
{
  static const char* const kKeys[] = {"FI", "LI", "RI", "SB", "SA", "TAB", "TABC", "TABR", "TABDEC",
                                      "FRAMEDIST", "LINEWIDTH"};
  return std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; });
}

// One item of a definition in its stored form; empty when unreadable.
std::string NormaliseItem(const std::string& item)
{
  const std::string key = SepItemKey(item);
  std::string value = TrimBlanks(ItemValue(item));
  // Each pair of blanks becomes one blank in a single pass, so "a  b" turns into "a b" and four
  // blanks into two.
  if (const size_t p = value.find("  "); p != std::string::npos) {
    std::string once;
    for (size_t i = 0; i < value.size(); ++i) {
      once += value[i];
      if (value[i] == ' ' && i + 1 < value.size() && value[i + 1] == ' ') ++i;
    }
    value = once;
  }
  std::string v;
  if (IsLengthKey(key)) {
    bool error = false;
    // A bare number counts as twips here, so a value already in twips survives the way through
    // centimetres: 240 / 567 * 567 is 240 again. "12pt" gives 12 / 28.35 cm, and times 567 that is
    // also 240.
    const double cm = ParseLengthCm(value, 3, error);
    if (error) return {};
    v = std::to_string(LengthToTwips(1, cm));
  } else if (key == "FONTSIZE") {
    int32_t error = 0;
    const double points = StrToFloatChecked(value, kCheckNoLowerBound | kCheckNoUpperBound, error, 0, 0);
    if (error != 0 || value.empty()) return {};
    // Goes from points to twips and then to half-points, rounding both times: 14 becomes 280 and
    // then 28, and 10.5 becomes 210 and then 21. Words writes the result straight after \fs.
    v = std::to_string(static_cast<int>(std::nearbyint(std::nearbyint(points * 20) / 10)));
  } else if (key == "ALIGN") {
    // The one-letter results are the letters Words puts after \q. "PRE" stays a whole word, which
    // Words recognises by its length and leaves out of the RTF.
    const std::string u = Upper(value);
    if (u == "RIGHT" || u == "R") v = "r";
    else if (u == "LEFT") v = "l";
    else if (u == "BLOCK" || u == "J") v = "j";
    else if (u == "CENTER" || u == "C") v = "c";
    else if (u == "PRE") v = "PRE";
    else return {};
  } else if (key == "FRAME") {
    const std::string u = Upper(value);
    if (u == "SINGLE") v = "1";
    else if (u == "DOUBLE") v = "2";
    else if (u == "SHADOW") v = "s";
    else if (u == "TOP") v = "t";
    else if (u == "BOTTOM") v = "b";
    else return {};
  } else if (key == "SHADE") {
    double f = 0;
    int32_t error = 0;
    StrToFraction(value, f, error);
    if (error != 0) return {};
    // The fraction is kept in ten-thousandths with the rest cut off, so 0.25 is stored as 2500,
    // the number that follows \shading.
    v = std::to_string(static_cast<int>(f * 10000));
  } else if (key == "BOLD" || key == "ITALIC" || key == "UNDERLINE" || key == "REGULAR" || key == "REFORMAT") {
    // Presence of the key is what counts; whatever value was given is replaced by 1.
    v = "1";
  } else if (key == "FONT") {
    const std::string u = Upper(value);
    // Matches a part of the name, so "Arial Narrow" also gives 5. These numbers go out after \f,
    // so the document's font table has to use the same ones.
    if (u.find("ARIAL") != std::string::npos) v = "5";
    else if (u.find("TIMES") != std::string::npos) v = "4";
    else if (u.find("COURIER") != std::string::npos) v = "11";
    else if (u.find("DALVOS") != std::string::npos) v = "33";
    else return {};
  } else if (key == "NAME" || key == "BASE" || key == "NEXT") {
    // Kept as a name at this stage; DefineStyle changes BASE and NEXT into style numbers once the
    // style's own name is settled.
    v = value;
  } else {
    return {};
  }
  // An empty length has already become "0", so a bare key can come out just for NAME, BASE or
  // NEXT.
  return v.empty() ? key : key + "=" + v;
}

}  // namespace

// --- TSepString -------------------------------------------------------------

std::string SepItemKey(const std::string& item)
{
  // Blanks go everywhere in the key, not just at its ends: "Font size=14" has the key FONTSIZE.
  std::string key;
  for (char c : item.substr(0, item.find('=')))
    if (c != ' ') key += c;
  return Upper(key);
}

// Agrees with SplitItems: an empty text counts as one empty item, and a trailing ';' adds another.
int TSepString::Count() const { return static_cast<int>(std::count(Text_.begin(), Text_.end(), ';')) + 1; }

std::string TSepString::GetItem(int n) const
{
  // Numbers start at 1, and a number out of range gives the same empty text as an empty item.
  const std::vector<std::string> items = SplitItems(Text_);
  return n >= 1 && n <= static_cast<int>(items.size()) ? items[n - 1] : std::string();
}

// Fills up with empty items when n lies past the end: setting item 3 of "A" to "C" gives "A;;C".
// Empty items are written back, unlike in JoinItems, so the other items keep their numbers. A text
// that itself contains ';' becomes several items.
void TSepString::SetItem(int n, const std::string& text)
{
  std::vector<std::string> items = SplitItems(Text_);
  if (n < 1) return;
  while (static_cast<int>(items.size()) < n) items.emplace_back();
  items[n - 1] = text;
  Text_.clear();
  for (size_t i = 0; i < items.size(); ++i) Text_ += (i ? ";" : "") + items[i];
}

std::string TSepString::GetValue(const std::string& key) const
{
  bool found = false;
  // The first item with the key decides. A missing key and a bare key both give an empty text,
  // which HasKey can tell apart.
  return FindValue(SplitItems(Text_), SepItemKey(key), found);
}

bool TSepString::HasKey(const std::string& key) const
{
  bool found = false;
  FindValue(SplitItems(Text_), SepItemKey(key), found);
  return found;
}

// Compares with the normalised key but writes the key as the caller spelled it. Without a match
// the item goes to the end.
void TSepString::SetValue(const std::string& key, const std::string& value)
{
  const std::string k = SepItemKey(key);
  std::vector<std::string> items = SplitItems(Text_);
  for (size_t i = 0; i < items.size(); ++i)
    if (SepItemKey(items[i]) == k && !items[i].empty()) {
      SetItem(static_cast<int>(i) + 1, key + "=" + value);
      return;
    }
  AddItems(key + "=" + value);
}

// Puts exactly one ';' between old and new text: a leading ';' in the new text serves as the
// separator, or is dropped when there is nothing before it.
void TSepString::AddItems(const std::string& text)
{
  const std::string t = TrimBlanks(text);
  if (Text_.empty()) {
    Text_ = t.rfind(';', 0) == 0 ? t.substr(1) : t;
    return;
  }
  Text_ += (t.rfind(';', 0) == 0 ? "" : ";") + t;
}

// --- Lengths ----------------------------------------------------------------

double ParseLengthCm(const std::string& text, int defaultUnit, bool& error)
{
  error = false;
  // Upper case comes first because the loop that splits off the trailing letters tests just 'A' to
  // 'Z'. "5 mm" splits into "MM" and "5 ", and the blank left behind goes before the number is
  // read.
  std::string t = Upper(TrimBlanks(text));
  size_t end = t.size();
  while (end > 0 && t[end - 1] >= 'A' && t[end - 1] <= 'Z') --end;
  // At most three letters are kept; that is enough to tell the known units from longer words,
  // which end in the error branch.
  const std::string unit = t.substr(end, 3);
  t.resize(end);
  static const double kDefault[] = {0.1, 1.0, 1.0 / 28.35, 1.0 / 567.0};
  // A default unit outside 0 to 3 counts as centimetres.
  double factor = defaultUnit >= 0 && defaultUnit <= 3 ? kDefault[defaultUnit] : 1.0;
  if (!unit.empty()) {
    if (unit == "MM") factor = 0.1;
    else if (unit == "CM") factor = 1.0;
    else if (unit == "M") factor = 100.0;
    else if (unit == "PT") factor = 1.0 / 28.35;
    else {
      error = true;
      return 0;
    }
  }
  t = TrimBlanksRight(t);
  // An empty text, or a unit standing alone, is a length of 0 and not an error.
  if (t.empty()) t = "0";
  int32_t e = 0;
  const double number = StrToFloatChecked(t, kCheckNoLowerBound | kCheckNoUpperBound, e, 0, 0);
  if (e != 0) {
    error = true;
    return 0;
  }
  return number * factor;
}

int LengthToTwips(int unit, double value)
{
  // A centimetre has about 567 twips and a point 20. Units other than 0 and 2 are taken as
  // centimetres.
  const double f = unit == 0 ? 56.7 : unit == 2 ? 20.0 : 567.0;
  return static_cast<int>(std::nearbyint(value * f));
}

// --- Names ------------------------------------------------------------------

std::string StyleInternalName(const std::string& name)
{
  // Blanks are trimmed for the comparison alone; a name not in the list comes back exactly as it
  // was given.
  const std::string u = Upper(TrimBlanks(name));
  if (u == "MACRO") return "TABLE";
  if (u == "NORMAL") return "STANDARD";
  if (u == "HEADING 1") return "H1";
  if (u == "HEADING 2") return "H2";
  if (u == "HEADING 3") return "H3";
  return name;
}

std::string StyleSheetName(const std::string& name)
{
  // The way back from StyleInternalName. StyleSheetEntry uses it, so that readers of the document
  // see the customary built-in names.
  const std::string u = Upper(name);
  if (u == "TABLE") return "macro";
  if (u == "STANDARD") return "Normal";
  if (u == "H1") return "heading 1";
  if (u == "H2") return "heading 2";
  if (u == "H3") return "heading 3";
  return name;
}

// --- TRtfData ---------------------------------------------------------------

void TRtfData::Clear()
{
  // The current definition, next style and values are left alone; they stay until SelectStyle
  // finds a style again.
  Lines_.clear();
  HeaderCount_ = FooterCount_ = 0;
}

void TRtfData::AddPageLine(char kind, const std::string& text)
{
  // The reference is bound before the kind is checked, but an unknown kind returns before it is
  // used. Lines are numbered from 0, so the last possible one is 99.
  int& count = kind == 'H' ? HeaderCount_ : FooterCount_;
  if ((kind != 'H' && kind != 'F') || count >= kMaxPageLines) return;
  Lines_.push_back(std::string(1, kind) + std::to_string(count) + "=" + text);
  ++count;
}

std::string TRtfData::PageLine(char kind, int n) const
{
  // The '=' belongs to the search text, so that "H1=" does not match the line of H10.
  const std::string head = std::string(1, kind) + std::to_string(n) + "=";
  for (const std::string& l : Lines_)
    if (l.rfind(head, 0) == 0) return l.substr(head.size());
  return {};
}

int TRtfData::FindStyleLine(int number) const
{
  // The letter has to be checked, because header and footer lines in the same list carry numbers
  // too.
  for (size_t i = 0; i < Lines_.size(); ++i)
    if (!Lines_[i].empty() && Lines_[i][0] == 'S' && LineNumber(Lines_[i]) == number) return static_cast<int>(i);
  return -1;
}

// A number stands for itself, and built-in names have fixed numbers. Another name gets the number
// of its stored line, or else one above the highest in use, at least 18. Asking reserves nothing:
// two unknown names get the same number until a line for one of them is stored.
int TRtfData::StyleNumber(const std::string& name) const
{
  const std::string u = Upper(name);
  if (IsNumber(u)) return std::atoi(u.c_str());
  if (u == "STANDARD") return 0;
  if (u == "H1") return 1;
  if (u == "H2") return 2;
  if (u == "H3") return 3;
  if (u == "HEADER") return 15;
  if (u == "FOOTER") return 16;
  if (u == "TABLE") return 17;
  if (u == "{\\TEMP}") return 14;
  int highest = -1;
  // The ';' at the end keeps "NAME=LIST;" from matching a style called LIST2. Stored names keep
  // their case, so both sides are put in upper case.
  const std::string wanted = "NAME=" + u + ";";
  for (const std::string& l : Lines_) {
    if (l.empty() || l[0] != 'S') continue;
    if (Upper(l).find(wanted) != std::string::npos) return LineNumber(l);
    highest = std::max(highest, LineNumber(l));
  }
  return std::max(18, highest + 1);
}

void TRtfData::DefineStyle(const std::string& name, const std::string& definition)
{
  std::vector<std::string> items = SplitItems(definition);
  for (std::string& i : items) i = NormaliseItem(i);
  bool hasName = false, hasBase = false;
  FindValue(items, "NAME", hasName);
  FindValue(items, "BASE", hasBase);
  // A temporary style with neither name nor base builds on the last selected style. The old items
  // go behind the new ones, so the pass below, which keeps the first of each key, lets the new
  // ones win. NEXT is dropped, so the selected style's successor is not inherited.
  if (Upper(name) == "{\\TEMP}" && !hasName && !hasBase) {
    for (const std::string& i : SplitItems(Current_)) items.push_back(i);
    for (std::string& i : items)
      if (!i.empty() && SepItemKey(i) == "NEXT") i.clear();
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].empty()) continue;
    const std::string key = SepItemKey(items[i]);
    for (size_t j = i + 1; j < items.size(); ++j)
      if (!items[j].empty() && SepItemKey(items[j]) == key) items[j].clear();
    // Clears the bold, italic and underline items that come after it, including those taken from
    // the current style, and then itself, so REGULAR is not stored. In "BOLD;REGULAR;ITALIC" BOLD
    // stays and ITALIC goes.
    if (key == "REGULAR") {
      for (size_t j = i + 1; j < items.size(); ++j) {
        const std::string k = SepItemKey(items[j]);
        if (k == "BOLD" || k == "ITALIC" || k == "UNDERLINE") items[j].clear();
      }
      items[i].clear();
    }
  }
  if (!name.empty()) {
    bool found = false;
    const std::string own = FindValue(items, "NAME", found);
    // With a name passed in, a NAME item in the definition means the style to build on: name "X"
    // with "NAME=H1;BOLD" defines X with base H1, replacing any BASE item.
    if (found) SetItemValue(items, "BASE", own);
    SetItemValue(items, "NAME", name);
  }
  bool found = false;
  const std::string styleName = StyleInternalName(FindValue(items, "NAME", found));
  if (found) SetItemValue(items, "NAME", styleName);
  // Both this number and those of BASE and NEXT are taken before the line is stored. A new style
  // that names itself as NEXT therefore gets its own number, since both look-ups see the same
  // list.
  const int number = StyleNumber(styleName);
  const std::string upperName = Upper(styleName);

  const std::string base = FindValue(items, "BASE", found);
  // The base is stored as a number, so "BASE=Normal" becomes BASE=0. Styles without a base are
  // built on 0, except STANDARD, which is style 0 itself.
  if (found) SetItemValue(items, "BASE", std::to_string(StyleNumber(StyleInternalName(base))));
  else if (upperName != "STANDARD") SetItemValue(items, "BASE", "0");

  const std::string next = FindValue(items, "NEXT", found);
  // Without a NEXT of their own the three headings are followed by style 0.
  if (found && !next.empty()) SetItemValue(items, "NEXT", std::to_string(StyleNumber(StyleInternalName(next))));
  else if (upperName == "H1" || upperName == "H2" || upperName == "H3") SetItemValue(items, "NEXT", "0");

  // The stored line ends at 255 characters; items beyond that are lost. NAME is appended last when
  // the definition has none, so it is the first to suffer.
  const std::string line = ("S" + std::to_string(number) + "=" + JoinItems(items)).substr(0, 255);
  // Replacing in place keeps one line per number and leaves the order of the list unchanged.
  if (const int at = FindStyleLine(number); at >= 0) Lines_[at] = line;
  else Lines_.push_back(line);
}

std::string TRtfData::SelectStyle(const std::string& name)
{
  const std::string u = Upper(TrimBlanks(StyleInternalName(name)));
  if (u.empty()) return {};
  const std::string wanted = "NAME=" + u + ";";
  // Points into Lines_, which nothing below changes, so it stays valid up to the call of Words.
  const std::string* line = nullptr;
  for (const std::string& l : Lines_)
    if (!l.empty() && l[0] == 'S' && Upper(l).find(wanted) != std::string::npos) {
      line = &l;
      break;
    }
  if (!line) return {};
  std::vector<std::string> items = SplitItems(Upper(LineItems(*line)));
  for (std::string& i : items)
    if (!i.empty() && SepItemKey(i) == "NAME") i.clear();
  Current_ = JoinItems(items);
  NextStyle_.clear();
  bool found = false;
  const int own = LineNumber(*line);
  const std::string next = FindValue(items, "NEXT", found);
  // A style followed by itself leaves NextStyle_ empty, as does a next number with no stored line.
  if (found && IsNumber(next.substr(0, 2)) && std::atoi(next.substr(0, 2).c_str()) != own) {
    if (const int at = FindStyleLine(std::atoi(next.substr(0, 2).c_str())); at >= 0) {
      bool has = false;
      NextStyle_ = FindValue(SplitItems(LineItems(Lines_[at])), "NAME", has);
    }
  }
  const std::string base = FindValue(items, "BASE", found);
  const int baseNumber = found && IsNumber(base) ? std::atoi(base.c_str()) : -1;
  return Words(*line, baseNumber, false);
}

std::string TRtfData::Words(const std::string& line, int base, bool forSheet)
{
  Values_ = TRtfStyleValues();
  const int number = LineNumber(line);
  const std::vector<std::string> own = SplitItems(LineItems(line));
  std::vector<std::string> fallback;
  // The fallback reaches one level: the base's own items are used, but not those of the base's
  // base. A style that is its own base gets none.
  if (base >= 0 && base != number)
    if (const int at = FindStyleLine(base); at >= 0) fallback = SplitItems(LineItems(Lines_[at]));
  auto value = [&](const std::string& key, bool& found) {
    std::string v = FindValue(own, key, found);
    if (!found) v = FindValue(fallback, key, found);
    return v;
  };
  auto number_of = [](const std::string& v) { return std::atoi(v.c_str()); };
  std::string w;
  // Style 0 is the default paragraph style in RTF and needs no \s word.
  if (number != 0) w += "\\s" + std::to_string(number);
  bool found = false;
  // Left alignment is the default and "PRE" is longer than one letter; neither writes a word, and
  // Align stays 0.
  if (const std::string a = value("ALIGN", found); found && a.size() == 1 && a != "l") {
    w += "\\q" + a;
    Values_.Align = a[0];
  }
  const std::pair<const char*, int TRtfStyleValues::*> kIndents[] = {
      {"FI", &TRtfStyleValues::FirstIndent}, {"LI", &TRtfStyleValues::LeftIndent},
      {"RI", &TRtfStyleValues::RightIndent}, {"SA", &TRtfStyleValues::SpaceAfter},
      {"SB", &TRtfStyleValues::SpaceBefore}};
  // The RTF words are the keys in lower case with the twips right behind: SB=240 becomes \sb240.
  for (const auto& [key, field] : kIndents)
    if (const std::string v = value(key, found); found) {
      std::string word = key;
      for (char& c : word) c = static_cast<char>(c - 'A' + 'a');
      w += "\\" + word + v;
      Values_.*field = number_of(v);
    }
  if (const std::string f = value("FRAME", found); found) {
    if (f == "1") w += "\\box\\brdrs", Values_.FrameKind = 1;
    else if (f == "2") w += "\\box\\brdrdb", Values_.FrameKind = 2;
    else if (f == "s") w += "\\box\\brdrsh\\brdrs", Values_.FrameKind = 3;
    else if (f == "t") w += "\\brdrt\\brdrs", Values_.FrameKind = 4;
    else if (f == "b") w += "\\brdrb\\brdrs", Values_.FrameKind = 5;
    // Width and distance are looked up inside a frame alone; without one the defaults of 15 and 20
    // stay in the values and nothing is written.
    const std::string lw = value("LINEWIDTH", found);
    Values_.LineWidth = found ? number_of(lw) : 15;
    const std::string fd = value("FRAMEDIST", found);
    Values_.FrameDistance = found ? number_of(fd) : 20;
    w += "\\brdrw" + std::to_string(Values_.LineWidth) + "\\brsp" + std::to_string(Values_.FrameDistance);
  }
  // Tab stops come from the style's own items without the fallback. The alignment word has to
  // stand before \tx, since it applies to the tab position that follows.
  for (const std::string& i : own) {
    if (i.empty()) continue;
    const std::string key = SepItemKey(i);
    int kind = -1;
    std::string word;
    if (key == "TAB") kind = 0, word = "\\tx";
    else if (key == "TABR") kind = 1, word = "\\tqr\\tx";
    else if (key == "TABC") kind = 2, word = "\\tqc\\tx";
    else if (key == "TABDEC") kind = 3, word = "\\tqdec\\tx";
    if (kind < 0) continue;
    w += word + ItemValue(i);
    // The values hold up to 20 stops, while the RTF words are written for every stop.
    if (Values_.Tabs.size() < 20) Values_.Tabs.push_back({number_of(ItemValue(i)), kind});
  }
  if (const std::string s = value("SHADE", found); found) {
    w += "\\shading" + s;
    Values_.Shading = number_of(s);
  }
  // The comma runs the look-up for its effect on found; the value itself does not matter.
  if (value("BOLD", found), found) w += "\\b", Values_.Bold = true;
  if (value("ITALIC", found), found) w += "\\i", Values_.Italic = true;
  if (value("UNDERLINE", found), found) w += "\\ul", Values_.Underline = true;
  if (const std::string f = value("FONT", found); found) {
    w += "\\f" + f;
    Values_.Font = number_of(f);
  }
  if (const std::string s = value("FONTSIZE", found); found) {
    w += "\\fs" + s;
    Values_.FontSize = number_of(s);
  }
  (void)forSheet;
  return w;
}

std::string TRtfData::StyleSheetEntry(size_t lineIndex) const
{
  if (lineIndex >= Lines_.size()) return {};
  const std::string& line = Lines_[lineIndex];
  // The words without fallback leave the current style values as they were.
  TRtfData scratch;
  scratch.Lines_ = {line};
  // Base -1 switches the fallback off: the entry holds the style's own words and names its base
  // with \sbasedon.
  std::string entry = scratch.Words(line, -1, true);
  const std::vector<std::string> items = SplitItems(LineItems(line));
  bool found = false;
  const std::string base = FindValue(items, "BASE", found);
  if (found) entry += "\\sbasedon" + base;
  else if (LineNumber(line) != 0) entry += "\\sbasedon0";
  if (const std::string next = FindValue(items, "NEXT", found); found && !next.empty()) entry += "\\snext" + next;
  const std::string name = FindValue(items, "NAME", found);
  // Names come from the texts: a brace or backslash in one must not end
  // the stylesheet group.
  return entry + " " + MarkupToRtf(StyleSheetName(name), 0);
}
