/*
 * Typed calls over a word processor's automation objects, generated mostly by macros and sent
 * through the base driver's InvokeHelper. The application gives the document collection, the
 * selection and the active document; a document gives its ranges, window and inline pictures, and
 * a range or selection gives its font and its search object. Object references pass from one
 * driver to the next by way of the constructors. Selection and range are built from one shared
 * member list and use the same dispatch identifiers. Arguments passed as VARIANT pointers stay the
 * caller's to initialise and clear.
 */
#pragma once
// Word's client classes: dispatch drivers over the automation objects of
// "Word.Application" (wordauto.h), with the members the suite calls, typed
// as Word's own wrappers type them (optional arguments as VARIANT*, an
// omitted one as VT_ERROR with DISP_E_PARAMNOTFOUND). Object results come
// back as LPDISPATCH references for the caller's driver to take over.
// Failures throw COleDispatchException.
#include <afxdisp.h>

#include "officedrv.h"
#include "wordauto.h"
#include "worddispid.h"

// Constructors are not inherited, so each class gets its own set. It starts with public: because a
// class is private by default, and the members after the macro stay public as a result. The
// LPDISPATCH constructor takes over the caller's reference, while copying adds one.
#define ZK_WD_CLASS(cls)                                 \
 public:                                                 \
  cls() {}                                               \
  cls(LPDISPATCH p) : COleDispatchDriver(p) {}           \
  cls(const cls& o) : COleDispatchDriver(o) {}           \
  cls& operator=(const cls& o) {                         \
    COleDispatchDriver::operator=(o);                    \
    return *this;                                        \
  }
// vt and type have to agree, as InvokeHelper sees only a void pointer: VT_R4 fills a float and
// VT_BSTR a CString. A long is read through the narrower stored type and then widened with its
// sign.
#define ZK_WD_GET(type, vt, name, id)                                 \
  type name() {                                                       \
    typename ZkDispResult<type>::stored result{};                          \
    InvokeHelper(id, DISPATCH_PROPERTYGET, vt, (void*)&result, NULL); \
    return type(result);                                              \
  }
// vts describes v as it arrives in a variable argument list. A float is promoted to double on the
// way, and InvokeHelper expects that for VTS_R4 and narrows it again.
#define ZK_WD_SET(type, vts, name, id)                                      \
  void name(type v) {                                                       \
    static BYTE parms[] = vts;                                              \
    InvokeHelper(id, DISPATCH_PROPERTYPUT, VT_EMPTY, NULL, parms, v);       \
  }
#define ZK_WD_DO(name, id) \
  void name() { InvokeHelper(id, DISPATCH_METHOD, VT_EMPTY, NULL, NULL); }
// a, b and c only name the parameters. They are already pointers, so they go in without an address
// operator, unlike the const references in excel.h. VTS_PVARIANT passes them by reference, and the
// object may write into the caller's VARIANT.
#define ZK_WD_DO3(name, id, a, b, c)                                                   \
  void name(VARIANT* a, VARIANT* b, VARIANT* c) {                                      \
    static BYTE parms[] = VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT;                      \
    InvokeHelper(id, DISPATCH_METHOD, VT_EMPTY, NULL, parms, a, b, c);                 \
  }

// GetActiveDocument and GetSelection depend on what the user has in front, so a document the
// caller opened is better kept from the reference WordDocuments returned. In Word asking for the
// active document with none open is an error, not a NULL.
class _WordApplication : public COleDispatchDriver {
  ZK_WD_CLASS(_WordApplication)
  ZK_WD_GET(LPDISPATCH, VT_DISPATCH, GetDocuments, WDID_APP_DOCUMENTS)
  ZK_WD_GET(LPDISPATCH, VT_DISPATCH, GetActiveDocument, WDID_APP_ACTIVEDOCUMENT)
  ZK_WD_GET(LPDISPATCH, VT_DISPATCH, GetSelection, WDID_APP_SELECTION)
  ZK_WD_GET(BOOL, VT_BOOL, GetVisible, WDID_APP_VISIBLE)
  ZK_WD_SET(BOOL, VTS_BOOL, SetVisible, WDID_APP_VISIBLE)
  ZK_WD_DO(Activate, WDID_APP_ACTIVATE)
  ZK_WD_DO3(Quit, WDID_APP_QUIT, SaveChanges, OriginalFormat, RouteDocument)
  void ChangeFileOpenDirectory(LPCTSTR Path) {
    static BYTE parms[] = VTS_BSTR;
    // Path is a folder; Word looks there for a file name given to Open without one.
    InvokeHelper(WDID_APP_CHANGEFILEOPENDIRECTORY, DISPATCH_METHOD, VT_EMPTY, NULL, parms, Path);
  }
};

