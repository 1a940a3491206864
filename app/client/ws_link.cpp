/*
 * Runs websocket connections on one private io thread and reports what happens on them to the
 * sink, from that same thread. The public calls post their work there, so session state needs no
 * lock. A Session goes through resolve, connect, handshake and a read loop, kept alive by the
 * shared pointers in its pending handlers. Send raises writes_queued_, and writes_done_ follows
 * once per text whether it was written or dropped, so equal counters mean that nothing is pending.
 */
#include "app/client/ws_link.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "app/foundation/data/frame_text.h"

namespace client_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Frames of the stock master run to a few megabytes.
constexpr size_t kMaxMessageBytes = 64u << 20;
constexpr char kUserAgent[] = "TAVU";
// Handlers run back to back before the sink hands their events over: a burst stays short while
// frames keep coming.
constexpr int kHandlerBurst = 64;

// Ways a connection ends in ordinary use: the sink hears of the close but gets no error for it.
bool IsQuietEnd(const beast::error_code& ec) {
  return ec == websocket::error::closed || ec == asio::error::eof ||
         ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
         ec == beast::error::timeout;
}

}  // namespace

struct WsLink::Impl {
  class Session;

  Impl(std::shared_ptr<WsLinkSink> s, std::shared_ptr<std::atomic<uint64_t>> done,
       std::shared_ptr<std::atomic<uint64_t>> received)
      : sink(std::move(s)), writes_done(std::move(done)), frames_received(std::move(received)) {}

  std::shared_ptr<WsLinkSink> sink;
  std::shared_ptr<std::atomic<uint64_t>> writes_done;
  std::shared_ptr<std::atomic<uint64_t>> frames_received;
  asio::io_context io;
  // Keeps run_one waiting while no connection exists. The destructor of WsLink resets it so that
  // the thread can end.
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};

  std::mutex thread_mutex;  // guards thread (started by the first Connect)
  std::thread thread;

  // Touched on the io thread only.
  std::unordered_map<uint64_t, std::shared_ptr<Session>> sessions;

  // Later calls find the thread joinable and do nothing. Work posted before the first call waits
  // in the io context.
  void EnsureThread() {
    std::scoped_lock lock(thread_mutex);
    if (thread.joinable()) return;
    thread = std::thread([this] {
      // Handlers report their own failures; anything else ends here instead of the process.
      for (;;) {
        try {
          // One handler and those ready behind it are a burst; the sink hears of its end before
          // the thread waits again.
          while (io.run_one() > 0) {
            // Counting starts at 1 because run_one has already handled one, so a burst is at most
            // 64 handlers. Unlike run_one, poll_one does not wait.
            for (int i = 1; i < kHandlerBurst && io.poll_one() > 0; ++i) {
            }
            sink->OnLinkBurstEnd();
          }
          // run_one gives 0 only when the work guard is gone and no handler is left.
          return;
        } catch (const std::exception& e) {
          sink->OnLinkException(e.what());
        } catch (...) {
          sink->OnLinkException("unknown exception");
        }
        // Events handed over before the exception still get their burst end. The io context stays
        // usable after a throwing handler, so the loop goes on.
        sink->OnLinkBurstEnd();
      }
    });
  }

  template <class Fn>
  void OnSession(uint64_t id, Fn&& fn) {
    auto it = sessions.find(id);
    if (it == sessions.end()) return;
    const std::shared_ptr<Session> session = it->second;  // the call may end it
    fn(*session);
  }
};

