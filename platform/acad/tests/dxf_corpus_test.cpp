// Drawings written by other programs: LibreCAD's part library and hatch
// patterns open, save, and the saved drawing holds what ezdxf finds in the original.
#include <algorithm>
#include <filesystem>
#include <zkwin.h>
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Collects the DXF files beneath these directories, reads each into a database of its own, saves
// it to a temporary directory and lets a Python script compare original and saved drawing through
// ezdxf. The C++ side hands over a tab-separated list of pairs and gets plain text back, so the
// result words the script prints are a contract: the test searches that text for REFUSED, BAD and
// DIFF at the start of a line and for the closing FILES line. Rewording a print in the script
// therefore means changing the searches too, or failures would pass unseen.
const char* kCorpusRoots[] = {"/usr/share/librecad/library", "/usr/share/librecad/patterns"};

// One line per file: "<original>\t<saved or ->\t<the read's repairs>". Compares each pair as ezdxf
// sees it: entity counts by type, blocks and a clean audit, then every entity
// of model space, paper space and each named block, in order: its type, layer,
// linetype, colour, lineweight and geometry (numbers within 1e-9 relative).
const char* kCompare = R"PY(
import collections, math, multiprocessing, sys
import ezdxf
from ezdxf import recover
from ezdxf.math import Vec3, Vec2

def load(path, tolerant):
    try:
        return ezdxf.readfile(path)
    except ezdxf.DXFStructureError:
        if not tolerant:
            raise
        return recover.readfile(path)[0]

SKIP = {"handle", "owner", "layer", "linetype", "color", "true_color", "lineweight", "transparency", "color_name",
        "material_handle", "plotstyle_handle", "visualstyle_handle", "shadow_mode", "paperspace"}

def flat(v, out):
    if isinstance(v, bool):
        out.append(float(v))
    elif isinstance(v, (int, float)):
        out.append(float(v))
    elif isinstance(v, (Vec3, Vec2, tuple, list)):
        for x in v:
            flat(x, out)
    elif hasattr(v, "__iter__") and not isinstance(v, str):
        for x in v:
            flat(x, out)

def edgeData(edge):
    out = [edge.type.name if hasattr(edge.type, "name") else str(edge.type)]
    names = getattr(edge, "__slots__", None) or list(getattr(edge, "__dict__", {}).keys())
    for n in sorted(names):
        v = getattr(edge, n, None)
        if isinstance(v, str):
            continue
        flat(v, out)
    return out

def geometry(e):
    g = {}
    names = set(e.dxf.all_existing_dxf_attribs().keys())
    for n in names:
        if n in SKIP:
            continue
        v = e.dxf.get(n)
        if v is None:
            continue
        if isinstance(v, str):
            continue
        g[n] = v
    t = e.dxftype()
    if t == "LWPOLYLINE":
        g["points"] = list(e.get_points("xyseb"))
    elif t == "POLYLINE":
        g["vertices"] = [(tuple(v.dxf.location), v.dxf.get("bulge", 0)) for v in e.vertices]
    elif t == "SPLINE":
        g["control_points"] = list(e.control_points)
        g["fit_points"] = list(e.fit_points)
        g["knots"] = list(e.knots)
        g["weights"] = list(e.weights)
    elif t == "HATCH":
        paths = []
        for p in e.paths:
            if hasattr(p, "vertices"):
                paths.append(["poly", list(p.vertices), p.is_closed])
            else:
                paths.append(["edges"] + [edgeData(x) for x in p.edges])
        g["paths"] = paths
    elif t == "LEADER":
        g["vertices"] = list(e.vertices)
    elif t == "MTEXT":
        # the direction written for the rotation read, or the other way round
        g.pop("text_direction", None)
        g["rotation"] = e.get_rotation()
    return g

# Angles in degrees: 360 is 0.
ANGLES = {"start_angle", "end_angle", "rotation"}

def defaulted(e, name):
    v = e.dxf.get(name)
    if v is None:
        try:
            v = e.dxf.get_default(name)
        except Exception:
            v = None
    return v

def props(e):
    tc = e.dxf.get("true_color")
    col = ("rgb", tc) if tc is not None else ("aci", abs(defaulted(e, "color") or 256))
    return {"layer": str(defaulted(e, "layer") or "0").casefold(),
            "linetype": str(defaulted(e, "linetype") or "BYLAYER").casefold(),
            "colour": col,
            "lineweight": defaulted(e, "lineweight")}

def close(a, b):
    return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))

def sameGeometry(g1, g2):
    for n in sorted(set(g1) | set(g2)):
        if n not in g1 or n not in g2:
            # an attribute without a value or default on one side
            continue
        if n in ANGLES and isinstance(g1[n], (int, float)) and isinstance(g2[n], (int, float)):
            d = (g1[n] - g2[n]) % 360.0
            if min(d, 360.0 - d) > 1e-9 * max(1.0, abs(g1[n]), abs(g2[n])):
                return n, g1[n], g2[n]
            continue
        a, b = [], []
        flat(g1[n], a)
        flat(g2[n], b)
        if len(a) != len(b) or any(not close(x, y) for x, y in zip(a, b)):
            return n, g1[n], g2[n]
        if isinstance(g1[n], list) and g1[n] and isinstance(g1[n][0], list):
            if [x[0] for x in g1[n] if x and isinstance(x[0], str)] != [x[0] for x in g2[n] if x and isinstance(x[0], str)]:
                return n, g1[n], g2[n]
    return None

