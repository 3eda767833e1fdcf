/*
 * Takes the points that cannot be computed out of a horoscope's selection and builds one German
 * message naming them. The notice does the removal first, then compares the message with the last
 * one it kept, and queues a box only for a new one.
 */
#include "data/ui/left_out_points.h"

#include "calc/horoscope.h"
#include "calc/points.h"
#include "core/dialogs.h"
#include "core/texts.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>

std::vector<std::string> LeaveOutUncomputablePoints(THorBasis& horoscope)
{
  std::vector<std::string> names;
  horoscope.RecomputePointsLeftOutByTheRecord();
  for (const int p : horoscope.ComputeForRecord()) {
    // Unselecting comes before the null check, so a number without a point object is dropped too;
    // it just adds no name.
    horoscope.SetPointSelected(p, false);
    CPlanBasis* point = horoscope.PointAt(p);
    if (!point) continue;
    point->ChangeFlags(pfAvailabilityTested, pfAvailable | pfDirty);
    const std::string name = PlanetName(static_cast<PointCode>(point->GetCode()));
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

std::string LeftOutPointsText(const std::vector<std::string>& names, const std::string& shownBy,
                              const std::string& why)
{
  if (names.empty()) return {};
  std::string list;
  // Three names give "A, B und C": nothing before the first, a comma before the second, " und "
  // before the last. Two give "A und B".
  for (size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? " und " : ", ") + names[i];
  const bool one = names.size() == 1;
  return list + (one ? " kann" : " können") + " für den Zeitpunkt dieses Horoskops nicht berechnet werden; " +
         shownBy + (one ? " ihn" : " sie") + " nicht.\n" + why;
}

void TLeftOutPointsNotice::Report(THorBasis& horoscope, const std::string& shownBy, const std::string& why,
                                  QObject* context, bool quiet, std::set<std::string>* saidTogether)
{
  // The points are left out before any early return, so a quiet report still changes the
  // horoscope.
  const std::string message = LeftOutPointsText(LeaveOutUncomputablePoints(horoscope), shownBy, why);
  if (message.empty() || quiet || message == Said_ || context == nullptr) return;
  // Kept before the shared set is asked: a notice silenced by another one also counts as having
  // spoken.
  Said_ = message;
  if (saidTogether && !saidTogether->insert(message).second) return;
  QMetaObject::invokeMethod(context, [message] { ConfirmBox(message, mtWarning, mbOK); }, Qt::QueuedConnection);
}
