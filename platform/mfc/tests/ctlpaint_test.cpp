// Default painting of controls, owner drawing, and the print dialogs.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>
#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dc_fixture.h"
#include "zktext.h"
#include "test_folder.h"

namespace {

// Renders controls, dialogs and views into bitmaps and checks the result in two ways: by the
// pixels of the bitmap ZkRenderWindow returns, and by the drawing records a device context keeps
// once recording is switched on. Many tests build a dialog from an in-memory template, set the
// controls' state, render, and then look up records by window handle or probe single points. A
// rendering starts at the window's outer corner, so client points go through InDialog or
// InRendering before a pixel is read. The other tests drive print dialogs with prepared answers,
// or draw image lists, icons and rich text directly into a device context.
enum { IDD_PAINT = 4100, IDC_EDIT = 101, IDC_COMBO, IDC_LIST, IDC_CHECK, IDC_LABEL, IDC_OWNER };

// A control's client rectangle in the coordinates of its dialog's window.
RECT InDialog(HWND dlg, HWND ctl) {
  // The client rectangle starts at 0,0, so shifting it by the screen position of the client origin
  // less the window's corner places it in the rendering. With a client origin at screen 110,140
  // and a window at 100,100, the rectangle begins at 10,40.
  RECT c, w;
  GetClientRect(ctl, &c);
  POINT o{0, 0};
  ClientToScreen(ctl, &o);
  GetWindowRect(dlg, &w);
  OffsetRect(&c, o.x - w.left, o.y - w.top);
  return c;
}

// A dialog that draws its list box items itself. It keeps a copy of each draw request, so a test
// can compare the requests with the list box's own item rectangles after the painting is over.
class COwnerDlg : public CDialog {
 public:
  // Copies, because the structure behind the message's pointer is good only while the message is
  // handled. The handles inside a copy, such as hDC, are not to be drawn with later.
  std::vector<DRAWITEMSTRUCT> drawn;
  afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
    drawn.push_back(*dis);
    CDC* dc = CDC::FromHandle(dis->hDC);
    // The fill shows the selection state as a plain colour: blue for a selected item, green for
    // another. A test can then read the state from one pixel anywhere in the item.
    dc->FillSolidRect(&dis->rcItem, (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(0, 255, 0));
  }
  // The item height in pixels, asked for because the list box has LBS_OWNERDRAWFIXED. The test
  // reads the heights back through GetItemRect, so it doesn't depend on the 20.
  afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT mis) { mis->itemHeight = 20; }
  DECLARE_MESSAGE_MAP()
};
// The map routes WM_DRAWITEM and WM_MEASUREITEM to the two handlers. Without its entries the
// methods would compile but not be called.
BEGIN_MESSAGE_MAP(COwnerDlg, CDialog)
  ON_WM_DRAWITEM()
  ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

class ControlPaint : public ::testing::Test {
 protected:
  // Chosen before a test creates its windows, since text extents and glyph pixels are compared and
  // both depend on the font.
  void SetUp() override { ZkUseTestFonts(); }
};

}  // namespace

// Checks one dialog from two sides: the records say which control drew which text or mark, and the
// label's pixels are compared with the same text drawn straight by the text engine.
TEST_F(ControlPaint, DialogControlsRecordWhatTheyDraw) {
  ZkDlgTemplate t(IDD_PAINT, L"Paint", 0, 0, 220, 150);
  t.EditText(IDC_EDIT, 10, 10, 100, 14);
  t.ComboBox(IDC_COMBO, 10, 30, 100, 60);
  t.Control(L"", IDC_LIST, L"SysListView32", LVS_REPORT | WS_BORDER | WS_VISIBLE, 10, 50, 150, 50);
  t.AutoCheckBox(L"Keep", IDC_CHECK, 120, 10, 60, 12);
  t.LText(L"\u56FE\u5C42\u540D\u79F0", IDC_LABEL, 120, 30, 80, 12);
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
  HWND d = dlg.m_hWnd;
  SetDlgItemTextW(d, IDC_EDIT, L"Layer 1");
  CComboBox* combo = (CComboBox*)dlg.GetDlgItem(IDC_COMBO);
  combo->AddString(L"Red");
  combo->AddString(L"Blue");
  // Index 1 is "Blue", the second string added, so the text check further down tells the chosen
  // item from the first one.
  combo->SetCurSel(1);
  CListCtrl* list = (CListCtrl*)dlg.GetDlgItem(IDC_LIST);
  list->InsertColumn(0, L"Name", LVCFMT_LEFT, 80);
  list->InsertItem(0, L"Wall");
  CheckDlgButton(d, IDC_CHECK, BST_CHECKED);

  HDC rec = CreateCompatibleDC(nullptr);
  // Recording has to be on before the rendering, and the records are fetched before the device
  // context is deleted.
  ZkDcSetRecording(rec, TRUE);
  HBITMAP bmp = ZkRenderWindow(d, rec);
  ASSERT_TRUE(bmp);
  std::vector<ZkDcRecord> recs = ZkDcRecords(rec);
  DeleteDC(rec);
  // Gives the first record of that window and operation, or null. The pointer leads into recs, so
  // recs must stay unchanged for as long as the results are in use.
  auto find = [&](HWND h, const wchar_t* op) -> const ZkDcRecord* {
    for (auto& r : recs)
      if (r.hWnd == h && r.op == op) return &r;
    return nullptr;
  };
  HWND edit = GetDlgItem(d, IDC_EDIT), check = GetDlgItem(d, IDC_CHECK), label = GetDlgItem(d, IDC_LABEL);
  const ZkDcRecord* et = find(edit, L"ExtTextOut");
  ASSERT_TRUE(et);
  EXPECT_EQ(et->text, L"Layer 1");
  RECT ec = InDialog(d, edit);
  ASSERT_FALSE(et->points.empty());
  EXPECT_GE(et->points[0].x, ec.left);
  EXPECT_LE(et->points[0].x, ec.left + 3);  // at the edit's origin, less its margin
  EXPECT_GE(et->points[0].y, ec.top);
  const ZkDcRecord* mark = find(check, L"DrawFrameControl");
  ASSERT_TRUE(mark);
  EXPECT_TRUE(mark->flags & DFCS_CHECKED);
  // The record packs two values: the DFC_ type in the high word and the DFCS_ state in the low
  // word. That is why the state is tested as a bit and the type after a shift by 16.
  EXPECT_EQ(mark->flags >> 16, (UINT)DFC_BUTTON);
  const ZkDcRecord* ct = find(GetDlgItem(d, IDC_COMBO), L"ExtTextOut");
  ASSERT_TRUE(ct);
  EXPECT_EQ(ct->text, L"Blue");
  bool wall = false;
  // Looks at the text of any operation, not at one named call, and accepts a record that merely
  // contains the word. The check doesn't depend on how the list writes its cells.
  for (auto& r : recs) wall |= r.hWnd == list->m_hWnd && r.text.find(L"Wall") != std::wstring::npos;
  EXPECT_TRUE(wall);
  // the label: its ink inside its text extent, and as the text engine draws it
  const ZkDcRecord* lt = find(label, L"DrawText");
  ASSERT_TRUE(lt);
  RECT lc = InDialog(d, label);
  CClientDC ldc(CWnd::FromHandle(label));
  ldc.SelectObject(CWnd::FromHandle(label)->GetFont());
  CSize ext = ldc.GetTextExtent(L"\u56FE\u5C42\u540D\u79F0", 4);
  // A pixel that differs at all from the face colour counts as ink, so softened glyph edges count
  // too. One extra column to the right of the measured extent is allowed for, and no extra row.
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  int inked = 0;
  for (int y = lc.top; y < lc.bottom; ++y)
    for (int x = lc.left; x < lc.right; ++x)
      if (At(bmp, x, y) != face) {
        ++inked;
        EXPECT_LT(x, lc.left + ext.cx + 1);
        EXPECT_LT(y, lc.top + ext.cy);
      }
  // Rules out an empty label, which would pass the bounds checks above without having drawn
  // anything. It also keeps the tolerance below from falling to zero: 21 inked pixels still allow
  // 2 to differ.
  EXPECT_GT(inked, 20);
  TEXTMETRIC tm;
  ldc.GetTextMetrics(&tm);
  int cx = lc.right - lc.left, cy = lc.bottom - lc.top;
  // The reference has the size of the label's client area, is filled with the same face colour and
  // gets black text, so it can be compared with the rendering pixel by pixel.
  cairo_surface_t* ref = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cx, cy);
  cairo_t* cr = cairo_create(ref);
  cairo_set_source_rgb(cr, GetRValue(face) / 255.0, GetGValue(face) / 255.0, GetBValue(face) / 255.0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  zktext::FontSpec spec;
  spec.face = lt->face;
  // The em size is the character height without its internal leading. A cell of 16 with 3 of
  // leading gives an em of 13.
  spec.em = tm.tmHeight - tm.tmInternalLeading;
  zktext::FontMetrics fm;
  ASSERT_TRUE(zktext::MeasureFont(spec, fm, L"\u56FE\u5C42\u540D\u79F0"));
  // The y argument is tmAscent, the distance from the top of the cell to the baseline, which
  // places the text as if its cell began at the top of the label.
  zktext::DrawTrueType(cr, lt->face, L"\u56FE\u5C42\u540D\u79F0", 0, tm.tmAscent, fm.capHeight, 1.0, 0);
  cairo_surface_flush(ref);
  const DWORD* px = (const DWORD*)cairo_image_surface_get_data(ref);
  // Cairo gives its stride in bytes, while px steps over 4-byte pixels, hence the division.
  int stride = cairo_image_surface_get_stride(ref) / 4, differ = 0;
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      DWORD v = px[y * stride + x] & 0xFFFFFF;
      // Cairo's pixel is 0x00RRGGBB and a COLORREF is 0x00BBGGRR, so the channels are taken apart
      // and put together again. A red 0xFF0000 becomes 0x0000FF before it is compared.
      COLORREF c = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
      differ += c != At(bmp, lc.left + x, lc.top + y);
    }
  // The limit grows with the amount of ink, not with the area: of 200 inked pixels, 20 may differ.
  // Counting against the whole label would let a missing glyph pass among the many background
  // pixels.
  EXPECT_LE(differ, inked / 10);
  cairo_destroy(cr);
  cairo_surface_destroy(ref);
  DeleteObject(bmp);
  const ZkTestFolder temp("zk-dialog-");
  const std::string path = temp / "zk_dialog.png";
  EXPECT_TRUE(ZkWindowToPng(d, CString(path.c_str())));
  std::error_code error;
  EXPECT_GT(std::filesystem::file_size(path, error), 100u);
  dlg.DestroyWindow();
}

