#include "testing/peers/appserver/loopback_app_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace tavu_testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr size_t kMaxMessageBytes = 64u << 20;

std::string Frame(std::string_view head, std::string_view dataJson) {
  std::string text = "[";
  text += head;
  text += ',';
  text += dataJson.empty() ? std::string_view("[]") : dataJson;
  text += ']';
  return text;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace

struct LoopbackAppServer::State : std::enable_shared_from_this<LoopbackAppServer::State> {
  class Session;

  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;

  // Network state, touched on the io thread only.
  std::list<std::shared_ptr<Session>> sessions;  // handshake done or under way
  std::list<tcp::socket> stalled;                // accepted, never answered

  // Set by the test's thread, read on the io thread.
  std::atomic<bool> refuse_new{false};
  std::atomic<bool> stall_handshake{false};
  std::atomic<bool> pause_reading{false};

  mutable std::mutex records_mutex;  // guards the records below
  std::vector<std::string> frames;
  size_t binary_count = 0;
  size_t ping_count = 0;
  std::vector<THandshakeRecord> handshakes;
  size_t open_count = 0;

  void Accept();
  void OnAccepted(tcp::socket socket);
  void Forget(const Session* session);
  template <class Fn>
  void ForEachSession(Fn&& fn) {
    // A copy: a callee may end its session.
    auto copy = sessions;
    for (auto& session : copy) fn(*session);
  }
};

class LoopbackAppServer::State::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(std::shared_ptr<State> state, tcp::socket socket)
      : state_(std::move(state)), ws_(std::move(socket)) {}

  void Start() {
    http::async_read(ws_.next_layer(), buffer_, request_,
                     [self = shared_from_this()](beast::error_code ec, size_t) {
                       self->OnRequest(ec);
                     });
  }

  // Frames sent while the handshake is being answered wait for it. Every frame goes through the
  // websocket stream, which also writes its own answers to the client's close and ping frames, so
  // the two never overlap on the socket.
  void Send(std::shared_ptr<const std::string> data) {
    if (ended_) return;
    writes_.push_back(std::move(data));
    if (open_ && writes_.size() == 1) WriteNext();
  }

  void Close(uint16_t code) {
    if (!open_ || closing_) return;
    closing_ = true;
    ws_.async_close(websocket::close_reason(code),
                    [self = shared_from_this()](beast::error_code) {});
  }

  void Drop() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  void Resume() {
    if (open_ && !reading_) Read();
  }

 private:
  void OnRequest(beast::error_code ec) {
    if (ec) return End();
    if (std::string_view(request_.target().data(), request_.target().size()) != kDataPath || !websocket::is_upgrade(request_)) {
      auto response = std::make_shared<http::response<http::string_body>>(
          http::status::not_found, request_.version());
      response->keep_alive(false);
      response->prepare_payload();
      http::async_write(ws_.next_layer(), *response,
                        [self = shared_from_this(), response](beast::error_code, size_t) {
                          self->Drop();
                          self->End();
                        });
      return;
    }
    THandshakeRecord record;
    record.Target = std::string(request_.target());
    record.Authorization = std::string(request_[http::field::authorization]);
    ws_.read_message_max(kMaxMessageBytes);
    ws_.control_callback([state = state_](websocket::frame_type kind, beast::string_view) {
      if (kind != websocket::frame_type::ping) return;
      std::scoped_lock lock(state->records_mutex);
      ++state->ping_count;
    });
    // Recorded before the answer goes out, so a connected client always finds its record.
    {
      std::scoped_lock lock(state_->records_mutex);
      state_->handshakes.push_back(std::move(record));
    }
    ws_.async_accept(request_, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->End();
      self->open_ = true;
      {
        std::scoped_lock lock(self->state_->records_mutex);
        ++self->state_->open_count;
      }
      if (!self->writes_.empty()) self->WriteNext();
      self->Read();
    });
  }

  void Read() {
    if (state_->pause_reading) return;
    reading_ = true;
    ws_.async_read(read_buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->reading_ = false;
      self->OnRead(ec);
    });
  }

  void OnRead(beast::error_code ec) {
    if (ec) return End();
    {
      std::scoped_lock lock(state_->records_mutex);
      if (ws_.got_text()) {
        state_->frames.push_back(beast::buffers_to_string(read_buffer_.data()));
      } else {
        ++state_->binary_count;
      }
    }
    read_buffer_.consume(read_buffer_.size());
    Read();
  }

  void WriteNext() {
    auto done = [self = shared_from_this()](beast::error_code ec, size_t) { self->OnWritten(ec); };
    ws_.text(true);
    ws_.async_write(asio::buffer(*writes_.front()), std::move(done));
  }

  void OnWritten(beast::error_code ec) {
    writes_.pop_front();
    if (ec) return End();
    if (!ended_ && !writes_.empty()) WriteNext();
  }

  void End() {
    if (ended_) return;
    ended_ = true;
    if (open_) {
      open_ = false;
      std::scoped_lock lock(state_->records_mutex);
      --state_->open_count;
    }
    // A write in flight keeps its buffer until its handler runs.
    if (writes_.size() > 1) writes_.erase(writes_.begin() + 1, writes_.end());
    state_->Forget(this);
  }

  std::shared_ptr<State> state_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  beast::flat_buffer read_buffer_;
  http::request<http::string_body> request_;
  std::deque<std::shared_ptr<const std::string>> writes_;
  bool open_ = false;
  bool closing_ = false;
  bool reading_ = false;
  bool ended_ = false;
};

