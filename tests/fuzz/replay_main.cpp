// Runs a fuzz target once over each file given, or each file in each folder
// given: its seeds, as a test, without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

void RunOne(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path given = argv[i];
    if (!std::filesystem::is_directory(given)) {
      RunOne(given);
      ++runs;
      continue;
    }
    for (const auto& entry : std::filesystem::directory_iterator(given)) {
      RunOne(entry.path());
      ++runs;
    }
  }
  std::printf("%d inputs, none failed\n", runs);
  return runs > 0 ? 0 : 1;
}
