/*
 * Three template containers hold their elements by value: a growable contiguous block, a doubly
 * linked list and a chained hash table with a fixed number of buckets. They lean on free helper
 * templates for building, destroying, comparing, hashing and archiving elements, so a new element
 * or key type is usually supported by specializing a helper, not by editing a container. Storing
 * writes a count followed by the elements; loading replaces the contents of the array but adds to
 * the list and the map. The wrappers at the end hold no data of their own and cast between a base
 * container's pointer type and a more specific one.
 */
#pragma once
// MFC's collection templates: CArray, CList, CMap and the typed pointer
// wrappers. Elements are constructed, moved and destroyed as C++ objects, so
// any copyable type works; indexes out of range throw CInvalidArgException*.
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include "afxobject.h"
#include "afxarch.h"

// --- element helpers ----------------------------------------------------------
template <class TYPE>
inline void AFXAPI ConstructElements(TYPE* pElements, INT_PTR nCount) {
  // The storage must be raw. Without parentheses, TYPE gives plain numbers and pointers no value,
  // hence the clearing beforehand; class constructors run after it, so the memset cannot overwrite
  // a finished object.
  for (; nCount-- > 0; pElements++) {
    std::memset((void*)pElements, 0, sizeof(TYPE));
    ::new ((void*)pElements) TYPE;
  }
}

template <class TYPE>
inline void AFXAPI DestructElements(TYPE* pElements, INT_PTR nCount) {
  // Ends the elements' lifetimes but leaves the memory to the caller, which lets CArray shrink
  // without giving up its block.
  for (; nCount-- > 0; pElements++) pElements->~TYPE();
}

// Assigns onto elements that already exist, so the destination must be constructed first. It runs
// front to back.
template <class TYPE>
inline void AFXAPI CopyElements(TYPE* pDest, const TYPE* pSrc, INT_PTR nCount) {
  while (nCount-- > 0) *pDest++ = *pSrc++;
}

// Bitwise by default, as MFC; strings and objects element by element.
template <class TYPE>
inline void AFXAPI SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount) {
  // Returning here also covers an empty CArray, whose data pointer may be null.
  if (nCount <= 0) return;
  // The total is kept in 64 bits because the archive calls take a UINT length. Blocks of at most
  // 0x40000000 bytes are passed on: 3,000,000,000 bytes go out as 1,073,741,824 twice and then
  // 852,516,352.
  ULONGLONG nBytes = (ULONGLONG)nCount * sizeof(TYPE);
  // The raw memory image is archived, padding and embedded pointers included. A type that refers
  // to data elsewhere needs its own specialization, like the ones below.
  BYTE* p = (BYTE*)(void*)pElements;
  if (ar.IsStoring()) {
    while (nBytes > 0) {
      UINT n = nBytes > 0x40000000u ? 0x40000000u : (UINT)nBytes;
      ar.Write(p, n);
      p += n;
      nBytes -= n;
    }
  } else {
    while (nBytes > 0) {
      UINT n = nBytes > 0x40000000u ? 0x40000000u : (UINT)nBytes;
      ar.EnsureRead(p, n);
      p += n;
      nBytes -= n;
    }
  }
}
// A string object refers to its text instead of containing it, so the bitwise version would store
// an address. The archive operators transfer the text itself.
template <>
inline void AFXAPI SerializeElements<CStringW>(CArchive& ar, CStringW* pElements, INT_PTR nCount) {
  for (; nCount-- > 0; pElements++) {
    if (ar.IsStoring())
      ar << *pElements;
    else
      ar >> *pElements;
  }
}
template <>
inline void AFXAPI SerializeElements<CStringA>(CArchive& ar, CStringA* pElements, INT_PTR nCount) {
  for (; nCount-- > 0; pElements++) {
    if (ar.IsStoring())
      ar << *pElements;
    else
      ar >> *pElements;
  }
}
// Goes through the archive's object operators so that the objects are transferred, not their
// addresses. Loading overwrites the pointer slots without deleting what they held.
template <>
inline void AFXAPI SerializeElements<CObject*>(CArchive& ar, CObject** pElements, INT_PTR nCount) {
  for (; nCount-- > 0; pElements++) {
    if (ar.IsStoring())
      ar << *pElements;
    else
      ar >> *pElements;
  }
}

// The two types may differ so that a map can compare its stored KEY with an ARG_KEY. With CStringW
// keys and LPCWSTR arguments, the string's operator== compares text; two raw pointers compare by
// address.
template <class TYPE, class ARG_TYPE>
inline BOOL AFXAPI CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
  return *pElement1 == *pElement2;
}

