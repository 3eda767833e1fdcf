#pragma once
// The points of a horoscope that the ephemeris cannot give for its moment (a
// date beyond the files of the outer planets). A window that meets such a
// horoscope shows what can be computed, leaves the others out and says once
// which they are.

#include <set>
#include <string>
#include <vector>

class QObject;
class THorBasis;

// Computes what can be computed; the points that cannot are unselected, and
// marked unavailable and computed, so that reading the others does not try
// them again until the moment changes. The names of the points left out,
// each once, in the order of the list.
std::vector<std::string> LeaveOutUncomputablePoints(THorBasis& horoscope);

// "Jupiter, Saturn und Pluto können für den Zeitpunkt dieses Horoskops nicht
// berechnet werden; die Grafik zeigt sie nicht." and the ephemeris' own
// message below. `shownBy` names what leaves them out, with its verb in the
// singular or plural as it needs ("die Grafik zeigt"); empty without names.
std::string LeftOutPointsText(const std::vector<std::string>& names, const std::string& shownBy,
                              const std::string& why);

// What a window has said of the points it leaves out of its horoscope.
class TLeftOutPointsNotice {
public:
  // Leaves the points out and says which, once for the horoscope: after the
  // handlers running now are over, so that a drawing or a list run is not
  // held by the box. A quiet report (the records an export shows one after
  // another) leaves them out and says nothing. Notices of one window that
  // report together share `saidTogether`: a word another of them has just
  // said is not said again.
  void Report(THorBasis& horoscope, const std::string& shownBy, const std::string& why, QObject* context,
              bool quiet = false, std::set<std::string>* saidTogether = nullptr);
  // The window has another horoscope: it is told of its own.
  void Forget() { Said_.clear(); }

private:
  std::string Said_;
};
