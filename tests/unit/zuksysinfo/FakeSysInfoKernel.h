// An in-process stand-in for the hypervisor kernel's system-information
// calls and filter calls, installed as the platform host by unit tests.
//
// It answers from a small set of virtual machines (node "vm" and the leaves
// below it), string instances of "portset", and the node checksums of the
// compiled tables, optionally under permuted kernel node ids.  Each call is
// logged; faults are injected per call number.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "platform/Platform.h"
#include "zuksysinfo/Kiq.h"
#include "zuksysinfo/KiqNodes.h"
#include "zuksysinfo/KiqParams.h"

namespace FakeKernel {

// Answers for one virtual machine. The id is the instance listed under node 542 and the key findVm
// matches, cartel is the value of node 545, and vcpus gives the instances 0 to vcpus-1 under node
// 546. With groupInfo false, node 543 answers KIQ_NOT_FOUND while the machine stays listed.
struct Vm {
  uint32_t id;
  int32_t cartel;
  uint32_t vcpus = 1;
  bool groupInfo = true;
};

// Copied into the call in place of an answer. The status has to be given, while error stays 0 for
// a call that reached the kernel and was refused there.
struct Fault {
  uint32_t status;
  int error = 0;
};

// One argument of a parameter block as the kernel reads it.
struct Arg {
  // Selects the meaningful member: value for an integer, text for a string. The text is held
  // without its terminating NUL.
  bool isInt;
  uint64_t value;
  std::string text;
};

class Kernel : public Platform::Host {
 public:
  // Module 7's types kChainFirst..kChainEnd-1 are structures of three fields
  // of the next type; kChainEnd is a scalar.
  static constexpr uint32_t kChainFirst = 100, kChainEnd = 116;

  std::vector<Vm> vms;
  std::vector<std::string> portsets;
  uint32_t ifaceChecksum = kKiqSyscallApiChecksum;
  // When false, the version call ends in KIQ_DEFS_MISMATCH even for the right digest, but the
  // version text is still written.
  bool defsMatch = true;
  bool silentVersion = false;  // answers the version call without writing its text
  std::string version = "Nov 30 2026 08:15:00";
  // kernelId[compiled id] when the kernel numbers its nodes differently.
  std::vector<uint32_t> kernelId;
  // Its checksum slot is skipped, not cleared, so the client's buffer keeps whatever it held
  // there.
  uint32_t unlistedNode = kKiqNone;      // a compiled node the kernel's checksum list leaves out
  // Looked up before the call is dispatched, so a fault replaces the whole answer, and it repeats
  // on each such call until the test erases it.
  std::map<uint32_t, Fault> faults;      // by call number
  // Applied after the checksum has matched, so an id mismatch wins over a fault. Module node 5001
  // is answered earlier and is not affected.
  std::map<uint32_t, Fault> nodeFaults;  // get calls, by compiled node
  // Runs last and only on a successful list, so it can overwrite the counts and offsets as well as
  // the entries.
  std::function<void(uint8_t* block, uint32_t size)> listTamper;  // rewrites a list answer
  // Applies to node 3 only, after its value has been written.
  std::function<void(std::vector<uint8_t>& out)> getTamper;       // rewrites a get answer
  std::function<void(uint8_t* record)> moduleRowTamper;           // rewrites a module node record
  // Instances the kernel claims on a "list too small" answer (0 = the real number).
  uint32_t claimedInstances = 0;
  // Each call is copied before it is answered, so output buffers here hold what the client sent.
  // Faulted calls are included.
  std::vector<Platform::HvCall> log;
  // The capacity offered by each list call that got as far as having its instances collected, so a
  // test can follow how a client grows its block after KIQ_LIST_TOO_SMALL.
  std::vector<uint32_t> listCapacities;

  int openDevice(const std::string&, int) override { return ENOENT; }
  void deviceRequest(const std::string&, Platform::DeviceCall& c) override {
    c.result = -1;
    c.error = ENOTTY;
  }

  // Logs, then applies a fault, then dispatches. A successful answer leaves c.status as it came
  // in, so the caller has to start it out as success.
  void hypervisorCall(Platform::HvCall& c) override {
    log.push_back(c);
    auto f = faults.find(c.call);
    if (f != faults.end()) {
      c.status = f->second.status;
      c.error = f->second.error;
      return;
    }
    switch (c.call) {
      case 0x400:
        ByteOrder::LE::put32(c.args[0].data.data(), 0, ifaceChecksum);
        return;
      case 0x4AE:
        answerVersion(c);
        return;
      case 0x4AA:
        answerGet(c);
        return;
      case 0x4AD:
        answerList(c);
        return;
      case 0x43e:
      case 0x43d:
        return;  // filter calls succeed unless a fault says otherwise
      case 0x4AF:
      case 0x4B0:
      case 0x4B1:
      case 0x4B2:
      case 0x4B3:
      case 0x4B4:
      case 0x4B5:
        answerModule(c);
        return;
      default:
        c.status = KIQ_NOT_IMPLEMENTED;
    }
  }

