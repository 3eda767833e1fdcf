/*
 * Exercises a text class that counts characters rather than bytes, together with its Pascal
 * variant, whose positions start at one. Make usually builds the text, the test changes it, and
 * Str() is compared with the expected UTF-8 result. Every test creates its own objects, so nothing
 * carries over between them. Out-of-range positions and null pointers are part of the contract
 * here: they are clipped or ignored, not reported.
 */
#include "core/cstring.h"

#include "core/exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Both kinds come back as a CString pointer, so calls on the result reach the Pascal forms only
// through virtual functions, and a CPasString is also deleted through its base.
std::unique_ptr<CString> Make(const std::string& text, bool pascal = false) {
  std::unique_ptr<CString> s = pascal ? std::make_unique<CPasString>() : std::make_unique<CString>();
  s->Assign(text);
  return s;
}

TEST(CStringTest, NullAndFreshTextsAreEmpty) {
  EXPECT_EQ(CString::GetLength(nullptr), 0);
  EXPECT_TRUE(CString::IsEmpty(nullptr));
  CString s;
  EXPECT_FALSE(s.HasBuffer());
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.GetCapacity(), 0);
  EXPECT_EQ(s.ToShortString(), "");
  EXPECT_EQ(s.GetChar(0), 0u);
  EXPECT_STREQ(s.GetCStr(), "");  // never null
}

TEST(CStringTest, CopiesAtMost255CharactersAndNothingOutside) {
  auto s = Make(std::string(300, 'x') + "Ende");
  EXPECT_EQ(s->Copy(0, 300).size(), 255u);
  // Index 300 is the "E" after the 300 filler characters, and only four characters remain of the
  // ten requested. Index 304 is the length itself, so nothing is left there.
  EXPECT_EQ(s->Copy(300, 10), "Ende");
  EXPECT_EQ(s->Copy(304, 1), "");
  EXPECT_EQ(s->Copy(-1, 5), "");
  EXPECT_EQ(s->Copy(2, 0), "");
  EXPECT_EQ(s->ToShortString().size(), 255u);
  auto u = Make("Größe");
  EXPECT_EQ(u->GetLength(), 5);
  EXPECT_EQ(u->Copy(2, 2), "öß");  // characters, not bytes
  EXPECT_EQ(u->GetChar(3), U'ß');
}

TEST(CStringTest, DeletesWithClippedRanges) {
  const struct {
    int pos;
    int count;
    const char* out;
  } cases[] = {
      {-2, 5, "def"}, {4, 10, "abcd"}, {1, 2, "adef"}, {0, 0, "abcdef"},
      {2, -1, "abcdef"}, {6, 3, "abcdef"}, {-10, 5, "abcdef"}, {0, 6, ""},
  };
  for (const auto& c : cases) {
    auto s = Make("abcdef");
    s->Delete(c.pos, c.count);
    EXPECT_EQ(s->Str(), c.out) << c.pos << " " << c.count;
  }
}

TEST(CStringTest, InsertsAndAppends) {
  const struct {
    int pos;
    const char* text;
    const char* out;
  } cases[] = {
      {100, "XY", "abcdefXY"}, {6, "XY", "abcdefXY"}, {0, "XY", "XYabcdef"},
      {-5, "XY", "XYabcdef"},  {3, "XY", "abcXYdef"}, {3, "", "abcdef"},
  };
  // Positions are clipped to 0 and the length, so 100 acts like 6 and -5 like 0.
  for (const auto& c : cases) {
    auto s = Make("abcdef");
    s->Insert(c.text, c.pos);
    EXPECT_EQ(s->Str(), c.out) << c.pos;
    EXPECT_GE(s->GetCapacity(), s->GetLength());
  }
  CString empty;
  empty.Insert("abc", 5);
  EXPECT_EQ(empty.Str(), "abc");
  auto u = Make("Müller");
  u->Insert("ö", 2);
  EXPECT_EQ(u->Str(), "Müöller");
}

TEST(CStringTest, FindsTextUpToACharacterZero) {
  auto s = Make("Sonne und Mond");
  EXPECT_EQ(s->Pos("und"), 6);
  EXPECT_EQ(s->Pos("Venus"), -1);
  EXPECT_EQ(s->Pos(""), -1);
  auto z = std::make_unique<CString>();
  // The length is passed explicitly because the literal contains a zero. All five characters are
  // stored, yet Pos stops at the zero and misses "cd" behind it.
  z->AssignBuffer("ab\0cd", 5);
  EXPECT_EQ(z->GetLength(), 5);
  EXPECT_EQ(z->Pos("cd"), -1);
  EXPECT_EQ(Make("Größe Maß")->Pos("Maß"), 6);
}

TEST(CStringTest, TrimsTrailingBlanksOnlyWithFlag2) {
  for (bool pascal : {false, true}) {
    auto a = Make("ab  ", pascal);
    a->Trim(0x02);
    EXPECT_EQ(a->Str(), "ab");
    auto b = Make("  ", pascal);
    b->Trim(0x02);
    EXPECT_EQ(b->Str(), "");
    auto c = Make(" ab  ", pascal);
    c->Trim(0x01);
    EXPECT_EQ(c->Str(), " ab  ");
  }
}