def fillDefaults(e1, g1, e2, g2, repairs):
    for n in set(g1) ^ set(g2):
        if n in g1:
            v = defaulted(e2, n)
            if v is not None: g2[n] = v
        else:
            v = defaulted(e1, n)
            if v is not None: g1[n] = v
    if e1.dxftype() == "INSERT":
        # the spacing of a single column or row places nothing
        for count, spacing in (("column_count", "column_spacing"), ("row_count", "row_spacing")):
            if max(g1.get(count, 1), g2.get(count, 1)) <= 1:
                g1.pop(spacing, None)
                g2.pop(spacing, None)
        # a zero scale is read as 1 and counted among the read's repairs
        if "zero scale" in repairs:
            for n in ("xscale", "yscale", "zscale"):
                if g1.get(n) == 0 and g2.get(n) == 1:
                    g2[n] = 0

def spaces(doc):
    out = {}
    for blk in doc.blocks:
        name = blk.name.upper()
        if name.startswith("*") and name != "*MODEL_SPACE" and not name.startswith("*PAPER_SPACE"):
            continue
        ents = []
        for e in blk:
            ents.append(e)
            if e.dxftype() == "INSERT":
                ents.extend(e.attribs)
        out[name] = ents
    return out

def check(pair):
    orig, saved, repairs = pair
    try:
        d1 = load(orig, True)
    except Exception as ex:
        return ("SKIP", orig, type(ex).__name__, 0, 0)
    if saved == "-":
        return ("REFUSED", orig, "", 0, 0)
    try:
        d2 = load(saved, False)
    except Exception as ex:
        return ("BAD", orig, "ezdxf cannot read the saved drawing: %s" % ex, 0, 0)
    types = [collections.Counter(e.dxftype() for e in d.modelspace()) for d in (d1, d2)]
    if types[0] != types[1]:
        return ("BAD", orig, "entities %s -> %s" % (dict(types[0]), dict(types[1])), 0, 0)
    blocks = [sorted(b.name for b in d.blocks if not b.name.startswith("*")) for d in (d1, d2)]
    if blocks[0] != blocks[1]:
        return ("BAD", orig, "blocks %s -> %s" % (blocks[0], blocks[1]), 0, 0)
    s1, s2 = spaces(d1), spaces(d2)
    diffs = []
    nents = 0
    ndiff = 0
    for name in sorted(set(s1) | set(s2)):
        a, b = s1.get(name, []), s2.get(name, [])
        if len(a) != len(b):
            diffs.append("%s: %d entities -> %d" % (name, len(a), len(b)))
            ndiff += max(len(a), len(b))
            continue
        for e1, e2 in zip(a, b):
            nents += 1
            why = None
            if e1.dxftype() != e2.dxftype():
                why = "type %s -> %s" % (e1.dxftype(), e2.dxftype())
            else:
                p1, p2 = props(e1), props(e2)
                for k in ("layer", "linetype", "colour", "lineweight"):
                    if p1[k] != p2[k]:
                        why = "%s %r -> %r" % (k, p1[k], p2[k])
                        break
                if why is None:
                    try:
                        g1, g2 = geometry(e1), geometry(e2)
                        fillDefaults(e1, g1, e2, g2, repairs)
                        d = sameGeometry(g1, g2)
                    except Exception as ex:
                        d = ("error", repr(ex), "")
                    if d:
                        why = "%s %r -> %r" % d
            if why:
                ndiff += 1
                if len(diffs) < 3:
                    diffs.append("%s %s #%s: %s" % (name, e1.dxftype(), e1.dxf.get("handle", "?"), why[:300]))
    if ndiff:
        return ("DIFF", orig, " | ".join(diffs), nents, ndiff)
    # The saved drawing audits clean but for what the original brings (a layer name ezdxf finds invalid).
    known = set(e.code for e in d1.audit().errors)
    errors = [e for e in d2.audit().errors if e.code not in known]
    if errors:
        return ("BAD", orig, "audit: %s" % "; ".join(e.message for e in errors[:3]), 0, 0)
    return ("OK", orig, "", nents, 0)

print("")
pairs = [l.rstrip("\n").split("\t") for l in open(PAIRS, encoding="utf-8") if l.strip()]
with multiprocessing.Pool(4) as pool:
    results = pool.map(check, pairs, chunksize=4)
counts = collections.Counter(r[0] for r in results)
for kind, orig, why, n, nd in results:
    if kind in ("BAD", "REFUSED", "DIFF"):
        print(kind, orig, nd, why)
print("FILES %d OK %d SKIP %d REFUSED %d BAD %d DIFF %d ENTITIES %d DIFFERING %d" % (len(results), counts["OK"], counts["SKIP"],
      counts["REFUSED"], counts["BAD"], counts["DIFF"], sum(r[3] for r in results), sum(r[4] for r in results)))
)PY";

