#pragma once
// The rich edit model as a document of its own, for code that reads and
// writes rich text without a control: text in paragraphs, a character
// format per character, a paragraph format per paragraph and pictures.
//
// A picture takes one character, WCH_EMBEDDING, in the text; the control
// shows it as a box of its size and writes it back as it was read.
// Pictures are RTF's \pict groups: Windows metafiles (the metafile without
// a placeable header, as RTF holds it), PNG, EMF or JPEG data.
#include <memory>
#include <string>
#include <vector>

#include "mfc_export.h"
#include "richedit.h"

// Numbering of PARAFORMAT2 (lists), which the model keeps and RTF carries.
#ifndef PFM_NUMBERINGSTYLE
#define PFM_NUMBERINGSTYLE 0x00002000
#define PFM_NUMBERINGTAB 0x00004000
#define PFM_NUMBERINGSTART 0x00008000
#define PFN_ARABIC 0x0002
#define PFN_LCLETTER 0x0003
#define PFN_UCLETTER 0x0004
#define PFN_LCROMAN 0x0005
#define PFN_UCROMAN 0x0006
#define PFNS_PAREN 0x0000
#define PFNS_PARENS 0x0100
#define PFNS_PERIOD 0x0200
#define PFNS_PLAIN 0x0300
#define PFNS_NONUMBER 0x0400
#endif

struct ZkRichPicture {
  std::string kind;  // "wmf", "png", "emf", "jpeg"; empty: a kind the model does not show
  std::string data;  // the picture's bytes
  LONG width = 0, height = 0;  // shown size in twips
  std::string rtf;   // the group as read ("{\pict ...}"), written back unchanged; empty for a new picture
};

struct ZkRichDoc {
  std::wstring text;               // '\r' ends a paragraph; the last paragraph has no mark
  std::vector<CHARFORMAT2W> fmts;  // one per character
  std::vector<PARAFORMAT2> paras;  // one per paragraph: the marks plus one
  std::vector<std::shared_ptr<const ZkRichPicture>> pictures;  // one per WCH_EMBEDDING, in order
};

// The format text has when nothing says otherwise (宋体, 9 points).
MFC_API CHARFORMAT2W ZkRichDefaultFormat();
MFC_API PARAFORMAT2 ZkRichDefaultPara();
// Reads RTF (at most 64 MB, groups nested at most 256 deep); FALSE when it
// is no RTF or breaks those bounds. def: the format of unformatted text.
MFC_API BOOL ZkRtfRead(const std::string& rtf, ZkRichDoc* doc, const CHARFORMAT2W* def = nullptr);
MFC_API std::string ZkRtfWrite(const ZkRichDoc& doc, const CHARFORMAT2W* def = nullptr);

// The whole content of a rich edit control (text, formats, paragraphs,
// pictures and selection), taken and put back cheaply: for code that must
// take a change back exactly.
struct ZkRichSnapshot;
MFC_API std::shared_ptr<const ZkRichSnapshot> ZkRichEditSnapshot(HWND hRich);
// Puts a snapshot of the same control back (the undo steps go, as after a
// new text); FALSE for another window or no snapshot.
MFC_API BOOL ZkRichEditRestore(HWND hRich, const std::shared_ptr<const ZkRichSnapshot>& snapshot);
