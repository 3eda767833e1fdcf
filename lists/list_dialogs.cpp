#include "lists/list_dialogs.h"

#include "lists/direction_dialog.h"
#include "lists/event_engine.h"
#include "lists/transit_dialog.h"

TListDialog MakeListSettingsDialog(int type, QWidget* parent, THorBasis* radix)
{
  TListDialog made;
  switch (type) {
  case ltTransit: {
    auto d = std::make_unique<TdlgTransitParameter>(parent);
    d->FormClick(radix);
    made = {std::move(d), "dlgTransitParameter"};
    break;
  }
  case ltDirection: {
    auto d = std::make_unique<TdlgDirektionsParameter>(parent);
    d->FormClick(radix);
    made = {std::move(d), "dlgDirektionsParameter"};
    break;
  }
  default: break;
  }
  return made;
}
