// The file commands of the main window and its file dialogs, answered by
// script, with stand-ins of the file window.
#include "main_form_fixture.h"

#include "tests/file_permissions.h"
#include "disk_full.h"
#include "tests/data/second_program.h"

#include "core/codepage.h"
#include "core/format.h"
#include "core/parameter.h"
#include "core/ui/mru_file_list.h"
#include "shell/file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <functional>

namespace {

// Drives the main window's commands for opening, saving, deleting, dumping and exporting horoscope
// files, with no dialog ever waiting for a person. A test first scripts the file dialog with
// Answer and the message boxes with the fixture's answers, then triggers the command, and last
// checks the messages, the window and the bytes on disk. The script has to stand before the
// command runs, because the dialog is answered inside that call. Seen keeps what each scripted
// file dialog showed before its answer changed it. The horoscope files are real ones in the test's
// home folder, so results can be read back independently of the window.
class FileCommandsTest : public MainFormTest {
protected:
  FileCommandsTest()
  {
    // The program asks this factory whenever it needs a file window, so the counter tells whether
    // a command opened one. Adding the window to the area makes Qt its owner; a test that wants it
    // gone earlier has to delete it itself.
    FileWindowFactory() = [this](QMdiArea& area) -> IFileWindow* {
      auto* w = new TFakeFile;
      area.addSubWindow(w);
      w->show();
      ++FileWindowsMade;
      return w;
    };
  }
  ~FileCommandsTest() override
  {
    // The main window goes first, while the factory and this object's members still exist: the
    // factory captures this and counts in FileWindowsMade. Clearing the factory afterwards keeps a
    // later test from calling into a destroyed fixture.
    Main.reset();
    FileWindowFactory() = nullptr;
  }
  // The dialog answers OK with these files, or Cancel when none.
  // The files chosen, and the filter the user picked when one is given.
  void Answer(const std::string& dialog, const QStringList& files, int filter = 0)
  {
    // The list and the filter are captured by value because the handler runs later, when a command
    // opens the dialog. It stays registered until another Answer for the same dialog replaces it,
    // so one script can serve several commands in a row.
    Dialogs->DialogHandlers[dialog] = [this, files, filter](QObject* d) {
      auto* fd = qobject_cast<TFileDialog*>(d);
      // This has to come before the answer is written, since OK overwrites the file name, and
      // perhaps the filter, that the command had preset.
      Seen.push_back({fd->Title, fd->InitialDir, fd->FileName, fd->FilterIndex, fd->Options});
      if (files.isEmpty()) return int(mrCancel);
      fd->Files = files;
      fd->FileName = files.first();
      // Filters count from 1, so 0 is free to mean that the user left the command's own filter
      // alone.
      if (filter > 0) fd->FilterIndex = filter;
      return int(mrOk);
    };
  }
  std::string MakeFile(const std::string& name, const std::vector<std::string>& surnames)
  {
    const std::string path = Home.File(name);
    // Writes one record per surname, all with the first name Anna, so the expected count is the
    // length of the list. The file is saved and closed before the path is returned, so the command
    // under test does not find it still open here.
    auto file = OpenHorDatei(path, 1);
    for (const std::string& s : surnames) {
      auto h = Person("Anna", s);
      file->Append(*h);
    }
    file->QuerySave(true);
    file->Close(false);
    return path;
  }
  // The member order matters: Answer fills this by position in a braced list.
  struct TSeen {
    QString Title, Folder, Name;
    int FilterIndex;
    int Options;
  };
  std::vector<TSeen> Seen;
  int FileWindowsMade = 0;
};

// QFileInfo follows symbolic links, so a link whose target is gone counts as not existing.
bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

}  // namespace

