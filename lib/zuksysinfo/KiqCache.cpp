// The cache backend: mapping and indexing the file, cleanup, and the lookups
// that need no recorded call.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "KiqCacheState.h"
#include "zuksysinfo/KiqNodes.h"

using namespace KiqCacheLayout;

namespace KiqCacheImpl {

State& state() {
  static State s;
  return s;
}

// Prints when `level` is at or below the level set, so level 0 messages are dropped only by a
// negative setting.
void log(int level, const char* function, const char* format, ...) {
  if (state().logLevel < level) return;
  std::fprintf(stderr, "%s():", function);
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  // The line ends here even when the text brings its own line break.
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Finds the module by id, then reads two parallel arrays at the node's index. Both results are
// file offsets, and 0 means nothing was recorded there, so callers must test them even after
// KIQ_OK.
KIQ_Status lookupNode(uint32_t node, uint32_t module, uint32_t* record, uint32_t* row) {
  for (Module* m = state().modules; m != nullptr; m = m->next) {
    if (m->id != module) continue;
    uint32_t index = KiqNode_Index(node);
    if (index >= m->capacity) return KIQ_BAD_ARGUMENT;
    *record = m->nodes[index];
    *row = m->rows[index];
    return KIQ_OK;
  }
  return KIQ_NOT_FOUND;
}

}  // namespace KiqCacheImpl

using namespace KiqCacheImpl;

namespace {

void freeModules(State& s) {
  while (s.modules != nullptr) {
    Module* m = s.modules;
    // The next pointer is taken before the module is freed, as it cannot be read afterwards.
    s.modules = m->next;
    kiqFreeFunc(m->nodes);
    kiqFreeFunc(m->rows);
    kiqFreeFunc(m);
  }
}

void unmap(State& s) {
  if (s.map != nullptr && munmap(s.map, s.length) != 0)
    log(0, "KiqCache_Cleanup", "Couldn't unmap cache file: %s", std::strerror(errno));
  // Cleared even when munmap failed, so the state no longer points at the mapping.
  s.map = nullptr;
  s.length = 0;
}

// A failed open, fstat or mmap: never a success, even without an errno.
KIQ_Status errnoStatus(int err) {
  // ENOENT, which is 2 on Linux, comes out as KIQ_ERRNO_BASE + 2.
  return KIQ_ERRNO_BASE + static_cast<uint32_t>(err != 0 ? err : EIO);
}

// Walks the record chain; the main header must follow the last record and
// end the file.
KIQ_Status checkRecords(const State& s) {
  uint64_t pos = 0;
  for (;;) {
    if (pos + 4 > s.length) {
      log(0, "KiqCache_Init", "KIQ cache file got truncated-1");
      return KIQ_DEFS_MISMATCH;
    }
    // The low bit marks the last record and the other 31 bits give the length, this word included:
    // 0x28 is 20 bytes with more to follow, 0x29 is 20 bytes and the last.
    const uint32_t word = s.u32(pos);
    const uint64_t len = word >> 1;
    if (word & 1) {
      if (pos >= s.length || pos + len > s.length || pos + len + kMainHeaderSize != s.length) {
        log(0, "KiqCache_Init", "KIQ cache file got truncated-2");
        return KIQ_DEFS_MISMATCH;
      }
      return KIQ_OK;
    }
    // A record shorter than its own header word would never move the walk on.
    if (len < 4 || pos + len + 4 > s.length) {
      log(0, "KiqCache_Init", "KIQ cache file got truncated-1");
      return KIQ_DEFS_MISMATCH;
    }
    pos += len;
  }
}

KIQ_Status indexModule(State& s, uint32_t off) {
  if (!s.fits(off, kModuleRecordSize)) {
    log(0, "KiqCache_Init", "module record at %u lies outside the file", off);
    return KIQ_DEFS_MISMATCH;
  }
  const uint32_t capacity = s.u32(off + kModCapacity);
  const uint32_t count = s.u32(off + kModNodeCount);
  // Both sizes come from the file, so they are bounded before they size an allocation or a loop:
  // there cannot be more nodes than node records that would fit in the file.
  if (capacity > kMaxCapacity || count > s.length / kNodeRecordSize) {
    log(0, "KiqCache_Init", "module record at %u has impossible sizes (%u nodes, %u capacity)", off,
        count, capacity);
    return KIQ_DEFS_MISMATCH;
  }
  auto* m = static_cast<Module*>(kiqAllocFunc(sizeof(Module)));
  if (m == nullptr) {
    log(0, "KiqCache_Init", "Failed to malloc space for the cache list");
    return KIQ_NO_MEMORY;
  }
  *m = Module{s.modules, off, s.u32(off + kModId), capacity, nullptr, nullptr};
  // Linked in before its arrays exist, so that freeModules finds it if a later step fails. New
  // modules go to the front; of two with the same id, lookupNode therefore meets the later one
  // first.
  s.modules = m;
  // A capacity of 0 still asks for one entry, since an allocator may answer a zero-byte request
  // with null, which would read as out of memory here.
  const size_t bytes = sizeof(uint32_t) * (capacity == 0 ? 1 : capacity);
  m->nodes = static_cast<uint32_t*>(kiqAllocFunc(bytes));
  if (m->nodes == nullptr) {
    log(0, "KiqCache_Init", "Malloc failed for nodelist, index: %d, numNodes: %d, moduleID: %d", 0,
        static_cast<int>(count), static_cast<int>(m->id));
    return KIQ_NO_MEMORY;
  }
  // Zero stands for "no record", so indexes that the chain below skips stay marked as absent.
  std::memset(m->nodes, 0, bytes);
  m->rows = static_cast<uint32_t*>(kiqAllocFunc(bytes));
  if (m->rows == nullptr) {
    log(0, "KiqCache_Init", "Malloc failed for nodeInfolist, index: %d, numNodes: %d, moduleID: %d",
        0, static_cast<int>(count), static_cast<int>(m->id));
    return KIQ_NO_MEMORY;
  }
  std::memset(m->rows, 0, bytes);
  uint32_t node = s.u32(off + kModFirstNode);
  // The count ends this walk, not the offsets, so a chain that loops back on itself still stops.
  for (uint32_t i = 0; i < count; ++i) {
    if (!s.fits(node, kNodeRecordSize)) {
      log(0, "KiqCache_Init", "node record at %u lies outside the file", node);
      return KIQ_DEFS_MISMATCH;
    }
    const uint32_t index = s.u32(node + kNodeIndex);
    const uint32_t row = s.u32(node + kNodeRow);
    if (index >= capacity) {
      log(0, "KiqCache_Init", "node index %u beyond the capacity %u of module %u", index, capacity,
          m->id);
      return KIQ_DEFS_MISMATCH;
    }
    // A node may have no row (0). Any other row must fit in the file and have a readable name,
    // which KiqCache_GetNodeRow later relies on without checking again.
    if (row != 0 && (!s.fits(row, kKiqNodeRowSize) || s.text(s.u32(row + kRowName)) == nullptr)) {
      log(0, "KiqCache_Init", "node row at %u lies outside the file", row);
      return KIQ_DEFS_MISMATCH;
    }
    // If two records carry the same index, the later one in the chain replaces the earlier.
    m->nodes[index] = node;
    m->rows[index] = row;
    node = s.u32(node + kNodeNext);
  }
  return KIQ_OK;
}

KIQ_Status indexFile(State& s) {
  KIQ_Status st = checkRecords(s);
  if (st != KIQ_OK) return st;
  // checkRecords has shown that the main header ends the file, so the length is at least the
  // header's size and this cannot wrap.
  s.header = static_cast<uint32_t>(s.length - kMainHeaderSize);
  const uint32_t count = s.u32(s.header + kHdrModuleCount);
  if (count > s.length / kModuleRecordSize) {
    log(0, "KiqCache_Init", "impossible module count %u", count);
    return KIQ_DEFS_MISMATCH;
  }
  uint32_t module = s.u32(s.header + kHdrFirstModule);
  for (uint32_t i = 0; i < count; ++i) {
    st = indexModule(s, module);
    if (st != KIQ_OK) return st;
    // Read only after indexModule has found the record to lie inside the file.
    module = s.u32(module + kModNext);
  }
  return KIQ_OK;
}

}  // namespace

// Either the file ends up mapped and indexed, or the state is put back as if nothing had been
// loaded. One file can be in use at a time.
KIQ_Status KiqCache_Init(const char* path, int32_t logLevel) {
  State& s = state();
  if (s.initialized) {
    log(0, "KiqCache_Init",
        "Already initialized.  Call KiqCache_Cleanup before calling KiqCache_Init again.");
    return KIQ_ALREADY_INITIALIZED;
  }
  if (path == nullptr) return KIQ_BAD_ARGUMENT;
  // The level asked for applies once the file is in use; initialisation
  // reports its errors at the level already set.
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    log(0, "KiqCache_Init", "Failed to open(%s): %s", path, std::strerror(err));
    return errnoStatus(err);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    log(0, "KiqCache_Init", "Failed to fstat(%s): %s", path, std::strerror(err));
    ::close(fd);
    return errnoStatus(err);
  }
  // Offsets in the file are 32 bits wide: a larger file cannot be one.
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFull) {
    log(0, "KiqCache_Init", "KIQ cache file got truncated-1");
    ::close(fd);
    return KIQ_DEFS_MISMATCH;
  }
  const size_t length = static_cast<size_t>(st.st_size);
  // mmap refuses a length of 0, so an empty file skips the call and is reported as EINVAL below.
  // MAP_PRIVATE keeps writes to the mapping in this process; they do not reach the file.
  void* map = length == 0 ? MAP_FAILED
                          : ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) {
    int err = length == 0 ? EINVAL : errno;
    log(0, "KiqCache_Init", "Failed to mmap(%s, %u bytes): %s", path, static_cast<unsigned>(length),
        std::strerror(err));
    ::close(fd);
    return errnoStatus(err);
  }
  // Set before indexing, because indexFile reads the file through the state.
  s.map = static_cast<uint8_t*>(map);
  s.length = length;
  // A mapping outlives its descriptor, so the file is closed next whether indexing worked or not.
  KIQ_Status status = indexFile(s);
  ::close(fd);
  if (status != KIQ_OK) {
    // Undone here because KiqCache_Cleanup returns at once while `initialized` is false.
    freeModules(s);
    unmap(s);
    s.header = 0;
    return status;
  }
  s.logLevel = logLevel;
  s.initialized = true;
  return KIQ_OK;
}

