// The host's frame as a desktop CAD window: the drawing view paints model
// space through the graphics system's painter, zooms about the cursor, pans
// with the middle button and answers the running command's point prompts by
// clicks; the command line pane shows what the prompts print and what is typed.
#include "rxmfcapi.h"   // the window layer first: the ADS headers define X, Y and Z
#include <afxdlgs.h>
#include <algorithm>
#include <cmath>
#include <deque>
#include "acgsrender.h"
#include "arxHeaders.h"
#include "dbimpl.h"
#include "edimpl.h"
#include "edscreen.h"
#include "gs_impl.h"

namespace {
// The camera of the drawing view: the world point at the view's centre and
// pixels per drawing unit (0: not placed yet, zoom extents at the next paint).
struct Camera {
  double cx = 0, cy = 0, scale = 0;
  bool panning = false;
  CPoint last;
  DWORD lastMiddle = 0;
  CPoint lastMiddleAt;
};
Camera g_cam;

std::deque<std::wstring> g_history;   // the command line pane's lines, the last one open
const size_t kHistoryLines = 500;

enum : UINT {
  kMenuFirst = 0x8100,
  kMenuNew = kMenuFirst,
  kMenuOpen,
  kMenuSave,
  kMenuSaveAs,
  kMenuExportSvg,
  kMenuExportPng,
  kMenuClose,
  kMenuExit,
  kMenuUndo,
  kMenuZoomExtents,
  kMenuRegen,
  kMenuLast
};

template <class Visit>
void eachModelEntity(AcDbDatabase* db, Visit visit) {
  AcDbBlockTable* bt = nullptr;
  if (!db || db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return;
  AcDbBlockTableRecord* ms = nullptr;
  Acad::ErrorStatus es = bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead);
  bt->close();
  if (es != Acad::eOk) return;
  AcDbBlockTableRecordIterator* it = nullptr;
  if (ms->newIterator(it) == Acad::eOk) {
    for (; !it->done(); it->step()) {
      AcDbEntity* e = nullptr;
      if (it->getEntity(e, AcDb::kForRead) != Acad::eOk || !e) continue;
      visit(e);
      e->close();
    }
    delete it;
  }
  ms->close();
}

void zoomExtents(HWND view) {
  RECT rc;
  ::GetClientRect(view, &rc);
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  eachModelEntity(curDoc() ? curDoc()->database() : nullptr, [&](AcDbEntity* e) {
    AcDbExtents ext;
    if (e->getGeomExtents(ext) != Acad::eOk) return;
    const AcGePoint3d a = ext.minPoint(), b = ext.maxPoint();
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    x0 = (std::min)(x0, a.x), y0 = (std::min)(y0, a.y), x1 = (std::max)(x1, b.x), y1 = (std::max)(y1, b.y);
  });
  const double w = (std::max)(1.0, (double)(rc.right - rc.left)), h = (std::max)(1.0, (double)(rc.bottom - rc.top));
  if (x0 > x1) {   // an empty drawing: the limits' usual 12 by 9 units
    x0 = 0, y0 = 0, x1 = 12, y1 = 9;
  }
  const double dx = (std::max)(x1 - x0, 1e-9), dy = (std::max)(y1 - y0, 1e-9);
  // a margin of 5 % each side
  g_cam.scale = (std::min)(w / dx, h / dy) / 1.1;
  g_cam.cx = (x0 + x1) / 2, g_cam.cy = (y0 + y1) / 2;
  ::InvalidateRect(view, nullptr, FALSE);
}

// Client pixels to world and back (y of the client grows down).
AcGePoint2d toWorld(HWND view, CPoint p) {
  RECT rc;
  ::GetClientRect(view, &rc);
  return AcGePoint2d(g_cam.cx + (p.x - rc.right / 2.0) / g_cam.scale, g_cam.cy - (p.y - rc.bottom / 2.0) / g_cam.scale);
}

std::wstring number(double v) {
  wchar_t buf[64];
  swprintf(buf, 64, L"%.6g", std::fabs(v) < 1e-12 ? 0.0 : v);
  return buf;
}
std::wstring pointText(const AcGePoint2d& p) { return number(p.x) + L"," + number(p.y); }

void showCoordinates(HWND view, CPoint p) {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame || g_cam.scale <= 0) return;
  if (CStatusBar* bar = DYNAMIC_DOWNCAST(CStatusBar, frame->GetDlgItem(AFX_IDW_STATUS_BAR))) {
    const AcGePoint2d w = toWorld(view, p);
    bar->SetPaneText(0, (number(w.x) + L", " + number(w.y) + L", 0").c_str());
  }
}

