// CSNMPTrap: an SNMPv1 trap with up to 50 text bindings, sent to UDP port 162. One object
// belongs to one thread at a time. Copies share one implementation, counted: the last
// copy destroyed frees it. Copies used on two threads at once are the caller's to
// serialise.
#ifndef ORVNOTIFY_CSNMPTRAP_HPP
#define ORVNOTIFY_CSNMPTRAP_HPP

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_snmp.h>

class CSNMPTrapImpl;

class ORVNOTIFY_API CSNMPTrap {
 public:
  CSNMPTrap();
  CSNMPTrap(const CSNMPTrap& other);
  CSNMPTrap& operator=(const CSNMPTrap& other);
  ~CSNMPTrap();

  // Specific-trap number and community (cut to 299 characters; null sends an empty
  // community). Also stamps the trap with the system's up-time.
  void SetConfig(unsigned long specificTrap, const char* community);
  // Adds each non-empty line of text as a binding (limits: 50 bindings, 2500 characters
  // a text, 8192 bytes a message); what does not fit is dropped.
  void InsertOneSentence(const char* text);
  // Drops the bindings held.
  void ResetBuffer();
  // The time-out of each later SendTrap as a whole, in milliseconds (0 or less: none):
  // every wait of the send counts against it; one that runs out is ORV_SNMP_TIMEOUT.
  void SetTimeout(int ms);
  // Sends the bindings held; 0, or a negative result code. A successful send empties them.
  int SendTrap(const char* address);
  // SetConfig, InsertOneSentence(text), then SendTrap(address).
  int SendTrap(const char* address, unsigned long specificTrap, const char* community, const char* text);
  // The same trap with typed bindings first (as SendSNMPNotification takes them), under
  // enterprise (null: 1.3.6.1.4.1.5931.141) and genericTrap 0..6, then the text bindings
  // held, named by the enterprise; the specific-trap number and community of SetConfig.
  // A refused binding sends nothing (ORV_SNMP_BAD_VAR_*). A successful send empties the
  // text bindings.
  int SendTrap(const char* address, const char* enterprise, int genericTrap, const ORV_SnmpVarBind* vars,
               unsigned count);

 private:
  CSNMPTrapImpl* m_impl;
};

#endif