// Walks through the sources of the dialog's start in order of rank: no last file gives the
// horoscope folder, an existing last file gives its own folder and extension, and a last file that
// is missing gives way to the recent list.
TEST_F(FileCommandsTest, OpenDialogStartsFromTheLastFileTheRecentListOrTheHoroscopeFolder)
{
  Main->Settings()->Main.Windows.LastFile.clear();
  Answer("HorOpenDialog", {});
  Main->Open1Click();
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Title, "Horoskop-Datei öffnen");
  // The configured folder may or may not end in a slash, while the dialog is expected to show it
  // without one. For a setting of either /h or /h/ both sides become /h/. The call to back() needs
  // a setting that is not empty.
  EXPECT_EQ(Seen[0].Folder.toStdString() + "/",
            Main->Settings()->Folders[dfHoroskopDateien] + (Main->Settings()->Folders[dfHoroskopDateien].back() == '/' ? "" : "/"));
  EXPECT_EQ(Seen[0].Name, "*.DAT");
  EXPECT_EQ(Seen[0].FilterIndex, 1);
  EXPECT_EQ(FileWindowsMade, 0) << "Cancel opens nothing";

  // An empty file is enough here: the dialog is still answered with Cancel, so only the name, the
  // folder and the existence of the file count.
  const std::string aaf = Home.File("Kunden.AAF");
  QFile f(QString::fromStdString(aaf));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  Main->Settings()->Main.Windows.LastFile = aaf;
  Main->Open1Click();
  EXPECT_EQ(Seen.back().Name, "*.AAF");
  EXPECT_EQ(Seen.back().FilterIndex, 2);
  EXPECT_EQ(Seen.back().Folder, QString::fromStdString(Home.Path()));

  // A recent file stands in for a missing last file.
  const std::string dat = MakeFile("Liste.BAK", {"Eins"});
  Main->Settings()->Main.Windows.LastFile = Home.File("fehlt.DAT");
  Main->RecentFiles()->AddFile(dat);
  Main->Open1Click();
  EXPECT_EQ(Seen.back().Name, "*.BAK");
  EXPECT_EQ(Seen.back().FilterIndex, 3);

  // OK opens the file and puts it at the top of the recent list.
  const std::string chosen = MakeFile("Wahl.DAT", {"Eins", "Zwei"});
  Answer("HorOpenDialog", {QString::fromStdString(chosen)});
  Main->Open1Click();
  EXPECT_EQ(FileWindowsMade, 1);
  auto* w = dynamic_cast<TFakeFile*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Datei(), nullptr);
  // The count of two shows that the window holds the chosen file's records and was not merely
  // opened.
  EXPECT_EQ(w->Datei()->Count(), 2);
  EXPECT_EQ(Main->RecentFiles()->Entries().front(), chosen);
}

TEST_F(FileCommandsTest, SaveAsChoosesTheKindByExtensionAndSetting)
{
  struct TCase {
    const char* Typed;
    int FileType;
    const char* Written;
    const char* Class;
    int Filter = 0;  // the filter the user picks: 2 "AAF-Dateien", 4 "Alle Dateien"
  };
  // The extension decides first: .BAK and .AAF keep their name and class against the setting.
  // Without a known one the setting decides, so fremd.xyz with type 2 becomes fremd.aaf. A picked
  // filter beats the setting: gewaehlt has type 1 but filter 2 and becomes AAF, and alles has type
  // 2 but filter 4 and becomes DAT. An added extension is in capitals, a replaced one in small
  // letters.
  const TCase cases[] = {
      {"ohne", 1, "ohne.DAT", "DAT"},
      {"fremd.xyz", 2, "fremd.aaf", "AAF"},
      {"fremd2.xyz", 1, "fremd2.dat", "DAT"},
      {"sicherung.BAK", 2, "sicherung.BAK", "DAT"},
      {"tausch.AAF", 1, "tausch.AAF", "AAF"},
      {"gewaehlt", 1, "gewaehlt.AAF", "AAF", 2},
      {"alles", 2, "alles.DAT", "DAT", 4},
  };
  for (const TCase& c : cases) {
    TFakeFile* w = FileWindowWith({"Eins", "Zwei"});
    Main->Settings()->Main.FileList.FileType = static_cast<uint8_t>(c.FileType);
    Answer("HorSaveDialog", {QString::fromStdString(Home.File(c.Typed))}, c.Filter);
    Main->Speichernunter1Click();
    EXPECT_EQ(Seen.back().Title, "Datei speichern unter");
    const std::string written = Home.File(c.Written);
    EXPECT_TRUE(Exists(written)) << c.Typed;
    ASSERT_NE(w->Datei(), nullptr);
    EXPECT_EQ(w->Datei()->GetFileName(), written) << c.Typed;
    EXPECT_EQ(w->Datei()->ClassExtension(), c.Class) << c.Typed;
    EXPECT_EQ(w->windowTitle().toStdString(), "Datei : " + w->Datei()->GetDescription() + "[*]");
    EXPECT_EQ(Main->RecentFiles()->Entries().front(), written);
    // Reading through a second object checks the disk and not the window's memory. It is closed
    // again before the window is deleted and the next case begins.
    auto reread = OpenHorDatei(written, 0);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->Count(), 2) << c.Typed;
    reread->Close(false);
    // Deleting the window takes it out of the area, so windows of earlier cases do not pile up
    // behind the one the next case saves.
    delete w;
  }
}

