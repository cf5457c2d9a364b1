// Service-insertion files as a damaged or hostile disk might hold them: the
// first byte picks the reader (instance set, profile sets, profiles), the
// rest is the file.  The store refuses or loads, never reads past a record
// and prints what it loaded.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzQuiet.h"
#include "service/QrelTarnProtoBuf.h"
#include "service/TarnException.h"

namespace {

int Drop(void*, const char*, ...) {
  return 0;
}

void Load(QrelTarn::CQrelTarnProtoBuf& store, int type, const std::string& path) {
  try {
    store.loadFile(type, path.c_str());
  } catch (const QrelTarn::CQrelTarnException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = FuzzQuiet::silence();
  (void)quiet;
  if (size < 1) return 0;
  static const std::string path = "/tmp/tarnfiles-fuzz-" + std::to_string(::getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);

  // No device: reading files never needs one.
  QrelTarn::CQrelTarnProtoBuf store(-1, nullptr, "/nonexistent/qrel_SP.dat");
  switch (data[0] % 3) {
    case 0:
      Load(store, TARN_CFG_SERVICE_INSTANCE_SET, path);
      break;
    case 1:
      Load(store, TARN_CFG_PROFILE_FILE, path);
      break;
    case 2:
      // Sets need their profiles: the same bytes as both, profiles first.
      Load(store, TARN_CFG_PROFILE_FILE, path);
      Load(store, TARN_CFG_PROFILE_SET_FILE, path);
      break;
  }
  store.printInstances(Drop, nullptr);
  store.printProfileSets(Drop, nullptr);
  return 0;
}
