// Host files written inline by the host-file tests: one filter with the
// given fields, and what loading a text says when it is refused.
#pragma once

#include <stdexcept>
#include <string>

#include "model/HostState.h"

namespace SimTest {

inline std::string filterWith(const std::string& fields) {
  return R"({"vms": [{"uuid": "00112233445566778899aabbccddeeff", "vnics": [{"filters": [{)" +
         fields + "}]}]}]}";
}

// The refusal's message, or "(taken)" when the text loads.
inline std::string refusal(const std::string& text) {
  try {
    Sim::loadHostDescription(nlohmann::json::parse(text));
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(taken)";
}

}  // namespace SimTest
