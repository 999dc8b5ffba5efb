/*
 * Keeps text in one std::wstring and hands it out as wide character pointers or as the string
 * itself. A null pointer counts as empty text when constructing, assigning, comparing or
 * appending. Character reads past the end give 0 and failed searches give -1, so callers test
 * values rather than catch exceptions. The pointers refer to the string's own buffer, so they hold
 * only until the object is changed or destroyed.
 */
#pragma once
// AcString: the text type of the ObjectARX layer (wide characters).
#include <string>
#include "adesk.h"

class ACAD_API AcString {
public:
    AcString() {}
    AcString(const ACHAR* s) : m_s(s ? s : L"") {}
    AcString(const std::wstring& s) : m_s(s) {}
    AcString(ACHAR c) : m_s(1, c) {}
    const ACHAR* kACharPtr() const { return m_s.c_str(); }
    const ACHAR* kwszPtr() const { return m_s.c_str(); }
    const ACHAR* constPtr() const { return m_s.c_str(); }
    operator const ACHAR*() const { return m_s.c_str(); }
    const std::wstring& str() const { return m_s; }
    unsigned length() const { return (unsigned)m_s.size(); }
    bool isEmpty() const { return m_s.empty(); }
    AcString& setEmpty() { m_s.clear(); return *this; }
    int compare(const ACHAR* s) const { return m_s.compare(s ? s : L""); }
    int compareNoCase(const ACHAR* s) const;
    bool operator==(const ACHAR* s) const { return compare(s) == 0; }
    bool operator!=(const ACHAR* s) const { return compare(s) != 0; }
    bool operator==(const AcString& s) const { return m_s == s.m_s; }
    bool operator!=(const AcString& s) const { return m_s != s.m_s; }
    bool operator<(const AcString& s) const { return m_s < s.m_s; }
    AcString& operator=(const ACHAR* s) { m_s = s ? s : L""; return *this; }
    AcString& operator+=(const AcString& s) { m_s += s.m_s; return *this; }
    AcString& operator+=(const ACHAR* s) { if (s) m_s += s; return *this; }
    AcString& operator+=(ACHAR c) { m_s += c; return *this; }
    AcString operator+(const AcString& s) const { return AcString(m_s + s.m_s); }
    ACHAR getAt(unsigned i) const { return i < m_s.size() ? m_s[i] : 0; }
    // A negative n takes everything to the end. The start is checked first because substr throws
    // when it lies past the end. With "abcd", mid(1, 2) gives "bc" and mid(4) gives empty text.
    AcString mid(unsigned start, int n = -1) const { return start >= m_s.size() ? AcString() : AcString(m_s.substr(start, n < 0 ? std::wstring::npos : (size_t)n)); }
    int find(ACHAR c) const { size_t p = m_s.find(c); return p == std::wstring::npos ? -1 : (int)p; }
    int find(const ACHAR* s) const { size_t p = m_s.find(s); return p == std::wstring::npos ? -1 : (int)p; }
    AcString& makeUpper();
    AcString& makeLower();
private:
    std::wstring m_s;
};
