#pragma once
// The chart function in the centre of a wheel ("Funktion" of the settings):
// 1 aspect lines, 2 the midpoint tree, 3 the aspects of a free point, 4 the
// dominant chains of the house rulers, 5 the houses renumbered from another
// house. It is drawn in the ring of the layout's function area, whose inside
// is cleared first; the layout's rings inside it are painted again after it.

class CHorDarst;
class THorBasis;
class TMyCanvas;

enum : int {
  kFunctionNone = 0,
  kFunctionAspects = 1,
  kFunctionMidpointTree = 2,
  kFunctionPointAspects = 3,
  kFunctionDominants = 4,
  kFunctionHouseRotation = 5,
};

void PaintAspectLines(TMyCanvas& canvas, THorBasis* h1, THorBasis* h2, bool printing, const CHorDarst* layout,
                      THorBasis* h3 = nullptr);

// The lines of the global aspect set's matrix between the points of a (and
// b; without b between the points of a), between the function radii.
void PaintAspectMatrix(TMyCanvas& canvas, THorBasis* a, THorBasis* b, const CHorDarst* layout);
