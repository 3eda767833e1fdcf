// The Kündig and conception-balance dialogs, alone and from the radix entry.
#include "entry_dialog_fixture.h"

#include "cartography/place_picker.h"
#include "data/ui/rectification_dialogs.h"

#include <QLabel>
#include <QListWidget>

TEST_F(EntryDialogTest, BalanceDialogComputesReplacesAndLabelsItsRows)
{
  COrt berlin;
  berlin.SetName("Berlin");
  berlin.SetLongitude(13.41);
  berlin.SetLatitude(52.52);
  CTime birth;
  birth.SetZoneOffset(-2);
  birth.SetZoneName("MESZ");
  birth.SetJulianDay(2460506.958333);
  TdlgDalvosWaage dialog;
  dialog.SetPlaces(&berlin);
  dialog.SetBirthTime(birth);
  EXPECT_EQ(dialog.edOrt->text(), "Berlin");
  EXPECT_EQ(dialog.cbGeburtsart->currentText(), "Normal-Geburt");
  EXPECT_EQ(dialog.lb->count(), 0);

  dialog.btRechnenClick();
  ASSERT_GT(dialog.RowCount(), 0);
  EXPECT_EQ(dialog.lb->count(), dialog.RowCount());
  EXPECT_EQ(dialog.lb->currentRow(), 0);
  bool mixed = false;
  for (int i = 0; i < dialog.RowCount(); ++i) {
    const std::vector<QString> t = dialog.RowTexts(i);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_TRUE(t[1].endsWith("d"));
    EXPECT_TRUE(t[2].startsWith(QString(QChar(dialog.Row(i).ConceptionAxis)) + "C-K:"));
    EXPECT_TRUE(t[3].startsWith(QString(QChar(dialog.Row(i).BirthAxis)) + "C-R:"));
    if (dialog.Row(i).ConceptionAxis == 'A' && dialog.Row(i).BirthAxis == 'D') {
      mixed = true;
      EXPECT_TRUE(t[2].startsWith("AC-K:"));
      EXPECT_TRUE(t[3].startsWith("DC-R:"));
    }
  }
  EXPECT_TRUE(mixed);
  std::vector<double> normal;
  for (int i = 0; i < dialog.RowCount(); ++i) normal.push_back(dialog.Row(i).BirthJulianDay);
  dialog.cbGeburtsart->setCurrentIndex(2);
  dialog.btRechnenClick();
  EXPECT_EQ(dialog.lb->count(), dialog.RowCount());
  for (int i = 0; i < dialog.RowCount(); ++i) {
    EXPECT_GE(dialog.Row(i).Days, 196);
    EXPECT_LE(dialog.Row(i).Days, 236);
  }
}

TEST_F(EntryDialogTest, BalanceRowsAcrossMidnightShowANegativeClockTime)
{
  COrt newYork;
  newYork.SetLongitude(-74.0);
  newYork.SetLatitude(40.7);
  CTime birth;
  birth.SetZoneOffset(5);
  birth.SetZoneName("EST");
  bool negative = false;
  // Births a few minutes after local midnight (05:03 UT); a correction of
  // more than those minutes lands on the evening before.
  for (double jd = 2460300.5 + 5.05 / 24; jd < 2460330 && !negative; jd += 1.0) {
    birth.SetJulianDay(jd);
    TdlgDalvosWaage dialog;
    dialog.SetPlaces(&newYork);
    dialog.SetBirthTime(birth);
    dialog.btRechnenClick();
    for (int i = 0; i < dialog.RowCount(); ++i)
      if (dialog.Row(i).LocalBirthHour < 0) {
        negative = true;
        EXPECT_TRUE(dialog.RowTexts(i)[0].startsWith("-")) << dialog.RowTexts(i)[0].toStdString();
      }
  }
  EXPECT_TRUE(negative);
}

TEST_F(EntryDialogTest, BalancePlaceSearchUsesThePicker)
{
  InstallPlacePicker();
  TdlgDalvosWaage dialog;
  COrt nowhere;
  dialog.SetPlaces(&nowhere);
  dialog.edOrt->clear();
  dialog.btOrtSuchenClick();
  EXPECT_TRUE(Script->Dialogs.empty());

  Script->DialogHandlers["TdlgOrtsliste"] = [](QObject* d) {
    auto* picker = static_cast<TdlgOrtsliste*>(qobject_cast<QDialog*>(d));
    EXPECT_GT(picker->lbOrte->count(), 1);
    EXPECT_TRUE(picker->lbOrte->currentItem()->text().startsWith("Hamburg ("));
    picker->accept();
    return 1;
  };
  dialog.edOrt->setText("Hamburg");
  dialog.btOrtSuchenClick();
  ASSERT_EQ(Script->Dialogs.size(), 1u);
  EXPECT_EQ(dialog.ConceptionPlace.GetName(), "Hamburg");
  EXPECT_NEAR(dialog.ConceptionPlace.GetLongitude(), 10.0, 0.1);
  EXPECT_NEAR(dialog.ConceptionPlace.GetLatitude(), 53.55, 0.1);
  EXPECT_EQ(dialog.edOrt->text(), "Hamburg");
  EXPECT_FALSE(dialog.edLaenge->text().isEmpty());
  PlacePickerFactory() = nullptr;
}

TEST_F(EntryDialogTest, KuendigCutsFromTheRadixEntrySetTheBirthTime)
{
  Open(0);
  Type(D().edDatum, "15.7.2024");
  Type(D().edZeit, "13:00");
  Type(D().edLaenge, "13O25");
  Type(D().edBreite, "52N31");
  D().edZeitzone->setFocus();
  Deliver();
  double chosen = 0;
  QString period;
  Script->DialogHandlers["TdlgKuendig"] = [&](QObject* d) {
    auto* k = static_cast<TdlgKuendig*>(qobject_cast<QDialog*>(d));
    EXPECT_GE(k->lbSchnitte->count(), 2);
    k->lbSchnitte->setCurrentRow(1);
    chosen = k->Selected()->JulianDay;
    period = k->stZeitraum->text();
    EXPECT_TRUE(k->windowTitle().startsWith(QString::fromUtf8("Kündig-Schnitte für ")));
    EXPECT_EQ(k->RowTexts(1).size(), 4u);
    return 1;
  };
  D().btKuendigClick();
  Deliver();
  ASSERT_NE(chosen, 0);
  EXPECT_TRUE(period.startsWith("Zeitraum: ")) << period.toStdString();
  // The time field holds whole seconds.
  EXPECT_NEAR(EntryHoroscope->GetTime().GetJulianDay(), chosen, 1.0 / 86400);
  EXPECT_EQ(QString::fromStdString(EntryHoroscope->GetTime().GetTimeText(2)).left(5), D().edZeit->text().left(5));

  // The balance: the place of the horoscope, OK takes the row's birth moment.
  double birth = 0;
  Script->DialogHandlers["TdlgDalvosWaage"] = [&](QObject* d) {
    auto* w = static_cast<TdlgDalvosWaage*>(qobject_cast<QDialog*>(d));
    EXPECT_EQ(w->lb->count(), 0);
    w->btRechnenClick();
    if (w->RowCount() == 0) return 1;  // closes as cancelled
    birth = w->Selected()->BirthJulianDay;
    return 1;
  };
  D().btDALVOSClick();
  Deliver();
  if (birth != 0) {
    EXPECT_NEAR(EntryHoroscope->GetTime().GetJulianDay(), birth, 1.0 / 86400);
  }
}
