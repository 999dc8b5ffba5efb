// The colour-index picker driven as a user would: clamping on OK, ByBlock
// and ByLayer, hover texts, clicks across the two panes, double clicks that
// close, a refused non-integer, the palette and the painted cells.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <functional>

#include "CtrlDll.h"
#include "SetColorDlg.h"
#include "StringOpr.h"
#include "ctrl_test_util.h"

namespace color_picker_test {

// Drives the modal colour dialog from inside its own loop: RunPicker queues a lambda, DoModal runs
// it once the dialog is up, and the button id it returns presses that button. Expectations inside
// the lambda read live controls and panes, while those after the call read the members the dialog
// leaves behind, so input members have to be set before the run. Clicks and hovers are aimed with
// the rectangles the panes themselves report. Palette and hit tests need no window, and the
// painting test compares rendered pixels with the cells' stored colours.
CString ItemText(CWnd* dlg, int id) {
  CString t;
  dlg->GetDlgItemText(id, t);
  return t;
}

// Integer midpoint in the pane's client coordinates, the system the mouse helpers expect: the cell
// (2, 2, 17, 12) gives (9, 7).
CPoint Centre(const ColorCell& c) { return CPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2); }

// Runs the picker with the answerer driving it; answers the button fn returns.
int RunPicker(CSetColorDlg& dlg, std::function<int(CSetColorDlg&)> fn, CZkUiScript* ui = nullptr) {
  // The fallback script lives on this frame, so it outlasts the blocking DoModal below; a script
  // passed in stays the caller's.
  CZkUiScript own;
  CZkUiScript& script = ui ? *ui : own;
  script.OnDialog([&](CWnd* w) {
    EXPECT_EQ(&dlg, w);
    return fn(dlg);
  });
  // The answerer must be queued before this call, which does not return until the dialog has
  // closed.
  return static_cast<int>(dlg.DoModal());
}

TEST(ColorPicker, OkClampsTheIndexToTheAllowedRange) {
  // Flag 0 allows 1 to 255, flag 1 widens that by one at both ends: 300 ends as 255 or 256, and -5
  // as 1 or 0.
  struct Case {
    int start, flag, expected;
  } cases[] = {{300, 0, 255}, {0, 0, 1}, {-5, 0, 1}, {255, 0, 255}, {300, 1, 256}, {-5, 1, 0}, {0, 1, 0}, {256, 1, 256},
               {42, 0, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " flag " << c.flag);
    CSetColorDlg dlg;
    dlg.m_nColorIndex = c.start;
    dlg.m_bByBlockLayer = c.flag;
    // Copied out of the dialog because its controls are gone once DoModal returns.
    CString shown;
    EXPECT_EQ(IDOK, RunPicker(dlg, [&](CSetColorDlg& d) {
                shown = ItemText(&d, 1104);
                return IDOK;
              }));
    EXPECT_EQ(c.expected, dlg.m_nColorIndex);
    // The edit shows the start value as given, so 300 reads "300" on screen although the member
    // ends as 255: clamping belongs to OK, not to opening.
    CString start;
    start.Format(L"%d", c.start);
    EXPECT_EQ(start, shown);
  }
}

TEST(ColorPicker, ByBlockAndByLayerShowOnlyWhenAllowed) {
  for (int flag : {0, 1}) {
    CSetColorDlg dlg;
    dlg.m_bByBlockLayer = flag;
    RunPicker(dlg, [&](CSetColorDlg& d) {
      // Both sides are reduced to bool, since a BOOL may be any nonzero value.
      EXPECT_EQ(flag != 0, d.GetDlgItem(7011)->IsWindowVisible() != 0);
      EXPECT_EQ(flag != 0, d.GetDlgItem(7012)->IsWindowVisible() != 0);
      // Nothing is picked on opening: the preview is white and both panes answer -1, their value
      // for no selection.
      EXPECT_EQ(0xFFFFFFu, d.m_wndPreview.m_color);
      EXPECT_EQ(-1, d.m_wndColorPane.GetSelCell());
      EXPECT_EQ(-1, d.m_wndQuickPane.GetSelCell());
      return IDCANCEL;
    });
  }
}