TEST_F(ControlPaint, OwnerDrawnListBoxDrawsEachVisibleItem) {
  ZkDlgTemplate t(IDD_PAINT + 1, L"Owner", 0, 0, 120, 100);
  t.ListBox(IDC_OWNER, 5, 5, 100, 44, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY);
  COwnerDlg dlg;
  ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
  CListBox* lb = (CListBox*)dlg.GetDlgItem(IDC_OWNER);
  // Eight items are added, and the test works out how many are in view, as the list box is laid
  // out in dialog units.
  for (int i = 0; i < 8; ++i) lb->AddString(L"item");
  lb->SetCurSel(1);
  RECT client;
  lb->GetClientRect(&client);
  int visible = 0;
  // Counts the items whose top lies above the client's bottom edge, so one cut off by that edge
  // still counts and is expected to be drawn. The loop ends at the eighth item or when the list
  // box has no rectangle to give.
  for (RECT r; visible < 8 && lb->GetItemRect(visible, &r) != LB_ERR && r.top < client.bottom;) ++visible;
  // Item 1 is the selected one and is probed below, so at least two items have to be in view.
  ASSERT_GT(visible, 1);
  // Drops requests noted before this point, so the count below belongs to this one rendering.
  dlg.drawn.clear();
  HBITMAP bmp = ZkRenderWindow(dlg.m_hWnd);
  ASSERT_EQ((int)dlg.drawn.size(), visible);
  for (int i = 0; i < visible; ++i) {
    const DRAWITEMSTRUCT& s = dlg.drawn[(size_t)i];
    EXPECT_EQ(s.CtlType, (UINT)ODT_LISTBOX);
    EXPECT_EQ(s.CtlID, (UINT)IDC_OWNER);
    EXPECT_EQ(s.itemID, (UINT)i);
    EXPECT_EQ(s.itemAction, (UINT)ODA_DRAWENTIRE);
    EXPECT_EQ((s.itemState & ODS_SELECTED) != 0, i == 1);
    RECT r;
    lb->GetItemRect(i, &r);
    EXPECT_EQ(s.rcItem.top, r.top);
    EXPECT_EQ(s.rcItem.bottom, r.bottom);
  }
  RECT lc = InDialog(dlg.m_hWnd, lb->m_hWnd);
  RECT r1;
  lb->GetItemRect(1, &r1);
  // Probes halfway down item 1, five pixels in from the left. The second probe lies two rows below
  // the top of the client area, which is inside item 0.
  EXPECT_EQ(At(bmp, lc.left + 5, lc.top + (r1.top + r1.bottom) / 2), RGB(0, 0, 255));  // the selected item
  EXPECT_EQ(At(bmp, lc.left + 5, lc.top + 2), RGB(0, 255, 0));
  DeleteObject(bmp);
  dlg.DestroyWindow();
}

TEST_F(ControlPaint, PrintDialogAnswersAndPrints) {
  // The process id in the name keeps runs that go on at the same time from sharing a folder.
  auto dir = std::filesystem::path(::testing::TempDir()) / ("zk_print_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string out = (dir / "out.pdf").string();
  {
    // The block ends the script object's life before the console answerer is installed further
    // down.
    CZkUiScript ui;
    ui.Cancel();
    CPrintDialog cancelled(FALSE);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.GetPrinterDC(), nullptr);  // a cancelled dialog prints nothing
    ui.PrintAnswer(CString(out.c_str()));
    CPrintDialog pd(FALSE);
    ASSERT_EQ(pd.DoModal(), IDOK);
    EXPECT_EQ(ui.m_log.back(), L"print Print");
    CDC dc;
    // Attach hands the printer's device context to dc, whose destructor deletes it at the end of
    // the block.
    ASSERT_TRUE(dc.Attach(pd.GetPrinterDC()));
    ASSERT_GT(dc.StartDoc(L"Answered"), 0);
    dc.StartPage();
    dc.TextOut(100, 100, L"x");
    dc.EndPage();
    EXPECT_GT(dc.EndDoc(), 0);
    EXPECT_TRUE(std::filesystem::exists(out));
    // The four numbers are left, top, right and bottom, as the checks on 1500 and 2000 show. The
    // paper size of 21000 by 29700 is A4 in hundredths of a millimetre, so a margin of 1000 is 10
    // mm.
    ui.PageSetupAnswer(L"1000,1500,1000,2000");
    CPageSetupDialog ps;
    ASSERT_EQ(ps.DoModal(), IDOK);
    RECT m;
    ps.GetMargins(&m, nullptr);
    EXPECT_EQ(m.top, 1500);
    EXPECT_EQ(m.bottom, 2000);
    EXPECT_EQ(ps.GetPaperSize(), CSize(21000, 29700));
    // A left margin of 30000 exceeds the paper's width of 21000. The dialog is expected to end as
    // cancelled instead of returning margins that leave no room.
    ui.PageSetupAnswer(L"30000,0,0,0");  // wider than the paper
    CPageSetupDialog bad;
    EXPECT_EQ(bad.DoModal(), IDCANCEL);
  }
  // the console answers from its input: a path prints there, "cancel" cancels
  std::vector<CString> input = {L"cancel", CString((dir / "console.pdf").string().c_str())};
  // The index lives outside the lambda, so it carries on from one dialog to the next: the first
  // dialog takes "cancel", the second the path. Once both are used the reader returns FALSE, which
  // stands for the end of the input.
  size_t next = 0;
  std::vector<CString> shown;
  // The answerer holds references to input, next and shown, so the old one has to be put back
  // while these are still alive. It also keeps later tests from being answered from this input.
  ZkAnswerer old = ZkSetAnswerer(ZkMakeConsoleAnswerer(
      [&](CString& l) {
        if (next >= input.size()) return FALSE;
        l = input[next++];
        return TRUE;
      },
      [&](const CString& s) { shown.push_back(s); }));
  CPrintDialog a(FALSE), b(FALSE);
  EXPECT_EQ(a.DoModal(), IDCANCEL);
  EXPECT_EQ(b.DoModal(), IDOK);
  EXPECT_EQ(b.GetPortName(), input[1]);
  ZkSetAnswerer(old);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].Left(7), L"[print]");
  if (b.GetPrinterDC()) DeleteDC(b.GetPrinterDC());
  std::error_code ec;
  // With an error code passed in, a folder that can't be removed doesn't throw and so doesn't fail
  // the test.
  std::filesystem::remove_all(dir, ec);
}

