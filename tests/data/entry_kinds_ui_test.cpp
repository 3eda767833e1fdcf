// The data-entry dialog for every kind: caption, rows, labels, first focus,
// no overlapping controls, and one parameter per kind that reaches the
// handed-over horoscope and the "Eingabe-Maske" settings.
#include "entry_dialog_fixture.h"

#include "calc/kinds/clock_parameters.h"
#include "calc/kinds/derived.h"
#include "calc/kinds/directions.h"
#include "calc/kinds/pairs.h"
#include "calc/kinds/radix.h"
#include "calc/kinds/returns.h"
#include "calc/kinds/transits.h"
#include "core/astro_math.h"
#include "core/parameter.h"
#include "data/hor_file.h"
#include "data/ui/file_window.h"
#include "tests/calc/astro/mundane_reference.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <functional>
#include <set>
#include <vector>

namespace {

// Builds a stored chart of kind 0 with fixed place, zone and birth moment. SetToNow fills it first
// and the setters then replace the parts the tests rely on, so results do not depend on the day of
// the run. A Julian day ending in .0, as in 2446218.0, falls at noon.
std::unique_ptr<THorBasis> Person(const std::string& first, double julianDay)
{
  std::unique_ptr<THorBasis> h = MakeHoroscope(0);
  h->SetToNow();
  h->SetNames(first, "Meier");
  h->GetOrt().SetName("Berlin");
  h->GetOrt().SetLongitude(13.4);
  h->GetOrt().SetLatitude(52.52);
  // Offsets count negative east of Greenwich: MEZ is one hour ahead of UTC, hence -1.
  h->GetTime().SetZoneOffset(-1);
  h->GetTime().SetZoneName("MEZ");
  h->GetTime().SetJulianDay(julianDay);
  h->SetStored(1);
  return h;
}

// Object names looked up with findChild. The visible ones among them are compared with
// KindCase::shown, so a new field of the dialog stays unchecked until its name is added here.
const char* const kFields[] = {"edVorname", "edNachname", "cbName",   "edDatum",    "edAnzahl",
                               "edZeit",    "cbHaussystem", "edOrt",  "edLaenge",   "edBreite",
                               "cbLand",    "edGroesse",  "edZeitzone", "cbZeitzone2", "edQuelle",
                               "ckEgm",     "ckEgm2",     "pnButton", "btGrafik"};

// The complete place row, for use inside a braced set of names. Kinds 4 and 16 show just part of
// the row and therefore spell out their fields.
#define PLACE "edOrt", "edLaenge", "edBreite", "cbLand", "edGroesse"

// One row of the table behind the test of all kinds. The enter function runs while the dialog is
// open, and check runs after the hand-over, when the dialog is hidden but its controls can still
// be read. A null label skips the label comparison.
struct KindCase {
  int kind;
  const char* first;
  // Compared as a whole set: a field of kFields that is visible but not listed here fails the test
  // just as a missing one does.
  std::set<std::string> shown;
  const char* label = nullptr;  // object name of a label and its text
  const char* labelText = nullptr;
  // Enters one parameter; check sees the handed-over horoscope and the settings.
  std::function<void(EntryDialogTest&, TdlgEingabe&)> enter;
  std::function<void(THorBasis&, const TEntryDefaults&, TdlgEingabe&)> check;
};

// Builds the table from small factories such as comboPick and typeEdit, which return the enter
// function for one field and one text. The returned lambdas capture their arguments by value, so
// they stay valid after this function has returned.
std::vector<KindCase> Cases()
{
  using D = TdlgEingabe;
  using T = EntryDialogTest;
  auto comboPick = [](QComboBox* (*box)(D&), const char* text) {
    return [box, text](T&, D& d) {
      QComboBox* b = box(d);
      b->setFocus();
      // findText wants the exact entry text and gives -1 if there is none, which clears the
      // selection. A renamed entry therefore shows up later, when check compares the chart or the
      // settings.
      b->setCurrentIndex(b->findText(QString::fromUtf8(text)));
    };
  };
  auto zone = [](D& d) { return d.edZeitzone; };
  auto zone2 = [](D& d) { return d.cbZeitzone2; };
  auto house = [](D& d) { return d.cbHaussystem; };
  auto typeInto = [](QWidget* D::*field, const char* text) {
    return [field, text](T&, D& d) {
      QWidget* w = d.*field;
      w->setFocus();
      QLineEdit* e = qobject_cast<QLineEdit*>(w);
      e->selectAll();
      QTest::keyClicks(e, QString::fromUtf8(text));
    };
  };
  (void)typeInto;
  // Selecting the old text first makes the typed characters replace it. The field is passed as a
  // plain function, so one factory serves any line edit of the dialog.
  auto typeEdit = [](QLineEdit* (*field)(D&), const char* text) {
    return [field, text](T&, D& d) {
      QLineEdit* e = field(d);
      e->setFocus();
      e->selectAll();
      QTest::keyClicks(e, QString::fromUtf8(text));
    };
  };
  auto first = [](D& d) { return d.edVorname; };
  auto time = [](D& d) { return d.edZeit; };
  auto count = [](D& d) { return d.edAnzahl; };
  // The return type is spelt out because a lambda converts to typeEdit's function pointer only if
  // its return type matches exactly. Otherwise it would be deduced from the declared type of
  // edDatum.
  auto date = [](D& d) -> QLineEdit* { return d.edDatum; };
  auto named = [](T&, D&) {};
  auto isAnna = [](THorBasis& h, const TEntryDefaults&, D&) { EXPECT_EQ(h.GetVorname(), "Anna"); };
  auto birthPlus = [](THorBasis& h, const TEntryDefaults&, D&) { EXPECT_EQ(h.GetVorname(), "Anna"); };
  (void)named;
  (void)birthPlus;

  std::vector<KindCase> c;
  c.push_back({0, "edVorname",
               {"edVorname", "edNachname", "edDatum", "edZeit", "cbHaussystem", PLACE, "edZeitzone", "edQuelle",
                "pnButton", "btGrafik"},
               "stVorname", "&Vorname :", typeEdit(first, "Anna"), isAnna});
  // Here the date field also takes the number of a solar: "#3" must arrive as GetSolarNumber() 3.
  c.push_back({1, "edDatum",
               {"edVorname", "edNachname", "edDatum", "edAnzahl", "cbHaussystem", PLACE, "edQuelle", "btGrafik"},
               "stDatum", "&Solar/Jahr :", typeEdit(date, "#3"), [](THorBasis& h, const TEntryDefaults&, D&) {
                 // A cast to a reference throws std::bad_cast if the chart is of another class, so
                 // this line checks the type as well as the number.
                 EXPECT_EQ(dynamic_cast<THorSolar&>(h).GetSolarNumber(), 3);
               }});
  // The count field turns the entry into a series: typing 3 leaves RemainingSteps at 3 and
  // disables "Grafik", although that button was enabled when the dialog opened.
  for (int k : {2, 28})
    c.push_back({k, "edDatum",
                 {"edVorname", "edNachname", "edDatum", "edAnzahl", "cbHaussystem", PLACE, "edQuelle", "btGrafik"},
                 "stDatum", "&Datum :", typeEdit(count, "3"), [](THorBasis& h, const TEntryDefaults&, D& d) {
                   EXPECT_EQ(h.RemainingSteps, 3);
                   EXPECT_FALSE(d.btGrafik->isEnabled());
                 }});
  // Opened without a base chart. The test fills pair memory A and B beforehand, and the chart
  // handed over must list two members.
  c.push_back({3, "cbHaussystem", {"edVorname", "edNachname", "cbHaussystem", PLACE, "edQuelle", "btGrafik"},
               "stVorname", "Horoskop A :", comboPick(house, "Campanus"),
               [](THorBasis& h, const TEntryDefaults&, D&) {
                 EXPECT_EQ(h.GetHouseSystem(), 11);
                 EXPECT_EQ(dynamic_cast<THorPaarBasis&>(h).MemberListCount(), 2);
               }});
  // The country box is reused as a choice of place type, as its label says. The check reads the
  // setting, where index 1 must arrive as CombinPlace 1.
  c.push_back({4, "cbHaussystem",
               {"edVorname", "edNachname", "edDatum", "edZeit", "cbHaussystem", "edOrt", "edLaenge", "edBreite",
                "cbLand", "edQuelle", "btGrafik"},
               "stLand", "&Ortstyp :", [](T&, D& d) {
                 d.cbLand->setFocus();
                 d.cbLand->setCurrentIndex(1);
               },
               [](THorBasis&, const TEntryDefaults& s, D&) { EXPECT_EQ(s.CombinPlace, 1); }});
  c.push_back({5, "edDatum",
               {"edVorname", "edNachname", "edDatum", "cbHaussystem", "edZeitzone", "cbZeitzone2", "edQuelle",
                "btGrafik"},
               nullptr, nullptr, comboPick(zone2, "regressiv"), [](THorBasis& h, const TEntryDefaults& s, D&) {
                 EXPECT_EQ(dynamic_cast<THorErgBasis&>(h).GetDirection(), -1);
                 EXPECT_EQ(s.SolarArcDirection, -1);
               }});
  // The direction sits in edZeitzone here, while kind 5 has it in cbZeitzone2. In both,
  // "regressiv" becomes -1 in the chart and in a setting of the kind's own.
  c.push_back({6, "edDatum",
               {"edVorname", "edNachname", "edDatum", "cbHaussystem", "edZeitzone", "edQuelle", "btGrafik"},
               "stZeitzone", "&Richtung :", comboPick(zone, "regressiv"),
               [](THorBasis& h, const TEntryDefaults& s, D&) {
                 EXPECT_EQ(dynamic_cast<THorErgBasis&>(h).GetDirection(), -1);
                 EXPECT_EQ(s.SecondaryDirection, -1);
               }});
  // These kinds show the same rows and share one setting: the key picked under any of them is
  // expected in PrimaryKey.
  for (int k : {7, 33, 34, 35, 36})
    c.push_back({k, "edDatum",
                 {"edVorname", "edNachname", "edDatum", "cbHaussystem", "edZeitzone", "cbZeitzone2", "edQuelle",
                  "btGrafik"},
                 nullptr, nullptr, comboPick(zone, "1 Grad pro Jahr"),
                 [](THorBasis& h, const TEntryDefaults& s, D&) {
                   EXPECT_EQ(dynamic_cast<THorErgBasis&>(h).GetKey(), 2u);
                   EXPECT_EQ(s.PrimaryKey, 2);
                 }});
  c.push_back({8, "edDatum",
               {"edVorname", "edNachname", "edDatum", "cbHaussystem", "edZeitzone", "cbZeitzone2", "edQuelle",
                "btGrafik"},
               nullptr, nullptr, comboPick(zone, "4)TD4"), [](THorBasis& h, const TEntryDefaults& s, D&) {
                 EXPECT_EQ(dynamic_cast<THorErgBasis&>(h).GetKey(), 3u);
                 EXPECT_EQ(s.TertiaryKey, 3);
               }});
  // The time field holds a signed rate. "-1" is split in the chart into direction -1 and rate 1,
  // while the setting keeps the signed value -1.
  c.push_back({9, "edDatum", {"edVorname", "edNachname", "edDatum", "edZeit", "edQuelle", "btGrafik"}, "stZeit",
               "&Grad pro Jahr:", typeEdit(time, "-1"), [](THorBasis& h, const TEntryDefaults& s, D& d) {
                 auto& g = dynamic_cast<THorGradDir&>(h);
                 EXPECT_EQ(g.GetDirection(), -1);
                 EXPECT_DOUBLE_EQ(g.GetRate(), 1);
                 EXPECT_DOUBLE_EQ(s.DegreeDirectionKey, -1);
                 (void)d;
               }});
  // The clock time must reach the chart as a decimal local hour: 8:15 is 8 + 15/60 = 8.25.
  for (int k : {10, 13, 25})
    c.push_back({k, "edDatum",
                 {"edVorname", "edNachname", "edDatum", "edZeit", "cbHaussystem", PLACE, "edZeitzone", "edQuelle",
                  "btGrafik"},
                 nullptr, nullptr, typeEdit(time, "8:15"), [](THorBasis& h, const TEntryDefaults&, D&) {
                   EXPECT_NEAR(h.GetTime().GetLocalHour(), 8.25, 1e-9);
                 }});
  c.push_back({11, "edDatum",
               {"edVorname", "edNachname", "edDatum", "cbHaussystem", "edZeitzone", "cbZeitzone2", "edQuelle",
                "btGrafik"},
               nullptr, nullptr, comboPick(zone, "Radix-Vel."), [](THorBasis& h, const TEntryDefaults& s, D&) {
                 EXPECT_EQ(dynamic_cast<THorErgBasis&>(h).GetKey(), 2u);
                 EXPECT_EQ(s.LunarArcKey, 2);
               }});
  // Nothing is typed for this kind. The enter function just confirms that the chart under entry
  // starts with 12 steps, and check then finds more than one left after the hand-over.
  c.push_back({12, "edDatum", {"edVorname", "edNachname", "edDatum", "cbHaussystem", PLACE, "edQuelle", "btGrafik"},
               "stDatum", "&Personar/Jahr :", [](T&, D&) { EXPECT_EQ(EntryHoroscope->RemainingSteps, 12); },
               [](THorBasis& h, const TEntryDefaults&, D& d) {
                 EXPECT_GT(h.RemainingSteps, 1);  // a series: only "Speichern"
                 EXPECT_FALSE(d.btGrafik->isEnabled());
               }});
  // This variant has no start degree of its own to enter, so edZeit is visible but disabled.
  // "3:Multi 3" enables it, as the last test shows.
  c.push_back({14, "edDatum",
               {"edVorname", "edNachname", "edDatum", "edZeitzone", "cbZeitzone2", "edZeit", "edQuelle",
                "btGrafik"},
               "stZeit", "Start&grad:", comboPick(zone, "W:Multi 0 West"),
               [](THorBasis& h, const TEntryDefaults& s, D& d) {
                 EXPECT_EQ(dynamic_cast<THorMulti&>(h).GetVariant(), 5);
                 EXPECT_EQ(s.MultiKey, 5);
                 EXPECT_FALSE(d.edZeit->isEnabled());
               }});
  c.push_back({15, "edNachname", {"cbName", "edNachname", "cbHaussystem", PLACE, "edQuelle", "btGrafik"}, "stVorname",
               "Grunddaten:", typeEdit([](D& d) { return d.edNachname; }, "Gruppe"),
               [](THorBasis& h, const TEntryDefaults&, D&) { EXPECT_EQ(h.GetNachname(), "Gruppe"); }});
  c.push_back({16, "edNachname",
               {"cbName", "edNachname", "edDatum", "edZeit", "cbHaussystem", "edOrt", "edLaenge", "edBreite",
                "edQuelle", "btGrafik"},
               "stOrt", "Ortsmitte :", typeEdit([](D& d) { return d.edNachname; }, "Gruppe"),
               [](THorBasis& h, const TEntryDefaults&, D&) { EXPECT_EQ(h.GetNachname(), "Gruppe"); }});
  // The house system box offers the fixed axis here. "MC fest" must give the value 10 both in the
  // chart and in the setting.
  c.push_back({17, "cbHaussystem", {"edVorname", "edNachname", "cbHaussystem", "edQuelle", "btGrafik"}, "stHaussyst",
               "&feste Achse :", comboPick(house, "MC fest"), [](THorBasis& h, const TEntryDefaults& s, D&) {
                 EXPECT_EQ(dynamic_cast<THorSVH&>(h).Orientation(), 10);
                 EXPECT_EQ(s.SvhFixedAxis, 10);
               }});
  // "10E00" is 10 degrees 0 minutes east and must be read as +10, so eastern longitudes are
  // positive, unlike the zone offsets.
  c.push_back({26, "edOrt", {PLACE, "edZeitzone", "btGrafik"}, "stZeitzone", "Geo-&Datei :",
               typeEdit([](D& d) { return d.edLaenge; }, "10E00"),
               [](THorBasis& h, const TEntryDefaults&, D&) { EXPECT_NEAR(h.GetOrt().GetLongitude(), 10, 1e-9); }});
  c.push_back({27, "edVorname", {"edVorname", "edNachname", "edDatum", "edZeit", "edZeitzone", "edQuelle", "btGrafik"},
               nullptr, nullptr, typeEdit(first, "Anna"), isAnna});
  c.push_back({29, "cbName", {"cbName", "edDatum", "edAnzahl", "edZeit", "cbHaussystem", PLACE, "edQuelle", "btGrafik"},
               "stDatum", "&Datum/Anzahl:", typeEdit(time, "n"), [](THorBasis& h, const TEntryDefaults&, D& d) {
                 // "n": the next whole degree, searched when the store pass finishes.
                 EXPECT_EQ(d.edZeit->text(), "n");
                 EXPECT_NE(dynamic_cast<THorTSH&>(h).SearchResult(), TTshSearch::None);
               }});
  c.push_back({127, "cbName", {"cbName", "edZeit", "cbHaussystem", PLACE, "edZeitzone", "ckEgm", "ckEgm2"}, "stZeit",
               "&Intervall/sec :", typeEdit(time, "30"), [](THorBasis& h, const TEntryDefaults&, D&) {
                 EXPECT_EQ(dynamic_cast<THorUhrParam&>(h).Interval, 30);
               }});
  return c;
}

// Tolerates a shared edge of one pixel. If one control ends at column 99 and the next begins
// there, the common width is 1 and they do not count as overlapping; a common area of 2 by 2
// pixels does.
bool Overlap(const QRect& a, const QRect& b)
{
  const QRect i = a.intersected(b);
  return i.width() > 1 && i.height() > 1;
}

// Writes a picture of the dialog only if DALVOS_RENDER_DIR is set and not empty, so an ordinary
// run leaves no images behind. The ending of the name selects the image format.
void Keep(QWidget& w, const std::string& name)
{
  const QByteArray dir = qgetenv("DALVOS_RENDER_DIR");
  if (!dir.isEmpty()) w.grab().toImage().save(QString::fromLocal8Bit(dir) + "/" + QString::fromStdString(name));
}

}  // namespace

