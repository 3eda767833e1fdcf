#pragma once
// The Vimshottari periods: dasa, bhukti and antaram lords from the sidereal
// Moon at birth, listed for a period.

#include "lists/event_engine.h"

#include <string>

class TStringList;

// The lord triple (cycle places 1..9) and the antaram's start in effect at
// the moment base, for the Moon's tropical longitude (the ayanamsa of the
// settings at base is taken off).
struct TDasaPosition {
  int Dasa = 0, Bhukti = 0, Antaram = 0;
  double Begin = 0;  // Julian day the antaram began
  double Length() const;
  void Step();
};
TDasaPosition DasaAtBirth(double moonLongitude, double base);
int DasaLordCode(int place);

// Clears the lines and fills them; caption receives the period text. base
// is the birth moment (Julian day, UT).
void WriteDasaList(TStringList& lines, std::string& caption, double moonLongitude, double base, double start,
                   double end);

class TDasaList : public TEventListKind {
public:
  void RepairSettings() override;
  void Prepare(TEventListEngine& engine) override;
  // One step covers the whole period.
  double Reach(double t, double step) const override { return t + step; }
  void Finish(TEventListEngine& engine) override;
  void Period(int& before, int& after) const override;
};

void RepairDasaSettings();
