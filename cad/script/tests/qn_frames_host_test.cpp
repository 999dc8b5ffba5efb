// The module's two frames inside the host, with the module started: opened by
// their commands, a drawing run queued to the host's idle point and drawn
// there with the frame hidden, Enter drawing again, the preview view by the
// drawing preview mode, the parameter frame's editor, import and wizard
// hooks, and the openers of scripts and picture menus.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "AcJImage.h"
#include "AcJScript.h"
#include "DlgScriptParam.h"
#include "FrmACAD.h"
#include "JButtonParam.h"
#include "JSysVar.h"
#include "QnCommands.h"
#include "QnGlobeInfo.h"
#include "QuennitEntry.h"
#include "RunJScript.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "TabView.h"
#include "ViewAcDraw.h"
#include "ViewDraw.h"
#include "ViewScript.h"
#include "qn_support.h"
#include "rxmfcapi.h"
#include "wndzk.h"

namespace qn_frames_host_test {

const char kTwoLines[] =
    "action 绘制\n"
    "line(point(0, 0), point(10, 0), \"轮廓\", 1);\n"
    "line(point(0, 0), point(0, 5), \"轮廓\", 1);\n";

// Answers the host's input from a list; at each line read it notes what
// probe says (whether a frame is visible, say). The printed text is kept.
class Prompts {
 public:
  Prompts(std::vector<std::wstring> answers, std::function<int()> probe)
      : q(answers.begin(), answers.end()), m_probe(probe) {
    s_log.clear();
    m_prev = acutSetPrintSink(&Sink);
    acedSetInputReader([this](std::wstring& line) {
      if (q.empty()) return false;
      seen.push_back(m_probe ? m_probe() : 0);
      line = q.front();
      q.pop_front();
      return true;
    });
    acedHostClearError();
  }
  ~Prompts() {
    acedSetInputReader(nullptr);
    acutSetPrintSink(m_prev);
  }
  std::deque<std::wstring> q;
  std::vector<int> seen;
  static inline std::wstring s_log;

 private:
  static void Sink(const ACHAR* text) { s_log += text; }
  std::function<int()> m_probe;
  AcutPrintSink m_prev;
};

class FramesInHost : public QnDrawing {
 protected:
  void SetUp() override {
    QnDrawing::SetUp();
    ASSERT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kInitAppMsg, this));
    CJSysVar::SetVar(L"DWG_PREVIEW_MODE", 0);
    TypedInput none({});
    acedHostIdle();
    acedRunInput();
  }
  void TearDown() override {
    CJSysVar::SetVar(L"DWG_PREVIEW_MODE", 0);
    // The module's unload closes the frames it holds.
    acrxEntryPoint(AcRx::kUnloadAppMsg, this);
    ZkPumpMessages();
    QnDrawing::TearDown();
  }
  // A script file under the test's root; drag: placed at the end.
  CString saveScript(const char* name, const std::string& text, int drag = 1) {
    JScript s = scriptFrom(text);
    s.m_aAction.ElementAt(0).m_bDragEnd = drag;
    const CString path = CString(root.file(name).c_str());
    EXPECT_EQ(1, s.SaveFile(path, 0));
    return path;
  }
  static void key(CWnd* wnd, UINT vk) {
    MSG msg{};
    msg.hwnd = wnd->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = vk;
    wnd->PreTranslateMessage(&msg);
  }
  static void type(std::vector<std::wstring> lines) {
    TypedInput in(lines);
    acedRunInput();
  }
  static std::vector<std::wstring> queued() { return acedHostQueuedLines(); }
  // The picture menu window the registry holds, if any.
  static CWnd* menuWindow() {
    CMap<CString, LPCWSTR, CWnd*, CWnd*>& windows = STDGlobeInfo()->m_mapWnd;
    for (POSITION pos = windows.GetStartPosition(); pos;) {
      CString key;
      CWnd* window = nullptr;
      windows.GetNextAssoc(pos, key, window);
      if (key.Left(8) == L"IMGMENU_") return window;
    }
    return nullptr;
  }
};

