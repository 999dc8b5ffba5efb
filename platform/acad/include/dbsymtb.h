/*
 * Gives the named records of a drawing a home: a table maps names to object ids, and a record
 * holds its own name and data. Code looks up or walks a table, gets an id or an opened record, and
 * works on that. The typed tables and iterators come from one macro, while the record classes are
 * written by hand. A name lives both in its record and in the table's index, so the two have to
 * change together. Block records also keep an ordered list of entity ids, walked with an iterator
 * of their own.
 */
#pragma once
// Symbol tables and their records: blocks, layers, text styles, dimension
// styles, linetypes, registered applications, views.
#include <string>
#include <vector>
#include "dbmain.h"

class AcDbSymbolTableIterator;
class AcDbBlockTableRecordIterator;

// Holds what the record kinds share, a name and a word of flags. Derived records add their own
// fields and extend the four filing methods.
class ACAD_API AcDbSymbolTableRecord : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbSymbolTableRecord);
    AcDbSymbolTableRecord();
    ~AcDbSymbolTableRecord() override;
    Acad::ErrorStatus getName(ACHAR*& name) const;        // acad_malloc'ed copy
    Acad::ErrorStatus getName(AcString& name) const { name = m_name; return Acad::eOk; }
    // Points into the record's own string without copying, so the pointer is good only until the
    // record is renamed or goes away. Use the AcString form to keep the name longer.
    Acad::ErrorStatus getName(const ACHAR*& name) const { name = m_name.c_str(); return Acad::eOk; }
    const ACHAR* name() const { return m_name.c_str(); }
    // Renaming checks the name and keeps the owning table's index current.
    Acad::ErrorStatus setName(const ACHAR* name);
    // Worked out from the name instead of a stored flag: "PLAN|WALLS" gives true and "WALLS" gives
    // false, so a rename can change the answer.
    bool isDependent() const { return m_name.find(L'|') != std::wstring::npos; }
    bool isResolved() const { return true; }
    // DWG fields carry no tags, so they must be read in the same order and with the same types as
    // dwgOutFields writes them. A field added to one has to be added to the other.
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
    // Writes the string and nothing else: no name check and no index update. For a record already
    // in a table, the caller must bring the index up to date, through indexRename or rebuildIndex,
    // or lookups go on using the old name.
    void setNameRaw(const std::wstring& n) { m_name = n; }
    Adesk::Int16 flags() const { return m_flags; }
    // Replaces the whole word. To change one bit, start from flags(), as the text style setters
    // do, or the other bits are lost.
    void setFlags(Adesk::Int16 f) { m_flags = f; }
private:
    std::wstring m_name;
    Adesk::Int16 m_flags;
};

// Keeps its records as ids in order, with a separate index for finding them by name. Both describe
// the same records, so a change to one has to reach the other.
class ACAD_API AcDbSymbolTable : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbSymbolTable);
    AcDbSymbolTable();
    ~AcDbSymbolTable() override;
    // Names are compared without case; an erased record is found only when asked.
    Acad::ErrorStatus getAt(const ACHAR* name, AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false) const;
    // Yields the id without handing out an open record, so the caller has nothing to close
    // afterwards.
    Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& id, bool getErased = false) const;
    bool has(const ACHAR* name) const;
    bool has(AcDbObjectId id) const;
    // Adds a record (anonymous names "*U", "*A" … get a unique number).
    Acad::ErrorStatus add(AcDbSymbolTableRecord* rec);
    Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* rec);
    Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& it, bool atBeginning = true, bool skipDeleted = true) const;
    int numRecords(bool countErased = false) const;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

    // Internal: the record list in order and the name index.
    const std::vector<AcDbObjectId>& recordIds() const { return m_ids; }
    // Takes both names because the record itself can hold only one of them at the time of the
    // call, and the entry under the old name has to be found too.
    void indexRename(AcDbObjectId id, const std::wstring& oldName, const std::wstring& newName);
    // Pure virtual, so this class cannot be created by itself. ZK_DECLARE_TABLE declares the
    // override for each concrete table.
    virtual AcRxClass* recordClass() const = 0;
    // Takes the name along with the id, so the record need not be opened to learn it.
    void addRaw(AcDbObjectId id, const std::wstring& name);
    void rebuildIndex();
    // Counts up before returning: with the counter at 3 it stores and returns 4. Each call uses up
    // a number, even if the caller then drops it, and the call does not compare the number with
    // names already in the table.
    int nextAnonymous() { return ++m_anonCounter; }
