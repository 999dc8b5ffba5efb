// Typed input and the prompts that read it.
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <deque>
#include <vector>
#include "dbimpl.h"
#include "edimpl.h"
#include "edvars.h"

namespace {
std::function<bool(std::wstring&)> g_reader;
// An entry not yet answered in full: a line's answers are taken from it in
// place, so a line of many answers is read in one pass instead of being
// copied again for every answer.
struct PendingLine {
    ZkEdInput in;
    size_t from = 0;       // where the next answer starts
    bool queued = false;   // put in front from the main window's queue, not looked at yet
};
std::deque<PendingLine> g_pending;
bool g_ended = false;
bool g_lastQuiet = false;   // the last answer came from a quiet entry
ZkEdEcho g_echo = ZkEdEcho::None;
int g_initFlags = 0;
std::vector<std::wstring> g_keywords;
std::wstring g_lastInput;
bool g_textPrompt = false;   // a text prompt takes "'…" as text, not as a command
ads_point g_lastPoint = {0, 0, 0};
const double kPi = 3.14159265358979323846;

std::wstring trimRight(std::wstring s) {
    while (!s.empty() && (s.back() == L'\r' || s.back() == L'\n' || s.back() == L' ' || s.back() == L'\t')) s.pop_back();
    return s;
}
std::wstring upper(std::wstring s) {
    for (auto& c : s) c = (wchar_t)towupper(c);
    return s;
}

// The entry the next answer comes from, read from the input when none waits.
// A reader gives a line, or puts the main window's queued entries in front
// (acedHostIdle) and gives none of them: they come as they were queued.
PendingLine* frontLine() {
    if (g_pending.empty()) {
        if (!g_reader) return nullptr;
        zkEdPromptWaits();
        std::wstring l;
        g_lastQuiet = false;   // the reader's own input is typed; a queued line says what it was
        if (!g_reader(l)) return nullptr;
        if (!g_pending.empty() && g_pending.front().queued) {
            // Queued lines end at their last character, as the reader's own do:
            // a blank left at the end would be an Enter, and at the command
            // prompt an Enter runs the last command again.
            for (PendingLine& q : g_pending) {
                if (!q.queued) break;
                q.queued = false;
                if (!q.in.isPoint) q.in.text = trimRight(std::move(q.in.text));
            }
        } else {
            // In front: the reader may have put lines of its own (queued input)
            // behind the one it gave.
            ZkEdInput in;
            in.text = trimRight(std::move(l));
            in.quiet = g_lastQuiet;
            g_pending.push_front({std::move(in), 0});
        }
    }
    g_lastQuiet = g_pending.front().in.quiet;
    return &g_pending.front();
}

// Takes text[from, end) of the front entry as the answer, whose text is
// given: the entry itself when the answer is all of it (a point stays a
// point), else a text. A blank after the answer acts as Enter, so what
// follows (even nothing) is the next answer.
ZkEdInput take(PendingLine& p, size_t end, std::wstring text) {
    ZkEdInput answer;
    if (end < p.in.text.size()) {
        p.from = p.in.text[end] == L' ' ? end + 1 : end;
        answer.quiet = p.in.quiet;
        answer.text = std::move(text);
        return answer;
    }
    if (p.in.isPoint && text == p.in.text) {
        answer = std::move(p.in);
    } else {
        answer.quiet = p.in.quiet;
        answer.text = std::move(text);
    }
    g_pending.pop_front();
    return answer;
}

// What the command line echoes of an answer: a point as the pane shows it.
const std::wstring& echoOf(const ZkEdInput& answer) {
    return answer.isPoint && !answer.shown.empty() ? answer.shown : answer.text;
}
}  // namespace

void acedSetInputReader(std::function<bool(std::wstring&)> reader) {
    g_reader = std::move(reader);
    g_pending.clear();
    g_ended = false;
}
bool& zkEdInputEnded() { return g_ended; }
double* zkEdLastPoint() { return g_lastPoint; }
void zkEdPushFront(const ZkEdInput& input) { g_pending.push_front({input, 0}); }
void zkEdPushFront(const std::wstring& text, bool quiet) {
    ZkEdInput in;
    in.text = text;
    in.quiet = quiet;
    zkEdPushFront(in);
}
void zkEdFeedInput(std::vector<ZkEdInput>& entries) {
    for (size_t i = entries.size(); i-- > 0;) g_pending.push_front({std::move(entries[i]), 0, true});
}
void zkEdPutBack(const ZkEdInput& answer) { zkEdPushFront(answer); }
bool zkEdAnswerQuiet() { return g_lastQuiet; }
bool zkEdQuietInputWaits() { return !g_pending.empty() && g_pending.front().in.quiet; }
ZkEdEcho zkEdEchoing() { return g_echo; }

