/*
 * Writes small INI files as raw bytes, runs them through TIniFile and TMyIniFile, and compares
 * values and files byte for byte. An Exchange call works in the current Section, and Mode decides
 * its direction: read into the variable, write the variable, or set the default. Changes wait in
 * memory until UpdateFile or the end of the object, which is why writers often sit in an inner
 * block and a second object reads the result. Values are UTF-8 in memory, while files are
 * Windows-1252 unless a character does not fit. The last tests fill the disk and catch the dialogs
 * to check failed saves.
 */
#include "core/ini_file.h"

#include "core/dialogs.h"
#include "disk_full.h"
#include "temp_home.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// GoogleTest builds a new fixture for each test, so every test has a TempHome of its own.
class IniFileTest : public ::testing::Test {
protected:
  std::string Path(const std::string& name = "test.ini") { return Home.File(name); }
  TempHome Home;
};

TEST_F(IniFileTest, MissingFileIsCreatedEmptyAndEveryKeyTakesItsDefault)
{
  // Opening in read mode is enough to create the file, including its missing folder "sub".
  std::string p = Path("sub/new.ini");
  TMyIniFile ini(p, kIniRead);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(p)));
  EXPECT_FALSE(ini.ReadOnly);
  ini.Section = "Uhrparameter";
  int32_t n = 0;
  ini.ExchangeLongInt("Wartezeit", n, 77);
  EXPECT_EQ(n, 77);
  std::string s;
  ini.ExchangeText("Ort", s, "München");
  EXPECT_EQ(s, "München");
}

