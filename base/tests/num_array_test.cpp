// Number arrays: search, sort, sum, text form and archive form.
#include <gtest/gtest.h>

#include <afx.h>

#include <cmath>
#include <limits>
#include <vector>

#include "DoubleArray.h"
#include "IntArray.h"
#include "test_util.h"

namespace {

// Checks that the integer and the double array follow the same rules for search, sort, sum, text
// and archive form. Make builds an array from a list, and Values turns either kind into a vector
// of doubles, so that one comparison serves both. The archive tests store to bytes, compare these
// with the fixed layout, and load them again, also with counts that do not fit the data.
template <class A, class T> A Make(std::initializer_list<T> v) {
  A a;
  for (T x : v) a.Add(x);
  return a;
}

// A double holds every 32-bit integer exactly, so nothing is lost when integer arrays are compared
// this way.
template <class A> std::vector<double> Values(const A& a) {
  std::vector<double> v;
  for (INT_PTR i = 0; i < a.GetSize(); i++) v.push_back(static_cast<double>(a[i]));
  return v;
}

TEST(IntArray, FindSortAssign) {
  CIntArray e;
  EXPECT_EQ(-1, e.Find(5, 0));
  CIntArray a = Make<CIntArray, LONG>({5, 7});
  // The second argument is the index where the search starts. A negative start counts as 0, and a
  // start behind the match or at the end of the array gives -1.
  EXPECT_EQ(0, a.Find(5, -3));
  EXPECT_EQ(-1, a.Find(5, 1));
  EXPECT_EQ(-1, a.Find(7, 2));
  CIntArray s = Make<CIntArray, LONG>({3, 1, 2});
  s.Sort(0);
  EXPECT_EQ((std::vector<double>{3, 2, 1}), Values(s));
  s.Sort(1);
  EXPECT_EQ((std::vector<double>{1, 2, 3}), Values(s));
  // Back to descending order first, so that the call with 7 has work to do. Sort takes 0 as
  // descending, and 7 sorts ascending just as 1 does.
  s.Sort(0);
  s.Sort(7);
  EXPECT_EQ((std::vector<double>{1, 2, 3}), Values(s));
  // Assigning a number fills the existing elements and keeps the size, which is why the empty
  // array stays empty below.
  s = 4;
  EXPECT_EQ((std::vector<double>{4, 4, 4}), Values(s));
  e = 4;
  EXPECT_EQ(0, e.GetSize());
  CIntArray copy(s);
  // Self-assignment must not empty the array before it is copied.
  s = s;
  EXPECT_EQ(Values(copy), Values(s));
  copy.Reset();
  EXPECT_EQ(0, copy.GetSize());
  // The archive form stores four bytes per integer, so LONG must not be the 8-byte long of some
  // 64-bit platforms.
  EXPECT_EQ(4u, sizeof(LONG));
}

TEST(DoubleArray, FindSortSum) {
  CDoubleArray a = Make<CDoubleArray, double>({0.10000005, 2});
  // Doubles are found with a tolerance: a difference of 0.00000005 is a match, while 0.0000002 in
  // the next array is not.
  EXPECT_EQ(0, a.Find(0.1, 0));
  CDoubleArray b = Make<CDoubleArray, double>({0.1000002});
  EXPECT_EQ(-1, b.Find(0.1, 0));
  CDoubleArray s = Make<CDoubleArray, double>({1.5, 2.5, 3});
  // The argument is the number of leading elements to add, and -1 means the whole array. With 2
  // the sum is 1.5 + 2.5 = 4.
  EXPECT_EQ(7.0, s.GetSum(-1));
  EXPECT_EQ(7.0, s.GetSum(3));
  EXPECT_EQ(4.0, s.GetSum(2));
  EXPECT_EQ(0.0, s.GetSum(0));
  EXPECT_EQ(0.0, CDoubleArray().GetSum(-1));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  CDoubleArray n = Make<CDoubleArray, double>({2, nan, 1});
  // The expected order depends on how the sort picks its pairs. A switch to std::sort would not
  // keep it, since a NaN breaks the ordering which that function requires.
  n.Sort(1);
  // A comparison with a NaN is false, so only 2 and 1 change places.
  EXPECT_EQ(1.0, n[0]);
  EXPECT_TRUE(std::isnan(n[1]));
  EXPECT_EQ(2.0, n[2]);
}

TEST(NumberArrays, TextForm) {
  EXPECT_EQ(CString(L"1:-2:30"), (Make<CIntArray, LONG>({1, -2, 30})).GetDataToString());
  EXPECT_EQ(CString(L"0.5:2"), (Make<CDoubleArray, double>({0.5, 2})).GetDataToString());
  // Values are rounded to six decimals and lose their closing zeros, so 0.0000001 becomes 0.
  EXPECT_EQ(CString(L"0.123457:0:-3"), (Make<CDoubleArray, double>({0.1234567, 0.0000001, -3})).GetDataToString());
  EXPECT_EQ(CString(L""), CIntArray().GetDataToString());
  struct Case {
    const wchar_t* text;
    std::vector<double> values;
  } cases[] = {{L"1:2:", {1, 2, 0}}, {L"", {}}, {L"a:3", {0, 3}}, {L"1::2", {1, 0, 2}}, {L" 7x:-8", {7, -8}}};
  // The text is cut at each colon, and a piece that is empty or does not start with a number gives
  // 0. So "1:2:" has three values, the last from the empty piece, while a wholly empty text has
  // none. Blanks before a number and letters after it are ignored.
  for (const Case& c : cases) {
    // Starts with a 9 to show that the text replaces the old content and is not added to it.
    CIntArray a = Make<CIntArray, LONG>({9});
    EXPECT_EQ(1, a.SetDataByString(c.text));
    EXPECT_EQ(c.values, Values(a)) << c.text;
  }
  CDoubleArray d;
  EXPECT_EQ(1, d.SetDataByString(L"0.5:2.25e1:x"));
  EXPECT_EQ((std::vector<double>{0.5, 22.5, 0}), Values(d));
}

TEST(NumberArrays, ArchiveLayout) {
  CIntArray a = Make<CIntArray, LONG>({7, 8});
  const Bytes bytes = Store([&](CArchive& ar) { EXPECT_EQ(1, a.ESerialize(ar)); });
  // Four bytes of version 0, four bytes for the count 2, then the values, each with its lowest
  // byte first.
  EXPECT_EQ((Bytes{0, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0}), bytes);
  CIntArray back = Make<CIntArray, LONG>({1});
  Load(bytes, [&](CArchive& ar) { EXPECT_EQ(1, back.ESerialize(ar)); });
  EXPECT_EQ(Values(a), Values(back));

  CDoubleArray d = Make<CDoubleArray, double>({1.0, -0.5});
  const Bytes db = Store([&](CArchive& ar) { d.ESerialize(ar); });
  // 4 bytes version + 4 bytes count + 2 values of 8 bytes = 24. The first value starts at byte 8.
  ASSERT_EQ(24u, db.size());
  EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), Bytes(db.begin() + 8, db.begin() + 16));
  CDoubleArray dback;
  Load(db, [&](CArchive& ar) { EXPECT_EQ(1, dback.ESerialize(ar)); });
  EXPECT_EQ(Values(d), Values(dback));
}

