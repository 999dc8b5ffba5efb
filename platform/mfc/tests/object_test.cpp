// Run-time classes, object tags in archives, exceptions and their macros.
#include <afx.h>
#include <afxcoll.h>
#include <gtest/gtest.h>
#include <zkwin.h>

#include <algorithm>
#include <functional>
#include <vector>

// Tests how objects pass through a CArchive to bytes and back, and how run-time classes,
// exceptions and message boxes behave. Small serializable classes supply the objects: StoreObjects
// turns a callback's output into a byte vector, while LoadCause and LoadWith read bytes back and
// turn a thrown CArchiveException into its cause, or -1 for none. Tests compare the bytes with a
// hand-written layout, or damage them and check the cause. Loaded objects belong to the test,
// which must delete a shared one once. CZkCounted::live is shared by the leak tests, so they check
// or reset it before loading.
class CZkPoint : public CObject {
  DECLARE_SERIAL(CZkPoint)
 public:
  CZkPoint() : x(0), y(0) {}
  CZkPoint(int ax, int ay) : x(ax), y(ay) {}
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << x << y;
    else
      ar >> x >> y;
  }
  int x, y;
};
IMPLEMENT_SERIAL(CZkPoint, CObject, 1)

// A shape that owns a point; the archive keeps shared pointers shared.
class CZkShape : public CObject {
  DECLARE_SERIAL(CZkShape)
 public:
  CZkShape() : pPoint(NULL) {}
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << pPoint;
    else
      ar >> pPoint;
  }
  // Not owned: two shapes may point to the same CZkPoint, so the shape has no deleting destructor
  // and whoever loads the shapes deletes the point once.
  CZkPoint* pPoint;
};
// VERSIONABLE_SCHEMA lets a stored schema other than 2 reach Serialize; a class without it, such
// as CZkPoint, fails with badSchema instead.
IMPLEMENT_SERIAL(CZkShape, CObject, VERSIONABLE_SCHEMA | 2)

// A chain of nodes, each loading the next inside its own Serialize.
class CZkNode : public CObject {
  DECLARE_SERIAL(CZkNode)
 public:
  CZkNode() : pNext(NULL) {}
  // Deleting the head frees the whole chain, one nested destructor call per node. A pNext that is
  // not on the heap must be set to NULL before its node dies, as StoredGraph does.
  ~CZkNode() override { delete pNext; }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << pNext;
    else
      ar >> pNext;
  }
  // A plain CObject pointer, so a chain may end in another class; StoredGraph hangs a CZkCounted
  // here.
  CObject* pNext;
};
IMPLEMENT_SERIAL(CZkNode, CObject, 1)

// Counts the live instances, so a test sees what a failed read left behind.
class CZkCounted : public CObject {
  DECLARE_SERIAL(CZkCounted)
 public:
  CZkCounted() { live++; }
  ~CZkCounted() override { live--; }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << n;
    else
      ar >> n;
  }
  int n = 7;
  // Counts stack objects as well as loaded ones, so a test must allow for its own locals.
  static int live;
};
IMPLEMENT_SERIAL(CZkCounted, CObject, 1)
int CZkCounted::live = 0;

class CZkPlain : public CObject {
  // DECLARE_DYNAMIC gives type information without a create function: CreateObject returns NULL
  // and an archive refuses the class.
  DECLARE_DYNAMIC(CZkPlain)
};
IMPLEMENT_DYNAMIC(CZkPlain, CObject)

