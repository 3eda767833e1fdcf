// Well-known cities typed by their names into the entry dialog: Tab shows
// the city a user means (not a smaller namesake abroad, nor a small place of
// the bare name where a larger one adds a qualifier to it), with its
// country, and the horoscope taken stands there, in the zone the system's
// zone database has in force there on the date. Names spelt with "ss" for
// "ß", or pasted with letters the atlas does not store, find its place.
#include "tests/data/atlas_fixture.h"
#include "tests/data/entry_dialog_fixture.h"

#include <QClipboard>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

struct TWellKnown {
  const char* typed;
  const char* country;         // as the country field shows it
  double longitude, latitude;  // of the city meant, by hand
  const char* zone;            // of the system's zone database
  // The name the atlas gives the city where it is not the name typed.
  const char* shown = nullptr;
};

const TWellKnown kCities[] = {
    {"London", "GB", -0.13, 51.51, "Europe/London"},
    {"Paris", "F", 2.35, 48.86, "Europe/Paris"},
    {"Essen", "D", 7.01, 51.46, "Europe/Berlin"},
    {"Boston", "USA", -71.06, 42.36, "America/New_York"},
    {"Liverpool", "GB", -2.98, 53.41, "Europe/London"},
    {"Portland", "USA", -122.68, 45.52, "America/Los_Angeles"},
    {"Sevilla", "E", -5.98, 37.38, "Europe/Madrid"},
    {"Palermo", "I", 13.36, 38.12, "Europe/Rome"},
    {"Lille", "F", 3.06, 50.63, "Europe/Paris"},
    {"Bergen", "N", 5.32, 60.39, "Europe/Oslo"},
    {"Kingston", "JM", -76.79, 18.00, "America/Jamaica"},
    {"Wellington", "NZ", 174.78, -41.29, "Pacific/Auckland"},
    {"Porto", "P", -8.61, 41.15, "Europe/Lisbon"},
    {"San Francisco", "USA", -122.42, 37.77, "America/Los_Angeles"},
    {"Las Vegas", "USA", -115.14, 36.17, "America/Los_Angeles"},
    {"Cleveland", "USA", -81.69, 41.50, "America/New_York"},
    {"Hamilton", "CDN", -79.85, 43.25, "America/Toronto"},
    {"Monterrey", "MEX", -100.31, 25.67, "America/Monterrey"},
    {"León", "MEX", -101.68, 21.12, "America/Mexico_City"},
    {"Cartagena", "CO", -75.51, 10.39, "America/Bogota"},
    {"La Paz", "BO", -68.15, -16.50, "America/La_Paz"},
    {"Christchurch", "NZ", 172.64, -43.53, "Pacific/Auckland"},
    {"Durham", "USA", -78.90, 35.99, "America/New_York"},
    {"Toledo", "USA", -83.56, 41.66, "America/New_York"},
    {"Granada", "E", -3.60, 37.18, "Europe/Madrid"},
    {"Berlin", "D", 13.41, 52.52, "Europe/Berlin"},
    {"Hamburg", "D", 9.99, 53.55, "Europe/Berlin"},
    {"Wien", "A", 16.37, 48.21, "Europe/Vienna"},
    {"München", "D", 11.58, 48.14, "Europe/Berlin"},
    {"Zürich", "CH", 8.55, 47.37, "Europe/Zurich"},
    {"Rom", "I", 12.48, 41.89, "Europe/Rome"},
    {"Sydney", "AUS", 151.21, -33.87, "Australia/Sydney"},
};

class PlaceNamesTest : public EntryDialogTest {
protected:
  // A radix of 15.7.1990 12:00, the name typed (or pasted) and Tab; what the
  // place, country and zone fields show; then Enter takes the place from
  // the place list and F9 the horoscope.
  void ExpectCityOfTypedName(const TWellKnown& c, bool paste = false)
  {
    SCOPED_TRACE(c.typed);
    Open(0);
    Type(D().edDatum, "15.07.1990");
    Type(D().edZeit, "12:00");
    if (paste) {
      D().edOrt->setFocus();
      Deliver();
      D().edOrt->selectAll();
      QApplication::clipboard()->setText(QString::fromUtf8(c.typed));
      QTest::keyClick(D().edOrt, Qt::Key_V, Qt::ControlModifier);
    } else {
      Type(D().edOrt, QString::fromUtf8(c.typed));
    }
    Key(Qt::Key_Tab);
    EXPECT_EQ(D().edOrt->text().toStdString(), c.shown ? c.shown : c.typed);
    EXPECT_EQ(D().cbLand->currentText().toStdString(), c.country);
    EXPECT_FALSE(D().edZeitzone->currentText().isEmpty());
    Key(Qt::Key_Return);
    Key(Qt::Key_F9);
    ASSERT_FALSE(D().isVisible());
    std::unique_ptr<THorBasis> h = Global.Take(gsNew);
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(h->GetOrt().GetLongitude(), c.longitude, 0.15);
    EXPECT_NEAR(h->GetOrt().GetLatitude(), c.latitude, 0.15);
    const QDateTime local(QDate(1990, 7, 15), QTime(12, 0), QTimeZone(c.zone));
    EXPECT_NEAR(h->GetTime().GetZoneOffset(), -local.offsetFromUtc() / 3600.0, 1e-9)
        << D().edZeitzone->currentText().toStdString();
  }
};

}  // namespace

