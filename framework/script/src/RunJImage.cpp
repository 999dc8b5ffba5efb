/*
 * Interprets text lines against the images of a JDatabase, either to change them or to answer a
 * question about them. OutPutToImage first tries a line as the formula of a new image and
 * otherwise splits it at "=|=" into a command word and its fields; OutPutFromImage takes GETENT
 * lines and wraps the answer in a script statement. Both turn an id list into images with
 * FindImages and then treat each image by its kind. Images of kind "IMAGE" are served by their
 * owner's hook, which reads the operation from the image itself, while the others are read and set
 * directly, within the keys IsProtocolKey allows.
 */
#include "RunJImage.h"

#include <afxcoll.h>

#include <cmath>

#include "JDatabase.h"
#include "JGeometry.h"
#include "JImage.h"
#include "JStyle.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"

namespace {

const wchar_t kSep[] = L"=|=";

// The returned count includes the command word, so callers compare it with the full field number
// before they index into the array.
int Split(const CString& text, const wchar_t* sep, CStringArray& out) {
  out.RemoveAll();
  CStringOpr::SpliteStrToAry(text, sep, out);
  return (int)out.GetSize();
}

// Ids joined by ":"; ids that find no image are skipped.
void FindImages(JDatabase* pDb, const CString& list, CArray<JImage*, JImage*>& out) {
  CStringArray ids;
  Split(list, L":", ids);
  // Appends in list order and does not filter repeats: "3:3" yields the same image twice, so
  // COPYENT would then make two copies.
  for (INT_PTR i = 0; i < ids.GetSize(); i++) {
    CString id = ids[i];
    id.Trim();
    if (id.IsEmpty()) continue;
    JImage* img = pDb->m_aImage.OpenId(_wtoi(id));
    if (img) out.Add(img);
  }
}

JPoint3d Point(const CString& text) {
  JPoint3d p;
  p.SetDataByString(text);
  return p;
}

// An image without an owner has no hook; the empty name is how callers recognise that. An owner
// "Abc" gives "AbcEntityOperation".
CString HookName(const JImage* img) {
  return img->m_sOwner.IsEmpty() ? CString() : img->m_sOwner + L"EntityOperation";
}

// Calls the owner module's hook of an entity image with the operation text
// and list; the first result when an answer is wanted. The results are
// cleared first so that a hook that answers nothing gives an empty value
// rather than an earlier call's answer.
CString CallHook(JImage* img, const CString& operation, CStringArray& list, bool wantAnswer) {
  const CString hook = HookName(img);
  if (hook.IsEmpty()) return CString();
  CSTDGlobeInfo* info = STDGlobeInfo();
  // The hook receives the image as its argument, so the operation must be on the image before
  // RunFunction is called.
  img->m_sOperation = operation;
  if (wantAnswer) info->SetResult(CString());
  info->RunFunction(hook, list, img);
  return wantAnswer ? info->GetResult(0) : CString();
}

bool IsEntityImage(const JImage* img) { return img->IsA() == L"IMAGE"; }

// A block written without a name takes it from the block definition with its
// definition number: the latest one that redefines, else the earliest.
void NameBlock(JDatabase* pDb, JBlock* block) {
  // Goes from the last image to the first, and each match overwrites the name until one with flag
  // 1 ends the search. With matching definitions A (flag 0), B (flag 1), C (flag 0) in that order,
  // C is taken, then B, and the loop stops at B; without any flag 1 it ends on A.
  for (INT_PTR i = pDb->m_aImage.GetSize() - 1; i >= 0; i--) {
    JBlockTable* def = dynamic_cast<JBlockTable*>(pDb->m_aImage[i]);
    if (!def || def->m_sName.IsEmpty() || def->m_nDefNo != block->m_nDefNo) continue;
    block->m_sName = def->m_sName;
    if (def->m_nFlag == 1) break;
  }
}

// The full command text is stored before transformBy runs, so it is on the image while the matrix
// is applied.
void Transform(JImage* img, const CString& command, const JMatrix& m) {
  img->m_sOperation = command;
  img->transformBy(m);
}

void SetAttribute(JImage* img, const CString& key, const CString& value) {
  if (IsEntityImage(img)) {
    CStringArray list;
    // COLOR and LAYER are turned into their DXF group codes, 62 and 8; another key is passed on as
    // given. The hook's list is the code followed by the value.
    if (key == L"COLOR")
      list.Add(L"62");
    else if (key == L"LAYER")
      list.Add(L"8");
    else
      list.Add(key);
    list.Add(value);
    CallHook(img, L"SETDXF", list, false);
    return;
  }
  // A key that may not be set on this kind is skipped silently, and SETENT still reports the line
  // as handled.
  if (CRunJImage::IsProtocolKey(img->IsA(), key, 1)) img->SetAttr(key, value, 0);
}

CString PointsOf(const JImage* img) {
  static const wchar_t* kinds[] = {L"LINE", L"POLYLINE", L"TEXT", L"ARC", L"CIRCLE", L"DIM"};
  const CString kind = img->IsA();
  // Kinds outside the list leave the array empty, so their answer is the text of an empty array.
  JPoint3dArray pts;
  for (const wchar_t* k : kinds)
    if (kind == k) img->GetPoints(pts);
  return pts.GetDataToString();
}

CString QueryAttribute(JImage* img, const CString& key) {
  CStringArray list;
  if (IsEntityImage(img)) {
    if (HookName(img).IsEmpty()) return CString();
    if (key == L"COLOR") return CallHook(img, L"GETCOLOR", list, true);
    if (key == L"LAYER") return CallHook(img, L"GETLAYER", list, true);
    if (key == L"POINT") return CallHook(img, L"GETPOINT", list, true);
    if (key == L"RECT") return CallHook(img, L"GETRECT", list, true);
    if (key == L"KIND") return CallHook(img, L"GETKIND", list, true);
    // Keys without an operation of their own share GETDXF, so the key itself has to travel in the
    // list.
    list.Add(key);
    return CallHook(img, L"GETDXF", list, true);
  }
  if (key == L"COLOR") return img->GetAttr(L"62", 6);
  if (key == L"LAYER") return img->GetAttr(L"8", 6);
  if (key == L"POINT") return PointsOf(img);
  if (key == L"RECT") return img->GetRect().GetDataToString();
  if (key == L"KIND") return img->IsA();
  // Asked with forSet 0, which also lets through the read-only keys: "0" on these kinds and "15"
  // on a polyline. "40" is answered for a circle but gives an empty text for a line.
  if (!CRunJImage::IsProtocolKey(img->IsA(), key, 0)) return CString();
  return img->GetAttr(key, 6);
}

}  // namespace

