/*
 * Three kinds of drawing object that hold other data: a dictionary keeps a list of text keys with
 * object ids, an xrecord keeps a chain of result buffers, and a group keeps an ordered list of
 * member ids. Dictionary and group store ids, not pointers, so an object must be opened through
 * its id before it is used. Each kind overrides the same four filer methods to read and write
 * itself as DWG and DXF. A dictionary is walked with an iterator that works on its own list of
 * entries.
 */
#pragma once
// Dictionaries, xrecords and groups.
#include <string>
#include <vector>
#include "dbmain.h"

// Declared ahead because newIterator names it, while the iterator itself stores
// AcDbDictionary::Entry values and so can only be defined after the dictionary.
class AcDbDictionaryIterator;

class ACAD_API AcDbDictionary : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbDictionary);
    // Numbered from 1, so a plain 0 matches neither style.
    enum MergeStyle { kDrcIgnore = 1, kDrcReplace = 2 };
    AcDbDictionary();
    ~AcDbDictionary() override;
    // Keys are compared without case.
    Acad::ErrorStatus getAt(const ACHAR* key, AcDbObject*& obj, AcDb::OpenMode mode = AcDb::kForRead) const;
    Acad::ErrorStatus getAt(const ACHAR* key, AcDbObjectId& id) const;
    Acad::ErrorStatus nameAt(AcDbObjectId id, AcString& key) const;
    // Hands out a text to be freed with acutDelString; the AcString overload leaves nothing to
    // free.
    Acad::ErrorStatus nameAt(AcDbObjectId id, ACHAR*& key) const;
    bool has(const ACHAR* key) const;
    bool has(AcDbObjectId id) const;
    Adesk::UInt32 numEntries() const;
    // Puts the object under the key; an entry already there is erased and replaced.
    Acad::ErrorStatus setAt(const ACHAR* key, AcDbObject* obj, AcDbObjectId& id);
    // For callers that don't need the new id: it is received in a local and dropped, and the
    // status is passed on.
    Acad::ErrorStatus setAt(const ACHAR* key, AcDbObject* obj) { AcDbObjectId id; return setAt(key, obj, id); }
    Acad::ErrorStatus remove(const ACHAR* key);
    Acad::ErrorStatus remove(const ACHAR* key, AcDbObjectId& id);
    Acad::ErrorStatus remove(AcDbObjectId id);
    bool setName(const ACHAR* oldName, const ACHAR* newName);
    AcDbDictionaryIterator* newIterator() const;
    bool isHardOwner() const { return m_hardOwner; }
    void setTreatElementsAsHard(bool b) { m_hardOwner = b; }
    MergeStyle mergeStyle() const { return m_merge; }
    void setMergeStyle(MergeStyle s) { m_merge = s; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
    Acad::ErrorStatus subErase(bool erasing) override;

    struct Entry { std::wstring key; AcDbObjectId id; };
    // A reference to the live list, not a copy: adding or removing entries while looping over it
    // can invalidate the loop's iterators.
    const std::vector<Entry>& entries() const { return m_entries; }
    void setRaw(const std::wstring& key, AcDbObjectId id);
private:
    int find(const ACHAR* key) const;
    std::vector<Entry> m_entries;
    bool m_hardOwner;
    MergeStyle m_merge;
};

class ACAD_API AcDbDictionaryIterator {
public:
    explicit AcDbDictionaryIterator(const AcDbDictionary* d);
    const ACHAR* name() const;
    AcDbObjectId objectId() const;
    Acad::ErrorStatus getObject(AcDbObject*& obj, AcDb::OpenMode mode = AcDb::kForRead);
    bool done() const;
    bool next();
    bool setPosition(AcDbObjectId id);
private:
    // Held by value, with no pointer back to the dictionary, so entries added or removed after the
    // iterator was made don't show up in the walk.
    std::vector<AcDbDictionary::Entry> m_entries;
    size_t m_i;
    void skip();
};

class ACAD_API AcDbXrecord : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbXrecord);
    AcDbXrecord();
    ~AcDbXrecord() override;
    // A copy of the data chain; the caller frees it with acutRelRb.
    Acad::ErrorStatus rbChain(resbuf** chain, AcDbDatabase* db = nullptr) const;
    // Drops the status, so a null result doesn't say why. Each call makes a new chain; keep its
    // head for acutRelRb, as a loop that advances the only pointer loses it.
    resbuf* rbChain() const { resbuf* r = nullptr; rbChain(&r); return r; }
    Acad::ErrorStatus setFromRbChain(const resbuf& chain, AcDbDatabase* db = nullptr);
    bool isXlateReferences() const { return m_xlate; }
    void setXlateReferences(bool b) { m_xlate = b; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
    // Only declared here, so users of this header can't read its fields and go through rbChain and
    // setFromRbChain.
    struct Data;
private:
    Data* m_data;
    bool m_xlate;
};

class ACAD_API AcDbGroup : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbGroup);
    AcDbGroup();
    explicit AcDbGroup(const ACHAR* description, bool selectable = true);
    ~AcDbGroup() override;
    // Points into the group's own string, so don't keep it past the next setDescription.
    const ACHAR* description() const { return m_desc.c_str(); }
    // Null is stored as an empty text, so description() doesn't return null.
    Acad::ErrorStatus setDescription(const ACHAR* s) { m_desc = s ? s : L""; return Acad::eOk; }
    bool isSelectable() const { return m_selectable; }
    Acad::ErrorStatus setSelectable(bool b) { m_selectable = b; return Acad::eOk; }
    // The group's key in the group dictionary.
    Acad::ErrorStatus getName(ACHAR*& name) const;
    Acad::ErrorStatus getName(AcString& name) const;
    // The group has no field for its name, which is its key in the group dictionary.
    Acad::ErrorStatus setName(const ACHAR* name);
    bool isAnonymous() const { return m_anonymous; }
    Acad::ErrorStatus setAnonymous();
    Acad::ErrorStatus append(AcDbObjectId id);
    Acad::ErrorStatus append(const AcDbObjectIdArray& ids);
    Acad::ErrorStatus prepend(AcDbObjectId id);
    Acad::ErrorStatus insertAt(Adesk::UInt32 index, AcDbObjectId id);
    Acad::ErrorStatus remove(AcDbObjectId id);
    Acad::ErrorStatus removeAt(Adesk::UInt32 index);
    Acad::ErrorStatus replace(AcDbObjectId oldId, AcDbObjectId newId);
    Acad::ErrorStatus clear();
    bool has(const AcDbEntity* ent) const;
    bool has(AcDbObjectId id) const;
    Adesk::UInt32 numEntities() const;
    // The members that are not erased, in order.
    Adesk::UInt32 allEntityIds(AcDbObjectIdArray& ids) const;
    Acad::ErrorStatus getIndex(AcDbObjectId id, Adesk::UInt32& index) const;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
private:
    std::wstring m_desc;
    bool m_selectable, m_anonymous;
    // Order matters, as insertAt, removeAt and getIndex work by position. Positions here can
    // differ from those in allEntityIds: with A, B, C stored and B erased, that list is A, C, so C
    // is at 1 there but at 2 here.
    std::vector<AcDbObjectId> m_ids;
};
