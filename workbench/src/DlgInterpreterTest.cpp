// The interpreter test dialog and its template.
#include "DlgInterpreterTest.h"

namespace {

// Registers the dialog's template while the globals are constructed, so the IDD is known before a
// dialog is made from it; the dialog itself only forwards its buttons to m_interpreter.
struct InterpreterTestTemplate {
  InterpreterTestTemplate() {
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&CDlgInterpreterTest::kStatement));
    ZkDlgTemplate t(CDlgInterpreterTest::IDD, L"Dialog", 0, 0, 386, 207,
                    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, L"System", 10);
    t.EditText(CDlgInterpreterTest::IDC_TEXT, 7, 7, 372, 168, ES_AUTOHSCROLL);
    t.PushButton(L"RUN", CDlgInterpreterTest::IDC_RUN, 7, 186, 50, 14);
    t.PushButton(L"STOP", CDlgInterpreterTest::IDC_STOP, 63, 186, 50, 14);
    t.DefPushButton(L"OK", IDOK, 273, 186, 50, 14);
    t.PushButton(L"Cancel", IDCANCEL, 329, 186, 50, 14);
    AfxRegisterDialog(self, t);
  }
};
const InterpreterTestTemplate g_interpreterTestTemplate;

}  // namespace

// i runs from 0 to 999999, so the last n is 1000000.
const char* const CDlgInterpreterTest::kStatement = "for(int i = 0; i < 1000000; i++) int n = i + 1;";

BEGIN_MESSAGE_MAP(CDlgInterpreterTest, CDialog)
  ON_BN_CLICKED(IDC_RUN, &CDlgInterpreterTest::OnRun)
  ON_BN_CLICKED(IDC_STOP, &CDlgInterpreterTest::OnStop)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgInterpreterTest::CDlgInterpreterTest(CWnd* pParent) : CDialog(IDD, pParent) {}

void CDlgInterpreterTest::OnRun() {
  CWaitCursor wait;
  m_interpreter.Eval(kStatement);
}

void CDlgInterpreterTest::OnStop() { m_interpreter.Terminate(); }

void CDlgInterpreterTest::OnDestroy() {
  // Runs before the base handler, and also when RUN was never pressed or STOP already was, so
  // Terminate must accept a call with nothing running.
  m_interpreter.Terminate();
  CDialog::OnDestroy();
}
