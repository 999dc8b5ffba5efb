// The compiled DXF libraries the suite is measured against, doing what the
// suite's DXF benchmark does: writing a drawing of N lines and M texts, and
// reading a DXF file into their own model. Run by that benchmark in the same
// run as ours; prints the seconds taken by the save (the drawing already
// built) or the read, then its peak resident bytes (from /proc/self/status:
// the kernel's count for a child also holds what its parent had when it started).
//
//   acad_dxf_peers dxflib|dime write <file> <lines> <texts>
//   acad_dxf_peers dxflib|dime read <file>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <dl_writer_ascii.h>

#include <dime/Input.h>
#include <dime/Model.h>
#include <dime/Output.h>
#include <dime/entities/Line.h>
#include <dime/entities/Text.h>
#include <dime/sections/EntitiesSection.h>

namespace {
double peakBytes() {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (fgets(line, sizeof line, f))
        if (!strncmp(line, "VmHWM:", 6)) kb = atof(line + 6);
    fclose(f);
    return kb * 1024.0;
}
using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// dxflib keeps no drawing: its reader calls back, so the lines and texts are kept here.
struct Keeper : DL_CreationAdapter {
    std::vector<DL_LineData> lines;
    std::vector<DL_TextData> texts;
    void addLine(const DL_LineData& d) override { lines.push_back(d); }
    void addText(const DL_TextData& d) override { texts.push_back(d); }
};

bool dxflibWrite(const char* file, int lines, int texts, double& secs) {
    auto t0 = Clock::now();
    DL_Dxf dxf;
    std::unique_ptr<DL_WriterA> dw(dxf.out(file, DL_Codes::AC1015));
    if (!dw) return false;
    dxf.writeHeader(*dw);
    dw->sectionEnd();
    dw->sectionTables();
    dxf.writeVPort(*dw);
    dw->tableLinetypes(3);
    dxf.writeLinetype(*dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf.writeLinetype(*dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf.writeLinetype(*dw, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    dw->tableEnd();
    dw->tableLayers(1);
    dxf.writeLayer(*dw, DL_LayerData("0", 0), DL_Attributes("", 7, 0, "CONTINUOUS", 1.0));
    dw->tableEnd();
    dw->tableStyle(1);
    dxf.writeStyle(*dw, DL_StyleData("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    dw->tableEnd();
    dxf.writeView(*dw);
    dxf.writeUcs(*dw);
    dw->tableAppid(1);
    dxf.writeAppid(*dw, "ACAD");
    dw->tableEnd();
    dxf.writeDimStyle(*dw, 2.5, 1.25, 0.625, 0.625, 2.5);
    dxf.writeBlockRecord(*dw);
    dw->tableEnd();
    dw->sectionEnd();
    dw->sectionBlocks();
    dxf.writeBlock(*dw, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(*dw, "*Model_Space");
    dxf.writeBlock(*dw, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(*dw, "*Paper_Space");
    dw->sectionEnd();
    dw->sectionEntities();
    DL_Attributes attr("0", 256, -1, "BYLAYER", 1.0);
    for (int i = 0; i < lines; ++i)
        dxf.writeLine(*dw, DL_LineData(i * 0.5, i % 100, 0, i * 0.5 + 3, i % 100 + 4, 0), attr);
    for (int i = 0; i < texts; ++i)
        dxf.writeText(*dw, DL_TextData(i, i * 2.0, 0, i, i * 2.0, 0, 2.5, 1.0, 0, 0, 0, "Text label 123", "Standard", 0.0), attr);
    dw->sectionEnd();
    dxf.writeObjects(*dw);
    dxf.writeObjectsEnd(*dw);
    dw->dxfEOF();
    dw->close();
    secs = since(t0);
    return true;
}

bool dxflibRead(const char* file, double& secs) {
    auto t0 = Clock::now();
    Keeper k;
    DL_Dxf dxf;
    if (!dxf.in(file, &k)) return false;
    secs = since(t0);
    return !k.lines.empty() || !k.texts.empty();
}

// dime writes the model it holds: the drawing is built first, the save timed alone.
bool dimeWrite(const char* file, int lines, int texts, double& secs) {
    dimeModel model;
    model.init();
    // A new model has no sections: the entities get theirs.
    auto* section = new dimeEntitiesSection(model.getMemHandler());
    model.insertSection(section);
    const dimeLayer* layer = model.addLayer("0");
    for (int i = 0; i < lines; ++i) {
        auto* l = new dimeLine;
        l->setCoords(0, dimeVec3f(i * 0.5, i % 100, 0));
        l->setCoords(1, dimeVec3f(i * 0.5 + 3, i % 100 + 4, 0));
        l->setLayer(layer);
        section->insertEntity(l);
    }
    for (int i = 0; i < texts; ++i) {
        auto* t = new dimeText;
        t->setOrigin(dimeVec3f(i, i * 2.0, 0));
        t->setHeight(2.5);
        t->setTextString("Text label 123");
        t->setLayer(layer);
        section->insertEntity(t);
    }
    auto t0 = Clock::now();
    {
        dimeOutput out;  // the file is complete once it is gone
        if (!out.setFilename(file)) return false;
        if (!model.write(&out)) return false;
    }
    secs = since(t0);
    return true;
}

bool dimeRead(const char* file, double& secs) {
    auto t0 = Clock::now();
    dimeInput in;
    if (!in.setFile(file)) return false;
    dimeModel model;
    if (!model.read(&in)) return false;
    secs = since(t0);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s dxflib|dime write <file> <lines> <texts> | read <file>\n", argv[0]);
        return 2;
    }
    std::string lib = argv[1], what = argv[2];
    const char* file = argv[3];
    double secs = 0;
    bool ok = false;
    if (what == "write" && argc == 6) {
        int lines = atoi(argv[4]), texts = atoi(argv[5]);
        ok = lib == "dxflib" ? dxflibWrite(file, lines, texts, secs) : lib == "dime" && dimeWrite(file, lines, texts, secs);
    } else if (what == "read") {
        ok = lib == "dxflib" ? dxflibRead(file, secs) : lib == "dime" && dimeRead(file, secs);
    }
    if (!ok) {
        fprintf(stderr, "%s %s failed\n", lib.c_str(), what.c_str());
        return 1;
    }
    printf("%.6f %.0f\n", secs, peakBytes());
    return 0;
}
