#pragma once
// "Zusatzfenster Astrokartographie": a tool window beside the map that
// follows its cursor. Page "Info" shows the cursor's place, the axes of the
// horoscope relocated there, the nearest line and the map object; page
// "Horoskop" draws the relocated chart; page "Parane" lists the latitudes at
// which two points stand on the axes at once, with a moving line for the
// cursor's latitude. One exists at a time (AkgSideWindow()).

#include "core/settings_lists.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QTabWidget;
class QToolButton;
class TAkgForm;
class THorBasis;
class TMarkupLine;
class TSideChartBox;
class TWindowPlacement;

// One line of the paran list.
struct TParanLine {
  std::string Key;   // sorts the lines north first
  std::string Text;  // markup: info piece with the key, cells, latitude
  double Latitude = 0;
  bool Zenith = false;
  int Meridian = 0;  // list position of the point on the meridian
  int Horizon = 0;   // list position of the point on the horizon (pairs)
  bool LowerMeridian = false;  // IC instead of MC
  bool Setting = false;        // DC instead of AC
};

// The sort key of a latitude.
std::string ParanKey(double latitude);
// The parans of the points selected in lines: method 1, 3 and 5 take the
// points without latitude and make no zenith lines. Sorted north first.
std::vector<TParanLine> ComputeParans(THorBasis& horoscope, const TPlanetSelection& lines, int method);
// The markup of the cursor line at a latitude.
std::string CursorParanText(double latitude);

class TdlgAkgZusatz : public QWidget {
  Q_OBJECT
public:
  explicit TdlgAkgZusatz(TAkgForm* caller);
  ~TdlgAkgZusatz() override;

  void SetPage(int page);
  int Page() const { return Page_; }
  void SetCursor(double longitude, double latitude);
  // A copy of the horoscope (none frees the copy).
  void SetHoroskop(THorBasis* horoscope);
  void RefreshPage(int page);
  void RefreshPage() { RefreshPage(Page_); }
  void ShowInfo();
  void ShowChart();
  void ShowParans();
  void BuildParans();
  // Prints the paran lines without the cursor line.
  void PrintParans();
  // The tools of the chart page.
  void sbAspekteClick();
  void sbAspOrbClick();
  void sbOptionenClick();
  void sbPlanetenClick();

  THorBasis* Copy() const { return Copy_.get(); }
  double CursorLongitude() const { return Longitude_; }
  double CursorLatitude() const { return Latitude_; }
  int CursorLineIndex() const { return CursorIndex_; }
  // The markup of a field of the Info page by its name ("edAC" ...).
  std::string FieldText(const std::string& name) const;
  // The chart page's drawing of its last paint (for tests and the eye).
  bool ChartDrawn() const;
  QWidget* ChartBox() const;

  QTabWidget* tabBook;
  QListWidget* lbParane;
  TSideChartBox* imgChart1;
  QWidget* pnTool;
  QToolButton* sbAspekte;
  QToolButton* sbAspOrb;
  QToolButton* sbOptionen;
  QToolButton* sbPlaneten;
  QWidget* pnToolParan;
  QToolButton* sbDruck;

protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  friend class TSideChartBox;
  void Relocate();
  void PageChanged(int page);
  void ApplyPageRect(int page);
  void StorePageRect(int page);
  void PlaceChartTools();

  TAkgForm* Caller_;
  std::unique_ptr<THorBasis> Copy_;
  double Longitude_ = 0, Latitude_ = 0;
  int Page_ = 0;
  std::string ParanKey_;
  bool HoroscopeChanged_ = true;
  int CursorIndex_ = -1;
  double CursorLineLatitude_ = 100;
  std::vector<std::pair<std::string, TMarkupLine*>> Fields_;
  bool Switching_ = false;
  TWindowPlacement* Placement_ = nullptr;
  // A page's stored rectangle has been applied.
  bool PlaceOfItsOwn_ = false;
};

TdlgAkgZusatz* AkgSideWindow();
bool AkgSideWindowClosing();
TdlgAkgZusatz* CreateAkgSideWindow(TAkgForm* caller);
// Frees the side window; keepPage leaves "Zusatzfenster" as it is.
void FreeAkgSideWindow(bool keepPage);
