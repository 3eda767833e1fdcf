// A derived chart stored into a data file and opened from it again shows
// its birth as the person's chart shows it: the clock time and zone of the
// birth place, not Universal Time. The data record keeps the birth of a
// derived chart as a moment only.
#include "data/file_action_fixture.h"

#include "data/ui/date_edit.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

struct TBirthCase {
  const char* Place;
  const char* Country;
  double Longitude;
  double Latitude;
  int Day, Month, Year;
  const char* Clock;  // as the entry dialog shows it
  const char* Zone;
  double Offset;      // the program's sign: UT = local + offset
};

// The zones the clocks of these places kept on those days (winter and
// summer time, and the double summer time of Berlin 1947).
const TBirthCase kBirths[] = {
    {"Hamburg", "D", 9.9833, 53.55, 3, 2, 1964, "7:25:00", "MEZ", -1},
    {"München", "D", 11.5667, 48.1333, 21, 7, 1985, "14:30:00", "MESZ", -2},
    {"Wien", "A", 16.3667, 48.2, 9, 8, 1992, "23:10:00", "MESZ", -2},
    {"Zürich", "CH", 8.55, 47.3667, 17, 11, 1971, "4:05:00", "MEZ", -1},
};

struct TKindCase {
  int Kind;
  const char* Item;
  const char* Typed;  // into the date field of the entry dialog
};

const TKindCase kKinds[] = {
    {1, "menSolar", "2015"},
    {10, "menTransit", "12.5.2016"},
    {6, "menSekundr", "1.3.2010"},
    {5, "menSonnenbogen", "24.12.2012"},
    {2, "menLunar", "8.9.2018"},
};

class DerivedBirthZoneTest : public FileActionTest {
protected:
  // The birth as Horoskop -> Radix... proposes it for the chart in front:
  // the date, clock time and zone fields of the entry dialog.
  std::string BirthProposed(TGrafForm* chart)
  {
    std::string shown = "<kein Dialog>";
    Dialogs->DialogHandlers["TdlgEingabe"] = [&shown](QObject* o) {
      auto* d = qobject_cast<TdlgEingabe*>(o);
      if (!d) return int(erCancel);
      shown = d->edDatum->text().toStdString() + " " + d->edZeit->text().toStdString() + " " +
              d->edZeitzone->currentText().toStdString();
      return int(erCancel);
    };
    Activate(chart);
    Main->Action("menRadix")->trigger();
    QApplication::processEvents();
    return shown;
  }
};

}  // namespace

// For birth places in winter and summer time and derived kinds: the person in a data file,
// Datei -> Öffnen, F9, Horoskop -> the kind..., "Speichern" into the file;
// F9 on the chart stored, Horoskop -> Radix...: the entry dialog proposes
// the birth in the clock time and zone that the person's own chart proposes,
// as it does for the same chart in an exchange file.
TEST_F(DerivedBirthZoneTest, ADerivedChartFromADataFileShowsTheBirthInTheZoneOfItsPlace)
{
  int fileNumber = 0;
  for (const char* extension : {".DAT", ".AAF"}) {
  for (size_t place = 0; place < std::size(kBirths); ++place) {
    const TBirthCase& b = kBirths[place];
    // Two kinds for each place, every kind with two places.
    for (size_t kind : {place, place + 1}) {
      const TKindCase& k = kKinds[kind % std::size(kKinds)];
      const std::string path = std::string(b.Place) + ", " + k.Item + ", " + extension;
      SCOPED_TRACE(path);
      const std::string name = Home.File("kunden" + std::to_string(++fileNumber) + extension);
      {
        std::unique_ptr<THorBasis> h = MakeHoroscope(0);
        h->SetNames("Vorname", "Person");
        h->GetOrt().SetName(b.Place);
        h->GetOrt().CountryCode = b.Country;
        h->GetOrt().SetLongitude(b.Longitude);
        h->GetOrt().SetLatitude(b.Latitude);
        CEphTime& t = h->GetTime();
        t.SetDate(b.Day, b.Month, b.Year);
        t.SetZoneName(b.Zone);
        t.SetZoneOffset(b.Offset);
        t.SetLocalHour(std::stoi(b.Clock) + std::stoi(std::string(b.Clock).substr(std::string(b.Clock).find(':') + 1)) / 60.0);
        h->RecomputePlanets(255);
        std::unique_ptr<CHorDatei> f = OpenHorDatei(name, omCreate);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->Append(*h));
        h->SetStored(1);
        ASSERT_EQ(f->QuerySave(true), 1);
      }
      OpenName = name;
      Main->Action("menOpen")->trigger();
      QApplication::processEvents();
      ASSERT_NE(Window(), nullptr);
      TGrafForm* chart = F9(0);
      ASSERT_NE(chart, nullptr);
      const std::string person = BirthProposed(chart);
      const std::string clock = std::string(" ") + b.Clock + " " + b.Zone;
      ASSERT_EQ(person.substr(person.size() - std::min(person.size(), clock.size())), clock) << person;

      // Horoskop -> the kind..., the date typed, "Speichern", appended.
      Dialogs->DialogHandlers["TdlgEingabe"] = [&k](QObject* o) {
        auto* d = qobject_cast<TdlgEingabe*>(o);
        if (!d) return int(erCancel);
        d->edDatum->setText(QString::fromUtf8(k.Typed));
        d->btSpeichernClick();
        return d->result();
      };
      SaveAction = [](TdlgHoroskopSpeichern* d) {
        d->rbAppend->setChecked(true);
        d->btYes->click();
      };
      Activate(chart);
      Main->Action(k.Item)->trigger();
      QApplication::processEvents();
      SaveAction = nullptr;
      ASSERT_EQ(Window()->Datei()->Count(), 2);

      TGrafForm* derived = F9(1);
      ASSERT_NE(derived, nullptr);
      ASSERT_EQ(derived->GetChartHoroscope(0)->GetKind(), k.Kind);
      EXPECT_EQ(BirthProposed(derived), person) << "the derived chart as stored";

      // And again after the file was saved and opened anew.
      Activate(Window());
      Main->Action("menSpeichern")->trigger();
      QApplication::processEvents();
      Main->Action("menOpen")->trigger();
      QApplication::processEvents();
      derived = F9(1);
      ASSERT_NE(derived, nullptr);
      ASSERT_EQ(derived->GetChartHoroscope(0)->GetKind(), k.Kind);
      EXPECT_EQ(BirthProposed(derived), person) << "the derived chart read from the disk";
      for (QMdiSubWindow* w : Area().subWindowList()) {
        if (auto* c = dynamic_cast<TGrafForm*>(w))
          for (int n = 0; n < c->HoroscopeCount(); ++n) c->GetChartHoroscope(n)->SetStored(1);
      }
    }
  }
  }
}
