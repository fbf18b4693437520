// A stand-in for linux-gpib's user library, built as libgpib.so.0, for the machines the station's
// tests run on, which have no GPIB board. It exports the calls the station makes and behaves as
// far as the station can tell like the real one:
//  - every call is appended as one line to the file named by STAND_IN_GPIB_RECORD (if set), and
//    each fresh load of the library appends "# loaded", so that the record outlives a reload;
//  - the N-th call (counting the call lines already in the record) takes its status from line N
//    of the file named by STAND_IN_GPIB_SCRIPT: "ok", or "<ibsta> <iberr> <ibcnt>" in C notation
//    (0x8000 4 0); without a line the call succeeds with board bits set, and a Send's count is
//    its byte count plus the newline that NLend adds;
//  - a board taken offline with ibonl(board, 0) stays closed for the rest of this load of the
//    library: its later calls fail with ERR, EDVR and count 22 (EINVAL) and are recorded with
//    " closed"; ibonl(board, 1) does not open it again;
//  - STAND_IN_GPIB_INSTRUMENTS, when set ("5,7"), puts instruments at those primary addresses
//    alone: FindLstn finds them; a Send to another address fails with ENOL, as DevClear does; an
//    instrument answers "*IDN?" with "Stand-in,GPIB instrument,<address>,1.0" and a newline (sent
//    with END) and takes other lines silently; a Receive or serial poll with nothing to send
//    fails as a read time-out (ERR|TIMO, EABO, count 0); its status byte has MAV (16) set while
//    an answer waits. Built with STAND_IN_GPIB_WITHOUT_READS, the library lacks Receive, as an
//    old or cut-down one may;
//  - StandInBlockCalls(ms), found by the tests through dlsym, makes every later call wait that
//    long before it answers (recording "# blocking" as it begins to wait); StandInBlockCalls(0)
//    ends a wait in progress. StandInReset() opens every board again and ends the blocking, so
//    that the tests of one process start alike.
// No code here comes from linux-gpib; only the names and numbers of its public interface.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kErr = 0x8000;
constexpr int kSuccessBits = 0x0128;  // CMPL CIC TACS: a successful call carries board bits
constexpr int kEdvr = 0;
constexpr int kBoards = 16;
constexpr long kEinval = 22;  // the count linux-gpib leaves with EDVR: the system's error number

int ibsta = 0;
int iberr = 0;
long ibcntl = 0;
bool closed_boards[kBoards] = {};
std::atomic<int> block_ms{0};
constexpr int kTimo = 0x4000;
constexpr int kEnd = 0x2000;
constexpr int kEnol = 2;
constexpr int kEabo = 6;
constexpr int kAddresses = 31;
std::string answers[kAddresses];

// Whether the instruments are set, and whether one is at this address.
bool InstrumentsSet() { return std::getenv("STAND_IN_GPIB_INSTRUMENTS") != nullptr; }
bool HasInstrument(int address) {
  const char* list = std::getenv("STAND_IN_GPIB_INSTRUMENTS");
  if (!list) return true;
  std::string text = std::string(",") + list + ",";
  return text.find("," + std::to_string(address) + ",") != std::string::npos;
}

int Primary(unsigned short address) { return address & 0xFF; }

void Fail(int status, int error) {
  ibsta = kErr | 0x0100 | status;
  iberr = error;
  ibcntl = 0;
}

const char* RecordPath() { return std::getenv("STAND_IN_GPIB_RECORD"); }

void Record(const std::string& line) {
  const char* path = RecordPath();
  if (!path) return;
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << line << '\n';
}

int CallsRecorded() {
  const char* path = RecordPath();
  if (!path) return 0;
  std::ifstream in(path, std::ios::binary);
  int calls = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') ++calls;
  }
  return calls;
}

// The scripted status for the call about to be recorded; false when it is to succeed.
bool ScriptedStatus(int* status, int* error, long* count) {
  const char* path = std::getenv("STAND_IN_GPIB_SCRIPT");
  if (!path) return false;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const auto index = static_cast<std::size_t>(CallsRecorded());
  if (index >= lines.size() || lines[index] == "ok") return false;
  return std::sscanf(lines[index].c_str(), "%i %i %li", status, error, count) == 3;
}

bool IsClosed(int board) { return board >= 0 && board < kBoards && closed_boards[board]; }