// One small file read through every kind of lookup the settings rely on.
TEST_F(IniFileTest, ReadsCaseInsensitiveFirstOfDuplicatesBlankValuesAndUmlauts)
{
  // Written as bytes, because the umlauts must reach the reader in Windows-1252 and not in the
  // UTF-8 of this source.
  WriteBytes(Path(),
             "; Kommentar\r\n"
             "[Uhrparameter]\r\n"
             "  Wartezeit = 12  \r\n"
             "wartezeit=99\r\n"
             "Leer=\r\n"
             "L\xE4nge=8.5\r\n"  // "Länge" in Windows-1252
             "Ort=K\xF6ln\r\n"
             "[UHRPARAMETER]\r\n"
             "Zweiter=5\r\n");
  TMyIniFile ini(Path(), kIniRead);
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
  } cases[] = {
      {"Uhrparameter", "Wartezeit", "", "12"},  // blanks around key and value dropped
      {"UHRPARAMETER", "WARTEZEIT", "", "12"},  // case ignored; the first of two keys wins
      {"uhrparameter", "leer", "x", ""},        // present but empty: empty, not the default
      {"Uhrparameter", "LÄNGE", "", "8.5"},     // umlaut in the key, other case
      {"Uhrparameter", "länge", "", "8.5"},
      {"Uhrparameter", "Ort", "", "Köln"},      // Windows-1252 value arrives as UTF-8
      {"Uhrparameter", "Zweiter", "", "5"},     // a section that stands twice is read as one
      {"Uhrparameter", "Fehlt", "def", "def"},
      {"Anderes", "Wartezeit", "def", "def"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;

  ini.Section = "Uhrparameter";
  int32_t n = 0;
  bool b = true;
  uint16_t set = 7;
  // An empty value counts as present for texts, sets and choices, but not for numbers. The number
  // takes its default 3, while the set becomes 0 instead of 5 and the choice 0 instead of 3.
  ini.ExchangeLongInt("Leer", n, 3);
  EXPECT_EQ(n, 3);
  ini.ExchangeBool("Leer", b, false);
  EXPECT_FALSE(b);
  ini.ExchangeFlags("Leer", set, "A,B,C", 5);
  EXPECT_EQ(set, 0);
  EXPECT_EQ(ini.ExchangeChoice("Leer", 2, 3, "A,B,C"), 0);
}

TEST_F(IniFileTest, WritingKeepsCommentsOrderAndUntouchedLines)
{
  const std::string before =
      "; oben\r\n"
      "[A]\r\n"
      "eins = 1\r\n"
      "; mitten\r\n"
      "zwei=2\r\n"
      "\r\n"
      "[B]\r\n"
      "x=y\r\n";
  WriteBytes(Path(), before);
  {
    TMyIniFile ini(Path(), kIniWrite);
    ini.Section = "A";
    std::string v = "22";
    // Finds "zwei" despite the capitals and replaces only the value; the key keeps its spelling in
    // the file.
    ini.ExchangeText("ZWEI", v, "");
    v = "neu";
    ini.ExchangeText("drei", v, "");
    // A section that does not exist yet is added at the end, with an empty line before it.
    ini.Section = "Neu";
    v = "Grüße";
    ini.ExchangeText("Gruß", v, "");
    EXPECT_TRUE(ini.UpdateFile());
  }
  // "drei" lands behind the last key of its section, before the empty line. The last literal is
  // split because "e" is a hex digit and would otherwise become part of the \xDF escape.
  EXPECT_EQ(ReadBytes(Path()),
            "; oben\r\n"
            "[A]\r\n"
            "eins = 1\r\n"
            "; mitten\r\n"
            "zwei=22\r\n"
            "drei=neu\r\n"
            "\r\n"
            "[B]\r\n"
            "x=y\r\n"
            "\r\n"
            "[Neu]\r\n"
            "Gru\xDF=Gr\xFC\xDF" "e\r\n");
}

TEST_F(IniFileTest, UnchangedValuesLeaveTheFileAlone)
{
  WriteBytes(Path(), "[A]\nk = 5\n");
  // The inode is compared as well as the content: a save that replaced the file by an identical
  // one would show only there.
  struct stat before {};
  ::stat(Path().c_str(), &before);
  {
    TMyIniFile ini(Path(), kIniWrite);
    ini.Section = "A";
    int32_t k = 5;
    ini.ExchangeLongInt("k", k, 0);
    // The value equals the stored one, so nothing is marked as changed and the blanks in "k = 5"
    // survive.
    EXPECT_FALSE(ini.HasPendingChanges());
  }
  struct stat after {};
  ::stat(Path().c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(ReadBytes(Path()), "[A]\nk = 5\n");
}

TEST_F(IniFileTest, ValuesWithLineBreaksCannotAddKeys)
{
  {
    TMyIniFile ini(Path(), kIniWrite);
    ini.Section = "A";
    // CR and LF each become a blank, so "a\r\n[B]\nboese=1" is stored as "a  [B] boese=1" on a
    // single line. Otherwise the rest would be read as a section and a key of its own.
    std::string v = "a\r\n[B]\nboese=1";
    ini.ExchangeText("k", v, "");
  }
  TIniFile back(Path());
  EXPECT_FALSE(back.SectionExists("B"));
  EXPECT_EQ(back.ReadString("A", "k", ""), "a  [B] boese=1");
}

TEST_F(IniFileTest, DefaultsModeSetsDefaultsWithoutTouchingTheFile)
{
  WriteBytes(Path(), "[S]\nzahl=4\nflag=0\n");
  // This mode neither reads nor writes values: "zahl" gets 17 although the file says 4. All
  // variables start with something other than their default, so an untouched one would be noticed.
  TMyIniFile ini(Path(), kIniDefaults);
  ini.Section = "S";
  int32_t zahl = 4;
  bool flag = false;
  double d = 3;
  TIniRect r{1, 2, 3, 4};
  int32_t px = 5, py = 6;
  ini.ExchangeLongInt("zahl", zahl, 17);
  ini.ExchangeBool("flag", flag, true);
  ini.ExchangeDouble("d", d, 0.25);
  // Rectangles and points take no default argument; -1 in each field stands in for it.
  ini.ExchangeRect("r", r);
  ini.ExchangePoint("p", px, py);
  EXPECT_EQ(zahl, 17);
  EXPECT_TRUE(flag);
  EXPECT_EQ(d, 0.25);
  EXPECT_EQ(r.Left, -1);
  EXPECT_EQ(r.Bottom, -1);
  EXPECT_EQ(px, -1);
  EXPECT_EQ(py, -1);
  EXPECT_EQ(ini.ExchangeChoice("c", 2, 3, "A,B,C"), 3);
  EXPECT_FALSE(ini.HasPendingChanges());
  EXPECT_EQ(ReadBytes(Path()), "[S]\nzahl=4\nflag=0\n");
}

TEST_F(IniFileTest, ReadOnlyFileIsNeverWrittenAndReportsTheRefusal)
{
  WriteBytes(Path(), "[S]\nzahl=4\nwahl=B\n");
  ::chmod(Path().c_str(), 0444);
  {
    TMyIniFile ini(Path(), kIniRead);
    EXPECT_TRUE(ini.ReadOnly);
    ini.Section = "S";
    int32_t zahl = 0;
    ini.ExchangeLongInt("zahl", zahl, 0);
    EXPECT_EQ(zahl, 4);  // read normally

    // Switching the mode does not lift the write protection found on opening. Exchange calls then
    // leave the variables as they are and record nothing.
    ini.Mode = kIniWrite;
    EXPECT_TRUE(ini.IsWriteBlocked());
    zahl = 9;
    ini.ExchangeLongInt("zahl", zahl, 0);
    EXPECT_EQ(zahl, 9);
    // The choice is returned, not stored through a reference, so a blocked write must hand back
    // the 3 passed in and not the "B" in the file.
    EXPECT_EQ(ini.ExchangeChoice("wahl", 3, 1, "A,B,C"), 3);
    ini.EraseSectionChecked("S");
    // The refusal is remembered, so that a caller can ask for it after a series of exchanges.
    EXPECT_TRUE(ini.WriteWasBlocked());
    EXPECT_FALSE(ini.HasPendingChanges());
  }
  EXPECT_EQ(ReadBytes(Path()), "[S]\nzahl=4\nwahl=B\n");
}

// The file itself stays writable; the folder alone is locked and must be enough to set ReadOnly.
// The folder gets its rights back at the end so that its content can be deleted again.
TEST_F(IniFileTest, ReadOnlyFolderCountsAsReadOnly)
{
  std::string dir = Path("ro");
  ::mkdir(dir.c_str(), 0755);
  WriteBytes(dir + "/x.ini", "[S]\n");
  ::chmod(dir.c_str(), 0555);
  TMyIniFile ini(dir + "/x.ini", kIniWrite);
  EXPECT_TRUE(ini.ReadOnly);
  ::chmod(dir.c_str(), 0755);
}

TEST_F(IniFileTest, ChangesOfAnotherObjectOnTheSameFileSurvive)
{
  // This object opens the file before the second one writes to it, so its own picture of the file
  // is out of date when it saves.
  TMyIniFile first(Path(), kIniWrite);
  first.Section = "A";
  std::string v = "1";
  first.ExchangeText("von-erstem", v, "");
  {
    TMyIniFile second(Path(), kIniWrite);
    second.Section = "B";
    std::string w = "2";
    second.ExchangeText("von-zweitem", w, "");
  }
  // Must apply its own change to the file as it now stands. Writing back the state it once read
  // would lose section "B".
  EXPECT_TRUE(first.UpdateFile());
  TIniFile back(Path());
  EXPECT_EQ(back.ReadString("A", "von-erstem", ""), "1");
  EXPECT_EQ(back.ReadString("B", "von-zweitem", ""), "2");
}

// Every exchange call written in write mode reads back the same in read mode.
TEST_F(IniFileTest, WriteThenReadGivesEveryValueBack)
{
  // Values near the edges of their types and negative ones show a wrong width or sign: 65535 fills
  // the word, -100 needs a signed byte, 200 an unsigned one.
  int32_t small = -1234, longint = -2000000000, colour = -8, ia = 12, ib = -3, pa = 30, pb = 75;
  // 0b1010 sets bits 1 and 3, the second and fourth names of "A,B,C,D", which gives "[B,D]" in the
  // file.
  uint16_t word = 65535, flags = 0b1010;
  int8_t shortint = -100;
  uint8_t byte = 200, tri = 2;
  bool flag = true;
  double dbl = 1234.5, pct = 0.125, fa = 0.5, fb = 0.01;
  TIniRect rect{10, -20, 300, 400};
  int32_t px = 7, py = 8;
  std::string text = "Grüße, \"Zitat\"";
  TIniFont font{"DejaVu Sans", 12, 255, true, false, true, false};
  // A negative Kind takes the place of the angle in the text: "Mu,-3". Reading it back sets both
  // Kind and Angle to -3.
  TIniAspectDef asp{"Kon", 0, 0}, special{"Mu", 0, -3};
  int32_t lc = 0x00FF8000, lw = 3, ls = 2;
  // The empty string in the middle checks that a numbered list does not end at an empty entry.
  std::vector<std::string> numbered = {"null", "", "zwei"}, valued = {"a", "b"}, none;
  {
    TMyIniFile ini(Path(), kIniWrite);
    ini.Section = "Alles";
    ini.ExchangeSmallInt("small", small, 0);
    ini.ExchangeLongInt("long", longint, 0);
    ini.ExchangeColor("colour", colour, 0);
    ini.ExchangeWord("word", word, 0);
    ini.ExchangeShortInt("short", shortint, 0);
    ini.ExchangeByte("byte", byte, 0);
    ini.ExchangeTriState("tri", tri);
    ini.ExchangeBool("flag", flag, false);
    ini.ExchangeDouble("dbl", dbl, 0);
    ini.ExchangePercent("pct", pct, 0);
    ini.ExchangePercentPair("pair", fa, fb, 0, 0);
    ini.ExchangePercentPairInt("pairint", pa, pb, 0, 0);
    ini.ExchangeIntPair("ipair", ia, ib, 0, 0);
    ini.ExchangeRect("rect", rect);
    ini.ExchangePoint("point", px, py);
    ini.ExchangeText("text", text, "");
    ini.ExchangeFlags("flags", flags, "A,B,C,D", 0);
    EXPECT_EQ(ini.ExchangeChoice("choice", 3, 1, "Hoch,Quer,2Spalten"), 3);
    ini.ExchangeFont("Font", &font, 0);
    ini.ExchangeAspectDef("asp", asp);
    ini.ExchangeAspectDef("special", special);
    ini.ExchangeColourLine("line", lc, lw, ls, 0, 0, 0);
    ini.Section = "Liste";
    ini.ExchangeNumberedList("Zeile", numbered, none);
    ini.ExchangeValueList("Formel", valued, none);
  }
  // Looks at the stored texts themselves, since a round trip alone would also pass if writing and
  // reading shared the same mistake.
  TIniFile raw(Path());
  EXPECT_EQ(raw.ReadString("Alles", "dbl", ""), "1.2345E3");
  // Percentages are held as fractions and stored times 100: 0.125 becomes "12.5%".
  EXPECT_EQ(raw.ReadString("Alles", "pct", ""), "12.5%");
  EXPECT_EQ(raw.ReadString("Alles", "flags", ""), "[B,D]");
  EXPECT_EQ(raw.ReadString("Alles", "choice", ""), "2Spalten");
  EXPECT_EQ(raw.ReadString("Alles", "FontStyle", ""), "[Fett,Unterstrichen]");
  EXPECT_EQ(raw.ReadString("Alles", "special", ""), "Mu,-3");
  // The text has the order colour, style, width, while the call takes colour, width, style: width
  // 3 and style 2 are written as "2,3".
  EXPECT_EQ(raw.ReadString("Alles", "line", ""), "$00FF8000,2,3");
  // Value lists count from 0 with a blank before the number, so the second element is "Formel 1".
  EXPECT_EQ(raw.ReadString("Liste", "Formel 1", ""), "b");

  TMyIniFile ini(Path(), kIniRead);
  ini.Section = "Alles";
  // One variable serves several reads; it is compared after each, before the next call overwrites
  // it.
  int32_t i32 = 0;
  ini.ExchangeSmallInt("small", i32, 0);
  EXPECT_EQ(i32, small);
  ini.ExchangeLongInt("long", i32, 0);
  EXPECT_EQ(i32, longint);
  ini.ExchangeColor("colour", i32, 0);
  EXPECT_EQ(i32, colour);
  uint16_t w = 0;
  ini.ExchangeWord("word", w, 0);
  EXPECT_EQ(w, word);
  int8_t s8 = 0;
  ini.ExchangeShortInt("short", s8, 0);
  EXPECT_EQ(s8, shortint);
  uint8_t u8 = 0;
  ini.ExchangeByte("byte", u8, 0);
  EXPECT_EQ(u8, byte);
  ini.ExchangeTriState("tri", u8);
  EXPECT_EQ(u8, tri);
  bool b = false;
  ini.ExchangeBool("flag", b, false);
  EXPECT_TRUE(b);
  double d = 0, d2 = 0;
  ini.ExchangeDouble("dbl", d, 0);
  EXPECT_DOUBLE_EQ(d, dbl);
  ini.ExchangePercent("pct", d, 0);
  EXPECT_DOUBLE_EQ(d, pct);
  ini.ExchangePercentPair("pair", d, d2, 0, 0);
  EXPECT_DOUBLE_EQ(d, fa);
  EXPECT_DOUBLE_EQ(d2, fb);
  int32_t a = 0, c = 0;
  ini.ExchangePercentPairInt("pairint", a, c, 0, 0);
  EXPECT_EQ(a, pa);
  EXPECT_EQ(c, pb);
  ini.ExchangeIntPair("ipair", a, c, 0, 0);
  EXPECT_EQ(a, ia);
  EXPECT_EQ(c, ib);
  TIniRect r;
  ini.ExchangeRect("rect", r);
  EXPECT_EQ(r.Left, 10);
  EXPECT_EQ(r.Top, -20);
  EXPECT_EQ(r.Right, 300);
  EXPECT_EQ(r.Bottom, 400);
  ini.ExchangePoint("point", a, c);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(c, 8);
  std::string t;
  ini.ExchangeText("text", t, "");
  EXPECT_EQ(t, text);
  uint16_t f = 0;
  ini.ExchangeFlags("flags", f, "A,B,C,D", 0);
  EXPECT_EQ(f, flags);
  // The 0 passed in and the default 1 both differ from the stored choice, so 3 can only come from
  // the file.
  EXPECT_EQ(ini.ExchangeChoice("choice", 0, 1, "Hoch,Quer,2Spalten"), 3);
  TIniFont fr;
  ini.ExchangeFont("Font", &fr, 0);
  EXPECT_EQ(fr.Name, font.Name);
  EXPECT_EQ(fr.Size, 12);
  EXPECT_EQ(fr.Color, 255);
  EXPECT_TRUE(fr.Bold);
  EXPECT_FALSE(fr.Italic);
  EXPECT_TRUE(fr.Underline);
  // Filled with other values beforehand, so that a read that leaves a field alone does not pass.
  TIniAspectDef ar{"x", 1, 0}, sr;
  ini.ExchangeAspectDef("asp", ar);
  EXPECT_EQ(ar.Abbrev, "Kon");
  EXPECT_EQ(ar.Angle, 0);
  ini.ExchangeAspectDef("special", sr);
  EXPECT_EQ(sr.Kind, -3);
  EXPECT_EQ(sr.Angle, -3);
  int32_t rc = 0, rw = 0, rs = 0;
  ini.ExchangeColourLine("line", rc, rw, rs, 1, 1, 1);
  EXPECT_EQ(rc, lc);
  EXPECT_EQ(rw, lw);
  EXPECT_EQ(rs, ls);
  ini.Section = "Liste";
  std::vector<std::string> list;
  // Passes an empty default list, so the entries compared below must come from the file.
  ini.ExchangeNumberedList("Zeile", list, none);
  EXPECT_EQ(list, numbered);
  ini.ExchangeValueList("Formel", list, none);
  EXPECT_EQ(list, valued);
}

TEST_F(IniFileTest, SetsAndChoicesIgnoreBlanksAndCase)
{
  WriteBytes(Path(),
             "[S]\n"
             "stil= [ kursiv , FETT ]\n"
             "fremd=[Fett,Gibtsnicht]\n"
             "wahl=quer\n");
  TMyIniFile ini(Path(), kIniRead);
  ini.Section = "S";
  const std::string styles = "Fett,Kursiv,Unterstrichen,Durchgestrichen";
  uint16_t bits = 0;
  ini.ExchangeFlags("stil", bits, styles, 0);
  // The first name is bit 0 and the second bit 1, so "kursiv" and "FETT" give 2 + 1 = 3, in
  // whatever order they stand.
  EXPECT_EQ(bits, 3);
  ini.ExchangeFlags("fremd", bits, styles, 0);
  // The unknown name is dropped and the known one still counts; the result is not replaced by the
  // default.
  EXPECT_EQ(bits, 1);
  ini.ExchangeFlags("fehlt", bits, styles, 8);
  EXPECT_EQ(bits, 8);
  // Choices count from 1: "quer" is the second name. 0 means no choice.
  EXPECT_EQ(ini.ExchangeChoice("wahl", 0, 1, "Hoch,Quer,2Spalten"), 2);
  EXPECT_EQ(ini.ExchangeChoice("fehlt", 0, 3, "Hoch,Quer,2Spalten"), 3);

  ini.Mode = kIniWrite;
  // Choice 0 is written as an empty value and an empty set as "[]", so both stay distinct from a
  // missing key, which would bring back the default.
  ini.ExchangeChoice("leer", 0, 1, "Hoch,Quer,2Spalten");
  bits = 0;
  ini.ExchangeFlags("keins", bits, styles, 0);
  EXPECT_EQ(ini.ReadString("S", "leer", "x"), "");
  EXPECT_EQ(ini.ReadString("S", "keins", "x"), "[]");
}

TEST_F(IniFileTest, NumbersFallBackToTheirDefaults)
{
  WriteBytes(Path(),
             "[S]\n"
             "hex=$FF\n"
             "gross=70000\n"
             "text=zwölf\n"
             "paar1=12,x\n"
             "paar2=x,3\n"
             "paar3=  4 \n"
             "pct1=50%\n"
             "pct2=50\n"
             "pct3=0.5\n"
             "pct4=halb\n"
             "pp=50%,x\n"
             "rect=1,x,3\n"
             "line=$FF,9,2\n"
             "dbl=1,5\n");
  TMyIniFile ini(Path(), kIniRead);
  ini.Section = "S";
  int32_t v = 0;
  ini.ExchangeLongInt("hex", v, 0);
  EXPECT_EQ(v, 255);
  // 70000 does not fit into 16 bits. It is neither cut off nor limited to the largest value but
  // replaced by the default -5.
  ini.ExchangeSmallInt("gross", v, -5);
  EXPECT_EQ(v, -5);
  ini.ExchangeLongInt("text", v, 6);
  EXPECT_EQ(v, 6);

  int32_t a = 0, b = 0;
  // Each half of an integer pair falls back on its own: "12,x" keeps 12 and takes 5 for the
  // second, "x,3" becomes 7 and 3, and a missing half counts like an unreadable one.
  ini.ExchangeIntPair("paar1", a, b, 7, 5);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 5);
  ini.ExchangeIntPair("paar2", a, b, 7, 5);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 5);
  ini.ExchangeIntPair("paar3", a, b, 7, 5);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 5);

  // "50%", "50" and "0.5" are three spellings of one half.
  for (const char* key : {"pct1", "pct2", "pct3"}) {
    double d = 0;
    ini.ExchangePercent(key, d, 0.9);
    EXPECT_DOUBLE_EQ(d, 0.5) << key;
  }
  double d = 0, e = 0;
  ini.ExchangePercent("pct4", d, 0.9);
  EXPECT_DOUBLE_EQ(d, 0.9);
  // A missing key gives the default itself, also a default of 100 %.
  ini.ExchangePercent("fehlt", d, 1.0);
  EXPECT_DOUBLE_EQ(d, 1.0);
  // Unlike an integer pair, a percent pair falls back as a whole: the readable 50% is given up
  // together with the "x".
  ini.ExchangePercentPair("pp", d, e, 0.2, 0.3);
  EXPECT_DOUBLE_EQ(d, 0.2);
  EXPECT_DOUBLE_EQ(e, 0.3);

  TIniRect r;
  // Unreadable and missing parts become -1, while the good ones stay: "1,x,3" gives 1, -1, 3, -1.
  ini.ExchangeRect("rect", r);
  EXPECT_EQ(r.Left, 1);
  EXPECT_EQ(r.Top, -1);
  EXPECT_EQ(r.Right, 3);
  EXPECT_EQ(r.Bottom, -1);

  int32_t c = 0, w = 0, s = 0;
  ini.ExchangeColourLine("line", c, w, s, 1, 2, 3);  // width 9 is fine, style 9 is not
  // One bad part discards the whole entry; the colour $FF would have been readable but gives way
  // to its default too.
  EXPECT_EQ(c, 1);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(s, 3);

  ini.ExchangeDouble("dbl", d, 2.5);  // only "." is a decimal separator
  EXPECT_DOUBLE_EQ(d, 2.5);
}

