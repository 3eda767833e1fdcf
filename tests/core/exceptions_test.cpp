/*
 * Exceptions are thrown here as derived types and caught through a base class, to check that text,
 * position and code come through. Message formats run through a table that includes missing and
 * mismatched arguments. The memory helpers take one block through its life: zeroed, grown, freed
 * and nulled.
 */
#include "core/exceptions.h"
#include "core/memory.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Exceptions, FormulaErrorsKeepPositionAndCodeThroughTheBaseClass)
{
  try {
    // After the arguments come the position, 15, and the code, 2; the test reads the code through
    // the derived type.
    throw EFunkError::CreateFmtCode("Funktion %s: Horoskop %d fehlt", {"ASP", 2}, 15, 2);
  } catch (const EFormelError& e) {
    EXPECT_EQ(e.Position(), 15);
    EXPECT_STREQ(e.what(), "Funktion ASP: Horoskop 2 fehlt");
    const auto* f = dynamic_cast<const EFunkError*>(&e);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Code(), 2);
  }

  try {
    throw EFormelError::CreateFmtPos<EParseError>("Token kann nicht verarbeitet werden : \"%s\"",
                                                   {"§"}, 7);
  } catch (const Exception& e) {
    const auto* p = dynamic_cast<const EParseError*>(&e);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Position(), 7);
    EXPECT_EQ(e.Message(), "Token kann nicht verarbeitet werden : \"§\"");
  }

  EFunkError plain("Division durch 0");
  EXPECT_EQ(plain.Position(), 0);
  EXPECT_EQ(plain.Code(), 0);
}

TEST(Exceptions, MessageFormatsFillDirectives)
{
  struct Case { const char* format; std::initializer_list<TFmtArg> args; const char* expected; };
  // With one argument for two directives the second %d stays in the text, and a string given to %d
  // goes in as it is. 3.14159 under %5.2f is padded to five characters.
  const Case cases[] = {
    {"Datei hat über %d Horoskope!", {16384}, "Datei hat über 16384 Horoskope!"},
    {"%s ist schreibgeschützt!", {std::string("a.dat")}, "a.dat ist schreibgeschützt!"},
    {"%5.2f|%-4d|%x", {3.14159, 7, 255}, " 3.14|7   |ff"},
    {"100%% %s", {"voll"}, "100% voll"},
    {"%d und %d", {1}, "1 und %d"},
    {"Wert %d", {"kein"}, "Wert kein"},
    {"%s", {2.5}, "2.5"},
    {"Ende %", {}, "Ende %"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatMessageArgs(c.format, c.args), c.expected) << c.format;
}

TEST(Exceptions, FileErrorCarriesItsCode)
{
  EInOutError e("Datei nicht gefunden", 2);
  EXPECT_EQ(e.ErrorCode(), 2);
  EXPECT_EQ(e.Message(), "Datei nicht gefunden");
}

TEST(MemoryHelpers, AllocatesZeroedBlocksAndFreesThem)
{
  auto* p = static_cast<unsigned char*>(MemAlloc(1, 300));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(p[i], 0);
  std::memset(p, 0xAB, 300);
  // Growing may move the block, so p takes the new address; the first 300 bytes must come along.
  p = static_cast<unsigned char*>(MemRealloc(1, p, 70000));
  EXPECT_EQ(p[0], 0xAB);
  EXPECT_EQ(p[299], 0xAB);
  void* v = p;
  MemFreeNil(1, v, 0);
  EXPECT_EQ(v, nullptr);

  char* g = nullptr;
  EXPECT_EQ(MemGet(1, g, 65535), g);
  ASSERT_NE(g, nullptr);
  g[65534] = 1;
  MemFreeRef(1, g, 65535);
  EXPECT_EQ(MemRealloc(1, MemAlloc(1, 8), 0), nullptr);
}
