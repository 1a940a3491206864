#include "testing/peers/appserver/loopback_app_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <array>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "testing/peers/appserver/member_answers.h"

namespace tavu_testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// 64 * 2^20 = 67,108,864 bytes. A longer incoming message makes the read fail, which ends the
// session.
constexpr size_t kMaxMessageBytes = 64u << 20;

// `head` is spliced in unchanged and may hold several elements already: head 1,"a",0 with empty
// data gives [1,"a",0,[]]. `dataJson` must be valid JSON, as nothing checks it here.
std::string Frame(std::string_view head, std::string_view dataJson) {
  std::string text = "[";
  text += head;
  text += ',';
  text += dataJson.empty() ? std::string_view("[]") : dataJson;
  text += ']';
  return text;
}

// Puts a backslash before a quote or a backslash and copies other bytes as they are: a"b becomes
// "a\"b".
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// The code of a member frame; 0 when it has none.
int MemberCode(const std::string& text) {
  // With exceptions off, malformed text parses to a discarded value, which is not an object, so it
  // ends up as code 0 like any frame without a code.
  const auto frame = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!frame.is_object()) return 0;
  const auto it = frame.find("c");
  return it != frame.end() && it->is_number_integer() ? it->get<int>() : 0;
}

// The command code of a data frame [code, ...]; 0 when it has none.
int DataCode(const std::string& text) {
  // The order of the tests matters: frame[0] may only be read once the frame is known to be a
  // non-empty array.
  const auto frame = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!frame.is_array() || frame.empty() || !frame[0].is_number_integer()) return 0;
  return frame[0].get<int>();
}

}  // namespace

// Held by shared_ptr from the server, its thread, the sessions and the pending handlers. Sessions
// point back to it while its endpoints list them; that cycle is broken by Forget, or by the
// destructor clearing the lists.
struct LoopbackAppServer::State : std::enable_shared_from_this<LoopbackAppServer::State> {
  class Session;

  // One listener: its path, its connections and what arrived on them.
  struct Endpoint {
    Endpoint(asio::io_context& io, std::string_view p, int (*code)(const std::string&))
        : acceptor(io), path(p), code_of(code) {}

    tcp::acceptor acceptor;
    // A view, so the text it points to must outlive the endpoint.
    const std::string_view path;
    int (*const code_of)(const std::string& text);  // the code an answer is chosen by

    // Set by the test's thread, read on the io thread.
    std::atomic<bool> refuse_new{false};
    std::atomic<bool> stall_handshake{false};
    // Looked at before each read starts. A read already waiting still completes, so one more
    // message can be recorded after the switch is set.
    std::atomic<bool> pause_reading{false};
    // Sampled once per connection, during its handshake; a later change leaves open connections as
    // they are.
    std::atomic<bool> silent{false};

    // Network state, touched on the io thread only.
    std::list<std::shared_ptr<Session>> sessions;  // handshake done or under way
    std::list<tcp::socket> stalled;                // accepted, never answered

    // Guarded by State::records_mutex.
    std::vector<std::string> frames;
    // Indexed like handshakes, by Session::index_. Entries stay after their connection ends, so
    // the indexes remain valid.
    std::vector<std::vector<std::string>> frames_by_connection;
    size_t binary_count = 0;
    size_t ping_count = 0;
    std::vector<THandshakeRecord> handshakes;
    size_t open_count = 0;

    // For the io thread only, since the list is changed there without a lock.
    template <class Fn>
    void ForEachSession(Fn&& fn) {
      // A copy: a callee may end its session.
      auto copy = sessions;
      for (auto& session : copy) fn(*session);
    }
  };

  // Declared before the endpoints because their acceptors are built on it and must be destroyed
  // first.
  asio::io_context io;
  std::thread thread;
  Endpoint data{io, kDataPath, &DataCode};
  Endpoint member{io, kMemberPath, &MemberCode};

  mutable std::mutex records_mutex;  // guards the records of both endpoints

