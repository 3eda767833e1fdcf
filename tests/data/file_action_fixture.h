#pragma once
// The program's side of the tests of what a user does to horoscope files
// while charts hold horoscopes of them: the file window and the main
// window's file commands, the chart window as F9 opens it, "Horoskop ->
// Radix..." with the entry dialog and "Horoskop sichern" as shown, the
// details window's notes page, and the records of a file as the user finds
// them, in the window and on the disk.
#include "calc/horoscope_list.h"
#include "chart/graf_form.h"
#include "data/dat_file.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/file_window_fixture.h"
#include "data/ui/save_horoscope_dialog.h"
#include "details/text_form.h"
#include "shell/file_dialog.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>
#include <functional>
#include <sstream>

// 1 January 1970, 0h UT.
inline constexpr double kJd1970 = 2440587.5;
// The moment of a person: minutes after 0h UT of that day.
inline double JdOf(int minutes) { return kJd1970 + minutes / 1440.0; }
// Moments agree to two seconds: an exchange file keeps the day number to
// five decimals and the local time to the second, and a time typed for a
// horoscope read from one keeps the zone offset that the two give.
inline bool SameMoment(double jd, int minutes) { return std::fabs(jd - JdOf(minutes)) <= 2.0 / 86400; }

// A note as the user reads it. An exchange file's record ends in an empty
// line, which reading adds to its last value: a note read back from such a
// file ends in a line break that the user did not type.
inline std::string NoteText(std::string note)
{
  while (!note.empty() && (note.back() == '\r' || note.back() == '\n')) note.pop_back();
  return note;
}

// A record as the user knows it.
struct TRecord {
  int Uid = 0;       // the record in the user's mind, across saves and copies
  std::string Name;  // surname; every person's first name is "Vorname"
  int Minutes = 0;
  std::string Note;
  bool operator==(const TRecord& o) const { return Name == o.Name && Minutes == o.Minutes && Note == o.Note; }
};

inline std::string Describe(const std::vector<TRecord>& records)
{
  std::string out;
  for (const TRecord& r : records) out += "  " + r.Name + " " + std::to_string(r.Minutes) + " \"" + r.Note + "\"\n";
  return out;
}

class FileActionTest : public FileWindowTest {
protected:
  FileActionTest()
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

  TEditForm* Window() { return dynamic_cast<TEditForm*>(Main->FindChildWindow(fcActiveOrLast, ckFile)); }
  TTextForm* Details() { return dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails)); }
  // The chart window (F9 opens one and reuses it).
  TGrafForm* Chart()
  {
    for (QMdiSubWindow* w : Area().subWindowList())
      if (auto* chart = dynamic_cast<TGrafForm*>(w)) return chart;
    return nullptr;
  }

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

  // A file of the records, written as the user would: appended one by one
  // and saved.
  static void WriteRecords(const std::string& name, const std::vector<TRecord>& records)
  {
    auto f = OpenHorDatei(name, omCreate);
    ASSERT_NE(f, nullptr);
    for (const TRecord& r : records) {
      auto h = NewPerson(r.Name, r.Minutes);
      h->LongNote = r.Note;
      ASSERT_TRUE(f->Append(*h));
      h->SetStored(1);
    }
    ASSERT_EQ(f->QuerySave(true), 1);
  }

  // The file window's current entry taken as the main window takes it.
  std::unique_ptr<THorBasis> TakeEntry(int k)
  {
    TEditForm* w = Window();
    Activate(w);
    w->SetItemIndex(k);
    IChildWindow* source = w;
    return Main->CurrentHoroscopeCopy(source);
  }

  // F9 on entry k: its chart in the chart window.
  TGrafForm* F9(int k)
  {
    Activate(Window());
    Window()->SetItemIndex(k);
    Main->Action("menHoroskop")->trigger();
    QApplication::processEvents();
    return Chart();
  }

  // The notes of an entry as Texte -> Notizen shows them.
  std::string NotesShown(int row)
  {
    Activate(Window());
    Window()->SetItemIndex(row);
    Main->Action("menNotizen")->trigger();
    QApplication::processEvents();
    TTextForm* d = Details();
    const std::string shown = d ? NoteText(d->NotesMemo()->toPlainText().toStdString()) : "<kein Detailfenster>";
    Activate(Window());
    return shown;
  }

  // Texte -> Notizen on an entry of the file window, the text typed over
  // what stands there, then (after a pause of pauseMs, in which the notes
  // page stores what was typed) back to the file window.
  void TypeNotes(int row, const std::string& text, int pauseMs = 0)
  {
    Activate(Window());
    Window()->SetItemIndex(row);
    Main->Action("menNotizen")->trigger();
    QApplication::processEvents();
    TTextForm* d = Details();
    ASSERT_NE(d, nullptr);
    Activate(d);
    d->NotesMemo()->setFocus();
    d->NotesMemo()->selectAll();
    TypeText(d->NotesMemo(), QString::fromStdString(text));
    if (pauseMs > 0) QTest::qWait(pauseMs);
    Activate(Window());
    QApplication::processEvents();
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

  // Horoskop -> Radix... on the window in front: the time typed (hh:mm, the
  // zone being Greenwich), Speichern, and in "Horoskop sichern" what
  // inSaveDialog does.
  void RadixSpeichern(int minutes, const std::function<void(TdlgHoroskopSpeichern*)>& inSaveDialog)
  {
    const QString time = QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    Dialogs->DialogHandlers["TdlgEingabe"] = [time](QObject* o) {
      auto* d = qobject_cast<TdlgEingabe*>(o);
      if (!d) return int(erCancel);
      d->edZeit->setText(time);
      d->btSpeichernClick();
      return d->result();
    };
    SaveAction = inSaveDialog;
    Main->Action("menRadix")->trigger();
    QApplication::processEvents();
    SaveAction = nullptr;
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
      if (name != "Vorname " + r.Name || !SameMoment(jd, r.Minutes) || memo != r.Note)
        out << "record " << n << ": \"" << name << "\" " << (jd - kJd1970) * 1440 << " \"" << memo
            << "\" instead of " << r.Name << " " << r.Minutes << " \"" << r.Note << "\"\n";
      THorBasis0::SetStoredSafe(h.get(), 1);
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

  std::function<void(TdlgHoroskopSpeichern*)> SaveAction;
  std::string SaveAsName;
  std::string OpenName;
};
