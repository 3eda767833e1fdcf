/*
 * Drives the compound boxes and small controls in two ways: through their setters, as the program
 * does, and through simulated keys, clicks and signals, as a user does. Values the program sets on
 * the line box must not fire OnChange, while choices of the user must, with the outer box as
 * sender. Tests that depend on keys or focus put the control on an active page first; the others
 * use it without a window or grab it into an image. The last tests cover the handover of a form's
 * controls to its box and the box's size in a layout.
 */
#include "core/ui/line_prop_box.h"
#include "core/ui/period_box.h"
#include "core/ui/small_controls.h"

#include "core/format.h"
#include "core/julian.h"
#include "tests/widget_checks.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Expected dates go through one conversion, so they can be compared exactly as doubles.
double Jd(int d, int m, int y) { return DateToJD(d, m, y, 2); }
QString DateText(double jd) { return QString::fromStdString(FormatDateDMY(jd)); }

// A page of a settings dialog with the box on it, active so that the keys
// and the focus go where a user's would.
template <class Box>
struct TPage {
  // The box is made before the page is shown, since a child added to a visible parent stays hidden
  // until it is shown itself. The check is an EXPECT because a fatal assertion cannot be used in a
  // constructor.
  TPage()
  {
    Page.resize(400, 300);
    B = new Box(&Page);
    B->move(10, 10);
    Page.show();
    Page.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Page));
  }
  QWidget Page;
  // Owned by Page as its child and deleted with it.
  Box* B;
};

// Types into an edit as a user does and leaves it with Tab.
void TypeAndLeave(QLineEdit* edit, const QString& text)
{
  edit->setFocus(Qt::TabFocusReason);
  // Selected so that the typed text replaces the old one instead of being added to it.
  edit->selectAll();
  QTest::keyClicks(edit, text);
  // Losing the focus is what makes the edit report that editing has finished.
  QTest::keyClick(edit, Qt::Key_Tab);
}

TEST(PeriodBox, StartsTodayWithTheCaptionsGiven)
{
  TZeitspanneGroupBox box;
  EXPECT_EQ(box.GetStartDate(), TodayJD());
  EXPECT_EQ(box.GetEndDate(), TodayJD() + 2);
  EXPECT_EQ(box.Period()->stAnfDatum->text(), QStringLiteral("&Start-Datum:"));
  EXPECT_EQ(box.Period()->stAnfAlter->text(), QStringLiteral("&Start-&Alter:"));
  EXPECT_EQ(box.Period()->stEndDatum->text(), QStringLiteral("End-&Datum:"));
  EXPECT_EQ(box.Period()->stEndAlter->text(), QStringLiteral("&End-Alter:"));
  // The buddy is the field that the label's shortcut letter jumps to.
  EXPECT_EQ(box.Period()->stEndAlter->buddy(), box.Period()->edEndAlter);
  // The form's controls stand in the box now, with the box's size.
  EXPECT_EQ(box.Period()->edAnfDatum->parentWidget(), &box);
  EXPECT_EQ(box.size(), QSize(280, 150));
  // Rows are 30 apart, edits starting at 22 and labels at 24. The end age is the fourth row, 22 +
  // 90 = 112; the end date is the third, its label at 24 + 60 = 84.
  EXPECT_EQ(box.Period()->edEndAlter->geometry(), QRect(100, 22 + 3 * 30, 170, 25));
  EXPECT_EQ(box.Period()->stEndDatum->pos(), QPoint(8, 24 + 2 * 30));
}

