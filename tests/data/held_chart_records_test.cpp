// A chart opened on a person of the file window keeps to that person's
// record, whatever becomes of the unsaved changes it was opened between: a
// chart opened after a sort or a deletion, the file window then closed (or
// the file opened again) with "Nein", "Ja" or "Abbrechen" to its changes,
// then "Horoskop -> Radix..." with another time, "Speichern" and Alt+F2,
// and "Datei -> Speichern": the file holds each of its people once, the
// charted person at the new time, nobody else changed.
#include "data/file_action_fixture.h"

#include "child_process.h"

#include <QFile>

#include <algorithm>
#include <tuple>

namespace {

// A person of the file as the user reads it in the list and the chart.
struct TEntry {
  std::string First, Last, Time;
  bool operator==(const TEntry& o) const { return First == o.First && Last == o.Last && Time == o.Time; }
};

std::string Describe(const std::vector<TEntry>& list)
{
  std::string out;
  for (const TEntry& e : list) out += "  " + e.First + " " + e.Last + " " + e.Time + "\n";
  return out;
}

std::vector<TEntry> EntriesOf(CHorDatei& f)
{
  std::vector<TEntry> out;
  for (int n = 0; n <= f.LastPosition(); ++n) {
    std::unique_ptr<THorBasis> h = f.GetHoroscope(n);
    out.push_back({h->GetVorname(), h->GetNachname(), h->GetTimeText()});
    THorBasis0::SetStoredSafe(h.get(), 1);
  }
  return out;
}

std::vector<TEntry> EntriesOnDisk(const std::string& name)
{
  std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omReadOnly);
  return f ? EntriesOf(*f) : std::vector<TEntry>{};
}

class HeldChartRecordsTest : public FileActionTest {
protected:
  // A copy of the shipped sample file in the home, opened with "Öffnen".
  std::string OpenSampleCopy()
  {
    const std::string name = Home.File("kunden.DAT");
    QFile::remove(QString::fromStdString(name));
    EXPECT_TRUE(QFile::copy(QStringLiteral("%1/horoscopes/BEISPIEL.DAT").arg(DALVOS_RESOURCE_DIR),
                            QString::fromStdString(name)));
    QFile::setPermissions(QString::fromStdString(name), QFile::ReadOwner | QFile::WriteOwner);
    Open(name);
    return name;
  }
  // "Öffnen" of the file.
  void Open(const std::string& name)
  {
    OpenName = name;
    Main->Action("menOpen")->trigger();
    QApplication::processEvents();
  }
  // F9 on row k of the file, then another file opened (a person of it
  // written anew) in the window: the chart holds a horoscope of a file that
  // no window has open. The title of the chart.
  std::string ChartOfAFileLeftFor(const std::string& name, int k)
  {
    const std::string other = Home.File("zweit.DAT");
    WriteRecords(other, {{9, "Q", 50, ""}});
    Open(name);
    if (!F9(k)) return "no chart";
    const std::string title = Chart()->windowTitle().toStdString();
    Open(other);
    if (!SameHoroscopeFile(Window()->Datei()->GetFileName(), other)) return "the other file is not open";
    return title;
  }
};

enum TChange { tcSort, tcDeletion };
enum TRoad { trCloseWindow, trOpenSame };
struct TStepsCase {
  const char* Name;
  TChange Change;
  TRoad Road;
  int Answer;  // to "Änderungen speichern?"
};

class ChartOpenedAfterAChange : public HeldChartRecordsTest, public ::testing::WithParamInterface<TStepsCase> {};