private:
    std::vector<AcDbObjectId> m_ids;
    // Declared but not defined here, which keeps the index's layout out of the header. Code that
    // creates or deletes it has to be where the full type is known.
    struct Index;
    Index* m_index;
    int m_anonCounter;
};

// Walks its own copy of the table's ids and keeps no pointer to the table. Records added after it
// was made are therefore not visited, and adding them does not disturb its position. Make a new
// iterator to see them.
class ACAD_API AcDbSymbolTableIterator {
public:
    AcDbSymbolTableIterator(const AcDbSymbolTable* t, bool atBeginning, bool skipDeleted);
    // Virtual because the typed iterators derive from this class and may be deleted through a
    // pointer to it.
    virtual ~AcDbSymbolTableIterator() {}
    void start(bool atBeginning = true, bool skipDeleted = true);
    bool done() const;
    void step(bool forward = true, bool skipDeleted = true);
    Acad::ErrorStatus getRecordId(AcDbObjectId& id) const;
    Acad::ErrorStatus getRecord(AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false) const;
    Acad::ErrorStatus seek(AcDbObjectId id);
protected:
    // Needs the direction because passing over an erased record has to continue the way the walk
    // is going; otherwise a backward step could land on the record it just left.
    void skip(bool forward);
    std::vector<AcDbObjectId> m_ids;
    // Position in m_ids. It is signed, which leaves room for a place before the first entry when
    // walking backwards.
    int m_i;
    bool m_skipDeleted;
};

// Declares a typed table and iterator for one record class, so callers need no casts. The using
// lines matter: a typed getAt, add, newIterator or getRecord would otherwise hide the base
// overloads of that name, such as the getAt that yields an id. The text already ends in "};", so
// uses of the macro take no semicolon.
#define ZK_DECLARE_TABLE(TABLE, RECORD, ITER) \
    class RECORD; \
    class ACAD_API ITER : public AcDbSymbolTableIterator { \
    public: \
        ITER(const AcDbSymbolTable* t, bool a, bool s) : AcDbSymbolTableIterator(t, a, s) {} \
        Acad::ErrorStatus getRecord(RECORD*& rec, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false) const; \
        using AcDbSymbolTableIterator::getRecord; \
    }; \
    class ACAD_API TABLE : public AcDbSymbolTable { \
    public: \
        ACRX_DECLARE_MEMBERS(TABLE); \
        using AcDbSymbolTable::getAt; \
        using AcDbSymbolTable::add; \
        using AcDbSymbolTable::newIterator; \
        Acad::ErrorStatus getAt(const ACHAR* name, RECORD*& rec, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false) const; \
        Acad::ErrorStatus add(RECORD* rec); \
        Acad::ErrorStatus add(AcDbObjectId& id, RECORD* rec); \
        Acad::ErrorStatus newIterator(ITER*& it, bool atBeginning = true, bool skipDeleted = true) const; \
        AcRxClass* recordClass() const override; \
    };

