/*
 * Keeps a list of file names, newest first, and mirrors it as numbered menu actions. Changes to
 * the list or to how it is shown end in RebuildMenu, which throws away the old actions and makes
 * new ones, so an action's number matches its place in Entries_. A click goes through ItemClicked
 * to the OnMRUItemClick callback. Between runs the names are held in one section of an INI file,
 * which is rewritten whole on saving.
 */
#include "core/ui/mru_file_list.h"

#include "core/file_services.h"
#include "core/ini_file.h"

#include <QDir>
#include <QMenu>
#include <QStandardPaths>

#include <algorithm>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The menu that holds an action.
QMenu* MenuOf(QAction* action)
{
  for (QObject* o : action->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(o)) return menu;
  return nullptr;
}

}  // namespace

// The closing slash stays, so cutting this prefix from "/a/b.txt" leaves "b.txt" and not "/b.txt".
std::string FolderOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

TMRUMenuItem::TMRUMenuItem(const QString& text, int number, QObject* parent)
    : QAction(text, parent), Number_(number)
{
}

TMRUFileList::TMRUFileList(QObject* parent) : QObject(parent) {}

TMRUFileList::~TMRUFileList()
{
  if (AutoSave) SaveToRegistry();
  RemoveItems();
}

std::string TMRUFileList::RegistryFileName()
{
  return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
          QStringLiteral("/DALVOS/registry.ini"))
      .toStdString();
}

std::string TMRUFileList::Section() const { return AutoSaveName + "\\" + AutoSaveKey; }

void TMRUFileList::AddFile(const std::string& fileName)
{
  // One file under two spellings (a link, another case of the letters on a
  // disk that ignores it) is listed once; names that differ only in case
  // are two files where the disk tells them apart.
  Entries_.erase(std::remove_if(Entries_.begin(), Entries_.end(),
                                [&](const std::string& e) { return e == fileName || IsSameFile(e, fileName); }),
                 Entries_.end());
  Entries_.insert(Entries_.begin(), fileName);
  // With a maximum of 5 and a full list, a new name makes six and the last, oldest one drops out.
  if (Entries_.size() > Maximum_) Entries_.resize(Maximum_);
  RebuildMenu();
}

// Lowering the maximum drops the oldest entries for good; raising it again does not bring them
// back.
void TMRUFileList::SetMaximum(uint8_t maximum)
{
  Maximum_ = maximum;
  if (Entries_.size() > Maximum_) Entries_.resize(Maximum_);
  RebuildMenu();
}

void TMRUFileList::SetUseSubmenu(bool on)
{
  UseSubmenu_ = on;
  RebuildMenu();
}

void TMRUFileList::SetSubmenuName(const std::string& name)
{
  SubmenuName_ = name;
  if (UseSubmenu_) RebuildMenu();
}

void TMRUFileList::SetFileMenu(QAction* item)
{
  RemoveItems();
  FileMenu_ = item;
  RebuildMenu();
}

// While this is on, RebuildMenu overwrites IgnoreString_ with the newest entry's folder. Switching
// it off leaves the last such folder in place, and it is still cut from the names until
// SetIgnoreString changes it.
void TMRUFileList::SetAutoIgnorePath(bool on)
{
  AutoIgnorePath_ = on;
  RebuildMenu();
}

void TMRUFileList::SetMaxLength(int length)
{
  MaxLength_ = length < 1 ? -1 : length;
  RebuildMenu();
}

void TMRUFileList::SetIgnoreString(const std::string& text)
{
  IgnoreString_ = text;
  RebuildMenu();
}

std::string TMRUFileList::DisplayName(size_t i) const
{
  if (i >= Entries_.size()) return {};
  const std::string ignore = AutoIgnorePath_ ? FolderOf(Entries_.front()) : IgnoreString_;
  std::string name = Entries_[i];
  if (!ignore.empty() && name.rfind(ignore, 0) == 0) name.erase(0, ignore.size());
  // Lengths count characters, not bytes.
  const QList<uint> chars = Q(name).toUcs4();
  const int n = static_cast<int>(chars.size());
  // Head and tail share what the two dots leave: a limit of 30 gives 14 + 2 + 14. The tail gets at
  // least 12 characters, so a limit of 20 gives 6 + 2 + 12 instead of 9 + 2 + 9.
  if (MaxLength_ > 0 && n > MaxLength_) {
    int b = (MaxLength_ - 2) / 2;
    int c = MaxLength_ - b - 2;
    if (c < 12) {
      b = MaxLength_ - 14;
      c = 12;
    }
    // A limit under 14 makes b negative, and a name can have fewer than the 12 characters asked
    // for in c.
    b = std::max(0, b);
    c = std::min(c, n);
    const QList<uint> head = chars.mid(0, b), tail = chars.mid(n - c);
    name = (QString::fromUcs4(reinterpret_cast<const char32_t*>(head.constData()), head.size()) +
            QStringLiteral("..") +
            QString::fromUcs4(reinterpret_cast<const char32_t*>(tail.constData()), tail.size()))
               .toStdString();
  }
  return name;
}

