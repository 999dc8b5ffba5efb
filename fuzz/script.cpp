// Script archives: action lists, variable lists (with their tables, images
// and nested variables), whole scripts and .qnf files (plain or packed).
// The first byte picks the form.
#include <JScript.h>

#include "archive_roundtrip.h"

namespace {

// Builds one script with an action, a string and a variable g that holds both a table cell and a
// nested variable m, so a single seed reaches the nested forms.
JScript SampleScript() {
  JScript s;
  JAction a;
  a.m_aCode.Add(L"Line(0,0,1,1);");
  a.m_sMessage = L"完成";
  s.m_aAction.Add(a);
  JVariable v;
  v.m_sName = L"g";
  v.m_nType = 2;
  v.m_cTable.SetItem(0, 0, sCellText(L"表"));
  JVariableArray members;
  JVariable m;
  m.m_sName = L"m";
  members.Add(m);
  v.SetVarArray(members);
  s.m_aVariable.Add(v);
  s.m_aString.Add(L"文字");
  return s;
}

// A script's own parts written without the save counter, which every
// writing advances.
std::string Parts(JScript& s) {
  return zkfuzz::StoreWith([&](CArchive& ar) {
    s.m_aAction.ESerialize(ar);
    s.m_aVariable.ESerialize(ar);
    s.m_cTable.ESerialize(ar);
    s.m_aRunCall.ESerialize(ar);
  });
}

// Input the loader refuses ends the run quietly; once it was accepted, its own stored form must
// load. The parts are taken before Store runs, so the last comparison also shows a change that
// storing makes to the script.
void ScriptRoundTrip(const std::string& in) {
  JScript first;
  if (!zkfuzz::LoadWith(in, [&](CArchive& ar) { return first.ESerialize(ar); })) return;
  const std::string parts = Parts(first);
  const std::string once = zkfuzz::Store(first);
  JScript second;
  ZK_FUZZ_EXPECT(zkfuzz::LoadWith(once, [&](CArchive& ar) { return second.ESerialize(ar); }));
  ZK_FUZZ_EXPECT(Parts(second) == parts);
}

// The same check through paths instead of archives. The file named by again starts empty and
// mainly lends SaveFile a unique name; both files go when the function returns.
void FileRoundTrip(const std::string& in) {
  zkfuzz::TempFile file(in, ".qnf");
  JScript first;
  if (!first.ReadFile(file.wpath().c_str())) return;
  const std::string parts = Parts(first);
  zkfuzz::TempFile again("", ".qnf");
  ZK_FUZZ_EXPECT(first.SaveFile(again.wpath().c_str(), 0));
  JScript second;
  ZK_FUZZ_EXPECT(second.ReadFile(again.wpath().c_str()));
  ZK_FUZZ_EXPECT(Parts(second) == parts);
}

// The count form of the constructor keeps tag 0 as a real byte, where a C string of it would be
// empty.
std::string Tagged(char tag, const std::string& body) { return std::string(1, tag) + body; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The remainder gives every byte value a form, so no first byte is wasted: 'A' is 65 and 65 % 4
  // is 1, a variable list. The seeds' tags 0 to 3 stand for themselves.
  switch (data[0] % 4) {
    case 0: zkfuzz::RoundTrip<JActionArray>(data + 1, size - 1); break;
    case 1: zkfuzz::RoundTrip<JVariableArray>(data + 1, size - 1); break;
    case 2: ScriptRoundTrip(body); break;
    default: FileRoundTrip(body); break;
  }
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  JScript s = SampleScript();
  seeds.push_back(Tagged(0, zkfuzz::Store(s.m_aAction)));
  seeds.push_back(Tagged(1, zkfuzz::Store(s.m_aVariable)));
  seeds.push_back(Tagged(2, zkfuzz::Store(s)));
  // One script saved both ways, so tag 3 has a plain and a packed seed. Each is read back before
  // its TempFile removes it at the end of the pass.
  for (int packed : {0, 1}) {
    zkfuzz::TempFile file("", ".qnf");
    s.m_bPacked = packed;
    s.SaveFile(file.wpath().c_str(), 0);
    seeds.push_back(Tagged(3, file.read()));
  }
}
