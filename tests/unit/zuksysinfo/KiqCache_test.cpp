/*
 * Checks that a file of recorded kernel calls answers reads as the kernel would and that damaged
 * files are refused. A sample file is described as modules and nodes, built into bytes, written to
 * a temporary path and then opened, either through the client with Kiq_UseCache or directly with
 * KiqCache_Init. The damage tests patch those bytes first, at offsets the builder reports in a
 * Layout. The open file is state of the whole process: a second KiqCache_Init is refused until
 * KiqCache_Cleanup has run, so loops that open several files clean up in each round.
 */
#include "zuksysinfo/KiqCache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "FakeSysInfoKernel.h"
#include "KiqCacheWriter.h"
#include "byteorder/ByteOrder.h"
#include "zuksysinfo/Kiq.h"

namespace {

using namespace KiqCacheTest;

// Lets a unique_ptr own a parameter list, so that a list is destroyed even when an ASSERT leaves
// the test early.
struct ListDeleter {
  void operator()(KiqParamList* h) const { KiqParam_Destroy(h); }
};
using List = std::unique_ptr<KiqParamList, ListDeleter>;

constexpr uint32_t kVm = 542, kGroupInfo = 543, kDisplayName = 544, kCartel = 545;
constexpr uint32_t kPortset = 601, kNumPorts = 602, kStats = 603;

// Recorded answers are stored as little-endian bytes, and the tests read them back with the
// matching get32.
std::vector<uint8_t> u32Bytes(uint32_t v) {
  std::vector<uint8_t> b(4);
  ByteOrder::LE::put32(b.data(), 0, v);
  return b;
}

// Builds the file that most tests open: module 0 with compiled nodes, and module 7 with two nodes
// of its own. Other tests depend on the order here. The checksum test takes nodes[2] as the cartel
// node, and the damage tests name entries by position, such as "get:0:545:0" for the first
// recorded get of node 545.
File sampleFile() {
  File f;
  Module kernel{0, "kernel", kiqMaxNodes, {}};
  kernel.nodes.push_back(compiledNode(0));
  Node vm = compiledNode(kVm);
  // One recorded list call without arguments, with status 0 and three instances. A reader gets
  // them as 13, 12, 11.
  vm.lists.push_back({{}, 0, {Arg::i(11), Arg::i(12), Arg::i(13)}});
  kernel.nodes.push_back(vm);
  Node cartel = compiledNode(kCartel);
  // Each entry is arguments, status and data. VM 12 is recorded twice so that a test can show the
  // first answer, 501, wins over 999. VM 13 has a recorded failure without data, and VM 14 is left
  // out, which must give a different status from a recorded failure.
  cartel.gets = {{{Arg::i(11)}, 0, u32Bytes(500)},
                 {{Arg::i(12)}, 0, u32Bytes(501)},
                 {{Arg::i(12)}, 0, u32Bytes(999)},
                 {{Arg::i(13)}, KIQ_NOT_FOUND, {}}};
  kernel.nodes.push_back(cartel);
  Node group = compiledNode(kGroupInfo);
  group.gets = {{{Arg::i(11)}, 0, std::vector<uint8_t>(2308, 0x33)}};
  kernel.nodes.push_back(group);
  Node portset = compiledNode(kPortset);
  portset.lists.push_back({{}, 0, {Arg::s("vSwitch0"), Arg::s("dvs1")}});
  kernel.nodes.push_back(portset);
  Node ports = compiledNode(kNumPorts);
  ports.gets = {{{Arg::s("dvs1")}, 0, u32Bytes(7)}};
  kernel.nodes.push_back(ports);
  Node stats = compiledNode(kStats);
  // This get was recorded with two arguments, an integer before the portset name, and a lookup has
  // to supply both.
  stats.gets = {{{Arg::i(3), Arg::s("dvs1")}, 0, std::vector<uint8_t>(8, 1)}};
  kernel.nodes.push_back(stats);
  // Nodes 1 and 547 have neither gets nor lists. They serve the type lookups, and node 1 also the
  // case of a leaf without any recorded get.
  kernel.nodes.push_back(compiledNode(1));
  kernel.nodes.push_back(compiledNode(547));
  f.modules.push_back(kernel);

  // The module has room for four nodes but holds two. Its ids start at 5000, so index 1 is node
  // 5001, index 2 (5002) is an empty place, and index 9 (5009) lies beyond the capacity.
  Module net{7, "netmod", 4, {}};
  Node root{0, 0x77, true, {}, 0, {}, {}};
  root.row.id = 5000;
  root.row.moduleRoot = 1;
  root.row.firstChild = 5001;
  root.row.name = "netmod";
  Node leaf{1, 0x78, true, {}, 4, {}, {}};
  leaf.row.id = 5001;
  leaf.row.leaf = 1;
  leaf.row.parent = 5000;
  // The row repeats the checksum 0x78 given to the node above, because a get is refused when the
  // recorded checksum does not match.
  leaf.row.checksum = 0x78;
  leaf.row.name = "drops";
  // The get is recorded without arguments. Callers of the client put the module name first, and
  // that name is gone by the time the arguments are compared.
  leaf.gets = {{{}, 0, u32Bytes(3)}};
  net.nodes = {root, leaf};
  f.modules.push_back(net);
  return f;
}

class KiqCacheTest : public ::testing::Test {
 protected:
  // The client keeps its state for the whole process, so each test starts by dropping what an
  // earlier one left behind.
  void SetUp() override { Kiq_ResetProcessState(); }
  // Both calls are needed, since some tests open the file through the client and others directly.
  // This also runs after a failed ASSERT, so the next test can open its own file.
  void TearDown() override {
    Kiq_StopCache();
    KiqCache_Cleanup();
  }
  // The file is named after the running test, which keeps tests from sharing a path. Level -1
  // silences the messages of lookups, though a refused file can still print one.
  KIQ_Status init(const std::vector<uint8_t>& bytes) {
    return KiqCache_Init(
        writeTemp(bytes, ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str(),
        -1);
  }
  // Appends the arguments in the order given. A temporary list from here lives to the end of the
  // full expression, so passing args(...).get() straight into a call is fine, but keeping that
  // pointer for a later statement is not.
  List args(std::initializer_list<Arg> list, uint32_t type = KiqLayout::kListInstance) {
    List l(KiqParam_New(type, 4));
    for (const Arg& a : list) {
      if (a.isInt)
        KiqParam_AddInt(l.get(), a.value);
      else
        KiqParam_AddString(l.get(), a.text.c_str());
    }
    return l;
  }
  // The buffer starts at zero, so a lookup that fails without writing anything reads as cartel 0.
  // The status has to be checked to tell that from an answer.
  uint32_t cartelOf(int64_t vm, KIQ_Status* st) {
    uint8_t out[4] = {};
    *st = KiqCache_Get(kCartel, 0, args({Arg::i(vm)}).get(), out, 4);
    return ByteOrder::LE::get32(out, 0);
  }
};

TEST_F(KiqCacheTest, AnswersRecordedCallsThroughTheClient) {
  ASSERT_EQ(Kiq_UseCache(writeTemp(build(sampleFile()), "sample").c_str(), -1), KIQ_OK);
  EXPECT_TRUE(Kiq_CacheOn());
  // Twenty characters of date and time plus the terminating null.
  char version[21];
  const char* ours = nullptr;
  EXPECT_EQ(Kiq_CheckVersion(version, sizeof version, &ours), KIQ_OK);
  EXPECT_STREQ(version, "Oct 12 2026 13:57:44");
  // The call creates the list and hands it to the caller, so the raw handle goes into a List at
  // once.
  KiqParamHandle raw = nullptr;
  ASSERT_EQ(Kiq_GetInstanceList(kVm, nullptr, &raw), KIQ_OK);
  List vms(raw);
  ASSERT_EQ(KiqParam_Count(vms.get()), 3u);
  int64_t first = 0;
  KiqParam_GetInt64(vms.get(), 0, &first);
  EXPECT_EQ(first, 13);  // instances come back in reverse recorded order
  EXPECT_EQ(KiqParam_InstanceCount(vms.get()), 3u);
  uint8_t cartel[4];
  List vm12 = args({Arg::i(12)});
  EXPECT_EQ(Kiq_Get(kCartel, vm12.get(), cartel, 4), KIQ_OK);
  EXPECT_EQ(ByteOrder::LE::get32(cartel, 0), 501u);  // the first of two recorded answers
  ASSERT_EQ(Kiq_GetInstanceList(kPortset, nullptr, &raw), KIQ_OK);
  List portsets(raw);
  const char* name = nullptr;
  EXPECT_EQ(KiqParam_GetString(portsets.get(), 0, &name), KIQ_OK);
  EXPECT_STREQ(name, "dvs1");
  EXPECT_EQ(Kiq_Get(kNumPorts, args({Arg::s("dvs1")}).get(), cartel, 4), KIQ_OK);
  EXPECT_EQ(ByteOrder::LE::get32(cartel, 0), 7u);
  // Extra leading arguments are taken below a node that allows them.
  uint8_t stats[8];
  EXPECT_EQ(Kiq_Get(kStats, args({Arg::i(3), Arg::s("dvs1")}).get(), stats, 8), KIQ_OK);
  uint64_t value = 1;
  // The file holds recorded reads, so a set or a call has nothing to be answered from and is
  // refused, not passed on.
  EXPECT_EQ(Kiq_SetValue(kCartel, vm12.get(), &value, 8, nullptr, 0), KIQ_NOT_IMPLEMENTED);
  EXPECT_EQ(Kiq_Call(kCartel, vm12.get(), 0), KIQ_NOT_IMPLEMENTED);
  uint32_t id = 0;
  // The name matches as a prefix: "net" finds "netmod".
  EXPECT_EQ(Kiq_GetModuleId("net", &id), KIQ_OK);
  EXPECT_EQ(id, 7u);
  Kiq_StopCache();
  EXPECT_FALSE(Kiq_CacheOn());
}

// Once the file is in use, every call it records is answered from it: the
// kernel sees none, whichever part of the client asks.  Stopping the cache
// sends the calls to the kernel again.
TEST_F(KiqCacheTest, AFileInUseAnswersEveryCallWithoutTheKernel) {
  // The fake kernel is installed before the cache is switched on, so its log would show a call
  // that slipped past the file at any step.
  FakeKernel::Kernel kernel;
  FakeKernel::Installed installed(kernel);
  ASSERT_EQ(Kiq_UseCache(writeTemp(build(sampleFile()), "nokernel").c_str(), -1), KIQ_OK);
  char version[21];
  const char* ours = nullptr;
  EXPECT_EQ(Kiq_CheckVersion(version, sizeof version, &ours), KIQ_OK);
  uint8_t out[4];
  EXPECT_EQ(Kiq_Get(kCartel, args({Arg::i(11)}).get(), out, 4), KIQ_OK);
  KiqParamHandle raw = nullptr;
  ASSERT_EQ(Kiq_GetInstanceList(kVm, nullptr, &raw), KIQ_OK);
  KiqParam_Destroy(raw);
  const KiqNodeInfo* row = nullptr;
  ASSERT_EQ(KiqNode_Get(5001, 7, &row), KIQ_OK);
  EXPECT_STREQ(row->name, "drops");
  KiqNode_Release(row);
  EXPECT_TRUE(KiqNode_IsValid(5001, 7));
  EXPECT_FALSE(KiqNode_IsValid(5002, 7));
  ASSERT_EQ(KiqNode_Get(5000, 7, &row), KIQ_OK);
  EXPECT_EQ(KiqNode_FirstChild(row, 7), 5001);
  KiqNode_Release(row);
  // The sample leaf has no type recorded. That is a success with a null type, so callers must look
  // at the pointer as well as the status.
  const KiqTypeDef* type = nullptr;
  EXPECT_EQ(KiqNode_GetDataType(5001, 7, 0, &type), KIQ_OK);
  EXPECT_EQ(type, nullptr);
  // A module node's arguments begin with the module name, which the client uses up to find module
  // 7. The empty list that remains matches the recorded get.
  List params = args({Arg::s("netmod")});
  EXPECT_EQ(Kiq_Get(5001, params.get(), out, 4), KIQ_OK);
  EXPECT_EQ(ByteOrder::LE::get32(out, 0), 3u);
  uint64_t value = 1;
  EXPECT_EQ(Kiq_SetValue(kCartel, nullptr, &value, 8, out, 4), KIQ_NOT_IMPLEMENTED);
  // This has to come before Kiq_StopCache, after which calls do reach the kernel and are logged.
  EXPECT_TRUE(kernel.log.empty()) << kernel.log.size() << " calls reached the kernel";

  Kiq_StopCache();
  uint32_t id = 0;
  EXPECT_EQ(Kiq_GetModuleId("netmod", &id), KIQ_OK);
  EXPECT_EQ(kernel.log.size(), 1u);
}

TEST_F(KiqCacheTest, GetChecksNodeArgumentsAndLength) {
  ASSERT_EQ(init(build(sampleFile())), KIQ_OK);
  KIQ_Status st = 0;
  EXPECT_EQ(cartelOf(11, &st), 500u);
  EXPECT_EQ(st, KIQ_OK);
  cartelOf(13, &st);
  EXPECT_EQ(st, KIQ_NOT_FOUND);  // the recorded status
  cartelOf(14, &st);
  EXPECT_EQ(st, KIQ_BAD_ARGUMENT);  // never recorded
  uint8_t out[8];
  // Each row breaks one rule of a lookup and keeps the rest valid, so the status names the rule
  // that was hit. Case owns a List and cannot be copied, which is why the loop below takes it by
  // reference. In the last row 16388 is the full size of node 1, so the length is accepted and the
  // refusal comes from the missing gets.
  struct Case {
    const char* what;
    uint32_t node;
    uint32_t module;
    List params;
    uint32_t len;
    KIQ_Status want;
  } cases[] = {
      {"wrong length", kCartel, 0, args({Arg::i(11)}), 3, KIQ_DATA_LENGTH_MISMATCH},
      {"plain list", kCartel, 0, args({Arg::i(11)}, KiqLayout::kListPlain), 4, KIQ_WRONG_KIND},
      {"missing argument", kCartel, 0, args({}), 4, KIQ_INDEX_BEYOND_COUNT},
      {"extra argument", kCartel, 0, args({Arg::i(1), Arg::i(11)}), 4, KIQ_INDEX_BEYOND_COUNT},
      {"text for an integer instance", kCartel, 0, args({Arg::s("11")}), 4, KIQ_WRONG_KIND},
      {"integer for a text instance", kNumPorts, 0, args({Arg::i(1)}), 4, KIQ_WRONG_KIND},
      {"not a leaf", kVm, 0, args({}), 0, KIQ_NOT_A_LEAF},
      {"no node record", kDisplayName, 0, args({Arg::i(11)}), 4, KIQ_BAD_ARGUMENT},
      {"unknown module", 5001, 9, args({}), 4, KIQ_NOT_FOUND},
      {"index beyond the module", 5009, 7, args({}), 4, KIQ_NOT_FOUND},
      {"no recorded get", 1, 0, args({}), 16388, KIQ_NO_RECORDED_CALLS},
  };
  for (Case& c : cases)
    EXPECT_EQ(KiqCache_Get(c.node, c.module, c.params.get(), out, c.len), c.want) << c.what;
  // Called directly, the cache takes the module id as a parameter, so no module name stands before
  // the arguments here.
  EXPECT_EQ(KiqCache_Get(5001, 7, args({}).get(), out, 4), KIQ_OK);
  EXPECT_EQ(ByteOrder::LE::get32(out, 0), 3u);
  List list(KiqParam_New(KiqLayout::kListInstance, 4));
  // The cartel node has recorded gets but no recorded list, and one does not stand in for the
  // other.
  EXPECT_EQ(KiqCache_GetInstanceList(kCartel, 0, args({}).get(), list.get()), KIQ_NOT_FOUND);
}

TEST_F(KiqCacheTest, InterfaceChecksumMustMatchTheRecord) {
  File f = sampleFile();
  // One changed bit is enough. The file still opens, because this comparison is made at the lookup
  // and not at initialisation.
  f.modules[0].nodes[2].checksum ^= 1;  // the cartel node
  ASSERT_EQ(init(build(f)), KIQ_OK);
  KIQ_Status st = 0;
  cartelOf(11, &st);
  EXPECT_EQ(st, KIQ_IFACE_MISMATCH);
}

TEST_F(KiqCacheTest, FixedListSmallerThanTheRecordFailsWithItsRefusal) {
  ASSERT_EQ(init(build(sampleFile())), KIQ_OK);
  // Room for two against three recorded instances, with a flag that forbids growing. The growable
  // list of the same size in the last test takes all three.
  List fixed(KiqParam_Create(KiqLayout::kListInstance, 2, 0, KiqLayout::kFlagFixed));
  EXPECT_EQ(KiqCache_GetInstanceList(kVm, 0, args({}).get(), fixed.get()), KIQ_LIMIT_EXCEEDED);
}

TEST_F(KiqCacheTest, VersionModulesTypesAndLifecycle) {
  char buf[21];
  EXPECT_EQ(KiqCache_GetVersion(buf, 21), KIQ_CACHE_NOT_INITIALIZED);
  File f = sampleFile();
  // Replaces the file's definitions sum with one that is not the client's. KiqCache_GetVersion
  // then reports a mismatch but still fills in the version text, and lookups go on working.
  f.md5 = std::string(32, '0');
  ASSERT_EQ(init(build(f)), KIQ_OK);
  EXPECT_EQ(init(build(f)), KIQ_ALREADY_INITIALIZED);
  // Twenty bytes leave no room for the null after the twenty characters, and the text is refused
  // instead of being cut.
  EXPECT_EQ(KiqCache_GetVersion(buf, 20), KIQ_BAD_ARGUMENT);
  EXPECT_EQ(KiqCache_GetVersion(buf, 21), KIQ_DEFS_MISMATCH);
  EXPECT_STREQ(buf, "Oct 12 2026 13:57:44");
  uint32_t id = 0;
  EXPECT_EQ(KiqCache_GetModuleId("", &id), KIQ_OK);
  EXPECT_EQ(id, 7u);  // the last module of the file comes first
  // The name asked for must be a prefix of the module's name, not the other way round: "kern"
  // finds "kernel", but "kernel-modules" does not. A failed search sets the id to kKiqNone, so an
  // old value is not mistaken for a result.
  EXPECT_EQ(KiqCache_GetModuleId("kern", &id), KIQ_OK);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(KiqCache_GetModuleId("kernel-modules", &id), KIQ_NOT_FOUND);
  EXPECT_EQ(id, kKiqNone);
  uint32_t child = 0;
  EXPECT_EQ(KiqCache_GetFirstChild(7, &child), KIQ_OK);
  EXPECT_EQ(child, 5001u);
  EXPECT_TRUE(KiqCache_IsValidNode(5001, 7));
  EXPECT_FALSE(KiqCache_IsValidNode(5002, 7));
  // The fixed part of a row takes 61 bytes. The name is returned apart from it and is cut to fit
  // its buffer: four bytes hold "dro" and the null.
  uint8_t record[61];
  char name[4];
  EXPECT_EQ(KiqCache_GetNodeRow(5001, 7, record, name, sizeof name), KIQ_OK);
  EXPECT_STREQ(name, "dro");
  const KiqTypeDef* type = nullptr;
  // The returned type is a tree of its own, freed with one KiqType_Free. A structure lists its
  // members in fields, an array names its item type in element, and an enumeration such as node
  // 547 below uses values.
  ASSERT_EQ(KiqCache_GetType(1, 0, &type), KIQ_OK);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->kind, static_cast<uint32_t>(KIQ_KIND_STRUCT));
  ASSERT_EQ(type->memberCount, 2u);
  EXPECT_STREQ(type->fields[0].name, "hashes");
  ASSERT_NE(type->fields[0].type, nullptr);
  ASSERT_NE(type->fields[0].type->element, nullptr);
  EXPECT_STREQ(type->fields[0].type->element->name, "uint64");
  KiqType_Free(type);
  ASSERT_EQ(KiqCache_GetType(547, 0, &type), KIQ_OK);
  ASSERT_EQ(type->memberCount, 2u);
  EXPECT_STREQ(type->values[1].name, "running");
  KiqType_Free(type);
  ASSERT_EQ(KiqCache_GetType(5001, 7, &type), KIQ_OK);
  EXPECT_EQ(type, nullptr);
  // Cleanup makes the process ready for another KiqCache_Init, which was refused above while the
  // first file was open.
  KiqCache_Cleanup();
  EXPECT_FALSE(KiqCache_Initialized());
  EXPECT_EQ(init(build(sampleFile())), KIQ_OK);
}

// Sixteen structure types of three fields each, chained: 1.8 KB on disk,
// 3^16 scalars when copied.  The copy stops at its bound and the file is
// refused as damaged, at once; a chain of ordinary size still copies whole.
TEST_F(KiqCacheTest, TypesThatFanOutPastTheirBoundAreRefusedQuickly) {
  struct Case {
    uint32_t levels;
    KIQ_Status want;
  } cases[] = {{4, KIQ_OK}, {16, KIQ_NO_RECORDED_CALLS}};
  for (const Case& c : cases) {
    // Every level refers three times to the next one, so the file grows by one type per level
    // while a full copy triples. Four levels end in 3^4 = 81 scalars, sixteen in 3^16 = 43046721.
    const TypeChain chain(c.levels, 3);
    File f;
    Module net{7, "netmod", 4, {}};
    Node leaf{1, 0x78, true, {}, 4, {}, {}};
    leaf.row.id = 5001;
    leaf.row.leaf = 1;
    leaf.row.parent = 5000;
    leaf.row.name = "fan";
    leaf.row.getType = chain.root();
    net.nodes = {leaf};
    f.modules.push_back(net);
    const std::vector<uint8_t> bytes = build(f);
    if (c.levels == 16) {
      EXPECT_LT(bytes.size(), 2048u);
    }
    ASSERT_EQ(init(bytes), KIQ_OK) << c.levels;
    const KiqTypeDef* type = nullptr;
    // Without a bound on the copies, 16 levels would copy 3^16 types and
    // succeed; the refusal shows that the bound held.
    EXPECT_EQ(KiqCache_GetType(5001, 7, &type), c.want) << c.levels;
    if (c.want == KIQ_OK) {
      // Down the first field of each level: every level is a full copy.
      const KiqTypeDef* t = type;
      for (uint32_t level = 0; level < c.levels; ++level) {
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->memberCount, 3u);
        EXPECT_STREQ(t->fields[2].name, "c");
        t = t->fields[2].type;
      }
      ASSERT_NE(t, nullptr);
      EXPECT_STREQ(t->name, "u8");
      // The scalars take one byte each, so the outermost structure measures 3^4 = 81 bytes.
      EXPECT_EQ(type->size, 81u);
    } else {
      EXPECT_EQ(type, nullptr);
    }
    // In the refused round type is null, and it is passed to KiqType_Free all the same.
    KiqType_Free(type);
    KiqCache_Cleanup();
  }
}

