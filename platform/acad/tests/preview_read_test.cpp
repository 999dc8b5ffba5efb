// The preview stored in a drawing file, read without the drawing, and the
// file prompt answered from the typed input.
#include "rxmfcapi.h"   // the window layer first: the ADS headers define X, Y and Z


#include "peak_memory.h"
#include "sysvar_scope.h"
#include "test_support.h"

namespace {

// A drawing of one diagonal made of lines with its preview, saved to the path.
void SaveWithPreview(const std::string& path, bool preview, int lines = 1) {
    AcDbDatabase db;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite));
    for (int i = 0; i < lines; ++i) {
        // Segment i covers x from 100 * i / lines to 100 * (i + 1) / lines with y at half of x, so
        // the pieces join into one line from (0,0) to (100,50). More segments make the file longer
        // without changing what the picture shows.
        const double a = 100.0 * i / lines, b = 100.0 * (i + 1) / lines;
        auto* l = new AcDbLine(AcGePoint3d(a, a / 2, 0), AcGePoint3d(b, b / 2, 0));
        ms->appendAcDbEntity(l);
        // The block owns the line once it is appended, so the line is closed here and not deleted.
        l->close();
    }
    ms->close();
    // The preview is put into the database here, so this has to come before saveAs. Without this
    // step the saved file serves as the case that has no preview.
    if (preview) ASSERT_EQ(Acad::eOk, acdbMakePreviewBitmap(&db));
    const std::wstring w(path.begin(), path.end());
    ASSERT_EQ(Acad::eOk, db.saveAs(w.c_str(), false));
}

// The bitmap's pixels through a memory device context.
std::vector<COLORREF> Pixels(HBITMAP bmp, int& w, int& h) {
    BITMAP info{};
    GetObject(bmp, sizeof info, &info);
    w = info.bmWidth;
    h = info.bmHeight;
    std::vector<COLORREF> px;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    // Pixels go in row by row from the top, so pixel (x, y) lands at index y * w + x, which the
    // tests rely on. The mask keeps the three colour bytes, so white compares equal to 0xFFFFFF.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
    // The bitmap has to leave the device context first: the callers delete it afterwards, and a
    // bitmap still selected into a context cannot be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    return px;
}

// Gives the reader's result and leaves the bitmap to the caller, who must delete it. The palette
// starts as a non-null marker, so the check inside proves that the reader itself sets it to null,
// both when it succeeds and when it fails.
bool Read(const std::string& path, HBITMAP& bmp) {
    HPALETTE pal = (HPALETTE)1;
    const std::wstring w(path.begin(), path.end());
    bool ok = acdbGetPreviewBitmapFromDwg(w.c_str(), &bmp, &pal);
    EXPECT_EQ(nullptr, pal);
    return ok;
}

}  // namespace

TEST(StoredPreview, TheSavedPreviewComesBackPixelForPixel) {
    TempDir dir;
    // a large drawing: the reader must not need its whole tail at once
    for (int lines : {1, 3000}) {
        SCOPED_TRACE(lines);
        const std::string file = dir.file("p" + std::to_string(lines) + ".dwg");
        SaveWithPreview(file, true, lines);
        HBITMAP bmp = nullptr;
        ASSERT_TRUE(Read(file, bmp));
        ASSERT_NE(nullptr, bmp);
        int w = 0, h = 0;
        const std::vector<COLORREF> px = Pixels(bmp, w, h);
        DeleteObject(bmp);
        EXPECT_EQ(160, w);
        EXPECT_EQ(120, h);
        // Black and white are counted apart so that their sum can be held against the pixel count:
        // a single pixel of another colour makes the sum fall short.
        size_t black = std::count(px.begin(), px.end(), (COLORREF)0);
        size_t white = std::count(px.begin(), px.end(), (COLORREF)0xFFFFFF);
        EXPECT_GT(black, 100u);   // the diagonal line
        EXPECT_EQ(px.size(), black + white);
        // rows stored bottom up: the line rises to the right
        auto blackIn = [&](int x0, int y0, int x1, int y1) {
            // Counts black pixels with x0 <= x < x1 and y0 <= y < y1, y running down from the top.
            size_t n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) n += px[(size_t)y * w + x] == 0;
            return n;
        };
        // At 160 x 120 the lower left quarter is x 0 to 79, y 60 to 119, and the upper right is x
        // 80 to 159, y 0 to 59. The line must cross both and stay out of the upper left; a picture
        // turned upside down would put it there.
        EXPECT_GT(blackIn(0, h / 2, w / 2, h), 20u);
        EXPECT_GT(blackIn(w / 2, 0, w, h / 2), 20u);
        EXPECT_EQ(0u, blackIn(0, 0, w / 2, h / 2));
    }
    // the bytes are those the database kept
    AcDbDatabase db;
    const std::wstring w = dir.wfile("p1.dwg");
    ASSERT_EQ(Acad::eOk, db.readDwgFile(w.c_str()));
    // This bitmap is built from the bytes held by a fully loaded database, so it gives a reference
    // that does not pass through the preview reader.
    HBITMAP kept = ZkBitmapFromPackedDib(db.thumbnailBitmap(), db.thumbnailBitmapSize());
    HBITMAP read = nullptr;
    ASSERT_TRUE(Read(dir.file("p1.dwg"), read));
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    EXPECT_EQ(Pixels(kept, w1, h1), Pixels(read, w2, h2));
    DeleteObject(kept);
    DeleteObject(read);
}