  // Filter calls seen, as {call, world, vnic, filter}.
  std::vector<std::vector<uint32_t>> filterCalls() const {
    // Rebuilt from the log on each use, so it keeps the call order and includes calls that a fault
    // made fail.
    std::vector<std::vector<uint32_t>> out;
    for (const auto& c : log) {
      if (c.call != 0x43e && c.call != 0x43d) continue;
      out.push_back({c.call, static_cast<uint32_t>(c.args[0].value),
                     static_cast<uint32_t>(c.args[1].value),
                     static_cast<uint32_t>(c.args[2].value)});
    }
    return out;
  }

  // Reads a 64-byte header with the entry count at 8, then 40-byte entries: kind at 0, integer at
  // 4, data offset at 28 and data length at 36. Offsets count from the start of the block.
  static std::vector<Arg> parseArgs(const std::vector<uint8_t>& block) {
    std::vector<Arg> args;
    if (block.size() < 64) return args;
    uint32_t count = ByteOrder::LE::get32(block.data(), 8);
    // The count is bounded by the block: a count of 3 in 144 bytes yields two arguments, since the
    // third entry would end at 184.
    for (uint32_t i = 0; i < count && 64 + 40 * (i + 1) <= block.size(); ++i) {
      const uint8_t* e = block.data() + 64 + 40 * i;
      if (ByteOrder::LE::get32(e, 0) == 0) {
        args.push_back({true, ByteOrder::LE::get64(e, 4), ""});
      } else {
        uint64_t off = ByteOrder::LE::get64(e, 28);
        uint32_t len = ByteOrder::LE::get32(e, 36);
        std::string text;
        // The length includes the terminating NUL, which len - 1 drops; testing len > 0 keeps that
        // from wrapping. An argument without usable data is still added with empty text, so the
        // argument count holds.
        if (off + len <= block.size() && len > 0)
          text.assign(reinterpret_cast<const char*>(block.data() + off), len - 1);
        args.push_back({false, 0, text});
      }
    }
    return args;
  }

