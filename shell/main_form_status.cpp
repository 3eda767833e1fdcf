// The main window's timer jobs and status bar.
#include "shell/main_form.h"

#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/parameter.h"
#include "core/time_value.h"
#include "data/ui/chart_window.h"
#include "shell/status_bar.h"
#include "shell/status_clock.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

#include <cmath>

namespace {

const std::string kDefaultHint = "Drücken Sie F1 für Hilfe";
constexpr size_t kMaxQuestion = 255;

// The first n characters of a UTF-8 text.
std::string FirstChars(const std::string& text, size_t n)
{
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count == n) return text.substr(0, i);
    ++count;
  }
  return text;
}

// A horoscope file named on the command line: the first argument whose
// extension, upper-cased and cut to four characters, is ".DAT" or ".AAF" and
// that names an existing file.
std::string HoroscopeFileArgument(const std::vector<std::string>& args)
{
  for (const std::string& arg : args) {
    const QFileInfo info(QString::fromStdString(arg));
    const QString extension = ("." + info.suffix()).left(4).toUpper();
    if ((extension == ".DAT" || extension == ".AAF") && info.isFile()) return arg;
  }
  return {};
}

}  // namespace

void TMainForm::SetTimerJob(int job, bool on) { Jobs_.SetTimerJob(job, on); }

void TMainForm::Timer1Timer()
{
  try {
    Jobs_.Tick();
  } catch (const std::exception& e) {
    ConfirmBox(e.what(), mtError, mbOK);
  }
}

void TMainForm::StartUpJob()
{
  // While the splash still stands the frame is hidden and has no size of its
  // own yet (a first start shows it maximised): windows opened now would be
  // placed in an area of a few pixels. The job waits for the frame.
  if (!isVisible()) {
    SetTimerJob(tjStartUp, true);
    return;
  }
  std::string file = HoroscopeFileArgument(ProgramArguments());
  // The work of a new file that had no name yet when the program ended
  // without a save comes back first; a file named to be opened goes before.
  if (file.empty() && ReopenNewFileLeftUnsaved()) return;
  int position = 0;
  const TWindowSettings& windows = Settings_->Main.Windows;
  if (file.empty() && windows.ReopenLastFile && !windows.LastFile.empty() &&
      QFileInfo(QString::fromStdString(windows.LastFile)).isFile()) {
    file = windows.LastFile;
    position = windows.LastFilePosition;
  }
  if (!file.empty()) OpenHoroscopeFile(file, position);
  if (ChildList().isEmpty()) Open1Click();
}

bool TMainForm::AdvanceClockCharts()
{
  bool any = false;
  for (IChartWindow* chart : ChildrenOfClass<IChartWindow>()) {
    if (!chart->HasRunningClock()) continue;
    chart->UpdateClockChart();
    any = true;
  }
  return any;
}

void TMainForm::Timer2Timer()
{
  if (!Settings_) return;
  CTime now;
  now.SetNow();
  const std::string text = StatusClockText(now, Settings_->ClockPlace, [] { QCoreApplication::processEvents(); });
  QCoreApplication::processEvents();
  TClockPaintBox* box = pnStatusBar->PaintBox1;
  const int w = box->MeasureText(text);
  // Before the window is first shown the bar is not laid out yet; it will
  // span the window.
  const int bar = pnStatusBar->isVisible() ? pnStatusBar->width() : width();
  pnStatusBar->SetClockWidth(3 * w < 2 * bar ? w + 10 : 2 * bar / 3);
  box->SetText(text);
}

void TMainForm::ShowStatusText(const std::string& text)
{
  ShowProgress(0, std::string(), 0);
  pnStatusBar->pnHint->setText(QString::fromStdString(" " + (text.empty() ? kDefaultHint : text)));
}

void TMainForm::EndJobText()
{
  if (!JobTextShown_) return;
  JobTextShown_ = false;
  pnStatusBar->pnHint->setText(QString::fromStdString(" " + std::string(kDefaultHint)));
}

void TMainForm::ShowProgress(int flags, const std::string& text, double percent)
{
  bool wanted = flags != 0;
  QProgressBar* gauge = pnStatusBar->Gauge;
  QLabel* hint = pnStatusBar->pnHint;
  if (!text.empty() && (flags & spNewText)) {
    AbortQuestion_.clear();
    std::string shown = text;
    const size_t bar = shown.find('|');
    if (bar != std::string::npos) {
      AbortQuestion_ = FirstChars(shown.substr(bar + 1), kMaxQuestion);
      shown.erase(bar);
    }
    shown = " " + shown + " (ESC für Abbruch)";
    const int t = QFontMetrics(font()).horizontalAdvance(QString::fromStdString(shown));
    const int room = hint->width() - t - 30;
    if (room < 0) {
      wanted = false;
    } else if (gauge->isHidden() || gauge->width() > room) {
      gauge->resize(room, gauge->height());
      pnStatusBar->PlaceGauge();
    }
    hint->setText(QString::fromStdString(shown));
    JobTextShown_ = true;
  }
  // Flag 0 is a job's end: its text, which offers an Escape that no longer
  // does anything, goes with the gauge.
  if (flags == 0) EndJobText();
  const int position = static_cast<int>(std::lround(percent));
  if (!gauge->isHidden()) {
    if (wanted) gauge->setValue(position);
    else gauge->hide();
  }
  if (gauge->isHidden() && wanted) {
    gauge->show();
    AbortFlag_ = false;
    gauge->setValue(position);
  }
}

void TMainForm::RequestAbort()
{
  if (pnStatusBar->Gauge->isHidden()) return;
  if (AbortQuestion_.empty()) {
    AbortFlag_ = true;
    return;
  }
  if (ConfirmBox(AbortQuestion_, mtConfirmation, mbYes | mbNo) == mrYes) AbortFlag_ = true;
}

void TMainForm::ProcessMessages()
{
  ++HalfWay_;
  QCoreApplication::processEvents();
  --HalfWay_;
}

void TMainForm::FormHint(const QString& hint)
{
  if (hint.startsWith('@')) ShowStatusText(hint.mid(1, 255).toStdString());
  else ShowStatusText(std::string());
}

void TMainForm::InstallAppDeActivate()
{
  QObject::disconnect(AppDeActivate_);
  AppDeActivate_ = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] {
    QObject::disconnect(AppDeActivate_);
    raise();
    activateWindow();
  });
}