TEST(ColorPicker, ByLayerAndByBlockClicksWriteTheirIndexAndPaintThePreviewWhite) {
  // The two buttons stand for the ends of the widened range, 256 and 0, which is why the flag is
  // set to 1 below.
  struct Case {
    int button, index;
  } cases[] = {{7011, 256}, {7012, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    CSetColorDlg dlg;
    dlg.m_bByBlockLayer = 1;
    dlg.m_nColorIndex = 5;
    EXPECT_EQ(IDCANCEL, RunPicker(dlg, [&](CSetColorDlg& d) {
                // A real cell is picked first so the preview turns red. It starts white, so
                // without this step the white expected after the button would prove nothing.
                ZkClick(d.m_wndColorPane.m_hWnd, Centre(d.m_wndColorPane.GetCell(4, 0)).x, Centre(d.m_wndColorPane.GetCell(4, 0)).y);
                EXPECT_EQ(10, d.m_nColorIndex);
                EXPECT_EQ(RGB(255, 0, 0), d.m_wndPreview.m_color);
                ZkClickWindow(d.GetDlgItem(c.button)->m_hWnd);
                CString want;
                want.Format(L"%d", c.index);
                EXPECT_EQ(want, ItemText(&d, 1104));
                // The click itself writes the member, so it is checked while the dialog is still
                // open and before any OK.
                EXPECT_EQ(c.index, d.m_nColorIndex);
                EXPECT_EQ(0xFFFFFFu, d.m_wndPreview.m_color);
                return IDCANCEL;
              }));
    // A double click closes with it.
    CSetColorDlg again;
    again.m_bByBlockLayer = 1;
    again.m_nColorIndex = 5;
    EXPECT_EQ(IDOK, RunPicker(again, [&](CSetColorDlg& d) {
                CWnd* b = d.GetDlgItem(c.button);
                CRect rc;
                b->GetClientRect(&rc);
                ZkDoubleClick(b->m_hWnd, rc.CenterPoint().x, rc.CenterPoint().y);
                // Returns no button id: the IDOK expected above has to come from the double click.
                return 0;
              }));
    EXPECT_EQ(c.index, again.m_nColorIndex);
  }
}

TEST(ColorPicker, HoverShowsTheCellsIndexAndColourAndTheDialogEmptiesThem) {
  CSetColorDlg dlg;
  RunPicker(dlg, [&](CSetColorDlg& d) {
    CColorPane& pane = d.m_wndColorPane;
    CPoint p = Centre(pane.GetCell(0, 0));
    ZkMouseMoveTo(pane.m_hWnd, p.x, p.y);
    // In the upper half the even units run downwards from 8, so row 0 of column 0 is 18 and row 4
    // is 10.
    EXPECT_EQ(CString(L"索引颜色：18"), ItemText(&d, 1106));
    EXPECT_EQ(CString(L"RGB：76, 0, 0"), ItemText(&d, 1107));
    EXPECT_EQ(0, pane.GetHotCell());
    p = Centre(pane.GetCell(5, 0));
    ZkMouseMoveTo(pane.m_hWnd, p.x, p.y);
    // The lower half holds the odd units in rising order: row 5 is 11 and row 9 is 19.
    EXPECT_EQ(CString(L"索引颜色：11"), ItemText(&d, 1106));
    EXPECT_EQ(CString(L"RGB：255, 127, 127"), ItemText(&d, 1107));
    // Between the halves there is no cell: the texts stay.
    ZkMouseMoveTo(pane.m_hWnd, p.x, 63);
    // Row 5 starts at y 68, so y 63 hits nothing, and a miss inside the pane is not treated as
    // leaving it.
    EXPECT_EQ(CString(L"索引颜色：11"), ItemText(&d, 1106));
    p = Centre(d.m_wndQuickPane.GetCell(9));
    ZkMouseMoveTo(d.m_wndQuickPane.m_hWnd, p.x, p.y);
    // The quick pane joins two runs of indexes: cell 2 is 3 and cell 6 is 7, but cell 9 is 250 and
    // cell 13 is 254.
    EXPECT_EQ(CString(L"索引颜色：250"), ItemText(&d, 1106));
    EXPECT_EQ(CString(L"RGB：51, 51, 51"), ItemText(&d, 1107));
    // Over the dialog itself, below the group boxes.
    ZkMouseMoveTo(d.m_hWnd, 2, 200);
    EXPECT_EQ(CString(), ItemText(&d, 1106));
    EXPECT_EQ(CString(), ItemText(&d, 1107));
    return IDCANCEL;
  });
}

TEST(ColorPicker, AClickInOnePaneClearsTheOtherPanesSelection) {
  CSetColorDlg dlg;
  EXPECT_EQ(IDOK, RunPicker(dlg, [&](CSetColorDlg& d) {
              const ColorCell& main = d.m_wndColorPane.GetCell(2, 3);
              ZkClick(d.m_wndColorPane.m_hWnd, Centre(main).x, Centre(main).y);
              EXPECT_EQ(main.nIndex, d.m_nColorIndex);
              // Column 3 gives the tens, 3 + 1 = 4, and row 2 the unit, 8 - 2 * 2 = 4.
              EXPECT_EQ(44, main.nIndex);
              EXPECT_EQ(CString(L"44"), ItemText(&d, 1104));
              // Selections are flat indexes counted row by row: 2 * 24 + 3 = 51.
              EXPECT_EQ(2 * CColorPane::kCols + 3, d.m_wndColorPane.GetSelCell());
              const ColorCell& quick = d.m_wndQuickPane.GetCell(2);
              ZkClick(d.m_wndQuickPane.m_hWnd, Centre(quick).x, Centre(quick).y);
              EXPECT_EQ(3, d.m_nColorIndex);
              EXPECT_EQ(RGB(0, 255, 0), d.m_wndPreview.m_color);
              // The index has one source at a time, so a pick in the quick pane must drop the main
              // pane's selection.
              EXPECT_EQ(-1, d.m_wndColorPane.GetSelCell());
              EXPECT_EQ(2, d.m_wndQuickPane.GetSelCell());
              // And back: the quick pane loses its selection.
              ZkClick(d.m_wndColorPane.m_hWnd, Centre(main).x, Centre(main).y);
              EXPECT_EQ(-1, d.m_wndQuickPane.GetSelCell());
              // A click beside every cell changes nothing.
              ZkClick(d.m_wndColorPane.m_hWnd, 1, 1);
              // The first cell starts at (2, 2), so (1, 1) is a miss and the index from the click
              // before it stays.
              EXPECT_EQ(44, d.m_nColorIndex);
              return IDOK;
            }));
  EXPECT_EQ(44, dlg.m_nColorIndex);
}

TEST(ColorPicker, ADoubleClickOnACellClosesWithItsIndex) {
  // The cell is a flat index into the pane chosen by the flag; 239 is 9 * 24 + 23, the last main
  // cell, with index 249.
  struct Case {
    bool quick;
    int cell, index;
  } cases[] = {{true, 6, 7}, {true, 13, 254}, {false, 0, 18}, {false, 239, 249}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    CSetColorDlg dlg;
    // The start value is none of the expected results, so a double click that wrote nothing would
    // be noticed.
    dlg.m_nColorIndex = 100;
    EXPECT_EQ(IDOK, RunPicker(dlg, [&](CSetColorDlg& d) {
                // One arm is cast to the shared base because the two pane types do not convert to
                // each other and the conditional needs a common type.
                CColorPaneBase& pane = c.quick ? static_cast<CColorPaneBase&>(d.m_wndQuickPane) : d.m_wndColorPane;
                CPoint p = Centre(pane.GetCell(c.cell));
                ZkDoubleClick(pane.m_hWnd, p.x, p.y);
                return 0;
              }));
    EXPECT_EQ(c.index, dlg.m_nColorIndex);
  }
}

TEST(ColorPicker, ANonIntegerKeepsTheDialogOpenWithTheExchangeMessage) {
  CSetColorDlg dlg;
  dlg.m_bByBlockLayer = 1;
  // RunPicker queues a single answerer, but here the dialog asks again after the refused OK, so
  // the script is built by hand.
  CZkUiScript ui;
  int asked = 0;
  ui.OnDialog([&](CWnd* w) {
    ++asked;
    ZkEnterText(w->GetDlgItem(1104)->m_hWnd, L"12x");
    return IDOK;
  });
  // Answers are queued in the order they are met: dialog, message, dialog, message. The last one
  // is used while the second answerer is still running, so it too must be in place before DoModal.
  ui.MessageAnswer(IDOK);
  // The refused OK and a refused ByLayer leave the dialog up; then cancel.
  ui.OnDialog([&](CWnd* w) {
    ++asked;
    CSetColorDlg* d = static_cast<CSetColorDlg*>(w);
    ZkClickWindow(w->GetDlgItem(7011)->m_hWnd);
    // Had ByLayer gone through, the edit would read 256; the refused exchange leaves the typed
    // text and the white preview.
    EXPECT_EQ(CString(L"12x"), ItemText(w, 1104));
    EXPECT_EQ(0xFFFFFFu, d->m_wndPreview.m_color);
    return IDCANCEL;
  });
  ui.MessageAnswer(IDOK);
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  // Two calls show that the first IDOK did not close the dialog.
  EXPECT_EQ(2, asked);
  // Fatal on failure, because the next lines index into the log.
  ASSERT_GE(ui.m_log.size(), 3u);
  EXPECT_EQ(CString(L"dialog 选择颜色"), ui.m_log[0]);
  // Find answering 0 means the entry begins with this prefix; the wording of the message is left
  // open.
  EXPECT_EQ(0, ui.m_log[1].Find(L"message "));
}

TEST(ColorPicker, ThePaneKeepsTheStandardPaletteOfItsOwn) {
  struct Case {
    int index;
    COLORREF color;
  } cases[] = {{10, RGB(255, 0, 0)},    {11, RGB(255, 127, 127)}, {20, RGB(255, 63, 0)},  {21, RGB(255, 159, 127)},
               {19, RGB(76, 38, 38)},   {130, RGB(0, 255, 255)},  {249, RGB(76, 38, 47)}, {90, RGB(0, 255, 0)},
               {170, RGB(0, 0, 255)},   {50, RGB(255, 255, 0)},   {210, RGB(255, 0, 255)}, {60, RGB(191, 255, 0)},
               {142, RGB(0, 153, 204)}, {226, RGB(127, 0, 95)},   {35, RGB(153, 114, 76)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(c.color, CColorPane::PaletteColor(c.index));
  }
  // One value per hue row: each column holds one hue, the tens of its indexes.
  CColorPane pane;
  for (int r = 0; r < CColorPane::kRows; ++r)
    for (int c = 0; c < CColorPane::kCols; ++c) {
      const ColorCell& cell = pane.GetCell(r, c);
      // Column 0 holds 10 to 19 and column 23 holds 240 to 249, so dividing by ten gives the
      // column plus one.
      EXPECT_EQ(c + 1, cell.nIndex / 10);
      EXPECT_EQ(CColorPane::PaletteColor(cell.nIndex), cell.color);
    }
  // The base library's table agrees by default, and changing it leaves the pane alone.
  for (int n = 10; n < 250; ++n) EXPECT_EQ(GetRGBByIndex(n, 0), CColorPane::PaletteColor(n)) << n;
  const COLORREF saved = GetRGBByIndex(100, 0);
  SetRGBByIndex(100, RGB(1, 2, 3));
  // Compared with a literal, because the library's own entry for 100 has just been changed.
  EXPECT_EQ(RGB(0, 255, 63), CColorPane::PaletteColor(100));
  // The library's table outlives this test; left changed, it would fail the comparison loop above
  // on a repeated run.
  SetRGBByIndex(100, saved);
}

TEST(ColorPicker, CellRectanglesAndHitTests) {
  CColorPane pane;
  // Cells are 15 by 10 with a column step of 17, so column 23 starts at 2 + 23 * 17 = 393. Row 9
  // is four steps of 12 below row 5: 68 + 48 = 116.
  EXPECT_EQ(CRect(2, 2, 17, 12), pane.GetCell(0, 0).Rect());
  EXPECT_EQ(CRect(393, 116, 408, 126), pane.GetCell(9, 23).Rect());
  EXPECT_EQ(CRect(2, 68, 17, 78), pane.GetCell(5, 0).Rect());
  CQuickColorPane quick;
  // Quick cells are 19 by 12 with a step of 20: cell 13 starts at 5 + 13 * 20 = 265.
  EXPECT_EQ(CRect(5, 4, 24, 16), quick.GetCell(0).Rect());
  EXPECT_EQ(CRect(265, 4, 284, 16), quick.GetCell(13).Rect());
  // Left and top edges belong to a cell, right and bottom do not: x 2 hits column 0 and x 17
  // misses it.
  EXPECT_EQ(0, pane.HitTest(CPoint(2, 2)));
  EXPECT_EQ(-1, pane.HitTest(CPoint(17, 2)));   // the gap between columns
  EXPECT_EQ(-1, pane.HitTest(CPoint(5, 64)));   // between the halves
  EXPECT_EQ(5 * 24, pane.HitTest(CPoint(5, 70)));
  EXPECT_EQ(1, quick.HitTest(CPoint(25, 10)));
  EXPECT_EQ(-1, quick.HitTest(CPoint(24, 10)));
}

// The pane's own picture: pixel colour at a point of its client area.
struct Picture {
  HBITMAP bmp = nullptr;
  const DWORD* px = nullptr;
  int cx = 0, cy = 0;
  CPoint origin;  // the client area's top-left in the picture
  Picture(CWnd* w) {
    // The picture covers the whole window, borders included, so client coordinates need the origin
    // worked out below.
    bmp = ZkRenderWindow(w->m_hWnd);
    px = ZkBitmapPixels(bmp, &cx, &cy);
    CRect win, client(0, 0, 0, 0);
    w->GetWindowRect(&win);
    w->ClientToScreen(&client);
    origin = CPoint(client.left - win.left, client.top - win.top);
  }
  // Owns the bitmap. A copied Picture would delete the same handle twice, so keep these as plain
  // locals.
  ~Picture() { DeleteObject(bmp); }
  COLORREF At(int x, int y) const {
    x += origin.x;
    y += origin.y;
    // A point outside the picture gives a value whose top byte is set; RGB() cannot produce that,
    // so a colour comparison fails instead of reading past the pixels.
    if (!px || x < 0 || y < 0 || x >= cx || y >= cy) return 0xFFFFFFFF;
    const DWORD p = px[y * cx + x];
    // The pixels keep red in bits 16 to 23 while a COLORREF keeps it lowest: 0x00FF0000 becomes
    // RGB(255, 0, 0).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

TEST(ColorPicker, PaintedCellsShowTheirColoursWithTheSelectedAndHoveredFrames) {
  ctrl_test::TempDir dir;
  CSetColorDlg dlg;
  RunPicker(dlg, [&](CSetColorDlg& d) {
    CColorPane& pane = d.m_wndColorPane;
    const ColorCell& sel = pane.GetCell(3, 5);
    const ColorCell& hot = pane.GetCell(7, 10);
    ZkClick(pane.m_hWnd, Centre(sel).x, Centre(sel).y);
    // The hover comes after the click, which would otherwise leave the mouse on the selected cell.
    ZkMouseMoveTo(pane.m_hWnd, Centre(hot).x, Centre(hot).y);
    ZkPumpMessages();
    EXPECT_TRUE(ZkWindowToPng(d.m_hWnd, dir.W("picker.png")));
    {
      Picture pic(&pane);
      for (int i = 0; i < pane.GetCellCount(); ++i) {
        const ColorCell& c = pane.GetCell(i);
        EXPECT_EQ(c.color, pic.At(Centre(c).x, Centre(c).y)) << c.nIndex;
      }
      // The selected cell's thick black frame on its outline, its colour inside.
      for (CPoint p : {CPoint(sel.left - 1, Centre(sel).y), CPoint(sel.right, Centre(sel).y),
                       CPoint(Centre(sel).x, sel.top - 1), CPoint(Centre(sel).x, sel.bottom)})
        EXPECT_EQ(RGB(0, 0, 0), pic.At(p.x, p.y)) << p.x << "," << p.y;
      // The rectangle's right and bottom are exclusive, so left - 1 and right are both one pixel
      // outside the cell: the selection frame surrounds it.
      EXPECT_EQ(sel.color, pic.At(sel.left + 2, sel.top + 2));
      // The hovered cell's white outline.
      for (CPoint p : {CPoint(hot.left, Centre(hot).y), CPoint(hot.right - 1, Centre(hot).y),
                       CPoint(Centre(hot).x, hot.top), CPoint(Centre(hot).x, hot.bottom - 1)})
        EXPECT_EQ(RGB(255, 255, 255), pic.At(p.x, p.y)) << p.x << "," << p.y;
      // The hover outline lies within the cell instead, hence left and right - 1 above.
      EXPECT_EQ(hot.color, pic.At(hot.left + 2, hot.top + 2));
    }
    {
      CQuickColorPane& quick = d.m_wndQuickPane;
      Picture pic(&quick);
      for (int i = 0; i < quick.GetCellCount(); ++i) {
        const ColorCell& c = quick.GetCell(i);
        EXPECT_EQ(c.color, pic.At(Centre(c).x, Centre(c).y)) << c.nIndex;
      }
      Picture preview(&d.m_wndPreview);
      // The preview follows the selected cell, not the hovered one.
      EXPECT_EQ(sel.color, preview.At(5, 5));
    }
    {
      // In the dialog's own picture the group boxes leave the cells showing.
      Picture whole(&d);
      CRect pane(0, 0, 0, 0), win;
      d.m_wndColorPane.ClientToScreen(&pane);
      d.GetWindowRect(&win);
      // The pane's corner relative to the dialog's client area; At adds the origin back, so it is
      // taken off here.
      const CPoint at(pane.left - win.left - whole.origin.x, pane.top - win.top - whole.origin.y);
      // The four corner cells: 216 is row 9, column 0.
      for (int i : {0, 23, 216, 239}) {
        const ColorCell& c = d.m_wndColorPane.GetCell(i);
        EXPECT_EQ(c.color, whole.At(at.x + Centre(c).x, at.y + Centre(c).y)) << c.nIndex;
      }
    }
    // Clicking another cell wipes the old frame with the pane's background.
    const ColorCell& next = pane.GetCell(0, 0);
    ZkClick(pane.m_hWnd, Centre(next).x, Centre(next).y);
    ZkPumpMessages();
    Picture pic(&pane);
    // The old frame lies outside its cell, so repainting just the cell's rectangle would leave it
    // behind.
    EXPECT_EQ(RGB(240, 255, 240), pic.At(sel.left - 1, Centre(sel).y));
    EXPECT_EQ(RGB(0, 0, 0), pic.At(next.left - 1, Centre(next).y));
    return IDCANCEL;
  });
}

TEST(ColorPicker, AnotherModuleOpensItWithTheLibrarysTemplate) {
  const HINSTANCE before = AfxGetResourceHandle();
  // A made-up handle standing for the calling module; it is merely compared, and differs from the
  // library's instance.
  AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(0x5678000));
  CSetColorDlg dlg;
  dlg.m_nColorIndex = 33;
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* w) {
    EXPECT_EQ(DunmorrowInstance(), AfxGetResourceHandle());
    EXPECT_EQ(CString(L"33"), ItemText(w, 1104));
    return IDOK;
  });
  EXPECT_EQ(IDOK, OpenDlgDoModal(&dlg));
  // The caller's handle must be back once the dialog has closed.
  EXPECT_EQ(reinterpret_cast<HINSTANCE>(0x5678000), AfxGetResourceHandle());
  EXPECT_EQ(33, dlg.m_nColorIndex);
  AfxSetResourceHandle(before);
}

}  // namespace color_picker_test