void acedHostEcho(const ACHAR* text) {
    g_echo = g_lastQuiet ? ZkEdEcho::Quiet : ZkEdEcho::Typed;
    acutPrintf(L"%ls", text ? text : L"");
    g_echo = ZkEdEcho::None;
}

bool zkEdReadEntry(ZkEdInput& entry) {
    PendingLine* p = frontLine();
    if (!p) return false;
    std::wstring rest = p->from == 0 ? p->in.text : p->in.text.substr(p->from);
    entry = take(*p, p->in.text.size(), std::move(rest));
    return true;
}

bool acedReadInputLine(std::wstring& line) {
    ZkEdInput entry;
    if (!zkEdReadEntry(entry)) return false;
    line = std::move(entry.text);
    return true;
}

size_t zkEdReadQuoted(const std::wstring& line, size_t from, std::wstring& text) {
    text.clear();
    size_t i = from + 1;
    for (; i < line.size(); ++i) {
        if (line[i] == L'"') {
            if (i + 1 < line.size() && line[i + 1] == L'"') { text += L'"'; ++i; continue; }
            return i + 1;
        }
        text += line[i];
    }
    return i;
}

bool acedReadCommandInput(std::wstring& answer) {
    PendingLine* p = frontLine();
    if (!p) return false;
    const std::wstring& t = p->in.text;
    size_t end;
    if (p->from < t.size() && t[p->from] == L'"') {
        // A quoted name keeps its blanks; it is echoed and run as typed.
        std::wstring unused;
        end = zkEdReadQuoted(t, p->from, unused);
        answer = take(*p, end, t.substr(p->from, end - p->from)).text;
        return true;
    }
    end = t.find(L' ', p->from);
    if (end == std::wstring::npos) end = t.size();
    // The host's own answers take their arguments along.
    const std::wstring word = upper(t.substr(p->from, end - p->from));
    if (word == L"DBLCLICK" || word == L"HOVER" || word == L"KEY") return acedReadInputLine(answer);
    answer = take(*p, end, t.substr(p->from, end - p->from)).text;
    return true;
}

bool zkEdNextAnswer(ZkEdInput& answer, bool wholeLine) {
    if (wholeLine) return zkEdReadEntry(answer);
    PendingLine* p = frontLine();
    if (!p) return false;
    const std::wstring& line = p->in.text;
    std::wstring text;
    size_t end;
    if (p->from < line.size() && line[p->from] == L'"') {
        end = zkEdReadQuoted(line, p->from, text);
    } else {
        end = line.find(L' ', p->from);
        if (end == std::wstring::npos) end = line.size();
        text = line.substr(p->from, end - p->from);
    }
    answer = take(*p, end, std::move(text));
    return true;
}

bool zkEdPointOf(const ZkEdInput& answer, ads_point p) {
    if (!answer.isPoint) return zkEdParsePoint(answer.text, p);
    for (int i = 0; i < 3; ++i) p[i] = answer.point[i];
    return true;
}

int acedInitGet(int val, const ACHAR* kwl) {
    g_initFlags = val;
    g_keywords.clear();
    std::wstring w;
    for (const ACHAR* p = kwl ? kwl : L""; ; ++p) {
        if (*p == 0 || *p == L' ' || *p == L',' || *p == L'\t') {
            if (!w.empty()) {
                size_t u = w.find(L'_');   // "Local_Global": the local keyword is what is typed
                g_keywords.push_back(u == std::wstring::npos ? w : w.substr(0, u));
            }
            w.clear();
            if (*p == 0) break;
        } else {
            w += *p;
        }
    }
    return RTNORM;
}

int acedGetInput(ACHAR* str, size_t bufLen) {
    if (!str || bufLen == 0) return RTERROR;
    size_t n = std::min(g_lastInput.size(), bufLen - 1);
    wmemcpy(str, g_lastInput.c_str(), n);
    str[n] = 0;
    return n < g_lastInput.size() ? RTINPUTTRUNCATED : RTNORM;
}

