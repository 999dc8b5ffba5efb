#pragma once
// CArchive: MFC's binary archive, byte for byte (little-endian numbers, MFC's
// string and object-tag forms).
#include <cstring>
#include <new>
#include <windows.h>
#include "afxobject.h"
#include "afxtime.h"
#include "afxfile.h"

class CDocument;

class MFC_API CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = NULL);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsByteSwapping() const { return FALSE; }
  BOOL IsBufferEmpty() const { return m_lpBufCur == m_lpBufMax; }
  CFile* GetFile() const { return m_pFile; }
  // The schema of the object being loaded; -1 after it has been asked once.
  UINT GetObjectSchema();
  void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

  CDocument* m_pDocument;
  CString m_strFileName;

  // Raw bytes. Read answers how many it got (fewer only at the end).
  UINT Read(void* lpBuf, UINT nMax);
  void EnsureRead(void* lpBuf, UINT nCount);  // throws endOfFile when short
  void Write(const void* lpBuf, UINT nMax);
  void Flush();
  void Close();
  void Abort();  // closes without writing what is buffered

  // Lines of UTF-16 text (CR LF or LF ends a line).
  void WriteString(LPCTSTR lpsz);
  LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
  BOOL ReadString(CString& rString);

  // Objects and classes with MFC's tags.
  CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = NULL, UINT* pSchema = NULL,
                           DWORD* pObTag = NULL);
  void WriteClass(const CRuntimeClass* pClassRef);
  void SerializeClass(const CRuntimeClass* pClassRef);
  CObject* ReadObject(const CRuntimeClass* pClass);
  void WriteObject(const CObject* pOb);
  void MapObject(const CObject* pOb);
  void SetStoreParams(UINT nHashSize = 2053, UINT nBlockSize = 128);
  void SetLoadParams(UINT nGrowBy = 1024);

  // Element counts: WORD, or 0xFFFF and a DWORD (0xFFFFFFFF and a QWORD).
  DWORD_PTR ReadCount();
  void WriteCount(DWORD_PTR dwCount);

  // Throws endOfFile unless the source can still give nBytes; the check
  // readers make before they allocate for a stored count.
  void ZkCheckAvailable(ULONGLONG nBytes);
  // Bytes left in the buffer and the file; ~0 when the file cannot tell.
  ULONGLONG ZkBytesLeft();
  // Readers charge what they make beyond what the bytes hold (the filler
  // cells, heights and widths a table asks for beyond what it stored). One
  // archive may make 65536 such items, however large it is; beyond that
  // this throws badIndex.
  void ZkCharge(ULONGLONG nItems);
  // A stored count of elements each at least nMinBytes long: throws
  // endOfFile unless the bytes left can hold them, before anything is made.
  void ZkCheckCount(ULONGLONG nCount, ULONGLONG nMinBytes);
  // Reads a double that must be a finite number (a size, a ratio, a
  // coordinate); NaN or an infinity throws badIndex.
  void ZkReadFinite(double& d);
  // Slots of the objects loaded so far. A collection whose read fails frees
  // the objects loaded since its own mark (nobody else holds them) and
  // forgets their slots, so no later reference reaches freed memory.
  UINT_PTR ZkLoadMark() const;
  CObject* ZkLoadedAt(UINT_PTR slot) const;  // NULL for a class or a forgotten slot
  void ZkForgetLoaded(UINT_PTR slot);

  // --- numbers (Windows widths: int and LONG 4 bytes, wchar_t 2) -------------
  CArchive& operator<<(BYTE by) { return ZkPut(&by, 1); }
  CArchive& operator<<(WORD w) { return ZkPut(&w, 2); }
  CArchive& operator<<(int i) { return ZkPut(&i, 4); }
  CArchive& operator<<(unsigned int u) { return ZkPut(&u, 4); }
  CArchive& operator<<(short s) { return ZkPut(&s, 2); }
  CArchive& operator<<(char ch) { return ZkPut(&ch, 1); }
  CArchive& operator<<(signed char ch) { return ZkPut(&ch, 1); }
  CArchive& operator<<(wchar_t ch) { WORD w = (WORD)ch; return ZkPut(&w, 2); }
  CArchive& operator<<(bool b) { BYTE by = b ? 1 : 0; return ZkPut(&by, 1); }
  CArchive& operator<<(float f) { return ZkPut(&f, 4); }
  CArchive& operator<<(double d) { return ZkPut(&d, 8); }
  // long is 64 bits on this platform (LONGLONG); use LONG for 32 bits.
  CArchive& operator<<(long l) { int64_t v = l; return ZkPut(&v, 8); }
  CArchive& operator<<(unsigned long l) { uint64_t v = l; return ZkPut(&v, 8); }
  CArchive& operator<<(long long l) { int64_t v = l; return ZkPut(&v, 8); }
  CArchive& operator<<(unsigned long long l) { uint64_t v = l; return ZkPut(&v, 8); }
  CArchive& operator<<(const CObject* pOb) { WriteObject(pOb); return *this; }
  // Text pointers go out as strings (not as a bool).
  CArchive& operator<<(const wchar_t* psz);
  CArchive& operator<<(const char* psz);

  CArchive& operator>>(BYTE& by) { return ZkGet(&by, 1); }
  CArchive& operator>>(WORD& w) { return ZkGet(&w, 2); }
  CArchive& operator>>(int& i) { return ZkGet(&i, 4); }
  CArchive& operator>>(unsigned int& u) { return ZkGet(&u, 4); }
  CArchive& operator>>(short& s) { return ZkGet(&s, 2); }
  CArchive& operator>>(char& ch) { return ZkGet(&ch, 1); }
  CArchive& operator>>(signed char& ch) { return ZkGet(&ch, 1); }
  CArchive& operator>>(wchar_t& ch) { WORD w; ZkGet(&w, 2); ch = (wchar_t)w; return *this; }
  CArchive& operator>>(bool& b) { BYTE by; ZkGet(&by, 1); b = by != 0; return *this; }
  CArchive& operator>>(float& f) { return ZkGet(&f, 4); }
  CArchive& operator>>(double& d) { return ZkGet(&d, 8); }
  CArchive& operator>>(long& l) { int64_t v; ZkGet(&v, 8); l = (long)v; return *this; }
  CArchive& operator>>(unsigned long& l) { uint64_t v; ZkGet(&v, 8); l = (unsigned long)v; return *this; }
  CArchive& operator>>(long long& l) { int64_t v; ZkGet(&v, 8); l = v; return *this; }
  CArchive& operator>>(unsigned long long& l) { uint64_t v; ZkGet(&v, 8); l = v; return *this; }

  friend CArchive& operator>>(CArchive& ar, CObject*& pOb) {
    pOb = ar.ReadObject(NULL);
    return ar;
  }
  friend CArchive& operator>>(CArchive& ar, const CObject*& pOb) {
    pOb = ar.ReadObject(NULL);
    return ar;
  }

  // Length prefix of a string; nCharSize comes back 1 (8-bit) or 2 (UTF-16).
  static ULONGLONG ZkReadStringLength(CArchive& ar, int& nCharSize);
  static void ZkWriteStringLength(CArchive& ar, ULONGLONG nLength, BOOL bUnicode);

 protected:
  // Numbers go through the buffer inline; the slow paths refill or check.
  CArchive& ZkPut(const void* p, UINT n) {
    if ((m_nMode & load) == 0 && (UINT)(m_lpBufMax - m_lpBufCur) >= n) {
      std::memcpy(m_lpBufCur, p, n);
      m_lpBufCur += n;
      return *this;
    }
    return ZkPutSlow(p, n);
  }
  CArchive& ZkGet(void* p, UINT n) {
    if ((m_nMode & load) != 0 && (UINT)(m_lpBufMax - m_lpBufCur) >= n) {
      std::memcpy(p, m_lpBufCur, n);
      m_lpBufCur += n;
      return *this;
    }
    return ZkGetSlow(p, n);
  }
  CArchive& ZkPutSlow(const void* p, UINT n);
  CArchive& ZkGetSlow(void* p, UINT n);
  void ZkFillBuffer(UINT nNeeded);
  void ZkCheckCount();

  UINT m_nMode;
  BOOL m_bUserBuf;
  int m_nBufSize;
  CFile* m_pFile;
  BYTE* m_lpBufCur;
  BYTE* m_lpBufMax;
  BYTE* m_lpBufStart;
  UINT m_nObjectSchema;
  DWORD m_nMapCount;
  struct ZkMaps;
  ZkMaps* m_pMaps;
};