// These uses can stand before the record classes because the macro forward-declares RECORD and
// mentions it only by pointer. Inline code that looks inside a record would not compile at this
// point.
ZK_DECLARE_TABLE(AcDbBlockTable, AcDbBlockTableRecord, AcDbBlockTableIterator)
ZK_DECLARE_TABLE(AcDbLayerTable, AcDbLayerTableRecord, AcDbLayerTableIterator)
ZK_DECLARE_TABLE(AcDbTextStyleTable, AcDbTextStyleTableRecord, AcDbTextStyleTableIterator)
ZK_DECLARE_TABLE(AcDbLinetypeTable, AcDbLinetypeTableRecord, AcDbLinetypeTableIterator)
ZK_DECLARE_TABLE(AcDbDimStyleTable, AcDbDimStyleTableRecord, AcDbDimStyleTableIterator)
ZK_DECLARE_TABLE(AcDbRegAppTable, AcDbRegAppTableRecord, AcDbRegAppTableIterator)
ZK_DECLARE_TABLE(AcDbViewTable, AcDbViewTableRecord, AcDbViewTableIterator)

#define ACDB_MODEL_SPACE L"*Model_Space"
#define ACDB_PAPER_SPACE L"*Paper_Space"

class ACAD_API AcDbBlockTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbBlockTableRecord);
    AcDbBlockTableRecord();
    ~AcDbBlockTableRecord() override;
    // The record must be in a database; the entity becomes its own.
    Acad::ErrorStatus appendAcDbEntity(AcDbEntity* ent);
    Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* ent);
    Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning = true, bool skipDeleted = true) const;
    AcGePoint3d origin() const { return m_origin; }
    Acad::ErrorStatus setOrigin(const AcGePoint3d& p) { m_origin = p; return Acad::eOk; }
    Acad::ErrorStatus comments(ACHAR*& s) const;
    // Points into the record's string; the next setComments may make the pointer invalid.
    const ACHAR* comments() const { return m_comments.c_str(); }
    Acad::ErrorStatus setComments(const ACHAR* s) { m_comments = s ? s : L""; return Acad::eOk; }
    Acad::ErrorStatus pathName(ACHAR*& s) const;
    Acad::ErrorStatus setPathName(const ACHAR* s) { m_path = s ? s : L""; return Acad::eOk; }
    bool isAnonymous() const;
    bool isLayout() const;
    // A block counts as an external reference exactly when its path is not empty, so setPathName
    // with null or "" turns it back into an ordinary one.
    bool isFromExternalReference() const { return !m_path.empty(); }
    // Reads a stored flag instead of looking through the entities, so the flag has to be kept in
    // step as attribute definitions come and go.
    bool hasAttributeDefinitions() const { return m_hasAttDefs; }
    void setHasAttributeDefinitions(bool b) { m_hasAttDefs = b; }
    bool explodable() const { return m_explodable; }
    Acad::ErrorStatus setExplodable(bool b) { m_explodable = b; return Acad::eOk; }
    AcDbObjectId getLayoutId() const { return m_layout; }
    // Stores the id only. The layout object is not opened or told, so its own link back to the
    // block has to be set separately.
    Acad::ErrorStatus setLayoutId(AcDbObjectId id) { m_layout = id; return Acad::eOk; }
    // The entities in order (erased ones included).
    const std::vector<AcDbObjectId>& entityIds() const { return m_ents; }
    // Only lists the id: it sets no owner and does not look for duplicates, so an id passed twice
    // is listed twice. Ordinary code goes through appendAcDbEntity.
    void appendRaw(AcDbObjectId id) { m_ents.push_back(id); }
    // Room for n entities in all, for a reader that knows how many are coming.
    void reserveRaw(size_t n) { m_ents.reserve(n); }
    void removeRaw(AcDbObjectId id);
    // A definition that live references insert is not erased (eInvalidInput).
    Acad::ErrorStatus subErase(bool erasing) override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
private:
    // Ids, not pointers, so an entity need not be open to be listed. Erased entities stay in the
    // list, and readers must check for them.
    std::vector<AcDbObjectId> m_ents;
    AcGePoint3d m_origin;
    std::wstring m_comments, m_path;
    AcDbObjectId m_layout;
    bool m_hasAttDefs, m_explodable;
};

