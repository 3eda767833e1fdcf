// The list settings dialogs with pages, opened from the main menu as a user
// opens them: each page shown is as high as its content, without a band of
// nothing below it, and holds every control whole.
#include "lists/list_dialogs.h"
#include "tests/lists/ausl_form_fixture.h"
#include "tests/widget_checks.h"

#include <QScreen>

namespace {

// Room below a page's lowest control: its layout margin and one spacing.
constexpr int kMostEmpty = 24;

struct PagesCase {
  const char* Action;
  const char* Dialog;
};

}  // namespace

TEST_F(AuslFormTest, SettingsDialogPagesAreAsHighAsTheirContent)
{
  const PagesCase cases[] = {
      {"menTransitliste", "dlgTransitParameter"},
      {"menDirektionsliste", "dlgDirektionsParameter"},
      {"menRhythmusliste", "dlgRhythmusParameter"},
      {"menMundanliste", "dlgMundan"},
  };
  OpenChart();
  for (const PagesCase& c : cases) {
    SCOPED_TRACE(c.Dialog);
    bool seen = false;
    Dialogs->DialogHandlers[c.Dialog] = [&](QObject* object) {
      auto* dialog = qobject_cast<QDialog*>(object);
      auto* book = dialog ? dialog->findChild<QTabWidget*>() : nullptr;
      EXPECT_NE(book, nullptr);
      if (!book) return static_cast<int>(mrCancel);
      seen = true;
      EXPECT_TRUE(ShowActive(dialog));
      for (int i = 0; i < book->count(); ++i) {
        SCOPED_TRACE(book->tabText(i).toStdString());
        book->setCurrentIndex(i);
        for (int n = 0; n < 5; ++n) QApplication::processEvents();
        Save(*dialog, (std::string(c.Dialog) + "_page" + std::to_string(i) + ".png").c_str());
        QWidget* page = book->currentWidget();
        int lowest = 0;
        for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
          if (!control->isVisible()) continue;
          lowest = std::max(lowest, control->geometry().bottom() + 1);
          EXPECT_TRUE(page->rect().contains(control->geometry()))
              << control->metaObject()->className() << " " << control->objectName().toStdString() << " cut";
        }
        EXPECT_LE(page->height() - lowest, kMostEmpty) << "empty below the page's content";
      }
      book->setCurrentIndex(0);
      dialog->hide();
      return static_cast<int>(mrCancel);
    };
    for (QMdiSubWindow* w : Area().subWindowList())
      if (auto* child = ChildWindowOf(w); child && child->ChildKind() == ckChart) Activate(w);
    Main->Action(c.Action)->trigger();
    for (int i = 0; i < 50 && !seen; ++i) QApplication::processEvents();
    EXPECT_TRUE(seen) << "the menu command opens the settings dialog";
    if (TAuslForm* form = TAuslForm::Instance()) form->Engine.StopNow();
  }
}

// Every settings dialog of the event lists is of the one size its page asks
// for, on each page: a window the user cannot resize, under which a window
// manager draws no resize bar. The dialogs of the window's pages come from
// the main menu's list commands; those of the list kinds no page offers
// (axis contacts, progressions, primary directions) are made as the page's
// "Optionen" makes them.
TEST_F(AuslFormTest, SettingsDialogsAreOfFixedSizeOnEveryPage)
{
  const auto checkPages = [this](QDialog* dialog, const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ShowActive(dialog));
    auto* book = dialog->findChild<QTabWidget*>();
    const int pages = book ? book->count() : 1;
    for (int i = 0; i < pages; ++i) {
      if (book) book->setCurrentIndex(i);
      for (int n = 0; n < 5; ++n) QApplication::processEvents();
      const std::string page = book ? book->tabText(i).toStdString() : std::string("the dialog");
      Save(*dialog, (name + "_fixed_page" + std::to_string(i) + ".png").c_str());
      EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << page << ": the user can resize it, " << dialog->width() << "x" << dialog->height();
      EXPECT_EQ(dialog->size(), dialog->minimumSize()) << page;
      // Fixed, it still shows all of the page.
      if (book)
        for (QWidget* control : book->currentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
          if (control->isVisible())
            EXPECT_TRUE(book->currentWidget()->rect().contains(control->geometry()))
                << page << ": " << control->objectName().toStdString() << " cut";
    }
    if (book) book->setCurrentIndex(0);
    dialog->hide();
  };

  const PagesCase cases[] = {
      {"menTransitliste", "dlgTransitParameter"}, {"menDirektionsliste", "dlgDirektionsParameter"},
      {"menRhythmusliste", "dlgRhythmusParameter"}, {"menMundanliste", "dlgMundan"},
      {"menDasaListe", "dlgDasaParameter"},
  };
  OpenChart();
  for (const PagesCase& c : cases) {
    bool seen = false;
    Dialogs->DialogHandlers[c.Dialog] = [&](QObject* object) {
      seen = true;
      checkPages(qobject_cast<QDialog*>(object), c.Dialog);
      return static_cast<int>(mrCancel);
    };
    for (QMdiSubWindow* w : Area().subWindowList())
      if (auto* child = ChildWindowOf(w); child && child->ChildKind() == ckChart) Activate(w);
    Main->Action(c.Action)->trigger();
    for (int i = 0; i < 50 && !seen; ++i) QApplication::processEvents();
    EXPECT_TRUE(seen) << c.Dialog << ": the menu command opens the settings dialog";
    if (TAuslForm* form = TAuslForm::Instance()) form->Engine.StopNow();
  }
  TAuslForm* form = TAuslForm::Instance();
  ASSERT_NE(form, nullptr);
  for (int type : {ltAxes, ltProgression, ltPrimary}) {
    TListDialog made = MakeListSettingsDialog(type, form, form->Engine);
    ASSERT_NE(made.Dialog, nullptr) << type;
    checkPages(made.Dialog.get(), made.Name);
  }
}
