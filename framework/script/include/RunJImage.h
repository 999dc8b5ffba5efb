#pragma once
// The exchange between a running script's output lines and the run's image
// database: lines that make images, commands that edit images by id, and
// queries answered with one statement that sets the script's g_sJResult0.
#include <afx.h>
#include "CorvasetExport.h"

class JDatabase;
class JImage;

class CORVASET_API CRunJImage {
 public:
  // 1 when the line made an image or was a known command with the right
  // number of fields; else 0 and nothing changes.
  static int OutPutToImage(JDatabase* pDb, CString line);
  // The statement g_sJResult0 = "..."; for a GETENT line (the empty answer
  // for anything else).
  static CString OutPutFromImage(JDatabase* pDb, CString line);

  // The text as the body of a C++ string literal: backslash, double quote
  // and control characters escaped.
  static CString EscapeLiteral(const CString& text);
  // Whether the attribute protocol reaches key (upper case) on an image of
  // kind; forSet leaves out the read-only keys.
  static int IsProtocolKey(const CString& kind, const CString& key, int forSet);

  // The framework's named functions for scripts ("QN_CurTime" ...), each
  // registered over any entry of the same name. Run once at start-up; the
  // CAD plug-ins register their own curve functions over these later.
  static void init();
  // Opens the script store window without a parent (a folder tree's link).
  static void OpenQnStore();
  // The parameter frame's openers, registered over any entry of their names.
  static void InitOpeners();
  // A button definition: the script, the run switch ("1": run at once
  // without a frame) and the action's button number.
  static void OpenRunScript();
  static void OpenFrameParam();
  static void OpenFrameScript();
  static void OpenMniMenu();

  // Named functions: parameters and results through the base library's
  // holders; values are answered without a leading status "1".
  static void CurTime();
  static void JsSleep();
  static void GroupLength();
  static void GroupString();
  static void EntityGetXData();
  static void EntitySetXData();
  static void CurveInterect();
  static void CurveDistAtPoint();
  static void CurvePointAtDist();
  static void CurveClosestPoint();
  static void CurveEndDist();
  static void CurveBreak();
  static void CurveMerge();
};