namespace {

typedef std::vector<BYTE> Bytes;

template <class F>
Bytes StoreObjects(F fn) {
  CMemFile mf;
  {
    // The archive buffers its output and flushes it when destroyed, so this scope must end before
    // the length of mf is taken.
    CArchive ar(&mf, CArchive::store);
    fn(ar);
  }
  Bytes out((size_t)mf.GetLength());
  mf.SeekToBegin();
  if (!out.empty()) mf.Read(out.data(), (UINT)out.size());
  return out;
}

// Takes the bytes by value because CMemFile works directly on the buffer it is given: the buffer
// must be writable and outlive both the file and the archive.
int LoadCause(Bytes data) {
  CMemFile mf(data.data(), (UINT)data.size());
  CArchive ar(&mf, CArchive::load);
  try {
    CObject* p = NULL;
    ar >> p;
    delete p;
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}

}  // namespace

TEST(RuntimeClass, KindCreateAndLookupByName) {
  CZkPoint p;
  EXPECT_TRUE(p.IsKindOf(RUNTIME_CLASS(CZkPoint)));
  EXPECT_TRUE(p.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(p.IsKindOf(RUNTIME_CLASS(CZkShape)));
  EXPECT_TRUE(p.IsSerializable());
  EXPECT_STREQ(p.GetRuntimeClass()->m_lpszClassName, "CZkPoint");

  // The lookup takes narrow and wide names alike, and an unknown name gives NULL rather than an
  // exception.
  EXPECT_EQ(CRuntimeClass::FromName("CZkPoint"), RUNTIME_CLASS(CZkPoint));
  EXPECT_EQ(CRuntimeClass::FromName(L"CStringArray"), RUNTIME_CLASS(CStringArray));
  EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);

  CObject* made = RUNTIME_CLASS(CZkPoint)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CZkPoint)));
  EXPECT_NE(DYNAMIC_DOWNCAST(CZkPoint, made), nullptr);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CZkShape, made), nullptr);
  delete made;

  EXPECT_EQ(RUNTIME_CLASS(CZkPlain)->CreateObject(), nullptr);
  EXPECT_FALSE(CZkPlain().IsSerializable());
  EXPECT_TRUE(RUNTIME_CLASS(CFileException)->IsDerivedFrom(RUNTIME_CLASS(CException)));
}

TEST(ArchiveObjects, ClassTagsAndBackReferencesAsMfcWritesThem) {
  CZkPoint p1(1, 2), p2(3, 4);
  Bytes b = StoreObjects([&](CArchive& ar) {
    ar << &p1 << &p2 << &p1 << (CObject*)NULL;
  });
  // Classes and objects share one index counter, and 0 stands for NULL. The class takes 1 and p1
  // takes 2; p2 names its class by the tag 0x8001, the class bit 0x8000 plus index 1, which uses
  // up no number, so p2 takes 3.
  const Bytes expected = {
      0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00, 'C', 'Z', 'k', 'P', 'o', 'i', 'n', 't',  // new class, schema 1
      0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,                          // p1 (object index 2)
      0x01, 0x80,                                                              // class index 1
      0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,                          // p2 (object index 3)
      0x02, 0x00,                                                              // p1 again
      0x00, 0x00};                                                             // NULL
  EXPECT_EQ(b, expected);

  Bytes data = expected;
  CMemFile mf(data.data(), (UINT)data.size());
  CArchive ar(&mf, CArchive::load);
  // Starting n at a non-null value proves that reading a NULL tag really writes the pointer.
  CObject *a = NULL, *c = NULL, *n = (CObject*)1;
  CZkPoint* bp = NULL;
  ar >> a >> bp >> c >> n;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(bp, nullptr);
  EXPECT_EQ(static_cast<CZkPoint*>(a)->x, 1);
  EXPECT_EQ(static_cast<CZkPoint*>(a)->y, 2);
  EXPECT_EQ(bp->x, 3);
  EXPECT_EQ(c, a);
  EXPECT_EQ(n, nullptr);
  // The third read gave back the same pointer as the first, so c must not be deleted as well.
  delete a;
  delete bp;
}

