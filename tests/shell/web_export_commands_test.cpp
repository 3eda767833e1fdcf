// The web page and web list of a horoscope file, started from the hidden
// items of the main window with the settings dialog scripted, the pictures
// made by the real chart window; and the page as a browser shows it.
#include "core/codepage.h"
#include "core/ini_file.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/settings_main.h"
#include "disk_full.h"
#include "output/web_page.h"
#include "tests/shell/main_form_fixture.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <functional>

namespace {

const char* const kHostile = "<script>alert(1)</script> & \"Eva\"";

class WebExportTest : public MainFormTest {
protected:
  // A data file of the horoscopes in a fake file window.
  TFakeFile* FileWith(const std::string& path, std::vector<std::unique_ptr<THorBasis>> people,
                      const std::vector<std::string>& notes = {})
  {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    auto file = OpenHorDatei(path, 1);
    EXPECT_NE(file, nullptr);
    for (auto& h : people) file->Append(*h);
    for (size_t n = 0; n < notes.size(); ++n)
      if (!notes[n].empty()) file->StoreNotes(static_cast<int>(n), notes[n], nullptr);
    auto* w = Add<TFakeFile>("Datei : " + QFileInfo(QString::fromStdString(path)).baseName());
    w->File = std::move(file);
    return w;
  }
  static std::unique_ptr<THorBasis> At(const std::string& first, const std::string& last, double jd)
  {
    auto h = Person(first, last);
    h->GetTime().SetJulianDay(jd);
    return h;
  }
  // The settings dialog answers OK after the edit, or Cancel.
  void Configure(std::function<void(TdlgHtmlKonfig&)> edit, int answer = mrOk)
  {
    Dialogs->DialogHandlers["TdlgHtmlKonfig"] = [this, edit, answer](QObject* d) {
      auto* dialog = qobject_cast<TdlgHtmlKonfig*>(d);
      ++ConfigShown;
      if (dialog && edit) edit(*dialog);
      return answer;
    };
  }
  static std::string Read(const std::string& path)
  {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? Win1252ToUtf8(f.readAll().toStdString()) : std::string("<missing>");
  }
  static bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }
  // A chart picture that an earlier export made: a GIF of one pixel.
  static void EarlierPicture(const std::string& path)
  {
    static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04,
                                        0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                                        0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(gif), sizeof gif);
  }
  IChartWindow* OpenChart()
  {
    Main->ShowChartWindow(Person("Anna", "Vorher"), nullptr);
    QApplication::processEvents();
    return dynamic_cast<IChartWindow*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  }

  int ConfigShown = 0;
};

}  // namespace

TEST_F(WebExportTest, ItemsAreHiddenAndNeedAFileWindow)
{
  for (const char* item : {"MakeHtm1", "WebListe1"}) {
    EXPECT_FALSE(Main->Action(item)->isVisible()) << item;
    Configure(nullptr);
    Main->Action(item)->trigger();
    EXPECT_EQ(ConfigShown, 0) << item << ": no file window, no dialog";
  }
}

// The web page's settings dialog, as the (hidden) items show it, is of the
// one size its fields ask for: a window the user cannot resize, under which
// a window manager draws no resize bar; the paths fit their fields.
TEST_F(WebExportTest, TheSettingsDialogIsOfFixedSize)
{
  std::vector<std::unique_ptr<THorBasis>> people;
  people.push_back(At("Eva", "Eins", 2451545.25));
  FileWith(Home.File("daten/KUNDEN.DAT"), std::move(people));
  for (const char* item : {"MakeHtm1", "WebListe1"}) {
    Configure(
        [item](TdlgHtmlKonfig& d) {
          d.show();
          QApplication::processEvents();
          if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
            d.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString("web_settings_%1.png").arg(item)));
          EXPECT_EQ(d.minimumSize(), d.maximumSize()) << item << ": the user can resize it";
          EXPECT_EQ(d.size(), d.minimumSize()) << item;
          for (QLineEdit* e : {d.edDatei, d.edCsvGer, d.edCsvEng, d.edCsvPath})
            EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(e->text()) + 8)
                << item << ": " << e->objectName().toStdString() << " shows all of " << e->text().toStdString();
          EXPECT_TRUE(d.rect().contains(d.findChild<QDialogButtonBox*>()->geometry())) << item;
          d.hide();
        },
        mrCancel);
    Main->Action(item)->trigger();
    EXPECT_EQ(ConfigShown, 1) << item;
    ConfigShown = 0;
  }
}

