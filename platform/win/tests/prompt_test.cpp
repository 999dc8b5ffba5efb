/*
 * Checks how message boxes and other prompts are answered when nobody is there to click. A prompt
 * raised through MessageBoxW, MessageBoxA or ZkAsk goes to the current answerer. A
 * ZkScriptedAnswers object takes that role for its scope, hands out pushed answers in order and
 * records what was shown. An answer the prompt could not produce is refused and its default given
 * instead. The answerer and the ANSI code page are shared state, so tests that change them have to
 * set them again before they end.
 */
#include <gtest/gtest.h>

#include <functional>
#include "testutil.h"

namespace {

TEST(MessageBox, DefaultButtonTable) {
  struct C { UINT type; int def; } cases[] = {
    {MB_OK, IDOK},
    {MB_OK | MB_DEFBUTTON2, IDOK},  // no second button: the first
    {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
    {MB_YESNO, IDYES},
    {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
    {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONWARNING, IDCANCEL},
    {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
    {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
    {MB_RETRYCANCEL, IDRETRY},
    {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
  };
  for (auto& c : cases) {
    // The lookup and a real call must agree. MB_YESNOCANCEL | MB_DEFBUTTON3, for instance, has the
    // buttons Yes, No, Cancel, so the third gives IDCANCEL; the icon bits must not disturb the
    // choice.
    EXPECT_EQ(c.def, ZkMessageBoxDefault(c.type)) << std::hex << c.type;
    // Unscripted, a box answers its default button.
    ZkScriptedAnswers s;
    EXPECT_EQ(c.def, MessageBoxW(nullptr, L"t", L"c", c.type));
  }
  EXPECT_EQ((std::vector<int>{IDYES, IDNO, IDCANCEL}), ZkMessageBoxButtons(MB_YESNOCANCEL | MB_ICONWARNING));
}

TEST(MessageBox, ScriptedQueueRecordsPrompts) {
  ZkScriptedAnswers s;
  s.push(IDNO);
  s.push(IDCANCEL);
  EXPECT_EQ(IDNO, MessageBoxW(nullptr, L"C:\\a.dwg已存在，覆盖吗？", L"Zarnek", MB_YESNOCANCEL | MB_ICONWARNING));
  EXPECT_EQ(1u, s.pending());
  EXPECT_EQ(IDCANCEL, MessageBoxW(nullptr, L"second", nullptr, MB_OKCANCEL));
  EXPECT_EQ(IDOK, MessageBoxW(nullptr, L"third", L"c", MB_OK));  // queue empty: default
  auto shown = s.shown();
  ASSERT_EQ(3u, shown.size());
  EXPECT_EQ(ZkPromptKind::MessageBox, shown[0].kind);
  EXPECT_EQ(L"C:\\a.dwg已存在，覆盖吗？", shown[0].text);
  EXPECT_EQ(L"Zarnek", shown[0].caption);
  EXPECT_EQ((UINT)(MB_YESNOCANCEL | MB_ICONWARNING), shown[0].type);
  EXPECT_EQ(IDYES, shown[0].defaultId);
  // The second box passed a null caption, for which Windows shows the title Error; the record
  // holds the title as shown.
  EXPECT_EQ(L"Error", shown[1].caption);
}

TEST(MessageBox, AnsiFormAndNesting) {
  ZkSetAnsiCodePage(936);
  {
    ZkScriptedAnswers outer;
    {
      ZkScriptedAnswers inner;
      inner.push(IDRETRY);
      // In code page 936 the bytes D6 D0 and CE C4 are the two characters 中文; the record holds the
      // converted wide text.
      EXPECT_EQ(IDRETRY, MessageBoxA(nullptr, "\xD6\xD0\xCE\xC4", "cap", MB_RETRYCANCEL));
      ASSERT_EQ(1u, inner.shown().size());
      EXPECT_EQ(L"中文", inner.shown()[0].text);
    }
    MessageBoxW(nullptr, L"after", L"c", MB_OK);
    ASSERT_EQ(1u, outer.shown().size());  // the outer script is back in charge
    EXPECT_EQ(L"after", outer.shown()[0].text);
  }
  ZkSetAnsiCodePage(0);
}

TEST(Prompt, OtherKindsGoToTheSameAnswerer) {
  ZkScriptedAnswers s;
  s.push(IDOK, L"/tmp/chosen.dwg");
  ZkPrompt p;
  p.kind = ZkPromptKind::FileDialog;
  p.caption = L"Open";
  p.fields[L"filter"] = L"*.dwg";
  ZkAnswer a = ZkAsk(p);
  EXPECT_EQ(IDOK, a.id);
  EXPECT_EQ(L"/tmp/chosen.dwg", a.text);
  EXPECT_EQ(L"*.dwg", s.shown()[0].fields[L"filter"]);
}

// A refused answer is still taken from the queue, reported on stderr and kept in refused(). For a
// menu the fallback is 0, which also means that nothing was chosen, so a scripted 0 is accepted
// there but refused for a box.
TEST(Prompt, ScriptedAnswersNoUserCouldGiveAreRefused) {
  ZkPrompt menu;
  menu.kind = ZkPromptKind::Menu;
  menu.choices = {101, 102};
  ZkPrompt dialog;
  dialog.kind = ZkPromptKind::Dialog;
  // Unlike a menu's choices, this list does not bind the answer: the 1040 case below is accepted
  // though it is not in it.
  dialog.choices = {IDOK, IDCANCEL};
  ZkPrompt okBox;
  okBox.type = MB_OK;  // a box asked directly, without its buttons listed
  struct Case {
    const char* name;
    std::function<int()> ask;
    int scripted;
    int answered;
    bool refused;
  } cases[] = {
      {"yes to an OK box", [] { return MessageBoxW(nullptr, L"t", L"c", MB_OK); }, IDYES, IDOK, true},
      {"retry to yes/no", [] { return MessageBoxW(nullptr, L"t", L"c", MB_YESNO | MB_DEFBUTTON2); }, IDRETRY, IDNO,
       true},
      {"zero to a box", [] { return MessageBoxW(nullptr, L"t", L"c", MB_OKCANCEL); }, 0, IDOK, true},
      {"cancel to yes/no/cancel", [] { return MessageBoxW(nullptr, L"t", L"c", MB_YESNOCANCEL); }, IDCANCEL,
       IDCANCEL, false},
      {"yes to a box without its buttons listed", [&] { return ZkAsk(okBox).id; }, IDYES, IDOK, true},
      {"a command the menu lacks", [&] { return ZkAsk(menu).id; }, 103, 0, true},
      {"no command from a menu", [&] { return ZkAsk(menu).id; }, 0, 0, false},
      {"an offered command", [&] { return ZkAsk(menu).id; }, 102, 102, false},
      {"a control id to a dialog", [&] { return ZkAsk(dialog).id; }, 1040, 1040, false},
  };
  for (auto& c : cases) {
    ZkScriptedAnswers s;
    s.push(c.scripted);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.answered, c.ask()) << c.name;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, s.pending()) << c.name;  // used up either way
    auto refused = s.refused();
    // A wrong count ends the test here, since refused[0] is read below.
    ASSERT_EQ(c.refused ? 1u : 0u, refused.size()) << c.name;
    EXPECT_EQ(c.refused, err.find("refused") != std::string::npos) << c.name;
    if (c.refused) EXPECT_EQ(c.scripted, refused[0].id) << c.name;
  }
}

TEST(Prompt, DefaultAnswererPrintsAndAnswersDefault) {
  // An empty answerer selects the built-in behaviour. The previous one is returned and must be put
  // back, or later tests would run without it.
  ZkAnswerer old = ZkSetAnswerer(ZkAnswerer());
  testing::internal::CaptureStderr();
  int r = MessageBoxW(nullptr, L"Unable to save Dwg list", L"Zarnek", MB_YESNO | MB_DEFBUTTON2);
  std::string err = testing::internal::GetCapturedStderr();
  ZkSetAnswerer(old);
  EXPECT_EQ(IDNO, r);
  EXPECT_NE(std::string::npos, err.find("Zarnek"));
  EXPECT_NE(std::string::npos, err.find("Unable to save Dwg list"));
}

}  // namespace
