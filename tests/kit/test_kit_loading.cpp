// Loading while the kit's threads decode ahead: a picture or sound that is
// still the file it was at start-up comes from the threads; one replaced,
// removed or turned into a FIFO since is loaded as it is now, or refused.
#include <sys/stat.h>

#include <filesystem>

#include "tests/faults/hostile_files.h"
#include "tests/kit/kit_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

enum class Change { kNone, kReplaced, kRemoved, kFifo };

struct LoadCase {
  const char* what;
  Change change;
  bool loads;
};

const LoadCase kCases[] = {
    {"unchanged", Change::kNone, true},
    {"replaced by another", Change::kReplaced, true},
    {"removed", Change::kRemoved, false},
    {"turned into a FIFO", Change::kFifo, false},
};

// The kit started in a folder of the test's own, so that it decodes that
// folder's files ahead.
class KitLoading : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    KitTest::TearDown();
    fs::current_path(old_);
  }
  void Apply(Change change, const std::string& name, const std::function<void()>& replace) {
    switch (change) {
      case Change::kNone: break;
      case Change::kReplaced: replace(); break;
      case Change::kRemoved: fs::remove(name); break;
      case Change::kFifo:
        fs::remove(name);
        ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
        break;
    }
  }
  fs::path old_;
};

TEST_F(KitLoading, APictureIsTheFileAsItIsWhenLoaded) {
  for (const LoadCase& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove("p.png");
    SolidPng("p.png", 2, 2, kRed);
    Start();
    // Another size, so that the file cannot pass for the one first seen.
    Apply(c.change, "p.png", [this] { SolidPng("p.png", 3, 3, kBlue); });
    int image = LoadImageFile("p.png", 0);
    EXPECT_EQ(image >= 0, c.loads);
    if (c.loads) {
      ASSERT_EQ(DrawImage(0, 0, image, 0), 0);
      uint32_t expected = c.change == Change::kReplaced ? kBlue : kRed;
      EXPECT_EQ(KitReadPixel(1, 1), expected);
      EXPECT_EQ(KitReadPixel(2, 2), c.change == Change::kReplaced ? kBlue : kOpaqueBlack);
    }
    ShutdownKit();
  }
}

TEST_F(KitLoading, ASoundIsTheFileAsItIsWhenLoaded) {
  const fs::path run = ZORVA_RUN_DIR;
  for (const LoadCase& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove("s.mp3");
    fs::copy_file(run / "se07contact.mp3", "s.mp3");
    Start();
    Apply(c.change, "s.mp3", [&run] {
      fs::remove("s.mp3");
      fs::copy_file(run / "se03slip.mp3", "s.mp3");
    });
    int sound = LoadSound("s.mp3", 3, -1);
    EXPECT_EQ(sound >= 0, c.loads);
    if (c.loads) {
      std::vector<int16_t> got, expected;
      ASSERT_TRUE(KitSoundPcm(sound, got));
      int direct = LoadSound((run / (c.change == Change::kReplaced ? "se03slip.mp3" : "se07contact.mp3"))
                                 .string().c_str(), 3, -1);
      ASSERT_TRUE(KitSoundPcm(direct, expected));
      EXPECT_EQ(got, expected);
    }
    ShutdownKit();
  }
}

// A minute of sound in 10 KB is more than the threads decode ahead for a
// file that size; asked for, it loads whole all the same.
TEST_F(KitLoading, ASoundTooLongForItsFileToDecodeAheadLoadsWholeWhenAskedFor) {
  TempWorkDir::WriteBytes("tight.mp3", hostile::TightMp3(59));
  Start();
  std::vector<int16_t> asked, direct;
  ASSERT_TRUE(KitSoundPcm(LoadSound("tight.mp3", 3, -1), asked));
  ASSERT_TRUE(KitSoundPcm(LoadSound(Path("tight.mp3").c_str(), 3, -1), direct));
  EXPECT_EQ(asked, direct);
  EXPECT_GT(asked.size() / 2, 58u * 44100);
}

// What no picture of the game comes near is refused from its header alone,
// whether the threads saw it first or not.
TEST_F(KitLoading, PicturesOverTheSizeCapsAreRefused) {
  struct Size {
    int w, h;
    bool loads;
  };
  const Size sizes[] = {{4096, 1, true}, {1, 4096, true}, {4097, 1, false}, {1, 4097, false}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
    fs::remove("big.png");
    SolidPng("big.png", size.w, size.h, kGreen);
    Start();
    EXPECT_EQ(LoadImageFile("big.png", 0) >= 0, size.loads) << "decoded ahead";
    EXPECT_EQ(LoadImageFile(Path("big.png").c_str(), 0) >= 0, size.loads) << "decoded on the spot";
    ShutdownKit();
  }
}

}  // namespace
