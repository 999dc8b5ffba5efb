// Store actions: download, install, update, remove or save one package, and
// the folder copy with backup. Names from archives and lists are never
// trusted: every write and delete stays inside the store and download folders.
// A package is installed whole or not at all, and a refusal tells the user why.
#include <CHttpDownloadDlg.h>
#include <CtrlDll.h>
#include <JButtonParam.h>
#include <Path.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <ZipUtil.h>
#include <afxdlgs.h>
#include <nettle/sha2.h>
#include <wininet.h>
#include <zklistings.h>
#include <zkwin.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "QnsArray.h"

namespace down_qn_store {

// The unpacked package may not grow past this.
const ULONGLONG kMaxUnpackedBytes = 512ull * 1024 * 1024;
const int kMaxMembers = 20000;
// A member name the archive's entry holds whole is shorter than this.
const int kMaxNameLength = MAX_PATH - 1;

bool s_busy = false;

struct BusyGuard {
  BusyGuard() { s_busy = true; }
  ~BusyGuard() { s_busy = false; }
};

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }

// A relative name that stays below its base folder: not absolute, not
// drive-rooted, no ".." part.
bool IsSafeName(const CString& name) {
  if (name.IsEmpty() || IsSep(name[0]) || name.Find(L':') >= 0) return false;
  int start = 0;
  const int n = name.GetLength();
  for (int i = 0; i <= n; i++) {
    if (i == n || IsSep(name[i])) {
      if (name.Mid(start, i - start) == L"..") return false;
      start = i + 1;
    }
  }
  return true;
}

CString Backslashed(CString name) {
  name.Replace(L'/', L'\\');
  return name;
}

// The bare file name of a page's or list's file value; empty when nothing
// usable is left.
CString BareName(CString file) {
  int last = -1;
  for (int i = 0; i < file.GetLength(); i++)
    if (IsSep(file[i]) || file[i] == L':') last = i;
  file = file.Mid(last + 1);
  file.Trim();
  if (file == L"." || file == L"..") file.Empty();
  return file;
}

// Keeps the safe relative names of a remote entry.
void KeepSafe(CStringArray& names) {
  CStringArray kept;
  for (INT_PTR i = 0; i < names.GetSize(); i++)
    if (IsSafeName(names[i])) kept.Add(Backslashed(names[i]));
  names.Copy(kept);
}

// The installed names of a local entry, relative to the download folder;
// names that point elsewhere are dropped.
void RelativeToDownload(const CStringArray& full, const CString& download, CStringArray& relative) {
  relative.RemoveAll();
  const CString base = Backslashed(download);
  for (INT_PTR i = 0; i < full.GetSize(); i++) {
    const CString name = Backslashed(full[i]);
    if (name.GetLength() <= base.GetLength() || name.Left(base.GetLength()).CompareNoCase(base) != 0) continue;
    const CString rest = name.Mid(base.GetLength());
    if (IsSafeName(rest)) relative.Add(rest);
  }
}

CString NowStamp() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  CString s;
  s.Format(L"[%04d%02d%02d%02d%02d%02d]", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return s;
}

