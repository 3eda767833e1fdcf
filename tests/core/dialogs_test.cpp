/*
 * Checks how message boxes are laid out, how dialogs are answered by a script, and a sort that
 * works only through callbacks. BuildMessageForm returns a layout that can be inspected without
 * showing anything, while ConfirmBox, MessageBoxWithCaption and RunModalDialog go through the
 * installed dialog service, which a TScriptedDialogScope stands in for. The sort knows only index
 * numbers: SortCompare and SortSwap are global, must be set before SortByCallbacks, and are
 * cleared afterwards because they refer to local variables of the test.
 */
#include "core/dialogs.h"
#include "core/text_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

// Keeps the order of the buttons, so comparing the result checks their arrangement as well as
// their wording.
std::vector<std::string> Captions(const TMessageLayout& l)
{
  std::vector<std::string> c;
  for (const TMessageButton& b : l.Buttons) c.push_back(b.Caption);
  return c;
}

struct ButtonSetCase {
  uint16_t set;
  std::vector<std::string> captions;
  int defaultResult;  // -1: none
  int escapeResult;   // -1: Escape does nothing
};

// GoogleTest finds this by argument lookup and uses it to name the failing button set in its
// messages.
void PrintTo(const ButtonSetCase& c, std::ostream* os) { *os << "set " << c.set; }

class MessageButtonSetTest : public ::testing::TestWithParam<ButtonSetCase> {};

TEST_P(MessageButtonSetTest, StandardButtonsDefaultAndEscape)
{
  const ButtonSetCase& c = GetParam();
  TMessageLayout l = BuildMessageForm("", "Text", mtConfirmation, false, 0, "", 0, c.set);
  EXPECT_EQ(Captions(l), c.captions);
  int d = l.DefaultIndex();
  // DefaultIndex is negative when no button is the default, so it is tested before it is used as
  // an index.
  EXPECT_EQ(d < 0 ? -1 : l.Buttons[static_cast<size_t>(d)].ModalResult, c.defaultResult);
  EXPECT_EQ(l.EscapeResult(), c.escapeResult);
}

// Escape takes Cancel when there is one, otherwise No, and OK when it stands alone. Abort, Retry
// and Ignore together offer it nothing, hence -1. The captions follow the form's own order, not
// that of the flags: Retry with Cancel shows "Abbrechen" first.
INSTANTIATE_TEST_SUITE_P(
    EveryButtonSet, MessageButtonSetTest,
    ::testing::Values(
        ButtonSetCase{mbOK, {"OK"}, mrOk, mrOk},
        ButtonSetCase{mbYes | mbNo, {"&Ja", "&Nein"}, mrYes, mrNo},
        ButtonSetCase{mbYes | mbNo | mbCancel, {"&Ja", "&Nein", "Abbrechen"}, mrYes, mrCancel},
        ButtonSetCase{mbOK | mbCancel, {"OK", "Abbrechen"}, mrOk, mrCancel},
        ButtonSetCase{mbAbort | mbRetry | mbIgnore, {"&Abbrechen", "&Wiederholen", "&Ignorieren"},
                      mrRetry, -1},
        ButtonSetCase{mbRetry | mbCancel, {"Abbrechen", "&Wiederholen"}, mrRetry, mrCancel},
        ButtonSetCase{mbYes | mbNo | mbAll | mbHelp, {"&Ja", "&Nein", "&Alle", "&Hilfe"}, mrYes, mrNo},
        ButtonSetCase{mbNoToAll | mbYesToAll, {"&Alle Nein", "A&lle Ja"}, -1, -1},
        ButtonSetCase{mbIgnore, {"&Ignorieren"}, -1, -1}));

TEST(MessageFormTest, TypeGivesTheCaptionAndConfirmBoxShowsItsOwnOnlyForCustom)
{
  TScriptedDialogScope script;
  // Indexed by the message type, so the entries must follow the order of the type constants up to
  // mtCustom.
  const char* expected[] = {"Warnung", "Fehler", "Information", "Bestätigung", "Bestätigen"};
  for (uint8_t type = 0; type <= mtCustom; ++type) {
    ConfirmBox("x", type, mbOK);
    EXPECT_EQ(script->Messages.back().Caption, expected[type]);
  }
  MessageBoxWithCaption("DALVOS-Abfrage", "x", mtCustom, 0, "", 0, mbOK);
  EXPECT_EQ(script->Messages.back().Caption, "DALVOS-Abfrage");
}