TEST_F(ControlPaint, ImageListsDrawThroughTheirMasks) {
  // two 4 x 4 images in a strip; magenta is the mask colour
  const DWORD M = 0xFF00FF, R = 0xFF0000;
  // The strip is 8 pixels wide and 4 high in row order, so pixel x,y is at y * 8 + x. All of it is
  // red except x = 0 of each row, which leaves the second image, x 4 to 7, with nothing masked.
  std::vector<DWORD> strip(8 * 4, R);
  for (int y = 0; y < 4; ++y) strip[(size_t)y * 8 + 0] = M;  // first image: its left column clear
  HBITMAP b = CreateBitmap(8, 4, 1, 32, strip.data());
  CImageList il;
  ASSERT_TRUE(il.Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 2));
  CBitmap bm;
  bm.Attach(b);
  // The colour passed is a COLORREF while the strip holds 0x00RRGGBB. Magenta reads the same in
  // both orders. Add returns the index of the first new image, 0, though it adds two.
  ASSERT_EQ(il.Add(&bm, RGB(255, 0, 255)), 0);
  ASSERT_EQ(il.GetImageCount(), 2);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(dc, 20, 10);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, 20, 10};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  // Green occurs neither in the images nor in the mask, so a green pixel after drawing means that
  // the background was left alone.
  FillRect(dc, &all, green);
  CDC* p = CDC::FromHandle(dc);
  ASSERT_TRUE(il.Draw(p, 0, CPoint(0, 0), ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 255, 0));  // the masked column lets the green through
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  // Drawn at x = 5, so canvas pixel 6 is column 1 of the image. That column is opaque, and the
  // mask shows opaque pixels as black.
  ASSERT_TRUE(il.Draw(p, 0, CPoint(5, 0), ILD_MASK));
  EXPECT_EQ(GetPixel(dc, 6, 1), RGB(0, 0, 0));
  ASSERT_TRUE(il.Draw(p, 1, CPoint(10, 0), ILD_BLEND50));
  COLORREF blended = GetPixel(dc, 11, 1);
  EXPECT_NE(blended, RGB(255, 0, 0));  // half the highlight colour
  EXPECT_GT(GetRValue(blended), 64);
  // The list holds images 0 and 1, so 2 is the first index out of range and drawing it has to
  // fail.
  EXPECT_FALSE(il.Draw(p, 2, CPoint(0, 0), ILD_NORMAL));
  // an image taken out as an icon and put into another list keeps its
  // colours and its clear column (a release's icon in the set-up's list)
  HICON icon = il.ExtractIcon(0);
  ASSERT_NE(icon, nullptr);
  CImageList other;
  ASSERT_TRUE(other.Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 1));
  ASSERT_EQ(other.Add(icon), 0);
  // Destroyed before the second list is drawn, so the checks that follow also show that the list
  // keeps pixels of its own and doesn't lean on the icon.
  DestroyIcon(icon);
  // Filled again because the canvas still holds the first image at the same place. Without this
  // the same pixels would pass even if the second list drew nothing.
  FillRect(dc, &all, green);
  ASSERT_TRUE(other.Draw(p, 0, CPoint(0, 0), ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 0, 0));
  // The canvas is taken out of the device context first, as a bitmap can't be deleted while it is
  // selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(canvas);
  DeleteObject(green);
}

TEST_F(ControlPaint, RichEditFormatsRangesPageByPage) {
  HWND top = CreateWindowExW(0, L"AfxWnd", L"r", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  CRichEditCtrl re;
  ASSERT_TRUE(re.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 280, 180), CWnd::FromHandle(top), 1));
  std::wstring text;
  // A single \r ends each paragraph, which is how a rich edit counts a paragraph's end. Positions
  // the control returns can therefore be used as indices into text.
  for (int i = 0; i < 40; ++i) text += L"Line " + std::to_wstring(i) + L" \u6587\u5B57\r";
  re.SetWindowText(text.c_str());
  LONG len = re.GetTextLength();
  HDC prn = CreateDCW(L"WINSPOOL", L"Zarnek PDF", nullptr, nullptr);
  FORMATRANGE fr{};
  fr.hdc = fr.hdcTarget = prn;
  // a page of two inches: some lines fit, the rest go on
  fr.rcPage = fr.rc = RECT{0, 0, 1440 * 4, 1440 * 2};
  // A cpMax of -1 stands for the end of the text. Together with cpMin 0 the first call gets
  // everything and returns where the page is full. The rectangles are in twips, 1440 to the inch.
  fr.chrg = CHARRANGE{0, -1};
  // FALSE measures without drawing. The result is the index of the first character that no longer
  // fits, which becomes cpMin of the next page.
  LONG first = re.FormatRange(&fr, FALSE);
  EXPECT_GT(first, 0);
  EXPECT_LT(first, len);
  fr.chrg.cpMin = first;
  LONG second = re.FormatRange(&fr, FALSE);
  EXPECT_GT(second, first);
  EXPECT_NEAR(second - first, first, 20);  // pages of the same height hold as much
  // The character just before the page break is a paragraph's end, so the page didn't stop in the
  // middle of a line.
  EXPECT_EQ(text[(size_t)first - 1], L'\r');  // whole lines
  // A null range tells the control to drop what it cached for formatting. It comes before the
  // printer's device context is deleted.
  re.FormatRange(nullptr, FALSE);
  DeleteDC(prn);
  // positions from the same layout: later characters lie further right or lower
  CPoint a = re.PosFromChar(0), b = re.PosFromChar(5), c = re.PosFromChar((UINT)text.find(L"Line 1 ") + 0);
  EXPECT_EQ(a.x, 0);
  EXPECT_GT(b.x, a.x);
  EXPECT_GT(c.y, a.y);
  // Asks one pixel inside character 5, not on its left edge, where the answer could fall to its
  // neighbour.
  EXPECT_EQ(re.CharFromPos(CPoint(b.x + 1, b.y + 1)), 5);
  // an empty control paints and answers too
  re.SetWindowText(L"");
  HBITMAP bmp = ZkRenderWindow(re.m_hWnd);
  EXPECT_TRUE(bmp);
  DeleteObject(bmp);
  EXPECT_EQ(re.CharFromPos(CPoint(10, 10)), 0);
  DestroyWindow(top);
}

TEST_F(ControlPaint, IconsAndMappedBitmapsDraw) {
  // a 2 x 2 icon: one opaque red pixel, the rest transparent
  DWORD px[4] = {0xFFFF0000, 0, 0, 0};
  HICON icon = ZkCreateIcon(2, 2, px);
  ASSERT_TRUE(icon);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(dc, 8, 8);
  HGDIOBJ old = SelectObject(dc, canvas);
  PatBlt(dc, 0, 0, 8, 8, WHITENESS);
  // Width and height of 0 without DI_DEFAULTSIZE mean the icon's own size, 2 x 2. Its red pixel
  // lands on 2,2, and the transparent one beside it leaves the white at 3,2.
  ASSERT_TRUE(DrawIconEx(dc, 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 3, 2), RGB(255, 255, 255));
  // A number that isn't the handle of any icon made here; the call has to report failure.
  EXPECT_FALSE(DrawIcon(dc, 0, 0, (HICON)0x1234));
  // mapped bitmaps trade the button greys for the system colours
  const DWORD grey[1] = {0xC0C0C0};
  AfxRegisterBitmap(nullptr, 4321, 1, 1, grey);
  CBitmap mapped;
  ASSERT_TRUE(mapped.LoadMappedBitmap(4321));
  int cx, cy;
  DWORD* m = ZkBitmapPixels((HBITMAP)mapped.m_hObject, &cx, &cy);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The stored pixel is 0x00RRGGBB, so the expected value is built from the system colour's
  // channels in that order. Comparing with the COLORREF directly would fail for a face colour
  // whose red and blue differ.
  EXPECT_EQ(m[0], (DWORD)((GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face)));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(canvas);
}

