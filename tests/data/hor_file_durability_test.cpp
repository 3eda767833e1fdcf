// What a power cut leaves of the files of a store and a save, and what the
// next start makes of it. Every step the program asks of the disk (a file's
// bytes forced onto it, a rename, a folder's names forced onto it, a
// removal) is recorded with the files as they stood before it; each prefix
// of the steps is then turned into the states a power cut can leave: the
// names as the folder was last synced or as they stand, each file's bytes as
// last synced, cut in the middle of what came since, or whole. Each state is
// opened as the next start opens it, and every client and note that the
// window showed as stored must be there, once, under its own client.
#include "data/file_action_fixture.h"

#include "core/parameter.h"
#include "data/hor_file_replace.h"
#include "data/ui/date_edit.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <set>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A file as the folder holds it: which file it is (its number on the disk
// and when it was made, so that a number used again is another file), its
// time and its bytes.
struct TFileNow {
  std::string Id;
  uint64_t Inode = 0;
  struct timespec Modified {};
  std::string Bytes;
};
using TFolderNow = std::map<std::string, TFileNow>;  // by name

// The files of the folder that the case is about.
TFolderNow LookAt(const std::string& folder, const QRegularExpression& ours)
{
  TFolderNow now;
  for (const QString& entry : QDir(Q(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (!ours.match(entry).hasMatch() || entry.endsWith(".lock")) continue;
    const std::string path = folder + "/" + entry.toStdString();
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_MTIME, &sx) != 0)
      continue;
    TFileNow f;
    f.Inode = sx.stx_ino;
    f.Id = std::to_string(sx.stx_ino);
    if (sx.stx_mask & STATX_BTIME)
      f.Id += ":" + std::to_string(sx.stx_btime.tv_sec) + "." + std::to_string(sx.stx_btime.tv_nsec);
    f.Modified = {static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)};
    QFile in(Q(path));
    if (in.open(QIODevice::ReadOnly)) f.Bytes = in.readAll().toStdString();
    now[entry.toStdString()] = std::move(f);
  }
  return now;
}

// Every step of the disk, each with the folder as it stood before it.
class TPowerCutRecorder : public IDiskSteps {
public:
  struct TStep {
    enum TKind { SyncFile, SyncFolder, Rename, Remove } Kind;
    std::string Name;  // the file's name in the folder
    std::string To;    // a rename's new name
    TFolderNow Before;
  };
  TPowerCutRecorder(std::string folder, QRegularExpression ours)
      : folder_(std::move(folder)), ours_(std::move(ours)), start_(LookAt(folder_, ours_))
  {
    SetDiskSteps(this);
  }
  ~TPowerCutRecorder() override { SetDiskSteps(nullptr); }
  // The case is over: the folder as it stands is the last state.
  void Stop()
  {
    SetDiskSteps(nullptr);
    end_ = LookAt(folder_, ours_);
  }

  bool SyncFile(const std::string& path) override
  {
    Note(TStep::SyncFile, path);
    return IDiskSteps::SyncFile(path);
  }
  bool SyncOpenFile(int fd, const std::string& path) override
  {
    Note(TStep::SyncFile, path);
    return IDiskSteps::SyncOpenFile(fd, path);
  }
  bool SyncFolderOf(const std::string& path) override
  {
    Note(TStep::SyncFolder, path);
    return IDiskSteps::SyncFolderOf(path);
  }
  bool Rename(const std::string& from, const std::string& to) override
  {
    Note(TStep::Rename, from);
    steps_.back().To = to.substr(to.find_last_of('/') + 1);
    return IDiskSteps::Rename(from, to);
  }
  bool Remove(const std::string& path) override
  {
    Note(TStep::Remove, path);
    return IDiskSteps::Remove(path);
  }

  // The user saw something stored: from this step on it must survive.
  int Milestone() const { return static_cast<int>(steps_.size()); }