 private:
  // One loadable module "netmod" (id 7): a root 5000 with the leaf 5001
  // "drops", whose type 3 is a structure of one field of type 1 (an
  // enumeration of two values).  Type 9 is an array of itself.
  void answerModule(Platform::HvCall& c) {
    // Cuts the text to the buffer and always terminates it: "dropReason" in 8 bytes becomes
    // "dropRea" and a NUL. An empty buffer means the client did not ask for the text.
    auto text = [](std::vector<uint8_t>& buf, const char* t) {
      if (buf.empty()) return;
      size_t n = std::min(std::strlen(t), buf.size() - 1);
      std::memcpy(buf.data(), t, n);
      buf[n] = 0;
    };
    auto u32 = [](Platform::HvWireArg& a, uint32_t v) {
      ByteOrder::LE::put32(a.data.data(), 0, v);
    };
    // Holds the module id only for calls that pass it first. 0x4B0 passes a name there, and 0x4B2
    // passes the node with the module second, so those two cases read their arguments themselves.
    const uint64_t module = c.args[0].value;
    switch (c.call) {
      case 0x4B0: {
        std::string name(c.args[0].data.begin(), c.args[0].data.end());
        // The 7 takes in the terminating NUL, so the client must send "netmod" with its terminator
        // and nothing after it.
        if (name != std::string("netmod", 7)) break;
        u32(c.args[1], 7);
        return;
      }
      case 0x4AF:
        if (module != 7) break;
        u32(c.args[1], 2);
        return;
      case 0x4B1:
        if (module != 7) break;
        u32(c.args[1], 5001);
        return;
      case 0x4B2: {
        const uint64_t node = c.args[0].value;
        if (c.args[1].value != 7 || (node != 5000 && node != 5001)) break;
        KiqNodeInfo row{};
        row.id = static_cast<uint32_t>(node);
        row.parent = node == 5001 ? 5000 : 900;
        // Node 5000 reports no first child although 5001 names it as parent, so only the parent
        // field ties the leaf to its root.
        row.nextSibling = row.firstChild = kKiqNone;
        row.leaf = node == 5001;
        row.moduleRoot = node == 5000;
        row.getSize = 4;
        row.getTypeId = node == 5001 ? 3 : kKiqNone;
        row.setInTypeId = row.setOutTypeId = kKiqNone;
        KiqNode_EncodeRecord(row, c.args[2].data.data());
        // Sees the encoded record before the name goes out through its own argument, so it can
        // damage any field of the row but not the name.
        if (moduleRowTamper) moduleRowTamper(c.args[2].data.data());
        text(c.args[3].data, node == 5001 ? "drops" : "netmod");
        return;
      }
      case 0x4B3: {
        const uint64_t type = c.args[1].value;
        uint8_t* info = c.args[2].data.data();
        if (module != 7) break;
        if (type == 3) {
          // Type information carries the kind at 0, the size at 4 and an enumeration flag in byte
          // 12. The word at 8 is the member count of a structure or enumeration, but the element
          // type id of an array.
          ByteOrder::LE::put32(info, 0, KIQ_KIND_STRUCT);
          ByteOrder::LE::put32(info, 4, 4);
          ByteOrder::LE::put32(info, 8, 1);
          text(c.args[3].data, "dropStats");
        } else if (type == 1) {
          ByteOrder::LE::put32(info, 0, KIQ_KIND_ENUM);
          ByteOrder::LE::put32(info, 4, 4);
          ByteOrder::LE::put32(info, 8, 2);
          info[12] = 1;
          text(c.args[3].data, "dropReason");
          text(c.args[5].data, "why a packet was dropped");
        } else if (type >= kChainFirst && type < kChainEnd) {
          // A chain of structures, each of three fields of the next type.
          ByteOrder::LE::put32(info, 0, KIQ_KIND_STRUCT);
          // Types 100 to 115 form 16 levels, so expanding the chain in full would reach 3^16 =
          // 43,046,721 leaves. The declared 12 bytes match field offsets 0, 4 and 8, not the
          // nested sizes.
          ByteOrder::LE::put32(info, 4, 12);
          ByteOrder::LE::put32(info, 8, 3);
          text(c.args[3].data, "link");
        } else if (type == kChainEnd) {
          ByteOrder::LE::put32(info, 0, KIQ_KIND_SCALAR);
          ByteOrder::LE::put32(info, 4, 4);
          text(c.args[3].data, "leaf");
        } else if (type == 9) {
          ByteOrder::LE::put32(info, 0, KIQ_KIND_ARRAY);
          // The element type is the array's own id, so a client that follows element types without
          // a limit or a record of visited types never finishes.
          ByteOrder::LE::put32(info, 8, 9);
          text(c.args[3].data, "loop");
        } else {
          break;
        }
        return;
      }
      case 0x4B4:
        // Index 0 gives value 10 "filtered" and index 1 gives 11 "overflow". A higher index is not
        // found.
        if (module != 7 || c.args[1].value != 1 || c.args[2].value > 1) break;
        u32(c.args[3], static_cast<uint32_t>(c.args[2].value) + 10);
        text(c.args[4].data, c.args[2].value == 0 ? "filtered" : "overflow");
        return;
      case 0x4B5:
        // For example, field 2 of type 100 has type 101 and offset 8. Field 3 falls through to the
        // check below and is not found.
        if (module == 7 && c.args[1].value >= kChainFirst && c.args[1].value < kChainEnd &&
            c.args[2].value < 3) {
          u32(c.args[3], static_cast<uint32_t>(c.args[1].value) + 1);
          u32(c.args[4], static_cast<uint32_t>(c.args[2].value) * 4);
          text(c.args[5].data, "next");
          return;
        }
        if (module != 7 || c.args[1].value != 3 || c.args[2].value != 0) break;
        u32(c.args[3], 1);
        u32(c.args[4], 0);
        text(c.args[5].data, "reason");
        return;
      default:
        break;
    }
    // Reached by every break above; the cases that answered have already returned.
    c.status = KIQ_NOT_FOUND;
  }

  // Inverts kernelId by search: with {0, 2, 1}, kernel id 2 is compiled id 1. An empty table means
  // both sides number alike, and an id not in the table gives kKiqNone.
  uint32_t compiledId(uint32_t kernel) const {
    if (kernelId.empty()) return kernel;
    for (uint32_t i = 0; i < kernelId.size(); ++i)
      if (kernelId[i] == kernel) return i;
    return kKiqNone;
  }