void KiqCache_Cleanup() {
  State& s = state();
  if (!s.initialized) return;
  freeModules(s);
  s.header = 0;
  unmap(s);
  s.logLevel = 0;
  s.initialized = false;
}

bool KiqCache_Initialized() {
  return state().initialized;
}

// The buffer must hold the whole version field, not just its text. The text is written before the
// definitions are compared, so it is there for the caller even with KIQ_DEFS_MISMATCH.
KIQ_Status KiqCache_GetVersion(char* buf, uint32_t len) {
  const State& s = state();
  if (!s.initialized) return KIQ_CACHE_NOT_INITIALIZED;
  if (buf == nullptr || len < kHdrVersionSize) return KIQ_BAD_ARGUMENT;
  std::memcpy(buf, s.map + s.header + kHdrVersion, kHdrVersionSize);
  buf[kHdrVersionSize - 1] = '\0';
  const char* md5 = reinterpret_cast<const char*>(s.map + s.header + kHdrDefsMd5);
  // The recorded sum must be exactly 32 characters long as well as equal; the bounded length check
  // comes first so that the comparison stays inside the text.
  if (strnlen(md5, kHdrDefsMd5Size) != 32 || std::memcmp(md5, KIQ_DefsMD5Sum, 32) != 0)
    return KIQ_DEFS_MISMATCH;
  return KIQ_OK;
}

