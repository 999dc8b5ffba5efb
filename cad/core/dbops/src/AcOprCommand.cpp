// CAcOpr: command text to the host's command line, system variables and
// the host's state.
#include "rxmfcapi.h"  // the window layer before the ADS names

#include <cmath>
#include <cwctype>

#include "AcOpr.h"
#include "acedads.h"
#include "acutads.h"
#include "dbdict.h"
#include "dbents.h"

CAcOpr::~CAcOpr() {}

namespace {
// GetActiveFrame gives the active drawing window, or the main frame itself when no drawing window
// is active.
CWnd* activeFrame() {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  return frame ? frame->GetActiveFrame() : nullptr;
}
}  // namespace

// Sends Escape (27) to cancel what is running, then the text, then Enter (13). The active frame is
// looked up again at the end, because the command may have changed which drawing is active.
void CAcOpr::ExecuteCommand(CString text) {
  if (CWnd* active = activeFrame()) active->SetFocus();
  SendAcadCommand(27);
  SendAcadCommand(text);
  SendAcadCommand(13);
  if (CWnd* active = activeFrame()) active->SetFocus();
}

// Passes the text to the host's main window as WM_COPYDATA. It has to be sent, not posted: lpData
// points into the local string, which must live until the host has read it.
void CAcOpr::SendAcadCommand(CString text) {
  HWND main = adsw_acadMainWnd();
  COPYDATASTRUCT cds;
  cds.dwData = 1;
  // The size is in bytes and includes the closing null: "LINE" gives (4 + 1) * 2 = 10.
  cds.cbData = (DWORD)((text.GetLength() + 1) * 2);
  cds.lpData = (void*)(LPCWSTR)text;
  ::SendMessageW(main, WM_COPYDATA, (WPARAM)main, (LPARAM)&cds);
}

void CAcOpr::SendAcadCommand(int code) {
  CString text((wchar_t)code);
  SendAcadCommand(text);
}

// Splits a line at blanks but keeps a quoted part with its blanks, and its quotes, in one word:
// open "a b.dwg" x gives open, "a b.dwg" and x. Two blanks in a row give an empty word, while a
// single blank at the end adds nothing.
void CAcOpr::AnalyseCommand(CString line, CStringArray& words) {
  words.RemoveAll();
  int start = 0;
  int pos = line.Find(L' ', start);
  while (pos >= 0) {
    CString word = line.Mid(start, pos - start);
    int quote = word.Find(L'"');
    if (quote >= 0) {
      // The blank found so far may lie inside the quotes, so the word is stretched to the first
      // blank after the closing quote.
      int close = line.Find(L'"', start + quote + 1);
      // With no closing quote, or no blank after it, the loop ends and the rest of the line is
      // added below as one word.
      if (close < 0) break;
      int blank = line.Find(L' ', close);
      if (blank < 0) break;
      pos = blank;
      word = line.Mid(start, pos - start);
    }
    words.Add(word);
    start = pos + 1;
    pos = line.Find(L' ', start);
  }
  if (start < line.GetLength()) words.Add(line.Mid(start));
}

int CAcOpr::IsRunningCmd() {
  int active = 0;
  // CMDACTIVE is a sum of bits, of which 1 is an ordinary command. The exact test means that a
  // transparent command running inside another one (1 + 2 = 3) gives 0.
  if (GetVar(L"CMDACTIVE", active) != RTNORM || active != 1) return 0;
  CString names;
  GetVar(L"CMDNAMES", names);
  names.MakeLower();
  // Property matching counts as no running command; the names were put in lower case for this
  // search.
  return names.Find(L"matchprop") >= 0 ? 0 : 1;
}

void CAcOpr::EnableCAD() {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame) return;
  frame->SetFocus();
  frame->EnableWindow(TRUE);
  frame->SetActiveWindow();
  // Focus is set again because a disabled window cannot take it, so the first call has no effect
  // if the frame was disabled.
  frame->SetFocus();
  if (CWnd* top = frame->GetTopLevelParent()) top->SetForegroundWindow();
}

CString CAcOpr::GetAutoCADVersion() {
  CString version;
  if (GetVar(L"ACADVER", version) != RTNORM) return CString();
  return version;
}

