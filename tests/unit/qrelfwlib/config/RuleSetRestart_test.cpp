// Random sequences of ruleset loads, container updates (REPLACE, UPDATE,
// DELETE, a deleted container sent again), saves with their companion,
// companions an earlier build could leave, and restarts, over containers
// named like the rules' composite and local sets.  After every step the
// kernel holds what a restart from the files saved then gives, each rule
// matches what the ruleset and the updates taken say, and a refused step
// changes nothing.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "RuleSetOnHost.h"

namespace QrelFirewall {
namespace {

using namespace RuleSetOnHost;

const std::vector<std::string> kIps = {"10.0.0.1", "10.0.0.2", "10.0.0.3",
                                       "10.0.0.4", "10.0.0.5", "10.0.0.6"};
const std::vector<std::string> kMacs = {"00:00:00:00:00:01", "00:00:00:00:00:02",
                                        "00:00:00:00:00:03", "00:00:00:00:00:04"};

typedef std::set<std::string> Addresses;

struct Container {
  bool mac = false;
  Addresses addresses;
};

// One rule of one side, as the message writes it.
struct Rule {
  int id;
  bool layer2;
  bool destination;
  std::vector<std::string> ids;
  std::vector<std::string> inlined;
};

// A ruleset file's containers and rules.
struct RuleSetFile {
  std::map<std::string, Container> containers;
  std::vector<Rule> rules;

  std::string text() const {
    std::string text;
    for (const auto& [id, c] : containers) {
      text += std::string("container { type: ") + (c.mac ? "MACSET" : "IPSET") +
              " action: REPLACE id: '" + id + "' generationNumber: 1 ";
      for (const std::string& a : c.addresses) text += "address: '" + a + "' ";
      text += "} ";
    }
    for (const Rule& r : rules) {
      text += "rule { id: " + std::to_string(r.id) +
              " direction: IN action: PASS ruleLayer: " + (r.layer2 ? "LAYER2 " : "LAYER3 ") +
              (r.destination ? "toAddress" : "fromAddress") + " { ";
      for (const std::string& id : r.ids) text += "addressIds: '" + id + "' ";
      for (const std::string& a : r.inlined)
        text += (r.layer2 ? "macAddress: '" : "ipAddress: '") + a + "' ";
      text += "} } ";
    }
    return text;
  }
};

// A container of an update or a companion.
struct Entry {
  std::string id;
  bool mac;
  const char* action;
  Addresses addresses;
};

std::string EntriesText(const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& e : entries) {
    text += std::string("container { type: ") + (e.mac ? "MACSET" : "IPSET") +
            " action: " + e.action + " id: '" + e.id + "' generationNumber: 2 ";
    for (const std::string& a : e.addresses) text += "address: '" + a + "' ";
    text += "} ";
  }
  return text;
}

// What a loaded ruleset holds, as the rules and the changes taken since
// say: each container's addresses, each rule's local set (by the name the
// rule gives it) and the names under which the rules' sets are kept.
struct Model {
  std::vector<Rule> rules;
  std::map<std::string, Container> containers;
  std::map<std::string, Container> locals;
  std::map<std::string, std::string> localNames;
  std::map<std::string, bool> composites;  // by the name kept under, with its kind
  std::set<std::string> renamed;

  static std::string sideName(const char* prefix, const Rule& r) {
    return prefix + std::string(r.destination ? "dst" : "src") + std::to_string(r.id);
  }
  std::optional<std::string> localOf(const Rule& r) const {
    if (r.inlined.size() >= 2 || (r.inlined.size() == 1 && !r.ids.empty())) return sideName("r", r);
    return std::nullopt;
  }
  // A name of the rule's own when a container holds the one it gives.
  std::string keptName(const std::string& ruleName, bool taken) {
    if (!taken) return ruleName;
    for (int n = 1;; ++n) {
      const std::string name = ruleName + "." + std::to_string(n);
      if (containers.count(name) || composites.count(name) || renamed.count(name)) continue;
      renamed.insert(name);
      return name;
    }
  }
  // What a rule naming the id takes: a container, or as before a local set
  // made earlier under that very name.
  const Container* named(const std::string& id) const {
    if (auto c = containers.find(id); c != containers.end()) return &c->second;
    auto kept = localNames.find(id);
    if (kept != localNames.end() && kept->second == id) return &locals.at(id);
    return nullptr;
  }

