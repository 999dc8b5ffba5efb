// Picture menu groups and files: reading and writing ".mni" files and
// making the button pictures once by running each button's script.
#include "ImgMenu.h"

#include <afxwin.h>
#include <windows.h>
#include <zklistings.h>
#include <zkwin.h>

#include <exception>
#include <string>
#include <vector>

#include <JAction.h>
#include <JScript.h>
#include <Path.h>
#include <RunJScript.h>
#include <RunJScriptOut.h>
#include <StringOpr.h>

namespace ImgMenuFile {

// Decodes the file's bytes into lines (LF or CR LF ends). 0 when the file is
// missing, too large or holds an overlong line.
int ReadLines(const CString& path, CStringArray& lines, int& failed) {
  failed = 0;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return 0;
  const ULONGLONG size = file.GetLength();
  if (size > static_cast<ULONGLONG>(JImgMenuArray::kMaxFileBytes)) {
    failed = 1;
    return 0;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  try {
    if (size > 0 && file.Read(&bytes[0], static_cast<UINT>(size)) != static_cast<UINT>(size)) {
      failed = 1;
      return 0;
    }
  } catch (CException* e) {
    e->Delete();
    failed = 1;
    return 0;
  }
  bool utf8 = false;
  size_t start = 0;
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    utf8 = true;
    start = 3;
  }
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    size_t stop = end;
    if (stop > start && bytes[stop - 1] == '\r') stop--;
    if (stop - start > static_cast<size_t>(JImgMenuArray::kMaxLineChars)) {
      failed = 1;
      return 0;
    }
    // a line's text ends at a NUL, as it did for the text-mode reading of
    // the files' first writers
    const size_t nul = bytes.find('\0', start);
    const std::string line = bytes.substr(start, (nul < stop ? nul : stop) - start);
    lines.Add(utf8 ? CString(ZkFromUtf8(line).c_str())
                   : CharToWChar(CStringA(line.data(), static_cast<int>(line.size()))));
    start = end + 1;
  }
  return 1;
}

CString Size(double v) { return CStringOpr::TrimZero(v, -1, 1); }

// A button path made absolute by CStringOpr::GetAbsolutePath's rule, with the
// menu file's folder found once for the whole file.
CString AbsoluteIn(const CString& path, const CString& folder) {
  CPath p(path);
  if (p.IsRelativePath()) return p.GetAbsolutePath(folder);
  if (p.IsFileName()) return folder + path;
  return path;
}

// path[?caption]|tip|action|run directly|close menu
void ParseButton(const CString& line, const CString& folder, CJButtonParam& button) {
  // The pieces between the "|"s (a trailing "|" leaves an empty last one);
  // those past the fifth are not read.
  const int n = line.GetLength();
  int starts[5], ends[5], count = 0;
  for (int from = 0; count < 5;) {
    const int bar = line.Find(L'|', from);
    starts[count] = from;
    ends[count++] = bar < 0 ? n : bar;
    if (bar < 0) break;
    from = bar + 1;
  }
  auto piece = [&](int k) { return CString(static_cast<LPCWSTR>(line) + starts[k], ends[k] - starts[k]); };
  CString caption;
  CString path = CStringOpr::SpliteString(piece(0), L"?", &caption);
  if (!caption.IsEmpty()) {
    caption.Replace(L"&", L";");
    button.m_sCommand = caption;
  }
  button.m_sName = AbsoluteIn(path, folder);
  button.m_sTip = count > 1 && ends[1] > starts[1] ? piece(1) : button.m_sName;
  if (count > 2) button.m_sShortcut = piece(2);
  if (count > 3) button.m_sOption = piece(3);
  if (count > 4) button.m_sBitmap = piece(4);
}

CString ButtonLine(const CJButtonParam& b) {
  CString path = b.m_sName;
  if (!b.m_sCommand.IsEmpty()) {
    CString caption = b.m_sCommand;
    caption.Replace(L";", L"&");
    caption.Remove(L'\n');
    path.Format(L"%s?%s", (LPCWSTR)b.m_sName, (LPCWSTR)caption);
  }
  CString line;
  line.Format(L"%s|%s|%s|%s|%s", (LPCWSTR)path, (LPCWSTR)b.m_sTip, (LPCWSTR)b.m_sShortcut, (LPCWSTR)b.m_sOption,
              (LPCWSTR)b.m_sBitmap);
  return line;
}

bool IsGroupLine(const CString& line) { return line.GetLength() >= 3 && line.Left(3) == L"***"; }

// A group or button line as written: a line feed held by one of its texts
// would split it, so none is written. A lone CR is a character of the text
// like any other: the reader ends lines at LF (taking one CR before it), so
// it reads back where it stood, also at a line's end.
CString OneLine(CString line) {
  line.Remove(L'\n');
  return line;
}

