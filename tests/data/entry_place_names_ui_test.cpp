// Well-known cities typed by their names into the entry dialog: Tab shows
// the city a user means (not a smaller namesake abroad), with its country,
// and the horoscope taken stands there, in the zone the system's zone
// database has in force there on the date.
#include "tests/data/entry_dialog_fixture.h"

#include <QTimeZone>

#include <cmath>

namespace {

struct TWellKnown {
  const char* typed;
  const char* country;         // as the country field shows it
  double longitude, latitude;  // of the city meant, by hand
  const char* zone;            // of the system's zone database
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

}  // namespace

// One dialog for all, as the program keeps it: each time a radix of
// 15.7.1990 12:00, the city's name typed and Tab; what the place, country
// and zone fields show; then Enter takes the place from the place list and
// F9 the horoscope.
TEST_F(EntryDialogTest, AWellKnownCityTypedByItsNameIsTheCityMeant)
{
  for (const TWellKnown& c : kCities) {
    SCOPED_TRACE(c.typed);
    Open(0);
    Type(D().edDatum, "15.07.1990");
    Type(D().edZeit, "12:00");
    Type(D().edOrt, QString::fromUtf8(c.typed));
    Key(Qt::Key_Tab);
    EXPECT_EQ(D().edOrt->text().toStdString(), c.typed);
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
}
