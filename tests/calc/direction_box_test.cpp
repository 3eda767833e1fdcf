/*
 * Drives the direction group box through its setters and its form's widgets, then checks what the
 * getters report and what each row shows. The fixture loads allowed kinds, directions and keys but
 * no kind, so most tests call SetTyp first, which redraws the rows from the values held. Kinds are
 * codes while the combo boxes work by position, and the tests check the step between the two. The
 * last test puts the box in a dialog and measures its controls for clipping and overlap.
 */
#include "calc/ui/direction_box.h"

#include "core/format.h"
#include "core/ui/dialog_helpers.h"
#include "tests/widget_checks.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QStringList>
#include <QTest>

namespace {

// Packs codes into a bit set, one bit per code: {1, 7} gives 2 + 128 = 130. Codes must lie in 0 to
// 31, since a wider shift of a 32-bit value is undefined.
uint32_t Bits(std::initializer_list<int> kinds)
{
  uint32_t set = 0;
  for (int k : kinds) set |= 1u << k;
  return set;
}

QStringList Items(const QComboBox* box)
{
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// The box as the direction-list dialog sets it up.
class DirectionBoxTest : public ::testing::Test {
protected:
  DirectionBoxTest()
  {
    box.SetAllowedTypes(Bits({1, 2, 3, 4, 6, 9, 10, 11, 12}));
    box.SetAllowedRichtungen(Bits({0, 1}));
    box.SetRichtung(1);
    box.SetGradKey(1.0);
    box.SetMultiKey(4);
  }
  TDirektionenForm& F() { return box.Form(); }
  // Acts as a user's pick: QComboBox emits activated only on user interaction, so setting the
  // index alone would not reach a handler connected to that signal.
  void Choose(QComboBox* combo, int index)
  {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  // setText does not emit editingFinished, so the form's handler is called directly to have the
  // text taken over.
  void TypeKey(const QString& text)
  {
    F().edKey1->setText(text);
    F().KeyEditLeft();
  }
  TDirektionenGroupBox box;
};

}  // namespace

TEST(CalculationKinds, NamesFlagsAndKeyLists)
{
  EXPECT_EQ(BerechnungsName(0), "Transit");
  // The high bit does not affect the name: 0x80 | 11 is looked up as kind 11.
  EXPECT_EQ(BerechnungsName(0x80 | 11), "Naibod");
  std::string name = "unverändert";
  // Kind 20 has no name, and the caller's string must then stay as it was.
  GetBerechnungsName(20, name);
  EXPECT_EQ(name, "unverändert");
  struct Case {
    // A kind with a fixed key, such as 11, also counts as having a numeric key; HasFixedKey tells
    // it from kind 4, whose key can be edited.
    int Kind;
    bool Grad, Fixed, List, Richtung;
  } cases[] = {{0, false, false, false, true},  {4, true, false, false, true},  {7, false, false, false, false},
               {9, true, false, true, true},    {11, true, true, false, true},  {13, false, false, false, false},
               {16, false, false, true, true},  {19, false, false, true, true}, {5, false, false, true, true}};
  for (const Case& c : cases) {
    const TBerechnungsProp p(static_cast<uint8_t>(c.Kind));
    EXPECT_EQ(p.HasGradKey, c.Grad) << c.Kind;
    EXPECT_EQ(p.HasFixedKey, c.Fixed) << c.Kind;
    EXPECT_EQ(p.HasKeyList, c.List) << c.Kind;
    EXPECT_EQ(p.HasRichtung, c.Richtung) << c.Kind;
  }
  EXPECT_EQ(TBerechnungsProp(12).FixedKey, 7.083333333);
  // Kind 9 returns the text passed in, kind 4 ignores it and formats the number, and kind 1 has no
  // key to show.
  EXPECT_EQ(TBerechnungsProp(9).GetKeyText("Sonne", 2), "Sonne");
  EXPECT_EQ(TBerechnungsProp(4).GetKeyText("x", 1), FormatDegrees(2, 1));
  EXPECT_EQ(TBerechnungsProp(1).GetKeyText("x", 1), "");
  // List order differs from key order, key 4 coming first, so both conversions must undo each
  // other for keys 1 to 5.
  for (int key = 1; key <= 5; ++key) EXPECT_EQ(MultiListPositionToKey(MultiKeyToListPosition(key)), key);
  EXPECT_EQ(MultiKeyToListPosition(4), 0);
}

TEST_F(DirectionBoxTest, KindListInCodeOrderAndTheSixthEntryForMulti)
{
  EXPECT_EQ(Items(F().cbTyp1), (QStringList{"Sekundär", "Sonnenbogen", "Mondbogen", "Grad-Direktion", "Primär-Kühr",
                                            "Multi", "Kepler", "Naibod", "Lichterachsenbogen"}));
  box.SetTyp(9);
  EXPECT_EQ(F().cbTyp1->currentIndex(), 5);
  EXPECT_EQ(Items(F().cbRichtung1), (QStringList{"vorwärts", "rückwärts"}));
  EXPECT_EQ(F().cbRichtung1->currentIndex(), 1);
}

TEST_F(DirectionBoxTest, NumericKeyKeepsItsValueOnBadInput)
{
  box.SetTyp(4);
  const QString shown = QString::fromStdString(FormatDegrees(2, 1.0));
  EXPECT_EQ(F().edKey1->text(), shown);
  EXPECT_TRUE(F().edKey1->isEnabled());
  EXPECT_FALSE(F().cbKey1->isEnabled());
  // Zero, text that is no number and negative values are all refused: the key stays 1.0 and the
  // field is rewritten with it.
  for (const QString& bad : {QString("0"), QString("abc"), QString("-2")}) {
    TypeKey(bad);
    EXPECT_EQ(box.GetGradKey(), 1.0) << bad.toStdString();
    EXPECT_EQ(F().edKey1->text(), shown) << bad.toStdString();
  }
  TypeKey("2.5");
  EXPECT_DOUBLE_EQ(box.GetGradKey(), 2.5);
}

TEST_F(DirectionBoxTest, FixedKeysOverwriteTheNumericKey)
{
  // Positions count from 0 in the fixture's kind list, so 7 is kind 11 and 8 is kind 12.
  struct Case {
    int Position;
    double Key;
  } cases[] = {{7, 0.98556}, {8, 7.083333333}};
  box.SetTyp(4);
  for (const Case& c : cases) {
    Choose(F().cbTyp1, c.Position);
    EXPECT_EQ(box.GetGradKey(), c.Key);
    EXPECT_FALSE(F().edKey1->isEnabled());
  }
  // Changed back, the box still reports the last fixed key.
  Choose(F().cbTyp1, 3);
  // Entry 3 is kind 4 again, but the 1.0 it began with is gone, replaced by the constant of kind
  // 12.
  EXPECT_EQ(box.GetTyp(), 4);
  EXPECT_EQ(box.GetGradKey(), 7.083333333);
}

TEST_F(DirectionBoxTest, MultiKeyListAndFreeText)
{
  std::vector<QObject*> senders;
  box.SetOnGradMultiExit([&](QObject* s) { senders.push_back(s); });
  box.SetTyp(9);
  EXPECT_EQ(F().cbKey1->currentText(), "O:Multi 0 Ost");
  EXPECT_FALSE(F().edKey1->isEnabled());
  EXPECT_TRUE(F().cbKey1->isEnabled());
  // Side by side within the kind list's width.
  EXPECT_EQ(F().cbKey1->x(), F().cbTyp1->x());
  EXPECT_EQ(F().edKey1->x() + F().edKey1->width(), F().cbTyp1->x() + F().cbTyp1->width());
  EXPECT_LT(F().cbKey1->x() + F().cbKey1->width(), F().edKey1->x());
  // Entry 4 is key 3, the one that opens the text field beside the list.
  Choose(F().cbKey1, 4);
  EXPECT_EQ(box.GetMultiKey(), 3);
  EXPECT_TRUE(F().edKey1->isEnabled());
  TypeKey("Sonne+1");
  EXPECT_EQ(box.GetMultiText(), "Sonne+1");
  // One call in all: picking from the key list does not fire the callback, leaving the text field
  // does.
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], F().edKey1);
}