namespace {
// The keyword an answer stands for: the whole keyword or its capitalised
// abbreviation (at least the leading capitals), compared without case.
bool matchKeyword(const std::wstring& answer, std::wstring& keyword) {
    if (answer.empty()) return false;
    std::wstring ua = upper(answer);
    for (const auto& k : g_keywords) {
        std::wstring uk = upper(k);
        if (ua == uk) { keyword = k; return true; }
        size_t need = 0;
        while (need < k.size() && iswupper(k[need])) ++need;
        if (need == 0 || need == k.size()) continue;   // no abbreviation marked
        if (ua.size() >= need && ua.size() <= uk.size() && uk.compare(0, ua.size(), ua) == 0) { keyword = k; return true; }
    }
    return false;
}

bool parseReal(const std::wstring& s, double& v) {
    if (s.empty()) return false;
    wchar_t* end = nullptr;
    v = wcstod(s.c_str(), &end);
    return end && *end == 0 && std::isfinite(v);
}

bool parsePoint(const std::wstring& s, ads_point p) {
    std::wstring t = s;
    bool rel = false;
    if (!t.empty() && t[0] == L'@') { rel = true; t.erase(0, 1); }
    double v[3] = {0, 0, 0};
    size_t lt = t.find(L'<');
    if (lt != std::wstring::npos) {
        // Polar: "dist<angle" from the origin, "@dist<angle" from the last point; degrees.
        double dist = 0, ang = 0;
        if (!parseReal(t.substr(0, lt), dist) || !parseReal(t.substr(lt + 1), ang)) return false;
        ang = ang * kPi / 180.0;
        v[0] = dist * std::cos(ang);
        v[1] = dist * std::sin(ang);
    } else if (t.empty()) {
        if (!rel) return false;
    } else if (!zkEdParseCoords(t, v)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) p[i] = rel ? g_lastPoint[i] + v[i] : v[i];
    return true;
}

}  // namespace

std::vector<std::wstring> zkEdSplit(const std::wstring& t, wchar_t sep) {
    std::vector<std::wstring> parts;
    size_t a = 0;
    for (;;) {
        size_t c = t.find(sep, a);
        parts.push_back(t.substr(a, c == std::wstring::npos ? std::wstring::npos : c - a));
        if (c == std::wstring::npos) break;
        a = c + 1;
    }
    return parts;
}

bool zkEdParseCoords(const std::wstring& t, double v[3]) {
    std::vector<std::wstring> parts = zkEdSplit(t, L',');
    if (parts.size() < 2 || parts.size() > 3) return false;
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parseReal(parts[i], v[i])) return false;
    return true;
}

bool zkEdParsePoint(const std::wstring& text, ads_point p) { return parsePoint(text, p); }

