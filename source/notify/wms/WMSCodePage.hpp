// The pop-up text in the receiver's code page. The messenger service carries 8-bit text
// in the receiver's DOS code page (the one a receiver's own client converts to: CP850
// unless ORVNOTIFY_WMS_CHARSET names another), while the caller's text is in the
// charset of its locale (UTF-8 when the locale names none beyond ASCII). Converted
// once per send, before the text is cut into blocks, so the block and message limits
// count the bytes that go on the wire. Safe on any thread.
#pragma once

#include <string>

// The caller's charset: the locale's codeset, or "UTF-8" when it is ASCII or unknown.
std::string WMSCallerCharset();
// The receiver's code page: ORVNOTIFY_WMS_CHARSET, or "CP850".
std::string WMSReceiverCharset();

// text converted from the caller's charset to the receiver's code page; the text as it
// is when the converter is missing or cannot convert it (traced at level 2).
std::string ToReceiverCodePage(const char* text, unsigned length);