TEST_F(DirectionBoxTest, KindWithoutDirectionKeepsIt)
{
  box.SetAllowedTypes(Bits({1, 7}));
  box.SetTyp(7);
  EXPECT_FALSE(F().cbRichtung1->isEnabled());
  // The row shows no entry, yet the getter still returns the direction set before.
  EXPECT_EQ(F().cbRichtung1->currentIndex(), -1);
  EXPECT_EQ(box.GetRichtung(), 1);
  EXPECT_FALSE(F().edKey1->isEnabled());
  EXPECT_FALSE(F().cbKey1->isEnabled());
}

// A key setter after SetTyp changes the getter, not the row shown.
TEST_F(DirectionBoxTest, KeySettersShowAfterTheNextKindChange)
{
  box.SetSonnenbogenKey(1);
  box.SetTyp(2);
  EXPECT_EQ(F().cbKey1->currentIndex(), 0);
  box.SetSonnenbogenKey(2);
  EXPECT_EQ(box.GetSonnenbogenKey(), 2);
  EXPECT_EQ(F().cbKey1->currentIndex(), 0);
  // Setting the same kind again is enough to refresh the row; key 2 is entry 1.
  box.SetTyp(2);
  EXPECT_EQ(F().cbKey1->currentIndex(), 1);
}

