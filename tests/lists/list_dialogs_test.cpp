// The settings dialogs of the rhythm and dasa lists, opened from the main
// window's menu before anything is listed, with scripted dialogs.
#include "lists/ausl_form.h"
#include "lists/dasa_dialog.h"
#include "lists/primary_dialog.h"
#include "lists/rhythm_dialog.h"
#include "lists/rhythm_list.h"
#include "tests/program_settings_scope.h"
#include "tests/shell/main_form_fixture.h"
#include "tests/widget_checks.h"

#include "calc/kinds/kind_factory.h"
#include "core/codepage.h"
#include "core/display_settings.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/ui/period_box.h"
#include "data/group_points.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <iterator>
#include <optional>

namespace {

// Fixture for settings dialogs that the main window opens modally. A handler stored under the
// dialog's name plays the user: it receives the dialog object, works its fields and returns the
// modal result. The clock stands at 10 March 2025, 10:00 UT, so periods counted from today give
// the same dates on each run.
class ListDialogsTest : public MainFormTest {
protected:
  ListDialogsTest() : Clock_(QDateTime(QDate(2025, 3, 10), QTime(10, 0), Qt::UTC))
  {
    // The status clock's timer job is switched off because the tests pump events many times. The
    // group point file is removed because the dialog loads its rows from it; a leftover file would
    // spoil the row counts below.
    Main->SetTimerJob(tjStatusClock, false);
    QFile::remove(QString::fromStdString(GroupPointFilePath()));
  }
  // The hook outlives the test, while the dasa test stores a lambda in it that refers to a local
  // variable. Clearing it here keeps that dangling reference from being called later.
  ~ListDialogsTest() override { AyanamsaDialogHook() = {}; }

