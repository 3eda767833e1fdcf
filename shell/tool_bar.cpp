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
#include <QVariant>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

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

// A panel that wraps keeps its number of button rows here.
constexpr char kRowsProperty[] = "toolRows";
// A further row of buttons: 25 high, kButtonTop below the row above.
constexpr int kRowPitch = 28;

int PanelRows(const QWidget& panel) { return std::max(1, panel.property(kRowsProperty).toInt()); }

int RowsHeight(int rows) { return kToolHeight + (rows - 1) * kRowPitch; }

// The leftmost button's left edge L, the largest right edge R (0 without
// buttons), and the gap from the leftmost button to the nearest one right of
// it (the panel's width when there is none).
struct TRowMeasure {
  int Left = INT_MAX;
  int Right = 0;
  int Gap = 0;
};

TRowMeasure MeasureRow(const QWidget& panel, const std::vector<QWidget*>& buttons)
{
  TRowMeasure m;
  int leftRight = 0;
  for (QWidget* c : buttons) {
    const QRect r = c->geometry();
    if (r.left() < m.Left) {
      m.Left = r.left();
      leftRight = r.left() + r.width();
    }
    m.Right = std::max(m.Right, r.left() + r.width());
  }
  m.Gap = panel.width();
  for (QWidget* c : buttons)
    if (c->x() >= leftRight) m.Gap = std::min(m.Gap, c->x() - leftRight);
  return m;
}

// Places the buttons in their reading order on as many rows as the panel's
// width needs, the first row ending `reserve` pixels early for the marker and
// the help button; a button too wide for any row stands alone on its own.
// Gives the first row's measure.
TRowMeasure FlowButtons(QWidget& panel, std::vector<QWidget*> buttons, int left, int spacing, int reserve)
{
  std::stable_sort(buttons.begin(), buttons.end(),
                   [](const QWidget* a, const QWidget* b) { return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x(); });
  const int end = panel.width() - left;
  int x = left;
  int row = 0;
  TRowMeasure first{left, 0, spacing};
  for (QWidget* b : buttons) {
    const int limit = row == 0 ? end - reserve : end;
    if (x + b->width() > limit && (row == 0 || x != left)) {
      ++row;
      x = left;
    }
    b->move(x, kButtonTop + row * kRowPitch);
    if (row == 0) first.Right = x + b->width();
    x += b->width() + spacing;
  }
  const int rows = row + 1;
  if (rows != PanelRows(panel)) {
    // Set before the height: the new height lays the panel out once more.
    panel.setProperty(kRowsProperty, rows);
    panel.setFixedHeight(RowsHeight(rows));
  }
  return first;
}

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
  const bool wraps = ToolPanelWraps(panel);
  const bool designed = wraps ? h == RowsHeight(PanelRows(panel)) : h == kToolHeight || h == panel.property(kGrownHeight).toInt();
  if (!designed) {
    if (panel.property(kRowsProperty).isValid()) panel.setProperty(kRowsProperty, QVariant());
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
  // A wrapping panel's height is its rows'.
  const int barHeight = BarHeight(controls);
  if (!wraps && (barHeight > kToolHeight || panel.height() != barHeight)) {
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
  std::vector<QWidget*> buttons;
  for (QWidget* c : controls) {
    if (!IsSpeedButton(c)) continue;
    if (Tag(c) == kHelpButtonTag)
      help = c;
    else
      buttons.push_back(c);
  }
  QLabel* marker = nullptr;
  for (QWidget* c : controls)
    if (auto* label = qobject_cast<QLabel*>(c)) marker = label;
  if (marker && Tag(marker) != kHeliocentricMarkerTag) marker = nullptr;
  // Of a wrapping panel only the first row counts, as long as it holds a button.
  std::vector<QWidget*> firstRow;
  for (QWidget* c : buttons)
    if (!wraps || c->y() < kToolHeight) firstRow.push_back(c);
  TRowMeasure row = MeasureRow(panel, firstRow.empty() ? buttons : firstRow);
  if (!help || row.Right == 0) return;

  if (wraps) {
    const int spacing = row.Gap < panel.width() ? row.Gap : 0;
    const int reserve = spacing + (marker ? marker->width() + spacing : 0) + help->width();
    const bool fits = row.Right + reserve <= panel.width() - row.Left;
    if (PanelRows(panel) > 1 || !fits) row = FlowButtons(panel, buttons, row.Left, spacing, reserve);
    row.Gap = spacing;
  }
  const int helpLeft = std::max(panel.width() - row.Left - help->width(), row.Right + row.Gap);
  help->move(helpLeft, help->y());
  if (marker) marker->move(helpLeft - marker->width() - row.Gap, marker->y());
}
