// UUIDs, vNIC ids, container ids and switch-port texts.
#include "support/QrelFWUtilUuid.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qrelfw/FWPyxPort.h"
#include "support/QrelFWException.h"
#include "support/UtilText.h"

namespace QrelFirewall {

namespace {

#define SPACED_IN                                                                              \
  "%2hhx %2hhx %2hhx %2hhx %2hhx %2hhx %2hhx %2hhx-%2hhx %2hhx %2hhx %2hhx %2hhx %2hhx %2hhx " \
  "%2hhx"
#define CANON_IN \
  "%2hhx%2hhx%2hhx%2hhx-%2hhx%2hhx-%2hhx%2hhx-%2hhx%2hhx-%2hhx%2hhx%2hhx%2hhx%2hhx%2hhx"
#define SPACED_OUT "%02x %02x %02x %02x %02x %02x %02x %02x-%02x %02x %02x %02x %02x %02x %02x %02x"
#define CANON_OUT "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x"
#define UUID_ARGS(u)                                                                             \
  u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14], \
      u[15]
#define UUID_PTRS(u)                                                                            \
  &u[0], &u[1], &u[2], &u[3], &u[4], &u[5], &u[6], &u[7], &u[8], &u[9], &u[10], &u[11], &u[12], \
      &u[13], &u[14], &u[15]

enum class UuidForm { kSpaced, kCanonical };

// The most digits of a NIC index (0 to 999) and of a switch port's number
// (0 to 16777215, the record's 24 bits).
constexpr int kIndexDigits = 3, kPortDigits = 8;

// Where a reader stopped in its text (-1: it took none), the form of the
// uuid it took and the most digits of the number after it (0: none).
struct FormRead {
  int end = -1;
  UuidForm form = UuidForm::kSpaced;
  int numberDigits = 0;
};

FormRead ReadUuid(uint8_t uuid[16], const char* text, bool canonical) {
  int end = -1;
  if (canonical) {
    if (std::sscanf(text, CANON_IN "%n", UUID_PTRS(uuid), &end) == 16)
      return {end, UuidForm::kCanonical, 0};
  } else if (std::sscanf(text, SPACED_IN "%n", UUID_PTRS(uuid), &end) == 16) {
    return {end, UuidForm::kSpaced, 0};
  }
  return {};
}

// The first vNIC-id form that reads all 17 values decides; a NIC index is
// never negative, though the number reader takes a sign.
FormRead ReadVnicId(uint8_t uuid[16], int* index, const char* text) {
  int end = -1;
  if (std::sscanf(text, CANON_IN ".%3d%n", UUID_PTRS(uuid), index, &end) == 17)
    return *index >= 0 ? FormRead{end, UuidForm::kCanonical, kIndexDigits} : FormRead{};
  if (std::sscanf(text, SPACED_IN ":%3d%n", UUID_PTRS(uuid), index, &end) == 17)
    return *index >= 0 ? FormRead{end, UuidForm::kSpaced, kIndexDigits} : FormRead{};
  if (std::sscanf(text, SPACED_IN ".%3d%n", UUID_PTRS(uuid), index, &end) == 17 && *index >= 0)
    return {end, UuidForm::kSpaced, kIndexDigits};
  return {};
}

// A switch port in the forms of a vNIC id, its number in place of the index.
// The number reader takes a sign too: "-1" comes out above the range.
FormRead ReadSwitchPort(uint8_t uuid[16], uint32_t* port, const char* text) {
  unsigned number = 0;
  int end = -1;
  FormRead read;
  if (std::sscanf(text, CANON_IN ".%8u%n", UUID_PTRS(uuid), &number, &end) == 17)
    read = {end, UuidForm::kCanonical, kPortDigits};
  else if (std::sscanf(text, SPACED_IN ":%8u%n", UUID_PTRS(uuid), &number, &end) == 17 ||
           std::sscanf(text, SPACED_IN ".%8u%n", UUID_PTRS(uuid), &number, &end) == 17)
    read = {end, UuidForm::kSpaced, kPortDigits};
  if (read.end < 0 || number > pyx_port_t::kIndexMask) return {};
  *port = number;
  return read;
}

// A vNIC id, else a bare spaced or canonical uuid naming a VM.
FormRead ReadVnicOrVm(const char* text, uint8_t uuid[16], int* index, int* hasIndex) {
  *hasIndex = 0;
  *index = 0;
  FormRead read = ReadVnicId(uuid, index, text);
  if (read.end >= 0) {
    *hasIndex = 1;
    return read;
  }
  *index = 0;
  read = ReadUuid(uuid, text, false);
  return read.end >= 0 ? read : ReadUuid(uuid, text, true);
}

// Where a uuid written in `form` ends, or null.  A canonical uuid holds
// exactly 8-4-4-4-12 hex digits; a spaced one sixteen groups of one or two,
// with blanks between them and a '-' between the eighth and the ninth, which
// blanks may follow as they follow the other groups.
const char* UuidWritten(const char* text, UuidForm form) {
  if (form == UuidForm::kCanonical) {
    constexpr int kDigits[] = {8, 4, 4, 4, 12};
    for (int group = 0; group < 5; ++group) {
      if (group != 0 && *text++ != '-') return nullptr;
      text = detail::digitRun(text, kDigits[group], kDigits[group], true);
      if (text == nullptr) return nullptr;
    }
    return text;
  }
  for (int group = 0; group < 16; ++group) {
    if (group == 8) {
      if (*text++ != '-') return nullptr;
      text = detail::skipBlanks(text);
    } else if (group != 0) {
      const char* blanks = text;
      text = detail::skipBlanks(blanks);
      if (text == blanks) return nullptr;
    }
    text = detail::digitRun(text, 1, 2, true);
    if (text == nullptr) return nullptr;
  }
  return text;
}

// The number readers behind %x and %d skip blanks, take a sign, and read
// "0x" as a prefix, so a group short of a digit, written with a blank, a
// sign or a "0x" still gives a byte.  What was read must be written as its
// form is, and only blanks may stand around it or between an index and the
// '.' or ':' before it.
bool ReadWhole(const char* text, FormRead read) {
  if (read.end < 0) return false;
  const char* at = UuidWritten(detail::skipBlanks(text), read.form);
  if (at != nullptr && read.numberDigits > 0)
    at = *at == '.' || *at == ':'
             ? detail::digitRun(detail::skipBlanks(at + 1), 1, read.numberDigits, false)
             : nullptr;
  return at == text + read.end && *detail::skipBlanks(at) == '\0';
}

}  // namespace