  std::mutex answers_mutex;  // guards answers and data_answers
  std::map<int, TMemberAnswer> answers = DefaultMemberAnswers();
  std::map<int, TDataAnswer> data_answers;

  // `port` 0 lets the system choose; it holds the bound port afterwards.
  bool Listen(Endpoint& endpoint, uint16_t& port);
  void Accept(Endpoint& endpoint);
  void OnAccepted(Endpoint& endpoint, tcp::socket socket);
  void Forget(Endpoint& endpoint, const Session* session);
  std::vector<std::string> AnswersTo(const Endpoint& endpoint, const std::string& text);
  void Stop(Endpoint& endpoint);
};

// One connection, used on the io thread only. The endpoint's list and the shared pointer captured
// by each pending handler keep it alive, so it goes away once End has run and the last handler has
// returned.
class LoopbackAppServer::State::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(std::shared_ptr<State> state, Endpoint& endpoint, tcp::socket socket)
      : state_(std::move(state)), endpoint_(endpoint), ws_(std::move(socket)) {}

  size_t Index() const { return index_; }

  // Reads the HTTP request separately from the websocket stream, so that OnRequest can check the
  // path and record the headers before it accepts the upgrade.
  void Start() {
    http::async_read(
        ws_.next_layer(), buffer_, request_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRequest(ec); });
  }

  // Frames sent while the handshake is being answered wait for it. Every frame goes through the
  // websocket stream, which also writes its own answers to the client's close and ping frames, so
  // the two never overlap on the socket.
  void Send(std::shared_ptr<const std::string> data) {
    if (ended_) return;
    writes_.push_back(std::move(data));
    // The front of the queue is the frame being written, so a write starts only when this push
    // made the size 1. Of three quick sends the first starts and the other two wait for OnWritten.
    if (open_ && writes_.size() == 1) WriteNext();
  }

  // Sends a close frame with `code`. Ignored before the handshake is done and on a second call.
  // The session ends through its pending read, which then fails, not through the handler here.
  void Close(uint16_t code) {
    if (!open_ || closing_) return;
    closing_ = true;
    ws_.async_close(websocket::close_reason(code),
                    [self = shared_from_this()](beast::error_code) {});
  }

  // Cuts the TCP connection without a close frame. Pending operations fail, and their handlers
  // call End.
  void Drop() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  void Resume() {
    // reading_ is checked because sessions that never stopped reading are resumed too, and the
    // stream allows only one read at a time.
    if (open_ && !reading_) Read();
  }

 private:
  void OnRequest(beast::error_code ec) {
    if (ec) return End();
    // The whole target is compared, so the right path followed by a query string also gets the
    // 404.
    if (std::string_view(request_.target().data(), request_.target().size()) != endpoint_.path ||
        !websocket::is_upgrade(request_)) {
      // Shared with the write handler because the message must stay alive until the write has
      // finished.
      auto response = std::make_shared<http::response<http::string_body>>(http::status::not_found,
                                                                          request_.version());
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
    // Only counts; the stream sends the pong itself. The callback runs while a read is in
    // progress, so pings are not counted on a silent connection or while reading is paused.
    // Capturing the state keeps the endpoint pointer valid.
    ws_.control_callback(
        [state = state_, endpoint = &endpoint_](websocket::frame_type kind, beast::string_view) {
          if (kind != websocket::frame_type::ping) return;
          std::scoped_lock lock(state->records_mutex);
          ++endpoint->ping_count;
        });
    // Recorded before the answer goes out, so a connected client always finds its record.
    {
      std::scoped_lock lock(state_->records_mutex);
      // Both lists grow under one lock, so the same index means the same connection in each. The
      // first upgrade request gets 0; a request answered with 404 takes no index.
      index_ = endpoint_.handshakes.size();
      endpoint_.handshakes.push_back(std::move(record));
      endpoint_.frames_by_connection.emplace_back();
    }
    // Taken before the answer goes out: a test that turns silence off once its client is
    // connected must not race the server's own reading of the switch.
    const bool silent = endpoint_.silent;
    ws_.async_accept(request_, [self = shared_from_this(), silent](beast::error_code ec) {
      if (ec) return self->End();
      self->open_ = true;
      {
        std::scoped_lock lock(self->state_->records_mutex);
        // Counted only after the upgrade succeeded, so the handshake count can run ahead of the
        // open count for a moment.
        ++self->endpoint_.open_count;
      }
      if (silent) return self->ReadSilently();
      // Send starts nothing while open_ is false, so frames queued during the handshake need this
      // first push; OnWritten then carries on with the rest.
      if (!self->writes_.empty()) self->WriteNext();
      self->Read();
    });
  }

  // Below the websocket layer: nothing is parsed, so nothing is answered.
  void ReadSilently() {
    // The bytes are thrown away, but reading has to go on so that the client's disconnect is
    // noticed and End runs.
    beast::get_lowest_layer(ws_).async_read_some(
        asio::buffer(silent_buffer_), [self = shared_from_this()](beast::error_code ec, size_t) {
          if (ec) return self->End();
          self->ReadSilently();
        });
  }

  void Read() {
    // Returning here stops the loop with reading_ false, which is what lets Resume start it again.
    if (endpoint_.pause_reading) return;
    reading_ = true;
    ws_.async_read(read_buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      // Cleared before OnRead, which normally starts the next read and sets it again.
      self->reading_ = false;
      self->OnRead(ec);
    });
  }

  void OnRead(beast::error_code ec) {
    if (ec) return End();
    std::string text;
    const bool isText = ws_.got_text();
    {
      std::scoped_lock lock(state_->records_mutex);
      if (isText) {
        text = beast::buffers_to_string(read_buffer_.data());
        endpoint_.frames.push_back(text);
        endpoint_.frames_by_connection[index_].push_back(text);
      } else {
        ++endpoint_.binary_count;
      }
    }
    // The next read appends to this buffer. Without emptying it, "[1]" followed by "[2]" would be
    // recorded as "[1][2]".
    read_buffer_.consume(read_buffer_.size());
    if (isText) {
      // Runs after records_mutex is released. The answers are queued before the next read starts,
      // so they go out in the order of the frames they answer.
      for (std::string& answer : state_->AnswersTo(endpoint_, text)) {
        Send(std::make_shared<const std::string>(std::move(answer)));
      }
    }
    Read();
  }

  void WriteNext() {
    auto done = [self = shared_from_this()](beast::error_code ec, size_t) { self->OnWritten(ec); };
    ws_.text(true);
    // The buffer points into the string at the front of the queue, which OnWritten removes only
    // after the write has finished.
    ws_.async_write(asio::buffer(*writes_.front()), std::move(done));
  }

  void OnWritten(beast::error_code ec) {
    // Removed on failure as well. If End ran during the write it left just this entry, so the
    // queue is now empty and nothing more is sent.
    writes_.pop_front();
    if (ec) return End();
    if (!ended_ && !writes_.empty()) WriteNext();
  }

  // A failed read and a failed write can both arrive here; the first one does the work, so
  // open_count drops once per opened connection.
  void End() {
    if (ended_) return;
    ended_ = true;
    if (open_) {
      open_ = false;
      std::scoped_lock lock(state_->records_mutex);
      --endpoint_.open_count;
    }
    // A write in flight keeps its buffer until its handler runs.
    if (writes_.size() > 1) writes_.erase(writes_.begin() + 1, writes_.end());
    // Drops the list's reference; the handler that called End still holds one until it returns.
    state_->Forget(endpoint_, this);
  }

  std::shared_ptr<State> state_;
  // Lives inside the State, which state_ keeps alive.
  Endpoint& endpoint_;
  websocket::stream<beast::tcp_stream> ws_;
  // Holds the bytes of the HTTP request only; websocket messages go to read_buffer_.
  beast::flat_buffer buffer_;
  beast::flat_buffer read_buffer_;
  http::request<http::string_body> request_;
  std::deque<std::shared_ptr<const std::string>> writes_;
  std::array<char, 4096> silent_buffer_;
  size_t index_ = 0;
  bool open_ = false;
  bool closing_ = false;
  bool reading_ = false;
  bool ended_ = false;
};

