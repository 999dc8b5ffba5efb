// Single-line text geometry: measured boxes (through the text engine), alignment and transforms.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <unordered_map>
#include "entdxf.h"
#include "zktext.h"
#include "gi_impl.h"

using namespace zkent;

// Measures single-line text and uses the box to place, bound and transform it. getTextBox takes
// the fonts from the text style and hands them to measureWithFont, which leaves the work to
// measureUncached, the one place that calls the TrueType and SHX engines. While a MeasureScope
// lives, a memo shared through a thread-local pointer answers repeated requests at both levels,
// which demands that styles and fonts stay unchanged in that time. adjustAlignment derives the
// position from the alignment point, and the extents start from that stored position, so aligned
// text has to be adjusted after a change of its content or size.
static std::wstring lowerExt(const std::wstring& f) {
    size_t dot = f.rfind(L'.');
    size_t slash = f.find_last_of(L"/\\");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return L"";
    std::wstring e = f.substr(dot);
    for (auto& c : e) c = (wchar_t)std::towlower(c);
    return e;
}
// Caches for one scope, from the narrowest to the cheapest question: font name to path, full
// measuring key to box, style to font names, and the last text. A Box carries its status, so
// failures are remembered too and its numbers count only with eOk.
struct zkgi::MeasureScope::Memo {
    std::unordered_map<std::wstring, std::string> fonts;
    struct Box {
        Acad::ErrorStatus es;
        double left, bottom, right, top, advance;
    };
    std::unordered_map<std::wstring, Box> boxes;
    // The fonts of each style met, and the last text's box: drawings repeat
    // the same label in the same style, and its key costs more than the rest.
    struct Fonts {
        std::wstring face, file, big;
    };
    // Keyed by the record's address, so records must stay in place while the scope lives. Text
    // without a style uses the null key with empty font names.
    std::unordered_map<const AcDbTextStyleTableRecord*, Fonts> styles;
    struct Last {
        bool valid = false;
        const AcDbTextStyleTableRecord* style;
        AcDbDatabase* db;
        double height, width;
        std::wstring text;
        Box box;
    } last;
};
namespace {
thread_local zkgi::MeasureScope::Memo* t_memo = nullptr;
// Distinct texts remembered in one scope at most (a drawing of a million different labels stays small).
const size_t kMaxMemoBoxes = 1 << 16;
}  // namespace
// The outermost scope on a thread creates the memo and owns it; an inner one finds t_memo set and
// creates nothing. A scope has to end on the thread it began on, because the destructor resets
// that thread's pointer.
zkgi::MeasureScope::MeasureScope() {
    if (!t_memo) t_memo = m_memo = new Memo;
}
zkgi::MeasureScope::~MeasureScope() {
    if (!m_memo) return;
    t_memo = nullptr;
    delete m_memo;
}

// The file of an SHX font as the host finds it; empty when it cannot be found.
static std::string lookUpFont(const std::wstring& name, AcDbDatabase* db) {
    if (name.empty()) return "";
    std::wstring n = name;
    // "txt" becomes "txt.shx". In "fonts.v2/txt" the dot stands before the slash and is no
    // extension, so ".shx" is added there too.
    if (lowerExt(n).empty()) n += L".shx";
    ACHAR buf[4096];
    if (acdbHostApplicationServices()->findFile(buf, 4096, n.c_str(), db) != Acad::eOk) return "";
    return zkPathToNative(buf);
}
static std::string findFont(const std::wstring& name, AcDbDatabase* db) {
    if (!t_memo || name.empty()) return lookUpFont(name, db);
    auto it = t_memo->fonts.find(name);
    // An empty path is stored as well, so a missing font is searched for once per scope. The key
    // has no database in it: the first answer for a name holds for the whole scope.
    if (it == t_memo->fonts.end()) it = t_memo->fonts.emplace(name, lookUpFont(name, db)).first;
    return it->second;
}
static Acad::ErrorStatus measureUncached(const std::wstring& face0, const std::wstring& file, const std::wstring& big,
                                         const std::wstring& text, bool raw, double height, double widthFactor, AcDbDatabase* db,
                                         double& left, double& bottom, double& right, double& top, double& advance);

