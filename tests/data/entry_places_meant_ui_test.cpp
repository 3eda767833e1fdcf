// Places typed into the entry dialog by the names users give them (an
// English or German name, the current name, the name without its qualifier,
// "ss" for "ß", a name pasted with letters the atlas cannot hold): Tab shows
// the place meant with its country, and the horoscope taken stands there,
// at the clock time the system's zone database has in force there.
#include "tests/data/entry_dialog_fixture.h"
#include "tests/data/places_meant.h"

#include <QTimeZone>

#include <cmath>

namespace {

// A name as it compares whatever the letters it is written in: accents,
// the stroke of "Ł" and the dot of "İ" dropped, "ß" as "ss", case ignored.
QString Plain(const QString& name)
{
  QString out;
  for (const QChar c : name.normalized(QString::NormalizationForm_KD)) {
    if (c.category() == QChar::Mark_NonSpacing) continue;
    if (c == QChar(0x141) || c == QChar(0x142)) out += 'l';
    else if (c == QChar(0xDF)) out += "ss";
    else if (c == QChar(0x131)) out += 'i';
    else out += c.toLower();
  }
  return out;
}

}  // namespace

// One dialog for all, as the program keeps it: each time a radix of 15 July
// at 12:00, the name typed and Tab; what the place and country fields show;
// then Enter takes the place from the place list and F9 the horoscope.
TEST_F(EntryDialogTest, APlaceTypedByAnyOfItsNamesIsThePlaceMeantAtItsClock)
{
  for (const TPlaceMeant& c : kPlacesMeant) {
    SCOPED_TRACE(c.typed);
    Open(0);
    Type(D().edDatum, QString("15.07.%1").arg(c.year));
    Type(D().edZeit, "12:00");
    Type(D().edOrt, QString::fromUtf8(c.typed));
    Key(Qt::Key_Tab);
    const QString shown = Plain(D().edOrt->text());
    EXPECT_TRUE(shown == Plain(QString::fromUtf8(c.typed)) || shown == Plain(QString::fromUtf8(c.name)))
        << D().edOrt->text().toStdString();
    EXPECT_EQ(D().cbLand->currentText().toStdString(), c.country);
    Key(Qt::Key_Return);
    Key(Qt::Key_F9);
    // A place not taken leaves the dialog open with its place list: the
    // next name goes into a dialog of its own.
    if (D().isVisible()) {
      ADD_FAILURE() << "no horoscope taken, the place field shows " << D().edOrt->text().toStdString();
      Dialog = std::make_unique<TdlgEingabe>();
      continue;
    }
    std::unique_ptr<THorBasis> h = Global.Take(gsNew);
    if (!h) {
      ADD_FAILURE() << "no horoscope handed over";
      continue;
    }
    EXPECT_NEAR(h->GetOrt().GetLongitude(), c.longitude, 0.15);
    EXPECT_NEAR(h->GetOrt().GetLatitude(), c.latitude, 0.15);
    const QTimeZone zone(c.zone);
    EXPECT_TRUE(zone.isValid()) << c.zone;
    const QDateTime local(QDate(c.year, 7, 15), QTime(12, 0), zone);
    EXPECT_NEAR(h->GetTime().GetZoneOffset(), -local.offsetFromUtc() / 3600.0, 1e-9)
        << D().edZeitzone->currentText().toStdString();
  }
}
