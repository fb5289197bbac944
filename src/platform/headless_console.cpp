#include "platform/headless_console.h"

namespace tonarc {

uint8_t HeadlessConsole::readKey() {
  present();
  if (keys_.empty()) throw KeyScriptExhausted();
  uint8_t byte = keys_.front();
  keys_.pop_front();
  return byte;
}

void HeadlessConsole::type(std::string_view bytes) {
  for (char c : bytes) keys_.push_back(static_cast<uint8_t>(c));
}

void HeadlessConsole::extended(uint8_t scanCode) {
  keys_.push_back(0);
  keys_.push_back(scanCode);
}

}  // namespace tonarc
