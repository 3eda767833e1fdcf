// A clock time typed into the data-entry dialog at a place whose clocks were
// put forward over it, or back over it, with the zone taken from the atlas:
// the dialog asks which reading is meant before the horoscope is made. The
// moments expected come from the system's zone database.
#include "entry_dialog_fixture.h"
#include "zone_history_reference.h"

#include "core/ui/message_form.h"

#include <QPainter>
#include <QPixmap>

#include <string>
#include <vector>

namespace {

struct Place {
  const char* name;
  double longitude;
  const char* ianaId;
};

const Place kBerlin{"Berlin", 13 + 25 / 60.0, "Europe/Berlin"};
const Place kNewYork{"New York City", -74.0, "America/New_York"};
const Place kSydney{"Sydney", 151.2, "Australia/Sydney"};
const Place kAccra{"Accra", -0.2, "Africa/Accra"};

// The reading of a clock time in a zone offset (seconds east) as a Julian day.
double MomentOf(int64_t clock, int offset) { return JulianDayOfUnixSeconds(clock - offset); }

// The readings a user is offered, from the zone database: for a skipped
// clock time the zone before the change and the one after it, for a doubled
// one both, earliest moment first.
std::vector<int> ExpectedOffsets(const Place& p, int64_t clock)
{
  return TZoneHistoryReference(p.ianaId, p.longitude).Offsets(clock);
}

void KeepPicture(QPixmap picture, const QString& name)
{
  if (const QByteArray dir = qgetenv("DALVOS_RENDER_DIR"); !dir.isEmpty())
    picture.save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Every button of the question shows its whole caption.
void ExpectButtonsShowTheirCaptions(const TMessageLayout& layout)
{
  TMessageForm form(layout);
  for (QPushButton* b : form.Buttons())
    EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width()) << b->text().toStdString();
}

}  // namespace

class EntryClockTimeTest : public EntryDialogTest {
protected:
  // Date, time and place as a user types them; the place is taken from the
  // place list, and the zone field, which gets the focus next, shows the
  // atlas's zone.
  void EnterClockTime(int kind, const char* date, const char* time, const Place& place)
  {
    Open(kind);
    Type(D().edDatum, date);
    Type(D().edZeit, time);
    Type(D().edOrt, place.name);
    Key(Qt::Key_Return);
    ASSERT_EQ(D().CurrentInputHelp(), ihPlaceList);
    QWidget* ok = D().HelpControl("Ok");
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    Deliver();
    ASSERT_EQ(D().CurrentInputHelp(), 0);
    ASSERT_EQ(D().edOrt->text().toStdString(), place.name);
    ASSERT_EQ(Focus(), D().edZeitzone);
  }
};

