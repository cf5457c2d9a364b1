// The rules of a ruleset message, parsed one at a time: loading never holds
// the whole parsed message beside the records made of it.
//
// open() parses everything but the rules into the caller's message and checks
// that every rule parses, so that it fails exactly when the whole message
// would; next() then parses each rule again, in order, into one reused
// message.  A message
// whose top level is not written the plain way (groups, overlong tags or
// lengths) is parsed whole instead, and its rules are handed out from there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tarn {
class Rule;
class RuleSet;
}  // namespace tarn

namespace QrelFirewall {

class PBRuleSource {
 public:
  PBRuleSource();
  ~PBRuleSource();
  PBRuleSource(const PBRuleSource&) = delete;
  PBRuleSource& operator=(const PBRuleSource&) = delete;

  // `data` must outlive the source.  False when the message does not parse
  // whole or misses a required field.
  bool open(tarn::RuleSet* head, const uint8_t* data, uint32_t length);

  int size() const { return m_count; }
  int layer2Rules() const { return m_layer2; }
  // The next of the size() rules, valid until the next call; the caller may
  // change it.
  tarn::Rule* next();

 private:
  bool split(std::string* rest);

  const uint8_t* m_pos = nullptr;
  const uint8_t* m_end = nullptr;
  tarn::RuleSet* m_whole = nullptr;
  std::unique_ptr<tarn::Rule> m_rule;
  int m_count = 0;
  int m_layer2 = 0;
  int m_next = 0;
};

}  // namespace QrelFirewall
