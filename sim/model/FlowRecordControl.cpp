/*
 * Parses the JSON text in args[2] into flow records and swaps them into the first filter named
 * args[1], returning 2 for a wrong argument count and 1 for bad flows or an unknown name.
 */
#include "FlowRecordControl.h"

#include "FlowRecordDescription.h"
#include "SimHost.h"

namespace Sim {

int replaceFilterFlows(SimHost& host, const std::vector<std::string>& args, std::string& out) {
  if (args.size() != 3) {
    out = "qrelsim: flows takes a filter name and a JSON list of flows\n";
    return 2;
  }
  std::vector<FlowRecordBytes> flows;
  try {
    flows = loadFlows(nlohmann::json{{"flows", nlohmann::json::parse(args[2])}}, args[1]);
  } catch (const std::exception& e) {
    out = std::string("qrelsim: cannot read flows: ") + e.what() + "\n";
    return 1;
  }
  // Parsing is finished before the lock is taken, so bad input changes nothing.
  return host.locked([&] {
    for (SimFilter& f : host.state().filters) {
      if (f.name != args[1]) continue;
      f.flows = flows;
      return 0;
    }
    out = "qrelsim: no filter " + args[1] + "\n";
    return 1;
  });
}

}  // namespace Sim