// Each step runs only while `ec` is clear, so the first failure skips the rest and returns false
// with `port` unchanged. Needs a State already owned by a shared_ptr, because Accept calls
// shared_from_this.
bool LoopbackAppServer::State::Listen(Endpoint& endpoint, uint16_t& port) {
  beast::error_code ec;
  const tcp::endpoint address(asio::ip::make_address("127.0.0.1"), port);
  endpoint.acceptor.open(address.protocol(), ec);
  // Lets a fixed port be bound again while connections of an earlier run linger; a port the system
  // chooses has no need of it.
  if (!ec && port != 0) endpoint.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) endpoint.acceptor.bind(address, ec);
  if (!ec) endpoint.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return false;
  port = endpoint.acceptor.local_endpoint().port();
  Accept(endpoint);
  return true;
}

// Keeps one accept pending and starts the next after each connection. An error ends the loop for
// good.
void LoopbackAppServer::State::Accept(Endpoint& endpoint) {
  endpoint.acceptor.async_accept(
      [self = shared_from_this(), &endpoint](beast::error_code ec, tcp::socket socket) {
        if (ec) return;  // the acceptor was closed
        self->OnAccepted(endpoint, std::move(socket));
        self->Accept(endpoint);
      });
}

void LoopbackAppServer::State::OnAccepted(Endpoint& endpoint, tcp::socket socket) {
  // The TCP connect has already succeeded, so the client sees a connection that closes at once,
  // not a refused one. This switch wins over stall_handshake.
  if (endpoint.refuse_new) {
    beast::error_code ignored;
    socket.close(ignored);
    return;
  }
  if (endpoint.stall_handshake) {
    endpoint.stalled.push_back(std::move(socket));
    return;
  }
  auto session = std::make_shared<Session>(shared_from_this(), endpoint, std::move(socket));
  // Listed before it starts, so Stop and DropConnections also reach a session still in its
  // handshake.
  endpoint.sessions.push_back(session);
  session->Start();
}

