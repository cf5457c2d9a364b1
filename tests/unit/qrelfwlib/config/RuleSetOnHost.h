// A ruleset file driven as the daemon drives it, on the in-process kernel
// model: loaded with its "_update" companion, evaluated for one vNIC,
// updated and saved.  What the vNIC's rules match is read back from the
// kernel, and set beside a restart: the files saved now, loaded and
// evaluated on a kernel of their own.
#pragma once

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "../kernel/KernelTest.h"
#include "StringConcatWarning.h"
#include "config/QrelFWProtoBufAddrSet.h"
#include "config/QrelFWProtoBufRuleSet.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "model/AddressText.h"
#include "model/RuleDescription.h"
#include "qrelfw/FWLib.h"
#include "support/QrelFWException.h"

namespace QrelFirewall::RuleSetOnHost {

// One VM with one vNIC and its firewall filter.
inline constexpr const char* kHost = R"({"vms": [{"worldId": 7,
  "uuid": "00112233-4455-6677-8899-aabbccddeeff",
  "vnics": [{"index": 1, "filters": [{"agent": "ostrel-sfw"}]}]}]})";

// A side as a rule matches it: "any", one address, or the set it names with
// the set's members.  Named: "src1.1 { ip 10.0.0.1 ip 10.0.0.2 }", in the
// kernel's order; else only the members, sorted: "{ ip 10.0.0.1 ip 10.0.0.2 }".
inline std::string sideText(const Sim::SimFirewall& firewall, const nlohmann::json& rule,
                            const char* key, bool named) {
  if (!rule.contains(key)) return "any";
  const std::string text = rule[key].get<std::string>();
  if (text.rfind("addrset ", 0) != 0) return named ? text : "{ " + text + " }";
  const std::string name = text.substr(8);
  const Sim::SimAddrSet* set = nullptr;
  for (const Sim::SimAddrSet& s : firewall.addrSets)
    if (s.name == name) set = &s;
  if (set == nullptr) return name + " missing";
  std::vector<std::string> members;
  for (const Sim::SimAddress& a : set->addresses) members.push_back(Sim::addressToText(a.record));
  if (!named) {
    // A composite holds each member's addresses: one in two members is there twice.
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
  }
  std::string side = named ? name + " {" : "{";
  for (const std::string& member : members) side += " " + member;
  return side + " }";
}

// Every rule of the vNIC's named rulesets, a line each, sorted:
// "rs 1 from <side> to <side>".
inline std::string Rules(Sim::SimHost& host, bool named) {
  std::set<std::string> lines;
  for (const Sim::SimFilter& filter : host.state().filters) {
    for (const Sim::SimRuleSet& set : filter.firewall.ruleSets) {
      if (set.name.empty()) continue;
      for (const Sim::SimRule& rule : set.rules) {
        const nlohmann::json j = Sim::describeRule(rule);
        lines.insert(set.name + " " + std::to_string(rule.id()) + " from " +
                     sideText(filter.firewall, j, "from", named) + " to " +
                     sideText(filter.firewall, j, "to", named) + "\n");
      }
    }
  }
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// What the rules match, with the names of the sets they match by.
inline std::string Matches(Sim::SimHost& host) {
  return Rules(host, true);
}
// What the rules match, whatever the sets are named.
inline std::string Addresses(Sim::SimHost& host) {
  return Rules(host, false);
}

inline std::string Encoded(const std::string& text, google::protobuf::Message&& message) {
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message)) << text;
  return message.SerializePartialAsString();
}

inline std::string RuleSetBytes(const std::string& text) {
  return Encoded("action: REPLACE id: 'rs' name: 'n' generationNumber: 1 " + text, tarn::RuleSet());
}

