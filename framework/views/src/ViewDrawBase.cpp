/*
 * Supplies a bare view base whose image exchange and drawing do nothing until a derived class
 * overrides them.
 */
#include "ViewDrawBase.h"

IMPLEMENT_DYNAMIC(CViewDrawBase, CView)

CViewDrawBase::CViewDrawBase() : m_bUseTools(1), m_bCanMove(1) {}
CViewDrawBase::~CViewDrawBase() {}

void CViewDrawBase::SetImages(JDatabase&, int) {}
void CViewDrawBase::SetImagesRect(JRect&) {}
void CViewDrawBase::GetImages(JDatabase&) {}
void CViewDrawBase::OnDraw(CDC*) {}
