// A headless run of the office layer for the tests that hide LibreOffice's
// libraries from it: it starts (the library needs none of them to load),
// asks for the live office twice, writes a workbook through the Excel
// classes into the file named by its argument, and prints whether a UNO
// library was mapped.
#include <afxdisp.h>
#include <afxole.h>
#include <excel.h>
#include <zkwin.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "officelive.h"
#include "xlauto.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const bool attached = zklive::Attach(false) || zklive::Attach(true);
  AfxOleInit();
  if (!ZkXlAvailable()) return 4;
  const COleVariant o(long(DISP_E_PARAMNOTFOUND), VT_ERROR);
  {
    _Application xl;
    if (!xl.CreateDispatch(L"Excel.Application")) return 3;
    Workbooks books(xl.GetWorkbooks());
    _Workbook book(books.Add(o));
    _Worksheet sheet(book.GetActiveSheet());
    Range a1(sheet.GetRange(COleVariant(L"A1"), o));
    a1.SetValue(COleVariant(L"无 UNO"));
    book.SaveAs(COleVariant(CString(argv[1])), o, o, o, o, o, 0, o, o, o, o);
    xl.Quit();
  }
  std::ifstream maps("/proc/self/maps");
  std::stringstream all;
  all << maps.rdbuf();
  printf("attached=%d uno-mapped=%d\n", attached ? 1 : 0, all.str().find("libuno_") != std::string::npos ? 1 : 0);
  return 0;
}
