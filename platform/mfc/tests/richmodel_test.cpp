// The rich edit model without a control: RTF read and written with formats
// and pictures, pictures kept by a control, and hostile RTF.
#include <afxcmn.h>
#include <gtest/gtest.h>
#include <richmodel.h>

#include <string>

#include "rich_streams.h"

namespace {

using rich_streams::Collect;
using rich_streams::Feed;
using rich_streams::Source;

// Replaces bold and italic in the default format with the given effects and leaves the other
// default effects alone. wWeight is set from the same bold bit so that the two agree.
CHARFORMAT2W With(DWORD effects, LONG twips = 240, COLORREF color = 0, BYTE underline = 0) {
  CHARFORMAT2W f = ZkRichDefaultFormat();
  f.dwEffects = (f.dwEffects & ~(CFE_BOLD | CFE_ITALIC)) | effects;
  f.wWeight = (effects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  f.yHeight = twips;
  f.bUnderlineType = underline;
  // The colour counts once CFE_AUTOCOLOR is off. Zero means no colour was asked for, so explicit
  // black, RGB(0, 0, 0), cannot be requested through this helper.
  if (color) f.dwEffects &= ~CFE_AUTOCOLOR, f.crTextColor = color;
  return f;
}

std::shared_ptr<const ZkRichPicture> Picture(const std::string& kind, const std::string& data, LONG w, LONG h) {
  auto p = std::make_shared<ZkRichPicture>();
  p->kind = kind;
  p->data = data;
  p->width = w;
  p->height = h;
  return p;
}

}  // namespace

TEST(RichModel, FormatsAndPicturesRoundTrip) {
  // The model needs one format per character, one paragraph format per paragraph and one picture
  // per U+FFFC, in text order.
  ZkRichDoc doc;
  struct Piece {
    const wchar_t* text;
    CHARFORMAT2W fmt;
  } pieces[] = {
      {L"Bold 粗", With(CFE_BOLD, 320)},
      {L" it", With(CFE_ITALIC)},
      {L" red", With(0, 240, RGB(255, 0, 0))},
      {L" sub", With(CFE_SUBSCRIPT)},
      {L" super", With(CFE_SUPERSCRIPT)},
      {L" under", With(CFE_UNDERLINE, 240, 0, CFU_UNDERLINE)},
      {L" double", With(CFE_UNDERLINE, 240, 0, CFU_UNDERLINEDOUBLE)},
      {L" strike\r", With(CFE_STRIKEOUT)},
      {L"\xFFFC", With(0)},
      {L" and \xFFFC", With(0)},
  };
  for (const auto& p : pieces)
    for (const wchar_t* c = p.text; *c; ++c) doc.text += *c, doc.fmts.push_back(p.fmt);
  // The single \r after "strike" makes two paragraphs, so paras[1] is the one that holds both
  // pictures.
  doc.paras.assign(2, ZkRichDefaultPara());
  doc.paras[1].wAlignment = PFA_CENTER;
  // The length is given because the data has zero bytes, at which a plain literal would end. The
  // braces and the backslash are RTF syntax and would upset the reader if they were written raw.
  doc.pictures.push_back(Picture("wmf", std::string("\x01\x00\x09\x00\x00\x03{}\\", 9), 1440, 720));
  doc.pictures.push_back(Picture("png", std::string("\x89PNG\r\n\x1a\n", 8), 300, 150));
  std::string rtf = ZkRtfWrite(doc);
  ZkRichDoc back;
  ASSERT_TRUE(ZkRtfRead(rtf, &back)) << rtf;
  EXPECT_EQ(back.text, doc.text);
  // The loop below indexes both arrays with i, so a different length has to stop the test here.
  ASSERT_EQ(back.fmts.size(), doc.fmts.size());
  for (size_t i = 0; i < doc.fmts.size(); ++i) {
    const CHARFORMAT2W &a = doc.fmts[i], &b = back.fmts[i];
    EXPECT_EQ(a.dwEffects, b.dwEffects) << i;
    EXPECT_EQ(a.yHeight, b.yHeight) << i;
    EXPECT_EQ(a.bUnderlineType, b.bUnderlineType) << i;
    if (!(a.dwEffects & CFE_AUTOCOLOR)) EXPECT_EQ(a.crTextColor, b.crTextColor) << i;
  }
  ASSERT_EQ(back.paras.size(), 2u);
  EXPECT_EQ(back.paras[1].wAlignment, PFA_CENTER);
  ASSERT_EQ(back.pictures.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back.pictures[i]->kind, doc.pictures[i]->kind);
    EXPECT_EQ(back.pictures[i]->data, doc.pictures[i]->data);
    EXPECT_EQ(back.pictures[i]->width, doc.pictures[i]->width);
    EXPECT_EQ(back.pictures[i]->height, doc.pictures[i]->height);
  }
  // read pictures are written back as they were
  EXPECT_EQ(ZkRtfWrite(back), rtf);
}

