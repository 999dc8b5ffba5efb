// The stored forms of a script: plain and packed ".qnf" files and the hex
// text that drawings keep. Packing and unpacking happen in memory; saves go
// through a fresh file beside the target and a rename.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <afxwin.h>
#include <windows.h>
#include <zkwin.h>

#include <CPPMessageBox.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <ZipUtil.h>

#include "JScript.h"

namespace {

const BYTE kPackedSig0 = 0x99;
// The largest member a packed file may unpack to.
const size_t kMaxMember = size_t(256) << 20;

// Fills six bytes running down from 0x99 to 0x94 and leaves the other 34 at zero. The readers test
// just the first byte but consume all 40, so that the flag behind the signature lands in place.
void PackedSignature(BYTE sig[40]) {
  for (int i = 0; i < 40; i++) sig[i] = 0;
  for (int i = 0; i < 6; i++) sig[i] = static_cast<BYTE>(0x99 - i);
}

// Runs a read over the bytes; any archive or file error answers 0.
template <class F>
int ReadBytes(const BYTE* data, size_t size, F body) {
  // Works on the caller's bytes without copying them, so data has to outlive the call; Detach lets
  // go of the buffer before mem is destroyed.
  CMemFile mem(const_cast<BYTE*>(data), static_cast<UINT>(size));
  int result = 0;
  try {
    CArchive ar(&mem, CArchive::load);
    result = body(ar);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    result = 0;
  }
  mem.Detach();
  return result;
}

// Replaces the contents of bytes with the whole of mem. The rewind is needed because a writer
// leaves the position at the end, where Read would deliver nothing.
void TakeBytes(CMemFile& mem, CByteArray& bytes) {
  const ULONGLONG n = mem.GetLength();
  bytes.SetSize(static_cast<INT_PTR>(n));
  mem.SeekToBegin();
  if (n) mem.Read(bytes.GetData(), static_cast<UINT>(n));
}

void ShowUpdateMessage() {
  static const wchar_t kBody[] =
      L"<center>打开Quennit文件失败，请下载软件最新软件!!!</center>"
      L"<center><h2><a href=\"https://www.zarnek.com/download\">点击下载最新Quennit!</a></h2></center>";
  PPMSGBOXPARAMS params;
  CWnd* main = AfxGetMainWnd();
  params.hParentWnd = main ? main->GetSafeHwnd() : NULL;
  params.lpszText = kBody;
  params.lpszCaption = L"Quennit需要更新！";
  params.dwStyle = MB_USERICON;
  params.hUserIcon = STDGlobeInfo()->GetCompanyIcon(-1);
  CPPMessageBox::MessageBoxIndirectW(&params);
}

}  // namespace

int ZkScriptSaveReplacing(const CString& path, const BYTE* data, size_t size) {
  if (path.IsEmpty()) return 0;
  return ZkSaveFile(path.GetString(), data, size) ? 1 : 0;
}

// A file that cannot be opened leaves bytes untouched; a read error part way answers 0 with the
// blocks read so far still in it. An empty file counts as read and gives no bytes, so callers
// check the size before they look at a signature.
int ZkScriptReadWhole(const CString& path, CByteArray& bytes) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return 0;
  bytes.RemoveAll();
  BYTE block[65536];
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(h, block, sizeof block, &got, NULL)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    const INT_PTR at = bytes.GetSize();
    // Room doubles: growing by each block would copy the whole file again
    // for every block read.
    bytes.SetSize(at + got, at > 65536 ? at : 65536);
    memcpy(bytes.GetData() + at, block, got);
  }
  CloseHandle(h);
  // Puts the growth step back to 0, so that later additions do not inherit the large step used
  // while reading.
  bytes.SetSize(bytes.GetSize(), 0);
  return ok ? 1 : 0;
}

// ---------------------------------------------------------------- forms

int JScript::ReadPlainBody(CArchive& ar) {
  BYTE sig[40];
  // Throws when fewer than 40 bytes are left, which ReadBytes turns into a 0.
  ar.EnsureRead(sig, 40);
  if (sig[0] != 0x58) return 0;
  int flag = 0;
  ar >> flag;
  // A negative flag stands for a form without a body: it counts as read, and the script keeps the
  // contents it has.
  if (flag < 0) return 1;
  return ESerialize(ar);
}

int JScript::WritePlainForm(CByteArray& bytes) {
  CMemFile mem;
  {
    CArchive ar(&mem, CArchive::store);
    BYTE sig[40];
    ZkPlainSignature(sig);
    ar.Write(sig, 40);
    ar << (int)0;
    ESerialize(ar);
    // The archive buffers its output, so it has to be closed before TakeBytes measures mem.
    ar.Close();
  }
  TakeBytes(mem, bytes);
  return 1;
}

