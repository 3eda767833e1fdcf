#pragma once
// The text of the status-bar clock: AC, MC, Sun and Moon at the present
// moment and the clock place, and the Moon's phase.

#include <functional>
#include <string>

class COrt;
class CTime;

// The phase word of an elongation of the Moon from the Sun (0..360 degrees)
// by whole steps of 45 degrees: "Neu", "¼", "Voll", "¾".
std::string MoonPhaseWord(double elongation);

// Markup text of the clock for the moment at the place. Between the Sun and
// the Moon the caller's pending events are handled (processMessages).
std::string StatusClockText(const CTime& moment, const COrt& place,
                            const std::function<void()>& processMessages = {});