// Both frames: opened once by their command and restored by it after; F8
// queues the frame's draw command; the idle point draws with the frame
// hidden and shows it again; Enter repeats the command, which runs the script
// again, and the next idle point draws a second set.
TEST_F(FramesInHost, F8DrawsAtTheIdlePointAndEnterDrawsAgainInBothFrames) {
  const CString path = saveScript("lines.qnf", kTwoLines);
  const struct {
    const wchar_t* open;
    const wchar_t* draw;
    std::function<CFrameWnd*()> frame;
    std::function<void(CFrameWnd*)> load;
    std::function<int(CFrameWnd*)> drawn;
  } frames[] = {
      {L"QN_DRAW", L"QN_DRAW_DRAW", [] { return (CFrameWnd*)QnGlobeInfo()->m_pFrameParam; },
       [&](CFrameWnd* f) { static_cast<CFrmParam2ACAD*>(f)->LoadFile(path); },
       [](CFrameWnd* f) { return static_cast<CFrmParam2ACAD*>(f)->m_bOutDrawn; }},
      {L"QN_SCRIPT", L"QN_SCRIPT_DRAW", [] { return (CFrameWnd*)QnGlobeInfo()->m_pFrameScript; },
       [&](CFrameWnd* f) { static_cast<CFrmScript2ACAD*>(f)->SetFilePath(path); },
       [](CFrameWnd* f) { return static_cast<CFrmScript2ACAD*>(f)->m_bOutDrawn; }},
  };
  size_t drawnBefore = 0;
  for (const auto& c : frames) {
    SCOPED_TRACE(ZkToUtf8(c.open));
    type({c.open});
    CFrameWnd* frame = c.frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(frame->GetSafeHwnd());
    // A second opening restores the same frame.
    frame->ShowWindow(SW_MINIMIZE);
    type({c.open});
    EXPECT_EQ(frame, c.frame());
    EXPECT_FALSE(frame->IsIconic());

    c.load(frame);
    key(frame, VK_F8);
    // Queued, not drawn yet: the frame is still there and shown.
    EXPECT_EQ((std::vector<std::wstring>{L"ESC", c.draw}), queued());
    EXPECT_EQ(drawnBefore, live().size());
    EXPECT_EQ(frame, c.frame());
    EXPECT_TRUE(frame->IsWindowVisible());

    // The idle point draws (Enter places it at its own point), then Enter at
    // the command prompt repeats the command; the frame keeps out of the
    // drawing's way until its command shows it.
    {
      Prompts in({L"", L"", L""}, [&] { return frame->IsWindowVisible() ? 1 : 0; });
      acedRunInput();
      EXPECT_TRUE(in.q.empty()) << ZkToUtf8(Prompts::s_log);
      // placement, command prompt, placement: hidden
      EXPECT_EQ((std::vector<int>{0, 0, 0}), in.seen) << ZkToUtf8(Prompts::s_log);
    }
    drawnBefore += 4;
    EXPECT_EQ(drawnBefore, live().size());
    EXPECT_EQ(frame, c.frame());
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_EQ(1, c.drawn(frame));
    type({c.open});
    EXPECT_TRUE(frame->IsWindowVisible());
  }
}

TEST_F(FramesInHost, ThePreviewViewOfBothFramesFollowsTheDrawingPreviewMode) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    CJSysVar::SetVar(L"DWG_PREVIEW_MODE", mode);
    type({L"QN_DRAW"});
    CFrmParam2ACAD* param = QnGlobeInfo()->m_pFrameParam;
    ASSERT_NE(nullptr, param);
    ASSERT_NE(nullptr, param->m_pTabView);
    CView* preview = param->m_pTabView->GetActiveView();
    ASSERT_NE(nullptr, preview);
    EXPECT_EQ(mode == 1, preview->IsKindOf(RUNTIME_CLASS(CViewAcDraw)) != 0);
    EXPECT_EQ(mode == 0, preview->IsKindOf(RUNTIME_CLASS(CViewDraw)) != 0);
    type({L"QN_SCRIPT"});
    CFrmScript2ACAD* script = QnGlobeInfo()->m_pFrameScript;
    ASSERT_NE(nullptr, script);
    ASSERT_NE(nullptr, script->m_pViewDraw);
    EXPECT_EQ(mode == 1, script->m_pViewDraw->IsKindOf(RUNTIME_CLASS(CViewAcDraw)) != 0);
    EXPECT_EQ(mode == 0, script->m_pViewDraw->IsKindOf(RUNTIME_CLASS(CViewDraw)) != 0);
    // Closed by the user: the module only forgets them.
    script->DestroyWindow();
    param->DestroyWindow();
    EXPECT_EQ(nullptr, QnGlobeInfo()->m_pFrameScript);
    EXPECT_EQ(nullptr, QnGlobeInfo()->m_pFrameParam);
  }
}

