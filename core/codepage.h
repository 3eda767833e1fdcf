#pragma once
// Code-page conversion at the file boundary.
//
// Text inside the program is UTF-8. Files keep the code page they have always
// had: Windows-1252 for INI, notes and text files, OEM code page 850 for the
// binary records, AAF files and the atlas. Qt 6 has no converter for either,
// so both tables live here.
//
// Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined. Like the
// Windows converter, we map them to the C1 controls U+0081, U+008D, U+008F,
// U+0090 and U+009D and back, so every byte of a Windows-1252 file survives a
// round trip through UTF-8. Code page 850 defines all 256 bytes; 0x00-0x1F and
// 0x7F are the ASCII controls, not the glyphs a DOS screen showed for them.

#include <cstddef>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

// Whole texts. Characters the target code page lacks, and bytes that are not
// valid UTF-8, become "?".
std::string Win1252ToUtf8(std::string_view bytes);
std::string Utf8ToWin1252(std::string_view utf8);
std::string Oem850ToUtf8(std::string_view bytes);
std::string Utf8ToOem850(std::string_view utf8);

// Direct 8-bit conversion between the OEM and the Windows code page, through
// Unicode. A byte whose character the other page lacks (box drawing, "€",
// the typographic quotes...) becomes "?".
unsigned char OemToAnsiChar(unsigned char oem);
unsigned char AnsiToOemChar(unsigned char ansi);
std::string Oem850ToWin1252(std::string_view bytes);
std::string Win1252ToOem850(std::string_view bytes);

// Single characters. The reverse look-ups give -1 for a character the page lacks.
char32_t Win1252ToUnicode(unsigned char byte);
int UnicodeToWin1252(char32_t cp);
char32_t Oem850ToUnicode(unsigned char byte);
int UnicodeToOem850(char32_t cp);

// UTF-8 helpers. Malformed input (a stray continuation byte, an overlong form,
// a surrogate, a cut-off sequence) is read as one U+FFFD per offending byte,
// so counting and cutting never run past the text.
constexpr char32_t kReplacementChar = 0xFFFD;

// Reads the character at byte offset pos and moves pos behind it; pos must
// lie before the end.
char32_t Utf8Decode(std::string_view utf8, std::size_t& pos);
void Utf8Append(std::string& out, char32_t cp);
// Number of characters.
std::size_t Utf8Length(std::string_view utf8);
// Byte offset of character index n (the text's size when n reaches past it).
std::size_t Utf8Offset(std::string_view utf8, std::size_t n);
// The first n characters.
std::string Utf8Left(std::string_view utf8, std::size_t n);

// The Windows-1252 view of UTF-8 text, for the rules the program defines on
// 8-bit characters (upper-casing, accent folding, letter tests on codes).
// One entry per character: its Windows-1252 code (0-255), or, for a character
// the code page lacks, kForeignChar | code point, which no 8-bit rule
// touches and which comes back unchanged. A byte that is not part of valid
// UTF-8 is read as the Windows-1252 character of that byte, so 8-bit text
// that slipped through unconverted keeps its letters.
constexpr uint32_t kForeignChar = 0x80000000u;
using WinText = std::vector<uint32_t>;
WinText ToWinView(std::string_view utf8);
std::string FromWinView(const WinText& text);
// Appends one entry of a Windows view as UTF-8.
void AppendWinChar(std::string& out, uint32_t c);

// Which single-byte code page a file of names and places is in: the OEM
// code page 850 that its format names, or Windows-1252, in which programs
// for Windows often write it instead. The bytes of the whole file are
// weighed before anything is read (one code page for the whole file): each
// byte above 0x7F is read both ways and weighed by how plausible that
// character is where it stands (a letter among letters, a common letter of
// European names above a rare one, a capital inside a word only among
// capitals, an apostrophe between letters, never a box-drawing character or
// a symbol beside a letter). A byte that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D: the OEM ü, ì, Å, É, Ø) proves the OEM code
// page. Where the two readings come out even, the OEM code page holds.
class TCodePageGuess
{
public:
  // One line of the file (a word never goes past its end).
  void Add(std::string_view line);
  bool IsWin1252() const;

private:
  long oemWeight_ = 0;
  long winWeight_ = 0;
  bool oemProven_ = false;
};

bool LooksLikeWin1252(std::string_view bytes);
