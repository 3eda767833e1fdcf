#pragma once
// A fixed-star ring: every star of the chart's star list ("fix_graf.dtx")
// gets a tick at its position for the horoscope's date and a horizontal
// name label in the ring's label band; labels that would overlap are pushed
// apart vertically, keeping their order, and a connector joins each tick to
// its label. Stars take no harmonic factor.

#include <string>
#include <vector>

class CFixDef;
class THorBasis;
class TFixsternListe;
class TMyCanvas;

void PaintStarRing(TMyCanvas& canvas, const CFixDef& ring, THorBasis* h, int ringNumber);
// The same with a star list of the caller's.
void PaintStarRing(TMyCanvas& canvas, const CFixDef& ring, THorBasis* h, int ringNumber, TFixsternListe& stars);

// Where a star's label ends up, in logical units about the chart centre.
struct TStarLabel {
  double Angle = 0;        // chart angle of the star
  double X = 0, Y = 0;     // label centre
  double StartY = 0;       // where the label started
  bool TwoLines = false;
  std::string Line1, Line2;
  double Width = 0, Height = 0;
};
std::vector<TStarLabel> PlaceStarLabels(TMyCanvas& canvas, const CFixDef& ring, THorBasis* h, int ringNumber,
                                        TFixsternListe& stars);