// Tabs separate the captions, and pieces beyond the last button are dropped. The count of "@" runs
// on across tabs: in "@Ja\t@Nein" the first becomes "&" and the second vanishes, so "Nein" has no
// mark, whereas closing each piece with its own "@" marks both.
TEST(MessageFormTest, ButtonCaptionsReplaceFromTheLeftAndEmptyPiecesKeepTheStandard)
{
  struct Case {
    uint16_t set;
    const char* captions;
    std::vector<std::string> expected;
  } cases[] = {
      {mbOK | mbCancel, "&Überschreiben", {"&Überschreiben", "Abbrechen"}},
      {mbYes | mbNo | mbCancel, "&Anhängen\t&Löschen", {"&Anhängen", "&Löschen", "Abbrechen"}},
      {mbYes | mbNo, "@Ja\t@Nein", {"&Ja", "Nein"}},  // every second "@" vanishes
      {mbYes | mbNo, "@Ja@\t@Nein@", {"&Ja", "&Nein"}},
      {mbYes | mbNo | mbCancel, "\tZweiter", {"&Ja", "Zweiter", "Abbrechen"}},
      {mbOK, "Eins\tZwei\tDrei", {"Eins"}},
      {mbYes, "\x81" "ber", {"über"}},  // OEM "ü" becomes the Windows letter
      {mbYes | mbNo, "@Málaga@\t@København@", {"&Málaga", "&København"}},  // UTF-8 is no OEM text
  };
  for (const Case& c : cases) {
    TMessageLayout l = BuildMessageForm("", "m", mtConfirmation, false, 0, c.captions, 0, c.set);
    EXPECT_EQ(Captions(l), c.expected) << c.captions;
  }
}