// Left open by the callers' contract: a kind or direction outside the
// allowed sets falls back to the first allowed entry.
TEST_F(DirectionBoxTest, OutsideTheAllowedSetsFallsBackToTheFirstEntry)
{
  box.SetTyp(16);
  EXPECT_EQ(box.GetTyp(), 1);
  EXPECT_EQ(F().cbTyp1->currentIndex(), 0);
  box.SetRichtung(2);
  box.SetTyp(4);
  // The fallback is the first allowed direction, 0, not the 1 that the fixture had set.
  EXPECT_EQ(box.GetRichtung(), 0);
  EXPECT_EQ(F().cbRichtung1->currentIndex(), 0);
}

// What a user misses of the box's rows: a label or field outside the box or
// under its least size, or an enabled field under another one. The key list
// parked left of the box and a disabled edit under the key list are the
// box's way of hiding them.
std::vector<std::string> RowFaults(const TDirektionenGroupBox& box)
{
  const TDirektionenForm& f = box.Form();
  const QWidget* controls[] = {f.stTyp1, f.stKey1, f.stRichtung1, f.cbTyp1, f.edKey1, f.cbKey1, f.cbRichtung1};
  std::vector<std::string> faults;
  for (const QWidget* w : controls) {
    const QRect place = w->geometry();
    // A control whose right edge is negative lies wholly left of the box and counts as hidden.
    if (place.right() < 0) continue;
    const std::string name = ControlName(w);
    if (!box.rect().contains(place)) faults.push_back(name + " reaches outside the box");
    const QSize least = w->minimumSizeHint();
    if (w->width() < least.width() || w->height() < least.height())
      faults.push_back(name + " is under its least size");
    // Qt paints later siblings over earlier ones, so an overlap is reported once, for the control
    // underneath, and only if that one is enabled.
    for (const QWidget* other : controls)
      if (other != w && w->isEnabled() && other->geometry().intersects(place) &&
          box.children().indexOf(other) > box.children().indexOf(w))
        faults.push_back(name + " is covered by " + ControlName(other));
  }
  return faults;
}

// The box in a dialog as the direction and planet-set dialogs show it: at
// the platform font and at 12 pt, for each kind of key row, every row whole.
TEST(DirectionBoxInADialog, ShowsEveryRowWholeForEachKindAtEachFont)
{
  struct TKind {
    const char* Name;
    uint8_t Kind;
  } kinds[] = {{"without key", 1}, {"key list", 2}, {"numeric key", 4}, {"Multi", 9}, {"fixed key", 11}};
  const QFont saved = QApplication::font();
  // 0 keeps the platform font. With two widths and five kinds this makes 20 views.
  for (const int points : {0, 12})
    for (const int width : {170, 190}) {
      QFont font = saved;
      if (points) font.setPointSize(points);
      // Set before the dialog is built, so that its widgets are created and measured with this
      // font.
      QApplication::setFont(font);
      QDialog dialog;
      auto* layout = new QVBoxLayout(&dialog);
      auto* box = new TDirektionenGroupBox(&dialog);
      box->setTitle("Direktion");
      box->SetEditWidth(width);
      layout->addWidget(box);
      layout->addWidget(new QPushButton("OK", &dialog));
      PrepareDialog(&dialog);
      box->SetAllowedTypes(Bits({1, 2, 4, 9, 11}));
      box->SetAllowedRichtungen(Bits({0, 1}));
      // Key 3 keeps both the key list and the text field enabled for kind 9, so the overlap check
      // covers both.
      box->SetMultiKey(3);
      box->SetTyp(1);
      dialog.show();
      QApplication::processEvents();
      for (const TKind& k : kinds) {
        SCOPED_TRACE(std::string(k.Name) + " at " + std::to_string(points) + " pt, " + std::to_string(width) + " wide");
        box->SetTyp(k.Kind);
        // Lets pending layout and paint events run before geometry is read.
        QApplication::processEvents();
        EXPECT_TRUE(dialog.rect().contains(box->geometry()));
        for (const std::string& fault : RowFaults(*box)) ADD_FAILURE() << fault;
        // Pictures are written only when the variable names a folder; kind 9 at 12 pt and width
        // 170 becomes direction_box_9_12pt_170.png.
        if (const char* dir = getenv("DALVOS_PICTURES"))
          dialog.grab().save(QDir(dir).filePath(QString("direction_box_%1_%2pt_%3.png").arg(k.Kind).arg(points).arg(width)));
      }
    }
  // The font belongs to the whole application and would carry over into later tests. The checks
  // above do not return early, so this also runs after failures.
  QApplication::setFont(saved);
}
