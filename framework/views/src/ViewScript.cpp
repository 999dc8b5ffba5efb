/*
 * Edits a script's text in a Crystal Edit view and colours it as C/C++. The view owns one 8-bit
 * text buffer from constructor to destructor; the line functions work on it and convert to and
 * from wide strings. New text empties the buffer, sets it up again, adds the lines and puts the
 * caret at the start with the modified mark cleared. For painting, ParseLine takes the state the
 * line before left behind, marks where colours begin and asks the keyword and number tests about
 * each word it cuts out.
 */
#include "ViewScript.h"

#include <cstring>
#include <string>
#include <unordered_set>

#include "ScriptKeyWord.h"
#include "StringOpr.h"

namespace {

// The built-in C/C++ words, in their table order.
const wchar_t* const kCppKeywords[] = {
    L"__asm", L"enum", L"__multiple_inheritance", L"template", L"auto", L"__except", L"__single_inheritance",
    L"this", L"__based", L"explicit", L"__virtual_inheritance", L"thread", L"bool", L"extern", L"mutable",
    L"throw", L"break", L"false", L"naked", L"true", L"case", L"__fastcall", L"namespace", L"try", L"catch",
    L"__finally", L"new", L"__try", L"__cdecl", L"float", L"operator", L"typedef", L"char", L"for", L"private",
    L"typeid", L"class", L"friend", L"protected", L"typename", L"const", L"goto", L"public", L"union",
    L"const_cast", L"if", L"register", L"unsigned", L"continue", L"inline", L"reinterpret_cast", L"using",
    L"__declspec", L"__inline", L"return", L"uuid", L"default", L"int", L"short", L"__uuidof", L"delete",
    L"__int8", L"signed", L"virtual", L"dllexport", L"__int16", L"sizeof", L"void", L"dllimport", L"__int32",
    L"static", L"volatile", L"do", L"__int64", L"static_cast", L"wmain", L"double", L"__leave", L"__stdcall",
    L"while", L"dynamic_cast", L"long", L"struct", L"xalloc", L"else", L"main", L"switch", L"interface",
};

const std::unordered_set<std::string>& BuiltinWords() {
  static const std::unordered_set<std::string> words = [] {
    std::unordered_set<std::string> s;
    for (const wchar_t* w : kCppKeywords) s.insert(std::string(WCharToChar(CString(w)).GetString()));
    return s;
  }();
  return words;
}

// The help keywords in 8-bit form, made again when the records change.
struct HelpWords {
  const CScriptKeyArray* keys = nullptr;
  // No array has this size, so the first lookup fills the set.
  INT_PTR count = -1;
  std::unordered_set<std::string> words;
};

// The dot counts as part of a word, so 3.14 reaches IsCppNumber whole instead of as 3 and 14.
// Bytes from 0x80 up are turned away before isalnum sees them.
bool IsWordByte(unsigned char c) { return c < 0x80 && (std::isalnum(c) || c == '_' || c == '.'); }

}  // namespace

IMPLEMENT_DYNCREATE(CViewScript, CCrystalEditView)

CViewScript::CViewScript() : m_pScriptBuffer(new CCrystalTextBuffer) {}

CViewScript::~CViewScript() {
  if (m_pScriptBuffer) {
    m_pScriptBuffer->FreeAll();
    delete m_pScriptBuffer;
    m_pScriptBuffer = NULL;
  }
}

void CViewScript::Serialize(CArchive&) {}
BOOL CViewScript::PreCreateWindow(CREATESTRUCT& cs) { return CCrystalTextView::PreCreateWindow(cs); }
CCrystalTextBuffer* CViewScript::LocateTextBuffer() { return m_pScriptBuffer; }

void CViewScript::OnInitialUpdate() {
  CCrystalEditView::OnInitialUpdate();
  LOGFONT lf;
  std::memset(&lf, 0, sizeof(lf));
  lf.lfWeight = FW_NORMAL;
  wcscpy(lf.lfFaceName, L"Courier");
  SetFont(lf);
}

BOOL CViewScript::OnNewDocument() {
  m_pScriptBuffer->InitNew(CRLF_STYLE_DOS);
  return TRUE;
}

void CViewScript::DeleteContents() { m_pScriptBuffer->FreeAll(); }

BOOL CViewScript::OnOpenDocument(LPCTSTR lpszPathName) {
  return m_pScriptBuffer->LoadFromFile(lpszPathName, CRLF_STYLE_AUTOMATIC);
}

// The save's own result: a failed save must not look saved.
BOOL CViewScript::OnSaveDocument(LPCTSTR lpszPathName) {
  return m_pScriptBuffer->SaveToFile(lpszPathName, CRLF_STYLE_AUTOMATIC, TRUE);
}

// --- the text as lines ------------------------------------------------------------------------

