#pragma once
// The one place where a horoscope kind code becomes a horoscope object, and
// where a record of a horoscope file or of an AAF file becomes a horoscope.
//
// Known codes: 0 to 17, 21, 25 to 29, 32 to 36 and 127 (the clock
// parameters). Every other code gives no object. The
// object answers the code it was asked for, except 27, the heliocentric
// radix, which answers 0. The factory checks that: an object of another code
// is discarded and counts as none.

#include <memory>

class THorBasis;
class THorBasis0;
class TChunkHead;
struct TARec;

// A new horoscope of the kind, or nullptr for a code without class.
std::unique_ptr<THorBasis> MakeHoroscope(int kind);

// Makes MakeHoroscope the factory of the horoscope model's default
// environment (program start).
void InstallHoroscopeKinds();

// Frees what the variable holds (an unsaved horoscope asks its save question
// first) and stores a new horoscope of the kind in it, or leaves it empty for
// a code without class.
void CreateHoroscope(std::unique_ptr<THorBasis>& variable, int kind);
// The same for a variable that holds any horoscope object.
void RecreateHoroscope(std::unique_ptr<THorBasis0>& variable, int kind);

// A horoscope from a record: the variable is freed and filled as by
// CreateHoroscope with the record's kind (signed 16-bit at offset 189), and
// the horoscope reads itself from the record (InitFromArec), or from the AAF
// record whose first chunk is given (InitFromAaf).
//
// Contract for the file classes: the answer says whether the record was
// understood.
// - true: the horoscope stands for the record; storing it back writes what
//   the record said.
// - false: the record's kind has no class (an unknown code, or a family not
//   built into this program). The variable then holds a radix of the fixed
//   fallback data set (DefaultChartRecord), so that a window still has
//   something to show, but that radix is NOT the record. The record itself
//   is left untouched (the fallback is built in a record of its own), and a
//   file class must keep the record's original bytes: never write the
//   fallback radix over it, treat the entry like a record that failed its
//   checks. The event is logged.
bool SetHorFromArec(std::unique_ptr<THorBasis>& variable, const TARec& rec);
bool SetHorFromAaf(std::unique_ptr<THorBasis>& variable, TChunkHead& head);
