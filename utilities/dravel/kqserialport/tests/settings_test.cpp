// The serial server's settings store, line-error words, receive buffer,
// port records and the settings dialog's logic.
#include "dravel_test_support.h"
#include "LineErrors.h"
#include "PortData.h"
#include "ProfileEx.h"
#include "SerialSettingsForm.h"
#include "VarData.h"

#include <win/comm.h>

#include <string>
#include <vector>

namespace {

class SettingsTest : public dravel_test::RegistryTest {
 protected:
  void SetDword(const char* name, DWORD value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Dravel\\General", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
  }
  CProfileEx profile;
};

TEST_F(SettingsTest, ProfileValues) {
  EXPECT_EQ(CProfileEx::KeyPath(), "Software\\Norvale\\Dravel\\General");
  EXPECT_EQ(profile.GetResetTimeout(), 500u);
  SetDword("ResetTimeout", 0);
  EXPECT_EQ(profile.GetResetTimeout(), 0u);
  SetDword("ResetTimeout", 1200);
  EXPECT_EQ(profile.GetResetTimeout(), 1200u);
  // A value of the wrong type reads as absent.
  ASSERT_TRUE(profile.SetString("fast", "ResetTimeout"));
  EXPECT_EQ(profile.GetResetTimeout(), 500u);

  EXPECT_EQ(profile.GetPortText(3), "");
  ASSERT_TRUE(profile.SetPortText(3, "19200, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR"));
  EXPECT_EQ(dravel_test::ReadString(HKEY_CURRENT_USER, "Software\\Norvale\\Dravel\\General", "Port3"),
            "19200, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR");
  EXPECT_EQ(profile.GetPortText(3), "19200, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR");
  // No text deletes the value.
  ASSERT_TRUE(profile.SetPortText(3, nullptr));
  EXPECT_EQ(profile.GetPortText(3), "");

  // A text that does not fit the 256-byte buffer reads as empty, as does one of another type.
  std::string longText(300, 'x');
  ASSERT_TRUE(profile.SetPortText(4, longText.c_str()));
  EXPECT_EQ(profile.GetPortText(4), "");
  SetDword("Port5", 9600);
  EXPECT_EQ(profile.GetPortText(5), "");
}

TEST(LineErrors, WordsInTableOrder) {
  EXPECT_EQ(LineErrorText(0), "");
  EXPECT_EQ(LineErrorText(CE_OVERRUN | CE_FRAME), "ErrOverrun ErrFrame ");
  EXPECT_EQ(LineErrorText(CE_FRAME | CE_OVERRUN | CE_RXOVER), "ErrOverrun ErrFrame ErrRXOver ");
  EXPECT_EQ(LineErrorText(0xFFFFFFFF),
            "ErrOverrun ErrRXParity ErrFrame ErrRXOver ErrBreak ErrTXFull ErrPTO ErrIOE ErrDNS ErrOOP ErrMode ");
  EXPECT_EQ(LineErrorText(0x0020 | 0x0040 | 0x2000), "");  // flags without a word
}

std::vector<BYTE> Bytes(const VARIANT& v) {
  EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
  EXPECT_EQ(SafeArrayGetDim(v.parray), 1u);
  EXPECT_EQ(v.parray->rgsabound[0].lLbound, 0);
  const BYTE* p = static_cast<const BYTE*>(v.parray->pvData);
  return std::vector<BYTE>(p, p + v.parray->rgsabound[0].cElements);
}

TEST(VarData, GrowsInStepsAndCopiesOut) {
  CVarData buf(8192);
  EXPECT_TRUE(buf.Append(0, nullptr));
  EXPECT_EQ(buf.Capacity(), 0u);
  std::vector<BYTE> chunk(100);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<BYTE>(i);
  ASSERT_TRUE(buf.Append(100, chunk.data()));
  EXPECT_EQ(buf.Capacity(), 8192u);
  std::vector<BYTE> big(8092, 0xAB);
  ASSERT_TRUE(buf.Append(static_cast<DWORD>(big.size()), big.data()));  // exactly full
  EXPECT_EQ(buf.Capacity(), 8192u);
  ASSERT_TRUE(buf.Append(1, chunk.data()));
  EXPECT_EQ(buf.Capacity(), 16384u);  // step * ((size + count) / step + 1)
  EXPECT_EQ(buf.Size(), 8193u);

  VARIANT v = buf.ToVariant();
  std::vector<BYTE> got = Bytes(v);
  ASSERT_EQ(got.size(), 8193u);
  EXPECT_EQ(got[99], 99);
  EXPECT_EQ(got[100], 0xAB);
  EXPECT_EQ(got[8192], 0);
  VariantClear(&v);

  buf.Clear();
  EXPECT_EQ(buf.Size(), 0u);
  VARIANT e = buf.ToVariant();
  EXPECT_EQ(Bytes(e).size(), 0u);  // an empty delivery is still an array
  VariantClear(&e);
}

// A port object that records what a stored record applied to it.
struct RecordingPort : IPortSettingsTarget {
  bool asleep = false;
  std::vector<std::string> applied;
  std::vector<std::string> fired;
  bool IsDeviceAsleep() override { return asleep; }
  void ApplySettings(int dtr, int baud, int parity, int dataBits, int stopBits, int flow, int sleep) override {
    applied.push_back(std::to_string(dtr) + "," + std::to_string(baud) + "," + std::to_string(parity) + "," +
                      std::to_string(dataBits) + "," + std::to_string(stopBits) + "," + std::to_string(flow) + "," +
                      std::to_string(sleep));
  }
  void FireConnectInfoChange(BSTR text) override { fired.push_back(nv::com::ToUtf8(text)); }
};

TEST_F(SettingsTest, PortDataLoadsStoresAndApplies) {
  CPortData rec;
  EXPECT_FALSE(rec.LoadFromProfile(profile));  // no port
  EXPECT_FALSE(rec.LoadFromProfile(profile, 3));  // nothing stored
  EXPECT_EQ(rec.m_nPort, 3);
  EXPECT_EQ(rec.ToText(-1), "9600, None, 8, 1, NoRTSCTS, NoXONXOFF, , , NoDTR");

  profile.SetPortText(3, "57600, Even, 7, 2, RTSCTS, XONXOFF, SleepTimeout=2000, DeviceSleep=1, DTR");
  ASSERT_TRUE(rec.LoadFromProfile(profile, 3));
  EXPECT_EQ(rec.m_nBaud, 57600);
  EXPECT_EQ(rec.m_nParity, 2);
  EXPECT_EQ(rec.m_nEightDataBits, 0);
  EXPECT_EQ(rec.m_nStopBits, 2);
  EXPECT_EQ(rec.m_nRtsCts, 1);
  EXPECT_EQ(rec.m_nXonXoff, 1);
  EXPECT_EQ(rec.m_nSleepTimeout, 2000);
  EXPECT_EQ(rec.m_nDtr, 1);

  RecordingPort port;
  port.asleep = true;
  rec.ApplyAndStore(profile, &port);
  const std::string text = "57600, Even, 7, 2, RTSCTS, XONXOFF, SleepTimeout=2000, DeviceSleep=1, DTR";
  EXPECT_EQ(profile.GetPortText(3), text);
  EXPECT_EQ(port.applied, (std::vector<std::string>{"1,57600,2,7,2,18,2000"}));
  EXPECT_EQ(port.fired, (std::vector<std::string>{text}));

  // Without a sleep timeout the device state is not asked and not reported;
  // the -2 "not named" timeout goes to the port and switches the handshake off.
  CPortData plain;
  plain.m_nPort = 5;
  RecordingPort p5;
  p5.asleep = true;
  plain.ApplyAndStore(profile, &p5);
  EXPECT_EQ(profile.GetPortText(5), "9600, None, 8, 1, NoRTSCTS, NoXONXOFF, , , NoDTR");
  EXPECT_EQ(p5.applied, (std::vector<std::string>{"0,9600,0,8,0,0,-2"}));

  CPortData none;
  RecordingPort p0;
  none.ApplyAndStore(profile, &p0);
  EXPECT_TRUE(p0.applied.empty());
}

TEST(DialogInteger, WholeNumbersOnly) {
  struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"9600", true, 9600},   {" \t115200\t ", true, 115200}, {"+300", true, 300}, {"-5", true, -5},
      {"0", true, 0},         {"00", true, 0},                {" 0", false, 0},    {"-0", false, 0},
      {"", false, 0},         {"  ", false, 0},               {"96O0", false, 0},  {"9600bps", false, 0},
      {"1 2", false, 0},      {"+", false, 0},                {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    int v = 12345;
    EXPECT_EQ(ParseDialogInteger(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 12345) << c.text;
  }
}

TEST_F(SettingsTest, FormShowsPresetOrFirstPort) {
  profile.SetPortText(3, "57600, Odd, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR");
  CSerialSettingsForm form;
  form.Init("", {1, 3, 7}, profile);
  EXPECT_EQ(form.Ports(), (std::vector<int>{1, 3, 7}));
  EXPECT_EQ(form.ShownPort(), 1);
  SerialFormControls c = form.Load();  // no stored value: 9600, None, 8, 1, no flow control
  EXPECT_EQ(c.baudText, "9600");
  EXPECT_EQ(c.parityIndex, 0);
  EXPECT_EQ(c.dataBitsIndex, 1);
  EXPECT_EQ(c.stopBitsIndex, 0);
  EXPECT_EQ(c.rtsCtsCheck, 0);
  EXPECT_EQ(c.xonXoffCheck, 0);
  EXPECT_EQ(c.dtrCheck, 0);

  form.Init("COM3,115200", {1, 3, 7}, profile);  // the preset's values win over the stored ones
  EXPECT_EQ(form.ShownIndex(), 1);
  c = form.Load();
  EXPECT_EQ(c.baudText, "115200");
  EXPECT_EQ(c.parityIndex, 1);

  form.Init("115200", {1, 3, 7}, profile);  // no port named: first port, preset unused
  EXPECT_EQ(form.ShownPort(), 1);
  EXPECT_EQ(form.Load().baudText, "9600");

  form.Init("COM9 DTR", {1, 3}, profile);  // a port that is not listed
  EXPECT_EQ(form.ShownPort(), 1);

  form.Init("COM3", {}, profile);  // no ports at all
  EXPECT_EQ(form.ShownIndex(), -1);
}

TEST_F(SettingsTest, FormStoresAndAppliesEveryRecordLookedAt) {
  profile.SetPortText(3, "38400, None, 8, 1, NoRTSCTS, NoXONXOFF, SleepTimeout=2000, , DTR");
  CSerialSettingsForm form;
  form.Init("COM1", {1, 3, 7}, profile);
  SerialFormControls c1 = form.Load();
  c1.baudText = "4800";
  c1.dtrCheck = 1;  // the DTR box is part of the record
  ASSERT_TRUE(form.Select(1, c1));  // to COM3
  SerialFormControls c3 = form.Load();
  EXPECT_EQ(c3.baudText, "38400");
  EXPECT_EQ(c3.dtrCheck, 1);
  ASSERT_TRUE(form.Select(0, c3));  // back to COM1, COM3 untouched but looked at
  EXPECT_EQ(form.Load().baudText, "4800");

  RecordingPort ports[8];
  ports[3].asleep = false;
  ASSERT_TRUE(form.Ok(form.Load(), profile, [&](int n) { return &ports[n]; }));
  EXPECT_EQ(profile.GetPortText(1), "4800, None, 8, 1, NoRTSCTS, NoXONXOFF, , , DTR");
  // The stored sleep timeout survives the dialog and is applied again.
  EXPECT_EQ(profile.GetPortText(3), "38400, None, 8, 1, NoRTSCTS, NoXONXOFF, SleepTimeout=2000, DeviceSleep=0, DTR");
  EXPECT_EQ(ports[3].applied, (std::vector<std::string>{"1,38400,0,8,0,0,2000"}));
  EXPECT_EQ(ports[1].fired.size(), 1u);
  EXPECT_EQ(profile.GetPortText(7), "");  // never shown, never touched
  EXPECT_TRUE(ports[7].applied.empty());
}

TEST_F(SettingsTest, FormRefusesABaudTextThatIsNotANumber) {
  CSerialSettingsForm form;
  form.Init("COM1", {1, 3}, profile);
  SerialFormControls c = form.Load();
  c.baudText = "fast";
  c.parityIndex = 2;
  EXPECT_FALSE(form.Save(c));
  EXPECT_FALSE(form.Select(1, c));
  EXPECT_EQ(form.ShownPort(), 1);  // stays on the record being edited
  RecordingPort ports[4];
  EXPECT_FALSE(form.Ok(c, profile, [&](int n) { return &ports[n]; }));
  EXPECT_EQ(profile.GetPortText(1), "");  // nothing stored
  EXPECT_EQ(form.Load().parityIndex, 0);  // and the record kept its values

  c.baudText = " 19200 ";
  EXPECT_TRUE(form.Ok(c, profile, [&](int n) { return &ports[n]; }));
  EXPECT_EQ(profile.GetPortText(1), "19200, Even, 8, 1, NoRTSCTS, NoXONXOFF, , , NoDTR");
}

}  // namespace