// Walks a copy of the block's entity ids, so appending entities during the walk does not
// invalidate its position. It also keeps a plain pointer to the record, which has to outlive the
// iterator's use of it.
class ACAD_API AcDbBlockTableRecordIterator {
public:
    AcDbBlockTableRecordIterator(const AcDbBlockTableRecord* r, bool atBeginning, bool skipDeleted);
    void start(bool atBeginning = true, bool skipDeleted = true);
    bool done() const;
    void step(bool forward = true, bool skipDeleted = true);
    Acad::ErrorStatus getEntityId(AcDbObjectId& id) const;
    Acad::ErrorStatus getEntity(AcDbEntity*& ent, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false) const;
    Acad::ErrorStatus seek(AcDbObjectId id);
    // Casts away const but does not open the record for write. A caller who wants to change the
    // record must already have it open that way.
    AcDbBlockTableRecord* blockTableRecord() const { return const_cast<AcDbBlockTableRecord*>(m_rec); }
private:
    void skip(bool forward);
    const AcDbBlockTableRecord* m_rec;
    std::vector<AcDbObjectId> m_ids;
    int m_i;
    bool m_skipDeleted;
};

class ACAD_API AcDbLayerTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbLayerTableRecord);
    AcDbLayerTableRecord();
    bool isFrozen() const { return m_frozen; }
    // The current layer of its drawing cannot be frozen (eInvalidInput, nothing changes).
    Acad::ErrorStatus setIsFrozen(bool b);
    bool isOff() const { return m_off; }
    // Unlike setIsFrozen, this has no refusal: the current layer can be turned off.
    void setIsOff(bool b) { m_off = b; }
    bool isLocked() const { return m_locked; }
    void setIsLocked(bool b) { m_locked = b; }
    // A constant answer, not tied to any stored state.
    bool isHidden() const { return false; }
    bool VPDFLT() const { return m_vpdflt; }
    // Concerns viewports created later: whether the layer starts out frozen in them. It does not
    // change m_frozen.
    void setVPDFLT(bool b) { m_vpdflt = b; }
    AcCmColor color() const { return m_color; }
    void setColor(const AcCmColor& c) { m_color = c; }
    AcDbObjectId linetypeObjectId() const { return m_linetype; }
    // Keeps the id as given, without checking that it names a linetype record, and reports eOk
    // even for a null id.
    Acad::ErrorStatus setLinetypeObjectId(AcDbObjectId id) { m_linetype = id; return Acad::eOk; }
    AcDb::LineWeight lineWeight() const { return m_lineweight; }
    Acad::ErrorStatus setLineWeight(AcDb::LineWeight w) { m_lineweight = w; return Acad::eOk; }
    bool isPlottable() const { return m_plottable; }
    Acad::ErrorStatus setIsPlottable(bool b) { m_plottable = b; return Acad::eOk; }
    const ACHAR* description() const { return m_desc.c_str(); }
    Acad::ErrorStatus setDescription(const ACHAR* s) { m_desc = s ? s : L""; return Acad::eOk; }
    AcDbObjectId plotStyleNameId() const { return m_plotStyle; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
private:
    // Separate from the base class's flags() word: setIsOff and setIsLocked change these members
    // and leave that word alone.
    bool m_frozen, m_off, m_locked, m_vpdflt, m_plottable;
    AcCmColor m_color;
    AcDbObjectId m_linetype, m_plotStyle;
    AcDb::LineWeight m_lineweight;
    std::wstring m_desc;
};

