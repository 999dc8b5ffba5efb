// CArray, CList, CMap and the ready-made collections.
#include <afx.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts live instances, so construction and destruction can be checked.
struct Tracked {
  // Raised by each constructor and lowered by the destructor. Assignment leaves it alone, since it
  // neither makes nor ends an object.
  static int live;
  std::string text;
  Tracked() { live++; }
  // Not explicit, so that a.Add("a") can build the element from a literal.
  Tracked(const char* t) : text(t) { live++; }
  Tracked(const Tracked& o) : text(o.text) { live++; }
  Tracked& operator=(const Tracked& o) = default;
  ~Tracked() { live--; }
  bool operator==(const Tracked& o) const { return text == o.text; }
};
int Tracked::live = 0;

// Runs fn and returns 1 if it throws CInvalidArgException, 0 if it returns normally. MFC throws a
// pointer, so the handler has to call Delete or the exception object leaks. Other exception types
// pass through to the caller.
template <class F>
int InvalidArg(F fn) {
  try {
    fn();
  } catch (CInvalidArgException* e) {
    e->Delete();
    return 1;
  }
  return 0;
}

// The semicolon follows each element, so default elements still show: "c", two empty ones and "z"
// give "c;;;z;".
std::string Join(const CArray<Tracked>& a) {
  std::string s;
  for (INT_PTR i = 0; i < a.GetSize(); i++) s += a[i].text + ";";
  return s;
}

std::wstring JoinStrings(const CStringArray& a) {
  std::wstring s;
  for (INT_PTR i = 0; i < a.GetSize(); i++) s += std::wstring(a[i].GetString()) + L";";
  return s;
}

}  // namespace

TEST(CArray, IndexOutOfRangeThrowsInvalidArg) {
  CArray<int, int> a;
  a.Add(1);
  a.Add(2);
  const CArray<int, int>& ca = a;
  EXPECT_EQ(InvalidArg([&] { a.GetAt(-1); }), 1);
  EXPECT_EQ(InvalidArg([&] { a.GetAt(2); }), 1);
  EXPECT_EQ(InvalidArg([&] { a.SetAt(2, 5); }), 1);
  EXPECT_EQ(InvalidArg([&] { a.ElementAt(7); }), 1);
  EXPECT_EQ(InvalidArg([&] { (void)a[2]; }), 1);
  EXPECT_EQ(InvalidArg([&] { (void)ca[-1]; }), 1);
  // Index 1 is valid, but a count of 2 would reach index 2, one past the last element.
  EXPECT_EQ(InvalidArg([&] { a.RemoveAt(1, 2); }), 1);
  EXPECT_EQ(InvalidArg([&] { a.RemoveAt(-1); }), 1);
  EXPECT_EQ(InvalidArg([&] { a.InsertAt(-1, 3); }), 1);
  // A count of 0 is refused even at a valid index.
  EXPECT_EQ(InvalidArg([&] { a.InsertAt(0, 3, 0); }), 1);
  EXPECT_EQ(InvalidArg([&] { a.SetSize(-1); }), 1);
  EXPECT_EQ(InvalidArg([&] { a.SetAtGrow(-1, 0); }), 1);
  EXPECT_EQ(InvalidArg([&] { a.GetAt(1); }), 0);
  // The refused calls changed nothing: the two elements added at the start are still the whole
  // array.
  EXPECT_EQ(a.GetSize(), 2);
}

