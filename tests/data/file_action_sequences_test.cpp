// Seeded random sequences of what a user does to horoscope files, each step
// checked against a plain model of the records and notes the user expects:
// append, store over a record, delete, move, sort, a note, save, "Speichern
// unter" as a data file and as an exchange file (chains of them, into new
// and existing files), "Markierte kopieren" appending and overwriting, with
// and without deletion, every road that may drop the file's changes
// (opening a file again or another one, closing the file window, ending
// the program) with "Ja", "Nein" or "Abbrechen" to them, and charts held
// open while the file changes under them: opened with F9 (also on an equal
// person of another file or record), stored with "Horoskop -> Radix..." and
// "Speichern" over their records or, when those went, as new ones, and
// noted in the details window.
//
// Everything goes through the program's own windows and commands: the file
// window, the main window's file commands, the chart window, the entry
// dialog, "Horoskop sichern" as shown and the details window's notes page;
// a second window keeps a horoscope the way a chart window does.
//
// After each step every file on the disk holds what the user saved last,
// the file window shows what the model holds now and marks its unsaved
// changes in its title, and each chart shows its person. A second run of the same sequences makes one write of each step
// fail: such a step must leave every file either as the model had it before
// the step or as it has it after, and a step that did not happen is told to
// the user in one message. A third run kills the program at a write of a
// step: every file then opens as it was before the step or as it is after.
#include "data/file_action_fixture.h"

#include "child_process.h"
#include "disk_full.h"

#include <QFile>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleOptionTitleBar>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <random>

namespace {

// --- the model ---------------------------------------------------------------------

// A horoscope held open: taken from a record of a file and kept.
struct THeld {
  std::string File;
  int Uid = 0;       // its record now; 0: none
  int SavedUid = 0;  // its record in the file as last saved; 0: none
  std::string Name;  // empty: never held
  int Minutes = 0;   // the moment the chart shows
};

struct TModel {
  std::map<std::string, std::vector<TRecord>> Files;  // by full name, as last saved
  std::string Open;                                   // the file in the window
  std::vector<TRecord> Window;                        // what the open file holds, unsaved changes included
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
  // The record uid in the file as last saved, while it is the person.
  int SavedUidOf(const std::string& file, int uid, const std::string& name) const
  {
    const auto it = Files.find(file);
    if (it == Files.end()) return 0;
    for (const TRecord& r : it->second)
      if (r.Uid == uid) return r.Name == name ? uid : 0;
    return 0;
  }
  // The open file saved: the charts of it find their records there.
  void Saved()
  {
    Files[Open] = Window;
    for (THeld& h : Held)
      if (h.File == Open) h.SavedUid = IndexOf(h.Uid) >= 0 ? h.Uid : 0;
    Dirty = false;
  }
  // Its unsaved changes dropped: each chart of it has the record it had in
  // the saved file again.
  void Dropped()
  {
    Window = Files[Open];
    for (THeld& h : Held)
      if (h.File == Open) h.Uid = h.SavedUid;
    Dirty = false;
  }
};

// The saved states of the files, one record a line, and the open file with
// its changes, as a killed program leaves them for the test that killed it.
void WriteStates(std::ostream& out, const TModel& m)
{
  const auto records = [&out](const std::vector<TRecord>& list) {
    for (const TRecord& r : list) out << "R\t" << r.Name << "\t" << r.Minutes << "\t" << r.Note << "\n";
  };
  for (const auto& [name, list] : m.Files) {
    out << "F\t" << name << "\n";
    records(list);
  }
  out << "W\t" << m.Open << "\t" << (m.Dirty ? 1 : 0) << "\n";
  records(m.Window);
  out << "E\n";
}

// What WriteStates wrote: the files as saved, and the open file's name,
// changes and state.
struct TKilledState {
  std::map<std::string, std::vector<TRecord>> Files;
  std::string Open;
  bool Dirty = false;
  std::vector<TRecord> Window;
};

TKilledState ReadStates(std::istream& in)
{
  TKilledState state;
  std::string line;
  std::vector<TRecord>* current = nullptr;
  while (std::getline(in, line) && line != "E") {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      parts.push_back(line.substr(from, tab - from));
    parts.push_back(line.substr(from));
    if (parts[0] == "F") {
      current = &state.Files[parts[1]];
    } else if (parts[0] == "W" && parts.size() == 3) {
      state.Open = parts[1];
      state.Dirty = parts[2] == "1";
      current = &state.Window;
    } else if (parts.size() == 4 && current) {
      current->push_back({0, parts[1], std::stoi(parts[2]), parts[3]});
    }
  }
  return state;
}

// --- the test ------------------------------------------------------------------------

class FileActionSequencesTest : public FileActionTest {
protected:
  FileActionSequencesTest() { SetWriteFaultForTests(nullptr); }
  ~FileActionSequencesTest() override
  {
    SetWriteFaultForTests(nullptr);
    SetSaveFaultHook(nullptr);
  }

  // The window that holds horoscope i: the chart window, and a second
  // window that keeps what it is handed as a chart does.
  QMdiSubWindow* Holder(int i) { return i == 0 ? (Chart() ? Chart()->MdiWindow() : nullptr) : Second_; }
  THorBasis* Held(int i)
  {
    if (i == 0) return Chart() ? Chart()->GetChartHoroscope(0) : nullptr;
    return Second_ ? Second_->GetChartHoroscope(0) : nullptr;
  }

