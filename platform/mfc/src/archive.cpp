// CArchive: buffered, byte-exact with MFC's archive layout.
#include <afx.h>
#include <zkwin.h>

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// Moves typed values, text and object graphs between memory and a CFile through one buffer, in the
// byte layout of MFC archives. Small values and raw blocks pass through the window from m_lpBufCur
// to m_lpBufMax: unread bytes when loading, free room when storing. Objects and classes share one
// run of indexes, from 1 up, and a repeated one is written as its index; so loading must register
// things in the order in which storing did. Lengths and counts taken from the file can be checked
// against the bytes left before memory is made for them. Close, or the destructor, writes out what
// is still buffered.
struct CArchive::ZkMaps {
  std::unordered_map<const void*, DWORD> store;            // stored object or class -> index
  // Grows in step with loadIsClass, one entry in each per index, and its size equals m_nMapCount
  // while loading. Whoever pushes to one must push to the other and raise the count.
  std::vector<void*> load;                                 // index -> loaded object or class
  std::vector<char> loadIsClass;                           // which indexes hold classes
  std::unordered_map<const CRuntimeClass*, UINT> schemas;  // loaded class -> stored schema
  int depth = 0;                                           // objects being loaded inside each other
  ULONGLONG made = 0;                                      // charged by readers (ZkCharge)
};

namespace {
const UINT kChunk = 64 * 1024;
// Objects loaded inside one another; a stored graph never nests this deep,
// a hostile one would otherwise exhaust the stack.
const int kMaxObjectDepth = 2000;
// What the readers of one archive may make beyond what its bytes hold
// (ZkCharge). Fixed: a larger file brings no larger allowance, so such
// items never grow with the file.
const ULONGLONG kAllowance = 1 << 16;
}

// Needs a file. A buffer handed in is used only when it has at least 128 bytes; otherwise the
// archive makes its own, of 128 bytes or more, which the destructor frees.
CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pDocument(NULL),
      m_nMode(nMode),
      m_bUserBuf(FALSE),
      m_nBufSize(nBufSize < 128 ? 128 : nBufSize),
      m_pFile(pFile),
      m_lpBufCur(NULL),
      m_lpBufMax(NULL),
      m_lpBufStart(NULL),
      m_nObjectSchema((UINT)-1),
      m_nMapCount(1),
      m_pMaps(new ZkMaps) {
  if (pFile == NULL) AfxThrowInvalidArgException();
  m_strFileName = pFile->GetFilePath();
  if (lpBuf != NULL && nBufSize >= 128) {
    m_lpBufStart = (BYTE*)lpBuf;
    m_bUserBuf = TRUE;
  } else {
    m_lpBufStart = new BYTE[m_nBufSize];
  }
  m_lpBufCur = m_lpBufStart;
  // Loading starts with an empty window, so the first read fills the buffer; storing starts with
  // the whole buffer as room.
  m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
  m_pMaps->load.push_back(NULL);  // index 0 is the null tag
  m_pMaps->loadIsClass.push_back(0);
}

// An exception must not leave a destructor, so a failed last flush is swallowed here. Code that
// has to know whether the data reached the file calls Close itself.
CArchive::~CArchive() {
  if (m_pFile != NULL && !(m_nMode & bNoFlushOnDelete)) {
    try {
      Close();
    } catch (CException* e) {
      e->Delete();
    }
  }
  if (!m_bUserBuf) delete[] m_lpBufStart;
  delete m_pMaps;
}

// Works once per object: the value is reset as it is handed out, so a second call gets (UINT)-1.
UINT CArchive::GetObjectSchema() {
  UINT n = m_nObjectSchema;
  m_nObjectSchema = (UINT)-1;
  return n;
}

