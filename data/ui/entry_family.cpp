#include "data/ui/entry_family.h"

#include "calc/horoscope.h"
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
