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

#include "HostFields.h"
#include "HostState.h"
#include "byteorder/ByteOrder.h"

namespace Sim {

namespace {

using HostFields::field;

// Grows the vector first, then writes the value little-endian into the four new bytes.
void append32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  ByteOrder::LE::put32(out.data(), out.size() - 4, v);
}

std::vector<uint8_t> hexBytes(const std::string& hex, const std::string& where) {
  if (hex.size() % 2 != 0) throw std::runtime_error(where + ": 'payload' must be hex pairs");
  std::vector<uint8_t> out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    try {
      size_t used = 0;
      out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), &used, 16)));
      // The conversion stops quietly at a character that is not hex, so "1g" uses one character.
      // Throwing here lands in the handler below, which gives both kinds of failure the same
      // message.
      if (used != 2) throw std::invalid_argument("hex");
    } catch (const std::exception&) {
      throw std::runtime_error(where + ": 'payload' must be hex pairs");
    }
  }
  return out;
}

// An explicit payload wins over the fields the type would otherwise read, and its bytes are not
// checked against the type.
std::vector<uint8_t> payloadOf(const nlohmann::json& j, uint8_t type, const std::string& where) {
  if (j.contains("payload")) return hexBytes(field<std::string>(j, "payload", "", where), where);
  std::vector<uint8_t> out;
  auto uuid = [&]() {
    Uuid u{};
    std::string text = field<std::string>(j, "uuid", "", where);
    if (!parseUuid(text, u)) throw std::runtime_error(where + ": bad uuid '" + text + "'");
    out.insert(out.end(), u.begin(), u.end());
  };
  switch (type) {
    case 0:
    case 5: {
      std::string name = field<std::string>(j, "switch", "", where);
      out.assign(name.begin(), name.end());
      // The terminating NUL is part of the payload and counts in its length: "vSwitch0" gives 9
      // bytes.
      out.push_back(0);
      break;
    }
    case 1:
      uuid();
      append32(out, field<uint32_t>(j, "index", 0, where));
      break;
    case 2:
      uuid();
      append32(out, field<uint32_t>(j, "port", 0, where));
      break;
    case 3:
      uuid();
      break;
    case 4:
      uuid();
      out.push_back(field<uint8_t>(j, "index", 0, where));
      break;
    // Type 6 and unlisted types carry no payload, so their entry is just the 3-byte header.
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
    const auto& j = entries[i];
    if (!j.is_object() || !j.contains("type"))
      throw std::runtime_error(ewhere + ": an entry needs a numeric 'type'");
    const uint8_t type = field<uint8_t>(j, "type", 0, ewhere);
    std::vector<uint8_t> payload = payloadOf(j, type, ewhere);
    // Must come before the cast below, which would turn a size of 65536 into 0.
    if (payload.size() > UINT16_MAX)
      throw std::runtime_error(ewhere + ": the payload is longer than its length word can say");
    // A given length changes only the header word; the payload keeps its real size.
    const uint16_t length =
        field<uint16_t>(j, "length", static_cast<uint16_t>(payload.size()), ewhere);
    // The header is the type byte and a little-endian length. Type 0 with "vSwitch0" becomes 00 09
    // 00 and then 9 payload bytes, 12 in all.
    std::vector<uint8_t> entry(3);
    entry[0] = type;
    ByteOrder::LE::put16(entry.data(), 1, length);
    entry.insert(entry.end(), payload.begin(), payload.end());
    table.push_back(std::move(entry));
  }
  return table;
}

}  // namespace

// A description without the key leaves the state's tables as they were.
void loadFilterTables(const nlohmann::json& doc, HostState& state) {
  if (!doc.contains("filterTables")) return;
  const auto& tables = doc.at("filterTables");
  if (!tables.is_object()) throw std::runtime_error("filterTables: not an object of agents");
  for (const auto& [agent, j] : tables.items()) {
    const std::string where = "filterTables." + agent;
    // Both tables are built in a local first, so a bad entry throws before this agent's stored
    // tables are replaced. Agents handled earlier in the loop keep what they were given.
    SimFilterTables t;
    t.include = loadTable(HostFields::array(j, "include", where), where + ".include");
    t.exclude = loadTable(HostFields::array(j, "exclude", where), where + ".exclude");
    state.filterTables[agent] = std::move(t);
  }
}

// Writes only the number of entries per table, so the entries themselves cannot be recovered from
// a dump. Starting from an empty object replaces what the document held under this key and gives
// {} when there are no agents.
void dumpFilterTables(const HostState& state, nlohmann::json& doc) {
  doc["filterTables"] = nlohmann::json::object();
  for (const auto& [agent, t] : state.filterTables) {
    doc["filterTables"][agent] = {{"include", t.include.size()}, {"exclude", t.exclude.size()}};
  }
}

}  // namespace Sim
