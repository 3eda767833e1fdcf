#include "calc/global_data.h"

void DefaultChartRecord(TARec& rec) {
  rec = TARec{};
  ArecSetString(rec, kArecName1, 20, "Ersatz Horoskop");
  ArecSetString(rec, kArecNote, 38, "Ersatz für einen unlesbaren Datensatz");
  ArecSetString(rec, kArecSource, 20, "Ersatzdaten");
  ArecSetString(rec, kArecPlace, 20, "Greenwich           ");
  ArecSetZoneName(rec, "MES");
  ArecSetString(rec, kArecCountry, 4, "D   ");
  rec[kArecSize] = 122;
  ArecSetReal48(rec, kArecDay, 2446217.5);
  ArecSetReal48(rec, kArecBirthDay, 2446217.5);
  ArecSetInt16(rec, kArecKind, 0);
  ArecSetInt16(rec, kArecNumber, 1);
  ArecSetInt16(rec, kArecHouse, 1);
  rec[kArecLocalDay] = 1;
  rec[kArecLocalMonth] = 6;
  ArecSetInt16(rec, kArecLocalYear, 1985);
  ArecSetInt16(rec, kArecSunDistance, 379);
}
