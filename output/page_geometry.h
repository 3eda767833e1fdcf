#pragma once
// The printed page: the paper and its unprintable strips as the printer
// reports them, the frame of a logical page after the margins of the page
// settings (two logical pages side by side in page mode 3), header and
// footer lines from their templates, and the small drawing helpers the print
// service and the chart pages share.
//
// Device units are printer pixels; the printer canvas's origin is the top
// left corner of the printable area. Page settings are centimetres.

#include <string>

class QPrinter;
class TCanvas;
class THorBasis0;
class TMyCanvas;
struct TPageSettings;

struct PageMetrics {
  bool Swapped = false;
  double UnitsPerCm = 0;
  double PaperHeight = 0;
  double PaperWidth = 0;
  double LeftOffset = 0;
  double TopOffset = 0;
  double BottomOffset = 0;
  double RightOffset = 0;
};

struct PageFrame {
  int ChartCentreY = 0;
  int PaperHeight = 0;
  int PaperWidth = 0;
  int Left = 0;
  int Top = 0;
  int Bottom = 0;
  int Right = 0;
  int HeaderLine = 0;
  int FooterLine = 0;
};

// "Ausrichtung" of the page settings, 1 outside 1..3.
int CurrentPageMode();
// The page settings of the program, or defaults when none are loaded.
const TPageSettings& PageSettings();
// The seven margins (top, bottom, left, right, header, footer, gap) with the
// defaults in place of values that are not positive-or-zero numbers.
double PageMargin(int index);

void ReadPageMetrics(const QPrinter& printer, PageMetrics& metrics);
// Turns the metrics to the page mode's orientation (mode 1 portrait).
void ApplyPageOrientation(const QPrinter& printer, PageMetrics& metrics, int pageMode);
// Part 0 the whole page; in page mode 3 part 1 the left half, part 2 the right.
void ComputePageFrame(int part, const PageMetrics& metrics, PageFrame& frame, int pageMode);

// Header and footer of one logical page in the print font.
void DrawHeaderFooter(TCanvas& canvas, const PageFrame& frame, THorBasis0* first, THorBasis0* second,
                      THorBasis0* third);
// One template line: left, centred and right piece between the frame's edges.
void DrawTemplateLine(TCanvas& canvas, int left, int right, int y, const std::string& expanded);

// Size in points; factor 0 stands for 1/sqrt(2). The factor applies in page
// mode 3 only. The height is a cell height.
void SetPageFontSize(TCanvas& canvas, int size, double factor, int pageMode);
void DrawLine(TCanvas& canvas, int x1, int y1, int x2, int y2);
// Sides: 1 top, 2 left, 4 bottom, 8 right.
void DrawBoxSides(TCanvas& canvas, int left, int top, int right, int bottom, int sides);
// "Umrahmung" 1 one rectangle, 2 a second one gap inside (the frame moves in).
void DrawPageBorder(TMyCanvas& canvas, PageFrame& frame, int gap, int border);
void FitFontToHeight(TCanvas& canvas, int target);
// The product's mark: the logo stretched into the box, the product word
// ending at the box's left edge, the registered sign at its top right.
void DrawTrademarkBox(TCanvas& canvas, int left, int top, int right, int bottom);
// Removes the text before the first tab (and the tab) and returns it.
std::string CutAtTab(std::string& text);
