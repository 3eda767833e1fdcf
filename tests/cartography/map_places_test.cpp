// Places on the map: the single place from the atlas, the nearest place, a
// place of its own name, and the filter that draws places of the map's city
// file.
#include "cartography/akg_place_filter.h"
#include "cartography/place_picker.h"
#include "core/data_dirs.h"
#include "core/format.h"
#include "core/text_services.h"
#include "formula/ui/script_prompts.h"
#include "tests/cartography/map_window_fixture.h"
#include "tests/widget_checks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <set>

namespace {

// Runs the map's commands that add places and reads the result back from the globe's
// kPlaceOverlay, where new places are appended in order and anchors are kept in arc minutes.
// Prompts and the list of places are answered by functions stored under the dialog's class name
// before the command is called. The place filter works differently: its command returns with the
// dialog open, AkgPlaceFilter() hands it out, and accept() stores the switches and draws the
// places. The dialog is freed later by a deferred delete, which the tests have to deliver
// themselves. For the filter, the expected cities are worked out from the city file with separate
// arithmetic.
std::vector<std::string> PlaceNames(TAkgForm& form)
{
  std::vector<std::string> names;
  TGlobeOverlay* o = form.Globe->Overlay(kPlaceOverlay);
  for (int i = 0; i < o->ObjectCount(); ++i) names.push_back(o->Object(i)->Name);
  return names;
}

}  // namespace

TEST_F(MapWindowTest, SinglePlacesComeFromTheAtlasOrAreNamedByTheUser)
{
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  QString listed, selected;
  Dialogs->DialogHandlers["TdlgInput"] = [](QObject* d) {
    static_cast<TdlgInput*>(d)->edInput->setText("Berlin");
    return mrOk;
  };
  // Notes the entry that was already selected and the first of the list before accepting, as the
  // picker's contents are of no use to the test once the command has returned.
  Dialogs->DialogHandlers["TdlgOrtsliste"] = [&](QObject* d) {
    auto* picker = static_cast<TdlgOrtsliste*>(d);
    selected = picker->lbOrte->currentItem() ? picker->lbOrte->currentItem()->text() : QString();
    listed = picker->lbOrte->count() > 0 ? picker->lbOrte->item(0)->text() : QString();
    picker->accept();
    return 1;
  };
  form->menEinzelortClick();
  EXPECT_EQ(selected, "Berlin (D)");
  ASSERT_EQ(PlaceNames(*form), std::vector<std::string>{"Berlin"});
  const TGlobeObject* berlin = form->Globe->Overlay(kPlaceOverlay)->Object(0);
  // Anchors are in arc minutes, so 13.4 degrees east is stored as about 804.
  EXPECT_NEAR(berlin->Anchor.Lon / 60.0, 13.4, 0.1);
  EXPECT_NEAR(berlin->Anchor.Lat / 60.0, 52.5, 0.1);

  // The places nearest to the cursor, Berlin itself first.
  form->Globe->CursorPoint = FlatPixel(*form, 52.52, 13.41);
  form->menNextOrtClick();
  EXPECT_TRUE(listed.startsWith("Berlin") && listed.endsWith("km)")) << listed.toStdString();
  EXPECT_EQ(PlaceNames(*form).size(), 2u);
  {
    TdlgOrtsliste picker;
    picker.ListNearestPlaces(berlin->Anchor.Lon / 60.0, berlin->Anchor.Lat / 60.0);
    ASSERT_GT(picker.lbOrte->count(), 1);
    const QString first = picker.lbOrte->item(0)->text();
    EXPECT_TRUE(first.startsWith("Berlin") && first.endsWith(" (0km)")) << first.toStdString();
  }

  // A name of the user's own at the cursor.
  Dialogs->DialogHandlers["TdlgInput"] = [](QObject* d) {
    auto* input = static_cast<TdlgInput*>(d);
    // The twentieth character is the first digit of the position. The cursor is still at 13.41
    // east and 52.52 north, so a 1 means that the longitude is named first.
    EXPECT_EQ(input->stPrompt->text().left(20), "Name des Ortes bei 1");
    input->edInput->setText("Mein Ort");
    return mrOk;
  };
  form->menOrteintragenClick();
  EXPECT_EQ(PlaceNames(*form).back(), "Mein Ort");
  // Cancelled prompts change nothing.
  Dialogs->DialogHandlers.erase("TdlgInput");
  form->menEinzelortClick();
  form->menOrteintragenClick();
  EXPECT_EQ(PlaceNames(*form).size(), 3u);
  form->Globe->RedrawMap();
  SaveMapPicture(form->Globe->BackBuffer(), "map_window_places.png");
}

