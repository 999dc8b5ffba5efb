// The image-table frame.
#include "FrmTable2ACAD.h"

#include "AcOpr.h"
#include "MKGlobeInfo.h"

IMPLEMENT_DYNCREATE(CFrmTable2ACAD, CFrameTable)

BEGIN_MESSAGE_MAP(CFrmTable2ACAD, CFrameTable)
  ON_COMMAND(CFrmTable2ACAD::ID_IMAGE_DRAW, &CFrmTable2ACAD::OnImageDraw)
END_MESSAGE_MAP()

CFrmTable2ACAD::CFrmTable2ACAD() {}

CFrmTable2ACAD::~CFrmTable2ACAD() {}

void CFrmTable2ACAD::CreateFrame(CFrmTable2ACAD*& rpFrame, CWnd* pParent) {
  if (rpFrame) {
    if (rpFrame->GetSafeHwnd()) rpFrame->ShowWindow(SW_RESTORE);
    return;
  }
  rpFrame = new CFrmTable2ACAD;
  // The table frame watches the owner's pointer itself (one object, one
  // address: the class derives from it alone).
  LoadInitFrame(reinterpret_cast<CFrameTable*&>(rpFrame), pParent);
}

BOOL CFrmTable2ACAD::PreCreateWindow(CREATESTRUCT& cs) { return CFrameTable::PreCreateWindow(cs); }

void CFrmTable2ACAD::OnDrawimage() { CAcOpr::ExecuteCommand(L"PW_DRAW"); }

void CFrmTable2ACAD::OnEditimage() {}

void CFrmTable2ACAD::OnImageDraw() { OnDrawimage(); }

void CFrmTable2ACAD::OnCloseFrame() {
  // The window deletes its own object once it is gone; deleting it here
  // as well would free it twice.
  CMKGlobeInfo* info = MKGlobeInfo();
  if (info->m_pFrmTable == this) info->m_pFrmTable = nullptr;
}
