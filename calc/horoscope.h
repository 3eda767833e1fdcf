#pragma once
// The horoscope class, base of every horoscope kind: the person's data, the
// list of point objects, heliocentric mode and the divisional chart, the
// flags through which the kinds describe themselves, and the computation
// passes that turn dirty points into positions.
//
// Errors of the ephemeris files: a getter that has to compute (a position, a
// cusp, a value) may raise EEphemerisError. It is not caught here; it
// reaches the command that asked for the horoscope (data entry, file window,
// event list), which shows the message. Painting code computes a horoscope
// before it paints (ComputeIfDirty) inside that command, never in the paint
// handler itself.
//
// Freeing a horoscope never asks anything: the window that owns an unsaved
// horoscope calls Release() before it frees it, which runs the save question.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/horoscope_base.h"
#include "calc/horoscope_services.h"
#include "calc/points.h"

struct TARec;
class TChunkHead;

class THorBasis : public THorBasis0 {
 public:
  explicit THorBasis(int kind);
  ~THorBasis() override;

  // --- operations of the base class with their bodies here ---
  std::string DisplayName() const override;
  std::string GetCode(int index) const override;
  void SetCode(int index, const std::string& text) override;
  double PlanetLongitude(int listPosition) override;
  void SetPlanetLongitude(int listPosition, double longitude) override;
  double HouseCusp(int cusp) override;
  void RestrictPointSelection() override;
  void TakeOverBase(THorBasis0& source) override;
  CPlanBasis* PlanetObject(int listPosition) override;
  double GetPointValue(int code, int selector) override;
  bool RecomputePlanets(std::uint32_t changeWord) override;
  void ComputeAll(int houseArgument, bool restrict) override;
  void ComputeFromDailyFile(int houseArgument, bool restrict) override;

  // --- operations introduced here ---
  virtual double GetBirthUtHour() { return GetBirthTime().GetUTHour(); }
  virtual void SetBirthUtHour(double hours) { GetBirthTime().SetUTHour(hours); }
  virtual double GetBirthDateJulianDay() { return GetBirthTime().GetJulianDay0h(); }
  virtual void SetBirthDateJulianDay(double julianDay0h) { GetBirthTime().SetJulianDay0h(julianDay0h); }
  virtual double GetDailyRate(int /*listPosition*/) { return 0.0; }
  virtual bool SameParameters(THorBasis& /*other*/) { return true; }
  virtual void Clear();
  virtual void Assign(THorBasis0& source);
  virtual void SetToNow();
  virtual bool StepNext();
  virtual void ComputePoint(CPlanBasis& point);
  // The horoscope-file record and the AAF exchange record
  // (horoscope_exchange.cpp); each kind adds its own fields after the
  // common mapping. StoreToAaf writes a new chunk chain into the variable, or
  // rewrites the chain it already holds.
  virtual void InitFromArec(const TARec& rec);
  virtual void StoreToArec(TARec& rec);
  virtual void InitFromAaf(TChunkHead& head);
  virtual void StoreToAaf(std::unique_ptr<TChunkHead>& chunk);
  // A link built for the planet sets takes its kind parameters from the
  // direction setting; the kinds with parameters override this.
  virtual void TakeDirectionSetting(const TDirectionSetting& /*setting*/, bool /*withFormula*/) {}

  // The explicit end of an owned horoscope: when it is not stored (and is
  // not a temporary horoscope that the settings let go), the save question
  // runs; afterwards it counts as stored. Owners call this before they free
  // a horoscope the user may want to keep.
  void Release(bool cancelAllowed = false);

  // Person data.
  std::string GetVorname() const;
  std::string GetNachname() const;
  void SetVorname(const std::string& text);
  void SetNachname(const std::string& text);
  void SetNames(const std::string& first, const std::string& last);
  const std::string& GetName() const { return name_; }
  const std::string& GetNotiz() const { return note_; }
  void SetNotiz(const std::string& text);
  const std::string& GetSource() const { return source_; }
  void SetSource(const std::string& text) { source_ = text; }
  bool HasNotes() const;
  std::string GetPlaceText() const;
  void AddInfoLines(std::vector<std::string>& lines);
  std::string GetFullKindTitle(int width) const;

