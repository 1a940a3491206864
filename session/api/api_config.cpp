/*
 * Holds the one settings object, built with its defaults on first call.
 */
#include "session/api/api_config.h"

ZvkApiConfig& ApiConfig() {
  static ZvkApiConfig config;
  return config;
}