// Waits as long as the tests asked, or until they end the wait.
void Block() {
  const int ms = block_ms.load();
  if (ms <= 0) return;
  Record("# blocking");
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (block_ms.load() > 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Sets the status of a call on this board and records it; false when the board is closed.
bool Answer(int board, const std::string& line, long success_count) {
  Block();
  const bool closed = IsClosed(board);
  int status = kSuccessBits;
  int error = 0;
  long count = success_count;
  if (closed) {
    status = kErr | 0x0100;
    error = kEdvr;
    count = kEinval;
    std::fprintf(stderr, "stand-in libgpib: board %d is closed\n", board);
  } else {
    ScriptedStatus(&status, &error, &count);
  }
  Record(closed ? line + " closed" : line);
  ibsta = status;
  iberr = error;
  ibcntl = count;
  return !closed;
}

std::string Hex(const void* buffer, long count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  for (long i = 0; i < count; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return hex;
}

struct LoadMark {
  LoadMark() { Record("# loaded"); }
} load_mark;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void SendIFC(int board_desc) {
  Answer(board_desc, "SendIFC board=" + std::to_string(board_desc), 0);
}

__attribute__((visibility("default"))) void Send(int board_desc, unsigned short address,
                                                 const void* buffer, long count, int eot_mode) {
  const long sent = eot_mode == 2 ? count + 1 : count;
  const bool ok =
      Answer(board_desc,
             "Send board=" + std::to_string(board_desc) + " address=" + std::to_string(address) +
                 " end=" + std::to_string(eot_mode) + " count=" + std::to_string(count) +
                 " bytes=" + Hex(buffer, count),
             sent);
  const int primary = Primary(address);
  if (!ok || (ibsta & kErr) || !InstrumentsSet()) return;
  if (primary >= kAddresses || !HasInstrument(primary)) {
    Fail(0, kEnol);
    return;
  }
  const std::string message(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
  if (message == "*IDN?") {
    answers[primary] = "Stand-in,GPIB instrument," + std::to_string(primary) + ",1.0\n";
  }
}

__attribute__((visibility("default"))) void FindLstn(int board_desc, const unsigned short* pad_list,
                                                     unsigned short* result_list,
                                                     int max_num_results) {
  std::string asked;
  long found = 0;
  for (const unsigned short* pad = pad_list; *pad != 0xFFFF; ++pad) {
    asked += " " + std::to_string(*pad);
    if (found < max_num_results && HasInstrument(Primary(*pad))) result_list[found++] = *pad;
  }
  Answer(board_desc, "FindLstn board=" + std::to_string(board_desc) + " asked=" + asked, found);
}

#ifndef STAND_IN_GPIB_WITHOUT_READS
__attribute__((visibility("default"))) void Receive(int board_desc, unsigned short address,
                                                    void* buffer, long count, int termination) {
  const int primary = Primary(address);
  const bool ok =
      Answer(board_desc,
             "Receive board=" + std::to_string(board_desc) + " address=" + std::to_string(address) +
                 " count=" + std::to_string(count) + " termination=" + std::to_string(termination),
             0);
  if (!ok || (ibsta & kErr)) return;
  if (primary >= kAddresses || !HasInstrument(primary) || answers[primary].empty()) {
    Fail(kTimo, kEabo);
    return;
  }
  std::string& answer = answers[primary];
  const auto taken = static_cast<std::size_t>(count) < answer.size()
                         ? static_cast<std::size_t>(count)
                         : answer.size();
  answer.copy(static_cast<char*>(buffer), taken);
  answer.erase(0, taken);
  ibsta = kSuccessBits | (answer.empty() ? kEnd : 0);
  ibcntl = static_cast<long>(taken);
}
#endif

__attribute__((visibility("default"))) void DevClear(int board_desc, unsigned short address) {
  const int primary = Primary(address);
  const bool ok = Answer(
      board_desc,
      "DevClear board=" + std::to_string(board_desc) + " address=" + std::to_string(address), 0);
  if (!ok || (ibsta & kErr)) return;
  if (primary >= kAddresses || !HasInstrument(primary)) {
    Fail(0, kEnol);
    return;
  }
  answers[primary].clear();
}

__attribute__((visibility("default"))) void ReadStatusByte(int board_desc, unsigned short address,
                                                           short* result) {
  const int primary = Primary(address);
  *result = 0;
  const bool ok = Answer(
      board_desc,
      "ReadStatusByte board=" + std::to_string(board_desc) + " address=" + std::to_string(address),
      1);
  if (!ok || (ibsta & kErr)) return;
  if (primary >= kAddresses || !HasInstrument(primary)) {
    Fail(kTimo, kEabo);
    return;
  }
  *result = answers[primary].empty() ? 0 : 16;
}

__attribute__((visibility("default"))) int ibonl(int ud, int onl) {
  const bool done = Answer(ud, "ibonl ud=" + std::to_string(ud) + " onl=" + std::to_string(onl), 0);
  if (done && onl == 0 && !(ibsta & kErr) && ud >= 0 && ud < kBoards) closed_boards[ud] = true;
  return ibsta;
}

__attribute__((visibility("default"))) void StandInBlockCalls(int milliseconds) {
  block_ms = milliseconds;
}

__attribute__((visibility("default"))) void StandInReset(void) {
  for (bool& closed : closed_boards) closed = false;
  for (std::string& answer : answers) answer.clear();
  block_ms = 0;
}

__attribute__((visibility("default"))) int ThreadIbsta(void) { return ibsta; }
__attribute__((visibility("default"))) int ThreadIberr(void) { return iberr; }
__attribute__((visibility("default"))) int ThreadIbcnt(void) { return static_cast<int>(ibcntl); }
__attribute__((visibility("default"))) long ThreadIbcntl(void) { return ibcntl; }

}  // extern "C"
