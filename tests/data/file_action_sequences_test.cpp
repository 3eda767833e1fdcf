// Seeded random sequences of what a user does to horoscope files, each step
// checked against a plain model of the records and notes the user expects:
// append, store over a record, delete, move, sort, a note, save, "Speichern
// unter" as a data file and as an exchange file, "Markierte kopieren"
// appending and overwriting, opening a file again or another one, and
// horoscopes held open the way chart windows hold them, stored and noted
// while the file changes under them.
//
// Everything goes through the program's own windows and commands: the file
// window, the main window's file commands, "Horoskop sichern" as shown, the
// details window's notes page, and stand-in chart windows that keep the
// horoscope the main window hands them.
//
// Each step runs in three parts (the model's expectation, the user's
// action, the check). A second run of the same sequences makes one write of
// each step fail: such a step must leave every file either as the model had
// it before the step or as it has it after, and a step that did not happen
// is told to the user in one message.
#include "calc/horoscope_list.h"
#include "data/dat_file.h"
#include "data/ui/file_window_fixture.h"
#include "data/ui/save_horoscope_dialog.h"
#include "details/text_form.h"

#include "shell/file_dialog.h"

#include "disk_full.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QFileInfo>
#include <QPlainTextEdit>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

namespace {

// 1 January 1970, 0h UT.
constexpr double kJd1970 = 2440587.5;
// The moment of a person: minutes after 0h UT of that day.
double JdOf(int minutes) { return kJd1970 + minutes / 1440.0; }

// A note as the user reads it. An exchange file's record ends in an empty
// line, which reading adds to its last value: a note read back from such a
// file ends in a line break that the user did not type.
std::string NoteText(std::string note)
{
  while (!note.empty() && (note.back() == '\r' || note.back() == '\n')) note.pop_back();
  return note;
}

// --- the model ---------------------------------------------------------------------

struct TRecord {
  int Uid = 0;  // the record as the user knows it
  std::string Name;  // surname; every person's first name is "Vorname"
  int Minutes = 0;
  std::string Note;
  bool operator==(const TRecord& o) const { return Name == o.Name && Minutes == o.Minutes && Note == o.Note; }
};

struct TFileModel {
  std::vector<TRecord> Records;  // as last saved
  // False once unsaved changes of the file were dropped by a change of
  // format: what then stands in it is not the user's saved state.
  bool Known = true;
};

// A horoscope held open: taken from a record of a file and kept.
struct THeld {
  std::string File;
  int Uid = 0;  // 0: never held, or stored while its record was gone
  std::string Name;
  int Minutes = 0;
};

struct TModel {
  std::map<std::string, TFileModel> Files;  // by full name
  std::string Open;                          // the file in the window
  std::vector<TRecord> Window;               // what the open file holds, unsaved changes included
  THeld Held[2];
  int NextUid = 1;
  // The open file was changed since it was last saved.
  bool Dirty = false;

  int IndexOf(int uid) const
  {
    for (size_t i = 0; i < Window.size(); ++i)
      if (Window[i].Uid == uid) return static_cast<int>(i);
    return -1;
  }
  // A person stored over a record of the open file: the charts of another
  // person taken from it have no record any more (all but the one stored).
  void PersonStoredOver(int uid, const std::string& name, int storing)
  {
    for (int i = 0; i < 2; ++i)
      if (i != storing && Held[i].File == Open && Held[i].Uid == uid && Held[i].Name != name) Held[i].Uid = 0;
  }
  // The record of a held horoscope in the open file; -1 when it has none there.
  int OwnRecord(const THeld& h) const { return h.Uid != 0 && h.File == Open ? IndexOf(h.Uid) : -1; }
};

std::string Describe(const std::vector<TRecord>& records)
{
  std::string out;
  for (const TRecord& r : records) out += "  " + r.Name + " " + std::to_string(r.Minutes) + " \"" + r.Note + "\"\n";
  return out;
}

// --- the test ------------------------------------------------------------------------

class FileActionSequencesTest : public FileWindowTest {
protected:
  FileActionSequencesTest()
  {
    // "Horoskop sichern" as the program shows it.
    SaveHoroscopeDialogFactory() = nullptr;
    InstallFileWindow();
    Dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [this](QObject* o) {
      auto* d = static_cast<TdlgHoroskopSpeichern*>(o);
      d->show();
      if (SaveAction) SaveAction(d);
      const int r = d->result();
      d->hide();
      return r;
    };
    Dialogs->DialogHandlers["HorSaveDialog"] = [this](QObject*) {
      Main->SaveDialog()->FileName = QString::fromStdString(SaveAsName);
      return 1;
    };
    Dialogs->DialogHandlers["HorOpenDialog"] = [this](QObject*) {
      Main->OpenDialog()->FileName = QString::fromStdString(OpenName);
      return 1;
    };
  }