TEST_F(EntryDialogTest, EveryKindShowsItsRowsAndHandsOverItsParameter)
{
  Global.PairMemoryA = Person("Anna", 2446218.0);
  Global.PairMemoryB = Person("Bert", 2447000.0);
  std::unique_ptr<THorBasis> base = Person("Anna", 2446218.0);
  for (const KindCase& k : Cases()) {
    SCOPED_TRACE("kind " + std::to_string(k.kind));
    // The returned chart is dropped at once, which destroys what the kind before left there, so
    // that it cannot be mistaken for the result of this one.
    Global.Take(gsNew);
    // Kinds 3, 4, 15, 16 and 17 open without a base chart; the others get Anna's, which the test
    // keeps owning through the whole loop.
    Open(k.kind, k.kind == 3 || k.kind == 4 || k.kind == 15 || k.kind == 16 || k.kind == 17 ? nullptr : base.get());
    EXPECT_EQ(D().windowTitle().toStdString(), "DALVOS - " + GetKindLongName(k.kind));
    // Only the Personar disables "Grafik", until the next request.
    EXPECT_EQ(D().btGrafik->isEnabled(), k.kind != 12);
    std::set<std::string> shown;
    for (const char* name : kFields) {
      auto* w = D().findChild<QWidget*>(name);
      ASSERT_NE(w, nullptr) << name;
      // isVisible also needs every parent to be visible, so a field inside a hidden group counts
      // as hidden.
      if (w->isVisible()) shown.insert(name);
    }
    EXPECT_EQ(shown, k.shown);
    ASSERT_NE(Focus(), nullptr);
    EXPECT_EQ(Focus()->objectName().toStdString(), k.first);
    if (k.label) {
      EXPECT_EQ(D().findChild<QLabel*>(k.label)->text().toStdString(), k.labelText);
    }

    // No two visible controls overlap (the frames hold the others).
    std::vector<QWidget*> visible;
    // Direct children share the dialog as parent, so their geometries are in the same coordinates
    // and can be compared. Bevel1 and bvOrt are left out because they enclose other controls.
    for (QWidget* w : D().findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisible() && w != D().Bevel1 && w != D().bvOrt) visible.push_back(w);
    for (size_t i = 0; i < visible.size(); ++i)
      for (size_t j = i + 1; j < visible.size(); ++j)
        EXPECT_FALSE(Overlap(visible[i]->geometry(), visible[j]->geometry()))
            << visible[i]->objectName().toStdString() << " / " << visible[j]->objectName().toStdString();
    if (k.kind == 0 || k.kind == 14 || k.kind == 127) Keep(D(), "entry_kind_" + std::to_string(k.kind) + ".png");

    if (!MakeHoroscope(k.kind)) {
      // No horoscope class of this kind in the model yet: the rows only.
      Key(Qt::Key_Escape);
      continue;
    }
    k.enter(*this, D());
    Deliver();
    Key(Qt::Key_F2, Qt::AltModifier);
    ASSERT_FALSE(D().isVisible());
    ASSERT_NE(Handed(), nullptr);
    // Kind 27 exists as a form of entry only: what it hands over is a chart of kind 0.
    EXPECT_EQ(Handed()->GetKind(), k.kind == 27 ? 0 : k.kind);
    k.check(*Handed(), Parameter()->Main.Entry, D());
  }
}

