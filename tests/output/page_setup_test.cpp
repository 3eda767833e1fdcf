/*
 * Drives the page set-up dialog as a user would, typing into fields, clicking buttons and tabs,
 * and checks the outcome in the widgets, in the stored page settings and in the pixels of its
 * previews. The fixture builds a test printer and a dialog on it, then fills the dialog with the
 * paper format and the settings before a test begins. Edits stay in the dialog until OK is
 * pressed, so tests of the fields ask the dialog, and the test of OK and Cancel asks Page(). Tests
 * that need a fresh start or another font size replace the fixture's dialog with a new one.
 */
#include "core/format.h"
#include "output/page_setup_dialog.h"
#include "core/ui/tab_rows.h"
#include "tests/output/print_fixture.h"
#include "tests/widget_checks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QDir>
#include <QTabBar>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

namespace {

// Holds the printer and the dialog that was given its address. Printer is declared before Dialog,
// so it exists first and outlives it.
class PageSetupTest : public PrintTest {
protected:
  PageSetupTest()
  {
    ConfigureTestPrinter(Printer, Dir.filePath(QStringLiteral("unused.pdf")));
    Dialog = std::make_unique<TdlgSeiteEinrichten>(nullptr, &Printer);
    Dialog->ShowPaperFormat();
    Dialog->LoadSettings();
  }
  // The dialog goes before the base fixture is torn down, while the printer and the settings it
  // works with still stand.
  ~PageSetupTest() override { Dialog.reset(); }

  // The white page of the preview.
  QRect PreviewPage()
  {
    Dialog->show();
    // Lets pending layout and paint events run, so the grabbed picture shows the dialog's present
    // state.
    QApplication::processEvents();
    const QImage image = Dialog->imgVorschau->grab().toImage();
    // Grows into the bounding box of the pure white pixels. It stays null when there are none, and
    // one stray white pixel outside the page would widen it.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
    // Kept so that a test can look at pixels in the same coordinates as the returned box.
    LastPreview = image;
    return box;
  }

