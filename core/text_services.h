#pragma once
// Text helpers shared by the whole program.
//
// Texts are UTF-8. The rules on 8-bit characters (accent folding, case,
// the OEM/Windows letter pairs) act on the Windows-1252 view of a text
// (codepage.h); characters outside that code page pass through untouched.
// Lengths and positions count characters.

#include <cstdint>
#include <string>
#include <string_view>

// Flag word of NormalizeText; the steps run in the order listed.
enum : uint16_t {
  kNormTrimLeft = 0x01,       // blanks and tabs at the start
  kNormTrimRight = 0x02,      // blanks and tabs at the end
  kNormRemoveBlanks = 0x04,   // every blank
  kNormHalveBlanks = 0x08,    // each pair of blanks becomes one, one pass (not with 0x04)
  kNormUpper = 0x10,          // a-z to A-Z only
  kNormFoldAccents = 0x20,    // accented letters to upper-case base letters, then
                              // umlauts and sharp s spelt out; implies 0x10
  kNormOemToAnsi = 0x40,      // OEM codes of the German letters and "°" to Windows codes
  kNormLower = 0x80,          // A-Z to a-z only
  kNormAnsiToOem = 0x100,     // the same letters back to their OEM codes
};

std::string NormalizeText(std::string_view text, uint16_t flags);
std::string TrimBlanks(std::string_view text);
std::string TrimBlanksLeft(std::string_view text);
std::string TrimBlanksRight(std::string_view text);

// Cuts the next token off the front of text: leading delimiters skipped, the
// token is the run up to the next delimiter cut to maxLen characters, and the
// text keeps what follows the delimiters after that run.
std::string CutToken(std::string& text, std::string_view delimiters, int maxLen);

// The next token of text from position (0-based, in characters): separators
// end a token and are skipped, a delimiter ends the walk and is a token of its
// own when no token came before it. endFlag is 1 when the position already lay
// at or past the end of the text, else 0; tokenStart is where the token begins.
void ScanToken(std::string_view text, std::string_view separators, std::string_view delimiters,
               std::string& token, int& endFlag, int& tokenStart, int& position);

// Accented letters to plain letters, case kept; umlauts and ligatures become
// two letters, "ß" stays.
std::string FoldAccentsToAscii(std::string_view text);

// Record texts in the OEM code page to program text and back.
std::string OemToAnsiStr(std::string_view oemBytes);
std::string AnsiToOemStr(std::string_view text);

// Settings files cannot hold character 0: it is written as "ÿA" and "ÿ"
// itself as "ÿB" (character 255 of the Windows code page).
std::string EscapeNulFF(std::string_view text);
std::string UnescapeNulFF(std::string_view text);

// Decodes C-like backslash escapes: \n \t \b \r \f, \a and \v (character 0),
// \c followed by up to three octal digits (c being 0-7, consumed), \d and up
// to three decimal digits, \x and up to two hex digits; any other \c is c. A
// code above 255 gives character 0; codes are Windows-1252 characters.
std::string UnescapeBackslash(std::string_view text);

// Reads the leading digits of text in radix 8, 10 or 16 (letters in any case).
// Reading stops at the first character that is no digit of the radix; error
// is 1 when such characters follow, else 0. digitCount is the number of
// digits read.
void ParseRadixDigits(std::string_view text, int radix, int32_t& value, int& error, int& digitCount);

// Shortens a display name to n characters and a dot ("Wassermann", 5 gives
// "Wass.."); unchanged unless 0 < n < its length.
std::string TruncateWithDots(std::string_view text, int n);

// Joins two names with a separator into at most 20 characters, shortening
// both in proportion.
std::string JoinShortened(std::string_view first, std::string_view separator, std::string_view second);

// True for the zone names of local mean time: "LMT", "MOZ" and "LT".
bool IsLocalTimeZoneName(std::string_view text);

// Menu caption from a stored text: the first "@" marks the accelerator ("&"),
// further ones go; then OEM letters become Windows letters (OemLettersToAnsi).
void MenuCaptionFromText(std::string& text);

// The OEM-to-Windows step of texts shown to the user. Program text is UTF-8
// and never OEM: only bytes that are not valid UTF-8, which can only be 8-bit
// text that came in unconverted, are read as OEM codes (the German letters
// and "°" to their Windows letters, any other such byte as its Windows-1252
// character). Valid UTF-8 stays as it is, so "Málaga" or "København" typed
// by the user is never turned into "Mßlaga" or "K°benhavn".
std::string OemLettersToAnsi(std::string_view text);

// Removes the accelerator marks ("@") of a stored text that is to be shown
// without them. Texts from the user (names, places, paths, mail addresses)
// never go through it.
std::string RemoveAcceleratorMarks(std::string_view storedText);
