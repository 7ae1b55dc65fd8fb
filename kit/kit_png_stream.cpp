// The bytes of a picture file as libpng gets them, looked at on their way.
// libpng reserves and clears a chunk's whole claimed length before it reads
// a byte of it, keeps every text or palette-suggestion chunk whole, after
// the last row inflates whatever image data follows, however much, and
// inflates every colour profile it is handed, up to 8 MB each, however many
// there are. So here a chunk claiming more than the file still holds is
// refused before libpng sees it, the ancillary chunks no picture's colours
// depend on are left out, a second chunk of a kind a picture holds once is
// refused, and the image data is inflated here, once: refused where it
// breaks or as soon as it yields more than the rows the header declares,
// and handed on as the same rows stored uncompressed, which libpng then
// only copies.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "kit/kit_loading.h"

namespace {

// libpng only warns when the image data runs a little past its rows; a
// little more than the rows is still handed on.
constexpr uint64_t kRunOnBytes = 64 * 1024;
constexpr off_t kSignatureBytes = 8;
constexpr std::size_t kIhdrEnd = kSignatureBytes + 8 + 13 + 4;  // its length, name, data and CRC
constexpr std::size_t kRowsPerChunk = 16 * 1024;               // inflated bytes in each chunk handed on

void PutBigEndian32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The bits of one pixel as stored, or 0 for a colour type and depth that no
// PNG has (which libpng refuses anyway).
unsigned BitsPerPixel(unsigned colourType, unsigned depth) {
  bool wide = depth == 8 || depth == 16;
  bool any = depth == 1 || depth == 2 || depth == 4 || wide;
  switch (colourType) {
    case 0: return any ? depth : 0;
    case 2: return wide ? 3 * depth : 0;
    case 3: return any && depth != 16 ? depth : 0;
    case 4: return wide ? 2 * depth : 0;
    case 6: return wide ? 4 * depth : 0;
    default: return 0;
  }
}

// What the rows inflate to: each row is a filter byte and its pixels; an
// interlaced picture is seven smaller pictures, empty ones left out.
uint64_t RowBytes(uint64_t width, uint64_t height, unsigned bits, bool interlaced) {
  auto rows = [bits](uint64_t w, uint64_t h) { return w == 0 ? 0 : h * (1 + (w * bits + 7) / 8); };
  if (!interlaced) return rows(width, height);
  static constexpr uint8_t kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  uint64_t total = 0;
  for (const auto& p : kPasses) {
    uint64_t w = width > p[0] ? (width - p[0] + p[2] - 1) / p[2] : 0;
    uint64_t h = height > p[1] ? (height - p[1] + p[3] - 1) / p[3] : 0;
    total += rows(w, h);
  }
  return total;
}

// The chunks before the image data that libpng reads and a picture holds at
// most one of: the header, the palette, and the ancillary chunks that the
// picture's colours depend on.
constexpr const char* kOnce[] = {"IHDR", "PLTE", "tRNS", "gAMA", "cHRM", "sRGB", "iCCP", "sBIT", "bKGD"};

// Where kOnce names that chunk, or -1.
int OnceKind(const uint8_t* name) {
  for (int i = 0; i < static_cast<int>(std::size(kOnce)); ++i) {
    if (std::memcmp(name, kOnce[i], 4) == 0) return i;
  }
  return -1;
}

// Every ancillary chunk but those in kOnce (text, time, sizes, palette
// suggestions, anything unknown) is left out before the image data. A name
// that is no name, and a critical chunk libpng does not know, go on for
// libpng to refuse at once.
bool LeftOut(const uint8_t* name) {
  for (int i = 0; i < 4; ++i) {
    if (!((name[i] >= 'A' && name[i] <= 'Z') || (name[i] >= 'a' && name[i] <= 'z'))) return false;
  }
  if ((name[0] & 0x20) == 0) return false;  // critical
  return OnceKind(name) < 0;
}

class PngStream {
 public:
  PngStream(int fd, off_t size) : fd_(fd), size_(size) {}
  ~PngStream() {
    if (inflating_) inflateEnd(&z_);
  }
  PngStream(const PngStream&) = delete;
  PngStream& operator=(const PngStream&) = delete;