TEST(StoredPreview, APreviewLargerThanTheFirstReadComesBackWhole) {
    // 400 x 300, 24 bits: far more than the tail read first
    const int w = 400, h = 300, stride = w * 3;
    // A 40-byte bitmap header and 300 rows of 1200 bytes, 360040 bytes in all. 1200 is a multiple
    // of 4, so the rows need no padding; another width might. Header fields not written below stay
    // zero, which for the compression field means plain pixels.
    std::vector<unsigned char> dib(40 + (size_t)stride * h);
    // Writes the low n bytes of v, lowest first, as the header stores its numbers: put(4, 400, 4)
    // gives 90 01 00 00 in hex.
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) dib[at + i] = (unsigned char)(v >> (8 * i));
    };
    put(0, 40, 4);
    put(4, w, 4);
    // A positive height declares the rows as stored bottom up, which the probes at the end count
    // on.
    put(8, h, 4);
    put(12, 1, 2);
    put(14, 24, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The casts keep the low byte: x = 399 gives blue 143 and stored row 299 gives green
            // 43. Colour thus depends on the position, so a shifted or lost row shows up in the
            // probes.
            unsigned char* p = &dib[40 + (size_t)y * stride + x * 3];
            p[0] = (unsigned char)x;   // blue
            p[1] = (unsigned char)y;   // green
            p[2] = 0x40;
        }
    TempDir dir;
    AcDbDatabase db;
    ASSERT_EQ(Acad::eOk, db.setThumbnailBitmap(dib.data(), dib.size()));
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("big.dwg").c_str(), false));
    HBITMAP bmp = nullptr;
    ASSERT_TRUE(Read(dir.file("big.dwg"), bmp));
    int rw = 0, rh = 0;
    const std::vector<COLORREF> px = Pixels(bmp, rw, rh);
    DeleteObject(bmp);
    // The size is asserted first because the probes index px with w and h. Probe row 0 at x = 399,
    // for instance, is stored row 299 and must have green 43 and blue 143.
    ASSERT_EQ(w, rw);
    ASSERT_EQ(h, rh);
    // rows bottom up: the picture's top row is the last stored
    for (int probe : {0, 1, 150, 299})
        for (int x : {0, 7, 255, 399})
            EXPECT_EQ(RGB(0x40, (299 - probe) & 0xFF, x & 0xFF), px[(size_t)probe * w + x]) << probe << "," << x;
}

