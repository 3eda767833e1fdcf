/*
 * Shows the start-up picture for at least three seconds and then hands over to the caller.
 * showEvent starts the clock; Release stores the callback and enters Finish, which calls itself
 * again by timer until the time is up, then hides the window, runs the callback and has the object
 * deleted. The global StartupScreenActive is cleared when the splash is hidden, closed or
 * destroyed.
 */
#include "shell/splash.h"

#include "core/markup_renderer.h"
#include "core/ui/dialog_helpers.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {

TSplash* g_active = nullptr;

constexpr int kMinimumMs = 3000;

// The picture: a zodiac wheel on a night sky.
QPixmap SplashPicture(int width, int height)
{
  QPixmap pixmap(width, height);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, width, height);
  sky.setColorAt(0, QColor(16, 22, 58));
  sky.setColorAt(1, QColor(70, 16, 30));
  p.fillRect(pixmap.rect(), sky);
  // A few stars, always at the same places.
  uint32_t seed = 12345;
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 140; ++i) {
    // Unsigned arithmetic wraps on overflow, as this generator needs. The shifts below drop the
    // lowest bits, which repeat after very few steps.
    seed = seed * 1103515245u + 12345u;
    const int x = static_cast<int>((seed >> 8) % static_cast<uint32_t>(width));
    seed = seed * 1103515245u + 12345u;
    const int y = static_cast<int>((seed >> 8) % static_cast<uint32_t>(height));
    const int a = 90 + static_cast<int>((seed >> 4) % 160);
    p.setBrush(QColor(255, 255, 240, a));
    p.drawEllipse(QPointF(x, y), 0.9, 0.9);
  }

  // At 593 x 385 the centre is (202.5, 192.5) and r is 170.5, so the wheel ends at x = 373 and
  // leaves the right side to the labels.
  const QPointF c(height / 2.0 + 10, height / 2.0);
  const double r = height / 2.0 - 22;
  QRadialGradient glow(c, r);
  glow.setColorAt(0, QColor(255, 236, 190, 70));
  glow.setColorAt(1, QColor(255, 236, 190, 0));
  p.setBrush(glow);
  p.drawEllipse(c, r + 12, r + 12);
  QPen gold(QColor(222, 190, 120), 2);
  p.setPen(gold);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, r, r);
  p.drawEllipse(c, r * 0.78, r * 0.78);
  p.drawEllipse(c, r * 0.3, r * 0.3);
  QFont signs("Noto Sans Symbols");
  signs.setPixelSize(static_cast<int>(r * 0.15));
  p.setFont(signs);
  for (int s = 0; s < 12; ++s) {
    const double a = M_PI + s * M_PI / 6;  // Aries rising on the left, the signs counter-clockwise
    p.setPen(gold);
    // Screen y grows downwards, so the sine is subtracted to make growing angles run
    // counter-clockwise.
    p.drawLine(QPointF(c.x() + std::cos(a) * r * 0.78, c.y() - std::sin(a) * r * 0.78),
               QPointF(c.x() + std::cos(a) * r, c.y() - std::sin(a) * r));
    // Half a sign, 15 degrees, further on is the middle of the sector; 0.89 is the middle between
    // the rings at 0.78 and 1.
    const double m = a + M_PI / 12;
    const QPointF at(c.x() + std::cos(m) * r * 0.89, c.y() - std::sin(m) * r * 0.89);
    p.setPen(QColor(245, 225, 170));
    p.drawText(QRectF(at.x() - r * 0.1, at.y() - r * 0.1, r * 0.2, r * 0.2), Qt::AlignCenter,
               QString(QChar(0x2648 + s)));
  }
  p.setPen(QPen(QColor(222, 190, 120, 150), 1));
  for (int i = 0; i < 3; ++i) {
    // Each chord ends 120 degrees on, where the next begins, so the three close to a triangle just
    // inside the ring at 0.78.
    const double a = i * 2 * M_PI / 3 + 0.4;
    const double b = a + 2 * M_PI / 3;
    p.drawLine(QPointF(c.x() + std::cos(a) * r * 0.76, c.y() + std::sin(a) * r * 0.76),
               QPointF(c.x() + std::cos(b) * r * 0.76, c.y() + std::sin(b) * r * 0.76));
  }
  return pixmap;
}

