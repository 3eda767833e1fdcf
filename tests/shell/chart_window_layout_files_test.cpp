// A layout file chosen in the chart's "Grafikdefinition..." dialog whose radii
// or sizes the chart cannot draw (below 0, or far beyond the wheel) is set
// aside with one message that names the file, its section and key; the chart
// is drawn after the built-in layout, every symbol at its place.
#include "chart/chart_settings_dialog.h"
#include "core/data_dirs.h"
#include "tests/shell/chart_window_fixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>

namespace {

class ChartLayoutFileTest : public ChartCommandsTest {
protected:
  static std::string LayoutFolder() { return Parameter()->Folders[dfGrafikdefinitionen]; }
  static void WriteLayout(const std::string& name, const std::string& text)
  {
    QDir().mkpath(QString::fromStdString(LayoutFolder()));
    QFile f(QString::fromStdString(LayoutFolder() + "/" + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
  static std::string& ClassicLayoutFile() { return Parameter()->Main.Layouts.Files[0]; }
  // A radix in the classic layout, drawn after the built-in layout (its file
  // named one that is missing) into builtIn.
  TGrafForm* OpenClassicChart(QImage& builtIn)
  {
    Display().Layout = 1;
    Display().Function = 0;
    TGrafForm* chart = Open(Person("Anna", "Muster"));
    if (!chart) return nullptr;
    ClassicLayoutFile() = "fehlt";
    chart->RefreshViews();
    QApplication::processEvents();
    builtIn = chart->Picture();
    return chart;
  }
  // Alt+Enter, the layout file of that caption on page "Grafikdefinition", OK.
  void ChooseLayoutFile(TGrafForm* chart, const QString& caption)
  {
    bool found = false;
    Dialogs->DialogHandlers["TdlgGrafikParams"] = [caption, &found](QObject* object) {
      auto* d = qobject_cast<TdlgGrafikParams*>(object);
      if (!d) return int(mrCancel);
      for (QAbstractButton* b : d->GrafDefButtons->buttons())
        if (b->text() == caption) {
          found = true;
          b->click();
        }
      d->ReadControls();
      d->OKBtnClick();
      return int(mrOk);
    };
    Key(chart, Qt::Key_Return, Qt::AltModifier);
    Dialogs->DialogHandlers.erase("TdlgGrafikParams");
    QApplication::processEvents();
    EXPECT_TRUE(found) << caption.toStdString() << " is offered";
  }
};

}  // namespace

TEST_F(ChartLayoutFileTest, ARadiusTheChartCannotDrawSetsTheFileAsideWithOneMessage)
{
  struct TCase {
    const char* Section;
    const char* Key;
    const char* Value;
  };
  // Each element as the built-in classic layout has it, one value changed.
  const TCase cases[] = {
      {"PlanetenSaetze", "Striche1", "-186,-195"}, {"PlanetenSaetze", "Symbol1", "-173"},
      {"TierKreise", "Symbol1", "-220"},           {"TierKreise", "FontSizeXY1", "-80,80"},
      {"Kreise", "Kreis1", "30000,1"},            {"HaeuserSysteme", "Striche1", "70,2401"},
      {"Kreise", "Kreis1", "239,-3"},             {"Texte", "Position1", "-2401,0"},
  };
  QImage builtIn;
  TGrafForm* chart = OpenClassicChart(builtIn);
  ASSERT_NE(chart, nullptr);
  std::string& file = ClassicLayoutFile();
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Section) + " " + c.Key + "=" + c.Value);
    const std::string name = "kaputt" + std::to_string(n++);
    WriteLayout(name + ".gdf", std::string("[Global]\nAttribute=[Klassik]\n[") + c.Section + "]\nAnzahl=1\n" +
                                   (std::string(c.Section) == "Texte" ? "Text1=x\n" : "") + c.Key + "=" + c.Value +
                                   "\n");
    Dialogs->Messages.clear();
    ChooseLayoutFile(chart, QString::fromStdString(name).toUpper());
    EXPECT_EQ(QString::fromStdString(file).toUpper().toStdString(), QString::fromStdString(name).toUpper().toStdString());
    chart->resize(chart->size() + QSize(1, 0));
    chart->RefreshViews();
    QApplication::processEvents();
    ASSERT_EQ(Dialogs->Messages.size(), 1u) << "one message, also after the next drawing";
    const std::string& message = Dialogs->Messages[0].Message;
    EXPECT_NE(message.find("Die Grafikdefinition"), std::string::npos) << message;
    EXPECT_NE(message.find(name + ".gdf"), std::string::npos) << message;
    EXPECT_NE(message.find(std::string(c.Key) + " im Abschnitt [" + c.Section + "]"), std::string::npos) << message;
    chart->resize(chart->size() - QSize(1, 0));
    chart->RefreshViews();
    QApplication::processEvents();
    EXPECT_TRUE(chart->Picture() == builtIn) << "the built-in layout, every symbol at its place";
    if (n == 1) Save(chart->Picture(), "layout_file_set_aside.png");
    // Back to the built-in layout for the next file.
    file = "fehlt";
    chart->RefreshViews();
    QApplication::processEvents();
  }
}

