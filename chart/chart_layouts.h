#pragma once
// Chart layouts: which rings a chart wheel is made of and where they lie.
//
// A layout is read from its ".gdf" file in the layout folder (settings key
// "Grafikdefinitionen"), an INI file the program only reads. Every key the
// file lacks, all of them when there is no file, takes its value from the
// built-in default bytes of the layout number (DefaultLayoutBytes), consumed
// byte by byte in reading order, so each of the 14 layout numbers has a whole
// layout of its own. After reading, ScaleLayout brings the largest radius to
// the chart radius (2400 logical units) with room for the symbols.
//
// The painters get the layout from the settings object (CParameter::
// ChartLayout) and query it element by element: GetElement and
// GetElementValue count the elements of a kind from 1 in file order.
// Element values are those of layout_elements.h.

#include "chart/layout_elements.h"
#include "core/chart_layout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMyIniFile;

// What a layout file's measures may be: radii, pen widths and symbol sizes
// from 0, text positions as far on either side of the centre. The built-in
// layouts' radii lie below 240 and every layout is scaled to the chart's
// radius by its largest one: a radius below 0 draws its ring opposite its
// places, one far beyond the others shrinks the rest of the wheel to a dot
// (2400 beside 239 to a tenth). Up to about four times the built-in largest
// the wheel keeps a quarter of its size or more. A file with a measure
// outside, or with a number it cannot read, is left (CGdfLayout::Fault).
inline constexpr int32_t kLayoutMeasureMax = 1000;

// Layout flags of section "Global", bit by bit.
enum : uint16_t {
  kLayoutKlassik = 0x0001,
  kLayoutAspekt = 0x0002,
  kLayoutKlein = 0x0004,
  kLayoutMundan = 0x0008,
  kLayoutTeiler = 0x0010,
  kLayoutModern = 0x0020,
  kLayoutXXGrad = 0x0040,
  kLayoutAyanamsa = 0x0080,
  kLayoutDoppel = 0x0100,
  kLayoutTeilerDop = 0x0200,
  kLayoutModernDop = 0x0400,
  kLayoutFixstern = 0x0800,
};

// Attributes of GetElementValue.
enum : int {
  laA = 1,
  laB = 2,
  laC = 3,
  laSymbolWidth = 4,   // D of a zodiac ring
  laSymbolHeight = 5,  // E of a zodiac ring
  laLower = 6,         // bounds of a degree ring
  laUpper = 7,
  laPosition = 8,      // A of a label ring
  laLabelC = 10,       // C of tick and label rings
  laFlags = 11,
  laOrientation = 12,  // D of a label ring
  laPenWidth = 13,     // B of a circle
  laLabelRing = 14,    // the label ring of a house or planet ring
};

class CGdfLayout : public CHorDarst {
public:
  CGdfLayout() = default;
  CGdfLayout(const CGdfLayout& other);
  CGdfLayout& operator=(const CGdfLayout&) = delete;

  // folder + name + ".gdf", the name found without regard to case. A missing
  // file is read as empty and not created; a file with a measure outside what
  // the chart can draw (kLayoutMeasureMax), a number outside its range or
  // none where one belongs, or a section twice, is left, and read as
  // missing, with the Fault that names each. True when a file was read.
  bool ReadLayoutFile(const std::string& folder, const std::string& name,
                      const std::string& defaultBytes) override;
  // Only the layout flags of section "Global"; keeps the name.
  bool ReadLayoutFlags(const std::string& folder, const std::string& name);
  // Largest radius to targetRadius, with room for symbols of fontSize (ten
  // times the symbol size). Always from the radii as read, so scaling again
  // (each time the layout is chosen) gives the same radii.
  void ScaleLayout(int32_t targetRadius, int32_t fontSize) override;

  // Kind 0: all mask bits in the layout flags; else the element exists and
  // has them all.
  bool HasFlags(int kind, int number, int32_t mask) const override;
  // The number-th element of a kind, from 1; null when there is none (also
  // beyond a count that was lowered, as harmonic charts lower the house ring
  // count).
  CBasisDef* GetElement(int kind, int number) const;
  // An attribute (la...) of an element; -1 when the element is missing or
  // the attribute does not belong to its kind.
  int32_t GetElementValue(int kind, int number, int attribute) const override;
  // Planet and house rings: 1 A, 2 B, 3 C, 4 flags.
  int32_t GetPlanetRingValue(int ring, int attribute) const override;
  int32_t GetHouseRingValue(int ring, int attribute) const override;
  // Axis sets: 1 A, 2 B, 3 flags.
  int32_t GetAxisSetValue(int set, int attribute) const override;
  // Zodiac rings: 1 symbol radius, 2 symbol height, 3 symbol width, 4 flags.
  int32_t GetZodiacValue(int ring, int attribute) const;
  const CBeschriftungDef* GetLabelRing(int number) const;
  // Radius of the number-th circle; -1 when there is none.
  int32_t GetCircleRadius(int number) const;
  std::unique_ptr<CHorDarst> Clone() const override;

  // The rhythm ring of the layout's variant mask (the caller owns it), or
  // null: from the first house ring marked for the rhythm, else placed just
  // inside or outside the first planet ring.
  std::unique_ptr<CRhythmusDef> MakeRhythmDef(uint16_t mask) const;

  // Elements of a kind; for axis sets, house and planet rings the counts of
  // the interface.
  int Count(int kind) const;
  const std::vector<std::unique_ptr<CBasisDef>>& Elements() const { return Elements_; }

  uint16_t Flags = 0;
  // The circle inside the chart-function area, 0 when there is none.
  int32_t InnerCircleRadius = 0;
  // Why the layout file was left and the built-in layout of the number read
  // instead, in the words the user is told; empty when there was no fault.
  std::string Fault;

private:
  void Clear();
  void Append(std::unique_ptr<CBasisDef> element);
  // The elements and the inner circle from the file (null: none) over the
  // default bytes; the key and section of a value beyond the range, if any.
  std::vector<std::string> ReadElements(TMyIniFile* ini, const std::string& defaultBytes);

  std::vector<std::unique_ptr<CBasisDef>> Elements_;
  // The elements as read, to scale from again.
  std::vector<std::unique_ptr<CBasisDef>> Read_;
  int32_t ReadInnerCircle_ = 0;
  bool Scaled_ = false;
  // counts of kinds 1..11 other than those kept by the interface
  int Counts_[12] = {};
  // The last lookup: its kind, the count it reached and the list index.
  mutable int CursorKind_ = 0;
  mutable int CursorCount_ = 0;
  mutable int CursorIndex_ = -1;
};

// The layout class of this program behind a settings layout; null for any other.
const CGdfLayout* AsGdfLayout(const CHorDarst* layout);

// Makes CGdfLayout the class the settings object reads layouts with.
void InstallChartLayoutClass();

// Display codes of MapChartLayout.
enum : int { kDisplayOne = 1, kDisplayWheel = 2, kDisplaySideBySide = 4 };
// The layout drawn for a requested layout number (outside 1..14: 1): for one
// horoscope, two or three in one wheel, or a pair side by side; any other
// display code gives the number back.
int MapChartLayout(int layout, int displayCode);

// The layout files of a folder that suit a layout number (their layout flags
// hold its mask): base names in capitals, sorted. index becomes the position
// of currentName in the list and stays when it is absent.
void ListLayoutFiles(const std::string& folder, int layout, const std::string& currentName,
                     std::vector<std::string>& list, int& index);
// The same over the settings' layout folder.
void ListLayoutFiles(int layout, const std::string& currentName, std::vector<std::string>& list, int& index);
