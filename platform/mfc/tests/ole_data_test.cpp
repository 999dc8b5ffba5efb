// OLE data transfer: shared files, data sources on the clipboard, data
// objects, and drag and drop inside the process over a scripted drag.
#include <afxole.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

HGLOBAL AnsiBlock(const char* s) {
  const size_t n = std::strlen(s) + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, n);
  std::memcpy(GlobalLock(h), s, n);
  GlobalUnlock(h);
  return h;
}

std::string BlockText(HGLOBAL h) {
  std::string s(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
  GlobalUnlock(h);
  return s.substr(0, s.find('\0'));
}

void ClearClipboard() {
  COleDataSource::FlushClipboard();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

// A data source that counts its deletion.
struct CountedSource : COleDataSource {
  explicit CountedSource(int* deleted) : m_deleted(deleted) {}
  ~CountedSource() override { ++*m_deleted; }
  int* m_deleted;
};

TEST(SharedFile, WrittenDetachedPutAndReadBack) {
  ASSERT_TRUE(AfxOleInit());
  EXPECT_TRUE(AfxGetThreadState()->m_bNeedTerm);
  EXPECT_TRUE(ZkOleInitialized());
  ClearClipboard();
  CSharedFile file(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 16);
  std::string text;
  for (int i = 0; i < 10; i++) text += "line " + std::to_string(i) + "\t";
  file.Write(text.c_str(), static_cast<UINT>(text.size() + 1));
  EXPECT_EQ(file.GetLength(), text.size() + 1);
  HGLOBAL h = file.Detach();
  ASSERT_NE(h, nullptr);
  EXPECT_GE(GlobalSize(h), text.size() + 1);  // grown in whole steps
  EXPECT_EQ(GlobalSize(h) % 16, 0u);
  EXPECT_EQ(file.GetLength(), 0u);           // the file let go of it
  ASSERT_EQ(GlobalReAlloc(h, text.size() + 1, GMEM_MOVEABLE), h);
  EXPECT_EQ(BlockText(h), text);

  auto* source = new COleDataSource;
  source->CacheGlobalData(CF_TEXT, h);
  source->SetClipboard();
  COleDataObject data;
  ASSERT_TRUE(data.AttachClipboard());
  ASSERT_TRUE(data.IsDataAvailable(CF_TEXT));
  EXPECT_FALSE(data.IsDataAvailable(CF_DIB));
  CFile* read = data.GetFileData(CF_TEXT);
  ASSERT_NE(read, nullptr);
  std::vector<char> buf(static_cast<size_t>(read->GetLength()));
  EXPECT_EQ(read->Read(buf.data(), static_cast<UINT>(buf.size())), buf.size());
  EXPECT_EQ(std::string(buf.data()), text);
  delete read;
  // The file over a block grows only when allowed.
  CSharedFile fixed;
  fixed.SetHandle(AnsiBlock("ab"), FALSE);
  EXPECT_EQ(fixed.GetLength(), 3u);
  fixed.SeekToEnd();
  EXPECT_THROW(fixed.Write("cdef", 4), CMemoryException*);
  ClearClipboard();
}

TEST(DataSource, ClipboardOwnsTheSourceAndFlushKeepsTheData) {
  ASSERT_TRUE(AfxOleInit());
  ClearClipboard();
  int deleted = 0;
  auto* source = new CountedSource(&deleted);
  source->CacheGlobalData(CF_TEXT, AnsiBlock("first"));
  source->CacheGlobalData(CF_TEXT, AnsiBlock("second"));  // replaces
  source->SetClipboard();
  EXPECT_EQ(COleDataSource::GetClipboardOwner(), source);
  EXPECT_EQ(GetClipboardOwner(), ZkOleClipboardWindow());
  EXPECT_EQ(deleted, 0);

  // Flushing lets go of the source; the text stays on the clipboard.
  COleDataSource::FlushClipboard();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(COleDataSource::GetClipboardOwner(), nullptr);
  COleDataObject data;
  ASSERT_TRUE(data.AttachClipboard());
  HGLOBAL h = data.GetGlobalData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(BlockText(h), "second");
  GlobalFree(h);
  // Text put on the clipboard by OLE converts like any other.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT))), L"second");
  CloseClipboard();

  // Another owner emptying the clipboard deletes a source still held there.
  auto* next = new CountedSource(&deleted);
  next->CacheGlobalData(CF_TEXT, AnsiBlock("next"));
  next->SetClipboard();
  HWND other = reinterpret_cast<HWND>(0x7777);
  ASSERT_TRUE(OpenClipboard(other));
  EmptyClipboard();
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(GetClipboardOwner(), other);
  CloseClipboard();
  EXPECT_EQ(COleDataSource::GetClipboardOwner(), nullptr);
  EXPECT_FALSE(COleClientItem::CanCreateFromData(&data));
}

// A metafile handed to the clipboard is the clipboard's: emptying deletes it,
// the source that cached it does not.
TEST(DataSource, MetafileBelongsToTheClipboard) {
  static std::vector<HANDLE> deleted;
  deleted.clear();
  ZkSetClipboardDeleter(CF_ENHMETAFILE, [](HANDLE h) {
    deleted.push_back(h);
    return TRUE;
  });
  ASSERT_TRUE(AfxOleInit());
  ClearClipboard();
  HENHMETAFILE meta = reinterpret_cast<HENHMETAFILE>(0x4440);
  auto* source = new COleDataSource;
  STGMEDIUM m{};
  m.tymed = TYMED_ENHMF;
  m.hEnhMetaFile = meta;
  source->CacheData(CF_ENHMETAFILE, &m);
  source->CacheGlobalData(CF_TEXT, AnsiBlock("t"));
  source->SetClipboard();
  COleDataSource::FlushClipboard();  // the source goes
  EXPECT_TRUE(deleted.empty());
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), static_cast<HANDLE>(meta));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(deleted, std::vector<HANDLE>{meta});

  // A source never put on the clipboard deletes its own.
  auto* own = new COleDataSource;
  own->CacheData(CF_ENHMETAFILE, &m);
  delete own;
  EXPECT_EQ(deleted.size(), 2u);
  // The metafile code's own deleter again, for the tests that follow.
  ZkSetClipboardDeleter(CF_ENHMETAFILE, [](HANDLE h) { return DeleteEnhMetaFile(static_cast<HENHMETAFILE>(h)); });
}

