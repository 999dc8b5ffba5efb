#pragma once
// The embedded browser: a child window that takes navigation requests and
// passes each through the overridable hook OnBeforeNavigate2, which may
// cancel it; a navigation that goes on becomes the location. On screen the
// desktop's web engine (WebKitGTK, when installed) shows the pages inside the
// window and passes the page's own navigations (links, forms, redirects)
// through the same hook; headless, or without the engine, pages are not
// fetched or rendered.
#include <afxwin.h>

#include <vector>

#include "kits_export.h"

struct ZkWebView;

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
  // The page's title (empty until the page gives one).
  CString GetLocationName() const { return m_strTitle; }
  // History and reload; FALSE when there is nowhere to go.
  BOOL GoBack();
  BOOL GoForward();
  void Refresh();
  void Stop();
  // Shows a plain text in place of a page (a word to the user when there is
  // no page to show); the location is left as it is.
  void ShowText(LPCTSTR text);
  CString GetShownText() const { return m_strText; }
  // Whether the pages are shown by the web engine.
  BOOL HasPageView() const { return m_pWeb != nullptr; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Called before each navigation; true cancels it. The default asks the
  // parent (BeforeNavigate2): a nonzero answer cancels.
  virtual bool OnBeforeNavigate2(CString URL, CString frame, void* post_data, int post_data_size, CString headers);
  virtual void OnNavigateComplete2(CString URL);
  virtual void OnDocumentComplete(CString URL);
  virtual void OnTitleChange(CString title);

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  BOOL Go(const CString& url, void* data, int size, const CString& headers);
  BOOL Step(int by);
  void MakePageView();
  LRESULT NotifyParent(int code, const CString& url, void* data, int size, const CString& headers);

  CString m_strLocation;
  int m_nDepth;  // navigations started from inside the hook
  CString m_strTitle;
  CString m_strText;
  ZkWebView* m_pWeb;
  std::vector<CString> m_history;  // without a page view: the locations gone through
  int m_nAt;
};