TEST(PeriodBox, EditsOfTheUserFollowTheRules)
{
  // One edit typed into a fresh box, with the dates and age texts that must follow. The dates are
  // checked in each case, so a rejected entry is one whose dates stay at start and end.
  struct Case {
    const char* Name;
    const char* Edit;  // object name of the edit typed into
    const char* Text;
    double Start, End;
    const char* StartAge;  // expected age texts; null: not looked at
    const char* EndAge;
  };
  // Ages are decimal years with one digit. From 1.1.1970 to 1.6.2025 is 55 years and 151 days, and
  // 151 / 365 = 0.41, so 55.4; 31.12.2024 is one day short of 55 years and rounds to 55.0.
  const double start = Jd(1, 1, 2024), end = Jd(31, 12, 2024);
  const Case cases[] = {
      {"start after the end moves the end", "edAnfDatum", "1.6.2025", Jd(1, 6, 2025), Jd(1, 6, 2025),
       "55.4", "55.4"},
      {"end before the start moves the start", "edEndDatum", "2.3.2023", Jd(2, 3, 2023),
       Jd(2, 3, 2023), "53.2", "53.2"},
      {"a new end inside keeps the start", "edEndDatum", "15.5.2024", start, Jd(15, 5, 2024), "54.0",
       "54.4"},
      {"an unreadable date restores", "edAnfDatum", "31.13.20xx", start, end, "54.0", "55.0"},
      {"age 34.5 from 1.1.1970 at 0h", "edAnfAlter", "34.5", Jd(2, 7, 2004), end, "34.5", nullptr},
      {"an end age before the start is not taken", "edEndAlter", "10", start, end, nullptr, "55.0"},
      {"a start age after the end is not taken", "edAnfAlter", "80", start, end, "54.0", nullptr},
      {"an age that is no number is not taken", "edEndAlter", "viel", start, end, nullptr, "55.0"},
  };
  for (const Case& c : cases) {
    // A new page for each case, so that no case starts from the dates of the one before.
    TPage<TZeitspanneGroupBox> p;
    TZeitspanneGroupBox& box = *p.B;
    // The start goes in first: the box opens with today's date, and an end of 2024 would lie
    // before that.
    box.SetStartDate(start + 0.3);  // any moment of the day: 0h is kept
    box.SetEndDate(end);
    box.SetBirthDate(Jd(1, 1, 1970) + 0.7);
    ASSERT_EQ(box.GetStartDate(), start);
    // The edits are found by object name, so renaming one in the form breaks this lookup.
    auto* edit = box.findChild<QLineEdit*>(c.Edit);
    ASSERT_NE(edit, nullptr) << c.Name;
    TypeAndLeave(edit, QString::fromUtf8(c.Text));
    EXPECT_EQ(box.GetStartDate(), c.Start) << c.Name;
    EXPECT_EQ(box.GetEndDate(), c.End) << c.Name;
    // The text is checked besides the value: after an unreadable date the field must show the old
    // date again, not what was typed.
    EXPECT_EQ(box.Period()->edAnfDatum->text(), DateText(c.Start)) << c.Name;
    EXPECT_EQ(box.Period()->edEndDatum->text(), DateText(c.End)) << c.Name;
    if (c.StartAge) {
      EXPECT_EQ(box.Period()->edAnfAlter->text(), c.StartAge) << c.Name;
    }
    if (c.EndAge) {
      EXPECT_EQ(box.Period()->edEndAlter->text(), c.EndAge) << c.Name;
    }
  }
}

TEST(PeriodBox, LetterAPutsTodayAndMovesOn)
{
  TPage<TZeitspanneGroupBox> p;
  p.B->SetStartDate(Jd(1, 1, 2000));
  // Start and end lie far on both sides of today, so putting today as the start does not move the
  // end.
  p.B->SetEndDate(Jd(1, 1, 2100));
  QLineEdit* date = p.B->Period()->edAnfDatum;
  date->setFocus();
  date->selectAll();
  QTest::keyClicks(date, "A");
  EXPECT_EQ(date->text().toStdString(), DatumStr(6, TodayJD()));
  // No Tab was sent; the letter itself moves the focus on, and the date is already taken over.
  EXPECT_TRUE(p.B->Period()->edAnfAlter->hasFocus());
  EXPECT_EQ(p.B->GetStartDate(), TodayJD());
}

