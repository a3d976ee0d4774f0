// Known answers of the crypto primitives (RFC 6070, FIPS 180-4, RFC 4231, NIST SP 800-38A). The same file
// runs in test_platform (OpenSSL) and in test_crypto_mbedtls (the web build's mbedtls form), so both give the
// same bytes.
#include "platform/formats/Crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using sw::crypto::Aes256Cbc;

std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}
std::string ToHex(std::span<const uint8_t> bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) out += {d[b >> 4], d[b & 15]};
  return out;
}
std::vector<uint8_t> AsciiBytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Crypto, Pbkdf2HmacSha1MatchesRfc6070) {
  struct Case {
    std::string password, salt;
    int iterations;
    std::string expected;
  } cases[] = {
      {"password", "salt", 1, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
      {"password", "salt", 2, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
      {"password", "salt", 4096, "4b007901b765489abead49d926f721d065a429c1"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out(c.expected.size() / 2);
    auto salt = AsciiBytes(c.salt);
    ASSERT_TRUE(sw::crypto::Pbkdf2HmacSha1(c.password, salt, c.iterations, out));
    EXPECT_EQ(ToHex(out), c.expected) << c.password << " x" << c.iterations;
  }
  // An empty password is a valid input of the archive format: deterministic, and not the salt alone.
  std::vector<uint8_t> a(32), b(32);
  auto salt = AsciiBytes("salt");
  ASSERT_TRUE(sw::crypto::Pbkdf2HmacSha1("", salt, 10, a));
  ASSERT_TRUE(sw::crypto::Pbkdf2HmacSha1("", salt, 10, b));
  EXPECT_EQ(a, b);
  EXPECT_NE(ToHex(a), std::string(64, '0'));
}

TEST(Crypto, Sha256MatchesFips180) {
  struct Case {
    std::vector<uint8_t> data;
    std::string expected;
  } cases[] = {
      {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {AsciiBytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Two blocks: the padding spills into a second one.
      {AsciiBytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases) {
    uint8_t out[32];
    ASSERT_TRUE(sw::crypto::Sha256(c.data, out));
    EXPECT_EQ(ToHex(out), c.expected);
  }
}

TEST(Crypto, HmacSha256MatchesRfc4231) {
  struct Case {
    std::vector<uint8_t> key, data;
    std::string expected;
  } cases[] = {
      {std::vector<uint8_t>(20, 0x0b), AsciiBytes("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {AsciiBytes("Jefe"), AsciiBytes("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      // A key longer than the hash's block is hashed first.
      {std::vector<uint8_t>(131, 0xaa), AsciiBytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto& c : cases) {
    uint8_t out[32];
    ASSERT_TRUE(sw::crypto::HmacSha256(c.key, c.data, out));
    EXPECT_EQ(ToHex(out), c.expected);
  }
}

const auto kKey = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const auto kIv = Hex("000102030405060708090a0b0c0d0e0f");
const auto kPlain =
    Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const std::string kCipher =
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

TEST(Crypto, Aes256CbcMatchesSp800_38aAndPadsWholeBlocks) {
  std::span<const uint8_t, 32> key(kKey.data(), 32);
  std::span<const uint8_t, 16> iv(kIv.data(), 16);
  std::vector<uint8_t> sealed;
  ASSERT_TRUE(Aes256Cbc(true, key, iv, kPlain, sealed));
  // Whole blocks get a whole block of padding after the standard's four.
  ASSERT_EQ(sealed.size(), 80u);
  EXPECT_EQ(ToHex(std::span(sealed).first(64)), kCipher);
  std::vector<uint8_t> opened;
  ASSERT_TRUE(Aes256Cbc(false, key, iv, sealed, opened));
  EXPECT_EQ(opened, kPlain);
  // The standard's ciphertext alone ends in a block whose last byte is 0x10 but whose others are not:
  // not valid padding.
  std::vector<uint8_t> out{1, 2, 3};
  EXPECT_FALSE(Aes256Cbc(false, key, iv, Hex(kCipher), out));
  EXPECT_TRUE(out.empty());
}

TEST(Crypto, Aes256CbcRoundTripsEveryLengthAndRefusesDamage) {
  std::span<const uint8_t, 32> key(kKey.data(), 32);
  std::span<const uint8_t, 16> iv(kIv.data(), 16);
  struct Case {
    size_t length, sealedLength;
  } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {100, 112}};
  for (const auto& c : cases) {
    std::vector<uint8_t> plain(c.length);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7 + 1);
    std::vector<uint8_t> sealed, opened;
    ASSERT_TRUE(Aes256Cbc(true, key, iv, plain, sealed));
    EXPECT_EQ(sealed.size(), c.sealedLength) << c.length;
    ASSERT_TRUE(Aes256Cbc(false, key, iv, sealed, opened)) << c.length;
    EXPECT_EQ(opened, plain) << c.length;
  }
  std::vector<uint8_t> out;
  EXPECT_FALSE(Aes256Cbc(false, key, iv, std::vector<uint8_t>(15, 1), out));  // not whole blocks
  EXPECT_FALSE(Aes256Cbc(false, key, iv, {}, out));                           // no block at all
}

TEST(Crypto, ConstantTimeEqualAndRandomBytes) {
  uint8_t a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 4}, c[4] = {1, 2, 3, 5};
  EXPECT_TRUE(sw::crypto::ConstantTimeEqual(a, b, 4));
  EXPECT_FALSE(sw::crypto::ConstantTimeEqual(a, c, 4));
  // More than one call of the generator's largest request, and never all zero.
  std::vector<uint8_t> x(600), y(600);
  ASSERT_TRUE(sw::crypto::RandomBytes(x));
  ASSERT_TRUE(sw::crypto::RandomBytes(y));
  EXPECT_NE(x, y);
  EXPECT_NE(x, std::vector<uint8_t>(600, 0));
}
}  // namespace
