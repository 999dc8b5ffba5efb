#pragma once
// The rich edit control the suite's views and grid cells hold: the window
// layer's rich edit model with RTF in and out as whole texts and files.
// Printing and display go through EM_FORMATRANGE / EM_DISPLAYBAND of the
// base control.
#include <afxcmn.h>
#include <afxcoll.h>
#include "kits_export.h"

class KITS_API CRichEditBaseCtrl : public CRichEditCtrl {
  DECLARE_DYNAMIC(CRichEditBaseCtrl)
 public:
  CRichEditBaseCtrl() = default;
  ~CRichEditBaseCtrl() override = default;

  // Replaces the content with an RTF file. A file that cannot be read or is
  // not RTF is reported in a message box and leaves the content as it was.
  BOOL LoadRTF(CString strPath);
  // Shows rich text held as bytes the way the byte-file reader gave them:
  // the installed byte transformation (the reader's own, which is its own
  // inverse) gives back the file's bytes, which are streamed in from memory.
  // Bytes that are not RTF are reported and leave the content as it was.
  void LoadRTF(CByteArray& bytes);
  // The transformation LoadRTF(bytes) applies in place; the control library
  // installs it as it loads and removes it (null) as it unloads.
  typedef void (*BytesTransform)(BYTE* data, size_t length);
  static void SetBytesTransform(BytesTransform pfn);
  // Writes the content to a file as RTF, whole or not at all (the old file
  // stays when the save fails, which is reported in a message box).
  BOOL WriteRTF(CString strPath);

  // Replaces the content: RTF when the text starts with the RTF header (and
  // parses as RTF), else the text as it stands.
  void SetRTF(CString strText);
  // The content as RTF, or as plain text when bPlainText is set.
  CString GetRTF(BOOL bPlainText = FALSE);
};