TEST(CStringTest, PascalVariantCountsFromOne) {
  auto p = Make("abcdef", true);
  EXPECT_EQ(p->Pos("cd"), 3);
  EXPECT_EQ(p->Pos("xy"), 0);
  EXPECT_EQ(p->GetChar(1), U'a');
  // Index 0 lies before the first character in the 1-based form, so it yields 0, just as Pos uses
  // 0 for "not found" where the base class uses -1.
  EXPECT_EQ(p->GetChar(0), 0u);
  EXPECT_EQ(p->Copy(2, 3), "bcd");
  p->Delete(2, 2);
  EXPECT_EQ(p->Str(), "adef");
  p->Insert("XY", 2);
  EXPECT_EQ(p->Str(), "aXYdef");
  p->SetChar(1, U'Ä');
  EXPECT_EQ(p->Str(), "ÄXYdef");
  p->SetChar(99, U'x');
  EXPECT_EQ(p->Str(), "ÄXYdef");
  // Through the base class the calls still dispatch to the 1-based forms.
  CString* base = p.get();
  EXPECT_EQ(base->Pos("Y"), 3);
}

TEST(CStringTest, ReserveDiscardsTextGrowKeepsIt) {
  auto s = Make("abc");
  s->Reserve(2);  // enough already
  EXPECT_EQ(s->Str(), "abc");
  s->Reserve(100);
  EXPECT_EQ(s->Str(), "");
  EXPECT_EQ(s->GetCapacity(), 100);
  EXPECT_TRUE(s->HasBuffer());
  // The text must be assigned again, as Reserve has just emptied it. Only then can Grow show that
  // it keeps the content.
  s->Assign("abc");
  s->Grow(500);
  EXPECT_EQ(s->Str(), "abc");
  EXPECT_EQ(s->GetCapacity(), 500);
}

TEST(CStringTest, SetLengthStaysWithinTheCapacity) {
  auto s = Make("abcdef");
  s->SetLength(3);
  EXPECT_EQ(s->Str(), "abc");
  s->Reserve(10);
  s->Assign("ab");
  s->SetLength(4);
  // Growing from 2 to 4 fills with zeros; the explicit length 4 keeps them in the expected string.
  EXPECT_EQ(s->Str(), std::string("ab\0\0", 4));
  s->SetLength(1000);  // capacity 10: no further
  EXPECT_EQ(s->GetLength(), 10);
  CString none;
  none.SetLength(5);
  EXPECT_EQ(none.GetLength(), 0);
}

TEST(CStringTest, BufferFilledByTheCaller) {
  CString s;
  char* buf = s.SetSizeUninitialised(4);
  // Only four bytes are copied, without a terminator, so the later GetCStr check relies on the
  // class to supply it.
  std::memcpy(buf, "Wort", 4);
  EXPECT_EQ(s.Str(), "Wort");
  EXPECT_EQ(s.GetLength(), 4);
  EXPECT_STREQ(s.GetCStr(), "Wort");
}

TEST(CStringTest, AssignsAndAppendsFromOtherTexts) {
  CString a;
  a.AssignPChar("eins");
  a.AssignPChar(nullptr);
  EXPECT_EQ(a.Str(), "");
  a.Append("");
  EXPECT_EQ(a.Str(), "");
  a.Append("zwei");
  EXPECT_EQ(a.Str(), "zwei");
  auto b = Make(" drei");
  a.AppendCString(b.get());
  a.AppendCString(nullptr);
  // Appending a text to itself must use the content from before the call: "zwei drei" is doubled
  // exactly once.
  a.AppendCString(&a);
  EXPECT_EQ(a.Str(), "zwei dreizwei drei");
  CString c;
  c.AssignCString(b.get());
  EXPECT_EQ(c.Str(), " drei");
  c.AssignCString(&c);
  EXPECT_EQ(c.Str(), " drei");
  // Long texts pass the old 65534-character limit intact.
  const std::string huge(70000, 'q');
  c.Assign(huge);
  c.Append("!");
  EXPECT_EQ(c.GetLength(), 70001);
}

TEST(CStringTest, InsertsAnotherTextWholeWhateverItsClass) {
  // The 607 characters exceed the 255 that Copy returns at once, and the differing runs would
  // reveal a lost or repeated piece.
  const std::string longText = std::string(300, 'a') + std::string(300, 'b') + "Schluss";
  for (bool pascal : {false, true}) {
    auto src = Make(longText, pascal);
    auto dst = Make("[]");
    dst->InsertCString(src.get(), 1);
    EXPECT_EQ(dst->Str(), "[" + longText + "]") << pascal;
  }
  auto self = Make("ab");
  self->InsertCString(self.get(), 1);
  EXPECT_EQ(self->Str(), "aabb");
}

TEST(CStringTest, ConvertsToAndFromOem) {
  auto s = Make("Größe 5°");
  s->ConvertToOem();
  // The literal is split because a hex escape swallows every hex digit after it, and "e" is one.
  EXPECT_EQ(s->Str(), "Gr\x94\xE1" "e 5\xF8");
  s->ConvertFromOem();
  EXPECT_EQ(s->Str(), "Größe 5°");
}

TEST(CStringTest, WritesWindowsTextAndRaisesOnWriteError) {
  const std::string text = std::string(600, 'x') + "Größe";
  auto s = Make(text);
  std::ostringstream out;
  s->WriteToFile(out);
  EXPECT_EQ(out.str(), std::string(600, 'x') + "Gr\xF6\xDF" "e");
  std::ostringstream broken;
  // With badbit set each write to the stream fails, which WriteToFile has to turn into an
  // exception.
  broken.setstate(std::ios::badbit);
  EXPECT_THROW(s->WriteToFile(broken), EInOutError);
}

}  // namespace