TEST(PeriodBox, WithoutAgesTheDatesUpdateNoAgeText)
{
  TPage<TZeitspanneGroupBox> p;
  TZeitspanneGroupBox& box = *p.B;
  box.SetBirthDate(Jd(1, 1, 1970));
  box.SetStartDate(Jd(1, 1, 2000));
  box.SetEndDate(Jd(1, 1, 2010));
  EXPECT_EQ(box.Period()->edAnfAlter->text(), "30.0");
  box.SetAgeEnabled(false);
  EXPECT_FALSE(box.GetAgeEnabled());
  EXPECT_FALSE(box.Period()->edAnfAlter->isEnabled());
  EXPECT_FALSE(box.Period()->edEndAlter->isEnabled());
  TypeAndLeave(box.Period()->edAnfDatum, "1.1.2005");
  EXPECT_EQ(box.GetStartDate(), Jd(1, 1, 2005));
  // The new start would make the age 35.0, so the old 30.0 shows that the text was left alone.
  EXPECT_EQ(box.Period()->edAnfAlter->text(), "30.0");
  box.SetAgeEnabled(true);
  EXPECT_TRUE(box.Period()->edEndAlter->isEnabled());
}

TEST(LinePropBox, ValuesFromTheProgramSelectTheirItems)
{
  TLinePropGroupBox box;
  int changes = 0;
  // Only counts here; the count must still be 0 after all the setters below.
  box.OnChange = [&](QObject* sender) {
    EXPECT_EQ(sender, &box);
    ++changes;
  };
  TLinePropForm& f = *box.Lines();
  // Fatal on failure, since the item numbers below depend on the length of the list.
  ASSERT_EQ(f.cbColor->count(), 17);
  box.SetLineColor(255);
  EXPECT_EQ(f.cbColor->currentIndex(), 9);
  box.SetLineColor(0x123456);  // not in the list: becomes the 18th item
  EXPECT_EQ(f.cbColor->count(), 18);
  EXPECT_EQ(f.cbColor->currentIndex(), 17);
  EXPECT_EQ(f.cbColor->itemData(17).toInt(), 0x123456);
  EXPECT_EQ(box.GetLineColor(), 0x123456);
  // The colour added a moment ago must be found again, not added twice.
  box.SetLineColor(0x123456);
  EXPECT_EQ(f.cbColor->count(), 18);
  box.SetLineStyle(3);
  EXPECT_EQ(f.cbLinestyle->currentIndex(), 3);
  // A style the list lacks falls back to the first item, and the getter reports that item, not the
  // 7.
  box.SetLineStyle(7);  // beyond the list
  EXPECT_EQ(f.cbLinestyle->currentIndex(), 0);
  EXPECT_EQ(box.GetLineStyle(), 0);
  box.SetLineWidth(4);
  EXPECT_EQ(f.edWidth->value(), 4);
  EXPECT_EQ(box.GetLineWidth(), 4);
  EXPECT_EQ(changes, 0);
  box.SetEditEnabled(false);
  EXPECT_FALSE(box.GetEditEnabled());
  EXPECT_FALSE(f.cbColor->isEnabled());
  EXPECT_FALSE(f.cbLinestyle->isEnabled());
  EXPECT_EQ(f.stColor->text(), QStringLiteral("&Farbe:"));
  EXPECT_EQ(f.stWidth->text(), QString::fromUtf8("S&trichstärke:"));
}

TEST(LinePropBox, ChoicesOfTheUserFireOnChange)
{
  TPage<TLinePropGroupBox> p;
  TLinePropGroupBox& box = *p.B;
  std::vector<QObject*> senders;
  box.OnChange = [&](QObject* sender) { senders.push_back(sender); };
  TLinePropForm& f = *box.Lines();
  f.edWidth->setFocus();
  QTest::keyClick(f.edWidth, Qt::Key_Up);
  // One step up from a width of 1.
  EXPECT_EQ(box.GetLineWidth(), 2);
  // QComboBox sends activated only for a choice of the user. Sending it by hand does not move the
  // current item, so the box has to take the colour from the index it is given: item 10 is 65280,
  // or 0x00FF00.
  emit f.cbColor->activated(10);
  EXPECT_EQ(box.GetLineColor(), 65280);
  emit f.cbLinestyle->activated(2);
  EXPECT_EQ(box.GetLineStyle(), 2);
  // One call for each choice, with the box as sender and not the control inside it.
  EXPECT_EQ(senders, (std::vector<QObject*>{&box, &box, &box}));
}

