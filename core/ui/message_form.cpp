#include "core/ui/message_form.h"

#include "core/shell_services.h"
#include "core/ui/dialog_helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>

namespace {

QStyle::StandardPixmap IconOf(uint8_t type)
{
  switch (type) {
  case mtWarning: return QStyle::SP_MessageBoxWarning;
  case mtError: return QStyle::SP_MessageBoxCritical;
  case mtInformation: return QStyle::SP_MessageBoxInformation;
  default: return QStyle::SP_MessageBoxQuestion;
  }
}

}  // namespace

TMessageForm::TMessageForm(const TMessageLayout& layout, QWidget* parent)
    : QDialog(parent), Layout_(layout)
{
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  QString title = QString::fromStdString(Layout_.Caption);
  if (Layout_.Type == mtCustom && title.isEmpty()) title = QGuiApplication::applicationDisplayName();
  setWindowTitle(title);
  setProperty("helpContext", Layout_.HelpContext);

  // The standard dialog measures in dialog units: cx is the average width of
  // the 52 letters, cy their height.
  QFontMetrics fm(font());
  const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const int cx = std::max(1, fm.horizontalAdvance(letters) / 52);
  const int cy = std::max(1, fm.height());
  const int hMargin = 8 * cx / 4, vMargin = 8 * cy / 8;
  const int hSpacing = 10 * cx / 4, vSpacing = 10 * cy / 8;
  const int buttonWidth = 50 * cx / 4, buttonHeight = 14 * cy / 8, buttonSpacing = 4 * cx / 4;

  QScreen* screen = QGuiApplication::primaryScreen();
  const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
  const QString text = QString::fromStdString(Layout_.Message);
  QRect textRect = fm.boundingRect(QRect(0, 0, screenWidth / 2, 0),
                                   Qt::TextWordWrap | Qt::AlignLeft, text);
  Message_ = new QLabel(text, this);
  Message_->setObjectName("Message");
  Message_->setTextFormat(Qt::PlainText);
  Message_->setWordWrap(true);
  // The label breaks its lines by its own layout, which may need a line
  // more at the measured width: the box takes the height the label needs.
  textRect.setHeight(std::max(textRect.height(), Message_->heightForWidth(textRect.width())));
  // A text too tall for the screen scrolls in a box as high as the screen
  // leaves beside the buttons, the margins and the window's caption, so
  // that the buttons stay on the screen however many lines it has.
  const int screenHeight = screen ? screen->availableGeometry().height() : 768;
  const int captionRoom = 2 * cy + 2 * vMargin;
  const int maxTextHeight = std::max(4 * cy, screenHeight - buttonHeight - vSpacing - 2 * vMargin - captionRoom);
  QScrollArea* scroll = nullptr;
  QRect viewRect = textRect;
  if (textRect.height() > maxTextHeight) {
    scroll = new QScrollArea(this);
    scroll->setObjectName("MessageScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewRect.setHeight(maxTextHeight);
    viewRect.setWidth(textRect.width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll));
  }
  const bool hasIcon = Layout_.Type <= mtConfirmation;
  int iconTextWidth = viewRect.width();
  int textHeight = viewRect.height();
  int textLeft = hMargin;
  if (hasIcon) {
    iconTextWidth += 32 + hSpacing;
    textHeight = std::max(textHeight, 32);
    textLeft += 32 + hSpacing;
    auto* icon = new QLabel(this);
    icon->setObjectName("Image");
    icon->setPixmap(style()->standardIcon(IconOf(Layout_.Type)).pixmap(32, 32));
    icon->setGeometry(hMargin, vMargin, 32, 32);
  }
  // The buttons share one width, as wide as the widest caption needs when
  // that is more than the standard width.
  int commonWidth = buttonWidth;
  for (const TMessageButton& b : Layout_.Buttons) {
    auto* button = new QPushButton(QString::fromStdString(b.Caption), this);
    button->setObjectName(QString::fromStdString(b.Name));
    button->setDefault(b.IsDefault);
    button->setAutoDefault(false);
    // The caption with an average letter's room on either side.
    const QString plain = button->text().remove(QRegularExpression(QStringLiteral("&(?!&)")));
    commonWidth = std::max({commonWidth, button->sizeHint().width(), fm.horizontalAdvance(plain) + 2 * cx + 4});
    const int result = b.ModalResult;
    if (result == mrNone)
      connect(button, &QPushButton::clicked, this,
              [this] { ShellServices().ShowContextHelp(Layout_.HelpContext); });
    else
      connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    Buttons_.push_back(button);
  }
  const int n = static_cast<int>(Buttons_.size());
  const int rowWidth = n > 0 ? n * commonWidth + (n - 1) * buttonSpacing : 0;
  // The box is as wide as its text, its buttons and its caption need.
  const int clientWidth = std::max(std::max(iconTextWidth, rowWidth) + 2 * hMargin, CaptionWidth(*this));
  const int clientHeight = buttonHeight + textHeight + vSpacing + 2 * vMargin;
  // Centred on the screen as it shows, frame and all (InstallDialogCentring).
  setFixedSize(clientWidth, clientHeight);

  if (scroll) {
    scroll->setGeometry(textLeft, vMargin, viewRect.width(), viewRect.height());
    Message_->setFixedSize(textRect.width(), textRect.height());
    scroll->setWidget(Message_);
  } else {
    Message_->setGeometry(textLeft, vMargin, textRect.width(), textRect.height());
  }

  int x = (clientWidth - rowWidth) / 2;
  const int y = vMargin + textHeight + vSpacing;
  for (QPushButton* button : Buttons_) {
    button->setGeometry(x, y, commonWidth, buttonHeight);
    x += commonWidth + buttonSpacing;
  }
}

QPushButton* TMessageForm::Button(const std::string& name) const
{
  for (QPushButton* b : Buttons_)
    if (b->objectName() == QString::fromStdString(name)) return b;
  return nullptr;
}

void TMessageForm::reject()
{
  // Escape presses the cancel button; without one it does nothing.
  int r = Layout_.EscapeResult();
  if (r >= 0) done(r);
}

void TMessageForm::showEvent(QShowEvent* e)
{
  QDialog::showEvent(e);
  int i = Layout_.DefaultIndex();
  if (i >= 0) Buttons_[static_cast<size_t>(i)]->setFocus();
}

void TMessageForm::closeEvent(QCloseEvent* e)
{
  // The window's close box always answers "cancel".
  e->accept();
  done(mrCancel);
}

TMessageForm* CreateMessageForm(const std::string& caption, const std::string& message, uint8_t type,
                                uint16_t buttons)
{
  return new TMessageForm(CreateMessageLayout(caption, message, type, buttons));
}

int TWidgetDialogService::ShowMessage(const TMessageLayout& layout)
{
  TMessageForm form(layout, QApplication::activeWindow());
  return form.exec();
}

int TWidgetDialogService::RunModal(const std::string&, QObject*, const std::function<int()>& show)
{
  return show ? show() : mrCancel;
}

void InstallWidgetDialogService() { SetDialogService(std::make_unique<TWidgetDialogService>()); }
