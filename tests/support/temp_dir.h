// A fresh working directory for one test, optionally holding the game's
// assets; the test runs inside it and it is removed afterwards.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TempWorkDir {
 public:
  // Saves the current directory for the destructor, creates a unique directory under /tmp,
  // optionally copies the top-level .png and .mp3 files of ZORVA_RUN_DIR into it, then makes it
  // current.
  explicit TempWorkDir(bool withAssets) {
    namespace fs = std::filesystem;
    old_ = fs::current_path();
    // A writable array, since mkdtemp replaces the six X's in place.
    char pattern[] = "/tmp/zorva-test-XXXXXX";
    path_ = mkdtemp(pattern);
    if (withAssets) {
      for (const auto& entry : fs::directory_iterator(ZORVA_RUN_DIR)) {
        std::string ext = entry.path().extension().string();
        if (ext == ".png" || ext == ".mp3") fs::copy_file(entry.path(), path_ / entry.path().filename());
      }
    }
    fs::current_path(path_);
  }
  ~TempWorkDir() {
    // Leaves the directory before removing it; the error_code overloads keep the destructor from
    // throwing.
    std::filesystem::current_path(old_);
    std::error_code ec;
    // Restores owner access first, so a test that made the directory read-only still lets
    // remove_all delete it.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  static void WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<unsigned char> ReadBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};
