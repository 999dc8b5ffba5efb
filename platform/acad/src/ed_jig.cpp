// Jigs and drags answered from the typed input, redraws the host records,
// and commands run from lists of answers (acedCmd), with the host's DRAWORDER.
#include <unordered_set>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <vector>
#include "dbimpl.h"
#include "edimpl.h"
#include "edreact.h"
#include "edvars.h"

namespace {
const double kPi = 3.14159265358979323846;

std::wstring upper(std::wstring s) {
    for (auto& c : s) c = (wchar_t)towupper(c);
    return s;
}

// The current UCS as the matrix to the WCS (the prompts' points are in it).
AcGeMatrix3d ucsToWcs() {
    AcGeMatrix3d m;
    // With no UCS to read, the matrix is the identity, so prompt points then count as WCS points.
    if (acedGetCurrentUCS(m) != Acad::eOk) m.setToIdentity();
    return m;
}
AcGePoint3d toWcs(const ads_point p) { return AcGePoint3d(p[0], p[1], p[2]).transformBy(ucsToWcs()); }
// The inverse of toWcs: a world point is expressed in the current UCS, so that it can be measured
// against points parsed from the input.
void toUcs(const AcGePoint3d& w, ads_point out) {
    AcGePoint3d u = w;
    u.transformBy(ucsToWcs().inverse());
    out[0] = u.x, out[1] = u.y, out[2] = u.z;
}

// Reads the next answer; a cursor move ("~...") gives true with the text after "~".
// Anything else is put back for the prompt that reads the pick.
enum class Next { Move, Pick, Ended };
Next nextAnswer(std::wstring& move) {
    ZkEdInput a;
    if (!zkEdNextAnswer(a, false)) return Next::Ended;
    // An answer that already is a point is not a move, whatever its text. For example "~5,5" gives
    // a move with "5,5", and a lone "~" gives a move with empty text, which the callers must cope
    // with.
    if (!a.isPoint && !a.text.empty() && a.text[0] == L'~') {
        move = a.text.substr(1);
        return Next::Move;
    }
    zkEdPutBack(a);
    return Next::Pick;
}

// Gives the keywords to compare answers with, in list order, because the position becomes the
// status kKW1 + i. "Yes No _ Y N" gives Yes and No: reading stops at the lone "_".
std::vector<std::wstring> keywordsOf(const std::wstring& list) {
    std::vector<std::wstring> out;
    std::wstring w;
    // The loop runs one step past the end, where c is 0, so that the last word is flushed as if a
    // separator followed it.
    for (size_t i = 0; i <= list.size(); ++i) {
        wchar_t c = i < list.size() ? list[i] : 0;
        if (c == 0 || c == L' ' || c == L',' || c == L'\t') {
            if (w == L"_") break;   // the global names follow
            if (!w.empty()) {
                // A word such as "Line_L" is cut to "Line". A leading underscore does not cut, or
                // nothing would be left of the word.
                size_t u = w.find(L'_');
                out.push_back(u == std::wstring::npos || u == 0 ? w : w.substr(0, u));
            }
            w.clear();
        } else {
            w += c;
        }
    }
    return out;
}
}  // namespace

// The channel between drag() and the acquire functions during one pass: drag() keeps it on its
// stack and clears it before each sampler call, and the acquire functions fill it through m_drag.
struct AcEdJig::Drag {
    bool acquired = false;   // the sampler took an answer
    bool pick = false;       // ... and it ends the drag
};

AcRxClass* AcEdJig::desc() {
    static AcRxClass* c = newAcRxClass(L"AcEdJig", L"AcRxObject");
    return c;
}
AcEdJig::AcEdJig() : m_cursor(kNoSpecialCursor), m_controls((UserInputControls)0), m_drag(nullptr) {}
AcEdJig::~AcEdJig() {}
// The default takes no answer, so drag() returns kCancel on its first pass unless a derived jig
// overrides this.
AcEdJig::DragStatus AcEdJig::sampler() { return kCancel; }
Adesk::Boolean AcEdJig::update() { return Adesk::kTrue; }
AcDbEntity* AcEdJig::entity() const { return nullptr; }

std::wstring zkEdWideFormat(const wchar_t* f);   // MFC's rules for wide formats (ed_print.cpp)

