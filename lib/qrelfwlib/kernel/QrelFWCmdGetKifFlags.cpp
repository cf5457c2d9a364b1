#include "kernel/QrelFWCmdGetKifFlags.h"

#include "kernel/QrelFWCmdReplyPrinter.h"

namespace QrelFirewall {

void CQrelFWCmdGetKifFlags::parseReply(void* reply, uint32_t) {
  CQrelFWCmdReplyPrinter printer;
  printer.print("kif flags: (0x%x)\n", ByteOrder::LE::get32(reply, Body::kFlags));
  for (uint32_t i = 0; i < Body::kMaxFlags; ++i) {
    // A name that fills its field has no NUL: it ends with the field.
    const std::string name =
        CmdBody::name(reply, Body::kNames + Body::kNameSize * i, Body::kNameSize);
    if (name.empty()) break;
    printer.print("    %-40s %d\n", name.c_str(),
                  static_cast<int>(ByteOrder::LE::get8(reply, Body::kValues + i)));
  }
}

}  // namespace QrelFirewall
