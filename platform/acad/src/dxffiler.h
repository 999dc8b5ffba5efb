#pragma once
// The concrete DXF filers: text writer, tag reader, result-buffer lists.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>
#include "dbimpl.h"

struct DxfTag {
    // Left unset: arrays of groups are sized first and filled by the tokenizer.
    DxfTag() {}
    int code;
    uint32_t off, len;
};
// The line of a group's value, counted from 1: two lines a group, and two
// more for each comment dropped before it (`comments` holds, in order, the
// index of the group each dropped comment came before).
inline uint32_t zkDxfValueLine(size_t index, const std::vector<uint32_t>& comments) {
    size_t before = std::upper_bound(comments.begin(), comments.end(), (uint32_t)index) - comments.begin();
    return (uint32_t)(2 * (index + before) + 2);
}

enum DxfTextCoding { kDxfUtf8, kDxfLatin1, kDxfGbk };
// Splits DXF text into groups (comments dropped); false when it is not DXF text.
ACAD_API bool zkDxfTokenize(const char* d, size_t n, std::vector<DxfTag>& tags);
// For tests: a file split as a reader's first pass splits it, in blocks of
// the reader's block size, up to the first group that starts at or after
// byte `stop` or reaches past the last line feed before it: the groups, the
// places of the comments dropped, the first comment, and why the splitting
// failed (empty when it did not). Gives the byte it stopped at.
ACAD_API size_t zkDxfSplitFile(int fd, size_t size, size_t stop, std::vector<DxfTag>& tags, std::vector<uint32_t>& comments,
                               std::string& firstComment, std::wstring& err);
// Appends the bytes of a binary group's hex text; false on a bad digit or an odd count.
bool zkDxfHexBytes(const char* p, size_t n, std::vector<unsigned char>& bytes);
// A large buffer about to be filled: backed by huge pages where the system
// allows it, as page faults are most of the cost of filling fresh memory.
void zkAdviseLargeBuffer(void* p, size_t n);
std::wstring zkDecodeDxfText(const char* p, size_t n, DxfTextCoding coding);
// The same into a buffer the caller keeps (no allocation once it is large enough).
void zkDecodeDxfText(const char* p, size_t n, DxfTextCoding coding, std::wstring& out);

// Where a writer's text goes when it is not kept in memory: blocks of up to
// a few hundred kilobytes, in order. False stops the writing.
class ZkDxfSink {
public:
    virtual ~ZkDxfSink() = default;
    virtual bool write(const char* p, size_t n) = 0;
    // A buffer of the sink's own for the writer to fill (its size in `size`),
    // handed back through write() with the text in it; null: none to lend.
    virtual char* lend(size_t& size) {
        (void)size;
        return nullptr;
    }
};

class ZkDxfTextWriter final : public AcDbDxfFiler {
public:
    // The filer as this writer, when it is one: values are then formatted
    // straight into the text instead of through a result buffer.
    static ZkDxfTextWriter* direct(AcDbDxfFiler* f) { return f && typeid(*f) == typeid(ZkDxfTextWriter) ? static_cast<ZkDxfTextWriter*>(f) : nullptr; }
    // Whether writeItem would write the id: one of a live database, registered under its handle.
    bool writable(AcDbObjectId id) const;
    // Whether o is a k, remembered by class for the few pairs a save asks about.
    bool isKind(const AcRxObject* o, AcRxClass* k) {
        AcRxClass* c = o ? o->isA() : nullptr;
        if (!c) return false;
        for (const KindSeen& e : m_kinds)
            if (e.cls == c && e.kind == k) return e.yes;
        KindSeen& e = m_kinds[m_nextKind++ & 3];
        e = {c, k, c->isDerivedFrom(k)};
        return e.yes;
    }
    // The text is complete once the writer is flushed or gone.
    ZkDxfTextWriter(std::string& out, AcDbDatabase* db, bool utf8);
    // The text handed on to a sink in large blocks instead.
    ZkDxfTextWriter(ZkDxfSink& sink, AcDbDatabase* db, bool utf8);
    ~ZkDxfTextWriter() override;
    void flush();
    // Whether the sink refused a block (nothing more was handed on after it).
    bool sinkFailed() const { return m_sinkFailed; }
    // Text already in DXF form, as it stands.
    void raw(const char* p, size_t n) { put(p, n); }
    Acad::ErrorStatus readItem(resbuf*) override { return Acad::eIsWriting; }
    Acad::ErrorStatus pushBackItem() override { return Acad::eIsWriting; }
    bool atEOF() override { return true; }
    Acad::ErrorStatus writeItem(const resbuf& item) override;