namespace {
enum { IDD_PAINT2 = 4110, IDC_TREE = 201, IDC_HEADER, IDC_TRACK, IDC_SCROLL };

// Does the rendered area hold any pixel other than `bk`?
int Inked(HBITMAP b, const RECT& r, COLORREF bk) {
  // Returns a count and doesn't stop at the first hit, because the callers ask for more than 5 or
  // 10 pixels, so that a stray one doesn't pass for text.
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += At(b, x, y) != bk;
  return n;
}
}  // namespace

TEST_F(ControlPaint, TreeHeaderTrackBarAndScrollBarPaintTheirState) {
  ZkDlgTemplate t(IDD_PAINT2, L"More", 0, 0, 260, 200);
  t.Control(L"", IDC_TREE, WC_TREEVIEWW,
            WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 5, 5, 120, 90);
  t.Control(L"", IDC_HEADER, WC_HEADERW, WS_VISIBLE, 130, 5, 120, 14);
  t.Control(L"", IDC_TRACK, TRACKBAR_CLASSW, WS_VISIBLE | TBS_AUTOTICKS, 130, 30, 120, 24);
  t.Control(L"", IDC_SCROLL, L"ScrollBar", WS_VISIBLE | SBS_HORZ, 130, 70, 120, 10);
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
  HWND d = dlg.m_hWnd;
  CTreeCtrl* tree = (CTreeCtrl*)dlg.GetDlgItem(IDC_TREE);
  HTREEITEM walls = tree->InsertItem(L"Walls");
  HTREEITEM north = tree->InsertItem(L"North", walls);
  tree->InsertItem(L"South", walls);
  HTREEITEM doors = tree->InsertItem(L"Doors");
  tree->InsertItem(L"Hidden", doors);
  // One branch is opened and the other left closed, which gives both kinds of button and one
  // child, "Hidden", whose text must not appear in the records.
  tree->Expand(walls, TVE_EXPAND);
  tree->SelectItem(north);
  CHeaderCtrl* header = (CHeaderCtrl*)dlg.GetDlgItem(IDC_HEADER);
  HDITEMW hi{};
  hi.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
  hi.cxy = 70;
  hi.fmt = HDF_LEFT | HDF_STRING;
  hi.pszText = (LPWSTR)L"Name";
  header->InsertItem(0, &hi);
  // The structure is used again with a new text and alignment; the mask and the width of 70 carry
  // over from the first item.
  hi.pszText = (LPWSTR)L"\u989C\u8272";  // 颜色
  hi.fmt = HDF_CENTER | HDF_STRING;
  header->InsertItem(1, &hi);
  CSliderCtrl* track = (CSliderCtrl*)dlg.GetDlgItem(IDC_TRACK);
  track->SetRange(0, 100);
  track->SetTicFreq(25);
  CScrollBar* sb = (CScrollBar*)dlg.GetDlgItem(IDC_SCROLL);
  // The range 0 to 99 with a page of 10 makes 90 the last position the thumb can reach: 99 - 10 +
  // 1. The end position set further down relies on this.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  sb->SetScrollInfo(&si);

  HDC rec = CreateCompatibleDC(nullptr);
  ZkDcSetRecording(rec, TRUE);
  HBITMAP bmp = ZkRenderWindow(d, rec);
  ASSERT_TRUE(bmp);
  std::vector<ZkDcRecord> recs = ZkDcRecords(rec);
  auto texts = [&](HWND h) {
    std::vector<std::wstring> v;
    for (auto& r : recs)
      if (r.hWnd == h && r.op == L"DrawText") v.push_back(r.text);
    return v;
  };
  // the tree: visible items in order, the collapsed branch's child not drawn
  std::vector<std::wstring> want = {L"Walls", L"North", L"South", L"Doors"};
  EXPECT_EQ(want, texts(tree->m_hWnd));
  // buttons: "-" on the expanded branch, "+" on the collapsed one
  HWND th = tree->m_hWnd;
  RECT tc = InDialog(d, th);
  int indent = (int)tree->GetIndent();
  COLORREF ink = GetSysColor(COLOR_WINDOWTEXT), paper = GetSysColor(COLOR_WINDOW);
  struct {
    HTREEITEM item;
    bool plus;
  } buttons[] = {{walls, false}, {doors, true}};
  for (auto& k : buttons) {
    CRect r;
    ASSERT_TRUE(tree->GetItemRect(k.item, &r, TRUE));
    // The button is centred half an indent to the left of the label and halfway down the row. One
    // pixel left of the centre lies on the horizontal bar both signs have; two pixels above it
    // lies on the upright only a plus has.
    int bx = tc.left + r.left - indent / 2, my = tc.top + (r.top + r.bottom) / 2;
    EXPECT_EQ(ink, At(bmp, bx - 1, my)) << k.plus;     // the bar of the minus
    EXPECT_EQ(k.plus ? ink : paper, At(bmp, bx, my - 2)) << k.plus;  // the upright of the plus
  }
  // the selection without the focus: a grey band behind the text
  CRect sr;
  ASSERT_TRUE(tree->GetItemRect(north, &sr, TRUE));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), At(bmp, tc.left + sr.left + 1, tc.top + sr.top + 1));
  // the header: each item's text, inked inside its own rectangle
  std::vector<std::wstring> heads = {L"Name", L"\u989C\u8272"};
  EXPECT_EQ(heads, texts(header->m_hWnd));
  RECT hc = InDialog(d, header->m_hWnd);
  for (int i = 0; i < 2; ++i) {
    CRect r;
    ASSERT_TRUE(header->GetItemRect(i, &r));
    r.OffsetRect(hc.left, hc.top);
    // Cuts 3 pixels off each side, so the item's raised edge isn't counted as the ink of its text.
    r.DeflateRect(3, 3);
    EXPECT_GT(Inked(bmp, r, GetSysColor(COLOR_BTNFACE)), 10) << i;
  }
  // the track bar: the thumb moves with the position; a click on it keeps it there
  HWND tb = track->m_hWnd;
  RECT tbc = InDialog(d, tb);
  CRect t0, t1;
  ::SendMessageW(tb, TBM_GETTHUMBRECT, 0, (LPARAM)&t0);
  EXPECT_EQ(5, (int)::SendMessageW(tb, TBM_GETNUMTICS, 0, 0));  // both ends and 25, 50, 75
  track->SetPos(50);
  ::SendMessageW(tb, TBM_GETTHUMBRECT, 0, (LPARAM)&t1);
  // The two thumb rectangles have to be clear of each other, or the pixel comparisons below would
  // look at a place the thumb covers in both renderings.
  EXPECT_GT(t1.left, t0.right);
  ZkClick(tb, t1.CenterPoint().x, t1.CenterPoint().y);
  EXPECT_EQ(50, track->GetPos());
  HBITMAP bmp2 = ZkRenderWindow(d, nullptr);
  CRect at1 = t1;
  at1.OffsetRect(tbc.left, tbc.top);
  CRect at0 = t0;
  at0.OffsetRect(tbc.left, tbc.top);
  // the thumb's face is where the thumb is, the channel's groove where it was
  EXPECT_NE(At(bmp, at1.CenterPoint().x, at1.top + 1), At(bmp2, at1.CenterPoint().x, at1.top + 1));
  EXPECT_NE(At(bmp, at0.CenterPoint().x, at0.top + 1), At(bmp2, at0.CenterPoint().x, at0.top + 1));
  // the scroll bar: the thumb at the start, then at the end
  HWND sh = sb->m_hWnd;
  RECT sc = InDialog(d, sh);
  // The arrow buttons are taken to be square, as long as the bar is high. Four pixels past an
  // arrow is then the start or the end of the track, where the thumb rests at position 0 or 90.
  int arrow = sc.bottom - sc.top, y = (sc.top + sc.bottom) / 2;
  COLORREF track0 = GetSysColor(COLOR_SCROLLBAR), face = GetSysColor(COLOR_BTNFACE);
  // The probes tell thumb from track by colour alone, so they would say nothing if the two colours
  // were equal.
  ASSERT_NE(track0, face);
  EXPECT_EQ(face, At(bmp, sc.left + arrow + 4, y));
  EXPECT_EQ(track0, At(bmp, sc.right - arrow - 4, y));
  sb->SetScrollPos(90);
  HBITMAP bmp3 = ZkRenderWindow(d, nullptr);
  EXPECT_EQ(track0, At(bmp3, sc.left + arrow + 4, y));
  EXPECT_EQ(face, At(bmp3, sc.right - arrow - 4, y));
  // a disabled bar shows no thumb
  sb->EnableWindow(FALSE);
  HBITMAP bmp4 = ZkRenderWindow(d, nullptr);
  EXPECT_EQ(track0, At(bmp4, sc.right - arrow - 4, y));
  for (HBITMAP b : {bmp, bmp2, bmp3, bmp4}) DeleteObject(b);
  DeleteDC(rec);
  dlg.DestroyWindow();
}

