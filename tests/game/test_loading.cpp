// Loading: every sheet cut in order, every sound in sound-id order, and the
// first missing file stopping the load with its own code.
#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

class LoadingTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Sounds left from the fixture would count toward g_sounds.size(), which the tests compare
    // with exact numbers.
    g_sounds.clear();
  }
  // Loads and returns the thrown code, 0 when everything loaded.
  int Load() {
    // Cleared first so FilesOpened and Calls see only this load's requests.
    KitClearCallLog();
    try {
      game->LoadResources();
    } catch (int code) {
      // LoadResources reports a missing file by throwing its int code; what loaded before the
      // throw stays loaded, as the cut and sound counts show.
      return code;
    }
    return 0;
  }
  // The files the load asked the kit for, in order.
  static std::vector<std::string> FilesOpened() {
    std::vector<std::string> files;
    for (const KitCall& c : KitCallLog()) {
      // The recorded text is the file name asked for, for images and sounds alike.
      if (c.op == "LoadImageFile" || c.op == "LoadSound") files.push_back(c.text);
    }
    return files;
  }
  TempWorkDir dir{true};
};

const std::vector<std::string> kLoadOrder = {
    "ptn_parts.png",    "ptn_parts_mini.png", "ptn_font.png",     "ptn_road.png",
    "ptn_road_ice.png", "ptn_road_mini.png",  "ptn_light.png",    "se00ignition.mp3",
    "se01signal.mp3",   "se02engine.mp3",     "se03slip.mp3",     "se04crash.mp3",
    "se05goal.mp3",     "se06alarm.mp3",      "se07contact.mp3",
};

TEST_F(LoadingTest, EverythingLoadsInOrderAndTheSheetsAreCutCellByCell) {
  // 300 in little-endian order, which the load reads into m_bestLapSec.
  TempWorkDir::WriteBytes("score.dat", {0x2C, 0x01, 0, 0});
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(FilesOpened(), kLoadOrder);
  std::vector<KitCall> cuts = Calls("CreateSubImage");
  // 19 cells of the parts sheet, 8 of the mini sheet, then 200 glyphs: 100 codes in each of two
  // styles.
  ASSERT_EQ(cuts.size(), 19u + 8u + 200u);
  auto cell = [&](int i) { return std::vector<int>(cuts[i].ints.begin(), cuts[i].ints.begin() + 4); };
  // Parts cells are 32 x 32, eight to a row: cell 18 is row 2, column 2, so at 64,64.
  EXPECT_EQ(cell(0), (std::vector<int>{0, 0, 32, 32}));
  EXPECT_EQ(cell(8), (std::vector<int>{0, 32, 32, 32}));
  EXPECT_EQ(cell(18), (std::vector<int>{64, 64, 32, 32}));
  EXPECT_EQ(cell(19 + 7), (std::vector<int>{28, 0, 4, 6}));
  // Glyph i of the first style is code i + 32, 16 x 32 pixels, sixteen to a row: glyph 99 sits at
  // column 3, row 6, so at 48,192.
  EXPECT_EQ(cell(27 + 16), (std::vector<int>{0, 32, 16, 32}));       // '0' of the first style
  EXPECT_EQ(cell(27 + 99), (std::vector<int>{48, 192, 16, 32}));     // code 131
  EXPECT_EQ(cell(27 + 100 + 42), (std::vector<int>{160, 288, 16, 32}));  // 'J' of the second style
  for (int i = 0; i < 19; ++i) EXPECT_EQ(g_partsImage[i], cuts[i].result);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(g_glyph[i], cuts[27 + i].result);
  EXPECT_EQ(g_sounds.size(), 8u);
  EXPECT_EQ(game->m_bestLapSec, 300);
  for (int handle : {game->m_roadImage, game->m_iceRoadImage, game->m_roadMiniImage, game->m_lightImage}) {
    EXPECT_GE(handle, 0);
  }
}

struct MissingCase {
  std::vector<std::string> missing;
  int code;
  std::size_t filesOpened;
  std::size_t cuts;
  std::size_t sounds;
};

TEST_F(LoadingTest, TheFirstMissingFileInLoadOrderStopsTheLoadWithItsCode) {
  // All three cut sheets throw -1, the road sheets -4 to -7 by place, and sound n throws -11 - n:
  // se05goal gives -16 after 7 images and 6 sounds were asked for and 5 loaded. The road sheets
  // are not cut, so their cases keep all 227 cuts.
  const MissingCase cases[] = {
      {{"ptn_parts.png"}, -1, 1, 0, 0},
      {{"ptn_parts_mini.png"}, -1, 2, 19, 0},
      {{"ptn_font.png"}, -1, 3, 27, 0},
      {{"ptn_road.png"}, -4, 4, 227, 0},
      {{"ptn_road_ice.png"}, -5, 5, 227, 0},
      {{"ptn_road_mini.png"}, -6, 6, 227, 0},
      {{"ptn_light.png"}, -7, 7, 227, 0},
      {{"se00ignition.mp3"}, -11, 8, 227, 0},
      {{"se05goal.mp3"}, -16, 13, 227, 5},
      {{"se07contact.mp3"}, -18, 15, 227, 7},
      {{"se07contact.mp3", "ptn_road_ice.png", "se01signal.mp3"}, -5, 5, 227, 0},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.missing[0]);
    // With several files missing, the earliest in load order decides: here ptn_road_ice.png with
    // -5.
    for (const std::string& file : c.missing) std::filesystem::rename(file, file + ".away");
    g_sounds.clear();
    EXPECT_EQ(Load(), c.code);
    EXPECT_EQ(FilesOpened(), std::vector<std::string>(kLoadOrder.begin(), kLoadOrder.begin() + c.filesOpened));
    EXPECT_EQ(Calls("CreateSubImage").size(), c.cuts);
    EXPECT_EQ(g_sounds.size(), c.sounds);
    // Put back so the next case starts from the whole set.
    for (const std::string& file : c.missing) std::filesystem::rename(file + ".away", file);
  }
}

TEST_F(LoadingTest, TheTunnelScreenIsA256By299Target) {
  game->CreateTunnelScreen();
  std::vector<KitCall> made = Calls("CreateRenderTarget");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].ints, (std::vector<int>{256, 299, 0}));
  EXPECT_EQ(game->m_tunnelScreen, made[0].result);
}

}  // namespace