// Writes GBK lines, CR LF each; 0 when the file could not be written.
int WriteLines(const CStringArray& lines, const CString& path) { return CStringOpr::SaveTextFile(lines, path); }

void PreviewFailed(const CJButtonParam& button) {
  CString msg;
  msg.Format(L"生成 %s 文件\n第 %d 个动作预览的时候失败！", (LPCWSTR)button.m_sName, _wtoi(button.m_sShortcut));
  AfxMessageBox(msg);
}

}  // namespace ImgMenuFile

// ---------------------------------------------------------------- JImgMenuItem

JImgMenuItem::JImgMenuItem() { Reset(); }

JImgMenuItem::JImgMenuItem(const JImgMenuItem& other) { *this = other; }

JImgMenuItem& JImgMenuItem::operator=(const JImgMenuItem& other) {
  if (this == &other) return *this;
  m_sName = other.m_sName;
  m_sTip = other.m_sTip;
  m_nRow = other.m_nRow;
  m_nCol = other.m_nCol;
  m_dRowWidth = other.m_dRowWidth;
  m_dColHeight = other.m_dColHeight;
  m_nBlack = other.m_nBlack;
  m_nColor = other.m_nColor;
  m_nShowTip = other.m_nShowTip;
  m_aButtons.RemoveAll();
  for (INT_PTR i = 0; i < other.m_aButtons.GetSize(); i++) {
    CJButtonParam b = other.m_aButtons[i];
    m_aButtons.Add(b);
  }
  m_aPreview.RemoveAll();
  m_aPreview.Append(other.m_aPreview);
  m_nCurSel = other.m_nCurSel;
  return *this;
}

JImgMenuItem::~JImgMenuItem() {}

bool JImgMenuItem::operator==(const JImgMenuItem& other) const {
  if (m_aButtons.GetSize() != other.m_aButtons.GetSize()) return false;
  for (INT_PTR i = 0; i < m_aButtons.GetSize(); i++)
    if (m_aButtons[i] != other.m_aButtons[i]) return false;
  return true;
}

void JImgMenuItem::Reset() {
  m_aButtons.RemoveAll();
  m_aPreview.RemoveAll();
  m_nCurSel = 0;
  m_nRow = 3;
  m_nCol = 3;
  m_dRowWidth = 25.0;
  m_dColHeight = 25.0;
  m_sName.Empty();
  m_sTip.Empty();
  m_nBlack = 1;
  m_nColor = 1;
  m_nShowTip = 1;
}

CString JImgMenuItem::GetString() const {
  CString s;
  s.Format(L"%s|%s|%d|%d|%s|%s|%d|%d|%d|%d", (LPCWSTR)m_sName, (LPCWSTR)m_sTip, m_nRow, m_nCol,
           (LPCWSTR)ImgMenuFile::Size(m_dRowWidth), (LPCWSTR)ImgMenuFile::Size(m_dColHeight), m_nCurSel, m_nBlack,
           m_nColor, m_nShowTip);
  return s;
}

void JImgMenuItem::SetString(CString text) {
  CStringArray p;
  CStringOpr::SpliteStrToAry(text, L"|", p);
  for (INT_PTR i = 0; i < p.GetSize(); i++) p[i] = CStringOpr::TrimSpace(p[i]);
  const INT_PTR n = p.GetSize();
  if (n > 0) m_sName = p[0];
  if (n > 1) m_sTip = p[1];
  if (n > 2) m_nRow = _wtoi(p[2]);
  if (n > 3) m_nCol = _wtoi(p[3]);
  if (n > 4) m_dRowWidth = _wtof(p[4]);
  if (n > 5) m_dColHeight = _wtof(p[5]);
  if (n > 6) m_nCurSel = _wtoi(p[6]);
  if (n > 7) m_nBlack = _wtoi(p[7]);
  if (n > 8) m_nColor = _wtoi(p[8]);
  if (n > 9) m_nShowTip = _wtoi(p[9]);
}

void JImgMenuItem::MoidfyNoValidDate() {
  auto clampInt = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
  auto clampD = [](double v, double lo, double hi) { return !(v >= lo) ? lo : (v > hi ? hi : v); };
  m_nRow = clampInt(m_nRow, 1, 100);
  m_nCol = clampInt(m_nCol, 1, 100);
  const int cx = GetSystemMetrics(SM_CXSCREEN);
  const int cy = GetSystemMetrics(SM_CYSCREEN);
  m_dRowWidth = clampD(m_dRowWidth, 3.0, cx > 3 ? cx : 3.0);
  m_dColHeight = clampD(m_dColHeight, 3.0, cy > 3 ? cy : 3.0);
}

