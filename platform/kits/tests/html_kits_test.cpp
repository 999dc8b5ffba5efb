// The HTML tool tip and message box: the layout of the suite's HTML measured
// against lines worked out by hand, markup that does not balance, the tip's
// picture, and the message box as the answerer records it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CPPMessageBox.h"
#include "CPPToolTip.h"
#include "kits_prompts.h"
#include "kits_render.h"
#include "kits_temp.h"

namespace {

using kits_test::Prompts;

// A negative height asks for that character height in pixels, without internal leading. The rest
// of the structure is zeroed, so two calls with the same arguments describe the same font. The
// face name is copied unbounded and must fit in LF_FACESIZE with its terminator.
LOGFONT Font(int height, const wchar_t* face = L"DejaVu Sans") {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  wcscpy(lf.lfFaceName, face);
  return lf;
}

// Width and height of a text in a font, as a user of the DC would measure it.
CSize Extent(const LOGFONT& lf, const std::wstring& text) {
  // FromHandle wraps the DC without owning it, so the raw handle is deleted here. The font has to
  // be selected out first, because it is destroyed on return. The height is tmHeight and not the
  // extent's own, which makes it the height of a line in this font whatever the text is.
  HDC hdc = CreateCompatibleDC(nullptr);
  CDC* dc = CDC::FromHandle(hdc);
  CFont f;
  f.CreateFontIndirect(&lf);
  CFont* old = dc->SelectObject(&f);
  CSize sz = dc->GetTextExtent(text.c_str(), (int)text.size());
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  dc->SelectObject(old);
  DeleteDC(hdc);
  return CSize(sz.cx, tm.tmHeight);
}

// The font comes in by value, so the caller's stays as it was. Rounding is to the nearest pixel:
// from -14, a scale of 1.17 gives -16.38 and so -16, and 1.5 gives -21. These are the sizes the h3
// and h2 lines are expected in.
LOGFONT Bold(LOGFONT lf, double scale = 1.0) {
  lf.lfWeight = FW_BOLD;
  lf.lfHeight = (LONG)std::lround(lf.lfHeight * scale);
  return lf;
}

// A row of 260 x 160 images in one plain colour. Pixels of a 32-bit bitmap hold red in the high
// byte of the three, while a COLORREF holds it in the low one, hence the swap: RGB(0, 0, 255)
// becomes 0x000000FF. The caller deletes the bitmap.
HBITMAP Strip(int images, COLORREF colour) {
  std::vector<DWORD> px((size_t)260 * images * 160,
                        ((GetRValue(colour)) << 16) | (GetGValue(colour) << 8) | GetBValue(colour));
  return CreateBitmap(260 * images, 160, 1, 32, px.data());
}

// Each expected size is added up from single lines: the width is that of the widest line, the
// height the sum of all lines. The message box and the tip have to give the same size for the same
// markup.
TEST(HtmlKits, MeasuredSizeIsTheLineLayout) {
  const LOGFONT base = Font(-14);
  CImageList images;
  ASSERT_TRUE(images.Create(260, 160, ILC_COLOR32 | ILC_MASK, 100, 1));
  HBITMAP strip = Strip(2, RGB(0, 128, 0));
  // The strip is two images wide, so indexes 0 and 1 exist afterwards. White is the mask colour
  // and does not occur in the green strip.
  ImageList_AddMasked(images.GetSafeHandle(), strip, RGB(255, 255, 255));
  DeleteObject(strip);

  const CSize h3 = Extent(Bold(base, 1.17), L"LINE - 画直线"), h2 = Extent(Bold(base, 1.5), L"点击下载最新Quennit!"),
              body = Extent(base, L"描述 text"), bold = Extent(Bold(base), L"LINE"),
              tail = Extent(base, L" - 画直线"), baseLine = Extent(base, L"x");
  // A rule counts 7 pixels and an image its full 160. Pieces on one line add their widths and
  // share the larger height, as the bold keyword and its text do. A break right before a rule only
  // ends the line, but after a heading, which has ended its own line, it leaves an empty one. An
  // index with no image takes no room at all.
  struct {
    const char* what;
    std::wstring html;
    CSize expected;
  } cases[] = {
      // the help record's page: heading, an empty line, a rule, text, an image
      {"help page", L"<h3>LINE - 画直线</h3><br><hr color=blue>描述 text<br><ilst idx=1>",
       CSize(std::max<LONG>({h3.cx, body.cx, 260}), h3.cy + baseLine.cy + 7 + body.cy + 160)},
      // the simple record: bold keyword, text, a break, a rule
      {"simple record", L"<b>LINE</b> - 画直线<br><hr color=blue>",
       CSize(bold.cx + tail.cx, std::max(bold.cy, tail.cy) + 7)},
      {"centred heading", L"<center>描述 text</center><center><h2><a href=\"https://x\">点击下载最新Quennit!</a></h2></center>",
       CSize(std::max(body.cx, h2.cx), body.cy + h2.cy)},
      {"picture out of range", L"<ilst idx=7>", CSize(0, 0)},
      {"two breaks", L"a<br><br>a", CSize(Extent(base, L"a").cx, 3 * baseLine.cy)},
  };
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"view", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
  CPPToolTip tip;
  ASSERT_TRUE(tip.Create(&host, TRUE));
  tip.SetDefaultFont(base);
  strip = Strip(1, RGB(0, 0, 255));
  // The bitmap is deleted straight after the call, so the tip has to hold its own copy of the
  // pixels by then.
  ASSERT_TRUE(tip.SetImageList(strip, 260, 160, 100, RGB(255, 255, 255)));
  DeleteObject(strip);
  strip = Strip(1, RGB(0, 128, 0));
  EXPECT_EQ(ImageList_Add(tip.GetImageList(), strip, nullptr), 1);  // appended after the first
  DeleteObject(strip);
  for (auto& c : cases) {
    EXPECT_EQ(CPPMessageBox::MeasureHtml(c.html.c_str(), &base, images.GetSafeHandle()), c.expected) << c.what;
    EXPECT_EQ(tip.MeasureHtml(c.html.c_str()), c.expected) << c.what;
  }
  host.DestroyWindow();
}

TEST(HtmlKits, MarkupThatDoesNotBalanceIsReadSafely) {
  // Known and unknown tags vanish, but a '<' that opens no tag stays as text. Of 5000 '<' in a row
  // only the last pairs with "b>", which leaves 4999. Runs of spaces shrink to one and leading
  // ones go. In the last row the bad colour and the image indexes leave no text, while character
  // references that name no usable character stay as typed: 0x110000 is one past the end of
  // Unicode.
  struct {
    std::wstring html;
    std::wstring plain;
  } cases[] = {
      {L"<b>open and never closed", L"open and never closed"},
      {L"</b>stray close</i></h2>", L"stray close"},
      {L"a < b && c > d", L"a < b && c > d"},
      {L"&lt;b&gt;not bold&lt;/b&gt; &amp;lt;", L"<b>not bold</b> &lt;"},  // decoded once only
      {L"<blink>unknown</blink> <script>tags</script>", L"unknown tags"},
      {L"<a href='x", L"<a href='x"},
      {L"<!-- note -->shown<!-- unterminated", L"shown"},
      {L"one<br>two<hr>three", L"one\ntwo\nthree"},
      {L"<center>  spaced    out  </center>", L"spaced out "},
      {std::wstring(5000, L'<') + L"b>", std::wstring(4999, L'<')},
      {[] {
         // 6000 tags opened and none closed, to show that depth of nesting is no limit for the
         // reader.
         std::wstring s;
         for (int i = 0; i < 3000; ++i) s += L"<b><font color=red>";
         return s + L"deep";
       }(),
       L"deep"},
      {L"<hr color=#12345><img idx=99999999999><ilst idx=-1>&#x110000;&#0;", L"&#x110000;&#0;"},
  };
  for (auto& c : cases)
    EXPECT_EQ(std::wstring((LPCTSTR)CPPMessageBox::GetPlainText(c.html.c_str())), c.plain) << c.html.substr(0, 40);
  // measuring hostile markup ends with a size
  for (auto& c : cases) {
    CSize s = CPPMessageBox::MeasureHtml(c.html.c_str());
    EXPECT_GE(s.cx, 0);
    EXPECT_GE(s.cy, 0);
  }
}

// The view has no border or caption, so its client origin is its corner at screen (100, 100), and
// points given to the tip are moved by that much: (30, 58) becomes (130, 158).
TEST(HtmlKits, TipShowsItsTextInsideTheMeasuredBox) {
  kits_test::TempDir dir;
  CWnd view;
  ASSERT_TRUE(view.CreateEx(0, nullptr, L"view", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr));
  CPPToolTip tip;
  ASSERT_TRUE(tip.Create(&view, TRUE));
  tip.SetDefaultFont(Font(-14));
  tip.SetDirection(2);
  const wchar_t* html = L"<h3>LINE - 画直线</h3><br><hr color=blue>描述<br>第二行";
  // Measured before the tip has been shown, and measuring must not show it.
  CSize measured = tip.MeasureHtml(html);
  EXPECT_FALSE(tip.IsTooltipVisible());
  CPoint caret(30, 40 + 18);
  tip.ShowHelpTooltip(&caret, html);
  ZkPumpMessages();
  ASSERT_TRUE(tip.IsTooltipVisible());
  CRect wr;
  tip.GetWindowRect(&wr);
  EXPECT_EQ(wr.TopLeft(), CPoint(130, 158));  // the tip's corner at the point
  CRect text = tip.GetTextRect();
  EXPECT_EQ(text.Size(), measured);
  CRect client;
  tip.GetClientRect(&client);
  EXPECT_EQ(client.Width(), measured.cx + 2 * (CPPToolTip::kPadding + 1));
  EXPECT_EQ(client.Height(), measured.cy + 2 * (CPPToolTip::kPadding + 1));

  std::string png = dir / "tip.png";
  ASSERT_TRUE(ZkWindowToPng(tip.m_hWnd, CString(png.c_str())));
  EXPECT_GT(kits_test::ReadFile(png).size(), 100u);
  kits_test::Rendered r;
  kits_test::Render(tip.m_hWnd, r);
  COLORREF back = GetSysColor(COLOR_INFOBK);
  // ink inside the text box; between frame and text nothing but the ground
  EXPECT_GT(kits_test::Inked(r.bmp, text, back), 50);
  // Taking off 2 pixels a side leaves the frame out of the count. The text box lies within what
  // remains, so the difference of the two counts is the ink between frame and text.
  CRect inner = client;
  inner.DeflateRect(2, 2);
  int outside = kits_test::Inked(r.bmp, inner, back) - kits_test::Inked(r.bmp, text, back);
  EXPECT_EQ(outside, 0);
  // the rule in blue across the text box
  int ruleY = -1;
  // Walks down the middle column and stops at the first pure blue pixel. No rule leaves -1 and a
  // rule in the first row gives text.top, and both fail the check below, since the heading comes
  // first.
  for (int y = text.top; y < text.bottom && ruleY < 0; ++y)
    if (kits_test::At(r.bmp, text.left + text.Width() / 2, y) == RGB(0, 0, 255)) ruleY = y;
  EXPECT_GT(ruleY, text.top);

  // another direction: the point is the bottom-right corner
  tip.SetDirection(PPTOOLTIP_LEFT_TOP);
  tip.ShowHelpTooltip(CPoint(30, 40), L"x");
  tip.GetWindowRect(&wr);
  EXPECT_EQ(wr.BottomRight(), CPoint(130, 140));
  // at the screen's corner the tip stays inside the work area
  tip.ShowHelpTooltip(CPoint(-120, -120), html);
  tip.GetWindowRect(&wr);
  EXPECT_EQ(wr.TopLeft(), CPoint(0, 0));
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  tip.SetDirection(2);
  // The point is given in the view's coordinates, so on the screen it lies 100 pixels beyond the
  // work area both ways.
  tip.ShowHelpTooltip(CPoint(work.right, work.bottom), html);
  tip.GetWindowRect(&wr);
  EXPECT_EQ(wr.BottomRight(), CPoint(work.right, work.bottom));
  tip.HideTooltip();
  EXPECT_FALSE(tip.IsTooltipVisible());
  view.DestroyWindow();
}

TEST(HtmlKits, MessageBoxAsTheAnswererRecordsIt) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"main", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  HICON icon = LoadIcon(nullptr, IDI_APPLICATION);
  const std::wstring html =
      L"<center><h2>Zarnek For AutoCAD 3.2 期待下载!</h2><hr>您的 Zarnek For AutoCAD 版本是<h4>3.1.60513</h4>"
      L"<a href=\"https://www.zarnek.com/download\">立即下载!</a></center>";
  struct {
    DWORD style;
    int answer;
    int expected;
  } cases[] = {
      {MB_OK | MB_USERICON, IDOK, IDOK},
      {MB_OK | MB_USERICON, IDYES, IDOK},  // not a button of the box: its default
      {MB_YESNO, IDNO, IDNO},
  };
  for (auto& c : cases) {
    // A new answerer for each case, so that seen holds just this box's prompt and no answer is
    // left over from the case before.
    Prompts prompts;
    prompts.Answer(c.answer);
    PPMSGBOXPARAMS p;
    p.hParentWnd = owner.m_hWnd;
    p.lpszText = html.c_str();
    p.lpszCaption = L"Zarnek For AutoCAD 软件升级";
    p.dwStyle = c.style;
    p.hUserIcon = icon;
    p.lpszButtonTexts = L"关 闭";
    p.lpszModuleName = L"Zarnek For AutoCAD 3.1.60513";
    p.lpszCompanyName = L"Zarnek";
    p.nLine = 10;
    EXPECT_EQ(CPPMessageBox::MessageBoxIndirectW(&p), c.expected);
    ASSERT_EQ(prompts.seen.size(), 1u);
    const ZkPrompt& s = prompts.seen[0];
    EXPECT_EQ(s.kind, ZkPromptKind::MessageBox);
    EXPECT_EQ(s.owner, owner.m_hWnd);
    EXPECT_EQ(s.caption, L"Zarnek For AutoCAD 软件升级");
    // The text is the plain form of the markup: a heading's end followed by a rule makes one line
    // break, not two. The markup itself is kept whole in the html field.
    EXPECT_EQ(s.text, L"Zarnek For AutoCAD 3.2 期待下载!\n您的 Zarnek For AutoCAD 版本是\n3.1.60513\n立即下载!");
    EXPECT_EQ(s.fields.at(L"html"), html);
    EXPECT_EQ(s.fields.at(L"buttons"), L"关 闭");
    EXPECT_EQ(s.fields.at(L"line"), L"10");
    EXPECT_EQ(s.fields.at(L"company"), L"Zarnek");
    // The icon handle is set in every case, but it is recorded only when the style asks for it.
    // The value is the handle as a decimal number.
    EXPECT_EQ(s.fields.count(L"icon"), (c.style & MB_USERICON) ? 1u : 0u);
    if (c.style & MB_USERICON) {
      EXPECT_EQ(s.fields.at(L"icon"), std::to_wstring((unsigned long long)(UINT_PTR)icon));
    }
  }
  owner.DestroyWindow();
}

}  // namespace
