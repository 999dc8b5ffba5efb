// Keyword help: the records and their HTML, help pages read into records,
// the lookup of the word at the caret shown in the view's balloon, and the
// pictures of a help folder in the tip's image list.
#include <CPPToolTip.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "ScriptKeyWord.h"
#include "editor_view_fixture.h"
#include "test_folder.h"

namespace editor_test {

class KeywordHelp : public EditorViewTest {
 protected:
  std::string dir;
  void SetUp() override {
    EditorViewTest::SetUp();
    dir = ZkMakeTestFolder("zkhelp");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    EditorViewTest::TearDown();
    (void)system(("rm -rf '" + dir + "'").c_str());
  }
  CString Write(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return CString(path.c_str());
  }
  // The view's records reduced to "keyword|second|description".
  std::vector<std::string> Records() {
    std::vector<std::string> out;
    CScriptKeyArray* keys = view->GetKeyArray();
    for (INT_PTR i = 0; i < keys->GetSize(); ++i) {
      CScriptKeyWord& k = keys->ElementAt(i);
      out.push_back(std::string(CStringA(k.m_strKeyWord)) + "|" + std::string(CStringA(k.m_strSecond)) + "|" +
                    std::string(CStringA(k.m_strDescription)));
    }
    return out;
  }
  void ClearRecords() { view->GetKeyArray()->RemoveAll(); }
};

TEST_F(KeywordHelp, PagesAreReadIntoRecordsBetweenRules) {
  Open();
  struct Case {
    const char* name;
    std::string page;
    std::vector<std::string> records;
  } cases[] = {
      {"two records, the head and the tail ignored",
       "<html>head\r\n<hr>\r\nLine\r\ndraws a line\r\nfirst\r\nsecond\r\n<hr color=blue>\r\nArc\r\ndraws an arc\r\n<hr>\r\n"
       "tail\r\n",
       {"Line|draws a line|first<br>second", "Arc|draws an arc|"}},
      {"no closing rule: no record", "<hr>\r\nLine\r\ndraws\r\ntext\r\n", {}},
      {"empty description lines before text leave nothing, after it a break",
       "<hr>\r\nLine\r\nsecond\r\n\r\n\r\ntext\r\n\r\n<hr>\r\n", {"Line|second|text<br>"}},
      {"a rule anywhere in a line; upper case is no rule",
       "x <hr/> y\r\nK\r\nS\r\n<HR>\r\n<hr>\r\n", {"K|S|<HR>"}},
      {"a record cut short keeps what it has", "<hr>\r\nK\r\n<hr>\r\n<hr>\r\n", {"K||", "||"}},
      {"Chinese text in GBK", "<hr>\r\n\xBB\xAD\xCF\xDF\r\n\xD6\xB1\xCF\xDF\r\n<hr>\r\n",
       {std::string(CStringA(L"画线|直线|"))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearRecords();
    EXPECT_TRUE(view->LoadKeyFile(Write("page.html", c.page)));
    EXPECT_EQ(c.records, Records());
  }
  // A second page adds to the list, a keyword read twice gives two records.
  ClearRecords();
  CString page = Write("p.html", "<hr>\r\nK\r\nS\r\n<hr>\r\n");
  view->LoadKeyFile(page);
  view->LoadKeyFile(page);
  EXPECT_EQ(2u, Records().size());
  EXPECT_FALSE(view->LoadKeyFile(CString((dir + "/missing.html").c_str())));
  // A view that was never made has no list.
  CProbeView unborn;
  EXPECT_FALSE(unborn.LoadKeyFile(page));
}

TEST_F(KeywordHelp, AViewReadsTheInstalledHelpWhenItIsMade) {
  SetText("line(a, b);");
  Open(true, 480, 320, true);
  std::vector<std::string> records = Records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(0u, records[0].find(std::string(CStringA(L"line|画一条直线|"))));
  view->SetCursorPos(CPoint(4, 0));
  EXPECT_TRUE(view->GetToolTip()->IsTooltipVisible());
  EXPECT_EQ(0, view->GetToolTip()->GetTooltipHtml().Find(L"<h3>line - "));
}

TEST_F(KeywordHelp, RecordsGiveTheirHtmlAndCopyByValue) {
  CScriptKeyWord k;
  k.m_strKeyWord = L"Line";
  k.m_strSecond = L"draws a line";
  k.m_strDescription = L"a<br>b";
  EXPECT_EQ(CString(L"<h3>Line - draws a line</h3><br><hr color=blue><br>a<br>b"), k.GetString(-1));
  EXPECT_EQ(CString(L"<b>Line</b> - draws a line<br><hr color=blue>"), k.GetSimpleString());
  // Function helps go between the rule and the description, each told the index.
  CFunctionHelp f;
  f.m_strName = L"Line";
  f.m_arrParams.Add(L"x");
  k.m_arrFunctions.Add(f);
  CString withHelp = k.GetString(3);
  EXPECT_EQ(CString(L"<h3>Line - draws a line</h3><br><hr color=blue>") + f.GetString() + L"<br>a<br>b", withHelp);
  EXPECT_EQ(3, k.m_arrFunctions[0].m_nCurIndex);
  EXPECT_EQ(-1, f.m_nCurIndex);
  EXPECT_EQ(f.GetString(), CFunctionHelp().GetString());  // one fixed block

  CScriptKeyWord copy(k), assigned;
  assigned = k;
  k.m_strKeyWord = L"changed";
  k.m_arrFunctions[0].m_arrParams.Add(L"y");
  for (CScriptKeyWord* c : {&copy, &assigned}) {
    EXPECT_EQ(CString(L"Line"), c->m_strKeyWord);
    ASSERT_EQ(1, c->m_arrFunctions.GetSize());
    EXPECT_EQ(1, c->m_arrFunctions[0].m_arrParams.GetSize());
    EXPECT_EQ(3, c->m_arrFunctions[0].m_nCurIndex);
  }
  assigned = assigned;
  EXPECT_EQ(CString(L"Line"), assigned.m_strKeyWord);
  assigned.Reset();
  EXPECT_TRUE(assigned.m_strKeyWord.IsEmpty() && assigned.m_strDescription.IsEmpty());
  EXPECT_EQ(0, assigned.m_arrFunctions.GetSize());

  CStringArray params;
  params.Add(L"keep");
  EXPECT_FALSE(CFunctionHelp::IsFunction(L"Line", L"Line(x1, y1, x2, y2)", params));
  ASSERT_EQ(1, params.GetSize());
  EXPECT_EQ(CString(L"keep"), params[0]);
  CFunctionHelp g(f);
  g.Reset();
  EXPECT_EQ(-1, g.m_nCurIndex);
  EXPECT_EQ(0, g.m_arrParams.GetSize());
}

TEST_F(KeywordHelp, TheWordAtTheCaretShowsItsHelpBelowTheCaret) {
  SetText("line li LINETO x \xD6\xD0\xCE\xC4 LineTo");
  Open();
  ClearRecords();
  view->LoadKeyFile(Write("k.html",
                          "<hr>\r\nLine\r\none\r\nd1\r\n<hr>\r\nLineTo\r\ntwo\r\n<hr>\r\nLINE\r\nthree\r\n<hr>\r\n"));
  CPPToolTip* tip = view->GetToolTip();
  ASSERT_NE(nullptr, tip);
  CScriptKeyArray* keys = view->GetKeyArray();
  struct Case {
    CPoint at;
    CString html;  // empty: hidden
  } cases[] = {
      {{4, 0}, keys->ElementAt(0).GetString(-1)},  // "line": the exact hit alone, the first one
      {{2, 0}, keys->ElementAt(0).GetString(-1)},  // inside the word
      {{7, 0}, keys->ElementAt(0).GetSimpleString() + L"<br>" + keys->ElementAt(1).GetSimpleString() + L"<br>" +
                   keys->ElementAt(2).GetSimpleString()},  // "li": all three in order
      {{14, 0}, keys->ElementAt(1).GetString(-1)},          // "LINETO"
      {{16, 0}, L""},                                        // "x": no hit
      {{19, 0}, L""},                                        // inside Chinese text: no word
      {{21, 0}, L""},                                        // after Chinese text, before a blank
      {{28, 0}, keys->ElementAt(1).GetString(-1)},          // right after a word
  };
  for (const Case& c : cases) {
    view->SetCursorPos(c.at);
    SCOPED_TRACE(c.at.x);
    if (c.html.IsEmpty()) {
      EXPECT_FALSE(tip->IsTooltipVisible());
      continue;
    }
    ASSERT_TRUE(tip->IsTooltipVisible());
    EXPECT_EQ(c.html, tip->GetTooltipHtml());
    // Its top-left corner is 18 pixels below the caret's client point.
    CPoint pt = view->TextToClient(c.at);
    pt.y += 18;
    view->ClientToScreen(&pt);
    CRect rc;
    tip->GetWindowRect(&rc);
    EXPECT_EQ(pt, rc.TopLeft());
    EXPECT_EQ((DWORD)PPTOOLTIP_RIGHT_BOTTOM, tip->GetDirection());
  }
  // Hidden with the caret: losing the focus, a hidden cursor.
  view->SetCursorPos(CPoint(4, 0));
  ASSERT_TRUE(tip->IsTooltipVisible());
  view->HideCursor();
  EXPECT_FALSE(tip->IsTooltipVisible());
  view->ShowCursor();
  EXPECT_TRUE(tip->IsTooltipVisible());
  FocusElsewhere();
  EXPECT_FALSE(tip->IsTooltipVisible());
}

namespace {
// A 24-bit file of w x h pixels, all of one colour (0x00RRGGBB).
std::string Bmp24(int w, int h, unsigned long rgb) {
  size_t stride = ((size_t)w * 24 + 31) / 32 * 4;
  std::string b(54 + stride * h, '\0');
  auto put = [&](size_t at, unsigned long v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (char)(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, b.size());
  put(10, 54);
  put(14, 40);
  put(18, w);
  put(22, h);
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t at = 54 + y * stride + x * 3;
      b[at] = (char)(rgb & 0xFF);
      b[at + 1] = (char)((rgb >> 8) & 0xFF);
      b[at + 2] = (char)((rgb >> 16) & 0xFF);
    }
  return b;
}
}  // namespace

TEST_F(KeywordHelp, AFoldersPicturesFillTheImageListAndItsPagesTheRecords) {
  Open();
  CPPToolTip* tip = view->GetToolTip();
  // Listed by name: a.bmp makes the list, b.bmp is two images wide.
  Write("a.bmp", Bmp24(260, 160, 0xFF0000));
  Write("b.bmp", Bmp24(520, 160, 0x00FF00));
  Write("z.html", "<hr>\r\nZed\r\nlast\r\n<hr>\r\n");
  Write("m.HTML", "<hr>\r\nEm\r\nfirst\r\n<hr>\r\n");
  ClearRecords();
  view->LoadHelpFolder(CString(dir.c_str()));
  ASSERT_NE(nullptr, tip->GetImageList());
  EXPECT_EQ(3, ImageList_GetImageCount(tip->GetImageList()));
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(tip->GetImageList(), &cx, &cy));
  EXPECT_EQ(260, cx);
  EXPECT_EQ(160, cy);
  EXPECT_EQ((std::vector<std::string>{"Em|first|", "Zed|last|"}), Records());

  // A first picture that cannot be read: no list, the others are not added.
  std::string bad = dir + "/bad";
  ASSERT_EQ(0, mkdir(bad.c_str(), 0700));
  dir = bad;
  Write("a.bmp", "not a picture");
  Write("b.bmp", Bmp24(260, 160, 0x0000FF));
  CProbeView* second = view;
  second->GetToolTip()->SetImageList(NULL, 0, 0, 0);
  second->LoadHelpFolder(CString(dir.c_str()));
  EXPECT_EQ(nullptr, second->GetToolTip()->GetImageList());
  dir = bad.substr(0, bad.size() - 4);
  // A folder that does not exist leaves everything as it is.
  ClearRecords();
  view->LoadHelpFolder(CString((dir + "/none").c_str()));
  EXPECT_TRUE(Records().empty());
}

}  // namespace editor_test
