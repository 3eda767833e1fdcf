#pragma once
// The program's application object. An exception that a window's event
// handler lets out (a paint that meets a value it cannot compute, a resize
// whose chart fails) would end the program inside the event loop: here it is
// written to the log and the event counts as not handled. The window keeps
// what it drew before the failure, and the program runs on. When the event
// was a user's command (a click, a key, a menu command), the user is shown
// the exception's text as an error as well; a paint or a timer stays in the
// log, so that a failing window does not raise box after box.

#include <QApplication>

class TGuardedApplication : public QApplication {
public:
  TGuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