TEST_P(ChartOpenedAfterAChange, IsStoredOverItsOwnPersonWhateverBecomesOfTheChange)
{
  const TStepsCase c = GetParam();
  const std::string name = OpenSampleCopy();
  ASSERT_NE(Window(), nullptr);
  const std::vector<TEntry> saved = EntriesOnDisk(name);
  ASSERT_EQ(saved.size(), 8u);

  // What the window holds after the change, worked out by hand from the
  // saved file: the people by surname, then first name, descending; or the
  // first one deleted.
  std::vector<TEntry> changed = saved;
  if (c.Change == tcSort) {
    std::stable_sort(changed.begin(), changed.end(), [](const TEntry& a, const TEntry& b) {
      return std::tie(b.Last, b.First) < std::tie(a.Last, a.First);
    });
    SortBy(Window(), 2, true);
  } else {
    changed.erase(changed.begin());
    Activate(Window());
    Window()->SetItemIndex(0);
    Dialogs->Answers = {mrYes};
    Window()->InDatei(false);
  }
  ASSERT_EQ(Describe(EntriesOf(*Window()->Datei())), Describe(changed));
  // F9 on the last row, after the change: a person whose row is not the
  // row of the record on the disk.
  const TEntry charted = changed.back();
  ASSERT_NE(std::find(saved.begin(), saved.end(), charted) - saved.begin(), static_cast<long>(changed.size()) - 1);
  ASSERT_NE(F9(static_cast<int>(changed.size()) - 1), nullptr);
  ASSERT_EQ(Chart()->windowTitle().toStdString(), "Horoskop : " + charted.First + " " + charted.Last);

  // The road, answered; the file in the window afterwards.
  Activate(Window());
  Dialogs->Answers = {c.Answer};
  if (c.Road == trCloseWindow) {
    Window()->MdiWindow()->close();
    QApplication::processEvents();
    EXPECT_TRUE(Dialogs->Answers.empty()) << "the question about the changes was not asked";
    Dialogs->Answers.clear();
    if (c.Answer != mrCancel) Main->Action("menOpen")->trigger();
  } else {
    Main->Action("menOpen")->trigger();
  }
  QApplication::processEvents();
  EXPECT_TRUE(Dialogs->Answers.empty()) << "the question about the changes was not asked";
  Dialogs->Answers.clear();
  ASSERT_NE(Window(), nullptr);
  std::vector<TEntry> want = c.Answer == mrNo ? saved : changed;
  ASSERT_EQ(Describe(EntriesOf(*Window()->Datei())), Describe(want));

  // Horoskop -> Radix... on the chart, 7:33, Speichern, Alt+F2.
  std::string offered;
  bool gone = true;
  Dialogs->DialogHandlers["TdlgEingabe"] = [&](QObject* o) {
    auto* d = qobject_cast<TdlgEingabe*>(o);
    if (!d) return int(erCancel);
    d->edZeit->setText(QStringLiteral("7:33"));
    d->btSpeichernClick();
    return d->result();
  };
  SaveAction = [&](TdlgHoroskopSpeichern* d) {
    offered = d->edPos->text().toStdString();
    gone = d->stGone->isVisible();
    QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
  };
  Activate(Chart());
  Main->Action("menRadix")->trigger();
  QApplication::processEvents();
  SaveAction = nullptr;
  const auto own = std::find(want.begin(), want.end(), charted);
  ASSERT_NE(own, want.end());
  EXPECT_EQ(offered, std::to_string(own - want.begin())) << "the record the dialog offers";
  EXPECT_FALSE(gone);
  own->Time = " 7:33:00";

  Activate(Window());
  Main->Action("menSpeichern")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Describe(EntriesOnDisk(name)), Describe(want));
  EXPECT_EQ(Dialogs->Unanswered, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ChartOpenedAfterAChange,
    ::testing::Values(TStepsCase{"SortCloseNein", tcSort, trCloseWindow, mrNo},
                      TStepsCase{"SortCloseJa", tcSort, trCloseWindow, mrYes},
                      TStepsCase{"SortCloseAbbrechen", tcSort, trCloseWindow, mrCancel},
                      TStepsCase{"SortOpenNein", tcSort, trOpenSame, mrNo},
                      TStepsCase{"SortOpenJa", tcSort, trOpenSame, mrYes},
                      TStepsCase{"SortOpenAbbrechen", tcSort, trOpenSame, mrCancel},
                      TStepsCase{"DeletionCloseNein", tcDeletion, trCloseWindow, mrNo},
                      TStepsCase{"DeletionCloseJa", tcDeletion, trCloseWindow, mrYes},
                      TStepsCase{"DeletionCloseAbbrechen", tcDeletion, trCloseWindow, mrCancel},
                      TStepsCase{"DeletionOpenNein", tcDeletion, trOpenSame, mrNo},
                      TStepsCase{"DeletionOpenJa", tcDeletion, trOpenSame, mrYes},
                      TStepsCase{"DeletionOpenAbbrechen", tcDeletion, trOpenSame, mrCancel}),
    [](const ::testing::TestParamInfo<TStepsCase>& info) { return std::string(info.param.Name); });

