#pragma once
// CFrameGlobeInfo: the framework's one settings object. It knows "Frame.ini",
// carries the framework's language files, keeps the drawing-style lists
// scripts draw with, holds the global option binding and the options frame,
// and opens a user's file with the tool that fits it. Members are public:
// the core CAD plug-in reads and fills several of them.
#include <afx.h>

#include "CorvasetExport.h"
#include "JStyle.h"
#include "Language.h"
#include "OptionBinding.h"

class CWnd;

class CORVASET_API CFrameGlobeInfo {
 public:
  CFrameGlobeInfo();
  CFrameGlobeInfo(const CFrameGlobeInfo& other);  // window pointers copied as pointers
  CFrameGlobeInfo& operator=(const CFrameGlobeInfo& other);
  virtual ~CFrameGlobeInfo();

  // Load: SHX lists, language folder, system dimension style, named
  // functions. Close: destroys the options frame and removes every named
  // function of this library.
  void Init();
  void Close();

  // The base library's settings folder + "Frame.ini" (not created here).
  CString GetSettFile();

  // The registered system styles become the defaults.
  void SaveDefaultValue();
  // Sets the drawing settings up once per process.
  void InitDwgSetting();
  // The desktop's TrueType faces (the base library's m_arsSysFont). Set-up
  // with a main window owes the list; it is made here when first asked, so
  // a run that never reads it loads no face for it.
  const CStringArray& SysFonts();

  // Opens path with the tool its extension calls for; always 1. Only
  // scripts, picture menus, office and text documents are opened: a program
  // file is never started.
  static int OpenXFile(CString path, int mode);

  CLanguage m_Language;
  CWnd* m_pOptionFrame;
  COptionBinding m_OptionBinding;
  JLayerArray m_arrLineType;
  JLayerArray m_arrUserLayer;
  JLayerArray m_arrSysLayer;
  JFontArray m_arrUserFont;
  JFontArray m_arrSysFont;
  JDimStyle m_SysDimStyle;
  JLayerArray m_arrDefLayer;
  JFontArray m_arrDefFont;
  int m_bDwgSetInit;
  int m_bSysFontsOwed;
  CWnd* m_pOptionView;
  // The options frame's pages: name = tree text, info = the named function
  // that adds the page (none when empty).
  BillRecord m_arrOptionPage;
};

CORVASET_API CFrameGlobeInfo* FrameGlobeInfo();

// The width of a text in a text style, as the suite's scripts ask for it
// ("QN_GetTextWidth"); exported for tests and the stand-alone programs.
CORVASET_API double FrameTextWidth(CString text, CString style, double height, double widthFactor);

// The named functions the library registers at load besides those of
// CFrameGlobeInfo::Init (scripts' table, script and office functions); every
// part of the library that registers at load adds its call here.
CORVASET_API void FrameRegisterLibraryFunctions();

// What the framework's frames put after "[Zarnek软件]" in their titles: a
// blank and the maker's address from "Frame.ini" [FRAME] "MakerAddress",
// nothing when that is not set.
CORVASET_API CString FrameTitleTail();

// A path the system would run as a program: a program's extension (any
// case) or an executable regular file. Openers of the suite refuse these.
CORVASET_API int FrameIsProgramFile(CString path);