  // --- the program's side ---

  TEditForm* Window() { return dynamic_cast<TEditForm*>(Main->FindChildWindow(fcActiveOrLast, ckFile)); }
  TTextForm* Details() { return dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails)); }

  static std::unique_ptr<THorBasis> NewPerson(const std::string& name, int minutes)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Vorname", name);
    h->GetOrt().SetLongitude(16.37);
    h->GetOrt().SetLatitude(48.21);
    h->GetOrt().SetName("Wien");
    h->GetTime().SetJulianDay(JdOf(minutes));
    h->RecomputePlanets(255);
    h->SetStored(0);
    return h;
  }
  static void SetMinutes(THorBasis& h, int minutes)
  {
    h.GetTime().SetJulianDay(JdOf(minutes));
    h.RecomputePlanets(255);
    h.SetStored(0);
  }

  // The file window's current entry taken as the main window takes it (F9).
  std::unique_ptr<THorBasis> TakeEntry(int k)
  {
    TEditForm* w = Window();
    Activate(w);
    w->SetItemIndex(k);
    IChildWindow* source = w;
    return Main->CurrentHoroscopeCopy(source);
  }

  // The marks of the entries, set with F7.
  void MarkWithF7(const std::vector<int>& rows)
  {
    TEditForm* w = Window();
    Activate(w);
    for (int k : rows) {
      w->SetItemIndex(k);
      Key(w, Qt::Key_F7);
    }
  }

  // The records of a file object as the user finds them: name, moment, notes.
  static std::string Diff(CHorDatei& f, const std::vector<TRecord>& want)
  {
    std::ostringstream out;
    if (f.Count() != static_cast<int>(want.size())) out << "count " << f.Count() << " instead of " << want.size() << "\n";
    for (int n = 0; n < std::min<int>(f.Count(), static_cast<int>(want.size())); ++n) {
      const TRecord& r = want[static_cast<size_t>(n)];
      std::unique_ptr<THorBasis> h = f.GetHoroscope(n);
      std::string memo;
      f.LoadNotes(n, memo);
      const std::string name = f.GetFullName(n);
      const double jd = h ? h->GetTime().GetJulianDay() : 0;
      memo = NoteText(memo);
      if (name != "Vorname " + r.Name || std::fabs(jd - JdOf(r.Minutes)) > 1.0 / 86400 || memo != r.Note)
        out << "record " << n << ": \"" << name << "\" " << (jd - kJd1970) * 1440 << " \"" << memo
            << "\" instead of " << r.Name << " " << r.Minutes << " \"" << r.Note << "\"\n";
    }
    if (!out.str().empty()) out << "expected:\n" << Describe(want);
    return out.str();
  }
  static std::string DiffOnDisk(const std::string& name, const std::vector<TRecord>& want)
  {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omReadOnly);
    if (!f) return name + " cannot be read\n";
    const std::string d = Diff(*f, want);
    return d.empty() ? d : name + " on the disk:\n" + d;
  }
  // The open file as the window has it, and every file the step wrote.
  std::string Check(const TModel& m, const std::vector<std::string>& written)
  {
    std::string out;
    TEditForm* w = Window();
    if (!w || !w->Datei()) return "no file window\n";
    if (!SameHoroscopeFile(w->Datei()->GetFileName(), m.Open)) out += "window shows " + w->Datei()->GetFileName() + "\n";
    if (const std::string d = Diff(*w->Datei(), m.Window); !d.empty()) out += "window:\n" + d;
    if (w->List()->model()->rowCount() != static_cast<int>(m.Window.size())) out += "list rows differ\n";
    for (const std::string& name : written) {
      const auto it = m.Files.find(name);
      if (it != m.Files.end() && it->second.Known) out += DiffOnDisk(name, it->second.Records);
    }
    return out;
  }

  // --- one run ---

  // A run with failing writes: Arm is called before each step's action
  // with its number and kind and arms a fault for it; Struck, after the
  // action, tells whether the fault struck, and disarms it.
  struct TFaultPlan {
    std::function<void(int step, const std::string& kind)> Arm;
    std::function<bool()> Struck;
  };

  void Run(unsigned seed, int steps, const TFaultPlan& plan = {});

  // A message that tells of a failed write in the program's own words
  // names the full disk, or what of the replace failed; no text of the
  // system's stands in it.
  static bool IsGermanNotice(const std::string& message)
  {
    for (const char* english : {"No space", "denied", "rror", "ailed", "annot", "Unknown", "No such"})
      if (message.find(english) != std::string::npos) return false;
    return message.find(NoSpaceText()) != std::string::npos || message.find(" nicht ") != std::string::npos;
  }

  // The next seed starts with fresh files and windows.
  void Restart()
  {
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    for (const char* name : {"haupt.DAT", "haupt.NTZ", "ziel.DAT", "ziel.NTZ", "ziel.AAF", "kopie.DAT", "kopie.NTZ",
                             "kopie.AAF"})
      QFile::remove(QString::fromStdString(Home.File(name)));
  }

  std::function<void(TdlgHoroskopSpeichern*)> SaveAction;
  std::string SaveAsName;
  std::string OpenName;
};

