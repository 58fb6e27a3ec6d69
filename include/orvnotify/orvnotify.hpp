// ORVNotify C++ interface: the exported classes. Each holds one pointer to its
// implementation; nothing throws across these members.
#ifndef ORVNOTIFY_HPP
#define ORVNOTIFY_HPP

#include <orvnotify/orvnotify.h>
#include <orvnotify/CORVNotify.hpp>
#include <orvnotify/CPager.hpp>
#include <orvnotify/CPrintJob.hpp>
#include <orvnotify/CSMTPChannel.hpp>
#include <orvnotify/CSMTPMail.hpp>
#include <orvnotify/CSNMPTrap.hpp>
#include <orvnotify/CEventLogger.hpp>
#include <orvnotify/CIMChannel.hpp>
#include <orvnotify/CWMSSender.hpp>
#include <orvnotify/CWebChannel.hpp>

#endif
