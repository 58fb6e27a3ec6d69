// Socket set-up shared by both SMTP clients.
#pragma once

class OrvSocket;

// Turns off Nagle's algorithm (TCP_NODELAY) on a connected socket. SMTP writes its data
// in pieces of at most 2048 bytes and then waits for the reply; with Nagle the last,
// short piece waits for the ACK of the ones before, which the server delays (about
// 40 ms on Linux), so every message would stall once. False when it cannot be set
// (the session works either way).
bool SendWithoutDelay(OrvSocket* socket);
