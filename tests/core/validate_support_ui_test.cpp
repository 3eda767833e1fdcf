/*
 * Runs the validation manager and the hint box on real Qt widgets. Probe validators write their
 * calls into a shared journal, so the tests compare the exact order of loading, storing,
 * finishing, typing and commands. Register ties a validator to a control, LoadAll makes the form
 * respond to changes, entering a field stores the fields and publishes a hint, and StoreAll stores
 * and finishes them. The later tests take the hint text by itself, first parsed into items and
 * then built as labels and buttons in a panel.
 */
#include "core/ui/validate_support.h"

#include "core/ui/dialog_helpers.h"
#include "core/ui/hint_panel.h"
#include "core/ui/spin_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

namespace {

// A validator that records what the manager asks of it.
class TProbe : public CValidSpinBasis {
public:
  TProbe(QWidget* control, std::vector<std::string>& journal, std::string name, TSpinButton* spin = nullptr)
      : CValidSpinBasis(control, spin), Journal(journal), Name(std::move(name))
  {
    WantsChange = true;
  }
  bool Store() override
  {
    Journal.push_back(Name + ".Store");
    return Accept;
  }
  void Finish() override { Journal.push_back(Name + ".Finish"); }
  void Load() override
  {
    CValidBasis::Load();
    Journal.push_back(Name + ".Load");
  }
  void TextChanged(bool& advance) override
  {
    Journal.push_back(Name + ".Text:" + Text());
    // A lone "!" counts as a complete entry and asks for the focus to move on.
    advance = Text() == "!";
  }
  void Command(int id, int value) override
  {
    Journal.push_back(Name + ".Command:" + std::to_string(id) + "/" + std::to_string(value));
  }
  void Spin(bool up) override { Journal.push_back(Name + (up ? ".Up" : ".Down")); }
  // Without markup of its own the probe gives its name, so the recorded hints tell which field was
  // entered.
  std::string GetHint() override { return Hint.empty() ? Name : Hint; }

  std::vector<std::string>& Journal;
  std::string Name;
  std::string Hint;
  bool Accept = true;
};

// A form of three edits in a column and a hint box beside them.
class ValidatorForm : public ::testing::Test {
protected:
  ValidatorForm()
  {
    Form.resize(420, 260);
    Form.move(50, 60);
    for (int i = 0; i < 3; ++i) {
      auto* e = new QLineEdit(&Form);
      // The rows stand at y 10, 45 and 80; the reset test expects the 45 again.
      e->setGeometry(10, 10 + 35 * i, 150, 25);
      // FocusNext goes by this property, which its test rewrites for each case.
      e->setProperty("tabOrder", i);
      Edits.push_back(e);
    }
    Box = new QGroupBox("Eingabehilfe", &Form);
    Box->setGeometry(200, 10, 200, 230);
    HintLabel = new THintLabel(QString(), Box);
    HintLabel->setGeometry(13, 20, 170, 200);
    Support = std::make_unique<CValidateSupport>(&Form);
    // Each hint is kept for comparison and also drawn into the box, so HintControls holds the
    // buttons that the click test uses.
    Support->OnHint = [this](CValidBasis& v) {
      Hints.push_back(v.GetHint());
      ShowHintInBox(v.GetHint(), HintControls, HintLabel, {});
    };
  }

  TProbe* Add(int edit, const std::string& name)
  {
    // The manager takes ownership. The returned pointer is for use only until Reset or Deactivate,
    // which empty the manager.
    return Support->Register(std::make_unique<TProbe>(Edits[static_cast<size_t>(edit)], Journal, name));
  }

