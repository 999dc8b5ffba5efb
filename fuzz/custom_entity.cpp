// The DWG streams of the suite's custom entities (the script entity and the
// plot range), as a drawing file carries them after the entity's DXF
// fields. The first byte picks the class. What a reader accepts it writes
// again; that stream reads back and writes the same bytes.
#include "AcJScript3D.h"
#include "AcPlotRange.h"
#include "arxHeaders.h"
#include "dbfiler.h"
#include "harness.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  AcDbDatabase warm(true, true);   // the host's own classes
  AcDbPlan3D::rxInit();
  AcDbJScript3D::rxInit();
  AcDbPlotRange::rxInit();
  acrxBuildClassHierarchy();
}

Bytes Write(const AcDbObject& o) {
  AcDbDwgMemoryFiler f(AcDb::kFileFiler);
  o.dwgOutFields(&f);
  return f.bytes();
}
bool Read(AcDbObject& o, const Bytes& b) {
  AcDbDwgMemoryFiler f(AcDb::kFileFiler);
  f.setBytes(b);
  return o.dwgInFields(&f) == Acad::eOk;
}

// Each write of a script advances its save counter: the copy takes the
// first one's counter before writing.
void Align(AcDbJScript3D& second, const AcDbJScript3D& first) {
  second.m_cScript.m_nSaveCount = first.m_cScript.m_nSaveCount;
}
void Align(AcDbPlotRange&, const AcDbPlotRange&) {}

template <class T>
void RoundTrip(const Bytes& input) {
  T first;
  if (!Read(first, input)) return;
  const Bytes once = Write(first);
  T second;
  ZK_FUZZ_EXPECT(Read(second, once));
  Align(second, first);
  ZK_FUZZ_EXPECT(Write(second) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Register();
  const Bytes body(data + 1, data + size);
  if (data[0] % 2) RoundTrip<AcDbPlotRange>(body);
  else RoundTrip<AcDbJScript3D>(body);
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  Register();
  AcDbJScript3D script;
  JAction act;
  act.m_aCode.Add(L"line(point(0, 0), point(1, 0));");
  script.m_cScript.m_aAction.Add(act);
  script.m_cScript.m_nCurAct = 0;
  script.m_sUniqueID = L"{SEED}";
  script.m_ptCenter.set(1, 2, 3);
  script.m_aCache1.append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  script.m_aCache2.append(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2));
  const Bytes a = Write(script);
  seeds.push_back(std::string(1, '\0') + std::string(a.begin(), a.end()));
  AcDbPlotRange range;
  range.m_dFactor = 2.5;
  range.m_cRange.m_rcRange = JRect(0, 10, 20, 0);
  range.m_cRange.m_sFirst = L"A3";
  const Bytes b = Write(range);
  seeds.push_back(std::string(1, '\1') + std::string(b.begin(), b.end()));
}