  // Points.
  void ReplacePoint(int listPosition, std::unique_ptr<CPlanBasis> point);
  int PointCount() const { return static_cast<int>(points_.size()); }
  // The entry at a list position as it stands (nullptr when empty).
  CPlanBasis* PointAt(int listPosition) const;
  double GetLatitude(int listPosition);
  void SetLatitude(int listPosition, double latitude);
  bool ApplyPointSetChanges(std::uint32_t changeMask);
  static void ComputeIfDirty(THorBasis* horoscope);
  // For a record of the horoscope: computes every point the ephemeris can
  // give. When one cannot be computed (a date beyond the ephemeris files)
  // the points are computed one by one; the list positions of those that
  // failed come back, still dirty, for the record to leave them out.
  std::vector<int> ComputeForRecord();
  // A horoscope read from a data-file record holds 0 for the points the
  // ephemeris could not give when the record was stored: they are computed
  // afresh when asked for, so that a reader meets the ephemeris' failure
  // instead of 0° Aries (horoscope_exchange.cpp).
  void RecomputePointsLeftOutByTheRecord();
  // The same for one point.
  void RecomputeIfLeftOutByTheRecord(CPlanBasis& point);
  // The point GetPointValue reads for a code; null for a code the horoscope
  // holds no point of yet.
  CPlanBasis* PointOfCode(int code);

  // Settings and comparisons.
  void SetHeliocentric(bool on);
  bool IsHeliocentric() const { return helio_; }
  bool IsSameHoroscope(THorBasis* other);
  bool SameBirthData(THorBasis* other);
  bool AllowsAge() const { return true; }
  double AgeInYears(double julianDay) { return (julianDay - GetBirthTime().GetJulianDay()) / 365.25; }

  // Astrological services (astro_services.cpp).
  int GetDayRuler();
  int GetHourRuler();
  void CalcPlanetaryHour();
  double DivisionalLongitude(double longitude) const;
  double GetPrimaryKeyRate(int key, double arc);

  // Flags of the kinds.
  std::uint8_t DataPresent = 0;
  std::uint8_t AgeFlag = 0;
  std::uint8_t Scratch = 0;
  std::uint8_t Mundane = 0;
  std::uint8_t RecordFlag = 0;
  std::uint16_t NoteNumber = 0;
  std::uint8_t LongNoteFlag = 0;
  std::string LongNote;
  std::uint8_t MemberCount = 1;
  std::uint8_t RemainingSteps = 1;
  std::uint8_t Entered = 0;
  // The horoscope of the present moment: a chart window showing it keeps it
  // running as the live clock.
  std::uint8_t RunningClock = 0;
  // Read from an exchange record that has no coordinates and names a place
  // the place database does not know: the horoscope has no place (its name
  // and country are kept for writing the record back). 1 when the record
  // still gives the moment (a Julian day or a zone), 2 when its clock time
  // stands for Universal Time for want of a zone.
  std::uint8_t PlaceNotFound = 0;
  // Read from an exchange record that gives coordinates but neither a zone
  // nor a Julian day, at a place where the place database knows no zone:
  // the clock time stands for Universal Time, and the record is written
  // back without a moment of its own.
  std::uint8_t ZoneNotFound = 0;
  std::uint8_t HelioAllowed = 1;
  std::uint8_t SpeedsMeaningful = 1;
  std::uint8_t BirthPlaceComparable = 1;
  std::uint8_t BirthTimeComparable = 1;
  std::uint8_t Temporary = 0;
  std::uint8_t DerivedKind = 0;
  std::uint8_t TimeFromPositionAllowed = 0;
  std::uint8_t ProgressedOrDirected = 0;
  std::uint8_t HelioDefault = 0;
  std::uint8_t DivisionalNumber = 0;

  bool HasHousePlace() override { return PlaceNotFound == 0; }

 protected:
  bool IsDerivedKind() const override { return DerivedKind != 0; }
  void HousesMarkedDirty() override { MarkHousePointsDirty(); }
  // Marks the own points taken from the houses: cusps and axes, the
  // house-rhythm points, the life-time point (from the AC) and the points
  // derived from other points (the parts and the formula points).
  void MarkHousePointsDirty();
  // The point for the code at a list position of the planet table; for the
  // link codes 97..135 it is made in (and owned by) the link.
  CPlanBasis* MakePoint(int listPosition, PointCode code);
  THorBasis* FindOrBuildLink(PointCode code);

  std::string name_;
  std::string note_;
  std::string source_;
  std::uint8_t helio_ = 0;
  int rememberedHouseSystem_ = 1;
  std::array<double, 4> primaryKeys_{};
  std::array<std::string, 6> codes_;
  // Set on a horoscope built as a link: it lists the copies of links as
  // points without an owner instead of building links of its own.
  std::uint8_t isLink_ = 0;

  // The point list. An entry owns its point unless the point belongs to a
  // link, which then owns it in its own list.
  struct TPointEntry {
    std::unique_ptr<CPlanBasis> owned;
    CPlanBasis* listed = nullptr;
    CPlanBasis* get() const { return owned ? owned.get() : listed; }
  };
  std::vector<TPointEntry> points_;
};

// Kind names and long names; "" for unknown codes.
std::string GetKindName(int kind);
std::string GetKindLongName(int kind);
// " " and the n-th item of a comma-separated list appended to a text.
void AppendListItem(std::string& text, int n, const std::string& list);
std::string FormatDirectionSetting(const TDirectionSetting& setting);