// --- buffer -----------------------------------------------------------------------
void CArchive::ZkFillBuffer(UINT nNeeded) {
  // nNeeded counts the bytes wanted beyond those still unread. At the end of the file, or with the
  // buffer full, this returns with fewer and does not throw, so callers look at the window again.
  if (m_pFile == NULL) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName.GetString());
  size_t unread = (size_t)(m_lpBufMax - m_lpBufCur);
  // The unread tail moves to the front to make room behind it. With 3 bytes unread and 5 more
  // needed the target is 8, but each Read asks for all the room there is, which is the read-ahead.
  if (unread > 0 && m_lpBufCur != m_lpBufStart) std::memmove(m_lpBufStart, m_lpBufCur, unread);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + unread;
  size_t target = unread + nNeeded;
  while ((size_t)(m_lpBufMax - m_lpBufStart) < target) {
    UINT room = (UINT)(m_lpBufStart + m_nBufSize - m_lpBufMax);
    if (room == 0) break;
    UINT got = m_pFile->Read(m_lpBufMax, room);
    if (got == 0) break;
    m_lpBufMax += got;
  }
}

CArchive& CArchive::ZkPutSlow(const void* p, UINT n) {
  Write(p, n);
  return *this;
}

// All or nothing: when the file ends too early it throws before the cursor moves. The value has to
// fit the buffer, since a fill stops when the buffer is full; 128 bytes is the least that is
// there.
CArchive& CArchive::ZkGetSlow(void* p, UINT n) {
  if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName.GetString());
  if ((UINT)(m_lpBufMax - m_lpBufCur) < n) {
    ZkFillBuffer(n - (UINT)(m_lpBufMax - m_lpBufCur));
    if ((UINT)(m_lpBufMax - m_lpBufCur) < n)
      AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName.GetString());
  }
  std::memcpy(p, m_lpBufCur, n);
  m_lpBufCur += n;
  return *this;
}

// Returns fewer bytes than asked for at the end of the file; EnsureRead turns that into an
// exception.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
  if (nMax == 0) return 0;
  if (lpBuf == NULL) AfxThrowInvalidArgException();
  if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName.GetString());
  BYTE* out = (BYTE*)lpBuf;
  UINT total = 0;
  UINT inBuf = (UINT)(m_lpBufMax - m_lpBufCur);
  UINT n = inBuf < nMax ? inBuf : nMax;
  std::memcpy(out, m_lpBufCur, n);
  m_lpBufCur += n;
  total += n;
  while (total < nMax) {
    UINT want = nMax - total;
    // The buffer has been drained by now, so a remainder of a buffer's size or more goes straight
    // to the caller's memory without upsetting the order of the bytes.
    if (want >= (UINT)m_nBufSize) {
      if (m_pFile == NULL) break;
      UINT got = m_pFile->Read(out + total, want);
      if (got == 0) break;
      total += got;
    } else {
      ZkFillBuffer(want);
      UINT avail = (UINT)(m_lpBufMax - m_lpBufCur);
      if (avail == 0) break;
      UINT take = avail < want ? avail : want;
      std::memcpy(out + total, m_lpBufCur, take);
      m_lpBufCur += take;
      total += take;
    }
  }
  return total;
}

// On a short read the bytes that did arrive are already copied and consumed when this throws.
void CArchive::EnsureRead(void* lpBuf, UINT nCount) {
  if (Read(lpBuf, nCount) != nCount)
    AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName.GetString());
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
  if (nMax == 0) return;
  if (lpBuf == NULL) AfxThrowInvalidArgException();
  if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName.GetString());
  if (m_pFile == NULL) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName.GetString());
  const BYTE* in = (const BYTE*)lpBuf;
  UINT room = (UINT)(m_lpBufMax - m_lpBufCur);
  if (nMax <= room) {
    std::memcpy(m_lpBufCur, in, nMax);
    m_lpBufCur += nMax;
    return;
  }
  // Tops up the buffer, flushes it, then deals with the rest, which keeps the bytes in order. With
  // a 4096-byte buffer, 10 bytes of room and 5000 to write: 10 are copied, 4096 flushed, and the
  // remaining 4990 go directly to the file.
  std::memcpy(m_lpBufCur, in, room);
  m_lpBufCur += room;
  in += room;
  nMax -= room;
  Flush();
  if (nMax >= (UINT)m_nBufSize) {
    m_pFile->Write(in, nMax);
  } else {
    std::memcpy(m_lpBufCur, in, nMax);
    m_lpBufCur += nMax;
  }
}

