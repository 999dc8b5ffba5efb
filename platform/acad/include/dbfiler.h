/*
 * Gives objects two ways to file themselves: an untagged stream of typed bytes, and a sequence of
 * items that each carry a group code. In the byte stream most typed calls reduce to a few virtual
 * primitives, so a new kind of stream has to supply just those. Nothing in that stream names a
 * field, so values must be read back in the order and with the types they were written. The memory
 * filer holds such a stream in a vector with one position, and is rewound before what was written
 * is read back. Both families keep a status, which stays until it is reset, and a database
 * pointer.
 */
#pragma once
// Filers: the typed DWG stream and the DXF group stream objects file through.
#include <string>
#include <vector>
#include "dbmain.h"

// Abstract: a concrete filer supplies filerType, the two byte calls and the two id calls. Ids have
// calls of their own because their stored form can differ from their form in memory.
class ACAD_API AcDbDwgFiler : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override { return desc(); }
    AcDbDwgFiler();
    ~AcDbDwgFiler() override;

    virtual Acad::ErrorStatus filerStatus() const { return m_status; }
    virtual AcDb::FilerType filerType() const = 0;
    virtual void setFilerStatus(Acad::ErrorStatus es) { m_status = es; }
    virtual void resetFilerStatus() { m_status = Acad::eOk; }
    virtual AcDbDatabase* database() const { return m_db; }
    void setDatabase(AcDbDatabase* db) { m_db = db; }

    // The caller provides room for n bytes at p. The fixed-size readers below pass their variable
    // straight in and hand back this call's status, so check it before using the value.
    virtual Acad::ErrorStatus readBytes(void* p, size_t n) = 0;
    virtual Acad::ErrorStatus writeBytes(const void* p, size_t n) = 0;
    virtual Acad::ErrorStatus readObjectId(AcDbObjectId* id) = 0;
    // kind runs 0 hard owner, 1 soft owner, 2 hard pointer, 3 soft pointer; the wrappers below fix
    // it, so callers need not pass the number.
    virtual Acad::ErrorStatus writeObjectId(const AcDbObjectId& id, int kind) = 0;

    // The four id readers are the same call: the kind is told to the filer on writing but not
    // asked for on reading. The type chosen here therefore checks nothing against the stream.
    Acad::ErrorStatus readHardOwnershipId(AcDbHardOwnershipId* id) { return readObjectId(id); }
    Acad::ErrorStatus writeHardOwnershipId(const AcDbHardOwnershipId& id) { return writeObjectId(id, 0); }
    Acad::ErrorStatus readSoftOwnershipId(AcDbSoftOwnershipId* id) { return readObjectId(id); }
    Acad::ErrorStatus writeSoftOwnershipId(const AcDbSoftOwnershipId& id) { return writeObjectId(id, 1); }
    Acad::ErrorStatus readHardPointerId(AcDbHardPointerId* id) { return readObjectId(id); }
    Acad::ErrorStatus writeHardPointerId(const AcDbHardPointerId& id) { return writeObjectId(id, 2); }
    Acad::ErrorStatus readSoftPointerId(AcDbSoftPointerId* id) { return readObjectId(id); }
    Acad::ErrorStatus writeSoftPointerId(const AcDbSoftPointerId& id) { return writeObjectId(id, 3); }

    Acad::ErrorStatus readString(ACHAR** s);          // allocated with acad_malloc; free with acad_free
    Acad::ErrorStatus readString(AcString& s);
    Acad::ErrorStatus readString(std::wstring& s);
    Acad::ErrorStatus writeString(const ACHAR* s);
    Acad::ErrorStatus writeString(const AcString& s) { return writeString(s.kACharPtr()); }
    Acad::ErrorStatus readBChunk(ads_binary* b);      // buf allocated with acad_malloc
    Acad::ErrorStatus writeBChunk(const ads_binary& b);
    Acad::ErrorStatus readAcDbHandle(AcDbHandle* h);
    Acad::ErrorStatus writeAcDbHandle(const AcDbHandle& h);
    // The number readers and writers copy the variable's own bytes, in the machine's byte order,
    // with a width fixed by the call and not by sizeof. Reading a 4-byte value with the 2-byte
    // call leaves 2 bytes behind and shifts everything after it.
    Acad::ErrorStatus readInt64(Adesk::Int64* v) { return readBytes(v, 8); }
    Acad::ErrorStatus writeInt64(Adesk::Int64 v) { return writeBytes(&v, 8); }
    Acad::ErrorStatus readInt32(Adesk::Int32* v) { return readBytes(v, 4); }
    Acad::ErrorStatus writeInt32(Adesk::Int32 v) { return writeBytes(&v, 4); }
    Acad::ErrorStatus readInt16(Adesk::Int16* v) { return readBytes(v, 2); }
    Acad::ErrorStatus writeInt16(Adesk::Int16 v) { return writeBytes(&v, 2); }
    Acad::ErrorStatus readInt8(Adesk::Int8* v) { return readBytes(v, 1); }
    Acad::ErrorStatus writeInt8(Adesk::Int8 v) { return writeBytes(&v, 1); }
    Acad::ErrorStatus readUInt64(Adesk::UInt64* v) { return readBytes(v, 8); }
    Acad::ErrorStatus writeUInt64(Adesk::UInt64 v) { return writeBytes(&v, 8); }
    Acad::ErrorStatus readUInt32(Adesk::UInt32* v) { return readBytes(v, 4); }
    Acad::ErrorStatus writeUInt32(Adesk::UInt32 v) { return writeBytes(&v, 4); }
    Acad::ErrorStatus readUInt16(Adesk::UInt16* v) { return readBytes(v, 2); }
    Acad::ErrorStatus writeUInt16(Adesk::UInt16 v) { return writeBytes(&v, 2); }
    Acad::ErrorStatus readUInt8(Adesk::UInt8* v) { return readBytes(v, 1); }
    Acad::ErrorStatus writeUInt8(Adesk::UInt8 v) { return writeBytes(&v, 1); }
    Acad::ErrorStatus readBoolean(Adesk::Boolean* v);
    Acad::ErrorStatus writeBoolean(Adesk::Boolean v);
    // Passing the bool pointer straight on compiles only while Adesk::Boolean is bool itself.
    Acad::ErrorStatus readBool(bool* v) { return readBoolean(v); }
    Acad::ErrorStatus writeBool(bool v) { return writeBoolean(v); }
    Acad::ErrorStatus readDouble(double* v) { return readBytes(v, 8); }
    Acad::ErrorStatus writeDouble(double v) { return writeBytes(&v, 8); }
    // Points, vectors and scales are copied whole: 2 doubles of 8 bytes make 16, 3 make 24. This
    // relies on the geometry classes holding just their coordinates in order; an added member or
    // virtual method would break the layout.
    Acad::ErrorStatus readPoint2d(AcGePoint2d* p) { return readBytes(p, 16); }
    Acad::ErrorStatus writePoint2d(const AcGePoint2d& p) { return writeBytes(&p, 16); }
    Acad::ErrorStatus readPoint3d(AcGePoint3d* p) { return readBytes(p, 24); }
    Acad::ErrorStatus writePoint3d(const AcGePoint3d& p) { return writeBytes(&p, 24); }
    Acad::ErrorStatus readVector2d(AcGeVector2d* v) { return readBytes(v, 16); }
    Acad::ErrorStatus writeVector2d(const AcGeVector2d& v) { return writeBytes(&v, 16); }
    Acad::ErrorStatus readVector3d(AcGeVector3d* v) { return readBytes(v, 24); }
    Acad::ErrorStatus writeVector3d(const AcGeVector3d& v) { return writeBytes(&v, 24); }
    Acad::ErrorStatus readScale3d(AcGeScale3d* v) { return readBytes(v, 24); }
    Acad::ErrorStatus writeScale3d(const AcGeScale3d& v) { return writeBytes(&v, 24); }

    // Default for streams without a position. The 0 stored is only a filler, so look at the status
    // before using it.
    virtual Acad::ErrorStatus tell(Adesk::Int64* pos) const { *pos = 0; return Acad::eNotApplicable; }
    virtual Acad::ErrorStatus seek(Adesk::Int64, int) { return Acad::eNotApplicable; }
    // What is left to read (counts read from the stream are checked against it).
    virtual size_t bytesLeft() const { return (size_t)1 << 28; }