TEST(StoredPreview, FilesWithoutAReadablePreviewGiveNone) {
    TempDir dir;
    SaveWithPreview(dir.file("good.dwg"), true);
    SaveWithPreview(dir.file("none.dwg"), false);
    // The damaged files below that are based on a real one are made by editing this text in one
    // place, so the rest of each stays as it was written.
    const std::string good = readText(dir.file("good.dwg"));
    const size_t sec = good.find("THUMBNAILIMAGE");
    ASSERT_NE(std::string::npos, sec);
    // The group code may be written with or without a leading blank. Adding 5 or 4, the length of
    // the matched text, leads to the first character of the count.
    const size_t count = good.find("\n 90\n", sec) != std::string::npos ? good.find("\n 90\n", sec) + 5
                                                                        : good.find("\n90\n", sec) + 4;
    const size_t countEnd = good.find('\n', count);
    // Swaps only the count's digits and leaves the hex groups alone, so the declared size and the
    // data disagree.
    auto withCount = [&](const std::string& c) { return good.substr(0, count) + c + good.substr(countEnd); };
    // The matched text is 5 characters long, so this is the first hex digit of the first data
    // group.
    const size_t firstHex = good.find("\n310\n", sec) + 5;
    std::string badHex = good;
    badHex[firstHex] = 'Z';
    const size_t eof = good.rfind("EOF");
    struct Case {
        const char* name;
        std::string text;   // empty: the file as written
        const char* file;
    } cases[] = {
        {"no preview", "", "none.dwg"},
        {"missing file", "", "missing.dwg"},
        {"a folder", "", "."},
        {"empty", " ", "x.dwg"},
        {"truncated before EOF", good.substr(0, eof - 10), "x.dwg"},
        {"truncated in the middle", good.substr(0, good.size() / 2), "x.dwg"},
        {"count too large", withCount("57641"), "x.dwg"},
        {"count too small", withCount("100"), "x.dwg"},
        {"huge count", withCount("99999999999999999"), "x.dwg"},
        {"negative count", withCount("-5"), "x.dwg"},
        {"not hex", badHex, "x.dwg"},
        {"trailing rubbish after EOF", good + "junk\n", "x.dwg"},
        {"a text that names the section", "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  1\nTHUMBNAILIMAGE\n  0\nENDSEC\n  0\nEOF\n",
         "x.dwg"},
        {"hex groups without a header", "  0\nSECTION\n  2\nOBJECTS\n310\n00FF\n  0\nENDSEC\n  0\nEOF\n", "x.dwg"},
        {"a header bitmap that is no bitmap",
         "  0\nSECTION\n  2\nTHUMBNAILIMAGE\n 90\n4\n310\n00FF00FF\n  0\nENDSEC\n  0\nEOF\n", "x.dwg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text already means that nothing is written, so a single blank stands for a file
        // of zero bytes. The cases share x.dwg, and each overwrites it before reading.
        if (!c.text.empty()) writeText(dir.file(c.file), c.text == " " ? "" : c.text);
        // Starting from a non-null marker shows that a failed read clears the caller's handle.
        HBITMAP bmp = (HBITMAP)1;
        EXPECT_FALSE(Read(dir.file(c.file), bmp));
        EXPECT_EQ(nullptr, bmp);
    }
    // line ends of another system read too
    std::string crlf;
    for (char ch : good) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    writeText(dir.file("crlf.dwg"), crlf);
    HBITMAP bmp = nullptr;
    EXPECT_TRUE(Read(dir.file("crlf.dwg"), bmp));
    DeleteObject(bmp);
    // a null file name or target
    EXPECT_FALSE(acdbGetPreviewBitmapFromDwg(nullptr, &bmp, nullptr));
    EXPECT_FALSE(acdbGetPreviewBitmapFromDwg(dir.wfile("good.dwg").c_str(), nullptr, nullptr));
}

// A preview section of millions of tiny chunks (hostile, or a broken writer)
// is refused in memory of the order of the file's bytes: nothing is held
// for each chunk.
TEST(StoredPreview, ManyTinyChunksAreRefusedWithoutMemoryPerChunk) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator holds memory of its own";
#else
    TempDir dir;
    std::string text = "  0\nSECTION\n  2\nTHUMBNAILIMAGE\n 90\n4\n";
    // 4194304 chunks of 5 bytes make about 21 million bytes. The limit of three times the file
    // leaves some 15 bytes for each chunk, less than a string object per chunk would take.
    const size_t chunks = 4u << 20;
    text.reserve(text.size() + chunks * 5 + 32);
    for (size_t i = 0; i < chunks; ++i) text += "310\n\n";
    text += "  0\nENDSEC\n  0\nEOF\n";
    writeText(dir.file("tiny.dwg"), text);
    const double file = (double)text.size();
    // Swapping with an empty string gives the buffer back, which clear() need not do. It happens
    // before the measurement starts, so the test's own text does not count towards the peak; the
    // size was noted first for that reason.
    std::string().swap(text);
    ZkPeakMemory peakFrom;
    if (!peakFrom.Start()) GTEST_SKIP() << "the peak cannot be reset here";
    HBITMAP bmp = (HBITMAP)1;
    EXPECT_FALSE(Read(dir.file("tiny.dwg"), bmp));
    EXPECT_EQ(nullptr, bmp);
    const double peak = peakFrom.Bytes();
    EXPECT_LT(peak, 3 * file) << "peak " << peak << ", file " << file;
#endif
}

