/*
 * Turns RTF text into a new QTextDocument in one pass over its bytes. Braces save and restore the
 * state of a group, control words change that state, and text collects in Pending_ until Flush
 * inserts it with the character format then in force; Flush must therefore run before that format
 * changes. Paragraph properties are applied when a paragraph ends. Text and paragraph marks pass
 * through EnterContent, which opens, extends or leaves a table as needed. Broken structure throws
 * ERtfError, while unknown control words are ignored.
 */
#include "core/rtf_reader.h"

#include "core/astro_font.h"
#include "core/codepage.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTextTable>
#include <QTextTableCellFormat>
#include <QTextTableFormat>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Groups nest a few levels deep in every RTF we write; a text that nests
// thousands of levels is damaged, and following it would only eat memory.
constexpr size_t kMaxDepth = 4096;
// Word's own limits: 63 columns, 31680 twips (22 inches) for any length.
constexpr int kMaxColumns = 63;
constexpr int32_t kMaxTwips = 31680;
constexpr size_t kMaxTabs = 64;

const char* const kNotRtf = "Der Text ist kein RTF-Text.";
const char* const kUnbalanced = "Der RTF-Text ist unvollständig: die Klammern sind nicht ausgeglichen.";
const char* const kTooDeep = "Der RTF-Text ist zu tief verschachtelt.";

// Document units are pixels at 96 per inch; RTF counts 1440 twips per inch.
double Px(int32_t twips) { return twips / 15.0; }

// Bounding every length here also keeps later differences, such as a cell's right edge minus its
// left one, far from integer overflow.
int32_t ClampTwips(int32_t v) { return std::clamp(v, -kMaxTwips, kMaxTwips); }

// Shading is the share of black: 0 gives white (255), 2500 gives 255 - 63 = 192, and 10000 gives
// black.
QColor Grey(int32_t hundredthsPercent)
{
  const int v = 255 - std::clamp(hundredthsPercent, 0, 10000) * 255 / 10000;
  return QColor(v, v, v);
}

// Where the bytes of a group go. It is saved with the group, so a destination ends at the closing
// brace and is inherited by the groups nested in it.
enum class TDest : uint8_t { Text, Skip, FontTable, ColourTable };

// The defaults are what \plain restores, apart from the font; 24 half-points are 12 points.
struct TCharState {
  bool Bold = false, Italic = false, Underline = false, Strike = false;
  int8_t Vertical = 0;  // -1 subscript, 1 superscript
  int32_t Font = -1;
  int32_t HalfPoints = 24;
  int32_t Colour = 0;      // index into the colour table; 0 the automatic colour
  int32_t Background = 0;
};

struct TTab {
  int32_t Twips;
  QTextOption::TabType Type;
};

// The defaults are what \pard restores. That includes InTable, so a table paragraph has to repeat
// \intbl after \pard.
struct TParaState {
  Qt::Alignment Align = Qt::AlignLeft;
  int32_t FirstIndent = 0, LeftIndent = 0, RightIndent = 0, SpaceBefore = 0, SpaceAfter = 0;
  int32_t Shading = 0;
  std::vector<TTab> Tabs;
  QTextOption::TabType NextTabType = QTextOption::LeftTab;
  bool InTable = false;
};

// Everything a brace saves and restores. Table definitions, fonts and colours are not part of it
// and outlive the group that set them.
struct TGroup {
  TDest Dest = TDest::Text;
  TCharState Char;
  TParaState Para;
  int32_t UnicodeSkip = 1;
};

// A width alone draws nothing; only a style word sets Set. The default of 15 twips is one pixel.
struct TBorder {
  bool Set = false;
  bool Double = false;
  int32_t Width = 15;
};

// The first four values index TCellDef::Borders and must stay 0 to 3. kNoSide lies past its end,
// so it has to be tested before indexing.
enum TSide : uint8_t { kTop, kLeft, kBottom, kRight, kNoSide };

// Right is the position of the cell's right edge, not its width; FormatRow derives the width from
// neighbouring edges.
struct TCellDef {
  int32_t Right = 0;
  std::array<TBorder, 4> Borders;
  int32_t Shading = 0;
};

// Symbol marks a font whose bytes stand for signs and are mapped to Unicode in TextByte instead of
// being read as Windows-1252.
struct TFontEntry {
  int32_t Number;
  std::string Face;
  bool Symbol;
};

