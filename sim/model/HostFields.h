// Reading one field of a host description, refusing what does not fit: a
// value of the wrong type, and for integers anything but a whole number
// within the field's range (a float, 1e30, -1 for an unsigned field).  Each
// refusal throws std::runtime_error naming the place and the field.
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Sim::HostFields {

[[noreturn]] void refuse(const std::string& where, const char* key, const std::string& what);

template <typename T>
T integer(const nlohmann::json& value, const std::string& where, const char* key) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
  constexpr auto low = std::numeric_limits<T>::min();
  constexpr auto high = std::numeric_limits<T>::max();
  constexpr bool wide = static_cast<uint64_t>(high) > static_cast<uint64_t>(INT64_MAX);
  const bool fits = value.is_number_unsigned()
                        ? value.get<uint64_t>() <= static_cast<uint64_t>(high)
                        : value.is_number_integer() &&
                              value.get<int64_t>() >= static_cast<int64_t>(low) &&
                              (wide || value.get<int64_t>() <= static_cast<int64_t>(high));
  if (!fits) {
    refuse(where, key,
           "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value.is_number_unsigned() ? static_cast<T>(value.get<uint64_t>())
                                    : static_cast<T>(value.get<int64_t>());
}

// The field `key` of obj, or fallback when obj does not have it.
template <typename T>
T field(const nlohmann::json& obj, const char* key, T fallback, const std::string& where) {
  if (!obj.is_object() || !obj.contains(key)) return fallback;
  const nlohmann::json& value = obj.at(key);
  if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) refuse(where, key, "must be true or false");
    return value.get<bool>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) refuse(where, key, "must be a text");
    return value.get<std::string>();
  } else {
    return integer<T>(value, where, key);
  }
}

// The array `key` of obj: empty when obj does not have it.
const nlohmann::json& array(const nlohmann::json& obj, const char* key, const std::string& where);

}  // namespace Sim::HostFields
