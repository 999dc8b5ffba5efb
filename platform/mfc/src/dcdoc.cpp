// Documents of DCs: printer DCs writing PDF (A4, 600 dots an inch) and
// enhanced metafiles recorded on cairo recording surfaces.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "dcimpl.h"
#include "wndprinter.h"

namespace {

const int kPrinterDpi = 600;
const double kA4W = 595.28, kA4H = 841.89;  // points

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int n) {
  auto* v = (std::vector<unsigned char>*)closure;
  v->insert(v->end(), data, data + n);
  return CAIRO_STATUS_SUCCESS;
}

bool IsDisplay(LPCWSTR driver) { return driver && ZkCompareNoCaseW(driver, L"DISPLAY") == 0; }

// Where a document goes when neither StartDoc nor the print dialog names a file.
std::wstring DefaultOutput(const std::wstring& docName) {
  wchar_t folder[MAX_PATH] = {0};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, folder)) || !folder[0]) GetTempPathW(MAX_PATH, folder);
  std::wstring name = docName.empty() ? L"Document" : docName;
  for (wchar_t& c : name)
    if (c == L'/' || c == L'\\' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|')
      c = L'_';
  std::wstring f = folder;
  if (!f.empty() && f.back() != L'/' && f.back() != L'\\') f += L'/';
  return f + name + L".pdf";
}

struct MetaFile {
  cairo_surface_t* rec = nullptr;
  ENHMETAHEADER hdr{};
  bool framed = false;   // its frame was given when it was made: the picture is that, not its ink
  double dpi = 96;       // of the device it was recorded for
};
// The file each metafile DC given a name writes on close.
std::map<HDC, std::wstring>& MetaFileNames() {
  static auto* m = new std::map<HDC, std::wstring>();
  return *m;
}
std::map<HENHMETAFILE, MetaFile>& Metas() {
  static auto* m = new std::map<HENHMETAFILE, MetaFile>();
  return *m;
}
uintptr_t g_nextMeta = 0xA0000;

// The picture's bounds in device units; false when it is empty.
bool BoundsOf(const MetaFile& m, double* x, double* y, double* w, double* h) {
  if (m.framed && m.dpi > 0) {
    // the frame (hundredths of a millimetre) in device units
    const RECTL& f = m.hdr.rclFrame;
    const double k = m.dpi / 2540.0;
    *x = std::round(f.left * k);
    *y = std::round(f.top * k);
    *w = std::round(f.right * k) - *x;
    *h = std::round(f.bottom * k) - *y;
    if (*w >= 1 && *h >= 1) return true;
  }
  const RECTL& b = m.hdr.rclBounds;
  if (b.right < b.left || b.bottom < b.top) return false;
  *x = b.left;
  *y = b.top;
  *w = (double)b.right - b.left + 1;
  *h = (double)b.bottom - b.top + 1;
  return true;
}

// The picture as an SVG document in device units over its bounds; its size
// in pixels, or (as metafile files keep it) in points.
bool SvgOf(const MetaFile& m, std::vector<unsigned char>* svg, bool pixels) {
  double x = 0, y = 0, w = 1, hh = 1;
  BoundsOf(m, &x, &y, &w, &hh);
  svg->clear();
  // cairo's SVG writer (1.16) keeps a reference to a recording it replays and
  // never drops it, so the recording would outlive its metafile: what it still
  // holds once the writer is gone is given back below.
  const unsigned held = cairo_surface_get_reference_count(m.rec);
  cairo_surface_t* out = cairo_svg_surface_create_for_stream(Append, svg, w, hh);
  if (pixels) cairo_svg_surface_set_document_unit(out, CAIRO_SVG_UNIT_PX);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, m.rec, -x, -y);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_finish(out);
  const bool ok = cairo_surface_status(out) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(out);
  for (unsigned now = cairo_surface_get_reference_count(m.rec); now > held; --now) cairo_surface_destroy(m.rec);
  return ok;
}

// A metafile written to a file has this layer's own form, not Windows' EMF
// records: the four bytes "ZKEM", the ENHMETAHEADER as it is held (its
// bounds in device units, its frame in hundredths of a millimetre), the
// description's UTF-16 units (nDescription of them), then the picture as an
// SVG document in device units over the bounds. Programs read the SVG part.
bool WriteMetaFile(const std::wstring& path, const MetaFile& m, const std::wstring& description) {
  std::vector<unsigned char> bytes = {'Z', 'K', 'E', 'M'};
  const unsigned char* hdr = reinterpret_cast<const unsigned char*>(&m.hdr);
  bytes.insert(bytes.end(), hdr, hdr + sizeof(ENHMETAHEADER));
  for (wchar_t c : description) {
    bytes.push_back((unsigned char)(c & 0xFF));
    bytes.push_back((unsigned char)((c >> 8) & 0xFF));
  }
  std::vector<unsigned char> svg;
  if (!SvgOf(m, &svg, false)) return false;
  bytes.insert(bytes.end(), svg.begin(), svg.end());
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const BOOL wrote = WriteFile(f, bytes.data(), (DWORD)bytes.size(), &done, nullptr) && done == bytes.size();
  CloseHandle(f);
  return wrote != FALSE;
}