TEST_F(MapWindowTest, PlaceFilterChecksItsEditsAndEnablesItsFields)
{
  TCartographySettings& s = AkgSettings();
  // 5 is 1 + 4: bit 1 switches the minimum size on and bit 4 the distance from a line. Bit 2, the
  // position, is off, so its three fields start disabled. The settings must be set before the
  // dialog is created, because it reads them then.
  s.PlaceFlags = 5;
  s.PlaceSize = 50000;
  s.PlaceRadius = 20;
  TdlgOrtsAuswahlAkg* filter = CreateAkgPlaceFilter(nullptr);
  EXPECT_TRUE(filter->edGroesse->isEnabled());
  EXPECT_FALSE(filter->edLaenge->isEnabled());
  EXPECT_FALSE(filter->edBreite->isEnabled());
  EXPECT_FALSE(filter->edRadius->isEnabled());
  EXPECT_TRUE(filter->cbLinie->isEnabled());
  EXPECT_TRUE(filter->edAbstand->isEnabled());
  EXPECT_EQ(filter->edGroesse->text(), "50000");
  EXPECT_EQ(filter->edRadius->text(), "20.00");

  struct TCase {
    QLineEdit* Edit;
    void (TdlgOrtsAuswahlAkg::*Exit)();
    const char* Typed;
    const char* Shown;
  };
  // The rows build on each other, since a refused text brings back the last accepted value: "viel"
  // shows 250000 from the row before, not the 50000 stored at the start. The distance still shows
  // 20.00 after the radius became 12.50, so the two are kept apart.
  const TCase cases[] = {
      {filter->edGroesse, &TdlgOrtsAuswahlAkg::GroesseExit, "20000000", "50000"},
      {filter->edGroesse, &TdlgOrtsAuswahlAkg::GroesseExit, "250000", "250000"},
      {filter->edGroesse, &TdlgOrtsAuswahlAkg::GroesseExit, "viel", "250000"},
      {filter->edRadius, &TdlgOrtsAuswahlAkg::RadiusExit, "15000", "20.00"},
      {filter->edRadius, &TdlgOrtsAuswahlAkg::RadiusExit, "12.5", "12.50"},
      {filter->edAbstand, &TdlgOrtsAuswahlAkg::AbstandExit, "-1", "20.00"},
  };
  for (const TCase& c : cases) {
    c.Edit->setText(c.Typed);
    (filter->*c.Exit)();
    EXPECT_EQ(c.Edit->text(), c.Shown) << c.Typed;
  }
  filter->edBreite->setText("52°30' N");
  filter->BreiteExit();
  EXPECT_EQ(filter->Latitude(), 52.5);
  EXPECT_EQ(filter->edBreite->text(), QString::fromStdString(FormatLatitude(52.5)));
  EXPECT_TRUE(filter->edBreite->text().endsWith("N"));
  filter->edLaenge->setText("Osten");
  filter->LaengeExit();
  // A text that is no longitude leaves the value at 0, where it stood.
  EXPECT_EQ(filter->Longitude(), 0);
  // Switching the position on enables its fields.
  filter->ckNearPosition->setChecked(true);
  EXPECT_TRUE(filter->edRadius->isEnabled());
  // OK stores the working values and the switches.
  filter->accept();
  EXPECT_EQ(s.PlaceSize, 250000);
  EXPECT_EQ(s.PlaceRadius, 12.5);
  // 5 plus bit 2 for the position that was switched on above.
  EXPECT_EQ(s.PlaceFlags, 7);
  // A deferred delete waits for the event loop, which does not run here, so it is sent by hand.
  // The filter pointer must not be used after this line.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(AkgPlaceFilter(), nullptr) << "closing frees the dialog";
}