Acad::ErrorStatus AcDbText::getTextBox(double& left, double& bottom, double& right, double& top, double& advance) const {
    AcDbDatabase* db = database();
    const AcDbTextStyleTableRecord* st = nullptr;
    if (m_style.isValid() && !m_style.isErased()) st = AcDbTextStyleTableRecord::cast(m_style.stub()->obj);
    // Text that is not in a database yet borrows that of its style for the font search; failing
    // that, measureWithFont takes the working database.
    if (st && !db) db = m_style.database();
    zkgi::MeasureScope::Memo* memo = t_memo;
    if (!memo) {
        std::wstring face, file, big;
        if (st) zkgi::styleFonts(st, face, file, big);
        return zkgi::measureWithFont(face, file, big, m_text, false, m_height, m_width, db, left, bottom, right, top, advance);
    }
    // Nothing a style says changes within a scope: the same style, text and
    // size (to the bit) give the same box.
    zkgi::MeasureScope::Memo::Last& last = memo->last;
    // valid is tested first because the other fields are unset until a text was measured. The
    // sizes are compared by their bits, as in the key of measureWithFont, so a NaN matches itself.
    if (!(last.valid && last.style == st && last.db == db && memcmp(&last.height, &m_height, sizeof m_height) == 0 &&
          memcmp(&last.width, &m_width, sizeof m_width) == 0 && last.text == m_text)) {
        auto it = memo->styles.find(st);
        if (it == memo->styles.end()) {
            zkgi::MeasureScope::Memo::Fonts f;
            if (st) zkgi::styleFonts(st, f.face, f.file, f.big);
            it = memo->styles.emplace(st, std::move(f)).first;
        }
        const zkgi::MeasureScope::Memo::Fonts& f = it->second;
        zkgi::MeasureScope::Memo::Box& b = last.box;
        // The box is overwritten in place, so the entry stays invalid until its key fields match
        // again, even if the measuring is cut short by an exception.
        last.valid = false;
        b.es = zkgi::measureWithFont(f.face, f.file, f.big, m_text, false, m_height, m_width, db, b.left, b.bottom, b.right, b.top,
                                     b.advance);
        last.style = st;
        last.db = db;
        last.height = m_height;
        last.width = m_width;
        last.text = m_text;
        last.valid = true;
    }
    const zkgi::MeasureScope::Memo::Box& b = last.box;
    // On failure the caller's variables keep what they held before the call.
    if (b.es == Acad::eOk) { left = b.left; bottom = b.bottom; right = b.right; top = b.top; advance = b.advance; }
    return b.es;
}

void zkgi::styleFonts(const AcDbTextStyleTableRecord* st, std::wstring& face, std::wstring& file, std::wstring& big) {
    AcString tf;
    bool b, i;
    int cs, pf;
    st->font(tf, b, i, cs, pf);
    face = tf.kACharPtr();
    const ACHAR* s = nullptr;
    st->fileName(s);
    file = s ? s : L"";
    st->bigFontFileName(s);
    big = s ? s : L"";
}