TEST_F(WebExportTest, WebPageRowsEscapeEveryTextAndTheSettingsAreKeptBesideTheMainIni)
{
  std::vector<std::unique_ptr<THorBasis>> people;
  people.push_back(At("Eva", "Ça Été", 2451545.25));
  people[0]->SetSource("Akte <7>");
  people.push_back(At("Kurt", "Kurz", 2451600.5));
  people[1]->SetNotiz("<b>fett</b>");
  auto* w = FileWith(Home.File("daten/KUNDEN.DAT"), std::move(people),
                     {"Zeile eins http://example.org/a?b=1&c=2 weiter\r\n<!-- #IfDef german -->\r\nDeutsch\\<i>"});
  (void)w;
  // The dialog's first show: the defaults for base name KUNDEN.
  Configure([](TdlgHtmlKonfig& d) {
    EXPECT_EQ(d.edDatei->text(), "KUNDEN");
    EXPECT_TRUE(d.edDatei->isReadOnly());
    EXPECT_EQ(d.edTitel->text(), "Aktuelle Daten");
    EXPECT_EQ(d.edHtmlName->text(), "kunden") << "the file-name part in lower case";
    EXPECT_EQ(d.edGifName->text(), "pde--");
    EXPECT_TRUE(d.ckGifText->isChecked() && d.ckDeutsch->isChecked() && d.ckEnglisch->isChecked() &&
                d.ckHttpExpand->isChecked());
    EXPECT_TRUE(d.ckFlagGifs->isChecked()) << "a missing option key switches all five on";
    EXPECT_FALSE(d.ckGifCreate->isEnabled()) << "no chart window";
    EXPECT_TRUE(d.edCsvGer->text().startsWith("<name>.htm,"));
    if (qEnvironmentVariableIsSet("DALVOS_CHART_PNG")) {
      d.show();
      d.grab().save(qEnvironmentVariable("DALVOS_CHART_PNG") + "/html-konfig.png");
      d.hide();
    }
    d.edTitel->setText("Kunden|Clients");
    d.edHtmlName->setText("Seiten/Kunden");
    d.ckEnglisch->setChecked(false);
  });
  QDir().mkpath(QString::fromStdString(Home.File("daten/Seiten")));
  EarlierPicture(Home.File("daten/pde--0.gif"));
  Main->Action("MakeHtm1")->trigger();
  ASSERT_EQ(ConfigShown, 1);
  EXPECT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages[0].Message;

  const std::string page = Read(Home.File("daten/Seiten/kunden.htm"));
  ASSERT_NE(page, "<missing>");
  // One language: the whole title, "|" included.
  EXPECT_NE(page.find("<title>DALVOS-Kunden|Clients</title>\r\n"), std::string::npos) << page;
  EXPECT_NE(page.find("<h1>DALVOS-Kunden|Clients</h1>\r\n"), std::string::npos);
  EXPECT_NE(page.find("<body bgcolor=\"#F0F0C1\">\r\n"), std::string::npos);
  EXPECT_NE(page.find("<table border=1 cellpadding=6 width=95%>\r\n"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"../pde--0.gif\" alt=\"Horoskop Eva &#199;a &#201;t&eacute;\""),
            std::string::npos)
      << "é by name, Ç by number; " << page;
  EXPECT_NE(page.find("<B><a name=\"h1\">Kurt Kurz</a></B><br>"), std::string::npos);
  EXPECT_NE(page.find("Quelle/Referenz: Akte &lt;7&gt;<br>"), std::string::npos);
  EXPECT_EQ(page.find("Src/Ref."), std::string::npos);
  EXPECT_NE(page.find("<a href=\"http://example.org/a?b=1&amp;c=2\">example.org/a?b=1&amp;c=2</a>"),
            std::string::npos);
  EXPECT_NE(page.find("\r\n<!-- #IfDef german -->\r\n"), std::string::npos) << "a marker passes unchanged";
  EXPECT_NE(page.find("Deutsch&lt;i&gt;"), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;fett&lt;/b&gt;\r\n\r\n</td></tr>"), std::string::npos) << "the short note";
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("</table>\r\n</body>\r\n</html>\r\n"), std::string::npos);

  TIniFile ini(HtmlConfigFileName());
  EXPECT_EQ(QFileInfo(QString::fromStdString(HtmlConfigFileName())).absolutePath(),
            QFileInfo(QString::fromStdString(MainIniFileName())).absolutePath());
  EXPECT_EQ(ini.ReadString("Dateien", "KUNDEN-Titel", ""), "Kunden|Clients");
  EXPECT_EQ(ini.ReadString("Dateien", "KUNDEN-HtmlName", ""), "Seiten/kunden");
  EXPECT_EQ(ini.ReadInteger("Dateien", "KUNDEN-GifOptionen", 0), 1 + 4 + 16 + 32);

  // Both languages: the title and heading in blocks; the next show reads the keys.
  Configure([](TdlgHtmlKonfig& d) {
    EXPECT_EQ(d.edTitel->text(), "Kunden|Clients");
    EXPECT_FALSE(d.ckEnglisch->isChecked());
    d.ckEnglisch->setChecked(true);
    d.ckGifText->setChecked(false);
  });
  Main->Action("MakeHtm1")->trigger();
  const std::string both = Read(Home.File("daten/Seiten/kunden.htm"));
  EXPECT_NE(both.find("<!-- #IfDef german -->\r\n<title>DALVOS-Kunden</title>\r\n<!-- #else -->\r\n"
                      "<title>DALVOS-Clients</title>\r\n<!-- #endif -->\r\n"),
            std::string::npos)
      << both;
  EXPECT_NE(both.find("<!-- #IfDef german -->\r\n<h1>Kunden</h1>\r\n<!-- #else -->\r\n<h1>Clients</h1>\r\n"),
            std::string::npos);
  EXPECT_NE(both.find("<!-- #IfDef german -->\r\nQuelle/Referenz: Akte &lt;7&gt;<br>\r\n<!-- #else -->\r\n"
                      "Src/Ref.: Akte &lt;7&gt;<br>\r\n<!-- #endif -->"),
            std::string::npos);
  EXPECT_EQ(both.find("<img"), std::string::npos) << "without GIFs vorsehen";
  EXPECT_NE(both.find("<tr><td valign=top>\r\n<B><a name=\"h0\">"), std::string::npos);

  // Cancel writes nothing.
  QFile::remove(QString::fromStdString(Home.File("daten/Seiten/kunden.htm")));
  Configure(nullptr, mrCancel);
  Main->Action("MakeHtm1")->trigger();
  EXPECT_FALSE(Exists(Home.File("daten/Seiten/kunden.htm")));

  // A page that cannot be created is reported and ends the export.
  Configure([](TdlgHtmlKonfig& d) { d.edHtmlName->setText("fehlt/kunden"); });
  Main->Action("MakeHtm1")->trigger();
  ASSERT_EQ(Dialogs->Messages.size(), 1u);
  EXPECT_NE(Dialogs->Messages[0].Message.find("fehlt/kunden.htm"), std::string::npos);
}

