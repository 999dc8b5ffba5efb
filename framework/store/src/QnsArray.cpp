// The store catalogue: entry lines, archive and list-file forms, version
// texts, the remote and local store lists and the store folders.
#include "QnsArray.h"

#include <fstream>

#include <BillRecord.h>
#include <DataFile.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <wininet.h>
#include <zkwin.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace qns_array {

// The remote list is read whole, but never more than this.
const size_t kMaxListBytes = 1024 * 1024;

// Parts that a version text lacks stay 0, so "2024-3-5" counts as midnight of that day and a text
// that is no date counts as all zeros.
struct VersionParts {
  long long v[5] = {0, 0, 0, 0, 0};  // year, month, day, hour, minute
};

// swscanf stops at the first place the text leaves the pattern, and the parts after it keep their
// 0. "2024-03-05 8:30" gives 2024, 3, 5, 8, 30: leading zeros make no difference.
VersionParts ScanVersion(const CString& text) {
  VersionParts p;
  int f[5] = {0, 0, 0, 0, 0};
  swscanf(text, L"%d-%d-%d %d:%d", &f[0], &f[1], &f[2], &f[3], &f[4]);
  for (int i = 0; i < 5; i++) p.v[i] = f[i];
  return p;
}

// A folder below the store folder, made on each call and returned with a closing backslash, so
// callers can append a file name at once. CreateDirectoryW makes one level only, so the store
// folder itself must exist; the call's result is not looked at, and an existing folder is the
// usual case.
CString Folder(const CString& name) {
  CString path = STDGlobeInfo()->GetQnStore();
  if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\' && path[path.GetLength() - 1] != L'/') path += L"\\";
  path += name;
  CreateDirectoryW(path, NULL);
  return path + L"\\";
}

// Empty pieces are kept, so a field's position never shifts: "a||b" gives "a", "" and "b". There
// is always one piece more than separators, and an empty text gives one empty piece.
void Split(const CString& text, wchar_t sep, CStringArray& parts) {
  parts.RemoveAll();
  int start = 0;
  for (;;) {
    const int at = text.Find(sep, start);
    if (at < 0) {
      parts.Add(text.Mid(start));
      return;
    }
    parts.Add(text.Mid(start, at - start));
    start = at + 1;
  }
}

}  // namespace qns_array

// --- QnsItem -------------------------------------------------------------------

QnsItem::QnsItem() {}
QnsItem::QnsItem(CString id, CString name, CString version) : m_sID(id), m_sName(name), m_sVersion(version) {}
QnsItem::QnsItem(const QnsItem& other) { *this = other; }
QnsItem& QnsItem::operator=(const QnsItem& other) {
  if (this == &other) return *this;
  m_sID = other.m_sID;
  m_sName = other.m_sName;
  m_sVersion = other.m_sVersion;
  // MFC arrays have no assignment operator, so the file names need Copy. A field added to the
  // class must be added here too, as the copy constructor also runs through this operator.
  m_aFiles.Copy(other.m_aFiles);
  m_sSha256 = other.m_sSha256;
  return *this;
}
QnsItem::~QnsItem() {}

void QnsItem::Reset() {
  m_sID.Empty();
  m_sName.Empty();
  m_sVersion.Empty();
  m_aFiles.RemoveAll();
  m_sSha256.Empty();
}

// Reads id|name|version|file?file|sha256. The Reset first means that a short line leaves the later
// fields empty instead of keeping the previous entry's; pieces past the fifth are ignored.
void QnsItem::SetString(CString line) {
  Reset();
  CStringArray parts;
  qns_array::Split(line, L'|', parts);
  if (parts.GetSize() > 0) m_sID = parts[0];
  if (parts.GetSize() > 1) m_sName = parts[1];
  if (parts.GetSize() > 2) m_sVersion = parts[2];
  // An empty fourth piece still gives one empty file name here, so m_aFiles may hold an empty text
  // without naming a file.
  if (parts.GetSize() > 3) qns_array::Split(parts[3], L'?', m_aFiles);
  if (parts.GetSize() > 4) m_sSha256 = parts[4];
}