  // The states a power cut can leave after the first k steps (k from 0 to
  // the number of steps; the last is the folder as it stands now).
  std::vector<TFolderNow> StatesAfter(size_t k) const
  {
    const TFolderNow latest = k < steps_.size() ? steps_[k].Before : end_;
    std::map<std::string, std::string> durable;  // file id -> its bytes as last synced
    std::map<std::string, TFileNow> seen;        // file id -> the file as last seen
    for (const auto& [name, f] : start_) durable[f.Id] = f.Bytes;
    TFolderNow names = start_;  // the names as the folder was last synced
    const TStep* lastRename = nullptr;  // the last rename since
    const auto see = [&](const TFolderNow& now) {
      for (const auto& [name, f] : now) seen[f.Id] = f;
    };
    see(start_);
    for (size_t i = 0; i < k; ++i) {
      const TStep& s = steps_[i];
      see(s.Before);
      if (s.Kind == TStep::SyncFile) {
        if (auto it = s.Before.find(s.Name); it != s.Before.end()) durable[it->second.Id] = it->second.Bytes;
      } else if (s.Kind == TStep::SyncFolder) {
        names = s.Before;
        lastRename = nullptr;
      } else if (s.Kind == TStep::Rename) {
        lastRename = &s;
      }
    }
    see(latest);
    const auto kept = [&](const std::string& id) {
      const auto it = durable.find(id);
      return it == durable.end() ? std::string() : it->second;
    };
    const auto cut = [&](const std::string& id) {
      const std::string before = kept(id);
      const std::string& now = seen.at(id).Bytes;
      if (now.compare(0, before.size(), before) == 0) return now.substr(0, before.size() + (now.size() - before.size()) / 2);
      return now.substr(0, now.size() / 2);
    };
    // The names as last synced, but the last rename since on the disk
    // already, the ones before it not.
    TFolderNow renamedLast = names;
    if (lastRename)
      if (const auto it = lastRename->Before.find(lastRename->Name); it != lastRename->Before.end()) {
        for (auto n = renamedLast.begin(); n != renamedLast.end();)
          n = n->second.Id == it->second.Id ? renamedLast.erase(n) : std::next(n);
        renamedLast[lastRename->To] = it->second;
      }
    std::vector<TFolderNow> states;
    for (const TFolderNow* layout : std::initializer_list<const TFolderNow*>{&names, &renamedLast, &latest})
      for (int bytes = 0; bytes < 3; ++bytes) {
        TFolderNow state;
        for (const auto& [name, f] : *layout) {
          TFileNow file = seen.at(f.Id);
          file.Bytes = bytes == 0 ? kept(f.Id) : bytes == 1 ? cut(f.Id) : file.Bytes;
          state[name] = file;
        }
        states.push_back(std::move(state));
      }
    return states;
  }
  size_t Steps() const { return steps_.size(); }
  std::string Describe(size_t k) const
  {
    static const char* const kinds[] = {"sync", "sync folder of", "rename", "remove"};
    std::string out;
    for (size_t i = 0; i < k && i < steps_.size(); ++i)
      out += std::string("  ") + kinds[steps_[i].Kind] + " " + steps_[i].Name + "\n";
    return out;
  }

private:
  void Note(TStep::TKind kind, const std::string& path)
  {
    const auto slash = path.find_last_of('/');
    steps_.push_back({kind, slash == std::string::npos ? path : path.substr(slash + 1), {}, LookAt(folder_, ours_)});
  }

  std::string folder_;
  QRegularExpression ours_;
  TFolderNow start_;
  TFolderNow end_;
  std::vector<TStep> steps_;
};