bool string2uuid(uint8_t uuid[16], const char* text) {
  if (uuid == nullptr || text == nullptr) return false;
  return ReadUuid(uuid, text, false).end >= 0;
}

bool string2canonicaluuid(uint8_t uuid[16], const char* text) {
  if (uuid == nullptr || text == nullptr) return false;
  return ReadUuid(uuid, text, true).end >= 0;
}

bool string2vnicid(uint8_t uuid[16], int* index, const char* text) {
  if (uuid == nullptr || index == nullptr || text == nullptr) return false;
  return ReadVnicId(uuid, index, text).end >= 0;
}

bool string2uuidwhole(uint8_t uuid[16], const char* text) {
  if (uuid == nullptr || text == nullptr) return false;
  return ReadWhole(text, ReadUuid(uuid, text, false));
}

bool string2vnicidwhole(uint8_t uuid[16], int* index, const char* text) {
  if (uuid == nullptr || index == nullptr || text == nullptr) return false;
  return ReadWhole(text, ReadVnicId(uuid, index, text));
}

bool string2pyxportwhole(uint8_t uuid[16], uint32_t* port, const char* text) {
  if (uuid == nullptr || port == nullptr || text == nullptr) return false;
  return ReadWhole(text, ReadSwitchPort(uuid, port, text));
}

bool ParseVnicOrVm(const char* text, uint8_t uuid[16], int* index, int* hasIndex) {
  if (text == nullptr || uuid == nullptr || index == nullptr || hasIndex == nullptr) return false;
  return ReadVnicOrVm(text, uuid, index, hasIndex).end >= 0;
}

bool ParseVnicOrVmWhole(const char* text, uint8_t uuid[16], int* index, int* hasIndex) {
  if (text == nullptr || uuid == nullptr || index == nullptr || hasIndex == nullptr) return false;
  return ReadWhole(text, ReadVnicOrVm(text, uuid, index, hasIndex));
}

bool uuid2string(const uint8_t uuid[16], char* buffer, uint32_t size) {
  if (uuid == nullptr) return false;
  return detail::printInto(buffer, size, SPACED_OUT, UUID_ARGS(uuid));
}

bool uuid2canonicalstring(const uint8_t uuid[16], char* buffer, uint32_t size) {
  if (uuid == nullptr) return false;
  return detail::printInto(buffer, size, CANON_OUT, UUID_ARGS(uuid));
}

bool vnicid2string(const uint8_t uuid[16], int index, char* buffer, uint32_t size) {
  if (uuid == nullptr) return false;
  return detail::printInto(buffer, size, CANON_OUT ".%03d", UUID_ARGS(uuid), index);
}

bool uuidstring2vnicidstring(const char* spacedUuid, int index, char* buffer, uint32_t size) {
  uint8_t uuid[16];
  if (!string2uuid(uuid, spacedUuid)) return false;
  return vnicid2string(uuid, index, buffer, size);
}

bool containerid2addrsetid(const std::string& id, char out[36]) {
  if (out == nullptr) return false;
  if (id.size() < 36) {
    std::memset(out, 0, 36);
    std::memcpy(out, id.data(), id.size());
    return true;
  }
  char kind = 't';
  const char* rest = id.c_str();
  if (strncasecmp(rest, "ip-", 3) == 0) {
    kind = 'i';
    rest += 3;
  } else if (strncasecmp(rest, "mac-", 4) == 0) {
    kind = 'm';
    rest += 4;
  }
  uint8_t uuid[16];
  int index = 0;
  // Two digits hold the index: only 0 to 9 keep the id at 35 characters.
  if (!string2vnicid(uuid, &index, rest) || index < 0 || index >= 10) return false;
  char text[36];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%c%02d",
                UUID_ARGS(uuid), kind, index);
  std::memcpy(out, text, 36);
  return true;
}

bool pyxport2string(const pyx_port_t* port, char* buffer, uint32_t size) {
  if (port == nullptr) return false;
  std::string id = port->id();
  return detail::printInto(buffer, size, "\"%s:%d\"", id.c_str(),
                           static_cast<int>(port->index() & 0xffffffu));
}

bool vnicport2string(const pyx_port_t* port, char* buffer, uint32_t size) {
  uint8_t uuid[16];
  if (port == nullptr || !string2uuid(uuid, port->id().c_str()))
    throw CUnsupportedException("pyx switch id format is wrong");
  return vnicid2string(uuid, static_cast<int>(port->index() & 0xffffffu), buffer, size);
}

}  // namespace QrelFirewall
