#pragma once
// An option page dialog made from the module's template inside a plain
// window standing in for its page view, destroyed with the test.
#include <afxwin.h>

#include <deque>
#include <string>

#include "PravikEntry.h"
#include "shell_support.h"

// An entity's handle as the host's pick prompts take it.
inline std::wstring HandleText(AcDbObjectId id) {
  ACHAR text[32];
  id.handle().getIntoAsciiBuffer(text);
  return text;
}

// The host's typed input while the object lives: the lines given, in order.
class TypedAnswers {
 public:
  explicit TypedAnswers(std::deque<std::wstring> lines) : m_lines(std::move(lines)) {
    acedSetInputReader([this](std::wstring& line) {
      if (m_lines.empty()) return false;
      line = m_lines.front();
      m_lines.pop_front();
      return true;
    });
  }
  ~TypedAnswers() { acedSetInputReader(nullptr); }
  TypedAnswers(const TypedAnswers&) = delete;
  TypedAnswers& operator=(const TypedAnswers&) = delete;

 private:
  std::deque<std::wstring> m_lines;
};

template <class Page>
class OptionPageTest : public ShellStarted {
 protected:
  void TearDown() override {
    if (page) {
      if (page->GetSafeHwnd()) page->DestroyWindow();
      delete page;
      page = nullptr;
    }
    if (host.GetSafeHwnd()) host.DestroyWindow();
    ShellStarted::TearDown();
  }
  Page* OpenPage() {
    if (!host.GetSafeHwnd())
      host.CreateEx(0, AfxRegisterWndClass(0), L"page", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 700), NULL, 0);
    page = new Page;
    CPravikModelessResource use;
    EXPECT_TRUE(page->Create(Page::IDD, &host));
    // Shown, as its page shows it: a user clicks only what is visible.
    page->ShowWindow(SW_SHOW);
    return page;
  }
  CWnd host;
  Page* page = nullptr;
};