  // The model of a loaded file, or none where the loader refuses it.
  static std::optional<Model> Loaded(const RuleSetFile& file) {
    Model m;
    m.rules = file.rules;
    m.containers = file.containers;
    for (const Rule& r : file.rules) {
      Addresses all;
      std::string local;
      if (auto name = m.localOf(r)) {
        const Container set{r.layer2, Addresses(r.inlined.begin(), r.inlined.end())};
        auto held = m.containers.find(*name);
        const bool taken = held != m.containers.end();
        if (taken && (held->second.mac != r.layer2 || held->second.addresses != set.addresses))
          return std::nullopt;
        local = m.keptName(*name, taken);
        m.locals[*name] = set;
        m.localNames[*name] = local;
        all = set.addresses;
      }
      for (const std::string& id : r.ids) {
        const Container* c = m.named(id);
        if (c == nullptr || c->mac != r.layer2 || m.renamed.count(id)) return std::nullopt;
        all.insert(c->addresses.begin(), c->addresses.end());
      }
      if (r.ids.size() + (local.empty() ? 0 : 1) <= 1) continue;
      const std::string name = sideName("", r);
      auto held = m.containers.find(name);
      const bool taken = held != m.containers.end();
      if (taken && (held->second.mac != r.layer2 || held->second.addresses != all))
        return std::nullopt;
      m.composites[m.keptName(name, taken)] = r.layer2;
    }
    return m;
  }

  // The kind of the set an update or companion entry would take over, or
  // none when it names a container, or a local set no container is named like.
  std::optional<bool> ruleSetKind(const std::string& id) const {
    if (containers.count(id)) return std::nullopt;
    for (const auto& [ruleName, kept] : localNames)
      if (kept == id && ruleName != id) return locals.at(ruleName).mac;
    if (auto c = composites.find(id); c != composites.end()) return c->second;
    return std::nullopt;
  }
  // An update is taken whole, or refused whole.
  bool takes(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      if (ruleSetKind(e.id)) return false;
      if (auto c = containers.find(e.id); c != containers.end() && c->second.mac != e.mac)
        return false;
      if (auto l = locals.find(e.id);
          l != locals.end() && !containers.count(e.id) && l->second.mac != e.mac)
        return false;
    }
    for (const Entry& e : entries) {
      const Addresses taken = std::string(e.action) == "DELETE" ? Addresses{} : e.addresses;
      if (containers.count(e.id))
        containers[e.id].addresses = taken;
      else
        locals[e.id].addresses = taken;
    }
    return true;
  }
  // A companion's entries, each taken or left out alone; an unknown id is a
  // new container.
  void takeCompanion(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      if (ruleSetKind(e.id)) continue;
      if (auto c = containers.find(e.id); c != containers.end()) {
        if (c->second.mac == e.mac) c->second.addresses = e.addresses;
      } else if (auto l = locals.find(e.id); l != locals.end()) {
        if (l->second.mac == e.mac) l->second.addresses = e.addresses;
      } else {
        containers[e.id] = Container{e.mac, e.addresses};
      }
    }
  }

  // What each rule then matches, as Addresses() reads it from the kernel.
  std::string matches() const {
    std::set<std::string> lines;
    for (const Rule& r : rules) {
      const char* kind = r.layer2 ? "mac " : "ip ";
      std::string side = "any";
      if (!r.ids.empty() || !r.inlined.empty()) {
        Addresses all;
        if (auto local = localOf(r))
          all = locals.at(*local).addresses;
        else
          all.insert(r.inlined.begin(), r.inlined.end());
        for (const std::string& id : r.ids)
          all.insert(named(id)->addresses.begin(), named(id)->addresses.end());
        side = "{";
        for (const std::string& a : all) side += " " + (kind + a);
        side += " }";
      }
      lines.insert(std::string(r.layer2 ? "rs_L2 " : "rs ") + std::to_string(r.id) + " from " +
                   (r.destination ? "any" : side) + " to " + (r.destination ? side : "any") + "\n");
    }
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
  }
};

class Generator {
 public:
  explicit Generator(uint32_t seed) : mRng(seed) {}