  // What the windows show against the model: the file window's file, list
  // and records, and the person and moment of each chart.
  std::string CheckWindows(const TModel& m)
  {
    std::string out;
    TEditForm* w = Window();
    if (!w || !w->Datei()) return "no file window\n";
    if (!SameHoroscopeFile(w->Datei()->GetFileName(), m.Open)) out += "window shows " + w->Datei()->GetFileName() + "\n";
    if (w->Datei()->IsWriteProtected()) out += "window's file write-protected\n";
    if (const std::string d = Diff(*w->Datei(), m.Window); !d.empty()) out += "window:\n" + d;
    if (w->List()->model()->rowCount() != static_cast<int>(m.Window.size())) out += "list rows differ\n";
    if (w->isWindowModified() != m.Dirty || !w->windowTitle().endsWith(QStringLiteral("[*]")))
      out += "window titled " + w->windowTitle().toStdString() + (w->isWindowModified() ? ", marked" : ", unmarked") +
             "\n";
    for (int i = 0; i < 2; ++i) {
      const THeld& h = m.Held[i];
      if (h.Name.empty()) continue;
      THorBasis* shown = Held(i);
      const std::string who = "Vorname " + h.Name;
      if (!shown) {
        out += "chart " + std::to_string(i) + " shows nothing\n";
      } else if (shown->DisplayName() != who || !SameMoment(shown->GetTime().GetJulianDay(), h.Minutes)) {
        out += "chart " + std::to_string(i) + " shows " + shown->DisplayName() + " at " +
               std::to_string((shown->GetTime().GetJulianDay() - kJd1970) * 1440) + "\n";
      }
      if (i == 0 && Chart() && Chart()->windowTitle().toStdString() != "Horoskop : " + who)
        out += "chart window titled " + Chart()->windowTitle().toStdString() + "\n";
    }
    return out;
  }

  // A run with failing writes: Arm is called before each step's action
  // with its number and kind and arms a fault for it; Struck, after the
  // action, tells whether the fault struck, and disarms it. Before, when
  // given, learns the saved states before and after each step.
  struct TFaultPlan {
    std::function<void(int step, const std::string& kind)> Arm;
    std::function<bool()> Struck;
    std::function<void(const TModel& before, const TModel& after)> Before;
  };

  void Run(unsigned seed, int steps, const TFaultPlan& plan = {});

  // A message that tells of a failed write in the program's own words
  // names the full disk, or what of the replace failed; no text of the
  // system's stands in it, and no scratch file of the program's.
  static bool IsGermanNotice(const std::string& message)
  {
    for (const char* foreign : {"No space", "denied", "rror", "ailed", "annot", "Unknown", "No such", "~undo"})
      if (message.find(foreign) != std::string::npos) return false;
    static const QRegularExpression scratch(QStringLiteral("/\\.[^/ ]*\\.~[A-Za-z0-9]{6}"));
    if (scratch.match(QString::fromStdString(message)).hasMatch()) return false;
    return message.find(NoSpaceText()) != std::string::npos || message.find(" nicht ") != std::string::npos;
  }

  // The next seed starts with fresh files and windows.
  void Restart()
  {
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    Second_ = nullptr;
    for (const char* name : {"haupt.DAT", "haupt.NTZ", "haupt.AAF", "ziel.DAT", "ziel.NTZ", "ziel.AAF", "kopie.DAT",
                             "kopie.NTZ", "kopie.AAF"}) {
      QFile::remove(QString::fromStdString(Home.File(name)));
      // The changes a killed program left beside it.
      QFile::remove(QString::fromStdString(Home.File(name) + ".ungespeichert"));
    }
  }

  // The program ended: a new one starts, without a file.
  void RestartProgram()
  {
    Second_ = nullptr;
    Main.reset();
    Main = std::make_unique<TMainForm>();
    const int32_t word = StartJobWord;
    Main->TimerJobs().SetJobWord(word < 0 ? -(-word & ~tjStartUp) : word & ~tjStartUp);
    SetFileCommands(&Commands);
    Main->show();
    (void)QTest::qWaitForWindowActive(Main.get());
    QApplication::processEvents();
  }

  // DiffOnDisk, read again only when the file, its notes or the records
  // expected changed since they last agreed.
  std::string OnDisk(const std::string& name, const std::vector<TRecord>& want)
  {
    const auto bytes = [](const std::string& file) {
      QFile f(QString::fromStdString(file));
      return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("\x01");
    };
    const std::string key = bytes(name) + '\x02' + bytes(ChangeExtension(name, ".NTZ")) + '\x02' + Describe(want);
    if (Agreed_[name] == key) return {};
    std::string d = DiffOnDisk(name, want);
    if (d.empty()) Agreed_[name] = key;
    return d;
  }
  std::map<std::string, std::string> Agreed_;

  // The seeds of a range of the runs.
  static std::vector<unsigned> Seeds(int range)
  {
    return {static_cast<unsigned>(2 * range + 1), static_cast<unsigned>(2 * range + 2)};
  }

  TFakeChart* Second_ = nullptr;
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

  // Every other seed starts from an exchange file.
  const std::string main = Home.File(seed % 2 ? "haupt.AAF" : "haupt.DAT");
  const std::vector<std::string> others = {Home.File("ziel.DAT"), Home.File("ziel.AAF"), Home.File("kopie.DAT"),
                                           Home.File("kopie.AAF")};
  TModel m;
  for (int i = 0; i < 6; ++i) {
    std::string note = i % 2 ? "Notiz " + std::to_string(i) : "";
    if (i == 3) note = "Alte Notiz 3, lang genug für die Notizdatei";
    m.Window.push_back({m.NextUid++, "P" + std::to_string(1000 + i), 60 * (i + 3), note});
  }
  WriteRecords(main, m.Window);
  if (HasFatalFailure()) return;
  m.Files[main] = m.Window;
  m.Open = main;
  ASSERT_NE(OpenWindow(main), nullptr);