// A primary direction under Placidus as a user enters it: an age, the key
// and the direction. The chart handed over is of that kind, directed by the
// key's arc: the MC by the arc in right ascension, the Sun to the degree at
// the Sun's share of its semi-arc. Only the key is kept for the next entry;
// the direction setting belongs to "Primär-Kühr" alone.
TEST_F(EntryDialogTest, PrimaryDirectionUnderPlacidusIsEnteredAndDirected)
{
  std::unique_ptr<THorBasis> base = Person("Anna", 2446218.0);
  // Read before the dialog opens, so the last line can prove the setting unchanged whatever its
  // value was.
  const int8_t primaryDirection = Parameter()->Main.Entry.PrimaryDirection;
  Open(34, base.get());
  EXPECT_EQ(D().windowTitle().toStdString(), "DALVOS - Primär-Placidus");
  Type(D().edDatum, "30");
  Select(D().edZeitzone, "1 Grad pro Jahr");
  Select(D().cbZeitzone2, "regressiv");
  Key(Qt::Key_F2, Qt::AltModifier);
  ASSERT_FALSE(D().isVisible());
  auto* h = dynamic_cast<THorPrimaerPlacidus*>(Handed());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetKind(), 34);
  EXPECT_EQ(h->GetKey(), 2u);
  EXPECT_EQ(h->GetDirection(), -1);
  EXPECT_NEAR(h->GetBirthTime().GetJulianDay(), 2446218.0, 1e-9);

  // Age 30 at one degree per year gives 30 degrees, and "regressiv" makes it -30.
  const double arc = -30;
  const double sun = h->PlanetLongitude(1);
  EXPECT_NEAR(h->GetArc(), arc, 1e-9);
  const double ramc = base->GetTime().LocalSiderealTime(base->GetOrt().GetLongitude());
  const double t = base->GetTime().GetCenturies();
  double ra = 0, decl = 0;
  EclipticToRaDecl(h->HouseCusp(10), 0, t, ra, decl);
  // NormRange keeps the difference from failing at the turn of the circle: 350 against -10 gives
  // 360, which becomes 0.
  EXPECT_NEAR(NormRange(ra - (ramc + arc), -180, 180), 0, 1e-9);
  const double phi = base->GetOrt().GetLatitude();
  const double natal = mundane::Position(TMundaneMeasure::SemiArc,
                                         mundane::Equatorial(base->PlanetLongitude(1), base->GetLatitude(1), t), phi, ramc);
  // Same latitude as for the natal position, but with the meridian moved by the arc and the
  // directed Sun taken on the ecliptic. If both positions agree, the Sun has kept its share of the
  // semi-arc.
  const double turned = mundane::Position(TMundaneMeasure::SemiArc, mundane::Equatorial(sun, 0, t), phi, ramc + arc);
  EXPECT_NEAR(NormRange(turned - natal, -180, 180), 0, 1e-6);

  EXPECT_EQ(Parameter()->Main.Entry.PrimaryKey, 2);
  EXPECT_EQ(Parameter()->Main.Entry.PrimaryDirection, primaryDirection);
}

