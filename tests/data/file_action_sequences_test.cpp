// Seeded random sequences of what a user does to horoscope files, each step
// checked against a plain model of the records and notes the user expects:
// append, store over a record, delete, move, sort, a note, save, "Speichern
// unter" as a data file and as an exchange file (chains of them, into new
// and existing files), "Markierte kopieren" appending and overwriting, with
// and without deletion, opening a file again or another one with "Ja" or
// "Nein" to its changes, and charts held open while the file changes under
// them: opened with F9, stored with "Horoskop -> Radix..." and "Speichern"
// over their records or, when those went, as new ones, and noted in the
// details window.
//
// Everything goes through the program's own windows and commands: the file
// window, the main window's file commands, the chart window, the entry
// dialog, "Horoskop sichern" as shown and the details window's notes page;
// a second window keeps a horoscope the way a chart window does.
//
// After each step every file on the disk holds what the user saved last,
// the file window shows what the model holds now, and each chart shows its
// person. A second run of the same sequences makes one write of each step
// fail: such a step must leave every file either as the model had it before
// the step or as it has it after, and a step that did not happen is told to
// the user in one message. A third run kills the program at a write of a
// step: every file then opens as it was before the step or as it is after.
#include "data/file_action_fixture.h"

#include "child_process.h"
#include "disk_full.h"

#include <QFile>
#include <QRegularExpression>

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
    if (const std::string d = Diff(*w->Datei(), m.Window); !d.empty()) out += "window:\n" + d;
    if (w->List()->model()->rowCount() != static_cast<int>(m.Window.size())) out += "list rows differ\n";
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

  for (int step = 0; step < steps; ++step) {
    TModel next = m;
    std::function<void()> act;
    std::string kind;
    // The step saves, or leaves the file for another.
    bool resets = false;
    const int n = static_cast<int>(m.Window.size());
    ASSERT_NE(Window(), nullptr);
    int roll = pick(100);
    // Past 20 records appends turn into deletions; an empty file gets one.
    if (n >= 20 && roll < 10) roll = 25;

    if (n == 0 || roll < 10) {
      kind = "append";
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
      const bool sameKind = QFileInfo(QString::fromStdString(target)).suffix() ==
                            QFileInfo(QString::fromStdString(m.Open)).suffix();
      kind = std::string("save as ") + (m.Files.count(target) ? "existing " : "new ") +
             QFileInfo(QString::fromStdString(target)).fileName().toStdString();
      // The same format saves the file first; another leaves its unsaved
      // changes behind, and the file as it was saved last.
      resets = true;
      if (sameKind) next.Saved();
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
      // Open the file again, or another one; the changes of the file are
      // saved ("Ja") or dropped ("Nein").
      std::vector<std::string> files;
      for (const auto& [name, records] : m.Files)
        if (QFileInfo::exists(QString::fromStdString(name))) files.push_back(name);
      const std::string target = chance(50) ? m.Open : files[static_cast<size_t>(pick(static_cast<int>(files.size())))];
      const bool keep = !m.Dirty || chance(50);
      kind = "open " + QFileInfo(QString::fromStdString(target)).fileName().toStdString() +
             (m.Dirty ? (keep ? ", Ja" : ", Nein") : "");
      resets = true;
      if (keep) next.Saved();
      else next.Dropped();
      next.Open = target;
      next.Window = next.Files[target];
      act = [&, target, keep] {
        OpenName = target;
        Activate(Window());
        Dialogs->Answers = {keep ? mrYes : mrNo};
        Main->Action("menOpen")->trigger();
        Dialogs->Answers.clear();
      };
    } else if (roll < 85) {
      // The second window comes once the chart window stands.
      const int i = Chart() ? pick(2) : 0;
      const int k = pick(n);
      kind = "hold " + std::to_string(k) + " in chart " + std::to_string(i);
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
      const int i = pick(2);
      if (m.Held[i].Name.empty()) continue;
      const int minutes = pick(1440);
      THeld& h = next.Held[i];
      const int own = m.OwnRecord(m.Held[i]);
      const bool ofThisFile = m.Held[i].File == m.Open;
      const int current = own < 0 && !ofThisFile ? Window()->GetItemIndex() : -1;
      const int over = own < 0 && !ofThisFile ? std::max(current, 0) : -1;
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

    if (!resets && !(next.Window == m.Window)) next.Dirty = true;
    log.push_back(std::to_string(step) + " " + kind);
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
      // under the sanitizers; only a child that never ends hangs.
      const std::string end = Reap(child, std::chrono::seconds(150));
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
        if (QFileInfo::exists(QString::fromStdString(file))) EXPECT_EQ(Reopen(file, before, after, take), "") << file;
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

}  // namespace