  std::vector<std::string> log;
  const auto failure = [&](int step, const std::string& what) {
    std::string text = "seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " + what + "\nsteps:\n";
    for (size_t i = log.size() > 15 ? log.size() - 15 : 0; i < log.size(); ++i) text += "  " + log[i] + "\n";
    return text;
  };
  // After a road every held chart is stored, one a step: whatever the road
  // did to the file's changes, each stores over its own person's record or
  // as a new one, never over another person. After a change a chart is
  // opened now and then, so that charts are taken between unsaved changes.
  std::vector<int> storesDue;
  bool holdDue = false;

  for (int step = 0; step < steps; ++step) {
    TModel next = m;
    std::function<void()> act;
    std::string kind;
    // The step saves, or leaves the file for another.
    bool resets = false;
    // The step changes the open file, whatever the records then hold.
    bool changes = false;
    const int n = static_cast<int>(m.Window.size());
    ASSERT_NE(Window(), nullptr);
    int roll = pick(100);
    // Past 20 records appends turn into deletions; an empty file gets one.
    if (n >= 20 && roll < 10) roll = 25;
    int dueChart = -1;
    if (n > 0 && !storesDue.empty()) {
      dueChart = storesDue.front();
      storesDue.erase(storesDue.begin());
      roll = 85;
    } else if (n > 0 && holdDue) {
      roll = 77;
    }
    holdDue = false;
    // The step leaves the file or asks about its changes.
    bool road = false;

    if (n == 0 || roll < 10) {
      kind = "append";
      changes = true;
      const TRecord r{next.NextUid++, "P" + std::to_string(2000 + step), pick(1440), ""};
      next.Window.push_back(r);
      act = [&, r] {
        auto h = NewPerson(r.Name, r.Minutes);
        SaveAction = [](TdlgHoroskopSpeichern* d) { d->btYes->click(); };
        Activate(Window());
        Main->AskSaveHoroscope(*h, false);
      };
    } else if (roll < 20) {
      // The entry's data changed, stored over its own record with Alt+F2,
      // or over a record whose number the user types.
      const int k = pick(n);
      const int j = chance(70) ? k : pick(n + 1);
      const int minutes = pick(1440);
      kind = "store " + std::to_string(k) + " over " + std::to_string(j);
      changes = true;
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
    } else if (roll < 30) {
      std::vector<int> rows;
      if (chance(50)) rows.push_back(pick(n));
      else
        for (int i = 0; i < n; ++i)
          if (chance(25)) rows.push_back(i);
      if (rows.empty()) rows.push_back(pick(n));
      const bool single = rows.size() == 1 && chance(50);
      kind = std::string(single ? "delete current" : "delete marked");
      changes = true;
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
    } else if (roll < 36) {
      std::vector<int> rows;
      for (int i = 0; i < n; ++i)
        if (chance(30)) rows.push_back(i);
      if (rows.empty()) rows.push_back(pick(n));
      const int c = pick(n);
      kind = "move to " + std::to_string(c) + ":";
      changes = true;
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
    } else if (roll < 41) {
      const bool descending = chance(50);
      kind = descending ? "sort by surname descending" : "sort by surname";
      changes = true;
      std::stable_sort(next.Window.begin(), next.Window.end(), [descending](const TRecord& a, const TRecord& b) {
        const auto ka = std::tie(a.Name, a.Minutes), kb = std::tie(b.Name, b.Minutes);
        return descending ? kb < ka : ka < kb;
      });
      act = [&, descending] {
        Activate(Window());
        SortBy(Window(), 2, descending);
      };
    } else if (roll < 50) {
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
    } else if (roll < 55) {
      kind = "save";
      resets = true;
      next.Saved();
      act = [&] {
        Activate(Window());
        Main->Action("menSpeichern")->trigger();
      };
    } else if (roll < 63) {
      std::vector<std::string> targets;
      for (const std::string& o : others)
        if (o != m.Open) targets.push_back(o);
      const std::string target = targets[static_cast<size_t>(pick(static_cast<int>(targets.size())))];
      kind = std::string("save as ") + (m.Files.count(target) ? "existing " : "new ") +
             QFileInfo(QString::fromStdString(target)).fileName().toStdString();
      // Either format writes what the window holds and leaves the file as
      // it was saved last (a save that the disk refuses is no bar).
      resets = true;
      next.Files[target] = m.Window;
      for (THeld& h : next.Held) {
        if (h.File == target) h.Uid = h.SavedUid = 0;
        if (h.File == m.Open) {
          h.File = target;
          h.SavedUid = next.IndexOf(h.Uid) >= 0 ? h.Uid : 0;
        }
      }
      next.Open = target;
      next.Dirty = false;
      act = [&, target] {
        SaveAsName = target;
        Activate(Window());
        Main->Action("menSpeichernunter")->trigger();
      };
    } else if (roll < 70) {
      std::vector<std::string> targets;
      for (const std::string& o : others)
        if (o != m.Open) targets.push_back(o);
      const std::string target = targets[static_cast<size_t>(pick(static_cast<int>(targets.size())))];
      const bool exists = m.Files.count(target) > 0;
      const bool append = exists && chance(50);
      const bool move = chance(40);
      std::vector<int> rows;
      for (int i = 0; i < n; ++i)
        if (chance(30)) rows.push_back(i);
      const bool single = rows.empty();
      if (single) rows.push_back(pick(n));
      kind = std::string("copy ") + (single ? "current" : "marked") + (append ? " appending to " : " into ") +
             QFileInfo(QString::fromStdString(target)).fileName().toStdString() + (move ? " and delete:" : ":");
      changes = move;
      for (int r : rows) kind += " " + std::to_string(r);
      std::vector<TRecord>& t = next.Files[target];
      if (!append) t.clear();
      for (int r : rows) {
        TRecord copy = m.Window[static_cast<size_t>(r)];
        copy.Uid = next.NextUid++;
        t.push_back(copy);
      }
      if (!append)
        for (THeld& h : next.Held)
          if (h.File == target) h.Uid = h.SavedUid = 0;
      if (move)
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) next.Window.erase(next.Window.begin() + *it);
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
    } else if (roll < 77) {
      // A road that leaves the file: open it again or another one, close
      // the file window and open one, or end the program and start it
      // again with the file. Its changes are saved ("Ja"), dropped
      // ("Nein") or kept with the road not taken ("Abbrechen"); without
      // changes nobody asks. Charts taken before a drop have the records
      // of their persons as saved again. A file is chosen where the
      // chart's person stands too, now and then.
      std::vector<std::string> files, equal;
      for (const auto& [name, records] : m.Files) {
        if (!QFileInfo::exists(QString::fromStdString(name))) continue;
        files.push_back(name);
        const THeld& h = m.Held[0];
        for (const TRecord& r : records)
          if (!h.Name.empty() && name != h.File && r.Name == h.Name && r.Minutes == h.Minutes) {
            equal.push_back(name);
            break;
          }
      }
      const std::vector<std::string>& from = !equal.empty() && chance(50) ? equal : files;
      const std::string target = chance(40) ? m.Open : from[static_cast<size_t>(pick(static_cast<int>(from.size())))];
      road = true;
      const int way = pick(10);  // 0..5 open, 6..8 close the window, 9 end the program
      // The closed window goes at once, or (as where no event loop runs
      // between the close and the next command) only later.
      const bool goesAtOnce = chance(50);
      const int answer = !m.Dirty ? mrNone : chance(45) ? mrYes : chance(80) ? mrNo : mrCancel;
      const char* roadName = way < 6 ? "open " : way < 9 ? "close window, open " : "end program, start with ";
      kind = roadName + QFileInfo(QString::fromStdString(target)).fileName().toStdString() +
             (answer == mrYes ? ", Ja" : answer == mrNo ? ", Nein" : answer == mrCancel ? ", Abbrechen" : "");
      if (answer != mrCancel) {
        resets = true;
        if (answer == mrNo) next.Dropped();
        else next.Saved();
        next.Open = target;
        next.Window = next.Files[target];
        // The program's end takes the charts with it.
        if (way == 9)
          for (THeld& h : next.Held) h = {};
      }
      const bool dirty = m.Dirty;
      act = [&, target, answer, way, goesAtOnce, dirty, step] {
        Activate(Window());
        const int unanswered = Dialogs->Unanswered;
        const auto question = [&] {
          Dialogs->Answers.clear();
          if (dirty) Dialogs->Answers = {answer};
        };
        const auto asked = [&] {
          const bool was = dirty ? Dialogs->Answers.empty() : Dialogs->Unanswered > unanswered;
          Dialogs->Answers.clear();
          return was;
        };
        bool wasAsked = false;
        if (way < 6) {
          question();
          OpenName = target;
          Main->Action("menOpen")->trigger();
          QApplication::processEvents();
          wasAsked = asked();
        } else if (way < 9) {
          question();
          Window()->close();
          if (goesAtOnce) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          wasAsked = asked();
          if (!Window()) {
            OpenName = target;
            Main->Action("menOpen")->trigger();
          }
        } else {
          question();
          Main->close();
          QApplication::processEvents();
          wasAsked = asked();
          // A refused save or "Abbrechen" keeps the program; else it ends
          // and starts anew.
          if (!Main->isVisible()) {
            RestartProgram();
            OpenName = target;
            Main->Action("menOpen")->trigger();
          }
        }
        QApplication::processEvents();
        EXPECT_EQ(wasAsked, dirty) << "step " << step << ": the question about the changes";
      };
    } else if (roll < 85) {
      // The second window comes once the chart window stands.
      const int i = Chart() ? pick(2) : 0;
      int k = pick(n);
      // Now and then F9 on a person that the chart shows already, equal to
      // the minute, from another file or record.
      std::vector<int> equal;
      for (int r = 0; r < n; ++r) {
        const TRecord& e = m.Window[static_cast<size_t>(r)];
        const THeld& h = m.Held[0];
        if (!h.Name.empty() && e.Name == h.Name && e.Minutes == h.Minutes && (h.File != m.Open || h.Uid != e.Uid))
          equal.push_back(r);
      }
      const bool onEqual = i == 0 && !equal.empty() && chance(70);
      if (onEqual) k = equal[static_cast<size_t>(pick(static_cast<int>(equal.size())))];
      kind = "hold " + std::to_string(k) + " in chart " + std::to_string(i) + (onEqual ? " (an equal person)" : "");
      const TRecord& r = m.Window[static_cast<size_t>(k)];
      next.Held[i] = {m.Open, r.Uid, m.SavedUidOf(m.Open, r.Uid, r.Name), r.Name, r.Minutes};
      act = [&, i, k] {
        if (i == 1) {
          if (!Second_) Second_ = Add<TFakeChart>("Horoskop : 2");
          Second_->SetChartHoroscope(0, TakeEntry(k));
          return;
        }
        // F9 gives its chart to the chart window that had the focus least
        // recently: that is the chart window while the second one had it
        // after.
        if (Second_) Activate(Second_);
        ASSERT_NE(F9(k), nullptr);
      };
    } else if (roll < 93) {
      // Horoskop -> Radix... on a chart, the time changed, Speichern and
      // Alt+F2: over its record, as a new one when its record went, and
      // over the current entry for a chart of another file. The chart keeps
      // showing what it showed.
      const int i = dueChart >= 0 ? dueChart : pick(2);
      if (m.Held[i].Name.empty()) continue;
      const int minutes = pick(1440);
      THeld& h = next.Held[i];
      const int own = m.OwnRecord(m.Held[i]);
      const bool ofThisFile = m.Held[i].File == m.Open;
      const int current = own < 0 && !ofThisFile ? Window()->GetItemIndex() : -1;
      const int over = own < 0 && !ofThisFile ? std::max(current, 0) : -1;
      changes = true;
      kind = "store chart " + std::to_string(i) +
             (own >= 0 ? " over its record " + std::to_string(own)
                       : ofThisFile ? " whose record is gone" : " of another file over " + std::to_string(over));
      if (own >= 0) {
        // The notes stay the record's.
        next.Window[static_cast<size_t>(own)].Minutes = minutes;
      } else if (over < 0) {
        // The chart has the record it wrote from now on.
        h.Uid = next.NextUid++;
        next.Window.push_back({h.Uid, h.Name, minutes, ""});
      } else {
        TRecord& to = next.Window[static_cast<size_t>(over)];
        next.PersonStoredOver(to.Uid, h.Name, i);
        to = {to.Uid, h.Name, minutes, ""};
        h.Uid = to.Uid;
        h.SavedUid = m.SavedUidOf(m.Open, to.Uid, h.Name);
      }
      h.File = m.Open;
      act = [&, i, own, ofThisFile, current, minutes, step] {
        ASSERT_NE(Holder(i), nullptr);
        Activate(Holder(i));
        RadixSpeichern(minutes, [own, ofThisFile, current, step](TdlgHoroskopSpeichern* d) {
          // The dialog offers the record the chart came from; one that is
          // gone it says so of, and a chart of another file gets the
          // current entry. Notes go along only with the chart's own record.
          if (own >= 0) {
            EXPECT_EQ(d->edPos->text().toStdString(), std::to_string(own)) << "step " << step;
            EXPECT_FALSE(d->stGone->isVisible()) << "step " << step;
          } else {
            d->ckSaveNotiz->setChecked(false);
            EXPECT_EQ(d->stGone->isVisible(), ofThisFile) << "step " << step;
            EXPECT_EQ(d->edPos->text().toStdString(), ofThisFile || current < 0 ? "" : std::to_string(current))
                << "step " << step;
          }
          QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
        });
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
        ASSERT_NE(Holder(i), nullptr);
        Activate(Holder(i));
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

    if (!resets && (changes || !(next.Window == m.Window))) next.Dirty = true;
    log.push_back(std::to_string(step) + " " + kind);
    if (road) storesDue = {0, 1};
    else if (changes && chance(35)) holdDue = true;
    if (plan.Before) plan.Before(m, next);
    if (plan.Arm) plan.Arm(step, kind);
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
    // A file whose notes could not be put in place as it opened opens
    // write-protected, and says so: the user opens it again.
    if (struck && Window() && Window()->Datei() && Window()->Datei()->IsWriteProtected()) {
      const std::vector<TMessageLayout> messages = Dialogs->Messages;
      OpenName = Window()->Datei()->GetFileName();
      Main->Action("menOpen")->trigger();
      QApplication::processEvents();
      Dialogs->Messages = messages;
    }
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
    // Every file the model knows, as it stands on the disk now, against
    // what was saved before the step and what is saved after it.
    std::map<std::string, bool> asBefore, asAfter;
    std::string filesAfter;
    for (const TModel* model : {&m, &next})
      for (const auto& [name, records] : model->Files) {
        if (asAfter.count(name)) continue;
        const auto b = m.Files.find(name);
        const auto a = next.Files.find(name);
        const std::string d = a == next.Files.end() ? std::string() : OnDisk(name, a->second);
        asAfter[name] = d.empty();
        filesAfter += d;
        if (b == m.Files.end()) asBefore[name] = !QFileInfo::exists(QString::fromStdString(name));
        else asBefore[name] = a != next.Files.end() && b->second == a->second ? asAfter[name]
                                                                              : OnDisk(name, b->second).empty();
      }
    const std::string windowsAfter = CheckWindows(next);
    if (windowsAfter.empty() && filesAfter.empty()) {
      m = next;
      if (told.size() > 1) ADD_FAILURE() << failure(step, "more than one message after a failed write: " + told[1]);
      if (HasFailure()) return;
      continue;
    }
    std::string kept;
    for (const auto& [name, before] : asBefore)
      if (!before && !asAfter[name]) kept += name + " is neither as before nor as after the step\n";
    const std::string windowsBefore = CheckWindows(m);
    if (!struck || !kept.empty() || !windowsBefore.empty()) {
      ADD_FAILURE() << failure(step, windowsAfter + filesAfter + kept +
                                         (struck ? "before:\n" + windowsBefore : std::string()));
      return;
    }
    // The step did not happen, but for files that were written whole on
    // the way (the open file saved before its copy failed): the user is
    // told once, in the program's words.
    for (const auto& [name, before] : asBefore) {
      if (before || !asAfter[name]) continue;
      if (name == m.Open) m.Saved();
      else m.Files[name] = next.Files[name];
    }
    if (told.size() != 1) {
      std::string all;
      for (const std::string& message : told) all += "\n  " + message;
      ADD_FAILURE() << failure(step, std::to_string(told.size()) + " messages where one tells that the step failed:" + all);
    }
    for (const std::string& message : told)
      if (!IsGermanNotice(message)) ADD_FAILURE() << failure(step, "message not in the program's words: " + message);
    // A note that could not be stored stays on the notes page as typed;
    // the user takes it back before going on, and the page shows the
    // record's note again.
    if (TTextForm* d = Details()) {
      d->NotesMemo()->document()->setModified(false);
      d->SetNotesModified(false);
      Window()->ResetCurrent();
    }
    // The marks of a copy that failed stay for another try; the user takes
    // them off before going on.
    std::vector<int> marked;
    for (int k = 0; k <= Window()->Datei()->LastPosition(); ++k)
      if (Window()->Datei()->TestState(k, hsMarked)) marked.push_back(k);
    MarkWithF7(marked);
    if (HasFailure()) return;
  }
  // Every file the user knows stands on the disk as saved last.
  Activate(Window());
  Main->Action("menSpeichern")->trigger();
  m.Saved();
  for (const auto& [name, records] : m.Files) EXPECT_EQ(DiffOnDisk(name, records), "") << "seed " << seed;
}

// Two seeds a case, so that each case stays within seconds.
class FileActionSequenceRuns : public FileActionSequencesTest, public ::testing::WithParamInterface<int> {};

TEST_P(FileActionSequenceRuns, KeepEveryRecordAndNote)
{
  for (unsigned seed : Seeds(GetParam())) {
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
TEST_P(FileActionSequenceRuns, WithAFailingWriteInEachStepKeepEveryRecordAndNote)
{
  for (unsigned seed : Seeds(GetParam())) {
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
    EXPECT_GT(strikes, 5) << "writes that failed";
    Restart();
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FileActionSequenceRuns, ::testing::Range(0, 10));

// The program killed at a write of a step (a record, the notes, a copy, a
// step of putting a new file in place, the journal of the unsaved changes)
// of a sequence: every file then opens as the model had it saved before the
// step or has it after. The next program that opens the file the window
// had offers exactly the unsaved changes of the model before or after the
// step (the order and the deletions included); taken, the window shows
// them; refused, the file stays exactly as it was saved last.
class FileActionKilledRuns : public FileActionSequencesTest, public ::testing::WithParamInterface<int> {
protected:
  // The file opened through the menu of a program that starts afresh after
  // the kill, the offer of its unsaved changes answered with take; what
  // does not agree with the states before and after the killed step.
  std::string Reopen(const std::string& file, const TKilledState& before, const TKilledState& after, bool take)
  {
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    Second_ = nullptr;
    Dialogs->Messages.clear();
    Dialogs->Answers = {take ? mrYes : mrNo};
    OpenName = file;
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    Dialogs->Answers.clear();
    std::string out;
    int offers = 0;
    for (const TMessageLayout& message : Dialogs->Messages) {
      if (message.Message.find(" gibt es Änderungen vom ") != std::string::npos) ++offers;
      else out += "message: " + message.Message + "\n";
    }
    Dialogs->Messages.clear();
    if (offers > 1) out += "more than one offer\n";
    if (!Window() || !Window()->Datei()) return out + "no file window\n";
    if (!take && QFileInfo::exists(QString::fromStdString(file + ".ungespeichert")))
      out += "the refused changes stay beside the file\n";
    const bool taken = offers == 1 && take;
    std::string tried;
    for (const TKilledState* state : {&before, &after}) {
      const auto saved = state->Files.find(file);
      if (saved == state->Files.end()) continue;
      const bool waiting = state->Open == file && state->Dirty && !(state->Window == saved->second);
      std::string d = DiffOnDisk(file, saved->second);
      if (taken && state->Open != file) d += "changes offered for a file that was not open\n";
      if (offers == 0 && waiting) d += "the unsaved changes are not offered\n";
      d += Diff(*Window()->Datei(), taken ? state->Window : saved->second);
      if (Window()->List()->model()->rowCount() != Window()->Datei()->Count()) d += "list rows differ\n";
      if (d.empty()) return out;
      tried += d;
    }
    return out + (offers ? "offered and " : "") + (take ? "taken" : "refused") + ":\n" + tried;
  }
};

TEST_P(FileActionKilledRuns, KilledAtAWriteOfAStepLeavesEveryFileAsBeforeOrAfterIt)
{
  const std::string states = Home.File("zustand.txt");
  int kills = 0;
  for (unsigned seed : Seeds(GetParam())) {
    std::mt19937 at(seed * 104729u);
    for (int attempt = 0; attempt < 2; ++attempt) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", attempt " + std::to_string(attempt));
      QFile::remove(QString::fromStdString(states));
      const int from = static_cast<int>(at() % 200);
      const int write = 1 + static_cast<int>(at() % 6);
      const bool byStep = at() % 3 == 0;
      const bool take = at() % 2 == 0;
      const pid_t child = InChild([&] {
        TFaultPlan plan;
        int writes = 0;
        bool armed = false;
        plan.Before = [&](const TModel& before, const TModel& after) {
          std::ofstream out(states, std::ios::trunc);
          WriteStates(out, before);
          WriteStates(out, after);
        };
        plan.Arm = [&](int step, const std::string&) {
          writes = 0;
          armed = step >= from;
        };
        SetWriteFaultForTests([&] {
          if (armed && !byStep && ++writes == write) raise(SIGKILL);
          return false;
        });
        if (byStep)
          SetSaveFaultHook([&](TSaveStep step) {
            if (armed && step != svCreated && ++writes == write) raise(SIGKILL);
            return false;
          });
        Run(seed, 250, plan);
        return ::testing::Test::HasFailure() ? 1 : 0;
      });
      // A whole run of the sequence takes its time on a busy machine or
      // under the sanitizers; only a child that stops stepping hangs.
      const std::string end = ReapWhileProgressing(child, states, std::chrono::seconds(60));
      if (end != "signal 9") {
        // The sequence ran to its end without such a write.
        EXPECT_EQ(end, "exit 0");
        if (end != "exit 0") Restart();
        continue;
      }
      ++kills;
      std::ifstream in(states);
      const TKilledState before = ReadStates(in);
      const TKilledState after = ReadStates(in);
      for (const auto& [name, records] : after.Files) {
        const auto b = before.Files.find(name);
        const bool asBefore = b == before.Files.end() ? !QFileInfo::exists(QString::fromStdString(name))
                                                      : DiffOnDisk(name, b->second).empty();
        EXPECT_TRUE(asBefore || DiffOnDisk(name, records).empty())
            << name << " is neither as before nor as after the step:\n"
            << DiffOnDisk(name, records);
      }
      // A file torn by the kill would tell so as it opens.
      for (const TMessageLayout& message : Dialogs->Messages) ADD_FAILURE() << message.Message;
      Dialogs->Messages.clear();
      std::vector<std::string> opened = {before.Open};
      if (after.Open != before.Open) opened.push_back(after.Open);
      for (const std::string& file : opened) {
        if (QFileInfo::exists(QString::fromStdString(file))) {
          EXPECT_EQ(Reopen(file, before, after, take), "") << file;
        }
      }
      Restart();
    }
  }
  EXPECT_GT(kills, 1);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FileActionKilledRuns, ::testing::Range(0, 10));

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

// What the title bar of a window draws as its title.
class TTitleBarReader : public QProxyStyle {
public:
  mutable QString Text;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override
  {
    if (control == CC_TitleBar)
      if (const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option)) Text = bar->text;
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }
};

std::string TitleBarText(QMdiSubWindow* w)
{
  TTitleBarReader reader;
  w->setStyle(&reader);
  (void)w->grab();
  w->setStyle(nullptr);
  return reader.Text.toStdString();
}

// The file window's title bar marks unsaved changes, "Datei : kunden.DAT*",
// after each kind of change; the mark goes with "Speichern" and with
// "Nein" to the changes as the window closes or another file is opened,
// and stays while "Abbrechen" keeps the window and its changes.
TEST_F(FileActionSequencesTest, TheTitleBarMarksUnsavedChangesUntilTheyAreSavedOrDropped)
{
  const std::string name = Home.File("kunden.DAT");
  const std::string other = Home.File("zweit.DAT");
  std::vector<TRecord> saved;
  for (int i = 0; i < 5; ++i) saved.push_back({i + 1, "P" + std::to_string(i), 100 * (i + 1), ""});
  WriteRecords(other, {{9, "Q", 50, ""}});
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"append",
       [&] {
         std::unique_ptr<THorBasis> h = NewPerson("Neu", 300);
         SaveAction = [](TdlgHoroskopSpeichern* d) { d->btYes->click(); };
         Activate(Window());
         Main->AskSaveHoroscope(*h, false);
       }},
      {"store over its record",
       [&] {
         std::unique_ptr<THorBasis> h = TakeEntry(1);
         SetMinutes(*h, 999);
         SaveAction = [](TdlgHoroskopSpeichern* d) { QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier); };
         Main->AskSaveHoroscope(*h, false);
       }},
      {"delete",
       [&] {
         Activate(Window());
         Window()->SetItemIndex(2);
         Dialogs->Answers = {mrYes};
         Window()->InDatei(false);
       }},
      {"move",
       [&] {
         MarkWithF7({3});
         Window()->SetItemIndex(0);
         Key(Window(), Qt::Key_F8, Qt::AltModifier);
       }},
      {"sort", [&] { SortBy(Window(), 2, true); }},
      {"note",
       [&] {
         Activate(Window());
         Window()->SetItemIndex(1);
         Main->ShowDetailsPage(dpNotizen);
         TTextForm* d = Details();
         ASSERT_NE(d, nullptr);
         Activate(d);
         d->NotesMemo()->setPlainText(QStringLiteral("Eine neue Notiz"));
         d->NotesMemo()->document()->setModified(true);
         Activate(Window());
         Window()->SetItemIndex(0);
       }},
  };
  // Each change with one of the ends, in turn.
  enum TEnd { teSave, teOpenNo, teCloseNo, teOpenCancel, teCloseCancel };
  const TEnd ends[] = {teSave, teOpenNo, teCloseNo, teOpenCancel, teCloseCancel};
  for (size_t c = 0; c < changes.size(); ++c) {
    const auto& [what, change] = changes[c];
    {
      const TEnd end = ends[c % std::size(ends)];
      SCOPED_TRACE(std::string(what) + ", end " + std::to_string(end));
      for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
      QFile::remove(QString::fromStdString(ChangeExtension(name, ".NTZ")));
      WriteRecords(name, saved);
      ASSERT_FALSE(HasFatalFailure());
      OpenName = name;
      Main->Action("menOpen")->trigger();
      QApplication::processEvents();
      ASSERT_NE(Window(), nullptr);
      Window()->resize(700, 400);
      EXPECT_EQ(TitleBarText(Window()), "Datei : kunden.DAT");
      change();
      SaveAction = nullptr;
      Dialogs->Answers.clear();
      QApplication::processEvents();
      EXPECT_EQ(TitleBarText(Window()), "Datei : kunden.DAT*");
      Activate(Window());
      switch (end) {
      case teSave: Main->Action("menSpeichern")->trigger(); break;
      case teOpenNo:
      case teOpenCancel:
        Dialogs->Answers = {end == teOpenNo ? mrNo : mrCancel};
        OpenName = other;
        Main->Action("menOpen")->trigger();
        break;
      case teCloseNo:
      case teCloseCancel:
        Dialogs->Answers = {end == teCloseNo ? mrNo : mrCancel};
        Window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        break;
      }
      QApplication::processEvents();
      EXPECT_TRUE(Dialogs->Answers.empty() || end == teSave) << "the question about the changes was not asked";
      Dialogs->Answers.clear();
      if (end == teCloseNo) {
        EXPECT_EQ(Window(), nullptr);
        OpenName = name;
        Main->Action("menOpen")->trigger();
        QApplication::processEvents();
      }
      ASSERT_NE(Window(), nullptr);
      Window()->resize(700, 400);
      const std::string shown = end == teOpenNo ? "Datei : zweit.DAT" : "Datei : kunden.DAT";
      EXPECT_EQ(TitleBarText(Window()), shown + (end == teOpenCancel || end == teCloseCancel ? "*" : ""));
    }
  }
}