  // Wants exactly one integer argument, compared by its low 32 bits. Anything else finds no
  // machine, which the callers turn into KIQ_NOT_FOUND.
  const Vm* findVm(const std::vector<Arg>& args) const {
    if (args.size() != 1 || !args[0].isInt) return nullptr;
    for (const Vm& v : vms)
      if (v.id == static_cast<uint32_t>(args[0].value)) return &v;
    return nullptr;
  }

  // The checksum the client sent must be the node's: else the node ids of
  // client and kernel disagree.
  bool checksumMatches(const Platform::HvCall& c, uint32_t node) const {
    // The checksum travels as two arguments, the low half in args[3] and the high half in args[4].
    uint64_t sent = (c.args[4].value << 32) | (c.args[3].value & 0xFFFFFFFFu);
    return sent == KiqNode_Checksum(node);
  }

  void answerVersion(Platform::HvCall& c) {
    std::vector<uint8_t>& buf = c.args[1].data;
    std::string sent(c.args[0].data.begin(), c.args[0].data.end());
    if (!buf.empty() && !silentVersion) {
      size_t n = std::min(version.size(), buf.size() - 1);
      std::memcpy(buf.data(), version.data(), n);
      buf[n] = 0;
    }
    // Only the first 32 characters count, so a terminator sent after the digest does no harm.
    bool same = defsMatch && sent.substr(0, 32) == std::string(KIQ_DefsMD5Sum, 32);
    if (!same) c.status = KIQ_DEFS_MISMATCH;
  }

  void answerGet(Platform::HvCall& c) {
    std::vector<uint8_t>& out = c.args[7].data;
    // Must come before the translation and checksum test below, because 5001 belongs to a loaded
    // module and is not in the compiled numbering.
    if (c.args[0].value == 5001 && c.args[1].value == 7 && out.size() == 4) {
      // Adds the number of arguments received, so two arguments read back as 79 and a test can
      // tell that the parameter block arrived.
      ByteOrder::LE::put32(out.data(), 0,
                           77 + static_cast<uint32_t>(parseArgs(c.args[2].data).size()));
      return;
    }
    const uint32_t node = compiledId(static_cast<uint32_t>(c.args[0].value));
    if (node == kKiqNone || !checksumMatches(c, node)) {
      c.status = KIQ_IFACE_MISMATCH;
      return;
    }
    auto nf = nodeFaults.find(node);
    if (nf != nodeFaults.end()) {
      c.status = nf->second.status;
      c.error = nf->second.error;
      return;
    }
    const std::vector<Arg> args = parseArgs(c.args[2].data);
    const Vm* vm = nullptr;
    switch (node) {
      case 1: {
        // 2048 checksums of 8 bytes fill 16384 bytes, and the 4-byte node count follows them.
        if (out.size() < 16388) break;
        for (uint32_t i = 0; i < kiqMaxNodes; ++i) {
          // The slot is the kernel's id but the checksum is the compiled node's, which lets a
          // client recover the permutation. A non-empty kernelId therefore needs an entry for each
          // of the kiqMaxNodes nodes.
          uint32_t k = kernelId.empty() ? i : kernelId[i];
          if (k < 2048 && i != unlistedNode)
            ByteOrder::LE::put64(out.data(), k * 8, KiqNode_Checksum(i));
        }
        ByteOrder::LE::put32(out.data(), 16384, kiqMaxNodes);
        return;
      }
      case 543:
        vm = findVm(args);
        if (vm == nullptr || !vm->groupInfo || out.size() != 2308) break;
        std::memset(out.data(), 0x5A, out.size());
        return;
      case 545:
        vm = findVm(args);
        if (vm == nullptr || out.size() != 4) break;
        ByteOrder::LE::put32(out.data(), 0, static_cast<uint32_t>(vm->cartel));
        return;
      case 3: {  // uptime, also as a data buffer {capacity, length, data}
        // The data buffer form puts the value at 8 and its length, 8, at 4, so it needs 16 bytes.
        // The capacity at 0 stays as the client set it.
        const bool blob = c.args[6].value == 3;
        const size_t at = blob ? 8 : 0;
        if (out.size() < at + 8) break;
        ByteOrder::LE::put64(out.data(), at, 123456789);
        if (blob) ByteOrder::LE::put32(out.data(), 4, 8);
        if (getTamper) getTamper(out);
        return;
      }
      case 547:
        if (args.size() != 2 || out.size() != 4) break;
        // Makes the argument order visible: 4 and 2 read back as 42, swapped as 24.
        ByteOrder::LE::put32(out.data(), 0,
                             static_cast<uint32_t>(args[0].value * 10 + args[1].value));
        return;
      default:
        break;
    }
    c.status = KIQ_NOT_FOUND;
  }

