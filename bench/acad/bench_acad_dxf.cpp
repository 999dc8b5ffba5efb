// Writing and reading a drawing of 100,000 lines and 10,000 texts, and one
// of 1,000,000 lines, beside the floor measured in the same run: reading
// the file and converting every group code and value with std::from_chars
// (for reading), or formatting them all with std::to_chars into one buffer
// (for writing). Each benchmark prints its own time, the floor and the
// ratio (medians of the runs, the allocator warm as in a working session);
// the reads also the peak resident memory and the resident bytes per
// entity, measured in a fresh process reading the same file, the processor
// time beside the floor's (what a loaded machine changes least), and the
// 13 MB read in a process pinned to one processor (one_core_*). The compiled
// peers (dxflib and dime, in acad_dxf_peers beside this program) save the
// same drawing and read our file in the same run, each in a process of its
// own (their times and peak memory taken inside it).
// ezdxf does the same drawing in the same run (its figures come from
// /usr/bin/python3, timed inside Python, interpreter start excluded).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "arxHeaders.h"
#include "zkwin.h"
#include "dxffiler.h"

namespace {
const int kLines = 100000;
const int kTexts = 10000;
const int kBigLines = 1000000;
const int kRuns = 5;

// The folder of this run; a plain array, so it outlives every destructor.
char g_dir[64];
std::string tempDir() {
    if (!*g_dir) {
        strcpy(g_dir, "/tmp/zk-acad-bench-XXXXXX");
        if (!mkdtemp(g_dir)) return "/tmp";
        // The drawings are large: nothing stays behind.
        std::atexit([] {
            for (const char* f : {"/ours.dxf", "/ours2.dxf", "/big.dxf", "/ez.py", "/ez.dxf", "/peer.dxf", "/ours.dxf.disk",
                                  "/ours.dxf.disk2", "/big.dxf.disk", "/big.dxf.disk2"})
                unlink((std::string(g_dir) + f).c_str());
            rmdir(g_dir);
        });
    }
    return g_dir;
}
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::unique_ptr<AcDbDatabase> buildDrawing(int lines, int texts) {
    auto db = std::make_unique<AcDbDatabase>(true, true);
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite);
    for (int i = 0; i < lines; ++i) {
        auto* l = new AcDbLine(AcGePoint3d(i * 0.5, i % 100, 0), AcGePoint3d(i * 0.5 + 3, i % 100 + 4, 0));
        ms->appendAcDbEntity(l);
        l->close();
    }
    for (int i = 0; i < texts; ++i) {
        auto* t = new AcDbText(AcGePoint3d(i, i * 2.0, 0), L"Text label 123", db->textstyle(), 2.5, 0);
        ms->appendAcDbEntity(t);
        t->close();
    }
    ms->close();
    return db;
}

double threadCpu() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}
// The whole process's processor time: a read's helper threads count too.
double processCpu() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}
double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The whole file in one read, as from the page cache.
std::string readAll(const std::string& path) {
    std::string data;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return data;
    fseek(f, 0, SEEK_END);
    data.resize((size_t)ftell(f));
    fseek(f, 0, SEEK_SET);
    data.resize(fread(&data[0], 1, data.size(), f));
    fclose(f);
    return data;
}

// The kind of value a group code holds, as far as the floor cares.
enum Kind { kText, kReal, kInt, kHex };
Kind kindOf(int c) {
    if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 1010 && c <= 1059)) return kReal;
    if ((c >= 60 && c <= 99) || (c >= 160 && c <= 179) || (c >= 270 && c <= 299) || (c >= 370 && c <= 389) ||
        (c >= 400 && c <= 409) || (c >= 420 && c <= 459) || (c >= 1060 && c <= 1071))
        return kInt;
    if (c == 5 || c == 105 || (c >= 320 && c <= 369) || (c >= 390 && c <= 399) || (c >= 480 && c <= 481)) return kHex;
    return kText;
}
const char* skipBlanks(const char* p, const char* e) {
    while (p < e && (*p == ' ' || *p == '\t')) ++p;
    return p;
}

// One group as the floor sees it.
struct Group {
    int code;
    Kind kind;
    double real;
    long long integer;
    const char* text;
    size_t len;
};

