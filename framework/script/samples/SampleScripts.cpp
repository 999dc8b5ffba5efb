/*
 * Turns plain source text into a JScript and stores it as a .qnf file. MakeSampleFile reads the
 * bytes, converts them from UTF-8 and hands the text to BuildSampleScript, which walks it line by
 * line. Declarations come first; from the first action on, lines are the code of the action opened
 * last. A failed parse returns 0 with a message and can leave the script partly filled.
 */
#include "SampleScripts.h"

#include <fstream>
#include <sstream>
#include <string>

#include <StringOpr.h>
#include <zkwin.h>

namespace {

// Splits off the next blank-separated word.
CString NextWord(CString& rest) {
  // Trimming on both sides leaves rest at the start of the next word, so after the last fixed
  // field it is the caption as written. At the end of the line the word is empty.
  rest.TrimLeft();
  int end = 0;
  while (end < rest.GetLength() && rest[end] != L' ' && rest[end] != L'\t') end++;
  CString word = rest.Left(end);
  rest = rest.Mid(end);
  rest.TrimLeft();
  return word;
}

// The kind is a pair of m_nType and m_nStat: int 0/0, double 0/-1, text 1/0, point 1/1. An unknown
// kind returns 0 and leaves v as it was.
int SetKind(JVariable& v, const CString& kind) {
  if (kind == L"int") {
    v.m_nType = 0;
    v.m_nStat = 0;
  } else if (kind == L"double") {
    v.m_nType = 0;
    v.m_nStat = -1;
  } else if (kind == L"text") {
    v.m_nType = 1;
    v.m_nStat = 0;
  } else if (kind == L"point") {
    v.m_nType = 1;
    v.m_nStat = 1;
  } else {
    return 0;
  }
  return 1;
}

}  // namespace

int BuildSampleScript(const CString& source, JScript& script, CString& error) {
  script.Reset();
  CString text = source;
  // Lines are split at line feeds only; a carriage return left in would stick to the last word,
  // and a kind ending the line would not match.
  text.Remove(L'\r');
  int lineNo = 0;
  JAction* act = nullptr;
  for (int start = 0; start <= text.GetLength();) {
    int end = text.Find(L'\n', start);
    if (end < 0) end = text.GetLength();
    const CString line = text.Mid(start, end - start);
    start = end + 1;
    lineNo++;
    CString rest = line;
    const CString word = NextWord(rest);
    if (word == L"action") {
      JAction a;
      a.m_sName = NextWord(rest);
      const CString kind = NextWord(rest);
      a.m_nKind = kind.IsEmpty() ? 0 : _wtoi(kind);
      // The switches by their letters in the action dialog: G drag while
      // drawing, C entity drawing, R drag at the end; given, they replace
      // the defaults.
      const CString flags = NextWord(rest);
      if (!flags.IsEmpty()) {
        if (flags.SpanIncluding(L"GCR") != flags) {
          error.Format(L"line %d: action switches are G, C and R", lineNo);
          return 0;
        }
        a.m_bDragDraw = flags.Find(L'G') >= 0;
        a.m_bEntityDraw = flags.Find(L'C') >= 0;
        a.m_bDragEnd = flags.Find(L'R') >= 0;
      }
      script.m_aAction.Add(a);
      // Add may move the array's elements, so the pointer is taken anew after each one.
      act = &script.m_aAction.ElementAt(script.m_aAction.GetSize() - 1);
      continue;
    }
    // Code lines are kept whole, with their indent and any leading #.
    if (act) {
      act->m_aCode.Add(line);
      continue;
    }
    if (word.IsEmpty() || word[0] == L'#') continue;
    if (word == L"var" || word == L"result") {
      JVariable v;
      v.m_sName = NextWord(rest);
      const CString kind = NextWord(rest);
      const bool result = word == L"result";
      if (v.m_sName.IsEmpty() || !SetKind(v, kind)) {
        error.Format(L"line %d: a name and a kind (int, double, text, point) expected", lineNo);
        return 0;
      }
      v.m_nCust = result ? 2 : 0;
      if (!result) v.SetValue(NextWord(rest));
      v.m_sCaption = rest;
      script.m_aVariable.Add(v);
      continue;
    }
    error.Format(L"line %d: \"%s\" is not var, result or action", lineNo, (LPCWSTR)word);
    return 0;
  }
  if (script.m_aAction.GetSize() == 0) {
    error = L"no action";
    return 0;
  }
  // The last line feed of the file is no code line.
  for (INT_PTR i = 0; i < script.m_aAction.GetSize(); i++) {
    CStringArray& code = script.m_aAction.ElementAt(i).m_aCode;
    while (code.GetSize() && code[code.GetSize() - 1].IsEmpty()) code.RemoveAt(code.GetSize() - 1);
  }
  script.m_nCurAct = 0;
  return 1;
}

int MakeSampleFile(const CString& sourcePath, const CString& outDir, CString& error) {
  std::ifstream in(ZkNativePath(static_cast<LPCWSTR>(sourcePath)), std::ios::binary);
  if (!in) {
    error = L"cannot read " + sourcePath;
    return 0;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  JScript script;
  if (!BuildSampleScript(CString(ZkFromUtf8(bytes.str()).c_str()), script, error)) {
    error = sourcePath + L": " + error;
    return 0;
  }
  CString name = sourcePath.Mid(sourcePath.ReverseFind(L'/') + 1);
  // The test for > 0 keeps a name such as ".txt" whole, while "a.b.txt" becomes "a.b".
  if (name.ReverseFind(L'.') > 0) name = name.Left(name.ReverseFind(L'.'));
  const CString target = outDir + L"/" + name + L".qnf";
  if (!script.SaveNoEncryptFile(target)) {
    error = L"cannot write " + target;
    return 0;
  }
  return 1;
}