namespace {

// Stands in for the file window and passes on the open file; the other methods do nothing or
// return an empty answer. It does not own the file, which must outlive it.
class TFakeFileWindow : public IFileWindow {
public:
  explicit TFakeFileWindow(CHorDatei* file) : File(file) {}
  QMdiSubWindow* MdiWindow() override { return nullptr; }
  void Open(const std::string&) override {}
  void SetDatei(std::unique_ptr<CHorDatei>) override {}
  CHorDatei* Datei() override { return File; }
  int GetItemIndex() const override { return -1; }
  void SetItemIndex(int) override {}
  void ResetCurrent() override {}
  void MakeUntitled() override {}
  void FormCloseQuery(bool&) override {}
  CHorDatei* File;
};

// Registers itself as the main window for as long as it lives and clears the registration when
// destroyed. It answers only requests for a file window, so the dialog can find the test's file.
class TFileMainWindow : public IMainWindow {
public:
  explicit TFileMainWindow(IChildWindow* window) : Window(window) { SetMainWindow(this); }
  ~TFileMainWindow() override { SetMainWindow(nullptr); }
  IChildWindow* FindChildWindow(int, int kind) override { return kind == ckFile ? Window : nullptr; }
  IChildWindow* Window;
};

}  // namespace

TEST_F(EntryDialogTest, MultipleKindsTakeTheMarkedRecordsOfTheOpenFile)
{
  const std::string path = Settings.Home.File("gruppe.DAT");
  QFile empty(QString::fromStdString(path));
  // An empty file must exist and be closed before OpenHorDatei is given its path; the records are
  // appended afterwards.
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  std::unique_ptr<CHorDatei> file = OpenHorDatei(path, 0);
  ASSERT_NE(file, nullptr);
  const char* names[] = {"Anna", "Bert", "Carl", "Dora"};
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<THorBasis> h = Person(names[i], 2446218.0 + 400 * i);
    ASSERT_TRUE(file->Append(*h));
  }
  // Records count from 0, so 1 and 3 mark Bert and Dora. The name box must list these two in file
  // order and leave out Anna and Carl.
  file->SetState(1, hsMarked, ssSet);
  file->SetState(3, hsMarked, ssSet);
  TFakeFileWindow window(file.get());
  // Declared last and therefore destroyed first: the registration is gone before the window and
  // the file it leads to.
  TFileMainWindow main(&window);
  for (int kind : {15, 16}) {
    SCOPED_TRACE(kind);
    Global.Take(gsNew);
    Open(kind);
    ASSERT_EQ(D().cbName->count(), 2);
    EXPECT_TRUE(D().cbName->itemText(0).startsWith("Bert")) << D().cbName->itemText(0).toStdString();
    EXPECT_TRUE(D().cbName->itemText(1).startsWith("Dora")) << D().cbName->itemText(1).toStdString();
    Key(Qt::Key_F2, Qt::AltModifier);
    ASSERT_NE(Handed(), nullptr);
    EXPECT_EQ(dynamic_cast<THorPaarBasis&>(*Handed()).MemberListCount(), 2);
  }
}