QLabel* TransparentLabel(QWidget* parent, const char* name, const QFont& font)
{
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFont(font);
  l->setAttribute(Qt::WA_TranslucentBackground);
  l->setStyleSheet("color: #f2d690; background: transparent;");
  return l;
}

}  // namespace

TSplash::TSplash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
  setObjectName("Splash");
  setWindowTitle("Splash");
  setFixedSize(611, 397);
  auto* panel = new QFrame(this);
  panel->setGeometry(0, 0, 611, 397);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(8);
  panel->setAutoFillBackground(true);
  QPalette silver = panel->palette();
  silver.setColor(QPalette::Window, QColor(192, 192, 192));
  panel->setPalette(silver);
  auto* picture = new QLabel(panel);
  picture->setGeometry(9, 6, 593, 385);
  picture->setPixmap(SplashPicture(593, 385));
  auto* bevel = new QFrame(panel);
  bevel->setGeometry(9, 6, 593, 385);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);

  QFont title("Times New Roman");
  title.setBold(true);
  title.setPixelSize(46);
  Label1 = TransparentLabel(panel, "Label1", title);
  Label1->setGeometry(392, 70, 193, 161);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  auto* registered = TransparentLabel(panel, "Label2", title);
  registered->setText("\u00AE");
  registered->setFont(QFont("Times New Roman", 12, QFont::Bold));
  registered->setGeometry(574, 118, 20, 20);
  QFont user("Arial");
  user.setBold(true);
  user.setPixelSize(13);
  stUser = TransparentLabel(panel, "stUser", user);
  stUser->setGeometry(392, 300, 193, 40);
  stUser->setAlignment(Qt::AlignCenter);
  stUser->setWordWrap(true);
  PrepareDialog(this);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  g_active = this;
}

TSplash::~TSplash()
{
  // Covers a splash deleted before Finish was through, so the flag cannot stay set without a
  // window.
  StartupScreenActive = false;
  if (g_active == this) g_active = nullptr;
}

TSplash* TSplash::Active() { return g_active; }

void TSplash::showEvent(QShowEvent* event)
{
  Label1->setText("DALVOS");
  Shown_.start();
  QWidget::showEvent(event);
}

void TSplash::hideEvent(QHideEvent* event)
{
  StartupScreenActive = false;
  QWidget::hideEvent(event);
}

void TSplash::closeEvent(QCloseEvent* event)
{
  StartupScreenActive = false;
  QWidget::closeEvent(event);
}

// May come before the time is up; the callback then waits. A second call before the end replaces
// the callback.
void TSplash::Release(std::function<void()> whenGone)
{
  WhenGone_ = std::move(whenGone);
  Finish();
}

void TSplash::Finish()
{
  if (Finished_) return;
  // A splash that was never shown has no running clock and counts as 3001 ms, so it finishes at
  // once.
  const qint64 shown = Shown_.isValid() ? Shown_.elapsed() : kMinimumMs + 1;
  if (shown <= kMinimumMs) {
    // A coarse timer may fire early; the splash is held until the time is up.
    QTimer::singleShot(static_cast<int>(kMinimumMs + 1 - shown), Qt::PreciseTimer, this, [this] { Finish(); });
    return;
  }
  // Set before anything else, so a further timer or Release cannot run the callback twice.
  Finished_ = true;
  // Hiding a visible splash clears StartupScreenActive through hideEvent, so the callback already
  // finds it off when it shows the next window.
  hide();
  if (g_active == this) g_active = nullptr;
  if (WhenGone_) WhenGone_();
  // Deletion waits for the event loop because this method, and perhaps its timer call, is still
  // running. The splash must therefore be created with new.
  deleteLater();
}
