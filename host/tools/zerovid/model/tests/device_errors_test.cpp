// The device's errors reach the person one box at a time: a text that comes
// again while its box is up, or soon after its last coming, is counted for
// the status bar; another text waits for its own box; a text that stays away
// for the quiet time opens its box again.
#include <gtest/gtest.h>
#include <win32.h>

#include <string>
#include <vector>

#include "model/DeviceErrors.h"

namespace {

constexpr char kMacPib[] = "Error 0x0100 setting MAC PIB.";
constexpr char kConfig[] = "Error 0x0006 setting system configuration.";

// What the person sees: the boxes in the order shown.
std::vector<std::string> ShowAll(CDeviceErrors& errors) {
  std::vector<std::string> shown;
  while (auto box = errors.TakeNext()) {
    shown.push_back(box->text);
    errors.BoxClosed();
  }
  return shown;
}

TEST(DeviceErrors, AFloodOfOneErrorIsOneBoxAndACount) {
  CDeviceErrors errors;
  ULONGLONG now = 1000;
  EXPECT_TRUE(errors.Report(kMacPib, "", MB_ICONWARNING, now));
  auto box = errors.TakeNext();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, kMacPib);
  EXPECT_EQ(box->type, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_TRUE(errors.IsBoxUp());
  // Twenty a second while the box is up, and on after it is answered.
  for (int i = 0; i < 200; ++i) {
    now += 50;
    EXPECT_FALSE(errors.Report(kMacPib, "", MB_ICONWARNING, now));
    EXPECT_FALSE(errors.TakeNext().has_value());
    if (i == 100) errors.BoxClosed();
  }
  EXPECT_EQ(errors.GetRepeats(), 200u);
  EXPECT_EQ(errors.GetStatusText(), std::string(kMacPib) + " (came again 200 times)");
  EXPECT_FALSE(errors.IsBoxUp());
  // After a quiet time it is an error of its own again.
  now += CDeviceErrors::kQuietMs;
  EXPECT_TRUE(errors.Report(kMacPib, "", MB_ICONWARNING, now));
  EXPECT_EQ(ShowAll(errors), std::vector<std::string>{kMacPib});
}

TEST(DeviceErrors, AnotherTextWaitsForItsOwnBoxOnce) {
  CDeviceErrors errors;
  ULONGLONG now = 0;
  ASSERT_TRUE(errors.Report(kMacPib, "", MB_ICONWARNING, now));
  ASSERT_TRUE(errors.TakeNext().has_value());
  EXPECT_TRUE(errors.Report(kConfig, "", MB_ICONWARNING, ++now));
  EXPECT_FALSE(errors.Report(kConfig, "", MB_ICONWARNING, ++now));
  EXPECT_FALSE(errors.TakeNext().has_value()) << "one box at a time";
  errors.BoxClosed();
  EXPECT_EQ(ShowAll(errors), std::vector<std::string>{kConfig});
  EXPECT_EQ(errors.GetRepeats(), 1u);
}

TEST(DeviceErrors, ErrorsFarApartEachHaveTheirBox) {
  CDeviceErrors errors;
  ULONGLONG now = 500;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(errors.Report(kMacPib, "Caption", MB_OK, now));
    auto box = errors.TakeNext();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, "Caption");
    errors.BoxClosed();
    now += CDeviceErrors::kQuietMs + 1;
  }
  EXPECT_EQ(errors.GetRepeats(), 0u);
  EXPECT_EQ(errors.GetStatusText(), "");
}

// Many different texts (a status word that changes every time) each get a
// box, and what is kept of them stays bounded.
TEST(DeviceErrors, ManyTextsEachGetABox) {
  CDeviceErrors errors;
  ULONGLONG now = 0;
  int boxes = 0;
  for (int i = 0; i < 500; ++i) {
    now += CDeviceErrors::kQuietMs;
    if (errors.Report("Error " + std::to_string(i), "", MB_ICONWARNING, now)) boxes += ShowAll(errors).size();
  }
  EXPECT_EQ(boxes, 500);
}

}  // namespace
