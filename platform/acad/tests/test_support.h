#pragma once
// Shared helpers for the AutoCAD-layer tests.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>
#include "arxHeaders.h"
#include "run_command.h"

const double kPi = 3.14159265358979323846;
const double kTol = 1e-9;

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/zk-acad-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::string cmd = "rm -rf '" + path + "'"; (void)!system(cmd.c_str()); }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::wstring wfile(const std::string& name) const {
        std::string f = file(name);
        return std::wstring(f.begin(), f.end());
    }
    std::string path;
};

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
inline void writeText(const std::string& path, const std::string& s) {
    std::ofstream out(path, std::ios::binary);
    out << s;
}

// Runs a python script with Debian's interpreter; gives its output and exit code.
inline int runPython(const std::string& script, std::string& output) {
    TempDir t;
    writeText(t.file("s.py"), script);
    std::string cmd = "/usr/bin/python3 '" + t.file("s.py") + "' 2>&1";
    int status = -1;
    output += ZkRunCommand(cmd, &status);
    return status;
}

// Checks a point against its expected coordinates.
// A text's string (textString hands out a copy the caller frees).
inline std::wstring textOf(const AcDbText* t) {
    ACHAR* s = t->textString();
    std::wstring r = s ? s : L"";
    acad_free(s);
    return r;
}

inline void expectPt(const AcGePoint3d& p, double x, double y, double z = 0, double tol = 1e-9) {
    EXPECT_NEAR(x, p.x, tol);
    EXPECT_NEAR(y, p.y, tol);
    EXPECT_NEAR(z, p.z, tol);
}

// Adds an empty block named `name`; gives it open for write with its id in
// `id`, or nullptr when it could not be added.
inline AcDbBlockTableRecord* newBlockRecord(AcDbDatabase* db, const wchar_t* name, AcDbObjectId& id) {
    AcDbBlockTable* bt = nullptr;
    EXPECT_EQ(Acad::eOk, db->getBlockTable(bt, AcDb::kForWrite));
    if (!bt) return nullptr;
    auto* rec = new AcDbBlockTableRecord;
    rec->setName(name);
    Acad::ErrorStatus es = bt->add(id, rec);
    bt->close();
    EXPECT_EQ(Acad::eOk, es);
    if (es != Acad::eOk) {
        delete rec;
        return nullptr;
    }
    return rec;
}

// A block of the given name holding the given entities (closed).
inline AcDbObjectId blockOf(AcDbDatabase* db, const wchar_t* name, std::vector<AcDbEntity*> ents) {
    AcDbObjectId id;
    auto* rec = newBlockRecord(db, name, id);
    if (!rec) return id;
    for (AcDbEntity* e : ents) {
        EXPECT_EQ(Acad::eOk, rec->appendAcDbEntity(e));
        e->close();
    }
    rec->close();
    return id;
}

// Adds an entity to model space and closes it; gives its id.
inline AcDbObjectId addToModel(AcDbDatabase* db, AcDbEntity* ent) {
    AcDbBlockTable* bt = nullptr;
    EXPECT_EQ(Acad::eOk, db->getBlockTable(bt, AcDb::kForRead));
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(Acad::eOk, bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite));
    bt->close();
    AcDbObjectId id;
    EXPECT_EQ(Acad::eOk, ms->appendAcDbEntity(id, ent));
    ent->close();
    ms->close();
    return id;
}

// Entities that own others, added to model space: a 2D polyline with its
// vertices, a reference to a block with an attribute definition (the
// reference with its attribute) and a radial dimension.
inline void addOwnersAndDimension(AcDbDatabase* db) {
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(0, 0, 0));
    pts.append(AcGePoint3d(4, 1, 0));
    pts.append(AcGePoint3d(5, 5, 0));
    addToModel(db, new AcDb2dPolyline(AcDb2dPolyline::k2dSimplePoly, pts, 0, true));
    AcDbObjectId blockId;
    AcDbBlockTableRecord* rec = newBlockRecord(db, L"TAG", blockId);
    if (!rec) return;
    rec->appendAcDbEntity(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1));
    rec->appendAcDbEntity(new AcDbAttributeDefinition(AcGePoint3d(0, 0, 0), L"A1", L"NO", L"Number"));
    rec->close();
    AcDbObjectId refId = addToModel(db, new AcDbBlockReference(AcGePoint3d(10, 10, 0), blockId));
    AcDbBlockReference* br = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(br, refId, AcDb::kForWrite));
    if (br) {
        br->appendAttribute(new AcDbAttribute(AcGePoint3d(10, 10, 0), L"B7", L"NO"));
        br->close();
    }
    addToModel(db, new AcDbRadialDimension(AcGePoint3d(20, 0, 0), AcGePoint3d(23, 4, 0), 1.5));
}
inline AcDbObjectId addLayer(AcDbDatabase* db, const wchar_t* name, int color = 7) {
    AcDbLayerTable* t = nullptr;
    EXPECT_EQ(Acad::eOk, db->getLayerTable(t, AcDb::kForWrite));
    auto* r = new AcDbLayerTableRecord;
    r->setName(name);
    AcCmColor c;
    c.setColorIndex((Adesk::UInt16)color);
    r->setColor(c);
    AcDbObjectId id;
    EXPECT_EQ(Acad::eOk, t->add(id, r));
    r->close();
    t->close();
    return id;
}
inline void regApp(AcDbDatabase* db, const wchar_t* name) {
    AcDbRegAppTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db->getRegAppTable(t, AcDb::kForWrite));
    if (!t->has(name)) {
        auto* r = new AcDbRegAppTableRecord;
        r->setName(name);
        ASSERT_EQ(Acad::eOk, t->add(r));
        r->close();
    }
    t->close();
}
inline std::vector<AcDbObjectId> modelIds(AcDbDatabase* db) {
    std::vector<AcDbObjectId> r;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return r;
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        it->getEntityId(id);
        r.push_back(id);
    }
    delete it;
    ms->close();
    return r;
}

