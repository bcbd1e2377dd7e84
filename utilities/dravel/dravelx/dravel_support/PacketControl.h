// What QuibX and DravelX have in common as controls: the binding and its
// members (Connect, Info, Browse, Write, ChangeSettings, SetupDialog), the
// events of the binding, persistence, drawing and activation. Each control
// adds its dispatch and event maps, its framing and its own members.
//
// Header only: its code is compiled into each control module, so that the
// module-state switches below name that module.
#pragma once

#include <mfc.h>
#include <mfc/olectl.h>
#include <mfc/olemodule.h>

#include "dravel_support/ControlBinding.h"
#include "dravel_support/DataBuffer.h"

#include <ControlIds.h>

#include <span>
#include <string>

namespace dravel_support {

inline BSTR Utf8ToBstr(const std::string& s) {
  std::u16string w = nv::com::Utf8ToUtf16(s);
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

template <class TCollector>
class CPacketControl : public COleControl, public IBindingHost, public TCollector {
 public:
  CPacketControl() : m_binding(this) {}

  // The dispatch id of OnConnectChanged (3 in QuibX, 5 in DravelX).
  virtual DISPID ConnectChangedEventId() const = 0;

  // The persistent state is the version stamp 1.0 and the framework's own:
  // the connection is made by the host at run time, every time.
  void DoPropExchange(CPropExchange* pPX) override {
    DWORD loaded = 0;
    pPX->ExchangeVersion(loaded, MAKELONG(0, 1), TRUE);
    COleControl::DoPropExchange(pPX);
  }

  void OnResetState() override {
    COleControl::OnResetState();
    m_binding.DisconnectTransport();
    TCollector::Reset();
  }

  // Seen only on a design surface: white fill, the inscribed ellipse.
  void OnDraw(CDC* pDC, const CRect& rcBounds, const CRect&) override {
    pDC->FillRect(rcBounds, CBrush::FromHandle(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    pDC->Ellipse(rcBounds);
  }

  DWORD GetControlFlags() override { return COleControl::GetControlFlags() | windowlessActivation; }

  void OnFinalRelease() override {
    m_binding.Shutdown();
    COleControl::OnFinalRelease();
  }

  CControlBinding& Binding() { return m_binding; }

  // ------------------------------------------------ the binding's members
  BSTR GetInfo() { return Utf8ToBstr(m_binding.GetInfo()); }
  void SetInfo(LPCTSTR s) {
    m_binding.SetInfo(s ? s : "");
    SetModifiedFlag();
  }
  BSTR GetConnect() { return Utf8ToBstr(m_binding.GetConnect()); }
  void SetConnect(LPCTSTR s) { m_binding.SetConnect(s ? s : ""); }
  BSTR Browse(LPCTSTR strDefault) { return Utf8ToBstr(m_binding.Browse(strDefault ? strDefault : "")); }
  long Write(const VARIANT& data) { return m_binding.Write(data); }
  short ChangeSettings(LPCTSTR strSettings) { return m_binding.ChangeSettings(strSettings ? strSettings : ""); }
  void SetupDialog(long hParentWindow) { m_binding.SetupDialog(hParentWindow); }

  // ------------------------------------------------ IBindingHost
  void FireData(const VARIANT& data) override {
    AFX_MANAGE_STATE(GetModuleState());
    FireEvent(PACKETCTL_EVENTID_ONDATA, EVENT_PARAM(VTS_VARIANT), &data);
  }
  void FireReset() override {
    AFX_MANAGE_STATE(GetModuleState());
    FireEvent(PACKETCTL_EVENTID_ONRESET, EVENT_PARAM(VTS_NONE));
  }
  void FireConnectChanged(const std::string& text) override {
    AFX_MANAGE_STATE(GetModuleState());
    FireEvent(ConnectChangedEventId(), EVENT_PARAM(VTS_BSTR), text.c_str());
  }
  BOOL IsPacketMode() override { return TCollector::IsPacketMode(); }
  void FeedCollector(const VARIANT& data) override {
    AFX_MANAGE_STATE(GetModuleState());
    TCollector::Feed(data);
  }
  void ResetCollector() override { TCollector::Reset(); }
  void SetModified() override { SetModifiedFlag(); }

 protected:
  // Raises one packet event with the payload as a byte array; the array is
  // the control's and is gone when the event returns.
  template <class... A>
  void FirePacket(DISPID id, const BYTE* params, std::span<const BYTE> payload, A... args) {
    AFX_MANAGE_STATE(GetModuleState());
    VARIANT v;
    VariantInit(&v);
    BytesToVariant(payload.data(), static_cast<UINT>(payload.size()), &v);
    FireEvent(id, params, args..., &v);
    VariantClear(&v);
  }

  CControlBinding m_binding;
};

}  // namespace dravel_support