bool FileSha256(const CString& path, CString& hex) {
  CFile f;
  if (!f.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
  sha256_ctx ctx;
  sha256_init(&ctx);
  std::vector<unsigned char> buffer(65536);
  UINT got;
  while ((got = f.Read(buffer.data(), (UINT)buffer.size())) > 0) sha256_update(&ctx, got, buffer.data());
  f.Close();
  unsigned char digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
  hex.Empty();
  for (unsigned char b : digest) {
    CString two;
    two.Format(L"%02x", b);
    hex += two;
  }
  return true;
}

bool IsFolderName(const CString& name) { return !name.IsEmpty() && name[name.GetLength() - 1] == L'\\'; }

// Tells the user why a package was not installed.
void Refuse(const CString& package, const CString& why) {
  AfxMessageBox(L"未安装 " + package + L"：" + why, MB_OK | MB_ICONWARNING);
}

CString Quoted(const CString& name) { return L"“" + name + L"”"; }

std::wstring Folded(CString name) {
  name.MakeLower();
  return std::wstring(name.GetString());
}

// Unpacks the package into a fresh staging folder, each member streamed to
// its file and checked against its stated size and CRC as it is written.
// The package is taken whole or not at all: false, with the reason in why,
// when it cannot be read, would grow past the caps, names a member outside
// the folder, or a member disagrees with its header. The caller removes the
// staging folder then.
bool Unpack(const CString& package, const CString& stage, QnsItem& remote, CString& why) {
  HZIP zip = OpenZip((LPCWSTR)package, nullptr);
  if (!zip) {
    why = L"文件不是可读的 zip 压缩包。";
    return false;
  }
  struct Closer {
    HZIP zip;
    ~Closer() { CloseZip(zip); }
  } closer{zip};
  ZIPENTRY all = {};
  if (GetZipItem(zip, -1, &all) != ZR_OK || all.index < 0) {
    why = L"压缩包已损坏。";
    return false;
  }
  if (all.index > kMaxMembers) {
    why.Format(L"压缩包有 %d 个成员，超过了 %d 个的上限。", all.index, kMaxMembers);
    return false;
  }
  // Every name and the stated sizes are weighed before anything is written.
  std::vector<ZIPENTRY> members;
  ULONGLONG total = 0;
  for (int i = 0; i < all.index; i++) {
    ZIPENTRY e = {};
    if (GetZipItem(zip, i, &e) != ZR_OK || e.unc_size < 0) {
      why.Format(L"压缩包的第 %d 个成员已损坏。", i + 1);
      return false;
    }
    const CString name = Backslashed(e.name);
    if (name.GetLength() >= kMaxNameLength) {
      why.Format(L"成员名称过长（%d 个字符以上）：%s…", kMaxNameLength, (LPCWSTR)name.Left(40));
      return false;
    }
    if (BareName(name).CompareNoCase(L"Brenlow.exe") == 0 && name.Find(L'\\') < 0) continue;
    if (!IsSafeName(name)) {
      why = L"成员 " + Quoted(name) + L" 指向下载文件夹之外。";
      return false;
    }
    total += (ULONGLONG)e.unc_size;
    if (total > kMaxUnpackedBytes) {
      why.Format(L"解压后超过 %llu MB 的上限。", kMaxUnpackedBytes >> 20);
      return false;
    }
    members.push_back(e);
  }
  // the names recorded, without case: a top folder is recorded once
  std::set<std::wstring> recorded;
  for (INT_PTR k = 0; k < remote.m_aFiles.GetSize(); k++) recorded.insert(Folded(remote.m_aFiles[k]));
  for (const ZIPENTRY& e : members) {
    CString name = Backslashed(e.name);
    const bool folder = IsFolderName(name) || (e.attr & FILE_ATTRIBUTE_DIRECTORY);
    if (folder && !IsFolderName(name)) name += L"\\";
    const CString target = stage + name;
    if (folder) {
      if (!CPath(target).CreateDirectorys()) {
        why = L"无法建立文件夹 " + Quoted(name) + L"。";
        return false;
      }
    } else {
      CPath(target).CreateDirectorys();
      switch (ZipUnpackChecked(zip, e.index, target)) {
        case ZR_OK: break;
        case ZR_CORRUPT: why = L"成员 " + Quoted(name) + L" 与压缩包记录的大小或校验值 (CRC) 不符。"; return false;
        case ZR_ZMODE: why = L"成员 " + Quoted(name) + L" 已加密或使用了不支持的压缩方式。"; return false;
        default: why = L"成员 " + Quoted(name) + L" 无法写入。"; return false;
      }
    }
    remote.m_aFiles.Add(name);
    recorded.insert(Folded(name));
    const int sep = name.Find(L'\\');
    if (sep > 0 && sep < name.GetLength() - 1) {
      const CString top = name.Left(sep + 1);
      if (recorded.insert(Folded(top)).second) remote.m_aFiles.Add(top);
    }
  }
  return true;
}

// An installation that was ended midway (the program stopped or killed)
// leaves its staging folder behind: one untouched for this long is no
// running installation's, and goes when the next one starts. Only a folder
// of the store's own making is emptied: the entry's own kind, owner and age
// are weighed, never what a link points to; an old link goes as a link, and
// a file or another user's folder stays.
const long long kStaleStageSeconds = 6 * 3600;

void RemoveStaleStages(const CString& cache) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const long long now = (long long)(((ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 10000000) - 11644473600LL;
  CStringArray stale;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(cache + L"~stage*", &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const CString name = data.cFileName;
    struct stat st;
    if (lstat(ZkNativePath(std::wstring((LPCWSTR)(cache + name))).c_str(), &st) != 0) continue;
    if ((long long)st.st_mtime + kStaleStageSeconds >= now) continue;
    if (S_ISLNK(st.st_mode)) {
      DeleteFileW(cache + name);
    } else if (S_ISDIR(st.st_mode) && st.st_uid == geteuid()) {
      stale.Add(name);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  for (INT_PTR i = 0; i < stale.GetSize(); i++) CStringOpr::DeleteDirectory(cache + stale[i]);
}

// A fresh folder of its own under the cache for one installation.
CString MakeStage(const CString& cache) {
  RemoveStaleStages(cache);
  for (int n = 0; n < 1000; n++) {
    CString stage;
    stage.Format(L"%s~stage%lu-%d", (LPCWSTR)cache, (unsigned long)GetCurrentProcessId(), n);
    if (CreateDirectoryW(stage, NULL)) return stage + L"\\";
  }
  return CString();
}

// Whether the entry is a link (looked at itself, not its target).
bool IsLinkEntry(const CString& path) {
  struct stat st;
  return lstat(ZkNativePath(std::wstring((LPCWSTR)path)).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Moves a file, also to another file system (copied, then the source
// removed); false leaves the source where it was.
bool MoveOne(const CString& from, const CString& to) {
  CPath(to).CreateDirectorys();
  if (!IsLinkEntry(from)) SetFileAttributesW(from, FILE_ATTRIBUTE_NORMAL);
  return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
}

// The installed files move into the backup folder (the backup is the old
// file itself: nothing is copied, nothing is deleted without its backup);
// the package's folders are removed when they are left empty.
void BackUpAndRemove(const CStringArray& installed, const CString& download, const CString& backup) {
  for (INT_PTR i = 0; i < installed.GetSize(); i++) {
    const CString& name = installed[i];
    if (IsFolderName(name)) {
      CPath(backup + name).CreateDirectorys();
    } else if (CStringOpr::FindFile(download + name)) {
      MoveOne(download + name, backup + name);
    }
  }
  for (INT_PTR i = 0; i < installed.GetSize(); i++)
    if (IsFolderName(installed[i])) CStringOpr::DeleteEmptyDirectory(download + installed[i]);
}

// The system's words for the last error, for a message.
CString LastErrorWords() {
  const DWORD error = GetLastError();
  wchar_t said[512] = {0};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, said, 512, NULL);
  CString words(said);
  words.TrimRight(L" \t\r\n.。");  // the sentence ends with our own mark
  if (words.IsEmpty()) words.Format(L"错误 %lu", (unsigned long)error);
  return words;
}

// The staged files move into the download folder; a file there that one
// replaces goes to the backup folder first. The files placed are added to
// placed. false, with the member and the reason in why, at the first one
// that cannot be placed or whose old file cannot be backed up.
bool Install(const CStringArray& names, const CString& stage, const CString& download, const CString& backup,
             std::vector<std::wstring>& placed, CString& why) {
  for (INT_PTR i = 0; i < names.GetSize(); i++) {
    const CString& name = names[i];
    const CString target = download + name;
    if (IsFolderName(name)) {
      if (!CPath(target).CreateDirectorys()) {
        why = L"无法在下载文件夹中建立文件夹 " + Quoted(name) + L"：" + LastErrorWords() + L"。";
        return false;
      }
      continue;
    }
    const CString source = stage + name;
    const DWORD kind = GetFileAttributesW(source);
    if (kind == INVALID_FILE_ATTRIBUTES || (kind & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (CStringOpr::FindFile(target) && !MoveOne(target, backup + name)) {
      why = L"已有的 " + Quoted(name) + L" 无法移入备份文件夹：" + LastErrorWords() + L"。";
      return false;
    }
    if (!MoveOne(source, target)) {
      why = L"成员 " + Quoted(name) + L" 无法放入下载文件夹：" + LastErrorWords() + L"。";
      return false;
    }
    placed.push_back(std::wstring(target.GetString()));
  }
  return true;
}

// Moves every file below from (a folder ending in "\\") to the same place
// below to; false when one could not be moved (it stays where it was). A
// link moves as itself: what it points to is never walked.
bool MoveTree(const CString& from, const CString& to) {
  bool all = true;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(from + L"*", &data);
  if (find == INVALID_HANDLE_VALUE) return true;
  do {
    const CString name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLinkEntry(from + name))
      all = MoveTree(from + name + L"\\", to + name + L"\\") && all;
    else
      all = MoveOne(from + name, to + name) && all;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return all;
}

// Puts the download folder back as it was before an installation that
// could not be completed: the files it placed go, the package's new
// folders go when empty, and every file the action moved into its backup
// folder comes back (the backup stays should one not).
void RollBack(const std::vector<std::wstring>& placed, const CStringArray& names, const CString& download,
              const CString& backup) {
  for (const std::wstring& file : placed) DeleteFileW(file.c_str());
  for (INT_PTR i = names.GetSize() - 1; i >= 0; i--)
    if (IsFolderName(names[i])) CStringOpr::DeleteEmptyDirectory(download + names[i]);
  if (MoveTree(backup, download)) CStringOpr::DeleteDirectory(backup);
}

void OpenInstalled(const QnsItem& local) {
  const wchar_t* kinds[2][2] = {{L".mni", L"QN_OpenMniMenu"}, {L".qnf", L"QN_OpenRunScript"}};
  for (auto& kind : kinds) {
    for (INT_PTR i = 0; i < local.m_aFiles.GetSize(); i++) {
      const CString& path = local.m_aFiles[i];
      const int ext = path.GetLength() - 4;
      if (ext < 0 || path.Mid(ext).CompareNoCase(kind[0]) != 0) continue;
      if (!CStringOpr::FindFile(path)) break;
      CJButtonParam button;
      button.m_sName = path;
      STDGlobeInfo()->RunFunction(kind[1], button.GetString(), L"", L"", L"", L"", L"");
      return;
    }
  }
}

// Why a file could not be taken, after the call that failed: a folder, a
// FIFO, a socket or a device named as the file is no regular file, whatever
// the call's own error says.
CString WhyNotTaken(const CString& path) {
  const CString words = LastErrorWords();
  const int fd = ZkOpenRegular(ZkNativePath(std::wstring((LPCWSTR)path)), O_RDONLY);
  if (fd >= 0) {
    close(fd);
    return words;
  }
  return errno == ZK_ENOTREGULAR || errno == EISDIR ? CString(L"不是普通文件") : words;
}

enum FetchResult { kFetched, kCancelled, kFailed };

// A package comes from the store's folder by copy, from a web store through
// the download dialog (which tells the user why a download failed). A
// redirect to another host is followed only when the list gives the
// package's checksum, which the caller then checks.
FetchResult Fetch(const CString& request, const CString& path, bool otherHostAllowed) {
  const CString folder = QnsArray::GetStoreFolder(request);
  if (!folder.IsEmpty()) {
    CString source = folder;
    source.TrimRight(L"/");
    if (CopyFileW(source, path, FALSE)) return kFetched;
    AfxMessageBox(L"无法从商店文件夹取得 " + source + L"：" + WhyNotTaken(source) + L"。", MB_OK | MB_ICONWARNING);
    return kFailed;
  }
  CHttpDownloadDlg dlg;
  dlg.m_sURLToDownload = request;
  dlg.m_sFileToDownloadInto = path;
  dlg.m_bSameHostOnly = otherHostAllowed ? FALSE : TRUE;
  if (OpenDlgDoModal(&dlg) == IDOK) return kFetched;
  const DWORD error = dlg.GetError();
  return error == ERROR_CANCELLED || error == ERROR_INTERNET_OPERATION_CANCELLED ? kCancelled : kFailed;
}

}  // namespace down_qn_store

bool QnsArray::IsStoreBusy() { return down_qn_store::s_busy; }

bool QnsArray::DownQnStore(CString key, CString file, CString& url, CString mode) {
  using namespace down_qn_store;
  url.Empty();
  if (key.IsEmpty() || s_busy) return false;
  BusyGuard busy;
  if (mode.IsEmpty()) mode = L"open";
  const CString base = GetStoreBase();
  if (base.IsEmpty()) return false;
  const CString request = GetPackageRequest(base, key);
  file = BareName(file);

  if (mode != L"open" && mode != L"down" && mode != L"update" && mode != L"uninstall") {
    CFileDialog dlg(FALSE, L"zip", file, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"ZIP 文件(*.zip)|*.zip||", NULL);
    if (dlg.DoModal() != IDOK) return true;
    if (request.IsEmpty()) {
      Refuse(file, L"商店的包名 " + Quoted(key) + L" 无效：不能含有 / 或 \\。");
      return false;
    }
    const CString path = dlg.GetPathName();
    const FetchResult got = down_qn_store::Fetch(request, path, false);
    if (got == kFetched) CStringOpr::OpenDirSelectFile(path, 1);
    return got != kFailed;
  }

  QnsArray remoteList, localList;
  CString unreachable;
  if (!GetWebQnsList(remoteList, unreachable)) {
    AfxMessageBox(unreachable, MB_OK | MB_ICONWARNING);
    return false;
  }
  GetLocalQnsList(localList);
  const int remoteAt = remoteList.Find(key);
  if (remoteAt < 0) return false;
  QnsItem remote = remoteList[remoteAt];
  KeepSafe(remote.m_aFiles);
  const int localAt = localList.Find(key);
  QnsItem local;
  if (localAt >= 0) local = localList[localAt];
  if (file.IsEmpty()) file = BareName(remote.m_sName + L".zip");
  if (file.IsEmpty() || file == L".zip") file = L"package.zip";

  const CString download = STDGlobeInfo()->GetDownload();
  CStringArray installed;
  RelativeToDownload(local.m_aFiles, download, installed);

  if (mode == L"open" && !NeedUpdate(remote.m_sVersion, local.m_sVersion)) {
    OpenInstalled(local);
    return true;
  }

  CString title = file, ext;
  const int dot = file.ReverseFind(L'.');
  if (dot > 0) {
    title = file.Left(dot);
    ext = file.Mid(dot);
  }
  const CString backup = GetQnsHistory() + title + local.GetValidPathVer() + NowStamp() + L"\\";

  if (mode == L"uninstall") {
    BackUpAndRemove(installed, download, backup);
    if (localAt >= 0) localList.RemoveAt(localAt);
    SetLocalQnsList(localList);
    url = GetStorePage(base);
    return true;
  }

  // The package comes into a temporary file first: a cancelled or failed
  // download leaves the installed package as it was.
  if (request.IsEmpty()) {
    Refuse(remote.m_sName, L"商店的包名 " + Quoted(key) + L" 无效：不能含有 / 或 \\。");
    return false;
  }
  const CString store = GetQnsDownLoad();
  const CString package = store + file;
  const CString partial = store + L"~" + file + L".part";
  DeleteFileW(partial);
  const CString sha256 = CString(remote.m_sSha256).Trim();
  const FetchResult got = down_qn_store::Fetch(request, partial, !sha256.IsEmpty());
  if (got != kFetched) {
    DeleteFileW(partial);
    return got == kCancelled;
  }
  if (!sha256.IsEmpty()) {
    CString sum;
    if (!FileSha256(partial, sum) || sum.CompareNoCase(sha256) != 0) {
      DeleteFileW(partial);
      Refuse(remote.m_sName, L"下载的文件与商店列表给出的校验值 (SHA-256) 不符。");
      return false;
    }
  }
  // The package is unpacked into a staging folder of its own and moved into
  // place from there; the old files move into the backup folder. Nothing is
  // copied file by file and the whole installation reaches the disk once,
  // before it is recorded.
  // Thousands of members land in few folders: each folder is listed once
  // for the look-ups without case of the files being made, and the listing
  // follows what the install makes and moves. It is given up before
  // anything else may run (a message box, the installed menu).
  std::optional<ZkFolderListings> listings;
  listings.emplace();
  const CString stage = MakeStage(GetQnsCache());
  CString why = L"无法在缓存文件夹中建立解压文件夹。";
  if (stage.IsEmpty() || !Unpack(partial, stage, remote, why)) {
    DeleteFileW(partial);
    if (!stage.IsEmpty()) CStringOpr::DeleteDirectory(stage);
    listings.reset();
    Refuse(remote.m_sName, why);
    return false;
  }
  if (CStringOpr::FindFile(package)) MoveOne(package, GetQnsHistorySetup() + title + local.GetValidPathVer() + ext);
  MoveFileExW(partial, package, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);

  BackUpAndRemove(installed, download, backup);
  std::vector<std::wstring> placed;
  if (!Install(remote.m_aFiles, stage, download, backup, placed, why)) {
    RollBack(placed, remote.m_aFiles, download, backup);
    CStringOpr::DeleteDirectory(stage);
    listings.reset();
    Refuse(remote.m_sName, why + L"已安装的文件保持原样。");
    return false;
  }
  CStringOpr::DeleteDirectory(stage);
  listings.reset();
  ZkSyncFiles(placed, std::wstring(download.GetString()));
  for (INT_PTR i = 0; i < remote.m_aFiles.GetSize(); i++)
    remote.m_aFiles[i] = CStringOpr::GetAbsolutePath(remote.m_aFiles[i], download);
  remote.m_sSha256.Empty();
  if (localAt >= 0)
    localList[localAt] = remote;
  else
    localList.Add(remote);
  SetLocalQnsList(localList);
  local = remote;

  // The page is asked again with the new lists, so it names the package
  // installed at once.
  url = GetStorePage(base);
  if (mode == L"open") OpenInstalled(local);
  return true;
}

// --- copy with backup ----------------------------------------------------------

int QnsArray::CopyBackupFile(CString name, CString source, CString target, CString backup, int mode) {
  const CString to = target + name;
  const bool exists = CStringOpr::FindFile(to) != 0;
  if (!backup.IsEmpty() && exists) {
    CreateDirectoryW(backup, NULL);
    CopyFileW(to, backup + name, FALSE);
  }
  if (exists) {
    if (mode == 5) return 5;
    if (mode != 3) mode = 3;
  }
  CopyFileW(source + name, to, FALSE);
  return mode;
}

int QnsArray::CopyBackupFile(CStringArray& failed, CStringArray& copied, CString source, CString target,
                             CString backup, int mode, CString pattern) {
  if (source.IsEmpty() || target.IsEmpty()) return 0;
  // many files into few folders: each listed once for the look-ups of the
  // files being made (an inner call shares the outer listings)
  ZkFolderListings listings;
  auto slash = [](CString& folder) {
    if (!down_qn_store::IsSep(folder[folder.GetLength() - 1])) folder += L"\\";
  };
  slash(source);
  slash(target);
  if (!backup.IsEmpty()) slash(backup);
  CStringArray folders;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(source + pattern, &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const CString name = data.cFileName;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (name != L"." && name != L".." && name.CompareNoCase(L"$.UpDateSysData") != 0 &&
            name.CompareNoCase(L"$.UpDateMenu") != 0)
          folders.Add(name);
        continue;
      }
      if (name == L"Brenlow.exe" || name == L"$.UpDateReadme.txt") continue;
      const CString to = target + name;
      const bool exists = CStringOpr::FindFile(to) != 0;
      if (!backup.IsEmpty() && exists) {
        CreateDirectoryW(backup, NULL);
        if (!CopyFileW(to, backup + name, FALSE)) failed.Add(to);
      }
      if (exists) {
        if (mode == 5) continue;
        mode = 3;
      }
      if (CopyFileW(source + name, to, FALSE))
        copied.Add(to);
      else
        failed.Add(to);
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  for (INT_PTR i = 0; i < folders.GetSize(); i++) {
    CreateDirectoryW(target + folders[i], NULL);
    CString sub;
    if (!backup.IsEmpty()) {
      sub = backup + folders[i] + L"\\";
      CreateDirectoryW(sub, NULL);
    }
    mode = CopyBackupFile(failed, copied, source + folders[i], target + folders[i], sub, mode, L"*.*");
    if (mode == 0) return 0;
  }
  return mode;
}
