#pragma once
// Primary directions: the arc through which the diurnal rotation carries a
// promissor (a point or an aspect point of it) to the place of a
// significator, in nine mundane systems, turned into dates by eight keys,
// direct and converse.

#include "core/object.h"
#include "lists/event_engine.h"
#include "lists/events.h"

#include <array>
#include <cstdint>
#include <vector>

class THorBasis;
class TStringList;
struct TPrimaryListSettings;

inline constexpr double kPrimaryYear = 365.25636042;
inline constexpr long kPrimaryEstimateLimit = 30000;

class TSignifikator : public TObject {
public:
  TSignifikator(THorBasis& h, int position, int latitudeFlag);
  // Speculum value n (1..23); NaN when it cannot be computed.
  virtual double Value(int n);
  THorBasis& H;
  int Position;
  int Latitude;

protected:
  double Compute(int n);
  std::array<double, 24> cache_{};
  std::array<bool, 24> known_{};
  double phi_ = 0, ramc_ = 0, eps_ = 0, T_ = 0;
};

class TPromissor : public TSignifikator {
public:
  TPromissor(THorBasis& h, int position, int latitudeFlag, int aspect, int aspectLatitude);
  double Value(int n) override;
  int Aspect;  // signed aspect index

private:
  int aspectLatitude_ = 0;
};

class TSigProm : public TObject {
public:
  TSigProm(TSignifikator& s, TPromissor& p) : S(s), P(p) {}
  virtual double Arc(int n);
  TSignifikator& S;
  TPromissor& P;

private:
  double Compute(int n);
  std::array<double, 18> cache_{};
  std::array<bool, 18> known_{};
};

class TPrimaerEvent : public TEvent {
public:
  double Jd = 0;
  int AspectIndex = 0;
  int Dir = 1;  // 1 direct, 2 converse
  uint8_t SigCode = 0, PromCode = 0;
  int System = 1, Key = 1;
  int SigLatitude = 0, PromLatitude = 0;
  THorBasis* Horoscope = nullptr;
  double ArcValue = 0;
};

// The mirror of the settings the dialog edits, with the pair estimate.
class TPrimaerParameter {
public:
  std::array<bool, 40> Significators{}, Promissors{};
  std::vector<bool> Aspects;  // by aspect number (index 0 unused)
  std::array<bool, 9> Systems{};
  std::array<bool, 8> Keys{};
  std::array<bool, 3> Latitudes{};
  std::array<bool, 2> Directions{};
  int AspectLatitude = 0;
  bool MoonOwnMotion = false;
  long C00 = 0, C01 = 0, C10 = 0, C11 = 0;

  void FromSettings(const TPrimaryListSettings& s);
  void ToSettings(TPrimaryListSettings& s) const;
  long Estimate();
};
TPrimaerParameter& PrimaryParameters();

// Repairs the period, builds the aspect selection from "Aspekte".
void PreparePrimaryParameters();
// The rate of a key for an arc; key 5 (days per degree) from a direct search
// of the Sun's right ascension.
double PrimaryKeyRate(THorBasis& h, int key, double arc);
// Years of life for an arc and back, by the key's rate.
double PrimaryYears(int key, double arc, double rate);
double PrimaryArc(int key, double years, double rate);
// Clears the lines and fills them (objects owned by the list).
void ComputePrimaryList(TStringList& lines, THorBasis& h, double start, double end);
void ComputePrimaryList(TStringList& lines, THorBasis& h);

class TPrimaryList : public TEventListKind {
public:
  void RepairSettings() override;
  void Prepare(TEventListEngine& engine) override;
  // One step covers the whole period.
  double Reach(double t, double step) const override { return t + step; }
  void Finish(TEventListEngine& engine) override;
  void Period(int& before, int& after) const override;
};
