// The framework's pixel-effect painter and its colour arithmetic.
//
// A short-lived object made on the stack around a DC. Effects that work on
// pixels already drawn copy only the affected rectangle into a private
// 32-bit image, change it there and copy it back, so they behave the same
// whatever the target's pixel format. Every drawing operation answers FALSE,
// leaving the target as it was, when an off-screen resource cannot be made.
// -1 as a colour argument means "no colour".
#pragma once

#include <mfc.h>

class CKitDrawManager : public CObject {
  DECLARE_DYNAMIC(CKitDrawManager)
 public:
  explicit CKitDrawManager(CDC& dc) : m_dc(dc) {}
  ~CKitDrawManager() override = default;

  BOOL HighlightRect(CRect rect, int nPercentage = -1, COLORREF clrTransparent = (COLORREF)-1, int nTolerance = 0,
                     COLORREF clrBlend = (COLORREF)-1);
  BOOL GrayRect(CRect rect, int nPercentage = -1, COLORREF clrTransparent = (COLORREF)-1,
                COLORREF clrDisabled = (COLORREF)-1);
  void FillGradient(CRect rect, COLORREF colorStart, COLORREF colorFinish, BOOL bHorz = TRUE,
                    int nStartFlatPercentage = 0, int nEndFlatPercentage = 0);
  BOOL FillGradientByAngle(CRect rect, COLORREF colorStart, COLORREF colorFinish, int nAngle = 0);
  BOOL FillRingGradient(CRect rect, COLORREF colorStart, COLORREF colorFinish, COLORREF colorBorder, int nAngle,
                        int nWidth, COLORREF clrFace = (COLORREF)-1);
  BOOL DrawShadow(CRect rect, int nDepth, int iMinBrightness, int iMaxBrightness,
                  CBitmap* pBmpSaveBottom = nullptr, CBitmap* pBmpSaveRight = nullptr,
                  COLORREF clrBase = (COLORREF)-1, BOOL bRightShadow = TRUE);

  static COLORREF ScaleColorByPercent(COLORREF color, int nPercentage);
  static COLORREF ScaleColorChannels(COLORREF color, double fLow, double fMiddle, double fHigh);
  static int ScaleChannel(int value, double factor);
  static COLORREF MixColors(COLORREF color1, COLORREF color2, int nPercentage);
  static COLORREF BlendColorsHSV(COLORREF color1, COLORREF color2, double dblLumRatio, int k1, int k2);
  static void RGBToHLS(COLORREF rgb, double* H, double* S, double* L);
  static COLORREF HLSToRGB(double H, double L, double S);
  static COLORREF HLSToRGBDegrees(double H, double L, double S);
  static void RGBToHSV(COLORREF rgb, double* H, double* S, double* V);
  static COLORREF HSVToRGB(double H, double S, double V);
  static double HueToRGB(double m1, double m2, double h);
  static BYTE HueToRGBDegrees(float m1, float m2, float h);

 protected:
  CDC& m_dc;
};
