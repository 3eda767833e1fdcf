// Files of names and places in the OEM code page and in Windows-1252 are
// told apart over all their bytes. The bytes come from the C library's
// converter (iconv), not from the program's own tables.
#include "core/codepage.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <string>
#include <vector>

namespace {

// UTF-8 text in the code page named, as iconv writes it; empty when iconv
// lacks a character of it.
std::string Encode(const std::string& utf8, const char* codePage)
{
  iconv_t cd = iconv_open(codePage, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string in = utf8;
  std::string out(in.size() * 4 + 4, '\0');
  char* src = in.data();
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - dstLeft);
  return out;
}

std::string Oem(const std::string& utf8) { return Encode(utf8, "CP850"); }
std::string Ansi(const std::string& utf8) { return Encode(utf8, "CP1252"); }

// A file of records as another program writes them.
std::string Records(const std::vector<std::string>& people)
{
  std::string text;
  int day = 1;
  for (const std::string& p : people) {
    text += "#A93:" + p + ",*,1" + std::to_string(day % 9) + ".3.1961,14:20," + "\r\n";
    text += "#B93:*,48N12,16E22,1hE00,*\r\n\r\n";
    ++day;
  }
  return text;
}

struct TGuessCase {
  const char* Name;
  std::string Bytes;
  bool Win1252;
};

}  // namespace

TEST(CodePageGuessTest, TellsTheCodePageOfAFile)
{
  const std::vector<std::string> german = {"Müller,Jürgen,Köln", "Schröder,Bärbel,Straße", "Äß,Günter,Gießen",
                                           "Öller,Käthe,Überlingen"};
  const std::vector<std::string> listed = {"O’Brien,Seán,Dublin", "Müller,Jürgen,Köln", "Straße,François,Orléans",
                                           "Sørensen,Søren,Århus", "García,José,Málaga", "Martin,Zoë,Paris"};
  const TGuessCase cases[] = {
      {"OEM: German names", Oem(Records(german)), false},
      {"Windows-1252: German names", Ansi(Records(german)), true},
      {"Windows-1252: the listed names", Ansi(Records(listed)), true},
      {"Windows-1252: O’Brien alone", Ansi(Records({"O’Brien,Sean,Cork"})), true},
      {"Windows-1252: each listed name alone, 1", Ansi(Records({"Müller,Jürgen,Köln"})), true},
      {"Windows-1252: each listed name alone, 2", Ansi(Records({"Straße,Franz,Köln"})), true},
      {"Windows-1252: each listed name alone, 3", Ansi(Records({"Dupont,François,Orléans"})), true},
      {"Windows-1252: each listed name alone, 4", Ansi(Records({"Sørensen,Søren,Odense"})), true},
      {"Windows-1252: each listed name alone, 5", Ansi(Records({"Pérez,José,León"})), true},
      {"Windows-1252: each listed name alone, 6", Ansi(Records({"Martin,Zoë,Gent"})), true},
      {"OEM: the listed names OEM has", Oem(Records({"Müller,Jürgen,Köln", "Straße,François,Orléans",
                                                     "Sørensen,Søren,Århus", "García,José,Málaga", "Martin,Zoë,Paris"})),
       false},
      // á of Windows-1252 is ß of OEM: both letters of names, so OEM holds.
      {"OEM: only ambiguous bytes (ß)", Oem(Records({"Strauß,Franz,Weißenfels"})), false},
      {"OEM: only ambiguous bytes (Äß)", Oem(Records({"Äß,Anna,Ägidienberg"})), false},
      {"OEM: capitals (Æ, the ’ of Windows-1252)", Oem(Records({"SÆTHER,ANNA,OSLO"})), false},
      {"short: Seán alone reads even", Ansi(Records({"Seán,*,*"})), false},
      {"mixed: an OEM ü beside Windows quotes", Oem("Müller") + Ansi(Records({"O’Brien,Seán,Cork"})), false},
      {"ASCII only", Records({"Meier,Anna,Berlin"}), false},
      {"empty", std::string(), false},
  };
  for (const TGuessCase& c : cases) {
    ASSERT_FALSE(c.Bytes.empty() && std::string(c.Name) != "empty") << c.Name << ": iconv";
    EXPECT_EQ(LooksLikeWin1252(c.Bytes), c.Win1252) << c.Name;
  }
}