// A web page written over an older one on a full disk: the older page and
// the export settings stay as they were byte for byte, and the user is told.
TEST_F(WebExportTest, FullDiskKeepsTheOlderPageAndTheSettings)
{
  std::vector<std::unique_ptr<THorBasis>> people;
  for (int i = 0; i < 40; ++i) people.push_back(At("Vorname" + std::to_string(i), "Name", 2451545.25 + i));
  FileWith(Home.File("daten/VOLL.DAT"), std::move(people));
  Configure([](TdlgHtmlKonfig& d) { d.edTitel->setText("Erste"); });
  Main->Action("MakeHtm1")->trigger();
  const std::string page = Home.File("daten/voll.htm");
  const std::string oldPage = ReadBytes(page);
  const std::string oldSettings = ReadBytes(HtmlConfigFileName());
  ASSERT_GT(oldPage.size(), 4000u);
  ASSERT_TRUE(Dialogs->Messages.empty());
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    Dialogs->Messages.clear();
    Configure([room](TdlgHtmlKonfig& d) { d.edTitel->setText(QString("Zweite %1").arg(room)); });
    {
      TDiskFull disk(room);
      Main->Action("MakeHtm1")->trigger();
    }
    const std::string nowPage = ReadBytes(page);
    const std::string nowSettings = ReadBytes(HtmlConfigFileName());
    // The new page is longer than the old one by its title.
    if (room < static_cast<int64_t>(oldPage.size())) { EXPECT_TRUE(nowPage == oldPage); }
    EXPECT_TRUE(nowSettings == oldSettings || TIniFile(HtmlConfigFileName()).ReadString(
                                                     "Dateien", "VOLL-Titel", "") == "Zweite " + std::to_string(room));
    if (nowPage.find("Zweite " + std::to_string(room)) != std::string::npos) {
      EXPECT_NE(nowPage.find("</html>\r\n"), std::string::npos);
      EXPECT_TRUE(Dialogs->Messages.empty());
      continue;
    }
    EXPECT_TRUE(nowPage == oldPage) << nowPage.size() << " bytes";
    ASSERT_FALSE(Dialogs->Messages.empty());
    const std::string& last = Dialogs->Messages.back().Message;
    EXPECT_EQ(last, "Datei " + page + " kann nicht geschrieben werden: " + NoSpaceText());
    if (nowSettings == oldSettings) {
      // The settings went first and were refused, too.
      ASSERT_EQ(Dialogs->Messages.size(), 2u);
      EXPECT_EQ(Dialogs->Messages[0].Message,
                "Die Datei \"" + HtmlConfigFileName() + "\" kann nicht geschrieben werden:\n" + NoSpaceText());
    }
  }
}

