// The quick look driven as a user would: its settings read and written
// back, the tree's root, the keys that would close a dialog, the smallest
// layout, the preview of the current drawing and the inert context menu.
#include "vl_support.h"

#include <sys/stat.h>

#include "CShellPidl.h"
#include "DataFile.h"
#include "DlgQuickLook.h"
#include "wndzk.h"

namespace {

// Opens the quick look through its command and checks it from inside, reading the tree, the
// preview and the window's own fields directly. Open fetches the window from the module's window
// registry, while Setting goes to the settings file, so a stored value is checked apart from the
// window that wrote it. Settings have to be in the file before Open and are read back after
// WM_CLOSE, because the window takes them up when it is made and writes them when it closes. The
// temporary folder serves as start path and holds the drawings and the exported picture.
class QuickLook : public vl::Module {
 protected:
  // The cast gives null both when nothing is registered under kVlQuickLook and when the window is
  // of another class, so each test asserts the result before using it.
  CDlgQuickLook* Open() {
    Run(L"RD_QLOOK");
    return dynamic_cast<CDlgQuickLook*>(VlWindow(kVlQuickLook));
  }
  CString Setting(const wchar_t* key) {
    CString value;
    CDataFile(VlSettFile()).GetData(L"QuickLookDlg", key, CString(L"<none>"), value);
    return value;
  }
  // Follows siblings of the first root item only; the children of a folder are not collected.
  std::vector<std::wstring> RootTexts(CDlgQuickLook* dlg) {
    std::vector<std::wstring> out;
    for (HTREEITEM i = dlg->m_cTree.GetRootItem(); i; i = dlg->m_cTree.GetNextSiblingItem(i))
      out.push_back(std::wstring(dlg->m_cTree.GetItemText(i)));
    return out;
  }
  // Converted to the dialog's client coordinates, so rectangles taken at different times compare
  // equal even if the dialog has moved on the screen.
  CRect PreviewRect(CDlgQuickLook* dlg) {
    CRect r;
    dlg->m_cPreview.GetWindowRect(&r);
    dlg->ScreenToClient(&r);
    return r;
  }
  void ClientSize(CDlgQuickLook* dlg, int cx, int cy) {
    CRect w, c;
    dlg->GetWindowRect(&w);
    dlg->GetClientRect(&c);
    // SetWindowPos takes the outer size, so the frame is added to the wanted client size: with an
    // outer size of 516 x 339 around a client area of 500 x 300, asking for 900 x 600 sets 916 x
    // 639.
    dlg->SetWindowPos(nullptr, 0, 0, cx + w.Width() - c.Width(), cy + w.Height() - c.Height(),
                      SWP_NOMOVE | SWP_NOZORDER);
    // the resizing base keeps its own smallest track size: told directly
    dlg->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, cy));
  }
  TempDir files;
};

TEST_F(QuickLook, WithoutSettingsTheDesktopIsTheRootAndBothSwitchesAreOn) {
  CDlgQuickLook* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(1, dlg->m_bColor);
  EXPECT_EQ(1, dlg->m_nWOrB);
  EXPECT_EQ(0, dlg->m_cPreview.m_nColourMode);
  HTREEITEM root = dlg->m_cTree.GetRootItem();
  ASSERT_NE(nullptr, root);
  EXPECT_TRUE(dlg->m_cTree.GetItemIDList(root).IsRoot());
  EXPECT_TRUE(dlg->m_cPreview.m_ImageSetup.IsEmpty());  // nothing named yet
  EXPECT_EQ(1, (int)dlg->SendMessage(0x7101));
  // the same window comes back
  EXPECT_EQ(dlg, Open());
}

TEST_F(QuickLook, TheStoredSettingsComeBackAndAreWrittenOnClose) {
  mkdir((files.path + "/sub").c_str(), 0755);
  // An empty file is enough here, since the tree is expected to list a drawing without its content
  // being readable.
  writeText(files.path + "/a.dwg", "");
  writeText(files.path + "/notes.txt", "");
  struct Case {
    int color, back, mode;
  } cases[] = {{1, 1, 0}, {1, 0, 1}, {0, 1, 2}, {0, 0, 3}};
  // The expected mode is 2 for bColor off plus 1 for nWOrB off: {0, 1} gives 2 and {0, 0} gives 3.
  // Each pass must close its window, because Open returns a window that is still there and the new
  // settings would go unread.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CDataFile settings(VlSettFile());
    settings.SetData(L"QuickLookDlg", L"bColor", c.color);
    settings.SetData(L"QuickLookDlg", L"nWOrB", c.back);
    settings.SetData(L"QuickLookDlg", L"sStartPath", CString(files.path.c_str()));
    CDlgQuickLook* dlg = Open();
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(c.mode, dlg->m_cPreview.m_nColourMode);
    // the folder's content at the root: folders and drawings only
    const std::vector<std::wstring> roots = RootTexts(dlg);
    EXPECT_NE(roots.end(), std::find(roots.begin(), roots.end(), L"sub"));
    // The shell may show a file name without its extension, so both forms count as found.
    EXPECT_TRUE(std::find(roots.begin(), roots.end(), L"a.dwg") != roots.end() ||
                std::find(roots.begin(), roots.end(), L"a") != roots.end());
    EXPECT_EQ(roots.end(), std::find(roots.begin(), roots.end(), L"notes.txt"));
    // written back on close, as they are then
    dlg->m_sStartPath = L"elsewhere";
    // The start path was changed in the member after loading, so finding "elsewhere" in the file
    // shows that closing writes the current members and not the values read at the start.
    dlg->SendMessage(WM_CLOSE);
    EXPECT_EQ(nullptr, VlWindow(kVlQuickLook));
    EXPECT_EQ(CString(std::to_wstring(c.color).c_str()), Setting(L"bColor"));
    EXPECT_EQ(CString(std::to_wstring(c.back).c_str()), Setting(L"nWOrB"));
    EXPECT_EQ(CString(L"elsewhere"), Setting(L"sStartPath"));
  }
}

