#pragma once
// The HTML subset of the tool tips and message boxes, laid out in lines and
// drawn: h1-h6, b, i, u, font (color, face), a (href), br, p, hr (color),
// center, and images of an image list by index (<ilst idx=N>,
// <img idx=N> or <img index=N>). Unknown tags are ignored; markup that does
// not balance never breaks the layout; text is decoded once and never read
// as markup again.
//
// Layout: every line is as high as its highest piece (a text piece: its
// font's height; an image: the list's image height), pieces standing on the
// line's bottom; an empty line (two breaks) is as high as the base font; a
// rule is a line of kRuleHeight; headings are bold in the base size times
// 2, 1.5, 1.17, 1, 0.83, 0.67 and stand on lines of their own. No wrapping:
// the width is the widest line.
#include <afxwin.h>

#include <string>
#include <vector>

namespace zkkits {

class HtmlDrawer {
 public:
  static const int kRuleHeight = 7;

  explicit HtmlDrawer(const std::wstring& html);

  // Lays the text out with base font lfBase and images of hImages.
  CSize Measure(CDC* pDC, const LOGFONT& lfBase, HIMAGELIST hImages);
  // Draws the last layout with its top-left corner at pt, centred lines
  // centred in nWidth; the links to hot (when given) in the hot colour.
  void Draw(CDC* pDC, CPoint pt, int nWidth, COLORREF crText, const std::wstring* hot = nullptr);
  static constexpr COLORREF kLinkColor = RGB(0, 0, 255), kHotLinkColor = RGB(255, 0, 0);
  // The text without markup: lines joined by "\n".
  std::wstring PlainText() const;
  // The links of the last layout as Draw places it: each linked piece's box
  // and address.
  struct Link {
    CRect rect;
    std::wstring href;
  };
  std::vector<Link> Links(CPoint pt, int nWidth) const;

  struct Piece {
    enum Kind { Text, Image, HardBreak, SoftBreak, Rule } kind;
    std::wstring text;
    int image = -1;
    int heading = 0;
    bool bold = false, italic = false, underline = false, link = false, center = false;
    COLORREF color = CLR_INVALID;
    std::wstring face, href;
  };
  const std::vector<Piece>& Pieces() const { return m_pieces; }

  // The font of a piece: the base font changed as the piece asks.
  static LOGFONT FontOf(const LOGFONT& base, const Piece& p);

 private:
  struct Item {
    size_t piece;
    int cx, cy;
  };
  struct Line {
    std::vector<Item> items;
    int cx = 0, cy = 0;
    bool center = false;
    bool rule = false;
    COLORREF ruleColor = CLR_INVALID;
  };
  std::vector<Piece> m_pieces;
  std::vector<Line> m_lines;
  LOGFONT m_base{};
  HIMAGELIST m_images = nullptr;
};

}  // namespace zkkits