// Strings: CString as MFC writes a Unicode string (0xFF, 0xFFFE, length,
// UTF-16LE units); CStringA as 8-bit text. Both readers take either form.
MFC_API CArchive& AFXAPI operator<<(CArchive& ar, const CStringW& str);
MFC_API CArchive& AFXAPI operator<<(CArchive& ar, const CStringA& str);
MFC_API CArchive& AFXAPI operator>>(CArchive& ar, CStringW& str);
MFC_API CArchive& AFXAPI operator>>(CArchive& ar, CStringA& str);

// Object tags of the archive.
#define wNullTag ((WORD)0)
#define wNewClassTag ((WORD)0xFFFF)
#define wClassTag ((WORD)0x8000)
#define dwBigClassTag ((DWORD)0x80000000)
#define wBigObjectTag ((WORD)0x7FFF)
#define nMaxMapCount ((DWORD)0x3FFFFFFE)

// Geometry and time values as MFC stores them.
MFC_API CArchive& AFXAPI operator<<(CArchive& ar, SIZE size);
MFC_API CArchive& AFXAPI operator<<(CArchive& ar, POINT point);
MFC_API CArchive& AFXAPI operator<<(CArchive& ar, const RECT& rect);
MFC_API CArchive& AFXAPI operator>>(CArchive& ar, SIZE& size);
MFC_API CArchive& AFXAPI operator>>(CArchive& ar, POINT& point);
MFC_API CArchive& AFXAPI operator>>(CArchive& ar, RECT& rect);
MFC_API CArchive& AFXAPI operator<<(CArchive& ar, CTime time);  // 8 bytes
MFC_API CArchive& AFXAPI operator>>(CArchive& ar, CTime& rtime);
MFC_API CArchive& AFXAPI operator<<(CArchive& ar, CTimeSpan span);
MFC_API CArchive& AFXAPI operator>>(CArchive& ar, CTimeSpan& rspan);

// The most elements a stored count may ask for, in any form; storage grows
// only with elements actually read, so a false count ends at the end of the
// bytes.
const int kZkArchiveMaxCount = 1 << 24;

// Runs a read or write of a stored form: 1 when f answers true; the
// archive's exceptions (end of file, bad data) and allocation failures
// become 0, so none leaves the reader.
template <class F>
int ZkArchiveGuard(F f) {
  try {
    return f() ? 1 : 0;
  } catch (CException* e) {
    e->Delete();
    return 0;
  } catch (std::bad_alloc&) {
    return 0;
  }
}

// Reads / writes a string length as MFC lays it out (see CArchive).
inline UINT_PTR AFXAPI AfxReadStringLength(CArchive& ar, int& nCharSize) {
  return (UINT_PTR)CArchive::ZkReadStringLength(ar, nCharSize);
}
inline void AFXAPI AfxWriteStringLength(CArchive& ar, UINT_PTR nLength, BOOL bUnicode) {
  CArchive::ZkWriteStringLength(ar, nLength, bUnicode);
}
