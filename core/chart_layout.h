#pragma once
// What the settings object needs of a chart layout: the rings, scales and
// texts with their radii after which a chart is drawn. The chart graphics
// implement it (with the reader of the ".gdf" layout files) and install a
// factory at start; until then no layout can be made.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Element kinds whose values the settings object reads.
enum : int { lkLayout = 0, lkAxisSet = 4, lkHouseRing = 7, lkPlanetRing = 8 };
// Attribute of every element: its variant flags.
inline constexpr int kLayoutVariantFlags = 11;

class CHorDarst {
 public:
  virtual ~CHorDarst() = default;

  std::string Name;          // file base name, at most 8 characters
  std::uint32_t FileDate = 0;  // date stamp of the file the layout was read from
  std::int32_t AxisSetCount = 0;
  std::int32_t HouseRingCount = 0;
  std::int32_t PlanetRingCount = 0;
  std::int32_t Size = 0;

  // Reads folder + name + ".gdf" and keeps the file's date; what the file
  // lacks (all of it when there is none) comes from the default bytes.
  virtual bool ReadLayoutFile(const std::string& folder, const std::string& name,
                              const std::string& defaultBytes) = 0;
  virtual void ScaleLayout(std::int32_t targetRadius, std::int32_t size) = 0;
  // Kind 0: the layout's own flags; otherwise the variant flags of the
  // element-th element of that kind (false when there is none).
  virtual bool HasFlags(int kind, int element, std::int32_t mask) const = 0;
  // -1 when the element does not exist.
  virtual std::int32_t GetElementValue(int kind, int element, int attribute) const = 0;
  virtual std::int32_t GetPlanetRingValue(int ring, int attribute) const = 0;
  virtual std::int32_t GetHouseRingValue(int ring, int attribute) const = 0;
  virtual std::int32_t GetAxisSetValue(int set, int attribute) const = 0;
  // An independent copy with the same values.
  virtual std::unique_ptr<CHorDarst> Clone() const = 0;
};

using TLayoutFactory = std::function<std::unique_ptr<CHorDarst>()>;
// The chart graphics install their layout class here (an empty factory
// uninstalls it).
void SetLayoutFactory(TLayoutFactory factory);
// A new layout with default values and no elements; null without a factory.
std::unique_ptr<CHorDarst> CreateLayout();
