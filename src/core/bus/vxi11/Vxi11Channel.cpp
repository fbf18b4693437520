/*
 * Carries VXI-11 core-channel calls to a gateway or LAN instrument as ONC RPC over one TCP
 * connection. Open keeps the connection while a poll finds it idle. Otherwise Connect resolves the
 * host, asks each address's portmapper for the core channel's port unless the target names one,
 * connects within the connect wait and wraps the socket in an RPC client that owns it. Each call
 * sets the client's deadline, holds SIGPIPE while it runs and passes the RPC status to Finished.
 * Finished drops the connection on any transport failure, so the next Open reconnects. While
 * closed, every call answers "the connection is closed" without traffic.
 */
#include "core/bus/vxi11/Vxi11Channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

// The RPC library, its portmapper's messages (pmap_prot) with it.
#include <rpc/rpc.h>

#include <QDeadlineTimer>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

// rpcgen's header for the core channel. It defines each procedure's number as a lower-case
// macro (create_link, device_write, ...): nothing here takes those names.
#include "vxi11.h"

namespace {

constexpr long kFlagEnd = 0x08;    // device_write: the last byte goes with END
constexpr long kReasonEnd = 0x04;  // device_read: the read ended on END

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

timeval Timeval(qint64 ms) {
  // A wait under 1 ms, such as a spent deadline's 0, becomes 1 ms. 2500 ms gives {2, 500000}.
  if (ms < 1) ms = 1;
  return {static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
}

// The RPC library writes with write(): a connection that the gateway reset would raise SIGPIPE,
// whose default ends the station. While a call is made the signal is held on the calling thread
// (the write then fails with EPIPE, which the call reports), and one it raised is taken back
// before the thread's mask is restored.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE already pending before the call is not this call's doing, so the destructor leaves
    // it alone and takes back only one raised while the guard is held.
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeHeld() {
    if (!was_pending_) {
      sigset_t pending;
      sigpending(&pending);
      // sigtimedwait with a zero timeout removes the pending SIGPIPE at once, so restoring the
      // mask below does not deliver it.
      if (sigismember(&pending, SIGPIPE) == 1) {
        const timespec now{0, 0};
        sigtimedwait(&pipe_, nullptr, &now);
      }
    }
    // The previous mask is restored rather than SIGPIPE being unblocked, so a thread that had
    // already blocked it keeps it blocked.
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool was_pending_ = false;
};

struct ClientCloser {
  // Once MakeClient sets CLSET_FD_CLOSE, destroying the client also closes its socket, so a
  // ClientPtr owns both.
  void operator()(CLIENT* client) const { clnt_destroy(client); }
};
using ClientPtr = std::unique_ptr<CLIENT, ClientCloser>;

struct Address {
  // The storage is large enough for an IPv4 or IPv6 address; size is the length getaddrinfo gave,
  // which connect and the RPC client both need.
  sockaddr_storage storage{};
  socklen_t size = 0;

  // The port goes in network byte order; any family other than IPv6 is written as IPv4.
  void SetPort(quint16 port) {
    if (storage.ss_family == AF_INET6) {
      reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port = htons(port);
    } else {
      reinterpret_cast<sockaddr_in*>(&storage)->sin_port = htons(port);
    }
  }
  const sockaddr* Raw() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// Name resolution is the system's, and blocks as it does; a name in /etc/hosts or an address
// answers at once.
bool Resolve(const QString& host, std::vector<Address>* addresses, QString* reason) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // No service is asked for, so every address comes back with port 0 until SetPort fills it.
  // AF_UNSPEC returns IPv4 and IPv6 addresses alike, and Connect tries them in this order.
  const int result = getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found);
  if (result != 0) {
    *reason = QStringLiteral("the name could not be resolved (%1)")
                  .arg(QString::fromLocal8Bit(gai_strerror(result)));
    return false;
  }
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    Address address;
    std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
    address.size = entry->ai_addrlen;
    addresses->push_back(address);
  }
  freeaddrinfo(found);
  return !addresses->empty();
}

