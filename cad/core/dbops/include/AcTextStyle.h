#pragma once
// CAcTextStyle: a JFont together with the object id of the drawing's text
// style record it stands for (null when it stands for none). Entity
// creation reads its height, width factor and id.
#include <afx.h>

#include "JStyle.h"
#include "PravikExport.h"
#include "dbmain.h"

class PRAVIK_API CAcTextStyle : public JFont {
public:
  CAcTextStyle() {}
  CAcTextStyle(double height, double widthFactor, AcDbObjectId id);
  // The width factor is the record's X scale when the record opens.
  CAcTextStyle(double height, AcDbObjectId id);
  // Width factor and height (its fixed height, 0 when not fixed) from the record.
  explicit CAcTextStyle(AcDbObjectId id);
  virtual ~CAcTextStyle();

  // The style of that name in db (null: the working database); defaults and
  // the null id when the table has no such name or does not open.
  static CAcTextStyle GetTextStyle(const wchar_t* name, AcDbDatabase* db);

  AcDbObjectId m_idTextStyle;
};