// Writes the first four fields in the order SetString reads them. m_sSha256 is not written, so an
// entry that went through a saved list comes back without it.
CString QnsItem::GetString() const {
  CString files;
  for (INT_PTR i = 0; i < m_aFiles.GetSize(); i++) {
    // Skipping empty names undoes the single empty one that SetString makes from an empty file
    // piece, so a line without files reads and writes the same.
    if (m_aFiles[i].IsEmpty()) continue;
    if (!files.IsEmpty()) files += L"?";
    files += m_aFiles[i];
  }
  CString line;
  line.Format(L"%s|%s|%s|%s", (LPCWSTR)m_sID, (LPCWSTR)m_sName, (LPCWSTR)m_sVersion, (LPCWSTR)files);
  return line;
}

// The version as part of a file or folder name, where Windows allows no colon: "2024-3-5 8:30"
// becomes "2024-3-5-8-30".
CString QnsItem::GetValidPathVer() const {
  CString v = m_sVersion;
  v.Replace(L' ', L'-');
  v.Replace(L':', L'-');
  return v;
}

// Versions are compared as text here, so "2024-3-5" and "2024-03-05" differ although
// CompareVersion finds them equal. The files and the checksum do not count.
bool QnsItem::operator==(const QnsItem& other) const {
  return m_sName == other.m_sName && m_sID == other.m_sID && m_sVersion == other.m_sVersion;
}

// The archive form has the name before the id, unlike the text line, and holds neither files nor
// checksum. The leading number is the format's version: any change to the fields needs a new one,
// since a reader accepts only 0 and otherwise returns 0 with the fields untouched.
int QnsItem::ESerialize(CArchive& ar) {
  int version = 0;
  if (ar.IsStoring()) {
    ar << version << m_sName << m_sID << m_sVersion;
    return 1;
  }
  ar >> version;
  if (version != 0) return 0;
  ar >> m_sName >> m_sID >> m_sVersion;
  return 1;
}

// --- QnsArray ------------------------------------------------------------------

QnsArray::QnsArray() {}
// The base is built empty and filled by the assignment, because CArray cannot be copy-constructed.
QnsArray::QnsArray(const QnsArray& other) : CArray<QnsItem, QnsItem&>() { *this = other; }
// Entries made from ids alone have an empty name and version until someone fills them in.
QnsArray::QnsArray(const CStringArray& ids) {
  for (INT_PTR i = 0; i < ids.GetSize(); i++) {
    QnsItem item(ids[i], L"", L"");
    Add(item);
  }
}
QnsArray& QnsArray::operator=(const QnsArray& other) {
  if (this == &other) return *this;
  Copy(other);
  m_sName = other.m_sName;
  return *this;
}
QnsArray::~QnsArray() {}

// The same entries in another order are not equal; the list's own m_sName is left out of the
// comparison.
bool QnsArray::operator==(const QnsArray& other) const {
  if (GetSize() != other.GetSize()) return false;
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i) != other.GetAt(i)) return false;
  return true;
}

void QnsArray::Reset() {
  RemoveAll();
  m_sName.Empty();
}

// The first entry with the id wins, and the comparison is case-sensitive. The look-ups by id below
// go through here, so they share both rules.
int QnsArray::Find(CString id) const {
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i).m_sID == id) return (int)i;
  return -1;
}

// When no entry has the name, id keeps what the caller put in it.
bool QnsArray::GetIDByName(CString name, CString& id) const {
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i).m_sName == name) {
      id = GetAt(i).m_sID;
      return true;
    }
  return false;
}

bool QnsArray::GetNameByID(CString id, CString& name) const {
  const int at = Find(id);
  if (at < 0) return false;
  name = GetAt(at).m_sName;
  return true;
}

bool QnsArray::GetVerByID(CString id, CString& version) const {
  const int at = Find(id);
  if (at < 0) return false;
  version = GetAt(at).m_sVersion;
  return true;
}

// The forms that return a text give an empty one when nothing matches, which looks the same as an
// entry whose field is empty. Use the bool forms where that matters.
CString QnsArray::GetIDByName(CString name) const {
  CString id;
  GetIDByName(name, id);
  return id;
}
CString QnsArray::GetNameByID(CString id) const {
  CString name;
  GetNameByID(id, name);
  return name;
}
CString QnsArray::GetVerByID(CString id) const {
  CString version;
  GetVerByID(id, version);
  return version;
}

