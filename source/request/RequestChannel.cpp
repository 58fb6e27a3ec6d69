/*
 * Keeps the channels and aliases that static registration objects hand in and finds them by name.
 * Lookups scan the lists in registration order, and the pointers stay owned by the registering
 * code, so those objects must outlive any lookup.
 */
#include "source/request/RequestChannel.hpp"

namespace {

// A static inside the function is built on first use, so a registration object in another source
// file can run before this file's own statics.
std::vector<const RequestChannel*>& ChannelList() {
  static std::vector<const RequestChannel*> list;
  return list;
}

std::vector<const RequestAlias*>& AliasList() {
  static std::vector<const RequestAlias*> list;
  return list;
}

}  // namespace

RequestChannelRegistration::RequestChannelRegistration(const RequestChannel& channel) {
  ChannelList().push_back(&channel);
}

RequestAliasRegistration::RequestAliasRegistration(const RequestAlias& alias) { AliasList().push_back(&alias); }

const std::vector<const RequestChannel*>& RequestChannels() { return ChannelList(); }
const std::vector<const RequestAlias*>& RequestAliases() { return AliasList(); }

const RequestChannel* FindRequestChannel(const std::string& name, const RequestAlias** alias) {
  if (alias != nullptr) *alias = nullptr;
  for (const RequestChannel* c : ChannelList())
    if (name == c->name) return c;
  for (const RequestAlias* a : AliasList())
    if (name == a->name) {
      if (alias != nullptr) *alias = a;
      // Looks up the alias's target without the alias pointer, so *alias keeps the name the caller
      // used.
      return FindRequestChannel(a->channel);
    }
  return nullptr;
}

const RequestField* FindRequestField(const RequestChannel& channel, const std::string& name) {
  for (size_t i = 0; i < channel.fieldCount; ++i)
    if (name == channel.fields[i].name) return &channel.fields[i];
  return nullptr;
}
