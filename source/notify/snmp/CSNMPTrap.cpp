// CSNMPTrap: the exported handle over CSNMPTrapImpl. Without an implementation (out of
// memory) a send answers ORV_SNMP_NO_MEMORY; a text that cannot be stored is dropped, as
// with any limit.
#include "orvnotify/CSNMPTrap.hpp"

#include "frame/ExportEdge.hpp"
#include "frame/SharedImpl.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SNMPTrapImpl.hpp"

CSNMPTrap::CSNMPTrap() : m_impl(ExportEdge(nullptr, [] { return NewShared<CSNMPTrapImpl>(); })) {}

// Copies share one implementation (frame/SharedImpl.hpp); the last one deletes it.
CSNMPTrap::CSNMPTrap(const CSNMPTrap& other) : m_impl(ShareImpl(other.m_impl)) {}

CSNMPTrap& CSNMPTrap::operator=(const CSNMPTrap& other) {
  if (this != &other) AssignShared(m_impl, other.m_impl);
  return *this;
}

CSNMPTrap::~CSNMPTrap() { DropImpl(m_impl); }

void CSNMPTrap::SetConfig(unsigned long specificTrap, const char* community) {
  if (m_impl) ExportEdge([&] { m_impl->SetConfig(specificTrap, community); });
}

void CSNMPTrap::InsertOneSentence(const char* text) {
  if (m_impl) ExportEdge([&] { m_impl->InsertOneSentence(text); });
}

void CSNMPTrap::ResetBuffer() {
  if (m_impl) m_impl->ResetBuffer();
}

void CSNMPTrap::SetTimeout(int ms) {
  if (m_impl) m_impl->SetTimeout(ms);
}

int CSNMPTrap::SendTrap(const char* address) {
  if (m_impl == nullptr) return ORV_SNMP_NO_MEMORY;
  return ExportEdge(ORV_SNMP_NO_MEMORY, [&] { return m_impl->SendTrap(address); });
}

int CSNMPTrap::SendTrap(const char* address, unsigned long specificTrap, const char* community,
                        const char* text) {
  SetConfig(specificTrap, community);
  InsertOneSentence(text);
  return SendTrap(address);
}

int CSNMPTrap::SendTrap(const char* address, const char* enterprise, int genericTrap, const ORV_SnmpVarBind* vars,
                        unsigned count) {
  if (m_impl == nullptr) return ORV_SNMP_NO_MEMORY;
  return ExportEdge(ORV_SNMP_NO_MEMORY, [&] { return m_impl->SendTrap(address, enterprise, genericTrap, vars, count); });
}
