#include "calc/turbo_transit.h"

#include "calc/horoscope_services.h"
#include "core/data_dirs.h"
#include "core/exceptions.h"

#include <cmath>
#include <vector>

namespace {

// Position 0..39 of a code in the planet table: codes 1..13 are their own
// position, others are searched in 14..39; 0 when absent.
int ListPositionOf(int code)
{
  if (code >= 1 && code <= 13) return code;
  const IHoroscopeSettings& s = HoroscopeSettings();
  for (int p = 14; p < THorTurboTransit::kPositions; ++p)
    if (s.PointAtPosition(p) == code) return p;
  return 0;
}

}  // namespace

THorTurboTransit::THorTurboTransit(std::string pattern) : pattern_(std::move(pattern))
{
  HookChangeEvents(true);
}

THorTurboTransit::~THorTurboTransit()
{
  // The points go first: they must not outlive the chart they point back to.
  CloseFile();
  for (auto& p : points_) p.reset();
}

void THorTurboTransit::CloseFile()
{
  if (file_.is_open()) file_.close();
  file_.clear();
}

void THorTurboTransit::LoadIfPending()
{
  if (pendingChanges_ == 0) return;
  // Cleared before the load: the parts read the longitudes being loaded and
  // must not start the load again. A load that fails is due again.
  const std::uint32_t pending = pendingChanges_;
  pendingChanges_ = 0;
  try {
    LoadDayPositions();
  } catch (...) {
    pendingChanges_ |= pending;
    throw;
  }
}

double THorTurboTransit::PlanetLongitude(int p)
{
  LoadIfPending();
  return p >= 0 && p < kPositions ? longitudes_[static_cast<size_t>(p)] : 0.0;
}

void THorTurboTransit::SetPlanetLongitude(int p, double longitude)
{
  if (p >= 0 && p < kPositions) longitudes_[static_cast<size_t>(p)] = longitude;
}

void THorTurboTransit::RestrictPointSelection()
{
  upperSelected_ = false;
  for (int p = 12; p < kPositions; ++p)
    if (IsPointSelected(p)) upperSelected_ = true;
}

CPlanBasis* THorTurboTransit::EnsurePoint(int p)
{
  auto& slot = points_[static_cast<size_t>(p)];
  if (!slot) {
    slot = CreatePoint(HoroscopeSettings().PointAtPosition(p), this);
    if (slot) ComputePointDirect(*slot);
  }
  return slot.get();
}

CPlanBasis* THorTurboTransit::PlanetObject(int p)
{
  if (p < 1 || p >= kPositions) return nullptr;
  if (points_[static_cast<size_t>(p)]) {
    LoadIfPending();
    return points_[static_cast<size_t>(p)].get();
  }
  return EnsurePoint(p);
}

double THorTurboTransit::GetPointValue(int code, int selector)
{
  const int p = ListPositionOf(code);
  if (p >= 1 && p < kPositions) {
    if (selector == 0) return PlanetLongitude(p);
    CPlanBasis* point = PlanetObject(p);
    return point ? point->GetValue(selector) : 0.0;
  }
  if (code < 0 || code > 255) return 0.0;
  std::unique_ptr<CPlanBasis> point = CreatePoint(static_cast<PointCode>(code), this);
  if (!point) return 0.0;
  ComputePointDirect(*point);
  return point->GetValue(selector);
}

bool THorTurboTransit::RecomputePlanets(std::uint32_t changeWord)
{
  const bool answer = THorBasis0::RecomputePlanets(changeWord);
  pendingChanges_ |= changeWord;
  return answer;
}

