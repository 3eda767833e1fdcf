/*
 * Exercises the line lists, from the plain list up to the one that keeps long lines in text
 * objects, and the dictionary that numbers names. The tests share no state; each builds its own
 * list and follows it through a sequence of calls, so later expectations depend on the earlier
 * edits in the same test. Ownership differs by class: the plain list leaves attached objects
 * alone, while the object list frees them.
 */
#include "core/string_lists.h"

#include "core/exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Adds one to the caller's counter when it is destroyed, so a test can see how many objects a list
// has freed.
struct Counted : TObject {
  explicit Counted(int* c) : count(c) {}
  ~Counted() override { ++*count; }
  int* count;
};

TEST(StringListTest, KeepsLinesAndObjects) {
  TStringList l;
  // Lives on the stack, so the plain list must not free it.
  TObject o;
  l.Add("Sonne");
  l.AddObject("Mond", &o);
  l.Insert(0, "Erde");
  EXPECT_EQ(l.GetCount(), 3);
  EXPECT_EQ(l.Get(0), "Erde");
  EXPECT_EQ(l.GetObject(2), &o);
  EXPECT_EQ(l.IndexOf("MOND"), 2);  // letter case ignored
  EXPECT_EQ(l.IndexOf("Venus"), -1);
  EXPECT_EQ(l.IndexOfObject(&o), 2);
  // The order goes from Erde, Sonne, Mond to Mond, Erde, Sonne; the exchange then gives Sonne,
  // Erde, Mond.
  l.Move(2, 0);
  EXPECT_EQ(l.Get(0), "Mond");
  l.Exchange(0, 2);
  EXPECT_EQ(l.Get(2), "Mond");
  l.Delete(0);
  EXPECT_EQ(l.GetText(), "Erde\r\nMond\r\n");
  EXPECT_THROW(l.Get(2), Exception);
  EXPECT_THROW(l.Delete(-1), Exception);
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf("MOND"), -1);
}

TEST(StringListTest, ReadsNameValueLines) {
  TStringList l;
  // Mixes LF, CRLF and CR line ends, and the last line has none, which still makes four lines.
  l.SetText("GRADKREIS=1\nGrafikTyp=Rad\r\nohne Wert\rX=");
  EXPECT_EQ(l.GetCount(), 4);
  EXPECT_EQ(l.GetValue("gradkreis"), "1");
  EXPECT_EQ(l.GetValue("GRAFIKTYP"), "Rad");
  EXPECT_EQ(l.GetValue("fehlt"), "");
  EXPECT_EQ(l.IndexOfName("X"), 3);
  // A line without an equals sign has an empty name.
  EXPECT_EQ(l.GetName(2), "");
  l.SetValue("GradKreis", "2");
  // The whole line is rewritten, so the name takes the spelling of the call.
  EXPECT_EQ(l.Get(0), "GradKreis=2");
  l.SetValue("Neu", "ja");
  EXPECT_EQ(l.Get(4), "Neu=ja");
  // Setting an empty value removes the line instead of leaving "Neu=".
  l.SetValue("Neu", "");
  EXPECT_EQ(l.IndexOfName("Neu"), -1);
}

TEST(StringListTest, SortedListFindsAndPlacesLines) {
  TStringList l;
  l.Add("mond");
  l.Add("Sonne");
  l.Add("Erde");
  l.SetSorted(true);
  EXPECT_EQ(l.GetText(), "Erde\r\nmond\r\nSonne\r\n");
  EXPECT_EQ(l.Add("Mars"), 1);
  EXPECT_EQ(l.Add("MOND"), 2);  // duplicates ignored by default
  EXPECT_EQ(l.GetCount(), 4);
  int index = -1;
  EXPECT_TRUE(l.Find("sonne", index));
  EXPECT_EQ(index, 3);
  // On a miss the index tells where the text would be inserted: 4, after Sonne.
  EXPECT_FALSE(l.Find("Venus", index));
  EXPECT_EQ(index, 4);
  // A caller may not choose the place in a sorted list, as that could break the order Find relies
  // on.
  EXPECT_THROW(l.Insert(0, "x"), Exception);
  l.SetDuplicates(TStringList::Duplicates::Error);
  EXPECT_THROW(l.Add("erde"), Exception);
  l.SetDuplicates(TStringList::Duplicates::Accept);
  l.Add("erde");
  EXPECT_EQ(l.GetCount(), 5);
  // With "Erde" and "erde" both present, the first of the equal lines is reported.
  EXPECT_TRUE(l.Find("Erde", index));
  EXPECT_EQ(index, 0);
}

TEST(ObjectListTest, FreesObjectsOfItsLines) {
  int freed = 0;
  {
    TObjectList l;
    l.AddObject("a", new Counted(&freed));
    l.Add("b");
    l.AddObject("c", new Counted(&freed));
    l.FreeAndClear();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(l.GetCount(), 0);
    l.AddObject("d", new Counted(&freed));
  }
  EXPECT_EQ(freed, 3);  // the destructor frees the rest
  TObjectList plain;
  plain.Add("x");
  plain.FreeAndClear();
  EXPECT_EQ(plain.GetCount(), 0);
}

