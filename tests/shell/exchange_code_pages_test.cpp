// Exchange files in the code pages other programs write, opened through
// "Öffnen" as the user opens them: each name reads as written, what the
// program reads otherwise than the rest of the file is named after opening,
// and a letter that the file a record goes into cannot hold is never lost
// without a word.
#include "chart/graf_form.h"
#include "tests/core/keep_picture.h"
#include "tests/shell/chart_window_fixture.h"
#include "tests/shell/exchange_roads_fixture.h"
#include "core/codepage.h"
#include "data/ui/save_horoscope_dialog.h"

#include <QAction>
#include <QPushButton>

#include <string>
#include <vector>

namespace {

std::string Record(const std::string& surname, const std::string& first, const std::string& more = "")
{
  return "#A93:" + surname + "," + first + ",*,3.5.1970,10:00,Berlin,D\r\n#B93:*,52n31,13e24,1hE00,0\r\n" + more +
         "\r\n";
}

class ExchangeCodePagesTest : public ExchangeRoadsTest {
protected:
  ExchangeCodePagesTest()
  {
    SaveHoroscopeDialogFactory() = [](QWidget* owner) -> std::unique_ptr<ISaveHoroscopeDialog> {
      return std::make_unique<TdlgHoroskopSpeichern>(owner);
    };
  }

  // The file as another program wrote it, opened through "Öffnen".
  IFileWindow* OpenWritten(const std::string& name, const std::string& bytes)
  {
    WriteBytes(Home.File(name), bytes);
    Dialogs->Messages.clear();
    Dialogs->Answers = {mrOk, mrOk, mrOk, mrOk};
    IFileWindow* file = OpenFile(Home.File(name));
    EXPECT_TRUE(file && file->Datei() && file->Datei()->GetFileName() == Home.File(name));
    return file;
  }
  // The name each row of the file window draws.
  std::vector<std::string> Rows(IFileWindow* file)
  {
    std::vector<std::string> rows;
    for (int n = 0; n <= file->Datei()->LastPosition(); ++n) {
      std::unique_ptr<THorBasis> h = file->Datei()->GetHoroscope(n);
      rows.push_back(h ? h->DisplayName() : "<kein Horoskop>");
      THorBasis0::SetStoredSafe(h.get(), 1);
    }
    return rows;
  }
  // The messages since the last call that hold the word (each kept as a
  // picture of that name).
  std::vector<std::string> TakeMessages(const std::string& word = "", const QString& picture = QString())
  {
    std::vector<std::string> told;
    for (const TMessageLayout& m : Dialogs->Messages)
      if (m.Message.find(word) != std::string::npos) {
        told.push_back(m.Message);
        if (!picture.isEmpty()) KeepPicture(m, picture);
      }
    Dialogs->Messages.clear();
    return told;
  }
};

const std::string kTschaikowski =
    Record("\xD0\xA7\xD0\xB0\xD0\xB9\xD0\xBA\xD0\xBE\xD0\xB2\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9",
           "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80", "#COM:\xD0\x97\xD0\xB0\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C\r\n");

}  // namespace

// Five records in UTF-8, the fourth in Windows-1252, as an editor that
// saved one record in the other code page leaves them, with and without the
// byte-order mark: the list shows every name as written, the chart of the
// fourth its own name, and one message after opening names the record read
// in Windows-1252.
TEST_F(ExchangeCodePagesTest, ARecordInWindows1252AmongUtf8RecordsIsReadInItsOwnCodePageAndNamed)
{
  const std::string five = Record("M\xC3\xBCller", "J\xC3\xBCrgen") + Record("\xC5\x9E" "ahin", "Ay\xC5\x9F" "e") +
                           Record("\xC5\x81" "uczak", "Zofia") + Record("Bront\xEB", "Zo\xEB") +
                           Record("Nov\xC3\xA1k", "Old\xC5\x99ich");
  for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
    SCOPED_TRACE(mark.empty() ? "without mark" : "with mark");
    const std::string name = mark.empty() ? "gemischt.aaf" : "gemischt_marke.aaf";
    IFileWindow* file = OpenWritten(name, mark + five);
    ASSERT_NE(file, nullptr);
    const std::vector<std::string> told = TakeMessages("", QString::fromStdString("opened_" + name));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "In der Datei " + name + " sind diese Horoskope nicht in UTF-8 geschrieben wie die übrigen, "
                       "sondern in Windows-1252; sie werden so gelesen:\n3: Zoë Brontë");
    EXPECT_EQ(Rows(file), (std::vector<std::string>{"Jürgen Müller", "Ayşe Şahin", "Zofia Łuczak", "Zoë Brontë",
                                                    "Oldřich Novák"}));
    ClickRow(file, 3);
    Main->Action("menHoroskop")->trigger();
    QApplication::processEvents();
    ASSERT_NE(Chart(), nullptr);
    EXPECT_EQ(Chart()->windowTitle().toStdString(), "Horoskop : Zoë Brontë");
    Chart()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(TakeMessages().empty());
  }
}

