// Text helpers of CStringOpr: trimming, cutting and joining list texts,
// searching, character classes, counts, wildcard matching.
#include "StringOpr.h"

#include <rpc.h>

#include <cctype>

#include "IntArray.h"

CStringOpr::CStringOpr() {}
CStringOpr::CStringOpr(const CStringOpr&) {}
CStringOpr& CStringOpr::operator=(const CStringOpr&) { return *this; }
CStringOpr::~CStringOpr() {}

// removeInner takes out blanks and tabs inside the text, but line breaks there stay.
CString CStringOpr::TrimSpace(CString text, int removeInner) {
  text.Trim(L" \t\r\n");
  if (removeInner) {
    text.Remove(L' ');
    text.Remove(L'\t');
  }
  return text;
}

// Cuts at the first separator: "a,b,c" with "," returns "a" and sets rest to "b,c". Without a
// separator the whole text comes back and rest is empty. As text is a copy, rest may point to the
// caller's own source string.
CString CStringOpr::SpliteString(CString text, CString separator, CString* rest) {
  if (rest) rest->Empty();
  if (separator.IsEmpty()) return text;
  int p = text.Find(separator);
  if (p < 0) return text;
  if (rest) *rest = text.Mid(p + separator.GetLength());
  return text.Left(p);
}

int CStringOpr::SpliteStrToAry(CString text, CString separator, CStringArray& ars) {
  // This return comes before RemoveAll, so an empty text leaves the caller's array as it was.
  if (text.IsEmpty()) return 0;
  ars.RemoveAll();
  if (separator.IsEmpty()) {
    ars.Add(text);
    return 1;
  }
  const int sepLen = separator.GetLength();
  int start = 0;
  int p = text.Find(separator, start);
  while (p >= 0) {
    ars.Add(text.Mid(start, p - start));
    start = p + sepLen;
    p = text.Find(separator, start);
  }
  // A text that ends in the separator gets a last empty element: "a,b," gives "a", "b" and "".
  if (start < text.GetLength())
    ars.Add(text.Mid(start));
  else
    ars.Add(CString());
  return 1;
}

// Cuts pieces of width characters, the last one taking what remains: "abcde" by 2 gives "ab",
// "cd", "e". Unlike the separator form, it appends to ars without clearing it.
int CStringOpr::SpliteStrToAry(CString text, int width, CStringArray& ars) {
  if (width < 1) {
    ars.Add(text);
    return 0;
  }
  while (text.GetLength() > width) {
    ars.Add(text.Left(width));
    text = text.Mid(width);
  }
  ars.Add(text);
  return 1;
}

CString CStringOpr::MergeAryToStr(const CStringArray& ars, CString separator, int keepEmpty) {
  CString result;
  const INT_PTR n = ars.GetSize();
  for (INT_PTR i = 0; i < n; i++) {
    const CString& item = ars.GetAt(i);
    if (!keepEmpty && item.IsEmpty()) continue;
    result += item;
    if (i != n - 1) result += separator;
  }
  // Skipped empty items at the end leave a separator behind: "a", "" gives "a," before this trim.
  // TrimRight treats separator as a set of characters, not as one unit.
  if (!keepEmpty && !separator.IsEmpty()) result.TrimRight(separator);
  return result;
}

int CStringOpr::FindArs(const CStringArray& ars, CString text, int matchCase) {
  if (!matchCase) text.MakeLower();
  for (INT_PTR i = 0; i < ars.GetSize(); i++) {
    if (matchCase) {
      if (ars.GetAt(i) == text) return static_cast<int>(i);
    } else {
      CString item = ars.GetAt(i);
      item.MakeLower();
      if (item == text) return static_cast<int>(i);
    }
  }
  return -1;
}

int CStringOpr::IsSame(const CStringArray& a, const CStringArray& b) {
  if (a.GetSize() != b.GetSize()) return 0;
  for (INT_PTR i = 0; i < a.GetSize(); i++)
    if (a.GetAt(i) != b.GetAt(i)) return 0;
  return 1;
}