  void OpenChart()
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("Equi", "Noctium");
    h->GetOrt().SetLongitude(13.4);
    h->GetOrt().SetLatitude(52.5);
    // 20 March 2024, about 03:07 UT. The ages and periods expected further down are counted from
    // this birth.
    h->GetTime().SetJulianDay(2460389.5 + 0.13);
    h->SetStored(1);
    Main->ShowChartWindow(std::move(h), nullptr);
    QApplication::processEvents();
    // The chart's window has to be the active one when the menu command runs, so it is looked up
    // among the MDI children by its kind.
    for (QMdiSubWindow* w : Area().subWindowList())
      if (auto* child = ChildWindowOf(w); child && child->ChildKind() == ckChart) Activate(w);
  }
  // Opens the list from its menu command; the handler sees the dialog.
  void Open(const char* action, const char* dialog, std::function<int(QObject*)> handler)
  {
    // Registered before the command is triggered, since the dialog may open inside trigger() or in
    // one of the event rounds after it. The fixed 50 rounds do not wait for a calculation to end;
    // tests that need the finished list loop on Engine.Running() themselves.
    Dialogs->DialogHandlers[dialog] = std::move(handler);
    OpenChart();
    Main->Action(action)->trigger();
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
  }
  static std::string FileBytes()
  {
    // A missing file gives an empty string just as an empty file does, so a test that has to tell
    // them apart must check for existence as well.
    std::ifstream in(GroupPointFilePath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  TPinnedClock Clock_;
};

}  // namespace

TEST_F(ListDialogsTest, RhythmDialogSolarNumbersMirrorPointsAndTheGroupFile)
{
  // The checks inside a handler run only if the dialog really opens. The flag, tested after Open,
  // turns a dialog that did not appear into a failure.
  bool shown = false;
  // Answers the dialog that btNeuClick opens from within the outer handler, so it must be in place
  // before that. "12Wid30" is 12°30' of the first sign, 12.5 degrees, and the blanks after "Kreuz"
  // are there to be trimmed.
  Dialogs->DialogHandlers["dlgGruppenEdit"] = [](QObject* o) {
    auto* e = static_cast<TdlgGruppenEdit*>(o);
    e->FormShow();
    e->edWert->setText("12Wid30");
    e->edText->setText("Kreuz                    ");
    e->cbSpiegel->setCurrentIndex(2);  // "Kardinalachsen"
    return e->btOkClick() ? mrOk : mrCancel;
  };
  Open("menRhythmusliste", "dlgRhythmusParameter", [&](QObject* o) {
    shown = true;
    auto* d = static_cast<TdlgRhythmusParameter*>(o);
    d->FormShow();
    EXPECT_EQ(TAuslForm::Instance()->Engine.Result(ltRhythm).GetCount(), 0) << "nothing listed before OK";
    EXPECT_EQ(d->windowTitle(), "Einstellung für Rhythmusliste");
    // All seven units.
    EXPECT_EQ(d->cbEinheit->count(), 7);
    EXPECT_EQ(d->cbEinheit->itemText(6), "Sekunde");
    // Solar numbers skip -1 and 0.
    d->cbHoroskopart->setCurrentIndex(1);
    d->cbHoroskopartChange();
    EXPECT_TRUE(d->edSolarnummer->isEnabled());
    std::vector<int> down;
    d->edSolarnummer->setValue(2);
    for (int i = 0; i < 3; ++i) {
      d->edSolarnummer->stepDown();
      down.push_back(d->edSolarnummer->value());
    }
    EXPECT_EQ(down, (std::vector<int>{1, -2, -3}));
    // From -3 the first step leads to -2 and the second jumps the gap to 1.
    d->edSolarnummer->stepUp();
    d->edSolarnummer->stepUp();
    EXPECT_EQ(d->edSolarnummer->value(), 1);
    EXPECT_FALSE(d->stGueltig->text().isEmpty());
    // An interval that is no number keeps the previous one.
    d->edWert->setText("x");
    // Called directly in place of the field losing focus. The expected 7 is the interval the
    // dialog started with.
    d->edWertExit();
    EXPECT_EQ(d->edWert->text().toStdString(), FormatEngineering(7));
    // A new group point with its cardinal mirror points.
    d->btNeuClick();
    EXPECT_EQ(d->sgGrp->rowCount(), 4);
    std::vector<std::string> values;
    for (int r = 0; r < 4; ++r) values.push_back(d->sgGrp->item(r, 1)->text().toStdString());
    // The table keeps the order of creation: the point 12.5, then 360 - 12.5 = 347.5, 180 + 12.5 =
    // 192.5 and 180 - 12.5 = 167.5. The file checked below holds the same four values in ascending
    // order.
    EXPECT_EQ(values, (std::vector<std::string>{FormatZodiacPos(2, 0, 12.5), FormatZodiacPos(2, 0, 347.5),
                                                FormatZodiacPos(2, 0, 192.5), FormatZodiacPos(2, 0, 167.5)}));
    // Back to the first kind before OK; the solar kind chosen above would otherwise be what OK
    // stores, and the last check expects kind 0.
    d->cbHoroskopart->setCurrentIndex(0);
    d->cbHoroskopartChange();
    d->OKBtnClick();
    return mrOk;
  });
  EXPECT_TRUE(shown);
  const std::string bytes = FileBytes();
  ASSERT_EQ(bytes.size(), 4u * kGroupRecordSize);
  const auto points = ParseGroupPoints(bytes);
  ASSERT_EQ(points.size(), 4u);
  const double expected[] = {12.5, 167.5, 192.5, 347.5};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(points[static_cast<size_t>(i)].Value, expected[i]);
    EXPECT_EQ(points[static_cast<size_t>(i)].Text, "Kreuz") << "trailing blanks dropped";
  }
  // The 5 equals the length of "Kreuz" without its trailing blanks.
  EXPECT_EQ(static_cast<uint8_t>(bytes[6]), 5);
  EXPECT_EQ(RhythmRunSettings().Kind, 0);
}

TEST_F(ListDialogsTest, RhythmDialogDeletingEveryRowWritesAnEmptyFile)
{
  std::string error;
  ASSERT_TRUE(WriteGroupPoints(GroupPointFilePath(), {{10, "Zehn"}, {20, "Zwanzig"}}, &error));
  Open("menRhythmusliste", "dlgRhythmusParameter", [&](QObject* o) {
    auto* d = static_cast<TdlgRhythmusParameter*>(o);
    d->FormShow();
    EXPECT_EQ(d->sgGrp->rowCount(), 2);
    EXPECT_EQ(d->sgGrp->item(1, 2)->text(), "Zwanzig");
    d->sgGrp->setCurrentCell(0, 1);
    d->btDelClick();
    // The second deletion meets a table with one row left. That row stays but must be empty,
    // because the file written by OK has to end up with no records.
    d->btDelClick();
    EXPECT_EQ(d->sgGrp->rowCount(), 1) << "one data row stays";
    d->OKBtnClick();
    return mrOk;
  });
  QFile file(QString::fromStdString(GroupPointFilePath()));
  // QFile::size() is 0 for a missing file too, so existence is checked first: OK has to write the
  // empty file, not leave it out or delete it.
  ASSERT_TRUE(file.exists());
  EXPECT_EQ(file.size(), 0);
}

