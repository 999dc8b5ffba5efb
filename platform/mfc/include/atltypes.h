/*
 * Gives the plain Win32 structures constructors, operators and edge arithmetic, all inline, so no
 * library call is needed for the geometry. The three types derive from the structures without
 * adding data, and they convert into one another through constructors and mixed operators. Most
 * rectangle work comes down to a few members that edit the four edges in place, and the operators
 * either call those on the object itself or on a local copy that is returned. Edges are stored as
 * given, so a rectangle may be reversed until NormalizeRect is called.
 */
#pragma once
// CPoint, CSize and CRect over the Win32 POINT, SIZE and RECT.
#include <windows.h>

// Declared ahead because CSize has operators that return these types by value. A declaration is
// enough for that, but the bodies need complete types and so stand after CRect.
class CPoint;
class CRect;

class CSize : public SIZE {
 public:
  CSize() noexcept { cx = 0; cy = 0; }
  CSize(int initCX, int initCY) noexcept { cx = initCX; cy = initCY; }
  CSize(SIZE initSize) noexcept { cx = initSize.cx; cy = initSize.cy; }
  CSize(POINT initPt) noexcept { cx = initPt.x; cy = initPt.y; }
  // The casts to short keep the sign of each 16-bit half. 0xFFFE0003 gives cx = 3 and cy = -2;
  // without the cast cy would be 65534.
  CSize(DWORD dwSize) noexcept { cx = (short)LOWORD(dwSize); cy = (short)HIWORD(dwSize); }

  BOOL operator==(SIZE size) const noexcept { return cx == size.cx && cy == size.cy; }
  BOOL operator!=(SIZE size) const noexcept { return cx != size.cx || cy != size.cy; }
  void operator+=(SIZE size) noexcept { cx += size.cx; cy += size.cy; }
  void operator-=(SIZE size) noexcept { cx -= size.cx; cy -= size.cy; }
  void SetSize(int CX, int CY) noexcept { cx = CX; cy = CY; }

  CSize operator+(SIZE size) const noexcept { return CSize(cx + size.cx, cy + size.cy); }
  CSize operator-(SIZE size) const noexcept { return CSize(cx - size.cx, cy - size.cy); }
  CSize operator-() const noexcept { return CSize(-cx, -cy); }
  inline CPoint operator+(POINT point) const noexcept;
  inline CPoint operator-(POINT point) const noexcept;
  inline CRect operator+(const RECT* lpRect) const noexcept;
  inline CRect operator-(const RECT* lpRect) const noexcept;
};

class CPoint : public POINT {
 public:
  CPoint() noexcept { x = 0; y = 0; }
  CPoint(int initX, int initY) noexcept { x = initX; y = initY; }
  CPoint(POINT initPt) noexcept { x = initPt.x; y = initPt.y; }
  CPoint(SIZE initSize) noexcept { x = initSize.cx; y = initSize.cy; }
  // Unpacks coordinates as mouse messages carry them, x in the low word and y in the high word.
  // Coordinates can be negative on a monitor left of or above the primary one, so the sign must
  // survive: 0x0014FFF6 gives x = -10, y = 20.
  CPoint(LPARAM dwPoint) noexcept { x = (short)LOWORD(dwPoint); y = (short)HIWORD(dwPoint); }

  void Offset(int xOffset, int yOffset) noexcept { x += xOffset; y += yOffset; }
  void Offset(POINT point) noexcept { x += point.x; y += point.y; }
  void Offset(SIZE size) noexcept { x += size.cx; y += size.cy; }
  void SetPoint(int X, int Y) noexcept { x = X; y = Y; }

  BOOL operator==(POINT point) const noexcept { return x == point.x && y == point.y; }
  BOOL operator!=(POINT point) const noexcept { return x != point.x || y != point.y; }
  void operator+=(SIZE size) noexcept { x += size.cx; y += size.cy; }
  void operator-=(SIZE size) noexcept { x -= size.cx; y -= size.cy; }
  void operator+=(POINT point) noexcept { x += point.x; y += point.y; }
  void operator-=(POINT point) noexcept { x -= point.x; y -= point.y; }

  CPoint operator+(SIZE size) const noexcept { return CPoint(x + size.cx, y + size.cy); }
  CPoint operator-(SIZE size) const noexcept { return CPoint(x - size.cx, y - size.cy); }
  CPoint operator-() const noexcept { return CPoint(-x, -y); }
  CPoint operator+(POINT point) const noexcept { return CPoint(x + point.x, y + point.y); }
  // The distance between two points is a CSize, while subtracting a SIZE from a point gives
  // another point. The argument type therefore picks the result type.
  CSize operator-(POINT point) const noexcept { return CSize(x - point.x, y - point.y); }
  inline CRect operator+(const RECT* lpRect) const noexcept;
  inline CRect operator-(const RECT* lpRect) const noexcept;
};

