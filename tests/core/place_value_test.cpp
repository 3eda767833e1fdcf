/*
 * Checks the place value COrt: its name, country, size code and coordinates, the callback that
 * reports coordinate changes, and the reading of a packed place record. Tests that count reports
 * install the callback after the starting values are set, so that setup is not counted. The two
 * Put helpers build records byte by byte in the stored layout, which lets the record tests compare
 * what comes back with known input, including length bytes larger than their fields.
 */
#include "core/place_value.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Clear gives the tests a defined start: empty texts, coordinates at 0 and the size unknown.
COrt ClearedPlace() {
    COrt o;
    o.Clear();
    return o;
}

// Packs an angle the way the place files store it: 1/43200 degree, little-endian.
void PutAngle(std::array<std::uint8_t, kPlaceRecordSize>& r, std::size_t at, double degrees) {
    // fmod keeps the sign of its argument, so -12.05 stays negative and needs the added 360 to
    // become 347.95.
    double x = std::fmod(degrees, 360.0);
    if (x < 0) x += 360.0;
    // The largest code is 360 * 43200 = 15552000, below 2^24, so three bytes hold it. 270 degrees
    // gives 11664000, stored as 80 FA B1.
    const auto code = static_cast<std::uint32_t>(std::nearbyint(x * 43200.0));
    r[at] = code & 0xFF;
    r[at + 1] = (code >> 8) & 0xFF;
    r[at + 2] = (code >> 16) & 0xFF;
}

// Writes a length byte and then the characters, with no terminator. The text must fit the field at
// this offset, since the loop copies it whole.
void PutText(std::array<std::uint8_t, kPlaceRecordSize>& r, std::size_t at, const std::string& bytes) {
    r[at] = static_cast<std::uint8_t>(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) r[at + 1 + i] = static_cast<std::uint8_t>(bytes[i]);
}

}  // namespace

TEST(PlaceValue, ClearedPlaceIsEmptyWithUnknownSizeAndNotifies) {
    COrt o;
    o.SetName("Wien");
    o.CountryCode = "A";
    o.SetLongitude(16.37);
    int notified = 0;
    // Installed after the setters above, so the count covers the calls to Clear alone.
    o.SetChangeNotification([&] { ++notified; });
    o.Clear();
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(o.GetName(), "");
    EXPECT_EQ(o.CountryCode, "");
    EXPECT_EQ(o.SizeCode, COrt::kUnknownSize);
    EXPECT_DOUBLE_EQ(o.GetLongitude(), 0.0);
    EXPECT_DOUBLE_EQ(o.GetLatitude(), 0.0);
    o.Clear();
    EXPECT_EQ(notified, 2);  // clearing always reports, even when already clear
    EXPECT_TRUE(o.HasChangeNotification());
}

TEST(PlaceValue, CoordinateSettersNotifyOnlyOnChange) {
    COrt o = ClearedPlace();
    int notified = 0;
    o.SetChangeNotification([&] { ++notified; });
    o.SetLongitude(11.5);
    o.SetLatitude(48.1);
    EXPECT_EQ(notified, 2);
    // Setting the value already held is silent; a user of the callback can rely on a report
    // meaning a real change.
    o.SetLongitude(11.5);
    o.SetLatitude(48.1);
    EXPECT_EQ(notified, 2);

    // Name, country and size are not reported.
    o.SetName("München");
    o.CountryCode = "D";
    o.SetSizeValue(1300000);
    EXPECT_TRUE(o.SetSizeText("1000"));
    EXPECT_EQ(notified, 2);

    o.ClearChangeNotification();
    o.SetLongitude(1.0);
    EXPECT_EQ(notified, 2);
}