class ACAD_API AcDbTextStyleTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbTextStyleTableRecord);
    AcDbTextStyleTableRecord();
    bool isShapeFile() const { return (flags() & 1) != 0; }
    // Bit 1 of the shared flags word. With flags 4 (vertical), true gives 5 and false gives 4
    // again, so the vertical bit survives.
    void setIsShapeFile(bool b) { setFlags(b ? (flags() | 1) : (flags() & ~1)); }
    bool isVertical() const { return (flags() & 4) != 0; }
    void setIsVertical(bool b) { setFlags(b ? (flags() | 4) : (flags() & ~4)); }
    double textSize() const { return m_size; }
    // Zero is accepted and means that the style fixes no height. A negative value is refused and
    // the old size stays.
    Acad::ErrorStatus setTextSize(double v) { if (v < 0) return Acad::eInvalidInput; m_size = v; return Acad::eOk; }
    double xScale() const { return m_xscale; }
    // Stricter than setTextSize: zero is refused too, since a width factor of zero would flatten
    // the text to nothing.
    Acad::ErrorStatus setXScale(double v) { if (v <= 0) return Acad::eInvalidInput; m_xscale = v; return Acad::eOk; }
    double obliquingAngle() const { return m_oblique; }
    Acad::ErrorStatus setObliquingAngle(double v) { m_oblique = v; return Acad::eOk; }
    // A second set of bits, apart from flags(). Setting these does not affect isShapeFile or
    // isVertical, and the reverse holds too.
    Adesk::UInt8 flagBits() const { return m_genFlags; }
    void setFlagBits(Adesk::UInt8 v) { m_genFlags = v; }
    double priorSize() const { return m_prior; }
    Acad::ErrorStatus setPriorSize(double v) { m_prior = v; return Acad::eOk; }
    Acad::ErrorStatus fileName(const ACHAR*& s) const { s = m_file.c_str(); return Acad::eOk; }
    Acad::ErrorStatus fileName(AcString& s) const { s = m_file; return Acad::eOk; }
    // Changes the file name only; the typeface and its bold, italic, charset and pitch values stay
    // as they were.
    Acad::ErrorStatus setFileName(const ACHAR* s) { m_file = s ? s : L""; return Acad::eOk; }
    Acad::ErrorStatus bigFontFileName(const ACHAR*& s) const { s = m_bigFont.c_str(); return Acad::eOk; }
    Acad::ErrorStatus bigFontFileName(AcString& s) const { s = m_bigFont; return Acad::eOk; }
    Acad::ErrorStatus setBigFontFileName(const ACHAR* s) { m_bigFont = s ? s : L""; return Acad::eOk; }
    // A TrueType face (kept as the record's font; no font files are read here).
    Acad::ErrorStatus setFont(const ACHAR* typeface, bool bold, bool italic, int charset, int pitchAndFamily);
    Acad::ErrorStatus font(AcString& typeface, bool& bold, bool& italic, int& charset, int& pitchAndFamily) const;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
private:
    double m_size, m_xscale, m_oblique, m_prior;
    Adesk::UInt8 m_genFlags;
    std::wstring m_file, m_bigFont, m_typeface;
    bool m_bold, m_italic;
    int m_charset, m_pitch;
};