    void code(int c);
    void tag(int c, const char* s);
    void tag(int c, const char* s, size_t n);
    void tag(int c, const std::string& s) { tag(c, s.data(), s.size()); }
    void tagW(int c, const std::wstring& s);
    void tagW(int c, const wchar_t* s);
    void tagW(int c, const wchar_t* s, size_t n);
    void real(int c, double v);
    void integer(int c, long long v);
    void handle(int c, uint64_t h);
    void point(int c, const AcGePoint3d& p);
    void id(int c, AcDbObjectId id);
    std::string encode(const std::wstring& s) const;
private:
    static constexpr size_t kStage = 1 << 18;
    // Values up to this many characters take the direct path.
    static constexpr size_t kShortValue = 200;
    char* room(size_t n);
    void next();
    void put(const char* p, size_t n);
    void emit(const char* p, size_t n);
    std::string* m_out = nullptr;
    ZkDxfSink* m_sink = nullptr;
    bool m_sinkFailed = false;
    bool m_utf8;
    std::unique_ptr<char[]> m_stage;
    char* m_buf = nullptr;  // the staging buffer or one the sink lent
    size_t m_cap = 0, m_fill = 0;
    struct KindSeen {
        AcRxClass* cls;
        AcRxClass* kind;
        bool yes;
    };
    KindSeen m_kinds[4] = {};
    unsigned m_nextKind = 0;
};

// The DWG stream of an object of a class not built in, after its DXF fields:
// "100 ZkDwgStream", "90 <byte count>" and 310 chunks of at most 127 bytes.
void zkDxfWriteDwgStream(ZkDxfTextWriter& w, const AcDbObject* o, AcDbDatabase* db);
// A byte count (90) and the bytes as 310 hex chunks of at most 127 bytes.
void zkDxfWriteBinary(ZkDxfTextWriter& w, const std::vector<unsigned char>& b);

// What the reader of a whole file knows beyond one object: which handles the
// file defines, the names of its table records, and where repairs are counted.
class ZkDxfReadContext {
public:
    virtual ~ZkDxfReadContext() = default;
    // The handle a handle group (320-369, 390-399) of the object being read
    // should take; 0 drops the group (the value was repaired away). Quiet:
    // the group is read again later, and its repair reported then.
    virtual uint64_t reference(int code, const char* p, size_t n, bool quiet) = 0;
    // A value that does not convert to its group's kind: dropped and counted.
    virtual void unreadable(int code, uint32_t line) = 0;
    // An object mended as it was read: counted under one/many, with a note.
    virtual void repaired(const wchar_t* one, const wchar_t* many, const std::wstring& note, uint32_t line) {
        (void)one, (void)many, (void)note, (void)line;
    }
};

// Table records named by the objects of one file, by their bytes as written:
// drawings name the same few layers over and over.
struct ZkDxfNameCache {
    struct Entry {
        AcDbObjectId table, id;
        std::string raw;
    };
    Entry entries[4];
    int next = 0;
    AcDbObjectId find(AcDbObjectId table, const char* p, size_t n) const {
        for (const Entry& e : entries)
            if (e.table == table && !e.id.isNull() && e.raw.size() == n && memcmp(e.raw.data(), p, n) == 0) return e.id;
        return AcDbObjectId();
    }
    void add(AcDbObjectId table, const char* p, size_t n, AcDbObjectId id) {
        Entry& e = entries[next++ & 3];
        e.table = table;
        e.raw.assign(p, n);
        e.id = id;
    }
};

