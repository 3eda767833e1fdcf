// The writers on a disk that is really full: a small file system of its own
// (tmpfs), filled to the last byte before each write. This needs the right
// to mount; where a machine does not give it, the test is skipped.
#include "calc/geo_points.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/ini_file.h"
#include "core/section_file.h"
#include "hor_file_fixture.h"
#include "small_disk.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class RealFullDiskTest : public HorFileTest {
protected:
  void SetUp() override
  {
    Disk_ = std::make_unique<TSmallDisk>(tmp_.path().toStdString());
    if (!Disk_->Mounted()) GTEST_SKIP() << "no small file system of its own: " << Disk_->Why();
  }
  void TearDown() override { Disk_.reset(); }
  std::string M(const std::string& name) const { return Disk_->File(name); }

  std::unique_ptr<TSmallDisk> Disk_;
};

// The bytes of every file of a folder, by name.
std::map<std::string, std::string> FilesOf(const std::string& folder)
{
  std::map<std::string, std::string> files;
  for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden)) {
    QFile f(QDir(QString::fromStdString(folder)).filePath(name));
    if (f.open(QIODevice::ReadOnly)) files[name.toStdString()] = f.readAll().toStdString();
  }
  return files;
}

struct TWriterCase {
  const char* what;
  std::function<void()> prepare;   // the files as they stand before
  std::function<bool()> write;     // on the full disk; true when it failed with an exception
  std::function<void()> reopen;    // the files open as before
};

// On the full disk each writer fails, says so, and leaves every file of the
// file system as it was: no empty settings file, no torn record, no note lost.
TEST_F(RealFullDiskTest, EveryWriterLeavesItsFilesWholeAndSaysSo)
{
  const std::vector<TARec> twelve = People(12);
  std::string settings = "[Fenster]\r\n";
  size_t keys = 0;
  for (; settings.size() < 6384; ++keys) settings += "Fenster" + std::to_string(keys) + "=10,20,300,400\r\n";
  const std::string notes = "[Notiz1]\r\neins\r\n[Notiz2]\r\nzwei\r\n";
  const std::vector<TARec> noted = {Person("A", "Eins", 1950, 1), Person("B", "Zwei", 1951, 2), Person("C", "Drei")};
  const std::string source = P("quelle.rtf");
  Write(source, std::string(20000, 'r'));

  const std::vector<TWriterCase> cases = {
      {"settings file", [&] { Write(M("DALVOS.ini"), settings); },
       [&] {
         TIniFile ini(M("DALVOS.ini"));
         ini.WriteString("Fenster", "Neu", "1");
         return false;
       },
       [&] {
         TIniFile ini(M("DALVOS.ini"));
         EXPECT_EQ(ini.ReadSection("Fenster").size(), keys);
         EXPECT_EQ(ini.ReadString("Fenster", "Neu", "-"), "-");
       }},
      {"note", [&] {
         Write(M("n.DAT"), Bytes(noted));
         Write(M("n.NTZ"), notes);
       },
       [&] {
         auto f = OpenDat(M("n.DAT"));
         f->StoreNotes(0, "eins, nun länger\r\n" + std::string(9000, 'e'), nullptr);
         return false;
       },
       [&] {
         auto f = OpenDat(M("n.DAT"));
         std::string memo;
         f->LoadNotes(0, memo);
         EXPECT_EQ(memo, "eins");
         f->LoadNotes(1, memo);
         EXPECT_EQ(memo, "zwei");
       }},
      {"appended horoscope", [&] { Write(M("z.DAT"), Bytes(twelve)); },
       [&] {
         auto f = OpenDat(M("z.DAT"));
         std::unique_ptr<THorBasis> h = Radix("Neu", "Mensch");
         EXPECT_FALSE(f->Append(*h));
         h->SetStored(1);
         return false;
       },
       [&] { EXPECT_EQ(OpenHorDatei(M("z.DAT"), 0)->Count(), 12); }},
      {"text appended to a section file", [&] { Write(M("s.NTZ"), notes); },
       [&] {
         try {
           TSectionFile(M("s.NTZ")).Append("[Notiz3]\r\n" + std::string(20000, 'd') + "\r\n");
         } catch (const EInOutError&) {
           return true;
         }
         return false;
       },
       [] {}},
      {"saved data file", [&] { Write(M("z.DAT"), Bytes(twelve)); },
       [&] {
         auto f = OpenDat(M("z.DAT"));
         f->SetState(11, hsDeleted, ssSet);
         EXPECT_FALSE(f->Save());
         return false;
       },
       [&] { EXPECT_EQ(OpenHorDatei(M("z.DAT"), 0)->Count(), 12); }},
      {"place points rebuilt over an older cache",
       [&] {
         Write(M("geo.txt"), "# keine Punkte\r\n");
         Write(M("geo.bin"), std::string(600, 'g'));
       },
       [&] {
         try {
           GeoConvert(M("geo.txt"), M("geo.bin"));
         } catch (const EInOutError&) {
           return true;
         }
         return false;
       },
       [] {}},
      {"document saved over an older one", [&] { Write(M("alt.rtf"), std::string(5000, 'a')); },
       [&] {
         try {
           CopyFileChecked(source, M("alt.rtf"));
         } catch (const EInOutError&) {
           return true;
         }
         return false;
       },
       [] {}},
  };
  for (const TWriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& file : FilesOf(Disk_->Path())) QFile::remove(QString::fromStdString(M(file.first)));
    c.prepare();
    const std::map<std::string, std::string> before = FilesOf(Disk_->Path());
    ASSERT_TRUE(Disk_->Fill());
    dialogs_->Messages.clear();
    const bool thrown = c.write();
    Disk_->Unfill();
    EXPECT_TRUE(thrown || !dialogs_->Messages.empty()) << "nobody was told";
    const std::map<std::string, std::string> after = FilesOf(Disk_->Path());
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) {
      const auto now = after.find(name);
      ASSERT_NE(now, after.end()) << name;
      EXPECT_TRUE(now->second == bytes) << name << ": " << bytes.size() << " bytes before, " << now->second.size()
                                        << " after";
    }
    c.reopen();
  }
}

}  // namespace