// "Speichern unter" with the file's own name and format saves the file: it
// is not copied onto itself.
TEST_F(FileCommandsTest, SaveAsUnderItsOwnNameSavesTheFile)
{
  TFakeFile* w = FileWindowWith({"Eins", "Zwei", "Drei"});
  const std::string name = w->Datei()->GetFileName();
  // The record marked as deleted makes a real save visible: three records become two, in the
  // window's file and in the one reread from disk, and the structure no longer counts as changed.
  w->Datei()->SetState(1, hsDeleted, ssSet);
  Answer("HorSaveDialog", {QString::fromStdString(name)});
  Dialogs->Messages.clear();
  Main->Action("menSpeichernunter")->trigger();
  // GoogleTest evaluates the streamed text only when the check fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
  ASSERT_NE(w->Datei(), nullptr);
  EXPECT_TRUE(w->Datei()->IsOpen());
  EXPECT_EQ(w->Datei()->GetFileName(), name);
  EXPECT_EQ(w->Datei()->Count(), 2);
  EXPECT_FALSE(w->Datei()->StructureChanged());
  auto reread = OpenHorDatei(name, omReadOnly);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->Count(), 2);
}

TEST_F(FileCommandsTest, SavingAnUnnamedOrWriteProtectedFileGoesToSaveAs)
{
  TFakeFile* w = FileWindowWith({"Eins"});
  // Without a name, Speichern has to ask for one. Cancel in that dialog leaves the file in place
  // for the second half of the test.
  w->File->SetNamed(false);
  Answer("HorSaveDialog", {});
  Main->Speichern1Click();
  EXPECT_EQ(Dialogs->Dialogs.back(), "HorSaveDialog");
  // A process that may ignore permission bits, such as one run by root, could write the file
  // anyway. The skip stands after the unnamed case, so that case is checked in either event.
  if (!dalvos_test::HoldFilePermissions(QFileInfo(QString::fromStdString(w->File->GetFileName())).path().toStdString()))
    GTEST_SKIP() << "file permissions do not hold for this process";
  w->File->SetNamed(true);
  QFile::setPermissions(QString::fromStdString(w->File->GetFileName()), QFileDevice::ReadOwner);
  // The count is taken just before the command, so the check below proves that exactly one dialog
  // followed the read-only message.
  const size_t dialogs = Dialogs->Dialogs.size();
  Main->Speichern1Click();
  ASSERT_FALSE(Dialogs->Messages.empty());
  EXPECT_EQ(Dialogs->Messages.back().Message, w->File->GetFileTitle() + " kann nur gelesen werden");
  EXPECT_EQ(Dialogs->Dialogs.size(), dialogs + 1);
}

TEST_F(FileCommandsTest, DeletingAsksPerFileUntilAllOrCancel)
{
  const std::vector<std::string> files = {MakeFile("a.DAT", {"A"}), MakeFile("b.DAT", {"B"}), MakeFile("c.DAT", {"C"})};
  QStringList chosen;
  for (const std::string& f : files) chosen << QString::fromStdString(f);
  Answer("HorOpenDialog", chosen);
  // One answer serves three files: after All for the first, the other two go without a question,
  // which is why a single message is expected.
  Dialogs->Answers = {mrAll};
  Main->DelFile1Click();
  EXPECT_EQ(Seen.back().Title, "Dateien löschen");
  EXPECT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, "Datei : " + files[0] + " löschen ?");
  for (const std::string& f : files) EXPECT_FALSE(Exists(f));

  const std::vector<std::string> again = {MakeFile("a.DAT", {"A"}), MakeFile("b.DAT", {"B"}), MakeFile("c.DAT", {"C"})};
  Dialogs->Messages.clear();
  // The dialog still returns the same three paths, hence the files are made again under the same
  // names. Yes removes a.DAT, Cancel at b.DAT ends the run, and c.DAT is never asked about.
  Dialogs->Answers = {mrYes, mrCancel};
  Main->DelFile1Click();
  EXPECT_EQ(Dialogs->Messages.size(), 2u);
  EXPECT_FALSE(Exists(again[0]));
  EXPECT_TRUE(Exists(again[1]));
  EXPECT_TRUE(Exists(again[2]));
}