TEST_F(FramesInHost, TheScriptFrameQueuesItsCommandsAndDrawsItsRunAtTheIdlePoint) {
  type({L"QN_SCRIPT"});
  CFrmScript2ACAD* frame = QnGlobeInfo()->m_pFrameScript;
  ASSERT_NE(nullptr, frame);
  frame->ShowWindow(SW_MINIMIZE);
  type({L"QN_SCRIPT"});
  EXPECT_EQ(frame, QnGlobeInfo()->m_pFrameScript);
  EXPECT_FALSE(frame->IsIconic());
  EXPECT_EQ(-1, frame->m_nEditAct);
  EXPECT_EQ(0, frame->m_bEditGraphic);

  // The editor's runs carry the drawing's own lines, once.
  frame->AdditionalScript();
  frame->AdditionalScript();
  CStringArray lines;
  AcJScript::AddOnlyACADScript(lines);
  ASSERT_EQ(lines.GetSize(), frame->m_script.m_aExtraLine.GetSize());
  for (INT_PTR i = 0; i < lines.GetSize(); i++) EXPECT_EQ(lines[i], frame->m_script.m_aExtraLine[i]);

  // Editing and code generation are commands of their own.
  const struct {
    std::function<void()> press;
    const wchar_t* command;
  } handed[] = {{[&] { frame->OnEditimage(); }, L"QN_SCRIPT_EDIT"}, {[&] { frame->OnCodeImage(); }, L"QN_CODE"}};
  for (const auto& h : handed) {
    h.press();
    EXPECT_EQ((std::vector<std::wstring>{L"ESC", h.command}), queued());
    acedHostIdle();
    TypedInput none({});
    acedRunInput();
  }

  // A drawing run handed over: queued, the frame answers 1, and the idle
  // point draws it with the frame hidden.
  JScript script = scriptFrom(kTwoLines);
  CRunJScriptOut out(script);
  ASSERT_EQ(1, CRunJScript::ExecuteScript(script, out)) << u8(out.m_sError);
  EXPECT_EQ(1, frame->OnDrawimage(out));
  EXPECT_EQ((std::vector<std::wstring>{L"ESC", L"QN_SCRIPT_DRAW"}), queued());
  EXPECT_EQ(0, frame->m_bOutDrawn);
  {
    Prompts in({L""}, [&] { return frame->IsWindowVisible() ? 1 : 0; });
    acedRunInput();
    EXPECT_EQ((std::vector<int>{0}), in.seen) << ZkToUtf8(Prompts::s_log);
  }
  EXPECT_EQ(2u, live().size());
  EXPECT_FALSE(frame->IsWindowVisible()) << "the frame keeps out of the drawing's way";
  EXPECT_EQ(1, frame->m_bOutDrawn);
}

