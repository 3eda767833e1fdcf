/*
 * Checks the list of recently used files at three levels: the order and limits of its entries, the
 * shortened names it displays, and the menu items and registry file it keeps in step with them.
 * AddFile puts a name at the top, and the menu follows at once once SetFileMenu has named an
 * anchor. With AutoSave left on, a list stores itself when it is destroyed and a later one reads
 * the entries back in Loaded(); tests that are not about storing turn it off first.
 */
#include "core/ui/mru_file_list.h"

#include "core/dialogs.h"
#include "core/ini_file.h"

#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The captions of a menu, "-" for a separator.
std::vector<std::string> Captions(const QMenu& menu)
{
  std::vector<std::string> r;
  for (QAction* a : menu.actions()) r.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return r;
}

using Names = std::vector<std::string>;

// A file known under another spelling (through a link to its folder) moves
// to the top under the new one; a name that differs only in the case of its
// letters is another file here, on the disk or not, and both stay listed.
TEST(MRUFileList, KnownFileUnderAnotherSpellingMovesToTheTop)
{
  QTemporaryDir dir;
  const QString d = dir.path();
  for (const char* f : {"A.DAT", "a.dat", "B.DAT", "C.DAT"}) {
    QFile file(d + "/" + f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // The link points to the folder itself, so verweis/B.DAT and B.DAT are one file under two paths.
  ASSERT_TRUE(QFile::link(d, d + "/verweis"));
  const auto at = [&](const char* f) { return (d + "/" + f).toStdString(); };
  TMRUFileList list;
  list.AutoSave = false;
  // The default limit is 5, and the test ends up with six entries.
  list.SetMaximum(9);
  for (const char* f : {"A.DAT", "B.DAT", "C.DAT"}) list.AddFile(at(f));
  list.AddFile(at("verweis/B.DAT"));
  // Before this step the order was C, B, A. The old spelling of B leaves the middle and the new
  // one goes on top, so the list does not grow.
  EXPECT_EQ(list.Entries(), (Names{at("verweis/B.DAT"), at("C.DAT"), at("A.DAT")}));
  list.AddFile(at("a.dat"));
  list.AddFile("/nirgends/x.DAT");
  list.AddFile("/nirgends/X.dat");
  EXPECT_EQ(list.Entries(), (Names{"/nirgends/X.dat", "/nirgends/x.DAT", at("a.dat"), at("verweis/B.DAT"),
                                   at("C.DAT"), at("A.DAT")}));
  // An exact repeat moves up too; the count stays at six.
  list.AddFile("/nirgends/x.DAT");
  EXPECT_EQ(list.Entries()[0], "/nirgends/x.DAT");
  EXPECT_EQ(list.Entries().size(), 6u);
}

TEST(MRUFileList, MaximumDropsTheOldest)
{
  TMRUFileList list;
  list.AutoSave = false;
  EXPECT_EQ(list.Maximum(), 5);
  list.SetMaximum(4);
  for (const char* f : {"/1", "/2", "/3", "/4", "/5"}) list.AddFile(f);
  EXPECT_EQ(list.Entries(), (Names{"/5", "/4", "/3", "/2"}));
  // A lower limit cuts the list at once, without waiting for the next AddFile.
  list.SetMaximum(2);
  EXPECT_EQ(list.Entries(), (Names{"/5", "/4"}));
}

TEST(MRUFileList, LongNamesAreShortenedInTheMiddle)
{
  const std::string sixty = "/home/anna/horoskope/klienten/2024/fruehjahr/berlin/Abc1.DAT";
  ASSERT_EQ(sixty.size(), 60u);
  struct Case {
    int MaxLength;
    std::string Shown;
  };
  // Two dots replace the middle, and the tail keeps at least 12 characters: 40 gives 19 + 2 + 19,
  // 20 gives 6 + 2 + 12, and 13 leaves no room in front, so the dots and the 12 remain. A name
  // exactly as long as the limit stays whole, and 0 or less means no limit.
  const Case cases[] = {
      {40, sixty.substr(0, 19) + ".." + sixty.substr(60 - 19)},
      {20, sixty.substr(0, 6) + ".." + sixty.substr(60 - 12)},
      {13, ".." + sixty.substr(60 - 12)},  // nothing in front when b < 0
      {60, sixty},
      {0, sixty},
      {-5, sixty},
  };
  for (const Case& c : cases) {
    TMRUFileList list;
    list.AutoSave = false;
    list.AddFile(sixty);
    list.SetMaxLength(c.MaxLength);
    EXPECT_EQ(list.DisplayName(0), c.Shown) << c.MaxLength;
  }
  TMRUFileList list;
  list.AutoSave = false;
  list.SetMaxLength(0);
  EXPECT_EQ(list.MaxLength(), -1);
  // Characters, not bytes.
  list.SetMaxLength(20);
  std::string umlauts = "/ü/";
  for (int i = 0; i < 20; ++i) umlauts += "ä";
  list.AddFile(umlauts + "ööööö.DAT");  // 32 characters
  // 6 + 2 + 12 = 20 characters. Each umlaut takes two bytes in UTF-8, so counting bytes would cut
  // elsewhere, possibly inside a letter.
  EXPECT_EQ(list.DisplayName(0), "/ü/äää..äääööööö.DAT");
}

TEST(MRUFileList, EntriesInTheNewestFolderShowWithoutIt)
{
  TMRUFileList list;
  list.AutoSave = false;
  list.AddFile("/other/c.DAT");
  list.AddFile("/home/anna/DAT/b.DAT");
  list.AddFile("/home/anna/DAT/a.DAT");
  list.SetAutoIgnorePath(true);
  EXPECT_EQ(list.IgnoreString(), "/home/anna/DAT/");
  EXPECT_EQ(list.DisplayName(0), "a.DAT");
  EXPECT_EQ(list.DisplayName(1), "b.DAT");
  EXPECT_EQ(list.DisplayName(2), "/other/c.DAT");
  // Adding a known file again makes it the newest, so its folder becomes the ignored one and the
  // names in the former folder show their full path again.
  list.AddFile("/other/c.DAT");
  EXPECT_EQ(list.IgnoreString(), "/other/");
  EXPECT_EQ(list.DisplayName(1), "/home/anna/DAT/a.DAT");
}

// A small file menu whose separator serves as the anchor for the list's items. The menu owns its
// actions; the test declares it before the list, so the list is destroyed while the menu still
// exists.
struct TFileMenu {
  TFileMenu()
  {
    Menu.addAction(QString::fromUtf8("&Öffnen..."));
    Separator = Menu.addSeparator();
    Menu.addAction(QStringLiteral("&Beenden"));
  }
  QMenu Menu;
  QAction* Separator;
};

TEST(MRUFileList, ItemsStandBeforeTheFileMenusSeparator)
{
  TFileMenu m;
  TMRUFileList list;
  list.AutoSave = false;
  // With no entries the menu stays as it was. The first file brings a separator of the list's own,
  // which shifts the anchor from index 1 to 4 once two files are in.
  list.SetFileMenu(m.Separator);
  EXPECT_EQ(Captions(m.Menu), (Names{"&Öffnen...", "-", "&Beenden"}));
  list.AddFile("/d/a.DAT");
  list.AddFile("/d/b.DAT");
  EXPECT_EQ(Captions(m.Menu), (Names{"&Öffnen...", "-", "&1 /d/b.DAT", "&2 /d/a.DAT", "-", "&Beenden"}));
  EXPECT_EQ(m.Menu.actions()[4], m.Separator);
  auto* item = dynamic_cast<TMRUMenuItem*>(m.Menu.actions()[3]);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Number(), 2);

  // A click opens the entry; the main window keeps it in the list.
  list.RemoveOnClick = false;
  std::vector<std::pair<QObject*, std::string>> clicks;
  list.OnMRUItemClick = [&](QObject* sender, const std::string& name) { clicks.emplace_back(sender, name); };
  item->trigger();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].first, item);
  EXPECT_EQ(clicks[0].second, "/d/a.DAT");
  EXPECT_EQ(list.Entries().size(), 2u);
  // With RemoveOnClick the entry leaves the list and the menu.
  list.RemoveOnClick = true;
  // The handler still gets the full name of the entry, although the click removes it. The
  // remaining file moves up and is renumbered from 2 to 1.
  m.Menu.actions()[2]->trigger();
  EXPECT_EQ(clicks.back().second, "/d/b.DAT");
  EXPECT_EQ(Captions(m.Menu), (Names{"&Öffnen...", "-", "&1 /d/a.DAT", "-", "&Beenden"}));

  list.SetUseSubmenu(true);
  ASSERT_EQ(Captions(m.Menu), (Names{"&Öffnen...", "-", "Reopen", "-", "&Beenden"}));
  ASSERT_NE(m.Menu.actions()[2]->menu(), nullptr);
  EXPECT_EQ(Captions(*m.Menu.actions()[2]->menu()), (Names{"&1 /d/a.DAT"}));
}

