/*
 * Gives a null pointer back, whatever the kind number.
 */
#include "calc/horoscope.h"
#include "calc/kind_groups.h"

std::unique_ptr<THorBasis> CreatePairKind(int /*kind*/) { return nullptr; }
