/*
 * Checks memory cells reached by number or name, the widths of their attributes, and two small
 * value classes.
 */
#include "core/values.h"

#include <gtest/gtest.h>

namespace {

TEST(MemArrayTest, CellsByNumberAndByNameAreMadeOnFirstUse)
{
  TMemArray mem;
  // The read alone creates the cell, under the text key "5".
  EXPECT_EQ(mem.GetValue(5), 0);
  EXPECT_TRUE(mem.Exists("5"));
  EXPECT_EQ(mem.GetCell(5).Number, 5);
  mem.SetValueByName("abc", 2.5);
  EXPECT_EQ(mem.GetValueByName("ABC"), 2.5);
  // A named cell carries the number -1; all spellings meet in the key "ABC", so two cells exist in
  // the end.
  EXPECT_EQ(mem.GetCellByName("Abc").Number, -1);
  EXPECT_TRUE(mem.Exists("aBc"));
  EXPECT_EQ(mem.Count(), 2u);
  EXPECT_EQ(mem.Keys(), (std::vector<std::string>{"5", "ABC"}));
}

TEST(MemArrayTest, AttributesKeepTheirWidthAndUnknownOnesReadZero)
{
  TMemArray mem;
  mem.SetAttribute(1, 1, 70000);
  mem.SetAttribute(1, 2, 300);
  mem.SetAttribute(1, 3, 7);
  mem.SetAttribute(1, 4, 9);
  // 70000 keeps its low 16 bits, 4464, and 300 its low 8 bits, 44.
  EXPECT_EQ(mem.GetAttribute(1, 1), 70000 & 0xFFFF);
  EXPECT_EQ(mem.GetAttribute(1, 2), 300 & 0xFF);
  EXPECT_EQ(mem.GetAttribute(1, 3), 7);
  EXPECT_EQ(mem.GetAttribute(1, 4), 0);
  mem.SetAttributeByName("x", 3, 4);
  EXPECT_EQ(mem.GetAttributeByName("X", 3), 4);
}

TEST(ValueClassesTest, RectBottomAndStringHolder)
{
  HRect r(10, 20, 30, 40);
  EXPECT_EQ(r.GetBottom(), 50);
  CpString s;
  EXPECT_EQ(s.GetText(), "");
  std::string t = "Text";
  s.SetText(t);
  // Changing the source afterwards shows that the holder has its own copy.
  t = "geändert";
  EXPECT_EQ(s.GetText(), "Text");
}

}  // namespace