void CArchive::Flush() {
  if (m_pFile == NULL) return;
  if (IsStoring()) {
    if (m_lpBufCur != m_lpBufStart) m_pFile->Write(m_lpBufStart, (UINT)(m_lpBufCur - m_lpBufStart));
    m_lpBufCur = m_lpBufStart;
  } else {
    // Give back what was read ahead, so the file stands after the last byte used.
    if (m_lpBufMax != m_lpBufCur) m_pFile->Seek(-(LONGLONG)(m_lpBufMax - m_lpBufCur), CFile::current);
    // Both ends return to the start, so the next read fetches afresh from the position just
    // restored.
    m_lpBufCur = m_lpBufMax = m_lpBufStart;
  }
}

// Lets go of the file without closing it; the CFile stays with its owner. Writing after this
// throws.
void CArchive::Close() {
  if (m_pFile != NULL) Flush();
  m_pFile = NULL;
}

// Drops the file without a flush: buffered output is lost, and the destructor then finds nothing
// to close.
void CArchive::Abort() { m_pFile = NULL; }

// The file position stands after what was read ahead, so the buffered part is added back: length
// 1000, position 600 and 100 bytes unread make 500.
ULONGLONG CArchive::ZkBytesLeft() {
  ULONGLONG buffered = IsLoading() ? (ULONGLONG)(m_lpBufMax - m_lpBufCur) : 0;
  if (m_pFile == NULL) return buffered;
  try {
    ULONGLONG len = m_pFile->GetLength();
    ULONGLONG pos = m_pFile->GetPosition();
    return buffered + (len > pos ? len - pos : 0);
  } catch (CException* e) {
    e->Delete();
    // A file that cannot tell its length counts as endless: the checks pass and the read itself
    // finds the end.
    return ~0ULL;
  }
}

void CArchive::ZkCheckAvailable(ULONGLONG nBytes) {
  if (nBytes == 0) return;
  // Answers from the buffer first, which spares asking the file for its length at every small
  // item.
  if ((ULONGLONG)(m_lpBufMax - m_lpBufCur) >= nBytes) return;
  if (nBytes > ZkBytesLeft()) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName.GetString());
}

void CArchive::ZkCharge(ULONGLONG nItems) {
  ZkMaps& m = *m_pMaps;
  // Subtracting keeps a huge nItems from wrapping the sum, and made never exceeds the allowance.
  // With 65000 charged, 536 more still pass and 537 throw. The charge lasts for the archive's
  // life.
  if (nItems > kAllowance - m.made)
    AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName.GetString());
  m.made += nItems;
}

void CArchive::ZkCheckCount(ULONGLONG nCount, ULONGLONG nMinBytes) {
  if (nCount == 0) return;
  if (nMinBytes == 0) nMinBytes = 1;
  // Divides instead of multiplying, so a huge count cannot overflow. With 100 bytes left and 8
  // bytes an item, 12 items pass and 13 throw.
  if (nCount > ZkBytesLeft() / nMinBytes)
    AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName.GetString());
}

void CArchive::ZkReadFinite(double& d) {
  // Read into a local first, so d keeps its old value when the number is infinite or not a number.
  double v;
  *this >> v;
  if (!std::isfinite(v)) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName.GetString());
  d = v;
}

// --- counts -------------------------------------------------------------------------
void CArchive::WriteCount(DWORD_PTR dwCount) {
  // Each width gives up its highest value as the sign that a wider one follows. So 65534 takes 2
  // bytes, while 65535 is written as 0xFFFF and then a DWORD, 6 bytes in all.
  if (dwCount < 0xFFFF) {
    *this << (WORD)dwCount;
  } else {
    *this << (WORD)0xFFFF;
    if (dwCount < 0xFFFFFFFF) {
      *this << (DWORD)dwCount;
    } else {
      *this << (DWORD)0xFFFFFFFF;
      *this << (ULONGLONG)dwCount;
    }
  }
}

