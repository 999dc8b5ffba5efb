/*
 * Removes the client and static edges once the window is attached, for a flat combo box.
 */
#include "FlatComboBox.h"

IMPLEMENT_DYNAMIC(CFlatComboBox, CComboBox)

CFlatComboBox::CFlatComboBox() = default;
CFlatComboBox::~CFlatComboBox() = default;

void CFlatComboBox::PreSubclassWindow() {
  CComboBox::PreSubclassWindow();
  ModifyStyleEx(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
}
