#pragma once
// "Orts-Auswahl für Astrokartografie": the modeless filter of the places the
// map draws from its city file (minimum population, near a position, near a
// line). On OK it stores the filter and asks the map to search.

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TGlobeAkgObject;

class TdlgOrtsAuswahlAkg : public QDialog {
  Q_OBJECT
public:
  explicit TdlgOrtsAuswahlAkg(QWidget* parent = nullptr);
  ~TdlgOrtsAuswahlAkg() override;

  void AddLine(TGlobeAkgObject* line);
  void SelectLine(TGlobeAkgObject* line);
  TGlobeAkgObject* SelectedLine() const;
  void SetLongitude(double degrees);
  void SetLatitude(double degrees);
  double Longitude() const { return Longitude_; }
  double Latitude() const { return Latitude_; }

  // The exit checks of the edits.
  void GroesseExit();
  void LaengeExit();
  void BreiteExit();
  void RadiusExit();
  void AbstandExit();
  void UpdateEnabling();
  void accept() override;

  std::function<void(TdlgOrtsAuswahlAkg&)> OnSearch;

  QCheckBox* ckMindestgroesse;
  QLineEdit* edGroesse;
  QCheckBox* ckNearPosition;
  QLineEdit* edLaenge;
  QLineEdit* edBreite;
  QLineEdit* edRadius;
  QCheckBox* ckNearLine;
  QComboBox* cbLinie;
  QLineEdit* edAbstand;
  QCheckBox* ckOrteEntfernen;
  QPushButton* btOk;
  QPushButton* btCancel;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

private:
  int32_t Size_ = 1000000;
  double Longitude_ = 0, Latitude_ = 0;
  double Radius_ = 20, Distance_ = 20;
};

TdlgOrtsAuswahlAkg* AkgPlaceFilter();
bool AkgPlaceFilterClosing();
// The one filter dialog, made from the settings when missing.
TdlgOrtsAuswahlAkg* CreateAkgPlaceFilter(QWidget* parent);
void FreeAkgPlaceFilter();
