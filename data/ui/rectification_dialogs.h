#pragma once
// The two birth-time rectifications of the radix entry: the Kündig cuts
// ("Kündig-Schnitte für ...") and the conception balance ("DALVOS-Waage für
// ..."). Each shows its rows in a small modal dialog; on OK the chosen row's
// moment is handed back.

#include "calc/astro/rectification.h"
#include "core/place_value.h"
#include "core/time_value.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class THorBasis;

// A list box that draws its rows in columns; the texts of a row come from
// the dialog.
class TColumnList;

class TdlgKuendig : public QDialog {
  Q_OBJECT
public:
  explicit TdlgKuendig(QWidget* owner = nullptr);
  ~TdlgKuendig() override;
  // Takes the rows of the list over and selects the first.
  void TakeRows(std::vector<TKuendigLine>& lines);
  // The selected row; null when none.
  const TKuendig* Selected() const;
  int Execute();
  // The four texts of a row as drawn.
  std::vector<QString> RowTexts(int index) const;

  QLabel* stZeitraum;
  QLabel* stNr;
  QLabel* stZeit;
  QLabel* stMC;
  QLabel* stAC;
  QFrame* pnSchnitte;
  QListWidget* lbSchnitte;
  QPushButton* btOk;
  QPushButton* btCancel;
  QPushButton* btHelp;

private:
  std::vector<TKuendigLine> Lines_;
};

class TdlgDalvosWaage : public QDialog {
  Q_OBJECT
public:
  explicit TdlgDalvosWaage(QWidget* owner = nullptr);
  ~TdlgDalvosWaage() override;
  void SetBirthTime(const CTime& time);
  // With a place: birth and conception place become copies of it and the
  // birth kind the first; the three edits show the conception place.
  void SetPlaces(const COrt* place);
  void btRechnenClick();
  void btOrtSuchenClick();
  const TDalvos* Selected() const;
  int RowCount() const { return static_cast<int>(Rows_.size()); }
  const TDalvos& Row(int i) const { return *Rows_.at(static_cast<size_t>(i)); }
  std::vector<QString> RowTexts(int index) const;
  int Execute();

  COrt BirthPlace;
  COrt ConceptionPlace;
  CEphTime BirthTime;
  CEphTime SecondTime;

  QLabel* stOrt;
  QLineEdit* edOrt;
  QPushButton* btOrtSuchen;
  QLabel* Label7;
  QLineEdit* edLaenge;
  QLineEdit* edBreite;
  QLabel* stGeburtsart;
  QComboBox* cbGeburtsart;
  QPushButton* btRechnen;
  QLabel* stZeit;
  QLabel* stDauer;
  QLabel* stMo_r;
  QLabel* stMo_k;
  QFrame* pn;
  QListWidget* lb;
  QPushButton* btOk;
  QPushButton* btCancel;
  QPushButton* btHelp;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::vector<std::unique_ptr<TDalvos>> Rows_;
};

// Shows the dialog for the horoscope's own time and place; true with the
// Julian day (UT) of the chosen row on OK.
bool RunKuendigDialog(QWidget* owner, THorBasis& horoscope, double& julianDay);
bool RunBalanceDialog(QWidget* owner, THorBasis& horoscope, double& julianDay);