TEST_F(WebExportTest, EqualRecordsShareOnePictureMadeOnce)
{
  std::vector<std::unique_ptr<THorBasis>> people;
  people.push_back(At("Ida", "Eins", 2451545.25));
  people.push_back(At("Ida", "Zwilling", 2451545.25));
  people.push_back(At("Ole", "Drei", 2451700.25));
  FileWith(Home.File("web/ZWILLINGE.DAT"), std::move(people));
  IChartWindow* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  Main->Settings()->Main.Page.User = "Erika Muster";
  Configure([](TdlgHtmlKonfig& d) {
    EXPECT_TRUE(d.ckGifCreate->isEnabled());
    EXPECT_FALSE(d.ckGifCreate->isChecked()) << "not stored, off at each show";
    d.ckGifCreate->setChecked(true);
    d.edGifName->setText("bilder/Z");
  });
  QDir().mkpath(QString::fromStdString(Home.File("web/bilder")));
  // The first picture's file time tells whether it was made twice.
  Main->Action("MakeHtm1")->trigger();
  EXPECT_TRUE(Dialogs->Messages.empty());
  const std::string page = Read(Home.File("web/zwillinge.htm"));
  EXPECT_TRUE(Exists(Home.File("web/bilder/z0.gif"))) << "the GIF name's file-name part in lower case";
  EXPECT_FALSE(Exists(Home.File("web/bilder/z1.gif"))) << "the twin has no picture of its own";
  EXPECT_TRUE(Exists(Home.File("web/bilder/z2.gif")));
  const auto at = [&](const std::string& what) { return page.find(what); };
  const size_t first = at("<img src=\"bilder/z0.gif\" alt=\"Horoskop Ida Eins\"");
  const size_t twin = at("<img src=\"bilder/z0.gif\" alt=\"Horoskop Ida Zwilling\"");
  const size_t third = at("<img src=\"bilder/z2.gif\" alt=\"Horoskop Ole Drei\"");
  EXPECT_NE(first, std::string::npos) << page;
  EXPECT_NE(twin, std::string::npos);
  EXPECT_NE(third, std::string::npos);
  EXPECT_EQ(chart->GetChartHoroscope(0)->DisplayName(), "Anna Vorher") << "the chart window shows its own again";
  EXPECT_TRUE(QDir(QString::fromStdString(Home.File("web/bilder"))).entryList({"*.wmf", "*.bmp"}).isEmpty());
}

// The web page's picture shows the whole wheel, whatever the chart window
// shows: read as a browser reads the GIF, its outermost pixels are the
// chart's background, but where the label and logo (top right) and the
// credit line (bottom) lie over it; the layouts whose rim is a circle reach
// near all four sides.
TEST_F(WebExportTest, ThePicturesShowTheWholeWheel)
{
  struct TCase {
    int Layout;
    bool Pair, SideBySide;
  };
  std::vector<TCase> cases;
  for (int layout = 1; layout <= 14; ++layout) cases.push_back({layout, false, false});
  cases.push_back({3, true, false});
  cases.push_back({4, true, false});
  cases.push_back({4, true, true});
  const int32_t background = DisplayStateOf(*Parameter())->Colours.Slots[41];
  const QRgb paper = qRgb(background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF);
  for (const TCase& c : cases) {
    const std::string name = std::to_string(c.Layout) + (c.Pair ? "_pair" : "") + (c.SideBySide ? "_side" : "");
    SCOPED_TRACE(name);
    DisplayStateOf(*Parameter())->Display.Layout = static_cast<uint8_t>(c.Layout);
    std::vector<std::unique_ptr<THorBasis>> people;
    people.push_back(At("Ida", "Eins", 2451545.25));
    const std::string folder = "web" + name;
    TFakeFile* file = FileWith(Home.File(folder + "/RAD.DAT"), std::move(people));
    Main->ShowChartWindow(Person("Anna", "Vorher"), c.Pair ? Person("Bert", "Vorher") : nullptr);
    QApplication::processEvents();
    IChartWindow* chart = dynamic_cast<IChartWindow*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
    ASSERT_NE(chart, nullptr);
    if (c.SideBySide) chart->SetSideBySide(true);
    Configure([](TdlgHtmlKonfig& d) {
      d.ckGifCreate->setChecked(true);
      d.edGifName->setText("R");
    });
    Main->Action("MakeHtm1")->trigger();
    EXPECT_TRUE(Dialogs->Messages.empty());
    const QImage gif(QString::fromStdString(Home.File(folder + "/r0.gif")));
    ASSERT_EQ(gif.size(), QSize(250, 250));
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
      gif.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromStdString("web_picture_" + name + ".png")));
    const QRect label(140, 0, 110, 36), credit(0, 238, 250, 12);
    int cut = 0;
    for (int i = 0; i < 250; ++i)
      for (const QPoint p : {QPoint(i, 0), QPoint(i, 249), QPoint(0, i), QPoint(249, i)})
        if (!label.contains(p) && !credit.contains(p) && gif.pixel(p) != paper) ++cut;
    EXPECT_EQ(cut, 0) << "the wheel ends inside the picture";
    if (!c.Pair && (c.Layout == 1 || c.Layout == 2 || c.Layout == 8 || c.Layout == 14)) {
      auto ink = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
          for (int x = r.left(); x <= r.right(); ++x) n += gif.pixel(x, y) != paper;
        return n;
      };
      EXPECT_GT(ink(QRect(1, 115, 6, 20)), 0) << "the rim on the left";
      EXPECT_GT(ink(QRect(243, 115, 6, 20)), 0) << "on the right";
      EXPECT_GT(ink(QRect(115, 1, 20, 6)), 0) << "at the top";
      EXPECT_GT(ink(QRect(115, 243, 20, 6)), 0) << "at the bottom";
    }
    chart->MdiWindow()->close();
    file->close();
    // The closed windows go now, as the event loop lets them go between two
    // user actions; else the next case's export could find this case's file.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
}