void TMRUFileList::RemoveItems()
{
  // Later, not at once: the clicked item may be the one that asked for this.
  for (QPointer<QAction>& a : Items_) {
    // The menu owns its actions, so one destroyed together with its menu reads as null here.
    if (!a) continue;
    for (QObject* o : a->associatedObjects())
      if (auto* menu = qobject_cast<QMenu*>(o)) menu->removeAction(a);
    a->deleteLater();
  }
  Items_.clear();
  if (Submenu_) Submenu_->deleteLater();
  Submenu_ = nullptr;
}

void TMRUFileList::RebuildMenu()
{
  // The old items must go first: otherwise those in FileMenu_'s own sub-menu would count as its
  // sub-items below.
  RemoveItems();
  if (AutoIgnorePath_) IgnoreString_ = Entries_.empty() ? std::string() : FolderOf(Entries_.front());
  if (!FileMenu_) return;
  QMenu* own = FileMenu_->menu();
  const bool hasSubItems = own && !own->actions().isEmpty();
  QMenu* target = hasSubItems ? own : MenuOf(FileMenu_);
  if (!target || Entries_.empty()) return;
  // A null position makes insertAction append. Otherwise each item goes directly in front of
  // FileMenu_, which keeps them in the order they are inserted.
  QAction* before = hasSubItems ? nullptr : FileMenu_.data();

  auto* separator = new TMRUMenuItem(QStringLiteral("-"), 0, target);
  separator->setSeparator(true);
  target->insertAction(before, separator);
  Items_.emplace_back(separator);
  QMenu* into = target;
  if (UseSubmenu_) {
    Submenu_ = new QMenu(Q(SubmenuName_), target);
    auto* sub = new TMRUMenuItem(Q(SubmenuName_), 0, target);
    sub->setMenu(Submenu_);
    target->insertAction(before, sub);
    Items_.emplace_back(sub);
    into = Submenu_;
    before = nullptr;
  }
  for (size_t i = 0; i < Entries_.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    // The name is joined on after arg(), so a "%1" inside a file name is not taken for a place
    // marker.
    auto* item = new TMRUMenuItem(QStringLiteral("&%1 ").arg(number) + Q(DisplayName(i)), number, into);
    connect(item, &QAction::triggered, this, [this, item] { ItemClicked(item); });
    into->insertAction(before, item);
    Items_.emplace_back(item);
  }
}

void TMRUFileList::ItemClicked(TMRUMenuItem* item)
{
  const size_t index = static_cast<size_t>(item->Number() - 1);
  if (item->Number() < 1 || index >= Entries_.size()) return;
  // A copy is needed, because the erase below and any change made by the callback would invalidate
  // a reference into Entries_.
  const std::string fileName = Entries_[index];
  if (RemoveOnClick) {
    Entries_.erase(Entries_.begin() + static_cast<ptrdiff_t>(index));
    RebuildMenu();
  }
  // The item is still alive here even after RebuildMenu, since RemoveItems only schedules its
  // deletion.
  if (OnMRUItemClick) OnMRUItemClick(item, fileName);
}

bool TMRUFileList::LoadFromRegistry()
{
  if (AutoSaveName.empty() || AutoSaveKey.empty()) return false;
  TIniFile ini(RegistryFileName());
  Entries_.clear();
  for (const std::string& line : ini.ReadSectionValues(Section())) {
    // Only the first "=" separates key and value, so "F0=/a=b.txt" yields "/a=b.txt". The key is
    // ignored; the order of the lines decides the order of the entries.
    const size_t eq = line.find('=');
    Entries_.push_back(eq == std::string::npos ? std::string() : line.substr(eq + 1));
  }
  RebuildMenu();
  return true;
}

bool TMRUFileList::SaveToRegistry()
{
  if (AutoSaveName.empty() || AutoSaveKey.empty()) return false;
  const std::string path = RegistryFileName();
  QDir().mkpath(Q(FolderOf(path)));
  TIniFile ini(path);
  // Without this, saving three names over five would leave the old F3 and F4 to come back on the
  // next load.
  ini.EraseSection(Section());
  for (size_t i = 0; i < Entries_.size(); ++i)
    ini.WriteString(Section(), "F" + std::to_string(i), Entries_[i]);
  // A list that cannot be stored says so by the result only: it is no
  // document of the user's, and the stored list stays as it was.
  return ini.UpdateFileOrDiscard();
}

// AutoSaveName and AutoSaveKey must be set by now, as they choose the section. A load replaces the
// entries added before it.
void TMRUFileList::Loaded()
{
  if (AutoSave) LoadFromRegistry();
}
