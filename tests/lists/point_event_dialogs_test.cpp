// The settings dialogs of the calendar, axis-contact and progression lists:
// the options that exclude each other, the date edits, and what OK stores.
#include "lists_fixture.h"

#include "calc/points.h"
#include "core/format.h"
#include "core/parameter.h"
#include "lists/point_event_dialogs.h"
#include "lists/point_event_list.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

class PointEventDialogsTest : public ListsTest {
protected:
  TCalendarListSettings& Calendar() { return Settings().Main.Calendar; }

  static int PositionOfCode(int code)
  {
    for (int p = 1; p < 40; ++p)
      if (Parameter()->PlanetTable[static_cast<size_t>(p)] == code) return p;
    return -1;
  }
  static void Save(QWidget& w, const char* name)
  {
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty()) {
      w.adjustSize();
      w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
    }
  }
  static void Type(QLineEdit* edit, const QString& text)
  {
    edit->setText(text);
    emit edit->editingFinished();
  }
};

}  // namespace

// "Heliozentrisch" and "Rück- und Direktläufigkeit" exclude each other; the
// heliocentric option takes the points without a heliocentric position out
// of both lists, and the stations win over a stored heliocentric option.
TEST_F(PointEventDialogsTest, CalendarHeliocentricAndStationsExcludeEachOther)
{
  PinToday(10, 3, 2025);
  Calendar().Stations = true;
  Calendar().Heliocentric = true;
  Calendar().RunningPoints.assign(40, 1);
  Calendar().AspectPlanets.assign(40, 1);
  TdlgMundan d;
  d.FormShow();
  EXPECT_FALSE(Calendar().Heliocentric);
  EXPECT_TRUE(d.ckRetro->isChecked());
  EXPECT_FALSE(d.ckHelio->isChecked());
  EXPECT_FALSE(d.ckHelio->isEnabled());
  EXPECT_TRUE(d.ckRetro->isEnabled());

  const int node = PositionOfCode(11);
  ASSERT_GT(node, 0);
  QListWidgetItem* nodeItem = d.cklbLaufende->item(node - 1);
  EXPECT_TRUE(nodeItem->flags().testFlag(Qt::ItemIsEnabled));
  EXPECT_EQ(nodeItem->checkState(), Qt::Checked);

  d.ckRetro->click();
  EXPECT_TRUE(d.ckHelio->isEnabled());
  d.ckHelio->click();
  EXPECT_FALSE(d.ckRetro->isEnabled());
  for (QListWidget* list : {d.cklbLaufende, d.cklbAspektplaneten}) {
    QListWidgetItem* item = list->item(node - 1);
    EXPECT_FALSE(item->flags().testFlag(Qt::ItemIsEnabled));
    EXPECT_EQ(item->checkState(), Qt::Unchecked);
    // The Sun has a heliocentric position (the Earth's, seen reversed).
    EXPECT_TRUE(list->item(0)->flags().testFlag(Qt::ItemIsEnabled));
  }
  d.OKBtnClick();
  EXPECT_TRUE(Calendar().Heliocentric);
  EXPECT_FALSE(Calendar().Stations);
  EXPECT_EQ(Calendar().RunningPoints[static_cast<size_t>(node)], 0);
}

