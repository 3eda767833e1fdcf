#include "shell/search_formula.h"

#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "core/dialogs.h"
#include "data/ui/file_search_formula.h"
#include "formula/formel.h"
#include "formula/formula_entry.h"

#include <memory>

namespace {

// The search keeps a formula object of its own: windows repainted while the
// search lets events through may use the shared one meanwhile.
class TFormulaSearch : public ISearchFormula {
public:
  bool Compile(const std::string& formula) override
  {
    Formel_ = std::make_unique<CFormel>();
    Formel_->SetSource(formula);
    Formel_->SetHoroscopes(nullptr, PairMemory(gsPairA), PairMemory(gsPairB), nullptr);
    Formel_->CompileBoolean();
    if (!Formel_->HasError()) return true;
    ConfirmBox(FormelErrorMessage(formula, Formel_->ErrorColumn(), Formel_->ErrorMessage()), mtError, mbOK);
    Formel_.reset();
    return false;
  }

  bool Matches(THorBasis& horoscope) override
  {
    if (!Formel_) return false;
    Formel_->SetHoroscopes(&horoscope, PairMemory(gsPairA), PairMemory(gsPairB), nullptr);
    Formel_->MarkReferencesChanged();
    bool error = false;
    try {
      return Formel_->EvalBoolean(error) && !error;
    } catch (const std::exception&) {
      // A horoscope the formula cannot be evaluated for is no hit.
      return false;
    }
  }

  int Check(const std::string& formula, std::string& message) override
  {
    int error = 0;
    std::string reason;
    CheckBoolFormel(formula, error, reason);
    if (error != 0) message = FormelErrorMessage(formula, error, reason);
    return error;
  }

  bool PointDisplay(const std::string& text, std::string& display) override
  {
    int kind = 0, index = 0, errorFlag = 0;
    try {
      GetFormelDisplayText(text, kind, index, errorFlag, display);
    } catch (const std::exception&) {
      return false;
    }
    return errorFlag == 0 && kind == 26;
  }

private:
  static THorBasis* PairMemory(int slot)
  {
    TGlobalData* data = GlobalData();
    return data ? data->Get(slot) : nullptr;
  }

  std::unique_ptr<CFormel> Formel_;
};

}  // namespace

void InstallSearchFormula()
{
  // Never destroyed: its formula object must not outlive the formula
  // language's own statics at the program's end.
  static TFormulaSearch* search = new TFormulaSearch;
  SetSearchFormula(search);
}