// Zooms by factor keeping the world point under the client point where it is.
void zoomAbout(HWND view, CPoint at, double factor) {
  if (g_cam.scale <= 0) return;
  const AcGePoint2d before = toWorld(view, at);
  g_cam.scale *= factor;
  const AcGePoint2d after = toWorld(view, at);
  g_cam.cx += before.x - after.x;
  g_cam.cy += before.y - after.y;
  ::InvalidateRect(view, nullptr, FALSE);
}

// A command reading its input now takes a click as a point typed there.
bool commandWaits() { return !zkEdActiveCommands().empty(); }

// The zoom command of the view: extents, or a scale factor.
void zoomCommand() {
  acedInitGet(0, L"Extents");
  ACHAR answer[133] = {0};
  int rc = acedGetKword(L"\nEnter a scale factor or [Extents] <Extents>: ", answer, 133);
  CView* view = acedGetAcadDwgView();
  if (!view) return;
  if (rc == RTNONE || (rc == RTNORM && std::wstring(answer) == L"Extents")) {
    zoomExtents(view->m_hWnd);
  } else if (rc == RTNORM) {
    double f = wcstod(answer, nullptr);
    if (!(f > 0) || !std::isfinite(f)) {
      acutPrintf(L"\nRequires a positive number or Extents.");
      return;
    }
    RECT r;
    view->GetClientRect(&r);
    zoomAbout(view->m_hWnd, CPoint(r.right / 2, r.bottom / 2), f);
  }
}
}  // namespace

void zkEdPaintView(CView* view, CDC* dc) {
  CRect rc;
  view->GetClientRect(&rc);
  dc->FillSolidRect(&rc, RGB(255, 255, 255));
  AcApDocument* doc = curDoc();
  if (!doc || rc.Width() <= 0 || rc.Height() <= 0) return;
  if (g_cam.scale <= 0) zoomExtents(view->m_hWnd);
  zkgs::Frame f;
  f.width = rc.Width(), f.height = rc.Height();
  f.background.m_red = f.background.m_green = f.background.m_blue = 255;
  f.toDevice.entry[0][0] = f.toDevice.entry[1][1] = f.toDevice.entry[2][2] = g_cam.scale;
  f.toDevice.entry[0][3] = f.width / 2.0 - g_cam.cx * g_cam.scale;
  f.toDevice.entry[1][3] = f.height / 2.0 - g_cam.cy * g_cam.scale;
  AcDbDatabase* db = doc->database();
  zkgs::paint(dc->GetSafeHdc(), f, [db](zkgs::Feed& feed) { eachModelEntity(db, [&](AcDbEntity* e) { feed.entity(e); }); });
}