// Names and notes in letters the OEM code page of a data file lacks
// (Cyrillic, the Czech ř, the Polish Ł ł ę) go into a data file by
// "Speichern unter" and as a chart stored there: the save names every
// record concerned with the names the data file keeps, and the data file
// holds them in OEM with "?" for each letter it lacks. A record whose
// letters the data file holds is not named.
TEST_F(ExchangeCodePagesTest, LettersADataFileCannotHoldAreNamedWhenSaved)
{
  const std::string utf8 = kTschaikowski + Record("Dvo\xC5\x99\xC3\xA1k", "Anton\xC3\xADn") +
                           Record("Wa\xC5\x82\xC4\x99sa", "\xC5\x81ukasz") + Record("M\xC3\xBCller", "J\xC3\xBCrgen");
  IFileWindow* file = OpenWritten("namen.aaf", utf8);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(TakeMessages().empty());

  SaveFileAs(file, Home.File("namen.DAT"));
  const std::vector<std::string> told = TakeMessages("Zeichen", "letters_lost");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Die Datei namen.DAT kann nicht alle Zeichen dieser Horoskope aufnehmen; an ihrer Stelle "
                     "steht \"?\":\nПётр Чайковский (???? ??????????, Notiz)\nAntonín Dvořák (Antonín Dvo?ák)\n"
                     "Łukasz Wałęsa (?ukasz Wa??sa)");
  // The name area of each record: surname, NUL, first name, NUL, in OEM.
  const std::string bytes = ReadBytes(Home.File("namen.DAT"));
  ASSERT_EQ(bytes.size(), 4u * 340);
  const std::string areas[] = {std::string("??????????\0????\0", 16), std::string("Dvo?\xA0k\0Anton\xA1n\0", 15),
                               std::string("Wa??sa\0?ukasz\0", 14), std::string("M\x81ller\0J\x81rgen\0", 14)};
  for (size_t n = 0; n < 4; ++n) EXPECT_EQ(bytes.substr(n * 340, areas[n].size()), areas[n]) << n;
  // The note of the first: its one line in the record.
  EXPECT_EQ(bytes.substr(21, 7), std::string("\x06??????", 7));

  // "Speichern unter" leaves the window on namen.DAT: the exchange file is
  // opened again for the chart stored from it.
  file = OpenWritten("namen2.aaf", utf8);
  ASSERT_NE(file, nullptr);
  TakeMessages();
  StoreChartOfEntry(file, 2, Home.File("chart.DAT"), {mrYes, mrOk, mrOk});
  const std::vector<std::string> stored = TakeMessages("Zeichen");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0], "Die Datei chart.DAT kann nicht alle Zeichen dieser Horoskope aufnehmen; an ihrer Stelle "
                       "steht \"?\":\nŁukasz Wałęsa (?ukasz Wa??sa)");
  EXPECT_EQ(ReadBytes(Home.File("chart.DAT")).substr(0, 14), areas[2]);
}

// An exchange file in UTF-16 without the byte-order mark, in either byte
// order, as some programs export: the list shows its records, one message
// says that it is UTF-16 and read only, and a chart stored into it and a
// save leave every byte of it.
TEST_F(ExchangeCodePagesTest, AUtf16FileWithoutItsMarkIsReadAndNeverWritten)
{
  const std::string text = Record("M\xC3\xBCller", "J\xC3\xBCrgen") + kTschaikowski;
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    std::string bytes;
    for (const char16_t unit : QString::fromStdString(text).toStdU16String()) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    const std::string name = bigEndian ? "breit_be.aaf" : "breit_le.aaf";
    IFileWindow* file = OpenWritten(name, bytes);
    ASSERT_NE(file, nullptr);
    const std::vector<std::string> told = TakeMessages();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Die Datei " + name + " ist in UTF-16 geschrieben"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("schreibgeschützt"), std::string::npos) << told[0];
    EXPECT_EQ(Rows(file), (std::vector<std::string>{"Jürgen Müller", "Пётр Чайковский"}));

    StoreChartOfEntry(file, 0, Home.File(name), {mrYes, mrOk, mrOk});
    TakeMessages();
    Activate(file->MdiWindow());
    Main->Action("menSpeichern")->trigger();
    QApplication::processEvents();
    TakeMessages();
    EXPECT_TRUE(ReadBytes(Home.File(name)) == bytes);
    EXPECT_EQ(file->Datei()->Count(), 2);
  }
}
