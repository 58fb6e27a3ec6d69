// CORVNotify: the static channel factory and its last-error slot.
#include "orvnotify/CORVNotify.hpp"

int CORVNotify::m_err = 0;

int CORVNotify::GetError() { return m_err; }