  bool Start();
  ssize_t Read(char* out, std::size_t size);

 private:
  enum class Stage { kHead, kImage, kDone, kFailed };

  std::size_t Fetch(off_t at, void* out, std::size_t size);
  bool ChunkHead(uint32_t& length, uint8_t name[4]);
  bool FirstOfItsKind(const uint8_t* name);
  void NextHeadChunk();
  bool ReadData();
  bool CloseChunk();
  bool NextImageData();
  bool FinishImageData();
  std::size_t InflateRows(uint8_t* out, std::size_t room);
  void MakeImageChunk();
  void MakeChunk(std::size_t size);

  int fd_;
  off_t size_;
  Stage stage_ = Stage::kHead;
  off_t pos_ = 0;                  // the next byte of the file
  off_t passEnd_ = kSignatureBytes;  // the head: file bytes handed on as they are, up to here
  unsigned handedOn_ = 0;          // the kinds of kOnce handed on, a bit each
  // The image data as read from the file.
  bool chunkOpen_ = false;         // an image data chunk being read
  uint32_t dataLeft_ = 0;          // in it
  uint32_t dataCrc_ = 0;
  bool inflating_ = false;
  bool streamOver_ = false;        // the file's zlib stream has ended
  z_stream z_{};
  uint64_t rows_ = 0;              // what the rows inflate to
  bool headerMade_ = false;
  // The chunk being handed on, made here: its length and name, the zlib
  // header once, a stored block's header and rows, the checksum once, its CRC.
  std::size_t madeAt_ = 0;
  std::size_t madeSize_ = 0;
  std::array<uint8_t, 8 + 2 + 5 + kRowsPerChunk + 4 + 4> made_{};
  std::array<uint8_t, 16 * 1024> dataIn_{};
  // The file read through a small block: chunk headers and the head's chunks.
  off_t blockAt_ = 0;
  std::size_t blockSize_ = 0;
  std::array<uint8_t, 4 * 1024> block_{};
};

// The header, read before anything is handed on: it says what the rows
// inflate to.
bool PngStream::Start() {
  uint8_t head[kIhdrEnd];
  int width = 0;
  int height = 0;
  if (Fetch(0, head, sizeof head) != sizeof head || !PngSize(head, sizeof head, width, height)) return false;
  unsigned bits = BitsPerPixel(head[25], head[24]);
  if (bits == 0 || head[28] > 1) return false;
  rows_ = RowBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(height), bits, head[28] == 1);
  // A window of 0 takes the stream's own, as libpng does.
  inflating_ = inflateInit2(&z_, 0) == Z_OK;
  return inflating_;
}