TEST(ArchiveObjects, NestedObjectsShareAndVersionableSchemaReadsOld) {
  CZkPoint pt(5, 6);
  CZkShape s1, s2;
  s1.pPoint = &pt;
  s2.pPoint = &pt;
  CObArray arr;
  arr.Add(&s1);
  arr.Add(&s2);
  Bytes b = StoreObjects([&](CArchive& ar) { arr.Serialize(ar); });
  // Count 2, CZkShape (schema 2), its point, then CZkShape by class index
  // and the point by object index.
  ASSERT_GE(b.size(), 12u);
  // Calling Serialize directly writes the contents without a tag for the array itself: bytes 0 and
  // 1 are the count, 2 and 3 the new-class tag 0xFFFF, 4 and 5 the schema.
  EXPECT_EQ(b[0], 0x02);
  EXPECT_EQ(b[2], 0xFF);
  EXPECT_EQ(b[4], 0x02);  // the WORD schema drops VERSIONABLE_SCHEMA

  CMemFile mf(b.data(), (UINT)b.size());
  CArchive ar(&mf, CArchive::load);
  CObArray back;
  back.Serialize(ar);
  ASSERT_EQ(back.GetSize(), 2);
  CZkShape* r1 = static_cast<CZkShape*>(back[0]);
  CZkShape* r2 = static_cast<CZkShape*>(back[1]);
  ASSERT_NE(r1->pPoint, nullptr);
  EXPECT_EQ(r1->pPoint, r2->pPoint);
  EXPECT_EQ(r1->pPoint->y, 6);
  delete r1->pPoint;
  delete r1;
  delete r2;

  // An older schema of a versionable class loads and is reported.
  Bytes old = {0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00, 'C', 'Z', 'k', 'S', 'h', 'a', 'p', 'e', 0x00, 0x00};
  // These bytes carry schema 1 against the class's 2, then the tag 0 for a NULL point.
  CMemFile mf2(old.data(), (UINT)old.size());
  CArchive ar2(&mf2, CArchive::load);
  CObject* p = NULL;
  ar2 >> p;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<CZkShape*>(p)->pPoint, nullptr);
  delete p;
}

TEST(ArchiveObjects, BadTagsFailCleanly) {
  struct Case { const char* name; Bytes data; int cause; };
  // The first WORD decides the path: 0xFFFF announces a new class with schema, name length and
  // name; 0x7FFF says a 32-bit tag follows; otherwise the bit 0x8000 marks a class index, and
  // without it the value is an object index. The long name claims 255 letters and supplies one,
  // yet the cause is badClass, not endOfFile.
  const Case cases[] = {
      {"unknown class", {0xFF, 0xFF, 0x01, 0x00, 0x03, 0x00, 'X', 'y', 'z'}, CArchiveException::badClass},
      {"wrong schema", {0xFF, 0xFF, 0x07, 0x00, 0x08, 0x00, 'C', 'Z', 'k', 'P', 'o', 'i', 'n', 't'},
       CArchiveException::badSchema},
      {"class index never stored", {0x05, 0x80}, CArchiveException::badIndex},
      {"object index never stored", {0x09, 0x00}, CArchiveException::badIndex},
      {"big object index", {0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00}, CArchiveException::badIndex},
      {"class name too long", {0xFF, 0xFF, 0x01, 0x00, 0xFF, 0x00, 'C'}, CArchiveException::badClass},
      {"not serializable class", {0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x00, 'C', 'Z', 'k', 'P', 'l', 'a', 'i', 'n'},
       CArchiveException::badClass},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadCause(c.data), c.cause) << c.name;

  // A class index used as an object is refused too.
  Bytes data = {0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00, 'C', 'Z', 'k', 'P', 'o', 'i', 'n', 't',
                1, 0, 0, 0, 2, 0, 0, 0, 0x01, 0x00};
  // The last tag, 0x0001, has no class bit and so asks for object 1, but index 1 went to the class
  // CZkPoint and the point itself got 2.
  CMemFile mf(data.data(), (UINT)data.size());
  CArchive ar(&mf, CArchive::load);
  CObject* first = NULL;
  ar >> first;
  delete first;
  CObject* second = NULL;
  try {
    ar >> second;
    ADD_FAILURE();
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::badIndex);
    e->Delete();
  }
}

TEST(ArchiveObjects, RequestedClassIsChecked) {
  CZkPoint p(1, 1);
  Bytes b = StoreObjects([&](CArchive& ar) { ar << &p; });
  CMemFile mf(b.data(), (UINT)b.size());
  CArchive ar(&mf, CArchive::load);
  CZkShape* s = NULL;
  try {
    // The typed operator passes CZkShape as the wanted class, so the stored CZkPoint is refused
    // instead of being cast to the wrong type.
    ar >> s;
    ADD_FAILURE();
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::badClass);
    e->Delete();
  }
}

