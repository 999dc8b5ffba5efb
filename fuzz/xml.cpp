// XML settings files: what loads is saved, loaded again and saved again;
// the two saved files must be the same bytes.
#include <XMLFile.h>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zkfuzz::TempFile in(std::string(reinterpret_cast<const char*>(data), size), ".xml");
  CXMLFile first;
  if (first.load(in.wpath().c_str(), L"xmlRoot") != 2) return 0;
  CString value;
  first.GetData(L"Main", L"Name", CString(L""), value);
  zkfuzz::TempFile once("", ".xml");
  ZK_FUZZ_EXPECT(first.save(once.wpath().c_str()));
  CXMLFile second;
  ZK_FUZZ_EXPECT(second.load(once.wpath().c_str(), L"xmlRoot") == 2);
  CString again;
  second.GetData(L"Main", L"Name", CString(L""), again);
  ZK_FUZZ_EXPECT(again == value);
  zkfuzz::TempFile twice("", ".xml");
  ZK_FUZZ_EXPECT(second.save(twice.wpath().c_str()));
  ZK_FUZZ_EXPECT(once.read() == twice.read());
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  // An empty file does not parse and is never saved over; the writer starts
  // from a file that does not exist yet.
  zkfuzz::TempFile f("", ".xml");
  std::remove(f.path().c_str());
  CXMLFile x;
  x.load(f.wpath().c_str(), L"xmlRoot");
  x.SetData(L"Main", L"Name", L"标高");
  x.SetData(L"Main/Deep", L"Count", 3);
  x.SetData(L"Other", L"Scale", 0.5);
  x.save(f.wpath().c_str());
  seeds.push_back(f.read());
  // A file that names its encoding, with attributes, comments and CDATA.
  seeds.push_back("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<xmlRoot a=\"1\"><!-- c -->"
                  "<Main><Name>\xb1\xea\xb8\xdf</Name><![CDATA[x<y]]></Main><Other/></xmlRoot>\n");
}