// "a" gives today; a start after the end takes the end along, an end before
// the start the start; a text that is no date keeps the date; OK stores the
// period as days around today and the aspects by their abbreviations.
TEST_F(PointEventDialogsTest, CalendarDatesAndOk)
{
  PinToday(10, 3, 2025);
  Calendar().DaysBefore = 5;
  Calendar().DaysAfter = 30;
  Calendar().Aspects = "Konj,Opp";
  TdlgMundan d;
  d.FormShow();
  const double today = TodayJD();
  EXPECT_EQ(d.edAnfDatum->text().toStdString(), FormatDateDMY(today - 5));
  Save(d, "calendar_dialog.png");
  d.tabBook->setCurrentIndex(2);
  Save(d, "calendar_dialog_aspects.png");
  d.tabBook->setCurrentIndex(0);

  d.edAnfDatum->setText("a");
  emit d.edAnfDatum->editingFinished();
  EXPECT_DOUBLE_EQ(d.StartDate(), today);

  Type(d.edAnfDatum, "1.6.2025");
  EXPECT_DOUBLE_EQ(d.StartDate(), Jd(1, 6, 2025));
  EXPECT_DOUBLE_EQ(d.EndDate(), Jd(1, 6, 2025));
  EXPECT_EQ(d.edEndDatum->text().toStdString(), FormatDateDMY(Jd(1, 6, 2025)));

  Type(d.edEndDatum, "1.5.2025");
  EXPECT_DOUBLE_EQ(d.StartDate(), Jd(1, 5, 2025));
  EXPECT_DOUBLE_EQ(d.EndDate(), Jd(1, 5, 2025));

  Type(d.edEndDatum, "abc");
  EXPECT_DOUBLE_EQ(d.EndDate(), Jd(1, 5, 2025));
  EXPECT_EQ(d.edEndDatum->text().toStdString(), FormatDateDMY(Jd(1, 5, 2025)));

  Type(d.edEndDatum, "11.5.2025");
  // Trigon added to the aspects.
  for (int i = 0; i < d.cklbAspekte->count(); ++i)
    if (d.cklbAspekte->item(i)->text() == "Trigon") d.cklbAspekte->item(i)->setCheckState(Qt::Checked);
  d.OKBtnClick();
  EXPECT_EQ(Calendar().DaysBefore, static_cast<int>(std::lround(today - Jd(1, 5, 2025))));
  EXPECT_EQ(Calendar().DaysAfter, static_cast<int>(std::lround(Jd(11, 5, 2025) - today)));
  const std::vector<bool> aspects = AspectsFromText(Calendar().Aspects);
  int selected = 0;
  for (size_t k = 1; k < aspects.size(); ++k) selected += aspects[k];
  EXPECT_EQ(selected, 3);
  EXPECT_NE(Calendar().Aspects.find("Trig,"), std::string::npos) << Calendar().Aspects;
}

// The axis-contact dialog: hours that would run backwards fall back to the
// day's ends, and OK leaves the DC-IC and cusp contacts off.
TEST_F(PointEventDialogsTest, AxisDialogHoursAndOk)
{
  PinToday(21, 6, 2024);
  TAxisContactSettings& s = Settings().Main.AxisContacts;
  s.Date = 0;
  s.StartHour = 6;
  s.StopHour = 18;
  s.DcIc = s.Houses = true;
  TdlgAchsen d;
  d.FormShow();
  EXPECT_FALSE(d.ckDCIC->isChecked());
  EXPECT_FALSE(d.ckHaeuser->isChecked());
  Save(d, "axis_dialog.png");
  Type(d.edAnfZeit, "20:00");
  EXPECT_EQ(d.edAnfZeit->text().toStdString(), FormatClockTime(0));
  Type(d.edEndZeit, "xx");
  EXPECT_EQ(d.edEndZeit->text().toStdString(), FormatClockTime(18));
  Type(d.edDatum, "22.6.2024");
  d.OKBtnClick();
  EXPECT_EQ(s.Date, 1);
  EXPECT_DOUBLE_EQ(s.StartHour, 0);
  EXPECT_DOUBLE_EQ(s.StopHour, 18);
  EXPECT_FALSE(s.DcIc);
  EXPECT_FALSE(s.Houses);
}

// The progression dialog stores its options and its points.
TEST_F(PointEventDialogsTest, ProgressionDialogStoresOptions)
{
  PinToday(1, 1, 2025);
  TProgressionListSettings& s = Settings().Main.Progressions;
  s.Ingresses = true;
  s.Houses = false;
  s.RunningPoints.assign(40, 0);
  TdlgProgressParameter d;
  d.FormShow();
  EXPECT_TRUE(d.ckIngress->isChecked());
  d.ckHaeuser->setChecked(true);
  d.cklbAspektplaneten->item(0)->setCheckState(Qt::Checked);
  d.OKBtnClick();
  EXPECT_TRUE(s.Houses);
  EXPECT_EQ(s.RunningPoints[1], 1);
}
