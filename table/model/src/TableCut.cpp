// Cutting blocks out of tables, joining tables and splitting a long table
// into pieces that repeat its header.
#include "TableParam.h"

// Cuts rectangular blocks out of a table, joins two tables and splits a long one into pieces under
// a repeated header. Cuts read a normalised source, so sizes, cells and counts agree, and merged
// runs are shifted and clipped to the block. A split cuts the header and then a stretch of body,
// joins them, and returns where the next piece starts.
void UnionArray::AddPlace(int n) {
  for (INT_PTR i = 0; i < GetSize(); i++) ElementAt(i).nPlace += n;
}

void UnionArray::AddSt2Ed(int n) {
  for (INT_PTR i = 0; i < GetSize(); i++) {
    ElementAt(i).nStart += n;
    ElementAt(i).nEnd += n;
  }
}

// Both ranges include their ends, and results are relative to p1 and s1. Sub(2, 5, 1, 3) turns a
// run at place 3 from 0 to 2 into place 1 from 0 to 1. A run clipped to a single cell is dropped,
// as it merges nothing.
UnionArray UnionArray::Sub(int p1, int p2, int s1, int s2) const {
  UnionArray out;
  const int last = s2 - s1;
  for (INT_PTR i = 0; i < GetSize(); i++) {
    sUnion u = GetAt(i);
    if (u.nPlace < p1 || u.nPlace > p2) continue;
    u.nPlace -= p1;
    u.nStart = u.nStart - s1 < 0 ? 0 : u.nStart - s1;
    u.nEnd = u.nEnd - s1 < 0 ? 0 : u.nEnd - s1;
    if (u.nStart >= last) continue;
    if (u.nEnd > last) u.nEnd = last;
    if (u.nStart < u.nEnd) out.Add(u);
  }
  return out;
}

namespace {

// Cuts from a source already normalised.
int CutBlock(CTableParam& target, const CTableParam& src, const CCellID& first, const CCellID& last) {
  const int r1 = first.row, c1 = first.col, r2 = last.row, c2 = last.col;
  // Corners are inclusive, and a bad range returns 0 before target is touched.
  if (r1 < 0 || c1 < 0 || r2 < 0 || c2 < 0 || r2 < r1 || c2 < c1) return 0;
  if (r1 >= src.nRow || r2 >= src.nRow || c1 >= src.nCol || c2 >= src.nCol) return 0;
  target.ResetParam(1);
  for (int i = r1; i <= r2; i++) {
    target.arRowHeight.Add(src.arRowHeight[i]);
    RowCell row;
    for (int j = c1; j <= c2; j++) row.Add(src[i][j]);
    target.Add(row);
    if (i == r1)
      for (int j = c1; j <= c2; j++) target.arColWidth.Add(src.arColWidth[j]);
  }
  target.arHorUnion = src.arHorUnion.Sub(r1, r2, c1, c2);
  // A vertical run's place is its column, so the column range comes first here.
  target.arVerUnion = src.arVerUnion.Sub(c1, c2, r1, r2);
  target.nRow = r2 - r1 + 1;
  target.nCol = c2 - c1 + 1;
  return 1;
}

// The source itself when it is normalised and is not the target, else a
// normalised copy in holder; the caller's table is never changed.
const CTableParam& Normalised(const CTableParam& source, const CTableParam& target, CTableParam& holder) {
  // A source that is also the target must be copied, because the cut resets the target before
  // reading. The result may refer to holder, which has to outlive it.
  if (source.IsNormalised() && &source != &target) return source;
  holder = source;
  holder.ReviseParam();
  return holder;
}

}  // namespace

int CTableParam::GeSubTable(CTableParam& target, const CTableParam& source, CCellID first, CCellID last) {
  CTableParam holder;
  return CutBlock(target, Normalised(source, target, holder), first, last);
}

// Mode 0 puts second below first, mode 1 to its right; any other mode changes nothing. The runs of
// second are shifted in place, so it is not reusable as it was.
int CTableParam::AddTable(CTableParam& first, CTableParam& second, int mode) {
  if (mode != 0 && mode != 1) return 1;
  // Without the copy, the loops below would append to the very arrays they are reading and never
  // reach the end.
  if (&first == &second) {
    CTableParam copy(second);
    return AddTable(first, copy, mode);
  }
  if (mode == 0) {
    if (first.nRow == 0) {
      first.nCol = second.nCol;
      first.arColWidth = second.arColWidth;
    }
    const int k = first.nRow;
    for (INT_PTR i = 0; i < second.arRowHeight.GetSize(); i++) first.arRowHeight.Add(second.arRowHeight[i]);
    for (INT_PTR i = 0; i < second.GetSize(); i++) first.Add(second[i]);
    first.nRow = (int)first.GetSize();
    second.arHorUnion.AddPlace(k);
    first.arHorUnion.Append(second.arHorUnion);
    second.arVerUnion.AddSt2Ed(k);
    first.arVerUnion.Append(second.arVerUnion);
    return 1;
  }
  if (first.nCol == 0) {
    first.nRow = second.nRow;
    first.arRowHeight = second.arRowHeight;
    // Makes the empty rows that second's cells are appended to below.
    first.ReviseParam();
  }
  const int k = first.nCol;
  for (INT_PTR i = 0; i < second.arColWidth.GetSize(); i++) first.arColWidth.Add(second.arColWidth[i]);
  first.nCol = (int)first.arColWidth.GetSize();
  for (INT_PTR i = 0; i < first.GetSize() && i < second.GetSize(); i++) first[i].Append(second[i]);
  // With three columns already in first, a run from 0 to 1 becomes 3 to 4; k is therefore taken
  // before the widths are added.
  second.arHorUnion.AddSt2Ed(k);
  first.arHorUnion.Append(second.arHorUnion);
  second.arVerUnion.AddPlace(k);
  first.arVerUnion.Append(second.arVerUnion);
  return 1;
}

int CTableParam::SpliteTable(CTableParam& target, const CTableParam& source, double length, int byColumns,
                             int start) {
  CTableParam holder;
  const CTableParam& src = Normalised(source, target, holder);
  target.ResetParam(1);
  // Any other value would give pieces that never reach the end.
  if (byColumns != 0 && byColumns != 1) return 0;
  if (start < 0) start = 0;
  const int count = byColumns ? src.nCol : src.nRow;
  const CDoubleArray& sizes = byColumns ? src.arColWidth : src.arRowHeight;
  const int t = src.GetTitleCount();
  double h = 0;
  if (t > 0) {
    const CCellID last = byColumns ? CCellID(src.nRow - 1, t - 1) : CCellID(t - 1, src.nCol - 1);
    if (CutBlock(target, src, CCellID(0, 0), last)) h = byColumns ? target.GetTotalWidth() : target.GetTotalHeight();
  }
  double remaining = length - h;
  // Keeps header lines from appearing again as body.
  if (start < t) start = t;
  int k = start;
  while (remaining > 0) {
    if (k >= count) {
      k++;
      break;
    }
    remaining -= sizes[k];
    k++;
  }
  int last = k - 2;
  // At least one line is taken even when it does not fit, so repeated calls always advance.
  if (last < start) last = start;
  int next = last + 1;
  // Since next is at least 1 otherwise, 0 clearly tells the caller that nothing is left.
  if (next >= count) next = 0;
  CTableParam piece;
  if (byColumns)
    CutBlock(piece, src, CCellID(0, start), CCellID(src.nRow - 1, last));
  else
    CutBlock(piece, src, CCellID(start, 0), CCellID(last, src.nCol - 1));
  AddTable(target, piece, byColumns);
  return next;
}
