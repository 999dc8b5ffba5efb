#pragma once
// Wipeout settings of a drawing: one AcDbWipeoutVariables under
// "ACAD_WIPEOUT_VARS" in the named-objects dictionary. Its DXF object is
// WIPEOUTVARIABLES (subclass AcDbWipeoutVariables, group 70: the frame flag).
#include "dbmain.h"

class ACAD_API AcDbWipeoutVariables : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbWipeoutVariables);
    AcDbWipeoutVariables();
    ~AcDbWipeoutVariables() override;
    // 1: wipeout frames are shown (and plotted), 0: hidden.
    Adesk::Int16 displayFrame() const { return m_frame; }
    Acad::ErrorStatus setDisplayFrame(Adesk::Int16 frame);
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
private:
    Adesk::Int16 m_frame;
};
