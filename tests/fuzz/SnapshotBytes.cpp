// The registry snapshots of the native builds, which have no registry: a snapshot is its
// bytes, read back when they carry a snapshot's tag and are not cut short of it.
#include <memory>
#include <string>

#include "RecordLines.h"

class TRegKeySnapshot {
 public:
  std::string bytes;
};
class TRegValueSnapshot {
 public:
  std::string bytes;
};

namespace {

template <typename T>
std::shared_ptr<T> Held(const std::string& bytes, const char* tag) {
  if (bytes.compare(0, 3, tag) != 0 || bytes.size() < 8) return nullptr;
  std::shared_ptr<T> s = std::make_shared<T>();
  s->bytes = bytes;
  return s;
}

}  // namespace

std::string SnapshotBytes(const TRegKeySnapshot& snapshot) { return snapshot.bytes; }
std::string SnapshotBytes(const TRegValueSnapshot& snapshot) { return snapshot.bytes; }
std::shared_ptr<TRegKeySnapshot> ReadKeySnapshot(const std::string& bytes) { return Held<TRegKeySnapshot>(bytes, "RK1"); }
std::shared_ptr<TRegValueSnapshot> ReadValueSnapshot(const std::string& bytes) {
  return Held<TRegValueSnapshot>(bytes, "RV1");
}
