/*
 * Returns a null pointer for whatever kind number is asked.
 */
#include "calc/horoscope.h"
#include "calc/kind_groups.h"

std::unique_ptr<THorBasis> CreateDirectionKind(int /*kind*/) { return nullptr; }
