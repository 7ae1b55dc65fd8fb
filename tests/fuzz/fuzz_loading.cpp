// Fuzz target: the loading threads' scan of the folder. The bytes are cut
// at each "|FILE|" into files of a folder of the target's own (each piece's
// first byte makes it a picture when even, else a sound; the rest is the
// file), a headless kit starts there and decodes them ahead, the
// odd-numbered ones are asked for, and the kit shuts down with the rest
// untaken. Large inputs ask for none: what a file asked for costs is the
// picture and sound targets' affair, and twenty of them at their caps would
// pass a second together, where the game asks for only its fifteen.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_headless.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

namespace fs = std::filesystem;

// The target's own folder, the working one while it runs, removed at exit.
struct Folder {
  fs::path path;
  Folder() {
    char pattern[] = "/tmp/zorva-fuzz-XXXXXX";
    path = mkdtemp(pattern);
    fs::current_path(path);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& TheFolder() {
  static const Folder folder;
  return folder.path;
}

std::vector<std::string> WriteFiles(const uint8_t* data, std::size_t size) {
  static const char kCut[] = "|FILE|";
  std::vector<std::string> names;
  const uint8_t* end = data + size;
  while (data < end && names.size() < 40) {
    const uint8_t* next = std::search(data, end, kCut, kCut + sizeof kCut - 1);
    std::string name = std::to_string(names.size()) + (*data % 2 == 0 ? ".png" : ".mp3");
    std::ofstream(TheFolder() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), next - data - 1);
    names.push_back(name);
    data = next == end ? end : next + sizeof kCut - 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  for (const auto& entry : fs::directory_iterator(TheFolder())) fs::remove(entry.path());
  std::vector<std::string> names = WriteFiles(data, size);
  HeadlessOptions options;
  options.render = false;
  KitUseHeadless(options);
  if (StartupKit() != 0) std::abort();
  for (std::size_t i = 1; !FuzzLarge() && i < names.size(); i += 2) {
    const char* name = names[i].c_str();
    if (names[i].ends_with(".png")) {
      LoadImageFile(name, 0);
    } else {
      LoadSound(name, 3, -1);
    }
  }
  ShutdownKit();
  return 0;
}
