#pragma once
// CWndOpr: the suite's box of static window utilities. Keys and hot-key
// texts, showing, parking and full-screening dialogs, combo and list helpers,
// font lists, text-height, alignment and character-format conversions
// between the dialogs and the CAD side, and the window placement, dock state
// and bar state the suite keeps in its settings files (never the registry).
#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>
#include <richedit.h>

#include "DunmorrowExport.h"
#include "IntArray.h"

class COleDispatchDriver;
struct VARIANT;

class DUNMORROW_API CWndOpr {
 public:
  CWndOpr() = default;
  CWndOpr(const CWndOpr&) = default;
  CWndOpr& operator=(const CWndOpr&) = default;
  virtual ~CWndOpr() = default;

  // --- keys and hot keys (modifier flags: 1 Shift, 2 Ctrl, 4 Alt) ---------
  static int KeyIsPressed(int nVirtKey);
  static int IsCursorKeyPressed(int nFlags);
  static int IsCursorKey(UINT nKey, int nFlags);
  static int ModKeysArePressed(int nModFlags);
  static CString GetKeysCString(int nModFlags, UINT nKey);
  static int HasFlag(int nValue, int nFlags);
  static int IsHotkeyCString(UINT nKey, CString strHotkey);

  // --- dialogs and windows -------------------------------------------------
  static void ShowDialog(CWnd* pWnd);
  static void ShowDialogAlpha(CWnd* pWnd, int nAlpha);
  static void AcMinimizedDialog(CWnd* pWnd, UINT nType);
  static int HideModalDialog(CWnd* pDlg, CWnd* pOwner);
  static int ShowModalDialog(CWnd* pDlg, CWnd* pOwner);
  static void EnableWindow(CWnd* pWnd);
  static int FullScreen(CWnd* pWnd);
  // Ends full screen, if a window is full screen (the library's unload).
  static void LeaveFullScreen();
  static void MoveToXY(CRect& rect, int x, int y);

  // --- combo boxes and lists -----------------------------------------------
  static void SetComboString(CComboBox* pCombo, CString strText);
  static void SetComboStringArray(CComboBox* pCombo, CStringArray& ars);
  static void SetComboSelOKData(CComboBox* pCombo);
  static void GetListSel(CListCtrl* pList, CIntArray& sel);

  // --- fonts -----------------------------------------------------------------
  static int GetAllFont(CDC* pDC, CStringArray& ars);
  static int HasFont(CDC* pDC, CString strFace);

  // --- text conversions between dialogs and CAD ------------------------------
  static long TurnCADTextHeight2Dlg(double dHeight, double a, double b);
  static double TurnDlgTextHeight2CAD(long nHeight, double a, double b);
  static DWORD TurnCadAlignToDlg(int nHorz, int nVert);
  static void TurnDlgAlignToCad(DWORD dwAlign, int& nHorz, int& nVert);
  static void Logfont2CharFormat(CHARFORMAT& cf, const LOGFONT& lf, COLORREF color);
  static void CharFormat2Logfont(LOGFONT& lf, COLORREF& color, const CHARFORMAT& cf);

  // --- placement and bar state in settings files ------------------------------
  static void SaveWindowPlace(CWnd* pWnd, CString strSection, CString strFile);
  static void SaveWindowPlace(CWnd* pWnd, CString strFile);
  static int LoadWindowPlace(CWnd* pWnd, CString strSection, CString strFile);
  static int LoadWindowPlace(CWnd* pWnd, CString strFile);
  static void MoveRectInWindow(CRect& rect);
  // A window of size w x h kept against a frame: recorded with its left and
  // top at bar against the frame's rectangle frame, where it goes for the
  // frame's rectangle now. It keeps its distances to the frame's edges it
  // sticks to: the right one when its middle lies beyond the frame's left
  // third (SticksRight), the bottom one when its middle lies in the frame's
  // lowest quarter (SticksBottom). The class tool bar's one rule, in the
  // host and in a program that starts it.
  static CRect AnchorRect(const CRect& frame, const CRect& bar, int w, int h, const CRect& now);
  static bool SticksRight(const CRect& frame, const CRect& bar, int w);
  static bool SticksBottom(const CRect& frame, const CRect& bar, int h);
  static int SaveBarState(CFrameWnd* pFrame, CString strName, CString strFile);
  static int LoadBarState(CFrameWnd* pFrame, CString strName, CString strFile);
  static void DockControlBarLeftOf(CFrameWnd* pFrame, CControlBar* pBar, CControlBar* pLeftOf);

  // --- commanding AutoCAD from another process ---------------------------------
  // A running AutoCAD ("AutoCAD.Application"), or null; the caller owns the reference.
  static IDispatch* FindAutoCADApp();
  // Attaches an empty driver to a running or newly started AutoCAD (waiting
  // for the suite inside it), then shows it maximised with the class tool
  // bar in place. 1 on success, 0 when AutoCAD cannot be had or the user cancelled.
  static int ConnectAutoCADApp(COleDispatchDriver& app);
  // Types the text into AutoCAD's command line (the caller ends it with the
  // blank that completes the command). 1 when handed over, else 0.
  static int RunCommandAutoCADApp(CString strCommand);
  // --- window classes (names answered in lower case) ----------------------------
  static CString GetClass(HWND hWnd);
  static int IsClass(HWND hWnd, CString strClass);
  static int IsClass(CString strClass1, CString strClass2);
  // The class name, with the framework's own kinds ("MfcView", "MfcFrame"...)
  // for "afx" windows and "CheckListBox" for a check list box.
  static CString GetClassEx(HWND hWnd);
  static int IsClassEx(HWND hWnd, CString strClass);
  static int IsClassEx(CString strClassEx, CString strClass);
  static int IsControlClass(HWND hWnd);
  static int IsControlClass(CString strClass);
  static int IsRichEditControl(HWND hWnd);
  static int IsRichEditControl(CString strClass);
  static int IsEditControl(HWND hWnd);
  static int IsDialog(HWND hWnd);

  // --- drawing for the slider bar ------------------------------------------------
  // Text turned by 90 degrees (running upwards); flag 1 centres it along the
  // rectangle, flag 2 puts it at the top. 0 when the DC has no font.
  static int DrawVerticalText(CDC* pDC, CRect rect, CString strText, DWORD dwFlags);
  // From b at the bottom (nDirection 1) or right (0) edge to a at the other.
  static void GradientFill(CDC* pDC, CRect rect, COLORREF clrA, COLORREF clrB, int nDirection);
  static BYTE TransitionColor(BYTE nStart, BYTE nEnd, int nStep, float fIncrement);
  // The window's client image, children included, in a new bitmap the caller owns.
  static void GetWindowBitmap(CWnd* pWnd, CBitmap* pBitmap);

  // --- data and download ---------------------------------------------------------
  // 1 when the value holds a one-dimensional byte array (copied into ar);
  // else 0 and ar is untouched. The value is cleared either way.
  static int Variant2ByteArray(VARIANT var, CByteArray& ar);
  // Runs the download dialog with the library's resources; 1 when the file came.
  static int DownLoadFile(CString strURL, CString strFile, CString strUser, CString strPassword);

  static CMapStringToPtr s_mapCtrlClasses;
};
