#pragma once
// Image lists at the screen's scale (an extension of our own to the window
// layer): pictures are drawn at 96 dots an inch and grow with the
// resolution, as the text beside them does.
#include <afxcmn.h>

// Makes `list` of a strip of pictures, each `cx` wide at 96 dots an inch, at
// their size on the screen (ZkScreenFromLogical), smoothed, with `crMask` the
// strip's see-through colour (CLR_NONE: none). FALSE without a picture.
MFC_API BOOL ZkImageListOnScreen(CImageList& list, HBITMAP hStrip, int cx, COLORREF crMask);
// The same of a bitmap resource, found as CImageList::Create finds it.
MFC_API BOOL ZkImageListOnScreen(CImageList& list, UINT nBitmapID, int cx, COLORREF crMask);
