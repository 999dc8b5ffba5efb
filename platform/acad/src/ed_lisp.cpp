// Queued LISP expressions: the host has no LISP, .NET or VBA; it evaluates
// the few forms a loader queues and records the loads instead of running them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <cwctype>
#include "dbimpl.h"
#include "edimpl.h"
#include "adscodes.h"
#include "winbase.h"
#include "zkwin.h"

namespace {
// Expressions wait here between ads_queueexpr, which appends them, and
// zkEdEvaluateQueuedExpressions, which takes the whole batch in order of arrival. Being local to
// the function, the queue is built on first use, so callers don't depend on static initialisation
// order.
std::deque<std::wstring>& queued() {
    static std::deque<std::wstring> q;
    return q;
}
std::vector<std::wstring>& journal() {
    static std::vector<std::wstring> j;
    return j;
}

// Open and Close carry no text. Text is a quoted string with its escapes resolved and Atom is a
// bare word, so "1" in quotes and 1 without them stay distinguishable, which SETVAR relies on.
struct Token {
    enum Kind { Open, Close, Text, Atom } kind;
    std::wstring text;
};

// LISP's reader for the forms here: lists, strings with backslash escapes, atoms.
bool tokenize(const std::wstring& s, std::vector<Token>& out, std::wstring& why) {
    for (size_t i = 0; i < s.size();) {
        wchar_t c = s[i];
        if (iswspace(c)) { ++i; continue; }
        if (c == L'(') { out.push_back({Token::Open, L""}); ++i; continue; }
        if (c == L')') { out.push_back({Token::Close, L""}); ++i; continue; }
        if (c == L'"') {
            std::wstring t;
            size_t k = i + 1;
            for (; k < s.size() && s[k] != L'"'; ++k) {
                if (s[k] != L'\\') { t += s[k]; continue; }
                // A backslash as the last character leaves k at the end of the input, so it is
                // reported below as an unterminated string.
                if (++k >= s.size()) break;
                wchar_t e = s[k];
                // An escape not listed here yields the character itself, so a doubled backslash
                // gives one backslash and \" gives a quote that doesn't end the string.
                t += e == L'n' ? L'\n' : e == L't' ? L'\t' : e == L'r' ? L'\r' : e == L'e' ? (wchar_t)27 : e;
            }
            if (k >= s.size()) { why = L"malformed string on input"; return false; }
            out.push_back({Token::Text, t});
            i = k + 1;
            continue;
        }
        // An atom has at least one character, since blanks, parentheses and quotes were dealt with
        // above. That also guarantees that the outer loop advances.
        size_t k = i;
        while (k < s.size() && !iswspace(s[k]) && s[k] != L'(' && s[k] != L')' && s[k] != L'"') ++k;
        out.push_back({Token::Atom, s.substr(i, k - i)});
        i = k;
    }
    return true;
}

std::wstring upper(std::wstring s) {
    for (auto& c : s) c = (wchar_t)towupper(c);
    return s;
}

// Prints and journals the failure but doesn't stop anything by itself: callers have to return
// after it.
void lispError(const std::wstring& why) {
    acutPrintf(L"\n; error: %ls", why.c_str());
    acedHostRecord(L"LISP error: " + why);
}

// One form: the function and its arguments (texts and atoms).
void evaluate(const std::vector<Token>& form) {
    if (form.empty() || form[0].kind != Token::Atom) { lispError(L"bad function"); return; }
    const std::wstring fn = upper(form[0].text);
    // Null stands both for a missing argument and for one that isn't a quoted string, so a single
    // test covers the two cases.
    auto textArg = [&](size_t i) -> const std::wstring* {
        return i < form.size() && form[i].kind == Token::Text ? &form[i].text : nullptr;
    };
    if (fn == L"LOAD") {
        const std::wstring* file = textArg(1);
        if (!file || form.size() > 3) { lispError(L"bad argument type"); return; }
        const DWORD attributes = GetFileAttributesW(file->c_str());
        // A directory has valid attributes too, so it needs its own test to be refused as a file
        // to load.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            lispError(L"LOAD failed: \"" + *file + L"\"");
            return;
        }
        acedHostRecord(L"LOAD " + *file);
        return;
    }
    // NETLOAD with a quoted file is the one command recorded; its leading _ and . marks are
    // dropped first, so "_.netload" becomes NETLOAD.
    if (fn == L"COMMAND") {
        const std::wstring* cmd = textArg(1);
        std::wstring name = cmd ? upper(*cmd) : L"";
        while (!name.empty() && (name[0] == L'_' || name[0] == L'.')) name.erase(0, 1);
        const std::wstring* file = textArg(2);
        if (name == L"NETLOAD" && file && form.size() == 3) {
            resbuf r{};
            // FILEDIA is recorded as it stands at this moment, so the journal shows what an
            // earlier SETVAR form left in effect; -1 means it couldn't be read.
            int dia = acedGetVar(L"FILEDIA", &r) == RTNORM ? r.resval.rint : -1;
            acedHostRecord(L"NETLOAD " + *file + L" FILEDIA=" + std::to_wstring(dia));
            return;
        }
        lispError(L"the host runs no command from LISP: " + (cmd ? *cmd : std::wstring(L"?")));
        return;
    }
    if (fn == L"SETVAR") {
        const std::wstring* name = textArg(1);
        if (!name || form.size() != 3 || form[2].kind == Token::Open) { lispError(L"bad argument type"); return; }
        resbuf v{};
        if (form[2].kind == Token::Text) {
            v.restype = RTSTR;
            // The value borrows the token's buffer, which lives as long as the form, and so
            // outlasts the acedSetVar call.
            v.resval.rstring = const_cast<ACHAR*>(form[2].text.c_str());
        } else {
            wchar_t* end = nullptr;
            long n = wcstol(form[2].text.c_str(), &end, 10);
            // The atom must be a decimal integer to its last character: 0 passes, while 1.5 stops
            // at the point and is refused.
            if (end && *end) { lispError(L"bad argument type"); return; }
            v.restype = RTSHORT;
            v.resval.rint = (short)n;
        }
        if (acedSetVar(name->c_str(), &v) != RTNORM) { lispError(L"bad argument value: " + *name); return; }
        acedHostRecord(L"SETVAR " + upper(*name) + L" " + form[2].text);
        return;
    }
    lispError(L"no function definition: " + fn);
}