  void Show()
  {
    Form.show();
    Form.activateWindow();
    // Focus checks need an active window. A failed ASSERT here leaves only this helper; the
    // calling test runs on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  }

  QWidget Form;
  std::vector<QLineEdit*> Edits;
  QGroupBox* Box;
  QLabel* HintLabel;
  std::unique_ptr<CValidateSupport> Support;
  THintControls HintControls;
  std::vector<std::string> Journal;
  std::vector<std::string> Hints;
};

using TJournal = std::vector<std::string>;

}  // namespace

TEST_F(ValidatorForm, RegisteringWithoutSpinButtonHooksOnlyTheEdit)
{
  TSpinButton spin(&Form);
  struct Case {
    bool WithSpin;
    TJournal Expected;
  };
  const Case cases[] = {
      {false, {"a.Load", "a.Text:x"}},
      {true, {"a.Load", "a.Text:x", "a.Up", "a.Down"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.WithSpin);
    // Drops the validator of the previous case, which would otherwise still hang on the same edit.
    Support->Reset();
    Journal.clear();
    // QLineEdit signals only a real change: without clearing, the second case would set "x" over
    // "x" and no Text entry would appear.
    Edits[0]->clear();
    auto* v = Support->Register(std::make_unique<TProbe>(Edits[0], Journal, "a", c.WithSpin ? &spin : nullptr));
    EXPECT_EQ(v->SpinButton, c.WithSpin ? &spin : nullptr);
    Support->LoadAll();
    Edits[0]->setText("x");
    // Both buttons are clicked in both cases; without a spin button handed over, the clicks must
    // leave no entry.
    spin.UpButton()->click();
    spin.DownButton()->click();
    EXPECT_EQ(Journal, c.Expected);
  }
}

TEST_F(ValidatorForm, FindValidatorAnswersOnlyForRegisteredControls)
{
  TProbe* a = Add(0, "a");
  EXPECT_EQ(Support->FindValidator(Edits[0]), a);
  EXPECT_EQ(Support->FindValidator(Edits[1]), nullptr);
  EXPECT_EQ(Support->FindValidator(nullptr), nullptr);
}

TEST_F(ValidatorForm, ResetKeepsTheFormsPlaceButGivesBackSizesTagsAndControls)
{
  Add(0, "a");
  Form.move(10, 20);
  Form.resize(500, 400);
  // This edit has no validator, so its return to the old place shows that Reset covers controls
  // that were never registered.
  Edits[1]->setGeometry(30, 200, 90, 40);
  SetControlTag(Edits[1], kTagHidden | 64);
  Edits[1]->setEnabled(false);
  Support->Reset();
  EXPECT_EQ(Form.pos(), QPoint(10, 20));
  EXPECT_EQ(Form.size(), QSize(420, 260));
  EXPECT_EQ(Edits[1]->geometry(), QRect(10, 45, 150, 25));
  // Only the hidden mark is exchanged for the shown one; the 64 in the same tag survives.
  EXPECT_EQ(ControlTag(Edits[1]), kTagShown | 64);
  EXPECT_TRUE(Edits[1]->isEnabled());
  EXPECT_EQ(Support->Count(), 0);
  EXPECT_EQ(Support->FindValidator(Edits[0]), nullptr);
}

TEST_F(ValidatorForm, ActivateShowsTheRowsTaggedVisibleAndFocusesTheFirstField)
{
  Support->Reset();  // the set-up: every row visible
  Add(0, "a");
  Add(2, "c");
  Support->LoadAll();
  // Only the tag changes here, not the visibility: Activate has to turn the one into the other.
  SetControlTag(Edits[1], kTagHidden);
  Edits[2]->setText("12.5.1950");
  // A request for one use: Activate focuses this edit, selects its text and sets the pointer back
  // to null.
  Support->FirstFocus = Edits[2];
  Show();
  Support->Activate();
  EXPECT_TRUE(Edits[0]->isVisible());
  EXPECT_FALSE(Edits[1]->isVisible());
  EXPECT_TRUE(Edits[2]->hasFocus());
  EXPECT_EQ(Edits[2]->selectedText(), "12.5.1950");
  ASSERT_FALSE(Hints.empty());
  EXPECT_EQ(Hints.back(), "c");
  EXPECT_EQ(Support->FirstFocus, nullptr);
}

TEST_F(ValidatorForm, FocusNextTakesTheNextTabOrderAndWraps)
{
  struct Case {
    const char* Name;
    int From;
    std::vector<int> Orders;  // tab orders of the three edits
    int DisabledEdit;         // -1 none
    int Expected;
  };
  // As a signed 16-bit number 40000 is 40000 - 65536 = -25536, below 5 and 7. From order 7 nothing
  // higher is left and the search wraps to edit 2; from order 5 the next is 7, edit 1.
  const Case cases[] = {
      {"next", 0, {0, 1, 2}, -1, 1},
      {"wraps to the lowest", 2, {0, 1, 2}, -1, 0},
      {"skips a disabled field", 0, {0, 1, 2}, 1, 2},
      {"orders compare as signed 16-bit numbers", 1, {5, 7, 40000}, -1, 2},
      {"a wrapped number is the lowest", 0, {5, 7, 40000}, -1, 1},
  };
  Add(0, "a");
  Add(1, "b");
  Add(2, "c");
  Support->LoadAll();
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int i = 0; i < 3; ++i) {
      Edits[static_cast<size_t>(i)]->setProperty("tabOrder", c.Orders[static_cast<size_t>(i)]);
      Edits[static_cast<size_t>(i)]->setEnabled(i != c.DisabledEdit);
    }
    Edits[static_cast<size_t>(c.From)]->setFocus();
    Support->FocusNext(&Form, nullptr);
    EXPECT_TRUE(Edits[static_cast<size_t>(c.Expected)]->hasFocus());
    // The probes are named in edit order, so edit 2 must have given the hint "c".
    EXPECT_EQ(Hints.back(), std::string(1, static_cast<char>('a' + c.Expected)));
  }
}