// Reads through a block of the file, so that many small chunks cost no
// system call each.
std::size_t PngStream::Fetch(off_t at, void* out, std::size_t size) {
  if (at < blockAt_ || at + static_cast<off_t>(size) > blockAt_ + static_cast<off_t>(blockSize_)) {
    if (size > block_.size()) {
      ssize_t got = pread(fd_, out, size, at);
      return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    ssize_t got = pread(fd_, block_.data(), block_.size(), at);
    blockAt_ = at;
    blockSize_ = got > 0 ? static_cast<std::size_t>(got) : 0;
  }
  std::size_t have = at < blockAt_ + static_cast<off_t>(blockSize_)
                         ? static_cast<std::size_t>(blockAt_ + static_cast<off_t>(blockSize_) - at)
                         : 0;
  std::size_t n = size < have ? size : have;
  std::memcpy(out, block_.data() + (at - blockAt_), n);
  return n;
}

// The chunk at pos_: false at the end of the file, or when it claims more
// than the file still holds.
bool PngStream::ChunkHead(uint32_t& length, uint8_t name[4]) {
  uint8_t head[8];
  if (Fetch(pos_, head, sizeof head) != sizeof head) return false;
  length = BigEndian32(head);
  std::memcpy(name, head + 4, 4);
  return size_ - pos_ >= 12 && length <= static_cast<uint64_t>(size_ - pos_ - 12);
}

// False for a second chunk of a kind in kOnce: no valid picture has one,
// and libpng would inflate a second profile too. Any other chunk handed on
// (a name that is no name, a critical one libpng does not know) libpng
// refuses at once, so that none of those repeats either.
bool PngStream::FirstOfItsKind(const uint8_t* name) {
  int kind = OnceKind(name);
  if (kind < 0) return true;
  unsigned bit = 1u << kind;
  bool first = (handedOn_ & bit) == 0;
  handedOn_ |= bit;
  return first;
}

// Before the image data: the next chunk libpng gets, whole, from the file.
void PngStream::NextHeadChunk() {
  for (;;) {
    uint32_t length = 0;
    uint8_t name[4];
    if (!ChunkHead(length, name)) {
      stage_ = Stage::kFailed;
      return;
    }
    if (std::memcmp(name, "IDAT", 4) == 0) {
      stage_ = Stage::kImage;
      return;
    }
    if (!LeftOut(name)) {
      if (FirstOfItsKind(name)) {
        passEnd_ = pos_ + 12 + static_cast<off_t>(length);
      } else {
        stage_ = Stage::kFailed;
      }
      return;
    }
    pos_ += 12 + static_cast<off_t>(length);
  }
}

// Reads more of the image data chunk being read, into the inflater.
bool PngStream::ReadData() {
  std::size_t want = dataLeft_ < dataIn_.size() ? dataLeft_ : dataIn_.size();
  std::size_t got = Fetch(pos_, dataIn_.data(), want);
  if (got == 0) return false;
  dataCrc_ = static_cast<uint32_t>(crc32(dataCrc_, dataIn_.data(), static_cast<uInt>(got)));
  dataLeft_ -= static_cast<uint32_t>(got);
  pos_ += static_cast<off_t>(got);
  z_.next_in = dataIn_.data();
  z_.avail_in = static_cast<uInt>(got);
  return true;
}

// The end of the image data chunk read: its CRC must hold, as libpng has it.
bool PngStream::CloseChunk() {
  uint8_t crc[4];
  chunkOpen_ = false;
  if (Fetch(pos_, crc, 4) != 4 || BigEndian32(crc) != dataCrc_) return false;
  pos_ += 4;
  return true;
}

// More image data for the inflater, from this chunk or the next image data
// chunk. False when there is none: a CRC that does not hold, another chunk,
// or the end of the file.
bool PngStream::NextImageData() {
  while (dataLeft_ == 0) {
    if (chunkOpen_ && !CloseChunk()) return false;
    uint32_t length = 0;
    uint8_t name[4];
    if (!ChunkHead(length, name) || std::memcmp(name, "IDAT", 4) != 0) return false;
    dataCrc_ = static_cast<uint32_t>(crc32(0, name, 4));
    dataLeft_ = length;
    chunkOpen_ = true;
    pos_ += 8;
  }
  return ReadData();
}

// Once the stream is over, the rest of its chunk is read, as libpng reads
// it, for the CRC.
bool PngStream::FinishImageData() {
  while (dataLeft_ > 0) {
    if (!ReadData()) return false;
  }
  return !chunkOpen_ || CloseChunk();
}

// Inflates the next piece of rows; sets streamOver_ at the end of the
// stream. Fails the picture where the image data breaks, ends early or runs
// on past the rows.
std::size_t PngStream::InflateRows(uint8_t* out, std::size_t room) {
  z_.next_out = out;
  z_.avail_out = static_cast<uInt>(room);
  while (z_.avail_out > 0 && !streamOver_) {
    if (z_.avail_in == 0 && !NextImageData()) {
      stage_ = Stage::kFailed;  // libpng too stops with too little image data
      return 0;
    }
    int ret = inflate(&z_, Z_NO_FLUSH);
    streamOver_ = ret == Z_STREAM_END;
    if (ret != Z_OK && ret != Z_STREAM_END) {
      stage_ = Stage::kFailed;  // broken, or a wrong checksum: libpng fails on it with the last row
      return 0;
    }
  }
  if (z_.total_out > rows_ + kRunOnBytes) {
    stage_ = Stage::kFailed;
    return 0;
  }
  return room - z_.avail_out;
}

// The next chunk of image data handed on: the zlib header first, then
// stored blocks of rows, then the end of the stream with its checksum once
// the file's own stream has ended and the rest of its chunk is read.
void PngStream::MakeImageChunk() {
  uint8_t* data = made_.data() + 8;
  std::size_t size = 0;
  if (!headerMade_) {
    data[size++] = 0x78;
    data[size++] = 0x01;
    headerMade_ = true;
  }
  std::size_t rows = InflateRows(data + size + 5, kRowsPerChunk);
  bool last = streamOver_ && rows == 0;
  if (stage_ == Stage::kFailed || (last && !FinishImageData())) {
    stage_ = Stage::kFailed;
    return;
  }
  auto n = static_cast<uint16_t>(rows);
  uint8_t stored[5] = {static_cast<uint8_t>(last ? 1 : 0), static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                       static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)};
  std::memcpy(data + size, stored, sizeof stored);
  size += sizeof stored + rows;
  if (last) {
    PutBigEndian32(data + size, static_cast<uint32_t>(z_.adler));  // the checksum of all it inflated
    size += 4;
    stage_ = Stage::kDone;
  }
  MakeChunk(size);
}

