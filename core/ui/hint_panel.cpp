/*
 * Turns a hint into what the box shows: ShowHintInBox retires the old controls, then either sets
 * plain text or has the markup parsed into items and built as child widgets from the label's
 * position downwards. The caller's list is the shared state; it holds guarded pointers, so a
 * control the form has freed turns into a null entry that the next retiring drops. Each control
 * carries its item's command as its tag, which is how a click handler can tell the items apart.
 */
#include "core/ui/hint_panel.h"

#include "core/ui/dialog_helpers.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

namespace {

// Takes the place of "\#" while the markup is split at "#", and is turned back into "#" in each
// item's text.
constexpr char kEscapedHash = '\x1f';
constexpr char kStateDown = '\x01';

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to)
{
  // The search goes on behind the inserted text, so a replacement that contains the search text is
  // not replaced again. The search text must not be empty, or the loop would not end.
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

// The command of an item's text; "~" and its character leave the text.
int TakeCommand(std::string& text)
{
  const size_t tilde = text.find('~');
  if (tilde != std::string::npos && tilde + 1 < text.size()) {
    // The text is UTF-8, so the character is decoded for its code and encoded again for its length
    // in bytes: "~ä" gives 1000 + 228 and removes three bytes. A "~" at the very end has no
    // character and stays in the text.
    const QString rest = QString::fromStdString(text.substr(tilde + 1));
    const char32_t code = rest.toUcs4().value(0);
    const size_t length = rest.left(QChar::requiresSurrogates(code) ? 2 : 1).toStdString().size();
    text.erase(tilde, 1 + length);
    return 1000 + static_cast<int>(code);
  }
  const size_t amp = text.find('&');
  if (amp != std::string::npos && amp + 1 < text.size()) {
    const QChar c = QString::fromStdString(text.substr(amp + 1)).at(0).toUpper();
    // "&ja" gives 74, the code of "J". Upper-cased characters from 256 on give 0, which keeps
    // these commands apart from those that start at 1000.
    if (c.unicode() < 256) return c.unicode();
  }
  return 0;
}

}  // namespace

bool IsHintMarkup(const std::string& hint) { return hint.size() >= 3 && hint[0] == '#' && hint[2] == '#'; }

std::vector<THintItem> ParseHintMarkup(const std::string& markup)
{
  const std::string s = ReplaceAll(markup, "\\#", std::string(1, kEscapedHash));
  std::vector<THintItem> items;
  size_t pos = s.find('#');
  while (pos != std::string::npos) {
    // A lone "#" (or an item head cut short) at the very end is no item.
    if (pos + 2 >= s.size()) break;
    // No item head here: the search moves on to the next "#", so in "a#b c#T#x" only the T item is
    // found.
    if (s[pos + 2] != '#') {
      pos = s.find('#', pos + 1);
      continue;
    }
    const char kind = s[pos + 1];
    const size_t start = pos + 3;
    // An item's text runs to the next "#", which also starts the next item. In "#T#Eins#L##T#Zwei"
    // the L item therefore has an empty text.
    const size_t next = s.find('#', start);
    std::string text = s.substr(start, next == std::string::npos ? std::string::npos : next - start);
    pos = next;
    if (std::string("TSCLR").find(kind) == std::string::npos) continue;
    // Restored before the command is taken, so that "~\#" yields 1000 + 35.
    for (char& c : text)
      if (c == kEscapedHash) c = '#';
    THintItem item;
    item.Kind = kind;
    item.Command = TakeCommand(text);
    if (kind == 'C') {
      item.Down = !text.empty() && text[0] == kStateDown;
      // The state character goes whatever its value; only code 1 means down.
      if (!text.empty()) text.erase(0, 1);
    }
    item.Text = text;
    items.push_back(item);
  }
  return items;
}

QIcon LitlokGlyph()
{
  QPixmap pm(12, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 64, 0), 1));
  p.setBrush(QColor(0, 150, 0));
  const QPointF arrow[3] = {{3, 1.5}, {10, 6}, {3, 10.5}};
  p.drawPolygon(arrow, 3);
  return QIcon(pm);
}

// --- Hint label -------------------------------------------------------------

THintLabel::THintLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QString THintLabel::Shown() const
{
  QString t = text();
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

// Measuring and painting share these flags; if they differed, a wrapped text could need more lines
// than its label has room for.
int THintLabel::DrawFlags() const
{
  int flags = static_cast<int>(alignment()) | Qt::TextShowMnemonic;
  if (wordWrap()) flags |= Qt::TextWordWrap;
  return flags;
}

int THintLabel::heightForWidth(int width) const
{
  const QFontMetrics fm(font());
  const QString shown = Shown();
  if (shown.isEmpty()) return fm.height();
  // The height of 100000 stands for no limit. A width of 0 is raised to 1, and the result is never
  // less than one line.
  const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width), 100000), DrawFlags(), shown);
  return std::max(r.height(), fm.height());
}

