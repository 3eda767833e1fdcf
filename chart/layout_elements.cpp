#include "chart/layout_elements.h"

#include <algorithm>
#include <cmath>

namespace {

// Radii come from files; a product outside the integer range is held at its edge.
int32_t Scaled(int32_t value, double factor)
{
  const double v = std::trunc(value * factor);
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The room the symbols of a ring need beyond their radius C. A planet symbol
// is 12 symbol sizes high in thousandths of the chart's 4800 units, and its
// ink stays inside a square of that height centred on its point; a ring's
// other symbols (the retrograde mark, the nodes, the labels of a degree ring)
// are smaller. The layout is made so large that, once scaled, the outer half
// of such a square still ends inside the target radius, for whatever size
// the chart square is drawn at.
int32_t SymbolRoom(int32_t running, int32_t fontSize, int32_t c, int32_t target)
{
  const double half = 12 * 4.8 / 2 * fontSize / 10.0;
  double need = 0;
  if (c > 0 && target > half)
    need = std::ceil(static_cast<double>(c) * target / (target - half));
  else
    need = std::nearbyint(fontSize * 0.5 * running / 1000.0) + c;
  const double r = std::max(static_cast<double>(running), need);
  return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

}  // namespace

void CBasisDef::Assign(const CBasisDef& source)
{
  Kind = source.Kind;
  A = source.A;
  Flags = source.Flags;
}

int32_t CBasisDef::OuterRadius() const { return A; }

int32_t CBasisDef::RequiredRadius(int32_t running, int32_t, int32_t) const { return running; }

void CBasisDef::ScaleRadii(double factor) { A = Scaled(A, factor); }

void CKreisDef::Assign(const CBasisDef& source)
{
  CBasisDef::Assign(source);
  if (const auto* s = dynamic_cast<const CKreisDef*>(&source)) B = s->B;
}

void CFunktionDef::Assign(const CBasisDef& source)
{
  CBasisDef::Assign(source);
  if (const auto* s = dynamic_cast<const CFunktionDef*>(&source)) B = s->B;
}

int32_t CFunktionDef::OuterRadius() const { return std::max(A, B); }

void CFunktionDef::ScaleRadii(double factor)
{
  CBasisDef::ScaleRadii(factor);
  B = Scaled(B, factor);
}

void CFontDef::Assign(const CBasisDef& source)
{
  CFlagDef::Assign(source);
  if (const auto* s = dynamic_cast<const CFontDef*>(&source)) C = s->C;
}

int32_t CFontDef::OuterRadius() const { return std::max(CFlagDef::OuterRadius(), C); }

void CFontDef::ScaleRadii(double factor)
{
  CFlagDef::ScaleRadii(factor);
  C = Scaled(C, factor);
}

void CFixDef::Assign(const CBasisDef& source)
{
  CFontDef::Assign(source);
  if (const auto* s = dynamic_cast<const CFixDef*>(&source)) D = s->D;
}

int32_t CFixDef::OuterRadius() const { return std::max(CFontDef::OuterRadius(), D); }

void CFixDef::ScaleRadii(double factor)
{
  CFontDef::ScaleRadii(factor);
  D = Scaled(D, factor);
}

void CTierkreisDef::Assign(const CBasisDef& source)
{
  CFontDef::Assign(source);
  if (const auto* s = dynamic_cast<const CTierkreisDef*>(&source)) {
    D = s->D;
    E = s->E;
  }
}

void CGradkreisDef::Assign(const CBasisDef& source)
{
  CFontDef::Assign(source);
  if (const auto* s = dynamic_cast<const CGradkreisDef*>(&source)) {
    Lower = s->Lower;
    Upper = s->Upper;
  }
}

int32_t CGradkreisDef::RequiredRadius(int32_t running, int32_t fontSize, int32_t target) const
{
  return SymbolRoom(running, fontSize, C, target);
}

void CHausDef::Assign(const CBasisDef& source)
{
  CFontDef::Assign(source);
  if (const auto* s = dynamic_cast<const CHausDef*>(&source)) LabelRing = s->LabelRing;
}

void CPlanetDef::Assign(const CBasisDef& source)
{
  CFontDef::Assign(source);
  if (const auto* s = dynamic_cast<const CPlanetDef*>(&source)) LabelRing = s->LabelRing;
}

int32_t CPlanetDef::RequiredRadius(int32_t running, int32_t fontSize, int32_t target) const
{
  return SymbolRoom(running, fontSize, C, target);
}

void CGradStrichDef::Assign(const CBasisDef& source)
{
  CFlagDef::Assign(source);
  if (const auto* s = dynamic_cast<const CGradStrichDef*>(&source)) C = s->C;
}

void CBeschriftungDef::Assign(const CBasisDef& source)
{
  CFlagDef::Assign(source);
  if (const auto* s = dynamic_cast<const CBeschriftungDef*>(&source)) {
    C = s->C;
    D = s->D;
  }
}

void CTextDef::Assign(const CBasisDef& source)
{
  CFlagDef::Assign(source);
  if (const auto* s = dynamic_cast<const CTextDef*>(&source)) Text = s->Text;
}