// One connection, from lookup to end. It has to be created with make_shared, since its handlers
// take shared_from_this. The flags are never set back except the two for pings, so an ended
// session is not reused.
class WsLink::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& impl, uint64_t id, WsLinkSettings settings)
      : impl_(impl), id_(id), settings_(std::move(settings)), resolver_(impl.io), ws_(impl.io) {}

  void Start() {
    resolver_.async_resolve(settings_.Host, std::to_string(settings_.Port),
                            [self = shared_from_this()](beast::error_code ec,
                                                        tcp::resolver::results_type results) {
                              self->OnResolved(ec, results);
                            });
  }

  // The stream allows one write at a time, so writes_ is a queue whose front is in flight; a size
  // of 1 after the push means that nothing was. Adding to the back of a deque leaves the front
  // string in place, which matters because the running write points into it. A text refused here
  // counts as done.
  void Send(std::string text) {
    if (!connected_ || ended_) {
      impl_.writes_done->fetch_add(1, std::memory_order_acq_rel);
      return;
    }
    writes_.push_back(std::move(text));
    if (writes_.size() == 1) WriteNext();
  }

  // One ping at a time: the stream allows no second one while the first waits to be written. A
  // ping asked for meanwhile follows it; on a stalled connection they do not pile up.
  void Ping() {
    if (!connected_ || ended_) return;
    // Three calls during one running ping lead to a single further ping, not three.
    if (pinging_) {
      ping_wanted_ = true;
      return;
    }
    pinging_ = true;
    ws_.async_ping({}, [self = shared_from_this()](beast::error_code ec) {
      self->pinging_ = false;
      if (!ec && self->ping_wanted_) {
        self->ping_wanted_ = false;
        self->Ping();
      }
    });
  }

  // Has no effect before the handshake is done; Abort is the way out of that stage. A second call
  // is ignored, so the first code stands.
  void Close(uint16_t code) {
    if (!connected_ || ended_ || closing_) return;
    closing_ = true;
    // The closing handshake cancels the pending read; its own completion reports the end.
    ws_.async_close(websocket::close_reason(code), [self = shared_from_this()](beast::error_code) {
      self->ReportClosed(self->ReceivedCloseCode());
      self->End();
    });
  }

  // Ends the session now; an established connection still reports its end through OnRead.
  void Abort() {
    // Set first, because the handlers that the lines below complete with an error look at it to
    // stay quiet.
    aborted_ = true;
    resolver_.cancel();
    beast::error_code ignored;
    auto& socket = beast::get_lowest_layer(ws_).socket();
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    // Without an established connection no read is pending that could end the session, and the
    // sink gets no event.
    if (!connected_) End();
  }

 private:
  void OnResolved(beast::error_code ec, const tcp::resolver::results_type& results) {
    // Tested before ec: a lookup that had already succeeded when Abort came arrives here without
    // an error and must not go on to connect.
    if (aborted_) return End();
    if (ec) return Fail(ec);
    beast::get_lowest_layer(ws_).async_connect(
        results, [self = shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
          self->OnTcpConnected(ec);
        });
  }

  void OnTcpConnected(beast::error_code ec) {
    if (aborted_) return End();
    if (ec) return Fail(ec);
    beast::error_code ignored;
    // Small frames go out at once instead of being gathered. A failure costs only delay, so it is
    // ignored.
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
    // 64u << 20 is 67108864 bytes. A longer message fails the read and so ends the connection.
    ws_.read_message_max(kMaxMessageBytes);
    // Pongs count as received frames, so the counter also moves on a connection that carries no
    // data but answers pings.
    ws_.control_callback([received = impl_.frames_received](websocket::frame_type kind,
                                                            beast::string_view) {
      if (kind == websocket::frame_type::pong) received->fetch_add(1, std::memory_order_acq_rel);
    });
    // Has to be set before the handshake, whose request it fills in.
    ws_.set_option(websocket::stream_base::decorator(
        [auth = settings_.Authorization](websocket::request_type& request) {
          request.set(http::field::user_agent, kUserAgent);
          if (!auth.empty()) request.set(http::field::authorization, auth);
        }));
    const std::string host = settings_.Host + ":" + std::to_string(settings_.Port);
    ws_.async_handshake(host, settings_.Path, [self = shared_from_this()](beast::error_code ec) {
      self->OnHandshake(ec);
    });
  }

  void OnHandshake(beast::error_code ec) {
    if (ec) return Fail(ec);
    if (aborted_) return End();
    connected_ = true;
    ws_.text(true);
    impl_.sink->OnLinkConnected(id_);
    Read();
  }

  // For the stages before the connection stands: the sink gets OnLinkFailed and no OnLinkClosed.
  // After Abort it gets neither.
  void Fail(const beast::error_code& ec) {
    if (!aborted_) impl_.sink->OnLinkFailed(id_, ec.message());
    End();
  }

  // One read is outstanding at a time. The next starts after OnRead has copied and consumed
  // buffer_, which both share.
  void Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->OnRead(ec);
    });
  }

  void OnRead(beast::error_code ec) {
    if (ec) {
      // The read was cancelled by Close, whose own handler reports the end with the peer's code.
      // Reporting here would put kAbnormalClosure in its place.
      if (ec == asio::error::operation_aborted && closing_ && !aborted_) return;
      if (!IsQuietEnd(ec)) impl_.sink->OnLinkError(id_, ec.message());
      ReportClosed(ec == websocket::error::closed ? ReceivedCloseCode() : kAbnormalClosure);
      return End();
    }
    impl_.frames_received->fetch_add(1, std::memory_order_acq_rel);
    // Room after the text for the frame reader's padding, so it parses the text where it lies.
    std::string payload = Data::Types::FrameTextBuffer(buffer_.size());
    const auto received = buffer_.data();
    for (const auto piece : beast::buffers_range_ref(received)) {
      payload.append(static_cast<const char*>(piece.data()), piece.size());
    }
    buffer_.consume(buffer_.size());
    if (ws_.got_text()) {
      impl_.sink->OnLinkText(id_, std::move(payload));
    } else {
      impl_.sink->OnLinkBinary(id_, std::move(payload));
    }
    Read();
  }

  int ReceivedCloseCode() const {
    // The code is 0 when the peer's close frame brought none.
    const int code = static_cast<int>(ws_.reason().code);
    return code != 0 ? code : kAbnormalClosure;
  }

  // Both the read side and the Close handler can arrive here; the first one wins, so the sink
  // hears of one close at most.
  void ReportClosed(int code) {
    if (reported_) return;
    reported_ = true;
    impl_.sink->OnLinkClosed(id_, code);
  }

  void WriteNext() {
    ws_.async_write(asio::buffer(writes_.front()),
                    [self = shared_from_this()](beast::error_code ec, size_t) {
                      self->OnWritten(ec);
                    });
  }

  void OnWritten(beast::error_code ec) {
    // Counted even when the write failed: the counter says that a text is no longer pending, not
    // that it arrived.
    writes_.pop_front();
    impl_.writes_done->fetch_add(1, std::memory_order_acq_rel);
    if (ec) {
      // The read side reports the end of the connection.
      if (!IsQuietEnd(ec)) impl_.sink->OnLinkError(id_, ec.message());
      // The queued texts are counted as done and dropped, so a caller waiting for the counters to
      // meet is not stuck.
      DropWrites();
      return;
    }
    if (!writes_.empty()) WriteNext();
  }

  void DropWrites() {
    impl_.writes_done->fetch_add(writes_.size(), std::memory_order_acq_rel);
    writes_.clear();
  }

  void End() {
    if (ended_) return;
    ended_ = true;
    // A write in flight still completes (and is counted) through OnWritten.
    if (!writes_.empty()) {
      const size_t waiting = writes_.size() - 1;
      impl_.writes_done->fetch_add(waiting, std::memory_order_acq_rel);
      writes_.erase(writes_.begin() + 1, writes_.end());
    }
    impl_.sessions.erase(id_);  // may destroy *this once the handler returns
  }

  // A plain reference, so the Impl has to outlive its sessions; WsLink joins the io thread before
  // letting go of it.
  Impl& impl_;
  const uint64_t id_;
  const WsLinkSettings settings_;
  tcp::resolver resolver_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> writes_;
  bool connected_ = false;
  bool closing_ = false;
  bool pinging_ = false;
  bool ping_wanted_ = false;
  bool aborted_ = false;
  bool ended_ = false;
  bool reported_ = false;
};

