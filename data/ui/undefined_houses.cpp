/*
 * Builds the notice for a house system without cusps and queues it as a message box, at most once
 * per system code and notice object.
 */
#include "data/ui/undefined_houses.h"

#include "core/dialogs.h"
#include "core/texts.h"

#include <QMetaObject>
#include <QObject>

std::string UndefinedHousesText(int systemCode)
{
  return "Das Häusersystem \"" + HouseSystemName(systemCode) +
         "\" ist für diese Breite und Zeit nicht definiert; das Horoskop zeigt nur die Achsen.";
}

void TUndefinedHousesNotice::Report(int systemCode, QObject* context)
{
  // Codes 0 to 31 fit the 32-bit mask; a wider shift would be undefined.
  if (systemCode < 0 || systemCode >= 32 || context == nullptr) return;
  const uint32_t bit = 1u << systemCode;
  if (Said_ & bit) return;
  Said_ |= bit;
  const std::string message = UndefinedHousesText(systemCode);
  QMetaObject::invokeMethod(context, [message] { ConfirmBox(message, mtInformation, mbOK); }, Qt::QueuedConnection);
}