inline std::string ContainerSetBytes(const std::string& text) {
  return Encoded("action: REPLACE id: 'UpdatedAddrSets' " + text, tarn::ContainerSet());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline int Collect(void* ctx, const char* format, ...) {
  char buf[4096];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  *static_cast<std::string*>(ctx) += buf;
  return n;
}

// The object's state as its dump shows it: the message, the converted
// state and the containers replaced and pending.
inline std::string HeldState(const CQrelFWProtoBufRuleSet& rs) {
  std::string text;
  rs.dump(Collect, &text);
  return text;
}

class Daemon {
 public:
  Daemon() {
    // Every step saves, and a save flushes its files: in memory where the
    // machine has a file system there, so that costs nothing.
    std::string name = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    name += "/ruleset-host-XXXXXX";
    mDir = ::mkdtemp(name.data());
    mSim.host.load(nlohmann::json::parse(kHost));
    const char* token = "token";
    EXPECT_EQ(FW_Initialize(FW_LIB_VERSION, token, 1, 0, nullptr, &mLib), FW_STATUS_OK);
  }
  ~Daemon() {
    FW_Exit(mLib);
    std::filesystem::remove_all(mDir);
  }
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  // The ruleset file's path, and its companion's.
  std::string path() const { return mDir + "/qrelfw_ruleset.dat"; }
  std::string companion() const { return path() + "_update"; }

  // Loads the file at the path with its companion and evaluates it for the
  // vNIC; a refused file leaves the object and the kernel as they were.
  FWStatus_t load() { return loadFrom(path()); }
  FWStatus_t loadFrom(const std::string& file) {
    std::unique_ptr<CQrelFWProtoBufRuleSet> loaded;
    try {
      loaded = std::make_unique<CQrelFWProtoBufRuleSet>(file.c_str());
    } catch (const CQrelFWException& e) {
      return e.getCode();
    }
    mRuleSet = std::move(loaded);
    return eval(mRuleSet.get());
  }
  // Begins an update from the containers' text, evaluates, ends it.  A
  // refused update is evaluated too: the kernel must not change.
  FWStatus_t update(const std::string& containers) {
    const std::string bytes = ContainerSetBytes(containers);
    CQrelFWProtoBufAddrSet set(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const FWStatus_t status = mRuleSet->beginUpdate(&set);
    const FWStatus_t evaluated = eval(mRuleSet.get());
    if (status != FW_STATUS_OK) return status;
    mRuleSet->endUpdate();
    return evaluated;
  }
  FWStatus_t save() { return mRuleSet->save(path().c_str()); }

  const CQrelFWProtoBufRuleSet* ruleSet() const { return mRuleSet.get(); }
  std::string matches() { return Matches(mSim.host); }
  std::string addresses() { return Addresses(mSim.host); }

  // What the vNIC's rules match after the object is saved aside, loaded
  // again with its companion and evaluated on a kernel of its own.
  std::string restarted() {
    const std::string aside = mDir + "/restart.dat";
    EXPECT_EQ(mRuleSet->save(aside.c_str()), FW_STATUS_OK);
    Sim::SimHost fresh;
    fresh.load(nlohmann::json::parse(kHost));
    Platform::installHost(&fresh);
    std::string text;
    try {
      CQrelFWProtoBufRuleSet again(aside.c_str());
      EXPECT_EQ(eval(&again), FW_STATUS_OK);
      text = Matches(fresh);
    } catch (const CQrelFWException& e) {
      ADD_FAILURE() << "the saved files do not load: " << e.what();
    }
    Platform::installHost(&mSim.host);
    return text;
  }

 private:
  FWStatus_t eval(CQrelFWProtoBufRuleSet* rs) {
    PBEvalContext_t ctx{};
    ctx.version = PBEvalContext_t::kVersion;
    ctx.port = testing::vnicPort(1);
    return rs->eval(mLib, &ctx);
  }

  testing::InProcessHost mSim;
  std::string mDir;
  FWLibHandle_t mLib = nullptr;
  std::unique_ptr<CQrelFWProtoBufRuleSet> mRuleSet;
};

}  // namespace QrelFirewall::RuleSetOnHost
