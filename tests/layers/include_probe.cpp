// Compiled by the include probes with one layer's include path, and nothing
// in it but the header under test.
#include QREL_PROBE_HEADER
