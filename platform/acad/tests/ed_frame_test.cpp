// The host's main frame and drawing view, and typed input sent to the main
// window: queued, run at the next idle point.
#include "rxmfcapi.h"   // the window layer first
#include "test_support.h"
#include "screen_dpi.h"
#include <afxext.h>
#include <fstream>
#include <set>
#include <sstream>

namespace {
std::vector<std::wstring> g_ran;
void queuedCommand() { g_ran.push_back(L"ZKQUEUED"); }
void askingCommand() {
    g_ran.push_back(L"ASKING start");
    // While this command runs, another program sends a command to the main window.
    HWND main = adsw_acadMainWnd();
    for (const wchar_t* t : {L"\x1b", L"ZKQUEUED", L"\r"}) {
        COPYDATASTRUCT cds;
        cds.dwData = 1;
        cds.cbData = (DWORD)((wcslen(t) + 1) * 2);
        cds.lpData = (PVOID)t;
        ::SendMessage(main, WM_COPYDATA, (WPARAM)main, (LPARAM)&cds);
    }
    ads_point p;
    acedGetPoint(nullptr, L"\nPoint: ", p);
    g_ran.push_back(L"ASKING end " + std::to_wstring((int)p[0]));
}

using Input = TypedInput;

LRESULT sendText(const wchar_t* text, ULONG_PTR data = 1, DWORD bytes = 0) {
    COPYDATASTRUCT cds;
    cds.dwData = data;
    cds.cbData = bytes ? bytes : (DWORD)((wcslen(text) + 1) * 2);   // as the suite counts: UTF-16 bytes with the zero
    cds.lpData = (PVOID)text;
    HWND main = adsw_acadMainWnd();
    return ::SendMessage(main, WM_COPYDATA, (WPARAM)main, (LPARAM)&cds);
}

struct Commands {
    Commands() {
        acedRegCmds->addCommand(L"ZK_FRAME", L"ZKQUEUED", L"ZKQUEUED", ACRX_CMD_MODAL, queuedCommand);
        acedRegCmds->addCommand(L"ZK_FRAME", L"ASKING", L"ASKING", ACRX_CMD_MODAL, askingCommand);
        g_ran.clear();
        acedHostIdle();   // nothing left over from before
        acedRunInput();
    }
    ~Commands() { acedRegCmds->removeGroup(L"ZK_FRAME"); }
};
}  // namespace

TEST(EdFrame, MainFrameChildFrameAndDrawingView) {
    CMDIFrameWnd* frame = acedGetAcadFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(adsw_acadMainWnd(), frame->GetSafeHwnd());
    EXPECT_TRUE(::IsWindow(adsw_acadMainWnd()));
    EXPECT_EQ(acedGetAcadFrame(), frame);   // one frame
    CFrameWnd* active = frame->GetActiveFrame();
    ASSERT_NE(active, nullptr);
    EXPECT_NE(active, (CFrameWnd*)frame);
    EXPECT_EQ(frame->MDIGetActive(), active);
    EXPECT_EQ(active->GetParent(), (CWnd*)frame);
    EXPECT_TRUE(active->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)));
    EXPECT_TRUE(((CWnd*)active)->GetParentFrame() == (CFrameWnd*)frame);

    acDocManager->closeAll();
    EXPECT_EQ(acedGetAcadDwgView(), nullptr);   // no drawing, no view
    acDocManager->appContextNewDocument(nullptr);
    CView* view = acedGetAcadDwgView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(active->GetActiveView(), view);
    EXPECT_EQ(view->GetParentFrame(), active);
    CString title;
    active->GetWindowText(title);
    EXPECT_STREQ(title, curDoc()->docTitle());
    acDocManager->closeAll();
}

TEST(EdFrame, TypedInputSentToTheMainWindowRunsAtTheIdlePoint) {
    Commands cmds;
    // ESC, the text, Enter: one message each, as a command is sent from a tool bar.
    EXPECT_TRUE(sendText(L"\x1b"));
    EXPECT_TRUE(sendText(L"ZKQUE"));
    EXPECT_TRUE(sendText(L"UED"));
    EXPECT_EQ(acedHostQueuedInput(), 1);   // the cancel; the text waits for its Enter
    EXPECT_TRUE(sendText(L"\r"));
    EXPECT_EQ(acedHostQueuedInput(), 2);
    EXPECT_TRUE(g_ran.empty());   // nothing runs while the message is handled
    {
        Input in({});
        EXPECT_EQ(acedRunInput(), 1) << acedHostLastError();
    }
    EXPECT_EQ(g_ran, (std::vector<std::wstring>{L"ZKQUEUED"}));
    EXPECT_EQ(acedHostQueuedInput(), 0);
}

