// The harmonic factor ("Harmonic" of GRAFIK.INI) belongs to the harmonic
// charts: after Ctrl+H, every other picture type of the Grafik menu draws the
// radix with its houses and axes, as a window that never saw a harmonic; the
// factor stays stored for the next harmonic chart. Driven through the file
// window of the shipped sample, the chart's hot key with the divisor prompt as
// shown, and the main window's menu; a start on a settings file that holds a
// divisor draws its classic chart whole.
#include "chart/chart_small_dialogs.h"
#include "chart/painter_state.h"
#include "core/ini_file.h"
#include "tests/shell/sample_file_fixture.h"

#include <QLineEdit>
#include <QSpinBox>

#include <cmath>
#include <random>

namespace {

constexpr int kAnna = 0;

// The list position of Mars in the settings' planet table.
constexpr int kMarsCode = 5;

double Fold(double degrees)
{
  const double r = std::fmod(degrees, 360.0);
  return r < 0 ? r + 360 : r;
}

double Separation(double a, double b)
{
  const double d = Fold(a - b);
  return std::min(d, 360 - d);
}

// The longitudes the position list shows, by point code (the axes as 12 AC, 13 MC).
std::map<int, double> ListedLongitudes(TGrafForm& chart)
{
  std::map<int, double> found;
  for (const std::string& line : chart.PositionLines())
    if (line.size() >= 2 && line[0] == '\x1a')
      if (const std::optional<double> l = ListedLongitude(line)) found[static_cast<uint8_t>(line[1])] = *l;
  return found;
}

// Where the inner ring's symbols stand in the painted wheel, as longitudes:
// the direction from the wheel's centre, turned by the wheel's rotation.
std::map<int, double> DrawnLongitudes(TGrafForm& chart, double rotation)
{
  std::map<int, double> drawn;
  const CParameter* settings = Parameter();
  for (int i = 0; i < chart.HitList().Count(); ++i) {
    auto* o = dynamic_cast<TGrafPlanObject*>(chart.HitList().Items(i));
    if (!o || o->PointIndex != 1) continue;
    const double direction = std::atan2(o->Item.Y, o->Item.X) * 180 / M_PI;
    drawn[settings->PlanetTable[o->Item.PointIndex]] = Fold(rotation - direction);
  }
  return drawn;
}

class ChartHarmonicTest : public SampleFileTest {
protected:
  // Ctrl+H in the chart; the prompt gets the divisor typed over what it shows.
  void Harmonic(TGrafForm* chart, int divisor, int* shown = nullptr)
  {
    Dialogs->DialogHandlers["TdlgGetInteger"] = [divisor, shown](QObject* object) {
      auto* prompt = qobject_cast<TdlgGetInteger*>(object);
      if (!prompt) return int(mrCancel);
      if (shown) *shown = prompt->seValue->value();
      prompt->seValue->selectAll();
      QTest::keyClicks(prompt->seValue, QString::number(divisor));
      prompt->seValue->interpretText();
      return int(mrOk);
    };
    Activate(chart);
    Key(chart, Qt::Key_H, Qt::ControlModifier);
    Dialogs->DialogHandlers.erase("TdlgGetInteger");
  }
  // The window's picture as a window opened afresh draws it when no harmonic
  // was ever chosen.
  QImage FreshRadixPicture(TGrafForm& chart)
  {
    TDisplaySettings& d = Display();
    const double stored = d.HarmonicDivisor;
    const uint8_t layout = d.Layout;
    d.HarmonicDivisor = 1;
    const QImage picture = FreshViews(chart, Copy(chart.GetChartHoroscope(0))).Picture;
    d.HarmonicDivisor = stored;
    d.Layout = layout;
    return picture;
  }
};

// The picture types of the Grafik menu that are not harmonic charts.
struct TPictureType {
  const char* Item;
  bool Ecliptic;  // the inner ring's symbols stand at their longitudes (not mundane)
};
constexpr TPictureType kNotHarmonic[] = {
    {"menKlassik", true},  {"menMundan", false},  {"menAyanamsa", true}, {"menFixsterne", true},
    {"men90Kreis", true},  {"men30Kreis", true},  {"menXXKreis", true},  {"menHamburger", true},
};

}  // namespace