TEST(ArchiveObjects, SchemaIsVisibleWhileLoading) {
  CZkPoint p(1, 1);
  Bytes b = StoreObjects([&](CArchive& ar) { ar.SerializeClass(RUNTIME_CLASS(CZkPoint)); ar.SerializeClass(RUNTIME_CLASS(CZkPoint)); });
  EXPECT_EQ(b, (Bytes{0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00, 'C', 'Z', 'k', 'P', 'o', 'i', 'n', 't', 0x01, 0x80}));
  CMemFile mf(b.data(), (UINT)b.size());
  CArchive ar(&mf, CArchive::load);
  ar.SerializeClass(RUNTIME_CLASS(CZkPoint));
  EXPECT_EQ(ar.GetObjectSchema(), 1u);
  // Reading the schema uses it up: a second call gives -1 until another class is read.
  EXPECT_EQ(ar.GetObjectSchema(), (UINT)-1);
  // The second tag is a bare class index with no schema in it, so the 1 must come from what the
  // archive kept from the first.
  ar.SerializeClass(RUNTIME_CLASS(CZkPoint));
  EXPECT_EQ(ar.GetObjectSchema(), 1u);
}

TEST(Exceptions, ThrownAsPointersWithCauses) {
  try {
    AfxThrowFileException(CFileException::diskFull, 112, L"C:\\a.txt");
  } catch (CException* e) {
    ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
    CFileException* fe = static_cast<CFileException*>(e);
    EXPECT_EQ(fe->m_cause, CFileException::diskFull);
    EXPECT_EQ(fe->m_lOsError, 112);
    wchar_t msg[256];
    EXPECT_TRUE(e->GetErrorMessage(msg, 256));
    EXPECT_TRUE(CString(msg) == L"Disk full while accessing C:\\a.txt.");
    // A short buffer gets a cut, terminated text.
    wchar_t small[5];
    // Five characters hold four letters and the terminator, so the text is cut to "Disk".
    EXPECT_TRUE(e->GetErrorMessage(small, 5));
    EXPECT_TRUE(CString(small) == L"Disk");
    // A plain catch block must delete the exception itself; the CATCH macros do that when their
    // block ends.
    e->Delete();
  }
  struct Case { int os; int cause; };
  const Case cases[] = {{0, CFileException::none}, {2, CFileException::fileNotFound}, {3, CFileException::badPath},
                        {5, CFileException::accessDenied}, {32, CFileException::sharingViolation},
                        {38, CFileException::endOfFile}, {112, CFileException::diskFull},
                        {9999, CFileException::genericException}};
  for (const Case& c : cases) EXPECT_EQ(CFileException::OsErrorToException(c.os), c.cause) << c.os;
}

TEST(Exceptions, MacrosCatchDeleteAndRethrow) {
  int caught = 0;
  TRY {
    AfxThrowArchiveException(CArchiveException::badIndex, L"x");
  }
  CATCH(CFileException, e) {
    (void)e;
    caught = 1;
  }
  // Handlers are tried in order by run-time class, so CFileException is passed over. The value 3
  // would mean the right block with the wrong cause, 1 the wrong block.
  AND_CATCH(CArchiveException, e) {
    caught = e->m_cause == CArchiveException::badIndex ? 2 : 3;
  }
  END_CATCH
  EXPECT_EQ(caught, 2);

  bool outer = false;
  try {
    TRY {
      AfxThrowInvalidArgException();
    }
    CATCH_ALL(e) {
      // Rethrows the same object, so the macro must leave it alive and the outer catch takes over
      // deleting it.
      THROW_LAST();
    }
    END_CATCH_ALL
  } catch (CInvalidArgException* e) {
    outer = true;
    e->Delete();
  }
  EXPECT_TRUE(outer);

  // A block that deletes its exception itself is safe too.
  TRY {
    AfxThrowMemoryException();
  }
  CATCH(CMemoryException, e) {
    e->Delete();
  }
  END_CATCH

  // An exception made on the stack is not deleted by Delete.
  CUserException local(FALSE);
  local.Delete();
  EXPECT_FALSE(local.m_bAutoDelete);
}

