// The command line's print formats follow MFC: in a wide format %s and %c
// take wide text (%hs, %hc, %S, %C narrow), unlike glibc's wide printf.
#include <cwchar>
#include <cwctype>
#include <string>

std::wstring zkEdWideFormat(const wchar_t* f) {
    std::wstring out;
    for (const wchar_t* p = f; *p; ++p) {
        out += *p;
        if (*p != L'%') continue;
        if (p[1] == L'%') { out += *++p; continue; }
        // Flags, width, precision and size, then the conversion.
        ++p;
        while (*p && wcschr(L"-+ #0123456789.*", *p)) out += *p++;
        bool narrow = false, wide = false;
        while (*p && wcschr(L"hlLqjztIw", *p)) {
            if (*p == L'h') narrow = true;
            if (*p == L'l' || *p == L'w') wide = true;
            if (*p == L'I') {   // I64/I32 of MSVC
                if (p[1] == L'6' && p[2] == L'4') { out += L"ll"; p += 3; continue; }
                if (p[1] == L'3' && p[2] == L'2') { p += 3; continue; }
            }
            out += *p++;
        }
        if (!*p) break;
        if ((*p == L'S' || *p == L'C') && !narrow && !wide) {
            // MSVC's %S and %C in a wide format take narrow text.
            out += (wchar_t)towlower(*p);
            continue;
        }
        if ((*p == L's' || *p == L'c') && !narrow && !wide) {
            out += L'l';
        } else if ((*p == L's' || *p == L'c') && narrow) {
            // %hs: glibc's plain %s is narrow; drop the h.
            if (!out.empty() && out.back() == L'h') out.pop_back();
        }
        out += *p;
    }
    return out;
}
