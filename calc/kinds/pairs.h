#pragma once
// The pair kinds: horoscopes made of the horoscopes of two or more persons.
// A composite takes the midpoint of each pair of corresponding points (kind
// 3, kind 15 for up to ten persons, kind 17 with the houses averaged as
// well); a combin is an ordinary chart for the mean moment at a mean place
// (kind 4, kind 16 for many persons). Each pair owns copies of its members;
// changing a source horoscope later leaves the pair as it is.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/horoscope.h"

struct TARec;
class TChunkHead;

// Members a multiple composite can hold: the record has room for ten.
inline constexpr int kMaxCompositeMembers = 10;
// The obliquity of every composite chart.
inline constexpr double kCompositeObliquity = 23.43929111;
// The day written into both day fields of a composite record.
inline constexpr double kCompositeRecordDay = 2439265.5;

class THorPaarBasis : public THorBasis {
 public:
  explicit THorPaarBasis(int kind);
  ~THorPaarBasis() override;

  void SetStored(std::uint8_t stored) override;
  void Clear() override;
  void Assign(THorBasis0& source) override;
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  void InitFromAaf(TChunkHead& head) override;
  void StoreToAaf(std::unique_ptr<TChunkHead>& chunk) override;

  virtual void SetPair(THorBasis* a, THorBasis* b);
  // Appends a copy of the horoscope; nothing for nullptr.
  virtual void AddMember(THorBasis* horoscope);

  int MemberListCount() const { return static_cast<int>(members_.size()); }
  THorBasis* Member(int index) const;

  // What of its members a record of a data file cannot give back: the
  // record keeps the pair's own chart, of a composite the members' moments
  // only, of a combin neither their moments nor their places.
  enum TMembersLost : int { mlNothing = 0, mlPlaces = 1, mlTimes = 2 };
  int MembersLostByArec();

  // The day numbers of records of version 11 may have been rounded up by one
  // day. Moves day back when it certainly was; answers whether the day is
  // certain.
  static bool CheckOldDayNumber(double& day);

 protected:
  void FreeMembers();
  void AppendMember(std::unique_ptr<THorBasis> member);
  // A copy of the horoscope in an object of its own kind (nullptr when the
  // factory knows no class for it).
  static std::unique_ptr<THorBasis> CopyOf(THorBasis& horoscope);

  std::vector<std::unique_ptr<THorBasis>> members_;
};

// The composite kinds.
class THorCompoBasis : public THorPaarBasis {
 public:
  explicit THorCompoBasis(int kind);

  void Clear() override;
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  void SetPair(THorBasis* a, THorBasis* b) override;
  void ComputeAll(int houseArgument, bool restrict) override;

 protected:
  // The midpoints of every own point that is dirty, from the members'
  // points at the same list position; false when there is no member.
  bool ComputeMidpoints();
  // The midpoints, then houses of their own and the cusp and axis points
  // taken from them (the composite and the SVH).
  void ComputeMidpointsAndHouses(bool restrict);
  // Cusp and axis points from the house object.
  void CopyHousesToPoints();
  // The right ascension of the composite MC.
  double CompositeRamc();
  // Marks every own dirty point computed but unavailable: a chart that
  // cannot be computed shows no positions rather than points at 0 degrees.
  void MarkPointsUnavailable();
  // Reads the members of a composite record (m = 0 .. count-1).
  void ReadRecordMembers(const TARec& rec, int count, bool moonDecides);
  void WriteRecordMembers(TARec& rec, int count) const;
};

class THorComposit : public THorCompoBasis {
 public:
  explicit THorComposit(int kind = 3);
  double GetRamc() override { return CompositeRamc(); }
  double GetObliquity() override { return kCompositeObliquity; }
  void ComputeAll(int houseArgument, bool restrict) override;
};

class THorXComposit : public THorCompoBasis {
 public:
  explicit THorXComposit(int kind = 15);
  std::string GetKindTitle(int width) const override;
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  void AddMember(THorBasis* horoscope) override;
  double GetRamc() override { return CompositeRamc(); }
  double GetObliquity() override { return kCompositeObliquity; }
  void ComputeAll(int houseArgument, bool restrict) override;

  // True when the member list holds 1 to 10 members and as many as the
  // member-count byte says.
  bool MembersComplete() const;
};

class THorSVH : public THorCompoBasis {
 public:
  explicit THorSVH(int kind = 17);
  ~THorSVH() override;

  void SetHouseSystem(int code) override;
  std::string GetKindTitle(int width) const override;
  void Clear() override;
  void Assign(THorBasis0& source) override;
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  void InitFromAaf(TChunkHead& head) override;
  void StoreToAaf(std::unique_ptr<TChunkHead>& chunk) override;
  void SetToNow() override;
  void ComputeAll(int houseArgument, bool restrict) override;

  std::uint8_t Orientation() const { return orientation_; }
  void SetOrientation(std::uint8_t state) { orientation_ = state; }
  bool HouseRecomputeFlag() const { return recompute_ != 0; }
  void SetHouseRecomputeFlag(bool on) { recompute_ = on ? 1 : 0; }

 private:
  // What the SVH house object asks of its horoscope.
  class TOwner : public CHausSVHOwner {
   public:
    explicit TOwner(THorSVH& svh) : svh_(svh) {}
    double GetGeoLatitude() override { return svh_.GetGeoLatitude(); }
    double GetRamc() override { return svh_.GetRamc(); }
    double GetObliquity() override { return svh_.GetObliquity(); }
    double PlanetLongitude(int listPosition) override { return svh_.PlanetLongitude(listPosition); }
    double LunarNodeLongitude() override { return svh_.LunarNodeLongitude(); }
    CHaus* SvhMemberHouses(int member) override;
    void SvhRefreshMemberHouses(int member) override;
    bool SvhRecomputeFlag() override { return svh_.HouseRecomputeFlag(); }
    void SetSvhRecomputeFlag(bool on) override { svh_.SetHouseRecomputeFlag(on); }
    std::uint8_t SvhOrientation() override { return svh_.Orientation(); }
    void SetSvhOrientation(std::uint8_t state) override { svh_.SetOrientation(state); }

   private:
    THorSVH& svh_;
  };

  TOwner owner_{*this};
  std::uint8_t orientation_ = 1;
  std::uint8_t recompute_ = 1;
};

class THorCombin : public THorPaarBasis {
 public:
  explicit THorCombin(int kind = 4);
  void InitFromArec(const TARec& rec) override;
  void SetPair(THorBasis* a, THorBasis* b) override;
  // The place of the combin from the places of its first two members: mode
  // 1 the midpoint of the direct connection, otherwise the mean of the
  // co-ordinates on the shorter arc.
  void CombinePlaces(int mode);
};

class THorXCombin : public THorPaarBasis {
 public:
  explicit THorXCombin(int kind = 16);
  std::string GetKindTitle(int width) const override;
  void InitFromArec(const TARec& rec) override;
  void StoreToArec(TARec& rec) override;
  void AddMember(THorBasis* horoscope) override;
  void CombineAllPlaces();
};