bool zkEdViewMessage(CView* view, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  HWND h = view->m_hWnd;
  const CPoint at((short)LOWORD(lp), (short)HIWORD(lp));
  result = 0;
  switch (msg) {
  case WM_MOUSEWHEEL: {
    CPoint p((short)LOWORD(lp), (short)HIWORD(lp));
    ::ScreenToClient(h, &p);
    const short delta = (short)HIWORD(wp);
    zoomAbout(h, p, std::pow(1.25, delta / 120.0));
    return true;
  }
  case WM_MBUTTONDBLCLK:
    zoomExtents(h);
    return true;
  case WM_MBUTTONDOWN: {
    const DWORD now = ::GetTickCount();
    const bool twice = now - g_cam.lastMiddle < 500 && std::abs(at.x - g_cam.lastMiddleAt.x) < 5 &&
                       std::abs(at.y - g_cam.lastMiddleAt.y) < 5;
    g_cam.lastMiddle = twice ? 0 : now;
    g_cam.lastMiddleAt = at;
    if (twice) {
      zoomExtents(h);
      return true;
    }
    g_cam.panning = true;
    g_cam.last = at;
    ::SetCapture(h);
    return true;
  }
  case WM_MBUTTONUP:
    g_cam.panning = false;
    if (::GetCapture() == h) ::ReleaseCapture();
    return true;
  case WM_MOUSEMOVE:
    if (g_cam.panning && g_cam.scale > 0) {
      g_cam.cx -= (at.x - g_cam.last.x) / g_cam.scale;
      g_cam.cy += (at.y - g_cam.last.y) / g_cam.scale;
      g_cam.last = at;
      ::InvalidateRect(h, nullptr, FALSE);
    }
    showCoordinates(h, at);
    return true;
  case WM_LBUTTONDOWN:
    view->SetFocus();
    if (commandWaits() && g_cam.scale > 0) acedHostPostTyped(pointText(toWorld(h, at)) + L"\r");
    return true;
  case WM_RBUTTONUP:
    // Enter: ends the prompt (or repeats the last command)
    acedHostPostTyped(L"\r");
    return true;
  case WM_CHAR:
    acedHostPostTyped(std::wstring(1, (wchar_t)wp));
    return true;
  case WM_SETCURSOR:
    ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
    result = TRUE;
    return true;
  }
  return false;
}

void zkEdPaintCommandLine(CWnd* wnd, CDC* dc) {
  CRect rc;
  wnd->GetClientRect(&rc);
  dc->FillSolidRect(&rc, RGB(255, 255, 255));
  if (g_history.empty()) return;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  const int lineH = (std::max)(1, (int)(tm.tmHeight + tm.tmExternalLeading));
  int y = rc.bottom - lineH - 2;
  // The open line shows what is being typed after the prompt.
  for (size_t i = g_history.size(); i-- > 0 && y + lineH > 0; y -= lineH) {
    std::wstring text = g_history[i];
    if (i + 1 == g_history.size()) text += zkEdTypingBuffer() + L"_";
    dc->TextOut(4, y, text.c_str(), (int)text.size());
  }
}

bool zkEdFrameCommand(UINT id) {
  if (id < kMenuFirst || id >= kMenuLast) return false;
  CMDIFrameWnd* frame = acedGetAcadFrame();
  CView* view = acedGetAcadDwgView();
  switch (id) {
  case kMenuNew: acedHostPostTyped(L"\x1bNEW\r"); break;
  case kMenuOpen: acedHostPostTyped(L"\x1bOPEN\r"); break;
  case kMenuSave: acedHostPostTyped(L"\x1bQSAVE\r"); break;
  case kMenuSaveAs: acedHostPostTyped(L"\x1bSAVEAS\r"); break;
  case kMenuExportSvg:
  case kMenuExportPng: {
    const bool svg = id == kMenuExportSvg;
    CFileDialog dlg(FALSE, svg ? L"svg" : L"png", nullptr, OFN_OVERWRITEPROMPT,
                    svg ? L"SVG picture (*.svg)|*.svg||" : L"PNG picture (*.png)|*.png||", frame);
    if (dlg.DoModal() == IDOK && curDoc()) {
      std::string err;
      if (!acgsRenderModelSpace(curDoc()->database(), ZkToUtf8(std::wstring((LPCTSTR)dlg.GetPathName())), err))
        acutPrintf(L"\nCannot export the picture: %ls", ZkFromUtf8(err).c_str());
    }
    break;
  }
  case kMenuClose:
  case kMenuExit:
    if (frame) frame->PostMessage(WM_CLOSE);
    break;
  case kMenuUndo: acedHostPostTyped(L"\x1bU\r"); break;
  case kMenuZoomExtents:
    if (view) zoomExtents(view->m_hWnd);
    break;
  case kMenuRegen: acedHostPostTyped(L"\x1bREGEN\r"); break;
  }
  return true;
}