QSize THintLabel::sizeHint() const
{
  const QFontMetrics fm(font());
  const QString shown = Shown();
  if (shown.isEmpty()) return {0, fm.height()};
  // A wrapped label keeps the width it was given and only asks for the height its text needs
  // there; otherwise the text is measured unwrapped.
  if (wordWrap() && width() > 0) return {width(), heightForWidth(width())};
  const QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), DrawFlags() & ~Qt::TextWordWrap, shown);
  return r.size();
}

void THintLabel::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  style()->drawItemText(&p, contentsRect(), DrawFlags(), palette(), isEnabled(), Shown(), foregroundRole());
}

void THintLabel::mouseReleaseEvent(QMouseEvent* event)
{
  QLabel::mouseReleaseEvent(event);
  // A button released outside the label after a press on it counts as no click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

// --- Building and retiring --------------------------------------------------

void RetireHintControls(THintControls& list)
{
  for (auto it = list.begin(); it != list.end();) {
    QObject* object = *it;
    auto* control = qobject_cast<QWidget*>(object);
    if (!object || !control) {
      it = object ? it + 1 : list.erase(it);
      continue;
    }
    // Hidden at once; freed only when the event loop runs again, which keeps a
    // clicked button alive until its handler has returned.
    control->hide();
    // The control lives on until the event loop runs, but no longer carries its command.
    SetControlTag(control, 0);
    control->deleteLater();
    it = list.erase(it);
  }
}

void BuildHintPanel(const std::string& markup, THintControls& list, QLabel* label)
{
  RetireHintControls(list);
  if (!label || !label->parentWidget()) return;
  QWidget* panel = label->parentWidget();
  const int left = label->x();
  const int width = label->width();
  int y = label->y();
  int h = 0;
  {
    // The height of one line in the label's font is the unit of the panel: it sizes empty lines
    // and the square buttons, and sets the room an item needs.
    QLabel probe(QStringLiteral("A"));
    probe.setFont(label->font());
    h = probe.sizeHint().height();
  }

  // Places the label at the current y, taken by reference; the caller moves y on by the label's
  // height.
  auto addLabel = [&](const std::string& text, int x, int w) {
    auto* l = new THintLabel(QString::fromStdString(text), panel);
    l->setFont(label->font());
    l->setWordWrap(true);
    l->setGeometry(x, y, w, l->heightForWidth(w));
    return l;
  };

  for (const THintItem& item : ParseHintMarkup(markup)) {
    // With a panel 100 high and lines of 20, an item at y = 80 is still built, one at 81 is not.
    // Only one line is checked, so a longer wrapped text may reach below the bottom.
    if (panel->height() < y + h) break;
    std::vector<QWidget*> made;
    switch (item.Kind) {
    case 'T': {
      QWidget* l = addLabel(item.Text, left, width);
      made.push_back(l);
      y += l->height();
      break;
    }
    case 'L': y += h; break;
    case 'R': {
      auto* r = new QRadioButton(QString::fromStdString(item.Text), panel);
      r->setFont(label->font());
      r->setFocusPolicy(Qt::NoFocus);
      r->setGeometry(left, y, width, r->sizeHint().height());
      made.push_back(r);
      y += r->height();
      break;
    }
    case 'S':
    case 'C': {
      auto* b = new QToolButton(panel);
      b->setFocusPolicy(Qt::NoFocus);
      b->setGeometry(left, y, h, h);
      b->setIconSize(QSize(h - 6, h - 6));
      if (item.Kind == 'C') {
        b->setCheckable(true);
        b->setChecked(item.Down);
      }
      if (item.Kind == 'S' || item.Down) b->setIcon(LitlokGlyph());
      // The text starts half a button's width behind the button: for h = 20 at 30, with the width
      // shortened by the same 30.
      const int x = static_cast<int>(1.5 * h);
      QWidget* l = addLabel(item.Text, left + x, width - x);
      made.push_back(b);
      made.push_back(l);
      y += l->height();
      break;
    }
    default: break;
    }
    for (QWidget* w : made) {
      // Button and text get the same command, so a click on either can be handled alike. Children
      // added to a parent already on screen stay hidden until shown.
      SetControlTag(w, item.Command);
      w->show();
      list.emplace_back(w);
    }
  }
}

void ShowHintInBox(const std::string& hint, THintControls& list, QLabel* label,
                   const std::function<void(QWidget* item)>& onItem)
{
  RetireHintControls(list);
  if (!label) return;
  if (IsHintMarkup(hint)) {
    // The panel starts at the label's own position, so old text would show through between the
    // controls.
    label->clear();
    BuildHintPanel(hint, list, label);
    if (onItem)
      for (QObject* o : list)
        if (auto* w = qobject_cast<QWidget*>(o)) onItem(w);
    return;
  }
  label->setText(QString::fromStdString(ReplaceAll(hint, "\r\n", "\n")));
}
