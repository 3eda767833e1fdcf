#include "lists/list_dialogs.h"

#include "lists/direction_dialog.h"
#include "lists/event_engine.h"
#include "lists/point_event_dialogs.h"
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
  case ltCalendar: {
    auto d = std::make_unique<TdlgMundan>(parent);
    d->FormClick(radix);
    made = {std::move(d), "dlgMundan"};
    break;
  }
  case ltAxes: {
    auto d = std::make_unique<TdlgAchsen>(parent);
    d->FormClick(radix);
    made = {std::move(d), "dlgAchsen"};
    break;
  }
  case ltProgression: {
    auto d = std::make_unique<TdlgProgressParameter>(parent);
    d->FormClick(radix);
    made = {std::move(d), "dlgProgressParameter"};
    break;
  }
  default: break;
  }
  return made;
}
