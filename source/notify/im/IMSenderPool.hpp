// The IM senders' pool slots (5 MSN, 6 AIM, 7 ICQ) and their references. Each slot is
// filled, read with a new reference, emptied and compared under its network's creation
// lock ("SDR_MSN", "SDR_AIM", "SDR_ICQ"), so a sender never goes between the moment a
// channel finds it and the moment it holds its reference.
#pragma once

class CIMSender;

// The slot's sender (made on first use) with one reference for the caller; null when
// no sender of that type can be made or the type is not an IM type.
CIMSender* TakePooledIMSender(int type);
// Empties the slot and drops the pool's reference; false for a type that is not an IM type.
bool ResetPooledIMSender(int type);
// Empties the slot of sender's network when it still holds sender (dropping the pool's
// reference), then drops the caller's reference.
void ReleasePooledIMSender(CIMSender* sender);

// Makes a new sender of type, or null (for a type without a sender yet).
CIMSender* NewIMSender(int type);
// For tests: makes the senders of every type instead of NewIMSender (null: the real ones).
using IMSenderMaker = CIMSender* (*)(int type);
void SetIMSenderMakerForTest(IMSenderMaker maker);
