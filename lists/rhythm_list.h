#pragma once
// The rhythm list: a point runs through the twelve houses at a fixed pace
// (one interval per house) and the list reports when it enters a house,
// reaches the proportional place of a planet, a group destiny point, or an
// aspect to a planet.

#include "core/object.h"
#include "data/group_points.h"
#include "data/ui/undefined_houses.h"
#include "lists/event_engine.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class THorBasis;
class TStringList;

// The run-time settings of the rhythm dialog; not stored.
struct TRhythmRunSettings {
  int Kind = 0;         // 0 radix, 1 solar return, 18 mundane
  int SolarNumber = 0;  // 1, 2, ... forward; -2, -3, ... backward
};
TRhythmRunSettings& RhythmRunSettings();
// Set by the window when the user stops; cleared before each computation.
extern uint8_t RhythmStopFlag;

// Unit length in days by unit 1..7 (0 outside).
double RhythmUnitDays(int unit);
// Of fractions equal within 1e-10 the earlier moves by 1e-9 (down from 0.5
// on, else up), so that every planet keeps its own event.
void SeparateEqualFractions(double* fractions, int count);
// "7 Jahre L".
std::string RhythmSettingsText();

// The horoscope the rhythm runs on, with the rhythm kind's houses.
class THorRhythmus : public TObject {
public:
  THorRhythmus(THorBasis& source, int kind, int solarNumber);
  ~THorRhythmus() override;
  int Kind() const { return kind_; }
  THorBasis& Horoscope() { return *hor_; }
  double Cusp(int house);
  int HouseOf(double x);
  double Position(int listPosition);
  double EclipticPosition(int listPosition);
  double RhythmPosition(double jd, int direction);

private:
  std::unique_ptr<THorBasis> hor_;
  int kind_ = 0;
};

class TRhythmusListe : public TObject {
public:
  TRhythmusListe(THorBasis& horoscope, TStringList& lines);
  ~TRhythmusListe() override;
  // Computes the events up to the rhythm position of jd.
  void ComputeUntil(double jd);
  bool ReachedEnd() const;
  // The house system the rhythm runs on, when it has no cusps at the
  // horoscope's latitude and moment (0 otherwise): the list stays empty.
  int UndefinedHouseSystem() const { return undefinedSystem_; }
  // The age in years at a rhythm position and the Julian day of it.
  double YearsAt(double x);
  double JulianDayAt(double x);

private:
  struct TSource {
    bool On = false;
    double Next = 0;
    std::string Text;
    int Index = 0;
  };
  enum { srcHouse, srcPlanet, srcGroup, srcAspect };
  void Batch();
  void WriteLine();
  void Advance();
  double Unwrap(double p, double base) const;
  double Ahead(double p, double from) const;
  void ChooseCurrent();
  // Source steps: each sets the source's Next (0..360 or unwrapped) and Text.
  bool HouseStep(TSource& s);
  bool PlanetStep(TSource& s, double current, bool commit);
  bool GroupStep(TSource& s);
  bool AspectStep(TSource& s, double current);
  void ComputeMarkers(double position);
  std::string PlanetText(int position);
  std::string MarkerText(int position) const;
  double HouseMiddle(double x);
  void BuildCandidates(double reference);
  bool Selected(int i) const { return i >= 1 && i <= 39 && selected_[static_cast<size_t>(i)]; }
  int CodeOf(int i) const;

  std::unique_ptr<THorRhythmus> hor_;
  TStringList& lines_;
  // Without cusps the rhythm has no pace and no house to run through.
  bool noRhythm_ = false;
  int undefinedSystem_ = 0;
  int direction_ = 1;
  double interval_ = 7;
  int unit_ = 1;
  double unitDays_ = 365.2425;
  int startHouse_ = 1;
  double startPos_ = 0, endPos_ = 0, current_ = 0;
  bool planets_ = false, groups_ = false, aspects_ = false, allPhases_ = false;
  std::array<TSource, 4> sources_;
  int currentSource_ = 0;
  std::array<std::string, 13> houseNames_;
  std::array<int, 40> order_{};
  std::array<double, 40> fraction_{};
  std::array<int, 40> houseOfPos_{};
  std::array<uint8_t, 40> markers_{};
  std::array<bool, 40> selected_{};
  std::array<std::array<int32_t, 40>, 40> matrix_{};
  bool show_ = true;
  int planetHouse_ = 0;
  std::vector<TGroupPoint> groupPoints_;
  double reference_ = 0;
  std::array<std::array<double, 5>, 40> offsets_{};
  double lastAspectPos_ = -1e300;
  std::string lastAspectText_;
};

// The rhythm kind of the event-list driver.
class TRhythmList : public TEventListKind {
public:
  ~TRhythmList() override;
  void RepairSettings() override;
  void Prepare(TEventListEngine& engine) override;
  void Next(TEventListEngine& engine, double t) override;
  // A step lists the events up to the step's end.
  double Reach(double t, double step) const override { return t + step; }
  void Finish(TEventListEngine& engine) override;
  void Period(int& before, int& after) const override;
  void Reset() override;
  // "7 Jahre L": the rhythm the list runs, for the print heading.
  std::string SettingsText() const override { return RhythmSettingsText(); }
  TRhythmusListe* List() { return list_.get(); }

private:
  std::unique_ptr<TRhythmusListe> list_;
  TUndefinedHousesNotice undefinedHouses_;
};

// Frees the rhythm list of the driver's kind (the settings changed).
void FreeRhythmList(TEventListEngine& engine);
