// The picture, Word and Excel functions of scripts. Each works on the output
// of the run under way; without a run it answers nothing. While the run has
// no word processor the Word functions work on the run's plain output text.
#include <afx.h>

#include <JDatabase.h>
#include <JImage.h>
#include <JPicture.h>

#include "OfficeFunctions.h"
#include "OfficeFunctionsCommon.h"
#include "TableScriptFunctions.h"

namespace office_functions {
namespace {

// --- pictures ----------------------------------------------------------------

void SaveWmfImage() {
  // Answers "1" followed by the width and height used, or a single "0". TempPicture reads these
  // answers by position, so their order is fixed.
  Guarded([](CRunJScriptOut& out) {
    const CString ids = Param(0);
    const CString path = Param(1);
    const double width = Real(2);
    JImageArray work;
    if (ids.IsEmpty()) {
      // No ids means the whole preview: that of the script being run when there is one, otherwise
      // that of the output.
      JScript* script = RunningScript().m_pRunScript;
      if (script) work.Copy(script->m_cPreview.m_aImage);
      else work.Copy(out.m_cPreview.m_aImage);
    } else {
      // Ids come as a ":" list, so "12:15" gives 12 and 15; _wtoi reads a part that is no number
      // as 0. Ids for which the database finds no image are passed over, so the picture can hold
      // fewer images than asked for.
      CStringArray parts;
      CStringOpr::SpliteStrToAry(ids, L":", parts);
      for (INT_PTR i = 0; i < parts.GetSize(); i++) {
        const JImage* image = out.m_cDatabase.m_aImage.OpenId(_wtoi(parts[i]));
        if (!image) continue;
        if (JImage* copy = out.m_cDatabase.ViewForDatabase(image, 0)) work.Add(copy);
      }
    }
    double height = 0;
    const JRect extent = work.GetRect();
    // The height follows from the wanted width at the drawing's proportions: width 200 over an
    // extent of 50 by 25 gives 200 / 50 * 25 = 100. With a width or an extent near zero the height
    // stays 0 and nothing is divided.
    if (width > 1e-4 && extent.Width() > 1e-4) height = width / extent.Width() * extent.Height();
    // A picture must fit the device extent; anything else is no picture.
    const double kMaxExtent = 1e6;
    // The bounds also keep the casts to LONG below in range. A NaN fails the comparisons and so
    // counts as not fitting.
    const bool fits = width >= 0 && width <= kMaxExtent && height >= 0 && height <= kMaxExtent;
    // The device rectangle drops fractions: a width of 99.6 is drawn as 99, while the answer is
    // built from 99.6.
    RECT rect = {0, 0, fits ? static_cast<LONG>(width) : 0, fits ? static_cast<LONG>(height) : 0};
    if (fits && JImageOpr::SaveWmfToFile(path, work, rect, 1, nullptr)) {
      Base()->SetResult(L"1");
      Base()->AddResult(Number(width));
      Base()->AddResult(Number(height));
    } else {
      Base()->SetResult(L"0");
    }
    work.Reset();
  });
}

struct Entry {
  const wchar_t* name;
  ZKSTD_FUNCTION function;
};

// Both functions below walk this table, so a new row is registered and listed at once.
const Entry kFunctions[] = {
    {L"QN_SaveWmfImage", SaveWmfImage},
    {L"QN_wordOpen", WordOpen},
    {L"QN_wordInsert", WordInsert},
    {L"QN_wordSave", WordSave},
    {L"QN_wordAdd", WordAdd},
    {L"QN_wordReplace", WordReplace},
    {L"QN_wordAddImage", WordAddImage},
    {L"QN_wordReplaceImage", WordReplaceImage},
    {L"QN_wordFont", WordFont},
    {L"QN_excelOpen", ExcelOpen},
    {L"QN_excelSave", ExcelSave},
    {L"QN_excelSaveAs", ExcelSaveAs},
    {L"QN_excelGet", ExcelGet},
    {L"QN_excelSet", ExcelSet},
    {L"QN_excelSetCur", ExcelSetCur},
    {L"QN_excelImage", ExcelImage},
    {L"QN_excelRange", ExcelRange},
    {L"QN_excelFind", ExcelFind},
    {L"QN_tableOpen", TableScriptNoOperation},
    {L"QN_tableGet", TableScriptNoOperation},
    {L"QN_tableSet", TableScriptNoOperation},
    {L"QN_tableImage", TableScriptNoOperation},
    {L"QN_tableDraw", TableScriptNoOperation},
    {L"QN_tableEdit", TableScriptNoOperation},
    {L"QN_excel2table", TableScriptNoOperation},
    {L"QN_table2excel", TableScriptNoOperation},
    {L"QN_scriptOpen", TableScriptNoOperation},
    {L"QN_scriptGet", TableScriptNoOperation},
    {L"QN_scriptSet", TableScriptNoOperation},
    {L"QN_scriptRun", TableScriptNoOperation},
};

}  // namespace
}  // namespace office_functions

using namespace office_functions;

void RegisterOfficeFunctions() {
  for (const Entry& e : kFunctions) Base()->AddFunction(e.name, e.function, 0);
}

// Appends in table order and does not clear what the caller already has in names.
void GetOfficeFunctionNames(CStringArray& names) {
  for (const Entry& e : kFunctions) names.Add(e.name);
}