TEST_F(WebExportTest, WebListFillsTwoColumnsAndWritesAPagePerTarget)
{
  // Targets: "ab-stamm.DAT" beside the index (named without folder, or
  // with a folder that does not exist), "Cd.DAT" in a subfolder, and one
  // missing.
  const std::string dir = Home.File("liste/");
  QDir().mkpath(QString::fromStdString(dir + "andere"));
  {
    std::vector<std::unique_ptr<THorBasis>> a;
    a.push_back(At("Adam", "Stamm", 2451545.25));
    auto f = OpenHorDatei(dir + "ab-stamm.DAT", 1);
    for (auto& h : a) f->Append(*h);
    f->StoreNotes(0, "Vater", nullptr);
    ASSERT_TRUE(f->Save());
    auto g = OpenHorDatei(dir + "andere/Cd.DAT", 1);
    auto c = At("Cora", "Dorn", 2451600.25);
    g->Append(*c);
    ASSERT_TRUE(g->Save());
  }
  std::vector<std::unique_ptr<THorBasis>> index;
  const char* names[] = {"Null", "Eins", "Zwei", "Drei", "Vier"};
  const std::string targets[] = {"ab-stamm.DAT", "andere/Cd.DAT", "fehlt.DAT", "ab-stamm.DAT", "x\\ab-stamm.DAT"};
  for (int n = 0; n < 5; ++n) {
    index.push_back(At("Liste", names[n], 2451545.25 + n));
    index.back()->SetNotiz(targets[n]);
  }
  index[1]->SetNames("Cora & \"Co\"", "<Dorn>");
  // The notes begin with the short note.
  FileWith(dir + "INDEX.DAT", std::move(index), {"", "", "", "", "x\\ab-stamm.DAT\r\nText\r\nDE"});
  {
    TIniFile ini(HtmlConfigFileName());
    ini.WriteString("General", "DE", "<img src=\"de.gif\">");
    ini.UpdateFile();
  }
  Configure([](TdlgHtmlKonfig& d) {
    d.edGifName->setText("p<1><2>-");
    d.ckFlagGifs->setChecked(true);
    d.edCsvGer->setText("<NAME>.htm,<name>");
    d.edCsvEng->setText("english/<name>.htm");
    d.edHtmlName->setText("seiten/index");
  });
  QDir().mkpath(QString::fromStdString(dir + "seiten"));
  EarlierPicture(dir + "pab-0.gif");
  EarlierPicture(dir + "andere/pcd-0.gif");
  Main->Action("WebListe1")->trigger();
  EXPECT_TRUE(Dialogs->Messages.empty());

  const std::string list = Read(dir + "seiten/INDEX.htm");
  ASSERT_NE(list, "<missing>");
  EXPECT_NE(list.find("<table border=0 cellpadding=2 width=95%>\r\n"), std::string::npos);
  const std::string transp = "<img src=\"transp.gif\" width=\"18\" height=\"12\">&nbsp;";
  const std::string cell[] = {
      "<td>" + transp + "<B><a href=\"ab-stamm.htm\">Liste Null</a></B></td>\r\n",
      "<td>" + transp + "<B><a href=\"cd.htm\">Cora &amp; &quot;Co&quot; &lt;Dorn&gt;</a></B></td>\r\n",
      "<td>" + transp + "<B>Liste Zwei</B></td>\r\n",
      "<td>" + transp + "<B><a href=\"ab-stamm.htm\">Liste Drei</a></B></td>\r\n",
      "<td><img src=\"de.gif\"><B><a href=\"ab-stamm.htm\">Liste Vier</a></B></td>\r\n",
  };
  // Left column 0, 1, 2; right column 3, 4 and an empty cell.
  const std::string rows = "<tr>\r\n" + cell[0] + cell[3] + "</tr>\r\n<tr>\r\n" + cell[1] + cell[4] +
                           "</tr>\r\n<tr>\r\n" + cell[2] + "<td>&nbsp;</td>\r\n</tr>\r\n</table>";
  EXPECT_NE(list.find(rows), std::string::npos) << list;

  // No CSV path: the HTML name's folder. Rows in the order the list asks for them.
  const std::string ab = "ab-stamm.htm,ab-stamm\r\nenglish/ab-stamm.htm\r\n";
  EXPECT_EQ(Read(dir + "seiten/INDEX.csv"), ab + ab + "cd.htm,cd\r\nenglish/cd.htm\r\n" + ab);

  const std::string target = Read(dir + "seiten/ab-stamm.htm");
  EXPECT_NE(target.find("<title>DALVOS-Liste Vier</title>"), std::string::npos)
      << "bilingual title from the display name; " << target.substr(0, 300);
  EXPECT_NE(target.find("<img src=\"../pab-0.gif\" alt=\"Horoskop Adam Stamm\""), std::string::npos)
      << "<1><2> from the target's name";
  EXPECT_NE(target.find("Vater"), std::string::npos) << "the target's notes";
  const std::string cd = Read(dir + "seiten/cd.htm");
  EXPECT_NE(cd.find("<img src=\"../andere/pcd-0.gif\""), std::string::npos);
  EXPECT_NE(cd.find("<title>DALVOS-Cora &amp; &quot;Co&quot; &lt;Dorn&gt;</title>"), std::string::npos);
  EXPECT_EQ(WebSettings().GifName, "p<1><2>-") << "restored after each target";
}

