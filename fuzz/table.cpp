// Table archives: a whole table (cells, pictures, formulas, bills, runs).
#include <TableParam.h>

#include "archive_roundtrip.h"

// There is no tag byte here, unlike the script target: the whole input is one archive.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zkfuzz::RoundTrip<CTableParam>(data, size);
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  CTableParam empty;
  zkfuzz::AddSeed(seeds, empty);
  CTableParam t;
  t.nRow = 2;
  t.nCol = 3;
  // Called once the row and column counts are set and before any cell is touched; the indexes
  // below stay within rows 0 to 1 and columns 0 to 2.
  t.ReviseParam();
  t.sName = L"明细表";
  t.arRowHeight[1] = 12.5;
  t.arHorUnion.Add(sUnion(0, 0, 1));
  t[0][0].sText = L"A1";
  t[1][1].nKind = 1;
  t[1][1].m_aImage.Add(new JLine(JPoint3d(0, 0, 0), JPoint3d(5, 5, 0), L"0"));
  t[1][2].nKind = 6;
  t[1][2].cParam.sFormula = L"A1+B1";
  t[1][2].cParam.AddID(CCellID(0, 0));
  t[1][2].cParam.billRecord.m_sName = L"bill";
  zkfuzz::AddSeed(seeds, t);
}
