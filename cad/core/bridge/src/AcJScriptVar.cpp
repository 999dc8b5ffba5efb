// System variables, printing and commands for scripts.
#include <cstdlib>
#include <cstring>

#include "AcJScript.h"
#include "AcOpr.h"
#include "JGeometry.h"
#include "STDFunctionTable.h"
#include "StringOpr.h"
#include "acedads.h"
#include "adsdef.h"

namespace {
CString Param(int index) { return STDFunctionTable()->GetParameter(index); }

// At most max bytes of the buffer, up to its first zero, as an 8-bit text.
CString BytesText(const void* buffer, int max) {
  if (!buffer || max <= 0) return CString();
  const char* p = static_cast<const char*>(buffer);
  // The scan stops at max even when the buffer holds no zero, so a chunk without a terminator is
  // not read past its end.
  const int n = static_cast<int>(strnlen(p, static_cast<size_t>(max)));
  return CString(CStringA(p, n));
}

CString PointText(const double* p) { return JPoint3d(p[0], p[1], p[2]).GetDataToString(); }
}  // namespace

// Turns a variable's value into the text a script asked for by kind. It answers 1 when the value's
// own group can be given as that kind and 0 when it can't. Text is emptied first, so after a 0 it
// is empty, but a 1 can come with empty text too, as for a null string asked for as text.
int AcJScript::VarToText(const resbuf& value, int kind, CString& text) {
  text.Empty();
  const AcDbGroupKind own = acdbGroupKind(value.restype);
  const bool number = own == kAcDbGroupReal || own == kAcDbGroupShort || own == kAcDbGroupLong ||
                      own == kAcDbGroupBool || own == kAcDbGroupInt64;
  // Each numeric group sits in its own union member, so the group picks which one to read. The
  // cases below can then work on d alone.
  double d = 0;
  if (own == kAcDbGroupReal) d = value.resval.rreal;
  if (own == kAcDbGroupShort || own == kAcDbGroupBool) d = value.resval.rint;
  if (own == kAcDbGroupLong) d = value.resval.rlong;
  if (own == kAcDbGroupInt64) d = static_cast<double>(value.resval.mnInt64);
  const bool isText = own == kAcDbGroupString || own == kAcDbGroupHandle;
  const CString ownText = isText && value.resval.rstring ? CString(value.resval.rstring) : CString();
  switch (kind) {
    case 0:  // real
      // Text with no leading number reads as 0 here, since _wtof answers 0 for it.
      if (number) text = CStringOpr::TrimZero(d);
      else if (isText) text = CStringOpr::TrimZero(_wtof(ownText));
      else return 0;
      return 1;
    case 1:  // point
      if (own == kAcDbGroupPoint) text = PointText(value.resval.rpoint);
      else if (isText) {
        JPoint3d p;
        p.SetDataByString(ownText);
        text = p.GetDataToString();
      } else return 0;
      return 1;
    case 2:  // 16-bit and 32-bit integers
    case 5:
      // The cast cuts towards zero and does not round: 2.9 becomes 2 and -2.9 becomes -2. Text
      // goes through _wtoi, which stops at the first non-digit, so "12.7" gives 12.
      if (number) text = CStringOpr::TrimZero(static_cast<double>(static_cast<long long>(d)));
      else if (isText) text = CStringOpr::TrimZero(static_cast<double>(_wtoi(ownText)));
      else return 0;
      return 1;
    case 3:  // text
      if (isText) text = ownText;
      else if (number) text = CStringOpr::TrimZero(d);
      else if (own == kAcDbGroupPoint) text = PointText(value.resval.rpoint);
      else return 0;
      return 1;
    case 4: {  // entity name: its handle
      if (own != kAcDbGroupName) return 0;
      AcDbObjectId id;
      // A name with no object id leaves the text empty but still counts as the right kind.
      if (acdbGetObjectId(id, value.resval.rlname) == Acad::eOk) CAcOpr::ObjectIdToHandleStr(id, text);
      return 1;
    }
    case 6:  // chunk of bytes: never past its length
      if (own != kAcDbGroupBinary) return 0;
      text = BytesText(value.resval.rbinary.buf, value.resval.rbinary.clen);
      return 1;
    case 7:  // entity handle: its eight bytes, or the handle text it holds
      if (own == kAcDbGroupHandle) text = ownText;
      else if (own == kAcDbGroupNone || own == kAcDbGroupInt64)
        text = BytesText(value.resval.ihandle, static_cast<int>(sizeof value.resval.ihandle));
      else return 0;
      return 1;
    default:
      return 0;
  }
}

// Reads the variable named by parameter 0 as the kind in parameter 1. When the read fails or the
// text comes out empty, the result is not set at all.
void AcJScript::GetVar() {
  const CString name = Param(0);
  const int kind = _wtoi(Param(1));
  resbuf value;
  memset(&value, 0, sizeof value);
  if (acedGetVar(name, &value) != RTNORM) return;
  CString text;
  VarToText(value, kind, text);
  // The string that acedGetVar allocates belongs to the caller. It is freed after VarToText, which
  // has copied it into text by then.
  if (acdbGroupKind(value.restype) == kAcDbGroupString || acdbGroupKind(value.restype) == kAcDbGroupHandle)
    acad_free(value.resval.rstring);
  if (!text.IsEmpty()) STDFunctionTable()->SetResult(text);
}

// Takes the name, the kind and the new value as text. The kind numbers are those of VarToText, so
// the two switches must stay in step.
void AcJScript::SetVar() {
  const CString name = Param(0);
  const CString text = Param(2);
  switch (_wtoi(Param(1))) {
    case 0:
      CAcOpr::SetVar(name, _wtof(text));
      break;
    case 1: {
      JPoint3d p;
      p.SetDataByString(text);
      CAcOpr::SetVar(name, AcGePoint3d(p.x, p.y, p.z));
      break;
    }
    case 2:
    case 5:
      // Both integer sizes are passed on as an int.
      CAcOpr::SetVar(name, _wtoi(text));
      break;
    case 3:
      CAcOpr::SetVar(name, text);
      break;
    default:  // names, chunks and handles are not set from text
      break;
  }
}

void AcJScript::Printf() {
  // The text is an argument, never a format: "100%" prints as it stands.
  const CString text = Param(0);
  acutPrintf(L"%ls", static_cast<const wchar_t*>(text));
}

void AcJScript::Command() { CAcOpr::ExecuteCommand(Param(0)); }