// Top-level forms of one expression, in order; nested lists are refused.
void evaluateText(const std::wstring& text) {
    std::vector<Token> tokens;
    std::wstring why;
    if (!tokenize(text, tokens, why)) { lispError(why); return; }
    for (size_t i = 0; i < tokens.size();) {
        if (tokens[i].kind != Token::Open) { lispError(L"bad form"); return; }
        std::vector<Token> form;
        size_t k = i + 1;
        for (; k < tokens.size() && tokens[k].kind != Token::Close; ++k) {
            if (tokens[k].kind == Token::Open) { lispError(L"nested forms are not evaluated here"); return; }
            form.push_back(tokens[k]);
        }
        if (k >= tokens.size()) { lispError(L"malformed list on input"); return; }
        evaluate(form);
        i = k + 1;
    }
}
}  // namespace

int ads_queueexpr(const ACHAR* expr) {
    if (!expr) return RTERROR;
    queued().push_back(expr);
    return RTNORM;
}

// During an evaluation run this counts just the expressions queued since the run began, as the
// batch has been swapped out.
int acedHostQueuedExpressions() { return (int)queued().size(); }

int zkEdEvaluateQueuedExpressions() {
    int n = 0;
    // Expressions queued while these run wait for the next idle point.
    std::deque<std::wstring> now;
    now.swap(queued());
    // An expression is popped after its evaluation, because evaluateText works on a reference to
    // the front element. The count includes expressions that ended in an error.
    for (; !now.empty(); now.pop_front(), ++n) evaluateText(now.front());
    return n;
}

// The line goes to the in-memory journal first; the file named by ZK_HOST_JOURNAL is an optional
// copy. It is opened in append mode and closed for each line, so a line is handed over before the
// host goes on, and a failed open loses just the file copy.
void acedHostRecord(const std::wstring& line) {
    journal().push_back(line);
    const char* path = getenv("ZK_HOST_JOURNAL");
    if (!path || !*path) return;
    if (FILE* f = fopen(path, "a")) {
        std::string u = ZkToUtf8(line);
        fprintf(f, "%s\n", u.c_str());
        fclose(f);
    }
}
const std::vector<std::wstring>& acedHostJournal() { return journal(); }
// Empties the in-memory journal; lines already appended to the file remain.
void acedHostClearJournal() { journal().clear(); }
