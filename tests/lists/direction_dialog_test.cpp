// The direction list's settings dialog as the window opens it from
// "&Direktionsliste", offscreen through the dialog service: what it shows of
// the stored kind, what OK stores, the Kepler rule, the sensitive points and
// their limit, and that Cancel changes nothing.
#include "calc/ui/direction_box.h"
#include "core/data_dirs.h"
#include "core/ui/period_box.h"
#include "tests/program_settings_scope.h"
#include "core/parameter.h"
#include "formula/sensitive_points.h"
#include "lists/ausl_form.h"
#include "lists/direction_dialog.h"
#include "lists/list_hooks.h"
#include "tests/shell/main_form_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <chrono>
#include <filesystem>
#include <functional>

namespace {

const char* const kDialog = "dlgDirektionsParameter";

class DirectionDialogTest : public MainFormTest {
protected:
  DirectionDialogTest() : Clock_(QDateTime(QDate(2025, 3, 10), QTime(10, 0), Qt::UTC))
  {
    Main->SetTimerJob(tjStatusClock, false);
    Events().DirectionDaysBefore = 5;
    Events().DirectionDaysAfter = 180;
  }
  ~DirectionDialogTest() override { EventListDialogHooks() = {}; }

  static TEventSettings& Events() { return Parameter()->Main.Events; }

  void OpenChart()
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Equi", "Noctium");
    h->GetOrt().SetLongitude(13.4);
    h->GetOrt().SetLatitude(52.5);
    h->GetTime().SetJulianDay(2460389.5 + 3.1 / 24);
    h->SetStored(1);
    Main->ShowChartWindow(std::move(h), nullptr);
    QApplication::processEvents();
    for (QMdiSubWindow* w : Area().subWindowList())
      if (auto* child = ChildWindowOf(w); child && child->ChildKind() == ckChart) Activate(w);
  }

  // Opens the list from the menu; the dialog is shown offscreen and handed
  // to the check, whose answer closes it.
  void OpenList(const std::function<int(TdlgDirektionsParameter&)>& check)
  {
    Dialogs->DialogHandlers[kDialog] = [&check](QObject* object) {
      auto* dialog = qobject_cast<TdlgDirektionsParameter*>(object);
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return static_cast<int>(mrCancel);
      dialog->show();
      QApplication::processEvents();
      const int answer = check(*dialog);
      dialog->hide();
      return answer;
    };
    OpenChart();
    Main->Action("menDirektionsliste")->trigger();
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
    ASSERT_NE(TAuslForm::Instance(), nullptr);
    EXPECT_EQ(TAuslForm::Instance()->ListType(), ltDirection);
  }

  int DialogsRun()
  {
    int n = 0;
    for (const std::string& d : Dialogs->Dialogs) n += d == kDialog;
    return n;
  }

