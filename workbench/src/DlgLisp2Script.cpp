// The Lisp-to-script dialog.
#include "DlgLisp2Script.h"

#include <wndzk.h>

#include "FrameScript.h"
#include "JScript.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"

// Turns Lisp text into script text in a dialog, shows the parsed forms as a tree and can open the
// result in the script editor. Both texts live in one file, split at the first line equal to this
// separator: they are read before the controls are filled and written back while the window is
// being destroyed. In between, the button handlers pull the controls into the members, work on the
// members and push them back. The dialog runs modal or modeless, and how it closes depends on
// which.
const wchar_t* const CDlgLisp2Script::kSeparator = L"//----------------------------------aaaaaaaaaaaaaaaaaa";

namespace lisp2script {

// Does nothing when called; its address lets the template code find the module it is linked into.
void Anchor() {}

struct Resources {
  Resources() {
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&Anchor));
    typedef CDlgLisp2Script D;
    ZkDlgTemplate t(D::IDD, L"Lisp 2 Quennit ", 0, 0, 695, 296,
                    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, L"Tahoma", 10);
    const DWORD text = ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL;
    t.EditText(D::IDC_LISP_TEXT, 7, 7, 262, 262, text);
    t.Control(L"", D::IDC_FORM_TREE, L"SysTreeView32",
              WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | WS_BORDER | WS_TABSTOP, 273, 7, 148,
              262);
    t.EditText(D::IDC_SCRIPT_TEXT, 425, 7, 263, 262, text);
    t.PushButton(L"TURN", D::IDC_TURN, 7, 275, 60, 14);
    t.PushButton(L"OPEN SCRIPT", D::IDC_OPEN_SCRIPT, 73, 275, 70, 14);
    t.DefPushButton(L"OK", IDOK, 570, 275, 55, 14);
    t.PushButton(L"Cancel", IDCANCEL, 633, 275, 55, 14);
    AfxRegisterDialog(self, t);
  }
};
// Constructed during static initialisation, so the template is registered before a dialog is
// created from IDD.
const Resources g_resources;

// Takes the half-open range from..to and puts no break after the last line: a, b, c with 0 and 2
// gives "a\r\nb". An empty range gives an empty text.
CString JoinLines(const CStringArray& lines, INT_PTR from, INT_PTR to) {
  CString text;
  for (INT_PTR i = from; i < to; i++) {
    if (i > from) text += L"\r\n";
    text += lines[i];
  }
  return text;
}

// Compares code lines only, action by action and in order; differing action names or kinds still
// count as equal.
bool SameCode(const JScript& a, const JScript& b) {
  if (a.m_aAction.GetSize() != b.m_aAction.GetSize()) return false;
  for (INT_PTR i = 0; i < a.m_aAction.GetSize(); i++) {
    const CStringArray &x = a.m_aAction[i].m_aCode, &y = b.m_aAction[i].m_aCode;
    if (x.GetSize() != y.GetSize()) return false;
    for (INT_PTR j = 0; j < x.GetSize(); j++)
      if (x[j] != y[j]) return false;
  }
  return true;
}

}  // namespace lisp2script

using namespace lisp2script;

// A null parent means the tree's first root item if there is one, so the first form becomes the
// root and later top-level forms hang below it.
void AddLispNodeToTree(const LispNode& node, CTreeCtrl& tree, HTREEITEM parent) {
  if (!parent) parent = tree.GetRootItem();
  HTREEITEM item = tree.InsertItem(LispNodeLabel(node), parent ? parent : TVI_ROOT, TVI_LAST);
  if (!item) return;
  for (const LispNode& child : node.children) AddLispNodeToTree(child, tree, item);
  // Expanding waits until the item is in, because a tree item without children cannot be expanded.
  if (parent) tree.Expand(parent, TVE_EXPAND);
}

BEGIN_MESSAGE_MAP(CDlgLisp2Script, CDialog)
  ON_BN_CLICKED(CDlgLisp2Script::IDC_TURN, &CDlgLisp2Script::OnTurn)
  ON_BN_CLICKED(CDlgLisp2Script::IDC_OPEN_SCRIPT, &CDlgLisp2Script::OnOpenScript)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgLisp2Script::CDlgLisp2Script(CWnd* pParent) : CDialog(IDD, pParent), m_bAutoDelete(FALSE) {}

CDlgLisp2Script::~CDlgLisp2Script() {}

BOOL CDlgLisp2Script::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

