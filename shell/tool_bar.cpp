#include "shell/tool_bar.h"

#include "core/ui/tool_button_row.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace {

constexpr int kToolHeight = 33;
constexpr int kDesignHeight = 26;
constexpr int kButtonTop = 3;
// The room a field keeps above and below in a bar that grew for its font.
constexpr int kFieldMargin = 2;

// Pictures of the buttons, drawn at 20 x 20 in the button text's colour.
QIcon Picture(const std::function<void(QPainter&)>& draw)
{
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1.3));
  draw(p);
  return QIcon(pixmap);
}

void Wheel(QPainter& p, QPointF c, double r)
{
  p.setBrush(QColor(255, 250, 235));
  p.drawEllipse(c, r, r);
  p.drawEllipse(c, r * 0.55, r * 0.55);
  for (int i = 0; i < 6; ++i) {
    const double a = i * M_PI / 6;
    p.drawLine(QPointF(c.x() + std::cos(a) * r * 0.55, c.y() + std::sin(a) * r * 0.55),
               QPointF(c.x() + std::cos(a) * r, c.y() + std::sin(a) * r));
    p.drawLine(QPointF(c.x() - std::cos(a) * r * 0.55, c.y() - std::sin(a) * r * 0.55),
               QPointF(c.x() - std::cos(a) * r, c.y() - std::sin(a) * r));
  }
}

void Page(QPainter& p, bool lines)
{
  QPainterPath page;
  page.moveTo(4, 2);
  page.lineTo(12, 2);
  page.lineTo(16, 6);
  page.lineTo(16, 18);
  page.lineTo(4, 18);
  page.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(page);
  p.drawLine(QPointF(12, 2), QPointF(12, 6));
  p.drawLine(QPointF(12, 6), QPointF(16, 6));
  if (lines)
    for (int y = 9; y <= 15; y += 3) p.drawLine(QPointF(6.5, y), QPointF(13.5, y));
}

QToolButton* SpeedButton(QWidget* panel, const char* name, const QString& hint, const QIcon& icon, int left)
{
  auto* b = new QToolButton(panel);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setIcon(icon);
  b->setIconSize(QSize(20, 20));
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setGeometry(left, 3, 20, 20);
  return b;
}

QLineEdit* PairField(QWidget* panel, const char* name, const QString& hint, int left)
{
  auto* e = new QLineEdit(panel);
  e->setObjectName(name);
  e->setToolTip(hint);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  e->setGeometry(left, 2, 150, 22);
  return e;
}

bool IsSpeedButton(const QWidget* w) { return qobject_cast<const QToolButton*>(w) != nullptr; }

int Tag(const QWidget* w) { return w->property("tag").toInt(); }

// Where a panel keeps the height it grew to for its fields.
constexpr const char* kGrownHeight = "grownHeight";

int NeededHeight(const QWidget& c) { return std::max(c.minimumSizeHint().height(), c.minimumHeight()); }

// The bar's height: 33 pixels, or more where a field's font needs it.
int BarHeight(const QList<QWidget*>& controls)
{
  int height = kToolHeight;
  for (const QWidget* c : controls)
    if (!IsSpeedButton(c) && !(c->isHidden() && c->testAttribute(Qt::WA_WState_ExplicitShowHide)))
      height = std::max(height, NeededHeight(*c) + 2 * kFieldMargin);
  return height;
}

}  // namespace