TEST_F(FileCommandsTest, TheOpenFileIsNotDeletedAlsoWhenNamedThroughALink)
{
  TFakeFile* w = FileWindowWith({"Eins"});
  const std::string open = w->File->GetFileName();
  const std::string link = Home.File("verweis.DAT");
  ASSERT_TRUE(QFile::link(QString::fromStdString(open), QString::fromStdString(link)));
  // Both names lead to the same open file, so comparing path texts would miss the link. The
  // message repeats the name as it was given, not the file it resolves to.
  for (const std::string& name : {open, link}) {
    Dialogs->Messages.clear();
    EXPECT_FALSE(Main->DeleteHoroscopeFile(name));
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    EXPECT_EQ(Dialogs->Messages[0].Message, "Datei " + name + " wird gerade bearbeitet. Löschen fehlgeschlagen");
    EXPECT_TRUE(Exists(open));
  }
  // The counter-check: a file that is not open can be deleted while the window stays, so the
  // refusals above depend on the file named.
  const std::string other = MakeFile("anders.DAT", {"B"});
  EXPECT_TRUE(Main->DeleteHoroscopeFile(other));
  EXPECT_FALSE(Exists(other));
}

// A file that another program has open is not deleted from under it; once
// that program has let go, it is, and no lock stays behind.
TEST_F(FileCommandsTest, AFileAnotherProgramHasOpenIsNotDeleted)
{
  const std::string held = MakeFile("fremd.DAT", {"A", "B"});
  const QByteArray old = QByteArray::fromStdString(ReadBytes(held));
  TSecondProgram other;
  // The rest of the test means something only if the other program really holds the file, so any
  // other reply ends it here.
  ASSERT_EQ(other.Hold(held), 'o');
  Answer("HorOpenDialog", {QString::fromStdString(held)});
  Dialogs->Messages.clear();
  Dialogs->Answers = {mrYes};
  Main->Action("menDelFile")->trigger();
  // The first message is the question whether to delete, answered with Yes; the second is the
  // refusal. The hold is therefore reported after the user has agreed.
  ASSERT_EQ(Dialogs->Messages.size(), 2u);
  EXPECT_EQ(Dialogs->Messages[1].Message, "Datei " + held + " wird gerade bearbeitet. Löschen fehlgeschlagen");
  EXPECT_EQ(QByteArray::fromStdString(ReadBytes(held)), old);
  // The hold must end before the second attempt, which runs the same command and has to succeed.
  other.Stop();

  Answer("HorOpenDialog", {QString::fromStdString(held)});
  Dialogs->Answers = {mrYes};
  Main->Action("menDelFile")->trigger();
  EXPECT_FALSE(Exists(held));
  // Hidden files are listed too, and the pattern covers any name that begins like the data file,
  // so a lock left beside it would be found.
  EXPECT_TRUE(QDir(QString::fromStdString(Home.Path())).entryList({"fremd*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(FileCommandsTest, RecordDumpWritesOneLineOfElevenNumbersPerWholeRecord)
{
  const std::string two = MakeFile("zwei.DAT", {"Eins", "Zwei"});
  Answer("HorOpenDialog", {QString::fromStdString(two)});
  Main->Open2Click();
  // The command asks for no target: the dump lies beside the data file under the same name with
  // .txt.
  QFile dump(QString::fromStdString(Home.File("zwei.txt")));
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  // Trimming removes the final line end, which would otherwise give split an extra empty element.
  const QList<QByteArray> lines = dump.readAll().trimmed().split('\n');
  dump.close();
  ASSERT_EQ(lines.size(), 2);
  for (const QByteArray& line : lines) {
    const QList<QByteArray> numbers = line.trimmed().split(',');
    EXPECT_EQ(numbers.size(), 11);
    for (const QByteArray& n : numbers) {
      bool ok = false;
      n.toInt(&ok);
      EXPECT_TRUE(ok) << line.toStdString();
      // Numbers carry no padding: 0 passes, 07 does not.
      EXPECT_TRUE(n == "0" || !n.startsWith('0'));
    }
  }
  EXPECT_TRUE(Dialogs->Messages.empty());

  // An empty file gives an empty dump; a trailing part of a record the whole
  // records and the message.
  QFile empty(QString::fromStdString(Home.File("leer.DAT")));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  Answer("HorOpenDialog", {empty.fileName()});
  Main->Open2Click();
  EXPECT_EQ(QFileInfo(QString::fromStdString(Home.File("leer.txt"))).size(), 0);
  EXPECT_TRUE(Dialogs->Messages.empty());
  QFile cut(QString::fromStdString(two));
  // A record takes 340 bytes, so 440 bytes hold one whole record and 100 bytes of the next. The
  // new dump has one line where the earlier one had two, and the remainder brings the one message.
  ASSERT_TRUE(cut.resize(340 + 100));
  Answer("HorOpenDialog", {QString::fromStdString(two)});
  Main->Open2Click();
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  EXPECT_EQ(dump.readAll().trimmed().split('\n').size(), 1);
  EXPECT_EQ(Dialogs->Messages.size(), 1u);
}

TEST_F(FileCommandsTest, AMissingRecentFileDoesNothingAndStays)
{
  const std::string missing = Home.File("weg.DAT");
  Main->RecentFiles()->AddFile(missing);
  Main->MRUFileClick(missing);
  EXPECT_EQ(FileWindowsMade, 0);
  // The entry stays in the list although its file is missing. Opening an existing file afterwards
  // still moves that one to the top.
  EXPECT_EQ(Main->RecentFiles()->Entries().front(), missing);
  const std::string there = MakeFile("da.DAT", {"Eins"});
  Main->MRUFileClick(there);
  EXPECT_EQ(FileWindowsMade, 1);
  EXPECT_EQ(Main->RecentFiles()->Entries().front(), there);
}

TEST_F(FileCommandsTest, ExportDialogsSetTheExportFolderAndThePresetSkipsThem)
{
  Main->Settings()->LastExportFolder = Home.Path();
  Answer("HorSaveDialog", {});
  EXPECT_FALSE(Main->ExecuteMetafileDialog("Grafik"));
  EXPECT_EQ(Seen.back().Title, "Grafik als Datei speichern");
  EXPECT_EQ(Seen.back().Folder, QString::fromStdString(Home.Path()));
  EXPECT_EQ(Main->Settings()->LastExportFolder, "") << "the name *.WMF has no folder";
  // With a preset name the list dialog reports success without being shown, and the name lands in
  // the open dialog's FileName, where this test reads it.
  Main->ExportPresetName = Home.File("fest.wmf");
  const size_t dialogs = Dialogs->Dialogs.size();
  EXPECT_TRUE(Main->ExecuteSaveListDialog());
  EXPECT_EQ(Dialogs->Dialogs.size(), dialogs);
  EXPECT_EQ(Main->OpenDialog()->FileName.toStdString(), Home.File("fest.wmf"));
  // The text list dialog does appear after the preset was used. It shows the proposed name without
  // its folder, and the typed name without extension comes back as text.TXT.
  Answer("HorSaveDialog", {QString::fromStdString(Home.File("text"))});
  EXPECT_TRUE(Main->ExecuteTextListDialog(Home.File("liste.txt")));
  EXPECT_EQ(Seen.back().Name, "liste.txt");
  EXPECT_EQ(Main->SaveDialog()->FileName.toStdString(), Home.File("text.TXT"));
}

namespace {

// Splits one CSV line as a spreadsheet reads it: quoted fields may hold
// commas, a doubled quote inside stands for one.
std::vector<std::string> CsvFields(const std::string& line)
{
  // Starting with one empty field makes n commas give n + 1 fields, and an empty line gives one
  // empty field.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // The doubled quote must be tested before the closing one, and the extra step skips its
      // second half, which would otherwise end the field. So "Eva ""Evi"" Zwei" is read as Eva
      // "Evi" Zwei. The length check keeps a quote at the very end of the line from looking past
      // it.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace

TEST_F(FileCommandsTest, TextTableListsEveryHoroscopeOfTheOpenFile)
{
  // The dialog is scripted before any file window exists, so an empty Seen means that the command
  // never asked, not that the script was absent.
  Answer("HorSaveDialog", {QString::fromStdString(Home.File("tabelle"))});
  Main->Action("menExportData")->trigger();
  EXPECT_TRUE(Seen.empty()) << "no file window: no question";

  TFakeFile* file = FileWindowWith({"Eins"});
  auto quoted = Person("Eva \"Evi\"", "Zwei");
  quoted->GetOrt().SetName("Zürich");
  file->File->Append(*quoted);
  auto comma = Person("Anna", "Drei");
  comma->GetOrt().SetName("Wien, Österreich");
  file->File->Append(*comma);
  Main->Action("menExportData")->trigger();
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Title, "Dateiname für Textliste auswählen");
  EXPECT_EQ(Seen[0].Name, "test.txt") << "the open file's name";
  QFile table(QString::fromStdString(Home.File("tabelle.TXT")));
  ASSERT_TRUE(table.open(QIODevice::ReadOnly));
  const QByteArray bytes = table.readAll();
  table.close();
  const QList<QByteArray> lines = bytes.split('\n');
  // Each of the four lines ends in a line feed, so split yields a fifth, empty element. The
  // carriage return stays on the lines and is cut off before they are compared.
  ASSERT_EQ(lines.size(), 5) << "header, three horoscopes, the end";
  EXPECT_EQ(lines[0], "Name,Datum,Zeit,Ort,So,Mo,Me,Ve,Ma,Ju,Sa,Ur,Ne,Pl,Ra,AC,MC\r");
  for (int n = 0; n < 4; ++n) {
    ASSERT_TRUE(lines[n].endsWith('\r'));
    // Seventeen fields are name, date, time with zone and place, then thirteen positions.
    EXPECT_EQ(CsvFields(lines[n].chopped(1).toStdString()).size(), 17u) << "line " << n;
  }
  EXPECT_TRUE(lines[4].isEmpty());

  // A line without commas or quotes in its texts keeps the plain form.
  auto plain = Person("Anna", "Eins");
  std::string expected = "\"Anna Eins\"," + plain->GetDateText() + "," + plain->GetTimeText() + " " +
                         plain->GetZoneText() + "," + plain->GetPlaceText();
  for (int n = 1; n <= 13; ++n) expected += "," + FormatZodiacPos(1, 0, plain->PlanetLongitude(n));
  EXPECT_EQ(lines[1].chopped(1), QByteArray::fromStdString(Utf8ToWin1252(expected)));

  const std::vector<std::string> evi = CsvFields(lines[2].chopped(1).toStdString());
  EXPECT_EQ(Win1252ToUtf8(evi[0]), "Eva \"Evi\" Zwei");
  // A hex escape in C++ takes every hex digit that follows it. It ends here because r is none; a
  // name with a letter from a to f in that place would need the literal split in two.
  EXPECT_EQ(evi[3], "Z\xFCrich") << "Windows-1252";
  const std::vector<std::string> wien = CsvFields(lines[3].chopped(1).toStdString());
  EXPECT_EQ(wien[2], comma->GetTimeText() + " " + comma->GetZoneText()) << "time and zone share a field";
  EXPECT_EQ(wien[3], "Wien, \xD6sterreich");
  EXPECT_TRUE(lines[3].contains(",\"Wien, \xD6sterreich\","));
  EXPECT_EQ(Win1252ToUtf8(wien[16]), FormatZodiacPos(1, 0, comma->PlanetLongitude(13))) << "the MC";

  // A name typed without extension gets ".TXT"; that other, existing file is
  // asked about before it is replaced. Cancel keeps it.
  Dialogs->Answers = {mrCancel};
  Main->Action("menExportData")->trigger();
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_EQ(Dialogs->Messages[0].Message, table.fileName().toStdString() + " existiert !");
  // The short marker text replaces the real table so that a rewrite would show: after Cancel the
  // marker must still be there, after OK the full table must be back.
  ASSERT_TRUE(table.open(QIODevice::ReadWrite | QIODevice::Truncate));
  table.write("alt");
  table.close();
  Dialogs->Answers = {mrCancel};
  Main->Action("menExportData")->trigger();
  ASSERT_TRUE(table.open(QIODevice::ReadOnly));
  EXPECT_EQ(table.readAll(), "alt");
  table.close();
  Dialogs->Answers = {mrOk};
  Main->Action("menExportData")->trigger();
  ASSERT_TRUE(table.open(QIODevice::ReadOnly));
  EXPECT_EQ(table.readAll(), bytes) << "replaced after OK";
  table.close();
  // Each question so far found a scripted answer, so no result rests on a default reply.
  EXPECT_EQ(Dialogs->Unanswered, 0);

  // Cancel in the dialog writes nothing.
  QFile::remove(table.fileName());
  Answer("HorSaveDialog", {});
  Main->Action("menExportData")->trigger();
  EXPECT_FALSE(table.exists());
}

TEST_F(FileCommandsTest, SampleFileOpensAtTheFirstStart)
{
  const std::string sample = Main->Settings()->Main.Windows.LastFile;
  EXPECT_EQ(QFileInfo(QString::fromStdString(sample)).fileName(), "BEISPIEL.DAT");
  ASSERT_TRUE(Exists(sample));
  auto file = OpenHorDatei(sample, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Count(), 8);
  EXPECT_EQ(file->GetHoroscope(0)->DisplayName(), "Anna Beispiel");
  // The file is closed here before the main window opens the same one.
  file->Close(false);
  Main->OpenHoroscopeFile(sample, 0);
  auto* w = dynamic_cast<TFakeFile*>(Main->FindChildWindow(fcActiveOrLast, ckFile));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Datei()->Count(), 8);
}

// The text table and the record dump written over older files on a full
// disk: each older file stays as it was byte for byte, and the user is told.
TEST_F(FileCommandsTest, TextTableAndRecordDumpOnAFullDiskKeepTheOlderFiles)
{
  // Forty records make both outputs long enough for the disk to run full in the middle of writing.
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("Name" + std::to_string(i));
  const std::string data = MakeFile("viele.DAT", names);
  TFakeFile* window = FileWindowWith(names);
  (void)window;
  struct TCase {
    const char* what;
    std::string target;
    std::function<void()> run;
    size_t questions;  // asked before the write
    std::string message;
  };
  const std::string table = Home.File("tabelle.TXT");
  const std::string dump = Home.File("viele.txt");
  // The functions hold references to the path strings above, which outlive the loop. The table's
  // name is given with its extension, and no question about the existing file is expected, unlike
  // for a name that the command has to complete.
  const std::vector<TCase> cases = {
      {"text table", table,
       [&] {
         Answer("HorSaveDialog", {QString::fromStdString(table)});
         Main->Action("menExportData")->trigger();
       },
       0, "Ein-/Ausgabefehler beim Schreiben von " + table},
      {"record dump", dump,
       [&] {
         Answer("HorOpenDialog", {QString::fromStdString(data)});
         Main->Open2Click();
       },
       0, "Ein-/Ausgabefehler beim Schreiben von " + dump},
  };
  // The older content is one repeated letter, so it cannot be mistaken for a complete output or
  // for its beginning.
  const std::string old(3000, 'a');
  for (const TCase& c : cases) {
    WriteBytes(c.target, "x");
    c.run();
    // The first run has unlimited room and yields the reference that later results are compared
    // with, byte for byte.
    const std::string whole = ReadBytes(c.target);
    ASSERT_GT(whole.size(), 900u) << c.what;
    for (const int64_t room : DiskRooms()) {
      SCOPED_TRACE(std::string(c.what) + " with room " + std::to_string(room));
      WriteBytes(c.target, old);
      Dialogs->Messages.clear();
      {
        // The limit ends with this block, so reading the result and restoring the older file for
        // the next round are not affected by it.
        TDiskFull disk(room);
        c.run();
      }
      const std::string now = ReadBytes(c.target);
      // Room smaller than the output must leave the older file. With more room either outcome may
      // follow, but just two states are accepted: the whole new file with no error message, or the
      // old one with exactly one.
      if (room < static_cast<int64_t>(whole.size())) { EXPECT_TRUE(now == old); }
      if (now == whole) {
        EXPECT_EQ(Dialogs->Messages.size(), c.questions);
        continue;
      }
      EXPECT_TRUE(now == old) << now.size() << " bytes";
      ASSERT_EQ(Dialogs->Messages.size(), c.questions + 1);
      EXPECT_EQ(Dialogs->Messages.back().Message, c.message + ":\n" + NoSpaceText());
    }
  }
}

// "Speichern unter" into the other format over an existing file on a full
// disk: the existing file stays as it was, one message names the cause, and
// the window stays on the file it showed.
TEST_F(FileCommandsTest, SaveAsIntoTheOtherFormatOnAFullDiskKeepsTheTargetAndTheWindow)
{
  const std::string target = MakeFile("Kunden.AAF", {"Alt", "Bestand"});
  const std::string old = ReadBytes(target);
  ASSERT_FALSE(old.empty());
  std::vector<std::string> surnames;
  for (int i = 0; i < 40; ++i) surnames.push_back("Name" + std::to_string(i));
  TFakeFile* w = FileWindowWith(surnames);
  // The pointer is kept to show that the window still holds the very same file object after the
  // failure, not one reopened under the same name.
  CHorDatei* source = w->Datei();
  const std::string sourceName = source->GetFileName();
  Answer("HorSaveDialog", {QString::fromStdString(target)});
  Dialogs->Messages.clear();
  {
    TDiskFull disk(600);
    Main->Action("menSpeichernunter")->trigger();
  }
  EXPECT_EQ(ReadBytes(target), old);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_NE(Dialogs->Messages[0].Message.find(NoSpaceText()), std::string::npos) << Dialogs->Messages[0].Message;
  EXPECT_NE(Dialogs->Messages[0].Message.find("Kunden.AAF"), std::string::npos) << Dialogs->Messages[0].Message;
  EXPECT_EQ(w->Datei(), source);
  EXPECT_EQ(w->Datei()->GetFileName(), sourceName);
  EXPECT_EQ(w->Datei()->Count(), 40);
  // No scratch file and no lock stay behind (the reread below takes a lock of its own).
  EXPECT_EQ(QDir(QString::fromStdString(Home.Path())).entryList({"Kunden*"}, QDir::Files),
            QStringList{"Kunden.AAF"});
  auto reread = OpenHorDatei(target, 0);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->Count(), 2);
}

// "Speichern unter" in the same format over a data file with notes, on a
// disk with room for the new records but not for their notes: the file and
// its notes stay byte for byte, one message names the cause and the file,
// and the window stays on its own file. With room, the new records come
// with their own notes and nothing of the old ones.
TEST_F(FileCommandsTest, SaveAsInTheSameFormatWithRoomForTheRecordsOnlyKeepsTheTargetAndItsNotes)
{
  std::vector<std::string> olds;
  for (int i = 0; i < 40; ++i) olds.push_back("Alt" + std::to_string(i));
  const std::string target = MakeFile("Kunden.DAT", olds);
  const std::string targetNotes = Home.File("Kunden.NTZ");
  {
    // The block ends the life of this file object before the bytes are read for comparison.
    // Records 0, 4, 8 and so on up to 36 receive notes, ten in all.
    auto f = OpenHorDatei(target, omOpen);
    for (int n = 0; n < 40; n += 4) f->StoreNotes(n, "Alte Notiz " + std::to_string(n) + ", lang genug für die Notizdatei", nullptr);
    ASSERT_EQ(f->QuerySave(true), 1);
  }
  const std::string oldDat = ReadBytes(target);
  const std::string oldNotes = ReadBytes(targetNotes);
  ASSERT_EQ(oldDat.size(), 40u * 340u);
  ASSERT_FALSE(oldNotes.empty());

  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("Neu" + std::to_string(i));
  TFakeFile* w = FileWindowWith(names);
  CHorDatei* source = w->Datei();
  // Notes of 3,013 characters in all, in lines of 50.
  const auto note = [](int n, int chars) {
    // A line feed follows every 50 letters, at positions 50, 101 and so on. The letter depends on
    // n, so each note can be told from the others: 0 gives a, 2 gives c.
    std::string text;
    while (static_cast<int>(text.size()) < chars) text += text.size() % 51 == 50 ? '\n' : static_cast<char>('a' + n);
    return text;
  };
  const int shares[] = {1000, 1000, 1000, 13};
  // The notes go to records 0, 3, 6 and 9, a different step from the target's old ones.
  for (int k = 0; k < 4; ++k) source->StoreNotes(3 * k, note(k, shares[k]), nullptr);
  ASSERT_EQ(source->QuerySave(true), 1);
  const std::string sourceName = source->GetFileName();
  const std::string sourceDat = ReadBytes(sourceName);
  ASSERT_GT(ReadBytes(Home.File("test.NTZ")).size(), 3013u);

  Answer("HorSaveDialog", {QString::fromStdString(target)});
  Dialogs->Messages.clear();
  {
    // Twelve records of 340 bytes are 4,080, so the room is 4,120 bytes. The records fit, but the
    // remaining 40 bytes cannot take more than 3,000 characters of notes, so the failure comes
    // only after the records.
    TDiskFull disk(static_cast<int64_t>(sourceDat.size()) + 40);
    Main->Action("menSpeichernunter")->trigger();
  }
  EXPECT_TRUE(ReadBytes(target) == oldDat);
  EXPECT_TRUE(ReadBytes(targetNotes) == oldNotes);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  const std::string& text = Dialogs->Messages[0].Message;
  EXPECT_NE(text.find(NoSpaceText()), std::string::npos) << text;
  EXPECT_NE(text.find("Kunden.DAT"), std::string::npos) << text;
  EXPECT_EQ(w->Datei(), source);
  EXPECT_EQ(w->Datei()->GetFileName(), sourceName);
  EXPECT_EQ(w->Datei()->Count(), 12);
  EXPECT_EQ(w->windowTitle().toStdString(), "Datei : test.DAT[*]");

  Dialogs->Messages.clear();
  // The same dialog answer is used again, now without a limit, so the difference in outcome comes
  // from the disk space alone.
  Main->Action("menSpeichernunter")->trigger();
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages.front().Message;
  EXPECT_EQ(w->Datei()->GetFileName(), target);
  EXPECT_EQ(w->windowTitle().toStdString(), "Datei : Kunden.DAT[*]");
  auto reread = OpenHorDatei(target, omReadOnly);
  ASSERT_NE(reread, nullptr);
  ASSERT_EQ(reread->Count(), 12);
  for (int n = 0; n < 12; ++n) {
    EXPECT_EQ(reread->GetName(n), names[n]);
    std::string memo;
    reread->LoadNotes(n, memo);
    // Only 0, 3, 6 and 9 may have notes. Records 4 and 8 had notes in the old file, so a leftover
    // from it would show up there.
    EXPECT_EQ(memo.empty(), n % 3 != 0 || n > 9) << n;
    // Five letters are enough to identify the note: record 6 must begin with ccccc, the text made
    // for n / 3 = 2.
    if (n % 3 == 0 && n <= 9) { EXPECT_EQ(memo.substr(0, 5), note(n / 3, 5)) << n; }
  }
}