// Kind 0 lists the names, 1 the ids and any other value the versions. The texts stand in the
// entries' order, so an index in the list is also an index in this array.
bool QnsArray::GetDataList(CStringArray& list, int kind) const {
  list.RemoveAll();
  for (INT_PTR i = 0; i < GetSize(); i++)
    list.Add(kind == 0 ? GetAt(i).m_sName : kind == 1 ? GetAt(i).m_sID : GetAt(i).m_sVersion);
  return list.GetSize() > 0;
}

// Removes the first match only; later entries with the same name stay.
void QnsArray::DelItemByName(CString name) {
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i).m_sName == name) {
      RemoveAt(i);
      return;
    }
}

// With all set, every entry of that name gets the id, otherwise just the first. False does not
// mean failure: it tells that the name was new and an entry with an empty version was added for
// it.
bool QnsArray::SetIDByName(CString name, CString id, int all) {
  bool found = false;
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (ElementAt(i).m_sName == name) {
      ElementAt(i).m_sID = id;
      found = true;
      if (!all) break;
    }
  if (found) return true;
  QnsItem item(id, name, L"");
  Add(item);
  return false;
}

// Appends to what the array holds, so callers that want a fresh list must clear it first, as
// LoadFile does. Each line becomes an entry, a blank one too.
void QnsArray::SetStringArray(const CStringArray& lines) {
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    QnsItem item;
    item.SetString(lines[i]);
    Add(item);
  }
}

void QnsArray::GetStringArray(CStringArray& lines) const {
  lines.RemoveAll();
  for (INT_PTR i = 0; i < GetSize(); i++) lines.Add(GetAt(i).GetString());
}

// The list's name goes in as the first line, even when it is empty, because LoadFile takes that
// line as the name without checking. The local list file has no such line, so the two forms cannot
// be swapped.
int QnsArray::SaveFile(CString path) {
  CStringArray lines;
  GetStringArray(lines);
  lines.InsertAt(0, m_sName);
  return CStringOpr::SaveTextFile(lines, path);
}

int QnsArray::LoadFile(CString path) {
  CStringArray lines;
  if (!CStringOpr::LoadTextFile(lines, path)) return 0;
  // Cleared only after the file was read, so a failed load leaves the old list in place.
  RemoveAll();
  m_sName = lines.GetSize() > 0 ? lines[0] : CString();
  if (lines.GetSize() > 0) lines.RemoveAt(0);
  SetStringArray(lines);
  return 1;
}

// Stores version, name, count and then the entries, each with a version number of its own. A
// reader that meets an unknown list version returns before changing anything; one that fails at an
// entry leaves the entries read up to there.
int QnsArray::ESerialize(CArchive& ar) {
  int version = 0;
  if (ar.IsStoring()) {
    int count = (int)GetSize();
    ar << version << m_sName << count;
    for (INT_PTR i = 0; i < GetSize(); i++) ElementAt(i).ESerialize(ar);
    return 1;
  }
  ar >> version;
  if (version != 0) return 0;
  int count = 0;
  ar >> m_sName >> count;
  RemoveAll();
  // Entries are read one by one: a huge count in a damaged archive ends at
  // the archive's end instead of reserving memory up front.
  for (int i = 0; i < count; i++) {
    QnsItem item;
    if (!item.ESerialize(ar)) return 0;
    Add(item);
  }
  return 1;
}

// --- the store server and the lists --------------------------------------------

