#pragma once
// The root of the program's object classes: what the object slots of string
// lists and object arrays hold, so that an owning container can free any of
// them.

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;
};
