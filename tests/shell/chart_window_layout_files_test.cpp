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
  Display().Layout = 1;
  Display().Function = 0;
  TGrafForm* chart = Open(Person("Anna", "Muster"));
  ASSERT_NE(chart, nullptr);
  std::string& file = Parameter()->Main.Layouts.Files[0];
  file = "fehlt";
  chart->RefreshViews();
  QApplication::processEvents();
  const QImage builtIn = chart->Picture();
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
