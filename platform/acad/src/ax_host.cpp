// The host operations behind the Application object.
#include "rxmfcapi.h"
#include "ax_host.h"
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <zkwin.h>
#include "acdocman.h"
#include "aced.h"
#include "edvars.h"
#include "acedads.h"

namespace {
std::wstring lower(std::wstring s) {
    for (auto& c : s) c = (wchar_t)towlower(c);
    return s;
}
}  // namespace

// Text typed at the command line goes to the main window's keyboard buffer,
// which queues a line at each line end for the host's next idle point. CR LF
// is one line end; a blank at the very end is the Enter that completes the line.
void acAxPostTyped(const std::wstring& text) {
    std::wstring t;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            t += L'\n';
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else {
            t += text[i];
        }
    }
    if (!t.empty() && t.back() == L' ') t.back() = L'\n';   // that blank is the Enter
    acedHostPostTyped(t);
}

AcApDocument* acAxNewDocument(const std::wstring& name, std::wstring& why) {
    // A new document would change the current one under a running command.
    AcApDocument* cur = curDoc();
    if (cur && cur->commandDepth() > 0) {
        why = L"The host is busy: a command is running.";
        return nullptr;
    }
    size_t slash = name.find_last_of(L"/\\");
    std::wstring base = lower(slash == std::wstring::npos ? name : name.substr(slash + 1));
    bool exists = !name.empty() && access(ZkNativePath(name).c_str(), R_OK) == 0;
    // AutoCAD's own templates are the host's default drawing.
    bool standard = base.size() >= 8 && base.compare(0, 4, L"acad") == 0 && base.compare(base.size() - 4, 4, L".dwt") == 0;
    Acad::ErrorStatus es;
    if (exists) es = acDocManager->appContextNewDocument(ZkFromUtf8(ZkNativePath(name)).c_str());
    else if (name.empty() || standard) es = acDocManager->appContextNewDocument(nullptr);
    else {
        why = L"Template not found: " + name;
        return nullptr;
    }
    if (es != Acad::eOk || !curDoc()) {
        why = L"Cannot make a document from " + name + L".";
        return nullptr;
    }
    return curDoc();
}

AcApDocument* acAxOpenDocument(const std::wstring& file, std::wstring& why, bool orNew) {
    AcApDocument* cur = curDoc();
    if (cur && cur->commandDepth() > 0) {
        why = L"The host is busy: a command is running.";
        return nullptr;
    }
    const std::string native = ZkNativePath(file);
    char* real = native.empty() ? nullptr : realpath(native.c_str(), nullptr);
    if (!real && orNew && errno == ENOENT && !native.empty() && native[0] == '/') {
        // Not there yet: a new drawing under that name, saved where it says when it is saved.
        AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
        AcApDocument* named = nullptr;
        for (; it && !it->done() && !named; it->step())
            if (ZkNativePath(it->document()->fileName()) == native) named = it->document();
        delete it;
        if (named) {
            if (named != curDoc()) acDocManager->activateDocument(named);
            return named;
        }
        AcApDocument* made = acAxNewDocument(std::wstring(), why);
        if (made) made->setFileName(ZkFromUtf8(native));
        return made;
    }
    if (!real) {
        why = L"Cannot find " + file + L".";
        return nullptr;
    }
    const std::wstring path = ZkFromUtf8(real);
    free(real);
    // Already open: its tab is chosen.
    AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
    AcApDocument* open = nullptr;
    for (; it && !it->done() && !open; it->step()) {
        char* same = realpath(ZkNativePath(it->document()->fileName()).c_str(), nullptr);
        if (same && ZkFromUtf8(same) == path) open = it->document();
        free(same);
    }
    delete it;
    if (open) {
        if (open != curDoc()) acDocManager->activateDocument(open);
        return open;
    }
    if (acDocManager->appContextOpenDocument(path.c_str()) != Acad::eOk || !curDoc()) {
        why = acDocManager->lastOpenError();
        if (why.empty()) why = L"Cannot open " + file + L".";
        return nullptr;
    }
    return curDoc();
}

void acAxFrameToFront() {
    CMDIFrameWnd* f = acedGetAcadFrame();
    if (!f) return;
    if (f->IsIconic()) f->ShowWindow(SW_RESTORE);
    else if (!f->IsWindowVisible()) f->ShowWindow(SW_SHOW);
    f->SetForegroundWindow();
    // the view and the title show the current drawing now, not after the next typed line
    acedHostRedrawView();
}

HWND acAxDocumentWindow() {
    // The drawing's view: its parent is the document's frame, whose parent is the main frame.
    CView* view = acedGetAcadDwgView();
    return view ? view->GetSafeHwnd() : nullptr;
}

std::wstring acAxWindowText(HWND window, int show) {
    CRect frame, bars;
    if (CMDIFrameWnd* f = acedGetAcadFrame()) {
        f->GetWindowRect(&frame);
        // Tool bars dock inside the frame's client area.
        f->GetClientRect(&bars);
        f->ClientToScreen(&bars);
    }
    wchar_t buf[256];
    swprintf(buf, 256, L"%ld %ld %ld %ld %ld %d %ld %ld %ld %ld", (long)(intptr_t)window, (long)frame.left, (long)frame.top,
             (long)frame.right, (long)frame.bottom, show, (long)bars.left, (long)bars.top, (long)bars.right, (long)bars.bottom);
    return buf;
}

std::vector<AcDbObjectId> acAxLastSelection(AcDbDatabase* db, AcGePoint3d* window, bool* byWindow) {
    std::vector<AcDbObjectId> out;
    if (byWindow) *byWindow = false;
    ads_name ss;
    if (acedSSGet(L"P", nullptr, nullptr, nullptr, ss) != RTNORM) return out;
    if (window && byWindow) *byWindow = zkEdPreviousSelectionWindow(window[0], window[1]);
    Adesk::Int32 n = 0;
    acedSSLength(ss, &n);
    for (Adesk::Int32 i = 0; i < n; ++i) {
        ads_name e;
        AcDbObjectId id;
        if (acedSSName(ss, i, e) == RTNORM && acdbGetObjectId(id, e) == Acad::eOk && id.database() == db) out.push_back(id);
    }
    acedSSFree(ss);
    return out;
}