// One dialog for all, as the program keeps it.
TEST_F(PlaceNamesTest, AWellKnownCityTypedByItsNameIsTheCityMeant)
{
  for (const TWellKnown& c : kCities) ExpectCityOfTypedName(c);
}

// "ss" finds the place the atlas writes with "ß", and "ß" the place as the
// atlas writes it; a name typed or pasted with letters the atlas lacks
// finds the place whose name the atlas spells without them.
TEST_F(PlaceNamesTest, SharpSAndForeignLettersFindThePlaceTheAtlasSpellsOtherwise)
{
  const TWellKnown typed[] = {
      {"Giessen", "D", 8.68, 50.58, "Europe/Berlin", "Gießen"},
      {"Gießen", "D", 8.68, 50.58, "Europe/Berlin"},
      {"Meissen", "D", 13.47, 51.16, "Europe/Berlin", "Meißen"},
      {"Meißen", "D", 13.47, 51.16, "Europe/Berlin"},
      {"GIESSEN", "D", 8.68, 50.58, "Europe/Berlin", "Gießen"},
  };
  for (const TWellKnown& c : typed) ExpectCityOfTypedName(c);
  const TWellKnown pasted[] = {
      {"Łódź", "PL", 19.46, 51.77, "Europe/Warsaw", "Lódz"},
      {"İzmir", "TR", 27.14, 38.42, "Europe/Istanbul", "Izmir"},
      {"Iaşi", "RO", 27.59, 47.16, "Europe/Bucharest", "Iasi"},
      {"Iași", "RO", 27.59, 47.16, "Europe/Bucharest", "Iasi"},
      {"Žilina", "SK", 18.74, 49.22, "Europe/Bratislava", "Zilina"},
  };
  for (const TWellKnown& c : pasted) ExpectCityOfTypedName(c, true);
}

// A name without the qualifier that the atlas gives its largest place is
// that place, not a smaller one of the bare name: Halle (Saale), not Halle
// in Belgium or Westphalia; Kirchheim unter Teck past the Kirchheims am
// Neckar, am Ries and bei München. Where the atlas lists the city under the
// bare name as well, the name with its qualifier names it.
TEST_F(PlaceNamesTest, ANameWithoutItsQualifierIsTheLargestPlaceThatBearsIt)
{
  const TWellKnown cities[] = {
      {"Halle", "D", 11.97, 51.48, "Europe/Berlin", "Halle (Saale)"},
      {"Frankfurt", "D", 8.68, 50.11, "Europe/Berlin", "Frankfurt am Main"},
      {"Freiburg", "D", 7.85, 47.99, "Europe/Berlin", "Freiburg im Breisgau"},
      {"Monheim", "D", 6.89, 51.09, "Europe/Berlin", "Monheim am Rhein"},
      {"Bingen", "D", 7.90, 49.97, "Europe/Berlin", "Bingen am Rhein"},
      {"Biberach", "D", 9.79, 48.10, "Europe/Berlin", "Biberach an der Riß"},
      {"Kirchheim", "D", 9.45, 48.65, "Europe/Berlin", "Kirchheim unter Teck"},
      {"Wangen", "D", 9.83, 47.69, "Europe/Berlin", "Wangen im Allgäu"},
  };
  for (const TWellKnown& c : cities) ExpectCityOfTypedName(c);
}

// From the place a bare name finds, the arrow keys step to its neighbours
// in the atlas, as they stand in its file: up to the entry before it, down
// to the entry after it.
TEST_F(PlaceNamesTest, TheArrowKeysStepFromTheQualifiedPlaceToItsNeighbours)
{
  const std::vector<TRawPlace> atlas = ReadAtlas();
  const auto at = std::find_if(atlas.begin(), atlas.end(),
                               [](const TRawPlace& p) { return p.name == "Kirchheim unter Teck"; });
  ASSERT_TRUE(at != atlas.begin() && at != atlas.end() && at + 1 != atlas.end());
  Open(0);
  Type(D().edOrt, "Kirchheim");
  Key(Qt::Key_Tab);
  ASSERT_EQ(D().edOrt->text().toStdString(), "Kirchheim unter Teck");
  const auto shows = [this](const TRawPlace& p) {
    EXPECT_EQ(D().edOrt->text().toStdString(), p.name);
    EXPECT_EQ(D().cbLand->currentText().toStdString(), p.country);
  };
  Key(Qt::Key_Down);
  shows(*(at + 1));
  Key(Qt::Key_Up);
  shows(*at);
  Key(Qt::Key_Up);
  shows(*(at - 1));
}
