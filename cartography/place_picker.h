#pragma once
// "Orts-Auswahl": a modal list of places of the place database, either
// around a typed name or nearest to a point of the map.

#include "data/ui/place_picker.h"

#include <QDialog>

#include <memory>
#include <vector>

class QListWidget;
class QPushButton;

class TdlgOrtsliste : public QDialog, public IPlacePicker {
  Q_OBJECT
public:
  explicit TdlgOrtsliste(QWidget* owner = nullptr);
  ~TdlgOrtsliste() override;

  void ListPlacesByName(const std::string& name) override;
  void ListNearestPlaces(double longitude, double latitude) override;
  int Execute() override;
  bool Chosen(TPlaceRecord& record) const override;

  QListWidget* lbOrte;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  void accept() override;

private:
  COrtSet& Places();
  std::unique_ptr<COrtSet> Places_;
  std::vector<TPlaceRecord> Records_;
  bool HasChoice_ = false;
  TPlaceRecord Choice_;
};

// Makes the picker the product of PlacePickerFactory().
void InstallPlacePicker();
