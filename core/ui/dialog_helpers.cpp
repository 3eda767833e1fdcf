#include "core/ui/dialog_helpers.h"

#include "core/shell_services.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace {
constexpr int kContextHelpTag = -1000;
const char* const kCaptionKeeperName = "captionWidthKeeper";

// Marks a window whose layout asked for a fixed size, which the window now
// takes from here: the layout's size, as wide as the caption needs.
const char* const kFixedByCaption = "captionFixedSize";

void ApplyCaptionWidth(QWidget& window)
{
  if (!window.isWindow()) return;
  QLayout* layout = window.layout();
  const int needed = CaptionWidth(window);
  if (window.maximumWidth() < needed) window.setMaximumWidth(needed);
  if (layout && (layout->sizeConstraint() == QLayout::SetFixedSize || window.property(kFixedByCaption).toBool())) {
    // A layout of fixed size would set the window to its own width each time
    // it is laid out, and the caption's width would follow: the window system
    // would get two sizes at every showing and might frame the window at the
    // narrower one. The window takes the one size both ask for instead.
    if (layout->sizeConstraint() == QLayout::SetFixedSize) {
      layout->setSizeConstraint(QLayout::SetNoConstraint);
      window.setProperty(kFixedByCaption, true);
    }
    layout->activate();
    const QSize hint = layout->totalSizeHint();
    const int width = std::max(hint.width(), needed);
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : hint.height();
    if (window.minimumSize() != QSize(width, height) || window.maximumSize() != QSize(width, height))
      window.setFixedSize(width, height);
    return;
  }
  // A window its fields make wide enough is left to its layout.
  if (window.minimumWidth() >= needed || window.width() >= needed) return;
  // Only the width is the caption's: the least height stays the layout's,
  // which follows the page or the fields shown. Fields wider than the caption
  // keep the width they need.
  const int fields = layout ? layout->totalMinimumSize().width() : 0;
  window.setMinimumSize(std::max(needed, fields), 0);
}

class TCaptionWidthKeeper : public QObject {
public:
  explicit TCaptionWidthKeeper(QWidget* window) : QObject(window) { setObjectName(kCaptionKeeperName); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    // The caption's width is applied again whenever the window's layout,
    // caption or font changes, and as the window is polished on its first
    // showing, before its layout is activated.
    const QEvent::Type t = event->type();
    if (t == QEvent::Polish || t == QEvent::Show || t == QEvent::WindowTitleChange || t == QEvent::FontChange || t == QEvent::LayoutRequest)
      if (auto* w = qobject_cast<QWidget*>(watched)) ApplyCaptionWidth(*w);
    return false;
  }
};

}  // namespace

int CaptionWidth(const QWidget& window)
{
  const QString caption = window.windowTitle();
  if (caption.isEmpty()) return 0;
  QFont bold = window.font();
  bold.setBold(true);
  const QFontMetrics fm(bold);
  // Title bars set the caption in bold between the window's icon and up to
  // three buttons (minimise, maximise, close), each some two and a half
  // lines of the caption wide with the bar's margins.
  return fm.horizontalAdvance(caption) + 11 * fm.height();
}

void FitWidthToCaption(QWidget* window)
{
  if (!window) return;
  if (!window->findChild<QObject*>(kCaptionKeeperName, Qt::FindDirectChildrenOnly))
    window->installEventFilter(new TCaptionWidthKeeper(window));
  ApplyCaptionWidth(*window);
}

int ControlTag(const QObject* control) { return control ? control->property("tag").toInt() : 0; }

void SetControlTag(QObject* control, int tag)
{
  if (control) control->setProperty("tag", tag);
}

int HelpContextOf(const QWidget* widget)
{
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    int c = w->property("helpContext").toInt();
    if (c != 0) return c;
  }
  return 0;
}