// A chart of a record that could not be read shows a stand-in. Stored into
// its file while another file is in the window (the file name typed in
// "Horoskop sichern", the faulty record's number chosen), the file is opened
// for the store and none of its records was read yet: the faulty record
// still stays as it stands, and the chart becomes a record of its own.
TEST_F(HeldChartRecordsTest, AFaultyRecordsChartStoredIntoItsFileOpenedForTheStoreLeavesTheRecordAsItStands)
{
  const std::string name = Home.File("kunden.DAT");
  TARec bad = Rec({"Bad", "Month"});
  bad[kArecLocalMonth] = 13;
  std::string bytes;
  for (const TARec& r : {Rec({"Anna", "Meier"}), bad, Rec({"Clara", "Probe"})})
    bytes.append(reinterpret_cast<const char*>(r.Bytes.data()), r.Bytes.size());
  WriteBytes(name, bytes);
  ASSERT_EQ(ChartOfAFileLeftFor(name, 1), "Horoskop : FEHLERHAFTER DATENSA");

  Dialogs->Messages.clear();
  Activate(Chart());
  RadixSpeichern(600, [&](TdlgHoroskopSpeichern* d) {
    d->edFn->setText(QString::fromStdString(name));
    d->rbFilePos->click();
    d->edPos->setText(QStringLiteral("1"));
    d->PositionLeft();
    d->btYes->click();
  });
  std::vector<std::string> told;
  for (const TMessageLayout& m : Dialogs->Messages) told.push_back(m.Message);
  EXPECT_EQ(told, std::vector<std::string>{"Der Datensatz 2 ist fehlerhaft und bleibt, wie er in der Datei steht. "
                                           "Das Horoskop wird als neuer Datensatz gespeichert."});
  const std::string now = ReadBytes(name);
  ASSERT_EQ(now.size(), bytes.size() + kARecSize) << "the chart as a record of its own";
  EXPECT_EQ(now.substr(0, bytes.size()), bytes) << "the records stand as they stood";
  std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omReadOnly);
  ASSERT_NE(f, nullptr);
  std::unique_ptr<THorBasis> stored = f->GetHoroscope(3);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->DisplayName(), "FEHLERHAFTER DATENSA");
  EXPECT_NE(stored->GetTimeText().find("10:00"), std::string::npos) << stored->GetTimeText();
  stored->SetStored(1);
}

// A chart held of a file while another copy of the program changed that
// file and was killed before it saved: the file opened again offers the
// changes back, and with "Ja" the chart keeps to its person: it follows
// the person into a new order; where the person's record went (deleted,
// or another person stored over it) the chart has none, and "Horoskop
// sichern" says so and stores it as a new record. Nobody else is
// overwritten.
enum TKilledChange { kcSort, kcOtherPersonOver, kcDeletion };
struct TKilledCase {
  const char* Name;
  TKilledChange Change;
};

class ChartHeldWhileAKilledProgramChangedItsFile : public HeldChartRecordsTest,
                                                    public ::testing::WithParamInterface<TKilledCase> {};

TEST_P(ChartHeldWhileAKilledProgramChangedItsFile, KeepsToItsPersonWhenTheChangesAreTakenBack)
{
  const TKilledChange change = GetParam().Change;
  const std::string name = Home.File("kunden.DAT");
  const std::vector<TRecord> saved = {{1, "A", 60, ""}, {2, "B", 120, ""}, {3, "C", 180, ""}, {4, "D", 240, ""}};
  WriteRecords(name, saved);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(ChartOfAFileLeftFor(name, 1), "Horoskop : Vorname B");

  // The other program changes the file (B's record) and dies before the save.
  const pid_t child = InChild([&] {
    std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omOpen);
    if (!f || f->IsWriteProtected()) return 1;
    f->KeepChangesUntilSave(true);
    if (change == kcSort && !f->Sort(2, false, true, 0, 1.0)) return 2;
    if (change == kcOtherPersonOver) {
      std::unique_ptr<THorBasis> x = NewPerson("X", 999);
      if (!f->Replace(*x, 1)) return 2;
      x->SetStored(1);
    }
    if (change == kcDeletion) f->SetState(1, hsDeleted, ssSet);
    raise(SIGKILL);
    return 3;
  });
  ASSERT_EQ(Reap(child), "signal 9");

  Dialogs->Answers = {mrYes};
  Open(name);
  EXPECT_TRUE(Dialogs->Answers.empty()) << "the changes were not offered";
  Dialogs->Answers.clear();
  std::vector<TRecord> taken = saved;
  if (change == kcSort) taken = {saved[3], saved[2], saved[1], saved[0]};
  if (change == kcOtherPersonOver) taken[1] = {5, "X", 999, ""};
  if (change == kcDeletion) taken.erase(taken.begin() + 1);
  ASSERT_EQ(Diff(*Window()->Datei(), taken), "");

  std::string offered;
  bool gone = false;
  Activate(Chart());
  RadixSpeichern(777, [&](TdlgHoroskopSpeichern* d) {
    offered = d->edPos->text().toStdString();
    gone = d->stGone->isVisible();
    QTest::keyClick(d, Qt::Key_F2, Qt::AltModifier);
  });
  std::vector<TRecord> want = taken;
  if (change == kcSort) {
    EXPECT_EQ(offered, "2");
    EXPECT_FALSE(gone);
    want[2].Minutes = 777;
  } else {
    EXPECT_EQ(offered, "");
    EXPECT_TRUE(gone);
    want.push_back({6, "B", 777, ""});
  }
  Activate(Window());
  Main->Action("menSpeichern")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(DiffOnDisk(name, want), "");
}

INSTANTIATE_TEST_SUITE_P(Changes, ChartHeldWhileAKilledProgramChangedItsFile,
                         ::testing::Values(TKilledCase{"Sort", kcSort},
                                           TKilledCase{"AnotherPersonStoredOver", kcOtherPersonOver},
                                           TKilledCase{"Deletion", kcDeletion}),
                         [](const ::testing::TestParamInfo<TKilledCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