protected:
    Acad::ErrorStatus m_status;
    AcDbDatabase* m_db;
};

// A DWG filer over bytes in memory. Object ids are kept as handles when the
// stream leaves the process (kFileFiler), else as the ids themselves; an id
// map given to it translates ids while reading (cloning).
class ACAD_API AcDbDwgMemoryFiler : public AcDbDwgFiler {
public:
    // The default type is a copy inside the process; pass kFileFiler when the bytes are to leave
    // it, since that choice decides how ids are stored.
    explicit AcDbDwgMemoryFiler(AcDb::FilerType type = AcDb::kCopyFiler, AcDbDatabase* db = nullptr);
    ~AcDbDwgMemoryFiler() override;
    AcDb::FilerType filerType() const override { return m_type; }
    Acad::ErrorStatus readBytes(void* p, size_t n) override;
    Acad::ErrorStatus writeBytes(const void* p, size_t n) override;
    Acad::ErrorStatus readObjectId(AcDbObjectId* id) override;
    Acad::ErrorStatus writeObjectId(const AcDbObjectId& id, int kind) override;
    Acad::ErrorStatus tell(Adesk::Int64* pos) const override { *pos = (Adesk::Int64)m_pos; return Acad::eOk; }
    Acad::ErrorStatus seek(Adesk::Int64 offset, int method) override;
    // Clears the status as well as the position, but keeps the bytes and the list of written ids.
    void rewind() { m_pos = 0; m_status = Acad::eOk; }
    // Exact, unlike the base's fixed 268,435,456. The position must not pass the end, because the
    // subtraction is unsigned: 10 bytes at position 4 leave 6, while position 11 would wrap to a
    // huge count.
    size_t bytesLeft() const override { return m_buf.size() - m_pos; }
    const std::vector<unsigned char>& bytes() const { return m_buf; }
    // Replaces the content and starts at its beginning. The status is left as it was, so after a
    // failure call rewind or resetFilerStatus too.
    void setBytes(const std::vector<unsigned char>& b) { m_buf = b; m_pos = 0; }
    void setBytes(std::vector<unsigned char>&& b) { m_buf = std::move(b); m_pos = 0; }
    // Only the pointer is kept, so the map must outlive the reading that uses it.
    void setIdMapping(const AcDbIdMapping* m) { m_map = m; }
    // Ids met while writing, with their kinds (0 hard owner, 1 soft owner, 2 hard pointer, 3 soft pointer).
    const std::vector<std::pair<AcDbObjectId, int>>& writtenIds() const { return m_ids; }
    // Called for an id the map does not know while reading a clone; gives the id to store.
    typedef AcDbObjectId (*Translator)(void* ctx, AcDbObjectId id, int kind);
    // ctx is stored untouched for the translator's own use and must stay valid as long as the
    // translator is set.
    void setTranslator(Translator t, void* ctx) { m_xlate = t; m_xlateCtx = ctx; }
private:
    AcDb::FilerType m_type;
    std::vector<unsigned char> m_buf;
    size_t m_pos;
    const AcDbIdMapping* m_map;
    std::vector<std::pair<AcDbObjectId, int>> m_ids;
    Translator m_xlate;
    void* m_xlateCtx;
};