// Edit mode in the script editor: drawing with the edited action replaces
// the graphic and closes the editor; a cancelled placement brings the old
// graphic back and keeps it.
TEST_F(FramesInHost, AnEditInTheScriptFrameReplacesTheGraphicOrPutsItBackOnCancel) {
  const struct {
    const wchar_t* placement;
    bool replaced;
  } cases[] = {{L"ESC", false}, {L"", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replaced);
    type({L"QN_SCRIPT"});
    CFrmScript2ACAD* frame = QnGlobeInfo()->m_pFrameScript;
    ASSERT_NE(nullptr, frame);
    const std::vector<AcDbObjectId> before = live();
    AcDbObjectId old = addToModel(db, new AcDbLine(AcGePoint3d(50, 50, 0), AcGePoint3d(60, 60, 0)));
    frame->m_bEditGraphic = 1;
    frame->m_aEditIds.removeAll();
    frame->m_aEditIds.append(old);
    frame->m_nEditAct = 0;
    frame->m_ptEditInsert = JPoint3d(50, 50, 0);
    JScript script = scriptFrom(kTwoLines);
    CRunJScriptOut out(script);
    ASSERT_EQ(1, CRunJScript::ExecuteScript(script, out)) << u8(out.m_sError);
    ASSERT_EQ(1, frame->OnDrawimage(out));
    {
      Prompts in({c.placement}, nullptr);
      acedRunInput();
    }
    std::vector<AcDbObjectId> after = live();
    const bool oldThere = std::find(after.begin(), after.end(), old) != after.end();
    if (c.replaced) {
      EXPECT_FALSE(oldThere);
      EXPECT_EQ(before.size() + 2, after.size());
      EXPECT_EQ(nullptr, QnGlobeInfo()->m_pFrameScript);
    } else {
      EXPECT_TRUE(oldThere);
      EXPECT_EQ(before.size() + 1, after.size());
      EXPECT_EQ(frame, QnGlobeInfo()->m_pFrameScript);
      EXPECT_TRUE(frame->IsWindowVisible());
      frame->DestroyWindow();
    }
  }
}

TEST_F(FramesInHost, ImportPreviewAsksBeforeReplacingAndSavesThePictureIntoTheScript) {
  addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
  addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 5, 0)));
  const CString path = saveScript("picture.qnf", kTwoLines);
  type({L"QN_DRAW"});
  CFrmParam2ACAD* frame = QnGlobeInfo()->m_pFrameParam;
  ASSERT_NE(nullptr, frame);
  frame->LoadFile(path);
  auto visible = [&] { return frame->IsWindowVisible() ? 1 : 0; };
  auto pictures = [&] {
    JScript s;
    EXPECT_EQ(1, s.ReadFile(path, 0));
    return s.m_cPreview.m_aImage.GetSize();
  };
  // No picture yet: nothing asked; the selection is made with the frame hidden.
  {
    ZkScriptedAnswers answers;
    Prompts in({L"W", L"-1,-1", L"20,10", L""}, visible);
    frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_IMGIM);
    EXPECT_TRUE(answers.shown().empty());
    EXPECT_TRUE(in.q.empty());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), in.seen);
  }
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(2, pictures());
  // A picture exists: No keeps it and asks for nothing more; Yes replaces it.
  addToModel(db, new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(2, 2, 0)));
  const struct {
    int answer;
    INT_PTR pictures;
  } cases[] = {{IDNO, 2}, {IDYES, 3}};
  for (const auto& c : cases) {
    ZkScriptedAnswers answers;
    answers.push(c.answer);
    Prompts in({L"W", L"-1,-1", L"20,10", L""}, visible);
    frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_IMGIM);
    ASSERT_EQ(1u, answers.shown().size());
    EXPECT_EQ(L"示意图已存在，是否替换？", answers.shown()[0].text);
    EXPECT_EQ(L"Quennit", answers.shown()[0].caption);
    EXPECT_EQ(c.answer == IDNO ? 4u : 0u, in.q.size());
    EXPECT_EQ(c.pictures, pictures());
    EXPECT_EQ(c.pictures, frame->GetDialog()->m_script.m_cPreview.m_aImage.GetSize());
  }
  // An empty selection changes nothing.
  {
    Prompts in({L""}, nullptr);
    ZkScriptedAnswers answers;
    answers.push(IDYES);
    frame->OnImportPreview();
  }
  EXPECT_EQ(3, pictures());
}