// Decides whether a key may be read, or with forSet also written, on a kind of image. "IMAGE" is
// refused outright because its attributes go through the owner's hook.
int CRunJImage::IsProtocolKey(const CString& kind, const CString& key, int forSet) {
  if (kind == L"IMAGE") return 0;
  if (key == L"0") return !forSet;
  static const wchar_t* common[] = {L"8", L"LAYER", L"62", L"COLOR", L"6", L"48", L"60"};
  for (const wchar_t* k : common)
    if (key == k) return 1;
  // The longest list, that of ARC, has seven keys; the slots left over in each row are null, which
  // is why the lookup tests the pointer before comparing.
  struct KindKeys {
    const wchar_t* kind;
    const wchar_t* keys[8];
  };
  static const KindKeys byKind[] = {
      {L"LINE", {L"10", L"11"}},
      {L"POLYLINE", {L"10", L"11", L"12", L"13", L"14"}},
      {L"TEXT", {L"10", L"11", L"50", L"71", L"72"}},
      {L"ARC", {L"10", L"40", L"50", L"51", L"210", L"220", L"230"}},
      {L"CIRCLE", {L"10", L"40", L"210", L"220", L"230"}},
      {L"DIM", {L"12", L"13", L"10"}},
  };
  for (const KindKeys& kk : byKind) {
    if (kind != kk.kind) continue;
    for (const wchar_t* k : kk.keys)
      if (k && key == k) return 1;
  }
  // The polyline's text is read only.
  return !forSet && kind == L"POLYLINE" && key == L"15";
}

