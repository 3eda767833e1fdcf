#pragma once
// The kind factory asks each family of horoscope kinds for the class of a
// kind code; a family answers nothing for a code that is not its own.

#include <memory>

class THorBasis;

std::unique_ptr<THorBasis> CreateRadixKind(int kind);        // 0, 26, 27, 29
std::unique_ptr<THorBasis> CreateReturnKind(int kind);       // 1, 2, 12, 28
std::unique_ptr<THorBasis> CreateTransitKind(int kind);      // 10, 13, 14, 32
std::unique_ptr<THorBasis> CreateProgressionKind(int kind);  // 6, 8, 21, 25
std::unique_ptr<THorBasis> CreateDirectionKind(int kind);    // 5, 7, 9, 11, 33 to 36
std::unique_ptr<THorBasis> CreatePairKind(int kind);         // 3, 4, 15, 16, 17
std::unique_ptr<THorBasis> CreateClockKind(int kind);        // 127