// Stores the text that drag() and the acquire functions show. A null prompt empties it.
void AcEdJig::setDispPrompt(const ACHAR* prompt, ...) {
    if (!prompt) {
        m_prompt.clear();
        return;
    }
    // The prompt is a format, as acutPrintf's (MFC's rules); without a '%' it is taken as it is.
    if (!wcschr(prompt, L'%')) {
        m_prompt = prompt;
        return;
    }
    std::wstring f = zkEdWideFormat(prompt);
    // vswprintf reports a buffer that is too small only by a negative result, not by the size it
    // needs, so the buffer grows from 256 through 1024, 4096 and 16384 to 65536 characters.
    for (size_t size = 256; size <= 65536; size *= 4) {
        std::vector<wchar_t> buf(size);
        va_list ap;
        // Each try needs its own va_start, since the previous vswprintf has used up the argument
        // list.
        va_start(ap, prompt);
        int n = vswprintf(buf.data(), buf.size(), f.c_str(), ap);
        va_end(ap);
        if (n >= 0) {
            m_prompt.assign(buf.data(), (size_t)n);
            return;
        }
    }
    // When no size was enough or the format could not be converted, the unformatted text serves as
    // the prompt.
    m_prompt = prompt;
}

// One preview for the whole process, shared by jigs and acedDragGen, so a new drag replaces the
// picture of the one before.
AcEdJigPreview& acedHostJigPreview() {
    static AcEdJigPreview p;
    return p;
}
namespace {
// The jig's entity drawn as the drag shows it after an update.
void drawPreview(const AcDbEntity* e) {
    AcEdJigPreview& p = acedHostJigPreview();
    // Clearing comes first, so a null entity or a failed drawing leaves an empty picture instead
    // of the previous one. The draws counter goes up only after a completed recording.
    p.primitives.clear();
    if (!e) return;
    AcGiRecordingDraw rd;
    rd.setDragging(true);
    try {
        rd.drawEntity(e);
    } catch (...) {
        return;   // an entity that fails to draw shows nothing
    }
    p.primitives = rd.primitives();
    ++p.draws;
}
}  // namespace

// Runs sampler, update and preview in turn until the sampler takes a pick, the input ends or the
// sampler takes no answer at all. The returned status is the last sampler's, apart from the
// kNoChange case below.
AcEdJig::DragStatus AcEdJig::drag() {
    ZkEdPromptScope scope(ZkEdPromptState::Jig);
    zkEdShowPromptAhead(m_prompt);
    Drag d;
    // A drag may start while another drag of the same jig is running. The outer state is kept and
    // put back by the destructor of Restore, on each return and also when sampler() or update()
    // throws; otherwise m_drag would point into a dead stack frame.
    Drag* outer = m_drag;
    m_drag = &d;
    struct Restore {
        AcEdJig* j;
        Drag* o;
        ~Restore() { j->m_drag = o; }
    } restore{this, outer};
    for (int guard = 0;; ++guard) {
        d.acquired = d.pick = false;
        DragStatus s = sampler();
        if (!d.acquired) return s;   // took no answer: nothing more will come
        // Only kNormal leads to update(): after kNoChange, a keyword or a cancel the entity and
        // its picture stay as they were.
        if (s == kNormal && update()) drawPreview(entity());
        // A pick that changed nothing still completes the drag, so the caller gets kNormal and not
        // kNoChange.
        if (d.pick) return s == kNoChange ? kNormal : s;
        // A bound for samplers that keep taking moves without ever reaching a pick.
        if (guard > 1000000) return kCancel;
    }
}

// Adds the jig's entity to the current space and closes it. From then on the database owns it and
// it has to be opened through the returned id; on a null id the entity still belongs to the
// caller.
AcDbObjectId AcEdJig::append() {
    AcDbEntity* e = entity();
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    // An entity with a valid id is already in a database and must not be appended a second time.
    if (!e || !db || e->objectId().isValid()) return AcDbObjectId();
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
    AcDbObjectId id;
    Acad::ErrorStatus es = space->appendAcDbEntity(id, e);
    // The space is closed before the status is looked at, so a failed append does not leave it
    // open for write.
    space->close();
    if (es != Acad::eOk) return AcDbObjectId();
    e->close();
    return id;
}