namespace {

// Rows of a rectangle of a rendering holding dark ink: the drawn glyphs' height.
int InkRows(HBITMAP bmp, const RECT& r) {
  // The result is the span from the first inked row to the last, blank rows in between included:
  // ink in rows 5 to 14 gives 10, no ink gives 0. A pixel is dark when its channels add up to less
  // than 300, so 99,99,99 counts and 100,100,100 doesn't.
  int top = INT32_MAX, bottom = -1;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      COLORREF c = At(bmp, x, y);
      if (c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 300) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        break;
      }
    }
  return bottom < 0 ? 0 : bottom - top + 1;
}

// Rows of a rectangle holding a combo face's text, mark or none: a focused
// drop-down list writes its choice in the highlight's text colour on the
// highlight, the dotted focus mark on the highlight's one-pixel edge; so
// there the text is what stands out from the highlight inside that edge.
int TextRows(HBITMAP bmp, const RECT& r) {
  // Finds the box around all pixels of the highlight colour. If there are none the face isn't
  // highlighted and InkRows does the counting for dark text.
  const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT), ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
  // The distance between two colours as the sum of their channel differences, from 0 for equal
  // ones to 765 for black against white.
  auto far = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
  };
  RECT field{INT32_MAX, INT32_MAX, -1, -1};
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (At(bmp, x, y) == hl) field = RECT{std::min<LONG>(field.left, x), std::min<LONG>(field.top, y),
                                            std::max<LONG>(field.right, x), std::max<LONG>(field.bottom, y)};
  if (field.right < 0) return InkRows(bmp, r);
  int top = INT32_MAX, bottom = -1;
  // The box's edges are the outermost highlighted pixels themselves, so starting one in and
  // stopping before the last leaves out the row and column with the focus mark.
  for (int y = field.top + 1; y < field.bottom; ++y)
    for (int x = field.left + 1; x < field.right; ++x)
      if (far(At(bmp, x, y), hl) * 10 >= far(ink, hl) * 6) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        break;
      }
  return bottom < 0 ? 0 : bottom - top + 1;
}

const ZkDcRecord* TextRecord(const std::vector<ZkDcRecord>& recs, HWND h, const std::wstring& text) {
  // The text must match exactly. The result leads into the caller's vector, so the vector has to
  // outlive it, and it is null when nothing matches.
  for (auto& r : recs)
    if (r.hWnd == h && r.op == L"ExtTextOut" && r.text == text) return &r;
  return nullptr;
}

// A dialog painting itself and its controls in its own colours, noting who asked.
class CColourDlg : public CDialog {
 public:
  // Members, because painting goes on using a brush after the handler has returned its handle.
  // They have to last as long as the dialog can be asked to paint.
  CBrush face, statics, edits, lists, buttons;
  // The message type and the window of each question, added in order with repeats kept, and not
  // cleared between renderings.
  std::vector<std::pair<UINT, HWND>> asked;
  CColourDlg() {
    face.CreateSolidBrush(RGB(0, 160, 0));
    statics.CreateSolidBrush(RGB(0, 0, 200));
    edits.CreateSolidBrush(RGB(250, 250, 0));
    lists.CreateSolidBrush(RGB(200, 0, 200));
    buttons.CreateSolidBrush(RGB(0, 200, 200));
  }
  // Notes the question first, then answers with the brush for its type. The static and list box
  // cases also set white text on a transparent background, so the glyphs stand on the brush's
  // colour; the edit and button cases leave the text as it was. Types not listed go to the base
  // class.
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    asked.emplace_back(nCtlColor, pWnd ? pWnd->m_hWnd : nullptr);
    switch (nCtlColor) {
      case CTLCOLOR_DLG: return face;
      case CTLCOLOR_STATIC: pDC->SetTextColor(RGB(255, 255, 255)); pDC->SetBkMode(TRANSPARENT); return statics;
      case CTLCOLOR_EDIT: return edits;
      case CTLCOLOR_LISTBOX: pDC->SetTextColor(RGB(255, 255, 255)); pDC->SetBkMode(TRANSPARENT); return lists;
      case CTLCOLOR_BTN: return buttons;
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  }
  // True if that window has asked with that type at any time since the dialog was built, not just
  // during the last rendering.
  bool Asked(UINT type, HWND h) const {
    for (auto& a : asked)
      if (a.first == type && a.second == h) return true;
    return false;
  }
  DECLARE_MESSAGE_MAP()
};
// The entry that sends the colour messages to OnCtlColor. Without it the dialog would paint in the
// default colours and asked would stay empty.
BEGIN_MESSAGE_MAP(CColourDlg, CDialog)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// A point of a window's client area in the coordinates of its top-level rendering.
POINT InRendering(HWND top, HWND h, int x, int y) {
  // Goes through screen coordinates, so it works for the top window's own client area as well as
  // for a control at any depth.
  POINT p{x, y};
  ClientToScreen(h, &p);
  RECT w;
  GetWindowRect(top, &w);
  return POINT{p.x - w.left, p.y - w.top};
}

}  // namespace

TEST_F(ControlPaint, ComboDropListWritesInTheComboFont) {
  const std::wstring item = L"Hgjy";
  CFont big;
  big.CreatePointFont(100, L"MS Shell Dlg");
  // The three ways a combo can come by its font. In the last the combo is created directly and
  // isn't sent WM_SETFONT, so its face and its list have to agree on a default.
  struct Case {
    const char* name;
    bool inDialog;  // gets the dialog's font through WM_SETFONT
    CFont* font;    // set afterwards, when given
  } cases[] = {{"dialog font", true, nullptr}, {"font of its own", true, &big}, {"no font given", false, nullptr}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZkDlgTemplate t(IDD_PAINT, L"Paint", 0, 0, 200, 120);
    if (k.inDialog) t.ComboBox(IDC_COMBO, 10, 10, 120, 80);
    CDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
    HWND combo = k.inDialog ? GetDlgItem(dlg.m_hWnd, IDC_COMBO)
                            : CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL,
                                              15, 15, 180, 120, dlg.m_hWnd, (HMENU)IDC_COMBO, nullptr, nullptr);
    ASSERT_TRUE(combo);
    if (k.font) SendMessageW(combo, WM_SETFONT, (WPARAM)k.font->m_hObject, TRUE);
    // Equal texts let the item shown in the face be compared with one further down the list that
    // isn't selected.
    for (int i = 0; i < 3; ++i) SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)item.c_str());
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    dlg.ShowWindow(SW_SHOW);

    HDC rec = CreateCompatibleDC(nullptr);
    ZkDcSetRecording(rec, TRUE);
    HBITMAP face = ZkRenderWindow(dlg.m_hWnd, rec);
    std::vector<ZkDcRecord> faceRecs = ZkDcRecords(rec);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = FindWindowW(L"ComboLBox", nullptr);
    ASSERT_TRUE(list);
    HBITMAP open = ZkRenderWindow(list, rec);
    std::vector<ZkDcRecord> listRecs = ZkDcRecords(rec);
    DeleteDC(rec);
    ASSERT_TRUE(face && open);

    const ZkDcRecord* own = TextRecord(faceRecs, combo, item);
    const ZkDcRecord* dropped = nullptr;
    for (auto& r : listRecs)
      if (r.op == L"ExtTextOut" && r.text == item && r.rect.top > 0) dropped = &r;  // an item below the selected one
    ASSERT_TRUE(own && dropped);
    EXPECT_EQ(dropped->face, own->face);
    EXPECT_EQ(dropped->height, own->height);
    EXPECT_EQ(dropped->bold, own->bold);
    // The face may be highlighted because the combo has the focus, hence TextRows; the item from
    // the list is plain dark text. One row of difference is allowed for the way the two places
    // smooth their glyphs.
    int ownInk = TextRows(face, own->rect), droppedInk = InkRows(open, dropped->rect);
    EXPECT_GT(ownInk, 5);
    EXPECT_NEAR(droppedInk, ownInk, 1);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DeleteObject(face);
    DeleteObject(open);
    dlg.DestroyWindow();
  }
}