  bool chance(unsigned percent) { return mRng() % 100 < percent; }
  size_t below(size_t n) { return mRng() % n; }
  Addresses addresses(bool mac, size_t least) {
    const std::vector<std::string>& pool = mac ? kMacs : kIps;
    Addresses picked;
    const size_t count = least + below(2);
    while (picked.size() < count) picked.insert(pool[below(pool.size())]);
    return picked;
  }

  // Rules over containers a, b, m and n, beside containers named like the
  // rules' sets: mostly holding what those sets hold, as files an earlier
  // build loaded, else other addresses or the other kind.
  RuleSetFile ruleSet() {
    RuleSetFile file;
    for (const char* id : {"a", "b", "c"}) file.containers[id] = {false, addresses(false, 1)};
    for (const char* id : {"m", "n"}) file.containers[id] = {true, addresses(true, 1)};
    const auto inlined = [&](bool mac, size_t count) {
      const Addresses picked = addresses(mac, count);
      std::vector<std::string> list(picked.begin(), picked.end());
      list.resize(count);
      return list;
    };
    const Rule rules[] = {
        {1, false, false, {"a", "b"}, {}},          {2, false, false, {}, inlined(false, 2)},
        {4, false, true, {"a"}, inlined(false, 1)}, {5, true, false, {"m", "n"}, {}},
        {6, true, false, {}, inlined(true, 2)},     {7, false, false, {"b", "a"}, {}},
    };
    for (const Rule& r : rules)
      if (chance(60)) file.rules.push_back(r);
    const struct {
      const char* name;
      bool mac;
      int ruleId;
      bool local;
    } namesakes[] = {{"src1", false, 1, false},  {"rsrc2", false, 2, true},
                     {"dst4", false, 4, false},  {"rdst4", false, 4, true},
                     {"src5", true, 5, false},   {"rsrc6", true, 6, true},
                     {"src1.1", false, 0, false}};
    for (const auto& n : namesakes) {
      if (!chance(50)) continue;
      const bool mac = chance(10) ? !n.mac : n.mac;
      Container c{mac, addresses(mac, 1)};
      for (const Rule& r : file.rules) {
        if (r.id != n.ruleId || !chance(85)) continue;
        c = {n.mac, Addresses(r.inlined.begin(), r.inlined.end())};
        if (!n.local)
          for (const std::string& id : r.ids)
            c.addresses.insert(file.containers[id].addresses.begin(),
                               file.containers[id].addresses.end());
      }
      file.containers[n.name] = c;
    }
    // Rules naming those containers; now and then one that is missing.
    const Rule namers[] = {{3, false, false, {"src1"}, {}},
                           {8, false, false, {"rsrc2"}, {}},
                           {9, false, true, {"rdst4"}, {}},
                           {10, true, false, {"src5"}, {}},
                           {11, false, false, {"src1.1"}, {}}};
    for (const Rule& r : namers)
      if (chance(file.containers.count(r.ids[0]) ? 60 : 3)) file.rules.push_back(r);
    return file;
  }

  // Entries naming the model's containers and sets, mostly of their kind.
  std::vector<Entry> entries(const Model& m, bool companion) {
    std::vector<std::pair<std::string, bool>> names;
    for (const auto& [id, c] : m.containers) names.emplace_back(id, c.mac);
    for (const auto& [id, mac] : m.composites) names.emplace_back(id, mac);
    for (const auto& [ruleName, kept] : m.localNames) {
      names.emplace_back(ruleName, m.locals.at(ruleName).mac);
      if (kept != ruleName) names.emplace_back(kept, m.locals.at(ruleName).mac);
    }
    if (companion) names.emplace_back("zz", false);
    std::vector<Entry> out;
    // A deleted container sent again.
    for (const auto& [id, kind] : names) {
      if (companion || id != mDeleted || !chance(60)) continue;
      out.push_back({id, kind, "REPLACE", addresses(kind, 1)});
      break;
    }
    mDeleted.clear();
    const size_t count = 1 + below(3);
    while (out.size() < count) {
      const auto& [id, kind] = names[below(names.size())];
      const bool mac = chance(85) ? kind : !kind;
      const char* actions[] = {"REPLACE", "REPLACE", "UPDATE", "DELETE"};
      const char* action = companion ? "REPLACE" : actions[below(4)];
      out.push_back({id, mac, action, addresses(mac, 0)});
      if (std::string(action) == "DELETE") mDeleted = id;
    }
    return out;
  }

 private:
  std::mt19937 mRng;
  std::string mDeleted;
};