TEST_F(FramesInHost, WizardPreviewTakesThePreviewPaneInBothModes) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    CJSysVar::SetVar(L"DWG_PREVIEW_MODE", mode);
    const CString path = saveScript(mode ? "wizard1.qnf" : "wizard0.qnf", kTwoLines);
    type({L"QN_DRAW"});
    CFrmParam2ACAD* frame = QnGlobeInfo()->m_pFrameParam;
    ASSERT_NE(nullptr, frame);
    frame->LoadFile(path);
    // The preview run fills the preview pane.
    key(frame, VK_F5);
    auto saved = [&](JScript& s) {
      EXPECT_EQ(1, s.ReadFile(path, 0));
      return s.m_nSaveCount;
    };
    JScript s;
    int count = saved(s);
    // No picture yet: taken without a question.
    {
      ZkScriptedAnswers answers;
      frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_WIZARD);
      EXPECT_TRUE(answers.shown().empty());
    }
    EXPECT_EQ(count + 1, saved(s));
    EXPECT_EQ(2, s.m_cPreview.m_aImage.GetSize());
    if (mode == 1) {
      EXPECT_FALSE(s.m_cPreview.m_rect.isValid()) << "the extent is cleared";
    }
    // A picture exists: No keeps the file as it is, Yes takes the pane again.
    for (int answer : {IDNO, IDYES}) {
      count = saved(s);
      ZkScriptedAnswers answers;
      answers.push(answer);
      frame->SendMessage(WM_COMMAND, CFrameParam::ID_SCRIPTPARAM_WIZARD);
      ASSERT_EQ(1u, answers.shown().size());
      EXPECT_EQ(L"示意图已存在，是否替换？", answers.shown()[0].text);
      EXPECT_EQ(count + (answer == IDYES ? 1 : 0), saved(s));
      EXPECT_EQ(2, s.m_cPreview.m_aImage.GetSize());
    }
    frame->DestroyWindow();
  }
  // Not a drawing action and no picture: nothing is taken.
  const CString report = saveScript("report.qnf", "action 计算 1\nint a = 1;\n", 0);
  CJSysVar::SetVar(L"DWG_PREVIEW_MODE", 1);
  type({L"QN_DRAW"});
  CFrmParam2ACAD* frame = QnGlobeInfo()->m_pFrameParam;
  ASSERT_NE(nullptr, frame);
  frame->LoadFile(report);
  frame->OnWizardPreview();
  JScript s;
  ASSERT_EQ(1, s.ReadFile(report, 0));
  EXPECT_EQ(0, s.m_cPreview.m_aImage.GetSize());
}

TEST_F(FramesInHost, F4OpensTheParameterScriptInTheModulesEditor) {
  const CString path = saveScript("edited.qnf", kTwoLines);
  type({L"QN_DRAW"});
  CFrmParam2ACAD* param = QnGlobeInfo()->m_pFrameParam;
  ASSERT_NE(nullptr, param);
  param->LoadFile(path);
  key(param, VK_F4);
  CFrmScript2ACAD* editor = QnGlobeInfo()->m_pFrameScript;
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(std::wstring(path), std::wstring(editor->m_sFilePath));
  // File dialogs start in the script's folder (the one the folder tree holds).
  CString folder, initDir = editor->m_sInitDir;
  CStringOpr::getPath(path, folder);
  folder.TrimRight(L"\\/");
  initDir.TrimRight(L"\\/");
  EXPECT_EQ(std::wstring(folder), std::wstring(initDir));

  // A changed editor asks first; Cancel leaves it as it is.
  editor->SetModified(1);
  const CString other = saveScript("other.qnf", kTwoLines);
  param->LoadFile(other);
  {
    ZkScriptedAnswers answers;
    answers.push(IDCANCEL);
    key(param, VK_F4);
    ASSERT_EQ(1u, answers.shown().size());
    EXPECT_EQ(L"脚本已修改，是否保存?", answers.shown()[0].text);
  }
  EXPECT_EQ(std::wstring(path), std::wstring(editor->m_sFilePath));
  // No: asked once, and the other file opens.
  {
    ZkScriptedAnswers answers;
    answers.push(IDNO);
    key(param, VK_F4);
    EXPECT_EQ(1u, answers.shown().size());
  }
  EXPECT_EQ(std::wstring(other), std::wstring(editor->m_sFilePath));
  EXPECT_EQ(editor, QnGlobeInfo()->m_pFrameScript);

  // A script without a file goes over as a new, unsaved script: saving it
  // cannot overwrite the file the editor showed.
  JScript loose = scriptFrom("action 草图\nline(point(0, 0), point(3, 3), \"0\", 1);\n");
  param->SetEditScript(loose, CString(), 0);
  {
    ZkScriptedAnswers answers;
    key(param, VK_F4);
    EXPECT_TRUE(answers.shown().empty());
  }
  EXPECT_TRUE(editor->m_sFilePath.IsEmpty());
  EXPECT_EQ(1, editor->m_bModified);
  ASSERT_EQ(1, editor->m_script.m_aAction.GetSize());
  EXPECT_EQ(CString(L"草图"), editor->m_script.m_aAction[0].m_sName);
  JScript kept;
  ASSERT_EQ(1, kept.ReadFile(other, 0));
  EXPECT_EQ(CString(L"绘制"), kept.m_aAction[0].m_sName);
  editor->SetModified(0);
}

