// The service-insertion code's own exception family.  The base is private on
// purpose: `catch (std::exception&)` must not swallow these, so the entry
// points catch `QrelTarn::CQrelTarnException&` first.
#pragma once

#include <cstdio>
#include <exception>
#include <string>

#include "service/TarnStatus.h"

namespace QrelTarn {

// Each derived class fixes its status while it builds this base, so a handler that catches the
// base by reference still reads the matching status and message.
class CQrelTarnException : private std::exception {
 public:
  CQrelTarnException() : mStatus(TarnStatus::Unknown) {}
  // Takes the message by value and moves it into place; a caller that names no status gets
  // Unknown, which getCode gives as 5.
  explicit CQrelTarnException(std::string message, TarnStatus status = TarnStatus::Unknown)
      : mMessage(std::move(message)), mStatus(status) {}
  CQrelTarnException(const CQrelTarnException&) = default;
  ~CQrelTarnException() override = default;

  // The pointer belongs to mMessage and lasts no longer than the exception object; a
  // default-constructed exception gives an empty string, not null.
  const char* what() const noexcept override { return mMessage.c_str(); }
  TarnStatus status() const { return mStatus; }
  // The status as a number, for log lines.
  int getCode() const { return static_cast<int>(mStatus); }

 private:
  std::string mMessage;
  TarnStatus mStatus;
};

class CCannotOpenDevException : public CQrelTarnException {
 public:
  CCannotOpenDevException(const std::string& device, int error)
      : CQrelTarnException(format(device, error), TarnStatus::Unavailable) {}

 private:
  // Static because it runs while the base's arguments are being built, before there is an object
  // to call it on.
  static std::string format(const std::string& device, int error) {
    char text[256];
    // Text past 255 characters is cut, and a long device name then loses the error number, which
    // comes last.
    std::snprintf(text, sizeof text, "cannot open device %s: %d", device.c_str(), error);
    return text;
  }
};

class CCannotOpenFileException : public CQrelTarnException {
 public:
  CCannotOpenFileException(const std::string& text, const std::string& file)
      : CQrelTarnException(text + " : " + file, TarnStatus::Unavailable) {}
};

class CInvalidInputDataException : public CQrelTarnException {
 public:
  explicit CInvalidInputDataException(const std::string& text)
      : CQrelTarnException(text, TarnStatus::InvalidInput) {}
};

class CCannotInitLibException : public CQrelTarnException {
 public:
  explicit CCannotInitLibException(const std::string& text)
      : CQrelTarnException(text, TarnStatus::Unavailable) {}
};

}  // namespace QrelTarn
