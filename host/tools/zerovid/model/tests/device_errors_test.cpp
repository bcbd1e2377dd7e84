// The device's errors reach the person one box at a time: a text that comes
// again while its box is up, or soon after its last coming, is counted for
// the status bar; another text waits for its own box; a text that stays away
// for the quiet time opens its box again.
#include <gtest/gtest.h>
#include <win32.h>

#include <string>
#include <vector>

#include "model/DeviceErrors.h"
#include "model/Text.h"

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

// Errors that come a quiet time apart each get a box, however many, and
// what is kept of them stays bounded.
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

// A device whose error replies carry a status that changes each time: the
// texts differ only in their numbers, so they are one error. While its box
// is up they are counted; one that waits for its box shows the latest.
TEST(DeviceErrors, AStatusThatChangesEachTimeIsOneErrorAndItsWaitingBoxShowsTheLatest) {
  CDeviceErrors errors;
  ULONGLONG now = 0;
  const auto macPib = [](unsigned code) { return FormatText("Error 0x%04x setting MAC PIB.", code); };
  const auto config = [](unsigned code) { return FormatText("Error 0x%04x setting system configuration.", code); };
  ASSERT_TRUE(errors.Report(macPib(1), "", MB_ICONWARNING, now));
  ASSERT_TRUE(errors.TakeNext().has_value());
  EXPECT_TRUE(errors.Report(config(0x100), "", MB_ICONWARNING, ++now));
  for (unsigned code = 2; code < 300; ++code) {
    EXPECT_FALSE(errors.Report(macPib(code), "", MB_ICONWARNING, ++now)) << code;
    EXPECT_FALSE(errors.Report(config(code + 0x100), "", MB_ICONWARNING, ++now)) << code;
  }
  EXPECT_EQ(errors.GetStatusText(), config(299 + 0x100) + " (came again 298 times)");
  EXPECT_EQ(errors.GetRepeats(), 2u * 298u);
  errors.BoxClosed();
  EXPECT_EQ(ShowAll(errors), std::vector<std::string>{config(299 + 0x100)});
  // Numbers anywhere count, in decimal as in hex; the words do not.
  now += CDeviceErrors::kQuietMs;
  EXPECT_TRUE(errors.Report("Invalid GET_SYSTEM_INFO packet received, length 3, expected at least 20.", "", 0, now));
  EXPECT_FALSE(errors.Report("Invalid GET_SYSTEM_INFO packet received, length 12, expected at least 20.", "", 0, now));
  EXPECT_TRUE(errors.Report("Invalid GET_PHY_PIB packet received, length 3, expected at least 20.", "", 0, now));
  EXPECT_TRUE(errors.Report("Error 0xzz", "", 0, now));
  EXPECT_TRUE(errors.Report("Error 0x1f", "", 0, now));
}

// Errors that are each their own (a peer sending file names that cannot be
// made, each another) while a box is up: a few wait for their boxes, the
// rest are counted in the status bar, so the person is not left with a box
// for every one of them.
TEST(DeviceErrors, FewBoxesWaitAndTheRestAreCountedInTheStatusBar) {
  CDeviceErrors errors;
  ULONGLONG now = 0;
  ASSERT_TRUE(errors.Report(kMacPib, "", MB_ICONWARNING, now));
  ASSERT_TRUE(errors.TakeNext().has_value());
  std::vector<std::string> queued;
  std::string last;
  for (int i = 0; i < 100; ++i) {
    last = std::string("Error creating file f") + static_cast<char>('a' + i / 26) + static_cast<char>('a' + i % 26);
    if (errors.Report(last, "", MB_ICONERROR, ++now)) queued.push_back(last);
  }
  ASSERT_EQ(queued.size(), CDeviceErrors::kMaxWaiting);
  EXPECT_EQ(errors.GetStatusText(), last + " (96 errors came while boxes waited and got none)");
  errors.BoxClosed();
  EXPECT_EQ(ShowAll(errors), queued);
  // Once the boxes are answered, a new error has its box again.
  EXPECT_TRUE(errors.Report(kConfig, "", MB_ICONWARNING, ++now));
}

}  // namespace