namespace {
int rsgFlags(int controls) {
    int f = 0;
    // This bit is reversed against the others: a jig states that an empty answer is accepted,
    // while acedInitGet is told that it is refused. Controls of 0 therefore give RSG_NONULL.
    if (!(controls & AcEdJig::kNullResponseAccepted)) f |= RSG_NONULL;
    if (controls & AcEdJig::kNoZeroResponseAccepted) f |= RSG_NOZERO;
    if (controls & AcEdJig::kNoNegativeResponseAccepted) f |= RSG_NONEG;
    if (controls & AcEdJig::kNoDwgLimitsChecking) f |= RSG_NOLIM;
    if (controls & AcEdJig::kAccept3dCoordinates) f |= RSG_GETZ;
    if (controls & AcEdJig::kAcceptOtherInputString) f |= RSG_OTHER;
    return f;
}

// The status of a prompt's answer for a jig: a keyword gives its place in
// the list; other text (RSG_OTHER) kOther.
AcEdJig::DragStatus statusOf(int rc, const std::vector<std::wstring>& kws) {
    switch (rc) {
    case RTNORM: return AcEdJig::kNormal;
    case RTNONE: return AcEdJig::kNull;
    case RTKWORD: {
        ACHAR buf[512];
        acedGetInput(buf, 512);
        std::wstring u = upper(buf);
        // Only nine keywords have a status, kKW1 to kKW9. The comparison ignores case, and the
        // third keyword in the list gives kKW1 + 2; a keyword beyond the ninth ends up as kOther.
        for (size_t i = 0; i < kws.size() && i < 9; ++i)
            if (upper(kws[i]) == u) return (AcEdJig::DragStatus)(AcEdJig::kKW1 + (int)i);
        return AcEdJig::kOther;
    }
    // Every other result, errors included, ends as a cancel.
    default: return AcEdJig::kCancel;
    }
}
}  // namespace

// The origin only selects the other overload, which does not use its base point.
AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point) { return acquirePoint(point, AcGePoint3d::kOrigin); }
AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point, const AcGePoint3d&) {
    // Outside drag() m_drag is null, and the flags go into a local that nobody reads. This lets
    // the function be called on its own.
    Drag local;
    Drag& d = m_drag ? *m_drag : local;
    d.acquired = true;
    std::wstring move;
    Next n = nextAnswer(move);
    if (n == Next::Ended) {
        // With no answers left, the prompt and the cancel are printed here, because acedGetPoint
        // is not reached. Setting pick makes drag() stop instead of asking again.
        zkEdInputEnded() = true;
        acutPrintf(L"%ls\n*Cancel*", m_prompt.c_str());
        d.pick = true;
        return kCancel;
    }
    if (n == Next::Move) {
        ads_point p;
        double* last = zkEdLastPoint();
        ads_point keep = {last[0], last[1], last[2]};
        bool ok = zkEdParsePoint(move, p);
        ads_point_set(keep, last);   // a cursor move is no pick: LASTPOINT stays
        if (!ok) {
            acutPrintf(L"\nInvalid point.");
            // pick is still false here, so drag() goes on to the next answer and the point keeps
            // its last good value.
            return kNoChange;
        }
        point = toWcs(p);
        return kNormal;
    }
    d.pick = true;
    std::vector<std::wstring> kws = keywordsOf(m_keywords);
    // acedInitGet applies to the next prompt only, so it has to come directly before acedGetPoint.
    acedInitGet(rsgFlags(m_controls), m_keywords.c_str());
    double* last = zkEdLastPoint();
    ads_point keep = {last[0], last[1], last[2]};
    ads_point p;
    int rc = acedGetPoint(nullptr, m_prompt.c_str(), p);
    if (m_controls & kDontUpdateLastPoint) ads_point_set(keep, last);
    DragStatus s = statusOf(rc, kws);
    // The caller's point is written only for kNormal; a keyword, Enter or a cancel leaves it
    // alone.
    if (s == kNormal) point = toWcs(p);
    return s;
}

