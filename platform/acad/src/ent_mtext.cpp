// Multiline text: contents with format codes, lines without them, explode into texts, extents, DXF.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include "entdxf.h"

using namespace zkent;

ZK_DEFINE_BUILTIN(AcDbMText, AcDbEntity, L"MTEXT", ACRX_CONSTRUCTOR_FN(AcDbMText))

AcDbMText::AcDbMText()
    : m_normal(0, 0, 1), m_rotation(0), m_width(0), m_height(2.5), m_spacing(1), m_attach(kTopLeft), m_flow(kLtoR) {
    // New text takes the drawing's current TEXTSIZE; the 2.5 from the initializer stays only when
    // there is no working database.
    if (AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase()) m_height = db->textsize();
}
// Keeps m_normal a unit vector, which the plane matrices and the up vector in subTransformBy count
// on. The rotation is left as it is, so the text's direction turns along with its plane.
Acad::ErrorStatus AcDbMText::setNormal(const AcGeVector3d& v) {
    if (v.isZeroLength()) return Acad::eInvalidInput;
    m_normal = v.normal();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbMText::setRotation(double a) { m_rotation = normAngle(a); return Acad::eOk; }
// The rotation is measured from the X axis of the text's own plane, so the vector is built there
// and then taken to world coordinates. With the normal on Z and a rotation of 0 it is (1,0,0).
AcGeVector3d AcDbMText::direction() const {
    AcGeVector3d d(std::cos(m_rotation), std::sin(m_rotation), 0);
    return d.transformBy(AcGeMatrix3d::planeToWorld(m_normal));
}
// The reverse of direction(): the vector is taken into the text's plane and its part along the
// normal is dropped. A vector parallel to the normal leaves nothing to measure and is refused,
// with the rotation unchanged. Length does not matter: (0,5,0) with the normal on Z gives pi/2. It
// relies on m_normal, so a new normal has to be set first.
Acad::ErrorStatus AcDbMText::setDirection(const AcGeVector3d& v) {
    AcGeVector3d d = v;
    d.transformBy(AcGeMatrix3d::worldToPlane(m_normal));
    if (std::hypot(d.x, d.y) < 1e-12) return Acad::eInvalidInput;
    m_rotation = normAngle(std::atan2(d.y, d.x));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbMText::setAttachment(AttachmentPoint a) {
    // Row and column are later computed from this number, so a value outside the nine positions
    // must not be stored.
    if (a < kTopLeft || a > kBottomRight) return Acad::eInvalidInput;
    m_attach = a;
    return Acad::eOk;
}
// Returns a new copy made by acutNewString, which the caller has to free.
ACHAR* AcDbMText::contents() const {
    ACHAR* s = nullptr;
    acutNewString(m_contents.c_str(), s);
    return s;
}
// Null empties the text. The result counts the stored characters, format codes included.
int AcDbMText::setContents(const ACHAR* s) {
    m_contents = s ? s : L"";
    return (int)m_contents.size();
}

// Strips format codes: \P and \N break lines, \S stacks become a/b, groups and switches vanish.
static void splitParagraphs(const std::wstring& s, std::vector<std::wstring>& lines) {
    // Starting with one empty line keeps lines.back() valid throughout and means that empty
    // contents still yield one line; actualHeight depends on that.
    lines.assign(1, std::wstring());
    for (size_t i = 0; i < s.size(); ++i) {
        wchar_t c = s[i];
        if (c == L'{' || c == L'}') continue;
        if (c != L'\\') { lines.back() += c; continue; }
        // A lone backslash at the very end has no code letter and is dropped.
        if (i + 1 >= s.size()) break;
        wchar_t k = s[++i];
        switch (k) {
        case L'P': case L'N': lines.emplace_back(); break;
        case L'~': lines.back() += L' '; break;
        case L'\\': case L'{': case L'}': lines.back() += k; break;
        // These switches have no argument, so skipping the letter is enough and the text after it
        // stays.
        case L'L': case L'l': case L'O': case L'o': case L'K': case L'k': break;
        case L'S': {
            // The stack runs to the semicolon, or to the end of the contents if there is none:
            // \S1^2; becomes 1/2. Afterwards i rests on the semicolon, and the loop's own ++i
            // steps over it.
            size_t e = s.find(L';', i + 1);
            std::wstring st = s.substr(i + 1, e == std::wstring::npos ? std::wstring::npos : e - i - 1);
            for (wchar_t& q : st) if (q == L'^' || q == L'#') q = L'/';
            lines.back() += st;
            i = e == std::wstring::npos ? s.size() : e;
            break;
        }
        // These codes carry an argument up to a semicolon, as in \H2.5; and all of it is skipped.
        // Without a semicolon the remainder of the contents is taken as the argument.
        case L'A': case L'C': case L'c': case L'F': case L'f': case L'H': case L'Q': case L'T': case L'W': case L'p': {
            size_t e = s.find(L';', i + 1);
            i = e == std::wstring::npos ? s.size() : e;
            break;
        }
        case L'U':
            // \U+XXXX: a character by its code
            if (i + 5 < s.size() + 0 && s[i + 1] == L'+') {
                // i stands on the U here, so the four hex digits are at i + 2 to i + 5. Adding 5
                // leaves i on the last digit: \U+00B0 adds one degree sign. If the contents are
                // too short or the plus is missing, only \U is dropped and what follows is kept as
                // text.
                wchar_t v = (wchar_t)std::wcstol(s.substr(i + 2, 4).c_str(), nullptr, 16);
                lines.back() += v;
                i += 5;
            }
            break;
        // An unknown code is kept with its backslash, so no text is lost.
        default: lines.back() += L'\\'; lines.back() += k; break;
        }
    }
}
// Characters a line may break before and after (CJK ideographs, kana, hangul, full-width forms).
static bool breaksAround(wchar_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}
// Closing punctuation stays with the character before it.
static bool closesLine(wchar_t c) {
    // The test for 0 is needed because wcschr also finds the terminating null of its string and
    // would report a null character as punctuation.
    return c != 0 && wcschr(L"\x3001\x3002\xFF0C\xFF0E\xFF1A\xFF1B\xFF1F\xFF01\xFF09\x300D\x300F\x3011\x201D\x2019", c) != nullptr;
}
// Removes blanks only, not tabs; a string of nothing but blanks becomes empty.
static std::wstring trimRight(const std::wstring& s) {
    size_t e = s.find_last_not_of(L' ');
    return e == std::wstring::npos ? std::wstring() : s.substr(0, e + 1);
}
namespace {
// Widths of candidate lines in the text's style; a font that cannot be found counts a cell of the height per character.
struct LineMeasure {
    AcGiTextStyle style;
    bool measurable = true;
    LineMeasure(AcDbObjectId styleId, double height) {
        if (styleId.isValid()) style.loadStyleRec(styleId);
        else measurable = false;
        // The height is set after the style record is loaded, so the text's own height is the one
        // measured with and not the size kept in the style.
        style.setTextSize(height);
    }
    double width(const std::wstring& s) const {
        // The larger of advance and right edge is taken, as the last glyph may reach beyond its
        // advance. The fallback below is plain arithmetic: height 2.5, x scale 1 and 4 characters
        // give 10.
        double l, b, r, t, adv;
        if (measurable && style.measure(s.c_str(), false, l, b, r, t, adv) == Acad::eOk) return std::max(adv, r);
        return style.textSize() * style.xScale() * (double)s.size();
    }
};
}  // namespace
// Breaks a paragraph greedily at blanks and around CJK characters; a word wider than the width keeps its own line.
static void wrapParagraph(const std::wstring& p, const LineMeasure& m, double width, std::vector<std::wstring>& out) {
    // First the paragraph is cut into pieces that may not be split further. A word carries the
    // blanks after it, so "ab cd" gives "ab " and "cd"; a CJK character is a piece by itself
    // together with the closing punctuation that follows.
    std::vector<std::wstring> tokens;
    for (size_t i = 0; i < p.size();) {
        size_t j = i;
        if (breaksAround(p[j]) && p[j] != L' ') {
            ++j;
            while (j < p.size() && closesLine(p[j])) ++j;
        } else {
            while (j < p.size() && p[j] != L' ' && !breaksAround(p[j])) ++j;
        }
        while (j < p.size() && p[j] == L' ') ++j;
        if (j == i) ++j;
        tokens.push_back(p.substr(i, j - i));
        i = j;
    }
    std::wstring line;
    for (const auto& t : tokens) {
        // The first piece of a line is taken without measuring. That is how an overlong word gets
        // a line of its own instead of being refused forever.
        if (line.empty()) { line = t; continue; }
        std::wstring cand = line + t;
        // Trailing blanks do not count towards the width, and the tiny relative margin lets a line
        // that fits exactly survive rounding. With 2.5 per character and a width of 10, "ab cd"
        // needs 12.5 and is broken into "ab" and "cd".
        if (m.width(trimRight(cand)) <= width * (1 + 1e-12)) { line = cand; continue; }
        out.push_back(trimRight(line));
        line = t;
    }
    // The last line is still pending when the pieces run out. This also gives a paragraph of
    // blanks its one empty line.
    out.push_back(trimRight(line));
}
void AcDbMText::textLines(std::vector<std::wstring>& lines) const {
    std::vector<std::wstring> paras;
    splitParagraphs(m_contents, paras);
    // A width of 0 means no wrapping: each paragraph is one line. Written as a negation, the test
    // also sends a NaN width this way.
    if (!(m_width > 0)) { lines = paras; return; }
    LineMeasure m(m_style, m_height);
    lines.clear();
    for (const auto& p : paras) {
        // An empty paragraph keeps its line, so blank lines still take up space in the layout.
        if (p.empty()) { lines.push_back(p); continue; }
        wrapParagraph(p, m, m_width, lines);
    }
}
// Goes by paragraphs, not by wrapped lines, so the result does not change with the width or the
// font. Line ends stand between paragraphs, with none after the last.
AcString AcDbMText::text() const {
    std::vector<std::wstring> lines;
    splitParagraphs(m_contents, lines);
    std::wstring r;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) r += L"\r\n";
        r += lines[i];
    }
    return AcString(r);
}
double AcDbMText::actualHeight(AcGiWorldDraw*) const {
    std::vector<std::wstring> lines;
    textLines(lines);
    // textLines yields at least one line, so the unsigned subtraction cannot wrap round. Three
    // lines of height 2.5 with a line spacing of 4 give 2.5 + 2 * 4 = 10.5.
    return m_height + (double)(lines.size() - 1) * lineSpacing();
}