// Item counts from 1 to GetCount().
class WordDocuments : public COleDispatchDriver {
  ZK_WD_CLASS(WordDocuments)
  ZK_WD_GET(long, VT_I4, GetCount, WDID_DOCS_COUNT)
  LPDISPATCH Item(VARIANT* Index) {
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_PVARIANT;
    // A method call here, where the Excel collections read a property. Index points to a VARIANT
    // with a position or a document name.
    InvokeHelper(WDID_DOCS_ITEM, DISPATCH_METHOD, VT_DISPATCH, (void*)&result, parms, Index);
    return result;
  }
  // With both arguments left out Word bases the new document on its default template.
  LPDISPATCH Add(VARIANT* Template, VARIANT* NewTemplate) {
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_PVARIANT VTS_PVARIANT;
    InvokeHelper(WDID_DOCS_ADD, DISPATCH_METHOD, VT_DISPATCH, (void*)&result, parms, Template, NewTemplate);
    return result;
  }
  // Even the file name is a VARIANT pointer, normally to a VT_BSTR, and that string stays the
  // caller's to free. One left-out VARIANT can serve several parameters.
  LPDISPATCH Open(VARIANT* FileName, VARIANT* ConfirmConversions, VARIANT* ReadOnly, VARIANT* AddToRecentFiles,
                  VARIANT* PasswordDocument, VARIANT* PasswordTemplate, VARIANT* Revert,
                  VARIANT* WritePasswordDocument, VARIANT* WritePasswordTemplate, VARIANT* Format) {
    LPDISPATCH result = NULL;
    // Ten codes for ten pointers. As they are all alike, swapped arguments would pass unnoticed,
    // so keep the call in parameter order.
    static BYTE parms[] = VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT
        VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT;
    InvokeHelper(WDID_DOCS_OPEN, DISPATCH_METHOD, VT_DISPATCH, (void*)&result, parms, FileName, ConfirmConversions,
                 ReadOnly, AddToRecentFiles, PasswordDocument, PasswordTemplate, Revert, WritePasswordDocument,
                 WritePasswordTemplate, Format);
    return result;
  }
};

// GetContent spans the whole main text, while Range picks a part of it; both results fit
// WordRange.
class _WordDocument : public COleDispatchDriver {
  ZK_WD_CLASS(_WordDocument)
  ZK_WD_GET(CString, VT_BSTR, GetFullName, WDID_DOC_FULLNAME)
  ZK_WD_GET(CString, VT_BSTR, GetName, WDID_DOC_NAME)
  ZK_WD_GET(BOOL, VT_BOOL, GetSaved, WDID_DOC_SAVED)
  ZK_WD_GET(LPDISPATCH, VT_DISPATCH, GetActiveWindow, WDID_DOC_ACTIVEWINDOW)
  ZK_WD_GET(LPDISPATCH, VT_DISPATCH, GetContent, WDID_DOC_CONTENT)
  ZK_WD_GET(LPDISPATCH, VT_DISPATCH, GetInlineShapes, WDID_DOC_INLINESHAPES)
  ZK_WD_DO(Activate, WDID_DOC_ACTIVATE)
  ZK_WD_DO(Save, WDID_DOC_SAVE)
  ZK_WD_DO3(Close, WDID_DOC_CLOSE, SaveChanges, OriginalFormat, RouteDocument)
  void SaveAs(VARIANT* FileName, VARIANT* FileFormat, VARIANT* LockComments, VARIANT* Password,
              VARIANT* AddToRecentFiles, VARIANT* WritePassword, VARIANT* ReadOnlyRecommended,
              VARIANT* EmbedTrueTypeFonts, VARIANT* SaveNativePictureFormat, VARIANT* SaveFormsData,
              VARIANT* SaveAsAOCELetter) {
    // Eleven codes, one for each parameter.
    static BYTE parms[] = VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT
        VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT;
    InvokeHelper(WDID_DOC_SAVEAS, DISPATCH_METHOD, VT_EMPTY, NULL, parms, FileName, FileFormat, LockComments,
                 Password, AddToRecentFiles, WritePassword, ReadOnlyRecommended, EmbedTrueTypeFonts,
                 SaveNativePictureFormat, SaveFormsData, SaveAsAOCELetter);
  }
  LPDISPATCH Range(VARIANT* Start, VARIANT* End) {
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_PVARIANT VTS_PVARIANT;
    // Start and End are character positions counted from 0, with End not included: 0 and 5 cover
    // the first five characters.
    InvokeHelper(WDID_DOC_RANGE, DISPATCH_METHOD, VT_DISPATCH, (void*)&result, parms, Start, End);
    return result;
  }
};

