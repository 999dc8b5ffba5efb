// The font preview combo: its lists by mode against the installed faces and
// SHX files of a test folder, the SHX question, item heights, glyphs and
// drop-down widths by style, and a picture of its entries.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>

#include <algorithm>
#include <set>
#include <vector>

#include "AcSysFileOpr.h"
#include "CtrlDll.h"
#include "FontPreviewCombo.h"
#include "ctrl_test_util.h"
#include "screen_dpi.h"

namespace font_combo_test {

// Checks the combo against fonts found independently of it. This callback gathers TrueType names,
// answering 1 so the enumeration goes on, and the fixture adds four small SHX files sorted into
// normal and big lists. Create hands those lists and a style to the combo before its window
// exists, and Init then fills it, so mode flags must be set between or before the two. Drawing is
// judged by pixels, either from one entry drawn into a bitmap or from the rendered drop-down list.
int CALLBACK CollectTrueType(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (type & TRUETYPE_FONTTYPE) reinterpret_cast<std::vector<CString>*>(param)->push_back(lf->lfFaceName);
  return 1;
}

// The installed TrueType faces, as the system enumerates them.
std::vector<CString> InstalledFaces() {
  std::vector<CString> faces;
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW lf{};
  // With the default character set and an empty face name the system goes through the installed
  // families of any character set. Names are kept as reported, so one reported twice is expected
  // twice.
  lf.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &lf, &CollectTrueType, reinterpret_cast<LPARAM>(&faces), 0);
  DeleteDC(dc);
  return faces;
}

std::vector<CString> Entries(CComboBox& combo) {
  std::vector<CString> out;
  for (int i = 0; i < combo.GetCount(); ++i) {
    CString t;
    combo.GetLBText(i, t);
    out.push_back(t);
  }
  return out;
}

// Ignores case, as the sorted combo does; a case-sensitive order would put "Z" before "a".
bool NoCaseLess(const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; }

class FontCombo : public ::testing::Test {
 protected:
  CWnd host;
  CFontPreviewCombo combo;
  ctrl_test::TempDir dir;
  CStringArray normal, big;
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr));
    // SHX files as AutoCAD keeps them: the first line tells a big font.
    ctrl_test::WriteFile(dir / "txt.shx", "AutoCAD-86 shapes 1.0\r\n\x1a");
    ctrl_test::WriteFile(dir / "romans.shx", "AutoCAD-86 unifont 1.0\r\n\x1a");
    ctrl_test::WriteFile(dir / "hztxt.shx", "AutoCAD-86 bigfont 1.0\r\n\x1a");
    ctrl_test::WriteFile(dir / "gbcbig.shx", "AutoCAD-86 bigfont 1.0\r\n\x1a");
    CAcSysFileOpr::EnumerateShxFonts(normal, big, dir.Folder());
    // Fatal on failure, because the tests index entries 0 and 1 of both lists.
    ASSERT_EQ(2, normal.GetSize());
    ASSERT_EQ(2, big.GetSize());
  }
  void TearDown() override { host.DestroyWindow(); }
  void Create(int style, int width = 300) {
    // Style and lists go in before the window is made. They are copied again on each call, so one
    // combo object can be created several times.
    combo.m_previewStyle = style;
    combo.m_shxFonts.Copy(normal);
    combo.m_bigFonts.Copy(big);
    // The entries are owner-drawn but still keep their strings, so text lookups work and the item
    // data is free for the font type.
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_SORT |
                                 CBS_HASSTRINGS,
                             CRect(10, 10, 10 + width, 300), &host, 3001));
  }
};

TEST_F(FontCombo, MembersStartAsDocumented) {
  CFontPreviewCombo c;
  // Defaults of an object without a window; the entry heights and glyph choices tested below start
  // from these.
  EXPECT_EQ(0, c.m_bBigFontList);
  EXPECT_EQ(0, c.m_bSelIsShx);
  EXPECT_EQ(CString(L"abcABC"), c.m_sampleText);
  EXPECT_EQ(RGB(60, 0, 0), c.m_sampleColor);
  EXPECT_EQ(2, c.m_previewStyle);
  EXPECT_EQ(15, c.m_previewHeight);
  EXPECT_EQ(0, c.m_widestName);
  EXPECT_EQ(0, c.m_widestSample);
}

