// Keyword records, the reader of help pages and the help tip of the text
// view: the word at the caret looked up among the records.
#include "ScriptKeyWord.h"

#include <CPPToolTip.h>
#include <commctrl.h>

#include "CCrystalTextView.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "TextLayout.h"

// --- CFunctionHelp ---------------------------------------------------------------------------------
CFunctionHelp::CFunctionHelp() { Reset(); }
// Assignment does the copying; its Reset also gives m_nCurIndex a first value.
CFunctionHelp::CFunctionHelp(const CFunctionHelp& other) { *this = other; }
CFunctionHelp::~CFunctionHelp() {}

// The self check comes before Reset, which would otherwise empty the very record being copied.
// CStringArray has no assignment of its own, so the parameters go over through Copy.
CFunctionHelp& CFunctionHelp::operator=(const CFunctionHelp& other) {
  if (this == &other) return *this;
  Reset();
  m_strName = other.m_strName;
  m_arrParams.Copy(other.m_arrParams);
  m_nCurIndex = other.m_nCurIndex;
  m_strText = other.m_strText;
  return *this;
}

void CFunctionHelp::Reset() {
  m_strName.Empty();
  m_strText.Empty();
  m_arrParams.RemoveAll();
  // The same -1 that ShowToolTip hands down through CScriptKeyWord::GetString when it shows a
  // single record.
  m_nCurIndex = -1;
}

CString CFunctionHelp::GetString() { return L"<h4 align=right>Quennit 脚本帮助</h4>"; }

BOOL CFunctionHelp::IsFunction(const CString&, const CString&, CStringArray&) { return FALSE; }

// --- CScriptKeyWord --------------------------------------------------------------------------------
CScriptKeyWord::CScriptKeyWord() { Reset(); }
CScriptKeyWord::CScriptKeyWord(const CScriptKeyWord& other) { *this = other; }
CScriptKeyWord::~CScriptKeyWord() {}

CScriptKeyWord& CScriptKeyWord::operator=(const CScriptKeyWord& other) {
  if (this == &other) return *this;
  Reset();
  m_strKeyWord = other.m_strKeyWord;
  // CArray cannot be assigned, so it is sized first and each element then goes through
  // CFunctionHelp::operator=.
  m_arrFunctions.SetSize(other.m_arrFunctions.GetSize());
  for (INT_PTR i = 0; i < other.m_arrFunctions.GetSize(); i++) m_arrFunctions[i] = other.m_arrFunctions[i];
  m_strSecond = other.m_strSecond;
  m_strDescription = other.m_strDescription;
  return *this;
}

void CScriptKeyWord::Reset() {
  m_strKeyWord.Empty();
  m_strSecond.Empty();
  m_strDescription.Empty();
  m_arrFunctions.RemoveAll();
}

// Changes the record as well as reading it: nIndex is stored in each function entry before that
// entry is asked for its text.
CString CScriptKeyWord::GetString(int nIndex) {
  CString functions;
  for (INT_PTR i = 0; i < m_arrFunctions.GetSize(); i++) {
    m_arrFunctions[i].m_nCurIndex = nIndex;
    functions += m_arrFunctions[i].GetString();
  }
  CString text;
  text.Format(L"<h3>%s - %s</h3><br><hr color=blue>%s<br>%s", (LPCTSTR)m_strKeyWord, (LPCTSTR)m_strSecond,
              (LPCTSTR)functions, (LPCTSTR)m_strDescription);
  return text;
}

CString CScriptKeyWord::GetSimpleString() {
  CString text;
  text.Format(L"<b>%s</b> - %s<br><hr color=blue>", (LPCTSTR)m_strKeyWord, (LPCTSTR)m_strSecond);
  return text;
}

// --- the view's help ---------------------------------------------------------------------------------
namespace {
const int kImageWidth = 260, kImageHeight = 160, kImageRoom = 100;
const int kTipBelowCaret = 18;
}  // namespace