class ACAD_API AcDbLinetypeTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbLinetypeTableRecord);
    AcDbLinetypeTableRecord();
    Acad::ErrorStatus comments(const ACHAR*& s) const { s = m_comments.c_str(); return Acad::eOk; }
    Acad::ErrorStatus comments(AcString& s) const { s = m_comments; return Acad::eOk; }
    Acad::ErrorStatus setComments(const ACHAR* s) { m_comments = s ? s : L""; return Acad::eOk; }
    // The description and the comments are one string, m_comments, so setting either changes what
    // both return.
    Acad::ErrorStatus asciiDescription(const ACHAR*& s) const { return comments(s); }
    Acad::ErrorStatus setAsciiDescription(const ACHAR* s) { return setComments(s); }
    double patternLength() const { return m_length; }
    // Stored as given and not worked out from the dashes, so the caller has to update it after
    // changing them. For a dash of 0.5 and a gap of -0.25 the length is 0.75, the sum without
    // signs.
    void setPatternLength(double v) { m_length = v; }
    int numDashes() const { return (int)m_dashes.size(); }
    // Call this before filling in dashes, because the setters ignore an index past the end.
    // Growing from 2 to 3 keeps entries 0 and 1 and adds one with length 0 and scale 1; shrinking
    // drops entries from the end; a negative count clears the list.
    void setNumDashes(int n) { m_dashes.resize(n < 0 ? 0 : n); }
    // A positive length is drawn, a negative one is a gap and zero is a dot. An index out of range
    // also gives 0, so check numDashes to tell it from a dot.
    double dashLengthAt(int i) const { return i >= 0 && i < numDashes() ? m_dashes[i].length : 0; }
    // Does nothing for an index out of range, and the caller gets no sign of it.
    void setDashLengthAt(int i, double v) { if (i >= 0 && i < numDashes()) m_dashes[i].length = v; }
    int shapeNumberAt(int i) const { return i >= 0 && i < numDashes() ? m_dashes[i].shape : 0; }
    void setShapeNumberAt(int i, int v) { if (i >= 0 && i < numDashes()) m_dashes[i].shape = v; }
    AcDbObjectId shapeStyleAt(int i) const { return i >= 0 && i < numDashes() ? m_dashes[i].style : AcDbObjectId(); }
    void setShapeStyleAt(int i, AcDbObjectId id) { if (i >= 0 && i < numDashes()) m_dashes[i].style = id; }
    // Falls back to 1, not 0, so an index out of range reads as "unscaled".
    double shapeScaleAt(int i) const { return i >= 0 && i < numDashes() ? m_dashes[i].scale : 1; }
    void setShapeScaleAt(int i, double v) { if (i >= 0 && i < numDashes()) m_dashes[i].scale = v; }
    double shapeRotationAt(int i) const { return i >= 0 && i < numDashes() ? m_dashes[i].rotation : 0; }
    void setShapeRotationAt(int i, double v) { if (i >= 0 && i < numDashes()) m_dashes[i].rotation = v; }
    AcGeVector2d shapeOffsetAt(int i) const { return i >= 0 && i < numDashes() ? m_dashes[i].offset : AcGeVector2d(); }
    void setShapeOffsetAt(int i, const AcGeVector2d& v) { if (i >= 0 && i < numDashes()) m_dashes[i].offset = v; }
    Acad::ErrorStatus textAt(int i, const ACHAR*& s) const;
    Acad::ErrorStatus setTextAt(int i, const ACHAR* s);
    bool isScaledToFit() const { return m_scaledToFit; }
    void setIsScaledToFit(bool b) { m_scaledToFit = b; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
    // One element of the pattern, with the shape or text that may be drawn at it. The initial
    // values describe a plain element: no shape number, no text, scale 1. The style id says which
    // text style record the shape or text is taken from.
    struct Dash {
        double length = 0, scale = 1, rotation = 0;
        int shape = 0;
        AcDbObjectId style;
        AcGeVector2d offset;
        std::wstring text;
    };
private:
    std::wstring m_comments;
    double m_length;
    bool m_scaledToFit;
    std::vector<Dash> m_dashes;
};

// Adds no data to the base record; the name is the whole content. Only the DXF methods are
// overridden, so DWG filing is the base class's.
class ACAD_API AcDbRegAppTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbRegAppTableRecord);
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
};

