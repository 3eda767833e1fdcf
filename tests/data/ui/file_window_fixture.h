#pragma once
// The horoscope-file window in a real main window, with files built record
// by record, the main window's file commands as a script and a details
// window that keeps what it is handed.
#include "calc/horoscope_record.h"
#include "core/julian.h"
#include "core/parameter.h"
#include "core/keep_picture.h"
#include "core/ui/hot_keys.h"
#include "data/aaf_file.h"
#include "data/ui/file_commands.h"
#include "data/ui/file_dialogs.h"
#include "data/ui/file_search.h"
#include "data/ui/file_window_form.h"
#include "shell/main_form_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QListView>
#include <QPointer>
#include <QProcess>

#include <map>

class TScriptedFileCommands : public IFileCommands {
public:
  std::string CopyTarget;
  std::string HitsTarget;
  std::string SaveTarget;
  std::vector<std::string> ChosenFiles;
  bool FilesChosen = false;
  std::vector<std::string> Opened;
  int Charts = 0;
  std::function<void(const std::string&)> OnOpen;

  std::string ExecuteCopyToFileDialog() override { return CopyTarget; }
  std::string ExecuteSearchHitsDialog() override { return HitsTarget; }
  std::string ExecuteSaveToFileDialog() override { return SaveTarget; }
  bool ExecuteSearchFilesDialog(std::vector<std::string>& names) override
  {
    names = ChosenFiles;
    return FilesChosen;
  }
  void OpenRecentFile(const std::string& name) override
  {
    Opened.push_back(name);
    if (OnOpen) OnOpen(name);
  }
  void ChartCommand() override { ++Charts; }
};

// A details window that remembers its notes and their edit flag.
class TNotesDetails : public TFakeDetails {
public:
  std::vector<std::string> Header{"Kopfzeile"};
  std::string NotesText() const override { return Notes; }
  bool IsNotesModified() const override { return NotesModified; }
  std::vector<std::string> GetHeaderLines() const override { return Header; }
  std::vector<std::string> Received;  // display names handed over
  void SetHoroskop(std::unique_ptr<THorBasis> h) override
  {
    Received.push_back(h ? h->DisplayName() : std::string());
    TFakeDetails::SetHoroskop(std::move(h));
  }
};

struct TPerson {
  std::string First;
  std::string Last;
  std::string Place = "Wien";
  std::string Source = {};
  std::string Notes = {};  // long notes of the notes file
  std::array<std::string, 6> Codes{};
  int Year = 1960;
  double Sun = 280.0;
  int Month = 1;
  int Day = 1;
  double Hour = 12.0;   // local time
  double Zone = 1.0;    // hours east of Greenwich
  double Longitude = 16.37;
  double Latitude = 48.21;
  std::string ZoneName = "MEZ";
};

class FileWindowTest : public MainFormTest {
protected:
  FileWindowTest()
  {
    InstallAafFileClass();
    SetFileCommands(&Commands);
  }
  ~FileWindowTest() override
  {
    // Windows go before the commands they call.
    // (The file window takes the details window with it.)
    QList<QPointer<QMdiSubWindow>> windows;
    if (Main)
      for (QMdiSubWindow* w : Area().subWindowList()) windows.push_back(w);
    for (const QPointer<QMdiSubWindow>& w : windows) delete w.data();
    SetFileCommands(nullptr);
  }

  static TARec Rec(const TPerson& p)
  {
    TArecData d;
    d.First = p.First;
    d.Surname = p.Last;
    d.Place = p.Place;
    d.Country = "A";
    d.Zone = p.ZoneName;
    d.Source = p.Source;
    d.Codes = p.Codes;
    d.DayJd = DateToJD(p.Day, p.Month, p.Year, 2);
    d.BirthDayJd = d.DayJd;
    d.LocalYear = p.Year;
    d.LocalMonth = p.Month;
    d.LocalDay = p.Day;
    d.LocalHour = p.Hour;
    d.UtHour = p.Hour - p.Zone;
    d.Longitude = p.Longitude;
    d.Latitude = p.Latitude;
    d.HouseSystem = 1;
    d.Longitudes[0] = p.Sun;
    TARec rec;
    StoreArecData(d, rec);
    return rec;
  }

