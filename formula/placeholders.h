#pragma once
// Placeholders in display texts: a key between "<" and ">", optionally with
// a number in brackets ("<Tkz(7)>"), a memory cell in square brackets
// ("<Datum[3]>"), a formula item in braces ("<Pl{So}>"), a horoscope suffix
// (".A", ".B", ".C") and a format after a colon ("<Dezk(7):5:2>"). They are
// replaced with text from up to three horoscopes, the settings, the system
// clock, the shared formula object and the running interpretation text,
// with the markup codes of the renderer for styles and symbol glyphs. Keys
// ignore blanks and the case of a to z; a key that nothing knows stays in
// the text, as does a placeholder behind a backslash.
//
// One set of module state serves every caller (the mode and the horoscopes
// of the last call, and the print page); user-interface thread only.

#include <cstdint>
#include <functional>
#include <string>

class THorBasis0;

// The page the print service is printing; 0 outside printing ("<Seite>").
extern int32_t CurrentPrintPage;

// The normal mode, with up to three horoscopes (".A" the second, ".B" the
// third; ".C" is always none).
std::string ExpandHoroscopePlaceholders(const std::string& text, THorBasis0* first, THorBasis0* second = nullptr,
                                        THorBasis0* third = nullptr);
// The footer lines of an interpretation text: "<Seite>" is the page field.
std::string ExpandInterpretationPlaceholders(const std::string& text, THorBasis0* first, THorBasis0* second = nullptr,
                                             THorBasis0* third = nullptr);
// "MAKROSTR" of a running formula: items in braces are not tokenised.
std::string ExpandFormulaPlaceholders(const std::string& text, THorBasis0* first, THorBasis0* second = nullptr,
                                      THorBasis0* third = nullptr);
// Previews and display forms: horoscope keys give fixed sample values; the
// horoscopes of the previous call are kept but not read.
std::string ExpandGeneralPlaceholders(const std::string& text);

// The dates of the interpretation window: which 0 "DATUMANF", 1 "DATUMEND",
// 2 "DATUMANF1", 3 "DATUMEND1", as a date text of the layout (CTime
// layouts 3, 4, 7); empty when there is no such date. Until the window
// installs its source, these keys are empty.
using TInterpretationDateText = std::function<std::string(int which, int layout)>;
void SetInterpretationDateText(TInterpretationDateText source);

// The sample person of the previews.
inline constexpr const char* kSampleFirstName = "Erika";
inline constexpr const char* kSampleSurname = "Mustermann";
inline constexpr const char* kSampleSource = "Geburtsurkunde";