// Feeds the given lines as typed input for its life. The command line's text
// goes to *log (cleared first) or, without one, nowhere.
class TypedInput {
public:
    explicit TypedInput(std::vector<std::wstring> lines, std::wstring* log = nullptr)
        : q(lines.begin(), lines.end()), outer_(log_) {
        log_ = log;
        if (log) log->clear();
        prev_ = acutSetPrintSink(log ? &toLog : &toNowhere);
        acedSetInputReader([this](std::wstring& l) {
            if (q.empty()) return false;
            l = q.front();
            q.pop_front();
            return true;
        });
        acedHostClearError();
    }
    ~TypedInput() {
        acedSetInputReader(nullptr);
        acutSetPrintSink(prev_);
        log_ = outer_;
    }
    TypedInput(const TypedInput&) = delete;
    TypedInput& operator=(const TypedInput&) = delete;
    std::deque<std::wstring> q;   // the lines not read yet

private:
    static void toLog(const ACHAR* s) { *log_ += s; }
    static void toNowhere(const ACHAR*) {}
    static inline std::wstring* log_ = nullptr;
    std::wstring* outer_;
    AcutPrintSink prev_;
};

// A text style record of the given font file (and face) added to the drawing.
inline AcDbObjectId addStyle(AcDbDatabase* db, const wchar_t* name, const std::wstring& file, const wchar_t* face = nullptr) {
    AcDbTextStyleTable* t = nullptr;
    EXPECT_EQ(Acad::eOk, db->getTextStyleTable(t, AcDb::kForWrite));
    auto* r = new AcDbTextStyleTableRecord;
    r->setName(name);
    r->setFileName(file.c_str());
    if (face) r->setFont(face, false, false, 0, 0);
    AcDbObjectId id;
    EXPECT_EQ(Acad::eOk, t->add(id, r));
    r->close();
    t->close();
    return id;
}

// A solid's volume, from its mass properties.
inline double volumeOf(const AcDb3dSolid& s) {
    double v = -1;
    AcGePoint3d c;
    EXPECT_EQ(Acad::eOk, s.getMassProp(v, c));
    return v;
}

// Typed input; the command line's text lands in g_log.
inline std::wstring g_log;
struct Typed : TypedInput {
    explicit Typed(std::vector<std::wstring> lines) : TypedInput(std::move(lines), &g_log) {}
};

// A metafile as the independent reader wmf2svg draws it: the picture's size,
// its first line and how many lines and ellipses it holds.
struct WmfPicture {
    std::string svg;   // "" when wmf2svg refused the file
    double width = 0, height = 0;
    double x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    int lines = 0;
    bool ellipses = false;
};
inline WmfPicture readWmfPicture(const std::string& wmf) {
    WmfPicture pic;
    std::string svgFile = wmf + ".svg";
    std::string cmd = "wmf2svg -o '" + svgFile + "' '" + wmf + "' > /dev/null 2>&1";
    if (system(cmd.c_str()) != 0) return pic;
    pic.svg = readText(svgFile);
    size_t at = pic.svg.find("<svg width=");
    if (at != std::string::npos) sscanf(pic.svg.c_str() + at, "<svg width=\"%lf\" height=\"%lf\"", &pic.width, &pic.height);
    for (at = pic.svg.find("<line"); at != std::string::npos; at = pic.svg.find("<line", at + 1))
        if (pic.lines++ == 0)
            sscanf(pic.svg.c_str() + at, "<line x1=\"%lf\" y1=\"%lf\" x2=\"%lf\" y2=\"%lf\"", &pic.x1, &pic.y1, &pic.x2, &pic.y2);
    pic.ellipses = pic.svg.find("<ellipse") != std::string::npos;
    return pic;
}