// Builds the form from the inside out: the hex text of SaveString as one line, zipped as a single
// member, passed through ReadFileToByteArray, then written behind signature and flag.
// ReadEncryptFile undoes these steps in reverse order, so the two must change together.
int JScript::WritePackedForm(CByteArray& bytes) {
  CString hex;
  SaveString(hex);
  CStringA line;
  line = CStringA(hex);  // hex digits only
  line += "\r\n";
  CByteArray zip;
  if (!ZipPackOne("file.dat", reinterpret_cast<const BYTE*>(line.GetString()), line.GetLength(), zip)) return 0;
  CByteArray scrambled;
  {
    CMemFile mem;
    mem.Write(zip.GetData(), static_cast<UINT>(zip.GetSize()));
    mem.SeekToBegin();
    CStringOpr::ReadFileToByteArray(mem, scrambled);
  }
  CMemFile mem;
  {
    CArchive ar(&mem, CArchive::store);
    BYTE sig[40];
    PackedSignature(sig);
    ar.Write(sig, 40);
    ar << (int)0;
    CStringOpr::ESerialize(ar, scrambled);
    ar.Close();
  }
  TakeBytes(mem, bytes);
  return 1;
}

// Answers 0 for plain, 1 for packed and -1 for anything else, including a file that is missing,
// cannot be opened or is shorter than 40 bytes. The first byte alone decides, so a match does not
// prove that the rest can be read.
int JScript::JustFileType(CString path) {
  if (!CStringOpr::FindFile(path)) return -1;
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return -1;
  BYTE sig[40];
  DWORD got = 0;
  const BOOL ok = ::ReadFile(h, sig, 40, &got, NULL);
  CloseHandle(h);
  if (!ok || got < 40) return -1;
  if (sig[0] == 0x58) return 0;
  if (sig[0] == kPackedSig0) return 1;
  return -1;
}

// The first check that fails gives the reason; an empty string means that the file opens and
// starts with a known signature.
CString JScript::WhyNoScriptFile(CString path) {
  const DWORD attributes = path.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return L"not found";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return L"a folder, not a script file";
  // opened as the file layer opens it, for the true reason: a FIFO, a socket
  // or a device is no regular file, which the layer reports as access denied
  const int fd = ZkOpenRegular(ZkNativePath(std::wstring(path.GetString())), O_RDONLY);
  // errno still belongs to the failed open here; a call put in between could overwrite it.
  if (fd < 0) {
    if (errno == ZK_ENOTREGULAR) return L"not a regular file";
    if (errno == EISDIR) return L"a folder, not a script file";
    return errno == EACCES || errno == EPERM ? L"cannot be read: permission denied" : L"cannot be read";
  }
  close(fd);
  if (JustFileType(path) < 0) return L"not a script file";
  return CString();
}

int JScript::ReadNoEncryptFile(CString path) {
  CByteArray bytes;
  if (!ZkScriptReadWhole(path, bytes)) return 0;
  if (bytes.GetSize() < 40 || bytes[0] != 0x58) return 0;
  const int result =
      ReadBytes(bytes.GetData(), bytes.GetSize(), [this](CArchive& ar) { return ReadPlainBody(ar); });
  // Remembered so that SaveFile writes the script back in the form it was read from.
  m_bPacked = 0;
  return result;
}

int JScript::ReadEncryptFile(CString path) {
  CByteArray bytes;
  if (!ZkScriptReadWhole(path, bytes)) return 0;
  if (bytes.GetSize() < 40 || bytes[0] != kPackedSig0) return 0;
  CByteArray scrambled;
  int flag = 0;
  const int got = ReadBytes(bytes.GetData(), bytes.GetSize(), [&](CArchive& ar) {
    BYTE sig[40];
    ar.EnsureRead(sig, 40);
    ar >> flag;
    if (flag < 0) return 1;
    return CStringOpr::ESerialize(ar, scrambled);
  });
  int result = got;
  // With a negative flag there is no payload and the 1 from the lambda stands. Otherwise the
  // result starts again at 0, and unpacking and ReadString both have to succeed.
  if (got && flag >= 0) {
    result = 0;
    CMemFile mem;
    CByteArray zip;
    if (scrambled.GetSize() && CStringOpr::SaveByteArrayToFile(scrambled, mem)) TakeBytes(mem, zip);
    CByteArray member;
    if (zip.GetSize() && ZipUnpackFirst(zip.GetData(), zip.GetSize(), member, kMaxMember)) {
      // The member's lines joined without separators.
      CString text;
      wchar_t* out = text.GetBuffer(static_cast<int>(member.GetSize()) + 1);
      int n = 0;
      for (INT_PTR i = 0; i < member.GetSize(); i++) {
        const BYTE b = member[i];
        // Drops the line end that WritePackedForm adds. ReadString would decode it as one more
        // byte, and a single break character inside the text would shift the pairing of the digits
        // after it.
        if (b != '\r' && b != '\n') out[n++] = b;
      }
      text.ReleaseBuffer(n);
      result = ReadString(text);
    }
  }
  m_bPacked = 1;
  return result;
}