// A drop-down combo is as tall as its selection field and the edges around
// it, and the field as tall as the characters of the font WM_SETFONT gave
// (or as CB_SETITEMHEIGHT -1 set it), as on Windows: a larger font makes a
// taller combo whose text is drawn whole inside it.
TEST_F(ControlPaint, AComboGrowsWithItsFontAndItsTextStaysInside) {
  // Sizes are in tenths of a point, so these are 8 and 20 points. The assertion below makes sure
  // that their cells differ by more than 10 pixels on the screen in use.
  CFont small, large;
  small.CreatePointFont(80, L"MS Shell Dlg");
  large.CreatePointFont(200, L"MS Shell Dlg");
  // The full character cell, ascent plus descent, which the expected field heights are worked out
  // from.
  auto cellOf = [](CFont& f) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f.m_hObject);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return (int)tm.tmHeight;
  };
  // Gives the height the text has when nothing can cut it off. The canvas of 300 x 120 leaves room
  // around it, and the font and bitmap are taken out of the device context before the rows are
  // counted.
  auto inkOf = [](CFont& f) {  // rows of ink of the text written alone in the font
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 300, 120);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    RECT all{0, 0, 300, 120};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HGDIOBJ oldFont = SelectObject(dc, f.m_hObject);
    TextOutW(dc, 10, 10, L"Hgjy", 4);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBmp);
    DeleteDC(dc);
    int rows = InkRows(bmp, all);
    DeleteObject(bmp);
    return rows;
  };
  const int smallCell = cellOf(small), largeCell = cellOf(large);
  ASSERT_GT(largeCell, smallCell + 10);
  struct Case {
    const char* name;
    DWORD style;
    CFont* font;
    int field;  // set by CB_SETITEMHEIGHT -1 after the font, when not 0
    int wantField;
  } cases[] = {
      {"drop-down list, small font", CBS_DROPDOWNLIST, &small, 0, smallCell + 2},
      {"drop-down list, large font", CBS_DROPDOWNLIST, &large, 0, largeCell + 2},
      {"drop-down, large font", CBS_DROPDOWN, &large, 0, largeCell + 2},
      {"field set by the program", CBS_DROPDOWNLIST, &small, 40, 40},
  };
  std::vector<int> inks;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZkDlgTemplate t(IDD_PAINT, L"Paint", 0, 0, 200, 120);
    t.ComboBox(IDC_COMBO, 10, 10, 120, 80, k.style | WS_VSCROLL);
    CDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
    HWND combo = GetDlgItem(dlg.m_hWnd, IDC_COMBO);
    ASSERT_TRUE(combo);
    // Kept to show that a new font changes the height alone: the left, top and right edges must be
    // where they were.
    RECT before;
    GetWindowRect(combo, &before);
    SendMessageW(combo, WM_SETFONT, (WPARAM)k.font->m_hObject, TRUE);
    // An index of -1 means the selection field, not the items of the list. It is sent after
    // WM_SETFONT, so the program's height replaces the one that came from the font: 40 here, not
    // the small cell plus 2.
    if (k.field) EXPECT_NE(SendMessageW(combo, CB_SETITEMHEIGHT, (WPARAM)-1, k.field), CB_ERR);
    SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)L"Hgjy");
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, (WPARAM)-1, 0), k.wantField);
    RECT r, c;
    GetWindowRect(combo, &r);
    GetClientRect(combo, &c);
    // The client area is 6 pixels taller than the field, so a field of 40 makes a client height of
    // 46.
    EXPECT_EQ(c.bottom, k.wantField + 6);
    EXPECT_EQ(r.left, before.left);
    EXPECT_EQ(r.top, before.top);
    EXPECT_EQ(r.right, before.right) << "the width stays";
    // 1001 is the id of a combo's edit part. A drop-down list has no such child, so this runs for
    // the CBS_DROPDOWN case.
    if (HWND edit = GetDlgItem(combo, 1001)) {  // the edit part fills the field within the edge, left of the drop button
      RECT e;
      GetWindowRect(edit, &e);
      // Treats the rectangle as two points and moves both from screen to combo coordinates, so its
      // sides can be compared with the client's edges.
      MapWindowPoints(nullptr, combo, (POINT*)&e, 2);
      const int edge = GetSystemMetrics(SM_CXEDGE);
      EXPECT_EQ(e.top, edge);
      EXPECT_EQ(e.bottom, c.bottom - edge);
      EXPECT_EQ(e.left, edge);
      EXPECT_EQ(e.right, c.right - edge - GetSystemMetrics(SM_CXVSCROLL));
    }
    // the text is drawn whole inside the combo's face (the edit part has the
    // keyboard, its text selected and its caret: neither is the text's ink)
    dlg.ShowWindow(SW_SHOW);
    if (HWND edit = GetDlgItem(combo, 1001)) {
      // A start of -1 takes the selection away, which leaves plain dark text for TextRows to
      // count.
      SendMessageW(edit, EM_SETSEL, (WPARAM)-1, 0);
      HideCaret(edit);
    }
    HDC rec = CreateCompatibleDC(nullptr);
    ZkDcSetRecording(rec, TRUE);
    HBITMAP shot = ZkRenderWindow(dlg.m_hWnd, rec);
    std::vector<ZkDcRecord> recs = ZkDcRecords(rec);
    DeleteDC(rec);
    ASSERT_TRUE(shot);
    RECT face = InDialog(dlg.m_hWnd, combo);
    // The frame and the drop button are left out of the area, as their dark lines would otherwise
    // count as rows of text.
    InflateRect(&face, -2, -2);
    face.right -= GetSystemMetrics(SM_CXVSCROLL);
    const int inside = TextRows(shot, face);
    EXPECT_EQ(inside, inkOf(*k.font)) << "the text's ink, none of it cut off";
    // Keeps the two drop-down lists whose height comes from the font, so inks[0] is the small font
    // and inks[1] the large one. The other two cases would upset this pairing.
    if (!k.field && k.style == CBS_DROPDOWNLIST) inks.push_back(inside);
    DeleteObject(shot);
    dlg.DestroyWindow();
  }
  ASSERT_EQ(inks.size(), 2u);
  EXPECT_GT(inks[1], inks[0] + 6) << "the larger font writes larger";
}

