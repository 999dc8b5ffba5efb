// The drawing library's list of drawings.
#include "ViewBmp.h"

#include <ctllayout.h>
#include <wndzk.h>
#include <zkwin.h>

#include <algorithm>
#include <vector>

#include "FrameLib.h"
#include "LibFiles.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "ViewsResources.h"
#include "ViewLibLeft.h"

// Lists the .dwg files of the folder selected in the left pane and carries out the commands on
// them. FormatList is the centre: it rebuilds the images and items, and deleting and pasting end
// by calling it. A selection change stores the drawing's name and path in two static strings and
// updates the frame's preview; Choose stores them too and hides the library. Cut and copy only
// remember a source path for a later paste. AddBmp and AddWmf stand apart and turn packed bitmaps
// in memory into entries of the image list.
IMPLEMENT_DYNCREATE(CViewBmp, CListView)

BEGIN_MESSAGE_MAP(CViewBmp, CListView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CONTEXTMENU()
  ON_NOTIFY_REFLECT(NM_DBLCLK, &CViewBmp::OnDblclk)
  ON_NOTIFY_REFLECT(LVN_ENDLABELEDITW, &CViewBmp::OnEndlabeledit)
  ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, &CViewBmp::OnItemchanged)
  ON_COMMAND(CViewBmp::ID_BMP_INSERT, &CViewBmp::OnInsert)
  ON_COMMAND(CViewBmp::ID_BMP_DEL, &CViewBmp::OnDel)
  ON_COMMAND(CViewBmp::ID_BMP_REPLACE, &CViewBmp::OnReplace)
  ON_COMMAND(CViewBmp::ID_BMP_RENAME, &CViewBmp::OnRename)
  ON_COMMAND(CViewBmp::ID_BMP_CUT, &CViewBmp::OnCut)
  ON_COMMAND(CViewBmp::ID_BMP_COPY, &CViewBmp::OnCopy)
  ON_COMMAND(CViewBmp::ID_BMP_PASTE, &CViewBmp::OnPaste)
  ON_COMMAND(CViewBmp::ID_BMP_SELALL, &CViewBmp::OnSelAll)
  ON_COMMAND(CViewBmp::ID_BMP_SELINVERT, &CViewBmp::OnSelInver)
  ON_UPDATE_COMMAND_UI(CViewBmp::ID_BMP_PROPERTY, &CViewBmp::OnUpdateProperty)
END_MESSAGE_MAP()

CString CViewBmp::m_strPathCurDwg;
// Static, so shared by all views of this class. The path string beside it holds a full file path
// after a selection or choice, but only the folder after a delete or paste.
CString CViewBmp::m_strFileCurDwg;

