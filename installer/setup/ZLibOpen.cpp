/*
 * Inflates zlib streams in three ways: whole into a growing string, piece by piece through read
 * and write callbacks with fixed buffers, and ahead of use on a worker thread. TInflateAhead's
 * worker takes items in list order under lock_, inflates each outside the lock with
 * DecompressBuffer, and parks it as kReady while held_ stays under kHeld. Take, on the reading
 * thread, lets go of the items it passes, moves the worker past the one asked for, waits while
 * that one is busy and hands its bytes over. Start calls Stop first, so a new list never meets a
 * running worker.
 */
#include "ZLibOpen.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "Utils.h"

bool DecompressBuffer(const void* input, size_t inputSize, std::string& output, const TProgressProc& progress,
                      size_t estimate, std::string& error, size_t most) {
  error.clear();
  // One byte past `most` lets the buffer hold an over-long result, so that produced > most can be
  // seen; SIZE_MAX has no room for the extra byte.
  const size_t limit = most == SIZE_MAX ? most : most + 1;
  // avail_in is a uInt, so larger input cannot be handed to zlib in one call.
  if (inputSize > UINT_MAX) {
    output.clear();
    error = zError(Z_MEM_ERROR);
    return false;
  }
  // The input size rounded up to a multiple of 256, and 256 for empty input: 1000 gives 1024, 0
  // gives 256.
  const size_t step = (inputSize + 255) / 256 * 256 + (inputSize == 0 ? 256 : 0);
  const int32_t total = int32_t(std::min<size_t>(inputSize, INT32_MAX));
  if (progress) progress(0, 0, total, 0, 1);
  z_stream z = {};
  int rc = inflateInit(&z);
  if (rc != Z_OK) {
    output.clear();
    error = zError(rc);
    return false;
  }
  // The buffer grows geometrically from this stream's own size; what an earlier, larger
  // output held is let go first.
  const size_t capacity = std::min(limit, estimate > 0 ? estimate : std::max<size_t>(step * 4, 65536));
  size_t produced = 0;
  std::string().swap(output);
  try {
    output.resize(capacity);
  } catch (const std::bad_alloc&) {
    inflateEnd(&z);
    error = zError(Z_MEM_ERROR);
    return false;
  }
  z.next_in = static_cast<Bytef*>(const_cast<void*>(input));
  z.avail_in = uInt(inputSize);
  for (;;) {
    if (produced == output.size()) {
      try {
        // Adds the larger of step and the current size, so the buffer doubles once it is past one
        // step; it never passes `limit`.
        output.resize(std::min(limit, output.size() + std::max(step, output.size())));
      } catch (const std::bad_alloc&) {
        inflateEnd(&z);
        output.clear();
        error = zError(Z_MEM_ERROR);
        return false;
      }
    }
    // avail_out is a uInt as well.
    const size_t room = std::min<size_t>(output.size() - produced, UINT_MAX);
    z.next_out = reinterpret_cast<Bytef*>(&output[produced]);
    z.avail_out = uInt(room);
    const uLong inBefore = z.total_in, outBefore = z.total_out;
    rc = inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    // Tested before Z_STREAM_END, so a stream that ends just past `most` is still refused.
    if (produced > most) {
      inflateEnd(&z);
      output.clear();
      error = "larger than " + std::to_string(most) + " bytes";
      return false;
    }
    if (rc == Z_STREAM_END) break;
    // Z_BUF_ERROR alone is not fatal; it is only when nothing moved that the input ran out before
    // the end mark.
    const bool moved = z.total_in != inBefore || z.total_out != outBefore;
    if (rc == Z_NEED_DICT || (rc != Z_OK && rc != Z_BUF_ERROR) || !moved) {
      if (z.msg) {
        error = z.msg;
      } else if (rc == Z_OK || rc == Z_BUF_ERROR) {
        error = "unexpected end of data";
      } else {
        error = zError(rc);
      }
      inflateEnd(&z);
      output.clear();
      return false;
    }
    if (progress) progress(0, 0, total, int32_t(std::min<uLong>(z.total_in, INT32_MAX)), 1);
  }
  inflateEnd(&z);
  // Drops the unused tail of the grown buffer.
  output.resize(produced);
  return true;
}

bool DecompressString(const std::string& packed, std::string& output, const TProgressProc& progress,
                      std::string& error) {
  // No estimate and no upper bound.
  return DecompressBuffer(packed.data(), packed.size(), output, progress, 0, error);
}