namespace {
// A distance or angle sample: a number typed, or a point seen from the base.
template <class Read>
AcEdJig::DragStatus acquireMeasure(AcEdJig::Drag* drag, const std::wstring& prompt, const std::wstring& keywords, int controls,
                                   const AcGePoint3d* base, bool angle, double& value, Read readPick) {
    // Follows the same steps as acquirePoint, with the flags going to a local when no drag is
    // running. The kind of measure comes in through angle, for moves, and readPick, for the final
    // prompt.
    AcEdJig::Drag local;
    AcEdJig::Drag& d = drag ? *drag : local;
    d.acquired = true;
    std::wstring move;
    Next n = nextAnswer(move);
    if (n == Next::Ended) {
        zkEdInputEnded() = true;
        acutPrintf(L"%ls\n*Cancel*", prompt.c_str());
        d.pick = true;
        return AcEdJig::kCancel;
    }
    if (n == Next::Move) {
        wchar_t* end = nullptr;
        double v = wcstod(move.c_str(), &end);
        // The whole text must be a number: "~12.5" is the value 12.5, while "~3,4" stops at the
        // comma and is read as a point below.
        if (!move.empty() && end && !*end && std::isfinite(v)) {
            // A typed angle is in degrees and is brought into the range from 0 to below 2 pi: -90
            // becomes -pi/2, then 3 pi/2, and 450 becomes pi/2. The inner fmod keeps its sign,
            // hence the added turn and the second fmod.
            value = angle ? std::fmod(std::fmod(v * kPi / 180.0, 2 * kPi) + 2 * kPi, 2 * kPi) : v;
            return AcEdJig::kNormal;
        }
        double* last = zkEdLastPoint();
        ads_point keep = {last[0], last[1], last[2]};
        ads_point p;
        bool ok = zkEdParsePoint(move, p);
        ads_point_set(keep, last);
        if (!ok) return AcEdJig::kNoChange;
        ads_point from;
        // The parsed point is in the UCS, so the WCS base must be converted before measuring.
        // Without a base the measure starts at the LASTPOINT saved before parsing. From 0,0 a move
        // to "3,4" gives the distance 5.
        if (base) toUcs(*base, from);
        else ads_point_set(keep, from);
        value = angle ? acutAngle(from, p) : acutDistance(from, p);
        return AcEdJig::kNormal;
    }
    d.pick = true;
    std::vector<std::wstring> kws = keywordsOf(keywords);
    acedInitGet(rsgFlags(controls), keywords.c_str());
    double v = 0;
    int rc;
    if (base) {
        ads_point from;
        toUcs(*base, from);
        rc = readPick(from, prompt.c_str(), &v);
    } else {
        rc = readPick(nullptr, prompt.c_str(), &v);
    }
    AcEdJig::DragStatus s = statusOf(rc, kws);
    // As with points, the caller's value changes only on kNormal.
    if (s == AcEdJig::kNormal) value = v;
    return s;
}
}  // namespace

AcEdJig::DragStatus AcEdJig::acquireDist(double& distance) {
    return acquireMeasure(m_drag, m_prompt, m_keywords, m_controls, nullptr, false, distance,
                          [](const double* b, const ACHAR* t, double* r) { return acedGetDist(b, t, r); });
}
AcEdJig::DragStatus AcEdJig::acquireDist(double& distance, const AcGePoint3d& basePoint) {
    return acquireMeasure(m_drag, m_prompt, m_keywords, m_controls, &basePoint, false, distance,
                          [](const double* b, const ACHAR* t, double* r) { return acedGetDist(b, t, r); });
}
AcEdJig::DragStatus AcEdJig::acquireAngle(double& angle) {
    // The true argument makes a bare number in a cursor move count as degrees; acquireDist passes
    // false and takes it unchanged.
    return acquireMeasure(m_drag, m_prompt, m_keywords, m_controls, nullptr, true, angle,
                          [](const double* b, const ACHAR* t, double* r) { return acedGetAngle(b, t, r); });
}
AcEdJig::DragStatus AcEdJig::acquireAngle(double& angle, const AcGePoint3d& basePoint) {
    return acquireMeasure(m_drag, m_prompt, m_keywords, m_controls, &basePoint, true, angle,
                          [](const double* b, const ACHAR* t, double* r) { return acedGetAngle(b, t, r); });
}

