// Every loader and saver of configuration files against paths that are no
// configuration file: each ends with an error and leaves nothing beside the
// path.  Each call runs in a child under an alarm of minutes, so a call that
// would block for ever fails the test instead of hanging it; how long a call
// takes is not judged, as a loaded machine may be slow.
#include <cxxabi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "qrelfw/FWCodecs.h"
#include "qrelfw/FWContainerService.h"
#include "qrelfw/FWIpfix.h"
#include "qrelfw/FWProtoBufConfig.h"
#include "qrelfw/FWRuleService.h"
#include "qrelfw/FWServiceInsertion.h"
#include "qrelfwlib/config/PBTestObject_testutil.h"
#include "qrelfwlib/service/ServiceTest.h"
#include "services/QrelFWContainerService.h"
#include "support/QrelFWException.h"
#include "support/QrelFWFileRead.h"

namespace QrelFirewall {
namespace {

namespace fs = std::filesystem;
using Call = std::function<int(const char* path)>;

constexpr unsigned kAlarmSeconds = 300;
constexpr int kHung = -1;

// The call's status (0 for success, 1 for any other, 2 for an exception),
// or kHung when the child did not end by itself.
int runBounded(const Call& call, const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(kAlarmSeconds);
    int status = 2;
    try {
      status = call(path.c_str()) == 0 ? 0 : 1;
    } catch (const CQrelFWException& e) {
      std::fprintf(stderr, "exception: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "exception %s\n", abi::__cxa_current_exception_type()->name());
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return kHung;
  return WEXITSTATUS(status);
}

std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string compressedForm(uint32_t announced, const std::string& stream) {
  std::string file(8, '\0');
  ByteOrder::LE::put32(file.data(), 0, 0x1F8B1F8B);
  ByteOrder::LE::put32(file.data(), 4, announced);
  return file + stream;
}

// A small file that inflates past the plain-size limit.
const std::string& zlibBomb() {
  static const std::string bomb = [] {
    z_stream z{};
    deflateInit(&z, 1);
    std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    const uint64_t total = kMaxConfigFileSize + (1 << 20);
    for (uint64_t fed = 0; fed < total; fed += zeros.size()) {
      z.next_in = reinterpret_cast<Bytef*>(zeros.data());
      z.avail_in = static_cast<uInt>(zeros.size());
      const int flush = fed + zeros.size() >= total ? Z_FINISH : Z_NO_FLUSH;
      do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        deflate(&z, flush);
        out.append(buffer, sizeof buffer - z.avail_out);
      } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return compressedForm(4096, out);
  }();
  return bomb;
}

// A sound stream of bytes no loader takes, announced as 4 GiB.
std::string lyingLength() {
  const std::string plain(1000, '\xff');
  uLongf size = compressBound(plain.size());
  std::string stream(size, '\0');
  compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
            reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9);
  stream.resize(size);
  return compressedForm(0xFFFFFFFF, stream);
}

class ConfigFileBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qrel_bounds_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Makes the named kind of path in the scratch directory; empty when the
  // row cannot be shown here.
  std::string make(const std::string& kind) {
    const fs::path p = dir / kind;
    if (kind == "missing") return p;
    if (kind == "directory") {
      fs::create_directory(p);
      return p;
    }
    if (kind == "fifo") {
      ::mkfifo(p.c_str(), 0600);
      return p;
    }
    if (kind == "/dev/zero" || kind == "/dev/full") return kind;
    if (kind == "unreadable") {
      if (::geteuid() == 0) return "";  // root reads it all the same
      spit(p, "x");
      ::chmod(p.c_str(), 0);
      return p;
    }
    if (kind == "huge-sparse") {
      spit(p, "");
      fs::resize_file(p, uint64_t{3} << 30);
      return p;
    }
    if (kind == "zlib-bomb") {
      spit(p, zlibBomb());
      return p;
    }
    if (kind == "lying-length") {
      spit(p, lyingLength());
      return p;
    }
    ADD_FAILURE() << "no such kind " << kind;
    return "";
  }

  fs::path dir;
};

const char* const kBadPaths[] = {"missing",     "directory", "fifo",
                                 "/dev/zero",   "/dev/full", "unreadable",
                                 "huge-sparse", "zlib-bomb", "lying-length"};

int loadPB(const char* path, FWCfgType_t type) {
  FWPBHandle_t handle = nullptr;
  const FWStatus_t status = FW_LoadPBConfigFile(path, type, &handle);
  if (status == FW_STATUS_OK) FW_FreePBConfig(handle);
  return status;
}

TEST_F(ConfigFileBounds, EveryLoaderRefusesWhatIsNoConfigurationFile) {
  const std::pair<const char*, Call> loaders[] = {
      {"thresholds",
       [](const char* p) {
         FWThresholds_t t{};
         return static_cast<int>(FW_LoadDFWThresholdsFile(p, &t));
       }},
      {"flow configuration",
       [](const char* p) {
         FWFlowConfig_t c{};
         return static_cast<int>(FW_LoadFlowConfigFile(p, &c));
       }},
      {"global configuration",
       [](const char* p) {
         FWGlobalConfig_t g{};
         return static_cast<int>(FW_LoadGlobalConfigFile(p, &g));
       }},
      {"IPFIX configuration",
       [](const char* p) { return static_cast<int>(IpfixController_LoadConfigFile(p)); }},
      {"ruleset", [](const char* p) { return loadPB(p, QREL_CFG_RULESET); }},
      {"container set", [](const char* p) { return loadPB(p, QREL_CFG_ADDRSET); }},
      {"spoofguard", [](const char* p) { return loadPB(p, QREL_CFG_SPOOFGUARD); }},
      {"container service",
       [](const char* p) {
         ContainerNameSet_t* names = nullptr;
         return static_cast<int>(ContainerService_LoadContainerSetFile(p, &names));
       }},
      {"rule service",
       [](const char* p) {
         CQrelFWRuleService* service = nullptr;
         return static_cast<int>(RuleService_NewFromFile(p, &service));
       }},
      {"service instances",
       [](const char* p) {
         return static_cast<int>(QrelTarn_LoadConfigFile(TARN_CFG_SERVICE_INSTANCE_SET, p));
       }},
      {"service profile sets",
       [](const char* p) {
         return static_cast<int>(QrelTarn_LoadConfigFile(TARN_CFG_PROFILE_SET_FILE, p));
       }},
      {"service profiles",
       [](const char* p) {
         return static_cast<int>(QrelTarn_LoadConfigFile(TARN_CFG_PROFILE_FILE, p));
       }},
  };
  for (const char* kind : kBadPaths) {
    const std::string path = make(kind);
    if (path.empty()) continue;
    const auto before = listing(dir);
    for (const auto& [what, load] : loaders) {
      EXPECT_EQ(runBounded(load, path), 1) << what << " on " << kind;
      EXPECT_EQ(listing(dir), before) << what << " on " << kind;
    }
  }
}

// Every saver of the library, each through the safe save.
std::vector<std::pair<const char*, Call>> savers() {
  return {
      {"configuration data",
       [](const char* p) { return static_cast<int>(FW_SaveConfigFile("data", 4, p)); }},
      {"flow configuration",
       [](const char* p) {
         const FWFlowConfig_t c{0, 0, nullptr};
         return static_cast<int>(FW_SaveFlowConfigFile(p, &c));
       }},
      {"thresholds",
       [](const char* p) {
         FWThresholds_t t{};
         return static_cast<int>(FW_SaveDFWThresholdsFile(p, &t));
       }},
      {"global configuration",
       [](const char* p) {
         const FWGlobalConfig_t g{FW_GLOBAL_TCP_STRICT, FW_GLOBAL_TCP_STRICT};
         return static_cast<int>(FW_SaveGlobalConfig(p, &g));
       }},
      {"IPFIX configuration",
       [](const char* p) { return static_cast<int>(IpfixController_SaveConfigFile(p)); }},
      {"configuration object",
       [](const char* p) {
         testing::PlainProtoBuf object("message", 7);
         return static_cast<int>(object.save(p));
       }},
      {"container service",
       [](const char* p) {
         return static_cast<int>(CQrelFWContainerService::getInstance()->save(p));
       }},
      {"service insertion",
       [](const char* p) {
         QrelTarn::testing::StoreFixture fixture(std::string(p) + ".profiles");
         return static_cast<int>(fixture.store.save(TARN_CFG_SERVICE_PROFILE_SET, p));
       }},
  };
}

TEST_F(ConfigFileBounds, EverySaverRefusesATargetThatIsNoRegularFile) {
  for (const char* kind : {"directory", "fifo", "/dev/zero", "/dev/full"}) {
    const std::string path = make(kind);
    const auto before = listing(dir);
    for (const auto& [what, save] : savers()) {
      EXPECT_EQ(runBounded(save, path), 1) << what << " to " << kind;
      EXPECT_EQ(listing(dir), before) << what << " to " << kind;
      EXPECT_FALSE(fs::exists(path + ".tmp")) << what << " to " << kind;
      EXPECT_FALSE(fs::exists(path + ".old")) << what << " to " << kind;
    }
  }

  // A regular target is replaced and its previous version kept; a save that
  // fails (the IPFIX configuration has none loaded, so it lacks its
  // required fields) leaves the file and its backup as they were.
  const fs::path target = dir / "saved.dat";
  const std::string backup = target.string() + ".old";
  for (const auto& [what, save] : savers()) {
    fs::remove(target);
    fs::remove(backup);
    spit(target, "previous");
    spit(backup, "older");
    ::chmod(target.c_str(), 0600);
    const bool fails = std::string(what) == "IPFIX configuration";
    EXPECT_EQ(runBounded(save, target), fails ? 1 : 0) << what;
    EXPECT_EQ(slurp(target) == "previous", fails) << what;
    EXPECT_EQ(slurp(backup), fails ? "older" : "previous") << what;
    // No temporary file left, whether the save failed or not.
    for (const std::string& name : listing(dir))
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << what << ": " << name;
  }
}

TEST_F(ConfigFileBounds, EverySaverKeepsALinkAtTheTargetAsTheLinkItself) {
  // Another user, who may write the directory, puts a link where root will
  // save: the file it names keeps its bytes and its one name, and the
  // backup is the link itself.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user (uid 65534)";
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  const fs::path shared = dir / "shared";
  const fs::path privateDir = dir / "private";
  const fs::path secret = privateDir / "secret";
  const fs::path target = shared / "x.dat";
  const std::string backup = target.string() + ".old";
  for (const char* linked : {"../private/secret", "../private/none"}) {
    for (const auto& [what, save] : savers()) {
      SCOPED_TRACE(std::string(what) + ", a link to " + linked);
      fs::remove_all(shared);
      fs::remove_all(privateDir);
      fs::create_directory(shared);
      ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
      fs::create_directory(privateDir, dir);
      ASSERT_EQ(::chmod(privateDir.c_str(), 0700), 0);
      spit(secret, "root's own");
      ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
      const pid_t planter = ::fork();
      ASSERT_GE(planter, 0);
      if (planter == 0) {
        const bool planted =
            ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::symlink(linked, target.c_str()) == 0;
        ::_exit(planted ? 0 : 1);
      }
      int status = 0;
      ::waitpid(planter, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the link was not planted";

      // The IPFIX configuration has none loaded: its save fails, and
      // leaves the link where it was.
      const bool fails = std::string(what) == "IPFIX configuration";
      EXPECT_EQ(runBounded(save, target), fails ? 1 : 0);
      EXPECT_EQ(slurp(secret), "root's own");
      struct stat info {};
      ASSERT_EQ(::lstat(secret.c_str(), &info), 0);
      EXPECT_EQ(info.st_nlink, 1u);
      EXPECT_EQ(info.st_mode & 07777, 0600u);
      const fs::path linkAt = fails ? target : fs::path(backup);
      ASSERT_TRUE(fs::is_symlink(linkAt));
      EXPECT_EQ(fs::read_symlink(linkAt), linked);
      std::set<std::string> names = {"x.dat"};
      if (!fails) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        names.insert("x.dat.old");
      }
      auto left = listing(shared);
      left.erase("x.dat.profiles");  // the service insertion's own fixture
      EXPECT_EQ(left, names);
      EXPECT_EQ(listing(privateDir), std::set<std::string>{"secret"});
    }
  }
}

}  // namespace
}  // namespace QrelFirewall
