#include "terminal/headless_console.h"

namespace tonarc {

uint8_t HeadlessConsole::readKey() {
  present();
  while (!keys_.empty() && keys_.front() == kSnapshot) {
    snapshots_.push_back(screen());
    keys_.pop_front();
  }
  if (keys_.empty()) throw KeyScriptExhausted();
  auto byte = static_cast<uint8_t>(keys_.front());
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