TEST_F(ListDialogsTest, RhythmDialogKeepsAStoredUnitOfSeconds)
{
  // The stored unit counts from 1 and the box from 0, so unit 7 is the entry at index 6. OK
  // without any change must map it back to 7.
  DisplayStateOf(*Parameter())->Display.RhythmUnit = 7;
  TdlgRhythmusParameter d;
  d.FormShow();
  EXPECT_EQ(d.cbEinheit->currentIndex(), 6);
  d.OKBtnClick();
  EXPECT_EQ(DisplayStateOf(*Parameter())->Display.RhythmUnit, 7);
}

TEST_F(ListDialogsTest, GroupFileWithEqualValuesKeepsTextOrder)
{
  // The offset of 0.1 / 3600 degrees is a tenth of an arc second, so "c" falls into the same full
  // second as "a" and "b".
  const auto sorted = SortGroupPoints({{100.0, "b"}, {50.0, "z"}, {100.0, "a"}, {100.0 + 0.1 / 3600, "c"}});
  ASSERT_EQ(sorted.size(), 4u);
  EXPECT_EQ(sorted[0].Text, "z");
  EXPECT_EQ(sorted[1].Text, "a");
  EXPECT_EQ(sorted[2].Text, "b");
  EXPECT_EQ(sorted[3].Text, "c") << "truncated to the same second, then by text";
}

