// The file search by formula through the formula language.
#include "data/ui/file_window_fixture.h"

#include "data/ui/file_search_formula.h"
#include "shell/search_formula.h"

namespace {

// Drives the file window's search dialog with formulas. Each test opens a window on the same four
// records, registers a handler that fills in dlgRecherche in place of the user, and only then
// presses Alt+F7, because the handler has to be there when the dialog comes up. The outcome is
// read from the marked rows, the current row, the messages and the formula history. The fixture
// installs the formula search for its own lifetime and takes it out again in the destructor.
class FormulaSearchTest : public FileWindowTest {
protected:
  FormulaSearchTest() { InstallSearchFormula(); }
  ~FormulaSearchTest() override { SetSearchFormula(nullptr); }

  std::string Births()
  {
    // Albert Einstein (Sun in Pisces), Marie Curie (Sun in Scorpio), both twice,
    // with the positions their records store.
    TPerson einstein{"Albert", "Einstein", "Ulm"};
    einstein.Day = 14, einstein.Month = 3, einstein.Year = 1879, einstein.Hour = 11.5, einstein.Zone = 0.6656;
    einstein.Longitude = 9.9833, einstein.Latitude = 48.4, einstein.Sun = 353.5;
    TPerson curie{"Marie", "Curie", "Warschau"};
    curie.Day = 7, curie.Month = 11, curie.Year = 1867, curie.Zone = 1.4, curie.Longitude = 21.0;
    curie.Latitude = 52.25, curie.Sun = 225.0;
    // Rows count from 0 and alternate: Einstein is at 0 and 2, Curie at 1 and 3. A search for
    // either Sun therefore has two hits and two misses.
    return MakeDat("formel.DAT", {einstein, curie, einstein, curie});
  }
};

TEST_F(FormulaSearchTest, ATemplateFormulaMarksTheHoroscopesItHoldsFor)
{
  TEditForm* w = OpenWindow(Births());
  Dialogs->DialogHandlers["dlgRecherche"] = [](QObject* o) {
    auto* d = static_cast<TdlgRecherche*>(o);
    d->Pages->setCurrentIndex(1);
    d->cbFormel1->setCurrentIndex(2);  // "Planet <X1> in Zeichen <X2>"
    d->cbX1->setEditText("So");
    // The index counts from 0, so 7 covers 210° to 240°. Curie's stored Sun at 225° lies in it
    // (225 / 30 = 7.5), Einstein's at 353.5° does not.
    d->cbX2->setCurrentIndex(7);       // the eighth sign
    d->rbIn[0]->setChecked(true);
    d->rbHit[1]->setChecked(true);
    return d->TryAccept() ? QDialog::Accepted : QDialog::Rejected;
  };
  Key(w, Qt::Key_F7, Qt::AltModifier);
  EXPECT_TRUE(Dialogs->Messages.empty());
  EXPECT_EQ(Marked(*w->Datei()), (std::vector<int>{1, 3}));
}

TEST_F(FormulaSearchTest, AFreeFormulaWithAnErrorKeepsTheDialogOpen)
{
  TEditForm* w = OpenWindow(Births());
  // Starts at -1 so that a handler that never ran differs from a refused TryAccept, which gives 0.
  int accepted = -1;
  Dialogs->DialogHandlers["dlgRecherche"] = [&accepted](QObject* o) {
    auto* d = static_cast<TdlgRecherche*>(o);
    d->Pages->setCurrentIndex(2);
    d->cbFreieFormel->setEditText("So in in");
    accepted = d->TryAccept();
    return int(QDialog::Rejected);
  };
  Key(w, Qt::Key_F7, Qt::AltModifier);
  EXPECT_EQ(accepted, 0);
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  // rfind with start 0 matches at the beginning only, so this is a prefix test that leaves the
  // reported position open.
  EXPECT_EQ(Dialogs->Messages[0].Message.rfind("Fehler in Formel \"So in in\" bei Position ", 0), 0u);
  // The front entry is still another formula, so the refused one did not enter the history.
  EXPECT_EQ(Parameter()->Main.Search.Formulas.Lines.front(), "Herr(H1) in H1");
}

TEST_F(FormulaSearchTest, AFreeFormulaGoesToTheHistoryAndFindsTheNextHit)
{
  TEditForm* w = OpenWindow(Births());
  Dialogs->DialogHandlers["dlgRecherche"] = [](QObject* o) {
    auto* d = static_cast<TdlgRecherche*>(o);
    d->Pages->setCurrentIndex(2);
    // The surplus blanks are deliberate: the history must hold the formula trimmed and with single
    // blanks, "So in Fis".
    d->cbFreieFormel->setEditText("  So  in Fis ");
    d->rbIn[0]->setChecked(true);
    d->rbHit[0]->setChecked(true);
    return d->TryAccept() ? QDialog::Accepted : QDialog::Rejected;
  };
  Key(w, Qt::Key_F7, Qt::AltModifier);
  EXPECT_EQ(Parameter()->Main.Search.Formulas.Lines.front(), "So in Fis");
  // Rows 0 and 2 both hold a Sun at 353.5°. Landing on 2 shows that the search passes over the
  // first row instead of stopping there.
  EXPECT_EQ(w->GetItemIndex(), 2);
  EXPECT_TRUE(Dialogs->Messages.empty());
}

}  // namespace