TEST_F(KiqCacheTest, OpenFstatAndMmapFailuresAreNeverSuccess) {
  const std::string dir = ::testing::TempDir();
  // Failures of system calls are reported as KIQ_ERRNO_BASE plus the errno value.
  EXPECT_EQ(KiqCache_Init((dir + "no-such-cache-file").c_str(), -1), KIQ_ERRNO_BASE + ENOENT);
  // An empty file opens, but a mapping of length zero is refused with EINVAL.
  EXPECT_EQ(KiqCache_Init(writeTemp({}, "empty").c_str(), -1), KIQ_ERRNO_BASE + EINVAL);
  KIQ_Status st = KiqCache_Init(dir.c_str(), -1);  // a directory maps nothing
  EXPECT_NE(st, KIQ_OK);
  // Which errno a directory gives is left open. Masking off the low 16 bits checks that the status
  // is one of the errno family.
  EXPECT_EQ(st & 0xFFFF0000u, KIQ_ERRNO_BASE);
  EXPECT_FALSE(KiqCache_Initialized());
  EXPECT_NE(Kiq_UseCache((dir + "no-such-cache-file").c_str(), -1), KIQ_OK);
  EXPECT_FALSE(Kiq_CacheOn());
}

// Damage to a sample file, and the status that refuses it.
struct Damage {
  const char* what;
  // Changes a copy of the good file in place and may also resize it. The Layout gives offsets by
  // name, such as "node:0:545" for node 545 of module 0.
  std::function<void(std::vector<uint8_t>&, const Layout&)> apply;
};