TEST(MRUFileList, ItemsGoBehindTheSubItemsOfASubMenu)
{
  QMenu bar;
  QMenu* recent = bar.addMenu("Zuletzt");
  recent->addAction("Liste leeren");
  TMRUFileList list;
  list.AutoSave = false;
  // This anchor has a menu of its own, so the items go inside it, after what is already there, and
  // not in front of the anchor as with a separator.
  list.SetFileMenu(recent->menuAction());
  list.AddFile("/d/a.DAT");
  EXPECT_EQ(Captions(*recent), (Names{"Liste leeren", "-", "&1 /d/a.DAT"}));
}

// Gives the registry tests a home folder of their own and lists that share one name and key, so
// that one list can read what another stored. The lists are locals of the test bodies and
// therefore store themselves before Home is destroyed.
class MRURegistryTest : public ::testing::Test {
protected:
  std::string Registry() const { return Home.Path() + "/config/DALVOS/registry.ini"; }
  std::unique_ptr<TMRUFileList> Make()
  {
    auto list = std::make_unique<TMRUFileList>();
    list->SetMaximum(4);
    list->AutoSaveName = Home.Path() + "/config/DALVOS/DALVOS.ini";
    list->AutoSaveKey = "LastFiles";
    return list;
  }
  TempHome Home;
};