// The selection reached here belongs to this window, whereas the application's is that of the
// active window.
class WordWindow : public COleDispatchDriver {
  ZK_WD_CLASS(WordWindow)
  ZK_WD_GET(LPDISPATCH, VT_DISPATCH, GetSelection, WDID_WINDOW_SELECTION)
  ZK_WD_GET(LPDISPATCH, VT_DISPATCH, GetView, WDID_WINDOW_VIEW)
  ZK_WD_DO(Activate, WDID_WINDOW_ACTIVATE)
};

// The setting lasts beyond the call, so code that changes it for a moment should read the old
// value first and put it back.
class WordView : public COleDispatchDriver {
  ZK_WD_CLASS(WordView)
  ZK_WD_GET(BOOL, VT_BOOL, GetShowFieldCodes, WDID_VIEW_SHOWFIELDCODES)
  ZK_WD_SET(BOOL, VTS_BOOL, SetShowFieldCodes, WDID_VIEW_SHOWFIELDCODES)
};

// The members a selection and a range share.
#define ZK_WD_RANGE_MEMBERS                                                   \
  ZK_WD_GET(long, VT_I4, GetStart, WDID_RANGE_START)                          \
  ZK_WD_SET(long, VTS_I4, SetStart, WDID_RANGE_START)                         \
  ZK_WD_GET(long, VT_I4, GetEnd, WDID_RANGE_END)                              \
  ZK_WD_SET(long, VTS_I4, SetEnd, WDID_RANGE_END)                             \
  ZK_WD_GET(CString, VT_BSTR, GetText, WDID_RANGE_TEXT)                       \
  ZK_WD_SET(LPCTSTR, VTS_BSTR, SetText, WDID_RANGE_TEXT)                      \
  ZK_WD_GET(LPDISPATCH, VT_DISPATCH, GetFont, WDID_RANGE_FONT)                \
  ZK_WD_GET(LPDISPATCH, VT_DISPATCH, GetFind, WDID_RANGE_FIND)                \
  ZK_WD_GET(LPDISPATCH, VT_DISPATCH, GetInlineShapes, WDID_RANGE_INLINESHAPES) \
  ZK_WD_DO(WholeStory, WDID_RANGE_WHOLESTORY)                                 \
  ZK_WD_DO(Copy, WDID_RANGE_COPY)                                             \
  ZK_WD_DO(Paste, WDID_RANGE_PASTE)                                           \
  ZK_WD_DO(Select, WDID_RANGE_SELECT)                                         \
  void Collapse(VARIANT* Direction) {                                         \
    static BYTE parms[] = VTS_PVARIANT;                                       \
    InvokeHelper(WDID_RANGE_COLLAPSE, DISPATCH_METHOD, VT_EMPTY, NULL, parms, Direction); \
  }

// Takes the shared members and adds the way back to a range. In Word there is one selection per
// window pane, so moving it is visible to the user; a WordRange can be moved without that.
class WordSelection : public COleDispatchDriver {
  ZK_WD_CLASS(WordSelection)
  ZK_WD_RANGE_MEMBERS
  ZK_WD_GET(LPDISPATCH, VT_DISPATCH, GetRange, WDID_RANGE_RANGE)
  void TypeText(LPCTSTR Text) {
    static BYTE parms[] = VTS_BSTR;
    // Acts as typing does: the text goes in at the selection and the insertion point ends up after
    // it.
    InvokeHelper(WDID_RANGE_TYPETEXT, DISPATCH_METHOD, VT_EMPTY, NULL, parms, Text);
  }
};

class WordRange : public COleDispatchDriver {
  ZK_WD_CLASS(WordRange)
  ZK_WD_RANGE_MEMBERS
};

// Obtained from GetFind of a selection or range. In Word a hit moves that selection or range onto
// the text found, so repeated calls step through the document.
class WordFind : public COleDispatchDriver {
  ZK_WD_CLASS(WordFind)
  BOOL Execute(VARIANT* FindText, VARIANT* MatchCase, VARIANT* MatchWholeWord, VARIANT* MatchWildcards,
               VARIANT* MatchSoundsLike, VARIANT* MatchAllWordForms, VARIANT* Forward, VARIANT* Wrap, VARIANT* Format,
               VARIANT* ReplaceWith, VARIANT* Replace) {
    BOOL result = FALSE;
    static BYTE parms[] = VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT
        VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT;
    // The reply is a VARIANT_BOOL, stored as a BOOL: nonzero when a match was found. FALSE ends a
    // search loop.
    InvokeHelper(WDID_FIND_EXECUTE, DISPATCH_METHOD, VT_BOOL, (void*)&result, parms, FindText, MatchCase,
                 MatchWholeWord, MatchWildcards, MatchSoundsLike, MatchAllWordForms, Forward, Wrap, Format,
                 ReplaceWith, Replace);
    return result;
  }
};

