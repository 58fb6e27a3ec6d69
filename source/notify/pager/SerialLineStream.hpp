// SerialLineStream: the modem's serial port as a LineStream, read the way a COM port is
// for a modem dialogue: one byte per read, with the port's time-outs set before it
// (2000 ms between bytes, a total of the wait, both cut to the deadline). One byte at a
// time, so that nothing behind a result line is taken from the port before its caller
// asks; the next command's reply finds it there.
#pragma once

#include "source/platform/SerialPort.hpp"
#include "source/util/net/LineStream.hpp"

class SerialLineStream : public LineStream {
 public:
  // waitMs: what one read may wait (and one write, when no deadline is given); 0 leaves
  // writes to the port's time-outs and makes every read time out.
  SerialLineStream(CSerialPort& port, unsigned waitMs) : m_port(port), m_waitMs(waitMs) {}

  // All of data, then the port drained (a command is on the line when Write returns).
  Status Write(const char* data, size_t length, bool more, const Deadline& deadline) override;
  Status Read(char* buffer, size_t capacity, size_t* got, const Deadline& deadline) override;

 private:
  int WaitMs(const Deadline& deadline) const;

  CSerialPort& m_port;
  unsigned m_waitMs;
};
