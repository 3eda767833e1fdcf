// The common mapping between a horoscope and its file record or AAF record.

#include "calc/aaf_format.h"
#include "calc/horoscope.h"
#include "calc/horoscope_record.h"

void THorBasis::InitFromArec(const TARec& /*rec*/) {}

void THorBasis::StoreToArec(TARec& /*rec*/) {}

void THorBasis::InitFromAaf(TChunkHead& /*head*/) {}

void THorBasis::StoreToAaf(std::unique_ptr<TChunkHead>& /*chunk*/) {}