TEST_F(IniFileTest, PlanetSetKeepsForeignNamesAndWritesEmptyAsComma)
{
  const char* shortNames[] = {"WID", "So", "Mo", "Me", "Ve", "Ma", "Ju",
                              "Sa",  "Ur", "Ne", "Pl", "Ra", "AC", "MC"};
  // The lookup is static and the lambda refers to the local array, so it has to be cleared before
  // this function returns.
  TMyIniFile::PlanetTableShortName = [&](int pos) {
    // Positions from 14 on get invented names such as "X14", since the selection has 40 entries
    // and each needs a name.
    return pos < 14 ? std::string(shortNames[pos]) : std::string("X") + std::to_string(pos);
  };
  WriteBytes(Path(), "[S]\nsatz= so , MO,Fremd\nleer=\nkomma=,\n");
  TMyIniFile ini(Path(), kIniRead);
  ini.Section = "S";
  std::vector<uint8_t> sel(40, 0);
  ini.ExchangePlanetSet("satz", sel, "AC,MC");
  // Blanks and case are ignored, and "Fremd" selects nothing. Entry 12 stays 0 because the default
  // names count only when the value is empty or absent.
  EXPECT_EQ(sel[1], 1);
  EXPECT_EQ(sel[2], 1);
  EXPECT_EQ(sel[12], 0);
  ini.ExchangePlanetSet("leer", sel, "AC,MC");  // an empty value means the default names
  EXPECT_EQ(sel[1], 0);
  EXPECT_EQ(sel[12], 1);
  EXPECT_EQ(sel[13], 1);
  ini.ExchangePlanetSet("komma", sel, "AC,MC");  // "," is the empty selection
  EXPECT_EQ(std::count(sel.begin(), sel.end(), 1), 0);

  ini.Mode = kIniWrite;
  std::fill(sel.begin(), sel.end(), 0);
  sel[2] = sel[3] = 1;
  ini.ExchangePlanetSet("satz", sel, "AC,MC");
  // "so" is no longer selected and goes, "MO" keeps its place and spelling, the unknown "Fremd" is
  // preserved, and the newly selected "Me" is appended.
  EXPECT_EQ(ini.ReadString("S", "satz", ""), "MO,Fremd,Me");
  std::fill(sel.begin(), sel.end(), 0);
  ini.ExchangePlanetSet("neu", sel, "AC,MC");
  // An empty value would be read as the default names, so an empty selection needs a mark of its
  // own.
  EXPECT_EQ(ini.ReadString("S", "neu", ""), ",");
  TMyIniFile::PlanetTableShortName = nullptr;
}