  // A data file of the persons, with their notes.
  std::string MakeDat(const std::string& name, const std::vector<TPerson>& people)
  {
    const std::string path = name.find('/') == std::string::npos ? Home.File(name) : name;
    std::string bytes;
    for (const TPerson& p : people) {
      const TARec r = Rec(p);
      bytes.append(reinterpret_cast<const char*>(r.Bytes.data()), r.Bytes.size());
    }
    WriteBytes(path, bytes);
    bool notes = false;
    for (const TPerson& p : people) notes = notes || !p.Notes.empty();
    if (notes) {
      auto f = OpenHorDatei(path, 0);
      for (size_t i = 0; i < people.size(); ++i)
        if (!people[i].Notes.empty()) f->StoreNotes(static_cast<int>(i), people[i].Notes, nullptr);
      EXPECT_EQ(f->QuerySave(true), 1);
    }
    return path;
  }

  static std::vector<TPerson> Numbered(int n)
  {
    std::vector<TPerson> people;
    for (int i = 0; i < n; ++i)
      people.push_back({"Vorname" + std::to_string(i), "Name" + std::to_string(i)});
    return people;
  }

  TEditForm* OpenWindow(const std::string& path)
  {
    auto* w = new TEditForm(Area());
    w->Open(path);
    w->resize(700, 400);
    Activate(w);
    return w;
  }

  // The sort command as a user gives it: Alt+F5, a key and the order in the dialog.
  void SortBy(TEditForm* w, int key, bool reverse)
  {
    Dialogs->DialogHandlers["dlgSortOptions"] = [key, reverse](QObject* o) {
      auto* d = static_cast<TdlgSortOptions*>(o);
      d->cbSortKey->setCurrentIndex(key);
      d->rbAbsteigend->setChecked(reverse);
      d->rbAufsteigend->setChecked(!reverse);
      return d->TryAccept() ? QDialog::Accepted : QDialog::Rejected;
    };
    Key(w, Qt::Key_F5, Qt::AltModifier);
  }

  static std::vector<std::string> Surnames(CHorDatei& f)
  {
    std::vector<std::string> out;
    for (int n = 0; n <= f.LastPosition(); ++n) out.push_back(f.GetName(n));
    return out;
  }

  // What the user finds on opening a file: each record's surname and notes.
  static std::vector<std::pair<std::string, std::string>> NamesAndNotes(const std::string& path)
  {
    std::vector<std::pair<std::string, std::string>> out;
    std::unique_ptr<CHorDatei> f = OpenHorDatei(path, omOpen);
    if (!f) return {{"<not opened>", ""}};
    for (int n = 0; n <= f->LastPosition(); ++n) {
      std::string memo;
      f->LoadNotes(n, memo);
      out.emplace_back(f->GetName(n), memo);
    }
    return out;
  }

  // A data file of persons "Alt<i>" with long notes on every step-th from
  // the first, as it stands on the disk, to be put back between tries.
  struct TOldPair {
    std::string Path;
    std::string NotesPath;
    std::string Dat;
    std::string Notes;
    std::vector<std::pair<std::string, std::string>> View;
    void PutBack() const
    {
      WriteBytes(Path, Dat);
      WriteBytes(NotesPath, Notes);
    }
  };
  TOldPair MakeOldPair(const std::string& name, int count, int first, int step)
  {
    std::vector<TPerson> olds = Numbered(count);
    for (int i = 0; i < count; ++i) olds[i].Last = "Alt" + std::to_string(i);
    for (int i = first; i < count; i += step)
      olds[i].Notes = "Alte Notiz " + std::to_string(i) + ", lang genug für die Notizdatei";
    TOldPair pair;
    pair.Path = MakeDat(name, olds);
    pair.NotesPath = Home.File(QFileInfo(QString::fromStdString(name)).completeBaseName().toStdString() + ".NTZ");
    pair.Dat = ReadBytes(pair.Path);
    pair.Notes = ReadBytes(pair.NotesPath);
    pair.View = NamesAndNotes(pair.Path);
    return pair;
  }

  static std::vector<int> Marked(CHorDatei& f)
  {
    std::vector<int> out;
    for (int n = 0; n <= f.LastPosition(); ++n)
      if (f.TestState(n, hsMarked)) out.push_back(n);
    return out;
  }

  int MessagesKept_ = 0;