TEST(LinePropBox, HiddenRowsGiveTheirPlaceToTheRowsBelow)
{
  TLinePropGroupBox box;
  TLinePropForm& f = *box.Lines();
  // The rows are style, colour and width, so colour starts in the second row and width in the
  // third.
  EXPECT_EQ(f.stColor->y(), 24 + 30);
  EXPECT_EQ(f.edWidth->y(), 22 + 60);
  box.SetShowStyle(false);
  EXPECT_TRUE(f.stLinestyle->isHidden());
  EXPECT_TRUE(f.cbLinestyle->isHidden());
  // With the style row gone, colour moves up to the first row and width to the second.
  EXPECT_EQ(f.stColor->y(), 24);
  EXPECT_EQ(f.cbColor->y(), 22);
  EXPECT_EQ(f.stWidth->y(), 24 + 30);
  EXPECT_EQ(f.edWidth->y(), 22 + 30);
  box.SetLabelDistance(40);
  // The new distance counts only the rows shown: width is the second of them, at 24 + 40 = 64.
  EXPECT_EQ(f.stWidth->y(), 24 + 40);
  EXPECT_EQ(f.edWidth->y(), 22 + 40);
  box.SetEditLeft(120);
  box.SetEditWidth(90);
  EXPECT_EQ(f.cbColor->geometry(), QRect(120, 22, 90, 25));
  box.SetShowStyle(true);
  // The style row is back and the distance of 40 still holds, so the third row lies at 24 + 2 * 40
  // = 104.
  EXPECT_EQ(f.stWidth->y(), 24 + 80);
}

TEST(ExtListBox, FiresOnlyWhenTheSelectionChanges)
{
  TPage<TExtListBox> p;
  TExtListBox& list = *p.B;
  list.resize(200, 120);
  list.addItems({"Transite", "Direktionen", "Kalender"});
  int fired = 0;
  list.OnChange = [&](QObject* sender) {
    EXPECT_EQ(sender, &list);
    ++fired;
  };
  EXPECT_EQ(list.LastIndex(), -1);
  EXPECT_EQ(list.SelectItem(1), 1);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(list.LastIndex(), 1);
  EXPECT_EQ(list.SelectItem(1), 1);  // already selected
  EXPECT_EQ(fired, 1);
  // The rectangle is in viewport coordinates, so the click has to go to the viewport and not to
  // the list itself.
  const QRect row2 = list.visualItemRect(list.item(2));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row2.center());
  EXPECT_EQ(list.GetItemIndex(), 2);
  EXPECT_EQ(fired, 2);
  // A second click on the selected row changes nothing and must not fire.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row2.center());
  EXPECT_EQ(fired, 2);
  QTest::keyClick(&list, Qt::Key_Up);
  EXPECT_EQ(list.GetItemIndex(), 1);
  EXPECT_EQ(fired, 3);
}