namespace {

// Real names and places of Europe with the letters both code pages have.
const std::vector<std::string> kGermanFirst = {
    "Jürgen", "Jörg", "Bärbel", "Günter", "Käthe", "Dörte", "Sönke", "Hans-Jürgen", "Götz", "Jürgen",
    "Uwe",    "Klaus", "Anna", "Renate", "Gudrun", "Björn", "Anneliese", "Hänsel", "Lüder", "Mechthild"};
const std::vector<std::string> kGermanLast = {
    "Müller", "Schäfer", "Köhler", "Krüger", "Böhm", "Weiß", "Groß", "Gößling", "Hüttner", "Jäger",
    "Schröder", "Schmidt", "Meyer", "Bäcker", "Fuß", "Strauß", "Wöhler", "Übelhör", "Ölschläger", "Äbtissin",
    "Scholz", "Wagner", "Öztürk", "Mößbauer", "Rückert"};
const std::vector<std::string> kGermanPlaces = {
    "Köln", "München", "Düsseldorf", "Nürnberg", "Lübeck", "Würzburg", "Gießen", "Görlitz", "Saarbrücken",
    "Osnabrück", "Fürth", "Tübingen", "Göttingen", "Bad Tölz", "Füssen", "Lüneburg", "Jülich", "Öhringen",
    "Überlingen", "Ägidienberg", "Mülheim", "Gräfelfing", "Weißenfels", "Meißen", "Passau", "Berlin", "Straße"};
const std::vector<std::string> kOtherFirst = {
    "François", "Hélène", "Jérôme", "Zoë", "Anaïs", "Noël", "Gaëlle", "Léa", "Bénédicte", "Adèle", "Agnès",
    "Mélanie", "Éric", "Étienne", "Cécile", "Loïc", "José", "María", "Jesús", "Ramón", "Inés", "Íñigo", "Begoña",
    "Lucía", "Sofía", "Óscar", "Raúl", "Martín", "João", "Gonçalo", "Conceição", "Niccolò", "Søren", "Bjørn",
    "Jørgen", "Åse", "Ørjan", "Kåre", "Åsa", "Märta", "Göran", "Åke", "Håkan", "Øystein", "Seán", "Máire",
    "Siobhán", "Pádraig", "Guðrún", "Björk", "Þórunn", "Chloë", "Maëlle", "Tomás"};
const std::vector<std::string> kOtherLast = {
    "Lefèvre", "Dubé", "Béranger", "Gérard", "Mézières", "Lemaître", "Fénelon", "Garçon", "García", "Fernández",
    "Núñez", "Peña", "Muñoz", "Gómez", "López", "Sánchez", "Ibáñez", "Martínez", "Gutiérrez", "Simões",
    "Magalhães", "Guimarães", "Camões", "Sørensen", "Jørgensen", "Løvstad", "Nørgaard", "Åberg", "Ståhl",
    "Söderberg", "Öberg", "Lindström", "Ström", "Mæhle", "Bråten", "Næss", "Ó Dálaigh", "Ní Bhriain", "Jónsson",
    "Sigurðsson", "Þórsson", "Kovács", "Mészáros", "Novák", "Dupont"};
const std::vector<std::string> kOtherPlaces = {
    "Orléans", "Besançon", "Nîmes", "Alençon", "Béziers", "Évreux", "Sète", "Fougères", "Mâcon", "Gérardmer",
    "Málaga", "Córdoba", "Cádiz", "León", "Logroño", "Ávila", "Almería", "Cáceres", "Jaén", "Alcalá",
    "Setúbal", "Évora", "Forlì", "Cantù", "Paternò", "Århus", "Ålesund", "Tromsø", "Malmö", "Göteborg", "Växjö",
    "Jönköping", "Bodø", "København", "Næstved", "Ærøskøbing", "Reykjavík", "Dún Laoghaire", "Tórshavn",
    "Pécs", "Sopron", "Zürich", "Genève", "Liège", "Namur"};

}  // namespace