void FileActionSequencesTest::Run(unsigned seed, int steps, const TFaultPlan& plan)
{
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(std::max(1, n))); };
  const auto chance = [&](int percent) { return pick(100) < percent; };
  // A note typed at a step: a short one stands in its record, a longer one
  // in the notes file (of a data file).
  const auto NoteOf = [&](const std::string& whose, int step) {
    std::string text = "Notiz für " + whose + ", Schritt " + std::to_string(step);
    if (chance(50)) text += ": geändert, weil die Geburtsurkunde eine andere Zeit nennt als die Mutter";
    return text;
  };

  const std::string main = Home.File("haupt.DAT");
  const std::vector<std::string> others = {Home.File("ziel.DAT"), Home.File("ziel.AAF"), Home.File("kopie.DAT"),
                                           Home.File("kopie.AAF")};
  TModel m;
  {
    for (int i = 0; i < 6; ++i) {
      TRecord r{m.NextUid++, "P" + std::to_string(1000 + i), 60 * (i + 3), i % 2 ? "Notiz " + std::to_string(i) : ""};
      m.Window.push_back(r);
    }
    // Written as the user would: appended one by one and saved.
    auto f = OpenHorDatei(main, omCreate);
    ASSERT_NE(f, nullptr);
    for (const TRecord& r : m.Window) {
      auto h = NewPerson(r.Name, r.Minutes);
      h->LongNote = r.Note;
      ASSERT_TRUE(f->Append(*h));
      h->SetStored(1);
    }
    ASSERT_EQ(f->QuerySave(true), 1);
  }
  m.Files[main] = {m.Window, true};
  m.Open = main;
  TEditForm* start = OpenWindow(main);
  ASSERT_NE(start, nullptr);
  TFakeChart* charts[2] = {Add<TFakeChart>("Horoskop : 1"), Add<TFakeChart>("Horoskop : 2")};

  // Every file of the run, notes included.
  std::vector<std::string> files;
  for (const std::string& name : others) files.push_back(name);
  files.push_back(main);
  for (const std::string& name : std::vector<std::string>(files))
    if (QFileInfo(QString::fromStdString(name)).suffix() == "DAT") files.push_back(ChangeExtension(name, ".NTZ"));
  const auto Bytes = [](const std::string& name) {
    return QFileInfo::exists(QString::fromStdString(name)) ? ReadBytes(name) : std::string("(keine Datei)");
  };

  std::vector<std::string> log;
  const auto failure = [&](int step, const std::string& what) {
    std::string text = "seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " + what + "\nsteps:\n";
    for (size_t i = log.size() > 15 ? log.size() - 15 : 0; i < log.size(); ++i) text += "  " + log[i] + "\n";
    return text;
  };

  for (int step = 0; step < steps; ++step) {
    TModel next = m;
    std::vector<std::string> written;
    std::function<void()> act;
    std::string kind;
    bool saves = false;
    const int n = static_cast<int>(m.Window.size());
    TEditForm* w = Window();
    ASSERT_NE(w, nullptr);
    int roll = pick(100);
    // Past 20 records appends turn into deletions; an empty file gets one.
    if (n >= 20 && roll < 12) roll = 30;

    if (n == 0 || roll < 12) {
      kind = "append";
      const TRecord r{next.NextUid++, "P" + std::to_string(2000 + step), pick(1440), ""};
      next.Window.push_back(r);
      act = [&, r] {
        auto h = NewPerson(r.Name, r.Minutes);
        SaveAction = [](TdlgHoroskopSpeichern* d) { d->btYes->click(); };
        Activate(Window());
        Main->AskSaveHoroscope(*h, false);
      };
    } else if (roll < 24) {
      // The entry's data changed in the entry dialog, stored over its own
      // record with Alt+F2, or over a record whose number the user types.
      const int k = pick(n);
      const int j = chance(70) ? k : pick(n + 1);
      const int minutes = pick(1440);
      kind = "store " + std::to_string(k) + " over " + std::to_string(j);
      const TRecord from = m.Window[static_cast<size_t>(k)];
      if (j >= n) {
        next.Window.push_back({next.NextUid++, from.Name, minutes, from.Note});
      } else {
        TRecord& to = next.Window[static_cast<size_t>(j)];
        next.PersonStoredOver(to.Uid, from.Name, -1);
        to = {to.Uid, from.Name, minutes, j == k ? to.Note : from.Note};
      }
      act = [&, k, j, minutes, n] {
        std::unique_ptr<THorBasis> h = TakeEntry(k);
        ASSERT_NE(h, nullptr);
        SetMinutes(*h, minutes);
        SaveAction = [k, j, n, step](TdlgHoroskopSpeichern* d) {
          if (j == k) {
            EXPECT_EQ(d->edPos->text().toStdString(), std::to_string(k)) << "step " << step;
            QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
          } else {
            d->rbFilePos->click();
            d->edPos->setText(QString::number(j >= n ? 90 : j));
            d->PositionLeft();
            d->btYes->click();
          }
        };
        Main->AskSaveHoroscope(*h, false);
      };
    } else if (roll < 36) {
      std::vector<int> rows;
      if (chance(50)) rows.push_back(pick(n));
      else
        for (int i = 0; i < n; ++i)
          if (chance(25)) rows.push_back(i);
      if (rows.empty()) rows.push_back(pick(n));
      const bool single = rows.size() == 1 && chance(50);
      kind = std::string(single ? "delete current" : "delete marked");
      for (int r : rows) kind += " " + std::to_string(r);
      for (auto it = rows.rbegin(); it != rows.rend(); ++it) next.Window.erase(next.Window.begin() + *it);
      act = [&, rows, single] {
        if (single) {
          Activate(Window());
          Window()->SetItemIndex(rows[0]);
        } else {
          MarkWithF7(rows);
        }
        Dialogs->Answers = {mrYes};
        Window()->InDatei(false);
      };
    } else if (roll < 43) {
      std::vector<int> rows;
      for (int i = 0; i < n; ++i)
        if (chance(30)) rows.push_back(i);
      if (rows.empty()) rows.push_back(pick(n));
      const int c = pick(n);
      kind = "move to " + std::to_string(c) + ":";
      for (int r : rows) kind += " " + std::to_string(r);
      std::vector<TRecord> moved;
      for (int i = 0; i < c; ++i)
        if (!std::count(rows.begin(), rows.end(), i)) moved.push_back(m.Window[static_cast<size_t>(i)]);
      for (int r : rows) moved.push_back(m.Window[static_cast<size_t>(r)]);
      for (int i = c; i < n; ++i)
        if (!std::count(rows.begin(), rows.end(), i)) moved.push_back(m.Window[static_cast<size_t>(i)]);
      next.Window = moved;
      act = [&, rows, c] {
        MarkWithF7(rows);
        Window()->SetItemIndex(c);
        Key(Window(), Qt::Key_F8, Qt::AltModifier);
      };
    } else if (roll < 49) {
      const bool descending = chance(50);
      kind = descending ? "sort by surname descending" : "sort by surname";
      std::stable_sort(next.Window.begin(), next.Window.end(), [descending](const TRecord& a, const TRecord& b) {
        const auto ka = std::tie(a.Name, a.Minutes), kb = std::tie(b.Name, b.Minutes);
        return descending ? kb < ka : ka < kb;
      });
      act = [&, descending] {
        Activate(Window());
        SortBy(Window(), 2, descending);
      };
    } else if (roll < 59) {
      // Typed in the details window's notes for the current entry.
      const int k = pick(n);
      const std::string text = chance(15) ? std::string() : NoteOf(m.Window[static_cast<size_t>(k)].Name, step);
      kind = "note " + std::to_string(k);
      next.Window[static_cast<size_t>(k)].Note = text;
      const TRecord shown = m.Window[static_cast<size_t>(k)];
      act = [&, k, text, shown, step] {
        if (!Details()) {
          Activate(Window());
          Main->ShowDetailsPage(dpNotizen);
        }
        TTextForm* d = Details();
        ASSERT_NE(d, nullptr);
        Activate(Window());
        Window()->SetItemIndex(k);
        ASSERT_NE(d->Horoscope(), nullptr);
        EXPECT_EQ(d->Horoscope()->DisplayName(), "Vorname " + shown.Name) << "step " << step;
        EXPECT_EQ(NoteText(d->NotesMemo()->toPlainText().toStdString()), shown.Note) << "step " << step;
        Activate(d);
        d->NotesMemo()->setPlainText(QString::fromStdString(text));
        d->NotesMemo()->document()->setModified(true);
        Activate(Window());
      };
    } else if (roll < 65) {
      kind = "save";
      saves = true;
      next.Files[m.Open] = {m.Window, true};
      written.push_back(m.Open);
      act = [&] {
        Activate(Window());
        Main->Action("menSpeichern")->trigger();
      };
    } else if (roll < 70) {
      std::vector<std::string> targets;
      for (const std::string& o : others)
        if (o != m.Open) targets.push_back(o);
      const std::string target = targets[static_cast<size_t>(pick(static_cast<int>(targets.size())))];
      const bool sameKind = QFileInfo(QString::fromStdString(target)).suffix() ==
                            QFileInfo(QString::fromStdString(m.Open)).suffix();
      kind = "save as " + QFileInfo(QString::fromStdString(target)).fileName().toStdString();
      saves = true;
      // The same format saves the file first; another leaves its unsaved
      // changes behind.
      if (sameKind) next.Files[m.Open] = {m.Window, true};
      else if (m.Dirty) next.Files[m.Open].Known = false;
      next.Files[target] = {m.Window, true};
      for (THeld& h : next.Held) {
        if (h.File == target) h.Uid = 0;
        if (h.File == m.Open) h.File = target;
      }
      next.Open = target;
      written = {target, m.Open};
      act = [&, target] {
        SaveAsName = target;
        Activate(Window());
        Main->Action("menSpeichernunter")->trigger();
      };
    } else if (roll < 78) {
      std::vector<std::string> targets;
      for (const std::string& o : others)
        if (o != m.Open) targets.push_back(o);
      const std::string target = targets[static_cast<size_t>(pick(static_cast<int>(targets.size())))];
      const bool exists = m.Files.count(target) > 0;
      const bool append = exists && m.Files.at(target).Known && chance(50);
      const bool move = chance(40);
      std::vector<int> rows;
      for (int i = 0; i < n; ++i)
        if (chance(30)) rows.push_back(i);
      const bool single = rows.empty();
      if (single) rows.push_back(pick(n));
      kind = std::string("copy ") + (single ? "current" : "marked") + (append ? " appending to " : " into ") +
             QFileInfo(QString::fromStdString(target)).fileName().toStdString() + (move ? " and delete:" : ":");
      for (int r : rows) kind += " " + std::to_string(r);
      TFileModel& t = next.Files[target];
      if (!append) t = {};
      for (int r : rows) {
        TRecord copy = m.Window[static_cast<size_t>(r)];
        copy.Uid = next.NextUid++;
        t.Records.push_back(copy);
      }
      if (!append)
        for (THeld& h : next.Held)
          if (h.File == target) h.Uid = 0;
      if (move)
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) next.Window.erase(next.Window.begin() + *it);
      written.push_back(target);
      act = [&, rows, single, exists, append, move, target] {
        if (single) {
          Activate(Window());
          Window()->SetItemIndex(rows[0]);
        } else {
          MarkWithF7(rows);
        }
        Commands.CopyTarget = target;
        Dialogs->Answers = {exists ? (append ? mrYes : mrNo) : mrYes, move ? mrYes : mrNo, mrNo};
        Window()->InDatei(true);
      };
    } else if (roll < 84) {
      // Open the file again, or another one; a changed file is saved first.
      std::vector<std::string> files;
      for (const auto& [name, file] : m.Files)
        if (file.Known && QFileInfo::exists(QString::fromStdString(name))) files.push_back(name);
      const std::string target = chance(50) ? m.Open : files[static_cast<size_t>(pick(static_cast<int>(files.size())))];
      kind = "open " + QFileInfo(QString::fromStdString(target)).fileName().toStdString();
      saves = true;
      next.Files[m.Open] = {m.Window, true};
      next.Open = target;
      next.Window = next.Files[target].Records;
      written.push_back(m.Open);
      act = [&, target] {
        OpenName = target;
        Activate(Window());
        Dialogs->Answers = {mrYes};
        Main->Action("menOpen")->trigger();
        Dialogs->Answers.clear();
      };
    } else if (roll < 90) {
      const int i = pick(2);
      const int k = pick(n);
      kind = "hold " + std::to_string(k) + " in chart " + std::to_string(i);
      const TRecord& r = m.Window[static_cast<size_t>(k)];
      next.Held[i] = {m.Open, r.Uid, r.Name, r.Minutes};
      act = [&, i, k] { charts[i]->SetChartHoroscope(0, TakeEntry(k)); };
    } else if (roll < 96) {
      const int i = pick(2);
      if (m.Held[i].Name.empty()) continue;
      const int minutes = pick(1440);
      THeld& h = next.Held[i];
      const int own = m.OwnRecord(m.Held[i]);
      const bool ofThisFile = m.Held[i].File == m.Open;
      // A chart of another file goes over the current entry, or over the
      // first one while none is chosen, as Alt+F2 does for a new horoscope.
      const int current = own < 0 && !ofThisFile ? Window()->GetItemIndex() : -1;
      const int over = own < 0 && !ofThisFile && n > 0 ? std::max(current, 0) : -1;
      kind = "store chart " + std::to_string(i) +
             (own >= 0 ? " over its record " + std::to_string(own)
                       : ofThisFile ? " whose record is gone" : " of another file over " + std::to_string(over));
      h.Minutes = minutes;
      if (own >= 0) {
        // The notes stay the record's.
        next.Window[static_cast<size_t>(own)].Minutes = minutes;
      } else if (over < 0) {
        h.Uid = next.NextUid++;
        next.Window.push_back({h.Uid, h.Name, minutes, ""});
      } else {
        TRecord& to = next.Window[static_cast<size_t>(over)];
        next.PersonStoredOver(to.Uid, h.Name, i);
        to = {to.Uid, h.Name, minutes, ""};
        h.Uid = to.Uid;
      }
      h.File = m.Open;
      act = [&, i, own, ofThisFile, current, minutes, step] {
        THorBasis* held = charts[i]->GetChartHoroscope(0);
        ASSERT_NE(held, nullptr);
        SetMinutes(*held, minutes);
        SaveAction = [own, ofThisFile, current, step](TdlgHoroskopSpeichern* d) {
          // The dialog offers the record the chart came from; one that is
          // gone it says so of, and a chart of another file gets the
          // current entry. Notes go along only with the chart's own record.
          if (own >= 0) {
            EXPECT_EQ(d->edPos->text().toStdString(), std::to_string(own)) << "step " << step;
          } else {
            d->ckSaveNotiz->setChecked(false);
            EXPECT_EQ(d->stGone->isVisible(), ofThisFile) << "step " << step;
            EXPECT_EQ(d->edPos->text().toStdString(), ofThisFile || current < 0 ? "" : std::to_string(current))
                << "step " << step;
          }
          QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
        };
        Activate(charts[i]);
        Main->AskSaveHoroscope(*held, false);
      };
    } else {
      const int i = pick(2);
      if (m.Held[i].Name.empty()) continue;
      const int own = m.OwnRecord(m.Held[i]);
      const std::string text = NoteOf("Diagramm " + std::to_string(i), step);
      kind = "note chart " + std::to_string(i) + (own >= 0 ? " of record " + std::to_string(own) : " without record");
      const std::string shown = own >= 0 ? m.Window[static_cast<size_t>(own)].Note : std::string();
      if (own >= 0) next.Window[static_cast<size_t>(own)].Note = text;
      act = [&, i, own, text, shown, step] {
        Activate(charts[i]);
        Main->ShowDetailsPage(dpNotizen);
        TTextForm* d = Details();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(NoteText(d->NotesMemo()->toPlainText().toStdString()), shown) << "step " << step;
        EXPECT_EQ(d->NotesMemo()->isReadOnly(), own < 0) << "step " << step;
        if (own >= 0) {
          Activate(d);
          d->NotesMemo()->setPlainText(QString::fromStdString(text));
          d->NotesMemo()->document()->setModified(true);
        }
        Activate(Window());
      };
    }

    if (saves) next.Dirty = false;
    else if (!(next.Window == m.Window)) next.Dirty = true;
    log.push_back(std::to_string(step) + " " + kind);
    // The files as they stand before an armed step, byte for byte (the
    // open file included, which changes in place between saves).
    std::map<std::string, std::string> before;
    if (plan.Arm) {
      plan.Arm(step, kind);
      for (const std::string& name : files) before[name] = Bytes(name);
    }
    Dialogs->Messages.clear();
    try {
      act();
      QApplication::processEvents();
    } catch (const std::exception& e) {
      ADD_FAILURE() << failure(step, std::string("the action ended in an exception: ") + e.what());
      return;
    }
    SaveAction = nullptr;
    Dialogs->Answers.clear();
    const bool struck = plan.Struck && plan.Struck();
    if (struck) log.back() += " (a write failed)";
    // What told the user of a failure: the notices (a question has more
    // than one button).
    std::vector<std::string> told;
    for (const TMessageLayout& message : Dialogs->Messages)
      if (message.Type == mtError || message.Type == mtWarning ||
          (message.Buttons.size() <= 1 && message.Type != mtInformation))
        told.push_back(message.Message);
    if (!struck)
      for (const std::string& message : told) ADD_FAILURE() << failure(step, "message: " + message);
    if (HasFailure()) {
      ADD_FAILURE() << failure(step, "the step itself failed");
      return;
    }
    const std::string after = Check(next, written);
    // A step whose write failed leaves each file as it was before the step
    // or as the model has it after. The open file takes its changes in
    // place between saves: the window shows what it holds.
    std::string unchanged;
    if (struck)
      for (const auto& [name, bytes] : before) {
        // A notes file goes with its data file.
        const std::string owner =
            QFileInfo(QString::fromStdString(name)).suffix() == "NTZ" ? ChangeExtension(name, ".DAT") : name;
        if (Bytes(name) == bytes || owner == m.Open) continue;
        const auto it = next.Files.find(owner);
        if (std::find(written.begin(), written.end(), owner) != written.end() && it != next.Files.end() &&
            it->second.Known && DiffOnDisk(owner, it->second.Records).empty())
          continue;
        unchanged += name + " changed\n";
      }
    if (after.empty() && unchanged.empty()) {
      m = next;
      if (told.size() > 1) ADD_FAILURE() << failure(step, "more than one message after a failed write: " + told[1]);
    } else if (!struck || !unchanged.empty() || !Check(m, {}).empty()) {
      ADD_FAILURE() << failure(step, after + unchanged + (struck ? "before:\n" + Check(m, {}) : std::string()));
      return;
    } else {
      // The step did not happen: the user is told once, in the program's words.
      if (told.size() != 1) {
        std::string all;
        for (const std::string& message : told) all += "\n  " + message;
        ADD_FAILURE() << failure(step, std::to_string(told.size()) + " messages where one tells that the step failed:" + all);
      }
      for (const std::string& message : told)
        if (!IsGermanNotice(message)) ADD_FAILURE() << failure(step, "message not in the program's words: " + message);
      // The marks of a copy that failed stay for another try; the user
      // takes them off before going on.
      std::vector<int> marked;
      for (int k = 0; k <= Window()->Datei()->LastPosition(); ++k)
        if (Window()->Datei()->TestState(k, hsMarked)) marked.push_back(k);
      MarkWithF7(marked);
    }
    if (HasFailure()) return;
  }
  // Every file the user still knows stands on the disk as saved last.
  TEditForm* w = Window();
  Activate(w);
  Main->Action("menSpeichern")->trigger();
  m.Files[m.Open] = {m.Window, true};
  for (const auto& [name, file] : m.Files) {
    if (!file.Known) continue;
    EXPECT_EQ(DiffOnDisk(name, file.Records), "") << "seed " << seed;
  }
}

