#include "Vxi11StandIn.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

// The RPC library, its portmapper's messages (pmap_prot) with it.
#include <rpc/rpc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "vxi11.h"

// rpcgen's server dispatch of the core channel (its header does not declare it).
extern "C" void device_core_1(svc_req* request, SVCXPRT* transport);

namespace {

constexpr long kFlagEnd = 0x08;
constexpr long kReasonRequestCount = 0x01;
constexpr long kReasonEnd = 0x04;
constexpr long kSendCommand = 0x020000;
constexpr long kBusStatus = 0x020001;
constexpr long kIfcControl = 0x020010;
constexpr int kBusStatusNdac = 3;

int Listen(quint16 port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

quint16 LocalPort(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

// Bytes for the event log: printable ASCII as it is, the rest as \xNN.
QString Shown(const char* data, u_int size) {
  QString text;
  for (u_int i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    text += byte >= 0x20 && byte < 0x7F
                ? QString(QLatin1Char(static_cast<char>(byte)))
                : QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
  }
  return text;
}

char* Copied(const QByteArray& bytes) {
  auto* copy = static_cast<char*>(std::malloc(static_cast<size_t>(bytes.size()) + 1));
  std::memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
  return copy;
}

}  // namespace

struct Vxi11StandIn::Handlers {
  static Vxi11StandIn* current;

  static std::mutex& Mutex() { return current->mutex_; }
  // A silent stand-in takes the call, notes it, and never answers.
  static bool Unanswered(const char* procedure) {
    if (current->silent_) current->Log(QLatin1String(procedure) + QStringLiteral(" unanswered"));
    return current->silent_;
  }

  // The link's name, or empty after setting `error` for a link it does not know.
  static QString LinkOf(long lid, long* error) {
    const QString name = current->links_.value(lid);
    if (name.isEmpty()) *error = 4;  // invalid link identifier
    return name;
  }

  static bool Forced(const char* procedure, long* error) {
    const long forced = current->failures_.value(QLatin1String(procedure), 0);
    if (forced != 0) *error = forced;
    return forced != 0;
  }

  static bool CreateLink(const Create_LinkParms* parms, Create_LinkResp* result) {
    const QString name = QString::fromLatin1(parms->device);
    current->Log(QStringLiteral("create_link ") + name);
    if (Forced("create_link", &result->error)) return true;
    const bool known = name == current->interface_ ||
                       name.startsWith(current->interface_ + QLatin1Char(',')) ||
                       current->instruments_.contains(name);
    if (!known) {
      result->error = 3;  // device not accessible
      return true;
    }
    result->lid = current->next_lid_++;
    current->links_.insert(result->lid, name);
    result->maxRecvSize = current->max_recv_size_;
    return true;
  }

  static bool Write(const Device_WriteParms* parms, Device_WriteResp* result) {
    const QString name = LinkOf(parms->lid, &result->error);
    const bool end = (parms->flags & kFlagEnd) != 0;
    current->Log(QStringLiteral("device_write %1%2 %3")
                     .arg(name, end ? QStringLiteral(" END") : QString(),
                          Shown(parms->data.data_val, parms->data.data_len)));
    if (name.isEmpty() || Forced("device_write", &result->error)) return true;
    if (parms->data.data_len > current->max_recv_size_) {
      result->error = 5;  // parameter error: more than the link takes
      return true;
    }
    auto found = current->instruments_.find(name);
    if (found == current->instruments_.end()) {
      result->error = 17;  // no listener: the handshake never completes
      return true;
    }
    if (found->locked) {
      result->error = 11;
      return true;
    }
    found->received.append(parms->data.data_val, parms->data.data_len);
    if (end) ++found->messages;
    result->size = parms->data.data_len;
    return true;
  }

  static bool Read(const Device_ReadParms* parms, Device_ReadResp* result) {
    const QString name = LinkOf(parms->lid, &result->error);
    current->Log(QStringLiteral("device_read %1 %2").arg(name).arg(parms->requestSize));
    if (name.isEmpty() || Forced("device_read", &result->error)) return true;
    auto found = current->instruments_.find(name);
    if (found == current->instruments_.end() || found->to_send.isEmpty()) {
      result->error = 15;
      return true;
    }
    if (found->locked) {
      result->error = 11;
      return true;
    }
    const QByteArray part = found->to_send.left(static_cast<qsizetype>(parms->requestSize));
    found->to_send.remove(0, part.size());
    result->data.data_len = static_cast<u_int>(part.size());
    result->data.data_val = Copied(part);
    result->reason = found->to_send.isEmpty() ? kReasonEnd : kReasonRequestCount;
    return true;
  }

  static bool ReadStatusByte(const Device_GenericParms* parms, Device_ReadStbResp* result) {
    const QString name = LinkOf(parms->lid, &result->error);
    current->Log(QStringLiteral("device_readstb ") + name);
    if (name.isEmpty() || Forced("device_readstb", &result->error)) return true;
    auto found = current->instruments_.find(name);
    if (found == current->instruments_.end()) {
      result->error = 15;  // nobody answers the poll
      return true;
    }
    result->stb = found->status_byte;
    return true;
  }

  static bool Clear(const Device_GenericParms* parms, Device_Error* result) {
    const QString name = LinkOf(parms->lid, &result->error);
    current->Log(QStringLiteral("device_clear ") + name);
    if (name.isEmpty() || Forced("device_clear", &result->error)) return true;
    auto found = current->instruments_.find(name);
    if (found != current->instruments_.end()) ++found->clears;
    return true;
  }

  static bool DoCommand(const Device_DocmdParms* parms, Device_DocmdResp* result) {
    const QString name = LinkOf(parms->lid, &result->error);
    const QByteArray data(parms->data_in.data_in_val,
                          static_cast<qsizetype>(parms->data_in.data_in_len));
    if (parms->cmd == kIfcControl) {
      current->Log(QStringLiteral("device_docmd %1 IFC").arg(name));
    } else {
      current->Log(QStringLiteral("device_docmd %1 0x%2 %3")
                       .arg(name)
                       .arg(parms->cmd, 6, 16, QLatin1Char('0'))
                       .arg(Shown(data.constData(), static_cast<u_int>(data.size()))));
    }
    if (name.isEmpty() || Forced("device_docmd", &result->error)) return true;
    if (!current->docmd_supported_ || name != current->interface_) {
      result->error = 8;
      return true;
    }
    if (parms->cmd == kSendCommand) {
      for (const char byte : data) {
        if (byte == 0x3F) current->listener_address_ = -1;
        if ((byte & 0x60) == 0x20 && byte != 0x3F) current->listener_address_ = byte & 0x1F;
      }
    } else if (parms->cmd == kBusStatus) {
      const int which = data.size() == 2 ? ((data[0] & 0xFF) << 8) | (data[1] & 0xFF) : -1;
      if (which != kBusStatusNdac || !parms->network_order) {
        result->error = 5;
        return true;
      }
      const bool listener =
          current->listener_address_ >= 0 &&
          current->instruments_.contains(
              QStringLiteral("%1,%2").arg(current->interface_).arg(current->listener_address_));
      const char out_bytes[] = {0, static_cast<char>(listener ? 1 : 0)};
      const QByteArray out(out_bytes, sizeof out_bytes);
      result->data_out.data_out_len = 2;
      result->data_out.data_out_val = Copied(out);
    } else if (parms->cmd != kIfcControl) {
      result->error = 8;
    }
    return true;
  }

  static bool DestroyLink(const Device_Link* lid, Device_Error* result) {
    const QString name = LinkOf(*lid, &result->error);
    current->Log(QStringLiteral("destroy_link ") + name);
    current->links_.remove(*lid);
    return true;
  }

  static void Portmapper(svc_req* request, SVCXPRT* transport) {
    if (request->rq_proc == NULLPROC) {
      // xdr_void takes no arguments; its pointer goes through the generic function type.
      svc_sendreply(transport, reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(xdr_void)),
                    nullptr);
      return;
    }
    if (request->rq_proc != PMAPPROC_GETPORT) {
      svcerr_noproc(transport);
      return;
    }
    pmap asked{};
    if (!svc_getargs(transport, reinterpret_cast<xdrproc_t>(xdr_pmap),
                     reinterpret_cast<char*>(&asked))) {
      svcerr_decode(transport);
      return;
    }
    u_long port = 0;
    {
      const std::lock_guard lock(current->mutex_);
      current->Log(QStringLiteral("portmapper getport 0x%1").arg(asked.pm_prog, 0, 16));
      const bool core = asked.pm_prog == DEVICE_CORE && asked.pm_vers == DEVICE_CORE_VERSION &&
                        asked.pm_prot == IPPROTO_TCP;
      if (core && current->portmapper_knows_core_) port = current->port_;
    }
    svc_sendreply(transport, reinterpret_cast<xdrproc_t>(xdr_u_long),
                  reinterpret_cast<char*>(&port));
  }
};

Vxi11StandIn* Vxi11StandIn::Handlers::current = nullptr;

// rpcgen's dispatch calls these, with the result's storage to fill; it frees the result after
// the answer, so the storage is cleared first. A silent stand-in returns FALSE: no answer goes
// back.
namespace {

template <typename Result>
bool_t Answer(const char* procedure, Result* result, const std::function<bool()>& handle) {
  std::memset(result, 0, sizeof *result);
  const std::lock_guard lock(Vxi11StandIn::Handlers::Mutex());
  if (Vxi11StandIn::Handlers::Unanswered(procedure)) return FALSE;
  return handle() ? TRUE : FALSE;
}

using H = Vxi11StandIn::Handlers;

}  // namespace

bool_t create_link_1_svc(Create_LinkParms* parms, Create_LinkResp* result, svc_req* /*req*/) {
  return Answer("create_link", result, [&] { return H::CreateLink(parms, result); });
}
bool_t device_write_1_svc(Device_WriteParms* parms, Device_WriteResp* result, svc_req* /*req*/) {
  return Answer("device_write", result, [&] { return H::Write(parms, result); });
}
bool_t device_read_1_svc(Device_ReadParms* parms, Device_ReadResp* result, svc_req* /*req*/) {
  return Answer("device_read", result, [&] { return H::Read(parms, result); });
}
bool_t device_readstb_1_svc(Device_GenericParms* parms, Device_ReadStbResp* result,
                            svc_req* /*req*/) {
  return Answer("device_readstb", result, [&] { return H::ReadStatusByte(parms, result); });
}
bool_t device_clear_1_svc(Device_GenericParms* parms, Device_Error* result, svc_req* /*req*/) {
  return Answer("device_clear", result, [&] { return H::Clear(parms, result); });
}
bool_t device_docmd_1_svc(Device_DocmdParms* parms, Device_DocmdResp* result, svc_req* /*req*/) {
  return Answer("device_docmd", result, [&] { return H::DoCommand(parms, result); });
}
bool_t destroy_link_1_svc(Device_Link* lid, Device_Error* result, svc_req* /*req*/) {
  return Answer("destroy_link", result, [&] { return H::DestroyLink(lid, result); });
}

// What the station never asks: not supported here.
namespace {
bool_t Unsupported(const char* procedure, Device_Error* result) {
  return Answer(procedure, result, [&] {
    result->error = 8;
    return true;
  });
}
}  // namespace

bool_t device_trigger_1_svc(Device_GenericParms* /*parms*/, Device_Error* result,
                            svc_req* /*req*/) {
  return Unsupported("device_trigger", result);
}
bool_t device_remote_1_svc(Device_GenericParms* /*parms*/, Device_Error* result, svc_req* /*req*/) {
  return Unsupported("device_remote", result);
}
bool_t device_local_1_svc(Device_GenericParms* /*parms*/, Device_Error* result, svc_req* /*req*/) {
  return Unsupported("device_local", result);
}
bool_t device_lock_1_svc(Device_LockParms* /*parms*/, Device_Error* result, svc_req* /*req*/) {
  return Unsupported("device_lock", result);
}
bool_t device_unlock_1_svc(Device_Link* /*lid*/, Device_Error* result, svc_req* /*req*/) {
  return Unsupported("device_unlock", result);
}
bool_t device_enable_srq_1_svc(Device_EnableSrqParms* /*parms*/, Device_Error* result,
                               svc_req* /*req*/) {
  return Unsupported("device_enable_srq", result);
}
bool_t create_intr_chan_1_svc(Device_RemoteFunc* /*parms*/, Device_Error* result,
                              svc_req* /*req*/) {
  return Unsupported("create_intr_chan", result);
}
bool_t destroy_intr_chan_1_svc(void* /*parms*/, Device_Error* result, svc_req* /*req*/) {
  return Unsupported("destroy_intr_chan", result);
}

int device_core_1_freeresult(SVCXPRT* /*transport*/, xdrproc_t xdr_result, caddr_t result) {
  xdr_free(xdr_result, result);
  return 1;
}

Vxi11StandIn::Vxi11StandIn(QString interface_name) : interface_(std::move(interface_name)) {
  if (Handlers::current != nullptr) qFatal("one VXI-11 stand-in at a time");
  Handlers::current = this;
  // An answer to a client that has gone must not end the test program.
  signal(SIGPIPE, SIG_IGN);
  listener_ = Listen(0);
  port_ = LocalPort(listener_);
  if (pipe2(wake_, O_CLOEXEC) != 0) qFatal("no pipe for the VXI-11 stand-in");
  thread_ = std::thread([this] { Serve(); });
}

Vxi11StandIn::~Vxi11StandIn() {
  Run([this] { stop_ = true; });
  thread_.join();
  for (const int fd : accepted_) shutdown(fd, SHUT_RDWR);
  close(listener_);
  if (portmapper_listener_ >= 0) close(portmapper_listener_);
  close(wake_[0]);
  close(wake_[1]);
  Handlers::current = nullptr;
}

bool Vxi11StandIn::ServePortmapper(quint16 port, bool knows_core) {
  const int fd = Listen(port);
  if (fd < 0) return false;
  Run([&] {
    portmapper_listener_ = fd;
    portmapper_port_ = LocalPort(fd);
    portmapper_knows_core_ = knows_core;
  });
  return true;
}

void Vxi11StandIn::Run(const std::function<void()>& change) {
  std::unique_lock lock(mutex_);
  pending_ = change;
  pending_done_ = false;
  const char byte = 0;
  if (write(wake_[1], &byte, 1) != 1) qFatal("the VXI-11 stand-in cannot be woken");
  done_.wait(lock, [this] { return pending_done_; });
}

void Vxi11StandIn::Accept(int listener) {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  SVCXPRT* transport = svc_fd_create(fd, 0, 0);
  if (transport == nullptr) {
    close(fd);
    return;
  }
  // The dispatch of both programs, known to this process alone (no rpcbind is told): the library
  // keeps one registration per program whatever the connection, so these repeat harmlessly.
  svc_reg(transport, DEVICE_CORE, DEVICE_CORE_VERSION, device_core_1, nullptr);
  svc_reg(transport, PMAPPROG, PMAPVERS, &Handlers::Portmapper, nullptr);
  const std::lock_guard lock(mutex_);
  accepted_.append(fd);
  if (listener == listener_) ++connections_;
}

void Vxi11StandIn::Serve() {
  while (!stop_) {
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    if (portmapper_listener_ >= 0) fds.push_back({portmapper_listener_, POLLIN, 0});
    const size_t own = fds.size();
    for (int i = 0; i < svc_max_pollfd; ++i) {
      if (svc_pollfd[i].fd >= 0) fds.push_back({svc_pollfd[i].fd, svc_pollfd[i].events, 0});
    }
    if (poll(fds.data(), fds.size(), -1) <= 0) continue;
    if (fds[0].revents != 0) {
      char byte = 0;
      if (read(wake_[0], &byte, 1) == 1) {
        const std::lock_guard lock(mutex_);
        if (pending_) pending_();
        pending_ = nullptr;
        pending_done_ = true;
        done_.notify_all();
      }
    }
    for (size_t i = 1; i < own; ++i) {
      if (fds[i].revents != 0) Accept(fds[i].fd);
    }
    int ready = 0;
    for (size_t i = own; i < fds.size(); ++i) ready += fds[i].revents != 0 ? 1 : 0;
    if (ready > 0) svc_getreq_poll(fds.data() + own, ready);
  }
}

void Vxi11StandIn::Log(const QString& event) { events_.append(event); }

void Vxi11StandIn::AddInstrument(const QString& name) { AddInstrument(name, Instrument()); }

void Vxi11StandIn::AddInstrument(const QString& name, const Instrument& instrument) {
  Run([&] { instruments_.insert(name, instrument); });
}

void Vxi11StandIn::SetMaxRecvSize(unsigned long size) {
  Run([&] { max_recv_size_ = size; });
}

void Vxi11StandIn::SetDocmdSupported(bool supported) {
  Run([&] { docmd_supported_ = supported; });
}

void Vxi11StandIn::SetSilent(bool silent) {
  Run([&] { silent_ = silent; });
}

void Vxi11StandIn::FailWith(const QString& procedure, long error) {
  Run([&] { failures_.insert(procedure, error); });
}

void Vxi11StandIn::DropConnections() {
  Run([&] {
    // Only the sockets this stand-in accepted: their local port is one of its own.
    for (const int fd : accepted_) {
      const quint16 local = LocalPort(fd);
      if (local == port_ || (portmapper_port_ != 0 && local == portmapper_port_)) {
        shutdown(fd, SHUT_RDWR);
      }
    }
    accepted_.clear();
    links_.clear();
  });
}

void Vxi11StandIn::ForgetLinks() {
  Run([&] { links_.clear(); });
}

QStringList Vxi11StandIn::events() const {
  const std::lock_guard lock(mutex_);
  return events_;
}

void Vxi11StandIn::ClearEvents() {
  const std::lock_guard lock(mutex_);
  events_.clear();
}

Vxi11StandIn::Instrument Vxi11StandIn::instrument(const QString& name) const {
  const std::lock_guard lock(mutex_);
  return instruments_.value(name);
}

int Vxi11StandIn::connections() const {
  const std::lock_guard lock(mutex_);
  return connections_;
}

int Vxi11StandIn::links() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(links_.size());
}