// Takes the number as the file gives it; a caller that allocates by it checks it first, as
// ZkCheckCount does.
DWORD_PTR CArchive::ReadCount() {
  WORD wCount;
  *this >> wCount;
  if (wCount != 0xFFFF) return wCount;
  DWORD dwCount;
  *this >> dwCount;
  if (dwCount != 0xFFFFFFFF) return dwCount;
  ULONGLONG qwCount;
  *this >> qwCount;
  return (DWORD_PTR)qwCount;
}

// --- strings ------------------------------------------------------------------------
void CArchive::ZkWriteStringLength(CArchive& ar, ULONGLONG nLength, BOOL bUnicode) {
  // Wide text is announced by a byte 0xFF and the word 0xFFFE, after which the length starts anew
  // with its own byte. Five wide characters give FF FE FF 05.
  if (bUnicode) {
    ar << (BYTE)0xFF;
    ar << (WORD)0xFFFE;
  }
  if (nLength < 0xFF) {
    ar << (BYTE)nLength;
  } else if (nLength < 0xFFFE) {
    ar << (BYTE)0xFF;
    ar << (WORD)nLength;
  } else if (nLength < 0xFFFFFFFF) {
    // Length 0xFFFE itself lands here too, as that word would be read back as the mark of wide
    // text.
    ar << (BYTE)0xFF;
    ar << (WORD)0xFFFF;
    ar << (DWORD)nLength;
  } else {
    ar << (BYTE)0xFF;
    ar << (WORD)0xFFFF;
    ar << (DWORD)0xFFFFFFFF;
    ar << (ULONGLONG)nLength;
  }
}

ULONGLONG CArchive::ZkReadStringLength(CArchive& ar, int& nCharSize) {
  nCharSize = 1;
  BYTE bLength;
  ar >> bLength;
  if (bLength < 0xFF) return bLength;
  WORD wLength;
  ar >> wLength;
  // Only the first word can be the mark. After it the length is read from its first byte again,
  // and there 0xFFFE would count as a plain length.
  if (wLength == 0xFFFE) {
    nCharSize = 2;
    ar >> bLength;
    if (bLength < 0xFF) return bLength;
    ar >> wLength;
  }
  if (wLength < 0xFFFF) return wLength;
  DWORD dwLength;
  ar >> dwLength;
  if (dwLength < 0xFFFFFFFF) return dwLength;
  ULONGLONG qwLength;
  ar >> qwLength;
  return qwLength;
}

namespace {

// Splits characters beyond 0xFFFF into surrogate pairs, so the result may be longer than n.
// 0x1F600 less 0x10000 is 0xF600, giving D83D and DE00. A lone surrogate passes unchanged; values
// above 0x10FFFF become 0xFFFD.
std::u16string ToUtf16(const wchar_t* p, int n) {
  std::u16string out;
  out.reserve((size_t)n);
  for (int i = 0; i < n; i++) {
    uint32_t c = (uint32_t)p[i];
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      out.push_back((char16_t)(0xD800 + (c >> 10)));
      out.push_back((char16_t)(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back((char16_t)(c > 0x10FFFF ? 0xFFFD : c));
    }
  }
  return out;
}

std::wstring FromUtf16(const std::u16string& s) {
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); i++) {
    char16_t c = s[i];
    // Joins only a high surrogate directly followed by a low one. A stray half is kept as it
    // stands, so it survives being loaded and stored again.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      out.push_back((wchar_t)(0x10000 + (((uint32_t)c - 0xD800) << 10) + ((uint32_t)s[i + 1] - 0xDC00)));
      i++;
    } else {
      out.push_back((wchar_t)c);
    }
  }
  return out;
}

