// Tool-bar definition files (".mns"): what one reading gives is saved and
// read again, and from then on every save reads back as it was. (The first
// reading may differ from the file: an alias line renames the group before
// it, and headers with fewer fields take the fields of the one before.)
// An alias name holding the field separator cannot be written into a
// header; such files are only read.
#include <JButtonParam.h>

#include "harness.h"

namespace {

bool SameButton(const CJButtonParam& a, const CJButtonParam& b) {
  return a == b && a.m_sShortcut == b.m_sShortcut;
}

bool SameGroup(const JButtonArray& a, const JButtonArray& b) {
  if (a.GetSize() != b.GetSize() || a.GetString() != b.GetString()) return false;
  for (INT_PTR i = 0; i < a.GetSize(); i++)
    if (!SameButton(a.GetAt(i), b.GetAt(i))) return false;
  return true;
}

bool Same(const CJToolBarParam& a, const CJToolBarParam& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (INT_PTR i = 0; i < a.GetSize(); i++)
    if (!SameGroup(a.GetAt(i), b.GetAt(i))) return false;
  return true;
}

CJToolBarParam Resaved(CJToolBarParam& bars) {
  zkfuzz::TempFile out("", ".mns");
  bars.SaveToolbarFile(out.wpath().c_str());
  CJToolBarParam again;
  again.LoadToolbarFile(out.wpath().c_str());
  return again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zkfuzz::TempFile in(std::string(reinterpret_cast<const char*>(data), size), ".mns");
  CJToolBarParam first;
  first.LoadToolbarFile(in.wpath().c_str());
  for (INT_PTR i = 0; i < first.GetSize(); i++)
    if (first[i].m_sBarName.Find(L'|') >= 0) return 0;
  CJToolBarParam second = Resaved(first);
  const CJToolBarParam third = Resaved(second);
  ZK_FUZZ_EXPECT(Same(second, third));
  CJToolBarParam some;
  for (INT_PTR i = 0; i < first.GetSize(); i++) first.GetToolBarByName(first[i].m_sBarName, some, 1);
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  CJToolBarParam bars;
  JButtonArray group;
  group.m_sGroupName = L"绘图";
  group.m_sBarName = L"Draw";
  group.m_sModule = L"Quennit.arx";
  group.m_sTip = L"画线";
  group.m_sBitmap = L"draw.bmp";
  group.m_sShortcut = L"D";
  CJButtonParam line(L"直线", L"直线", L"_LINE", L"", L"line.bmp", L"L", 0);
  CJButtonParam circle(L"Circle", L"", L"_CIRCLE ", L"2", L"", L"", 1);
  group.Add(line);
  group.Add(circle);
  bars.Add(group);
  zkfuzz::TempFile f("", ".mns");
  bars.SaveToolbarFile(f.wpath().c_str());
  seeds.push_back(f.read());
  // Headers that take the fields before them, and an alias.
  seeds.push_back("***G1|Bar|M.arx|tip|b.bmp|S\r\nA|_A|t|a.bmp||\r\n**Other\r\n"
                  "***G2\r\nB|_B\r\n\r\n***|Bar2\nC|_C|x\n");
}