TEST_F(KiqCacheTest, MalformedFilesAreRefusedAtInitialisation) {
  Layout layout;
  const std::vector<uint8_t> good = build(sampleFile(), &layout);
  const uint32_t len = static_cast<uint32_t>(good.size());
  // Overwrites one 32-bit word, so the file keeps its length and the trailer stays where it was.
  auto put = [](std::vector<uint8_t>& f, uint32_t off, uint32_t v) {
    ByteOrder::LE::put32(f.data(), off, v);
  };
  // In a record's length word the length sits above the lowest bit, hence the shifts by one.
  // Several values are chosen right at a limit: node index 4 is the first one outside a capacity
  // of four.
  const Damage cases[] = {
      {"three bytes", [](std::vector<uint8_t>& f, const Layout&) { f.resize(3); }},
      {"trailer not at the end", [](std::vector<uint8_t>& f, const Layout&) { f.push_back(0); }},
      {"file cut short", [](std::vector<uint8_t>& f, const Layout&) { f.resize(f.size() - 10); }},
      {"record of length zero", [&](std::vector<uint8_t>& f, const Layout&) { put(f, 0, 0); }},
      {"record past the end",
       [&](std::vector<uint8_t>& f, const Layout&) { put(f, 0, (len + 8) << 1); }},
      {"last record too short",
       [&](std::vector<uint8_t>& f, const Layout&) { put(f, 4, ((len - 80) << 1) | 1); }},
      {"module outside the file",
       [&](std::vector<uint8_t>& f, const Layout& l) { put(f, l.header + 64, len + 16); }},
      {"module count beyond the file",
       [&](std::vector<uint8_t>& f, const Layout& l) { put(f, l.header, 0x7FFFFFFF); }},
      {"node index beyond the capacity",
       [&](std::vector<uint8_t>& f, const Layout& l) { put(f, l.at.at("node:7:1"), 4); }},
      {"capacity too large", [&](std::vector<uint8_t>& f,
                                 const Layout& l) { put(f, l.at.at("module:7") + 40, 1u << 30); }},
      {"node record outside the file",
       [&](std::vector<uint8_t>& f, const Layout& l) {
         // The offset itself lies inside the file, but just eight bytes follow it. A check of the
         // start alone would let this pass, so the end of the record has to be checked too.
         put(f, l.at.at("module:7") + 44, len - 8);
       }},
      {"node row outside the file",
       [&](std::vector<uint8_t>& f, const Layout& l) {
         // The same idea for a row: 70 bytes remain, which is still too few.
         put(f, l.at.at("node:0:545") + 32, len - 70);
       }},
      {"node name without its end",
       [&](std::vector<uint8_t>& f, const Layout& l) {
         // The name is moved to the last byte of the file and that byte is made a letter, so no
         // null follows before the file ends.
         put(f, l.at.at("row:0:545") + 61, len - 1);
         f[len - 1] = 'x';
       }},
  };
  for (const Damage& d : cases) {
    std::vector<uint8_t> bad = good;
    d.apply(bad, layout);
    // All these kinds of damage give the same status, so the label printed with a failure is what
    // tells them apart.
    EXPECT_EQ(init(bad), KIQ_DEFS_MISMATCH) << d.what;
    EXPECT_FALSE(KiqCache_Initialized()) << d.what;
    // If a damaged file were accepted by mistake, leaving it open would make every later case fail
    // with KIQ_ALREADY_INITIALIZED.
    KiqCache_Cleanup();
  }
}

