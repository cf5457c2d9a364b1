// A set made at its first member.  Composite containers carry two sets that
// most of them never fill, and tens of thousands of them stand at once.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>

namespace QrelFirewall {

template <typename Set>
class PBLazySet {
 public:
  using value_type = typename Set::value_type;
  using const_iterator = typename Set::const_iterator;

  PBLazySet() = default;
  PBLazySet(const PBLazySet& other) { *this = other; }
  PBLazySet(PBLazySet&&) noexcept = default;
  PBLazySet& operator=(const PBLazySet& other) {
    if (this != &other) m_set = other.empty() ? nullptr : std::make_unique<Set>(*other.m_set);
    return *this;
  }
  PBLazySet& operator=(PBLazySet&&) noexcept = default;
  PBLazySet& operator=(std::initializer_list<value_type> values) {
    m_set = values.size() == 0 ? nullptr : std::make_unique<Set>(values);
    return *this;
  }

  // The set itself, empty when it was never made.
  const Set& get() const { return m_set ? *m_set : none(); }
  operator const Set&() const { return get(); }

  bool empty() const { return !m_set || m_set->empty(); }
  size_t size() const { return m_set ? m_set->size() : 0; }
  size_t count(const value_type& value) const { return m_set ? m_set->count(value) : 0; }
  const_iterator begin() const { return get().begin(); }
  const_iterator end() const { return get().end(); }

  template <typename... Args>
  auto insert(Args&&... args) {
    if (!m_set) m_set = std::make_unique<Set>();
    return m_set->insert(std::forward<Args>(args)...);
  }
  void clear() { m_set.reset(); }

  bool operator==(const PBLazySet& other) const { return get() == other.get(); }
  friend bool operator==(const PBLazySet& lazy, const Set& set) { return lazy.get() == set; }

 private:
  static const Set& none() {
    static const Set empty;
    return empty;
  }

  std::unique_ptr<Set> m_set;
};

}  // namespace QrelFirewall
