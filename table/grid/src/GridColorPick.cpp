// The colour-index edit of a cell runs the control library's picker.
#include "GridInternal.h"

#include "CtrlDll.h"
#include "SetColorDlg.h"

int GridPickColorIndex(int& nIndex, int bByBlockLayer) {
  CSetColorDlg dlg;
  dlg.m_nColorIndex = nIndex;
  dlg.m_bByBlockLayer = bByBlockLayer;
  int nResult = OpenDlgDoModal(&dlg);
  if (nResult == IDOK) nIndex = dlg.m_nColorIndex;
  return nResult;
}
