// The watch hooks over the host's pump, and the service registrations.
#include "rxmfcapi.h"   // the window layer first
#include <wndzk.h>
#include <vector>
#include "rxregsvc.h"
#include "test_support.h"

namespace {
const UINT kProbe = WM_USER + 51;
std::vector<UINT> g_hooked;   // messages to the probe window, as the hooks saw them
HWND g_probe = nullptr;
int g_handledAfterSeen = 0;   // the window handled a message its hook had already seen

void watchA(const MSG* m) {
    if (m->hwnd == g_probe && (m->message == kProbe || m->message == WM_KEYDOWN)) g_hooked.push_back(m->message);
}
void watchOnce(const MSG* m) {
    if (m->hwnd != g_probe) return;
    g_hooked.push_back(1);
    acedRemoveWatchWinMsg(watchOnce);   // a hook may take itself out while called
}

// A plain window standing in for a bar of the host.
class ProbeWindow : public CWnd {
public:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if ((msg == kProbe || msg == WM_KEYDOWN) && !g_hooked.empty() && g_hooked.back() == msg) ++g_handledAfterSeen;
        return CWnd::WindowProc(msg, w, l);
    }
};
}  // namespace

TEST(EdWatch, HooksSeeEveryPumpedMessageBeforeItIsHandled) {
    CMDIFrameWnd* frame = acedGetAcadFrame();
    ASSERT_NE(frame, nullptr);
    ProbeWindow probe;
    ASSERT_TRUE(probe.CreateEx(0, AfxRegisterWndClass(0), L"probe", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), frame, 51));
    g_probe = probe.m_hWnd;
    g_hooked.clear();
    g_handledAfterSeen = 0;

    EXPECT_FALSE(acedRegisterWatchWinMsg(nullptr));
    EXPECT_TRUE(acedRegisterWatchWinMsg(watchA));
    EXPECT_TRUE(acedRegisterWatchWinMsg(watchA));   // once is enough
    probe.PostMessage(kProbe);
    probe.SetFocus();
    ZkKeyDown('A');
    ZkKeyUp('A');
    acedHostIdle();
    EXPECT_EQ(g_hooked, (std::vector<UINT>{kProbe, WM_KEYDOWN}));
    EXPECT_EQ(g_handledAfterSeen, 2);

    struct Case {
        const char* name;
        AcedWatchWinMsgFn fn;
        bool removed;
    } cases[] = {{"registered", watchA, true}, {"gone already", watchA, false}, {"null", nullptr, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(acedRemoveWatchWinMsg(c.fn), c.removed);
    }
    g_hooked.clear();
    probe.PostMessage(kProbe);
    acedHostIdle();
    EXPECT_TRUE(g_hooked.empty());

    // One that removes itself is called for the first message only.
    ASSERT_TRUE(acedRegisterWatchWinMsg(watchOnce));
    probe.PostMessage(kProbe);
    probe.PostMessage(kProbe);
    acedHostIdle();
    EXPECT_EQ(g_hooked, (std::vector<UINT>{1}));
    EXPECT_FALSE(acedRemoveWatchWinMsg(watchOnce));
    probe.DestroyWindow();
    g_probe = nullptr;
    InitAcUiDLL();   // nothing to start
}

TEST(RxServices, RegisteredOnceUntilRemoved) {
    const ACHAR* name = L"ZK_TEST_SERVICE";
    EXPECT_FALSE(acrxServiceIsRegistered(name));
    AcRxObject* first = acrxRegisterService(name);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(AcRxService::cast(first), nullptr);
    EXPECT_TRUE(acrxServiceIsRegistered(name));
    EXPECT_EQ(acrxServiceDictionary->at(name), first);
    EXPECT_EQ(acrxRegisterService(name), first);   // a name taken keeps its service
    struct Case {
        const ACHAR* name;
    } bad[] = {{nullptr}, {L""}};
    for (auto& c : bad) {
        EXPECT_FALSE(acrxServiceIsRegistered(c.name));
        EXPECT_EQ(acrxRegisterService(c.name), nullptr);
    }
    delete acrxServiceDictionary->remove(name);
    EXPECT_FALSE(acrxServiceIsRegistered(name));
    AcRxObject* again = acrxRegisterService(name);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(acrxServiceIsRegistered(name));
    delete acrxServiceDictionary->remove(name);
}
