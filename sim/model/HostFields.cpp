/*
 * Holds the non-template helpers for reading description fields: the common error and the lookup
 * of arrays.
 */
#include "HostFields.h"

namespace Sim::HostFields {

void refuse(const std::string& where, const char* key, const std::string& what) {
  throw std::runtime_error(where + ": field '" + key + "' " + what);
}

const nlohmann::json& array(const nlohmann::json& obj, const char* key, const std::string& where) {
  // Static, because the function returns a reference that must outlive the call.
  static const nlohmann::json empty = nlohmann::json::array();
  if (!obj.is_object() || !obj.contains(key)) return empty;
  const nlohmann::json& value = obj.at(key);
  if (!value.is_array()) refuse(where, key, "must be an array");
  return value;
}

}  // namespace Sim::HostFields