// The read floor: the file read from the page cache, every group code and
// every number converted with from_chars. Gives the groups for the write floor.
double readFloor(const std::string& path, std::vector<Group>* groups = nullptr, double* cpu = nullptr) {
    double c0 = threadCpu();
    auto t0 = std::chrono::steady_clock::now();
    // One buffer for every run: the floor pays for no fresh memory.
    static std::string data;
    FILE* in = fopen(path.c_str(), "rb");
    if (!in) return 0;
    fseek(in, 0, SEEK_END);
    data.resize((size_t)ftell(in));
    fseek(in, 0, SEEK_SET);
    data.resize(fread(&data[0], 1, data.size(), in));
    fclose(in);
    const char* p = data.data();
    const char* end = p + data.size();
    double sum = 0;
    long long isum = 0;
    while (p < end) {
        const char* nl = (const char*)memchr(p, '\n', end - p);
        if (!nl) break;
        int code = 0;
        std::from_chars(skipBlanks(p, nl), nl, code);
        const char* v = nl + 1;
        const char* ve = (const char*)memchr(v, '\n', end - v);
        if (!ve) ve = end;
        const char* vz = ve > v && ve[-1] == '\r' ? ve - 1 : ve;
        Group g{code, kindOf(code), 0, 0, v, (size_t)(vz - v)};
        const char* b = skipBlanks(v, vz);
        if (g.kind == kReal) std::from_chars(b, vz, g.real);
        else if (g.kind == kInt) std::from_chars(b, vz, g.integer);
        else if (g.kind == kHex) { unsigned long long h = 0; std::from_chars(b, vz, h, 16); g.integer = (long long)h; }
        sum += g.real;
        isum += g.integer;
        if (groups) groups->push_back(g);
        p = ve + 1;
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(isum);
    if (cpu) *cpu = threadCpu() - c0;
    return seconds(t0, std::chrono::steady_clock::now());
}

// The write floor: every group formatted with to_chars into one buffer
// (made once, so the floor pays for no fresh memory).
double writeFloor(const std::vector<Group>& groups) {
    static std::vector<char> out;
    size_t need = groups.size() * 48 + (1 << 20);
    if (out.size() < need) out.resize(need);
    auto t0 = std::chrono::steady_clock::now();
    char* o = out.data();
    char* end = out.data() + out.size();
    for (const Group& g : groups) {
        o = std::to_chars(o, o + 8, g.code).ptr;
        *o++ = '\n';
        if (g.kind == kReal) o = std::to_chars(o, o + 32, g.real).ptr;
        else if (g.kind == kInt) o = std::to_chars(o, o + 24, g.integer).ptr;
        else if (g.kind == kHex) o = std::to_chars(o, o + 24, (unsigned long long)g.integer, 16).ptr;
        else {
            if ((size_t)(end - o) < g.len + 64) break;
            memcpy(o, g.text, g.len);
            o += g.len;
        }
        *o++ = '\n';
    }
    benchmark::DoNotOptimize(o);
    return seconds(t0, std::chrono::steady_clock::now());
}

// The disk's share of a save: the same bytes written to a new file, flushed
// and renamed over an old file of the same size, the folder flushed, as the
// atomic save does (which holds the old file open over the rename and frees
// it afterwards, off its path). flush: the part after the last byte is
// written (the flush, the rename and the folder's flush), which no save can
// overlap.
struct FlushParts {
    double fsync = 0, rename = 0, folder = 0;
};
double diskTime(const std::string& path, const std::string& bytes, double& flush, FlushParts& parts) {
    std::string tmp = path + ".disk", old = path + ".disk2";
    // The file replaced is on the disk already, as a saved drawing is.
    if (FILE* f = fopen(old.c_str(), "wb")) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fflush(f);
        fsync(fileno(f));
        fclose(f);
    }
    auto t0 = std::chrono::steady_clock::now();
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) return 0;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fflush(f);
    auto t1 = std::chrono::steady_clock::now();
    fsync(fileno(f));
    fclose(f);
    auto ta = std::chrono::steady_clock::now();
    int held = open(old.c_str(), O_RDONLY | O_CLOEXEC);
    rename(tmp.c_str(), old.c_str());
    auto tb = std::chrono::steady_clock::now();
    std::string dir = path.substr(0, path.find_last_of('/'));
    FILE* d = fopen(dir.c_str(), "r");
    if (d) {
        fsync(fileno(d));
        fclose(d);
    }
    auto t2 = std::chrono::steady_clock::now();
    if (held >= 0) close(held);
    parts = {seconds(t1, ta), seconds(ta, tb), seconds(tb, t2)};
    unlink(old.c_str());
    flush = seconds(t1, t2);
    return seconds(t0, t2);
}