// A socket connected to `address` before the deadline, blocking again once connected, or -1.
int ConnectWithin(const Address& address, const QDeadlineTimer& deadline, int send_timeout_ms,
                  QString* reason) {
  // The socket is non-blocking so that poll can bound the connect by the deadline; SOCK_CLOEXEC
  // keeps it out of any exec'd child.
  const int fd = socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *reason = SystemError(errno);
    return -1;
  }
  int error = 0;
  if (connect(fd, address.Raw(), address.size) != 0) {
    error = errno;
    // The connect runs in the background. poll waits for the socket to become writable within what
    // is left of the deadline, and is restarted with the new remainder after a signal.
    if (error == EINPROGRESS) {
      pollfd waiting{fd, POLLOUT, 0};
      int ready = 0;
      do {
        ready = poll(&waiting, 1, static_cast<int>(deadline.remainingTime()));
      } while (ready < 0 && errno == EINTR);
      socklen_t size = sizeof error;
      // No event means the deadline ran out. Otherwise SO_ERROR holds the connect's result, 0 on
      // success, and a failed poll or getsockopt leaves its own errno.
      if (ready == 0) {
        error = ETIMEDOUT;
      } else if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
      }
    }
  }
  if (error != 0) {
    close(fd);
    *reason = error == ETIMEDOUT ? QStringLiteral("no answer to the connect in time")
                                 : SystemError(error);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The RPC library writes a call whole on a blocking socket: a gateway that stops reading must
  // not hold the write longer than the call's own deadline.
  const timeval send_timeout = Timeval(send_timeout_ms);
  // Each blocking write now fails once send_timeout_ms passes without progress.
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
  const int one = 1;
  // Each RPC record is small and must leave at once rather than wait to be merged with the next.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// An RPC client on a connected socket, which it closes when it goes.
ClientPtr MakeClient(int fd, const Address& address, rpcprog_t program, rpcvers_t version,
                     QString* reason) {
  netbuf remote{};
  remote.maxlen = address.size;
  remote.len = address.size;
  remote.buf = const_cast<sockaddr_storage*>(&address.storage);
  // Buffer sizes of 0 let the library choose its own.
  ClientPtr client(clnt_vc_create(fd, &remote, program, version, 0, 0));
  if (!client) {
    *reason = QString::fromLocal8Bit(clnt_spcreateerror("")).trimmed();
    close(fd);
    return nullptr;
  }
  // From here on, destroying the client closes fd, so the caller must not close it as well.
  clnt_control(client.get(), CLSET_FD_CLOSE, nullptr);
  return client;
}

void SetDeadline(CLIENT* client, qint64 ms) {
  timeval wait = Timeval(ms);
  // Each call below sets this again just before its stub, so one call's wait never carries over to
  // the next.
  clnt_control(client, CLSET_TIMEOUT, reinterpret_cast<char*>(&wait));
}

QString RpcFailure(CLIENT* client, clnt_stat status) {
  QString text = QString::fromLocal8Bit(clnt_sperrno(status)).trimmed();
  rpc_err detail{};
  clnt_geterr(client, &detail);
  // The system error is added only to send or receive failures that recorded one, such as EPIPE
  // from a reset connection; other statuses keep the library's text alone.
  if ((status == RPC_CANTSEND || status == RPC_CANTRECV) && detail.re_errno != 0) {
    text += QStringLiteral(" (%1)").arg(SystemError(detail.re_errno));
  }
  return text;
}

}  // namespace

struct Vxi11Channel::Connection {
  explicit Connection(ClientPtr rpc_client) : client(std::move(rpc_client)) {
    // CLGET_FD reads back the socket the client uses, so StillOpen can poll it without making an
    // RPC.
    clnt_control(client.get(), CLGET_FD, reinterpret_cast<char*>(&fd));
  }

