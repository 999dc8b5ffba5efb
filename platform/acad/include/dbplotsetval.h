#pragma once
// The plot settings validator of the host's services: the names of the plot
// devices and of the plot style tables the host knows.
//
// Devices are a host setting: "None" first, then the names of the profile's
// "ZkPlotDevices" value (General), separated by ";", blanks trimmed, empty
// names and repeats dropped. Style tables are the ".ctb" and ".stb" files of
// the host's plot-style folder: the profile's "PrinterStyleSheetDir" value,
// else "Plot Styles" beside the host program; sorted by name without case.
// Names handed out stay valid until the validator lists again.
#include "acarray.h"
#include <string>
#include <vector>

#include "dbmain.h"

class AcDbPlotSettings;

class ACAD_API AcDbPlotSettingsValidator {
public:
    Acad::ErrorStatus plotDeviceList(AcArray<const ACHAR*>& deviceList);
    Acad::ErrorStatus plotStyleSheetList(AcArray<const ACHAR*>& styleList, const AcDbPlotSettings* settings = nullptr);

private:
    std::vector<std::wstring> m_devices, m_styles;
};

// The validator of acdbHostApplicationServices().
ACAD_API AcDbPlotSettingsValidator* acdbHostPlotSettingsValidator();
