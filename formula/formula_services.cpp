/*
 * Connects the formula evaluator to the hooks through which the horoscope model asks for formula
 * results. Calls arrive through one of two file-level hook objects or directly, and are passed on
 * to the evaluator, the time search or the placeholder expansion; an EFunkError thrown by an
 * evaluation comes back as error -1. The progress handler is handed to a time search at its start,
 * so it has to be set before.
 */
#include "formula/formula_services.h"

#include "calc/astro/house_formula_hook.h"
#include "calc/horoscope.h"
#include "core/exceptions.h"
#include "formula/formel.h"
#include "formula/placeholders.h"

namespace {

TFormelProgress& SearchProgress()
{
  static TFormelProgress progress;
  return progress;
}

// The equal houses "Equaldef" evaluate their start formula for their own
// horoscope.
class TFormelHouseHook : public THouseFormulaHook {
 public:
  void EvalFormel(const std::string& text, CHausOwner& horoscope, int& errorCode, double& value) override
  {
    // The cast gives null for an owner that is not a THorBasis; the formula still runs without a
    // horoscope, but -1 then replaces its error code.
    auto* h = dynamic_cast<THorBasis*>(&horoscope);
    const TFormulaResult result = FormelEnvironmentEval(text, h, nullptr, nullptr, nullptr);
    errorCode = h == nullptr ? -1 : result.Error;
    value = result.Value;
  }
};

TFormelHouseHook gHouseHook;
TFormelHoroscopeEnvironment gEnvironment;

}  // namespace

TFormulaResult FormelEnvironmentEval(const std::string& text, THorBasis* h1, THorBasis* h2, THorBasis* h3,
                                     THorBasis* h4)
{
  TFormulaResult r;
  r.Value = 0;
  try {
    double latitude = 0;
    bool evaluated = false;
    EvalFormelWithLatitude(text, h1, h2, h3, h4, r.Value, r.Error, latitude, evaluated);
    if (r.Error == 0 && evaluated) {
      r.HasLatitude = true;
      r.Latitude = latitude;
    }
  } catch (const EFunkError&) {
    // The evaluator writes into r directly, so a value stored before the throw is cleared.
    r.Error = -1;
    r.Value = 0;
  }
  return r;
}

bool FormelEnvironmentSearchTime(const std::string& text, THorBasis& horoscope)
{
  return SearchFormelTime(&horoscope, nullptr, text, 1, SearchProgress());
}

std::string FormelEnvironmentExpand(const std::string& text, THorBasis& horoscope)
{
  return ExpandHoroscopePlaceholders(text, &horoscope);
}

void SetFormelSearchProgress(TFormelProgress progress) { SearchProgress() = std::move(progress); }

std::string FormelDisplayMarkup(const std::string& formula)
{
  int kind = 0;
  int index = 0;
  int error = 0;
  std::string display;
  try {
    GetFormelDisplayText(formula, kind, index, error, display);
  } catch (const EFormelError&) {
    return {};
  }
  return ExpandGeneralPlaceholders(display);
}

void InstallFormulaServices()
{
  SetHouseFormulaHook(&gHouseHook);
  SetHoroscopeEnvironment(&gEnvironment);
}

void UninstallFormulaServices()
{
  // Removes only what is still installed from here; an environment set by the main window in the
  // meantime stays.
  if (GetHouseFormulaHook() == &gHouseHook) SetHouseFormulaHook(nullptr);
  if (&HoroscopeEnvironment() == &gEnvironment) SetHoroscopeEnvironment(nullptr);
}
