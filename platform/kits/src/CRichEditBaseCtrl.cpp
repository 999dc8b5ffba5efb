// RTF in and out of the rich edit kit as whole texts and files.
#include "CRichEditBaseCtrl.h"

#include <afx.h>

#include <string>

#include "CRulerRichEdit.h"

// Moves whole RTF texts between a rich edit control and strings, byte arrays or files. Loading
// checks for the RTF header and then feeds the bytes to the control through ReadBytes; saving
// collects them through WriteBytes. A process-wide transform can be set, which is applied only to
// RTF given as a byte array. CRulerRichEdit adds link detection and access to the paragraph
// settings a ruler needs.
IMPLEMENT_DYNAMIC(CRichEditBaseCtrl, CRichEditCtrl)
IMPLEMENT_DYNAMIC(CRulerRichEdit, CRichEditBaseCtrl)

namespace {

// A read position in a string it does not own; the string must outlive the StreamIn call.
struct InBytes {
  const std::string* data;
  size_t off;
};

// Called until it delivers zero bytes. If the control asks for 4096 at a time, 10000 bytes go out
// as 4096, 4096, 1808 and then 0, which ends the stream.
DWORD CALLBACK ReadBytes(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* done) {
  InBytes* in = (InBytes*)cookie;
  size_t n = std::min<size_t>((size_t)cb, in->data->size() - in->off);
  memcpy(buf, in->data->data() + in->off, n);
  in->off += n;
  *done = (LONG)n;
  return 0;
}

DWORD CALLBACK WriteBytes(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* done) {
  ((std::string*)cookie)->append((const char*)buf, (size_t)cb);
  *done = cb;
  return 0;
}

// StreamIn finishes before it returns, so the cursor can be a local. The control leaves a failure
// in es.dwError.
bool StreamInBytes(CRichEditCtrl& re, int nFormat, const std::string& bytes) {
  InBytes in{&bytes, 0};
  EDITSTREAM es{(DWORD_PTR)&in, 0, ReadBytes};
  re.StreamIn(nFormat, es);
  return es.dwError == 0;
}

std::string StreamOutBytes(CRichEditCtrl& re, int nFormat) {
  std::string out;
  EDITSTREAM es{(DWORD_PTR)&out, 0, WriteBytes};
  re.StreamOut(nFormat, es);
  return out;
}

CRichEditBaseCtrl::BytesTransform g_bytesTransform = nullptr;

bool HasRtfHeader(const std::wstring& s) { return s.compare(0, 5, L"{\\rtf") == 0; }

bool ReadWholeFile(const CString& path, std::string& bytes) {
  CFile f;
  if (!f.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
  ULONGLONG len = f.GetLength();
  // The limit is 64 MB (67108864 bytes), checked before memory is reserved; it also keeps the cast
  // to UINT below exact.
  if (len > ((ULONGLONG)64 << 20)) return false;  // not a document
  bytes.resize((size_t)len);
  UINT got = len ? f.Read(&bytes[0], (UINT)len) : 0;
  // A short read leaves only the bytes that really arrived.
  bytes.resize(got);
  return true;
}

}  // namespace

BOOL CRichEditBaseCtrl::LoadRTF(CString strPath) {
  std::string bytes;
  if (!ReadWholeFile(strPath, bytes)) {
    AfxMessageBox(L"无法读取文件：" + strPath, MB_ICONERROR);
    return FALSE;
  }
  // The header is tested first, so a file of another kind never reaches the control and its text
  // stays.
  if (bytes.compare(0, 5, "{\\rtf") != 0 || !StreamInBytes(*this, SF_RTF, bytes)) {
    AfxMessageBox(L"不是有效的 RTF 文件：" + strPath, MB_ICONERROR);
    return FALSE;
  }
  return TRUE;
}

void CRichEditBaseCtrl::SetBytesTransform(BytesTransform pfn) { g_bytesTransform = pfn; }

void CRichEditBaseCtrl::LoadRTF(CByteArray& bytes) {
  std::string data(bytes.GetData() ? (const char*)bytes.GetData() : "", (size_t)bytes.GetSize());
  // Works on the copy, in place and at the same length, before the header test; the caller's array
  // is not changed.
  if (g_bytesTransform && !data.empty()) g_bytesTransform((BYTE*)&data[0], data.size());
  if (data.compare(0, 5, "{\\rtf") != 0 || !StreamInBytes(*this, SF_RTF, data))
    AfxMessageBox(L"不是有效的 RTF 文本。", MB_ICONERROR);
}

BOOL CRichEditBaseCtrl::WriteRTF(CString strPath) {
  std::string bytes = StreamOutBytes(*this, SF_RTF);
  if (!ZkSaveFile(std::wstring((LPCTSTR)strPath), bytes.data(), bytes.size())) {
    AfxMessageBox(L"无法保存文件：" + strPath, MB_ICONERROR);
    return FALSE;
  }
  return TRUE;
}

void CRichEditBaseCtrl::SetRTF(CString strText) {
  std::wstring s((LPCTSTR)strText);
  if (HasRtfHeader(s) && StreamInBytes(*this, SF_RTF, ZkToAnsi(s))) return;
  // plain text (or markup that does not parse): shown as it stands
  std::string bytes;
  bytes.reserve(s.size() * 2);
  // SF_UNICODE expects UTF-16 with the low byte first: 0x4E2D is written as 2D 4E.
  for (wchar_t c : s) {
    bytes += (char)(c & 0xFF);
    bytes += (char)((c >> 8) & 0xFF);
  }
  StreamInBytes(*this, SF_TEXT | SF_UNICODE, bytes);
}

CString CRichEditBaseCtrl::GetRTF(BOOL bPlainText) {
  if (bPlainText) {
    CString s;
    GetWindowText(s);
    return s;
  }
  return CString(ZkFromAnsi(StreamOutBytes(*this, SF_RTF)).c_str());
}

BOOL CRulerRichEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CRichEditBaseCtrl::Create(dwStyle, rect, pParentWnd, nID)) return FALSE;
  SetAutoURLDetect(TRUE);
  // Without ENM_LINK the parent would get no EN_LINK messages for the detected addresses. The mask
  // is extended, so events already asked for remain.
  SetEventMask(GetEventMask() | ENM_LINK);
  return TRUE;
}

PARAFORMAT CRulerRichEdit::GetRulerFormat() const {
  PARAFORMAT pf{};
  pf.cbSize = sizeof pf;
  pf.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS;
  GetParaFormat(pf);
  return pf;
}

// Corrects the caller's structure in place, holding the tab count within the fixed tab array. The
// caller's dwMask decides which settings are applied.
BOOL CRulerRichEdit::SetRulerFormat(PARAFORMAT& pf) {
  pf.cbSize = sizeof pf;
  if (pf.cTabCount < 0) pf.cTabCount = 0;
  if (pf.cTabCount > MAX_TAB_STOPS) pf.cTabCount = MAX_TAB_STOPS;
  return SetParaFormat(pf);
}
