// The serial (COM) port: a termios device opened raw, with the read and write time-outs of
// a COM port built on poll. COM index n is /dev/ttyS<n>, or the ORVNOTIFY_COM_DEVICE pattern
// with %d = n + 1. No other file includes the termios or ioctl headers.
// One object belongs to one caller at a time; nothing here is shared between threads.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// Caps and defaults of the serial port, kept together.
namespace serial_limits {
// A device path is refused beyond this length.
constexpr size_t kMaxDevicePath = 4096;
// A write or flush never waits longer than this when no total write time-out is set:
// a line held back by flow control must not block its caller for ever.
constexpr unsigned kDefaultWriteWaitMs = 10000;
}  // namespace serial_limits

enum class SerialParity { kNone, kOdd, kEven };
enum class SerialStopBits { kOne, kTwo };

struct SerialLineSettings {
  unsigned baudRate = 9600;
  unsigned dataBits = 8;
  SerialParity parity = SerialParity::kNone;
  SerialStopBits stopBits = SerialStopBits::kOne;
};

// Time-outs in milliseconds, in the manner of a COM port: a read ends when the buffer is
// full, when the interval between two received bytes passes, or when the total
// (multiplier * bytes + constant) passes. A zero total waits no longer than the interval.
struct SerialTimeouts {
  unsigned readIntervalMs = 0;
  unsigned readTotalMultiplierMs = 0;
  unsigned readTotalConstantMs = 0;
  unsigned writeTotalMultiplierMs = 0;
  unsigned writeTotalConstantMs = 0;  // zero: serial_limits::kDefaultWriteWaitMs
};

// Modem status bits, as GetModemStatus reports them.
enum : unsigned { kSerialCtsOn = 0x10, kSerialDsrOn = 0x20, kSerialRingOn = 0x40, kSerialDcdOn = 0x80 };

class CSerialPort {
 public:
  ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // The device of COM index n (0 is COM1): ORVNOTIFY_COM_DEVICE with "%d" replaced by n + 1
  // ("%%" gives "%", any other character stays as it is), else /dev/ttyS<n>.
  static std::string DevicePath(int index);

  // Opens an existing terminal device for reading and writing, exclusively (an advisory
  // lock that a second opener through this class cannot take). Anything that is not a
  // terminal is refused. Null on failure, with *error set to the errno value.
  static std::unique_ptr<CSerialPort> Open(const std::string& path, int* error);

  bool GetLineSettings(SerialLineSettings* settings);
  // Applies the settings in raw mode (no echo, no line editing, no translation); the
  // flow-control settings of the device are kept.
  bool SetLineSettings(const SerialLineSettings& settings);
  // Fails on a device without modem lines (a pseudo-terminal answers ENOTTY).
  bool GetModemStatus(unsigned* status);
  void SetTimeouts(const SerialTimeouts& timeouts) { m_timeouts = timeouts; }

  // Reads up to size bytes within the time-outs; a time-out is a success with fewer bytes.
  bool Read(void* buffer, size_t size, size_t* received);
  // Writes up to size bytes within the total write time-out.
  bool Write(const void* data, size_t size, size_t* written);
  // Waits, within the total write time-out, until the output queue is empty.
  bool Flush();

  // The errno value of the last failure.
  int LastError() const { return m_lastError; }

 private:
  explicit CSerialPort(int fd) : m_fd(fd) {}
  bool Fail(int error);

  int m_fd;
  int m_lastError = 0;
  SerialTimeouts m_timeouts;
};