class ZkDxfTagReader final : public AcDbDxfFiler {
public:
    // The filer as this reader, when it is one: the built-in classes then
    // look at the next group before reading it.
    static ZkDxfTagReader* direct(AcDbDxfFiler* f) { return f && typeid(*f) == typeid(ZkDxfTagReader) ? static_cast<ZkDxfTagReader*>(f) : nullptr; }
    // Groups are numbered from the start of the file; tags[0] is group `base`.
    ZkDxfTagReader(AcDbDatabase* db, const char* data, const std::vector<DxfTag>& tags, size_t begin, size_t end, DxfTextCoding coding, size_t base = 0)
        : m_data(data), m_tags(tags), m_base(base), m_pos(begin), m_begin(begin), m_end(end), m_last(begin), m_coding(coding) { setDatabase(db); }
    Acad::ErrorStatus readItem(resbuf* item) override;
    Acad::ErrorStatus pushBackItem() override;
    // Extended data always starts with its application name (1001).
    bool atEOF() override { return m_pos >= m_end || tag(m_pos).code == 1001 || m_status != Acad::eOk; }
    bool atSubclassData(const ACHAR* name) override;
    // The same for a marker named in ASCII, given in both forms: the bytes
    // as written are compared first.
    bool atSubclassData(const char* ascii, size_t n, const ACHAR* name) {
        if (m_pos < m_end && tag(m_pos).code == 100 && tag(m_pos).len == n && memcmp(m_data + tag(m_pos).off, ascii, n) == 0) {
            m_last = m_pos++;
            return true;
        }
        return atSubclassData(name);
    }
    Acad::ErrorStatus writeItem(const resbuf&) override { return Acad::eIsReading; }
    size_t pos() const { return m_pos; }
    void setPos(size_t p) { m_pos = p; m_last = p; }
    size_t end() const { return m_end; }
    // With a context, unusable values are dropped and counted instead of failing the object.
    void setContext(ZkDxfReadContext* c) { m_ctx = c; }
    // Where the file's comments were dropped, for line numbers.
    void setComments(const std::vector<uint32_t>* c) { m_comments = c; }
    uint32_t lineOf(size_t i) const { return m_comments ? zkDxfValueLine(i, *m_comments) : zkDxfValueLine(i, {}); }
    // Text values are decoded into this buffer instead of the reader's own
    // (one kept by the caller for every object of a file).
    void setTextBuffer(std::wstring* b) { m_text = b ? b : &m_str; }
    // Records named by earlier objects of the same file (none: not kept).
    void setNameCache(ZkDxfNameCache* c) { m_names = c; }
    ZkDxfNameCache* nameCache() const { return m_names; }
    // The value of the last group read, as written.
    const char* lastValue(size_t& n) const { n = tag(m_last).len; return m_data + tag(m_last).off; }
    // The object the last reference group read names.
    AcDbObjectId lastId() const { return m_lastId; }
    // Common entity groups standing past the entity part (among a subclass's
    // groups, or after the coordinates where there are no markers) are taken
    // too: set for the built-in classes, none of which gives those codes
    // another meaning.
    void setLateCommon(bool on) { m_lateCommon = on; }
    bool lateCommon() const { return m_lateCommon; }
    // While set, a value that does not convert is passed over unreported:
    // the part the group stands in reads it again and reports it then.
    void setQuiet(bool on) { m_quiet = on; }
    // Direct access for the drivers.
    int codeAt(size_t i) const { return tag(i).code; }
    int peekCode() const { return m_pos < m_end ? tag(m_pos).code : -9999; }
    // The code of the next group, left unread as if read and pushed back.
    int nextCode() { m_last = m_pos; return peekCode(); }
    // Passes over the next group unread (pushBackItem brings it back).
    void skip() { m_last = m_pos++; }
    std::wstring text(size_t i) const { return zkDecodeDxfText(m_data + tag(i).off, tag(i).len, m_coding); }
    std::string raw(size_t i) const { return std::string(m_data + tag(i).off, tag(i).len); }

