#pragma once
// Plot files (".plt"): dated values, events, colour bands or candle sticks
// for the time-line graph. Windows-1252 text; a line ends with CR, with or
// without LF. Lines beginning with "%" are comments, lines beginning with
// "#" are statements of the formula language that set the header variables
// Typ, y0 (M[1]), y360 (M[2]) and Zeit.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Drawing kinds of a series; 0 is a plain line.
enum TPlotKind : int { pkValues = 0, pkEvents = 1, pkColourBands = 2, pkEdgeBars = 3, pkCandles = 4 };

// What ReadPlotFile fills: one series of the graph.
class IPlotSeries {
public:
  virtual ~IPlotSeries() = default;
  virtual void SetKind(int kind) = 0;
  // Points keep ascending x; a point at an x already held replaces it.
  virtual void AddPoint(double x, double y) = 0;
  // The number of an event text in the series' dictionary (0, 1, 2, ... by
  // first appearance).
  virtual int AddEventText(const std::string& text) = 0;
  // Kinds 1 and 2 have their texts drawn by the window.
  virtual void UseLabelCallback() = 0;
};

struct TPlotReadHooks {
  // Percent of the whole reading of all files.
  std::function<void(double percent)> Progress;
  // True once the user stopped the computation.
  std::function<bool()> Stopped;
  // "NAME=VALUE" entries, upper case: the named colour values a value token may use.
  std::vector<std::string> ColourNames;
};

struct TPlotRange {
  double Y0 = 0, Y360 = 0;
};

// Reads one file into the series; y0 and y360 when both were set, else 0 and 0.
// fileCount and fileNumber give the file's share of the progress.
TPlotRange ReadPlotFile(const std::string& fileName, IPlotSeries& series, int fileCount, int fileNumber,
                        const TPlotReadHooks& hooks);

struct TPlotScan {
  bool ok = false;
  std::string Error;
  std::string Name;
  std::string TypeName;
  double Y0 = 0, Y360 = 360;
  double Min = 500000000, Max = -500000000;
  std::string FirstDate, LastDate;
  int Type = 0;
};

TPlotScan ScanPlotFile(const std::string& fileName);
std::string FormatPlotScan(const TPlotScan& scan, std::vector<std::string>* lines = nullptr);
// The shortest general form of a number ("360", "0.5", "1E20").
std::string ShortestGeneral(double value);

// The lines of a file as the reader sees them: split at CR, an LF right
// after a CR dropped, converted to UTF-8.
std::vector<std::string> SplitPlotLines(const std::string& bytes);
// The same steps on text already in memory (for the fuzz target).
TPlotRange ReadPlotText(const std::string& bytes, IPlotSeries& series, int fileCount, int fileNumber,
                        const TPlotReadHooks& hooks);
TPlotScan ScanPlotText(const std::string& name, const std::string& bytes);
