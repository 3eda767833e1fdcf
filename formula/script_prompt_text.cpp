/*
 * Splits prompt texts into pieces a screen can show. ParseAbfrageLine decodes a line to code
 * points and walks them once: plain characters gather in a run, and a control character first
 * closes that run with the style in force and then changes the style for what follows.
 * ParseAuswahlItems works apart from it and cuts a packed byte string at its numbered markers.
 */
#include "formula/script_prompt_text.h"

#include "core/codepage.h"

namespace {

constexpr TAbfrageRgb kColours[16] = {
    {0, 0, 0},     {0, 0, 255},   {0, 128, 0},   {0, 255, 255}, {255, 0, 0},   {128, 0, 128},
    {128, 0, 0},   {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};

// The byte a character had in the OEM code page the texts were written in.
int OemCode(char32_t c)
{
  if (c < 0x80) return static_cast<int>(c);
  return UnicodeToOem850(c);
}

// Returns 0 for a code that is no line-drawing character, which lets the caller keep the character
// as it is.
char BoxDrawing(int oem)
{
  switch (oem) {
    case 179:
    case 186: return '|';
    case 196:
    case 205: return '-';
    case 180: case 185: case 187: case 188: case 191: case 192: case 193: case 194: case 195:
    case 197: case 200: case 201: case 202: case 203: case 204: case 206: case 217: case 218:
      return '+';
    default: return 0;
  }
}

}  // namespace

// Just the low four bits count, so 16 gives entry 0 and -1 gives entry 15.
TAbfrageRgb AbfrageColor(int code) { return kColours[code & 15]; }

std::vector<TAbfrageRun> ParseAbfrageLine(std::string_view text)
{
  std::vector<char32_t> chars;
  for (size_t pos = 0; pos < text.size();) chars.push_back(Utf8Decode(text, pos));
  const size_t n = chars.size();

  std::vector<TAbfrageRun> runs;
  TAbfrageRun style;  // colours, bold and tag of the run being gathered
  std::string run;
  int column = 0;
  bool marked = false;
  const auto emit = [&]() {
    if (run.empty()) return;
    TAbfrageRun r = style;
    r.Column = column;
    // A run of 10 characters that starts at column 75 keeps 5 of them.
    size_t length = Utf8Length(run);
    while (length > 0 && column + static_cast<int>(length) > kAbfrageColumns) --length;
    r.Text = Utf8Left(run, length);
    column += static_cast<int>(length);
    runs.push_back(std::move(r));
    run.clear();
  };

  for (size_t i = 0; i < n; ++i) {
    const char32_t c = chars[i];
    if (c == 22) {
      emit();
      if (i + 1 < n) {
        // An attribute of 0x1E gives text colour 14 on background 1.
        const int attribute = OemCode(chars[++i]) & 0xFF;
        style.FontColour = attribute & 15;
        style.BackColour = attribute >> 4;
      }
    } else if (c == '@') {
      emit();
      style.FontColour = style.BackColour = -1;
      style.Bold = !style.Bold;
    } else if (c == '~' && !marked) {
      emit();
      while (i + 1 < n && chars[i + 1] == '~') ++i;
      // The closing "~" needs its key behind it.
      size_t close = i + 1;
      while (close + 1 < n && chars[close] != '~') ++close;
      // In a line ending with ~Ja~J the key J is last, so the tag is 74 + 1000; without a closing
      // pair the "~" is dropped and the text stays unmarked.
      if (close + 1 < n && chars[close] == '~') {
        marked = true;
        const size_t key = close + 1;
        style.Tag = static_cast<int>(chars[key]) + (key == n - 1 ? 1000 : 0);
      }
    } else if (c == '~') {
      emit();
      ++i;  // the key
      if (i + 1 < n && chars[i + 1] == '~') ++i;
      marked = false;
      style.Tag = 0;
    } else if (const char box = c >= 0x80 ? BoxDrawing(OemCode(c)) : 0) {
      run.push_back(box);
    } else {
      Utf8Append(run, c);
    }
  }
  emit();
  return runs;
}

std::vector<std::string> ParseAuswahlItems(std::string_view packed)
{
  std::vector<std::string> items;
  for (int k = 1; k < 256; ++k) {
    const char n = static_cast<char>(k);
    const size_t open = packed.find(std::string{'\0', n});
    if (open == std::string_view::npos || open + 3 > packed.size()) break;
    const size_t start = open + 3;
    // The bytes 0, 1, x, J, a, 1, 0 give open 0, start 3 and end 5, so item 1 is "Ja".
    const size_t end = packed.find(std::string{n, '\0'}, start);
    if (end == std::string_view::npos) break;
    items.emplace_back(packed.substr(start, end - start));
  }
  return items;
}