TEST(PlaceValue, AssignNotifiesOnceWhileClearedAndCopiesEverything) {
    COrt source = ClearedPlace();
    int sourceNotified = 0;
    source.SetChangeNotification([&] { ++sourceNotified; });
    source.SetName("Zürich");
    source.CountryCode = "CH";
    source.SizeCode = 114;
    source.SetLongitude(8.55);
    source.SetLatitude(47.3667);
    // The two coordinate setters above have already reported, so the count restarts before the
    // part under test.
    sourceNotified = 0;

    COrt target = ClearedPlace();
    // A start value other than 0 or 8.55 lets the callback show whether it saw the old, the
    // cleared or the new longitude.
    target.SetLongitude(99.0);
    std::vector<double> longitudesSeen;
    // Records the longitude at the moment of each report instead of just counting. A single entry
    // means the copying after the clear is silent, so a listener must not expect the new values
    // when it is called.
    target.SetChangeNotification([&] { longitudesSeen.push_back(target.GetLongitude()); });
    target.Assign(source);
    ASSERT_EQ(longitudesSeen.size(), 1u);
    EXPECT_DOUBLE_EQ(longitudesSeen[0], 0.0);  // reported while still cleared
    EXPECT_EQ(target.GetName(), "Zürich");
    EXPECT_EQ(target.CountryCode, "CH");
    EXPECT_EQ(target.SizeCode, 114);
    EXPECT_DOUBLE_EQ(target.GetLongitude(), 8.55);
    EXPECT_DOUBLE_EQ(target.GetLatitude(), 47.3667);
    EXPECT_TRUE(target.HasChangeNotification());

    // A copy starts without a callback; otherwise changing the copy would report to the source's
    // listener.
    COrt copy(source);
    EXPECT_FALSE(copy.HasChangeNotification());
    copy.SetLongitude(0.0);
    EXPECT_EQ(sourceNotified, 0);
}

TEST(PlaceValue, CoordinateTexts) {
    struct Case {
        const char* text;
        bool longitude;
        bool ok;
        double value;
    };
    // Longitudes are folded on the way in: 200 becomes 200 - 360 = -160. Failing rows carry 0 as
    // value, which is not compared.
    const Case cases[] = {
        {"200", true, true, -160.0},
        {"11O34", true, true, 11.0 + 34.0 / 60.0},
        {"11W34", true, true, -(11.0 + 34.0 / 60.0)},
        {"350", true, true, -10.0},
        {"361", true, false, 0.0},
        {"abc", true, false, 0.0},
        {"48N08", false, true, 48.0 + 8.0 / 60.0},
        {"48S08", false, true, -(48.0 + 8.0 / 60.0)},
        {"100N", false, false, 0.0},
        {"", false, false, 0.0},
    };
    for (const Case& c : cases) {
        COrt o = ClearedPlace();
        // Nonzero starting values reveal a setter that clears the coordinate when it refuses a
        // text.
        o.SetLongitude(5.0);
        o.SetLatitude(6.0);
        int notified = 0;
        o.SetChangeNotification([&] { ++notified; });
        const bool ok = c.longitude ? o.SetLongitudeText(c.text) : o.SetLatitudeText(c.text);
        EXPECT_EQ(ok, c.ok) << c.text;
        const double got = c.longitude ? o.GetLongitude() : o.GetLatitude();
        const double expected = c.ok ? c.value : (c.longitude ? 5.0 : 6.0);
        EXPECT_NEAR(got, expected, 1e-9) << c.text;
        // A refused text must not report a change, and an accepted one reports exactly once.
        EXPECT_EQ(notified, c.ok ? 1 : 0) << c.text;
    }
}

TEST(PlaceValue, SizeCodes) {
    struct Case {
        double inhabitants;
        std::uint8_t code;
    };
    // The code is 20 times the decimal logarithm: 1000000 gives 120. For 0.5 the result is about
    // -6 and is raised to 0; for 1e15 it is 300 and is held at 254, because 255 means unknown.
    // Zero and negative counts have no logarithm and become 255.
    const Case cases[] = {
        {1000000, 120}, {1300000, 122}, {10, 20}, {1, 0}, {0, 255}, {-1, 255},
        // out of the byte's range: held to the nearest meaningful code
        {0.5, 0}, {1e15, 254},
    };
    for (const Case& c : cases) {
        COrt o = ClearedPlace();
        o.SetSizeValue(c.inhabitants);
        EXPECT_EQ(o.SizeCode, c.code) << c.inhabitants;
    }

    COrt o = ClearedPlace();
    // An unknown size is shown as eight blanks, not as an empty text.
    EXPECT_EQ(o.GetSizeText(), std::string(8, ' '));
    EXPECT_TRUE(o.SetSizeText("1300000"));
    EXPECT_EQ(o.SizeCode, 122);
    // Code 122 stands for 10^(122/20), about 1258925, so the text is a rounded figure and not the
    // exact count.
    EXPECT_EQ(o.GetSizeText(), "1300000");
    EXPECT_FALSE(o.SetSizeText("viele"));
    EXPECT_FALSE(o.SetSizeText("-5"));
    EXPECT_EQ(o.SizeCode, 122);
    // Empty text is a valid entry that makes the size unknown, whereas the refused texts above
    // leave the code at 122.
    EXPECT_TRUE(o.SetSizeText(""));
    EXPECT_EQ(o.SizeCode, 255);
}

