// The loading threads. Decoding the pictures and sounds one after the other
// is most of the wait before the first frame, so as soon as the renderer
// stands every picture and sound beside the game starts decoding on a few
// threads. LoadImageFile and LoadSound still return only when their own file
// is ready, in the game's order, and take a prefetched result only when it
// is still the very file they open; anything else they load themselves. The
// threads end before the first frame, so the game's own code never runs
// beside them.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "kit/kit_internal.h"
#include "kit/kit_loading.h"

namespace {

constexpr unsigned kMaxThreads = 4;  // more did not load any sooner
// A folder full of other pictures and sounds must not cost the game its
// memory or its start: at most kMaxFiles are looked at, and what they decode
// to is held to kBudgetBytes, the cheapest files first (the game's own, its
// sounds at their shares below, come to 11 MB); the rest loads when (if
// ever) it is asked for.
constexpr std::size_t kMaxFiles = 32;
constexpr long long kBudgetBytes = 16LL << 20;
// A picture costs its pixels, known from its header. A sound's cost is
// known only once decoded, so it is given what an MP3 of 32 kbps or more
// makes: 44 bytes of 44100 Hz stereo for each byte of file. One packed
// tighter (a minute of free-format MP3 in 10 KB) stops at that and is left
// to load when asked for.
constexpr long long kSoundBytesPerFileByte = 44;

enum class Kind { kPicture, kSound };
enum class State { kQueued, kRunning, kDone };

struct Prefetch {
  Kind kind = Kind::kPicture;
  std::string name;
  int fd = -1;
  FileStamp stamp;
  State state = State::kQueued;
  long long cost = 0;  // bytes decoded, at most
  bool ok = false;
  bool declined = false;  // a sound longer than its cost allows
  bool taken = false;
  // A picture: its texture, locked while the decoder fills it.
  PreparedPicture picture;
  void* pixels = nullptr;
  int pitch = 0;
  // A sound: the decoded samples.
  std::vector<int16_t> pcm;
};

struct Loader {
  std::mutex lock;
  std::condition_variable work;  // a job queued, or the end
  std::condition_variable done;  // a job finished
  std::deque<Prefetch*> queue;
  std::vector<std::unique_ptr<Prefetch>> files;
  std::vector<std::thread> threads;
  bool ending = false;

  ~Loader() { Stop(); }
  void Stop();
};

Loader g_loader;

void Decode(Prefetch& p) {
  try {
    if (p.kind == Kind::kSound) {
      Mp3Decode result = DecodeMp3Fd(p.fd, static_cast<std::size_t>(p.cost / 4), p.pcm);
      p.ok = result == Mp3Decode::kDecoded;
      p.declined = result == Mp3Decode::kTooLong;
    } else {
      p.ok = PngDecodeFileArgb(p.fd, p.picture.width, p.picture.height, p.pixels, p.pitch);
    }
  } catch (const std::bad_alloc&) {
    p.ok = false;
  }
  close(p.fd);
  p.fd = -1;
}

// Decodes one file taken off the queue, with the loader's lock let go
// meanwhile; whoever waits for it hears when it is done.
void Run(Prefetch& p, std::unique_lock<std::mutex>& hold) {
  p.state = State::kRunning;
  hold.unlock();
  Decode(p);
  hold.lock();
  p.state = State::kDone;
  g_loader.done.notify_all();
}

void Worker() {
  std::unique_lock<std::mutex> hold(g_loader.lock);
  for (;;) {
    g_loader.work.wait(hold, [] { return g_loader.ending || !g_loader.queue.empty(); });
    if (g_loader.queue.empty()) return;
    Prefetch* p = g_loader.queue.front();
    g_loader.queue.pop_front();
    Run(*p, hold);
  }
}

void Loader::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock);
    ending = true;
    queue.clear();  // what no thread started on is never decoded
  }
  work.notify_all();
  for (std::thread& t : threads) t.join();
  threads.clear();
  ending = false;
}

// The threads never take a signal: termination is the main thread's affair.
void StartThreads(std::size_t jobs) {
  unsigned wanted = std::min({kMaxThreads, std::max(1u, std::thread::hardware_concurrency()),
                              static_cast<unsigned>(jobs)});
  KitSignalsHeld held(KitSignalsHeld::kAll);
  try {
    for (unsigned i = 0; i < wanted; ++i) g_loader.threads.emplace_back(Worker);
  } catch (const std::system_error&) {
    // Fewer threads, or none: the main thread decodes what is left itself.
  }
}

bool HasSuffix(const std::string& name, const char* suffix) {
  std::string s = suffix;
  return name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
}

// The pictures and sounds in the working folder, at most kMaxFiles of them.
std::vector<std::string> CandidateNames() {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (HasSuffix(name, ".png") || HasSuffix(name, ".mp3")) names.push_back(name);
    if (names.size() == kMaxFiles) break;
  }
  closedir(dir);
  return names;
}

// What the file decodes to, at most: false for a picture with no PNG header.
bool ReadCost(Prefetch& p) {
  if (p.kind == Kind::kSound) {
    p.cost = std::min<long long>(p.stamp.size * kSoundBytesPerFileByte, kMaxSoundFrames * 4LL);
    return true;
  }
  if (!PngFileSize(p.fd, p.picture.width, p.picture.height)) return false;
  p.cost = static_cast<long long>(p.picture.width) * p.picture.height * 4;
  return true;
}