TEST_F(IniFileTest, NumberedAndValueListsClearOldEntries)
{
  WriteBytes(Path(),
             "[N]\nZeile0=a\nZeile1=b\nZeile2=c\nZeile5=f\n"
             "[V]\nAnders=bleibt\nFormel 0=alt0\nformel 1=alt1\nFormel 2=\n");
  TMyIniFile ini(Path(), kIniWrite);
  ini.Section = "N";
  std::vector<std::string> list = {"x"}, defaults = {"d"};
  // The new list has one element, so the old entries 1 and 2 are emptied. Clearing ends at the
  // missing number 3 and therefore does not reach Zeile5.
  ini.ExchangeNumberedList("Zeile", list, defaults);
  EXPECT_EQ(ini.ReadString("N", "Zeile0", ""), "x");
  EXPECT_EQ(ini.ReadString("N", "Zeile1", "?"), "");
  EXPECT_EQ(ini.ReadString("N", "Zeile2", "?"), "");
  EXPECT_EQ(ini.ReadString("N", "Zeile5", ""), "f");  // beyond the first gap

  ini.Section = "V";
  ini.ExchangeValueList("Formel", list, defaults);
  // Here the old entries are removed, also the one spelled "formel 1", and the new one is
  // appended. "Formel 2=" has no value and is left standing, as is the unrelated key.
  EXPECT_EQ(ini.ReadSectionValues("V"),
            (std::vector<std::string>{"Anders=bleibt", "Formel 2=", "Formel 0=x"}));

  ini.Mode = kIniRead;
  ini.ExchangeValueList("Formel", list, defaults);
  // The empty "Formel 2" adds no element to the list.
  EXPECT_EQ(list, std::vector<std::string>{"x"});
  ini.Section = "Leer";
  ini.ExchangeValueList("Formel", list, defaults);
  // A section without entries gives the default list; the previous content of the variable must be
  // replaced.
  EXPECT_EQ(list, defaults);
  ini.ExchangeNumberedList("Zeile", list, defaults);
  EXPECT_EQ(list, defaults);
}