TEST(MessageBoxes, AfxMessageBoxAndReportErrorGoToTheAnswerer) {
  ZkScriptedAnswers answers;
  // One answer is queued and the first box takes it; the file exception's box finds none left and
  // still gives IDOK.
  answers.push(IDNO);
  EXPECT_EQ(AfxMessageBox(L"继续吗？", MB_YESNO | MB_ICONQUESTION), IDNO);
  CFileException e(CFileException::fileNotFound, 2, L"C:\\x\\a.dwg");
  EXPECT_EQ(e.ReportError(), IDOK);
  CUserException quiet;
  quiet.ReportError(MB_OK);
  std::vector<ZkPrompt> shown = answers.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, L"继续吗？");
  EXPECT_EQ(shown[0].type, (UINT)(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(shown[1].text, L"C:\\x\\a.dwg was not found.");
  EXPECT_EQ(shown[2].text, L"No error message is available.");
}

TEST(ArchiveObjects, BigTagsPastTheWordRange) {
  // Point i gets index i + 2, so the last gets 0x7FFF + 2 = 0x8001. A WORD tag cannot carry that,
  // as its top bit means a class.
  const int kPoints = 0x8000;  // object indexes 2 .. 0x8001
  std::vector<CZkPoint> points(kPoints);
  for (int i = 0; i < kPoints; i++) points[i].x = i;
  CZkShape s1, s2;
  s1.pPoint = &points[0];
  s2.pPoint = &points[kPoints - 1];
  Bytes b = StoreObjects([&](CArchive& ar) {
    for (CZkPoint& p : points) ar << &p;
    ar << &s1 << &s2;
  });
  // s1: a new class (index 0x8002), s1 (0x8003), its point by index 2.
  // s2: the class by big tag, s2 (0x8004), its point by big object tag.
  size_t at = 14 + 8 + (size_t)(kPoints - 1) * 10;
  // The offset is 14 + 8 + 32767 * 10 = 327692: the first point brings the class name, and the
  // others take a 2-byte class tag and 8 bytes of data.
  ASSERT_EQ(b.size(), at + 14 + 2 + 12);
  EXPECT_EQ(Bytes(b.begin() + at, b.begin() + at + 2), (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(Bytes(b.begin() + at + 14, b.begin() + at + 16), (Bytes{0x02, 0x00}));
  // After the marker 0x7FFF comes a 32-bit tag, low byte first, whose class bit is 0x80000000:
  // 0x80008002 is class 0x8002, and 0x00008001 is the last point.
  EXPECT_EQ(Bytes(b.begin() + at + 16, b.end()),
            (Bytes{0xFF, 0x7F, 0x02, 0x80, 0x00, 0x80, 0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00}));

  CMemFile mf(b.data(), (UINT)b.size());
  CArchive ar(&mf, CArchive::load);
  std::vector<CObject*> loaded;
  for (int i = 0; i < kPoints + 2; i++) {
    CObject* p = NULL;
    ar >> p;
    loaded.push_back(p);
  }
  CZkShape* r1 = static_cast<CZkShape*>(loaded[kPoints]);
  CZkShape* r2 = static_cast<CZkShape*>(loaded[kPoints + 1]);
  ASSERT_TRUE(r2->IsKindOf(RUNTIME_CLASS(CZkShape)));
  EXPECT_EQ(r1->pPoint, loaded[0]);
  EXPECT_EQ(r2->pPoint, loaded[kPoints - 1]);
  EXPECT_EQ(r2->pPoint->x, kPoints - 1);
  // The shapes' points are already in this list and the shapes do not delete them, so nothing is
  // freed twice.
  for (CObject* p : loaded) delete p;
}

TEST(RuntimeClass, RegistrationEndsWithItsModule) {
  static CRuntimeClass cls = {"CZkUnloaded", sizeof(CObject), 1, NULL, RUNTIME_CLASS(CObject), NULL, NULL};
  {
    // The destructor of init takes cls off the class list; an entry that outlived its module would
    // leave FromName reading unloaded memory.
    AFX_CLASSINIT init(&cls);  // what a module's static registration does
    EXPECT_EQ(CRuntimeClass::FromName("CZkUnloaded"), &cls);
  }
  EXPECT_EQ(CRuntimeClass::FromName("CZkUnloaded"), nullptr);
}

TEST(ArchiveObjects, DeepNestingFailsCleanly) {
  // A chain of 100 loads back; 200000 nested objects is refused, not a crash.
  for (int n : {100, 200000}) {
    Bytes data = {0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00, 'C', 'Z', 'k', 'N', 'o', 'd', 'e'};
    // A further level costs just two bytes, the class tag 0x8001, but nests another Serialize call
    // on the stack. At 200000 levels a file of 13 + 199999 * 2 + 2 = 400013 bytes could exhaust
    // it, hence the refusal.
    for (int i = 1; i < n; i++) {
      data.push_back(0x01);
      data.push_back(0x80);
    }
    data.push_back(0x00);
    data.push_back(0x00);
    CMemFile mf(data.data(), (UINT)data.size());
    CArchive ar(&mf, CArchive::load);
    CObject* p = NULL;
    int cause = -1;
    try {
      ar >> p;
    } catch (CArchiveException* e) {
      cause = e->m_cause;
      e->Delete();
    }
    if (n == 100) {
      ASSERT_NE(p, nullptr);
      int length = 0;
      for (CObject* q = p; q; q = static_cast<CZkNode*>(q)->pNext) length++;
      EXPECT_EQ(length, 100);
      delete p;
    } else {
      EXPECT_EQ(cause, CArchiveException::genericException);
      // The caller's pointer is not touched by a failed read, so there is no half-built chain to
      // delete.
      EXPECT_EQ(p, nullptr);
    }
  }
}

namespace {

// Frees a graph read from an archive: collections do not own their
// elements, nodes own the next; shared objects once.
void FreeGraph(CObject* o, std::vector<CObject*>& seen) {
  if (o == NULL) return;
  for (CObject* s : seen)
    if (s == o) return;
  // Recorded before the descent, so an object met again through a shared pointer or a loop is
  // skipped. Entries stay after deletion and are compared as addresses, never followed.
  seen.push_back(o);
  if (CObArray* a = DYNAMIC_DOWNCAST(CObArray, o)) {
    for (INT_PTR i = 0; i < a->GetSize(); i++) FreeGraph(a->GetAt(i), seen);
  } else if (CObList* l = DYNAMIC_DOWNCAST(CObList, o)) {
    for (POSITION p = l->GetHeadPosition(); p;) FreeGraph(l->GetNext(p), seen);
  } else if (CMapStringToOb* m = DYNAMIC_DOWNCAST(CMapStringToOb, o)) {
    for (POSITION p = m->GetStartPosition(); p;) {
      CString k;
      CObject* v;
      m->GetNextAssoc(p, k, v);
      FreeGraph(v, seen);
    }
  } else if (CMapWordToOb* w = DYNAMIC_DOWNCAST(CMapWordToOb, o)) {
    for (POSITION p = w->GetStartPosition(); p;) {
      WORD k;
      CObject* v;
      w->GetNextAssoc(p, k, v);
      FreeGraph(v, seen);
    }
  }
  // Elements go before their container, which must still be alive to list them. A CZkNode frees
  // its chain here by itself, so an object below a node must not also sit in a collection.
  delete o;
}

// Every kind of object collection, nested, with a shared element and a
// node chain that owns its last element.
Bytes StoredGraph() {
  CZkCounted c1, c2, c3, c4, c5, c6;
  CObArray inner;
  inner.Add(&c2);
  inner.Add(&c1);  // shared with the outer array
  CObList list;
  list.AddTail(&c3);
  CMapStringToOb byName;
  byName.SetAt(L"甲", &c4);
  CMapWordToOb byNumber;
  byNumber.SetAt(9, &c5);
  CZkNode node;
  node.pNext = &c6;
  CObArray root;
  root.Add(&c1);
  root.Add(&inner);
  root.Add(&list);
  root.Add(&byName);
  root.Add(&byNumber);
  root.Add(&node);
  Bytes b = StoreObjects([&](CArchive& ar) { ar << &root; });
  // c6 lives on the stack, and the destructor of node would otherwise delete it.
  node.pNext = NULL;
  return b;
}

}  // namespace

// Loads bytes with fn; answers the archive exception's cause, -1 when none.
template <class F>
int LoadWith(Bytes data, F fn) {
  CMemFile mf(data.data(), (UINT)data.size());
  CArchive ar(&mf, CArchive::load);
  try {
    fn(ar);
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}

TEST(ArchiveObjects, FailedCollectionReadsFreeWhatTheyMade) {
  const Bytes whole = StoredGraph();
  ASSERT_EQ(CZkCounted::live, 0);
  EXPECT_EQ(LoadWith(whole, [](CArchive& ar) {
              CObject* root = NULL;
              ar >> root;
              // c1 is stored in both root and inner but loads as one object, so six instances are
              // expected, not seven.
              EXPECT_EQ(CZkCounted::live, 6);
              std::vector<CObject*> seen;
              FreeGraph(root, seen);
            }),
            -1);
  EXPECT_EQ(CZkCounted::live, 0);

  // Cut short anywhere, the read fails and frees everything it made.
  for (size_t n = 0; n < whole.size(); n++) {
    // Starts each cut from zero, so a leak at one length does not show up as a failure at the
    // following ones.
    CZkCounted::live = 0;
    EXPECT_EQ(LoadWith(Bytes(whole.begin(), whole.begin() + n),
                       [](CArchive& ar) {
                         CObject* root = NULL;
                         ar >> root;
                         ADD_FAILURE() << "read a cut archive";
                       }),
              CArchiveException::endOfFile)
        << "cut at " << n;
    EXPECT_EQ(CZkCounted::live, 0) << "cut at " << n;
  }

  // A collection its owner reads in place is left empty, its elements freed,
  // while an object read before the collection is kept.
  CZkCounted::live = 0;
  CZkCounted before;
  Bytes b = StoreObjects([&](CArchive& ar) {
    ar << &before;
    CObArray arr;
    arr.Add(new CZkCounted);
    arr.Add(&before);
    arr.Add(new CZkCounted);
    arr.Serialize(ar);
    delete arr[0];
    delete arr[2];
  });
  // The last four bytes are the third element's n, so one byte less makes the read fail inside
  // that element's Serialize, after it was created.
  b.pop_back();
  CObArray owned;
  CObject* first = NULL;
  EXPECT_EQ(LoadWith(b,
                     [&](CArchive& ar) {
                       ar >> first;
                       owned.Serialize(ar);
                     }),
            CArchiveException::endOfFile);
  // The first object read is also the array's second element; it was made before the array was
  // read, so clean-up must spare it.
  EXPECT_EQ(owned.GetSize(), 0);
  EXPECT_EQ(CZkCounted::live, 2);  // `before` and the first object read
  delete first;
}

TEST(ArchiveObjects, MapOfObjectsRefusesAKeyStoredTwice) {
  struct Case {
    const char* name;
    std::function<void(CArchive&)> store;
    std::function<void(CArchive&)> load;
  };
  const Case cases[] = {
      {"text keys",
       [](CArchive& ar) {
         CZkCounted a, b;
         CMapStringToOb m;
         m.SetAt(L"k", &a);
         m.SetAt(L"q", &b);
         ar << &m;
       },
       [](CArchive& ar) {
         CObject* p = NULL;
         ar >> p;
       }},
      {"number keys",
       [](CArchive& ar) {
         CZkCounted a, b;
         CMapWordToOb m;
         m.SetAt('k', &a);
         m.SetAt('q', &b);
         ar << &m;
       },
       [](CArchive& ar) {
         CObject* p = NULL;
         ar >> p;
       }},
  };
  for (const Case& c : cases) {
    Bytes b = StoreObjects(c.store);
    // The second key becomes the first ('q' -> 'k' in its UTF-16 or WORD form).
    auto q = std::find(b.begin(), b.end(), (BYTE)'q');
    // No class name in these bytes contains a 'q', so the first match is the key itself. Whichever
    // key the map wrote first, both now read 'k'.
    ASSERT_NE(q, b.end()) << c.name;
    *q = 'k';
    CZkCounted::live = 0;
    // Accepting the second key would overwrite the first one's pointer and lose that object, so
    // the read is refused and both values are freed.
    EXPECT_EQ(LoadWith(b, c.load), CArchiveException::badIndex) << c.name;
    EXPECT_EQ(CZkCounted::live, 0) << c.name;
  }
}