TEST(GraphEdit, FramesLieAsTheSettingsSay)
{
  const QColor fill(250, 240, 200);
  struct Case {
    bool Ctl3d;
    TGraphEdit::TBorderStyle Border;
    // NoRole stands for the fill colour, where no frame covers the pixel.
    QPalette::ColorRole Corner, Inner;  // at (0,0) and (1,1)
  };
  const Case cases[] = {
      {true, TGraphEdit::bsSingle, QPalette::Dark, QPalette::WindowText},
      {false, TGraphEdit::bsSingle, QPalette::WindowText, QPalette::NoRole},
      {true, TGraphEdit::bsNone, QPalette::Dark, QPalette::NoRole},
  };
  for (const Case& c : cases) {
    TGraphEdit edit;
    edit.resize(60, 20);
    edit.SetColor(fill);
    edit.SetCtl3d(c.Ctl3d);
    edit.SetBorderStyle(c.Border);
    // grab() paints the edit into an image without a window being shown.
    const QImage img = edit.grab().toImage();
    const QPalette& pal = edit.palette();
    const int w = img.width(), h = img.height();
    const auto at = [&](int x, int y) { return img.pixelColor(x, y).rgb(); };
    const auto role = [&](QPalette::ColorRole r) { return pal.color(r).rgb(); };
    EXPECT_EQ(at(0, 0), role(c.Corner)) << c.Ctl3d << c.Border;
    EXPECT_EQ(at(1, 1), c.Inner == QPalette::NoRole ? fill.rgb() : role(c.Inner));
    if (c.Ctl3d) {
      // Shadow above and left, light below and right (with the two far corners).
      EXPECT_EQ(at(w / 2, 0), role(QPalette::Dark));
      EXPECT_EQ(at(0, h / 2), role(QPalette::Dark));
      EXPECT_EQ(at(w - 1, h - 1), role(QPalette::Light));
      EXPECT_EQ(at(w / 2, h - 1), role(QPalette::Light));
      EXPECT_EQ(at(w - 1, h / 2), role(QPalette::Light));
    }
    if (c.Border == TGraphEdit::bsSingle) {
      // The single line lies just inside the 3D frame when there is one, otherwise at the very
      // edge.
      const int in = c.Ctl3d ? 1 : 0;
      EXPECT_EQ(at(w - 1 - in, h - 1 - in), role(QPalette::WindowText));
      EXPECT_EQ(at(w / 2, in), role(QPalette::WindowText));
      // The next pixel is fill again, so the line is one pixel thick.
      EXPECT_EQ(at(w / 2, in + 1), fill.rgb());
    }
    EXPECT_EQ(at(w / 2, h / 2), fill.rgb());
  }
}

TEST(GraphEdit, TextOrThePaintHandlerDrawsTheContent)
{
  TGraphEdit edit;
  edit.resize(120, 24);
  edit.SetColor(Qt::white);
  // Both frames are switched off, so that only the content can count as ink.
  edit.SetBorderStyle(TGraphEdit::bsNone);
  edit.SetCtl3d(false);
  // Counts the pixels that are not white in columns x0 to x1 - 1. Each call paints the edit anew,
  // so it also runs the paint handler.
  const auto inkAt = [&](int x0, int x1) {
    const QImage img = edit.grab().toImage();
    int ink = 0;
    for (int y = 2; y < 20; ++y)
      for (int x = x0; x < x1; ++x) ink += img.pixelColor(x, y) != QColor(Qt::white);
    return ink;
  };
  EXPECT_EQ(inkAt(2, 118), 0);
  edit.SetText("Mond");
  EXPECT_GT(inkAt(2, 40), 0);
  EXPECT_EQ(inkAt(60, 118), 0);
  int painted = 0;
  edit.OnPaint = [&](TGraphEdit& sender, QPainter& p) {
    EXPECT_EQ(&sender, &edit);
    ++painted;
    // Placed right of where the text stood, so that the two column ranges tell text and handler
    // apart.
    p.fillRect(70, 5, 10, 10, Qt::black);
  };
  EXPECT_EQ(inkAt(2, 40), 0);  // the handler draws instead of the text
  EXPECT_GT(inkAt(60, 118), 0);
  // Only some call is asked for, as Qt decides how often a widget is painted.
  EXPECT_GT(painted, 0);
}

}  // namespace

