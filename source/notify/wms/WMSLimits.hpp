// Sizes, limits and waits of the messenger-service channel (NetBIOS name service,
// RFC 1002 session service, SMB message commands), kept together.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvnotify/orvnotify_wms.h"

namespace wms {

constexpr size_t kPacketBufferSize = 4096;  // every request and reply buffer
constexpr unsigned kMaxTextLength = 1600;   // a whole message, in the receiver's code page
// The caller's text before conversion: a character of up to 4 bytes becomes at least one.
constexpr unsigned kMaxSourceTextLength = 4 * kMaxTextLength;
constexpr unsigned kMaxSingleBlock = 128;   // up to here one Send Single Block Message
constexpr unsigned kMaxTextBlock = 128;     // one Send Text of Multi-block Message
constexpr size_t kMaxReceiverLength = 15;   // a NetBIOS name without its suffix
constexpr size_t kMaxSenderLength = 30;

constexpr int kSocketTimeoutMs = 5000;  // connect, each send and each reply
constexpr int kRetryPauseMs = 500;
constexpr int kDefaultAttempts = 3;
constexpr int kMaxAttempts = 10;
constexpr int kNameQueries = 3;  // node status queries per send to a dotted address

constexpr uint16_t kNameServicePort = 137;
constexpr uint16_t kSessionServicePort = 139;

// Codes of the builders and checkers; the channel adds them to its family base.
// Missing buffer or input a packet cannot carry:
constexpr int kBadInput = ORV_WMS_INVALID_PARAMETER - ORVNOTIFY_FAMILY_WMS;
// The reply does not have the expected shape:
constexpr int kMismatch = ORV_WMS_BAD_REPLY - ORVNOTIFY_FAMILY_WMS;
constexpr int kNameLengthByte = ORV_WMS_BAD_NAME_LENGTH - ORVNOTIFY_FAMILY_WMS;
// An SMB reply with an error class other than 0:
constexpr int kRefused = ORV_WMS_REFUSED - ORVNOTIFY_FAMILY_WMS;

}  // namespace wms
