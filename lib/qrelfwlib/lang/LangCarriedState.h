// What a parse carries from one command to the next: the default switch-port
// designator, which "config default agent" sets and every command that names
// no designator uses.
//
// A part of a split script (LangSplitParse.h) starts from the state every
// parse starts from, and stands only if it ends with that state again; the
// split compares the struct whole, so a field added here is compared too.
#pragma once

#include <cstring>
#include <type_traits>

#include "qrelfw/FWPyxPort.h"

namespace QrelFirewall {

struct LangCarriedState {
  pyx_port_t defaultPort;

  // Every parse starts from this: no port, agent "ostrel-sfw".
  static LangCarriedState starting() {
    LangCarriedState state;
    state.defaultPort.clear();
    state.defaultPort.setAgent("ostrel-sfw");
    return state;
  }

  bool operator==(const LangCarriedState& other) const {
    return std::memcmp(this, &other, sizeof *this) == 0;
  }
};

// Compared byte for byte: padding, or any byte outside a field's value, would
// make equal states differ.
static_assert(std::has_unique_object_representations_v<LangCarriedState>,
              "the carried state must be comparable byte for byte");

}  // namespace QrelFirewall
