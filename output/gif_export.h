#pragma once
// Chart pictures for web pages: the chart of a chart window drawn into a
// picture of 250 x 250 pixels, the product label, the logo and the credit
// line laid over it, reduced to a colour table of at most 256 entries and
// written as one interlaced GIF image.
//
// Nothing passes through the screen or the disk on the way: the chart is
// painted straight into the picture, so a covered or off-screen dialog
// cannot spoil it.

#include <QDialog>
#include <QImage>

#include <functional>
#include <string>

class IChartWindow;
class QLabel;
class QProgressBar;
class QPushButton;

inline constexpr int kGifPictureSize = 250;

// The chart of the window's horoscopes as the metafile export draws it, on
// the chart's background colour, filling a square picture of the size.
QImage DrawChartPicture(IChartWindow& chart, int size = kGifPictureSize);

// The picture as an indexed image of at most 256 colours. A picture of no
// more colours keeps them exactly; otherwise a median cut chooses the table
// and each entry takes the most frequent true colour of its pixels, so that
// large areas (the background) keep their exact colour.
QImage ReduceToGifColours(const QImage& picture);

// The indexed image as a GIF file with one interlaced image: written whole
// or not at all. progress (0..1000) is called between the steps. False with
// the reason in error when the file could not be written.
bool WriteInterlacedGif(const QImage& indexed, const std::string& fileName, std::string& error,
                        const std::function<void(int)>& progress = {});

// The credit line under the chart: "©", a blank and the name, or the
// default credit when the name is empty.
std::string GifCreditLine(const std::string& creditName);

// The picture dialog: shown while a web page's charts are converted, with
// the picture being made, the result, a gauge and a Cancel button. Cancel
// does not stop the picture in work; it sets the modal result, which the
// caller reads after Convert.
class TdlgWmf2Gif : public QDialog {
  Q_OBJECT
public:
  explicit TdlgWmf2Gif(QWidget* parent = nullptr);

  // Base name of the picture file (without ".gif") and the credit name.
  std::string BaseName;
  std::string CreditName;
  // mrNone from each show on; mrCancel after the Cancel button.
  int ModalResult = 0;

  // The chart (any size; it is scaled to 250 x 250) with label, logo and
  // credit line over it, reduced and written as BaseName + ".gif". Throws
  // EInOutError when the file cannot be written.
  void Convert(const QImage& chart);

  // The picture with label, logo and credit line, and its reduced form as
  // written, of the last Convert.
  const QImage& Picture() const { return Picture_; }
  const QImage& Reduced() const { return Reduced_; }

  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* Image3 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QProgressBar* Gauge1 = nullptr;
  QPushButton* btCancel = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormShow();
  void Step(int position);
  QImage Compose(const QImage& chart) const;

  QImage Logo_;
  QImage Picture_;
  QImage Reduced_;
};
