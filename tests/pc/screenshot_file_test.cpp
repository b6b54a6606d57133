// Screenshots are saved as every file is: whole or not at all, through links,
// never over a write-protected picture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/video.h"

namespace fs = std::filesystem;

namespace {

pc::Image picture() {  // 3 x 2: red, green, blue over black, white, grey
  pc::Image img;
  img.width = 3;
  img.height = 2;
  // Pixels run row by row from the top left, so px[4] is row 1, column 1: white.
  img.px = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}, {255, 255, 255}, {128, 128, 128}};
  return img;
}

TEST(ScreenshotFile, SavedWholeThroughLinksNeverOverAProtectedFile) {
  fs::path dir = fs::temp_directory_path() / ("tyrax_shot_" + std::to_string(::getpid()));
  // Clears what an earlier process with the same id may have left; create_symlink throws if the
  // link already exists.
  fs::remove_all(dir);
  fs::create_directories(dir / "pics");
  // The target is relative to the link's own directory and does not exist yet, so the save has to
  // create it through a dangling link.
  fs::create_symlink("pics/real.png", dir / "final.png");

  std::string err;
  ASSERT_TRUE(pc::write_png((dir / "final.png").string(), picture(), &err)) << err;
  // Renaming a finished file onto the link's own name would leave a regular file here.
  EXPECT_TRUE(fs::is_symlink(dir / "final.png"));
  pc::Image back;
  ASSERT_TRUE(pc::read_png((dir / "pics" / "real.png").string(), back, &err)) << err;
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  for (std::size_t k = 0; k < back.px.size(); ++k) EXPECT_TRUE(back.px[k] == picture().px[k]) << k;

  std::ofstream(dir / "kept.png") << "not to be replaced";
  ::chmod((dir / "kept.png").c_str(), 0444);
  EXPECT_FALSE(pc::write_png((dir / "kept.png").string(), picture(), &err));
  EXPECT_EQ(err, (dir / "kept.png").string() + ": write-protected");
  std::ifstream in(dir / "kept.png");
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "not to be replaced");
  // The directory "none" was never created, so the save has nowhere to put the file.
  EXPECT_FALSE(pc::write_png((dir / "none" / "x.png").string(), picture(), &err));
  fs::remove_all(dir);
}

}  // namespace
