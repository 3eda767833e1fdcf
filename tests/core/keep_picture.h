#pragma once
// Pictures for a person to look at: with DALVOS_PICTURES naming a folder, a
// window or a message box is saved there as the user sees it, as PNG.
#include "core/dialogs.h"
#include "core/ui/message_form.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>

inline void KeepPicture(QWidget& window, const QString& name)
{
  if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
    window.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name + ".png"));
}

inline void KeepPicture(const TMessageLayout& message, const QString& name)
{
  if (qgetenv("DALVOS_PICTURES").isEmpty()) return;
  QWidget* active = QApplication::activeWindow();
  {
    TMessageForm box(message);
    box.show();
    QApplication::processEvents();
    KeepPicture(box, name);
  }
  // The window the test works in gets the focus back.
  if (active) {
    active->activateWindow();
    QApplication::processEvents();
  }
}