  QPrinter Printer{QPrinter::HighResolution};
  std::unique_ptr<TdlgSeiteEinrichten> Dialog;
  QImage LastPreview;
};

TEST_F(PageSetupTest, MarginFieldsReadLengthsInTheirUnitsAndKeepTheOldValueOtherwise)
{
  EXPECT_EQ(Dialog->edFormat->text(), QStringLiteral("210 x 297 mm"));
  EXPECT_EQ(Dialog->edOben->text().toStdString(), FormatEngineeringCm(1.5));
  struct Case {
    const char* Typed;
    double Cm;
  };
  // The order matters: empty text and "zwei" cannot be read as a length, so both keep the value
  // that "1 pt" left behind, 1 / 28.35 or about 0.035 cm. The bare "2" then shows that a number
  // without a unit means centimetres.
  const Case cases[] = {{"15 mm", 1.5}, {"1 pt", 1 / 28.35}, {"", 1 / 28.35}, {"zwei", 1 / 28.35}, {"2", 2}};
  for (const Case& c : cases) {
    Dialog->edOben->setText(QString::fromUtf8(c.Typed));
    // setText does not move the focus, so the test makes the call for leaving the field itself.
    Dialog->MetricFieldExit(Dialog->edOben);
    EXPECT_NEAR(Dialog->Margin(0), c.Cm, 1e-9) << c.Typed;
    EXPECT_EQ(Dialog->edOben->text().toStdString(), FormatEngineeringCm(c.Cm)) << c.Typed;
  }
  // Pins the format once as plain text, since the comparisons above use the same function for both
  // sides.
  EXPECT_EQ(FormatEngineeringCm(1.5), "1.5 cm");
  // Each edit works on its own margin.
  Dialog->edFuss->setText(QStringLiteral("8 mm"));
  Dialog->MetricFieldExit(Dialog->edFuss);
  EXPECT_NEAR(Dialog->Margin(5), 0.8, 1e-9);
  // The top margin still holds the 2 from the last case, so the footer's edit went to index 5
  // alone.
  EXPECT_NEAR(Dialog->Margin(0), 2, 1e-9);
}

TEST_F(PageSetupTest, OrientationTurnsThePreviewAndTwoColumnsShowTwoColumnsOfLines)
{
  const QRect portrait = PreviewPage();
  EXPECT_GT(portrait.height(), portrait.width());
  EXPECT_FALSE(Dialog->edSpaltenabstand->isEnabled());

  // Button ids count from 0 and page modes from 1: button 1 is mode 2, landscape, and button 2 is
  // mode 3, landscape in two columns.
  Dialog->rgFormat->button(1)->click();
  const QRect landscape = PreviewPage();
  EXPECT_GT(landscape.width(), landscape.height());
  EXPECT_EQ(Dialog->PageMode(), 2);
  EXPECT_FALSE(Dialog->edSpaltenabstand->isEnabled());

  Dialog->rgFormat->button(2)->click();
  const QRect twoColumns = PreviewPage();
  EXPECT_EQ(twoColumns, landscape);
  EXPECT_TRUE(Dialog->edSpaltenabstand->isEnabled());
  // A full dummy line: count the dark runs along it.
  int bestRuns = 0;
  // Scans the page row by row, a few pixels inside its edges so that the outline is not counted as
  // a line.
  for (int y = twoColumns.top() + 5; y < twoColumns.bottom() - 5; ++y) {
    int runs = 0;
    bool inRun = false;
    for (int x = twoColumns.left() + 2; x < twoColumns.right() - 2; ++x) {
      const bool dark = qGray(LastPreview.pixel(x, y)) < 100;
      // A run is counted where it begins, at the change from light to dark. A row through a line
      // in both columns gives 2 and a row between lines gives 0, so the highest count over the
      // rows belongs to a full line.
      if (dark && !inRun) ++runs;
      inRun = dark;
    }
    bestRuns = std::max(bestRuns, runs);
  }
  EXPECT_EQ(bestRuns, 2);
  // Saves a picture of the dialog for a person to look at when the variable names a folder; the
  // test's outcome does not depend on it.
  if (const QByteArray folder = qgetenv("DALVOS_PRINT_PNG"); !folder.isEmpty())
    Dialog->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/page-setup.png"));

  Dialog->rgFormat->button(0)->click();
  const QRect back = PreviewPage();
  EXPECT_GT(back.height(), back.width());
}

TEST_F(PageSetupTest, PreviewOnlyOnTheFirstTwoTabsAndOrbsOnlyWithTheStaircase)
{
  // A child of a hidden window is never visible, so without this the check of the preview would
  // fail on the first two tabs.
  Dialog->show();
  for (int tab = 0; tab < 5; ++tab) {
    Dialog->TabbedNotebook->setCurrentIndex(tab);
    EXPECT_EQ(Dialog->gbVorschau->isVisible(), tab < 2) << tab;
  }
  Dialog->rbPos0->setChecked(true);
  EXPECT_FALSE(Dialog->ckIstOrben->isEnabled());
  Dialog->rbPos1->setChecked(true);
  EXPECT_TRUE(Dialog->ckIstOrben->isEnabled());
  Dialog->rbPos2->setChecked(true);
  EXPECT_FALSE(Dialog->ckIstOrben->isEnabled());
}

TEST_F(PageSetupTest, OkStoresEveryKeyCancelNone)
{
  // The same edits serve both runs, so the cancelled run tries to change just what the confirmed
  // run stores.
  const auto change = [](TdlgSeiteEinrichten& d) {
    d.cbKopf->setEditText(QStringLiteral("<NAME>"));
    d.cbFuss->setCurrentIndex(5);
    d.cbFontSize->setCurrentIndex(4);
    const int courier = d.cbFontName->findText(QStringLiteral("DejaVu Sans"));
    // Takes the last font in the list where DejaVu Sans is not installed. The name chosen
    // therefore varies, and the second handler reads it back from the dialog for the comparison.
    d.cbFontName->setCurrentIndex(courier >= 0 ? courier : d.cbFontName->count() - 1);
    d.edLinks->setText(QStringLiteral("30 mm"));
    d.MetricFieldExit(d.edLinks);
    d.edSpaltenabstand->setText(QStringLiteral("1"));
    d.MetricFieldExit(d.edSpaltenabstand);
    d.rgFormat->button(2)->click();
    d.rgFormatAkg->button(0)->click();
    d.ckNotizMitChart->setChecked(false);
    d.ckFarbDruck->setChecked(true);
    d.rgUmrahmung->button(2)->click();
    d.ckKopf->setChecked(true);
    d.ckTextzeile->setChecked(true);
    d.rbPos1->setChecked(true);
    d.ckIstOrben->setChecked(true);
  };
  // A copy, not a reference, as it has to keep the old values for the comparison after Cancel.
  const TPageSettings before = Page();
  // Stands in for the user while Execute runs: it edits the dialog, and the value it returns
  // becomes the answer of Execute.
  Dialogs->DialogHandlers["dlgSeiteEinrichten"] = [&](QObject* o) {
    change(*static_cast<TdlgSeiteEinrichten*>(qobject_cast<QDialog*>(o)));
    return int(mrCancel);
  };
  EXPECT_EQ(Dialog->Execute(), mrCancel);
  EXPECT_EQ(Page().Header, before.Header);
  EXPECT_EQ(Page().Margins, before.Margins);
  EXPECT_EQ(Page().Orientation, before.Orientation);
  EXPECT_EQ(Page().Frame, before.Frame);
  EXPECT_EQ(Page().FontSize, before.FontSize);

  // The cancelled dialog still holds the edited values, so the second run starts from a new one
  // loaded from the settings.
  Dialog = std::make_unique<TdlgSeiteEinrichten>(nullptr, &Printer);
  Dialog->ShowPaperFormat();
  Dialog->LoadSettings();
  std::string font;
  Dialogs->DialogHandlers["dlgSeiteEinrichten"] = [&](QObject* o) {
    auto& d = *static_cast<TdlgSeiteEinrichten*>(qobject_cast<QDialog*>(o));
    change(d);
    font = d.cbFontName->currentText().toStdString();
    // The button's handler is called directly, before the return value ends the dialog.
    d.OKBtnClick();
    return int(mrOk);
  };
  EXPECT_EQ(Dialog->Execute(), mrOk);
  const TPageSettings& s = Page();
  EXPECT_EQ(s.Header, "<NAME>");
  EXPECT_EQ(s.Footer, "<TAB><TAB>Ausdruck am <AKTDATUM> um <AKTZEIT:1>");
  EXPECT_EQ(s.FontName, font);
  EXPECT_EQ(s.FontSize, 12);
  // Index 2 is the left margin, 3 cm from "30 mm", and index 6 the column gap. Index 0, the top
  // margin, was not edited and keeps its 1.5.
  EXPECT_DOUBLE_EQ(s.Margins[2], 3);
  EXPECT_DOUBLE_EQ(s.Margins[6], 1);
  EXPECT_DOUBLE_EQ(s.Margins[0], 1.5);
  // Orientations are stored as button id plus one, so button 2 gives 3 and button 0 gives 1 for
  // the map; the frame below is stored as the id itself.
  EXPECT_EQ(s.Orientation, 3);
  EXPECT_EQ(s.MapOrientation, 1);
  EXPECT_FALSE(s.NoteWithChart);
  EXPECT_TRUE(s.ColourPrint);
  EXPECT_EQ(s.Frame, 2);
  EXPECT_TRUE(s.HeaderBox);
  EXPECT_TRUE(s.TextLine);
  EXPECT_EQ(s.PositionBox, 1);
  EXPECT_TRUE(s.WithOrbs);
}

// The header and footer previews as the dialog shows them: each stands
// apart from the controls below it and shows its expanded line.
TEST_F(PageSetupTest, HeaderAndFooterPreviewsShowTheirLinesUncovered)
{
  Dialog->cbKopf->setEditText(QStringLiteral("<TAB><TAB>astrologische Beratung"));
  Dialog->cbFuss->setEditText(QStringLiteral("Ausdruck<TAB><TAB>am Ende"));
  Dialog->show();
  Dialog->TabbedNotebook->setCurrentIndex(2);
  QApplication::processEvents();
  QWidget* page = Dialog->TabbedNotebook->currentWidget();
  QLabel* lbFuss = nullptr;
  for (QLabel* label : page->findChildren<QLabel*>())
    if (label->text() == QStringLiteral("&Fusszeile:")) lbFuss = label;
  ASSERT_NE(lbFuss, nullptr);
  // Brings each widget's rectangle into the page's coordinates, so that widgets with different
  // parents can be compared.
  const auto inPage = [page](QWidget* w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
  for (QWidget* other : std::initializer_list<QWidget*>{lbFuss, Dialog->cbFuss, Dialog->imgFuss})
    EXPECT_FALSE(inPage(Dialog->imgKopf).intersects(inPage(other))) << other->objectName().toStdString();
  for (QWidget* preview : std::initializer_list<QWidget*>{Dialog->imgKopf, Dialog->imgFuss}) {
    EXPECT_TRUE(page->rect().contains(inPage(preview))) << preview->objectName().toStdString();
    EXPECT_TRUE(preview->isVisible());
  }
  // Text: dark pixels inside the white band, clear of the page's outline,
  // at the left for the footer's first piece and at the right for the
  // header's third.
  const auto darkIn = [](const QImage& image, int x0, int x1) {
    int dark = 0;
    for (int y = 6; y < image.height() - 6; ++y)
      for (int x = x0; x < x1; ++x) dark += qGray(image.pixel(x, y)) < 128;
    return dark;
  };
  const QImage header = Dialog->imgKopf->grab().toImage();
  const QImage footer = Dialog->imgFuss->grab().toImage();
  // Two tabs before the text put it in the third piece, which is set to the right, so its pixels
  // are sought in the right half. The footer's first piece has no tab before it and stands at the
  // left.
  EXPECT_GT(darkIn(header, header.width() / 2, header.width() - 8), 20) << "astrologische Beratung";
  EXPECT_GT(darkIn(footer, 4, footer.width() / 2), 20) << "Ausdruck";
  if (const QByteArray folder = qgetenv("DALVOS_PRINT_PNG"); !folder.isEmpty())
    Dialog->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/page-setup-header.png"));
}

TEST(PrintFontSizes, StoredSizesOutsideTheListTakeTheLargestListedSizeBelow)
{
  struct Case {
    int Stored;
    int Shown;
  };
  // 13 falls back to 12 and 30 to 28. Below the smallest size there is nothing to fall back to, so
  // 7 and 0 take 8; above the largest, 100 takes 72.
  for (const Case& c : {Case{10, 10}, Case{13, 12}, Case{72, 72}, Case{100, 72}, Case{7, 8}, Case{0, 8}, Case{30, 28}})
    EXPECT_EQ(kPrintFontSizes[static_cast<size_t>(PrintFontSizeIndex(c.Stored))], c.Shown) << c.Stored;
}

}  // namespace

// Five tabs, four to a row: at 12 pt every tab shows its whole name, and a
// click on "Horoskopdruck" in the second row opens its page, whose row then
// stands next to the page.
TEST_F(PageSetupTest, AtTwelvePointTheTabsStandInRowsOfFourWithTheirNamesWhole)
{
  // Set before the new dialog is built, so that it is laid out at this size, and in force until
  // the test ends.
  TPointSizeScope larger(12);
  Dialog = std::make_unique<TdlgSeiteEinrichten>(nullptr, &Printer);
  Dialog->LoadSettings();
  Dialog->show();
  QApplication::processEvents();
  // Null when no widget has this name or when it is of another type; the next line stops the test
  // in both cases.
  auto* rows = dynamic_cast<TTabRows*>(Dialog->findChild<QWidget*>(QStringLiteral("TabbedNotebookTabs")));
  ASSERT_NE(rows, nullptr);
  EXPECT_FALSE(Dialog->TabbedNotebook->tabBar()->isVisible());
  EXPECT_EQ(rows->RowCount(), 2);
  const QFontMetrics metrics(rows->font());
  for (int tab = 0; tab < 5; ++tab) {
    const QString name = Dialog->TabbedNotebook->tabText(tab);
    const QRect place = rows->TabRect(tab);
    // The room Qt's own tab bar gives a tab's text.
    EXPECT_GE(place.width(), metrics.horizontalAdvance(name) + rows->style()->pixelMetric(QStyle::PM_TabBarTabHSpace))
        << name.toStdString();
    EXPECT_GE(place.height(), metrics.height()) << name.toStdString();
    EXPECT_TRUE(rows->rect().contains(place)) << name.toStdString();
    EXPECT_TRUE(Dialog->rect().contains(QRect(rows->mapTo(Dialog.get(), place.topLeft()), place.size())));
  }
  EXPECT_EQ(rows->TabRect(0).top(), rows->TabRect(3).top()) << "the first four share a row";
  // A larger top lies further down. The page is below the tabs, so the row of the current tab has
  // to be the lower one.
  EXPECT_GT(rows->TabRect(0).top(), rows->TabRect(4).top()) << "the current page's row is next to the page";
  QTest::mouseClick(rows, Qt::LeftButton, {}, rows->TabRect(4).center());
  QApplication::processEvents();
  EXPECT_EQ(Dialog->TabbedNotebook->currentIndex(), 4);
  EXPECT_TRUE(Dialog->rbPos0->isVisible());
  // The click made the last tab current, so the two rows have changed places.
  EXPECT_GT(rows->TabRect(4).top(), rows->TabRect(0).top());
  if (const char* dir = getenv("DALVOS_PICTURES")) Dialog->grab().save(QDir(dir).filePath("page_setup_12pt.png"));
}
