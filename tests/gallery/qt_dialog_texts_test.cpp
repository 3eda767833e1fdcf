// The dialogs that Qt itself brings (file and print dialogs) speak German in
// the running program whatever the system's language, and the file types
// read as the program names them.
#include "shell/main_form.h"
#include "shell/program_run.h"

#include "core/dialogs.h"
#include "tests/core/temp_home.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Everything a dialog shows in words: its title, its labels, its buttons and
// the entries of its choice boxes.
QStringList ShownTexts(QWidget* dialog)
{
  QStringList texts{dialog->windowTitle()};
  for (QLabel* label : dialog->findChildren<QLabel*>())
    if (label->isVisible()) texts << label->text();
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
    if (button->isVisible() && !button->text().isEmpty()) texts << button->text();
  for (QComboBox* box : dialog->findChildren<QComboBox*>())
    if (box->isVisible())
      for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

// Shows each dialog of the program for real, reads it once it is on the
// screen and closes it; message boxes are only kept.
class TLookingDialogs : public IDialogService {
public:
  std::map<std::string, QStringList> Seen;
  int ShowMessage(const TMessageLayout&) override { return mrCancel; }
  int RunModal(const std::string& name, QObject*, const std::function<int()>& show) override
  {
    QTimer poll;
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, &poll, [this, &poll, name, &tries] {
      QWidget* shown = QApplication::activeModalWidget();
      if (!shown || !shown->isVisible()) {
        if (++tries < 250) return;
      } else {
        Seen[name] = ShownTexts(shown);
        if (const char* dir = getenv("DALVOS_PICTURES"))
          shown->grab().save(QDir(dir).filePath(QString::fromStdString(name) + ".png"));
      }
      poll.stop();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
    });
    poll.start(20);
    return show();
  }
};

}  // namespace

TEST(QtDialogTexts, FileAndPrintDialogsSpeakGermanOnAnEnglishSystem)
{
  TempHome home;
  const QLocale system;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  auto looking = std::make_unique<TLookingDialogs>();
  TLookingDialogs& dialogs = *looking;
  TScopedDialogService service(std::move(looking));
  {
    TProgramRun run(StartOptionsFrom({"--no-splash"}));
    TMainForm& main = run.MainForm();
    main.Action("menOpen")->trigger();
    main.Action("menUhr")->trigger();
    QApplication::processEvents();
    main.Action("menHoroskopdruck")->trigger();
    QApplication::processEvents();
  }
  QLocale::setDefault(system);

  ASSERT_EQ(dialogs.Seen.count("HorOpenDialog"), 1u);
  ASSERT_EQ(dialogs.Seen.count("QPrintDialog"), 1u);
  const QStringList& open = dialogs.Seen["HorOpenDialog"];
  const QStringList& print = dialogs.Seen["QPrintDialog"];
  for (const char* english : {"Look in:", "File &name:", "Files of type:", "&Open", "Cancel", "Detail View", "List View"})
    EXPECT_FALSE(open.contains(QString::fromLatin1(english))) << english << " in " << open.join(" | ").toStdString();
  for (const char* english : {"Print", "Printer", "&Options >>", "Options >>", "&Print", "Cancel", "Copies:"})
    EXPECT_FALSE(print.contains(QString::fromLatin1(english))) << english << " in " << print.join(" | ").toStdString();
  for (const char* german : {"Abbrechen", "Drucken"})
    EXPECT_TRUE(print.contains(QString::fromUtf8(german)) || print.contains(QStringLiteral("&") + german))
        << german << " in " << print.join(" | ").toStdString();
  EXPECT_TRUE(open.contains(QStringLiteral("&Abbrechen")) || open.contains(QStringLiteral("Abbrechen")))
      << open.join(" | ").toStdString();
  // Each file type names its pattern once.
  for (const char* type : {"Horoskop Dateien (*.DAT)", "AAF-Dateien (*.AAF)", "Backup Dateien (*.BAK)", "Alle Dateien (*.*)"})
    EXPECT_TRUE(open.contains(QString::fromUtf8(type))) << type << " in " << open.join(" | ").toStdString();
}
