#pragma once
// The roads by which the user takes the horoscopes of an open file into
// another file: "Speichern unter", the marked entries copied with Shift+F4,
// and an entry's chart stored through "Horoskop sichern" as its window
// closes. Each chooses the other file in the dialog the program shows.
#include "chart/graf_form.h"
#include "data/ui/save_horoscope_dialog.h"
#include "shell/file_dialog.h"
#include "tests/shell/main_form_fixture.h"

#include <QAction>
#include <QListView>
#include <QPushButton>

#include <deque>
#include <string>

class ExchangeRoadsTest : public MainFormTest {
protected:
  TGrafForm* Chart() { return dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart)); }

  // "Speichern unter" of the file, the name chosen in the save dialog.
  void SaveFileAs(IFileWindow* file, const std::string& path)
  {
    Dialogs->DialogHandlers["HorSaveDialog"] = [this, path](QObject*) {
      Main->SaveDialog()->FileName = QString::fromStdString(path);
      return 1;
    };
    Activate(file->MdiWindow());
    Main->Action("menSpeichernunter")->trigger();
    QApplication::processEvents();
    Dialogs->DialogHandlers.clear();
  }

  // The first count entries marked with F7 and copied with Shift+F4 into a
  // new file chosen in the open dialog: "neu anlegen", the warning,
  // "löschen", the copy not opened.
  void CopyMarkedInto(IFileWindow* file, size_t count, const std::string& target)
  {
    Dialogs->DialogHandlers["HorOpenDialog"] = [this, target](QObject*) {
      Main->OpenDialog()->FileName = QString::fromStdString(target);
      return 1;
    };
    ClickRow(file, 0);
    auto* list = file->MdiWindow()->findChild<QListView*>("lbDaten");
    list->setFocus();
    for (size_t i = 0; i < count; ++i) QTest::keyClick(list, Qt::Key_F7);
    Dialogs->Answers = {mrYes, mrOk, mrNo, mrNo};
    QTest::keyClick(list, Qt::Key_F4, Qt::ShiftModifier);
    QApplication::processEvents();
    Dialogs->DialogHandlers.clear();
  }

  // Entry n shown as a chart, changed, and stored into the file chosen by
  // "Durchsuchen" of "Horoskop sichern" as its window closes; answers are
  // those of the messages on the way.
  void StoreChartOfEntry(IFileWindow* file, int n, const std::string& target, std::deque<int> answers)
  {
    ClickRow(file, n);
    Main->Action("menHoroskop")->trigger();
    QApplication::processEvents();
    TGrafForm* chart = Chart();
    ASSERT_NE(chart, nullptr);
    chart->GetChartHoroscope(0)->SetStored(0);
    Dialogs->DialogHandlers["HorOpenDialog"] = [this, target](QObject*) {
      Main->OpenDialog()->FileName = QString::fromStdString(target);
      return 1;
    };
    Dialogs->DialogHandlers["dlgHoroskopSpeichern"] = [](QObject* object) {
      auto* d = static_cast<TdlgHoroskopSpeichern*>(object);
      d->btBrowse->click();
      d->btYes->click();
      return d->result();
    };
    Dialogs->Answers = std::move(answers);
    chart->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    Dialogs->DialogHandlers.clear();
  }
};
