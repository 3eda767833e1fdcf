#pragma once
// The settings dialogs that every window may open: the aspect-orb dialog, the
// planet selection and the font command. They belong to the application
// shell, which installs itself here at start; a window below the shell calls
// these functions. Without an installed shell (tests of a window alone) each
// call answers Cancel and changes nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class IChartWindow;
class QObject;

// What the planet selection is opened for: the pages it shows follow it.
enum class TSelectionTarget : uint8_t {
  None,           // no window: one page "ein/aus", no "&Test"
  Chart,          // chart window; HoroscopeCount picks the pages
  Details,        // details window
  Pair,           // pair window: "Horoskop A", "Horoskop B"
  TimeGraphSide,  // side window of the time-line graph
  Map,            // map window: one page "Vorgabe", stored as the map's lines
};

struct TPlanetSelectionCall {
  TSelectionTarget Target = TSelectionTarget::None;
  int HoroscopeCount = 1;  // chart windows only
  // Up to three selections over the 40 positions of the planet table; a
  // missing one leaves its slot empty.
  std::optional<std::vector<uint8_t>> Selection1, Selection2, Selection3;
  // "&Test" has the target window apply what was just stored.
  std::function<void()> ApplyToWindow;
};

class ISettingsDialogs {
public:
  virtual ~ISettingsDialogs() = default;
  // The aspect-orb dialog on an application group (0: the aspect set's
  // current one). afterSave runs after every save of an orb file while it
  // is shown, so that the calling window redraws its aspects. The result is
  // OK when something was taken over during the showing.
  virtual int ShowAspectOrbs(uint8_t group, const std::function<void()>& afterSave) = 0;
  // The planet selection; OK (and "&Test") store into the settings.
  virtual int ShowPlanetSelection(const TPlanetSelectionCall& call) = 0;
  // The font command of a window's font button: control is the control
  // whose font is edited (its window-state helper must keep the font).
  virtual void FontCommand(QObject* control) = 0;
  // "Einstelldialog Ayanamsa"; OK writes the list to the main INI.
  virtual int ShowAyanamsa() { return 2; }
};

// The installed shell's dialogs; null while none is installed.
ISettingsDialogs* SettingsDialogs();
void SetSettingsDialogs(ISettingsDialogs* dialogs);

// Convenience calls for the windows; Cancel (2) without a shell.
int ShowAspectOrbDialog(uint8_t group, const std::function<void()>& afterSave = {});
int ShowPlanetSelectionDialog(const TPlanetSelectionCall& call);
void RunFontCommand(QObject* control);
// The ayanamsa list (the main menu's "&Ayanamsa..." and the dasa dialog's
// "A&yanamsa"); Cancel without a shell.
int ShowAyanamsaDialog();

// The point selection of a chart window: the first selection and, with two
// or three horoscopes, the second; "&Test" has the chart reload them.
int ShowChartPlanetSelection(IChartWindow& chart);
// The aspect orbs from a chart window: the chart redraws its aspect lines
// after each save, and the aspect set's current group becomes 0 afterwards,
// so that its next use loads the group's assigned file again.
int ShowChartAspectOrbs(IChartWindow& chart);
