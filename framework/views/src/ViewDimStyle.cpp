/*
 * Adds run-time creation to CViewOptions and handles no messages itself.
 */
#include "ViewDimStyle.h"

IMPLEMENT_DYNCREATE(CViewDimStyle, CViewOptions)

BEGIN_MESSAGE_MAP(CViewDimStyle, CViewOptions)
END_MESSAGE_MAP()

CViewDimStyle::CViewDimStyle() {}

CViewDimStyle::~CViewDimStyle() {}
