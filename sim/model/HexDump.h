// The control tool's view of received bytes: a label with the size, then
// sixteen bytes a line after their offset.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace Sim {

void hexDump(std::ostream& out, const std::string& label, const std::vector<uint8_t>& bytes);

}  // namespace Sim
