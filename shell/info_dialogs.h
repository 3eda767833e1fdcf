#pragma once
// Three small dialogs of the main menus: the data folders, the user's name
// and address, and the about box.

#include "core/data_dirs.h"

#include <QDialog>

#include <array>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// "Verzeichnisse": one edit per data folder and a folder tree that writes
// into the edit last entered.
class TdlgVerzeichnisse : public QDialog {
  Q_OBJECT
public:
  static constexpr int kEditCount = 8;
  explicit TdlgVerzeichnisse(QWidget* parent = nullptr);
  ~TdlgVerzeichnisse() override;

  // Shows the folders; OK stores them.
  int Execute();

  enum TState : uint8_t { psValid, psMissing, psTree };
  TState StateOf(int edit) const;
  QLineEdit* Edit(int i) const { return Edits_[i]; }
  QLineEdit* CurrentEdit() const { return Edits_[Current_]; }
  static TDataFolder FolderOf(int edit);

  void edPfadEnter(int edit);
  void edPfadChange(int edit);
  void DirectoryListBox1Enter();
  void DirectoryListBox1Change();
  void DirectoryListBox1Exit();
  void btOkClick();
  // The folder the tree shows; empty without one.
  QString TreeFolder() const;
  void SetTreeFolder(const QString& folder);

  QTreeView* DirectoryListBox1 = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void SetState(int edit, TState state);
  std::array<QLineEdit*, kEditCount> Edits_{};
  QFileSystemModel* Model_ = nullptr;
  int Current_ = 0;
  bool TreeFocused_ = false;
  bool Checking_ = false;
};

// "Benutzer Information": the user's name and address.
class TdlgBenutzerInformation : public QDialog {
  Q_OBJECT
public:
  explicit TdlgBenutzerInformation(QWidget* parent = nullptr);
  ~TdlgBenutzerInformation() override;
  int Execute();
  QLineEdit* edUser = nullptr;
  QLineEdit* edAdress = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;
};

// "Info": title, build, date and a picture; "&Hilfe" shows the help and closes.
class TdlgAbout : public QDialog {
  Q_OBJECT
public:
  explicit TdlgAbout(QWidget* parent = nullptr);
  ~TdlgAbout() override;
  void btHelpClick();
  QLabel* st1 = nullptr;
  QLabel* stBuild = nullptr;
  QLabel* stBuildDate = nullptr;
  QLabel* st2 = nullptr;
  QLabel* st3 = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btHelp = nullptr;
};

// The directory and user-information dialogs while they are shown; null otherwise.
TdlgVerzeichnisse* ShownDirectoryDialog();
TdlgBenutzerInformation* ShownUserInformation();