namespace qns_array {
// The remote list's bytes over HTTP; false, with the reason in why, when the
// request fails.
bool FetchList(const CString& base, std::string& body, std::string& contentType, CString& why);

// Why a request to the store failed, in words for the user.
CString HttpFailure(DWORD error, const CString& base) {
  CString s;
  switch (error) {
    case ERROR_INTERNET_CANNOT_CONNECT: return L"无法连接到服务器";
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return L"无法解析服务器名称";
    case ERROR_INTERNET_TIMEOUT: return L"服务器长时间没有回应";
    case ERROR_INTERNET_CONNECTION_ABORTED: return L"连接中断";
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: return L"服务器的回答无效";
    case ERROR_INTERNET_SEC_CERT_ERRORS: return L"服务器的证书无法验证";
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR: return L"无法与服务器建立安全连接";
    case ERROR_INTERNET_INVALID_URL:
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME: return L"商店地址无效";
    // WinINet's code for an error reported by the server itself, so the reason lies in the
    // answer's status, not in the code.
    case ERROR_INTERNET_EXTENDED_ERROR: {
      // the status is asked again: the failed request keeps none
      ZkHttpOptions options;
      options.connectTimeoutMs = 5000;
      options.stallTimeoutMs = 5000;
      ZkHttpInfo info;
      ZkHttpHead(std::wstring((LPCWSTR)(base + L"/qnstore/list.txt")), options, &info);
      if (info.status == 404 || info.status == 410) return L"服务器上没有商店列表 /qnstore/list.txt";
      if (info.status >= 400) {
        s.Format(L"服务器拒绝了商店列表的请求（HTTP %ld）", info.status);
        return s;
      }
      // Reached when the second request brought no error status, for instance because it failed as
      // well.
      return L"服务器拒绝了商店列表的请求";
    }
    default: s.Format(L"请求失败（错误 %lu）", (unsigned long)error); return s;
  }
}
}  // namespace qns_array

CString QnsArray::GetStoreBase() {
  CDataFile settings(STDGlobeInfo()->GetSettFile());
  CString url;
  settings.GetData(L"SETTING", L"QNSTOREURL", CString(), url);
  url.Trim();
  if (url.IsEmpty()) return url;
  // a folder's path is the folder's file: address
  if (url[0] == L'/') url = L"file://" + url;
  else if (url.Left(5).CompareNoCase(L"file:") != 0 && url.Find(L"://") < 0) url = L"https://" + url;
  url.TrimRight(L"/");
  return url;
}

CString QnsArray::GetStoreFolder(CString base) {
  if (base.Left(5).CompareNoCase(L"file:") != 0) return CString();
  CString path = base.Mid(5);
  // file:///x and file://localhost/x name /x; file:/x too
  if (path.Left(2) == L"//") {
    path = path.Mid(2);
    const int slash = path.Find(L'/');
    if (slash < 0) return CString();
    const CString host = path.Left(slash);
    if (!host.IsEmpty() && host.CompareNoCase(L"localhost") != 0) return CString();
    path = path.Mid(slash);
  }
  // %xx in the address are the path's bytes (UTF-8)
  std::string bytes = ZkToUtf8(std::wstring(path.GetString()));
  // Decoding works on bytes, as one character may be spread over several %xx; only the finished
  // bytes are turned back into text. A "%" without two hex digits after it stays as it is.
  std::string out;
  for (size_t i = 0; i < bytes.size(); i++) {
    if (bytes[i] == '%' && i + 2 < bytes.size() && isxdigit((unsigned char)bytes[i + 1]) &&
        isxdigit((unsigned char)bytes[i + 2])) {
      out += (char)std::stoi(bytes.substr(i + 1, 2), nullptr, 16);
      i += 2;
    } else {
      out += bytes[i];
    }
  }
  // Checked after decoding, so that a %00 is caught too: a NUL would end the path early. What
  // remains must be an absolute path.
  if (out.find('\0') != std::string::npos || out.empty() || out[0] != '/') return CString();
  path = ZkFromUtf8(out).c_str();
  path.TrimRight(L"/");
  return path + L"/";
}

// A folder is recognised from its address alone; for a web store each call sends a request and may
// wait for the timeouts. Any failure of that request counts as not static, so the PHP addresses
// are then used.
bool QnsArray::IsStaticStore(CString base) {
  if (base.IsEmpty()) return false;
  if (!GetStoreFolder(base).IsEmpty()) return true;
  ZkHttpOptions options;
  options.connectTimeoutMs = 5000;
  options.stallTimeoutMs = 5000;
  return ZkHttpHead(std::wstring((LPCWSTR)(base + L"/qnstore/index.html")), options) == 0;
}

CString QnsArray::GetStorePage(CString base) {
  if (base.IsEmpty()) return base;
  return base + (IsStaticStore(base) ? L"/qnstore/index.html#myqn" : L"/qnstore/index.php#myqn");
}

