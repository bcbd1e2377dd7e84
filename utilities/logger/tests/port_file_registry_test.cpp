// Per-port file registry: indexes, names and their resolution.
#include <gtest/gtest.h>

#include "logger/PortFileRegistry.h"

namespace {

TEST(PortFileRegistry, FullPathCompletesABareNameAndIsNeverOverwritten) {
  // Both orders must end alike: a later full path replaces the bare name, while a later bare name
  // is accepted but changes nothing.
  for (bool bareFirst : {true, false}) {
    CPortFileRegistry r;
    if (bareFirst) {
      EXPECT_TRUE(r.AddSourcePath(5, "main.c"));
      EXPECT_TRUE(r.AddSourcePath(5, "C:\\src\\main.c"));
    } else {
      EXPECT_TRUE(r.AddSourcePath(5, "C:\\src\\main.c"));
      EXPECT_TRUE(r.AddSourcePath(5, "main.c"));
    }
    EXPECT_EQ(r.GetFullPath(5), "C:\\src\\main.c");
    EXPECT_EQ(r.GetShortName(5), "main.c");
  }
}

TEST(PortFileRegistry, AnotherFileUnderAKnownIndexIsRefused) {
  CPortFileRegistry r;
  EXPECT_TRUE(r.AddSourcePath(5, "C:\\src\\main.c"));
  EXPECT_FALSE(r.AddSourcePath(5, "C:\\src\\other.c"));
  EXPECT_EQ(r.GetFullPath(5), "C:\\src\\main.c");
  // Only the file name is compared, without folder or case. The call succeeds, yet the first path
  // stays.
  EXPECT_TRUE(r.AddSourcePath(5, "D:\\elsewhere\\MAIN.C"));  // same name in other case
  EXPECT_EQ(r.GetFullPath(5), "C:\\src\\main.c");
  EXPECT_FALSE(r.AddSourcePath(0, "x.c"));  // 0 names no file
}

TEST(PortFileRegistry, ResolvingNames) {
  CPortFileRegistry r;
  r.AddSourcePath(5, "C:\\src\\main.c");
  // Starts at a value no lookup here returns, so the checks show that the index was really
  // written.
  DWORD index = 99;
  std::string path;
  EXPECT_TRUE(r.ResolveName("MAIN.C", index, path));
  EXPECT_EQ(index, 5u);
  EXPECT_EQ(path, "C:\\src\\main.c");
  // A known name wins over the folder asked for: D:\x gives way to the registered path.
  EXPECT_TRUE(r.ResolveName("D:\\x\\main.c", index, path));
  EXPECT_EQ(path, "C:\\src\\main.c");

  // A failed lookup also resets the index, here from 5 to 0.
  EXPECT_FALSE(r.ResolveName("unknown.c", index, path));
  EXPECT_EQ(index, 0u);
  // An unknown name with a folder resolves to itself, with index 0.
  EXPECT_TRUE(r.ResolveName("C:\\tmp\\unknown.c", index, path));
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(path, "C:\\tmp\\unknown.c");

  EXPECT_EQ(r.GetShortName(42), "");
  r.Clear();
  EXPECT_FALSE(r.ResolveName("main.c", index, path));
}

}  // namespace