// A rectangle held as four edges, with width and height always computed from them. No constructor
// sorts the edges, so Width and Height are negative when right is less than left or bottom less
// than top. Adding a data member or a virtual function would break the casts in TopLeft and
// BottomRight and the use as a plain RECT.
class CRect : public RECT {
 public:
  CRect() noexcept { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) noexcept { left = l; top = t; right = r; bottom = b; }
  CRect(const RECT& srcRect) noexcept { CopyRect(&srcRect); }
  CRect(LPCRECT lpSrcRect) noexcept { CopyRect(lpSrcRect); }
  // The second argument is an extent here but a corner in the next overload. (10,20) with SIZE
  // 30,40 gives right = 40 and bottom = 60; with POINT 30,40 it gives right = 30 and bottom = 40.
  CRect(POINT point, SIZE size) noexcept {
    left = point.x; top = point.y; right = point.x + size.cx; bottom = point.y + size.cy;
  }
  CRect(POINT topLeft, POINT bottomRight) noexcept {
    left = topLeft.x; top = topLeft.y; right = bottomRight.x; bottom = bottomRight.y;
  }

  int Width() const noexcept { return right - left; }
  int Height() const noexcept { return bottom - top; }
  CSize Size() const noexcept { return CSize(right - left, bottom - top); }
  // Views left and top as a CPoint in place, relying on RECT being four LONGs in the order left,
  // top, right, bottom. The reference aliases the rectangle, so writing through it moves that
  // corner, and it must not outlive the object.
  CPoint& TopLeft() noexcept { return *((CPoint*)this); }
  // Adding 1 to the pointer skips one whole CPoint, that is left and top, and lands on right and
  // bottom.
  CPoint& BottomRight() noexcept { return *((CPoint*)this + 1); }
  const CPoint& TopLeft() const noexcept { return *((const CPoint*)this); }
  const CPoint& BottomRight() const noexcept { return *((const CPoint*)this + 1); }
  // Integer division drops the fraction toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  CPoint CenterPoint() const noexcept { return CPoint((left + right) / 2, (top + bottom) / 2); }
  void SwapLeftRight() noexcept { SwapLeftRight(this); }
  static void SwapLeftRight(LPRECT lpRect) noexcept {
    LONG temp = lpRect->left; lpRect->left = lpRect->right; lpRect->right = temp;
  }

  // Lets a CRect be passed where a Win32 call wants a rectangle pointer. This one allows the
  // callee to write the edges; a const object offers only the read-only form.
  operator LPRECT() noexcept { return this; }
  operator LPCRECT() const noexcept { return this; }

