#include "RunJScript.h"

#include <cmath>

#include <JGeometry.h>
#include "JScript.h"
#include "RunJImage.h"
#include "RunningScript.h"
#include "StringOpr.h"

namespace {

enum { kNumber = 0, kText = 1, kGroup = 2, kTable = 3, kFile = 4, kGroupName = 5 };

// Integer-like values round by adding 0.5 and cutting toward zero, as the
// script's own conversion does: 2.6 gives 3, -2.6 gives -2.
CString RoundedText(double value) {
  // printf's "inf" and "nan" would read as names in the code.
  if (!std::isfinite(value)) return L"0";
  return CStringOpr::TrimZero(std::trunc(value + 0.5) + 0.0, -1, 1);
}

CString DecimalText(double value, int decimals) {
  if (std::isnan(value)) return L"(0.0/0.0)";
  if (std::isinf(value)) return value > 0 ? L"(1.0/0.0)" : L"(-1.0/0.0)";
  return CStringOpr::TrimZero(value, decimals, 1);
}

CString Literal(const CString& text) { return CRunJScript::EscapeLiteralFor(text); }

CString Fmt2(const wchar_t* format, const CString& a, const CString& b) {
  CString out;
  out.Format(format, (LPCWSTR)a, (LPCWSTR)b);
  return out;
}

CString Fmt3(const wchar_t* format, const CString& a, const CString& b, const CString& c) {
  CString out;
  out.Format(format, (LPCWSTR)a, (LPCWSTR)b, (LPCWSTR)c);
  return out;
}

// One declaration line of a variable that is not a struct group; empty when
// the variable has no declaration of its own.
CString DeclarationLine(const JVariable& v, int withValues, const CString& prefix) {
  const int member = !prefix.IsEmpty();
  const int valued = member || withValues;
  const CString& name = v.m_sName;
  const wchar_t* plain = nullptr;
  const wchar_t* withValue = nullptr;
  const wchar_t* memberForm = nullptr;
  CString value;
  switch (v.m_nType) {
    case kNumber:
      if (v.m_nStat == 0 || v.m_nStat == -2) {
        plain = v.m_nStat == 0 ? L"int %s;" : L"bool %s;";
        withValue = v.m_nStat == 0 ? L"int %s = %s;" : L"bool %s = %s;";
        value = RoundedText(v.m_dValue);
      } else {
        plain = L"double %s;";
        withValue = L"double %s = %s;";
        value = DecimalText(v.m_dValue, v.m_nStat);
      }
      memberForm = L"%s.%s = %s;";
      break;
    case kText:
      if (v.m_nStat == 0) {
        plain = L"CString %s;";
        withValue = L"CString %s = \"%s\";";
        memberForm = L"%s.%s  = \"%s\";";
        value = Literal(v.m_sValue);
      } else if (v.m_nStat == 1) {
        plain = L"point %s;";
        withValue = L"point %s = point(%s);";
        memberForm = L"%s.%s = point(%s);";
        JPoint3d pt;
        pt.SetDataByString(v.m_sValue);
        value = pt.GetDataToString();
      } else {
        return CString();
      }
      break;
    case kGroup: {
      // Not a struct: the group stands for its own name.
      return Fmt2(L"CString %s = \"%s\";", name, Literal(name));
    }
    case kFile:
      if (v.m_nCust != 2) return CString();
      plain = L"CString %s;";
      withValue = L"CString %s = \"%s\";";
      memberForm = L"%s.%s  = \"%s\";";
      value = Literal(v.m_sValue);
      break;
    case kGroupName:
      if ((v.m_nStat != 1 && v.m_nStat != 2) || name.IsEmpty()) return CString();
      plain = L"bool %s;";
      withValue = L"bool %s = %s;";
      memberForm = L"%s.%s = %s;";
      value = RoundedText(v.m_dValue);
      break;
    default:
      return CString();
  }
  if (member) return Fmt3(memberForm, prefix, name, value);
  if (valued) return Fmt2(withValue, name, value);
  CString out;
  out.Format(plain, (LPCWSTR)name);
  return out;
}

}  // namespace

CString CRunJScript::EscapeLiteralFor(const CString& text) { return CRunJImage::EscapeLiteral(text); }

int CRunJScript::IsIdentifier(const CString& name) {
  if (name.IsEmpty()) return 0;
  for (int i = 0; i < name.GetLength(); i++) {
    const wchar_t c = name[i];
    const bool ascii = c < 0x80;
    if (ascii) {
      const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_';
      const bool digit = c >= L'0' && c <= L'9';
      if (!letter && !(digit && i > 0)) return 0;
    } else if (c < 0xA0 || c == 0x2028 || c == 0x2029 || c == 0xFEFF || (c >= 0xD800 && c <= 0xDFFF)) {
      // C1 controls, line separators and stray surrogates never belong in a name.
      return 0;
    }
  }
  return 1;
}

