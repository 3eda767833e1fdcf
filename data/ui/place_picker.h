#pragma once
// The modal place picker "Orts-Auswahl" of the astro-cartography, as the
// entry dialogs use it: the places of the place database around a typed
// name. The cartography subsystem registers the factory at start; while it
// is empty no picker opens.

#include "data/place_db.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

class IPlacePicker {
public:
  virtual ~IPlacePicker() = default;
  // The entries around the name, ten before and ten after; the matching one
  // is selected.
  virtual void ListPlacesByName(const std::string& name) = 0;
  // The ten places nearest to a point, with their distances.
  virtual void ListNearestPlaces(double longitude, double latitude) = 0;
  // Shows the picker modally (through the dialog service, "TdlgOrtsliste");
  // 1 OK, 2 Cancel.
  virtual int Execute() = 0;
  // The chosen record after OK; false when none was chosen.
  virtual bool Chosen(TPlaceRecord& record) const = 0;
};

using TPlacePickerFactory = std::function<std::unique_ptr<IPlacePicker>(QWidget* owner)>;
inline TPlacePickerFactory& PlacePickerFactory()
{
  static TPlacePickerFactory factory;
  return factory;
}
