// What the suite ships of its own for windows: the line-type files the layer
// pages offer (read as the picker reads them, and shown in its list) and the
// tool-bar pictures drawn from the icon theme (placed in a template's strip,
// tips given where the module has none).
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>
#include <wndzk.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AcSysFileOpr.h"
#include "CtrlDll.h"
#include "SelLinetypeDlg.h"
#include "ToolBarArt.h"
#include "source_dir.h"

namespace shipped_art_test {

CString Shipped(const char* name) { return CString((zkTestSourceDir() + "/deploy/support/" + name).c_str()); }

const wchar_t* const kImperial[] = {L"BORDER", L"CENTER", L"DASHDOT", L"DASHED", L"DIVIDE", L"DOT", L"HIDDEN", L"PHANTOM"};

TEST(ShippedLineTypes, BothFilesGiveContinuousThenTheUsualTypesWithDescriptions) {
  for (const char* file : {"acad.lin", "acadiso.lin"}) {
    SCOPED_TRACE(file);
    JLayerArray types;
    ASSERT_EQ(1, CAcSysFileOpr::ReadLineTypeFile(types, Shipped(file)));
    ASSERT_EQ(1 + 3 * 8 + 14, types.GetSize());
    EXPECT_EQ(CString(L"Continuous"), types[0].m_sLineType);
    std::set<std::wstring> names;
    for (INT_PTR i = 1; i < types.GetSize(); i++) {
      names.insert(types[i].m_sLineType.GetString());
      EXPECT_FALSE(types[i].m_sLineTypeDesc.IsEmpty()) << i;
      EXPECT_EQ(-1, types[i].m_sLineTypeDesc.FindOneOf(L"\r\n*")) << i;
    }
    EXPECT_EQ(static_cast<size_t>(types.GetSize() - 1), names.size());  // no name twice
    for (const wchar_t* base : kImperial)
      for (const wchar_t* suffix : {L"", L"2", L"X2"})
        EXPECT_TRUE(names.count(std::wstring(base) + suffix)) << base << suffix;
    for (int iso = 2; iso <= 15; iso++) {
      wchar_t name[32];
      swprintf(name, 32, L"ACAD_ISO%02dW100", iso);
      EXPECT_TRUE(names.count(name)) << name;
    }
  }
}

// Rows of a list control that show ink (text) in its rendered picture.
int InkedRows(CListCtrl& list) {
  HBITMAP bmp = ZkRenderWindow(list.m_hWnd);
  int cx = 0, cy = 0;
  const DWORD* px = bmp ? ZkBitmapPixels(bmp, &cx, &cy) : nullptr;
  int rows = 0;
  for (int i = 0; px && i < list.GetItemCount(); i++) {
    CRect r;
    if (!list.GetItemRect(i, &r, LVIR_LABEL) || r.top >= cy || r.bottom <= 0) continue;
    int ink = 0;
    for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(cy, static_cast<int>(r.bottom)); y++)
      for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(cx, static_cast<int>(r.right)); x++) {
        const DWORD p = px[static_cast<size_t>(y) * cx + x];
        ink += (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) < 3 * 100 ? 1 : 0;
      }
    rows += ink > 5 ? 1 : 0;
  }
  if (bmp) DeleteObject(bmp);
  return rows;
}

TEST(ShippedLineTypes, TheLayerPagesPickerListsThemAndShowsTheirRows) {
  CSelLinetypeDlg dlg;
  ASSERT_EQ(1, CAcSysFileOpr::ReadLineTypeFile(dlg.m_linetypes, Shipped("acadiso.lin")));
  dlg.m_curLinetype.m_sLineType = L"HIDDEN";
  CZkUiScript ui;
  ui.OnDialog([&](CWnd*) {
    EXPECT_EQ(dlg.m_linetypes.GetSize(), dlg.m_list.GetItemCount());
    EXPECT_EQ(CString(L"Continuous"), dlg.m_list.GetItemText(0, 0));
    // Every row the list shows carries its name in the picture.
    const int shown = dlg.m_list.GetCountPerPage();
    EXPECT_GT(shown, 3);
    EXPECT_GE(InkedRows(dlg.m_list), std::min(shown, static_cast<int>(dlg.m_linetypes.GetSize())) - 1);
    return IDOK;
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(CString(L"HIDDEN"), dlg.m_curLinetype.m_sLineType);
  EXPECT_FALSE(dlg.m_curLinetype.m_sLineTypeDesc.IsEmpty());
}

// One picture of a strip: cx x cy pixels.
std::vector<DWORD> Picture(const ZkToolBarTemplate& t, int index) {
  int images = 0;
  for (UINT id : t.ids) images += id != ID_SEPARATOR ? 1 : 0;
  std::vector<DWORD> out;
  for (int y = 0; y < t.cy; y++)
    for (int x = 0; x < t.cx; x++) out.push_back(t.strip[static_cast<size_t>(y) * t.cx * images + index * t.cx + x]);
  return out;
}

bool Bare(const std::vector<DWORD>& picture) {
  for (DWORD p : picture)
    if (p != 0xC0C0C0) return false;
  return true;
}

TEST(ToolBarArt, EachButtonGetsItsCommandsPictureAndSeparatorsNone) {
  ZkToolBarTemplate t;
  t.ids = {43017, ID_SEPARATOR, 43016, 43017, 54321};  // open, refresh, open again, a command the table lacks
  ZkToolBarArt(nullptr, t, "FrameParam.main");
  ASSERT_EQ(static_cast<size_t>(16 * 4 * 15), t.strip.size());
  EXPECT_FALSE(Bare(Picture(t, 0)));
  EXPECT_FALSE(Bare(Picture(t, 1)));
  EXPECT_NE(Picture(t, 0), Picture(t, 1));
  EXPECT_EQ(Picture(t, 0), Picture(t, 2));
  EXPECT_TRUE(Bare(Picture(t, 3)));
  // A bar the table does not know: the bare face on every button.
  ZkToolBarTemplate other;
  other.ids = {43017, 43016};
  ZkToolBarArt(nullptr, other, "NoSuchBar");
  EXPECT_TRUE(Bare(Picture(other, 0)) && Bare(Picture(other, 1)));
  // Larger buttons: the picture centred, the rest bare.
  ZkToolBarTemplate big;
  big.cx = 24;
  big.cy = 23;
  big.ids = {43017};
  ZkToolBarArt(nullptr, big, "FrameParam.main");
  const std::vector<DWORD> p = Picture(big, 0);
  for (int x = 0; x < 24; x++) EXPECT_EQ(0xC0C0C0u, p[x]) << "top row " << x;
  EXPECT_FALSE(Bare(p));
}

TEST(ToolBarArt, TheTablesTipOnlyWhereTheModuleHasNone) {
  HINSTANCE module = reinterpret_cast<HINSTANCE>(0x7a11);
  AfxAddString(module, 32775, L"mine\nmine");
  ZkToolBarTemplate t;
  t.ids = {32772, 32775, 43016};
  ZkToolBarArt(module, t, "FrameDict.main");
  CStringW text;
  ASSERT_TRUE(ZkFindString(module, 32772, text));
  EXPECT_EQ(CStringW(L"新建词汇\n新建词汇"), text);
  ASSERT_TRUE(ZkFindString(module, 32775, text));
  EXPECT_EQ(CStringW(L"mine\nmine"), text);
  // 43016 is no button of this bar in the table: no tip made for it.
  EXPECT_FALSE(ZkFindString(module, 43016, text));
  AfxRemoveStrings(module);
}

}  // namespace shipped_art_test