// The roads that leave the changes of the open file unsaved ("Nein" to
// "Änderungen speichern?"): the file window closed and the file opened
// again, the same file opened again, and another file opened and then this
// one again. A chart taken from the file before has the record of its
// person in the file as saved again: "Horoskop sichern" offers that record,
// Alt+F2 stores over it and a note typed for the chart goes with it, after
// a sort as after a deletion of its record.
enum TDropRoad { drCloseWindow, drOpenSame, drOpenOther };
struct TDropCase {
  const char* Name;
  TDropRoad Road;
  bool Deletion;  // else a sort
};

class DroppedChangesRoads : public FileActionSequencesTest, public ::testing::WithParamInterface<TDropCase> {};

TEST_P(DroppedChangesRoads, GiveAHeldChartTheRecordOfItsPersonAsSaved)
{
  const TDropCase c = GetParam();
  std::vector<TRecord> saved;
  for (int i = 0; i < 5; ++i) saved.push_back({i + 1, "P" + std::to_string(i), 100 * (i + 1), ""});
  saved[2].Note = "Alte Notiz von P2";
  const std::string name = Home.File("kunden.DAT");
  const std::string other = Home.File("zweit.DAT");
  WriteRecords(name, saved);
  WriteRecords(other, {{9, "Q", 50, ""}});
  ASSERT_FALSE(HasFatalFailure());
  OpenName = name;
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);

  // The held person's record in the file as saved.
  int own = 0;
  if (c.Deletion) {
    // F9 on P2, then P0 and P2 deleted.
    own = 2;
    ASSERT_NE(F9(2), nullptr);
    MarkWithF7({0, 2});
    Dialogs->Answers = {mrYes};
    Window()->InDatei(false);
    ASSERT_EQ(Surnames(*Window()->Datei()), (std::vector<std::string>{"P1", "P3", "P4"}));
  } else {
    // Descending, and F9 on the last row: P0.
    SortBy(Window(), 2, true);
    ASSERT_EQ(Window()->Datei()->GetName(4), "P0");
    ASSERT_NE(F9(4), nullptr);
  }
  ASSERT_EQ(Chart()->windowTitle().toStdString(), "Horoskop : Vorname P" + std::to_string(own));

  Activate(Window());
  Dialogs->Answers = {mrNo};
  switch (c.Road) {
  case drCloseWindow:
    Window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Window(), nullptr);
    break;
  case drOpenSame: break;
  case drOpenOther:
    OpenName = other;
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    break;
  }
  OpenName = name;
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(Dialogs->Answers.empty()) << "the question about the changes was not asked";
  Dialogs->Answers.clear();
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(Diff(*Window()->Datei(), saved), "");

  // Horoskop -> Radix..., another time, Speichern, Alt+F2.
  QString offered;
  bool gone = true;
  Activate(Chart());
  RadixSpeichern(777, [&](TdlgHoroskopSpeichern* d) {
    offered = d->edPos->text();
    gone = d->stGone->isVisible();
    QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
  });
  EXPECT_EQ(offered.toStdString(), std::to_string(own));
  EXPECT_FALSE(gone);
  std::vector<TRecord> want = saved;
  want[static_cast<size_t>(own)].Minutes = 777;
  EXPECT_EQ(Diff(*Window()->Datei(), want), "");

  // A note typed for the chart in the details window.
  Activate(Chart());
  Main->ShowDetailsPage(dpNotizen);
  TTextForm* details = Details();
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(NoteText(details->NotesMemo()->toPlainText().toStdString()), saved[static_cast<size_t>(own)].Note);
  EXPECT_FALSE(details->NotesMemo()->isReadOnly());
  Activate(details);
  details->NotesMemo()->setPlainText(QStringLiteral("Neue Notiz zum Diagramm"));
  details->NotesMemo()->document()->setModified(true);
  Activate(Window());
  Main->Action("menSpeichern")->trigger();
  QApplication::processEvents();
  want[static_cast<size_t>(own)].Note = "Neue Notiz zum Diagramm";
  EXPECT_EQ(DiffOnDisk(name, want), "");
  EXPECT_EQ(Dialogs->Unanswered, 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, DroppedChangesRoads,
                         ::testing::Values(TDropCase{"CloseWindowAfterSort", drCloseWindow, false},
                                           TDropCase{"CloseWindowAfterDeletion", drCloseWindow, true},
                                           TDropCase{"OpenSameAfterSort", drOpenSame, false},
                                           TDropCase{"OpenSameAfterDeletion", drOpenSame, true},
                                           TDropCase{"OpenOtherAfterSort", drOpenOther, false},
                                           TDropCase{"OpenOtherAfterDeletion", drOpenOther, true}),
                         [](const ::testing::TestParamInfo<TDropCase>& info) { return std::string(info.param.Name); });

// A new file (Datei -> Neu -> Datei), three persons stored into it, one of
// them deleted, then "Speichern unter": the named file holds the two that
// stay, notes and all, the window goes on with them, and the new file's
// scratch file is gone from the disk.
TEST_F(FileActionSequencesTest, ANewFileWithADeletionSavedUnderANameKeepsItsEntries)
{
  Main->Action("menDateiNeu")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(Window()->windowTitle(), QStringLiteral("Datei : Horoskop-Daten[*]"));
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
  EXPECT_EQ(Window()->windowTitle(), QStringLiteral("Datei : neu.DAT[*]"));
  EXPECT_EQ(DiffOnDisk(target, left), "");
  EXPECT_EQ(Diff(*Window()->Datei(), left), "");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(scratch))) << scratch;
  EXPECT_EQ(Dialogs->Unanswered, 0);
}

}  // namespace