// Abstract: a concrete filer supplies readItem, pushBackItem, atEOF and writeItem.
class ACAD_API AcDbDxfFiler : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override { return desc(); }
    // kDfltPrec is a marker and not a digit count; the writers below take it when no precision is
    // given.
    enum { kDfltPrec = -1, kMaxPrec = 16 };
    AcDbDxfFiler();
    ~AcDbDxfFiler() override;

    virtual AcDb::FilerType filerType() const { return AcDb::kFileFiler; }
    virtual AcDbDatabase* database() const { return m_db; }
    void setDatabase(AcDbDatabase* db) { m_db = db; }
    virtual Acad::ErrorStatus filerStatus() const { return m_status; }
    // Drops the message together with the status, so an old text cannot be taken for a new error.
    virtual void resetFilerStatus() { m_status = Acad::eOk; m_error.clear(); }
    virtual Acad::ErrorStatus setError(Acad::ErrorStatus es, const ACHAR* fmt, ...);
    virtual Acad::ErrorStatus setError(const ACHAR* fmt, ...);
    // Points into m_error, so copy the text if it is needed after the next reset or error.
    virtual const ACHAR* errorMessage() const { return m_error.c_str(); }
    virtual bool includesDefaultValues() const { return false; }
    virtual int precision() const { return kMaxPrec; }
    // Ignored here, and precision() stays 16; a filer with adjustable precision overrides both.
    virtual void setPrecision(int) {}

    // Reading: one item at a time; texts stay the filer's until the next read.
    virtual Acad::ErrorStatus readItem(resbuf* item) = 0;
    // Forwards to readItem, so overriding that one covers both names.
    virtual Acad::ErrorStatus readResBuf(resbuf* item) { return readItem(item); }
    virtual Acad::ErrorStatus pushBackItem() = 0;
    virtual bool atEOF() = 0;
    virtual bool atSubclassData(const ACHAR* classname);
    virtual bool atExtendedData();
    // By default the object ends where the input does; a filer that holds several objects in a row
    // must override this.
    virtual bool atEndOfObject() { return atEOF(); }
    virtual bool atEmbeddedObjectStart() { return false; }

    // Writing.
    virtual Acad::ErrorStatus writeItem(const resbuf& item) = 0;
    virtual Acad::ErrorStatus writeResBuf(const resbuf& item) { return writeItem(item); }
    Acad::ErrorStatus writeObjectId(int code, const AcDbObjectId& id);
    Acad::ErrorStatus writeString(int code, const ACHAR* s);
    Acad::ErrorStatus writeString(int code, const AcString& s) { return writeString(code, s.kACharPtr()); }
    Acad::ErrorStatus writeBool(int code, bool v);
    Acad::ErrorStatus writeBoolean(int code, bool v) { return writeBool(code, v); }
    Acad::ErrorStatus writeInt8(int code, Adesk::Int8 v) { return writeInt16(code, v); }
    Acad::ErrorStatus writeInt16(int code, Adesk::Int16 v);
    Acad::ErrorStatus writeInt32(int code, Adesk::Int32 v);
    Acad::ErrorStatus writeInt64(int code, Adesk::Int64 v);
    // Widened to 16 bits without loss: 200 stays 200.
    Acad::ErrorStatus writeUInt8(int code, Adesk::UInt8 v) { return writeInt16(code, (Adesk::Int16)v); }
    // Keeps the 16 bits but not the sign: 40000 goes out as -25536, and a reader gets it back by
    // casting to unsigned.
    Acad::ErrorStatus writeUInt16(int code, Adesk::UInt16 v) { return writeInt16(code, (Adesk::Int16)v); }
    // Same reinterpretation at 32 bits: 4000000000 goes out as -294967296.
    Acad::ErrorStatus writeUInt32(int code, Adesk::UInt32 v) { return writeInt32(code, (Adesk::Int32)v); }
    Acad::ErrorStatus writeDouble(int code, double v, int prec = kDfltPrec);
    // Passes the angle on as given, with no change between radians and degrees at this step.
    Acad::ErrorStatus writeAngle(int code, double v, int prec = kDfltPrec) { return writeDouble(code, v, prec); }
    Acad::ErrorStatus writePoint2d(int code, const AcGePoint2d& p, int prec = kDfltPrec);
    Acad::ErrorStatus writePoint3d(int code, const AcGePoint3d& p, int prec = kDfltPrec);
    Acad::ErrorStatus writeVector2d(int code, const AcGeVector2d& v, int prec = kDfltPrec);
    Acad::ErrorStatus writeVector3d(int code, const AcGeVector3d& v, int prec = kDfltPrec);
    Acad::ErrorStatus writeScale3d(int code, const AcGeScale3d& v, int prec = kDfltPrec);
    Acad::ErrorStatus writeBChunk(int code, const ads_binary& b);
    Acad::ErrorStatus writeAcDbHandle(int code, const AcDbHandle& h);
    Acad::ErrorStatus writeXDataStart();

protected:
    Acad::ErrorStatus m_status;
    std::wstring m_error;
    AcDbDatabase* m_db;
};
