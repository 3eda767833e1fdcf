#pragma once
// The elements a chart layout is made of: circles, the chart-function area,
// zodiac, degree, planet, fixed-star and house rings, axis sets, tick rings,
// label rings and free texts (and the rhythm ring built from a layout). Each
// holds its radii in layout units (after scaling, logical chart units, the
// outer radius 2400) and its variant flags; the painters decide what a flag
// draws, except that 0x20 marks an element of the second horoscope and 0x80
// one of the third.

#include "core/chart_layout.h"

#include <cstdint>
#include <memory>
#include <string>

// Element kinds, as the layout files and the painters number them; axis
// sets (4), house rings (7) and planet rings (8) are named in chart_layout.h.
enum : int {
  lkNone = 0,
  lkCircle = 1,
  lkFunction = 2,
  lkStarRing = 3,
  lkZodiac = 5,
  lkDegreeRing = 6,
  lkTicks = 9,
  lkLabels = 10,
  lkText = 11,
};

// Variant flags of the elements, by the names the layout files use.
enum : uint16_t {
  kVariantCenterFace = 0x0001,
  kVariantSideWay = 0x0002,     // planet rings
  kVariantEgypt = 0x0004,       // degree rings
  kVariantChaldean = 0x0008,    // degree rings
  kVariantRhythm = 0x0008,      // house rings
  kVariantAyanamsa = 0x0010,
  kVariantHoroscope2 = 0x0020,
  kVariantHoroscope3 = 0x0080,
  kVariantArrow = 0x0100,       // house rings, axis sets
  kVariantIndian = 0x0200,
};

class CBasisDef {
public:
  explicit CBasisDef(int kind = lkNone) : Kind(static_cast<uint8_t>(kind)) {}
  virtual ~CBasisDef() = default;

  // Every value of the element from another of the same class.
  virtual void Assign(const CBasisDef& source);
  // The largest of the element's radii.
  virtual int32_t OuterRadius() const;
  // The radius the layout needs with this element, given the radius needed
  // so far, the symbol size (ten times the settings' symbol size) and the
  // radius the layout is scaled to.
  virtual int32_t RequiredRadius(int32_t running, int32_t fontSize, int32_t target) const;
  // Multiplies the radii (the values OuterRadius looks at) and cuts toward zero.
  virtual void ScaleRadii(double factor);
  virtual bool HasVariant(uint16_t mask) const { return (Flags & mask) == mask; }
  virtual std::unique_ptr<CBasisDef> Clone() const { return std::make_unique<CBasisDef>(*this); }

  uint8_t Kind;
  int32_t A = 0;
  uint16_t Flags = 0;
};

// A circle: A radius, B pen width.
class CKreisDef : public CBasisDef {
public:
  CKreisDef() : CBasisDef(lkCircle) {}
  void Assign(const CBasisDef& source) override;
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CKreisDef>(*this); }
  int32_t B = 1;
};

// The chart-function area: A, B its radii.
class CFunktionDef : public CBasisDef {
public:
  explicit CFunktionDef(int kind = lkFunction) : CBasisDef(kind) {}
  void Assign(const CBasisDef& source) override;
  int32_t OuterRadius() const override;
  void ScaleRadii(double factor) override;
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CFunktionDef>(*this); }
  int32_t B = 0;
};

class CFlagDef : public CFunktionDef {
public:
  explicit CFlagDef(int kind) : CFunktionDef(kind) {}
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CFlagDef>(*this); }
};

class CFontDef : public CFlagDef {
public:
  explicit CFontDef(int kind) : CFlagDef(kind) {}
  void Assign(const CBasisDef& source) override;
  int32_t OuterRadius() const override;
  void ScaleRadii(double factor) override;
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CFontDef>(*this); }
  int32_t C = 0;
};

// A fixed-star ring: A, B line radii, C, D label radii.
class CFixDef : public CFontDef {
public:
  CFixDef() : CFontDef(lkStarRing) {}
  void Assign(const CBasisDef& source) override;
  int32_t OuterRadius() const override;
  void ScaleRadii(double factor) override;
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CFixDef>(*this); }
  int32_t D = 0;
};

// An axis set: A, B line radii.
class CAchsenDef : public CFlagDef {
public:
  CAchsenDef() : CFlagDef(lkAxisSet) {}
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CAchsenDef>(*this); }
};

// A zodiac ring: A, B ring radii, C symbol radius, D, E symbol width and height.
class CTierkreisDef : public CFontDef {
public:
  CTierkreisDef() : CFontDef(lkZodiac) {}
  void Assign(const CBasisDef& source) override;
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CTierkreisDef>(*this); }
  int32_t D = 0, E = 0;
};

// A degree ring: A, B ring radii, C label radius, the bounds of its scale.
class CGradkreisDef : public CFontDef {
public:
  CGradkreisDef() : CFontDef(lkDegreeRing) {}
  void Assign(const CBasisDef& source) override;
  int32_t RequiredRadius(int32_t running, int32_t fontSize, int32_t target) const override;
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CGradkreisDef>(*this); }
  uint8_t Lower = 0, Upper = 0;
};

// A house ring: A, B line radii, C label radius, the label ring tied to it.
class CHausDef : public CFontDef {
public:
  CHausDef() : CFontDef(lkHouseRing) {}
  void Assign(const CBasisDef& source) override;
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CHausDef>(*this); }
  int32_t LabelRing = -1;
};

// A planet ring: A, B line radii, C symbol radius, the label ring tied to it.
class CPlanetDef : public CFontDef {
public:
  CPlanetDef() : CFontDef(lkPlanetRing) {}
  void Assign(const CBasisDef& source) override;
  int32_t RequiredRadius(int32_t running, int32_t fontSize, int32_t target) const override;
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CPlanetDef>(*this); }
  int32_t LabelRing = -1;
};

// A tick ring: A, B tick radii, C the step between ticks in degrees.
class CGradStrichDef : public CFlagDef {
public:
  CGradStrichDef() : CFlagDef(lkTicks) {}
  void Assign(const CBasisDef& source) override;
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CGradStrichDef>(*this); }
  int32_t C = 0;
};

// A label ring: A its radius, D the orientation; B and C stay 0.
class CBeschriftungDef : public CFlagDef {
public:
  CBeschriftungDef() : CFlagDef(lkLabels) {}
  void Assign(const CBasisDef& source) override;
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CBeschriftungDef>(*this); }
  int32_t C = 0;
  int32_t D = -1;
};

// A free text: A, B its position, the text (UTF-8).
class CTextDef : public CFlagDef {
public:
  CTextDef() : CFlagDef(lkText) {}
  void Assign(const CBasisDef& source) override;
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CTextDef>(*this); }
  std::string Text;
};

// The rhythm ring: A, B ring radii, C the zodiac radius. Has no kind.
class CRhythmusDef : public CFontDef {
public:
  CRhythmusDef() : CFontDef(lkNone) {}
  std::unique_ptr<CBasisDef> Clone() const override { return std::make_unique<CRhythmusDef>(*this); }
};
