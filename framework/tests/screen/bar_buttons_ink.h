#pragma once
// A frame's tool bar buttons on the server's picture: each lies whole inside
// its bar and the desktop's window and shows its own ink.
#include <afxext.h>
#include <afxwin.h>

#include <string>
#include <vector>

#include "control_ink.h"
#include "own_server.h"

namespace zkbars {

// The bar's buttons cut by the bar or by the desktop's client part (desk,
// from the frame's client corner), or showing no picture.
inline std::vector<std::string> CutButtons(cairo_surface_t* shot, CFrameWnd* frame, CToolBar& bar, const CRect& desk) {
  std::vector<std::string> faults;
  CRect inside, client = desk;
  client.MoveToXY(0, 0);
  bar.GetClientRect(&inside);
  const uint32_t face = zkink::FaceOf(shot, bar.m_hWnd);
  for (int i = 0; i < bar.GetToolBarCtrl().GetButtonCount(); ++i) {
    if (bar.GetButtonStyle(i) & TBBS_SEPARATOR) continue;
    CRect b;
    bar.GetItemRect(i, &b);
    const std::string name = zkink::NameOf(bar.m_hWnd) + " button " + std::to_string(i) + " at " + zkown::RectText(b);
    CRect local = b;
    bar.MapWindowPoints(frame, &local);
    if ((b & inside) != b)
      faults.push_back(name + " cut by its bar " + zkown::RectText(inside));
    else if ((local & client) != local)
      faults.push_back(name + " cut by the desktop's window " + zkown::RectText(client));
    CRect screen = b & inside;
    bar.ClientToScreen(&screen);
    screen.DeflateRect(2, 2);
    if (!screen.IsRectEmpty() && zkink::InkIn(shot, {screen}, face) < 6) faults.push_back(name + " shows no picture");
  }
  return faults;
}

// The bars' cut buttons once the desktop shows them whole, or as they are
// after ms; desk: where the desktop's window's client part is by then.
inline std::vector<std::string> CutButtonsOnServer(ZkXServer& x, const std::string& xid, CFrameWnd* frame,
                                                   const std::vector<CToolBar*>& bars, CRect& desk, int ms = 10000) {
  std::vector<std::string> faults{"no picture of the server"};
  zkown::PumpUntil(
      [&] {
        desk = zkown::XGeometry(x, xid);
        cairo_surface_t* shot = x.Screenshot();
        if (!shot) return false;
        faults.clear();
        for (CToolBar* bar : bars) {
          const std::vector<std::string> more = CutButtons(shot, frame, *bar, desk);
          faults.insert(faults.end(), more.begin(), more.end());
        }
        cairo_surface_destroy(shot);
        return faults.empty();
      },
      ms);
  return faults;
}

}  // namespace zkbars