namespace {
// Class of one byte of ANSI text, as the C runtime classifies a signed char:
// bytes from 0x80 up are none of digit, letter or punctuation.
int ByteClass(unsigned char c) {
  if (c >= 0x80) return 3;
  if (std::isdigit(c) || c == '.') return 0;
  if (std::isalpha(c)) return 1;
  if (std::ispunct(c)) return 2;
  return 3;
}
}  // namespace

// Cuts the text into runs of one class and fills parts and classes in step: "ab12" gives "ab",
// "12" with classes 1, 0. A dot counts as class 0, so "3.5" stays one run.
int CStringOpr::SpliteByType(CString text, CStringArray& parts, CIntArray& classes) {
  const CStringA ansi = WCharToChar(text);
  const int n = ansi.GetLength();
  const char* s = ansi.GetString();
  CString run;
  int runClass = -1;
  for (int i = 0; i < n;) {
    const int cls = ByteClass(static_cast<unsigned char>(s[i]));
    CString unit;
    if (cls == 3) {
      const int len = (i + 1 < n) ? 2 : 1;
      unit = CharToWChar(CStringA(s + i, len));
      i += len;
    } else {
      unit = CString(static_cast<wchar_t>(static_cast<unsigned char>(s[i])));
      i++;
    }
    if (runClass >= 0 && cls != runClass) {
      parts.Add(run);
      classes.Add(runClass);
      run.Empty();
    }
    runClass = cls;
    run += unit;
  }
  // The loop stores a run only when the class changes, so the last one is added here.
  if (n > 0) {
    parts.Add(run);
    classes.Add(runClass);
  }
  return 1;
}

int CStringOpr::GetWordCount(CString text) {
  // Characters of the ANSI form: a lead byte and its trail byte are one.
  const CStringA ansi = WCharToChar(text);
  const int n = ansi.GetLength();
  int count = 0;
  for (int i = 0; i < n; count++)
    i += (IsDBCSLeadByte(static_cast<BYTE>(ansi[i])) && i + 1 < n) ? 2 : 1;
  return count;
}

// Counts bytes of the ANSI form, so a character the code page stores in two bytes counts twice.
int CStringOpr::GetStringLength(CString text) { return WCharToChar(text).GetLength(); }

CString CStringOpr::GetStringByLength(CString text, int width) {
  if (width < 0) return text;
  return text.Left(width / 2);
}

int CStringOpr::Find_Sub_Str(const wchar_t* pattern, const wchar_t* text) {
  if (!text || !*text || !pattern) return -1;
  // An empty pattern agrees at once, at the start.
  if (!*pattern) return 0;
  int t = 0, p = 0, start = 0;
  while (text[t]) {
    if (text[t] == pattern[p]) {
      // start remembers where the current attempt began: "cd" in "abcd" returns 2.
      if (p == 0) start = t;
      t++;
      p++;
      if (!pattern[p]) return start;
    } else {
      // Never step back in the text: go on after the differing character.
      t++;
      p = 0;
    }
  }
  return -1;
}