class ACAD_API AcDbViewTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbViewTableRecord);
    AcDbViewTableRecord();
    // A 2D point in the view's own display plane, whereas target() is a 3D point. The two cannot
    // be compared directly.
    AcGePoint2d centerPoint() const { return m_center; }
    void setCenterPoint(const AcGePoint2d& p) { m_center = p; }
    double height() const { return m_height; }
    void setHeight(double v) { m_height = v; }
    double width() const { return m_width; }
    void setWidth(double v) { m_width = v; }
    AcGePoint3d target() const { return m_target; }
    void setTarget(const AcGePoint3d& p) { m_target = p; }
    AcGeVector3d viewDirection() const { return m_dir; }
    void setViewDirection(const AcGeVector3d& v) { m_dir = v; }
    double viewTwist() const { return m_twist; }
    void setViewTwist(double v) { m_twist = v; }
    double lensLength() const { return m_lens; }
    void setLensLength(double v) { m_lens = v; }
    bool isPaperspaceView() const { return m_paper; }
    void setIsPaperspaceView(bool b) { m_paper = b; }
    // Perspective and clipping, as acedSetCurrentView makes them current
    // (VIEWMODE 1, 2, 4 and 16 "front clip not at the eye"; FRONTZ, BACKZ).
    bool perspectiveEnabled() const { return m_perspective; }
    void setPerspectiveEnabled(bool b) { m_perspective = b; }
    bool frontClipEnabled() const { return m_frontClip; }
    void setFrontClipEnabled(bool b) { m_frontClip = b; }
    bool backClipEnabled() const { return m_backClip; }
    void setBackClipEnabled(bool b) { m_backClip = b; }
    bool frontClipAtEye() const { return m_frontAtEye; }
    // The opposite sense of VIEWMODE bit 16, which is set when this is false. Perspective and back
    // clip on with this off give 1 + 4 + 16 = 21.
    void setFrontClipAtEye(bool b) { m_frontAtEye = b; }
    double frontClipDistance() const { return m_frontZ; }
    void setFrontClipDistance(double d) { m_frontZ = d; }
    double backClipDistance() const { return m_backZ; }
    void setBackClipDistance(double d) { m_backZ = d; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
private:
    AcGePoint2d m_center;
    double m_height, m_width, m_twist, m_lens;
    AcGePoint3d m_target;
    AcGeVector3d m_dir;
    bool m_paper;
    // With these values VIEWMODE comes out as 0. The last flag has to start as true for that,
    // because its bit is set when the flag is false.
    bool m_perspective = false, m_frontClip = false, m_backClip = false, m_frontAtEye = true;
    double m_frontZ = 0, m_backZ = 0;
};

// Dimension variables: (name, DXF group, kind) — kind r real, s short, t text, i id.
#define ZK_DIMVARS(R, S, T, I) \
    T(dimpost, Dimpost, 3) T(dimapost, Dimapost, 4) \
    R(dimscale, Dimscale, 40, 1.0) R(dimasz, Dimasz, 41, 0.18) R(dimexo, Dimexo, 42, 0.0625) R(dimdli, Dimdli, 43, 0.38) \
    R(dimexe, Dimexe, 44, 0.18) R(dimrnd, Dimrnd, 45, 0.0) R(dimdle, Dimdle, 46, 0.0) R(dimtp, Dimtp, 47, 0.0) \
    R(dimtm, Dimtm, 48, 0.0) R(dimfxl, Dimfxl, 49, 1.0) R(dimtxt, Dimtxt, 140, 0.18) R(dimcen, Dimcen, 141, 0.09) \
    R(dimtsz, Dimtsz, 142, 0.0) R(dimaltf, Dimaltf, 143, 25.4) R(dimlfac, Dimlfac, 144, 1.0) R(dimtvp, Dimtvp, 145, 0.0) \
    R(dimtfac, Dimtfac, 146, 1.0) R(dimgap, Dimgap, 147, 0.09) R(dimaltrnd, Dimaltrnd, 148, 0.0) \
    S(dimtol, Dimtol, 71, 0) S(dimlim, Dimlim, 72, 0) S(dimtih, Dimtih, 73, 1) S(dimtoh, Dimtoh, 74, 1) \
    S(dimse1, Dimse1, 75, 0) S(dimse2, Dimse2, 76, 0) S(dimtad, Dimtad, 77, 0) S(dimzin, Dimzin, 78, 0) \
    S(dimazin, Dimazin, 79, 0) S(dimalt, Dimalt, 170, 0) S(dimaltd, Dimaltd, 171, 2) S(dimtofl, Dimtofl, 172, 0) \
    S(dimsah, Dimsah, 173, 0) S(dimtix, Dimtix, 174, 0) S(dimsoxd, Dimsoxd, 175, 0) S(dimclrd, Dimclrd, 176, 0) \
    S(dimclre, Dimclre, 177, 0) S(dimclrt, Dimclrt, 178, 0) S(dimadec, Dimadec, 179, 0) S(dimdec, Dimdec, 271, 4) \
    S(dimtdec, Dimtdec, 272, 4) S(dimaltu, Dimaltu, 273, 2) S(dimalttd, Dimalttd, 274, 2) S(dimaunit, Dimaunit, 275, 0) \
    S(dimfrac, Dimfrac, 276, 0) S(dimlunit, Dimlunit, 277, 2) S(dimdsep, Dimdsep, 278, 46) S(dimtmove, Dimtmove, 279, 0) \
    S(dimjust, Dimjust, 280, 0) S(dimsd1, Dimsd1, 281, 0) S(dimsd2, Dimsd2, 282, 0) S(dimtolj, Dimtolj, 283, 1) \
    S(dimtzin, Dimtzin, 284, 0) S(dimaltz, Dimaltz, 285, 0) S(dimalttz, Dimalttz, 286, 0) S(dimfit, Dimfit, 287, 3) \
    S(dimupt, Dimupt, 288, 0) S(dimatfit, Dimatfit, 289, 3) S(dimlwd, Dimlwd, 371, -2) S(dimlwe, Dimlwe, 372, -2) \
    I(dimtxsty, Dimtxsty, 340) I(dimldrblk, Dimldrblk, 341) I(dimblk, Dimblk, 342) I(dimblk1, Dimblk1, 343) I(dimblk2, Dimblk2, 344)