void acedHostCommandLineOut(const ACHAR* text) {
  if (!text) return;
  if (g_history.empty()) g_history.emplace_back();
  for (const ACHAR* p = text; *p; ++p) {
    if (*p == L'\n') {
      g_history.emplace_back();
      if (g_history.size() > kHistoryLines) g_history.pop_front();
    } else if (*p != L'\r') {
      g_history.back() += *p;
    }
  }
  zkEdCommandLineChanged();
}

void acedHostRedrawView() {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame || !frame->IsWindowVisible()) return;
  if (CView* view = acedGetAcadDwgView()) view->Invalidate(FALSE);
  if (AcApDocument* doc = curDoc()) {
    std::wstring title = std::wstring(L"AutoCAD - [") + doc->docTitle() + L"]";
    CString now;
    frame->GetWindowText(now);
    if (now != title.c_str()) frame->SetWindowText(title.c_str());
  }
}

bool acedHostShowFrame() {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame) return false;
  if (!frame->GetMenu()) {
    CMenu bar, file, edit, view;
    bar.CreateMenu(), file.CreatePopupMenu(), edit.CreatePopupMenu(), view.CreatePopupMenu();
    file.AppendMenu(MF_STRING, kMenuNew, L"&New");
    file.AppendMenu(MF_STRING, kMenuOpen, L"&Open...");
    file.AppendMenu(MF_STRING, kMenuSave, L"&Save");
    file.AppendMenu(MF_STRING, kMenuSaveAs, L"Save &As...");
    file.AppendMenu(MF_SEPARATOR);
    file.AppendMenu(MF_STRING, kMenuExportSvg, L"Export picture (&SVG)...");
    file.AppendMenu(MF_STRING, kMenuExportPng, L"Export picture (&PNG)...");
    file.AppendMenu(MF_SEPARATOR);
    file.AppendMenu(MF_STRING, kMenuClose, L"&Close");
    file.AppendMenu(MF_STRING, kMenuExit, L"E&xit");
    edit.AppendMenu(MF_STRING, kMenuUndo, L"&Undo");
    view.AppendMenu(MF_STRING, kMenuZoomExtents, L"Zoom &extents");
    view.AppendMenu(MF_STRING, kMenuRegen, L"&Regen");
    bar.AppendMenu(MF_POPUP, (UINT_PTR)file.Detach(), L"&File");
    bar.AppendMenu(MF_POPUP, (UINT_PTR)edit.Detach(), L"&Edit");
    bar.AppendMenu(MF_POPUP, (UINT_PTR)view.Detach(), L"&View");
    frame->SetMenu(&bar);
    bar.Detach();
    frame->DrawMenuBar();
  }
  if (!frame->GetDlgItem(AFX_IDW_STATUS_BAR)) {
    CStatusBar* status = new CStatusBar;
    if (status->Create(frame)) {
      status->SetIndicators(nullptr, 1);
      status->m_bAutoDelete = TRUE;
    } else {
      delete status;
    }
  }
  static bool registered = false;
  if (!registered) {
    registered = true;
    acedRegCmds->addCommand(L"ACAD_HOST", L"ZOOM", L"ZOOM", ACRX_CMD_MODAL | ACRX_CMD_TRANSPARENT, zoomCommand);
  }
  frame->ShowWindow(SW_SHOWMAXIMIZED);
  frame->RecalcLayout();
  if (CView* view = acedGetAcadDwgView()) view->SetFocus();
  acedHostRedrawView();
  return true;
}
