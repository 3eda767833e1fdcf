#pragma once
// The one character converter of the RTF writers: a markup text (core/markup.h)
// becomes the body text of an RTF document. Control bytes turn into RTF
// control words, symbols into their Unicode characters in the symbol fonts,
// RTF's own characters are escaped and every character beyond ASCII is
// written as itself in its Windows code page escape, or as a Unicode escape.
//
// No groups are opened apart from the symbol group and the page field, so the
// caller's formatting stays in force around the result. Every control word
// ends in "{}", so that a following letter or digit cannot extend it.

#include <string>
#include <string_view>

// fontNumber: the RTF font to return to after a symbol; 0 or less: none.
std::string MarkupToRtf(std::string_view markup, int fontNumber);

// The symbols go into a document as their Unicode characters ("\uN" with a
// question mark for readers that know no Unicode), in the free fonts the
// program draws them with: a word processor elsewhere shows them from those
// fonts or from any other font that has the astrological characters, where
// the 8-bit characters of the program's old symbol font showed empty boxes.
// The fonts take these numbers in the font tables of both writers, one after
// the other in the order of TSymbolFontFile. The document writer keeps f33
// for the old symbol font, which its paragraph styles may still name.
constexpr int kRtfSymbolFontNumber = 34;

// The font-table entries of the symbol fonts.
std::string RtfSymbolFontTable();

// A symbol of kind 23 to 26 and its number, as the current symbol map shows
// it, as an RTF group in its font; empty when the symbol has no character.
std::string SymbolRtf(unsigned char kind, unsigned char index);

// The markup text as plain text (UTF-8): control bytes and tagged pieces
// dropped, symbols as their Unicode characters, optional hyphens dropped and
// line breaks as "\n".
std::string MarkupToPlainText(std::string_view markup);
