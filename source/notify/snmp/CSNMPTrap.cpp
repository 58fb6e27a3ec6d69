// CSNMPTrap: the exported handle over CSNMPTrapImpl. Nothing throws out of it.
#include "orvnotify/CSNMPTrap.hpp"

#include <new>

#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SNMPTrapImpl.hpp"

CSNMPTrap::CSNMPTrap() : m_impl(new (std::nothrow) CSNMPTrapImpl) {}

CSNMPTrap::~CSNMPTrap() { delete m_impl; }

void CSNMPTrap::SetConfig(unsigned long specificTrap, const char* community) {
  if (m_impl) m_impl->SetConfig(specificTrap, community);
}

void CSNMPTrap::InsertOneSentence(const char* text) {
  if (m_impl == nullptr) return;
  try {
    m_impl->InsertOneSentence(text);
  } catch (const std::bad_alloc&) {
    // Out of memory: the rest of the text is dropped, as with any limit.
  }
}

void CSNMPTrap::ResetBuffer() {
  if (m_impl) m_impl->ResetBuffer();
}

int CSNMPTrap::SendTrap(const char* address) {
  if (m_impl == nullptr) return ORV_SNMP_NO_MEMORY;
  try {
    return m_impl->SendTrap(address);
  } catch (const std::bad_alloc&) {
    return ORV_SNMP_NO_MEMORY;
  }
}

int CSNMPTrap::SendTrap(const char* address, unsigned long specificTrap, const char* community,
                        const char* text) {
  SetConfig(specificTrap, community);
  InsertOneSentence(text);
  return SendTrap(address);
}