TEST(CArray, InsertRemoveAndGrowKeepElementsAlive) {
  Tracked::live = 0;
  {
    // The inner scope destroys both arrays before the last check, so a lost or doubly destroyed
    // element leaves live different from 0.
    CArray<Tracked> a;
    a.Add("a");
    a.Add("b");
    a.Add("c");
    a.InsertAt(1, Tracked("x"), 2);
    EXPECT_EQ(Join(a), "a;x;x;b;c;");
    a.RemoveAt(0, 2);
    EXPECT_EQ(Join(a), "x;b;c;");
    a.InsertAt(5, Tracked("z"));  // past the end: the gap is default elements
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(Join(a), "x;b;c;;;z;");
    CArray<Tracked> other;
    other.Add("p");
    other.Add("q");
    a.InsertAt(1, &other);
    EXPECT_EQ(Join(a), "x;p;q;b;c;;;z;");
    // The source is the array being changed: its 8 elements are inserted before themselves, giving
    // 16.
    a.InsertAt(0, &a);  // itself
    EXPECT_EQ(a.GetSize(), 16);
    // Append returns the index of the first element it added, which is the old size. Two more
    // elements then make 17 the last index.
    EXPECT_EQ(a.Append(other), 16);
    EXPECT_EQ(a.GetUpperBound(), 17);
    // The size goes from 18 to 21; indexes 18 and 19 are filled with default elements.
    a.SetAtGrow(20, Tracked("g"));
    EXPECT_EQ(a.GetSize(), 21);
    // The argument refers into the block that may be reallocated, so Add must take its value
    // before the old block goes.
    a.Add(a[0]);  // an element of the array itself, while the block moves
    EXPECT_EQ(a[21].text, "x");
    a.SetSize(3, 100);
    EXPECT_EQ(Join(a), "x;p;q;");
    a.FreeExtra();
    // Three elements are left in a and two in other. Shrinking must have destroyed the cut ones,
    // not just hidden them behind a smaller size.
    EXPECT_EQ(Tracked::live, 3 + 2);
    a.Copy(other);
    EXPECT_EQ(Join(a), "p;q;");
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetData(), nullptr);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(CArray, NewNumbersStartAtZero) {
  CArray<int, int> a;
  a.SetSize(5);
  for (int i = 0; i < 5; i++) EXPECT_EQ(a[i], 0);
  a[3] = 7;
  // Shrinking and growing again must not bring back the 7 stored at index 3.
  a.SetSize(2);
  a.SetSize(5);
  EXPECT_EQ(a[3], 0);
}

// Elements without == or copying, held the ways MFC code holds them.
struct NoCompare {
  CString s;
};

// Much of this test is that it compiles: NoCompare has no operator==, so adding, indexing and
// counting must not need one. The reference argument types avoid passing elements by value.
TEST(CArray, ElementsWithoutCopyOrComparison) {
  CArray<NoCompare, NoCompare&> a;
  NoCompare x;
  x.s = L"v";
  a.Add(x);
  EXPECT_TRUE(a[0].s == L"v");
  CList<NoCompare, NoCompare&> l;
  l.AddTail(x);
  EXPECT_EQ(l.GetCount(), 1);
  CMap<int, int, NoCompare, NoCompare&> m;
  m[1] = x;
  EXPECT_TRUE(m[1].s == L"v");

  // Arrays of arrays grow and shrink although CStringArray cannot be copied.
  CArray<CStringArray, CStringArray&> nested;
  nested.SetSize(3);
  nested[2].Add(L"deep");
  nested.SetSize(40);
  EXPECT_TRUE(nested[2][0] == L"deep");
  // What was at index 2 moves down to 0, and 40 - 2 leaves 38 elements.
  nested.RemoveAt(0, 2);
  EXPECT_TRUE(nested[0][0] == L"deep");
  EXPECT_EQ(nested.GetSize(), 38);
}

TEST(CStringArray, AddInsertRemove) {
  CStringArray a;
  a.Add(L"one");
  a.Add(CString(L"three"));
  a.InsertAt(1, L"two");
  EXPECT_EQ(JoinStrings(a), L"one;two;three;");
  a.RemoveAt(0);
  EXPECT_EQ(JoinStrings(a), L"two;three;");
  CStringArray b;
  // Copy replaces the contents and Append adds to them, so b holds "two;three;" twice and index 3
  // is the second "three".
  b.Copy(a);
  b.Append(a);
  EXPECT_EQ(b.GetCount(), 4);
  EXPECT_TRUE(b.GetAt(3) == L"three");
  EXPECT_TRUE(b.IsKindOf(RUNTIME_CLASS(CStringArray)));
}

TEST(CList, OrderPositionsAndSearch) {
  CList<int, int> l;
  EXPECT_EQ(l.GetHeadPosition(), nullptr);
  l.AddTail(2);
  l.AddTail(3);
  l.AddHead(1);
  // p3 has to stay valid while neighbours are inserted around it; it is used again for the search
  // further down.
  POSITION p3 = l.Find(3);
  ASSERT_NE(p3, nullptr);
  l.InsertBefore(p3, 25);
  l.InsertAfter(p3, 4);
  std::vector<int> fwd, back;
  // GetNext returns the element at pos and then moves pos on; it becomes null after the tail,
  // which ends the loop.
  for (POSITION pos = l.GetHeadPosition(); pos;) fwd.push_back(l.GetNext(pos));
  for (POSITION pos = l.GetTailPosition(); pos;) back.push_back(l.GetPrev(pos));
  EXPECT_EQ(fwd, (std::vector<int>{1, 2, 25, 3, 4}));
  EXPECT_EQ(back, (std::vector<int>{4, 3, 25, 2, 1}));
  EXPECT_EQ(l.GetAt(l.FindIndex(2)), 25);
  EXPECT_EQ(l.FindIndex(5), nullptr);
  // The search begins after the given position, so the 3 stored at p3 itself is not found.
  EXPECT_EQ(l.Find(3, p3), nullptr);
  // From here the list goes 0,2,25,3,4, then 0,2,3,4 without the 25, then 2,3 once both ends are
  // removed.
  l.SetAt(l.FindIndex(0), 0);
  l.RemoveAt(l.Find(25));
  EXPECT_EQ(l.RemoveHead(), 0);
  EXPECT_EQ(l.RemoveTail(), 4);
  EXPECT_EQ(l.GetCount(), 2);
  EXPECT_EQ(l.GetHead(), 2);
  EXPECT_EQ(l.GetTail(), 3);
  l.RemoveAll();
  EXPECT_TRUE(l.IsEmpty());
  // On an empty list these throw, since there is no element to return.
  EXPECT_EQ(InvalidArg([&] { l.RemoveHead(); }), 1);
  EXPECT_EQ(InvalidArg([&] { l.GetTail(); }), 1);
}

TEST(CList, StringAndObjectLists) {
  CStringList sl;
  sl.AddTail(L"b");
  sl.AddHead(L"a");
  EXPECT_NE(sl.Find(L"b"), nullptr);
  EXPECT_EQ(sl.Find(L"B"), nullptr);
  CStringList more;
  more.AddTail(L"c");
  // Given a list, AddTail appends its elements, not the list as one element: 2 + 1 = 3.
  sl.AddTail(&more);
  EXPECT_EQ(sl.GetCount(), 3);
  EXPECT_TRUE(sl.GetTail() == L"c");

  CObList ol;
  CStringArray item;
  // The lists hold just the pointer and do not delete it, so a local object can sit in both.
  ol.AddTail(&item);
  CTypedPtrList<CObList, CStringArray*> typed;
  typed.AddTail(&item);
  EXPECT_EQ(typed.GetHead(), &item);
}

TEST(CMap, LookupSetRemoveAndExactKeys) {
  CMapStringToString m;
  m.SetAt(L"Abc", L"1");
  m[L"abc"] = L"2";
  CString v;
  EXPECT_TRUE(m.Lookup(L"Abc", v));
  EXPECT_TRUE(v == L"1");
  EXPECT_TRUE(m.Lookup(L"abc", v));
  EXPECT_TRUE(v == L"2");
  EXPECT_FALSE(m.Lookup(L"ABC", v));
  // Setting an existing key replaces its value, so the count stays at 2: "Abc" and "abc" are
  // separate keys.
  m.SetAt(L"Abc", L"3");
  EXPECT_EQ(m.GetCount(), 2);
  EXPECT_TRUE(m.RemoveKey(L"abc"));
  EXPECT_FALSE(m.RemoveKey(L"abc"));
  EXPECT_EQ(m.GetCount(), 1);
  EXPECT_TRUE(m.PLookup(L"Abc")->value == L"3");
  m.RemoveAll();
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_EQ(m.GetStartPosition(), nullptr);
}

TEST(CMap, IteratesBucketsAsMfc) {
  // hash("ab") = 97 * 33 + 98 = 3299, bucket 1 of 17; "a", "b", "c" fall in
  // buckets 12, 13 and 14.
  CMapStringToString m;
  // Inserted in an order that differs from the bucket order, so the result cannot come from
  // insertion order.
  m[L"c"] = L"3";
  m[L"a"] = L"1";
  m[L"ab"] = L"x";
  m[L"b"] = L"2";
  std::wstring order;
  CString k, v;
  for (POSITION pos = m.GetStartPosition(); pos;) {
    m.GetNextAssoc(pos, k, v);
    order += std::wstring(k.GetString()) + L"=" + v.GetString() + L";";
  }
  EXPECT_EQ(order, L"ab=x;a=1;b=2;c=3;");
  EXPECT_EQ(HashKey<LPCTSTR>(L"ab"), 3299u);
}

TEST(CMap, IntegerAndPointerKeys) {
  CMap<int, int, CString, const CString&> m;
  // The table size has to be set while the map is still empty.
  m.InitHashTable(101);
  EXPECT_EQ(m.GetHashTableSize(), 101u);
  // Half of the keys are negative, so hashing must turn them into valid buckets as well; -50 to 49
  // makes 100 entries.
  for (int i = -50; i < 50; i++) {
    CString s;
    s.Format(L"%d", i);
    m[i] = s;
  }
  EXPECT_EQ(m.GetCount(), 100);
  CString v;
  EXPECT_TRUE(m.Lookup(-7, v));
  EXPECT_TRUE(v == L"-7");
  int n = 0;
  int key;
  for (POSITION pos = m.GetStartPosition(); pos; n++) m.GetNextAssoc(pos, key, v);
  EXPECT_EQ(n, 100);

  CMapPtrToPtr pm;
  int a = 0, b = 0;
  // Keys compare by address, not by what they point to: a and b are both 0, yet &b is not found.
  pm[&a] = &b;
  void* out = NULL;
  EXPECT_TRUE(pm.Lookup(&a, out));
  EXPECT_EQ(out, &b);
  EXPECT_FALSE(pm.Lookup(&b, out));

  CMapWordToPtr wm;
  wm.SetAt(7, &a);
  EXPECT_TRUE(wm.Lookup(7, out));
  CMapStringToPtr sm;
  sm.SetAt(L"k", &b);
  EXPECT_TRUE(sm.Lookup(L"k", out));
  EXPECT_EQ(out, &b);

  CMap<CString, const CString&, int, int> cm;
  cm[CString(L"x")] = 5;
  int iv = 0;
  EXPECT_TRUE(cm.Lookup(CString(L"x"), iv));
  EXPECT_EQ(iv, 5);
}

TEST(CMap, StringMapArchiveRoundTrip) {
  CMapStringToString m;
  m[L"名"] = L"值";
  m[L"k"] = L"";
  CMemFile mf;
  {
    // The storing archive buffers its output; its destructor at the end of this scope flushes it
    // to mf before the file is rewound and read.
    CArchive ar(&mf, CArchive::store);
    m.Serialize(ar);
  }
  mf.SeekToBegin();
  CArchive ar(&mf, CArchive::load);
  CMapStringToString back;
  back.Serialize(ar);
  EXPECT_EQ(back.GetCount(), 2);
  CString v;
  EXPECT_TRUE(back.Lookup(L"名", v));
  EXPECT_TRUE(v == L"值");
}