TEST(RichModel, HandMadeRtfOfWordsPictures) {
  // Word writes a PNG for itself and a metafile for older readers; binary data after \bin
  std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard A"
      "{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn a}{\\sv 1}}}\\pngblip\\picw10\\pich5\\picscalex200 "
      "89504e47}}{\\nonshppict{\\pict\\wmetafile8\\picw254\\pich254 0100}}"
      "B{\\pict\\emfblip\\picwgoal300\\pichgoal600\\bin3 {}x}C\\par}";
  ZkRichDoc doc;
  ASSERT_TRUE(ZkRtfRead(rtf, &doc));
  // The metafile in \nonshppict adds no second character for the same picture, and the last \par
  // adds no \r. The literals are split because B and C are hex digits and would be read as part of
  // \xFFFC.
  EXPECT_EQ(doc.text, L"A\xFFFC" L"B\xFFFC" L"C");
  ASSERT_EQ(doc.pictures.size(), 2u);
  EXPECT_EQ(doc.pictures[0]->kind, "png");
  EXPECT_EQ(doc.pictures[0]->data, "\x89PNG");
  // \picw counts pixels of 15 twips (1440 / 96), and \picscalex200 doubles them: 10 * 15 * 2 =
  // 300. The height has no scale, so it stays 5 * 15 = 75.
  EXPECT_EQ(doc.pictures[0]->width, 10 * 15 * 2);
  EXPECT_EQ(doc.pictures[0]->height, 5 * 15);
  EXPECT_EQ(doc.pictures[1]->kind, "emf");
  // \bin3 takes the three bytes after its space as they are, so these braces open and close no
  // group.
  EXPECT_EQ(doc.pictures[1]->data, "{}x");
  EXPECT_EQ(doc.pictures[1]->width, 300);
  EXPECT_EQ(doc.pictures[1]->height, 600);
}

TEST(RichModel, HostileRtfFailsCleanly) {
  std::string deep = "{\\rtf1 ";
  for (int i = 0; i < 300; ++i) deep += "{";
  const std::string cases[] = {
      "{\\rtf1 A{\\pict\\pngblip 8950",          // a picture cut off
      "{\\rtf1 A{\\pict\\bin99999999 xx}}",      // a binary count beyond the text
      deep,
      "not rtf",
      "{\\rtf1 " + std::string((size_t)65 << 20, 'a') + "}",
  };
  for (const auto& c : cases) {
    ZkRichDoc doc;
    doc.text = L"kept";
    // The message is cut to 40 characters because the last case is 65 MiB long.
    EXPECT_FALSE(ZkRtfRead(c, &doc)) << c.substr(0, 40);
    EXPECT_EQ(doc.text, L"kept");  // a failed read leaves the document alone
  }
}

TEST(RichModel, AControlKeepsPicturesAsObjectsAndShowsTheirBox) {
  CWnd host;
  CRichEditCtrl re;
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  ASSERT_TRUE(re.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 300, 200), &host, 1));
  // The tests below search the output for this exact string, so it must have the writer's own
  // keyword order and spacing. The goal width of 1440 twips is the inch measured at the end.
  std::string pict = "{\\pict\\wmetafile8\\picw100\\pich100\\picwgoal1440\\pichgoal720 0100090000}";
  Source in{"{\\rtf1 ab" + pict + "cd}", 0};
  EDITSTREAM ies{(DWORD_PTR)&in, 0, Feed};
  re.StreamIn(SF_RTF, ies);
  CString text;
  re.GetWindowText(text);
  EXPECT_EQ(text, CString(L"ab\xFFFC" L"cd"));
  auto out = [&] {
    std::string s;
    EDITSTREAM es{(DWORD_PTR)&s, 0, Collect};
    re.StreamOut(SF_RTF, es);
    return s;
  };
  EXPECT_NE(out().find(pict), std::string::npos) << out();
  {
    std::string plain;
    EDITSTREAM es{(DWORD_PTR)&plain, 0, Collect};
    re.StreamOut(SF_RTFNOOBJS, es);
    EXPECT_EQ(plain.find("\\pict"), std::string::npos) << plain;  // a space in its place
    EXPECT_NE(plain.find("ab cd"), std::string::npos) << plain;
  }
  // typing around it keeps it; taking its character out takes it away
  re.SetSel(0, 1);
  re.ReplaceSel(L"X");
  EXPECT_NE(out().find(pict), std::string::npos);
  // X replaced one character with one, so the picture is still at index 2 of "Xb", picture, "cd".
  re.SetSel(2, 3);
  re.ReplaceSel(L"", TRUE);
  EXPECT_EQ(out().find("\\pict"), std::string::npos);
  re.Undo();
  EXPECT_NE(out().find(pict), std::string::npos);
  // laid out, the object is a box one inch wide
  CClientDC dc(&re);
  ZkDcSetRecording(dc.GetSafeHdc(), TRUE);
  FORMATRANGE fr{};
  fr.hdc = fr.hdcTarget = dc.GetSafeHdc();
  // The page is in twips, six inches each way, which leaves room for the one-inch box.
  fr.rc = fr.rcPage = RECT{0, 0, 1440 * 6, 1440 * 6};
  fr.chrg = CHARRANGE{0, -1};
  re.FormatRange(&fr, TRUE);
  bool box = false;
  // 1440 twips are LOGPIXELSX pixels on this device, for example 96 at 96 dpi. One rectangle of
  // that width is enough; others may be recorded too.
  int inch = GetDeviceCaps(dc.GetSafeHdc(), LOGPIXELSX);
  for (const auto& r : ZkDcRecords(dc.GetSafeHdc()))
    if (r.op == L"Rectangle") box = box || (r.rect.right - r.rect.left == inch);
  EXPECT_TRUE(box);
  host.DestroyWindow();
}
