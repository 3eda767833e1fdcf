#pragma once
// The point objects of a horoscope: one per position of the settings' planet
// table, plus points made on demand for codes asked by number. A point knows
// its code, the horoscope that computes it, what it depends on and whether it
// is up to date; reading a value of a dirty point runs its owner's
// computation pass, which computes every dirty point in one go.
//
// Reading a value may therefore compute: an ephemeris-file error raises
// EEphemerisError out of the getter (see horoscope.h for who catches it).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/texts.h"

class THorBasis0;
class CTime;
class COrt;

// Static bits of a code and run-time bits of a point, in one flag word.
inline constexpr std::uint32_t pfDirty = 0x1;
inline constexpr std::uint32_t pfHelioPosition = 0x2;
inline constexpr std::uint32_t pfDerived = 0x4;
inline constexpr std::uint32_t pfEphemeris = 0x8;
inline constexpr std::uint32_t pfNeedsPlace = 0x10;
inline constexpr std::uint32_t pfTimePoint = 0x40;
inline constexpr std::uint32_t pfAvailable = 0x100;
inline constexpr std::uint32_t pfCusp = 0x200;
inline constexpr std::uint32_t pfAxis = 0x400;
inline constexpr std::uint32_t pfPlanet = 0x800;
inline constexpr std::uint32_t pfCurrentTime = 0x1000;
inline constexpr std::uint32_t pfZeroPoint = 0x2000;
inline constexpr std::uint32_t pfHelioDisplay = 0x4000;
inline constexpr std::uint32_t pfLongitudeOnly = 0x8000;
inline constexpr std::uint32_t pfFromRecord = 0x10000;
inline constexpr std::uint32_t pfDailyFile = 0x20000;
inline constexpr std::uint32_t pfAvailabilityTested = 0x40000;

// What EnsureComputed must make valid.
inline constexpr std::uint32_t pnEverything = 0;
inline constexpr std::uint32_t pnLongitude = pfLongitudeOnly;
inline constexpr std::uint32_t pnLatitudeSpeed = pfFromRecord;

// Codes 97..135 are the codes 1..13 of the three linked horoscopes.
PointCode FoldPointCode(int code);
std::uint32_t PointCodeFlags(int code);
bool IsTimePointCode(int code);
// 71 for the formula points, 110 and 123 for the two planet-set copies, else the code.
int PointGroup(int code);
double TypicalDailyMotion(int code);
bool HasOwnMotion(int code);
// The Multi shift of a longitude and its speed (variant 0 leaves them).
void MultiShiftLongitude(int variant, double start, double years, int code, double& longitude,
                         double& speed);

class CPlanBasis {
 public:
  CPlanBasis(PointCode code, THorBasis0* owner);
  virtual ~CPlanBasis() = default;
  CPlanBasis(const CPlanBasis&) = delete;
  CPlanBasis& operator=(const CPlanBasis&) = delete;

  virtual PointCode GetOppositeCode() const { return 0; }

  // Values; each makes sure the point is computed first.
  double GetLongitude();
  double GetLatitude();
  double GetSpeed();
  double GetDistance();
  double GetHelioLongitude();
  double GetHelioLatitude();
  double GetHelioSpeed();
  void SetLongitude(double value) { longitude_ = value; }
  void SetLatitude(double value) { latitude_ = value; }
  void SetSpeed(double value) { speed_ = value; }
  void SetDistance(double value) { distance_ = value; }

  double GetRightAscension();
  double GetDeclination();
  double GetAzimuth();
  double GetAltitude();
  // MD, distance from the lower meridian, AD, DSA, NSA, P, oblique
  // ascension, pole.
  std::array<double, 8> GetSpeculum();
  double GetDistanceValue();
  double GetSpeedPercent();
  // 0 longitude, 2 latitude, 3 RA, 4 declination, 5 azimuth, 6 altitude, 8
  // speed, 9 to 10 heliocentric longitude and latitude, 11 distance value, 12
  // distance, 13 heliocentric speed, 14 to 21 the speculum; others 0.
  double GetValue(int selector);