// Its accessors are generated from ZK_DIMVARS, so a new dimension variable starts as an entry in
// that list and is then declared here without further edits. The values sit behind a pointer to
// Vars.
class ACAD_API AcDbDimStyleTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbDimStyleTableRecord);
    AcDbDimStyleTableRecord();
// R(dimscale, Dimscale, 40, 1.0) becomes double dimscale() const and setDimscale(double). The
// group and the default must be accepted as parameters but play no part in the declarations.
#define ZK_DV_R(n, N, c, d) double n() const; Acad::ErrorStatus set##N(double v);
#define ZK_DV_S(n, N, c, d) int n() const; Acad::ErrorStatus set##N(int v);
#define ZK_DV_T(n, N, c) const ACHAR* n() const; Acad::ErrorStatus set##N(const ACHAR* v);
// Text and id entries have no default in the list, so these two macros take three parameters, not
// four. The arrow block setters made here take an id and overload the ones below that take a name.
#define ZK_DV_I(n, N, c) AcDbObjectId n() const; Acad::ErrorStatus set##N(AcDbObjectId v);
    ZK_DIMVARS(ZK_DV_R, ZK_DV_S, ZK_DV_T, ZK_DV_I)
#undef ZK_DV_R
#undef ZK_DV_S
#undef ZK_DV_T
#undef ZK_DV_I
    // Arrow blocks by name: "" clears; a block of that name must exist in the database.
    Acad::ErrorStatus setDimblk(const ACHAR* name);
    Acad::ErrorStatus setDimblk1(const ACHAR* name);
    Acad::ErrorStatus setDimblk2(const ACHAR* name);
    Acad::ErrorStatus setDimldrblk(const ACHAR* name);
    // Generic access by DXF group (for the filers and definition lists).
    bool getVar(int group, resbuf& value) const;
    // The group picks the variable, using the numbers in ZK_DIMVARS: 40 is dimscale, 71 is dimtol
    // and 340 is dimtxsty. The resbuf has to carry the kind of value that variable holds, and the
    // result tells the caller whether it was taken.
    bool setVar(int group, const resbuf& value);
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
    struct Vars;
    // Declared here and defined elsewhere because Vars is incomplete at this point, and deleting
    // it properly needs the full type.
    ~AcDbDimStyleTableRecord() override;
private:
    // Shared by the four setters that take a name; the group says which variable receives the
    // block's id: 342 for dimblk, 343 for dimblk1, 344 for dimblk2 and 341 for dimldrblk.
    Acad::ErrorStatus setBlockByName(int group, const ACHAR* name);
    Vars* m_v;
};
