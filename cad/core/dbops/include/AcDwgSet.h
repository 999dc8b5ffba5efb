#pragma once
// CAcDwgSet: the drawing settings of the CAD side. Each drawing keeps its
// drawing scale, plot scale and unit as xdata on the record of layer "0"
// ("ZK_DRAW_SCALE", "ZK_PLOT_SCALE", "ZK_UNIT_SCALE"); a drawing without
// them falls back to the suite's configured defaults. The configured
// logical layers, text styles and dimension styles become real records on
// demand. A null database is the working one.
#include <afx.h>

#include "AcTextStyle.h"
#include "JDwgSet.h"
#include "JStyle.h"
#include "PravikExport.h"
#include "dbmain.h"

class PRAVIK_API CAcDwgSet : public CJDwgSet {
public:
  CAcDwgSet() {}
  virtual ~CAcDwgSet();

  // 0 without a current document (SetDrawScale also without a working
  // database) or when layer "0" cannot be written.
  static int SetDrawScale(double scale, AcDbDatabase* db);
  static int SetPlotScale(double scale, AcDbDatabase* db);
  static int SetUnitScale(int kind, double cadScale, double unitScale, AcDbDatabase* db);
  // The stored scale, else "DWG_D_DRAW_SCALE" / "DWG_D_PLOT_SCALE".
  static double GetDrawScale(AcDbDatabase* db);
  static double GetPlotScale(AcDbDatabase* db);
  // The unit factor (unit scale / CAD unit scale). Kinds: 0 millimetre, 1
  // centimetre (10), 2 metre (1000), others custom as stored. A kind of 10
  // or more in *kind asks for kind - 10; *kind then receives the stored one.
  static double GetUnitScale(int* kind, double* cadScale, double* unitScale, AcDbDatabase* db);
  static double GetUnitScale(int kind, AcDbDatabase* db);
  // The configured line-type scale, times the plot scale when it follows it.
  static double GetLineScale(double* lineScale, int* followsPlot);
  // Null when the logical entry follows the current one or names nothing.
  static AcDbObjectId GetLayer(CString name, AcDbDatabase* db);
  static CAcTextStyle GetAcTextStyle(CString name, AcDbDatabase* db);
  static AcDbObjectId GetTextStyle(CString name, AcDbDatabase* db);
  static AcDbObjectId GetDimStyle(CString name, JDimScale scale, AcDbDatabase* db);
  // The file found on the host's search path, read into list; 0 (list
  // untouched) when it is not found.
  static int ReadLineTypeFile(JLayerArray& list, CString fileName);
};
