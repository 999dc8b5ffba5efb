#pragma once
// A hand-made SHX font for measuring tests: capitals 8 units high; 'L' is drawn from (0,8) down to
// (0,0) and across to (6,0) and advances 8; the blank advances 8 without drawing.
#include <string>
#include <vector>
#include "test_support.h"

inline std::string writeMeasureShx(const TempDir& dir, const char* name = "measure.shx") {
    std::vector<unsigned char> d;
    std::string head = "AutoCAD-86 shapes 1.0\r\n\x1a";
    d.insert(d.end(), head.begin(), head.end());
    auto u16 = [&](unsigned v) { d.push_back(v & 0xFF); d.push_back((v >> 8) & 0xFF); };
    struct Shape { unsigned code; std::string name; std::vector<unsigned char> spec; };
    std::vector<Shape> shapes = {{0, "T", {8, 2, 0, 0}},
                                 {' ', "SP", {2, 0x80, 0}},
                                 {'L', "L", {2, 0x84, 1, 0x8C, 0x60, 2, 0x20, 0}}};
    u16(0);
    u16('L');
    u16((unsigned)shapes.size());
    for (auto& s : shapes) { u16(s.code); u16((unsigned)(s.name.size() + 1 + s.spec.size())); }
    for (auto& s : shapes) {
        d.insert(d.end(), s.name.begin(), s.name.end());
        d.push_back(0);
        d.insert(d.end(), s.spec.begin(), s.spec.end());
    }
    std::string path = dir.file(name);
    writeText(path, std::string(d.begin(), d.end()));
    return path;
}
