/*
 * Shows a message box once for each distinct text, whichever thread asks, and reports set-aside
 * settings values through the same path.
 */
#include "core/notice_once.h"

#include "core/dialogs.h"
#include "core/ini_file.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>
#include <set>

void NoticeOnce(const std::string& message, uint8_t type)
{
  static std::mutex guard;
  static std::set<std::string> said;
  {
    // The lock covers only the set and is released before any box opens; the type is not part of
    // the comparison.
    const std::lock_guard lock(guard);
    if (!said.insert(message).second) return;
  }
  // Queued to the application's thread with its own copy of the text, so the caller does not wait.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [message, type] { ConfirmBox(message, type, mbOK); }, Qt::QueuedConnection);
  else
    ConfirmBox(message, type, mbOK);
}

void NoticeSetAside(TMyIniFile& ini)
{
  if (ini.SetAside.empty()) return;
  const std::string lines = TMyIniFile::SetAsideLines(ini.SetAside);
  ini.SetAside.clear();
  NoticeOnce("Die Einstellungsdatei \"" + ini.FileName() +
                 "\" enthält Werte, die nicht gelesen werden können oder außerhalb ihres Bereichs liegen; "
                 "an ihrer Stelle gilt der Standardwert:" + lines,
             mtWarning);
}
