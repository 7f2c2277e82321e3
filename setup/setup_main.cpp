#include <cstdio>

int main() {
  std::puts("setup: not yet");
  return 0;
}