// The address to fetch a package from. An empty result means that the key was refused, so callers
// must check for it.
CString QnsArray::GetPackageRequest(CString base, CString key) {
  if (IsStaticStore(base)) {
    // a key names a file of the packages folder, never a path
    if (key.FindOneOf(L"/\\") >= 0) return CString();
    return base + L"/qnstore/packages/" + EncodeQueryValue(key) + L".zip";
  }
  return base + L"/qnstore/qndown.php?key=" + EncodeQueryValue(key) + L"&downmode=1";
}

void QnsArray::SetStoreBase(CString url) {
  // The text is stored as given; GetStoreBase completes it at each reading.
  CDataFile settings(STDGlobeInfo()->GetSettFile());
  settings.SetData(L"SETTING", L"QNSTOREURL", (LPCWSTR)url);
}

void QnsArray::GetWebQnsList(QnsArray& list) {
  CString why;
  GetWebQnsList(list, why);
}

// Adds the store's entries to list without clearing it. True with nothing added means that the
// store's list is empty; on false, list is unchanged and why holds a full sentence for the user.
bool QnsArray::GetWebQnsList(QnsArray& list, CString& why) {
  why.Empty();
  const CString base = GetStoreBase();
  if (base.IsEmpty()) {
    why = L"未设置商店地址。";
    return false;
  }
  std::string body;
  std::string contentType;
  const CString folder = GetStoreFolder(base);
  if (!folder.IsEmpty()) {
    // a folder's list is read as far as a list may go
    BOOL cut = FALSE;
    const std::string path = ZkNativePath(std::wstring((LPCWSTR)(folder + L"qnstore/list.txt")));
    if (!ZkReadNativeFile(path, body, qns_array::kMaxListBytes, &cut)) {
      // errno is saved at once, because building the message calls functions that may change it.
      const int error = errno;
      why = L"无法访问商店 " + base + L"：无法读取商店列表 " + CString(ZkFromNative(path).c_str()) + L"（" +
            (error == ENOENT ? CString(L"文件不存在")
             : error == ZK_ENOTREGULAR || error == EISDIR ? CString(L"不是普通文件")
                                                           : CString(ZkFromUtf8(strerror(error)).c_str())) +
            L"）。";
      return false;
    }
    // The cut may fall inside a line, so everything after the last line feed is dropped:
    // "a|b\nc|d" keeps "a|b\n". Half an entry would otherwise be listed with a shortened field.
    if (cut) {
      const size_t end = body.rfind('\n');
      body.resize(end == std::string::npos ? 0 : end + 1);
    }
  } else if (!qns_array::FetchList(base, body, contentType, why)) {
    why = L"无法访问商店 " + base + L"：" + why + L"。";
    return false;
  }
  // The list is 8-bit text: it ends at a zero byte.
  body.resize(std::min(body.size(), body.find('\0')));
  // For a folder store contentType is still empty, so the bytes alone decide the encoding.
  CString text = DecodeListText(body, contentType);
  text.Remove(L'\r');
  text.Trim(L" \t\n");
  if (text.IsEmpty()) return true;
  CStringArray lines;
  qns_array::Split(text, L'\n', lines);
  list.SetStringArray(lines);
  return true;
}

// False only when the request could not be opened. A transfer that breaks off later still returns
// true with the lines that arrived, so callers cannot tell a shortened list from a whole one.
bool qns_array::FetchList(const CString& base, std::string& body, std::string& contentType, CString& why) {
  ZkHttpRequest* request = nullptr;
  ZkHttpOptions options;
  options.connectTimeoutMs = 15000;
  options.stallTimeoutMs = 15000;
  // a list that trickles in is given up like one that stalls
  options.lowSpeedBytes = 1024;
  options.lowSpeedWindowMs = 15000;
  const DWORD error = ZkHttpOpen(std::wstring((LPCWSTR)(base + L"/qnstore/list.txt")), options, &request);
  if (error != 0 || !request) {
    why = HttpFailure(error, base);
    return false;
  }
  bool cut = false;
  bool failed = false;
  char buffer[16384];
  for (;;) {
    size_t got = 0;
    if (ZkHttpRead(request, buffer, sizeof buffer, &got) != 0) {
      failed = true;
      break;
    }
    if (got == 0) break;
    body.append(buffer, got);
    // The buffer may carry the body past the limit by less than its own size, hence the resize. A
    // body of exactly the limit is treated as cut too, as more might follow.
    if (body.size() >= qns_array::kMaxListBytes) {
      body.resize(qns_array::kMaxListBytes);
      cut = true;
      break;
    }
  }
  // Must be read before the close, which ends the request it belongs to.
  contentType = ZkHttpRequestInfo(request).contentType;
  ZkHttpClose(request);
  // A list that did not arrive whole keeps only its finished lines.
  if (cut || failed) {
    // Cutting at a line feed also keeps characters whole, as neither GBK nor UTF-8 uses that byte
    // inside a longer character.
    const size_t end = body.rfind('\n');
    body.resize(end == std::string::npos ? 0 : end + 1);
  }
  return true;
}