// The switches such as bold and italic are long, not BOOL: Word answers -1 for on, 0 for off and
// another value when the text is mixed. A plain nonzero test would count mixed text as on.
class _WordFont : public COleDispatchDriver {
  ZK_WD_CLASS(_WordFont)
  ZK_WD_GET(float, VT_R4, GetSize, WDID_FONT_SIZE)
  ZK_WD_SET(float, VTS_R4, SetSize, WDID_FONT_SIZE)
  ZK_WD_GET(long, VT_I4, GetColorIndex, WDID_FONT_COLORINDEX)
  ZK_WD_SET(long, VTS_I4, SetColorIndex, WDID_FONT_COLORINDEX)
  ZK_WD_GET(long, VT_I4, GetBold, WDID_FONT_BOLD)
  ZK_WD_SET(long, VTS_I4, SetBold, WDID_FONT_BOLD)
  ZK_WD_GET(long, VT_I4, GetItalic, WDID_FONT_ITALIC)
  ZK_WD_SET(long, VTS_I4, SetItalic, WDID_FONT_ITALIC)
  ZK_WD_GET(long, VT_I4, GetSubscript, WDID_FONT_SUBSCRIPT)
  ZK_WD_SET(long, VTS_I4, SetSubscript, WDID_FONT_SUBSCRIPT)
  ZK_WD_GET(long, VT_I4, GetSuperscript, WDID_FONT_SUPERSCRIPT)
  ZK_WD_SET(long, VTS_I4, SetSuperscript, WDID_FONT_SUPERSCRIPT)
  ZK_WD_GET(long, VT_I4, GetUnderline, WDID_FONT_UNDERLINE)
  ZK_WD_SET(long, VTS_I4, SetUnderline, WDID_FONT_UNDERLINE)
  ZK_WD_GET(long, VT_I4, GetStrikeThrough, WDID_FONT_STRIKETHROUGH)
  ZK_WD_SET(long, VTS_I4, SetStrikeThrough, WDID_FONT_STRIKETHROUGH)
  ZK_WD_GET(long, VT_I4, GetDoubleStrikeThrough, WDID_FONT_DOUBLESTRIKETHROUGH)
  ZK_WD_SET(long, VTS_I4, SetDoubleStrikeThrough, WDID_FONT_DOUBLESTRIKETHROUGH)
};
// The same type under a second name, so drivers of either name are interchangeable.
typedef _WordFont WordFont;

// Comes from a document, a range or a selection, and counts the pictures within that part alone.
class WordInlineShapes : public COleDispatchDriver {
  ZK_WD_CLASS(WordInlineShapes)
  ZK_WD_GET(long, VT_I4, GetCount, WDID_SHAPES_COUNT)
  LPDISPATCH Item(long Index) {
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_I4;
    // Index counts from 1 and goes by value, unlike the VARIANT pointer of WordDocuments::Item.
    InvokeHelper(WDID_SHAPES_ITEM, DISPATCH_METHOD, VT_DISPATCH, (void*)&result, parms, Index);
    return result;
  }
  LPDISPATCH AddPicture(LPCTSTR FileName, VARIANT* LinkToFile, VARIANT* SaveWithDocument, VARIANT* Range) {
    LPDISPATCH result = NULL;
    static BYTE parms[] = VTS_BSTR VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT;
    // FileName is a plain string and the rest are pointers, matching the VTS_BSTR at the front of
    // parms. Range tells where the picture goes and holds a range object. The new shape comes back
    // for a WordInlineShape.
    InvokeHelper(WDID_SHAPES_ADDPICTURE, DISPATCH_METHOD, VT_DISPATCH, (void*)&result, parms, FileName, LinkToFile,
                 SaveWithDocument, Range);
    return result;
  }
};

// Sizes are floats in points. GetRange gives the picture's place in the text, for use with
// WordRange.
class WordInlineShape : public COleDispatchDriver {
  ZK_WD_CLASS(WordInlineShape)
  ZK_WD_GET(float, VT_R4, GetHeight, WDID_SHAPE_HEIGHT)
  ZK_WD_SET(float, VTS_R4, SetHeight, WDID_SHAPE_HEIGHT)
  ZK_WD_GET(float, VT_R4, GetWidth, WDID_SHAPE_WIDTH)
  ZK_WD_SET(float, VTS_R4, SetWidth, WDID_SHAPE_WIDTH)
  ZK_WD_GET(LPDISPATCH, VT_DISPATCH, GetRange, WDID_SHAPE_RANGE)
};

#undef ZK_WD_CLASS
#undef ZK_WD_GET
#undef ZK_WD_SET
#undef ZK_WD_DO
#undef ZK_WD_DO3
#undef ZK_WD_RANGE_MEMBERS