// A sort left unsaved ("Nein" when another file is opened): the file keeps
// its order, and a horoscope taken from it after the sort is stored over
// its own record again.
TEST_F(FileActionSequencesTest, AnOrderLeftUnsavedGivesHeldHoroscopesTheirRecordsBack)
{
  const std::string name = MakeDat("test.DAT", Numbered(5));
  OpenName = name;
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);
  SortBy(Window(), 2, true);
  std::unique_ptr<THorBasis> held = TakeEntry(1);
  ASSERT_EQ(held->GetNachname(), "Name3");
  Activate(Window());
  Dialogs->Answers = {mrNo};
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(Surnames(*Window()->Datei()), (std::vector<std::string>{"Name0", "Name1", "Name2", "Name3", "Name4"}));

  SetMinutes(*held, 600);
  QString offered;
  SaveAction = [&](TdlgHoroskopSpeichern* d) {
    offered = d->edPos->text();
    QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
  };
  Main->AskSaveHoroscope(*held, false);
  EXPECT_EQ(offered, "3");
  EXPECT_EQ(Surnames(*Window()->Datei()), (std::vector<std::string>{"Name0", "Name1", "Name2", "Name3", "Name4"}));
  std::unique_ptr<THorBasis> stored = Window()->Datei()->GetHoroscope(3);
  EXPECT_NEAR(stored->GetTime().GetJulianDay(), JdOf(600), 1.0 / 86400);
}