// A metafile of the drawing layer: once set it is the clipboard's, kept
// while the clipboard holds it and deleted by EmptyClipboard.
TEST(Clipboard, RealMetafileIsDeletedByEmptyClipboard) {
  RECT r{0, 0, 100, 100};
  HDC dc = CreateEnhMetaFile(nullptr, nullptr, &r, nullptr);
  ASSERT_NE(dc, nullptr);
  HENHMETAFILE meta = CloseEnhMetaFile(dc);
  ASSERT_NE(meta, nullptr);
  ASSERT_NE(GetEnhMetaFileHeader(meta, 0, nullptr), 0u);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, meta), static_cast<HANDLE>(meta));
  CloseClipboard();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), static_cast<HANDLE>(meta));
  EXPECT_NE(GetEnhMetaFileHeader(meta, 0, nullptr), 0u);  // still there
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(GetEnhMetaFileHeader(meta, 0, nullptr), 0u);  // gone with the clipboard's contents
}

TEST(DataSource, BitmapBelongsToTheClipboard) {
  HBITMAP bmp = CreateBitmap(2, 2, 1, 32, nullptr);
  ASSERT_NE(bmp, nullptr);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  EXPECT_EQ(SetClipboardData(CF_BITMAP, bmp), static_cast<HANDLE>(bmp));
  EXPECT_EQ(GetObjectType(bmp), (DWORD)OBJ_BITMAP);
  EmptyClipboard();
  EXPECT_EQ(GetObjectType(bmp), 0u);  // deleted with the clipboard's contents
  CloseClipboard();
}

// --- drag and drop ------------------------------------------------------------------------------

struct Target : COleDropTarget {
  std::vector<std::string>* log = nullptr;
  std::string name;
  BOOL dropAnswer = TRUE;
  DROPEFFECT ByKeys(DWORD keys) { return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE; }
  void Note(const std::string& what, CPoint pt) {
    log->push_back(name + " " + what + " " + std::to_string(pt.x) + "," + std::to_string(pt.y));
  }
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD keys, CPoint pt) override {
    Note("enter", pt);
    return data->IsDataAvailable(CF_TEXT) ? ByKeys(keys) : DROPEFFECT_NONE;
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD keys, CPoint pt) override {
    Note("over", pt);
    return ByKeys(keys);
  }
  DROPEFFECT OnDragScroll(CWnd*, DWORD, CPoint pt) override {
    Note("scroll", pt);
    return DROPEFFECT_NONE;
  }
  void OnDragLeave(CWnd*) override { log->push_back(name + " leave"); }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint pt) override {
    Note("drop " + std::to_string(effect), pt);
    HGLOBAL h = data->GetGlobalData(CF_TEXT);
    if (h) log->push_back(name + " got " + BlockText(h));
    GlobalFree(h);
    return dropAnswer;
  }
};

// A data source whose Revoke is seen, as a grid's is.
struct RevokeSeen : Target {
  int revoked = 0;
  void Revoke() override {
    revoked++;
    COleDropTarget::Revoke();
  }
};

