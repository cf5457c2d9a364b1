/*
 * Runs the client's calls against a fake kernel and checks both the answers and the requests that
 * were sent. Each test fills in a Kernel with virtual machines, portsets, faults or tampering, and
 * an Installed object directs the calls to it. The kernel notes the calls in log and the size of
 * each offered list in listCapacities, which shows whether a bad request was stopped early and how
 * a list grew. The later tests cover the version check, the remapping of node ids that follows
 * from it, and the node and type queries.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <set>
#include <string>

#include "FakeSysInfoKernel.h"
#include "zuksysinfo/Kiq.h"
#include "zuksysinfo/KiqNodes.h"

namespace {

using FakeKernel::Installed;
using FakeKernel::Kernel;

// The cache tests define a type of the same name. Both sit in unnamed namespaces, so they do not
// clash when linked into one program.
struct ListDeleter {
  void operator()(KiqParamList* h) const { KiqParam_Destroy(h); }
};
using List = std::unique_ptr<KiqParamList, ListDeleter>;

// Ids from the compiled node table. 543 to 546 are the children of vm, and 547 is read with a VM
// and a vcpu as arguments.
constexpr uint32_t kVm = 542, kGroupInfo = 543, kCartel = 545, kVcpu = 546, kVcpuState = 547;
constexpr uint32_t kPortset = 601;

// Ids run upwards from 1000, so the instance at position i must be 1000 + i and a test can check
// the last one without keeping the list.
std::vector<FakeKernel::Vm> manyVms(uint32_t n) {
  std::vector<FakeKernel::Vm> vms;
  for (uint32_t i = 0; i < n; ++i) vms.push_back({1000 + i, static_cast<int32_t>(70000 + i)});
  return vms;
}

// The temporary list lives to the end of the calling expression, which covers the call it is
// passed to.
List vmParams(int64_t id) {
  List p(KiqParam_New(KiqLayout::kListInstance, 1));
  KiqParam_AddInt(p.get(), id);
  return p;
}

TEST(KiqCallsTest, ListsVirtualMachinesAndReadsTheirLeaves) {
  Kernel k;
  k.vms = {{11, 500}, {12, 501}, {13, 502}};
  Installed in(k);
  KiqParamHandle raw = nullptr;
  ASSERT_EQ(Kiq_GetInstanceList(kVm, nullptr, &raw), KIQ_OK);
  List vms(raw);
  ASSERT_EQ(KiqParam_Count(vms.get()), 3u);
  uint32_t id = 0;
  EXPECT_EQ(KiqParam_GetRawU32(vms.get(), 2, &id), KIQ_OK);
  EXPECT_EQ(id, 13u);
  uint8_t cartel[4] = {};
  EXPECT_EQ(Kiq_Get(kCartel, vmParams(13).get(), cartel, 4), KIQ_OK);
  EXPECT_EQ(ByteOrder::LE::get32(cartel, 0), 502u);
  // The integer instances of "vm" need no inline data area, so the first
  // list has the default capacity.
  EXPECT_EQ(k.listCapacities, std::vector<uint32_t>{16});
  std::vector<uint8_t> group(2308);
  // The buffer has the right size for this node, so the status can be put down to VM 99, which the
  // kernel does not have.
  EXPECT_EQ(Kiq_Get(kGroupInfo, vmParams(99).get(), group.data(), 2308), KIQ_NOT_FOUND);
  EXPECT_EQ(Kiq_Get(kCartel, nullptr, nullptr, 4), KIQ_BAD_ARGUMENT);
  EXPECT_EQ(Kiq_GetInstanceList(kVm, nullptr, nullptr), KIQ_BAD_ARGUMENT);
}

// A set of a value needs the value and the buffer the kernel answers into;
// without either nothing is sent.
TEST(KiqCallsTest, SetValueNeedsItsValueAndOutputBuffer) {
  Kernel k;
  k.vms = {{11, 500}};
  Installed in(k);
  uint64_t value = 7;
  uint8_t out[8] = {};
  struct Case {
    const char* what;
    const uint64_t* value;
    void* out;
    uint32_t outLen;
    KIQ_Status want;
  } cases[] = {
      {"no output buffer", &value, nullptr, 0, KIQ_BAD_ARGUMENT},
      {"no output buffer of a length", &value, nullptr, 8, KIQ_BAD_ARGUMENT},
      {"no value", nullptr, out, 8, KIQ_BAD_ARGUMENT},
      // The stand-in kernel knows no set, so a call that reaches it gets its refusal.
      {"both given", &value, out, 8, KIQ_NOT_IMPLEMENTED},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that the count below belongs to this call alone.
    k.log.clear();
    EXPECT_EQ(Kiq_SetValue(kCartel, vmParams(11).get(), c.value, 8, c.out, c.outLen), c.want)
        << c.what;
    // A bad argument must be caught before anything is sent, so the log stays empty. The accepted
    // request shows up as one call.
    EXPECT_EQ(k.log.size(), c.want == KIQ_BAD_ARGUMENT ? 0u : 1u) << c.what;
  }
}

TEST(KiqCallsTest, DataBuffersKeepTheirCapacity) {
  Kernel k;
  Installed in(k);
  // The size of 24 checked below is the 16 bytes asked for plus a header of two 32-bit words, the
  // size and the length in use.
  KiqBlob* blob = KiqBlob_New(16, nullptr, 0);
  ASSERT_EQ(Kiq_GetBlob(3, nullptr, blob), KIQ_OK);
  EXPECT_EQ(KiqBlob_Length(blob), 8u);
  EXPECT_EQ(ByteOrder::LE::get64(KiqBlob_Data(blob), 0), 123456789u);
  // A kernel that rewrites the buffer's header cannot make it larger.
  k.getTamper = [](std::vector<uint8_t>& out) {
    ByteOrder::LE::put32(out.data(), 0, 0x10000);
    ByteOrder::LE::put32(out.data(), 4, 0x8000);
  };
  EXPECT_EQ(Kiq_GetBlob(3, nullptr, blob), KIQ_BAD_ARGUMENT);
  // After the refused answer the size is back at the real one and the length is zero, so the false
  // length of 0x8000 cannot lead a reader past the end.
  EXPECT_EQ(KiqBlob_Size(blob), 24u);
  EXPECT_EQ(KiqBlob_Length(blob), 0u);
  KiqBlob_Free(blob);
}

TEST(KiqCallsTest, ListGrowsUntilTheKernelsAnswerFits) {
  struct Case {
    uint32_t vms;
    // The first try offers 16 places. The second takes the count the kernel reported and adds the
    // larger of five and a twentieth: 50 gives 55, 120 gives 126 and 2000 gives 2100. The spare
    // places allow for instances that appear between the two calls.
    std::vector<uint32_t> capacities;
  } cases[] = {{0, {16}}, {16, {16}}, {50, {16, 55}}, {120, {16, 126}}, {2000, {16, 2100}}};
  for (const Case& c : cases) {
    Kernel k;
    k.vms = manyVms(c.vms);
    Installed in(k);
    KiqParamHandle raw = nullptr;
    ASSERT_EQ(Kiq_GetInstanceList(kVm, nullptr, &raw), KIQ_OK) << c.vms;
    List vms(raw);
    EXPECT_EQ(KiqParam_Count(vms.get()), c.vms);
    EXPECT_EQ(k.listCapacities, c.capacities) << c.vms;
    int64_t last = 0;
    if (c.vms > 0) {
      EXPECT_EQ(KiqParam_GetInt64(vms.get(), c.vms - 1, &last), KIQ_OK);
      // Checks the far end of the list, which would be wrong if the grown list had kept just the
      // part that fitted at first.
      EXPECT_EQ(last, 1000 + c.vms - 1);
    }
  }
}

TEST(KiqCallsTest, ListGrowthStopsAtItsBound) {
  Kernel k;
  k.vms = manyVms(20);
  // A kernel that always claims more instances than fit in 3 MiB.
  k.claimedInstances = 100000;
  Installed in(k);
  KiqParamHandle raw = nullptr;
  EXPECT_EQ(Kiq_GetInstanceList(kVm, nullptr, &raw), KIQ_LIMIT_EXCEEDED);
  EXPECT_EQ(raw, nullptr);
  // One that keeps claiming the same too-small number ends as well.
  Kernel k2;
  k2.vms = manyVms(20);
  // Twenty instances never fit in the 17 places that a claim of 12 leads to (12 plus 5 spare). The
  // client has to give up when the claim does not change, or it would ask for ever.
  k2.claimedInstances = 12;
  Installed in2(k2);
  EXPECT_EQ(Kiq_GetInstanceList(kVm, nullptr, &raw), KIQ_LIMIT_EXCEEDED);
  EXPECT_EQ(k2.listCapacities, (std::vector<uint32_t>{16, 17}));
}

TEST(KiqCallsTest, StringInstancesGrowTheirDataArea) {
  Kernel k;
  // With their nulls the names take 9, 201 and 13 bytes, 223 in all. One name is longer than 128
  // bytes, which is fine because the area is shared by the whole list.
  k.portsets = {"vSwitch0", std::string(200, 'p'), "dvs-backbone"};
  Installed in(k);
  KiqParamHandle raw = nullptr;
  ASSERT_EQ(Kiq_GetInstanceList(kPortset, nullptr, &raw), KIQ_OK);
  List list(raw);
  ASSERT_EQ(KiqParam_Count(list.get()), 3u);
  const char* s = nullptr;
  EXPECT_EQ(KiqParam_GetString(list.get(), 1, &s), KIQ_OK);
  EXPECT_EQ(std::string(s), std::string(200, 'p'));
  EXPECT_EQ(KiqParam_GetString(list.get(), 2, &s), KIQ_OK);
  EXPECT_STREQ(s, "dvs-backbone");
  EXPECT_EQ(k.listCapacities.size(), 1u);  // 10 x 128 bytes were enough

  Kernel big;
  big.portsets.assign(10, std::string(300, 'q'));  // 3010 bytes of names
  // Takes over from the first kernel, so the capacities below count the requests of this list
  // alone.
  Installed in2(big);
  ASSERT_EQ(Kiq_GetInstanceList(kPortset, nullptr, &raw), KIQ_OK);
  List list2(raw);
  EXPECT_EQ(KiqParam_Count(list2.get()), 10u);
  // The 3010 bytes exceed 10 x 128 = 1280 and 10 x 256 = 2560, and fit in 10 x 512 = 5120.
  EXPECT_EQ(big.listCapacities.size(), 3u);  // 128, 256, then 512 bytes per instance
}

TEST(KiqCallsTest, MalformedListAnswersAreRefused) {
  using LE = FakeKernel::Kernel;
  // The offsets follow the list block: a header of 64 bytes with the count at 8 and the capacity
  // at 16, then entries of 40 bytes, which puts the second at 104. Within an entry the kind is at
  // 0, a pointer at 12, the data offset at 28 and the data length at 36. Each row spoils one of
  // these in an otherwise good answer.
  struct Case {
    const char* what;
    std::function<void(uint8_t*, uint32_t)> tamper;
  } cases[] = {
      {"count above capacity", [](uint8_t* b, uint32_t) { ByteOrder::LE::put32(b, 8, 5000); }},
      {"capacity rewritten", [](uint8_t* b, uint32_t) { ByteOrder::LE::put32(b, 16, 100000); }},
      {"data offset outside the block",
       [](uint8_t* b, uint32_t size) { ByteOrder::LE::put64(b + 64, 28, size + 100); }},
      {"data length past the next free byte",
       [](uint8_t* b, uint32_t) { ByteOrder::LE::put32(b + 64, 36, 4000); }},
      {"data pointing elsewhere",
       [](uint8_t* b, uint32_t) { ByteOrder::LE::put64(b + 64, 12, 0x1000); }},
      {"unknown entry kind", [](uint8_t* b, uint32_t) { ByteOrder::LE::put32(b + 64, 0, 7); }},
      {"two entries sharing their data",
       [](uint8_t* b, uint32_t) {
         // The second entry points into the first one's text, lengths unchanged.
         ByteOrder::LE::put64(b + 104, 28, ByteOrder::LE::get64(b + 64, 28));
       }},
  };
  for (const Case& c : cases) {
    Kernel k;
    k.portsets = {"a", "bb"};
    k.listTamper = c.tamper;
    Installed in(k);
    KiqParamHandle raw = nullptr;
    // One bad field refuses the whole list. The handle stays null, so the caller has nothing to
    // destroy.
    EXPECT_EQ(Kiq_GetInstanceList(kPortset, nullptr, &raw), KIQ_BAD_ARGUMENT) << c.what;
    EXPECT_EQ(raw, nullptr);
  }
  (void)sizeof(LE);
}

TEST(KiqCallsTest, InstanceWalkReadsTheLeafForEveryTuple) {
  Kernel k;
  // The third number is how many vcpus the VM has. VM 2 has none and adds no tuples, so the walk
  // yields 2 + 0 + 3 = 5.
  k.vms = {{1, 10, 2}, {2, 20, 0}, {3, 30, 3}};
  Installed in(k);
  // The walk lists the VMs first and then the vcpus of each one, so every tuple holds two
  // arguments, the VM and then the vcpu.
  const uint32_t path[] = {kVm, kVcpu};
  KiqParamHandle* params = nullptr;
  uint8_t* data = nullptr;
  KIQ_Status* statuses = nullptr;
  uint32_t count = 0;
  // The three arrays run in parallel: entry i of params and statuses belongs to the four bytes at
  // data + i * 4. Each tuple has a status of its own, so success of the walk does not vouch for
  // each single read.
  ASSERT_EQ(Kiq_GetAllInstances(2, path, nullptr, 0, kVcpuState, &params, &data, &statuses, &count),
            KIQ_OK);
  ASSERT_EQ(count, 5u);
  const uint32_t expected[] = {10, 11, 30, 31, 32};  // vm x 10 + vcpu
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(statuses[i], KIQ_OK);
    EXPECT_EQ(ByteOrder::LE::get32(data, i * 4), expected[i]);
    EXPECT_EQ(KiqParam_Count(params[i]), 2u);
  }
  // The arrays go back together, with the count that came with them.
  Kiq_FreeAllInstances(params, data, statuses, count);
  EXPECT_EQ(Kiq_GetAllInstances(0, path, nullptr, 0, kVcpuState, &params, &data, &statuses, &count),
            KIQ_BAD_ARGUMENT);
  // Without VMs the walk still succeeds. Callers learn from the count, not from the status, that
  // there is nothing to read.
  k.vms.clear();
  ASSERT_EQ(Kiq_GetAllInstances(2, path, nullptr, 0, kVcpuState, &params, &data, &statuses, &count),
            KIQ_OK);
  EXPECT_EQ(count, 0u);
}

TEST(KiqVersionTest, MatchingDefinitionsGiveTheKernelsVersion) {
  Kernel k;
  k.version = "Nov 30 2026 08:15:00";
  Installed in(k);
  char buf[21];
  const char* ours = nullptr;
  EXPECT_EQ(Kiq_CheckVersion(buf, sizeof buf, &ours), KIQ_OK);
  EXPECT_STREQ(buf, "Nov 30 2026 08:15:00");
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(std::strlen(ours), 20u);
  EXPECT_FALSE(KiqRemap_Active());
  // The interface check is done once.
  k.ifaceChecksum = 1;
  EXPECT_EQ(Kiq_CheckSyscallInterface(true, nullptr, 0), 1);
}

TEST(KiqVersionTest, ShortAndEmptyBuffersStayInBounds) {
  Kernel k;
  k.version = "a rather long kernel version text";
  Installed in(k);
  char buf[8];
  // The call gets buf + 1, which leaves a marked byte in front of the buffer and others behind it,
  // so a write on either side would show.
  std::memset(buf, '#', sizeof buf);
  const char* ours = nullptr;
  EXPECT_EQ(Kiq_CheckVersion(buf + 1, 4, &ours), KIQ_OK);
  // Four bytes hold three characters and the null. buf[5] is the first byte past them and must
  // keep its mark.
  EXPECT_STREQ(buf + 1, "a r");
  EXPECT_EQ(buf[5], '#');
  std::memset(buf, '#', sizeof buf);
  // With length zero there is no room even for the null, so nothing at all may be written.
  EXPECT_EQ(Kiq_CheckVersion(buf + 1, 0, &ours), KIQ_OK);
  for (char c : buf) EXPECT_EQ(c, '#');
  EXPECT_EQ(Kiq_CheckVersion(nullptr, 4, &ours), KIQ_BAD_ARGUMENT);
  EXPECT_EQ(Kiq_CheckVersion(buf, 4, nullptr), KIQ_BAD_ARGUMENT);
}

TEST(KiqVersionTest, DifferentDefinitionsRemapNodeIds) {
  Kernel k;
  k.vms = {{7, 4242}};
  k.defsMatch = false;
  // The kernel numbers its nodes differently: a permutation of the ids.
  k.kernelId.resize(kiqMaxNodes);
  std::iota(k.kernelId.begin(), k.kernelId.end(), 0u);
  // Swapping pairs keeps the table a permutation, so each kernel id still belongs to exactly one
  // node. Compiled node 542 becomes 1500 in the kernel and the other way round.
  std::swap(k.kernelId[542], k.kernelId[1500]);
  std::swap(k.kernelId[545], k.kernelId[7]);
  std::swap(k.kernelId[543], k.kernelId[1942]);
  std::swap(k.kernelId[600], k.kernelId[601]);
  // Node 600 is left out of the kernel's list of checksums, so the client cannot find its new id
  // and has to fall back on the old one.
  k.unlistedNode = 600;
  Installed in(k);
  uint8_t cartel[4] = {};
  // Before the check, the compiled ids reach the wrong nodes.
  EXPECT_EQ(Kiq_Get(kCartel, vmParams(7).get(), cartel, 4), KIQ_IFACE_MISMATCH);
  char buf[21];
  const char* ours = nullptr;
  // The mismatch is still reported although remapping has made the calls usable, so a caller need
  // not treat this status as the end.
  EXPECT_EQ(Kiq_CheckVersion(buf, sizeof buf, &ours), KIQ_DEFS_MISMATCH);
  EXPECT_TRUE(KiqRemap_Active());
  EXPECT_EQ(KiqRemap_Node(kVm), 1500u);
  // Module nodes, numbered from 5000, are not part of the compiled table and pass through
  // unchanged.
  EXPECT_EQ(KiqRemap_Node(5000), 5000u);
  EXPECT_EQ(KiqRemap_Node(601), 600u);
  EXPECT_EQ(KiqRemap_Node(600), 600u);  // not listed by the kernel: kept
  KiqParamHandle raw = nullptr;
  ASSERT_EQ(Kiq_GetInstanceList(kVm, nullptr, &raw), KIQ_OK);
  List vms(raw);
  EXPECT_EQ(KiqParam_Count(vms.get()), 1u);
  EXPECT_EQ(Kiq_Get(kCartel, vmParams(7).get(), cartel, 4), KIQ_OK);
  EXPECT_EQ(ByteOrder::LE::get32(cartel, 0), 4242u);
  std::vector<uint8_t> group(2308);
  EXPECT_EQ(Kiq_Get(kGroupInfo, vmParams(7).get(), group.data(), 2308), KIQ_OK);
}

TEST(KiqVersionTest, AKernelWithoutAVersionTextLeavesUnknown) {
  Kernel k;
  // Withholds the version text. The check must still finish, report the mismatch and leave a
  // printable text in the buffer.
  k.silentVersion = true;
  k.defsMatch = false;
  Installed in(k);
  char buf[21];
  const char* ours = nullptr;
  EXPECT_EQ(Kiq_CheckVersion(buf, sizeof buf, &ours), KIQ_DEFS_MISMATCH);
  EXPECT_STREQ(buf, "_Unknown_");
}

TEST(KiqVersionTest, ABrokenChecksumListLeavesRemappingOff) {
  Kernel k;
  k.defsMatch = false;
  // Node 1 holds the kernel's checksums, as an array of hashes and a count. When it cannot be read
  // there is nothing to match the compiled nodes with, and their ids go out as they are.
  k.nodeFaults[1] = {KIQ_NOT_FOUND};
  Installed in(k);
  char buf[21];
  const char* ours = nullptr;
  EXPECT_EQ(Kiq_CheckVersion(buf, sizeof buf, &ours), KIQ_DEFS_MISMATCH);
  EXPECT_FALSE(KiqRemap_Active());
}

TEST(KiqVersionDeathTest, AMismatchedSystemCallInterfaceEndsTheProcess) {
  // In this style the child process runs the test anew from its start, which is less fragile than
  // a plain fork if there are other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Kernel k;
  k.ifaceChecksum = 0x1234;
  Installed in(k);
  char buf[21];
  const char* ours = nullptr;
  // The statement runs in the child, so the parent goes on and has not yet done the check itself.
  // The text is a regular expression, hence the escaped brackets and dot.
  EXPECT_EXIT(Kiq_CheckVersion(buf, sizeof buf, &ours), ::testing::ExitedWithCode(255),
              "Error during version check: The system call API checksum does not match "
              "\\(0x1234 \\[kernel\\] != 0x94befc51 \\[user\\]\\)\\.");
  Kernel denied;
  // A fault is the result of the call and an errno value. A result of 0xFFFFFFFF makes the message
  // use the text of errno, while the status 0xBAD0007 further down is printed as a number.
  denied.faults[0x400] = {0xFFFFFFFF, EPERM};
  Installed in2(denied);
  char msg[128];
  EXPECT_EQ(Kiq_CheckSyscallInterface(false, msg, sizeof msg), 0);
  EXPECT_STREQ(msg,
               "Failed to get zukernel version: Operation not permitted (running as non-root?)");
  denied.faults[0x400] = {0xBAD0007, 0};
  EXPECT_EQ(Kiq_CheckSyscallInterface(false, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Failed to get zukernel version: 0xbad0007");
}

TEST(KiqNodeTest, CompiledTableShapeAndNavigation) {
  // The caller owns the returned text and gives it back with kiqFreeFunc.
  char* path = KiqNode_PathName(kCartel, 0);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "KIQ_NODE_vm_guxCartelID");
  kiqFreeFunc(path);
  const KiqNodeInfo* row = nullptr;
  // The compiled ids end at 1942 and module ids start at 5000. These two values are the first and
  // the last of the gap between them.
  EXPECT_EQ(KiqNode_Get(1943, 0, &row), KIQ_BAD_ARGUMENT);
  EXPECT_EQ(KiqNode_Get(4999, 0, &row), KIQ_BAD_ARGUMENT);
  EXPECT_EQ(KiqNode_Index(5000), 0u);
  ASSERT_EQ(KiqNode_Get(kVm, 0, &row), KIQ_OK);
  EXPECT_TRUE(row->instance && row->intArgs);
  const KiqNodeInfo* child = nullptr;
  ASSERT_EQ(KiqNode_FindChild(row, 0, "guxCartelID", &child), KIQ_OK);
  EXPECT_EQ(child->id, kCartel);
  EXPECT_EQ(child->getSize, 4u);
  EXPECT_EQ(KiqNode_FindChild(row, 0, "nothing", &child), KIQ_NOT_FOUND);
  uint32_t ids[8];
  uint32_t n = 0;
  EXPECT_EQ(KiqNode_GetChildren(kVm, 0, ids, 8, &n), KIQ_OK);
  EXPECT_EQ(std::vector<uint32_t>(ids, ids + n), (std::vector<uint32_t>{543, 544, 545, 546}));
  // Asking a leaf for children is an error, while node 5, which has none, gives success and a
  // count of zero.
  EXPECT_EQ(KiqNode_GetChildren(kCartel, 0, ids, 8, &n), KIQ_BAD_ARGUMENT);
  EXPECT_EQ(KiqNode_GetChildren(5, 0, ids, 8, &n), KIQ_OK);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(KiqNode_ChildCount(0, 0), 5u);
  const KiqTypeDef* type = nullptr;
  EXPECT_EQ(KiqNode_GetDataType(1, 0, 0, &type), KIQ_OK);
  ASSERT_NE(type, nullptr);
  // The array of 64-bit checksums fills the first 16384 bytes, room for 2048 of them, and a
  // four-byte count follows at that offset.
  EXPECT_EQ(type->size, 16388u);
  ASSERT_EQ(type->memberCount, 2u);
  EXPECT_STREQ(type->fields[1].name, "count");
  EXPECT_EQ(type->fields[1].offset, 16384u);
  // Checksums are distinct, so a kernel's list of them identifies every node.
  std::set<uint64_t> sums;
  for (uint32_t i = 0; i < kiqMaxNodes; ++i) sums.insert(KiqNode_Checksum(i));
  EXPECT_EQ(sums.size(), kiqMaxNodes);
  EXPECT_EQ(std::strlen(KIQ_DefsMD5Sum), 32u);
}

TEST(KiqNodeTest, ModuleNodesAndTypesComeFromTheKernel) {
  Kernel k;
  Installed in(k);
  const KiqNodeInfo* row = nullptr;
  ASSERT_EQ(KiqNode_Get(5001, 7, &row), KIQ_OK);
  EXPECT_STREQ(row->name, "drops");
  EXPECT_TRUE(row->leaf);
  KiqNode_Release(row);
  char* path = KiqNode_PathName(5001, 7);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "KIQ_MODULE_NODE_drops");
  kiqFreeFunc(path);
  uint32_t ids[4];
  uint32_t n = 0;
  EXPECT_EQ(KiqNode_GetChildren(5000, 7, ids, 4, &n), KIQ_OK);
  EXPECT_EQ(std::vector<uint32_t>(ids, ids + n), std::vector<uint32_t>{5001});
  EXPECT_EQ(KiqNode_ModuleNodeCount(7), 2u);
  EXPECT_TRUE(KiqNode_IsValid(5001, 7));
  EXPECT_FALSE(KiqNode_IsValid(5002, 7));
  EXPECT_EQ(KiqNode_Get(5001, 8, &row), KIQ_NOT_FOUND);
  // A fetched row is released whatever id the kernel wrote into it.
  k.moduleRowTamper = [](uint8_t* record) { ByteOrder::LE::put32(record, 0, 3); };
  ASSERT_EQ(KiqNode_Get(5001, 7, &row), KIQ_OK);
  // Id 3 lies in the range of the compiled table. A release that went by the id would take this
  // fetched row for one of the table's own.
  EXPECT_EQ(row->id, 3u);
  KiqNode_Release(row);
  EXPECT_EQ(KiqNode_Get(kVm, 0, &row), KIQ_OK);
  KiqNode_Release(row);  // a compiled row stays
  EXPECT_STREQ(kiqNodesLookupTab()[kVm].name, "vm");
  k.moduleRowTamper = nullptr;

  // The type arrives as a tree: dropStats has one field, whose type is an enumeration with its own
  // values. One KiqType_Free of the root ends the use of all of it, so reason must not be used
  // afterwards.
  const KiqTypeDef* type = nullptr;
  ASSERT_EQ(KiqNode_GetDataType(5001, 7, 0, &type), KIQ_OK);
  ASSERT_NE(type, nullptr);
  EXPECT_STREQ(type->name, "dropStats");
  ASSERT_EQ(type->memberCount, 1u);
  EXPECT_STREQ(type->fields[0].name, "reason");
  const KiqTypeDef* reason = type->fields[0].type;
  ASSERT_NE(reason, nullptr);
  EXPECT_STREQ(reason->description, "why a packet was dropped");
  ASSERT_EQ(reason->memberCount, 2u);
  EXPECT_STREQ(reason->values[1].name, "overflow");
  EXPECT_EQ(reason->values[1].value, 11u);
  // A description is optional and is null when there is none, so it has to be tested before it is
  // printed.
  EXPECT_EQ(reason->values[1].description, nullptr);
  KiqType_Free(type);
  // A type that contains itself is cut off, not followed for ever.
  EXPECT_EQ(KiqType_Fetch(7, 9, &type), KIQ_LIMIT_EXCEEDED);
  EXPECT_EQ(KiqType_Fetch(7, 4, &type), KIQ_NOT_FOUND);
  // Sixteen levels of three fields each stay within the depth but would
  // take 3^15 calls: the fetch gives up once it has made its share of them.
  const size_t callsBefore = k.log.size();
  EXPECT_EQ(KiqType_Fetch(7, Kernel::kChainFirst, &type), KIQ_LIMIT_EXCEEDED);
  EXPECT_LE(k.log.size() - callsBefore, 16384u);
  // A short chain is fetched whole: 3^4 leaves under four levels.
  ASSERT_EQ(KiqType_Fetch(7, Kernel::kChainEnd - 4, &type), KIQ_OK);
  EXPECT_EQ(type->fields[2].type->fields[2].type->fields[2].type->fields[2].type->kind,
            static_cast<uint32_t>(KIQ_KIND_SCALAR));
  KiqType_Free(type);

  // A module node's arguments start with the module's name, which the call
  // turns into the module id.
  List params(KiqParam_New(KiqLayout::kListInstance, 2));
  KiqParam_AddString(params.get(), "netmod");
  KiqParam_AddInt(params.get(), 4);
  uint8_t out[4];
  ASSERT_EQ(Kiq_Get(5001, params.get(), out, 4), KIQ_OK);
  EXPECT_EQ(ByteOrder::LE::get32(out, 0), 78u);  // one argument left
  // Without a known module name there is no module id to call with. An unknown name and a missing
  // one give different statuses.
  List unknown(KiqParam_New(KiqLayout::kListInstance, 1));
  KiqParam_AddString(unknown.get(), "nomod");
  EXPECT_EQ(Kiq_Get(5001, unknown.get(), out, 4), KIQ_NOT_FOUND);
  List none(KiqParam_New(KiqLayout::kListInstance, 1));
  EXPECT_EQ(Kiq_Get(5001, none.get(), out, 4), KIQ_INDEX_BEYOND_COUNT);
}

}  // namespace