// Frames the size bytes made at made_[8] as an IDAT chunk.
void PngStream::MakeChunk(std::size_t size) {
  PutBigEndian32(made_.data(), static_cast<uint32_t>(size));
  std::memcpy(made_.data() + 4, "IDAT", 4);
  uLong crc = crc32(0, made_.data() + 4, static_cast<uInt>(size + 4));
  PutBigEndian32(made_.data() + 8 + size, static_cast<uint32_t>(crc));
  madeAt_ = 0;
  madeSize_ = size + 12;
}

ssize_t PngStream::Read(char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size && stage_ != Stage::kFailed) {
    auto* to = reinterpret_cast<uint8_t*>(out + done);
    std::size_t got = 0;
    if (madeAt_ < madeSize_) {
      got = std::min(size - done, madeSize_ - madeAt_);
      std::memcpy(to, made_.data() + madeAt_, got);
      madeAt_ += got;
    } else if (stage_ == Stage::kHead && pos_ < passEnd_) {
      got = Fetch(pos_, to, std::min(size - done, static_cast<std::size_t>(passEnd_ - pos_)));
      if (got == 0) stage_ = Stage::kFailed;  // the file is shorter than it was
      pos_ += static_cast<off_t>(got);
    } else if (stage_ == Stage::kHead) {
      NextHeadChunk();
    } else if (stage_ == Stage::kImage) {
      MakeImageChunk();
    } else {
      break;  // the stream handed on has ended: libpng reads no further
    }
    done += got;
  }
  return stage_ == Stage::kFailed ? -1 : static_cast<ssize_t>(done);
}

ssize_t ReadStream(void* cookie, char* out, std::size_t size) {
  return static_cast<PngStream*>(cookie)->Read(out, size);
}

int CloseStream(void* cookie) {
  delete static_cast<PngStream*>(cookie);
  return 0;
}

}  // namespace

std::FILE* OpenPngStream(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return nullptr;
  auto* stream = new (std::nothrow) PngStream(fd, st.st_size);
  if (stream == nullptr) return nullptr;
  cookie_io_functions_t io{ReadStream, nullptr, nullptr, CloseStream};
  std::FILE* file = stream->Start() ? fopencookie(stream, "rb", io) : nullptr;
  if (file == nullptr) delete stream;
  return file;
}
