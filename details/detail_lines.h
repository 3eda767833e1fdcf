#pragma once
// The lines of the details window's pages as markup text, built without any
// widget: the window measures and draws them, tests read them.

#include "data/group_points.h"
#include "core/settings_output.h"

#include <cstdint>
#include <string>
#include <vector>

class THorBasis;
class TFixsternListe;

using TLines = std::vector<std::string>;

// Markup pieces of the pages.
std::string PointSymbol(int code);
std::string AspectSymbol(int code);
// A piece that orders the line and is never drawn.
std::string HiddenKey(const std::string& key);
// The text of the line's leading hidden key (empty when none).
std::string LineKey(const std::string& line);

// --- astronomical details --------------------------------------------------------------

// Delta T in hours of the moment, the value the positions are computed with.
double DetailDeltaTHours(double julianDayUt);
// Columns of the planet table shown at a precision (0, 1, 2) or -1 when off.
int ColumnPrecision(const TAstronomicalDetailSettings& s, int bit);
// The page's lines; a line starting with the byte 1..5 belongs to that
// block, "-" underlines the line above it.
TLines BuildAstroDetailLines(THorBasis& h, const TAstronomicalDetailSettings& s);
// The house system whose cusps the page lists and which has none at the
// horoscope's latitude and moment (the page shows its axes only); 0 when
// there is none.
int AstroDetailsAxesOnlySystem(THorBasis& h, const TAstronomicalDetailSettings& s);
// The page's lines as they go to paper, from the third on: one group per run
// of one block (block byte removed), a title line a group of its own, a "-"
// turned into an underline of the line above it.
std::vector<TLines> AstroDetailPrintGroups(const TLines& lines);

// --- aspects ---------------------------------------------------------------------------

struct TAspectPageOptions {
  bool OppositeAxis = false;  // also the second point of an axis pair
  bool WithOrbs = true;       // deviations and application words
};
TLines BuildAspectListLines(THorBasis& h, const TAspectPageOptions& o);
// The orb table under the staircase: an empty line, a header of the point
// symbols, and per aspect of the set with an orb its orb times each point's
// weight. prefix: the cells before the first point column.
void AppendStaircaseOrbTable(THorBasis& h, bool oppositeAxis, int prefix, bool withOrbs, TLines& lines);
// Sort 1 by point, 2 by aspect, 3 by degree.
TLines BuildAspectPlaceLines(THorBasis& h, int sort);

// --- half-sums -------------------------------------------------------------------------

// The branch level (1..4) of a deviation t within the orb.
int HalfSumLevel(double deviation, double orb);
struct THalfSumHit {
  int Point = 0, First = 0, Second = 0;  // s, q, r
  double Deviation = 0;
  int Level = 0;  // 0 for the point itself
};
std::vector<THalfSumHit> FindHalfSumHits(THorBasis& h, double axes, double orb);
// One line of the tree for a hit, with the symbols' point codes.
std::string HalfSumTreeLine(const THalfSumHit& hit, double orb, int pointCode, int firstCode, int secondCode);
// Form 0: the tree's lines (hidden key, stem at column 4).
TLines BuildHalfSumTreeLines(THorBasis& h, double axes, double orb);
// Draws the tree's stems and branches: the hidden "." of every line but a
// point's own becomes a centred piece of frame-line pieces; branchLength is
// the width of the four branch columns, wWidth the width of "W".
void AddHalfSumTreeLines(TLines& lines, int32_t branchLength, int32_t wWidth);
// The points' groups start a new column where a column end would cut them:
// empty lines between groups, R rows per column.
void GroupHalfSumTree(TLines& lines, int rowsPerColumn);
// Forms 1..3: half-sums, differences, sums; sorted by point or by degree.
TLines BuildHalfSumListLines(THorBasis& h, int form, bool byDegree, double axes);
// Brings the settings into range before the dialog shows them.
void RepairHalfSumSettings(TMidpointSettings& s);
double HalfSumAxes(const TMidpointSettings& s);
double HalfSumOrb(const TMidpointSettings& s);

// --- sensitive points and fixed stars --------------------------------------------------

// Sort 1 as loaded, 2 by name, 3 by value, 4 by formula.
TLines BuildSensitivePointLines(THorBasis& h, int sort);
// Whether a star of magnitude m at latitude beta is listed under the limits.
bool FixedStarPasses(double beta, double magnitude, double maxLatitude, double minMagnitude);
TLines BuildFixedStarLines(THorBasis& h, const TFixsternListe& stars, double maxLatitude, double minMagnitude);
// The catalogue of the program, or the file of the path; false (and an
// empty list) when it is missing or unreadable.
bool LoadStarCatalogue(TFixsternListe& stars, const std::string& path = {}, std::string* error = nullptr);

// --- total list ------------------------------------------------------------------------

std::string TotalListEntry(const std::string& name, double longitude, int divisor);
// groups: the group destiny points, listed in their order as "Grup".
TLines BuildTotalListLines(THorBasis& h, const TOverallListSettings& s, const TFixsternListe* stars,
                           const std::vector<TGroupPoint>& groups = {});
// The same for the houses of the total list (the horoscope's own system).
int TotalListAxesOnlySystem(THorBasis& h, const TOverallListSettings& s);
// The row the jump selects: the first line whose text is not below the key.
int TotalListJumpIndex(const TLines& lines, double degree, int divisor);

// --- tick presets ----------------------------------------------------------------------

std::string TickPresetKeySuffix(const std::string& title);

// Named tick-list presets in section "Tickliste" of the program's own INI
// file; the six keys of a title end in its suffix.
struct TTickPreset {
  std::string Title;
  std::string StartGrad;
  int StartTick = -1;
  std::string SlopeGrad;
  int SlopeTick = -1;
  int Vibration = -1;  // 0 or 1; -1 leaves the box as it is
};
class TTickPresets {
public:
  explicit TTickPresets(std::string iniPath) : Path_(std::move(iniPath)) {}
  // False when the file could not be written.
  bool Save(const TTickPreset& preset);
  // False when the title has no stored preset.
  bool Load(const std::string& title, TTickPreset& preset) const;
  bool Delete(const std::string& title);
  // The stored titles, sorted.
  std::vector<std::string> Titles() const;

private:
  std::string Path_;
};
// "program.ini" in the configuration folder.
std::string ProgramIniPath();