void LoopbackAppServer::State::Forget(Endpoint& endpoint, const Session* session) {
  endpoint.sessions.remove_if(
      [session](const std::shared_ptr<Session>& s) { return s.get() == session; });
}

// Picks the table by the endpoint's address. With an empty table it returns before parsing the
// frame; a code without an entry, or with an empty function, gets no answer.
std::vector<std::string> LoopbackAppServer::State::AnswersTo(const Endpoint& endpoint,
                                                             const std::string& text) {
  TMemberAnswer answer;
  {
    std::scoped_lock lock(answers_mutex);
    const auto& table = &endpoint == &member ? answers : data_answers;
    if (table.empty()) return {};
    const auto it = table.find(endpoint.code_of(text));
    if (it == table.end() || !it->second) return {};
    // Copied so that it runs with the mutex released; an answer may therefore call SetDataAnswer
    // or SetMemberAnswer itself.
    answer = it->second;
  }
  return answer(text);
}

// Runs on the io thread. Closing the acceptor fails the pending accept, which ends the Accept
// loop.
void LoopbackAppServer::State::Stop(Endpoint& endpoint) {
  beast::error_code ignored;
  endpoint.acceptor.close(ignored);
  endpoint.ForEachSession([](Session& s) { s.Drop(); });
  for (auto& socket : endpoint.stalled) socket.close(ignored);
  endpoint.stalled.clear();
}

LoopbackAppServer::LoopbackAppServer() : LoopbackAppServer(0, 0) {}

