#pragma once
// The hand-over of horoscopes between windows and dialogs, and the fixed
// radix data set that stands in for a record of a kind without class.

#include "calc/horoscope_record.h"

// Fills all 340 bytes with a fixed radix data set of kind 0: 1 June 1985,
// 0h UT, at longitude and latitude 0, zone "MES", house system 1.
void DefaultChartRecord(TARec& rec);