  // An idle RPC connection has nothing to read: something readable is the far end's close (or
  // an answer too late for its call), and the connection is no use any more.
  bool StillOpen() const {
    pollfd probe{fd, POLLIN | POLLRDHUP, 0};
    // With a zero timeout this is a probe: 0 means nothing readable and no hang-up. POLLRDHUP also
    // catches a peer that has only shut down its writing side.
    return poll(&probe, 1, 0) == 0;
  }

  ClientPtr client;
  int fd = -1;
};

Vxi11Channel::Vxi11Channel(Vxi11Target target, Vxi11Waits waits)
    : target_(std::move(target)), waits_(waits) {}

Vxi11Channel::~Vxi11Channel() = default;

bool Vxi11Channel::IsOpen() const { return connection_ != nullptr; }

void Vxi11Channel::Close() { connection_.reset(); }

bool Vxi11Channel::Open(QString* reason, bool* opened_now) {
  *opened_now = false;
  // The connection is reused only while the probe finds it idle, and opened_now then stays false;
  // it becomes true only after a fresh Connect.
  if (connection_ && connection_->StillOpen()) return true;
  Close();
  if (!Connect(reason)) return false;
  *opened_now = true;
  return true;
}

namespace {

// The core channel's port from the host's portmapper (version 2, the one every VXI-11 client
// asks), or 0 with the reason.
quint16 AskPortmapper(Address address, quint16 portmapper_port, const QDeadlineTimer& deadline,
                      int rpc_deadline_ms, QString* reason) {
  const QString portmapper = QStringLiteral("its portmapper (port %1)").arg(portmapper_port);
  const QString blocked_hint = QStringLiteral(
      "; where the network blocks the portmapper, give the core channel's port with port=");
  // address is a copy, so putting the portmapper's port in it leaves the caller's address free for
  // the core channel's port.
  address.SetPort(portmapper_port);
  QString why;
  const int fd = ConnectWithin(address, deadline, rpc_deadline_ms, &why);
  if (fd < 0) {
    *reason = QStringLiteral("%1 could not be reached: %2%3").arg(portmapper, why, blocked_hint);
    return 0;
  }
  ClientPtr client = MakeClient(fd, address, PMAPPROG, PMAPVERS, &why);
  if (!client) {
    *reason = QStringLiteral("%1 could not be asked: %2").arg(portmapper, why);
    return 0;
  }
  // The portmapper gets only what is left of the shared connect deadline, the same wait the call
  // passes below.
  SetDeadline(client.get(), deadline.remainingTime());
  // Asks for the TCP port of the core channel's program and version; the request's port field is
  // 0, and the answer comes back in port.
  pmap asked{DEVICE_CORE, DEVICE_CORE_VERSION, IPPROTO_TCP, 0};
  u_long port = 0;
  const SigpipeHeld held;
  const clnt_stat status =
      clnt_call(client.get(), PMAPPROC_GETPORT, reinterpret_cast<xdrproc_t>(xdr_pmap),
                reinterpret_cast<char*>(&asked), reinterpret_cast<xdrproc_t>(xdr_u_long),
                reinterpret_cast<char*>(&port), Timeval(deadline.remainingTime()));
  if (status != RPC_SUCCESS) {
    *reason = QStringLiteral("%1 did not answer: %2%3")
                  .arg(portmapper, RpcFailure(client.get(), status), blocked_hint);
    return 0;
  }
  // 0 is the portmapper's answer for a program it does not know, and a value over 65535 cannot be
  // a TCP port.
  if (port == 0 || port > 65535) {
    *reason = QStringLiteral("%1 knows no VXI-11 core channel there").arg(portmapper);
    return 0;
  }
  return static_cast<quint16>(port);
}

}  // namespace