// Appends to list; when the file cannot be read, list stays as it is.
void QnsArray::GetLocalQnsList(QnsArray& list) {
  CStringArray lines;
  if (!CStringOpr::LoadTextFile(lines, GetQnsListFile())) return;
  list.SetStringArray(lines);
}

void QnsArray::SetLocalQnsList(const QnsArray& list) {
  CStringArray lines;
  list.GetStringArray(lines);
  CStringOpr::SaveTextFile(lines, GetQnsListFile());
}

// --- versions ------------------------------------------------------------------

double QnsArray::VersionDouble(CString version) {
  const qns_array::VersionParts p = qns_array::ScanVersion(version);
  // Packs the date as digits, yyyymmdd.hhmm: "2024-3-5 8:30" gives 20240000 + 300 + 5 + 0.08 +
  // 0.003 = 20240305.083. VersionString takes it apart again.
  double r = p.v[4] * 0.0001;
  r += p.v[3] * 0.01;
  r += p.v[2];
  r += p.v[1] * 100.0;
  r += p.v[0] * 10000.0;
  return r;
}

CString QnsArray::VersionString(double version) {
  CString text;
  // Zero stands for no version and gives the current local time, padded with zeros; the texts made
  // from other numbers below are not padded.
  if (version < 0.0001 && version > -0.0001) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    text.Format(L"%04d-%02d-%02d %02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
    return text;
  }
  // Whole minutes first: the decimal fractions of the number are not exact.
  const bool negative = version < 0;
  // 20240305.083 becomes 202403050830, too large for 32 bits, and two digits are split off at a
  // time: 30, 8, 5, 3, then the year 2024. Without the added 0.5, a product just below the whole
  // number would lose a minute.
  long long all = (long long)((negative ? -version : version) * 10000.0 + 0.5);
  const long long minute = all % 100;
  all /= 100;
  const long long hour = all % 100;
  all /= 100;
  const long long day = all % 100;
  all /= 100;
  const long long month = all % 100;
  const long long year = all / 100;
  // The sign goes on every part, since VersionDouble adds the parts up and gets the same negative
  // number back.
  const int sign = negative ? -1 : 1;
  text.Format(L"%d-%d-%d %d:%d", (int)(sign * year), (int)(sign * month), (int)(sign * day), (int)(sign * hour),
              (int)(sign * minute));
  return text;
}

// The first differing part decides, from year to minute. Comparing numbers puts "2024-10-1" after
// "2024-9-30", which a text comparison would reverse.
int QnsArray::CompareVersion(CString a, CString b) {
  const qns_array::VersionParts pa = qns_array::ScanVersion(a), pb = qns_array::ScanVersion(b);
  for (int i = 0; i < 5; i++)
    if (pa.v[i] != pb.v[i]) return pa.v[i] < pb.v[i] ? -1 : 1;
  return 0;
}

// True only when a is newer than b, so the order of the arguments matters; equal versions need no
// update.
bool QnsArray::NeedUpdate(CString a, CString b) { return CompareVersion(a, b) > 0; }

// --- folders -------------------------------------------------------------------

CString QnsArray::GetQnsHistory() { return qns_array::Folder(L"History"); }
CString QnsArray::GetQnsHistorySetup() {
  // GetQnsHistory comes first because it makes the parent folder, without which Setup could not be
  // created.
  const CString path = GetQnsHistory() + L"Setup";
  CreateDirectoryW(path, NULL);
  return path + L"\\";
}
CString QnsArray::GetQnsDownLoad() { return qns_array::Folder(L"DownLoad"); }
CString QnsArray::GetQnsCache() { return qns_array::Folder(L"Cache"); }
// Only names the file; unlike the folder methods it creates nothing.
CString QnsArray::GetQnsListFile() {
  CString path = STDGlobeInfo()->GetQnStore();
  if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\' && path[path.GetLength() - 1] != L'/') path += L"\\";
  return path + L"QnStore.lst";
}

