#pragma once
// The dialogs of the horoscope-file window: "Auswahl" (marks), "Sortieren"
// (sort key) and "Recherche-Einstellungen" (the file search). Each lives for
// one command and is shown through the dialog service.

#include <QDialog>

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// Reads "a-b" (blanks allowed around the parts): a whole number from 0, "-"
// and a whole number from a to last, nothing after it.
bool ParseMarkRange(const std::string& text, int last, int& first, int& second);

class TdlgMarkierung : public QDialog {
  Q_OBJECT
public:
  explicit TdlgMarkierung(QWidget* parent);
  void SetLastValid(int last) { Last_ = last; }
  // mrOk or mrCancel.
  int Execute();
  // 0 single, 1 range, 2 all, 3 remove.
  int Choice() const { return Choice_; }
  int RangeFirst() const { return First_; }
  int RangeLast() const { return Second_; }
  // The OK button: false (after its message) when the range is invalid.
  bool TryAccept();

  QRadioButton* rbSingle;
  QRadioButton* rbRange;
  QRadioButton* rbAll;
  QRadioButton* rbRemove;
  QLineEdit* edRange;
  QPushButton* btOk;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  int Last_ = 0;
  int Choice_ = 0;
  int First_ = 0;
  int Second_ = 0;
};

class TdlgSortOptions : public QDialog {
  Q_OBJECT
public:
  explicit TdlgSortOptions(QWidget* parent);
  int Execute();
  // Takes the settings into the controls.
  void LoadSettings();
  bool TryAccept();

  QComboBox* cbSortKey;
  QLineEdit* edTeiler;
  QCheckBox* ckCase;
  QRadioButton* rbAufsteigend;
  QRadioButton* rbAbsteigend;
  QPushButton* btOk;

private:
  void KeyChanged();
};

class TdlgRecherche : public QDialog {
  Q_OBJECT
public:
  // Search fields.
  enum { sfName = 0, sfText, sfQuelle, sfIndex, sfOrt, sfNummer, sfMarkierung };

  explicit TdlgRecherche(QWidget* parent);
  void SetLastValid(int last) { Last_ = last; }
  void SetMarkedCount(int count) { Marked_ = count; }
  // 0 "Textsuche", 1 "Astro-Suche", 2 "Freie Formel".
  void SetPage(int page);
  int Execute();
  bool TryAccept();
  // The formula of a formula page after OK.
  const std::string& Formula() const { return Formula_; }
  // F7 on the text page: search the next marked entry.
  void SearchMarked();

  // The formula of a template and its two choices.
  static std::string ComposeFormula(int templateNo, const std::string& x1, const std::string& x2);

  QTabWidget* Pages;
  QLineEdit* edSuchtext;
  QComboBox* cbSuchfeld;
  QCheckBox* ckCase;
  QComboBox* cbFormel1;
  QComboBox* cbX1;
  QComboBox* cbX2;
  QLabel* lbFormel;
  QComboBox* cbFreieFormel;
  QGroupBox* gbSuchenIn;
  QGroupBox* gbTreffer;
  QRadioButton* rbIn[4];
  QRadioButton* rbHit[3];
  QPushButton* btOk;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void FieldChanged();
  void SearchTextLeft();
  void PointBoxLeft(QComboBox* box);
  bool FreeFormulaLeft();
  void TemplateChanged();
  void ShowFormulaLabel();
  void SearchInRule();
  void HitsRule();
  void ReduceChoices(bool reduce);
  void PageChanged();
  static void FillList(QComboBox* box, int list);

  int Last_ = 0;
  int Marked_ = 0;
  int SeenField_ = -1;
  std::string Remembered_;
  std::string Formula_;
};
