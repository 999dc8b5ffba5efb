#pragma once
// Picture menus: a ".mni" file of named groups, each a grid of script
// buttons whose pictures are made by running the scripts once and cached in
// the script files.
//
// File lines: "name,group" header, a comment block, "***" group lines
// (name|tip|rows|columns|cell width|cell height|current|background|colour|
// tips) and button lines (path[?caption]|tip|action|run directly|close).
// Files are 8-bit text of the ANSI code page (GBK); a UTF-8 byte-order mark
// marks a UTF-8 file.
#include <afx.h>
#include <afxtempl.h>

#include <JButtonParam.h>
#include <JDatabase.h>

#include "CorvasetExport.h"

class CORVASET_API JImgMenuItem {
 public:
  JImgMenuItem();
  JImgMenuItem(const JImgMenuItem& other);
  JImgMenuItem& operator=(const JImgMenuItem& other);
  virtual ~JImgMenuItem();
  // Buttons only: names, layout and flags are not compared.
  bool operator==(const JImgMenuItem& other) const;
  bool operator!=(const JImgMenuItem& other) const { return !(*this == other); }

  void Reset();
  CString GetString() const;
  void SetString(CString text);
  // Rows and columns 1..100, cells 3..screen size.
  void MoidfyNoValidDate();
  // Index of the first button whose script's base name is name; -1 none.
  int FindImgMenuByName(CString& path, CString name) const;
  // Makes missing pictures by running the scripts; fills m_aPreview.
  void GetAllPreview();

  CString m_sName;
  CString m_sTip;
  int m_nRow;
  int m_nCol;
  double m_dRowWidth;
  double m_dColHeight;
  int m_nBlack;
  int m_nColor;
  int m_nShowTip;
  // Button texts: path, tip, caption, run directly, close menu, action.
  JButtonArray m_aButtons;
  ImageSetupArray m_aPreview;
  int m_nCurSel;
};

class CORVASET_API JImgMenuArray : public CArray<JImgMenuItem, const JImgMenuItem&> {
 public:
  JImgMenuArray();
  JImgMenuArray(const JImgMenuArray& other);
  JImgMenuArray& operator=(const JImgMenuArray& other);
  virtual ~JImgMenuArray();
  bool operator==(const JImgMenuArray& other) const;
  bool operator!=(const JImgMenuArray& other) const { return !(*this == other); }

  // 1 when at least one group with a button was loaded.
  int LoadToolbarFile(CString path);
  // 1 when the file was written, 0 when it could not be.
  int SaveToolbarFile(CString path);
  // Rewrites only the header and the groups' current items in the file.
  void SaveToolbarPostion(CString path);

  // Files larger than this, and more groups or buttons than these, are
  // not read in full.
  static constexpr long kMaxFileBytes = 8L << 20;
  static constexpr int kMaxGroups = 1000;
  static constexpr int kMaxButtons = 10000;
  static constexpr int kMaxLineChars = 65536;

  CString m_sFilePath;
  CString m_sMenuName;
  int m_nCurGroup;
};
