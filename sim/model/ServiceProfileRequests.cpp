// Service profiles on the firewall device: create (8), apply (9: puts the
// profile on the filter named in the record, replacing the one there, and
// the filter's record then holds the profile id), remove (10), count (11)
// and get (12).  One profile per filter; a profile names an existing
// instance.
#include <algorithm>
#include <cerrno>

#include "Handlers.h"
#include "ServiceRecords.h"
#include "SimBytes.h"
#include "SimHost.h"

namespace Sim {

namespace {

using namespace ServiceRecord;

// Gives end() when no profile names the filter. The iterator is good only until s.profiles next
// grows or shrinks. createProfile and applyProfile both look here before adding, which is how they
// keep to one profile per filter.
std::vector<SimServiceProfile>::iterator findProfile(HostState& s, const std::string& filter) {
  return std::find_if(s.profiles.begin(), s.profiles.end(),
                      [&](const SimServiceProfile& p) { return p.filter == filter; });
}

// The order of the checks decides the error: an empty name gives EINVAL, an instance that is
// absent or marked gives ENOENT, and a filter that already has a profile gives EEXIST. Unlike
// applyProfile it neither looks the filter up nor changes its serviceProfile.
void createProfile(SimHost& host, SimRequest& req) {
  HostState& s = host.state();
  std::string filter = Bytes::text(req.block(), kProfFilter, kProfFilterWidth);
  std::string instance = Bytes::text(req.block(), kProfInstance, kProfInstanceWidth);
  if (filter.empty() || instance.empty()) return req.fail(EINVAL);
  // An instance marked for deletion stays listed while profiles name it, but it takes no new ones.
  auto inst = std::find_if(
      s.instances.begin(), s.instances.end(),
      [&](const SimServiceInstance& i) { return i.id == instance && !i.markedForDeletion; });
  if (inst == s.instances.end()) return req.fail(ENOENT);
  if (findProfile(s, filter) != s.profiles.end()) return req.fail(EEXIST);
  // The whole block is kept as the record, so fields not read here, such as the vendor templates,
  // come back unchanged in getProfiles.
  s.profiles.push_back(SimServiceProfile{filter, instance, req.block()});
}

// The pointer leads into s.filters, so use it before that container changes. Null means no filter
// has this name.
SimFilter* findFilter(HostState& s, const std::string& name) {
  auto it = std::find_if(s.filters.begin(), s.filters.end(),
                         [&](const SimFilter& f) { return f.name == name; });
  return it == s.filters.end() ? nullptr : &*it;
}

void applyProfile(SimHost& host, SimRequest& req) {
  HostState& s = host.state();
  std::string filter = Bytes::text(req.block(), kProfFilter, kProfFilterWidth);
  std::string instance = Bytes::text(req.block(), kProfInstance, kProfInstanceWidth);
  std::string id = Bytes::text(req.block(), kProfId, kProfIdWidth);
  // The id is required here, though not in createProfile, because it is what the filter's record
  // will hold. This and the two lookups below come before the first write, so a refused request
  // leaves profile and filter as they were.
  if (filter.empty() || instance.empty() || id.empty()) return req.fail(EINVAL);
  SimFilter* f = findFilter(s, filter);
  if (f == nullptr) return req.fail(ENOENT);
  auto inst = std::find_if(
      s.instances.begin(), s.instances.end(),
      [&](const SimServiceInstance& i) { return i.id == instance && !i.markedForDeletion; });
  if (inst == s.instances.end()) return req.fail(ENOENT);
  auto it = findProfile(s, filter);
  // An existing profile is overwritten in place and keeps its position in the list, which is also
  // the order getProfiles answers in.
  if (it != s.profiles.end()) {
    *it = SimServiceProfile{filter, instance, req.block()};
  } else {
    s.profiles.push_back(SimServiceProfile{filter, instance, req.block()});
  }
  f->serviceProfile = id;
}

void destroyProfile(SimHost& host, SimRequest& req) {
  HostState& s = host.state();
  auto it = findProfile(s, Bytes::text(req.block(), kProfFilter, kProfFilterWidth));
  if (it == s.profiles.end()) return req.fail(ENOENT);
  // Copied out because erase() below invalidates the iterator, and the name is still needed to
  // look for other users of the instance.
  std::string instance = it->instanceId;
  // A profile can exist for a filter that is not on the host, so a missing filter is no error.
  // This must also run before the erase, as it reads the filter's name through the iterator.
  if (SimFilter* f = findFilter(s, it->filter)) f->serviceProfile.clear();
  s.profiles.erase(it);
  // A marked instance goes with the last profile that named it.
  bool stillNamed =
      std::any_of(s.profiles.begin(), s.profiles.end(),
                  [&](const SimServiceProfile& p) { return p.instanceId == instance; });
  // With si-1 marked and named by two profiles, removing the first leaves the instance in place
  // and removing the second erases it. An unmarked instance stays even when no profile names it.
  if (!stillNamed) {
    std::erase_if(s.instances, [&](const SimServiceInstance& i) {
      return i.id == instance && i.markedForDeletion;
    });
  }
}

// An empty filter name in the query selects every profile. The pointers lead into s.profiles, so
// the caller must finish with them before that list changes.
std::vector<const SimServiceProfile*> selected(SimHost& host, SimRequest& req) {
  std::string filter = Bytes::text(req.block(), kProfQueryFilter, kProfQueryFilterWidth);
  std::vector<const SimServiceProfile*> out;
  for (const auto& p : host.state().profiles) {
    if (filter.empty() || p.filter == filter) out.push_back(&p);
  }
  return out;
}

void countProfiles(SimHost& host, SimRequest& req) {
  uint32_t count = static_cast<uint32_t>(selected(host, req).size());
  // The override changes only the number reported; in getProfiles the records already copied stay
  // as they are.
  if (req.countOverride) count = static_cast<uint32_t>(*req.countOverride);
  Bytes::put32(req.block(), kProfQueryCount, count);
}

void getProfiles(SimHost& host, SimRequest& req) {
  std::vector<uint8_t>& buffer = req.buffer(0);
  uint32_t claimed = Bytes::get32(req.block(), kProfQueryLength);
  // The smaller of the real buffer and the length the caller claims is the limit, so neither is
  // overrun.
  size_t capacity = buffer.size() < claimed ? buffer.size() : claimed;
  size_t written = 0;
  for (const SimServiceProfile* p : selected(host, req)) {
    // Only whole records are written, and running out of room is not an error. With a capacity of
    // 600, two records take 584 bytes, a third would need 876, and the count reported is 2.
    if ((written + 1) * kProfileSize > capacity) break;
    uint8_t* rec = buffer.data() + written * kProfileSize;
    std::memcpy(rec, p->record.data(), kProfileSize);
    // Rewrites the name in the answered copy only; the stored record keeps its NUL.
    if (req.namesWithoutNul) {
      Bytes::putText(rec + kProfFilter, kProfFilterWidth, p->filter, true);
    }
    ++written;
  }
  uint32_t count = static_cast<uint32_t>(written);
  if (req.countOverride) count = static_cast<uint32_t>(*req.countOverride);
  Bytes::put32(req.block(), kProfQueryCount, count);
}

}  // namespace

void registerServiceProfileHandlers(SimHost& host) {
  using Platform::DeviceKind;
  host.registerDevice(DeviceKind::Qrel, 8, createProfile);
  host.registerDevice(DeviceKind::Qrel, 9, applyProfile);
  host.registerDevice(DeviceKind::Qrel, 10, destroyProfile);
  host.registerDevice(DeviceKind::Qrel, 11, countProfiles);
  host.registerDevice(DeviceKind::Qrel, 12, getProfiles);
}

}  // namespace Sim
