#pragma once
// "Planetenauswahl": switches the points of the planet table on and off for
// display, one square toggle button per position 1..39, on one or two pages.
// One instance lives for the whole run; the caller names its window and
// hands in up to three selections.

#include "data/ui/settings_dialogs.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QFrame;
class QPushButton;
class QTabBar;
class QToolButton;
class QWidget;

using TSelection = std::vector<uint8_t>;

// Button size S, margins M and T and row gap G for a frame height H.
struct TToggleMetrics {
  int S = 0, M = 0, T = 0, G = 0;
};
TToggleMetrics ToggleMetricsFor(int frameHeight);

class TdlgPlanetenAuswahl : public QDialog {
  Q_OBJECT
public:
  explicit TdlgPlanetenAuswahl(QWidget* parent = nullptr);
  ~TdlgPlanetenAuswahl() override;

  void SetSelection(int slot, const TSelection* selection);
  void SetupForWindow(const TPlanetSelectionCall& call);
  const TSelection* GetSelection(int slot) const;
  int ShowModal();

  QTabBar* TabbedNotebook1 = nullptr;
  QFrame* bvFrame = nullptr;
  QWidget* pnBtn = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btTest = nullptr;
  QPushButton* btCancel = nullptr;
  QFrame* Bevel1 = nullptr;
  QCheckBox* Button1 = nullptr;

  // The toggle button of a planet-table position 1..39 (after showing).
  QToolButton* Toggle(int position) const;
  // The ring element the keyboard acts on: 0..38 the toggle buttons, 39 OK,
  // 40 Test, 41 Cancel; -1 none.
  int CurrentItem() const { return Current_; }
  const TToggleMetrics& Metrics() const { return Metrics_; }
  int LastPage() const { return LastPage_; }

  void FormShow();
  void btOkClick();
  void btTestClick();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override { done(2); }

private:
  void PageChange(int leaving, int entering);
  void StoreSelections();
  void SetCurrent(int item);
  // A hidden "&Test" is no stop of the ring.
  bool InRing(int item) const;
  void MoveNext();
  void MovePrevious();
  void MoveVertical(int step);
  int RowOf(int item) const;
  int LeftOf(int item) const;  // toggle buttons inside the frame, push buttons in the form
  QWidget* RingWidget(int item) const;
  bool HandleKey(int key);
  void ToggleCurrent(std::optional<bool> down);

  TPlanetSelectionCall Call_;
  std::array<std::optional<TSelection>, 3> Slots_;
  std::vector<QToolButton*> Toggles_;
  TToggleMetrics Metrics_;
  int FirstPage_ = 0;
  int LastPage_ = 0;
  int Page_ = 0;
  int Current_ = -1;
  bool Showing_ = false;
};

TdlgPlanetenAuswahl* dlgPlanetenAuswahl();
void SetPlanetenAuswahlInstance(TdlgPlanetenAuswahl* dialog);
