/*
 * Checks the encrypted archive format from the outside: its layout, its keys, cipher and tag, and
 * its errors. An archive is a 34-byte header (version, options, two 8-byte salts, a 16-byte IV),
 * the AES-256-CBC ciphertext and a 32-byte tag. One test repeats the steps with the openssl
 * program and compares; another damages an archive and expects the matching error with no
 * plaintext. The random identifiers are covered here too.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/formats/ArchiveCrypto.h"
#include "platform/formats/Files.h"
#include "platform/formats/Random.h"
#include "platform/testing/ServicesTestSupport.h"

using namespace sw;
using sw::testing::RunProgram;
using sw::testing::TempDir;

namespace {
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::string Hex(std::span<const uint8_t> b) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (uint8_t x : b) {
    out.push_back(d[x >> 4]);
    out.push_back(d[x & 15]);
  }
  return out;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}
}  // namespace

TEST(ArchiveCrypto, LayoutMatchesTheFormatAndEachArchiveIsFresh) {
  auto plain = Bytes("PK\x03\x04 pretend zip bytes, forty-one long");
  auto a = ArchiveCrypto::Encrypt(plain, "päss wörd");
  auto b = ArchiveCrypto::Encrypt(plain, "päss wörd");
  ASSERT_TRUE(a && b);
  size_t padded = (plain.size() / 16 + 1) * 16;
  ASSERT_EQ(a->size(), 34 + padded + 32);
  EXPECT_EQ((*a)[0], 3);
  EXPECT_EQ((*a)[1], 1);
  // Salts and IV are random: two archives of the same bytes share nothing of them.
  EXPECT_NE(std::vector(a->begin() + 2, a->begin() + 34), std::vector(b->begin() + 2, b->begin() + 34));
  auto back = ArchiveCrypto::Decrypt(*a, "päss wörd");
  ASSERT_TRUE(back.ok()) << back.message;
  EXPECT_EQ(back.plaintext, plain);
  // The lengths sit around the block edge, where padding adds 1 to 16 bytes: 15 bytes give 34 + 16
  // + 32 = 82, while 16 and 17 both give 98. Empty input still makes one block of padding.
  for (size_t n : {0u, 15u, 16u, 17u, 100000u}) {
    auto data = RandomBytes(n);
    auto sealed = ArchiveCrypto::Encrypt(data, "pw");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), 34 + (n / 16 + 1) * 16 + 32);
    EXPECT_EQ(ArchiveCrypto::Decrypt(*sealed, "pw").plaintext, data) << n;
  }
}

// The openssl command line, used as an independent implementation of each step of the format.
TEST(ArchiveCrypto, EveryStepAgreesWithTheOpensslTool) {
  TempDir dir;
  const std::string password = "level-password";
  std::array<uint8_t, 8> encSalt{1, 2, 3, 4, 5, 6, 7, 8}, macSalt{9, 10, 11, 12, 13, 14, 15, 16};
  std::array<uint8_t, 16> iv{};
  for (int i = 0; i < 16; ++i) iv[i] = static_cast<uint8_t>(0xA0 + i);
  auto plain = Bytes("The quick brown fox jumps over the lazy dog, twice over.");
  // Fixed salts and IV make the result repeatable, so openssl can be given the same values.
  auto sealed = ArchiveCrypto::EncryptWith(plain, password, encSalt, macSalt, iv);
  ASSERT_TRUE(sealed);

  // Derives a 32-byte key with PBKDF2 over SHA-1 in 10000 rounds. The tool prints hex pairs split
  // by colons, so the colons are removed and the letters lowered further down to match Hex.
  auto kdf = [&](std::span<const uint8_t> salt) {
    return Trimmed(
        RunProgram({"openssl", "kdf", "-keylen", "32", "-kdfopt", "digest:SHA1", "-kdfopt",
                    "pass:" + password, "-kdfopt", "hexsalt:" + Hex(salt), "-kdfopt", "iter:10000", "PBKDF2"})
            .output);
  };
  auto encKey = ArchiveCrypto::DeriveKey(password, encSalt);
  auto macKey = ArchiveCrypto::DeriveKey(password, macSalt);
  std::string toolEncKey = kdf(encSalt);
  toolEncKey.erase(std::remove(toolEncKey.begin(), toolEncKey.end(), ':'), toolEncKey.end());
  std::string toolMacKey = kdf(macSalt);
  toolMacKey.erase(std::remove(toolMacKey.begin(), toolMacKey.end(), ':'), toolMacKey.end());
  std::transform(toolEncKey.begin(), toolEncKey.end(), toolEncKey.begin(), ::tolower);
  std::transform(toolMacKey.begin(), toolMacKey.end(), toolMacKey.begin(), ::tolower);
  EXPECT_EQ(Hex(encKey), toolEncKey);
  EXPECT_EQ(Hex(macKey), toolMacKey);

  // The ciphertext decrypts with the plain AES-256-CBC tool.
  auto cipherFile = dir / "cipher.bin";
  // Skips the header and leaves out the tag: the 56-byte text is padded to 64, the archive is 130
  // bytes, and 130 - 34 - 32 is 64 again.
  ASSERT_TRUE(Files::WriteAtomic(cipherFile, std::span(*sealed).subspan(34, sealed->size() - 34 - 32)));
  auto plainFile = dir / "plain.bin";
  auto dec = RunProgram({"openssl", "enc", "-d", "-aes-256-cbc", "-K", Hex(encKey), "-iv", Hex(iv), "-in",
                         cipherFile.string(), "-out", plainFile.string()});
  ASSERT_EQ(dec.exitCode, 0) << dec.output;
  EXPECT_EQ(Files::ReadBytes(plainFile), std::optional(plain));

  // The tag is HMAC-SHA256 over header and ciphertext.
  auto authFile = dir / "auth.bin";
  ASSERT_TRUE(Files::WriteAtomic(authFile, std::span(*sealed).first(sealed->size() - 32)));
  auto mac = RunProgram({"openssl", "dgst", "-sha256", "-mac", "HMAC", "-macopt", "hexkey:" + Hex(macKey),
                         "-r", authFile.string()});
  ASSERT_EQ(mac.exitCode, 0) << mac.output;
  // With -r the digest comes first and the file name after it; 32 bytes are 64 hex digits.
  EXPECT_EQ(mac.output.substr(0, 64), Hex(std::span(*sealed).last(32)));
}

// The length is checked first, then version and options, then the tag. The byte-short archive with
// version 0 reports Truncated, and a changed version reports WrongVersion although the tag covers
// the header too and no longer matches.
TEST(ArchiveCrypto, DamageIsRecognisedBeforeDecrypting) {
  auto plain = RandomBytes(1000);
  auto sealed = *ArchiveCrypto::Encrypt(plain, "right-Zq7");
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string password;
    ArchiveError expected;
  };
  // 1000 bytes are padded to 1008. One byte less is no whole number of blocks and counts as
  // truncated, but one block less still is, so it takes the tag to reveal it. d.size() - 33 is the
  // last ciphertext byte, just ahead of the 32-byte tag.
  std::vector<Case> cases = {
      {"wrong password", [](auto&) {}, "other-Qx3", ArchiveError::BadHmac},
      {"version 2", [](auto& d) { d[0] = 2; }, "right-Zq7", ArchiveError::WrongVersion},
      {"options 0", [](auto& d) { d[1] = 0; }, "right-Zq7", ArchiveError::WrongOptions},
      {"salt byte", [](auto& d) { d[5] ^= 1; }, "right-Zq7", ArchiveError::BadHmac},
      {"iv byte", [](auto& d) { d[20] ^= 1; }, "right-Zq7", ArchiveError::BadHmac},
      // The last block decides the padding: altered, it would fail unpadding if it were decrypted.
      {"last cipher block", [](auto& d) { d[d.size() - 33] ^= 0xFF; }, "right-Zq7", ArchiveError::BadHmac},
      {"tag byte", [](auto& d) { d.back() ^= 1; }, "right-Zq7", ArchiveError::BadHmac},
      {"one byte short", [](auto& d) { d.pop_back(); }, "right-Zq7", ArchiveError::Truncated},
      {"one byte short, version 0", [](auto& d) { d.pop_back(), d[0] = 0; }, "right-Zq7",
       ArchiveError::Truncated},
      {"one block short", [](auto& d) { d.resize(d.size() - 16); }, "right-Zq7", ArchiveError::BadHmac},
      {"header only", [](auto& d) { d.resize(34); }, "right-Zq7", ArchiveError::Truncated},
      {"empty", [](auto& d) { d.clear(); }, "right-Zq7", ArchiveError::Truncated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = sealed;
    c.damage(data);
    auto result = ArchiveCrypto::Decrypt(data, c.password);
    EXPECT_EQ(result.error, c.expected) << result.message;
    EXPECT_TRUE(result.plaintext.empty());
    // The message must not repeat the password that was tried.
    EXPECT_EQ(result.message.find(c.password), std::string::npos);
  }
}

TEST(ArchiveCrypto, FileDecryptionWritesNothingOnFailure) {
  TempDir dir;
  auto zip = dir / "plain.zip";
  ASSERT_TRUE(Files::WriteAtomic(zip, std::string_view("zip bytes")));
  auto archive = dir / "abc_Level 1.zip";
  ASSERT_TRUE(ArchiveCrypto::EncryptFile(zip, archive, "pw"));
  auto out = dir / "Level 1.zip";
  EXPECT_EQ(ArchiveCrypto::DecryptFile(archive, out, "nope"), ArchiveError::BadHmac);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(ArchiveCrypto::DecryptFile(dir / "absent", out, "pw"), ArchiveError::Io);
  EXPECT_EQ(ArchiveCrypto::DecryptFile(archive, out, "pw"), ArchiveError::None);
  EXPECT_EQ(Files::ReadText(out), std::optional<std::string>("zip bytes"));
  // The three entries are the zip, the archive and the output, so a leftover temporary file would
  // show up as a fourth.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST(Random, GuidsAreVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    auto g = NewGuid();
    ASSERT_TRUE(IsGuid(g)) << g;
    // Position 14 holds the version digit. Position 19 holds the variant, whose top two bits are
    // 10, so only 8, 9, a and b can stand there.
    EXPECT_EQ(g[14], '4');
    EXPECT_NE(std::string("89ab").find(g[19]), std::string::npos) << g;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 2000u);
  // Among the refused are a last group one digit short, an x where a hyphen belongs and a g that
  // is no hex digit; upper case is accepted.
  for (const char* bad : {"", "not-a-guid", "123e4567-e89b-12d3-a456-42661417400",
                          "123e4567xe89b-12d3-a456-426614174000", "123e4567-e89b-12d3-a456-42661417400g"})
    EXPECT_FALSE(IsGuid(bad)) << bad;
  EXPECT_TRUE(IsGuid("123E4567-E89B-12D3-A456-426614174000"));
}