// There are no cursor moves for strings: the answer is read straight from the prompt, a leading
// "~" is plain text, and every call ends the drag.
AcEdJig::DragStatus AcEdJig::acquireString(AcString& s) {
    Drag local;
    Drag& d = m_drag ? *m_drag : local;
    d.acquired = true;
    d.pick = true;
    // acedGetString takes 0 to let a blank end the input and 1 to let only Enter end it, so either
    // control turns blanks into terminators.
    bool blankEnds = (m_controls & (kAnyBlankTerminatesInput | kInitialBlankTerminatesInput)) != 0;
    ACHAR buf[2048];
    int rc = acedGetString(blankEnds ? 0 : 1, m_prompt.c_str(), buf, 2048);
    if (rc != RTNORM) return kCancel;
    // An empty answer is kNull only if the jig accepts one; otherwise it is returned as kNormal
    // with an empty string.
    if (!buf[0] && (m_controls & kNullResponseAccepted)) return kNull;
    std::wstring u = upper(buf);
    std::vector<std::wstring> kws = keywordsOf(m_keywords);
    // A keyword is reported through the status alone, and s keeps its old value.
    for (size_t i = 0; i < kws.size() && i < 9; ++i)
        if (upper(kws[i]) == u) return (DragStatus)(kKW1 + (int)i);
    s = AcString(buf);
    return kNormal;
}
AcEdJig::DragStatus AcEdJig::acquireString(ACHAR* s) {
    AcString t;
    DragStatus st = acquireString(t);
    if (s && st == kNormal) {
        // The caller's buffer holds a line of AutoCAD's input (133 characters).
        std::wstring v = t.kACharPtr();
        // At most 132 characters are copied, which leaves the last of the 133 places for the
        // terminating zero. Longer text is cut, and for any status but kNormal the buffer is not
        // touched.
        size_t n = std::min<size_t>(v.size(), 132);
        wmemcpy(s, v.c_str(), n);
        s[n] = 0;
    }
    return st;
}

// ---- the recorder of what the host would show
std::vector<AcEdRedrawRecord>& acedHostRedrawLog() {
    static std::vector<AcEdRedrawRecord> log;
    return log;
}
std::vector<AcEdDragSample>& acedHostDragLog() {
    static std::vector<AcEdDragSample> log;
    return log;
}

namespace {
// Entities hidden by acedRedraw mode 2, known by the address of their stub. They stay here until
// zkRedrawn takes them out.
std::unordered_set<const AcDbStub*>& undrawn() {
    static std::unordered_set<const AcDbStub*> set;
    return set;
}
}  // namespace
bool zkIsUndrawn(const AcDbStub* s) { return !undrawn().empty() && undrawn().count(s) != 0; }
// A null stub stands for the whole drawing and brings every hidden entity back.
void zkRedrawn(const AcDbStub* s) {
    if (!s) undrawn().clear();
    else if (!undrawn().empty()) undrawn().erase(s);
}

// Keeps the set of hidden entities and logs each accepted call. A null or nil name means the whole
// drawing and leaves r.id null; rejected calls return before anything is changed or logged.
int acedRedraw(const ads_name ent, int mode) {
    if (mode < 0 || mode > 4) return RTERROR;
    AcEdRedrawRecord r;
    r.mode = mode;
    if (ent && !ads_name_nil(ent)) {
        if (mode == 0) return RTERROR;   // the whole screen only
        if (acdbGetObjectId(r.id, ent) != Acad::eOk || r.id.isNull()) return RTERROR;
    }
    // an undrawn entity leaves the screen (a drag then shows it alone)
    const size_t before = undrawn().size();
    if (mode == 2 && !r.id.isNull()) undrawn().insert(r.id.stub());
    if (mode == 1 || (mode == 0 && r.id.isNull())) zkRedrawn(r.id.stub());
    // One call either adds to the set or takes from it, never both, so comparing sizes is enough
    // to see a change. Hiding an entity that is already hidden does not make the picture stale.
    if (undrawn().size() != before) zkEdPictureStale();
    acedHostRedrawLog().push_back(r);
    return RTNORM;
}