// Appends to the records already there and does not look for duplicates. It returns FALSE without
// an array or when the file cannot be read, but the kept colours are dropped before the file is
// opened, so a failed read costs them too.
BOOL CCrystalTextView::LoadKeyFile(CString path) {
  if (!m_pKeyArray) return FALSE;
  // New keywords may colour a kept line otherwise.
  if (m_pLayouts) m_pLayouts->colours.clear();
  CStringArray lines;
  if (!CStringOpr::LoadTextFile(lines, path)) return FALSE;
  // Records sit between rule lines: keyword, second text, description lines.
  // The part after the last rule is not a record.
  int nState = 0;
  CScriptKeyWord word;
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    const CString& line = lines[i];
    // A rule closes the record before it and opens the next. Lines "<hr>", "FOO", "bar", "one",
    // "two", "<hr>" add FOO with second text bar and description "one<br>two". Two rules in a row
    // add an empty record, which ShowToolTip passes over because its keyword is shorter than the
    // word. Find is case sensitive, so "<HR" does not count as a rule.
    if (line.Find(L"<hr") >= 0) {
      if (nState > 0) m_pKeyArray->Add(word);
      word.Reset();
      nState = 1;
      continue;
    }
    switch (nState) {
      case 1:
        word.m_strKeyWord = line;
        nState = 2;
        break;
      case 2:
        word.m_strSecond = line;
        nState = 3;
        break;
      // The state stays at 3 until the next rule, so a description may have any number of lines.
      case 3: {
        CStringArray params;
        CFunctionHelp::IsFunction(word.m_strKeyWord, line, params);
        if (!word.m_strDescription.IsEmpty()) word.m_strDescription += L"<br>";
        word.m_strDescription += line;
        break;
      }
      // State 0: text ahead of the first rule is skipped.
      default:
        break;
    }
  }
  return TRUE;
}

void CCrystalTextView::LoadHelpFolder(const CString& folder) {
  if (!m_pToolTip || !m_pKeyArray) return;
  CStringArray pictures;
  CStringOpr::getFilesInFolder(folder, pictures, 1, L"*.bmp");
  for (INT_PTR i = 0; i < pictures.GetSize(); i++) {
    if (!CStringOpr::FindFile(pictures[i])) continue;
    // The loop owns this bitmap and deletes it at the end of the round; ImageList_Add copies the
    // pixels, so the list does not need it afterwards.
    HBITMAP hBitmap = (HBITMAP)::LoadImageW(NULL, pictures[i], IMAGE_BITMAP, 0, 0,
                                            LR_LOADFROMFILE | LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
    if (!hBitmap) continue;
    // The first picture makes the list; without it the others have nowhere to go.
    if (i == 0)
      m_pToolTip->SetImageList(hBitmap, kImageWidth, kImageHeight, kImageRoom, RGB(255, 255, 255));
    else
      ::ImageList_Add(m_pToolTip->GetImageList(), hBitmap, NULL);
    ::DeleteObject(hBitmap);
  }
  CStringArray pages;
  CStringOpr::getFilesInFolder(folder, pages, 1, L"*.html");
  // The result is not looked at: a page that cannot be read is passed over and the others still
  // load.
  for (INT_PTR i = 0; i < pages.GetSize(); i++) LoadKeyFile(pages[i]);
}

// Collects the records whose keyword begins with the word. One hit shows its full text, several
// show a short entry each, and an empty word or no hit takes the tip away.
void CCrystalTextView::ShowToolTip() {
  if (!m_pKeyArray || !m_pToolTip) return;
  CString word = GetSelectionWord(TRUE, FALSE);
  if (word.IsEmpty()) {
    HideToolTip();
    return;
  }
  word.MakeUpper();
  int nWord = word.GetLength();
  CArray<int, int> hits;
  for (INT_PTR i = 0; i < m_pKeyArray->GetSize(); i++) {
    const CString& keyword = m_pKeyArray->ElementAt(i).m_strKeyWord;
    if (keyword.GetLength() < nWord) continue;
    // Compared upper-cased; the keyword may be longer than the word.
    bool prefix = true;
    for (int k = 0; k < nWord && prefix; k++) prefix = towupper(keyword[k]) == (wint_t)word[k];
    if (!prefix) continue;
    // Equal length after a matching prefix means the whole keyword matches, so the longer
    // candidates are dropped. For the word IN, the records INPUT and In leave just In. The search
    // stops here, so of two equal keywords the one loaded first is shown.
    if (keyword.GetLength() == nWord) {
      hits.RemoveAll();
      hits.Add((int)i);
      break;
    }
    hits.Add((int)i);
  }
  if (hits.GetSize() == 0) {
    HideToolTip();
    return;
  }
  CString html;
  if (hits.GetSize() == 1) {
    html = m_pKeyArray->ElementAt(hits[0]).GetString(-1);
  } else {
    for (INT_PTR i = 0; i < hits.GetSize(); i++) {
      if (i) html += L"<br>";
      html += m_pKeyArray->ElementAt(hits[i]).GetSimpleString();
    }
  }
  // The caret's text position becomes client pixels and is then moved down, so the tip does not
  // start on top of the caret.
  CPoint pt = TextToClient(m_ptCursorPos);
  pt.y += kTipBelowCaret;
  m_pToolTip->SetDirection(PPTOOLTIP_RIGHT_BOTTOM);
  m_pToolTip->ShowHelpTooltip(&pt, html);
}

void CCrystalTextView::HideToolTip() {
  if (m_pToolTip) m_pToolTip->HideTooltip();
}
