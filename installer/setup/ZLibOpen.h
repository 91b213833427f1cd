// The inflater of packed "._z" source files: one zlib stream each.
#pragma once
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Files.h"

// Inflates one zlib stream (with its header) into output, whose storage is reused. The
// output grows as needed from the size estimate (0: none). False, with the library's message in `error`, for damaged data, a
// stream that asks for a preset dictionary, one that ends before its end mark, or one that
// unpacks to more than `most` bytes.
bool DecompressBuffer(const void* input, size_t inputSize, std::string& output, const TProgressProc& progress,
                      size_t estimate, std::string& error, size_t most = SIZE_MAX);
bool DecompressString(const std::string& packed, std::string& output, const TProgressProc& progress,
                      std::string& error);

// Source of packed bytes: fills up to `size` bytes, returns the count, 0 at the end, -1 on failure.
using TReadProc = std::function<long(char* buffer, size_t size)>;
// Receiver of unpacked bytes: false stops the inflater.
using TWriteProc = std::function<bool(const char* data, size_t size)>;

// Inflates one zlib stream a piece at a time, so that memory stays the same whatever the
// stream's size. Progress as DecompressBuffer's, over `inputSize`. False with a message in
// `error`; `damaged` tells a bad stream from a failed read or write.
bool InflateStream(const TReadProc& read, uint64_t inputSize, const TWriteProc& write, const TProgressProc& progress,
                   std::string& error, bool& damaged);

// Packed files inflated ahead of their use by a thread of its own, so that inflating the
// next files overlaps writing the one before. It only reads: `load` gives a packed file's
// bytes (false: none). Files are asked for in the order given; at most kHeld unpacked bytes
// wait at a time, and a file that unpacks to more than kMost is left to its reader.
class TInflateAhead {
 public:
  using TLoadProc = std::function<bool(const std::string& path, std::string& packed)>;
  static constexpr size_t kHeld = 1024 * 1024;
  static constexpr size_t kMost = 4 * 1024 * 1024;

  TInflateAhead() = default;
  TInflateAhead(const TInflateAhead&) = delete;
  TInflateAhead& operator=(const TInflateAhead&) = delete;
  ~TInflateAhead() { Stop(); }
  void Start(const std::vector<std::string>& packed, TLoadProc load);
  // True with the unpacked bytes of `packed` when they were made whole ahead of it. Files
  // given before it and not asked for are let go; one not yet begun is left to the caller.
  bool Take(const std::string& packed, std::string& bytes);
  // Waits for the file at hand and lets everything go.
  void Stop();
  bool Started() const { return worker_.joinable(); }

 private:
  enum TState { kWaiting, kBusy, kReady, kGone };
  struct TItem {
    std::string path;
    std::string bytes;
    TState state = kWaiting;
  };
  void Work();
  void LetGo(TItem& item);

  TLoadProc load_;
  std::vector<TItem> items_;
  std::map<std::string, size_t> index_;  // lower-case path -> its item
  size_t next_ = 0;                      // the worker's next item
  size_t passed_ = 0;                    // the items before it are let go
  size_t held_ = 0;
  bool stop_ = false;
  std::mutex lock_;
  std::condition_variable changed_;
  std::thread worker_;
};
