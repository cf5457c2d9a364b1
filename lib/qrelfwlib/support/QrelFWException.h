// The firewall library's exception family.
//
// Every failure inside the library is thrown as a CQrelFWException (or one of
// its subclasses) carrying a message and the FWStatus_t that the FW_* entry
// points return.  The base class derives privately from std::exception so
// that only a handler for CQrelFWException catches the family; subclasses add
// no state, they only fix the status and the message.  Where a constructor
// formats a value, that formatted part is cut at 255 characters.
#pragma once

#include <netinet/in.h>

#include <exception>
#include <string>

#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

// Holds the message and status for the whole family. The subclasses below add no members and
// override neither what() nor getCode(), so even a copy sliced to this class reports the same
// message and code.
class CQrelFWException : private std::exception {
 public:
  CQrelFWException() : mMessage(), mCode(FW_STATUS_UNKNOWN_ERROR) {}
  // Without a status from the thrower, getCode() answers unknown error, so code that knows the
  // cause should throw a subclass.
  explicit CQrelFWException(const std::string& message)
      : mMessage(message), mCode(FW_STATUS_UNKNOWN_ERROR) {}
  // Declaring the copy operations suppresses the implicit moves, so passing an exception on copies
  // its message string.
  CQrelFWException(const CQrelFWException&) = default;
  CQrelFWException& operator=(const CQrelFWException&) = default;
  ~CQrelFWException() override = default;

  // The pointer refers to mMessage, so it is valid only while this object lives and is not
  // assigned to.
  const char* what() const noexcept override { return mMessage.c_str(); }
  virtual FWStatus_t getCode() const { return mCode; }

 protected:
  // Protected, so a status can be paired with a message only through a subclass. The message is
  // taken by value and moved in, which spares a copy for the temporaries the subclasses pass.
  CQrelFWException(FWStatus_t code, std::string message)
      : mMessage(std::move(message)), mCode(code) {}

 private:
  std::string mMessage;
  FWStatus_t mCode;
};

class CUnsupportedException : public CQrelFWException {
 public:
  CUnsupportedException(FWStatus_t code, const char* text);
  explicit CUnsupportedException(const char* text);
  CUnsupportedException(const char* text, int value);
  // The second argument should be exactly int or unsigned: a long or size_t converts equally well
  // to both, and the call is ambiguous.
  CUnsupportedException(const char* text, unsigned value);
  CUnsupportedException(const char* text1, const char* text2);
};

class CInvalidTimeoutException : public CQrelFWException {
 public:
  explicit CInvalidTimeoutException(const char* name);
  // A literal 0 does not compile here, as it fits the name pointer and the id equally well; write
  // 0u.
  explicit CInvalidTimeoutException(unsigned id);
};

// Shares the invalid network address status with the Ethernet, IPv4 and IPv6 range exceptions, so
// only the message or the type separates them.
class CInvalidAddressException : public CQrelFWException {
 public:
  explicit CInvalidAddressException(const char* text);
  CInvalidAddressException(const char* text, int value);
};

class CInvalidAddrSetTypeException : public CQrelFWException {
 public:
  explicit CInvalidAddrSetTypeException(int type);
};

class CInvalidRuleActionException : public CQrelFWException {
 public:
  explicit CInvalidRuleActionException(unsigned action);
};

class CInsufficientMsgBufException : public CQrelFWException {
 public:
  // The needed size comes first: 16 and 8 read "expect 16 byte in message buffer, but only get 8
  // bytes".
  CInsufficientMsgBufException(unsigned expected, unsigned got);
};

class CInvalidEtherRangeException : public CQrelFWException {
 public:
  explicit CInvalidEtherRangeException(const char* text);
};

class CInvalidIPv4RangeException : public CQrelFWException {
 public:
  // The addresses are read only during construction and not kept, so they may be locals of the
  // throwing function; either may be null.
  CInvalidIPv4RangeException(const in_addr* start, const in_addr* end);
};

class CInvalidIPv6RangeException : public CQrelFWException {
 public:
  CInvalidIPv6RangeException(const in6_addr* start, const in6_addr* end);
};

// Reports the same status as CCannotOpenFileException, so an FW_* caller sees one code for both.
class CCannotOpenDevException : public CQrelFWException {
 public:
  CCannotOpenDevException(const char* device, int error);
};