namespace {
// The set as the drag shows it: drawn under the callback's transform into the
// jig's preview, which the drawing view paints over the drawing.
void showDragged(const AcDbObjectIdArray& ids, const ads_matrix m) {
    AcEdJigPreview& preview = acedHostJigPreview();
    AcGeMatrix3d x;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) x.entry[r][c] = m[r][c];
    AcGiRecordingDraw rd;
    rd.setDragging(true);
    // The transform is pushed on the recorder, so it applies to everything drawn until the pop,
    // and the entities need to be open only for read.
    rd.geometry().pushModelTransform(x);
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* e = nullptr;
        // An entity that cannot be opened is left out, and the rest of the set is still shown.
        if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
        try {
            rd.drawEntity(e);
        } catch (...) {
            // an entity that fails to draw shows nothing
        }
        // Closing comes after the catch, so an entity whose drawing throws does not stay open.
        e->close();
    }
    rd.geometry().popModelTransform();
    preview.primitives = rd.primitives();
    ++preview.draws;
}
}  // namespace

// Drags a selection set: each move goes through the callback and into the preview, and the first
// other answer is read by acedGetPoint and ends the drag. pmt and scnf may be null; a null ss or
// p, or an empty set, gives RTERROR.
int acedDragGen(const ads_name ss, const ACHAR* pmt, int cursor, int (*scnf)(ads_point pt, ads_matrix mt), ads_point p) {
    AcDbObjectIdArray ids;
    if (!ss || !p || !zkEdSetMembers(ss, ids)) return RTERROR;
    if (ids.isEmpty()) return RTERROR;
    (void)cursor;
    const ACHAR* prompt = pmt ? pmt : L"";
    ZkEdPromptScope scope(ZkEdPromptState::Jig);
    zkEdShowPromptAhead(prompt);   // as a jig's: on screen while the drag runs
    acedHostJigPreview().primitives.clear();   // an earlier drag's picture goes
    for (int guard = 0; guard < 1000000; ++guard) {
        std::wstring move;
        Next n = nextAnswer(move);
        if (n == Next::Ended) {
            zkEdInputEnded() = true;
            acutPrintf(L"%ls\n*Cancel*", prompt);
            return RTCAN;
        }
        if (n == Next::Pick) {
            // The pick: a point (UCS), a keyword of acedInitGet, Enter or ESC.
            int rc = acedGetPoint(nullptr, prompt, p);
            if (rc == RTNORM && scnf) {
                AcEdDragSample s;
                // The callback works on a copy, so whatever it does to its point does not reach p.
                // Its return value does not matter here.
                ads_point_set(p, s.point);
                scnf(s.point, s.matrix);   // the callback sees the final point too
                s.pick = true;
                acedHostDragLog().push_back(s);
            }
            // The prompt's own result goes back unchanged, so the caller can tell a point from a
            // keyword or a cancel.
            return rc;
        }
        double* last = zkEdLastPoint();
        ads_point keep = {last[0], last[1], last[2]};
        AcEdDragSample s;
        bool ok = zkEdParsePoint(move, s.point);
        ads_point_set(keep, last);
        if (!ok) {
            acutPrintf(L"\nInvalid point.");
            continue;
        }
        // The preview shows the set under the callback's transform; the
        // entities themselves stay where they are.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) s.matrix[r][c] = r == c ? 1 : 0;
        // The matrix starts as the identity, so without a callback the set is shown in place. If
        // the callback does not return RTNORM, the move is neither logged nor drawn and the
        // previous picture stays.
        if (scnf && scnf(s.point, s.matrix) != RTNORM) continue;
        acedHostDragLog().push_back(s);
        showDragged(ids, s.matrix);
    }
    return RTCAN;
}