namespace {

const wchar_t* const kExt = L".dwg";

// Menu 472 and bitmap 470: a light sheet with a frame, the picture of a
// drawing whose own is not read.
struct ListResources {
  ListResources() {
    ZkMenuTemplate m;
    m.nID = CViewBmp::IDR_MENU;
    ZkMenuItem popup{L"图形", 0, MF_POPUP, {}};
    popup.sub = {{L"调用(&E)", CViewBmp::ID_BMP_INSERT, 0, {}},
                 {L"删除(&D)", CViewBmp::ID_BMP_DEL, 0, {}},
                 {L"替换(&R)", CViewBmp::ID_BMP_REPLACE, 0, {}},
                 {L"重命名(&M)", CViewBmp::ID_BMP_RENAME, 0, {}},
                 {L"", 0, MF_SEPARATOR, {}},
                 {L"剪切(&I)", CViewBmp::ID_BMP_CUT, 0, {}},
                 {L"复制(&C)", CViewBmp::ID_BMP_COPY, 0, {}},
                 {L"粘贴(&P)", CViewBmp::ID_BMP_PASTE, 0, {}},
                 {L"", 0, MF_SEPARATOR, {}},
                 {L"属性(&A)", CViewBmp::ID_BMP_PROPERTY, MF_GRAYED, {}}};
    m.items.push_back(popup);
    AfxRegisterMenu(ViewsInstance(), m);
    const int cx = CViewBmp::THUMB_CX, cy = CViewBmp::THUMB_CY;
    std::vector<DWORD> px((size_t)cx * cy, 0xF0F0F0);
    // Row 0 and the last row in one pass; the next loop does the same for the left and right
    // columns.
    for (int x = 0; x < cx; ++x) px[(size_t)x] = px[(size_t)(cy - 1) * cx + x] = 0x808080;
    for (int y = 0; y < cy; ++y) px[(size_t)y * cx] = px[(size_t)y * cx + cx - 1] = 0x808080;
    AfxRegisterBitmap(ViewsInstance(), CViewBmp::IDB_PLACEHOLDER, cx, cy, px.data());
  }
};
// Its constructor registers the menu and bitmap during static initialisation, before a view can
// ask for them.
const ListResources g_listResources;

// Gives 0x00RRGGBB, the layout of 32-bit bitmap pixels, so pure red is 0xFF0000. The RGB macro has
// red and blue the other way round.
DWORD Rgb(const RGBQUAD& q) { return ((DWORD)q.rgbRed << 16) | ((DWORD)q.rgbGreen << 8) | q.rgbBlue; }

// Where the pixels of a packed bitmap start and how its rows lie; false when
// the header does not fit the memory or the pixels run past it.
struct DibLayout {
  int cx = 0, cy = 0;
  bool bottomUp = true;
  // stride is the bytes per row, bits the offset of the pixels from the start of the header, and
  // colours the number of palette entries.
  size_t stride = 0, bits = 0, colours = 0;
};
bool Layout(const BITMAPINFOHEADER* h, size_t nSize, int bpp, DibLayout& out) {
  // The size test comes first, because the header fields may be read only once the memory is known
  // to hold them.
  if (!h || nSize < sizeof(BITMAPINFOHEADER) || h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > nSize) return false;
  if (h->biBitCount != bpp || h->biCompression != BI_RGB || h->biWidth <= 0 || h->biHeight == 0) return false;
  // The lower limit also keeps the negation below from overflowing for the smallest LONG.
  if (h->biWidth > 32768 || h->biHeight > 32768 || h->biHeight < -32768) return false;
  out.cx = h->biWidth;
  out.cy = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  out.bottomUp = h->biHeight > 0;
  if (bpp <= 8) {
    // A count of 0 stands for the full palette, which is 256 entries at 8 bits.
    out.colours = h->biClrUsed ? h->biClrUsed : (1u << bpp);
    if (out.colours > (1u << bpp)) return false;
  } else {
    out.colours = h->biClrUsed;  // an optional table before the pixels
    if (out.colours > 256) return false;
  }
  // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, which makes 16 bytes.
  out.stride = (((size_t)out.cx * bpp + 31) / 32) * 4;
  // With a 40-byte header and 256 colours the pixels start at 40 + 1024 = 1064.
  out.bits = h->biSize + out.colours * sizeof(RGBQUAD);
  // The first test keeps the subtraction in the second from wrapping below zero.
  return out.bits <= nSize && out.stride * out.cy <= nSize - out.bits;
}

}  // namespace

CViewBmp::CViewBmp() : m_bThumbnail(1), m_pFrame(NULL) {
  // Created without a mask, which is why images are added with a NULL mask elsewhere.
  m_ImageList.Create(THUMB_CX, THUMB_CY, ILC_COLOR16, 0, 0);
  m_ImageList.SetBkColor(RGB(0, 0, 0));
}

CViewBmp::~CViewBmp() { m_ImageList.DeleteImageList(); }

int CViewBmp::OnCreate(LPCREATESTRUCT lpcs) {
  if (CListView::OnCreate(lpcs) == -1) return -1;
  GetListCtrl().SetImageList(&m_ImageList, LVSIL_NORMAL);
  // Without LVS_EDITLABELS the rename command could not open a label for editing;
  // LVS_SHOWSELALWAYS keeps the selection visible while another pane has the focus.
  ModifyStyle(0, LVS_EDITLABELS | LVS_SHOWSELALWAYS);
  return 0;
}

void CViewBmp::OnSize(UINT nType, int cx, int cy) {
  CListView::OnSize(nType, cx, cy);
  // Lays the icons out again for the new width.
  GetListCtrl().Arrange(LVA_ALIGNTOP);
}

