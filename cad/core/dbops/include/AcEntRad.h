#pragma once
// The entity flasher: entities blink (hidden and shown in turn every 166 ms)
// in a temporary colour, linetype and polyline width until their time is up,
// then get their own properties back. One thread timer drives every flasher;
// the core plug-in keeps one for the whole module (CAcEntRad::Instance).
#include <afx.h>

#include <vector>

#include "PravikExport.h"
#include "adsdef.h"
#include "dbmain.h"

// One flashing entity.
class PRAVIK_API CAcEntRadInfo {
public:
  enum EntType { kBlockReference = 0, kPolyline = 1, kOther = 2 };

  CAcEntRadInfo() { Init(); }
  // Count 1, type "other", texts empty, everything else 0.
  void Init();

  int m_nRefCount;               // requests on the entity not yet worn off
  ads_name m_entName;            // the flashing entity
  int m_nId;                     // id of the latest request
  int m_nDrawState;              // 1 shown, 2 hidden, as last drawn
  unsigned int m_nDuration;      // milliseconds
  unsigned int m_nStart;         // GetTickCount at the latest request
  int m_nColor;                  // flash colour index; below 0: none
  int m_nSavedColor;             // -1: not changed
  wchar_t m_szLineType[256];     // flash linetype; empty: none
  wchar_t m_szSavedLineType[256];  // empty: not changed
  double m_dWidth;               // flash polyline width; not above 0: none
  double m_dSavedWidth;          // -1.0: not changed
  EntType m_nEntType;

  // What a colour index and one width cannot hold, so that nothing of the
  // entity is lost: its whole colour (true colours too) and the start and
  // end width of every vertex (polylines whose widths vary).
  AcCmColor m_savedFullColor;
  std::vector<double> m_savedVertexWidths;
};

// The timer procedure: one step of every flasher.
PRAVIK_API void RadianceTimerProc(HWND window, UINT message, UINT_PTR timerId, DWORD tick);

class PRAVIK_API CAcEntRad {
public:
  CAcEntRad();
  // Frees the records; the last flasher to go kills the timer. Entities
  // still flashing are not touched here: call EndAllRadiance first.
  ~CAcEntRad();
  CAcEntRad(const CAcEntRad&) = delete;
  CAcEntRad& operator=(const CAcEntRad&) = delete;

  // The module's flasher.
  static CAcEntRad& Instance();

  // Starts or renews flashing of one entity (duration 0: 3000 ms). The
  // request's id; 0 when the entity does not exist.
  int RadianceEnt(ads_name entity, int colour, const wchar_t* linetype, double width, unsigned long duration);
  // isSelectionSet 0: RadianceEnt's answer. A set: its members from the last
  // to the first, answer 0; -1 when its length cannot be read.
  int RadianceObj(ads_name name, int isSelectionSet, int colour, const wchar_t* linetype, double width,
                  unsigned long duration);
  // Ends all flashing at once: every entity restored and shown. The timer
  // stops at its next step.
  void StopAllRadiance();
  // For the module's unload: StopAllRadiance, every record freed, and the
  // timer killed now when no flasher has records left.
  void EndAllRadiance();

  static void RestoreEntProperty(CAcEntRadInfo record);
  CAcEntRadInfo::EntType GetEntType(ads_name entity);
  // Found: the count raised by 1 and answered, index its position. Not
  // found: 1, index untouched.
  int AddEntRef(ads_name entity, int& index);

  int GetCount() const { return (int)m_records.size(); }
  const CAcEntRadInfo& GetAt(int index) const { return m_records[index]; }

  // Milliseconds between steps: half the blink period that the rate gives.
  static unsigned int TimerInterval(double rate);
  // 1 while the timer runs.
  static int IsTimerRunning();

private:
  friend void RadianceTimerProc(HWND, UINT, UINT_PTR, DWORD);
  // One blink step at the tick count, in the draw state the step switched to.
  void Step(DWORD tick, int state);

  int m_nNextId;
  double m_dRate;
  std::vector<CAcEntRadInfo> m_records;
};
