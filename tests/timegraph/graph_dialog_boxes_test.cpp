// The period and pen boxes of the graph's settings dialog as the user meets
// them: the dialog opened with the graph's options button, each page chosen
// by its tab, every row in sight, and an end date typed in taken on OK.
#include "tests/timegraph/graph_window_fixture.h"
#include "tests/widget_checks.h"

#include "core/dialogs.h"
#include "core/ui/line_prop_box.h"
#include "core/ui/period_box.h"
#include "timegraph/lgf_dialog.h"
#include "timegraph/lgf_strings.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <functional>

namespace {

// Opens the settings dialog with the graph's options button, lets `work`
// act in it as shown and closes it with OK; false when no dialog came.
bool WorkInSettingsDialog(TScriptedDialogs& script, TLingrfForm* form, const std::function<void(TdlgLingrf*)>& work)
{
  bool seen = false;
  script.DialogHandlers["dlgLingrf"] = [&](QObject* object) {
    auto* dialog = qobject_cast<TdlgLingrf*>(object);
    if (!dialog) return static_cast<int>(mrCancel);
    seen = true;
    EXPECT_TRUE(ShowActive(dialog));
    work(dialog);
    EXPECT_EQ(ClickAtCentre(dialog->OKBtn), dialog->OKBtn);
    const int result = dialog->result() == QDialog::Accepted ? mrOk : mrCancel;
    dialog->hide();
    return result;
  };
  auto* options = form->findChild<QToolButton*>("sbOptionen");
  if (!options) return false;
  options->click();
  QApplication::processEvents();
  script.DialogHandlers.erase("dlgLingrf");
  return seen;
}

}  // namespace

TEST_F(GraphWindowTest, SettingsDialogShowsEveryRowOfItsBoxesAndTakesATypedEndDate)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  S().DaysAfter = 7;
  EXPECT_TRUE(WorkInSettingsDialog(*Dialogs, form, [](TdlgLingrf* dialog) {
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
  }));
  // From 10 March 2024: 21 days to the end of March, 30 of April, 1 May.
  EXPECT_EQ(S().DaysAfter, 52);
}

namespace {

// Clicks the check box of a list line where the user sees it.
void ClickCheckBoxOf(QListWidget* list, int row)
{
  QStyleOptionViewItem option;
  option.initFrom(list->viewport());
  option.rect = list->visualItemRect(list->item(row));
  option.features = QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

}  // namespace

// On the pages of running points and radix lines, ticking a line's check box
// makes it the line the pen box edits, whichever line was chosen before.
TEST_F(GraphWindowTest, TickingALineMakesItTheLineThePenBoxEdits)
{
  TLingrfForm* form = OpenGraph();
  ASSERT_NE(form, nullptr);
  const TTimeGraphSettings before = S();
  constexpr int kChosen = 3, kTicked = 10, kWidth = 7;
  EXPECT_TRUE(WorkInSettingsDialog(*Dialogs, form, [&](TdlgLingrf* dialog) {
    struct Page {
      int tab;
      QListWidget* list;
      TLinePropGroupBox* box;
      const std::vector<std::string>& lines;
    } pages[] = {{2, dialog->cklbLaufende, dialog->pgbLaufende, before.RunningLines},
                 {5, dialog->cklbRadix, dialog->pgbRadix, before.RadixLines}};
    QTabBar* tabs = dialog->tabBook->tabBar();
    for (const Page& p : pages) {
      SCOPED_TRACE("page " + std::to_string(p.tab));
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(p.tab).center());
      QApplication::processEvents();
      std::vector<std::string> lines = p.lines;
      TLgfStrings l(lines);
      if (l.Count() <= kTicked) {
        ADD_FAILURE() << l.Count() << " lines";
        continue;
      }
      // A line chosen by its text first, then another one ticked.
      QTest::mouseClick(p.list->viewport(), Qt::LeftButton, {},
                        p.list->visualItemRect(p.list->item(kChosen)).center() + QPoint(20, 0));
      EXPECT_EQ(p.list->currentRow(), kChosen);
      const Qt::CheckState was = p.list->item(kTicked)->checkState();
      ClickCheckBoxOf(p.list, kTicked);
      QApplication::processEvents();
      EXPECT_NE(p.list->item(kTicked)->checkState(), was) << "the click reached the check box";
      EXPECT_EQ(p.list->currentRow(), kTicked);
      EXPECT_TRUE(p.box->isEnabled());
      EXPECT_EQ(p.box->title().toStdString(), "Linieneigenschaften \"" + l.GetSource(kTicked) + "\"");
      EXPECT_EQ(p.box->Lines()->edWidth->value(), l.GetWidth(kTicked));
      // The width typed into the box's field.
      QSpinBox* width = p.box->Lines()->edWidth;
      ClickAtCentre(width);
      EXPECT_EQ(QApplication::focusWidget(), width);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(QApplication::focusWidget(), QString::number(kWidth));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(width->value(), kWidth);
      SaveGraphPicture(dialog->grab().toImage(), ("lgf_dialog_ticked_page" + std::to_string(p.tab) + ".png").c_str());
    }
  }));
  // The new width went to the ticked line alone.
  for (auto [now, was] : {std::pair{S().RunningLines, before.RunningLines}, std::pair{S().RadixLines, before.RadixLines}}) {
    TLgfStrings after(now), old(was);
    ASSERT_EQ(after.Count(), old.Count());
    for (int i = 0; i < old.Count(); ++i)
      EXPECT_EQ(after.GetWidth(i), i == kTicked ? kWidth : old.GetWidth(i)) << "line " << i;
  }
}
