/*
 * Keeps points by x, so a later point at the same x replaces the earlier one, and holds the kind
 * and the texts for a test to compare.
 */
#pragma once
// A plot series that records what a reader gives it.

#include "timegraph/plot_file.h"

#include <map>
#include <string>
#include <vector>

class TPlotRecorder : public IPlotSeries {
public:
  void SetKind(int kind) override { Kind = kind; }
  void AddPoint(double x, double y) override { Points[x] = y; }
  int AddEventText(const std::string& text) override
  {
    // A repeated text gets its first index back.
    for (size_t i = 0; i < Texts.size(); ++i)
      if (Texts[i] == text) return static_cast<int>(i);
    Texts.push_back(text);
    return static_cast<int>(Texts.size()) - 1;
  }
  void UseLabelCallback() override { LabelCallback = true; }

  int Kind = 0;
  bool LabelCallback = false;
  std::map<double, double> Points;
  std::vector<std::string> Texts;
};