TEST_F(QuickLook, EscAndEnterKeepTheWindowAndTheContextMenuDoesNothing) {
  CDlgQuickLook* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  for (UINT key : {VK_ESCAPE, VK_RETURN}) {
    // The focus goes back to the tree before each key, so both keys start from the same control.
    dlg->m_cTree.SetFocus();
    ZkPressKey(key);
    ASSERT_EQ(dlg, VlWindow(kVlQuickLook));
    EXPECT_TRUE(dlg->IsWindowVisible());
  }
  CZkUiScript ui;
  // The answer is scripted before the click that brings up the menu. The single "menu" entry in
  // the log proves that the menu appeared, so the unchanged window is not just the result of a
  // click that missed.
  ui.MenuAnswer(32815);
  ZkClickWindow(dlg->m_cPreview.GetSafeHwnd(), ZkRight);
  ASSERT_EQ(1u, ui.m_log.size());
  EXPECT_EQ(CString(L"menu"), ui.m_log[0]);
  EXPECT_EQ(dlg, VlWindow(kVlQuickLook));
}

TEST_F(QuickLook, BelowTheSmallestSizeTheLayoutStays) {
  CDlgQuickLook* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  ClientSize(dlg, CDlgQuickLook::kMinWidth, CDlgQuickLook::kMinHeight);
  const CRect smallest = PreviewRect(dlg);
  ClientSize(dlg, 120, 40);
  EXPECT_EQ(smallest, PreviewRect(dlg));
  // Without this growth check, a layout that never moves its preview would pass the equality
  // above.
  ClientSize(dlg, 900, 600);
  EXPECT_GT(PreviewRect(dlg).Width(), smallest.Width());
}

TEST_F(QuickLook, TheCurrentDrawingIsPreviewedAndAnUnreadableOneLeavesItEmpty) {
  // a drawing of a few lines
  {
    // The inner block ends the database's life before the quick look opens the saved file.
    AcDbDatabase drawing;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(ms, drawing.modelSpaceId(), AcDb::kForWrite));
    for (int i = 0; i < 5; i++) {
      // Appending hands the line to the database, so it is closed and not deleted. The lines run
      // from (0, 0)-(100, 5) up to (0, 40)-(100, 45).
      auto* l = new AcDbLine(AcGePoint3d(0, i * 10, 0), AcGePoint3d(100, i * 10 + 5, 0));
      ms->appendAcDbEntity(l);
      l->close();
    }
    ms->close();
    ASSERT_EQ(Acad::eOk, drawing.saveAs(CString((files.path + "/lines.dwg").c_str()), false));
  }
  writeText(files.path + "/broken.dwg", "not a drawing");
  CDlgQuickLook* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  // Names the drawing directly instead of selecting it in the tree, so only the preview is
  // exercised.
  dlg->m_sCurDwg = CString((files.path + "/lines.dwg").c_str());
  dlg->RefreshPreview(TRUE);
  EXPECT_FALSE(dlg->m_cPreview.m_ImageSetup.IsEmpty());
  const std::string png = files.path + "/preview.png";
  ASSERT_TRUE(dlg->m_cPreview.SavePng(CString(png.c_str())));
  std::string seen;
  // The script takes the top left pixel as background and counts the pixels that differ from it,
  // so the check does not depend on the background colour in use.
  runPython("from PIL import Image\nim = Image.open('" + png +
                "').convert('RGB')\nbg = im.getpixel((0, 0))\n"
                "print('drawn', sum(1 for p in im.getdata() if p != bg))\n",
            seen);
  ASSERT_NE(std::string::npos, seen.find("drawn ")) << seen;
  // The offset 6 is the length of "drawn ", and stoi stops at the line's end.
  EXPECT_GT(std::stoi(seen.substr(seen.find("drawn ") + 6)), 100) << seen;
  dlg->m_sCurDwg = CString((files.path + "/broken.dwg").c_str());
  dlg->RefreshPreview(TRUE);
  // The preview still held the lines of the first drawing, so being empty now means the failed
  // load cleared them.
  EXPECT_TRUE(dlg->m_cPreview.m_ImageSetup.IsEmpty());
}

}  // namespace
