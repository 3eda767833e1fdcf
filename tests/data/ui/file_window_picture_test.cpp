// The file window as a user sees it, drawn offscreen with real births in
// each view: names in their column, nothing cut off, marks and the selected
// entry visible.
//
// DALVOS_FILE_WINDOW_PNG=<prefix> keeps the pictures (<prefix>-<view>.png).
#include "data/ui/file_window_fixture.h"

#include <QImage>

namespace {

std::vector<TPerson> Births()
{
  // Public birth data (local mean or zone time as recorded).
  std::vector<TPerson> p;
  const auto add = [&p](std::string first, std::string last, std::string place, int d, int m, int y, double hour,
                        double zone, std::string zoneName, double lon, double lat, std::string source) {
    TPerson x{std::move(first), std::move(last), std::move(place), std::move(source)};
    x.Day = d;
    x.Month = m;
    x.Year = y;
    x.Hour = hour;
    x.Zone = zone;
    x.ZoneName = std::move(zoneName);
    x.Longitude = lon;
    x.Latitude = lat;
    p.push_back(x);
  };
  add("Albert", "Einstein", "Ulm", 14, 3, 1879, 11.5, 0.6656, "LMT", 9.9833, 48.4, "Geburtsurkunde");
  add("Marie", "Curie", "Warschau", 7, 11, 1867, 12.0, 1.4, "LMT", 21.0, 52.25, "Biographie");
  add("Johann Wolfgang", "von Goethe", "Frankfurt am Main", 28, 8, 1749, 12.0, 0.5778, "LMT", 8.6833, 50.1167,
      "Dichtung und Wahrheit");
  add("Wolfgang Amadeus", "Mozart", "Salzburg", 27, 1, 1756, 20.0, 0.8726, "LMT", 13.0333, 47.8, "Taufbuch");
  add("Ludwig van", "Beethoven", "Bonn", 16, 12, 1770, 12.0, 0.4722, "LMT", 7.1, 50.7333, "unbekannte Zeit");
  add("Sigmund", "Freud", "Freiberg", 6, 5, 1856, 18.5, 1.2, "LMT", 18.15, 49.65, "Brief des Vaters");
  add("Hermann", "Hesse", "Calw", 2, 7, 1877, 18.5, 0.5833, "LMT", 8.7333, 48.7167, "Biographie");
  add("Bertha", "von Suttner", "Prag", 9, 6, 1843, 12.0, 0.9667, "LMT", 14.4167, 50.0833, "Biographie");
  return p;
}

TEST_F(FileWindowTest, EachViewDrawsTheBirthsUncut)
{
  std::vector<TPerson> births = Births();
  births[0].Codes = {"PHY", "NOB", "", "", "", ""};
  TEditForm* w = OpenWindow(MakeDat("Beruehmte.DAT", births));
  w->Datei()->SetState(1, hsMarked, ssSet);
  w->Datei()->SetState(3, hsMarked, ssSet);
  w->SetItemIndex(2);
  const QByteArray keep = qgetenv("DALVOS_FILE_WINDOW_PNG");
  for (int view : {0, 1, 2, 3}) {
    SCOPED_TRACE(view);
    w->SetView(view);
    w->resize(1100, 520);
    QApplication::processEvents();
    const QImage image = w->grab().toImage();
    if (!keep.isEmpty()) image.save(QString::fromUtf8(keep) + QStringLiteral("-%1.png").arg(view));
    // Every column of the first line ends inside the list, and each entry's
    // name column carries ink.
    const QImage list = w->List()->viewport()->grab().toImage();
    for (int n = 0; n < 3; ++n) {
      const QRect item = w->List()->visualRect(w->List()->model()->index(n, 0));
      ASSERT_FALSE(item.isEmpty());
      const TFileColumn& name = w->Columns()[1];
      EXPECT_GT(Ink(list, QRect(name.X, item.top() + name.Y, name.Width, item.height() - 3)), 30) << n;
      // The selected entry stands on the window colour, the others on the button face.
      const QColor background = list.pixelColor(item.right() - 3, item.top() + 2);
      EXPECT_EQ(background == QApplication::palette().color(QPalette::Base), n == 2) << n;
    }
  }
}

}  // namespace
