// "Orts-Auswahl": places around a name and nearest to a point, and the
// record chosen with OK.
#include "cartography/place_picker.h"

#include "core/dialogs.h"
#include "tests/program_settings_scope.h"

#include <QListWidget>

#include <gtest/gtest.h>

TEST(PlacePickerTest, ListsPlacesAroundANameAndHandsTheChosenRecordOver)
{
  TProgramSettingsScope settings;
  TScriptedDialogScope script;
  TdlgOrtsliste picker;
  picker.ListPlacesByName("Hamburg");
  ASSERT_GT(picker.lbOrte->count(), 10);
  EXPECT_LE(picker.lbOrte->count(), 21);
  EXPECT_TRUE(picker.lbOrte->currentItem()->text().startsWith("Hamburg (")) << picker.lbOrte->currentItem()->text().toStdString();
  TPlaceRecord record;
  // An entry is already current here, but the picker hands over no record until a run has ended
  // with OK.
  EXPECT_FALSE(picker.Chosen(record));

  // Cancel takes nothing; OK the selected entry.
  EXPECT_EQ(picker.Execute(), 2);
  EXPECT_FALSE(picker.Chosen(record));
  // Plays the user: it moves one row below the preselected entry before accepting, so a picker
  // that returned its initial entry would fail the test. The static cast relies on the key naming
  // exactly this class.
  script->DialogHandlers["TdlgOrtsliste"] = [](QObject* d) {
    auto* p = static_cast<TdlgOrtsliste*>(qobject_cast<QDialog*>(d));
    p->lbOrte->setCurrentRow(p->lbOrte->currentRow() + 1);
    p->accept();
    return 1;
  };
  // Read before Execute, because the handler moves the current row and the same expression would
  // afterwards name the entry below the chosen one.
  const QString next = picker.lbOrte->item(picker.lbOrte->currentRow() + 1)->text();
  EXPECT_EQ(picker.Execute(), 1);
  ASSERT_TRUE(picker.Chosen(record));
  // Appending " (" makes the whole name match, not just the beginning of a longer one.
  EXPECT_TRUE(next.startsWith(QString::fromStdString(record.name).trimmed() + " (")) << next.toStdString() << " | " << record.name;
}

TEST(PlacePickerTest, ListsTheNearestPlacesWithTheirDistances)
{
  TProgramSettingsScope settings;
  TdlgOrtsliste picker;
  // Longitude comes first, then latitude: 13.41 east, 52.52 north is Berlin.
  picker.ListNearestPlaces(13.41, 52.52);
  ASSERT_GT(picker.lbOrte->count(), 0);
  EXPECT_LE(picker.lbOrte->count(), 10);
  EXPECT_EQ(picker.lbOrte->currentRow(), 0);
  for (int i = 0; i < picker.lbOrte->count(); ++i) EXPECT_TRUE(picker.lbOrte->item(i)->text().endsWith("km)"));
}