namespace {

// Headless Chromium on a page: one browser start per call, with a profile
// folder of its own; a missing browser fails the test.
QByteArray RunChromium(const QString& profile, const QStringList& arguments)
{
  const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  EXPECT_FALSE(chromium.isEmpty()) << "chromium is not installed";
  if (chromium.isEmpty()) return {};
  QStringList args = {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                      QStringLiteral("--user-data-dir=") + profile};
  // The browser's sandbox refuses to start as root.
  if (geteuid() == 0) args << QStringLiteral("--no-sandbox");
  QProcess p;
  p.start(chromium, args + arguments);
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished(5000);
    ADD_FAILURE() << "chromium did not finish";
    return {};
  }
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().right(2000).toStdString();
  return p.readAllStandardOutput();
}

// What the browser makes of the pictures of pages that lie in one folder: a
// page of frames counts them and names those it could not load, as
// "images N broken [page: src, ...]".
QString PictureReport(const QString& folder, const QStringList& pages)
{
  std::string checker = "<html><body><script>\nconst bad = []; let images = 0, left = " +
                        std::to_string(pages.size()) + ";\n";
  for (const QString& name : pages)
    checker += "{ const f = document.createElement('iframe'); f.src = '" + name.toStdString() +
               "'; f.onload = () => { for (const i of f.contentDocument.images) { ++images;"
               " if (!(i.complete && i.naturalWidth > 0)) bad.push('" + name.toStdString() +
               ": ' + i.getAttribute('src')); }"
               " if (--left == 0) { const r = document.createElement('pre'); r.id = 'result';"
               " r.textContent = 'images ' + images + ' broken [' + bad.join(', ') + ']';"
               " document.body.appendChild(r); } }; document.body.appendChild(f); }\n";
  checker += "</script></body></html>\n";
  const QString checkPage = QDir(folder).filePath("check.html");
  QFile f(checkPage);
  if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("no check page");
  f.write(checker.data(), static_cast<qint64>(checker.size()));
  f.close();
  QTemporaryDir profile;
  return QString::fromUtf8(RunChromium(profile.filePath("dom"), {"--allow-file-access-from-files", "--dump-dom",
                                                                   QUrl::fromLocalFile(checkPage).toString()}));
}

// Where the picture lies in the screenshot: the offset at which a grid of
// its pixels matches, or (-1, -1).
QPoint FindPicture(const QImage& shot, const QImage& picture)
{
  const QRgb corner = picture.pixel(0, 0);
  for (int y = 0; y + picture.height() <= shot.height(); ++y)
    for (int x = 0; x + picture.width() <= shot.width(); ++x) {
      if (shot.pixel(x, y) != corner) continue;
      int same = 0, all = 0;
      for (int j = 0; j < picture.height(); j += 5)
        for (int i = 0; i < picture.width(); i += 5, ++all) same += shot.pixel(x + i, y + j) == picture.pixel(i, j);
      if (same * 100 >= all * 98) return {x, y};
    }
  return {-1, -1};
}

}  // namespace