TEST_F(ListDialogsTest, DasaDialogRepairsAndStoresOnlyChanges)
{
  // An impossible period, starting after today. FormShow has to repair the settings themselves,
  // not only the box, so the handler reads both values from Parameter() before any OK.
  Parameter()->Main.Dasa.DaysBefore = -10;
  Parameter()->Main.Dasa.DaysAfter = 5;
  int ayanamsa = 0;
  AyanamsaDialogHook() = [&](QWidget*) { ++ayanamsa; };
  bool shown = false;
  Open("menDasaListe", "dlgDasaParameter", [&](QObject* o) {
    shown = true;
    auto* d = static_cast<TdlgDasaParameter*>(o);
    d->FormShow();
    EXPECT_EQ(TAuslForm::Instance()->Engine.Result(ltDasa).GetCount(), 0);
    EXPECT_EQ(Parameter()->Main.Dasa.DaysBefore, 5);
    EXPECT_EQ(Parameter()->Main.Dasa.DaysAfter, 180);
    EXPECT_NEAR(d->zgbZeitraum->GetStartDate(), TodayJD() - 5, 1e-6);
    d->btAyanamsa->click();
    // OK is called twice on the same open dialog: first with nothing changed, when Stored must
    // stay false, then with the end moved to 200 days from today, which is stored as DaysAfter =
    // 200.
    d->OKBtnClick();
    EXPECT_FALSE(d->Stored) << "unchanged";
    d->zgbZeitraum->SetEndDate(TodayJD() + 200);
    d->OKBtnClick();
    EXPECT_TRUE(d->Stored);
    return mrOk;
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(ayanamsa, 1);
  EXPECT_EQ(Parameter()->Main.Dasa.DaysAfter, 200);
  // The list then computes in one step.
  TAuslForm* form = TAuslForm::Instance();
  ASSERT_NE(form, nullptr);
  // At least 50 rounds, because Running() can still be false before the calculation has started,
  // and at most 2000, so that a run that does not end fails the count below and does not hang the
  // test.
  for (int i = 0; i < 2000 && (i < 50 || form->Engine.Running()); ++i) QApplication::processEvents();
  EXPECT_GT(form->Engine.Result(ltDasa).GetCount(), 4);
}

TEST_F(ListDialogsTest, PrimaryDialogEstimatesPairsAndRefusesTooMany)
{
  // A reference to the live settings, so the checks after each OK see what the dialog wrote.
  TPrimaryListSettings& s = Parameter()->Main.Primary;
  const TPrimaryListSettings stored = s;
  TdlgPrimaerParameter d;
  d.FormShow();
  EXPECT_EQ(d.windowTitle(), "Einstellung für Primärliste");
  EXPECT_EQ(d.stAnzahl->text(), "1296");
  EXPECT_EQ(d.stStatic->text(), "Anzahl von Primärpaaren (max. 30000):");
  EXPECT_TRUE(d.rbBoth->isChecked());
  // No latitude option: nothing to evaluate.
  d.cklbBreite->item(2)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(d.stAnzahl->text(), "0");
  d.cklbBreite->item(2)->setCheckState(Qt::Checked);

  // 1 key · 8 aspect points · 3 systems · 2 directions · 25 · 25 points.
  for (int i = 0; i < 39; ++i) {
    // Items 0 to 24 are checked: 1 · 8 · 3 · 2 · 25 · 25 = 30000, exactly the maximum, which OK
    // must still accept.
    d.cklbSignifikator->item(i)->setCheckState(i < 25 ? Qt::Checked : Qt::Unchecked);
    d.cklbPromissor->item(i)->setCheckState(i < 25 ? Qt::Checked : Qt::Unchecked);
  }
  for (int i = 0; i < 3; ++i) d.cklbCalc->item(i)->setCheckState(Qt::Checked);
  EXPECT_EQ(d.stAnzahl->text(), "30000");
  EXPECT_FALSE(d.stAnzahl->font().bold());
  EXPECT_EQ(d.stAnzahl->palette().color(QPalette::WindowText), QColor(Qt::darkGreen));
  EXPECT_TRUE(d.OKBtnClick());
  EXPECT_TRUE(s.Methods[2]);
  // The stored array counts from 1: entry 25 belongs to list item 24, the last one checked.
  EXPECT_EQ(s.Significators[25], 1);
  const TPrimaryListSettings accepted = s;

  // A 26th significator gives 48 · 26 · 25 = 31200 pairs, over the limit.
  d.cklbSignifikator->item(25)->setCheckState(Qt::Checked);
  EXPECT_EQ(d.stAnzahl->text(), "31200");
  EXPECT_TRUE(d.stAnzahl->font().bold());
  EXPECT_EQ(d.stAnzahl->palette().color(QPalette::WindowText), QColor(Qt::red));
  // The period is changed as well, so that the refused OK can be shown to leave both the points
  // and the days alone.
  d.zgbZeitraum->SetEndDate(TodayJD() + 99);
  EXPECT_FALSE(d.OKBtnClick());
  EXPECT_EQ(s.Significators, accepted.Significators) << "a refused OK stores nothing";
  EXPECT_EQ(s.DaysAfter, accepted.DaysAfter);
  // One past the limit, passed in directly because checking one more point moves the estimate by
  // 1200 at once.
  d.ShowEstimate(30001);
  EXPECT_TRUE(d.stAnzahl->font().bold());
  (void)stored;
}

// The rhythm and dasa pages fill in after their dialogs' OK.
TEST_F(ListDialogsTest, RhythmAndDasaPagesShowTheirLines)
{
  // Today is 355 days after the birth. With seven years to a house, the first change after the
  // birth comes on 20 March 2031, about 2200 days ahead and so inside the period.
  Parameter()->Main.Events.RhythmDaysBefore = 30;
  Parameter()->Main.Events.RhythmDaysAfter = 3000;
  std::string error;
  std::vector<TGroupPoint> every10;
  // A point every ten degrees lets the rhythm reach some of them within these few years, whatever
  // the cusps are.
  for (int x = 0; x < 360; x += 10) every10.push_back({static_cast<double>(x), "Gruppe"});
  ASSERT_TRUE(WriteGroupPoints(GroupPointFilePath(), every10, &error));
  Parameter()->Main.Events.GroupDestinyPoints = true;
  Open("menRhythmusliste", "dlgRhythmusParameter", [](QObject* o) {
    auto* d = static_cast<TdlgRhythmusParameter*>(o);
    d->FormShow();
    d->OKBtnClick();
    return mrOk;
  });
  TAuslForm* form = TAuslForm::Instance();
  ASSERT_NE(form, nullptr);
  for (int i = 0; i < 100000 && (i < 50 || form->Engine.Running()); ++i) QApplication::processEvents();
  const auto& items = form->Model(ltRhythm)->Items();
  ASSERT_GT(items.size(), 3u);
  bool house = false, group = false;
  for (const std::string& line : items) {
    house = house || line.find("Haus:") != std::string::npos;
    group = group || line.find("Grup:\tGruppe") != std::string::npos;
  }
  EXPECT_TRUE(house);
  EXPECT_TRUE(group);
  EXPECT_EQ(Parameter()->RhythmStartHouse, 1);
  form->resize(760, 420);
  QApplication::processEvents();
  if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
    form->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("rhythm_list_window.png"));

  // Set before the page is switched, since showing the dasa page brings up its settings dialog.
  Dialogs->DialogHandlers["dlgDasaParameter"] = [](QObject* o) {
    static_cast<TdlgDasaParameter*>(o)->FormShow();
    return mrOk;
  };
  form->TabbedNotebook1->setCurrentIndex(4);
  for (int i = 0; i < 100000 && (i < 50 || form->Engine.Running()); ++i) QApplication::processEvents();
  const auto& dasa = form->Model(ltDasa)->Items();
  ASSERT_GT(dasa.size(), 4u);
  if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
    form->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("dasa_list_window.png"));
}

