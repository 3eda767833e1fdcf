#pragma once
// The one character converter of the RTF writers: a markup text (core/markup.h)
// becomes the body text of an RTF document. Control bytes turn into RTF
// control words, symbols into characters of the symbol font f33, RTF's own
// characters are escaped and every character beyond ASCII is written as
// itself in its Windows code page escape, or as a Unicode escape.
//
// No groups are opened apart from the symbol group and the page field, so the
// caller's formatting stays in force around the result. Every control word
// ends in "{}", so that a following letter or digit cannot extend it.

#include <string>
#include <string_view>

// fontNumber: the RTF font to return to after a symbol; 0 or less: none.
std::string MarkupToRtf(std::string_view markup, int fontNumber);

// The character of the symbol font "DALVOS-Astro2" for a glyph of kind 23
// to 26 and its number, as the current symbol map shows it; 0 when the
// symbol has none there.
unsigned char SymbolFontCharFor(unsigned char kind, unsigned char index);

// The character of a symbol inside the symbol font's group, escaped for RTF;
// empty when the symbol has no character.
std::string SymbolCharRtf(unsigned char kind, unsigned char index);

// The markup text as plain text (UTF-8): control bytes and tagged pieces
// dropped, symbols as their Unicode characters, optional hyphens dropped and
// line breaks as "\n".
std::string MarkupToPlainText(std::string_view markup);