TEST_F(IniFileTest, CoordinatesAndHouseSystemsAsTexts)
{
  WriteBytes(Path(),
             "[S]\n"
             "laenge=kaputt\n"
             "haus1= placidus \n"
             "haus2=Ohne Haeuser\n"
             "haus3=Unbekannt\n");
  TMyIniFile ini(Path(), kIniWrite);
  ini.Section = "S";
  double lon = 13.4, lat = -33.5;
  uint8_t house = 24;
  ini.ExchangeLongitude("lon", lon, 0);
  ini.ExchangeLatitude("lat", lat, 0);
  ini.ExchangeHouseSystem("haus", house, 1);
  EXPECT_EQ(ini.ReadString("S", "haus", ""), "Azimuth-Hs");
  EXPECT_LE(ini.ReadString("S", "lon", "").size(), 20u);

  ini.Mode = kIniRead;
  // Set to zero first, so that the values below have to come from the file.
  lon = lat = 0;
  ini.ExchangeLongitude("lon", lon, 0);
  ini.ExchangeLatitude("lat", lat, 0);
  // 1.0 / 3600 of a degree is one arc second; the text may round the coordinate by up to that
  // much.
  EXPECT_NEAR(lon, 13.4, 1.0 / 3600);
  EXPECT_NEAR(lat, -33.5, 1.0 / 3600);
  ini.ExchangeLongitude("laenge", lon, 7.5);
  EXPECT_EQ(lon, 7.5);
  struct Case {
    const char* key;
    // An unknown name gives 0 and a missing key the default 5, so the two cases can be told apart.
    uint8_t expected;
  } cases[] = {{"haus", 24}, {"haus1", 1}, {"haus2", 17}, {"haus3", 0}, {"fehlt", 5}};
  for (const Case& c : cases) {
    ini.ExchangeHouseSystem(c.key, house, 5);
    EXPECT_EQ(house, c.expected) << c.key;
  }
  house = 0;
  // This variant does not pass on the 0 for an unknown name: even with a default of 0 the result
  // is 1.
  ini.ExchangeHouseSystemDefault("haus3", house, 0);
  EXPECT_EQ(house, 1);
}

