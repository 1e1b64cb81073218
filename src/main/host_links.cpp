/*
 * Holds the process's one set of links, built on first use and never destroyed.
 */
#include "main/host_links.h"

namespace corvane {

HostLinks& Links() {
  static auto* links = new HostLinks();
  return *links;
}

}  // namespace corvane
