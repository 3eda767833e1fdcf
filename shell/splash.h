#pragma once
// The splash window shown while the program starts. It stays at least three
// seconds from its showing; the start-up flag of the markup renderer
// (StartupScreenActive) is cleared when it is hidden, closed or destroyed.

#include <QElapsedTimer>
#include <QWidget>

#include <functional>

class QLabel;

class TSplash : public QWidget {
  Q_OBJECT
public:
  TSplash();
  ~TSplash() override;

  QLabel* Label1;
  QLabel* stUser;

  // The splash being shown; none before and after.
  static TSplash* Active();

  // Hides the splash once three seconds have passed since it was shown
  // (at once when they have), then runs whenGone and deletes it.
  void Release(std::function<void()> whenGone);

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void Finish();
  QElapsedTimer Shown_;
  std::function<void()> WhenGone_;
  bool Finished_ = false;
};