// A new file (Datei -> Neu -> Datei), three persons stored into it, one of
// them deleted, then "Speichern unter": the named file holds the two that
// stay, notes and all, the window goes on with them, and the new file's
// scratch file is gone from the disk.
TEST_F(FileActionSequencesTest, ANewFileWithADeletionSavedUnderANameKeepsItsEntries)
{
  Main->Action("menDateiNeu")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(Window()->windowTitle(), QStringLiteral("Datei : Horoskop-Daten"));
  const std::string scratch = Window()->Datei()->GetFileName();
  const std::vector<TRecord> stored = {{1, "Erste", 90, ""}, {2, "Zweite", 600, ""}, {3, "Dritte", 1300, ""}};
  for (const TRecord& r : stored) {
    std::unique_ptr<THorBasis> h = NewPerson(r.Name, r.Minutes);
    SaveAction = [](TdlgHoroskopSpeichern* d) { d->btYes->click(); };
    Activate(Window());
    Main->AskSaveHoroscope(*h, false);
  }
  ASSERT_EQ(Diff(*Window()->Datei(), stored), "");
  Activate(Window());
  Window()->SetItemIndex(1);
  Dialogs->Answers = {mrYes};
  Window()->InDatei(false);
  const std::vector<TRecord> left = {stored[0], stored[2]};
  ASSERT_EQ(Diff(*Window()->Datei(), left), "");

  const std::string target = Home.File("neu.DAT");
  SaveAsName = target;
  Main->Action("menSpeichernunter")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Window()->windowTitle(), QStringLiteral("Datei : neu.DAT"));
  EXPECT_EQ(DiffOnDisk(target, left), "");
  EXPECT_EQ(Diff(*Window()->Datei(), left), "");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(scratch))) << scratch;
  EXPECT_EQ(Dialogs->Unanswered, 0);
}