// Files edited on old Macs or cut together by hand end lines with a lone CR.
TEST_F(IniFileTest, LoneCrEndsALineAndEveryLineKeepsItsOwnLineEnd)
{
  struct Case {
    const char* what;
    std::string file;
    const char* section;
    const char* key;     // written with "neu"
    std::string after;   // the whole file after the write
    const char* k;       // key "k" of section "S" then
  } cases[] = {
      {"key after a lone CR is overwritten, not added twice",
       "[S]\n\rk=1\n", "S", "k", "[S]\n\rk=neu\n", "neu"},
      {"key under a header ended by a lone CR stays in its section",
       "[S]\rk=1\r\n", "T", "x", "[S]\rk=1\r\n\r[T]\rx=neu\r", "1"},
      {"CR at the end of the file is kept",
       "[S]\r\nk=v\r", "S", "m", "[S]\r\nk=v\rm=neu\r\n", "v"},
      {"mixed line ends stay as they were",
       "[S]\nk=1\r\nl=2\rm=3\n", "S", "l", "[S]\nk=1\r\nl=neu\rm=3\n", "1"},
      {"CR LF stays CR LF where the first line ends in LF",
       "[A]\nx=1\n[S]\r\nk=1\r\n", "S", "k", "[A]\nx=1\n[S]\r\nk=neu\r\n", "neu"},
      {"a last line without an end gets the file's line end",
       "[S]\r\nk=1", "S", "k", "[S]\r\nk=neu\r\n", "neu"},
  };
  for (const Case& c : cases) {
    WriteBytes(Path(), c.file);
    {
      TIniFile ini(Path());
      // If a lone CR did not end a line, it would turn up inside a key name, and the write below
      // would add a second key.
      for (const std::string& key : ini.ReadSection("S"))
        EXPECT_EQ(key.find_first_of("\r\n"), std::string::npos) << c.what;
      ini.WriteString(c.section, c.key, "neu");
      ASSERT_TRUE(ini.UpdateFile()) << c.what;
    }
    EXPECT_EQ(ReadBytes(Path()), c.after) << c.what;
    TIniFile again(Path());
    EXPECT_EQ(again.ReadString(c.section, c.key, ""), "neu") << c.what;
    EXPECT_EQ(again.ReadString("S", "k", ""), c.k) << c.what;
    // A second save of the same settings changes no byte.
    again.WriteString(c.section, c.key, "anders");
    // Changes the value and changes it back before saving, so that the result equals the stored
    // text again.
    again.WriteString(c.section, c.key, "neu");
    ASSERT_TRUE(again.UpdateFile());
    EXPECT_EQ(ReadBytes(Path()), c.after) << c.what;
  }
}