TEST_F(FontCombo, NormalModeListsTheShxNamesAndEveryTrueTypeFaceSorted) {
  Create(2);
  combo.Init();
  std::vector<CString> want = InstalledFaces();
  ASSERT_FALSE(want.empty());
  // The SHX names are mixed in before sorting: the combo shows one alphabetical list, not two
  // blocks.
  for (int i = 0; i < normal.GetSize(); ++i) want.push_back(normal[i]);
  std::stable_sort(want.begin(), want.end(), NoCaseLess);
  EXPECT_EQ(want, Entries(combo));
  EXPECT_EQ(0, combo.GetCurSel());
  const std::vector<CString> faces = InstalledFaces();
  const std::set<CString> faceSet(faces.begin(), faces.end());
  for (int i = 0; i < combo.GetCount(); ++i) {
    CString t;
    combo.GetLBText(i, t);
    const bool shx = t == normal[0] || t == normal[1];
    if (shx) {
      // Item data tells the kinds apart: zero for an SHX name, the TrueType bit for a face.
      EXPECT_EQ(0u, combo.GetItemData(i)) << (LPCWSTR)t;
    } else {
      EXPECT_TRUE(faceSet.count(t)) << (LPCWSTR)t;
      EXPECT_TRUE(combo.GetItemData(i) & TRUETYPE_FONTTYPE) << (LPCWSTR)t;
    }
    // Holds at the usual scale with the default preview height of 15.
    EXPECT_EQ(17, combo.GetItemHeight(i)) << (LPCWSTR)t;
  }
}

TEST_F(FontCombo, BigFontModeListsExactlyTheBigFonts) {
  Create(2);
  // Set before Init, which picks the lists by this flag.
  combo.m_bBigFontList = 1;
  combo.Init();
  std::vector<CString> want{big[0], big[1]};
  std::sort(want.begin(), want.end(), NoCaseLess);
  // Neither the faces nor the normal SHX names may appear in this mode.
  EXPECT_EQ(want, Entries(combo));
  EXPECT_EQ(0, combo.GetCurSel());
}

TEST_F(FontCombo, OnlyAnExactShxNameTakesABigFont) {
  Create(2);
  combo.Init();
  const CString face = InstalledFaces().front();
  CString upper = normal[0];
  upper.MakeUpper();
  // Adds a second spelling beside the original. It looks like an SHX name but is not in the list,
  // so it must answer 0.
  combo.AddString(upper);  // a name differing only in case
  struct Case {
    CString pick;
    int shx;
  } cases[] = {{normal[0], 1}, {normal[1], 1}, {face, 0}, {upper, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE((LPCWSTR)c.pick);
    // FindStringExact ignores case, so it proves that some spelling is present, not which one.
    const int i = combo.FindStringExact(-1, c.pick);
    ASSERT_GE(i, 0);
    int exact = i;
    // Sorted without case: the exact entry may be the neighbour.
    for (int k = 0; k < combo.GetCount(); ++k) {
      CString t;
      combo.GetLBText(k, t);
      if (t == c.pick) exact = k;
    }
    // Picked as a user would, so the combo's own selection handling runs before its answer is
    // read.
    ZkComboPick(combo.m_hWnd, exact);
    EXPECT_EQ(c.shx, combo.getSelBigFont());
    EXPECT_EQ(c.shx, combo.m_bSelIsShx);
  }
}

TEST_F(FontCombo, DroppedWidthFollowsTheStyle) {
  const int sb = GetSystemMetrics(SM_CXVSCROLL);
  for (int style = 0; style <= 4; ++style) {
    SCOPED_TRACE(style);
    // Twenty pixels is narrow on purpose: the contents, not the control, then decide the dropped
    // width.
    Create(style, 20);
    combo.Init();
    const int name = combo.m_widestName, sample = combo.m_widestSample;
    if (style == 2 || style == 3) {
      EXPECT_GT(name, 0);
      EXPECT_GT(sample, 0);
    } else {
      // Style 4 runs after 2 and 3 on the same object, so a zero here also shows that old
      // measurements are cleared.
      EXPECT_EQ(0, name);
      EXPECT_EQ(0, sample);
    }
    combo.ShowDropDown(TRUE);
    // Scroll bar plus a margin of 15, then the parts by style. With a bar of 17, a name of 80 and
    // a sample of 50, style 2 gives 17 + 15 + 80 + 50 + 20 = 182.
    int want = sb + 15;
    if (style <= 1) want += name;
    else if (style <= 3) want += name + sample + 20;
    else want += sample;
    EXPECT_EQ(std::max(want, 20), combo.GetDroppedWidth());
    combo.ShowDropDown(FALSE);
    // Every drawn entry sets the width the list is painted at.
    ZkPumpMessages();
    // Rendered just for its side effect, drawing the entry; the picture is thrown away.
    HBITMAP bmp = ZkRenderWindow(combo.m_hWnd);
    DeleteObject(bmp);
    EXPECT_EQ(160, combo.GetDroppedWidth());
    // The window must go before the next round calls Create on the same object.
    combo.DestroyWindow();
  }
}

TEST_F(FontCombo, TheGlyphsComeFromTheLibrarysBitmapWhateverTheCallersResources) {
  const HINSTANCE before = AfxGetResourceHandle();
  // A made-up module handle: glyphs looked up through it would not be found, so the combo has to
  // switch to the library's resources.
  AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(0x7788000));
  Create(2);
  // Create must also hand the caller's handle back.
  EXPECT_EQ(reinterpret_cast<HINSTANCE>(0x7788000), AfxGetResourceHandle());
  AfxSetResourceHandle(before);
  EXPECT_EQ(2, combo.m_images.GetImageCount());
  IMAGEINFO info{};
  ASSERT_TRUE(combo.m_images.GetImageInfo(0, &info));
  // Glyph size at the usual scale, 15 by 13; the name's offset of 18 in the drawing tests leaves
  // room for it.
  EXPECT_EQ(15, info.rcImage.right - info.rcImage.left);
  EXPECT_EQ(13, info.rcImage.bottom - info.rcImage.top);
}