// Reads nLength characters of nCharSize bytes, never allocating more than
// the source holds.
void ReadRawText(CArchive& ar, ULONGLONG nLength, int nCharSize, std::string* narrow, std::u16string* wide) {
  // String lengths are ints, so anything longer is refused; the limit also keeps the product below
  // from overflowing.
  if (nLength > 0x7FFFFFFF) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName.GetString());
  ar.ZkCheckAvailable(nLength * (ULONGLONG)nCharSize);
  ULONGLONG done = 0;
  // The text grows only as bytes arrive. That matters when the file's length is unknown and the
  // check above lets a false length through.
  std::vector<BYTE> chunk;
  while (done < nLength) {
    UINT n = (UINT)((nLength - done) < kChunk ? (nLength - done) : kChunk);
    chunk.resize((size_t)n * nCharSize);
    ar.EnsureRead(chunk.data(), (UINT)chunk.size());
    if (nCharSize == 1) {
      narrow->append((const char*)chunk.data(), n);
    } else {
      // Puts the low byte first whatever the machine's own byte order; the storing operator splits
      // its units the same way.
      for (UINT i = 0; i < n; i++) wide->push_back((char16_t)(chunk[2 * i] | (chunk[2 * i + 1] << 8)));
    }
    done += n;
  }
}

}  // namespace

CArchive& AFXAPI operator<<(CArchive& ar, const CStringW& str) {
  // The stored length counts UTF-16 units, so the conversion has to come before the length is
  // written.
  std::u16string units = ToUtf16(str.GetString(), str.GetLength());
  CArchive::ZkWriteStringLength(ar, units.size(), TRUE);
  std::vector<BYTE> bytes(units.size() * 2);
  for (size_t i = 0; i < units.size(); i++) {
    bytes[2 * i] = (BYTE)(units[i] & 0xFF);
    bytes[2 * i + 1] = (BYTE)(units[i] >> 8);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    size_t n = bytes.size() - done;
    // Write takes a UINT, and the bytes of a very long string may exceed that, so they go in
    // pieces of at most 1 GB.
    if (n > 0x40000000) n = 0x40000000;
    ar.Write(bytes.data() + done, (UINT)n);
    done += n;
  }
  return ar;
}

CArchive& AFXAPI operator<<(CArchive& ar, const CStringA& str) {
  CArchive::ZkWriteStringLength(ar, (ULONGLONG)str.GetLength(), FALSE);
  ar.Write(str.GetString(), (UINT)str.GetLength());
  return ar;
}

CArchive& AFXAPI operator>>(CArchive& ar, CStringW& str) {
  int nCharSize;
  ULONGLONG nLength = CArchive::ZkReadStringLength(ar, nCharSize);
  std::string narrow;
  std::u16string wide;
  ReadRawText(ar, nLength, nCharSize, &narrow, &wide);
  // Either kind of stored text loads into either string class: narrow text is converted here, and
  // the CStringA operator converts wide text the other way.
  std::wstring w = nCharSize == 1 ? ZkFromAnsi(narrow) : FromUtf16(wide);
  str = CStringW(w.data(), (int)w.size());
  return ar;
}

CArchive& AFXAPI operator>>(CArchive& ar, CStringA& str) {
  int nCharSize;
  ULONGLONG nLength = CArchive::ZkReadStringLength(ar, nCharSize);
  std::string narrow;
  std::u16string wide;
  ReadRawText(ar, nLength, nCharSize, &narrow, &wide);
  if (nCharSize == 2) narrow = ZkToAnsi(FromUtf16(wide));
  str = CStringA(narrow.data(), (int)narrow.size());
  return ar;
}

// A null pointer is stored as an empty string and cannot be told from one when loaded.
CArchive& CArchive::operator<<(const wchar_t* psz) { return *this << CStringW(psz ? psz : L""); }
CArchive& CArchive::operator<<(const char* psz) { return *this << CStringA(psz ? psz : ""); }

// Writes bare UTF-16 units, with neither length nor terminator. The caller supplies the line end
// by which ReadString finds where the text stops.
void CArchive::WriteString(LPCTSTR lpsz) {
  if (lpsz == NULL) AfxThrowInvalidArgException();
  std::u16string units = ToUtf16(lpsz, (int)wcslen(lpsz));
  for (char16_t u : units) *this << (WORD)u;
}

