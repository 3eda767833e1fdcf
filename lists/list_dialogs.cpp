#include "lists/list_dialogs.h"

#include "calc/horoscope.h"
#include "core/dialogs.h"
#include "lists/dasa_dialog.h"
#include "lists/event_engine.h"
#include "lists/primary_dialog.h"
#include "lists/rhythm_dialog.h"

#include <memory>

bool HasListSettingsDialog(int type) { return type == ltRhythm || type == ltDasa || type == ltPrimary; }

int RunListSettingsDialog(QWidget* parent, int type, TEventListEngine& engine)
{
  if (type == ltRhythm) {
    auto dialog = std::make_unique<TdlgRhythmusParameter>(parent);
    dialog->FormClick(engine.Radix.get(), &engine);
    TdlgRhythmusParameter* d = dialog.get();
    return RunModalDialog("dlgRhythmusParameter", d, [d] { return d->exec() == QDialog::Accepted ? mrOk : mrCancel; });
  }
  if (type == ltDasa) {
    auto dialog = std::make_unique<TdlgDasaParameter>(parent);
    dialog->FormClick(engine.Radix.get());
    TdlgDasaParameter* d = dialog.get();
    return RunModalDialog("dlgDasaParameter", d, [d] { return d->exec() == QDialog::Accepted ? mrOk : mrCancel; });
  }
  if (type == ltPrimary) {
    auto dialog = std::make_unique<TdlgPrimaerParameter>(parent);
    dialog->FormClick(engine.Radix.get());
    TdlgPrimaerParameter* d = dialog.get();
    return RunModalDialog("dlgPrimaerParameter", d, [d] { return d->exec() == QDialog::Accepted ? mrOk : mrCancel; });
  }
  return mrCancel;
}