int CViewScript::GetScript(CStringArray& lines) {
  lines.RemoveAll();
  const int n = m_pScriptBuffer->GetLineCount();
  for (int i = 0; i < n; ++i) {
    CStringA a(m_pScriptBuffer->GetLineChars(i), m_pScriptBuffer->GetLineLength(i));
    lines.Add(CharToWChar(a));
    // Reading a line out also takes its error mark off, so marks from an earlier run do not
    // outlast the next GetScript.
    if (m_pScriptBuffer->GetLineFlags(i) & LF_SCRIPT_ERROR) m_pScriptBuffer->SetLineFlag(i, LF_SCRIPT_ERROR, FALSE, FALSE);
  }
  return 1;
}

int CViewScript::SetScript(CStringArray& lines) {
  // InitNew expects an emptied buffer and leaves it with one empty line. That line takes the first
  // text through AppendLine and the rest are added at the end, so three lines give three and not
  // four.
  m_pScriptBuffer->FreeAll();
  m_pScriptBuffer->InitNew(CRLF_STYLE_DOS);
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    CStringA a = WCharToChar(lines[i]);
    if (i == 0)
      m_pScriptBuffer->AppendLine(0, a.GetString(), a.GetLength());
    else
      m_pScriptBuffer->InsertLine(a.GetString(), a.GetLength(), -1);
  }
  // The views hear of the new text once, so a long action opens in linear time.
  m_pScriptBuffer->UpdateViews(NULL, NULL, UPDATE_RESET, -1);
  ShowStart();
  return 1;
}

void CViewScript::ShowStart() {
  // The caret is moved only when the view shows this buffer and has a window; the modified mark is
  // cleared either way.
  if (GetTextBuffer() == m_pScriptBuffer && GetSafeHwnd()) {
    CPoint start(0, 0);
    SetAnchor(start);
    SetSelection(start, start);
    SetCursorPos(start);
    EnsureVisible(start);
  }
  m_pScriptBuffer->SetModified(FALSE);
  if (GetTextBuffer() == m_pScriptBuffer && GetSafeHwnd()) UpdateCaret();
}

CString CViewScript::GetString() {
  CString text;
  const int n = m_pScriptBuffer->GetLineCount();
  for (int i = 0; i < n; ++i) {
    CStringA a(m_pScriptBuffer->GetLineChars(i), m_pScriptBuffer->GetLineLength(i));
    text += CharToWChar(a);
    text += L"\r\n";
  }
  return text;
}

void CViewScript::SetString(CString text) {
  CStringArray lines;
  CStringOpr::SpliteStrToAry(text, L"\r\n", lines);
  SetScript(lines);
  m_pScriptBuffer->SetModified(FALSE);
}

// --- colouring --------------------------------------------------------------------------------

BOOL CViewScript::IsCppKeyword(const char* pszChars, int nLength) {
  if (!pszChars || nLength <= 0) return FALSE;
  const std::string word(pszChars, nLength);
  // A keyword matches with exactly its own bytes: the help keywords first,
  // then the built-in words.
  if (CScriptKeyArray* keys = GetKeyArray()) {
    static HelpWords help;
    // The set is static, so all views share it. It is filled again when the array's address or
    // size differs from the last one seen, which saves converting the list for each word.
    if (help.keys != keys || help.count != keys->GetSize()) {
      help.words.clear();
      for (INT_PTR i = 0; i < keys->GetSize(); ++i) {
        CStringA a = WCharToChar((*keys)[i].m_strKeyWord);
        help.words.insert(std::string(a.GetString(), a.GetLength()));
      }
      help.keys = keys;
      help.count = keys->GetSize();
    }
    if (help.words.count(word)) return TRUE;
  }
  return BuiltinWords().count(word) ? TRUE : FALSE;
}