// Resident memory from /proc/self/status ("VmRSS", "VmHWM"), in bytes.
double statusBytes(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    size_t n = strlen(key);
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return atof(line.c_str() + n + 1) * 1024.0;
    return 0;
}
// Memory is measured in a process of its own (this program, started again
// with --read-memory): what a drawing holds, and the peak on the way to it,
// above what the process held before the read.
int readMemory(const char* file) {
    std::string p = file;
    std::wstring path = wide(p);
    double before = statusBytes("VmRSS");
    AcDbDatabase db(false, true);
    if (db.readDwgFile(path.c_str()) != Acad::eOk) return 1;
    printf("%.0f %.0f\n", statusBytes("VmRSS") - before, statusBytes("VmHWM") - before);
    return 0;
}
bool measureRead(const std::string& file, double& resident, double& peak) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = 0;
    std::string cmd = std::string("'") + self + "' --read-memory '" + file + "'";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return false;
    int got = fscanf(f, "%lf %lf", &resident, &peak);
    return pclose(f) == 0 && got == 2;
}

std::string selfDir() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    self[n] = 0;
    std::string s = self;
    return s.substr(0, s.find_last_of('/'));
}
// One run of a peer ("dxflib" or "dime"): the seconds it reports and its peak
// resident bytes; false when the peer program is missing or failed.
bool runPeer(const std::vector<std::string>& args, double& secs, double& peak) {
    static const std::string program = selfDir() + "/acad_dxf_peers";
    if (access(program.c_str(), X_OK) != 0) return false;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) { close(fds[0]); return false; }
    std::string text;
    char buf[256];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, (size_t)got);
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return sscanf(text.c_str(), "%lf %lf", &secs, &peak) == 2 && secs > 0;
}
// The medians of a peer's runs as counters "<peer>_<what>_ms" (and its peak for reads).
void peerCounters(benchmark::State& state, const char* peer, const std::vector<double>& secs, double peak, bool read) {
    std::string p = peer;
    if (secs.empty()) {
        state.counters[p + "_missing"] = 1;
        return;
    }
    state.counters[p + (read ? "_read_ms" : "_write_ms")] = median(secs) * 1e3;
    if (read) state.counters[p + "_peak_MB"] = peak / 1e6;
}

// Medians of reads in a process pinned to one processor (--read-times):
// wall and processor time of ours and of the floor, in seconds.
struct OneCore {
    double wall = 0, floor = 0, cpu = 0, floorCpu = 0;
};
bool measureOneCore(const std::string& file, int runs, OneCore& o) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = 0;
    std::string cmd = std::string("'") + self + "' --read-times '" + file + "' " + std::to_string(runs) + " --one-core";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return false;
    int got = fscanf(f, "read_ms %lf floor_ms %lf ratio %*f cpu_ms %lf floor_cpu_ms %lf", &o.wall, &o.floor, &o.cpu, &o.floorCpu);
    o.wall /= 1e3, o.floor /= 1e3, o.cpu /= 1e3, o.floorCpu /= 1e3;
    return pclose(f) == 0 && got == 4;
}

struct Drawing {
    int lines, texts;
    std::unique_ptr<AcDbDatabase> db;
    std::string path;
};
Drawing& drawing(bool big) {
    static Drawing small{kLines, kTexts, nullptr, ""}, large{kBigLines, 0, nullptr, ""};
    Drawing& d = big ? large : small;
    if (!d.db) {
        d.db = buildDrawing(d.lines, d.texts);
        d.path = tempDir() + (big ? "/big.dxf" : "/ours.dxf");
    }
    return d;
}

