/*
 * Turns UTF-8 notes into HTML. The text is first cut into characters, and those with codes above
 * 126 or with a meaning in HTML become entities. WebNotesHtml walks the same characters and adds
 * breaks, links and shorter source lines, while a line that is one whole comment goes out
 * unescaped.
 */
#include "output/web_export.h"

#include <QString>

#include <vector>

namespace {

// The UTF-8 characters of a text, each as its bytes; a broken sequence
// counts byte by byte.
std::vector<std::string_view> Characters(std::string_view text)
{
  // Every byte lands in exactly one piece, broken ones too, so the sizes of the pieces add up to
  // offsets in the text; WebNotesHtml relies on that.
  std::vector<std::string_view> chars;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    if (i + length > text.size()) length = 1;
    // Setting the length to 1 also ends this loop.
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 1;
    chars.push_back(text.substr(i, length));
    i += length;
  }
  return chars;
}

char32_t CodePoint(std::string_view c)
{
  const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(c[i])); };
  switch (c.size()) {
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    // A lone byte counts as its own value: 0xE4 outside a sequence gives 228 and is written as ä.
    default: return b(0);
  }
}

std::string EscapeCharacter(std::string_view c)
{
  const char32_t code = CodePoint(c);
  switch (code) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case U'Ä': return "&Auml;";
    case U'Ö': return "&Ouml;";
    case U'Ü': return "&Uuml;";
    case U'ä': return "&auml;";
    case U'ö': return "&ouml;";
    case U'ü': return "&uuml;";
    case U'ß': return "&szlig;";
    case U'à': return "&agrave;";
    case U'á': return "&aacute;";
    case U'â': return "&acirc;";
    case U'è': return "&egrave;";
    case U'é': return "&eacute;";
    case U'ê': return "&ecirc;";
    default: break;
  }
  // The euro sign, bytes E2 82 AC, decodes to 0x20AC and is written as number 8364.
  if (code > 126) return "&#" + std::to_string(static_cast<uint32_t>(code)) + ";";
  return std::string(c);
}

bool LineStartsWithComment(std::string_view rest) { return rest.substr(0, 3) == "<!-"; }

std::string_view LineFrom(std::string_view text, size_t at)
{
  // Only a carriage return ends a line here; a lone line feed stays inside it.
  const size_t end = text.find('\r', at);
  return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

}  // namespace

std::string HtmlEscape(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (const std::string_view c : Characters(text)) out += EscapeCharacter(c);
  return out;
}

std::string ReplaceAllNoCase(const std::string& text, const std::string& pattern, const std::string& replacement)
{
  if (pattern.empty()) return text;
  return QString::fromStdString(text)
      .replace(QString::fromStdString(pattern), QString::fromStdString(replacement), Qt::CaseInsensitive)
      .toStdString();
}

bool IsWholeHtmlComment(std::string_view line)
{
  // Seven characters hold the opening and closing marks without sharing hyphens between them.
  if (line.size() < 7 || line.substr(0, 4) != "<!--" || line.substr(line.size() - 3) != "-->") return false;
  const std::string_view inner = line.substr(4, line.size() - 7);
  // Browsers end a comment at once on these beginnings, and the rest of the line would show.
  if (inner.substr(0, 1) == ">" || inner.substr(0, 2) == "->") return false;
  if (inner.find("--") != std::string_view::npos) return false;
  // "<!--x-->" with inner ending in "-" would make "--->".
  return inner.empty() || inner.back() != '-';
}

std::string WebNotesHtml(std::string_view notes, bool httpExpand)
{
  // Byte offsets of the characters, to look ahead in the text.
  const std::vector<std::string_view> chars = Characters(notes);
  std::vector<size_t> offsets;
  offsets.reserve(chars.size());
  for (size_t i = 0, at = 0; i < chars.size(); at += chars[i].size(), ++i) offsets.push_back(at);

  const auto passesAt = [&](size_t at) {
    const std::string_view line = LineFrom(notes, at);
    return LineStartsWithComment(line) && IsWholeHtmlComment(line);
  };
  std::string out;
  bool passThrough = passesAt(0);
  bool linkOpen = false;
  std::string linkText;
  int column = 0;
  const auto closeLink = [&] {
    // The address already stands in the open attribute; linkText holds the same characters
    // unescaped, and its first seven, the http prefix, are dropped from the visible text.
    out += "\">" + HtmlEscape(std::string_view(linkText).substr(7)) + "</a>\r\n";
    linkOpen = false;
    linkText.clear();
  };
  for (size_t i = 0; i < chars.size(); ++i) {
    const std::string_view c = chars[i];
    const size_t at = offsets[i];
    // Closing comes before the blank or line end is written, which therefore falls outside the
    // link.
    if (linkOpen && (c == " " || c == "\t" || c == "\r" || c == "\n")) closeLink();
    // A comment line shows nothing, so it gets no link either.
    if (!linkOpen && httpExpand && !passThrough && notes.substr(at, 7) == "http://") {
      linkOpen = true;
      out += "<a href=\"";
    }
    if (c == "\r") {
      // Here passThrough still describes the line just ended; it is set for the next one
      // afterwards.
      if (!passThrough) out += "<br>";
      const size_t next = at + 1 < notes.size() && notes[at + 1] == '\n' ? at + 2 : at + 1;
      passThrough = passesAt(next);
      column = 0;
    }
    // Column counts characters of the notes, so an entity counts as one; the blank itself is
    // replaced by the line break.
    if (column > 80 && c == " ") {
      out += "\r\n";
      column = 0;
    } else if (passThrough) {
      out += c;
    } else if (c == "\\" && i + 1 < chars.size()) {
      // The character after a backslash is text, never markup.
      ++i;
      // This character skips the tests at the top of the loop, so a blank after a backslash does
      // not end a link.
      out += EscapeCharacter(chars[i]);
      if (linkOpen) linkText += chars[i];
      ++column;
      continue;
    } else {
      out += EscapeCharacter(c);
    }
    if (linkOpen) linkText += c;
    if (c != "\r") ++column;
  }
  // A link running to the end of the notes met no blank to close it.
  if (linkOpen) closeLink();
  return out;
}
