#pragma once
// What the formula language offers the horoscope model and the windows
// through the hooks they declare: the formula operations of the horoscope
// environment (formula points, start formulas, time searches, placeholder
// lines), the start formula of the equal houses "Equaldef", and the display
// form of a formula point that the chart draws.
//
// The main window implements the horoscope environment and forwards its
// formula operations to the functions below; until it does, the program
// start installs TFormelHoroscopeEnvironment, which answers them and leaves
// every other operation to the defaults.

#include <string>

#include "calc/horoscope_services.h"
#include "formula/formula_entry.h"

class THorBasis;

// A formula for up to four horoscopes. An evaluation error is error -1; a
// result's second value (a fixed star's latitude) is the latitude.
TFormulaResult FormelEnvironmentEval(const std::string& text, THorBasis* h1, THorBasis* h2, THorBasis* h3,
                                     THorBasis* h4);
// The time search of one horoscope (birth-time mode), reporting to the
// progress handler the main window installs.
bool FormelEnvironmentSearchTime(const std::string& text, THorBasis& horoscope);
std::string FormelEnvironmentExpand(const std::string& text, THorBasis& horoscope);

// The main window's progress handler for time searches; none by default.
void SetFormelSearchProgress(TFormelProgress progress);

class TFormelHoroscopeEnvironment : public IHoroscopeEnvironment {
 public:
  TFormulaResult EvalFormel(const std::string& text, THorBasis* h1, THorBasis* h2, THorBasis* h3,
                            THorBasis* h4) override
  {
    return FormelEnvironmentEval(text, h1, h2, h3, h4);
  }
  bool SearchFormelTime(const std::string& text, THorBasis& horoscope) override
  {
    return FormelEnvironmentSearchTime(text, horoscope);
  }
  std::string ExpandHoroscopePlaceholders(const std::string& text, THorBasis& horoscope) override
  {
    return FormelEnvironmentExpand(text, horoscope);
  }
};

// The display form of a formula with the general placeholders expanded
// (point glyphs as markup codes); empty for a formula that cannot be read.
// The chart installs it as its formula display hook.
std::string FormelDisplayMarkup(const std::string& formula);

// Installs the house formula hook and, until the main window installs its
// own, TFormelHoroscopeEnvironment; Uninstall takes both back.
void InstallFormulaServices();
void UninstallFormulaServices();