  // The messages shown so far, and forgets them. With DALVOS_PICTURES each
  // is kept as a picture, named after the test.
  std::vector<std::string> TakeMessages()
  {
    std::vector<std::string> out;
    for (const TMessageLayout& m : Dialogs->Messages) {
      out.push_back(m.Message);
      KeepPicture(m, QStringLiteral("%1-%2").arg(testing::UnitTest::GetInstance()->current_test_info()->name())
                         .arg(++MessagesKept_));
    }
    Dialogs->Messages.clear();
    return out;
  }

  // The search dialog as the user fills it in: shown, the page's tab
  // clicked, the text typed over what stands there (text and formula page), the field chosen by
  // keys, the check box and the radio buttons clicked, OK clicked. The
  // dialog's answer: accepted, or rejected where OK left it open.
  struct TShownSearch {
    int Page = 0;
    std::string Text;  // the search text, or the free formula
    int Field = -1;    // the text page's field, -1 as it stands
    int CaseSensitive = -1;
    int In = 0;
    int Hits = 0;
  };
  static int FillSearchDialog(TdlgRecherche& d, const TShownSearch& s)
  {
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    QTabBar* tabs = d.Pages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(s.Page).center());
    EXPECT_EQ(d.Pages->currentIndex(), s.Page);
    QLineEdit* edit = s.Page == 2 ? d.cbFreieFormel->lineEdit() : d.edSuchtext;
    if (s.Page == 0 && s.Field >= 0) {
      d.cbSuchfeld->setFocus();
      QTest::keyClick(d.cbSuchfeld, Qt::Key_Home);
      for (int i = 0; i < s.Field; ++i) QTest::keyClick(d.cbSuchfeld, Qt::Key_Down);
      EXPECT_EQ(d.cbSuchfeld->currentIndex(), s.Field);
    }
    if (s.Page == 2 || (s.Page == 0 && edit->isEnabled())) {
      QTest::mouseClick(edit, Qt::LeftButton);
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      TypeText(edit, QString::fromStdString(s.Text));
      EXPECT_EQ(edit->text().toStdString(), s.Text);
    }
    if (s.CaseSensitive >= 0 && d.ckCase->isChecked() != (s.CaseSensitive != 0)) ClickButton(d.ckCase);
    ClickButton(d.rbIn[s.In]);
    ClickButton(d.rbHit[s.Hits]);
    EXPECT_TRUE(d.rbIn[s.In]->isChecked());
    EXPECT_TRUE(d.rbHit[s.Hits]->isChecked());
    QTest::mouseClick(d.btOk, Qt::LeftButton);
    QApplication::processEvents();
    return d.result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
  }
  // Typed key by key; a letter beyond ASCII (an umlaut) as the key event
  // that carries it, a line break as Enter.
  static void TypeText(QWidget* w, const QString& text)
  {
    for (const QChar c : text) {
      if (c == QLatin1Char('\n')) QTest::keyClick(w, Qt::Key_Return);
      else if (c.unicode() < 128) QTest::keyClick(w, c.toLatin1());
      else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
  // A check box or radio button clicked on its box.
  static void ClickButton(QAbstractButton* b)
  {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->height() / 2, b->height() / 2));
  }
  void ScriptSearchDialog(const TShownSearch& s)
  {
    Dialogs->DialogHandlers["dlgRecherche"] = [s](QObject* o) {
      return FillSearchDialog(*static_cast<TdlgRecherche*>(o), s);
    };
  }

  static void Key(TEditForm* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
  {
    w->List()->setFocus();
    QTest::keyClick(w->List(), key, mods);
    QApplication::processEvents();
  }

  // Dark pixels in a rectangle of an image.
  static int Ink(const QImage& image, const QRect& r)
  {
    int n = 0;
    const QRect c = r.intersected(image.rect());
    for (int y = c.top(); y <= c.bottom(); ++y)
      for (int x = c.left(); x <= c.right(); ++x)
        if (qGray(image.pixel(x, y)) < 110) ++n;
    return n;
  }

  // Entry n as the list draws it.
  static QImage DrawEntry(TEditForm* w, int n, bool selected)
  {
    QImage image(1400, w->ItemHeight(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    w->DrawItem(painter, QRect(0, 0, image.width(), image.height()), n, selected);
    return image;
  }

  TCanvasFont ListFont(TEditForm* w) { return w->ListFont(); }

  TScriptedFileCommands Commands;
};
