// Delimited text of tables (tab-separated, as the variable dialog writes
// it), the grid's text files and clipboard text pasted into the grid: what
// one reading gives is saved (or copied) and read (or pasted) again, every
// character kept, in time and memory bounded by the text.
#include <GridCtrl.h>
#include <TableParam.h>
#include <afxole.h>

#include <cstring>
#include <vector>

#include "harness.h"

namespace {

void Table(const zkfuzz::TempFile& in) {
  CTableParam first;
  if (!first.LoadTxtFile(in.wpath().c_str(), L"\t")) return;
  zkfuzz::TempFile out("", ".txt");
  first.SaveTxtFile(out.wpath().c_str(), L"\t");
  CTableParam second;
  ZK_FUZZ_EXPECT(second.LoadTxtFile(out.wpath().c_str(), L"\t") == 1);
  ZK_FUZZ_EXPECT(second.GetSize() == first.GetSize());
  // Compared row by row as visited: reaching the rows would build a table
  // of full cells, many times the text.
  std::vector<std::vector<CString>> texts;
  first.VisitRows([&](INT_PTR, const RowCell& row) {
    texts.emplace_back();
    for (INT_PTR c = 0; c < row.GetSize(); c++) texts.back().push_back(row[c].sText);
  });
  second.VisitRows([&](INT_PTR r, const RowCell& row) {
    if ((size_t)r >= texts.size()) return;
    ZK_FUZZ_EXPECT((size_t)row.GetSize() == texts[(size_t)r].size());
    for (INT_PTR c = 0; c < row.GetSize() && (size_t)c < texts[(size_t)r].size(); c++)
      ZK_FUZZ_EXPECT(row[c].sText == texts[(size_t)r][(size_t)c]);
  });
}

void Grid(const zkfuzz::TempFile& in) {
  CGridCtrl first(1, 1);
  if (!first.Load(in.wpath().c_str(), L',')) return;
  zkfuzz::TempFile out("", ".txt");
  ZK_FUZZ_EXPECT(first.Save(out.wpath().c_str(), L','));
  CGridCtrl second(1, 1);
  ZK_FUZZ_EXPECT(second.Load(out.wpath().c_str(), L','));
  ZK_FUZZ_EXPECT(first.GetRowCount() == second.GetRowCount() && first.GetColumnCount() == second.GetColumnCount());
  for (int r = 0; r < first.GetRowCount(); r++)
    for (int c = 0; c < first.GetColumnCount(); c++) ZK_FUZZ_EXPECT(first.GetItemText(r, c) == second.GetItemText(r, c));
}

// The bytes as the clipboard's 8-bit text.
bool PutOnClipboard(const std::string& bytes) {
  if (!::OpenClipboard(NULL)) return false;
  ::EmptyClipboard();
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  if (h) {
    memcpy(::GlobalLock(h), bytes.c_str(), bytes.size() + 1);
    ::GlobalUnlock(h);
    if (!::SetClipboardData(CF_TEXT, h)) ::GlobalFree(h);
  }
  ::CloseClipboard();
  return h != NULL;
}

int PasteInto(CGridCtrl& grid) {
  COleDataObject data;
  return data.AttachClipboard() ? grid.PasteTextToGrid(CCellID(0, 0), &data, 1) : 0;
}

// Pasted into a grid, copied out with the cells the paste selected, and
// pasted into another grid: the same texts where the first paste wrote.
void Paste(const std::string& bytes) {
  if (!PutOnClipboard(bytes)) return;
  CGridCtrl first(1, 1);
  if (!PasteInto(first)) return;
  first.OnEditCopy();
  // The copy pastes as the kept snapshot, which grows the grid only when
  // its owner allows it.
  CGridCtrl second(1, 1);
  second.m_bPasteAddRows = second.m_bPasteAddCols = 1;
  ZK_FUZZ_EXPECT(PasteInto(second) == 1);
  const CCellRange range = first.GetSelectedCellRange();
  if (!first.IsValid(range)) return;
  ZK_FUZZ_EXPECT(second.GetRowCount() > range.GetMaxRow() && second.GetColumnCount() > range.GetMaxCol());
  for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++)
    for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++)
      ZK_FUZZ_EXPECT(first.GetItemText(r, c) == second.GetItemText(r, c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zkfuzz::TempFile in(std::string(reinterpret_cast<const char*>(data), size), ".txt");
  Table(in);
  Grid(in);
  Paste(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}

void ZkFuzzSeeds(std::vector<std::string>& seeds) {
  CTableParam t;
  t.nRow = 2;
  t.nCol = 3;
  t.ReviseParam();
  const wchar_t* texts[] = {L"规格", L"Größe", L"\U0001F600", L"a,\"b\"", L"", L"Лестница"};
  for (int i = 0; i < 6; i++) t[i / 3][i % 3].sText = texts[i];
  zkfuzz::TempFile table("", ".txt");
  t.SaveTxtFile(table.wpath().c_str(), L"\t");
  seeds.push_back(table.read());
  CGridCtrl grid(2, 3);
  for (int i = 0; i < 6; i++) grid.SetItemText(i / 3, i % 3, texts[i]);
  zkfuzz::TempFile g("", ".txt");
  grid.Save(g.wpath().c_str(), L',');
  seeds.push_back(g.read());
}