bool InflateStream(const TReadProc& read, uint64_t inputSize, const TWriteProc& write, const TProgressProc& progress,
                   std::string& error, bool& damaged) {
  error.clear();
  damaged = false;
  const int32_t total = int32_t(std::min<uint64_t>(inputSize, INT32_MAX));
  if (progress) progress(0, 0, total, 0, 1);
  z_stream z = {};
  int rc = inflateInit(&z);
  if (rc != Z_OK) {
    error = zError(rc);
    return false;
  }
  const size_t kPiece = 256 * 1024;
  // Kept from stream to stream: fresh pieces for every small file cost more than its inflating.
  thread_local std::unique_ptr<Bytef[]> in, out;
  if (!in) in.reset(new (std::nothrow) Bytef[kPiece]);
  if (!out) out.reset(new (std::nothrow) Bytef[kPiece]);
  if (!in || !out) {
    inflateEnd(&z);
    error = zError(Z_MEM_ERROR);
    return false;
  }
  bool ended = false, inputDone = false;
  while (!ended) {
    // New input is read only once zlib has taken all of the last piece; a read of 0 marks the end
    // of input.
    if (z.avail_in == 0 && !inputDone) {
      const long got = read(reinterpret_cast<char*>(in.get()), kPiece);
      if (got < 0) {
        error = "read error";
        break;
      }
      inputDone = got == 0;
      z.next_in = in.get();
      z.avail_in = uInt(got);
    }
    z.next_out = out.get();
    z.avail_out = uInt(kPiece);
    rc = inflate(&z, Z_NO_FLUSH);
    const size_t made = kPiece - z.avail_out;
    if (made > 0 && !write(reinterpret_cast<const char*>(out.get()), made)) {
      error = "write error";
      break;
    }
    if (rc == Z_STREAM_END) {
      ended = true;
      break;
    }
    // No progress with all input read: the stream stops before its end mark.
    if (rc == Z_NEED_DICT || (rc != Z_OK && rc != Z_BUF_ERROR) || (made == 0 && inputDone && z.avail_in == 0)) {
      damaged = true;
      error = z.msg ? z.msg : rc == Z_OK || rc == Z_BUF_ERROR ? "unexpected end of data" : zError(rc);
      break;
    }
    if (progress && made > 0) progress(0, 0, total, int32_t(std::min<uLong>(z.total_in, INT32_MAX)), 1);
  }
  inflateEnd(&z);
  // A failed read or write leaves `damaged` false.
  return ended;
}

void TInflateAhead::Start(const std::vector<std::string>& packed, TLoadProc load) {
  Stop();
  load_ = std::move(load);
  for (const std::string& path : packed)
    if (index_.emplace(LowerCase(path), items_.size()).second) items_.push_back(TItem{path, std::string(), kWaiting});
  if (items_.empty()) return;
  stop_ = false;
  try {
    // The thread uses `this`; the destructor's Stop joins it before the members go.
    worker_ = std::thread([this] { Work(); });
  } catch (const std::exception&) {
    // Without a thread every file is unpacked by its reader.
    items_.clear();
    index_.clear();
  }
}

void TInflateAhead::LetGo(TItem& item) {
  // Only kReady bytes are counted in held_; a busy item's bytes are not counted yet.
  if (item.state == kReady) held_ -= item.bytes.size();
  std::string().swap(item.bytes);
  item.state = kGone;
}

void TInflateAhead::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    // Waits while kHeld bytes or more are parked; Take and LetGo free bytes and notify.
    changed_.wait(hold, [this] { return stop_ || next_ >= items_.size() || held_ < kHeld; });
    if (stop_ || next_ >= items_.size()) return;
    TItem& item = items_[next_++];
    item.state = kBusy;
    const std::string path = item.path;
    hold.unlock();
    std::string packed, bytes, error;
    bool ok = false;
    // Not the piecewise inflater: its buffers are the reading thread's own.
    try {
      // The estimate is four times the packed size, at most kMost; larger results fail and are
      // left to the reader.
      ok = load_(path, packed) && DecompressBuffer(packed.data(), packed.size(), bytes, TProgressProc(),
                                                   std::min(kMost, packed.size() * 4), error, kMost);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    hold.lock();
    // Asked for meanwhile by a caller that went on without it: let go.
    if (item.state == kBusy) {
      item.state = ok ? kReady : kGone;
      if (ok) {
        item.bytes.swap(bytes);
        held_ += item.bytes.size();
      }
    }
    changed_.notify_all();
  }
}

bool TInflateAhead::Take(const std::string& packed, std::string& bytes) {
  if (!Started()) return false;
  std::unique_lock<std::mutex> hold(lock_);
  const auto at = index_.find(LowerCase(packed));
  if (at == index_.end()) return false;
  const size_t i = at->second;
  // The files before it were not asked for: they are not needed.
  for (; passed_ < i; ++passed_) LetGo(items_[passed_]);
  // An item not yet begun stays kWaiting: the wait below returns at once, and the call returns
  // false.
  if (next_ <= i) next_ = i + 1;
  changed_.wait(hold, [&] { return items_[i].state != kBusy; });
  const bool ok = items_[i].state == kReady;
  if (ok) {
    held_ -= items_[i].bytes.size();
    bytes.swap(items_[i].bytes);
    items_[i].state = kGone;
  }
  LetGo(items_[i]);
  changed_.notify_all();
  return ok;
}

void TInflateAhead::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock so that the worker's wait sees it; a file being inflated is finished
    // before the worker returns.
    stop_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Cleared only after the join, when no worker can touch the items any more.
  items_.clear();
  index_.clear();
  next_ = 0;
  passed_ = 0;
  held_ = 0;
}
