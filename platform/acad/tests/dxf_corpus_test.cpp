// Drawings written by other programs: LibreCAD's part library and hatch
// patterns open, save, and the saved drawing holds what ezdxf finds in the original.
#include <algorithm>
#include <filesystem>
#include <zkwin.h>
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const char* kCorpusRoots[] = {"/usr/share/librecad/library", "/usr/share/librecad/patterns"};

// One line per file: "<original>\t<saved or ->". Compares each pair as ezdxf sees it.
const char* kCompare = R"PY(
import collections, multiprocessing
import ezdxf
from ezdxf import recover

def summary(path, tolerant=False):
    try:
        doc = ezdxf.readfile(path)
    except ezdxf.DXFStructureError:
        if not tolerant:
            raise
        doc, _ = recover.readfile(path)
    types = collections.Counter(e.dxftype() for e in doc.modelspace())
    blocks = sorted(b.name for b in doc.blocks if not b.name.startswith("*"))
    return doc, types, blocks

def check(pair):
    orig, saved = pair
    try:
        _, types, blocks = summary(orig, tolerant=True)
    except Exception as ex:
        return ("SKIP", orig, type(ex).__name__)
    if saved == "-":
        return ("REFUSED", orig, "")
    try:
        doc, types2, blocks2 = summary(saved)
    except Exception as ex:
        return ("BAD", orig, "ezdxf cannot read the saved drawing: %s" % ex)
    if types != types2:
        return ("BAD", orig, "entities %s -> %s" % (dict(types), dict(types2)))
    if blocks != blocks2:
        return ("BAD", orig, "blocks %s -> %s" % (blocks, blocks2))
    errors = doc.audit().errors
    if errors:
        return ("BAD", orig, "audit: %s" % "; ".join(e.message for e in errors[:3]))
    return ("OK", orig, "")

print("")
pairs = [l.rstrip("\n").split("\t") for l in open(PAIRS, encoding="utf-8") if l.strip()]
with multiprocessing.Pool(4) as pool:
    results = pool.map(check, pairs, chunksize=8)
counts = collections.Counter(r[0] for r in results)
for kind, orig, why in results:
    if kind in ("BAD", "REFUSED"):
        print(kind, orig, why)
print("FILES %d OK %d SKIP %d REFUSED %d BAD %d" % (len(results), counts["OK"], counts["SKIP"], counts["REFUSED"], counts["BAD"]))
)PY";

TEST(DxfCorpus, LibreCadLibraryOpensSavesAndKeepsWhatEzdxfFinds) {
    std::vector<std::string> files;
    for (const char* root : kCorpusRoots) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::string ext = it->path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (it->is_regular_file() && ext == ".dxf") files.push_back(it->path().string());
        }
    }
    if (files.empty()) GTEST_SKIP() << "LibreCAD's library is not installed (scripts/setup installs it)";
    std::sort(files.begin(), files.end());

    TempDir dir;
    std::string list;
    std::vector<std::string> refused;
    size_t repaired = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        AcDbDatabase db(false, true);
        std::wstring in(files[i].begin(), files[i].end());
        std::string saved = "-";
        if (db.readDxfFile(in.c_str()) == Acad::eOk) {
            if (db.lastReadRepairs().count() > 0) ++repaired;
            saved = dir.file(std::to_string(i) + ".dxf");
            std::wstring out(saved.begin(), saved.end());
            EXPECT_EQ(Acad::eOk, db.saveAs(out.c_str(), false)) << files[i];
        } else {
            refused.push_back(files[i] + ": " + ZkToUtf8(db.lastError()));
        }
        list += files[i] + "\t" + saved + "\n";
    }
    writeText(dir.file("pairs.txt"), list);
    std::string out;
    ASSERT_EQ(0, runPython("PAIRS = '" + dir.file("pairs.txt") + "'\n" + kCompare, out)) << out;
    std::string refusedText;
    for (auto& r : refused) refusedText += r + "\n";
    // Every file ezdxf reads opens here and keeps its entities, blocks and a clean audit.
    EXPECT_EQ(std::string::npos, out.find("\nREFUSED ")) << out << refusedText;
    EXPECT_EQ(std::string::npos, out.find("\nBAD ")) << out;
    EXPECT_NE(std::string::npos, out.find("FILES " + std::to_string(files.size()) + " ")) << out;
    printf("corpus: %s(%zu read with repairs, %zu refused)\n", out.substr(out.rfind("FILES")).c_str(), repaired, refused.size());
}

}  // namespace
