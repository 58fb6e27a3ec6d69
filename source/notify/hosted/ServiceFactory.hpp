// The form every hosted service's maker has: the destination URL as read, its options
// (the URL's query and the keys of its config entry), and the service, or a result code
// with a one-line *error.
#pragma once

#include <memory>
#include <string>

#include "source/notify/hosted/HostedService.hpp"

namespace hosted {

using ServiceMaker = int (*)(const ServiceURL& url, const ServiceOptions& options,
                             std::unique_ptr<HostedService>* service, std::string* error);

}  // namespace hosted

namespace hosted {

// A maker for a service class with int Init(url, options, error); each service's file
// defines its maker as this template for its class.
template <class Service>
int MakeService(const ServiceURL& url, const ServiceOptions& options, std::unique_ptr<HostedService>* service,
                std::string* error) {
  auto made = std::make_unique<Service>();
  const int code = made->Init(url, options, error);
  if (code == 0) *service = std::move(made);
  return code;
}

}  // namespace hosted