TEST(NumberArrays, HostileArchives) {
  // Another version: 0, array unchanged.
  CIntArray a = Make<CIntArray, LONG>({5});
  Load(Bytes{1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0}, [&](CArchive& ar) { EXPECT_EQ(0, a.ESerialize(ar)); });
  EXPECT_EQ(std::vector<double>{5}, Values(a));
  // A count of 0 or less holds nothing: 1, array emptied, and the field that
  // follows in the archive is read as the next field.
  const Bytes counts[] = {{0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0x80}, {0, 0, 0, 0}};
  // As signed 32-bit numbers the counts are -1, the smallest integer and 0.
  for (const Bytes& count : counts) {
    Bytes bytes{0, 0, 0, 0};
    bytes.insert(bytes.end(), count.begin(), count.end());
    // 0x2A is 42, the field after the array. If the array took it as an element, the read of next
    // would fail.
    bytes.insert(bytes.end(), {0x2A, 0, 0, 0});
    // Filled again in each round, because the round before left it empty.
    a = Make<CIntArray, LONG>({5});
    CDoubleArray d = Make<CDoubleArray, double>({1.5});
    LONG next = 0;
    Load(bytes, [&](CArchive& ar) {
      EXPECT_EQ(1, a.ESerialize(ar));
      ar >> next;
    });
    EXPECT_EQ(0, a.GetSize());
    EXPECT_EQ(42, next);
    Load(bytes, [&](CArchive& ar) { EXPECT_EQ(1, d.ESerialize(ar)); });
    EXPECT_EQ(0, d.GetSize());
  }
  a = Make<CIntArray, LONG>({5});
  // A count far beyond the data: the archive's end-of-file exception, no
  // huge block, array unchanged.
  EXPECT_TRUE(LoadThrows(Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0},
                         [&](CArchive& ar) { a.ESerialize(ar); }));
  EXPECT_EQ(std::vector<double>{5}, Values(a));
  CDoubleArray d;
  // The count is 2147483647. Making room for that many doubles up front would take nearly 16 GiB.
  EXPECT_TRUE(LoadThrows(Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, [&](CArchive& ar) { d.ESerialize(ar); }));
  EXPECT_EQ(0, d.GetSize());
}

}  // namespace