// Opening does not follow the chains of recorded calls, so these files open normally. The damage
// shows when a lookup reaches it, and each case therefore names the call that does.
TEST_F(KiqCacheTest, MalformedRecordsAreRefusedAtLookup) {
  Layout layout;
  const std::vector<uint8_t> good = build(sampleFile(), &layout);
  const uint32_t len = static_cast<uint32_t>(good.size());
  auto put = [](std::vector<uint8_t>& f, uint32_t off, uint32_t v) {
    ByteOrder::LE::put32(f.data(), off, v);
  };
  // Which call each damage hits: 0 the cartel get, 1 the ports get, 2 the vm list.
  const std::pair<Damage, int> cases[] = {
      {{"get data outside the file",
        [&](std::vector<uint8_t>& f, const Layout& l) {
          // Two bytes remain where the recorded answer needs four.
          put(f, l.at.at("get:0:545:0") + 8, len - 2);
        }},
       0},
      {{"get entry outside the file",
        [&](std::vector<uint8_t>& f, const Layout& l) {
          put(f, l.at.at("node:0:545") + 20, len + 4);
        }},
       0},
      {{"get chain that loops",
        [&](std::vector<uint8_t>& f, const Layout& l) {
          // The first entry is linked to itself, and the node's word at 24 is raised so far that
          // it cannot end the walk either. The wanted VM 11 is in that very entry, yet the lookup
          // is refused.
          put(f, l.at.at("get:0:545:0") + 12, l.at.at("get:0:545:0"));
          put(f, l.at.at("node:0:545") + 24, 0x7FFFFFFF);
        }},
       0},
      {{"argument chain that loops",
        [&](std::vector<uint8_t>& f, const Layout& l) {
          uint32_t chain = ByteOrder::LE::get32(f.data(), l.at.at("get:0:545:0"));
          put(f, chain, chain);
        }},
       0},
      {{"argument text outside the file",
        [&](std::vector<uint8_t>& f, const Layout& l) {
          uint32_t chain = ByteOrder::LE::get32(f.data(), l.at.at("get:0:602:0"));
          // Three steps lead to the text: the get entry starts with the offset of its argument
          // chain, the second word of a chain link is the offset of the argument, and the argument
          // holds its text offset at byte 28.
          uint32_t entry = ByteOrder::LE::get32(f.data(), chain + 4);
          put(f, entry + 28, len - 2);
        }},
       1},
      {{"argument of an unknown kind",
        [&](std::vector<uint8_t>& f, const Layout& l) {
          uint32_t chain = ByteOrder::LE::get32(f.data(), l.at.at("get:0:545:0"));
          // The first word of an argument is its kind. The sample uses integers and texts, and 9
          // is neither.
          put(f, ByteOrder::LE::get32(f.data(), chain + 4), 9);
        }},
       0},
      {{"instances outside the file",
        [&](std::vector<uint8_t>& f, const Layout& l) {
          put(f, l.at.at("list:0:542:0") + 8, len - 4);
        }},
       2},
      {{"instance count beyond the file",
        [&](std::vector<uint8_t>& f, const Layout& l) {
          put(f, l.at.at("list:0:542:0") + 12, 0x7FFFFFFF);
        }},
       2},
  };
  for (const auto& [d, call] : cases) {
    std::vector<uint8_t> bad = good;
    d.apply(bad, layout);
    ASSERT_EQ(init(bad), KIQ_OK) << d.what;
    uint8_t out[4];
    List list(KiqParam_New(KiqLayout::kListInstance, 4));
    KIQ_Status st = call == 0   ? KiqCache_Get(kCartel, 0, args({Arg::i(11)}).get(), out, 4)
                    : call == 1 ? KiqCache_Get(kNumPorts, 0, args({Arg::s("dvs1")}).get(), out, 4)
                                : KiqCache_GetInstanceList(kVm, 0, args({}).get(), list.get());
    // A chain that loops back is cut by the request's own length: no match.
    KIQ_Status want = std::string(d.what) == "argument chain that loops" ? KIQ_BAD_ARGUMENT
                                                                         : KIQ_NO_RECORDED_CALLS;
    EXPECT_EQ(st, want) << d.what;
    KiqCache_Cleanup();
  }
}

