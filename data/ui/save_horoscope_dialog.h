#pragma once
// "Horoskop sichern": whether and where a changed or new horoscope is stored
// (the open horoscope file or another, at its end or over a record, with or
// without its notes). The dialog stores nothing; the main window stores on Yes.

#include "data/ui/file_window.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class THotKeys;

class TdlgHoroskopSpeichern : public QDialog, public ISaveHoroscopeDialog {
  Q_OBJECT
public:
  explicit TdlgHoroskopSpeichern(QWidget* owner);
  ~TdlgHoroskopSpeichern() override;

  void Setup(THorBasis& horoscope, IFileWindow* fileWindow, bool cancelAllowed) override;
  int Execute() override;
  std::string FileName() const override { return FileName_; }
  int Position() const override { return ResultPosition_; }
  bool KeepNotes() const override { return KeepNotes_; }

  // Prepares the controls as showing the dialog does.
  void FormShow();
  void AltF2();
  // Leaving the position field: false when its text was refused.
  bool PositionLeft();
  int SuggestedPosition() const { return Suggested_; }

  QGroupBox* gbData;
  QLabel* stHoroskop;
  // Shown when the record the horoscope came from went from the file.
  QLabel* stGone;
  QGroupBox* gbSave;
  QRadioButton* rbAppend;
  QRadioButton* rbFilePos;
  QLineEdit* edPos;
  QCheckBox* ckSaveNotiz;
  QLineEdit* edFn;
  QPushButton* btYes;
  QPushButton* btNo;
  QPushButton* btCancel;
  QPushButton* btBrowse;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void TakeResults();
  void FilePosClicked();

  THorBasis* Horoscope_ = nullptr;
  IFileWindow* FileWindow_ = nullptr;
  bool CancelAllowed_ = true;
  bool Prepared_ = false;
  THotKeys* HotKeys_ = nullptr;
  std::string FileName_;
  int Suggested_ = -1;
  // The horoscope came from this file, but its record is gone: it is stored as a new one.
  bool RecordGone_ = false;
  int ResultPosition_ = -1;
  bool KeepNotes_ = true;
};
