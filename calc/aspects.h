#pragma once
// Aspect sets: the list of aspects with their orbs, the weighting of every
// position of the planet table, the application groups a set serves, and
// the aspect matrix that each consumer fills for its horoscopes before it
// reads it. Aspects are never stored in a horoscope.
//
// A set lives in "<name>.INI" in the aspect-orb folder. Aspect codes do not
// depend on the order of the list: a normal aspect takes the place of its
// rounded angle in the old standard-angle string (1 conjunction ... 18
// tridecile), the first free number from there when that one is taken; the
// mirror point is 4096, the two special kinds 1024 and 2048.
//
// One instance belongs to the settings object (InstallAspectSetHooks); the
// global functions below read that instance.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class THorBasis0;
class THorBasis;

// Codes and flag bits of the matrix entries.
enum : int32_t {
  acNone = 0,
  acHarmonicHit = 512,
  acSpecial2 = 1024,
  acSpecial3 = 2048,
  acMirror = 4096,
  acExact = 8192,
};

// Kinds of aspect records.
enum : int32_t { akNormal = 0, akMirror = -1, akSpecial2 = -2, akSpecial3 = -3 };

// Application groups 1..7; 255 is "Spezial", no group.
enum : uint8_t {
  agRadix = 1,
  agHorary = 2,
  agRhythmus = 3,
  agPunktAspekt = 4,
  agPartner = 5,
  agEreignis = 6,
  agDeutung = 7,
  agSpezial = 255,
};

struct CAspekt {
  std::string Name;
  std::string Abbrev;  // at most 4 characters
  int32_t Kind = akNormal;
  double Angle = 0;
  double Spacing = 360;  // smallest distance to the angle of another aspect with an orb
  double Orb = 0;        // 0: the aspect is off
  int32_t Code = 0;
};

class CAspekte {
public:
  static constexpr int kMatrixSize = 40;
  static constexpr int kGroupCount = 7;

  CAspekte();

  // The set file of a name; "%s" of the pattern is the name. An empty
  // pattern takes the data-file table's "%s.INI" in the aspect-orb folder.
  std::string FilePattern;

  // Mode 0 reads (and rebuilds the list), 1 writes, 2 resets to the
  // defaults. False, with nothing changed, for a name that is empty or
  // could lead out of the aspect-orb folder, and in mode 1 when the file
  // could not be written.
  bool LoadAspektSet(const std::string& name, uint8_t mode);
  bool SaveSetByName(const std::string& name);
  void SelectGroup(uint8_t group);

  // Matrix calculations; group 0 lets the horoscopes choose (AspectGroupFor).
  void CalcAspectMatrix(THorBasis0* first, THorBasis0* second, uint8_t group);
  void CalcAspectsToLongitude(THorBasis0* h, uint8_t group, double longitude);
  void CalcLongitudesToPoints(const double* longitudes, int count, uint8_t group, THorBasis0* h);
  void CalcPointsToLongitudes(THorBasis0* h, const double* longitudes, uint8_t group, int count);
  void CalcLongitudesToLongitudes(const double* longitudes, int count, uint8_t group, int count2,
                                  const double* longitudes2);
  void CalcHarmonicMidpointHits(THorBasis0* first, THorBasis0* second, double orb, double n,
                                double h, double longitude);
  int32_t TestAspect(double l1, double l2, double w1, double w2);

  void SetAspect(int row, int column, int32_t code);
  int16_t GetAspect(int row, int column) const;
  int32_t GetAspectCode(int row, int column) const;
  void ClearMatrix();

  int Count() const { return static_cast<int>(List_.size()) - 1; }
  // Index 1..Count(); null outside.
  const CAspekt* Aspect(int index) const;
  int FindAspectByCode(int32_t code) const;
  bool IsAspectNumber(int index, int32_t code) const { return FindAspectByCode(code) == index; }
  double GetAspectAngle(int index) const;
  // The working orb: after an aspect test, the set's orb scaled by the
  // weights of the pair tested last.
  double GetAspectOrb(int index) const;
  // The orb the set itself holds for the aspect, as its file has it.
  double GetSetOrb(int index) const;
  void SetAspectOrb(int index, double orb);
  double GetMinAspectSpacing() const;

  double GetAspectDeviation(THorBasis0* first, THorBasis0* second, int32_t code, int pointOfSecond,
                            int pointOfFirst);
  // 0, 1 separating or 2 applying, from the matrix entry of the pair.
  int GetApplicationState(THorBasis* first, THorBasis* second, int pointOfSecond, int pointOfFirst);
  int GetApplicationStateByRate(THorBasis* first, THorBasis* second, int pointOfSecond,
                                int pointOfFirst);
  // The rule itself, for two longitudes with their daily rates.
  int ApplicationStateOf(double l1, double l2, double r1, double r2, int32_t code) const;

  // The type the set was read or written with ("Standard-1" or
  // "Standard-2"); Type follows each matrix calculation.
  uint16_t SetType() const { return SetType_; }
  // The second weights the set itself holds, as its file has them; Weight2
  // is the working copy, which the groups of one person (1 to 4) make equal
  // to the first weights.
  const std::array<double, kMatrixSize>& SetWeights2() const { return SetWeight2_; }

  uint16_t Groups = 0;
  uint16_t Type = 1;  // 1 or 2 horoscopes
  uint8_t MarkExact = 0;
  uint8_t CurrentGroup = 0;
  std::string CurrentSetName;
  std::array<std::string, kGroupCount> GroupSetNames;
  std::array<double, kMatrixSize> Weight1{};
  std::array<double, kMatrixSize> Weight2{};

private:
  void RebuildFromDefaults();
  void AssignCodes();
  void ComputeSpacing();
  void ScaleOrbs(double factor);

  uint16_t SetType_ = 1;
  std::array<double, kMatrixSize> SetWeight2_{};
  std::vector<CAspekt> List_;  // entry 0 is an empty placeholder
  std::array<std::array<int16_t, kMatrixSize>, kMatrixSize> Matrix_{};
  // The factor the working orbs were scaled with; empty until an aspect
  // test computed them, so that a true factor of 0 is never taken for
  // "not computed".
  std::optional<double> CachedFactor_;
  std::vector<double> WorkOrbs_;
};

// The set of the settings object (null while there is none); tests may set one.
CAspekte* GlobalAspectSet();
void SetGlobalAspectSet(CAspekte* set);
// Lets the settings object create the global set at construction, hand it
// the group set names and select group 1 when it loads, and free it.
void InstallAspectSetHooks();

int GetAspectCount();
const CAspekt* GetAspectObject(int index);
std::string GetAspectName(int index);
std::string GetAspectAbbrev(int index);
int32_t GetAspectKind(int index);
double GetGlobalAspectAngle(int index);
double GetAspectOrbByCode(int32_t code);
int32_t StripAspectFlags(int32_t code);
uint8_t AspectGroupFor(const THorBasis0* first, const THorBasis0* second, bool rhythm);
bool IsGroupInSet(int group, uint16_t set);
std::string GetGroupName(int group);
std::string GetApplicationWord(int state, int width);
bool IsAspectWithinOrb(int index, int32_t& code, double orb, double l1, double l2);
int GetAspectSymbol(int32_t code);
bool IsSecondOfAxisPair(int n, THorBasis0* h);
// The aspect grid of a horoscope as markup lines, appended to lines.
void BuildAspectGridText(THorBasis* h, bool withPositions, bool withDeviations, bool mundane,
                         std::vector<std::string>& lines, bool withFrame);
