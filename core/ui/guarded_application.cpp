#include "core/ui/guarded_application.h"

#include "core/dialogs.h"
#include "core/log.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointer>

#include <exception>
#include <string>

namespace {

// The handler may have freed its receiver before it failed.
void LogFailure(const QPointer<QObject>& receiver, int eventType, const char* what)
{
  std::string text = "Ausnahme bei Ereignis " + std::to_string(eventType);
  if (receiver) {
    text += " an ";
    text += receiver->metaObject()->className();
    if (!receiver->objectName().isEmpty()) text += " " + receiver->objectName().toStdString();
  }
  text += ": ";
  text += what;
  LogMsg(2, text);
}

// The events through which a user gives a command: a click, a key, a menu
// command's key, a context menu. Painting, resizing, timers and posted calls
// are not among them.
bool IsUserCommand(int eventType)
{
  switch (eventType) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::Shortcut:
  case QEvent::ContextMenu:
    return true;
  default:
    return false;
  }
}

}  // namespace

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
  const QPointer<QObject> alive(receiver);
  const int type = event ? static_cast<int>(event->type()) : 0;
  std::string failure;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unbekannte Ausnahme";
  }
  LogFailure(alive, type, failure.c_str());
  // The user learns why the command did nothing, once the event is over.
  if (IsUserCommand(type))
    QMetaObject::invokeMethod(
        this, [failure] { ShowMessageForm("", failure, mtError, false, 0, "", 0, mbOK); }, Qt::QueuedConnection);
  return false;
}
