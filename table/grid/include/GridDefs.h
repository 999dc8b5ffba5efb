#pragma once
// The grid's records, notification codes, state bits and value kinds, shared
// by the grid, its cells and its owners.
#include <afxwin.h>

#include "CellRange.h"

// Cell state flags.
#define GVIS_FOCUSED 0x0001
#define GVIS_SELECTED 0x0002
#define GVIS_DROPHILITED 0x0004
#define GVIS_READONLY 0x0008
#define GVIS_FIXED 0x0010
#define GVIS_FIXEDROW 0x0020
#define GVIS_FIXEDCOL 0x0040
#define GVIS_MODIFIED 0x0080

// Item mask bits of _GV_ITEM.
#define GVIF_TEXT 0x0001
#define GVIF_IMAGE 0x0002
#define GVIF_PARAM 0x0004
#define GVIF_STATE 0x0008
#define GVIF_BKCLR 0x0010
#define GVIF_FGCLR 0x0020
#define GVIF_FORMAT 0x0040
#define GVIF_FONT 0x0080
#define GVIF_MARGIN 0x0100
#define GVIF_ALL 0x01FF

// GetNextItem: states sought and directions.
#define GVNI_FOCUSED 0x0001
#define GVNI_SELECTED 0x0002
#define GVNI_DROPHILITED 0x0004
#define GVNI_READONLY 0x0008
#define GVNI_FIXED 0x0010
#define GVNI_MODIFIED 0x0020
#define GVNI_ABOVE 0x0100
#define GVNI_BELOW 0x0200
#define GVNI_TOLEFT 0x0400
#define GVNI_TORIGHT 0x0800
#define GVNI_ALL (GVNI_BELOW | GVNI_TORIGHT | GVNI_TOLEFT)
#define GVNI_AREA (GVNI_BELOW | GVNI_TORIGHT)

// Grid lines (SetGridLines).
#define GVL_NONE 0
#define GVL_HORZ 1
#define GVL_VERT 2
#define GVL_BOTH 3

// Auto-size styles.
#define GVS_DEFAULT 0
#define GVS_HEADER 1
#define GVS_DATA 2
#define GVS_BOTH 3

// Notification codes, under the grid's names; the list-view names of the
// same values (LVN_ITEMCHANGING …) come from commctrl.h.
#define GVN_SELCHANGING (-100)
#define GVN_SELCHANGED (-101)
#define GVN_BEGINDRAG (-109)
#define GVN_ODCACHEHINT (-113)
#define GVN_BEGINLABELEDIT (-175)
#define GVN_ENDLABELEDIT (-176)
#define GVN_GETDISPINFO (-177)
#define GVN_PICSWAPPED (-299)
#define GVN_PICDROPPED (-300)

// Value kinds of a cell (not the cell class numbers of SetCellType).
#define GVK_TEXT 0
#define GVK_IMAGE 1
#define GVK_PLACEHOLDER 2
#define GVK_COLORINDEX 3
#define GVK_SHXFONT 4
#define GVK_FORMULA 6
#define GVK_RICHTEXT 7

// The control id of in-place editors.
#define IDC_INPLACE_CONTROL 8

// Resources of the grid library.
#define IDC_GRID_ARROW_RIGHT 5000
#define IDC_GRID_CROSS 5001
#define IDC_GRID_THIN_CROSS 5002
#define IDC_GRID_ARROW_DOWN 5003
#define IDB_GRID_FONTICONS 217

typedef struct _GV_ITEM {
  int row, col;
  UINT mask;
  UINT nState;
  UINT nFormat;
  int iImage;
  COLORREF crBkClr;
  COLORREF crFgClr;
  LPARAM lParam;
  LOGFONTW lfFont;
  UINT nMargin;
  CString strText;
} GV_ITEM;

typedef struct tagGV_NOTIFY {
  NMHDR hdr;
  int iRow;
  int iColumn;
} NM_GRIDVIEW;

typedef struct tagGV_DISPINFO {
  NMHDR hdr;
  GV_ITEM item;
} GV_DISPINFO;

typedef struct tagGV_HINT {
  NMHDR hdr;
  CCellRange range;
} GV_CACHEHINT;

typedef BOOL(CALLBACK* GRIDCALLBACK)(GV_DISPINFO*, LPARAM);