TEST(EdFrame, QueuedInputWaitsForTheRunningCommandToEnd) {
    acDocManager->appContextNewDocument(nullptr);
    Commands cmds;
    {
        Input in({L"ASKING", L"4,4", L"ZKQUEUED"});
        EXPECT_EQ(acedRunInput(), 1) << acedHostLastError();
    }
    // The point prompt took the typed answer, not the queued text; the queued
    // command ran at the next "Command:" prompt, before the typed one.
    EXPECT_EQ(g_ran, (std::vector<std::wstring>{L"ASKING start", L"ASKING end 4", L"ZKQUEUED", L"ZKQUEUED"}));
    acDocManager->closeAll();
}

TEST(EdFrame, CopyDataOfOtherKindsAndBoundsAndCharacters) {
    Commands cmds;
    EXPECT_FALSE(sendText(L"ZKQUEUED\r", 2));   // not typed input
    EXPECT_EQ(acedHostQueuedInput(), 0);
    // No more than cbData tells is read, even without the zero.
    const wchar_t unterminated[] = {L'Z', L'K', L'Q', L'U', L'E', L'U', L'E', L'D', L'\r', L'X', L'Y'};
    wchar_t buf[16];
    wmemcpy(buf, unterminated, 11);
    EXPECT_TRUE(sendText(buf, 1, 9 * 2));
    EXPECT_EQ(acedHostQueuedInput(), 1);
    // Characters typed into the main window go the same way; backspace edits the line.
    HWND main = adsw_acadMainWnd();
    for (wchar_t c : std::wstring(L"ZKQUEUEX\bD\r")) ::SendMessage(main, WM_CHAR, (WPARAM)c, 0);
    EXPECT_EQ(acedHostQueuedInput(), 2);
    {
        Input in({});
        EXPECT_EQ(acedRunInput(), 1) << acedHostLastError();
    }
    EXPECT_EQ(g_ran, (std::vector<std::wstring>{L"ZKQUEUED", L"ZKQUEUED"}));
}

TEST(EdFrame, CarriageReturnLineFeedIsOneEnter) {
    Commands cmds;
    // Sent whole or split between messages, CR LF ends one line; a lone LF
    // and a lone CR each end one.
    EXPECT_TRUE(sendText(L"ZKQUEUED\r\n"));
    EXPECT_TRUE(sendText(L"ZKQUEUED\r"));
    EXPECT_TRUE(sendText(L"\nZKQUEUED\n"));
    EXPECT_TRUE(sendText(L"\r"));
    EXPECT_EQ(acedHostQueuedInput(), 4);
    {
        Input in({});
        EXPECT_EQ(acedRunInput(), 1) << acedHostLastError();
    }
    // The empty line from the lone CR repeats the last command once.
    EXPECT_EQ(g_ran, (std::vector<std::wstring>{L"ZKQUEUED", L"ZKQUEUED", L"ZKQUEUED", L"ZKQUEUED"}));
}

TEST(EdFrame, StringsSentToADocumentRunAtTheIdlePoint) {
    acDocManager->appContextNewDocument(nullptr);
    AcApDocument* first = curDoc();
    acDocManager->appContextNewDocument(nullptr);
    AcApDocument* second = curDoc();
    Commands cmds;
    EXPECT_EQ(acDocManager->sendStringToExecute(first, L"ZKQUEUED ", false), Acad::eNotApplicable);
    EXPECT_EQ(acedHostQueuedInput(), 0);
    EXPECT_EQ(acDocManager->sendStringToExecute(second, L"ZKQUEUED ", false, true, true), Acad::eOk);
    EXPECT_EQ(acDocManager->sendStringToExecute(first, L"ZKQUEUED\n"), Acad::eOk);   // activates it
    EXPECT_EQ(curDoc(), first);
    EXPECT_EQ(acDocManager->sendStringToExecute(nullptr, L"X "), Acad::eInvalidInput);
    EXPECT_EQ(acedHostQueuedInput(), 2);
    EXPECT_TRUE(g_ran.empty());
    {
        Input in({});
        EXPECT_EQ(acedRunInput(), 1) << acedHostLastError();
    }
    EXPECT_EQ(g_ran, (std::vector<std::wstring>{L"ZKQUEUED", L"ZKQUEUED"}));
    acDocManager->closeAll();
}

