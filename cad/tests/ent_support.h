#pragma once
// Helpers of the entity tests: a current drawing of their own, typed
// entities by id, and a TrueType text style on the face "宋体".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

class CurrentDrawing : public ::testing::Test {
protected:
  void SetUp() override {
    acDocManager->closeAll();
    db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"entities.dwg");
    acDocManager->lockDocument(curDoc());
  }
  void TearDown() override {
    acDocManager->unlockDocument(curDoc());
    acDocManager->closeAll();
  }
  // A text style on a TrueType face (measured by the text engine).
  AcDbObjectId trueTypeStyle(const wchar_t* name, const wchar_t* face = L"宋体") {
    AcDbTextStyleTable* t = nullptr;
    EXPECT_EQ(Acad::eOk, db->getTextStyleTable(t, AcDb::kForWrite));
    auto* r = new AcDbTextStyleTableRecord;
    r->setName(name);
    r->setFileName(L"");
    r->setFont(face, false, false, 0, 0);
    AcDbObjectId id;
    EXPECT_EQ(Acad::eOk, t->add(id, r));
    r->close();
    t->close();
    return id;
  }
  // A block of the given entities (in block coordinates); its record id.
  AcDbObjectId block(const wchar_t* name, std::vector<AcDbEntity*> ents) {
    AcDbObjectId id;
    AcDbBlockTableRecord* rec = newBlockRecord(db, name, id);
    for (AcDbEntity* e : ents) {
      rec->appendAcDbEntity(e);
      e->close();
    }
    rec->close();
    return id;
  }
  size_t modelCount() { return modelIds(db).size(); }
  AcDbDatabase* db = nullptr;
};

// The entity's handle as hexadecimal text, as DXF readers show it.
inline std::string handleText(AcDbObjectId id) {
  std::wstring w = id.handle().toString().c_str();
  return std::string(w.begin(), w.end());
}

// Opens an entity of type T for read for the life of the value.
template <class T>
class Open {
public:
  explicit Open(AcDbObjectId id) {
    AcDbObject* o = nullptr;
    if (acdbOpenObject(o, id, AcDb::kForRead) == Acad::eOk) {
      p = T::cast(o);
      if (!p) o->close();
    }
  }
  ~Open() {
    if (p) p->close();
  }
  Open(const Open&) = delete;
  Open& operator=(const Open&) = delete;
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
  T* p = nullptr;
};

// A point; z is 0 unless given.
inline AcGePoint3d P(double x, double y, double z = 0) { return AcGePoint3d(x, y, z); }

// The ids of an id array, comparable with EXPECT_EQ.
inline std::vector<AcDbObjectId> vec(const AcDbObjectIdArray& a) {
  std::vector<AcDbObjectId> v;
  for (int i = 0; i < a.length(); ++i) v.push_back(a[i]);
  return v;
}

// An entity's color index, -1 when it does not open.
inline int colorOf(AcDbObjectId id) {
  Open<AcDbEntity> e(id);
  return e ? e->colorIndex() : -1;
}

// How often `what` occurs in s.
inline int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}
