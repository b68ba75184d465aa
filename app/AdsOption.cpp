/*
 * Keeps one process-wide record of ad settings and networks: the setters fill in the settings, so
 * they must run before the first GameServicesForProcess call, which builds the networks from them.
 */
#include "app/AdsOption.h"

#include <memory>

#include "game/ads/AdIds.h"
#include "platform/ads/AdNetworks.h"

namespace hf::app {

namespace {

struct ProcessAds {
  AdNetworkSettings settings;  ///< fill by default
  std::shared_ptr<AdNetworks> networks;
};

ProcessAds& Process() {
  static ProcessAds ads;
  return ads;
}

}  // namespace

bool SetAdPolicy(std::string_view value) {
  const std::optional<EAdPolicy> policy = ParseAdPolicy(value);
  if (!policy) return false;
  Process().settings.policy = *policy;
  return true;
}

void SetAdSeed(uint64_t seed) { Process().settings.seed = seed; }

GameServicesOptions GameServicesForProcess() {
  ProcessAds& p = Process();
  // Runs once; later calls share the networks already made.
  if (!p.networks) p.networks = MakeAdNetworks(p.settings);
  GameServicesOptions o;
  o.adNetworks = p.networks;
  return o;
}

}  // namespace hf::app
