// Placeholder until the terminal backend lands.
#include <cstdio>
int main() {
  std::fputs("tonarc: no terminal backend yet\n", stderr);
  return 1;
}