TEST_F(EntryClockTimeTest, ASkippedOrDoubledClockTimeAsksForTheReadingBeforeTheHoroscopeIsMade)
{
  struct Case {
    int kind;
    const char* date;
    const char* time;
    const Place* place;
    int64_t clock;
    std::vector<std::string> readings;  // the lines that name the readings; none: no question
    int answer;                         // mrYes the first reading, mrNo the second
    const char* zone;                   // the zone taken
  };
  const Case cases[] = {
      // Berlin 1980: clocks from 02:00 to 03:00 on 6 April, from 03:00 back to 02:00 on 28 September.
      {0, "6.4.1980", "2:30", &kBerlin, ClockSeconds(1980, 4, 6, 2, 30), {"02:30 MEZ = 01:30 UT", "02:30 MESZ = 00:30 UT"}, mrYes, "MEZ"},
      {0, "6.4.1980", "2:30", &kBerlin, ClockSeconds(1980, 4, 6, 2, 30), {"02:30 MEZ = 01:30 UT", "02:30 MESZ = 00:30 UT"}, mrNo, "MESZ"},
      {0, "6.4.1980", "2:00", &kBerlin, ClockSeconds(1980, 4, 6, 2, 0), {"02:00 MEZ = 01:00 UT", "02:00 MESZ = 00:00 UT"}, mrYes, "MEZ"},
      {0, "6.4.1980", "3:00", &kBerlin, ClockSeconds(1980, 4, 6, 3, 0), {}, 0, "MESZ"},
      {0, "6.4.1980", "1:59:59", &kBerlin, ClockSeconds(1980, 4, 6, 1, 59, 59), {}, 0, "MEZ"},
      {0, "28.9.1980", "2:30", &kBerlin, ClockSeconds(1980, 9, 28, 2, 30), {"02:30 MESZ = 00:30 UT", "02:30 MEZ = 01:30 UT"}, mrNo, "MEZ"},
      {10, "28.9.1980", "2:30", &kBerlin, ClockSeconds(1980, 9, 28, 2, 30), {"02:30 MESZ = 00:30 UT", "02:30 MEZ = 01:30 UT"}, mrYes, "MESZ"},
      {0, "28.9.1980", "3:00", &kBerlin, ClockSeconds(1980, 9, 28, 3, 0), {}, 0, "MEZ"},
      // The end of the double summer time of 1945: from 03:00 MHSZ back to 02:00 MESZ.
      {0, "24.9.1945", "2:30", &kBerlin, ClockSeconds(1945, 9, 24, 2, 30), {"02:30 MHSZ = 23.09. 23:30 UT", "02:30 MESZ = 00:30 UT"}, mrYes, "MHSZ"},
      {0, "5.11.2023", "1:30", &kNewYork, ClockSeconds(2023, 11, 5, 1, 30), {"01:30 EDT = 05:30 UT", "01:30 EST = 06:30 UT"}, mrNo, "EST"},
      {0, "12.3.2023", "1:59", &kNewYork, ClockSeconds(2023, 3, 12, 1, 59), {}, 0, "EST"},
      // Southern summer time begins in October; the moments fall on the day before.
      {0, "1.10.2023", "2:30", &kSydney, ClockSeconds(2023, 10, 1, 2, 30), {"02:30 AEST = 30.09. 16:30 UT", "02:30 AEDT = 30.09. 15:30 UT"}, mrYes, "AEST"},
      {0, "2.4.2023", "1:00", &kSydney, ClockSeconds(2023, 4, 2, 1, 0), {}, 0, "AEDT"},
      // Ghana's summer time put the clocks on by twenty minutes.
      {0, "1.9.1936", "2:10", &kAccra, ClockSeconds(1936, 9, 1, 2, 10), {"02:10 GMT = 02:10 UT", "02:10 +020 = 01:50 UT"}, mrNo, "+020"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.place->name) + " " + c.date + " " + c.time + " kind " + std::to_string(c.kind));
    Script->Messages.clear();
    Script->Answers.clear();
    if (c.answer) Script->Answers.push_back(c.answer);
    EnterClockTime(c.kind, c.date, c.time, *c.place);
    Key(Qt::Key_F9);
    const std::vector<int> offsets = ExpectedOffsets(*c.place, c.clock);
    ASSERT_EQ(offsets.size(), c.readings.empty() ? 1u : 2u);
    if (c.readings.empty()) {
      EXPECT_TRUE(Script->Messages.empty()) << Script->Messages.front().Message;
    } else {
      ASSERT_EQ(Script->Messages.size(), 1u);
      const TMessageLayout& asked = Script->Messages.front();
      const bool skipped = offsets[0] < offsets[1];
      const QDateTime shown = QDateTime::fromSecsSinceEpoch(c.clock, Qt::UTC);
      const QString clockText = shown.toString(shown.time().second() ? "hh:mm:ss" : "hh:mm");
      EXPECT_EQ(asked.Message.rfind("Die Uhrzeit " + clockText.toStdString() + " gibt es am " +
                                        shown.toString("dd.MM.yyyy").toStdString(),
                                    0),
                0u)
          << asked.Message;
      EXPECT_NE(asked.Message.find(std::string(" in ") + c.place->name + (skipped ? " nicht." : " zweimal.")),
                std::string::npos)
          << asked.Message;
      EXPECT_NE(asked.Message.find("\n" + c.readings[0] + "\n" + c.readings[1] + "\nWelche Zeitzone soll gelten?"),
                std::string::npos)
          << asked.Message;
      // A button for each reading, named by its zone.
      ASSERT_EQ(asked.Buttons.size(), 3u);
      EXPECT_EQ(asked.Buttons[0].Caption, c.readings[0].substr(6, c.readings[0].find(" = ") - 6));
      EXPECT_EQ(asked.Buttons[1].Caption, c.readings[1].substr(6, c.readings[1].find(" = ") - 6));
      EXPECT_EQ(asked.Buttons[2].Caption, "Abbruch");
      EXPECT_TRUE(asked.Buttons[2].IsDefault);
      EXPECT_EQ(asked.EscapeResult(), mrCancel);
      ExpectButtonsShowTheirCaptions(asked);
      KeepPicture(TMessageForm(asked).grab(),
                  QString("entry_clock_time_%1_%2").arg(c.place->name).arg(c.date).replace(' ', '_').replace('.', '_'));
    }
    ASSERT_FALSE(D().isVisible());
    EXPECT_EQ(D().result(), erGrafik);
    THorBasis* h = Handed();
    ASSERT_NE(h, nullptr);
    const int offset = offsets[c.answer == mrNo ? 1 : 0];
    EXPECT_NEAR(h->GetTime().GetJulianDay(), MomentOf(c.clock, offset), 1e-7);
    EXPECT_EQ(h->GetTime().GetZoneName(), c.zone);
    EXPECT_DOUBLE_EQ(h->GetTime().GetZoneOffset(), -offset / 3600.0);
    // The zone field shows what was taken.
    EXPECT_EQ(D().edZeitzone->currentText().toStdString(), c.zone);
    Global.Take(gsNew);
  }
}

