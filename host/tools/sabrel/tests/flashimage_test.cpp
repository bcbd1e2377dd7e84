// The whole-flash image: sector order, cut lines, CR LF and every failure.
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

#include "sabrel/flashimage.h"
#include "sabrel_test_support.h"

namespace sabrel {
namespace {

// Feeds small hand-made sector files to BuildFlashImage and compares the return value, the message
// text and the image bytes. SetUp writes four inputs into a temporary folder before each test; a
// test may overwrite some, then calls Build, which passes the paths on and collects messages in a
// shared stream. Success is 0 with the image as expected, failure is -1 with one exact message and
// no image left.
class FlashImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFile(crc, ":020000040000FA\r\n:08FFD000FFD000015678123445\r\n:020000040033C7\r\n:10FFE000TAIL\r\n");
    // Both the LF ends and the lower-case marker differ from the crc file, and the D2 record after
    // the marker must not reach the image.
    test::WriteFile(dfu, ":04000000D1\n:020000040033c7\n:04000000D2\n");
    test::WriteFile(bit, ":04000000B1\r\n:00000001FF\r\n");
    // The last line has no line end, yet the image must close it with CR LF.
    test::WriteFile(app, ":04000000A1\r\n:020000040033C7\r\n:00000001FF");
  }
  // The order is a, b, d, c, while the image holds c, d, b, a. All are strings, so a swap still
  // compiles.
  int Build(const std::string& a, const std::string& b, const std::string& d, const std::string& c,
            const std::string& image) {
    // Without this, a second Build in the same test would be compared with the earlier messages as
    // well.
    messages.str("");
    return BuildFlashImage(a, b, d, c, image, messages);
  }

  // Must stay above the paths: members are initialised in declaration order, and the paths are
  // built from it.
  test::TempDir dir;
  const std::string crc = dir / "fw_crc32.hex", dfu = dir / "dfu.hex", bit = dir / "bit.hex",
                    app = dir / "app.hex", image = dir / "image.hex";
  std::ostringstream messages;
};

TEST_F(FlashImageTest, JoinsTheSectorsInOrderCutAtTheMarker) {
  ASSERT_EQ(Build(app, bit, dfu, crc, image), 0);
  EXPECT_EQ(messages.str(), "");
  EXPECT_EQ(test::ReadFile(image),
            ":020000040000FA\r\n:08FFD000FFD000015678123445\r\n"  // E-H up to the marker
            ":04000000D1\r\n"                                      // D, cut at a lower-case marker
            ":04000000B1\r\n:00000001FF\r\n"                       // bit, no marker: whole
            ":04000000A1\r\n:020000040033C7\r\n:00000001FF\r\n");  // A: always whole
}

TEST_F(FlashImageTest, WithoutBitAndWithAShortCrcPart) {
  test::WriteFile(crc, ":08FFD000FFD000015678123445\n:020000040033C7\n:10FFE000TAIL\n");
  test::WriteFile(dfu, ":04000000D1\n:00000001FF\n");
  test::WriteFile(image, "old contents that must go\n");
  // An empty bit name skips that sector, whereas a named but missing bit file is an error in the
  // failure table.
  ASSERT_EQ(Build(app, "", dfu, crc, image), 0);
  EXPECT_EQ(test::ReadFile(image),
            ":08FFD000FFD000015678123445\r\n"
            ":04000000D1\r\n:00000001FF\r\n"
            ":04000000A1\r\n:020000040033C7\r\n:00000001FF\r\n");
}

TEST_F(FlashImageTest, EveryFailureIsReportedOnceAndAnswersMinusOne) {
  const std::string missing = dir / "missing.hex";
  const std::string folder = dir / "folder.hex";
  const std::string readOnly = dir / "readonly.hex";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  test::WriteFile(readOnly, "keep\n");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);

  // Rows with two missing inputs fix the order of the checks: A is reported before D, and D before
  // E-H. A missing bit file fails only on opening, as folders do.
  struct Case {
    std::string a, b, d, c, image, message;
  } cases[] = {
      {missing, bit, missing, crc, image, "Flash A sector " + missing + " + : Not Found\r\n"},
      {"", bit, dfu, crc, image, "Flash A sector  + : Not Found\r\n"},
      {app, bit, missing, missing, image, "Flash D sector: " + missing + " + : Not Found\r\n"},
      {app, bit, dfu, "", image, "Flash E,F,G and H sector:  + : Not Found\r\n"},
      {app, bit, dfu, crc, readOnly, "Flash Image: " + readOnly + " + : Unable to write to file\r\n"},
      {app, bit, dfu, crc, dir / "no/image.hex", dir / "no/image.hex" + " + : Unable to create\r\n"},
      {app, bit, dfu, crc, folder, folder + " + : Unable to create\r\n"},
      {app, bit, dfu, folder, image, folder + " + : Unable to open\r\n"},
      {app, bit, folder, crc, image, folder + " + : Unable to open\r\n"},
      {folder, bit, dfu, crc, image, folder + " + : Unable to open\r\n"},
      {app, folder, dfu, crc, image, folder + " + : Unable to open\r\n"},
      {app, missing, dfu, crc, image, missing + " + : Unable to open\r\n"},
  };
  for (const Case& c : cases) {
    // Clears the previous row's image, so the existence check below speaks for this row alone.
    std::remove(image.c_str());
    EXPECT_EQ(Build(c.a, c.b, c.d, c.c, c.image), -1) << c.message;
    EXPECT_EQ(messages.str(), c.message);
    // An image begun before the failure does not stay behind.
    EXPECT_FALSE(test::FileExists(image)) << c.message;
  }
  EXPECT_EQ(test::ReadFile(readOnly), "keep\n");
}

}  // namespace
}  // namespace sabrel