TEST_F(FileActionSequencesTest, RandomSequencesOfFileActionsKeepEveryRecordAndNote)
{
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Run(seed, 250);
    if (HasFailure()) return;
    Restart();
  }
}

// The same sequences with one write of each step failing: the k-th write of
// the step through the program's file writing (a record, the notes, a
// copy, the journal), or one step of putting a new file in place (the
// backup, the ready notes, a rename).
TEST_F(FileActionSequencesTest, RandomSequencesWithAFailingWriteInEachStepKeepEveryRecordAndNote)
{
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 faults(seed * 7919u);
    int writes = 0;
    int strikeAt = 0;
    bool struck = false;
    int strikes = 0;
    SetWriteFaultForTests([&] {
      if (struck || ++writes != strikeAt) return false;
      struck = true;
      return true;
    });
    TFaultPlan plan;
    plan.Arm = [&](int, const std::string&) {
      writes = 0;
      struck = false;
      strikeAt = 0;
      SetSaveFaultHook(nullptr);
      if (faults() % 4 != 0) {
        strikeAt = 1 + static_cast<int>(faults() % 12);
        return;
      }
      static const TSaveStep kSteps[] = {svWriteTemp, svBackup, svBackupNotes, svNotesReady, svRename, svNotesRename};
      const TSaveStep at = kSteps[faults() % std::size(kSteps)];
      SetSaveFaultHook([&, at](TSaveStep step) {
        if (struck || step != at) return false;
        struck = true;
        return true;
      });
    };
    plan.Struck = [&] {
      strikeAt = 0;
      SetSaveFaultHook(nullptr);
      strikes += struck;
      return struck;
    };
    Run(seed, 250, plan);
    SetWriteFaultForTests(nullptr);
    SetSaveFaultHook(nullptr);
    if (HasFailure()) return;
    EXPECT_GT(strikes, 15) << "writes that failed";
    Restart();
  }
}

}  // namespace