TEST(StoredPreview, ReadingThePreviewDoesNotReadTheDrawing) {
    // a drawing whose body is damaged still gives its preview
    TempDir dir;
    SaveWithPreview(dir.file("good.dwg"), true);
    std::string text = readText(dir.file("good.dwg"));
    const size_t ents = text.find("ENTITIES");
    ASSERT_NE(std::string::npos, ents);
    text.replace(ents, 8, "BROKEN!!");
    // The extra line in front puts the pairs of group code and value out of step for anyone
    // pairing lines from the start. The replaced section name has the same 8 characters, so
    // nothing else moves.
    writeText(dir.file("damaged.dwg"), "garbage\n" + text);
    HBITMAP bmp = nullptr;
    EXPECT_TRUE(Read(dir.file("damaged.dwg"), bmp));
    DeleteObject(bmp);
}

TEST(FilePrompt, TypedAnswersToTheFilePrompt) {
    TempDir dir;
    writeText(dir.file("a b.dwg"), "x");
    writeText(dir.file("c.dwg"), "x");
    const std::wstring d(dir.path.begin(), dir.path.end());
    ShortSysVarScope noDialog(L"FILEDIA", 0);
    struct Case {
        const char* name;
        std::vector<std::wstring> input;
        // With flag 1 the missing "new" is accepted, while with 0 the missing "none.dwg" makes the
        // prompt read the next line.
        int flags;
        int rc;
        std::wstring file;
    } cases[] = {
        {"a path with blanks", {d + L"/a b.dwg"}, 4096, RTNORM, d + L"/a b.dwg"},
        {"the extension added", {d + L"/c"}, 0, RTNORM, d + L"/c.dwg"},
        {"a missing file asked again", {d + L"/none.dwg", d + L"/c.dwg"}, 0, RTNORM, d + L"/c.dwg"},
        {"a new file need not exist", {d + L"/new"}, 1, RTNORM, d + L"/new.dwg"},
        {"any extension", {d + L"/c.dwg"}, 4, RTNORM, d + L"/c.dwg"},
        {"escape", {L"ESC"}, 0, RTCAN, L""},
        {"end of input", {}, 0, RTCAN, L""},
        {"an empty answer", {L""}, 0, RTCAN, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears g_log and feeds this case's lines until the end of the pass, so the prompt found
        // below belongs to this case. Once the lines run out the reader reports the end of input.
        Typed t(c.input);
        resbuf rb{};
        EXPECT_EQ(c.rc, acedGetFileD(L"请选取要入库的DWG文件", nullptr, L"dwg", c.flags, &rb));
        if (c.rc == RTNORM) {
            // The type is asserted before the string is read because resval is a union. The string
            // belongs to the caller, hence the release below.
            ASSERT_EQ(RTSTR, rb.restype);
            EXPECT_EQ(c.file, std::wstring(rb.resval.rstring));
            acutDelString(rb.resval.rstring);
        } else {
            EXPECT_EQ(nullptr, rb.resval.rstring);
        }
        EXPECT_NE(std::wstring::npos, g_log.find(L"请选取要入库的DWG文件: "));
    }
    EXPECT_EQ(RTERROR, acedGetFileD(L"t", nullptr, L"dwg", 0, nullptr));
}
