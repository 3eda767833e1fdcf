#pragma once
// Choosing plot files with a preview of what each holds, and the plain
// text editor that changes one.

#include <QDialog>
#include <QFileDialog>

#include <string>

class QPlainTextEdit;
class QToolButton;

// Text editor of plot files: Windows-1252 with CR LF on disk.
class TdlgEdit : public QDialog {
  Q_OBJECT
public:
  explicit TdlgEdit(QWidget* parent = nullptr);
  ~TdlgEdit() override;
  void SetFileName(const std::string& fileName) { FileName_ = fileName; }
  const std::string& FileName() const { return FileName_; }
  // Modal through the dialog service ("TdlgEdit").
  int Execute();
  // Loads the file (on showing).
  void LoadFile();
  // Saves the text; false and a message when it fails (the text stays marked changed).
  bool sbSaveClick();
  bool Modified() const { return Modified_; }
  QPlainTextEdit* HighEdit = nullptr;

  // Escape and the close box: the save question first.
  void reject() override;

protected:
  void showEvent(QShowEvent*) override;
  void closeEvent(QCloseEvent*) override;

private:
  bool CanClose();
  std::string FileName_;
  bool Modified_ = false;
  bool Loading_ = false;
};

// The open dialog for plot files with its preview panel.
class TOpenPlotDialog : public QFileDialog {
  Q_OBJECT
public:
  explicit TOpenPlotDialog(QWidget* parent = nullptr);
  // The preview of a selection (one name, or several in the dialog's text form).
  void Preview(const QString& selection);
  void EditFile();
  QPlainTextEdit* Memo = nullptr;
  QToolButton* PreviewButton = nullptr;
  const std::string& EditName() const { return EditName_; }

private:
  std::string EditName_;
};
