// The service-insertion code's own exception family.  The base is private on
// purpose: `catch (std::exception&)` must not swallow these, so the entry
// points catch `QrelTarn::CQrelTarnException&` first.
#pragma once

#include <cstdio>
#include <exception>
#include <string>

namespace QrelTarn {

class CQrelTarnException : private std::exception {
 public:
  CQrelTarnException() : mCode(5) {}
  explicit CQrelTarnException(std::string message, int code = 5)
      : mMessage(std::move(message)), mCode(code) {}
  CQrelTarnException(const CQrelTarnException&) = default;
  ~CQrelTarnException() override = default;

  const char* what() const noexcept override { return mMessage.c_str(); }
  virtual int getCode() const { return mCode; }

 private:
  std::string mMessage;
  int mCode;
};

class CCannotOpenDevException : public CQrelTarnException {
 public:
  CCannotOpenDevException(const std::string& device, int error)
      : CQrelTarnException(format(device, error), 12) {}

 private:
  static std::string format(const std::string& device, int error) {
    char text[256];
    std::snprintf(text, sizeof text, "cannot open device %s: %d", device.c_str(), error);
    return text;
  }
};

class CCannotOpenFileException : public CQrelTarnException {
 public:
  CCannotOpenFileException(const std::string& text, const std::string& file)
      : CQrelTarnException(text + " : " + file, 12) {}
};

class CInvalidInputDataException : public CQrelTarnException {
 public:
  explicit CInvalidInputDataException(const std::string& text) : CQrelTarnException(text, 2) {}
};

class CCannotInitLibException : public CQrelTarnException {
 public:
  explicit CCannotInitLibException(const std::string& text) : CQrelTarnException(text, 12) {}
};

}  // namespace QrelTarn
