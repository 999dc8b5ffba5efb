#pragma once
// The embedded browser: a child window that takes navigation requests and
// passes each through the overridable hook OnBeforeNavigate2, which may
// cancel it; a navigation that goes on becomes the location. Pages are not
// fetched or rendered here.
#include <afxwin.h>
#include "kits_export.h"

class KITS_API SimpleBrowser : public CWnd {
  DECLARE_DYNAMIC(SimpleBrowser)
 public:
  // Notification codes sent to the parent (WM_NOTIFY with a Notification).
  enum NotificationType { BeforeNavigate2 = 1, DocumentComplete = 2, NavigateComplete2 = 3 };
  struct Notification {
    NMHDR hdr;
    CString URL;
    CString frame;
    void* post_data;
    int post_data_size;
    CString headers;
  };

  SimpleBrowser();
  ~SimpleBrowser() override;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Takes the place of control nID of pParentWnd (the control goes).
  BOOL CreateFromControl(CWnd* pParentWnd, UINT nID, DWORD dwStyle = WS_CHILD | WS_VISIBLE);

  // Asks for a navigation; FALSE when the hook cancelled it.
  BOOL Navigate(LPCTSTR URL);
  BOOL PostData(LPCTSTR URL, LPCTSTR postData, LPCTSTR headers = NULL);
  CString GetLocationURL() const { return m_strLocation; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Called before each navigation; true cancels it. The default asks the
  // parent (BeforeNavigate2): a nonzero answer cancels.
  virtual bool OnBeforeNavigate2(CString URL, CString frame, void* post_data, int post_data_size, CString headers);
  virtual void OnNavigateComplete2(CString URL);
  virtual void OnDocumentComplete(CString URL);

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL Go(const CString& url, void* data, int size, const CString& headers);
  LRESULT NotifyParent(int code, const CString& url, void* data, int size, const CString& headers);

  CString m_strLocation;
  int m_nDepth;  // navigations started from inside the hook
};
