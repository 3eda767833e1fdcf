// "Grafikeinstellung" on a chart window: picture types, divisor, rotation,
// symbol size, Test and Cancel; "Grafik-Auswahl" and its columns.
#include "chart/chart_layouts.h"
#include "chart/chart_settings_dialog.h"
#include "chart/graf_form.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "tests/shell/main_form_fixture.h"
#include "tests/core/keep_picture.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Fixture for the chart settings tests. Some tests build the dialog on a chart window and call its
// handlers directly; others register a handler in Dialogs that acts as the user while
// ShowChartSettingsDialog or the menu item runs. Both ways meet in the display settings of Main,
// which the tests set beforehand and inspect afterwards.
class ChartSettingsDialogTest : public MainFormTest {
protected:
  // Hands out a reference, so an assignment in a test changes the very settings the dialog and the
  // chart read.
  TDisplaySettings& Display() { return DisplayStateOf(*Main->Settings())->Display; }
  // Without a pair the second person is null and the chart holds one horoscope. Events are
  // processed before the lookup so that the new window has settled; the tests delete the returned
  // chart themselves.
  TGrafForm* Chart(bool pair = false)
  {
    Main->ShowChartWindow(Person("Anna", "Muster"), pair ? Person("Bert", "Beispiel") : nullptr);
    QApplication::processEvents();
    return dynamic_cast<TGrafForm*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  }
  // Clicks rather than setting the check mark, because setChecked would not emit clicked. A
  // caption that is not found records a failure but lets the test go on.
  static void Pick(TdlgGrafikParams& d, const QString& caption)
  {
    for (QAbstractButton* b : d.HorDarstButtons->buttons())
      if (b->text() == caption) {
        b->click();
        return;
      }
    ADD_FAILURE() << "no item " << caption.toStdString();
  }
  // QLineEdit::setText emits neither textEdited nor editingFinished, so the dialog is told to read
  // its fields explicitly.
  static void Edit(TdlgGrafikParams& d, QLineEdit* edit, const QString& text)
  {
    edit->setText(text);
    d.ReadControls();
  }
  // The names start again at rad0 on each call, so a later call with a larger count rewrites the
  // earlier files and adds the difference. A failed ASSERT_TRUE here leaves only this helper, not
  // the calling test.
  void WriteLayouts(int count)
  {
    const QString folder = QString::fromStdString(Main->Settings()->Folders[dfGrafikdefinitionen]);
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
      QFile f(QDir(folder).filePath(QStringLiteral("rad%1.gdf").arg(i)));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("[Global]\r\nAttribute=[Klassik]\r\n");
    }
  }
};

TEST_F(ChartSettingsDialogTest, FieldsTakeValidValuesAndRefillTheOthers)
{
  TGrafForm* chart = Chart();
  Display().Layout = 2;
  Display().Function = 3;
  TdlgGrafikParams d(chart);
  d.FormShow();
  ASSERT_EQ(d.ItemCaptions().size(), 10);
  // Items count from zero while layouts count from one: layout 2 is item 1.
  EXPECT_EQ(d.SelectedItem(), 1) << "Klassik mit Asp.";

  // "Klassik o.Asp." sets the function 0; another type brings back the one of the showing.
  Pick(d, "Klassik o.Asp.");
  d.TestBtnClick();
  EXPECT_EQ(Display().Layout, 1);
  EXPECT_EQ(Display().Function, 0);
  // The last Test stored function 0, so getting 3 back shows that the dialog keeps the function it
  // was opened with apart from the one in the settings.
  Pick(d, "Mundan");
  d.TestBtnClick();
  EXPECT_EQ(Display().Layout, 7);
  EXPECT_EQ(Display().Function, 3);

  // 12 typed while "XX°-Kreis außen" is chosen moves to "30°-Kreis außen".
  Pick(d, QString::fromUtf8("XX°-Kreis außen"));
  EXPECT_TRUE(d.edTeiler->isEnabled());
  // A divisor of 12 means 360 / 12 = 30 degrees, which has an item of its own. The selection moves
  // there, and the divisor field is locked because that type fixes the value.
  Edit(d, d.edTeiler, "12");
  EXPECT_EQ(d.SelectedItem(), 7);
  EXPECT_FALSE(d.edTeiler->isEnabled());
  EXPECT_EQ(d.Working().DegreeDivisor, 12);

  struct TCase {
    bool Size;
    QString Typed;
    QString Shown;
  };
  Pick(d, "Klassik mit Asp.");
  const QString size = d.edPlanetSize->text();
  const QString horizon = d.cbHorizont->currentText();
  // The rejected entries of a field come before its accepted ones, because they expect the text
  // captured before the loop. The sizes 1 and 8 are accepted, 0.5 and 9 are not; an angle of -5 is
  // refused, while 45 and a caption from the list pass.
  const std::vector<TCase> cases = {
      {true, "0.5", size}, {true, "9", size},  {true, "1", "1"},        {true, "4.5", "4.5"},
      {true, "8", "8"},    {false, "-5", horizon}, {false, "45", "45"}, {false, "MC oben", "MC oben"},
  };
  for (const TCase& c : cases) {
    if (c.Size) Edit(d, d.edPlanetSize, c.Typed);
    else {
      d.cbHorizont->setEditText(c.Typed);
      d.ReadControls();
    }
    EXPECT_EQ(c.Size ? d.edPlanetSize->text() : d.cbHorizont->currentText(), c.Shown) << c.Typed.toStdString();
  }
  // Rotation and symbol size are kept per layout, at an index that has to be looked up from the
  // layout number. The last accepted entries count: "MC oben" is stored as -10 instead of an
  // angle, and the size is 8.
  const size_t index = static_cast<size_t>(GetLayoutSettingsIndex(2));
  EXPECT_EQ(d.Working().Rotation[index], -10);
  EXPECT_DOUBLE_EQ(d.Working().SymbolSize[index], 8);
  // Test had left layout 7 in the settings, so finding 2 again proves that Cancel undoes what Test
  // stored.
  d.CancelBtnClick();
  EXPECT_EQ(Display().Layout, 2);
  EXPECT_EQ(Display().Function, 3);
  delete chart;
}

