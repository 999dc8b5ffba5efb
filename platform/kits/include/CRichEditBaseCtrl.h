#pragma once
// The rich edit control the suite's views and grid cells hold: the window
// layer's rich edit model with RTF in and out as whole texts and files.
// Printing and display go through EM_FORMATRANGE / EM_DISPLAYBAND of the
// base control.
#include <afxcmn.h>
#include "kits_export.h"

class KITS_API CRichEditBaseCtrl : public CRichEditCtrl {
  DECLARE_DYNAMIC(CRichEditBaseCtrl)
 public:
  CRichEditBaseCtrl() = default;
  ~CRichEditBaseCtrl() override = default;

  // Replaces the content with an RTF file. A file that cannot be read or is
  // not RTF is reported in a message box and leaves the content as it was.
  BOOL LoadRTF(CString strPath);
  // Writes the content to a file as RTF, whole or not at all (the old file
  // stays when the save fails, which is reported in a message box).
  BOOL WriteRTF(CString strPath);

  // Replaces the content: RTF when the text starts with the RTF header (and
  // parses as RTF), else the text as it stands.
  void SetRTF(CString strText);
  // The content as RTF, or as plain text when bPlainText is set.
  CString GetRTF(BOOL bPlainText = FALSE);
};