// The whole text must match. '*' takes any run of allowed characters, '?' takes one, and '^' makes
// the next pattern character optional; an empty allowed admits every character. Literal matches
// need not be in allowed. With "a^bc" and "ac", the 'c' differs from the optional 'b', which is
// skipped, and then 'c' matches.
int CStringOpr::WildMatch(CString pattern, CString text, CString allowed) {
  const int pl = pattern.GetLength(), tl = text.GetLength();
  int p = 0, t = 0;
  bool star = false, optional = false;
  while (t < tl) {
    if (p >= pl) return 0;
    const wchar_t pc = pattern[p];
    if (pc == L'*') {
      p++;
      if (p >= pl) {
        if (allowed.IsEmpty()) return 1;
        for (; t < tl; t++)
          if (allowed.Find(text[t]) < 0) return 0;
        return 1;
      }
      star = true;
      optional = false;
      continue;
    }
    if (pc == L'^') {
      p++;
      optional = true;
      continue;
    }
    const bool isAllowed = allowed.IsEmpty() || allowed.Find(text[t]) >= 0;
    if (pc == text[t]) {
      // A literal match ends the star's reach; the match does not return to it later. A '?' leaves
      // star set.
      star = false;
      t++;
      p++;
      optional = false;
    } else if (pc == L'?' && isAllowed) {
      t++;
      p++;
      optional = false;
    } else if (optional && (!star || !isAllowed)) {
      // After a star, the optional character is skipped only when the star cannot take the text's
      // character.
      p++;
      optional = false;
    } else if (star && isAllowed) {
      t++;
    } else {
      return 0;
    }
  }
  // The text is used up, so the rest of the pattern must be able to match nothing: stars and
  // optional characters are passed over. optional can still be set from the loop above, as with
  // "*^b" and "x".
  for (;;) {
    if (p < pl && pattern[p] == L'^') {
      optional = true;
      p++;
    }
    if (p < pl && pattern[p] == L'*') {
      p++;
      optional = false;
    } else if (optional) {
      p++;
      optional = false;
    } else {
      return p >= pl ? 1 : 0;
    }
  }
}

int CStringOpr::IsRtf(CString text) {
  // The prefix alone is five characters long and does not count as RTF; something must follow it.
  if (text.GetLength() <= 5) return 0;
  return text.Left(5).CompareNoCase(L"{\\rtf") == 0 ? 1 : 0;
}

CString CStringOpr::GetGUID() {
  UUID id;
  if (UuidCreate(&id) != RPC_S_OK) return CString();
  RPC_WSTR text = NULL;
  if (UuidToStringW(&id, &text) != RPC_S_OK || !text) return CString();
  // The text is copied before RpcStringFreeW releases the RPC runtime's buffer.
  CString s(reinterpret_cast<const wchar_t*>(text));
  RpcStringFreeW(&text);
  return s;
}

static const char kHexDigits[] = "0123456789ABCDEF";

CString CStringOpr::Char2Hex(char byte) {
  char out[3];
  // The cast keeps the table index in range where char is signed: -1 becomes 0xFF and gives "FF".
  Char2Hex(static_cast<unsigned char>(byte), out);
  return CString(out);
}

// out3 must have room for three chars, two digits and the NUL.
void CStringOpr::Char2Hex(unsigned char byte, char* out3) {
  out3[0] = kHexDigits[byte >> 4];
  out3[1] = kHexDigits[byte & 0x0F];
  out3[2] = 0;
}

CString CharToWChar(const CStringA& text) {
  const int n = text.GetLength();
  if (n == 0) return CString();
  // A byte gives at most one character, so one pass into a buffer of the
  // byte count is enough.
  CString out;
  wchar_t* buf = out.GetBuffer(n);
  const int got = MultiByteToWideChar(CP_ACP, 0, text.GetString(), n, buf, n);
  out.ReleaseBuffer(got > 0 ? got : 0);
  return out;
}

CStringA WCharToChar(const CString& text) {
  const int n = text.GetLength();
  if (n == 0) return CStringA();
  // One character may need several bytes, so the first call measures and the second converts. n is
  // passed explicitly, so no terminating NUL is counted.
  const int need = WideCharToMultiByte(CP_ACP, 0, text.GetString(), n, NULL, 0, NULL, NULL);
  if (need <= 0) return CStringA();
  CStringA out;
  char* buf = out.GetBuffer(need);
  const int got = WideCharToMultiByte(CP_ACP, 0, text.GetString(), n, buf, need, NULL, NULL);
  out.ReleaseBuffer(got > 0 ? got : 0);
  return out;
}
