#include "calc/horoscope_list.h"

#include <gtest/gtest.h>

namespace {

// The list only compares addresses; these stand in for live horoscopes.
const THorBasis* Hor(int i) {
  static char slots[8];
  return reinterpret_cast<const THorBasis*>(&slots[i]);
}

TEST(HoroscopeList, NamesDifferingInCaseShareOneSlotThatIsReusedWhenFree) {
  THoroskope list;
  list.Register(Hor(0));
  list.Register(Hor(0));
  EXPECT_EQ(list.Count(), 1u);
  const std::string a = "/daten/Meier.dat";
  const std::string b = "/DATEN/meier.DAT";
  list.SetFilePosition(Hor(0), &a, 3);
  list.SetFilePosition(Hor(1), &b, 5);  // registers on the way
  EXPECT_EQ(list.Count(), 2u);
  ASSERT_EQ(list.FileNames().size(), 1u);
  std::int32_t pos = 0;
  std::string name;
  list.GetFilePosition(Hor(1), pos, name);
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(name, a);

  const std::string other = "/daten/x.dat";
  list.SetFilePosition(Hor(2), &other, 0);
  list.Unregister(Hor(0));
  EXPECT_TRUE(list.HasFile(Hor(1)));
  list.Unregister(Hor(1));
  EXPECT_EQ(list.FileNames()[0], "");
  EXPECT_EQ(list.FileNames()[1], other);  // other indexes stay where they are
  const std::string next = "/daten/neu.dat";
  list.SetFilePosition(Hor(3), &next, 1);
  EXPECT_EQ(list.FileNames().size(), 2u);
  EXPECT_EQ(list.FileNames()[0], next);
  list.GetFilePosition(Hor(2), pos, name);
  EXPECT_EQ(name, other);
}

TEST(HoroscopeList, NoFileNameForgetsPositionAndUnknownHoroscopesHaveNoFile) {
  THoroskope list;
  const std::string a = "a.dat";
  list.SetFilePosition(Hor(0), &a, 4);
  list.SetFilePosition(Hor(0), nullptr, 9);
  std::int32_t pos = 0;
  std::string name = "x";
  list.GetFilePosition(Hor(0), pos, name);
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(name, "");
  EXPECT_FALSE(list.HasFile(Hor(0)));
  EXPECT_FALSE(list.HasFile(Hor(5)));
  list.GetFilePosition(nullptr, pos, name);
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(list.FindEntry(Hor(5)), nullptr);
}

}  // namespace
