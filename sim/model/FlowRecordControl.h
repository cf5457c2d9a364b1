// `qrelsim flows FILTER JSON`: replaces a filter's flows with the list of
// flow descriptions (FlowRecordDescription.h) in the JSON text.
#pragma once

#include <string>
#include <vector>

namespace Sim {

class SimHost;

int replaceFilterFlows(SimHost& host, const std::vector<std::string>& args, std::string& out);

}  // namespace Sim