WsLink::WsLink(std::shared_ptr<WsLinkSink> sink)
    : writes_done_(std::make_shared<std::atomic<uint64_t>>(0)),
      frames_received_(std::make_shared<std::atomic<uint64_t>>(0)) {
  impl_ = std::make_unique<Impl>(std::move(sink), writes_done_, frames_received_);
}

// Aborts the sessions on the io thread, then drops the work guard; join returns when the cancelled
// handlers have run. It must not run on the io thread itself, for instance from a sink call,
// because a thread cannot join itself.
WsLink::~WsLink() {
  asio::post(impl_->io, [impl = impl_.get()] {
    auto sessions = impl->sessions;  // Abort may erase
    for (auto& [id, session] : sessions) session->Abort();
    impl->work.reset();
  });
  std::thread thread;
  {
    std::scoped_lock lock(impl_->thread_mutex);
    thread = std::move(impl_->thread);
  }
  if (thread.joinable()) {
    thread.join();
  }
  impl_->sessions.clear();
}

// Returns before anything has happened on the network; the outcome reaches the sink under this id.
// A new connection aborts the earlier ones, which are walked in a copy because Abort may erase
// from the map.
uint64_t WsLink::Connect(const WsLinkSettings& settings) {
  const uint64_t id = next_id_.fetch_add(1, std::memory_order_relaxed);
  asio::post(impl_->io, [impl = impl_.get(), id, settings] {
    auto others = impl->sessions;
    for (auto& [otherId, session] : others) session->Abort();
    auto session = std::make_shared<Impl::Session>(*impl, id, settings);
    impl->sessions.emplace(id, session);
    session->Start();
  });
  impl_->EnsureThread();
  return id;
}

void WsLink::Send(uint64_t id, std::string text) {
  // Counted before the post, so the done counter cannot get ahead of the queued one.
  writes_queued_.fetch_add(1, std::memory_order_acq_rel);
  asio::post(impl_->io, [impl = impl_.get(), id, text = std::move(text)]() mutable {
    auto it = impl->sessions.find(id);
    if (it == impl->sessions.end()) {
      // The session has already ended or the id was never given out; the text still counts as
      // done.
      impl->writes_done->fetch_add(1, std::memory_order_acq_rel);
      return;
    }
    const std::shared_ptr<Impl::Session> session = it->second;
    session->Send(std::move(text));
  });
}

void WsLink::Ping(uint64_t id) {
  asio::post(impl_->io, [impl = impl_.get(), id] {
    impl->OnSession(id, [](Impl::Session& s) { s.Ping(); });
  });
}

// Like Ping and Abort, an id without a session is silently ignored, so a call that crosses with
// the connection's end does no harm.
void WsLink::Close(uint64_t id, uint16_t code) {
  asio::post(impl_->io, [impl = impl_.get(), id, code] {
    impl->OnSession(id, [code](Impl::Session& s) { s.Close(code); });
  });
}

void WsLink::Abort(uint64_t id) {
  asio::post(impl_->io, [impl = impl_.get(), id] {
    impl->OnSession(id, [](Impl::Session& s) { s.Abort(); });
  });
}

}  // namespace client_detail