// Hash of a map key. Integers, enums and pointers use MFC's multiplicative
// hash; texts use hash * 33 + character.
template <class ARG_KEY>
inline UINT AFXAPI HashKey(ARG_KEY key) {
  typedef typename std::remove_cv<typename std::remove_reference<ARG_KEY>::type>::type K;
  // Other key types stop the build here instead of being hashed by their bytes, so such a key
  // needs a HashKey specialization written for exactly its ARG_KEY.
  static_assert(std::is_integral<K>::value || std::is_enum<K>::value || std::is_pointer<K>::value,
                "HashKey needs a specialization for this key type");
  // LONG is 32 bits wide, so for 64-bit keys and pointers just the low half takes part in the
  // hash. Keys that differ only above it collide and are told apart by CompareElements.
  LONG v;
  if constexpr (std::is_pointer<K>::value)
    v = (LONG)(intptr_t)key;
  else
    v = (LONG)key;
  // Computes 16807 * v modulo 2147483647, split into quotient and remainder so that the products
  // fit in 32 bits. Key 1 gives 16807. Key 127773 gives quotient 1 and remainder 0, hence -2836,
  // which the correction below turns into 2147480811.
  ldiv_t h = ldiv((long)v, 127773);
  h.rem = 16807 * h.rem - 2836 * h.quot;
  if (h.rem < 0) h.rem += 2147483647;
  return (UINT)h.rem;
}
// Unsigned arithmetic wraps on long texts, which is harmless for a hash. L"ab" gives 97 * 33 + 98
// = 3299, and an empty text gives 0. A null pointer throws, so null cannot serve as a text key.
inline UINT ZkHashText(const wchar_t* key) {
  UINT nHash = 0;
  if (key == NULL) AfxThrowInvalidArgException();
  while (*key) nHash = (nHash << 5) + nHash + (UINT)*key++;
  return nHash;
}
// Characters pass through unsigned char so that bytes above 127 are not sign-extended: 0xE9 adds
// 233 whether or not plain char is signed.
inline UINT ZkHashText(const char* key) {
  UINT nHash = 0;
  if (key == NULL) AfxThrowInvalidArgException();
  while (*key) nHash = (nHash << 5) + nHash + (UINT)(unsigned char)*key++;
  return nHash;
}
// CMap calls HashKey<ARG_KEY> with the type spelled out, so no conversion picks a near match. That
// is why value, reference and const reference forms of the strings each have a specialization; all
// of them end in ZkHashText.
template <> inline UINT AFXAPI HashKey<LPCWSTR>(LPCWSTR key) { return ZkHashText(key); }
template <> inline UINT AFXAPI HashKey<LPWSTR>(LPWSTR key) { return ZkHashText(key); }
template <> inline UINT AFXAPI HashKey<LPCSTR>(LPCSTR key) { return ZkHashText(key); }
template <> inline UINT AFXAPI HashKey<LPSTR>(LPSTR key) { return ZkHashText(key); }
template <> inline UINT AFXAPI HashKey<CStringW>(CStringW key) { return ZkHashText(key.GetString()); }
template <> inline UINT AFXAPI HashKey<const CStringW&>(const CStringW& key) { return ZkHashText(key.GetString()); }
template <> inline UINT AFXAPI HashKey<CStringW&>(CStringW& key) { return ZkHashText(key.GetString()); }
template <> inline UINT AFXAPI HashKey<CStringA>(CStringA key) { return ZkHashText(key.GetString()); }
template <> inline UINT AFXAPI HashKey<const CStringA&>(const CStringA& key) { return ZkHashText(key.GetString()); }
template <> inline UINT AFXAPI HashKey<CStringA&>(CStringA& key) { return ZkHashText(key.GetString()); }