TEST(EdFrame, ResourceHandlesPushedAndPopped) {
    HINSTANCE before = AfxGetResourceHandle();
    HINSTANCE a = (HINSTANCE)0x1000, b = (HINSTANCE)0x2000;
    acDocManager->pushResourceHandle(a);
    EXPECT_EQ(AfxGetResourceHandle(), a);
    acDocManager->pushResourceHandle(b);
    EXPECT_EQ(AfxGetResourceHandle(), b);
    acDocManager->popResourceHandle();
    EXPECT_EQ(AfxGetResourceHandle(), a);
    acDocManager->popResourceHandle();
    EXPECT_EQ(AfxGetResourceHandle(), before);
    acDocManager->popResourceHandle();   // one pop too many changes nothing
    EXPECT_EQ(AfxGetResourceHandle(), before);
}

TEST(EdFrame, DockedCommandLineSitsInAControlBarOfTheFrame) {
    CWnd* cmd = acedGetAcadDockCmdLine();
    ASSERT_NE(cmd, nullptr);
    CWnd* bar = cmd->GetParent() ? cmd->GetParent()->GetParent() : nullptr;
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsKindOf(RUNTIME_CLASS(CControlBar)));
    // A bar of its own, docked at the bottom, among the bars of the frame's dock state.
    EXPECT_EQ(bar->GetParentFrame(), (CFrameWnd*)acedGetAcadFrame());
    EXPECT_EQ(bar->GetParent()->GetDlgCtrlID(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_NE(bar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(acedGetAcadFrame()->GetControlBar(bar->GetDlgCtrlID()), (CControlBar*)bar);
    CDockState state;
    acedGetAcadFrame()->GetDockState(state);
    bool listed = false;
    for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i)
        listed = listed || ((CControlBarInfo*)state.m_arrBarInfo[i])->m_pBar == (CControlBar*)bar;
    EXPECT_TRUE(listed);
    acedGetAcadFrame()->ShowControlBar((CControlBar*)bar, FALSE, TRUE);
    EXPECT_FALSE(bar->IsWindowVisible());
    acedGetAcadFrame()->ShowControlBar((CControlBar*)bar, TRUE, TRUE);
    EXPECT_TRUE(bar->GetStyle() & WS_VISIBLE);
}

namespace {
// A modeless window of the frame answering the host's keep-focus query.
class KeepFocusWnd : public CWnd {
public:
    int answer = 0;
    int asked = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ACAD_KEEPFOCUS) {
            asked++;
            return answer;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
}  // namespace

TEST(EdFrame, TheIdlePointAsksTheActiveModelessWindowWhetherItKeepsTheKeyboard) {
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc) acDocManager->appContextNewDocument(nullptr);
    CMDIFrameWnd* frame = acedGetAcadFrame();
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(SW_SHOW);
    CView* view = acedGetAcadDwgView();
    ASSERT_NE(view, nullptr);
    KeepFocusWnd owned, alone;
    ASSERT_TRUE(owned.CreateEx(0, AfxRegisterWndClass(0), L"owned", WS_POPUP | WS_VISIBLE, CRect(10, 10, 90, 40), frame, 0));
    ASSERT_TRUE(alone.CreateEx(0, AfxRegisterWndClass(0), L"alone", WS_POPUP | WS_VISIBLE, CRect(10, 10, 90, 40), nullptr, 0));
    struct Case {
        KeepFocusWnd* active;
        int answer;
        int asked;
        bool viewGetsKeys;
    } cases[] = {{&owned, 1, 1, false}, {&owned, 0, 1, true}, {&alone, 0, 0, false}};
    for (const Case& c : cases) {
        owned.asked = alone.asked = 0;
        c.active->answer = c.answer;
        c.active->SetActiveWindow();
        c.active->SetFocus();
        acedHostIdle();
        EXPECT_EQ(c.asked, c.active->asked) << c.answer;
        EXPECT_EQ(c.viewGetsKeys, ::GetFocus() == view->GetSafeHwnd()) << c.answer;
    }
    owned.DestroyWindow();
    alone.DestroyWindow();
}

namespace {
// Logs the keys it hears with the modifiers held, the window named.
class KeyLogWnd : public CWnd {
public:
    explicit KeyLogWnd(std::vector<std::wstring>& log, const wchar_t* name) : log_(log), name_(name) {}
    int keep = 0;   // the answer to the host's keep-focus query
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ACAD_KEEPFOCUS) return keep;
        if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && wParam != VK_CONTROL && wParam != VK_SHIFT &&
            wParam != VK_MENU) {
            std::wstring held;
            if (::GetKeyState(VK_CONTROL) < 0) held += L"C";
            if (::GetKeyState(VK_SHIFT) < 0) held += L"S";
            if (::GetKeyState(VK_MENU) < 0) held += L"A";
            log_.push_back(name_ + L" " + std::to_wstring((int)wParam) + (held.empty() ? L"" : L" " + held));
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
private:
    std::vector<std::wstring>& log_;
    std::wstring name_;
};
}  // namespace

