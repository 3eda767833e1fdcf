#pragma once
// "Einstellung für Direktionsliste": the period, the kind of direction with
// its key and direction, the radix and directed points, and the sensitive
// points that take part.

#include "formula/sensitive_points.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QListWidget;
class QObject;
class QPushButton;
class QTabWidget;
class THorBasis;
class TDirektionenGroupBox;
class TZeitspanneGroupBox;

class TdlgDirektionsParameter : public QDialog {
  Q_OBJECT
public:
  explicit TdlgDirektionsParameter(QWidget* parent = nullptr);
  ~TdlgDirektionsParameter() override;

  // The window's radix: the base of the ages.
  void FormClick(THorBasis* radix) { Radix_ = radix; }
  void FormShow();
  void OKBtnClick();
  void tabBookChange(int page);
  void dgbExit();
  void dgbGradMultiExit(QObject* sender);
  void IncludeBtnClick();
  void ExcludeBtnClick();
  void ExcAllBtnClick();

  TZeitspanneGroupBox* zgbZeitraum = nullptr;
  TDirektionenGroupBox* dgb = nullptr;
  QListWidget* cklbRadixPunkte = nullptr;
  QListWidget* cklbLaufende = nullptr;
  QListWidget* SrcList = nullptr;
  QListWidget* DstList = nullptr;
  QPushButton* IncludeBtn = nullptr;
  QPushButton* ExcludeBtn = nullptr;
  QPushButton* ExAllBtn = nullptr;
  QCheckBox* ckSensPktRadix = nullptr;
  QCheckBox* ckSensPktLaufend = nullptr;
  QTabWidget* tabBook = nullptr;
  QPushButton* OKBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void MoveSelected(QListWidget* from, QListWidget* to);
  void SetButtons();
  void SetItem(QListWidget* list, int index);
  static int GetFirstSelection(const QListWidget* list);
  bool SensitiveDirectedAllowed() const;

  THorBasis* Radix_ = nullptr;
  TSensitivePunkteListe Points_;
  bool Filled_ = false;
};