LPTSTR CArchive::ReadString(LPTSTR lpsz, UINT nMax) {
  if (lpsz == NULL || nMax == 0) AfxThrowInvalidArgException();
  UINT nRead = 0;
  bool any = false;
  try {
    // nMax includes the terminator, so at most nMax - 1 characters are stored and a longer line
    // continues at the next call.
    while (nRead + 1 < nMax) {
      WORD w;
      *this >> w;
      any = true;
      if (w == L'\n') {
        lpsz[nRead++] = L'\n';
        break;
      }
      if (w == L'\r') {
        // CR LF or a lone CR ends the line; a character after a lone CR stays.
        WORD w2;
        try {
          *this >> w2;
          // Puts the unit back by stepping over its 2 bytes, which still lie in the buffer just
          // before the cursor.
          if (w2 != L'\n') m_lpBufCur -= 2;
        } catch (CArchiveException* e) {
          if (e->m_cause != CArchiveException::endOfFile) throw;
          e->Delete();
        }
        lpsz[nRead++] = L'\n';
        break;
      }
      if (w >= 0xD800 && w <= 0xDBFF) {
        WORD w2;
        *this >> w2;
        if (w2 >= 0xDC00 && w2 <= 0xDFFF) {
          // A surrogate pair becomes one character and takes one place in lpsz.
          lpsz[nRead++] = (wchar_t)(0x10000 + ((w - 0xD800) << 10) + (w2 - 0xDC00));
          continue;
        }
        m_lpBufCur -= 2;
      }
      lpsz[nRead++] = (wchar_t)w;
    }
  } catch (CArchiveException* e) {
    if (e->m_cause != CArchiveException::endOfFile) throw;
    e->Delete();
    // NULL means that not even one unit was left. A blank line gives "\n" instead, so a reading
    // loop does not stop at it.
    if (!any) return NULL;
  }
  lpsz[nRead] = L'\0';
  return lpsz;
}

BOOL CArchive::ReadString(CString& rString) {
  rString.Empty();
  wchar_t buf[129];
  bool gotAny = false;
  for (;;) {
    // Lines come in pieces of up to 128 characters. A line of exactly 128 fills the first piece,
    // and the second holds only the "\n", which is cut off.
    if (ReadString(buf, 129) == NULL) break;
    gotAny = true;
    size_t n = wcslen(buf);
    if (n > 0 && buf[n - 1] == L'\n') {
      buf[n - 1] = L'\0';
      rString += buf;
      return TRUE;
    }
    rString += buf;
    // A short piece without a line end is the last text of the file; it still answers TRUE.
    if (n < 128) break;
  }
  return gotAny ? TRUE : FALSE;
}

// --- objects and classes -------------------------------------------------------------
UINT_PTR CArchive::ZkLoadMark() const { return m_pMaps->load.size(); }

CObject* CArchive::ZkLoadedAt(UINT_PTR slot) const {
  if (slot >= m_pMaps->load.size() || m_pMaps->loadIsClass[slot]) return NULL;
  return (CObject*)m_pMaps->load[slot];
}

void CArchive::ZkForgetLoaded(UINT_PTR slot) {
  // The slot is emptied, not removed, so later indexes keep their meaning; a later reference to
  // this object then loads as NULL.
  if (slot < m_pMaps->load.size() && !m_pMaps->loadIsClass[slot]) m_pMaps->load[slot] = NULL;
}

void CArchive::ZkCheckCount() {
  if (m_nMapCount >= nMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName.GetString());
}

// Both are accepted and ignored: the maps grow as needed.
void CArchive::SetStoreParams(UINT, UINT) {}
void CArchive::SetLoadParams(UINT) {}