LoopbackAppServer::LoopbackAppServer(uint16_t dataPort, uint16_t memberPort)
    : state_(std::make_shared<State>()), port_(dataPort), member_port_(memberPort) {
  // The member listener is not tried when the data listener fails. If either fails both ports
  // become 0, even when the data port was bound.
  if (!state_->Listen(state_->data, port_) || !state_->Listen(state_->member, member_port_)) {
    port_ = 0;
    member_port_ = 0;
  }
  // Started after Listen because run() returns as soon as it has no work; the pending accepts are
  // what keep it going.
  state_->thread = std::thread([state = state_] { state->io.run(); });
}

LoopbackAppServer::~LoopbackAppServer() {
  asio::post(state_->io, [state = state_] {
    state->Stop(state->data);
    state->Stop(state->member);
  });
  // Every handler ends once the sockets are closed; run() then returns by itself.
  state_->thread.join();
  // A session with no operation pending, such as one whose reading is paused, never reaches End.
  // Clearing the lists breaks its cycle with the State.
  state_->data.sessions.clear();
  state_->member.sessions.clear();
}

// ----- The data websocket -----

std::vector<std::string> LoopbackAppServer::Frames() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->data.frames;
}

size_t LoopbackAppServer::FrameCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->data.frames.size();
}

void LoopbackAppServer::ClearFrames() {
  std::scoped_lock lock(state_->records_mutex);
  state_->data.frames.clear();
}

size_t LoopbackAppServer::BinaryFrameCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->data.binary_count;
}

size_t LoopbackAppServer::PingCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->data.ping_count;
}

std::vector<LoopbackAppServer::THandshakeRecord> LoopbackAppServer::Handshakes() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->data.handshakes;
}

size_t LoopbackAppServer::HandshakeCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->data.handshakes.size();
}

size_t LoopbackAppServer::OpenConnectionCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->data.open_count;
}

void LoopbackAppServer::SendText(std::string text) { SendTextRepeated(std::move(text), 1); }

// The sessions and the repeats share one string instead of copying it. Only connections listed
// when the posted work runs get it; with none, the text is dropped. Calls from one thread keep
// their order.
void LoopbackAppServer::SendTextRepeated(std::string text, size_t count) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  asio::post(state_->io, [state = state_, shared, count] {
    state->data.ForEachSession([&](State::Session& s) {
      for (size_t i = 0; i < count; ++i) s.Send(shared);
    });
  });
}

// SendCommand(27, "") sends [27,[]].
void LoopbackAppServer::SendCommand(int cmd, std::string_view dataJson) {
  SendText(Frame(std::to_string(cmd), dataJson));
}

// SendPublish("a", 5, "[1]") sends [3,"a",5,[1]].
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

// Replaces an earlier answer for the code, from the next lookup on; an empty function turns the
// answer off.
void LoopbackAppServer::SetDataAnswer(int code, TDataAnswer answer) {
  std::scoped_lock lock(state_->answers_mutex);
  state_->data_answers[code] = std::move(answer);
}

// Sessions still in their handshake are passed over, unlike in DropConnections.
void LoopbackAppServer::CloseConnections(uint16_t code) {
  asio::post(state_->io, [state = state_, code] {
    state->data.ForEachSession([code](State::Session& s) { s.Close(code); });
  });
}

void LoopbackAppServer::DropConnections() {
  asio::post(state_->io,
             [state = state_] { state->data.ForEachSession([](State::Session& s) { s.Drop(); }); });
}

// Affects connections accepted from now on; open ones stay.
void LoopbackAppServer::SetRefuseNew(bool refuse) { state_->data.refuse_new = refuse; }

// Turning it off closes the held sockets without answering them, so those clients have to connect
// again. The switch changes before the post, so a socket stalled just before it is already listed
// when the list is emptied.
void LoopbackAppServer::SetStallHandshake(bool stall) {
  state_->data.stall_handshake = stall;
  if (stall) return;
  asio::post(state_->io, [state = state_] {
    beast::error_code ignored;
    for (auto& socket : state->data.stalled) socket.close(ignored);
    state->data.stalled.clear();
  });
}

