// What a static initialiser of another unit saw of the schema before main.
#pragma once

namespace QrelFirewall::testing {

struct SchemaStaticProbe {
  bool ran = false;
  bool fileFound = false;
  bool ruleDescriptorFound = false;
};

const SchemaStaticProbe& schemaStaticProbe();

}  // namespace QrelFirewall::testing
