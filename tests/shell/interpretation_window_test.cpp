// The interpretation window opened by the main window's text commands: a
// text source chosen in the Open dialog runs over the current horoscope or
// over every record of the open file, and the document is shown and saved.
#include "main_form_fixture.h"
#include "opened_urls.h"

#include "disk_full.h"
#include "small_disk.h"

#include "core/astro_font.h"
#include "core/codepage.h"
#include "core/ui/high_edit.h"
#include "data/output_services.h"
#include "data/ui/interpretation_window.h"
#include "formula/formel.h"
#include "formula/formula_state.h"
#include "formula/ui/deutungs_form.h"
#include "shell/aspect_orb_dialog.h"
#include "shell/file_dialog.h"
#include "shell/status_bar.h"
#include "tests/output/office_fixture.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QMenuBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <map>

namespace {

class InterpretationWindowTest : public MainFormTest {
protected:
  InterpretationWindowTest() { InstallInterpretationWindow(); }
  ~InterpretationWindowTest() override
  {
    Main.reset();
    InterpretationWindowFactory() = nullptr;
    RtfFileFactory() = nullptr;
  }
  void Answer(const std::string& dialog, const std::string& file)
  {
    Dialogs->DialogHandlers[dialog] = [file](QObject* d) {
      auto* fd = qobject_cast<TFileDialog*>(d);
      fd->Files = QStringList{QString::fromStdString(file)};
      fd->FileName = QString::fromStdString(file);
      return int(mrOk);
    };
  }
  std::string Source(const std::string& name, const std::string& utf8)
  {
    const std::string path = Home.File(name);
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    const std::string bytes = Utf8ToOem850(utf8);
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }
  void Trigger(const char* action)
  {
    auto* a = Main->findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
  }
  // Waits for the queued start and the run to end.
  TDeutungsForm* RunDone()
  {
    for (int i = 0; i < 200; ++i) {
      QApplication::processEvents();
      TDeutungsForm* form = InterpretationForm();
      if (form && !form->Running() && !form->ResultFileName().empty()) return form;
      QTest::qWait(10);
    }
    return nullptr;
  }
  // Presses Stop while texts are evaluated (the status bar says so), until
  // the question comes.
  const bool& PressStopWhileEvaluating()
  {
    Clicker = [this] {
      TDeutungsForm* form = InterpretationForm();
      auto* stop = form ? form->findChild<QToolButton*>(QStringLiteral("sbStop")) : nullptr;
      auto* hint = Main->findChild<QLabel*>(QStringLiteral("pnHint"));
      if (stop && stop->isEnabled() && hint && hint->text().contains(QStringLiteral("ausgewertet"))) {
        StopPressed = true;
        stop->click();
      }
      const bool ended = form && !form->Running() && !form->ResultFileName().empty();
      if (!ended && Dialogs->Messages.empty()) QMetaObject::invokeMethod(Main.get(), Clicker, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(Main.get(), Clicker, Qt::QueuedConnection);
    return StopPressed;
  }
  // The window's document for one text source run over the chart's horoscope.
  TDeutungsForm* RunFor(const std::string& first, const std::string& source)
  {
    auto* chart = Add<TFakeChart>("Horoskop");
    chart->Slots[0] = Person(first, "Muster");
    Answer("HorOpenDialog", Source("RUN.SRC", source));
    Trigger("menDeutung");
    return RunDone();
  }
  std::function<void()> Clicker;
  bool StopPressed = false;
  static std::string Bytes(const std::string& path)
  {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
  }
  // The "Speichern unter" button of a window that shows a document of more
  // than 20,000 bytes; null when the run failed.
  QToolButton* LongDocumentSaveButton()
  {
    auto* chart = Add<TFakeChart>("Horoskop");
    chart->Slots[0] = Person("Anna", "Muster");
    std::string text;
    for (int i = 0; i < 400; ++i) text += "Absatz " + std::to_string(i) + " für <NAME>, recht lang geschrieben.\r\n";
    Answer("HorOpenDialog", Source("LANG.SRC", text));
    Trigger("menDeutung");
    TDeutungsForm* form = RunDone();
    return form ? form->findChild<QToolButton*>(QStringLiteral("sbSaveAs")) : nullptr;
  }
};

TEST_F(InterpretationWindowTest, MoreTextsShowsTheDocumentAndSavesIt)
{
  auto* chart = Add<TFakeChart>("Horoskop");
  chart->Slots[0] = Person("Anna", "Muster");
  Answer("HorOpenDialog", Source("SONNE.SRC", "Die Sonne <Pl{So}> steht für <F>Kraft<N> und Wille.\r\n"
                                              "#1 = 2\r\nnie gezeigt\r\n#1 = 1\r\nZweiter Absatz für <NAME>.\r\n"));
  Trigger("menDeutung");
  TDeutungsForm* form = RunDone();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Deutung : Anna Muster"));
  const QString text = form->Editor()->toPlainText();
  const char32_t sunCode = FindSymbol(kSymbolPoint, 1)->CodePoint;
  EXPECT_TRUE(text.contains(QStringLiteral("Die Sonne ") + QString::fromUcs4(&sunCode, 1))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Zweiter Absatz für Anna Muster."))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("nie gezeigt")));
  const QTextCursor bold = form->Editor()->document()->find(QStringLiteral("Kraft"));
  ASSERT_FALSE(bold.isNull());
  EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
  EXPECT_NE(form->Editor()->document()->find(QStringLiteral("Wille")).charFormat().fontWeight(), QFont::Bold);
  // The plain-text copy lies beside the document.
  std::string txt = form->ResultFileName();
  txt.replace(txt.size() - 4, 4, ".txt");
  EXPECT_NE(Bytes(txt).find("Zweiter Absatz f\xFCr Anna Muster."), std::string::npos);

  // Saved as text: the editor's text in the Windows code page; as ".Rtf":
  // the document's bytes.
  Answer("HorSaveDialog", Home.File("aus.txt"));
  form->sbSaveAsClick();
  const std::string saved = Bytes(Home.File("aus.txt"));
  EXPECT_NE(saved.find("Zweiter Absatz f\xFCr Anna Muster."), std::string::npos) << saved;
  EXPECT_EQ(saved.find("{\\rtf"), std::string::npos);
  Answer("HorSaveDialog", Home.File("aus.Rtf"));
  form->sbSaveAsClick();
  EXPECT_EQ(Bytes(Home.File("aus.Rtf")), Bytes(form->ResultFileName()));
  EXPECT_EQ(Bytes(Home.File("aus.Rtf")).rfind("{\\rtf1", 0), 0u);
}

// "Speichern unter" over an existing file on a full disk: the old file stays
// byte for byte and the user is told; with room, the new one arrives whole.
TEST_F(InterpretationWindowTest, SavingOnAFullDiskKeepsTheOldFile)
{
  QToolButton* saveAs = LongDocumentSaveButton();
  ASSERT_NE(saveAs, nullptr);
  const std::string old(9000, 'o');
  for (const char* name : {"alt.txt", "alt.rtf"}) {
    const std::string target = Home.File(name);
    Answer("HorSaveDialog", target);
    std::string whole;
    {
      WriteBytes(target, "x");
      saveAs->click();
      whole = Bytes(target);
      ASSERT_GT(whole.size(), 20000u) << name;
    }
    for (const int64_t room : DiskRooms()) {
      SCOPED_TRACE(std::string(name) + " with room " + std::to_string(room));
      WriteBytes(target, old);
      Dialogs->Messages.clear();
      {
        TDiskFull disk(room);
        saveAs->click();
      }
      const std::string now = Bytes(target);
      if (now == whole) {
        EXPECT_TRUE(Dialogs->Messages.empty());
        continue;
      }
      EXPECT_TRUE(now == old) << now.size() << " bytes";
      ASSERT_EQ(Dialogs->Messages.size(), 1u);
      EXPECT_EQ(Dialogs->Messages[0].Message.rfind("Datei \"" + target + "\" konnte nicht geschrieben werden!", 0),
                0u)
          << Dialogs->Messages[0].Message;
      // Nothing half-written is left beside it.
      EXPECT_EQ(QDir(QString::fromStdString(Home.Path())).entryList({QString::fromLatin1(name) + "*"}, QDir::Files),
                QStringList{QString::fromLatin1(name)});
    }
  }
}

// The same on a disk that is really full: nothing of the old file is given
// up before the new one is whole, whether as text or as the document.
TEST_F(InterpretationWindowTest, SavingOnAReallyFullDiskKeepsTheOldFile)
{
  TSmallDisk disk(Home.Path());
  if (!disk.Mounted()) GTEST_SKIP() << "no small file system of its own: " << disk.Why();
  QToolButton* saveAs = LongDocumentSaveButton();
  ASSERT_NE(saveAs, nullptr);
  const std::string old(9000, 'o');
  for (const char* name : {"alt.txt", "alt.rtf"}) {
    SCOPED_TRACE(name);
    const std::string target = disk.File(name);
    WriteBytes(target, old);
    Answer("HorSaveDialog", target);
    Dialogs->Messages.clear();
    ASSERT_TRUE(disk.Fill());
    saveAs->click();
    disk.Unfill();
    const std::string now = Bytes(target);
    EXPECT_TRUE(now == old) << now.size() << " bytes";
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    EXPECT_EQ(Dialogs->Messages[0].Message.rfind("Datei \"" + target + "\" konnte nicht geschrieben werden!", 0), 0u)
        << Dialogs->Messages[0].Message;
    EXPECT_EQ(QDir(QString::fromStdString(disk.Path())).entryList(QDir::Files), QStringList{QString::fromLatin1(name)});
    QFile::remove(QString::fromStdString(target));
  }
}

TEST_F(InterpretationWindowTest, TextFromFileRunsOncePerRecord)
{
  FileWindowWith({"Eins", "Zwei", "Drei"});
  Answer("HorOpenDialog", Source("NAME.SRC", "Horoskop von <NACHNAME>\r\n"));
  Trigger("menTextausHoroskopdatei");
  TDeutungsForm* form = RunDone();
  ASSERT_NE(form, nullptr);
  const QString text = form->Editor()->toPlainText();
  const int one = text.indexOf(QStringLiteral("Horoskop von Eins"));
  const int two = text.indexOf(QStringLiteral("Horoskop von Zwei"));
  const int three = text.indexOf(QStringLiteral("Horoskop von Drei"));
  EXPECT_TRUE(one >= 0 && two > one && three > two) << text.toStdString();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Deutung : Anna Drei"));
}

TEST_F(InterpretationWindowTest, NewHoroscopesAndStartsWaitForTheRun)
{
  auto* chart = Add<TFakeChart>("Horoskop");
  chart->Slots[0] = Person("Anna", "Erste");
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "Zeile " + std::to_string(i) + " f\u00fcr <NACHNAME>\r\n#1 = 1\r\n";
  Answer("HorOpenDialog", Source("A.SRC", lines));
  Trigger("menDeutung");
  // The next command arrives while the texts run (the run lets events through).
  bool duringRun = false;
  QMetaObject::invokeMethod(
      Main.get(),
      [&] {
        TDeutungsForm* form = InterpretationForm();
        ASSERT_NE(form, nullptr);
        duringRun = form->Running();
        form->SetHoroscope(0, Person("Anna", "Zweite"));
        form->SetSourceFileName(Source("B.SRC", "Zweiter Text f\u00fcr <NACHNAME>\r\n"));
        form->PostStartEvaluation();
        if (duringRun) {
          // The running texts still see the first horoscope.
          EXPECT_EQ(form->GetHoroscope(0)->DisplayName(), "Anna Erste");
        }
      },
      Qt::QueuedConnection);
  TDeutungsForm* form = nullptr;
  for (int i = 0; i < 300; ++i) {
    QApplication::processEvents();
    form = InterpretationForm();
    if (form && !form->Running() && form->Editor()->toPlainText().contains(QStringLiteral("Zweiter Text"))) break;
    QTest::qWait(10);
  }
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(duringRun);
  EXPECT_TRUE(form->Editor()->toPlainText().contains(QStringLiteral("Zweiter Text f\u00fcr Zweite")))
      << form->Editor()->toPlainText().toStdString();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Deutung : Anna Zweite"));
}

TEST_F(InterpretationWindowTest, StopButtonAsksAndEndsTheRun)
{
  auto* chart = Add<TFakeChart>("Horoskop");
  chart->Slots[0] = Person("Anna", "Muster");
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "Zeile " + std::to_string(i) + "\r\n#1 = 1\r\n";
  Answer("HorOpenDialog", Source("LANG.SRC", lines));
  Dialogs->Answers = {mrYes};
  Trigger("menDeutung");
  const bool& stopEnabled = PressStopWhileEvaluating();
  TDeutungsForm* form = RunDone();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(stopEnabled);
  EXPECT_FALSE(form->findChild<QToolButton*>(QStringLiteral("sbStop"))->isEnabled());
  ASSERT_FALSE(Dialogs->Messages.empty());
  EXPECT_EQ(Dialogs->Messages.back().Message, "Text-Auswertung abbrechen?");
  const QString text = form->Editor()->toPlainText();
  // The document of the stopped run is complete.
  const std::string rtf = Bytes(form->ResultFileName());
  ASSERT_GE(rtf.size(), 7u);
  EXPECT_EQ(rtf.substr(rtf.size() - 7), "\\par}\r\n");
  EXPECT_FALSE(text.contains(QStringLiteral("Zeile 199"))) << Dialogs->Messages.size() << " " << text.toStdString();
}

// The keys the buttons' tips name open what the buttons open: "Aspektorben -
// Alt+1" the orbs of the interpretation group, "Speichern unter ... - Strg+S"
// the save dialog, and Ctrl+O the Open dialog for more texts.
TEST_F(InterpretationWindowTest, TheWindowsKeysOpenWhatItsButtonsOpen)
{
  auto* chart = Add<TFakeChart>("Horoskop");
  chart->Slots[0] = Person("Anna", "Muster");
  Answer("HorOpenDialog", Source("K.SRC", "Text\r\n"));
  Trigger("menDeutung");
  TDeutungsForm* form = RunDone();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("sbAspektOrben"))->toolTip(),
            QStringLiteral("Aspektorben - Alt+1"));
  std::string orbGroupShown;
  Dialogs->DialogHandlers["TdlgAspektOrben"] = [&](QObject* o) {
    orbGroupShown = qobject_cast<TdlgAspektOrben*>(o)->stAnwGruppe2->text().toStdString();
    return static_cast<int>(mrCancel);
  };
  for (const char* dialog : {"HorOpenDialog", "HorSaveDialog"})
    Dialogs->DialogHandlers[dialog] = [](QObject*) { return static_cast<int>(mrCancel); };
  struct TCase {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    const char* Dialog;
  };
  const TCase cases[] = {
      {Qt::Key_1, Qt::AltModifier, "TdlgAspektOrben"},
      {Qt::Key_S, Qt::ControlModifier, "HorSaveDialog"},
      {Qt::Key_O, Qt::ControlModifier, "HorOpenDialog"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Dialog);
    Dialogs->Dialogs.clear();
    QTest::keyClick(form->Editor(), c.Key, c.Modifiers);
    QApplication::processEvents();
    EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{c.Dialog});
  }
  EXPECT_EQ(orbGroupShown, "Deutung");
}

// The program associated with RTF documents names the Word button; the
// button hands the document of the run to the desktop, which opens it there.
TEST_F(InterpretationWindowTest, WordButtonNamesTheAssociatedProgramAndOpensTheDocument)
{
  const std::string bin = Home.File("bin");
  QDir().mkpath(QString::fromStdString(bin));
  QFile script(QString::fromStdString(bin + "/xdg-mime"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\n[ \"$3\" = application/rtf ] && echo libreoffice-writer.desktop\nexit 0\n");
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString(bin) + ":" + oldPath);
  auto* chart = Add<TFakeChart>("Horoskop");
  chart->Slots[0] = Person("Anna", "Muster");
  Answer("HorOpenDialog", Source("W.SRC", "Text\r\n"));
  Trigger("menDeutung");
  TDeutungsForm* form = RunDone();
  qputenv("PATH", oldPath);
  ASSERT_NE(form, nullptr);
  auto* word = form->findChild<QToolButton*>(QStringLiteral("sbWord"));
  EXPECT_TRUE(word->isEnabled());
  EXPECT_EQ(word->toolTip(), QStringLiteral("Aufruf von \"libreoffice-writer\""));
  OpenedUrls opened;
  QDesktopServices::setUrlHandler("file", &opened, "open");
  word->click();
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(opened.Urls.size(), 1u);
  EXPECT_EQ(opened.Urls[0], QUrl::fromLocalFile(QString::fromStdString(form->ResultFileName())));
  EXPECT_EQ(Bytes(form->ResultFileName()).rfind("{\\rtf1", 0), 0u);
}

TEST_F(InterpretationWindowTest, ConfirmedCancelEndsARunOverAFile)
{
  FileWindowWith({"Eins", "Zwei", "Drei"});
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "Zeile " + std::to_string(i) + " <NACHNAME>\r\n#1 = 1\r\n";
  Answer("HorOpenDialog", Source("F.SRC", lines));
  Dialogs->Answers = {mrYes};
  const bool& pressed = PressStopWhileEvaluating();
  Trigger("menTextausHoroskopdatei");
  TDeutungsForm* form = RunDone();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(Dialogs->Messages.size(), 1u);
  const QString text = form->Editor()->toPlainText();
  EXPECT_FALSE(text.contains(QStringLiteral("Zwei")) || text.contains(QStringLiteral("Drei"))) << text.toStdString();
}

// The event search steps past the last year of the ephemeris: the steps it
// cannot compute find nothing, and the texts go on after the block.
TEST_F(InterpretationWindowTest, AnEventSearchPastTheEphemerisFindsNothingThereAndGoesOn)
{
  auto* chart = Add<TFakeChart>("Horoskop");
  chart->Slots[0] = Person("Anna", "Muster");
  // Jupiter's ephemeris ends before the Julian day 2800000 (14 January 2954).
  Answer("HorOpenDialog", Source("ZUKUNFT.SRC", "#DATUMANFANG := 2799000\r\n#DATUMENDE := 2800300\r\n"
                                                "#ZEITSCHRITT := 50\r\n#1 = 1\r\nVorher\r\n@.E+\r\n"
                                                "#JU.TRANSIT > -1\r\nTreffer <DATUMANF> bis <DATUMEND>\r\n"
                                                "@.E-\r\n#1 = 1\r\nEnde\r\n"));
  Trigger("menDeutung");
  TDeutungsForm* form = RunDone();
  ASSERT_NE(form, nullptr);
  for (const TMessageLayout& m : Dialogs->Messages) ADD_FAILURE() << m.Message;
  const QString text = form->Editor()->toPlainText();
  // One hit from the first step (20 April 2951) to a step of 2953; the steps
  // from the Julian day 2800000 (14 January 2954) on cannot be computed.
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Treffer 20\\. 4\\.2951 bis +\\d+\\. ?\\d+\\.2953"))))
      << text.toStdString();
  EXPECT_EQ(text.count(QStringLiteral("Treffer")), 1) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Ende"))) << text.toStdString();
}

// The status-bar clock (on in a fresh home) gives its room to the progress
// of an event search while the search runs and comes back after it.
TEST_F(InterpretationWindowTest, TheStatusBarClockMakesRoomWhileEventsAreSearched)
{
  ASSERT_GT(Main->StatusPanel()->ClockWidth(), 0);
  std::vector<int> clockDuringSearch;
  std::function<void()> watch = [&] {
    TDeutungsForm* form = InterpretationForm();
    auto* hint = Main->findChild<QLabel*>(QStringLiteral("pnHint"));
    if (hint && hint->text().contains(QStringLiteral("Ereignisauswertung")))
      clockDuringSearch.push_back(Main->StatusPanel()->ClockWidth());
    if (!form || form->Running() || form->ResultFileName().empty())
      QMetaObject::invokeMethod(Main.get(), watch, Qt::QueuedConnection);
  };
  QMetaObject::invokeMethod(Main.get(), watch, Qt::QueuedConnection);
  auto* chart = Add<TFakeChart>("Horoskop");
  chart->Slots[0] = Person("Anna", "Muster");
  Answer("HorOpenDialog", Source("UHR.SRC", "#DATUMANFANG := 2451545\r\n#DATUMENDE := 2455545\r\n"
                                            "#ZEITSCHRITT := 10\r\n#1 = 1\r\nVorher\r\n@.E+\r\n"
                                            "#JU.TRANSIT > -1\r\nTreffer\r\n@.E-\r\n#1 = 1\r\nEnde\r\n"));
  Trigger("menDeutung");
  TDeutungsForm* form = RunDone();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Editor()->toPlainText().contains(QStringLiteral("Ende")));
  ASSERT_FALSE(clockDuringSearch.empty());
  EXPECT_EQ(*std::max_element(clockDuringSearch.begin(), clockDuringSearch.end()), 0);
  EXPECT_GT(Main->StatusPanel()->ClockWidth(), 0);
}

// A memory cell outside the memory, or a value beyond the doubles, is a
// formula that cannot be evaluated; cell 0, the output level of the texts,
// stays, so the star text after it is written.
TEST_F(InterpretationWindowTest, AFormulaOutsideTheMemoryOrTheNumbersCannotBeEvaluated)
{
  auto* chart = Add<TFakeChart>("Horoskop");
  chart->Slots[0] = Person("Anna", "Muster");
  const std::vector<std::string> formulas = {"M[99999] := 1", "M[-1] := 1", "M[65536] := 1", "M[600] := 1",
                                             "M[1] := 1e308 * 1e308", "ZEITSCHRITT := 1e308 * 1e308",
                                             "IX[99999] = \"x\""};
  // Each formula, then a star text for each, written while the level stays.
  std::string text = "*Stern vorher\r\n";
  for (size_t i = 0; i < formulas.size(); ++i)
    text += "#" + formulas[i] + "\r\n#1 = 1\r\n*Stern " + std::to_string(i) + "\r\n";
  const std::string source = Source("ZELLE.SRC", text);
  Dialogs->Answers.assign(formulas.size(), mrCancel);  // go on
  Answer("HorOpenDialog", source);
  Trigger("menDeutung");
  TDeutungsForm* form = RunDone();
  ASSERT_NE(form, nullptr);
  std::vector<std::string> shown;
  for (const TMessageLayout& m : Dialogs->Messages) shown.push_back(m.Message);
  EXPECT_EQ(shown, std::vector<std::string>(formulas.size(), "Fehler in Datei \"" + source +
                                                                 "\" : Formel kann nicht ausgewertet werden"));
  const QString written = form->Editor()->toPlainText();
  EXPECT_TRUE(written.contains(QStringLiteral("Stern vorher")));
  for (size_t i = 0; i < formulas.size(); ++i)
    EXPECT_TRUE(written.contains(QString::fromStdString("Stern " + std::to_string(i)))) << formulas[i];
  EXPECT_EQ(SharedFormel().Memory().GetAttribute(0, 1), 3);
  EXPECT_TRUE(std::isfinite(SharedFormel().TimeStep));
}

// A name typed without extension takes the extension of the filter the user
// chose and the document is written in that filter's format; a word
// processor reads the RTF one as the interpretation.
TEST_F(InterpretationWindowTest, NameWithoutExtensionIsSavedInTheChosenFiltersFormat)
{
  TDeutungsForm* form = RunFor("Anna", "Die Sonne steht f\u00fcr Kraft und Wille von <NAME>.\r\n");
  ASSERT_NE(form, nullptr);
  struct Case {
    int Filter;
    const char* Typed;
    const char* Written;
    bool Rtf;
  };
  for (const Case& c : {Case{1, "deutung", "deutung.rtf", true}, Case{2, "notiz", "notiz.txt", false},
                        Case{3, "roh", "roh", false}}) {
    SCOPED_TRACE(c.Typed);
    const std::string typed = Home.File(c.Typed);
    Dialogs->DialogHandlers["HorSaveDialog"] = [&](QObject* d) {
      auto* fd = qobject_cast<TFileDialog*>(d);
      fd->Files = QStringList{QString::fromStdString(typed)};
      fd->FileName = QString::fromStdString(typed);
      fd->FilterIndex = c.Filter;
      return int(mrOk);
    };
    form->findChild<QToolButton*>(QStringLiteral("sbSaveAs"))->click();
    const std::string written = Bytes(Home.File(c.Written));
    if (c.Rtf) {
      EXPECT_EQ(written, Bytes(form->ResultFileName()));
      EXPECT_FALSE(QFile::exists(QString::fromStdString(typed)));
    } else {
      EXPECT_EQ(written.find("{\\rtf"), std::string::npos);
      EXPECT_NE(written.find("Kraft und Wille von Anna Muster."), std::string::npos) << written;
    }
  }
  const QString text = ConvertWithOffice(QString::fromStdString(Home.File("deutung.rtf")),
                                         QStringLiteral("txt:Text (encoded):UTF8"),
                                         QString::fromStdString(Home.File("office")));
  QFile converted(text);
  ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(converted.readAll()).contains(QStringLiteral("Kraft und Wille von Anna Muster.")));
}