void THorTurboTransit::LoadDayPositions()
{
  ++loads_;
  const double h = GetUtHour();
  const auto D = static_cast<std::int32_t>(std::lround(GetDateJulianDay() - 0.5));
  if (h != 0.0 && file_.is_open()) CloseFile();
  if (file_.is_open() && (D < firstDay_ || D > lastDay_)) CloseFile();
  if (h == 0.0 && !file_.is_open() && (D < firstDay_ || D > lastDay_)) {
    // Choose the decade of the day. A decade without a file is not looked
    // for again until the day leaves it.
    const std::string stem = DailyFileStem(D);
    firstDay_ = DailyFirstDay(stem);
    lastDay_ = DailyLastDay(stem);
    const std::string pattern = pattern_.empty() ? DataFilePath(kDailyFileId) : pattern_;
    if (!pattern.empty()) file_.open(DailyFileName(pattern, stem), std::ios::binary);
    if (!file_.is_open()) file_.clear();
  }
  bool lastRecord = false;
  if (file_.is_open()) {
    file_.clear();
    file_.seekg(0, std::ios::end);
    const std::streamoff size = file_.tellg();
    if (size < 0) throw EInOutError("Seek error in daily-position file", 25);
    const std::streamoff records = size / kDailyRecordSize;
    const std::streamoff i = D - firstDay_;
    if (i >= 0 && i < records) {
      file_.seekg(i * kDailyRecordSize);
      file_.read(reinterpret_cast<char*>(record_.data()), kDailyRecordSize);
      if (file_.gcount() != kDailyRecordSize) throw EInOutError("Read error in daily-position file", 100);
      lastRecord = i == records - 1;
    } else {
      CloseFile();
    }
  }
  const bool fromFile = file_.is_open();
  std::array<bool, kPositions> current{};
  if (fromFile)
    for (int k = 1; k <= kDailyPointCount; ++k) {
      longitudes_[static_cast<size_t>(k)] = DailyRecordLongitude(record_, k);
      current[static_cast<size_t>(k)] = true;
    }
  auto computeAt = [&](int p) {
    auto& slot = points_[static_cast<size_t>(p)];
    if (!slot) slot = CreatePoint(HoroscopeSettings().PointAtPosition(p), this);
    if (!slot) return;
    ComputePointDirect(*slot);
    longitudes_[static_cast<size_t>(p)] = slot->GetLongitude();
    current[static_cast<size_t>(p)] = true;
  };
  // Points derived from other points (the parts, the formula points) come
  // after the points they are made of.
  std::vector<int> derived;
  if (!fromFile || upperSelected_) {
    for (int p = fromFile ? kDailyPointCount + 1 : 1; p < kPositions; ++p) {
      if (!IsPointSelected(p)) continue;
      if (PointCodeFlags(HoroscopeSettings().PointAtPosition(p)) & pfDerived)
        derived.push_back(p);
      else
        computeAt(p);
    }
  }
  if (!derived.empty()) {
    // Fortuna and Futurorum are made of the Sun, the Moon and the AC, which
    // must hold this day also where they are not shown.
    for (int p : {1, 2, 12})
      if (!current[static_cast<size_t>(p)]) computeAt(p);
    for (int p : derived) computeAt(p);
  }
  if (fromFile && lastRecord) {
    // The file ends here: the next day of the same decade looks for the
    // file anew, which may have grown.
    CloseFile();
    lastDay_ = D - 1;
  }
}

void THorTurboTransit::ComputePointDirect(CPlanBasis& point)
{
  if (point.IsDerived()) {
    // From this chart's longitudes; a formula point, which needs a full
    // horoscope, is not available here rather than shown at 0 Aries.
    point.ComputeDerivedPoint();
    point.SetDirty(false);
    return;
  }
  switch (point.DependOn()) {
    case 1: ComputePosition(point, GetCalcTime()); break;
    case 2: point.ComputeTimePlacePoint(GetCalcTime(), IsPlaceKnown() ? &GetOrt() : nullptr); break;
    case 3: point.ComputeCurrentTimePoint(&HoroscopeSettings().ClockTime()); break;
    default: break;
  }
  point.SetDirty(false);
}

bool TurboTransitPossible()
{
  const IHoroscopeSettings& s = HoroscopeSettings();
  for (int p = 13; p < THorTurboTransit::kPositions; ++p) {
    const int code = s.PointAtPosition(p);
    if (code >= 97 && code <= 135) return false;
  }
  return true;
}