enum class Step { NewRuleSet, Update, Save, Restart, EarlierCompanion };

TEST(RuleSetRestart, RandomSequencesEndAsARestartFromTheSavedFiles) {
  Generator g(64);
  int refusedLoads = 0, refusedUpdates = 0, takenUpdates = 0, companions = 0;
  for (int sequence = 0; sequence < 20; ++sequence) {
    Daemon daemon;
    std::optional<Model> running, saved;
    // The ruleset files the running object was loaded from, and the saved one.
    RuleSetFile runningFile, savedFile;
    const std::string incoming = daemon.path() + ".incoming";
    for (int n = 0; n < 10; ++n) {
      const unsigned roll = static_cast<unsigned>(g.below(100));
      Step step = n == 0 || roll < 15 ? Step::NewRuleSet
                  : roll < 60         ? Step::Update
                  : roll < 75         ? Step::Save
                  : roll < 90         ? Step::Restart
                                      : Step::EarlierCompanion;
      if (!running && step != Step::NewRuleSet) step = Step::NewRuleSet;
      if (!saved && (step == Step::Restart || step == Step::EarlierCompanion)) step = Step::Save;
      // A load or an update may be refused, and must then change nothing.
      const bool refusable = step == Step::NewRuleSet || step == Step::Update;
      const std::string held = running && refusable ? HeldState(*daemon.ruleSet()) : "";
      const std::string kernel = refusable ? daemon.matches() : "";
      bool refused = false;
      std::string what;
      switch (step) {
        case Step::NewRuleSet: {
          const RuleSetFile file = g.ruleSet();
          what = "load " + file.text();
          WriteFile(incoming, RuleSetBytes(file.text()));
          std::optional<Model> model = Model::Loaded(file);
          const FWStatus_t status = daemon.loadFrom(incoming);
          ASSERT_EQ(status, model ? FW_STATUS_OK : FW_STATUS_PARSING_ERROR) << what;
          refused = !model;
          refusedLoads += refused;
          if (model) {
            running = model;
            runningFile = file;
          }
          break;
        }
        case Step::Update: {
          const std::vector<Entry> entries = g.entries(*running, false);
          what = "update " + EntriesText(entries);
          const bool taken = running->takes(entries);
          ASSERT_EQ(daemon.update(EntriesText(entries)),
                    taken ? FW_STATUS_OK : FW_STATUS_PARSING_ERROR)
              << what;
          refused = !taken;
          (taken ? takenUpdates : refusedUpdates)++;
          break;
        }
        case Step::Save:
          what = "save";
          ASSERT_EQ(daemon.save(), FW_STATUS_OK);
          saved = running;
          savedFile = runningFile;
          break;
        case Step::Restart:
          what = "restart";
          ASSERT_EQ(daemon.load(), FW_STATUS_OK);
          running = saved;
          runningFile = savedFile;
          break;
        case Step::EarlierCompanion: {
          // A companion as an earlier build could leave it: any container
          // under any of the names, or a name nothing holds.
          const std::vector<Entry> entries = g.entries(*saved, true);
          what = "companion " + EntriesText(entries);
          WriteFile(daemon.companion(), ContainerSetBytes(EntriesText(entries)));
          ASSERT_EQ(daemon.load(), FW_STATUS_OK) << what;
          std::optional<Model> fresh = Model::Loaded(savedFile);
          ASSERT_TRUE(fresh) << what;
          fresh->takeCompanion(entries);
          running = saved = fresh;
          runningFile = savedFile;
          ++companions;
          break;
        }
      }
      SCOPED_TRACE("sequence " + std::to_string(sequence) + " step " + std::to_string(n) + ": " +
                   what);
      if (refused && running) {
        EXPECT_EQ(HeldState(*daemon.ruleSet()), held);
        EXPECT_EQ(daemon.matches(), kernel);
      }
      if (!running) continue;
      EXPECT_EQ(daemon.addresses(), running->matches());
      EXPECT_EQ(daemon.matches(), daemon.restarted());
    }
  }
  // The sequences reach every outcome.
  EXPECT_GT(refusedLoads, 0);
  EXPECT_GT(refusedUpdates, 0);
  EXPECT_GT(takenUpdates, 0);
  EXPECT_GT(companions, 0);
}

}  // namespace
}  // namespace QrelFirewall