void AdjustDialogControls(QWidget* form)
{
  if (!form) return;
  for (QLabel* label : form->findChildren<QLabel*>())
    if (label->property("autoSize").toBool()) label->adjustSize();
  for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
    // The edit inside a spin box or a combo box is fitted by its box; made
    // taller than the box's field it would hide the box's lower edge.
    QWidget* owner = edit->parentWidget();
    if (qobject_cast<QAbstractSpinBox*>(owner) || qobject_cast<QComboBox*>(owner)) continue;
    edit->setFixedHeight(QFontMetrics(edit->font()).height() + 10);
  }
  for (QToolButton* button : form->findChildren<QToolButton*>()) {
    if (button->property("tag").toInt() != kContextHelpTag) continue;
    QObject::connect(button, &QToolButton::clicked, button, [form] {
      QWidget* focus = QApplication::focusWidget();
      bool inForm = focus && form->isAncestorOf(focus);
      ShellServices().ShowContextHelp(HelpContextOf(inForm ? focus : form));
    });
  }
}

void PrepareDialog(QWidget* form)
{
  if (!form) return;
  if (form->property("helpContext").toInt() == 0) form->setProperty("helpContext", 1);
  AdjustDialogControls(form);
  FitWidthToCaption(form);
}

void SetHelpContextAll(QWidget* form, int helpContext)
{
  if (!form) return;
  form->setProperty("helpContext", helpContext);
  for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->setProperty("helpContext", helpContext);
}

int TabOrderOf(const QWidget* widget)
{
  QVariant v = widget->property("tabOrder");
  if (v.isValid()) return v.toInt();
  const QWidget* parent = widget->parentWidget();
  if (!parent) return 0;
  int i = 0;
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child == widget) return i;
    ++i;
  }
  return 0;
}

void SortTabOrderByPosition(QWidget* form, const QWidget* hintBox)
{
  if (!form) return;
  std::vector<QWidget*> controls;
  for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow() && !child->isHidden() && (child->focusPolicy() & Qt::TabFocus)) controls.push_back(child);
  const int edge = hintBox ? hintBox->x() : 0;
  std::stable_sort(controls.begin(), controls.end(), [hintBox, edge](const QWidget* a, const QWidget* b) {
    if (hintBox) {
      const bool aRight = a->x() > edge, bRight = b->x() > edge;
      if (aRight != bRight) return aRight;
    }
    if (a->y() != b->y()) return a->y() < b->y();
    return a->x() < b->x();
  });
  for (size_t i = 0; i < controls.size(); ++i) {
    controls[i]->setProperty("tabOrder", static_cast<int>(i));
    if (i > 0) QWidget::setTabOrder(controls[i - 1], controls[i]);
  }
}

QWidget* FindControlByTabOrder(const QWidget* group, int n)
{
  if (!group) return nullptr;
  for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (TabOrderOf(child) == n) return child;
  return nullptr;
}

void CheckRadioByTabOrder(QWidget* group, int n)
{
  if (auto* radio = qobject_cast<QRadioButton*>(FindControlByTabOrder(group, n)))
    radio->setChecked(true);
}

int GetCheckedRadioTabOrder(const QWidget* group)
{
  if (!group) return 0;
  for (QRadioButton* radio : group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
    if (radio->isChecked()) return TabOrderOf(radio);
  return 0;
}

void FitPanelsToText(QWidget* form, QLabel* label)
{
  if (!form || !label) return;
  for (QFrame* panel : form->findChildren<QFrame*>()) {
    if (panel->metaObject() != &QFrame::staticMetaObject || !panel->property("caption").isValid())
      continue;
    label->setFont(panel->font());
    label->setText(panel->property("caption").toString());
    label->adjustSize();
    panel->resize(label->width(), panel->height());
  }
}

QDialogButtonBox* OkCancelButtons(QWidget* parent)
{
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent);
  QPushButton* ok = box->button(QDialogButtonBox::Ok);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setText(QStringLiteral("OK"));
  QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  cancel->setText(QStringLiteral("Abbrechen"));
  return box;
}