bool Vxi11Channel::Connect(QString* reason) {
  // One deadline covers every portmapper query and every connect across all addresses, so together
  // they stay within connect_timeout_ms.
  const QDeadlineTimer deadline(waits_.connect_timeout_ms);
  std::vector<Address> addresses;
  if (!Resolve(target_.host, &addresses, reason)) return false;
  for (Address& address : addresses) {
    quint16 port = target_.port;
    if (port == 0) {
      port = AskPortmapper(address, waits_.portmapper_port, deadline, RpcDeadlineMs(), reason);
      // An address that fails moves on to the next. reason keeps the latest failure, so when all
      // fail it describes the last address tried.
      if (port == 0) continue;
    }
    address.SetPort(port);
    QString why;
    const int fd = ConnectWithin(address, deadline, RpcDeadlineMs(), &why);
    if (fd < 0) {
      *reason = QStringLiteral("%1 (port %2)").arg(why).arg(port);
      continue;
    }
    ClientPtr client = MakeClient(fd, address, DEVICE_CORE, DEVICE_CORE_VERSION, reason);
    if (!client) continue;
    connection_ = std::make_unique<Connection>(std::move(client));
    return true;
  }
  return false;
}

Vxi11Reply Vxi11Channel::Finished(int status, long error) {
  Vxi11Reply reply;
  const auto rpc_status = static_cast<clnt_stat>(status);
  // The call reached the peer, so the device's own error code is passed on as the reply's error.
  if (rpc_status == RPC_SUCCESS) {
    reply.error = error;
    return reply;
  }
  reply.transport = rpc_status == RPC_TIMEDOUT ? Vxi11Reply::Transport::kTimedOut
                                               : Vxi11Reply::Transport::kFailed;
  // The reason is read before Close, which destroys the client that holds the error detail.
  reply.reason = RpcFailure(connection_->client.get(), rpc_status);
  // Any transport failure drops the connection; otherwise a late answer left on the socket could
  // be taken for the next call's.
  Close();
  return reply;
}

Vxi11Reply Vxi11Channel::NotOpen() {
  return {Vxi11Reply::Transport::kFailed, 0, QStringLiteral("the connection is closed")};
}

Vxi11Reply Vxi11Channel::CreateLink(const QString& device, Vxi11LinkInfo* link) {
  if (!connection_) return NotOpen();
  // parms.device points into this local array, so the array must live until the call returns.
  QByteArray name = device.toLatin1();
  Create_LinkParms parms{};
  parms.clientId = 0;
  parms.lockDevice = FALSE;
  parms.lock_timeout = 0;
  parms.device = name.data();
  Create_LinkResp answer{};
  SetDeadline(connection_->client.get(), RpcDeadlineMs());
  const SigpipeHeld held;
  const int status = create_link_1(&parms, &answer, connection_->client.get());
  Vxi11Reply reply = Finished(status, answer.error);
  // The link id and the largest write the device takes in one call are copied out alongside the
  // reply.
  link->lid = answer.lid;
  link->max_recv_size = answer.maxRecvSize;
  return reply;
}

Vxi11Reply Vxi11Channel::DestroyLink(long lid, int deadline_ms) {
  if (!connection_) return NotOpen();
  Device_Link link = lid;
  Device_Error answer{};
  // The caller gives this call's wait, unlike the other calls, which use RpcDeadlineMs().
  SetDeadline(connection_->client.get(), deadline_ms);
  const SigpipeHeld held;
  const int status = destroy_link_1(&link, &answer, connection_->client.get());
  return Finished(status, answer.error);
}

Vxi11Reply Vxi11Channel::Write(long lid, const QByteArray& data, bool end, unsigned long* written) {
  if (!connection_) return NotOpen();
  Device_WriteParms parms{};
  parms.lid = lid;
  // io_timeout is the device's own limit for the transfer and is sent in the request; the RPC wait
  // set below is separate from it.
  parms.io_timeout = static_cast<u_long>(waits_.io_timeout_ms);
  parms.lock_timeout = 0;
  parms.flags = end ? kFlagEnd : 0;
  parms.data.data_len = static_cast<u_int>(data.size());
  parms.data.data_val = const_cast<char*>(data.constData());
  Device_WriteResp answer{};
  SetDeadline(connection_->client.get(), RpcDeadlineMs());
  const SigpipeHeld held;
  const int status = device_write_1(&parms, &answer, connection_->client.get());
  // written is set on every path: answer.size when the call was answered, and 0 after a transport
  // failure.
  Vxi11Reply reply = Finished(status, answer.error);
  *written = reply.transport == Vxi11Reply::Transport::kAnswered ? answer.size : 0;
  return reply;
}