// --- CArray ---------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class MFC_API CArray : public CObject {
 public:
  typedef TYPE BASE_TYPE;
  typedef ARG_TYPE BASE_ARG_TYPE;

  CArray() : m_pData(NULL), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
  // The destructor calls the non-virtual Release, which destroys the live elements and then frees
  // the block.
  ~CArray() override { Release(); }

  INT_PTR GetSize() const { return m_nSize; }
  INT_PTR GetCount() const { return m_nSize; }
  BOOL IsEmpty() const { return m_nSize == 0; }
  // Gives -1 for an empty array, so a loop up to and including this bound runs zero times.
  INT_PTR GetUpperBound() const { return m_nSize - 1; }
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);

  void FreeExtra();
  // Frees the block as well as the elements, because SetSize treats zero as a release; the growth
  // setting survives.
  void RemoveAll() { SetSize(0, -1); }

  const TYPE& GetAt(INT_PTR nIndex) const { CheckIndex(nIndex); return m_pData[nIndex]; }
  TYPE& GetAt(INT_PTR nIndex) { CheckIndex(nIndex); return m_pData[nIndex]; }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { CheckIndex(nIndex); m_pData[nIndex] = newElement; }
  const TYPE& ElementAt(INT_PTR nIndex) const { CheckIndex(nIndex); return m_pData[nIndex]; }
  TYPE& ElementAt(INT_PTR nIndex) { CheckIndex(nIndex); return m_pData[nIndex]; }

  // The pointer is null before the first allocation and after a release. It goes stale whenever
  // the block is reallocated, so fetch it again after a call that may grow or shrink the array.
  const TYPE* GetData() const { return m_pData; }
  TYPE* GetData() { return m_pData; }

  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement);
  // The index is taken before the call because SetAtGrow raises m_nSize. Adding to an array of 3
  // returns 3.
  INT_PTR Add(ARG_TYPE newElement) {
    INT_PTR nIndex = m_nSize;
    SetAtGrow(nIndex, newElement);
    return nIndex;
  }
  INT_PTR Append(const CArray& src);
  void Copy(const CArray& src);

  const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1);
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);
  void InsertAt(INT_PTR nStartIndex, CArray* pNewArray);

  void Serialize(CArchive& ar) override;

 protected:
  // Block with room for m_nMaxSize elements. Just the first m_nSize slots hold constructed
  // objects; the rest is raw memory that must be constructed before it is assigned to.
  TYPE* m_pData;
  INT_PTR m_nSize;
  INT_PTR m_nMaxSize;
  // Growth step in elements. Zero makes SetSize derive a step from the current size.
  INT_PTR m_nGrowBy;

 private:
  void CheckIndex(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nSize) AfxThrowInvalidArgException();
  }
  static TYPE* Allocate(INT_PTR nCount) {
    // Checks the count before multiplying, so that the byte size stays within INT_PTR. For 8-byte
    // elements in a 64-bit build the largest accepted count is 1152921504606846975.
    if (nCount < 0 || (ULONGLONG)nCount > (ULONGLONG)(INT_PTR(~size_t(0) >> 1) / (INT_PTR)sizeof(TYPE)))
      AfxThrowInvalidArgException();
    // The nothrow form returns null on failure, which is then reported as MFC's memory exception
    // instead of std::bad_alloc.
    void* p = ::operator new((size_t)nCount * sizeof(TYPE), std::nothrow);
    if (p == NULL && nCount > 0) AfxThrowMemoryException();
    return (TYPE*)p;
  }
  // Moves the live elements into a block of nNewMax.
  void Reallocate(INT_PTR nNewMax) {
    // Allocation comes first, so if it throws the array still has its old block. nNewMax must be
    // at least m_nSize, since every live element is carried over.
    TYPE* pNew = Allocate(nNewMax);
    if constexpr (std::is_move_constructible<TYPE>::value) {
      for (INT_PTR i = 0; i < m_nSize; i++) {
        ::new ((void*)(pNew + i)) TYPE(std::move(m_pData[i]));
        // The moved-from element still has to be destroyed, because the delete below frees raw
        // memory without running destructors. The bitwise branch skips this: there the same object
        // lives on at its new address.
        m_pData[i].~TYPE();
      }
    } else if (m_nSize > 0) {
      // Elements that cannot be copied (CObject collections) move bitwise, as MFC moves them.
      std::memcpy((void*)pNew, (const void*)m_pData, (size_t)m_nSize * sizeof(TYPE));
    }
    ::operator delete((void*)m_pData);
    m_pData = pNew;
    m_nMaxSize = nNewMax;
  }
  void Release() {
    if (m_pData != NULL) {
      // Just m_nSize elements are destroyed, since the slots beyond them were never constructed or
      // have already been destroyed.
      DestructElements<TYPE>(m_pData, m_nSize);
      ::operator delete((void*)m_pData);
    }
    m_pData = NULL;
    m_nSize = m_nMaxSize = 0;
  }
};

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetSize(INT_PTR nNewSize, INT_PTR nGrowBy) {
  if (nNewSize < 0) AfxThrowInvalidArgException();
  // A negative nGrowBy, the default, keeps the current setting.
  if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
  if (nNewSize == 0) {
    Release();
  } else if (m_pData == NULL) {
    // The first allocation reserves at least one growth step: with m_nGrowBy at 50, SetSize(3)
    // allocates 50 slots and constructs 3.
    INT_PTR nAlloc = nNewSize > m_nGrowBy ? nNewSize : m_nGrowBy;
    m_pData = Allocate(nAlloc);
    ConstructElements<TYPE>(m_pData, nNewSize);
    m_nSize = nNewSize;
    m_nMaxSize = nAlloc;
  } else if (nNewSize <= m_nMaxSize) {
    // The new size fits the existing block, so elements are built or destroyed at the end and the
    // addresses of the remaining ones do not change.
    if (nNewSize > m_nSize)
      ConstructElements<TYPE>(&m_pData[m_nSize], nNewSize - m_nSize);
    else if (m_nSize > nNewSize)
      DestructElements<TYPE>(&m_pData[nNewSize], m_nSize - nNewSize);
    m_nSize = nNewSize;
  } else {
    INT_PTR nGrow = m_nGrowBy;
    if (nGrow == 0) {
      // The automatic step is an eighth of the size, held between 4 and 1024. A full array of 100
      // set to 101 grows by 12 to a capacity of 112, so repeated Add calls do not reallocate each
      // time.
      nGrow = m_nSize / 8;
      nGrow = (nGrow < 4) ? 4 : ((nGrow > 1024) ? 1024 : nGrow);
    }
    INT_PTR nNewMax = m_nMaxSize + nGrow;
    if (nNewSize > nNewMax) nNewMax = nNewSize;
    Reallocate(nNewMax);
    // Reallocate moved the old m_nSize elements, so that count must still be unchanged here. It is
    // raised once the new elements exist.
    ConstructElements<TYPE>(&m_pData[m_nSize], nNewSize - m_nSize);
    m_nSize = nNewSize;
  }
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::FreeExtra() {
  // Capacity already matches the size, so moving the elements would gain nothing.
  if (m_nSize == m_nMaxSize) return;
  if (m_nSize == 0) {
    Release();
    return;
  }
  Reallocate(m_nSize);
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
  if (nIndex < 0) AfxThrowInvalidArgException();
  // Indexes beyond the end are allowed: with 3 elements, SetAtGrow(5, x) makes the size 6 and
  // leaves elements 3 and 4 default-constructed.
  if (nIndex >= m_nSize) {
    // newElement may live in this array: copy it before the block moves.
    TYPE temp(newElement);
    SetSize(nIndex + 1, -1);
    m_pData[nIndex] = std::move(temp);
  } else {
    m_pData[nIndex] = newElement;
  }
}

template <class TYPE, class ARG_TYPE>
INT_PTR CArray<TYPE, ARG_TYPE>::Append(const CArray& src) {
  // Appending an array to itself is refused with an exception, whereas Copy treats the same case
  // as nothing to do.
  if (this == &src) AfxThrowInvalidArgException();
  INT_PTR nOldSize = m_nSize;
  // The new slots are default-constructed here because CopyElements assigns to existing objects.
  // The old size is returned as the index of the first appended element.
  SetSize(m_nSize + src.m_nSize);
  CopyElements<TYPE>(m_pData + nOldSize, src.m_pData, src.m_nSize);
  return nOldSize;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Copy(const CArray& src) {
  if (this == &src) return;
  // Elements that remain after the resize are assigned over, not rebuilt. The source's growth step
  // is not taken over.
  SetSize(src.m_nSize);
  CopyElements<TYPE>(m_pData, src.m_pData, src.m_nSize);
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount) {
  if (nIndex < 0 || nCount <= 0) AfxThrowInvalidArgException();
  // newElement may refer to an element of this array, which the resize or the shift below would
  // move, so the value is copied first.
  TYPE temp(newElement);
  if (nIndex >= m_nSize) {
    SetSize(nIndex + nCount, -1);
  } else {
    INT_PTR nOldSize = m_nSize;
    SetSize(m_nSize + nCount, -1);
    // Shifts from the back so that no element is overwritten before it has moved. Inserting 2 at
    // index 1 of 5 elements moves 4 to 6, 3 to 5, 2 to 4 and 1 to 3, which opens slots 1 and 2.
    for (INT_PTR i = nOldSize - 1; i >= nIndex; i--) m_pData[i + nCount] = std::move(m_pData[i]);
  }
  for (INT_PTR i = 0; i < nCount; i++) m_pData[nIndex + i] = temp;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::RemoveAt(INT_PTR nIndex, INT_PTR nCount) {
  INT_PTR nUpperBound = nIndex + nCount;
  if (nIndex < 0 || nCount < 0 || nUpperBound > m_nSize || nUpperBound < nIndex || nUpperBound < nCount)
    AfxThrowInvalidArgException();
  if (nCount == 0) return;
  if constexpr (std::is_move_assignable<TYPE>::value) {
    // Closes the gap from the front, then destroys the leftover slots at the end. Removing 2 at
    // index 1 of 6 elements moves 3, 4, 5 to 1, 2, 3 and destroys slots 4 and 5.
    for (INT_PTR i = nUpperBound; i < m_nSize; i++) m_pData[i - nCount] = std::move(m_pData[i]);
    DestructElements<TYPE>(&m_pData[m_nSize - nCount], nCount);
  } else {
    // Without move assignment, the removed objects are destroyed first and the survivors' bytes
    // slide down. The vacated tail must not be destroyed, because those objects now live at lower
    // addresses.
    DestructElements<TYPE>(&m_pData[nIndex], nCount);
    if (m_nSize > nUpperBound)
      std::memmove((void*)&m_pData[nIndex], (const void*)&m_pData[nUpperBound], (size_t)(m_nSize - nUpperBound) * sizeof(TYPE));
  }
  // The capacity stays as it was, even when the array becomes empty; FreeExtra gives the spare
  // room back.
  m_nSize -= nCount;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nStartIndex, CArray* pNewArray) {
  if (pNewArray == NULL || nStartIndex < 0) AfxThrowInvalidArgException();
  if (pNewArray->GetSize() <= 0) return;
  if (pNewArray == this) {
    // Inserting an array into itself: work from a copy.
    CArray copy;
    copy.Copy(*this);
    InsertAt(nStartIndex, &copy);
    return;
  }
  // Opens the whole gap in one step by inserting copies of the first element, so the tail shifts
  // once. The loop then overwrites the copies with the real values.
  InsertAt(nStartIndex, pNewArray->GetAt(0), pNewArray->GetSize());
  for (INT_PTR i = 0; i < pNewArray->GetSize(); i++) SetAt(nStartIndex + i, pNewArray->GetAt(i));
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(m_nSize);
  } else {
    DWORD_PTR nOldSize = ar.ReadCount();
    // A stored element takes at least one byte: refuse counts the source cannot hold.
    ar.ZkCheckAvailable(nOldSize);
    SetSize((INT_PTR)nOldSize, -1);
  }
  // Serves both directions, as the helper asks the archive which way it runs. When loading, it
  // fills the elements that SetSize has just constructed.
  SerializeElements<TYPE>(ar, m_pData, m_nSize);
}

// --- CList ----------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class MFC_API CList : public CObject {
 protected:
  // A POSITION is the address of one of these nodes, so it stays valid while other elements come
  // and go. NewNode fills the fields by position, so their order matters.
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };

 public:
  explicit CList(INT_PTR nBlockSize = 10) : m_pNodeHead(NULL), m_pNodeTail(NULL), m_nCount(0), m_nBlockSize(nBlockSize) {}
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  TYPE& GetHead() { ENSURE(m_pNodeHead != NULL); return m_pNodeHead->data; }
  const TYPE& GetHead() const { ENSURE(m_pNodeHead != NULL); return m_pNodeHead->data; }
  TYPE& GetTail() { ENSURE(m_pNodeTail != NULL); return m_pNodeTail->data; }
  const TYPE& GetTail() const { ENSURE(m_pNodeTail != NULL); return m_pNodeTail->data; }

  // The value is moved out before its node is deleted and returned by value. Taking the last
  // element must clear the tail too, or it would point at the freed node.
  TYPE RemoveHead() {
    ENSURE(m_pNodeHead != NULL);
    CNode* pOld = m_pNodeHead;
    TYPE ret(std::move(pOld->data));
    m_pNodeHead = pOld->pNext;
    if (m_pNodeHead != NULL) m_pNodeHead->pPrev = NULL; else m_pNodeTail = NULL;
    FreeNode(pOld);
    return ret;
  }
  TYPE RemoveTail() {
    ENSURE(m_pNodeTail != NULL);
    CNode* pOld = m_pNodeTail;
    TYPE ret(std::move(pOld->data));
    m_pNodeTail = pOld->pPrev;
    if (m_pNodeTail != NULL) m_pNodeTail->pNext = NULL; else m_pNodeHead = NULL;
    FreeNode(pOld);
    return ret;
  }

  // NewNode sets the new node's own links; what remains is the old head's back link, or the tail
  // when the list was empty.
  POSITION AddHead(ARG_TYPE newElement) {
    CNode* pNew = NewNode(NULL, m_pNodeHead, newElement);
    if (m_pNodeHead != NULL) m_pNodeHead->pPrev = pNew; else m_pNodeTail = pNew;
    m_pNodeHead = pNew;
    return (POSITION)pNew;
  }
  POSITION AddTail(ARG_TYPE newElement) {
    CNode* pNew = NewNode(m_pNodeTail, NULL, newElement);
    if (m_pNodeTail != NULL) m_pNodeTail->pNext = pNew; else m_pNodeHead = pNew;
    m_pNodeTail = pNew;
    return (POSITION)pNew;
  }
  // Walks the other list from its tail so that the order is kept: putting {1, 2, 3} before {9}
  // adds 3, 2, 1 and gives {1, 2, 3, 9}.
  void AddHead(CList* pNewList) {
    ENSURE(pNewList != NULL);
    POSITION pos = pNewList->GetTailPosition();
    while (pos != NULL) AddHead(pNewList->GetPrev(pos));
  }
  void AddTail(CList* pNewList) {
    ENSURE(pNewList != NULL);
    POSITION pos = pNewList->GetHeadPosition();
    while (pos != NULL) AddTail(pNewList->GetNext(pos));
  }

  void RemoveAll() {
    CNode* p = m_pNodeHead;
    while (p != NULL) {
      // The link must be read before the node is deleted.
      CNode* pNext = p->pNext;
      delete p;
      p = pNext;
    }
    m_pNodeHead = m_pNodeTail = NULL;
    m_nCount = 0;
  }

  POSITION GetHeadPosition() const { return (POSITION)m_pNodeHead; }
  POSITION GetTailPosition() const { return (POSITION)m_pNodeTail; }
  // Moves the position on before returning the current element, so the caller may remove that
  // element and continue. The position becomes null after the last one.
  TYPE& GetNext(POSITION& rPosition) {
    CNode* p = Node(rPosition);
    rPosition = (POSITION)p->pNext;
    return p->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const {
    CNode* p = Node(rPosition);
    rPosition = (POSITION)p->pNext;
    return p->data;
  }
  TYPE& GetPrev(POSITION& rPosition) {
    CNode* p = Node(rPosition);
    rPosition = (POSITION)p->pPrev;
    return p->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const {
    CNode* p = Node(rPosition);
    rPosition = (POSITION)p->pPrev;
    return p->data;
  }

  TYPE& GetAt(POSITION position) { return Node(position)->data; }
  const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
  void RemoveAt(POSITION position) {
    CNode* pOld = Node(position);
    // A head node has no predecessor and a tail node no successor, so in those cases the list's
    // own end pointer is changed instead of a neighbour's link.
    if (pOld == m_pNodeHead) m_pNodeHead = pOld->pNext; else pOld->pPrev->pNext = pOld->pNext;
    if (pOld == m_pNodeTail) m_pNodeTail = pOld->pPrev; else pOld->pNext->pPrev = pOld->pPrev;
    FreeNode(pOld);
  }

  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    // A null position means the front of the list here, and the end of the list in InsertAfter.
    if (position == NULL) return AddHead(newElement);
    CNode* pOld = Node(position);
    CNode* pNew = NewNode(pOld->pPrev, pOld, newElement);
    if (pOld->pPrev != NULL) pOld->pPrev->pNext = pNew; else m_pNodeHead = pNew;
    pOld->pPrev = pNew;
    return (POSITION)pNew;
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    if (position == NULL) return AddTail(newElement);
    CNode* pOld = Node(position);
    CNode* pNew = NewNode(pOld, pOld->pNext, newElement);
    if (pOld->pNext != NULL) pOld->pNext->pPrev = pNew; else m_pNodeTail = pNew;
    pOld->pNext = pNew;
    return (POSITION)pNew;
  }

  // The search begins after startAfter, so passing the previous hit finds the next match. Null
  // starts at the head.
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = NULL) const {
    CNode* p = (CNode*)startAfter;
    p = (p == NULL) ? m_pNodeHead : p->pNext;
    for (; p != NULL; p = p->pNext)
      if (CompareElements<TYPE>(&p->data, &searchValue)) return (POSITION)p;
    return NULL;
  }
  // Walks from the head, so the cost grows with the index. An index out of range yields null
  // instead of an exception.
  POSITION FindIndex(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nCount) return NULL;
    CNode* p = m_pNodeHead;
    while (nIndex--) p = p->pNext;
    return (POSITION)p;
  }

  void Serialize(CArchive& ar) override {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
      ar.WriteCount(m_nCount);
      for (CNode* p = m_pNodeHead; p != NULL; p = p->pNext) SerializeElements<TYPE>(ar, &p->data, 1);
    } else {
      DWORD_PTR nNewCount = ar.ReadCount();
      ar.ZkCheckAvailable(nNewCount);
      while (nNewCount--) {
        TYPE newData{};
        SerializeElements<TYPE>(ar, &newData, 1);
        // Loaded elements go behind those already present, unlike in CArray. Call RemoveAll first
        // if the archive should replace the contents.
        AddTail(newData);
      }
    }
  }

 protected:
  CNode* m_pNodeHead;
  CNode* m_pNodeTail;
  INT_PTR m_nCount;
  INT_PTR m_nBlockSize;

  static CNode* Node(POSITION pos) {
    // Rejects null and the map's start marker. The position must otherwise belong to a node that
    // still exists in this list.
    ENSURE(pos != NULL && pos != BEFORE_START_POSITION);
    return (CNode*)pos;
  }
  CNode* NewNode(CNode* pPrev, CNode* pNext, ARG_TYPE value) {
    CNode* p = new CNode{pNext, pPrev, TYPE(value)};
    // Counted after the allocation, so a throwing new or element copy leaves the list as it was.
    // Linking the neighbours is the caller's job.
    m_nCount++;
    return p;
  }
  // The node must already be unlinked, since its neighbours are not touched here.
  void FreeNode(CNode* p) {
    delete p;
    m_nCount--;
  }
};