// Draws one entry onto a bitmap; the pixels.
struct EntryPicture {
  HDC dc;
  HBITMAP bmp;
  int cx = 300, cy = 17;
  EntryPicture(CFontPreviewCombo& combo, int item, UINT state, int high = 17) : cy(high) {
    dc = CreateCompatibleDC(nullptr);
    // One plane of 32 bits, so a pixel is one DWORD when read back.
    bmp = CreateBitmap(cx, cy, 1, 32, nullptr);
    SelectObject(dc, bmp);
    RECT all{0, 0, cx, cy};
    // A new bitmap has undefined contents; white gives Ink a known background to count against.
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SetBkColor(dc, RGB(255, 255, 255));
    // The request Windows would send to the owner, built by hand with the whole bitmap as the
    // entry's rectangle, so no list has to be open.
    DRAWITEMSTRUCT dis{ODT_COMBOBOX, 3001, (UINT)item, ODA_DRAWENTIRE, state, combo.m_hWnd, dc, all,
                       combo.GetItemData(item)};
    combo.DrawItem(&dis);
  }
  ~EntryPicture() {
    // The DC goes first, because a bitmap still selected into one cannot be deleted.
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  DWORD At(int x, int y) {
    int w = 0, h = 0;
    const DWORD* px = ZkBitmapPixels(bmp, &w, &h);
    // The top byte is masked off, leaving 0xRRGGBB, the reverse of a COLORREF's byte order.
    return px[y * w + x] & 0xFFFFFF;
  }
  // Pixels in columns [x0, x1) that are not the background.
  int Ink(int x0, int x1, DWORD background = 0xFFFFFF) {
    int n = 0;
    for (int y = 0; y < cy; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) != background;
    return n;
  }
};

TEST_F(FontCombo, EachEntryShowsItsGlyphAndText) {
  Create(2);
  combo.Init();
  ctrl_test::TempDir out;
  for (int i = 0; i < combo.GetCount(); ++i) {
    CString name;
    combo.GetLBText(i, name);
    SCOPED_TRACE((LPCWSTR)name);
    EntryPicture pic(combo, i, 0);
    const bool tt = (combo.GetItemData(i) & TRUETYPE_FONTTYPE) != 0;
    // The TrueType glyph has grey at its top-left, the SHX glyph none there.
    EXPECT_EQ(tt ? 0x808080u : 0xFFFFFFu, pic.At(0, 0));
    EXPECT_GT(pic.Ink(18, 18 + 40), 0);  // the name
    // Samples start after the widest name, not after this entry's own, so they line up in a
    // column.
    EXPECT_GT(pic.Ink(18 + combo.m_widestName + 2, pic.cx), 0);  // the sample
    if (i == 0) {
      EXPECT_TRUE(ZkSaveBitmapPng(pic.bmp, out.W("entry0.png")));
    }
  }
  // A selected entry is filled with the highlight colour.
  EntryPicture sel(combo, 0, ODS_SELECTED);
  const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  // Red and blue are swapped to match At. The last column is read because it should be clear of
  // text.
  EXPECT_EQ((DWORD)((GetRValue(hl) << 16) | (GetGValue(hl) << 8) | GetBValue(hl)), sel.At(sel.cx - 1, 8));
}

TEST_F(FontCombo, TheOpenListPaintsEachEntryAndAClickPicksOne) {
  Create(2, 120);
  combo.Init();
  // Makes sure that the list found below is the one this combo opens.
  EXPECT_EQ(nullptr, ::FindWindowW(L"ComboLBox", nullptr));
  combo.ShowDropDown(TRUE);
  HWND list = ::FindWindowW(L"ComboLBox", nullptr);
  ASSERT_NE(nullptr, list);
  CRect lr, cr;
  ::GetWindowRect(list, &lr);
  combo.GetWindowRect(&cr);
  EXPECT_EQ(cr.left, lr.left);
  // The list hangs directly under the combo, its left edges in line.
  EXPECT_EQ(cr.bottom, lr.top);
  EXPECT_EQ(combo.GetDroppedWidth(), lr.Width());
  HBITMAP bmp = ZkRenderWindow(list);
  int cx = 0, cy = 0;
  const DWORD* px = ZkBitmapPixels(bmp, &cx, &cy);
  ASSERT_TRUE(px);
  ctrl_test::TempDir out;
  EXPECT_TRUE(ZkSaveBitmapPng(bmp, out.W("open.png")));
  CRect client(0, 0, 0, 0);
  ::ClientToScreen(list, reinterpret_cast<POINT*>(&client));
  // The thickness of the list's border, needed to turn entry positions into picture positions.
  const CPoint o(client.left - lr.left, client.top - lr.top);
  const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  // Entry 0 is the selected one; every entry shows its glyph at its top-left.
  EXPECT_EQ((DWORD)((GetRValue(hl) << 16) | (GetGValue(hl) << 8) | GetBValue(hl)),
            px[(o.y + 8) * cx + o.x + 100] & 0xFFFFFF);
  // Stops at the last entry that fits whole: the picture's height less both borders is the client
  // height.
  for (int i = 0; i * 17 + 17 <= cy - 2 * o.y && i < combo.GetCount(); ++i) {
    const bool tt = (combo.GetItemData(i) & TRUETYPE_FONTTYPE) != 0;
    const DWORD corner = px[(o.y + i * 17) * cx + o.x] & 0xFFFFFF;
    if (tt) {
      EXPECT_EQ(0x808080u, corner) << i;
    } else {
      // Just not grey, since an SHX corner shows the background, which differs for the selected
      // entry.
      EXPECT_NE(0x808080u, corner) << i;
    }
  }
  DeleteObject(bmp);
  // A click on the fourth entry picks it and closes the list.
  ZkClick(list, 40, 3 * 17 + 8);
  // The click was at y 3 * 17 + 8 = 59, the middle of the row from 51 to 67.
  EXPECT_EQ(3, combo.GetCurSel());
  EXPECT_FALSE(combo.GetDroppedState());
  EXPECT_EQ(nullptr, ::FindWindowW(L"ComboLBox", nullptr));
}

// At twice the usual scale the glyphs are twice as large, an entry is as
// tall as its larger preview, and the name starts after the glyph.
TEST_F(FontCombo, AtTwiceTheScaleTheGlyphsAndEntriesGrowWithTheText) {
  // 192 is twice the usual 96. It has to be in force before Create, which loads the glyphs.
  ZkScreenDpiForTest twice(192);
  Create(2);
  combo.Init();
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(combo.m_images.GetSafeHandle(), &cx, &cy));
  // Twice 15 by 13.
  EXPECT_EQ(30, cx);
  EXPECT_EQ(26, cy);
  // Looks for a TrueType entry because the pixels checked below are those of its glyph.
  int tt = -1;
  for (int i = 0; i < combo.GetCount() && tt < 0; ++i)
    if (combo.GetItemData(i) & TRUETYPE_FONTTYPE) tt = i;
  ASSERT_GE(tt, 0);
  const int high = combo.GetItemHeight(tt);
  EXPECT_GE(high, cy) << "an entry holds its glyph";
  // Drawn at the entry's real height; the default of 17 would cut off a glyph 26 high.
  EntryPicture pic(combo, tt, 0, high);
  // the "TT" glyph: grey at its top left, black across its right part
  EXPECT_EQ(0x808080u, pic.At(1, 1));
  EXPECT_GT(pic.Ink(16, 26), 0) << "the glyph's right part";
  // The name's offset doubles too, from 18 to 36, and the glyph ends at 30, so these columns stay
  // white.
  EXPECT_EQ(0, pic.Ink(30, 36)) << "nothing between the glyph and the name";
  EXPECT_GT(pic.Ink(36, 36 + 80), 0) << "the name";
}

}  // namespace font_combo_test