// Medians of saves in a process pinned to one processor (--write-times):
// the save, the floor and the disk's share, in seconds.
struct OneCoreWrite {
    double wall = 0, floor = 0, disk = 0;
};
bool measureOneCoreWrite(const std::string& file, int lines, int texts, int runs, OneCoreWrite& o) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = 0;
    std::string cmd = std::string("'") + self + "' --write-times '" + file + "' " + std::to_string(lines) + " " + std::to_string(texts) +
                      " " + std::to_string(runs) + " --one-core";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return false;
    int got = fscanf(f, "write_ms %lf floor_ms %lf disk_ms %lf", &o.wall, &o.floor, &o.disk);
    o.wall /= 1e3, o.floor /= 1e3, o.disk /= 1e3;
    return pclose(f) == 0 && got == 3;
}

// The write floor and the disk's write and flush of a saved file's bytes, `runs` times each.
struct FloorAndDisk {
    std::vector<double> floors, disk, flushes, fsyncs, renames, folders;
    std::string bytes;
};
FloorAndDisk floorAndDisk(const std::string& file, int lines, int texts, int runs) {
    FloorAndDisk r;
    std::vector<Group> groups;
    groups.reserve((size_t)(lines + texts) * 16 + 4096);
    readFloor(file, &groups);
    r.bytes = readAll(file);
    for (int i = 0; i < runs; ++i) {
        r.floors.push_back(writeFloor(groups));
        double flush = 0;
        FlushParts parts;
        r.disk.push_back(diskTime(file, r.bytes, flush, parts));
        r.flushes.push_back(flush);
        r.fsyncs.push_back(parts.fsync);
        r.renames.push_back(parts.rename);
        r.folders.push_back(parts.folder);
    }
    return r;
}