// --- CMap -----------------------------------------------------------------------
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class MFC_API CMap : public CObject {
 public:
  class CPair {
   public:
    // Constant because the key decides the bucket; changing it in place would make the entry
    // impossible to find.
    const KEY key;
    VALUE value;

   protected:
    // value() zeroes plain types, so an entry newly made by operator[] starts at 0 or null.
    explicit CPair(ARG_KEY keyval) : key(keyval), value() {}
  };

 protected:
  class CAssoc : public CPair {
    friend class CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>;
    CAssoc* pNext;
    // Full hash of the key, kept so that lookups can skip most key comparisons and iteration can
    // find the entry's bucket without hashing again.
    UINT nHashValue;

   public:
    explicit CAssoc(ARG_KEY key) : CPair(key), pNext(NULL), nHashValue(0) {}
  };

 public:
  typedef KEY BASE_KEY;
  typedef ARG_KEY BASE_ARG_KEY;
  typedef VALUE BASE_VALUE;
  typedef ARG_VALUE BASE_ARG_VALUE;

  explicit CMap(INT_PTR nBlockSize = 10)
      : m_pHashTable(NULL), m_nHashTableSize(17), m_nCount(0), m_nBlockSize(nBlockSize) {}
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // rValue is left untouched when the key is missing.
  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    UINT nBucket, nHash;
    CAssoc* pAssoc = GetAssocAt(key, nBucket, nHash);
    if (pAssoc == NULL) return FALSE;
    rValue = pAssoc->value;
    return TRUE;
  }
  const CPair* PLookup(ARG_KEY key) const {
    UINT nBucket, nHash;
    return GetAssocAt(key, nBucket, nHash);
  }
  CPair* PLookup(ARG_KEY key) {
    UINT nBucket, nHash;
    return GetAssocAt(key, nBucket, nHash);
  }

  VALUE& operator[](ARG_KEY key) {
    UINT nBucket, nHash;
    CAssoc* pAssoc = GetAssocAt(key, nBucket, nHash);
    if (pAssoc == NULL) {
      // nBucket was computed from m_nHashTableSize before the table existed. It remains correct
      // because the table is created with that same size.
      if (m_pHashTable == NULL) InitHashTable(m_nHashTableSize);
      pAssoc = new CAssoc(key);
      pAssoc->nHashValue = nHash;
      // New entries go to the front of their chain, so nothing has to be walked. Entries do not
      // move afterwards, and the returned reference holds until the entry is removed.
      pAssoc->pNext = m_pHashTable[nBucket];
      m_pHashTable[nBucket] = pAssoc;
      m_nCount++;
    }
    return pAssoc->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

  BOOL RemoveKey(ARG_KEY key) {
    if (m_pHashTable == NULL) return FALSE;
    UINT nHash = HashKey<ARG_KEY>(key);
    // Holds the address of the link that leads to the current entry, so the first entry of a
    // bucket is unlinked in the same way as a later one.
    CAssoc** ppAssocPrev = &m_pHashTable[nHash % m_nHashTableSize];
    for (CAssoc* pAssoc = *ppAssocPrev; pAssoc != NULL; pAssoc = pAssoc->pNext) {
      if (pAssoc->nHashValue == nHash && CompareElements(&pAssoc->key, &key)) {
        *ppAssocPrev = pAssoc->pNext;
        delete pAssoc;
        m_nCount--;
        return TRUE;
      }
      ppAssocPrev = &pAssoc->pNext;
    }
    return FALSE;
  }
  void RemoveAll() {
    if (m_pHashTable != NULL) {
      for (UINT n = 0; n < m_nHashTableSize; n++) {
        CAssoc* p = m_pHashTable[n];
        while (p != NULL) {
          CAssoc* pNext = p->pNext;
          delete p;
          p = pNext;
        }
      }
      // The table goes too, but m_nHashTableSize stays, so the next insertion allocates the same
      // number of buckets.
      delete[] m_pHashTable;
      m_pHashTable = NULL;
    }
    m_nCount = 0;
  }

  // Buckets in order, newest entry of a bucket first (as MFC iterates).
  POSITION GetStartPosition() const { return (m_nCount == 0) ? NULL : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
    CAssoc* pAssoc = NextAssoc(rNextPosition);
    rKey = pAssoc->key;
    rValue = pAssoc->value;
  }
  const CPair* PGetFirstAssoc() const {
    if (m_nCount == 0) return NULL;
    POSITION pos = BEFORE_START_POSITION;
    return NextAssoc(pos);
  }
  CPair* PGetFirstAssoc() {
    if (m_nCount == 0) return NULL;
    POSITION pos = BEFORE_START_POSITION;
    return NextAssoc(pos);
  }
  const CPair* PGetNextAssoc(const CPair* pAssoc) const { return FollowingAssoc((const CAssoc*)pAssoc); }
  CPair* PGetNextAssoc(const CPair* pAssoc) { return FollowingAssoc((const CAssoc*)pAssoc); }

  UINT GetHashTableSize() const { return m_nHashTableSize; }
  // Insertion does not enlarge the table, so chains lengthen as entries are added; choose a larger
  // size before filling a big map. With bAllocNow false the size is just recorded and the first
  // insertion allocates.
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) {
    if (m_nCount != 0 || hashSize == 0) return;  // only while empty, as MFC
    if (m_pHashTable != NULL) {
      delete[] m_pHashTable;
      m_pHashTable = NULL;
    }
    if (bAllocNow) {
      m_pHashTable = new CAssoc*[hashSize];
      // A null bucket is an empty chain, which lookups and iteration rely on.
      std::memset(m_pHashTable, 0, sizeof(CAssoc*) * hashSize);
    }
    m_nHashTableSize = hashSize;
  }

  void Serialize(CArchive& ar) override {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
      ar.WriteCount(m_nCount);
      // An empty map may have no table at all, so the loop below must not run.
      if (m_nCount == 0) return;
      for (UINT n = 0; n < m_nHashTableSize; n++)
        for (CAssoc* p = m_pHashTable[n]; p != NULL; p = p->pNext) {
          // The cast drops the key's const because the helper serves both directions; on this path
          // it just reads.
          SerializeElements<KEY>(ar, (KEY*)&p->key, 1);
          SerializeElements<VALUE>(ar, &p->value, 1);
        }
    } else {
      DWORD_PTR nNewCount = ar.ReadCount();
      ar.ZkCheckAvailable(nNewCount);
      while (nNewCount--) {
        KEY newKey{};
        VALUE newValue{};
        SerializeElements<KEY>(ar, &newKey, 1);
        SerializeElements<VALUE>(ar, &newValue, 1);
        // Entries already in the map stay, and a loaded key that matches one overwrites its value.
        SetAt(newKey, newValue);
      }
    }
  }

 protected:
  CAssoc** m_pHashTable;
  UINT m_nHashTableSize;
  INT_PTR m_nCount;
  INT_PTR m_nBlockSize;

  CAssoc* GetAssocAt(ARG_KEY key, UINT& nBucket, UINT& nHash) const {
    // Both outputs are set before the table is checked, because operator[] needs them to insert
    // after a miss. With 17 buckets, the int keys 1 and 18 hash to 16807 and 302526 and both land
    // in bucket 11, where the stored hash tells them apart.
    nHash = HashKey<ARG_KEY>(key);
    nBucket = nHash % m_nHashTableSize;
    if (m_pHashTable == NULL) return NULL;
    for (CAssoc* p = m_pHashTable[nBucket]; p != NULL; p = p->pNext)
      if (p->nHashValue == nHash && CompareElements(&p->key, &key)) return p;
    return NULL;
  }
  CAssoc* NextAssoc(POSITION& rNextPosition) const {
    CAssoc* pRet = (CAssoc*)rNextPosition;
    ENSURE(pRet != NULL && m_pHashTable != NULL);
    // The marker stands for "before the first entry", so the first occupied bucket is looked up
    // now.
    if (pRet == (CAssoc*)BEFORE_START_POSITION) {
      pRet = NULL;
      for (UINT n = 0; n < m_nHashTableSize && pRet == NULL; n++) pRet = m_pHashTable[n];
      ENSURE(pRet != NULL);
    }
    // The following entry is found before this one is returned, so the caller may remove the
    // returned entry, but not the one the position now names.
    rNextPosition = (POSITION)FollowingAssoc(pRet);
    return pRet;
  }
  CAssoc* FollowingAssoc(const CAssoc* p) const {
    if (p == NULL || m_pHashTable == NULL) return NULL;
    if (p->pNext != NULL) return p->pNext;
    // At the end of a chain, the search resumes in the bucket after this entry's own. That bucket
    // comes from the stored hash, which works because the table size cannot change while entries
    // exist.
    for (UINT n = (p->nHashValue % m_nHashTableSize) + 1; n < m_nHashTableSize; n++)
      if (m_pHashTable[n] != NULL) return m_pHashTable[n];
    return NULL;
  }
};