int CRunJScript::AddJVariableArrayToScript(CStringArray& lines, CStringArray& typeLines, JVariableArray& vars,
                                           int withValues, CString prefix) {
  for (INT_PTR i = 0; i < vars.GetSize(); i++) {
    JVariable& v = vars.ElementAt(i);
    if (v.m_nType == kTable) continue;
    if (v.m_nType == kGroup && v.m_nStat == 2) {
      if (v.m_sName.IsEmpty() || !v.m_pVarArray || v.m_pVarArray->GetSize() == 0) continue;
      if (!IsIdentifier(v.m_sName)) continue;
      CString path = prefix.IsEmpty() ? v.m_sName : prefix + L"." + v.m_sName;
      path.TrimLeft(L'.');
      if (prefix.IsEmpty()) {
        // The type first. A struct group among the members defines its own
        // type inside this one, so nested names never clash.
        CStringArray def;
        def.Add(L"struct struct" + v.m_sName);
        def.Add(L"{");
        AddJVariableArrayToScript(def, def, *v.m_pVarArray, 0, CString());
        def.Add(L"};");
        typeLines.Append(def);
        lines.Add(Fmt2(L"struct%s %s;", v.m_sName, v.m_sName));
        // Inside a type definition the members keep no values here.
        if (!withValues) continue;
      }
      AddJVariableArrayToScript(lines, typeLines, *v.m_pVarArray, 1, path);
      continue;
    }
    // A name that is not an identifier would change the code around it.
    if (!IsIdentifier(v.m_sName)) {
      lines.Add(CString());
      continue;
    }
    lines.Add(DeclarationLine(v, withValues, prefix));
  }
  return 1;
}

int CRunJScript::ImportVarAndPublic(JScript& script, CStringArray& lines, CStringArray& files, int withPrelude) {
  CRunningScript& rs = RunningScript();
  rs.StepProgress();
  rs.m_pCurScript = &script;

  CStringArray decl, types;
  AddJVariableArrayToScript(decl, types, script.m_aVariable, 1, CString());

  int ok = 1;
  if (types.GetSize() > 0) {
    const CString path = CStringOpr::GetTempFilePath(L"OstrevinPublicTemp", 1);
    if (!path.IsEmpty() && CStringOpr::SaveTextFile(types, path))
      files.Add(path);
    else
      ok = 0;
  }
  for (INT_PTR i = 0; i < script.m_aAction.GetSize(); i++) {
    const JAction& act = script.m_aAction.GetAt(i);
    if (act.m_nKind != 4) continue;
    const CString path = CStringOpr::GetTempFilePath(L"OstrevinTemp", 1);
    if (!path.IsEmpty() && CStringOpr::SaveTextFile(act.m_aCode, path))
      files.Add(path);
    else
      ok = 0;
  }

  if (withPrelude) {
    CString s;
    lines.Add(L"\n");
    s.Format(L"int nPreview = %d;\n", script.m_bPreview);
    lines.Add(s);
    s.Format(L"int nDragPos = %d;\n", script.m_bDragPos);
    lines.Add(s);
    s.Format(L"int nCustom3D = %d;\n", 0);
    lines.Add(s);
    s.Format(L"int nCustomDrag = %d;\n", 0);
    lines.Add(s);
    s.Format(L"double dPlotScale = %f;\n", 1.0);
    lines.Add(s);
    s.Format(L"double dDrawScale = %f;\n", 1.0);
    lines.Add(s);
    s.Format(L"double dUnitScale = %f;\n", 1.0);
    lines.Add(s);
    s.Format(L"int nDecPlaces = %d;\n", -1);
    lines.Add(s);
    s.Format(L"double dLineWidth = %f;\n", 10.0);
    lines.Add(s);
  }
  lines.Append(decl);
  return ok;
}

int CRunJScript::ProcessingScript(CStringArray& lines, CStringArray& code, int withMarker) {
  if (withMarker) lines.Add(L"#line 0\n");
  lines.Append(code);
  return 1;
}

int CRunJScript::InitVar(JVariableArray& vars, CString assignments) {
  CStringArray parts;
  CStringOpr::SpliteStrToAry(assignments, L"||", parts);
  for (INT_PTR i = 0; i < parts.GetSize(); i++) {
    const CString part = parts[i];
    const int eq = part.Find(L'=');
    if (eq < 0) continue;
    const CString name = CStringOpr::TrimSpace(part.Left(eq));
    const CString value = CStringOpr::TrimSpace(part.Mid(eq + 1));
    for (INT_PTR k = 0; k < vars.GetSize(); k++)
      if (vars.ElementAt(k).m_sName == name) vars.ElementAt(k).SetValue(value);
  }
  return 1;
}