  // Collects the instances first, then checks both capacities of the client's block before writing
  // any entry, so a refused list leaves the entries untouched.
  void answerList(Platform::HvCall& c) {
    const uint32_t node = compiledId(static_cast<uint32_t>(c.args[0].value));
    std::vector<uint8_t>& block = c.args[6].data;
    if (node == kKiqNone || !checksumMatches(c, node) || block.size() < 64) {
      c.status = KIQ_IFACE_MISMATCH;
      return;
    }
    const std::vector<Arg> args = parseArgs(c.args[2].data);
    std::vector<Arg> instances;
    if (node == 542) {
      for (const Vm& v : vms) instances.push_back({true, v.id, ""});
    } else if (node == 546) {
      const Vm* vm = findVm(args);
      if (vm == nullptr) {
        c.status = KIQ_NOT_FOUND;
        return;
      }
      for (uint32_t i = 0; i < vm->vcpus; ++i) instances.push_back({true, i, ""});
    } else if (node == 601) {
      for (const std::string& p : portsets) instances.push_back({false, 0, p});
    } else {
      c.status = KIQ_NOT_FOUND;
      return;
    }
    uint8_t* b = block.data();
    const uint32_t capacity = ByteOrder::LE::get32(b, 16);
    listCapacities.push_back(capacity);
    const uint32_t entries = ByteOrder::LE::get32(b, 20);
    const uint32_t inlineCap = ByteOrder::LE::get32(b, 28);
    // Reports only the number needed, at 12, so that the client can retry with a larger block. A
    // claimedInstances value misstates that number.
    if (instances.size() > capacity) {
      ByteOrder::LE::put32(
          b, 12, claimedInstances ? claimedInstances : static_cast<uint32_t>(instances.size()));
      c.status = KIQ_LIST_TOO_SMALL;
      return;
    }
    uint32_t used = 0;
    for (const Arg& a : instances)
      if (!a.isInt) used += static_cast<uint32_t>(a.text.size() + 1);
    // The sum is widened to 64 bits so that large header values cannot wrap past the size check.
    if (used > inlineCap || uint64_t{entries} + inlineCap > block.size()) {
      c.status = KIQ_INLINE_DATA_FULL;
      return;
    }
    // Strings are packed one after another from the inline area's offset, each with its NUL, so
    // "ab" moves next by 3.
    uint32_t next = entries;
    for (size_t i = 0; i < instances.size(); ++i) {
      uint8_t* e = b + 64 + 40 * i;
      std::memset(e, 0, 40);
      if (instances[i].isInt) {
        ByteOrder::LE::put64(e, 4, instances[i].value);
        continue;
      }
      const uint32_t len = static_cast<uint32_t>(instances[i].text.size() + 1);
      ByteOrder::LE::put32(e, 0, 1);
      ByteOrder::LE::put64(e, 12, ByteOrder::LE::get64(b, 40));  // the block's own address
      ByteOrder::LE::put64(e, 28, next);
      ByteOrder::LE::put32(e, 36, len);
      std::memcpy(b + next, instances[i].text.c_str(), len);
      next += len;
    }
    // The count at 8 is the one parseArgs reads, so a filled block can be parsed like a parameter
    // block. The word at 24 is the inline bytes used and the offset at 32 the first free one.
    ByteOrder::LE::put32(b, 8, static_cast<uint32_t>(instances.size()));
    ByteOrder::LE::put32(b, 12, static_cast<uint32_t>(instances.size()));
    ByteOrder::LE::put32(b, 24, used);
    if (inlineCap != 0) ByteOrder::LE::put64(b, 32, next);
    if (listTamper) listTamper(b, static_cast<uint32_t>(block.size()));
  }
};

// Installs a kernel for the life of a test and resets the client's state.
class Installed {
 public:
  // Resets before installing, so nothing the client remembered from an earlier test carries over.
  // The kernel is installed by address and must outlive this object.
  explicit Installed(Kernel& k) {
    Kiq_ResetProcessState();
    Platform::installHost(&k);
  }
  // Removes the kernel before the reset, so the client is left with neither the host nor state
  // learned from it.
  ~Installed() {
    Platform::installHost(nullptr);
    Kiq_ResetProcessState();
  }
};

}  // namespace FakeKernel