    // The group at pos() (before end(), the status still good) read as
    // readItem reads it, without a result buffer: the value is taken as the
    // kind the group's code has, which the caller knows. Each gives eOk,
    // eDxfReadAborted when the context dropped the value (pos() is past it,
    // and past the rest of a point), or the error set.
    Acad::ErrorStatus real(double& v);
    Acad::ErrorStatus point(AcGePoint3d& p);
    Acad::ErrorStatus int16(Adesk::Int16& v);    // short and bool groups
    Acad::ErrorStatus int32(Adesk::Int32& v);
    Acad::ErrorStatus int64(Adesk::Int64& v);
    Acad::ErrorStatus objectId(AcDbObjectId& id);
    // Text and handle groups, decoded into the text buffer.
    Acad::ErrorStatus string(const std::wstring*& s);
    // A text group passed over undecoded: it always reads, and its value is
    // lastValue() until the next group is read.
    void passString() { m_last = m_pos++; }
    // The text of the last group read, decoded.
    std::wstring lastText() const { return text(m_last); }
    // A group of any kind, read as readItem reads it and let go.
    Acad::ErrorStatus any();
    // The object being read was mended: told to the context, when there is one.
    void repaired(const wchar_t* one, const wchar_t* many, const std::wstring& note) {
        if (m_ctx) m_ctx->repaired(one, many, note, lineOf(m_last));
    }
private:
    const DxfTag& tag(size_t i) const { return m_tags[i - m_base]; }
    // Whether group i (a marker) names the subclass.
    bool markerIs(size_t i, const ACHAR* name);
    Acad::ErrorStatus readOne(resbuf* item);
    Acad::ErrorStatus binary(ads_binary& b);
    // The value of the group just read does not convert: dropped with a context, an error without.
    Acad::ErrorStatus unreadable(int code);
    // The group at pos() becomes the last one read.
    const DxfTag& take() {
        m_last = m_pos;
        return tag(m_pos++);
    }
    const char* m_data;
    const std::vector<DxfTag>& m_tags;
    size_t m_base;
    size_t m_pos, m_begin, m_end, m_last;
    DxfTextCoding m_coding;
    ZkDxfReadContext* m_ctx = nullptr;
    const std::vector<uint32_t>* m_comments = nullptr;
    std::wstring m_str, m_marker;
    std::wstring* m_text = &m_str;
    ZkDxfNameCache* m_names = nullptr;
    bool m_lateCommon = false, m_quiet = false;
    AcDbObjectId m_lastId;
    std::vector<char> m_bin;
};

// For tests: whether lines and texts read their groups straight from a tag
// reader (the objects, repairs and errors are the same either way). Gives
// the value it replaces.
ACAD_API bool zkSetDxfDirectFields(bool on);
// The fields of o read from DXF text as its class writes them (from the
// handle on, without the type), with no file around them: a value that does
// not convert is an error. The error's text in err.
ACAD_API Acad::ErrorStatus zkDxfInFieldsOf(AcDbObject* o, AcDbDatabase* db, const char* text, size_t n, std::wstring& err);

class ZkRbDxfFiler : public AcDbDxfFiler {
public:
    explicit ZkRbDxfFiler(AcDbDatabase* db, const resbuf* in = nullptr);
    ~ZkRbDxfFiler() override;
    Acad::ErrorStatus readItem(resbuf* item) override;
    Acad::ErrorStatus pushBackItem() override;
    bool atEOF() override;
    Acad::ErrorStatus writeItem(const resbuf& item) override;
    void setTail(resbuf* t) { m_tail = t; }
    void appendChain(resbuf* rb);
    const resbuf* pendingXData() const { return m_xdata; }
private:
    const resbuf* m_in;
    const resbuf* m_prev;
    resbuf* m_tail;
    resbuf* m_xdata;
};

// The shortest text that reads back to v, exactly as std::to_chars(v) writes
// it (fixed or scientific, whichever is shorter); gives the end. At most 32 bytes.
ACAD_API char* zkShortestReal(char* o, double v);

// The drawing as DXF text handed to a sink as it is made. seedMoved: a handle
// was taken while writing, so the header's seed is stale and the text must be
// written again (the second time holds). beforeHeader, when given, runs
// just before the header is written (helpers may be formatting entities
// meanwhile): the place for what the header depends on, the extents.
Acad::ErrorStatus zkWriteDxf(AcDbDatabase* db, ZkDxfSink& sink, AcDb::AcDbDwgVersion ver, std::wstring& err, bool& seedMoved,
                             const std::function<void()>& beforeHeader = {});
// For tests: how many entities a list holds before helper threads format runs
// of it ahead of the writer (the text is the same either way); lower values
// also make the runs that short. Gives the value it replaces; 0 or 1: every
// list, one entity a run.
ACAD_API size_t zkSetDxfAheadFrom(size_t entities);
// For tests: how many helper threads such a list gets (0: as many as the
// machine suits). Gives the value it replaces.
ACAD_API int zkSetDxfHelpers(int helpers);
// For tests: how long the writer waits for a run a helper is formatting
// before it formats the run itself, in microseconds (below 0: as long as a
// run of its own takes). Gives the value it replaces.
ACAD_API long zkSetDxfHelperPatience(long microseconds);
// Whether the database can be written at all (err says why not).
bool zkCanWriteDxf(AcDbDatabase* db, std::wstring& err);