void LoopbackAppServer::SetSilent(bool silent) { state_->data.silent = silent; }

void LoopbackAppServer::SetMemberSilent(bool silent) { state_->member.silent = silent; }

void LoopbackAppServer::SetPauseReading(bool pause) {
  // Set before Resume is posted, because Read checks it and would stop again at once.
  state_->data.pause_reading = pause;
  if (pause) return;
  asio::post(state_->io, [state = state_] {
    state->data.ForEachSession([](State::Session& s) { s.Resume(); });
  });
}

// ----- The member websocket -----

void LoopbackAppServer::SetMemberAnswer(int code, TMemberAnswer answer) {
  std::scoped_lock lock(state_->answers_mutex);
  state_->answers[code] = std::move(answer);
}

std::vector<std::string> LoopbackAppServer::MemberFrames() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->member.frames;
}

std::vector<std::string> LoopbackAppServer::MemberFrames(size_t connection) const {
  std::scoped_lock lock(state_->records_mutex);
  const auto& byConnection = state_->member.frames_by_connection;
  // An index with no connection gives an empty list.
  return connection < byConnection.size() ? byConnection[connection] : std::vector<std::string>{};
}

size_t LoopbackAppServer::MemberFrameCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->member.frames.size();
}

void LoopbackAppServer::ClearMemberFrames() {
  std::scoped_lock lock(state_->records_mutex);
  state_->member.frames.clear();
  // Empties the inner lists but keeps their number: open sessions still write to theirs by index_.
  for (auto& frames : state_->member.frames_by_connection) frames.clear();
}

size_t LoopbackAppServer::MemberPingCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->member.ping_count;
}

std::vector<LoopbackAppServer::THandshakeRecord> LoopbackAppServer::MemberHandshakes() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->member.handshakes;
}

size_t LoopbackAppServer::MemberHandshakeCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->member.handshakes.size();
}

size_t LoopbackAppServer::OpenMemberConnectionCount() const {
  std::scoped_lock lock(state_->records_mutex);
  return state_->member.open_count;
}

void LoopbackAppServer::SendMemberText(std::string text) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  asio::post(state_->io, [state = state_, shared] {
    state->member.ForEachSession([&](State::Session& s) { s.Send(shared); });
  });
}

// `connection` is the position in MemberHandshakes(). If that connection has ended, no session
// matches and the text is dropped.
void LoopbackAppServer::SendMemberText(size_t connection, std::string text) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  asio::post(state_->io, [state = state_, shared, connection] {
    state->member.ForEachSession([&](State::Session& s) {
      if (s.Index() == connection) s.Send(shared);
    });
  });
}

void LoopbackAppServer::CloseMemberConnections(uint16_t code) {
  asio::post(state_->io, [state = state_, code] {
    state->member.ForEachSession([code](State::Session& s) { s.Close(code); });
  });
}

void LoopbackAppServer::DropMemberConnections() {
  asio::post(state_->io, [state = state_] {
    state->member.ForEachSession([](State::Session& s) { s.Drop(); });
  });
}

void LoopbackAppServer::SetMemberRefuseNew(bool refuse) { state_->member.refuse_new = refuse; }

// The ordered JSON type keeps the keys in the order they are added: MemberFrame(5, "hi", "[1]")
// gives {"c":5,"s":0,"w":0,"l":0,"t":"hi","d":[1],"u":"","g":""}. With empty data "d" is left out;
// data that is not valid JSON throws.
std::string LoopbackAppServer::MemberFrame(int code, std::string_view text,
                                           std::string_view dataJson) {
  nlohmann::ordered_json frame = {
      {"c", code}, {"s", 0}, {"w", 0}, {"l", 0}, {"t", std::string(text)}};
  if (!dataJson.empty()) frame["d"] = nlohmann::ordered_json::parse(dataJson);
  frame["u"] = "";
  frame["g"] = "";
  // The replace handler turns invalid UTF-8 in `text` into the replacement character, where the
  // default would throw.
  return frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tavu_testing