TEST_F(IniFileTest, CharactersOutsideWindows1252AreWrittenAsUtf8WithItsMark)
{
  struct Case {
    const char* value;
    std::string bytes;  // the file after writing the value
  } cases[] = {
      {"/home/ana/Müller", "[V]\nH=/home/ana/M\xFCller\n"},
      {"/home/ana/Łódź-Гороскопы", "\xEF\xBB\xBF[V]\nH=/home/ana/Łódź-Гороскопы\n"},
      {"Győr €", "\xEF\xBB\xBF[V]\nH=Győr €\n"},
      {"5 €", "[V]\nH=5 \x80\n"},  // the euro sign has a Windows-1252 byte
  };
  for (const Case& c : cases) {
    // Each case starts without a file, so neither the encoding nor the content of the previous one
    // plays a part.
    QFile::remove(QString::fromStdString(Path()));
    {
      TIniFile ini(Path());
      // No UpdateFile here: the change is saved when the object goes at the end of the block.
      ini.WriteString("V", "H", c.value);
    }
    EXPECT_EQ(ReadBytes(Path()), c.bytes) << c.value;
    TIniFile back(Path());
    EXPECT_EQ(back.ReadString("V", "H", ""), c.value);
  }
  // Once every character fits again, the file goes back to Windows-1252.
  {
    TIniFile ini(Path());
    ini.WriteString("V", "H", "Köln");
  }
  EXPECT_EQ(ReadBytes(Path()), "[V]\nH=K\xF6ln\n");
  // A marked file is read as UTF-8; a byte that is no UTF-8 there is read as
  // its Windows-1252 character.
  WriteBytes(Path(), "\xEF\xBB\xBF[V]\r\nH=Gda\xC5\x84sk\r\nK=K\xF6ln\r\n");
  // The bytes C5 84 form one UTF-8 character. F6 followed by "l" is not valid UTF-8, so that
  // single byte is read as Windows-1252 while the rest of the file stays UTF-8.
  TIniFile marked(Path());
  EXPECT_EQ(marked.ReadString("V", "H", ""), "Gdańsk");
  EXPECT_EQ(marked.ReadString("V", "K", ""), "Köln");
}