  // pars.ini with n points, the first selected ones marked, older than now
  // so that the cache built from it counts as newer.
  static void WritePoints(int n, int selected)
  {
    std::string text = "[sensitive Punkte]\r\n";
    for (int i = 0; i < n; ++i)
      text += "P" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=" + (i < selected ? "*," : "") + "SO+" +
              std::to_string(i) + "\r\n";
    const std::string path = DataFilePath(kParsIniId);
    QFile::remove(QString::fromStdString(DataFilePath(kParsCacheId)));
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
    f.close();
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(100));
  }
  static QByteArray FileBytes(int16_t id)
  {
    QFile f(QString::fromStdString(DataFilePath(id)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  static QStringList Texts(const QListWidget* list)
  {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }

  static void Save(QWidget& w, const char* name)
  {
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
      w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
  }

  TPinnedClock Clock_;
};

}  // namespace

// Stored Naibod shows as "Naibod" with its fixed key; OK stores the kind and
// the key and the list is computed.
TEST_F(DirectionDialogTest, NaibodShownAndStoredByOk)
{
  Events().Direction = 22;
  Events().DirectionDaysBefore = 3650;
  Events().DirectionDaysAfter = 3650;
  Events().DirectionRadix.assign(40, 0);
  for (int p = 1; p <= 13; ++p) Events().DirectionRadix[static_cast<size_t>(p)] = 1;
  Parameter()->Main.Entry.DegreeDirectionKey = 1;
  OpenList([](TdlgDirektionsParameter& d) {
    TDirektionenForm& box = d.dgb->Form();
    EXPECT_EQ(box.cbTyp1->currentText(), "Naibod");
    EXPECT_FALSE(box.edKey1->isEnabled());
    EXPECT_DOUBLE_EQ(d.dgb->GetGradKey(), 0.98556);
    Save(d, "direction_dialog.png");
    d.tabBook->setCurrentIndex(2);
    Save(d, "direction_dialog_sensitive.png");
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    return mrOk;
  });
  EXPECT_EQ(DialogsRun(), 1);
  EXPECT_EQ(Events().Direction, 22);
  EXPECT_DOUBLE_EQ(Parameter()->Main.Entry.DegreeDirectionKey, 0.98556);
  TAuslForm* form = TAuslForm::Instance();
  for (int i = 0; i < 100000 && form->Engine.Running(); ++i) QApplication::processEvents();
  EXPECT_TRUE(form->Engine.State(ltDirection).Finished());
  // The heading lines of the computed list name the kind.
  TObjectList& lines = form->Engine.Result(ltDirection);
  ASSERT_GE(lines.GetCount(), 3);
  EXPECT_NE(lines.Get(0).find("Naibod"), std::string::npos) << lines.Get(0);
  form->resize(820, 420);
  QApplication::processEvents();
  Save(*form, "direction_list_window.png");
}

// A stored primary direction under a house system opens on the first
// offered kind; choosing Kepler takes the directed points 3 to 10 and 14 to
// 39 and the directed sensitive points out.
TEST_F(DirectionDialogTest, HouseSystemPrimaryOpensOnSecondaryAndKeplerRestricts)
{
  Events().Direction = 34;
  Events().DirectionRunning.assign(40, 1);
  Parameter()->Main.FileList.DirectSensitiveRunning = true;
  Parameter()->Main.Entry.SolarArcKey = 1;
  OpenList([](TdlgDirektionsParameter& d) {
    TDirektionenForm& box = d.dgb->Form();
    EXPECT_EQ(box.cbTyp1->currentText(), "Sekundär");
    EXPECT_EQ(d.dgb->GetTyp(), 1);
    // Secondary keeps sensitive points still.
    EXPECT_FALSE(d.ckSensPktLaufend->isEnabled());
    // Solar arc lets them move; Kepler does not.
    box.cbTyp1->setCurrentIndex(1);
    emit box.cbTyp1->activated(1);
    EXPECT_TRUE(d.ckSensPktLaufend->isEnabled());
    d.ckSensPktLaufend->setChecked(true);
    const int kepler = box.cbTyp1->findText("Kepler");
    box.cbTyp1->setCurrentIndex(kepler);
    emit box.cbTyp1->activated(kepler);
    EXPECT_EQ(d.dgb->GetTyp(), 10);
    for (int p = 1; p <= 39; ++p) {
      const bool kept = p <= 2 || (p >= 11 && p <= 13);
      QListWidgetItem* item = d.cklbLaufende->item(p - 1);
      EXPECT_EQ(item->flags().testFlag(Qt::ItemIsEnabled), kept) << p;
      EXPECT_EQ(item->checkState() == Qt::Checked, kept) << p;
    }
    EXPECT_FALSE(d.ckSensPktLaufend->isEnabled());
    EXPECT_FALSE(d.ckSensPktLaufend->isChecked());
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    return mrOk;
  });
  EXPECT_EQ(Events().Direction, 21);
  EXPECT_FALSE(Parameter()->Main.FileList.DirectSensitiveRunning);
  EXPECT_EQ(Events().DirectionRunning[3], 0);
  EXPECT_EQ(Events().DirectionRunning[12], 1);
}

// Twenty points at most in the target list before a move: 19 and three more
// give 22, the next move is refused with the message. Cancel keeps the
// settings and the sensitive points' cache as they were.
TEST_F(DirectionDialogTest, SensitivePointLimitAndCancelKeepsEverything)
{
  WritePoints(25, 19);
  {
    // The cache is built once, as the program builds it on first use.
    TSensitivePunkteListe list;
    list.LoadAllPoints();
  }
  Events().Direction = 5;
  const TEventSettings before = Events();
  const QByteArray cache = FileBytes(kParsCacheId);
  ASSERT_NE(cache, QByteArray("<missing>"));
  OpenList([this](TdlgDirektionsParameter& d) {
    EXPECT_EQ(d.DstList->count(), 19);
    EXPECT_EQ(d.SrcList->count(), 6);
    d.tabBook->setCurrentIndex(2);
    for (int i = 0; i < 3; ++i) d.SrcList->item(i)->setSelected(true);
    QTest::mouseClick(d.IncludeBtn, Qt::LeftButton);
    EXPECT_EQ(d.DstList->count(), 22);
    EXPECT_EQ(d.SrcList->count(), 3);
    EXPECT_TRUE(Dialogs->Messages.empty());
    d.SrcList->item(0)->setSelected(true);
    QTest::mouseClick(d.IncludeBtn, Qt::LeftButton);
    EXPECT_EQ(d.DstList->count(), 22);
    EXPECT_EQ(Dialogs->Messages.size(), 1u);
    if (!Dialogs->Messages.empty()) {
      EXPECT_EQ(Dialogs->Messages.back().Message,
                "Zielliste enthält bereits 20 sensitive Punkte. Die Aktion kann nicht ausgeführt werden.");
    }
    // "<<" empties the target list; the period and the kind change too.
    QTest::mouseClick(d.ExAllBtn, Qt::LeftButton);
    EXPECT_EQ(d.DstList->count(), 0);
    EXPECT_EQ(d.SrcList->count(), 25);
    d.dgb->SetTyp(9);
    d.zgbZeitraum->SetStartDate(d.zgbZeitraum->GetStartDate() - 30);
    return mrCancel;
  });
  EXPECT_EQ(DialogsRun(), 1);
  EXPECT_EQ(Events().Direction, before.Direction);
  EXPECT_EQ(Events().DirectionDaysBefore, before.DirectionDaysBefore);
  EXPECT_EQ(Events().DirectionRunning, before.DirectionRunning);
  EXPECT_EQ(FileBytes(kParsCacheId), cache);
  // Nothing is computed after Cancel.
  EXPECT_EQ(TAuslForm::Instance()->Engine.State(ltDirection).Stopped, 1);
}