// Gives an object an index without writing it, for objects that exist before their contents are
// read. Both directions must map the same objects at the same points, or every later index shifts.
// Storing skips an object it already knows; loading adds an entry at each call.
void CArchive::MapObject(const CObject* pOb) {
  if (pOb == NULL) return;
  if (IsStoring()) {
    if (m_pMaps->store.count(pOb) == 0) {
      ZkCheckCount();
      m_pMaps->store[pOb] = m_nMapCount++;
    }
  } else {
    ZkCheckCount();
    m_pMaps->load.push_back((void*)pOb);
    m_pMaps->loadIsClass.push_back(0);
    m_nMapCount++;
  }
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
  if (pClassRef == NULL) AfxThrowInvalidArgException();
  if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName.GetString());
  if (pClassRef->m_wSchema == 0xFFFF) AfxThrowNotSupportedException();  // not DECLARE_SERIAL
  auto it = m_pMaps->store.find(pClassRef);
  if (it != m_pMaps->store.end()) {
    // A known class is one word, its index with the class bit: class 1 is written as 0x8001.
    // Indexes from wBigObjectTag on do not fit and follow as a DWORD.
    DWORD nClassIndex = it->second;
    if (nClassIndex < wBigObjectTag) {
      *this << (WORD)(wClassTag | nClassIndex);
    } else {
      *this << wBigObjectTag;
      *this << (DWORD)(dwBigClassTag | nClassIndex);
    }
  } else {
    *this << wNewClassTag;
    pClassRef->Store(*this);
    ZkCheckCount();
    // The class takes its index after its description is written and before its object takes one,
    // as ReadClass and ReadObject do.
    m_pMaps->store[pClassRef] = m_nMapCount++;
  }
}

void CArchive::WriteObject(const CObject* pOb) {
  if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName.GetString());
  if (pOb == NULL) {
    *this << wNullTag;
    return;
  }
  auto it = m_pMaps->store.find(pOb);
  if (it != m_pMaps->store.end()) {
    DWORD nObIndex = it->second;
    if (nObIndex < wBigObjectTag) {
      *this << (WORD)nObIndex;
    } else {
      *this << wBigObjectTag;
      *this << (DWORD)nObIndex;
    }
    return;
  }
  WriteClass(pOb->GetRuntimeClass());
  ZkCheckCount();
  // Registered before its contents are written, so an object that leads back to itself writes an
  // index instead of recursing without end. The first object of the first class gets 2, the class
  // having 1; a second object of that class writes 0x8001 and gets 3.
  m_pMaps->store[pOb] = m_nMapCount++;
  const_cast<CObject*>(pOb)->Serialize(*this);
}

