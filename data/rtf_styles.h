#pragma once
// Paragraph styles of an RTF document. Interpretation texts define styles in
// key=value items separated by ";" ("Font=Arial;Fontsize=14;Bold;SB=12pt");
// the list normalises each definition, numbers the style, resolves its base
// and next style, and gives the RTF words of a style for a paragraph and for
// the stylesheet. It also keeps the page-header and page-footer lines.

#include <array>
#include <string>
#include <vector>

// A text of items separated by ';'. An item is key=value or a bare key;
// items are numbered from 1.
class TSepString {
public:
  void SetText(const std::string& text) { Text_ = text; }
  // The first 255 characters.
  std::string GetText() const { return Text_.substr(0, 255); }
  const std::string& FullText() const { return Text_; }
  int Count() const;
  std::string GetItem(int n) const;
  void SetItem(int n, const std::string& text);
  // Keys compare without blanks and in upper case.
  std::string GetValue(const std::string& key) const;
  bool HasKey(const std::string& key) const;
  void SetValue(const std::string& key, const std::string& value);
  void AddItems(const std::string& text);

private:
  std::string Text_;
};

// Key of an item: the part before '=', without blanks, upper case.
std::string SepItemKey(const std::string& item);

// A length such as "12pt", "2cm", "5 mm" or a bare number in the default unit
// (0 mm, 1 cm, 2 points, 3 twips), in centimetres; error set when unreadable.
double ParseLengthCm(const std::string& text, int defaultUnit, bool& error);
// unit 0 mm, 1 cm, 2 points; rounded half to even.
int LengthToTwips(int unit, double value);

struct TRtfTabStop {
  int Position = 0;
  int Kind = 0;  // 0 left, 1 right, 2 centred, 3 decimal
};

// Values of the last selected style.
struct TRtfStyleValues {
  char Align = 0;
  int FirstIndent = 0, LeftIndent = 0, RightIndent = 0, SpaceAfter = 0, SpaceBefore = 0;
  bool Bold = false, Italic = false, Underline = false;
  int FrameKind = 0;  // 0 none, 1 single, 2 double, 3 shadow, 4 top line, 5 bottom line
  int LineWidth = 15, FrameDistance = 20;
  int Font = 0, FontSize = 0;  // half-points
  int Shading = 0;
  std::vector<TRtfTabStop> Tabs;
};

class TRtfData {
public:
  static constexpr int kMaxPageLines = 100;

  void Clear();
  // kind 'H' or 'F'; at most 100 of each.
  void AddPageLine(char kind, const std::string& text);
  int HeaderCount() const { return HeaderCount_; }
  int FooterCount() const { return FooterCount_; }
  std::string GetHeaderLine(int n) const { return PageLine('H', n); }
  std::string GetFooterLine(int n) const { return PageLine('F', n); }

  // name may be empty; the definition then names the style with NAME=.
  void DefineStyle(const std::string& name, const std::string& definition);
  // The RTF words of the style; empty, and nothing changed, when unknown.
  std::string SelectStyle(const std::string& name);
  const std::string& GetNextStyle() const { return NextStyle_; }
  // The items of the last selected style, upper case, without NAME.
  const std::string& CurrentDefinition() const { return Current_; }
  const TRtfStyleValues& Values() const { return Values_; }
  int StyleNumber(const std::string& name) const;

  // The stored lines, in order ("S<n>=...", "H<n>=...", "F<n>=...").
  const std::vector<std::string>& Lines() const { return Lines_; }
  std::string StyleSheetEntry(size_t lineIndex) const;

private:
  std::string PageLine(char kind, int n) const;
  int FindStyleLine(int number) const;
  std::string Words(const std::string& line, int base, bool forSheet);

  std::vector<std::string> Lines_;
  int HeaderCount_ = 0;
  int FooterCount_ = 0;
  std::string Current_;
  std::string NextStyle_;
  TRtfStyleValues Values_;
};

// Internal and stylesheet forms of style names ("Normal" is "STANDARD").
std::string StyleInternalName(const std::string& name);
std::string StyleSheetName(const std::string& name);