namespace {

// A form whose logic would trip over controls that are already gone.
class TWatchingForm : public TCompoundForm {
public:
  TWatchingForm()
  {
    resize(150, 60);
    Edit = new QLineEdit(this);
    Edit->setGeometry(5, 20, 100, 25);
    Hidden = new QLabel("verborgen", this);
    // Hidden on purpose. Changing a widget's parent hides it, so the box has to show the adopted
    // controls again, but must leave this one hidden.
    Hidden->hide();
    // Reads the edit whenever it is left, which would go wrong if the signal still arrived while
    // the edit is being destroyed.
    connect(Edit, &QLineEdit::editingFinished, this, [this] { Edit->text(); ++Left; });
  }
  QLineEdit* Edit;
  QLabel* Hidden;
  int Left = 0;
};

TEST(CompoundGroupBox, AdoptsTheFormsControlsAndTellsTheFormWhenItGoes)
{
  QWidget page;
  auto* box = new TCompoundGroupBox(&page);
  auto form = std::make_unique<TWatchingForm>();
  // The box takes ownership of the form below; this plain pointer is good only until the box is
  // deleted.
  TWatchingForm* f = form.get();
  QObject* closedBy = nullptr;
  f->OnClose = [&](QObject* sender) { closedBy = sender; };
  box->SetForm(std::move(form));
  EXPECT_EQ(box->size(), QSize(150, 60));
  EXPECT_EQ(f->Edit->parentWidget(), box);
  EXPECT_EQ(f->Edit->geometry(), QRect(5, 20, 100, 25));
  EXPECT_TRUE(f->Hidden->isHidden());
  EXPECT_TRUE(f->children().isEmpty());
  page.show();
  page.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  // The edit is visible only if the box showed it again after taking it over.
  EXPECT_TRUE(f->Edit->isVisible());
  f->Edit->setFocus();
  // The box goes while its edit has the focus: the form hears of it, with the
  // box as sender.
  const QObject* const boxAddress = box;
  delete box;
  // The box no longer exists, so the address is only compared and not followed.
  EXPECT_EQ(closedBy, boxAddress);
}

}  // namespace

// A box in a dialog's layout gets the room of its rows, whatever the
// application font: every row in sight, no field under its least size.
TEST(CompoundBoxes, InALayoutShowEveryRowWholeAtEachFont)
{
  struct Case {
    const char* what;
    std::function<TCompoundGroupBox*(QWidget*)> make;
    // Rows that must stay in sight, each a label and a field.
    int rows;
  } cases[] = {
      {"period", [](QWidget* parent) { return new TZeitspanneGroupBox(parent); }, 4},
      {"pens", [](QWidget* parent) { return new TLinePropGroupBox(parent); }, 3},
      {"pens without colour",
       [](QWidget* parent) {
         auto* box = new TLinePropGroupBox(parent);
         box->SetShowColor(false);
         return box;
       },
       2},
  };
  // The font belongs to the whole application, so it is put back at the end for the tests that
  // follow.
  const QFont saved = QApplication::font();
  // 0 keeps the font as it is.
  for (const int points : {0, 12}) {
    QFont font = saved;
    if (points) font.setPointSize(points);
    // Set before the dialog is built, so that its controls start out with this font.
    QApplication::setFont(font);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(points) + " pt");
      QDialog dialog;
      auto* layout = new QVBoxLayout(&dialog);
      TCompoundGroupBox* box = c.make(&dialog);
      box->setTitle("Zeitraum");
      layout->addWidget(box);
      layout->addWidget(new QPushButton("OK", &dialog));
      dialog.show();
      // Lets the layout and the first painting happen before positions are checked.
      QApplication::processEvents();
      // Each fault becomes a failure of its own and the loop goes on, so one run lists them all.
      for (const std::string& fault : HiddenControlFaults(box, &dialog)) ADD_FAILURE() << fault;
      int shown = 0;
      // Only direct children count, which leaves out the edit that a spin box has inside it. Four
      // rows give 8 controls, and the pens without colour give 4.
      for (QWidget* w : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) shown += w->isVisible();
      EXPECT_EQ(shown, 2 * c.rows);
    }
  }
  QApplication::setFont(saved);
}
