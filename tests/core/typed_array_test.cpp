/*
 * Exercises the typed arrays through their public calls: reads outside the count, growth by
 * setters, range deletion, assignment between element types and freeing of held objects. Each test
 * builds its own arrays, so no state passes between them. The regrowth tests first fill the
 * storage with other values, because only a reused or reallocated block can show that stale
 * elements are cleared.
 */
#include "core/typed_array.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(TypedArrayTest, NullArraysCountAndReadZero) {
  EXPECT_EQ(CTypArray::GetCount(nullptr), 0);
  EXPECT_EQ(CIntArray::GetInt(nullptr, 0), 0);
  EXPECT_EQ(CRealArray::GetReal(nullptr, 3), 0.0);
  EXPECT_EQ(CBoolArray::GetByte(nullptr, 1), 0);
  EXPECT_EQ(CTypArray::GetObject(nullptr, 0), nullptr);
  std::unique_ptr<CTypArray> none;
  CTypArray::FreeWithObjects(none);  // nothing happens
}

TEST(TypedArrayTest, SetterPastTheEndGrowsWithZeros) {
  CIntArray a;
  // On an empty array this makes the count 10 + 1 = 11. Reading index 11 does not grow it, and a
  // write to -1 is dropped.
  a.SetInt(10, 5);
  EXPECT_EQ(a.GetCount(), 11);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.GetInt(i), 0) << i;
  EXPECT_EQ(a.GetInt(10), 5);
  EXPECT_EQ(a.GetInt(11), 0);
  EXPECT_EQ(a.GetInt(-1), 0);
  a.SetInt(-1, 7);
  EXPECT_EQ(a.GetCount(), 11);
}

TEST(TypedArrayTest, GrowsByTheStepAfterAnExactFirstBlock) {
  CRealArray a;
  // The first block is exactly 3 in spite of the step of 10; the fourth element then takes the
  // capacity to 3 + 10 = 13.
  a.SetCount(3, 10);
  EXPECT_EQ(a.GetCapacity(), 3);
  a.AddReal(1.5);
  EXPECT_EQ(a.GetCount(), 4);
  EXPECT_EQ(a.GetCapacity(), 13);
  EXPECT_EQ(a.GetReal(3), 1.5);
  a.SetCount(40);
  EXPECT_EQ(a.GetCapacity(), 40);  // more than one step: exactly what is needed
  EXPECT_EQ(a.ReadReal(39), 0.0);
}

TEST(TypedArrayTest, ShrinkingAndRegrowingReadsZeros) {
  CIntArray a;
  // No value is 0, so an element left uncleared would show.
  for (int i = 1; i <= 5; ++i) a.AddInt(i);
  a.SetCount(2);
  EXPECT_EQ(a.GetInt(3), 0);
  a.SetCount(5);
  EXPECT_EQ(a.GetInt(2), 0);
  EXPECT_EQ(a.GetInt(4), 0);
  a.SetCount(1);
  a.SetCount(50, 4);  // through a reallocation
  for (int i = 1; i < 50; ++i) EXPECT_EQ(a.GetInt(i), 0) << i;
}

