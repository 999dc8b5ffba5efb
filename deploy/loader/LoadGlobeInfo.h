#pragma once
// The loader's global object: its folders and the support folders it added.
#include <afx.h>

class CLoadGlobeInfo {
 public:
  CLoadGlobeInfo();
  virtual ~CLoadGlobeInfo();
  // Computes the folders and adds the support-path list's folders that
  // AutoCAD's support path lacks.
  void Init();
  // Takes the folders it added out of the support path again.
  void Close();

  CString m_installFolder;
  CString m_loaderFolder;
  CStringArray m_addedSupport;
};

__attribute__((visibility("default"))) CLoadGlobeInfo* LoadGlobeInfo();

// The loader's own file as AutoCAD named it when loading it.
void SetLoaderModuleName(const CString& name);
// The folder of the loader's file and its parent, each ending with a separator.
CString LoaderFolder();
CString InstallFolderOf(const CString& loaderFolder);