// ---- commands from lists of answers
namespace {
// Turns one list item into the text a user would type and appends it to out. False means the item
// cannot be expressed that way, and acedCmd then runs nothing.
bool answerOf(const resbuf* rb, std::vector<std::wstring>& out) {
    wchar_t buf[128];
    switch (rb->restype) {
    case RTSTR: out.push_back(rb->resval.rstring ? rb->resval.rstring : L""); return true;
    case RTPOINT:
        // Seventeen significant digits are enough for a double to survive the way through text and
        // back unchanged.
        swprintf(buf, 128, L"%.17g,%.17g", rb->resval.rpoint[0], rb->resval.rpoint[1]);
        out.push_back(buf);
        return true;
    case RT3DPOINT:
        swprintf(buf, 128, L"%.17g,%.17g,%.17g", rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
        out.push_back(buf);
        return true;
    case RTREAL:
    case RTANG:
    case RTORINT:
        // Angles are held in radians but typed in degrees, so pi/2 becomes 90; a plain real is
        // written as it is.
        swprintf(buf, 128, L"%.17g", rb->restype == RTREAL ? rb->resval.rreal : rb->resval.rreal * 180.0 / kPi);
        out.push_back(buf);
        return true;
    case RTSHORT: out.push_back(std::to_wstring(rb->resval.rint)); return true;
    case RTLONG: out.push_back(std::to_wstring(rb->resval.rlong)); return true;
    case RTENAME: {
        AcDbObjectId id;
        if (acdbGetObjectId(id, rb->resval.rlname) != Acad::eOk || id.isNull()) return false;
        // An entity is passed as its handle in hexadecimal: up to 16 digits for 64 bits, plus the
        // terminating zero.
        ACHAR h[17];
        id.handle().getIntoAsciiBuffer(h, 17);
        out.push_back(h);
        return true;
    }
    case RTPICKS: {
        AcDbObjectIdArray ids;
        if (!zkEdSetMembers(rb->resval.rlname, ids)) return false;
        // A selection set gives one answer for each member, and an empty set gives none.
        for (const auto& id : ids) {
            ACHAR h[17];
            id.handle().getIntoAsciiBuffer(h, 17);
            out.push_back(h);
        }
        return true;
    }
    // RTNONE becomes an empty answer, that is, a bare Enter.
    case RTNONE: out.push_back(L""); return true;
    // List marks add no answer, so nested items are simply answered in sequence.
    case RTLB:
    case RTLE: return true;
    default: return false;
    }
}
// Counts the acedCmd calls so that each has its own marker; a command that itself calls acedCmd
// cannot then stop at the marker of the outer call.
int g_cmdSerial = 0;
}  // namespace

int acedCmd(const resbuf* rbp) {
    // The list has to start with the command name as a string; only the items after it are
    // answers.
    if (!rbp || rbp->restype != RTSTR || !rbp->resval.rstring) return RTERROR;
    std::wstring name = rbp->resval.rstring;
    size_t skip = 0;
    while (skip < name.size() && (name[skip] == L'.' || name[skip] == L'_')) ++skip;   // "._NAME": global, not redefined
    name.erase(0, skip);
    if (name.empty() || name.find(L' ') != std::wstring::npos) return RTERROR;
    std::vector<std::wstring> answers;
    // All items are converted before any is queued, so a bad one returns RTERROR with the input
    // untouched.
    for (const resbuf* rb = rbp->rbnext; rb; rb = rb->rbnext)
        if (!answerOf(rb, answers)) return RTERROR;
    // The answers go in front of the typed input, closed by a cancel that
    // carries a marker: a command that asks for more than it was given is
    // cancelled, and what it left unread is taken out again afterwards.
    std::wstring marker = L"\x01zkcmd" + std::to_wstring(++g_cmdSerial);
    // They are the program's, not typed: the command line does not show them.
    zkEdPushFront(L"ESC " + marker, true);
    // Each push goes in front of the previous one, so the answers are pushed last to first: for A
    // and B the queue becomes A, B, then the cancel with the marker.
    for (size_t i = answers.size(); i-- > 0;) zkEdPushFront(answers[i], true);
    int rc = acedRunCommandLine(name);
    // Clears what the command left unread. The bound covers all answers and the marker, with one
    // pass to spare, so the loop cannot eat its way through the typed input.
    for (size_t i = 0; i <= answers.size() + 1; ++i) {
        ZkEdInput entry;
        if (!zkEdReadEntry(entry)) break;
        const std::wstring& line = entry.text;
        // The marker may stand alone, when its ESC has been read already, or still follow the ESC.
        if (line == marker || line == L"ESC " + marker) break;
        bool mine = false;
        // An entry counts as ours if it equals an answer or is the tail of one: if "1,2 5" was
        // read only up to the blank, "5" is left.
        for (const auto& a : answers) mine = mine || a == line || (!line.empty() && a.size() > line.size() && a.compare(a.size() - line.size(), line.size(), line) == 0);
        if (!mine) {
            zkEdPutBack(entry);   // not ours: the marker was taken as an answer
            break;
        }
    }
    // A command line that ends with RTNONE counts as success for the caller.
    if (rc == RTNONE) rc = RTNORM;
    return rc;
}

// ---- DRAWORDER: the order entities are drawn in is their order in the block
Acad::ErrorStatus acedHostDrawOrder(const AcDbObjectIdArray& ids, wchar_t kind, AcDbObjectId ref) {
    if (kind != L'F' && kind != L'B' && kind != L'A' && kind != L'U') return Acad::eInvalidInput;
    Acad::ErrorStatus result = Acad::eOk;
    for (const auto& id : ids) {
        AcDbEntity* e = nullptr;
        // A failure does not stop the loop: the other entities are still moved, and the result
        // holds the last error.
        if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) { result = Acad::eInvalidInput; continue; }
        AcDbObjectId owner = e->ownerId();
        e->close();
        AcDbBlockTableRecord* btr = nullptr;
        if (acdbOpenObject(btr, owner, AcDb::kForWrite) != Acad::eOk) { result = Acad::eWasOpenForWrite; continue; }
        std::vector<AcDbObjectId> order = btr->entityIds();
        // The list is rebuilt by taking everything out and appending it in the new order. Until
        // the loop with appendRaw has run the block is empty, so no early exit may be added in
        // between.
        for (const auto& x : order) btr->removeRaw(x);
        std::vector<AcDbObjectId> rest;
        for (const auto& x : order)
            if (x != id) rest.push_back(x);
        std::vector<AcDbObjectId> out;
        if (kind == L'B') out.push_back(id);
        for (const auto& x : rest) {
            if (kind == L'U' && x == ref) out.push_back(id);
            out.push_back(x);
            if (kind == L'A' && x == ref) out.push_back(id);
        }
        // If ref is not among the remaining entities, because it is in another block or is the
        // entity itself, the loop has not placed id. It then goes to the end instead of dropping
        // out of the block.
        if (kind == L'F' || ((kind == L'A' || kind == L'U') && out.size() == rest.size())) out.push_back(id);
        for (const auto& x : out) btr->appendRaw(x);
        btr->close();
    }
    return result;
}