// Puts a state into the folder in place of the case's files. The ready
// notes of a replace name the data file by its number on the disk, which a
// file written anew does not keep: their names follow it.
void PutState(const std::string& folder, const QRegularExpression& ours, const TFolderNow& state)
{
  for (const QString& entry : QDir(Q(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (ours.match(entry).hasMatch()) QFile::remove(Q(folder + "/" + entry.toStdString()));
  std::map<uint64_t, uint64_t> renumbered;
  std::vector<std::pair<std::string, const TFileNow*>> ready;
  static const QRegularExpression readyName(QStringLiteral("^(.*\\.neu-)(\\d+)(-\\d+)$"));
  for (const auto& [name, f] : state) {
    if (readyName.match(Q(name)).hasMatch()) {
      ready.emplace_back(name, &f);
      continue;
    }
    const std::string path = folder + "/" + name;
    QFile out(Q(path));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
    out.write(f.Bytes.data(), static_cast<qint64>(f.Bytes.size()));
    out.close();
    const struct timespec times[2] = {f.Modified, f.Modified};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    struct stat st {};
    ::stat(path.c_str(), &st);
    renumbered[f.Inode] = st.st_ino;
  }
  for (const auto& [name, f] : ready) {
    const QRegularExpressionMatch m = readyName.match(Q(name));
    const uint64_t was = m.captured(2).toULongLong();
    const std::string now = renumbered.count(was) ? std::to_string(renumbered[was]) : m.captured(2).toStdString();
    QFile out(Q(folder + "/" + m.captured(1).toStdString() + now + m.captured(3).toStdString()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(f->Bytes.data(), static_cast<qint64>(f->Bytes.size()));
  }
}

std::string StateKey(const TFolderNow& state)
{
  std::string key;
  for (const auto& [name, f] : state) key += name + "\n" + std::to_string(f.Bytes.size()) + "\n" + f.Bytes;
  return key;
}

class HorFileDurabilityTest : public FileActionTest {
protected:
  std::string Folder() const
  {
    std::string folder = Parameter()->Folders[dfHoroskopDateien];
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }

  // A note typed on the notes page, stored by the page a second later.
  static constexpr int kStoredAfter = 1300;

  // Horoskop -> Radix... with a new client, Speichern, "Sichern".
  void NewClient(const std::string& surname, int minutes)
  {
    Dialogs->DialogHandlers["TdlgEingabe"] = [&](QObject* o) {
      auto* d = qobject_cast<TdlgEingabe*>(o);
      if (!d) return int(erCancel);
      d->edVorname->setText("Vorname");
      d->edNachname->setText(QString::fromStdString(surname));
      d->edDatum->setText("1.1.1970");
      d->edZeit->setText(QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')));
      d->btSpeichernClick();
      return d->result();
    };
    SaveAction = [](TdlgHoroskopSpeichern* d) { d->btYes->click(); };
    Activate(Window());
    Main->Action("menRadix")->trigger();
    QApplication::processEvents();
    SaveAction = nullptr;
  }

  void CloseAll()
  {
    for (QMdiSubWindow* sub : Area().subWindowList()) delete sub;
    QApplication::processEvents();
  }

  // The clients of a file and their notes, as "surname: note" lines.
  static std::vector<std::string> Clients(CHorDatei& f)
  {
    std::vector<std::string> out;
    for (int n = 0; n < f.Count(); ++n) {
      std::string memo;
      f.LoadNotes(n, memo);
      out.push_back(f.GetName(n) + ": " + NoteText(memo));
    }
    return out;
  }

  // The clients of the file as "Öffnen" shows them.
  std::vector<std::string> ClientsOpened(const std::string& name)
  {
    OpenName = name;
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    if (!Window() || !Window()->Datei()) return {"(no file window)"};
    return Clients(*Window()->Datei());
  }

  // Checks every state a power cut can leave, opened by open(), against
  // the clients that must be there at each step: each one's note is one
  // of those allowed, and from its milestone on the last of them.
  struct TClient {
    std::string Surname;
    std::vector<std::pair<int, std::string>> Notes;  // from step k on, this note
    int From = 0;                                    // from step k on, the client must be there
  };
  void CheckEveryState(const TPowerCutRecorder& rec, const QRegularExpression& ours,
                       const std::vector<TClient>& clients, const std::function<std::vector<std::string>()>& open,
                       int leastStates = 10)
  {
    std::set<std::string> tried;
    int states = 0;
    for (size_t k = 0; k <= rec.Steps(); ++k) {
      int variant = 0;
      for (const TFolderNow& state : rec.StatesAfter(k)) {
        ++variant;
        if (!tried.insert(StateKey(state)).second) continue;
        ++states;
        CloseAll();
        PutState(Folder(), ours, state);
        ASSERT_FALSE(HasFatalFailure());
        Dialogs->Messages.clear();
        Dialogs->Answers = {mrYes, mrYes, mrYes, mrYes};
        const std::vector<std::string> found = open();
        std::string files;
        for (const auto& [name, f] : state) files += "    " + name + " (" + std::to_string(f.Bytes.size()) + " bytes)\n";
        const std::string where = "after " + std::to_string(k) + " steps, state " + std::to_string(variant) + ":\n" +
                                  rec.Describe(k) + "  files:\n" + files + "  clients:\n";
        std::string shown;
        for (const std::string& c : found) shown += "    " + c + "\n";
        for (const TClient& client : clients) {
          int times = 0;
          std::string note;
          for (const std::string& c : found)
            if (c.rfind(client.Surname + ": ", 0) == 0) {
              ++times;
              note = c.substr(client.Surname.size() + 2);
            }
          const int must = static_cast<int>(k) >= client.From ? 1 : 0;
          EXPECT_LE(times, 1) << client.Surname << " twice " << where << shown;
          EXPECT_GE(times, must) << client.Surname << " lost " << where << shown;
          if (times == 0) continue;
          // The note: one the client had, at least the one shown last.
          std::vector<std::string> allowed = {""};
          size_t least = 0;
          for (const auto& [from, text] : client.Notes) {
            allowed.push_back(text);
            if (static_cast<int>(k) >= from) least = allowed.size() - 1;
          }
          const auto at = std::find(allowed.begin(), allowed.end(), note);
          EXPECT_TRUE(at != allowed.end() && static_cast<size_t>(at - allowed.begin()) >= least)
              << client.Surname << "'s note \"" << note << "\" " << where << shown;
        }
        for (const std::string& c : found)
          EXPECT_TRUE(std::any_of(clients.begin(), clients.end(),
                                  [&](const TClient& client) { return c.rfind(client.Surname + ": ", 0) == 0; }))
              << "a client of no one's: " << c << " " << where << shown;
        if (HasFailure()) return;
      }
    }
    EXPECT_GT(states, leastStates);
  }
};

// kunden.DAT, Anna and Bernd: a note typed for each (longer than the
// record's own field), then Speichern. However the power goes, the file and
// the offer of the next start hold each note under its client, whole.
TEST_F(HorFileDurabilityTest, TypedNotesAndTheSaveSurviveAPowerCutAtEveryStep)
{
  const std::string name = Folder() + "/kunden.DAT";
  WriteRecords(name, {{1, "Anna", 100, ""}, {2, "Bernd", 200, ""}});
  ASSERT_FALSE(HasFatalFailure());
  const QRegularExpression ours(QStringLiteral("kunden"));
  const std::string anna = "Beratung am 3. Mai: Umzug nach Graz besprochen, Rueckruf erbeten";
  const std::string bernd = "Bernd fragt nach dem Solar fuer 2025, Termin im Herbst vereinbart";
  OpenName = name;
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);

  int annaStored = 0, berndStored = 0, saved = 0;
  {
    TPowerCutRecorder rec(Folder(), ours);
    TypeNotes(0, anna, kStoredAfter);
    annaStored = rec.Milestone();
    TypeNotes(1, bernd, kStoredAfter);
    berndStored = rec.Milestone();
    Activate(Window());
    Main->Action("menSpeichern")->trigger();
    QApplication::processEvents();
    saved = rec.Milestone();
    rec.Stop();
    EXPECT_FALSE(QFileInfo::exists(Q(name + ".ungespeichert")));
    ASSERT_EQ(Diff(*Window()->Datei(), {{1, "Anna", 100, anna}, {2, "Bernd", 200, bernd}}), "");
    CloseAll();
    ASSERT_GT(saved, berndStored);
    CheckEveryState(rec, ours,
                    {{"Anna", {{annaStored, anna}}, 0}, {"Bernd", {{berndStored, bernd}}, 0}},
                    [&] { return ClientsOpened(name); });
  }
}

// Clara's chart, from a file open in the window (alt.DAT), stored with her
// note into kunden.DAT, which no window holds ("Horoskop sichern", another
// file named, "Notiz speichern"). Once the store is done, however the power
// goes, kunden.DAT holds her once, with her note, beside Anna and Bernd.
TEST_F(HorFileDurabilityTest, AChartStoredIntoAFileNoWindowHoldsSurvivesAPowerCutOnceStored)
{
  const std::string kunden = Folder() + "/kunden.DAT";
  const std::string alt = Folder() + "/alt.DAT";
  const std::string note = "Clara: Beratung zum Umzug, Solar 2026 besprochen, Rueckruf im Mai";
  WriteRecords(kunden, {{1, "Anna", 100, ""}, {2, "Bernd", 200, ""}});
  WriteRecords(alt, {{1, "Clara", 300, note}});
  ASSERT_FALSE(HasFatalFailure());
  const QRegularExpression ours(QStringLiteral("kunden"));
  OpenName = alt;
  Main->Action("menOpen")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);
  ASSERT_NE(F9(0), nullptr);

  int stored = 0;
  {
    TPowerCutRecorder rec(Folder(), ours);
    RadixSpeichern(300, [&](TdlgHoroskopSpeichern* d) {
      d->edFn->setText(QString::fromStdString(kunden));
      d->ckSaveNotiz->setChecked(true);
      d->btYes->click();
    });
    stored = rec.Milestone();
    rec.Stop();
    CloseAll();
    {
      std::unique_ptr<CHorDatei> saved = OpenHorDatei(kunden, omReadOnly);
      ASSERT_NE(saved, nullptr);
      ASSERT_EQ(Clients(*saved), (std::vector<std::string>{"Anna: ", "Bernd: ", "Clara: " + note}));
    }
    CheckEveryState(rec, ours, {{"Anna", {}, 0}, {"Bernd", {}, 0}, {"Clara", {{stored, note}}, stored}},
                    [&] { return ClientsOpened(kunden); },
                    5);  // a save without a journal: fewer steps
  }
}

// Datei -> Neu, a client stored into the new file and a note typed for her,
// then Speichern as NORA.DAT. However the power goes, the next start (which
// offers the new file's journal) and NORA.DAT hold her once, with her note.
TEST_F(HorFileDurabilityTest, TheFirstSaveOfANewFileSurvivesAPowerCutAtEveryStepWithoutADouble)
{
  const QRegularExpression ours(QStringLiteral("DATEN_|NORA"));
  const std::string nora = Folder() + "/NORA.DAT";
  const std::string note = "Erstgespraech: Fragen zur Partnerschaft, Folgetermin in vier Wochen";
  CloseAll();
  TPowerCutRecorder rec(Folder(), ours);
  Main->Action("menDateiNeu")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);
  ASSERT_FALSE(Window()->Datei()->IsNamed());
  NewClient("Nora", 300);
  const int stored = rec.Milestone();
  ASSERT_EQ(Window()->Datei()->Count(), 1);
  TypeNotes(0, note, kStoredAfter);
  const int noted = rec.Milestone();
  SaveAsName = nora;
  Activate(Window());
  Main->Action("menSpeichern")->trigger();
  QApplication::processEvents();
  CloseAll();
  rec.Stop();
  {
    std::unique_ptr<CHorDatei> saved = OpenHorDatei(nora, omReadOnly);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(Clients(*saved), std::vector<std::string>{"Nora: " + note});
  }
  CheckEveryState(rec, ours, {{"Nora", {{noted, note}}, stored}}, [&]() -> std::vector<std::string> {
    std::vector<std::string> found;
    Main->ReopenNewFileLeftUnsaved();
    if (Window() && Window()->Datei()) found = Clients(*Window()->Datei());
    CloseAll();
    if (QFileInfo::exists(Q(nora))) {
      OpenName = nora;
      Main->Action("menOpen")->trigger();
      QApplication::processEvents();
      if (Window() && Window()->Datei())
        for (const std::string& c : Clients(*Window()->Datei())) found.push_back(c);
    }
    return found;
  });
}

}  // namespace

namespace {

std::string ReadAll(const std::string& name)
{
  QFile f(Q(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

void WriteAll(const std::string& name, const std::string& bytes)
{
  QFile f(Q(name));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A record that names a note the notes file no longer holds (lost in a
// power cut, or the notes file of another program): the next note typed for
// another client never takes that number, so it never shows under her.
TEST_F(HorFileDurabilityTest, ANoteNumberARecordStillNamesIsNeverGivenToAnotherClientsNote)
{
  const std::string name = Folder() + "/kunden.DAT";
  const std::string notes = NotesFileName(name);
  const std::string anna = "Beratung am 3. Mai: Umzug nach Graz besprochen, Rueckruf erbeten";
  const std::string bernd = "Bernd fragt nach dem Solar fuer 2025, Termin im Herbst vereinbart";
  const std::string carla = "Carla: Stundenhoroskop zur Wohnungssuche, Antwort bis Freitag";
  struct TCase {
    const char* What;
    // Leaves Anna's record naming a section that the notes file lacks.
    std::function<void()> LoseAnnasNote;
    // What her notes show then: the record's own short note, if any.
    std::string AnnaShows;
  };
  const std::vector<TCase> cases = {
      {"the saved record names it",
       [&] {
         WriteRecords(name, {{1, "Anna", 100, anna}, {2, "Bernd", 200, ""}, {3, "Carla", 300, carla}});
         // The notes file without Anna's section, Carla's still there.
         std::unique_ptr<TNotizFile> f = std::make_unique<TNotizFile>(notes);
         int32_t first = f->Sections().front().Number;
         f->DeleteSection(first);
       },
       ""},
      {"the journal taken names it",
       [&] {
         WriteRecords(name, {{1, "Anna", 100, ""}, {2, "Bernd", 200, ""}, {3, "Carla", 300, carla}});
         const std::string notesBefore = ReadAll(notes);
         OpenName = name;
         Main->Action("menOpen")->trigger();
         QApplication::processEvents();
         ASSERT_NE(Window(), nullptr);
         TypeNotes(0, anna, kStoredAfter);
         // The power goes: the journal is there, Anna's note is not.
         const std::string journal = ReadAll(name + ".ungespeichert");
         const std::string dat = ReadAll(name);
         ASSERT_FALSE(journal.empty());
         CloseAll();
         WriteAll(name, dat);
         WriteAll(notes, notesBefore);
         WriteAll(name + ".ungespeichert", journal);
       },
       anna.substr(0, 38)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    CloseAll();
    QFile::remove(Q(name + ".ungespeichert"));
    c.LoseAnnasNote();
    ASSERT_FALSE(HasFatalFailure());
    Dialogs->Answers = {mrYes};
    OpenName = name;
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
    ASSERT_NE(Window(), nullptr);
    TypeNotes(1, bernd, kStoredAfter);
    EXPECT_EQ(NotesShown(0), c.AnnaShows);
    EXPECT_EQ(NotesShown(1), bernd);
    EXPECT_EQ(NotesShown(2), carla);
    Activate(Window());
    Main->Action("menSpeichern")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(DiffOnDisk(name, {{1, "Anna", 100, c.AnnaShows}, {2, "Bernd", 200, bernd}, {3, "Carla", 300, carla}}), "");
  }
}

// A new file whose journal reached the disk while its empty file's name did
// not: the next start finds it by the journal and offers its client back.
TEST_F(HorFileDurabilityTest, ANewFileIsFoundByItsJournalWhenItsEmptyFileIsGone)
{
  CloseAll();
  Main->Action("menDateiNeu")->trigger();
  QApplication::processEvents();
  ASSERT_NE(Window(), nullptr);
  const std::string made = Window()->Datei()->GetFileName();
  NewClient("Nora", 300);
  const std::string journal = ReadAll(made + ".ungespeichert");
  ASSERT_FALSE(journal.empty());
  CloseAll();
  ASSERT_FALSE(QFileInfo::exists(Q(made)));
  WriteAll(made + ".ungespeichert", journal);
  Dialogs->Messages.clear();
  Dialogs->Answers = {mrYes};
  ASSERT_TRUE(Main->ReopenNewFileLeftUnsaved());
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Clients(*Window()->Datei()), std::vector<std::string>{"Nora: "});
  EXPECT_FALSE(Window()->Datei()->IsNamed());
}

}  // namespace