void CDlgLisp2Script::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_LISP_TEXT, m_sLispText);
  DDX_Text(pDX, IDC_SCRIPT_TEXT, m_sScriptText);
  DDX_Control(pDX, IDC_FORM_TREE, m_treeForms);
}

// On false both output texts are left untouched, so the caller's values survive a missing or
// unreadable file.
bool CDlgLisp2Script::ReadKeptTexts(const CString& path, CString& lispText, CString& scriptText) {
  CStringArray lines;
  if (!CStringOpr::FindFile(path) || !CStringOpr::LoadTextFile(lines, path)) return false;
  INT_PTR sep = 0;
  while (sep < lines.GetSize() && lines[sep] != kSeparator) sep++;
  if (sep == lines.GetSize()) {
    // Not a file of ours as written: all of it is Lisp text.
    lispText = JoinLines(lines, 0, lines.GetSize());
    scriptText.Empty();
    return true;
  }
  lispText = JoinLines(lines, 0, sep);
  scriptText = JoinLines(lines, sep + 1, lines.GetSize());
  return true;
}

BOOL CDlgLisp2Script::OnInitDialog() {
  // A path set before the dialog opens takes precedence over the default.
  if (m_sFilePath.IsEmpty()) m_sFilePath = STDGlobeInfo()->GetLocaPath() + L"Lisp2Script.txt";
  ReadKeptTexts(m_sFilePath, m_sLispText, m_sScriptText);
  // Comes last because the base call moves the members into the controls; texts loaded after it
  // would not show.
  return CDialog::OnInitDialog();
}

void CDlgLisp2Script::OnOK() {
  // Ending a modal loop does not destroy a modeless window, so that case destroys it directly, and
  // only once the controls have been read successfully.
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
    CDialog::OnOK();
  else if (UpdateData(TRUE))
    DestroyWindow();
}

void CDlgLisp2Script::OnCancel() {
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
    CDialog::OnCancel();
  else
    DestroyWindow();
}

void CDlgLisp2Script::PostNcDestroy() {
  CDialog::PostNcDestroy();
  // Must stay the last statement, since no member may be touched afterwards. The flag may be set
  // only for a dialog allocated with new.
  if (m_bAutoDelete) delete this;
}

// Replaces the script text and the tree entirely, so hand edits to an earlier script are lost.
void CDlgLisp2Script::OnTurn() {
  if (!UpdateData(TRUE)) return;
  std::vector<LispNode> forms;
  m_sScriptText = ConvertLispToScript(m_sLispText, &forms);
  m_treeForms.DeleteAllItems();
  for (const LispNode& form : forms) AddLispNodeToTree(form, m_treeForms, NULL);
  UpdateData(FALSE);
}

void CDlgLisp2Script::OnOpenScript() {
  if (!UpdateData(TRUE)) return;
  UpdateData(FALSE);
  CFrameScript* frame = CFrameScript::OpenNewFrame(NULL);
  if (!frame) return;
  // A placement saved while an earlier editor was being destroyed can
  // come back hidden.
  if (!frame->IsWindowVisible()) frame->ShowWindow(SW_SHOW);
  JScript script;
  JAction action;
  action.m_sName = L"绘制";
  action.m_nKind = 0;
  action.m_aCode.RemoveAll();
  if (!m_sScriptText.IsEmpty()) CStringOpr::SpliteStrToAry(m_sScriptText, L"\r\n", action.m_aCode);
  script.m_aAction.Add(action);
  script.m_nCurAct = 0;
  frame->SetEditScript(script, CString());
  // The draft belongs to no file: a recovered script's path must not be
  // overwritten by saving it.
  if (SameCode(frame->m_script, script) && !frame->m_sFilePath.IsEmpty()) {
    // Reached only when the editor really took over the draft; one still showing other code keeps
    // its path.
    frame->m_sFilePath.Empty();
    frame->UpdateTitle();
  }
}

void CDlgLisp2Script::OnDestroy() {
  // The child controls still exist at this point, so their text can be read. Closing with Cancel
  // therefore saves the texts too.
  if (!m_sFilePath.IsEmpty() && UpdateData(TRUE)) {
    UpdateData(FALSE);
    CStringArray lines;
    // Each text is added as a single entry with its own line breaks inside; ReadKeptTexts joins
    // the separate lines again.
    lines.Add(m_sLispText);
    lines.Add(kSeparator);
    lines.Add(m_sScriptText);
    CStringOpr::SaveTextFile(lines, m_sFilePath);
  }
  CDialog::OnDestroy();
}