struct TSpecialChar {
  const char* Word;
  char32_t Char;
};
constexpr TSpecialChar kSpecialChars[] = {
    {"emdash", 0x2014},  {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
    {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
    {"enspace", 0x2002}, {"qmspace", 0x2005},
};

// Destinations that hold nothing a text edit shows.
constexpr const char* kSkippedDestinations[] = {
    "stylesheet", "info",      "header",       "footer",    "headerf",   "footerf",
    "headerl",    "headerr",   "footerl",      "footerr",   "pict",      "object",
    "footnote",   "annotation", "xe",          "tc",        "txe",       "rxe",
    "listtable",  "listoverridetable", "revtbl", "filetbl", "author",    "title",
    "subject",    "operator",  "comment",      "doccomm",   "keywords",  "creatim",
    "revtim",     "printim",   "buptim",       "nonshppict", "shppict",  "themedata",
    "colorschememapping", "datastore", "latentstyles", "generator", "xmlnstbl", "fldinst",
    "pgdsctbl",   "bkmkstart", "bkmkend",
};

// Good for one Read only: the document is moved out at the end and the state is not reset.
class TRtfReader {
public:
  // Only a view is kept, so the bytes must stay alive until Read has returned.
  explicit TRtfReader(std::string_view rtf) : In_(rtf) {}

  std::unique_ptr<QTextDocument> Read()
  {
    while (Pos_ < In_.size() && IsSpace(In_[Pos_])) ++Pos_;
    // The opening brace is checked but not consumed, so the loop below pushes the outermost group
    // like any other.
    if (In_.substr(Pos_, 5) != "{\\rtf") throw ERtfError(kNotRtf);
    Doc_ = std::make_unique<QTextDocument>();
    // Nobody can undo the steps of the import, so recording them would only cost memory and time.
    Doc_->setUndoRedoEnabled(false);
    Cursor_ = QTextCursor(Doc_.get());
    bool closed = false;
    while (!closed && Pos_ < In_.size()) {
      const char c = In_[Pos_++];
      switch (c) {
      case '{': Push(); break;
      case '}': closed = Pop(); break;
      case '\\': Control(); break;
      // Line ends in the source are mere layout; paragraphs come from \par or from a backslash
      // before the line end.
      case '\r':
      case '\n': break;
      default: TextByte(static_cast<uint8_t>(c));
      }
    }
    if (!closed) throw ERtfError(kUnbalanced);
    // After the outermost brace only white space and zero bytes may follow; anything else means
    // the braces did not match.
    for (; Pos_ < In_.size(); ++Pos_)
      if (!IsSpace(In_[Pos_]) && In_[Pos_] != '\0') throw ERtfError(kUnbalanced);
    Finish();
    // Doc_ is a member, so the move has to be written out; a unique_ptr cannot be copied.
    return std::move(Doc_);
  }

private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static int HexValue(char c)
  {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // ---- groups

  void Push()
  {
    SkipCount_ = 0;
    if (Stack_.size() >= kMaxDepth) throw ERtfError(kTooDeep);
    // Cur_ itself stays as it is, so the new group starts with the formats of the outer one.
    Stack_.push_back(Cur_);
  }

  // True when the outermost group closed.
  bool Pop()
  {
    SkipCount_ = 0;
    if (Stack_.empty()) throw ERtfError(kUnbalanced);
    // Must come before Cur_ is restored: in {\b x}y the x is still pending here and needs the bold
    // state of the inner group.
    Flush();
    // Saves a last font name that was not closed by a semicolon; with no name collected this does
    // nothing.
    if (Cur_.Dest == TDest::FontTable) CommitFont();
    Cur_ = std::move(Stack_.back());
    Stack_.pop_back();
    return Stack_.empty();
  }

  // ---- tokens

  void Control()
  {
    // A lone backslash at the very end is dropped; Read then reports the missing brace.
    if (Pos_ >= In_.size()) return;
    const char c = In_[Pos_];
    if (!IsLetter(c)) {
      ++Pos_;
      ControlSymbol(c);
      return;
    }
    const size_t start = Pos_;
    while (Pos_ < In_.size() && IsLetter(In_[Pos_]) && Pos_ - start < 32) ++Pos_;
    const std::string_view word = In_.substr(start, Pos_ - start);
    bool negative = false, hasParam = false;
    int64_t param = 0;
    // A minus belongs to the word only when a digit follows; in \b-x it stays text.
    if (Pos_ + 1 < In_.size() && In_[Pos_] == '-' && IsDigit(In_[Pos_ + 1])) {
      negative = true;
      ++Pos_;
    }
    while (Pos_ < In_.size() && IsDigit(In_[Pos_])) {
      hasParam = true;
      // Stops adding digits once the value is far beyond 32 bits, so param cannot overflow; the
      // remaining digits are still consumed, and the clamp below brings the value into range.
      if (param < 10000000000LL) param = param * 10 + (In_[Pos_] - '0');
      ++Pos_;
    }
    // One blank after a control word is its delimiter; a second one is text.
    if (Pos_ < In_.size() && In_[Pos_] == ' ') ++Pos_;
    if (negative) param = -param;
    param = std::clamp<int64_t>(param, INT32_MIN, INT32_MAX);
    Word(word, hasParam, static_cast<int32_t>(param));
  }

  // A control word or symbol inside the characters that follow "\uN" stands
  // for one of them.
  bool SkippedByUnicode()
  {
    if (SkipCount_ <= 0) return false;
    --SkipCount_;
    return true;
  }

  void ControlSymbol(char c)
  {
    if (c == '\'') {
      // \'e4 gives 14 * 16 + 4 = 228, which is ä in Windows-1252. Without two hex digits only the
      // \' is dropped and the characters after it are read normally.
      if (Pos_ + 1 < In_.size() && HexValue(In_[Pos_]) >= 0 && HexValue(In_[Pos_ + 1]) >= 0) {
        const int b = HexValue(In_[Pos_]) * 16 + HexValue(In_[Pos_ + 1]);
        Pos_ += 2;
        TextByte(static_cast<uint8_t>(b));
      }
      return;
    }
    // Handled before the skip test below because TextByte counts skipped characters itself;
    // testing here as well would count one character twice.
    if (c == '\\' || c == '{' || c == '}') {
      TextByte(static_cast<uint8_t>(c));
      return;
    }
    if (SkippedByUnicode()) return;
    switch (c) {
    case '~': TextChar(0xA0); break;
    case '-': TextChar(0xAD); break;
    case '_': TextChar(0x2011); break;
    // \* marks a destination that a reader may ignore; the whole group is skipped, whatever word
    // follows.
    case '*': Cur_.Dest = TDest::Skip; break;
    case '\r':
    case '\n':  // a backslash before a line end is a paragraph mark
      if (Cur_.Dest == TDest::Text) {
        Flush();
        Paragraph();
      }
      break;
    default: break;
    }
  }

  void TextByte(uint8_t b)
  {
    if (SkippedByUnicode()) return;
    switch (Cur_.Dest) {
    case TDest::Skip: return;
    case TDest::FontTable:
      if (b == ';') CommitFont();
      else Utf8Append(FontName_, Win1252ToUnicode(b));
      return;
    case TDest::ColourTable:
      // The semicolon ends a colour; its components came as control words, so other bytes mean
      // nothing here.
      if (b == ';') CommitColour();
      return;
    case TDest::Text: break;
    }
    if (b == '\0') return;
    if (b == '\t') {
      TextChar(U'\t');
      return;
    }
    if (b < 32) return;
    char32_t cp = 0;
    // A symbol font maps the byte to a Unicode sign; when the mapping yields 0, the byte is read
    // as Windows-1252 after all.
    if (const TFontEntry* font = FindFont(Cur_.Char.Font); font && font->Symbol)
      cp = SymbolTextChar(LegacySymbolChar(font->Face, b));
    TextChar(cp ? cp : Win1252ToUnicode(b));
  }

  void TextChar(char32_t cp)
  {
    if (Cur_.Dest != TDest::Text) return;
    // Asking once per run is enough: words that change the table state flush first, so Pending_ is
    // empty again afterwards.
    if (Pending_.isEmpty()) EnterContent();
    if (cp > 0xFFFF) {
      // Splits a character beyond 16 bits into a surrogate pair: 0x1F600 leaves v = 0xF600, which
      // gives 0xD83D and 0xDE00.
      const char32_t v = cp - 0x10000;
      Pending_ += QChar(static_cast<char16_t>(0xD800 + (v >> 10)));
      Pending_ += QChar(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      Pending_ += QChar(static_cast<char16_t>(cp));
    }
  }

  void Word(std::string_view w, bool hasParam, int32_t p)
  {
    // Comes before the skip test, because the raw bytes must be jumped over even when the word
    // itself is skipped; otherwise a brace among them would count as a group.
    if (w == "bin") {
      // Raw bytes follow; they are data, never RTF.
      if (hasParam && p > 0) Pos_ += std::min<size_t>(static_cast<size_t>(p), In_.size() - Pos_);
      return;
    }
    if (SkippedByUnicode()) return;
    if (w == "u") {
      if (hasParam) {
        const int32_t unit = p < 0 ? p + 65536 : p;
        if (unit > 0 && unit <= 0xFFFF && Cur_.Dest == TDest::Text) {
          if (Pending_.isEmpty()) EnterContent();
          Pending_ += QChar(static_cast<char16_t>(unit));
        }
      }
      SkipCount_ = Cur_.UnicodeSkip;
      return;
    }
    if (w == "uc") {
      Cur_.UnicodeSkip = std::clamp(p, 0, 16);
      return;
    }
    for (const TSpecialChar& s : kSpecialChars)
      if (w == s.Word) return TextChar(s.Char);
    if (w == "tab") return TextChar(U'\t');
    if (w == "line") return TextChar(0x2028);

    switch (Cur_.Dest) {
    case TDest::Skip: return;
    case TDest::FontTable: return FontTableWord(w, p);
    case TDest::ColourTable: return ColourTableWord(w, p);
    case TDest::Text: break;
    }

    if (w == "fonttbl") {
      Cur_.Dest = TDest::FontTable;
      FontName_.clear();
      return;
    }
    if (w == "colortbl") {
      Cur_.Dest = TDest::ColourTable;
      Colours_.clear();
      Red_ = Green_ = Blue_ = 0;
      ColourSet_ = false;
      return;
    }
    for (const char* d : kSkippedDestinations)
      if (w == d) {
        Cur_.Dest = TDest::Skip;
        return;
      }

    // From here on words may change formats or move the cursor, so the text collected so far is
    // written first in its old format.
    Flush();
    TCharState& ch = Cur_.Char;
    TParaState& pa = Cur_.Para;
    // A switch without a number turns on, as \b or \b1 does; \b0 turns off.
    const bool on = !hasParam || p != 0;
    // Only the number is kept, because \deff usually stands before the font table; the font is
    // looked up when text is written.
    if (w == "deff") {
      DefaultFont_ = p;
      ch.Font = p;
    } else if (w == "plain") {
      ch = TCharState{};
      ch.Font = DefaultFont_;
    } else if (w == "b") ch.Bold = on;
    else if (w == "i") ch.Italic = on;
    else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulth" || w == "uldash")
      ch.Underline = on;
    else if (w == "ulnone") ch.Underline = false;
    else if (w == "strike") ch.Strike = on;
    else if (w == "sub") ch.Vertical = on ? -1 : 0;
    else if (w == "super") ch.Vertical = on ? 1 : 0;
    else if (w == "nosupersub") ch.Vertical = 0;
    else if (w == "f") ch.Font = p;
    else if (w == "fs") {
      // A size of zero or less leaves the current size unchanged.
      if (p > 0) ch.HalfPoints = std::clamp(p, 2, 3276);
    } else if (w == "cf") ch.Colour = p;
    else if (w == "cb" || w == "highlight") ch.Background = p;
    else if (w == "pard") {
      pa = TParaState{};
    } else if (w == "par") Paragraph();
    else if (w == "page") PageBreak();
    else if (w == "ql") pa.Align = Qt::AlignLeft;
    else if (w == "qr") pa.Align = Qt::AlignRight;
    else if (w == "qc") pa.Align = Qt::AlignHCenter;
    else if (w == "qj") pa.Align = Qt::AlignJustify;
    else if (w == "fi") pa.FirstIndent = ClampTwips(p);
    else if (w == "li") pa.LeftIndent = ClampTwips(p);
    else if (w == "ri") pa.RightIndent = ClampTwips(p);
    else if (w == "sb") pa.SpaceBefore = ClampTwips(p);
    else if (w == "sa") pa.SpaceAfter = ClampTwips(p);
    else if (w == "shading") pa.Shading = p;
    else if (w == "tqr") pa.NextTabType = QTextOption::RightTab;
    else if (w == "tqc") pa.NextTabType = QTextOption::CenterTab;
    else if (w == "tqdec") pa.NextTabType = QTextOption::DelimiterTab;
    else if (w == "tx") {
      if (pa.Tabs.size() < kMaxTabs) pa.Tabs.push_back({ClampTwips(p), pa.NextTabType});
      // The type counts for one tab only: \tqr\tx1440\tx2880 gives a right tab at 96 pixels and a
      // left tab at 192.
      pa.NextTabType = QTextOption::LeftTab;
    } else if (w == "intbl") pa.InTable = true;
    else if (w == "trowd") {
      // A new row definition starts from nothing. Without \trowd the last definition stays and
      // serves the following rows too.
      RowDef_.clear();
      PendingCell_ = TCellDef{};
      RowLeft_ = 0;
      BorderSide_ = kNoSide;
    } else if (w == "trleft") RowLeft_ = ClampTwips(p);
    else if (w == "clbrdrt") BorderSide_ = kTop;
    else if (w == "clbrdrl") BorderSide_ = kLeft;
    else if (w == "clbrdrb") BorderSide_ = kBottom;
    else if (w == "clbrdrr") BorderSide_ = kRight;
    else if (w == "box" || w == "brdrt" || w == "brdrb" || w == "brdrl" || w == "brdrr")
      BorderSide_ = kNoSide;  // paragraph borders: a text edit has none
    else if (w == "brdrs" || w == "brdrdb" || w == "brdrsh" || w == "brdrth") {
      // Border styles are shared by paragraphs and cells; they count only after a word that named
      // a side of a cell.
      if (BorderSide_ != kNoSide) {
        PendingCell_.Borders[BorderSide_].Set = true;
        PendingCell_.Borders[BorderSide_].Double = w == "brdrdb";
      }
    } else if (w == "brdrw") {
      if (BorderSide_ != kNoSide) PendingCell_.Borders[BorderSide_].Width = std::clamp(p, 1, 1440);
    } else if (w == "clshdng") PendingCell_.Shading = p;
    else if (w == "cellx") {
      // \cellx closes a cell definition: the borders and shading before it belong to this cell,
      // and the next one starts empty. Cells beyond the column limit are dropped.
      PendingCell_.Right = ClampTwips(p);
      if (RowDef_.size() < static_cast<size_t>(kMaxColumns)) RowDef_.push_back(PendingCell_);
      PendingCell_ = TCellDef{};
      BorderSide_ = kNoSide;
    } else if (w == "cell") Cell();
    else if (w == "row") Row();
    // Every other word is skipped.
  }

  void FontTableWord(std::string_view w, int32_t p)
  {
    if (w == "f") {
      // A new number also ends an entry whose name had no semicolon; it must be stored before the
      // number changes.
      CommitFont();
      FontNumber_ = p;
      FontCharset_ = 0;
    } else if (w == "fcharset") {
      FontCharset_ = p;
    }
  }

  void ColourTableWord(std::string_view w, int32_t p)
  {
    const int v = std::clamp(p, 0, 255);
    if (w == "red") Red_ = v;
    else if (w == "green") Green_ = v;
    else if (w == "blue") Blue_ = v;
    else return;
    // Set even for a value of 0, so that a black written out as 0, 0, 0 differs from an empty
    // entry.
    ColourSet_ = true;
  }

  void CommitFont()
  {
    std::string face = FontName_;
    FontName_.clear();
    while (!face.empty() && IsSpace(face.back())) face.pop_back();
    size_t b = 0;
    while (b < face.size() && IsSpace(face[b])) ++b;
    face.erase(0, b);
    // An entry needs both a name and a number. The number is reset after storing, so stray text
    // behind the semicolon cannot replace the font.
    if (face.empty() || FontNumber_ < 0) return;
    // Charset 2 is the symbol charset; the face name catches symbol fonts that were declared
    // without it.
    const bool symbol = FontCharset_ == 2 || IsLegacySymbolFace(face);
    // A number defined twice keeps the later font, so FindFont has one match at most.
    Fonts_.erase(std::remove_if(Fonts_.begin(), Fonts_.end(),
                                [&](const TFontEntry& f) { return f.Number == FontNumber_; }),
                 Fonts_.end());
    Fonts_.push_back({FontNumber_, face, symbol});
    FontNumber_ = -1;
  }

  void CommitColour()
  {
    // An entry with no components, such as the usual first one, becomes an invalid QColor, which
    // CharFormat leaves unset.
    Colours_.push_back(ColourSet_ ? QColor(Red_, Green_, Blue_) : QColor());
    Red_ = Green_ = Blue_ = 0;
    ColourSet_ = false;
  }

  const TFontEntry* FindFont(int32_t number) const
  {
    for (const TFontEntry& f : Fonts_)
      if (f.Number == number) return &f;
    return nullptr;
  }

  QColor Colour(int32_t index) const
  {
    // Index 0 is the automatic colour and yields no colour, whatever the table holds there; so
    // does an index outside the table.
    if (index <= 0 || index >= static_cast<int32_t>(Colours_.size())) return {};
    return Colours_[static_cast<size_t>(index)];
  }

  // ---- output

  QTextCharFormat CharFormat() const
  {
    const TCharState& ch = Cur_.Char;
    QTextCharFormat f;
    // An unknown font number sets no family, so the document's default font applies.
    if (const TFontEntry* font = FindFont(ch.Font)) {
      // The bytes of a symbol font have already become Unicode signs, so fonts that hold those
      // signs are named here, not the original face.
      if (font->Symbol)
        f.setFontFamilies(QStringList{QString::fromLatin1(SymbolFontFamily(kDejaVuSans)),
                                      QString::fromLatin1(SymbolFontFamily(kNotoSymbols)),
                                      QString::fromLatin1(SymbolFontFamily(kNotoSymbols2))});
      else
        f.setFontFamilies(QStringList{QString::fromStdString(font->Face)});
    }
    f.setFontPointSize(ch.HalfPoints / 2.0);
    f.setFontWeight(ch.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(ch.Italic);
    f.setFontUnderline(ch.Underline);
    f.setFontStrikeOut(ch.Strike);
    if (ch.Vertical < 0) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (ch.Vertical > 0) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (QColor c = Colour(ch.Colour); c.isValid()) f.setForeground(c);
    if (QColor c = Colour(ch.Background); c.isValid()) f.setBackground(c);
    return f;
  }

  QTextBlockFormat BlockFormat() const
  {
    const TParaState& pa = Cur_.Para;
    QTextBlockFormat f;
    f.setAlignment(pa.Align);
    // The first-line indent may be negative, which makes a hanging indent; the margins below are
    // held at zero or more.
    f.setTextIndent(Px(pa.FirstIndent));
    f.setLeftMargin(Px(std::max(0, pa.LeftIndent)));
    f.setRightMargin(Px(std::max(0, pa.RightIndent)));
    f.setTopMargin(Px(std::max(0, pa.SpaceBefore)));
    f.setBottomMargin(Px(std::max(0, pa.SpaceAfter)));
    if (pa.Shading > 0) f.setBackground(Grey(pa.Shading));
    QList<QTextOption::Tab> tabs;
    for (const TTab& t : pa.Tabs) {
      QTextOption::Tab tab(Px(std::max(0, t.Twips)), t.Type);
      // Decimal tabs align numbers at the comma.
      if (t.Type == QTextOption::DelimiterTab) tab.delimiter = QLatin1Char(',');
      tabs.push_back(tab);
    }
    f.setTabPositions(tabs);
    if (BreakBefore_) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
  }

  // Unpaired halves of a surrogate pair from "\uN" become the replacement character.
  static void RepairSurrogates(QString& s)
  {
    // Needs the whole run at once. A pair torn apart by a format change is written in two runs,
    // and each half becomes a replacement character.
    for (qsizetype i = 0; i < s.size(); ++i) {
      if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        ++i;
        continue;
      }
      if (s[i].isSurrogate()) s[i] = QChar(QChar::ReplacementCharacter);
    }
  }

  void Flush()
  {
    if (Pending_.isEmpty()) return;
    RepairSurrogates(Pending_);
    Cursor_.insertText(Pending_, CharFormat());
    Pending_.clear();
  }

  void FinishBlock()
  {
    // RTF applies the paragraph properties in force at the paragraph mark, so the block gets its
    // format at the end, not when it begins.
    Cursor_.setBlockFormat(BlockFormat());
    BreakBefore_ = false;
  }

  void Paragraph()
  {
    // Needed for an empty paragraph, which had no text to enter or leave a table for it.
    EnterContent();
    FinishBlock();
    Cursor_.insertBlock();
  }

  void PageBreak()
  {
    EnterContent();
    // The length of a block includes its separator, so 1 means empty. A started paragraph is
    // closed first; an empty one takes the page break itself.
    if (Cursor_.block().length() > 1) {
      FinishBlock();
      Cursor_.insertBlock();
    }
    // Only noted here; the next FinishBlock puts the break on the block it formats and clears the
    // flag.
    BreakBefore_ = true;
  }

  // Before text or a paragraph mark: into the table while the paragraph is
  // part of one, out of it when not.
  void EnterContent()
  {
    if (!Cur_.Para.InTable) {
      if (Table_) LeaveTable();
      return;
    }
    if (!Table_) {
      StartTable();
    } else if (RowEnded_) {
      // The row is added only when content follows, so the \row that ends a table leaves no empty
      // row behind.
      Table_->appendRows(1);
      ++Row_;
      Col_ = 0;
      RowEnded_ = false;
      CellPending_ = false;
      WidenTable(static_cast<int>(RowDef_.size()));
      MoveToCell();
    } else if (CellPending_) {
      // The row has more cells than columns: the table grows up to the limit, and after that
      // further cells add their text to the last column.
      if (Col_ >= Table_->columns()) {
        if (Table_->columns() < kMaxColumns) Table_->appendColumns(1);
        Col_ = Table_->columns() - 1;
      }
      CellPending_ = false;
      MoveToCell();
    }
  }

  void StartTable()
  {
    // A table starts in a block of its own, so text waiting in the current block is closed first.
    if (Cursor_.block().length() > 1) {
      FinishBlock();
      Cursor_.insertBlock();
    }
    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setBorderCollapse(true);
    tf.setCellPadding(1);
    tf.setCellSpacing(0);
    tf.setLeftMargin(Px(std::max(0, RowLeft_)));
    // Without a row definition the table begins with one column and grows as cells arrive.
    const int columns = std::max(1, static_cast<int>(RowDef_.size()));
    Table_ = Cursor_.insertTable(1, columns, tf);
    Row_ = 0;
    Col_ = 0;
    RowEnded_ = false;
    CellPending_ = false;
    MoveToCell();
  }

  void WidenTable(int columns)
  {
    columns = std::min(columns, kMaxColumns);
    // Tables only grow; a shorter row keeps empty cells at its right end.
    if (columns > Table_->columns()) Table_->appendColumns(columns - Table_->columns());
  }

  void MoveToCell() { Cursor_ = Table_->cellAt(Row_, Col_).firstCursorPosition(); }

  void LeaveTable()
  {
    // Covers a last row that was never closed by \row.
    if (!RowEnded_) FormatRow();
    Cursor_ = Table_->lastCursorPosition();
    // From the end of the last cell, the next block is the one behind the table, where the text
    // goes on.
    Cursor_.movePosition(QTextCursor::NextBlock);
    Table_ = nullptr;
    RowEnded_ = false;
    CellPending_ = false;
  }

  void Cell()
  {
    // A cell mark outside a table paragraph still belongs to a table.
    Cur_.Para.InTable = true;
    // An empty cell has no text to move the cursor, so this does it: in \cell\cell the second mark
    // first steps into column 1.
    EnterContent();
    FinishBlock();
    ++Col_;
    // The move waits for content; a \cell directly before \row would otherwise step past the last
    // column and add one.
    CellPending_ = true;
  }

  void Row()
  {
    if (!Table_) return;
    FormatRow();
    RowEnded_ = true;
    CellPending_ = false;
  }

  // The cell widths, borders and shading of the row definition, for the
  // current row.
  void FormatRow()
  {
    if (RowDef_.empty()) return;
    const int columns = Table_->columns();
    QTextTableFormat tf = Table_->format();
    QList<QTextLength> widths;
    int32_t left = RowLeft_;
    for (int c = 0; c < columns; ++c) {
      // Columns beyond the definition take the properties of its last cell.
      const TCellDef& def = RowDef_[std::min(static_cast<size_t>(c), RowDef_.size() - 1)];
      // With RowLeft_ at 0, edges at 1440 and 4320 give widths of 96 and 192 pixels. An edge that
      // does not advance still gives a positive width.
      widths.push_back(QTextLength(QTextLength::FixedLength, Px(std::max(1, def.Right - left))));
      left = std::max(left, def.Right);
      QTextTableCellFormat cf = Table_->cellAt(Row_, c).format().toTableCellFormat();
      // Sets one side through the given member functions. A double border gets three times the
      // width, room for two lines and the gap; a single one is at least one pixel.
      const auto side = [&](TSide s, auto setWidth, auto setStyle, auto setBrush) {
        const TBorder& b = def.Borders[s];
        if (!b.Set) return;
        (cf.*setWidth)(std::max(1.0, Px(b.Width) * (b.Double ? 3 : 1)));
        (cf.*setStyle)(b.Double ? QTextFrameFormat::BorderStyle_Double
                                : QTextFrameFormat::BorderStyle_Solid);
        (cf.*setBrush)(QBrush(Qt::black));
      };
      side(kTop, &QTextTableCellFormat::setTopBorder, &QTextTableCellFormat::setTopBorderStyle,
           &QTextTableCellFormat::setTopBorderBrush);
      side(kLeft, &QTextTableCellFormat::setLeftBorder, &QTextTableCellFormat::setLeftBorderStyle,
           &QTextTableCellFormat::setLeftBorderBrush);
      side(kBottom, &QTextTableCellFormat::setBottomBorder,
           &QTextTableCellFormat::setBottomBorderStyle, &QTextTableCellFormat::setBottomBorderBrush);
      side(kRight, &QTextTableCellFormat::setRightBorder, &QTextTableCellFormat::setRightBorderStyle,
           &QTextTableCellFormat::setRightBorderBrush);
      if (def.Shading > 0) cf.setBackground(Grey(def.Shading));
      // cf is a copy, so the cell changes only when it is written back.
      Table_->cellAt(Row_, c).setFormat(cf);
    }
    // Qt keeps column widths for the whole table, not per row, so the row formatted last decides
    // them.
    tf.setColumnWidthConstraints(widths);
    Table_->setFormat(tf);
  }

  void Finish()
  {
    // Must come before the table is left, since pending text belongs at the present cursor
    // position.
    Flush();
    if (Table_) LeaveTable();
    // The empty block after a final \par holds no paragraph and gets no format of its own.
    if (Cursor_.block().length() > 1) FinishBlock();
  }

  std::string_view In_;
  size_t Pos_ = 0;
  // States of the outer groups; the current one is in Cur_, so the size of the stack is the
  // nesting depth.
  std::vector<TGroup> Stack_;
  TGroup Cur_;
  int32_t SkipCount_ = 0;

  std::vector<TFontEntry> Fonts_;
  int32_t DefaultFont_ = -1;
  int32_t FontNumber_ = -1;
  int32_t FontCharset_ = 0;
  std::string FontName_;

  std::vector<QColor> Colours_;
  int Red_ = 0, Green_ = 0, Blue_ = 0;
  bool ColourSet_ = false;

  std::vector<TCellDef> RowDef_;
  TCellDef PendingCell_;
  int32_t RowLeft_ = 0;
  TSide BorderSide_ = kNoSide;

  std::unique_ptr<QTextDocument> Doc_;
  QTextCursor Cursor_;
  // Text not yet in the document; all of it shares one character format.
  QString Pending_;
  bool BreakBefore_ = false;
  // Owned by the document; null while the cursor is outside a table.
  QTextTable* Table_ = nullptr;
  int Row_ = 0, Col_ = 0;
  bool RowEnded_ = false;
  bool CellPending_ = false;
};

}  // namespace

// Each call uses a fresh reader; on an ERtfError the half-built document is destroyed with it.
std::unique_ptr<QTextDocument> ReadRtfDocument(std::string_view rtf)
{
  return TRtfReader(rtf).Read();
}