CString CAcOpr::GetCurSpace(AcDbDatabase* db) {
  if (!db) db = acdbHostApplicationServices()->workingDatabase();
  if (!db || db->tilemode()) return L"*Model_Space";
  // On a layout, the current viewport is either the paper itself or a floating viewport, and work
  // in a floating one goes to model space.
  return acedGetCurViewportObjectId() == db->paperSpaceVportId() ? L"*Paper_Space" : L"*Model_Space";
}

int CAcOpr::setOsMode(const wchar_t*) {
  resbuf rb;
  rb.rbnext = nullptr;
  rb.restype = RTSHORT;
  rb.resval.rint = 14;
  acedSetVar(L"osmode", &rb);
  return 1;
}

int CAcOpr::findStandardAcadFile(const wchar_t* name, CString& path) {
  wchar_t found[4096];
  // The size is passed in characters, 4096, not in bytes. On failure path keeps its former value.
  if (acedFindFile(name, found, sizeof found / sizeof found[0]) != RTNORM) {
    acutPrintf(L"Could not find standard AutoCAD file \"%s\".", name ? name : L"");
    return 0;
  }
  path = found;
  return 1;
}

// Looks through the named objects dictionary for the entry whose entity list carries the wipeout
// variables marker, and reads the frame flag from its group 70. Gives 1 when the dictionary, the
// entry or the flag is not found.
int CAcOpr::GetWipeFrameState(AcDbDatabase* db) {
  if (!db) db = acdbHostApplicationServices()->workingDatabase();
  AcDbDictionary* nod = nullptr;
  if (!db || db->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return 1;
  int state = 1;
  AcDbDictionaryIterator* it = nod->newIterator();
  for (; it && !it->done(); it->next()) {
    AcDbObject* entry = nullptr;
    if (acdbOpenObject(entry, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
    // The open only proves that the entry can be read; it is closed before its data is fetched by
    // name.
    entry->close();
    ads_name name;
    if (acdbGetAdsName(name, it->objectId()) != Acad::eOk) continue;
    resbuf* list = acdbEntGet(name);
    if (!list) continue;
    CString marker;
    int frame = 0;
    bool match = GetListValue(list, 100, marker) == RTNORM && marker == L"AcDbWipeoutVariables";
    if (match && GetListValue(list, 70, frame) == RTNORM) state = frame == 0 ? 0 : 1;
    // Freed before the break, so the list is released whether it matched or not.
    acutRelRb(list);
    if (match) break;
  }
  delete it;
  nod->close();
  return state;
}

AcDb::LineWeight CAcOpr::DoubleToLnWeight(double x) {
  // Tested first because every comparison with NaN is false, and it would otherwise fall through
  // to the heaviest weight.
  if (std::isnan(x)) return AcDb::kLnWtByLayer;
  if (x <= -2.99) return AcDb::kLnWtByLwDefault;
  if (x <= -1.99) return AcDb::kLnWtByBlock;
  if (x < -0.99) return AcDb::kLnWtByLayer;
  if (x < 0.00001) return AcDb::kLnWt000;
  // Must stay in rising order, since the first bound that is not below x wins.
  static const struct {
    double bound;
    AcDb::LineWeight weight;
  } steps[] = {{0.05, AcDb::kLnWt005}, {0.09, AcDb::kLnWt009}, {0.13, AcDb::kLnWt013}, {0.15, AcDb::kLnWt015},
               {0.18, AcDb::kLnWt018}, {0.20, AcDb::kLnWt020}, {0.25, AcDb::kLnWt025}, {0.30, AcDb::kLnWt030},
               {0.35, AcDb::kLnWt035}, {0.40, AcDb::kLnWt040}, {0.50, AcDb::kLnWt050}, {0.53, AcDb::kLnWt053},
               {0.60, AcDb::kLnWt060}, {0.70, AcDb::kLnWt070}, {0.80, AcDb::kLnWt080}, {0.90, AcDb::kLnWt090},
               {1.00, AcDb::kLnWt100}, {1.06, AcDb::kLnWt106}, {1.20, AcDb::kLnWt120}, {1.40, AcDb::kLnWt140},
               {1.58, AcDb::kLnWt158}, {2.00, AcDb::kLnWt200}};
  for (const auto& s : steps)
    if (x <= s.bound) return s.weight;
  return AcDb::kLnWt211;
}

// ---- system variables -------------------------------------------------------

namespace {
// Reads a variable into rb; a text result is the caller's to free.
int readVar(const CString& name, resbuf& rb) {
  rb.rbnext = nullptr;
  rb.restype = RTNONE;
  return acedGetVar(name, &rb);
}
void releaseText(resbuf& rb) {
  // The host allocates text results, so they go back through acad_free. Clearing the pointer makes
  // a second call harmless.
  if (rb.restype == RTSTR && rb.resval.rstring) {
    acad_free(rb.resval.rstring);
    rb.resval.rstring = nullptr;
  }
}
}  // namespace

// The type is not checked, so the caller must know that the variable holds an integer. On failure
// value is left as it was.
int CAcOpr::GetVar(CString name, int& value) {
  resbuf rb;
  int rc = readVar(name, rb);
  if (rc != RTNORM) return rc;
  value = (int)rb.resval.rint;
  releaseText(rb);
  return RTNORM;
}

int CAcOpr::GetVar(CString name, double& value) {
  resbuf rb;
  int rc = readVar(name, rb);
  if (rc != RTNORM) return rc;
  value = rb.resval.rreal;
  releaseText(rb);
  return RTNORM;
}

int CAcOpr::GetVar(CString name, CString& value) {
  resbuf rb;
  int rc = readVar(name, rb);
  if (rc != RTNORM) return rc;
  // A variable that is not text leaves value unchanged, yet the call still reports RTNORM.
  if (rb.restype == RTSTR) value = rb.resval.rstring ? rb.resval.rstring : L"";
  releaseText(rb);
  return RTNORM;
}

int CAcOpr::GetVar(CString name, AcGePoint3d& value) {
  double p[3] = {0, 0, 0};
  int rc = GetVar(name, p);
  // Unlike the other readers, this one overwrites the result on failure, with the origin.
  value.set(rc == RTNORM ? p[0] : 0, rc == RTNORM ? p[1] : 0, rc == RTNORM ? p[2] : 0);
  return rc;
}

int CAcOpr::GetVar(CString name, double value[3]) {
  resbuf rb;
  int rc = readVar(name, rb);
  if (rc != RTNORM) return rc;
  for (int i = 0; i < 3; ++i) value[i] = rb.resval.rpoint[i];
  releaseText(rb);
  return RTNORM;
}

// Reads the variable first to learn its type code, then puts the new value into the same buffer. A
// text variable is refused with RTERROR after its string is freed. The value must fit a short:
// 70000 would be stored as 4464.
int CAcOpr::SetVar(CString name, int value) {
  resbuf rb;
  int rc = readVar(name, rb);
  if (rc != RTNORM) return rc;
  if (rb.restype == RTSTR) return releaseText(rb), RTERROR;
  rb.resval.rint = (short)value;  // keeps the variable's own type code
  return acedSetVar(name, &rb);
}

int CAcOpr::SetVar(CString name, double value) {
  resbuf rb;
  int rc = readVar(name, rb);
  if (rc != RTNORM) return rc;
  if (rb.restype == RTSTR) return releaseText(rb), RTERROR;
  rb.resval.rreal = value;
  return acedSetVar(name, &rb);
}

int CAcOpr::SetVar(CString name, CString value) {
  // Text needs no reading first, as its type code is known. The list is built here and released
  // here, whatever acedSetVar returns.
  resbuf* list = acutBuildList(RTSTR, (LPCWSTR)value, 0);
  if (!list) return RTERROR;
  int rc = acedSetVar(name, list);
  acutRelRb(list);
  return rc;
}

int CAcOpr::SetVar(CString name, AcGePoint3d value) {
  double p[3] = {value.x, value.y, value.z};
  return SetVar(name, p);
}

int CAcOpr::SetVar(CString name, double value[3]) {
  resbuf rb;
  int rc = readVar(name, rb);
  if (rc != RTNORM) return rc;
  if (rb.restype == RTSTR) return releaseText(rb), RTERROR;
  for (int i = 0; i < 3; ++i) rb.resval.rpoint[i] = value[i];
  return acedSetVar(name, &rb);
}
