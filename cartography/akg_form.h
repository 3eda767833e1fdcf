#pragma once
// The map window "Kartographie": the astro-cartography map of one horoscope
// on a globe control below a tool panel and an optional info line. It builds
// the lines from the block "Kartografie" of the settings, navigates the map,
// marks and searches places, keeps the side window and the place filter, and
// prints and saves the map. At most one exists (AkgForm()).

#include "cartography/akg_globe.h"
#include "core/settings_lists.h"
#include "data/ui/left_out_points.h"
#include "data/ui/map_window.h"

#include <QMdiSubWindow>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QPainter;
class QToolButton;
class TMarkupLine;

// A print job of the map. The printing subsystem installs the hook; it asks
// for the printer, prints Heading as a heading of report kind 14 and calls
// Draw with the page's print area and the print position below the heading.
// An empty hook prints nothing. The job runs while the page setting
// "Ausrichtung" holds the map's orientation.
struct TAkgPrintRequest {
  THorBasis* Horoscope = nullptr;
  std::string Heading;
  std::function<void(QPainter& painter, const QRect& printArea, int top, int headingHeight)> Draw;
};
using TAkgPrintHook = std::function<void(const TAkgPrintRequest& request)>;
TAkgPrintHook& AkgPrintHook();

// The main window's metafile dialog: true with the chosen file name.
using TAkgMetafileDialogHook = std::function<bool(const std::string& what, std::string& fileName)>;
TAkgMetafileDialogHook& AkgMetafileDialogHook();

// The shared point-selection dialog on one selection; true after OK with the
// selection changed in place. Empty: the command does nothing.
using TAkgPointSelectionHook = std::function<bool(TPlanetSelection& selection)>;
TAkgPointSelectionHook& AkgPointSelectionHook();

// The map on a printed page: the output rectangle below top, as large as the
// drawn area allows at one scale, moved down by min(a third of the heading,
// half the space left), and a double frame around it on the flat map.
// Returns the output rectangle.
QRect PrintMapPage(TAKGGlobe& globe, QPainter& painter, const QRect& printArea, int top, int headingHeight);

class TAkgForm : public QMdiSubWindow, public IMapWindow {
  Q_OBJECT
public:
  explicit TAkgForm(QWidget* parent = nullptr);
  ~TAkgForm() override;

  // ---- the main window's contract
  QMdiSubWindow* MdiWindow() override { return this; }
  THorBasis* Horoscope() override { return Horoscope_.get(); }
  void SetHoroskop(std::unique_ptr<THorBasis> horoscope) override;
  void HideSideWindows() override;
  void BuildMap() override;
  void RepaintSideChart() override;
  void RefreshViews() override;

  // ---- the side window and the place filter
  bool ShowSideWindow(int page);
  void CursorUpdate(int x, int y);
  // The line nearest to the map point at the cursor with its label text for
  // the half there; none off the globe or without lines.
  TGlobeAkgObject* NearestLineAtCursor(std::string& text, double& distance);
  // The name of the map object at the cursor that is no line; empty else.
  std::string ObjectNameAtCursor();
  // The map point at the cursor in degrees; false off the globe.
  bool CursorPosition(double& longitude, double& latitude) const;

  // ---- handlers
  void sbDruckClick();
  void sbSaveClick();
  void sbPlanetenClick();
  void sbOptionenClick();
  void sbMethodeClick();
  void sbAllClick();
  void sbRClick();
  void sbLClick();
  void sbUClick();
  void sbDClick();
  void EnlargeClick();
  void LastZoomClick();
  void menEinzelortClick();
  void menNextOrtClick();
  void menOrteintragenClick();
  void menCapitalsClick(bool fromMenu = true);
  void menOrtsAuswahlClick();
  // item: 1..3 for popGeo, popRelo, popNext; 0 the Alt+I key (cycles); -1
  // the window itself (refreshes).
  void popInfoItemClick(int item);
  void CheckSectionChanged();
  void PlaceSearch();
  void UpdateInfoLine(double longitude, double latitude);

  TAKGGlobe* Globe = nullptr;
  QWidget* pnToolAKG = nullptr;
  QWidget* pnInfo = nullptr;
  TMarkupLine* edInfo = nullptr;
  QMenu* popInfo = nullptr;
  QAction* popGeo = nullptr;
  QAction* popRelo = nullptr;
  QAction* popNext = nullptr;
  QMenu* menAKG = nullptr;
  QToolButton* sbMethode = nullptr;
  QAction* menCapitals = nullptr;
  // The text of the info line as markup.
  std::string InfoText() const;
  // The counter of a held cursor key.
  uint16_t KeyRepeat() const { return KeyRepeat_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildControls();
  QToolButton* SpeedButton(const QString& name, const QString& caption, const QString& hint,
                           const std::function<void()>& handler);
  QAction* MenuItem(const QString& name, const QString& caption, const QList<QKeySequence>& keys,
                    const std::function<void()>& handler);
  bool CursorKey(int key);
  void GlobePaint();
  void GlobeMouse(QMouseEvent& event, int kind);
  void AddChosenPlace(class IPlacePicker& picker);
  bool Flat() const;

  std::unique_ptr<THorBasis> Horoscope_;
  // What the map has said of the points it leaves out of its horoscope.
  TLeftOutPointsNotice LeftOutSaid_;
  bool MouseHeld_ = false;
  uint16_t KeyRepeat_ = 1;
  double LastLonMin_ = 0, LastLonMax_ = 0, LastLatMin_ = 0, LastLatMax_ = 0;
  bool SideWindowQueued_ = false;
};

// The map window while it exists.
TAkgForm* AkgForm();
// Makes TAkgForm the map window the main window opens.
void InstallMapWindow();