// The run opener with the run switch: a drawing action's output waits for
// QN_MENU_DRAW at the idle point, a report action draws nothing, a failing
// run says so with the path; without the switch the script opens in the frame.
// The host's close (its close box, as the desktop's close button, Alt+F4 and
// the window manager ask it) with a line typed into the script editor asks
// the editor's own question first: Cancel keeps the host, the editor and the
// typed text; Yes saves the script and the host goes; No lets it go with the
// file as it was. An editor with nothing changed asks nothing.
TEST_F(FramesInHost, ClosingTheHostAsksTheEditorsQuestionForAChangedScript) {
  struct Case {
    const char* name;
    bool typed;
    int answer;  // 0: no question expected
    bool hostStays, saved;
  } cases[] = {
      {"changed, Cancel", true, IDCANCEL, true, false},
      {"changed, No", true, IDNO, false, false},
      {"changed, Yes", true, IDYES, false, true},
      {"unchanged", false, 0, false, false},
  };
  const CString line = L"int kept = 1; // 保留";
  int n = 0;
  for (const Case& c : cases) {
    const CString path = saveScript(("closing" + std::to_string(n++) + ".qnf").c_str(), kTwoLines);
    type({L"QN_SCRIPT"});
    CFrmScript2ACAD* editor = QnGlobeInfo()->m_pFrameScript;
    ASSERT_NE(nullptr, editor) << c.name;
    editor->SetModified(0);
    editor->SetFilePath(path);
    ASSERT_EQ(std::wstring(path), std::wstring(editor->m_sFilePath)) << c.name;
    if (c.typed) {
      CViewScript* view = editor->GetViewScript();
      ASSERT_NE(nullptr, view) << c.name;
      view->SetFocus();
      view->SetCursorPos(CPoint(0, 0));
      ZkTypeText(line + L"\r");
      ZkPumpMessages();
    }
    CFrameWnd* host = acedGetAcadFrame();
    ASSERT_NE(nullptr, host) << c.name;
    const HWND hostWnd = host->GetSafeHwnd();
    ZkScriptedAnswers answers;
    if (c.answer) answers.push(c.answer);
    ::PostMessageW(hostWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    ZkPumpMessages();
    const std::vector<ZkPrompt> asked = answers.shown();
    if (c.answer) {
      ASSERT_EQ(1u, asked.size()) << c.name;
      EXPECT_EQ(L"脚本已修改，是否保存?", asked[0].text) << c.name;
    } else {
      EXPECT_TRUE(asked.empty()) << c.name;
    }
    EXPECT_EQ(c.hostStays, ::IsWindow(hostWnd) != FALSE) << c.name;
    // A host that stays keeps the editor with the typed text.
    editor = QnGlobeInfo()->m_pFrameScript;
    if (c.hostStays) {
      ASSERT_NE(nullptr, editor) << c.name;
      EXPECT_EQ(1, editor->m_bModified) << c.name;
      editor->UpdateDataFromView(editor->m_script, 1);
      ASSERT_GT(editor->m_script.m_aAction.GetSize(), 0) << c.name;
      EXPECT_EQ(std::wstring(line), std::wstring(editor->m_script.m_aAction[0].m_aCode[0])) << c.name;
    }
    if (editor && editor->GetSafeHwnd()) editor->DestroyWindow();
    JScript onDisk;
    ASSERT_EQ(1, onDisk.ReadFile(path, 0)) << c.name;
    ASSERT_GT(onDisk.m_aAction.GetSize(), 0) << c.name;
    const CStringArray& code = onDisk.m_aAction[0].m_aCode;
    ASSERT_GT(code.GetSize(), 0) << c.name;
    EXPECT_EQ(c.saved, code[0] == line) << c.name << ": " << u8(code[0]);
  }
}

TEST_F(FramesInHost, TheRunOpenerDrawsThroughTheMenuCommandOrOpensTheFrame) {
  const CString lines = saveScript("menu.qnf", kTwoLines, 0);
  const CString report = saveScript("report.qnf", "action 计算 1\nint a = 1;\n", 0);
  const CString failing = saveScript("failing.qnf", "action 绘制\nint z = \n", 0);
  auto run = [](const CString& path, const wchar_t* option) {
    CJButtonParam button;
    button.m_sName = path;
    button.m_sOption = option;
    button.m_sShortcut = L"0";
    STDGlobeInfo()->RunFunction(L"QN_OpenRunScript", button.GetString(), L"", L"", L"", L"", L"");
  };
  ZkScriptedAnswers answers;
  run(lines, L"1");
  EXPECT_EQ((std::vector<std::wstring>{L"ESC", L"QN_MENU_DRAW"}), queued());
  EXPECT_TRUE(live().empty());
  type({});
  EXPECT_EQ(2u, live().size());
  // Enter repeats the menu command: the same output again.
  type({L""});
  EXPECT_EQ(4u, live().size());

  run(report, L"1");
  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(answers.shown().empty());

  run(failing, L"1");
  EXPECT_TRUE(queued().empty());
  ASSERT_EQ(1u, answers.shown().size());
  EXPECT_EQ(L"\n运行失败，请修改Quennit源代码文件！\n" + std::wstring(failing), answers.shown()[0].text);
  EXPECT_EQ(4u, live().size());

  // In the frame.
  run(lines, L"0");
  CFrmParam2ACAD* frame = QnGlobeInfo()->m_pFrameParam;
  ASSERT_NE(nullptr, frame);
  ASSERT_NE(nullptr, frame->GetDialog());
  EXPECT_EQ(std::wstring(lines), std::wstring(frame->GetDialog()->m_sFilePath));
  EXPECT_TRUE(queued().empty());
}

TEST_F(FramesInHost, MenuDrawWithoutADirectRunDrawsNothing) {
  ASSERT_EQ(0, QnGlobeInfo()->m_cMenuOut.m_aAction.GetSize()) << "the module starts without one";
  Prompts in({L"QN_MENU_DRAW"}, nullptr);
  acedRunInput();
  EXPECT_TRUE(live().empty());
  EXPECT_EQ(std::wstring(), std::wstring(acedHostLastError()));
}

TEST_F(FramesInHost, TheOpenersOfScriptsAndMenusInTheHost) {
  const CString path = saveScript("opened.qnf", kTwoLines);
  STDGlobeInfo()->RunFunction(L"QN_OpenFrameScript", path, L"", L"", L"", L"", L"");
  CFrmScript2ACAD* editor = QnGlobeInfo()->m_pFrameScript;
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(std::wstring(path), std::wstring(editor->m_sFilePath));

  writeText(root.file("notmenu.mni"), "m,0\r\n");
  writeText(root.file("pics.mni"), "m,0\r\n***g|t|1|1\r\nb0.qnf|tip|0|1|\r\n");
  const struct {
    const char* file;
    const wchar_t* said;  // null: opens
  } cases[] = {{"missing.mni", L"找不到文件"}, {"notmenu.mni", L"无法打开文件"}, {"pics.mni", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const CString menu = CString(root.file(c.file).c_str());
    ZkScriptedAnswers answers;
    Prompts in({}, nullptr);
    STDGlobeInfo()->RunFunction(L"QN_OpenMniMenu", menu + L"|||||", L"", L"", L"", L"", L"");
    CWnd* window = menuWindow();
    if (c.said) {
      EXPECT_EQ(std::wstring(c.said) + std::wstring(menu) + L"!", Prompts::s_log);
      EXPECT_EQ(nullptr, window);
    } else {
      EXPECT_EQ(std::wstring(), Prompts::s_log);
      ASSERT_NE(nullptr, window);
      EXPECT_TRUE(window->IsWindowVisible());
      window->DestroyWindow();
    }
  }
}

}  // namespace qn_frames_host_test