TEST(PlaceValue, NameLosesTrailingBlanksAndTabs) {
    COrt o = ClearedPlace();
    o.SetName("Bad Tölz   \t ");
    EXPECT_EQ(o.GetName(), "Bad Tölz");
    // Leading blanks are kept; the trimming works at the end of the name.
    o.SetName("  Ulm");
    EXPECT_EQ(o.GetName(), "  Ulm");
}

TEST(PlaceValue, ReadsThePlaceRecord) {
    // The name has its length at 0 and 20 bytes after it, longitude is at 21, latitude at 24, the
    // country length at 27 with 4 bytes after it, and the size code at 32.
    std::array<std::uint8_t, kPlaceRecordSize> record{};
    PutText(record, 0, "M\x81nchen");  // "ü" in code page 850
    PutAngle(record, 21, 11.5666667);
    PutAngle(record, 24, 48.1333333);
    PutText(record, 27, "D");
    record[32] = 122;
    record[33] = 0x05;  // list links, not part of the place
    record[35] = 0x07;

    COrt o = ClearedPlace();
    int notified = 0;
    o.SetChangeNotification([&] { ++notified; });
    o.AssignPlaceRecord(record);
    EXPECT_EQ(o.GetName(), "München");
    EXPECT_EQ(o.CountryCode, "D");
    EXPECT_EQ(o.SizeCode, 122);
    // The tolerance is one storage step, 1/43200 degree or a twelfth of an arc second, as rounding
    // to the stored code loses up to half of that.
    EXPECT_NEAR(o.GetLongitude(), 11.5666667, 1.0 / 43200.0);
    EXPECT_NEAR(o.GetLatitude(), 48.1333333, 1.0 / 43200.0);
    EXPECT_EQ(notified, 2);  // from the two coordinates
}

TEST(PlaceValue, PlaceRecordCoordinatesWestAndSouthComeBackSigned) {
    std::array<std::uint8_t, kPlaceRecordSize> record{};
    PutText(record, 0, "Lima");
    PutAngle(record, 21, 270.0);  // stored as 0..360
    PutAngle(record, 24, -12.05);
    PutText(record, 27, "PE");
    record[32] = 255;
    COrt o = ClearedPlace();
    o.AssignPlaceRecord(record);
    // 270 * 43200 is a whole number, so nothing is lost in storage and 270 - 360 comes back
    // exactly.
    EXPECT_DOUBLE_EQ(o.GetLongitude(), -90.0);
    EXPECT_NEAR(o.GetLatitude(), -12.05, 1.0 / 43200.0);
    EXPECT_EQ(o.SizeCode, 255);
    EXPECT_EQ(o.GetSizeText(), std::string(8, ' '));
}

TEST(PlaceValue, DamagedLengthBytesStayInsideTheirFields) {
    std::array<std::uint8_t, kPlaceRecordSize> record{};
    // Fills the 20 name bytes with A to T, so one byte too many or too few would show in the
    // result.
    for (std::size_t i = 1; i <= 20; ++i) record[i] = 'A' + (i - 1);
    record[0] = 200;   // claims more than the field holds
    PutAngle(record, 21, 10.0);
    PutAngle(record, 24, 20.0);
    // The country field has 4 bytes; without a limit the text would run on into the size code at
    // 32 and beyond.
    record[27] = 250;
    record[28] = 'D';
    record[29] = 'E';
    record[30] = 'U';
    record[31] = 'T';
    record[32] = 100;
    COrt o = ClearedPlace();
    o.AssignPlaceRecord(record);
    EXPECT_EQ(o.GetName(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(o.CountryCode, "DEUT");
}
