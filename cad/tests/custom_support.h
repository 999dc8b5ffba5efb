#pragma once
// Helpers of the custom entity tests: the classes registered as the core
// shell does (the plot range too, which no module registers), DWG streams
// in memory and byte fixtures written out by hand.
#include <cstring>
#include <string>
#include <vector>

#include "AcPlan3D.h"
#include "AcPlotRange.h"
#include "dbfiler.h"
#include "ent_support.h"

inline void registerService(const wchar_t* name) {
  if (!acrxServiceDictionary->at(name)) acrxServiceDictionary->atPut(name, new AcRxService);
}

// The plan base with its service and the plot range; registering twice is harmless.
inline void registerPlanClasses() {
  AcDbPlan3D::rxInit();
  registerService(ACDBPLAN3D_DBXSERVICE);
  AcDbPlotRange::rxInit();
  acrxBuildClassHierarchy();
}

using Bytes = std::vector<unsigned char>;

// The object's DWG stream as a file would hold it.
inline Bytes dwgBytes(const AcDbObject& obj) {
  AcDbDwgMemoryFiler f(AcDb::kFileFiler);
  EXPECT_EQ(Acad::eOk, obj.dwgOutFields(&f));
  return f.bytes();
}
// The stream of AcDbEntity's own fields for a fresh entity: what a fixture
// puts before the class's fields.
inline Bytes entityBaseBytes() {
  AcDbLine fresh;
  AcDbDwgMemoryFiler f(AcDb::kFileFiler);
  fresh.AcDbEntity::dwgOutFields(&f);
  return f.bytes();
}
inline Acad::ErrorStatus dwgRead(AcDbObject& obj, const Bytes& bytes) {
  AcDbDwgMemoryFiler f(AcDb::kFileFiler);
  f.setBytes(bytes);
  return obj.dwgInFields(&f);
}

// Little-endian pieces of a hand-made stream.
struct ByteWriter {
  Bytes b;
  ByteWriter& raw(const void* p, size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    b.insert(b.end(), c, c + n);
    return *this;
  }
  ByteWriter& hex(const char* text) {   // "01 00 ff"
    for (const char* p = text; *p;) {
      if (*p == ' ') {
        p++;
        continue;
      }
      b.push_back((unsigned char)std::stoi(std::string(p, 2), nullptr, 16));
      p += 2;
    }
    return *this;
  }
  ByteWriter& u16(unsigned v) { return hex((hexOf(v & 255) + hexOf(v >> 8)).c_str()); }
  ByteWriter& u32(unsigned v) {
    for (int i = 0; i < 4; i++) hex(hexOf((v >> (8 * i)) & 255).c_str());
    return *this;
  }
  // A string: 32-bit byte count, then the UTF-8 bytes.
  ByteWriter& str(const std::string& utf8) {
    u32((unsigned)utf8.size());
    return raw(utf8.data(), utf8.size());
  }
  static std::string hexOf(unsigned v) {
    char buf[3];
    snprintf(buf, sizeof buf, "%02x", v & 255);
    return buf;
  }
};