void LoopbackAppServer::State::Accept() {
  acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
    if (ec) return;  // the acceptor was closed
    self->OnAccepted(std::move(socket));
    self->Accept();
  });
}

void LoopbackAppServer::State::OnAccepted(tcp::socket socket) {
  if (refuse_new) {
    beast::error_code ignored;
    socket.close(ignored);
    return;
  }
  if (stall_handshake) {
    stalled.push_back(std::move(socket));
    return;
  }
  auto session = std::make_shared<Session>(shared_from_this(), std::move(socket));
  sessions.push_back(session);
  session->Start();
}

void LoopbackAppServer::State::Forget(const Session* session) {
  sessions.remove_if([session](const std::shared_ptr<Session>& s) { return s.get() == session; });
}

LoopbackAppServer::LoopbackAppServer() : state_(std::make_shared<State>()) {
  beast::error_code ec;
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  state_->acceptor.open(endpoint.protocol(), ec);
  if (!ec) state_->acceptor.bind(endpoint, ec);
  if (!ec) state_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return;
  port_ = state_->acceptor.local_endpoint().port();
  state_->Accept();
  state_->thread = std::thread([state = state_] { state->io.run(); });
}

LoopbackAppServer::~LoopbackAppServer() {
  if (!state_->thread.joinable()) return;
  asio::post(state_->io, [state = state_] {
    beast::error_code ignored;
    state->acceptor.close(ignored);
    state->ForEachSession([](State::Session& s) { s.Drop(); });
    for (auto& socket : state->stalled) socket.close(ignored);
    state->stalled.clear();
  });
  // Every handler ends once the sockets are closed; run() then returns by itself.
  state_->thread.join();
  state_->sessions.clear();
}

std::vector<std::string> LoopbackAppServer::Frames() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->frames;
}

size_t LoopbackAppServer::FrameCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->frames.size();
}

void LoopbackAppServer::ClearFrames() {
  std::scoped_lock lock(state_->records_mutex);
  state_->frames.clear();
}

size_t LoopbackAppServer::BinaryFrameCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->binary_count;
}

size_t LoopbackAppServer::PingCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->ping_count;
}

std::vector<LoopbackAppServer::THandshakeRecord> LoopbackAppServer::Handshakes() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->handshakes;
}

size_t LoopbackAppServer::HandshakeCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->handshakes.size();
}

size_t LoopbackAppServer::OpenConnectionCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->open_count;
}

void LoopbackAppServer::SendText(std::string text) {
  SendTextRepeated(std::move(text), 1);
}

void LoopbackAppServer::SendTextRepeated(std::string text, size_t count) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  asio::post(state_->io, [state = state_, shared, count] {
    state->ForEachSession([&](State::Session& s) {
      for (size_t i = 0; i < count; ++i) s.Send(shared);
    });
  });
}

void LoopbackAppServer::SendCommand(int cmd, std::string_view dataJson) {
  SendText(Frame(std::to_string(cmd), dataJson));
}

void LoopbackAppServer::SendPublish(std::string_view channelId, int dataCmd,
                                    std::string_view dataJson) {
  SendText(Frame("3," + Quoted(channelId) + "," + std::to_string(dataCmd), dataJson));
}

void LoopbackAppServer::SendSubscribe(std::string_view channelId) {
  SendText(Frame("1," + Quoted(channelId) + ",0", {}));
}

void LoopbackAppServer::SendUnsubscribe(std::string_view channelId) {
  SendText(Frame("2," + Quoted(channelId) + ",0", {}));
}

void LoopbackAppServer::CloseConnections(uint16_t code) {
  asio::post(state_->io, [state = state_, code] {
    state->ForEachSession([code](State::Session& s) { s.Close(code); });
  });
}

void LoopbackAppServer::DropConnections() {
  asio::post(state_->io, [state = state_] {
    state->ForEachSession([](State::Session& s) { s.Drop(); });
  });
}

void LoopbackAppServer::SetRefuseNew(bool refuse) {
  state_->refuse_new = refuse;
}

void LoopbackAppServer::SetStallHandshake(bool stall) {
  state_->stall_handshake = stall;
  if (stall) return;
  asio::post(state_->io, [state = state_] {
    beast::error_code ignored;
    for (auto& socket : state->stalled) socket.close(ignored);
    state->stalled.clear();
  });
}

void LoopbackAppServer::SetPauseReading(bool pause) {
  state_->pause_reading = pause;
  if (pause) return;
  asio::post(state_->io, [state = state_] {
    state->ForEachSession([](State::Session& s) { s.Resume(); });
  });
}

}  // namespace tavu_testing
