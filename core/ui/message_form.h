#pragma once
// The program's message box, built at run time like the standard message
// dialog: icon, word-wrapped text and one centred row of buttons.

#include "core/dialogs.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPushButton;

class TMessageForm : public QDialog {
  Q_OBJECT
public:
  explicit TMessageForm(const TMessageLayout& layout, QWidget* parent = nullptr);

  const TMessageLayout& Layout() const { return Layout_; }
  // A visible button by its component name ("Ja", "Abbruch"...); null when absent.
  QPushButton* Button(const std::string& name) const;
  const std::vector<QPushButton*>& Buttons() const { return Buttons_; }
  QLabel* MessageLabel() const { return Message_; }

  void reject() override;

protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  TMessageLayout Layout_;
  std::vector<QPushButton*> Buttons_;
  QLabel* Message_ = nullptr;
};

// The built, not shown, form of a message box.
TMessageForm* CreateMessageForm(const std::string& caption, const std::string& message, uint8_t type,
                                uint16_t buttons);

// The dialog service of the running program: shows message boxes and modal
// dialogs for real.
class TWidgetDialogService : public IDialogService {
public:
  int ShowMessage(const TMessageLayout& layout) override;
  int RunModal(const std::string& name, QObject* dialog, const std::function<int()>& show) override;
};

// Called once at program start.
void InstallWidgetDialogService();
