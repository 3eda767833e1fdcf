#pragma once
// Pieces of the web export: text made safe for HTML, and the notes of a
// horoscope as HTML with their web addresses as links.
//
// Every text from horoscopes and notes reaches a page only through these
// functions, so a name or note can never open a tag or a script of its own.

#include <string>
#include <string_view>

// UTF-8 text as HTML: quote, ampersand and angle brackets as entities, the
// German umlauts, sharp s and the common accented a and e by name, every
// other character above 126 as "&#" + its code point + ";".
std::string HtmlEscape(std::string_view text);

// The text with every occurrence of pattern, found regardless of case,
// replaced; an empty pattern changes nothing.
std::string ReplaceAllNoCase(const std::string& text, const std::string& pattern, const std::string& replacement);

// True when the line (without line end) is one whole HTML comment that every
// browser ends where it seems to end: "<!--" text "-->", the text not
// starting with ">" or "->" and holding no "--".
bool IsWholeHtmlComment(std::string_view line);

// The notes (lines separated by CR LF) as page lines: "<br>" ends each line,
// lines over 80 characters are broken at a blank, a backslash keeps the next
// character from being read as anything but text. A line that is one whole
// comment (the language markers) passes unchanged. With httpExpand every
// "http://" address becomes a link whose text is the address without
// "http://".
std::string WebNotesHtml(std::string_view notes, bool httpExpand);
