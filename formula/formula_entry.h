#pragma once
// The free entry points through which the program uses formulas: evaluate
// or check a formula text, evaluate a stored compiled list, the display form
// of a formula, and the time search that moves a horoscope (or the settings'
// clock) until a formula reaches 0.
//
// They work on the shared formula object (SharedFormel), which each call
// resets: a caller takes the compiled list, reference table or result it
// needs before the next formula call. A call that arrives while the shared
// object is evaluating (a point computed from a formula while the factors
// of another are read, a window repainted while a formula shows a dialog)
// runs on an object of its own and leaves the running formula and its
// factor tables as they were.

#include <functional>
#include <string>

class THorBasis0;

// A numeric formula for up to four horoscopes. A text that reads as a
// zodiac position or angle (12Wid30) gives that value with error 0 and
// touches nothing. Otherwise error is the column of a compile error (from
// 1, -1 when unknown) or 0; without any horoscope nothing is evaluated and
// result stays; after a compile error result is 0. Evaluation errors pass
// as EFunkError.
void EvalFormel(const std::string& text, THorBasis0* main, THorBasis0* a, THorBasis0* b, THorBasis0* c,
                double& result, int& error);
// EvalFormel for a formula a user gives a window, which must go on: an error
// while the formula is evaluated does not pass on but gives error -1 and
// result 0, and its message (the error's own text) comes back; the message
// is empty when there was none.
std::string EvalFormelCaught(const std::string& text, THorBasis0* main, THorBasis0* a, THorBasis0* b, THorBasis0* c,
                             double& result, int& error);
// The same, and the message is shown in an error box.
void EvalFormelReported(const std::string& text, THorBasis0* main, THorBasis0* a, THorBasis0* b, THorBasis0* c,
                        double& result, int& error);
// The same; evaluated says whether the formula was evaluated (not read as a
// position, a horoscope given, no compile error), latitude then holds the
// result's second value: a fixed star's latitude, else 0.
void EvalFormelWithLatitude(const std::string& text, THorBasis0* main, THorBasis0* a, THorBasis0* b, THorBasis0* c,
                            double& result, int& error, double& latitude, bool& evaluated);
// Compiles a numeric formula only; the error as above.
void CheckFormel(const std::string& text, int& error);
int CheckFormel(const std::string& text);
// CheckFormel for a field that refuses a formula and says why: the error
// box names the formula, the position and the compiler's reason; 0 when the
// formula compiles.
int CheckFormelReported(const std::string& text);
// The message of a refused formula: "Fehler in Formel "text" bei Position
// error", followed by ":" and the compiler's reason on a line of its own
// when it gives one.
std::string FormelErrorMessage(const std::string& text, int error, const std::string& reason);
// Compiles a numeric formula on the shared object, also one that reads as a
// plain position, and gives its compiled list and reference table; the
// error column, or 0.
int CompileNumericFormel(const std::string& text, std::string& list, std::string& references);
// Compiles a condition only; 0, or the error column, and the compiler's
// reason (empty when it compiles).
void CheckBoolFormel(const std::string& text, int& error);
void CheckBoolFormel(const std::string& text, int& error, std::string& reason);
// A stored compiled list with its reference table; evaluated when a
// horoscope is given. A damaged list is the plain EFunkError.
void EvalCompiledFormel(const std::string& list, const std::string& references, THorBasis0* main, THorBasis0* a,
                        THorBasis0* b, THorBasis0* c, double& result, int& error);

// The display form of a formula (points, signs and aspects as "<Pl{So}>",
// "<Tkz{Wid}>", "<Asp{Qua}>"). For a formula of one token, the item kind
// (24 sign, 25 aspect, 26 point or cusp) and its index, else 0 and 0.
// errorFlag is -1 when a token could not be read. Tokenises on a state of
// its own, so it may run while a formula is evaluated. A name that matches
// nothing raises EParseError.
void GetFormelDisplayText(const std::string& text, int& itemKind, int& index, int& errorFlag, std::string& display);

// Called with 0 and a progress text while the time search runs.
using TFormelProgress = std::function<void(int, const std::string&)>;

// Moves time until the formula, evaluated with main := first and A, C :=
// second and folded into [-180, 180), is 0: to the zero nearest to the
// start, on either side. Mode 1 moves the birth time of the first horoscope
// (and of the second when it had the same moment), any other mode the
// settings' clock, which the horoscopes follow. True when found, the
// horoscopes (and the clock) standing there; false, everything back at the
// start, when the step passes 36500 days, and at once, nothing moved, for a
// formula that does not compile or cannot be evaluated.
bool SearchFormelTime(THorBasis0* first, THorBasis0* second, const std::string& text, int mode,
                      const TFormelProgress& progress = nullptr);

// Evaluations of the last time search (the benchmark reports them).
int LastSearchEvaluations();
