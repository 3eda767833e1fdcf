// The entry rows and the popup calendar as a user sees them. With
// DALVOS_RENDER_DIR set, the pictures are also written there as PNG files.
#include "entry_form_fixture.h"

#include "core/dialogs.h"
#include "data/ui/calendar_popup.h"

#include <QImage>
#include <QLineEdit>
#include <QPixmap>

namespace {

void Keep(const QImage& image, const char* name)
{
  const QByteArray dir = qgetenv("DALVOS_RENDER_DIR");
  if (!dir.isEmpty()) image.save(QString::fromLocal8Bit(dir) + "/" + name);
}

// Pixels of a dark blue within the rectangle.
int CountNavy(const QImage& image, const QRect& r)
{
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() > c.red() + 50 && c.blue() > c.green() + 50) ++n;
    }
  return n;
}

int CountDark(const QImage& image, const QRect& r)
{
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(image.pixel(x, y)) < 80) ++n;
  return n;
}

}  // namespace

TEST_F(EntryFormTest, RenderedRowsShowTheEnteredBirthAndTheZoneSuggestion)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  TEntryTestForm::Type(Form.edVorname, "Anna");
  TEntryTestForm::Type(Form.edNachname, "Meier");
  TEntryTestForm::Type(Form.edOrt, "Berlin");
  TEntryTestForm::Type(Form.edDatum, "15.7.2024");
  TEntryTestForm::Type(Form.edZeit, "14:30");
  TEntryTestForm::Type(Form.edQuelle, "Geburtsurkunde");
  Form.edZeitzone->setFocus();
  const QImage image = Form.grab().toImage();
  Keep(image, "entry_form.png");

  EXPECT_EQ(Form.edZeitzone->currentText(), "MESZ");
  EXPECT_FALSE(Form.ZonenDelta->text().isEmpty());
  // The hint box holds the zone's hint: text lines and the suggestion button,
  // all inside the box.
  ASSERT_GE(Form.HintControls.size(), 3u);
  const QRect box(QPoint(0, 0), Form.Eingabehilfe->size());
  for (QObject* o : Form.HintControls) {
    auto* w = qobject_cast<QWidget*>(o);
    EXPECT_TRUE(box.contains(w->geometry())) << w->metaObject()->className();
  }
  // Text stands in the place and zone rows.
  EXPECT_GT(CountDark(image, Form.edOrt->geometry().adjusted(3, 3, -3, -3)), 20);
  EXPECT_GT(CountDark(image, Form.Eingabehilfe->geometry().adjusted(10, 20, -10, -10)), 100);
}

TEST_F(EntryFormTest, RenderedCalendarShowsTheMonthWithTheSelectedDay)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  Form.edDatum->setText("15.7.2024");
  TScriptedDialogScope script;
  QImage image;
  int selected = 0;
  QRect selectedRect, headerRect, weekdayRect;
  int rowHeight = 0;
  script->DialogHandlers["frmCalPop"] = [&](QObject* d) {
    auto& popup = *static_cast<TfrmCalPop*>(d);
    popup.show();
    image = popup.grab().toImage();
    selected = popup.SelectedCell();
    const QPoint c = popup.CellCentre(selected);
    selectedRect = QRect(c.x() - popup.CellWidth(), c.y() - popup.RowHeight() / 2 + 1, 2 * popup.CellWidth(),
                         popup.RowHeight() - 2);
    headerRect = QRect(36, 2, popup.width() - 72, popup.RowHeight() - 2);
    rowHeight = popup.RowHeight();
    weekdayRect = QRect(40, rowHeight + 3, popup.width() - 80, rowHeight - 6);
    // The weekday row starts below the month and year buttons.
    EXPECT_GE(rowHeight + 2, 19);
    popup.FormCancel();
    return mrCancel;
  };
  Form.edDatum->CalendarButton()->click();
  ASSERT_FALSE(image.isNull());
  Keep(image.scaled(image.size() * 3), "calendar_popup.png");
  // 1 July 2024 is a Monday: the 15th is the first cell of the third row.
  EXPECT_EQ(selected, 15);
  EXPECT_GT(CountNavy(image, headerRect), 10) << "the month in navy";
  EXPECT_GT(CountNavy(image, weekdayRect), 10) << "the weekday names in navy";
  EXPECT_EQ(CountNavy(image, weekdayRect.translated(0, rowHeight)), 0) << "the days in black";
  EXPECT_GT(CountDark(image, selectedRect), 5) << "the selected day";
}

TEST_F(EntryFormTest, RenderedHintButtonsStandApartInsideTheHintBox)
{
  Form.SetupForKind(0);
  Form.ShowAndActivate();
  // A hand-changed longitude adds the place-save toggle above the text.
  TEntryTestForm::Type(Form.edLaenge, "13O30");
  Form.edBreite->setFocus();
  Form.edLaenge->setFocus();
  struct Shot {
    QWidget* Field;
    const char* File;
  };
  for (const Shot& s : {Shot{Form.edZeit, "hint_time.png"}, Shot{Form.cbHaussystem, "hint_houses.png"},
                        Shot{Form.edLaenge, "hint_longitude.png"}}) {
    SCOPED_TRACE(s.File);
    s.Field->setFocus();
    QCoreApplication::processEvents();
    Keep(Form.grab().toImage(), s.File);
    const QRect box(QPoint(0, 0), Form.Eingabehilfe->size());
    std::vector<QRect> shown;
    for (QObject* o : Form.HintControls) {
      auto* w = qobject_cast<QWidget*>(o);
      if (!w || !w->isVisible()) continue;
      EXPECT_TRUE(box.contains(w->geometry())) << w->metaObject()->className();
      for (const QRect& r : shown) EXPECT_FALSE(r.intersects(w->geometry())) << w->metaObject()->className();
      shown.push_back(w->geometry());
    }
    EXPECT_GE(shown.size(), 2u);
    // The store pass of the focus move rewrote the other fields; only the
    // focused one shows a selection.
    for (QLineEdit* e : Form.findChildren<QLineEdit*>())
      if (e->hasSelectedText()) {
        EXPECT_TRUE(e->hasFocus() || e->parentWidget()->hasFocus()) << e->text().toStdString();
      }
  }
}