// Line i's alignment point in the text's frame (x along the direction from the location).
static void lineAnchor(AcDbMText::AttachmentPoint a, double width, size_t i, size_t n, double h, double step,
                       double& x, double& y) {
    // The nine attachment values run row by row from 1: 6 gives column 2 (right) and row 1
    // (middle).
    int col = ((int)a - 1) % 3, row = ((int)a - 1) / 3;
    x = col == 0 ? 0 : col == 1 ? width / 2 : width;
    // when the width is 0 the lines are aligned on the location itself
    if (width == 0) x = 0;
    // total reaches from the top of the first line to the baseline of the last. With h = 2, step =
    // 3 and n = 3 it is 8, and the baselines lie at -2, -5, -8 for top, 2, -1, -4 for middle and
    // 6, 3, 0 for bottom attachment.
    double total = h + (double)(n - 1) * step;
    double firstBase = row == 0 ? -h : row == 1 ? total / 2 - h : total - h;
    y = firstBase - (double)i * step;
}

// Makes one AcDbText per non-empty line and appends it to out; the new objects are in no database
// and belong to the caller. The extents and the fragments are built on this too, so a change in
// layout here reaches them as well.
Acad::ErrorStatus AcDbMText::subExplode(AcDbVoidPtrArray& out) const {
    std::vector<std::wstring> lines;
    textLines(lines);
    AcGeMatrix3d ecs = AcGeMatrix3d::planeToWorld(m_normal);
    // The text's own x and y axes, both turned by the rotation and taken into world space, since
    // lineAnchor gives its offsets along them.
    AcGeVector3d ux(std::cos(m_rotation), std::sin(m_rotation), 0), uy(-std::sin(m_rotation), std::cos(m_rotation), 0);
    ux.transformBy(ecs);
    uy.transformBy(ecs);
    int col = ((int)m_attach - 1) % 3;
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty line makes no text, but its index still counts, so the lines below it keep
        // their places.
        if (lines[i].empty()) continue;
        double x, y;
        lineAnchor(m_attach, m_width, i, lines.size(), m_height, lineSpacing(), x, y);
        AcGePoint3d p = m_location + ux * x + uy * y;
        auto* t = new AcDbText(p, lines[i].c_str(), m_style, m_height, m_rotation);
        t->setPropertiesFrom(this);
        t->setNormal(m_normal);
        // A left-aligned text is placed by its position alone. Centred and right-aligned ones are
        // placed by the alignment point, and adjustAlignment then works out the position from it,
        // so it must come after the mode and the point are set.
        if (col != 0) {
            t->setHorizontalMode(col == 1 ? AcDb::kTextCenter : AcDb::kTextRight);
            t->setAlignmentPoint(p);
            t->adjustAlignment(database());
        }
        out.append(t);
    }
    return Acad::eOk;
}
void AcDbMText::explodeFragments(AcDbMTextEnum fn, void* param, AcGiWorldDraw*) const {
    if (!fn) return;
    AcDbVoidPtrArray texts;
    subExplode(texts);
    for (void* p : texts) {
        auto* t = static_cast<AcDbText*>(p);
        AcDbMTextFragment f;
        f.location = t->position();
        f.normal = m_normal;
        f.direction = direction();
        f.text = t->textStringConst();
        f.capsHeight = m_height;
        double l, b, r, top, adv;
        // The wider of advance and right edge is used, as in LineMeasure.
        if (t->getTextBox(l, b, r, top, adv) == Acad::eOk) f.extents.set(std::max(adv, r), top - b);
        f.colorIndex = colorIndex();
        // A result of 0 from the callback ends the enumeration. The texts are deleted in a loop of
        // their own, so those not reached are freed too.
        int go = fn(&f, param);
        if (!go) break;
    }
    for (void* p : texts) delete static_cast<AcDbText*>(p);
}
Acad::ErrorStatus AcDbMText::subGetGeomExtents(AcDbExtents& ext) const {
    AcDbVoidPtrArray texts;
    subExplode(texts);
    ext = AcDbExtents();
    Acad::ErrorStatus es = Acad::eOk;
    for (void* p : texts) {
        AcDbExtents e;
        // After a first failure nothing more is measured, but the loop goes on because the
        // remaining texts still have to be deleted.
        if (es == Acad::eOk) {
            es = static_cast<AcDbText*>(p)->getGeomExtents(e);
            if (es == Acad::eOk) ext.addExt(e);
        }
        delete static_cast<AcDbText*>(p);
    }
    if (es != Acad::eOk) return es;
    // Text with no visible line has the location as its extents rather than an empty box.
    if (texts.isEmpty()) ext.addPoint(m_location);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbMText::subTransformBy(const AcGeMatrix3d& m) {
    // up is as long as the text is high, so its length after the transform shows how the height
    // changes: with height 2.5 and a scale of 2 it becomes 5, and s is 2. It has to be built
    // before any member is altered.
    AcGeVector3d dir = direction(), up = m_normal.crossProduct(dir) * m_height;
    AcGeVector3d n = m_normal;
    n.transformBy(m);
    dir.transformBy(m);
    up.transformBy(m);
    // Checked before the first member is changed, so a refused matrix leaves the text as it was.
    if (n.isZeroLength() || dir.isZeroLength()) return Acad::eInvalidInput;
    double s = up.length() / m_height;
    m_location.transformBy(m);
    m_normal = n.normal();
    // multiline text is never stored mirrored: a mirror keeps its direction readable
    if (m.det() < 0) {
        // Looks at the direction in the plane of the new normal, so m_normal must already be set.
        // Mirroring unrotated text about the Y axis turns (1,0,0) into (-1,0,0); local.x is
        // negative, the direction is reversed, and the rotation stays 0.
        AcGeVector3d local = dir;
        local.transformBy(AcGeMatrix3d::worldToPlane(m_normal));
        if (local.x < 0) dir = -dir;
    }
    setDirection(dir);
    // Height and width share the factor taken along the up direction, so an uneven scale does not
    // stretch the width separately.
    m_height *= s;
    m_width *= s;
    xDataTransformBy(m);
    return Acad::eOk;
}
// The order and types of these fields must match dwgInFields exactly: the values carry no tags, so
// a shift on one side garbles everything after it.
Acad::ErrorStatus AcDbMText::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writePoint3d(m_location);
    f->writeVector3d(m_normal);
    f->writeDouble(m_rotation);
    f->writeDouble(m_width);
    f->writeDouble(m_height);
    f->writeDouble(m_spacing);
    f->writeHardPointerId(m_style);
    f->writeInt16((Adesk::Int16)m_attach);
    f->writeInt16((Adesk::Int16)m_flow);
    f->writeInt16(m_spacingStyle);
    f->writeString(m_contents.c_str());
    return f->filerStatus();
}
Acad::ErrorStatus AcDbMText::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readPoint3d(&m_location);
    f->readVector3d(&m_normal);
    f->readDouble(&m_rotation);
    f->readDouble(&m_width);
    f->readDouble(&m_height);
    f->readDouble(&m_spacing);
    f->readHardPointerId(&m_style);
    // Both are read into plain integers first, so the attachment can be brought into 1 to 9 before
    // the cast: 0 becomes 1 and 12 becomes 9. lineAnchor counts on that range.
    Adesk::Int16 a = 1, fl = 1;
    f->readInt16(&a);
    f->readInt16(&fl);
    f->readInt16(&m_spacingStyle);
    m_attach = (AttachmentPoint)std::min(9, std::max(1, (int)a));
    m_flow = (FlowDirection)fl;
    f->readString(m_contents);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbMText::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbMText");
    f->writePoint3d(10, m_location);
    f->writeDouble(40, m_height);
    f->writeDouble(41, m_width);
    f->writeInt16(71, (Adesk::Int16)m_attach);
    f->writeInt16(72, (Adesk::Int16)m_flow);
    // long contents go in 250-character pieces (3), the last piece in 1
    size_t i = 0;
    // The test is strictly greater, so exactly 250 characters go whole into group 1, and 600 give
    // two pieces in 3 and the last 100 in 1. Group 1 is written even for empty contents.
    for (; m_contents.size() - i > 250; i += 250) f->writeString(3, m_contents.substr(i, 250).c_str());
    f->writeString(1, m_contents.substr(i).c_str());
    // The style goes out by name, and the group is left out if the id leads to no record.
    if (auto* r = zkObjectAs<AcDbSymbolTableRecord>(m_style)) f->writeString(7, r->name());
    if (m_normal != AcGeVector3d::kZAxis) f->writeVector3d(210, m_normal);
    // The direction is written instead of a rotation angle; dxfInFields prefers it to group 50.
    f->writeVector3d(11, direction());
    f->writeInt16(73, m_spacingStyle);
    f->writeDouble(44, m_spacing);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbMText::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    AcDbDatabase* db = f->database();
    // Contents, style name and direction are gathered first and applied once all groups are read,
    // so the result does not depend on the order in which they arrive.
    std::wstring pieces, last, style;
    bool haveDir = false;
    AcGeVector3d dir;
    double rotDeg = 0;
    bool embedded = false;
    es = readAllGroups(f, [&](const resbuf& rb) {
        // Newer files follow the text with its columns as an embedded object: its groups are not the text's.
        if (rb.restype == 101) embedded = true;
        if (embedded) return;
        switch (rb.restype) {
        case 10: m_location = pt(rb); break;
        // A height of 0 or less is ignored and the present one stays; subTransformBy divides by
        // it.
        case 40: if (rb.resval.rreal > 0) m_height = rb.resval.rreal; break;
        case 41: m_width = std::max(0.0, rb.resval.rreal); break;
        // An attachment out of range is ignored here, unlike in dwgInFields, which moves it to the
        // nearest valid value.
        case 71: if (rb.resval.rint >= 1 && rb.resval.rint <= 9) m_attach = (AttachmentPoint)rb.resval.rint; break;
        case 72: if (rb.resval.rint >= kLtoR && rb.resval.rint <= kByStyle) m_flow = (FlowDirection)rb.resval.rint; break;
        case 3: pieces += str(rb); break;
        case 1: last = str(rb); break;
        case 7: style = str(rb); break;
        case 210: if (!vec(rb).isZeroLength()) m_normal = vec(rb).normal(); break;
        case 11: dir = vec(rb); haveDir = !dir.isZeroLength(); break;
        case 50: rotDeg = rb.resval.rreal; break;
        case 44: if (rb.resval.rreal >= 0.25 && rb.resval.rreal <= 4) m_spacing = rb.resval.rreal; break;
        case 73: m_spacingStyle = rb.resval.rint; break;
        default: break;
        }
    });
    if (es != Acad::eOk) return es;
    m_contents = pieces + last;
    // Waits until here because setDirection works in the plane of m_normal, and group 210 may come
    // after group 11. Group 50 is used only without a direction and is in degrees: 90 becomes
    // pi/2.
    if (haveDir) setDirection(dir);
    else m_rotation = normAngle(rotDeg / kDeg);
    if (db && db->textStyleTableId().isValid()) {
        AcDbSymbolTable* t = AcDbSymbolTable::cast(db->textStyleTableId().stub()->obj);
        AcDbObjectId id;
        // A missing or unknown style name falls back to the drawing's current text style. Without
        // a database the style id is left alone.
        if (t && !style.empty() && t->getAt(style.c_str(), id) == Acad::eOk) m_style = id;
        else m_style = db->textstyle();
    }
    return es;
}