// "&Horoskopart:" shows its accelerator, not a literal "&", and leads to its box.
TEST_F(ListDialogsTest, RhythmDialogKindCaptionLeadsToItsBox)
{
  bool seen = false;
  Open("menRhythmusliste", "dlgRhythmusParameter", [&](QObject* o) {
    auto* d = static_cast<TdlgRhythmusParameter*>(o);
    seen = true;
    EXPECT_TRUE(ShowActive(d));
    QLabel* caption = nullptr;
    // text() returns the caption with its raw "&", so the marker is part of the comparison.
    for (QLabel* l : d->findChildren<QLabel*>())
      if (l->text() == "&Horoskopart:") caption = l;
    EXPECT_NE(caption, nullptr) << "the accelerator is no literal '&'";
    // Only a label with a buddy draws "&H" as an underlined H.
    if (caption) { EXPECT_EQ(caption->buddy(), d->cbHoroskopart); }
    d->hide();
    // Cancel, so that no list is calculated for a test that looks only at the caption.
    return static_cast<int>(mrCancel);
  });
  EXPECT_TRUE(seen);
}

namespace {

// A number as a user reads it: digits with at most one decimal comma or
// point, and nothing else.
std::optional<double> PlainDecimal(const QString& text)
{
  static const QRegularExpression plain(QStringLiteral("^[0-9]+([.,][0-9]+)?$"));
  if (!plain.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

// The ages the rhythm list gives its house lines ("7.5J"), in list order.
std::vector<double> HouseLineAges(TAuslForm& form)
{
  std::vector<double> ages;
  for (const std::string& line : form.Model(ltRhythm)->Items()) {
    if (line.find("Haus:\t") == std::string::npos) continue;
    TMarkupPiece date, age;
    const size_t first = line.find(static_cast<char>(kMarkupPiece));
    if (first == std::string::npos || !ReadMarkupPiece(line, first, date)) continue;
    // A house line carries its date and its age as two marked pieces. The search goes on from the
    // end of the date, or it would find the first piece again. Only ages in years, ending in "J",
    // are collected; "7.5J" gives 7.5.
    const size_t second = line.find(static_cast<char>(kMarkupPiece), date.End);
    if (second == std::string::npos || !ReadMarkupPiece(line, second, age)) continue;
    const std::string text = line.substr(age.TextStart, age.TextLength);
    if (!text.empty() && text.back() == 'J') ages.push_back(std::stod(text.substr(0, text.size() - 1)));
  }
  return ages;
}

}  // namespace

// "Intervall" counts years, months or days: a decimal number with a comma or
// a point, up to ten thousand, typed into the field of the dialog as it is
// shown. The field shows the number back so that it reads as the same value
// again, after OK and when the dialog is opened anew, and the list runs
// with it.
TEST_F(ListDialogsTest, RhythmIntervalIsADecimalNumberThatReadsBackAsShown)
{
  // The birth lies 355 days back, so 400 days take in the entry at age 0. The 32 years ahead reach
  // into 2057: age 30 (2054) is inside, age 37.5 (2061) is not.
  Parameter()->Main.Events.RhythmDaysBefore = 400;
  Parameter()->Main.Events.RhythmDaysAfter = 365 * 32;
  struct TTyped {
    const char* Text;
    std::optional<double> Value;  // none: refused, the value before stays
  };
  // The rows run on one field in this order, so a refused text must bring back the value of the
  // last accepted row: from "10000,5" to the empty text that is the 1000 of "1E3". The final "7,5"
  // is what OK then stores.
  const TTyped typed[] = {
      {"7,5", 7.5},        {"7.5", 7.5},          {"3600", 3600},     {"1000", 1000},     {" 2,25 ", 2.25},
      {"12,3456789", 12.3456789}, {"10000", 10000}, {"0,5", 0.5},     {"1E3", 1000},      {"10000,5", {}},
      {"0,1", {}},         {"0", {}},             {"-7", {}},         {"7,5,1", {}},      {"sieben", {}},
      {"1.000,5", {}},     {"", {}},              {"7,5", 7.5},
  };
  int shown = 0;
  Open("menRhythmusliste", "dlgRhythmusParameter", [&](QObject* o) {
    auto* d = static_cast<TdlgRhythmusParameter*>(o);
    ++shown;
    d->FormShow();
    EXPECT_TRUE(ShowActive(d));
    // The interval field is on the second tab, which has to be in front before keys can be typed
    // into it.
    d->tabBook->setCurrentIndex(1);
    QApplication::processEvents();
    double before = 7;
    for (const TTyped& t : typed) {
      SCOPED_TRACE(std::string("typed \"") + t.Text + "\"");
      EXPECT_TRUE(TypeIntoField(d->edWert, QString::fromUtf8(t.Text)));
      const std::optional<double> read = PlainDecimal(d->edWert->text());
      EXPECT_EQ(read, std::optional<double>(t.Value.value_or(before))) << "the field shows " << d->edWert->text().toStdString();
      before = t.Value.value_or(before);
    }
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
      d->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("rhythm_interval_field.png"));
    // A real click, with the answer taken from the dialog's own result: if the dialog does not
    // accept, the list gets Cancel and the checks below fail.
    QTest::mouseClick(d->OKBtn, Qt::LeftButton);
    return static_cast<int>(d->result() == QDialog::Accepted ? mrOk : mrCancel);
  });
  ASSERT_EQ(shown, 1);
  TDisplaySettings& display = DisplayStateOf(*Parameter())->Display;
  EXPECT_EQ(display.RhythmNumber, 7.5);
  TAuslForm* form = TAuslForm::Instance();
  ASSERT_NE(form, nullptr);
  for (int i = 0; i < 100000 && (i < 50 || form->Engine.Running()); ++i) QApplication::processEvents();
  // A house every seven and a half years from the birth (20.3.2024), the
  // first entered at the birth: the entries of ages 0, 7.5, 15, 22.5 and 30
  // in the period from 400 days before today on for 32 years.
  EXPECT_EQ(HouseLineAges(*form), (std::vector<double>{0, 7.5, 15, 22.5, 30}));

  // Stored intervals shown and taken again as they are, the field left as
  // the user tabs through it.
  for (const double stored : {7.5, 1000.0, 3600.0, 1234.5678, 7.123456789, 0.2, 10000.0}) {
    SCOPED_TRACE(stored);
    display.RhythmNumber = stored;
    QString text;
    Dialogs->DialogHandlers["dlgRhythmusParameter"] = [&](QObject* o) {
      auto* d = static_cast<TdlgRhythmusParameter*>(o);
      d->FormShow();
      EXPECT_TRUE(ShowActive(d));
      d->tabBook->setCurrentIndex(1);
      QApplication::processEvents();
      // Taken before anything is typed, so this is how the dialog itself writes the stored number.
      // The same text is then typed back, which runs the field's check on its own output.
      text = d->edWert->text();
      EXPECT_TRUE(TypeIntoField(d->edWert, text));
      QTest::mouseClick(d->OKBtn, Qt::LeftButton);
      return static_cast<int>(d->result() == QDialog::Accepted ? mrOk : mrCancel);
    };
    // The page's options button opens the settings again for a list that already exists; its name
    // ends in the page number.
    QToolButton* options =
        form->findChild<QToolButton*>(QStringLiteral("sbOptionen%1").arg(TAuslForm::PageOfType(ltRhythm)));
    ASSERT_NE(options, nullptr);
    options->click();
    for (int i = 0; i < 100000 && (i < 50 || form->Engine.Running()); ++i) QApplication::processEvents();
    EXPECT_EQ(PlainDecimal(text), std::optional<double>(stored)) << "shown as " << text.toStdString();
    // Compared exactly: a display that rounded 7.123456789 would change the setting through
    // nothing more than opening the dialog and pressing OK.
    EXPECT_EQ(display.RhythmNumber, stored);
  }
}