int JImgMenuItem::FindImgMenuByName(CString& path, CString name) const {
  for (INT_PTR i = 0; i < m_aButtons.GetSize(); i++) {
    CString base;
    CStringOpr::getNameWithoutPath(m_aButtons[i].m_sName, base);
    if (base == name) {
      path = m_aButtons[i].m_sName;
      return static_cast<int>(i);
    }
  }
  return -1;
}

namespace ImgMenuFile {

// The picture of the button's script: made by a run of its action when the
// script holds none yet, and kept in the script file.
void ScriptPicture(const CJButtonParam& button, ImageSetup& picture) {
  JScript script;
  if (!script.ReadFile(button.m_sName, 0)) return;
  if (!script.havePreview()) {
    try {
      script.m_nCurAct = script.m_aAction.GetActByButton(_wtoi(button.m_sShortcut));
      int made = 0;
      if (script.IsValidAct(-1) && script.GetAction(-1).m_nKind == 0) {
        CRunJScriptOut out(script);
        out.m_nOutMode = 1;  // results stay in memory
        out.m_sScriptPath = button.m_sName;
        script.m_bPreview = 1;
        if (CRunJScript::ExecuteScript(script, out, nullptr, nullptr)) {
          // The view is fitted to the images as the run styled them: texts
          // take the run's text styles and measure with them, so the
          // picture's window covers every image.
          JDatabase db(out.m_cDatabase);
          db.JImageForDatabase(1);
          if (script.GetAction(-1).m_nKind == 0) {
            ImageSetup& kept = script.m_cPreview;
            kept.m_aImage.Reset();
            db.explode(kept.m_aImage);
            kept.m_rect = kept.m_aImage.GetRect();
            kept.m_bUseImageRect = 1;
            made = kept.m_aImage.GetSize() > 0;
          }
        }
        script.m_bPreview = 0;
      }
      // Only a made picture is worth writing back; a failed run leaves the
      // file as it was.
      if (made) script.SaveFile(button.m_sName, 0);
    } catch (const std::exception&) {
      PreviewFailed(button);
    } catch (CException* e) {
      e->Delete();
      PreviewFailed(button);
    }
    // The run and the save may have made or removed files.
    ZkFolderListings::Forget();
  }
  picture = script.m_cPreview;
}

}  // namespace ImgMenuFile

void JImgMenuItem::GetAllPreview() {
  m_aPreview.RemoveAll();
  m_aPreview.SetSize(m_aButtons.GetSize(), 0);
  for (INT_PTR i = 0; i < m_aButtons.GetSize(); i++) {
    const CJButtonParam& button = m_aButtons[i];
    ImageSetup& picture = m_aPreview[i];
    // A missing script shows only its tip: no script is made for it.
    if (CStringOpr::FindFile(button.m_sName)) ImgMenuFile::ScriptPicture(button, picture);
    picture.m_sName = button.m_sTip;
  }
}

// --------------------------------------------------------------- JImgMenuArray

JImgMenuArray::JImgMenuArray() : m_nCurGroup(0) {}

JImgMenuArray::JImgMenuArray(const JImgMenuArray& other) : m_nCurGroup(0) { *this = other; }

JImgMenuArray& JImgMenuArray::operator=(const JImgMenuArray& other) {
  if (this == &other) return *this;
  RemoveAll();
  for (INT_PTR i = 0; i < other.GetSize(); i++) Add(other[i]);
  m_sFilePath = other.m_sFilePath;
  m_sMenuName = other.m_sMenuName;
  m_nCurGroup = other.m_nCurGroup;
  return *this;
}

JImgMenuArray::~JImgMenuArray() {}

bool JImgMenuArray::operator==(const JImgMenuArray& other) const {
  if (GetSize() != other.GetSize()) return false;
  for (INT_PTR i = 0; i < GetSize(); i++)
    if ((*this)[i] != other[i]) return false;
  return true;
}

