// The port map: its sources and their order, the NORVALE_COMPORTS syntax,
// and discovery with numbers that stay with their devices.
#include <win/comm_testing.h>
#include <win/kernel.h>
#include <win/registry.h>
#include <win/testsandbox.h>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr char kDeviceMap[] = "Hardware\\DeviceMap\\SerialComm";
constexpr char kAssignments[] = "Software\\Norvale\\Platform\\SerialPorts";

std::map<int, std::string> Map() {
  std::map<int, std::string> m;
  for (const nv::ComPortInfo& p : nv::ListComPorts()) m[p.number] = p.device;
  return m;
}

void SetRegistryPort(const char* name, const char* device) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kDeviceMap, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(device), static_cast<DWORD>(strlen(device) + 1));
  RegCloseKey(k);
}

class PortMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("NORVALE_COMPORTS");
    NvComPortMapClear();
    RegDeleteTree(HKEY_LOCAL_MACHINE, kDeviceMap);
    RegDeleteTree(HKEY_LOCAL_MACHINE, kAssignments);
    ASSERT_TRUE(tmp.Ok());
    root = tmp.path();
    fs::create_directories(root / "dev/serial/by-id");
  }
  void TearDown() override {
    unsetenv("NORVALE_COMPORTS");
    NvComPortMapClear();
    NvComPortSetDiscoveryRoot(nullptr);
    RegDeleteTree(HKEY_LOCAL_MACHINE, kDeviceMap);
    RegDeleteTree(HKEY_LOCAL_MACHINE, kAssignments);
  }

  // A device node stand-in, optionally with a by-id link to it.
  void AddDevice(const std::string& name, const char* byId = nullptr) {
    std::ofstream(root / "dev" / name).put('x');
    if (byId) fs::create_symlink("../../" + name, root / "dev/serial/by-id" / byId);
  }
  void RemoveDevice(const std::string& name, const char* byId = nullptr) {
    fs::remove(root / "dev" / name);
    if (byId) fs::remove(root / "dev/serial/by-id" / byId);
  }
  void SetUartType(const std::string& name, const char* type) {
    fs::create_directories(root / "sys/class/tty" / name);
    std::ofstream(root / "sys/class/tty" / name / "type") << type << "\n";
  }

  nv::test::TempDir tmp{"nvserial-map"};
  fs::path root;
};

