#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// linux-gpib's user library, opened at run time with the dynamic loader. The station carries its
// own declarations of the few calls it makes, taken from linux-gpib's documented C interface, so
// that it needs neither the library nor its headers to build.
class LinuxGpibLibrary {
 public:
  // linux-gpib's Addr4882_t: primary address in the low byte, secondary address in the high one.
  using Addr4882 = std::uint16_t;

  using SendIfcCall = void (*)(int board_desc);
  using SendCall = void (*)(int board_desc, Addr4882 address, const void* buffer, long count,
                            int eot_mode);
  using IbonlCall = int (*)(int ud, int onl);
  using FindLstnCall = void (*)(int board_desc, const Addr4882* pad_list, Addr4882* result_list,
                                int max_num_results);
  using ReceiveCall = void (*)(int board_desc, Addr4882 address, void* buffer, long count,
                               int termination);
  using DevClearCall = void (*)(int board_desc, Addr4882 address);
  using ReadStatusByteCall = void (*)(int board_desc, Addr4882 address, short* result);
  using ThreadStatusCall = int (*)();
  using ThreadCountCall = long (*)();

  // linux-gpib's end modes of Send; they differ from NI-488.2's values.
  static constexpr int kNullEnd = 0;
  static constexpr int kDabEnd = 1;
  static constexpr int kNlEnd = 2;

  // The file name is given to the loader as it stands: a bare name goes through the normal
  // library search path (LD_LIBRARY_PATH included).
  explicit LinuxGpibLibrary(QByteArray file_name);
  // The library stays loaded: linux-gpib keeps boards open and thread-specific keys for the life
  // of its load, and starting it afresh would leak both.
  ~LinuxGpibLibrary() = default;
  LinuxGpibLibrary(const LinuxGpibLibrary&) = delete;
  LinuxGpibLibrary& operator=(const LinuxGpibLibrary&) = delete;

  // Opens the library and finds every call, unless it is open already. On failure the library is
  // left closed and failure says why, in the loader's own words. Once open, it is never closed.
  bool Open(QString* failure);
  bool IsOpen() const { return handle_ != nullptr; }
  const QByteArray& FileName() const { return file_name_; }

  SendIfcCall SendIFC = nullptr;
  SendCall Send = nullptr;
  IbonlCall ibonl = nullptr;
  ThreadStatusCall ThreadIbsta = nullptr;
  ThreadStatusCall ThreadIberr = nullptr;
  ThreadStatusCall ThreadIbcnt = nullptr;  // the count cut to an int
  ThreadCountCall ThreadIbcntl = nullptr;  // the full count; older libraries may lack it
  // The bus tools' calls. A library without one still serves the Load Test; the call that needs
  // it fails.
  FindLstnCall FindLstn = nullptr;
  ReceiveCall Receive = nullptr;
  DevClearCall DevClear = nullptr;
  ReadStatusByteCall ReadStatusByte = nullptr;

  // The calling thread's count of the last call, whole where the library can give it whole.
  long ThreadCount() const { return ThreadIbcntl ? ThreadIbcntl() : ThreadIbcnt(); }

 private:
  void ForgetCalls();

  QByteArray file_name_;
  void* handle_ = nullptr;
};
