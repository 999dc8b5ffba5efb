// The Lisp-to-script dialog: TURN through the dialog's edits and tree,
// OPEN SCRIPT's new editor, and the texts kept in "Lisp2Script.txt" at
// closing (bytes, atomic save) and read back at opening.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <functional>
#include <string>
#include <vector>

#include "DlgLisp2Script.h"
#include "FrameScript.h"
#include "JScript.h"
#include "STDGlobeInfo.h"
#include "workbench_test_util.h"

namespace lisp2script_dialog_test {

// Holds no line end, so each test adds its own: "\r\n" for the bytes the dialog writes, "\n" or
// "\r\n" for files made by hand.
const std::string kSep = "//----------------------------------aaaaaaaaaaaaaaaaaa";

// The script editors are top-level windows rather than members of the dialog, so the fixture finds
// them by walking the desktop's windows and has to close the leftovers itself.
class LispDialogTest : public wbtest::StagedRoot {
 protected:
  // Frames() returns a finished list before the first window is destroyed, so the enumeration
  // never runs over windows that are going away. The pump handles what the destruction posted
  // before the base class tears down.
  void TearDown() override {
    for (CFrameScript* f : Frames()) f->DestroyWindow();
    ZkPumpMessages();
    StagedRoot::TearDown();
  }
  // Runs the dialog modally; fn drives it and answers the button to press.
  void Run(CDlgLisp2Script& dlg, std::function<int(CDlgLisp2Script*)> fn) {
    // The handler has to be registered before DoModal, which blocks until the dialog closes; fn
    // therefore runs while the dialog is open, and its answer ends it.
    CZkUiScript ui;
    ui.OnDialog([&](CWnd*) { return fn(&dlg); });
    dlg.DoModal();
  }
  static CString Text(CDialog* dlg, int id) {
    CString s;
    dlg->GetDlgItemText(id, s);
    return s;
  }
  // The tree's labels, each indented by two blanks per depth.
  static void Labels(CTreeCtrl& tree, HTREEITEM item, int depth, std::vector<CString>& out) {
    // Walks siblings in a loop and children by recursion, so a parent's label comes directly
    // before those of its subtree. A node at depth 2 gets four blanks. A NULL item, from an empty
    // tree or a leaf, adds nothing.
    for (; item; item = tree.GetNextSiblingItem(item)) {
      out.push_back(CString(L' ', depth * 2) + tree.GetItemText(item));
      Labels(tree, tree.GetChildItem(item), depth + 1, out);
    }
  }
  static std::vector<CString> Labels(CTreeCtrl& tree) {
    std::vector<CString> out;
    Labels(tree, tree.GetRootItem(), 0, out);
    return out;
  }
  static std::vector<CFrameScript*> Frames() {
    std::vector<CFrameScript*> found;
    // EnumWindows takes a plain function pointer, so the lambda captures nothing and gets the
    // vector through the LPARAM. The call returns only after the last callback, which keeps the
    // address of the local valid.
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
          // FromHandlePermanent gives NULL for windows that have no lasting MFC object in this
          // thread, and DYNAMIC_DOWNCAST turns NULL or another class into NULL, so foreign windows
          // drop out here.
          if (CFrameScript* f = DYNAMIC_DOWNCAST(CFrameScript, CWnd::FromHandlePermanent(h)))
            reinterpret_cast<std::vector<CFrameScript*>*>(p)->push_back(f);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }
  // Where the dialog keeps its texts when a test leaves m_sFilePath alone.
  std::string KeptFile() { return root_ + "/Support/Location/Lisp2Script.txt"; }
};

TEST_F(LispDialogTest, TurnFillsTheScriptTextAndTheFormTree) {
  CDlgLisp2Script dlg;
  std::vector<CString> tree;
  CString script, again;
  Run(dlg, [&](CDlgLisp2Script* d) {
    // The casts give the braced list one element type: the dialog's ids are enumerators, while
    // IDOK and IDCANCEL are plain ints.
    for (int id : {(int)CDlgLisp2Script::IDC_LISP_TEXT, (int)CDlgLisp2Script::IDC_FORM_TREE,
                   (int)CDlgLisp2Script::IDC_SCRIPT_TEXT, (int)CDlgLisp2Script::IDC_TURN,
                   (int)CDlgLisp2Script::IDC_OPEN_SCRIPT, IDOK, IDCANCEL})
      EXPECT_TRUE(d->GetDlgItem(id)->GetStyle() & WS_VISIBLE) << "control " << id << " hidden";
    d->SetDlgItemText(CDlgLisp2Script::IDC_LISP_TEXT, L"(setq a (+ b 1))\r\n(setq c 2)\r\n(princ)\r\n");
    ZkPressButton(d, CDlgLisp2Script::IDC_TURN);
    script = Text(d, CDlgLisp2Script::IDC_SCRIPT_TEXT);
    // The number in a label is the level within its own form, the indent is the depth in the
    // control. The second setq thus reads "1.setq" although it sits one step below the root.
    tree = Labels(d->m_treeForms);
    // a second TURN starts afresh: the tree is rebuilt, a is declared again
    ZkPressButton(d, CDlgLisp2Script::IDC_TURN);
    again = Text(d, CDlgLisp2Script::IDC_SCRIPT_TEXT);
    EXPECT_EQ(tree, Labels(d->m_treeForms));
    return IDOK;
  });
  EXPECT_EQ(CString(L"double a = b + 1;\r\ndouble c = 2;\r\n"), script);
  EXPECT_EQ(script, again);
  // the first form is the root; later top-level forms become its children
  EXPECT_EQ((std::vector<CString>{L"1.setq - ", L"  2. - a", L"  2.+ - ", L"    3. - b", L"    3. - 1",
                                  L"  1.setq - ", L"    2. - c", L"    2. - 2"}),
            tree);
}

TEST_F(LispDialogTest, OpenScriptShowsTheLinesAsANewDrawingActionWithoutAPath) {
  struct Case {
    const wchar_t* script;
    std::vector<CString> code;
  } cases[] = {
      {L"double a = 1;\r\nline(p1, p2);\r\n", {L"double a = 1;", L"line(p1, p2);", L""}},
      {L"//长度", {L"//长度"}},
      {L"", {}},
  };
  for (const Case& c : cases) {
    CDlgLisp2Script dlg;
    // Created modeless, so the test keeps control and can inspect the editor while the dialog
    // still exists.
    ASSERT_TRUE(dlg.Create(NULL));
    dlg.SetDlgItemText(CDlgLisp2Script::IDC_SCRIPT_TEXT, c.script);
    ZkPressButton(&dlg, CDlgLisp2Script::IDC_OPEN_SCRIPT);
    // One frame is expected in every round, which holds only because the previous round destroyed
    // its editor and pumped the messages.
    const std::vector<CFrameScript*> frames = Frames();
    ASSERT_EQ(1u, frames.size()) << c.script;
    CFrameScript* frame = frames[0];
    // (also after an earlier editor was closed)
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(CString(), frame->m_sFilePath);
    // The copy is refilled from the view, so name and kind are checked as the editor shows them;
    // the code lines further down are read from the frame's own script.
    JScript shown = frame->m_script;
    frame->UpdateDataFromView(shown, 1);
    ASSERT_EQ(1, shown.m_aAction.GetSize()) << c.script;
    EXPECT_EQ(CString(L"绘制"), shown.m_aAction[0].m_sName);
    EXPECT_EQ(0, shown.m_aAction[0].m_nKind);
    std::vector<CString> code;
    for (INT_PTR i = 0; i < frame->m_script.m_aAction[0].m_aCode.GetSize(); i++)
      code.push_back(frame->m_script.m_aAction[0].m_aCode[i]);
    // A final line break yields a last empty line, so the first case has three entries for two
    // statements, while an empty text yields no entry at all.
    EXPECT_EQ(c.code, code) << c.script;
    frame->DestroyWindow();
    ZkPumpMessages();
    dlg.DestroyWindow();
  }
}

TEST_F(LispDialogTest, ClosingKeepsBothTextsAndOpeningReadsThemBack) {
  {
    CDlgLisp2Script dlg;
    Run(dlg, [&](CDlgLisp2Script* d) {
      EXPECT_EQ(CString(L""), Text(d, CDlgLisp2Script::IDC_LISP_TEXT));
      d->SetDlgItemText(CDlgLisp2Script::IDC_LISP_TEXT, L"(setq a 1)\r\n(princ \"长度\")");
      ZkPressButton(d, CDlgLisp2Script::IDC_TURN);
      return IDCANCEL;  // kept however the dialog closes
    });
  }
  // GBK text, each of the three texts followed by a line end
  const std::string expected = "(setq a 1)\r\n(princ \"\xB3\xA4\xB6\xC8\")\r\n" + kSep +
                               "\r\ndouble a = 1;\r\n//acprint(\"\xB3\xA4\xB6\xC8\");\r\n";
  EXPECT_EQ(expected, ReadBytes(KeptFile()));
  {
    // A new dialog object has nothing left from the first one, so its texts can only come from the
    // file. The line end added after each text at saving is taken off again here.
    CDlgLisp2Script dlg;
    Run(dlg, [&](CDlgLisp2Script* d) {
      EXPECT_EQ(CString(L"(setq a 1)\r\n(princ \"长度\")"), Text(d, CDlgLisp2Script::IDC_LISP_TEXT));
      EXPECT_EQ(CString(L"double a = 1;\r\n//acprint(\"长度\");"), Text(d, CDlgLisp2Script::IDC_SCRIPT_TEXT));
      return IDOK;
    });
  }
  // the texts came back unchanged: so did the file
  EXPECT_EQ(expected, ReadBytes(KeptFile()));
}

TEST_F(LispDialogTest, HandWrittenKeptFilesFillTheEdits) {
  struct Case {
    std::string bytes;
    const wchar_t *lisp, *script;
  } cases[] = {
      {"(a)\n(b)\n" + kSep + "\nx;\ny;\n", L"(a)\r\n(b)", L"x;\r\ny;"},
      // texts ending with a line break keep it
      {"(a)\r\n\r\n" + kSep + "\r\nx;\r\n\r\n", L"(a)\r\n", L"x;\r\n"},
      {"\r\n" + kSep + "\r\n\r\n", L"", L""},
      // no separator: everything is Lisp text
      {"(a)\r\n(b)", L"(a)\r\n(b)", L""},
      {"", L"", L""},
  };
  const std::string path = File("kept.txt");
  for (const Case& c : cases) {
    // Closing saves to this same path even on Cancel, so every case has to write its own bytes
    // first.
    WriteBytes(path, c.bytes);
    CDlgLisp2Script dlg;
    // Must be set before the dialog opens, because opening is when the file is read.
    dlg.m_sFilePath = path.c_str();
    Run(dlg, [&](CDlgLisp2Script* d) {
      // Bare "\n" breaks reach the edit as "\r\n", and one line end per text belongs to the file
      // format: "(a)\r\n\r\n" before the separator shows as "(a)\r\n".
      EXPECT_EQ(CString(c.lisp), Text(d, CDlgLisp2Script::IDC_LISP_TEXT)) << c.bytes;
      EXPECT_EQ(CString(c.script), Text(d, CDlgLisp2Script::IDC_SCRIPT_TEXT)) << c.bytes;
      return IDCANCEL;
    });
  }
}

TEST_F(LispDialogTest, AFailedSaveAtClosingLeavesTheOldFile) {
  const std::string path = File("kept.txt");
  const std::string old = "(old)\r\n" + kSep + "\r\nold;\r\n";
  WriteBytes(path, old);
  CDlgLisp2Script dlg;
  dlg.m_sFilePath = path.c_str();
  CZkUiScript ui;
  ui.OnDialog([&](CWnd*) {
    // The text has to differ from the file, or a save that went through could not be told from one
    // that failed.
    dlg.SetDlgItemText(CDlgLisp2Script::IDC_LISP_TEXT, L"(new)");
    // Armed only once the dialog is open, so the failure is aimed at the save done at closing.
    ZkFailNextSaves(1);
    return IDOK;
  });
  dlg.DoModal();
  // Clears a failure that was not used up, which would otherwise hit a save in a later test.
  ZkFailNextSaves(0);
  EXPECT_EQ(old, ReadBytes(path));
}

}  // namespace lisp2script_dialog_test
