/*
 * Finds memory cells by upper-cased key and makes a missing one with zero values, so even reading
 * a value or attribute adds a cell. Number and name access both end in Cell, which extends the map
 * and the creation order together. Exists looks without creating.
 */
#include "core/values.h"

#include "core/text_services.h"

namespace {

int32_t GetAttr(const TMem& m, int attribute)
{
  switch (attribute) {
  case 1: return m.Attribute1;
  case 2: return m.Attribute2;
  case 3: return m.Attribute3;
  default: return 0;
  }
}

// Values wrap to the width of the field: 65537 in attribute 1 becomes 1, 256 in attribute 2
// becomes 0.
void SetAttr(TMem& m, int attribute, int32_t value)
{
  switch (attribute) {
  case 1: m.Attribute1 = static_cast<uint16_t>(value); break;
  case 2: m.Attribute2 = static_cast<uint8_t>(value); break;
  case 3: m.Attribute3 = static_cast<uint8_t>(value); break;
  default: break;
  }
}

}  // namespace

TMem& TMemArray::Cell(const std::string& key, int32_t number)
{
  std::string folded = NormalizeText(key, kNormUpper);
  auto it = Cells_.find(folded);
  if (it != Cells_.end()) return *it->second;
  auto cell = std::make_unique<TMem>();
  // Set only at creation: if the name "12" comes first, GetCell(12) later returns that cell with
  // Number -1.
  cell->Number = number;
  // Taken before the move; the heap cell keeps its address as the map grows.
  TMem& ref = *cell;
  Cells_.emplace(folded, std::move(cell));
  Order_.push_back(key);
  return ref;
}

TMem& TMemArray::GetCell(int32_t number) { return Cell(std::to_string(number), number); }

TMem& TMemArray::GetCellByName(const std::string& name)
{
  return Cell(NormalizeText(name, kNormUpper), -1);
}

int32_t TMemArray::GetAttribute(int32_t number, int attribute)
{
  return GetAttr(GetCell(number), attribute);
}

void TMemArray::SetAttribute(int32_t number, int attribute, int32_t value)
{
  SetAttr(GetCell(number), attribute, value);
}

int32_t TMemArray::GetAttributeByName(const std::string& name, int attribute)
{
  return GetAttr(GetCellByName(name), attribute);
}

void TMemArray::SetAttributeByName(const std::string& name, int attribute, int32_t value)
{
  SetAttr(GetCellByName(name), attribute, value);
}

bool TMemArray::Exists(const std::string& key) const
{
  return Cells_.count(NormalizeText(key, kNormUpper)) != 0;
}

std::vector<std::string> TMemArray::Keys() const { return Order_; }