namespace {
// "'NAME": runs a command that may run inside another; false when the answer
// names none (it is then an ordinary answer).
bool runTransparent(const std::wstring& answer) {
    if (answer.size() < 2 || answer[0] != L'\'') return false;
    std::wstring name = answer.substr(1);
    AcEdCommand* cmd = acedRegCmds->lookupCmd(name.c_str());
    if (!cmd) {
        acutPrintf(L"\nUnknown command \"%ls\".", zkEdEcho(upper(name)).c_str());
        return true;
    }
    if (!(cmd->commandFlags() & ACRX_CMD_TRANSPARENT)) {
        acutPrintf(L"\n** That command may not be invoked transparently **");
        return true;
    }
    // The prompt's own settings wait while the command runs its prompts.
    int flags = g_initFlags;
    std::vector<std::wstring> keywords = g_keywords;
    g_initFlags = 0;
    g_keywords.clear();
    acedRunCommandLine(cmd->globalName());
    g_initFlags = flags;
    g_keywords = keywords;
    const auto& active = zkEdActiveCommands();
    if (!active.empty()) acutPrintf(L"\nResuming %ls command.", active.back().c_str());
    return true;
}

// One round of a prompt: prints it, reads the answer. Gives RTNORM with the
// answer, RTNONE (empty, allowed), RTCAN, or RTKWORD (keyword matched).
int readAnswer(const ACHAR* prompt, ZkEdInput& entry, bool wholeLine, int flags) {
    if (prompt && *prompt) acutPrintf(L"%ls", prompt);
    const std::wstring& answer = entry.text;
    for (;;) {
        if (!zkEdNextAnswer(entry, wholeLine)) {
            g_ended = true;
            acutPrintf(L"\n*Cancel*");
            return RTCAN;
        }
        // A cancel is no answer to show: the prompt ends with "*Cancel*".
        if (upper(answer) != L"ESC") acedHostEcho(echoOf(entry).c_str());
        if (!wholeLine && !g_textPrompt && runTransparent(answer)) {
            if (g_ended) {
                acutPrintf(L"\n*Cancel*");
                return RTCAN;
            }
            if (prompt && *prompt) acutPrintf(L"%ls", prompt);
            continue;
        }
        if (upper(answer) == L"ESC") {
            zkEdCancelSeen() = true;   // the running command ends cancelled
            acutPrintf(L"\n*Cancel*");
            return RTCAN;
        }
        if (answer.empty()) {
            if (flags & RSG_NONULL) {
                acutPrintf(L"\nA value is required.");
                if (prompt && *prompt) acutPrintf(L"%ls", prompt);
                continue;
            }
            return RTNONE;
        }
        std::wstring kw;
        if (matchKeyword(answer, kw)) {
            g_lastInput = kw;
            return RTKWORD;
        }
        return RTNORM;
    }
}

// Runs a prompt: parse gives 1 (accepted), 0 (re-prompt after its message).
// It is handed the answer as it came: a point value, or a text.
template <class Parse>
int prompt(const ACHAR* text, bool wholeLine, Parse parse) {
    int flags = g_initFlags;
    g_initFlags = 0;   // acedInitGet holds for the next prompt only
    struct Clear { ~Clear() { g_keywords.clear(); } } clear;
    for (;;) {
        ZkEdInput answer;
        int rc = readAnswer(text, answer, wholeLine, flags);
        if (rc != RTNORM) return rc;
        std::wstring message;
        if (parse(answer, flags, message)) return RTNORM;
        if ((flags & RSG_OTHER) && !answer.text.empty()) {
            g_lastInput = answer.text;
            return RTKWORD;
        }
        acutPrintf(L"\n%ls", message.c_str());   // readAnswer asks again
    }
}

bool checkSign(double v, int flags, std::wstring& message) {
    if ((flags & RSG_NOZERO) && v == 0) { message = L"Value must be nonzero."; return false; }
    if ((flags & RSG_NONEG) && v < 0) { message = L"Value must be positive."; return false; }
    return true;
}

bool g_cornerPrompt = false;
int getPointFrom(const ads_point base, const ACHAR* text, ads_point result) {
    ZkEdPromptScope scope(ZkEdPromptState::Point, base, g_cornerPrompt);
    g_cornerPrompt = false;
    return prompt(text, false, [&](const ZkEdInput& a, int, std::wstring& msg) {
        ads_point p;
        if (!zkEdPointOf(a, p)) {
            msg = g_keywords.empty() ? L"Invalid point." : L"Point or option keyword required.";
            return false;
        }
        ads_point_set(p, result);
        ads_point_set(p, g_lastPoint);
        return true;
    });
}

// Distance or angle: a number, or a point (measured from the base point, or
// from a second point asked for when there is none).
int getMeasure(const ads_point pt, const ACHAR* text, ads_real* result, bool angle) {
    if (!result) return RTERROR;
    ZkEdPromptScope scope(ZkEdPromptState::Point, pt);
    bool needSecond = false;
    ads_point first = {0, 0, 0};
    int rc = prompt(text, false, [&](const ZkEdInput& a, int fl, std::wstring& msg) {
        double v;
        if (!a.isPoint && parseReal(a.text, v)) {
            if (angle) v = std::fmod(v * kPi / 180.0, 2 * kPi), v = v < 0 ? v + 2 * kPi : v;
            if (!angle && !checkSign(v, fl, msg)) return false;
            *result = v;
            return true;
        }
        ads_point p;
        if (!zkEdPointOf(a, p)) {
            msg = angle ? L"Requires valid numeric angle or second point." : L"Requires numeric distance or second point.";
            return false;
        }
        ads_point_set(p, g_lastPoint);
        if (pt) {
            *result = angle ? acutAngle(pt, p) : acutDistance(pt, p);
            if (!angle && !checkSign(*result, fl, msg)) return false;
        } else {
            ads_point_set(p, first);
            needSecond = true;
        }
        return true;
    });
    if (rc != RTNORM || !needSecond) return rc;
    ads_point second;
    rc = getPointFrom(first, L"\nSpecify second point: ", second);
    if (rc != RTNORM) return rc == RTNONE ? RTNONE : rc;
    *result = angle ? acutAngle(first, second) : acutDistance(first, second);
    return RTNORM;
}
}  // namespace