KIQ_Status KiqCache_GetModuleId(const char* name, uint32_t* id) {
  if (name == nullptr || id == nullptr) return KIQ_BAD_ARGUMENT;
  *id = kKiqNone;
  const State& s = state();
  if (!s.initialized) return KIQ_CACHE_NOT_INITIALIZED;
  const size_t n = std::strlen(name);
  for (const Module* m = s.modules; m != nullptr; m = m->next) {
    const char* modName = reinterpret_cast<const char*>(s.map + m->record + kModName);
    if (n <= kModNameSize && strnlen(modName, kModNameSize) >= n &&
        std::memcmp(modName, name, n) == 0) {
      *id = m->id;
      return KIQ_OK;
    }
  }
  return KIQ_NOT_FOUND;
}

bool KiqCache_IsValidNode(uint32_t node, uint32_t module) {
  uint32_t record = 0, row = 0;
  if (!state().initialized || lookupNode(node, module, &record, &row) != KIQ_OK) return false;
  // lookupNode also succeeds for an unused index below the capacity; only a non-zero record offset
  // shows that the node was recorded.
  return record != 0;
}

KIQ_Status KiqCache_GetNodeRow(uint32_t node, uint32_t module, uint8_t* record, char* name,
                               uint32_t nameLen) {
  const State& s = state();
  if (!s.initialized) return KIQ_CACHE_NOT_INITIALIZED;
  if (record == nullptr) return KIQ_BAD_ARGUMENT;
  uint32_t rec = 0, row = 0;
  KIQ_Status st = lookupNode(node, module, &rec, &row);
  if (st != KIQ_OK) return st;
  // The node may be unknown or recorded without a row; both end here.
  if (row == 0) return KIQ_BAD_ARGUMENT;
  std::memcpy(record, s.map + row, kKiqNodeRecordSize);
  if (name != nullptr && nameLen > 0) {
    std::strncpy(name, s.text(s.u32(row + kRowName)), nameLen);
    // strncpy leaves no NUL when the name fills the buffer, so the last byte is given up for it:
    // "abcdef" into 4 bytes becomes "abc".
    name[nameLen - 1] = '\0';
  }
  return KIQ_OK;
}

KIQ_Status KiqCache_GetFirstChild(uint32_t module, uint32_t* child) {
  const State& s = state();
  if (!s.initialized) return KIQ_CACHE_NOT_INITIALIZED;
  if (child == nullptr) return KIQ_BAD_ARGUMENT;
  uint32_t rec = 0, row = 0;
  // The answer is kept in the row of the module's base node. Every lookup failure becomes
  // KIQ_NOT_FOUND, even an index past the capacity, which lookupNode reports as KIQ_BAD_ARGUMENT.
  if (lookupNode(kKiqModuleNodeBase, module, &rec, &row) != KIQ_OK || row == 0)
    return KIQ_NOT_FOUND;
  *child = s.u32(row + 21);
  return KIQ_OK;
}

// The cache is read-only, so this refuses at once, whether or not a file is loaded.
KIQ_Status KiqCache_SetList() {
  return KIQ_NOT_IMPLEMENTED;
}

KIQ_Status KiqCache_SetValue() {
  return KIQ_NOT_IMPLEMENTED;
}

KIQ_Status KiqCache_Call() {
  return KIQ_NOT_IMPLEMENTED;
}