TEST_F(ControlPaint, DialogAndControlsPaintInTheColoursTheDialogAnswers) {
  // Starts at 120, clear of the ids 101 to 106 used for the other controls.
  enum { IDC_RADIO = 120, IDC_GROUP, IDC_PUSH };
  ZkDlgTemplate t(IDD_PAINT, L"Colours", 0, 0, 220, 160);
  t.LText(L"Layer", IDC_LABEL, 10, 10, 60, 10);
  t.AutoCheckBox(L"Keep", IDC_CHECK, 10, 25, 80, 12);
  t.AutoRadioButton(L"One", IDC_RADIO, 10, 40, 80, 12);
  t.EditText(IDC_EDIT, 10, 55, 80, 14);
  t.ListBox(IDC_LIST, 100, 10, 80, 40);
  t.ComboBox(IDC_COMBO, 100, 60, 80, 60);
  t.PushButton(L"OK", IDC_PUSH, 100, 80, 50, 14);
  t.GroupBox(L"Group", IDC_GROUP, 10, 100, 100, 40);
  CColourDlg dlg;
  ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
  HWND d = dlg.m_hWnd;
  HWND combo = GetDlgItem(d, IDC_COMBO);
  SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)L"Red");
  dlg.ShowWindow(SW_SHOW);
  HBITMAP bmp = ZkRenderWindow(d);
  ASSERT_TRUE(bmp);

  // A table of one point per control. Negative coordinates count from the right or bottom edge: -3
  // in a client area 80 wide means 77. Where shows is CLR_INVALID the point isn't used, and the
  // test just checks that the control asked.
  struct Probe {
    int id;          // 0: the dialog itself
    UINT asks;       // the colour message it asks of the dialog
    int x, y;        // a point of its client area, away from text and frames
    COLORREF shows;  // CLR_INVALID: not painted with the answer
  } probes[] = {
      {0, CTLCOLOR_DLG, -3, -3, RGB(0, 160, 0)},
      {IDC_LABEL, CTLCOLOR_STATIC, -2, 2, RGB(0, 0, 200)},
      {IDC_CHECK, CTLCOLOR_STATIC, -2, 2, RGB(0, 0, 200)},
      {IDC_RADIO, CTLCOLOR_STATIC, -2, 2, RGB(0, 0, 200)},
      {IDC_GROUP, CTLCOLOR_STATIC, 0, 0, CLR_INVALID},
      {IDC_EDIT, CTLCOLOR_EDIT, -3, 3, RGB(250, 250, 0)},
      {IDC_LIST, CTLCOLOR_LISTBOX, -3, -3, RGB(200, 0, 200)},
      {IDC_PUSH, CTLCOLOR_BTN, 0, 0, CLR_INVALID},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.id);
    HWND h = p.id ? GetDlgItem(d, p.id) : d;
    ASSERT_TRUE(h);
    EXPECT_TRUE(dlg.Asked(p.asks, h));
    if (p.shows == CLR_INVALID) continue;
    RECT c;
    GetClientRect(h, &c);
    POINT at = InRendering(d, h, p.x < 0 ? c.right + p.x : p.x, p.y < 0 ? c.bottom + p.y : p.y);
    EXPECT_EQ(At(bmp, at.x, at.y), p.shows);
  }
  DeleteObject(bmp);

  // the combo's drop list asks through its combo, and paints in the answer
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = FindWindowW(L"ComboLBox", nullptr);
  ASSERT_TRUE(list);
  HDC rec = CreateCompatibleDC(nullptr);
  ZkDcSetRecording(rec, TRUE);
  HBITMAP open = ZkRenderWindow(list, rec);
  std::vector<ZkDcRecord> recs = ZkDcRecords(rec);
  DeleteDC(rec);
  ASSERT_TRUE(open);
  EXPECT_TRUE(dlg.Asked(CTLCOLOR_LISTBOX, list));
  RECT lc;
  GetClientRect(list, &lc);
  // The list holds the one item "Red", so its lower right corner is background and shows the brush
  // with no text over it.
  POINT corner{lc.right - 2, lc.bottom - 2};
  ClientToScreen(list, &corner);
  RECT lw;
  GetWindowRect(list, &lw);
  EXPECT_EQ(At(open, corner.x - lw.left, corner.y - lw.top), RGB(200, 0, 200));
  SendMessageW(combo, CB_SETCURSEL, (WPARAM)-1, 0);
  const ZkDcRecord* red = TextRecord(recs, list, L"Red");
  ASSERT_TRUE(red);
  // The white was set on the device context by the dialog's handler, which shows that the list
  // draws with the context the dialog had prepared.
  EXPECT_EQ(red->color, RGB(255, 255, 255));
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  DeleteObject(open);
  dlg.DestroyWindow();
}

TEST_F(ControlPaint, TreeLabelsHoldTheirWholeTextInTheTreeFont) {
  ZkDlgTemplate t(IDD_PAINT2, L"Labels", 0, 0, 260, 120);
  t.Control(L"", IDC_TREE, WC_TREEVIEWW, WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 5, 5,
            240, 90);
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
  CTreeCtrl* tree = (CTreeCtrl*)dlg.GetDlgItem(IDC_TREE);
  // wide characters (CJK, W) wider than an average letter
  const wchar_t* labels[] = {L"\u53C2\u6570\u7A97\u53E3\u8BBE\u7F6E", L"WWWWWWWWWW"};
  HTREEITEM items[2];
  for (int i = 0; i < 2; ++i) items[i] = tree->InsertItem(labels[i]);
  HBITMAP bmp = ZkRenderWindow(dlg.m_hWnd, nullptr);
  ASSERT_TRUE(bmp);
  RECT tc = InDialog(dlg.m_hWnd, tree->m_hWnd);
  CClientDC dc(tree);
  // The extents have to be measured in the tree's own font; with the context's default font the
  // comparison with the label's width would mean nothing.
  CFont* old = dc.SelectObject(tree->GetFont());
  for (int i = 0; i < 2; ++i) {
    // The width of the text itself, which the label has to hold in full. A label sized from an
    // average character width would be too narrow for both of these strings.
    const int cx = dc.GetTextExtent(labels[i]).cx;
    CRect r;
    ASSERT_TRUE(tree->GetItemRect(items[i], &r, TRUE));
    EXPECT_GE(r.Width(), cx) << i;
    // the text's last quarter is drawn, not cut at the label's edge
    RECT tail{tc.left + r.left + 3 + cx * 3 / 4, tc.top + r.top, tc.left + r.left + 3 + cx, tc.top + r.bottom};
    EXPECT_GT(Inked(bmp, tail, GetSysColor(COLOR_WINDOW)), 5) << i;
    // and a click there is on the label
    UINT flags = 0;
    EXPECT_EQ(items[i], tree->HitTest(CPoint(r.left + cx, r.CenterPoint().y), &flags)) << i;
    EXPECT_EQ((UINT)TVHT_ONITEMLABEL, flags) << i;
  }
  dc.SelectObject(old);
  DeleteObject(bmp);
}

// The chosen tab of a tab control stands out from the others: it is raised
// and painted in the window colour, the others in the face colour; choosing
// another moves it.
TEST_F(ControlPaint, TheChosenTabStandsOutFromTheOthers) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Tabs", WS_POPUP, CRect(0, 0, 400, 120), nullptr, 0));
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 120), &parent, 1));
  for (const wchar_t* name : {L"a.dxf", L"b.dxf", L"c.dxf"}) tabs.InsertItem(tabs.GetItemCount(), name);
  // The test tells a chosen tab from the others by these two colours, so they must differ.
  ASSERT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_BTNFACE));
  // The order takes the choice back from 1 to 0 and then on to 2, so a tab has to lose the window
  // colour as well as gain it.
  for (int chosen : {1, 0, 2}) {
    SCOPED_TRACE(chosen);
    tabs.SetCurSel(chosen);
    HBITMAP bmp = ZkRenderWindow(tabs.m_hWnd);
    ASSERT_TRUE(bmp);
    for (int i = 0; i < 3; ++i) {
      CRect r;
      ASSERT_TRUE(tabs.GetItemRect(i, &r));
      // a corner inside the tab's edge, away from its text
      EXPECT_EQ(At(bmp, r.left + 3, r.top + 3), GetSysColor(i == chosen ? COLOR_WINDOW : COLOR_BTNFACE)) << i;
    }
    DeleteObject(bmp);
  }
  parent.DestroyWindow();
}

