// A drawing whose layers, text styles, dimension style and draw order were
// set through the suite's operations, saved and read back by ezdxf: the
// audit is clean and ezdxf sees what was set. Read again by the host, the
// TrueType face comes back.
#include <gtest/gtest.h>

#include "AcDimOpr.h"
#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcLayerOpr.h"
#include "AcTextOpr.h"
#include "ent_support.h"

namespace {
}  // namespace

// Drives one drawing from creation to two independent readers. The single test sets layers, styles
// and draw order through the operations, saves a DXF, lets a Python script assert on the file,
// then loads the same file into a second database. Ids taken before the save are turned into
// handles in the script, so each entity and block is matched by identity.
class DbOpsDxf : public CurrentDrawing {};

TEST_F(DbOpsDxf, EzdxfReadsBackLayersStylesAndOrder) {
  AcDbObjectId frozen = CAcLayerOpr::AddLayer(L"FROZEN", 1, L"DASHED", db, 0, nullptr);
  AcDbObjectId off = CAcLayerOpr::AddLayer(L"OFF", 2, L"Continuous", db, 0, nullptr);
  AcDbObjectId locked = CAcLayerOpr::AddLayer(L"LOCKED", 3, L"Continuous", db, 0, nullptr);
  // FROZEN is hidden here and then named in the kept list of the next call. The script still
  // expects it both frozen and off, so the second call must not bring it back.
  AcDbObjectIdArray hide;
  hide.append(frozen);
  CAcLayerOpr::ShowLayer(hide, 0, db);
  CStringArray kept;
  kept.Add(L"0");
  kept.Add(L"FROZEN");
  kept.Add(L"LOCKED");
  AcDbObjectIdArray offIds;
  offIds.append(off);
  CAcLayerOpr::SetAllShowLayer(kept, offIds, false, db);
  {
    AcDbLayerTableRecord* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, locked, AcDb::kForWrite), Acad::eOk);
    r->setIsLocked(true);
    r->close();
  }

  TempDir dir;
  writeText(dir.file("zk.shx"), "shx");
  // The file need only exist: its content is three letters. The script expects the full path as
  // the style's font and 0.8 as its width.
  AcDbObjectId shx = CAcTextOpr::AddTextStyle(L"SHX", dir.wfile("zk.shx").c_str(), L"", 0, 0.8, db, 0, nullptr);
  AcDbObjectId tt = CAcTextOpr::AddTextStyle(L"TT", L"宋体", L"", 0, 1, db, 0, nullptr);
  ASSERT_FALSE(shx.isNull());
  ASSERT_FALSE(tt.isNull());

  JDimStyle style;
  style.m_sName = L"ZK";
  // The script expects an arrow size of 250, which is 2.5 times one of the two 100 arguments
  // below. Both are 100, so the test does not tell which of them scales it.
  style.m_dArrowSize = 2.5;
  style.m_sArrowBlock = L"STROKE";
  CString dimName;
  AcDbObjectId dim = CAcDimOpr::addDimStyle(style, CAcTextStyle(2.5, 1, tt), 100, 100, 1, db, &dimName, nullptr);
  ASSERT_FALSE(dim.isNull());
  // Asked for again after the style was made, the arrow must come back as the very block the style
  // refers to; the script compares the two handles.
  AcDbObjectId arrow = CAcDimOpr::AddArrowId(L"STROKE", db);

  AcDbObjectId a = CAcEntAdd::AddLine(P(0, 0), P(1, 0), {}, nullptr, nullptr);
  AcDbObjectId b = CAcEntAdd::AddLine(P(0, 1), P(1, 1), {}, nullptr, nullptr);
  AcDbObjectId c = CAcEntAdd::AddLine(P(0, 2), P(1, 2), {}, nullptr, nullptr);
  // Flag 1 moves a line to the end and 0 to the start: a, b, c becomes b, c, a and then c, b, a.
  // The script walks the model space in file order, so the entities must be written in draw order.
  CAcEntOpr::SetEntDrawOrder(a, 1);
  CAcEntOpr::SetEntDrawOrder(c, 0);  // c, b, a

  std::string file = dir.file("ops.dxf");
  // The path is widened byte by byte, which gives the same path as long as it is ASCII.
  ASSERT_EQ(db->saveAs(std::wstring(file.begin(), file.end()).c_str()), Acad::eOk);
  std::string name(CStringA(CW2A(dimName, CP_UTF8)).GetString());
  std::string script =
      "import ezdxf\n"
      "doc = ezdxf.readfile('" + file + "')\n"
      "auditor = doc.audit()\n"
      "assert not auditor.has_errors, [str(e.message) for e in auditor.errors]\n"
      "L = doc.layers\n"
      "assert L.get('FROZEN').is_frozen() and L.get('FROZEN').is_off()\n"
      "assert L.get('OFF').is_off() and not L.get('OFF').is_frozen()\n"
      "assert L.get('LOCKED').is_locked() and L.get('LOCKED').is_on()\n"
      "assert L.get('0').is_on() and not L.get('0').is_frozen()\n"
      "assert L.get('FROZEN').dxf.linetype.upper() == 'DASHED'\n"
      "s = doc.styles.get('SHX')\n"
      "assert s.dxf.font == '" + dir.file("zk.shx") + "' and abs(s.dxf.width - 0.8) < 1e-9, s.dxf.font\n"
      "t = doc.styles.get('TT')\n"
      "x = t.get_xdata('ACAD')\n"
      "assert x[0] == (1000, '宋体'), x\n"
      "ds = doc.dimstyles.get('" + name + "')\n"
      "assert abs(ds.dxf.dimasz - 250) < 1e-9 and abs(ds.dxf.dimlfac - 1) < 1e-9\n"
      "h, n = ds.dxf.get('dimblk_handle'), ds.dxf.get('dimblk')\n"
      "blk = doc.entitydb[h] if h else doc.block_records.get(n)\n"
      "assert blk is not None and blk.dxf.handle == '" + handleText(arrow) + "', (h, n)\n"
      "h = ds.dxf.get('dimtxsty_handle')\n"
      "assert (doc.entitydb[h].dxf.name if h else ds.dxf.get('dimtxsty')) == 'TT', h\n"
      "order = [e.dxf.handle for e in doc.modelspace()]\n"
      "assert order == ['" + handleText(c) + "', '" + handleText(b) + "', '" + handleText(a) + "'], order\n"
      "print('ok')\n";
  std::string out;
  // A failed Python assert ends the script with a non-zero status, and its text in out becomes the
  // failure message.
  EXPECT_EQ(runPython(script, out), 0) << out;

  // Read back by the host: the face is the style's again.
  AcDbDatabase* back = new AcDbDatabase(false, true);
  ASSERT_EQ(back->readDxfFile(std::wstring(file.begin(), file.end()).c_str()), Acad::eOk);
  JFontArray fonts;
  CAcTextOpr::GetTextStyle(fonts, back);
  // Without this flag the loop would pass silently if TT were missing from the list.
  bool found = false;
  for (INT_PTR i = 0; i < fonts.GetSize(); ++i)
    if (fonts[i].m_sStyleName == L"TT") {
      found = true;
      EXPECT_EQ(fonts[i].m_sFontFile, L"宋体");
    }
  EXPECT_TRUE(found);
  delete back;
}