std::unique_ptr<Prefetch> Open(const std::string& name) {
  auto p = std::make_unique<Prefetch>();
  p->name = name;
  p->kind = HasSuffix(name, ".png") ? Kind::kPicture : Kind::kSound;
  off_t cap = p->kind == Kind::kPicture ? kMaxPictureFileBytes : kMaxSoundFileBytes;
  p->fd = OpenPlainFile(name.c_str(), cap, p->stamp);
  if (p->fd < 0) return nullptr;
  if (!ReadCost(*p)) {
    close(p->fd);
    return nullptr;
  }
  return p;
}

// The cheapest files while their costs add up to the budget; the others
// are left to load when asked for.
void KeepWithinBudget(std::vector<std::unique_ptr<Prefetch>>& files) {
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a->cost < b->cost; });
  long long left = kBudgetBytes;
  std::size_t kept = 0;
  while (kept < files.size() && files[kept]->cost <= left) left -= files[kept++]->cost;
  for (std::size_t i = kept; i < files.size(); ++i) close(files[i]->fd);
  files.resize(kept);
}

long long Pixels(const Prefetch& p) {
  return static_cast<long long>(p.picture.width) * p.picture.height;
}

// Sounds first, as they need nothing from this thread; then the pictures,
// the biggest first, so that the last to finish is a small one.
bool SoonerStarted(const std::unique_ptr<Prefetch>& a, const std::unique_ptr<Prefetch>& b) {
  if (a->kind != b->kind) return a->kind == Kind::kSound;
  return Pixels(*a) > Pixels(*b);
}

// Hands one file to the threads. A picture first gets its texture here, as
// the renderer wants; the threads start on the others meanwhile.
void Queue(std::unique_ptr<Prefetch> p) {
  if (p->kind == Kind::kPicture) {
    p->picture.texture = KitLockedTexture(p->picture.width, p->picture.height, p->pixels, p->pitch);
    if (p->picture.texture == nullptr) {
      close(p->fd);
      return;
    }
  }
  std::lock_guard<std::mutex> hold(g_loader.lock);
  Prefetch* queued = p.get();
  g_loader.files.push_back(std::move(p));  // kept first: the end frees whatever is kept
  g_loader.queue.push_back(queued);        // left out, it is decoded when taken
  g_loader.work.notify_one();
}

// The prefetch of this file, when it is still the file of that name now.
Prefetch* Find(const char* name, Kind kind) {
  FileStamp now;
  if (name == nullptr || !StampOfPlainFile(name, now)) return nullptr;
  for (auto& p : g_loader.files) {
    if (!p->taken && p->kind == kind && p->name == name) {
      p->taken = true;
      return p->stamp == now ? p.get() : nullptr;
    }
  }
  return nullptr;
}

// Waits for the file's decoding, or decodes it here when no thread has
// started on it yet.
bool Finish(Prefetch& p) {
  std::unique_lock<std::mutex> hold(g_loader.lock);
  if (p.state == State::kQueued) {
    auto queued = std::find(g_loader.queue.begin(), g_loader.queue.end(), &p);
    if (queued != g_loader.queue.end()) g_loader.queue.erase(queued);
    Run(p, hold);
  }
  g_loader.done.wait(hold, [&p] { return p.state == State::kDone; });
  return p.ok;
}

}  // namespace

void KitPrefetchStart() {
  KitPrefetchEnd();
  std::vector<std::unique_ptr<Prefetch>> files;
  try {
    for (const std::string& name : CandidateNames()) {
      if (auto p = Open(name)) files.push_back(std::move(p));
    }
    KeepWithinBudget(files);
    std::stable_sort(files.begin(), files.end(), SoonerStarted);
    if (!files.empty()) StartThreads(files.size());
    for (auto& p : files) Queue(std::move(p));
  } catch (const std::bad_alloc&) {
    // Short of memory already: whatever was not handed over loads itself.
    for (auto& p : files) {
      if (p == nullptr) continue;
      close(p->fd);
      if (p->picture.texture != nullptr) SDL_DestroyTexture(p->picture.texture);
    }
  }
}

int KitTakePrefetchedPicture(const char* name, PreparedPicture& picture) {
  Prefetch* p = Find(name, Kind::kPicture);
  if (p == nullptr) return 0;
  if (!Finish(*p)) return -1;
  picture = p->picture;
  p->picture.texture = nullptr;  // the caller's now
  return 1;
}

int KitTakePrefetchedSound(const char* name, std::vector<int16_t>& stereo44k) {
  Prefetch* p = Find(name, Kind::kSound);
  if (p == nullptr) return 0;
  if (!Finish(*p)) return p->declined ? 0 : -1;
  stereo44k = std::move(p->pcm);
  return 1;
}

void KitPrefetchEnd() {
  if (g_loader.threads.empty() && g_loader.files.empty()) return;
  g_loader.Stop();
  for (auto& p : g_loader.files) {
    if (p->fd >= 0) close(p->fd);
    if (p->picture.texture != nullptr) SDL_DestroyTexture(p->picture.texture);
  }
  g_loader.files.clear();
}
