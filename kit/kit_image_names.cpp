// Image names for the harness's drawing trace. A sub-image is named by the
// sheet it was first cut from, so a sub-image of a sub-image still names a
// file and a rectangle on that file.
#include "kit/kit_image_names.h"

#include <string>
#include <utility>
#include <vector>

#include "kit/kit_core.h"

namespace {

struct ImageName {
  std::string name;  // empty: the kit made no image under this handle
  std::string root;  // the loaded file or target the pixels live on
  int x = 0;         // where the image starts on its root
  int y = 0;
};

std::vector<ImageName>& Names() {
  static std::vector<ImageName> names;
  return names;
}

// The table entry of a handle the kit knows, or null.
const ImageName* Known(int handle) {
  const std::vector<ImageName>& names = Names();
  if (handle < 0 || handle >= static_cast<int>(names.size()) ||
      handle >= static_cast<int>(Kit().images.size()) || names[handle].name.empty()) {
    return nullptr;
  }
  return &names[handle];
}

// Names are kept only in headless mode: the game in its window pays nothing.
bool Naming(int handle) { return handle >= 0 && KitHeadlessChosen(); }

void Name(int handle, ImageName entry) {
  std::vector<ImageName>& names = Names();
  if (handle >= static_cast<int>(names.size())) {
    names.resize(handle + 1);
  }
  names[handle] = std::move(entry);
}

}  // namespace

void KitNameLoadedImage(int handle, const char* fileName) {
  if (!Naming(handle)) {
    return;
  }
  std::string file = fileName != nullptr ? fileName : "";
  Name(handle, ImageName{file, file, 0, 0});
}

void KitNameSubImage(int handle, int x, int y, int width, int height, int sheet) {
  const ImageName* from = Naming(handle) ? Known(sheet) : nullptr;
  if (from == nullptr) {
    return;
  }
  ImageName entry{"", from->root, from->x + x, from->y + y};
  entry.name = entry.root + "@" + std::to_string(entry.x) + "," + std::to_string(entry.y) + "," +
               std::to_string(width) + "," + std::to_string(height);
  Name(handle, std::move(entry));
}

void KitNameRenderTarget(int handle, int width, int height) {
  if (!Naming(handle)) {
    return;
  }
  std::string name = "target@" + std::to_string(width) + "," + std::to_string(height);
  Name(handle, ImageName{name, name, 0, 0});
}

void KitForgetImageNames() { Names().clear(); }

std::string KitImageName(int handle) {
  if (handle == BackBuffer) {
    return "backbuffer";
  }
  const ImageName* known = Known(handle);
  if (known != nullptr) {
    return known->name;
  }
  std::string number = "#";
  number += std::to_string(handle);
  return number;
}
