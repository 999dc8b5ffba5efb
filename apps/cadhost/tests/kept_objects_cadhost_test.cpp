// A drawing keeps a plug-in's entities while the plug-in is unloaded: listed,
// drawn and saved with their groups, and real again when it loads again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include "dxf_entity_groups.h"
#include "run_command.h"
#include "test_folder.h"

namespace {
// The test runs the host as a separate process on a script file, then judges the run by the text
// it printed and by three drawings. The script saves before.dxf while the plug-in is loaded and
// kept.dxf after ARXUNLOAD; the --save argument names after.dxf, for the end of the run. A
// generated Python check then compares the ring's groups across the three. Folder owns the
// directory that holds all of these, and its destructor deletes it even when an ASSERT leaves the
// test early.
struct Folder {
    Folder() {
        path = ZkMakeTestFolder("zk-kept-");
    }
    ~Folder() { ZkRunCommand("rm -rf '" + path + "'"); }
    std::string file(const std::string& n) const { return path + "/" + n; }
    std::string path;
};
}  // namespace

TEST(CadhostKeptObjects, UnloadListDrawSaveAndLoadAgain) {
    Folder t;
    const std::string plugin = ZK_KEPT_PLUGIN;
    // The tools are loaded first and stay loaded, since their commands must still run after the
    // plug-in's ARXUNLOAD.
    std::string script = std::string("ARXLOAD ") + ZK_KEPT_TOOLS + "\n"
                         "ARXLOAD " + plugin + "\n"
                         "ZKRING 5,5 RingOne\n"
                         "ZKSAVEAS " + t.file("before.dxf") + "\n"
                         "ARXUNLOAD " + plugin + "\n"
                         "ZKLISTALL\n"
                         "ZKDRAWALL\n"
                         "ZKSAVEAS " + t.file("kept.dxf") + "\n"
                         "ARXLOAD " + plugin + "\n"
                         "ZKRINGS\n";
    FILE* f = fopen(t.file("run.scr").c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs(script.c_str(), f);
    fclose(f);
    int status = -1;
    std::string out = ZkRunCommand("ZK_REGISTRY_DIR='" + t.file("registry") + "' XDG_RUNTIME_DIR='" + t.path +
                                       "' '" + ZK_CADHOST_EXE + "' --script '" + t.file("run.scr") + "' --save '" +
                                       t.file("after.dxf") + "' 2>&1",
                                   &status);
    EXPECT_EQ(0, status) << out;
    // The handle is not known beforehand, so it is cut from "Ring <handle> added.": with "Ring "
    // at 10 and " added." at 17, substr(15, 2) gives the two digits between.
    size_t added = out.find(" added.");
    ASSERT_NE(std::string::npos, added) << out;
    size_t ring = out.rfind("Ring ", added);
    ASSERT_NE(std::string::npos, ring) << out;
    std::string handle = out.substr(ring + 5, added - ring - 5);
    // The cache is not among the DXF fields, so 31415 shows that the DWG data survived too.
    for (const std::string& says : {"AcDbZkRawEntity " + handle + " on 0", std::string("Drawn: yes."),
                                    std::string("Saved: yes."),
                                    "Ring " + handle + " at 5,5 r 2.5 label \"RingOne\" layer 0 cache 31415."})
        EXPECT_NE(std::string::npos, out.find(says)) << says << "\n" << out;
    // The kept entity's groups are the ones it had, and the drawing is sound.
    std::string check =
        "import ezdxf, sys\n" + std::string(kDxfEntityGroupsPy) +
        "h = '" + handle + "'\n"
        "a, k, z = (groups('" + t.path + "/' + n, h) for n in ('before.dxf', 'kept.dxf', 'after.dxf'))\n"
        "print('found', a is not None and a[0] == ('0', 'ZKKEPTRING'))\n"
        "print('kept same', a == k)\n"
        "print('after same', a == z)\n"
        "doc = ezdxf.readfile('" + t.file("kept.dxf") + "')\n"
        "print('errors', len(doc.audit().errors))\n"
        "print('types', [e.dxftype() for e in doc.modelspace()])\n";
    FILE* py = fopen(t.file("check.py").c_str(), "w");
    ASSERT_NE(nullptr, py);
    fputs(check.c_str(), py);
    fclose(py);
    std::string said = ZkRunCommand("/usr/bin/python3 '" + t.file("check.py") + "' 2>&1", &status);
    EXPECT_EQ(0, status) << said;
    // "found True" is needed beside the comparisons, because an entity missing from every file
    // would give None each time and still compare equal.
    for (const char* line : {"found True", "kept same True", "after same True", "errors 0", "types ['ZKKEPTRING']"})
        EXPECT_NE(std::string::npos, said.find(line)) << line << "\n" << said;
}