Acad::ErrorStatus zkgi::measureWithFont(const std::wstring& face, const std::wstring& file, const std::wstring& big,
                                        const std::wstring& text, bool raw, double height, double widthFactor, AcDbDatabase* db,
                                        double& left, double& bottom, double& right, double& top, double& advance) {
    if (!db) db = acdbHostApplicationServices()->workingDatabase();
    if (!t_memo) return measureUncached(face, file, big, text, raw, height, widthFactor, db, left, bottom, right, top, advance);
    // Everything the box depends on, in one key (the database is the same throughout a scope's pass).
    std::wstring key;
    key.reserve(face.size() + file.size() + big.size() + text.size() + 12);
    // The null characters keep the names apart: without them the face "ab" with file "c" would
    // share a key with "a" and "bc". The letter separates raw text from text whose control codes
    // get expanded.
    key.append(face).append(1, L'\0').append(file).append(1, L'\0').append(big).append(1, L'\0');
    key.append(1, raw ? L'r' : L'c');
    wchar_t num[2 * sizeof(double) / sizeof(wchar_t) + 2] = {};
    memcpy(num, &height, sizeof height);
    memcpy((char*)num + sizeof height, &widthFactor, sizeof widthFactor);
    // The length is given explicitly because the bits of a double can contain zero characters. As
    // this part has a fixed size, the text can follow without a separator.
    key.append(num, 2 * sizeof(double) / sizeof(wchar_t)).append(text);
    auto it = t_memo->boxes.find(key);
    if (it == t_memo->boxes.end()) {
        zkgi::MeasureScope::Memo::Box b{};
        b.es = measureUncached(face, file, big, text, raw, height, widthFactor, db, b.left, b.bottom, b.right, b.top, b.advance);
        // A full map is emptied as a whole, at 65536 boxes. This has to happen before the
        // insertion, since the iterator is used below.
        if (t_memo->boxes.size() >= kMaxMemoBoxes) t_memo->boxes.clear();
        it = t_memo->boxes.emplace(std::move(key), b).first;
    }
    const zkgi::MeasureScope::Memo::Box& b = it->second;
    if (b.es == Acad::eOk) { left = b.left; bottom = b.bottom; right = b.right; top = b.top; advance = b.advance; }
    return b.es;
}
static Acad::ErrorStatus measureUncached(const std::wstring& face0, const std::wstring& file, const std::wstring& big,
                                         const std::wstring& text, bool raw, double height, double widthFactor, AcDbDatabase* db,
                                         double& left, double& bottom, double& right, double& top, double& advance) {
    std::wstring face = face0;
    std::wstring ext = lowerExt(file);
    // A style may name a TrueType file but no typeface; the bare file name then stands in for it,
    // so "fonts/arial.ttf" gives "arial".
    if (face.empty() && (ext == L".ttf" || ext == L".ttc" || ext == L".otf")) {
        size_t slash = file.find_last_of(L"/\\");
        face = file.substr(slash == std::wstring::npos ? 0 : slash + 1);
        face = face.substr(0, face.size() - ext.size());
    }
    if (!face.empty()) {
        zktext::Extents e = zktext::MeasureTrueType(face, raw ? text : zktext::ExpandControlCodes(text, false), height, widthFactor);
        if (e.empty) { left = bottom = right = top = advance = 0; return Acad::eOk; }
        left = e.left; bottom = e.bottom; right = e.right; top = e.top; advance = e.advance;
        return Acad::eOk;
    }
    std::string shx = findFont(file, db);
    if (shx.empty()) return Acad::eInvalidExtents;   // no font, no size: callers measure another way
    // A big font that cannot be found is passed on as an empty path, whereas a missing main font
    // ends the measuring.
    std::string bigPath = findFont(big, db);
    std::vector<zktext::Stroke> strokes;
    double adv = 0;
    if (!zktext::ShxTextStrokes(shx, bigPath, raw ? text : zktext::ExpandControlCodes(text, true), height, widthFactor, strokes, adv))
        return Acad::eInvalidExtents;
    bool any = false;
    left = bottom = right = top = 0;
    for (const auto& s : strokes)
        for (const auto& p : s) {
            // The first point seeds the box, so the origin is not drawn into it: strokes from x =
            // 2 to 5 give left = 2. Text without strokes keeps a zero box but still gets its
            // advance.
            if (!any) { left = right = p.x; bottom = top = p.y; any = true; continue; }
            left = std::min(left, p.x); right = std::max(right, p.x);
            bottom = std::min(bottom, p.y); top = std::max(top, p.y);
        }
    advance = adv;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::adjustAlignment(const AcDbDatabase*) {
    // With default alignment the position leads and the alignment point follows it; in the other
    // modes below the alignment point is the fixed one.
    if (isDefaultAlignment()) { m_align = m_position; return Acad::eOk; }
    double l = 0, b = 0, r = 0, t = 0, adv = 0;
    if (getTextBox(l, b, r, t, adv) != Acad::eOk) {
        // without metrics: a cell of the height per character
        l = 0; b = 0; t = m_height; r = adv = m_height * m_width * (double)std::max<size_t>(1, m_text.size());
    }
    // The advance covers trailing blanks and the right edge covers glyphs that overhang it, so the
    // larger one is the width.
    double w = std::max(adv, r);
    AcGeMatrix3d ecs = AcGeMatrix3d::planeToWorld(m_normal);
    if (m_hmode == AcDb::kTextAlign || m_hmode == AcDb::kTextFit) {
        // the text runs from the position to the alignment point
        AcGeVector3d d = m_align - m_position;
        d.transformBy(AcGeMatrix3d::worldToPlane(m_normal));
        if (std::hypot(d.x, d.y) > 1e-12) m_rotation = normAngle(std::atan2(d.y, d.x));
        // The width grows with the height, so scaling the height alone makes the text fill the
        // distance: width 10 over a distance of 20 turns height 2 into 4. Fit keeps its height and
        // is stretched in subGetGeomExtents.
        if (m_hmode == AcDb::kTextAlign && w > 0) m_height *= std::hypot(d.x, d.y) / w;
        return Acad::eOk;
    }
    double dx = 0, dy = 0;
    switch (m_hmode) {
    case AcDb::kTextCenter: dx = w / 2; break;
    case AcDb::kTextRight: dx = w; break;
    case AcDb::kTextMid: dx = w / 2; break;
    default: break;
    }
    // This mode centres on the measured box and ignores m_vmode: b = -1 and t = 3 give dy = 1. The
    // vertical modes below use the nominal height, apart from bottom, which uses the measured
    // lower edge.
    if (m_hmode == AcDb::kTextMid) dy = (b + t) / 2;
    else switch (m_vmode) {
        case AcDb::kTextBottom: dy = b; break;
        case AcDb::kTextVertMid: dy = m_height / 2; break;
        case AcDb::kTextTop: dy = m_height; break;
        default: break;
    }
    if (isMirroredInX()) dx = -dx;
    if (isMirroredInY()) dy = -dy;
    // The offset is turned along the baseline, then into world space. Right-aligned text 10 wide,
    // rotated by 90 degrees, gets the offset (0, 10) and so starts 10 below its alignment point.
    AcGeVector3d off(dx * std::cos(m_rotation) - dy * std::sin(m_rotation), dx * std::sin(m_rotation) + dy * std::cos(m_rotation), 0);
    off.transformBy(ecs);
    m_position = m_align - off;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::subGetGeomExtents(AcDbExtents& ext) const {
    double l, b, r, t, adv;
    Acad::ErrorStatus es = getTextBox(l, b, r, t, adv);
    if (es != Acad::eOk) return es;
    double sx = 1, sy = 1;
    if ((m_hmode == AcDb::kTextAlign || m_hmode == AcDb::kTextFit) && std::max(adv, r) > 0) {
        // Stretches the box to span the two points: a width of 8 between points 12 apart gives
        // 1.5.
        sx = m_position.distanceTo(m_align) / std::max(adv, r);
    }
    double tanOb = std::tan(m_oblique);
    AcGeMatrix3d ecs = AcGeMatrix3d::planeToWorld(m_normal);
    AcGeVector3d ux(std::cos(m_rotation), std::sin(m_rotation), 0), uy(-std::sin(m_rotation), std::cos(m_rotation), 0);
    ux.transformBy(ecs);
    uy.transformBy(ecs);
    ext = AcDbExtents();
    double xs[2] = {l, r}, ys[2] = {b, t};
    for (double x : xs)
        for (double y : ys) {
            // The slant is added here because the measuring knows nothing of the oblique angle: at
            // 45 degrees a corner at y = 2 moves 2 to the right.
            double lx = (x + y * tanOb) * sx, ly = y * sy;
            if (isMirroredInX()) lx = -lx;
            if (isMirroredInY()) ly = -ly;
            ext.addPoint(m_position + ux * lx + uy * ly);
        }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::subTransformBy(const AcGeMatrix3d& m) {
    AcGeMatrix3d ecs = AcGeMatrix3d::planeToWorld(m_normal);
    AcGeVector3d dir = AcGeVector3d(std::cos(m_rotation), std::sin(m_rotation), 0).transformBy(ecs);
    // Baseline and up vector are transformed as vectors and the size and angle read back from
    // them, which also handles uneven scales. dir starts at unit length, so its new length is the
    // scale along the baseline.
    AcGeVector3d up = m_normal.crossProduct(dir) * m_height;
    AcGeVector3d n = m_normal;
    n.transformBy(m);
    dir.transformBy(m);
    up.transformBy(m);
    if (n.isZeroLength() || dir.isZeroLength() || up.isZeroLength()) return Acad::eInvalidInput;
    m_position.transformBy(m);
    m_align.transformBy(m);
    m_normal = n.normal();
    double oldHeight = m_height;
    // the height is the part of the up vector square to the baseline
    double h = up.crossProduct(dir.normal()).length();
    if (h <= 0) return Acad::eInvalidInput;
    m_height = h;
    // The factor takes up what the height does not. Doubling x alone leaves the height and doubles
    // the width factor; doubling everything gives 2 / 2 = 1 and leaves the factor alone.
    m_width *= dir.length() / (h / oldHeight);
    AcGeVector3d local = dir;
    // Uses the new m_normal, so it must come after the assignment above.
    local.transformBy(AcGeMatrix3d::worldToPlane(m_normal));
    double rot = std::atan2(local.y, local.x);
    if (m.det() < 0) {
        // A mirror keeps the text readable as AutoCAD does: either run it backwards
        // (turned half round) or upside down, whichever leaves it closer to upright.
        double alt = rot + kPi;
        // Flipping x turns rotation 0 into 180 degrees; the half turn brings it back to 0 and the
        // text runs backwards. Flipping y leaves 0, which is already upright, so the text is
        // turned upside down. The margin makes vertical text, where both cosines are near zero,
        // take the second branch.
        if (std::cos(alt) > std::cos(rot) + 1e-12) {
            rot = alt;
            mirrorInX(!isMirroredInX());
        } else {
            mirrorInY(!isMirroredInY());
        }
    }
    m_rotation = normAngle(rot);
    xDataTransformBy(m);
    return Acad::eOk;
}