  // Empty: no area (width or height not positive). Null: all zero.
  BOOL IsRectEmpty() const noexcept { return left >= right || top >= bottom; }
  BOOL IsRectNull() const noexcept { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  // Right and bottom edges are outside.
  BOOL PtInRect(POINT point) const noexcept {
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  }

  void SetRect(int x1, int y1, int x2, int y2) noexcept { left = x1; top = y1; right = x2; bottom = y2; }
  void SetRect(POINT topLeft, POINT bottomRight) noexcept { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
  void SetRectEmpty() noexcept { left = top = right = bottom = 0; }
  // The pointer is read without a check, so it must not be null. The same holds for the other
  // members that take a rectangle pointer.
  void CopyRect(LPCRECT lpSrcRect) noexcept {
    left = lpSrcRect->left; top = lpSrcRect->top; right = lpSrcRect->right; bottom = lpSrcRect->bottom;
  }
  // Compares edges, not areas, so two empty rectangles differ unless their coordinates match:
  // (5,5,5,5) is not equal to (0,0,0,0).
  BOOL EqualRect(LPCRECT lpRect) const noexcept {
    return left == lpRect->left && top == lpRect->top && right == lpRect->right && bottom == lpRect->bottom;
  }

  void InflateRect(int x, int y) noexcept { left -= x; top -= y; right += x; bottom += y; }
  void InflateRect(SIZE size) noexcept { InflateRect(size.cx, size.cy); }
  // The argument's fields are amounts per side, not coordinates. Inflating (10,10,20,20) by
  // (1,2,3,4) gives (9,8,23,24).
  void InflateRect(LPCRECT lpRect) noexcept {
    left -= lpRect->left; top -= lpRect->top; right += lpRect->right; bottom += lpRect->bottom;
  }
  void InflateRect(int l, int t, int r, int b) noexcept { left -= l; top -= t; right += r; bottom += b; }
  // Nothing stops the edges from crossing. Deflating (0,0,4,4) by 3 gives (3,3,1,1), which
  // IsRectEmpty reports as empty.
  void DeflateRect(int x, int y) noexcept { InflateRect(-x, -y); }
  void DeflateRect(SIZE size) noexcept { InflateRect(-size.cx, -size.cy); }
  void DeflateRect(LPCRECT lpRect) noexcept {
    left += lpRect->left; top += lpRect->top; right -= lpRect->right; bottom -= lpRect->bottom;
  }
  void DeflateRect(int l, int t, int r, int b) noexcept { left += l; top += t; right -= r; bottom -= b; }

  void OffsetRect(int x, int y) noexcept { left += x; right += x; top += y; bottom += y; }
  void OffsetRect(SIZE size) noexcept { OffsetRect(size.cx, size.cy); }
  void OffsetRect(POINT point) noexcept { OffsetRect(point.x, point.y); }
  // Swaps reversed edges, so (10,20,2,5) becomes (2,5,10,20). Call it on a rectangle dragged up or
  // left before PtInRect or IntersectRect, since both treat reversed edges as containing nothing.
  void NormalizeRect() noexcept {
    LONG t;
    if (left > right) { t = left; left = right; right = t; }
    if (top > bottom) { t = top; top = bottom; bottom = t; }
  }
  // Bottom must be set first, because Height() still needs the old top. Moving top 10, bottom 30
  // to y = 5 gives bottom 25, then top 5, and the height stays 20.
  void MoveToY(int y) noexcept { bottom = Height() + y; top = y; }
  void MoveToX(int x) noexcept { right = Width() + x; left = x; }
  void MoveToXY(int x, int y) noexcept { MoveToX(x); MoveToY(y); }
  void MoveToXY(POINT point) noexcept { MoveToX(point.x); MoveToY(point.y); }

  // As the Win32 calls: an empty result is set to all zeros and gives FALSE.
  BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2) noexcept {
    // The overlap starts at the larger left and top and ends at the smaller right and bottom:
    // (0,0,10,10) and (5,5,20,20) give (5,5,10,10). Building it in a local lets either argument
    // point to this object, as operator&= does.
    CRect r(Max(lpRect1->left, lpRect2->left), Max(lpRect1->top, lpRect2->top),
            Min(lpRect1->right, lpRect2->right), Min(lpRect1->bottom, lpRect2->bottom));
    // Rectangles that merely share an edge count as not meeting: (0,0,10,10) and (10,0,20,10) give
    // left = right = 10, so the result is empty.
    if (IsEmptyRaw(&r) || IsEmptyRaw(lpRect1) || IsEmptyRaw(lpRect2)) {
      SetRectEmpty();
      return FALSE;
    }
    *this = r;
    return TRUE;
  }
  // An empty rectangle adds nothing to the union.
  BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2) noexcept {
    // Empty inputs are sorted out first, since their coordinates would otherwise stretch the
    // result: joining (0,0,10,10) with (50,50,50,50) must stay (0,0,10,10).
    bool e1 = IsEmptyRaw(lpRect1), e2 = IsEmptyRaw(lpRect2);
    if (e1 && e2) { SetRectEmpty(); return FALSE; }
    if (e1) { CopyRect(lpRect2); return TRUE; }
    if (e2) { CopyRect(lpRect1); return TRUE; }
    // The result is the bounding box, including any gap between the two. All four values are
    // computed before SetRect stores them, so an argument may be this object.
    SetRect(Min(lpRect1->left, lpRect2->left), Min(lpRect1->top, lpRect2->top),
            Max(lpRect1->right, lpRect2->right), Max(lpRect1->bottom, lpRect2->bottom));
    return TRUE;
  }
  // Subtracts only when the result is a rectangle; otherwise keeps rect 1.
  BOOL SubtractRect(LPCRECT lpRectSrc1, LPCRECT lpRectSrc2) noexcept {
    // Copied before anything is written, so the source may be this object.
    CRect r(lpRectSrc1);
    CRect inter;
    if (IsEmptyRaw(lpRectSrc1)) { SetRectEmpty(); return FALSE; }
    if (!inter.IntersectRect(lpRectSrc1, lpRectSrc2)) { *this = r; return TRUE; }
    // The overlap spans the full width, so a strip can be cut from the top or bottom: (0,0,10,10)
    // minus (0,0,10,4) leaves (0,4,10,10). A strip through the middle matches neither edge and
    // leaves the rectangle whole, as does an overlap at just a corner.
    if (inter.left == r.left && inter.right == r.right) {
      if (inter.top == r.top) r.top = inter.bottom;
      else if (inter.bottom == r.bottom) r.bottom = inter.top;
    } else if (inter.top == r.top && inter.bottom == r.bottom) {
      if (inter.left == r.left) r.left = inter.right;
      else if (inter.right == r.right) r.right = inter.left;
    }
    *this = r;
    // When the second rectangle covers the first, the top branch sets top equal to bottom, and
    // that is turned into all zeros here.
    if (IsRectEmpty()) { SetRectEmpty(); return FALSE; }
    return TRUE;
  }

