#pragma once
// Small classes held as values: the place and size of a control, a string in
// a block of its own, one-integer hand-over objects, and the named memory
// cells of the formula language.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Left, top, height and width of a control, in pixels of its parent.
// (core/ui/widget_rect.h builds one from a widget.)
class HRect {
public:
  HRect() = default;
  HRect(int32_t left, int32_t top, int32_t height, int32_t width)
      : Left(left), Top(top), Height(height), Width(width)
  {
  }
  int32_t GetBottom() const { return Top + Height; }

  int32_t Left = 0, Top = 0, Height = 0, Width = 0;
};

// A string held in a heap block of its own (none at first).
class CpString {
public:
  std::string GetText() const { return Text_ ? *Text_ : std::string(); }
  void SetText(const std::string& s) { Text_ = std::make_unique<std::string>(s); }

private:
  std::unique_ptr<std::string> Text_;
};

// One integer handed to a notification handler.
class TUebergabe {
public:
  TUebergabe() = default;
  explicit TUebergabe(int32_t value) : Value(value) {}
  virtual ~TUebergabe() = default;
  int32_t Value = 0;
};

// The same integer as the object of a list line that stands for a number.
class TInteger : public TUebergabe {
public:
  using TUebergabe::TUebergabe;
};

// One memory cell of the formula language.
class TMem {
public:
  int32_t Number = 0;  // -1 for a cell that has a name
  double Value = 0;
  uint16_t Attribute1 = 0;
  uint8_t Attribute2 = 0;
  uint8_t Attribute3 = 0;
};

// Memory cells by key: a number in decimal, or a name upper-cased (a-z only).
// The array owns its cells.
class TMemArray {
public:
  TMem& GetCell(int32_t number);
  TMem& GetCellByName(const std::string& name);
  double GetValue(int32_t number) { return GetCell(number).Value; }
  void SetValue(int32_t number, double value) { GetCell(number).Value = value; }
  double GetValueByName(const std::string& name) { return GetCellByName(name).Value; }
  void SetValueByName(const std::string& name, double value) { GetCellByName(name).Value = value; }
  // Attributes 1 (16-bit), 2 and 3 (bytes); 0 and no change for other numbers.
  int32_t GetAttribute(int32_t number, int attribute);
  void SetAttribute(int32_t number, int attribute, int32_t value);
  int32_t GetAttributeByName(const std::string& name, int attribute);
  void SetAttributeByName(const std::string& name, int attribute, int32_t value);
  // Whether a cell with this key exists; letter case is ignored.
  bool Exists(const std::string& key) const;
  size_t Count() const { return Cells_.size(); }
  // The keys in the order the cells were made.
  std::vector<std::string> Keys() const;

private:
  TMem& Cell(const std::string& key, int32_t number);
  std::map<std::string, std::unique_ptr<TMem>> Cells_;  // by upper-cased key
  std::vector<std::string> Order_;
};
