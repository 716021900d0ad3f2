// Prints the installer kind this executable records, for the packaging test.
#include <cstdio>

#include "update/build_identity.h"

int main() {
  std::puts(corvane::update::package_kind_word(corvane::update::current_build_identity().kind).c_str());
  return 0;
}