// Seeded runs of Ctrl+H with a divisor, then a picture type of the menu: the
// wheel is the one of a window that never saw a harmonic, pixel for pixel,
// with each symbol of the inner ring at its radix longitude; the prompt keeps
// offering the stored divisor, and Grafik → Harmonic shows it again.
TEST_F(ChartHarmonicTest, EveryOtherPictureTypeAfterAHarmonicDrawsTheRadix)
{
  IFileWindow* file = nullptr;
  TGrafForm* chart = ChartFromSample(file, kAnna);
  ASSERT_NE(chart, nullptr);
  std::mt19937 random(97);
  std::uniform_int_distribution<int> divisors(2, 360);
  std::uniform_int_distribution<size_t> types(0, std::size(kNotHarmonic) - 1);
  int previous = 1;
  for (int step = 0; step < 12; ++step) {
    const int divisor = step == 0 ? 5 : divisors(random);
    const TPictureType& type = kNotHarmonic[step == 0 ? 0 : types(random)];
    SCOPED_TRACE("step " + std::to_string(step) + ": Ctrl+H " + std::to_string(divisor) + ", " + type.Item);
    int shown = 0;
    Harmonic(chart, divisor, &shown);
    EXPECT_EQ(shown, previous) << "the prompt offers the stored divisor";
    previous = divisor;
    const QImage harmonic = chart->Picture();
    Trigger(chart, type.Item);
    chart->RefreshViews();
    QApplication::processEvents();
    const QImage picture = chart->Picture();
    const double rotation = PainterState().Rotation[0];
    EXPECT_FALSE(picture == harmonic);
    const QImage fresh = FreshRadixPicture(*chart);
    EXPECT_TRUE(picture == fresh) << "the picture of a window that never saw a harmonic";
    if (step == 0) {
      Save(harmonic, "harmonic_5.png");
      Save(picture, "harmonic_then_classic.png");
    }
    if (!type.Ecliptic) continue;
    const std::map<int, double> listed = ListedLongitudes(*chart);
    const std::map<int, double> drawn = DrawnLongitudes(*chart, rotation);
    ASSERT_TRUE(drawn.count(kMarsCode));
    for (const auto& [code, longitude] : drawn) {
      if (!listed.count(code)) continue;
      // Symbols of close points move apart, on the small rings by up to
      // some 15 degrees.
      EXPECT_LT(Separation(longitude, listed.at(code)), 20.0) << "point " << code << " drawn at " << longitude
                                                           << ", listed at " << listed.at(code);
    }
  }
  Trigger(chart, "menHarmonic");
  int shown = 0;
  Harmonic(chart, previous, &shown);
  EXPECT_EQ(shown, previous);
  EXPECT_EQ(Display().Layout, 4);
  EXPECT_DOUBLE_EQ(Display().HarmonicDivisor, previous) << "the divisor stays for the harmonic charts";
}

// With a second horoscope the classic pair is drawn whole after a harmonic
// pair, and the harmonic pair draws the outer ring at the divisor too.
TEST_F(ChartHarmonicTest, ThePairAfterAHarmonicPairIsTheClassicPair)
{
  IFileWindow* file = nullptr;
  TGrafForm* chart = ChartFromSample(file, kAnna);
  ASSERT_NE(chart, nullptr);
  chart->DerivedButton(1)->click();
  QApplication::processEvents();
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  std::mt19937 random(2);
  std::uniform_int_distribution<int> divisors(2, 360);
  for (int step = 0; step < 4; ++step) {
    const int divisor = divisors(random);
    SCOPED_TRACE("Ctrl+H " + std::to_string(divisor));
    Harmonic(chart, divisor);
    EXPECT_EQ(Display().Layout, 11) << "the harmonic pair";
    Trigger(chart, "menKlassik");
    EXPECT_EQ(Display().Layout, 9) << "the classic pair";
    TDisplaySettings& d = Display();
    d.HarmonicDivisor = 1;
    const QImage fresh = FreshViews(*chart, Copy(chart->GetChartHoroscope(0)), Copy(chart->GetChartHoroscope(1))).Picture;
    d.HarmonicDivisor = divisor;
    d.Layout = 9;
    chart->RefreshViews();
    QApplication::processEvents();
    EXPECT_TRUE(chart->Picture() == fresh);
  }
}

namespace {

// Pixels that differ between two pictures of one size.
int Differing(const QImage& a, const QImage& b)
{
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// The sample's first chart as the program shows it after a start on the
// settings file GRAFIK.INI holding a divisor (none: the key is missing).
QImage ClassicChartAtStart(const char* divisor, double& stored)
{
  TempHome home;
  SetProgramArguments({});
  const std::string grafik = home.Path() + "/data/DALVOS/WPARAM/GRAFIK.INI";
  QDir().mkpath(QFileInfo(QString::fromStdString(grafik)).absolutePath());
  {
    TIniFile ini(grafik);
    ini.WriteString("Optionen", "Darstellung", "1");
    if (divisor) ini.WriteString("Optionen", "Harmonic", divisor);
  }
  TScriptedDialogScope dialogs;
  auto form = std::make_unique<TMainForm>();
  const int32_t startJobs = form->TimerJobs().JobWord();
  form->show();
  (void)QTest::qWaitForWindowActive(form.get());
  form->TimerJobs().SetJobWord(startJobs);
  form->Timer1Timer();
  QApplication::processEvents();
  QImage picture;
  if (form->FindChildWindow(fcActiveOrLast, ckFile)) {
    form->Action("menHoroskop")->trigger();
    QApplication::processEvents();
    if (auto* chart = dynamic_cast<TGrafForm*>(form->FindChildWindow(fcActiveOrLast, ckChart))) {
      chart->RefreshViews();
      QApplication::processEvents();
      picture = chart->Picture();
    }
  }
  stored = DisplayStateOf(*Parameter())->Display.HarmonicDivisor;
  form.reset();
  return picture;
}

}  // namespace

// A divisor left in the settings by an earlier harmonic chart, however close
// to 1, takes nothing from the classic chart of the next start.
TEST(ChartHarmonicAtStart, AStoredDivisorLeavesTheClassicChartWhole)
{
  double stored = 0;
  const QImage plain = ClassicChartAtStart(nullptr, stored);
  ASSERT_FALSE(plain.isNull());
  for (const char* divisor : {"1.0001", "5", "360", "2.5"}) {
    SCOPED_TRACE(divisor);
    const QImage picture = ClassicChartAtStart(divisor, stored);
    EXPECT_DOUBLE_EQ(stored, std::stod(divisor)) << "the divisor stays stored";
    EXPECT_EQ(Differing(picture, plain), 0);
  }
}