// Makes text fit between the quotes of a C string literal, character by character. Control
// characters without a short form become octal, so 0x1F turns into \037.
CString CRunJImage::EscapeLiteral(const CString& text) {
  CString out;
  for (int i = 0; i < text.GetLength(); i++) {
    const wchar_t c = text[i];
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'"': out += L"\\\""; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          // Octal stops after three digits, so a following digit stays itself.
          CString esc;
          esc.Format(L"\\%03o", (unsigned)c);
          out += esc;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Returns 1 when the line was understood, even if none of its ids found an image, and 0 for a null
// database, an unknown word or a wrong number of fields.
int CRunJImage::OutPutToImage(JDatabase* pDb, CString line) {
  if (!pDb) return 0;
  if (JImage* img = JImage::CreateByFormula(line)) {
    if (JBlock* block = dynamic_cast<JBlock*>(img))
      if (block->m_sName.IsEmpty()) NameBlock(pDb, block);
    pDb->AddImgToDb(img);
    return 1;
  }

  int a = -1, b = -1;
  const CString command = JImage::GetImageString(line, a, b);
  CStringArray f;
  const int n = Split(command, kSep, f);
  if (n == 0) return 0;
  const CString word = f[0];
  CArray<JImage*, JImage*> images;

  if (word == L"dimTextScale") {
    if (n != 6) return 0;
    pDb->m_aDimScale.Add(JDimScale(f[1], f[2], _wtof(f[3]), _wtof(f[4]), _wtof(f[5])));
    return 1;
  }
  if (word == L"COPYENT" || word == L"MOVEENT") {
    if (n != 4) return 0;
    FindImages(pDb, f[1], images);
    JMatrix m;
    m.Translation(Point(f[2]), Point(f[3]));
    // The list was collected before the loop, so copies added to the database here are not visited
    // themselves.
    for (INT_PTR i = 0; i < images.GetSize(); i++) {
      if (word == L"MOVEENT") {
        Transform(images[i], command, m);
      } else {
        // The clone is transformed rather than the original, which therefore keeps its place.
        JImage* copy = images[i]->Clone();
        Transform(copy, command, m);
        pDb->AddImgToDb(copy);
      }
    }
    return 1;
  }
  if (word == L"MIRRORENT") {
    if (n != 5) return 0;
    FindImages(pDb, f[1], images);
    JMatrix m;
    m.Mirroring(Point(f[2]), Point(f[3]));
    const int erase = _wtoi(f[4]);
    for (INT_PTR i = 0; i < images.GetSize(); i++) {
      JImage* copy = images[i]->Clone();
      Transform(copy, command, m);
      pDb->AddImgToDb(copy);
      // The original stays in the database and is only flagged hidden, and only when the last
      // field reads as exactly 1.
      if (erase == 1) images[i]->m_nHide = 1;
    }
    return 1;
  }
  if (word == L"ROTATEENT") {
    if (n != 4) return 0;
    FindImages(pDb, f[1], images);
    JMatrix m;
    m.Rotating(Point(f[2]), _wtof(f[3]));
    for (INT_PTR i = 0; i < images.GetSize(); i++) Transform(images[i], command, m);
    return 1;
  }
  if (word == L"SCALEENT") {
    if (n != 4) return 0;
    FindImages(pDb, f[1], images);
    JPoint3d factors;
    // A comma marks separate factors per axis; a single number serves all three, so "2" becomes
    // (2, 2, 2).
    if (f[3].Find(L',') >= 0) {
      factors = Point(f[3]);
    } else {
      const double v = _wtof(f[3]);
      factors = JPoint3d(v, v, v);
    }
    // A factor near zero would flatten the image, so it becomes 1, as does text that reads as 0.
    // The test is on the size, so a factor of -1 stays.
    if (std::fabs(factors.x) < 0.0001) factors.x = 1;
    if (std::fabs(factors.y) < 0.0001) factors.y = 1;
    if (std::fabs(factors.z) < 0.0001) factors.z = 1;
    JMatrix m;
    m.Scaling(Point(f[2]), factors);
    for (INT_PTR i = 0; i < images.GetSize(); i++) Transform(images[i], command, m);
    return 1;
  }
  if (word == L"DELENT") {
    if (n != 3) return 0;
    FindImages(pDb, f[1], images);
    const int hide = _wtoi(f[2]);
    for (INT_PTR i = 0; i < images.GetSize(); i++) images[i]->m_nHide = hide;
    return 1;
  }
  if (word == L"SETENT") {
    if (n != 4) return 0;
    FindImages(pDb, f[1], images);
    // Only the key is made upper case, so "color" matches COLOR; the value is handed on as
    // written.
    CString key = f[2];
    key.MakeUpper();
    for (INT_PTR i = 0; i < images.GetSize(); i++) SetAttribute(images[i], key, f[3]);
    return 1;
  }
  return 0;
}

// Always returns a complete statement; a null database or a line that is no valid GETENT assigns
// an empty text.
CString CRunJImage::OutPutFromImage(JDatabase* pDb, CString line) {
  CString answer;
  CStringArray f;
  int a = -1, b = -1;
  // The order of these tests matters: Split fills the fields and checks their number before the
  // first two are read. An id field of "-1" asks for nothing.
  if (pDb && Split(JImage::GetImageString(line, a, b), kSep, f) == 3 && f[0] == L"GETENT" && f[1] != L"-1") {
    CArray<JImage*, JImage*> images;
    FindImages(pDb, f[1], images);
    CString key = f[2];
    key.MakeUpper();
    for (INT_PTR i = 0; i < images.GetSize(); i++) {
      answer += QueryAttribute(images[i], key);
      answer += kSep;
    }
    // TrimRight takes a set of characters, not a word, so it removes the whole run of "=" and "|"
    // at the end: "5=|=" becomes "5".
    answer.TrimRight(L"=|");
  }
  CString statement;
  statement.Format(L"g_sJResult0 = \"%s\";", (LPCWSTR)EscapeLiteral(answer));
  return statement;
}
