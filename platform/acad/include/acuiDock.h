#pragma once
// The dialog library's dock bar: the host's side bar as plug-ins derive it.
#include "aduiDock.h"

class ACAD_API CAcUiDockControlBar : public CAdUiDockControlBar {
  DECLARE_DYNAMIC(CAcUiDockControlBar)
 public:
  CAcUiDockControlBar();
  ~CAcUiDockControlBar() override;
};