// The page of a hostile record in a browser: every text stays text, no
// script and no image handler reach the document, and the chart picture
// shows.
TEST_F(WebExportTest, BrowserShowsHostileTextsAsTextAndTheChartPicture)
{
  const std::string site = Home.File("site/");
  QDir().mkpath(QString::fromStdString(site + "grafik"));
  std::vector<std::unique_ptr<THorBasis>> people;
  people.push_back(At("", kHostile, 2451545.25));
  people.push_back(At("Kurt", "Kurz", 2451600.5));
  const std::string comment = "<!--><img src=x onerror=alert(2)>-->";
  auto* w = FileWith(site + "html/GAST.DAT", std::move(people),
                     {"<b>kurz</b>\r\nSiehe http://example.org/eva weiter\r\n<!-- #IfDef german -->\r\n" + comment +
                          "\r\nEnde",
                      "<b>nur kurz</b>"});
  std::unique_ptr<THorBasis> loaded = w->File->GetHoroscope(0);
  ASSERT_EQ(loaded->DisplayName(), kHostile) << "the name as stored";
  loaded.reset();
  ASSERT_NE(OpenChart(), nullptr);
  Configure([&](TdlgHtmlKonfig& d) {
    d.ckGifCreate->setChecked(true);
    d.edGifName->setText(QString::fromStdString(site + "grafik/g"));
  });
  Main->Action("MakeHtm1")->trigger();
  ASSERT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages[0].Message;
  const QString page = QString::fromStdString(site + "html/gast.htm");
  ASSERT_TRUE(QFileInfo::exists(page));
  const QImage gif(QString::fromStdString(site + "grafik/g0.gif"));
  ASSERT_EQ(gif.size(), QSize(250, 250));
  const QString url = QUrl::fromLocalFile(page).toString();

  QTemporaryDir profiles;
  const QString dom = QString::fromUtf8(RunChromium(profiles.filePath("dom"), {"--dump-dom", url}));
  ASSERT_TRUE(dom.contains("<table")) << dom.left(500).toStdString();
  EXPECT_TRUE(dom.contains("&lt;script&gt;alert(1)&lt;/script&gt; &amp; \"Eva\"")) << dom.toStdString();
  EXPECT_FALSE(dom.contains("<script", Qt::CaseInsensitive));
  EXPECT_FALSE(dom.contains(QRegularExpression("<img[^>]*onerror", QRegularExpression::CaseInsensitiveOption)));
  EXPECT_TRUE(dom.contains("&lt;!--&gt;&lt;img src=x onerror=alert(2)&gt;--&gt;")) << "the comment trick as text";
  EXPECT_TRUE(dom.contains("&lt;b&gt;kurz&lt;/b&gt;"));
  EXPECT_TRUE(dom.contains("&lt;b&gt;nur kurz&lt;/b&gt;"));
  EXPECT_FALSE(dom.contains("<b>kurz", Qt::CaseInsensitive));
  EXPECT_TRUE(dom.contains("<a href=\"http://example.org/eva\">example.org/eva</a>"));
  EXPECT_TRUE(dom.contains("<!-- #IfDef german -->")) << "the marker stays a comment";
  EXPECT_TRUE(dom.contains("alt=\"Horoskop &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;Eva&quot;\""));

  const QString shot = profiles.filePath("seite.png");
  RunChromium(profiles.filePath("shot"), {"--hide-scrollbars", "--force-device-scale-factor=1",
                                          "--window-size=1000,800", "--screenshot=" + shot, url});
  const QImage screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(screen.isNull());
  const QPoint at = FindPicture(screen, gif.convertToFormat(QImage::Format_RGB32));
  EXPECT_GE(at.x(), 0) << "the chart picture over 250 x 250 pixels";
  EXPECT_EQ(screen.pixel(2, 2), qRgb(0xF0, 0xF0, 0xC1)) << "the page's colour";
  if (qEnvironmentVariableIsSet("DALVOS_CHART_PNG")) screen.save(qEnvironmentVariable("DALVOS_CHART_PNG") + "/web-page.png");
}

// With the settings as they come, every picture and every link of a web page
// and of a web list names a file that is there: the browser loads each
// picture, and each link leads to a file.
TEST_F(WebExportTest, WithTheDefaultSettingsEveryPictureAndLinkResolvesInTheBrowser)
{
  const std::string dir = Home.File("kartei/");
  QDir().mkpath(QString::fromStdString(dir));
  {
    auto f = OpenHorDatei(dir + "ab-stamm.DAT", 1);
    f->Append(*At("Adam", "Stamm", 2451545.25));
    ASSERT_TRUE(f->Save());
  }
  std::vector<std::unique_ptr<THorBasis>> people;
  people.push_back(At("Liste", "Null", 2451545.25));
  people.back()->SetNotiz("ab-stamm.DAT");
  people.push_back(At("Liste", "Eins", 2451600.5));
  FileWith(dir + "KARTEI.DAT", std::move(people));
  ASSERT_NE(OpenChart(), nullptr);
  Configure([](TdlgHtmlKonfig& d) { d.ckGifCreate->setChecked(true); });
  for (const char* item : {"MakeHtm1", "WebListe1"}) {
    Main->Action(item)->trigger();
    ASSERT_TRUE(Dialogs->Messages.empty()) << item << ": " << Dialogs->Messages[0].Message;
  }
  const QStringList pages = {"kartei.htm", "KARTEI.htm", "ab-stamm.htm"};
  int links = 0;
  for (const QString& name : pages) {
    const QString page = QString::fromStdString(dir) + name;
    const QString html = QString::fromStdString(Read(page.toStdString()));
    ASSERT_NE(html, "<missing>") << name.toStdString();
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    for (auto it = href.globalMatch(html); it.hasNext(); ++links) {
      const QString target = it.next().captured(1);
      EXPECT_TRUE(QFileInfo::exists(QFileInfo(page).absoluteDir().filePath(target)))
          << name.toStdString() << " links " << target.toStdString();
    }
  }
  EXPECT_EQ(links, 1) << "the list's entry with a target";

  const QString dom = PictureReport(QString::fromStdString(dir), pages);
  QTemporaryDir profile;
  // Two records and the list's target with a chart picture each, two flags.
  EXPECT_TRUE(dom.contains("images 5 broken []")) << dom.toStdString();
  if (qEnvironmentVariableIsSet("DALVOS_CHART_PNG"))
    RunChromium(profile.filePath("shot"), {"--hide-scrollbars", "--window-size=1000,800",
                                           "--screenshot=" + qEnvironmentVariable("DALVOS_CHART_PNG") + "/web-default.png",
                                           QUrl::fromLocalFile(QString::fromStdString(dir) + pages[0]).toString()});
}