// A control view is its control: what the control holds shows where the
// view is painted, on the desktop (WM_PAINT) and in a picture (WM_PRINT).
TEST_F(ControlPaint, ControlViewsShowTheirControlsContent) {
  struct Case {
    const char* name;
    // Not deleted here: a CView frees itself once its window is destroyed, which happens when the
    // test destroys the parent. The pointer mustn't be used after that.
    CView* view;
    std::function<void(CView*)> fill;
  };
  const Case cases[] = {
      {"edit", new CEditView,
       [](CView* v) { static_cast<CEditView*>(v)->GetEditCtrl().SetWindowText(L"WWWW MMMM 文字"); }},
      {"tree", new CTreeView, [](CView* v) { static_cast<CTreeView*>(v)->GetTreeCtrl().InsertItem(L"WWWW MMMM 文字"); }},
      {"list", new CListView,
       [](CView* v) { static_cast<CListView*>(v)->GetListCtrl().InsertItem(0, L"WWWW MMMM 文字"); }}};
  // Dark pixels of the view's area: in a picture of its window, and as the
  // view paints itself (its WM_PAINT, which the desktop's painting runs).
  auto dark = [](HBITMAP bmp) {
    int cx = 0, cy = 0, n = 0;
    const DWORD* px = bmp ? ZkBitmapPixels(bmp, &cx, &cy) : nullptr;
    for (int y = 0; px && y < std::min(cy, 80); ++y)
      for (int x = 0; x < std::min(cx, 200); ++x) n += (px[(size_t)y * cx + x] & 0xFF) < 96;
    return n;
  };
  // Counts the dark pixels twice: in a rendering of the parent window, and in a white canvas the
  // view has drawn into directly. The results come back as a pair in that order.
  auto both = [&](HWND top, HWND view) {
    HBITMAP picture = ZkRenderWindow(top);
    const int inPicture = dark(picture);
    DeleteObject(picture);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(dc, 200, 80);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 200, 80};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // Asks the view to draw its client area into the given device context, so what lands on the
    // canvas comes from the view and not from a rendering of its parent.
    SendMessageW(view, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
    SelectObject(dc, old);
    DeleteDC(dc);
    const int byPaint = dark(canvas);
    DeleteObject(canvas);
    return std::make_pair(inPicture, byPaint);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND top = CreateWindowExW(0, L"AfxWnd", L"v", WS_POPUP | WS_VISIBLE, 0, 0, 240, 120, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(c.view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 80), CWnd::FromHandle(top), 1));
    // Taken before the control is filled, so frames and other dark parts cancel out and the
    // increase of more than 20 pixels is due to the text.
    const auto empty = both(top, c.view->m_hWnd);
    c.fill(c.view);
    const auto full = both(top, c.view->m_hWnd);
    EXPECT_GT(full.first, empty.first + 20);
    EXPECT_GT(full.second, empty.second + 20);
    DestroyWindow(top);
  }
}

namespace {

// Pixels of one colour inside a control's rectangle of a rendered dialog.
int CountIn(HBITMAP bmp, const RECT& r, COLORREF c) {
  // The colour has to match exactly, so pixels blended at the edge of a glyph aren't counted.
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (At(bmp, x, y) == c) ++n;
  return n;
}

// One set of values for the edit tests. The name also becomes part of the test's name, where
// GoogleTest accepts letters, digits and underscores and wants no duplicates.
struct EditCase {
  const char* name;
  DWORD style;
  const wchar_t* text;
};
// GoogleTest finds this function by the argument's type and uses it to print the parameter.
// Without it a failure would show the structure's raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Builds a dialog with the edit under test and an OK button, which gives the tests somewhere else
// to put the focus. The edit's text and style come from the parameter.
class EditOnScreen : public ::testing::TestWithParam<EditCase> {
 protected:
  void SetUp() override {
    ZkUseTestFonts();
    ZkResetInput();
    ZkDlgTemplate t(IDD_PAINT + 40, L"Edit", 0, 0, 160, 80);
    t.EditText(IDC_EDIT, 5, 5, 70, 40, GetParam().style);
    t.PushButton(L"OK", IDOK, 100, 50, 40, 14);
    ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
    dlg.ShowWindow(SW_SHOW);
    edit = (CEdit*)dlg.GetDlgItem(IDC_EDIT);
    edit->SetWindowText(GetParam().text);
    // The length in characters, with a line break counting as two. The click test walks through
    // the positions from 0 up to this number.
    len = edit->GetWindowTextLength();
    rect = InDialog(dlg.m_hWnd, edit->m_hWnd);
  }
  void TearDown() override { dlg.DestroyWindow(); }
  // Renders the dialog afresh on each call, so the count reflects the selection and focus of that
  // moment. The bitmap covers the whole dialog, which is why rect is kept in dialog coordinates.
  int Highlight() {
    HBITMAP bmp = ZkRenderWindow(dlg.m_hWnd);
    int n = CountIn(bmp, rect, GetSysColor(COLOR_HIGHLIGHT));
    DeleteObject(bmp);
    return n;
  }
  CDialog dlg;
  CEdit* edit = nullptr;
  int len = 0;
  RECT rect{};
};

TEST_P(EditOnScreen, ShowsItsSelectionOnlyWhileFocusedAndItsCaretInsideItself) {
  edit->SetFocus();
  // From 0 to -1 selects the whole text.
  edit->SetSel(0, -1);
  EXPECT_GT(Highlight(), 20) << "the whole text selected shows as selected";
  edit->SetSel(len, len);
  EXPECT_EQ(Highlight(), 0) << "an empty selection shows none";
  // the caret stands at the end of the text, inside the edit, shown
  HWND owner = nullptr;
  RECT caret{};
  BOOL visible = FALSE;
  ASSERT_TRUE(ZkGetCaret(&owner, &caret, &visible));
  EXPECT_EQ(owner, edit->m_hWnd);
  EXPECT_TRUE(visible);
  RECT client;
  edit->GetClientRect(&client);
  EXPECT_GE(caret.left, client.left);
  EXPECT_LT(caret.left, client.right) << "a text longer than the edit scrolls to keep its caret in view";
  EXPECT_GT(caret.left, client.left + 3) << "the caret at the end of a text stands after its characters";
  edit->SetSel(0, 0);
  ASSERT_TRUE(ZkGetCaret(&owner, &caret, &visible));
  // skip
  EXPECT_LE(caret.left, client.left + 3);
  // with the keyboard elsewhere the selection hides
  edit->SetSel(0, -1);
  // Moves the focus without touching the selection, so the highlight has to vanish because of the
  // focus alone.
  dlg.GetDlgItem(IDOK)->SetFocus();
  EXPECT_EQ(Highlight(), 0);
}

TEST_P(EditOnScreen, AClickFindsTheCharacterWhereItIsDrawnAndADragSelects) {
  edit->SetFocus();
  // every boundary's own place answers that boundary
  for (int pos = 0; pos <= len; ++pos) {
    // Moving the caret can scroll the text, so the position is asked for after this, and a
    // boundary still outside the client area is passed over.
    edit->SetSel(pos, pos);
    CPoint at = edit->PosFromChar((UINT)pos);
    RECT client;
    edit->GetClientRect(&client);
    if (at.x < client.left || at.x >= client.right) continue;  // scrolled out of view
    if (pos > 0 && GetParam().text[pos - 1] == L'\r') continue;  // inside a line break: the line's end
    // The low word holds the character's index and the high word its line, so the comparison works
    // for the multi-line case too.
    EXPECT_EQ(LOWORD(edit->CharFromPos(at)), pos) << "at " << at.x << "," << at.y;
  }
  // Brings the beginning of the text back into view after the loop ended at its last character;
  // the drag below starts there.
  edit->SetSel(0, 0);
  CPoint from = edit->PosFromChar(0), to = edit->PosFromChar(3);
  // Four pixels below the top of the first line, so the pointer is inside the line and not on its
  // edge.
  int y = from.y + 4;
  ZkMouseDown(edit->m_hWnd, from.x + 1, y);
  ZkMouseMoveTo(edit->m_hWnd, to.x, y);
  ZkMouseUp(edit->m_hWnd, to.x, y);
  int a = -1, b = -1;
  edit->GetSel(a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 3);
  EXPECT_GT(Highlight(), 5);
}

// A text longer than its edit, which has to scroll sideways, one with line breaks, and one mixing
// wide and narrow characters. The function at the end takes the name for the test from the
// parameter.
INSTANTIATE_TEST_SUITE_P(
    Edits, EditOnScreen,
    ::testing::Values(EditCase{"single_line", ES_AUTOHSCROLL, L"alpha beta gamma delta epsilon zeta eta theta"},
                      EditCase{"multi_line", ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN,
                               L"first line\r\nsecond line\r\nthe third and longest line of them all"},
                      EditCase{"cjk", ES_AUTOHSCROLL, L"宽度1000高度600面积"}),
    [](const ::testing::TestParamInfo<EditCase>& i) { return std::string(i.param.name); });

}  // namespace