int JImgMenuArray::LoadToolbarFile(CString path) {
  RemoveAll();
  CStringArray lines;
  int failed = 0;
  if (!ImgMenuFile::ReadLines(path, lines, failed)) {
    CString msg;
    if (failed) {
      AfxMessageBox(L"Unable to load Zarnek Menu File!");
    } else {
      msg.Format(L"Could not open file %s.\n", (LPCWSTR)path);
      AfxMessageBox(msg);
    }
    return 0;
  }
  CStringOpr::getNameWithoutPath(path, m_sMenuName);
  m_nCurGroup = 0;
  if (lines.GetSize() == 0) return 0;
  CStringArray head;
  CStringOpr::SpliteStrToAry(lines[0], L",", head);
  if (head.GetSize() > 0 && !lines[0].IsEmpty()) m_sMenuName = head[0];
  if (head.GetSize() > 1) m_nCurGroup = _wtoi(head[1]);
  if (lines.GetSize() < 2) return 0;

  // Groups and their buttons are counted first and made in place, so no
  // array grows (and copies what it holds) more than once.
  std::vector<INT_PTR> counts;
  for (INT_PTR i = 1; i < lines.GetSize(); i++) {
    if (ImgMenuFile::IsGroupLine(lines[i])) counts.push_back(0);
    else if (!counts.empty() && !lines[i].IsEmpty()) counts.back()++;
  }
  INT_PTR kept = 0;
  for (INT_PTR n : counts) kept += n > 0;
  SetSize(0, kept < kMaxGroups ? kept : kMaxGroups);
  // A group without buttons is never kept; reading stops once the most
  // groups a menu may hold are complete.
  auto close = [this](JImgMenuItem* group) {
    if (!group) return;
    if (group->m_aButtons.GetSize() == 0) RemoveAt(GetSize() - 1);
    else group->m_aButtons.SetSize(group->m_aButtons.GetSize(), 0);
  };
  CString folder;
  CStringOpr::getPath(path, folder);
  JImgMenuItem* group = nullptr;
  size_t at = 0;
  for (INT_PTR i = 1; i < lines.GetSize(); i++) {
    const CString& line = lines[i];
    if (ImgMenuFile::IsGroupLine(line)) {
      close(group);
      group = nullptr;
      if (GetSize() >= kMaxGroups) break;
      group = &ElementAt(Add(JImgMenuItem()));
      group->SetString(line.Mid(3));
      const INT_PTR n = counts[at++];
      group->m_aButtons.SetSize(0, n < kMaxButtons ? n : kMaxButtons);
    } else if (group && !line.IsEmpty() && group->m_aButtons.GetSize() < kMaxButtons) {
      CJButtonParam fresh;
      CJButtonParam& button = group->m_aButtons.ElementAt(group->m_aButtons.Add(fresh));
      ImgMenuFile::ParseButton(line, folder, button);
    }
  }
  close(group);
  SetSize(GetSize(), 0);
  m_sFilePath = path;
  if (GetSize() == 0) return 0;
  // Menus name many scripts in few folders: each folder is listed once for
  // the look-ups without case instead of once per missing script.
  ZkFolderListings listings;
  for (INT_PTR i = 0; i < GetSize(); i++) ElementAt(i).GetAllPreview();
  return 1;
}

int JImgMenuArray::SaveToolbarFile(CString path) {
  CStringArray lines;
  CString head;
  head.Format(L"%s,%d", (LPCWSTR)m_sMenuName, m_nCurGroup);
  lines.Add(head);
  lines.Add(L"");
  lines.Add(L"//说明");
  lines.Add(L"//文件第一行表示菜单窗口名称，上次选择的分组");
  lines.Add(L"//***分组名称|分组提示文字|行数|列数|行宽|列高|当前选择项|白底0\\黑底1|黑白0\\彩色1|显示提示");
  lines.Add(
      L"//文件路径（可为菜单未见的相对路径，如：..\\例子\\x.qnf）|文件提示文字|运行第几个动作[默认1]|是否直接运行|是否关闭菜单");
  lines.Add(L"");
  for (INT_PTR g = 0; g < GetSize(); g++) {
    const JImgMenuItem& group = (*this)[g];
    lines.Add(ImgMenuFile::OneLine(L"***" + group.GetString()));
    for (INT_PTR b = 0; b < group.m_aButtons.GetSize(); b++)
      lines.Add(ImgMenuFile::OneLine(ImgMenuFile::ButtonLine(group.m_aButtons[b])));
    lines.Add(L"");
  }
  // A file that cannot be written is reported by the text-file writer's
  // message box; callers get 1 either way.
  ImgMenuFile::WriteLines(lines, path);
  return 1;
}

void JImgMenuArray::SaveToolbarPostion(CString path) {
  CStringArray lines;
  int failed = 0;
  if (!ImgMenuFile::ReadLines(path, lines, failed)) return;
  if (lines.GetSize() > 0) {
    const CString name = CStringOpr::SpliteString(lines[0], L",");
    lines[0].Format(L"%s,%d", (LPCWSTR)name, m_nCurGroup);
  }
  int count = 0;
  for (INT_PTR i = 1; i < lines.GetSize(); i++) {
    if (!ImgMenuFile::IsGroupLine(lines[i])) continue;
    JImgMenuItem parsed;
    parsed.SetString(lines[i].Mid(3));
    if (count < GetSize() && (*this)[count].m_sName == parsed.m_sName) {
      parsed.m_nCurSel = (*this)[count].m_nCurSel;
      lines[i] = ImgMenuFile::OneLine(L"***" + parsed.GetString());
    }
    count++;
  }
  ImgMenuFile::WriteLines(lines, path);
}
