// encrypt and decrypt: between a zip and the level archive format.
#include <cstdio>

#include "PackCommands.h"
#include "platform/formats/ArchiveCrypto.h"

namespace sw::pack {

int RunEncrypt(const Args& input) {
  Args args = input;
  auto password = TakePassword(args);
  if (!password) return 2;
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: shelfwise-pack encrypt --password P IN OUT\n");
    return 2;
  }
  std::string error;
  if (!ArchiveCrypto::EncryptFile(args[0], args[1], *password, &error)) {
    std::fprintf(stderr, "ENCRYPT FAILED: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int RunDecrypt(const Args& input) {
  Args args = input;
  auto password = TakePassword(args);
  if (!password) return 2;
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: shelfwise-pack decrypt --password P IN OUT\n");
    return 2;
  }
  std::string error;
  // DecryptFile writes through a temporary file, so a failure leaves OUT as it was.
  ArchiveError result = ArchiveCrypto::DecryptFile(args[0], args[1], *password, &error);
  if (result != ArchiveError::None) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::printf("DECRYPT FAILED\n");
    return 1;
  }
  return 0;
}

}  // namespace sw::pack
