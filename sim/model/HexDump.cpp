#include "HexDump.h"

#include <cstdio>

namespace Sim {

void hexDump(std::ostream& out, const std::string& label, const std::vector<uint8_t>& bytes) {
  out << label << " (" << bytes.size() << " bytes)\n";
  char text[32];
  for (size_t i = 0; i < bytes.size(); i += 16) {
    std::snprintf(text, sizeof text, "%04zx:", i);
    out << text;
    for (size_t j = i; j < i + 16 && j < bytes.size(); ++j) {
      std::snprintf(text, sizeof text, " %02x", bytes[j]);
      out << text;
    }
    out << "\n";
  }
}

}  // namespace Sim