TEST(TypedArrayTest, DeletesRanges) {
  // A range is clipped to the array: {-1, 2} covers -1 and 0 and removes only element 0, while
  // {-3, 2} ends before the array and removes nothing.
  const struct {
    int index;
    int n;
    std::vector<int> left;
  } cases[] = {
      {1, 2, {0, 3, 4}}, {-1, 2, {1, 2, 3, 4}}, {3, 10, {0, 1, 2}}, {0, 0, {0, 1, 2, 3, 4}},
      {9, 1, {0, 1, 2, 3, 4}}, {0, 5, {}}, {-3, 2, {0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    CIntArray a;
    for (int i = 0; i < 5; ++i) a.AddInt(i);
    a.DeleteRange(c.index, c.n);
    ASSERT_EQ(a.GetCount(), static_cast<int>(c.left.size())) << c.index << " " << c.n;
    for (int i = 0; i < a.GetCount(); ++i) EXPECT_EQ(a.GetInt(i), c.left[static_cast<std::size_t>(i)]);
    // The freed tail reads as zero when the array grows again.
    a.SetCount(5);
    for (int i = static_cast<int>(c.left.size()); i < 5; ++i) EXPECT_EQ(a.GetInt(i), 0);
  }
}

TEST(TypedArrayTest, ClearKeepsTheElementSize) {
  CRealArray a;
  // This 8 is the growth step; the 8 expected below is the size of a double.
  a.SetCount(4, 8);
  a.RemoveAll();
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetCapacity(), 0);
  EXPECT_EQ(a.GetGrowBy(), 0);
  EXPECT_EQ(a.GetElementSize(), 8);
}

TEST(TypedArrayTest, SizedByteArrayHasRoomWithoutCount) {
  auto a = CBoolArray::CreateSized(12);
  EXPECT_EQ(a->GetCount(), 0);
  EXPECT_EQ(a->GetCapacity(), 13);
  // Index 12 is the last of the 13 reserved slots.
  a->SetByte(12, 1);
  EXPECT_EQ(a->GetCapacity(), 13);  // no reallocation
  EXPECT_EQ(a->GetCount(), 13);
  EXPECT_EQ(a->GetByteUnchecked(12), 1);
}

TEST(TypedArrayTest, AssignCopiesElementSizeAndRefusesOversizedReads) {
  CObArray objects;
  TObject x;
  TObject y;
  objects.AddObject(&x);
  objects.AddObject(nullptr);
  objects.AddObject(&y);
  CRealArray reals;
  reals.AddReal(9.0);
  reals.Assign(&objects);
  EXPECT_EQ(reals.GetCount(), 3);
  EXPECT_EQ(reals.GetCapacity(), 3);
  EXPECT_EQ(reals.GetElementSize(), static_cast<int>(sizeof(TObject*)));
  EXPECT_EQ(reals.GetObject(2), &y);

  CIntArray ints;
  ints.AddInt(1);
  CRealArray small;
  small.Assign(&ints);
  EXPECT_EQ(small.GetElementSize(), 4);
  // A double does not fit an element of 4 bytes: refused, not read across.
  EXPECT_EQ(small.GetReal(0), 0.0);
  // The write is refused too: the count stays 1, and ints keeps its own value.
  small.SetReal(0, 2.0);
  EXPECT_EQ(ints.GetInt(0), 1);
  EXPECT_EQ(small.GetCount(), 1);

  TObject notAnArray;
  ints.Assign(&notAnArray);
  EXPECT_EQ(ints.GetCount(), 0);
  // Refilled so that the null source has something to empty.
  ints.AddInt(4);
  ints.Assign(nullptr);
  EXPECT_EQ(ints.GetCount(), 0);
}

TEST(TypedArrayTest, FreesObjectsWithTheArray) {
  struct Counted : TObject {
    explicit Counted(int* c) : count(c) {}
    ~Counted() override { ++*count; }
    int* count;
  };
  int freed = 0;
  std::unique_ptr<CTypArray> a = std::make_unique<CObArray>();
  // The array holds raw pointers, so release() leaves the deletion to FreeWithObjects.
  a->AddObject(std::make_unique<Counted>(&freed).release());
  a->AddObject(nullptr);
  a->AddObject(std::make_unique<Counted>(&freed).release());
  CTypArray::FreeWithObjects(a);
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(a, nullptr);
}

TEST(TypedArrayTest, IntegerTriplesStoreWholeValuesByKey) {
  C3IntegerArray a;
  a.SetValue(1, 2, 1000);
  // 70000 needs more than 16 bits, and the same pair is overwritten, not added.
  a.SetValue(1, 2, 70000);
  EXPECT_EQ(a.GetValue(1, 2), 70000);
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(a.GetValue(2, 1), 0);
  EXPECT_EQ(a.FindValue(2, 1), nullptr);
  // AppendEntry does not look for the pair, so entries 1 and 2 both hold (3, 4). FindValue gives
  // the later one: writing 8 through it leaves -5 in entry 1.
  a.AppendEntry(3, 4, -5);
  a.AppendEntry(3, 4, 6);  // the last entry of a pair wins
  EXPECT_EQ(a.GetValue(3, 4), 6);
  *a.FindValue(3, 4) = 8;
  const auto e = a.GetEntry(2);
  EXPECT_EQ(e.key1, 3);
  EXPECT_EQ(e.key2, 4);
  EXPECT_EQ(e.value, 8);
  EXPECT_EQ(a.GetEntry(1).value, -5);
  const auto none = a.GetEntry(3);
  EXPECT_EQ(none.key1 | none.key2 | none.value, 0);
}

}  // namespace
