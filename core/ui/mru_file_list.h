#pragma once
// The list of recently opened horoscope files, shown as numbered items
// ("&1 name", "&2 name", ...) behind a separator of their own in the file
// menu, and kept in registry.ini in the user's configuration folder
// ($XDG_CONFIG_HOME/DALVOS/): section AutoSaveName + "\" + AutoSaveKey, one
// value per entry, "F0" the newest. The file is written by the program's INI
// class, so names outside Windows-1252 come back as they were.
//
// FileMenu is an action of the file menu: the items go in front of it, or
// behind its own sub-items when it has a sub-menu.

#include <QAction>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QMenu;

// A menu item made by the list: the 1-based number of its entry, 0 for the
// separator and the sub-menu item.
class TMRUMenuItem : public QAction {
  Q_OBJECT
public:
  TMRUMenuItem(const QString& text, int number, QObject* parent);
  int Number() const { return Number_; }

private:
  int Number_;
};

class TMRUFileList : public QObject {
  Q_OBJECT
public:
  explicit TMRUFileList(QObject* parent = nullptr);
  // Stores the list when AutoSave is on.
  ~TMRUFileList() override;

  // A file already in the list (the same name, or another spelling of the
  // same file on the disk) moves to the top in its new spelling; a new name
  // goes to the top, the oldest beyond Maximum go.
  void AddFile(const std::string& fileName);
  void RebuildMenu();
  // False when AutoSaveName or AutoSaveKey is empty. A missing or unreadable
  // registry.ini gives an empty list.
  bool LoadFromRegistry();
  // False when a name is empty or the file cannot be written.
  bool SaveToRegistry();
  // After the window that owns the list is built: loads it when AutoSave is on.
  void Loaded();

  // The text of entry i in the menu: without IgnoreString at its start and
  // shortened to MaxLength characters with ".." in the middle.
  std::string DisplayName(size_t i) const;
  const std::vector<std::string>& Entries() const { return Entries_; }

  uint8_t Maximum() const { return Maximum_; }
  void SetMaximum(uint8_t maximum);
  bool UseSubmenu() const { return UseSubmenu_; }
  void SetUseSubmenu(bool on);
  const std::string& SubmenuName() const { return SubmenuName_; }
  void SetSubmenuName(const std::string& name);
  QAction* FileMenu() const { return FileMenu_; }
  void SetFileMenu(QAction* item);
  bool AutoIgnorePath() const { return AutoIgnorePath_; }
  void SetAutoIgnorePath(bool on);
  int MaxLength() const { return MaxLength_; }
  // A value below 1 means no limit (-1).
  void SetMaxLength(int length);
  const std::string& IgnoreString() const { return IgnoreString_; }
  void SetIgnoreString(const std::string& text);

  bool RemoveOnClick = true;
  bool AutoSave = true;
  std::string AutoSaveName = "\\Software\\My Application";
  std::string AutoSaveKey = "MRU Items";
  std::function<void(QObject* sender, const std::string& fileName)> OnMRUItemClick;

  // registry.ini in the user's configuration folder.
  static std::string RegistryFileName();

private:
  void RemoveItems();
  void ItemClicked(TMRUMenuItem* item);
  std::string Section() const;

  std::vector<std::string> Entries_;
  uint8_t Maximum_ = 5;
  bool UseSubmenu_ = false;
  std::string SubmenuName_ = "Reopen";
  QPointer<QAction> FileMenu_;
  bool AutoIgnorePath_ = false;
  int MaxLength_ = -1;
  std::string IgnoreString_;
  std::vector<QPointer<QAction>> Items_;
  QPointer<QMenu> Submenu_;
};

// The folder of a path with its closing "/"; empty without one.
std::string FolderOf(const std::string& path);
