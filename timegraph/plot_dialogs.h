#pragma once
// Choosing plot files with a preview of what each holds, and the plain
// text editor that changes one.

#include <QDialog>
#include <QFileDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class THotKeys;
class TdlgEdit;

// Find and replace in the editor. Modal over the editor; its buttons act on
// the editor's text while it stays open.
class TdlgEditSearch : public QDialog {
  Q_OBJECT
public:
  explicit TdlgEditSearch(TdlgEdit& editor);
  QLineEdit* edSearch = nullptr;
  QLineEdit* edReplace = nullptr;
  QCheckBox* ckCase = nullptr;
  QPushButton *btNext = nullptr, *btReplace = nullptr, *btReplaceAll = nullptr, *btClose = nullptr;

private:
  // The editor keeps the search, so that F3 goes on after the dialog closed.
  void TakeOver();
  TdlgEdit& Editor_;
};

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
  // Ctrl+F: the search dialog, started with the selection or the last search.
  void sbSearchClick();
  // F3: the next place of the last search after the caret; without one, the
  // search dialog.
  void sbSearchContinueClick();
  void sbUndoClick();
  // The next place of the text after the caret, selected; a message when there is none.
  bool FindNext();
  // The selection, when it is the searched text, becomes the replacement; then the next place.
  void ReplaceNext();
  // Every place at once, undone in one step; returns how many.
  int ReplaceAll();
  QString SearchText, ReplaceText;
  bool CaseSensitive = false;
  QPlainTextEdit* HighEdit = nullptr;
  THotKeys* HotKeys = nullptr;

  // Escape and the close box: the save question first.
  void reject() override;

protected:
  void showEvent(QShowEvent*) override;
  void closeEvent(QCloseEvent*) override;

private:
  bool SelectionIsSearchText() const;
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
  // The editor's glyph: a sheet with a pencil, drawn here.
  static QIcon EditGlyph();
  QPlainTextEdit* Memo = nullptr;
  QToolButton* PreviewButton = nullptr;
  const std::string& EditName() const { return EditName_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::string EditName_;
};
