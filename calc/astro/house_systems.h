#pragma once

#include <cstdint>
#include <memory>
#include <string>

// House-system codes as stored in horoscope records; the name of code n is the
// numbered text 307 + n.
enum : std::uint8_t {
  hsNone = 0,
  hsPlacidus = 1,
  hsGOH = 2,
  hsZodiakal = 3,
  hsEqualDefiniert = 4,
  hsRegiomontan = 5,
  hsACHaeuser = 6,
  hsMCHaeuser = 7,
  hsSonnenHaeuser = 8,
  hsMondHaeuser = 9,
  hsKnotenHaeuser = 10,
  hsCampanus = 11,
  hsTopozentrisch = 12,
  hsMorinus = 13,
  hsMeridian = 14,
  hsErdhaeuser = 15,
  hsHauptachsen = 16,
  hsOhneHaeuser = 17,
  hsSVH = 18,
  hsEqualdef = 19,
  hsVehlowAC = 20,
  hsVehlowSo = 21,
  hsAlcabitius = 22,
  hsPorphyrios = 23,
  hsAzimuth = 24,
};
inline constexpr std::uint8_t kLastHouseSystem = 24;

// Rows of the sign-ruler table (point codes by sign, Aries first).
inline constexpr int kRulerRowClassic = 0;
inline constexpr int kRulerRowModern = 1;
inline constexpr std::uint8_t kSignRulers[2][12] = {
    {5, 4, 3, 2, 1, 3, 4, 5, 6, 7, 7, 6},
    {5, 4, 3, 2, 1, 3, 4, 10, 6, 7, 8, 9},
};

// What a house object needs of the horoscope whose place and time the houses
// belong to. The horoscope classes implement it.
class CHausOwner {
 public:
  virtual ~CHausOwner() = default;
  virtual double GetGeoLatitude() = 0;
  virtual double GetRamc() = 0;
  virtual double GetObliquity() = 0;
  // Longitude of the point at a list position (1 Sun, 2 Moon).
  virtual double PlanetLongitude(int listPosition) = 0;
  // Longitude of the lunar node that the settings choose.
  virtual double LunarNodeLongitude() = 0;
  // False for an owner that has no place at all (nothing on which to erect
  // houses): it gets neither axes nor cusps.
  virtual bool HasHousePlace() { return true; }
};

class CHaus;

// The pair horoscope of the SVH kind: two members whose houses are averaged,
// a recompute flag and the orientation state (1 AC fixed, 10 MC fixed, 0
// after a computation that needed no turn).
class CHausSVHOwner : public CHausOwner {
 public:
  // The member's house object (member 0 or 1), or nullptr.
  virtual CHaus* SvhMemberHouses(int member) = 0;
  // Lets a member whose houses are marked dirty recompute them.
  virtual void SvhRefreshMemberHouses(int member) = 0;
  virtual bool SvhRecomputeFlag() = 0;
  virtual void SetSvhRecomputeFlag(bool on) = 0;
  virtual std::uint8_t SvhOrientation() = 0;
  virtual void SetSvhOrientation(std::uint8_t state) = 0;
};

// The house object of a horoscope: AC, MC and twelve cusps in one house
// system. Cusps 7 to 12 are never stored; they are the opposite points of 1
// to 6.
class CHaus {
 public:
  CHaus(std::uint8_t systemCode, CHausOwner* owner);
  virtual ~CHaus() = default;
  CHaus(const CHaus&) = delete;
  CHaus& operator=(const CHaus&) = delete;

  virtual void Assign(const CHaus& source);
  virtual void Clear();
  // Recomputes axes and cusps from the owner.
  virtual void CalcHouses();

  double GetCusp(int n) const;
  void SetCusp(int n, double longitude);
  double GetAC() const { return ac_; }
  double GetMC() const { return mc_; }
  void SetAC(double longitude);
  void SetMC(double longitude);
  // Point code of the ruler of the sign on cusp n from the given ruler row.
  std::uint8_t GetCuspRuler(int n, int row) const;
  // House 1..12 of a longitude, 0 without cusps.
  int HouseOf(double longitude) const;
  std::string GetSystemName() const;

  std::uint8_t SystemCode() const { return system_; }
  CHausOwner* Owner() const { return owner_; }
  // Cusps and axes are valid: the system has them and the last computation
  // could produce them.
  bool HasCusps() const { return hasCusps_ && cuspsComputed_; }
  bool HasAxes() const { return hasAxes_ && axesComputed_; }
  // The system has cusps, but none at this place and time: its
  // construction gives no division of the zodiac in order there (polar
  // latitudes), and only the axes are valid.
  bool UndefinedHere() const { return undefinedHere_; }
  bool WritesAcCusp() const { return setAcCusp_; }
  bool WritesMcCusp() const { return setMcCusp_; }

 protected:
  // The method of the system code for the cusps other than those the flags
  // write; false when the cusps cannot be computed for this place and time.
  bool ComputeSystemCusps(double ramc, double phi, double e);
  // Steps shared by every class: axes, neutral cusps, AC and MC cusps;
  // true when the system's own cusps are to follow.
  bool CalcAxes(double& ramc, double& phi, double& e);

  CHausOwner* owner_;
  std::uint8_t system_;
  double cusps_[6] = {0, 0, 0, 0, 0, 0};
  double ac_ = 0;
  double mc_ = 0;
  bool hasCusps_ = true;
  bool hasAxes_ = true;
  bool setAcCusp_ = true;
  bool setMcCusp_ = true;
  // A place where the system cannot be computed (polar latitudes) clears
  // these for this computation only; the next place may allow it again.
  bool cuspsComputed_ = true;
  bool axesComputed_ = true;
  bool undefinedHere_ = false;
};

// No houses (17) or axes only (16).
class CHausLeer : public CHaus {
 public:
  CHausLeer(std::uint8_t systemCode, CHausOwner* owner);
};

// Equal houses from a start longitude: 0 Aries, MC, AC, Sun, Moon, node, 0
// Libra, a formula, or the Vehlow variants 15 degrees before AC or Sun.
class CHausEqual : public CHaus {
 public:
  CHausEqual(std::uint8_t systemCode, CHausOwner* owner);
  void Assign(const CHaus& source) override;
  void Clear() override;
  void CalcHouses() override;

  double StartLongitude() const { return start_; }
  // Formula of the code "Equaldef"; evaluated on the next computation when it
  // differs from the text evaluated last.
  const std::string& FormulaText() const { return formula_; }
  void SetFormulaText(const std::string& text) { formula_ = text; }
  const std::string& LastFormulaText() const { return lastFormula_; }

 private:
  double start_ = 0;
  std::string formula_;
  std::string lastFormula_;
};

// Morinus (13) and meridian houses (14): divisions of the equator, with no
// AC on cusp 1.
class CHausMeridian : public CHaus {
 public:
  CHausMeridian(std::uint8_t systemCode, CHausOwner* owner);
};

// The houses of the SVH pair kind: on each cusp the midpoint of the two
// members' cusps on the shorter arc.
class CHausSVH : public CHaus {
 public:
  explicit CHausSVH(CHausSVHOwner* owner);
  void CalcHouses() override;

 private:
  CHausSVHOwner* svhOwner_;
};

// The house object a horoscope creates for a system code: "ohne Häuser" for 0,
// 18 and codes above 24 (the caller replaces 18 by the default system first).
std::unique_ptr<CHaus> CreateHaus(std::uint8_t systemCode, CHausOwner* owner);
