#pragma once
// What a record of a horoscope file keeps of a value the user types for it.
#include <string>

class CHorDatei;

// Where a typed value goes in a record.
enum TTypedField : int { tfName, tfSource, tfIndexCode, tfNote };

// A value typed for a record of the file as the file keeps it, letter for
// letter: a letter its code page lacks comes back as "?" (a data file keeps
// its records in OEM and a note longer than the record's short one in its
// notes file, in Windows-1252), and a comma in an exchange file's names and
// index codes, where it would part the values, as ";". Letter for letter
// as typed, but for the rare bytes an exchange file of a single-byte code
// page would read back as other text: then that text.
std::string TypedAsStored(CHorDatei& file, const std::string& text, TTypedField field);

// How many letters the file keeps of a value typed for the field; 0 where it
// keeps it whole (or a data file's name and source, whose end goes into the
// note).
int TypedFieldLength(CHorDatei& file, TTypedField field);
