// The static channel factory. Only its static members are used.
#ifndef ORVNOTIFY_CORVNOTIFY_HPP
#define ORVNOTIFY_CORVNOTIFY_HPP

#include <orvnotify/orvnotify_export.h>

class ORVNOTIFY_API CORVNotify {
 public:
  // Code of the last failed channel creation; a success leaves it in place.
  static int GetError();
  static int m_err;

 protected:
  CORVNotify() = default;
  CORVNotify& operator=(const CORVNotify&) { return *this; }
};

#endif