TEST(MessageFormTest, MessageIsTrimmedAndCollapsedAndShowsUserTextAsTyped)
{
  // A lone byte 0x84 is not valid UTF-8 and is therefore read as OEM, while valid UTF-8 passes
  // unchanged. Unlike in captions, "@" stays in a message, so mail addresses survive.
  const struct {
    std::string message;
    std::string shown;
  } cases[] = {
      {"  \tDatei  speichern?\x84 \t", "Datei speichern?ä"},  // a raw OEM byte is converted
      {"Die Datei Málaga.DAT kann nicht geöffnet werden.", "Die Datei Málaga.DAT kann nicht geöffnet werden."},
      {"K\xC3\xB8" "benhavn.DAT ist schreibgeschützt!", "København.DAT ist schreibgeschützt!"},
      {"Notiz für ana@example.org", "Notiz für ana@example.org"},
      {"/home/ana/Łódź-Гороскопы/a.DAT", "/home/ana/Łódź-Гороскопы/a.DAT"},
      // A stored text with accelerator marks is cleaned by its caller.
      {RemoveAcceleratorMarks("Datei @speichern?"), "Datei speichern?"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BuildMessageForm("", c.message, mtWarning, false, 0, "", 0, mbOK).Message, c.shown) << c.message;
}

// Positions count from 1 in the order the buttons are shown. Zero, negative numbers and positions
// past the last button leave the standard default in place.
TEST(MessageFormTest, DefaultButtonByPosition)
{
  struct Case {
    uint16_t set;
    int defaultButton;
    int expectedResult;
  } cases[] = {
      {mbYes | mbNo | mbCancel, 0, mrYes},
      {mbYes | mbNo | mbCancel, 1, mrYes},
      {mbYes | mbNo | mbCancel, 2, mrNo},
      {mbYes | mbNo | mbCancel, 3, mrCancel},
      {mbYes | mbNo, 3, mrYes},  // beyond the buttons: the standard default stays
      {mbYes | mbNo, -1, mrYes},
  };
  for (const Case& c : cases) {
    TMessageLayout l = BuildMessageForm("", "m", mtConfirmation, false, 0, "", c.defaultButton, c.set);
    ASSERT_GE(l.DefaultIndex(), 0);
    EXPECT_EQ(l.Buttons[static_cast<size_t>(l.DefaultIndex())].ModalResult, c.expectedResult)
        << c.set << "/" << c.defaultButton;
    // Choosing another button must also take the mark away from the standard one, or two would
    // answer Enter.
    EXPECT_EQ(std::count_if(l.Buttons.begin(), l.Buttons.end(),
                            [](const TMessageButton& b) { return b.IsDefault; }),
              1);
  }
}

TEST(MessageFormTest, HiddenCancelTakesEscapeFromTheVisibleButtons)
{
  // The fourth argument hides the cancel choice. Yes and No alone would give Escape the No button;
  // here no button may carry it, and Escape answers mrCancel instead.
  TMessageLayout l = BuildMessageForm("DALVOS-Abfrage", "m", mtCustom, true, 0, "", 0, mbYes | mbNo);
  for (const TMessageButton& b : l.Buttons) EXPECT_FALSE(b.IsCancel) << b.Name;
  EXPECT_EQ(l.EscapeResult(), mrCancel);
}

TEST(ScriptedDialogsTest, AnswersInOrderAndRecordsWhatWasAsked)
{
  TScriptedDialogScope script;
  // Answers are used up from the front. The two special values are resolved against the box being
  // asked, not returned as they are.
  script->Answers = {mrNo, TScriptedDialogs::kPressDefault, TScriptedDialogs::kPressEscape};
  EXPECT_EQ(ConfirmBox("Erste?", mtConfirmation, mbYes | mbNo | mbCancel), mrNo);
  // The default is moved to the second button, so pressing it gives mrNo instead of the usual
  // mrYes.
  EXPECT_EQ(ConfirmBox("Zweite?", mtConfirmation, mbYes | mbNo | mbCancel, 0, "", 2), mrNo);
  EXPECT_EQ(ConfirmBox("Dritte?", mtConfirmation, mbYes | mbNo), mrNo);  // Escape presses "Nein"
  EXPECT_EQ(script->Unanswered, 0);
  // The list is used up by now, so this question is counted as unanswered and gets mrCancel. It is
  // still recorded, which makes four messages below.
  EXPECT_EQ(ConfirmBox("Unerwartet", mtConfirmation, mbOK | mbCancel), mrCancel);
  EXPECT_EQ(script->Unanswered, 1);
  ASSERT_EQ(script->Messages.size(), 4u);
  EXPECT_EQ(script->Messages[1].Message, "Zweite?");

  QObject dialog;
  // Handlers are found by the dialog's name. A name without one, such as "Unbekannt", returns
  // mrCancel and is recorded all the same.
  script->DialogHandlers["Datenerfassung"] = [&](QObject* d) {
    EXPECT_EQ(d, &dialog);
    return mrOk;
  };
  bool shown = false;
  auto show = [&] {
    shown = true;
    return mrOk;
  };
  EXPECT_EQ(RunModalDialog("Datenerfassung", &dialog, show), mrOk);
  EXPECT_EQ(RunModalDialog("Unbekannt", &dialog, show), mrCancel);
  EXPECT_FALSE(shown);  // a script never runs the real event loop
  EXPECT_EQ(script->Dialogs, (std::vector<std::string>{"Datenerfassung", "Unbekannt"}));
}

TEST(ScriptedDialogsTest, WithoutAnyServiceQuestionsAreAnsweredLikeEscape)
{
  // The previous service is kept and put back at the end; otherwise later tests in this process
  // would run without one.
  auto old = SetDialogService(nullptr);
  EXPECT_EQ(ConfirmBox("?", mtConfirmation, mbYes | mbNo), mrNo);
  // This box has no Cancel button, yet the answer is still mrCancel.
  EXPECT_EQ(ConfirmBox("?", mtConfirmation, mbRetry), mrCancel);
  SetDialogService(std::move(old));
}

TEST(SortByCallbacksTest, SortsRangesThroughTheCallbacks)
{
  // The fixed seed gives the same numbers on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<int> v;
  // The comparison answers 1 when the first element is smaller, 2 when it is larger and 0 when
  // they are equal, not a negative or positive number.
  SortCompare = [&](int i, int j) {
    return v[static_cast<size_t>(i)] < v[static_cast<size_t>(j)]   ? 1
           : v[static_cast<size_t>(i)] > v[static_cast<size_t>(j)] ? 2
                                                                   : 0;
  };
  SortSwap = [&](int i, int j) { std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]); };
  for (int n : {0, 1, 2, 3, 10, 257}) {
    v.assign(static_cast<size_t>(n), 0);
    // Only 20 different values occur, so the run with 257 elements is bound to contain many
    // duplicates.
    for (int& x : v) x = static_cast<int>(rng() % 20);
    std::vector<int> expected = v;
    std::sort(expected.begin(), expected.end());
    // Both ends are inclusive. For n = 0 the range is 0 to -1, which must be accepted as empty.
    SortByCallbacks(0, n - 1);
    EXPECT_EQ(v, expected) << n;
  }
  // Only the given range moves.
  v = {9, 3, 2, 1, 0};
  // Indexes 1 to 3 turn 3, 2, 1 into 1, 2, 3, while the 9 and the 0 outside stay although they are
  // out of order.
  SortByCallbacks(1, 3);
  EXPECT_EQ(v, (std::vector<int>{9, 1, 2, 3, 0}));
  SortCompare = nullptr;
  SortSwap = nullptr;
}

TEST(SortByCallbacksTest, PivotKeyFlagIsClearedWhenThePivotMoves)
{
  std::vector<int> v = {5, 1, 4, 2, 3, 0, 6};
  int pivotKey = 0;
  // The sort has to pass the pivot as j and clear SortPivotKeyValid whenever another element
  // becomes the pivot or the pivot is swapped away. If the flag stayed set, later elements would
  // be compared with an outdated key and the result would not be sorted.
  SortCompare = [&](int i, int j) {
    // Keeps the pivot's key while the flag stays set, as callers do.
    if (!SortPivotKeyValid) {
      pivotKey = v[static_cast<size_t>(j)];
      SortPivotKeyValid = true;
    }
    int a = v[static_cast<size_t>(i)];
    return a < pivotKey ? 1 : a > pivotKey ? 2 : 0;
  };
  SortSwap = [&](int i, int j) { std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]); };
  SortByCallbacks(0, static_cast<int>(v.size()) - 1);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  SortCompare = nullptr;
  SortSwap = nullptr;
}

}  // namespace