TEST_F(ValidatorForm, StoreAllStopsAtTheRefusingFieldButFinishesEveryField)
{
  Add(0, "a");
  Add(1, "b")->Accept = false;
  Add(2, "c");
  Support->LoadAll();
  Show();
  Edits[0]->setFocus();
  // Setting the focus has already stored fields and given a hint, so both records are emptied to
  // hold StoreAll's work alone.
  Journal.clear();
  Hints.clear();
  EXPECT_FALSE(Support->StoreAll());
  // b refuses, so c is not asked to store, yet Finish still runs for all three.
  EXPECT_EQ(Journal, (TJournal{"a.Store", "b.Store", "a.Finish", "b.Finish", "c.Finish"}));
  EXPECT_TRUE(Edits[1]->hasFocus());
  EXPECT_EQ(Hints, (TJournal{"b"}));
  EXPECT_EQ(Support->LastRefusal, Support->FindValidator(Edits[1]));

  // The cast holds because this fixture registers nothing but TProbe.
  static_cast<TProbe*>(Support->FindValidator(Edits[1]))->Accept = true;
  Journal.clear();
  EXPECT_TRUE(Support->StoreAll());
  EXPECT_EQ(Journal, (TJournal{"a.Store", "b.Store", "c.Store", "a.Finish", "b.Finish", "c.Finish"}));
}

TEST_F(ValidatorForm, EnteringAFieldStoresTheTouchedFieldsAndShowsItsHint)
{
  TProbe* a = Add(0, "a");
  Add(1, "b");
  Add(2, "c");
  Edits[1]->setText("before load");  // inactive: no change reaches a validator
  EXPECT_TRUE(Journal.empty());
  Support->LoadAll();
  Show();
  Journal.clear();
  Edits[1]->setFocus();
  // Entering b stores all three fields, b included, but calls no Finish, unlike StoreAll.
  EXPECT_EQ(Journal, (TJournal{"a.Store", "b.Store", "c.Store"}));
  EXPECT_EQ(Hints.back(), "b");

  // A refusing field keeps the focus: entering another field lands on it.
  a->Accept = false;
  Journal.clear();
  Edits[2]->setFocus();
  EXPECT_TRUE(Edits[0]->hasFocus());
  // The pass ends at the first refusal, and the jump back to a does not start another one: a
  // single entry.
  EXPECT_EQ(Journal, (TJournal{"a.Store"}));
  EXPECT_EQ(Hints.back(), "a");

  // While a store pass runs, a load is skipped.
  Journal.clear();
  // Set by hand to stand for a running pass, and cleared again because loads are skipped as long
  // as it is set.
  Support->InStorePass = true;
  Support->LoadAll();
  Support->InStorePass = false;
  EXPECT_TRUE(Journal.empty());
  Support->Deactivate();
  EXPECT_FALSE(Support->Active);
  EXPECT_EQ(Support->Count(), 0);
}

TEST_F(ValidatorForm, TypingRunsTextChangedAndAnEditThatCompletesMovesOn)
{
  Add(0, "a");
  Add(1, "b");
  Support->LoadAll();
  Show();
  Edits[0]->setFocus();
  Journal.clear();
  QTest::keyClick(Edits[0], Qt::Key_Exclam, Qt::ShiftModifier);
  // Only the first entry is compared, since moving to the next field may add store calls behind
  // it.
  EXPECT_EQ(Journal.front(), "a.Text:!");
  EXPECT_TRUE(Edits[1]->hasFocus());
}