TToolPanel::TToolPanel(QWidget* parent) : QWidget(parent)
{
  setObjectName("pnToolMain");
  setFixedHeight(kDesignHeight);
  QStyle* style = QApplication::style();
  sbNeu = SpeedButton(this, "sbNeu", "Neue Datei", Picture([](QPainter& p) { Page(p, false); }), 4);
  sbOpen = SpeedButton(this, "sbOpen", "Datei öffnen", style->standardIcon(QStyle::SP_DirOpenIcon), 24);
  sbSave = SpeedButton(this, "sbSave", "Datei speichern", style->standardIcon(QStyle::SP_DialogSaveButton), 44);
  sbNewHor = SpeedButton(this, "sbNewHor", "Neues Horoskop berechnen", Picture([](QPainter& p) {
                           Wheel(p, {9, 11}, 7.5);
                           p.setPen(QPen(QColor(0, 110, 0), 2.2));
                           p.drawLine(QPointF(16, 1.5), QPointF(16, 8.5));
                           p.drawLine(QPointF(12.5, 5), QPointF(19.5, 5));
                         }),
                         72);
  sbChart = SpeedButton(this, "sbChart", "Horoskop", Picture([](QPainter& p) { Wheel(p, {10, 10}, 8.5); }), 92);
  sbClock = SpeedButton(this, "sbClock", "aktuelles Uhrhoroskop", Picture([](QPainter& p) {
                          p.setBrush(Qt::white);
                          p.drawEllipse(QPointF(10, 10), 8.5, 8.5);
                          for (int i = 0; i < 12; ++i) {
                            const double a = i * M_PI / 6;
                            p.drawPoint(QPointF(10 + std::cos(a) * 7, 10 + std::sin(a) * 7));
                          }
                          p.setPen(QPen(QColor(150, 0, 0), 1.6));
                          p.drawLine(QPointF(10, 10), QPointF(10, 4));
                          p.drawLine(QPointF(10, 10), QPointF(14, 12));
                        }),
                        112);
  sbNote = SpeedButton(this, "sbNote", "Horoskopdetails", Picture([](QPainter& p) { Page(p, true); }), 132);
  Edit1 = PairField(this, "Edit1", "Paarspeicher A", 160);
  Edit2 = PairField(this, "Edit2", "Paarspeicher B", 314);
  sbNeben = SpeedButton(this, "sbNeben", QString(), Picture([](QPainter& p) {
                          Wheel(p, {5.5, 10}, 4.8);
                          Wheel(p, {14.5, 10}, 4.8);
                        }),
                        468);
  sbHelp = SpeedButton(this, "sbHelp", QString(), Picture(PaintHelpPicture), 600);
  sbHelp->setProperty("tag", kHelpButtonTag);
  sbChart->setEnabled(false);
  Edit1->installEventFilter(this);
  Edit2->installEventFilter(this);
}

bool TToolPanel::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == Edit1) emit Edit1DoubleClicked();
    if (watched == Edit2) emit Edit2DoubleClicked();
  }
  return QWidget::eventFilter(watched, event);
}

void LayoutToolPanel(QWidget& panel)
{
  if (panel.isHidden() || panel.height() < 1) return;
  const QList<QWidget*> controls = panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  const int h = panel.height();
  if (h != kToolHeight && h != panel.property(kGrownHeight).toInt()) {
    const double factor = static_cast<double>(kToolHeight) / h;
    const auto scaled = [factor](int v) { return static_cast<int>(std::lround(v * factor)); };
    panel.setFixedHeight(kToolHeight);
    for (QWidget* c : controls) {
      const QRect r = c->geometry();
      if (IsSpeedButton(c)) {
        const int width = r.width() == r.height() ? 25 : scaled(r.width());
        c->setGeometry(scaled(r.left()), kButtonTop, width, 25);
      } else {
        // A control that keeps a fixed size would refuse the new one.
        c->setMinimumSize(0, 0);
        c->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        c->setGeometry(scaled(r.left()), scaled(r.top()), scaled(r.width()), scaled(r.height()));
      }
    }
  }
  // A field that a large font makes taller than the bar's room gets a taller
  // bar; the fields stand in its middle, the buttons as much lower as it grew.
  const int barHeight = BarHeight(controls);
  if (barHeight > kToolHeight || panel.height() != barHeight) {
    // Known before the new height comes back here as a resize.
    panel.setProperty(kGrownHeight, barHeight);
    panel.setFixedHeight(barHeight);
    for (QWidget* c : controls)
      if (IsSpeedButton(c)) {
        c->move(c->x(), kButtonTop + (barHeight - kToolHeight) / 2);
      } else {
        const int height = std::max(c->height(), NeededHeight(*c));
        c->setGeometry(c->x(), (barHeight - height) / 2, c->width(), height);
      }
  }

  QWidget* help = nullptr;
  int left = INT_MAX;
  int leftRight = 0;
  int right = 0;
  for (QWidget* c : controls) {
    if (!IsSpeedButton(c)) continue;
    if (Tag(c) == kHelpButtonTag) {
      help = c;
      continue;
    }
    const QRect r = c->geometry();
    if (r.left() < left) {
      left = r.left();
      leftRight = r.left() + r.width();
    }
    right = std::max(right, r.left() + r.width());
  }
  QLabel* marker = nullptr;
  for (QWidget* c : controls)
    if (auto* label = qobject_cast<QLabel*>(c)) marker = label;
  if (marker && Tag(marker) != kHeliocentricMarkerTag) marker = nullptr;
  if (!help || right == 0) return;

  int gap = panel.width();
  for (QWidget* c : controls) {
    if (!IsSpeedButton(c) || c == help) continue;
    if (c->x() >= leftRight) gap = std::min(gap, c->x() - leftRight);
  }
  const int helpLeft = std::max(panel.width() - left - help->width(), right + gap);
  help->move(helpLeft, help->y());
  if (marker) marker->move(helpLeft - marker->width() - gap, marker->y());
}
