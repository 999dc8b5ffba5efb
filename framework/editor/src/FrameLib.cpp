// The library frame's members its panes reach.
#include "FrameLib.h"

#include "ViewImage.h"

IMPLEMENT_DYNCREATE(CFrameLib, CFrameWnd)

CFrameLib::CFrameLib() : m_pViewLeft(NULL), m_pViewBmp(NULL), m_pViewPreview(NULL), m_nPreviews(0) {}

CFrameLib::~CFrameLib() {}

CViewLibLeft* CFrameLib::GetViewLeft() const { return m_pViewLeft; }

CViewBmp* CFrameLib::GetViewBmp() const { return m_pViewBmp; }

CViewImage* CFrameLib::GetViewPreview() const { return m_pViewPreview; }

// The one place the preview pane is driven from the library panes.
void CFrameLib::UpdatePreview(const CString& path) {
  m_strPreviewFile = path;
  ++m_nPreviews;
  if (!m_pViewPreview || !m_pViewPreview->GetSafeHwnd()) return;
  if (path.IsEmpty())
    m_pViewPreview->UpdatePreview(1);
  else
    m_pViewPreview->UpdatePreview(path, 1);
}

CString CFrameLib::GetPreviewFile() const {
  return m_pViewPreview && m_pViewPreview->GetSafeHwnd() ? m_pViewPreview->m_strPreviewFile : m_strPreviewFile;
}

void CFrameLib::HideLib() {
  if (GetSafeHwnd()) ShowWindow(SW_HIDE);
}