  void operator=(const RECT& srcRect) noexcept { CopyRect(&srcRect); }
  BOOL operator==(const RECT& rect) const noexcept { return EqualRect(&rect); }
  BOOL operator!=(const RECT& rect) const noexcept { return !EqualRect(&rect); }
  void operator+=(POINT point) noexcept { OffsetRect(point.x, point.y); }
  void operator+=(SIZE size) noexcept { OffsetRect(size.cx, size.cy); }
  // A rectangle pointer grows the sides, whereas a POINT or SIZE moves the whole rectangle. The
  // matching -= and the binary operators make the same distinction.
  void operator+=(LPCRECT lpRect) noexcept { InflateRect(lpRect); }
  void operator-=(POINT point) noexcept { OffsetRect(-point.x, -point.y); }
  void operator-=(SIZE size) noexcept { OffsetRect(-size.cx, -size.cy); }
  void operator-=(LPCRECT lpRect) noexcept { DeflateRect(lpRect); }
  void operator&=(const RECT& rect) noexcept { IntersectRect(this, &rect); }
  void operator|=(const RECT& rect) noexcept { UnionRect(this, &rect); }

  CRect operator+(POINT pt) const noexcept { CRect r(*this); r.OffsetRect(pt.x, pt.y); return r; }
  CRect operator-(POINT pt) const noexcept { CRect r(*this); r.OffsetRect(-pt.x, -pt.y); return r; }
  CRect operator+(LPCRECT lpRect) const noexcept { CRect r(this); r.InflateRect(lpRect); return r; }
  CRect operator+(SIZE size) const noexcept { CRect r(*this); r.OffsetRect(size.cx, size.cy); return r; }
  CRect operator-(SIZE size) const noexcept { CRect r(*this); r.OffsetRect(-size.cx, -size.cy); return r; }
  CRect operator-(LPCRECT lpRect) const noexcept { CRect r(this); r.DeflateRect(lpRect); return r; }
  CRect operator&(const RECT& rect2) const noexcept { CRect r; r.IntersectRect(this, &rect2); return r; }
  CRect operator|(const RECT& rect2) const noexcept { CRect r; r.UnionRect(this, &rect2); return r; }

  // Scales each edge by nMultiplier / nDivisor separately, so a width may differ by one from the
  // scaled width. A zero divisor makes every edge -1.
  CRect MulDiv(int nMultiplier, int nDivisor) const noexcept {
    auto md = [&](LONG v) -> LONG {
      if (nDivisor == 0) return -1;
      // The product is formed in 64 bits, since two 32-bit factors can exceed a LONG before the
      // division brings the value down.
      long long p = (long long)v * nMultiplier;
      long long q = p / nDivisor, rem = p % nDivisor;
      // Rounds to nearest, with halves going away from zero: 5 * 1 / 2 has q = 2 and rem = 1,
      // giving 3, and -5 gives -3. The direction comes from the operands' signs because q may be
      // 0, as in -1 * 2 / 3, which must give -1.
      if (2 * (rem < 0 ? -rem : rem) >= (nDivisor < 0 ? -nDivisor : nDivisor)) q += ((p < 0) != (nDivisor < 0)) ? -1 : 1;
      return (LONG)q;
    };
    return CRect(md(left), md(top), md(right), md(bottom));
  }

 private:
  static LONG Max(LONG a, LONG b) noexcept { return a > b ? a : b; }
  static LONG Min(LONG a, LONG b) noexcept { return a < b ? a : b; }
  // The same test as IsRectEmpty, but for a plain RECT pointer that need not be a CRect.
  static bool IsEmptyRaw(LPCRECT r) noexcept { return r->left >= r->right || r->top >= r->bottom; }
};

inline CPoint CSize::operator+(POINT point) const noexcept { return CPoint(cx + point.x, cy + point.y); }
inline CPoint CSize::operator-(POINT point) const noexcept { return CPoint(cx - point.x, cy - point.y); }
inline CRect CSize::operator+(const RECT* lpRect) const noexcept { return CRect(lpRect) + *this; }
// Despite the operand order, this is the rectangle moved by the negated size: SIZE 2,3 minus
// (10,10,20,20) gives (8,7,18,17). The pointed-to rectangle is copied and stays unchanged.
inline CRect CSize::operator-(const RECT* lpRect) const noexcept { return CRect(lpRect) - *this; }
inline CRect CPoint::operator+(const RECT* lpRect) const noexcept { return CRect(lpRect) + *this; }
inline CRect CPoint::operator-(const RECT* lpRect) const noexcept { return CRect(lpRect) - *this; }