namespace {
void drawOrderCommand() {
    ads_name ss;
    if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) return;
    AcDbObjectIdArray ids;
    zkEdSetMembers(ss, ids);
    // The members are already copied into ids, so the selection set can be released before the
    // next prompt.
    acedSSFree(ss);
    ACHAR opt[64];
    int rc = acedGetString(0, L"\nEnter object ordering option [Above objects/Under objects/Front/Back] <Back>: ", opt, 64);
    if (rc != RTNORM) return;
    std::wstring o = upper(opt);
    while (!o.empty() && o[0] == L'_') o.erase(0, 1);
    // Enter alone takes the default offered in the prompt.
    if (o.empty()) o = L"B";
    wchar_t kind = 0;
    // Any beginning of an option is accepted, so "F" and "FRO" both give Front. The four first
    // letters differ, which makes one letter sufficient and lets k[0] serve as the kind.
    for (const wchar_t* k : {L"ABOVE", L"UNDER", L"FRONT", L"BACK"})
        if (o.size() <= wcslen(k) && std::wstring(k).compare(0, o.size(), o) == 0) { kind = k[0]; break; }
    if (!kind) {
        acutPrintf(L"\nInvalid option keyword.");
        zkEdFail(L"DRAWORDER: invalid option " + std::wstring(opt) + L".");
        return;
    }
    AcDbObjectId ref;
    if (kind == L'A' || kind == L'U') {
        ads_name rs;
        acutPrintf(L"\nSelect reference objects:");
        if (acedSSGet(nullptr, nullptr, nullptr, nullptr, rs) != RTNORM) return;
        AcDbObjectIdArray refs;
        zkEdSetMembers(rs, refs);
        acedSSFree(rs);
        if (refs.isEmpty()) return;
        // Only the first selected reference object is used, whatever the number picked.
        ref = refs[0];
    }
    acedHostDrawOrder(ids, kind, ref);
}
}  // namespace

void zkEdRegisterEditorCommands() {
    // The global and the local name are the same, so the command answers to DRAWORDER with or
    // without the leading underscore.
    acedRegCmds->addCommand(L"ACAD_HOST", L"DRAWORDER", L"DRAWORDER", ACRX_CMD_MODAL, drawOrderCommand);
}