  std::string GetName() const;
  PointCode GetCode() const { return code_; }
  PointCode GetBaseCode() const { return FoldPointCode(code_); }
  THorBasis0* Owner() const { return owner_; }
  int Mode() const { return mode_; }
  std::uint32_t Flags() const { return flags_; }

  bool IsDirty() const { return (flags_ & pfDirty) != 0; }
  void SetDirty(bool dirty) { ChangeFlags(dirty ? pfDirty : 0, dirty ? 0 : pfDirty); }
  void SetAvailable(bool available) { ChangeFlags(available ? pfAvailable : 0, available ? 0 : pfAvailable); }
  void ChangeFlags(std::uint32_t set, std::uint32_t clear) { flags_ = (flags_ | set) & ~clear; }
  bool IsAvailable();
  bool HasHelioPosition() const { return (flags_ & pfHelioPosition) != 0; }
  bool IsDerived() const { return (flags_ & pfDerived) != 0; }
  bool IsPlanet() const { return (flags_ & pfPlanet) != 0; }
  bool NeedsPlace() const { return (flags_ & pfNeedsPlace) != 0; }
  bool IsTimePoint() const { return (flags_ & pfTimePoint) != 0; }
  bool IsCuspPoint() const { return (flags_ & pfCusp) != 0; }
  bool IsAxisPoint() const { return (flags_ & pfAxis) != 0; }
  bool HasDailyFilePosition() const { return (flags_ & pfDailyFile) != 0; }
  // 1 time, 2 time and place, 3 the settings' current time.
  int DependOn() const;
  bool AffectedBy(std::uint32_t changeWord) const;
  bool InGroup(int code) const { return PointGroup(code) == PointGroup(code_); }
  bool BelongsTo(const THorBasis0* horoscope) const { return owner_ != nullptr && owner_ == horoscope; }
  bool IsRetrograde();

  // Mode 0 geocentric, 1 heliocentric; need one of TPointNeed.
  void EnsureComputed(int mode, std::uint32_t need);
  void ComputeViaOwner();
  void ComputeFastViaOwner();

  // The computation routines the owner's pass calls.
  bool ComputeFromDailyFile(const CTime& time);
  void ComputeTimePlacePoint(const CTime& time, const COrt* place);
  void ComputeCurrentTimePoint(const CTime* time);
  void ComputeDerivedPoint();
  void ApplyMultiShift(int variant, double start, double years);

 protected:
  friend void ComputePosition(CPlanBasis& point, const CTime& time);
  void GetEquatorial(double& rightAscension, double& declination);
  void GetHorizontal(double& azimuth, double& altitude);

  int mode_ = 0;
  double longitude_ = 0.0;
  double latitude_ = 0.0;
  double speed_ = 0.0;
  double distance_ = -1.0;
  THorBasis0* owner_;
  bool busy_ = false;
  std::uint32_t flags_;
  PointCode code_;
};

// Points with an opposite point: Sun and Earth, the lunar nodes.
class CPlanAchse : public CPlanBasis {
 public:
  CPlanAchse(PointCode code, THorBasis0* owner);
  PointCode GetOppositeCode() const override { return opposite_; }

 private:
  PointCode opposite_;
};

// Axes and house cusps, with their house number.
class CPlanHaus : public CPlanAchse {
 public:
  CPlanHaus(PointCode code, THorBasis0* owner);
  int HouseNumber() const { return house_; }

 private:
  int house_;
};

// A point of a linked horoscope listed by the horoscope that links it; its
// owner is the link.
class CPlanDeriv : public CPlanBasis {
 public:
  using CPlanBasis::CPlanBasis;
};

// The point class of a code, with the given owner (for codes 97..135 the
// owner must be the link, see THorBasis::PlanetObject).
std::unique_ptr<CPlanBasis> CreatePoint(PointCode code, THorBasis0* owner);

// The ephemeris position of a point of dependency 1 at a time, in the
// point's mode.
void ComputePosition(CPlanBasis& point, const CTime& time);