Vxi11Reply Vxi11Channel::Read(long lid, unsigned long request_size, QByteArray* data, bool* end) {
  if (!connection_) return NotOpen();
  Device_ReadParms parms{};
  parms.lid = lid;
  parms.requestSize = request_size;
  parms.io_timeout = static_cast<u_long>(waits_.io_timeout_ms);
  parms.lock_timeout = 0;
  parms.flags = 0;
  // flags 0 leaves termChar unused, so no character ends the read.
  parms.termChar = 0;
  Device_ReadResp answer{};
  SetDeadline(connection_->client.get(), RpcDeadlineMs());
  const SigpipeHeld held;
  const int status = device_read_1(&parms, &answer, connection_->client.get());
  Vxi11Reply reply = Finished(status, answer.error);
  // Data is appended, so a caller can loop until end is set and collect one message from several
  // reads of at most request_size bytes each.
  if (reply.transport == Vxi11Reply::Transport::kAnswered) {
    data->append(answer.data.data_val, static_cast<qsizetype>(answer.data.data_len));
    *end = (answer.reason & kReasonEnd) != 0;
    // Frees the buffer the library allocated while decoding the answer, once its bytes are copied;
    // this happens only on an answered call.
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_Device_ReadResp), reinterpret_cast<char*>(&answer));
  }
  return reply;
}

Vxi11Reply Vxi11Channel::ReadStatusByte(long lid, unsigned char* status_byte) {
  if (!connection_) return NotOpen();
  Device_GenericParms parms{};
  parms.lid = lid;
  parms.io_timeout = static_cast<u_long>(waits_.io_timeout_ms);
  Device_ReadStbResp answer{};
  SetDeadline(connection_->client.get(), RpcDeadlineMs());
  const SigpipeHeld held;
  const int status = device_readstb_1(&parms, &answer, connection_->client.get());
  Vxi11Reply reply = Finished(status, answer.error);
  *status_byte = answer.stb;
  return reply;
}

Vxi11Reply Vxi11Channel::Clear(long lid) {
  if (!connection_) return NotOpen();
  Device_GenericParms parms{};
  parms.lid = lid;
  parms.io_timeout = static_cast<u_long>(waits_.io_timeout_ms);
  Device_Error answer{};
  SetDeadline(connection_->client.get(), RpcDeadlineMs());
  const SigpipeHeld held;
  const int status = device_clear_1(&parms, &answer, connection_->client.get());
  return Finished(status, answer.error);
}

Vxi11Reply Vxi11Channel::DoCommand(long lid, long command, long datasize, const QByteArray& data_in,
                                   QByteArray* data_out) {
  if (!connection_) return NotOpen();
  Device_DocmdParms parms{};
  parms.lid = lid;
  parms.io_timeout = static_cast<u_long>(waits_.io_timeout_ms);
  parms.cmd = command;
  // Tells the device that multi-byte values in data_in are in network byte order.
  parms.network_order = TRUE;
  parms.datasize = datasize;
  parms.data_in.data_in_len = static_cast<u_int>(data_in.size());
  parms.data_in.data_in_val = const_cast<char*>(data_in.constData());
  Device_DocmdResp answer{};
  SetDeadline(connection_->client.get(), RpcDeadlineMs());
  const SigpipeHeld held;
  const int status = device_docmd_1(&parms, &answer, connection_->client.get());
  Vxi11Reply reply = Finished(status, answer.error);
  // Output bytes are appended to data_out and the decoded buffer is then freed, as in Read.
  if (reply.transport == Vxi11Reply::Transport::kAnswered) {
    data_out->append(answer.data_out.data_out_val,
                     static_cast<qsizetype>(answer.data_out.data_out_len));
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_Device_DocmdResp), reinterpret_cast<char*>(&answer));
  }
  return reply;
}