int acedGetPoint(const ads_point pt, const ACHAR* text, ads_point result) {
    if (!result) return RTERROR;
    return getPointFrom(pt, text, result);
}
int acedGetCorner(const ads_point pt, const ACHAR* text, ads_point result) {
    g_cornerPrompt = true;
    return acedGetPoint(pt, text, result);
}
ZkEdPromptState& zkEdPromptState() {
    static ZkEdPromptState s;
    return s;
}
int acedGetDist(const ads_point pt, const ACHAR* text, ads_real* result) { return getMeasure(pt, text, result, false); }
int acedGetAngle(const ads_point pt, const ACHAR* text, ads_real* result) { return getMeasure(pt, text, result, true); }
int acedGetOrient(const ads_point pt, const ACHAR* text, ads_real* result) { return getMeasure(pt, text, result, true); }

int acedGetString(int cronly, const ACHAR* text, ACHAR* result, size_t bufLen) {
    if (!result || bufLen == 0) return RTERROR;
    g_keywords.clear();   // a string prompt takes its answer as typed
    std::wstring got;
    g_textPrompt = true;
    int rc = prompt(text, cronly != 0, [&](const ZkEdInput& a, int, std::wstring&) { got = a.text; return true; });
    g_textPrompt = false;
    if (rc == RTKWORD) got = g_lastInput, rc = RTNORM;   // a string prompt takes a keyword as text
    if (rc == RTNONE) got.clear(), rc = RTNORM;          // an empty string is an answer
    if (rc != RTNORM) { result[0] = 0; return rc; }
    size_t n = std::min(got.size(), bufLen - 1);
    wmemcpy(result, got.c_str(), n);
    result[n] = 0;
    return n < got.size() ? RTINPUTTRUNCATED : RTNORM;
}
int acedGetString(int cronly, const ACHAR* text, ACHAR* result) { return acedGetString(cronly, text, result, 133); }

int acedGetInt(const ACHAR* text, int* result) {
    if (!result) return RTERROR;
    return prompt(text, false, [&](const ZkEdInput& answer, int fl, std::wstring& msg) {
        const std::wstring& a = answer.text;
        wchar_t* end = nullptr;
        long v = wcstol(a.c_str(), &end, 10);
        if (a.empty() || !end || *end != 0 || v < -32768 || v > 32767) {
            msg = L"Requires an integer value.";
            return false;
        }
        if (!checkSign((double)v, fl, msg)) return false;
        *result = (int)v;
        return true;
    });
}
int acedGetReal(const ACHAR* text, ads_real* result) {
    if (!result) return RTERROR;
    return prompt(text, false, [&](const ZkEdInput& a, int fl, std::wstring& msg) {
        double v;
        if (!parseReal(a.text, v)) {
            msg = L"Requires numeric value.";
            return false;
        }
        if (!checkSign(v, fl, msg)) return false;
        *result = v;
        return true;
    });
}
int acedGetKword(const ACHAR* text, ACHAR* result, size_t bufLen) {
    if (!result || bufLen == 0) return RTERROR;
    int rc = prompt(text, false, [&](const ZkEdInput&, int, std::wstring& msg) {
        msg = L"Invalid option keyword.";
        return false;
    });
    if (rc == RTKWORD) {
        rc = acedGetInput(result, bufLen);
        if (rc == RTNORM) return RTNORM;
        return rc;
    }
    result[0] = 0;
    return rc;
}

int acedEntSel(const ACHAR* text, ads_name ent, ads_point ptres) {
    if (!ent) return RTERROR;
    ZkEdPromptScope scope(ZkEdPromptState::Point);
    return prompt(text ? text : L"\nSelect object: ", false, [&](const ZkEdInput& answer, int, std::wstring& msg) {
        const std::wstring& a = answer.text;
        ads_point at = {0, 0, 0};
        AcDbObjectId id;
        if (answer.isPoint || a.find(L',') != std::wstring::npos || a.find(L'<') != std::wstring::npos) {
            // a point: what lies there
            if (!zkEdPointOf(answer, at)) {
                msg = L"Invalid point.";
                return false;
            }
            id = zkEdPickAt(at);
            if (id.isNull()) {
                msg = L"Nothing found there.";
                return false;
            }
        } else {
            ads_name n;
            if (acdbHandEnt(a.c_str(), n) != RTNORM || acdbGetObjectId(id, n) != Acad::eOk) {
                msg = L"No object with handle " + a + L".";
                return false;
            }
            AcDbEntity* e = nullptr;
            if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) {
                msg = L"Handle " + a + L" is not an entity.";
                return false;
            }
            e->close();
            zkEdPointOnEntity(id, at);   // the pick point: a point of the entity
        }
        acdbGetAdsName(ent, id);
        if (ptres) ads_point_set(at, ptres);
        return true;
    });
}