int JScript::SaveNoEncryptFile(CString path) {
  // Writing the form can change the count. A failed save puts the old one back, because SaveFile
  // compares it with the count in the file.
  const int count = m_nSaveCount;
  CByteArray bytes;
  WritePlainForm(bytes);
  if (!ZkScriptSaveReplacing(path, bytes.GetData(), bytes.GetSize())) {
    m_nSaveCount = count;  // the file still holds the older save
    return 0;
  }
  return 1;
}

int JScript::SaveEncryptFile(CString path) {
  const int count = m_nSaveCount;
  CByteArray bytes;
  if (!WritePackedForm(bytes) || !ZkScriptSaveReplacing(path, bytes.GetData(), bytes.GetSize())) {
    m_nSaveCount = count;
    return 0;
  }
  return 1;
}

static int ReadEither(JScript& script, const CString& path) {
  switch (JScript::JustFileType(path)) {
    case 0: return script.ReadNoEncryptFile(path);
    case 1: return script.ReadEncryptFile(path);
    default: return 0;
  }
}

// A missing file answers 0 and leaves the script alone. A file that is there but cannot be read
// resets the script, and report decides whether the user is told.
int JScript::ReadFile(CString path, int report) {
  if (!CStringOpr::FindFile(path)) return 0;
  if (ReadEither(*this, path)) {
    m_sFilePath = path;
    return 1;
  }
  Reset();
  if (report) ShowUpdateMessage();
  return 0;
}

int JScript::SaveFile(CString path, int check) {
  if (!CStringOpr::IsFile(path, L"")) return 0;
  if (check && CStringOpr::FindFile(path)) {
    // A separate script takes the file's contents, so that the counts can be compared without
    // touching this one. A file that cannot be read raises no question.
    JScript other;
    if (ReadEither(other, path)) {
      other.m_sFilePath = path;
      if (other.m_nSaveCount != m_nSaveCount &&
          AfxMessageBox(L"此文件已经被其它窗口编辑过，是否重新加载！", MB_YESNO) == IDYES)
        *this = other;
    }
  }
  return m_bPacked == 1 ? SaveEncryptFile(path) : SaveNoEncryptFile(path);
}

// Turns the digits into bytes, lets SaveByteArrayToFile restore the plain form and reads that.
// Text that yields fewer than 40 bytes or another first byte is refused with the script untouched;
// a failure in the body resets it, since part of it may already be loaded.
int JScript::ReadString(CString text, int) {
  if (text.IsEmpty()) return 0;
  const int length = text.GetLength();
  CByteArray bytes;
  // Rounds up, so an odd digit at the end gets a byte of its own as the high half: "4A5" becomes
  // 0x4A and 0x50.
  bytes.SetSize((length + 1) / 2);
  auto digit = [](wchar_t c) -> int {
    // Just the low byte of a character counts, and lowercase letters are not accepted as digits.
    const unsigned v = static_cast<unsigned>(c) & 0xFF;
    if (v >= '0' && v <= '9') return static_cast<int>(v - '0');
    if (v >= 'A' && v <= 'F') return static_cast<int>(v - 'A' + 10);
    return -1;
  };
  for (int i = 0, k = 0; i < length; i += 2, k++) {
    const int hi = digit(text[i]);
    int value = 0;
    // A bad digit does not stop the reading: a bad first one makes the whole byte 0, a bad second
    // one counts as 0, so "4G" gives 0x40.
    if (hi >= 0) {
      const int lo = i + 1 < length ? digit(text[i + 1]) : -1;
      value = lo >= 0 ? hi * 16 + lo : hi * 16;
    }
    bytes[k] = static_cast<BYTE>(value);
  }
  CMemFile mem;
  CStringOpr::SaveByteArrayToFile(bytes, mem);
  CByteArray plain;
  TakeBytes(mem, plain);
  if (plain.GetSize() < 40 || plain[0] != 0x58) return 0;
  const int result =
      ReadBytes(plain.GetData(), plain.GetSize(), [this](CArchive& ar) { return ReadPlainBody(ar); });
  if (!result) Reset();
  return result;
}

// Inverse of ReadString: each byte becomes two digits, high half first, so 0x4A is written as
// "4A". The letters must be uppercase, as ReadString takes no others.
int JScript::SaveString(CString& text, int) {
  CByteArray plain;
  WritePlainForm(plain);
  CByteArray scrambled;
  {
    CMemFile mem;
    if (plain.GetSize()) mem.Write(plain.GetData(), static_cast<UINT>(plain.GetSize()));
    mem.SeekToBegin();
    CStringOpr::ReadFileToByteArray(mem, scrambled);
  }
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  const INT_PTR n = scrambled.GetSize();
  wchar_t* out = text.GetBuffer(static_cast<int>(n * 2) + 1);
  for (INT_PTR i = 0; i < n; i++) {
    out[2 * i] = kDigits[scrambled[i] >> 4];
    out[2 * i + 1] = kDigits[scrambled[i] & 15];
  }
  text.ReleaseBuffer(static_cast<int>(n * 2));
  return 1;
}
