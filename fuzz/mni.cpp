// Picture menu files (".mni"): what one reading gives is saved and read
// again, and the second reading holds every character of the first (texts
// the code page cannot hold included): names, tips, paths and captions.
#include <ImgMenu.h>

#include "harness.h"

namespace {

// A text as a save writes it back: line feeds left out, so each group and
// button stays on its line; a lone CR stays.
CString Saved(CString text) {
  text.Remove(L'\n');
  return text;
}

bool SameMenu(const JImgMenuArray& a, const JImgMenuArray& b) {
  if (a.m_sMenuName != b.m_sMenuName || a.m_nCurGroup != b.m_nCurGroup || a.GetSize() != b.GetSize()) return false;
  for (INT_PTR g = 0; g < a.GetSize(); g++) {
    const JImgMenuItem& x = a[g];
    const JImgMenuItem& y = b[g];
    if (Saved(x.m_sName) != y.m_sName || Saved(x.m_sTip) != y.m_sTip || x.m_aButtons.GetSize() != y.m_aButtons.GetSize())
      return false;
    for (INT_PTR i = 0; i < x.m_aButtons.GetSize(); i++) {
      const CJButtonParam& p = x.m_aButtons[i];
      const CJButtonParam& q = y.m_aButtons[i];
      if (Saved(p.m_sName) != q.m_sName || Saved(p.m_sCommand) != q.m_sCommand || Saved(p.m_sTip) != q.m_sTip ||
          Saved(p.m_sShortcut) != q.m_sShortcut || Saved(p.m_sOption) != q.m_sOption ||
          Saved(p.m_sBitmap) != q.m_sBitmap)
        return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zkfuzz::TempFile in(std::string(reinterpret_cast<const char*>(data), size), ".mni");
  JImgMenuArray first;
  if (!first.LoadToolbarFile(in.wpath().c_str())) return 0;
  // A line the absolute paths make longer than a line may be is refused on
  // the second reading; a caption of line feeds alone is none.
  for (INT_PTR g = 0; g < first.GetSize(); g++)
    for (INT_PTR i = 0; i < first[g].m_aButtons.GetSize(); i++) {
      const CJButtonParam& b = first[g].m_aButtons[i];
      if (b.m_sName.GetLength() + b.m_sCommand.GetLength() + b.m_sTip.GetLength() > 30000) return 0;
      if (!b.m_sCommand.IsEmpty() && Saved(b.m_sCommand).IsEmpty()) return 0;
    }
  zkfuzz::TempFile out("", ".mni");
  first.SaveToolbarFile(out.wpath().c_str());
  JImgMenuArray second;
  ZK_FUZZ_EXPECT(second.LoadToolbarFile(out.wpath().c_str()) == 1);
  ZK_FUZZ_EXPECT(SameMenu(first, second));
  // The window's remembered selections keep every character too.
  second.m_nCurGroup = 1;
  second.SaveToolbarPostion(out.wpath().c_str());
  JImgMenuArray third;
  ZK_FUZZ_EXPECT(third.LoadToolbarFile(out.wpath().c_str()) == 1);
  third.m_nCurGroup = second.m_nCurGroup;
  ZK_FUZZ_EXPECT(SameMenu(second, third));
  return 0;
}

namespace {

// A group of one button with these texts.
JImgMenuItem Group(const wchar_t* name, const wchar_t* path, const wchar_t* caption, const wchar_t* tip) {
  JImgMenuItem group;
  group.m_sName = name;
  group.m_sTip = tip;
  group.m_nRow = 2;
  group.m_dRowWidth = 30.5;
  CJButtonParam b;
  b.m_sName = path;
  b.m_sCommand = caption;
  b.m_sTip = tip;
  b.m_sShortcut = L"1";
  b.m_sOption = L"1";
  b.m_sBitmap = L"0";
  group.m_aButtons.Add(b);
  return group;
}

}  // namespace

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  JImgMenuArray menu;
  menu.m_sMenuName = L"菜单";
  // One menu GBK holds, then one that needs UTF-8.
  const JImgMenuItem groups[] = {Group(L"楼梯", L"../例子/x.qnf", L"第一;第二", L"提示"),
                                 Group(L"Größe", L"Straße.qnf", L"Größe", L"\U0001F600")};
  for (const JImgMenuItem& g : groups) {
    menu.Add(g);
    zkfuzz::TempFile f("", ".mni");
    menu.SaveToolbarFile(f.wpath().c_str());
    seeds.push_back(f.read());
  }
}