TEST(MegaStringListTest, AppendMovesALineIntoATextObjectAt256Characters) {
  TMegaStringList l;
  // 250 characters plus 5 make 255, which still fit the line itself; one more moves the whole text
  // into an object.
  l.SetLine(0, std::string(250, 'a'), nullptr);
  l.AppendToLine(0, "bcdef");
  EXPECT_EQ(l.Get(0).size(), 255u);
  EXPECT_EQ(l.GetObject(0), nullptr);

  l.SetLine(1, std::string(250, 'a'), nullptr);
  l.AppendToLine(1, "bcdefg");
  ASSERT_NE(l.GetObject(1), nullptr);
  EXPECT_EQ(l.Get(1), "");
  // GetLine returns just the first 255 characters of a long line, so the final "g" is missing
  // here.
  EXPECT_EQ(l.GetLine(1), std::string(250, 'a') + "bcdef");
  EXPECT_EQ(l.GetLongLine(1)->GetLength(), 256);
  l.AppendToLine(1, "h");  // stays in the object
  EXPECT_EQ(l.GetLongLine(1)->Str(), std::string(250, 'a') + "bcdefgh");
  EXPECT_EQ(l.GetLongLine(0)->Str(), std::string(250, 'a') + "bcdef");
}

TEST(MegaStringListTest, CountsCharactersNotBytes) {
  TMegaStringList l;
  l.SetLine(0, std::string(250, 'a'), nullptr);
  l.AppendToLine(0, "äöüß");  // 254 characters, 258 bytes
  EXPECT_EQ(l.GetObject(0), nullptr);
  std::string text;
  for (int i = 0; i < 300; ++i) text += "ä";
  CString s;
  s.Assign(text);
  l.SetLongLine(0, &s);
  ASSERT_NE(l.GetObject(0), nullptr);
  const std::string first = l.GetLine(0);
  EXPECT_EQ(first.size(), 255u * 2);  // 255 whole characters
}

TEST(MegaStringListTest, SetLineCreatesMissingLines) {
  TMegaStringList l;
  l.SetLine(5, "sechs", nullptr);
  EXPECT_EQ(l.GetCount(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.GetLine(i), "") << i;
  EXPECT_EQ(l.GetLine(5), "sechs");
  // A negative index is ignored, without an exception or a new line.
  l.SetLine(-1, "nichts", nullptr);
  EXPECT_EQ(l.GetCount(), 6);
}

TEST(MegaStringListTest, ShortTextReplacesTheLineObject) {
  TMegaStringList l;
  CString longText;
  longText.Assign(std::string(400, 'x'));
  l.SetLine(0, "", &longText);
  ASSERT_NE(l.GetObject(0), nullptr);
  CString shortText;
  shortText.Assign(std::string(100, 'y'));
  l.SetLongLine(0, &shortText);
  EXPECT_EQ(l.GetObject(0), nullptr);
  EXPECT_EQ(l.GetLine(0), std::string(100, 'y'));
  l.SetLine(0, "", &longText);
  l.SetShortLine(0, "kurz");
  EXPECT_EQ(l.GetObject(0), nullptr);
  EXPECT_EQ(l.GetLongLine(0)->Str(), "kurz");
}

TEST(MegaStringListTest, DeletesLinesWithTheirObjects) {
  TMegaStringList l;
  CString longText;
  longText.Assign(std::string(300, 'z'));
  l.SetLine(0, "", &longText);
  l.SetLine(1, "zwei", nullptr);
  l.DeleteLine(0);
  EXPECT_EQ(l.GetCount(), 1);
  EXPECT_EQ(l.GetLine(0), "zwei");
  // longText is used again after its first line was deleted together with that line's object, so
  // the list must hold a text of its own.
  l.SetLine(1, "", &longText);
  l.FreeAndClear();
  EXPECT_EQ(l.GetCount(), 0);
}

TEST(DictionaryTest, HandsOutIdsInOrderOfFirstUse) {
  TDictionary d;
  EXPECT_EQ(d.GetName(0), "");  // before first use
  EXPECT_EQ(d.GetId("Sonne"), 0);
  EXPECT_EQ(d.GetId("Mond"), 1);
  EXPECT_EQ(d.GetId("sonne"), 0);
  EXPECT_EQ(d.GetName(1), "Mond");
  EXPECT_EQ(d.GetName(2), "");
  EXPECT_EQ(d.GetName(-1), "");
  EXPECT_EQ(d.Get(1), "Mond=1");
}

TEST(DictionaryTest, NamesHoldingAnEqualsSignKeepTheirId) {
  TDictionary d;
  // An entry is the name, an equals sign and the id. Split at the first equals sign, this one
  // would be found as "Sonne", which has to get its own id.
  EXPECT_EQ(d.GetId("Sonne=Mond"), 0);
  EXPECT_EQ(d.GetId("Sonne=Mond"), 0);
  EXPECT_EQ(d.GetId("Sonne"), 1);
  EXPECT_EQ(d.GetName(0), "Sonne=Mond");
}

}  // namespace
