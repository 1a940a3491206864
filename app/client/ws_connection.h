#pragma once
// One connection of a websocket library link, as the clients' events name it.

#include <cstdint>
#include <string>

struct TWSConnection {
  uint64_t Id = 0;
  std::string Host;
  uint16_t Port = 0;
};
