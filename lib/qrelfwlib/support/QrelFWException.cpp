/*
 * Gives the exception subclasses their status codes and message texts. A constructor builds its
 * message from plain text, from a printf-style part, or from both, and hands it with the status to
 * the protected base constructor, which stores them. The helpers in the unnamed namespace decide
 * how null and overlong text is treated: text() keeps a string whole, while whatever passes
 * through fmt() is limited in length. The constructors check none of the values they report; the
 * decision to throw is the caller's.
 */
#include "support/QrelFWException.h"

#include <arpa/inet.h>

#include <cstdarg>
#include <cstdio>

namespace QrelFirewall {

namespace {

// Formatted parts of a message live in a 256-byte buffer: longer text is cut.
__attribute__((format(printf, 1, 2))) std::string fmt(const char* format, ...) {
  // vsnprintf stores at most 255 characters and the terminator, so a result larger than that needs
  // no handling: the buffer holds a valid, shortened string.
  char buffer[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // After a formatting error the buffer contents cannot be relied on, so the message part becomes
  // empty.
  if (n < 0) buffer[0] = '\0';
  return buffer;
}

// Plain text arguments are taken whole; a null text counts as empty.
std::string text(const char* s) {
  // Constructing a std::string from a null pointer is undefined, hence the test before the
  // conversion.
  return s ? std::string(s) : std::string();
}

// Guards a %s argument of fmt(), where a null pointer would be undefined. It returns the caller's
// own pointer without copying, which is enough because fmt() reads it before returning.
const char* orEmpty(const char* s) {
  return s ? s : "";
}

// Turns an object type id into a readable name by its distance from 68: id 72 gives index 4, "tcp
// flags". The table order must follow the ids, and a new entry at the end needs the upper bound
// raised with it.
const char* specKindName(int type) {
  static const char* const kNames[] = {
      "min protocol spec placeholder",  // 68
      "tcp/udp port",                   // 69
      "tcp/udp port range",             // 70
      "/tcp/udp port set",              // 71
      "tcp flags",                      // 72
      "tcp options",                    // 73
      "icmp type",                      // 74
      "no state",                       // 75
      "dscp",                           // 76
      "max protocol spec placeholder",  // 77
  };
  // Ids outside 68 to 77 are caught before the subtraction, so the index stays within 0 to 9.
  if (type < 68 || type > 77) return "unknown protocol spec";
  return kNames[type - 68];
}

}  // namespace

// The one constructor in this group that lets the caller choose the status; the others fix it to
// not supported.
CUnsupportedException::CUnsupportedException(FWStatus_t code, const char* t)
    : CQrelFWException(code, text(t)) {}
CUnsupportedException::CUnsupportedException(const char* t)
    : CQrelFWException(FW_STATUS_NOT_SUPPORTED, text(t)) {}
// No separator is inserted, so the text must bring its own: "type " and 7 give "type 7".
CUnsupportedException::CUnsupportedException(const char* t, int value)
    : CQrelFWException(FW_STATUS_NOT_SUPPORTED, text(t) + fmt("%d", value)) {}
// The separate unsigned form keeps large values readable: 4294967295 prints as such and not as -1.
CUnsupportedException::CUnsupportedException(const char* t, unsigned value)
    : CQrelFWException(FW_STATUS_NOT_SUPPORTED, text(t) + fmt("%u", value)) {}
CUnsupportedException::CUnsupportedException(const char* t1, const char* t2)
    : CQrelFWException(FW_STATUS_NOT_SUPPORTED, text(t1) + text(t2)) {}

// The name is appended outside fmt(), so a long one is kept whole.
CInvalidTimeoutException::CInvalidTimeoutException(const char* name)
    : CQrelFWException(FW_STATUS_INVALID_TIMEOUT, "unrecognized timeout " + text(name)) {}
CInvalidTimeoutException::CInvalidTimeoutException(unsigned id)
    : CQrelFWException(FW_STATUS_INVALID_TIMEOUT, fmt("unrecognized timeout id %u", id)) {}

CInvalidAddressException::CInvalidAddressException(const char* t)
    : CQrelFWException(FW_STATUS_INVALID_NETWORK_ADDRESS, text(t)) {}
// Here the separator is supplied: "bad prefix" and 33 give "bad prefix: 33".
CInvalidAddressException::CInvalidAddressException(const char* t, int value)
    : CQrelFWException(FW_STATUS_INVALID_NETWORK_ADDRESS, text(t) + fmt(": %d", value)) {}

CInvalidAddrSetTypeException::CInvalidAddrSetTypeException(int type)
    : CQrelFWException(FW_STATUS_INVALID_ADDRSET_TYPE, fmt("invalid addrset type: %d", type)) {}

CInvalidRuleActionException::CInvalidRuleActionException(unsigned action)
    : CQrelFWException(FW_STATUS_INVALID_RULE_ACTION, fmt("invalid rule action: %u", action)) {}

CInsufficientMsgBufException::CInsufficientMsgBufException(unsigned expected, unsigned got)
    : CQrelFWException(
          FW_STATUS_BUFFER_TOO_SMALL,
          fmt("expect %u byte in message buffer, but only get %u bytes", expected, got)) {}

CInvalidEtherRangeException::CInvalidEtherRangeException(const char* t)
    : CQrelFWException(FW_STATUS_INVALID_NETWORK_ADDRESS, text(t)) {}

CInvalidIPv4RangeException::CInvalidIPv4RangeException(const in_addr* start, const in_addr* end)
    : CQrelFWException(FW_STATUS_INVALID_NETWORK_ADDRESS, [&] {
        char a[INET_ADDRSTRLEN] = "", b[INET_ADDRSTRLEN] = "";
        if (start) inet_ntop(AF_INET, start, a, sizeof a);
        if (end) inet_ntop(AF_INET, end, b, sizeof b);
        return fmt("invalid IPv4 range: %s - %s", a, b);
      }()) {}

// Same scheme as for IPv4 with larger buffers. Two addresses of up to 45 characters plus 23 of
// fixed text stay well under the limit of fmt().
CInvalidIPv6RangeException::CInvalidIPv6RangeException(const in6_addr* start, const in6_addr* end)
    : CQrelFWException(FW_STATUS_INVALID_NETWORK_ADDRESS, [&] {
        char a[INET6_ADDRSTRLEN] = "", b[INET6_ADDRSTRLEN] = "";
        if (start) inet_ntop(AF_INET6, start, a, sizeof a);
        if (end) inet_ntop(AF_INET6, end, b, sizeof b);
        return fmt("invalid IPv6 range: %s - %s", a, b);
      }()) {}

// The error is printed as a bare number, not as the system's text for it.
CCannotOpenDevException::CCannotOpenDevException(const char* device, int error)
    : CQrelFWException(FW_STATUS_CANNOT_LOAD_FILE,
                       fmt("cannot open device %s: %d", orEmpty(device), error)) {}

CIoctlException::CIoctlException(const char* t)
    : CQrelFWException(FW_STATUS_IOCTL_FAILED, text(t)) {}

CPortNotFoundException::CPortNotFoundException(const char* t)
    : CQrelFWException(FW_STATUS_PORT_NOT_FOUND, text(t)) {}

CInvalidL4PortException::CInvalidL4PortException(unsigned port)
    : CQrelFWException(FW_STATUS_INVALID_L4_PORT, fmt("invalid TCP/UDP port: %u", port)) {}
CInvalidL4PortException::CInvalidL4PortException(const char* t)
    : CQrelFWException(FW_STATUS_INVALID_L4_PORT, "invalid TCP/UDP port: " + text(t)) {}
CInvalidL4PortException::CInvalidL4PortException(const std::string& t)
    : CQrelFWException(FW_STATUS_INVALID_L4_PORT, "invalid TCP/UDP port: " + t) {}

CInvalidL4PortRangeException::CInvalidL4PortRangeException(unsigned low, unsigned high)
    : CQrelFWException(FW_STATUS_INVALID_L4_PORT,
                       fmt("invalid TCP/UDP port range: %u - %u", low, high)) {}
// Unlike the text form for a single port, this one formats through fmt(): the prefix takes 28
// characters, so at most 227 of the text survive.
CInvalidL4PortRangeException::CInvalidL4PortRangeException(const char* t)
    : CQrelFWException(FW_STATUS_INVALID_L4_PORT,
                       fmt("invalid TCP/UDP port range: %s", orEmpty(t))) {}

CIntegerOverflowException::CIntegerOverflowException(const char* t, int value)
    : CQrelFWException(FW_STATUS_INTEGER_TOO_LARGE, text(t) + fmt(": %d", value)) {}

COutOfMemoryException::COutOfMemoryException(int bytes)
    : CQrelFWException(FW_STATUS_OUT_OF_MEMORY,
                       fmt("out of memory while trying to alloc %d bytes memory", bytes)) {}

CBufferTooSmallException::CBufferTooSmallException(int bytes)
    : CQrelFWException(FW_STATUS_BUFFER_TOO_SMALL,
                       fmt("input buffer of %d bytes is too small", bytes)) {}

// Plain concatenation, so a long path appears in full.
CCannotOpenFileException::CCannotOpenFileException(const std::string& t,
                                                   const std::string& fileName)
    : CQrelFWException(FW_STATUS_CANNOT_LOAD_FILE, t + " : " + fileName) {}

CCannotInitializeIOException::CCannotInitializeIOException(int ioType)
    : CQrelFWException(FW_STATUS_CANNOT_INIT_IO, fmt("cannot initialize IO channel: %d", ioType)) {}

CUnknownProtocolSpecTypeException::CUnknownProtocolSpecTypeException(int type)
    : CQrelFWException(FW_STATUS_INVALID_PROTOCOL_SPEC,
                       fmt("unknown protocol spec type: %d", type)) {}

CUnknownMsgBufTypeException::CUnknownMsgBufTypeException(int type)
    : CQrelFWException(FW_STATUS_INVALID_ARGUMENT, fmt("unknown message buffer type: %d", type)) {}

CUnknownIOTypeException::CUnknownIOTypeException(int type)
    : CQrelFWException(FW_STATUS_UNKNOWN_IO_CHANNEL, fmt("unknown IO channel type: %d", type)) {}

CUnknownSocketTypeException::CUnknownSocketTypeException(int type)
    : CQrelFWException(FW_STATUS_SOCKET_ERROR, fmt("unknown socket type: %d", type)) {}

CTooManyL4PortException::CTooManyL4PortException(int count)
    : CQrelFWException(FW_STATUS_TOO_MANY_L4_PORTS, fmt("too many TCP/UDP port: %d", count)) {}
CTooManyL4PortException::CTooManyL4PortException(const char* t)
    : CQrelFWException(FW_STATUS_TOO_MANY_L4_PORTS, fmt("too many TCP/UDP port: %s", orEmpty(t))) {}

CInvalidRuleDirectionException::CInvalidRuleDirectionException(int direction)
    : CQrelFWException(FW_STATUS_INVALID_RULE_DIRECTION,
                       fmt("invalid rule action id: %d", direction)) {}

// The range 0-2 is only quoted in the message; nothing is compared against it here.
CInvalidProtocolSpecDirException::CInvalidProtocolSpecDirException(int direction)
    : CQrelFWException(FW_STATUS_INVALID_PROTOCOL_SPEC,
                       fmt("invalid protocol spec dir (0-2): %d", direction)) {}

// Pads to at least four hex digits, so 18 shows as 0x0012; larger values take more digits and are
// not cut.
CInvalidTCPFlagsException::CInvalidTCPFlagsException(unsigned flags)
    : CQrelFWException(FW_STATUS_INVALID_TCP_FLAGS, fmt("invalid TCP flags: 0x%04x", flags)) {}

// The prefix takes 16 characters, so an id is shown up to its first 239.
CIDTooLongException::CIDTooLongException(const char* id)
    : CQrelFWException(FW_STATUS_ID_TOO_LONG, fmt("id is too long: %s", orEmpty(id))) {}

CTCPOptionsTooLongException::CTCPOptionsTooLongException(int length)
    : CQrelFWException(FW_STATUS_INVALID_TCP_OPTIONS, fmt("TCP options is too long: %d", length)) {}

// An id without a name still yields a usable message: 69 ends in "tcp/udp port", 80 in "unknown
// protocol spec".
CDuplicateProtocolSpecException::CDuplicateProtocolSpecException(int specObjectType)
    : CQrelFWException(
          FW_STATUS_INVALID_PROTOCOL_SPEC,
          fmt("duplicate definition of protocol spec of %s", specKindName(specObjectType))) {}

CSocketException::CSocketException(const char* t)
    : CQrelFWException(FW_STATUS_SOCKET_ERROR, text(t)) {}

// Carries no text, so what() returns an empty string and only the status tells what happened.
CIpfixPacketFullException::CIpfixPacketFullException()
    : CQrelFWException(FW_STATUS_IPFIX_PACKET_FULL, std::string()) {}

CInvalidInputDataException::CInvalidInputDataException(const char* t)
    : CQrelFWException(FW_STATUS_INVALID_INPUT_BUFFER, text(t)) {}

CUnknownIpfixTemplateTypeException::CUnknownIpfixTemplateTypeException(int templateId)
    : CQrelFWException(FW_STATUS_NOT_SUPPORTED, fmt("Unknown template: %d", templateId)) {}

CIpfixFWException::CIpfixFWException(const char* t)
    : CQrelFWException(FW_STATUS_INTERNAL_ERROR, text(t)) {}

}  // namespace QrelFirewall