// Falls back on the folder last listed when there is no frame or left pane to ask.
CString CViewBmp::TreeFolder() {
  if (m_pFrame && m_pFrame->GetViewLeft()) return m_pFrame->GetViewLeft()->GetCurSelPath();
  return m_strFolder;
}

// With several items selected this is the first one, so the commands built on it act on a single
// drawing.
CString CViewBmp::SelectedName() {
  const int i = GetListCtrl().GetNextItem(-1, LVNI_SELECTED);
  return i >= 0 ? GetListCtrl().GetItemText(i, 0) : CString();
}

void CViewBmp::FormatList() {
  if (m_pFrame && m_pFrame->GetViewLeft()) FormatList(m_pFrame->GetViewLeft()->GetCurSelPath());
}

// path may be a folder or a drawing. For a drawing its folder is listed and the drawing itself
// selected; for a folder no item matches and nothing is selected.
void CViewBmp::FormatList(CString path) {
  CListCtrl& list = GetListCtrl();
  const CString select = path;
  CString folder = path;
  if (CStringOpr::IsFile(path, kExt)) folder = CLibFiles::Join(CLibFiles::FolderOf(path, kExt), CString());
  // FolderOf takes a file path, so a made-up file name is appended to get the folder out of it.
  m_strFolder = CLibFiles::FolderOf(folder + L"x" + kExt, kExt);
  m_ImageList.SetImageCount(0);
  if (!m_bThumbnail) {
    HICON icon = STDGlobeInfo()->GetCompanyIcon(-1);
    // Added twice because items use image index 1 when thumbnails are off.
    m_ImageList.Add(icon);
    m_ImageList.Add(icon);
  }
  list.DeleteAllItems();
  CArray<CLibFile> files;
  CLibFiles::List(folder, kExt, files);
  const bool report = (GetStyle() & LVS_TYPEMASK) == LVS_REPORT;
  int chosen = -1, placeholder = -1;
  CString wanted = select;
  // File names ignore case, so both sides are compared in upper case.
  wanted.MakeUpper();
  list.SetRedraw(FALSE);
  for (INT_PTR n = 0; n < files.GetSize(); ++n) {
    const CLibFile& f = files[n];
    int image = 1;
    if (m_bThumbnail) {
      // One entry per drawing, all showing the one placeholder's pixels.
      if (placeholder < 0) {
        CBitmap bmp;
        // LoadBitmap searches the current resource module, so the one that holds the placeholder
        // is set for this call and the previous one put back.
        HINSTANCE saved = AfxGetResourceHandle();
        AfxSetResourceHandle(ViewsInstance());
        bmp.LoadBitmap(IDB_PLACEHOLDER);
        AfxSetResourceHandle(saved);
        // If the image cannot be added, placeholder stays negative and the next file tries again.
        image = placeholder = m_ImageList.Add(&bmp, (CBitmap*)NULL);
      } else {
        image = ZkImageListAddShared(m_ImageList.GetSafeHandle(), placeholder);
      }
    }
    const int item = CLibFiles::InsertItem(list, (int)n, f, image, report);
    CString full = f.strPath;
    full.MakeUpper();
    if (full == wanted) chosen = item;
  }
  list.SetRedraw(TRUE);
  if (chosen >= 0) {
    // The state change sends LVN_ITEMCHANGED, so OnItemchanged also brings the preview up to date.
    list.SetItemState(chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.EnsureVisible(chosen, FALSE);
  }
  list.Invalidate();
}

void CViewBmp::DeleteAllItems() { GetListCtrl().DeleteAllItems(); }

void CViewBmp::OnItemchanged(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  m_strFileCurDwg = SelectedName();
  m_strPathCurDwg = CLibFiles::Join(TreeFolder(), m_strFileCurDwg);
  // The notification arrives for every state change, also when an item loses its selection; the
  // comparison avoids loading the same preview again.
  if (m_pFrame && m_strPathCurDwg != m_pFrame->GetPreviewFile()) {
    m_pFrame->UpdatePreview(m_strPathCurDwg);
    if (GetSafeHwnd()) {
      SetActiveWindow();
      // Returns the focus to the list, so that the arrow keys keep moving through the drawings.
      SetFocus();
    }
  }
}

void CViewBmp::Choose() {
  const CString name = SelectedName();
  if (name.IsEmpty()) return;
  m_strFileCurDwg = name;
  m_strPathCurDwg = CLibFiles::Join(TreeFolder(), name);
  // Called after both strings are set, so whatever hiding sets off finds the choice in place.
  if (m_pFrame) m_pFrame->HideLib();
}

void CViewBmp::OnInsert() { Choose(); }

void CViewBmp::OnReplace() { Choose(); }

void CViewBmp::OnDblclk(NMHDR*, LRESULT* pResult) {
  OnInsert();
  *pResult = 0;
}

void CViewBmp::OnRename() {
  const int i = GetListCtrl().GetNextItem(-1, LVNI_SELECTED);
  // Only opens the label; the file is renamed in OnEndlabeledit once editing ends.
  if (i >= 0) GetListCtrl().EditLabel(i);
}

void CViewBmp::OnEndlabeledit(NMHDR* pNMHDR, LRESULT* pResult) {
  NMLVDISPINFO* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  *pResult = FALSE;
  if (!info->item.pszText) return;  // cancelled
  // The item still holds its old text here, since the list takes the new one only after this
  // handler returns TRUE.
  const CString oldName = GetListCtrl().GetItemText(info->item.iItem, 0);
  // A name with a separator, "..", a character file names cannot hold or
  // the name of another file is refused: the item keeps its name.
  if (CLibFiles::Rename(TreeFolder(), oldName, info->item.pszText)) *pResult = TRUE;
}

void CViewBmp::OnDel() {
  const CString name = SelectedName();
  if (name.IsEmpty()) return;
  m_strFileCurDwg = name;
  m_strPathCurDwg = CLibFiles::Join(TreeFolder(), CString());
  // The name is appended directly, so the folder from Join has to end in a separator. The list is
  // rebuilt whatever the outcome of the question.
  CLibFiles::DeleteAsked(m_strPathCurDwg + m_strFileCurDwg, this);
  FormatList(m_strPathCurDwg);
}

void CViewBmp::OnCopy() {
  const CString name = SelectedName();
  if (name.IsEmpty()) return;
  m_strPathCurDwg = CLibFiles::Join(TreeFolder(), name);
  m_strCopyFile = m_strPathCurDwg;
  // Copy and cut each clear the other's path, so at most one source is pending.
  m_strCutFile.Empty();
}

void CViewBmp::OnCut() {
  const CString name = SelectedName();
  if (name.IsEmpty()) return;
  m_strPathCurDwg = CLibFiles::Join(TreeFolder(), name);
  m_strCopyFile.Empty();
  m_strCutFile = m_strPathCurDwg;
}

void CViewBmp::OnPaste() {
  m_strFileCurDwg = SelectedName();
  m_strPathCurDwg = CLibFiles::Join(TreeFolder(), CString());
  m_strPasteTarget = m_strPathCurDwg + m_strFileCurDwg;
  const CString source = !m_strCutFile.IsEmpty() ? m_strCutFile : m_strCopyFile;
  if (!source.IsEmpty()) {
    // With nothing selected the file keeps its name in the current folder: door.dwg lands there as
    // door.dwg. With wall.dwg selected, wall.dwg is the target instead.
    if (m_strFileCurDwg.IsEmpty()) m_strPasteTarget += CLibFiles::NameOf(source);
    const BOOL move = !m_strCutFile.IsEmpty();
    const int done = CLibFiles::Paste(source, m_strPasteTarget, move, this);
    // A cut that failed stays pending and can be pasted again; a copied source is kept for further
    // pastes.
    if (move && (done == CLibFiles::PASTE_DONE || done == CLibFiles::PASTE_SAME)) m_strCutFile.Empty();
  }
  FormatList(m_strPathCurDwg);
}

void CViewBmp::OnSelAll() {
  CListCtrl& list = GetListCtrl();
  for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
}

// Flips the selection bit alone and leaves the focus where it is: with items 0 and 2 of four
// selected, 1 and 3 are selected afterwards.
void CViewBmp::OnSelInver() {
  CListCtrl& list = GetListCtrl();
  for (int i = 0; i < list.GetItemCount(); ++i)
    list.SetItemState(i, list.GetItemState(i, LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
}

void CViewBmp::OnUpdateProperty(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }

void CViewBmp::OnContextMenu(CWnd*, CPoint point) {
  TrackViewsMenu(this, IDR_MENU, point, TPM_LEFTALIGN | TPM_RIGHTBUTTON);
}

// Takes uncompressed 24-bit or 32-bit packed bitmaps and returns the image index, or -1 for other
// input. The pixels are rewritten as top-down 32-bit rows, which need no padding.
int CViewBmp::AddBmp(const void* pMemory, size_t nSize) {
  const BITMAPINFOHEADER* pDib = static_cast<const BITMAPINFOHEADER*>(pMemory);
  DibLayout l;
  const int bpp = pDib && nSize >= sizeof(BITMAPINFOHEADER) ? pDib->biBitCount : 0;
  if ((bpp != 24 && bpp != 32) || !Layout(pDib, nSize, bpp, l)) return -1;
  const BYTE* bits = reinterpret_cast<const BYTE*>(pDib) + l.bits;
  std::vector<DWORD> px((size_t)l.cx * l.cy);
  for (int y = 0; y < l.cy; ++y) {
    // Bottom-up bitmaps store the last row first: with 4 rows, output row 0 comes from stored row
    // 3.
    const BYTE* row = bits + l.stride * (size_t)(l.bottomUp ? l.cy - 1 - y : y);
    for (int x = 0; x < l.cx; ++x) {
      const BYTE* p = row + (size_t)x * (bpp / 8);
      // Stored as blue, green, red; a fourth byte is ignored.
      px[(size_t)y * l.cx + x] = ((DWORD)p[2] << 16) | ((DWORD)p[1] << 8) | p[0];
    }
  }
  HBITMAP bmp = CreateBitmap(l.cx, l.cy, 1, 32, px.data());
  if (!bmp) return -1;
  const int i = AddBmp(bmp);
  // The image list keeps its own copy, so the bitmap is freed here even if adding failed.
  DeleteObject(bmp);
  return i;
}

int CViewBmp::AddBmp(HBITMAP hBitmap) {
  if (!hBitmap) return -1;
  // The number of images follows from the bitmap's width: one twice THUMB_CX wide adds two, and
  // the index of the first is returned.
  return ImageList_Add(m_ImageList.GetSafeHandle(), hBitmap, NULL);
}

// Takes 8-bit packed bitmaps with a palette, not metafile records, and returns the image index or
// -1.
int CViewBmp::AddWmf(const void* pMemory, size_t nSize) {
  const BITMAPINFOHEADER* pDib = static_cast<const BITMAPINFOHEADER*>(pMemory);
  DibLayout l;
  if (!Layout(pDib, nSize, 8, l)) return -1;
  // The palette follows the header directly, so its place depends on biSize and not on a fixed
  // header size.
  const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(pDib) + pDib->biSize);
  const BYTE* bits = reinterpret_cast<const BYTE*>(pDib) + l.bits;
  std::vector<DWORD> px((size_t)l.cx * l.cy);
  for (int y = 0; y < l.cy; ++y) {
    // rows are padded to four bytes, as bitmap rows are
    const BYTE* row = bits + l.stride * (size_t)(l.bottomUp ? l.cy - 1 - y : y);
    for (int x = 0; x < l.cx; ++x) {
      const BYTE k = row[x];
      DWORD c;
      // Indexes 0, 225 and 255 get fixed black or white whatever the palette says. Others are
      // looked up, and an index past a short palette becomes black: with 16 colours, index 20
      // does.
      if (k == 0) c = 0;
      else if (k == 255 || k == 225) c = 0xFFFFFF;
      else c = k < l.colours ? Rgb(palette[k]) : 0;
      px[(size_t)y * l.cx + x] = c;
    }
  }
  HBITMAP bmp = CreateBitmap(l.cx, l.cy, 1, 32, px.data());
  if (!bmp) {
    AfxMessageBox(L"\nERR_CreateBmp");
    return -1;
  }
  const int i = AddBmp(bmp);
  DeleteObject(bmp);
  return i;
}
