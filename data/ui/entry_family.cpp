#include "data/ui/entry_family.h"

#include "calc/horoscope.h"
#include "data/place_db.h"

#include <QMetaObject>
#include <QObject>

std::unique_ptr<THorBasis> EntryHoroscope;

namespace {

IEntryForm* g_form = nullptr;
std::unique_ptr<TOrtSave> g_placeSave;
std::unique_ptr<COrtSet> g_placeSet;

}  // namespace

void SetEntryForm(IEntryForm* form) { g_form = form; }

IEntryForm* EntryForm() { return g_form; }

void PostInputHelp(QObject* context, int number)
{
  QMetaObject::invokeMethod(
      context,
      [number] {
        if (g_form) g_form->InputHelp(number);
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

void ResetPlaceSave() { PlaceSave() = TOrtSave{}; }

void FreePlaceSave() { g_placeSave.reset(); }

std::string PlaceSaveHint()
{
  const TOrtSave& s = PlaceSave();
  if (!s.Changed) return {};
  return std::string("#C#") + (s.Save ? '\x01' : '\x00') + "~Ogeänderten &Ort speichern";
}

COrtSet& AcquirePlaceSet()
{
  if (!g_placeSet) g_placeSet = std::make_unique<COrtSet>();
  ++g_placeSet->regAnzahl;
  return *g_placeSet;
}

void ReleasePlaceSet()
{
  if (!g_placeSet) return;
  if (--g_placeSet->regAnzahl <= 0) g_placeSet.reset();
}

COrtSet* SharedPlaceSet() { return g_placeSet.get(); }