// The settings dialog opens with "GIFs vorsehen" on and "GIFs erzeugen" off
// (disabled without a chart window): the page names only the pictures that
// are there. Without a chart window, with one, after an export that made the
// pictures and after one of them went, the browser loads every picture the
// page names, and every record keeps its row.
TEST_F(WebExportTest, ThePageNamesOnlyThePicturesThatAreThere)
{
  const std::string dir = Home.File("runde/");
  std::vector<std::unique_ptr<THorBasis>> people;
  people.push_back(At("Ida", "Eins", 2451545.25));
  people.push_back(At("Ida", "Zwilling", 2451545.25));
  people.push_back(At("Ole", "Drei", 2451700.25));
  FileWith(dir + "RUNDE.DAT", std::move(people));
  const QStringList page = {"runde.htm"};
  struct TStep {
    const char* What;
    bool Chart, Create;
    const char* Remove;  // a picture the user deleted before the export
    int Pictures;        // the pictures the page shows
  } const steps[] = {
      {"as the dialog opens, no chart window", false, false, nullptr, 0},
      {"as the dialog opens, a chart window", true, false, nullptr, 0},
      {"GIFs erzeugen", true, true, nullptr, 3},
      {"as the dialog opens after the pictures were made", true, false, nullptr, 3},
      {"as the dialog opens after a picture went", true, false, "pde--2.gif", 2},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    if (step.Chart && !Main->FindChildWindow(fcActiveOrLast, ckChart)) ASSERT_NE(OpenChart(), nullptr);
    if (step.Remove) ASSERT_TRUE(QFile::remove(QString::fromStdString(dir + step.Remove)));
    Configure([&step](TdlgHtmlKonfig& d) {
      EXPECT_TRUE(d.ckGifText->isChecked());
      EXPECT_FALSE(d.ckGifCreate->isChecked());
      EXPECT_EQ(d.ckGifCreate->isEnabled(), step.Chart);
      d.ckGifCreate->setChecked(step.Create);
    });
    Main->Action("MakeHtm1")->trigger();
    ASSERT_TRUE(Dialogs->Messages.empty()) << Dialogs->Messages[0].Message;
    const std::string html = Read(dir + "runde.htm");
    for (const char* row : {"<a name=\"h0\">Ida Eins</a>", "<a name=\"h1\">Ida Zwilling</a>", "<a name=\"h2\">Ole Drei</a>"})
      EXPECT_NE(html.find(row), std::string::npos) << row << "\n" << html;
    const QString report = PictureReport(QString::fromStdString(dir), page);
    EXPECT_TRUE(report.contains(QString("images %1 broken []").arg(step.Pictures))) << report.toStdString();
    if (qEnvironmentVariableIsSet("DALVOS_CHART_PNG")) {
      QTemporaryDir profile;
      RunChromium(profile.filePath("shot"),
                  {"--hide-scrollbars", "--window-size=1000,900",
                   QString("--screenshot=%1/web-pictures-%2.png").arg(qEnvironmentVariable("DALVOS_CHART_PNG")).arg(&step - steps),
                   QUrl::fromLocalFile(QString::fromStdString(dir) + page[0]).toString()});
    }
  }
}

// A close of the chart window while it shows the records for their pictures
// waits like one during a time search: the window would else go with its own
// unsaved horoscope out of sight, never asked about.
TEST_F(WebExportTest, TheChartWindowStaysOpenWhileItShowsTheRecords)
{
  std::vector<std::unique_ptr<THorBasis>> people;
  people.push_back(At("Ida", "Eins", 2451545.25));
  people.push_back(At("Ole", "Zwei", 2451700.25));
  FileWith(Home.File("web/ZWEI.DAT"), std::move(people));
  Main->ShowChartWindow(Person("Anna", "Ungespeichert", false), nullptr);
  QApplication::processEvents();
  auto* chart = dynamic_cast<IChartWindow*>(Main->FindChildWindow(fcActiveOrLast, ckChart));
  ASSERT_NE(chart, nullptr);
  const QPointer<QMdiSubWindow> window = chart->MdiWindow();
  Configure([](TdlgHtmlKonfig& d) {
    d.ckGifCreate->setChecked(true);
    d.edGifName->setText("z");
  });
  // The user closes the window while the pictures are made.
  QTimer::singleShot(0, window, &QWidget::close);
  Main->Action("MakeHtm1")->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Exists(Home.File("web/z0.gif")) && Exists(Home.File("web/z1.gif"))) << "both pictures made";
  ASSERT_FALSE(window.isNull()) << "the window went while it showed a record";
  EXPECT_TRUE(window->isVisible());
  ASSERT_NE(chart->GetChartHoroscope(0), nullptr);
  EXPECT_EQ(chart->GetChartHoroscope(0)->DisplayName(), "Anna Ungespeichert");
  EXPECT_FALSE(chart->GetChartHoroscope(0)->IsStored()) << "its save question is still to come";
}