// Escapes the UTF-8 bytes of all but the characters that URLs leave unreserved: "a b&中" becomes
// "a%20b%26%E4%B8%AD". A space is never written as "+".
CString QnsArray::EncodeQueryValue(CString text) {
  const std::string utf8 = ZkToUtf8(std::wstring(text.GetString(), text.GetLength()));
  CString out;
  for (size_t i = 0; i < utf8.size(); i++) {
    // Unsigned, since a byte above 0x7F would otherwise be formatted as a negative number, giving
    // FFFFFFE4 in place of E4.
    const unsigned char c = (unsigned char)utf8[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += (wchar_t)c;
    } else {
      CString hex;
      hex.Format(L"%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// A UTF-8 byte order mark wins over the declared charset and is not part of the text. Next comes a
// declared UTF-8, and only then are the bytes themselves tried.
CString QnsArray::DecodeListText(const std::string& bytes, const std::string& contentType) {
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    const std::wstring w = ZkFromUtf8(bytes.substr(3));
    return CString(w.c_str(), (int)w.size());
  }
  std::string type = contentType;
  for (char& c : type) c = (char)tolower((unsigned char)c);
  const size_t charset = type.find("charset=");
  std::string declared;
  if (charset != std::string::npos) {
    // The value is cut at the next parameter before its quotes are taken off: charset="UTF-8"; x=1
    // gives utf-8.
    declared = type.substr(charset + 8);
    const size_t end = declared.find_first_of("; \t");
    if (end != std::string::npos) declared.resize(end);
    if (!declared.empty() && declared[0] == '"') declared.erase(0, 1);
    if (!declared.empty() && declared.back() == '"') declared.pop_back();
  }
  // In strict mode one invalid byte makes the whole conversion fail, which is how the tries below
  // tell encodings apart. The first call measures, the second fills.
  auto decode = [&](UINT cp, bool strict, CString& text) {
    text.Empty();
    // MultiByteToWideChar reports an error for a length of 0, so empty input is answered here.
    if (bytes.empty()) return true;
    const int n = MultiByteToWideChar(cp, strict ? MB_ERR_INVALID_CHARS : 0, bytes.data(), (int)bytes.size(), NULL, 0);
    if (n <= 0) return false;
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(cp, strict ? MB_ERR_INVALID_CHARS : 0, bytes.data(), (int)bytes.size(), &w[0], n);
    text = CString(w.c_str(), n);
    return true;
  };
  CString text;
  if (declared == "utf-8" || declared == "utf8") {
    // Not strict: with the encoding declared, a damaged byte should spoil one character and not
    // the whole list.
    decode(CP_UTF8, false, text);
    return text;
  }
  // Undeclared: the list is GBK; bytes that are no GBK but good UTF-8 are
  // taken as UTF-8; anything else is read as GBK as far as it goes.
  if (decode(CP_ACP, true, text)) return text;
  // Tried only when nothing was declared; a charset other than UTF-8 rules this guess out.
  if (declared.empty() && decode(CP_UTF8, true, text)) return text;
  decode(CP_ACP, false, text);
  return text;
}

// Without a "?" the record keeps its contents; with one it is emptied first, even if no pair
// follows.
void QnsArray::GetUrlParam(CString url, BillRecord& record) {
  const int query = url.Find(L'?');
  if (query < 0) return;
  record.Reset();
  CStringArray pieces;
  qns_array::Split(url.Mid(query + 1), L'&', pieces);
  for (INT_PTR i = 0; i < pieces.GetSize(); i++) {
    // The first "=" divides name and value, so "k=a=b" gives k and "a=b". Pieces without one are
    // skipped, and %xx codes stay as they are.
    const int eq = pieces[i].Find(L'=');
    if (eq < 0) continue;
    BillItem item(pieces[i].Left(eq), pieces[i].Mid(eq + 1), L"");
    record.Add(item);
  }
}
