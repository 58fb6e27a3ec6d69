// CWMSSender: messenger-service pop-ups to another host over NetBIOS and SMB. Holds
// one pointer to its implementation; copies share it, counted (the last one destroyed
// frees it). One object serves one thread at a time; copies used on two threads at once
// are the caller's to serialise. Results: 0 delivered, or a code of the
// ORVNOTIFY_WMS_CODES list (orvnotify_wms.h).
#ifndef ORVNOTIFY_CWMSSENDER_HPP
#define ORVNOTIFY_CWMSSENDER_HPP

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_wms.h>

class CWMSSenderImpl;

class ORVNOTIFY_API CWMSSender {
 public:
  CWMSSender();
  CWMSSender(const CWMSSender& other);
  CWMSSender& operator=(const CWMSSender& other);
  ~CWMSSender();

  // A dotted IPv4 address or a computer name of 1 to 15 characters; "127.0.0.1" and
  // "localhost" are refused.
  int SetReceiver(const char* receiver);
  // The originator's name, 1 to 30 characters.
  int SetSender(const char* sender);
  // The time-out of each later send as a whole, in milliseconds (0 or less: none beyond
  // each wait's own): every wait of the send counts against it, and a send that runs
  // out returns ORV_WMS_TIMEOUT.
  void SetTimeout(int ms);
  // Sends text (1 to 1600 bytes) with up to 3 attempts.
  int SendMessageA(const char* text, unsigned int length);
  int SendMessageA(const char* receiver, const char* sender, const char* text, unsigned int length);

 private:
  CWMSSenderImpl* m_impl;
};

#endif