// An interpretation of all eight persons of the sample, saved as "Text-Datei"
// through the window's save button: the code page of text files has no
// astrological characters, so each symbol of the document is written as the
// program's short name of its point, sign or aspect, and the rest of the
// text as the window shows it.
TEST_F(InterpretationWindowTest, SymbolsSavedAsTextFileAreWrittenAsTheirShortNames)
{
  // The short names by the character the document shows for the symbol.
  const std::map<char32_t, std::string> kShort = {
      {0x2609, "So"},  {0x263D, "Mo"},  {0x263F, "Me"},  {0x2640, "Ve"},  {0x2642, "Ma"},  {0x2643, "Ju"},
      {0x2644, "Sa"},  {0x2645, "Ur"},  {0x2646, "Ne"},  {0x2647, "Pl"},  {0x2648, "Wid"}, {0x2649, "Sti"},
      {0x264A, "Zwi"}, {0x264B, "Kre"}, {0x264C, "Löw"}, {0x264D, "Jun"}, {0x264E, "Waa"}, {0x264F, "Sko"},
      {0x2650, "Sch"}, {0x2651, "Ste"}, {0x2652, "Was"}, {0x2653, "Fis"}, {0x260C, "Konj"}, {0x260D, "Opp"},
      {0x25A1, "Quad"}, {0x25B3, "Trig"}, {0x26B9, "Sext"}};
  // Each point in the sign it stands in, and the first five aspects.
  const char* const points[] = {"SO", "MO", "ME", "VE", "MA", "JU", "SA", "UR", "NE", "PL"};
  std::string source = "#1 = 1\r\nDeutung f\u00fcr <NAME>: <ASP(1)> <ASP(2)> <ASP(3)> <ASP(4)> <ASP(5)>\r\n";
  for (int p = 1; p <= 10; ++p)
    for (int sign = 1; sign <= 12; ++sign)
      source += "#" + std::string(points[p - 1]) + " IN [" + std::to_string(30 * (sign - 1)) + ":" +
                std::to_string(30 * sign) + "]\r\n<PL(" + std::to_string(p) + ")> steht in <TKZ(" +
                std::to_string(sign) + ")>.\r\n";
  ASSERT_NE(SampleFile(), nullptr);
  Answer("HorOpenDialog", Source("SYMBOLE.SRC", source));
  Trigger("menTextausHoroskopdatei");
  TDeutungsForm* form = RunDone();
  ASSERT_NE(form, nullptr);

  // The window's text with every symbol put as its short name, counted.
  QString shown = form->Editor()->toPlainText();
  shown.replace(QChar(0x2029), QChar('\n'));
  std::string expected;
  int symbols = 0;
  for (const char32_t c : shown.toUcs4()) {
    if (const auto it = kShort.find(c); it != kShort.end()) {
      expected += it->second;
      ++symbols;
    } else if (c == '\n') {
      expected += "\r\n";
    } else {
      expected += QString::fromUcs4(&c, 1).toStdString();
    }
  }
  // A heading and ten points for each of the eight.
  EXPECT_GE(symbols, 8 * (5 + 10 + 10)) << shown.toStdString();
  EXPECT_NE(expected.find("Deutung f\u00fcr Heinrich Beispiel: Konj Quad Opp Trig Sext"), std::string::npos) << expected;

  Answer("HorSaveDialog", Home.File("deutung.txt"));
  form->findChild<QToolButton*>(QStringLiteral("sbSaveAs"))->click();
  const std::string saved = Win1252ToUtf8(Bytes(Home.File("deutung.txt")));
  EXPECT_EQ(saved.find('?'), std::string::npos) << saved.substr(0, 400);
  EXPECT_EQ(saved, expected);
}

}  // namespace