TEST(EdFrame, KeyPressesAKeyInTheActiveWindow) {
    const bool made = !acDocManager->curDocument();
    if (made) acDocManager->appContextNewDocument(nullptr);
    CMDIFrameWnd* frame = acedGetAcadFrame();
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(SW_SHOW);
    CView* view = acedGetAcadDwgView();
    ASSERT_NE(view, nullptr);
    std::vector<std::wstring> log;
    KeyLogWnd owned(log, L"frame"), child(log, L"child");
    ASSERT_TRUE(owned.CreateEx(0, AfxRegisterWndClass(0), L"owned", WS_POPUP | WS_VISIBLE, CRect(10, 10, 190, 90), frame, 0));
    ASSERT_TRUE(child.Create(AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &owned, 7));
    enum Focus { InChild, OnItself, Nowhere };
    struct Case {
        const wchar_t* typed;
        int keep;      // the window's answer when the idle point asks whether it keeps the keyboard
        Focus focus;
        std::wstring heard;   // empty: the drawing view took the keyboard back
    } cases[] = {
        {L"KEY F8", 1, OnItself, L"frame 119"},
        {L"key f8", 1, InChild, L"child 119"},
        {L"KEY Ctrl+S", 1, Nowhere, L"frame 83 C"},
        {L"KEY shift + alt + F24", 1, OnItself, L"frame 135 SA"},
        {L"KEY Escape", 1, InChild, L"child 27"},
        {L"KEY 0x70", 1, Nowhere, L"frame 112"},
        {L"KEY F8", 0, InChild, L""},
    };
    for (const Case& c : cases) {
        owned.SetActiveWindow();
        if (c.focus == InChild) child.SetFocus();
        else if (c.focus == OnItself) owned.SetFocus();
        else ::SetFocus(nullptr);
        owned.keep = c.keep;
        log.clear();
        {
            // Read as the host reads its input: the whole line is the host's own.
            Input in({c.typed});
            EXPECT_EQ(acedRunInput(), 1) << acedHostLastError();
        }
        EXPECT_EQ(log, c.heard.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.heard}) << c.typed;
        if (c.heard.empty()) EXPECT_EQ(::GetFocus(), view->GetSafeHwnd());
        EXPECT_GE(::GetKeyState(VK_CONTROL), 0) << "the modifiers are let go";
    }
    struct Bad {
        const wchar_t* typed;
        const wchar_t* said;
    } bad[] = {
        {L"KEY", L"KEY needs a key."},
        {L"KEY F25", L"KEY: unknown key \"F25\"."},
        {L"KEY Hyper+F8", L"KEY: unknown modifier \"Hyper\"."},
        {L"KEY Ctrl+", L"KEY: unknown key \"Ctrl\"."},
    };
    for (const Bad& b : bad) {
        log.clear();
        Input in({});
        EXPECT_EQ(acedRunCommandLine(b.typed), RTERROR) << b.typed;
        EXPECT_EQ(std::wstring(acedHostLastError()), std::wstring(b.said)) << b.typed;
        EXPECT_TRUE(log.empty()) << b.typed;
    }
    child.DestroyWindow();
    owned.DestroyWindow();
    if (made) acDocManager->closeAll();
}

// The drawings' tab strip under the menus spans the width left for the
// drawing windows, however wide the frame is made.
TEST(EdFrameTabs, TheTabStripSpansTheDrawingAreaAsTheFrameResizes) {
    CMDIFrameWnd* frame = acedGetAcadFrame();
    ASSERT_NE(frame, nullptr);
    if (!curDoc()) acDocManager->appContextNewDocument(nullptr);
    ASSERT_TRUE(acedHostShowFrame());
    CWnd* tabs = frame->GetDescendantWindow(0xE821, FALSE);
    ASSERT_NE(tabs, nullptr);
    CMDIChildWnd* drawing = frame->MDIGetActive();
    ASSERT_NE(drawing, nullptr);
    for (int width : {1600, 1400, 900, 2200}) {
        frame->ShowWindow(SW_RESTORE);
        frame->MoveWindow(0, 0, width, 800);
        frame->RecalcLayout();
        CRect strip, area;
        tabs->GetWindowRect(&strip);
        drawing->GetWindowRect(&area);
        EXPECT_EQ(strip.left, area.left) << width;
        EXPECT_EQ(strip.right, area.right) << width;
        EXPECT_LE(strip.bottom, area.top) << width;
        EXPECT_GT(strip.Height(), 0) << width;
    }
    // A bar docked at the left takes its room beside the drawings, the strip's too.
    CWnd* cmd = acedGetAcadDockCmdLine();
    ASSERT_NE(cmd, nullptr);
    CControlBar* side = DYNAMIC_DOWNCAST(CControlBar, cmd->GetParent() ? cmd->GetParent()->GetParent() : nullptr);
    ASSERT_NE(side, nullptr);
    side->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(side, AFX_IDW_DOCKBAR_LEFT);
    frame->RecalcLayout();
    CRect strip, area;
    tabs->GetWindowRect(&strip);
    drawing->GetWindowRect(&area);
    CRect sideRect;
    side->GetWindowRect(&sideRect);
    EXPECT_LE(sideRect.right, area.left);
    EXPECT_EQ(strip.left, area.left);
    EXPECT_EQ(strip.right, area.right);
}