TEST_F(MapWindowTest, PlaceSearchDrawsTheCitiesThatPassTheFilter)
{
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  TCartographySettings& s = AkgSettings();
  s.PlaceFlags = 1;
  s.PlaceSize = 5000000;

  // The test's own reading of the shipped city file: a chain of 37-byte
  // records from the head's link.
  const std::string path = DataFilePath(445);
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  const QByteArray bytes = file.readAll();
  ASSERT_GE(bytes.size(), 37 * 2);
  // Does not check the index, so callers must keep it below the number of whole records.
  const auto record = [&](int i) {
    return TPlaceRecord::FromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()) + 37 * i);
  };
  // A multiset, because different cities may share a name and each of them must be drawn.
  std::multiset<std::string> expected;
  const int count = static_cast<int>(bytes.size() / 37);
  int next = record(0).next, steps = 0;
  // The step count ends the walk even if the links form a circle.
  while (next > 0 && next < count && steps++ < count) {
    const TPlaceRecord r = record(next);
    // The record whose link is 0 ends the chain and is not counted as a city itself.
    if (r.next == 0) break;
    next = r.next;
    // The size is stored as a code and has to be turned into inhabitants before it is compared.
    if (LogCodeToValue(r.size) >= 5000000) {
      std::string name = r.name;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      expected.insert(name);
    }
  }
  // Guards against a misread file: with nothing expected, the comparison below could pass without
  // proving anything.
  ASSERT_GT(expected.size(), 5u);

  form->menOrtsAuswahlClick();
  TdlgOrtsAuswahlAkg* filter = AkgPlaceFilter();
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->cbLinie->count(), static_cast<int>(Lines(*form).size()));
  EXPECT_FALSE(filter->ckOrteEntfernen->isEnabled()) << "no places drawn yet";
  filter->accept();
  const std::vector<std::string> names = PlaceNames(*form);
  EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()), expected);

  // Again with the old places removed and the line nearest to the cursor.
  form->menOrtsAuswahlClick();
  filter = AkgPlaceFilter();
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(filter->ckOrteEntfernen->isEnabled());
  // The large cities drawn before were not chosen by a line and would fail the distance check
  // below if they stayed.
  filter->ckOrteEntfernen->setChecked(true);
  filter->ckNearLine->setChecked(true);
  filter->ckMindestgroesse->setChecked(false);
  filter->edAbstand->setText("300");
  filter->AbstandExit();
  ASSERT_NE(filter->SelectedLine(), nullptr);
  // The pole is read before accept(), which closes the dialog that holds the selected line.
  const double poleLat = filter->SelectedLine()->GetPoleLatitude();
  const double poleLon = filter->SelectedLine()->GetPoleLongitude();
  filter->accept();
  const TGlobeOverlay* places = form->Globe->Overlay(kPlaceOverlay);
  ASSERT_GT(places->ObjectCount(), 0);
  for (int i = 0; i < places->ObjectCount(); ++i) {
    const double lat = places->Object(i)->Anchor.Lat / 60.0, lon = places->Object(i)->Anchor.Lon / 60.0;
    // Within 300 km of the great circle: the pole lies 90 degrees away, give or take.
    const double c = SinDeg(poleLat) * SinDeg(lat) + CosDeg(poleLat) * CosDeg(lat) * CosDeg(lon - poleLon);
    // c is the cosine of the angle between place and pole, and so the sine of the place's distance
    // from the line. 300 km are 300 / 40000 * 360 = 2.7 degrees, which limits c to about 0.047;
    // the extra 0.001 allows some 6 km for rounding.
    EXPECT_LT(std::abs(c), SinDeg(300.0 / 40000 * 360) + 1e-3) << places->Object(i)->Name;
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MapWindowTest, PlacesNearAPositionLieWithinTheRadiusNotAroundItsAntipode)
{
  TAkgForm* form = OpenMap();
  ASSERT_NE(form, nullptr);
  // Berlin, 52°31' N 13°24' O; the places of the city file within 2000 km of
  // it by the test's own great circle, 40000 km to the full circle.
  const double berlinLat = 52 + 31 / 60.0, berlinLon = 13.4;
  const auto kmFromBerlin = [&](double lat, double lon) {
    const double c = SinDeg(berlinLat) * SinDeg(lat) + CosDeg(berlinLat) * CosDeg(lat) * CosDeg(lon - berlinLon);
    // The clamp keeps rounding from pushing c past 1, where acos gives no number. The angle runs
    // up to 180 degrees, so the antipode comes out at 20000 km and not near 0; the radius of 2000
    // km is 18 degrees.
    return std::acos(std::clamp(c, -1.0, 1.0)) * 180 / M_PI / 360 * 40000;
  };
  QFile file(QString::fromStdString(DataFilePath(445)));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  std::multiset<std::string> expected;
  // Goes through the records by position instead of following the links, leaving out the head and
  // the last record.
  for (int i = 1; i + 1 < static_cast<int>(bytes.size() / 37); ++i) {
    const TPlaceRecord r = TPlaceRecord::FromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()) + 37 * i);
    const double km = kmFromBerlin(r.Latitude(), r.Longitude());
    ASSERT_GT(std::abs(km - 2000), 0.5) << "a place on the edge would make the test a toss-up";
    if (km < 2000) expected.insert(TrimBlanksRight(r.name));
  }
  // Two cities well inside the radius show that file and formula were read properly before the map
  // is judged by them.
  ASSERT_GT(expected.count("Hamburg"), 0u);
  ASSERT_GT(expected.count("München"), 0u);

  form->findChild<QAction*>("menOrtsAuswahl")->trigger();
  TdlgOrtsAuswahlAkg* filter = AkgPlaceFilter();
  ASSERT_NE(filter, nullptr);
  ASSERT_TRUE(ShowActive(filter));
  // The boxes start as the stored flags left them, so each is clicked only if it is in the wrong
  // state. The position must be switched on before typing, as its fields are disabled without it.
  if (filter->ckMindestgroesse->isChecked()) ClickAtCentre(filter->ckMindestgroesse);
  if (!filter->ckNearPosition->isChecked()) ClickAtCentre(filter->ckNearPosition);
  if (filter->ckNearLine->isChecked()) ClickAtCentre(filter->ckNearLine);
  ASSERT_TRUE(TypeIntoField(filter->edLaenge, "13°24' O"));
  ASSERT_TRUE(TypeIntoField(filter->edBreite, "52°31' N"));
  ASSERT_TRUE(TypeIntoField(filter->edRadius, "2000"));
  EXPECT_EQ(filter->edRadius->text(), "2000.00");
  ClickAtCentre(filter->btOk);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  const std::vector<std::string> names = PlaceNames(*form);
  const std::multiset<std::string> drawn(names.begin(), names.end());
  // New Zealand lies near Berlin's antipode. Naming these towns first gives a clearer failure than
  // the comparison of the whole sets.
  for (const char* farAway : {"Christchurch", "Dunedin", "Lower Hutt", "Wellington"})
    EXPECT_EQ(drawn.count(farAway), 0u) << farAway << " lies 18000 km away";
  EXPECT_EQ(drawn, expected);
  form->Globe->RedrawMap();
  SaveMapPicture(form->Globe->BackBuffer(), "map_window_places_near_berlin.png");
}