TEST_F(ValidatorForm, HintButtonsTypeTheirLetterOrSendTheirCommand)
{
  TProbe* a = Add(0, "a");
  a->Hint = "#T#Zeit (HHMMSS) oder#S#aktuelle &Zeit#C#\x01~Ogeänderten &Ort speichern";
  Support->LoadAll();
  Show();
  Edits[0]->setFocus();
  // One text label, then a button and its caption for each of the two commands: 1 + 2 + 2 = 5,
  // with the buttons at 1 and 3.
  ASSERT_EQ(HintControls.size(), 5u);
  auto* letter = qobject_cast<QToolButton*>(HintControls[1]);
  auto* toggle = qobject_cast<QToolButton*>(HintControls[3]);
  ASSERT_NE(letter, nullptr);
  ASSERT_NE(toggle, nullptr);
  Journal.clear();
  Support->HintItemClicked(letter);
  EXPECT_EQ(Edits[0]->text(), "Z");
  EXPECT_EQ(Journal, (TJournal{"a.Text:Z"}));
  EXPECT_EQ(ControlTag(letter), 90);  // marked only while the click runs

  // The handler is called directly, without a real click, so the test sets the checked state
  // itself. That state arrives as the command's value, 0 or 1, and decides whether the button
  // carries an icon.
  toggle->setChecked(false);
  Journal.clear();
  Support->HintItemClicked(toggle);
  EXPECT_EQ(Journal, (TJournal{"a.Command:1079/0"}));
  EXPECT_TRUE(toggle->icon().isNull());
  toggle->setChecked(true);
  Support->HintItemClicked(toggle);
  EXPECT_EQ(Journal.back(), "a.Command:1079/1");
  EXPECT_FALSE(toggle->icon().isNull());
}

// --- Hint markup and the hint panel ------------------------------------------------

TEST(HintMarkup, ItemsCommandsAndStates)
{
  struct Case {
    const char* Markup;
    std::vector<THintItem> Items;
  };
  // A command is the letter after the ampersand in upper case, so &Zeit gives 90 and &o gives 'O',
  // or 1000 plus the letter after a tilde: ~F gives 1000 + 70 = 1070, ~O gives 1079. The tilde and
  // its letter leave the text, the ampersand stays. An item of the unknown kind X disappears with
  // its text, and an escaped number sign remains as a plain character.
  const Case cases[] = {
      {"#T#Zeit (HHMMSS) oder#S#aktuelle &Zeit", {{'T', "Zeit (HHMMSS) oder", 0, false}, {'S', "aktuelle &Zeit", 90, false}}},
      {"#S#~Falle Felder löschen#L##T#Vorname", {{'S', "alle Felder löschen", 1070, false}, {'L', "", 0, false}, {'T', "Vorname", 0, false}}},
      {"#C#\x01~Ogeänderten &Ort speichern", {{'C', "geänderten &Ort speichern", 1079, true}}},
      {"#T#Solarnummer (\\#NNN)#X#skipped#R#&o.Häuser#", {{'T', "Solarnummer (#NNN)", 0, false}, {'R', "&o.Häuser", 'O', false}}},
      {"#S#&aktuelles Datum", {{'S', "&aktuelles Datum", 'A', false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Markup);
    const std::vector<THintItem> items = ParseHintMarkup(c.Markup);
    ASSERT_EQ(items.size(), c.Items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].Kind, c.Items[i].Kind) << i;
      EXPECT_EQ(items[i].Text, c.Items[i].Text) << i;
      EXPECT_EQ(items[i].Command, c.Items[i].Command) << i;
      EXPECT_EQ(items[i].Down, c.Items[i].Down) << i;
    }
  }
  // A toggle whose state character is not 1 starts up (the state byte may be 0).
  const std::vector<THintItem> up = ParseHintMarkup(std::string("#C#\0~Ospeichern", 15));
  // The explicit length 3 + 1 + 11 = 15 keeps the zero byte in the string; without it the text
  // would end there.
  ASSERT_EQ(up.size(), 1u);
  EXPECT_FALSE(up[0].Down);
  EXPECT_EQ(up[0].Text, "speichern");
  EXPECT_TRUE(IsHintMarkup("#T#x"));
  EXPECT_FALSE(IsHintMarkup("Einwohnerzahl z.B. 1300000"));
}

namespace {

class HintPanel : public ::testing::Test {
protected:
  HintPanel()
  {
    Panel.resize(160, 300);
    Label = new QLabel(&Panel);
    // Built items start at the label's position, hence the 13 and 20 in the expectations below.
    Label->setGeometry(13, 20, 135, 260);
  }
  QWidget Panel;
  QLabel* Label;
  THintControls List;
};

}  // namespace

