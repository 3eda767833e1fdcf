/*
 * Manages what a formula object holds between calls: source, compiled bytes, horoscope pointers,
 * text variables and its share in the program-wide factor tables. The setters compute nothing;
 * they store their input and set flags that tell a later evaluation whether the list is still to
 * be checked and whether factors must be built again or were loaded. One shared object is created
 * on demand and can be freed and made anew.
 */
#include "formula/formel.h"

#include "calc/astro/fixed_stars.h"
#include "calc/horoscope_base.h"
#include "core/codepage.h"
#include "formula/formula_state.h"

CFormel::CFormel() : Memory_(std::make_unique<TMemArray>()) { Scanner_.Memory = Memory_.get(); }

CFormel::~CFormel()
{
  for (auto& horoscope : Derived_) THorBasis0::SetStoredSafe(horoscope.get(), 1);
  Derived_.clear();
  TFormelGlobals& globals = FormelGlobals();
  // A table owned by another object must survive this one; only its own and ownerless tables are
  // freed.
  if (globals.MainFactorsOwner == this || globals.MainFactorsOwner == nullptr) {
    globals.MainFactors.reset();
    globals.MainFactorsOwner = nullptr;
  }
  if (globals.EventFactorsOwner == this || globals.EventFactorsOwner == nullptr) {
    globals.EventFactors.reset();
    globals.EventFactorsOwner = nullptr;
  }
}

void CFormel::Reset()
{
  List_.clear();
  References_.clear();
  ReferencesChanged_ = true;
  ListChecked_ = false;
  UsesLoadedFactors_ = false;
  Used_.fill(false);
  Scanner_.Positions.clear();
  Scanner_.GroupOffset = 0;
  Scanner_.Modes = TFormelModes{};
  Scanner_.RxSeen = false;
  Scanner_.AssignAllowed = false;
  Scanner_.OpenQuote = Scanner_.CloseQuote = '"';
  Scanner_.TextCheckSuspended = false;
  Scanner_.SetRange(0, 0);
  PoolUsed_.fill(false);
  ErrorFlag_ = false;
  ErrorNumber_ = ErrorLine_ = ErrorColumn_ = 0;
  ErrorMessage_.clear();
}

void CFormel::SetSource(std::string_view utf8) { Source_ = std::string(utf8); }

void CFormel::SetHoroscopes(THorBasis0* main, THorBasis0* a, THorBasis0* b, THorBasis0* c)
{
  Horoscopes_ = {main, a, b, c};
  ReferencesChanged_ = true;
}

void CFormel::HoroscopeGone(const THorBasis0* horoscope)
{
  // The loop runs on after a match, since one horoscope may stand in several of the four places
  // and no pointer to it may remain.
  for (THorBasis0*& h : Horoscopes_) {
    if (h != horoscope) continue;
    h = nullptr;
    ReferencesChanged_ = true;
  }
}

THorBasis0* CFormel::Horoscope(int index) const
{
  return index >= 0 && index < 4 ? Horoscopes_[static_cast<size_t>(index)] : nullptr;
}

void CFormel::SetCompiled(std::string list, std::string references)
{
  List_ = std::move(list);
  References_ = std::move(references);
  ReferencesChanged_ = true;
  ListChecked_ = false;
  UsesLoadedFactors_ = false;
}

void CFormel::SetFactorList(std::string list)
{
  List_ = std::move(list);
  References_.clear();
  // Must be false here: with References_ now empty, a rebuild would replace the loaded main table
  // by one without entries.
  ReferencesChanged_ = false;
  ListChecked_ = false;
  UsesLoadedFactors_ = true;
}

THorBasis0* CFormel::DerivedHoroscope(int slot) const
{
  return slot >= 0 && slot < DerivedCount() ? Derived_[static_cast<size_t>(slot)].get() : nullptr;
}

TFormelDisplay CFormel::DisplayForm() { return FormelDisplayForm(Source_, Memory_.get()); }

std::string CFormel::GetTextVariable(int n) const
{
  // Unset variables and numbers outside 1 to 10 read as empty text, the same as a variable that
  // holds none.
  if (n < 1 || n > kTextVariables || !TextVariables_[static_cast<size_t>(n)]) return {};
  return *TextVariables_[static_cast<size_t>(n)];
}

void CFormel::ClearTextVariables()
{
  for (auto& text : TextVariables_) text.reset();
}

TFixsternListe& CFormel::StarCatalogue()
{
  if (!Stars_) Stars_ = std::make_unique<TFixsternListe>();
  return *Stars_;
}

std::string CFormel::EncodeText(const std::string& utf8) const
{
  return CodePage_ == TFormelCodePage::Oem850 ? Utf8ToOem850(utf8) : Utf8ToWin1252(utf8);
}

std::string CFormel::DecodeText(std::string_view bytes) const
{
  return CodePage_ == TFormelCodePage::Oem850 ? Oem850ToUtf8(bytes) : Win1252ToUtf8(bytes);
}

namespace {
std::unique_ptr<CFormel>& SharedSlot()
{
  // The object's destructor gives back its factor tables in the formula
  // globals; made first, they are destroyed after it at program exit.
  (void)FormelGlobals();
  static std::unique_ptr<CFormel> shared;
  return shared;
}
}  // namespace

CFormel& SharedFormel()
{
  if (!SharedSlot()) SharedSlot() = std::make_unique<CFormel>();
  return *SharedSlot();
}

bool SharedFormelExists() { return SharedSlot() != nullptr; }

// References obtained from SharedFormel are invalid after this. The next SharedFormel call makes a
// new object, without the old memory cells and text variables.
void FreeSharedFormel() { SharedSlot().reset(); }