TEST(HistoryListTest, MovesRepeatedEntryToFrontAndKeepsTheLimit)
{
  THistoryList h;
  // New entries go to the front: after f0 to f9, index 0 holds f9 and index 5 holds f4.
  for (int i = 0; i < 10; ++i) h.AddRecent("f" + std::to_string(i));
  ASSERT_EQ(h.Lines.size(), 10u);
  EXPECT_EQ(h.Lines[5], "f4");
  h.AddRecent("f4");
  EXPECT_EQ(h.Lines.size(), 10u);
  EXPECT_EQ(h.Lines[0], "f4");
  EXPECT_EQ(std::count(h.Lines.begin(), h.Lines.end(), "f4"), 1);
  // The list is full, so the last entry goes. Moving f4 to the front left f0 at the end, and f0 is
  // what drops out.
  h.AddRecent("neu");
  EXPECT_EQ(h.Lines.size(), 10u);
  EXPECT_EQ(h.Lines[0], "neu");
  EXPECT_EQ(std::count(h.Lines.begin(), h.Lines.end(), "f0"), 0);  // the oldest went
  h.AddRecent("F4");  // case counts
  // "F4" is a new entry and not a repeat, so the old "f4" must still be there once.
  EXPECT_EQ(std::count(h.Lines.begin(), h.Lines.end(), "f4"), 1);
}

}  // namespace

namespace {

// A full disk: the file stays as it was byte for byte and reads as before;
// the change stays pending, and when the object goes without having written
// it the user is told why, once.
TEST_F(IniFileTest, FullDiskKeepsTheOldFileAndTellsTheUserOnce)
{
  std::string old = "[Uhrparameter]\r\nZonenZeit=1\r\n[Fenster]\r\n";
  size_t keys = 0;
  // Pads the file with numbered keys; their count is compared after the failed save to show that
  // none was lost.
  for (; old.size() < 6384; ++keys) old += "Fenster" + std::to_string(keys) + "=10,20,300,400\r\n";
  for (const int64_t room : DiskRooms()) {
    SCOPED_TRACE(room);
    WriteBytes(Path(), old);
    // Created anew in each round, so the number of messages starts at zero for every amount of
    // room.
    TScriptedDialogScope dialogs;
    std::string error;
    bool written = true;
    {
      // Must be declared before the INI object: locals are destroyed in reverse order, so the
      // object still meets the full disk when it goes and reports the failure.
      TDiskFull disk(room);
      TIniFile ini(Path());
      ini.WriteString("Uhrparameter", "ZonenZeit", "2");
      written = ini.UpdateFile();
      error = ini.LastError();
      // A failed save keeps the change pending; only a successful one clears it.
      EXPECT_EQ(ini.HasPendingChanges(), !written);
    }
    const std::string now = ReadBytes(Path());
    // Replacing "1" by "2" leaves the size unchanged, so the new content fits once there is more
    // room than the old file takes.
    if (room > static_cast<int64_t>(old.size())) {
      EXPECT_TRUE(written);
      EXPECT_TRUE(dialogs->Messages.empty());
      continue;
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error, NoSpaceText());
    EXPECT_TRUE(now == old) << now.size() << " bytes";
    // UpdateFile itself only returns false; the single message comes when the object goes. The
    // assert protects the index below.
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_EQ(dialogs->Messages[0].Message,
              "Die Datei \"" + Path() + "\" kann nicht geschrieben werden:\n" + NoSpaceText());
    EXPECT_EQ(dialogs->Messages[0].Type, mtError);
    TIniFile again(Path());
    EXPECT_EQ(again.ReadString("Uhrparameter", "ZonenZeit", ""), "1");
    EXPECT_EQ(again.ReadSection("Fenster").size(), keys);
  }
}

// Whoever told the user already gives the changes up; nothing more is said.
TEST_F(IniFileTest, ChangesGivenUpAfterAFailureAreNotReportedAgain)
{
  WriteBytes(Path(), "[A]\r\nb=1\r\n");
  TScriptedDialogScope dialogs;
  {
    TDiskFull disk(0);
    TIniFile ini(Path());
    ini.WriteString("A", "b", "2");
    // On failure this call drops the pending change but keeps the error text. The object then has
    // nothing left to save when it goes, so no dialog appears.
    EXPECT_FALSE(ini.UpdateFileOrDiscard());
    EXPECT_EQ(ini.LastError(), NoSpaceText());
    EXPECT_FALSE(ini.HasPendingChanges());
  }
  EXPECT_TRUE(dialogs->Messages.empty());
  EXPECT_EQ(ReadBytes(Path()), "[A]\r\nb=1\r\n");
}

}  // namespace