TEST_F(EntryDialogTest, KindParametersThatCannotBeReadAreKeptOrRefused)
{
  std::unique_ptr<THorBasis> base = Person("Anna", 2446218.0);
  // A degree rate of 0 leaves direction and rate as they were.
  Open(9, base.get());
  // Refers to the chart still under entry, not to one handed over, so the effect of a rejected
  // rate can be seen while the dialog is open.
  auto& grad = dynamic_cast<THorGradDir&>(*EntryHoroscope);
  const int direction = grad.GetDirection();
  const double rate = grad.GetRate();
  Type(D().edZeit, "0");
  Key(Qt::Key_Return);
  EXPECT_EQ(grad.GetDirection(), direction);
  EXPECT_DOUBLE_EQ(grad.GetRate(), rate);
  D().btCancelClick();

  // Multi 3 enables the start degree; a start that is no formula keeps the
  // dialog open on OK, a zodiac position is taken.
  Open(14, base.get());
  Select(D().edZeitzone, "3:Multi 3");
  EXPECT_TRUE(D().edZeit->isEnabled());
  // The variant is stored as soon as it is selected, before the entry is confirmed.
  EXPECT_EQ(Parameter()->Main.Entry.MultiKey, 3);
  Type(D().edZeit, "xx!");
  Key(Qt::Key_F2, Qt::AltModifier);
  EXPECT_TRUE(D().isVisible());
  EXPECT_EQ(Handed(), nullptr);
  Type(D().edZeit, "12Sti30");
  Key(Qt::Key_F2, Qt::AltModifier);
  ASSERT_NE(Handed(), nullptr);
  // Stier is the second sign and begins at 30 degrees, so 12Sti30 is 30 + 12 + 30/60 = 42.5. The
  // setting checked next keeps the text as typed, not this number.
  EXPECT_NEAR(dynamic_cast<THorMulti&>(*Handed()).GetStartDegree(), 42.5, 1e-9);
  EXPECT_EQ(Parameter()->Main.Entry.MultiStart, "12Sti30");

  // An unreadable clock interval is refused.
  Global.Take(gsNew);
  Open(127);
  Type(D().edZeit, "zehn");
  Key(Qt::Key_F2, Qt::AltModifier);
  EXPECT_TRUE(D().isVisible());
  EXPECT_EQ(Handed(), nullptr);
  D().btCancelClick();
}
