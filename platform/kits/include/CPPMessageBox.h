#pragma once
// The HTML message box: the body in the kit's HTML subset, a caption, the
// buttons of the MB_ type (with texts of the caller's choosing) and a user
// icon (MB_USERICON with hUserIcon). It is answered through the prompt
// answerer, whose record gets the caption, the plain text (text), the HTML
// (fields "html") and the parameters below (fields "buttons", "icon" -- the
// icon's handle as a number, "module", "company", "line").
#include <afxwin.h>
#include "kits_export.h"

struct PPMSGBOXPARAMS {
  UINT cbSize = sizeof(PPMSGBOXPARAMS);
  HWND hParentWnd = NULL;
  LPCTSTR lpszText = NULL;     // the HTML body
  LPCTSTR lpszCaption = NULL;  // NULL: "提示"
  DWORD dwStyle = 0;           // MB_* buttons, icon and default button
  HICON hUserIcon = NULL;      // shown with MB_USERICON
  LPCTSTR lpszModuleName = NULL;
  LPCTSTR lpszCompanyName = NULL;
  int nLine = 0;
  // Texts replacing the buttons' own, in the buttons' order, '|' between
  // them ("关 闭" for a single OK button).
  LPCTSTR lpszButtonTexts = NULL;
};
typedef PPMSGBOXPARAMS* LPPPMSGBOXPARAMS;

class KITS_API CPPMessageBox {
 public:
  CPPMessageBox() = default;
  // Shows the box; answers the button chosen (IDOK, IDYES ...).
  static int MessageBoxIndirectW(const PPMSGBOXPARAMS* pParams);
  // The plain text of an HTML body, as the answerer's record gets it.
  static CString GetPlainText(LPCTSTR lpszHtml);
  // The size of an HTML body laid out with lfBase (NULL: "宋体" 9 points).
  static CSize MeasureHtml(LPCTSTR lpszHtml, const LOGFONT* lfBase = NULL, HIMAGELIST hImages = NULL);
};