TEST_F(PortMapTest, ProcessEntriesWinOverTheEnvironmentWhichWinsOverTheRegistry) {
  SetRegistryPort("COM3", "/dev/from-registry3");
  SetRegistryPort("COM5", "/dev/from-registry5");
  EXPECT_EQ(Map(), (std::map<int, std::string>{{3, "/dev/from-registry3"}, {5, "/dev/from-registry5"}}));

  setenv("NORVALE_COMPORTS", "COM3=/dev/from-env3;COM4=/dev/from-env4", 1);
  ASSERT_TRUE(NvComPortMapSet(4, "/dev/from-test4"));
  EXPECT_EQ(Map(), (std::map<int, std::string>{
                       {3, "/dev/from-env3"}, {4, "/dev/from-test4"}, {5, "/dev/from-registry5"}}));

  char buf[64];
  EXPECT_EQ(NvGetComPortDevice(4, buf, sizeof buf), strlen("/dev/from-test4"));
  EXPECT_STREQ(buf, "/dev/from-test4");
  EXPECT_EQ(NvGetComPortDevice(4, buf, 5), strlen("/dev/from-test4") + 1) << "size needed";
  EXPECT_EQ(NvGetComPortDevice(6, buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(PortMapTest, EnvironmentEntriesThatDoNotParseAreSkipped) {
  setenv("NORVALE_COMPORTS", " COM3 = /dev/a ;com7=/dev/b;;bogus;COM0=/dev/c;COM65=/dev/d;COM5=;=x;COM08=/dev/e;COM9",
         1);
  EXPECT_EQ(Map(), (std::map<int, std::string>{{3, "/dev/a"}, {7, "/dev/b"}}));
}

TEST_F(PortMapTest, DiscoveredDevicesKeepTheirNumbers) {
  NvComPortSetDiscoveryRoot(root.c_str());
  AddDevice("ttyUSB0", "usb-Maker_A-if00");
  AddDevice("ttyUSB1");  // no serial number to go by
  AddDevice("ttyACM0");
  AddDevice("ttyS0");
  AddDevice("ttyS1");
  SetUartType("ttyS0", "4");
  SetUartType("ttyS1", "0");  // no UART behind it
  const std::string dev = root.string() + "/dev/";
  EXPECT_EQ(Map(), (std::map<int, std::string>{{1, dev + "serial/by-id/usb-Maker_A-if00"},
                                               {2, dev + "ttyUSB1"},
                                               {3, dev + "ttyACM0"},
                                               {4, dev + "ttyS0"}}));

  // Adapter A goes, B comes: B takes a number nobody has had, the rest stay.
  RemoveDevice("ttyUSB0", "usb-Maker_A-if00");
  AddDevice("ttyUSB2", "usb-Maker_B-if00");
  EXPECT_EQ(Map(), (std::map<int, std::string>{{2, dev + "ttyUSB1"},
                                               {3, dev + "ttyACM0"},
                                               {4, dev + "ttyS0"},
                                               {5, dev + "serial/by-id/usb-Maker_B-if00"}}));
  // A comes back on another device node and gets its old number.
  AddDevice("ttyUSB7", "usb-Maker_A-if00");
  EXPECT_EQ(Map()[1], dev + "serial/by-id/usb-Maker_A-if00");
  EXPECT_EQ(Map()[5], dev + "serial/by-id/usb-Maker_B-if00");

  // Named ports turn discovery off.
  ASSERT_TRUE(NvComPortMapSet(12, "/dev/named"));
  EXPECT_EQ(Map(), (std::map<int, std::string>{{12, "/dev/named"}}));
}

// Remembered numbers are registry values, whose names ignore case: one
// stored in another case than the device's is still that device's number.
// Read as another device's, the device took a new number at every look and
// wrote it over the old one, so no two looks agreed.
TEST_F(PortMapTest, ARememberedNumberIsFoundWhateverTheCaseOfItsName) {
  NvComPortSetDiscoveryRoot(root.c_str());
  AddDevice("ttyUSB0");
  AddDevice("ttyUSB1");
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kAssignments, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  const DWORD three = 3;
  RegSetValueEx(k, "/DEV/ttyusb0", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), sizeof three);
  RegCloseKey(k);
  const std::string dev = root.string() + "/dev/";
  const std::map<int, std::string> expected{{1, dev + "ttyUSB1"}, {3, dev + "ttyUSB0"}};
  for (int look = 0; look < 3; ++look) {
    EXPECT_EQ(Map(), expected) << "look " << look;
    char buf[256];
    EXPECT_EQ(NvGetComPortDevice(3, buf, sizeof buf), (dev + "ttyUSB0").size()) << "look " << look;
  }
}

TEST_F(PortMapTest, ProbeSeesPresentDevicesOnly) {
  AddDevice("ttyUSB0");
  ASSERT_TRUE(NvComPortMapSet(2, (root / "dev/ttyUSB0").c_str()));
  ASSERT_TRUE(NvComPortMapSet(3, (root / "dev/missing").c_str()));
  ASSERT_TRUE(NvComPortMapSet(4, "fake:nobody"));
  for (int n = 1; n <= 49; ++n) {
    COMMCONFIG cc{};
    DWORD size = sizeof cc;
    char name[16];
    snprintf(name, sizeof name, "COM%d", n);
    EXPECT_EQ(GetDefaultCommConfig(name, &cc, &size) != FALSE, n == 2) << name;
  }
  auto ports = nv::ListComPorts();
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_TRUE(ports[0].present);
  EXPECT_FALSE(ports[1].present);
  EXPECT_FALSE(ports[2].present);

  // A mapped device that is not a terminal cannot be opened as a port.
  HANDLE h = CreateFile("COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