void DropDocument(ZkDcState* d) {
  if (d->surface) {
    ZkDcSetSurface(d, nullptr, false, false, POINT{0, 0}, d->devW, d->devH, 72.0 / kPrinterDpi);
  }
  d->doc.clear();
  d->inDoc = d->inPage = d->printing = false;
  d->pages = 0;
}

}  // namespace

// --- printer DCs -------------------------------------------------------------------------------------
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const void*) {
  if (IsDisplay(driver) || (!driver && !device)) return ZkWindowDc(nullptr, true, nullptr);
  HDC h = ZkNewDc(ZkDcKind::Printer);
  ZkDcState* d = ZkDc(h);
  d->dpi = kPrinterDpi;
  d->devW = (int)std::lround(210.0 / 25.4 * kPrinterDpi);
  d->devH = (int)std::lround(297.0 / 25.4 * kPrinterDpi);
  d->vis = zkrgn::FromRect(RECT{0, 0, d->devW, d->devH});
  d->devScale = 72.0 / kPrinterDpi;
  // the port names the output file (as the print dialog gives it)
  if (port && *port && ZkCompareNoCaseW(port, L"FILE:") != 0) d->output = port;
  // any other printer than the layer's own is one of the system's
  if (device && *device && ZkCompareNoCaseW(device, L"Zarnek PDF") != 0) d->systemPrinter = device;
  return h;
}

HDC CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const void* dm) {
  if (IsDisplay(driver) || (!driver && !device)) {
    HDC h = ZkNewDc(ZkDcKind::Info);
    ZkDc(h)->devW = GetSystemMetrics(SM_CXSCREEN);
    ZkDc(h)->devH = GetSystemMetrics(SM_CYSCREEN);
    return h;
  }
  return CreateDCW(driver, device, port, dm);
}

int StartDocW(HDC h, const DOCINFOW* di) {
  ZkDcState* d = ZkDc(h);
  if (!d || d->kind != ZkDcKind::Printer || d->inDoc) return SP_ERROR;
  d->docToFile = di && di->lpszOutput && *di->lpszOutput;
  d->docTitle = di && di->lpszDocName ? di->lpszDocName : L"";
  std::wstring out = d->docToFile ? di->lpszOutput : d->output;
  if (out.empty()) out = DefaultOutput(di && di->lpszDocName ? di->lpszDocName : L"");
  d->doc.clear();
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(Append, &d->doc, kA4W, kA4H);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return SP_ERROR;
  }
  if (di && di->lpszDocName)
    cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_TITLE, ZkToUtf8(di->lpszDocName).c_str());
  ZkDcSetSurface(d, s, true, false, POINT{0, 0}, d->devW, d->devH, 72.0 / kPrinterDpi);
  d->inDoc = true;
  d->printing = true;
  d->pages = 0;
  d->docOutput = out;
  static int job = 0;
  return ++job;
}

int StartPage(HDC h) {
  ZkDcState* d = ZkDc(h);
  if (!d || !d->inDoc || d->inPage) return SP_ERROR;
  d->inPage = true;
  return 1;
}

namespace {
bool g_bFailNextEndPage = false;
}  // namespace
void ZkFailNextEndPage() { g_bFailNextEndPage = true; }

int EndPage(HDC h) {
  ZkDcState* d = ZkDc(h);
  if (!d || !d->inDoc || !d->inPage) return SP_ERROR;
  if (g_bFailNextEndPage) {
    g_bFailNextEndPage = false;
    d->inPage = false;
    return SP_ERROR;
  }
  cairo_t* cr = ZkDcCr(d);
  if (cr) cairo_show_page(cr);
  d->inPage = false;
  ++d->pages;
  return 1;
}

int EndDoc(HDC h) {
  ZkDcState* d = ZkDc(h);
  if (!d || !d->inDoc) return SP_ERROR;
  if (d->inPage) EndPage(h);
  // take the surface from the DC (and its context) before finishing it
  cairo_surface_t* s = d->surface;
  d->ownsSurface = false;
  ZkDcSetSurface(d, nullptr, false, false, POINT{0, 0}, d->devW, d->devH, 72.0 / kPrinterDpi);
  bool ok = false;
  if (s) {
    cairo_surface_finish(s);
    ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
  }
  if (!d->systemPrinter.empty() && !d->docToFile)
    ok = ok && d->pages > 0 && ZkPrintOnSystemPrinter(d->systemPrinter.c_str(), d->doc, d->docTitle.c_str(), d->copies);
  else
    ok = ok && d->pages > 0 && ZkSaveFileBytes(d->docOutput, d->doc);
  DropDocument(d);
  return ok ? 1 : SP_ERROR;
}

