#pragma once
// The table of essential dignities of a horoscope's points: per selected
// point its position, the rulers of the seven dignities at its longitude
// with "+" for its own dignity and "m" for a mutual reception, its score,
// its antiscion and the almuten of its degree. Built as markup lines with
// their tab stops on a canvas it is given; no widgets.

#include "core/settings_lists.h"
#include "core/string_lists.h"
#include "core/tab_list.h"

#include <array>
#include <cstdint>
#include <string>

class TCanvas;
class THorBasis;

// Dignity kinds in table order.
enum : int { dkDomicile = 0, dkExaltation, dkTriplicity, dkTerm, dkDecan, dkFall, dkDetriment };

// What a dignity ruler depends on besides the longitude.
struct TDignityOptions {
  bool NewRulers = false;  // modern rulers of Skorpion, Wassermann, Fische
  int Triplicity = 0;      // 0 Ptolemy day/night, 1 Ptolemy, 2 Lilly day/night
  int Terms = 0;           // 0 the first table, 1 the Egyptian terms
  bool DayChart = true;
};

struct TDignityRuler {
  int Ruler = 0;    // point code, 0 none
  int Score = 0;
  int Highest = 0;  // highest point code checked for a mutual reception
};

TDignityRuler DignityRuler(int kind, double longitude, const TDignityOptions& o);
// 0 for none (0° Widder); a longitude on a sign boundary belongs to the last
// term of the sign before.
int TermRuler(double longitude, int table);
// Day chart: the Sun above the horizon.
bool IsDayChartOf(THorBasis& h);

class TTradition {
public:
  void SetHoroskop(THorBasis* h);
  void SetCanvas(TCanvas* canvas);
  // The settings the next rebuild reads; by default the settings object's.
  void SetSettings(const TTraditionSettings* s);
  int GetWidth();
  int GetHeight();
  // Nothing is drawn when there is no horoscope or canvas.
  void Paint(int x, int y);
  // Draws the lines as built on another canvas (the screen's paint event).
  void PaintOn(TCanvas& canvas, int x, int y);
  // False without horoscope or canvas.
  bool Rebuild();
  void MarkForRebuild() { Dirty_ = true; }

  TStringList& Lines() { return Lines_; }
  const TTabListe& Tabs() const { return Tabs_; }
  int Score(int position) const { return Scores_[static_cast<size_t>(position)]; }
  int LineHeight() const { return LineHeight_; }

  // The dignity cell of a kind for a position ("-\t" without ruler).
  std::string DignityCell(int kind, int position);
  std::string AlmutenCell(int position);

private:
  const TTraditionSettings& Settings() const;
  TDignityOptions Options() const;
  int CodeAt(int position) const;
  // Whether the horoscope has the point of the position and can give its place.
  bool Computable(int position) const;

  THorBasis* H_ = nullptr;
  TCanvas* Canvas_ = nullptr;
  const TTraditionSettings* Settings_ = nullptr;
  TDignityOptions Options_;
  bool Dirty_ = true;
  std::array<int, 40> Scores_{};
  TMegaStringList Lines_;
  TTabListe Tabs_;
  int LineHeight_ = 0;
  int Width_ = 0;
  int Height_ = 0;
};