TEST_F(EntryClockTimeTest, AbbruchKeepsTheDialogOnTheTimeAndAZoneOfTheUsersOwnIsTakenAsItIs)
{
  Script->Answers.push_back(mrCancel);
  EnterClockTime(0, "6.4.1980", "2:30", kBerlin);
  Key(Qt::Key_F9);
  ASSERT_EQ(Script->Messages.size(), 1u);
  const TMessageLayout asked = Script->Messages.front();
  EXPECT_EQ(asked.Message,
            "Die Uhrzeit 02:30 gibt es am 06.04.1980 in Berlin nicht. Die Uhren wurden von 02:00 auf 03:00 "
            "vorgestellt.\n02:30 MEZ = 01:30 UT\n02:30 MESZ = 00:30 UT\nWelche Zeitzone soll gelten?");
  EXPECT_TRUE(D().isVisible());
  EXPECT_EQ(Handed(), nullptr);
  EXPECT_EQ(Focus(), D().edZeit);
  EXPECT_EQ(D().edZeit->selectedText(), D().edZeit->text());

  // The question as it is shown, over the dialog.
  ExpectButtonsShowTheirCaptions(asked);
  {
    TMessageForm form(asked);
    QPixmap picture = D().grab();
    const QPixmap box = form.grab();
    QPainter painter(&picture);
    painter.drawPixmap((picture.width() - box.width()) / 2, (picture.height() - box.height()) / 2, box);
    painter.end();
    KeepPicture(picture, "entry_clock_time_skipped");
  }

  // The zone typed by hand is the user's answer: no question.
  Type(D().edZeitzone, "MEZ");
  Key(Qt::Key_F9);
  EXPECT_EQ(Script->Messages.size(), 1u);
  ASSERT_NE(Handed(), nullptr);
  EXPECT_NEAR(Handed()->GetTime().GetJulianDay(), MomentOf(ClockSeconds(1980, 4, 6, 2, 30), 3600), 1e-7);
  Global.Take(gsNew);

  // A zone picked from the list likewise, for a time that occurs twice.
  EnterClockTime(0, "28.9.1980", "2:30", kBerlin);
  // Picked with the arrow keys, as a user would.
  const int wanted = D().edZeitzone->findText("MEZ");
  ASSERT_GE(wanted, 0);
  D().edZeitzone->setFocus();
  for (int n = 0; n < 300 && D().edZeitzone->currentIndex() != wanted; ++n)
    QTest::keyClick(D().edZeitzone, D().edZeitzone->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
  Deliver();
  ASSERT_EQ(D().edZeitzone->currentText(), "MEZ");
  Key(Qt::Key_F9);
  EXPECT_EQ(Script->Messages.size(), 1u);
  ASSERT_NE(Handed(), nullptr);
  EXPECT_EQ(Handed()->GetTime().GetZoneName(), "MEZ");
  EXPECT_NEAR(Handed()->GetTime().GetJulianDay(), MomentOf(ClockSeconds(1980, 9, 28, 2, 30), 3600), 1e-7);
}

// The zone taken from the atlas is the one of the place, date and time the
// horoscope is made with, whatever the field showed before: a zone looked up
// for another place, or for a date changed after the look-up.
TEST_F(EntryClockTimeTest, TheAtlasZoneIsThatOfThePlaceAndClockTimeTheHoroscopeIsMadeWith)
{
  const int64_t clock = ClockSeconds(1980, 4, 6, 1, 30);
  EnterClockTime(0, "6.4.1980", "1:30", kNewYork);
  ASSERT_EQ(D().edZeitzone->currentText(), "EST");
  Type(D().edOrt, kBerlin.name);
  Key(Qt::Key_Return);
  ASSERT_EQ(D().CurrentInputHelp(), ihPlaceList);
  QTest::mouseClick(D().HelpControl("Ok"), Qt::LeftButton);
  Deliver();
  ASSERT_EQ(Focus(), D().edZeitzone);
  EXPECT_EQ(D().edZeitzone->currentText(), "MEZ");
  Key(Qt::Key_F9);
  EXPECT_TRUE(Script->Messages.empty());
  ASSERT_NE(Handed(), nullptr);
  EXPECT_EQ(Handed()->GetTime().GetZoneName(), "MEZ");
  EXPECT_NEAR(Handed()->GetTime().GetJulianDay(), MomentOf(clock, 3600), 1e-7);
  Global.Take(gsNew);

  // The date changed after the zone was looked up: summer time.
  EnterClockTime(0, "15.1.2024", "12:00", kBerlin);
  ASSERT_EQ(D().edZeitzone->currentText(), "MEZ");
  Type(D().edDatum, "15.7.2024");
  Key(Qt::Key_F9);
  EXPECT_TRUE(Script->Messages.empty());
  ASSERT_NE(Handed(), nullptr);
  EXPECT_EQ(Handed()->GetTime().GetZoneName(), "MESZ");
  EXPECT_EQ(D().edZeitzone->currentText(), "MESZ");
  EXPECT_NEAR(Handed()->GetTime().GetJulianDay(), MomentOf(ClockSeconds(2024, 7, 15, 12, 0), 7200), 1e-7);
}