// A layout file with a value the chart cannot take as written: a radius far
// beyond the built-in layouts' largest (which would shrink the wheel to a
// dot), one below 0 (which left its circle out without a word), a number
// beyond 32 bits or a text where a number belongs, a count or bound beyond a
// byte, a section written twice. Each is named once with its file, section
// and key, the file is set aside, and the chart is the built-in one.
TEST_F(ChartLayoutFileTest, EachValueTheFileCannotHoldIsNamedAndTheFileSetAside)
{
  struct TCase {
    const char* Body;   // after the section "Global"
    const char* Named;  // in the message
  };
  const TCase cases[] = {
      {"[Kreise]\nAnzahl=1\nKreis1=2400,1\n", "Kreis1 im Abschnitt [Kreise]: 2400,1 liegt außerhalb von 0 bis 1000"},
      {"[Kreise]\nAnzahl=1\nKreis1=-1,1\n", "Kreis1 im Abschnitt [Kreise]: -1,1 liegt außerhalb von 0 bis 1000"},
      {"[Kreise]\nAnzahl=1\nKreis1=4294967535,1\n", "Kreis1 im Abschnitt [Kreise]: 4294967535,1 ist keine ganze Zahl"},
      {"[Kreise]\nAnzahl=1\nKreis1=239,eins\n", "Kreis1 im Abschnitt [Kreise]: 239,eins ist keine ganze Zahl"},
      {"[TierKreise]\nAnzahl=1\nSymbol1=40000\n", "Symbol1 im Abschnitt [TierKreise]: 40000 liegt außerhalb von 0 bis 1000"},
      {"[PlanetenSaetze]\nAnzahl=300\n", "Anzahl im Abschnitt [PlanetenSaetze]: 300 liegt außerhalb von 0 bis 255"},
      {"[Kreise]\nAnzahl=1\nKreis1=239,1\n[Kreise]\nKreis2=200,1\n", "der Abschnitt [Kreise] steht mehrmals"},
      {"[GradStrichKreise]\nAnzahl=1\nStriche1=195,200\nAbstand1=fuenf\n",
       "Abstand1 im Abschnitt [GradStrichKreise]: fuenf ist keine ganze Zahl"},
      {"[GradKreise]\nAnzahl=1\nStriche1=239,200\nAnzMinMax1=3,300\n",
       "AnzMinMax1 im Abschnitt [GradKreise]: 3,300 liegt außerhalb von 0 bis 255"},
      {"[HaeuserSysteme]\nAnzahl=1\nStriche1=70,195\nBeschriftung1=92,5\n",
       "Beschriftung1 im Abschnitt [HaeuserSysteme]: 92,5 ist keine ganze Zahl"},
      {"[Texte]\nAnzahl=1\nPosition1=0,1001\nText1=x\n", "Position1 im Abschnitt [Texte]: 0,1001 liegt außerhalb von -1000 bis 1000"},
      {"[Beschriftung]\nAnzahl=1\nPosition1=100\nOrientierung1=99999\n",
       "Orientierung1 im Abschnitt [Beschriftung]: 99999 liegt außerhalb von -32768 bis 32767"},
      // At the limit the file is drawn as written: no message; one beyond, it
      // is set aside.
      {"[Kreise]\nAnzahl=2\nKreis1=1000,1\nKreis2=239,1\n", nullptr},
      {"[Kreise]\nAnzahl=2\nKreis1=1001,1\nKreis2=239,1\n", "Kreis1 im Abschnitt [Kreise]: 1001,1 liegt außerhalb von 0 bis 1000"},
  };
  QImage builtIn;
  TGrafForm* chart = OpenClassicChart(builtIn);
  ASSERT_NE(chart, nullptr);
  std::string& file = ClassicLayoutFile();
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Body);
    const std::string name = "schad" + std::to_string(n++);
    WriteLayout(name + ".gdf", std::string("[Global]\nAttribute=[Klassik]\n") + c.Body);
    Dialogs->Messages.clear();
    ChooseLayoutFile(chart, QString::fromStdString(name).toUpper());
    chart->resize(chart->size() + QSize(1, 0));
    chart->RefreshViews();
    QApplication::processEvents();
    chart->resize(chart->size() - QSize(1, 0));
    chart->RefreshViews();
    QApplication::processEvents();
    if (n == 1) Save(chart->Picture(), "layout_radius_2400.png");
    if (!c.Named) {
      EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages[0].Message;
      EXPECT_FALSE(chart->Picture() == builtIn) << "the file's own layout";
    } else {
      ASSERT_EQ(Dialogs->Messages.size(), 1u) << "one message, also after the next drawing";
      const std::string& message = Dialogs->Messages[0].Message;
      EXPECT_NE(message.find(name + ".gdf"), std::string::npos) << message;
      EXPECT_NE(message.find(c.Named), std::string::npos) << message;
      EXPECT_NE(message.find("Die Datei wird nicht verwendet"), std::string::npos) << message;
      EXPECT_TRUE(chart->Picture() == builtIn) << "the built-in layout, every symbol at its place";
    }
    file = "fehlt";
    chart->RefreshViews();
    QApplication::processEvents();
  }
}
