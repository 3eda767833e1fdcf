#pragma once
// The word a window gives when a house system it uses has no cusps at the
// latitude and moment of its horoscope (beyond the polar circles): it shows
// the axes only, and says so once for each house system.

#include <cstdint>
#include <string>

class QObject;

// "Das Häusersystem "…" ist für diese Breite und Zeit nicht definiert; …".
std::string UndefinedHousesText(int systemCode);

class TUndefinedHousesNotice {
public:
  // Says the text of the system once in the life of this notice: after the
  // handlers running now are over, so that a drawing or a list run is not
  // held by the box. The context object ends a word not yet said.
  void Report(int systemCode, QObject* context);

private:
  // One bit for each house-system code already said.
  uint32_t Said_ = 0;
};