TEST_F(KiqCacheTest, DiagnosticsFollowTheLogLevel) {
  testing::internal::CaptureStderr();
  // This message appears although init passes level -1: a refused file is reported at every level.
  EXPECT_EQ(init({1, 2, 3}), KIQ_DEFS_MISMATCH);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "KiqCache_Init():KIQ cache file got truncated-1\n");
  const std::string path = writeTemp(build(sampleFile()), "levels");
  uint8_t out[4];
  // Each text is followed by a newline, also one that ends in its own.
  const char* wrongKind =
      "KiqCache_Get():Arg 0 is type 1, expecting type 0\n\n"
      "KiqCache_Get():Node 545 failed validation checks for leaf node\n\n";
  // The level is given when the file is opened, so each round opens it anew. Messages add up with
  // the level: -1 prints nothing for a failed lookup, 0 prints the general line, and 1 puts the
  // detail before it.
  for (int32_t level : {-1, 0, 1}) {
    ASSERT_EQ(KiqCache_Init(path.c_str(), level), KIQ_OK);
    testing::internal::CaptureStderr();
    EXPECT_EQ(KiqCache_Get(5001, 9, args({}).get(), out, 4), KIQ_NOT_FOUND);
    EXPECT_EQ(KiqCache_Get(kCartel, 0, args({Arg::s("11")}).get(), out, 4), KIQ_WRONG_KIND);
    const std::string want =
        level >= 1   ? std::string("KiqCache_Get():Invalid node 5001\n\n") + wrongKind
        : level == 0 ? "KiqCache_Get():Node 545 failed validation checks for leaf node\n\n"
                     : "";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), want) << level;
    KiqCache_Cleanup();
  }
  // A one-line text gets its single newline; the growable list still fills.
  ASSERT_EQ(KiqCache_Init(path.c_str(), 1), KIQ_OK);
  // Room for two against three recorded instances. Unlike the fixed list in the earlier test this
  // one may grow, so the shortage is a message and not a failure.
  List two(KiqParam_NewWithData(KiqLayout::kListInstance, 2, 8));
  testing::internal::CaptureStderr();
  EXPECT_EQ(KiqCache_GetInstanceList(kVm, 0, args({}).get(), two.get()), KIQ_OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "KiqCache_GetInstanceList():List too small (2 vs 3)\n");
  EXPECT_EQ(KiqParam_Count(two.get()), 3u);
}

}  // namespace
