#pragma once
// What the validators of the data-entry form share: the horoscope being
// edited, the form's services they call, the place-save flag and the shared
// place database.

#include <memory>
#include <string>

class COrtSet;
class QObject;
class THorBasis;

// The horoscope the data-entry form is editing; every birth-data validator
// reads and writes it. Empty outside a set-up; the form creates it through
// the kind factory and hands it over on OK.
extern std::unique_ptr<THorBasis> EntryHoroscope;

// The input helps a validator can ask the form for.
enum TInputHelp : int {
  ihNone = 0,
  ihPlaceList = 2,
  ihTimeFromSun = 3,
  ihTimeFromMoon = 4,
  ihTimeFromAC = 5,
  ihTimeFromMC = 6,
  ihZoneOffset = 7,
  ihLongitudeFromMC = 8,
  ihLatitudeFromAC = 9,
  ihFirstHouseFormula = 10,
};

// The data-entry form as its validators see it. The form sets itself with
// SetEntryForm while it lives.
class IEntryForm {
public:
  virtual ~IEntryForm() = default;
  // Opens an input help in the hint box. Always reached through
  // PostInputHelp, after the handler that asked has returned.
  virtual void InputHelp(int number) = 0;
  // The place shown while stepping through the atlas is (or is not) one of
  // the user's own; reached through PostPlaceListMessage.
  virtual void PlaceListMessage(bool userPlace) = 0;
  // Clears the horoscope and loads every field again ("alle Felder löschen").
  virtual void ClearFields() = 0;
  // Enables or disables "Grafik" (a series can only be stored); reached
  // through PostGrafikButton.
  virtual void GrafikButton(bool /*enabled*/) {}
};

void SetEntryForm(IEntryForm* form);
IEntryForm* EntryForm();

// Queue the call on the form for the event loop; it is dropped when the
// context object (the asking validator's control) is gone by then.
void PostInputHelp(QObject* context, int number);
void PostPlaceListMessage(QObject* context, bool userPlace);
void PostGrafikButton(QObject* context, bool enabled);
// Input helps asked for whose queued call has not run yet: the form's OK
// waits for them instead of closing under a help its own store pass asked for.
int PendingInputHelps();

// Whether a place changed by hand is to go into the user's place file when
// the form closes: Changed once the co-ordinates or the size were changed by
// hand, Save the user's choice (a toggle of the place hints), both set by the
// first change.
//
// A new place (one the user named and kept with Escape in the place list,
// not taken from the atlas or the user's file) has only the co-ordinates the
// fields held before, which belong to another place. It is neither used nor
// saved until the user has typed its longitude and its latitude (or had them
// computed from the MC or the AC).
struct TOrtSave {
  bool Changed = false;
  bool Save = false;
  bool NewPlace = false;
  bool LongitudeTyped = false;
  bool LatitudeTyped = false;
};
// The instance, created with both flags false when there is none.
TOrtSave& PlaceSave();
// Creates the instance when needed and clears both flags.
void ResetPlaceSave();
void FreePlaceSave();
// Empty while nothing was changed; else the toggle "geänderten &Ort
// speichern" (command 1079), down while Save is set.
std::string PlaceSaveHint();
// The place shown came from the atlas or the user's file (or was cleared):
// it is no new place, and no co-ordinate of it was typed.
void ForgetNewPlace();
// A new place whose longitude or latitude the user has not given yet.
bool NewPlaceLacksCoordinates();

// Why a typed date, time, longitude or latitude was refused, in German, for
// the hint of its field.
std::string DateRefusal(const std::string& text);
std::string TimeRefusal(const std::string& text);
std::string LongitudeRefusal(const std::string& text);
std::string LatitudeRefusal(const std::string& text);

// The one place database of the validators, counted by its users.
COrtSet& AcquirePlaceSet();
void ReleasePlaceSet();
// The shared database while someone holds it, else null.
COrtSet* SharedPlaceSet();