int AbortDoc(HDC h) {
  ZkDcState* d = ZkDc(h);
  if (!d || !d->inDoc) return SP_ERROR;
  DropDocument(d);  // nothing was written: the document only lived in memory
  return 1;
}

HDC ZkCreatePreviewDc(int dpi) {
  if (dpi <= 0 || dpi > kPrinterDpi) return nullptr;
  HDC h = CreateDCW(L"WINSPOOL", L"Zarnek PDF", nullptr, nullptr);
  ZkDcState* d = ZkDc(h);
  if (!d) return nullptr;
  double scale = (double)dpi / kPrinterDpi;
  int w = (int)std::lround(d->devW * scale), hh = (int)std::lround(d->devH * scale);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, hh);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    DeleteDC(h);
    return nullptr;
  }
  ZkDcSetSurface(d, s, true, false, POINT{0, 0}, d->devW, d->devH, scale);
  d->printing = true;
  ZkTakePreviewPage(h);  // starts white
  return h;
}

HBITMAP ZkTakePreviewPage(HDC h) {
  ZkDcState* d = ZkDc(h);
  if (!d || !d->surface || cairo_surface_get_type(d->surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  cairo_surface_flush(d->surface);
  int w = cairo_image_surface_get_width(d->surface), hh = cairo_image_surface_get_height(d->surface);
  int stride = cairo_image_surface_get_stride(d->surface);
  unsigned char* data = cairo_image_surface_get_data(d->surface);
  std::vector<DWORD> px((size_t)w * hh);
  for (int y = 0; y < hh; ++y) {
    const uint32_t* row = (const uint32_t*)(data + (size_t)y * stride);
    for (int x = 0; x < w; ++x) px[(size_t)y * w + x] = row[x] & 0x00FFFFFF;
  }
  HBITMAP bmp = CreateBitmap(w, hh, 1, 32, px.data());
  // a clean sheet for the next page
  cairo_t* cr = cairo_create(d->surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_mark_dirty(d->surface);
  return bmp;
}

int SetAbortProc(HDC h, ABORTPROC) { return ZkDc(h) ? 1 : SP_ERROR; }

// --- metafiles ---------------------------------------------------------------------------------------
HDC CreateEnhMetaFileW(HDC ref, LPCWSTR file, const RECT* frame, LPCWSTR desc) {
  HDC h = ZkNewDc(ZkDcKind::Metafile);
  ZkDcState* d = ZkDc(h);
  if (file && *file) MetaFileNames()[h] = file;
  ZkDcState* r = ref ? ZkDc(ref) : nullptr;
  d->dpi = r ? r->dpi : ZkScreenDpi();
  int w = GetSystemMetrics(SM_CXSCREEN), hh = GetSystemMetrics(SM_CYSCREEN);
  cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  ZkDcSetSurface(d, s, true, false, POINT{0, 0}, w, hh, 1.0);
  d->vis = zkrgn::FromRect(RECT{-(1 << 20), -(1 << 20), 1 << 20, 1 << 20});
  if (frame) {
    d->frame = *frame;
    d->hasFrame = true;
  }
  if (desc) {
    // "application\0picture\0\0"
    const wchar_t* p = desc;
    while (*p || p[1]) ++p;
    d->description.assign(desc, (size_t)(p - desc) + 2);
  }
  return h;
}

HENHMETAFILE CloseEnhMetaFile(HDC h) {
  ZkDcState* d = ZkDc(h);
  if (!d || d->kind != ZkDcKind::Metafile || !d->surface) return nullptr;
  cairo_surface_t* s = cairo_surface_reference(d->surface);
  double x = 0, y = 0, w = 0, hh = 0;
  if (d->cr) cairo_surface_flush(s);
  cairo_recording_surface_ink_extents(s, &x, &y, &w, &hh);
  MetaFile m;
  m.rec = s;
  m.framed = d->hasFrame;
  m.dpi = d->dpi;
  ENHMETAHEADER& e = m.hdr;
  e.iType = EMR_HEADER;
  e.nSize = sizeof(ENHMETAHEADER);
  e.rclBounds = w > 0 && hh > 0 ? RECTL{(LONG)std::floor(x), (LONG)std::floor(y), (LONG)std::ceil(x + w) - 1, (LONG)std::ceil(y + hh) - 1}
                                : RECTL{0, 0, -1, -1};
  double k = 2540.0 / d->dpi;  // hundredths of a millimetre per device unit
  if (d->hasFrame) e.rclFrame = RECTL{d->frame.left, d->frame.top, d->frame.right, d->frame.bottom};
  else e.rclFrame = RECTL{(LONG)std::lround(e.rclBounds.left * k), (LONG)std::lround(e.rclBounds.top * k),
                          (LONG)std::lround((e.rclBounds.right + 1) * k), (LONG)std::lround((e.rclBounds.bottom + 1) * k)};
  e.dSignature = ENHMETA_SIGNATURE;
  e.nVersion = 0x10000;
  e.nRecords = (DWORD)d->recCount + 2;  // the header and the end record too
  e.nHandles = 1;
  e.nDescription = (DWORD)d->description.size();
  e.szlDevice = SIZEL{d->devW, d->devH};
  e.szlMillimeters = SIZEL{(LONG)std::lround(d->devW * 25.4 / d->dpi), (LONG)std::lround(d->devH * 25.4 / d->dpi)};
  e.nBytes = e.nSize + e.nRecords * 16;
  auto named = MetaFileNames().find(h);
  if (named != MetaFileNames().end()) {
    const std::wstring file = named->second;
    MetaFileNames().erase(named);
    if (!WriteMetaFile(file, m, d->description)) {
      cairo_surface_destroy(s);
      DeleteDC(h);
      return nullptr;
    }
  }
  HENHMETAFILE hm = (HENHMETAFILE)(g_nextMeta += 4);
  Metas()[hm] = m;
  DeleteDC(h);
  return hm;
}

BOOL PlayEnhMetaFile(HDC h, HENHMETAFILE hm, const RECT* rc) {
  ZkDcState* d = ZkDc(h);
  auto it = Metas().find(hm);
  if (!d || it == Metas().end() || !rc) return FALSE;
  const ENHMETAHEADER& e = it->second.hdr;
  RECT dst = ZkDcRect(d, *rc);
  ZkDcNote(d, L"PlayEnhMetaFile", dst, 0, 0, 0);
  // the picture frame (hundredths of a millimetre) in the recording's device units
  double dpi = e.szlMillimeters.cx > 0 ? e.szlDevice.cx * 25.4 / e.szlMillimeters.cx : 96.0;
  double k = dpi / 2540.0;
  double fx = e.rclFrame.left * k, fy = e.rclFrame.top * k;
  double fw = (e.rclFrame.right - e.rclFrame.left) * k, fh = (e.rclFrame.bottom - e.rclFrame.top) * k;
  if (fw <= 0 || fh <= 0) return TRUE;
  cairo_t* cr = ZkDcCr(d);
  if (!cr) return FALSE;
  cairo_save(cr);
  cairo_rectangle(cr, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top);
  cairo_clip(cr);
  cairo_translate(cr, dst.left, dst.top);
  cairo_scale(cr, (dst.right - dst.left) / fw, (dst.bottom - dst.top) / fh);
  cairo_translate(cr, -fx, -fy);
  cairo_set_source_surface(cr, it->second.rec, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return TRUE;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE hm, UINT n, LPENHMETAHEADER out) {
  auto it = Metas().find(hm);
  if (it == Metas().end()) return 0;
  if (!out) return sizeof(ENHMETAHEADER);
  UINT k = std::min<UINT>(n, sizeof(ENHMETAHEADER));
  memcpy(out, &it->second.hdr, k);
  return k;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE hm) {
  auto it = Metas().find(hm);
  if (it == Metas().end()) return FALSE;
  cairo_surface_destroy(it->second.rec);
  Metas().erase(it);
  return TRUE;
}

bool ZkMetaFileSvg(HENHMETAFILE hm, std::vector<unsigned char>* svg) {
  auto it = Metas().find(hm);
  return it != Metas().end() && SvgOf(it->second, svg, true);
}

bool ZkMetaFilePng(HENHMETAFILE hm, std::vector<unsigned char>* png) {
  auto it = Metas().find(hm);
  double x = 0, y = 0, w = 0, hh = 0;
  if (it == Metas().end() || !BoundsOf(it->second, &x, &y, &w, &hh)) return false;
  // cairo's images end at 32767 pixels a side
  const double scale =
      std::min({1.0, std::sqrt((double)ZkMaxPicturePixels / (w * hh)), 32767.0 / w, 32767.0 / hh});
  const int cx = std::max(1, (int)std::floor(w * scale)), cy = std::max(1, (int)std::floor(hh * scale));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cx, cy);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, it->second.rec, -x, -y);
  cairo_paint(cr);
  cairo_destroy(cr);
  const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && ZkPngBytes(s, png);
  cairo_surface_destroy(s);
  return ok;
}