TEST_F(ChartSettingsDialogTest, TestRedrawsAndCancelRestoresTheSameImage)
{
  TGrafForm* chart = Chart();
  Display().Layout = 1;
  // The layout was changed behind the chart's back, so it is drawn once here. The deep copy keeps
  // the reference image independent of later drawing.
  chart->DrawChart();
  const QImage before = chart->Picture().copy();
  const uint8_t layout = Display().Layout;
  // The handler takes the user's place, and its return value becomes the dialog's result. It
  // captures locals by reference, so it is valid only while this test body runs.
  Dialogs->DialogHandlers["TdlgGrafikParams"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgGrafikParams*>(o);
    d.show();
    QApplication::processEvents();
    Pick(d, "Hamburger");
    d.TestBtn->click();
    EXPECT_EQ(Display().Layout, 3);
    EXPECT_NE(chart->Picture(), before) << "Test draws the new type at once";
    // Pictures are saved only when the environment variable is set; no check depends on them.
    if (const char* dir = getenv("DALVOS_PICTURES")) {
      d.grab().save(QDir(dir).filePath("chart_settings.png"));
      d.Notebook->setCurrentIndex(2);
      QApplication::processEvents();
      d.grab().save(QDir(dir).filePath("chart_settings_more.png"));
    }
    d.CancelBtn->click();
    return d.result();
  };
  EXPECT_EQ(ShowChartSettingsDialog(*chart), mrCancel);
  EXPECT_EQ(Display().Layout, layout);
  EXPECT_EQ(chart->Picture(), before) << "Cancel draws the chart as it was";
  delete chart;
}

TEST_F(ChartSettingsDialogTest, NebeneinanderPutsThePairSideBySide)
{
  TGrafForm* chart = Chart(true);
  ASSERT_EQ(chart->HoroscopeCount(), 2);
  Display().Layout = 9;
  Dialogs->DialogHandlers["TdlgGrafikParams"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgGrafikParams*>(o);
    // With two horoscopes the dialog offers these four types instead of the ten for a single
    // chart.
    EXPECT_EQ(d.ItemCaptions(), (QStringList{"Klassik", "Harmonic", "Hamburger", "Nebeneinander"}));
    Pick(d, "Nebeneinander");
    d.OKBtn->click();
    return d.result();
  };
  EXPECT_EQ(ShowChartSettingsDialog(*chart), mrOk);
  EXPECT_TRUE(chart->SideBySide());
  delete chart;
}