BOOL CViewScript::IsCppNumber(const char* s, int n) {
  if (!s || n <= 0) return FALSE;
  // A hex number needs a digit after 0x: 0x1F passes, while 0x alone falls through to the decimal
  // test and fails on the x.
  if (n > 2 && s[0] == '0' && s[1] == 'x') {
    for (int i = 2; i < n; ++i) {
      unsigned char c = (unsigned char)s[i];
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return FALSE;
    }
    return TRUE;
  }
  if (!(s[0] >= '0' && s[0] <= '9')) return FALSE;
  // Characters are checked, not their order: 1e5 and 1.2.3 both count, 10L does not.
  for (int i = 1; i < n; ++i) {
    char c = s[i];
    if (!(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') return FALSE;
  }
  return TRUE;
}

// Returns the state for the next line: the cookie's flags say which comment, string, character or
// directive is open. With a null pBuf it works out that state alone; with a buffer it also appends
// colour blocks, each running from its position to the next block's.
DWORD CViewScript::ParseLine(DWORD dwCookie, int nLineIndex, TEXTBLOCK* pBuf, int& nActualItems) {
  const int nLength = GetLineLength(nLineIndex);
  if (nLength <= 0) return dwCookie & COOKIE_EXT_COMMENT;
  const char* p = GetLineChars(nLineIndex);

  auto block = [&](int pos, int colour) {
    if (!pBuf) return;
    // A block that starts before the last one is dropped. One at the same position is kept and
    // wins, as the earlier one then covers nothing. For int x the list is normal at 0, keyword at
    // 0, normal at 3.
    if (nActualItems == 0 || pBuf[nActualItems - 1].m_nCharPos <= pos) {
      pBuf[nActualItems].m_nCharPos = pos;
      pBuf[nActualItems].m_nColorIndex = colour;
      ++nActualItems;
    }
  };
  auto wordBlock = [&](int begin, int end) {
    if (IsCppKeyword(p + begin, end - begin))
      block(begin, COLORINDEX_KEYWORD);
    else if (IsCppNumber(p + begin, end - begin))
      block(begin, COLORINDEX_NUMBER);
  };

  // A # opens a directive only while nothing but blanks, or the tail of a comment begun on an
  // earlier line, came before it.
  BOOL bFirstChar = (dwCookie & ~COOKIE_EXT_COMMENT) == 0;
  BOOL bRedefineBlock = TRUE;
  BOOL bDecIndex = FALSE;
  int nIdentBegin = -1;
  for (int i = 0;; ++i) {
    if (bRedefineBlock) {
      // The end of a word is noticed at the character after it and acted on one round later, so
      // the new block starts at i - 1, that character.
      int pos = bDecIndex ? i - 1 : i;
      if (dwCookie & (COOKIE_COMMENT | COOKIE_EXT_COMMENT))
        block(pos, COLORINDEX_COMMENT);
      else if (dwCookie & (COOKIE_CHAR | COOKIE_STRING))
        block(pos, COLORINDEX_STRING);
      else if (dwCookie & COOKIE_PREPROCESSOR)
        block(pos, COLORINDEX_PREPROCESSOR);
      else
        block(pos, COLORINDEX_NORMALTEXT);
      bRedefineBlock = FALSE;
      bDecIndex = FALSE;
    }
    // The loop makes one round past the last character so a colour change pending from it is still
    // written; the break comes before p would be read there.
    if (i == nLength) break;
    const char c = p[i];
    if (dwCookie & COOKIE_COMMENT) {
      block(i, COLORINDEX_COMMENT);
      break;
    }
    if (dwCookie & COOKIE_STRING) {
      if (c == '"' && (i == 0 || p[i - 1] != '\\')) {
        dwCookie &= ~COOKIE_STRING;
        bRedefineBlock = TRUE;
      }
      continue;
    }
    if (dwCookie & COOKIE_CHAR) {
      if (c == '\'' && (i == 0 || p[i - 1] != '\\')) {
        dwCookie &= ~COOKIE_CHAR;
        bRedefineBlock = TRUE;
      }
      continue;
    }
    if (dwCookie & COOKIE_EXT_COMMENT) {
      if (i > 0 && c == '/' && p[i - 1] == '*') {
        dwCookie &= ~COOKIE_EXT_COMMENT;
        bRedefineBlock = TRUE;
      }
      continue;
    }
    if (i > 0 && c == '/' && p[i - 1] == '/') {
      block(i - 1, COLORINDEX_COMMENT);
      dwCookie |= COOKIE_COMMENT;
      break;
    }
    if (dwCookie & COOKIE_PREPROCESSOR) {
      // The directive flag stays set behind the comment, so its colour returns after the closing
      // mark.
      if (i > 0 && c == '*' && p[i - 1] == '/') {
        block(i - 1, COLORINDEX_COMMENT);
        dwCookie |= COOKIE_EXT_COMMENT;
      }
      continue;
    }
    if (c == '"') {
      block(i, COLORINDEX_STRING);
      dwCookie |= COOKIE_STRING;
      continue;
    }
    if (c == '\'') {
      block(i, COLORINDEX_STRING);
      dwCookie |= COOKIE_CHAR;
      continue;
    }
    if (i > 0 && c == '*' && p[i - 1] == '/') {
      block(i - 1, COLORINDEX_COMMENT);
      dwCookie |= COOKIE_EXT_COMMENT;
      continue;
    }
    if (bFirstChar) {
      if (c == '#') {
        block(i, COLORINDEX_PREPROCESSOR);
        dwCookie |= COOKIE_PREPROCESSOR;
        continue;
      }
      if (!std::isspace((unsigned char)c)) bFirstChar = FALSE;
    }
    if (!pBuf) continue;  // words only colour
    const unsigned char u = (unsigned char)c;
    // Bytes from 0x80 up neither open nor close a word; they join a word already open, so int
    // followed by such a byte is not coloured as int.
    if (IsWordByte(u)) {
      if (nIdentBegin == -1) nIdentBegin = i;
    } else if (u < 0x80) {
      if (nIdentBegin >= 0) {
        wordBlock(nIdentBegin, i);
        bRedefineBlock = TRUE;
        bDecIndex = TRUE;
        nIdentBegin = -1;
      }
    }
  }
  if (nIdentBegin >= 0) wordBlock(nIdentBegin, nLength);
  // Without a trailing backslash only an open block comment passes to the next line; with one, a
  // string, a // comment or a directive goes on as well.
  if (p[nLength - 1] != '\\') dwCookie &= COOKIE_EXT_COMMENT;
  return dwCookie;
}
