// The option dialogs of the details pages, the sensitive-point page, the
// data fields written back into the file and the tick-list presets.
#include "core/data_dirs.h"
#include "core/ini_file.h"
#include "core/ui/spin_button.h"
#include "data/ui/file_window_form.h"
#include "details/detail_dialogs.h"
#include "details/line_views.h"
#include "tests/details/details_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <filesystem>

namespace {

// Shared steps for the tests below: most open a details page through the main window, while the
// dialog tests build their dialog directly on a local settings struct.
class DetailOptionsTest : public DetailsTest {
protected:
  // Null when no details window is found or it is not a TTextForm, so callers assert on the result
  // before using it. Events are processed first so that the window exists by the time it is looked
  // up.
  TTextForm* OpenWithW(int page)
  {
    Main->ShowDetailsPage(page);
    QApplication::processEvents();
    auto* form = dynamic_cast<TTextForm*>(Main->FindChildWindow(fcActiveOrLast, ckDetails));
    if (form) form->SetHoroskop(W());
    return form;
  }
  // Opened without the Text flag, so the bytes, including any \r\n, land unchanged. A failed open
  // ends only this helper, not the calling test.
  static void WriteFile(const std::string& path, const std::string& bytes)
  {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
};

// The blocks build on one another: each opens a fresh dialog on the same s and so starts from what
// the previous one stored. The dialog writes into s itself, which is why s can be checked without
// reading anything back.
TEST_F(DetailOptionsTest, HalfSumDialogTakesTheOrbOnOkAndAnswersCancelWithoutAChange)
{
  TMidpointSettings s;
  s.View = 0;
  s.AxisOrb = 4;
  s.Orb = 0.5;
  {
    TdlgHalbsummen d(s);
    EXPECT_EQ(d.edOrbis->text(), "0.5");
    EXPECT_EQ(d.OkClick(), QDialog::Rejected) << "nothing changed";
  }
  {
    TdlgHalbsummen d(s);
    d.edOrbis->setText("1.5");
    // Cancel: the dialog never stores the orb.
  }
  EXPECT_EQ(s.Orb, 0.5);
  {
    TdlgHalbsummen d(s);
    d.edOrbis->setText("1.5");
    EXPECT_EQ(d.OkClick(), QDialog::Accepted);
    EXPECT_EQ(s.Orb, 1.5);
  }
  {
    TdlgHalbsummen d(s);
    d.edOrbis->setText("0");  // cannot be entered: the old orb stays
    // These two changes are what make OkClick answer Accepted although the orb entry is refused;
    // the other fields are stored regardless of it.
    d.Forms[2]->setChecked(true);
    d.edTeiler->setValue(8);
    EXPECT_EQ(d.OkClick(), QDialog::Accepted);
    EXPECT_EQ(s.Orb, 1.5);
    EXPECT_EQ(s.View, 2);
    EXPECT_EQ(s.AxisOrb, 8);
  }
  // Out-of-range settings are repaired when the dialog opens.
  s.View = 7;
  // Opening the dialog turns 1000 into 360 and view 7 into form 0. The orb is corrected in s at
  // once, before any OkClick.
  s.AxisOrb = 1000;
  s.Orb = -40;
  TdlgHalbsummen d(s);
  EXPECT_TRUE(d.Forms[0]->isChecked());
  EXPECT_EQ(d.edTeiler->value(), 360);
  EXPECT_EQ(s.Orb, 30);
}

TEST_F(DetailOptionsTest, TheHalfSumPageIsRebuiltWhateverTheDialogAnswers)
{
  TTextForm* form = OpenWithW(dpHalbsummen);
  ASSERT_NE(form, nullptr);
  Parameter()->Main.Midpoints.View = 0;
  // The handler plays the user and must be in place before ShowPageOptions runs the dialog. It is
  // found by the dialog's name, so the unchecked cast is right only while the key and the type
  // belong together.
  Dialogs->DialogHandlers["dlgHalbsummen"] = [](QObject* o) {
    auto* d = static_cast<TdlgHalbsummen*>(o);
    d->Forms[1]->setChecked(true);
    return d->OkClick();
  };
  form->ShowPageOptions();
  EXPECT_EQ(Parameter()->Main.Midpoints.View, 1);
  TMegaStringList& lines = form->ColumnPage(dpHalbsummen)->Lines();
  ASSERT_GT(lines.GetCount(), 0);
  EXPECT_NE(PlainText(lines.Get(0)).find(" : "), std::string::npos) << "a list line";
}

// Precision holds three bit masks, for degrees, minutes and seconds, with bit n standing for
// column n. A column set in several masks shows its finest unit, and OkClick leaves it in one mask
// only.
TEST_F(DetailOptionsTest, DetailsDialogStoresColumnsAndHouseSystem)
{
  TAstronomicalDetailSettings s;
  s.SingleData = 255;
  s.Precision = {15, 15, 15};
  s.HouseCusps = true;
  TdlgDetails d(s);
  EXPECT_FALSE(d.cbHaussystem->isEnabled());
  EXPECT_EQ(d.Precisions[0]->text(), QString::fromUtf8("° ' \""));
  EXPECT_EQ(d.Precisions[4]->text(), "aus");
  d.rbHausWahl->setChecked(true);
  EXPECT_TRUE(d.cbHaussystem->isEnabled());
  // The list index is not the stored code: index 2 is saved as 5.
  d.cbHaussystem->setCurrentIndex(2);
  d.SetPrecision(1, 0);
  d.SetPrecision(12, 1);
  d.Quantities[7]->setChecked(true);
  d.OkClick();
  EXPECT_EQ(s.HouseSystem, 5);
  // Columns 0 to 3 began in all three masks. Column 1 moved to degrees, so seconds keep 15 - 2 =
  // 13.
  EXPECT_EQ(s.Precision[2], 1 + 4 + 8);
  // Column 12 set to minutes: 1 << 12 = 4096.
  EXPECT_EQ(s.Precision[1], 4096);
  EXPECT_EQ(s.Precision[0], 2);
  // Quantities[7] adds bit 8: 255 + 256 = 511.
  EXPECT_EQ(s.SingleData, 511);
  // Every column off: no planet table at all.
  for (int i = 0; i < 14; ++i) d.SetPrecision(i, -1);
  d.OkClick();
  auto h = W();
  EXPECT_EQ(FindLine(BuildAstroDetailLines(*h, s), "\005Pl"), nullptr);
}

TEST_F(DetailOptionsTest, PrecisionEntriesStepByKeyAndSpinButtonWithinOffAndSeconds)
{
  TAstronomicalDetailSettings s;
  s.SingleData = 255;
  s.Precision = {0, 0, 1};  // "Länge" to the second, every other column off
  TdlgDetails d(s);
  QLineEdit* length = d.Precisions[0];
  QLineEdit* latitude = d.Precisions[1];
  QLineEdit* azimuth = d.Precisions[13];
  // Typing must not alter the text; only stepping changes an entry.
  EXPECT_TRUE(length->isReadOnly());
  QTest::keyClicks(length, "x");
  EXPECT_EQ(length->text(), QString::fromUtf8("° ' \""));

  // One step and the text expected after it. Spin is read only when Key is 0: positive clicks the
  // upper arrow, anything else the lower.
  struct Step {
    QLineEdit* Edit;
    Qt::Key Key;  // or a spin button's arrow when the key is 0
    int Spin;
    const char* Text;
  };
  // The order matters, since each row starts from the state the earlier ones left. The final
  // states, degrees, minutes and seconds, are what the mask checks after OkClick rely on.
  const Step steps[] = {
      {length, Qt::Key_Up, 0, "° ' \""},  // no step above seconds
      {length, Qt::Key_Down, 0, "° '"},
      {length, Qt::Key_Down, 0, "°  "},
      {length, Qt::Key_Down, 0, "aus"},
      {length, Qt::Key_Down, 0, "aus"},  // none below off
      {length, Qt::Key_Up, 0, "°  "},
      {latitude, Qt::Key(0), 1, "°  "},
      {latitude, Qt::Key(0), 1, "° '"},
      {latitude, Qt::Key(0), 1, "° ' \""},
      {latitude, Qt::Key(0), -1, "° '"},
      {azimuth, Qt::Key_Up, 0, "°  "},
      {azimuth, Qt::Key_Up, 0, "° '"},
      {azimuth, Qt::Key_Up, 0, "° ' \""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Text);
    if (step.Key) {
      QTest::keyClick(step.Edit, step.Key);
    } else {
      // Only latitude is told apart here, so a spin row for any other column needs its own index.
      const size_t column = step.Edit == latitude ? 1 : 0;
      QTest::mouseClick(step.Spin > 0 ? d.PrecisionSpins[column]->UpButton() : d.PrecisionSpins[column]->DownButton(),
                        Qt::LeftButton);
    }
    EXPECT_EQ(step.Edit->text(), QString::fromUtf8(step.Text));
  }
  d.adjustSize();
  Save(d, "details_dialog.png");
  d.OkClick();
  EXPECT_EQ(s.Precision[0], 1) << "Länge in degrees";
  EXPECT_EQ(s.Precision[1], 2) << "Breite in minutes";
  // Column 13 gives 1 << 13 = 8192.
  EXPECT_EQ(s.Precision[2], 8192) << "Azimut in seconds";
  auto h = W();
  const TLines lines = BuildAstroDetailLines(*h, s);
  const std::string* header = FindLine(lines, "\005Pl");
  ASSERT_NE(header, nullptr);
  // Columns that are off leave no empty cell: the header has the label and the three that were
  // switched on.
  EXPECT_EQ(Cells(*header), (std::vector<std::string>{"\005Pl", "Länge", "Breite", "Azimut"}));
}

TEST_F(DetailOptionsTest, TotalListDialogChoosesSourcesAndDivisor)
{
  TTextForm* form = OpenWithW(dpGesamtliste);
  ASSERT_NE(form, nullptr);
  Dialogs->DialogHandlers["dlgGesamtliste"] = [](QObject* o) {
    auto* d = static_cast<TdlgGesamtliste*>(o);
    d->edTeiler->setValue(4);
    for (QCheckBox* c : d->Sources) c->setChecked(false);
    d->Sources[0]->setChecked(true);
    return d->OkClick();
  };
  form->ShowPageOptions();
  EXPECT_EQ(Parameter()->Main.OverallList.Divisor, 4);
  const std::vector<std::string>& lines = form->ListPage(dpGesamtliste)->Lines();
  ASSERT_EQ(lines.size(), 13u) << "the thirteen points only";
  // Positions are folded by the divisor: 360 / 4 = 90, so each must lie below 90 degrees.
  for (const std::string& line : lines) EXPECT_LT(Sexagesimal(Cells(line).at(1)), 90.0);
}

TEST_F(DetailOptionsTest, SensitivePointsInTheChosenOrder)
{
  const std::string folder = Parameter()->Folders[dfParameter];
  WriteFile(folder + "pars.ini",
            "[sensitive Punkte]\r\nzeta=SO+MO-ME\r\nAlpha=MO\r\nKaputt=SO+(\r\nbeta=*,MA\r\n");
  std::filesystem::last_write_time(folder + "pars.ini",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::seconds(100));
  auto h = W();
  // Builds the list anew for the given order and keeps the first cell, the point's name.
  auto names = [&](int sort) {
    std::vector<std::string> r;
    for (const std::string& line : BuildSensitivePointLines(*h, sort)) r.push_back(Cells(line).at(0));
    return r;
  };
  EXPECT_EQ(names(1), (std::vector<std::string>{"zeta", "Alpha", "beta"})) << "as in the file, the failing one left out";
  EXPECT_EQ(names(2), (std::vector<std::string>{"Alpha", "beta", "zeta"})) << "by name, case ignored";
  const std::vector<std::string> byValue = names(3);
  ASSERT_EQ(byValue.size(), 3u);
  std::vector<double> values;
  for (const std::string& line : BuildSensitivePointLines(*h, 3)) {
    const std::string v = Cells(line).at(2);
    // The cell gives the position within a sign, then "<S " and the sign's number counted from 1.
    // Both are joined into one angle so the order can be compared: 10 degrees in sign 3 is (3 - 1)
    // * 30 + 10 = 70.
    values.push_back((std::stoi(v.substr(v.find("<S ") + 3)) - 1) * 30 + Sexagesimal(v.substr(0, v.find("<S "))));
  }
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  const TLines asLoaded = BuildSensitivePointLines(*h, 1);
  const std::string* alpha = FindLine(asLoaded, "Alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(Cells(*alpha).size(), 3u);
}

TEST_F(DetailOptionsTest, DataFieldsWriteTheEntryOnlyWhenFiled)
{
  // The data fields of an unfiled horoscope cannot be edited.
  TTextForm* form = OpenWithW(dpDaten);
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->DataEdit(0)->isEnabled());
  EXPECT_FALSE(form->DataEdit(2)->isEnabled());

  // A filed one: the file window hands its entry over, and an edit writes it.
  const std::string path = Home.File("daten.DAT");
  {
    // The inner scope ends this handle before the window opens the same path.
    auto file = OpenHorDatei(path, 1);
    ASSERT_NE(file, nullptr);
    file->Append(*Person("Anna", "Erste"));
    file->Append(*Person("Bert", "Zweite"));
  }
  auto* w = new TEditForm(Area());
  w->Open(path);
  w->resize(500, 300);
  Activate(w);
  // Indexes count from 0, so this picks the second entry, the one read back below as
  // GetHoroscope(1).
  w->SetItemIndex(1);
  QApplication::processEvents();
  ASSERT_NE(form->Horoscope(), nullptr);
  form->ShowPage(dpDaten);
  EXPECT_EQ(form->DataEdit(0)->text(), "Zweite");
  ASSERT_TRUE(form->DataEdit(2)->isEnabled());
  form->DataEdit(2)->setFocus();
  QTest::keyClicks(form->DataEdit(2), "Buch");
  QTest::keyClicks(form->DataEdit(5), "X7");
  // Nothing is confirmed or saved in between: typing alone must reach the entry. Field 5 arrives
  // as code 3, and the neighbouring entry has to stay empty.
  EXPECT_EQ(w->Datei()->GetHoroscope(1)->GetSource(), "Buch");
  EXPECT_EQ(w->Datei()->GetHoroscope(1)->GetCode(3), "X7");
  EXPECT_EQ(w->Datei()->GetHoroscope(0)->GetSource(), "");
}

TEST_F(DetailOptionsTest, TickPresetsLiveInTheProgramIni)
{
  const std::string path = Home.File("program.ini");
  // Empty when there is no main ini, in which case the last check is skipped.
  const std::string mainIni = Parameter()->IniFile ? Parameter()->IniFile->FileName() : std::string();
  TTickPresets presets(path);
  EXPECT_TRUE(presets.Save({"Mein Test 1", "10°Wid00'", 12, "1°00'", 3, 1}));
  EXPECT_TRUE(presets.Save({"Zweiter", "0°Sti00'", 0, "2°00'", 0, 0}));
  TIniFile ini(path);
  // The key ends in the title in capitals with hyphens for spaces. The fallback "?" tells a
  // missing key from an empty one.
  EXPECT_EQ(ini.ReadString("Tickliste", "savTickTitelMEIN-TEST-1", "?"), "Mein Test 1");
  EXPECT_EQ(ini.ReadString("Tickliste", "savSlopeTickMEIN-TEST-1", "?"), "3");
  EXPECT_EQ(presets.Titles(), (std::vector<std::string>{"Mein Test 1", "Zweiter"}));

  TTickPreset p;
  // The lookup ignores case, yet the title comes back in its stored spelling.
  ASSERT_TRUE(presets.Load("MEIN test 1", p));
  EXPECT_EQ(p.Title, "Mein Test 1");
  EXPECT_EQ(p.StartGrad, "10°Wid00'");
  EXPECT_EQ(p.StartTick, 12);
  EXPECT_EQ(p.Vibration, 1);
  TTickPreset none;
  EXPECT_FALSE(presets.Load("Gibt es nicht", none));
  // After a failed load the vibration reads -1, which keeps it apart from the stored values 0 and
  // 1 used here.
  EXPECT_EQ(none.Vibration, -1);

  EXPECT_TRUE(presets.Delete("Mein Test 1"));
  EXPECT_EQ(presets.Titles(), (std::vector<std::string>{"Zweiter"}));
  TIniFile after(path);
  // Two presets of six keys make twelve; six remain for "Zweiter".
  EXPECT_EQ(after.ReadSection("Tickliste").size(), 6u) << "the title's six keys went";
  if (!mainIni.empty()) {
    TIniFile main(mainIni);
    // Presets go only to the path given to the constructor, so the main ini must not gain the
    // section.
    EXPECT_FALSE(main.SectionExists("Tickliste"));
  }
}

}  // namespace
