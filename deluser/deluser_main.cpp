#include <cstdio>

int main() {
  std::puts("deluser: not yet");
  return 0;
}
