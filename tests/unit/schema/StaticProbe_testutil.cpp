// Touches the schema only through default_instance() during static
// initialisation, as a library user's own static object would.
#include <google/protobuf/descriptor.h>

#include "StaticProbe.h"
#include "lib/qrelfwlib/tarn.pb.h"

namespace QrelFirewall::testing {

namespace {

SchemaStaticProbe probeNow() {
  SchemaStaticProbe probe;
  probe.ran = true;
  const tarn::Rule& rule = tarn::Rule::default_instance();
  (void)rule.id();
  const auto* pool = google::protobuf::DescriptorPool::generated_pool();
  probe.fileFound = pool->FindFileByName("lib/qrelfwlib/tarn.proto") != nullptr;
  probe.ruleDescriptorFound = pool->FindMessageTypeByName("tarn.Rule") != nullptr;
  return probe;
}

const SchemaStaticProbe gProbe = probeNow();

}  // namespace

const SchemaStaticProbe& schemaStaticProbe() {
  return gProbe;
}

}  // namespace QrelFirewall::testing
