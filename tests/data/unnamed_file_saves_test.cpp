// A new file (Datei -> Neu) has no name of the user's: its clients stand in
// its journal beside an empty DATEN_n file until it is saved. Every road
// that saves it (Speichern, Speichern unter under its own DATEN_n name or
// another, the save questions of a search, of closing its window and of the
// program's end) leaves its clients in the file on the disk, as its bytes
// show, read without the program's own file classes.
#include "data/file_action_fixture.h"

#include "core/data_dirs.h"
#include "core/parameter.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// The surnames of the records of a data file as its bytes hold them: one
// record of 340 bytes each, whose name area starts with the surname and a
// NUL byte. A file whose size is no multiple of a record says its size.
std::vector<std::string> SurnamesOnDisk(const std::string& path)
{
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {"(missing)"};
  const QByteArray bytes = f.readAll();
  if (bytes.size() % 340 != 0) return {"(" + std::to_string(bytes.size()) + " bytes)"};
  std::vector<std::string> names;
  for (qsizetype at = 0; at < bytes.size(); at += 340) {
    const QByteArray area = bytes.mid(at, 21);
    const qsizetype nul = area.indexOf('\0');
    names.push_back(nul < 0 ? "(no surname)" : area.left(nul).toStdString());
  }
  return names;
}

class UnnamedFileSavesTest : public FileActionTest {
protected:
  // Datei -> Neu, and the clients stored into the new file through
  // "Horoskop sichern"; the new file's DATEN_n name.
  std::string NewFileWith(const std::vector<std::string>& surnames)
  {
    Main->Action("menDateiNeu")->trigger();
    QApplication::processEvents();
    if (!Window() || Window()->Datei()->IsNamed()) return {};
    for (const std::string& surname : surnames) {
      std::unique_ptr<THorBasis> h = NewPerson(surname, 600);
      SaveAction = [](TdlgHoroskopSpeichern* d) { d->btYes->click(); };
      Activate(Window());
      Main->AskSaveHoroscope(*h, false);
    }
    SaveAction = nullptr;
    return Window()->Datei()->GetFileName();
  }

  std::string Folder() { return Parameter()->Folders[dfHoroskopDateien]; }
};

TEST_F(UnnamedFileSavesTest, EveryRoadThatSavesANewFileLeavesItsClientsOnTheDisk)
{
  // A file that a search over the horoscope folder finds a hit in.
  MakeDat(Folder() + "andere.DAT", {{"Anna", "Müller"}});
  struct TRoad {
    const char* What;
    std::function<void()> Take;
    bool OtherName;  // saved under "neu.DAT", else under its own DATEN_n name
  };
  const auto speichern = [this] {
    Activate(Window());
    Main->Action("menSpeichern")->trigger();
    QApplication::processEvents();
  };
  const auto speichernUnter = [this] {
    Activate(Window());
    Main->Action("menSpeichernunter")->trigger();
    QApplication::processEvents();
  };
  // "Neue Datei wurde verändert ! Änderungen speichern ?": Ja.
  const auto closeWindow = [this] {
    Dialogs->Answers = {mrYes};
    Window()->close();
    QApplication::processEvents();
  };
  const auto endProgram = [this] {
    Dialogs->Answers = {mrYes, mrYes, mrYes};
    Main->close();
    QApplication::processEvents();
  };
  // A search over every file of the folder: "Ö&ffnen" at the hit, and "Ja"
  // to the question whether the new file is to be saved first.
  const auto search = [this] {
    ScriptSearchDialog({0, "müller", TdlgRecherche::sfName, 0, 1, 0});
    Dialogs->Answers = {mrYes, mrYes};
    Key(Window(), Qt::Key_F4);
  };
  const TRoad roads[] = {
      {"Speichern", speichern, false},
      {"Speichern", speichern, true},
      {"Speichern unter", speichernUnter, false},
      {"Speichern unter", speichernUnter, true},
      {"the question of closing the window", closeWindow, false},
      {"the question of closing the window", closeWindow, true},
      {"the question of a search", search, false},
      {"the question at the program's end", endProgram, false},
      {"the question at the program's end", endProgram, true},
  };
  const std::vector<std::string> clients = {"Erste", "Zweite"};
  for (const TRoad& road : roads) {
    SCOPED_TRACE(std::string(road.What) + (road.OtherName ? ", another name" : ", its own name"));
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    QFile::remove(QString::fromStdString(Home.File("neu.DAT")));
    Dialogs->Messages.clear();
    const std::string own = NewFileWith(clients);
    ASSERT_FALSE(own.empty());
    ASSERT_EQ(SurnamesOnDisk(own), std::vector<std::string>{}) << "nothing on the disk before the save";
    const std::string target = road.OtherName ? Home.File("neu.DAT") : own;
    SaveAsName = target;
    road.Take();
    EXPECT_EQ(SurnamesOnDisk(target), clients);
    EXPECT_EQ(Dialogs->Unanswered, 0);
    for (const TMessageLayout& m : Dialogs->Messages)
      EXPECT_EQ(m.Message.find("nicht"), std::string::npos) << m.Message;
    // Its clients stay where they went, whatever the window shows next;
    // saved under another name, the new file's empty one goes.
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    EXPECT_EQ(SurnamesOnDisk(target), clients);
    if (road.OtherName) {
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(own))) << own;
    }
    std::unique_ptr<CHorDatei> again = OpenHorDatei(target, omReadOnly);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Count(), 2);
    QFile::remove(QString::fromStdString(own));
    QFile::remove(QString::fromStdString(own + ".ungespeichert"));
  }
}

}  // namespace
