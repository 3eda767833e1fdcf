// "Einstellung Tickliste" as a user works it: a preset typed and saved,
// chosen again in a new dialog, a title without a preset, and deleted; and
// the tick-list page, which the window builds but does not offer.
#include "core/format.h"
#include "core/ini_file.h"
#include "details/line_views.h"
#include "details/tick_list_dialog.h"
#include "tests/details/details_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

class TickListDialogTest : public DetailsTest {
protected:
  static void Type(QLineEdit* edit, const QString& text)
  {
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);  // leaves the edit: its exit handler runs
  }
  static QStringList Titles(const TdlgTickliste& d)
  {
    QStringList r;
    for (int i = 0; i < d.cbTitel->count(); ++i) r << d.cbTitel->itemText(i);
    return r;
  }
};

TEST_F(TickListDialogTest, APresetIsSavedChosenAndDeleted)
{
  const std::string path = ProgramIniPath();
  {
    TdlgTickliste d;
    EXPECT_EQ(d.windowTitle(), "Einstellung Tickliste");
    EXPECT_EQ(d.cbTitel->count(), 0);
    QTest::keyClicks(d.cbTitel->lineEdit(), "Mein Test 1");
    Type(d.edStartZod, "12Sti30");
    EXPECT_DOUBLE_EQ(d.StartDegree(), 42.5);
    const QString start = d.edStartZod->text();
    EXPECT_EQ(start.toStdString(), FormatZodiacPos(1, 0, 42.5));
    // An invalid text keeps the last value and shows it again.
    Type(d.edStartZod, "xyz");
    EXPECT_DOUBLE_EQ(d.StartDegree(), 42.5);
    EXPECT_EQ(d.edStartZod->text(), start);
    Type(d.edSlopeZod, "1.5");
    EXPECT_DOUBLE_EQ(d.Slope(), 1.5);
    EXPECT_EQ(d.edSlopeZod->text().toStdString(), FormatDegrees(1, 1.5));
    d.edStartTick->setValue(7);
    d.edSlopeTick->setValue(3);
    d.ckVibrations->setChecked(true);
    QTest::mouseClick(d.btSave, Qt::LeftButton);
    EXPECT_EQ(Titles(d), QStringList{"Mein Test 1"});
    EXPECT_EQ(d.cbTitel->currentText(), "Mein Test 1") << "the saved title stays in the box";
  }
  {
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Tickliste", "savTickTitelMEIN-TEST-1", "#"), "Mein Test 1");
    EXPECT_EQ(ini.ReadInteger("Tickliste", "savStartTickMEIN-TEST-1", -1), 7);
    EXPECT_EQ(ini.ReadInteger("Tickliste", "savSlopeTickMEIN-TEST-1", -1), 3);
    EXPECT_EQ(ini.ReadInteger("Tickliste", "savVibrationMEIN-TEST-1", -1), 1);
  }
  {
    TdlgTickliste d;
    EXPECT_EQ(Titles(d), QStringList{"Mein Test 1"});
    // A title without a preset changes nothing.
    QTest::keyClicks(d.cbTitel->lineEdit(), "Test 2");
    EXPECT_EQ(d.edStartZod->text(), "");
    EXPECT_EQ(d.edStartTick->value(), 0);
    EXPECT_FALSE(d.ckVibrations->isChecked());
    d.cbTitel->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(d.StartDegree(), 42.5);
    EXPECT_EQ(d.edStartZod->text().toStdString(), FormatZodiacPos(1, 0, 42.5));
    EXPECT_EQ(d.edStartTick->value(), 7);
    EXPECT_DOUBLE_EQ(d.Slope(), 1.5);
    EXPECT_EQ(d.edSlopeTick->value(), 3);
    EXPECT_TRUE(d.ckVibrations->isChecked());
    d.adjustSize();
    Save(d, "tick_list_dialog.png");

    // Titles that differ in case and punctuation share one preset.
    d.cbTitel->setEditText("Test 1");
    QTest::mouseClick(d.btSave, Qt::LeftButton);
    d.cbTitel->setEditText("test-1");
    QTest::mouseClick(d.btSave, Qt::LeftButton);
    EXPECT_EQ(Titles(d), (QStringList{"Mein Test 1", "test-1"}));

    d.cbTitel->setCurrentIndex(0);
    QTest::mouseClick(d.btDel, Qt::LeftButton);
    EXPECT_EQ(Titles(d), QStringList{"test-1"});
    EXPECT_EQ(d.cbTitel->currentText(), "test-1") << "the first title is chosen";
  }
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Tickliste", "savTickTitelMEIN-TEST-1", "#"), "#");
  EXPECT_EQ(ini.ReadString("Tickliste", "savStartGradMEIN-TEST-1", "#"), "#");
}

TEST_F(TickListDialogTest, TheTickPageIsBuiltButNotOffered)
{
  auto* form = new TTextForm;
  Area().addSubWindow(form);
  ASSERT_EQ(form->Notebook()->count(), 12);
  EXPECT_EQ(form->Notebook()->tabText(dpTickliste), "Tickliste");
  form->SetHoroskop(W());
  form->Notebook()->setCurrentIndex(dpTickliste);
  EXPECT_TRUE(form->ListPage(dpTickliste)->Lines().empty()) << "nothing computes a tick list";

  // Its options open the preset dialog.
  Dialogs->DialogHandlers["dlgTickliste"] = [](QObject* o) {
    auto* d = qobject_cast<QDialog*>(o);
    EXPECT_NE(d->findChild<QComboBox*>("cbTitel"), nullptr);
    return static_cast<int>(QDialog::Accepted);
  };
  form->ShowPageOptions();
  EXPECT_EQ(Dialogs->Dialogs, std::vector<std::string>{"dlgTickliste"});

  // Shown, the window offers the pages up to the total list.
  form->Notebook()->setCurrentIndex(dpGesamtliste);
  form->show();
  QApplication::processEvents();
  EXPECT_EQ(form->Notebook()->count(), 11);
  EXPECT_EQ(form->Notebook()->tabText(form->Notebook()->count() - 1), "Gesamtliste");
  form->close();
}

}  // namespace