void writeBench(benchmark::State& state, bool big) {
    Drawing& d = drawing(big);
    std::wstring path = wide(d.path);
    std::vector<double> times;
    std::vector<double> cpu;
    for (auto _ : state) {
        double c0 = threadCpu();
        auto t0 = std::chrono::steady_clock::now();
        if (d.db->saveAs(path.c_str(), false, AcDb::kDHL_1027) != Acad::eOk) state.SkipWithError("save failed");
        double s = seconds(t0, std::chrono::steady_clock::now());
        cpu.push_back(threadCpu() - c0);
        state.SetIterationTime(s);
        times.push_back(s);
        // What the save left for after it returned (freeing the replaced
        // file) is done before the next, as between a user's saves.
        state.PauseTiming();
        ZkFlushPendingSaves();
        state.ResumeTiming();
    }
    const FloorAndDisk fd = floorAndDisk(d.path, d.lines, d.texts, kRuns);
    const std::vector<double>&floors = fd.floors, &disk = fd.disk, &flushes = fd.flushes, &fsyncs = fd.fsyncs,
                               &renames = fd.renames, &folders = fd.folders;
    const std::string& bytes = fd.bytes;
    // The peers save the same drawing, alternating, as many times (dxflib once at 1 M lines: it takes seconds).
    std::vector<double> dxflib, dime;
    std::string peerFile = tempDir() + "/peer.dxf";
    std::string lines = std::to_string(d.lines), texts = std::to_string(d.texts);
    for (int i = 0; i < (int)times.size(); ++i) {
        double s = 0, peak = 0;
        if ((!big || i == 0) && runPeer({"dxflib", "write", peerFile, lines, texts}, s, peak)) dxflib.push_back(s);
        if (runPeer({"dime", "write", peerFile, lines, texts}, s, peak)) dime.push_back(s);
    }
    unlink(peerFile.c_str());
    peerCounters(state, "dxflib", dxflib, 0, false);
    peerCounters(state, "dime", dime, 0, false);
    double t = median(times), f = median(floors), io = median(disk);
    state.counters["write_ms"] = t * 1e3;
    // The saving thread's own processor time (formatting; the disk's share runs beside it).
    state.counters["cpu_ms"] = median(cpu) * 1e3;
    state.counters["floor_ms"] = f * 1e3;
    state.counters["ratio"] = f > 0 ? t / f : 0;
    // Saves flush the file to the disk before renaming it: that share, and the ratio without it.
    state.counters["disk_ms"] = io * 1e3;
    state.counters["ratio_beside_disk"] = f > 0 ? std::max(0.0, t - io) / f : 0;
    // The save without what follows its last byte (the flush, rename and folder flush).
    double tail = median(flushes);
    state.counters["flush_ms"] = tail * 1e3;
    // Its parts: the file's flush, the rename over an old file of that size (held open), the folder's flush.
    state.counters["flush_file_ms"] = median(fsyncs) * 1e3;
    state.counters["flush_rename_ms"] = median(renames) * 1e3;
    state.counters["flush_folder_ms"] = median(folders) * 1e3;
    state.counters["write_beside_flush_ms"] = std::max(0.0, t - tail) * 1e3;
    state.counters["MB"] = (double)bytes.size() / 1e6;
    // The goal: the save against the floor plus the disk's write and flush of the same bytes.
    state.counters["ratio_to_floor_and_disk"] = f + io > 0 ? t / (f + io) : 0;
    // The same in a process of its own pinned to one processor: the writing
    // thread and the disk's helpers share it with the formatting.
    OneCoreWrite one;
    if (!big) {
        if (!measureOneCoreWrite(tempDir() + "/one.dxf", d.lines, d.texts, kRuns, one)) state.SkipWithError("one-core save not measured");
        state.counters["one_core_ms"] = one.wall * 1e3;
        state.counters["one_core_floor_ms"] = one.floor * 1e3;
        state.counters["one_core_disk_ms"] = one.disk * 1e3;
        state.counters["one_core_ratio_to_floor_and_disk"] = one.floor + one.disk > 0 ? one.wall / (one.floor + one.disk) : 0;
    }
}
void BM_WriteDxf(benchmark::State& state) { writeBench(state, false); }
BENCHMARK(BM_WriteDxf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);
void BM_WriteDxf1M(benchmark::State& state) { writeBench(state, true); }
BENCHMARK(BM_WriteDxf1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void readBench(benchmark::State& state, bool big) {
    Drawing& d = drawing(big);
    std::wstring path = wide(d.path);
    d.db->saveAs(path.c_str(), false, AcDb::kDHL_1027);
    // The 1 M-line drawing is kept out of memory while its copy is read.
    if (big) d.db.reset();
    std::vector<double> times, floors, cpus, floorCpus;
    for (auto _ : state) {
        double fc = 0;
        floors.push_back(readFloor(d.path, nullptr, &fc));
        floorCpus.push_back(fc);
        double c0 = processCpu();
        auto t0 = std::chrono::steady_clock::now();
        AcDbDatabase db(false, true);
        if (db.readDwgFile(path.c_str()) != Acad::eOk) state.SkipWithError("read failed");
        double s = seconds(t0, std::chrono::steady_clock::now());
        cpus.push_back(processCpu() - c0);
        state.SetIterationTime(s);
        times.push_back(s);
    }
    // The same in a process of its own pinned to one processor: no helper
    // thread runs beside the read there.
    OneCore one;
    if (!big && !measureOneCore(d.path, kRuns, one)) state.SkipWithError("one-core read not measured");
    // The peers read the same file, alternating, as many times.
    std::vector<double> dxflib, dime;
    double dxflibPeak = 0, dimePeak = 0;
    for (int i = 0; i < (int)times.size(); ++i) {
        double s = 0, pk = 0;
        if (runPeer({"dxflib", "read", d.path}, s, pk)) { dxflib.push_back(s); dxflibPeak = std::max(dxflibPeak, pk); }
        if (runPeer({"dime", "read", d.path}, s, pk)) { dime.push_back(s); dimePeak = std::max(dimePeak, pk); }
    }
    peerCounters(state, "dxflib", dxflib, dxflibPeak, true);
    peerCounters(state, "dime", dime, dimePeak, true);
    double resident = 0, peak = 0;
    if (!measureRead(d.path, resident, peak)) state.SkipWithError("memory not measured");
    double perEntity = resident / (d.lines + d.texts);
    double t = median(times), f = median(floors);
    state.counters["read_ms"] = t * 1e3;
    state.counters["floor_ms"] = f * 1e3;
    state.counters["ratio"] = f > 0 ? t / f : 0;
    // Processor time (all threads of the read) against the floor's, which a loaded machine changes least.
    double c = median(cpus), fc = median(floorCpus);
    state.counters["cpu_ms"] = c * 1e3;
    state.counters["floor_cpu_ms"] = fc * 1e3;
    state.counters["cpu_ratio"] = fc > 0 ? c / fc : 0;
    if (!big) {
        state.counters["one_core_ms"] = one.wall * 1e3;
        state.counters["one_core_cpu_ms"] = one.cpu * 1e3;
        state.counters["one_core_floor_cpu_ms"] = one.floorCpu * 1e3;
        state.counters["one_core_ratio"] = one.floor > 0 ? one.wall / one.floor : 0;
        state.counters["one_core_cpu_ratio"] = one.floorCpu > 0 ? one.cpu / one.floorCpu : 0;
    }
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["B_per_entity"] = perEntity;
}
void BM_ReadDxf(benchmark::State& state) { readBench(state, false); }
BENCHMARK(BM_ReadDxf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);
void BM_ReadDxf1M(benchmark::State& state) { readBench(state, true); }
BENCHMARK(BM_ReadDxf1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Splitting the 13 MB drawing's text (in memory) into groups, alone: the
// part of both passes every reader pays per byte. Time per group beside.
void BM_SplitDxf(benchmark::State& state) {
    Drawing& d = drawing(false);
    d.db->saveAs(wide(d.path).c_str(), false, AcDb::kDHL_1027);
    std::string text = readAll(d.path);
    std::vector<DxfTag> tags;
    tags.reserve(text.size() / 4);
    for (auto _ : state) {
        tags.clear();
        if (!zkDxfTokenize(text.data(), text.size(), tags)) state.SkipWithError("not split");
        benchmark::DoNotOptimize(tags.data());
    }
    state.counters["ns_per_group"] = benchmark::Counter((double)tags.size() * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed((int64_t)text.size() * state.iterations());
}
BENCHMARK(BM_SplitDxf)->Unit(benchmark::kMillisecond);

// Runs ezdxf once; gives its write and read seconds.
bool ezdxfTimes(double& write, double& read) {
    std::string script = tempDir() + "/ez.py";
    FILE* f = fopen(script.c_str(), "w");
    if (!f) return false;
    fprintf(f,
            "import time, ezdxf\n"
            "t0 = time.perf_counter()\n"
            "doc = ezdxf.new('R2013')\n"
            "msp = doc.modelspace()\n"
            "for i in range(%d):\n"
            "    msp.add_line((i * 0.5, i %% 100, 0), (i * 0.5 + 3, i %% 100 + 4, 0))\n"
            "for i in range(%d):\n"
            "    msp.add_text('Text label 123', dxfattribs={'insert': (i, i * 2.0), 'height': 2.5})\n"
            "doc.saveas('%s/ez.dxf')\n"
            "t1 = time.perf_counter()\n"
            "ezdxf.readfile('%s/ez.dxf')\n"
            "t2 = time.perf_counter()\n"
            "print(t1 - t0, t2 - t1)\n",
            kLines, kTexts, tempDir().c_str(), tempDir().c_str());
    fclose(f);
    std::string cmd = "/usr/bin/python3 " + script;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    int n = fscanf(p, "%lf %lf", &write, &read);
    pclose(p);
    return n == 2;
}

void BM_EzdxfWriteThenRead(benchmark::State& state) {
    double w = 0, r = 0;
    for (auto _ : state) {
        if (!ezdxfTimes(w, r)) { state.SkipWithError("ezdxf not available"); break; }
        state.SetIterationTime(w + r);
    }
    state.counters["ezdxf_write_s"] = w;
    state.counters["ezdxf_read_s"] = r;
    // Ours, timed the same way in the same run.
    std::wstring path = wide(tempDir() + "/ours2.dxf");
    auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<AcDbDatabase> db = buildDrawing(kLines, kTexts);
    db->saveAs(path.c_str(), false, AcDb::kDHL_1027);
    auto t1 = std::chrono::steady_clock::now();
    AcDbDatabase back(false, true);
    back.readDwgFile(path.c_str());
    auto t2 = std::chrono::steady_clock::now();
    double ow = std::chrono::duration<double>(t1 - t0).count(), orr = std::chrono::duration<double>(t2 - t1).count();
    state.counters["ours_write_s"] = ow;
    state.counters["ours_read_s"] = orr;
    state.counters["write_speedup"] = ow > 0 ? w / ow : 0;
    state.counters["read_speedup"] = orr > 0 ? r / orr : 0;
}
BENCHMARK(BM_EzdxfWriteThenRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Pins this process to the processor it runs on now.
bool pinToOneCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int here = sched_getcpu();
    CPU_SET(here < 0 ? 0 : here, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// Reads a drawing `runs` times in this process, each beside the floor, and
// prints the medians (milliseconds): for comparing builds by hand.
// oneCore: the process pinned to the processor it runs on first.
int readTimes(const char* file, int runs, bool oneCore) {
    if (oneCore && !pinToOneCore()) return 1;
    // A working session has run other threads (the benchmarks' saves have):
    // the C and C++ libraries then take their locks in earnest.
    std::thread([] {}).join();
    std::wstring path = wide(file);
    std::vector<double> times, floors, cpus, floorCpus;
    for (int i = 0; i < runs; ++i) {
        double fc = 0;
        floors.push_back(readFloor(file, nullptr, &fc));
        floorCpus.push_back(fc);
        double c0 = processCpu();
        auto t0 = std::chrono::steady_clock::now();
        {
            AcDbDatabase db(false, true);
            if (db.readDwgFile(path.c_str()) != Acad::eOk) return 1;
            times.push_back(seconds(t0, std::chrono::steady_clock::now()));
            cpus.push_back(processCpu() - c0);
        }
    }
    double t = median(times), f = median(floors), c = median(cpus), fc = median(floorCpus);
    printf("read_ms %.2f floor_ms %.2f ratio %.3f cpu_ms %.2f floor_cpu_ms %.2f cpu_ratio %.3f\n", t * 1e3, f * 1e3, f > 0 ? t / f : 0,
           c * 1e3, fc * 1e3, fc > 0 ? c / fc : 0);
    return 0;
}

// Saves a drawing of LINES lines and TEXTS texts RUNS times in this process
// beside the floor and the disk's share and prints the medians
// (milliseconds); oneCore: the process pinned to the processor it runs on first.
int writeTimes(const char* file, int lines, int texts, int runs, bool oneCore) {
    if (oneCore && !pinToOneCore()) return 1;
    auto db = buildDrawing(lines, texts);
    const std::wstring path = wide(file);
    // The first save warms the allocator and the writer's blocks, as in a session.
    db->saveAs(path.c_str(), false, AcDb::kDHL_1027);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        ZkFlushPendingSaves();
        auto t0 = std::chrono::steady_clock::now();
        if (db->saveAs(path.c_str(), false, AcDb::kDHL_1027) != Acad::eOk) return 1;
        times.push_back(seconds(t0, std::chrono::steady_clock::now()));
    }
    ZkFlushPendingSaves();
    const FloorAndDisk fd = floorAndDisk(file, lines, texts, runs);
    for (const char* f : {"", ".disk", ".disk2"}) unlink((std::string(file) + f).c_str());
    printf("write_ms %.2f floor_ms %.2f disk_ms %.2f\n", median(times) * 1e3, median(fd.floors) * 1e3, median(fd.disk) * 1e3);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && !strcmp(argv[1], "--read-memory")) return readMemory(argv[2]);
    if ((argc == 4 || (argc == 5 && !strcmp(argv[4], "--one-core"))) && !strcmp(argv[1], "--read-times"))
        return readTimes(argv[2], atoi(argv[3]), argc == 5);
    if ((argc == 6 || (argc == 7 && !strcmp(argv[6], "--one-core"))) && !strcmp(argv[1], "--write-times"))
        return writeTimes(argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), argc == 7);
    // The benchmarks' drawing saved once, for measuring a read by hand
    // (/usr/bin/time, perf stat) with --read-memory or --read-times F RUNS
    // [--one-core].
    if (argc == 5 && !strcmp(argv[1], "--write")) {
        std::string p = argv[2];
        return buildDrawing(atoi(argv[3]), atoi(argv[4]))->saveAs(wide(p).c_str(), false, AcDb::kDHL_1027) == Acad::eOk ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
