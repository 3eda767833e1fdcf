// The period and pen boxes of the graph's settings dialog as the user meets
// them: the dialog opened with the graph's options button, each page chosen
// by its tab, every row in sight, and an end date typed in taken on OK.
#include "tests/timegraph/graph_window_fixture.h"
#include "tests/widget_checks.h"

#include "core/dialogs.h"
#include "core/ui/line_prop_box.h"
#include "core/ui/period_box.h"
#include "timegraph/lgf_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

TEST_F(GraphWindowTest, SettingsDialogShowsEveryRowOfItsBoxesAndTakesATypedEndDate)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  S().DaysAfter = 7;
  bool seen = false;
  Dialogs->DialogHandlers["dlgLingrf"] = [&](QObject* object) {
    auto* dialog = qobject_cast<TdlgLingrf*>(object);
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return static_cast<int>(mrCancel);
    seen = true;
    EXPECT_TRUE(ShowActive(dialog));
    struct Page {
      int tab;
      QWidget* box;
    } pages[] = {{0, dialog->zgbZeitraum}, {2, dialog->pgbLaufende}, {3, dialog->pgbFormeln},
                 {4, dialog->pgbDateien}, {5, dialog->pgbRadix}};
    QTabBar* tabs = dialog->tabBook->tabBar();
    for (const Page& p : pages) {
      SCOPED_TRACE("page " + std::to_string(p.tab));
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(p.tab).center());
      QApplication::processEvents();
      EXPECT_EQ(dialog->tabBook->currentIndex(), p.tab);
      EXPECT_TRUE(p.box->isVisible());
      for (const std::string& fault : HiddenControlFaults(p.box, dialog)) ADD_FAILURE() << fault;
      SaveGraphPicture(dialog->grab().toImage(), ("lgf_dialog_boxes_page" + std::to_string(p.tab) + ".png").c_str());
    }
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QApplication::processEvents();
    QLineEdit* end = dialog->zgbZeitraum->Period()->edEndDatum;
    EXPECT_TRUE(TypeIntoField(end, "1.5.2024"));
    EXPECT_EQ(end->text(), " 1. 5.2024");
    EXPECT_EQ(ClickAtCentre(dialog->OKBtn), dialog->OKBtn);
    const int result = dialog->result() == QDialog::Accepted ? mrOk : mrCancel;
    dialog->hide();
    return result;
  };
  auto* options = form->findChild<QToolButton*>("sbOptionen");
  ASSERT_NE(options, nullptr);
  options->click();
  QApplication::processEvents();
  EXPECT_TRUE(seen);
  // From 10 March 2024: 21 days to the end of March, 30 of April, 1 May.
  EXPECT_EQ(S().DaysAfter, 52);
}
