#pragma once
// "Seite einrichten": page mode, map orientation, margins, header and footer
// templates, print font, colour printing and the parts of the printed chart
// page, with a scaled preview of the page and previews of header and footer.
// The settings change only on OK.

#include "data/output_services.h"
#include "output/page_geometry.h"

#include <QDialog>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QRadioButton;
class QTabWidget;
class TTabRows;
class QWidget;

// A paint box whose painting is a callback.
class TPaintBox : public QWidget {
  Q_OBJECT
public:
  explicit TPaintBox(QWidget* parent) : QWidget(parent) {}
  std::function<void(QPainter&)> OnPaint;

protected:
  void paintEvent(QPaintEvent* event) override;
};

class TdlgSeiteEinrichten : public QDialog, public IPageSetupDialog {
  Q_OBJECT
public:
  // The printer is asked for its page metrics only; a default one when none.
  explicit TdlgSeiteEinrichten(QWidget* owner = nullptr, QPrinter* printer = nullptr);
  ~TdlgSeiteEinrichten() override;

  void ShowPaperFormat() override;
  void LoadSettings() override;
  int Execute() override;

  void TabbedNotebookChange(int page);
  void rgFormatExit();
  void MetricFieldExit(QLineEdit* edit);
  void rbPosClick();
  void OKBtnClick();
  void ShowFontSample();

  const PageMetrics& Metrics() const { return Metrics_; }
  double Margin(int index) const { return Margins_[static_cast<size_t>(index)]; }
  int PageMode() const { return PageMode_; }

  QTabWidget* TabbedNotebook = nullptr;
  // Its tabs, four to a row.
  TTabRows* TabRows = nullptr;
  QLineEdit* edFormat = nullptr;
  QButtonGroup* rgFormat = nullptr;
  QButtonGroup* rgFormatAkg = nullptr;
  QLineEdit* edSpaltenabstand = nullptr;
  QLineEdit* edOben = nullptr;
  QLineEdit* edUnten = nullptr;
  QLineEdit* edLinks = nullptr;
  QLineEdit* edRechts = nullptr;
  QLineEdit* edKopf = nullptr;
  QLineEdit* edFuss = nullptr;
  QComboBox* cbKopf = nullptr;
  QComboBox* cbFuss = nullptr;
  TPaintBox* imgKopf = nullptr;
  TPaintBox* imgFuss = nullptr;
  QLabel* stMuster = nullptr;
  QWidget* pnMuster = nullptr;
  QComboBox* cbFontName = nullptr;
  QComboBox* cbFontSize = nullptr;
  QCheckBox* ckFarbDruck = nullptr;
  QCheckBox* ckNotizMitChart = nullptr;
  QButtonGroup* rgUmrahmung = nullptr;
  QCheckBox* ckKopf = nullptr;
  QCheckBox* ckTextzeile = nullptr;
  QRadioButton* rbPos0 = nullptr;
  QRadioButton* rbPos1 = nullptr;
  QCheckBox* ckIstOrben = nullptr;
  QRadioButton* rbPos2 = nullptr;
  QGroupBox* gbVorschau = nullptr;
  TPaintBox* imgVorschau = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void PaintPreview(QPainter& p);
  void PaintTemplate(QPainter& p, QWidget& box, bool header);
  QLineEdit* MarginEdit(int index) const;

  QPrinter* Printer_ = nullptr;
  std::unique_ptr<QPrinter> OwnPrinter_;
  PageMetrics Metrics_;
  std::array<double, 7> Margins_{};
  int PageMode_ = 1;
  // The font entry shown for the stored print font; OK keeps the stored name while it is still chosen.
  int LoadedFontIndex_ = -1;
};

// Font sizes offered for the print font.
inline constexpr std::array<int, 16> kPrintFontSizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The list entry for a stored size: the size itself, else the largest listed
// size below it, 8 when none.
int PrintFontSizeIndex(int size);
