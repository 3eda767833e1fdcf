#pragma once
// Settings and upper-layer services for horoscope tests: every point of the
// planet table selected, and a small environment that builds plain
// horoscopes for the kind factory and records the save questions.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc/horoscope.h"
#include "calc/horoscope_services.h"

class TTestEnvironment : public IHoroscopeEnvironment {
 public:
  std::vector<THorBasis*> SaveQuestions;
  std::vector<std::string> Searches;
  bool SearchAnswer = true;
  int Created = 0;

  void AskSaveHoroscope(THorBasis& horoscope, bool) override { SaveQuestions.push_back(&horoscope); }
  std::unique_ptr<THorBasis> CreateHoroscope(int kind) override {
    ++Created;
    auto h = std::make_unique<THorBasis>(kind);
    h->Clear();
    return h;
  }
  bool SearchFormelTime(const std::string& text, THorBasis&) override {
    Searches.push_back(text);
    return SearchAnswer;
  }
};

class HoroscopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.Selection.fill(true);
    SetHoroscopeSettings(&settings_);
    SetHoroscopeEnvironment(&env_);
  }
  void TearDown() override {
    SetHoroscopeEnvironment(nullptr);
    SetHoroscopeSettings(nullptr);
  }

  // A radix for a moment in UT at a place (east longitude, north latitude).
  std::unique_ptr<THorBasis> Radix(double julianDayUt, double longitude, double latitude, int system = 1) {
    auto h = std::make_unique<THorBasis>(0);
    h->Clear();
    h->GetOrt().SetLongitude(longitude);
    h->GetOrt().SetLatitude(latitude);
    h->GetTime().SetJulianDay(julianDayUt);
    h->SetHouseSystem(system);
    h->SetStored(1);
    return h;
  }

  TDefaultHoroscopeSettings settings_;
  TTestEnvironment env_;
};