// A file that opens here or not is judged against ezdxf: the script loads the original first and
// answers SKIP when ezdxf cannot, before it looks at the saved column. A drawing that both sides
// reject thus does not fail the test, while one rejected here alone comes back as REFUSED.
TEST(DxfCorpus, LibreCadLibraryOpensSavesAndKeepsWhatEzdxfFinds) {
    std::vector<std::string> files;
    for (const char* root : kCorpusRoots) {
        std::error_code ec;
        // With an error code passed in, a missing directory gives false instead of an exception,
        // so a machine that has just one of the two roots still tests that one.
        if (!fs::is_directory(root, ec)) continue;
        // Advancing with increment(ec) instead of ++ reports a directory that cannot be entered
        // through ec. The standard then turns the iterator into the end iterator, so the walk of
        // this root stops there and the files found so far are kept.
        for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::string ext = it->path().extension().string();
            // Lowercasing works on a copy of the extension, so PART.DXF is picked up as well and
            // is still opened under its own spelling.
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (it->is_regular_file() && ext == ".dxf") files.push_back(it->path().string());
        }
    }
    // An empty list has to leave here: the checks below would otherwise run on nothing and report
    // a pass.
    if (files.empty()) GTEST_SKIP() << "LibreCAD's library is not installed (scripts/setup installs it)";
    // Directory order is unspecified. Sorting ties the index i, and with it the name of the saved
    // file, to the same drawing from run to run as long as the library stays the same.
    std::sort(files.begin(), files.end());

    TempDir dir;
    std::string list;
    std::vector<std::string> refused;
    size_t repaired = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        // A fresh database for each file keeps one drawing's objects and repairs out of the next.
        // The first argument is false because a database about to be read into must not hold a
        // default drawing already.
        AcDbDatabase db(false, true);
        std::wstring in(files[i].begin(), files[i].end());
        // These defaults are what a refused file leaves in the list: a dash for the saved path and
        // an empty third column. The script unpacks exactly three columns, and it strips just the
        // newline from a line, so the tab before an empty column survives.
        std::string saved = "-", repairs;
        if (db.readDxfFile(in.c_str()) == Acad::eOk) {
            // Repairs are no failure. The number goes into the closing printout and is not tested.
            if (db.lastReadRepairs().count() > 0) ++repaired;
            // The script looks for the words "zero scale" in this summary. With them, an INSERT
            // scale of 0 in the original may come back as 1; without them the same change counts
            // as a difference.
            repairs = ZkToUtf8(db.lastReadRepairs().summary());
            // The index makes the name, since drawings in different library folders may share a
            // file name and would overwrite each other here.
            saved = dir.file(std::to_string(i) + ".dxf");
            std::wstring out(saved.begin(), saved.end());
            // A failed save is recorded without ending the loop. The path stays in the list all
            // the same, so the script also reports the file as BAD if ezdxf cannot load what is
            // there.
            EXPECT_EQ(Acad::eOk, db.saveAs(out.c_str(), false)) << files[i];
        } else {
            // The script sees just the dash, so the reader's own reason is kept here for the
            // failure message.
            refused.push_back(files[i] + ": " + ZkToUtf8(db.lastError()));
        }
        list += files[i] + "\t" + saved + "\t" + repairs + "\n";
    }
    writeText(dir.file("pairs.txt"), list);
    std::string out;
    // The script uses PAIRS without defining it, so the assignment is put in front of its text.
    // The path lands between single quotes in Python source and must hold neither a quote nor a
    // backslash. ASSERT is needed because a script that died early prints none of the failure
    // words, and the searches below would then succeed.
    ASSERT_EQ(0, runPython("PAIRS = '" + dir.file("pairs.txt") + "'\n" + kCompare, out)) << out;
    std::string refusedText;
    for (auto& r : refused) refusedText += r + "\n";
    // Every file ezdxf reads opens here and keeps its entities, blocks and a clean audit.
    EXPECT_EQ(std::string::npos, out.find("\nREFUSED ")) << out << refusedText;
    // The newline in the pattern limits the match to the start of a line, so BAD inside a path
    // does not count. The script prints an empty line first to give its first result line a
    // newline in front as well.
    EXPECT_EQ(std::string::npos, out.find("\nBAD ")) << out;
    // Every entity keeps its type, layer, linetype, colour, lineweight and geometry.
    EXPECT_EQ(std::string::npos, out.find("\nDIFF ")) << out;
    // Proves that the script got through the whole list. The space after the number matters:
    // without it, 12 files would also match "FILES 120". Skipped files are part of this number.
    EXPECT_NE(std::string::npos, out.find("FILES " + std::to_string(files.size()) + " ")) << out;
    // The summary is the last thing the script prints, so searching from the end finds it even
    // when a path in the lines above contains FILES.
    printf("corpus: %s(%zu read with repairs, %zu refused)\n", out.substr(out.rfind("FILES")).c_str(), repaired, refused.size());
}

}  // namespace
