#include "platform/Log.h"

int main(int argc, char** argv) {
  sw::Debug::Log("Shelfwise");
  return 0;
}
