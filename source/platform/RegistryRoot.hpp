// Where the registry lives: ORVNOTIFY_REGISTRY_DIR when set; for root the machine's
// /var/lib/orvnotify/registry; for anyone else their own state directory (XDG Base
// Directory: $XDG_STATE_HOME, else ~/.local/state) under orvnotify/registry, so that an
// ordinary user needs no set-up. Header-only: the front end names the directory in its
// messages with the same rule.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string RegistryRootDirectory() {
  static const char kMachineRoot[] = "/var/lib/orvnotify/registry";
  static const char kBelowState[] = "/orvnotify/registry";
  const char* dir = std::getenv("ORVNOTIFY_REGISTRY_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  if (::geteuid() == 0) return kMachineRoot;
  // XDG base directories are absolute paths only; a relative one is ignored.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + kBelowState;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state" + kBelowState;
  return kMachineRoot;
}
