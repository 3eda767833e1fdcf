#pragma once
// Shared set-up of the formula tests: an aspect set of the 19 standard
// aspects with orbs, a chart whose point values and cusps the test sets,
// and a formula object of the test's own.

#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "calc/aspects.h"
#include "calc/horoscope_base.h"
#include "calc/horoscope_services.h"
#include "core/exceptions.h"
#include "formula/formel.h"
#include "formula/formula_state.h"

// A chart whose values are set by the test: point values by code and
// coordinate, longitudes by code (positions 1 to 13 are the codes), and
// the twelve cusps from six.
class TFakeChart : public THorBasis0 {
 public:
  TFakeChart() { SetCusps({0, 30, 60, 90, 120, 150}); }

  void Set(int code, double longitude, int selector = 0) { Values[{code, selector}] = longitude; }
  void SetCusps(const std::array<double, 6>& cusps)
  {
    for (int n = 1; n <= 6; ++n) Houses().SetCusp(n, cusps[static_cast<size_t>(n - 1)]);
    housesDirty_ = 0;
  }
  double GetPointValue(int code, int selector) override
  {
    ++Reads;
    const auto it = Values.find({code, selector});
    return it == Values.end() ? 0.0 : it->second;
  }
  double PlanetLongitude(int position) override { return GetPointValue(position, 0); }
  std::string DisplayName() const override { return Name; }
  std::string GetCode(int index) const override
  {
    return index >= 1 && index <= 6 ? Codes[static_cast<size_t>(index - 1)] : std::string();
  }

  std::map<std::pair<int, int>, double> Values;
  std::string Name = "Erika Muster";
  std::array<std::string, 6> Codes{"AAA", "BBB", "CCC", "DDD", "EEE", "FFF"};
  int Reads = 0;
};

class FormulaTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    Aspects.FilePattern = Dir.filePath("%s.INI").toStdString();
    ASSERT_TRUE(Aspects.LoadAspektSet("STANDARD", 0));  // no file: the 19 standard aspects
    for (int i = 1; i <= Aspects.Count(); ++i) Aspects.SetAspectOrb(i, i == 1 ? 8.0 : 4.0);
    Aspects.Weight1.fill(1.0);
    Aspects.Weight2.fill(1.0);
    SetGlobalAspectSet(&Aspects);
    SetHoroscopeSettings(&Settings);
    FormelGlobals().ErrorFlag = false;
  }
  void TearDown() override
  {
    SetHoroscopeSettings(nullptr);
    SetGlobalAspectSet(nullptr);
  }

  // Compiles in a mode; true without error.
  bool Compile(const std::string& text, int mode = 2)
  {
    F.Reset();
    F.SetSource(text);
    F.Compile(mode);
    return !F.HasError();
  }
  // Compiles (mode 2) and evaluates against the chart and, optionally, A.
  double Eval(const std::string& text, THorBasis0* a = nullptr)
  {
    EXPECT_TRUE(Compile(text)) << text << ": " << F.ErrorMessage();
    F.SetHoroscopes(&Chart, a);
    return F.EvalNumber();
  }
  bool EvalBool(const std::string& text, THorBasis0* a = nullptr)
  {
    EXPECT_TRUE(Compile(text)) << text << ": " << F.ErrorMessage();
    F.SetHoroscopes(&Chart, a);
    bool error = true;
    const bool result = F.EvalBoolean(error);
    EXPECT_FALSE(error);
    return result;
  }
  // The number an evaluation raises (EFunkError::Position), -1 when it
  // raises nothing.
  int EvalError(const std::string& text, int* code = nullptr)
  {
    EXPECT_TRUE(Compile(text)) << text << ": " << F.ErrorMessage();
    F.SetHoroscopes(&Chart);
    try {
      F.EvalNumber();
    } catch (const EFunkError& e) {
      if (code) *code = e.Code();
      return e.Position();
    }
    return -1;
  }

  QTemporaryDir Dir;
  CAspekte Aspects;
  TDefaultHoroscopeSettings Settings;
  TFakeChart Chart;
  CFormel F;
};

// The bytes of a compiled list or reference table, as unsigned numbers.
inline std::vector<int> ListBytes(const std::string& s)
{
  std::vector<int> out;
  for (char c : s) out.push_back(static_cast<unsigned char>(c));
  return out;
}

inline std::vector<int> Concat(std::initializer_list<std::vector<int>> parts)
{
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