TEST_F(HintPanel, TextLineThenButtonWithItsCommandAndCaption)
{
  BuildHintPanel("#T#Zeit (HHMMSS) oder#S#aktuelle &Zeit", List, Label);
  ASSERT_EQ(List.size(), 3u);
  auto* text = qobject_cast<QLabel*>(List[0]);
  auto* button = qobject_cast<QToolButton*>(List[1]);
  auto* caption = qobject_cast<QLabel*>(List[2]);
  ASSERT_TRUE(text && button && caption);
  EXPECT_EQ(text->text(), "Zeit (HHMMSS) oder");
  EXPECT_EQ(text->pos(), QPoint(13, 20));
  EXPECT_EQ(ControlTag(button), 90);
  EXPECT_EQ(ControlTag(caption), 90);
  EXPECT_EQ(caption->text(), "aktuelle &Zeit");
  EXPECT_FALSE(button->icon().isNull());
  // The button stands below the text, its caption beside it.
  EXPECT_GE(button->y(), text->y() + text->height());
  EXPECT_EQ(button->x(), 13);
  // The caption is set off by one and a half button heights, cut to whole pixels: a button 15 high
  // puts it at 13 + 22 = 35.
  EXPECT_EQ(caption->x(), 13 + static_cast<int>(1.5 * button->height()));
  EXPECT_EQ(caption->y(), button->y());
  EXPECT_EQ(button->width(), button->height());
}

TEST_F(HintPanel, ToggleStartsDownWithTheGlyphOnlyWhenItsStateIsOne)
{
  // The second state byte is 2: any value but 1 must start up, not just zero.
  BuildHintPanel("#C#\x01~Ogeänderten &Ort speichern#C#\x02~Xanders", List, Label);
  ASSERT_EQ(List.size(), 4u);
  auto* down = qobject_cast<QToolButton*>(List[0]);
  auto* up = qobject_cast<QToolButton*>(List[2]);
  ASSERT_TRUE(down && up);
  EXPECT_TRUE(down->isCheckable());
  EXPECT_TRUE(down->isChecked());
  EXPECT_FALSE(down->icon().isNull());
  EXPECT_FALSE(up->isChecked());
  EXPECT_TRUE(up->icon().isNull());
  EXPECT_EQ(ControlTag(down), 1079);
  EXPECT_EQ(qobject_cast<QLabel*>(List[1])->text(), "geänderten &Ort speichern");
}

TEST_F(HintPanel, ItemsThatWouldStartBelowThePanelAreNotBuilt)
{
  Panel.resize(160, 80);
  std::string markup;
  for (int i = 0; i < 10; ++i) markup += "#T#Zeile " + std::to_string(i);
  // A button after the surplus lines shows that building stops at the first item without room.
  markup += "#L##S#&Knopf";
  BuildHintPanel(markup, List, Label);
  ASSERT_FALSE(List.empty());
  EXPECT_LT(List.size(), 10u);
  for (QObject* o : List) {
    auto* w = qobject_cast<QWidget*>(o);
    // What counts is where an item starts: in a panel 80 high y may be at most 79, even if its
    // lower edge reaches further.
    EXPECT_LE(w->y() + 1, Panel.height()) << w->y();
    EXPECT_EQ(qobject_cast<QToolButton*>(w), nullptr) << "nothing after the first missing item";
  }
}

TEST_F(HintPanel, AHintRebuiltFromItsOwnButtonKeepsTheButtonAliveUntilTheClickReturns)
{
  BuildHintPanel("#T#alt#S#&Neu", List, Label);
  // A QPointer turns null when its object is deleted, so the test can ask about the button without
  // touching freed memory.
  QPointer<QToolButton> button = qobject_cast<QToolButton*>(List[1]);
  QPointer<QObject> oldText = List[0];
  ASSERT_TRUE(button);
  bool aliveAfterRebuild = false;
  QObject::connect(button, &QToolButton::clicked, [&] {
    // The rebuild runs inside the button's own clicked signal; deleting the sender at once would
    // pull it away under the running emission.
    BuildHintPanel("#T#neu", List, Label);
    aliveAfterRebuild = button && !button->isVisible() && button->text().isEmpty();
  });
  // Shown first, because a child of a hidden window is never visible and the check in the handler
  // would prove nothing.
  Panel.show();
  button->click();
  EXPECT_TRUE(aliveAfterRebuild);
  ASSERT_EQ(List.size(), 1u);
  EXPECT_EQ(qobject_cast<QLabel*>(List[0])->text(), "neu");
  // No event loop runs here, so the postponed deletions are carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(button.isNull());
  EXPECT_TRUE(oldText.isNull());
}

TEST_F(HintPanel, PlainHintGoesIntoTheLabel)
{
  // Built first so that the plain hint has controls to remove; its CR LF pairs arrive in the label
  // as single line feeds.
  BuildHintPanel("#T#x", List, Label);
  ShowHintInBox("Land (für Zeitzonenhilfe) maximal 4 Buchstaben\r\n\r\nD : Deutschland", List, Label, {});
  EXPECT_TRUE(List.empty());
  EXPECT_EQ(Label->text(), "Land (für Zeitzonenhilfe) maximal 4 Buchstaben\n\nD : Deutschland");
}
