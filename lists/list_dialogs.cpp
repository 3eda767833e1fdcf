/*
 * Picks the settings dialog class for a list type, builds it and loads it through FormClick before
 * handing it out with its service name. The radix is only lent by the engine and may be null, and
 * the caller owns the dialog.
 */
#include "lists/list_dialogs.h"

#include "lists/dasa_dialog.h"
#include "lists/direction_dialog.h"
#include "lists/event_engine.h"
#include "lists/point_event_dialogs.h"
#include "lists/primary_dialog.h"
#include "lists/rhythm_dialog.h"
#include "lists/transit_dialog.h"

namespace {

template <class TDialog>
TListDialog Made(QWidget* parent, THorBasis* radix, const char* name)
{
  // The dialog has two owners, the returned pointer and its Qt parent, which deletes its children.
  // The pointer must therefore be released before the parent is destroyed.
  auto d = std::make_unique<TDialog>(parent);
  d->FormClick(radix);
  return {std::move(d), name};
}

}  // namespace

TListDialog MakeListSettingsDialog(int type, QWidget* parent, TEventListEngine& engine)
{
  THorBasis* radix = engine.Radix.get();
  switch (type) {
  case ltTransit: return Made<TdlgTransitParameter>(parent, radix, "dlgTransitParameter");
  case ltDirection: return Made<TdlgDirektionsParameter>(parent, radix, "dlgDirektionsParameter");
  case ltCalendar: return Made<TdlgMundan>(parent, radix, "dlgMundan");
  case ltAxes: return Made<TdlgAchsen>(parent, radix, "dlgAchsen");
  case ltProgression: return Made<TdlgProgressParameter>(parent, radix, "dlgProgressParameter");
  case ltRhythm: {
    // The rhythm dialog reads the running list's group points.
    auto d = std::make_unique<TdlgRhythmusParameter>(parent);
    d->FormClick(radix, &engine);
    return {std::move(d), "dlgRhythmusParameter"};
  }
  case ltDasa: return Made<TdlgDasaParameter>(parent, radix, "dlgDasaParameter");
  case ltPrimary: return Made<TdlgPrimaerParameter>(parent, radix, "dlgPrimaerParameter");
  default: return {};
  }
}
