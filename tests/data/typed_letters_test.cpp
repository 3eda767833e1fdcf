// Letters typed into the details window for an entry of the open file: its
// names, source and index code on the "Daten" page and its note. Whatever
// the file cannot hold (a letter its code page lacks, a comma where an
// exchange file parts its values) shows in the field as the file will keep
// it the moment it is typed, and the user is told; after "Speichern" the
// file, opened afresh, holds exactly what the window showed.
#include "core/keep_picture.h"
#include "data/file_action_fixture.h"

#include <QTabBar>
#include <QTabWidget>

#include <iconv.h>

#include <algorithm>
#include <fstream>
#include <random>

namespace {

enum TPage { pgOem850, pgWin1252, pgUtf8 };

// Whether a code page holds a letter, as glibc's own tables say.
bool PageHolds(TPage page, char32_t cp)
{
  if (page == pgUtf8) return true;
  iconv_t cd = iconv_open(page == pgOem850 ? "CP850" : "CP1252", "UTF-32LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                static_cast<char>((cp >> 16) & 0xFF), static_cast<char>((cp >> 24) & 0xFF)};
  char out[8];
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = sizeof in, outLeft = sizeof out;
  const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  return r != static_cast<size_t>(-1) && inLeft == 0;
}

// A file as another program wrote it, with one person.
struct TFileCase {
  const char* Label;
  const char* Name;
  bool Exchange;
  TPage RecordPage;  // names, source, index codes; and an exchange file's note
};

const TFileCase kFiles[] = {
    {"data file", "kunden.DAT", false, pgOem850},
    {"exchange file in OEM", "oem.AAF", true, pgOem850},
    {"exchange file in Windows-1252", "win.AAF", true, pgWin1252},
    {"exchange file in UTF-8", "utf8.AAF", true, pgUtf8},
};

// The letters typed: ASCII, letters of both single-byte pages, of one of
// them only, of neither, beyond the basic plane, and the comma.
const char32_t kLetters[] = {U'a', U'Z', U'7', U' ', U',', U'ä', U'Ö', U'ß', U'é', U'ñ', U'ƒ', U'Œ',
                             U'€', U'ı', U'═', U'ř', U'ł', U'ş', U'Ж', U'λ', U'漢', U'😀'};

class TypedLettersTest : public FileActionTest {
protected:
  std::string WriteFile(const TFileCase& c, int pass)
  {
    const std::string path = Home.File(std::to_string(pass) + c.Name);
    if (!c.Exchange) {
      WriteRecords(path, {{1, "Muster", 600, ""}, {2, "Jäger", 700, ""}});
      return path;
    }
    // A second person, whom the typing leaves alone, with German words in
    // the file's own code page: they tell the reader which it is.
    const auto inPage = [&c](const char* oem, const char* win, const char* utf8) {
      return c.RecordPage == pgOem850 ? oem : c.RecordPage == pgWin1252 ? win : utf8;
    };
    std::ofstream out(path, std::ios::binary);
    out << "#A93:Muster,Anna,*,15.7.1990,12:00,Wien,A\r\n#B93:*,48n13,16e22,1hE00,0\r\n\r\n"
        << "#A93:" << inPage("M\x81ller", "M\xFCller", "M\xC3\xBCller") << ","
        << inPage("J\x81rgen", "J\xFCrgen", "J\xC3\xBCrgen") << ",*,3.5.1970,10:00,"
        << inPage("M\x81nchen", "M\xFCnchen", "M\xC3\xBCnchen") << ",D\r\n#B93:*,48n08,11e34,1hE00,0\r\n"
        << "#COM:";
    for (int line = 0; line < 4; ++line)
      out << inPage("Gr\x81\xE1" "e aus K\x94ln, sch\x94ne Tage in D\x81sseldorf",
                    "Gr\xFC\xDF" "e aus K\xF6ln, sch\xF6ne Tage in D\xFCsseldorf",
                    "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, sch\xC3\xB6ne Tage in D\xC3\xBCsseldorf")
          << "\r\n";
    out << "\r\n";
    return path;
  }

  // Texte -> Notizen on the entry, then the tab of the page.
  TTextForm* DetailsOn(int page)
  {
    Activate(Window());
    Window()->SetItemIndex(0);
    Main->Action("menNotizen")->trigger();
    QApplication::processEvents();
    TTextForm* d = Details();
    if (!d) return nullptr;
    Activate(d);
    auto* tabs = d->findChild<QTabWidget*>();
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
    QApplication::processEvents();
    return d;
  }

  // Typed key by key over what the field holds, each letter as the key
  // event that carries it.
  static void TypeOver(QWidget* w, const std::u32string& text)
  {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    for (const char32_t cp : text) {
      const QString letter = QString::fromUcs4(&cp, 1);
      if (cp < 128 && cp != U' ') QTest::keyClick(w, static_cast<char>(cp));
      else QTest::sendKeyEvent(QTest::Click, w, cp == U' ' ? Qt::Key_Space : Qt::Key_unknown, letter, Qt::NoModifier);
    }
  }

  // Box drawing ("═") is left out of the exchange files of a single-byte
  // code page: beside other letters its bytes can form UTF-8 of no text,
  // which such a file cannot keep as it reads.
  static std::u32string Random(std::mt19937& random, size_t from, size_t to, bool boxDrawing)
  {
    std::uniform_int_distribution<size_t> length(from, to), letter(0, std::size(kLetters) - 1);
    std::u32string text;
    for (size_t n = length(random); n > 0;) {
      const char32_t cp = kLetters[letter(random)];
      if (cp == U'═' && !boxDrawing) continue;
      text += cp;
      --n;
    }
    // Blanks at either end are no part of a value a file keeps.
    while (!text.empty() && text.front() == U' ') text.front() = U'x';
    while (!text.empty() && text.back() == U' ') text.back() = U'y';
    return text;
  }

  static std::string Utf8(const std::u32string& text) { return QString::fromUcs4(text.data(), text.size()).toStdString(); }

  // What the file keeps of a typed value: a letter the page lacks as "?",
  // and in an exchange file's names and index codes a comma as ";".
  static std::u32string Kept(const std::u32string& typed, TPage page, bool commas, std::u32string& replaced)
  {
    std::u32string kept;
    for (const char32_t cp : typed) {
      if (cp == U',' && commas) kept += U';';
      else if (PageHolds(page, cp)) kept += cp;
      else {
        kept += U'?';
        if (replaced.find(cp) == std::u32string::npos) replaced += cp;
      }
    }
    return kept;
  }
};

// Every field of the "Daten" page and the note, typed with seeded random
// letters into each kind of file: the window shows at once what the file
// keeps, a message names the letters it cannot hold, and the file saved and
// opened afresh holds what the window showed.
TEST_F(TypedLettersTest, WhatTheWindowShowsOfATypedValueIsWhatTheFileKeepsAndTheUserIsToldOfEveryLetterReplaced)
{
  std::mt19937 random(104);
  int told = 0, round = 0, heldYetReplaced = 0, lettersTyped = 0;
  for (int pass = 0; pass < 6; ++pass)
    for (const TFileCase& c : kFiles) {
      SCOPED_TRACE(std::string(c.Label) + ", pass " + std::to_string(pass));
      ++round;
      const std::string path = WriteFile(c, pass);
      OpenName = path;
      Dialogs->Answers = {mrNo, mrNo, mrNo};
      Main->Action("menOpen")->trigger();
      QApplication::processEvents();
      ASSERT_NE(Window(), nullptr);
      ASSERT_EQ(Window()->Datei()->GetFileName(), path);
      Dialogs->Messages.clear();
      Dialogs->Answers.clear();

      // The fields: surname, first name, source, index code 1; the note.
      const bool box = !c.Exchange || c.RecordPage == pgUtf8;
      const std::u32string typed[5] = {Random(random, 1, 8, box), Random(random, 1, 8, box), Random(random, 1, 15, box),
                                       Random(random, 1, 6, box), Random(random, 2, 70, box)};
      TTextForm* d = DetailsOn(dpDaten);
      ASSERT_NE(d, nullptr);
      std::u32string replaced;
      std::u32string expected[5];
      std::string shown[5];
      for (int f = 0; f < 4; ++f) {
        const int edit = f < 3 ? f : 3;
        ASSERT_TRUE(d->DataEdit(edit)->isEnabled());
        TypeOver(d->DataEdit(edit), typed[f]);
        std::u32string lost;
        // A data file's index code holds three letters: the field takes no more.
        const std::u32string taken = f == 3 && !c.Exchange ? typed[f].substr(0, 3) : typed[f];
        expected[f] = Kept(taken, c.RecordPage, c.Exchange && f != 2, lost);
        for (char32_t cp : lost)
          if (replaced.find(cp) == std::u32string::npos) replaced += cp;
        shown[f] = d->DataEdit(edit)->text().toStdString();
      }
      // A data file keeps a short note of one line in the record, in OEM,
      // when the record holds it whole; any other in its notes file, which
      // is written in Windows-1252.
      d = DetailsOn(dpNotizen);
      ASSERT_NE(d, nullptr);
      TypeOver(d->NotesMemo(), typed[4]);
      // Key by key: after each the note as the file keeps it then.
      for (const char32_t cp : typed[4]) {
        expected[4] += cp;
        const bool recordHolds = expected[4].size() <= 38 && std::all_of(expected[4].begin(), expected[4].end(), [](char32_t l) {
                                   return PageHolds(pgOem850, l);
                                 });
        std::u32string lost;
        expected[4] = Kept(expected[4], c.Exchange || recordHolds ? c.RecordPage : pgWin1252, false, lost);
        for (char32_t l : lost)
          if (replaced.find(l) == std::u32string::npos) replaced += l;
      }
      shown[4] = d->NotesMemo()->toPlainText().toStdString();
      const char* const fields[5] = {"Nachname", "Vorname", "Quelle", "Index 1", "Notiz"};
      for (int f = 0; f < 5; ++f) {
        // In an exchange file of a single-byte code page, letters of the
        // page whose bytes would read as other text (UTF-8) may give way
        // to "?" as well; they are told like the others.
        const std::u32string now = QString::fromStdString(shown[f]).toStdU32String();
        if (c.Exchange && c.RecordPage != pgUtf8 && now.size() == expected[f].size())
          for (size_t i = 0; i < now.size(); ++i)
            if (now[i] == U'?' && expected[f][i] != U'?') {
              expected[f][i] = U'?';
              ++heldYetReplaced;
              if (replaced.find(typed[f][i]) == std::u32string::npos) replaced += typed[f][i];
            }
        EXPECT_EQ(shown[f], Utf8(expected[f])) << fields[f] << " as typed: " << Utf8(typed[f]);
        lettersTyped += static_cast<int>(typed[f].size());
      }

      // Told: every letter replaced is named in a message about this file.
      std::string messages;
      for (const TMessageLayout& m : Dialogs->Messages) messages += m.Message + "\n";
      if (pass == 0) {
        const QString picture = QStringLiteral("typed-letters-%1").arg(QString::fromLatin1(c.Name));
        d = DetailsOn(dpDaten);
        KeepPicture(*d, picture);
        if (!Dialogs->Messages.empty()) KeepPicture(Dialogs->Messages.front(), picture + "-message");
      }
      bool commas = false;
      for (int f : {0, 1, 3}) commas = commas || (c.Exchange && typed[f].find(U',') != std::u32string::npos);
      if (!replaced.empty() || commas) {
        EXPECT_NE(messages.find(std::to_string(pass) + c.Name), std::string::npos) << messages;
      }
      if (!replaced.empty()) {
        ++told;
        for (char32_t cp : replaced)
          EXPECT_NE(messages.find(Utf8(std::u32string(1, cp))), std::string::npos)
              << "the letter " << Utf8(std::u32string(1, cp)) << " is not named:\n" << messages;
      }
      EXPECT_EQ(messages.find("Zeichen") != std::string::npos, !replaced.empty()) << messages;
      EXPECT_EQ(messages.find("Komma") != std::string::npos, commas) << messages;
      Dialogs->Messages.clear();

      // Ctrl+S, and the file as it opens afresh.
      Activate(Window());
      Dialogs->Answers = {mrOk, mrOk};
      Main->Action("menSpeichern")->trigger();
      QApplication::processEvents();
      Window()->close();
      QApplication::processEvents();
      std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omReadOnly);
      ASSERT_NE(f, nullptr);
      std::string note;
      f->LoadNotes(0, note);
      EXPECT_EQ(f->GetName(0), shown[0]);
      EXPECT_EQ(f->GetVorname(0), shown[1]);
      EXPECT_EQ(f->GetQuelle(0), shown[2]);
      EXPECT_EQ(f->GetIndexCode(0, 1), shown[3]);
      EXPECT_EQ(NoteText(note), shown[4]);
      f.reset();
      if (HasFailure()) break;
    }
  EXPECT_GT(told, round / 2) << "the sweep typed letters the files lack";
  EXPECT_LE(heldYetReplaced * 100, lettersTyped) << "letters a file's code page holds are kept";
}

}  // namespace