// --- typed pointer wrappers -------------------------------------------------------
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
 public:
  TYPE GetAt(INT_PTR nIndex) const { return (TYPE)BASE_CLASS::GetAt(nIndex); }
  // Reinterprets the stored pointer slot itself so that callers can assign through it. TYPE must
  // therefore be a pointer represented like the base's element; no run-time type check takes
  // place.
  TYPE& ElementAt(INT_PTR nIndex) { return (TYPE&)BASE_CLASS::ElementAt(nIndex); }
  void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
  void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
  INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
  INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
  void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
  void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) { BASE_CLASS::InsertAt(nIndex, newElement, nCount); }
  void InsertAt(INT_PTR nStartIndex, CTypedPtrArray* pNewArray) { BASE_CLASS::InsertAt(nStartIndex, pNewArray); }
  TYPE operator[](INT_PTR nIndex) const { return (TYPE)BASE_CLASS::operator[](nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return (TYPE&)BASE_CLASS::operator[](nIndex); }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
 public:
  // Constructors are not inherited automatically, so the block size is handed on here.
  explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
  TYPE& GetHead() { return (TYPE&)BASE_CLASS::GetHead(); }
  // The const form returns a copy of the pointer, so a const list's slot cannot be replaced; the
  // non-const form exposes the slot.
  TYPE GetHead() const { return (TYPE)BASE_CLASS::GetHead(); }
  TYPE& GetTail() { return (TYPE&)BASE_CLASS::GetTail(); }
  TYPE GetTail() const { return (TYPE)BASE_CLASS::GetTail(); }
  TYPE RemoveHead() { return (TYPE)BASE_CLASS::RemoveHead(); }
  TYPE RemoveTail() { return (TYPE)BASE_CLASS::RemoveTail(); }
  POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
  POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
  void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
  void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
  TYPE& GetNext(POSITION& rPosition) { return (TYPE&)BASE_CLASS::GetNext(rPosition); }
  TYPE GetNext(POSITION& rPosition) const { return (TYPE)BASE_CLASS::GetNext(rPosition); }
  TYPE& GetPrev(POSITION& rPosition) { return (TYPE&)BASE_CLASS::GetPrev(rPosition); }
  TYPE GetPrev(POSITION& rPosition) const { return (TYPE)BASE_CLASS::GetPrev(rPosition); }
  TYPE& GetAt(POSITION position) { return (TYPE&)BASE_CLASS::GetAt(position); }
  TYPE GetAt(POSITION position) const { return (TYPE)BASE_CLASS::GetAt(position); }
  void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
  POSITION InsertBefore(POSITION position, TYPE newElement) { return BASE_CLASS::InsertBefore(position, newElement); }
  POSITION InsertAfter(POSITION position, TYPE newElement) { return BASE_CLASS::InsertAfter(position, newElement); }
};

template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
 public:
  explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
  BOOL Lookup(typename BASE_CLASS::BASE_ARG_KEY key, VALUE& rValue) const {
    // The base needs a reference to its own value type, so the result lands in a temporary and is
    // cast after a hit. On a miss rValue keeps its old content.
    typename BASE_CLASS::BASE_VALUE v;
    if (!BASE_CLASS::Lookup(key, v)) return FALSE;
    rValue = (VALUE)v;
    return TRUE;
  }
  // As in the base, asking for a missing key may insert it; use Lookup to test for presence.
  VALUE& operator[](typename BASE_CLASS::BASE_ARG_KEY key) { return (VALUE&)BASE_CLASS::operator[](key); }
  void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
  BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
  void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const {
    // Key and value pass through variables of the base's types, since the base assigns by
    // reference and the casts can be applied only afterwards.
    typename BASE_CLASS::BASE_KEY k;
    typename BASE_CLASS::BASE_VALUE v;
    BASE_CLASS::GetNextAssoc(rPosition, k, v);
    rKey = (KEY)k;
    rValue = (VALUE)v;
  }
};