class DragTest : public ::testing::Test {
 protected:
  CWnd top, a, b, plain;
  Target ta, tb;
  std::vector<std::string> log;
  void SetUp() override {
    ASSERT_TRUE(AfxOleInit());
    ASSERT_TRUE(top.CreateEx(0, nullptr, L"top", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
    ASSERT_TRUE(a.Create(nullptr, L"a", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &top, 1));
    ASSERT_TRUE(b.Create(nullptr, L"b", WS_CHILD | WS_VISIBLE, CRect(200, 0, 300, 100), &top, 2));
    ASSERT_TRUE(plain.Create(nullptr, L"p", WS_CHILD | WS_VISIBLE, CRect(0, 120, 100, 180), &top, 3));
    ta.log = tb.log = &log;
    ta.name = "a";
    tb.name = "b";
    ASSERT_TRUE(ta.Register(&a));
    ASSERT_TRUE(tb.Register(&b));
  }
  void TearDown() override {
    if (top.m_hWnd) top.DestroyWindow();
  }
  DROPEFFECT Drag(const std::vector<ZkDragStep>& steps, DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE) {
    COleDataSource source;
    source.CacheGlobalData(CF_TEXT, AnsiBlock("cells"));
    ZkScriptDrag(steps);
    return source.DoDragDrop(allowed);
  }
};

TEST_F(DragTest, FromOneWindowToAnotherInOrder) {
  DROPEFFECT e = Drag({ZkDragMove(a, 10, 10), ZkDragMove(a, 12, 10), ZkDragMove(plain, 5, 5), ZkDragMove(b, 20, 30),
                       ZkDragMove(b, 21, 30), ZkDragDrop(b, 22, 31)});
  EXPECT_EQ(e, (DROPEFFECT)DROPEFFECT_MOVE);
  EXPECT_EQ(log, (std::vector<std::string>{"a enter 10,10", "a scroll 12,10", "a over 12,10", "a leave",
                                           "b enter 20,30", "b scroll 21,30", "b over 21,30", "b scroll 22,31",
                                           "b over 22,31", "b drop 2 22,31", "b got cells"}));
}

TEST_F(DragTest, EffectsFollowTheKeysAndTheTargetsAnswer) {
  struct Case {
    const char* what;
    DWORD dropKeys;
    DWORD allowed;
    BOOL answer;
    bool escape;
    DROPEFFECT want;
  } cases[] = {
      {"move", 0, DROPEFFECT_COPY | DROPEFFECT_MOVE, TRUE, false, DROPEFFECT_MOVE},
      {"copy with Ctrl", MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, TRUE, false, DROPEFFECT_COPY},
      {"move not allowed: copy", 0, DROPEFFECT_COPY, TRUE, false, DROPEFFECT_COPY},
      {"OnDrop says no", MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, FALSE, false, DROPEFFECT_NONE},
      {"Escape", 0, DROPEFFECT_COPY | DROPEFFECT_MOVE, TRUE, true, DROPEFFECT_NONE},
  };
  for (const Case& c : cases) {
    log.clear();
    tb.dropAnswer = c.answer;
    std::vector<ZkDragStep> steps{ZkDragMove(b, 5, 5), ZkDragMove(b, 6, 6, c.dropKeys)};
    steps.push_back(c.escape ? ZkDragEscape() : ZkDragDrop(b, 6, 6, c.dropKeys));
    EXPECT_EQ(Drag(steps, c.allowed), c.want) << c.what;
    EXPECT_EQ(log.back(), c.escape ? "b leave" : "b got cells") << c.what;
  }
}

TEST_F(DragTest, DropOnTheSourceItselfAndNowhere) {
  // The source window is a target too: a drag may end where it began.
  EXPECT_EQ(Drag({ZkDragMove(a, 10, 10), ZkDragMove(a, 40, 40, MK_CONTROL), ZkDragDrop(a, 40, 40, MK_CONTROL)}),
            (DROPEFFECT)DROPEFFECT_COPY);
  EXPECT_EQ(log[log.size() - 2], "a drop 1 40,40");
  // Over a window without a target nothing is called and nothing drops.
  log.clear();
  EXPECT_EQ(Drag({ZkDragMove(plain, 5, 5), ZkDragDrop(plain, 5, 5)}), (DROPEFFECT)DROPEFFECT_NONE);
  EXPECT_TRUE(log.empty());
  // A script that ends before a drop cancels.
  EXPECT_EQ(Drag({ZkDragMove(b, 5, 5)}), (DROPEFFECT)DROPEFFECT_NONE);
  EXPECT_EQ(log, (std::vector<std::string>{"b enter 5,5", "b leave"}));
}

TEST_F(DragTest, RevokedTargetsReceiveNothing) {
  tb.Revoke();
  EXPECT_EQ(Drag({ZkDragMove(b, 5, 5), ZkDragDrop(b, 5, 5)}), (DROPEFFECT)DROPEFFECT_NONE);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(tb.Register(&b));
  EXPECT_FALSE(ta.Register(&b));  // one target per window, one window per target

  // A destroyed window takes its registration (through Revoke) with it.
  CWnd* c = new CWnd;
  ASSERT_TRUE(c->Create(nullptr, L"c", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &plain, 9));
  RevokeSeen tc;
  tc.log = &log;
  tc.name = "c";
  ASSERT_TRUE(tc.Register(c));
  HWND hc = c->m_hWnd;
  EXPECT_EQ(ZkDropTargetOf(hc), &tc);
  c->DestroyWindow();
  delete c;
  EXPECT_EQ(tc.revoked, 1);
  EXPECT_EQ(ZkDropTargetOf(hc), nullptr);
  EXPECT_EQ(tc.m_hWnd, nullptr);
}

}  // namespace