// The strip is as tall as its tabs' text needs at either scale: at twice
// the scale a drawing's name is not cut at its foot.
TEST(EdFrameTabs, TheTabStripHoldsItsTabsTextWholeAtEitherScale) {
    CMDIFrameWnd* frame = acedGetAcadFrame();
    ASSERT_NE(frame, nullptr);
    if (!curDoc()) acDocManager->appContextNewDocument(nullptr);
    ASSERT_TRUE(acedHostShowFrame());
    CWnd* strip = frame->GetDescendantWindow(0xE821, FALSE);
    ASSERT_NE(strip, nullptr);
    CTabCtrl* tabs = static_cast<CTabCtrl*>(strip->GetWindow(GW_CHILD));
    ASSERT_NE(tabs, nullptr);
    ASSERT_GT(tabs->GetItemCount(), 0);
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        ZkScreenDpiForTest scale(dpi);
        frame->ShowWindow(SW_RESTORE);
        frame->MoveWindow(0, 0, 1600, 900);
        frame->RecalcLayout();
        CRect room, item;
        strip->GetClientRect(&room);
        ASSERT_TRUE(tabs->GetItemRect(0, &item));
        CClientDC dc(tabs);
        CFont* font = tabs->GetFont();
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        if (old) dc.SelectObject(old);
        EXPECT_GE(room.Height(), item.bottom) << "the tab's foot below the strip";
        EXPECT_GE(room.Height(), tm.tmHeight + 2 * (dpi / 96)) << "the text's height " << tm.tmHeight;
    }
    frame->RecalcLayout();
}

namespace {
// The names in backquotes between "<!-- name -->" and the next "<!-- end -->" of the README.
std::set<std::wstring> readmeList(const std::string& name) {
    std::ifstream f(ZK_README);
    std::stringstream s;
    s << f.rdbuf();
    const std::string text = s.str(), open = "<!-- " + name + " -->";
    const size_t from = text.find(open), to = text.find("<!-- end -->", from);
    std::set<std::wstring> names;
    if (from == std::string::npos || to == std::string::npos) return names;
    for (size_t at = text.find('`', from); at < to; at = text.find('`', at)) {
        const size_t end = text.find('`', at + 1);
        if (end == std::string::npos || end > to) break;
        names.insert(ZkFromUtf8(text.substr(at + 1, end - at - 1)));
        at = end + 1;
    }
    return names;
}
std::set<std::wstring> hostCommands() {
    std::set<std::wstring> names;
    AcEdCommandIterator* it = acedRegCmds->iterator();
    for (; !it->done(); it->next())
        if (std::wstring(it->commandGroup()) == L"ACAD_HOST") names.insert(it->command()->globalName());
    delete it;
    return names;
}
}  // namespace

// What the README says the host has is the host's own command table: the
// commands it always has, and those its window adds once it shows.
TEST(EdHostCommands, TheReadmeListsTheCommandsTheHostHas) {
    const std::set<std::wstring> always = readmeList("host commands"), window = readmeList("window commands");
    ASSERT_FALSE(always.empty()) << ZK_README;
    ASSERT_FALSE(window.empty()) << ZK_README;
    CMDIFrameWnd* frame = acedGetAcadFrame();
    ASSERT_NE(frame, nullptr);
    const std::set<std::wstring> before = hostCommands();
    if (!before.count(L"ZOOM")) EXPECT_EQ(always, before);
    if (!curDoc()) acDocManager->appContextNewDocument(nullptr);
    ASSERT_TRUE(acedHostShowFrame());
    std::set<std::wstring> all = always;
    all.insert(window.begin(), window.end());
    EXPECT_EQ(all, hostCommands());
    EXPECT_FALSE(all.count(L"LINE"));
}
