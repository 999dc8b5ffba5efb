// The table plug-in's global object and its document reactor.
#include "MKGlobeInfo.h"

#include <windows.h>

#include <map>

#include "FrameGlobeInfo.h"
#include "FrmTable2ACAD.h"
#include "MorlackeEntry.h"
#include "STDGlobeInfo.h"
#include "TableDlg.h"
#include "acdocman.h"
#include "aced.h"

namespace {

// A document's record (nothing of it is used yet).
struct MKDocRecord {
  int nFlag = 0;
};

// Forgets a document's record when the document is about to go.
class CMKDocReactor : public AcApDocManagerReactor {
 public:
  void documentToBeDestroyed(AcApDocument* doc) override { m_records.erase(doc); }
  std::map<AcApDocument*, MKDocRecord> m_records;
};

// Built first: the global object's picker reads its tolerance when built, and
// the reactor is attached for the module's life.
struct ModuleObjects {
  CMKGlobeInfo info;
  CMKDocReactor* reactor = nullptr;
  ModuleObjects() {
    reactor = new CMKDocReactor;
    if (AcApDocManager* docs = acDocManager) docs->addReactor(reactor);
  }
  ~ModuleObjects() {
    if (AcApDocManager* docs = acDocManager) docs->removeReactor(reactor);
    reactor->m_records.clear();
    delete reactor;
    reactor = nullptr;
  }
};
ModuleObjects g_objects;

}  // namespace

CMKGlobeInfo* MKGlobeInfo() { return &g_objects.info; }

int MKDocRecordCount() { return g_objects.reactor ? (int)g_objects.reactor->m_records.size() : 0; }

int MKDocReactorAttached() { return g_objects.reactor ? 1 : 0; }

CMKGlobeInfo::CMKGlobeInfo() : m_bRetTable(0), m_pTableDlg(nullptr), m_pFrmTable(nullptr), m_pEditors(nullptr) {}

CMKGlobeInfo::~CMKGlobeInfo() { delete m_pEditors; }

void CMKGlobeInfo::Init() {
  m_sModulePath = acedGetAppName();
  // Both separators: the host names modules with either.
  const int cut = std::max(m_sModulePath.ReverseFind(L'\\'), m_sModulePath.ReverseFind(L'/'));
  if (cut >= 0) m_sModulePath = m_sModulePath.Left(cut + 1);
  m_Language.m_sLangPath = STDGlobeInfo()->GetLangPath() + L"Morlacke\\";
  CreateDirectoryW(m_Language.m_sLangPath, NULL);
  m_Language.LoadLanguage(L"");

  CFrameGlobeInfo* frame = FrameGlobeInfo();
  const struct {
    const wchar_t* name;
    int colour;
  } layers[] = {{MK_LAYER_OUTER, 4}, {MK_LAYER_INNER, 1}, {MK_LAYER_TEXT, 7}};
  for (const auto& l : layers) {
    JLayer layer(l.name, l.name, l.colour, L"Continuous");
    layer.m_sLineTypeFile = L"acadiso.lin";
    frame->m_arrSysLayer.Add(layer);
  }
  JFont font(MK_TEXT_STYLE, MK_TEXT_STYLE, L"宋体", 2.5, 0.7);
  font.m_sBigFont.Empty();
  frame->m_arrSysFont.Add(font);
  frame->SaveDefaultValue();
  MKInstallEditors();
}

void CMKGlobeInfo::Close() {
  if (m_pEditors) m_pEditors->Close();
  // An editor the factory did not clear.
  if (m_pTableDlg) m_pTableDlg = nullptr;
  // The image-table frame goes with the module (its window clears the pointer).
  if (m_pFrmTable && m_pFrmTable->GetSafeHwnd()) m_pFrmTable->DestroyWindow();
  m_pFrmTable = nullptr;
}

CString CMKGlobeInfo::GetSettFile() { return STDGlobeInfo()->GetLocaPath() + L"Morlacke.ini"; }

CString CMKGlobeInfo::Text(const wchar_t* key) { return m_Language.LoadStringW(key); }

void CMKGlobeInfo::SetEditors(CMKEditors* editors) {
  if (editors == m_pEditors) return;
  delete m_pEditors;
  m_pEditors = editors;
}

void CMKGlobeInfo::OpenOKTABLEDlg(CTableParam table, CString closeCommand, CString title) {
  m_bRetTable = 0;
  if (!m_pEditors) return;
  {
    CMKResource resource;
    m_pEditors->OpenRegistered(table, closeCommand, title);
  }
  MKActivateAcad();
}
