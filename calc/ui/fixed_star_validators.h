#pragma once
// The field validators of the star editor. Each shows its field from the
// working star, the one star the editor works on, and stores the field into
// it by the rules of its field (calc/astro/fixed_stars.h). A number that
// cannot be read, or lies out of range, is refused and the old value shown
// again.

#include "calc/astro/fixed_stars.h"
#include "core/ui/validate_support.h"

// The star the open editor works on.
TFixstern& FixsternWorkingStar();

template <class TField>
class CValidFixField : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override { return Field_.Hint(); }
  void Load() override
  {
    CValidBasis::Load();
    SetText(Field_.Show(FixsternWorkingStar()));
  }
  bool Store() override
  {
    const bool accepted = Field_.Store(FixsternWorkingStar(), Text());
    Load();
    return accepted;
  }

private:
  TField Field_;
};

class CValidWissName : public CValidFixField<CFixWissNameField> {
  using CValidFixField::CValidFixField;
};
class CValidZuordnung : public CValidFixField<CFixZuordnungField> {
  using CValidFixField::CValidFixField;
};
class CValidRectascion : public CValidFixField<CFixRectascionField> {
  using CValidFixField::CValidFixField;
};
class CValidDeclination : public CValidFixField<CFixDeclinationField> {
  using CValidFixField::CValidFixField;
};
class CValidFixGroesse : public CValidFixField<CFixGroesseField> {
  using CValidFixField::CValidFixField;
};
class CValidEquinox : public CValidFixField<CFixEquinoxField> {
  using CValidFixField::CValidFixField;
};