class CIoctlException : public CQrelFWException {
 public:
  explicit CIoctlException(const char* text);
};

class CPortNotFoundException : public CQrelFWException {
 public:
  explicit CPortNotFoundException(const char* text);
};

class CInvalidL4PortException : public CQrelFWException {
 public:
  // A negative int converts silently to unsigned: -1 is reported as port 4294967295. A literal 0
  // is ambiguous with the pointer form.
  explicit CInvalidL4PortException(unsigned port);
  explicit CInvalidL4PortException(const char* text);
  explicit CInvalidL4PortException(const std::string& text);
};

class CInvalidL4PortRangeException : public CQrelFWException {
 public:
  CInvalidL4PortRangeException(unsigned low, unsigned high);
  explicit CInvalidL4PortRangeException(const char* text);
};

class CIntegerOverflowException : public CQrelFWException {
 public:
  CIntegerOverflowException(const char* text, int value);
};

class COutOfMemoryException : public CQrelFWException {
 public:
  // The size is an int, so the count passed has to fit below 2147483648.
  explicit COutOfMemoryException(int bytes);
};

// Uses the same status as CInsufficientMsgBufException, but reports only the size given, not the
// size needed.
class CBufferTooSmallException : public CQrelFWException {
 public:
  explicit CBufferTooSmallException(int bytes);
};

class CCannotOpenFileException : public CQrelFWException {
 public:
  CCannotOpenFileException(const std::string& text, const std::string& fileName);
};

class CCannotInitializeIOException : public CQrelFWException {
 public:
  explicit CCannotInitializeIOException(int ioType);
};

// Unknown type, bad direction and duplicate definition of a protocol spec all map to the same
// invalid protocol spec status.
class CUnknownProtocolSpecTypeException : public CQrelFWException {
 public:
  explicit CUnknownProtocolSpecTypeException(int type);
};

class CUnknownMsgBufTypeException : public CQrelFWException {
 public:
  explicit CUnknownMsgBufTypeException(int type);
};

class CUnknownIOTypeException : public CQrelFWException {
 public:
  explicit CUnknownIOTypeException(int type);
};

// Has the status of CSocketException, so a handler going by getCode() treats both alike.
class CUnknownSocketTypeException : public CQrelFWException {
 public:
  explicit CUnknownSocketTypeException(int type);
};

class CTooManyL4PortException : public CQrelFWException {
 public:
  explicit CTooManyL4PortException(int count);
  explicit CTooManyL4PortException(const char* text);
};

class CInvalidRuleDirectionException : public CQrelFWException {
 public:
  explicit CInvalidRuleDirectionException(int direction);
};

class CInvalidProtocolSpecDirException : public CQrelFWException {
 public:
  explicit CInvalidProtocolSpecDirException(int direction);
};

class CInvalidTCPFlagsException : public CQrelFWException {
 public:
  explicit CInvalidTCPFlagsException(unsigned flags);
};

class CIDTooLongException : public CQrelFWException {
 public:
  explicit CIDTooLongException(const char* id);
};

class CTCPOptionsTooLongException : public CQrelFWException {
 public:
  explicit CTCPOptionsTooLongException(int length);
};

class CDuplicateProtocolSpecException : public CQrelFWException {
 public:
  // specObjectType is the object type id of the spec kind (68 to 77).
  explicit CDuplicateProtocolSpecException(int specObjectType);
};

class CSocketException : public CQrelFWException {
 public:
  explicit CSocketException(const char* text);
};

class CIpfixPacketFullException : public CQrelFWException {
 public:
  CIpfixPacketFullException();
};

class CInvalidInputDataException : public CQrelFWException {
 public:
  explicit CInvalidInputDataException(const char* text);
};

// Maps to not supported, as CUnsupportedException does by default, although the two types are
// unrelated below the base.
class CUnknownIpfixTemplateTypeException : public CQrelFWException {
 public:
  explicit CUnknownIpfixTemplateTypeException(int templateId);
};

// The text is the sole detail here, since the status is the general internal error.
class CIpfixFWException : public CQrelFWException {
 public:
  explicit CIpfixFWException(const char* text);
};

}  // namespace QrelFirewall
