// The filter framework's include and exclude tables of a host description:
//
//   "filterTables": {
//     "ostrel-sfw": {
//       "exclude": [{"type": 0, "switch": "vSwitch0"},
//                   {"type": 1, "uuid": "...", "index": 2}],
//       "include": [{"type": 2, "uuid": "...", "port": 17}, {"type": 3, "uuid": "..."},
//                   {"type": 4, "uuid": "...", "index": 1}, {"type": 5, "switch": "dvs-1"},
//                   {"type": 6}]
//     }
//   }
//
// An entry may instead give its payload as hex ("payload") and a payload
// length word that differs from it ("length"), to seed malformed tables.
#include <stdexcept>

#include "HostState.h"

namespace Sim {

namespace {

void append32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> hexBytes(const std::string& hex, const std::string& where) {
  if (hex.size() % 2 != 0) throw std::runtime_error(where + ": 'payload' must be hex pairs");
  std::vector<uint8_t> out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    try {
      size_t used = 0;
      out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), &used, 16)));
      if (used != 2) throw std::invalid_argument("hex");
    } catch (const std::exception&) {
      throw std::runtime_error(where + ": 'payload' must be hex pairs");
    }
  }
  return out;
}

std::vector<uint8_t> payloadOf(const nlohmann::json& j, uint8_t type, const std::string& where) {
  if (j.contains("payload")) return hexBytes(j.at("payload").get<std::string>(), where);
  std::vector<uint8_t> out;
  auto uuid = [&]() {
    Uuid u{};
    std::string text = j.value("uuid", "");
    if (!parseUuid(text, u)) throw std::runtime_error(where + ": bad uuid '" + text + "'");
    out.insert(out.end(), u.begin(), u.end());
  };
  switch (type) {
    case 0:
    case 5: {
      std::string name = j.value("switch", "");
      out.assign(name.begin(), name.end());
      out.push_back(0);
      break;
    }
    case 1:
      uuid();
      append32(out, j.value("index", 0u));
      break;
    case 2:
      uuid();
      append32(out, j.value("port", 0u));
      break;
    case 3:
      uuid();
      break;
    case 4:
      uuid();
      out.push_back(static_cast<uint8_t>(j.value("index", 0u)));
      break;
    default:
      break;
  }
  return out;
}

std::vector<std::vector<uint8_t>> loadTable(const nlohmann::json& entries,
                                            const std::string& where) {
  std::vector<std::vector<uint8_t>> table;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string ewhere = where + "[" + std::to_string(i) + "]";
    try {
      const auto& j = entries[i];
      uint8_t type = j.at("type").get<uint8_t>();
      std::vector<uint8_t> payload = payloadOf(j, type, ewhere);
      uint16_t length = j.value("length", static_cast<uint16_t>(payload.size()));
      std::vector<uint8_t> entry{type, static_cast<uint8_t>(length),
                                 static_cast<uint8_t>(length >> 8)};
      entry.insert(entry.end(), payload.begin(), payload.end());
      table.push_back(std::move(entry));
    } catch (const nlohmann::json::exception&) {
      throw std::runtime_error(ewhere + ": an entry needs a numeric 'type'");
    }
  }
  return table;
}

}  // namespace

void loadFilterTables(const nlohmann::json& doc, HostState& state) {
  if (!doc.contains("filterTables")) return;
  const auto& tables = doc.at("filterTables");
  if (!tables.is_object()) throw std::runtime_error("filterTables: not an object of agents");
  for (const auto& [agent, j] : tables.items()) {
    const std::string where = "filterTables." + agent;
    SimFilterTables t;
    t.include = loadTable(j.value("include", nlohmann::json::array()), where + ".include");
    t.exclude = loadTable(j.value("exclude", nlohmann::json::array()), where + ".exclude");
    state.filterTables[agent] = std::move(t);
  }
}

void dumpFilterTables(const HostState& state, nlohmann::json& doc) {
  doc["filterTables"] = nlohmann::json::object();
  for (const auto& [agent, t] : state.filterTables) {
    doc["filterTables"][agent] = {{"include", t.include.size()}, {"exclude", t.exclude.size()}};
  }
}

}  // namespace Sim