TEST_F(MRURegistryTest, EntriesComeBackInTheNextRunCyrillicNamesIncluded)
{
  const std::string cyrillic = Home.Path() + "/Гороскопы/Иванов.DAT";
  const std::string german = Home.Path() + "/DAT/München.DAT";
  EXPECT_EQ(TMRUFileList::RegistryFileName(), Registry());
  {
    auto list = Make();
    list->Loaded();
    EXPECT_TRUE(list->Entries().empty());
    list->AddFile(cyrillic);
    list->AddFile(german);
  }  // stored when the list goes
  TIniFile ini(Registry());
  const std::string section = Home.Path() + "/config/DALVOS/DALVOS.ini\\LastFiles";
  // The section is named after AutoSaveName and AutoSaveKey, joined by a backslash. F0 is the
  // newest entry, so reading the values in order restores the list.
  EXPECT_EQ(ini.ReadSectionValues(section), (Names{"F0=" + german, "F1=" + cyrillic}));
  EXPECT_EQ(ReadBytes(Registry()).substr(0, 3), "\xEF\xBB\xBF");

  TScriptedDialogScope script;
  auto list = Make();
  list->Loaded();
  EXPECT_EQ(list->Entries(), (Names{german, cyrillic}));
  // A shorter list leaves no old values behind.
  list->SetMaximum(1);
  EXPECT_TRUE(list->SaveToRegistry());
  EXPECT_EQ(TIniFile(Registry()).ReadSectionValues(section), (Names{"F0=" + german}));
  EXPECT_TRUE(script->Messages.empty());
}

TEST_F(MRURegistryTest, MissingOrUnreadableRegistryGivesAnEmptyList)
{
  TScriptedDialogScope script;
  const std::string folder = Home.Path() + "/config/DALVOS";
  QDir().mkpath(QString::fromStdString(folder));
  for (int variant = 0; variant < 3; ++variant) {
    // Both calls are needed, since the round before may have left a file or a folder: remove()
    // deletes only files, rmdir() only empty folders.
    QFile::remove(QString::fromStdString(Registry()));
    QDir().rmdir(QString::fromStdString(Registry()));
    if (variant == 1) QDir().mkpath(QString::fromStdString(Registry()));  // a folder in its place
    // The length is given because the bytes start with a NUL, at which a plain C string would end.
    if (variant == 2) WriteBytes(Registry(), std::string("\0\xff\xfe[\x01=\n\x80", 8));
    auto list = Make();
    list->AutoSave = false;
    list->AddFile("/vorher.DAT");
    // Loading replaces what the list held: /vorher.DAT is gone even when there was nothing to
    // read, and that still counts as success.
    EXPECT_TRUE(list->LoadFromRegistry()) << variant;
    EXPECT_TRUE(list->Entries().empty()) << variant;
    // A list that cannot be stored says so.
    list->AddFile("/neu.DAT");
    EXPECT_EQ(list->SaveToRegistry(), variant != 1) << variant;
  }
  EXPECT_TRUE(script->Messages.empty());
  // Without names nothing is read or written.
  auto list = Make();
  list->AutoSave = false;
  list->AutoSaveKey.clear();
  EXPECT_FALSE(list->LoadFromRegistry());
  EXPECT_FALSE(list->SaveToRegistry());
}

}  // namespace
