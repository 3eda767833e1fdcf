/*
 * Holds what the parts of the entry form share at file level: the horoscope being edited, a
 * pointer to the form, one place-save record and one counted place database. Requests to the form
 * are queued on the event loop and look the form up when they run, so a form that has withdrawn by
 * then is skipped. The refusal functions take a text that was turned down and read it again to
 * choose the message. Nothing here is locked; the counters and pointers are plain variables.
 */
#include "data/ui/entry_family.h"

#include "calc/horoscope.h"
#include "core/julian.h"
#include "core/parse.h"
#include "data/place_db.h"

#include <QMetaObject>
#include <memory>
#include <QObject>

std::unique_ptr<THorBasis> EntryHoroscope;

namespace {

IEntryForm* g_form = nullptr;
int g_pendingHelps = 0;
std::unique_ptr<TOrtSave> g_placeSave;
std::unique_ptr<COrtSet> g_placeSet;

}  // namespace

void SetEntryForm(IEntryForm* form) { g_form = form; }

IEntryForm* EntryForm() { return g_form; }

void PostInputHelp(QObject* context, int number)
{
  ++g_pendingHelps;
  // The count goes down with the call, or with the context when it is gone
  // before the call could run.
  auto done = std::make_shared<bool>(false);
  // The queued call has to cut this connection, whose handle is known once connect has returned,
  // so the handle is shared through a pointer.
  auto watch = std::make_shared<QMetaObject::Connection>();
  *watch = QObject::connect(context, &QObject::destroyed, [done] {
    if (!*done) --g_pendingHelps;
    *done = true;
  });
  QMetaObject::invokeMethod(
      context,
      [number, done, watch] {
        QObject::disconnect(*watch);
        if (*done) return;
        *done = true;
        // Counted down before the help opens, so that a look at PendingInputHelps from inside
        // InputHelp does not count the running one.
        --g_pendingHelps;
        if (g_form) g_form->InputHelp(number);
      },
      Qt::QueuedConnection);
}

int PendingInputHelps() { return g_pendingHelps; }

void PostGrafikButton(QObject* context, bool enabled)
{
  QMetaObject::invokeMethod(
      context,
      [enabled] {
        if (g_form) g_form->GrafikButton(enabled);
      },
      Qt::QueuedConnection);
}

void PostPlaceListMessage(QObject* context, bool userPlace)
{
  QMetaObject::invokeMethod(
      context,
      [userPlace] {
        if (g_form) g_form->PlaceListMessage(userPlace);
      },
      Qt::QueuedConnection);
}

TOrtSave& PlaceSave()
{
  if (!g_placeSave) g_placeSave = std::make_unique<TOrtSave>();
  return *g_placeSave;
}

// Assigns to the existing record, so references from PlaceSave stay valid; FreePlaceSave ends
// them.
void ResetPlaceSave() { PlaceSave() = TOrtSave{}; }

void FreePlaceSave() { g_placeSave.reset(); }

std::string PlaceSaveHint()
{
  const TOrtSave& s = PlaceSave();
  if (!s.Changed) return {};
  // The byte after "#C#" carries the toggle's state and may be a null character, so the hint has
  // to be passed on with its length, not as a C string.
  return std::string("#C#") + (s.Save ? '\x01' : '\x00') + "~Ogeänderten &Ort speichern";
}

void ForgetNewPlace()
{
  TOrtSave& s = PlaceSave();
  s.NewPlace = s.LongitudeTyped = s.LatitudeTyped = false;
}

bool NewPlaceLacksCoordinates()
{
  const TOrtSave& s = PlaceSave();
  return s.NewPlace && !(s.LongitudeTyped && s.LatitudeTyped);
}

namespace {

constexpr const char* kSixtiethsRefusal = "Minuten und Sekunden gehen nur bis 59.";

// The minutes or seconds were the fault when the text reads as a stored text does.
bool OnlySixtiethsWrong(const std::string& text, void (*read)(std::string_view, double&, int32_t&, TTextOrigin))
{
  double value = 0;
  int32_t error = 0;
  // Error 0 is taken as proof that the sixtieths alone were wrong. This presupposes a text already
  // refused by the stricter reading; a valid one must not be passed in.
  read(text, value, error, kStoredText);
  return error == 0;
}

}  // namespace

std::string DateRefusal(const std::string& text)
{
  static const char* const kMonths[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  switch (DateTextFault(text)) {
  case TDateFault::None: return {};
  case TDateFault::Day: return "Der Tag muss zwischen 1 und 31 liegen.";
  case TDateFault::Month: return "Der Monat muss zwischen 1 und 12 liegen.";
  case TDateFault::Year:
    return "Das Jahr muss zwischen " + std::to_string(kFirstDateYear) + " und " + std::to_string(kLastDateYear) +
           " liegen.";
  case TDateFault::DayOfMonth: {
    int day = 0, month = 0, year = 0;
    uint8_t calendar = 0;
    int32_t error = 0;
    bool twoDigits = false, gregorian = false;
    ParseDateText(text, day, month, year, calendar, error, twoDigits, gregorian, kStoredText);
    // Besides a failed reading, this keeps the month within the table of twelve names; either way
    // the general message below is used.
    if (error != 0 || month < 1 || month > 12) break;
    return "Diesen Tag gibt es nicht: der " + std::string(kMonths[month - 1]) + " " + std::to_string(year) +
           " hat im " + (calendar == kCalendarJulian ? "julianischen" : "gregorianischen") + " Kalender nur " +
           std::to_string(DaysInMonth(month, year, calendar)) + " Tage.";
  }
  case TDateFault::Text: break;
  }
  return "Das Datum ist nicht lesbar.";
}

std::string TimeRefusal(const std::string& text)
{
  if (OnlySixtiethsWrong(text, ParseTimeText))
    return kSixtiethsRefusal;
  return "Keine gültige Uhrzeit: erlaubt sind 0:00 bis 24:00.";
}

std::string LongitudeRefusal(const std::string& text)
{
  if (OnlySixtiethsWrong(text, ParseLongitudeText))
    return kSixtiethsRefusal;
  return "Keine gültige Länge: erlaubt sind 180° West bis 180° Ost.";
}

std::string LatitudeRefusal(const std::string& text)
{
  if (OnlySixtiethsWrong(text, ParseLatitudeText))
    return kSixtiethsRefusal;
  return "Keine gültige Breite: erlaubt sind 90° Süd bis 90° Nord.";
}

COrtSet& AcquirePlaceSet()
{
  if (!g_placeSet) g_placeSet = std::make_unique<COrtSet>();
  // The count lives in the database itself, so each call needs one matching ReleasePlaceSet; after
  // the last one the returned reference is dead.
  ++g_placeSet->regAnzahl;
  return *g_placeSet;
}

void ReleasePlaceSet()
{
  if (!g_placeSet) return;
  if (--g_placeSet->regAnzahl <= 0) g_placeSet.reset();
}

COrtSet* SharedPlaceSet() { return g_placeSet.get(); }