// Has two outcomes: a class, or NULL with *pObTag set when the tag names a loaded object or null.
// A caller that passes no pObTag accepts only a class.
CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag) {
  if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName.GetString());
  if (pClassRefRequested != NULL && pClassRefRequested->m_wSchema == 0xFFFF) AfxThrowNotSupportedException();

  WORD wTag;
  DWORD obTag;
  *this >> wTag;
  // Brings both tag widths to one form with the class bit on top: 0x8001 becomes 0x80000001, and
  // 0x0002 stays object 2.
  if (wTag == wBigObjectTag)
    *this >> obTag;
  else
    obTag = ((DWORD)(wTag & wClassTag) << 16) | (wTag & ~wClassTag);

  if (!(obTag & dwBigClassTag)) {
    if (pObTag == NULL) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName.GetString());
    *pObTag = obTag;
    return NULL;
  }

  CRuntimeClass* pClassRef;
  UINT nSchema;
  if (wTag == wNewClassTag) {
    pClassRef = CRuntimeClass::Load(*this, &nSchema);
    if (pClassRef == NULL) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName.GetString());
    // A differing schema is let through only for a class marked VERSIONABLE_SCHEMA, whose
    // Serialize can ask GetObjectSchema which layout it is reading.
    if ((pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA) != nSchema && !(pClassRef->m_wSchema & VERSIONABLE_SCHEMA))
      AfxThrowArchiveException(CArchiveException::badSchema, m_strFileName.GetString());
    ZkCheckCount();
    m_pMaps->load.push_back(pClassRef);
    m_pMaps->loadIsClass.push_back(1);
    m_nMapCount++;
    // Kept because later objects of this class carry only its index, not the schema.
    m_pMaps->schemas[pClassRef] = nSchema;
  } else {
    DWORD nClassIndex = obTag & ~dwBigClassTag;
    // Refuses null, an index not yet given out, and an index that belongs to an object, which the
    // cast below would misread as a class.
    if (nClassIndex == 0 || nClassIndex >= m_pMaps->load.size() || !m_pMaps->loadIsClass[nClassIndex])
      AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName.GetString());
    pClassRef = (CRuntimeClass*)m_pMaps->load[nClassIndex];
    auto it = m_pMaps->schemas.find(pClassRef);
    nSchema = it != m_pMaps->schemas.end() ? it->second : pClassRef->m_wSchema;
  }

  if (pClassRefRequested != NULL && !pClassRef->IsDerivedFrom(pClassRefRequested))
    AfxThrowArchiveException(CArchiveException::badClass, m_strFileName.GetString());

  // ReadObject takes the schema through pSchema and sets it around Serialize; other callers find
  // it through GetObjectSchema.
  if (pSchema != NULL)
    *pSchema = nSchema;
  else
    m_nObjectSchema = nSchema;
  if (pObTag != NULL) *pObTag = obTag;
  return pClassRef;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef) {
  if (IsStoring())
    WriteClass(pClassRef);
  else
    ReadClass(pClassRef);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
  if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName.GetString());
  UINT nSchema = 0;
  DWORD obTag = 0;
  CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);
  if (pClassRef == NULL) {
    // A reference to something already loaded. The null tag is index 0, whose entry is NULL, so it
    // needs no case of its own.
    if (obTag >= m_pMaps->load.size() || m_pMaps->loadIsClass[obTag])
      AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName.GetString());
    CObject* pOb = (CObject*)m_pMaps->load[obTag];
    if (pOb != NULL && pClassRefRequested != NULL && !pOb->IsKindOf(pClassRefRequested))
      AfxThrowArchiveException(CArchiveException::badClass, m_strFileName.GetString());
    return pOb;
  }
  // Counts nesting only: objects read one after another do not add up, as the depth falls again
  // after each.
  if (m_pMaps->depth >= kMaxObjectDepth)
    AfxThrowArchiveException(CArchiveException::genericException, m_strFileName.GetString());
  CObject* pOb = pClassRef->CreateObject();
  if (pOb == NULL) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName.GetString());
  ZkCheckCount();
  size_t slot = m_pMaps->load.size();
  // Entered before Serialize runs, so references back to this object from its own contents
  // resolve, and the indexes match those WriteObject gave.
  m_pMaps->load.push_back(pOb);
  m_pMaps->loadIsClass.push_back(0);
  m_nMapCount++;
  // Objects read inside this one set their own schema, so the outer value is restored on both ways
  // out.
  UINT nSchemaSave = m_nObjectSchema;
  m_nObjectSchema = nSchema;
  m_pMaps->depth++;
  try {
    pOb->Serialize(*this);
  } catch (...) {
    // Nobody holds the half-read object yet: free it (MFC would leak it).
    m_pMaps->depth--;
    m_nObjectSchema = nSchemaSave;
    // Cleared before the delete, so that a later reference yields NULL and not a freed object.
    m_pMaps->load[slot] = NULL;
    delete pOb;
    throw;
  }
  m_pMaps->depth--;
  m_nObjectSchema = nSchemaSave;
  return pOb;
}

// --- geometry -----------------------------------------------------------------------
CArchive& AFXAPI operator<<(CArchive& ar, SIZE size) { return ar << (LONG)size.cx << (LONG)size.cy; }
CArchive& AFXAPI operator<<(CArchive& ar, POINT point) { return ar << (LONG)point.x << (LONG)point.y; }
// Goes out as four LONGs, left, top, right, bottom, without a tag or length; the reader has to
// know what comes next.
CArchive& AFXAPI operator<<(CArchive& ar, const RECT& rect) {
  return ar << (LONG)rect.left << (LONG)rect.top << (LONG)rect.right << (LONG)rect.bottom;
}
// Reads straight into the members, so when the file ends midway the first may already be changed.
CArchive& AFXAPI operator>>(CArchive& ar, SIZE& size) { return ar >> size.cx >> size.cy; }
CArchive& AFXAPI operator>>(CArchive& ar, POINT& point) { return ar >> point.x >> point.y; }
CArchive& AFXAPI operator>>(CArchive& ar, RECT& rect) { return ar >> rect.left >> rect.top >> rect.right >> rect.bottom; }
