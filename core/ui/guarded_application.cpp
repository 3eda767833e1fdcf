#include "core/ui/guarded_application.h"

#include "core/log.h"

#include <QEvent>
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

}  // namespace

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
  const QPointer<QObject> alive(receiver);
  const int type = event ? static_cast<int>(event->type()) : 0;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    LogFailure(alive, type, e.what());
  } catch (...) {
    LogFailure(alive, type, "unbekannte Ausnahme");
  }
  return false;
}