// Every name of the lists alone in a file, written both ways: the German
// ones are told right both ways; the others are counted, and those that the
// rule takes wrong are the few whose only letter reads as well either way.
TEST(CodePageGuessTest, EachNameAloneWrittenBothWays)
{
  std::vector<std::string> wrong;
  int names = 0, right = 0;
  const auto check = [&](const std::vector<std::string>& list, bool german) {
    for (const std::string& name : list) {
      const std::string text = Records({name + ",*,*"});
      const std::string oem = Oem(text), ansi = Ansi(text);
      ASSERT_FALSE(oem.empty() || ansi.empty()) << name;
      if (oem == ansi) continue;
      ++names;
      const bool oemRight = !LooksLikeWin1252(oem), ansiRight = LooksLikeWin1252(ansi);
      right += oemRight && ansiRight;
      if (german) {
        EXPECT_TRUE(oemRight) << name << " in OEM";
        EXPECT_TRUE(ansiRight) << name << " in Windows-1252";
      }
      if (!oemRight) wrong.push_back(name + " (OEM)");
      if (!ansiRight) wrong.push_back(name + " (Windows-1252)");
    }
  };
  for (const auto* list : {&kGermanFirst, &kGermanLast, &kGermanPlaces}) check(*list, true);
  for (const auto* list : {&kOtherFirst, &kOtherLast, &kOtherPlaces}) check(*list, false);
  std::string list;
  for (const std::string& w : wrong) list += " " + w;
  std::printf("single names: %d of %d told right both ways; wrong:%s\n", right, names, list.c_str());
  // Seán: the á of Windows-1252 is the ß of OEM after a vowel, as in
  // Meißen; Camões and Simões: the õ of OEM is the ä of Windows-1252.
  EXPECT_LE(wrong.size(), 3u) << list;
}

// Seeded files of one to four, and of five to thirty, records of names
// drawn from the lists, written both ways: every OEM file of German names stays OEM, and the
// rates of the rest are known.
TEST(CodePageGuessTest, SweepOfNamesWrittenBothWays)
{
  std::mt19937 rng(1252);
  const auto draw = [&rng](const std::vector<std::string>& list) {
    return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(rng)];
  };
  int germanOem = 0, germanOemRight = 0, germanAnsi = 0, germanAnsiRight = 0;
  int otherOem = 0, otherOemRight = 0, otherAnsi = 0, otherAnsiRight = 0;
  std::vector<std::string> wrong;
  for (int file = 0; file < 4000; ++file) {
    const bool german = file % 2 == 0;
    std::vector<std::string> people;
    const int count = file < 3000 ? std::uniform_int_distribution<int>(1, 4)(rng)
                                  : std::uniform_int_distribution<int>(5, 30)(rng);
    for (int k = 0; k < count; ++k) {
      const bool otherName = !german && std::uniform_int_distribution<int>(0, 2)(rng) > 0;
      people.push_back(draw(otherName || (!german && k % 2) ? kOtherLast : kGermanLast) + "," +
                       draw(otherName ? kOtherFirst : kGermanFirst) + "," +
                       draw(!german && k % 2 == 0 ? kOtherPlaces : kGermanPlaces));
    }
    const std::string text = Records(people);
    const std::string oem = Oem(text), ansi = Ansi(text);
    if (oem.empty() || ansi.empty()) continue;  // a letter one code page lacks
    if (oem == ansi) continue;                  // nothing to tell
    const bool oemRight = !LooksLikeWin1252(oem);
    const bool ansiRight = LooksLikeWin1252(ansi);
    (german ? germanOem : otherOem) += 1;
    (german ? germanOemRight : otherOemRight) += oemRight;
    (german ? germanAnsi : otherAnsi) += 1;
    (german ? germanAnsiRight : otherAnsiRight) += ansiRight;
    if (german && (!oemRight || !ansiRight)) wrong.push_back("German: " + text);
    if ((!oemRight || !ansiRight) && wrong.size() < 12 && !german)
      wrong.push_back(std::string(oemRight ? "Windows-1252 read as OEM: " : "OEM read as Windows-1252: ") + text);
  }
  std::printf("German names: OEM %d/%d, Windows-1252 %d/%d; other names: OEM %d/%d, Windows-1252 %d/%d\n",
              germanOemRight, germanOem, germanAnsiRight, germanAnsi, otherOemRight, otherOem, otherAnsiRight,
              otherAnsi);
  for (const std::string& w : wrong) std::printf("  %s\n", w.c_str());
  ASSERT_GT(germanOem, 1000);
  ASSERT_GT(otherOem, 1000);
  EXPECT_EQ(germanOemRight, germanOem) << "an OEM file of German names is never taken for Windows-1252";
  EXPECT_EQ(germanAnsiRight, germanAnsi);
  EXPECT_GE(otherOemRight * 1000, otherOem * 995);
  EXPECT_GE(otherAnsiRight * 1000, otherAnsi * 990);
}