TEST_F(ChartSettingsDialogTest, ADamagedLayoutFileIsNamedAndTheBuiltInLayoutDrawn)
{
  // A layout file edited by hand: the chart-function area's radius is the
  // least integer.
  const QString folder = QString::fromStdString(Main->Settings()->Folders[dfGrafikdefinitionen]);
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath("kaputt.gdf");
  // The radius fits a 32-bit int, but its positive counterpart does not, so negating it would
  // overflow.
  const QByteArray text = "[Global]\r\nAttribute=[Aspekt]\r\nFunktionen=-2147483648,100\r\n";
  {
    // The inner scope closes the file, and so flushes it, before the chart can read it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  TGrafForm* chart = Chart();
  Display().Layout = 2;
  Display().Function = 1;
  // Files is indexed by layout minus one, so entry 1 belongs to layout 2. The test writes no file
  // of this name, and the picture drawn now serves as the built-in reference. Messages are cleared
  // afterwards so that only those about the damaged file are counted.
  Main->Settings()->Main.Layouts.Files[1] = "ohnedat";
  chart->DrawChart();
  const QImage builtIn = chart->Picture().copy();
  QApplication::processEvents();
  Dialogs->Messages.clear();

  Dialogs->DialogHandlers["TdlgGrafikParams"] = [&](QObject* o) {
    auto& d = *qobject_cast<TdlgGrafikParams*>(o);
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.SelectedItem(), 1) << "Klassik mit Asp.";
    bool found = false;
    // The dialog shows the file name without its extension and in capitals: kaputt.gdf appears as
    // KAPUTT, and the settings store that spelling.
    for (QAbstractButton* b : d.GrafDefButtons->buttons())
      if (b->text() == "KAPUTT") {
        b->click();
        found = true;
      }
    EXPECT_TRUE(found) << "the damaged file is offered with the others";
    d.OKBtn->click();
    return d.result();
  };
  chart->EditItem("menGrafikdefinition")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Main->Settings()->Main.Layouts.Files[1], "KAPUTT");
  // This must be an ASSERT, since the next line reads the first message.
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  const std::string message = Dialogs->Messages[0].Message;
  EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
  EXPECT_NE(message.find("Funktionen"), std::string::npos) << message;
  KeepPicture(Dialogs->Messages[0], "damaged_layout_message");
  KeepPicture(*Main, "damaged_layout_chart");
  EXPECT_EQ(chart->Picture(), builtIn) << "the chart is the built-in layout's";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), text) << "the file stays as it is";

  // Drawn again, the chart says it no more.
  chart->DrawChart();
  QApplication::processEvents();
  EXPECT_EQ(Dialogs->Messages.size(), 1u);
  delete chart;
}

TEST_F(ChartSettingsDialogTest, LayoutFilesGoIntoTwoColumnsFromSix)
{
  // The folder may already hold layouts of this kind: top it up to five.
  std::vector<std::string> present;
  int index = -1;
  ListLayoutFiles(1, "", present, index);
  // With more than five files present the counts below could not be reached. With two present, for
  // example, the first call writes rad0 to rad2 for five files; the second rewrites those and adds
  // rad3 for six.
  ASSERT_LE(present.size(), 5u);
  WriteLayouts(5 - static_cast<int>(present.size()));
  TdlgGrafdefinition chooser;
  chooser.Layout = 1;
  chooser.FormShow();
  EXPECT_EQ(chooser.Buttons->buttons().size(), 5);
  EXPECT_EQ(chooser.Columns(), 1);
  WriteLayouts(6 - static_cast<int>(present.size()));
  chooser.FormShow();
  EXPECT_EQ(chooser.Buttons->buttons().size(), 6);
  EXPECT_EQ(chooser.Columns(), 2);
  chooser.Buttons->button(4)->click();
  EXPECT_EQ(QString::fromStdString(chooser.Chosen()), chooser.Buttons->button(4)->text());

  TGrafForm* chart = Chart();
  Display().Layout = 1;
  TdlgGrafikParams d(chart);
  d.FormShow();
  EXPECT_EQ(d.LayoutFileColumns(), 2);
  EXPECT_EQ(d.LayoutFileCaptions().size(), 6);
  QAbstractButton* third = d.GrafDefButtons->button(2);
  // Clicking a button that is already checked would change nothing, so the fourth is taken if the
  // third is the current choice. Layout 1 stores its file in entry 0.
  if (third->isChecked()) third = d.GrafDefButtons->button(3);
  third->click();
  d.OKBtnClick();
  EXPECT_EQ(QString::fromStdString(Main->Settings()->Main.Layouts.Files[0]), third->text());
  delete chart;
}

}  // namespace
